// What the window keeps for the next session: its place, the movie picker's
// folder and the movies opened last, offered again from the path field.
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "app/recent_movies.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"
#include "scripted_desktop.h"
#include "window_typing.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>

namespace {

std::vector<std::string> ToStd(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& item : list)
        result.push_back(item.toStdString());
    return result;
}

// Numbered("m", 3) gives m0, m1, m2; as a recent list, m0 is the newest.
QStringList Numbered(const QString& stem, int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(stem + QString::number(i));
    return list;
}

// Key and mouse events sent later rely on focus and popups, so the window has to be active first.
void Show(CKivaroDlg& dlg) {
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
}

// Clicks the path field's recent-movies button and returns the menu it pops.
QMenu* PopRecentMenu(CKivaroDlg& dlg) {
    QLineEdit* field = Edit(dlg, kIdMoviePath);
    // The button is recognised by its tooltip. A hidden button counts as not found, so a null
    // result also means that the window offers no movies.
    for (QToolButton* button : field->findChildren<QToolButton*>()) {
        if (button->defaultAction() == nullptr ||
            !button->defaultAction()->toolTip().startsWith(QStringLiteral("最近開いた動画")) ||
            !button->isVisible())
            continue;
        QTest::mouseClick(button, Qt::LeftButton);
        // The menu may appear after the click has returned, so this waits for it and gives null if
        // none comes.
        if (!QTest::qWaitFor(
                [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }))
            return nullptr;
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    return nullptr;
}

QStringList Texts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts.append(action->text());
    return texts;
}

} // namespace

// Tests across two sessions close the first window's scope before they construct the second, so
// that the second reads what the first left in the settings.
class RememberTest : public QObject {
    Q_OBJECT
public:
    // m_configHome is constructed before this body runs, so its path is valid here; settings land
    // in it and not in the user's own configuration.
    RememberTest() {
        // Before anything opens settings: Qt reads the folder once.
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
    }

private slots:
    void init();
    void recentList_data();
    void recentList();
    void windowReopensWhereItClosed();
    void pickerStartsWhereItWasLeft();
    void pathFieldOffersRecentMoviesAndOpensOne();
    void recentMovieThatIsGoneFailsAsTypedOne();
    void pathFieldOpensRecentMoviesByKey_data();
    void pathFieldOpensRecentMoviesByKey();

private:
    QTemporaryDir m_configHome;
    TempDir m_dir{"kivaro-remember"};
};

// Runs before each test and each data row, so no recent movies, folder or window place carry over
// from the one before.
void RememberTest::init() {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "kivaro", "kivaro").clear();
}

void RememberTest::recentList_data() {
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first") << QStringList() << "a" << QStringList{"a"};
    QTest::newRow("new goes first") << QStringList{"b", "c"} << "a" << QStringList{"a", "b", "c"};
    QTest::newRow("seen again moves first")
        << QStringList{"a", "b", "c"} << "c" << QStringList{"c", "a", "b"};
    QTest::newRow("first again stays") << QStringList{"a", "b"} << "a" << QStringList{"a", "b"};
    // The full list is m0 to m9. Putting n in front makes eleven, so m9 goes and n, m0 to m8
    // remain.
    QTest::newRow("eleventh drops the oldest")
        << Numbered("m", 10) << "n" << (QStringList{"n"} + Numbered("m", 9));
    // m9 is already listed, so it moves from last to first: the count stays ten and no other movie
    // drops out.
    QTest::newRow("full, oldest seen again")
        << Numbered("m", 10) << "m9" << (QStringList{"m9"} + Numbered("m", 9));
}

void RememberTest::recentList() {
    QFETCH(QStringList, recent);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    QCOMPARE(WithRecentMovie(ToStd(recent), path.toStdString()), ToStd(expected));
}

