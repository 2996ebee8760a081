/*
 * Drives the main window through the ways a movie can be loaded, by typed path, file picker and
 * drop, and checks what the window holds afterwards. The cases share the files initTestCase
 * writes, but each makes its own CKivaroDlg and, where a question or a file pick matters, gives it
 * a ScriptedDesktop that answers in place of the user. TypePath and Drop send their events
 * synchronously, so the window has handled them when they return. Several cases set the bar's
 * position by hand to a value other than 0, since a reload would put it back to 0.
 */
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/not_movies.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"
#include "scripted_desktop.h"

#include <QDropEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <future>
#include <thread>

namespace {

// The cast is unchecked, so id must name a line edit.
QLineEdit* Edit(CKivaroDlg& dlg, int id) {
    return static_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

// What a user does: click into the path field, type, and click elsewhere.
void TypePath(CKivaroDlg& dlg, const std::string& path) {
    QLineEdit* edit = Edit(dlg, kIdMoviePath);
    // The focus events are sent by hand, so the dialog need not be shown or active for the field
    // to be left and its path taken.
    QFocusEvent focusIn(QEvent::FocusIn);
    QCoreApplication::sendEvent(edit, &focusIn);
    edit->setText(QString::fromStdString(path));
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(edit, &focusOut);
}

void Drop(CKivaroDlg& dlg, const std::vector<std::filesystem::path>& files) {
    // sendEvent returns only after the event is handled, so mime on the stack outlives both events
    // that point to it.
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& file : files)
        urls.append(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    mime.setUrls(urls);
    // Qt delivers a drop only to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &drop);
}

// Takes the source for the length of this one expression and gives it back on return; while
// another thread holds it, this call waits.
bool MovieIsOpen(CKivaroDlg& dlg) {
    return dlg.g_cap.Acquire().IsOpened();
}

} // namespace

class LoadMovieTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void typedPathLoadsWholeMovie();
    void unchangedPathDoesNotReload();
    void letterCaseChangeReloads();
    void unopenableTypedPathClosesMovieSilently();
    void barSaysWhyATypedPathDidNotOpen_data();
    void barSaysWhyATypedPathDidNotOpen();
    void nonIntegerIntervalStillLoadsTypedPath();
    void filePickerLoadsOnlyAnotherFile();
    void cancelledFilePickerChangesNothing();
    void dropLoadsFirstFileOnly();
    void unopenableDropSaysWhyAndChangesNothing_data();
    void unopenableDropSaysWhyAndChangesNothing();
    void droppingLoadedPathDoesNothing();
    void longDroppedPathIsNotCut();
    void slowLoadShowsProgressAndKeepsTheWindowRunning_data();
    void slowLoadShowsProgressAndKeepsTheWindowRunning();

private:
    void ExpectLoaded(CKivaroDlg& dlg, const std::filesystem::path& movie, int frameCount);

    TempDir m_dir{"kivaro-load"};
    std::filesystem::path m_clip;  // 30 frames
    std::filesystem::path m_other; // 12 frames
};

// Runs once before the cases. The two movies differ in frame count, 30 and 12, so that the count
// tells which one was loaded. The other entries are a folder with a movie's name, a text, random
// bytes and a movie with sound only, each there to be refused.
void LoadMovieTest::initTestCase() {
    FixtureMovieOptions options;
    options.frameCount = 30;
    m_clip = WriteFixtureMovieIn(m_dir.Path(), "clip", options);
    options.frameCount = 12;
    m_other = WriteFixtureMovieIn(m_dir.Path(), "other", options);
    std::filesystem::create_directory(m_dir / "folder.mp4");
    std::ofstream(m_dir / "notes.txt") << "not a movie\n";
    WriteRandomBytes(m_dir / "random.mp4", 64 * 1024);
    WriteSoundOnlyMovie(m_dir / "sound.mkv");
}

