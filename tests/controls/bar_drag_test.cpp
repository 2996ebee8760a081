#include "bar_mouse.h"
#include "controls/bar_ctrl.h"

#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A client area of 200 x 25 inside the border, so the window is 202 wide.
// 100 frames: frame f lies at client x 2f; client x reads back as x / 202 * 100.
void SetUpBar(BarCtrl& bar) {
    bar.resize(202, 27);
    bar.SetRange(20, 80, 100); // start at x 40, end at x 160
    bar.m_nPos = 50;           // line at x 100
}

} // namespace

class BarDragTest : public QObject {
    Q_OBJECT
private slots:
    void mappingsUseClientAndWindowWidths();
    void dragMovesWhatWasPressed_data();
    void dragMovesWhatWasPressed();
    void withoutFramesNothingIsDragged();
    void cursorFollowsTheOuterEdge_data();
    void cursorFollowsTheOuterEdge();
    void heldButtonKeepsTheCursor();
    void withoutFramesCursorStaysArrow();
    void moveWithoutButtonEndsALostDrag();
    void modalWindowEndsTheDrag();
};

void BarDragTest::mappingsUseClientAndWindowWidths() {
    BarCtrl bar;
    bar.resize(102, 27);
    QCOMPARE(bar.contentsRect().width(), 100);
    bar.SetRange(0, 100, 100);
    QCOMPARE(bar.FrameToX(29), 28);
    QCOMPARE(bar.FrameToX(50), 50);
    QCOMPARE(bar.XToFrame(50), 49);
    QCOMPARE(bar.XToFrame(102), 100);
}

void BarDragTest::dragMovesWhatWasPressed_data() {
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("moveX");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("pos");
    QTest::addColumn<bool>("seekPending");
    QTest::newRow("start marker") << 40 << 100 << 49 << 80 << 50 << false;
    QTest::newRow("start marker beyond the right end") << 40 << 500 << 247 << 80 << 50 << false;
    QTest::newRow("start marker beyond the left end") << 40 << -50 << 0 << 80 << 50 << false;
    QTest::newRow("end marker") << 160 << 120 << 20 << 59 << 50 << false;
    QTest::newRow("end marker beyond the left end") << 160 << -50 << 20 << -24 << 50 << false;
    QTest::newRow("end marker beyond the right end") << 160 << 500 << 20 << 100 << 50 << false;
    QTest::newRow("line") << 100 << 30 << 20 << 80 << 14 << true;
    QTest::newRow("line beyond the right end") << 100 << 500 << 20 << 80 << 99 << true;
    QTest::newRow("line beyond the left end") << 100 << -50 << 20 << 80 << 0 << true;
    QTest::newRow("line pressed 9 px beside it") << 109 << 30 << 20 << 80 << 14 << true;
    // Away from every mark the line jumps to the press and follows.
    QTest::newRow("nothing within 9 px") << 130 << 10 << 20 << 80 << 4 << true;
}

void BarDragTest::dragMovesWhatWasPressed() {
    QFETCH(int, pressX);
    QFETCH(int, moveX);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, pos);
    QFETCH(bool, seekPending);
    BarCtrl bar;
    SetUpBar(bar);
    BarMouse mouse(bar);

    mouse.Press(pressX);
    mouse.Drag((pressX + moveX) / 2);
    mouse.Drag(moveX);
    mouse.Release(moveX);

    QCOMPARE(bar.m_nStart.load(), start);
    QCOMPARE(bar.m_nEnd.load(), end);
    QCOMPARE(bar.m_nPos.load(), pos);
    QCOMPARE(bar.m_nFrameCount.load(), 100);
    // Only the line asks for a delayed seek, and the release leaves it pending.
    QCOMPARE(bar.SeekTimer().isActive(), seekPending);

    // After the release, moves drag nothing.
    mouse.Hover(5);
    mouse.Drag(190);
    QCOMPARE(bar.m_nStart.load(), start);
    QCOMPARE(bar.m_nEnd.load(), end);
    QCOMPARE(bar.m_nPos.load(), pos);
}

