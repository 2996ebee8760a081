#include "app/control_ids.h"
#include "app/dialog_export_events.h"
#include "app/kivaro_dlg.h"
#include "export/image_settings.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "held_movie.h"
#include "movie/movie_source.h"
#include "scripted_desktop.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRunTimeoutMs = 60000;

// Images only: a run may leave hidden temporary files beside them for a moment.
std::vector<fs::path> ImageFiles(const fs::path& folder) {
    std::vector<fs::path> images;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".jpg")
                images.push_back(entry.path());
    return images;
}

// Frame index of every image in `folder`; -1 for an image that is not the
// frame its name carries, or not named as a frame of `base` at all.
std::set<int> WrittenFrames(const fs::path& folder, const std::string& base) {
    std::set<int> frames;
    for (const fs::path& image : ImageFiles(folder)) {
        const std::string stem = image.stem().string();
        const std::string digits = stem.substr(std::min(stem.size(), base.size() + 1));
        const bool named = stem.rfind(base + "_", 0) == 0 && digits.size() == 6 &&
                           digits.find_first_not_of("0123456789") == std::string::npos;
        const int held = ReadFrameIndexFromFile(image);
        frames.insert(named && held == std::stoi(digits) ? held : -1);
    }
    return frames;
}

std::set<int> Every(int first, int end, int step) {
    std::set<int> frames;
    for (int frame = first; frame < end; frame += step)
        frames.insert(frame);
    return frames;
}

// A JPEG from its start marker to its end marker, which decodes.
bool IsWholeJpeg(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    return bytes.size() > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
           bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9 &&
           !cv::imread(file.string()).empty();
}

std::set<fs::path> PathsUnder(const fs::path& folder) {
    std::set<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        paths.insert(entry.path());
    return paths;
}

bool IsRunning(CKivaroDlg& dlg) {
    return !dlg.GetDlgItem(kIdStart)->isEnabled() && dlg.GetDlgItem(kIdStop)->isEnabled();
}

bool ShowsIdle(CKivaroDlg& dlg) {
    return dlg.GetDlgItem(kIdStart)->isEnabled() && !dlg.GetDlgItem(kIdStop)->isEnabled();
}

void Click(CKivaroDlg& dlg, int id) {
    QTest::mouseClick(dlg.GetDlgItem(id), Qt::LeftButton);
}

void Type(CKivaroDlg& dlg, int id, const std::string& text) {
    auto* field = static_cast<QLineEdit*>(dlg.GetDlgItem(id));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromStdString(text));
}

// The scripted desktop, whose answer to the clearing question also takes the
// movie from the run about to start: the run waits before its first frame
// until the test releases it.
Desktop HoldingMovieWhenAsked(ScriptedDesktop& desktop, HeldMovie& movie) {
    Desktop services = desktop.Services();
    services.prompt = [ask = services.prompt, &movie](const std::string& text,
                                                      PromptButtons buttons) {
        movie.Hold();
        return ask(text, buttons);
    };
    return services;
}

// The window reads settings.ini from the folder it starts in.
class StartedIn {
public:
    explicit StartedIn(const fs::path& folder) : m_home(fs::current_path()) {
        fs::current_path(folder);
    }
    ~StartedIn() { fs::current_path(m_home); }
    StartedIn(const StartedIn&) = delete;
    StartedIn& operator=(const StartedIn&) = delete;

private:
    fs::path m_home;
};

} // namespace

Q_DECLARE_METATYPE(std::set<int>)

class RunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void runWritesEveryNthFrameInBothModes_data();
    void runWritesEveryNthFrameInBothModes();
    void startWithoutMovieDoesNothing();
    void refusedStartChangesNothing_data();
    void refusedStartChangesNothing();
    void cancelledClearingQuestionStartsNothing();
    void stopRestoresButtonsAtOnce();
    void restartAtOnceKeepsOneWorker();
    void lateReportsOfEarlierRunLeaveNewerRunAlone();
    void singleExportDuringRunUsesOwnCapture();
    void loadingDuringRunStopsIt();
    void closingDuringRunLeavesWholeImages();
    void failedWriteStopsRunWithMessage();
    void cutMovieStopsRunWithMessage();
    void closerViewStartsOnlyOutsideARun_data();
    void closerViewStartsOnlyOutsideARun();
    void afterARunTheBarTheViewAndExportOneAgree_data();
    void afterARunTheBarTheViewAndExportOneAgree();

