// Where the movie picker opens and what it offers, and the desktop entry that
// hands movies to Kivaro.
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/temp_dir.h"
#include "platform/desktop.h"
#include "scripted_desktop.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <filesystem>

namespace {

// Whether the picker's filter entry "label (*.a *.b)" shows `fileName`; case
// counts, as it does on the file systems Kivaro runs on.
bool Shows(const QString& entry, const QString& fileName) {
    // Takes the text after the first '(' and drops the closing ')', so "Movies (*.a *.b)" becomes
    // "*.a *.b". An entry without a parenthesis leaves no patterns and shows nothing.
    const QString patterns = entry.section('(', 1).chopped(1);
    for (const QString& pattern : patterns.split(' ', Qt::SkipEmptyParts)) {
        // The converted expression is anchored at both ends, so *.mp4 matches clip.mp4 but not
        // race.mp4.part. Matching is case-sensitive by default, so the filter has to cover
        // C0001.MP4 itself.
        const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern));
        if (wildcard.match(fileName).hasMatch())
            return true;
    }
    return false;
}

QStringList FilterEntries() {
    return QString::fromStdString(MoviePickerFilter()).split(";;");
}

// The values of `key` in the desktop entry, split at ';'.
QStringList DesktopEntryValues(const QString& key) {
    QFile entry(QStringLiteral(KIVARO_DESKTOP_ENTRY));
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
    // The '=' belongs to the match, so a longer key that begins with the same letters is passed
    // over. For MimeType, mid(9) skips the key and its '='; a semicolon that ends the list adds no
    // empty value. The first matching line wins.
    for (const QString& line : lines)
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1).split(';', Qt::SkipEmptyParts);
    return {};
}

} // namespace

class MoviePickerTest : public QObject {
    Q_OBJECT
private slots:
    void startsInMovieFolderElseLastElseHome_data();
    void startsInMovieFolderElseLastElseHome();
    void offersMoviesThenEveryFile_data();
    void offersMoviesThenEveryFile();
    void desktopEntryHandsOverMoviesThePickerOffers();
    void browseButtonAsksForMovieFolder();

private:
    TempDir m_dir{"kivaro-picker"};
    TempDir m_lastDir{"kivaro-picker-last"};
};

void MoviePickerTest::startsInMovieFolderElseLastElseHome_data() {
    const QString folder = QString::fromStdString(m_dir.Path().string());
    const QString last = QString::fromStdString(m_lastDir.Path().string());
    QTest::addColumn<QString>("moviePath");
    QTest::addColumn<QString>("lastFolder");
    QTest::addColumn<QString>("start");
    QTest::newRow("movie in a folder") << folder + "/clip.mp4" << QString() << folder;
    // The gone folder is never created, so the start has to fall through to the next choice.
    QTest::newRow("folder gone") << folder + "/gone/clip.mp4" << QString() << QDir::homePath();
    QTest::newRow("no movie") << QString() << QString() << QDir::homePath();
    QTest::newRow("bare file name") << "clip.mp4" << QString() << QDir::homePath();
    QTest::newRow("movie's folder before the last") << folder + "/clip.mp4" << last << folder;
    QTest::newRow("movie's folder gone, last") << folder + "/gone/clip.mp4" << last << last;
    QTest::newRow("no movie, last") << QString() << last << last;
    QTest::newRow("last gone") << QString() << last + "/gone" << QDir::homePath();
}

void MoviePickerTest::startsInMovieFolderElseLastElseHome() {
    QFETCH(QString, moviePath);
    QFETCH(QString, lastFolder);
    QFETCH(QString, start);
    QCOMPARE(
        QString::fromStdString(MoviePickerStart(moviePath.toStdString(), lastFolder.toStdString())),
        start);
}

void MoviePickerTest::offersMoviesThenEveryFile_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("isMovie");
    // The names come from the fixture writer's own extensions, so a codec whose extension the
    // filter lacks fails here under the codec's name.
    for (const FixtureCodec codec : {FixtureCodec::Mjpg, FixtureCodec::H264, FixtureCodec::Mpeg4,
                                     FixtureCodec::Vp9, FixtureCodec::Ffv1}) {
        const QString name = QString::fromUtf8("clip") + FixtureExtension(codec).data();
        QTest::newRow(FixtureCodecName(codec).data()) << name << true;
    }
    QTest::newRow("camera, upper case") << "C0001.MP4" << true;
    QTest::newRow("camcorder stream") << "00001.MTS" << true;
    QTest::newRow("transport stream") << "recording.ts" << true;
    QTest::newRow("DVD") << "VTS_01_1.VOB" << true;
    QTest::newRow("elementary stream") << "camera.h264" << true;
    QTest::newRow("exported image") << "race_000120.jpg" << false;
    QTest::newRow("text") << "notes.txt" << false;
    QTest::newRow("half-written copy") << "race.mp4.part" << false;
}

void MoviePickerTest::offersMoviesThenEveryFile() {
    QFETCH(QString, fileName);
    QFETCH(bool, isMovie);
    const QStringList entries = FilterEntries();
    // A wrong count returns from the test here, so the indexing below stays in range.
    QCOMPARE(entries.size(), 2);
    QVERIFY(entries[0].startsWith("動画ファイル ("));
    QCOMPARE(entries[1], QString("すべてのファイル (*)"));
    // Compared with the expected flag rather than just verified, so that a filter that is too wide
    // fails on the jpg, txt and part rows.
    QCOMPARE(Shows(entries[0], fileName), isMovie);
    QVERIFY(Shows(entries[1], fileName));
}

void MoviePickerTest::desktopEntryHandsOverMoviesThePickerOffers() {
    // %f stands for a single file, so the desktop starts Kivaro with one path.
    QCOMPARE(DesktopEntryValues("Exec"), QStringList{"kivaro %f"});
    const QStringList types = DesktopEntryValues("MimeType");
    QVERIFY(types.contains("video/mp4"));
    const QString movies = FilterEntries().first();
    for (const QString& name : types) {
        // Names are looked up in the machine's MIME database; an unknown one gives an invalid
        // type, which would have no suffixes to compare.
        const QMimeType type = QMimeDatabase().mimeTypeForName(name);
        QVERIFY2(type.isValid(), qPrintable(name));
        const QStringList suffixes = type.suffixes();
        // One suffix in the movie entry is enough, since a type may list several. A type without
        // suffixes fails, as any_of over an empty range is false.
        QVERIFY2(std::any_of(
                     suffixes.begin(), suffixes.end(),
                     [&movies](const QString& suffix) { return Shows(movies, "clip." + suffix); }),
                 qPrintable(name));
    }
}

void MoviePickerTest::browseButtonAsksForMovieFolder() {
    const std::filesystem::path clip = WriteFixtureMovieIn(m_dir.Path(), "clip", {});
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    auto* browse = static_cast<QPushButton*>(dlg.GetDlgItem(kIdBrowseMovie));

    desktop.pickedFile = clip.string();
    // No movie is set yet, so this click is expected to start at home; the pick then stores the
    // path, whose folder the second click starts from.
    browse->click();
    QCOMPARE(dlg.m_strMoviePath, clip.string());
    // With nothing picked, the second click serves just to record where the picker started.
    desktop.pickedFile.reset();
    browse->click();
    QCOMPARE(desktop.filePickerStarts,
             std::vector<std::string>({QDir::homePath().toStdString(), m_dir.Path().string()}));
}

QTEST_MAIN(MoviePickerTest)
#include "movie_picker_test.moc"
