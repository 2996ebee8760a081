// Times what the window's scrubbing asks of a movie: a step forward, a step
// back at each place in a group of pictures, `<` held down, a random seek and
// the key frame a drag shows at once. Positions are random but seeded, so that
// two builds weigh the same frames. Prints one table, milliseconds per frame
// shown, and the process's peak memory.

#include "movie/movie_source.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kHeldSteps = 30;

// The frames from one key frame up to the next.
struct Group {
    int first;
    int end;
};

struct Row {
    std::string name;
    std::vector<double> ms;
};

// Shows frames as the view needs them: seek, then read at the picture's size,
// through the frames kept for the view unless `uncached`.
class Viewer {
public:
    Viewer(MovieSource::Access& cap, cv::Size view, bool uncached)
        : m_cap(cap), m_view(view), m_uncached(uncached) {}

    double Show(int frame) {
        const auto begin = Clock::now();
        m_cap.Seek(frame);
        Check(Read(), frame);
        return Since(begin);
    }

    // What a drag shows at once: the key frame at or before `target`.
    double ShowKeyFrameFor(int target) {
        const auto begin = Clock::now();
        const int key = m_cap.KeyFrameAtOrBefore(target);
        m_cap.Seek(key);
        Check(Read(), key);
        return Since(begin);
    }

private:
    cv::Mat Read() { return m_uncached ? m_cap.Read(m_view) : m_cap.ReadForView(m_view); }

    using Clock = std::chrono::steady_clock;

    static double Since(Clock::time_point begin) {
        return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    }
    // A frame that fails would time nothing worth reporting.
    static void Check(const cv::Mat& shown, int frame) {
        if (shown.empty())
            throw std::runtime_error("frame " + std::to_string(frame) + " could not be read");
    }

    MovieSource::Access& m_cap;
    cv::Size m_view;
    bool m_uncached;
};

std::vector<Group> GroupsOf(const MovieSource::Access& cap) {
    std::vector<Group> groups;
    for (int frame = 0; frame < cap.FrameCount(); ++frame) {
        const int key = cap.KeyFrameAtOrBefore(frame);
        if (groups.empty() || groups.back().first != key)
            groups.push_back({key, frame + 1});
        else
            groups.back().end = frame + 1;
    }
    return groups;
}

double Median(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const std::size_t half = ms.size() / 2;
    return ms.size() % 2 == 1 ? ms[half] : (ms[half - 1] + ms[half]) / 2;
}

// Nearest rank: a value that was measured.
double P90(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto rank = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(ms.size())));
    return ms[std::max<std::size_t>(rank, 1) - 1];
}

double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

class Scrub {
public:
    Scrub(Viewer& viewer, int frameCount, std::vector<Group> groups, unsigned seed)
        : m_viewer(viewer), m_frameCount(frameCount), m_groups(std::move(groups)), m_random(seed) {}

    Row StepForward(int repeat) {
        Row row{"step forward", {}};
        for (int i = 0; i < repeat; ++i) {
            const int shown = Pick(0, m_frameCount - 2);
            m_viewer.Show(shown);
            row.ms.push_back(m_viewer.Show(shown + 1));
        }
        return row;
    }

    // `place` picks the frame shown in a group before stepping back from it.
    template <class Place> Row StepBack(const std::string& name, int repeat, Place place) {
        Row row{name, {}};
        for (int i = 0; i < repeat; ++i) {
            const int shown = place(
                m_groups[static_cast<std::size_t>(Pick(0, static_cast<int>(m_groups.size()) - 1))]);
            m_viewer.Show(shown);
            row.ms.push_back(m_viewer.Show(shown - 1));
        }
        return row;
    }

    std::vector<Row> HoldBack(int runs) {
        Row every{"hold < " + std::to_string(kHeldSteps) + ", each step", {}};
        Row first{"hold < " + std::to_string(kHeldSteps) + ", first step", {}};
        for (int run = 0; run < runs; ++run) {
            const int start = Pick(kHeldSteps, m_frameCount - 1);
            m_viewer.Show(start);
            for (int step = 1; step <= kHeldSteps; ++step) {
                const double ms = m_viewer.Show(start - step);
                every.ms.push_back(ms);
                if (step == 1)
                    first.ms.push_back(ms);
            }
        }
        return {every, first};
    }

    Row RandomSeek(int repeat) {
        Row row{"random seek", {}};
        for (int i = 0; i < repeat; ++i)
            row.ms.push_back(m_viewer.Show(Pick(0, m_frameCount - 1)));
        return row;
    }

