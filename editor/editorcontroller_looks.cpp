// Looks: the list, applying and previewing one, the amount of the look just
// applied, the user's own looks and look-preset files.
#include "editorcontroller.h"

#include "catalog.h"
#include "foundation.h"
#include "looks.h"
#include "photolistmodel.h"
#include "presetpacks.h"
#include "render.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <exception>

namespace brevo
{

namespace
{
const QString kPresetSuffix = QStringLiteral(".brevopreset");

QVariantMap entryOf(const Preset& look, bool builtin)
{
    return {{QStringLiteral("id"), look.id},
            {QStringLiteral("name"), look.name},
            {QStringLiteral("builtin"), builtin},
            {QStringLiteral("category"), look.category},
            {QStringLiteral("group"), look.group}};
}

// The built-in list is long and fixed, so its entries and the index are made once.
const QVariantList& builtinEntries()
{
    // A static local is filled on the first call and shared from then on. presets() can then start
    // from a ready list each time it is asked.
    static const QVariantList entries = [] {
        QVariantList list;
        for (const Preset& look : builtinPresets())
            list.append(entryOf(look, true));
        return list;
    }();
    return entries;
}

// Maps an id to its position in builtinPresets(), which spares findPreset a walk through the long
// list.
const QHash<QString, qsizetype>& builtinIndex()
{
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> byId;
        const QList<Preset>& looks = builtinPresets();
        for (qsizetype i = 0; i < looks.size(); ++i)
            byId.insert(looks.at(i).id, i);
        return byId;
    }();
    return index;
}

// Keeps the colour part of the recipe as a user look; a look of the same name
// in any letter case is replaced.
bool storeLook(EditorController& editor, CatalogStore& catalog, const QString& name,
               const DevelopSettings& recipe, const QString& done)
{
    // colorOnly() leaves out the geometry, so applying the look later does not bring this
    // photograph's crop along. On failure the catalog's own message is shown and the list is not
    // announced as changed.
    const auto saved = catalog.savePreset(name, recipe.colorOnly().toBytes());
    if (!saved.ok()) {
        emit editor.notify(saved.status.message, true);
        return false;
    }
    emit editor.presetsChanged();
    emit editor.notify(done.arg(name), false);
    return true;
}
} // namespace

// The start of the id decides which store is searched: the built-in list, the installed packs or,
// for any other id, the user's catalog. An unknown id, an absent store and a failed read all give
// an empty result, so callers have one case to handle.
std::optional<Preset> EditorController::findPreset(const QString& id) const
{
    if (id.startsWith(QLatin1String("builtin:"))) {
        const auto at = builtinIndex().constFind(id);
        if (at == builtinIndex().cend()) return std::nullopt;
        return builtinPresets().at(*at);
    }
    if (id.startsWith(QLatin1String("pack:"))) {
        if (!m_presetPacks) return std::nullopt;
        for (const Preset& look : m_presetPacks->installedPresets())
            if (look.id == id) return look;
        return std::nullopt;
    }
    if (!m_catalog) return std::nullopt;
    const auto stored = m_catalog->presets();
    if (!stored.ok()) return std::nullopt;
    for (const StoredPreset& row : *stored.value)
        if (row.id == id)
            return Preset{row.id,    row.name,  false,
                          QString(), QString(), DevelopSettings::fromBytes(row.recipe).colorOnly()};
    return std::nullopt;
}

QVariantList EditorController::presets() const
{
    // A copy of the shared list. The appends below change this copy and leave the static one as it
    // is.
    QVariantList list = builtinEntries();
    if (m_presetPacks)
        for (const Preset& look : m_presetPacks->installedPresets()) {
            // Pack looks are marked built-in like the app's own, and the extra "online" key is
            // what tells the two apart.
            QVariantMap entry = entryOf(look, true);
            entry.insert(QStringLiteral("online"), true);
            list.append(entry);
        }
    if (m_catalog) {
        // If the catalog cannot be read, the list comes back without the user's looks rather than
        // empty.
        const auto stored = m_catalog->presets();
        if (stored.ok())
            for (const StoredPreset& row : *stored.value)
                list.append(entryOf(Preset{row.id, row.name, false, {}, {}, {}}, false));
    }
    return list;
}

// The look counts as active while the colour part of the working recipe still equals what the look
// gave at its current amount. Any other colour edit breaks the match without a flag to maintain,
// and returning to the same values restores it.
bool EditorController::presetActive() const
{
    return !m_appliedLookId.isEmpty() && hasPhoto() &&
           m_workingSettings.colorOnly() == m_expectedLook;
}

double EditorController::presetAmount() const
{
    // -1 lies outside the 0 to 200 that setPresetAmount allows, so it cannot be mistaken for a
    // real amount.
    return presetActive() ? m_appliedPercent : -1;
}

