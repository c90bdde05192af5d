/*
 * Finds the layouts that hold a spread's photographs, ranks them by how well their frames fit the
 * photographs' shapes, and tells which one the spread has now. candidates filters the library,
 * rank lays the spread out with each candidate and scores it, and layoutOf compares the results
 * with the real frames. The answers for the spread in view are cached in m_matchesCache and
 * m_currentId, each under a text key built from what the answer depends on. A new influence on
 * ranking or on recognising a layout must therefore go into the matching key as well.
 */
#include "templatecontroller.h"

#include "albumcontroller.h"
#include "builtintemplates.h"
#include "jsonwrite.h"
#include "projectsession.h"

#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{
// Stands in for the width to height ratio of a photograph whose developed size is not known.
constexpr double kUnknownAspect = 1.5;
// Far above what differences in shape normally add up to, so templates with a slotList come after
// those without one.
constexpr double kSlotPenalty = 1000;

// Every template of the library in its order: the user's, then the built-in ones.
template <typename F> void forEachTemplate(const QList<AlbumTemplate>& user, F&& visit)
{
    for (const AlbumTemplate& t : user)
        visit(t);
    for (const AlbumTemplate& t : templates::builtin())
        visit(t);
}
} // namespace

QList<const AlbumTemplate*> TemplateController::candidates(int count, const Album& album) const
{
    // The pointers lead into the library's own lists, so they must not be kept across a reload of
    // the user's templates.
    QList<const AlbumTemplate*> list;
    if (album.id.isEmpty() || album.kind != QLatin1String("album")) return list;
    // A count of 0 or less asks for every template that suits the album.
    forEachTemplate(m_userTemplates, [&](const AlbumTemplate& t) {
        if (t.spread != album.spread) return;
        if (count > 0 && t.photoCount() != count) return;
        if (!templates::mismatch(t, album).isEmpty() || !passesFilter(t)) return;
        list.append(&t);
    });
    return list;
}

// Gives 0 when no template suits the album.
int TemplateController::largestLayout(const Album& album) const
{
    // Only the templates this album may use: a page album must not be told
    // of a spread template's count.
    int largest = 0;
    for (const AlbumTemplate* t : candidates(0, album))
        largest = std::max(largest, t->photoCount());
    return largest;
}

namespace
{
// Half a millimetre, as layouts count as the same.
constexpr double kSamePlaceMm = 0.5;
// Where a remembered layout put its frames, but for what scaling rounds.
constexpr double kKeptMm = 0.05;
// A canvas whose aspect moves less than this is the same page shape.
constexpr double kSameShape = 0.005;

QSizeF canvasOf(const Album& album)
{
    // The whole width across is one canvas: two pages of 300 mm side by side make it 600 mm wide.
    return QSizeF(albumops::pagesAcross(album) * album.pageWidthMm, album.pageHeightMm);
}

double aspectOf(const Album& album)
{
    const QSizeF c = canvasOf(album);
    // A canvas without height gives 0, which remembered never matches, as it compares only with
    // aspects above 0.
    return c.height() > 0 ? c.width() / c.height() : 0;
}

bool near(const QRectF& p, const QRectF& q, double tolerance)
{
    // Edges are compared, not sizes, so errors in place and width add up: 0.04 mm in each puts the
    // right edge 0.08 mm off, too far for a tolerance of 0.05.
    return std::abs(p.left() - q.left()) <= tolerance && std::abs(p.top() - q.top()) <= tolerance &&
           std::abs(p.right() - q.right()) <= tolerance &&
           std::abs(p.bottom() - q.bottom()) <= tolerance;
}

QRectF inMillimetres(const QRectF& fraction, const QSizeF& canvas)
{
    return QRectF(fraction.left() * canvas.width(), fraction.top() * canvas.height(),
                  fraction.width() * canvas.width(), fraction.height() * canvas.height());
}

// Whether every frame lies at one of the places, one frame a place; with
// assets, each holds the photograph its place names.
bool framesAt(const QList<const AlbumLayer*>& frames,
              const QList<std::pair<QString, QRectF>>& places, double tolerance, bool byAsset)
{
    if (frames.size() != places.size()) return false;
    // Each frame can answer for one place only, so two frames stacked at the same spot need two
    // places there.
    QList<bool> taken(frames.size(), false);
    for (const auto& [asset, rect] : places) {
        bool found = false;
        for (int i = 0; i < frames.size() && !found; ++i) {
            const AlbumLayer& f = *frames.at(i);
            if (taken.at(i) || !near(f.rect, rect, tolerance)) continue;
            // By asset, the photograph must match and rotation is not looked at; otherwise any
            // photograph will do, but the frame must be practically unrotated.
            if (byAsset ? f.asset != asset : std::abs(f.rotation) >= 0.01) continue;
            taken[i] = true;
            found = true;
        }
        if (!found) return false;
    }
    return true;
}
} // namespace

