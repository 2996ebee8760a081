#include "export/continuous_export.h"
#include "export_rig.h"
#include "recording_events.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether another thread could take the source now; the worker's own thread
// must not try a mutex it holds.
bool SourceFreeForOthers(MovieSource& source) {
    return std::async(std::launch::async, [&source] { return source.TryAcquire().has_value(); })
        .get();
}

// What every run that got to its end shares: the text cleared last, Finished
// once and last, each picture shown under its own number, and the current
// frame left as the window had it, as the window moves it only on what the
// run reports.
void ExpectCleanEnd(const ExportRig& rig, const RunLog& log, int posBefore) {
    EXPECT_FALSE(log.runaway);
    ASSERT_FALSE(log.texts.empty());
    EXPECT_EQ(log.texts.back(), "");
    EXPECT_EQ(log.finished, 1);
    EXPECT_EQ(log.callsAfterFinished, 0);
    EXPECT_TRUE(log.shownNumbersMatched);
    EXPECT_EQ(rig.range.m_nPos.load(), posBefore);
}

// The frame of the last image on disk, or `none` when no image is.
int LastImageIn(const fs::path& folder, int none) {
    int last = none;
    bool any = false;
    for (const auto& [name, index] : EntriesIn(folder)) {
        if (index < 0)
            continue;
        last = any ? std::max(last, index) : index;
        any = true;
    }
    return last;
}

// ---------------------------------------------------------------------------
// Ranges and intervals, in both modes.

struct RangeCase {
    const char* name;
    int start;
    int end;
    int interval;
    std::vector<int> written;
    std::vector<std::string> texts;
    int position; // the same in both modes
};

void PrintTo(const RangeCase& param, std::ostream* out) {
    *out << param.name;
}

const std::vector<std::string> kEveryFrameOf20To30 = {"1 枚 (0%)",
                                                      "2 枚 (10%)",
                                                      "3 枚 (20%)",
                                                      "4 枚 (30%)",
                                                      "5 枚 (40%)",
                                                      "6 枚 (50%)",
                                                      "7 枚 (60%)",
                                                      "8 枚 (70%)",
                                                      "9 枚 (80%)",
                                                      "10 枚 (90%)",
                                                      ""};

const RangeCase kRangeCases[] = {
    {"Range0To300",
     0,
     300,
     60,
     {0, 60, 120, 180, 240},
     {"1 枚 (0%)", "2 枚 (20%)", "3 枚 (40%)", "4 枚 (60%)", "5 枚 (80%)", ""},
     240},
    {"Range0To290",
     0,
     290,
     60,
     {0, 60, 120, 180, 240},
     {"1 枚 (0%)", "2 枚 (21%)", "3 枚 (41%)", "4 枚 (62%)", "5 枚 (83%)", ""},
     240},
    {"Range10To200Interval50",
     10,
     200,
     50,
     {10, 60, 110, 160},
     {"1 枚 (0%)", "2 枚 (26%)", "3 枚 (53%)", "4 枚 (79%)", ""},
     160},
    {"Range0To301",
     0,
     301,
     60,
     {0, 60, 120, 180, 240, 300},
     {"1 枚 (0%)", "2 枚 (20%)", "3 枚 (40%)", "4 枚 (60%)", "5 枚 (80%)", "6 枚 (100%)", ""},
     300},
    {"StartEqualsEnd", 100, 100, 60, {}, {""}, 100},
    {"Interval1", 20, 30, 1, FramesFrom(20, 30), kEveryFrameOf20To30, 29},
    {"Interval0", 20, 30, 0, FramesFrom(20, 30), kEveryFrameOf20To30, 29},
    {"IntervalMinus5", 20, 30, -5, FramesFrom(20, 30), kEveryFrameOf20To30, 29},
    {"IntervalIntMin", 20, 30, INT_MIN, FramesFrom(20, 30), kEveryFrameOf20To30, 29},
    // The sum of frame and interval leaves the 32-bit range.
    {"IntervalIntMax", 10, 300, INT_MAX, {10}, {"1 枚 (0%)", ""}, 10},
};

