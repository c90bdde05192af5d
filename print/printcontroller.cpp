#include "printcontroller.h"

#include "albumsource.h"
#include "projectsession.h"

namespace brevo
{

PrintController::PrintController(QObject* parent) : QObject(parent) {}

PrintController::~PrintController() = default;

void PrintController::initialize(CatalogStore* catalog)
{
    m_catalog = catalog;
}

void PrintController::setContext(ProjectSession* session, AlbumSource* albums)
{
    m_session = session;
    m_albums = albums;
    emit contextChanged();
}

ProjectSession* PrintController::session() const
{
    return m_session;
}

AlbumSource* PrintController::albums() const
{
    return m_albums;
}

} // namespace brevo
