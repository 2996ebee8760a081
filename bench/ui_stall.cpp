// Times how long the main window's UI thread stalls while a user scrubs: the
// largest gap between the ticks of a 5 ms timer on that thread, with the real
// window driven by key and mouse events. The frame on show is told by its
// pixels, against thumbnails of every frame decoded apart. Prints one table,
// milliseconds of stall with the figures each measurement adds.

#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "movie/movie_source.h"
#include "platform/desktop.h"

#include <CLI/CLI.hpp>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kTick = 5ms;
// Held this long without a change, the window has settled; still measured,
// as a delayed seek may read once more.
constexpr auto kQuiet = 500ms;
constexpr double kRepeatsPerSecond = 30;
constexpr int kDragMoves = 40;
constexpr auto kDragTime = 2s;
// Far enough to find a stale frame or a key frame shown for the one asked.
constexpr int kMatchRadius = 90;
const cv::Size kThumb(64, 36);

double Ms(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// User and system time of every thread, the decoder's too.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

cv::Mat Thumb(const cv::Mat& frame) {
    cv::Mat colour = frame;
    if (frame.channels() == 1)
        cv::cvtColor(frame, colour, cv::COLOR_GRAY2BGR);
    cv::Mat thumb;
    cv::resize(colour, thumb, kThumb, 0, 0, cv::INTER_AREA);
    return thumb;
}

double MeanDifference(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_L1) / static_cast<double>(a.total() * a.elemSize());
}

// Thumbnails of every frame, read apart at the size the view shows them.
class FrameMatcher {
public:
    FrameMatcher(const std::string& movie, cv::Size size) {
        MovieSource source;
        MovieSource::Access cap = source.Acquire();
        if (!cap.Open(movie))
            throw std::runtime_error("cannot open " + movie);
        cap.Seek(0);
        for (int frame = 0; frame < cap.FrameCount(); ++frame) {
            const cv::Mat picture = cap.Read(size);
            if (picture.empty())
                throw std::runtime_error("frame " + std::to_string(frame) + " could not be read");
            m_thumbs.push_back(Thumb(picture));
            if (cap.KeyFrameAtOrBefore(frame) == frame)
                m_keys.push_back(frame);
        }
    }

    int FrameCount() const { return static_cast<int>(m_thumbs.size()); }
    const std::vector<int>& KeyFrames() const { return m_keys; }

    // The first key frame after the first frame; nothing when there is one group.
    std::optional<int> SecondKeyFrame() const {
        for (const int key : m_keys)
            if (key > 0)
                return key;
        return std::nullopt;
    }

    // The closest frame near any of `near`, or a key frame.
    int Identify(const cv::Mat& frame, std::initializer_list<int> near) const {
        const cv::Mat thumb = Thumb(frame);
        std::vector<bool> tried(m_thumbs.size());
        int best = -1;
        double bestDifference = std::numeric_limits<double>::max();
        const auto weigh = [&](int candidate) {
            if (candidate < 0 || candidate >= FrameCount() || tried[Index(candidate)])
                return;
            tried[Index(candidate)] = true;
            const double difference = cv::norm(thumb, m_thumbs[Index(candidate)], cv::NORM_L1);
            if (difference < bestDifference) {
                bestDifference = difference;
                best = candidate;
            }
        };
        for (const int centre : near)
            for (int candidate = centre - kMatchRadius; candidate <= centre + kMatchRadius;
                 ++candidate)
                weigh(candidate);
        for (const int key : m_keys)
            weigh(key);
        return best;
    }

    double Difference(const cv::Mat& frame, int number) const {
        return MeanDifference(Thumb(frame), m_thumbs[Index(number)]);
    }

    // How far apart the two closest neighbours are, per byte of a thumbnail.
    double Separation() const {
        double smallest = std::numeric_limits<double>::max();
        for (std::size_t i = 1; i < m_thumbs.size(); ++i)
            smallest = std::min(smallest, MeanDifference(m_thumbs[i - 1], m_thumbs[i]));
        return smallest;
    }

private:
    static std::size_t Index(int frame) { return static_cast<std::size_t>(frame); }

