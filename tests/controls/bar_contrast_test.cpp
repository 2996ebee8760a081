#include "bar_mouse.h"
#include "bar_pixels.h"
#include "controls/bar_ctrl.h"
#include "controls/readable_colour.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPalette>
#include <QTest>
#include <vector>

namespace {

// A dark theme as desktops set it: dark grounds, light text.
QPalette DarkPalette() {
    QPalette palette;
    for (const auto role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, QColor(45, 45, 48));
    palette.setColor(QPalette::Base, QColor(30, 30, 32));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor(225, 225, 225));
    return palette;
}

// How well the text in `box` reads: the contrast of its strongest pixel with
// the colour most of the box shows, the ground it stands on. 0 when no pixel
// differs from that ground.
double TextContrast(const QImage& image, const QRect& box) {
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    double strongest = 0.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.key() != ground)
            strongest = std::max(strongest, ContrastRatio(QColor(it.key()), QColor(ground)));
    return strongest;
}

} // namespace

class BarContrastTest : public QObject {
    Q_OBJECT
private slots:
    void labelsReadInThePalette_data();
    void labelsReadInThePalette();
    void shadesOnlyInkThatDoesNotRead();
};

void BarContrastTest::labelsReadInThePalette_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("markerDragged");
    QTest::newRow("light") << QApplication::palette() << false;
    QTest::newRow("light, marker dragged") << QApplication::palette() << true;
    QTest::newRow("dark") << DarkPalette() << false;
    QTest::newRow("dark, marker dragged") << DarkPalette() << true;
}

// The movie label at the left, the status in the middle over the grey, and
// the frame number at the right; the band and the line lie between them.
void BarContrastTest::labelsReadInThePalette() {
    QFETCH(QPalette, palette);
    QFETCH(bool, markerDragged);
    BarCtrl bar;
    bar.setPalette(palette);
    bar.resize(902, 27);
    std::vector<std::int64_t> times;
    for (int frame = 0; frame < 100; ++frame)
        times.push_back(frame * 40'000);
    bar.SetTimes(FrameTimes(times, 40'000));
    bar.SetRange(66, 84, 100);
    bar.m_nPos = 20;
    bar.SetText(QStringLiteral("動画を開けません: clip.mp4（映像がありません）"));
    BarMouse mouse(bar);
    if (markerDragged) {
        // While the end marker is dragged, the right end names it.
        const int endX = *bar.FrameToX(84);
        mouse.Press(endX);
        mouse.Drag(endX);
    }
    const QImage image = PaintClient(bar);

    const QFontMetrics metrics(bar.font());
    const bar_labels::BarLabels labels = bar.Labels();
    const int width = image.width();
    const int top = image.height() - metrics.height();
    const int movieWidth = metrics.horizontalAdvance(QString::fromStdString(labels.movie));
    const int statusWidth = metrics.horizontalAdvance(bar.Text());
    const int frameWidth = metrics.horizontalAdvance(
        QString::fromStdString(labels.frame + (labels.time.empty() ? "" : "  " + labels.time)));
    QVERIFY(movieWidth > 0 && frameWidth > 0);
    const struct {
        const char* label;
        QRect box;
    } boxes[] = {
        {"movie", QRect(0, top, movieWidth, metrics.height())},
        {"status", QRect(width / 2 - statusWidth / 2, top, statusWidth, metrics.height())},
        {"frame", QRect(width - frameWidth, top, frameWidth, metrics.height())},
    };
    const int line = *bar.FrameToX(bar.m_nPos);
    for (const auto& label : boxes) {
        QVERIFY2(line < label.box.left() || line - 1 > label.box.right(), label.label);
        const double contrast = TextContrast(image, label.box);
        QVERIFY2(contrast >= kReadableContrast,
                 qPrintable(QStringLiteral("%1 reads at %2:1").arg(label.label).arg(contrast)));
    }
}

// Shading keeps what reads, and finds a readable shade on any ground.
void BarContrastTest::shadesOnlyInkThatDoesNotRead() {
    const QColor inks[] = {QColor(255, 0, 0), QColor(0, 0, 128), Qt::black, Qt::white,
                           QColor(255, 255, 160)};
    for (int grey = 0; grey < 256; ++grey) {
        for (const QColor ground : {QColor(grey, grey, grey), QColor(grey, 255 - grey, 128)}) {
            for (const QColor& ink : inks) {
                const QColor shade = ReadableOn(ink, ground);
                const QString what = ink.name() + " on " + ground.name() + " -> " + shade.name();
                QVERIFY2(ContrastRatio(shade, ground) >= kReadableContrast, qPrintable(what));
                if (ContrastRatio(ink, ground) >= kReadableContrast)
                    QVERIFY2(shade == ink, qPrintable(what));
            }
        }
    }
}

QTEST_MAIN(BarContrastTest)
#include "bar_contrast_test.moc"
