/*
 * Converts album spreads, their layers and the remembered layouts to JSON and back, and an album's
 * page settings to text pairs and back. Writing leaves out many values that equal what reading
 * fills in, so the defaults on the two sides have to change together. Reading mostly repairs: a
 * layer's bad number becomes a default or is clamped, while a remembered layout with a bad
 * rectangle is dropped and a spread's bytes are refused whole when they are not version 1. The
 * equality operators compare field by field and in list order, down from the album through its
 * spreads to their layers and layout memory.
 */
#include "album.h"

#include "jsonwrite.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace brevo {

namespace {
const QString kId = QStringLiteral("id");

// A missing key reads as an undefined value, so it takes the same path as a wrong type: a number
// held as the string "12" gives the fallback too. The fallback itself is returned unchecked.
double numberOr(const QJsonObject& o, const QString& key, double fallback)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    return std::isfinite(d) ? d : fallback;
}

QString stringOr(const QJsonObject& o, const QString& key, const QString& fallback = {})
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : fallback;
}

// As numberOr(), for a value already taken out of an array.
double finiteOr(const QJsonValue& v, double fallback)
{
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    return std::isfinite(d) ? d : fallback;
}

// The frame case leaves the switch, so a value outside the enum is also written as "frame", the
// kind fromJson() falls back on.
QString kindText(AlbumLayer::Kind k)
{
    switch (k) {
    case AlbumLayer::Text:
        return QStringLiteral("text");
    case AlbumLayer::Shape:
        return QStringLiteral("shape");
    case AlbumLayer::Frame:
        break;
    }
    return QStringLiteral("frame");
}

// General number format with up to 12 significant digits (254, not 254.0).
QString generalNumber(double v)
{
    // A value with more digits comes back from the settings rounded: 210.1234567891234 is written
    // as 210.123456789.
    return QString::number(v, 'g', 12);
}
} // namespace

// Fields that belong to another kind are not written: a text layer that still carries an asset
// loses it on the way through JSON, and then no longer equals the layer it was written from. The
// values left out here must be the ones fromJson() supplies: rotation 0, opacity 1, image scale 1.
QJsonObject AlbumLayer::toJson() const
{
    QJsonObject o;
    o.insert(kId, id);
    o.insert(QStringLiteral("type"), kindText(kind));
    o.insert(QStringLiteral("rect"), QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()});
    if (rotation != 0)
        o.insert(QStringLiteral("rotation"), rotation);
    if (opacity != 1)
        o.insert(QStringLiteral("opacity"), opacity);
    if (kind == Frame) {
        if (!asset.isEmpty())
            o.insert(QStringLiteral("asset"), asset);
        if (imageScale != 1)
            o.insert(QStringLiteral("imageScale"), imageScale);
        if (imageOffset.x() != 0 || imageOffset.y() != 0)
            o.insert(QStringLiteral("imageOffset"), QJsonArray{imageOffset.x(), imageOffset.y()});
        if (imageAngle != 0)
            o.insert(QStringLiteral("imageAngle"), imageAngle);
    }
    if (kind == Frame || kind == Shape) {
        if (cornerRadius != 0)
            o.insert(QStringLiteral("cornerRadius"), cornerRadius);
        if (borderWidth != 0)
            o.insert(QStringLiteral("borderWidth"), borderWidth);
        // Written even for a border of width 0, so that the chosen colour is still there when the
        // border gets a width again.
        o.insert(QStringLiteral("borderColor"), borderColor);
    }
    if (kind == Text) {
        o.insert(QStringLiteral("text"), text);
        if (!font.isEmpty())
            o.insert(QStringLiteral("font"), font);
        o.insert(QStringLiteral("fontSize"), fontSize);
        o.insert(QStringLiteral("color"), color);
        o.insert(QStringLiteral("align"), align);
        if (bold)
            o.insert(QStringLiteral("bold"), true);
        if (italic)
            o.insert(QStringLiteral("italic"), true);
    }
    if (kind == Shape) {
        o.insert(QStringLiteral("shape"), shape);
        o.insert(QStringLiteral("fill"), fill);
    }
    return o;
}