void RememberTest::windowReopensWhereItClosed() {
    QRect placed;
    {
        CKivaroDlg dlg;
        Show(dlg);
        // Larger than the minimum in both directions, so the window can take this size and
        // reopening at the minimum would show as a difference.
        placed = QRect(QPoint(37, 23), dlg.minimumSize() + QSize(41, 19));
        dlg.setGeometry(placed);
        QTRY_COMPARE(dlg.geometry(), placed);
        QTest::mouseClick(static_cast<QPushButton*>(dlg.GetDlgItem(kIdExit)), Qt::LeftButton);
        QTRY_VERIFY(!dlg.isVisible());
    }
    // Shows that the settings were written, and to the temporary folder.
    QVERIFY(QFileInfo::exists(m_configHome.filePath("kivaro/kivaro.ini")));
    CKivaroDlg dlg;
    Show(dlg);
    QTRY_COMPARE(dlg.geometry(), placed);
}

void RememberTest::pickerStartsWhereItWasLeft() {
    // A folder of its own, apart from home and m_dir, so that starting there points to the
    // remembered pick.
    const std::filesystem::path folder = m_dir / "picked";
    std::filesystem::create_directory(folder);
    FixtureMovieOptions options;
    options.frameCount = 3;
    const std::filesystem::path clip = WriteFixtureMovieIn(folder, "clip", options);
    {
        CKivaroDlg dlg;
        ScriptedDesktop desktop;
        dlg.SetDesktop(desktop.Services());
        desktop.pickedFile = clip.string();
        static_cast<QPushButton*>(dlg.GetDlgItem(kIdBrowseMovie))->click();
        QCOMPARE(dlg.m_strMoviePath, clip.string());
    }
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    // This window has no movie and no scripted pick, so the click just records the folder the
    // picker starts in.
    static_cast<QPushButton*>(dlg.GetDlgItem(kIdBrowseMovie))->click();
    QCOMPARE(desktop.filePickerStarts, std::vector<std::string>{folder.string()});
}

void RememberTest::pathFieldOffersRecentMoviesAndOpensOne() {
    FixtureMovieOptions options;
    options.frameCount = 2;
    std::vector<std::filesystem::path> movies;
    for (int i = 0; i < 11; ++i)
        movies.push_back(WriteFixtureMovieIn(m_dir.Path(), "clip" + std::to_string(i), options));
    {
        CKivaroDlg dlg;
        Show(dlg);
        // Nothing has been opened since the settings were cleared, so no button is offered.
        QCOMPARE(PopRecentMenu(dlg), nullptr);
        for (const std::filesystem::path& movie : movies)
            OpenByTyping(dlg, movie);
        // After clip0 to clip10 the ten-place list holds 10 down to 1. Opening clip4 again moves
        // it to the front, giving 4, 10, 9, 8, 7, 6, 5, 3, 2, 1.
        OpenByTyping(dlg, movies[4]);
        // A movie that fails to open still becomes the current path but is expected to stay out of
        // the list.
        OpenByTyping(dlg, m_dir / "missing.mp4");
        QCOMPARE(dlg.m_strMoviePath, (m_dir / "missing.mp4").string());
    }
    QStringList expected{QString::fromStdString(movies[4].string())};
    // Counts down and skips 4, which already stands first; nine more entries fill the list, so the
    // loop ends after clip1.
    for (int i = 10; expected.size() < 10; --i)
        if (i != 4)
            expected.append(QString::fromStdString(movies[static_cast<std::size_t>(i)].string()));

    CKivaroDlg dlg;
    Show(dlg);
    QMenu* menu = PopRecentMenu(dlg);
    QVERIFY(menu != nullptr);
    QCOMPARE(Texts(*menu), expected);
    // Index 2 in 4, 10, 9 is clip9. The click is aimed at the centre of that entry's rectangle, as
    // the menu itself gets the mouse event.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[2]).center());
    QTRY_COMPARE(dlg.m_strMoviePath, movies[9].string());
    QCOMPARE(Edit(dlg, kIdMoviePath)->text().toStdString(), movies[9].string());
    QCOMPARE(dlg.g_cap.Acquire().FrameCount(), 2);
    QCOMPARE(dlg.m_bar.m_nFrameCount.load(), 2);

    // Chosen by key, the newest comes first now.
    menu = PopRecentMenu(dlg);
    QVERIFY(menu != nullptr);
    QCOMPARE(Texts(*menu).first(), QString::fromStdString(movies[9].string()));
    // The order is now 9, 4, 10: the first Down marks clip9, the second clip4.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_COMPARE(dlg.m_strMoviePath, movies[4].string());
    QVERIFY(dlg.g_cap.Acquire().IsOpened());
}

