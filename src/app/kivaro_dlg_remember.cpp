// What the window keeps from one session to the next: its place on the
// screen, the movie picker's folder and the movies opened last.
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "app/recent_movies.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStyle>
#include <filesystem>
#include <memory>

namespace {

const char* const kGeometryKey = "window/geometry";
const char* const kPickerFolderKey = "moviePicker/folder";
const char* const kRecentMoviesKey = "recentMovies";

// A fixed name and format, so the file is found whatever the application
// object is called: $XDG_CONFIG_HOME/kivaro/kivaro.ini.
std::unique_ptr<QSettings> WindowSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("kivaro"), QStringLiteral("kivaro"));
}

} // namespace

void CKivaroDlg::RestoreRemembered() {
    const std::unique_ptr<QSettings> settings = WindowSettings();
    // Qt moves a window saved on a screen that is gone back onto one.
    restoreGeometry(settings->value(kGeometryKey).toByteArray());
    m_strPickerFolder = settings->value(kPickerFolderKey).toString().toStdString();
    for (const QString& path : settings->value(kRecentMoviesKey).toStringList())
        m_recentMovies.push_back(path.toStdString());

    auto* path = static_cast<QLineEdit*>(GetDlgItem(kIdMoviePath));
    m_recentAction = path->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                     QLineEdit::TrailingPosition);
    m_recentAction->setToolTip(QStringLiteral("最近開いた動画（Alt+↓）"));
    m_recentAction->setVisible(!m_recentMovies.empty());
    connect(m_recentAction, &QAction::triggered, this, &CKivaroDlg::OnRecentMovies);
}

void CKivaroDlg::SaveGeometry() {
    WindowSettings()->setValue(kGeometryKey, saveGeometry());
}

void CKivaroDlg::RememberPickerFolder(const std::string& chosen) {
    m_strPickerFolder = std::filesystem::path(chosen).parent_path().string();
    WindowSettings()->setValue(kPickerFolderKey, QString::fromStdString(m_strPickerFolder));
}

void CKivaroDlg::RememberMovie(const std::string& path) {
    m_recentMovies = WithRecentMovie(std::move(m_recentMovies), path);
    QStringList paths;
    for (const std::string& recent : m_recentMovies)
        paths.append(QString::fromStdString(recent));
    WindowSettings()->setValue(kRecentMoviesKey, paths);
    m_recentAction->setVisible(true);
}

void CKivaroDlg::OnRecentMovies() {
    // Not exec(): the window keeps running while the menu is up.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const std::string& path : m_recentMovies) {
        // A '&' in a path is text, not a mnemonic.
        QString text = QString::fromStdString(path);
        menu->addAction(text.replace('&', QStringLiteral("&&")), this,
                        [this, path] { OpenRecentMovie(path); });
    }
    QWidget* field = GetDlgItem(kIdMoviePath);
    menu->popup(field->mapToGlobal(QPoint(0, field->height())));
}

bool CKivaroDlg::OpensRecentMovies(const QKeyEvent& key) const {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return key.key() == Qt::Key_Down &&
           (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier) && !m_recentMovies.empty();
}

void CKivaroDlg::OpenRecentMovie(const std::string& path) {
    m_strPrevPath = m_strMoviePath;
    m_strMoviePath = path;
    UpdateData(false);
    if (m_strMoviePath != m_strPrevPath) {
        m_strPrevPath = m_strMoviePath;
        LoadMovie();
    }
}
