// Writing the current frame as one image.
#include "app/kivaro_dlg.h"
#include "export/image_naming.h"
#include "export/image_settings.h"
#include "export/movie_border.h"
#include "export/single_export.h"
#include "movie/movie_source.h"
#include "outdir/ensure_out_dir.h"

void CKivaroDlg::LoadSettings() {
    ::LoadSettings();
}

bool CKivaroDlg::RefuseUnsafeImageExt() {
    if (IsSafeImageExt(g_strImageExt))
        return false;
    m_desktop.prompt(UnsafeImageExtMessage(g_strImageExt), PromptButtons::Ok);
    return true;
}

void CKivaroDlg::OnExportOne() {
    UpdateData(true);

    // While a run holds the shared capture, read from one of our own so that
    // the run's position is never moved.
    std::optional<MovieSource::Access> shared = g_cap.TryAcquire();
    MovieSource own;
    std::optional<MovieSource::Access> ownAccess;
    MovieSource::Access* cap = nullptr;
    if (shared) {
        if (!shared->IsOpened())
            return;
        cap = &*shared;
    } else {
        ownAccess.emplace(own.Acquire());
        if (m_strLoadedPath.empty() || !ownAccess->Open(m_strLoadedPath))
            return;
        cap = &*ownAccess;
    }

    const std::string baseName = BaseName(m_strMoviePath);
    if (RefuseUnsafeImageExt())
        return;
    if (!EnsureOutDir(m_strOutDir, m_desktop.prompt))
        return;

    if (!m_movieBorder)
        m_movieBorder = MeasureMovieBorder(*cap);
    const SingleExportResult result =
        ExportFrame(*cap, m_bar.m_nPos,
                    ImagePath(m_strOutDir, ImageFileName(baseName, m_bar.m_nPos, g_strImageExt)),
                    *m_movieBorder);
    if (!result.ok)
        m_desktop.prompt(result.message, PromptButtons::Ok);
}