void RememberTest::recentMovieThatIsGoneFailsAsTypedOne() {
    FixtureMovieOptions options;
    options.frameCount = 2;
    const std::filesystem::path doomed = WriteFixtureMovieIn(m_dir.Path(), "doomed", options);
    {
        CKivaroDlg dlg;
        Show(dlg);
        OpenByTyping(dlg, doomed);
        QCOMPARE(dlg.m_bar.m_nFrameCount.load(), 2);
    }
    // Removed after the first session ended, so the list still names a file that is no longer
    // there.
    std::filesystem::remove(doomed);
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    Show(dlg);
    QMenu* menu = PopRecentMenu(dlg);
    QVERIFY(menu != nullptr);
    QCOMPARE(Texts(*menu), QStringList{QString::fromStdString(doomed.string())});
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_COMPARE(dlg.m_strMoviePath, doomed.string());
    // The extension is read from the written fixture rather than spelled out. The failure is told
    // in the bar alone; no message box may open.
    QCOMPARE(dlg.m_bar.Text(), QStringLiteral("動画を開けません: doomed") +
                                   QString::fromStdString(doomed.extension().string()) +
                                   QStringLiteral("（ファイルがありません）"));
    QVERIFY(!dlg.g_cap.Acquire().IsOpened());
    QVERIFY(desktop.questions.empty());
}

// Modifiers travel as int, a type test columns know without registration, and are cast back at the
// key press.
void RememberTest::pathFieldOpensRecentMoviesByKey_data() {
    QTest::addColumn<int>("modifiers");
    QTest::newRow("down") << int(Qt::NoModifier);
    QTest::newRow("alt+down") << int(Qt::AltModifier);
}

// As a drop-down list opens: from the path field, reached by Tab.
void RememberTest::pathFieldOpensRecentMoviesByKey() {
    QFETCH(int, modifiers);
    FixtureMovieOptions options;
    options.frameCount = 2;
    const std::filesystem::path older = WriteFixtureMovieIn(m_dir.Path(), "older", options);
    const std::filesystem::path newer = WriteFixtureMovieIn(m_dir.Path(), "newer", options);
    {
        CKivaroDlg dlg;
        Show(dlg);
        QLineEdit* field = Edit(dlg, kIdMoviePath);
        field->setFocus(Qt::TabFocusReason);
        // Nothing to offer yet: the key is the field's own.
        QTest::keyClick(field, Qt::Key_Down, Qt::KeyboardModifiers(modifiers));
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        OpenByTyping(dlg, older);
        OpenByTyping(dlg, newer);
    }
    CKivaroDlg dlg;
    Show(dlg);
    QLineEdit* field = Edit(dlg, kIdMoviePath);
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Down, Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QCOMPARE(Texts(*menu), (QStringList{QString::fromStdString(newer.string()),
                                        QString::fromStdString(older.string())}));
    // Newest first, so the second Down reaches older.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_COMPARE(dlg.m_strMoviePath, older.string());
    QCOMPARE(field->text().toStdString(), older.string());
    QVERIFY(dlg.g_cap.Acquire().IsOpened());
}

QTEST_MAIN(RememberTest)
#include "remember_test.moc"
