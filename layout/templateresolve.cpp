/*
 * Computes the layers, in millimetres, that a template gives on a certain album. resolve first
 * lets mismatch refuse the wrong kind of album, then finds the area of each block, has layOut
 * divide it into cells and makes a frame of each, and last adds the free slots through slotLayer.
 * The frames of blocks therefore come before all slots in the list. referenceAlbum supplies a
 * fixed album for callers that need geometry without a real one.
 */
#include "albumops.h"
#include "templates.h"

#include <algorithm>
#include <cmath>

namespace brevo::templates
{

namespace
{
constexpr double kMinFrame = 4; // mm
constexpr double kMinFontSize = 4;
constexpr double kMaxFontSize = 2000;

// NaN means the option is not set and the template's own value counts, unclamped; a set option is
// held between 0 and high.
double optionOr(double option, double own, double high)
{
    return std::isnan(option) ? own : std::clamp(option, 0.0, high);
}

// Cells of a layout laid out in r, depth first; nothing is rounded.
void layOut(const TemplateNode& node, const QRectF& r, double s, QList<QRectF>& cells)
{
    // An empty cell yields no rectangle, but its parent has already given it its share and
    // spacing, so the gap stays.
    if (node.kind == TemplateNode::Empty) return;
    if (node.kind == TemplateNode::Photo) {
        cells.append(r);
        return;
    }
    const qsizetype k = node.parts.size();
    double total = 0;
    for (qsizetype i = 0; i < k; ++i)
        total += node.weights[i];
    // The spacing lies only between parts. A width of 310 with spacing 10 and weights 2 and 1
    // leaves 300: the first part is 200 wide and the second, 100 wide, starts 210 from the left
    // edge. Too much spacing makes lengths negative, which resolve refuses afterwards.
    const double available = (node.horizontal ? r.width() : r.height()) - s * double(k - 1);
    double position = node.horizontal ? r.x() : r.y();
    for (qsizetype i = 0; i < k; ++i) {
        const double length = node.weights[i] * available / total;
        const QRectF part = node.horizontal ? QRectF(position, r.y(), length, r.height())
                                            : QRectF(r.x(), position, r.width(), length);
        layOut(node.parts[i], part, s, cells);
        position += length + s;
    }
}

AlbumLayer slotLayer(const TemplateSlot& slot, double canvasWidth, double pageHeight)
{
    const QRectF rect(slot.box.x() * canvasWidth, slot.box.y() * pageHeight,
                      std::max(slot.box.width() * canvasWidth, AlbumLayer::kMinSideMm),
                      std::max(slot.box.height() * pageHeight, AlbumLayer::kMinSideMm));
    const AlbumLayer& style = slot.layer;
    // Only the style fields copied below come from the slot; everything else stays as the albumops
    // maker sets it. In particular the photograph of a saved frame is not carried over.
    AlbumLayer layer;
    if (style.kind == AlbumLayer::Text) {
        layer = albumops::makeText(rect, style.text);
        layer.font = style.font;
        layer.color = style.color;
        layer.align = style.align;
        layer.bold = style.bold;
        layer.italic = style.italic;
        layer.fontSize = std::clamp(slot.fontScale * pageHeight, kMinFontSize, kMaxFontSize);
    } else {
        layer = style.kind == AlbumLayer::Shape ? albumops::makeShape(rect, style.shape)
                                                : albumops::makeFrame(rect);
        if (style.kind == AlbumLayer::Shape) layer.fill = style.fill;
        layer.cornerRadius = style.cornerRadius;
        layer.borderWidth = style.borderWidth;
        layer.borderColor = style.borderColor;
    }
    layer.rotation = style.rotation;
    layer.opacity = style.opacity;
    return layer;
}
} // namespace

// geometryKey measures on this album, so changing a size here changes the keys it gives.
Album referenceAlbum(bool spread)
{
    Album album;
    album.id = QStringLiteral("reference");
    album.name = QStringLiteral("Album");
    album.pageWidthMm = 250;
    album.pageHeightMm = 250;
    album.dpi = 300;
    album.spread = spread;
    album.bleedMm = 3;
    album.safeMm = 6;
    album.gutterMm = 10;
    album.kind = QStringLiteral("album");
    album.slides = 1;
    return album;
}

// An empty text means that template and album go together.
QString mismatch(const AlbumTemplate& tmpl, const Album& album)
{
    if (tmpl.spread && !album.spread)
        return QStringLiteral("\"%1\" is made for two facing pages; this album has single pages.")
            .arg(tmpl.name);
    if (!tmpl.spread && album.spread)
        return QStringLiteral("\"%1\" is made for single pages; this album has two facing pages.")
            .arg(tmpl.name);
    return {};
}

Result<QList<AlbumLayer>> resolve(const AlbumTemplate& tmpl, const Album& album,
                                  const TemplateOptions& options)
{
    using R = Result<QList<AlbumLayer>>;
    if (const QString message = mismatch(tmpl, album); !message.isEmpty())
        return R::failure(message);
    const double m = optionOr(options.margin, tmpl.margin, 200);
    const double s = optionOr(options.spacing, tmpl.spacing, 100);
    const double pageHeight = album.pageHeightMm;
    const double canvasWidth = albumops::pagesAcross(album) * album.pageWidthMm;

    QList<AlbumLayer> layers;
    for (const TemplateBlock& block : tmpl.blocks) {
        // A template that fills the bleed ignores the margin, even one set in the options: a bleed
        // of 3 starts the area at -3 and makes it 6 mm wider and higher than the canvas.
        const double v = tmpl.marginIsBleed ? -album.bleedMm : m;
        QRectF r(v, v, canvasWidth - 2 * v, pageHeight - 2 * v);
        // Any other area name leaves r spanning the whole canvas.
        const bool left = block.area == QLatin1String("left");
        if (left || block.area == QLatin1String("right")) {
            // Each side keeps half the gap. Spacing 4 and gutter 10 give g = 5 with clearGutter,
            // otherwise 2. On a 500 mm canvas with v = 10 and g = 5, the left area runs from 10 to
            // 245 and the right one from 255 to 490.
            const double g = tmpl.clearGutter ? std::max(s / 2, album.gutterMm / 2) : s / 2;
            const double middle = canvasWidth / 2;
            if (left)
                r.setWidth(middle - g - v);
            else
                r = QRectF(middle + g, v, canvasWidth - v - middle - g, pageHeight - 2 * v);
        }
        QList<QRectF> cells;
        // An area without extent gives no cells, and the count below then refuses it, unless the
        // layout has no photo cells at all.
        if (r.width() > 0 && r.height() > 0) layOut(block.layout, r, s, cells);
        if (cells.size() != block.layout.photoCount())
            return R::failure(QStringLiteral("The page is too small for \"%1\" with these margins.")
                                  .arg(tmpl.name));
        for (const QRectF& cell : cells) {
            // Written as a negation so that NaN is refused along with small and negative sides.
            // One such cell refuses the whole template, so no frame goes missing unnoticed.
            if (!(cell.width() >= kMinFrame) || !(cell.height() >= kMinFrame))
                return R::failure(
                    QStringLiteral("The page is too small for \"%1\" with this margin "
                                   "and spacing: a frame would be under %2 mm.")
                        .arg(tmpl.name, QString::number(kMinFrame)));
            layers.append(albumops::makeFrame(cell));
        }
    }
    // Slots are not held to kMinFrame; slotLayer raises their sides to the smallest a layer may
    // have.
    for (const TemplateSlot& slot : tmpl.slotList)
        layers.append(slotLayer(slot, canvasWidth, pageHeight));
    return R::success(layers);
}

} // namespace brevo::templates
