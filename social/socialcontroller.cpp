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

void SocialController::enter(const QString& kind)
{
    if (!m_session) return;
    if (kind == QLatin1String("album")) {
        m_session->activateAlbum();
        return;
    }
    const auto isSocial = [](const QString& k) {
        return k == QLatin1String("carousel") || k == QLatin1String("collage");
    };
    if (isSocial(m_session->album().kind)) return;
    const QList<DocumentInfo> documents = m_session->documents();
    for (const char* wanted : {"carousel", "collage"})
        for (const DocumentInfo& document : documents)
            if (document.kind == QLatin1String(wanted)) {
                m_session->activateDocument(document.id);
                return;
            }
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
