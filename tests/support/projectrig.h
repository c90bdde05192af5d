#pragma once

#include "album.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "thumbnailcache.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace brevo::test
{

// A project in a temporary folder with its photo list and thumbnail cache; the
// application folders point inside that folder while the rig lives. Rigs of a
// controller derive from it and add the controller.
struct ProjectRig {
    QTemporaryDir dir;
    std::shared_ptr<ThumbnailCache> thumbnails;
    std::unique_ptr<ProjectSession> session;
    PhotoListModel photos;

    explicit ProjectRig(const QString& projectName = QStringLiteral("Trip"));
    ~ProjectRig();
    ProjectRig(const ProjectRig&) = delete;
    ProjectRig& operator=(const ProjectRig&) = delete;

    // A new project of that name in the rig's folder; null when it cannot be made.
    std::unique_ptr<ProjectSession> newSession(const QString& name,
                                               const AlbumSpec& spec = {}) const;

    // A photograph of that file name in the rig's photos folder, imported now,
    // its format read from its suffix.
    PhotoAsset photoAt(const QString& name) const;
    // Saves the picture at the photograph's path (no file when it is null) and
    // adds the photograph to the project, or to into; its id, empty on failure.
    QString addPhoto(const PhotoAsset& photo, const QImage& picture = {},
                     ProjectSession* into = nullptr);
    // Adds count photographs of that stored size, whose files need not exist; their ids.
    QStringList addPhotos(int count, QSize size);

    // The row of the photograph in the photo list; -1 when it is not listed.
    int rowOf(const QString& id) const;
    int steps() const;
    QString lastStep() const;
};

} // namespace brevo::test
