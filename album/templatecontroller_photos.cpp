#include "templatecontroller.h"

#include "albumcontroller.h"
#include "albumops.h"
#include "projectsession.h"

#include <QSet>

namespace brevo
{

namespace
{
const QString kTooMany = QStringLiteral("No layout holds %1 photographs on one spread. A spread "
                                        "holds up to %2.");

// The place of a spread the commands fill: no id, white, no layers.
AlbumSpread placeholder()
{
    AlbumSpread spread;
    spread.background = QStringLiteral("#ffffff");
    return spread;
}
} // namespace

TemplateController::SplitSpread TemplateController::split(const AlbumSpread& spread)
{
    SplitSpread parts;
    for (const AlbumLayer& layer : spread.layers) {
        if (layer.kind != AlbumLayer::Frame)
            parts.others.append(layer);
        else if (!layer.asset.isEmpty())
            parts.photos.append(layer.asset);
    }
    return parts;
}

QStringList TemplateController::cleaned(const QStringList& assetIds) const
{
    QStringList ids;
    QSet<QString> seen;
    for (const QString& id : assetIds) {
        if (!m_session->index().contains(id) || seen.contains(id)) continue;
        seen.insert(id);
        ids.append(id);
    }
    return ids;
}

AlbumSpread TemplateController::probe(const AlbumSpread& spread, const QStringList& photos) const
{
    AlbumSpread out;
    out.id = spread.id;
    out.background = spread.background;
    for (const QString& id : photos) {
        AlbumLayer frame = albumops::makeFrame(QRectF(0, 0, 10, 10));
        frame.asset = id;
        out.layers.append(frame);
    }
    return out;
}

const Album* TemplateController::editableAlbum(const QString& failure)
{
    const Album* album = m_albums ? openAlbum() : nullptr;
    if (!album) fail(failure);
    return album;
}

TemplateController::LaidSpread
TemplateController::layoutSpread(const Album& album, const AlbumSpread& spread,
                                 const QStringList& photos, const QList<AlbumLayer>& others) const
{
    LaidSpread laid;
    laid.spread.id = spread.id;
    laid.spread.background = spread.background;
    if (photos.isEmpty()) {
        laid.ok = true;
        laid.spread.layers = others;
        return laid;
    }
    const AlbumSpread frames = probe(spread, photos);
    const QList<RankedLayout> ranked = rank(album, frames, aspectsOf(frames), true);
    if (ranked.isEmpty()) {
        laid.error = kTooMany.arg(photos.size()).arg(largestLayout(album));
        return laid;
    }
    // Texts and shapes stay on top, so a layout without fixed slots of its own suits them best.
    const RankedLayout* choice = &ranked.first();
    if (!others.isEmpty())
        for (const RankedLayout& r : ranked)
            if (r.tmpl->slotList.isEmpty()) {
                choice = &r;
                break;
            }
    laid.ok = true;
    laid.spread = choice->spread;
    laid.spread.layers += others;
    laid.templateId = choice->tmpl->id;
    return laid;
}

bool TemplateController::commitSpread(Album album, int index, AlbumSpread spread,
                                      const QString& templateId, const QString& label)
{
    style(spread);
    m_layoutMemory.insert(spread.id, templateId);
    album.spreads[index] = spread;
    m_session->setAlbum(album, label);
    return true;
}

bool TemplateController::createSpread(const QStringList& assetIds)
{
    const Album* open = editableAlbum(QStringLiteral("Open a project's album to add a spread."));
    if (!open) return false;
    const QStringList ids = cleaned(assetIds);
    if (ids.isEmpty()) return false;
    Album album = *open;

    AlbumSpread fresh = albumops::makeSpread();
    fresh.background =
        album.spreads.isEmpty() ? m_session->spec().background : album.spreads.last().background;
    fresh = probe(fresh, ids);
    const QList<RankedLayout> ranked = rank(album, fresh, aspectsOf(fresh), true);
    if (ranked.isEmpty())
        return fail(QStringLiteral("No layout holds %1 photographs on one spread. Drop up to %2 at "
                                   "a time.")
                        .arg(ids.size())
                        .arg(largestLayout(album)));

    int target = 0;
    if (album.spreads.size() != 1 || !album.spreads.first().layers.isEmpty()) {
        album.spreads.append(placeholder());
        target = int(album.spreads.size()) - 1;
    }
    commitSpread(album, target, ranked.first().spread, ranked.first().tmpl->id,
                 QStringLiteral("Add Spread"));
    m_albums->setCurrentSpread(target);
    return true;
}

bool TemplateController::addPhotosToSpread(const QStringList& assetIds)
{
    const Album* open = editableAlbum(QStringLiteral("Open a project's album to add photographs."));
    if (!open) return false;
    const Album album = *open;
    const int index = m_albums->currentSpread();
    if (index < 0 || index >= album.spreads.size()) return false;

    const AlbumSpread& spread = album.spreads.at(index);
    SplitSpread parts = split(spread);
    const qsizetype before = parts.photos.size();
    for (const QString& id : cleaned(assetIds))
        if (!parts.photos.contains(id)) parts.photos.append(id);
    if (parts.photos.size() == before) return false;

    const LaidSpread laid = layoutSpread(album, spread, parts.photos, parts.others);
    if (!laid.ok) return fail(laid.error);
    return commitSpread(album, index, laid.spread, laid.templateId,
                        QStringLiteral("Add Photographs"));
}

bool TemplateController::movePhotos(const QStringList& assetIds, int from, int to, bool newSpread)
{
    const Album* open =
        editableAlbum(QStringLiteral("Open a project's album to move photographs."));
    if (!open) return false;
    Album album = *open;
    const int c = int(album.spreads.size());
    const bool removal = to == -1 && !newSpread && from >= 0;
    if (from < -1 || from >= c) return false;
    if (!removal &&
        (to < 0 || (newSpread && to > c) || (!newSpread && to >= c) || (!newSpread && from == to)))
        return false;
    const QStringList ids = cleaned(assetIds);
    if (ids.isEmpty()) return false;

    std::optional<LaidSpread> source;
    if (from >= 0) {
        const AlbumSpread& spread = album.spreads.at(from);
        const SplitSpread parts = split(spread);
        QStringList remaining;
        for (const QString& id : parts.photos)
            if (!ids.contains(id)) remaining.append(id);
        if (remaining.size() == parts.photos.size()) return false;
        source = layoutSpread(album, spread, remaining, parts.others);
        if (!source->ok) return fail(source->error);
    }
    // The source laid out, styled and remembered in place.
    auto putSource = [&] {
        if (!source) return;
        style(source->spread);
        if (!source->templateId.isEmpty())
            m_layoutMemory.insert(source->spread.id, source->templateId);
        album.spreads[from] = source->spread;
    };
    if (removal) {
        putSource();
        m_session->setAlbum(album, QStringLiteral("Remove Photographs"));
        return true;
    }

    AlbumSpread destination;
    if (newSpread) {
        destination = albumops::makeSpread();
        destination.background = c == 0 ? m_session->spec().background
                                        : album.spreads.at(std::min(to, c - 1)).background;
        destination.layers.clear();
    } else {
        destination = album.spreads.at(to);
    }
    SplitSpread parts = split(destination);
    for (const QString& id : ids)
        if (!parts.photos.contains(id)) parts.photos.append(id);
    const LaidSpread laid = layoutSpread(album, destination, parts.photos, parts.others);
    if (!laid.ok) return fail(laid.error);

    putSource();
    if (newSpread) album.spreads.insert(to, placeholder());
    commitSpread(album, to, laid.spread, laid.templateId, QStringLiteral("Move Photographs"));
    m_albums->setCurrentSpread(to);
    return true;
}

Album TemplateController::relaidOut(const Album& album, int* count)
{
    Album result = album;
    int unlaid = 0;
    for (AlbumSpread& spread : result.spreads) {
        const SplitSpread parts = split(spread);
        if (parts.photos.isEmpty()) continue;
        AlbumSpread frames;
        frames.id = spread.id;
        frames.background = spread.background;
        for (const AlbumLayer& layer : spread.layers)
            if (layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty())
                frames.layers.append(layer);
        const QList<RankedLayout> ranked = rank(result, frames, aspectsOf(frames), true);
        if (ranked.isEmpty()) {
            ++unlaid;
            continue;
        }
        const QString remembered = m_layoutMemory.value(spread.id);
        const RankedLayout* choice = nullptr;
        for (const RankedLayout& r : ranked)
            if (!remembered.isEmpty() && r.tmpl->id == remembered) {
                choice = &r;
                break;
            }
        for (const RankedLayout& r : ranked)
            if (!choice && r.tmpl->slotList.isEmpty()) choice = &r;
        if (!choice) choice = &ranked.first();

        AlbumSpread laid = choice->spread;
        style(laid);
        laid.layers += parts.others;
        m_layoutMemory.insert(spread.id, choice->tmpl->id);
        spread = laid;
    }
    if (count) *count = unlaid;
    return result;
}

} // namespace brevo
