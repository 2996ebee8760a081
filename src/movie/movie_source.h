#pragma once

#include "movie/movie_decoder.h"
#include "movie/scan_store.h"

#include <mutex>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <string>

// A movie file opened for reading, used by one caller at a time. The export
// worker holds it for a whole run; UI commands only try, so that they never
// wait for the worker and never move its position under it.
class MovieSource {
public:
    // Exclusive use of the capture for as long as the object lives.
    class Access {
    public:
        bool IsOpened() const;
        // Closes whatever was open and opens `path`, indexing its frames
        // unless `scans` has them; `progress`, when given, follows the
        // indexing and may call it off.
        OpenResult Open(const std::string& path, OpenProgress* progress = nullptr,
                        ScanStore* scans = nullptr);
        void Release();
        // The number of frames reading the movie from its start delivers.
        int FrameCount() const;
        // What the decoder found wrong since the movie opened.
        DecodeDamage Damage() const;
        // The next Read delivers frame `frame`, counted as FrameCount counts.
        void Seek(int frame);
        // The next frame, or an empty matrix when there is none; a non-empty
        // `fit` shrinks it to fit, keeping its shape.
        cv::Mat Read(cv::Size fit = {});
        // Read(fit) for the window, through the frames kept for its view,
        // whose pixels it shares: nobody may write into them. Exports use
        // Read, which never fills nor consults them.
        cv::Mat ReadForView(cv::Size fit, int stepBack = 0,
                            const std::function<bool()>& stillWanted = {});
        bool HasForView(int frame, cv::Size fit) const;
        // The frame decoding stands on; -1 when none is at hand.
        int FrameAtHand() const;
        void SetViewCacheBound(std::size_t bytes);
        void ClearViewFrames();
        void ReadyNextViewFrame(cv::Size fit);
        // The memory the frames kept for the view take.
        std::size_t ViewFrameBytes() const;
        // Moves past the next frame without converting it; false when Read
        // would have delivered nothing.
        bool Grab();
        void SetSeekPolicy(SeekPolicy policy);
        // The latest key frame no later than `frame`, which decodes alone; -1
        // when there is none.
        int KeyFrameAtOrBefore(int frame) const;
        // When each frame is shown; empty when no movie is open.
        const FrameTimes& Times() const;
        // The path of the open movie; empty when none is open.
        const std::string& Path() const;

    private:
        friend class MovieSource;
        Access(MovieSource& source, std::unique_lock<std::mutex> lock);

        MovieSource* m_source;
        std::unique_lock<std::mutex> m_lock;
    };

    // Waits until the capture is free.
    Access Acquire();
    // Nothing when someone else is using the capture.
    std::optional<Access> TryAcquire();

private:
    std::mutex m_mutex;
    MovieDecoder m_decoder;
    std::string m_path;
};
