/*
 * Tests the export of the current frame as a single image, on the real window and fixture movies,
 * with a script in place of the message boxes that records each question. Prepare loads a movie
 * and fills in the output folder; a case then usually sets the bar's position and triggers the
 * export. The image is written after that call has returned, so files and failed reads or writes
 * are waited for with the QTRY macros, while refusals made beforehand are checked at once. The
 * cases share the movies but write to folders of their own.
 */
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "export/image_naming.h"
#include "export/image_settings.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/movie_holder.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"
#include "movie/movie_source.h"
#include "scripted_desktop.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <optional>

namespace {

namespace fs = std::filesystem;

// A missing folder gives an empty list, so a case can wait for one that is not made yet. Folders
// and temporary files inside are listed too, so the list equals a single image only when nothing
// else is left beside it. The order is the system's, which does not matter for the lists of one
// compared here.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files.push_back(entry.path());
    return files;
}

// A file that is missing or shorter than two bytes leaves zeros in `head` and so fails the check.
bool StartsWithJpegMarker(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[2] = {};
    in.read(reinterpret_cast<char*>(head), 2);
    return head[0] == 0xFF && head[1] == 0xD8;
}

// Loads `movie` and points the output field at `outDir`, as a user would.
void Prepare(CKivaroDlg& dlg, const fs::path& movie, const fs::path& outDir) {
    dlg.m_strMoviePath = movie.string();
    dlg.LoadMovie();
    // Comes after LoadMovie, because loading a movie puts a folder of its own into this field.
    static_cast<QLineEdit*>(dlg.GetDlgItem(kIdOutDir))
        ->setText(QString::fromStdString(outDir.string()));
}

} // namespace

class ExportOneTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void writesCurrentFrameTrimmed();
    void borderIsTheLoadedMoviesOwn();
    void eachFrameSizeLosesItsOwnBars();
    void secondPressRewritesSameFile();
    void createsMissingFolderOneLevel();
    void withoutMovieDoesNothing();
    void folderThatCannotBeMadeIsReported();
    void failedWriteIsReportedAndLosesNothing();
    void positionWithoutFrameIsReported();
    void unsafeExtensionIsRefused();
    void extensionComesFromSettingsFile();
    void settingsExtensionLosesItsDotOrIsRefused();
    void movieNameWithControlCharacterIsRefused();
    void aClickReturnsBeforeItsFrameIsRead();

private:
    TempDir m_dir{"kivaro-one"};
    fs::path m_race;  // 60 frames, 8 black rows at the top
    fs::path m_plain; // no black rows
    // Replaced by init() before each case, so a dialog has to take its services from it anew.
    ScriptedDesktop m_desktop;
};

// The two movies differ only in their black rows, so a difference in the height of the written
// images comes from the trimming alone.
void ExportOneTest::initTestCase() {
    FixtureMovieOptions options;
    options.frameCount = 60;
    options.blackTopRows = 8;
    m_race = WriteFixtureMovieIn(m_dir.Path(), "race", options);
    options.blackTopRows = 0;
    m_plain = WriteFixtureMovieIn(m_dir.Path(), "plain", options);
}

void ExportOneTest::init() {
    // A fresh script has no recorded questions, so that a count of one in a case means that case's
    // own.
    m_desktop = ScriptedDesktop();
}

void ExportOneTest::writesCurrentFrameTrimmed() {
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    const fs::path out = m_dir / "out-trim";
    Prepare(dlg, m_race, out);
    // Set on the bar directly, which does not move the view. At the end the view still shows frame
    // 0 while the file holds 42: the export goes by the bar's position, not by the picture on
    // show.
    dlg.m_bar.m_nPos = 42;
    dlg.OnExportOne();

    const fs::path image = out / "race_000042.jpg";
    QTRY_COMPARE(FilesIn(out), std::vector<fs::path>{image});
    QVERIFY(StartsWithJpegMarker(image));
    const cv::Mat written = cv::imread(image.string());
    // The movie's black rows at the top go, and only they.
    QCOMPARE(written.cols, 320);
    QCOMPARE(written.rows, 240 - 8);
    QCOMPARE(ReadFrameIndex(written), 42);
    QVERIFY(m_desktop.questions.empty());
    // The status line names the file; nothing else visible changes.
    QTRY_COMPARE(dlg.m_bar.Text(), QString::fromStdString("書き出しました: " + image.string()));
    QCOMPARE(dlg.m_bar.m_nPos.load(), 42);
    QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), 0);
}