// Never fails: an empty object gives a frame of 50 by 50 mm with an empty id. Dropping layers
// without an id is left to AlbumSpread::fromBytes(). Fields are read whatever the kind is, so one
// that the kind does not use is kept if the JSON has it.
AlbumLayer AlbumLayer::fromJson(const QJsonObject& o)
{
    AlbumLayer l;
    l.id = stringOr(o, kId);
    const QString type = stringOr(o, QStringLiteral("type"));
    // An unknown or missing type becomes a frame rather than an error.
    l.kind = type == QLatin1String("text") ? Text : type == QLatin1String("shape") ? Shape : Frame;

    const QJsonValue rectValue = o.value(QStringLiteral("rect"));
    const QJsonArray r = rectValue.toArray();
    // Only an array of exactly four is used, and each bad element is then repaired by itself: [10,
    // 20, -5, "x"] keeps the position 10, 20 and gets kMinSideMm for both sides. The position has
    // no limits, so a layer may lie off the page.
    if (rectValue.isArray() && r.size() == 4) {
        l.rect = QRectF(finiteOr(r[0], 0), finiteOr(r[1], 0),
                        std::max(kMinSideMm, finiteOr(r[2], kMinSideMm)),
                        std::max(kMinSideMm, finiteOr(r[3], kMinSideMm)));
    } else {
        l.rect = QRectF(0, 0, 50, 50);
    }

    // fmod keeps the sign, so 450 becomes 90 and -450 becomes -90, and the result lies strictly
    // between -360 and 360. For -360 it gives -0.0, which the next test turns into plain zero.
    l.rotation = std::fmod(numberOr(o, QStringLiteral("rotation"), 0), 360.0);
    if (l.rotation == 0)
        l.rotation = 0; // no negative zero
    l.opacity = std::clamp(numberOr(o, QStringLiteral("opacity"), 1), 0.0, 1.0);
    l.asset = stringOr(o, QStringLiteral("asset"));
    l.imageScale = std::clamp(numberOr(o, QStringLiteral("imageScale"), 1), 1.0, 10.0);
    const QJsonValue offsetValue = o.value(QStringLiteral("imageOffset"));
    const QJsonArray off = offsetValue.toArray();
    // Anything but a pair leaves the offset a new layer starts with; in a pair, each bad number
    // becomes 0 by itself.
    if (offsetValue.isArray() && off.size() == 2)
        l.imageOffset = QPointF(std::clamp(finiteOr(off[0], 0), -1.0, 1.0),
                                std::clamp(finiteOr(off[1], 0), -1.0, 1.0));
    l.imageAngle = std::clamp(numberOr(o, QStringLiteral("imageAngle"), 0), -45.0, 45.0);
    l.cornerRadius = std::max(0.0, numberOr(o, QStringLiteral("cornerRadius"), 0));
    l.borderWidth = std::max(0.0, numberOr(o, QStringLiteral("borderWidth"), 0));
    l.borderColor = stringOr(o, QStringLiteral("borderColor"), QStringLiteral("#ffffff"));
    l.text = stringOr(o, QStringLiteral("text"));
    l.font = stringOr(o, QStringLiteral("font"));
    l.fontSize = std::clamp(numberOr(o, QStringLiteral("fontSize"), 18), kMinFontSize, kMaxFontSize);
    l.color = stringOr(o, QStringLiteral("color"), QStringLiteral("#222222"));
    const QString align = stringOr(o, QStringLiteral("align"));
    l.align = (align == QLatin1String("right") || align == QLatin1String("center")) ? align
                                                                                    : QStringLiteral("left");
    l.bold = o.value(QStringLiteral("bold")).toBool(false);
    l.italic = o.value(QStringLiteral("italic")).toBool(false);
    l.shape = stringOr(o, QStringLiteral("shape")) == QLatin1String("ellipse") ? QStringLiteral("ellipse")
                                                                               : QStringLiteral("rect");
    l.fill = stringOr(o, QStringLiteral("fill"), QStringLiteral("#d8d4cc"));
    return l;
}

