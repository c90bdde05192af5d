/*
 * Tests the route from short text notation to finished photo presets. A text such as "e=.05 bw" is
 * parsed to a LookRecipe with raw numbers, a variant may modify it, and settingsFromRecipe then
 * applies limits and yields DevelopSettings, which are compared as compact JSON. makeLooks crosses
 * bases with variants along that route, and the tests pin the counts, order and ids of the
 * built-in lists and packs. Pack documents are read back by readPack, a small reader local to
 * these tests, and compared with the looks they came from.
 */
#include "detail/lookpacks.h"
#include "developsettings.h"
#include "jsonwrite.h"
#include "looks.h"
#include "skips.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <optional>

using namespace brevo;

namespace
{
// JSON fixtures are written with single quotes to stay readable.
QByteArray j(const QByteArray& text)
{
    // Replaces every single quote, so a fixture cannot contain an apostrophe. The copy is needed
    // because replace edits in place.
    return QByteArray(text).replace('\'', '"');
}

QByteArray jsonOf(const DevelopSettings& s)
{
    return json::compact(s.toJson());
}

QByteArray converted(const QString& text)
{
    // The full route from notation to stored text, so a conversion test covers parsing, limits and
    // serialising together.
    return jsonOf(settingsFromRecipe(parseLookRecipe(text)));
}

// Returns a reference into the caller's span, so the variant table must outlive its use. The name
// must match exactly, case included; an unknown name ends the process through qFatal, which is why
// no return follows.
const LookVariant& variantNamed(std::span<const LookVariant> variants, const char* name)
{
    for (const LookVariant& v : variants)
        if (qstrcmp(v.name, name) == 0) return v;
    qFatal("no variant %s", name);
}

// What the preset-pack download keeps of a pack document: the pack's id, name
// and version and its looks, each with a recipe that must read back.
struct ReadPack {
    QString id;
    QString name;
    int version = 0;
    QList<Preset> presets;
};

std::optional<ReadPack> readPack(const QByteArray& bytes)
{
    // Oversized input is refused before any parsing; the limit is 4 MiB.
    if (bytes.size() > 4194304) return std::nullopt;
    // Broken JSON gives a null document and thus an empty object, which the schema check below
    // turns away, so no separate parse error test is needed.
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    if (root.value(QLatin1String("schema")) != QJsonValue(1)) return std::nullopt;
    ReadPack pack;
    pack.id = root.value(QLatin1String("id")).toString();
    // Whitespace is collapsed first, so the 80 characters are counted on the tidied name.
    pack.name = root.value(QLatin1String("name")).toString().simplified().left(80);
    pack.version = root.value(QLatin1String("version")).toInt();
    static const QRegularExpression validId(QStringLiteral("^[a-z0-9-]{1,40}$"));
    // A missing or non-numeric version reads as 0 and is rejected here together with negative
    // ones.
    if (!validId.match(pack.id).hasMatch() || pack.name.isEmpty() || pack.version <= 0)
        return std::nullopt;
    // Counts entries of the document, not accepted presets, because it goes up before the checks.
    // If the second of three entries is unusable, the others still get ids ending in 1 and 3.
    int n = 0;
    for (const QJsonValue& v : root.value(QLatin1String("presets")).toArray()) {
        ++n;
        const QJsonObject o = v.toObject();
        bool ok = false;
        Preset p;
        p.settings =
            DevelopSettings::fromJson(o.value(QLatin1String("recipe")).toObject(), &ok).colorOnly();
        p.name = o.value(QLatin1String("name")).toString().simplified().left(80);
        // An entry with an unreadable recipe or a blank name is passed over without failing the
        // pack.
        if (!ok || p.name.isEmpty()) continue;
        p.id = QStringLiteral("pack:%1:%2").arg(pack.id).arg(n);
        p.builtin = true;
        p.category = o.value(QLatin1String("category")).toString().simplified().left(40);
        p.group = o.value(QLatin1String("group")).toString().simplified().left(40);
        // The order of these two lines matters: an entry with neither category nor group gets the
        // pack's name for both, since group copies the category already filled in.
        if (p.category.isEmpty()) p.category = pack.name;
        if (p.group.isEmpty()) p.group = p.category;
        pack.presets.append(p);
    }
    // A pack in which nothing was usable counts as unreadable, so a returned pack holds at least
    // one preset.
    if (pack.presets.isEmpty()) return std::nullopt;
    return pack;
}
} // namespace

