/*
 * Builds the one-line message for a movie that did not open. CannotOpenText joins the file name,
 * without its folders, to the cause that Why picks by the result's kind. Most kinds have fixed
 * words; kReadFailed and kOther pass on the reason text carried in the result.
 */
#include "app/open_failure_text.h"

#include <filesystem>

namespace {

QString Why(const OpenResult& opened) {
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // without words.
    switch (opened.kind) {
    case OpenKind::kOpened:
        break;
    case OpenKind::kNoSuchFile:
        return QStringLiteral("ファイルがありません");
    case OpenKind::kFolder:
        return QStringLiteral("フォルダです");
    case OpenKind::kNotRegularFile:
        return QStringLiteral("通常のファイルではありません");
    case OpenKind::kNoPermission:
        return QStringLiteral("読み取る権限がありません");
    case OpenKind::kNotAMovie:
        return QStringLiteral("動画ファイルではありません");
    case OpenKind::kNoVideo:
        return QStringLiteral("映像がありません");
    case OpenKind::kNoFrames:
        return QStringLiteral("読み込めるフレームがありません");
    case OpenKind::kCalledOff:
        return QStringLiteral("読み込みを中止しました");
    case OpenKind::kReadFailed:
        return QStringLiteral("最後まで読み込めません: ") + QString::fromStdString(opened.reason);
    case OpenKind::kOther:
        return QString::fromStdString(opened.reason);
    }
    // Reached for kOpened, which has no cause to tell; the brackets would then be empty.
    return {};
}

} // namespace

QString CannotOpenText(const std::string& moviePath, const OpenResult& opened) {
    return QStringLiteral("動画を開けません: ") +
           QString::fromStdString(std::filesystem::path(moviePath).filename().string()) +
           QStringLiteral("（") + Why(opened) + QStringLiteral("）");
}
