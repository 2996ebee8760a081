// The application object as main makes it: one per case, each with its own
// command line, so no QApplication exists outside a case.
#include "app/about_dlg.h"
#include "app/control_ids.h"
#include "app/kivaro_app.h"
#include "app/kivaro_dlg.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/temp_dir.h"
#include "outdir/confirm_clear_out_dir.h"
#include "platform/desktop.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// argc and argv for an application object, alive as long as it is.
class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> words) : m_words(std::move(words)) {
        // The program's name goes in first, as argv[0]. The pointers are taken only afterwards,
        // because the insertion moves the strings; the closing null pointer is not counted in
        // m_argc.
        m_words.insert(m_words.begin(), "kivaro");
        for (std::string& word : m_words)
            m_argv.push_back(word.data());
        m_argv.push_back(nullptr);
        m_argc = static_cast<int>(m_words.size());
    }

    // Handed out by reference, because Qt's application objects keep a reference to argc and not a
    // copy.
    int& Argc() { return m_argc; }
    char** Argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_argv;
    int m_argc = 0;
};

// An icon named after a file that is not there is not null, yet draws nothing.
bool IsDrawn(const QIcon& icon) {
    return !icon.pixmap(32, 32).isNull();
}

// Null while there is no main window, so RunUntilSettled asks again at each look instead of
// keeping a pointer.
CKivaroDlg* MainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<CKivaroDlg*>(window))
            return dlg;
    return nullptr;
}

// The main window once the program waits for the user in that window alone.
struct SettledWindow {
    std::string pathField;
    // Stays -1 when the window was never read, which cannot be mistaken for the 0 of a window
    // without a movie.
    int frameCount = -1;
    QStringList messages; // message boxes that came up on the way, closed unanswered
};

// Starts the program and watches it from timer callbacks that run inside its own event loops. Each
// look closes the message boxes that are up and notes their text. Once the window exists and no
// nested loop runs, the look reads the window and rejects it. The callbacks hold `seen` and `look`
// by reference, so InitInstance must not return before the last look has run.
SettledWindow RunUntilSettled(CKivaroApp& app) {
    SettledWindow seen;
    std::function<void()> look = [&seen, &look] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box && box->isVisible()) {
                seen.messages << box->text();
                // Closing the box ends the loop it blocks in, so that the program can go on
                // towards its window.
                box->done(0);
            }
        }
        // A load waits in an event loop of its own, nested in the window's.
        CKivaroDlg* dlg = MainWindow();
        // The level is 1 while only the window's own loop runs and 2 or more during a load; the
        // next look then comes 10 ms later.
        if (!dlg || QThread::currentThread()->loopLevel() > 1) {
            QTimer::singleShot(10, look);
            return;
        }
        seen.pathField =
            static_cast<QLineEdit*>(dlg->GetDlgItem(kIdMoviePath))->text().toStdString();
        seen.frameCount = dlg->m_bar.m_nFrameCount;
        dlg->reject();
    };
    // The first look goes behind whatever the program queues as its window comes up.
    QTimer::singleShot(0, [&look] { QTimer::singleShot(0, look); });
    app.InitInstance();
    return seen;
}

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void everyWindowCarriesTheIcon();
    void promptButtonsAreJapanese();
    void enterAtTheClearingQuestionKeepsTheImages();
    void moviePickerOpensWhereAskedInJapanese();
    void commandLineMovieLoadsAsDropped_data();
    void commandLineMovieLoadsAsDropped();

private:
    TempDir m_dir{"kivaro-app"};
    std::filesystem::path m_clip; // 30 frames, in clips/
    // Taken when the test object is built, before a case has changed the current folder.
    QString m_startFolder = QDir::currentPath();
};

void ApplicationTest::initTestCase() {
    std::filesystem::create_directories(m_dir / "clips");
    std::filesystem::create_directories(m_dir / "work");
    // Links in the temporary folder's path are resolved here, so that later cases can compare this
    // path as text with what the program shows.
    m_clip = std::filesystem::canonical(WriteFixtureMovieIn(m_dir / "clips", "clip", {}));
}

// QtTest calls this after each case and each data row, a failed one too, so that the folder set by
// one does not decide how the next resolves relative paths.
void ApplicationTest::cleanup() {
    QDir::setCurrent(m_startFolder);
}

void ApplicationTest::everyWindowCarriesTheIcon() {
    CommandLine line({});
    CKivaroApp app(line.Argc(), line.Argv());
    QVERIFY(IsDrawn(QApplication::windowIcon()));

    CAboutDlg about;
    QVERIFY(IsDrawn(about.windowIcon()));
    const QList<QLabel*> labels = about.findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](const QLabel* label) { return !label->pixmap().isNull(); }));

    // Nothing here gives the box an icon: Qt falls back to the application's for a window without
    // its own.
    QMessageBox box;
    QVERIFY(IsDrawn(box.windowIcon()));
}

void ApplicationTest::promptButtonsAreJapanese() {
    CommandLine line({});
    CKivaroApp app(line.Argc(), line.Argv());
    // Looks the caption up in the context Qt uses for its standard buttons, so a missing
    // translation shows here before a box is opened.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString("はい(&Y)"));

    QStringList captions;
    // Queued before the question is asked, since prompt() blocks until the box closes. The
    // callback runs in the box's own event loop, and its click on No is what lets prompt() return.
    QTimer::singleShot(0, [&captions] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            captions << box->button(button)->text();
        box->button(QMessageBox::No)->click();
    });
    const PromptAnswer answer =
        QtDesktop(nullptr).prompt("画像を削除しますか？", PromptButtons::YesNoCancel);
    QCOMPARE(captions, QStringList({"はい(&Y)", "いいえ(&N)", "キャンセル"}));
    QCOMPARE(answer, PromptAnswer::No);
}

