/*
 * Supplies the canvas sizes for carousels and collages and builds new albums from them. The two
 * tables are constant rows, copied into a fresh list on each call. presetNamed picks a size by its
 * key; makeCarousel and makeCollage pass a size to makeDocument, which turns pixels into
 * millimetres and sets up an album with one spread. asCarousel converts an existing collage
 * instead of building anew.
 */
#include "detail/canvaspresets.h"

#include "albumops.h"
#include "foundation.h"
#include "names.h"
#include "slidegeometry.h"

#include <algorithm>

namespace brevo::social
{

namespace
{
constexpr qsizetype kMaxName = 120;

// note spells out width and height by hand, so a changed size must be changed in both places.
struct Row {
    const char* value;
    const char* label;
    const char* note;
    int width;
    int height;
    int dpi;
};

// The "×" is U+00D7 between plain spaces.
const Row kCarousel[] = {
    {"portrait", "Portrait 4:5", "1080 × 1350 px per slide", 1080, 1350, 254},
    {"square", "Square 1:1", "1080 × 1080 px per slide", 1080, 1080, 254},
    {"landscape", "Landscape 1.91:1", "1080 × 566 px per slide", 1080, 566, 254},
    {"story", "Story 9:16", "1080 × 1920 px per slide", 1080, 1920, 254},
    {"pin", "Tall 2:3", "1000 × 1500 px per slide", 1000, 1500, 254},
};

const Row kCollage[] = {
    {"square", "Square 1:1", "1080 × 1080 px", 1080, 1080, 254},
    {"portrait", "Portrait 4:5", "1080 × 1350 px", 1080, 1350, 254},
    {"story", "Story 9:16", "1080 × 1920 px", 1080, 1920, 254},
    {"landscape", "Landscape 1.91:1", "1080 × 566 px", 1080, 566, 254},
    {"postcard", "Postcard 6 × 4 in", "1800 × 1200 px, 300 dpi", 1800, 1200, 300},
    {"print-5x7", "Print 5 × 7 in", "1500 × 2100 px, 300 dpi", 1500, 2100, 300},
    {"a4", "A4 portrait", "2480 × 3508 px, 300 dpi", 2480, 3508, 300},
};

template <std::size_t N> QList<CanvasPreset> presetsOf(const Row (&rows)[N])
{
    QList<CanvasPreset> out;
    for (const Row& row : rows)
        out.append({QString::fromUtf8(row.value), QString::fromUtf8(row.label),
                    QString::fromUtf8(row.note), row.width, row.height, row.dpi});
    return out;
}

Album makeDocument(const QString& name, const CanvasPreset& preset, const QString& kind)
{
    Album album;
    album.id = newId();
    // A name that cleans to nothing falls back to Carousel or, for the other kind, Collage.
    const QString trimmed = names::cleaned(name, kMaxName);
    album.name = !trimmed.isEmpty()                  ? trimmed.left(kMaxName)
                 : kind == QLatin1String("carousel") ? QStringLiteral("Carousel")
                                                     : QStringLiteral("Collage");
    album.kind = kind;
    // A preset without a resolution would give pages of infinite size.
    album.dpi = preset.dpi > 0 ? preset.dpi : CanvasPreset().dpi;
    // At 254 dpi ten pixels are one millimetre, so 1080 × 1350 gives 108 × 135 mm; the 1800 × 1200
    // postcard at 300 dpi gives 152.4 × 101.6 mm.
    album.pageWidthMm = preset.width * 25.4 / album.dpi;
    album.pageHeightMm = preset.height * 25.4 / album.dpi;
    album.spread = false;
    album.bleedMm = 0;
    album.safeMm = 0;
    album.gutterMm = 0;
    album.spreads = {albumops::makeSpread()};
    album.slides = 1;
    return album;
}
} // namespace

QList<CanvasPreset> carouselPresets()
{
    return presetsOf(kCarousel);
}

QList<CanvasPreset> collagePresets()
{
    return presetsOf(kCollage);
}

CanvasPreset presetNamed(const QString& value)
{
    // Keys such as square stand in both tables; the collage row wins because it is searched first.
    // An unknown key gives the first carousel size.
    for (const QList<CanvasPreset>& table : {collagePresets(), carouselPresets()})
        for (const CanvasPreset& preset : table)
            if (preset.value == value) return preset;
    return carouselPresets().constFirst();
}

Album makeCarousel(const QString& name, const CanvasPreset& preset, int slides)
{
    Album album = makeDocument(name, preset, QStringLiteral("carousel"));
    // The page stays one slide wide and the single spread carries them all; zero or less becomes
    // 1.
    album.slides = std::clamp(slides, 1, kMaxSlides);
    return album;
}

Album makeCollage(const QString& name, const CanvasPreset& preset)
{
    return makeDocument(name, preset, QStringLiteral("collage"));
}

Album asCarousel(const Album& album)
{
    // Anything but a collage comes back unchanged, so a carousel keeps its slide count.
    if (album.kind != QLatin1String("collage")) return album;
    Album out = album;
    out.kind = QStringLiteral("carousel");
    out.slides = 1;
    return out;
}

} // namespace brevo::social