// Compares the fields of every kind, also those the layer's own kind does not use. The offset is
// compared by coordinate because QPointF's == takes nearly equal points as the same, which would
// hide a very small shift of the picture.
bool AlbumLayer::operator==(const AlbumLayer& o) const
{
    return id == o.id && kind == o.kind && rect == o.rect && rotation == o.rotation
        && opacity == o.opacity && asset == o.asset && imageScale == o.imageScale
        && imageOffset.x() == o.imageOffset.x() && imageOffset.y() == o.imageOffset.y()
        && imageAngle == o.imageAngle && cornerRadius == o.cornerRadius
        && borderWidth == o.borderWidth && borderColor == o.borderColor && text == o.text
        && font == o.font && fontSize == o.fontSize && color == o.color && align == o.align
        && bold == o.bold && italic == o.italic && shape == o.shape && fill == o.fill;
}

// Element by element: QList's own comparison treats shared data as equal,
// which would make a layer holding NaN equal to itself.
template <typename T>
static bool sameElements(const QList<T>& a, const QList<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

namespace {
// The order x, y, width, height is the one readRect() expects.
QJsonArray rectArray(const QRectF& r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// Four finite numbers, or nothing.
bool readRect(const QJsonValue& v, QRectF* out)
{
    // A value that is not an array gives an empty one here and fails the size test.
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        return false;
    // Gathered here first, so that out keeps its old value when a later number turns out bad.
    double n[4];
    for (int i = 0; i < 4; ++i) {
        if (!a[i].isDouble() || !std::isfinite(a[i].toDouble()))
            return false;
        n[i] = a[i].toDouble();
    }
    *out = QRectF(n[0], n[1], n[2], n[3]);
    return true;
}

// By coordinate, since QRectF's == accepts small differences; here the slightest change counts.
bool sameRect(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// The frames' order counts: the same frames listed in another order make a different layout.
bool sameLayout(const LayoutMemory::Layout& a, const LayoutMemory::Layout& b)
{
    if (a.facing != b.facing || a.aspect != b.aspect || a.templateId != b.templateId
        || a.frames.size() != b.frames.size())
        return false;
    for (qsizetype i = 0; i < a.frames.size(); ++i)
        if (a.frames[i].first != b.frames[i].first
            || !sameRect(a.frames[i].second, b.frames[i].second))
            return false;
    return true;
}

// Asset, side, gap and along are compared even where known is false, though toJson() does not
// write them then.
bool sameBeside(const LayoutMemory::Beside& a, const LayoutMemory::Beside& b)
{
    return a.layerId == b.layerId && a.known == b.known && a.asset == b.asset && a.side == b.side
        && a.gap == b.gap && a.along == b.along && sameRect(a.origin, b.origin)
        && sameRect(a.placed, b.placed);
}
} // namespace

// known has no key of its own: an entry in "beside" that has an "asset" is a known one, and
// fromJson() reads it back from that.
QJsonObject LayoutMemory::toJson() const
{
    QJsonArray laid;
    for (const Layout& l : layouts) {
        QJsonArray frames;
        for (const auto& [asset, rect] : l.frames)
            frames.append(QJsonObject{{QStringLiteral("asset"), asset},
                                      {QStringLiteral("rect"), rectArray(rect)}});
        laid.append(QJsonObject{{QStringLiteral("facing"), l.facing},
                                {QStringLiteral("aspect"), l.aspect},
                                {QStringLiteral("template"), l.templateId},
                                {QStringLiteral("frames"), frames}});
    }
    QJsonArray beside;
    for (const Beside& b : besides) {
        QJsonObject o{{QStringLiteral("layer"), b.layerId},
                      {QStringLiteral("origin"), rectArray(b.origin)},
                      {QStringLiteral("placed"), rectArray(b.placed)}};
        if (b.known) {
            // Written even when empty, since its presence alone marks the entry as known.
            o.insert(QStringLiteral("asset"), b.asset);
            o.insert(QStringLiteral("side"), b.side);
            o.insert(QStringLiteral("gap"), b.gap);
            o.insert(QStringLiteral("along"), b.along);
        }
        beside.append(o);
    }
    return QJsonObject{{QStringLiteral("layouts"), laid}, {QStringLiteral("beside"), beside}};
}

// Unlike a layer, an entry that cannot be read in full is left out instead of repaired, and the
// others are kept.
LayoutMemory LayoutMemory::fromJson(const QJsonObject& o)
{
    LayoutMemory memory;
    for (const QJsonValue& v : o.value(QStringLiteral("layouts")).toArray()) {
        const QJsonObject lo = v.toObject();
        Layout l;
        l.facing = lo.value(QStringLiteral("facing")).toBool(false);
        l.aspect = numberOr(lo, QStringLiteral("aspect"), 0);
        l.templateId = stringOr(lo, QStringLiteral("template"));
        // A missing or unreadable aspect has become 0 above, so it fails here together with a
        // negative one.
        bool whole = l.aspect > 0;
        for (const QJsonValue& f : lo.value(QStringLiteral("frames")).toArray()) {
            QRectF rect;
            // Once whole is false, readRect() is no longer called; the remaining frames are still
            // appended, but the layout is then thrown away. One bad rectangle among five thus
            // loses all five frames. A layout with no frames passes if its aspect is above 0.
            whole = whole && readRect(f.toObject().value(QStringLiteral("rect")), &rect);
            l.frames.append({stringOr(f.toObject(), QStringLiteral("asset")), rect});
        }
        if (whole)
            memory.layouts.append(l);
    }
    for (const QJsonValue& v : o.value(QStringLiteral("beside")).toArray()) {
        const QJsonObject bo = v.toObject();
        Beside b;
        b.layerId = stringOr(bo, QStringLiteral("layer"));
        // The layer's id and both rectangles are required; the placement details below are
        // optional.
        if (b.layerId.isEmpty() || !readRect(bo.value(QStringLiteral("origin")), &b.origin)
            || !readRect(bo.value(QStringLiteral("placed")), &b.placed))
            continue;
        b.known = bo.value(QStringLiteral("asset")).isString();
        if (b.known) {
            b.asset = stringOr(bo, QStringLiteral("asset"));
            // The fraction is cut off before the range is applied: 2.9 gives 2, 7 gives 3 and -1
            // gives 0.
            b.side = std::clamp(int(numberOr(bo, QStringLiteral("side"), 0)), 0, 3);
            b.gap = numberOr(bo, QStringLiteral("gap"), 0);
            b.along = numberOr(bo, QStringLiteral("along"), 0);
        }
        memory.besides.append(b);
    }
    return memory;
}

bool LayoutMemory::operator==(const LayoutMemory& o) const
{
    if (layouts.size() != o.layouts.size() || besides.size() != o.besides.size())
        return false;
    for (qsizetype i = 0; i < layouts.size(); ++i)
        if (!sameLayout(layouts[i], o.layouts[i]))
            return false;
    for (qsizetype i = 0; i < besides.size(); ++i)
        if (!sameBeside(besides[i], o.besides[i]))
            return false;
    return true;
}

bool AlbumSpread::operator==(const AlbumSpread& o) const
{
    return id == o.id && background == o.background && sameElements(layers, o.layers)
        && layoutMemory == o.layoutMemory;
}

// The first layer with the id, or -1. Spreads read by fromBytes() hold each id once.
int AlbumSpread::indexOf(const QString& layerId) const
{
    for (int i = 0; i < layers.size(); ++i)
        if (layers[i].id == layerId)
            return i;
    return -1;
}

// The spread's own id is not in the bytes: whoever stores them must keep it and hand it to
// fromBytes(). The layers' order in the array is their order in the list.
QByteArray AlbumSpread::toBytes() const
{
    QJsonArray array;
    for (const AlbumLayer& l : layers)
        array.append(l.toJson());
    QJsonObject o;
    // fromBytes() refuses any other number here, so raising it makes the spread unreadable until
    // the reader accepts the new one.
    o.insert(QStringLiteral("v"), 1);
    o.insert(QStringLiteral("background"), background);
    o.insert(QStringLiteral("layers"), array);
    // Only where there is one, so that a spread never laid out keeps the form older files have.
    if (!layoutMemory.isEmpty())
        o.insert(QStringLiteral("layoutMemory"), layoutMemory.toJson());
    return json::compact(o);
}

// When the bytes cannot be read, the result has the id and otherwise a new spread's values, and
// *ok is false. ok may be null, but then the caller cannot tell such a spread from one that is
// really empty.
AlbumSpread AlbumSpread::fromBytes(const QString& id, const QByteArray& bytes, bool* ok)
{
    AlbumSpread s;
    s.id = id;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Can be read before the checks: a failed parse or a top-level array gives an empty object,
    // and so an undefined version.
    const QJsonValue version = doc.object().value(QStringLiteral("v"));
    const bool readable = error.error == QJsonParseError::NoError && doc.isObject()
        && version.isDouble() && version.toDouble() == 1;
    if (ok)
        *ok = readable;
    if (!readable)
        return s;
    const QJsonObject top = doc.object();
    s.background = stringOr(top, QStringLiteral("background"), QStringLiteral("#ffffff"));
    QSet<QString> seen;
    for (const QJsonValue& v : top.value(QStringLiteral("layers")).toArray()) {
        AlbumLayer l = AlbumLayer::fromJson(v.toObject());
        // The first layer with an id wins: of a, b, a the last is dropped. Array entries that are
        // not objects arrive here with an empty id and go the same way.
        if (l.id.isEmpty() || seen.contains(l.id))
            continue;
        seen.insert(l.id);
        s.layers.append(l);
    }
    // A spread without the key reads an empty object and gets an empty memory, which toBytes()
    // leaves out again.
    s.layoutMemory = LayoutMemory::fromJson(top.value(QStringLiteral("layoutMemory")).toObject());
    return s;
}

// Only frames that hold a photograph count, and one placed in several frames appears once. Assets
// named only in a spread's layout memory are not included.
QSet<QString> Album::usedAssetIds() const
{
    QSet<QString> ids;
    for (const AlbumSpread& s : spreads)
        for (const AlbumLayer& l : s.layers)
            if (l.kind == AlbumLayer::Frame && !l.asset.isEmpty())
                ids.insert(l.asset);
    return ids;
}

bool Album::operator==(const Album& o) const
{
    return id == o.id && name == o.name && pageWidthMm == o.pageWidthMm
        && pageHeightMm == o.pageHeightMm && dpi == o.dpi && spread == o.spread
        && bleedMm == o.bleedMm && safeMm == o.safeMm && gutterMm == o.gutterMm && kind == o.kind
        && slides == o.slides && sameElements(spreads, o.spreads);
}

// Asks only for positive, finite sides; the page limits that fromSettings() applies through
// pageSideFits() are not tested here.
bool AlbumSpec::isValid() const
{
    // Written so that a NaN fails both size tests.
    return widthMm > 0 && heightMm > 0 && std::isfinite(widthMm) && std::isfinite(heightMm)
        && dpi >= kMinDpi && dpi <= kMaxDpi;
}

QString AlbumSpec::pageLimitsRefusal()
{
    return QStringLiteral("A page must be between 20 and 3000 mm on each side.");
}

// Names the size this spec holds as the one now in force, so call it on the spec that supplies the
// replacement, as fromSettings() does with the defaults.
QString AlbumSpec::pageReplacement() const
{
    return QStringLiteral("page size (now %1 × %2 mm)")
        .arg(generalNumber(widthMm), generalNumber(heightMm));
}

// fromSettings() looks up these same keys, so a key renamed in one place only would silently read
// as its default.
QList<std::pair<QString, QString>> AlbumSpec::toSettings() const
{
    return {
        {QStringLiteral("album.width_mm"), generalNumber(widthMm)},
        {QStringLiteral("album.height_mm"), generalNumber(heightMm)},
        {QStringLiteral("album.unit"), unit},
        {QStringLiteral("album.dpi"), QString::number(dpi)},
        {QStringLiteral("album.spread"), spread ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("album.gap_mm"), generalNumber(gapMm)},
        {QStringLiteral("album.border_mm"), generalNumber(borderMm)},
        {QStringLiteral("album.border_color"), borderColor},
        {QStringLiteral("album.layout_filter"), layoutFilter},
        {QStringLiteral("album.background"), background},
    };
}

// A missing key takes its default without a word; replaced, which may be null, gets a phrase for
// each page size, resolution, spacing or border that had to be swapped for the default.
AlbumSpec AlbumSpec::fromSettings(const QHash<QString, QString>& settings, QStringList* replaced)
{
    const AlbumSpec defaults;
    AlbumSpec spec;
    const auto text = [&](const char* key, const QString& fallback) {
        return settings.value(QLatin1String(key), fallback);
    };
    const auto number = [&](const char* key, double fallback) {
        const auto it = settings.constFind(QLatin1String(key));
        if (it == settings.constEnd())
            return fallback;
        bool ok = false;
        const double v = it->toDouble(&ok);
        return ok ? v : 0.0;
    };
    const auto replace = [&](const QString& what) {
        if (replaced)
            replaced->append(what);
    };

    // The album size dialog's limits: a page size or resolution outside them
    // would make every later save of the album fail, or lay it out on an
    // endless page.
    spec.widthMm = number("album.width_mm", defaults.widthMm);
    spec.heightMm = number("album.height_mm", defaults.heightMm);
    // Both sides are replaced even if only one is out of range, so that a stored side is never
    // paired with a default one: 5000 by 200 gives the default page, not a mixture, and a single
    // message.
    if (!pageSideFits(spec.widthMm) || !pageSideFits(spec.heightMm)) {
        spec.widthMm = defaults.widthMm;
        spec.heightMm = defaults.heightMm;
        replace(defaults.pageReplacement());
    }
    spec.unit = text("album.unit", defaults.unit);
    {
        const auto it = settings.constFind(QStringLiteral("album.dpi"));
        if (it != settings.constEnd()) {
            bool ok = false;
            const int v = it->toInt(&ok);
            // Text that is no whole number, such as "200.5", becomes 0 so that the range test
            // below replaces and reports it. Without the key, dpi keeps the value a new spec has.
            spec.dpi = ok ? v : 0;
        }
        if (spec.dpi < kMinDpi || spec.dpi > kMaxDpi) {
            spec.dpi = defaults.dpi;
            replace(QStringLiteral("resolution (now %1 dpi)").arg(defaults.dpi));
        }
    }
    {
        const auto it = settings.constFind(QStringLiteral("album.spread"));
        // Only "1" means true; any other text, "true" included, reads as false.
        if (it != settings.constEnd())
            spec.spread = *it == QLatin1String("1");
    }
    spec.gapMm = number("album.gap_mm", defaults.gapMm);
    // A negative spacing is finite and so is kept as stored.
    if (!std::isfinite(spec.gapMm)) {
        spec.gapMm = defaults.gapMm;
        replace(QStringLiteral("spacing (now each layout's own)"));
    }
    const double border = number("album.border_mm", defaults.borderMm);
    // The comparison is false for NaN as well, so NaN and negative widths become 0 here without a
    // message, and only an infinite one reaches the test below.
    spec.borderMm = border > 0 ? border : 0;
    if (!std::isfinite(spec.borderMm)) {
        spec.borderMm = defaults.borderMm;
        replace(QStringLiteral("border (now none)"));
    }
    spec.borderColor = text("album.border_color", defaults.borderColor);
    const QString filter = text("album.layout_filter", defaults.layoutFilter);
    // An unknown filter becomes "all" without being reported.
    spec.layoutFilter = (filter == QLatin1String("no-square") || filter == QLatin1String("ratio-3-2"))
        ? filter
        : QStringLiteral("all");
    spec.background = text("album.background", defaults.background);
    return spec;
}

} // namespace brevo
