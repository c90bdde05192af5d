/*
 * Makes new layers and spreads, each with an id of its own from newId. Duplicating a spread also
 * renews the ids of its layers, so original and copy can be told apart within one album.
 */
#include "albumops.h"
#include "foundation.h"

namespace brevo::albumops
{

namespace
{
AlbumLayer made(AlbumLayer::Kind kind, const QRectF& rect)
{
    AlbumLayer layer;
    layer.id = newId();
    layer.kind = kind;
    layer.rect = rect;
    return layer;
}
} // namespace

AlbumLayer makeFrame(const QRectF& rect)
{
    return made(AlbumLayer::Frame, rect);
}

AlbumLayer makeText(const QRectF& rect, const QString& text)
{
    AlbumLayer layer = made(AlbumLayer::Text, rect);
    layer.text = text;
    return layer;
}

AlbumLayer makeShape(const QRectF& rect, const QString& name)
{
    AlbumLayer layer = made(AlbumLayer::Shape, rect);
    // Any name other than exactly "ellipse", an empty one included, gives a rectangle, so the
    // layer holds one of two known shapes.
    layer.shape =
        name == QLatin1String("ellipse") ? QStringLiteral("ellipse") : QStringLiteral("rect");
    return layer;
}

AlbumSpread makeSpread()
{
    AlbumSpread spread;
    spread.id = newId();
    spread.background = QStringLiteral("#ffffff");
    return spread;
}

AlbumSpread duplicated(const AlbumSpread& spread)
{
    AlbumSpread copy = spread;
    copy.id = newId();
    // What the original remembers names its own layers.
    copy.layoutMemory = {};
    for (AlbumLayer& layer : copy.layers)
        layer.id = newId();
    return copy;
}

} // namespace brevo::albumops