class ExportRanges : public testing::TestWithParam<std::tuple<RangeCase, Mode>> {};

TEST_P(ExportRanges, WritesTheseFramesReportsProgressAndEndsAtThisPosition) {
    const auto& [param, mode] = GetParam();
    ExportRig rig(IndexedMovie());
    rig.SetRange(param.start, param.end);
    rig.settings.interval = param.interval;
    rig.skipPlayback = SkipFlag(mode);
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_FALSE(rig.stopped.load()) << "only the window stops a run";
    EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf(param.written));
    EXPECT_EQ(log.texts, param.texts);
    // The measure's read is not shown; playback shows the whole range, skip only what it writes.
    const std::vector<int> shown =
        mode == Mode::Playback ? FramesFrom(param.start, param.end) : param.written;
    EXPECT_EQ(log.shown, shown);
    EXPECT_EQ(log.position, param.position);
    EXPECT_TRUE(log.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportRanges,
                         testing::Combine(testing::ValuesIn(kRangeCases),
                                          testing::Values(Mode::Playback, Mode::Skip)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    ModeName(std::get<1>(test.param));
                         });

// ---------------------------------------------------------------------------
// Where the window's current frame ends: on the last image on disk, never on
// the frame the run would have read next, which lies past it.

constexpr int kRunsToItsEnd = -1;

struct EndCase {
    const char* name;
    int start;
    int end;
    int interval;
    int stopAfterImages; // stop raised once that many images are announced; 0: before the first
    int position;
};

void PrintTo(const EndCase& param, std::ostream* out) {
    *out << param.name;
}

const EndCase kEndCases[] = {
    {"EndOnTheGrid", 0, 300, 60, kRunsToItsEnd, 240},
    {"EndOffTheGrid", 0, 100, 30, kRunsToItsEnd, 90},
    {"ToTheMovieEnd", 0, kIndexedFrames, 60, kRunsToItsEnd, 300},
    {"ToTheMovieEndOnItsLastFrame", 9, kIndexedFrames, 60, kRunsToItsEnd, kIndexedFrames - 1},
    {"StoppedAfterTwoImages", 0, 300, 60, 2, 60},
    {"StoppedAfterTheFirstImageEveryFrame", 20, 30, 1, 1, 20},
    {"StoppedBeforeTheFirstImage", 50, 300, 60, 0, 50},
    {"NothingInTheRange", 100, 100, 60, kRunsToItsEnd, 100},
    {"StartPastTheMovie", kIndexedFrames, kIndexedFrames + 10, 60, kRunsToItsEnd, kIndexedFrames},
};

class ExportEndPosition : public testing::TestWithParam<std::tuple<EndCase, Mode>> {};

