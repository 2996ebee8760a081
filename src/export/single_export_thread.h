#pragma once

#include "export/movie_border.h"
#include "export/single_export.h"
#include "movie/movie_source.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// One frame the window asked for, with all it needs to know then.
struct SingleExportJob {
    enum class Output {
        kFile,  // written at imagePath
        kImage, // handed back in SingleExportDone::image, as a file would hold it
    };
    std::string moviePath; // the movie the frame is of
    int frame = 0;
    std::string imagePath;
    std::optional<SizedBorders> borders; // the movie's, when measured before
    Output output = Output::kFile;
};

struct SingleExportDone {
    SingleExportJob job;
    SizedBorders borders; // the movie's, with any size this frame showed first
    SingleExportResult result;
    cv::Mat image; // Output::kImage, when the result is ok
};

// Writes the frames the window asks for, or hands them back, in order, on a
// thread of its own, so that the window never waits for a decode. A job reads
// the shared movie when that holds the job's movie, waiting for a reader that
// has it for a moment; while a run holds it, or another movie is open there,
// it reads a capture of its own. Every job asked for is done, those left when
// the object goes too.
class SingleExportThread {
public:
    using Done = std::function<void(SingleExportDone)>;

    // `done` is called on this object's thread after each job. `scans`, when
    // given, spares the indexing of a movie a capture of its own opens.
    SingleExportThread(MovieSource& shared, Done done, ScanStore* scans = nullptr);
    ~SingleExportThread();
    SingleExportThread(const SingleExportThread&) = delete;
    SingleExportThread& operator=(const SingleExportThread&) = delete;

    void Post(SingleExportJob job);
    // While a run holds the shared movie, jobs do not wait for it.
    void SetRunActive(bool active) { m_runActive = active; }

private:
    void Work();
    SingleExportDone Export(const SingleExportJob& job);

    MovieSource& m_shared;
    const Done m_done;
    ScanStore* const m_scans;
    std::atomic<bool> m_runActive{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SingleExportJob> m_jobs;
    bool m_quit = false;
    std::thread m_thread;
};
