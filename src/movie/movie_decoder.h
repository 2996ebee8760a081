#pragma once

#include "movie/decode_damage.h"
#include "movie/display_orientation.h"
#include "movie/frame_cache.h"
#include "movie/frame_index.h"
#include "movie/frame_times.h"
#include "movie/open_progress.h"
#include "movie/open_result.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <string>

class DecoderStreams;
class ScanStore;

// How a frame ahead of the decoder is reached. Only the benchmark and the
// tests ask for a pure way, to weigh and check each on its own.
enum class SeekPolicy {
    kCheaper, // seek when decoding on from the key frame costs fewer frames
    kAlways,  // seek for every frame but the very next
    kNever,   // decode on; only a frame behind is sought
};

// A box no frame outgrows: Read(kWholeView) gives the whole frame at the
// shape a player shows it.
inline const cv::Size kWholeView{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};

// Frame-exact reading of one movie with FFmpeg's libraries. Frame n is the
// n-th frame that reading the file from its beginning delivers, however the
// container stores time; every landing is checked against the file's index.
class MovieDecoder {
public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // Closes whatever was open, indexes `path` and decodes its first frame.
    // `progress`, when given, follows the indexing and may call it off.
    // `scans`, when given, spares the indexing when it has the movie's scan,
    // and otherwise keeps the scan of a movie that opens.
    OpenResult Open(const std::string& path, OpenProgress* progress = nullptr,
                    ScanStore* scans = nullptr);
    void Close();
    bool IsOpen() const;
    int FrameCount() const;
    // What the decoder found wrong since the movie opened; nothing when none is open.
    DecodeDamage Damage() const;
    // The next Read delivers frame `frame`. Nothing is decoded yet, so a
    // target a short way ahead is reached by decoding forward.
    void Seek(int frame);
    // The frame due, in BGR and turned as a player shows it; empty past the
    // end or when the frame cannot be decoded. Without `fit` it keeps the
    // stored pixels, as images do. With it, it is for the view: at the shape
    // a player shows, pixels drawn wider or narrower than high included,
    // shrunk to fit, which is cheaper to convert and to show.
    cv::Mat Read(cv::Size fit = {});
    // The same as Read(fit), for the window: a frame converted for the view
    // before is served again without decoding, and every frame it converts is
    // kept. After a step back of `stepBack` frames, the frames decoding passes
    // on which more steps of that size land are kept too; a seek (0) converts
    // its frame alone. Read never looks at nor adds to what is kept. The
    // pixels are those kept, shared: nobody may write into them.
    // `stillWanted`, when given, is asked after each frame decoding passes on
    // the way; once it says no, the read gives up there and delivers nothing,
    // and the next read goes on from the frame reached.
    cv::Mat ReadForView(cv::Size fit, int stepBack = 0,
                        const std::function<bool()>& stillWanted = {});
    // The frame decoding stands on, which a read at it converts without
    // decoding; -1 when none is at hand.
    int FrameAtHand() const { return m_held; }
    // Whether ReadForView would serve `frame` at `fit` without decoding.
    bool HasForView(int frame, cv::Size fit) const { return m_viewFrames.Contains(frame, fit); }
    // The most memory the frames kept for the view take.
    void SetViewCacheBound(std::size_t bytes) { m_viewFrames.SetBound(bytes); }
    // Gives their memory back, as an export run, which never uses them, starts.
    void ClearViewFrames();
    // Every frame ReadForView converts is kept, so each takes fresh memory,
    // which a system that hands it out page by page makes slow. The window
    // calls this while it waits for input: the next frame converted at `fit`
    // then writes into memory taken now.
    void ReadyNextViewFrame(cv::Size fit);
    const FrameCache& ViewFrames() const { return m_viewFrames; }
    // Decodes the frame due without converting it, for a frame nobody looks
    // at; false when Read would have delivered nothing.
    bool Grab();
    void SetSeekPolicy(SeekPolicy policy) { m_policy = policy; }
    // When each frame is shown, from the file's own timestamps (exact for a
    // variable frame rate); empty when nothing is open.
    const FrameTimes& Times() const { return m_times; }
    // The latest frame no later than `frame` that decoding can start at (a key
    // frame), for a look that need not be at `frame` itself; -1 when there is
    // none or the file cannot be sought in.
    int KeyFrameAtOrBefore(int frame) const;

private:
    // Which frames passed on the way to a frame are kept for the view: every
    // `every`-th before it, as many as `steps`, converted to fit `fit`.
    struct Passing {
        cv::Size fit;
        int every;
        int steps;
    };
    bool Reach(int frame, const Passing* keep = nullptr);
    bool SeekPays(int frame) const;
    bool DecodeUntil(int frame, const Passing* keep);
    bool SeekTo(int frame, const Passing* keep);
    bool Reopen();
    // Keeps `got` when it is one of `keep`'s steps back of `frame`, within `reach`.
    void KeepPassed(int got, int frame, const Passing& keep, int reach);
    // How far back of a frame passed frames are worth keeping.
    int KeptReach(const Passing& keep) const;
    cv::Size ConvertedSize(cv::Size fit) const;
    // What a frame converted at `fit` takes in BGR.
    std::size_t ConvertedBytes(cv::Size fit) const;
    cv::Mat Convert(cv::Size fit);

    std::string m_path;
    std::unique_ptr<DecoderStreams> m_streams;
    FrameIndex m_index;
    FrameTimes m_times;
    SeekPolicy m_policy = SeekPolicy::kCheaper;
    DisplayOrientation m_orientation;
    int m_target = 0; // what Read delivers
    int m_next = 0;   // what decoding on delivers
    int m_held = -1;  // the decoded frame at hand
    FrameCache m_viewFrames;
    int m_lastForView = -1; // the frame ReadForView gave last
    // The read in hand asks this at each frame it passes; set only during ReadForView.
    const std::function<bool()>* m_stillWanted = nullptr;
    bool m_gaveUp = false;
    int m_stepsKept = 0; // steps back the last walk back kept frames for
};