// The border is measured once per loaded movie, never carried over to the next.
void ExportOneTest::borderIsTheLoadedMoviesOwn() {
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    dlg.show();
    const fs::path out = m_dir / "out-own-border";
    // The movie with black rows comes before and after the one without, in the same window. A
    // border kept from the movie before would show either way: as 232 rows instead of 240, or as
    // 240 instead of 232.
    for (const auto& [movie, rows] :
         {std::pair{m_race, 232}, std::pair{m_plain, 240}, std::pair{m_race, 232}}) {
        Prepare(dlg, movie, out);
        dlg.m_bar.m_nPos = 30;
        QTest::mouseClick(dlg.GetDlgItem(kIdExportOne), Qt::LeftButton);
        const fs::path image = out / (movie.stem().string() + "_000030.jpg");
        QTRY_VERIFY(fs::exists(image));
        QCOMPARE(cv::imread(image.string()).size(), cv::Size(320, rows));
        // The third round writes the same name as the first, and a file left over would end its
        // wait too early.
        fs::remove(image);
    }
}

// A movie joined from a letterboxed recording and a pillarboxed one of
// another size: each frame loses the bars of its own size, as in a series.
void ExportOneTest::eachFrameSizeLosesItsOwnBars() {
    FixtureMovieOptions options;
    options.frameCount = 48;
    const fs::path joined =
        WriteTranscodedMovieIn(m_dir.Path(), "joined", TranscodedKind::ResizedTs, options);
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    dlg.show();
    const fs::path out = m_dir / "out-resized";
    Prepare(dlg, joined, out);
    // A late frame, an early one and the late one again, with no loading in between, so that bars
    // measured for one size cannot go unnoticed on the other.
    for (const int frame : {41, 3, 41}) {
        dlg.m_bar.m_nPos = frame;
        QTest::mouseClick(dlg.GetDlgItem(kIdExportOne), Qt::LeftButton);
        const fs::path image = out / ImageFileName("joined", frame, "jpg");
        QTRY_VERIFY(fs::exists(image));
        const cv::Mat written = cv::imread(image.string());
        // Both parts come down to the fixture's own size once their bars are gone, whichever sides
        // those were on.
        QCOMPARE(written.size(), cv::Size(options.width, options.height));
        QCOMPARE(ReadFrameIndex(written), frame);
        fs::remove(image);
    }
}

void ExportOneTest::secondPressRewritesSameFile() {
    const fs::path out = m_dir / "out-twice";
    {
        CKivaroDlg dlg;
        dlg.SetDesktop(m_desktop.Services());
        Prepare(dlg, m_race, out);
        dlg.m_bar.m_nPos = 0;
        dlg.OnExportOne();
        // Pressed again without letting events run in between, so the first image may still be on
        // its way when the second is asked for.
        dlg.OnExportOne();
    }
    // Both are written before the window goes.
    QVERIFY(m_desktop.questions.empty());
    QCOMPARE(FilesIn(out), std::vector<fs::path>{out / "race_000000.jpg"});
    QCOMPARE(ReadFrameIndexFromFile(out / "race_000000.jpg"), 0);
}

void ExportOneTest::createsMissingFolderOneLevel() {
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    const fs::path out = m_dir / "made-here";
    Prepare(dlg, m_race, out);
    dlg.m_bar.m_nPos = 3;
    dlg.OnExportOne();
    QTRY_COMPARE(FilesIn(out), std::vector<fs::path>{out / "race_000003.jpg"});
    QVERIFY(m_desktop.questions.empty());

    // Here the parent is missing as well. Only the last level may be created, so the export has to
    // stop without making either, and the message names the whole folder asked for.
    const fs::path deeper = m_dir / "missing-parent" / "out";
    Prepare(dlg, m_race, deeper);
    dlg.OnExportOne();
    QVERIFY(!fs::exists(m_dir / "missing-parent"));
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    QCOMPARE(m_desktop.questions[0].first, "出力先フォルダが開けません:\n" + deeper.string() +
                                               "\nその上のフォルダがありません。");
}

void ExportOneTest::withoutMovieDoesNothing() {
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    const fs::path out = m_dir / "never-made";
    // The output folder is filled in, so that the missing movie is the only reason left for
    // nothing to happen.
    static_cast<QLineEdit*>(dlg.GetDlgItem(kIdOutDir))
        ->setText(QString::fromStdString(out.string()));
    dlg.OnExportOne();
    QVERIFY(!fs::exists(out));
    QVERIFY(m_desktop.questions.empty());
}