QString EditorController::presetName() const
{
    return presetActive() ? m_appliedLookName : QString();
}

void EditorController::applyPreset(const QString& presetId)
{
    const std::optional<Preset> look = findPreset(presetId);
    if (!look) return;
    // The reload after the commit renders the look itself.
    m_hoverRecipe.reset();
    const qsizetype selected = m_photos ? m_photos->selectedIds().size() : 0;
    const auto applied = [name = look->name](qsizetype count) {
        return count == 1
                   ? QStringLiteral("Preset \u201c%1\u201d applied to 1 photograph.").arg(name)
                   : QStringLiteral("Preset \u201c%1\u201d applied to %2 photographs.")
                         .arg(name)
                         .arg(count);
    };
    // The message function is passed for two or more selected photographs; for none or one an
    // empty DoneText goes along instead.
    applyLookToSelection(look->settings, QStringLiteral("Preset: %1").arg(look->name),
                         selected >= 2 ? DoneText(applied) : DoneText());
    if (selected >= 2) {
        // The amount control changes just the working recipe of the current photograph. Clearing
        // the id makes presetActive() false, so it is not offered for a look that went to several.
        m_appliedLookId.clear();
        emit settingsChanged();
        return;
    }
    m_appliedLookId = look->id;
    m_appliedLookName = look->name;
    m_appliedPercent = 100;
    // Kept at full strength for as long as the look is active, as the base from which each amount
    // is worked out. At 100 percent the expected look equals it.
    m_appliedLook = look->settings.colorOnly();
    m_expectedLook = m_appliedLook;
    emit settingsChanged();
}

void EditorController::settleAndRender()
{
    // Set before the render is requested, so that this render already counts as part of the pause.
    // settleEnded() later clears it and requests another.
    m_settling = true;
    m_settleTimer.start();
    requestRender();
}

void EditorController::hoverPreset(const QString& presetId)
{
    const bool sourceHeld =
        m_sourceBuffer && m_sourceBuffer->width > 0 && m_sourceBuffer->height > 0;
    // An empty id means that no look is hovered. The look then stays empty, and the code below
    // clears both the hover recipe and the small picture.
    const std::optional<Preset> look =
        !presetId.isEmpty() && hasPhoto() && sourceHeld ? findPreset(presetId) : std::nullopt;

    std::optional<DevelopSettings> recipe;
    // In crop mode the main picture keeps the working recipe, while the navigator's small picture
    // is still made. The photograph's own geometry is kept in either case.
    if (look && !m_cropMode) recipe = look->settings.withGeometryOf(m_workingSettings);
    // Hovering the same look again gives an equal recipe and starts no new render.
    if (recipe != m_hoverRecipe) {
        m_hoverRecipe = recipe;
        settleAndRender();
    }

    // The navigator's small picture, made here at once so that hovering stays quick.
    QImage picture;
    if (look) {
        // The look brings its colours, the photograph its crop. The quarter turns are applied to
        // the finished picture instead, after rendering.
        DevelopSettings small = look->settings.colorOnly();
        small.crop = m_workingSettings.crop;
        try {
            picture =
                turned(develop::render(m_sourceBuffer->scaledToFit(320), small, 0).toImage(false),
                       quarterTurns());
        } catch (const std::exception&) {
            // A failed render counts as no picture, so the one from the look hovered before is
            // taken down and not left standing for this one.
            picture = QImage();
        }
    }
    // Signals when there is a picture to show or an old one to clear. Going from none to none
    // stays silent.
    if (!picture.isNull() || !m_hoverImage.isNull()) {
        m_hoverImage = picture;
        emit presetHoverChanged();
    }
}

// Changes the working recipe live while the amount is moved; commitPresetAmount() then records it
// as a step.
void EditorController::setPresetAmount(double percent)
{
    if (!presetActive() || !m_sourceBuffer) return;
    if (!std::isfinite(percent)) percent = 100;
    // 250 becomes 200 and -5 becomes 0. A value that is not finite was set to 100 just above,
    // since clamping a NaN would leave it a NaN.
    m_appliedPercent = std::clamp(percent, 0.0, 200.0);
    // Scaled from the full look, not from the recipe on screen, so moves do not pile up: going to
    // 50 and back to 100 gives the full look again. 150 percent is a factor of 1.5.
    m_expectedLook = m_appliedLook.scaledLook(m_appliedPercent / 100);
    // Both are updated together. If the working recipe changed alone, presetActive() would turn
    // false and the next move would be refused.
    m_workingSettings = m_expectedLook.withGeometryOf(m_workingSettings);
    liveChanged(false);
}

