/*
 * Qt's dialogs and desktop services are wrapped as plain functions in a Desktop, with text
 * converted between std::string and QString at that border. Cancelled pickers become an empty
 * optional, and message box buttons become a PromptAnswer. The two MoviePicker functions work out
 * where the file picker starts and what it lists.
 */
#include "platform/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace {

// Containers and bare streams FFmpeg opens that people keep movies in.
constexpr std::array<std::string_view, 19> kMovieExtensions = {
    "mp4", "m4v", "mov",  "mkv", "webm", "avi", "wmv", "flv",  "ts",  "m2ts",
    "mts", "mpg", "mpeg", "m2v", "vob",  "3gp", "ogv", "h264", "hevc"};

PromptAnswer AskWithMessageBox(QWidget* owner, const std::string& text, PromptButtons buttons) {
    const QString caption = QStringLiteral("Kivaro");
    const QString message = QString::fromStdString(text);
    if (buttons == PromptButtons::Ok) {
        QMessageBox::warning(owner, caption, message, QMessageBox::Ok);
        return PromptAnswer::Ok;
    }
    // No is the default button, so pressing Enter at once does not agree to the question.
    switch (QMessageBox::question(owner, caption, message,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::No)) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    // Closing the box or pressing Escape counts as Cancel too.
    default:
        return PromptAnswer::Cancel;
    }
}

} // namespace

std::string MoviePickerStart(const std::string& moviePath, const std::string& lastFolder) {
    for (const std::filesystem::path& folder :
         {std::filesystem::path(moviePath).parent_path(), std::filesystem::path(lastFolder)}) {
        // With an error code, a folder that cannot be examined counts as absent instead of
        // throwing, and the next candidate is tried.
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_directory(folder, error))
            return folder.string();
    }
    // Reached also when both paths are empty, as before any movie was opened.
    return QDir::homePath().toStdString();
}

std::string MoviePickerFilter() {
    std::string lower;
    std::string upper;
    for (const std::string_view extension : kMovieExtensions) {
        lower += " *.";
        lower += extension;
        upper += " *.";
        for (const char letter : extension)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    }
    // Each pattern brings its own leading space. The first is cut off after the parenthesis, while
    // the one that starts the upper-case half stays to part the halves: "*.mp4 ... *.hevc *.MP4
    // ...".
    return "動画ファイル (" + lower.substr(1) + upper + ");;すべてのファイル (*)";
}

// The lambdas keep the bare pointer, so the widget must outlive any use of the returned prompt and
// pickers.
Desktop QtDesktop(QWidget* owner) {
    Desktop desktop;
    desktop.prompt = [owner](const std::string& text, PromptButtons buttons) {
        return AskWithMessageBox(owner, text, buttons);
    };
    desktop.pickOpenFile = [owner](const std::string& initial) -> std::optional<std::string> {
        const QString path =
            QFileDialog::getOpenFileName(owner, QString(), QString::fromStdString(initial),
                                         QString::fromStdString(MoviePickerFilter()));
        // Qt returns an empty string when the user cancels.
        if (path.isEmpty())
            return std::nullopt;
        return path.toStdString();
    };
    desktop.pickFolder = [owner](const std::string& initial,
                                 const std::string& title) -> std::optional<std::string> {
        const QString folder = QFileDialog::getExistingDirectory(
            owner, QString::fromStdString(title), QString::fromStdString(initial));
        if (folder.isEmpty())
            return std::nullopt;
        return folder.toStdString();
    };
    desktop.openFolder = [](const std::string& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    };
    return desktop;
}