// Tests for notation, conversion, variants, slugs and the generated lists. The slots named _data
// supply rows to the slot of the same name and are not run as tests of their own.
class TestLooks : public QObject
{
    Q_OBJECT

  private slots:
    void notationReadsPieces_data();
    void notationReadsPieces();
    void malformedNotationIsPassedOver_data();
    void malformedNotationIsPassedOver();
    void conversion_data();
    void conversion();
    void masterCurve_data();
    void masterCurve();
    void variants_data();
    void variants();
    void slug_data();
    void slug();
    void generatorCrossesBasesWithVariants();
    void everyBuiltinRecipePieceIsUnderstood();
    void builtinList();
    void essentials();
    void generatedLooks();
    void packs();
    void packDocumentRoundTrips_data();
    void packDocumentRoundTrips();
    void unknownPack();
};

void TestLooks::notationReadsPieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("exposure");
    QTest::addColumn<double>("contrast");
    QTest::addColumn<bool>("bw");

    QTest::newRow("leading point") << "e=.05" << 0.05 << 0.0 << false;
    QTest::newRow("signs") << "e=+1.5 c=-12" << 1.5 << -12.0 << false;
    QTest::newRow("exponent") << "c=1e1" << 0.0 << 10.0 << false;
    // Pieces are applied from left to right, so a repeated key overwrites the earlier value.
    QTest::newRow("last value wins") << "e=.2 e=.3" << 0.3 << 0.0 << false;
    QTest::newRow("runs of spaces") << "   e=1    c=2  " << 1.0 << 2.0 << false;
    QTest::newRow("bw anywhere") << "c=3 bw e=1" << 1.0 << 3.0 << true;
    // The parser keeps numbers as written. Limits belong to settingsFromRecipe, which lets a
    // variant add to the raw value first.
    QTest::newRow("out of range kept raw") << "e=9 c=-130" << 9.0 << -130.0 << false;
}

void TestLooks::notationReadsPieces()
{
    QFETCH(QString, text);
    QFETCH(double, exposure);
    QFETCH(double, contrast);
    QFETCH(bool, bw);
    const LookRecipe r = parseLookRecipe(text);
    QCOMPARE(r.e, exposure);
    QCOMPARE(r.c, contrast);
    QCOMPARE(r.bw, bw);
}

// Each text reads exactly like the well-formed rest of it.
void TestLooks::malformedNotationIsPassedOver_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sameAs");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("spaces only") << "    "
                                 << "";
    QTest::newRow("unknown key") << "x=5 c=2"
                                 << "c=2";
    QTest::newRow("no key") << "=5"
                            << "";
    QTest::newRow("equals only") << "="
                                 << "";
    QTest::newRow("no equals") << "e"
                               << "";
    QTest::newRow("key in other case") << "E=1 C=2 Sat=3"
                                       << "";
    QTest::newRow("BW") << "BW"
                        << "";
    QTest::newRow("bw with value") << "bw=1"
                                   << "";
    QTest::newRow("not a number") << "e=abc c=4"
                                  << "c=4";
    // A value must be a number from end to end. Neither the 1 of "1x" nor the 2 of "2,5" is
    // salvaged.
    QTest::newRow("number with junk") << "e=1x c=2,5"
                                      << "";
    QTest::newRow("empty value") << "e= c="
                                 << "";
    // The key ends at the first equals sign, leaving "=1" and "1=2" as values, and neither is a
    // number.
    QTest::newRow("second equals") << "e==1 c=1=2"
                                   << "";
    QTest::newRow("comma decimal") << "e=0,5"
                                   << "";
    // Only spaces separate pieces, so this is one piece with the value "1\tc=2", and both settings
    // are lost.
    QTest::newRow("tab is no separator") << "e=1\tc=2"
                                         << "";
    QTest::newRow("not finite") << "e=nan c=inf hi=-inf sh=NaN"
                                << "";
    // The numbers are well formed but too large for a double, and are treated like the infinities
    // above.
    QTest::newRow("overflow") << "e=1e999 c=-1e999"
                              << "";
    // The arrow sticks to bw and makes it an unknown word, so black and white stays off while e=1
    // is still read.
    QTest::newRow("non-latin text") << QString::fromUtf8("é=1 ü bw→ e=1") << "e=1";
    QTest::newRow("unbalanced quote") << "e=\"1 c='2"
                                      << "";
    // The zero width space is no separator and becomes part of the first value, which spoils e=1
    // but not the piece after the real space.
    QTest::newRow("zero width junk")
        << (QStringLiteral("e=1") + QChar(0x200B) + QStringLiteral(" c=2")) << "c=2";
    // This row and the next feed 200000 characters or more, so a parser that slows down sharply
    // with length would be noticed.
    QTest::newRow("very long") << QString(200000, u'=') + QStringLiteral(" c=2") << "c=2";
    QTest::newRow("many pieces") << QStringLiteral("e=1 ").repeated(50000) << "e=1";
}