private:
    // Loads `movie` and marks the range, then shows the window and fills in
    // the fields as a user would.
    [[nodiscard]] bool Prepare(CKivaroDlg& dlg, const fs::path& movie, const fs::path& outDir,
                               int start, int end, int interval, bool skip);

    TempDir m_dir{"kivaro-run"};
    fs::path m_movie;     // 310 frames
    fs::path m_longMovie; // 3000 frames: closing always comes well before its end
    ScriptedDesktop m_desktop;
};

void RunTest::initTestCase() {
    FixtureMovieOptions options;
    options.frameCount = 310;
    options.width = 160;
    options.height = 120;
    m_movie = WriteFixtureMovieIn(m_dir.Path(), "run", options);
    options.frameCount = 3000;
    m_longMovie = WriteFixtureMovieIn(m_dir.Path(), "long", options);
}

void RunTest::init() {
    m_desktop = ScriptedDesktop();
}

bool RunTest::Prepare(CKivaroDlg& dlg, const fs::path& movie, const fs::path& outDir, int start,
                      int end, int interval, bool skip) {
    dlg.SetDesktop(m_desktop.Services());
    dlg.m_strMoviePath = movie.string();
    if (!dlg.LoadMovie())
        return false;
    dlg.m_bar.m_nStart = start;
    dlg.m_bar.m_nEnd = end;
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg))
        return false;
    Type(dlg, kIdOutDir, outDir.string());
    Type(dlg, kIdInterval, std::to_string(interval));
    auto* skipBox = static_cast<QCheckBox*>(dlg.GetDlgItem(kIdSkipPlayback));
    if (skipBox->isChecked() != skip)
        QTest::mouseClick(skipBox, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    return skipBox->isChecked() == skip;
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
    QVERIFY(Prepare(dlg, m_movie, out, 0, 300, 60, skip));
    Click(dlg, kIdStart);
    QVERIFY(IsRunning(dlg));
    QVERIFY(!dlg.m_bStopped);
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);

    QCOMPARE(WrittenFrames(out, "run"), Every(0, 300, 60));
    QCOMPARE(dlg.m_bar.m_nPos.load(), 240);
    // The status line says what the run left behind, and where.
    QCOMPARE(dlg.m_bar.Text(), QString::fromStdString("5 枚を書き出しました: " + out.string()));
    QVERIFY(!dlg.m_bStopped);
    QVERIFY(m_desktop.questions.empty());
}

void RunTest::startWithoutMovieDoesNothing() {
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const fs::path out = m_dir / "no-movie";
    Type(dlg, kIdOutDir, out.string());
    Click(dlg, kIdStart);
    QVERIFY(!IsRunning(dlg));
    QVERIFY(!fs::exists(out));
    QVERIFY(m_desktop.questions.empty());
}

void RunTest::refusedStartChangesNothing_data() {
    QTest::addColumn<QByteArray>("outDir");  // under the case's own folder
    QTest::addColumn<QByteArray>("extLine"); // first line of settings.ini
    QTest::addColumn<QByteArray>("told");
    const QByteArray badExt = "settings.ini の画像拡張子";
    // The folder ends the message's second line; why, its third.
    QTest::newRow("folder inside a file")
        << QByteArray("plain-file/out") << QByteArray("jpg")
        << QByteArray("/plain-file/out\n途中にフォルダでないものがあります。");
    QTest::newRow("folder is a file") << QByteArray("plain-file") << QByteArray("jpg")
                                      << QByteArray("/plain-file\n同じ名前のファイルがあります。");
    QTest::newRow("parent folder missing")
        << QByteArray("missing/out") << QByteArray("jpg")
        << QByteArray("/missing/out\nその上のフォルダがありません。");
    QTest::newRow("extension with two dots") << QByteArray("out") << QByteArray("..jpg") << badExt;
    QTest::newRow("extension climbing up")
        << QByteArray("out") << QByteArray("/../../escaped.jpg") << badExt;
    QTest::newRow("extension with a backslash")
        << QByteArray("out") << QByteArray("x\\escaped.jpg") << badExt;
    QTest::newRow("extension with a control byte")
        << QByteArray("out") << QByteArray("x\x1b.jpg") << badExt;
}

