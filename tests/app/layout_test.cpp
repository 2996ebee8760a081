/*
 * Checks where the main window puts its controls, by plain arithmetic and on a real window. The
 * arithmetic cases call MainWindowLayout and MinimumClientSize with the fixed widths in kRow and
 * kRowEnd, so the expected rectangles can be written as numbers. The window cases show a
 * CKivaroDlg and compare its children's geometry with the table or with one another. Qt Test runs
 * a slot's _data partner first, then the slot once for each row it added.
 */
#include "app/control_ids.h"
#include "app/dialog_layout.h"
#include "app/kivaro_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <map>

namespace {

// A second item with the same id would overwrite the first here, so a duplicate shows only in
// movesInTableOrder, which looks at the list itself.
std::map<int, QRect> ByControl(const std::vector<LayoutItem>& items) {
    std::map<int, QRect> rects;
    for (const LayoutItem& item : items)
        rects[item.id] = item.rect;
    return rects;
}

std::map<int, QRect> FixedControls(CKivaroDlg& dlg) {
    std::map<int, QRect> rects;
    for (int id : {kIdInterval, kIdSkipPlayback})
        rects[id] = dlg.GetDlgItem(id)->geometry();
    // Labels get keys from -100 downwards in the order findChildren returns them, so two snapshots
    // compare only while the dialog keeps the same labels in that order.
    int label = -100;
    for (const QLabel* caption : dlg.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        rects[label--] = caption->geometry();
    return rects;
}

} // namespace

// The command row of the cases: the widths the template gives at the default
// font, and what their captions need.
const CommandRow kRow{{{89, 89}, {326, 120}, {64, 64}, {192, 192}, {86, 86}}};
// The end of the interval's row, after fixed controls that end at 400.
const RowEnd kRowEnd{{{kIdAbout, QRect(489, 66, 107, 21)},
                      {kIdGoToLabel, QRect(606, 69, 24, 12)},
                      {kIdGoTo, QRect(631, 64, 74, 21)}},
                     400};

class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void tableFollowsClientSize_data();
    void tableFollowsClientSize();
    void movesInTableOrder();
    void minimumHoldsEveryRow();
    void resizeMovesOnlyTheTableControls();
    void everyControlIsWholeAndVisible_data();
    void everyControlIsWholeAndVisible();
};