TEST_P(ExportEndPosition, IsTheLastImageOnDiskOrTheStartMarker) {
    const auto& [param, mode] = GetParam();
    ExportRig rig(IndexedMovie());
    rig.SetRange(param.start, param.end);
    rig.settings.interval = param.interval;
    rig.skipPlayback = SkipFlag(mode);
    if (param.stopAfterImages == 0) {
        rig.events.wants = [&] {
            rig.stopped = true;
            return true;
        };
    } else if (param.stopAfterImages > 0) {
        rig.events.onText =
            [&, after = static_cast<std::size_t>(param.stopAfterImages)](std::size_t textCount) {
                if (textCount == after)
                    rig.stopped = true;
            };
    }
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_TRUE(log.failures.empty());
    EXPECT_TRUE(log.unread.empty());
    EXPECT_EQ(log.position, param.position);
    EXPECT_EQ(log.position, LastImageIn(rig.out.Path(), rig.range.m_nStart.load()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportEndPosition,
                         testing::Combine(testing::ValuesIn(kEndCases),
                                          testing::Values(Mode::Playback, Mode::Skip)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    ModeName(std::get<1>(test.param));
                         });

// ---------------------------------------------------------------------------
// Stop pressed while frame 120 is written: by the events object itself, or by
// another thread while the worker is held at that point.

enum class Stopper { EventsObject, OtherThread };

class ExportStop : public testing::TestWithParam<std::tuple<Mode, Stopper>> {};

TEST_P(ExportStop, FinishesTheImageInHandAndWritesNothingAfter) {
    const auto [mode, stopper] = GetParam();
    ExportRig rig(IndexedMovie());
    rig.SetRange(0, 300);
    rig.skipPlayback = SkipFlag(mode);
    std::promise<void> reached;
    std::promise<void> resume;
    std::shared_future<void> resumed = resume.get_future().share();
    rig.events.onText = [&](std::size_t textCount) {
        if (textCount != 3)
            return;
        if (stopper == Stopper::EventsObject) {
            rig.stopped = true;
            return;
        }
        reached.set_value();
        resumed.wait();
    };
    const int posBefore = rig.range.m_nPos.load();

    rig.Start();
    if (stopper == Stopper::OtherThread) {
        reached.get_future().wait();
        rig.stopped = true;
        resume.set_value();
    }
    EXPECT_EQ(rig.Join(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf({0, 60, 120}));
    EXPECT_EQ(log.texts, (std::vector<std::string>{"1 枚 (0%)", "2 枚 (20%)", "3 枚 (40%)", ""}));
    const std::vector<int> shown =
        mode == Mode::Playback ? FramesFrom(0, 121) : std::vector<int>{0, 60, 120};
    EXPECT_EQ(log.shown, shown);
    EXPECT_EQ(log.position, 120);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportStop,
    testing::Combine(testing::Values(Mode::Playback, Mode::Skip),
                     testing::Values(Stopper::EventsObject, Stopper::OtherThread)),
    [](const auto& test) {
        return std::string(ModeName(std::get<0>(test.param))) + "StoppedBy" +
               (std::get<1>(test.param) == Stopper::EventsObject ? "EventsObject" : "OtherThread");
    });

// ---------------------------------------------------------------------------
// The window changes the shared state during a run.

TEST(ExportWhileMarkersMove, StartMovedAheadIsWrittenAndTheIntervalCountsFromIt) {
    ExportRig rig(IndexedMovie());
    rig.SetRange(0, 300);
    rig.skipPlayback = 0;
    rig.events.onShow = [&](int index) {
        if (index == 70)
            rig.range.m_nStart = 100;
    };
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf({0, 60, 100, 160, 220, 280}));
    EXPECT_EQ(log.texts, (std::vector<std::string>{"1 枚 (0%)", "2 枚 (20%)", "3 枚 (0%)",
                                                   "4 枚 (30%)", "5 枚 (60%)", "6 枚 (90%)", ""}));
    EXPECT_EQ(log.position, 280);
}

struct EndMove {
    const char* name;
    int newEnd;
};

class ExportEndMoved : public testing::TestWithParam<std::tuple<EndMove, Mode>> {};

TEST_P(ExportEndMoved, ChangesNothing) {
    const auto& [move, mode] = GetParam();
    ExportRig rig(IndexedMovie());
    rig.SetRange(0, 300);
    rig.skipPlayback = SkipFlag(mode);
    rig.events.onText = [&, newEnd = move.newEnd](std::size_t textCount) {
        if (textCount == 1)
            rig.range.m_nEnd = newEnd;
    };
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf({0, 60, 120, 180, 240}));
    EXPECT_EQ(log.texts, (std::vector<std::string>{"1 枚 (0%)", "2 枚 (20%)", "3 枚 (40%)",
                                                   "4 枚 (60%)", "5 枚 (80%)", ""}));
    EXPECT_EQ(log.position, 240);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportEndMoved,
                         testing::Combine(testing::Values(EndMove{"Earlier", 100},
                                                          EndMove{"Later", 310}),
                                          testing::Values(Mode::Playback, Mode::Skip)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) +
                                    ModeName(std::get<1>(test.param));
                         });

