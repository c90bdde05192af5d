// Moving settings between photographs: the settings clipboard, sync, the look
// of the photograph before, crops and looks over the selection, resets and
// per-photograph values.
#include "editorcontroller.h"

#include "catalog.h"
#include "geometry.h"
#include "photolistmodel.h"
#include "projectsession.h"

#include <cmath>

namespace brevo
{

namespace
{
const QString kCopyGroupsKey = QStringLiteral("copy.groups");

// The setting groups named in the list, once each, in the recipe's own order.
QStringList normalised(const QStringList& groups)
{
    QStringList chosen;
    for (const QString& group : DevelopSettings::settingGroups())
        if (groups.contains(group)) chosen << group;
    return chosen;
}
} // namespace

QStringList EditorController::selectionOrCurrent() const
{
    QStringList ids;
    if (m_photos)
        ids = QStringList(m_photos->selectedIds().cbegin(), m_photos->selectedIds().cend());
    if (ids.isEmpty() && hasPhoto()) ids << m_currentAssetId;
    return ids;
}

std::optional<DevelopSettings> EditorController::recipeOf(const QString& id) const
{
    const PhotoAsset* photo = sessionPhoto(id);
    if (!photo) return std::nullopt;
    if (id == m_currentAssetId) return m_workingSettings;
    return DevelopSettings::fromBytes(photo->recipe);
}

void EditorController::changeSelection(
    const std::function<DevelopSettings(const DevelopSettings&)>& change, const QString& label)
{
    if (!m_session || !m_photos) return;
    QHash<QString, QByteArray> recipes;
    for (const QString& id : selectionOrCurrent())
        if (const std::optional<DevelopSettings> base = recipeOf(id))
            recipes.insert(id, change(*base).toBytes());
    m_session->setEdits(recipes, label);
}

void EditorController::applyLookToSelection(const DevelopSettings& look, const QString& label)
{
    changeSelection([&look](const DevelopSettings& own) { return look.withGeometryOf(own); },
                    label);
}

void EditorController::copySettings()
{
    copySettingsOnly(DevelopSettings::lookGroups());
}

void EditorController::copySettingsOnly(const QStringList& groups)
{
    if (!hasPhoto()) return;
    const QStringList chosen = normalised(groups);
    if (chosen.isEmpty()) {
        emit notify(QStringLiteral("Nothing was ticked, so nothing was copied."), true);
        return;
    }
    if (m_catalog) m_catalog->setSetting(kCopyGroupsKey, chosen.join(QLatin1Char(',')));
    m_clipboard = m_workingSettings;
    m_clipboardGroups = chosen;
    m_clipboardFilled = true;
    emit clipboardChanged();
    emit notify(QStringLiteral("Settings copied (%1 of %2 groups).")
                    .arg(chosen.size())
                    .arg(DevelopSettings::settingGroups().size()),
                false);
}

QStringList EditorController::lookCopyGroups() const
{
    return DevelopSettings::lookGroups();
}

QStringList EditorController::defaultCopyGroups() const
{
    if (!m_catalog) return DevelopSettings::lookGroups();
    const QString stored = m_catalog->setting(kCopyGroupsKey, QStringLiteral("-"));
    if (stored == QLatin1String("-")) return DevelopSettings::lookGroups();
    const QStringList known = DevelopSettings::settingGroups();
    QStringList groups;
    for (const QString& part : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (known.contains(part)) groups << part;
    return groups.isEmpty() ? DevelopSettings::lookGroups() : groups;
}

bool EditorController::copyEditsFrom(const QString& assetId)
{
    const std::optional<DevelopSettings> recipe = recipeOf(assetId);
    if (!recipe) return false;
    m_clipboard = *recipe;
    m_clipboardGroups = normalised(defaultCopyGroups());
    m_clipboardFilled = true;
    emit clipboardChanged();
    emit notify(QStringLiteral("Edits copied from %1. Select photographs and choose Paste Edits.")
                    .arg(sessionPhoto(assetId)->fileName),
                false);
    return true;
}

void EditorController::pasteSettings()
{
    if (!m_clipboardFilled || !m_session || !m_photos) return;
    changeSelection(
        [this](const DevelopSettings& own) {
            return own.withGroupsFrom(m_clipboard, m_clipboardGroups);
        },
        QStringLiteral("Paste Settings"));
    const qsizetype selected = m_photos ? m_photos->selectedIds().size() : 0;
    const qsizetype count = selected >= 2 ? selected : 1;
    emit notify(QStringLiteral("Edits pasted to %1 photograph%2.")
                    .arg(count)
                    .arg(count != 1 ? QStringLiteral("s") : QString()),
                false);
}

int EditorController::syncSettings(const QStringList& groups)
{
    if (!hasPhoto() || !m_session || !m_photos) return 0;
    const QStringList chosen = normalised(groups);
    if (chosen.isEmpty()) {
        emit notify(QStringLiteral("Nothing was ticked, so nothing was synchronised."), true);
        return 0;
    }
    if (m_catalog) m_catalog->setSetting(kCopyGroupsKey, chosen.join(QLatin1Char(',')));
    QStringList targets;
    for (const QString& id : m_photos->selectedIds())
        if (id != m_currentAssetId && sessionPhoto(id)) targets << id;
    if (targets.isEmpty()) {
        emit notify(QStringLiteral("Select the other photographs first (Shift+click or Ctrl+click "
                                   "in the filmstrip), then synchronise."),
                    true);
        return 0;
    }
    commit(QStringLiteral("Adjust"));
    QHash<QString, QByteArray> recipes;
    for (const QString& id : targets)
        recipes.insert(id, DevelopSettings::fromBytes(sessionPhoto(id)->recipe)
                               .withGroupsFrom(m_workingSettings, chosen)
                               .toBytes());
    m_session->setEdits(recipes, QStringLiteral("Sync Settings"));
    emit notify(QStringLiteral("Settings shared with %1 photograph(s).").arg(targets.size()),
                false);
    return int(targets.size());
}

bool EditorController::pastePrevious()
{
    if (!hasPhoto() || !m_session || !m_photos) return false;
    const int row = m_photos->currentIndex();
    if (row <= 0) {
        emit notify(QStringLiteral("There is no photograph before this one."), true);
        return false;
    }
    const QString previous =
        m_photos->data(m_photos->index(row - 1), PhotoListModel::AssetIdRole).toString();
    const PhotoAsset* photo = sessionPhoto(previous);
    if (!photo) return false;
    const DevelopSettings recipe = m_workingSettings.withGroupsFrom(
        DevelopSettings::fromBytes(photo->recipe), DevelopSettings::lookGroups());
    m_session->setEdits({{m_currentAssetId, recipe.toBytes()}},
                        QStringLiteral("Paste Settings From Previous"));
    return true;
}

void EditorController::cropSelectionToAspect(double aspect)
{
    // Not a number would reset every crop and infinity leave an empty one.
    if (!std::isfinite(aspect) || !m_session || !m_photos) return;
    QHash<QString, QByteArray> recipes;
    for (const QString& id : selectionOrCurrent()) {
        const PhotoAsset* photo = sessionPhoto(id);
        if (!photo || photo->width <= 0 || photo->height <= 0) continue;
        DevelopSettings recipe = *recipeOf(id);
        const bool turned = (photo->marks.rotation / 90) % 2 != 0;
        const double a = aspect > 0 && turned ? 1 / aspect : aspect;
        recipe.crop = geometry::centeredCrop(QSize(photo->width, photo->height), recipe.crop, a);
        recipes.insert(id, recipe.toBytes());
    }
    m_session->setEdits(recipes, QStringLiteral("Crop"));
}

void EditorController::revert()
{
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    if (!photo) return;
    m_workingSettings = DevelopSettings::fromBytes(photo->recipe);
    liveChanged(false);
}

void EditorController::resetAll()
{
    if (!hasPhoto() || m_workingSettings.isDefault()) return;
    m_workingSettings = DevelopSettings();
    liveChanged(false);
    commit(QStringLiteral("Reset"));
}

bool EditorController::groupsEdited(const QStringList& groups) const
{
    if (!hasPhoto()) return false;
    return !(m_workingSettings.withGroupsFrom(DevelopSettings(), groups) == m_workingSettings);
}

void EditorController::resetGroups(const QStringList& groups, const QString& label)
{
    if (!groupsEdited(groups)) return;
    m_workingSettings = m_workingSettings.withGroupsFrom(DevelopSettings(), groups);
    liveChanged(false);
    commit(label.isEmpty() ? QStringLiteral("Reset") : label);
}

QVariantMap EditorController::editValuesOf(const QString& assetId) const
{
    QVariantMap values;
    if (const std::optional<DevelopSettings> recipe = recipeOf(assetId))
        for (const QString& name : DevelopSettings::basicNames())
            values.insert(name, recipe->value(name));
    return values;
}

bool EditorController::setEditValueOf(const QString& assetId, const QString& name, double value)
{
    std::optional<DevelopSettings> recipe = recipeOf(assetId);
    if (!recipe || recipe->value(name) == value || !recipe->setValue(name, value)) return false;
    m_session->setEdits({{assetId, recipe->toBytes()}}, QStringLiteral("Adjust %1").arg(name));
    return true;
}

bool EditorController::resetEditsOf(const QString& assetId)
{
    const std::optional<DevelopSettings> recipe = recipeOf(assetId);
    if (!recipe) return false;
    m_session->setEdits({{assetId, DevelopSettings().withGeometryOf(*recipe).toBytes()}},
                        QStringLiteral("Reset Edits"));
    return true;
}

} // namespace brevo