void ExportOneTest::folderThatCannotBeMadeIsReported() {
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    const fs::path notAFolder = m_dir / "plain-file";
    // A plain file takes the folder's place, so the folder can be neither used nor created.
    std::ofstream(notAFolder) << "x";
    Prepare(dlg, m_race, notAFolder);
    dlg.OnExportOne();
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    QCOMPARE(m_desktop.questions[0].first, "出力先フォルダが開けません:\n" + notAFolder.string() +
                                               "\n同じ名前のファイルがあります。");
    // The file in the way must survive the attempt.
    QVERIFY(fs::is_regular_file(notAFolder));
}

void ExportOneTest::failedWriteIsReportedAndLosesNothing() {
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    const fs::path out = m_dir / "out-blocked";
    // A folder where the image should go makes the write fail, even as root.
    fs::create_directories(out / "race_000007.jpg" / "kept");
    Prepare(dlg, m_race, out);
    dlg.m_bar.m_nPos = 7;
    dlg.OnExportOne();
    QTRY_COMPARE(m_desktop.questions.size(), std::size_t{1});
    // Looks only for the image's path, so the rest of the message may be worded freely.
    QVERIFY(m_desktop.questions[0].first.find((out / "race_000007.jpg").string()) !=
            std::string::npos);
    // The folder in the way is not empty, and what it holds must still be there after the failed
    // write.
    QVERIFY(fs::is_directory(out / "race_000007.jpg" / "kept"));
    // Nothing was written, and the status line does not say otherwise.
    QVERIFY(!dlg.m_bar.Text().startsWith("書き出しました"));
}

void ExportOneTest::positionWithoutFrameIsReported() {
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    const fs::path out = m_dir / "out-end";
    Prepare(dlg, m_race, out);
    // The frames run from 0 to 59, so position 60 is one past the last and has no picture. The
    // message has to name that number.
    dlg.m_bar.m_nPos = dlg.m_bar.m_nFrameCount.load();
    dlg.OnExportOne();
    QTRY_COMPARE(m_desktop.questions.size(), std::size_t{1});
    QVERIFY(m_desktop.questions[0].first.find("60") != std::string::npos);
    // Holds whether the output folder was created or not; what matters is that no file is in it.
    QVERIFY(FilesIn(out).empty());
}

void ExportOneTest::unsafeExtensionIsRefused() {
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    const fs::path out = m_dir / "out-unsafe";
    Prepare(dlg, m_race, out);
    // Set on the window directly, past the reading of any settings, so the export itself has to
    // refuse it. With its levels of ".." the name would lead out of the output folder, and the
    // refusal must come before that folder is made.
    dlg.g_strImageExt = "../../escape";
    dlg.OnExportOne();
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    QVERIFY(m_desktop.questions[0].first.find("settings.ini") != std::string::npos);
    QVERIFY(!fs::exists(out));
}

void ExportOneTest::extensionComesFromSettingsFile() {
    const fs::path home = fs::current_path();
    // The window takes its settings from the current folder while it is constructed. The current
    // folder belongs to the whole process, so it is changed only around the constructor. The file
    // is gone before the export, which shows that the window kept the value.
    fs::current_path(m_dir.Path());
    // Only the first line counts, and its carriage return must not end up in the name: the image
    // is "race_000005.png".
    std::ofstream(m_dir / "settings.ini") << "png\r\nbmp\r\n";
    CKivaroDlg dlg;
    fs::current_path(home);
    fs::remove(m_dir / "settings.ini");

    dlg.SetDesktop(m_desktop.Services());
    const fs::path out = m_dir / "out-png";
    Prepare(dlg, m_race, out);
    dlg.m_bar.m_nPos = 5;
    dlg.OnExportOne();
    QTRY_COMPARE(FilesIn(out), std::vector<fs::path>{out / "race_000005.png"});
    QCOMPARE(ReadFrameIndexFromFile(out / "race_000005.png"), 5);
}

