// Writing the current frame as one image.
#include "app/kivaro_dlg.h"
#include "export/black_border.h"
#include "export/export_messages.h"
#include "export/image_naming.h"
#include "export/image_settings.h"
#include "export/image_writer.h"
#include "export/movie_source.h"
#include "outdir/ensure_out_dir.h"

namespace {

std::string NoFrameMessage(int frame) {
    return "フレーム " + std::to_string(frame) + " を読み込めませんでした。";
}

} // namespace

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

    const int frameNumber = m_bar.m_nPos;
    cap->Seek(frameNumber);
    cv::Mat frame = cap->Read();
    if (frame.empty()) {
        m_desktop.prompt(NoFrameMessage(frameNumber), PromptButtons::Ok);
        return;
    }
    TrimBorder(frame, CountBlackRows(frame));
    const std::string path =
        ImagePath(m_strOutDir, ImageFileName(baseName, frameNumber, g_strImageExt));
    const WriteResult written = WriteImage(path, frame);
    if (!written.ok)
        m_desktop.prompt(WriteFailureMessage(path, written.reason), PromptButtons::Ok);
}