void TestLooks::malformedNotationIsPassedOver()
{
    QFETCH(QString, text);
    QFETCH(QString, sameAs);
    const LookRecipe r = parseLookRecipe(text);
    // Compares whole recipes, so a bad piece may not disturb any field. An empty sameAs stands for
    // the default recipe.
    QVERIFY(r == parseLookRecipe(sameAs));
    // Whatever was read converts to a recipe that stores and reads back.
    const DevelopSettings s = settingsFromRecipe(r);
    bool ok = false;
    QVERIFY(DevelopSettings::fromJson(s.toJson(), &ok) == s);
    QVERIFY(ok);
}

void TestLooks::conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("json");

    // Fields at their default are left out of the JSON, so an empty recipe stores nothing but v.
    QTest::newRow("empty") << "" << j("{'v':1}");
    QTest::newRow("exposure limited") << "e=9" << j("{'exposure':5,'v':1}");
    QTest::newRow("highlights limited") << "hi=-130" << j("{'highlights':-100,'v':1}");
    // Black and white wins over saturation: the -20 is dropped, not stored beside it.
    QTest::newRow("bw clears saturation") << "sat=-20 bw" << j("{'blackWhite':1,'v':1}");
    // Any grain above 0 brings a grainSize of 30 along. The negative value in the next row is
    // limited to 0, so neither field appears.
    QTest::newRow("grain sets its size") << "grain=10" << j("{'grain':10,'grainSize':30,'v':1}");
    QTest::newRow("negative grain") << "grain=-5" << j("{'v':1}");
    // shS=120 is cut to 100 and hiS=-4 is raised to 0, which then vanishes as a default. Its hue
    // of 355 is stored all the same.
    QTest::newRow("grading")
        << "shH=215 shS=120 miH=38 miS=6 hiH=355 hiS=-4"
        << j("{'cgMidHue':38,'cgMidSat':6,'cgShadowHue':215,'cgShadowSat':100,'cgHighHue':355,"
             "'v':1}");
    QTest::newRow("scalars")
        << "c=1 sh=2 wh=3 bl=4 t=5 ti=6 vib=7 sat=8 cla=9 tex=10 dh=11 vig=-12"
        << j("{'blacks':4,'clarity':9,'contrast':1,'dehaze':11,'saturation':8,'shadows':2,"
             "'temperature':5,'texture':10,'tint':6,'v':1,'vibrance':7,'vignette':-12,'whites':3}");
    // Each mixer triple takes the H key first, the plain key second and the L key third; skin
    // writes to orange. grnH=200 is limited to 100, and colours nobody mentions are absent.
    QTest::newRow("mixer")
        << "skin=-6 skinL=4 grn=-15 grnH=200 blu=8 bluH=-4 yel=1 red=2 aqua=3 mag=4"
        << j("{'mixer':{'aqua':[0,3,0],'blue':[-4,8,0],'green':[100,-15,0],"
             "'magenta':[0,4,0],'orange':[0,-6,4],'red':[0,2,0],'yellow':[0,1,0]},'v':1}");
}