    std::vector<cv::Mat> m_thumbs;
    std::vector<int> m_keys;
};

// Counts the presses of one key the bar is handed, on whichever thread asks.
class KeyCounter : public QObject {
public:
    void Watch(int key) {
        m_key = key;
        presses = 0;
        released = false;
    }

    std::atomic<int> presses{0};
    std::atomic<bool> released{false};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (key->key() == m_key && event->type() == QEvent::KeyPress)
                ++presses;
            if (key->key() == m_key && event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                released = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_key = 0;
};

struct Sample {
    Clock::time_point at;
    int pos;
    int shown; // -1: nothing on show
};

// What the UI thread sees at each tick of a 5 ms timer, and the largest gap
// between two ticks while a measurement is open.
class Watch {
public:
    explicit Watch(CKivaroDlg& dlg) : m_dlg(dlg) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTick);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_lastTick = Clock::now();
        m_timer.start();
    }

    void SetMatcher(const FrameMatcher* matcher) {
        m_matcher = matcher;
        m_frame = cv::Mat();
        Look(Clock::now());
    }

    // Runs at every tick, after the view was looked at, until cleared.
    void SetHook(std::function<void(Clock::time_point)> hook) { m_hook = std::move(hook); }

    void Begin() {
        const Clock::time_point now = Clock::now();
        Look(now);
        m_begin = now;
        m_maxGap = {};
        m_cpu = CpuSeconds();
        m_samples.assign(1, {now, m_pos, m_shown});
        m_measuring = true;
    }

    struct Totals {
        double stallMs;
        double wallSeconds;
        double cpuSeconds;
    };

    Totals End() {
        const Clock::time_point now = Clock::now();
        m_measuring = false;
        m_maxGap = std::max(m_maxGap, now - m_lastTick);
        return {Ms(m_maxGap), Ms(now - m_begin) / 1000, CpuSeconds() - m_cpu};
    }

    // Spins the event loop as a window's would, blocking between events;
    // false at the deadline.
    bool WaitUntil(const std::function<bool()>& done, Clock::duration limit) {
        const Clock::time_point deadline = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            // The tick wakes it at least every 5 ms; a spinning wait would
            // take a core from the decoder.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // The bar and the view both on `frame`, and nothing changed for a while.
    bool Settled(int frame) const {
        return m_pos == frame && m_shown == frame && Clock::now() - m_lastChange >= kQuiet;
    }
    bool Quiet() const { return Clock::now() - m_lastChange >= kQuiet; }

    int Pos() const { return m_pos; }
    int Shown() const { return m_shown; }
    const cv::Mat& Frame() const { return m_frame; }
    const std::vector<Sample>& Samples() const { return m_samples; }

private:
    void Tick() {
        const Clock::time_point now = Clock::now();
        if (m_measuring)
            m_maxGap = std::max(m_maxGap, now - m_lastTick);
        m_lastTick = now;
        Look(now);
        // A handler that runs an event loop of its own must not start another.
        if (m_hook && !m_inHook) {
            m_inHook = true;
            m_hook(now);
            m_inHook = false;
        }
    }

    void Look(Clock::time_point now) {
        const int pos = m_dlg.m_bar.m_nPos;
        // Held here, a frame's memory cannot come back as another frame at
        // the same address.
        const cv::Mat frame = m_dlg.m_view.Frame();
        int shown = m_shown;
        if (frame.data != m_frame.data || frame.size() != m_frame.size()) {
            m_frame = frame;
            if (frame.empty())
                shown = -1;
            else
                shown = m_matcher == nullptr ? -2 : m_matcher->Identify(frame, {pos, m_shown});
        }
        if (pos == m_pos && shown == m_shown)
            return;
        m_pos = pos;
        m_shown = shown;
        m_lastChange = now;
        if (m_measuring)
            m_samples.push_back({now, pos, shown});
    }

    CKivaroDlg& m_dlg;
    QTimer m_timer;
    const FrameMatcher* m_matcher = nullptr;
    std::function<void(Clock::time_point)> m_hook;
    bool m_inHook = false;
    bool m_measuring = false;
    Clock::time_point m_begin;
    Clock::time_point m_lastTick;
    Clock::time_point m_lastChange;
    Clock::duration m_maxGap{};
    double m_cpu = 0;
    cv::Mat m_frame;
    int m_pos = -1;
    int m_shown = -1;
    std::vector<Sample> m_samples;
};

