#include "editorcontroller.h"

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
