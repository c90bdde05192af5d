/*
 * Lays photographs out on album spreads: it adds spreads, adds, moves or removes photographs, and
 * lays a whole album out again for a new page shape. The commands copy the album that
 * editableAlbum gives them, change the copy and store it through commitAlbum, so a command that
 * stops earlier has stored nothing of its own. In between, layoutSpread turns the photographs into
 * bare frames, ranks layouts for them and merges the chosen one with the spread's texts and
 * shapes. relaidOut instead returns its result to the caller, and reads the album as it was before
 * the change from m_albums. Frames are matched through index lists, some counting frames and some
 * counting layers, so the two must not be mixed.
 */
#include "templatecontroller.h"

#include "albumcontroller.h"
#include "albumops.h"
#include "projectsession.h"

#include <QRectF>
#include <QSet>
#include <QSizeF>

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
    // commitSpread later overwrites this whole spread by its index, so it only has to hold the
    // position in the list.
    AlbumSpread spread;
    spread.background = QStringLiteral("#ffffff");
    return spread;
}

// Stands for an empty frame while a spread is laid out; no asset id starts
// with this mark.
constexpr char16_t kEmptyMark = 1;

// relaidOut passes the frame's one-based position in its probe, so two empty frames of one spread
// get different marks. An empty second frame becomes the mark followed by 2.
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

// Greedy pairing: the closest free pair is taken first, and each frame is used once. With new
// centres at 0 and 10 on a line and old ones at 9 and 100, the pair 10 and 9 goes first (1), which
// leaves 0 with 100 (100): from is {1, 0} and distance 101.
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
    // The sort is stable, so equal distances keep the order of the loops above: the lower new
    // frame first, then the lower old one. The same album is thus matched the same way each time.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
    Placement placement;
    // A new frame keeps -1 when there are fewer old frames than new ones, and callers must test
    // for it before using it as an index.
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

// By frame of a remembered layout, the probe frame holding its photograph
// (an empty one for an empty frame); empty when they do not pair off.
QList<int> matchedTo(const LayoutMemory::Layout& layout, const AlbumSpread& probe)
{
    // An empty list also comes back when both sides have no frames. relaidOut has skipped spreads
    // without photographs by then, so there it means only that the layout does not fit.
    if (layout.frames.size() != probe.layers.size()) return {};
    QList<bool> taken(probe.layers.size(), false);
    QList<int> from;
    for (const auto& [asset, place] : layout.frames)
        for (int j = 0; j < probe.layers.size(); ++j) {
            const QString& own = probe.layers.at(j).asset;
            // A remembered empty frame takes any empty slot still free, whatever its number, while
            // a photograph must match by id. The taken flags let a photograph that lies on the
            // spread twice pair off once for each frame.
            if (taken.at(j) || (asset.isEmpty() ? !isEmptySlot(own) : own != asset)) continue;
            taken[j] = true;
            from.append(j);
            break;
        }
    // A remembered frame that found no partner added nothing, so a shorter list shows that the two
    // sides hold different photographs.
    return from.size() == probe.layers.size() ? from : QList<int>();
}

// Where the spread remembers a relayout put the layer; -1 when it does not.
qsizetype besideIn(const LayoutMemory& memory, const QString& layerId)
{
    for (qsizetype i = 0; i < memory.besides.size(); ++i)
        if (memory.besides.at(i).layerId == layerId) return i;
    return -1;
}

// Positions among all the layers, in layer order. The k-th entry is the layer index of frame
// number k, which is how relaidOut gets from a match by frame back to a layer.
QList<int> frameIndexes(const AlbumSpread& spread)
{
    QList<int> indexes;
    for (int i = 0; i < spread.layers.size(); ++i)
        if (spread.layers.at(i).kind == AlbumLayer::Frame) indexes.append(i);
    return indexes;
}

// Follows the order of frameIndexes, so an index from byPlace on these rectangles is a frame
// number and not a layer index.
QList<QRectF> frameRects(const AlbumSpread& spread)
{
    QList<QRectF> rects;
    for (const int i : frameIndexes(spread))
        rects.append(spread.layers.at(i).rect);
    return rects;
}
} // namespace

