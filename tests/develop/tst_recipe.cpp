/*
 * Checks how develop recipes behave as values and as stored JSON: defaults, copying by group,
 * carrying a change, scaling, equality, and reading input that is wrong, oversized or damaged.
 * Fixtures are short single-quoted JSON that the helpers turn into settings, and the results are
 * compared as stored bytes, as settings or as lists of differing member names. One sample recipe
 * that changes every member drives the group, round-trip and damage tests, and one range checker
 * decides whether a recipe that was read is within its limits. A new recipe member has to be added
 * to the sample, to the difference list and to the range checker, or these tests stop covering it.
 */
#include "detail/storedpicture.h"
#include "developsettings.h"
#include "scalartable.h"
#include "skips.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSize>
#include <QString>
#include <QTest>

#include <cmath>
#include <limits>

using namespace brevo;

namespace
{
// JSON fixtures are written with single quotes to stay readable.
QByteArray j(const QByteArray& text)
{
    // Every apostrophe becomes a double quote, so a fixture cannot contain one inside a text
    // value. The copy is needed because replace() works in place and the argument is const.
    return QByteArray(text).replace('\'', '"');
}

// A recipe from the members of a version-1 object, e.g. "'exposure':1".
DevelopSettings recipe(const QByteArray& members)
{
    // An unreadable fixture only prints a warning and the test goes on with default settings, so a
    // typing mistake shows up as this warning plus a failed comparison.
    bool ok = false;
    // The comma is added only when there are members, since "{'v':1,}" is not valid JSON. Empty
    // members therefore give "{'v':1}", which reads as the default recipe.
    const DevelopSettings s = DevelopSettings::fromBytes(
        j("{'v':1" + (members.isEmpty() ? "" : "," + members) + "}"), &ok);
    if (!ok) qWarning("fixture did not read: %s", members.constData());
    return s;
}

// Encodes a single-channel picture in which every pixel is 200. The sizes passed in matter more
// than the content: storedPictures() uses them to probe the decoder's side limit and looks for the
// 200 again after decoding.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(200);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The order is tied to cropDiffers in changedMembers(), which looks names up here by index. Adding
// or moving an entry in one list without the other would report the wrong member.
const char* const kCropMembers[] = {"crop.flipH", "crop.flipV", "crop.straighten", "crop.rect",
                                    "crop.vert",  "crop.horiz", "crop.zoom",       "crop.dist",
                                    "crop.caR",   "crop.caB"};

// Names of the members in which two recipes differ.
QStringList changedMembers(const DevelopSettings& a, const DevelopSettings& b)
{
    // The comparisons are written so that a NaN counts as a difference, even between two copies of
    // one recipe.
    QStringList out;
    for (const QString& name : DevelopSettings::basicNames())
        if (!(a.value(name) == b.value(name))) out << name;
    // Pointers to members let one loop handle the four curves. Only the points are compared, not
    // the tangents.
    const std::pair<const char*, ToneCurve DevelopSettings::*> curves[] = {
        {"curveRgb", &DevelopSettings::curveRgb},
        {"curveRed", &DevelopSettings::curveRed},
        {"curveGreen", &DevelopSettings::curveGreen},
        {"curveBlue", &DevelopSettings::curveBlue}};
    for (const auto& [name, member] : curves)
        if ((a.*member).points != (b.*member).points) out << name;
    // The mixer index doubles as the index into bandNames(), so both must keep the same order. A
    // band is reported as a whole when one or more of its three numbers differ.
    for (size_t i = 0; i < a.mixer.size(); ++i)
        if (a.mixer[i].hue != b.mixer[i].hue || a.mixer[i].saturation != b.mixer[i].saturation ||
            a.mixer[i].luminance != b.mixer[i].luminance)
            out << QStringLiteral("mixer.") + DevelopSettings::bandNames()[qsizetype(i)];
    if (a.profile != b.profile) out << QStringLiteral("profile");
    const CropSettings& p = a.crop;
    const CropSettings& q = b.crop;
    // The rectangle is compared number by number because QRectF's own == is tolerant, and a tiny
    // shift in the crop has to count as a change. The entries follow the order of kCropMembers.
    const bool cropDiffers[] = {p.flipH != q.flipH,
                                p.flipV != q.flipV,
                                p.straighten != q.straighten,
                                !(p.rect.x() == q.rect.x() && p.rect.y() == q.rect.y() &&
                                  p.rect.width() == q.rect.width() &&
                                  p.rect.height() == q.rect.height()),
                                p.vert != q.vert,
                                p.horiz != q.horiz,
                                p.zoom != q.zoom,
                                p.dist != q.dist,
                                p.caR != q.caR,
                                p.caB != q.caB};
    // 10 is the length of both cropDiffers and kCropMembers and must grow with them.
    for (int i = 0; i < 10; ++i)
        if (cropDiffers[i]) out << QString::fromLatin1(kCropMembers[i]);
    if (!(a.heal == b.heal)) out << QStringLiteral("heal");
    if (!(a.masks == b.masks)) out << QStringLiteral("masks");
    return out;
}

// Lists each name that changedMembers() can report: 51 scalars, 4 curves, 8 mixer bands, the
// profile, 10 crop members, heal and masks, 76 in all. groupsCoverEveryMemberOnce() compares
// against this count, so the two functions must be extended together.
QStringList allMembers()
{
    QStringList out = DevelopSettings::basicNames();
    out << "curveRgb"
        << "curveRed"
        << "curveGreen"
        << "curveBlue";
    for (const QString& band : DevelopSettings::bandNames())
        out << "mixer." + band;
    out << "profile";
    for (const char* c : kCropMembers)
        out << QString::fromLatin1(c);
    out << "heal"
        << "masks";
    return out;
}

// A recipe that changes every member, within the reading ranges, and that
// reads back equal from its stored form.
DevelopSettings rich()
{
    DevelopSettings s;
    // Puts each scalar 30 percent into its range plus 0.125; contrast, with -100 to 100, gets
    // about -39.875. The result must differ from the row's default, or the group test would miss
    // that member.
    for (const settings::ScalarRow& row : settings::scalarRows())
        s.setValue(QString::fromLatin1(row.name), row.min + (row.max - row.min) * 0.3 + 0.125);
    s.profile = QStringLiteral("portrait");
    s.curveRgb.setPoints({{0, 0.05}, {0.4, 0.5}, {1, 0.95}});
    s.curveRed.setPoints({{0, 0}, {0.5, 0.55}, {1, 1}});
    s.curveGreen.setPoints({{0.1, 0}, {1, 1}});
    s.curveBlue.setPoints({{0, 0}, {0.25, 0.2}, {0.75, 0.8}, {1, 1}});
    // The formulas give no zero for a whole-number index: band 0 gets -10, 12.5, 1 and band 7 gets
    // 11, 5.5, 8. Each band therefore differs from the neutral mixer and stays within -100 to 100.
    for (size_t i = 0; i < s.mixer.size(); ++i)
        s.mixer[i] = {double(i) * 3 - 10, 12.5 - double(i), double(i) + 1};
    // The values are matched to fields by position, so inserting a field into CropSettings shifts
    // them. The rectangle ends at 0.7 in both directions, inside the unit square, so reading does
    // not trim it.
    s.crop = {true, true, -12.5, QRectF(0.1, 0.2, 0.6, 0.5), 10, -20, 120, 5, -6, 7};

    HealStroke spot;
    spot.radius = 0.05;
    spot.points = {{0.1, 0.2}, {0.15, 0.25}};
    HealStroke clone = spot;
    clone.clone = true;
    clone.offset = {-0.2, 0.3};
    // The red-eye stroke has one point and no clone, because reading cuts further points and the
    // clone offset away and the round trip would then not be equal.
    HealStroke eye;
    eye.redEye = true;
    eye.points = {{0.5, 0.5}};
    // This stroke has no points. It is still valid because a heal stroke needs either points or a
    // picture.
    HealStroke painted;
    painted.maskPng = png(8, 6);
    s.heal = {spot, clone, eye, painted};

    MaskLayer brush;
    brush.name = QStringLiteral("Sky");
    brush.invert = true;
    brush.amount = 0.75;
    brush.soften = 0.25;
    brush.edge = -0.5;
    MaskStroke paint;
    paint.points = {{0.2, 0.2}, {0.3, 0.35}};
    MaskStroke rub = paint;
    rub.erase = true;
    rub.flow = 0.5;
    rub.density = 0.25;
    rub.autoMask = true;
    rub.radius = 0.1;
    rub.feather = 0.2;
    brush.strokes = {paint, rub};
    // Adjustments here must be real scalar names, in range and different from the default. Reading
    // drops an adjustment that equals its default, which would break the equality after a round
    // trip.
    brush.adjust = {{"exposure", 0.5}, {"clarity", -20}};

    // Each layer sets only the shape members of its own kind. The stored form leaves out those of
    // other kinds, so a centre set on this linear layer would come back as the default and the
    // recipes would differ.
    MaskLayer linear;
    linear.kind = QStringLiteral("linear");
    // Gradient handles may lie outside the picture, from -0.5 to 1.5, unlike stroke points, which
    // must stay within 0 to 1.
    linear.start = {0.1, -0.25};
    linear.end = {0.9, 1.25};
    MaskLayer radial;
    radial.kind = QStringLiteral("radial");
    radial.centre = {0.4, 0.6};
    radial.radiusX = 0.2;
    radial.radiusY = 0.5;
    radial.feather = 0.8;
    radial.op = QStringLiteral("subtract");
    radial.name = QStringLiteral("Face");
    MaskLayer colour;
    colour.kind = QStringLiteral("color");
    colour.color = {0.1, 0.6, 0.9};
    colour.colorRange = 0.45;
    colour.op = QStringLiteral("intersect");
    // Parts may subtract or intersect, but must not have adjustments, parts of their own or an
    // amount other than 1. The top-level layers keep the op "add".
    linear.parts = {radial, colour};
    linear.adjust = {{"temperature", 12}};

    MaskLayer raster;
    raster.kind = QStringLiteral("raster");
    raster.raster = png(4, 4);
    raster.people = QStringLiteral("person:1");
    MaskLayer luma;
    luma.kind = QStringLiteral("luma");
    luma.lumaLow = 0.2;
    luma.lumaHigh = 0.7;
    luma.lumaSmooth = 0.1;
    s.masks = {brush, linear, raster, luma};
    return s;
}

// A NaN coordinate fails the comparisons, so it counts as outside.
bool inUnit(const QPointF& p)
{
    return p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1;
}

// Both bounds are inclusive. NaN and infinity give false, so a caller that tests !within(...)
// reports them as problems.
bool within(double v, double lo, double hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

// Returns a description of the first broken limit, or an empty string. Layers are checked with
// part false and their parts with part true, which changes the name length, the allowed ops and
// the members a part may have. Recursion stops after one level because a part that has parts is
// itself a problem.
QString layerProblem(const MaskLayer& l, bool part)
{
    static const QStringList kinds{"brush", "color", "linear", "radial", "raster", "luma"};
    if (!kinds.contains(l.kind)) return "kind " + l.kind;
    if (l.name.size() > (part ? 40 : 80) || l.people.size() > 400)
        return QStringLiteral("text too long");
    if (l.strokes.size() > 256) return QStringLiteral("too many strokes");
    for (const MaskStroke& s : l.strokes) {
        // The empty case is tested separately because all_of is true for an empty list, and a
        // brush stroke without points must be reported.
        if (s.points.isEmpty() || s.points.size() > 4000 ||
            !std::all_of(s.points.begin(), s.points.end(), inUnit))
            return QStringLiteral("stroke points");
        if (!within(s.radius, 0.002, 0.3) || !within(s.feather, 0, 1) || !within(s.flow, 0.02, 1) ||
            !within(s.density, 0.02, 1))
            return QStringLiteral("stroke numbers");
    }
    // The handles are checked for every kind, not just the kinds that use them, because a layer
    // can hold values in members that belong to another kind.
    for (const QPointF& p : {l.start, l.end, l.centre})
        if (!within(p.x(), -0.5, 1.5) || !within(p.y(), -0.5, 1.5)) return QStringLiteral("handle");
    // The lower bound of lumaHigh is lumaLow, so an inverted range counts as a problem even when
    // both numbers lie within 0 to 1.
    if (!within(l.radiusX, 0.01, 1.5) || !within(l.radiusY, 0.01, 1.5) ||
        !within(l.feather, 0, 1) || !within(l.amount, 0, 1) || !within(l.soften, 0, 1) ||
        !within(l.edge, -1, 1) || !within(l.lumaLow, 0, 1) || !within(l.lumaHigh, l.lumaLow, 1) ||
        !within(l.lumaSmooth, 0, 1) || !within(l.colorRange, 0.02, 1))
        return QStringLiteral("layer numbers");
    for (double c : l.color)
        if (!within(c, 0, 1)) return QStringLiteral("colour");
    if (l.kind == "raster" && l.raster.isEmpty()) return QStringLiteral("raster without picture");
    // The limit is 1 MiB of decoded bytes, not of Base64 text, and applies whatever the kind of
    // the layer.
    if (l.raster.size() > 1048576) return QStringLiteral("raster too large");
    for (auto it = l.adjust.cbegin(); it != l.adjust.cend(); ++it) {
        const settings::ScalarRow* row = settings::findScalar(it.key());
        // A stored adjustment must name a known scalar, lie in that scalar's range and differ from
        // its default. The null check comes first because findScalar() gives no row for an unknown
        // key.
        if (!row || !within(it.value(), row->min, row->max) || it.value() == row->defaultValue)
            return "adjust " + it.key();
    }
    if (l.parts.size() > 12) return QStringLiteral("too many parts");
    if (!part && l.op != "add") return QStringLiteral("top-level op");
    // A part combines with its layer through its op, so its amount must stay at 1 and it may have
    // neither adjustments nor further parts.
    if (part && (!QStringList{"add", "subtract", "intersect"}.contains(l.op) ||
                 !l.parts.isEmpty() || !l.adjust.isEmpty() || l.amount != 1))
        return QStringLiteral("part members");
    for (const MaskLayer& p : l.parts)
        if (const QString problem = layerProblem(p, true); !problem.isEmpty())
            return "part: " + problem;
    return {};
}

// Empty when the recipe satisfies every range a stored recipe promises.
QString rangeProblem(const DevelopSettings& s)
{
    for (const settings::ScalarRow& row : settings::scalarRows())
        if (!within(s.*row.member, row.min, row.max)) return QString::fromLatin1(row.name);
    if (!DevelopSettings::profileIds().contains(s.profile)) return QStringLiteral("profile");
    for (const ToneCurve* c : {&s.curveRgb, &s.curveRed, &s.curveGreen, &s.curveBlue}) {
        // A curve needs at least two points and exactly one tangent per point.
        if (c->points.size() < 2 || c->tangents.size() != size_t(c->points.size()))
            return QStringLiteral("curve size");
        // Points must move right by more than 0.0001 each, so duplicates and reversed points are
        // problems. The test on i keeps the first point from looking at an index before the start.
        for (qsizetype i = 0; i < c->points.size(); ++i)
            if (!inUnit(c->points[i]) ||
                (i > 0 && c->points[i].x() - c->points[i - 1].x() <= 0.0001))
                return QStringLiteral("curve points");
    }
    for (const HslBand& b : s.mixer)
        if (!within(b.hue, -100, 100) || !within(b.saturation, -100, 100) ||
            !within(b.luminance, -100, 100))
            return QStringLiteral("mixer");
    const CropSettings& c = s.crop;
    if (!within(c.straighten, -45, 45) || !within(c.vert, -100, 100) ||
        !within(c.horiz, -100, 100) || !within(c.zoom, 100, 150) || !within(c.dist, -100, 100) ||
        !within(c.caR, -100, 100) || !within(c.caB, -100, 100))
        return QStringLiteral("crop numbers");
    const QRectF& r = c.rect;
    // Width and height are tested as !(x > limit) so that NaN is caught too; x <= limit would let
    // it through. The 1e-12 on the far edges absorbs rounding, because right() and bottom() are
    // sums of position and size.
    if (!within(r.x(), 0, 1) || !within(r.y(), 0, 1) || !(r.width() > 0.001) ||
        !(r.height() > 0.001) || r.right() > 1 + 1e-12 || r.bottom() > 1 + 1e-12)
        return QStringLiteral("crop rect");
    if (s.heal.size() > 128) return QStringLiteral("too many heal strokes");
    for (const HealStroke& h : s.heal) {
        if (!within(h.radius, 0.002, 0.25) || h.points.size() > 4000 ||
            !std::all_of(h.points.begin(), h.points.end(), inUnit) || h.maskPng.size() > 1048576)
            return QStringLiteral("heal stroke");
        // A heal stroke needs points or a picture. A red-eye stroke may have at most one point and
        // must not be a clone.
        if ((h.points.isEmpty() && h.maskPng.isEmpty()) ||
            (h.redEye && (h.points.size() > 1 || h.clone)))
            return QStringLiteral("heal kind");
        // The offset is checked for strokes that are not clones as well, since the member exists
        // in each stroke.
        if (!within(h.offset.x(), -1, 1) || !within(h.offset.y(), -1, 1))
            return QStringLiteral("heal offset");
    }
    if (s.masks.size() > 16) return QStringLiteral("too many masks");
    for (const MaskLayer& l : s.masks)
        if (const QString problem = layerProblem(l, false); !problem.isEmpty())
            return "mask: " + problem;
    return {};
}

QJsonArray repeated(const QJsonValue& v, int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(v);
    return out;
}

// x cycles through 0 to 0.99 while y stays at 0.5; index 250 gives x 0.5. All points are inside
// the unit square, so a list that comes back shorter was cut by a count limit and not by unusable
// points.
QJsonArray pointsArray(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(QJsonArray{(i % 100) / 100.0, 0.5});
    return out;
}

// Reads from a JSON object without going through text. JSON text cannot express NaN or infinity,
// so notFiniteValues() needs this route. A "v" in the members is overwritten with 1.
DevelopSettings readObject(const QJsonObject& members)
{
    QJsonObject o = members;
    o.insert(QStringLiteral("v"), 1);
    return DevelopSettings::fromJson(o);
}
} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its rows. The class has no fields, so tests share no state and can run alone or in any
// order.
class RecipeTest : public QObject
{
    Q_OBJECT

