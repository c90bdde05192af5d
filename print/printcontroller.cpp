#include "printcontroller.h"

#include "albumsource.h"
#include "catalog.h"
#include "projectsession.h"

namespace brevo
{

PrintController::PrintController(QObject* parent) : QObject(parent) {}

PrintController::~PrintController() = default;

void PrintController::initialize(CatalogStore* catalog)
{
    m_catalog = catalog;
    m_userSizes.clear();
    if (m_catalog) {
        // A catalog that cannot be read offers the built-in sizes alone.
        const Result<QList<StoredPrintSize>> stored = m_catalog->printSizes();
        if (stored.ok()) {
            for (const StoredPrintSize& row : *stored.value)
                m_userSizes.append({row.id, row.name, QStringLiteral("My sizes"), row.widthMm,
                                    row.heightMm, false});
        }
    }
    emit libraryChanged();
}

QList<PrintSize> PrintController::allSizes() const
{
    return print::builtinSizes() + m_userSizes;
}

QVariantList PrintController::sizes() const
{
    QVariantList list;
    for (const PrintSize& size : allSizes())
        list.append(QVariantMap{{QStringLiteral("id"), size.id},
                                {QStringLiteral("label"), size.label},
                                {QStringLiteral("value"), size.id},
                                {QStringLiteral("group"), size.group},
                                {QStringLiteral("widthMm"), size.widthMm},
                                {QStringLiteral("heightMm"), size.heightMm},
                                {QStringLiteral("builtin"), size.builtin}});
    return list;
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
