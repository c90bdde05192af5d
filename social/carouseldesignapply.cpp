/*
 * Lays a design out over a carousel album and returns the result as a new album. Each block of the
 * design becomes a template, is resolved to layers on a canvas one or two slides wide, and is then
 * shifted to its place on the first spread, where all slides lie side by side. Photos fill the
 * frames in order across the blocks, and texts are sized to the slide. On failure the given
 * document and leftover stay untouched.
 */
#include "detail/carouseldesignapply.h"

#include "albumops.h"
#include "detail/carouseldesigntext.h"
#include "slidegeometry.h"
#include "slidelayouts.h"
#include "templates.h"

#include <algorithm>

namespace brevo::social
{

namespace
{
constexpr double kDesignWidth = 1080; // px: the slide the design's lengths are drawn on
constexpr double kTypeFactor = 1.25;
constexpr double kMinFontSize = 4;
constexpr double kMaxFontSize = 2000;

// Turns the design table's colour names into the palette's colours; any other value passes through
// as it is.
QString resolved(const QString& colour, const CarouselDesign& design)
{
    if (colour == QLatin1String("bg")) return design.background;
    if (colour == QLatin1String("ink")) return design.ink;
    if (colour == QLatin1String("accent")) return design.accent;
    return colour;
}

QString withNumbers(QString text, int first, int count)
{
    const auto twoDigits = [](int n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    // The match is case-sensitive, so {n} and {N} stay apart: "{n} / {N}" on the third of five
    // slides reads "03 / 05". A block two slides wide shows the number of its first slide.
    return text.replace(QLatin1String("{n}"), twoDigits(first))
        .replace(QLatin1String("{N}"), twoDigits(count));
}

AlbumTemplate blockTemplate(const CarouselDesign& design, const DesignSlide& block,
                            const TemplateNode& layout, int span, int firstSlide, int slideCount,
                            double scale)
{
    AlbumTemplate t;
    t.id = QStringLiteral("design-slide");
    t.name = design.name;
    t.spread = span == 2;
    // The scale is page width over 1080: on a 108 mm page it is 0.1, and a margin of 48 becomes
    // 4.8 mm.
    t.margin = design.margin * scale;
    t.marginIsBleed = block.bleed;
    t.spacing = design.spacing * scale;
    t.clearGutter = false;
    t.blocks = {{span == 2 ? QStringLiteral("spread") : QStringLiteral("page"), layout}};
    for (TemplateSlot slot : block.slotList) {
        slot.layer.color = resolved(slot.layer.color, design);
        slot.layer.fill = resolved(slot.layer.fill, design);
        slot.layer.text = withNumbers(slot.layer.text, firstSlide, slideCount);
        t.slotList.append(slot);
    }
    return t;
}
} // namespace

Result<Album> applyDesign(const CarouselDesign& design, const Album& document,
                          const QStringList& photos, QStringList* leftover)
{
    using R = Result<Album>;
    if (document.kind != QLatin1String("carousel") || document.spreads.isEmpty())
        return R::failure(QStringLiteral("Open a carousel first."));
    const int slideCount = design.slideCount();
    if (design.slides.isEmpty() || slideCount < 1 || slideCount > kMaxSlides)
        return R::failure(QStringLiteral("This design does not fit a carousel."));

    Album result = document;
    result.slides = slideCount;
    // This replaces the background and, further down, all layers of the first spread; later
    // spreads are kept.
    result.spreads.first().background = design.background;
    const double slideWidth = document.pageWidthMm;
    const double scale = slideWidth / kDesignWidth;

    QList<AlbumLayer> fills, laidOut;
    int slide = 0, frame = 0;
    for (const DesignSlide& block : design.slides) {
        const int span = std::clamp(block.span, 1, 2);
        const Result<TemplateNode> layout = TemplateNode::fromText(block.layout);
        if (!layout.ok())
            return R::failure(QStringLiteral("A slide of this design is unreadable."));
        const AlbumTemplate t =
            blockTemplate(design, block, *layout.value, span, slide + 1, slideCount, scale);
        const Result<QList<AlbumLayer>> layers =
            templates::resolve(t, slideCanvas(document, span), TemplateOptions{});
        if (!layers.ok()) return R::failure(layers.status);

        // Counted in slides, not blocks: after a single and a double block the next starts at
        // slide 3, 324 mm along on a 108 mm page.
        const double offset = slide * slideWidth;
        if (!block.fill.isEmpty()) {
            AlbumLayer fill =
                albumops::makeShape(QRectF(offset, 0, span * slideWidth, document.pageHeightMm),
                                    QStringLiteral("rect"));
            fill.fill = resolved(block.fill, design);
            fills.append(fill);
        }
        // The frames are gathered in a pass of their own, after the shift, so that fitText is
        // given every frame of the block, even one that follows the text in the list.
        QList<AlbumLayer> blockLayers = *layers.value, frames;
        for (AlbumLayer& layer : blockLayers) {
            layer.rect.translate(offset, 0);
            if (layer.kind == AlbumLayer::Frame) frames.append(layer);
        }
        // Counts texts and shapes alike, because accent bars take a place in slotList too. It
        // relies on resolve giving the slot layers in slotList order.
        qsizetype slot = 0;
        for (AlbumLayer& layer : blockLayers) {
            switch (layer.kind) {
            case AlbumLayer::Frame:
                layer.cornerRadius = design.radius * scale;
                if (frame < photos.size()) layer.asset = photos.at(frame);
                ++frame;
                break;
            case AlbumLayer::Text:
                // Sized by one slide's width even in a double block, so type matches across
                // slides: scale 0.2 on 108 mm gives 0.2 × 1.25 × 108 = 27.
                if (slot < block.slotList.size())
                    fitText(layer,
                            std::clamp(block.slotList.at(slot).fontScale * kTypeFactor * slideWidth,
                                       kMinFontSize, kMaxFontSize),
                            document.pageHeightMm, frames);
                ++slot;
                break;
            case AlbumLayer::Shape:
                ++slot;
                break;
            }
        }
        settleTexts(blockLayers);
        laidOut.append(blockLayers);
        slide += span;
    }
    // Block fills come first in the list, ahead of the layers of every slide.
    result.spreads.first().layers = fills + laidOut;
    // With 12 frames and 15 photos the last 3 are left over; with too few photos the list is
    // empty.
    if (leftover) *leftover = photos.mid(std::min<qsizetype>(frame, photos.size()));
    return R::success(result);
}

} // namespace brevo::social
