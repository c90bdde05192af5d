/*
 * Keeps the built-in sheet sizes and print profiles as constant tables, expands them into value
 * lists on request, and applies a chosen size or profile to an album. Lookups lean on the tables'
 * contents: row order picks the default profile, a size's id finds its unit, and its label decides
 * its opening orientation. A user's own entries share the same types but carry a cleared builtin
 * flag, which keeps them out of those lookups. The validators stand apart: applying a size or
 * profile checks nothing, so values must be validated beforehand.
 */
#include "printsizes.h"

#include "albumops.h"
#include "catalog.h"
#include "foundation.h"

#include <algorithm>

namespace brevo::print
{

namespace
{

constexpr double kInch = 25.4;
constexpr double kCm = 10;
constexpr double kMm = 1;

// One row as it is named in shops, short side first. Row r4 holds 4, 6 and 25.4, which
// builtinSizes turns into 101.6 × 152.4 mm.
struct SizeRow {
    const char16_t* id;
    const char16_t* label;
    const char16_t* group;
    double width; // nominal, in the row's unit
    double height;
    double mmPerUnit;
};

constexpr char16_t kPhoto[] = u"Photo (R sizes)";
constexpr char16_t kIso[] = u"ISO A series";
constexpr char16_t kAlbum[] = u"Album";

// Sides are multiplied out at run time so inch sizes are the doubles that
// inches × 25.4 give, not rounded literals.
constexpr SizeRow kSizes[] = {
    {u"r2", u"2R  2.5 \u00D7 3.5 in", kPhoto, 2.5, 3.5, kInch},
    {u"r3", u"3R  3.5 \u00D7 5 in", kPhoto, 3.5, 5, kInch},
    {u"r4", u"4R  4 \u00D7 6 in", kPhoto, 4, 6, kInch},
    {u"r5", u"5R  5 \u00D7 7 in", kPhoto, 5, 7, kInch},
    {u"r6", u"6R  6 \u00D7 8 in", kPhoto, 6, 8, kInch},
    {u"r8", u"8R  8 \u00D7 10 in", kPhoto, 8, 10, kInch},
    {u"s8r", u"S8R  8 \u00D7 12 in", kPhoto, 8, 12, kInch},
    {u"r10", u"10R  10 \u00D7 12 in", kPhoto, 10, 12, kInch},
    {u"s10r", u"S10R  10 \u00D7 15 in", kPhoto, 10, 15, kInch},
    {u"r11", u"11R  11 \u00D7 14 in", kPhoto, 11, 14, kInch},
    {u"r12", u"12R  12 \u00D7 15 in", kPhoto, 12, 15, kInch},
    {u"s12r", u"S12R  12 \u00D7 18 in", kPhoto, 12, 18, kInch},
    {u"r14", u"14R  14 \u00D7 17 in", kPhoto, 14, 17, kInch},
    {u"r16", u"16R  16 \u00D7 20 in", kPhoto, 16, 20, kInch},
    {u"r18", u"18R  18 \u00D7 22 in", kPhoto, 18, 22, kInch},
    {u"r20", u"20R  20 \u00D7 24 in", kPhoto, 20, 24, kInch},
    {u"r22", u"22R  22 \u00D7 28 in", kPhoto, 22, 28, kInch},
    {u"r24", u"24R  24 \u00D7 30 in", kPhoto, 24, 30, kInch},
    {u"a7", u"A7  74 \u00D7 105 mm", kIso, 74, 105, kMm},
    {u"a6", u"A6  105 \u00D7 148 mm", kIso, 105, 148, kMm},
    {u"a5", u"A5  148 \u00D7 210 mm", kIso, 148, 210, kMm},
    {u"a4", u"A4  210 \u00D7 297 mm", kIso, 210, 297, kMm},
    {u"a3", u"A3  297 \u00D7 420 mm", kIso, 297, 420, kMm},
    {u"a2", u"A2  420 \u00D7 594 mm", kIso, 420, 594, kMm},
    {u"a1", u"A1  594 \u00D7 841 mm", kIso, 594, 841, kMm},
    {u"a0", u"A0  841 \u00D7 1189 mm", kIso, 841, 1189, kMm},
    {u"album-8x8", u"Square 8 \u00D7 8 in", kAlbum, 8, 8, kInch},
    {u"album-10x10", u"Square 10 \u00D7 10 in", kAlbum, 10, 10, kInch},
    {u"album-12x12", u"Square 12 \u00D7 12 in", kAlbum, 12, 12, kInch},
    {u"album-20x20", u"Square 20 \u00D7 20 cm", kAlbum, 20, 20, kCm},
    {u"album-25x25", u"Square 25 \u00D7 25 cm", kAlbum, 25, 25, kCm},
    {u"album-30x30", u"Square 30 \u00D7 30 cm", kAlbum, 30, 30, kCm},
    // Stored short side first like every row; the label alone says landscape.
    {u"album-30x20", u"Landscape 30 \u00D7 20 cm", kAlbum, 20, 30, kCm},
    {u"album-8x10", u"Portrait 8 \u00D7 10 in", kAlbum, 8, 10, kInch},
    {u"album-11x14", u"Portrait 11 \u00D7 14 in", kAlbum, 11, 14, kInch},
};

// Rows are filled by position, so a field added or moved here must be matched in every row and in
// builtinProfiles. Bleed, safe and gutter are in millimetres.
struct ProfileRow {
    const char16_t* id;
    const char16_t* name;
    int dpi;
    double bleed;
    double safe;
    double gutter;
    int warnDpi;
    int minDpi;
};

// The first row is what defaultProfile returns; reordering the table changes the default.
constexpr ProfileRow kProfiles[] = {
    {u"standard", u"Standard print", 300, 3, 6, 10, 240, 150},
    {u"lab-flat", u"Lab print, trimmed (no bleed)", 300, 0, 5, 0, 240, 150},
    {u"hardcover", u"Hardcover album", 300, 5, 10, 14, 240, 150},
    {u"fine-art", u"Fine-art print, 360 dpi", 360, 3, 10, 0, 300, 200},
};

// Reads up to the terminating zero, so a table string must not contain one inside.
QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

// The closing true marks each entry as builtin; nominalUnit and opensLandscape ignore entries
// without it.
QList<PrintSize> builtinSizes()
{
    QList<PrintSize> sizes;
    sizes.reserve(std::size(kSizes));
    for (const SizeRow& r : kSizes)
        sizes.append({text(r.id), text(r.label), text(r.group), r.width * r.mmPerUnit,
                      r.height * r.mmPerUnit, true});
    return sizes;
}

QList<PrintProfile> builtinProfiles()
{
    QList<PrintProfile> profiles;
    profiles.reserve(std::size(kProfiles));
    for (const ProfileRow& r : kProfiles)
        profiles.append({text(r.id), text(r.name), r.dpi, r.bleed, r.safe, r.gutter, r.warnDpi,
                         r.minDpi, true});
    return profiles;
}

// Builds the whole list and copies out its first entry, so the result outlives the temporary list.
// The table must keep at least one row.
PrintProfile defaultProfile()
{
    return builtinProfiles().constFirst();
}

// The unit is not stored in PrintSize, so it is found again through the id.
QString nominalUnit(const PrintSize& size)
{
    for (const SizeRow& r : kSizes) {
        // Testing the flag as well as the id keeps a user's size from taking the unit of a
        // built-in row that happens to share its id.
        if (!size.builtin || size.id != text(r.id)) continue;
        // Exact comparison of doubles holds here because the rows use these very constants; a row
        // with a typed-out factor could fall through to mm.
        return r.mmPerUnit == kInch ? QStringLiteral("in")
               : r.mmPerUnit == kCm ? QStringLiteral("cm")
                                    : QStringLiteral("mm");
    }
    return QStringLiteral("mm");
}

// The label text is what decides, so rewording or translating the "Landscape" row would make it
// open upright.
bool opensLandscape(const PrintSize& size)
{
    return size.builtin && size.label.startsWith(QLatin1String("Landscape "));
}

// Sorting the sides first makes the result independent of the order they were stored in: 200 × 300
// mm gives 300 across when landscape, 200 otherwise. For a square size the flag changes nothing.
Album withSize(const Album& album, const PrintSize& size, bool landscape, bool spread)
{
    const double shortSide = std::min(size.widthMm, size.heightMm);
    const double longSide = std::max(size.widthMm, size.heightMm);
    return landscape ? albumops::resizedAlbum(album, longSide, shortSide, spread)
                     : albumops::resizedAlbum(album, shortSide, longSide, spread);
}

// Only these four values reach the album, and its page size stays as it was. The warnDpi and
// minDpi thresholds remain with the profile, so a preflight needs the profile too.
Album withProfile(const Album& album, const PrintProfile& profile)
{
    Album out = album;
    out.dpi = profile.dpi;
    out.bleedMm = profile.bleedMm;
    out.safeMm = profile.safeMm;
    out.gutterMm = profile.gutterMm;
    return out;
}

// Returns the first reason found, so a profile with several faults reports them one at a time.
QString problemWith(const PrintProfile& p)
{
    // Both limits are themselves allowed: 72 and 1200 dpi pass, 71 and 1201 do not.
    const auto outside = [](double v, double lo, double hi) { return v < lo || v > hi; };
    if (p.name.trimmed().isEmpty()) return QStringLiteral("A profile needs a name.");
    if (outside(p.dpi, 72, 1200))
        return QStringLiteral("Resolution must be between 72 and 1200 dpi.");
    if (outside(p.bleedMm, 0, 25) || outside(p.safeMm, 0, 100) || outside(p.gutterMm, 0, 100))
        return QStringLiteral("Bleed (0\u201325 mm), safe area (0\u2013100 mm) and gutter "
                              "(0\u2013100 mm) are out of range.");
    // Together these keep 30 <= minDpi <= warnDpi <= 1200, so minDpi needs no upper test of its
    // own. Equal thresholds pass; a minimum of 200 with a warning at 150 is refused.
    if (p.minDpi < 30 || p.warnDpi < p.minDpi || p.warnDpi > 1200)
        return QStringLiteral("Warning resolution must be at least the minimum, which must be at "
                              "least 30 dpi.");
    return {};
}

QString problemWith(const PrintSize& size)
{
    if (size.label.trimmed().isEmpty()) return QStringLiteral("A size needs a name.");
    // Limits are inclusive and apply to each side alone, so 20 × 3000 mm passes.
    const auto outside = [](double v) { return v < 20 || v > 3000; };
    if (outside(size.widthMm) || outside(size.heightMm))
        return QStringLiteral("A sheet must be between 20 and 3000 mm on each side.");
    return {};
}

QSize pagePixels(const Album& album, bool withBleed)
{
    // Bleed lies on both edges of each dimension: 210 mm with 3 mm of bleed is converted as 216
    // mm.
    const double b = withBleed ? 2 * album.bleedMm : 0;
    return QSize(millimetersToPixels(album.pageWidthMm + b, album.dpi),
                 millimetersToPixels(album.pageHeightMm + b, album.dpi));
}

// The stored row has no group or builtin flag, so both are supplied here.
PrintSize fromStored(const StoredPrintSize& row)
{
    return {row.id, row.name, QStringLiteral("My sizes"), row.widthMm, row.heightMm, false};
}

PrintProfile fromStored(const StoredPrintProfile& row)
{
    return {row.id,       row.name,    row.dpi,    row.bleedMm, row.safeMm,
            row.gutterMm, row.warnDpi, row.minDpi, false};
}

// Group and flag are dropped, so a built-in size sent through here and back returns as one of the
// user's own.
StoredPrintSize toStored(const PrintSize& size)
{
    return {size.id, size.label, size.widthMm, size.heightMm};
}

StoredPrintProfile toStored(const PrintProfile& profile)
{
    return {profile.id,     profile.name,     profile.dpi,     profile.bleedMm,
            profile.safeMm, profile.gutterMm, profile.warnDpi, profile.minDpi};
}

} // namespace brevo::print
