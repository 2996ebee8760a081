// Times what the window's scrubbing asks of a movie, with the frames kept for
// the view and without: a step forward, `>` held down, a step back at each
// place in a group of pictures, `<` held down, a random seek, and a drag (what
// shows first, and when the exact frame shows). Positions are random but
// seeded, so both passes and two builds weigh the same frames. Prints one
// table, milliseconds per frame shown, and the process's peak memory.

#include "movie/movie_source.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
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

// Milliseconds per sample, without frames kept for the view and with them.
struct Row {
    std::string name;
    std::vector<double> ms[2];
};

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// Shows frames as the window does: seek, then read for the view at the
// picture's size; once the frame is on screen, memory for the next is taken
// while the window waits, which is not timed.
class Viewer {
public:
    Viewer(MovieSource::Access& cap, cv::Size view) : m_cap(cap), m_view(view) {}

    double Show(int frame, int stepBack = 0) {
        const auto begin = Clock::now();
        m_cap.Seek(frame);
        Check(m_cap.ReadForView(m_view, stepBack), frame);
        const double ms = Since(begin);
        m_cap.ReadyNextViewFrame(m_view);
        return ms;
    }

    // What a drag shows at once, by the window's rule: the target when it is
    // kept, else the key frame at or before it, unless the frame on show lies
    // between the two, which is nearer. Nothing when nothing new shows.
    std::optional<double> ShowCheapFrameFor(int shown, int target) {
        const auto begin = Clock::now();
        int cheap = target;
        if (!m_cap.HasForView(target, m_view)) {
            cheap = m_cap.KeyFrameAtOrBefore(target);
            if (cheap < 0 || (shown >= cheap && shown <= target))
                return std::nullopt;
        }
        if (cheap == shown)
            return std::nullopt;
        m_cap.Seek(cheap);
        Check(m_cap.ReadForView(m_view), cheap);
        const double ms = Since(begin);
        m_cap.ReadyNextViewFrame(m_view);
        return ms;
    }

    // Each sample starts with nothing kept, as after opening the movie.
    void Keep(bool kept) {
        m_cap.SetViewCacheBound(kept ? FrameCache::kDefaultBound : 0);
        m_cap.ClearViewFrames();
    }

private:
    // A frame that fails would time nothing worth reporting.
    static void Check(const cv::Mat& shown, int frame) {
        if (shown.empty())
            throw std::runtime_error("frame " + std::to_string(frame) + " could not be read");
    }

    MovieSource::Access& m_cap;
    cv::Size m_view;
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

    // Held down, `>` finds nothing kept ahead of it, and each frame it keeps
    // takes memory of its own.
    Row HoldForward(int runs) {
        Row every{"hold > " + std::to_string(kHeldSteps) + ", each step", {}};
        for (int run = 0; run < runs; ++run) {
            const int start = Pick(0, m_frameCount - 1 - kHeldSteps);
            for (const bool kept : {false, true}) {
                m_viewer.Keep(kept);
                m_viewer.Show(start);
                for (int step = 1; step <= kHeldSteps; ++step)
                    every.ms[kept].push_back(m_viewer.Show(start + step));
            }
        }
        return every;
    }

    Row StepForward(int repeat) {
        Row row{"step forward", {}};
        for (int i = 0; i < repeat; ++i) {
            const int shown = Pick(0, m_frameCount - 2);
            Both(row, [&] {
                m_viewer.Show(shown);
                return m_viewer.Show(shown + 1);
            });
        }
        return row;
    }

    // The first step back into a group; `place` picks the frame shown in a
    // group before stepping back from it.
    template <class Place> Row StepBack(const std::string& name, int repeat, Place place) {
        Row row{name, {}};
        for (int i = 0; i < repeat; ++i) {
            const int shown = place(
                m_groups[static_cast<std::size_t>(Pick(0, static_cast<int>(m_groups.size()) - 1))]);
            Both(row, [&] {
                m_viewer.Show(shown);
                return m_viewer.Show(shown - 1, 1);
            });
        }
        return row;
    }

    std::vector<Row> HoldBack(int runs) {
        Row every{"hold < " + std::to_string(kHeldSteps) + ", each step", {}};
        Row first{"hold < " + std::to_string(kHeldSteps) + ", first step", {}};
        for (int run = 0; run < runs; ++run) {
            const int start = Pick(kHeldSteps, m_frameCount - 1);
            for (const bool kept : {false, true}) {
                m_viewer.Keep(kept);
                m_viewer.Show(start);
                for (int step = 1; step <= kHeldSteps; ++step) {
                    const double ms = m_viewer.Show(start - step, 1);
                    every.ms[kept].push_back(ms);
                    if (step == 1)
                        first.ms[kept].push_back(ms);
                }
            }
        }
        return {every, first};
    }