// Records the frames as fractions of the canvas, so that inMillimetres can put them back on a
// canvas of another size but the same shape. Empty frames are recorded too, with an empty asset.
TemplateController::LaidLayout TemplateController::laidLayout(const Album& album,
                                                              const AlbumSpread& spread,
                                                              const QString& templateId)
{
    LaidLayout layout;
    layout.facing = album.spread;
    layout.aspect = aspectOf(album);
    layout.templateId = templateId;
    const QSizeF c = canvasOf(album);
    // Without a usable canvas the layout has no frames, which avoids dividing by zero; the negated
    // test also catches NaN.
    if (!(c.width() > 0) || !(c.height() > 0)) return layout;
    for (const AlbumLayer& l : spread.layers)
        if (l.kind == AlbumLayer::Frame)
            layout.frames.append(
                {l.asset, QRectF(l.rect.left() / c.width(), l.rect.top() / c.height(),
                                 l.rect.width() / c.width(), l.rect.height() / c.height())});
    return layout;
}

// The layout kept for this page shape, or null. Shapes match within 0.5 percent: against a kept
// aspect of 1.500, 1.506 is the same shape and 1.510 is not. The pointer leads into the spread's
// memory and lasts until that list changes.
const TemplateController::LaidLayout* TemplateController::remembered(const AlbumSpread& spread,
                                                                     const Album& album)
{
    const double aspect = aspectOf(album);
    for (const LaidLayout& l : spread.layoutMemory.layouts)
        if (l.facing == album.spread && l.aspect > 0 &&
            std::abs(aspect / l.aspect - 1) <= kSameShape)
            return &l;
    return nullptr;
}

void TemplateController::remember(AlbumSpread& spread, const LaidLayout& layout, bool only)
{
    QList<LaidLayout>& list = spread.layoutMemory.layouts;
    // A layout chosen at one page shape outdates those the spread had at others.
    if (only) {
        list = {layout};
        return;
    }
    // A layout held for the same shape is replaced in place; appending would leave the old one
    // first, where remembered would find it.
    for (LaidLayout& l : list)
        if (l.facing == layout.facing && std::abs(layout.aspect / l.aspect - 1) <= kSameShape) {
            l = layout;
            return;
        }
    list.append(layout);
}

std::optional<TemplateController::LaidLayout>
TemplateController::layoutOf(const Album& album, const AlbumSpread& spread) const
{
    QList<const AlbumLayer*> frames;
    for (const AlbumLayer& layer : spread.layers)
        if (layer.kind == AlbumLayer::Frame) frames.append(&layer);
    // With no photograph on the spread there is no layout to name, even if it has empty frames.
    if (split(spread).photos.isEmpty()) return std::nullopt;

    const LaidLayout* known = remembered(spread, album);
    const QSizeF c = canvasOf(album);
    // The memory counts only while its template exists and the frames still hold the same
    // photographs in the same places. Otherwise the layouts are tried one by one below.
    if (known && find(known->templateId)) {
        QList<std::pair<QString, QRectF>> places;
        for (const auto& [asset, rect] : known->frames)
            places.append({asset, inMillimetres(rect, c)});
        if (framesAt(frames, places, kKeptMm, true)) return *known;
    }

    // Empty frames stand in as photographs, as when the spread is laid out again.
    AlbumSpread probe;
    probe.id = spread.id;
    probe.background = spread.background;
    for (const AlbumLayer* f : frames) {
        probe.layers.append(*f);
        // The number is the layer's position, so each empty frame gets a name of its own. Three
        // photographs and one empty frame are thus compared with layouts for four.
        if (f->asset.isEmpty())
            probe.layers.last().asset = QChar(1) + QString::number(probe.layers.size());
    }
    QList<RankedLayout> ranked = rank(album, probe, aspectsOf(probe), true);
    // Several layouts may put frames in the same places. The remembered one is tried first, and
    // the others stay in order of score.
    if (known)
        std::stable_partition(ranked.begin(), ranked.end(), [&](const RankedLayout& r) {
            return r.tmpl->id == known->templateId;
        });
    for (const RankedLayout& r : ranked) {
        QList<std::pair<QString, QRectF>> places;
        for (const AlbumLayer& layer : r.spread.layers)
            if (layer.kind == AlbumLayer::Frame) places.append({QString(), layer.rect});
        // Photographs are not compared here, so swapping two between frames still leaves the
        // layout recognised.
        if (framesAt(frames, places, kSamePlaceMm, false))
            return laidLayout(album, spread, r.tmpl->id);
    }
    return std::nullopt;
}

