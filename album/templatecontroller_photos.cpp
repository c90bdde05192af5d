#include "templatecontroller.h"

#include "albumcontroller.h"
#include "albumops.h"
#include "projectsession.h"

#include <QSet>

#include <algorithm>
#include <cmath>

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

// Stands for an empty frame while a spread is laid out; no asset id starts
// with this mark.
constexpr char16_t kEmptyMark = 1;

QString emptySlot(int index)
{
    return QChar(kEmptyMark) + QString::number(index);
}

bool isEmptySlot(const QString& asset)
{
    return asset.startsWith(QChar(kEmptyMark));
}

// Which old frame each new frame stands for, nearest centres first, and how
// far they moved in all: a new page shape must not send photographs to other places.
struct Placement {
    QList<int> from; // by new frame: the index of the old frame
    double distance = 0;
};

Placement byPlace(const QList<QRectF>& now, const QList<QRectF>& before)
{
    struct Pair {
        double distance;
        int to;
        int from;
    };
    QList<Pair> pairs;
    for (int i = 0; i < now.size(); ++i)
        for (int j = 0; j < before.size(); ++j) {
            const QPointF d = now.at(i).center() - before.at(j).center();
            pairs.append({std::hypot(d.x(), d.y()), i, j});
        }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
    Placement placement;
    placement.from = QList<int>(now.size(), -1);
    QList<bool> taken(before.size(), false);
    for (const Pair& p : pairs) {
        if (placement.from.at(p.to) >= 0 || taken.at(p.from)) continue;
        placement.from[p.to] = p.from;
        taken[p.from] = true;
        placement.distance += p.distance;
    }
    return placement;
}

QList<int> frameIndexes(const AlbumSpread& spread)
{
    QList<int> indexes;
    for (int i = 0; i < spread.layers.size(); ++i)
        if (spread.layers.at(i).kind == AlbumLayer::Frame) indexes.append(i);
    return indexes;
}