void TestLooks::conversion()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, json);
    // Sorted keys on both sides: compare the canonical forms.
    QCOMPARE(converted(text), json::compact(QJsonDocument::fromJson(json).object()));
}

void TestLooks::masterCurve_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QPointF>>("points");

    // Without an effective curve key the result is the plain two-point identity and not four
    // points on the diagonal.
    const QList<QPointF> identity{{0, 0}, {1, 1}};
    QTest::newRow("no curve keys") << "e=1 c=20" << identity;
    // roll=-1 is limited to 0, so it counts as no roll at all.
    QTest::newRow("zero fade") << "fade=0 roll=-1" << identity;
    // A positive curve lowers the point at 0.25 and raises the one at 0.75 by the same amount:
    // 0.25 - 0.05 = 0.2 and 0.75 + 0.05 = 0.8.
    QTest::newRow("s shape") << "curve=.05"
                             << QList<QPointF>{{0, 0}, {0.25, 0.2}, {0.75, 0.8}, {1, 1}};
    // fade stops at 0.14. It lifts the black end by all of that and the point at 0.25 by 60
    // percent: 0.25 + 0.6 * 0.14 = 0.334.
    QTest::newRow("fade limited") << "fade=.2"
                                  << QList<QPointF>{{0, 0.14}, {0.25, 0.334}, {0.75, 0.75}, {1, 1}};
    // The limits are 0.08 for roll and -0.08 for curve. roll lowers the white end to 0.92 and
    // takes 60 percent off the upper point: 0.75 - 0.08 - 0.048 = 0.622.
    QTest::newRow("roll and flat curve limited")
        << "roll=.5 curve=-.5" << QList<QPointF>{{0, 0}, {0.25, 0.33}, {0.75, 0.622}, {1, 0.92}};
    // The effects add up where they meet: 0.25 + 0.084 from fade + 0.08 from curve = 0.414.
    QTest::newRow("all at their limits")
        << "fade=.14 curve=-.08 roll=.08"
        << QList<QPointF>{{0, 0.14}, {0.25, 0.414}, {0.75, 0.622}, {1, 0.92}};
}

void TestLooks::masterCurve()
{
    QFETCH(QString, text);
    QFETCH(QList<QPointF>, points);
    const DevelopSettings s = settingsFromRecipe(parseLookRecipe(text));
    const QList<QPointF>& got = s.curveRgb.points;
    QCOMPARE(got.size(), points.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        // The heights are sums of rounded decimals, so they are compared with a small tolerance.
        QVERIFY2(std::abs(got[i].x() - points[i].x()) < 1e-9 &&
                     std::abs(got[i].y() - points[i].y()) < 1e-9,
                 qPrintable(QStringLiteral("point %1").arg(i)));
    }
    // The notation shapes the combined curve; the three channel curves must stay untouched.
    QVERIFY(s.curveRed.isIdentity() && s.curveGreen.isIdentity() && s.curveBlue.isIdentity());
}