// A taller client gives its extra height to the view, which takes the height less 178, as 800 -
// 178 = 622 and 1200 - 178 = 1022, while the command row stays 38 above the bottom, at 762 and
// 1162.
void LayoutTest::tableFollowsClientSize_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("id");
    QTest::addColumn<QRect>("rect");

    const QSize wide(1400, 800);
    QTest::newRow("wide view") << wide << int(kIdView) << QRect(2, 94, 1396, 622);
    QTest::newRow("wide bar") << wide << int(kIdBar) << QRect(164, 723, 1225, 33);
    QTest::newRow("wide export one") << wide << int(kIdExportOne) << QRect(12, 762, 89, 28);
    QTest::newRow("wide start") << wide << int(kIdStart) << QRect(107, 762, 326, 28);
    QTest::newRow("wide stop") << wide << int(kIdStop) << QRect(439, 762, 64, 28);
    QTest::newRow("wide open folder") << wide << int(kIdOpenOutDir) << QRect(509, 762, 192, 28);
    QTest::newRow("wide exit at the right") << wide << int(kIdExit) << QRect(1302, 762, 86, 28);
    QTest::newRow("wide path") << wide << int(kIdMoviePath) << QRect(131, 12, 1208, 22);
    QTest::newRow("wide browse out") << wide << int(kIdBrowseOutDir) << QRect(1344, 40, 43, 22);
    QTest::newRow("wide step >>") << wide << int(kIdStepForwardInterval) << QRect(129, 727, 27, 25);

    const QSize tall(900, 1200);
    QTest::newRow("tall view") << tall << int(kIdView) << QRect(2, 94, 896, 1022);
    QTest::newRow("tall start") << tall << int(kIdStart) << QRect(107, 1162, 326, 28);
    QTest::newRow("tall out dir") << tall << int(kIdOutDir) << QRect(131, 40, 708, 22);

    QTest::newRow("wide about stays") << wide << int(kIdAbout) << QRect(489, 66, 107, 21);
    QTest::newRow("wide go-to stays") << wide << int(kIdGoTo) << QRect(631, 64, 74, 21);

    // Narrower than the designed row: the start button gives way to its
    // caption's need, 終了 stays at the right edge, the row's end slides left.
    const QSize narrow(700, 500);
    // Start gets what the others leave. Counting from the right, exit begins at 700 - 12 - 86 =
    // 602, open folder at 602 - 6 - 192 = 404 and stop at 404 - 6 - 64 = 334, so start runs from
    // 107 to 328.
    QTest::newRow("narrow start") << narrow << int(kIdStart) << QRect(107, 462, 221, 28);
    QTest::newRow("narrow open folder") << narrow << int(kIdOpenOutDir) << QRect(404, 462, 192, 28);
    QTest::newRow("narrow exit") << narrow << int(kIdExit) << QRect(602, 462, 86, 28);
    QTest::newRow("narrow bar") << narrow << int(kIdBar) << QRect(164, 423, 525, 33);
    // By design the row's end finishes at 631 + 74 = 705, but the margin is at 700 - 12 = 688, so
    // the whole group moves left by 17.
    QTest::newRow("narrow about") << narrow << int(kIdAbout) << QRect(472, 66, 107, 21);
    QTest::newRow("narrow go-to") << narrow << int(kIdGoTo) << QRect(614, 64, 74, 21);

    // At the minimum the row's end is just clear of the fixed controls, and
    // the start button narrower still, 終了 right after the others.
    const QSize least(634, 500);
    // Start is still 35 above its need of 120, because the interval's row and not the command row
    // sets this minimum.
    QTest::newRow("least start") << least << int(kIdStart) << QRect(107, 462, 155, 28);
    QTest::newRow("least exit") << least << int(kIdExit) << QRect(536, 462, 86, 28);
    QTest::newRow("least about") << least << int(kIdAbout) << QRect(406, 66, 107, 21);
}

void LayoutTest::tableFollowsClientSize() {
    QFETCH(QSize, client);
    QFETCH(int, id);
    QFETCH(QRect, rect);
    QCOMPARE(ByControl(MainWindowLayout(client, kRow, kRowEnd)).at(id), rect);
}

void LayoutTest::movesInTableOrder() {
    std::vector<int> order;
    bool onlyViewRepaints = true;
    for (const LayoutItem& item : MainWindowLayout(QSize(1000, 700), kRow, kRowEnd)) {
        order.push_back(item.id);
        onlyViewRepaints = onlyViewRepaints && (item.repaint == (item.id == kIdView));
    }
    const std::vector<int> expected = {kIdView,        kIdExportOne,           kIdStart,
                                       kIdStop,        kIdOpenOutDir,          kIdExit,
                                       kIdBar,         kIdStepBackInterval,    kIdStepBack,
                                       kIdStepForward, kIdStepForwardInterval, kIdMoviePath,
                                       kIdOutDir,      kIdBrowseMovie,         kIdBrowseOutDir,
                                       kIdAbout,       kIdGoToLabel,           kIdGoTo};
    QCOMPARE(order, expected);
    QVERIFY(onlyViewRepaints);
}

