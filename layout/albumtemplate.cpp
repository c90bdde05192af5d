/*
 * Reads and writes album templates as JSON and counts the photographs and texts they hold. Reading
 * runs from bytes through a JSON document to a checked AlbumTemplate: fromBytes reports syntax
 * errors, then fromJson goes through the fields and stops at the first fault with a message for
 * the user. Writing runs the other way, toBytes over toJson, with slotJson for the free layers.
 * The order of the checks matters: the name is settled before messages quote it, and the kind of
 * canvas before block areas are judged by it.
 */
#include "albumtemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <cmath>

namespace brevo
{

namespace
{
// A name over its limit is refused, while category and author are cut to theirs.
constexpr int kMaxName = templatelimits::kName;
constexpr int kMaxCategory = templatelimits::kCategory;
constexpr int kMaxAuthor = 120;
constexpr double kMaxMargin = 200;
constexpr double kMaxSpacing = 100;
using templatelimits::kBoxReach;
using templatelimits::kMinBox;
// Font scales are fractions of the page height, so this allows letters up to five pages high.
constexpr double kMaxFontScale = 5;
// Used when a text slot gives no number: on a page 300 units high the text is 21 units high.
constexpr double kDefaultFontScale = 0.07;
// One budget for the photo cells of blocks and the slots together: blocks with 40 cells leave room
// for 20 slots.
constexpr int kMaxLayers = 60;

// Keys of a layer that belong to one placed layer, not to its design.
const char* const kPlacedKeys[] = {"id", "rect", "asset", "imageScale", "imageOffset", "fontSize"};

// A value of another type counts as missing, so the string "12" yields the fallback. A number out
// of range comes through unchanged, and the caller has to check it.
double numberOr(const QJsonValue& v, double fallback)
{
    return v.isDouble() ? v.toDouble() : fallback;
}

// Both ends are included. NaN and the infinities fail here, so a caller needs no separate test for
// them.
bool within(double v, double low, double high)
{
    return std::isfinite(v) && v >= low && v <= high;
}

// Starts from the layer's own JSON, strips what ties it to one placement, and adds the relative
// box and font scale in place of the absolute rect and fontSize.
QJsonObject slotJson(const TemplateSlot& slot)
{
    QJsonObject o = slot.layer.toJson();
    for (const char* key : kPlacedKeys)
        o.remove(QLatin1String(key));
    // The order x, y, width, height is the one fromJson reads back.
    o.insert(QStringLiteral("box"),
             QJsonArray{slot.box.x(), slot.box.y(), slot.box.width(), slot.box.height()});
    if (slot.layer.kind == AlbumLayer::Text) o.insert(QStringLiteral("fontScale"), slot.fontScale);
    return o;
}

// A message about the named template.
QString named(const QString& text, const QString& name)
{
    return text.arg(name);
}
} // namespace

// Adds the cells of all blocks to the slots that are frames; text and shape slots do not count.
int AlbumTemplate::photoCount() const
{
    int count = 0;
    for (const TemplateBlock& block : blocks)
        count += block.layout.photoCount();
    for (const TemplateSlot& slot : slotList)
        count += slot.layer.kind == AlbumLayer::Frame ? 1 : 0;
    return count;
}

// Only slots are searched, because blocks hold nothing but photo cells.
int AlbumTemplate::textCount() const
{
    int count = 0;
    for (const TemplateSlot& slot : slotList)
        count += slot.layer.kind == AlbumLayer::Text ? 1 : 0;
    return count;
}

// Empty optional parts are left out. Margin, spacing and clearGutter are written only together
// with blocks, since they shape the cells; a template of slots alone therefore reads back with the
// defaults 12, 4 and true.
QJsonObject AlbumTemplate::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("format"), QStringLiteral("brevolinta.template"));
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("category"), category);
    if (!author.isEmpty()) o.insert(QStringLiteral("author"), author);
    o.insert(QStringLiteral("canvas"), spread ? QStringLiteral("spread") : QStringLiteral("page"));
    if (!background.isEmpty()) o.insert(QStringLiteral("background"), background);
    if (!blocks.isEmpty()) {
        // The key holds either the word or a number. The flag wins, so the numeric margin is not
        // stored while it is set.
        o.insert(QStringLiteral("margin"),
                 marginIsBleed ? QJsonValue(QStringLiteral("bleed")) : QJsonValue(margin));
        o.insert(QStringLiteral("spacing"), spacing);
        o.insert(QStringLiteral("clearGutter"), clearGutter);
        QJsonArray list;
        for (const TemplateBlock& block : blocks)
            list.append(QJsonObject{{QStringLiteral("area"), block.area},
                                    {QStringLiteral("layout"), block.layout.toText()}});
        o.insert(QStringLiteral("blocks"), list);
    }
    if (!slotList.isEmpty()) {
        QJsonArray list;
        for (const TemplateSlot& slot : slotList)
            list.append(slotJson(slot));
        o.insert(QStringLiteral("slots"), list);
    }
    return o;
}

