#include "app/control_ids.h"
#include "app/dialog_layout.h"
#include "app/dialog_template.h"
#include "app/kivaro_dlg.h"

#include <QScreen>
#include <QTest>

// Run once per screen (see CMakeLists.txt): small, scaled and roomy screens.
class WindowSizeTest : public QObject {
    Q_OBJECT
private slots:
    void firstAndMinimumSizesFitTheScreen();
};

void WindowSizeTest::firstAndMinimumSizesFitTheScreen() {
    CKivaroDlg dlg;
    const QSize available = dlg.screen()->availableGeometry().size();
    const QSize room = ClientRoom(available);
    const QSize designed = DialogUnits(dlg.font()).ToPixels(MainDialogUnits());

    for (const QSize size : {dlg.size(), dlg.minimumSize()}) {
        // With a title bar and a frame the window stays on the screen.
        QVERIFY(size.width() + 16 <= available.width());
        QVERIFY(size.height() + 48 <= available.height());
    }
    // A screen with room gets the designed size; a small one what fits.
    QCOMPARE(dlg.size(), designed.boundedTo(room));

    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    for (const QSize size : {dlg.size(), dlg.minimumSize()}) {
        dlg.resize(size);
        QTRY_COMPARE(dlg.size(), size);
        // Every control is whole and inside; the view is what gives way.
        for (const QWidget* control : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (control->isVisible())
                QVERIFY2(dlg.rect().contains(control->geometry()),
                         qPrintable(QString("%1 at %2,%3 %4x%5 in %6x%7")
                                        .arg(control->metaObject()->className())
                                        .arg(control->x())
                                        .arg(control->y())
                                        .arg(control->width())
                                        .arg(control->height())
                                        .arg(size.width())
                                        .arg(size.height())));
        QVERIFY(dlg.GetDlgItem(kIdView)->height() > 0);
        const QRect bar = dlg.GetDlgItem(kIdBar)->geometry();
        QVERIFY(!bar.intersects(dlg.GetDlgItem(kIdExit)->geometry()));
    }
}

QTEST_MAIN(WindowSizeTest)
#include "window_size_test.moc"
