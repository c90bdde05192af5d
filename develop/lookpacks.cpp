/*
 * Holds two tables of base looks and turns one of them into full presets, or into a JSON document,
 * when asked by pack id. The id is looked up first, then makeLooks crosses the pack's bases with
 * the library variants, so ten bases and ten variants make 100 looks. Nothing is cached: a request
 * for looks or JSON builds them again. An unknown id yields no looks and no JSON, yet still yields
 * a name and a description.
 */
#include "detail/lookpacks.h"

#include "jsonwrite.h"
#include "looks.h"

#include <QJsonArray>
#include <QJsonObject>

namespace brevo
{

namespace
{

// These numbers are the starting point for the variants. Beach Ceremony under Matte, for example,
// goes from c=4, sat=2 and fade=.02 to contrast -2, saturation -5 and fade 0.08. The preset id
// leaves out the group, so a name has to stay unique within its category, across both groups.
constexpr LookBase kWeddingBases[] = {
    {"Wedding", "Venues", "Beach Ceremony",
     "e=.2 c=4 hi=-30 sh=22 t=-2 vib=14 sat=2 blu=8 aqua=10 skin=-4 fade=.02"},
    {"Wedding", "Venues", "Rooftop Evening",
     "e=-.05 c=12 hi=-24 sh=16 t=8 vib=10 shH=215 shS=10 hiH=38 hiS=10"},
    {"Wedding", "Venues", "Barn and Rustic",
     "e=.05 c=8 hi=-24 sh=18 t=10 sat=-6 yel=6 grn=-10 fade=.03"},
    {"Wedding", "Venues", "Ballroom Gold",
     "e=-.05 c=12 hi=-22 sh=16 t=14 vib=8 yel=10 shH=30 shS=10 vig=-12"},
    {"Wedding", "Venues", "Garden Party",
     "e=.15 c=4 hi=-26 sh=20 vib=18 grn=-6 skin=-4 hiH=50 hiS=6"},
    {"Wedding", "Moments", "First Look", "e=.15 c=4 hi=-30 sh=22 t=4 vib=8 sat=-4 skin=-6 cla=-6"},
    {"Wedding", "Moments", "First Dance",
     "e=-.1 c=14 hi=-22 sh=18 t=12 vib=10 shH=280 shS=8 vig=-18"},
    {"Wedding", "Moments", "Confetti Exit", "e=.1 c=8 hi=-22 sh=16 vib=22 sat=4 tex=4"},
    {"Wedding", "Moments", "Bouquet Toss", "e=.15 c=6 hi=-24 sh=18 vib=16 sat=2 skin=-4"},
    {"Wedding", "Moments", "Family Portrait", "e=.1 c=6 hi=-24 sh=16 vib=8 skin=-4 cla=4"},
};

constexpr LookBase kEverydayBases[] = {
    {"Portrait", "Portrait", "Soft Daylight", "e=.15 c=-2 hi=-28 sh=20 t=3 vib=8 skin=-5 cla=-6"},
    {"Portrait", "Portrait", "Window Light",
     "e=.1 c=6 hi=-30 sh=16 t=-2 sat=-6 skin=-4 cla=2 vig=-8"},
    {"Pets", "Pets", "Pet Friendly", "e=.1 c=8 hi=-22 sh=18 vib=14 tex=10 cla=6"},
    {"Landscape", "Landscape", "Sunny Day", "e=.05 c=10 hi=-26 sh=18 vib=22 sat=4 blu=6 grn=4"},
    {"Landscape", "Landscape", "Cloudy Calm", "c=8 hi=-20 sh=14 sat=-10 dh=8 cla=6 t=-3"},
    {"Food", "Food", "Cafe Corner", "e=.05 c=8 hi=-20 sh=14 t=10 vib=8 vig=-8 tex=6"},
    {"Product", "Product", "Studio White", "e=.3 c=8 hi=-18 sh=10 wh=14 bl=-4 sat=-4 tex=6"},
    {"Architecture", "Architecture", "Skyline Day", "e=.05 c=12 hi=-24 sh=16 vib=10 cla=10 blu=4"},
    {"Travel and Street", "Travel and Street", "Road Trip",
     "e=.05 c=10 hi=-24 sh=16 t=8 vib=16 sat=2 fade=.02 vig=-8"},
    {"Event", "Event", "Festival Night",
     "e=.05 c=16 hi=-20 sh=20 vib=24 sat=6 shH=270 shS=14 hiH=25 hiS=10"},
};

// Owns nothing: the span views one of the static tables above, so pointers to a pack and its bases
// stay valid while the program runs.
struct Pack {
    const char* id;
    const char* name;
    const char* description;
    std::span<const LookBase> bases;
};

// Order matters. The ids are listed in this order and the last entry serves as the fallback, so a
// new pack belongs above the everyday one. The 100 in the descriptions is plain text and has to
// follow any change in the number of bases or library variants.
constexpr Pack kPacks[] = {
    {"wedding-extra-1", "Wedding Extras 1",
     "100 more looks for weddings: beach, rooftop, rustic, ballroom and garden venues, and the "
     "moments of the day.",
     kWeddingBases},
    {"everyday-extra-1", "Everyday Extras 1",
     "100 looks for everyday work: portraits, pets, landscapes, food, product, architecture, "
     "travel and events.",
     kEverydayBases},
};

const Pack* findPack(const QString& id)
{
    for (const Pack& p : kPacks)
        if (id == QLatin1StringView(p.id)) return &p;
    return nullptr;
}

// Names and descriptions fall back to the last pack, the everyday one.
const Pack& packOrEveryday(const QString& id)
{
    const Pack* p = findPack(id);
    return p ? *p : kPacks[std::size(kPacks) - 1];
}

} // namespace

QStringList packIds()
{
    QStringList ids;
    for (const Pack& p : kPacks)
        ids.append(QString::fromLatin1(p.id));
    return ids;
}

QString packName(const QString& id)
{
    return QString::fromLatin1(packOrEveryday(id).name);
}

QString packDescription(const QString& id)
{
    return QString::fromLatin1(packOrEveryday(id).description);
}

QList<Preset> packLooks(const QString& id)
{
    const Pack* p = findPack(id);
    // No everyday fallback here: a wrong id must not pass off another pack's looks as its own.
    return p ? makeLooks(p->bases, libraryVariants()) : QList<Preset>();
}

QByteArray packJson(const QString& id)
{
    const QList<Preset> looks = packLooks(id);
    // An unknown id has to stop here, because packName and packDescription would label the
    // document as the everyday pack.
    if (looks.isEmpty()) return {};
    QJsonArray presets;
    // The preset id and builtin flag set by makeLooks are not written out. The recipe is the
    // finished settings with the variant already applied, not the short notation.
    for (const Preset& look : looks)
        presets.append(QJsonObject{{QStringLiteral("name"), look.name},
                                   {QStringLiteral("category"), look.category},
                                   {QStringLiteral("group"), look.group},
                                   {QStringLiteral("recipe"), look.settings.toJson()}});
    const QJsonObject root{{QStringLiteral("schema"), 1},
                           {QStringLiteral("id"), id},
                           {QStringLiteral("name"), packName(id)},
                           {QStringLiteral("description"), packDescription(id)},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("presets"), presets}};
    return json::compact(root);
}

} // namespace brevo