void TestLooks::variants_data()
{
    QTest::addColumn<bool>("film");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("natural") << false << "Natural"
                             << "c=3 bw"
                             << "c=3 bw";
    // An existing tint keeps its hue of 38 and gets 3 more strength.
    QTest::newRow("warm keeps a highlight tint") << false << "Warm"
                                                 << "hiH=38 hiS=10"
                                                 << "hiH=38 hiS=13 t=9 ti=2 e=.03";
    // A hue with no strength counts as no tint, so 200 is replaced by the variant's own 42 and the
    // strength set to 11.
    QTest::newRow("warm adds a highlight tint") << false << "Warm"
                                                << "hiH=200"
                                                << "hiH=42 hiS=11 t=9 ti=2 e=.03";
    // Black and white gets its warmth from tinting highlights and middle tones instead of t and
    // ti. A strength of 20 stays as it is, while miS goes from 2 to 6.
    QTest::newRow("warm black and white") << false << "Warm"
                                          << "bw hiS=20 miS=2"
                                          << "bw hiH=42 hiS=20 miH=38 miS=6 e=.03";
    QTest::newRow("cool keeps a shadow tint") << false << "Cool"
                                              << "shH=190 shS=18"
                                              << "shH=190 shS=21 t=-9 ti=-2";
    QTest::newRow("cool black and white") << false << "Cool"
                                          << "bw shS=8"
                                          << "bw shH=215 shS=12 miH=210 miS=5";
    QTest::newRow("film") << false << "Film"
                          << ""
                          << "grain=24 fade=.04 sat=-4 curve=.03 c=2";
    QTest::newRow("punchy colour") << true << "Punchy"
                                   << ""
                                   << "c=10 bl=-6 vib=4 sat=8";
    // vib and sat are left out on black and white, where they would have nothing to act on;
    // compare the colour row above.
    QTest::newRow("punchy black and white") << true << "Punchy"
                                            << "bw"
                                            << "bw c=10 bl=-6";
    QTest::newRow("faded black and white") << true << "Faded"
                                           << "bw"
                                           << "bw fade=.05 roll=.03 c=-4";
    // Both tables have a "Soft" with different numbers, so a variant name means something only
    // together with its table.
    QTest::newRow("film soft differs") << true << "Soft"
                                       << ""
                                       << "c=-8 hi=-8 sh=6 cla=-6";
    QTest::newRow("library soft") << false << "Soft"
                                  << ""
                                  << "c=-10 hi=-10 sh=8 cla=-8 tex=-4";
}

void TestLooks::variants()
{
    QFETCH(bool, film);
    QFETCH(QString, variant);
    QFETCH(QString, before);
    QFETCH(QString, after);
    LookRecipe r = parseLookRecipe(before);
    // modify changes r in place. The temporary behind qPrintable lives until the end of this
    // statement, long enough for the name lookup.
    variantNamed(film ? filmVariants() : libraryVariants(), qPrintable(variant)).modify(r);
    QVERIFY(r == parseLookRecipe(after));
}

void TestLooks::slug_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("slug");

    QTest::newRow("words") << "Travel and Street"
                           << "travel-and-street";
    // A run of characters that are not letters or digits becomes one hyphen, and hyphens at either
    // end are dropped.
    QTest::newRow("signs") << "Timeless B&W"
                           << "timeless-b-w";
    QTest::newRow("trimmed") << "  --A--  "
                             << "a";
    QTest::newRow("digits") << "Wedding Extras 1"
                            << "wedding-extras-1";
    // Letters outside ASCII are kept and lowercased, not replaced by plain ones.
    QTest::newRow("non-ascii letters")
        << QString::fromUtf8("Café Crème") << QString::fromUtf8("café-crème");
    QTest::newRow("non-ascii signs") << QString::fromUtf8("a · b") << "a-b";
    // A text without letters or digits gives an empty slug, not a lone hyphen.
    QTest::newRow("nothing kept") << "&& --"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLooks::slug()
{
    QFETCH(QString, text);
    QFETCH(QString, slug);
    QCOMPARE(lookSlug(text), slug);
}

