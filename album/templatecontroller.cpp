#include "templatecontroller.h"

#include "albumcontroller.h"
#include "projectsession.h"

namespace brevo
{

TemplateController::TemplateController(QObject* parent) : QObject(parent) {}

TemplateController::~TemplateController() = default;

void TemplateController::initialize(CatalogStore* catalog)
{
    m_catalog = catalog;
}

void TemplateController::setContext(ProjectSession* session, AlbumController* albums)
{
    m_session = session;
    m_albums = albums;
    emit contextChanged();
}

Album TemplateController::relaidOut(const Album& album, int* count)
{
    if (count) *count = 0;
    return album;
}

ProjectSession* TemplateController::session() const
{
    return m_session;
}

AlbumController* TemplateController::albums() const
{
    return m_albums;
}

} // namespace brevo
