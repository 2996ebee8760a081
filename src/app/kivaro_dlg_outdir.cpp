// Choosing the output folder and opening it in the file manager.
#include "app/kivaro_dlg.h"
#include "outdir/ensure_out_dir.h"
#include "platform/file_services.h"

#include <filesystem>

namespace {

const char* const kFolderPickerTitle = "出力先フォルダを選択";
const char* const kNotYetMade = "出力先フォルダはまだありません:\n";
const char* const kNoFileManager = "フォルダを開くアプリケーションが見つかりません:\n";

} // namespace

void CKivaroDlg::OnBrowseOutDir() {
    const std::optional<std::string> chosen = m_desktop.pickFolder(m_strOutDir, kFolderPickerTitle);
    if (!chosen)
        return;
    // The field holds the folder the images go to: the chosen one itself.
    m_strOutDir = *chosen;
    UpdateData(false);
}

void CKivaroDlg::OnOpenOutDir() {
    // A file manager would read a relative address against its own folder.
    std::error_code error;
    const std::filesystem::path folder = m_strOutDir.empty()
                                             ? std::filesystem::path()
                                             : std::filesystem::absolute(m_strOutDir, error);
    const std::string shown = error ? m_strOutDir : folder.string();
    if (IsFolder(shown)) {
        if (!m_desktop.openFolder(shown))
            m_desktop.prompt(kNoFileManager + shown, PromptButtons::Ok);
    } else if (!shown.empty() && !PathExists(shown)) {
        // The first export makes it.
        m_desktop.prompt(kNotYetMade + shown, PromptButtons::Ok);
    } else {
        m_desktop.prompt(OutDirFailureMessage(shown, std::make_error_code(std::errc::file_exists)),
                         PromptButtons::Ok);
    }
}
