#include "albumcontroller.h"

#include "photolistmodel.h"
#include "projectsession.h"
#include "thumbnailcache.h"

namespace brevo
{

AlbumController::AlbumController(QObject* parent) : QObject(parent) {}

AlbumController::~AlbumController() = default;

void AlbumController::setContext(ProjectSession* session, PhotoListModel* photos,
                                 std::shared_ptr<ThumbnailCache> thumbnails)
{
    m_session = session;
    m_photos = photos;
    m_thumbnails = std::move(thumbnails);
    emit contextChanged();
}

ProjectSession* AlbumController::session() const
{
    return m_session;
}

PhotoListModel* AlbumController::photos() const
{
    return m_photos;
}

} // namespace brevo
