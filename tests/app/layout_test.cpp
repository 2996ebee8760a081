#include "app/control_ids.h"
#include "app/dialog_layout.h"
#include "app/kivaro_dlg.h"

#include <QLabel>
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

class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void tableFollowsClientSize_data();
    void tableFollowsClientSize();
    void movesInTableOrder();
    void resizeMovesOnlyTheTableControls();
    void firstShowKeepsTemplatePlaces();
};

void LayoutTest::tableFollowsClientSize_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("id");
    QTest::addColumn<QRect>("rect");

    const QSize wide(1400, 800);
    QTest::newRow("wide view") << wide << int(kIdView) << QRect(2, 94, 1396, 630);
    QTest::newRow("wide bar") << wide << int(kIdBar) << QRect(164, 731, 1225, 25);
    QTest::newRow("wide exit") << wide << int(kIdExit) << QRect(783, 762, 86, 28);
    QTest::newRow("wide path") << wide << int(kIdMoviePath) << QRect(131, 12, 1208, 22);
    QTest::newRow("wide browse out") << wide << int(kIdBrowseOutDir) << QRect(1344, 40, 43, 22);
    QTest::newRow("wide step >>") << wide << int(kIdStepForwardInterval) << QRect(129, 731, 27, 25);

    const QSize tall(900, 1200);
    QTest::newRow("tall view") << tall << int(kIdView) << QRect(2, 94, 896, 1030);
    QTest::newRow("tall start") << tall << int(kIdStart) << QRect(106, 1162, 326, 28);
    QTest::newRow("tall out dir") << tall << int(kIdOutDir) << QRect(131, 40, 708, 22);

    // Narrower than the command row: it keeps its x and is cut off at the right.
    const QSize narrow(700, 500);
    QTest::newRow("narrow exit") << narrow << int(kIdExit) << QRect(783, 462, 86, 28);
    QTest::newRow("narrow open folder") << narrow << int(kIdOpenOutDir) << QRect(528, 462, 192, 28);
    QTest::newRow("narrow bar") << narrow << int(kIdBar) << QRect(164, 431, 525, 25);

    // Smaller than the fixed offsets: sizes are passed on as computed.
    const QSize tiny(100, 100);
    QTest::newRow("tiny view") << tiny << int(kIdView) << QRect(2, 94, 96, -70);
    QTest::newRow("tiny bar") << tiny << int(kIdBar) << QRect(164, 31, -75, 25);
    QTest::newRow("tiny path") << tiny << int(kIdMoviePath) << QRect(131, 12, -92, 22);
    QTest::newRow("tiny browse") << tiny << int(kIdBrowseMovie) << QRect(44, 12, 43, 22);
}

void LayoutTest::tableFollowsClientSize() {
    QFETCH(QSize, client);
    QFETCH(int, id);
    QFETCH(QRect, rect);
    QCOMPARE(ByControl(MainWindowLayout(client.width(), client.height())).at(id), rect);
}

void LayoutTest::movesInTableOrder() {
    std::vector<int> order;
    bool onlyViewRepaints = true;
    for (const LayoutItem& item : MainWindowLayout(1000, 700)) {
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

void LayoutTest::resizeMovesOnlyTheTableControls() {
    CKivaroDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const std::map<int, QRect> fixed = FixedControls(dlg);

    for (const QSize size : {QSize(1200, 900), QSize(1200, 640), QSize(860, 640)}) {
        dlg.resize(size);
        QTRY_COMPARE(dlg.size(), size);
        for (const LayoutItem& item : MainWindowLayout(size.width(), size.height()))
            QCOMPARE(dlg.GetDlgItem(item.id)->geometry(), item.rect);
        QCOMPARE(FixedControls(dlg), fixed);
    }
}

void LayoutTest::firstShowKeepsTemplatePlaces() {
    CKivaroDlg dlg;
    const QRect viewBefore = dlg.GetDlgItem(kIdView)->geometry();
    const QRect startBefore = dlg.GetDlgItem(kIdStart)->geometry();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.GetDlgItem(kIdView)->geometry(), viewBefore);
    QCOMPARE(dlg.GetDlgItem(kIdStart)->geometry(), startBefore);
}

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
