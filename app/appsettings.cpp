/*
 * Keeps the user's preferences in members of the controller and writes each change to the catalog
 * as text under a fixed key. readSettings fills the members; from then on a setter compares with
 * its member, so a value already in force causes neither a write nor a signal. A real change goes
 * to the member first, then to the catalog, then out as a signal, so a slot that reads the value
 * back sees the new one. Dialog folders have no member and are looked up in the catalog each time.
 */
#include "appcontroller.h"

#include "colorscheme.h"
#include "fileverdicts.h"
#include "keptfills.h"
#include "paths.h"
#include "projectsession.h"
#include "thumbnailcache.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace brevo
{

namespace
{
const QString kTheme = QStringLiteral("theme");
const QString kAutosave = QStringLiteral("autosave.seconds");
const QString kProjectsDir = QStringLiteral("projects.dir");
const QString kImportMode = QStringLiteral("import.mode");
const QString kSidebar = QStringLiteral("sidebar.collapsed");

QString dialogKey(const QString& kind)
{
    return QStringLiteral("dialog.%1.folder").arg(kind);
}
} // namespace

// Stored values are taken as they are; only the setters apply their rules.
void AppController::readSettings()
{
    m_themeMode = m_catalog.setting(kTheme, QStringLiteral("dark"));
    bool ok = false;
    const int seconds = m_catalog.setting(kAutosave, QStringLiteral("30")).toInt(&ok, 10);
    // Text that is no decimal integer gives 0, not the 30 passed above. A stored "-5" parses and
    // stays negative, since the clamp is in the setter.
    m_autosaveSeconds = ok ? seconds : 0;
    m_projectsDir = m_catalog.setting(kProjectsDir, paths::defaultProjectsDir());
    m_importMode = m_catalog.setting(kImportMode, QStringLiteral("referenced"));
    m_sidebarCollapsed = m_catalog.setting(kSidebar, QString()) == QLatin1String("1");
}

void AppController::setThemeMode(const QString& mode)
{
    if (mode == m_themeMode) return;
    m_themeMode = mode;
    m_catalog.setSetting(kTheme, mode);
    emit themeChanged();
}

bool AppController::darkTheme() const
{
    if (m_themeMode == QLatin1String("system")) return !m_colorScheme->isLight();
    // Every word other than "light" and "system" counts as dark, so an unknown stored mode gives
    // the dark theme.
    return m_themeMode != QLatin1String("light");
}

void AppController::setAutosaveSeconds(int seconds)
{
    // Clamped before the comparison, so -5 while 0 is in force changes nothing.
    seconds = std::max(seconds, 0);
    if (seconds == m_autosaveSeconds) return;
    m_autosaveSeconds = seconds;
    m_catalog.setSetting(kAutosave, QString::number(seconds));
    // An open session takes the new interval at once.
    if (m_session) m_session->setAutosaveIntervalSeconds(seconds);
    emit settingsChanged();
}

void AppController::setProjectsDir(const QString& pathOrUrl)
{
    const QString path = toLocalPath(pathOrUrl);
    if (path.isEmpty() || path == m_projectsDir) return;
    m_projectsDir = path;
    m_catalog.setSetting(kProjectsDir, path);
    emit settingsChanged();
}

void AppController::setImportMode(const QString& mode)
{
    if (mode == m_importMode) return;
    // Other words are dropped without a message. readSettings may still have loaded one;
    // startImport then treats it like "referenced".
    if (mode != QLatin1String("managed") && mode != QLatin1String("referenced")) return;
    m_importMode = mode;
    m_catalog.setSetting(kImportMode, mode);
    emit settingsChanged();
}

void AppController::setSidebarCollapsed(bool collapsed)
{
    if (collapsed == m_sidebarCollapsed) return;
    m_sidebarCollapsed = collapsed;
    m_catalog.setSetting(kSidebar, collapsed ? QStringLiteral("1") : QStringLiteral("0"));
    emit settingsChanged();
}

QUrl AppController::dialogFolder(const QString& kind)
{
    // A remembered folder that has since gone is passed over.
    const QString last = m_catalog.setting(dialogKey(kind), QString());
    if (!last.isEmpty() && QFileInfo(last).isDir()) return QUrl::fromLocalFile(last);
    // Next comes the folder that holds the open project, and the Pictures location only when no
    // project is open.
    if (m_session) return QUrl::fromLocalFile(QFileInfo(projectPath()).absolutePath());
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

void AppController::rememberDialogFolder(const QString& kind, const QString& chosen)
{
    const QFileInfo info(toLocalPath(chosen));
    if (info.filePath().isEmpty()) return;
    // A file to be saved does not exist yet; its folder does.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    m_catalog.setSetting(dialogKey(kind), folder);
}

QString AppController::thumbnailCacheSize() const
{
    return m_thumbnails ? humanSize(m_thumbnails->diskUsageBytes()) : QString();
}

void AppController::clearThumbnailCache()
{
    // Without a thumbnail cache the verdicts and kept fills stay too, and no message is sent.
    if (!m_thumbnails) return;
    m_thumbnails->clear();
    // What was learned of the files goes with what was made of them.
    photo::forgetVerdicts();
    heal::clearKeptFills();
    emit cacheChanged();
    emit notify(QStringLiteral("Thumbnail cache cleared"), false);
}

void AppController::refreshCacheSize()
{
    // Nothing is measured here: the signal makes its listeners ask for thumbnailCacheSize again.
    emit cacheChanged();
}

} // namespace brevo
