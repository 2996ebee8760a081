#include "app/control_ids.h"
#include "app/dialog_layout.h"
#include "app/kivaro_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <map>

namespace {

std::map<int, QRect> ByControl(const std::vector<LayoutItem>& items) {
    std::map<int, QRect> rects;
    for (const LayoutItem& item : items)
        rects[item.id] = item.rect;
    return rects;
}

std::map<int, QRect> FixedControls(CKivaroDlg& dlg) {
    std::map<int, QRect> rects;
    for (int id : {kIdInterval, kIdSkipPlayback, kIdAbout})
        rects[id] = dlg.GetDlgItem(id)->geometry();
    int label = -100;
    for (const QLabel* caption : dlg.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        rects[label--] = caption->geometry();
    return rects;
}

} // namespace

// The command row of the cases: the widths the template gives at the default font.
const CommandRow kRow{89, 326, 64, 192, 86};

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

    // Narrower than the row: 終了 follows the others rather than covering them.
    const QSize narrow(700, 500);
    QTest::newRow("narrow exit") << narrow << int(kIdExit) << QRect(707, 462, 86, 28);
    QTest::newRow("narrow bar") << narrow << int(kIdBar) << QRect(164, 423, 525, 33);
}

void LayoutTest::tableFollowsClientSize() {
    QFETCH(QSize, client);
    QFETCH(int, id);
    QFETCH(QRect, rect);
    QCOMPARE(ByControl(MainWindowLayout(client, kRow)).at(id), rect);
}

void LayoutTest::movesInTableOrder() {
    std::vector<int> order;
    bool onlyViewRepaints = true;
    for (const LayoutItem& item : MainWindowLayout(QSize(1000, 700), kRow)) {
        order.push_back(item.id);
        onlyViewRepaints = onlyViewRepaints && (item.repaint == (item.id == kIdView));
    }
    const std::vector<int> expected = {kIdView,        kIdExportOne,           kIdStart,
                                       kIdStop,        kIdOpenOutDir,          kIdExit,
                                       kIdBar,         kIdStepBackInterval,    kIdStepBack,
                                       kIdStepForward, kIdStepForwardInterval, kIdMoviePath,
                                       kIdOutDir,      kIdBrowseMovie,         kIdBrowseOutDir};
    QCOMPARE(order, expected);
    QVERIFY(onlyViewRepaints);
}

// At the minimum the command row fits side by side, and the fixed controls,
// the fields, the bar and the view keep room.
void LayoutTest::minimumHoldsEveryRow() {
    QCOMPARE(MinimumClientSize(kRow, 500), QSize(12 + 757 + 4 * 6 + 12, 298));
    QCOMPARE(MinimumClientSize(kRow, 900).width(), 912);
    // The bar keeps 120 pixels beside the step buttons.
    QCOMPARE(MinimumClientSize(CommandRow{20, 20, 20, 20, 20}, 100).width(), 164 + 120 + 11);
    const QSize minimum = MinimumClientSize(kRow, 500);
    const std::map<int, QRect> rects = ByControl(MainWindowLayout(minimum, kRow));
    QVERIFY(rects.at(kIdExit).right() < minimum.width());
    QVERIFY(rects.at(kIdView).height() >= 120);
    QVERIFY(rects.at(kIdMoviePath).width() >= 100);
}

void LayoutTest::resizeMovesOnlyTheTableControls() {
    CKivaroDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const std::map<int, QRect> fixed = FixedControls(dlg);

    for (const QSize size : {QSize(1200, 900), QSize(1200, 640), QSize(1000, 640)}) {
        dlg.resize(size);
        QTRY_COMPARE(dlg.size(), size);
        for (const LayoutItem& item : MainWindowLayout(size, dlg.CommandWidths()))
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
    if (asked.isValid()) {
        dlg.resize(asked);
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
    QVERIFY(placed.size() >= 20);
}

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