QList<QRectF> frameRects(const AlbumSpread& spread)
{
    QList<QRectF> rects;
    for (const int i : frameIndexes(spread))
        rects.append(spread.layers.at(i).rect);
    return rects;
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

int TemplateController::emptyFrames(const AlbumSpread& spread)
{
    return int(std::count_if(spread.layers.cbegin(), spread.layers.cend(), [](const AlbumLayer& l) {
        return l.kind == AlbumLayer::Frame && l.asset.isEmpty();
    }));
}

QList<AlbumLayer> TemplateController::merged(const QList<AlbumLayer>& before,
                                             QList<AlbumLayer> laid, const QList<int>& from,
                                             const QList<AlbumLayer>& brought) const
{
    // The album's border goes onto the layout's frames first, so that only a
    // border a frame had before wins over it.
    style(laid);
    QList<bool> replaced;
    replaced.reserve(before.size());
    for (const AlbumLayer& layer : before)
        replaced.append(layer.kind == AlbumLayer::Frame);
    for (int k = 0; k < laid.size(); ++k) {
        AlbumLayer& layer = laid[k];
        if (layer.kind != AlbumLayer::Frame) continue;
        const int i = k < from.size() ? from.at(k) : -1;
        if (i >= 0) {
            templates::carryLook(layer, before.at(i));
            continue;
        }
        if (layer.asset.isEmpty()) continue;
        for (const AlbumLayer& old : brought)
            if (old.kind == AlbumLayer::Frame && old.asset == layer.asset) {
                templates::carryLook(layer, old);
                break;
            }
    }
    return templates::restacked(before, replaced, laid, from);
}

void TemplateController::reportDropped(int frames)
{
    if (frames <= 0) return;
    emit notify(templates::droppedFramesNotice(frames), true);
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
                                 const QStringList& photos, const QList<AlbumLayer>& brought) const
{
    LaidSpread laid;
    laid.spread.id = spread.id;
    laid.spread.background = spread.background;
    // A layout holds exactly the photographs, so empty frames have no place in it.
    laid.droppedFrames = emptyFrames(spread);
    if (photos.isEmpty()) {
        laid.ok = true;
        laid.spread.layers = merged(spread.layers, {}, {});
        return laid;
    }
    const AlbumSpread frames = probe(spread, photos);
    const QList<RankedLayout> ranked = rank(album, frames, aspectsOf(frames), true);
    if (ranked.isEmpty()) {
        laid.error = kTooMany.arg(photos.size()).arg(largestLayout(album));
        return laid;
    }
    // The spread's own texts and shapes stay, so a layout without fixed slots
    // of its own suits them best.
    const RankedLayout* choice = &ranked.first();
    if (!split(spread).others.isEmpty())
        for (const RankedLayout& r : ranked)
            if (r.tmpl->slotList.isEmpty()) {
                choice = &r;
                break;
            }
    laid.ok = true;
    laid.spread = choice->spread;
    laid.spread.layers = merged(spread.layers, laid.spread.layers,
                                templates::byPhoto(spread.layers, laid.spread.layers), brought);
    laid.templateId = choice->tmpl->id;
    return laid;
}

bool TemplateController::commitAlbum(const Album& album, const QString& label,
                                     const QHash<QString, QString>& layouts)
{
    const Status stored = m_session->setAlbum(album, label);
    if (!stored.ok) return fail(stored.message);
    for (auto it = layouts.cbegin(); it != layouts.cend(); ++it)
        m_layoutMemory.insert(it.key(), it.value());
    return true;
}

bool TemplateController::commitSpread(Album album, int index, AlbumSpread spread,
                                      const QString& templateId, const QString& label,
                                      QHash<QString, QString> layouts)
{
    layouts.insert(spread.id, templateId);
    album.spreads[index] = spread;
    return commitAlbum(album, label, layouts);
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
    AlbumSpread laid = ranked.first().spread;
    style(laid.layers);
    if (!commitSpread(album, target, laid, ranked.first().tmpl->id, QStringLiteral("Add Spread")))
        return false;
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

    const LaidSpread laid = layoutSpread(album, spread, parts.photos);
    if (!laid.ok) return fail(laid.error);
    if (!commitSpread(album, index, laid.spread, laid.templateId,
                      QStringLiteral("Add Photographs")))
        return false;
    reportDropped(laid.droppedFrames);
    return true;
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
        source = layoutSpread(album, spread, remaining);
        if (!source->ok) return fail(source->error);
    }
    // The source laid out and styled in place, its layout remembered once committed.
    QHash<QString, QString> layouts;
    auto putSource = [&] {
        if (!source) return;
        if (!source->templateId.isEmpty()) layouts.insert(source->spread.id, source->templateId);
        album.spreads[from] = source->spread;
    };
    const int dropped = source ? source->droppedFrames : 0;
    if (removal) {
        putSource();
        if (!commitAlbum(album, QStringLiteral("Remove Photographs"), layouts)) return false;
        reportDropped(dropped);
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
    // A photograph from another spread brings its frame's look along.
    const LaidSpread laid =
        layoutSpread(album, destination, parts.photos,
                     from >= 0 ? album.spreads.at(from).layers : QList<AlbumLayer>{});
    if (!laid.ok) return fail(laid.error);

    putSource();
    if (newSpread) album.spreads.insert(to, placeholder());
    if (!commitSpread(album, to, laid.spread, laid.templateId, QStringLiteral("Move Photographs"),
                      layouts))
        return false;
    m_albums->setCurrentSpread(to);
    reportDropped(dropped + laid.droppedFrames);
    return true;
}

Album TemplateController::relaidOut(const Album& album, int* count)
{
    Album result = album;
    int unlaid = 0;
    int dropped = 0;
    for (AlbumSpread& spread : result.spreads) {
        const SplitSpread parts = split(spread);
        if (parts.photos.isEmpty()) continue;
        // Every frame as it is, scaled to the new canvas; empty ones stand in
        // as slots, so a layout that holds them all keeps them.
        AlbumSpread frames;
        frames.id = spread.id;
        frames.background = spread.background;
        QList<int> sourceOf; // by frame of the probe: its index among the spread's layers
        for (int i = 0; i < spread.layers.size(); ++i) {
            const AlbumLayer& layer = spread.layers.at(i);
            if (layer.kind != AlbumLayer::Frame) continue;
            frames.layers.append(layer);
            sourceOf.append(i);
            if (layer.asset.isEmpty())
                frames.layers.last().asset = emptySlot(int(frames.layers.size()));
        }
        QList<RankedLayout> ranked = rank(result, frames, aspectsOf(frames), true);
        const int empties = int(frames.layers.size() - parts.photos.size());
        int lost = 0;
        if (ranked.isEmpty() && empties > 0) {
            for (qsizetype i = frames.layers.size() - 1; i >= 0; --i)
                if (isEmptySlot(frames.layers.at(i).asset)) {
                    frames.layers.removeAt(i);
                    sourceOf.removeAt(i);
                }
            ranked = rank(result, frames, aspectsOf(frames), true);
            lost = empties;
        }
        if (ranked.isEmpty()) {
            ++unlaid;
            continue;
        }
        // The remembered layout first, else the one whose frames lie where
        // the spread's frames lie now.
        const QString remembered = m_layoutMemory.value(spread.id);
        const QList<QRectF> before = frameRects(frames);
        const RankedLayout* choice = nullptr;
        for (const RankedLayout& r : ranked)
            if (!remembered.isEmpty() && r.tmpl->id == remembered) {
                choice = &r;
                break;
            }
        if (!choice) {
            double nearest = 0;
            for (const RankedLayout& r : ranked) {
                const double distance = byPlace(frameRects(r.spread), before).distance;
                if (!choice || distance < nearest - 1e-9) {
                    choice = &r;
                    nearest = distance;
                }
            }
        }

        AlbumSpread laid = choice->spread;
        const QList<int> targets = frameIndexes(laid);
        const Placement placement = byPlace(frameRects(laid), before);
        // Each frame of the layout stands for the spread's frame it was matched to.
        QList<int> from(laid.layers.size(), -1);
        for (int k = 0; k < targets.size(); ++k) {
            const int matched = placement.from.at(k);
            if (matched < 0) continue;
            const AlbumLayer& old = frames.layers.at(matched);
            laid.layers[targets.at(k)].asset = isEmptySlot(old.asset) ? QString() : old.asset;
            from[targets.at(k)] = sourceOf.at(matched);
        }
        laid.layers = merged(spread.layers, laid.layers, from);
        m_layoutMemory.insert(spread.id, choice->tmpl->id);
        spread = laid;
        dropped += lost;
    }
    if (count) *count = unlaid;
    reportDropped(dropped);
    return result;
}

} // namespace brevo
