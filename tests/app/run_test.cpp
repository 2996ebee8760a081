#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "export/image_settings.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"
#include "scripted_desktop.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

constexpr int kRunTimeoutMs = 60000;

// Frame index of every image in `folder`, checked against its name.
std::set<int> WrittenFrames(const fs::path& folder, const std::string& base) {
    std::set<int> frames;
    if (!fs::exists(folder))
        return frames;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const int named = std::stoi(name.substr(base.size() + 1, name.size() - base.size() - 5));
        const int held = ReadFrameIndexFromFile(entry.path());
        if (held != named)
            return {-1}; // an image that is not the frame its name carries
        frames.insert(held);
    }
    return frames;
}

std::set<int> Every(int first, int end, int step) {
    std::set<int> frames;
    for (int frame = first; frame < end; frame += step)
        frames.insert(frame);
    return frames;
}

bool IsRunning(CKivaroDlg& dlg) {
    return !dlg.GetDlgItem(kIdStart)->isEnabled() && dlg.GetDlgItem(kIdStop)->isEnabled();
}

bool ShowsIdle(CKivaroDlg& dlg) {
    return dlg.GetDlgItem(kIdStart)->isEnabled() && !dlg.GetDlgItem(kIdStop)->isEnabled();
}

} // namespace

class RunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void runWritesEveryNthFrameInBothModes_data();
    void runWritesEveryNthFrameInBothModes();
    void startWithoutMovieDoesNothing();
    void cancelledClearingQuestionStartsNothing();
    void stopRestoresButtonsAtOnce();
    void restartAtOnceKeepsOneWorker();
    void staleEndOfRunNeverStopsNewerRun();
    void singleExportDuringRunUsesOwnCapture();
    void loadingDuringRunStopsIt();
    void closingDuringRunLeavesWholeImages();
    void failedWriteStopsRunWithMessage();
    void cutMovieStopsRunWithMessage();

private:
    void Prepare(CKivaroDlg& dlg, const fs::path& outDir, int start, int end, int interval,
                 bool skip);

    TempDir m_dir{"kivaro-run"};
    fs::path m_movie; // 310 frames
    ScriptedDesktop m_desktop;
};

void RunTest::initTestCase() {
    FixtureMovieOptions options;
    options.frameCount = 310;
    options.width = 160;
    options.height = 120;
    m_movie = WriteFixtureMovieIn(m_dir.Path(), "run", options);
}

void RunTest::init() {
    m_desktop = ScriptedDesktop();
    g_strImageExt = "jpg";
}

void RunTest::Prepare(CKivaroDlg& dlg, const fs::path& outDir, int start, int end, int interval,
                      bool skip) {
    dlg.SetDesktop(m_desktop.Services());
    dlg.m_strMoviePath = m_movie.string();
    dlg.LoadMovie();
    dlg.m_bar.m_nStart = start;
    dlg.m_bar.m_nEnd = end;
    static_cast<QLineEdit*>(dlg.GetDlgItem(kIdOutDir))
        ->setText(QString::fromStdString(outDir.string()));
    static_cast<QLineEdit*>(dlg.GetDlgItem(kIdInterval))->setText(QString::number(interval));
    static_cast<QCheckBox*>(dlg.GetDlgItem(kIdSkipPlayback))->setChecked(skip);
}

void RunTest::runWritesEveryNthFrameInBothModes_data() {
    QTest::addColumn<bool>("skip");
    QTest::newRow("skip") << true;
    QTest::newRow("playback") << false;
}

void RunTest::runWritesEveryNthFrameInBothModes() {
    QFETCH(bool, skip);
    CKivaroDlg dlg;
    const fs::path out = m_dir / (skip ? "full-skip" : "full-playback");
    Prepare(dlg, out, 0, 300, 60, skip);
    dlg.OnStart();
    QVERIFY(IsRunning(dlg));
    QVERIFY(!dlg.m_bStopped);
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);

    QCOMPARE(WrittenFrames(out, "run"), Every(0, 300, 60));
    QCOMPARE(dlg.m_bar.m_nPos.load(), 300);
    QVERIFY(dlg.m_bar.Text().isEmpty());
    QVERIFY(dlg.m_bStopped);
    QVERIFY(m_desktop.questions.empty());
}

void RunTest::startWithoutMovieDoesNothing() {
    g_cap.Acquire().Release();
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    const fs::path out = m_dir / "no-movie";
    static_cast<QLineEdit*>(dlg.GetDlgItem(kIdOutDir))
        ->setText(QString::fromStdString(out.string()));
    dlg.OnStart();
    QVERIFY(!IsRunning(dlg));
    QVERIFY(!fs::exists(out));
    QVERIFY(m_desktop.questions.empty());
}