void EditorController::commitPresetAmount()
{
    if (!presetActive()) return;
    // Rounded for the label alone: 87.6 is shown as 88%, while the recipe keeps the exact amount.
    commit(QStringLiteral("Preset: %1 (%2%)")
               .arg(m_appliedLookName)
               .arg(static_cast<long>(std::lround(m_appliedPercent))));
}

bool EditorController::savePreset(const QString& name)
{
    if (!m_catalog || !hasPhoto()) return false;
    if (recipeLocked()) {
        emit notify(recipeNotice(), true);
        return false;
    }
    const QString trimmed = presetnames::cleaned(name);
    const QList<Preset>& builtins = builtinPresets();
    // Compared without regard to letter case, so a user look cannot differ from a built-in one by
    // capitals alone. A clash with another user look is not refused here, since storeLook replaces
    // it.
    if (std::any_of(builtins.cbegin(), builtins.cend(), [&trimmed](const Preset& look) {
            return look.name.compare(trimmed, Qt::CaseInsensitive) == 0;
        })) {
        emit notify(QStringLiteral("\u201c%1\u201d is a built-in preset. Choose another name.")
                        .arg(trimmed),
                    true);
        return false;
    }
    return storeLook(*this, *m_catalog, trimmed, m_workingSettings,
                     QStringLiteral("Preset \u201c%1\u201d saved"));
}

void EditorController::deletePreset(const QString& presetId)
{
    if (!m_catalog || presetId.startsWith(QLatin1String("builtin:"))) return;
    m_catalog->deletePreset(presetId);
    emit presetsChanged();
}

bool EditorController::exportPreset(const QString& presetId, const QString& file)
{
    const std::optional<Preset> look = findPreset(presetId);
    if (!look) return false;
    // These three keys are the ones importPreset reads back, and it accepts no version but 1. A
    // change here has to be matched there.
    const QJsonObject document{{QStringLiteral("brevoPreset"), 1},
                               {QStringLiteral("name"), look->name},
                               {QStringLiteral("recipe"), look->settings.toJson()}};
    QString path = toLocalPath(file);
    // "warm" becomes "warm.brevopreset", and a name already ending in the suffix, in capitals or
    // not, stays as it is.
    if (!path.endsWith(kPresetSuffix, Qt::CaseInsensitive)) path += kPresetSuffix;
    // Written aside and moved over the old file, so a failed write keeps it.
    // Unbuffered, as a short write while flushing the buffer goes unreported.
    QSaveFile out(path);
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // Evaluated from left to right, so commit() is reached after a complete write alone. Without
    // it QSaveFile discards the temporary file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        out.write(bytes) != bytes.size() || !out.commit()) {
        emit notify(QStringLiteral("Could not write %1").arg(path), true);
        return false;
    }
    emit notify(QStringLiteral("Preset exported to %1").arg(QFileInfo(path).fileName()), false);
    return true;
}

bool EditorController::importPreset(const QString& file)
{
    if (!m_catalog) return false;
    // Measured before anything is read: a look is a few kilobytes, as a pack's
    // are, and a file of any size must not take the memory or the window.
    const QString path = toLocalPath(file);
    const QFileInfo info(path);
    // A path that is no regular file passes this check and ends at the general message below, once
    // nothing could be read from it.
    if (info.isFile() && info.size() > PresetPacks::kMaxPackBytes) {
        emit notify(QStringLiteral("That file is too large to be a preset."), true);
        return false;
    }
    // The limit is given again for the read itself, as the size above was taken earlier. A failed
    // read becomes empty bytes, which parse to an empty object and are refused by the check below.
    const QByteArray bytes =
        PresetPacks::readSmallFile(path, PresetPacks::kMaxPackBytes).value_or(QByteArray());
    const QJsonObject document = QJsonDocument::fromJson(bytes).object();
    bool read = false;
    const DevelopSettings recipe =
        DevelopSettings::fromJson(document.value(QStringLiteral("recipe")).toObject(), &read);
    const QString name = presetnames::cleaned(document.value(QStringLiteral("name")).toString());
    const QJsonValue version = document.value(QStringLiteral("brevoPreset"));
    // The version must be the JSON number 1: the text "1" fails isDouble(), and toInt() gives 0
    // for 1.5. All checks come before storeLook, so a refused file changes nothing in the catalog.
    if (!read || name.isEmpty() || !version.isDouble() || version.toInt() != 1) {
        emit notify(QStringLiteral("That file is not a Brevolinta preset this version can read."),
                    true);
        return false;
    }
    // Goes through the same path as a saved look, so geometry in the file is dropped and a user
    // look of the same name is replaced.
    return storeLook(*this, *m_catalog, name, recipe,
                     QStringLiteral("Preset \u201c%1\u201d imported"));
}

} // namespace brevo