struct ModeSwitch {
    const char* name;
    Mode from;
    int atShownFrame;
    std::vector<int> shown;
    std::vector<int> written;
    std::vector<std::string> texts;
    int position;
};

void PrintTo(const ModeSwitch& param, std::ostream* out) {
    *out << param.name;
}

std::vector<int> Joined(std::vector<int> head, const std::vector<int>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class ExportModeSwitched : public testing::TestWithParam<ModeSwitch> {};

TEST_P(ExportModeSwitched, TheNextStepFollowsTheNewMode) {
    const ModeSwitch& param = GetParam();
    ExportRig rig(IndexedMovie());
    rig.SetRange(0, 300);
    rig.skipPlayback = SkipFlag(param.from);
    rig.events.onShow = [&](int index) {
        if (index == param.atShownFrame)
            rig.skipPlayback = SkipFlag(param.from == Mode::Skip ? Mode::Playback : Mode::Skip);
    };
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_EQ(log.shown, param.shown);
    EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf(param.written));
    EXPECT_EQ(log.texts, param.texts);
    EXPECT_EQ(log.position, param.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportModeSwitched,
    testing::Values(
        // Skipping from a frame that was not written: the interval counts from the last image.
        ModeSwitch{"PlaybackToSkipAt70",
                   Mode::Playback,
                   70,
                   Joined(FramesFrom(0, 71), {130, 190, 250}),
                   {0, 60, 130, 190, 250},
                   {"1 枚 (0%)", "2 枚 (20%)", "3 枚 (43%)", "4 枚 (63%)", "5 枚 (83%)", ""},
                   250},
        ModeSwitch{"SkipToPlaybackAt60",
                   Mode::Skip,
                   60,
                   Joined({0}, FramesFrom(60, 300)),
                   {0, 60, 120, 180, 240},
                   {"1 枚 (0%)", "2 枚 (20%)", "3 枚 (40%)", "4 枚 (60%)", "5 枚 (80%)", ""},
                   240}),
    [](const testing::TestParamInfo<ModeSwitch>& test) { return std::string(test.param.name); });

TEST(ExportSource, IsHeldWhileTheRunReadsAndFreeWhenItReportsItsEnd) {
    ExportRig rig(IndexedMovie());
    rig.SetRange(0, 130);
    rig.skipPlayback = 1;
    std::vector<bool> freeWhileShowing;
    std::vector<bool> freeWhileReporting;
    bool freeWhenFinished = false;
    rig.events.onShow = [&](int) { freeWhileShowing.push_back(SourceFreeForOthers(rig.source)); };
    rig.events.onText = [&](std::size_t) {
        freeWhileReporting.push_back(SourceFreeForOthers(rig.source));
    };
    rig.events.onFinished = [&] { freeWhenFinished = SourceFreeForOthers(rig.source); };
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    EXPECT_EQ(freeWhileShowing, std::vector<bool>(3, false));
    // The three image texts; the closing "" comes once the source is let go.
    EXPECT_EQ(freeWhileReporting, (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(freeWhenFinished);
    ExpectCleanEnd(rig, rig.events.Log(), posBefore);
    EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf({0, 60, 120}));
}

// ---------------------------------------------------------------------------
// Runs that cannot start or cannot go on.

TEST(ExportWithoutMovie, EndsAtOnceOnTheStartMarker) {
    ExportRig rig({});
    rig.SetRange(40, 300);

    EXPECT_EQ(rig.Run(), 0U);

    const RunLog log = rig.events.Log();
    EXPECT_FALSE(rig.stopped.load());
    EXPECT_EQ(log.finished, 1);
    EXPECT_EQ(log.callsAfterFinished, 0);
    EXPECT_EQ(log.position, 40);
    EXPECT_EQ(rig.range.m_nPos.load(), 40);
    EXPECT_TRUE(log.shown.empty());
    EXPECT_TRUE(log.texts.empty());
    EXPECT_TRUE(log.failures.empty());
    EXPECT_TRUE(EntriesIn(rig.out.Path()).empty());
}

class ExportFromMissingFrame : public testing::TestWithParam<std::tuple<int, Mode>> {};

TEST_P(ExportFromMissingFrame, EndsCleanlyWithoutAnImage) {
    const auto [start, mode] = GetParam();
    ExportRig rig(IndexedMovie());
    // A back end may promise more frames than it delivers.
    rig.SetRange(start, start + 10);
    rig.skipPlayback = SkipFlag(mode);
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_EQ(log.texts, std::vector<std::string>{""});
    EXPECT_TRUE(log.shown.empty());
    EXPECT_TRUE(log.failures.empty());
    EXPECT_TRUE(log.unread.empty()) << "a frame past the movie's end is no frame lost";
    EXPECT_EQ(log.position, start);
    EXPECT_TRUE(EntriesIn(rig.out.Path()).empty());
}

class ExportFromCutMovie : public testing::TestWithParam<Mode> {};

// The file loses its second half after it was opened, as when a copy is
// still being written or a card is pulled: the run must not end as if the
// range were done.
TEST_P(ExportFromCutMovie, SaysWhichFrameItCouldNotReadAndKeepsWhatItWrote) {
    const TempDir movies("kivaro-cut-movie");
    const fs::path movie = movies.Path() / "cut.avi";
    fs::copy_file(IndexedMovie(), movie);
    ExportRig rig(movie);
    fs::resize_file(movie, fs::file_size(movie) / 2);
    rig.settings.interval = 10;
    rig.skipPlayback = SkipFlag(GetParam());
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_TRUE(log.failures.empty());
    ASSERT_EQ(log.unread.size(), 1U);
    const auto [frame, written] = log.unread.front();
    EXPECT_GT(frame, 0);
    EXPECT_LT(frame, kIndexedFrames);
    std::vector<int> expected;
    for (int image = 0; image < frame; image += 10)
        expected.push_back(image);
    EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf(expected));
    EXPECT_EQ(written, static_cast<int>(expected.size()));
    // Frame 0 comes, since the cut is past the start.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(log.position, expected.back()) << "not the frame that could not be read";
}

INSTANTIATE_TEST_SUITE_P(Modes, ExportFromCutMovie, testing::Values(Mode::Playback, Mode::Skip),
                         [](const auto& test) { return std::string(ModeName(test.param)); });

INSTANTIATE_TEST_SUITE_P(Cases, ExportFromMissingFrame,
                         testing::Combine(testing::Values(kIndexedFrames, kIndexedFrames + 90),
                                          testing::Values(Mode::Playback, Mode::Skip)),
                         [](const auto& test) {
                             return "Start" + std::to_string(std::get<0>(test.param)) +
                                    ModeName(std::get<1>(test.param));
                         });

struct WriteFailure {
    const char* name;
    const char* outSubfolder; // "" for the rig's own folder
    const char* imageExt;
    int interval;
    int blockedFrame; // a folder of that image's name stands in the way; -1: none
    int failingFrame;
    std::vector<int> written;
    int position; // the last of `written`, or the start marker
};

void PrintTo(const WriteFailure& param, std::ostream* out) {
    *out << param.name;
}

class ExportWriteFails : public testing::TestWithParam<std::tuple<WriteFailure, Mode>> {};

// Images are written on a thread of their own, so the run has read on and
// queued more before it learns of the failure: those are dropped, and what it
// reports is what is on disk.
TEST_P(ExportWriteFails, ReportsTheFileOnceAndStopsKeepingWhatWasWritten) {
    const auto& [param, mode] = GetParam();
    ExportRig rig(IndexedMovie());
    rig.SetRange(0, 300);
    rig.settings.interval = param.interval;
    rig.skipPlayback = SkipFlag(mode);
    const fs::path outDir =
        *param.outSubfolder == '\0' ? rig.out.Path() : rig.out.Path() / param.outSubfolder;
    rig.settings.outDir = outDir.string();
    rig.settings.imageExt = param.imageExt;
    std::map<std::string, int> expected = ImagesOf(param.written);
    if (param.blockedFrame >= 0) {
        fs::create_directories(rig.out / ImageName(param.blockedFrame) / "keep");
        expected[ImageName(param.blockedFrame)] = -1;
    }
    char failingName[32];
    std::snprintf(failingName, sizeof failingName, "clip_%06d.%s", param.failingFrame,
                  param.imageExt);
    const std::string failingPath = (outDir / failingName).string();
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    ASSERT_EQ(log.failures.size(), 1U);
    EXPECT_EQ(log.failures[0].path, failingPath) << log.failures[0].reason;
    EXPECT_EQ(log.failures[0].written, static_cast<int>(param.written.size()));
    EXPECT_EQ(EntriesIn(rig.out.Path()), expected);
    // The last count shown is the images on disk, and the bar ends at the
    // frame that failed.
    ASSERT_GE(log.texts.size(), 2U);
    EXPECT_EQ(log.texts.back(), "");
    const std::string lastCount = log.texts[log.texts.size() - 2];
    EXPECT_EQ(lastCount.rfind(std::to_string(param.written.size()) + " 枚 (", 0), 0U) << lastCount;
    // The run goes on no further than the encoder can hold: two waiting, one
    // being written, one more submitted while it fails.
    const std::size_t announced = log.texts.size() - 2;
    EXPECT_LE(announced, param.written.size() + 4);
    // Not the frame that failed, nor any queued after it: none is on disk.
    EXPECT_EQ(log.position, param.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportWriteFails,
    testing::Combine(
        testing::Values(
            WriteFailure{"MissingFolder", "missing", "jpg", 60, -1, 0, {}, 0},
            WriteFailure{"UnknownExtension", "", "nope", 60, -1, 0, {}, 0},
            WriteFailure{"BlockedAtFrame60", "", "jpg", 60, 60, 60, {0}, 0},
            WriteFailure{"BlockedAtTheLastImage", "", "jpg", 60, 240, 240, {0, 60, 120, 180}, 180},
            WriteFailure{"BlockedAtFrame10EveryFrame", "", "jpg", 1, 10, 10, FramesFrom(0, 10), 9}),
        testing::Values(Mode::Playback, Mode::Skip)),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) + ModeName(std::get<1>(test.param));
    });