void RunTest::refusedStartChangesNothing() {
    QFETCH(QByteArray, outDir);
    QFETCH(QByteArray, extLine);
    QFETCH(QByteArray, told);
    const fs::path home = m_dir / "refused" / QTest::currentDataTag();
    fs::create_directories(home);
    std::ofstream(home / "plain-file") << "x";
    std::ofstream(home / "settings.ini") << extLine.toStdString() << "\n";
    std::optional<CKivaroDlg> dlg;
    {
        StartedIn startedIn(home);
        dlg.emplace();
    }
    QCOMPARE(dlg->g_strImageExt, extLine.toStdString());
    QVERIFY(Prepare(*dlg, m_movie, home / outDir.toStdString(), 0, 300, 60, true));
    const std::set<fs::path> before = PathsUnder(home);
    const bool startEnabled = dlg->GetDlgItem(kIdStart)->isEnabled();
    const bool stopEnabled = dlg->GetDlgItem(kIdStop)->isEnabled();

    Click(*dlg, kIdStart);
    QCOMPARE(dlg->GetDlgItem(kIdStart)->isEnabled(), startEnabled);
    QCOMPARE(dlg->GetDlgItem(kIdStop)->isEnabled(), stopEnabled);
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    QVERIFY2(m_desktop.questions[0].first.find(told.toStdString()) != std::string::npos,
             m_desktop.questions[0].first.c_str());
    // Closing waits for any worker, so that whatever a run wrote would be there.
    dlg->close();
    QCOMPARE(PathsUnder(home), before);
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    QCOMPARE(dlg->m_bar.m_nPos.load(), 0);
}

void RunTest::cancelledClearingQuestionStartsNothing() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "cancelled";
    fs::create_directories(out);
    std::ofstream(out / "old.jpg") << "x";
    QVERIFY(Prepare(dlg, m_movie, out, 0, 300, 60, true));
    m_desktop.answer = PromptAnswer::Cancel;
    Click(dlg, kIdStart);
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    QCOMPARE(m_desktop.questions[0].second, PromptButtons::YesNoCancel);
    QVERIFY(!IsRunning(dlg));
    QVERIFY(fs::exists(out / "old.jpg"));
    QCOMPARE(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

void RunTest::stopRestoresButtonsAtOnce() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "stopped";
    QVERIFY(Prepare(dlg, m_movie, out, 0, 310, 1, false));
    Click(dlg, kIdStart);
    Click(dlg, kIdStop);
    QVERIFY(ShowsIdle(dlg));
    QVERIFY(dlg.m_bStopped);
    QTRY_VERIFY_WITH_TIMEOUT(dlg.m_bar.Text().startsWith("中止: "), kRunTimeoutMs);
    Click(dlg, kIdStart); // joins the stopped worker first
    Click(dlg, kIdStop);
    dlg.close(); // waits for the worker to finish its frame
    const std::set<int> frames = WrittenFrames(out, "run");
    QVERIFY(!frames.contains(-1));
    QVERIFY(frames.size() < 310);
}

