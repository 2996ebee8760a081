// Opening a movie: by the file picker, the path field, or a drop.
#include "app/kivaro_dlg.h"
#include "app/movie_opening.h"
#include "app/open_failure_text.h"
#include "export/movie_paths.h"
#include "movie/movie_source.h"

#include <algorithm>

bool CKivaroDlg::LoadMovie() {
    StopWorker();
    // The movie is about to be closed; a read in hand gives up at once.
    m_bar.StopReading();
    m_strPrevPath = m_strMoviePath;
    m_strLoadedPath.clear();
    m_movieBorders.reset();
    if (const OpenResult opened = OpenMovieWithProgress(this, g_cap, m_strMoviePath, m_scans);
        !opened) {
        // Nothing is open any more: the old picture must not suggest otherwise.
        m_view.ShowSharedFrame(cv::Mat());
        m_bar.SetTimes(FrameTimes());
        m_bar.SetText(CannotOpenText(m_strMoviePath, opened));
        m_bar.update();
        UpdateRunButtons();
        return false;
    }
    m_strLoadedPath = m_strMoviePath;
    RememberMovie(m_strMoviePath);
    m_bar.SetText(QString());
    {
        MovieSource::Access cap = g_cap.Acquire();
        const int frameCount = cap.FrameCount();
        m_bar.m_nFrameCount = frameCount;
        m_bar.m_nEnd = frameCount;
        m_bar.m_nStart = 0;
        m_bar.m_nPos = 0;
        m_bar.SetTimes(cap.Times());
    }
    // The first frame comes from the view's reader, like every other.
    m_bar.SeekAndShow();

    m_strOutDir = ProposeOutDir(m_strMoviePath);
    UpdateData(false);
    UpdateRunButtons();
    m_bar.update();
    return true;
}

void CKivaroDlg::OnBrowseMovie() {
    m_strPrevPath = m_strMoviePath;
    const std::optional<std::string> chosen =
        m_desktop.pickOpenFile(MoviePickerStart(m_strMoviePath, m_strPickerFolder));
    if (!chosen)
        return;
    RememberPickerFolder(*chosen);
    m_strMoviePath = *chosen;
    UpdateData(false);
    if (m_strMoviePath != m_strPrevPath) {
        m_strPrevPath = m_strMoviePath;
        LoadMovie();
    }
}

void CKivaroDlg::OnPathSetFocus() {
    m_strPrevPath = m_strMoviePath;
}

void CKivaroDlg::OnPathKillFocus() {
    if (m_bLeavingPath)
        return;
    m_bLeavingPath = true;
    UpdateData(true);
    if (m_strMoviePath != m_strPrevPath) {
        m_strPrevPath = m_strMoviePath;
        LoadMovie();
    }
    m_bLeavingPath = false;
}

void CKivaroDlg::OnDropFiles(const QList<QUrl>& urls) {
    const auto firstFile =
        std::find_if(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    if (firstFile == urls.end())
        return;
    const std::string path = firstFile->toLocalFile().toStdString();
    if (path == m_strMoviePath)
        return;

    // Probe first, so that a file that cannot be opened changes nothing but
    // the bar, which says why.
    MovieSource probe;
    if (const OpenResult opened = OpenMovieWithProgress(this, probe, path, m_scans); !opened) {
        if (opened.kind != OpenKind::kCalledOff) {
            m_bar.SetText(CannotOpenText(path, opened));
            m_bar.update();
        }
        return;
    }
    m_strMoviePath = path;
    UpdateData(false);
    LoadMovie();
}