    // A drag starts from the frame on show; without one, a target in the
    // same group as the last would find its key frame still at hand.
    Row KeyFrameForRandom(int repeat) {
        Row row{"key frame at or before random", {}};
        for (int i = 0; i < repeat; ++i) {
            m_viewer.Show(Pick(0, m_frameCount - 1));
            row.ms.push_back(m_viewer.ShowKeyFrameFor(Pick(0, m_frameCount - 1)));
        }
        return row;
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    Viewer& m_viewer;
    int m_frameCount;
    std::vector<Group> m_groups;
    std::mt19937 m_random;
};

void PrintTable(const std::vector<Row>& rows) {
    std::printf("%-32s %5s %10s %10s\n", "measurement", "n", "median_ms", "p90_ms");
    for (const Row& row : rows)
        std::printf("%-32s %5zu %10.1f %10.1f\n", row.name.c_str(), row.ms.size(), Median(row.ms),
                    P90(row.ms));
    std::printf("%-32s %5s %10.1f %10s\n", "peak memory VmHWM (MB)", "-", PeakMegabytes(), "-");
}

} // namespace

int main(int argc, char** argv) {
    std::string movie;
    // The picture control's contents at the window's first size, in its own
    // font (IPAPGothic 9 pt) at 96 dpi.
    std::vector<int> view{750, 588};
    int repeat = 20;
    int holds = 3;
    unsigned seed = 1;
    bool uncached = false;

    CLI::App cli{"Times stepping and seeking in a movie as the window does them."};
    cli.add_option("movie", movie)->required();
    cli.add_option("--view", view, "the picture's box, WIDTHxHEIGHT")
        ->delimiter('x')
        ->expected(2)
        ->check(CLI::PositiveNumber);
    cli.add_option("--repeat", repeat, "random positions per measurement")
        ->check(CLI::PositiveNumber);
    cli.add_option("--holds", holds, "runs of holding < down")->check(CLI::PositiveNumber);
    cli.add_option("--seed", seed, "seed of the random positions");
    cli.add_flag("--uncached", uncached, "read as exports do, keeping no frames for the view");
    CLI11_PARSE(cli, argc, argv);

    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    if (!cap.Open(movie)) {
        std::fprintf(stderr, "cannot open %s\n", movie.c_str());
        return 1;
    }
    std::vector<Group> groups = GroupsOf(cap);
    // The movie's end cuts its last group short, which would mix shorter steps
    // back in with those of whole groups.
    if (groups.size() > 1)
        groups.pop_back();
    // A step back from a group's start, middle and end needs three frames;
    // frames before any key frame belong to no group.
    std::erase_if(
        groups, [](const Group& group) { return group.first < 0 || group.end - group.first < 3; });
    if (cap.FrameCount() <= kHeldSteps || groups.empty()) {
        std::fprintf(stderr, "%s is too short: %d frames\n", movie.c_str(), cap.FrameCount());
        return 1;
    }
    const cv::Size box(view[0], view[1]);
    cap.Seek(0);
    const cv::Size shownSize = cap.Read(box).size();
    if (shownSize.empty()) {
        std::fprintf(stderr, "the first frame of %s could not be read\n", movie.c_str());
        return 1;
    }
    int longest = 0;
    for (const Group& group : groups)
        longest = std::max(longest, group.end - group.first);
    std::printf(
        "%d frames, groups of pictures weighed: %zu (longest %d), shown at %dx%d in a %dx%d box, "
        "seed %u\n",
        cap.FrameCount(), groups.size(), longest, shownSize.width, shownSize.height, box.width,
        box.height, seed);

    Viewer viewer(cap, box, uncached);
    Scrub scrub(viewer, cap.FrameCount(), groups, seed);
    std::vector<Row> rows;
    try {
        rows.push_back(scrub.StepForward(repeat));
        rows.push_back(scrub.StepBack("step back, group start", repeat,
                                      [](const Group& group) { return group.first + 1; }));
        rows.push_back(scrub.StepBack("step back, group middle", repeat, [](const Group& group) {
            return group.first + (group.end - group.first) / 2;
        }));
        rows.push_back(scrub.StepBack("step back, group end", repeat,
                                      [](const Group& group) { return group.end - 1; }));
        for (Row& row : scrub.HoldBack(holds))
            rows.push_back(std::move(row));
        rows.push_back(scrub.RandomSeek(repeat));
        rows.push_back(scrub.KeyFrameForRandom(repeat));
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    PrintTable(rows);
    return 0;
}
