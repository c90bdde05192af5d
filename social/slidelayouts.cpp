/*
 * Offers photo layouts for one slide or two neighbouring slides of a carousel, and applies a
 * chosen one. Both jobs treat the span as a small album canvas of its own, starting at x = 0, and
 * let the templates functions place the photographs on it. slideLayouts() measures the results and
 * ranks them by how much they crop; withSlideLayout() moves the result to the span's place and
 * merges it with the layers that stay. A layer belongs to the span that holds its centre. The
 * given album is not changed.
 */
#include "slidelayouts.h"

#include "albumops.h"
#include "builtintemplates.h"
#include "slidegeometry.h"

#include <algorithm>

namespace brevo::social
{

namespace
{
// Aspect matching tries every order of the photographs; from 7 on that is too
// slow to do for each layout of the library.
constexpr int kMatchBelow = 7;

// A span of slides that lies on the carousel's canvas.
bool validSpan(const Album& album, int slide, int span)
{
    // The sum is taken in 64 bits, as a slide number near the int limit would overflow. Slide 4
    // with a span of 2 needs at least six slides.
    return album.kind == QLatin1String("carousel") && slide >= 0 && (span == 1 || span == 2) &&
           !album.spreads.isEmpty() && qint64(slide) + span <= albumops::pagesAcross(album);
}

bool onSpan(const AlbumLayer& layer, double left, double right)
{
    const double x = centreX(layer);
    // Half-open, so a layer centred on the edge between two slides belongs to the right one only
    // and is not replaced or counted twice.
    return x >= left && x < right;
}

// A scratch spread to carry photographs into templates::apply(); of what comes back only the
// layers are used, so its id and background never reach the album.
AlbumSpread slideSpread()
{
    AlbumSpread spread;
    spread.id = QStringLiteral("slide");
    spread.background = QStringLiteral("#ffffff");
    return spread;
}
} // namespace

// Page size and dpi are kept, and two slides become one two-page spread. Bleed, safe area and
// gutter are zeroed, so that the layout works from the bare slide size.
Album slideCanvas(const Album& album, int span)
{
    Album canvas = album;
    canvas.kind = QStringLiteral("album");
    canvas.spread = span > 1;
    canvas.slides = 1;
    canvas.bleedMm = 0;
    canvas.safeMm = 0;
    canvas.gutterMm = 0;
    canvas.spreads.clear();
    return canvas;
}

QStringList photosOnSlides(const Album& album, int first, int count)
{
    QStringList ids;
    if (album.spreads.isEmpty()) return ids;
    const double left = double(first) * album.pageWidthMm;
    const double right = (double(first) + count) * album.pageWidthMm;
    // Ids come in stacking order, and a photograph used in two frames is listed twice.
    for (const AlbumLayer& layer : album.spreads.constFirst().layers)
        if (layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty() && onSpan(layer, left, right))
            ids.append(layer.asset);
    return ids;
}

QList<SlideLayoutCandidate> slideLayouts(const Album& album, int slide, int span, int photos,
                                         const QHash<QString, double>& aspects,
                                         const TemplateOptions& options, int limit)
{
    QList<SlideLayoutCandidate> out;
    if (!validSpan(album, slide, span) || photos < 1) return out;
    const Album canvas = slideCanvas(album, span);
    const double width = album.pageWidthMm * span;
    const double height = album.pageHeightMm;
    // Photographs beyond the requested number are left out; with fewer, the layouts are still
    // offered and judged by the photographs there are.
    const QStringList ids = photosOnSlides(album, slide, span).mid(0, photos);
    TemplateOptions opts = options;
    if (photos >= kMatchBelow) opts.matchShapes = false;

    AlbumSpread placed = slideSpread();
    for (const QString& id : ids) {
        AlbumLayer frame = albumops::makeFrame(QRectF(0, 0, width, height));
        frame.asset = id;
        placed.layers.append(frame);
    }

    for (const AlbumTemplate& layout : templates::builtin()) {
        if (layout.spread != (span == 2) || layout.photoCount() != photos) continue;
        const Result<QList<AlbumLayer>> resolved = templates::resolve(layout, canvas, opts);
        if (!resolved.ok()) continue;
        // The candidate points at the library's layout instead of copying it, so it is usable only
        // while that layout exists.
        SlideLayoutCandidate candidate{&layout, 0, photos, {}};
        for (const AlbumLayer& layer : *resolved.value)
            if (layer.kind == AlbumLayer::Frame)
                candidate.frames.append(QRectF(layer.rect.x() / width, layer.rect.y() / height,
                                               layer.rect.width() / width,
                                               layer.rect.height() / height));
        candidate.cover = coveredShare(candidate.frames, QRectF(0, 0, 1, 1));
        if (!ids.isEmpty()) {
            const Result<AppliedSpread> applied =
                templates::apply(layout, canvas, placed, opts, aspects);
            if (!applied.ok()) continue;
            double sum = 0;
            int filled = 0;
            for (const AlbumLayer& layer : applied.value->spread.layers) {
                if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty()) continue;
                // A photograph of unknown aspect adds 0 to the sum but still counts in the
                // average, so it makes a layout look less cropped.
                sum += cropShare(aspects.value(layer.asset, 0),
                                 layer.rect.width() / layer.rect.height());
                ++filled;
            }
            candidate.crop = filled > 0 ? sum / filled : 0;
        }
        out.append(candidate);
    }
    // Least cropped first; the stable sort keeps the library's order among equals. Without
    // photographs each crop is 0 and that order stands.
    if (!ids.isEmpty())
        std::stable_sort(out.begin(), out.end(),
                         [](const SlideLayoutCandidate& a, const SlideLayoutCandidate& b) {
                             return a.crop < b.crop;
                         });
    // Cut only after sorting, so the best ones remain; a limit of 0 or less keeps all.
    if (limit > 0 && out.size() > limit) out.resize(limit);
    return out;
}