void ExportOneTest::settingsExtensionLosesItsDotOrIsRefused() {
    struct Case {
        const char* firstLine;
        const char* written; // none: refused
    };
    // One leading dot is dropped, so ".png" works like "png". A space, as in "jpg rm", or a dot
    // further in, as in "tar.gz", gets the extension refused.
    for (const Case& test :
         {Case{".png", "race_000005.png"}, Case{"jpg rm", nullptr}, Case{"tar.gz", nullptr}}) {
        const fs::path home = fs::current_path();
        fs::current_path(m_dir.Path());
        std::ofstream(m_dir / "settings.ini") << test.firstLine << "\n";
        CKivaroDlg dlg;
        fs::current_path(home);
        fs::remove(m_dir / "settings.ini");
        // init() runs once for the whole case and not for each round, so the questions of the
        // round before are dropped here.
        m_desktop = ScriptedDesktop();
        dlg.SetDesktop(m_desktop.Services());
        const fs::path out = m_dir / "out-settings";
        // The rounds share this folder. Left from the first round, it would break the check that a
        // refused extension creates none.
        fs::remove_all(out);
        Prepare(dlg, m_race, out);
        dlg.m_bar.m_nPos = 5;

        dlg.OnExportOne();

        if (test.written) {
            QTRY_COMPARE(FilesIn(out), std::vector<fs::path>{out / test.written});
            QVERIFY(m_desktop.questions.empty());
        } else {
            QCOMPARE(m_desktop.questions.size(), std::size_t{1});
            // The message quotes the line as it stood in the file.
            QCOMPARE(m_desktop.questions[0].first, UnsafeImageExtMessage(test.firstLine));
            QVERIFY(!fs::exists(out));
        }
    }
}

// Image names that would hold a line feed are refused, whichever button asks,
// in the words kivaro-export uses for such a movie.
void ExportOneTest::movieNameWithControlCharacterIsRefused() {
    // Image names begin with the movie's name without its extension, so the line feed in
    // "nl\nname" would pass into each of them.
    const fs::path movie = m_dir / "nl\nname.mp4";
    fs::copy_file(m_race, movie, fs::copy_options::overwrite_existing);
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    dlg.show();
    const fs::path out = m_dir / "out-control";
    Prepare(dlg, movie, out);
    for (const int button : {kIdExportOne, kIdStart}) {
        // Cleared for each button, so that the count below is for this click alone.
        m_desktop.questions.clear();
        auto* const pushButton = static_cast<QPushButton*>(dlg.GetDlgItem(button));
        // A disabled button would ignore the click, and the missing folder below would then prove
        // nothing.
        QVERIFY(pushButton->isEnabled());

        QTest::mouseClick(pushButton, Qt::LeftButton);

        QCOMPARE(m_desktop.questions.size(), std::size_t{1});
        QCOMPARE(m_desktop.questions[0].first, ControlCharacterNameMessage("nl\nname"));
        QVERIFY(!fs::exists(out));
        // An enabled stop button would mean that a run had started despite the refusal.
        QVERIFY(!dlg.GetDlgItem(kIdStop)->isEnabled());
    }
}

// The view's reader holds the movie for a frame: the click neither waits for
// it nor reads the movie on the window's thread; the image comes once it is free.
void ExportOneTest::aClickReturnsBeforeItsFrameIsRead() {
    CKivaroDlg dlg;
    dlg.SetDesktop(m_desktop.Services());
    dlg.show();
    const fs::path out = m_dir / "out-later";
    Prepare(dlg, m_race, out);
    // Waits until the view has its first frame, so that the load is over before the movie is held.
    QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), 0);
    QTest::keyClick(&dlg.m_bar, Qt::Key_End);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 59);
    // Stands in for the view's reader and keeps the movie until reset() below; it is an optional
    // so that it can be let go in the middle of the case.
    std::optional<MovieHolder> reader(std::in_place, dlg.g_cap);
    QTest::mouseClick(dlg.GetDlgItem(kIdExportOne), Qt::LeftButton);
    // Checked without waiting: the click has returned while the movie is still held, so no image
    // can be there yet.
    QVERIFY(FilesIn(out).empty());
    // The window goes on meanwhile.
    QTest::mouseClick(dlg.GetDlgItem(kIdStepBack), Qt::LeftButton);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 58);

    reader.reset();
    // The position has moved to 58 by now, yet the image is of 59: the frame is settled when the
    // button is pressed, not when the movie becomes free.
    const fs::path image = out / "race_000059.jpg";
    QTRY_COMPARE(FilesIn(out), std::vector<fs::path>{image});
    QCOMPARE(ReadFrameIndexFromFile(image), 59);
    QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), 58);
}

QTEST_MAIN(ExportOneTest)
#include "export_one_test.moc"
