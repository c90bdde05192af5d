/*
 * Builds, compares, merges and scales develop recipes. Scalar settings are reached through one
 * table whose rows give a member pointer, name, group, range and default, so loops over it serve
 * construction, lookup by name, comparison and copying alike. Curves, mixer bands, profile, crop,
 * heal and masks lie outside that table, and each operation names the ones it handles. A new
 * member of that kind therefore has to be added to each operation that should carry it.
 */
#include "developsettings.h"

#include "scalartable.h"

#include <cmath>

namespace brevo
{

using settings::findScalar;
using settings::ScalarRow;
using settings::scalarRows;

namespace
{

QStringList listOf(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* n : names)
        list.append(QString::fromLatin1(n));
    return list;
}

// Names outside the twenty explicit ones fall into a group by their prefix.
struct PrefixGroup {
    const char* prefix;
    const char* group;
};
// None of these prefixes begins another, so their order does not matter. groupOf tries them only
// after the scalar table.
constexpr PrefixGroup kPrefixGroups[] = {
    {"para", "toneCurve"},   {"cg", "colorGrading"}, {"cal", "calibration"},
    {"vignette", "effects"}, {"grain", "effects"},
};

// The members outside the scalar table that a group carries.
struct MemberGroup {
    const char* group;
    void (*take)(DevelopSettings& to, const DevelopSettings& from);
};
// The names must match those of settingGroups, since withGroupsFrom compares them as text. Lens
// corrections, transform and crop each take their own part of the one crop member, so copying one
// group leaves the other two alone.
constexpr MemberGroup kMemberGroups[] = {
    {"toneCurve",
     [](DevelopSettings& to, const DevelopSettings& from) {
         to.curveRgb = from.curveRgb;
         to.curveRed = from.curveRed;
         to.curveGreen = from.curveGreen;
         to.curveBlue = from.curveBlue;
     }},
    {"colorMixer", [](DevelopSettings& to, const DevelopSettings& from) { to.mixer = from.mixer; }},
    {"profile",
     [](DevelopSettings& to, const DevelopSettings& from) { to.profile = from.profile; }},
    {"lensCorrections",
     [](DevelopSettings& to, const DevelopSettings& from) {
         to.crop.dist = from.crop.dist;
         to.crop.caR = from.crop.caR;
         to.crop.caB = from.crop.caB;
     }},
    {"transform",
     [](DevelopSettings& to, const DevelopSettings& from) {
         to.crop.vert = from.crop.vert;
         to.crop.horiz = from.crop.horiz;
         to.crop.zoom = from.crop.zoom;
     }},
    {"crop",
     [](DevelopSettings& to, const DevelopSettings& from) {
         to.crop.flipH = from.crop.flipH;
         to.crop.flipV = from.crop.flipV;
         to.crop.straighten = from.crop.straighten;
         to.crop.rect = from.crop.rect;
     }},
    {"spotRemoval", [](DevelopSettings& to, const DevelopSettings& from) { to.heal = from.heal; }},
    {"masking", [](DevelopSettings& to, const DevelopSettings& from) { to.masks = from.masks; }},
};

// A NaN member counts as differing from its default.
bool rowsAtDefault(const DevelopSettings& s, bool effects)
{
    // The effects flag splits the table in two, so the colour check and the effects check together
    // cover every scalar.
    for (const ScalarRow& row : scalarRows())
        if (row.effects == effects && !(s.*row.member == row.defaultValue)) return false;
    return true;
}

bool isGradingHue(const QString& name)
{
    return name.startsWith(QLatin1String("cg")) && name.endsWith(QLatin1String("Hue"));
}

// The comparison is exact, so a band holding a NaN differs even from itself.
bool bandsEqual(const HslBand& a, const HslBand& b)
{
    return a.hue == b.hue && a.saturation == b.saturation && a.luminance == b.luminance;
}

// Scaling, comparing and merging walk the curves through this list; a curve missing from it would
// be passed over by all three.
ToneCurve DevelopSettings::*const kCurves[] = {
    &DevelopSettings::curveRgb, &DevelopSettings::curveRed, &DevelopSettings::curveGreen,
    &DevelopSettings::curveBlue};

ToneCurve scaledCurve(const ToneCurve& curve, double amount)
{
    if (curve.isIdentity()) return curve;
    if (curve.points.isEmpty()) return ToneCurve();
    QList<QPointF> scaled;
    bool flat = true;
    for (const QPointF& p : curve.points) {
        // Only the height above or below the diagonal y = x is scaled: the point (0.25, 0.35) goes
        // to 0.45 at amount 2 and to 0.30 at 0.5, while (0.5, 0.8) at 2 would reach 1.1 and stops
        // at 1.
        const double y = std::clamp((p.y() - p.x()) * amount + p.x(), 0.0, 1.0);
        flat = flat && std::abs(y - p.x()) < 1e-9;
        scaled.append(QPointF(p.x(), y));
    }
    // When every point has ended on the diagonal the curve does nothing, so a default curve
    // replaces the list of points.
    return flat ? ToneCurve() : ToneCurve(scaled);
}

} // namespace