Result<Album> withSlideLayout(const Album& album, int slide, int span, const AlbumTemplate& layout,
                              const TemplateOptions& options, const QHash<QString, double>& aspects,
                              const FrameLook& look, QStringList* leftOver, int* droppedFrames)
{
    using R = Result<Album>;
    if (!validSpan(album, slide, span))
        return R::failure(QStringLiteral("Choose a slide of a carousel first."));
    const double left = slide * album.pageWidthMm;
    const double right = (slide + span) * album.pageWidthMm;
    const QList<AlbumLayer>& layers = album.spreads.constFirst().layers;

    // The covered slides' frames make way for the layout's; everything else stays.
    AlbumSpread photographs = slideSpread();
    // One flag for each entry of layers, in the same order; byPhoto() and restacked() receive it
    // beside that list.
    QList<bool> replaced;
    QList<int> empties; // the covered slides' empty frames, by index of layers
    for (int i = 0; i < layers.size(); ++i) {
        const AlbumLayer& layer = layers.at(i);
        const bool covered = layer.kind == AlbumLayer::Frame && onSpan(layer, left, right);
        replaced.append(covered);
        if (!covered) continue;
        if (layer.asset.isEmpty())
            empties.append(i);
        else
            photographs.layers.append(layer);
    }
    const Result<AppliedSpread> applied =
        templates::apply(layout, slideCanvas(album, span), photographs, options, aspects);
    // Returns before either out-parameter is written, so a refusal leaves both as they were.
    if (!applied.ok()) return R::failure(applied.status);

    QList<AlbumLayer> laid = applied.value->spread.layers;
    // A photograph's frame stands for the one it came from; a frame left
    // empty for one of the slide's empty frames.
    QList<int> from = templates::byPhoto(layers, laid, replaced);
    qsizetype emptyUsed = 0;
    for (int k = 0; k < laid.size(); ++k) {
        AlbumLayer& layer = laid[k];
        // The layout was made on a canvas starting at 0, so slide 3 of 100 mm slides is moved by
        // 300 mm. Layers other than frames need only this.
        layer.rect.translate(left, 0);
        if (layer.kind != AlbumLayer::Frame) continue;
        // The common look goes on first, so that what carryLook() brings over from the old frame
        // is applied on top of it.
        layer.cornerRadius = look.cornerRadius;
        layer.borderWidth = look.borderWidth;
        layer.borderColor = look.borderColor;
        // Old empty frames are used up in stacking order, each at most once.
        if (layer.asset.isEmpty() && emptyUsed < empties.size()) from[k] = empties.at(emptyUsed++);
        if (from.at(k) >= 0) templates::carryLook(layer, layers.at(from.at(k)));
    }

    Album out = album;
    // The non-const first() detaches the copy's spreads, so layers still refers to the unchanged
    // list in album while it is read here.
    out.spreads.first().layers = templates::restacked(layers, replaced, laid, from);
    if (leftOver) *leftOver = applied.value->leftover;
    // With three old empty frames and a layout that leaves one frame empty, two are reported as
    // dropped.
    if (droppedFrames) *droppedFrames = int(empties.size() - emptyUsed);
    return R::success(out);
}

} // namespace brevo::social