    Row RandomSeek(int repeat) {
        Row row{"random seek", {}};
        for (int i = 0; i < repeat; ++i) {
            const int from = Pick(0, m_frameCount - 1);
            const int to = Pick(0, m_frameCount - 1);
            Both(row, [&] {
                m_viewer.Show(from);
                return m_viewer.Show(to);
            });
        }
        return row;
    }

    // A drag starts from the frame on show. With frames kept, the window
    // shows at once a frame cheap to reach, when one is nearer than the frame
    // on show, then the target; without them, as before, nothing until the
    // target.
    std::vector<Row> Drag(int repeat) {
        Row first{"drag: first frame shown", {}};
        Row exact{"drag: exact frame shown", {}};
        for (int i = 0; i < repeat; ++i) {
            const int from = Pick(0, m_frameCount - 1);
            const int target = Pick(0, m_frameCount - 1);
            for (const bool kept : {false, true}) {
                m_viewer.Keep(kept);
                m_viewer.Show(from);
                const std::optional<double> atOnce =
                    kept ? m_viewer.ShowCheapFrameFor(from, target) : std::nullopt;
                const double settled = atOnce.value_or(0) + m_viewer.Show(target);
                first.ms[kept].push_back(atOnce.value_or(settled));
                exact.ms[kept].push_back(settled);
            }
        }
        return {first, exact};
    }

    // Back through the whole movie, as a long hold of `<` does.
    void HoldBackThroughTheMovie() {
        m_viewer.Keep(true);
        for (int frame = m_frameCount - 1; frame >= 0; --frame)
            m_viewer.Show(frame, 1);
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // The same sample without frames kept and with them, one after the
    // other, so that a busy machine weighs on both alike.
    template <class Sample> void Both(Row& row, Sample sample) {
        for (const bool kept : {false, true}) {
            m_viewer.Keep(kept);
            row.ms[kept].push_back(sample());
        }
    }

    Viewer& m_viewer;
    int m_frameCount;
    std::vector<Group> m_groups;
    std::mt19937 m_random;
};

std::vector<Row> Measure(Scrub& scrub, int repeat, int holds) {
    std::vector<Row> rows;
    rows.push_back(scrub.StepForward(repeat));
    rows.push_back(scrub.HoldForward(holds));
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
    for (Row& row : scrub.Drag(repeat))
        rows.push_back(std::move(row));
    return rows;
}

void PrintTable(const std::vector<Row>& rows) {
    std::printf("%-30s %4s %10s %10s %10s %10s %7s\n", "measurement", "n", "off_median", "off_p90",
                "on_median", "on_p90", "on/off");
    for (const Row& row : rows) {
        const double offMedian = Median(row.ms[false]);
        const double onMedian = Median(row.ms[true]);
        std::printf("%-30s %4zu %10.1f %10.1f %10.1f %10.1f %7.2f\n", row.name.c_str(),
                    row.ms[false].size(), offMedian, P90(row.ms[false]), onMedian,
                    P90(row.ms[true]), offMedian > 0 ? onMedian / offMedian : 0.0);
    }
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

    CLI::App cli{"Times stepping and seeking in a movie as the window does them."};
    cli.add_option("movie", movie)->required();
    cli.add_option("--view", view, "the picture's box, WIDTHxHEIGHT")
        ->delimiter('x')
        ->expected(2)
        ->check(CLI::PositiveNumber);
    cli.add_option("--repeat", repeat, "random positions per measurement")
        ->check(CLI::PositiveNumber);
    cli.add_option("--holds", holds, "runs of holding > and < down")->check(CLI::PositiveNumber);
    cli.add_option("--seed", seed, "seed of the random positions");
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

    Viewer viewer(cap, box);
    Scrub scrub(viewer, cap.FrameCount(), groups, seed);
    std::vector<Row> rows;
    double peakMeasured = 0;
    try {
        rows = Measure(scrub, repeat, holds);
        peakMeasured = PeakMegabytes();
        scrub.HoldBackThroughTheMovie();
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    PrintTable(rows);
    std::printf("peak memory VmHWM: %.1f MB after the measurements, %.1f MB after holding < "
                "through the movie with %.1f MB kept (bound %zu MB)\n",
                peakMeasured, PeakMegabytes(),
                static_cast<double>(cap.ViewFrameBytes()) / (1 << 20),
                FrameCache::kDefaultBound >> 20);
    return 0;
}