// A failed check returns from this function only: the case is marked as failed but goes on after
// the call.
void LoadMovieTest::ExpectLoaded(CKivaroDlg& dlg, const std::filesystem::path& movie,
                                 int frameCount) {
    QCOMPARE(dlg.m_strMoviePath, movie.string());
    QCOMPARE(dlg.m_bar.m_nFrameCount.load(), frameCount);
    QCOMPARE(dlg.m_bar.m_nEnd.load(), frameCount);
    QCOMPARE(dlg.m_bar.m_nStart.load(), 0);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 0);
    // Polled while events run, because the picture may reach the view after the load is over.
    QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), 0);
    // The proposed folder sits beside the movie: /m/clip.avi gives /m/clip_images.
    const std::string proposed = (movie.parent_path() / movie.stem()).string() + "_images";
    QCOMPARE(Edit(dlg, kIdOutDir)->text().toStdString(), proposed);
    QCOMPARE(Edit(dlg, kIdMoviePath)->text().toStdString(), movie.string());
    QVERIFY(MovieIsOpen(dlg));
}

void LoadMovieTest::typedPathLoadsWholeMovie() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    TypePath(dlg, m_clip.string());
    ExpectLoaded(dlg, m_clip, 30);
    QCOMPARE(dlg.m_strPrevPath, m_clip.string());
    QVERIFY(desktop.questions.empty());
}

void LoadMovieTest::unchangedPathDoesNotReload() {
    CKivaroDlg dlg;
    TypePath(dlg, m_clip.string());
    // Markers that a reload would wipe: it would set the start and position to 0 and propose
    // clip_images again as the folder.
    dlg.m_bar.m_nStart = 3;
    dlg.m_bar.m_nPos = 7;
    Edit(dlg, kIdOutDir)->setText("/chosen");

    TypePath(dlg, m_clip.string());
    QCOMPARE(dlg.m_bar.m_nStart.load(), 3);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 7);
    QCOMPARE(dlg.m_strOutDir, std::string("/chosen"));
}

void LoadMovieTest::letterCaseChangeReloads() {
    CKivaroDlg dlg;
    TypePath(dlg, m_clip.string());
    dlg.m_bar.m_nPos = 7;
    // Relies on a file system that tells CLIP.avi from clip.avi; the failed open is the proof that
    // the path was not taken as the same one.
    const std::string shouted = (m_dir.Path() / "CLIP.avi").string();
    TypePath(dlg, shouted);
    QCOMPARE(dlg.m_strPrevPath, shouted);
    QVERIFY(!MovieIsOpen(dlg)); // no such file: the reload was tried
}

void LoadMovieTest::unopenableTypedPathClosesMovieSilently() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    TypePath(dlg, m_clip.string());
    dlg.m_bar.m_nPos = 4;
    const std::string outDir = dlg.m_strOutDir;

    const std::string missing = (m_dir.Path() / "missing.mp4").string();
    TypePath(dlg, missing);
    QVERIFY(!MovieIsOpen(dlg));
    QVERIFY(desktop.questions.empty());
    // The count and the position stay those of the closed movie, so a frame count above 0 does not
    // mean that a movie is open.
    QCOMPARE(dlg.m_bar.m_nFrameCount.load(), 30);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 4);
    // The old picture goes with the movie, and the bar says why.
    QVERIFY(dlg.m_view.Frame().empty());
    QCOMPARE(dlg.m_bar.Text(), QString("動画を開けません: missing.mp4（ファイルがありません）"));
    QCOMPARE(dlg.m_strOutDir, outDir);
    QCOMPARE(dlg.m_strPrevPath, missing);

    // Leaving the field again without editing does not retry.
    TypePath(dlg, missing);
    QVERIFY(desktop.questions.empty());
}

void LoadMovieTest::barSaysWhyATypedPathDidNotOpen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    // gone.mp4 is never written. folder.mp4 and random.mp4 carry a movie's extension, so the
    // reason has to come from what is on disk and not from the name.
    QTest::newRow("missing") << "gone.mp4"
                             << "動画を開けません: gone.mp4（ファイルがありません）";
    QTest::newRow("folder") << "folder.mp4"
                            << "動画を開けません: folder.mp4（フォルダです）";
    QTest::newRow("text") << "notes.txt"
                          << "動画を開けません: notes.txt（動画ファイルではありません）";
    QTest::newRow("random bytes") << "random.mp4"
                                  << "動画を開けません: random.mp4（動画ファイルではありません）";
    QTest::newRow("sound only") << "sound.mkv"
                                << "動画を開けません: sound.mkv（映像がありません）";
}

