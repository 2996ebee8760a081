/*
 * Drives the window through one whole session, from typing a movie's path to the images of a
 * finished run, with the desktop's services scripted. Each step is checked before the next, since
 * later ones build on it: the markers set by mouse decide which frames the series holds, and the
 * single image written first gives the run something to ask about. The fixture's frames show their
 * own number, which tells what the view or a file really holds.
 */
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "controls/bar_mouse.h"
#include "export/image_settings.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "scripted_desktop.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <opencv2/imgcodecs.hpp>
#include <set>

namespace {

namespace fs = std::filesystem;

void Click(CKivaroDlg& dlg, int id) {
    QTest::mouseClick(dlg.GetDlgItem(id), Qt::LeftButton);
}

// Images only: a write leaves a hidden temporary file beside them for a moment.
std::set<int> ImagesIn(const fs::path& folder) {
    std::set<int> frames;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.'))
            continue;
        // Drops the 5 characters of "clip_" and the 4 of ".jpg": "clip_000035.jpg" has 15, so 6
        // digits are left and read as 35.
        const int named = std::stoi(name.substr(5, name.size() - 9)); // clip_NNNNNN.jpg
        // A file whose picture shows another frame than its name says counts as -1, which no
        // expected set contains.
        frames.insert(ReadFrameIndexFromFile(entry.path()) == named ? named : -1);
    }
    return frames;
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void userLoadsMarksAndExports();

private:
    TempDir m_dir{"kivaro-e2e"};
};

void EndToEndTest::userLoadsMarksAndExports() {
    FixtureMovieOptions options;
    options.frameCount = 120;
    options.blackTopRows = 16;
    const fs::path movie = WriteFixtureMovieIn(m_dir.Path(), "clip", options);
    const fs::path out = m_dir / "clip_images";

    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    desktop.answer = PromptAnswer::Yes;
    dlg.SetDesktop(desktop.Services());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    // Type the path and leave the field.
    auto* path = static_cast<QLineEdit*>(dlg.GetDlgItem(kIdMoviePath));
    path->setFocus();
    QTRY_VERIFY(path->hasFocus());
    QTest::keyClicks(path, QString::fromStdString(movie.string()));
    dlg.GetDlgItem(kIdInterval)->setFocus();
    QTRY_COMPARE(dlg.m_bar.m_nFrameCount.load(), 120);
    QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), 0);
    // Nobody typed this: loading the movie filled in a folder beside it, named after it.
    QCOMPARE(static_cast<QLineEdit*>(dlg.GetDlgItem(kIdOutDir))->text().toStdString(),
             out.string());

    // Move the current line out of the way, then mark frames 20 to 80.
    BarMouse mouse(dlg.m_bar);
    // The current line and the start marker both lie at the left end. This press takes the line,
    // which leaves the marker free for the next press there.
    mouse.Press(0);
    mouse.Drag(XForFrame(dlg.m_bar, 50));
    mouse.Release(XForFrame(dlg.m_bar, 50));
    QCOMPARE(dlg.m_bar.m_nPos.load(), 50);
    QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), 50);
    mouse.Press(0);
    mouse.Drag(XForFrame(dlg.m_bar, 20));
    mouse.Release(XForFrame(dlg.m_bar, 20));
    // The end marker starts at the frame count, 120, one past the last frame.
    const int endX = *dlg.m_bar.FrameToX(120);
    mouse.Press(endX);
    mouse.Drag(XForFrame(dlg.m_bar, 80));
    mouse.Release(XForFrame(dlg.m_bar, 80));
    QCOMPARE(dlg.m_bar.m_nStart.load(), 20);
    QCOMPARE(dlg.m_bar.m_nEnd.load(), 80);

    // One frame, then a series at interval 15 in playback mode; the clearing
    // question is answered Yes, so the single image goes first.
    Click(dlg, kIdStepForward);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 51);
    Click(dlg, kIdExportOne);
    QTRY_COMPARE(ImagesIn(out), std::set<int>{51});

    auto* interval = static_cast<QLineEdit*>(dlg.GetDlgItem(kIdInterval));
    // Selected first, so that typing replaces the old interval instead of adding digits to it.
    interval->selectAll();
    QTest::keyClicks(interval, "15");
    QTest::mouseClick(dlg.GetDlgItem(kIdSkipPlayback), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, 5));
    QVERIFY(!static_cast<QCheckBox*>(dlg.GetDlgItem(kIdSkipPlayback))->isChecked());
    Click(dlg, kIdStart);
    // The button stays disabled for the length of the run, so its coming back marks the end.
    QVERIFY(!dlg.GetDlgItem(kIdStart)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(dlg.GetDlgItem(kIdStart)->isEnabled(), 60000);

    QCOMPARE(desktop.questions.size(), std::size_t{1});
    QCOMPARE(desktop.questions[0].second, PromptButtons::YesNoCancel);
    // The end marker is exclusive: 20, 35, 50 and 65 lie before 80, and 80 itself, the next step,
    // is left out. Frame 51 went with the clearing.
    QCOMPARE(ImagesIn(out), (std::set<int>{20, 35, 50, 65}));
    // The run ends on its last image, and the view shows it.
    QCOMPARE(dlg.m_bar.m_nPos.load(), 65);
    QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), 65);
    QCOMPARE(dlg.m_bar.Text(), QString::fromStdString("4 枚を書き出しました: " + out.string()));
    QCOMPARE(cv::imread((out / "clip_000035.jpg").string()).size(), cv::Size(320, 240 - 16));
}

QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
