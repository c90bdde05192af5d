/*
 * Edits the slides of a carousel as plain functions: each takes an album and returns a changed
 * copy, so the album passed in stays as it was. Layers lie in one coordinate system across the
 * whole canvas, which makes inserting, deleting or swapping slides a matter of translating layers
 * by whole page widths and then setting the slide count. Those edits share shifted() and differ
 * only in the rule they hand it. Edits that can be refused return a failure whose message is
 * worded for the user.
 */
#include "detail/slides.h"

#include "albumops.h"
#include "slidegeometry.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace brevo::social
{

namespace
{
constexpr int kMinSlides = 1;
constexpr int kMinSide = 64; // px
constexpr int kMaxSide = 8000;

// An empty answer lets the edit go on; anything else is the message to fail with.
QString notCarousel(const Album& album)
{
    return album.kind == QLatin1String("carousel") ? QString()
                                                   : QStringLiteral("Only a carousel has slides.");
}

// Moves each layer by the slide widths `shift` gives it; nullopt removes it.
Album shifted(const Album& album, const std::function<std::optional<int>(const AlbumLayer&)>& shift)
{
    Album out = album;
    for (AlbumSpread& spread : out.spreads) {
        QList<AlbumLayer> kept;
        kept.reserve(spread.layers.size());
        // The layer is a copy, so the rule sees it at its old place and the album passed in is not
        // touched.
        for (AlbumLayer layer : std::as_const(spread.layers)) {
            const std::optional<int> by = shift(layer);
            if (!by) continue;
            // On 100 mm pages a shift of -1 moves a layer 100 mm to the left.
            layer.rect.translate(*by * album.pageWidthMm, 0);
            kept.append(layer);
        }
        // Kept layers are appended in their old order, so the stacking does not change.
        spread.layers = kept;
    }
    return out;
}
} // namespace

Result<Album> withSlides(const Album& album, int slides, int* removed)
{
    using R = Result<Album>;
    if (const QString refusal = notCarousel(album); !refusal.isEmpty()) return R::failure(refusal);
    if (slides < kMinSlides || slides > kMaxSlides)
        return R::failure(QStringLiteral("A carousel has between %1 and %2 slides.")
                              .arg(kMinSlides)
                              .arg(kMaxSlides));
    int count = 0;
    Album out = album;
    // Adding slides moves nothing; only shortening can lose layers.
    if (slides < album.slides) {
        // Three slides of 100 mm cut at 300: a layer starting at 299 stays, though it may hang
        // over the end, and one starting at 300 goes.
        const double cut = slides * album.pageWidthMm;
        out = shifted(album, [&](const AlbumLayer& layer) -> std::optional<int> {
            if (layer.rect.x() >= cut) {
                ++count;
                return std::nullopt;
            }
            return 0;
        });
    }
    out.slides = slides;
    // Written only on success, and 0 when nothing was cut; a refusal leaves the caller's value
    // alone.
    if (removed) *removed = count;
    return R::success(out);
}

Result<Album> insertedSlide(const Album& album, int after)
{
    using R = Result<Album>;
    if (const QString refusal = notCarousel(album); !refusal.isEmpty()) return R::failure(refusal);
    if (album.slides >= kMaxSlides)
        return R::failure(QStringLiteral("A carousel has at most %1 slides.").arg(kMaxSlides));
    // Adding in double keeps a huge index from overflowing. An index of -1 cuts at 0 and so opens
    // a slide at the front.
    const double cut = (double(after) + 1) * album.pageWidthMm;
    Album out = shifted(album, [&](const AlbumLayer& layer) -> std::optional<int> {
        // The centre decides: with the cut at 100 mm, a layer centred at 99 stays whole where it
        // is, and one centred at 100 moves a slide on.
        return centreX(layer) >= cut ? 1 : 0;
    });
    out.slides = album.slides + 1;
    return R::success(out);
}

Result<Album> deletedSlide(const Album& album, int slide)
{
    using R = Result<Album>;
    if (const QString refusal = notCarousel(album); !refusal.isEmpty()) return R::failure(refusal);
    if (album.slides <= kMinSlides)
        return R::failure(QStringLiteral("A carousel needs at least %1 slides.").arg(kMinSlides));
    if (slide < 0 || slide >= album.slides)
        return R::failure(QStringLiteral("There is no such slide."));
    Album out = shifted(album, [&](const AlbumLayer& layer) -> std::optional<int> {
        const int s = slideOf(album, layer);
        // A layer goes with the one slide slideOf() gives it, so a frame that merely reaches in
        // from a neighbour survives.
        if (s == slide) return std::nullopt;
        return s > slide ? -1 : 0;
    });
    out.slides = album.slides - 1;
    return R::success(out);
}

Result<Album> movedSlide(const Album& album, int slide, int delta, int* crossing)
{
    using R = Result<Album>;
    if (const QString refusal = notCarousel(album); !refusal.isEmpty()) return R::failure(refusal);
    const QString further = QStringLiteral("That slide cannot move further.");
    if (slide < 0 || slide >= album.slides) return R::failure(further);
    // Only the sign of the step counts: 5 moves one slide on, as does 0.
    const int d = delta < 0 ? -1 : 1;
    const int target = slide + d; // slide is on the canvas, so this cannot overflow
    if (target < 0 || target >= album.slides) return R::failure(further);
    int count = 0;
    const Album out = shifted(album, [&](const AlbumLayer& layer) -> std::optional<int> {
        const int s = slideOf(album, layer);
        // A swap: moving slide 1 right sends its layers +1 and those of slide 2 back by -1. Other
        // slides and the slide count stay.
        const int by = s == slide ? d : s == target ? -d : 0;
        if (by != 0) {
            const auto [first, last] = slidesTouched(album, layer);
            // Counts the moved layers that touch more than one slide, since the picture they
            // formed with the slide next to them may no longer line up.
            if (first != last) ++count;
        }
        return by;
    });
    if (crossing) *crossing = count;
    return R::success(out);
}

Album withSlideSize(const Album& album, int widthPx, int heightPx)
{
    // Without a resolution there is no millimetre size to give the slides.
    if (album.dpi <= 0) return album;
    // Sizes out of range are pulled to the nearest limit rather than refused.
    const int w = std::clamp(widthPx, kMinSide, kMaxSide);
    const int h = std::clamp(heightPx, kMinSide, kMaxSide);
    // Pixels become millimetres through the resolution: 1080 px at 300 dpi is 91.44 mm.
    return albumops::resizedAlbum(album, w * 25.4 / album.dpi, h * 25.4 / album.dpi, false);
}

Result<AlbumLayer> panoramaFrame(const Album& album, const QString& assetId, int first, int count)
{
    using R = Result<AlbumLayer>;
    if (assetId.isEmpty())
        return R::failure(QStringLiteral("Choose a photograph for the panorama."));
    const int n = albumops::pagesAcross(album);
    // The sum is taken in 64 bits, so a large start and count cannot wrap round and pass the
    // check.
    if (first < 0 || count < 1 || qint64(first) + count > n)
        return R::failure(QStringLiteral("The panorama must lie on slides 1 to %1.").arg(n));
    // From slide 1 over 2 slides of 100 mm the frame runs from x = 100 to 300 at full height.
    // Adding it to the canvas is left to the caller.
    AlbumLayer frame = albumops::makeFrame(
        QRectF(first * album.pageWidthMm, 0, count * album.pageWidthMm, album.pageHeightMm));
    frame.asset = assetId;
    return R::success(frame);
}

} // namespace brevo::social
