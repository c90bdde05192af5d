/*
 * Builds develop presets from short text recipes. Each base recipe is parsed once into raw
 * numbers, copied for every variant, changed by that variant's function and only then limited and
 * converted to DevelopSettings. One key table drives both parsing and conversion, so the two steps
 * agree on names, targets and ranges. A few hand-set looks skip this path and load from stored
 * JSON. The full built-in list joins those with the library and film looks, is built on first use
 * and is shared from then on.
 */
#include "looks.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brevo
{

namespace
{

using R = LookRecipe;
using D = DevelopSettings;
// Used as a limit for the hues, so clamping leaves any finite hue as it was written.
constexpr double kAny = std::numeric_limits<double>::infinity();

// One notation key: the recipe number it fills and where that number goes on
// conversion, a scalar setting or a component of a mixer band. The three
// master-curve keys have neither; the curve is built from them as a whole.
struct NotationKey {
    const char* key;
    double R::*field;
    double D::*setting;
    int band;
    double HslBand::*component;
    double lo;
    double hi;
};

// The values index the settings' mixer array, so their order has to match the order of the bands
// there. NoBand must be ruled out before a value is cast to an index.
enum Band { Red, Orange, Yellow, Green, Aqua, Blue, Purple, Magenta, NoBand = -1 };

// The limits apply on conversion, not on parsing, so a variant adds to the raw number first. A
// base with fade=.12 under Matte reaches 0.18 and is then cut to 0.14. A new scalar or mixer key
// needs only its recipe field and a row here; a key with neither target has no effect until
// settingsFromRecipe handles it.
constexpr NotationKey kKeys[] = {
    {"e", &R::e, &D::exposure, NoBand, nullptr, -5, 5},
    {"c", &R::c, &D::contrast, NoBand, nullptr, -100, 100},
    {"hi", &R::hi, &D::highlights, NoBand, nullptr, -100, 100},
    {"sh", &R::sh, &D::shadows, NoBand, nullptr, -100, 100},
    {"wh", &R::wh, &D::whites, NoBand, nullptr, -100, 100},
    {"bl", &R::bl, &D::blacks, NoBand, nullptr, -100, 100},
    {"t", &R::t, &D::temperature, NoBand, nullptr, -100, 100},
    {"ti", &R::ti, &D::tint, NoBand, nullptr, -100, 100},
    {"vib", &R::vib, &D::vibrance, NoBand, nullptr, -100, 100},
    {"sat", &R::sat, &D::saturation, NoBand, nullptr, -100, 100},
    {"cla", &R::cla, &D::clarity, NoBand, nullptr, -100, 100},
    {"tex", &R::tex, &D::texture, NoBand, nullptr, -100, 100},
    {"dh", &R::dh, &D::dehaze, NoBand, nullptr, -100, 100},
    {"fade", &R::fade, nullptr, NoBand, nullptr, 0, 0.14},
    {"roll", &R::roll, nullptr, NoBand, nullptr, 0, 0.08},
    {"curve", &R::curve, nullptr, NoBand, nullptr, -0.08, 0.1},
    {"shH", &R::shH, &D::cgShadowHue, NoBand, nullptr, -kAny, kAny},
    {"shS", &R::shS, &D::cgShadowSat, NoBand, nullptr, 0, 100},
    {"miH", &R::miH, &D::cgMidHue, NoBand, nullptr, -kAny, kAny},
    {"miS", &R::miS, &D::cgMidSat, NoBand, nullptr, 0, 100},
    {"hiH", &R::hiH, &D::cgHighHue, NoBand, nullptr, -kAny, kAny},
    {"hiS", &R::hiS, &D::cgHighSat, NoBand, nullptr, 0, 100},
    {"skin", &R::skin, nullptr, Orange, &HslBand::saturation, -100, 100},
    {"skinL", &R::skinL, nullptr, Orange, &HslBand::luminance, -100, 100},
    {"grn", &R::grn, nullptr, Green, &HslBand::saturation, -100, 100},
    {"grnH", &R::grnH, nullptr, Green, &HslBand::hue, -100, 100},
    {"blu", &R::blu, nullptr, Blue, &HslBand::saturation, -100, 100},
    {"bluH", &R::bluH, nullptr, Blue, &HslBand::hue, -100, 100},
    {"yel", &R::yel, nullptr, Yellow, &HslBand::saturation, -100, 100},
    {"red", &R::red, nullptr, Red, &HslBand::saturation, -100, 100},
    {"aqua", &R::aqua, nullptr, Aqua, &HslBand::saturation, -100, 100},
    {"mag", &R::mag, nullptr, Magenta, &HslBand::saturation, -100, 100},
    {"vig", &R::vig, &D::vignette, NoBand, nullptr, -100, 100},
    {"grain", &R::grain, &D::grain, NoBand, nullptr, 0, 100},
};

// Matches the whole key and its case, which keeps sh (shadows) apart from shH and shS (shadow
// tint).
const NotationKey* findKey(QStringView key)
{
    for (const NotationKey& k : kKeys)
        if (key == QLatin1StringView(k.key)) return &k;
    return nullptr;
}

// The search result is dereferenced without a check, so the field passed in must have a row in
// kKeys.
const NotationKey& keyOf(double R::*field)
{
    return *std::find_if(std::begin(kKeys), std::end(kKeys),
                         [field](const NotationKey& k) { return k.field == field; });
}

// Gives the curve code the same table limits that the conversion loop applies to the other keys.
double limited(const LookRecipe& recipe, double R::*field)
{
    const NotationKey& k = keyOf(field);
    return std::clamp(recipe.*field, k.lo, k.hi);
}

// Film variants
void softFilm(R& r)
{
    r.c -= 8;
    r.hi -= 8;
    r.sh += 6;
    r.cla -= 6;
}
void punchyFilm(R& r)
{
    r.c += 10;
    r.bl -= 6;
    // Conversion resets saturation for black and white but leaves vibrance alone, so this test is
    // what keeps the vibrance boost out of such a look.
    if (!r.bw) {
        r.vib += 4;
        r.sat += 8;
    }
}
void fadedFilm(R& r)
{
    r.fade += 0.05;
    r.roll += 0.03;
    r.c -= 4;
    if (!r.bw) r.sat -= 8;
}
void heavyGrain(R& r)
{
    r.vig -= 6;
    r.grain += 20;
}

// Variant functions add to whatever the base holds and do no limiting of their own. The names
// become part of the preset ids, so renaming a variant changes the ids of its looks.
constexpr LookVariant kFilmVariants[] = {
    {"Standard", [](R&) {}}, {"Soft", softFilm},          {"Punchy", punchyFilm},
    {"Faded", fadedFilm},    {"Heavy Grain", heavyGrain},
};

// Library variants
void soft(R& r)
{
    r.c -= 10;
    r.hi -= 10;
    r.sh += 8;
    r.cla -= 8;
    r.tex -= 4;
}
void rich(R& r)
{
    r.c += 10;
    r.vib += 6;
    r.sat += 8;
    r.bl -= 6;
    r.cla += 5;
}
// A colour look keeps a highlight or shadow tint it already has; black and
// white gets a split tone instead of a white-balance shift.
void warm(R& r)
{
    // In black and white the hues are replaced outright, while a strength is only raised to its
    // floor: 4 becomes 12, but 20 stays 20.
    if (r.bw) {
        r.hiH = 42;
        r.hiS = std::max(r.hiS, 12.0);
        r.miH = 38;
        r.miS = std::max(r.miS, 6.0);
    } else {
        r.t += 9;
        r.ti += 2;
        // The hue test must come before the strength is raised, since afterwards the strength is
        // above zero in every case. A strength of 0 gets hue 42 and ends at 11; Rooftop Evening,
        // with hiH=38 and hiS=10, keeps 38 and ends at 13.
        if (!(r.hiS > 0)) r.hiH = 42;
        r.hiS = std::max(r.hiS, 8.0) + 3;
    }
    r.e += 0.03;
}
void cool(R& r)
{
    if (r.bw) {
        r.shH = 215;
        r.shS = std::max(r.shS, 12.0);
        r.miH = 210;
        r.miS = std::max(r.miS, 5.0);
    } else {
        r.t -= 9;
        r.ti -= 2;
        // Same order as in warm, for the shadows: First Dance, with shH=280 and shS=8, keeps its
        // hue and ends at strength 11.
        if (!(r.shS > 0)) r.shH = 215;
        r.shS = std::max(r.shS, 8.0) + 3;
    }
}
void matte(R& r)
{
    // Fade lifts the black end of the master curve and roll lowers the white end. On a recipe with
    // neither, these values map 0 to 0.06 and 1 to 0.97.
    r.fade += 0.06;
    r.roll += 0.03;
    r.c -= 6;
    r.sat -= 6;
}
void bright(R& r)
{
    r.e += 0.25;
    r.c -= 4;
    r.sh += 12;
    r.wh += 8;
}
void moody(R& r)
{
    r.e -= 0.25;
    r.c += 12;
    r.hi -= 12;
    r.vig -= 18;
    r.sat -= 4;
}
void film(R& r)
{
    r.grain += 24;
    r.fade += 0.04;
    r.sat -= 4;
    // A positive curve value steepens the midtones: 0.03 moves the quarter point down by 0.03 and
    // the three-quarter point up by 0.03.
    r.curve += 0.03;
    r.c += 2;
}
void pastel(R& r)
{
    r.vib += 8;
    r.sat -= 14;
    r.e += 0.15;
    r.c -= 10;
    r.sh += 10;
    r.fade += 0.02;
}

constexpr LookVariant kLibraryVariants[] = {
    {"Natural", [](R&) {}}, {"Soft", soft},     {"Rich", rich},     {"Warm", warm},
    {"Cool", cool},         {"Matte", matte},   {"Bright", bright}, {"Moody", moody},
    {"Film", film},         {"Pastel", pastel},
};

// The hand-set looks that open the list, in the stored recipe form.
struct Essential {
    const char* key;
    const char* name;
    const char* recipe;
};
// Each recipe is a single JSON text split over adjacent raw literals, so a comma at the end of a
// piece belongs to the JSON. These values go through neither kKeys and its limits nor any variant.
constexpr Essential kEssentials[] = {
    {"soft-wedding", "Soft Wedding",
     R"({"v":1,"exposure":0.2,"contrast":-8,"highlights":-35,"shadows":30,"temperature":6,)"
     R"("vibrance":10,"saturation":-4,"mixer":{"orange":[0,-8,0],"green":[0,-18,0]}})"},
    {"cinematic-warm", "Cinematic Warm",
     R"({"v":1,"contrast":18,"highlights":-25,"shadows":12,"temperature":14,"tint":3,)"
     R"("vibrance":12,"saturation":-8,"curves":{"rgb":[[0,0.03],[0.25,0.22],[0.75,0.79],)"
     R"([1,0.98]],"blue":[[0,0.05],[0.5,0.5],[1,0.93]]},"mixer":{"blue":[-12,-10,0]}})"},
    {"matte-film", "Matte Film",
     R"({"v":1,"contrast":6,"highlights":-15,"vibrance":-6,"saturation":-10,)"
     R"("curves":{"rgb":[[0,0.09],[0.2,0.2],[0.7,0.72],[1,0.94]]},"mixer":{"green":[12,-25,0]}})"},
    {"clean-bright", "Clean Bright",
     R"({"v":1,"exposure":0.15,"contrast":10,"highlights":-20,"shadows":18,"whites":12,)"
     R"("blacks":-8,"vibrance":16})"},
    {"monochrome", "Monochrome",
     R"({"v":1,"saturation":-100,"contrast":22,"highlights":-18,"shadows":10,"blacks":-12,)"
     R"("curves":{"rgb":[[0,0],[0.3,0.26],[0.7,0.75],[1,1]]}})"},
};

QList<Preset> buildBuiltinPresets()
{
    QList<Preset> list;
    // Only a capacity estimate; the list grows past it if needed.
    list.reserve(std::size(kEssentials) + 1100);
    const QString essentials = QStringLiteral("Essentials");
    for (const Essential& e : kEssentials) {
        Preset p;
        p.id = QLatin1String("builtin:") + QLatin1String(e.key);
        p.name = QString::fromLatin1(e.name);
        p.builtin = true;
        p.category = essentials;
        p.group = essentials;
        p.settings = DevelopSettings::fromBytes(QByteArray(e.recipe));
        list.append(p);
    }
    list.append(libraryPresets());
    list.append(filmPresets());
    return list;
}

} // namespace

// Reads space-separated key=value pieces plus the bare word bw. Pieces with an unknown key, no key
// or no equals sign are skipped, and a repeated key keeps its last value. A known key with an
// unreadable number is not skipped: it sets the field to 0, even over an earlier good value.
LookRecipe parseLookRecipe(QStringView text)
{
    LookRecipe recipe;
    for (QStringView piece : text.split(u' ', Qt::SkipEmptyParts)) {
        if (piece == u"bw") {
            recipe.bw = true;
            continue;
        }
        const qsizetype eq = piece.indexOf(u'=');
        if (eq <= 0) continue;
        const NotationKey* key = findKey(piece.left(eq));
        if (!key) continue;
        bool ok = false;
        const double value = piece.mid(eq + 1).toDouble(&ok);
        // "nan" and "inf" read as numbers but would poison the recipe.
        recipe.*key->field = ok && std::isfinite(value) ? value : 0.0;
    }
    return recipe;
}

DevelopSettings settingsFromRecipe(const LookRecipe& recipe)
{
    DevelopSettings s;
    for (const NotationKey& k : kKeys) {
        const double v = std::clamp(recipe.*k.field, k.lo, k.hi);
        // The three curve keys match neither branch and are dealt with below, after the loop.
        if (k.setting)
            s.*k.setting = v;
        else if (k.band != NoBand)
            s.mixer[static_cast<size_t>(k.band)].*k.component = v;
    }
    // Has to follow the loop, which has just written the recipe's own saturation.
    if (recipe.bw) {
        s.blackWhite = 1;
        s.saturation = 0;
    }
    if (recipe.grain > 0) s.grainSize = 30;

    const double fade = limited(recipe, &R::fade);
    const double roll = limited(recipe, &R::roll);
    const double curve = limited(recipe, &R::curve);
    // Limiting has already made fade and roll zero or more, while curve can go either way. When
    // all three are zero the settings keep their default curve.
    if (fade > 0 || roll > 0 || curve != 0) {
        // Fade 0.08, roll 0.03 and curve 0 give the heights 0.08, 0.298, 0.732 and 0.97. Within
        // the table's limits the four points always rise from left to right, and the two clamps
        // here do not come into play; they matter only if those limits are widened.
        const double y1 = std::clamp(0.6 * fade + 0.25 - curve, 0.02, 0.45);
        const double y2 = std::clamp(0.75 + curve - 0.6 * roll, 0.55, 0.98);
        s.curveRgb = ToneCurve(
            {QPointF(0, fade), QPointF(0.25, y1), QPointF(0.75, y2), QPointF(1, 1 - roll)});
    }
    return s;
}

QString lookSlug(QStringView text)
{
    QString slug;
    // Working on whole code points keeps a letter outside the 16-bit range in one piece instead of
    // testing its two halves separately.
    const QList<uint> codes = text.toString().toLower().toUcs4();
    for (const uint c : codes) {
        const bool keep = c < 0x80 ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')
                                   : QChar::isLetterOrNumber(c);
        if (keep) {
            const char32_t code = c;
            slug.append(QString::fromUcs4(&code, 1));
        } else if (!slug.isEmpty() && !slug.endsWith(u'-')) {
            slug.append(u'-');
        }
    }
    while (slug.endsWith(u'-'))
        slug.chop(1);
    return slug;
}

// Returns the looks grouped by base, with the variants in table order inside each base. Ids
// combine category, name and variant, as in builtin:wedding-beach-ceremony-soft, so two bases that
// share category and name would produce the same ids.
QList<Preset> makeLooks(std::span<const LookBase> bases, std::span<const LookVariant> variants)
{
    QList<Preset> looks;
    looks.reserve(static_cast<qsizetype>(bases.size() * variants.size()));
    for (const LookBase& base : bases) {
        const LookRecipe parsed = parseLookRecipe(QString::fromLatin1(base.recipe));
        const QString category = QString::fromLatin1(base.category);
        const QString group = QString::fromLatin1(base.group);
        const QString name = QString::fromLatin1(base.name);
        const QString idStem =
            QLatin1String("builtin:") + lookSlug(category) + u'-' + lookSlug(name) + u'-';
        for (const LookVariant& variant : variants) {
            // Every variant needs its own copy; changing the parsed recipe directly would carry
            // one variant's offsets into the next.
            LookRecipe recipe = parsed;
            variant.modify(recipe);
            const QString variantName = QString::fromLatin1(variant.name);
            Preset p;
            p.id = idStem + lookSlug(variantName);
            p.name = QStringLiteral("%1 \u00B7 %2").arg(name, variantName);
            p.builtin = true;
            p.category = category;
            p.group = group;
            p.settings = settingsFromRecipe(recipe);
            looks.append(std::move(p));
        }
    }
    return looks;
}

std::span<const LookVariant> libraryVariants()
{
    return kLibraryVariants;
}

std::span<const LookVariant> filmVariants()
{
    return kFilmVariants;
}

QList<Preset> libraryPresets()
{
    return makeLooks(libraryBases(), libraryVariants());
}

QList<Preset> filmPresets()
{
    return makeLooks(filmBases(), filmVariants());
}

// The list is built on the first call, and C++ guarantees that a static local is initialised once
// even when threads race for it. Callers share this one list by reference.
const QList<Preset>& builtinPresets()
{
    static const QList<Preset> list = buildBuiltinPresets();
    return list;
}

} // namespace brevo
