/*
 * Sets up a project inside a temporary folder and gives tests short ways to fill and inspect it.
 * The constructor points the application folders there first, then makes the cache and the
 * session, and last hands the session to the photo list. When the project cannot be made, session
 * is null, and addPhotos, steps, lastStep and addPhoto without into must not be called, as they
 * dereference it.
 */
#include "projectrig.h"

#include "foundation.h"
#include "paths.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>

namespace brevo::test
{

ProjectRig::ProjectRig(const QString& projectName)
{
    paths::setRootOverride(dir.filePath(QStringLiteral("root")));
    thumbnails = std::make_shared<ThumbnailCache>(dir.filePath(QStringLiteral("thumbs")));
    session = newSession(projectName);
    photos.setSession(session.get());
}

ProjectRig::~ProjectRig()
{
    paths::setRootOverride(QString());
}

std::unique_ptr<ProjectSession> ProjectRig::newSession(const QString& name,
                                                       const AlbumSpec& spec) const
{
    auto made = ProjectSession::create(dir.filePath(name + QStringLiteral(".brevobook")), name, spec);
    return made.ok() ? std::move(*made.value) : nullptr;
}

PhotoAsset ProjectRig::photoAt(const QString& name) const
{
    PhotoAsset photo;
    photo.sourcePath = dir.filePath(QStringLiteral("photos/") + name);
    photo.fileName = name;
    photo.format = QFileInfo(name).suffix().toLower();
    photo.importedAt = nowUtc();
    return photo;
}

QString ProjectRig::addPhoto(const PhotoAsset& photo, const QImage& picture, ProjectSession* into)
{
    // The picture is saved before the asset is added, so a failed save leaves the project without
    // an entry for it.
    if (!picture.isNull()) {
        QDir().mkpath(QFileInfo(photo.sourcePath).absolutePath());
        if (!picture.save(photo.sourcePath)) return {};
    }
    ProjectSession* target = into ? into : session.get();
    // The id is read from the end of the asset list, so it is taken only when exactly one asset
    // was added.
    if (target->addAssets({photo}) != 1) return {};
    return target->assets().last().id;
}

QStringList ProjectRig::addPhotos(int count, QSize size)
{
    return addPhotosOfSizes(*session, dir.filePath(QStringLiteral("photos")),
                            QList<QSize>(count, size));
}

int ProjectRig::rowOf(const QString& id) const
{
    for (int row = 0; row < photos.count(); ++row)
        if (photos.assetAt(row).id == id) return row;
    return -1;
}

int ProjectRig::steps() const
{
    return session->undoStack().count();
}

QString ProjectRig::lastStep() const
{
    return session->undoStack().undoLabel();
}

} // namespace brevo::test
