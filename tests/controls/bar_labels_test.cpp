/*
 * Checks the text of the bar's labels and the rule for which of them are left out when space is
 * short. The first test builds frame times from the movie name in its table, asks for the labels
 * at the given marks and compares the movie, frame and time texts. The second passes bare pixel
 * widths, so its results do not depend on a font.
 */
#include "controls/bar_labels.h"

#include <QTest>

using bar_geometry::BarPart;
Q_DECLARE_METATYPE(BarPart)

namespace {

using enum BarPart;

// Four frames at 30 fps, then two at 15 fps: 0.3 s in all.
FrameTimes VariableRate() {
    // Start times in microseconds. The gap doubles from frame 3 on, so a time worked out from a
    // constant 30 fps would be wrong later: frame 5 would read 166 ms instead of 233.
    return FrameTimes({0, 33'333, 66'667, 100'000, 166'667, 233'334}, 33'333);
}

// `count` frames a second apart.
FrameTimes OnePerSecond(int count) {
    std::vector<std::int64_t> times;
    // The 64-bit counter keeps the product in range: 3599 * 1'000'000 is 3 599 000 000, more than
    // a 32-bit int holds.
    for (std::int64_t second = 0; second < count; ++second)
        times.push_back(second * 1'000'000);
    return FrameTimes(times, 1'000'000);
}

// Turns the movie name of a table row into frame times. A name it does not know, such as "none",
// gives default FrameTimes, which the rows use for having no movie.
FrameTimes MovieNamed(const QString& name) {
    if (name == "vfr")
        return VariableRate();
    if (name == "59:59")
        return OnePerSecond(3599);
    if (name == "1:00:00")
        return OnePerSecond(3600);
    return FrameTimes();
}

} // namespace

class BarLabelsTest : public QObject {
    Q_OBJECT
private slots:
    void labelsNameTheFrameAndItsOwnTime_data();
    void labelsNameTheFrameAndItsOwnTime();
    void labelsGiveWayRatherThanTouch_data();
    void labelsGiveWayRatherThanTouch();
};

void BarLabelsTest::labelsNameTheFrameAndItsOwnTime_data() {
    QTest::addColumn<QString>("movie");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<BarPart>("dragged");
    QTest::addColumn<QString>("movieLabel");
    QTest::addColumn<QString>("frameLabel");
    QTest::addColumn<QString>("timeLabel");

    const QString vfr = "6 フレーム  00:00.300";
    QTest::newRow("first frame") << "vfr" << 0 << 0 << 6 << kNothing << vfr << "0"
                                 << "00:00.000";
    // 66 667 µs: cut, not rounded, to the millisecond.
    QTest::newRow("30 fps half") << "vfr" << 2 << 0 << 6 << kNothing << vfr << "2"
                                 << "00:00.066";
    QTest::newRow("15 fps half") << "vfr" << 5 << 0 << 6 << kNothing << vfr << "5"
                                 << "00:00.233";
    // The frame count is one past the last frame but still has a time, the end of the movie. The
    // last start plus the gap before it, 233 334 + 66 667, is 300 001 µs and reads .300; adding 33
    // 333 would read .266.
    QTest::newRow("the frame count ends the movie")
        << "vfr" << 6 << 0 << 6 << kNothing << vfr << "6"
        << "00:00.300";
    QTest::newRow("beyond the movie, where a run may leave it")
        << "vfr" << 7 << 0 << 6 << kNothing << vfr << "7"
        << "";
    QTest::newRow("line dragged") << "vfr" << 3 << 1 << 5 << kCurrentLine << vfr << "3"
                                  << "00:00.100";
    // The dragged marker takes the place of the current frame in both labels: frame 4 and its
    // start at 166 667 µs, not frame 0.
    QTest::newRow("start marker dragged") << "vfr" << 0 << 4 << 6 << kStartMarker << vfr << "始点 4"
                                          << "00:00.166";
    QTest::newRow("end marker dragged") << "vfr" << 0 << 1 << 5 << kEndMarker << vfr << "終点 5"
                                        << "00:00.233";
    // A marker outside the movie keeps its number, even a negative one, but has no time to show.
    QTest::newRow("end marker dragged left of the movie")
        << "vfr" << 0 << 1 << -24 << kEndMarker << vfr << "終点 -24"
        << "";

    QTest::newRow("just under an hour: no hours")
        << "59:59" << 654 << 0 << 3599 << kNothing << "3599 フレーム  59:59.000"
        << "654"
        << "10:54.000";
    // The length of the movie picks the format, not the time shown: frame 654 starts at 10:54 in
    // both one-per-second movies, but only the one of 3600 s puts hours in front.
    QTest::newRow("an hour: every time with hours")
        << "1:00:00" << 654 << 0 << 3600 << kNothing << "3600 フレーム  01:00:00.000"
        << "654"
        << "00:10:54.000";

    // As the bar read before it knew times: the current frame's number alone.
    QTest::newRow("no movie") << "none" << 12 << 3 << 40 << kNothing << ""
                              << "12"
                              << "";
    // Without a movie the drag changes nothing: the label stays at the current frame 12 and does
    // not turn to the start marker's 3.
    QTest::newRow("no movie, marker dragged") << "none" << 12 << 3 << 40 << kStartMarker << ""
                                              << "12"
                                              << "";
}

void BarLabelsTest::labelsNameTheFrameAndItsOwnTime() {
    QFETCH(QString, movie);
    QFETCH(int, pos);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(BarPart, dragged);
    QFETCH(QString, movieLabel);
    QFETCH(QString, frameLabel);
    QFETCH(QString, timeLabel);
    const bar_labels::BarLabels labels =
        bar_labels::MakeLabels(MovieNamed(movie), {pos, start, end}, dragged);
    // fromStdString decodes UTF-8, which the Japanese words in the labels depend on.
    QCOMPARE(QString::fromStdString(labels.movie), movieLabel);
    QCOMPARE(QString::fromStdString(labels.frame), frameLabel);
    QCOMPARE(QString::fromStdString(labels.time), timeLabel);
}

void BarLabelsTest::labelsGiveWayRatherThanTouch_data() {
    QTest::addColumn<int>("movie");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("frameAlone");
    QTest::addColumn<int>("frameWithTime");
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<bool>("movieFits");
    QTest::addColumn<bool>("timeFits");

    // A bar 300 wide: a status 100 wide covers 100 .. 199, 8 pixels kept clear each side.
    QTest::newRow("room for all") << 90 << 100 << 30 << 92 << 300 << true << true;
    // The right label would start at 300 - 93 = 207, but the status ends at 200 and needs clear
    // space up to 208. A width of 92 starts exactly there and fits.
    QTest::newRow("time would come within 8 of the status")
        << 90 << 100 << 30 << 93 << 300 << true << false;
    QTest::newRow("movie would come within 8 of the status")
        << 93 << 100 << 30 << 92 << 300 << false << true;
    // The status would span 99.5 to 200.5 and is taken as 99 to 201. The time may then start at
    // 209 at the earliest, and 300 - 92 = 208 is too soon; the movie needs 90 + 8 = 98 and still
    // fits.
    QTest::newRow("odd status width rounds outward")
        << 90 << 101 << 30 << 92 << 300 << true << false;
    QTest::newRow("no status: only the frame label bounds the movie")
        << 102 << 0 << 30 << 190 << 300 << true << true;
    // 103 + 8 = 111 passes the right label's start at 300 - 190 = 110. The movie is dropped and
    // the time stays, so the time has priority.
    QTest::newRow("no status, movie would touch the frame label")
        << 103 << 0 << 30 << 190 << 300 << false << true;
    // With the time dropped, the movie is measured against the bare number: 150 + 8 = 158 is well
    // left of 300 - 30 = 270. The time therefore has to be settled before the movie.
    QTest::newRow("without its time the frame label leaves room")
        << 150 << 0 << 30 << 295 << 300 << true << false;
    QTest::newRow("time wider than the bar") << 0 << 0 << 30 << 320 << 300 << false << false;
    // A width of 0 means there is no such label, and it is reported as not fitting even though
    // nothing is in its way.
    QTest::newRow("no movie label, no time") << 0 << 100 << 30 << 0 << 300 << false << false;
}

void BarLabelsTest::labelsGiveWayRatherThanTouch() {
    QFETCH(int, movie);
    QFETCH(int, status);
    QFETCH(int, frameAlone);
    QFETCH(int, frameWithTime);
    QFETCH(int, clientWidth);
    QFETCH(bool, movieFits);
    QFETCH(bool, timeFits);
    const bar_labels::LabelFit fit =
        bar_labels::FitLabels({movie, status, frameAlone, frameWithTime}, clientWidth);
    QCOMPARE(fit.movie, movieFits);
    QCOMPARE(fit.time, timeFits);
}

QTEST_MAIN(BarLabelsTest)
#include "bar_labels_test.moc"