void TestLooks::generatorCrossesBasesWithVariants()
{
    const LookBase bases[] = {{"Cat A", "Group", "First", "e=4.9 c=10"},
                              {"Cat A", "Group", "Second", "bw sat=-20"}};
    const QList<Preset> looks = makeLooks(bases, libraryVariants());
    // Two bases times ten variants. The bases form the outer loop, so look number base * 10 +
    // variant is the one wanted below.
    QCOMPARE(looks.size(), 20);

    const Preset& natural = looks[0];
    // The id joins the slugs of category, base name and variant. The group is not part of it, so
    // two bases in one category need different names.
    QCOMPARE(natural.id, QStringLiteral("builtin:cat-a-first-natural"));
    QCOMPARE(natural.name, QString::fromUtf8("First · Natural"));
    QVERIFY(natural.builtin);
    QCOMPARE(natural.category, QStringLiteral("Cat A"));
    QCOMPARE(natural.group, QStringLiteral("Group"));
    QVERIFY(natural.settings == settingsFromRecipe(parseLookRecipe(u"e=4.9 c=10")));

    // The variant works on raw numbers; the limit applies afterwards.
    const Preset& bright = looks[6];
    QCOMPARE(bright.id, QStringLiteral("builtin:cat-a-first-bright"));
    // The base starts at 4.9 and Bright adds enough to pass the limit of 5. Contrast goes from 10
    // to 6 by the same variant.
    QCOMPARE(bright.settings.exposure, 5.0);
    QCOMPARE(bright.settings.contrast, 6.0);

    QCOMPARE(looks[10].id, QStringLiteral("builtin:cat-a-second-natural"));
    QCOMPARE(looks[12].settings.saturation, 0.0); // "Rich" on black and white
    QCOMPARE(looks[12].settings.blackWhite, 1.0);

    QVERIFY(makeLooks({}, libraryVariants()).isEmpty());
    QVERIFY(makeLooks(bases, {}).isEmpty());
}

// A piece the notation passes over would silently drop part of a look.
void TestLooks::everyBuiltinRecipePieceIsUnderstood()
{
    for (const auto& bases : {libraryBases(), filmBases()}) {
        for (const LookBase& base : bases) {
            const QString recipe = QString::fromLatin1(base.recipe);
            for (const QString& piece : recipe.split(u' ', Qt::SkipEmptyParts)) {
                const bool zero = piece.section(u'=', 1).toDouble() == 0;
                QVERIFY2(piece == u"bw" || zero || !(parseLookRecipe(piece) == LookRecipe()),
                         qPrintable(QStringLiteral("%1: %2").arg(recipe, piece)));
            }
        }
    }
    // These sizes fix the totals checked elsewhere: 100 bases times 10 variants and 20 times 5.
    QCOMPARE(libraryBases().size(), size_t(100));
    QCOMPARE(filmBases().size(), size_t(20));
}

void TestLooks::builtinList()
{
    const QList<Preset>& list = builtinPresets();
    // 5 essentials, 1000 library looks and 100 film looks, in that order, which puts the first
    // film look at index 1005.
    QCOMPARE(list.size(), 1105);
    // Repeated calls must hand out the same list object and not build a new one.
    QCOMPARE(&builtinPresets(), &list);

    QSet<QString> ids;
    for (const Preset& p : list) {
        QVERIFY2(p.id.startsWith(QLatin1String("builtin:")), qPrintable(p.id));
        QVERIFY(p.builtin);
        ids.insert(p.id);
    }
    // A set drops duplicates, so equal sizes mean that no id occurs twice.
    QCOMPARE(ids.size(), list.size());

    const QStringList essentials{"Soft Wedding", "Cinematic Warm", "Matte Film", "Clean Bright",
                                 "Monochrome"};
    for (int i = 0; i < essentials.size(); ++i) {
        QCOMPARE(list[i].name, essentials[i]);
        QCOMPARE(list[i].category, QStringLiteral("Essentials"));
        QCOMPARE(list[i].group, QStringLiteral("Essentials"));
    }
    // Essentials carry no category in their id, unlike the generated looks below.
    QCOMPARE(list[0].id, QStringLiteral("builtin:soft-wedding"));
    QCOMPARE(list[5].name, QString::fromUtf8("Church Aisle · Natural"));
    QCOMPARE(list[5].id, QStringLiteral("builtin:wedding-church-aisle-natural"));
    QCOMPARE(list[1005].name, QString::fromUtf8("Amber Reel · Standard"));
    QCOMPARE(list[1005].id, QStringLiteral("builtin:film-amber-reel-standard"));
    QCOMPARE(list.last().name, QString::fromUtf8("Overcast Drama · Heavy Grain"));
}

