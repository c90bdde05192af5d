#pragma once

#include "developsettings.h"
#include "preset.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <span>

// Built-in looks: a compact recipe notation ("e=.1 c=-4 hi=-35 bw ..."), named
// variants of a recipe, and the generator that crosses bases with variants.
namespace brevo
{

// A parsed recipe: one number per notation key, named as the key.
struct LookRecipe {
    double e = 0, c = 0, hi = 0, sh = 0, wh = 0, bl = 0, t = 0, ti = 0, vib = 0, sat = 0;
    double cla = 0, tex = 0, dh = 0, fade = 0, roll = 0, curve = 0;
    double shH = 0, shS = 0, miH = 0, miS = 0, hiH = 0, hiS = 0;
    double skin = 0, skinL = 0, grn = 0, grnH = 0, blu = 0, bluH = 0, yel = 0, red = 0;
    double aqua = 0, mag = 0, vig = 0, grain = 0;
    bool bw = false; // black and white

    bool operator==(const LookRecipe&) const = default;
};

// One base look; texts are Latin-1.
struct LookBase {
    const char* category;
    const char* group;
    const char* name;
    const char* recipe;
};

// A named change to a parsed recipe, made before conversion.
struct LookVariant {
    const char* name;
    void (*modify)(LookRecipe& recipe);
};

// Pieces the notation does not know (unknown keys, no "=", values that are no
// finite number) are passed over; parsing never fails.
LookRecipe parseLookRecipe(QStringView text);
// Default settings with the recipe's values, each limited to its range.
DevelopSettings settingsFromRecipe(const LookRecipe& recipe);
// Lower case, letters and digits kept, every other run of characters one "-".
QString lookSlug(QStringView text);

// Base-major: every base with every variant, ids "builtin:category-base-variant".
QList<Preset> makeLooks(std::span<const LookBase> bases, std::span<const LookVariant> variants);

std::span<const LookVariant> libraryVariants();
std::span<const LookVariant> filmVariants();
std::span<const LookBase> libraryBases();
std::span<const LookBase> filmBases();

QList<Preset> libraryPresets();
QList<Preset> filmPresets();

// Every look of the program: the Essentials, the library looks, the film looks.
// Built once, on the first call, and shared read-only afterwards.
const QList<Preset>& builtinPresets();

} // namespace brevo
