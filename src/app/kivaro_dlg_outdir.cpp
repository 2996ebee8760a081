// Choosing the output folder and opening it in the file manager.
#include "app/kivaro_dlg.h"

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
    m_desktop.openFolder(m_strOutDir);
}
