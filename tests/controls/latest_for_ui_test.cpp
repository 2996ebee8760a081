// Values handed from a worker to the UI thread: only the newest arrives, on
// the UI thread, and a hand-off still queued goes with its object.

#include "controls/latest_for_ui.h"

#include <QTest>
#include <QThread>
#include <memory>
#include <thread>
#include <vector>

class LatestForUiTest : public QObject {
    Q_OBJECT
private slots:
    void theNewestPutArrivesOnceOnTheUiThread();
    void aHandOffStillQueuedGoesWithItsObject();
};

void LatestForUiTest::theNewestPutArrivesOnceOnTheUiThread() {
    std::vector<int> taken;
    bool offThread = false;
    LatestForUi<int> latest([&](int value) {
        offThread = offThread || QThread::currentThread() != qApp->thread();
        taken.push_back(value);
    });
    std::thread worker([&latest] {
        for (int value = 1; value <= 100; ++value)
            latest.Put(value);
    });
    worker.join();
    QVERIFY(taken.empty());

    QTRY_VERIFY(!taken.empty());
    QCoreApplication::processEvents();
    QCOMPARE(taken, std::vector<int>{100});
    QVERIFY(!offThread);

    // Taken, the next put wakes the UI thread again.
    std::thread([&latest] { latest.Put(7); }).join();
    QTRY_COMPARE(taken.size(), std::size_t{2});
    QCOMPARE(taken.back(), 7);
}

void LatestForUiTest::aHandOffStillQueuedGoesWithItsObject() {
    bool taken = false;
    auto latest = std::make_unique<LatestForUi<int>>([&taken](int) { taken = true; });
    std::thread([&latest] { latest->Put(1); }).join();
    latest.reset();
    // The queued call would reach freed memory if it outlived the object.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!taken);
}

QTEST_MAIN(LatestForUiTest)
#include "latest_for_ui_test.moc"
