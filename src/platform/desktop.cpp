#include "platform/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

PromptAnswer AskWithMessageBox(QWidget* owner, const std::string& text, PromptButtons buttons) {
    const QString caption = QStringLiteral("Kivaro");
    const QString message = QString::fromStdString(text);
    if (buttons == PromptButtons::Ok) {
        QMessageBox::warning(owner, caption, message, QMessageBox::Ok);
        return PromptAnswer::Ok;
    }
    switch (QMessageBox::question(owner, caption, message,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        return PromptAnswer::Cancel;
    }
}

} // namespace

Desktop QtDesktop(QWidget* owner) {
    Desktop desktop;
    desktop.prompt = [owner](const std::string& text, PromptButtons buttons) {
        return AskWithMessageBox(owner, text, buttons);
    };
    desktop.pickOpenFile = [owner]() -> std::optional<std::string> {
        const QString path = QFileDialog::getOpenFileName(owner);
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
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    };
    return desktop;
}