QByteArray AlbumTemplate::toBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

Result<AlbumTemplate> AlbumTemplate::fromJson(const QJsonObject& o)
{
    using R = Result<AlbumTemplate>;
    // Checked before anything else, so that unrelated JSON gets this message and not a complaint
    // about a missing name or version.
    if (o.value(QStringLiteral("format")).toString() != QLatin1String("brevolinta.template") ||
        !o.value(QStringLiteral("format")).isString())
        return R::failure(QStringLiteral("This is not a Brevolinta template."));

    const QJsonValue versionValue = o.value(QStringLiteral("version"));
    const double version = versionValue.toDouble(0);
    // Only a whole JSON number will do: 1.5 and the string "1" both count as no version, as does
    // 0, while 2 is reported as coming from a newer program.
    const bool integral =
        versionValue.isDouble() && std::isfinite(version) && version == std::floor(version);
    if (!integral || version < 1) return R::failure(QStringLiteral("The template has no version."));
    if (version > 1)
        return R::failure(
            QStringLiteral("The template was made by a newer version of Brevolinta."));

    AlbumTemplate t;
    t.id = o.value(QStringLiteral("id")).toString().trimmed();
    // Trimmed before the tests, so a name of spaces alone counts as missing and outer spaces do
    // not use up the length.
    t.name = o.value(QStringLiteral("name")).toString().trimmed();
    if (t.name.isEmpty()) return R::failure(QStringLiteral("The template has no name."));
    if (t.name.size() > kMaxName)
        return R::failure(QStringLiteral("The template's name is too long."));
    t.category = o.value(QStringLiteral("category")).toString().trimmed().left(kMaxCategory);
    t.author = o.value(QStringLiteral("author")).toString().trimmed().left(kMaxAuthor);
    const QString& name = t.name;

    // Comparing JSON values checks type and text at once; a missing key matches neither word and
    // is refused.
    const QJsonValue canvas = o.value(QStringLiteral("canvas"));
    if (canvas != QJsonValue(QStringLiteral("spread")) &&
        canvas != QJsonValue(QStringLiteral("page")))
        return R::failure(
            named(QStringLiteral("\"%1\": canvas must be \"spread\" or \"page\"."), name));
    t.spread = canvas.toString() == QLatin1String("spread");
    t.background = o.value(QStringLiteral("background")).toString();

    const QJsonValue margin = o.value(QStringLiteral("margin"));
    // A string is accepted only as the word "bleed", so a margin written as "12" is an error,
    // whereas a missing margin takes the default of 12.
    if (margin.isString()) {
        if (margin.toString() != QLatin1String("bleed"))
            return R::failure(named(
                QStringLiteral("\"%1\": margin must be a number of millimetres or \"bleed\"."),
                name));
        t.marginIsBleed = true;
        t.margin = 0;
    } else {
        t.margin = numberOr(margin, 12);
        if (!within(t.margin, 0, kMaxMargin))
            return R::failure(
                named(QStringLiteral("\"%1\": margin must be between 0 and 200 mm."), name));
    }
    t.spacing = numberOr(o.value(QStringLiteral("spacing")), 4);
    if (!within(t.spacing, 0, kMaxSpacing))
        return R::failure(
            named(QStringLiteral("\"%1\": spacing must be between 0 and 100 mm."), name));
    const QJsonValue gutter = o.value(QStringLiteral("clearGutter"));
    // Only a real boolean can switch this off; 0 or the string "false" leaves it on.
    t.clearGutter = gutter.isBool() ? gutter.toBool() : true;

    const QString canvasWord = canvas.toString();
    const QStringList allowed =
        t.spread
            ? QStringList{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("spread")}
            : QStringList{QStringLiteral("page")};
    // Layers are counted as they are read, so that a template of thousands
    // stops at the first one over.
    qsizetype layers = 0;
    const auto tooMany = [&] {
        // Both values go into one arg() call, which fills the places in a single pass, so a "%2"
        // inside the template's name is not mistaken for a place to fill.
        return R::failure(QStringLiteral("\"%1\" has more than %2 layers.")
                              .arg(name, QString::number(kMaxLayers)));
    };
    QSet<QString> used;
    // A missing key gives an empty array and so no blocks, which is no error yet: the template may
    // consist of slots. The last check refuses one that has neither.
    for (const QJsonValue& v : o.value(QStringLiteral("blocks")).toArray()) {
        const QJsonObject b = v.toObject();
        TemplateBlock block;
        block.area = b.value(QStringLiteral("area")).toString();
        if (!allowed.contains(block.area))
            return R::failure(
                QStringLiteral("\"%1\": a block's area is \"%2\"; a %3 template allows %4.")
                    .arg(name, block.area, canvasWord,
                         t.spread ? QStringLiteral("spread, left or right")
                                  : QStringLiteral("page")));
        // Two blocks on the same area would lay their cells over each other.
        if (used.contains(block.area))
            return R::failure(
                QStringLiteral("\"%1\": the area \"%2\" is used twice.").arg(name, block.area));
        used.insert(block.area);
        const Result<TemplateNode> layout =
            TemplateNode::fromText(b.value(QStringLiteral("layout")).toString());
        if (!layout.ok())
            return R::failure(QStringLiteral("\"%1\": %2.").arg(name, layout.status.message));
        block.layout = *layout.value;
        layers += block.layout.photoCount();
        if (layers > kMaxLayers) return tooMany();
        t.blocks.append(block);
    }
    // The spread covers both pages, so it would overlap a left or right block. Tested after the
    // loop, because the spread block may come before or after the others.
    if (used.contains(QStringLiteral("spread")) && t.blocks.size() > 1)
        return R::failure(
            named(QStringLiteral(
                      "\"%1\": a block covering the spread cannot be combined with page blocks."),
                  name));

    for (const QJsonValue& v : o.value(QStringLiteral("slots")).toArray()) {
        // Counts this slot before reading it: after 58 photo cells two slots pass and the third is
        // refused.
        if (++layers > kMaxLayers) return tooMany();
        const QJsonObject s = v.toObject();
        const QJsonValue type = s.value(QStringLiteral("type"));
        // Tested on the raw JSON, before AlbumLayer::fromJson turns the slot into a layer.
        if (type != QJsonValue(QStringLiteral("frame")) &&
            type != QJsonValue(QStringLiteral("text")) &&
            type != QJsonValue(QStringLiteral("shape")))
            return R::failure(
                named(QStringLiteral("\"%1\": a slot's type must be frame, text or shape."), name));
        TemplateSlot slot;
        slot.layer = AlbumLayer::fromJson(s);
        const QJsonValue boxValue = s.value(QStringLiteral("box"));
        const QJsonArray box = boxValue.toArray();
        if (!boxValue.isArray() || box.size() != 4)
            return R::failure(
                named(QStringLiteral("\"%1\": a slot needs a box of four numbers."), name));
        // NaN marks an entry that is not a number, and the finite test below then refuses it. A
        // default of 0 would pass for a real coordinate.
        const double nan = std::nan("");
        const double x = box[0].toDouble(nan), y = box[1].toDouble(nan);
        const double w = box[2].toDouble(nan), h = box[3].toDouble(nan);
        const bool finite =
            std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h);
        // Each edge may lie up to kBoxReach beyond the canvas: x = -0.2 with width 1.4 ends at 1.2
        // and passes, but width 1.5 ends at 1.3 and fails. Both sides must be strictly larger than
        // kMinBox.
        if (!finite || !(w > kMinBox) || !(h > kMinBox) || x < -kBoxReach || y < -kBoxReach ||
            x + w > 1 + kBoxReach || y + h > 1 + kBoxReach)
            return R::failure(named(
                QStringLiteral("\"%1\": a slot's box lies outside the canvas or has no size."),
                name));
        slot.box = QRectF(x, y, w, h);
        if (slot.layer.kind == AlbumLayer::Text) {
            slot.fontScale = numberOr(s.value(QStringLiteral("fontScale")), kDefaultFontScale);
            if (!std::isfinite(slot.fontScale) || !(slot.fontScale > 0) ||
                slot.fontScale > kMaxFontScale)
                return R::failure(named(
                    QStringLiteral("\"%1\": a text slot's fontScale must be above 0."), name));
        }
        t.slotList.append(slot);
    }

    if (t.blocks.isEmpty() && t.slotList.isEmpty())
        return R::failure(
            named(QStringLiteral("\"%1\" is empty: it has no blocks and no slots."), name));
    return R::success(t);
}

// Only the syntax is checked here; the meaning of the fields is left to fromJson.
Result<AlbumTemplate> AlbumTemplate::fromBytes(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Result<AlbumTemplate>::failure(
            QStringLiteral("The template cannot be read: %1.").arg(error.errorString()));
    // A well-formed document that is no object has no parser error to show.
    if (!doc.isObject())
        return Result<AlbumTemplate>::failure(
            QStringLiteral("The template cannot be read: the document is not an object."));
    return fromJson(doc.object());
}

} // namespace brevo
