#include "app/control_ids.h"
#include "app/dialog_layout.h"
#include "app/dialog_template.h"
#include "app/kivaro_dlg.h"

#include <QScreen>
#include <QTest>
#include <vector>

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
        // Every control is whole, inside and uncovered; the view is what gives way.
        std::vector<const QWidget*> placed;
        for (const QWidget* control : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!control->isVisible())
                continue;
            const QString where = QString("%1 at %2,%3 %4x%5 in %6x%7")
                                      .arg(control->metaObject()->className())
                                      .arg(control->x())
                                      .arg(control->y())
                                      .arg(control->width())
                                      .arg(control->height())
                                      .arg(size.width())
                                      .arg(size.height());
            QVERIFY2(dlg.rect().contains(control->geometry()), qPrintable(where));
            for (const QWidget* other : placed)
                QVERIFY2(!other->geometry().intersects(control->geometry()),
                         qPrintable(where + " covers " + other->metaObject()->className()));
            placed.push_back(control);
        }
        QVERIFY(dlg.GetDlgItem(kIdView)->height() > 0);
    }
}

QTEST_MAIN(WindowSizeTest)
#include "window_size_test.moc"
