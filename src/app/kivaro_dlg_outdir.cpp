// Choosing the output folder and opening it in the file manager.
#include "app/kivaro_dlg.h"

#include <filesystem>

namespace {

const char* const kFolderPickerTitle = "出力先フォルダを選択";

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
    m_desktop.openFolder(error ? m_strOutDir : folder.string());
}