void TestLooks::essentials()
{
    const QList<Preset>& list = builtinPresets();
    // Monochrome works through a saturation of -100 and not through blackWhite, so its JSON has no
    // such key.
    QCOMPARE(jsonOf(list[4].settings),
             j("{'blacks':-12,'contrast':22,'curves':{'rgb':[[0,0],[0.3,0.26],[0.7,0.75],[1,1]]},"
               "'highlights':-18,'saturation':-100,'shadows':10,'v':1}"));
    QCOMPARE(jsonOf(list[1].settings),
             j("{'contrast':18,'curves':{'blue':[[0,0.05],[0.5,0.5],[1,0.93]],"
               "'rgb':[[0,0.03],[0.25,0.22],[0.75,0.79],[1,0.98]]},'highlights':-25,"
               "'mixer':{'blue':[-12,-10,0]},'saturation':-8,'shadows':12,'temperature':14,"
               "'tint':3,'v':1,'vibrance':12}"));
    QCOMPARE(list[0].settings.mixer[1].saturation, -8.0);
    QCOMPARE(list[0].settings.mixer[3].saturation, -18.0);
    QCOMPARE(list[2].settings.mixer[3].hue, 12.0);
    QCOMPARE(list[3].settings.exposure, 0.15);
}

void TestLooks::generatedLooks()
{
    const QList<Preset> library = libraryPresets();
    QCOMPARE(library.size(), 1000);
    // Index 10 is the first variant of the second base, since each base fills ten places.
    QCOMPARE(library[10].name, QString::fromUtf8("Garden Altar · Natural"));
    const auto timeless = std::find_if(library.begin(), library.end(), [](const Preset& p) {
        return p.id == QLatin1String("builtin:wedding-timeless-b-w-soft");
    });
    // This check must come before timeless is used: on failure it leaves the function and the end
    // iterator is never dereferenced.
    QVERIFY(timeless != library.end());
    QCOMPARE(timeless->settings.blackWhite, 1.0);
    QCOMPARE(timeless->group, QStringLiteral("Black and White"));

    const QList<Preset> film = filmPresets();
    QCOMPARE(film.size(), 100);
    const QStringList variants{"standard", "soft", "punchy", "faded", "heavy-grain"};
    // The first five film looks are one base in the order of the film variants, and the id takes
    // the slug of the variant's name: "Heavy Grain" becomes heavy-grain.
    for (int i = 0; i < variants.size(); ++i)
        QCOMPARE(film[i].id, QStringLiteral("builtin:film-amber-reel-") + variants[i]);
    QCOMPARE(film[4].name, QString::fromUtf8("Amber Reel · Heavy Grain"));
    QCOMPARE(film[0].category, QStringLiteral("Film"));
    QCOMPARE(film[0].group, QStringLiteral("Warm Negative"));

    // Every look in the list differs from the neutral recipe and reads back from storage.
    for (const Preset& p : builtinPresets()) {
        QVERIFY2(!p.settings.isDefault(), qPrintable(p.id));
        QVERIFY2(DevelopSettings::fromBytes(p.settings.toBytes()) == p.settings, qPrintable(p.id));
    }
}

void TestLooks::packs()
{
    QCOMPARE(packIds(), QStringList({"wedding-extra-1", "everyday-extra-1"}));
    QCOMPARE(packName(QStringLiteral("wedding-extra-1")), QStringLiteral("Wedding Extras 1"));
    QVERIFY(packDescription(QStringLiteral("wedding-extra-1")).startsWith(u"100 more looks"));

    const QList<Preset> wedding = packLooks(QStringLiteral("wedding-extra-1"));
    QCOMPARE(wedding.size(), 100);
    // Packs are built like the library, ten variants per base from Natural to Pastel, so 100 looks
    // come from ten bases.
    QCOMPARE(wedding[0].name, QString::fromUtf8("Beach Ceremony · Natural"));
    QCOMPARE(wedding[0].id, QStringLiteral("builtin:wedding-beach-ceremony-natural"));
    QCOMPARE(wedding[0].category, QStringLiteral("Wedding"));
    QCOMPARE(wedding[0].group, QStringLiteral("Venues"));
    QCOMPARE(wedding[9].name, QString::fromUtf8("Beach Ceremony · Pastel"));
    QCOMPARE(wedding.last().name, QString::fromUtf8("Family Portrait · Pastel"));

    const QList<Preset> everyday = packLooks(QStringLiteral("everyday-extra-1"));
    QCOMPARE(everyday.size(), 100);
    QCOMPARE(everyday[0].name, QString::fromUtf8("Soft Daylight · Natural"));
    QCOMPARE(everyday[0].category, QStringLiteral("Portrait"));
    QCOMPARE(everyday[0].group, QStringLiteral("Portrait"));
    QCOMPARE(everyday.last().name, QString::fromUtf8("Festival Night · Pastel"));

    QSet<QString> builtinIds;
    for (const Preset& p : builtinPresets())
        builtinIds.insert(p.id);
    // Pack looks share the "builtin:" prefix and the category slugs with the built-in list, so a
    // base name used in both would produce the same id twice.
    for (const Preset& p : wedding + everyday)
        QVERIFY2(!builtinIds.contains(p.id), qPrintable(p.id));
}

