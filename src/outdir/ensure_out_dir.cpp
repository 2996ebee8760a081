/*
 * EnsureOutDir looks for the folder, tries to create it and looks once more before it reports a
 * failure through the prompt. The error from creation travels to OutDirFailureMessage, where Cause
 * turns it into a sentence.
 */
#include "outdir/ensure_out_dir.h"

#include "platform/file_services.h"

#include <cerrno>

namespace {

std::string Cause(std::error_code error) {
    switch (error.value()) {
    case EEXIST:
        return "同じ名前のファイルがあります。";
    case ENOENT:
        // Only the last level is ever created.
        return "その上のフォルダがありません。";
    case ENOTDIR:
        return "途中にフォルダでないものがあります。";
    case EACCES:
    case EPERM:
        return "書き込む権限がありません。";
    case EROFS:
        return "読み取り専用の場所です。";
    case ENOSPC:
    case EDQUOT:
        return "ディスクに空きがありません。";
    default:
        return "フォルダを作れません（" + error.message() + "）。";
    }
}

} // namespace

bool EnsureOutDir(const std::string& path, const Prompt& prompt) {
    // Stays unset for an empty path, which is never created; the message tests for that case
    // before it looks at the error.
    std::error_code error;
    if (!path.empty()) {
        if (IsFolder(path))
            return true;
        error = MakeFolder(path);
        // Made meanwhile by someone else, which serves as well.
        if (!error || IsFolder(path))
            return true;
    }
    prompt(OutDirFailureMessage(path, error), PromptButtons::Ok);
    return false;
}

std::string OutDirFailureMessage(const std::string& path, std::error_code error) {
    const std::string first = "出力先フォルダが開けません:\n";
    if (path.empty())
        return first + "フォルダが指定されていません。";
    // Only a path that was really tried gets here.
    return first + path + "\n" + Cause(error);
}
