/*
 * Holds the table of layout styles and finds a style in it by name. The table is built afresh on
 * every call of all(), and both names() and named() read it from there, so a row added to it
 * appears in each of them without further changes. Callers get copies, which they can alter
 * without affecting anyone else.
 */
#include "layoutstyles.h"

#include <numeric>

namespace brevo
{

double LayoutStyle::averagePerSpread() const
{
    // An empty list would divide by zero, so it counts as three photographs per spread. Otherwise
    // this is the plain mean, with each entry weighing the same whatever its place: Mosaic, with
    // 7, 9 and 6, gives 22 / 3, about 7.3. Starting the sum at 0.0 keeps it in floating point.
    if (counts.isEmpty()) return 3.0;
    const double sum = std::accumulate(counts.cbegin(), counts.cend(), 0.0);
    return sum / static_cast<double>(counts.size());
}

namespace layoutstyles
{

// The order of the rows matters: names() lists them as they stand here, and named() falls back on
// the second one, so Classic has to keep that place. Names should differ by more than case, since
// the lookup ignores it and stops at the first match. Within a row the fields must follow their
// order of declaration in LayoutStyle, as C++ requires of designated initialisers. Changing a
// default there alters each row that leaves the field out. Weights may be negative: Asymmetric
// sets balanceWeight to −0.6, the opposite sign to the 0.8 of Classic.
QList<LayoutStyle> all()
{
    // One row per style; fields left out keep the defaults of LayoutStyle.
    return {
        {.name = QStringLiteral("Minimal"),
         .description = QStringLiteral("One or two photographs with generous white space."),
         .counts = {1, 2},
         .marginX = 0.14,
         .marginY = 0.14,
         .spacing = 0.03,
         .emptyPage = true,
         .fillTarget = 0.32,
         .coverageWeight = 1.6,
         .cropWeight = 4.0,
         .foldWeight = 3.0},
        {.name = QStringLiteral("Classic"),
         .description =
             QStringLiteral("Three or four photographs, evenly weighted, with clean margins."),
         .counts = {3, 4},
         .marginX = 0.07,
         .marginY = 0.07,
         .spacing = 0.015,
         .wholeSpreadTrees = false,
         .fillTarget = 0.62,
         .cropWeight = 3.0,
         .foldWeight = 3.0,
         .balanceWeight = 0.8},
        {.name = QStringLiteral("Editorial"),
         .description = QStringLiteral("A dominant photograph with smaller supporting ones."),
         .counts = {3, 2, 4},
         .marginX = 0.08,
         .marginY = 0.08,
         .spacing = 0.018,
         .fillTarget = 0.6,
         .cropWeight = 2.5,
         .foldWeight = 1.5,
         .balanceWeight = 0,
         .equalSizeWeight = 1.4},
        {.name = QStringLiteral("Modern"),
         .description = QStringLiteral("Tight spacing and photographs that fill their area."),
         .counts = {3, 4, 2},
         .marginX = 0.04,
         .marginY = 0.04,
         .spacing = 0.008,
         .fill = true,
         .fillTarget = 0.84,
         .cropWeight = 1.6,
         .foldWeight = 2.0},
        {.name = QStringLiteral("Cinematic"),
         .description = QStringLiteral("Wide bands across a dark page."),
         .counts = {2, 1, 3},
         .marginX = 0.05,
         .marginY = 0.2,
         .spacing = 0.012,
         .fill = true,
         .pageSplit = false,
         .fillTarget = 0.55,
         .cropWeight = 1.4,
         .foldWeight = 0.8,
         .background = QStringLiteral("#0b0b0c")},
        {.name = QStringLiteral("Luxury Wedding"),
         .description = QStringLiteral("Few photographs, wide margins, one clear favourite."),
         .counts = {1, 3, 2},
         .marginX = 0.12,
         .marginY = 0.12,
         .spacing = 0.025,
         .emptyPage = true,
         .fillTarget = 0.4,
         .coverageWeight = 1.4,
         .cropWeight = 4.0,
         .foldWeight = 3.5,
         .equalSizeWeight = 0.8,
         .background = QStringLiteral("#fbf9f5")},
        {.name = QStringLiteral("Magazine"),
         .description =
             QStringLiteral("Five or six photographs, cropped to fill, running across the fold."),
         .counts = {5, 6, 4},
         .marginX = 0.03,
         .marginY = 0.03,
         .spacing = 0.008,
         .fill = true,
         .fillTarget = 0.88,
         .cropWeight = 1.2,
         .foldWeight = 0.5,
         .equalSizeWeight = 0.6},
        {.name = QStringLiteral("Documentary"),
         .description =
             QStringLiteral("Rows of similarly sized photographs in the order they were taken."),
         .counts = {4, 6, 5},
         .marginX = 0.06,
         .marginY = 0.06,
         .spacing = 0.012,
         .wholeSpreadTrees = false,
         .fillTarget = 0.66,
         .cropWeight = 3.0,
         .foldWeight = 3.0,
         .unequalSizeWeight = 1.2},
        {.name = QStringLiteral("Grid"),
         .description = QStringLiteral("Equal cells in rows and columns."),
         .counts = {6, 8, 4},
         .marginX = 0.06,
         .marginY = 0.06,
         .spacing = 0.012,
         .fill = true,
         .grid = true,
         .fillTarget = 0.72,
         .cropWeight = 0.8,
         .foldWeight = 4.0,
         .unequalSizeWeight = 3.0},
        {.name = QStringLiteral("Mosaic"),
         .description = QStringLiteral("Many photographs fitted together edge to edge."),
         .counts = {7, 9, 6},
         .marginX = 0.03,
         .marginY = 0.03,
         .spacing = 0.006,
         .fill = true,
         .fillTarget = 0.9,
         .cropWeight = 1.0,
         .foldWeight = 0.6},
        {.name = QStringLiteral("Full Bleed"),
         .description =
             QStringLiteral("One or two photographs covering the whole page, off every edge."),
         .counts = {1, 2},
         .marginX = 0,
         .marginY = 0,
         .spacing = 0,
         .fullBleed = true,
         .fill = true,
         .fillTarget = 1.0,
         .coverageWeight = 2.0,
         .cropWeight = 2.0,
         .foldWeight = 0.4},
        {.name = QStringLiteral("Asymmetric"),
         .description = QStringLiteral(
             "Deliberately unequal pages: one large photograph against a few small."),
         .counts = {4, 3, 5},
         .marginX = 0.06,
         .marginY = 0.06,
         .spacing = 0.014,
         .wholeSpreadTrees = false,
         .fillTarget = 0.64,
         .cropWeight = 2.2,
         .foldWeight = 1.5,
         .balanceWeight = -0.6,
         .equalSizeWeight = 1.8},
        {.name = QStringLiteral("Storytelling"),
         .description = QStringLiteral(
             "A changing pace: an opening photograph, then fuller and quieter spreads."),
         .counts = {1, 4, 2, 5, 3},
         .marginX = 0.06,
         .marginY = 0.06,
         .spacing = 0.014,
         .fillTarget = 0.62,
         .cropWeight = 2.4,
         .foldWeight = 2.0,
         .equalSizeWeight = 0.5},
    };
}

QStringList names()
{
    QStringList list;
    // The list returned by all() is a temporary, but the loop keeps it alive until it ends, so the
    // references into it stay valid.
    for (const LayoutStyle& style : all())
        list.append(style.name);
    return list;
}

// Always yields a usable style. The whole name has to match apart from case: "full bleed" finds
// Full Bleed, while "fullbleed" gets the fallback.
LayoutStyle named(const QString& name)
{
    // Kept in a local so that the search and the fallback share one build of the table.
    const QList<LayoutStyle> styles = all();
    for (const LayoutStyle& style : styles) {
        if (style.name.compare(name, Qt::CaseInsensitive) == 0) return style;
    }
    // Classic, by position and not by name. The table needs at least two rows for this, and a row
    // inserted before Classic would change what unknown names get.
    return styles.at(1);
}

} // namespace layoutstyles
} // namespace brevo