void TestLooks::packDocumentRoundTrips_data()
{
    QTest::addColumn<QString>("id");
    // Rows come from packIds itself, so a pack added there is covered without touching this test.
    for (const QString& id : packIds())
        QTest::newRow(qPrintable(id)) << id;
}

void TestLooks::packDocumentRoundTrips()
{
    QFETCH(QString, id);
    const QByteArray bytes = packJson(id);
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // QJsonObject keeps its keys sorted, so writing the parsed document again gives the same bytes
    // if the original was already sorted and free of spaces.
    QCOMPARE(json::compact(root), bytes); // compact, keys in order
    QCOMPARE(root.value(QLatin1String("schema")), QJsonValue(1));
    QCOMPARE(root.value(QLatin1String("version")), QJsonValue(1));
    QCOMPARE(root.value(QLatin1String("id")).toString(), id);
    QCOMPARE(root.value(QLatin1String("description")).toString(), packDescription(id));
    // The entries carry no id of their own; a reader derives one from the pack id and the
    // position.
    QCOMPARE(root.value(QLatin1String("presets")).toArray().first().toObject().keys(),
             QStringList({"category", "group", "name", "recipe"}));

    const std::optional<ReadPack> pack = readPack(bytes);
    QVERIFY(pack);
    QCOMPARE(pack->id, id);
    QCOMPARE(pack->name, packName(id));
    QCOMPARE(pack->version, 1);
    const QList<Preset> looks = packLooks(id);
    // The loop below indexes both lists with the same i, so their sizes must be known to agree
    // first. It also shows that readPack skipped no entry.
    QCOMPARE(pack->presets.size(), looks.size());
    const QJsonArray presets = root.value(QLatin1String("presets")).toArray();
    for (qsizetype i = 0; i < looks.size(); ++i) {
        const Preset& read = pack->presets[i];
        // readPack counts from 1, hence i + 1.
        QCOMPARE(read.id, QStringLiteral("pack:%1:%2").arg(id).arg(i + 1));
        QCOMPARE(read.name, looks[i].name);
        QCOMPARE(read.category, looks[i].category);
        QCOMPARE(read.group, looks[i].group);
        // readPack passes settings through colorOnly, so equality here means the looks hold
        // nothing which that step would remove.
        QVERIFY(read.settings == looks[i].settings);
        QCOMPARE(presets[i].toObject().value(QLatin1String("recipe")).toObject(),
                 looks[i].settings.toJson());
    }
}

void TestLooks::unknownPack()
{
    // Ids are matched with case, so a capitalised form of a real id is unknown too.
    for (const QString& id : {QStringLiteral("Wedding-Extra-1"), QString(), QStringLiteral("x")}) {
        QVERIFY(packLooks(id).isEmpty());
        QVERIFY(packJson(id).isEmpty());
        // The name and description fall back to the everyday pack for an unknown id. Empty looks
        // or empty JSON are the sign that a pack does not exist.
        QCOMPARE(packName(id), QStringLiteral("Everyday Extras 1"));
        QVERIFY(packDescription(id).startsWith(u"100 looks for everyday"));
    }
}

BREVO_TEST_GUILESS_MAIN(TestLooks)
#include "tst_looks.moc"