  private slots:
    void defaults()
    {
        const DevelopSettings s;
        QVERIFY(s.isDefault());
        QVERIFY(s.colorIsDefault());
        QVERIFY(s.effectsAreDefault());
        const QStringList names = DevelopSettings::basicNames();
        // The counts and the first and last names are pinned on purpose: adding a setting or
        // moving one at either end must be followed here.
        QCOMPARE(names.size(), 51);
        QCOMPARE(names.first(), QStringLiteral("blackWhite"));
        QCOMPARE(names[1], QStringLiteral("exposure"));
        QCOMPARE(names.last(), QStringLiteral("grainRoughness"));
        // These scalars do not rest at 0. scaledLook() measures from such resting values, so a
        // change here also shifts its expected numbers.
        QCOMPARE(s.sharpenRadius, 1.0);
        QCOMPARE(s.cgBlending, 50.0);
        QCOMPARE(s.grainSize, 25.0);
        QCOMPARE(DevelopSettings::profileIds().size(), 6);
        QCOMPARE(DevelopSettings::profileIds().first(), QString());
        QCOMPARE(DevelopSettings::settingGroups().size(), 15);
        QCOMPARE(DevelopSettings::lookGroups().size(), 10);
        QCOMPARE(DevelopSettings::bandNames().size(), 8);
    }