// When the bar and the view came to rest on the frame they end on.
Clock::time_point SettledAt(const std::vector<Sample>& samples) {
    const Sample& last = samples.back();
    Clock::time_point since = last.at;
    for (auto sample = samples.rbegin(); sample != samples.rend(); ++sample) {
        if (sample->pos != last.pos || sample->shown != last.shown)
            break;
        since = sample->at;
    }
    return since;
}

struct Outcome {
    Watch::Totals totals{};
    bool timedOut = false;
    double settleMs = NAN;
    // The presses or mouse moves the window was handed.
    double input = NAN;
    // Holds only.
    double shownPerSecond = NAN;
    double over = NAN;
    double posAfter = NAN;
    double viewAfter = NAN;
};

struct Row {
    std::string name;
    std::vector<Outcome> outcomes;
};

enum class KeyModel { Timer, Queued };

class Bench {
public:
    Bench(std::string movie, fs::path work, double holdSeconds, KeyModel keys)
        : m_movie(std::move(movie)), m_work(std::move(work)), m_holdSeconds(holdSeconds),
          m_keys(keys), m_watch(m_dlg) {
        Desktop desktop;
        desktop.prompt = [this](const std::string& text, PromptButtons buttons) {
            std::fprintf(stderr, "asked: %s\n", text.c_str());
            ++m_questions;
            return buttons == PromptButtons::YesNoCancel ? PromptAnswer::Yes : PromptAnswer::Ok;
        };
        desktop.pickOpenFile = [](const std::string&) { return std::optional<std::string>(); };
        desktop.pickFolder = [](const std::string&, const std::string&) {
            return std::optional<std::string>();
        };
        desktop.openFolder = [](const std::string&) { return true; };
        m_dlg.SetDesktop(std::move(desktop));
        m_dlg.m_bar.installEventFilter(&m_counter);
        m_dlg.show();
        m_dlg.activateWindow();
        if (!m_watch.WaitUntil([this] { return m_dlg.isActiveWindow(); }, 10s))
            throw std::runtime_error("the window did not become active");
    }

    // Opens the movie, steps once to learn the size frames are shown at, and
    // reads every frame apart at that size.
    void Prepare() {
        Fresh();
        const cv::Mat loaded = m_watch.Frame();
        QTest::keyClick(&m_dlg.m_bar, Qt::Key_Right);
        const bool stepped = m_watch.WaitUntil(
            [&] {
                return m_watch.Pos() == 1 && !m_watch.Frame().empty() &&
                       m_watch.Frame().data != loaded.data && m_watch.Quiet();
            },
            120s);
        if (!stepped)
            throw std::runtime_error("a step to frame 1 showed nothing");
        const cv::Size size = m_watch.Frame().size();
        const auto begin = Clock::now();
        m_matcher.emplace(m_movie, size);
        m_watch.SetMatcher(&*m_matcher);
        if (m_matcher->FrameCount() != m_dlg.m_bar.m_nFrameCount)
            throw std::runtime_error("the window and the reference count frames differently");
        std::printf("%d frames, key frames:", m_matcher->FrameCount());
        for (const int key : m_matcher->KeyFrames())
            std::printf(" %d", key);
        std::printf("; shown at %dx%d; references read in %.1f s\n", size.width, size.height,
                    Ms(Clock::now() - begin) / 1000);
        std::printf("matching %dx%d: neighbours differ by at least %.2f, frame 1 on show by %.2f "
                    "(told as %d)\n",
                    kThumb.width, kThumb.height, m_matcher->Separation(),
                    m_matcher->Difference(m_watch.Frame(), 1), m_watch.Shown());
        if (m_watch.Shown() != 1)
            throw std::runtime_error("the frame on show is not told apart from its neighbours");
    }