// ---------------------------------------------------------------------------
// A view that takes only some frames: the others are decoded but never
// converted, which must change nothing the run writes.

struct SparseView {
    const char* name;
    Mode mode;
    int everyNthCall; // 0: the view wants no frame at all
    std::vector<int> shown;
};

void PrintTo(const SparseView& param, std::ostream* out) {
    *out << param.name;
}

std::vector<int> EveryNth(int first, int last, int step) {
    std::vector<int> frames;
    for (int frame = first; frame < last; frame += step)
        frames.push_back(frame);
    return frames;
}

class ExportSparseView : public testing::TestWithParam<SparseView> {};

TEST_P(ExportSparseView, WritesTheSameImagesAndShowsOnlyWhatItWants) {
    const SparseView& param = GetParam();
    ExportRig rig(IndexedMovie());
    rig.SetRange(0, 300);
    rig.skipPlayback = SkipFlag(param.mode);
    int calls = 0;
    rig.events.wants = [&] { return param.everyNthCall > 0 && calls++ % param.everyNthCall == 0; };
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf({0, 60, 120, 180, 240}));
    EXPECT_EQ(log.shown, param.shown);
    // The run ends on its last image, whatever the view last got.
    EXPECT_EQ(log.position, 240);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportSparseView,
    testing::Values(SparseView{"NonePlayback", Mode::Playback, 0, {}},
                    SparseView{"NoneSkip", Mode::Skip, 0, {}},
                    SparseView{"EverySeventhPlayback", Mode::Playback, 7, EveryNth(0, 300, 7)},
                    SparseView{"EverySecondSkip", Mode::Skip, 2, {0, 120, 240}}),
    [](const testing::TestParamInfo<SparseView>& test) { return std::string(test.param.name); });