    void setValue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("given");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("stored");
        QTest::newRow("above range") << "exposure" << 7.0 << true << 5.0;
        QTest::newRow("not a number") << "exposure" << std::nan("") << true << 0.0;
        // Infinity is not clamped to the nearest end. Like NaN, it gives the setting's default,
        // here 50.
        QTest::newRow("infinite") << "cgBlending" << std::numeric_limits<double>::infinity() << true
                                  << 50.0;
        QTest::newRow("below range") << "sharpenRadius" << 0.0 << true << 0.5;
        QTest::newRow("inside range") << "grainSize" << 33.5 << true << 33.5;
        // Names must match exactly. For an unknown name setValue() returns false and value() gives
        // 0.
        QTest::newRow("letter case counts") << "Exposure" << 1.0 << false << 0.0;
        QTest::newRow("not a setting") << "profile" << 1.0 << false << 0.0;
    }
    void setValue()
    {
        QFETCH(QString, name);
        QFETCH(double, given);
        QFETCH(bool, accepted);
        QFETCH(double, stored);
        DevelopSettings s;
        QCOMPARE(s.setValue(name, given), accepted);
        QCOMPARE(s.value(name), stored);
        // A rejected name must leave the whole recipe untouched, not just the value asked for.
        if (!accepted) QVERIFY(s.isDefault());
    }

