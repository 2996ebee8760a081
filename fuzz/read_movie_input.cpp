/*
 * Puts raw bytes on disk, since the movie is opened by path, then drives one reader in order from
 * the start, to the middle, to the end and past it, backwards, and home to frame 0. Broken rules
 * become text in a single list, shared by the frame checks and the read itself, so one pass can
 * report several. Some reads go on from where the last one stopped, so changing the order of the
 * steps changes what is tested.
 */
#include "read_movie_input.h"

#include "movie/movie_source.h"

#include <algorithm>
#include <fstream>
#include <opencv2/core/mat.hpp>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Enough to decode on past the first key frame; the seeks cover the rest.
constexpr int kFramesInOrder = 4;
// The window's steps back from the middle, through the frames kept for its view.
constexpr int kStepsBack = 4;

std::string SizeText(cv::Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A frame as it came: checked, and reduced to its size.
class Frames {
public:
    // Keeps a reference, so the list must outlive this object.
    explicit Frames(std::vector<std::string>& faults) : m_faults(faults) {}

    cv::Size Whole(const cv::Mat& image, const std::string& what) {
        CheckBgr(image, what);
        return image.size();
    }

    // Each side is compared by itself: 48x32 passes, 48x33 is a fault. An empty image passes as
    // 0x0, and the caller decides whether that is wrong.
    cv::Size View(const cv::Mat& image, const std::string& what) {
        CheckBgr(image, what);
        if (image.cols > kSmallView.width || image.rows > kSmallView.height)
            m_faults.push_back(what + " is " + SizeText(image.size()) + ", larger than the view " +
                               SizeText(kSmallView));
        return image.size();
    }

private:
    void CheckBgr(const cv::Mat& image, const std::string& what) {
        if (!image.empty() && image.type() != CV_8UC3)
            m_faults.push_back(what + " is not 8-bit BGR");
    }

    std::vector<std::string>& m_faults;
};

// A file of its own in the temporary folder, gone with the object.
class TempMovie {
public:
    explicit TempMovie(std::span<const std::uint8_t> bytes) {
        std::string name = (fs::temp_directory_path() / "kivaro-fuzz-XXXXXX").string();
        // Creates the file and overwrites the six X's in place, so `name` holds the real path only
        // after this call.
        const int descriptor = mkstemp(name.data());
        if (descriptor < 0)
            throw std::runtime_error("cannot make a temporary file for a movie");
        close(descriptor);
        m_path = name;
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a full disk may show only now; the stream is
        // tested after it.
        out.close();
        if (!out) {
            // The destructor does not run when the constructor throws, so the file has to go here.
            Remove();
            throw std::runtime_error("cannot write the movie to " + name);
        }
    }
    ~TempMovie() { Remove(); }
    // A copy would delete the file while the other object still uses it.
    TempMovie(const TempMovie&) = delete;
    TempMovie& operator=(const TempMovie&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    void Remove() {
        // With an error code the removal reports failure instead of throwing, which the destructor
        // could not let out.
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }

    fs::path m_path;
};

} // namespace

MovieReading ReadMovie(const fs::path& movie) {
    MovieReading reading;
    std::vector<std::string>& faults = reading.faults;
    Frames frames(faults);
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    reading.opened = static_cast<bool>(cap.Open(movie.string()));
    reading.frameCount = cap.FrameCount();
    if (!reading.opened) {
        if (reading.frameCount != 0 || !cap.Read().empty() || cap.Grab())
            faults.push_back("a movie that did not open delivers frames");
        return reading;
    }
    const int count = reading.frameCount;
    // Stops before the seeks below, which need at least one frame: a count of 0 would seek to -1.
    if (count < 1) {
        faults.push_back("opened with " + std::to_string(count) + " frames");
        return reading;
    }

    // Whole frames and view frames by turns, as a series with the view open reads them.
    for (int frame = 0; frame < std::min(count, kFramesInOrder); ++frame) {
        const std::string what = "frame " + std::to_string(frame) + " in order";
        const cv::Size size = frame % 2 == 0 ? frames.Whole(cap.Read(), what)
                                             : frames.View(cap.Read(kSmallView), what);
        // Running dry early is no fault in itself; only a missing frame 0 is reported.
        if (size.empty())
            break;
        reading.framesInOrder.push_back(size);
    }
    // Opening decoded it already.
    if (reading.framesInOrder.empty())
        faults.push_back("frame 0 of an opened movie does not read");

    cap.Seek(count / 2);
    reading.middle = frames.Whole(cap.Read(), "the middle frame");
    cap.Seek(count - 1);
    if (cap.Grab()) {
        // The grab was only a probe for the last frame, so seek to it again before reading. If the
        // probe fails, `last` stays empty and no fault is noted.
        cap.Seek(count - 1);
        reading.last = frames.View(cap.Read(kSmallView), "the last frame");
    }
    if (cap.Grab() || !cap.Read().empty())
        faults.push_back("a frame past the last of " + std::to_string(count) + " reads");
    // Frames run from 0 to count - 1, so this asks for the first one that must not exist: 14 of
    // 14.
    cap.Seek(count);
    if (!cap.Read(kSmallView).empty())
        faults.push_back("frame " + std::to_string(count) + " of " + std::to_string(count) +
                         " reads");

    // With 14 frames this visits 7, 6, 5, 4 and 3; with 3 frames, 1 and 0. An empty picture is
    // accepted here, only its type and size are checked.
    for (int frame = count / 2; frame >= std::max(0, count / 2 - kStepsBack); --frame) {
        cap.Seek(frame);
        frames.View(cap.ReadForView(kSmallView, 1),
                    "frame " + std::to_string(frame) + " stepped back to");
    }

    cap.Seek(0);
    const cv::Size again = frames.View(cap.Read(kSmallView), "frame 0 sought back");
    // Silent if frame 0 never read, as that is already in the list.
    if (!reading.framesInOrder.empty() && again.empty())
        faults.push_back("frame 0 no longer reads after seeking back");
    return reading;
}

MovieReading ReadMovieBytes(std::span<const std::uint8_t> bytes) {
    // Outlives the reader, which is local to the call below, so the file is removed only after
    // reading ends.
    const TempMovie movie(bytes);
    return ReadMovie(movie.Path());
}
