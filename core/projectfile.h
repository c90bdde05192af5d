#pragma once

#include "album.h"
#include "database.h"
#include "records.h"

#include <QHash>

#include <memory>

namespace brevo {

// One open project file (".brevobook"). Exists only while open.
class ProjectFile {
public:
    static constexpr int kApplicationId = 1112692303; // "BRVO"

    ~ProjectFile() = default;
    ProjectFile(const ProjectFile&) = delete;
    ProjectFile& operator=(const ProjectFile&) = delete;

    static QString assetsDirFor(const QString& path);
    static Result<std::unique_ptr<ProjectFile>> create(const QString& path, const QString& name,
                                                       const AlbumSpec& spec);
    static Result<std::unique_ptr<ProjectFile>> open(const QString& path);

    QString folder() const;
    QString path() const { return m_database.path(); }
    Result<QString> projectId();
    Result<ProjectInfo> readInfo();
    Result<QHash<QString, QString>> readSettings();
    Result<AlbumSpec> readAlbumSpec();
    Status setSetting(const QString& key, const QString& value);
    Status setAlbumSpec(const AlbumSpec& spec);

    Database& database() { return m_database; }

private:
    ProjectFile() = default;

    Database m_database;
    QString m_cachedId;
};

} // namespace brevo
