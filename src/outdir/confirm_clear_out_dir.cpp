#include "outdir/confirm_clear_out_dir.h"

#include "outdir/collect_files.h"
#include "platform/file_services.h"

#include <vector>

bool ConfirmClearOutDir(const std::string& outDir, const Prompt& prompt) {
    std::vector<std::string> files;
    if (CollectFiles(outDir, files, "") == 0)
        return true;

    switch (prompt("出力先フォルダに既存のJpgファイルがあります\n削除しますか？",
                   PromptButtons::YesNoCancel)) {
    case PromptAnswer::Cancel:
        return false;
    case PromptAnswer::Yes: {
        // The folders may have changed while the question was up: each file
        // is deleted through the levels as they are now, never through a link.
        const std::string prefix = outDir.ends_with('/') ? outDir : outDir + '/';
        // A file that cannot be deleted must not stop the export.
        for (const std::string& file : files)
            RemoveFileBeneath(outDir, file.substr(prefix.size()));
        return true;
    }
    default:
        return true;
    }
}
