// Z and a double-click look at the frame 1:1; Ctrl+C copies the frame as
// 1枚書出し writes it. A text field with the focus keeps both keys.

#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "export/export_messages.h"
#include "fixtures/bordered_movie.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/temp_dir.h"
#include "scripted_desktop.h"
#include "window_typing.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Larger than the view, in bars of four different widths.
const BorderedScene kScene{.width = 800,
                           .height = 450,
                           .top = 24,
                           .bottom = 30,
                           .left = 10,
                           .right = 14,
                           .frameCount = 12};

cv::Mat ToBgr(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                          static_cast<std::size_t>(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(wrapped, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// The view's picture area as painted, for a view at one device pixel to a
// logical one.
cv::Mat Client(CvWrapper& view) {
    return ToBgr(view.grab(view.contentsRect()).toImage());
}

cv::Size ClientSize(const CvWrapper& view) {
    return {view.contentsRect().width(), view.contentsRect().height()};
}

// Where the frame's top left lies when the view shows it unscaled and fills
// the picture area with it, within a pixel of centred either way; nothing
// when it does not.
std::optional<cv::Point> UnscaledAt(CvWrapper& view) {
    const cv::Mat frame = view.Frame();
    const cv::Mat client = Client(view);
    const cv::Point centred((client.cols - frame.cols) / 2, (client.rows - frame.rows) / 2);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const cv::Point origin = centred + cv::Point(dx, dy);
            const cv::Rect shown(-origin.x, -origin.y, client.cols, client.rows);
            if ((shown & cv::Rect(0, 0, frame.cols, frame.rows)) == shown &&
                cv::norm(frame(shown), client, cv::NORM_INF) == 0)
                return origin;
        }
    return std::nullopt;
}

// Gives `widget` the keys, as a click or Tab would.
void Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

} // namespace

class ViewKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void zLooksCloserUnlessATextFieldHasTheFocus_data();
    void zLooksCloserUnlessATextFieldHasTheFocus();
    void closerLastsThroughTheMoviesFrames();
    void doubleClickLooksCloserAndBack();
    void copyIsTheImageTheSingleExportWrites();
    void copyInATextFieldCopiesItsText();
    void copyWithoutAReadableFrameCopiesNothing();

private:
    void Show(CKivaroDlg& dlg);
    void Load(CKivaroDlg& dlg, const fs::path& movie);

    TempDir m_dir{"kivaro-view-keys"};
    fs::path m_bordered; // kScene
    fs::path m_small;    // 320 x 240, smaller than the view
    ScriptedDesktop m_desktop;
};

void ViewKeysTest::initTestCase() {
    m_bordered = m_dir / "bordered.mkv";
    WriteBorderedMovie(m_bordered, kScene);
    FixtureMovieOptions options;
    options.frameCount = 10;
    m_small = WriteFixtureMovieIn(m_dir.Path(), "small", options);
}

void ViewKeysTest::init() {
    m_desktop = ScriptedDesktop();
    QGuiApplication::clipboard()->clear();
}

void ViewKeysTest::Show(CKivaroDlg& dlg) {
    dlg.SetDesktop(m_desktop.Services());
    // A view smaller than kScene's frames both ways.
    dlg.resize(dlg.minimumSize().width(), 450);
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
}

void ViewKeysTest::Load(CKivaroDlg& dlg, const fs::path& movie) {
    dlg.m_strMoviePath = movie.string();
    QVERIFY(dlg.LoadMovie());
    QTRY_VERIFY(!dlg.m_view.Frame().empty());
}

void ViewKeysTest::zLooksCloserUnlessATextFieldHasTheFocus_data() {
    QTest::addColumn<int>("focus");
    QTest::addColumn<bool>("typed");
    QTest::newRow("range bar") << int(kIdBar) << false;
    QTest::newRow("step button") << int(kIdStepForward) << false;
    QTest::newRow("mode box") << int(kIdSkipPlayback) << false;
    QTest::newRow("path field") << int(kIdMoviePath) << true;
    QTest::newRow("interval field") << int(kIdInterval) << true;
}

void ViewKeysTest::zLooksCloserUnlessATextFieldHasTheFocus() {
    QFETCH(int, focus);
    QFETCH(bool, typed);
    CKivaroDlg dlg;
    Show(dlg);
    Load(dlg, m_bordered);
    QWidget* target = dlg.GetDlgItem(focus);
    Focus(target);
    auto* field = qobject_cast<QLineEdit*>(target);
    const QString before = field != nullptr ? field->text() : QString();

    QTest::keyClick(target, Qt::Key_Z);
    if (typed) {
        QCOMPARE(field->text(), before + "z");
        QVERIFY(!dlg.m_view.IsActualSize());
        return;
    }
    QVERIFY(dlg.m_view.IsActualSize());
    // Read again whole for the view, and shown pixel for pixel.
    QTRY_COMPARE(dlg.m_view.Frame().size(), cv::Size(kScene.width, kScene.height));
    QVERIFY(UnscaledAt(dlg.m_view).has_value());

    QTest::keyClick(target, Qt::Key_Z);
    QVERIFY(!dlg.m_view.IsActualSize());
    QVERIFY(!UnscaledAt(dlg.m_view).has_value());
}