void RunTest::restartAtOnceKeepsOneWorker() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "restart";
    QVERIFY(Prepare(dlg, m_movie, out, 0, 300, 60, false));
    m_desktop.answer = PromptAnswer::No;
    Click(dlg, kIdStart);
    Click(dlg, kIdStop);
    Click(dlg, kIdStart);
    QVERIFY(IsRunning(dlg));
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);
    QCOMPARE(WrittenFrames(out, "run"), Every(0, 300, 60));
    QCOMPARE(dlg.m_bar.m_nPos.load(), 240);
}

void RunTest::lateReportsOfEarlierRunLeaveNewerRunAlone() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "late-reports";
    fs::create_directories(out);
    // An image already there, so that each start asks about it.
    std::ofstream(out / "run_000000.jpg") << "old";
    QVERIFY(Prepare(dlg, m_movie, out, 0, 310, 30, false));
    m_desktop.answer = PromptAnswer::No;
    Click(dlg, kIdStart);
    Click(dlg, kIdStop);
    HeldMovie held(dlg.g_cap);
    dlg.SetDesktop(HoldingMovieWhenAsked(m_desktop, held));
    // The first run's reports are still queued; the second waits for the movie.
    Click(dlg, kIdStart);
    QVERIFY(IsRunning(dlg));
    // Runs are numbered from 1: one more report of the first, as late as one can come.
    DialogExportEvents firstRun(dlg, 1, "first");
    firstRun.ProgressText("5 枚 (48%)");
    firstRun.Finished(150);
    QCoreApplication::processEvents();

    QVERIFY(IsRunning(dlg));
    QVERIFY(!dlg.m_bStopped);
    QCOMPARE(dlg.m_bar.Text(), QString());
    QCOMPARE(dlg.m_bar.m_nPos.load(), 0);
    held.Release();
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);
    QCOMPARE(WrittenFrames(out, "run"), Every(0, 310, 30));
    QCOMPARE(dlg.m_bar.m_nPos.load(), 300);
    QCOMPARE(dlg.m_bar.Text(), QString::fromStdString("11 枚を書き出しました: " + out.string()));
}

void RunTest::singleExportDuringRunUsesOwnCapture() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "single-during-run";
    fs::create_directories(out);
    // An image already there, so that the start asks about it.
    std::ofstream(out / "run_000000.jpg") << "old";
    QVERIFY(Prepare(dlg, m_movie, out, 0, 310, 10, false));
    dlg.m_bar.m_nPos = 125;
    HeldMovie held(dlg.g_cap);
    dlg.SetDesktop(HoldingMovieWhenAsked(m_desktop, held));
    m_desktop.answer = PromptAnswer::Yes;
    Click(dlg, kIdStart);
    QVERIFY(IsRunning(dlg));

    // The run has the shared movie; the single frame comes from a capture of its own.
    Click(dlg, kIdExportOne);
    const fs::path single = out / "run_000125.jpg";
    QTRY_VERIFY(fs::exists(single));
    QVERIFY(IsWholeJpeg(single));
    QCOMPARE(ReadFrameIndexFromFile(single), 125);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 125);
    held.Release();
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);

    std::set<int> expected = Every(0, 310, 10);
    expected.insert(125);
    QCOMPARE(WrittenFrames(out, "run"), expected);
    QCOMPARE(m_desktop.questions.size(), std::size_t{1}); // the clearing question only
}

void RunTest::closerViewStartsOnlyOutsideARun_data() {
    QTest::addColumn<bool>("closerBefore");
    QTest::newRow("fitted when the run starts") << false;
    QTest::newRow("1:1 when the run starts") << true;
}