DevelopSettings::DevelopSettings()
{
    for (const ScalarRow& row : scalarRows())
        this->*row.member = row.defaultValue;
}

QStringList DevelopSettings::bandNames()
{
    static const QStringList names =
        listOf({"red", "orange", "yellow", "green", "aqua", "blue", "purple", "magenta"});
    return names;
}

QStringList DevelopSettings::basicNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const ScalarRow& row : scalarRows())
            list.append(QString::fromLatin1(row.name));
        return list;
    }();
    return names;
}

QStringList DevelopSettings::profileIds()
{
    // The empty id stands for no profile, the one state colorIsDefault accepts.
    static const QStringList ids =
        listOf({"", "vivid", "portrait", "landscape", "neutral", "flat"});
    return ids;
}

QStringList DevelopSettings::settingGroups()
{
    static const QStringList groups =
        listOf({"whiteBalance", "tone", "presence", "toneCurve", "colorMixer", "colorGrading",
                "detail", "lensCorrections", "transform", "effects", "calibration", "profile",
                "crop", "spotRemoval", "masking"});
    return groups;
}

QStringList DevelopSettings::lookGroups()
{
    // These are the setting groups without lens corrections, transform, crop, spot removal and
    // masking, in the same order.
    static const QStringList groups =
        listOf({"whiteBalance", "tone", "presence", "toneCurve", "colorMixer", "colorGrading",
                "detail", "effects", "calibration", "profile"});
    return groups;
}

QString DevelopSettings::groupOf(const QString& name)
{
    if (const ScalarRow* row = findScalar(name)) return QString::fromLatin1(row->group);
    for (const PrefixGroup& rule : kPrefixGroups)
        if (name.startsWith(QLatin1String(rule.prefix))) return QString::fromLatin1(rule.group);
    return {};
}

double DevelopSettings::value(const QString& name) const
{
    // An unknown name reads as 0, which looks the same as a setting at 0; setValue tells the two
    // apart by returning false.
    const ScalarRow* row = findScalar(name);
    return row ? this->*row->member : 0.0;
}

bool DevelopSettings::setValue(const QString& name, double v)
{
    const ScalarRow* row = findScalar(name);
    if (!row) return false;
    // The default replaces a NaN or infinity before the clamp, because a NaN can pass through a
    // clamp made of comparisons. The answer is true even when the stored value differs from v.
    this->*row->member = row->clamp(std::isfinite(v) ? v : row->defaultValue);
    return true;
}

bool DevelopSettings::effectsAreDefault() const
{
    return rowsAtDefault(*this, true);
}

bool DevelopSettings::colorIsDefault() const
{
    if (!rowsAtDefault(*this, false) || !profile.isEmpty()) return false;
    // Curves are judged by isIdentity here but by their points in operator==, so two recipes can
    // both be default and still compare as different.
    for (auto curve : kCurves)
        if (!(this->*curve).isIdentity()) return false;
    for (const HslBand& band : mixer)
        if (!bandsEqual(band, HslBand())) return false;
    return true;
}

bool DevelopSettings::isDefault() const
{
    return colorIsDefault() && effectsAreDefault() && crop.isNeutral() && heal.isEmpty() &&
           masks.isEmpty();
}

// Effects settings stay as well as colour; only crop, heal and masks are reset.
DevelopSettings DevelopSettings::colorOnly() const
{
    DevelopSettings out = *this;
    out.crop = CropSettings();
    out.heal.clear();
    out.masks.clear();
    return out;
}

DevelopSettings DevelopSettings::withGroupsFrom(const DevelopSettings& other,
                                                const QStringList& groups) const
{
    DevelopSettings out = *this;
    // A group may have scalar rows, other members or both, so both tables are walked. A group name
    // found in neither changes nothing.
    for (const ScalarRow& row : scalarRows())
        if (groups.contains(QLatin1String(row.group))) out.*row.member = other.*row.member;
    for (const MemberGroup& g : kMemberGroups)
        if (groups.contains(QLatin1String(g.group))) g.take(out, other);
    return out;
}

DevelopSettings DevelopSettings::withChangeApplied(const DevelopSettings& before,
                                                   const DevelopSettings& after) const
{
    DevelopSettings out = *this;
    // The new value itself is copied, not the difference: a change from 10 to 30 sets a recipe
    // standing at 50 to 30. A curve or mixer band that changed is replaced whole, and changes to
    // crop, heal or masks are not carried over.
    for (const ScalarRow& row : scalarRows())
        if (!(before.*row.member == after.*row.member)) out.*row.member = after.*row.member;
    for (auto curve : kCurves)
        if ((before.*curve).points != (after.*curve).points) out.*curve = after.*curve;
    for (size_t i = 0; i < mixer.size(); ++i)
        if (!bandsEqual(before.mixer[i], after.mixer[i])) out.mixer[i] = after.mixer[i];
    if (before.profile != after.profile) out.profile = after.profile;
    return out;
}