void LoadMovieTest::barSaysWhyATypedPathDidNotOpen() {
    QFETCH(QString, name);
    QFETCH(QString, said);
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    TypePath(dlg, m_clip.string());
    // Opened first, so that the closed state checked below is the work of the failed path and not
    // the state a new window starts in.
    QVERIFY(MovieIsOpen(dlg));

    TypePath(dlg, (m_dir / name.toStdString()).string());
    QVERIFY(!MovieIsOpen(dlg));
    QCOMPARE(dlg.m_bar.Text(), said);
    QVERIFY(desktop.questions.empty());
}

// The refused interval and the path are dealt with separately: one question is asked, the member
// keeps 60, and the movie loads all the same.
void LoadMovieTest::nonIntegerIntervalStillLoadsTypedPath() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    Edit(dlg, kIdInterval)->setText("sixty");
    TypePath(dlg, m_clip.string());
    QCOMPARE(desktop.questions.size(), std::size_t{1});
    QCOMPARE(desktop.questions[0].first, std::string("整数を入力してください。"));
    QCOMPARE(dlg.m_nInterval, 60);
    QCOMPARE(dlg.m_bar.m_nFrameCount.load(), 30);
    // The load pushed the members back, so the field shows the accepted interval.
    QCOMPARE(Edit(dlg, kIdInterval)->text(), QString("60"));
}

// The three picks are a first movie, the same one again and another one; position 9 survives the
// second pick, as the same path is not loaded again.
void LoadMovieTest::filePickerLoadsOnlyAnotherFile() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    desktop.pickedFile = m_clip.string();
    dlg.OnBrowseMovie();
    ExpectLoaded(dlg, m_clip, 30);

    dlg.m_bar.m_nPos = 9;
    Edit(dlg, kIdInterval)->setText("15");
    dlg.OnBrowseMovie();
    QCOMPARE(dlg.m_bar.m_nPos.load(), 9);
    // The picker pushes every member into its control: the typed interval is undone.
    QCOMPARE(Edit(dlg, kIdInterval)->text(), QString("60"));

    desktop.pickedFile = m_other.string();
    dlg.OnBrowseMovie();
    ExpectLoaded(dlg, m_other, 12);
}

void LoadMovieTest::cancelledFilePickerChangesNothing() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    TypePath(dlg, m_clip.string());
    dlg.m_bar.m_nPos = 5;
    desktop.pickedFile.reset();
    dlg.OnBrowseMovie();
    QCOMPARE(dlg.m_strMoviePath, m_clip.string());
    QCOMPARE(dlg.m_bar.m_nPos.load(), 5);
}

void LoadMovieTest::dropLoadsFirstFileOnly() {
    CKivaroDlg dlg;
    Drop(dlg, {m_other, m_clip});
    ExpectLoaded(dlg, m_other, 12);
}

void LoadMovieTest::unopenableDropSaysWhyAndChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    QTest::newRow("text") << "notes.txt"
                          << "動画を開けません: notes.txt（動画ファイルではありません）";
    QTest::newRow("folder") << "holiday"
                            << "動画を開けません: holiday（フォルダです）";
}

// The movie that was open stays open and where it was; the bar says why the
// dropped one did not replace it.
void LoadMovieTest::unopenableDropSaysWhyAndChangesNothing() {
    QFETCH(QString, name);
    QFETCH(QString, said);
    CKivaroDlg dlg;
    TypePath(dlg, m_clip.string());
    dlg.m_bar.m_nPos = 6;
    const std::filesystem::path dropped = m_dir / name.toStdString();
    // A name with a dot becomes a file and one without becomes a folder. initTestCase has already
    // written notes.txt, and this writes the same text over it.
    if (name.contains('.'))
        std::ofstream(dropped) << "not a movie\n";
    else
        std::filesystem::create_directories(dropped);

    Drop(dlg, {dropped});
    QCOMPARE(dlg.m_bar.Text(), said);
    QCOMPARE(dlg.m_strMoviePath, m_clip.string());
    QCOMPARE(Edit(dlg, kIdMoviePath)->text().toStdString(), m_clip.string());
    QCOMPARE(dlg.m_bar.m_nPos.load(), 6);
    QVERIFY(MovieIsOpen(dlg));
}