    const FrameMatcher& Matcher() const { return *m_matcher; }
    int Questions() const { return m_questions; }

    // A step back to the frame before a key frame, which decodes the whole
    // group before it; in a movie of one group, from its last frame.
    Outcome StepBack(int from) {
        Fresh();
        GoTo(from);
        m_watch.Begin();
        const Clock::time_point pressed = Clock::now();
        QTest::keyClick(&m_dlg.m_bar, Qt::Key_Left);
        Outcome outcome;
        outcome.timedOut = !m_watch.WaitUntil([&] { return m_watch.Settled(from - 1); }, 600s);
        outcome.totals = m_watch.End();
        outcome.settleMs = Ms(SettledAt(m_watch.Samples()) - pressed);
        outcome.input = 1;
        return outcome;
    }

    // The current line pressed, dragged to `target` in evenly spaced moves,
    // and let go; moves due while the window was busy are merged into one, as
    // window systems merge them.
    Outcome Drag(int target) {
        Fresh();
        BarCtrl& bar = m_dlg.m_bar;
        const int left = bar.contentsRect().left();
        const int y = bar.height() / 2;
        const int fromX = bar.FrameToX(m_watch.Pos()).value_or(0);
        int toX = 0;
        while (toX + 1 < bar.contentsRect().width() && bar.XToFrame(toX) < target)
            ++toX;

        m_watch.Begin();
        const Clock::time_point begin = Clock::now();
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(left + fromX, y));
        int due = 0;
        int moves = 0;
        std::optional<Clock::time_point> released;
        m_watch.SetHook([&](Clock::time_point now) {
            if (released)
                return;
            const auto reached = static_cast<int>((now - begin) * kDragMoves / kDragTime);
            if (reached > kDragMoves) {
                released = now;
                QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(left + toX, y));
            } else if (reached > due) {
                due = reached;
                const int x = fromX + (toX - fromX) * due / kDragMoves;
                QTest::mouseMove(&bar, QPoint(left + x, y));
                ++moves;
            }
        });
        Outcome outcome;
        outcome.timedOut = !m_watch.WaitUntil(
            [&] { return released && m_watch.Settled(m_dlg.m_bar.m_nPos); }, 600s);
        m_watch.SetHook(nullptr);
        outcome.totals = m_watch.End();
        if (released)
            outcome.settleMs = std::max(0.0, Ms(SettledAt(m_watch.Samples()) - *released));
        outcome.input = moves;
        return outcome;
    }

    // `key` held from `from` for the hold time, repeating 30 times a second,
    // then let go.
    Outcome Hold(int key, int from) {
        Fresh();
        GoTo(from);
        QWidget* focus = QApplication::focusWidget();
        if (focus != &m_dlg.m_bar)
            throw std::runtime_error("the bar lost the focus");
        const int direction = key == Qt::Key_Right ? 1 : -1;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1 / kRepeatsPerSecond));
        const auto hold = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(m_holdSeconds));

        m_counter.Watch(key);
        m_watch.Begin();
        const Clock::time_point begin = Clock::now();
        std::atomic<int> posAtRelease{0};
        std::atomic<int> pressesAtRelease{0};
        std::atomic<int> sent{0};
        std::atomic<bool> letGo{false};
        Clock::time_point released = begin + hold;
        std::thread poster;
        if (m_keys == KeyModel::Queued) {
            // Posted at their times from a thread of their own, the presses
            // wait in the queue while the window is busy, as X11 keeps them.
            poster = std::thread([&] {
                for (int k = 0; begin + k * period < begin + hold; ++k) {
                    std::this_thread::sleep_until(begin + k * period);
                    QCoreApplication::postEvent(
                        focus,
                        new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), k > 0));
                    ++sent;
                }
                std::this_thread::sleep_until(begin + hold);
                posAtRelease = m_dlg.m_bar.m_nPos.load();
                pressesAtRelease = m_counter.presses.load();
                QCoreApplication::postEvent(focus,
                                            new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
                letGo = true;
            });
        } else {
            // Sent from a timer on the UI thread, repeats due while it was
            // busy never come, as a client-side repeat timer behaves.
            Clock::time_point next = begin;
            m_watch.SetHook([&](Clock::time_point now) {
                if (letGo)
                    return;
                if (now >= begin + hold) {
                    posAtRelease = m_dlg.m_bar.m_nPos.load();
                    pressesAtRelease = m_counter.presses.load();
                    released = now;
                    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                    QApplication::sendEvent(focus, &release);
                    letGo = true;
                    return;
                }
                if (now < next)
                    return;
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), sent > 0);
                QApplication::sendEvent(focus, &press);
                ++sent;
                next += period;
                if (next <= Clock::now())
                    next = Clock::now() + period;
            });
        }
        Outcome outcome;
        outcome.timedOut = !m_watch.WaitUntil(
            [&] {
                return letGo && m_counter.released && m_counter.presses == sent &&
                       m_watch.Settled(m_dlg.m_bar.m_nPos);
            },
            600s);
        m_watch.SetHook(nullptr);
        if (poster.joinable())
            poster.join();
        outcome.totals = m_watch.End();

        const std::vector<Sample>& samples = m_watch.Samples();
        std::set<int> shownWhileHeld;
        int shownAtRelease = samples.front().shown;
        int over = std::numeric_limits<int>::min();
        for (const Sample& sample : samples) {
            // What a tick saw as it let go was on show at the let-go.
            if (sample.at <= released) {
                shownAtRelease = sample.shown;
                if (sample.shown != samples.front().shown)
                    shownWhileHeld.insert(sample.shown);
            } else if (sample.shown >= 0) {
                over = std::max(over, direction * (sample.shown - posAtRelease));
            }
        }
        const Sample& last = samples.back();
        over = std::max(over, direction * (last.shown - posAtRelease));
        outcome.input = pressesAtRelease;
        outcome.shownPerSecond = static_cast<double>(shownWhileHeld.size()) / m_holdSeconds;
        outcome.over = over;
        outcome.posAfter = direction * (last.pos - posAtRelease);
        outcome.viewAfter = direction * (last.shown - shownAtRelease);
        outcome.settleMs = std::max(0.0, Ms(SettledAt(samples) - released));
        return outcome;
    }

    // A run over the whole movie that reads every frame, shows them and
    // exports every 30th, from the click on Start until Start can be clicked
    // again.
    Outcome Playback() {
        Fresh();
        const fs::path out = m_work / "ui_stall_out";
        fs::remove_all(out);
        fs::create_directories(out);
        Field(kIdOutDir).setText(QString::fromStdString(out.string()));
        Field(kIdInterval).setText(QStringLiteral("30"));
        auto* skip = qobject_cast<QAbstractButton*>(m_dlg.GetDlgItem(kIdSkipPlayback));
        if (skip == nullptr)
            throw std::runtime_error("no playback check box");
        if (skip->isChecked())
            QTest::mouseClick(skip, Qt::LeftButton);
        if (skip->isChecked())
            throw std::runtime_error("the playback check box stays checked");
        QWidget* start = m_dlg.GetDlgItem(kIdStart);

        m_watch.Begin();
        QTest::mouseClick(start, Qt::LeftButton);
        bool running = !start->isEnabled();
        Outcome outcome;
        outcome.timedOut = !m_watch.WaitUntil(
            [&] {
                running = running || !start->isEnabled();
                return running && start->isEnabled();
            },
            600s);
        outcome.totals = m_watch.End();
        int images = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
            images += entry.is_regular_file() ? 1 : 0;
        outcome.input = images;
        return outcome;
    }

