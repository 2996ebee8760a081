#include "app/movie_opening.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Openings quicker than this pass unnoticed; longer ones get the dialog.
constexpr auto kQuietWait = 500ms;
constexpr auto kProgressEvery = 100ms;
constexpr auto kDonePoll = 10ms;

const char* const kLoadingText = "動画を読み込んでいます…";
const char* const kCancelText = "キャンセル";

} // namespace

OpenResult OpenMovieWithProgress(QWidget* parent, MovieSource& source, const std::string& path,
                                 ScanStore& scans) {
    OpenProgress progress;
    std::atomic<bool> done{false};
    OpenResult opened;
    QEventLoop loop;
    // Polled as well as posted: a modal progress dialog processes events
    // itself, and a quit it delivers while `loop` is not running is lost.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&done, &loop] {
        if (done)
            loop.quit();
    });
    poll.start(kDonePoll);
    std::thread opener([&] {
        {
            MovieSource::Access cap = source.Acquire();
            opened = cap.Open(path, &progress, &scans);
        }
        done = true;
        // By name: this thread makes nothing that the UI thread then runs.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });

    // Clicks and keys are held back, not lost, while the window waits
    // without the dialog; with it, the dialog's modality keeps them away.
    QTimer::singleShot(kQuietWait, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!done) {
        QProgressDialog dialog(QString::fromUtf8(kLoadingText), QString::fromUtf8(kCancelText), 0,
                               100, parent);
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setMinimumDuration(0);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        QObject::connect(&dialog, &QProgressDialog::canceled, [&progress, &loop] {
            progress.cancelled = true;
            loop.quit();
        });
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&dialog, &progress] {
            dialog.setValue(static_cast<int>(progress.fraction.load() * 100.0));
        });
        ticker.start(kProgressEvery);
        dialog.setValue(0);
        if (!done)
            loop.exec();
        // Called off: the opener stops at its next packet.
        while (!done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    opener.join();
    return opened;
}
