#include "outdir/ensure_out_dir.h"

#include "platform/file_services.h"

bool EnsureOutDir(const std::string& path, const Prompt& prompt) {
    if (!path.empty()) {
        if (IsFolder(path))
            return true;
        // An existing file is no folder to write into, and mkdir refuses it.
        if (!PathExists(path) && MakeFolder(path))
            return true;
    }
    prompt("出力先フォルダが開けません", PromptButtons::Ok);
    return false;
}
