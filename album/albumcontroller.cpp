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
    if (m_session) disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    m_photos = photos;
    m_thumbnails = std::move(thumbnails);
    if (session)
        connect(session, &ProjectSession::albumChanged, this, &AlbumController::documentChanged);
    emit contextChanged();
    emit documentChanged();
}

void AlbumController::setActive(bool active)
{
    if (active == m_active) return;
    m_active = active;
    if (active && m_session) m_session->ensureAlbum();
    emit activeChanged();
}

bool AlbumController::hasAlbum() const
{
    return m_session && !m_session->album().id.isEmpty();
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