private:
    QLineEdit& Field(int id) {
        auto* field = qobject_cast<QLineEdit*>(m_dlg.GetDlgItem(id));
        if (field == nullptr)
            throw std::runtime_error("no field " + std::to_string(id));
        return *field;
    }

    // The movie opened again, so that no frame is kept from before, and the
    // bar focused on its first frame.
    void Fresh() {
        m_dlg.m_strMoviePath = m_movie;
        if (!m_dlg.LoadMovie())
            throw std::runtime_error("cannot load " + m_movie);
        const bool loaded = m_watch.WaitUntil(
            [&] {
                return m_dlg.m_bar.m_nFrameCount > 0 && !m_watch.Frame().empty() &&
                       (!m_matcher || m_watch.Settled(0));
            },
            120s);
        if (!loaded)
            throw std::runtime_error("the first frame did not show");
        // A long load shows a progress dialog, which takes the activation along
        // when it closes.
        m_dlg.activateWindow();
        m_dlg.m_bar.setFocus(Qt::TabFocusReason);
        if (!m_watch.WaitUntil([&] { return m_dlg.isActiveWindow() && m_dlg.m_bar.hasFocus(); },
                               10s))
            throw std::runtime_error("the bar did not take the focus");
    }

    // Moves by the interval as PageUp and PageDown do, and waits for the frame.
    void GoTo(int frame) {
        const int from = m_dlg.m_bar.m_nPos;
        if (frame != from) {
            Field(kIdInterval).setText(QString::number(std::abs(frame - from)));
            QTest::keyClick(&m_dlg.m_bar, frame > from ? Qt::Key_PageDown : Qt::Key_PageUp);
        }
        if (!m_watch.WaitUntil([&] { return m_watch.Settled(frame); }, 600s))
            throw std::runtime_error("frame " + std::to_string(frame) + " did not show");
    }

    std::string m_movie;
    fs::path m_work;
    double m_holdSeconds;
    KeyModel m_keys;
    CKivaroDlg m_dlg;
    Watch m_watch;
    KeyCounter m_counter;
    std::optional<FrameMatcher> m_matcher;
    int m_questions = 0;
};