bool TemplateController::followsLayout(const Album& album, const AlbumSpread& spread) const
{
    return layoutOf(album, spread).has_value();
}

// Width divided by height, by asset: 4000 by 3000 pixels gives 1.333. Photographs without a usable
// size are left out, and the caller must choose a value for them.
QHash<QString, double> TemplateController::aspectsOf(const AlbumSpread& spread) const
{
    QHash<QString, double> aspects;
    if (!m_albums) return aspects;
    for (const AlbumLayer& layer : spread.layers) {
        if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty()) continue;
        const QSize size = m_albums->developedSize(layer.asset);
        if (size.width() > 0 && size.height() > 0)
            aspects.insert(layer.asset, double(size.width()) / size.height());
    }
    return aspects;
}

QList<TemplateController::RankedLayout>
TemplateController::rank(const Album& album, const AlbumSpread& spread,
                         const QHash<QString, double>& aspects, bool layOut) const
{
    const int n = int(split(spread).photos.size());
    const TemplateOptions o = lookOptions();
    QList<RankedLayout> ranked;
    // Must return here, because candidates takes a count of 0 as a request for every suitable
    // template.
    if (n == 0) return ranked;
    for (const AlbumTemplate* t : candidates(n, album)) {
        RankedLayout r;
        r.tmpl = t;
        if (layOut) {
            const Result<AppliedSpread> applied = templates::apply(*t, album, spread, o, aspects);
            // A layout that cannot be applied, or leaves a photograph over, does not hold the
            // spread and is passed over.
            if (!applied.ok() || !applied.value->leftover.isEmpty()) continue;
            r.spread = applied.value->spread;
            // Dressed here, so that the frames compared with a spread's are
            // those a layout puts there.
            style(r.spread.layers);
            for (const AlbumLayer& layer : r.spread.layers) {
                if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty() ||
                    !(layer.rect.height() > 0))
                    continue;
                const double a = aspects.value(layer.asset, kUnknownAspect);
                // The logarithm makes too wide and too narrow cost the same: a frame of 1.5 adds 0
                // for a photograph of 1.5, and about 0.69 for one of 0.75 or of 3.0.
                r.score += std::abs(std::log(layer.rect.width() / layer.rect.height() / a));
            }
        }
        if (!t->slotList.isEmpty()) r.score += kSlotPenalty;
        ranked.append(r);
    }
    // A stable sort keeps library order among equal scores, so the user's templates come before
    // built-in ones.
    std::stable_sort(
        ranked.begin(), ranked.end(),
        [](const RankedLayout& a, const RankedLayout& b) { return a.score < b.score; });
    return ranked;
}

// Reads m_session without a test, so callers first make sure through spreadInView that a spread is
// open. The photographs are sorted, so their order in the layers does not change the key.
QString TemplateController::matchesKeyOf(const AlbumSpread& spread) const
{
    QStringList photos = split(spread).photos;
    std::sort(photos.begin(), photos.end());
    // The developed shapes rank the layouts too: a crop, straightening or
    // turn of a photograph must rank them again.
    const QHash<QString, double> aspects = aspectsOf(spread);
    QStringList shapes;
    // An unknown size is written as "-", so the key changes once the size becomes known.
    for (const QString& id : photos)
        shapes << (aspects.contains(id) ? QString::number(aspects.value(id), 'f', 3)
                                        : QStringLiteral("-"));
    const AlbumSpec& format = m_session->spec();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(spread.id, photos.join(QLatin1Char(',')), specKey(),
             QString::number(format.gapMm, 'g', -1), QString::number(format.borderMm, 'g', -1),
             format.layoutFilter, m_matchShapes ? QStringLiteral("1") : QStringLiteral("0"),
             QString::number(m_userRevision), shapes.join(QLatin1Char(',')));
}

