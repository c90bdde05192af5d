/*
 * Crosses the design rows with the colour palettes to make the full list of carousel designs, and
 * looks designs up in it. The list is built on the first call of carouselDesigns and kept for the
 * life of the program; findDesign searches it by the id that buildDesigns made from the slugs of
 * row and palette. The slide and photo counts are worked out from a design's blocks on each call.
 */
#include "detail/carouseldesign.h"

#include "templatenode.h"

#include <algorithm>

namespace brevo::social
{

namespace
{
// The colours are what the names bg, ink and accent in the design rows stand for once applyDesign
// resolves them. radius, margin and spacing are pixels on a slide 1080 wide and are scaled to the
// real page there.
struct PaletteRow {
    const char* name;
    const char* background;
    const char* ink;
    const char* accent;
    double radius;
    double margin;
    double spacing;
};

constexpr PaletteRow kPalettes[] = {
    {"Ivory", "#f6f1e7", "#2b2723", "#b5523b", 0, 48, 16},
    {"Noir", "#121212", "#f1efe9", "#d9a441", 0, 36, 12},
    {"Sand", "#e9dcc6", "#3b2f25", "#8c5a3c", 16, 48, 16},
    {"Sage", "#dfe7dc", "#25332a", "#5c8a64", 24, 48, 16},
    {"Blush", "#f4e1e1", "#3c2327", "#c4606b", 28, 56, 20},
    {"Ocean", "#dbe8ee", "#12303f", "#2f7fa3", 12, 44, 14},
    {"Sunset", "#f6dcc6", "#4a2418", "#e0663a", 20, 48, 16},
    {"Lilac", "#e6dff2", "#2c2446", "#7c5cc4", 24, 52, 18},
    {"Mono", "#ffffff", "#0a0a0a", "#0a0a0a", 0, 24, 8},
    {"Forest", "#1f2e27", "#e7efe5", "#8fc39a", 10, 40, 14},
};

// The order here is the order of the finished list. A row's category must match one of these
// exactly: indexOf gives -1 for an unknown one, which would sort it before Story.
constexpr const char* kCategories[] = {"Story",     "Travel",     "Showcase",   "Tutorial",
                                       "Quotes",    "Minimal",    "Panorama",   "Events",
                                       "Editorial", "Photo Dump", "Single Post"};

QList<CarouselDesign> buildDesigns()
{
    const QStringList categories = designCategories();
    const QList<DesignPalette> palettes = designPalettes();
    QList<CarouselDesign> designs;
    for (const DesignRow& row : designRows())
        for (const DesignPalette& palette : palettes) {
            CarouselDesign design;
            design.name = row.name + QStringLiteral(" \u00b7 ") + palette.name;
            // Story Arc in Ivory becomes design:story-arc-ivory. Renaming a row or palette
            // therefore changes the id, and findDesign no longer knows the old one.
            design.id =
                QStringLiteral("design:") + designSlug(row.name) + u'-' + designSlug(palette.name);
            design.category = row.category;
            design.background = palette.background;
            design.ink = palette.ink;
            design.accent = palette.accent;
            design.margin = palette.margin;
            design.spacing = palette.spacing;
            design.radius = palette.radius;
            design.slides = row.slides;
            designs.append(design);
        }
    // Stable, so that within a category the rows keep their table order and each row its palette
    // order.
    std::stable_sort(designs.begin(), designs.end(),
                     [&](const CarouselDesign& a, const CarouselDesign& b) {
                         return categories.indexOf(a.category) < categories.indexOf(b.category);
                     });
    return designs;
}
} // namespace

int CarouselDesign::slideCount() const
{
    int count = 0;
    for (const DesignSlide& block : slides)
        count += block.span;
    return count;
}

int CarouselDesign::photoCount() const
{
    int count = 0;
    // A layout that cannot be parsed adds no photos, though its span still counts in slideCount.
    for (const DesignSlide& block : slides)
        if (const Result<TemplateNode> node = TemplateNode::fromText(block.layout); node.ok())
            count += node.value->photoCount();
    return count;
}

QStringList designCategories()
{
    QStringList list;
    for (const char* name : kCategories)
        list.append(QString::fromUtf8(name));
    return list;
}

QList<DesignPalette> designPalettes()
{
    QList<DesignPalette> list;
    for (const PaletteRow& row : kPalettes)
        list.append({QString::fromUtf8(row.name), QString::fromUtf8(row.background),
                     QString::fromUtf8(row.ink), QString::fromUtf8(row.accent), row.radius,
                     row.margin, row.spacing});
    return list;
}

const QList<CarouselDesign>& carouselDesigns()
{
    // A function-local static: C++ makes its first initialisation thread-safe.
    static const QList<CarouselDesign> designs = buildDesigns();
    return designs;
}

const CarouselDesign* findDesign(const QString& id)
{
    // The pointer leads into the static list, which is never changed, so callers may keep it and
    // must not delete it.
    for (const CarouselDesign& design : carouselDesigns())
        if (design.id == id) return &design;
    return nullptr;
}

QString designSlug(const QString& name)
{
    QString slug;
    for (const QChar c : name.toLower()) {
        const char16_t u = c.unicode();
        // Other characters collapse into one hyphen: "Before & after" gives before-after. Letters
        // and digits beyond ASCII are kept.
        const bool ascii = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z');
        if (ascii || (u >= 0x80 && c.isLetterOrNumber()))
            slug.append(c);
        else if (!slug.endsWith(u'-'))
            slug.append(u'-');
    }
    while (slug.endsWith(u'-'))
        slug.chop(1);
    return slug;
}

} // namespace brevo::social