// A run plays its frames shrunk to the view, so Z or a double-click starts
// no 1:1 that would only show once the run is over; 1:1 can be left.
void RunTest::closerViewStartsOnlyOutsideARun() {
    QFETCH(bool, closerBefore);
    CKivaroDlg dlg;
    const fs::path out = m_dir / (closerBefore ? "closer-before-run" : "fitted-before-run");
    fs::create_directories(out);
    // An image already there, so that the start asks about it.
    std::ofstream(out / "run_000000.jpg") << "old";
    QVERIFY(Prepare(dlg, m_movie, out, 0, 310, 30, false));
    // On the bar, as starting the run may leave the focus in a text field.
    const auto pressZ = [&dlg] {
        dlg.m_bar.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&dlg.m_bar, Qt::Key_Z);
    };
    QTRY_VERIFY(!dlg.m_view.Frame().empty());
    if (closerBefore) {
        pressZ();
        QVERIFY(dlg.m_view.IsActualSize());
    }
    HeldMovie held(dlg.g_cap);
    dlg.SetDesktop(HoldingMovieWhenAsked(m_desktop, held));
    m_desktop.answer = PromptAnswer::No;
    Click(dlg, kIdStart);
    QVERIFY(IsRunning(dlg));

    pressZ();
    QVERIFY(!dlg.m_view.IsActualSize());
    pressZ();
    QVERIFY(!dlg.m_view.IsActualSize());
    QTest::mouseDClick(&dlg.m_view, Qt::LeftButton, Qt::NoModifier, dlg.m_view.rect().center());
    QVERIFY(!dlg.m_view.IsActualSize());

    held.Release();
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);
    QVERIFY(!dlg.m_view.IsActualSize());
    pressZ();
    QVERIFY(dlg.m_view.IsActualSize());
}

void RunTest::loadingDuringRunStopsIt() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "load-during-run";
    QVERIFY(Prepare(dlg, m_movie, out, 0, 310, 1, false));
    Click(dlg, kIdStart);
    dlg.LoadMovie();
    QVERIFY(dlg.m_bStopped);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 0);
    QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(ShowsIdle(dlg), kRunTimeoutMs);
    QVERIFY(!WrittenFrames(out, "run").contains(-1));
    QVERIFY(dlg.g_cap.Acquire().IsOpened());
}

void RunTest::closingDuringRunLeavesWholeImages() {
    const fs::path out = m_dir / "closed";
    int stoppedAt = 0;
    {
        CKivaroDlg dlg;
        QVERIFY(Prepare(dlg, m_longMovie, out, 0, 3000, 1, false));
        Click(dlg, kIdStart);
        QTRY_VERIFY_WITH_TIMEOUT(ImageFiles(out).size() >= 3, kRunTimeoutMs);
        dlg.close();
        QVERIFY(!dlg.isVisible());
        // Closing waited for the worker: nothing comes after this.
        const std::set<int> written = WrittenFrames(out, "long");
        stoppedAt = written.empty() ? 0 : *written.rbegin() + 1;
    }
    // Every image the run counted is whole, and none came after the close.
    QCOMPARE(WrittenFrames(out, "long"), Every(0, stoppedAt, 1));
    QVERIFY(ImageFiles(out).size() >= 3);
    for (const fs::path& image : ImageFiles(out))
        QVERIFY2(IsWholeJpeg(image), image.c_str());
#ifdef __SANITIZE_THREAD__
    // Under ThreadSanitizer the window can be too slow to close before the end.
    if (stoppedAt == 3000)
        QSKIP("the run ended before the window closed");
#endif
    QVERIFY(stoppedAt < 3000);
}