// Photographs keep the layer order, and one that lies in two frames is listed twice. Empty frames
// go into neither list; emptyFrames counts them.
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

// Joins the frames of a layout with the layers a spread had before. from runs by index in laid and
// gives an index in before, or -1 for a frame that stands for none. brought holds the layers of
// another spread, whose frames lend their look to photographs that come from there.
QList<AlbumLayer> TemplateController::merged(const QList<AlbumLayer>& before,
                                             QList<AlbumLayer> laid, const QList<int>& from,
                                             const QList<AlbumLayer>& brought) const
{
    // The album's border goes onto the layout's frames first, so that only a
    // border a frame had before wins over it.
    style(laid);
    // Marks the old frames as the layers that the laid ones replace; texts and shapes stay
    // unmarked, so that restacked can tell them apart.
    QList<bool> replaced;
    replaced.reserve(before.size());
    for (const AlbumLayer& layer : before)
        replaced.append(layer.kind == AlbumLayer::Frame);
    for (int k = 0; k < laid.size(); ++k) {
        AlbumLayer& layer = laid[k];
        if (layer.kind != AlbumLayer::Frame) continue;
        // from may be shorter than laid, or empty, and the frames beyond its end count as
        // unmatched.
        const int i = k < from.size() ? from.at(k) : -1;
        if (i >= 0) {
            templates::carryLook(layer, before.at(i));
            continue;
        }
        if (layer.asset.isEmpty()) continue;
        // Only a frame without a match on its own spread looks here, and the first brought frame
        // with the same photograph decides.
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

// Keeps the ids the project knows, each once and in the order given. The result may be empty, and
// the commands then stop without a message.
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

// Makes a spread with one frame for each photograph to rank layouts against. The rectangle is the
// same for each frame, so nothing of where a photograph lay before goes into it.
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

// Returns null after reporting the failure, so callers just return false. The album is fetched
// again after beginChange, because that call may alter what it holds, and callers work on a copy
// of it.
const Album* TemplateController::editableAlbum(const QString& failure)
{
    if (!m_albums || !openAlbum()) {
        fail(failure);
        return nullptr;
    }
    // The change is built from the album as the designer shows it.
    m_albums->beginChange();
    return openAlbum();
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
    // A spread left without photographs needs no layout: it keeps its texts and shapes, and
    // templateId stays empty. movePhotos relies on that to record no layout for it.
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
    // ranked goes best first, so this takes the best layout without slots. When each of them has
    // slots, the first one stays chosen.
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
    if (!m_albums) return fail(QStringLiteral("No album is open."));
    // A layout chosen again where it already is keeps what the spread remembers.
    if (album == m_albums->album()) return true;
    // The memory is written into a second copy, after the comparison above, so that remembering a
    // layout does not by itself make an unchanged album look changed.
    Album remembering = album;
    for (AlbumSpread& spread : remembering.spreads) {
        const auto it = layouts.constFind(spread.id);
        if (it != layouts.cend()) remember(spread, laidLayout(album, spread, *it), true);
    }
    const Status stored = m_albums->change(remembering, label);
    if (!stored.ok) return fail(stored.message);
    return true;
}

// Works on its own copies of the album and the layouts. index must already exist in the album,
// which is why a new spread is put in as a placeholder first. Entries the caller put in layouts,
// such as that of the source of a move, are remembered in the same step.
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
    // probe carries over the id and the background, so the spread made above keeps its identity
    // through the layout.
    fresh = probe(fresh, ids);
    const QList<RankedLayout> ranked = rank(album, fresh, aspectsOf(fresh), true);
    if (ranked.isEmpty())
        return fail(QStringLiteral("No layout holds %1 photographs on one spread. Drop up to %2 at "
                                   "a time.")
                        .arg(ids.size())
                        .arg(largestLayout(album)));

    int target = 0;
    // An album whose only spread has no layers gets that spread filled instead of a second one.
    // The size is tested first, so first() is not reached on an empty album.
    if (album.spreads.size() != 1 || !album.spreads.first().layers.isEmpty()) {
        album.spreads.append(placeholder());
        target = int(album.spreads.size()) - 1;
    }
    AlbumSpread laid = ranked.first().spread;
    style(laid.layers);
    if (!commitSpread(album, target, laid, ranked.first().tmpl->id, QStringLiteral("Add Spread")))
        return false;
    // The new index exists in the stored album only once the commit has succeeded.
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
    // Nothing new was added, so the spread is not laid out again and its present arrangement
    // stays.
    if (parts.photos.size() == before) return false;

    const LaidSpread laid = layoutSpread(album, spread, parts.photos);
    if (!laid.ok) return fail(laid.error);
    if (!commitSpread(album, index, laid.spread, laid.templateId,
                      QStringLiteral("Add Photographs")))
        return false;
    reportDropped(laid.droppedFrames);
    return true;
}

// Takes photographs off spread from and puts them on spread to, as one change. from is -1 when
// they come from no spread, and to is -1, without newSpread, to remove them. With newSpread, to is
// the place to insert at, and may equal the number of spreads to append.
bool TemplateController::movePhotos(const QStringList& assetIds, int from, int to, bool newSpread)
{
    const Album* open =
        editableAlbum(QStringLiteral("Open a project's album to move photographs."));
    if (!open) return false;
    Album album = *open;
    const int c = int(album.spreads.size());
    const bool removal = to == -1 && !newSpread && from >= 0;
    if (from < -1 || from >= c) return false;
    // With 3 spreads, to may be 0 to 3 for a new spread but only 0 to 2 for an existing one, which
    // must also differ from the source.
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
        // None of the given photographs lies on the source, so there is nothing to take away.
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
        // A new spread takes the background of the spread now at its place, or of the last one
        // when it is appended: with 3 spreads and to 3, that is index 2.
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

    // The source goes back before the insertion, while from still points at it. Moving from spread
    // 2 to a new spread at 1 shifts the source to 3. It also comes after the destination was laid
    // out, which needed the source's old frames for their look.
    putSource();
    if (newSpread) album.spreads.insert(to, placeholder());
    if (!commitSpread(album, to, laid.spread, laid.templateId, QStringLiteral("Move Photographs"),
                      layouts))
        return false;
    m_albums->setCurrentSpread(to);
    reportDropped(dropped + laid.droppedFrames);
    return true;
}

// Lays each spread with photographs out for the shape album now has. A layout remembered for that
// shape is restored first; otherwise the ranked ones are tried. count, which may be null, receives
// the number of spreads for which no layout was found. Those keep the layers they came with.
Album TemplateController::relaidOut(const Album& album, int* count)
{
    Album result = album;
    int unlaid = 0;
    int dropped = 0;
    QStringList moved;
    QStringList covered;
    // The album as it is before the change, whose layouts are kept for the way back.
    const Album* was = m_albums ? &m_albums->album() : nullptr;
    for (AlbumSpread& spread : result.spreads) {
        const SplitSpread parts = split(spread);
        if (parts.photos.isEmpty()) continue;
        std::optional<LaidLayout> before;
        if (was)
            for (const AlbumSpread& old : was->spreads)
                if (old.id == spread.id) before = layoutOf(*was, old);
        // Stored on the spread first, because the memory is copied from it to whichever result
        // replaces it below.
        if (before) remember(spread, *before, false);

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
        // The spread's layers with a layout's frames, each frame standing for
        // the spread's frame it was matched to.
        const auto withLayout = [&](AlbumSpread out, const QList<int>& matched) {
            // matched counts frames, but merged wants layer indexes on both sides: targets turns a
            // frame of the layout into its layer, and sourceOf turns a probe frame into a layer of
            // the spread. Slot marks become empty ids again here, so they do not reach the album.
            const QList<int> targets = frameIndexes(out);
            QList<int> from(out.layers.size(), -1);
            for (int k = 0; k < targets.size() && k < matched.size(); ++k) {
                if (matched.at(k) < 0) continue;
                const AlbumLayer& old = frames.layers.at(matched.at(k));
                out.layers[targets.at(k)].asset = isEmptySlot(old.asset) ? QString() : old.asset;
                from[targets.at(k)] = sourceOf.at(matched.at(k));
            }
            out.layers = merged(spread.layers, out.layers, from);
            return out;
        };
        // The layout the spread had at the new shape, as it was: each frame
        // where it lay with the photograph it held, whatever the gap or the
        // templates are now.
        if (const LaidLayout* back = remembered(spread, result)) {
            const QList<int> from = matchedTo(*back, frames);
            if (!from.isEmpty()) {
                const QString templateId = back->templateId;
                AlbumSpread out;
                out.id = spread.id;
                out.background = spread.background;
                // Remembered places are fractions of the whole canvas. With two pages of 200 mm
                // across, the canvas is 400 mm wide and a left of 0.25 lies at 100 mm.
                const QSizeF canvas(albumops::pagesAcross(result) * result.pageWidthMm,
                                    result.pageHeightMm);
                for (const auto& [asset, place] : back->frames)
                    out.layers.append(albumops::makeFrame(
                        QRectF(place.left() * canvas.width(), place.top() * canvas.height(),
                               place.width() * canvas.width(), place.height() * canvas.height())));
                AlbumSpread restored = withLayout(out, from);
                // The memory must be in place before keepClear, which adds its own entries to it;
                // copied afterwards, it would wipe them out.
                restored.layoutMemory = spread.layoutMemory;
                keepClear(result, spread, restored, &moved, &covered, true);
                remember(restored, laidLayout(result, restored, templateId), false);
                spread = restored;
                continue;
            }
        }
        QList<RankedLayout> ranked = rank(result, frames, aspectsOf(frames), true);
        const int empties = int(frames.layers.size() - parts.photos.size());
        int lost = 0;
        if (ranked.isEmpty() && empties > 0) {
            // Runs backwards so that a removal does not shift the entries still to be visited.
            // sourceOf loses the same entry, as both lists are read by one index.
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

        const RankedLayout* choice = nullptr;
        AlbumSpread laid;
        // The layout it has now first, then the others by how near their
        // frames lie to the spread's; the first that leaves room beside
        // the photographs for every text and shape that had it.
        const QList<QRectF> placesNow = frameRects(frames);
        // Points into ranked, which must not change from here on.
        QList<std::pair<double, const RankedLayout*>> order;
        for (const RankedLayout& r : ranked) {
            // Distances are never negative, so -1 puts the present layout ahead of the others.
            const bool had = before && r.tmpl->id == before->templateId;
            order.append({had ? -1.0 : byPlace(frameRects(r.spread), placesNow).distance, &r});
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first - 1e-9; });
        for (const auto& [distance, r] : order) {
            AlbumSpread tried =
                withLayout(r->spread, byPlace(frameRects(r->spread), placesNow).from);
            QStringList none;
            // A trial run: keep is false, so no memory is written, and the names gathered in none
            // are thrown away. They are reported only for the layout that is chosen.
            if (keepClear(result, spread, tried, &none, &none, false) > 0) continue;
            choice = r;
            laid = tried;
            break;
        }
        // Scaled, every layer keeps its place clear of the photographs.
        if (!choice) {
            ++unlaid;
            continue;
        }
        laid.layoutMemory = spread.layoutMemory;
        keepClear(result, spread, laid, &moved, &covered, true);
        remember(laid, laidLayout(result, laid, choice->tmpl->id), false);
        spread = laid;
        // Added only once the spread is really laid out, since a spread left as it was keeps its
        // empty frames.
        dropped += lost;
    }
    if (count) *count = unlaid;
    reportDropped(dropped);
    // One message covers the whole album, rather than one for each spread.
    if (!moved.isEmpty())
        emit notify(
            QStringLiteral("To stay clear of the photographs at this size, %1 moved: %2.")
                .arg(moved.size() == 1 ? QStringLiteral("this was") : QStringLiteral("these were"),
                     moved.join(QStringLiteral(", "))),
            false);
    if (!covered.isEmpty())
        emit notify(QStringLiteral("No place clear of the photographs was found at this size for "
                                   "%1. Move %2 by hand, or Undo.")
                        .arg(covered.join(QStringLiteral(", ")),
                             covered.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")),
                    true);
    return result;
}

// Places the texts and shapes of before on laid, clear of its photographs, and returns how many
// still lie on one. Both spreads are measured against the canvas of album. Names go to moved or
// covered, and keep says whether laid also remembers where each layer was put and why.
int TemplateController::keepClear(const Album& album, const AlbumSpread& before, AlbumSpread& laid,
                                  QStringList* moved, QStringList* covered, bool keep)
{
    int left = 0;
    const QSizeF canvas(albumops::pagesAcross(album) * album.pageWidthMm, album.pageHeightMm);
    // Written as a negated test so that a size that is not a number is caught along with zero,
    // before anything is divided by it.
    if (!(canvas.width() > 0) || !(canvas.height() > 0)) return 0;
    const auto fraction = [&](const QRectF& r) {
        return QRectF(r.left() / canvas.width(), r.top() / canvas.height(),
                      r.width() / canvas.width(), r.height() / canvas.height());
    };
    const auto same = [](const QRectF& a, const QRectF& b) {
        // Fractions that went through a multiplication and a division are seldom exactly equal. On
        // a canvas 400 mm wide this allows 0.00004 mm, far less than a move by hand.
        constexpr double kSame = 1e-7;
        return std::abs(a.left() - b.left()) <= kSame && std::abs(a.top() - b.top()) <= kSame &&
               std::abs(a.width() - b.width()) <= kSame &&
               std::abs(a.height() - b.height()) <= kSame;
    };
    for (const AlbumLayer& layer : before.layers) {
        if (layer.kind == AlbumLayer::Frame) continue;
        // One still where the last relayout put it keeps what it was put by.
        std::optional<albumops::Beside> beside;
        QRectF origin = fraction(layer.rect);
        const qsizetype remembered = besideIn(before.layoutMemory, layer.id);
        const LayoutMemory::Beside* kept =
            remembered >= 0 ? &before.layoutMemory.besides.at(remembered) : nullptr;
        // A layer nobody has moved since starts again from its first place, so going through
        // several page shapes does not add up small shifts. One that was moved no longer matches
        // placed and is measured afresh.
        if (kept && same(fraction(layer.rect), kept->placed)) {
            if (kept->known)
                beside = albumops::Beside{kept->asset, kept->side, kept->gap, kept->along};
            origin = kept->origin;
        } else if (albumops::liesOnPhotograph(before.layers, layer)) {
            continue; // laid over a photograph on purpose: it stays where it is
        } else {
            beside = albumops::besideOf(before.layers, layer, canvas);
        }
        const int at = laid.indexOf(layer.id);
        if (at < 0) continue;
        AlbumLayer moving = laid.layers.at(at);
        // The position comes from the origin, scaled to this canvas, while the size stays the one
        // the layer has on laid.
        moving.rect = QRectF(origin.left() * canvas.width(), origin.top() * canvas.height(),
                             moving.rect.width(), moving.rect.height());
        albumops::Placed how = albumops::Placed::Beside;
        const QRectF place = albumops::placedClear(laid.layers, moving, beside, canvas, &how);
        // Written back at once, so the search for the next layer is given this one at its new
        // place.
        laid.layers[at].rect = place;
        if (keep) {
            LayoutMemory::Beside entry;
            entry.layerId = layer.id;
            entry.known = beside.has_value();
            // origin stays the place before any relayout moved the layer, and placed is where it
            // lies now. The next run compares against placed and starts from origin.
            entry.origin = origin;
            entry.placed = fraction(place);
            if (beside) {
                entry.asset = beside->asset;
                entry.side = beside->side;
                entry.gap = beside->gap;
                entry.along = beside->along;
            }
            // An entry for the same layer is replaced, so repeated relayouts do not pile up
            // entries and besideIn finds the current one.
            const qsizetype had = besideIn(laid.layoutMemory, layer.id);
            if (had >= 0)
                laid.layoutMemory.besides[had] = entry;
            else
                laid.layoutMemory.besides.append(entry);
        }
        if (how == albumops::Placed::OnPhotograph) ++left;
        // A layer that kept its place beside a photograph is not worth telling the user about; the
        // others are named.
        if (how == albumops::Placed::Beside) continue;
        const QString name =
            layer.kind == AlbumLayer::Text
                ? QStringLiteral("\u201c%1\u201d").arg(layer.text.simplified().left(30))
                : QStringLiteral("a shape");
        (how == albumops::Placed::Moved ? moved : covered)->append(name);
    }
    return left;
}

} // namespace brevo
