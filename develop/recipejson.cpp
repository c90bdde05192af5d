// The stored form of a development recipe: written sparingly (only what differs
// from neutral), read defensively (never fails on content; every value is
// validated, clamped and every list cut to a fixed limit).
#include "developsettings.h"
#include "geometry.h"
#include "jsonwrite.h"
#include "recipelimits.h"
#include "scalartable.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <optional>

namespace brevo
{

using settings::ScalarRow;
using settings::scalarRows;

namespace
{

// toJson writes this under "v" and fromJson accepts only an equal number, so raising it makes
// every recipe stored with the old number read as default settings unless fromJson learns to take
// both.
constexpr int kFormatVersion = 1;
using recipe::kMaxBrushStrokes;
using recipe::kMaxHealStrokes;
using recipe::kMaxMasks;
using recipe::kMaxParts;
using recipe::kMaxPathPoints;
using recipe::kMaxPictureBytes;
// These three lengths count QString units and are applied only on reading: a longer name is
// written whole and comes back cut.
constexpr qsizetype kMaxMaskName = 80;
constexpr qsizetype kMaxPartName = 40;
constexpr qsizetype kMaxPeopleText = 400;

QString key(const char* k)
{
    return QString::fromLatin1(k);
}

// ---- reading conventions

double readNumber(const QJsonValue& v, double fallback, double lo, double hi)
{
    // A number held in a string counts as no number and gives the fallback. The finite check must
    // come before the clamp, which would let NaN through. With the heal radius's limits (0.02,
    // 0.002, 0.25), "wide" gives 0.02 and 9 gives 0.25. lo must not exceed hi.
    double d = v.isDouble() ? v.toDouble() : fallback;
    if (!std::isfinite(d)) d = fallback;
    return std::clamp(d, lo, hi);
}

// Only a JSON true sets a flag; 1, "true" and a missing key all read as false, which is why the
// writers may leave out flags that are off.
bool readFlag(const QJsonValue& v)
{
    return v.isBool() && v.toBool();
}

// Anything but a string reads as empty text; a negative maxLength means no limit.
QString readText(const QJsonValue& v, qsizetype maxLength = -1)
{
    if (!v.isString()) return {};
    const QString text = v.toString();
    return maxLength < 0 ? text : text.left(maxLength);
}

// Checks the shape only: the two elements may be of any type, so each caller still has to validate
// the coordinates.
bool isPoint(const QJsonValue& v)
{
    return v.isArray() && v.toArray().size() == 2;
}

// A coordinate that is not a finite number reads as 0.
double finiteOrZero(const QJsonValue& v)
{
    const double d = v.isDouble() ? v.toDouble() : 0.0;
    return std::isfinite(d) ? d : 0.0;
}

QByteArray readPicture(const QJsonValue& v)
{
    // By default the base64 decoder skips characters it does not know, so damaged text gives other
    // bytes rather than an error. Whether the bytes form a picture is not checked here.
    const QByteArray bytes = QByteArray::fromBase64(readText(v).toLatin1());
    // The limit counts decoded bytes, and a picture over it is dropped whole, since a cut one
    // could not be decoded properly. Callers then treat it as no picture: a raster layer, or a
    // heal stroke without points, goes with it.
    return bytes.size() > kMaxPictureBytes ? QByteArray() : bytes;
}

QList<QPointF> readPath(const QJsonValue& v)
{
    QList<QPointF> path;
    // A value that is not an array gives an empty list here, hence an empty path.
    for (const QJsonValue& e : v.toArray()) {
        if (path.size() >= kMaxPathPoints) break;
        // Malformed entries are passed over without counting towards the limit. A kept point is
        // held inside the unit square: [2, "x"] becomes (1, 0).
        if (!isPoint(e)) continue;
        const QJsonArray p = e.toArray();
        path.append(QPointF(std::clamp(finiteOrZero(p[0]), 0.0, 1.0),
                            std::clamp(finiteOrZero(p[1]), 0.0, 1.0)));
    }
    return path;
}

// A gradient handle: a coordinate that is not a number reads as 0, one that
// is not finite keeps the current value.
void readHandle(const QJsonValue& v, QPointF& point)
{
    // A missing or malformed handle leaves the point as the caller had it, which for a new
    // MaskLayer is its default.
    if (!isPoint(v)) return;
    const QJsonArray p = v.toArray();
    auto coord = [](const QJsonValue& c, double current) {
        const double d = c.isDouble() ? c.toDouble() : 0.0;
        // Handles may lie up to half a unit outside the 0 to 1 range that path points are held to,
        // so a gradient can start or end beyond the picture.
        return std::clamp(std::isfinite(d) ? d : current, -0.5, 1.5);
    };
    point = QPointF(coord(p[0], point.x()), coord(p[1], point.y()));
}

// ---- writing helpers

QJsonArray pointJson(const QPointF& p)
{
    return QJsonArray{p.x(), p.y()};
}

QJsonArray pathJson(const QList<QPointF>& path)
{
    QJsonArray out;
    for (const QPointF& p : path)
        out.append(pointJson(p));
    return out;
}

// JSON has no type for raw bytes, so pictures travel as base64; readPicture is the inverse.
QString pictureText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// ---- heal strokes

QJsonObject healJson(const HealStroke& s)
{
    QJsonObject o{{key("r"), s.radius}, {key("p"), pathJson(s.points)}};
    if (s.redEye) o.insert(key("re"), true);
    // The offset's presence is itself the clone flag: readHeal sets clone whenever it finds a
    // valid point here, so even a zero offset has to be written.
    if (s.clone) o.insert(key("clone"), pointJson(s.offset));
    if (!s.maskPng.isEmpty()) o.insert(key("png"), pictureText(s.maskPng));
    return o;
}

std::optional<HealStroke> readHeal(const QJsonObject& o)
{
    HealStroke s;
    s.radius = readNumber(o.value(key("r")), 0.02, 0.002, 0.25);
    s.points = readPath(o.value(key("p")));
    s.redEye = readFlag(o.value(key("re")));
    const QJsonValue clone = o.value(key("clone"));
    // Red-eye wins over clone, so a stroke that has been read is never both.
    if (isPoint(clone) && !s.redEye) {
        const QJsonArray p = clone.toArray();
        s.clone = true;
        s.offset = QPointF(std::clamp(finiteOrZero(p[0]), -1.0, 1.0),
                           std::clamp(finiteOrZero(p[1]), -1.0, 1.0));
    }
    s.maskPng = readPicture(o.value(key("png")));
    // A red-eye stroke keeps just its first point.
    if (s.redEye && s.points.size() > 1) s.points.resize(1);
    // Without a path or a mask picture the stroke marks no place, so it is dropped. This has to
    // follow readPicture, which may have emptied an oversized mask.
    if (s.points.isEmpty() && s.maskPng.isEmpty()) return std::nullopt;
    return s;
}

// ---- masks

QJsonObject brushStrokeJson(const MaskStroke& s)
{
    QJsonObject o{{key("r"), s.radius},
                  {key("f"), s.feather},
                  {key("e"), s.erase},
                  {key("p"), pathJson(s.points)}};
    // Flow and density are left out at 1, so 1 must stay the fallback in readBrushStroke; changing
    // one side alone would alter stored strokes.
    if (s.flow != 1) o.insert(key("fl"), s.flow);
    if (s.density != 1) o.insert(key("dn"), s.density);
    if (s.autoMask) o.insert(key("am"), true);
    return o;
}

std::optional<MaskStroke> readBrushStroke(const QJsonObject& o)
{
    MaskStroke s;
    s.radius = readNumber(o.value(key("r")), 0.04, 0.002, 0.3);
    s.feather = readNumber(o.value(key("f")), 0.5, 0, 1);
    s.erase = readFlag(o.value(key("e")));
    s.points = readPath(o.value(key("p")));
    s.flow = readNumber(o.value(key("fl")), 1, 0.02, 1);
    s.density = readNumber(o.value(key("dn")), 1, 0.02, 1);
    s.autoMask = readFlag(o.value(key("am")));
    // A stroke without one usable point is dropped, whether it paints or erases.
    if (s.points.isEmpty()) return std::nullopt;
    return s;
}

// Each kind of layer writes only the keys it uses.
struct LayerKind {
    const char* kind;
    void (*write)(QJsonObject& o, const MaskLayer& l);
};
// This table also decides which kinds exist: readLayerKeys drops a layer whose kind has no row. A
// new kind needs a row here and its keys read there. The keys share one object with those of
// layerKeysJson, maskJson and the parts, so they must not clash with "name", "op", "edge" and the
// like.
const LayerKind kLayerKinds[] = {
    {"brush",
     [](QJsonObject& o, const MaskLayer& l) {
         QJsonArray strokes;
         for (const MaskStroke& s : l.strokes)
             strokes.append(brushStrokeJson(s));
         o.insert(key("strokes"), strokes);
     }},
    {"color",
     [](QJsonObject& o, const MaskLayer& l) {
         o.insert(key("rgb"), QJsonArray{l.color[0], l.color[1], l.color[2]});
         o.insert(key("rng"), l.colorRange);
     }},
    {"linear",
     [](QJsonObject& o, const MaskLayer& l) {
         o.insert(key("a"), pointJson(l.start));
         o.insert(key("b"), pointJson(l.end));
     }},
    {"radial",
     [](QJsonObject& o, const MaskLayer& l) {
         o.insert(key("c"), pointJson(l.centre));
         o.insert(key("rx"), l.radiusX);
         o.insert(key("ry"), l.radiusY);
         o.insert(key("f"), l.feather);
     }},
    {"raster",
     [](QJsonObject& o, const MaskLayer& l) {
         o.insert(key("png"), pictureText(l.raster));
         if (!l.people.isEmpty()) o.insert(key("people"), l.people);
     }},
    {"luma",
     [](QJsonObject& o, const MaskLayer& l) {
         o.insert(key("lo"), l.lumaLow);
         o.insert(key("hi"), l.lumaHigh);
         o.insert(key("sm"), l.lumaSmooth);
     }},
};

// The match is exact, case included. The result points into the static table and is null for an
// unknown kind.
const LayerKind* findKind(const QString& kind)
{
    for (const LayerKind& k : kLayerKinds)
        if (kind == QLatin1String(k.kind)) return &k;
    return nullptr;
}

// Writes what a mask and its parts have in common; maskJson adds the keys particular to each. A
// layer of unknown kind is written without its kind's keys, and reading drops it.
QJsonObject layerKeysJson(const MaskLayer& l)
{
    QJsonObject o{{key("kind"), l.kind}};
    if (l.invert) o.insert(key("invert"), true);
    if (const LayerKind* kind = findKind(l.kind)) kind->write(o, l);
    if (l.soften != 0) o.insert(key("soften"), l.soften);
    if (l.edge != 0) o.insert(key("edge"), l.edge);
    return o;
}

// Reads every layer key whatever the kind; an unknown kind or a raster layer
// without a picture drops the layer.
std::optional<MaskLayer> readLayerKeys(const QJsonObject& o)
{
    MaskLayer l;
    l.kind = readText(o.value(key("kind")));
    if (!findKind(l.kind)) return std::nullopt;
    l.invert = readFlag(o.value(key("invert")));
    for (const QJsonValue& e : o.value(key("strokes")).toArray()) {
        // The limit counts strokes kept, so empty ones dropped by readBrushStroke take no place.
        if (l.strokes.size() >= kMaxBrushStrokes) break;
        if (auto s = readBrushStroke(e.toObject())) l.strokes.append(*s);
    }
    readHandle(o.value(key("a")), l.start);
    readHandle(o.value(key("b")), l.end);
    readHandle(o.value(key("c")), l.centre);
    l.radiusX = readNumber(o.value(key("rx")), 0.3, 0.01, 1.5);
    l.radiusY = readNumber(o.value(key("ry")), 0.3, 0.01, 1.5);
    l.feather = readNumber(o.value(key("f")), 0.5, 0, 1);
    l.lumaLow = readNumber(o.value(key("lo")), 0, 0, 1);
    // The low end just read serves as the lower bound, so the range can never be inverted: lo 0.6
    // with hi 0.4 gives 0.6 for both. lumaLow must therefore be read first.
    l.lumaHigh = readNumber(o.value(key("hi")), 1, l.lumaLow, 1);
    l.lumaSmooth = readNumber(o.value(key("sm")), 0.2, 0, 1);
    const QJsonValue rgb = o.value(key("rgb"));
    // The colour is taken only as a full triple; otherwise the layer's default colour stays.
    if (rgb.isArray() && rgb.toArray().size() == 3) {
        const QJsonArray a = rgb.toArray();
        for (int i = 0; i < 3; ++i)
            l.color[i] = readNumber(a[i], 0.5, 0, 1);
    }
    l.colorRange = readNumber(o.value(key("rng")), 0.3, 0.02, 1);
    l.raster = readPicture(o.value(key("png")));
    l.people = readText(o.value(key("people")), kMaxPeopleText);
    l.soften = readNumber(o.value(key("soften")), 0, 0, 1);
    l.edge = readNumber(o.value(key("edge")), 0, -1, 1);
    if (l.kind == QLatin1String("raster") && l.raster.isEmpty()) return std::nullopt;
    return l;
}

QJsonObject maskJson(const MaskLayer& l)
{
    QJsonObject o = layerKeysJson(l);
    if (!l.name.isEmpty()) o.insert(key("name"), l.name);
    if (l.amount != 1) o.insert(key("amount"), l.amount);
    if (!l.parts.isEmpty()) {
        QJsonArray parts;
        // Parts go one level deep: of a part only its layer keys, op and name are stored, not its
        // amount, adjustments or parts of its own.
        for (const MaskLayer& p : l.parts) {
            QJsonObject po = layerKeysJson(p);
            po.insert(key("op"), p.op);
            if (!p.name.isEmpty()) po.insert(key("name"), p.name);
            parts.append(po);
        }
        o.insert(key("parts"), parts);
    }
    QJsonObject adjust;
    for (auto it = l.adjust.cbegin(); it != l.adjust.cend(); ++it)
        adjust.insert(it.key(), it.value());
    // Written even when empty, unlike the other optional keys; readMask takes an empty object and
    // a missing one alike.
    o.insert(key("adjust"), adjust);
    return o;
}

// Fails only where readLayerKeys does.
std::optional<MaskLayer> readPart(const QJsonObject& o)
{
    std::optional<MaskLayer> p = readLayerKeys(o);
    if (!p) return p;
    const QString op = readText(o.value(key("op")));
    // Any other text, or none, reads as "add", so op always holds one of three known values.
    p->op = op == QLatin1String("subtract") || op == QLatin1String("intersect")
                ? op
                : QStringLiteral("add");
    p->name = readText(o.value(key("name")), kMaxPartName);
    return p;
}

std::optional<MaskLayer> readMask(const QJsonObject& o)
{
    std::optional<MaskLayer> l = readLayerKeys(o);
    if (!l) return l;
    l->name = readText(o.value(key("name")), kMaxMaskName);
    l->amount = readNumber(o.value(key("amount")), 1, 0, 1);
    for (const QJsonValue& e : o.value(key("parts")).toArray()) {
        // Parts that readPart refuses do not count towards the limit.
        if (l->parts.size() >= kMaxParts) break;
        if (auto p = readPart(e.toObject())) l->parts.append(*p);
    }
    const QJsonObject adjust = o.value(key("adjust")).toObject();
    // Walks the known scalars rather than the stored keys, so names without a row are dropped.
    for (const ScalarRow& row : scalarRows()) {
        const QString name = QString::fromLatin1(row.name);
        if (!adjust.contains(name)) continue;
        const double v = readNumber(adjust.value(name), row.defaultValue, row.min, row.max);
        // The map holds only values that differ from the default. A value of the wrong type has
        // become the default by now and is left out too.
        if (v != row.defaultValue) l->adjust.insert(name, v);
    }
    return l;
}

// ---- curves, mixer, crop

struct CurveKey {
    const char* key;
    ToneCurve DevelopSettings::*member;
};
// toJson and fromJson both walk this table, so a curve added here is written and read without
// further code. The names are the stored keys: renaming one makes existing curves read as absent.
constexpr CurveKey kCurveKeys[] = {
    {"rgb", &DevelopSettings::curveRgb},
    {"red", &DevelopSettings::curveRed},
    {"green", &DevelopSettings::curveGreen},
    {"blue", &DevelopSettings::curveBlue},
};

ToneCurve readCurve(const QJsonValue& v)
{
    // Coordinates that are not numbers read as 0; the curve drops non-finite ones.
    QList<QPointF> points;
    for (const QJsonValue& e : v.toArray()) {
        // Entries that are not pairs are skipped; ["x", 1] is a pair and gives (0, 1).
        if (!isPoint(e)) continue;
        const QJsonArray p = e.toArray();
        points.append(QPointF(p[0].isDouble() ? p[0].toDouble() : 0.0,
                              p[1].isDouble() ? p[1].toDouble() : 0.0));
    }
    return ToneCurve(points);
}

struct CropFlag {
    const char* key;
    bool CropSettings::*member;
};
constexpr CropFlag kCropFlags[] = {{"flipH", &CropSettings::flipH},
                                   {"flipV", &CropSettings::flipV}};

// Crop numbers; their neutral values are those of a default CropSettings.
struct CropNumber {
    const char* key;
    double CropSettings::*member;
    double min;
    double max;
};
// The limits apply on reading only. readCrop clamps the default value too, so each default must
// lie within its row's limits or a missing key would not read back as neutral.
constexpr CropNumber kCropNumbers[] = {
    {"straighten", &CropSettings::straighten, -45, 45},
    {"vert", &CropSettings::vert, -100, 100},
    {"horiz", &CropSettings::horiz, -100, 100},
    {"zoom", &CropSettings::zoom, 100, 150},
    {"dist", &CropSettings::dist, -100, 100},
    {"caR", &CropSettings::caR, -100, 100},
    {"caB", &CropSettings::caB, -100, 100},
};

// An exact comparison: a rectangle that differs from the full frame by the least amount is still
// written.
bool isUnitRect(const QRectF& r)
{
    return r.x() == 0 && r.y() == 0 && r.width() == 1 && r.height() == 1;
}

QJsonObject cropJson(const CropSettings& crop)
{
    // Supplies the values to leave out. readCrop falls back to the same defaults, so a key missing
    // from the object comes back unchanged.
    const CropSettings neutral;
    QJsonObject o;
    for (const CropFlag& f : kCropFlags)
        if (crop.*f.member) o.insert(key(f.key), true);
    for (const CropNumber& n : kCropNumbers)
        if (!(crop.*n.member == neutral.*n.member)) o.insert(key(n.key), crop.*n.member);
    if (!isUnitRect(crop.rect))
        o.insert(key("rect"),
                 QJsonArray{crop.rect.x(), crop.rect.y(), crop.rect.width(), crop.rect.height()});
    return o;
}

// Numbers that are missing read as 0; the rest is the rule every path shares.
QRectF readRect(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    // Anything but an array of four is the full frame, which matches cropJson leaving the unit
    // rectangle out.
    if (!v.isArray() || a.size() != 4) return QRectF(0, 0, 1, 1);
    auto number = [](const QJsonValue& e) { return e.isDouble() ? e.toDouble() : 0.0; };
    return geometry::usableRect(QRectF(number(a[0]), number(a[1]), number(a[2]), number(a[3])));
}

CropSettings readCrop(const QJsonObject& o)
{
    CropSettings crop;
    for (const CropFlag& f : kCropFlags)
        crop.*f.member = readFlag(o.value(key(f.key)));
    // The member still holds its default when it is passed as the fallback, so the table needs no
    // column for neutral values.
    for (const CropNumber& n : kCropNumbers)
        crop.*n.member = readNumber(o.value(key(n.key)), crop.*n.member, n.min, n.max);
    crop.rect = readRect(o.value(key("rect")));
    return crop;
}

} // namespace

// Each part is written only where it differs from neutral, and fromJson fills the gaps with the
// same defaults. Changing a default in the scalar table therefore changes what stored recipes that
// omit that key mean.
QJsonObject DevelopSettings::toJson() const
{
    QJsonObject o{{key("v"), kFormatVersion}};
    for (const ScalarRow& row : scalarRows())
        if (!(this->*row.member == row.defaultValue)) o.insert(key(row.name), this->*row.member);
    if (!profile.isEmpty()) o.insert(key("profile"), profile);
    if (!heal.isEmpty()) {
        QJsonArray strokes;
        for (const HealStroke& s : heal)
            strokes.append(healJson(s));
        o.insert(key("heal"), strokes);
    }
    if (!masks.isEmpty()) {
        QJsonArray layers;
        for (const MaskLayer& l : masks)
            layers.append(maskJson(l));
        o.insert(key("masks"), layers);
    }
    QJsonObject curves;
    for (const CurveKey& c : kCurveKeys)
        if (!(this->*c.member).isIdentity())
            curves.insert(key(c.key), pathJson((this->*c.member).points));
    if (!curves.isEmpty()) o.insert(key("curves"), curves);
    QJsonObject bands;
    const QStringList names = bandNames();
    // bandNames and mixer run in parallel, name i belonging to band i, here and in fromJson. Bands
    // are stored by name, so the names are part of the format.
    for (size_t i = 0; i < mixer.size(); ++i) {
        const HslBand& b = mixer[i];
        // One value that is not zero is enough to write all three, as the reader takes a band only
        // as a triple.
        if (b.hue != 0 || b.saturation != 0 || b.luminance != 0)
            bands.insert(names[static_cast<qsizetype>(i)],
                         QJsonArray{b.hue, b.saturation, b.luminance});
    }
    if (!bands.isEmpty()) o.insert(key("mixer"), bands);
    if (!crop.isNeutral()) o.insert(key("crop"), cropJson(crop));
    return o;
}

// Reports false through ok, which may be null, only for an unknown version. Bad content inside a
// known version is replaced by defaults, clamped or dropped, and ok stays true.
DevelopSettings DevelopSettings::fromJson(const QJsonObject& o, bool* ok)
{
    DevelopSettings s;
    // A missing or non-integer version reads as 0, which does not match, so an empty object is
    // refused.
    const bool known = o.value(key("v")).toInt(0) == kFormatVersion;
    if (ok) *ok = known;
    if (!known) return s;

    for (const ScalarRow& row : scalarRows())
        s.*row.member = readNumber(o.value(key(row.name)), row.defaultValue, row.min, row.max);

    const QString profile = readText(o.value(key("profile")));
    // An id not in the list leaves the default profile.
    if (profileIds().contains(profile)) s.profile = profile;

    for (const QJsonValue& e : o.value(key("heal")).toArray()) {
        // The first strokes in stored order are kept, and refused ones do not use up the limit;
        // masks below follow the same rule.
        if (s.heal.size() >= kMaxHealStrokes) break;
        if (auto stroke = readHeal(e.toObject())) s.heal.append(*stroke);
    }
    for (const QJsonValue& e : o.value(key("masks")).toArray()) {
        if (s.masks.size() >= kMaxMasks) break;
        if (auto layer = readMask(e.toObject())) s.masks.append(*layer);
    }

    const QJsonObject curves = o.value(key("curves")).toObject();
    // The check keeps the default curve when the key is absent, rather than replacing it with one
    // built from no points.
    for (const CurveKey& c : kCurveKeys)
        if (curves.contains(key(c.key))) s.*c.member = readCurve(curves.value(key(c.key)));

    const QJsonObject bands = o.value(key("mixer")).toObject();
    const QStringList names = bandNames();
    for (size_t i = 0; i < s.mixer.size(); ++i) {
        const QJsonValue v = bands.value(names[static_cast<qsizetype>(i)]);
        if (!v.isArray() || v.toArray().size() != 3) continue;
        const QJsonArray a = v.toArray();
        // Each value stands alone: [150, "x", -20] reads as 100, 0, -20.
        s.mixer[i] = {readNumber(a[0], 0, -100, 100), readNumber(a[1], 0, -100, 100),
                      readNumber(a[2], 0, -100, 100)};
    }

    // A missing crop gives an empty object here, from which readCrop makes the neutral crop.
    s.crop = readCrop(o.value(key("crop")).toObject());
    return s;
}

QByteArray DevelopSettings::toBytes() const
{
    // Default settings are stored as no bytes at all, and fromBytes turns no bytes back into
    // defaults with ok true. The two must keep agreeing on this.
    if (isDefault()) return {};
    return json::compact(toJson());
}

DevelopSettings DevelopSettings::fromBytes(const QByteArray& bytes, bool* ok)
{
    if (bytes.isEmpty()) {
        if (ok) *ok = true;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON whose top level is an array is refused as well. The caller gets default settings,
    // so only ok tells this from a stored default.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (ok) *ok = false;
        return {};
    }
    return fromJson(doc.object(), ok);
}

} // namespace brevo