double Median(std::vector<double> values) {
    std::erase_if(values, [](double value) { return std::isnan(value); });
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

double Max(const std::vector<double>& values) {
    double most = NAN;
    for (const double value : values)
        if (!std::isnan(value) && (std::isnan(most) || value > most))
            most = value;
    return most;
}

std::string Cell(double value, int width, int decimals) {
    char text[32];
    if (std::isnan(value))
        std::snprintf(text, sizeof text, "%*s", width, "-");
    else
        std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

// Medians over the repetitions, but for the largest stall and the farthest the
// view went past the bar's position at the let-go.
void PrintTable(const std::vector<Row>& rows) {
    std::printf("%-26s %2s %10s %10s %7s %7s %9s %6s %7s %5s %9s %10s\n", "measurement", "n",
                "stall_med", "stall_max", "wall_s", "cpu_s", "settle_ms", "input", "shown/s",
                "over", "pos_after", "view_after");
    for (const Row& row : rows) {
        const auto all = [&](double Outcome::*field) {
            std::vector<double> values;
            for (const Outcome& outcome : row.outcomes)
                values.push_back(outcome.*field);
            return values;
        };
        std::vector<double> stalls;
        std::vector<double> walls;
        std::vector<double> cpus;
        int timedOut = 0;
        for (const Outcome& outcome : row.outcomes) {
            stalls.push_back(outcome.totals.stallMs);
            walls.push_back(outcome.totals.wallSeconds);
            cpus.push_back(outcome.totals.cpuSeconds);
            timedOut += outcome.timedOut ? 1 : 0;
        }
        std::printf("%-26s %2zu %s %s %s %s %s %s %s %s %s %s%s\n", row.name.c_str(),
                    row.outcomes.size(), Cell(Median(stalls), 10, 1).c_str(),
                    Cell(Max(stalls), 10, 1).c_str(), Cell(Median(walls), 7, 2).c_str(),
                    Cell(Median(cpus), 7, 2).c_str(),
                    Cell(Median(all(&Outcome::settleMs)), 9, 1).c_str(),
                    Cell(Median(all(&Outcome::input)), 6, 0).c_str(),
                    Cell(Median(all(&Outcome::shownPerSecond)), 7, 1).c_str(),
                    Cell(Max(all(&Outcome::over)), 5, 0).c_str(),
                    Cell(Median(all(&Outcome::posAfter)), 9, 0).c_str(),
                    Cell(Median(all(&Outcome::viewAfter)), 10, 0).c_str(),
                    timedOut > 0 ? "  (some timed out)" : "");
    }
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless asked otherwise, so that no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The progress lines go to stderr; the table must not lag behind them.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::string movie;
    std::string work;
    int repeat = 3;
    double holdSeconds = 3;
    std::string keys = "timer";
    std::vector<std::string> rowNames{"step-back", "drag", "hold-right", "hold-left", "playback"};

    CLI::App cli{"Times the main window's UI-thread stalls while scrubbing."};
    cli.add_option("movie", movie)->required()->check(CLI::ExistingFile);
    cli.add_option("--repeat", repeat, "repetitions per measurement")->check(CLI::PositiveNumber);
    cli.add_option("--hold-seconds", holdSeconds, "how long > and < are held")
        ->check(CLI::PositiveNumber);
    cli.add_option("--rows", rowNames, "the measurements, comma-separated")
        ->delimiter(',')
        ->check(CLI::IsMember({"step-back", "drag", "hold-right", "hold-left", "playback"}));
    cli.add_option("--keys", keys,
                   "held keys: timer (repeats a busy window misses never come) or queued "
                   "(they wait in the queue)")
        ->check(CLI::IsMember({"timer", "queued"}));
    cli.add_option("--work", work, "folder for the playback run's images, by default the movie's");
    CLI11_PARSE(cli, argc, argv);
    if (work.empty())
        work = fs::absolute(movie).parent_path().string();
    const auto wanted = [&](const std::string& name) {
        return std::find(rowNames.begin(), rowNames.end(), name) != rowNames.end();
    };

    try {
        Bench bench(movie, work, holdSeconds,
                    keys == "queued" ? KeyModel::Queued : KeyModel::Timer);
        bench.Prepare();
        const FrameMatcher& matcher = bench.Matcher();
        const int count = matcher.FrameCount();
        const int stepFrom = matcher.SecondKeyFrame().value_or(count - 1);
        // Held back across a key frame halfway through, when there is one.
        const int heldPresses = static_cast<int>(holdSeconds * kRepeatsPerSecond);
        const int holdBackFrom = std::min(
            count - 1,
            matcher.SecondKeyFrame() ? *matcher.SecondKeyFrame() + heldPresses / 2 : count - 1);
        std::printf("hold %.1f s at %.0f presses a second, %s; %d repetitions\n", holdSeconds,
                    kRepeatsPerSecond, keys.c_str(), repeat);

        std::vector<Row> rows;
        const auto measure = [&](const std::string& name, const std::function<Outcome()>& run) {
            Row row{name, {}};
            for (int i = 0; i < repeat; ++i) {
                row.outcomes.push_back(run());
                std::fprintf(stderr, "%s %d/%d: stall %.1f ms\n", name.c_str(), i + 1, repeat,
                             row.outcomes.back().totals.stallMs);
            }
            rows.push_back(std::move(row));
        };
        if (wanted("step-back"))
            measure("step back " + std::to_string(stepFrom) + " to " + std::to_string(stepFrom - 1),
                    [&] { return bench.StepBack(stepFrom); });
        if (wanted("drag"))
            measure("drag 0 to " + std::to_string(count - 1),
                    [&] { return bench.Drag(count - 1); });
        if (wanted("hold-right"))
            measure("hold > from 0", [&] { return bench.Hold(Qt::Key_Right, 0); });
        if (wanted("hold-left"))
            measure("hold < from " + std::to_string(holdBackFrom),
                    [&] { return bench.Hold(Qt::Key_Left, holdBackFrom); });
        if (wanted("playback"))
            measure("playback run, every 30th", [&] { return bench.Playback(); });
        PrintTable(rows);
        if (bench.Questions() > 0)
            std::printf("the window asked %d questions, answered yes\n", bench.Questions());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
