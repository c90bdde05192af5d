#include "editorcontroller.h"

#include "catalog.h"
#include "photolistmodel.h"
#include "presetpacks.h"
#include "projectsession.h"

namespace brevo
{

EditorController::EditorController(QObject* parent) : QObject(parent) {}

EditorController::~EditorController() = default;

void EditorController::setContext(ProjectSession* session, PhotoListModel* photos,
                                  CatalogStore* catalog)
{
    m_session = session;
    m_photos = photos;
    m_catalog = catalog;
    if (m_catalog)
        setExportFormat(m_catalog->setting(QStringLiteral("export.format"), m_exportFormat));
    emit contextChanged();
}

void EditorController::setPresetPacks(PresetPacks* packs)
{
    m_presetPacks = packs;
}

void EditorController::commit(const QString& label)
{
    Q_UNUSED(label)
}

void EditorController::setActive(bool active)
{
    if (active == m_active) return;
    m_active = active;
    if (!active) commit(QStringLiteral("Adjust"));
    emit activeChanged();
}

void EditorController::setExportFormat(const QString& format)
{
    static const QStringList formats{QStringLiteral("jpg"), QStringLiteral("png"),
                                     QStringLiteral("tif"), QStringLiteral("tif16")};
    if (!formats.contains(format) || format == m_exportFormat) return;
    m_exportFormat = format;
    if (m_catalog) m_catalog->setSetting(QStringLiteral("export.format"), format);
    emit exportFormatChanged();
}

ProjectSession* EditorController::session() const
{
    return m_session;
}

PhotoListModel* EditorController::photos() const
{
    return m_photos;
}

PresetPacks* EditorController::presetPacks() const
{
    return m_presetPacks;
}

} // namespace brevo