// At the minimum the command row fits side by side at its captions' need,
// and the row's end, the fields, the bar and the view keep room.
void LayoutTest::minimumHoldsEveryRow() {
    // The row's end is 705 - 489 = 216 wide, with 6 before it and 12 after it, so 634 in all, more
    // than the 599 the command row needs. The height of 298 leaves the view 298 - 178 = 120.
    QCOMPARE(MinimumClientSize(kRow, kRowEnd), QSize(400 + 6 + 216 + 12, 298));
    QCOMPARE(MinimumClientSize(kRow, RowEnd{}).width(), 12 + 551 + 4 * 6 + 12);
    // The bar keeps 120 pixels beside the step buttons.
    const CommandWidth small{20, 20};
    // Five buttons of 20 with gaps and margins need only 148, so the bar's row decides with 295.
    QCOMPARE(MinimumClientSize(CommandRow{small, small, small, small, small}, RowEnd{}).width(),
             164 + 120 + 11);
    for (const RowEnd& rowEnd : {kRowEnd, RowEnd{}}) {
        const QSize minimum = MinimumClientSize(kRow, rowEnd);
        const std::map<int, QRect> rects = ByControl(MainWindowLayout(minimum, kRow, rowEnd));
        // QRect::right() is left + width - 1, the last pixel inside, hence the strict comparisons.
        QVERIFY(rects.at(kIdOpenOutDir).right() < rects.at(kIdExit).left());
        QVERIFY(rects.at(kIdExit).right() < minimum.width());
        QVERIFY(rects.at(kIdView).height() >= 120);
        QVERIFY(rects.at(kIdMoviePath).width() >= 100);
        for (const auto& [id, rect] : rowEnd.controls) {
            QVERIFY(rects.at(id).left() > rowEnd.fixedRight);
            QVERIFY(rects.at(id).right() < minimum.width());
        }
    }
}

void LayoutTest::resizeMovesOnlyTheTableControls() {
    CKivaroDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const std::map<int, QRect> fixed = FixedControls(dlg);

    // The second size changes only the height and the third only the width. Each must be no
    // smaller than the dialog's minimum, or the exact size compare below fails.
    for (const QSize size : {QSize(1200, 900), QSize(1200, 640), QSize(1000, 640)}) {
        dlg.resize(size);
        QTRY_COMPARE(dlg.size(), size);
        for (const LayoutItem& item :
             MainWindowLayout(size, dlg.CommandWidths(), dlg.IntervalRowEnd()))
            QCOMPARE(dlg.GetDlgItem(item.id)->geometry(), item.rect);
        QCOMPARE(FixedControls(dlg), fixed);
    }
}

void LayoutTest::everyControlIsWholeAndVisible_data() {
    QTest::addColumn<QSize>("asked"); // empty: the first size
    QTest::newRow("first size") << QSize();
    QTest::newRow("800 wide") << QSize(800, 600);
    QTest::newRow("400 by 300, held at the minimum") << QSize(400, 300);
}

// Whatever the user asks for, no control lies outside the window, none covers
// another, and no caption is cut.
void LayoutTest::everyControlIsWholeAndVisible() {
    QFETCH(QSize, asked);
    CKivaroDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The default QSize is -1 by -1 and so not valid; that row keeps the size the window opened
    // with.
    if (asked.isValid()) {
        dlg.resize(asked);
        // expandedTo takes the larger of each dimension: with a minimum of 634 by 298, asking for
        // 400 by 300 would give 634 by 300.
        QTRY_COMPARE(dlg.size(), asked.expandedTo(dlg.minimumSize()));
    }
    const QRect client = dlg.rect();
    std::vector<QRect> placed;
    for (QWidget* control : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible())
            continue;
        const QRect rect = control->geometry();
        QVERIFY2(client.contains(rect),
                 qPrintable(control->objectName() + " " + QString::number(rect.x()) + "," +
                            QString::number(rect.right())));
        for (const QRect& other : placed)
            QVERIFY(!other.intersects(rect));
        placed.push_back(rect);
        if (const auto* button = qobject_cast<QPushButton*>(control)) {
            QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()) + 8,
                     qPrintable(button->text()));
        }
    }
    // Without this the case would also pass on a window that shows no controls, as the loop would
    // check nothing.
    QVERIFY(placed.size() >= 20);
}

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
