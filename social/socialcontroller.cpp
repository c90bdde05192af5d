#include "socialcontroller.h"

#include "albumcontroller.h"
#include "photolistmodel.h"
#include "projectsession.h"

namespace brevo
{

SocialController::SocialController(QObject* parent) : QObject(parent) {}

SocialController::~SocialController() = default;

void SocialController::setContext(ProjectSession* session, PhotoListModel* photos,
                                  AlbumController* albums)
{
    m_session = session;
    m_photos = photos;
    m_albums = albums;
    emit contextChanged();
}

ProjectSession* SocialController::session() const
{
    return m_session;
}

PhotoListModel* SocialController::photos() const
{
    return m_photos;
}

AlbumController* SocialController::albums() const
{
    return m_albums;
}

} // namespace brevo
