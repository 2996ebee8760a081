#include "app/kivaro_app.h"

#include "app/kivaro_dlg.h"

#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace {

// The movie to open, as an absolute path; --help and --version end the
// process here.
std::optional<QString> MovieArgument(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("動画から静止画を書き出します"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("movie"), QStringLiteral("開く動画ファイル"),
                                 QStringLiteral("[movie]"));
    parser.process(app);
    const QStringList movies = parser.positionalArguments();
    if (movies.isEmpty())
        return std::nullopt;
    return QDir::cleanPath(QDir::current().absoluteFilePath(movies.first()));
}

} // namespace

CKivaroApp::CKivaroApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Kivaro"));
    setApplicationVersion(QStringLiteral(KIVARO_VERSION));
    // The icon lives in a static library, which links its resources only when asked.
    Q_INIT_RESOURCE(kivaro);
    setWindowIcon(QIcon(QStringLiteral(":/kivaro.png")));
    // Without Qt's translations installed its buttons and pickers stay English.
    if (m_qtTexts.load(QStringLiteral("qtbase_ja"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTexts);
}

int CKivaroApp::InitInstance() {
    const std::optional<QString> movie = MovieArgument(*this);
    CKivaroDlg dlg;
    // Queued, so the window is up before a long load shows its progress over it.
    if (movie) {
        const QUrl url = QUrl::fromLocalFile(*movie);
        QTimer::singleShot(0, &dlg, [&dlg, url] { dlg.OnDropFiles({url}); });
    }
    dlg.exec();
    return 0;
}
