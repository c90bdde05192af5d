#pragma once

#include "database.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace brevo
{

struct RecentProject {
    QString path;
    QString projectId;
    QString name;
    QDateTime lastOpenedAt;
    QDateTime modifiedAt;
    int photoCount = 0;
    double widthMm = 0;
    double heightMm = 0;
    int dpi = 0;
    QString coverPath;
    // The project's own unit of length, as its album states it; empty reads as inches.
    QString unit;

    bool operator==(const RecentProject&) const = default;
};

struct StoredPreset {
    QString id;
    QString name;
    QByteArray recipe;

    bool operator==(const StoredPreset&) const = default;
};

struct StoredTemplate {
    QString id;
    QByteArray document;

    bool operator==(const StoredTemplate&) const = default;
};

struct StoredPrintSize {
    QString id;
    QString name;
    double widthMm = 0;
    double heightMm = 0;

    bool operator==(const StoredPrintSize&) const = default;
};

struct StoredPrintProfile {
    QString id;
    QString name;
    int dpi = 0;
    double bleedMm = 0;
    double safeMm = 0;
    double gutterMm = 0;
    int warnDpi = 0;
    int minDpi = 0;

    bool operator==(const StoredPrintProfile&) const = default;
};

// The application's own database ("catalog.db"): settings, recent projects
// and what the user made (presets, templates, print sizes and profiles).
// Used from the interface thread only.
class CatalogStore
{
  public:
    CatalogStore() = default;
    CatalogStore(const CatalogStore&) = delete;
    CatalogStore& operator=(const CatalogStore&) = delete;

    // A catalog that SQLite finds damaged (or that is no regular file, or
    // has such a file where SQLite keeps its log), or that a newer version
    // wrote, or a link in its place that leads nowhere, is moved aside, kept
    // under a name with the time, and a fresh one is started; setAsidePath
    // then names where it went, and setAsideNewerVersion the newer schema
    // version (0 otherwise). A link that leads nowhere where SQLite keeps
    // its log goes aside alone, and the catalog is kept.
    Status open(const QString& folder);
    bool isOpen() const { return m_database.isOpen(); }
    QString setAsidePath() const { return m_setAside; }
    int setAsideNewerVersion() const { return m_setAsideNewer; }
    // Where each link beside the catalog that open() moved aside went.
    QStringList setAsideLinks() const;
    // What open() moved aside, in a few sentences for the window; empty when nothing.
    QString setAsideNotice() const;

    QString setting(const QString& key, const QString& fallback);
    Status setSetting(const QString& key, const QString& value);

    Result<QList<RecentProject>> recentProjects();
    Status upsertRecent(const RecentProject& project);
    Status removeRecent(const QString& path);

    Result<QList<StoredPreset>> presets();
    Result<QString> savePreset(const QString& name, const QByteArray& recipe);
    Status deletePreset(const QString& id);

    Result<QList<StoredTemplate>> templates();
    Status saveTemplate(const QString& id, const QString& name, const QString& category,
                        const QByteArray& document);
    Status deleteTemplate(const QString& id);

    Result<QList<StoredPrintSize>> printSizes();
    Status savePrintSize(const StoredPrintSize& size);
    Status deletePrintSize(const QString& id);

    Result<QList<StoredPrintProfile>> printProfiles();
    Status savePrintProfile(const StoredPrintProfile& profile);
    Status deletePrintProfile(const QString& id);

  private:
    Status openFile(const QString& path);
    Status setAsideBrokenCompanions(const QString& path);

    Database m_database;
    QString m_path;
    QString m_setAside;
    int m_setAsideNewer = 0;
    bool m_setAsideBrokenLink = false;
    // Each link that led nowhere, and where it went.
    QList<std::pair<QString, QString>> m_setAsideLinks;
};

} // namespace brevo