TEST(ExportSparseView, GetsEveryFrameAtItsSizeAndImagesStayWhole) {
    ExportRig rig(IndexedMovie());
    rig.SetRange(0, 30);
    rig.settings.interval = 10;
    rig.settings.viewSize = cv::Size(kMovieSide / 2, kMovieSide);
    rig.skipPlayback = 0;
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf({0, 10, 20}));
    for (const int frame : {0, 10, 20}) {
        EXPECT_EQ(cv::imread((rig.out / ImageName(frame)).string()).size(),
                  cv::Size(kMovieSide, kMovieSide));
    }
    // Too small to carry their index: the numbers the run gave them tell.
    EXPECT_EQ(log.shownNumbers, FramesFrom(0, 30));
    // Written frames too, and the last: the window paints the frame it ends
    // on from the movie itself.
    EXPECT_EQ(log.shownSizes, std::vector<cv::Size>(30, cv::Size(kMovieSide / 2, kMovieSide / 2)));
}

// The window keeps frames for its view; a run gives their memory back when it
// starts and, reading frames of its own, adds none.
TEST(ExportViewFrames, ARunEmptiesThemAndAddsNone) {
    const cv::Size box(kMovieSide / 2, kMovieSide / 2);
    for (const Mode mode : {Mode::Playback, Mode::Skip}) {
        SCOPED_TRACE(ModeName(mode));
        ExportRig rig(IndexedMovie());
        {
            MovieSource::Access cap = rig.source.Acquire();
            cap.Seek(40);
            ASSERT_FALSE(cap.ReadForView(box, /*stepBack=*/1).empty());
            ASSERT_TRUE(cap.HasForView(40, box));
        }
        rig.SetRange(0, 60);
        rig.settings.interval = 10;
        rig.settings.viewSize = box;
        rig.skipPlayback = SkipFlag(mode);

        EXPECT_EQ(rig.Run(), 1U);

        EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf({0, 10, 20, 30, 40, 50}));
        MovieSource::Access cap = rig.source.Acquire();
        for (int frame = 0; frame < 60; ++frame)
            EXPECT_FALSE(cap.HasForView(frame, box)) << "frame " << frame;
    }
}