// The reference is to the cache or to a fixed empty list. A later call may refill the cache, so a
// caller that changes the album must take a copy.
const QList<std::pair<QString, QVariantMap>>& TemplateController::matches() const
{
    static const QList<std::pair<QString, QVariantMap>> none;
    const auto view = spreadInView();
    if (!view) return none;
    const Album& album = *view->first;
    const AlbumSpread& spread = album.spreads.at(view->second);
    const QString key = matchesKeyOf(spread);
    if (key == m_matchesKey) return m_matchesCache;

    m_matchesCache.clear();
    const TemplateOptions o = lookOptions();
    for (const RankedLayout& r : rank(album, spread, aspectsOf(spread), true))
        m_matchesCache.append({r.tmpl->id, describe(*r.tmpl, o, nullptr)});
    m_matchesKey = key;
    return m_matchesCache;
}

int TemplateController::matchCount() const
{
    const int n = spreadPhotos();
    if (n < 0) return -1;
    // 0 is answered directly, since candidates would count the whole suitable library for it.
    // Nothing is laid out here, so the count can exceed the length of matches, which drops layouts
    // that fail or leave photographs over.
    return n == 0 ? 0 : int(candidates(n, *openAlbum()).size());
}

QString TemplateController::currentLayoutId() const
{
    const auto view = spreadInView();
    if (!view) return QString();
    const Album& album = *view->first;
    const AlbumSpread& spread = album.spreads.at(view->second);
    QStringList frames;
    for (const AlbumLayer& l : spread.layers)
        if (l.kind == AlbumLayer::Frame)
            frames << QStringLiteral("%1 %2 %3 %4 %5 %6")
                          .arg(l.asset)
                          .arg(l.rect.left(), 0, 'g', 9)
                          .arg(l.rect.top(), 0, 'g', 9)
                          .arg(l.rect.width(), 0, 'g', 9)
                          .arg(l.rect.height(), 0, 'g', 9)
                          .arg(l.rotation, 0, 'g', 9);
    // The frames themselves decide, so that Undo of a relayout shows the layout it gives back.
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(matchesKeyOf(spread), frames.join(QLatin1Char(';')),
                                 QString::fromUtf8(json::compact(spread.layoutMemory.toJson())));
    // An empty m_currentId is a cached answer too: it means that these frames follow no layout.
    if (key == m_currentKey) return m_currentId;
    const std::optional<LaidLayout> laid = layoutOf(album, spread);
    m_currentId = laid ? laid->templateId : QString();
    m_currentKey = key;
    return m_currentId;
}

QString TemplateController::layoutPosition() const
{
    const QString current = currentLayoutId();
    if (current.isEmpty()) return QString();
    const auto& list = matches();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).first == current)
            return QStringLiteral("%1 / %2").arg(i + 1).arg(list.size());
    // A current layout can be absent from matches: layoutOf counts empty frames as photographs,
    // whereas matches counts only filled ones.
    return QString();
}

QVariantList TemplateController::spreadMatches() const
{
    const QString current = currentLayoutId();
    QVariantList list;
    for (const auto& [id, item] : matches()) {
        // The mark goes onto a copy, because the cache's key does not cover where the frames lie
        // and a stored mark could go stale.
        QVariantMap map = item;
        map.insert(QStringLiteral("current"), id == current);
        list.append(map);
    }
    return list;
}

bool TemplateController::stepLayout(int delta)
{
    // Taken as a copy, since applyLayout changes the album and the cache may be refilled.
    const auto list = matches();
    const int k = int(list.size());
    if (k == 0)
        return fail(
            spreadPhotos() < 1
                ? QStringLiteral("Put photographs on the spread to choose a layout for them.")
                : QStringLiteral("No layout holds exactly this spread's photographs."));
    const QString current = currentLayoutId();
    // The start when no layout is current: one step forward goes from -1 to the first layout, one
    // step back from 0 to the last.
    int c = delta > 0 ? -1 : 0;
    for (int i = 0; i < k; ++i)
        if (list.at(i).first == current) c = i;
    // The remainder of a negative number is negative in C++, hence the added k. With 5 layouts, -1
    // from index 0 gives 4, and +1 from index 4 gives 0.
    const int target = ((c + delta) % k + k) % k;
    return applyLayout(list.at(target).first);
}

} // namespace brevo