void RunTest::cancelledClearingQuestionStartsNothing() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "cancelled";
    fs::create_directories(out);
    std::ofstream(out / "old.jpg") << "x";
    Prepare(dlg, out, 0, 300, 60, true);
    m_desktop.answer = PromptAnswer::Cancel;
    dlg.OnStart();
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    QCOMPARE(m_desktop.questions[0].second, PromptButtons::YesNoCancel);
    QVERIFY(!IsRunning(dlg));
    QVERIFY(fs::exists(out / "old.jpg"));
    QCOMPARE(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

void RunTest::stopRestoresButtonsAtOnce() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "stopped";
    Prepare(dlg, out, 0, 310, 1, false);
    dlg.OnStart();
    dlg.OnStop();
    QVERIFY(ShowsIdle(dlg));
    QVERIFY(dlg.m_bStopped);
    QTRY_VERIFY_WITH_TIMEOUT(dlg.m_bar.Text().isEmpty(), kRunTimeoutMs);
    dlg.OnStart(); // joins the stopped worker first
    dlg.OnStop();
    dlg.reject(); // waits for the worker to finish its frame
    const std::set<int> frames = WrittenFrames(out, "run");
    QVERIFY(!frames.contains(-1));
    QVERIFY(frames.size() < 310);
}

void RunTest::restartAtOnceKeepsOneWorker() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "restart";
    Prepare(dlg, out, 0, 300, 60, false);
    m_desktop.answer = PromptAnswer::No;
    dlg.OnStart();
    dlg.OnStop();
    dlg.OnStart();
    QVERIFY(IsRunning(dlg));
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);
    QCOMPARE(WrittenFrames(out, "run"), Every(0, 300, 60));
    QCOMPARE(dlg.m_bar.m_nPos.load(), 300);
}

void RunTest::staleEndOfRunNeverStopsNewerRun() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "stale";
    Prepare(dlg, out, 0, 310, 1, false);
    m_desktop.answer = PromptAnswer::No;
    dlg.OnStart();
    dlg.OnStop();
    dlg.OnStart();
    // The first run's end reaches the window only now, after the second began.
    QCoreApplication::processEvents();
    const bool running = IsRunning(dlg);
    const bool stopped = dlg.m_bStopped;
    // Read last: a position short of the end means the second run was still going.
    if (dlg.m_bar.m_nPos < 300) {
        QVERIFY(running);
        QVERIFY(!stopped);
    }
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);
    QCOMPARE(WrittenFrames(out, "run"), Every(0, 310, 1));
}

void RunTest::singleExportDuringRunUsesOwnCapture() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "single-during-run";
    Prepare(dlg, out, 0, 310, 10, false);
    dlg.OnStart();
    dlg.m_bar.m_nPos = 305; // the worker may move it before the export reads it
    dlg.OnExportOne();
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);

    // The run's images are all there and right, plus the one written beside it.
    const std::set<int> frames = WrittenFrames(out, "run");
    const std::set<int> runFrames = Every(0, 310, 10);
    QVERIFY(!frames.contains(-1));
    QVERIFY(std::includes(frames.begin(), frames.end(), runFrames.begin(), runFrames.end()));
    QVERIFY(frames.size() <= 32);
    QVERIFY(m_desktop.questions.empty());
}

void RunTest::loadingDuringRunStopsIt() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "load-during-run";
    Prepare(dlg, out, 0, 310, 1, false);
    dlg.OnStart();
    dlg.LoadMovie();
    QVERIFY(dlg.m_bStopped);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 0);
    QCOMPARE(ReadFrameIndex(dlg.m_view.Frame()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);
    QVERIFY(!WrittenFrames(out, "run").contains(-1));
    QVERIFY(g_cap.Acquire().IsOpened());
}

void RunTest::closingDuringRunLeavesWholeImages() {
    const fs::path out = m_dir / "closed";
    {
        CKivaroDlg dlg;
        Prepare(dlg, out, 0, 310, 1, false);
        dlg.OnStart();
        dlg.reject();
    }
    const std::set<int> frames = WrittenFrames(out, "run");
    QVERIFY(!frames.contains(-1));
}

void RunTest::failedWriteStopsRunWithMessage() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "blocked";
    fs::create_directories(out / "run_000120.jpg" / "kept");
    Prepare(dlg, out, 0, 300, 60, true);
    m_desktop.answer = PromptAnswer::No;
    dlg.OnStart();
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    QVERIFY(m_desktop.questions[0].first.find((out / "run_000120.jpg").string()) !=
            std::string::npos);
    fs::remove_all(out / "run_000120.jpg");
    QCOMPARE(WrittenFrames(out, "run"), (std::set<int>{0, 60}));
}

void RunTest::cutMovieStopsRunWithMessage() {
    const fs::path movie = m_dir / "cut.avi";
    fs::copy_file(m_movie, movie, fs::copy_options::overwrite_existing);
    CKivaroDlg dlg;
    const fs::path out = m_dir / "cut";
    Prepare(dlg, out, 0, 300, 60, true);
    dlg.m_strMoviePath = movie.string();
    dlg.LoadMovie();
    // Loading proposes a folder of its own.
    static_cast<QLineEdit*>(dlg.GetDlgItem(kIdOutDir))
        ->setText(QString::fromStdString(out.string()));
    fs::resize_file(movie, fs::file_size(movie) / 2);
    dlg.OnStart();
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);

    const std::set<int> written = WrittenFrames(out, "cut");
    QVERIFY(!written.empty());
    QVERIFY(*written.rbegin() < 240);
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    const std::string& said = m_desktop.questions[0].first;
    QVERIFY2(said.find("を読み込めませんでした。") != std::string::npos, said.c_str());
    QVERIFY2(said.find("（" + std::to_string(written.size()) + " 枚書き出し済み）") !=
                 std::string::npos,
             said.c_str());
}

QTEST_MAIN(RunTest)
#include "run_test.moc"