void LoadMovieTest::droppingLoadedPathDoesNothing() {
    CKivaroDlg dlg;
    Drop(dlg, {m_clip});
    dlg.m_bar.m_nPos = 8;
    Drop(dlg, {m_clip});
    QCOMPARE(dlg.m_bar.m_nPos.load(), 8);
}

void LoadMovieTest::longDroppedPathIsNotCut() {
    std::filesystem::path folder = m_dir.Path();
    // Four names of 80 letters give 320 characters before separators, past 260, while each single
    // name stays short enough for the file system.
    for (int level = 0; level < 4; ++level)
        folder /= std::string(80, static_cast<char>('a' + level));
    std::filesystem::create_directories(folder);
    const std::filesystem::path movie = folder / "deep.avi";
    std::filesystem::copy_file(m_other, movie);
    QVERIFY(movie.string().size() > 260);

    CKivaroDlg dlg;
    Drop(dlg, {movie});
    ExpectLoaded(dlg, movie, 12);
}

void LoadMovieTest::slowLoadShowsProgressAndKeepsTheWindowRunning_data() {
    QTest::addColumn<bool>("callOff");
    QTest::newRow("waited for") << false;
    QTest::newRow("called off") << true;
}

void LoadMovieTest::slowLoadShowsProgressAndKeepsTheWindowRunning() {
    QFETCH(bool, callOff);
    CKivaroDlg dlg;
    dlg.show();
    // Another holder keeps the source until the window has shown it is still
    // running, so that opening takes as long as a long movie's indexing would.
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&dlg, &held, released = release.get_future()] {
        MovieSource::Access cap = dlg.g_cap.Acquire();
        held.set_value();
        // Bounded only so that a window that froze fails rather than hangs.
        released.wait_for(std::chrono::minutes(1));
    });
    // Without this wait the load could get the source first and end with no progress to see.
    held.get_future().wait();

    // The window's own timers go on while the source is held: one finds the
    // progress shown, a later one lets the load end.
    QString shownText;
    bool releasedWithProgressShown = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!progress || !progress->isVisible() || releasedWithProgressShown)
            return;
        if (shownText.isEmpty()) {
            shownText = progress->labelText();
            return;
        }
        // Set before the click and the release, so that a later tick cannot set the promise again,
        // which would throw.
        releasedWithProgressShown = true;
        // Called off while the source is still held, so the load cannot finish before the click
        // counts.
        if (callOff)
            progress->findChild<QPushButton*>()->click();
        release.set_value();
    });
    watcher.start(20);
    // Does not return until the load has ended or been called off; the watcher ticks in the event
    // loop that runs inside it.
    TypePath(dlg, m_clip.string());
    watcher.stop();
    // Reached with the flag unset when the progress was not seen twice. The holder must be
    // released and joined before the checks, because a failed check returns at once and a
    // std::thread destroyed while joinable ends the program.
    if (!releasedWithProgressShown)
        release.set_value();
    holder.join();

    QCOMPARE(shownText, QString::fromUtf8("動画を読み込んでいます…"));
    QVERIFY(releasedWithProgressShown);
    QVERIFY(!QApplication::activeModalWidget());
    // No movie was loaded in this window before, so calling off leaves the count at 0 instead of
    // an earlier movie's.
    if (callOff) {
        QVERIFY(!MovieIsOpen(dlg));
        QCOMPARE(dlg.m_bar.m_nFrameCount.load(), 0);
        QCOMPARE(dlg.m_bar.Text(), QString("動画を開けません: clip.avi（読み込みを中止しました）"));
    } else {
        ExpectLoaded(dlg, m_clip, 30);
    }
}

QTEST_MAIN(LoadMovieTest)
#include "load_movie_test.moc"