void RunTest::failedWriteStopsRunWithMessage() {
    CKivaroDlg dlg;
    const fs::path out = m_dir / "blocked";
    fs::create_directories(out / "run_000120.jpg" / "kept");
    QVERIFY(Prepare(dlg, m_movie, out, 0, 300, 60, true));
    m_desktop.answer = PromptAnswer::No;
    Click(dlg, kIdStart);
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
    QVERIFY(Prepare(dlg, movie, out, 0, 300, 60, true));
    fs::resize_file(movie, fs::file_size(movie) / 2);
    Click(dlg, kIdStart);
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

void RunTest::afterARunTheBarTheViewAndExportOneAgree_data() {
    QTest::addColumn<bool>("skip");
    QTest::addColumn<bool>("longMovie");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("stop"); // stopped once three images are on disk
    QTest::addColumn<std::set<int>>("written");
    for (const bool skip : {true, false}) {
        const auto row = [skip](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", name, skip ? "skip" : "playback") << skip;
        };
        // The run's current frame went one interval past the last image, here
        // to 300, a frame the movie has not.
        row("ended at the end marker") << false << 0 << 300 << 60 << false << Every(0, 300, 60);
        row("ended at the movie's end") << false << 0 << 310 << 60 << false << Every(0, 310, 60);
        row("end marker off the grid") << false << 10 << 100 << 30 << false << Every(10, 100, 30);
        row("wrote nothing") << false << 100 << 100 << 30 << false << std::set<int>{};
        row("stopped mid-run") << true << 0 << 3000 << 1 << true << std::set<int>{};
    }
}

// However a run ends, the current frame is the last frame it wrote (the start
// marker when it wrote none): the bar names it, the view shows it, and
// １枚書出し writes it.
void RunTest::afterARunTheBarTheViewAndExportOneAgree() {
#ifdef __SANITIZE_THREAD__
    // Each paint of the view waits for Qt's image scaling threads, which
    // ThreadSanitizer slows so much that these runs outlast any bound; the
    // other runs here cross the same threads.
    QSKIP("the view's paints are too slow under ThreadSanitizer");
#endif
    QFETCH(bool, skip);
    QFETCH(bool, longMovie);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, interval);
    QFETCH(bool, stop);
    QFETCH(std::set<int>, written);
    CKivaroDlg dlg;
    const fs::path out = m_dir / "after-run" / QTest::currentDataTag();
    fs::create_directories(out.parent_path());
    const fs::path movie = longMovie ? m_longMovie : m_movie;
    const std::string base = longMovie ? "long" : "run";
    QVERIFY(Prepare(dlg, movie, out, start, end, interval, skip));
    Click(dlg, kIdStart);
    if (stop) {
        QTRY_VERIFY_WITH_TIMEOUT(ImageFiles(out).size() >= 3, kRunTimeoutMs);
        Click(dlg, kIdStop);
    }
    // The run's end: what it wrote said, and the current frame on the last image.
    const auto lastWritten = [&] {
        const std::set<int> frames = WrittenFrames(out, base);
        return frames.empty() ? start : *frames.rbegin();
    };
    const auto state = [&] {
        return QString("idle %1, text '%2', bar %3, view %4, last image %5")
            .arg(ShowsIdle(dlg))
            .arg(dlg.m_bar.Text())
            .arg(dlg.m_bar.m_nPos.load())
            .arg(ReadFrameIndex(dlg.m_view.Frame()))
            .arg(lastWritten());
    };
    const auto endText = [&] {
        const std::size_t count = WrittenFrames(out, base).size();
        const std::string said = std::to_string(count) + " 枚を書き出しました: " + out.string();
        if (!stop)
            return QString::fromStdString(said);
        return QString::fromStdString(
            count == 0 ? std::string("中止: 画像は書き出していません")
                       : "中止: フレーム " + std::to_string(lastWritten()) + " まで " + said);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsIdle(dlg) && dlg.m_bar.Text() == endText() &&
                                  dlg.m_bar.m_nPos.load() == lastWritten() &&
                                  ReadFrameIndex(dlg.m_view.Frame()) == lastWritten(),
                              qPrintable(state()), kRunTimeoutMs);
    if (!stop)
        QCOMPARE(WrittenFrames(out, base), written);
    const int position = lastWritten();
    QCOMPARE(dlg.m_bar.ShownFrame(), position);
    QVERIFY(position < dlg.m_bar.m_nFrameCount.load());

    const fs::path single = m_dir / "after-run-single" / QTest::currentDataTag();
    fs::create_directories(single);
    Type(dlg, kIdOutDir, single.string());
    Click(dlg, kIdExportOne);
    QTRY_COMPARE(WrittenFrames(single, base), std::set<int>{position});
    QVERIFY(m_desktop.questions.empty());
}

QTEST_MAIN(RunTest)
#include "run_test.moc"
