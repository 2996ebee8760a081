// Writing the current frame as one image, or copying it.
#include "app/kivaro_dlg.h"
#include "controls/frame_image.h"
#include "export/export_messages.h"
#include "export/image_naming.h"
#include "export/image_settings.h"
#include "outdir/ensure_out_dir.h"
#include "platform/absolute_path.h"

#include <QClipboard>
#include <QGuiApplication>

void CKivaroDlg::LoadSettings() {
    g_strImageExt = ReadImageExt("settings.ini");
}

bool CKivaroDlg::RefuseUnsafeImageNames() {
    if (!IsSafeImageExt(g_strImageExt)) {
        m_desktop.prompt(UnsafeImageExtMessage(g_strImageExt), PromptButtons::Ok);
        return true;
    }
    // The command line refuses such a movie with the same words.
    const std::string baseName = BaseName(m_strMoviePath);
    if (HoldsControlCharacter(baseName)) {
        m_desktop.prompt(ControlCharacterNameMessage(baseName), PromptButtons::Ok);
        return true;
    }
    return false;
}

void CKivaroDlg::OnExportOne() {
    // A refused field stops the command, as its message says.
    if (!UpdateData(true))
        return;
    // Asked of the window, not the movie, which the view's reader or a run may hold.
    if (m_strLoadedPath.empty())
        return;
    const std::string baseName = BaseName(m_strMoviePath);
    if (RefuseUnsafeImageNames())
        return;
    if (!EnsureOutDir(m_strOutDir, m_desktop.prompt))
        return;

    const int frame = m_bar.m_nPos;
    m_exportOne.Post({m_strLoadedPath, frame,
                      ImagePath(m_strOutDir, ImageFileName(baseName, frame, g_strImageExt)),
                      m_movieBorders});
}

void CKivaroDlg::OnExportOneDone(SingleExportDone done) {
    if (done.job.moviePath == m_strLoadedPath)
        m_movieBorders = std::move(done.borders);
    if (!done.result.ok()) {
        m_desktop.prompt(done.result.outcome == SingleExportResult::Outcome::kFrameUnread
                             ? NoFrameMessage(done.job.frame)
                             : WriteFailureMessage(done.result.path, done.result.reason),
                         PromptButtons::Ok);
        return;
    }
    if (done.job.output == SingleExportJob::Output::kImage) {
        // A copy: the clipboard keeps the image after the frame's memory goes.
        QGuiApplication::clipboard()->setImage(WrapFrame(done.image).copy());
        m_bar.SetText(
            QStringLiteral("フレーム %1 をクリップボードにコピーしました").arg(done.job.frame));
    } else {
        m_bar.SetText(QStringLiteral("書き出しました: ") +
                      QString::fromStdString(AbsolutePath(done.job.imagePath)));
    }
    m_bar.update();
}

void CKivaroDlg::OnCopyFrame() {
    if (m_strLoadedPath.empty())
        return;
    m_exportOne.Post(
        {m_strLoadedPath, m_bar.m_nPos, {}, m_movieBorders, SingleExportJob::Output::kImage});
}
