#include "autobuildcontroller.h"

#include "albumcontroller.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "thumbnailcache.h"

namespace brevo
{

AutoBuildController::AutoBuildController(QObject* parent) : QObject(parent) {}

AutoBuildController::~AutoBuildController() = default;

void AutoBuildController::setContext(ProjectSession* session, PhotoListModel* photos,
                                     std::shared_ptr<ThumbnailCache> thumbnails,
                                     AlbumController* albums)
{
    m_session = session;
    m_photos = photos;
    m_thumbnails = std::move(thumbnails);
    m_albums = albums;
    emit contextChanged();
}

ProjectSession* AutoBuildController::session() const
{
    return m_session;
}

PhotoListModel* AutoBuildController::photos() const
{
    return m_photos;
}

AlbumController* AutoBuildController::albums() const
{
    return m_albums;
}

} // namespace brevo