// Stepping keeps 1:1 and the place looked at; another movie comes fitted, and
// so do the frames read after it, at the view's size.
void ViewKeysTest::closerLastsThroughTheMoviesFrames() {
    CKivaroDlg dlg;
    Show(dlg);
    Load(dlg, m_bordered);
    const cv::Size client = ClientSize(dlg.m_view);
    QVERIFY(kScene.width > client.width && kScene.height > client.height);
    Focus(&dlg.m_bar);
    QTest::keyClick(&dlg.m_bar, Qt::Key_Z);
    QTRY_VERIFY(UnscaledAt(dlg.m_view).has_value());
    const cv::Point origin = *UnscaledAt(dlg.m_view);

    for (const auto& [key, frame] :
         {std::pair{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}}) {
        QTest::keyClick(&dlg.m_bar, key);
        QTRY_COMPARE(dlg.m_bar.ShownFrame(), frame);
        QVERIFY(dlg.m_view.IsActualSize());
        QCOMPARE(UnscaledAt(dlg.m_view), std::optional<cv::Point>(origin));
    }

    Load(dlg, m_small);
    QTRY_VERIFY(!dlg.m_view.IsActualSize());
    Load(dlg, m_bordered);
    const cv::Mat fitted = dlg.m_view.Frame();
    QVERIFY(fitted.cols <= client.width && fitted.rows <= client.height);
}

void ViewKeysTest::doubleClickLooksCloserAndBack() {
    CKivaroDlg dlg;
    Show(dlg);
    Load(dlg, m_bordered);
    const QPoint centre = dlg.m_view.rect().center();
    QTest::mouseDClick(&dlg.m_view, Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(dlg.m_view.IsActualSize());
    QTRY_VERIFY(UnscaledAt(dlg.m_view).has_value());
    QTest::mouseDClick(&dlg.m_view, Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(!dlg.m_view.IsActualSize());
}

void ViewKeysTest::copyIsTheImageTheSingleExportWrites() {
    // A lossless file, to compare with pixel for pixel.
    const fs::path home = fs::current_path();
    fs::current_path(m_dir.Path());
    std::ofstream(m_dir / "settings.ini") << "png\n";
    CKivaroDlg dlg;
    fs::current_path(home);
    fs::remove(m_dir / "settings.ini");
    Show(dlg);
    Load(dlg, m_bordered);
    const fs::path out = m_dir / "out-copy";
    Edit(dlg, kIdOutDir)->setText(QString::fromStdString(out.string()));
    dlg.m_bar.m_nPos = 7;
    Focus(&dlg.m_bar);

    QTest::keyClick(&dlg.m_bar, Qt::Key_C, Qt::ControlModifier);
    QTRY_VERIFY(!QGuiApplication::clipboard()->image().isNull());
    QCOMPARE(dlg.m_bar.Text(), QStringLiteral("フレーム 7 をクリップボードにコピーしました"));
    QVERIFY(!fs::exists(out));

    QTest::mouseClick(dlg.GetDlgItem(kIdExportOne), Qt::LeftButton);
    const fs::path image = out / "bordered_000007.png";
    QTRY_VERIFY(fs::exists(image));
    const cv::Mat written = cv::imread(image.string());
    const cv::Mat copied = ToBgr(QGuiApplication::clipboard()->image());
    // The movie's bars go, as they go in the file.
    QCOMPARE(copied.size(), kScene.PictureSize());
    QCOMPARE(copied.size(), written.size());
    QCOMPARE(cv::norm(copied, written, cv::NORM_INF), 0.0);
}

void ViewKeysTest::copyInATextFieldCopiesItsText() {
    CKivaroDlg dlg;
    Show(dlg);
    Load(dlg, m_bordered);
    QLineEdit* path = Edit(dlg, kIdMoviePath);
    Focus(path);
    path->selectAll();
    QTest::keyClick(path, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(m_bordered.string()));

    // A copy of the frame would have come before this one, which cannot be read.
    dlg.m_bar.m_nPos = kScene.frameCount;
    Focus(&dlg.m_bar);
    QTest::keyClick(&dlg.m_bar, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(m_desktop.questions.size(), std::size_t{1});
    QCOMPARE(m_desktop.questions[0].first, NoFrameMessage(kScene.frameCount));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(m_bordered.string()));
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
    QVERIFY(dlg.m_bar.Text().isEmpty());
}

// Without a movie nothing is asked for: the frame that cannot be read, asked
// for next, is the first and only one said.
void ViewKeysTest::copyWithoutAReadableFrameCopiesNothing() {
    CKivaroDlg dlg;
    Show(dlg);
    Focus(&dlg.m_bar);
    QTest::keyClick(&dlg.m_bar, Qt::Key_C, Qt::ControlModifier);

    Load(dlg, m_bordered);
    dlg.m_bar.m_nPos = kScene.frameCount;
    Focus(&dlg.m_bar);
    QTest::keyClick(&dlg.m_bar, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(m_desktop.questions.size(), std::size_t{1});
    QCOMPARE(m_desktop.questions[0].first, NoFrameMessage(kScene.frameCount));
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
    QVERIFY(dlg.m_bar.Text().isEmpty());
}

QTEST_MAIN(ViewKeysTest)
#include "view_keys_test.moc"
