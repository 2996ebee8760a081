#include "outdir/confirm_clear_out_dir.h"

#include "platform/file_services.h"

namespace {

std::string ClearQuestionText(const OldImages& old) {
    std::string kinds;
    for (const auto& [ending, count] : old.byEnding) {
        if (!kinds.empty())
            kinds += "、";
        kinds += ending + " " + std::to_string(count) + " 枚";
    }
    return "出力先フォルダに既存のJpgファイルがあります\n削除しますか？\n\nフォルダ: " +
           old.folder + "\n削除する画像: " + std::to_string(old.paths.size()) + " 枚（" + kinds +
           "）\nうちサブフォルダ内の画像: " + std::to_string(old.inSubfolders) + " 枚";
}

} // namespace

bool ClearOutDir(const std::string& outDir, const std::string& imageExt, const ClearQuestion& ask) {
    const OldImages old = FindOldImages(outDir, imageExt);
    if (old.paths.empty())
        return true;

    switch (ask(old)) {
    case PromptAnswer::Cancel:
        return false;
    case PromptAnswer::Yes:
        // The folders may have changed while the question was up: each file
        // is deleted through the levels as they are now, never through a link.
        // A file that cannot be deleted must not stop the export.
        for (const std::string& path : old.paths)
            RemoveFileBeneath(outDir, path);
        return true;
    default:
        return true;
    }
}

bool ConfirmClearOutDir(const std::string& outDir, const std::string& imageExt,
                        const Prompt& prompt) {
    return ClearOutDir(outDir, imageExt, [&prompt](const OldImages& old) {
        return prompt(ClearQuestionText(old), PromptButtons::YesNoCancel);
    });
}
