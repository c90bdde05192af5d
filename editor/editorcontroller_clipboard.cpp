// Moving settings between photographs: the settings clipboard, sync, the look
// of the photograph before, crops and looks over the selection, resets and
// per-photograph values.
#include "editorcontroller.h"

#include "catalog.h"
#include "detail/storedrecipe.h"
#include "geometry.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "seengeometry.h"

#include <cmath>

namespace brevo
{

namespace
{
// Carries recipes from one photograph to others. Copying keeps a whole recipe with its frame and
// chosen groups; paste and sync merge those groups into each target, with geometry converted
// between the two frames. Multi-photograph changes gather serialised recipes by id and store them
// together under one label, so that unreadable recipes can be set aside and reported. For the
// current photograph recipeOf gives the working settings rather than the stored bytes. Revert and
// the resets of the open photograph change those working settings directly.
const QString kCopyGroupsKey = QStringLiteral("copy.groups");

// The target with those groups of the source, their geometry placed on the
// target's frame as the source's frame shows it.
DevelopSettings withGroupsSeen(const DevelopSettings& target, const ShownFrame& to,
                               DevelopSettings source, const ShownFrame& from,
                               const QStringList& groups)
{
    // Taken before source.crop is replaced on the next line, because strokes and masks were drawn
    // under the source's original flips.
    const geometry::Orientation seenFrom{from.quarterTurns, source.crop.flipH, source.crop.flipV};
    source.crop = cropSeenAs(source.crop, from, to);
    // The flips the target shows after the change: the crop group brings them.
    const CropSettings& flips = groups.contains(QLatin1String("crop")) ? source.crop : target.crop;
    // Strokes and masks must land under the flips the target ends up with: the source's converted
    // ones if the crop group comes along, otherwise the target's own.
    const geometry::Orientation seenTo{to.quarterTurns, flips.flipH, flips.flipV};
    if (groups.contains(QLatin1String("spotRemoval")))
        source.heal = geometry::strokesSeenAs(source.heal, seenFrom, seenTo);
    if (groups.contains(QLatin1String("masking")))
        source.masks = geometry::masksSeenAs(source.masks, seenFrom, seenTo);
    return target.withGroupsFrom(source, groups);
}

// The setting groups named in the list, once each, in the recipe's own order.
QStringList normalised(const QStringList& groups)
{
    // Walking the known groups instead of the input drops unknown names and repeats, and makes the
    // order independent of how the list was built.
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
    // An empty selection falls back to the open photograph, so the commands built on this still
    // have a target.
    if (ids.isEmpty() && hasPhoto()) ids << m_currentAssetId;
    return ids;
}

std::optional<DevelopSettings> EditorController::recipeOf(const QString& id) const
{
    const PhotoAsset* photo = sessionPhoto(id);
    // The stored bytes are checked even for the open photograph, so working settings are not
    // handed out in place of a recipe that does not read.
    if (!photo || !storedrecipe::reads(photo->recipe)) return std::nullopt;
    // Includes adjustments that have not been committed yet.
    if (id == m_currentAssetId) return m_workingSettings;
    return DevelopSettings::fromBytes(photo->recipe);
}

qsizetype EditorController::storeCounted(QHash<QString, QByteArray> recipes, const QString& label,
                                         const DoneText& done, const QString& besides)
{
    // The recipes that do not read are taken out once, here.
    const QStringList leftAlone = keepReadable(recipes);
    // Told as the step's Undo tells it: the photographs it changed, not those
    // that already held the change.
    qsizetype changed = 0;
    // Has to run before setEdits, after which the stored recipes would equal the new ones and the
    // count would be zero.
    for (auto it = recipes.cbegin(); it != recipes.cend(); ++it)
        if (const PhotoAsset* photo = sessionPhoto(it.key()); photo && photo->recipe != it.value())
            ++changed;
    if (m_session && !recipes.isEmpty()) m_session->setEdits(recipes, label);
    // One message: a second would replace the first on show.
    const qsizetype stored = recipes.size();
    // Up to three sentences are joined with spaces, and the flag passed to notify is set if
    // anything was left alone or besides has text.
    QStringList parts;
    if (stored > 0 && done) parts << done(changed);
    if (!leftAlone.isEmpty()) parts << storedrecipe::leftAloneNotice(leftAlone);
    if (!besides.isEmpty()) parts << besides;
    if (!parts.isEmpty())
        emit notify(parts.join(QLatin1Char(' ')), !leftAlone.isEmpty() || !besides.isEmpty());
    // The number handed over for storing, not the number changed. With five recipes, one
    // unreadable and two already equal, the message counts 2 and the result is 4.
    return stored;
}

qsizetype EditorController::changeSelection(
    const std::function<DevelopSettings(const DevelopSettings&, const QString&)>& change,
    const QString& label, const DoneText& done)
{
    if (!m_session || !m_photos) return 0;
    QHash<QString, QByteArray> recipes;
    // Ids the session does not know are passed over.
    for (const QString& id : selectionOrCurrent())
        if (const PhotoAsset* photo = sessionPhoto(id))
            // One that does not read goes to storeEdits as it is, to be left alone and named.
            recipes.insert(id,
                           recipeReads(id) ? change(*recipeOf(id), id).toBytes() : photo->recipe);
    return storeCounted(recipes, label, done);
}

void EditorController::applyLookToSelection(const DevelopSettings& look, const QString& label,
                                            const DoneText& done)
{
    // Each photograph keeps its own geometry and takes the rest from the look. The capture by
    // reference holds because changeSelection calls the function before it returns.
    changeSelection(
        [&look](const DevelopSettings& own, const QString&) { return look.withGeometryOf(own); },
        label, done);
}

void EditorController::copySettings()
{
    copySettingsOnly(DevelopSettings::lookGroups());
}

void EditorController::copySettingsOnly(const QStringList& groups)
{
    if (!hasPhoto()) return;
    if (recipeLocked()) {
        emit notify(recipeNotice(), true);
        return;
    }
    const QStringList chosen = normalised(groups);
    if (chosen.isEmpty()) {
        emit notify(QStringLiteral("Nothing was ticked, so nothing was copied."), true);
        return;
    }
    // Remembered as a comma-separated list, which defaultCopyGroups offers again next time.
    if (m_catalog) m_catalog->setSetting(kCopyGroupsKey, chosen.join(QLatin1Char(',')));
    // The whole recipe is kept; the groups beside it limit what a paste takes.
    m_clipboard = m_workingSettings;
    // Pasting needs the frame the geometry was laid out on, and the current photograph may be
    // another one by then.
    m_clipboardFrame = frameOf(m_currentAssetId);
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
    // Names that are no longer known groups are dropped; if none remain, the look groups are used.
    for (const QString& part : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (known.contains(part)) groups << part;
    return groups.isEmpty() ? DevelopSettings::lookGroups() : groups;
}

bool EditorController::copyEditsFrom(const QString& assetId)
{
    const std::optional<DevelopSettings> recipe = recipeOf(assetId);
    if (!recipe) {
        // An id without a photograph fails silently, while one whose recipe does not read is
        // named.
        if (const PhotoAsset* photo = sessionPhoto(assetId))
            emit notify(storedrecipe::unreadNotice(photo->fileName), true);
        return false;
    }
    m_clipboard = *recipe;
    m_clipboardFrame = frameOf(assetId);
    // No groups are asked for here, so the remembered choice applies, and it is not written back.
    m_clipboardGroups = normalised(defaultCopyGroups());
    m_clipboardFilled = true;
    emit clipboardChanged();
    // The photograph can be looked up without a test because recipeOf returned a recipe for this
    // id.
    emit notify(QStringLiteral("Edits copied from %1. Select photographs and choose Paste Edits.")
                    .arg(sessionPhoto(assetId)->fileName),
                false);
    return true;
}

void EditorController::pasteSettings()
{
    if (!m_clipboardFilled || !m_session || !m_photos) return;
    changeSelection(
        [this](const DevelopSettings& own, const QString& id) {
            // Evaluated per target, since photographs in one selection may differ in size and
            // turns.
            return withGroupsSeen(own, frameOf(id), m_clipboard, m_clipboardFrame,
                                  m_clipboardGroups);
        },
        QStringLiteral("Paste Settings"),
        [](qsizetype count) {
            // A count of 1 reads "1 photograph"; 0 and 3 take the plural.
            return QStringLiteral("Edits pasted to %1 photograph%2.")
                .arg(count)
                .arg(count != 1 ? QStringLiteral("s") : QString());
        });
}

int EditorController::syncSettings(const QStringList& groups)
{
    if (!hasPhoto() || !m_session || !m_photos) return 0;
    const QStringList chosen = normalised(groups);
    if (chosen.isEmpty()) {
        emit notify(QStringLiteral("Nothing was ticked, so nothing was synchronised."), true);
        return 0;
    }
    if (recipeLocked()) {
        emit notify(recipeNotice(), true);
        return 0;
    }
    // Stored before the targets are looked at, so the choice is remembered even if no other
    // photograph is selected.
    if (m_catalog) m_catalog->setSetting(kCopyGroupsKey, chosen.join(QLatin1Char(',')));
    QStringList targets;
    // The open photograph is the source and is left out of its own targets.
    for (const QString& id : m_photos->selectedIds())
        if (id != m_currentAssetId && sessionPhoto(id)) targets << id;
    if (targets.isEmpty()) {
        emit notify(QStringLiteral("Select the other photographs first (Shift+click or Ctrl+click "
                                   "in the filmstrip), then synchronise."),
                    true);
        return 0;
    }
    // Comes before the sync is stored, so the source's own adjustment goes under its own label
    // ahead of Sync Settings.
    commit(QStringLiteral("Adjust"));
    QHash<QString, QByteArray> recipes;
    for (const QString& id : targets)
        recipes.insert(id, withGroupsSeen(DevelopSettings::fromBytes(sessionPhoto(id)->recipe),
                                          frameOf(id), m_workingSettings, frameOf(m_currentAssetId),
                                          chosen)
                               .toBytes());
    // The message gives the photographs that changed, while the returned count also includes those
    // that already matched.
    return int(storeCounted(recipes, QStringLiteral("Sync Settings"), [](qsizetype shared) {
        return QStringLiteral("Settings shared with %1 photograph(s).").arg(shared);
    }));
}

bool EditorController::pastePrevious()
{
    if (!hasPhoto() || !m_session || !m_photos) return false;
    const int row = m_photos->currentIndex();
    // Row 0 has nothing before it, and a negative row has no place in the list.
    if (row <= 0) {
        emit notify(QStringLiteral("There is no photograph before this one."), true);
        return false;
    }
    const QString previous =
        m_photos->data(m_photos->index(row - 1), PhotoListModel::AssetIdRole).toString();
    const PhotoAsset* photo = sessionPhoto(previous);
    if (!photo) return false;
    // Both recipes must read: the previous one supplies the look and the current one is
    // overwritten. The first that does not is named and nothing is stored.
    for (const QString& id : {previous, m_currentAssetId}) {
        if (recipeReads(id)) continue;
        emit notify(storedrecipe::unreadNotice(sessionPhoto(id)->fileName), true);
        return false;
    }
    // Starts from the working settings, so groups outside the look keep their present state,
    // uncommitted changes included.
    const DevelopSettings recipe = m_workingSettings.withGroupsFrom(
        DevelopSettings::fromBytes(photo->recipe), DevelopSettings::lookGroups());
    storeEdits({{m_currentAssetId, recipe.toBytes()}},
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
        // Without recorded dimensions no centred crop can be worked out, so the photograph is
        // skipped.
        if (!photo || photo->width <= 0 || photo->height <= 0) continue;
        if (!recipeReads(id)) {
            // Entered unchanged, as changeSelection does, instead of being cropped.
            recipes.insert(id, photo->recipe);
            continue;
        }
        DevelopSettings recipe = *recipeOf(id);
        // Rotation is in degrees: 90 and 270 give an odd quotient and count as turned, 0 and 180
        // do not. Testing against zero also covers -90, whose remainder is -1.
        const bool turned = (photo->marks.rotation / 90) % 2 != 0;
        // A displayed aspect of 1.6 becomes 0.625 in the file's frame of a turned photograph; zero
        // and negative values pass through as they are.
        const double a = aspect > 0 && turned ? 1 / aspect : aspect;
        recipe.crop = geometry::centeredCrop(QSize(photo->width, photo->height), recipe.crop, a);
        recipes.insert(id, recipe.toBytes());
    }
    storeEdits(recipes, QStringLiteral("Crop"));
}

void EditorController::revert()
{
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    if (!photo) return;
    // Takes the working settings back to the stored recipe. Nothing is committed, as the result is
    // what is already stored.
    m_workingSettings = DevelopSettings::fromBytes(photo->recipe);
    m_masks.forgetPendingMasks();
    liveChanged(false);
}

void EditorController::resetAll()
{
    // Asked first, so a locked recipe gets its notice even when the working settings are at their
    // defaults.
    if (dropLockedChange(false)) {
        emit notify(recipeNotice(), true);
        return;
    }
    if (!hasPhoto() || m_workingSettings.isDefault()) return;
    // Clears geometry along with the look, unlike resetEditsOf, which keeps it.
    m_workingSettings = DevelopSettings();
    liveChanged(false);
    commit(QStringLiteral("Reset"));
}

bool EditorController::groupsEdited(const QStringList& groups) const
{
    if (!hasPhoto()) return false;
    // Puts the defaults into the named groups of a copy and compares: a difference means at least
    // one of them was edited.
    return !(m_workingSettings.withGroupsFrom(DevelopSettings(), groups) == m_workingSettings);
}

void EditorController::resetGroups(const QStringList& groups, const QString& label)
{
    if (dropLockedChange(false)) {
        emit notify(recipeNotice(), true);
        return;
    }
    // Also false without a photograph, so neither that case nor untouched groups lead to a
    // committed step.
    if (!groupsEdited(groups)) return;
    m_workingSettings = m_workingSettings.withGroupsFrom(DevelopSettings(), groups);
    liveChanged(false);
    commit(label.isEmpty() ? QStringLiteral("Reset") : label);
}

QVariantMap EditorController::editValuesOf(const QString& assetId) const
{
    QVariantMap values;
    // An unknown id or an unreadable recipe leaves the map empty.
    if (const std::optional<DevelopSettings> recipe = recipeOf(assetId))
        for (const QString& name : DevelopSettings::basicNames())
            values.insert(name, recipe->value(name));
    return values;
}

bool EditorController::setEditValueOf(const QString& assetId, const QString& name, double value)
{
    if (!recipeReads(assetId)) {
        reportLeftAlone({sessionPhoto(assetId)->fileName});
        return false;
    }
    std::optional<DevelopSettings> recipe = recipeOf(assetId);
    // The equality test comes before setValue, which alters the copy; an unchanged or refused
    // value is reported as false and nothing is stored.
    if (!recipe || recipe->value(name) == value || !recipe->setValue(name, value)) return false;
    storeEdits({{assetId, recipe->toBytes()}}, QStringLiteral("Adjust %1").arg(name));
    return true;
}

bool EditorController::resetEditsOf(const QString& assetId)
{
    if (!recipeReads(assetId)) {
        reportLeftAlone({sessionPhoto(assetId)->fileName});
        return false;
    }
    const std::optional<DevelopSettings> recipe = recipeOf(assetId);
    if (!recipe) return false;
    // A fresh recipe takes over the old one's geometry, so the framing survives while the other
    // edits return to their defaults.
    storeEdits({{assetId, DevelopSettings().withGeometryOf(*recipe).toBytes()}},
               QStringLiteral("Reset Edits"));
    return true;
}

} // namespace brevo