    void groupOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::newRow("explicit") << "temperature"
                                  << "whiteBalance";
        QTest::newRow("tone") << "blacks"
                              << "tone";
        QTest::newRow("presence effects row") << "dehaze"
                                              << "presence";
        QTest::newRow("defringe") << "defringeGreen"
                                  << "lensCorrections";
        QTest::newRow("detail") << "sharpenRadius"
                                << "detail";
        // Some names are matched by their beginning rather than listed, so a new setting with such
        // a prefix falls into that group without further work.
        QTest::newRow("grading by prefix") << "cgMidSat"
                                           << "colorGrading";
        QTest::newRow("grain prefix") << "grainSize"
                                      << "effects";
        QTest::newRow("vignette prefix") << "vignetteFeather"
                                         << "effects";
        QTest::newRow("parametric") << "paraDarks"
                                    << "toneCurve";
        // The prefix rule does not check that the name is a setting: "calendar" starts like the
        // calibration names and gets their group. The result of groupOf() is therefore no proof
        // that a name exists.
        QTest::newRow("prefix on any text") << "calendar"
                                            << "calibration";
        QTest::newRow("empty") << ""
                               << "";
        // groupOf() knows scalars only. "profile" gives an empty group here, although
        // withGroupsFrom() accepts a group called "profile".
        QTest::newRow("unknown") << "profile"
                                 << "";
    }
    void groupOf()
    {
        QFETCH(QString, name);
        QFETCH(QString, group);
        QCOMPARE(DevelopSettings::groupOf(name), group);
    }

    void withGroupsFrom_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("taken");
        // The crop members are split over three groups: transform takes vert, horiz and zoom, crop
        // takes the flips, straighten and rect, and lensCorrections takes dist, caR and caB.
        QTest::newRow("transform")
            << QStringList{"transform"} << QStringList{"crop.vert", "crop.horiz", "crop.zoom"};
        QTest::newRow("crop") << QStringList{"crop"}
                              << QStringList{"crop.flipH", "crop.flipV", "crop.straighten",
                                             "crop.rect"};
        QTest::newRow("lens corrections")
            << QStringList{"lensCorrections"}
            << QStringList{"defringePurple", "defringeGreen", "crop.dist", "crop.caR", "crop.caB"};
        QTest::newRow("tone curve")
            << QStringList{"toneCurve"}
            << QStringList{"paraHighlights", "paraLights", "paraDarks",  "paraShadows",
                           "curveRgb",       "curveRed",   "curveGreen", "curveBlue"};
        QTest::newRow("white balance and profile") << QStringList{"whiteBalance", "profile"}
                                                   << QStringList{"temperature", "tint", "profile"};
        QTest::newRow("retouching and masks")
            << QStringList{"spotRemoval", "masking"} << QStringList{"heal", "masks"};
        // Group names are case-sensitive and unknown ones are ignored, so nothing is copied.
        QTest::newRow("unknown names and letter case")
            << QStringList{"Tone", "bogus"} << QStringList();
        QTest::newRow("none") << QStringList() << QStringList();
    }
    void withGroupsFrom()
    {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, taken);
        const DevelopSettings base;
        // The base is all defaults and the source differs from it in every member, so each copied
        // member shows up as a change and nothing else does.
        const DevelopSettings result = base.withGroupsFrom(rich(), groups);
        QStringList changed = changedMembers(base, result);
        // Both lists are sorted because the rows list members in a readable order, not in the
        // order in which changedMembers() reports them.
        changed.sort();
        taken.sort();
        QCOMPARE(changed, taken);
        QVERIFY(base.isDefault());
    }

    void groupsCoverEveryMemberOnce()
    {
        const DevelopSettings other = rich();
        // Makes sure that rich() really changes every member. Without this, a member left at its
        // default would look like one that no group copies.
        QCOMPARE(changedMembers(DevelopSettings(), other).size(), allMembers().size());
        QStringList seen;
        for (const QString& group : DevelopSettings::settingGroups()) {
            // Copies one group at a time onto defaults. No member may turn up twice and the total
            // must match allMembers(), so together the groups leave no gap and no overlap.
            const QStringList taken =
                changedMembers(DevelopSettings(), DevelopSettings().withGroupsFrom(other, {group}));
            QVERIFY2(!taken.isEmpty(), qPrintable(group));
            for (const QString& member : taken) {
                QVERIFY2(!seen.contains(member), qPrintable(member));
                seen << member;
            }
        }
        QCOMPARE(seen.size(), allMembers().size());
        QVERIFY(DevelopSettings().withGroupsFrom(other, DevelopSettings::settingGroups()) == other);
    }

    void withChangeApplied_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("expected");
        // A band is carried as a unit: only the middle number differs between before and after,
        // yet red becomes 0, 20, 0 and not 5, 20, 5. Blue did not change, so the target keeps its
        // own.
        QTest::newRow("whole band") << QByteArray() << QByteArray("'mixer':{'red':[0,20,0]}")
                                    << QByteArray("'mixer':{'red':[5,5,5],'blue':[1,1,1]}")
                                    << QByteArray("'mixer':{'red':[0,20,0],'blue':[1,1,1]}");
        QTest::newRow("crop never carried")
            << QByteArray() << QByteArray("'crop':{'zoom':120},'exposure':1")
            << QByteArray("'crop':{'flipH':true}")
            << QByteArray("'crop':{'flipH':true},'exposure':1");
        // Contrast is 10 both before and after, so it is not part of the change and the target's
        // -20 stays.
        QTest::newRow("untouched values kept")
            << QByteArray("'contrast':10") << QByteArray("'contrast':10,'exposure':1")
            << QByteArray("'contrast':-20") << QByteArray("'contrast':-20,'exposure':1");
        // The new value is copied, not the difference added: exposure goes from 1 to 0, so the
        // target's 2 becomes 0 and not 1.
        QTest::newRow("back to default") << QByteArray("'exposure':1") << QByteArray()
                                         << QByteArray("'exposure':2") << QByteArray();
        QTest::newRow("curve") << QByteArray() << QByteArray("'curves':{'red':[[0,0.1],[1,1]]}")
                               << QByteArray("'curves':{'rgb':[[0,0],[1,0.9]]}")
                               << QByteArray(
                                      "'curves':{'rgb':[[0,0],[1,0.9]],'red':[[0,0.1],[1,1]]}");
        QTest::newRow("profile") << QByteArray("'profile':'vivid'") << QByteArray()
                                 << QByteArray("'profile':'flat'") << QByteArray();
        QTest::newRow("retouching never carried")
            << QByteArray() << QByteArray("'heal':[{'p':[[0.1,0.1]]}],'masks':[{'kind':'luma'}]")
            << QByteArray() << QByteArray();
    }
    void withChangeApplied()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, expected);
        const DevelopSettings result =
            recipe(target).withChangeApplied(recipe(before), recipe(after));
        // The expected fixture goes through the same reading and writing as the result, so its key
        // order does not matter, and a failure prints both stored forms.
        QCOMPARE(result.toBytes(), recipe(expected).toBytes());
    }

    void scaledLook_data()
    {
        QTest::addColumn<QByteArray>("look");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QByteArray>("expected");
        // Scaling moves a value along its distance from the default, not from zero. sharpenRadius
        // rests at 1, so 2 at half strength is 1 + (2 - 1) * 0.5 = 1.5.
        QTest::newRow("half") << QByteArray("'exposure':1,'sharpenRadius':2") << 0.5
                              << QByteArray("'exposure':0.5,'sharpenRadius':1.5");
        // A grading hue is a direction, not a strength, so it stays at 200 while the saturation
        // drops from 40 to 20. At amount 0 the hue goes too, leaving a default recipe.
        QTest::newRow("grading hue kept") << QByteArray("'cgShadowHue':200,'cgShadowSat':40") << 0.5
                                          << QByteArray("'cgShadowHue':200,'cgShadowSat':20");
        QTest::newRow("grading hue gone at 0")
            << QByteArray("'cgShadowHue':200,'cgShadowSat':40") << 0.0 << QByteArray();
        // Exposure would be 6 and contrast 160, so both stop at their maximum. cgBlending rests at
        // 50 and becomes 50 + 20 * 2 = 90.
        QTest::newRow("double clamps")
            << QByteArray("'exposure':3,'contrast':80,'cgBlending':70") << 2.0
            << QByteArray("'exposure':5,'contrast':100,'cgBlending':90");
        // Curve points scale by their height above the diagonal: 0.7 at x 0.5 is 0.2 above, half
        // of that is 0.1, giving 0.6. At amount 0 the curve is the identity and is not stored.
        QTest::newRow("curve") << QByteArray("'curves':{'rgb':[[0,0],[0.5,0.7],[1,1]]}") << 0.5
                               << QByteArray("'curves':{'rgb':[[0,0],[0.5,0.6],[1,1]]}");
        QTest::newRow("curve at 0")
            << QByteArray("'curves':{'rgb':[[0,0],[0.5,0.7],[1,1]]}") << 0.0 << QByteArray();
        QTest::newRow("mixer") << QByteArray("'mixer':{'red':[30,-60,80]}") << 2.0
                               << QByteArray("'mixer':{'red':[60,-100,100]}");
        // A profile cannot be applied in part, so it is kept from 0.5 upwards and cleared below
        // that, as the 0.49 row shows.
        QTest::newRow("profile kept at 0.5")
            << QByteArray("'profile':'vivid'") << 0.5 << QByteArray("'profile':'vivid'");
        QTest::newRow("profile cleared below 0.5") << QByteArray("'profile':'vivid','exposure':1")
                                                   << 0.49 << QByteArray("'exposure':0.49");
        QTest::newRow("negative is 0")
            << QByteArray("'exposure':1,'profile':'flat'") << -1.0 << QByteArray();
        // A NaN amount means full strength, while a negative amount means none.
        QTest::newRow("not a number is 1")
            << QByteArray("'exposure':1,'profile':'flat'") << std::nan("")
            << QByteArray("'exposure':1,'profile':'flat'");
        // Even at full strength a look leaves out crop, heal and masks, so the call is not a plain
        // copy at amount 1.
        QTest::newRow("geometry dropped")
            << QByteArray("'exposure':1,'crop':{'zoom':120},'heal':[{'p':[[0.1,0.1]]}],"
                          "'masks':[{'kind':'luma'}]")
            << 1.0 << QByteArray("'exposure':1");
    }
    void scaledLook()
    {
        QFETCH(QByteArray, look);
        QFETCH(double, amount);
        QFETCH(QByteArray, expected);
        QVERIFY(recipe(look).scaledLook(amount) == recipe(expected));
    }

    void defaultTests()
    {
        // One member is changed at a time and put back before the next, so each check shows which
        // members a test looks at: crop and grain do not affect colorIsDefault(), and the mixer
        // does not affect effectsAreDefault().
        DevelopSettings s;
        s.crop.zoom = 101;
        QVERIFY(!s.isDefault());
        QVERIFY(s.colorIsDefault());
        s.crop.zoom = 100;
        QVERIFY(s.isDefault());
        // A stroke without points or picture still counts as a change; isDefault() looks at
        // whether the list is empty, not at what the stroke would do.
        s.heal.append(HealStroke());
        QVERIFY(!s.isDefault());
        s.heal.clear();
        s.grain = 1;
        QVERIFY(!s.effectsAreDefault());
        QVERIFY(s.colorIsDefault());
        s.grain = 0;
        s.mixer[7].luminance = 1;
        QVERIFY(!s.colorIsDefault());
        QVERIFY(s.effectsAreDefault());
        s.mixer[7].luminance = 0;
        // NaN equals nothing, not even the default, so it must count as a change and not slip
        // through as neutral.
        s.exposure = std::nan("");
        QVERIFY(!s.colorIsDefault());
    }

    void equality()
    {
        DevelopSettings a;
        a.curveRgb.setPoints({{0, 0}, {0.5, 0.6}, {1, 1}});
        DevelopSettings b = a;
        // Curve points are compared with a tolerance, so 1e-13 is no difference, while 1e-6 on a
        // scalar is.
        b.curveRgb.setPoints({{0, 0}, {0.5, 0.6 + 1e-13}, {1, 1}});
        QVERIFY(a == b);
        b.exposure = 1e-6;
        QVERIFY(!(a == b));
        DevelopSettings c;
        c.contrast = std::nan("");
        const DevelopSettings copy = c;
        // A recipe holding NaN is not equal even to its own copy, so code that waits for two
        // recipes to become equal must not let NaN in.
        QVERIFY(!(c == copy));
        DevelopSettings d;
        // The crop rectangle gets no such tolerance: 1e-13 in height makes the recipes differ,
        // although QRectF's own == would accept it.
        d.crop.rect = QRectF(0, 0, 1, 1 - 1e-13);
        QVERIFY(!(d == DevelopSettings()));
        QVERIFY(rich() == rich());
        QVERIFY(!(rich() == rich().colorOnly()));
    }

    void storedForm()
    {
        // A default recipe is stored as no bytes at all, and reading no bytes succeeds. Empty
        // input is thus a valid recipe, unlike "{}", which lacks the version and is refused.
        QCOMPARE(DevelopSettings().toBytes(), QByteArray());
        bool ok = false;
        QVERIFY(DevelopSettings::fromBytes(QByteArray(), &ok).isDefault());
        QVERIFY(ok);
        DevelopSettings s;
        s.exposure = 0.5;
        // Only members that differ from the default are written, with the keys in alphabetical
        // order, which is why the version often comes last.
        QCOMPARE(s.toBytes(), j("{'exposure':0.5,'v':1}"));
        DevelopSettings flipped;
        flipped.crop.flipH = true;
        QCOMPARE(flipped.toBytes(), j("{'crop':{'flipH':true},'v':1}"));
    }

    void unreadableDocuments_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("no version") << QByteArray("{}");
        QTest::newRow("not JSON") << QByteArray("exposure=1");
        QTest::newRow("version 2") << j("{'v':2,'exposure':1}");
        QTest::newRow("version as text") << j("{'v':'1','exposure':1}");
        // The version must be exactly the number 1. A fraction is not rounded down, and text is
        // not converted.
        QTest::newRow("fractional version") << j("{'v':1.5}");
        QTest::newRow("truncated") << j("{'v':1,'exposure'");
        QTest::newRow("NaN literal") << j("{'v':1,'exposure':NaN}");
        // 100000 open brackets must be refused by the parser without running out of stack.
        QTest::newRow("deep nesting") << QByteArray(100000, '[');
    }
    void unreadableDocuments()
    {
        QFETCH(QByteArray, bytes);
        // Starts as true so that a reader that forgets to set the flag fails the test; tests that
        // expect success start with false.
        bool ok = true;
        QVERIFY(DevelopSettings::fromBytes(bytes, &ok).isDefault());
        QVERIFY(!ok);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("stored");
        // Adds the version around the input. An empty expected text means that nothing usable was
        // read, so the recipe is the default and is stored as no bytes.
        auto row = [](const char* name, const QByteArray& in, const QByteArray& out) {
            QTest::newRow(name) << j("{'v':1" + (in.isEmpty() ? "" : "," + in) + "}")
                                << (out.isEmpty() ? QByteArray() : j(out));
        };
        row("clamped", "'exposure':9,'sharpenRadius':0",
            "{'exposure':5,'sharpenRadius':0.5,'v':1}");
        row("text is no number", "'exposure':'1','contrast':null,'blacks':true", "");
        row("huge numbers", "'exposure':1e308,'contrast':-1e308",
            "{'contrast':-100,'exposure':5,'v':1}");
        row("unknown profile", "'profile':'Vivid'", "");
        row("known profile", "'profile':'flat'", "{'profile':'flat','v':1}");
        row("flag needs true", "'crop':{'flipH':1,'flipV':'true'}", "");
        row("flag", "'crop':{'flipV':true}", "{'crop':{'flipV':true},'v':1}");
        // Zoom 90 is raised to 100, which is its default, so it vanishes from the stored form. The
        // other two stop at the ends of their ranges and are written.
        row("crop numbers", "'crop':{'zoom':90,'straighten':60,'caB':-500}",
            "{'crop':{'caB':-100,'straighten':45},'v':1}");
        // The width is cut to the room left: from x 0.5 only 0.5 of the asked 0.7 fits.
        row("rect clamped", "'crop':{'rect':[0.5,0,0.7,1]}",
            "{'crop':{'rect':[0.5,0,0.5,1]},'v':1}");
        // From x 0.9995 only 0.0005 is left, below the smallest width of 0.001, so the whole
        // rectangle is discarded rather than widened. A missing or non-numeric part discards it
        // too.
        row("rect too narrow", "'crop':{'rect':[0.9995,0,1,1]}", "");
        row("rect of three", "'crop':{'rect':[0.1,0.1,0.5]}", "");
        row("rect width not a number", "'crop':{'rect':[0.1,0.2,'x',0.5]}", "");
        // Red eye wins over clone: the offset goes and only the first point stays. The radius is
        // written even at its default of 0.02.
        row("red eye is no clone",
            "'heal':[{'re':true,'clone':[0.1,0],'p':[[0.2,0.3],[0.4,0.5],[0.6,0.7]]}]",
            "{'heal':[{'p':[[0.2,0.3]],'r':0.02,'re':true}],'v':1}");
        // A clone offset must be exactly two numbers. Otherwise the stroke stays, but as an
        // ordinary one.
        row("clone needs a point", "'heal':[{'clone':[0.1,0,0],'p':[[0.2,0.3]]}]",
            "{'heal':[{'p':[[0.2,0.3]],'r':0.02}],'v':1}");
        row("clone clamped", "'heal':[{'clone':[2,-3],'p':[[0.2,0.3]],'r':1}]",
            "{'heal':[{'clone':[1,-1],'p':[[0.2,0.3]],'r':0.25}],'v':1}");
        // An entry that is not a pair is dropped, while a pair with an unusable number is kept
        // with 0 in its place. So [2,-1] is clamped to [1,0] and [null,0.5] becomes [0,0.5].
        row("heal points", "'heal':[{'p':[[2,-1],[0.5],'x',[null,0.5]]}]",
            "{'heal':[{'p':[[1,0],[0,0.5]],'r':0.02}],'v':1}");
        row("unusable heal entries", "'heal':[{'r':0.1},{'p':[]},5,'x',null]", "");
        row("unknown mask kind", "'masks':[{'kind':'gradient'},{'kind':'Brush'},7]", "");
        row("raster without picture", "'masks':[{'kind':'raster'},{'kind':'raster','png':''}]", "");
        // Spaces in the Base64 text are skipped. Reading does not check that the bytes are a
        // picture; that is left to decodeStoredPicture().
        row("raster", "'masks':[{'kind':'raster','png':'AA AA'}]",
            "{'masks':[{'adjust':{},'kind':'raster','png':'AAAA'}],'v':1}");
        // The op is case-sensitive, so "Subtract" falls back to "add". The part's amount is
        // ignored and stays at 1, as layerProblem() demands.
        row("part op",
            "'masks':[{'kind':'brush','parts':[{'kind':'luma','op':'Subtract','amount':0.5}]}]",
            "{'masks':[{'adjust':{},'kind':'brush','parts':[{'hi':1,'kind':'luma','lo':0,'op':'add'"
            ","
            "'sm':0.2}],'strokes':[]}],'v':1}");
        // Exposure 0 equals its default and is dropped, contrast stops at 100, and "profile" is no
        // scalar. The empty "adjust" seen in other rows shows that a top-level layer writes the
        // key regardless.
        row("adjust",
            "'masks':[{'kind':'radial','adjust':{'exposure':0,'contrast':150,'profile':3}}]",
            "{'masks':[{'adjust':{'contrast':100},'c':[0.5,0.5],'f':0.5,'kind':'radial','rx':0.3,"
            "'ry':0.3}],'v':1}");
        row("keys of other kinds", "'masks':[{'kind':'linear','c':[0.2,0.2],'rx':0.9}]",
            "{'masks':[{'a':[0.5,0.25],'adjust':{},'b':[0.5,0.65],'kind':'linear'}],'v':1}");
        // Text in a pair counts as 0 and the 2 is clamped to 1.5, but a pair of the wrong length
        // leaves the whole handle at its default.
        row("handles", "'masks':[{'kind':'linear','a':['x',2],'b':[0.1]}]",
            "{'masks':[{'a':[0,1.5],'adjust':{},'b':[0.5,0.65],'kind':'linear'}],'v':1}");
        // Strokes without a usable point disappear. In the one that stays, radius 9 becomes 0.3
        // and flow 0 becomes 0.02, not 0.
        row("brush strokes",
            "'masks':[{'kind':'brush','strokes':[{'p':[]},{'p':[[1]]},{'p':[[0.5,0.5]],'r':9,'fl':"
            "0}]}]",
            "{'masks':[{'adjust':{},'kind':'brush','strokes':[{'e':false,'f':0.5,'fl':0.02,"
            "'p':[[0.5,0.5]],'r':0.3}]}],'v':1}");
        // When the range is inverted, the high end is raised to the low end, so 0.6 and 0.2 become
        // 0.6 and 0.6.
        row("luma range", "'masks':[{'kind':'luma','lo':0.6,'hi':0.2,'soften':3,'edge':-3}]",
            "{'masks':[{'adjust':{},'edge':-1,'hi':0.6,'kind':'luma','lo':0.6,'sm':0.2,'soften':1}]"
            ","
            "'v':1}");
        row("colour", "'masks':[{'kind':'color','rgb':[2,'x',0.25],'rng':0}]",
            "{'masks':[{'adjust':{},'kind':'color','rgb':[1,0.5,0.25],'rng':0.02}],'v':1}");
        // Inside a triple, a value that is no number becomes 0, but a band with only two entries
        // is dropped whole.
        row("mixer", "'mixer':{'red':[10,200,'x'],'blue':[1,2],'pink':[1,1,1]}",
            "{'mixer':{'red':[10,100,0]},'v':1}");
        // The y given as text becomes 0 and the point is kept. A curve with a single point is not
        // usable and stays the identity.
        row("curves", "'curves':{'rgb':[[0,0],[0.5,'x'],[1,1]],'red':[[0.5,0.5]],'blue':7}",
            "{'curves':{'rgb':[[0,0],[0.5,0],[1,1]]},'v':1}");
        row("unknown keys", "'foo':1,'crop':{'bar':2},'curves':{'alpha':[[0,1],[1,0]]}", "");
    }
    void reading()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, stored);
        bool ok = false;
        const DevelopSettings s = DevelopSettings::fromBytes(input, &ok);
        QVERIFY(ok);
        QCOMPARE(s.toBytes(), stored);
        // The byte comparison cannot see members that the stored form leaves out, so the recipe in
        // memory is checked for its ranges as well.
        QCOMPARE(rangeProblem(s), QString());
    }

    void otherKindsStayInMembers()
    {
        // Reading keeps a centre on a linear layer, but writing leaves it out, so a second reading
        // gives the default 0.5, 0.5. A recipe just read from foreign input may therefore differ
        // from its own round trip.
        const DevelopSettings s = recipe("'masks':[{'kind':'linear','c':[0.2,0.2]}]");
        QCOMPARE(s.masks.size(), 1);
        QCOMPARE(s.masks[0].centre, QPointF(0.2, 0.2));
        QCOMPARE(DevelopSettings::fromBytes(s.toBytes()).masks[0].centre, QPointF(0.5, 0.5));
    }

    void textsCut()
    {
        // Parts are held to 40 characters where layers get 80. The raster layer needs its "png"
        // here, or it would be dropped and there would be no mask to look at.
        QJsonObject part{{"kind", "luma"}, {"name", QString(50, 'p')}};
        QJsonObject mask{{"kind", "raster"},
                         {"png", "AAAA"},
                         {"name", QString(100, 'm')},
                         {"people", QString(500, 'x')},
                         {"parts", QJsonArray{part}}};
        const DevelopSettings s = readObject({{"masks", QJsonArray{mask}}});
        QCOMPARE(s.masks[0].name, QString(80, 'm'));
        QCOMPARE(s.masks[0].people, QString(400, 'x'));
        QCOMPARE(s.masks[0].parts[0].name, QString(40, 'p'));
    }

    void limits_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("kept");
        // Selects which list limits() makes too long. The text must be one of the keys of the
        // counts map there, since at() throws for any other.
        QTest::addColumn<QString>("what");
        QTest::newRow("heal strokes") << 200 << 128 << "heal";
        QTest::newRow("heal points") << 5000 << 4000 << "healPoints";
        QTest::newRow("masks") << 20 << 16 << "masks";
        QTest::newRow("parts") << 15 << 12 << "parts";
        QTest::newRow("brush strokes") << 300 << 256 << "strokes";
        QTest::newRow("brush points") << 5000 << 4000 << "strokePoints";
    }
    void limits()
    {
        QFETCH(int, given);
        QFETCH(int, kept);
        QFETCH(QString, what);
        const QJsonObject spot{{"p", pointsArray(1)}};
        const QJsonObject luma{{"kind", "luma"}};
        // Only the list named by the row gets the large count; the others stay at one or none, so
        // no other limit can hide the one under test.
        const QJsonObject stroke{{"p", pointsArray(what == "strokePoints" ? given : 1)}};
        const QJsonArray strokes = repeated(stroke, what == "strokes" ? given : 1);
        const QJsonObject brush{{"kind", "brush"},
                                {"strokes", strokes},
                                {"parts", repeated(luma, what == "parts" ? given : 0)}};
        QJsonObject members;
        // Five empty objects come first, so 205 entries go in. Counting raw entries would leave
        // 123 strokes, while counting accepted ones gives the expected 128.
        if (what == "heal") {
            // Unusable entries in front do not count.
            QJsonArray heal = repeated(QJsonObject(), 5);
            for (const QJsonValue& v : repeated(spot, given))
                heal.append(v);
            members["heal"] = heal;
        } else if (what == "healPoints")
            members["heal"] = QJsonArray{QJsonObject{{"p", pointsArray(given)}}};
        else
            members["masks"] = repeated(brush, what == "masks" ? given : 1);
        const DevelopSettings s = readObject(members);
        // value(0) gives an empty element when a list is empty, so a row that builds no masks or
        // no heal strokes still counts 0 instead of reading past the end.
        const std::map<QString, qsizetype> counts{
            {"heal", s.heal.size()},
            {"healPoints", s.heal.value(0).points.size()},
            {"masks", s.masks.size()},
            {"parts", s.masks.value(0).parts.size()},
            {"strokes", s.masks.value(0).strokes.size()},
            {"strokePoints", s.masks.value(0).strokes.value(0).points.size()}};
        QCOMPARE(counts.at(what), qsizetype(kept));
        QCOMPARE(rangeProblem(s), QString());
    }

    void pictureLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("1 MiB") << 1048576 << true;
        QTest::newRow("one byte more") << 1048577 << false;
    }
    void pictureLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, kept);
        // The limit applies after decoding: 1048576 bytes become 1398104 characters of Base64 and
        // must still be accepted.
        const QString text = QString::fromLatin1(QByteArray(size, 'x').toBase64());
        const DevelopSettings s =
            readObject({{"heal", QJsonArray{QJsonObject{{"p", pointsArray(1)}, {"png", text}}}},
                        {"masks", QJsonArray{QJsonObject{{"kind", "raster"}, {"png", text}}}}});
        // An oversized picture is dropped in both places, but with different results: the heal
        // stroke survives because it still has a point, while the raster layer goes because it is
        // nothing without its picture.
        QCOMPARE(s.heal.size(), 1);
        QCOMPARE(s.heal[0].maskPng.size(), kept ? size : 0);
        QCOMPARE(s.masks.size(), kept ? 1 : 0);
    }

    void notFiniteValues()
    {
        const double nan = std::nan("");
        const double inf = std::numeric_limits<double>::infinity();
        QJsonObject mask{{"kind", "linear"},
                         {"a", QJsonArray{inf, 0.1}},
                         {"rx", nan},
                         {"rgb", QJsonArray{nan, inf, 0.2}}};
        // The one-point list is built with << because braces around a single QJsonArray can be
        // taken as a copy of it rather than as an array inside an array.
        const DevelopSettings s = readObject(
            {{"exposure", nan},
             {"contrast", -inf},
             {"cgBlending", inf},
             {"heal", QJsonArray{QJsonObject{{"p", QJsonArray() << QJsonArray{nan, 0.5}},
                                             {"r", inf},
                                             {"clone", QJsonArray{inf, 0.5}}}}},
             {"masks", QJsonArray{mask}},
             {"curves", QJsonObject{{"rgb", QJsonArray{QJsonArray{0, 0}, QJsonArray{nan, 0.5},
                                                       QJsonArray{1, 1}}}}},
             {"crop", QJsonObject{{"zoom", inf}, {"rect", QJsonArray{nan, nan, inf, nan}}}}});
        QCOMPARE(rangeProblem(s), QString());
        QCOMPARE(s.exposure, 0.0);
        // Minus infinity gives the default 0, unlike the -1e308 in the reading rows, which is
        // clamped to -100.
        QCOMPARE(s.contrast, 0.0);
        QCOMPARE(s.cgBlending, 50.0);
        QCOMPARE(s.heal.size(), 1);
        // A non-finite number falls back to the default of its own place: 0 for heal points and
        // clone offsets, 0.5 for a mask handle or a colour. The finite neighbour in the same pair
        // is kept.
        QCOMPARE(s.heal[0].points, (QList<QPointF>{{0, 0.5}}));
        QCOMPARE(s.heal[0].radius, 0.02);
        QCOMPARE(s.heal[0].offset, QPointF(0, 0.5));
        QCOMPARE(s.masks[0].start, QPointF(0.5, 0.1));
        QCOMPARE(s.masks[0].radiusX, 0.3);
        QCOMPARE(s.masks[0].color, (std::array<double, 3>{0.5, 0.5, 0.2}));
        QVERIFY(s.curveRgb.isIdentity());
        QVERIFY(s.crop.isNeutral());
    }

    void roundTrip()
    {
        const DevelopSettings original = rich();
        // The sample must be in range before it is written; otherwise reading would clamp it and
        // the failure would look like a fault in the round trip.
        QCOMPARE(rangeProblem(original), QString());
        const QByteArray bytes = original.toBytes();
        bool ok = false;
        const DevelopSettings back = DevelopSettings::fromBytes(bytes, &ok);
        QVERIFY(ok);
        // Comes before the plain equality check so that a failure names the members that were
        // lost.
        QCOMPARE(changedMembers(original, back), QStringList());
        QVERIFY(back == original);
        // Writing again must give the same bytes, so loading and saving a recipe does not alter
        // what is stored.
        QCOMPARE(back.toBytes(), bytes);
        QVERIFY(DevelopSettings::fromJson(original.toJson()) == original);
    }

    void brokenInputNeverEscapesRanges_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const char* const rows[] = {
            "{",
            "{'v':1,'heal':[{'p':[[0.1",
            "{'v':1,'masks':[{'kind':'brush','strokes':[{'p':[[0.5,0.5]]",
            "{'v':1,'heal':{},'masks':'x','curves':[],'mixer':7,'crop':[1]}",
            "{'v':1,'heal':[1,'x',null,[],{'p':{}}]}",
            "{'v':1,'masks':[{'kind':'brush','strokes':{'a':1},'parts':'x','adjust':[]}]}",
            "{'v':1,'masks':[{'kind':'brush','parts':[{'kind':'raster','png':'AAAA','parts':"
            "[{'kind':'luma'}],'adjust':{'exposure':1},'amount':0}]}]}",
            "{'v':1,'curves':{'rgb':5,'red':[[0,0],[0,1],[0,0.5]],'green':[[1,1],[1,0]]}}",
            "{'v':1,'mixer':{'red':[1e308,-1e308,1e-320]}}",
            "{'v':1,'crop':{'rect':'x','zoom':'120','straighten':-1e300}}",
            "{'v':1,'heal':[{'r':1e308,'p':[[1e308,-1e308]],'clone':[1e308,-1e308]}]}",
            "{'v':1,'masks':[{'kind':'radial','c':[1e308,-1e308],'rx':-5,'ry':1e308,'f':-1}]}",
            "{'v':1,'masks':[{'kind':'luma','lo':5,'hi':-5,'sm':1e308}]}",
            "{'v':1,'exposure':1e999}",
            "{'v':1e300,'exposure':1}",
            "{'v':1,'exposure':-0,'profile':null,'masks':[null,{'kind':null}]}",
        };
        // The fixture text is also the row's name, so a failure shows the input that caused it.
        for (const char* r : rows)
            QTest::newRow(r) << j(r);
    }
    void brokenInputNeverEscapesRanges()
    {
        QFETCH(QByteArray, bytes);
        // The ok flag is not asked for: the input may be refused or repaired, as long as the
        // recipe that comes back is within its ranges.
        QCOMPARE(rangeProblem(DevelopSettings::fromBytes(bytes)), QString());
    }

    void damagedStoredFormStaysInRanges()
    {
        const QByteArray bytes = rich().toBytes();
        // Cuts the stored form at every length from 0 up to one byte short of the whole.
        for (qsizetype n = 0; n < bytes.size(); ++n) {
            const QString problem = rangeProblem(DevelopSettings::fromBytes(bytes.left(n)));
            QVERIFY2(problem.isEmpty(), qPrintable(QString::number(n) + ": " + problem));
        }
        // Fixed seed: the same damage on every run.
        QRandomGenerator random(20240611);
        // Characters with a meaning in JSON, so that damage often alters structure or numbers
        // instead of just producing text that is refused at once.
        const QByteArray alphabet("{}[]\",:-.eE0123456789tfn ");
        for (int round = 0; round < 400; ++round) {
            // Each round starts from the undamaged bytes, so damage does not build up. It makes 1
            // to 4 replacements, which may hit the same place twice or put back the same
            // character.
            QByteArray damaged = bytes;
            const int changes = 1 + random.bounded(4);
            for (int c = 0; c < changes; ++c)
                damaged[random.bounded(int(damaged.size()))] =
                    alphabet[random.bounded(int(alphabet.size()))];
            const QString problem = rangeProblem(DevelopSettings::fromBytes(damaged));
            QVERIFY2(problem.isEmpty(), qPrintable(problem + ": " + damaged));
        }
    }

    void storedPictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // An invalid QSize as the expected size means that decoding must give a null image.
        QTest::newRow("empty") << QByteArray() << QSize();
        QTest::newRow("not a PNG") << QByteArray("not a picture") << QSize();
        QTest::newRow("small") << png(5, 3) << QSize(5, 3);
        // The limit of 16384 per side is inclusive; one pixel more is refused, and height is
        // limited as well as width.
        QTest::newRow("widest allowed") << png(16384, 1) << QSize(16384, 1);
        QTest::newRow("too wide") << png(16385, 1) << QSize();
        QTest::newRow("too tall") << png(1, 20000) << QSize();
    }
    void storedPictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const QImage image = develop::decodeStoredPicture(bytes);
        QCOMPARE(image.isNull(), !size.isValid());
        if (size.isValid()) {
            QCOMPARE(image.size(), size);
            // The format and the grey value 200 must survive decoding, not just the size.
            QCOMPARE(image.format(), QImage::Format_Grayscale8);
            QCOMPARE(image.pixelColor(0, 0).red(), 200);
        }
    }

    void oversizedPictureStaysAsUnreadableMember()
    {
        const QByteArray big = png(20000, 1);
        // The picture must be under the 1 MiB byte limit, or reading would drop the layer for that
        // reason and the test would say nothing about its width.
        QVERIFY(big.size() < 1048576);
        MaskLayer layer;
        layer.kind = QStringLiteral("raster");
        layer.raster = big;
        DevelopSettings s;
        s.masks = {layer};
        const DevelopSettings back = DevelopSettings::fromBytes(s.toBytes());
        QCOMPARE(back.masks.size(), 1);
        // Reading judges a picture by its byte count only, so the 20000-pixel-wide one is kept
        // unchanged. Its width is refused later, on decoding, so users of a raster layer must
        // expect a null image.
        QCOMPARE(back.masks[0].raster, big);
        QVERIFY(develop::decodeStoredPicture(back.masks[0].raster).isNull());
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this .cpp and not
// in a header.
BREVO_TEST_GUILESS_MAIN(RecipeTest)
#include "tst_recipe.moc"