DevelopSettings DevelopSettings::scaledLook(double amount) const
{
    // This has to come before the clamp, which would let a NaN through; it also makes an infinite
    // amount 1 rather than 2.
    if (!std::isfinite(amount)) amount = 1;
    amount = std::clamp(amount, 0.0, 2.0);

    DevelopSettings out = colorOnly();
    for (const ScalarRow& row : scalarRows()) {
        // A scaled hue would be another colour rather than a weaker tint, so only the other
        // grading values change.
        if (isGradingHue(QLatin1String(row.name))) continue;
        double& v = out.*row.member;
        // The distance from the default is scaled, not the value: with a default of 25, a value of
        // 45 at amount 0.5 gives 20 · 0.5 + 25 = 35.
        v = row.clamp((v - row.defaultValue) * amount + row.defaultValue);
    }
    // A grading zone without strength keeps no hue.
    for (const ScalarRow& row : scalarRows()) {
        // This needs a second pass, after every strength has been scaled; in the first loop a hue
        // could be judged by a strength not yet scaled.
        const QString name = QString::fromLatin1(row.name);
        if (!isGradingHue(name)) continue;
        // Cutting off the three letters of Hue and adding Sat gives the name of the zone's
        // strength. Without such a row the hue is kept.
        const ScalarRow* sat = findScalar(name.chopped(3) + QLatin1String("Sat"));
        if (sat && out.*sat->member == 0) out.*row.member = 0;
    }
    for (HslBand& band : out.mixer) {
        for (double* v : {&band.hue, &band.saturation, &band.luminance})
            *v = std::clamp(*v * amount, -100.0, 100.0);
    }
    for (auto curve : kCurves)
        out.*curve = scaledCurve(out.*curve, amount);
    // A profile is an id and cannot be scaled, so it is kept whole from 0.5 upwards and dropped
    // below that.
    if (amount < 0.5) out.profile.clear();
    return out;
}

// Replaces just the three members that colorOnly resets, so a scaled look can be given a
// photograph's own crop, heal and masks again.
DevelopSettings DevelopSettings::withGeometryOf(const DevelopSettings& other) const
{
    DevelopSettings out = *this;
    out.crop = other.crop;
    out.heal = other.heal;
    out.masks = other.masks;
    return out;
}

bool DevelopSettings::operator==(const DevelopSettings& other) const
{
    for (const ScalarRow& row : scalarRows())
        if (!(this->*row.member == other.*row.member)) return false;
    for (auto curve : kCurves)
        if ((this->*curve).points != (other.*curve).points) return false;
    for (size_t i = 0; i < mixer.size(); ++i)
        if (!bandsEqual(mixer[i], other.mixer[i])) return false;
    return crop == other.crop && heal == other.heal && masks == other.masks &&
           profile == other.profile;
}

bool CropSettings::operator==(const CropSettings& o) const
{
    // The rectangle is compared number by number because QRectF's own == lets tiny differences
    // pass as equal.
    return flipH == o.flipH && flipV == o.flipV && straighten == o.straighten &&
           rect.x() == o.rect.x() && rect.y() == o.rect.y() && rect.width() == o.rect.width() &&
           rect.height() == o.rect.height() && vert == o.vert && horiz == o.horiz &&
           zoom == o.zoom && dist == o.dist && caR == o.caR && caB == o.caB;
}

bool HealStroke::operator==(const HealStroke& o) const
{
    return radius == o.radius && points == o.points && maskPng == o.maskPng && redEye == o.redEye &&
           clone == o.clone && offset == o.offset;
}

bool MaskStroke::operator==(const MaskStroke& o) const
{
    return radius == o.radius && feather == o.feather && erase == o.erase && flow == o.flow &&
           density == o.density && autoMask == o.autoMask && points == o.points;
}

bool MaskLayer::operator==(const MaskLayer& o) const
{
    // Each field that tells two layers apart has to be listed, or a recipe changed only in that
    // field would still compare as equal.
    return kind == o.kind && name == o.name && invert == o.invert && strokes == o.strokes &&
           start == o.start && end == o.end && centre == o.centre && radiusX == o.radiusX &&
           radiusY == o.radiusY && feather == o.feather && raster == o.raster &&
           people == o.people && adjust == o.adjust && op == o.op && parts == o.parts &&
           amount == o.amount && soften == o.soften && edge == o.edge && lumaLow == o.lumaLow &&
           lumaHigh == o.lumaHigh && lumaSmooth == o.lumaSmooth && color == o.color &&
           colorRange == o.colorRange;
}

} // namespace brevo