void ApplicationTest::enterAtTheClearingQuestionKeepsTheImages() {
    CommandLine line({});
    CKivaroApp app(line.Argc(), line.Argv());
    const std::filesystem::path out = m_dir / "old_images";
    // The question is about a run that writes webp, but the folder also holds a jpg and, one level
    // down, an image with its extension in capitals.
    const std::vector<std::string> images{"clip_000000.webp", "a.jpg", "holiday/IMG_0001.JPG"};
    for (const std::string& image : images) {
        std::filesystem::create_directories((out / image).parent_path());
        std::ofstream(out / image) << "an image of an earlier run";
    }

    QString shown;
    QString pressed;
    // A repeating timer, not a single shot: the box can be the active modal widget before any
    // widget has the focus, and the key needs one to go to.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QWidget* focus = QApplication::focusWidget();
        if (!box || !focus)
            return;
        poll.stop();
        shown = box->text();
        // Sent to the widget with the focus, as from a keyboard, so the box itself decides which
        // button Enter presses.
        QTest::keyClick(focus, Qt::Key_Return);
        if (box->clickedButton())
            pressed = box->clickedButton()->text();
        // A box that Enter left open would hold the test for ever.
        if (box->isVisible())
            box->button(QMessageBox::Cancel)->click();
    });
    poll.start(5);
    const Prompt messageBox = QtDesktop(nullptr).prompt;
    std::optional<PromptAnswer> answer;
    // The real message box is wrapped only to keep its answer. The function returns whether the
    // run goes on, and that alone would not tell that the answer was No.
    const bool goOn = ConfirmClearOutDir(out.string(), "webp",
                                         [&](const std::string& text, PromptButtons buttons) {
                                             answer = messageBox(text, buttons);
                                             return *answer;
                                         });

    QVERIFY2(shown.contains(QString::fromStdString(out.string())), qPrintable(shown));
    QCOMPARE(pressed, QString("いいえ(&N)"));
    // An optional that was never set compares unequal, so this fails too when no question was
    // asked.
    QVERIFY(answer == PromptAnswer::No);
    // No keeps the images but does not stop the run; both must hold together.
    QVERIFY(goOn);
    for (const std::string& image : images)
        QVERIFY2(std::filesystem::is_regular_file(out / image), image.c_str());
}

void ApplicationTest::moviePickerOpensWhereAskedInJapanese() {
    CommandLine line({});
    CKivaroApp app(line.Argc(), line.Argv());
    const QString folder = QString::fromStdString(m_clip.parent_path().string());
    const QString clip = QString::fromStdString(m_clip.string());

    QString title;
    QString shownFolder;
    QStringList filters;
    // Runs inside the picker's own event loop, while pickOpenFile waits. The values are copied out
    // before the click on Open, because the dialog may be gone once the call has returned.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        title = picker->windowTitle();
        shownFolder = picker->directory().absolutePath();
        filters = picker->nameFilters();
        picker->selectFile(clip);
        picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    });
    const std::optional<std::string> chosen = QtDesktop(nullptr).pickOpenFile(folder.toStdString());
    QCOMPARE(title, QString("開く"));
    QCOMPARE(shownFolder, folder);
    // A filter text for Qt joins its entries with ";;", while the dialog gives them back as a
    // list.
    QCOMPARE(filters, QString::fromStdString(MoviePickerFilter()).split(";;"));
    QCOMPARE(chosen, std::optional<std::string>(m_clip.string()));
}

// Each row is a command line and whether it should load the movie. The case runs in work/, so
// "../clips/clip.avi" leads from there to the movie in clips/, while "." names a folder that
// exists but is no movie.
void ApplicationTest::commandLineMovieLoadsAsDropped_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("loads");
    QTest::newRow("relative to the current folder") << QStringList{"../clips/clip.avi"} << true;
    QTest::newRow("absolute") << QStringList{QString::fromStdString(m_clip.string())} << true;
    QTest::newRow("missing file") << QStringList{"../clips/gone.avi"} << false;
    QTest::newRow("not a movie") << QStringList{"."} << false;
    QTest::newRow("none") << QStringList{} << false;
}

void ApplicationTest::commandLineMovieLoadsAsDropped() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, loads);
    // Set before the application object is made, as a shell would have it, so that relative
    // arguments are resolved from work/ throughout.
    QDir::setCurrent(QString::fromStdString((m_dir / "work").string()));
    std::vector<std::string> words;
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    CommandLine line(words);
    CKivaroApp app(line.Argc(), line.Argv());

    const SettledWindow seen = RunUntilSettled(app);
    // No row may bring up a message box. An argument that does not load leaves the path field
    // empty and the bar at 0 frames, just as no argument does.
    QCOMPARE(seen.messages, QStringList());
    QCOMPARE(seen.pathField, loads ? m_clip.string() : std::string());
    QCOMPARE(seen.frameCount, loads ? 30 : 0);
}

QTEST_APPLESS_MAIN(ApplicationTest)
#include "application_test.moc"
