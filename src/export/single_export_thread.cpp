/*
 * Runs export jobs one at a time on a worker thread. Post queues a job, Work takes it out and
 * hands the result of Export to the callback. Export uses the shared movie if it holds the right
 * file, and otherwise opens its own capture; ExportWith does the job on either. The mutex guards
 * the queue and the quit flag.
 */
#include "export/single_export_thread.h"

#include "export/movie_border.h"

#include <chrono>

namespace {

// The view's reader or an opening holds the shared movie for a moment; the
// job tries again this soon.
constexpr std::chrono::milliseconds kBusyRetry{5};

// Measuring moves the capture, which does no harm as the export seeks to its own frame afterwards.
SingleExportDone ExportWith(MovieSource::Access& cap, const SingleExportJob& job) {
    SingleExportDone done{job, job.borders ? *job.borders : MeasureMovieBorders(cap), {}, {}};
    if (job.output == SingleExportJob::Output::kFile) {
        done.result = ExportFrame(cap, job.frame, job.imagePath, &done.borders);
        return done;
    }
    done.image = ExportImage(cap, job.frame, &done.borders);
    if (!done.image.empty())
        done.result.outcome = SingleExportResult::Outcome::kWritten;
    return done;
}

} // namespace

// The thread starts here, so m_thread is declared last: Work finds the other members already
// built.
SingleExportThread::SingleExportThread(MovieSource& shared, Done done, ScanStore* scans)
    : m_shared(shared), m_done(std::move(done)), m_scans(scans), m_thread([this] { Work(); }) {}

SingleExportThread::~SingleExportThread() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SingleExportThread::Post(SingleExportJob job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void SingleExportThread::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
        // An empty queue here means quitting. Jobs still queued at that point are done first, and
        // the destructor's join waits for them.
        if (m_jobs.empty())
            return;
        const SingleExportJob job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Unlocked during the export, so Post never waits for a decode and the callback may itself
        // post a job.
        lock.unlock();
        m_done(Export(job));
        lock.lock();
    }
}

SingleExportDone SingleExportThread::Export(const SingleExportJob& job) {
    for (;;) {
        if (std::optional<MovieSource::Access> cap = m_shared.TryAcquire()) {
            if (cap->IsOpened() && cap->Path() == job.moviePath)
                return ExportWith(*cap, job);
            break;
        }
        // Checked only after the lock was refused: a run keeps the movie for long, so retrying
        // would stall the job.
        if (m_runActive)
            break;
        std::this_thread::sleep_for(kBusyRetry);
    }
    // Never moves a run's position, and never reads another movie's frame.
    MovieSource own;
    MovieSource::Access cap = own.Acquire();
    cap.Open(job.moviePath, nullptr, m_scans);
    return ExportWith(cap, job);
}