void BarDragTest::withoutFramesNothingIsDragged() {
    BarCtrl bar;
    bar.resize(202, 27);
    BarMouse mouse(bar);
    mouse.Press(0);
    mouse.Drag(150);
    mouse.Release(150);
    QCOMPARE(bar.m_nStart.load(), 0);
    QCOMPARE(bar.m_nEnd.load(), 0);
    QCOMPARE(bar.m_nPos.load(), 0);
    QVERIFY(!bar.SeekTimer().isActive());
}

void BarDragTest::cursorFollowsTheOuterEdge_data() {
    QTest::addColumn<int>("clientX");
    QTest::addColumn<bool>("resize");
    // The cursor test counts from the outer edge of the border, one more than
    // the client x that a press uses: the zones sit one pixel further left.
    QTest::newRow("10 px left of the line") << 90 << true;
    QTest::newRow("11 px left of the line") << 89 << false;
    QTest::newRow("8 px right of the line") << 108 << true;
    QTest::newRow("9 px right of the line, where a press still grabs it") << 109 << false;
    QTest::newRow("on the start marker") << 40 << true;
    QTest::newRow("8 px right of the end marker") << 168 << true;
    QTest::newRow("between the marks") << 130 << false;
}

void BarDragTest::cursorFollowsTheOuterEdge() {
    QFETCH(int, clientX);
    QFETCH(bool, resize);
    BarCtrl bar;
    SetUpBar(bar);
    BarMouse mouse(bar);
    // Start from the opposite shape, so that a missing update shows.
    bar.setCursor(resize ? Qt::ArrowCursor : Qt::SizeHorCursor);
    mouse.Hover(clientX);
    QCOMPARE(bar.cursor().shape(), resize ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void BarDragTest::heldButtonKeepsTheCursor() {
    BarCtrl bar;
    SetUpBar(bar);
    BarMouse mouse(bar);
    mouse.Hover(130);
    QCOMPARE(bar.cursor().shape(), Qt::ArrowCursor);
    mouse.Press(130);
    mouse.Drag(100); // over the line, but the button is down
    QCOMPARE(bar.cursor().shape(), Qt::ArrowCursor);
    mouse.Release(100);
    mouse.Hover(100);
    QCOMPARE(bar.cursor().shape(), Qt::SizeHorCursor);
}

void BarDragTest::withoutFramesCursorStaysArrow() {
    BarCtrl bar;
    bar.resize(202, 27);
    bar.setCursor(Qt::SizeHorCursor);
    BarMouse(bar).Hover(0);
    QCOMPARE(bar.cursor().shape(), Qt::ArrowCursor);
}

void BarDragTest::moveWithoutButtonEndsALostDrag() {
    BarCtrl bar;
    SetUpBar(bar);
    BarMouse mouse(bar);
    mouse.Press(40);
    mouse.Drag(100);
    QCOMPARE(bar.m_nStart.load(), 49);
    // The release went to another grabber; the next move over the bar comes
    // without the button.
    mouse.Hover(150);
    QCOMPARE(bar.m_nStart.load(), 49);
    mouse.Drag(10);
    QCOMPARE(bar.m_nStart.load(), 49);
}

void BarDragTest::modalWindowEndsTheDrag() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new BarCtrl;
    layout->addWidget(bar);
    window.resize(300, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bar->SetRange(20, 80, 100);
    bar->m_nPos = 100;
    const int startX = *bar->FrameToX(20);
    BarMouse mouse(*bar);
    mouse.Press(startX);
    mouse.Drag(startX + 30);
    const int dragged = bar->m_nStart;
    QVERIFY(dragged != 20);

    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.close();

    // Qt sent the release to the dialog; what comes later drags nothing.
    mouse.Drag(startX + 90);
    QCOMPARE(bar->m_nStart.load(), dragged);
}

QTEST_MAIN(BarDragTest)
#include "bar_drag_test.moc"