// The start marker moves onto a frame the worker took only for the view, or
// passed by; the decoder still holds it and the image is whole.
class ExportStartMovedOntoViewFrame : public testing::TestWithParam<bool> {};

TEST_P(ExportStartMovedOntoViewFrame, WritesItWhole) {
    const bool viewWants = GetParam();
    ExportRig rig(IndexedMovie());
    rig.SetRange(0, 300);
    rig.settings.viewSize = cv::Size(kMovieSide / 4, kMovieSide / 4);
    rig.skipPlayback = 0;
    int frame = 0;
    rig.events.wants = [&] {
        // Asked after the worker has seen that frame 75 is not due.
        if (frame++ == 75)
            rig.range.m_nStart = 75;
        return viewWants;
    };
    const int posBefore = rig.range.m_nPos.load();

    EXPECT_EQ(rig.Run(), 1U);

    const RunLog log = rig.events.Log();
    ExpectCleanEnd(rig, log, posBefore);
    EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf({0, 60, 75, 135, 195, 255}));
    EXPECT_EQ(cv::imread((rig.out / ImageName(75)).string()).size(),
              cv::Size(kMovieSide, kMovieSide));
    EXPECT_EQ(log.shownNumbers, viewWants ? FramesFrom(0, 300) : std::vector<int>{});
    EXPECT_EQ(log.position, 255);
}

INSTANTIATE_TEST_SUITE_P(View, ExportStartMovedOntoViewFrame, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& test) {
                             return std::string(test.param ? "Shown" : "PassedBy");
                         });

} // namespace
