#include "templatecontroller.h"

#include "albumcontroller.h"
#include "builtintemplates.h"
#include "projectsession.h"

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{
constexpr double kUnknownAspect = 1.5;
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

int TemplateController::largestLayout(const Album& album) const
{
    // Only the templates this album may use: a page album must not be told
    // of a spread template's count.
    int largest = 0;
    for (const AlbumTemplate* t : candidates(0, album))
        largest = std::max(largest, t->photoCount());
    return largest;
}

bool TemplateController::followsLayout(const Album& album, const AlbumSpread& spread) const
{
    // Half a millimetre, as layouts count as the same.
    constexpr double kSamePlaceMm = 0.5;
    const auto samePlace = [](const AlbumLayer& a, const AlbumLayer& b) {
        const QRectF& p = a.rect;
        const QRectF& q = b.rect;
        return std::abs(p.left() - q.left()) <= kSamePlaceMm &&
               std::abs(p.top() - q.top()) <= kSamePlaceMm &&
               std::abs(p.right() - q.right()) <= kSamePlaceMm &&
               std::abs(p.bottom() - q.bottom()) <= kSamePlaceMm &&
               std::abs(a.rotation - b.rotation) < 0.01;
    };
    AlbumSpread frames;
    frames.id = spread.id;
    frames.background = spread.background;
    for (const AlbumLayer& layer : spread.layers)
        if (layer.kind == AlbumLayer::Frame) frames.layers.append(layer);
    if (split(frames).photos.isEmpty()) return false;
    // Empty frames stand in as photographs, as when the spread is laid out again.
    for (qsizetype i = 0; i < frames.layers.size(); ++i)
        if (frames.layers.at(i).asset.isEmpty())
            frames.layers[i].asset = QChar(1) + QString::number(i);
    for (const RankedLayout& r : rank(album, frames, aspectsOf(frames), true)) {
        QList<AlbumLayer> laid;
        for (const AlbumLayer& layer : r.spread.layers)
            if (layer.kind == AlbumLayer::Frame) laid.append(layer);
        if (laid.size() != frames.layers.size()) continue;
        const bool same =
            std::all_of(frames.layers.cbegin(), frames.layers.cend(), [&](const AlbumLayer& frame) {
                return std::any_of(laid.cbegin(), laid.cend(),
                                   [&](const AlbumLayer& slot) { return samePlace(frame, slot); });
            });
        if (same) return true;
    }
    return false;
}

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
    if (n == 0) return ranked;
    for (const AlbumTemplate* t : candidates(n, album)) {
        RankedLayout r;
        r.tmpl = t;
        if (layOut) {
            const Result<AppliedSpread> applied = templates::apply(*t, album, spread, o, aspects);
            if (!applied.ok() || !applied.value->leftover.isEmpty()) continue;
            r.spread = applied.value->spread;
            for (const AlbumLayer& layer : r.spread.layers) {
                if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty() ||
                    !(layer.rect.height() > 0))
                    continue;
                const double a = aspects.value(layer.asset, kUnknownAspect);
                r.score += std::abs(std::log(layer.rect.width() / layer.rect.height() / a));
            }
        }
        if (!t->slotList.isEmpty()) r.score += kSlotPenalty;
        ranked.append(r);
    }
    std::stable_sort(
        ranked.begin(), ranked.end(),
        [](const RankedLayout& a, const RankedLayout& b) { return a.score < b.score; });
    return ranked;
}

QString TemplateController::matchesKeyOf(const AlbumSpread& spread) const
{
    QStringList photos = split(spread).photos;
    std::sort(photos.begin(), photos.end());
    // The developed shapes rank the layouts too: a crop, straightening or
    // turn of a photograph must rank them again.
    const QHash<QString, double> aspects = aspectsOf(spread);
    QStringList shapes;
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
    return n == 0 ? 0 : int(candidates(n, *openAlbum()).size());
}

QString TemplateController::currentLayoutId() const
{
    const auto view = spreadInView();
    if (!view) return QString();
    return m_layoutMemory.value(view->first->spreads.at(view->second).id);
}

QString TemplateController::layoutPosition() const
{
    const QString current = currentLayoutId();
    if (current.isEmpty()) return QString();
    const auto& list = matches();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).first == current)
            return QStringLiteral("%1 / %2").arg(i + 1).arg(list.size());
    return QString();
}

QVariantList TemplateController::spreadMatches() const
{
    const QString current = currentLayoutId();
    QVariantList list;
    for (const auto& [id, item] : matches()) {
        QVariantMap map = item;
        map.insert(QStringLiteral("current"), id == current);
        list.append(map);
    }
    return list;
}

bool TemplateController::stepLayout(int delta)
{
    const auto list = matches();
    const int k = int(list.size());
    if (k == 0)
        return fail(
            spreadPhotos() < 1
                ? QStringLiteral("Put photographs on the spread to choose a layout for them.")
                : QStringLiteral("No layout holds exactly this spread's photographs."));
    const QString current = currentLayoutId();
    int c = delta > 0 ? -1 : 0;
    for (int i = 0; i < k; ++i)
        if (list.at(i).first == current) c = i;
    const int target = ((c + delta) % k + k) % k;
    return applyLayout(list.at(target).first);
}

} // namespace brevo
