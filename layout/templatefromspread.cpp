/*
 * Turns a laid-out spread into a reusable template and gives templates a key by which their
 * geometry can be compared. fromSpread stores each layer's rectangle as shares of the canvas, so
 * that resolve can lay it out on an album of another size, and keeps the layer itself for its
 * style. geometryKey goes the opposite way: it resolves a template on the reference album and
 * writes the resulting boxes as sorted text.
 */
#include "albumops.h"
#include "names.h"
#include "templates.h"

#include <algorithm>

namespace brevo::templates
{

using namespace templatelimits;

Result<AlbumTemplate> fromSpread(const AlbumSpread& spread, const Album& album, const QString& name,
                                 const QString& category)
{
    using R = Result<AlbumTemplate>;
    const QString trimmed = names::cleaned(name, kName);
    if (trimmed.isEmpty()) return R::failure(QStringLiteral("A template needs a name."));
    if (spread.layers.isEmpty())
        return R::failure(
            QStringLiteral("This spread is empty; there is nothing to save as a template."));
    const double canvasWidth = albumops::pagesAcross(album) * album.pageWidthMm;
    const double pageHeight = album.pageHeightMm;
    if (!(canvasWidth > 0) || !(pageHeight > 0))
        return R::failure(QStringLiteral("The album has no size."));

    AlbumTemplate t;
    t.id = newId();
    t.name = trimmed.left(kName);
    t.category = category.trimmed().left(kCategory);
    if (t.category.isEmpty()) t.category = QStringLiteral("My Templates");
    t.spread = album.spread;
    t.background = spread.background;
    for (const AlbumLayer& layer : spread.layers) {
        const QRectF& r = layer.rect;
        // Shares of the canvas, cut off kBoxReach beyond each edge. On a canvas 500 mm wide, a
        // layer at x = 125 with width 250 runs from 0.25 to 0.75.
        const double left = std::max(r.x() / canvasWidth, -kBoxReach);
        const double top = std::max(r.y() / pageHeight, -kBoxReach);
        const double right = std::min((r.x() + r.width()) / canvasWidth, 1 + kBoxReach);
        const double bottom = std::min((r.y() + r.height()) / pageHeight, 1 + kBoxReach);
        // For a layer wholly outside the reach the difference is negative, so it is left out here
        // together with slivers; NaN fails the test too.
        if (!(right - left > kMinBox) || !(bottom - top > kMinBox)) continue;
        TemplateSlot slot;
        slot.box = QRectF(left, top, right - left, bottom - top);
        slot.layer = layer;
        // The text grows with the page: size 25 on a height of 250 is stored as 0.1 and becomes 30
        // on a height of 300.
        slot.fontScale = layer.kind == AlbumLayer::Text ? layer.fontSize / pageHeight : 0;
        t.slotList.append(slot);
    }
    if (t.slotList.isEmpty())
        return R::failure(QStringLiteral("Nothing on this spread lies on the canvas."));
    // Read back as any stored template is, so every rule of a file holds.
    return AlbumTemplate::fromJson(t.toJson());
}

QString geometryKey(const AlbumTemplate& tmpl)
{
    TemplateOptions options;
    options.matchShapes = true;
    const Result<QList<AlbumLayer>> layers = resolve(tmpl, referenceAlbum(tmpl.spread), options);
    // The id keeps two templates that cannot be resolved from sharing a key.
    if (!layers.ok()) return QStringLiteral("unresolvable:") + tmpl.id;
    QStringList pieces;
    for (const AlbumLayer& layer : *layers.value) {
        const QRectF& r = layer.rect;
        // Doubling before rounding gives steps of half a millimetre: 10.2 becomes 20 and 10.3
        // becomes 21. Smaller differences mostly vanish, unless they straddle a step.
        pieces.append(QStringLiteral("%1:%2,%3,%4,%5,%6")
                          .arg(int(layer.kind))
                          .arg(roundHalfAway(2 * r.x()))
                          .arg(roundHalfAway(2 * r.y()))
                          .arg(roundHalfAway(2 * r.width()))
                          .arg(roundHalfAway(2 * r.height()))
                          .arg(roundHalfAway(layer.rotation)));
    }
    // Makes the key independent of the stacking order.
    std::sort(pieces.begin(), pieces.end());
    return pieces.join(u';');
}

} // namespace brevo::templates
