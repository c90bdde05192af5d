/*
 * Checks the layout templates end to end with Qt Test: notation text is parsed into TemplateNode
 * trees, JSON is read into AlbumTemplate and written back, templates are resolved to millimetre
 * rectangles and applied to spreads, and spreads are saved as templates. The helpers at the top
 * build small templates, albums and spreads, so a data row states just what differs from a plain
 * case. Refusals are compared by their full message in most tables, so rewording a message means
 * changing its row here. The two random tests use fixed seeds and check invariants rather than
 * exact results.
 */
#include "albumops.h"
#include "skips.h"
#include "templates.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace brevo;

// Qt Test carries each data column in a QVariant, so the types that serve as columns in the tables
// below have to be known to the meta-type system.
Q_DECLARE_METATYPE(brevo::Album)
Q_DECLARE_METATYPE(brevo::AlbumTemplate)
Q_DECLARE_METATYPE(QList<brevo::AlbumLayer>)

namespace
{
// Each round wraps the text so far as the first part of a new cut, so the depth equals the
// argument: 0 gives P, 2 gives H(H(P,P),P). The innermost P is therefore the first P in the text,
// which the row for nine cuts relies on.
QString nested(int cuts)
{
    QString text = QStringLiteral("P");
    for (int i = 0; i < cuts; ++i)
        text = QStringLiteral("H(%1,P)").arg(text);
    return text;
}

QString failure(const QString& message, int at, const QString& text)
{
    // The three-string form of arg fills all places in one pass, so a percent sign inside the
    // layout text would not be taken for another place marker.
    return QStringLiteral("%1 (at character %2 of \"%3\")").arg(message, QString::number(at), text);
}
QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// A two-page template with the given members replaced; null removes a member.
QJsonObject pair(const QJsonObject& patch)
{
    // The base is accepted as it stands, so a row that patches one member is refused for that
    // member alone. It leaves out margin, spacing, clearGutter and slots, which lets the tests of
    // defaults start from here too.
    QJsonObject o = object(R"({"format": "brevolinta.template", "version": 1, "id": "t1",
        "name": "Pair", "category": "Tests", "canvas": "spread",
        "blocks": [{"area": "left", "layout": "P"}, {"area": "right", "layout": "P"}]})");
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        // Null serves as the removal mark, so a patch cannot put a JSON null at the top level.
        // Nested nulls pass through unchanged.
        if (it.value().isNull())
            o.remove(it.key());
        else
            o.insert(it.key(), it.value());
    }
    return o;
}

QJsonArray frameSlots(int count)
{
    // The slots share one small box at the origin; they are there to be counted, and overlapping
    // does not stop a template from being read.
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(object(R"({"type": "frame", "box": [0, 0, 0.1, 0.1]})"));
    return list;
}

QJsonObject textSlot(const QJsonValue& fontScale)
{
    QJsonObject slot = object(R"({"type": "text", "box": [0, 0, 0.5, 0.2], "text": "Title"})");
    // An undefined value leaves the member out. A default QJsonValue is null, not undefined, so
    // textSlot({}) writes an explicit null, which the reader is expected to treat like a missing
    // scale.
    if (!fontScale.isUndefined()) slot.insert(QStringLiteral("fontScale"), fontScale);
    return slot;
}
Album pages(double width, double height, bool facing)
{
    // The album's other settings stay as the reference album has them. The width is that of one
    // page, so 250 with facing pages gives a canvas 500 mm wide.
    Album album = templates::referenceAlbum(facing);
    album.pageWidthMm = width;
    album.pageHeightMm = height;
    return album;
}

AlbumTemplate blocks(bool spread, const QList<std::pair<QString, QString>>& areas,
                     double margin = 12, double spacing = 4)
{
    // The parsed layout is dereferenced without a check, so callers must pass notation that
    // parses. An empty area list gives a template without blocks, ready for slots to be added;
    // clearGutter and the background keep their defaults.
    AlbumTemplate t;
    t.id = QStringLiteral("t");
    t.name = QStringLiteral("Plan");
    t.spread = spread;
    t.margin = margin;
    t.spacing = spacing;
    for (const auto& [area, layout] : areas)
        t.blocks.append({area, *TemplateNode::fromText(layout).value});
    return t;
}

TemplateSlot slotAt(AlbumLayer::Kind kind, const QRectF& box)
{
    // The layer is made with an empty rectangle because its place comes from the box, given as
    // fractions of the canvas. A text slot gets scale 0.07, the same value the reader falls back
    // to; the other kinds carry 0.
    TemplateSlot slot;
    slot.box = box;
    slot.layer = kind == AlbumLayer::Text    ? albumops::makeText({}, QStringLiteral("Title"))
                 : kind == AlbumLayer::Shape ? albumops::makeShape({}, QStringLiteral("rect"))
                                             : albumops::makeFrame({});
    slot.fontScale = kind == AlbumLayer::Text ? 0.07 : 0;
    return slot;
}

QList<QRectF> rects(const QList<AlbumLayer>& layers)
{
    QList<QRectF> out;
    for (const AlbumLayer& layer : layers)
        out.append(layer.rect);
    return out;
}

// A spread holding one frame per asset id, plus a caption that applying drops.
AlbumSpread photographs(const QStringList& assets)
{
    // The frames come first, in the order of the ids, and the caption last. The rectangles are all
    // alike, since applying a template takes the photographs and not their old places.
    AlbumSpread spread = albumops::makeSpread();
    spread.background = QStringLiteral("#abcdef");
    for (const QString& asset : assets) {
        AlbumLayer frame = albumops::makeFrame(QRectF(0, 0, 50, 50));
        frame.asset = asset;
        spread.layers.append(frame);
    }
    spread.layers.append(albumops::makeText(QRectF(0, 0, 50, 10), QStringLiteral("Caption")));
    return spread;
}

QStringList assetsOf(const AlbumSpread& spread)
{
    // The order is that of the layers, and an empty frame would contribute an empty string, so a
    // comparison also notices frames left unfilled.
    QStringList out;
    for (const AlbumLayer& layer : spread.layers)
        if (layer.kind == AlbumLayer::Frame) out.append(layer.asset);
    return out;
}
} // namespace

// Qt Test finds the private slots through the meta-object, runs a slot named with _data before its
// namesake, and then calls the namesake once per row. The column names in the table and the names
// fetched in the test must therefore agree in spelling and type. As the class carries Q_OBJECT in
// a source file, the generated moc file has to be included after it.
class TemplatesTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void parseRefusals_data();
    void parseRefusals();
    void canonicalText_data();
    void canonicalText();
    void countsAndNesting();
    void mirrors_data();
    void mirrors();
    void randomTextsKeepInvariants();
    void readsTemplates_data();
    void readsTemplates();
    void readsDefaults();
    void refusesUnreadableBytes();
    void slotsOnlyWritesNoBlockMembers();
    void roundTripKeepsFields();
    void mutatedJsonKeepsInvariants();
    void resolvesCells_data();
    void resolvesCells();
    void refusesSmallPages_data();
    void refusesSmallPages();
    void scalesFontsToThePage_data();
    void scalesFontsToThePage();
    void appliesPhotographsInLayerOrder();
    void matchesShapes_data();
    void matchesShapes();
    void savesSpreads();
    void refusesSpreads_data();
    void refusesSpreads();
    void keysGeometry();
    void matchesFramesByPhotograph_data();
    void matchesFramesByPhotograph();
};

// Positions count from 1. A text that ends too soon is reported one past its last character:
// "H(2:" has four characters and fails at 5.
void TemplatesTest::parseRefusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("at");
    // Part k of such a flat cut begins at character 2k + 1, so the thirteenth begins at 27, the
    // position expected below.
    const QString thirteen =
        QStringLiteral("H(%1)").arg(QStringList(13, QStringLiteral("P")).join(u','));
    // The position tells which element is at fault. Weight errors point at the weight's first
    // character, even when the colon is what is missing, as in "H(2 :P,P)" at 3. A cut with one
    // part is reported just after its closing bracket, so "V(2:P,1:H(P))" fails at 13. Digits and
    // points are read as one run, which makes 1.2.3 a single bad number, while a minus sign starts
    // no weight and is judged as a layout.
    const struct {
        const char* text;
        const char* message;
        int at;
    } rows[] = {
        {"", "The layout ends too early", 1},
        {"P P", "Unexpected text after the layout", 3},
        {"H(P,P))", "Unexpected text after the layout", 7},
        {"H(P)", "A cut needs at least two parts", 5},
        {"V(2:P,1:H(P))", "A cut needs at least two parts", 13},
        {"H(0:P,P)", "A weight must be a number above 0", 3},
        {"H(1000.5:P,P)", "A weight must be a number above 0", 3},
        {"H(1.2.3:P,P)", "A weight must be a number above 0", 3},
        {"H(2 :P,P)", "A weight must be followed by :", 3},
        {"H(2P,P)", "A weight must be followed by :", 3},
        {"H(2", "A weight must be followed by :", 3},
        {"H(2:", "The layout ends too early", 5},
        {"H(", "A weight must be followed by :", 3},
        {"H(P, ", "A weight must be followed by :", 6},
        {"H P", "Expected ( after H", 3},
        {"x", "Expected P, _, H or V", 1},
        {"h(P,P)", "Expected P, _, H or V", 1},
        {"H(P;P)", "Expected , or )", 4},
        {"H(P,P", "Expected , or )", 6},
        {"H(-1:P,P)", "Expected P, _, H or V", 3},
    };
    for (const auto& row : rows)
        QTest::newRow(row.text) << QString::fromUtf8(row.text) << QString::fromUtf8(row.message)
                                << row.at;
    // Refused where the thirteenth part begins, without reading on.
    QTest::newRow("thirteen parts")
        << thirteen << QStringLiteral("A cut may have at most twelve parts") << 27;
    // The innermost P of nine nested cuts stands at level 9.
    const QString nine = nested(9);
    // Nine times the two characters "H(" stand before that P, so its index is 18 and the reported
    // position 19. Eight cuts are the most allowed, as the canonical table shows.
    QTest::newRow("nine cuts") << nine << QStringLiteral("The layout is nested too deeply")
                               << int(nine.indexOf(u'P') + 1);
}

// The whole message is compared, including the position and the quoted text, and a refused parse
// must leave the value empty so that no half-built tree can be used by mistake.
void TemplatesTest::parseRefusals()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, at);
    const Result<TemplateNode> node = TemplateNode::fromText(text);
    QVERIFY(!node.ok());
    QVERIFY(!node.value);
    QCOMPARE(node.status.message, failure(message, at, text));
}

// Canonical text has no blanks, omits weights of 1 and writes other weights with three decimals,
// so 1.61803 becomes 1.618. Twelve parts, eight cuts and a weight of 1000 are accepted here as the
// upper limits.
void TemplatesTest::canonicalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    const QString twelve =
        QStringLiteral("H(%1)").arg(QStringList(12, QStringLiteral("P")).join(u','));
    QTest::newRow("blanks") << "  P  "
                            << "P";
    QTest::newRow("blanks inside") << "H( 2: P , V ( P , P ) )"
                                   << "H(2:P,V(P,P))";
    QTest::newRow("weights of 1") << "V(1:_,6:P,1:_)"
                                  << "V(_,6:P,_)";
    QTest::newRow("three decimals") << "V(1.61803:P,1:P)"
                                    << "V(1.618:P,P)";
    QTest::newRow("leading point") << "H(.5:P,P)"
                                   << "H(0.5:P,P)";
    QTest::newRow("largest weight") << "H(1000:P,P)"
                                    << "H(1000:P,P)";
    QTest::newRow("twelve parts") << twelve << twelve;
    QTest::newRow("eight cuts") << nested(8) << nested(8);
    // Digits and blanks are judged by their Unicode class rather than by ASCII: U+0662 is the
    // Arabic-Indic digit two and prints as 2, and the no-break space, em space and next-line
    // character are skipped like a plain blank.
    QTest::newRow("other digits") << QStringLiteral("H(\u0662:P,P)") << "H(2:P,P)";
    QTest::newRow("unicode blanks") << QStringLiteral("\u00a0H(P,\u2003P)\u0085") << "H(P,P)";
    // Three decimals would turn 0.0001 into 0, which the parser refuses as a weight, so such small
    // weights keep their own digits. From 0.0005 on, rounding gives at least 0.001 and the usual
    // form applies.
    QTest::newRow("tiny weight") << "H(0.0001:P,P)"
                                 << "H(0.0001:P,P)";
    QTest::newRow("tiny weight digits") << "H(0.00012345:P,P)"
                                        << "H(0.00012345:P,P)";
    QTest::newRow("half a thousandth") << "H(0.0005:P,P)"
                                       << "H(0.001:P,P)";
}

// Printing may round a weight, so the tree read back need not equal the first one exactly. What
// has to hold is that the printed text no longer changes after the first printing.
void TemplatesTest::canonicalText()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    const Result<TemplateNode> node = TemplateNode::fromText(text);
    QVERIFY2(node.ok(), qPrintable(node.status.message));
    QCOMPARE(node.value->toText(), canonical);
    // Printing is stable: the canonical text reads back to itself.
    const Result<TemplateNode> again = TemplateNode::fromText(canonical);
    QVERIFY2(again.ok(), qPrintable(again.status.message));
    QCOMPARE(again.value->toText(), canonical);
}

// photoCount counts the P cells and passes over the blank ones, while depth counts cuts along the
// deepest path: V around H gives 2. A default-constructed node is a single photograph, so an unset
// layout still prints as valid notation.
void TemplatesTest::countsAndNesting()
{
    const TemplateNode node = *TemplateNode::fromText(QStringLiteral("V(2:P,1:H(P,_))")).value;
    QCOMPARE(node.photoCount(), 1 + 1);
    QCOMPARE(node.depth(), 2);
    QCOMPARE(TemplateNode::fromText(QStringLiteral("_")).value->photoCount(), 0);
    QCOMPARE(TemplateNode::fromText(nested(8)).value->depth(), 8);
    QCOMPARE(TemplateNode().photoCount(), 1);
    QCOMPARE(TemplateNode().toText(), QStringLiteral("P"));
}

// Mirroring swaps left and right. An H cut reverses its parts and each weight travels with its
// part; a V cut keeps its order from top to bottom, but the parts inside it are mirrored in turn.
// That is why the spiral's outer and inner H cuts turn round while the V between them keeps
// 1.618:P first.
void TemplatesTest::mirrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mirror");
    QTest::newRow("column beside") << "H(2:P,1:V(P,P))"
                                   << "H(V(P,P),2:P)";
    QTest::newRow("symmetric") << "V(2:P,1:H(P,P))"
                               << "V(2:P,H(P,P))";
    QTest::newRow("golden spiral") << "H(1.618:P,1:V(1.618:P,1:H(1.618:P,1:P)))"
                                   << "H(V(1.618:P,H(P,1.618:P)),1.618:P)";
}

void TemplatesTest::mirrors()
{
    QFETCH(QString, text);
    QFETCH(QString, mirror);
    const TemplateNode node = *TemplateNode::fromText(text).value;
    QCOMPARE(node.mirrored().toText(), mirror);
    // Two mirrorings must restore the text, which would fail if weights were reversed without
    // their parts or if nested cuts were skipped.
    QCOMPARE(node.mirrored().mirrored().toText(), node.toText());
}

void TemplatesTest::randomTextsKeepInvariants()
{
    // Texts built from the notation's own characters reach every parser branch.
    const QString alphabet = QStringLiteral("PHV_(),:.0123456789 -x");
    // The fixed seed makes a failure repeat with the same texts on the next run.
    QRandomGenerator random(41);
    // A std::function is used because the lambda calls itself. The root is level 0, so a node
    // inside eight cuts stands at level 8 and is the deepest one allowed.
    std::function<bool(const TemplateNode&, int)> valid = [&](const TemplateNode& n, int level) {
        if (level > 8) return false;
        // A photograph or blank cell must be a leaf. For cuts, the weights have to match the parts
        // in number, because the loop below indexes both lists together.
        if (n.kind != TemplateNode::Cut) return n.parts.isEmpty();
        if (n.parts.size() < 2 || n.parts.size() > 12 || n.weights.size() != n.parts.size())
            return false;
        for (int i = 0; i < n.parts.size(); ++i)
            if (!(n.weights[i] > 0 && n.weights[i] <= 1000) || !valid(n.parts[i], level + 1))
                return false;
        return true;
    };
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int length = random.bounded(1, 40);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(int(alphabet.size())));
        const Result<TemplateNode> node = TemplateNode::fromText(text);
        if (!node.ok()) {
            // The upper bound of bounded is exclusive, so texts have 1 to 39 characters. Most are
            // refused, and then the message must still quote the entire input.
            QVERIFY(node.status.message.endsWith(QStringLiteral(" of \"%1\")").arg(text)));
            continue;
        }
        QVERIFY2(valid(*node.value, 0), qPrintable(text));
        // Whatever was accepted must print to text that parses again, so the second result is
        // dereferenced without a check, and the two printings must agree.
        QCOMPARE(TemplateNode::fromText(node.value->toText()).value->toText(),
                 node.value->toText());
    }
}

// Each row changes one or two members of the accepted base template. An empty message marks a row
// that must be read, and such rows sit beside the refused ones to pin a limit from both sides, as
// names of 120 and 121 characters do.
void TemplatesTest::readsTemplates_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("message"); // empty when the template is accepted
    const auto row = [](const char* name, const QJsonObject& patch, const QString& message) {
        QTest::newRow(name) << pair(patch) << message;
    };
    const QString noVersion = QStringLiteral("The template has no version.");
    const QString canvas = QStringLiteral("\"Pair\": canvas must be \"spread\" or \"page\".");
    const QString marginRange = QStringLiteral("\"Pair\": margin must be between 0 and 200 mm.");
    const QString badBox =
        QStringLiteral("\"Pair\": a slot's box lies outside the canvas or has no size.");
    const QString badScale = QStringLiteral("\"Pair\": a text slot's fontScale must be above 0.");
    const QString tooMany = QStringLiteral("\"Pair\" has more than 60 layers.");
    const QJsonValue none(QJsonValue::Null);
    // Four rows of ten photographs make forty cells. With twenty frame slots the total is exactly
    // 60 and passes; the twenty-first slot brings it to 61, which shows that cells and slots share
    // one limit.
    const QJsonArray fortyCells{QJsonObject{
        {"area", "spread"},
        {"layout",
         QStringLiteral("V(%1)").arg(QStringList(4, "H(P,P,P,P,P,P,P,P,P,P)").join(u','))}}};

    row("not a template", {{"format", "brevolinta.pack"}}, "This is not a Brevolinta template.");
    row("version 2", {{"version", 2}}, "The template was made by a newer version of Brevolinta.");
    // A version that is not a whole number of at least 1 counts as missing, even the text "1". A
    // higher whole number gets its own message, because the remedy is a newer program and not a
    // repaired template.
    row("version 0", {{"version", 0}}, noVersion);
    row("version 1.5", {{"version", 1.5}}, noVersion);
    row("version text", {{"version", "1"}}, noVersion);
    // The name is judged without its surrounding blanks, so three spaces are the same as no name.
    row("no name", {{"name", "   "}}, "The template has no name.");
    row("name 121", {{"name", QString(121, u'n')}}, "The template's name is too long.");
    row("name 120", {{"name", QString(120, u'n')}}, "");
    row("canvas missing", {{"canvas", none}}, canvas);
    row("canvas Page", {{"canvas", "Page"}}, canvas);
    // A text value must be exactly "bleed", in lower case, or it is refused. Other values that are
    // not numbers, such as true below, are accepted and give the default margin.
    row("margin Bleed", {{"margin", "Bleed"}},
        "\"Pair\": margin must be a number of millimetres or \"bleed\".");
    row("margin -1", {{"margin", -1}}, marginRange);
    row("margin 200.5", {{"margin", 200.5}}, marginRange);
    row("margin bleed", {{"margin", "bleed"}}, "");
    row("margin true", {{"margin", true}}, "");
    row("margin 0", {{"margin", 0}}, "");
    row("margin 200", {{"margin", 200}}, "");
    row("spacing 101", {{"spacing", 101}}, "\"Pair\": spacing must be between 0 and 100 mm.");
    // The patch leaves the base's left and right blocks in place, so changing the canvas alone
    // makes the first block's area invalid.
    row("left in a page template", {{"canvas", "page"}},
        "\"Pair\": a block's area is \"left\"; a page template allows page.");
    row("page in a spread template",
        {{"blocks", QJsonArray{QJsonObject{{"area", "page"}, {"layout", "P"}}}}},
        "\"Pair\": a block's area is \"page\"; a spread template allows spread, left or right.");
    row("left twice",
        {{"blocks", QJsonArray{QJsonObject{{"area", "left"}, {"layout", "P"}},
                               QJsonObject{{"area", "left"}, {"layout", "P"}}}}},
        "\"Pair\": the area \"left\" is used twice.");
    row("spread with left",
        {{"blocks", QJsonArray{QJsonObject{{"area", "spread"}, {"layout", "P"}},
                               QJsonObject{{"area", "left"}, {"layout", "P"}}}}},
        "\"Pair\": a block covering the spread cannot be combined with page blocks.");
    // The combination is judged after every block has been read.
    row("spread with left, then a bad layout",
        {{"blocks", QJsonArray{QJsonObject{{"area", "spread"}, {"layout", "P"}},
                               QJsonObject{{"area", "left"}, {"layout", "P"}},
                               QJsonObject{{"area", "right"}, {"layout", "H(P)"}}}}},
        "\"Pair\": A cut needs at least two parts (at character 5 of \"H(P)\").");
    row("bad slot type", {{"slots", QJsonArray{QJsonObject{{"type", "photo"}}}}},
        "\"Pair\": a slot's type must be frame, text or shape.");
    // The object helper returns an empty object for a bare array, so the list is wrapped in a
    // member named s and taken out again.
    row("box of three", {{"slots", object(R"({"s": [{"type": "frame", "box": [0, 0, 1]}]})")["s"]}},
        "\"Pair\": a slot needs a box of four numbers.");
    // Slots may reach into a band of a quarter of the canvas beyond its edges, so boxes run from
    // -0.25 to 1.25. A left edge at -0.26 is just outside, while -0.25 with a width of 1.5 ends
    // exactly at 1.25 and passes further down.
    row("box beyond the band",
        {{"slots", object(R"({"s": [{"type": "frame", "box": [-0.26, 0, 0.5, 0.5]}]})")["s"]}},
        badBox);
    row("box too narrow",
        {{"slots", object(R"({"s": [{"type": "frame", "box": [0, 0, 0.002, 0.5]}]})")["s"]}},
        badBox);
    row("box to the band's edge",
        {{"slots", object(R"({"s": [{"type": "shape", "box": [-0.25, 0, 1.5, 1]}]})")["s"]}}, "");
    // The accepted scales lie above 0 and go up to 5 inclusive. A scale over the upper limit is
    // refused with the same message as zero.
    row("fontScale 5.5", {{"slots", QJsonArray{textSlot(5.5)}}}, badScale);
    row("fontScale 0", {{"slots", QJsonArray{textSlot(0)}}}, badScale);
    row("fontScale 5", {{"slots", QJsonArray{textSlot(5)}}}, "");
    row("empty", {{"blocks", none}}, "\"Pair\" is empty: it has no blocks and no slots.");
    row("40 cells and 20 slots", {{"blocks", fortyCells}, {"slots", frameSlots(20)}}, "");
    row("40 cells and 21 slots", {{"blocks", fortyCells}, {"slots", frameSlots(21)}}, tooMany);
}

// A template read from JSON must not come out as built in, whatever its content, so the flag is
// checked for each accepted row.
void TemplatesTest::readsTemplates()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, message);
    const Result<AlbumTemplate> read = AlbumTemplate::fromJson(json);
    if (message.isEmpty()) {
        QVERIFY2(read.ok(), qPrintable(read.status.message));
        QVERIFY(!read.value->builtin);
    } else {
        QVERIFY(!read.ok());
        QCOMPARE(read.status.message, message);
    }
}

// A bleed margin is kept as a flag with the number at 0. Otherwise absent or unusable members take
// their defaults: margin 12, spacing 4, a clear gutter and a font scale of 0.07.
void TemplatesTest::readsDefaults()
{
    const AlbumTemplate bleed = *AlbumTemplate::fromJson(pair({{"margin", "bleed"}})).value;
    QVERIFY(bleed.marginIsBleed);
    QCOMPARE(bleed.margin, 0.0);
    const AlbumTemplate plain =
        *AlbumTemplate::fromJson(pair({{"margin", true},
                                       {"category", QString(80, u'c')},
                                       {"slots", QJsonArray{textSlot({})}}}))
             .value;
    QCOMPARE(plain.margin, 12.0);
    QCOMPARE(plain.spacing, 4.0);
    QVERIFY(plain.clearGutter);
    // An overlong category is cut to 60 characters and the template still loads, unlike an
    // overlong name, which is refused.
    QCOMPARE(plain.category.size(), 60);
    QCOMPARE(plain.slotList.at(0).fontScale, 0.07);
    QCOMPARE(plain.photoCount(), 2);
    QCOMPARE(plain.textCount(), 1);
}

// Valid JSON of the wrong kind and broken JSON fail by different routes but share the same opening
// words. Those words take 29 characters with the trailing blank, so a length above 30 shows that a
// reason follows them.
void TemplatesTest::refusesUnreadableBytes()
{
    const Result<AlbumTemplate> array = AlbumTemplate::fromBytes("[1, 2]");
    QCOMPARE(array.status.message,
             QStringLiteral("The template cannot be read: the document is not an object."));
    const Result<AlbumTemplate> broken = AlbumTemplate::fromBytes("{\"format\": ");
    QVERIFY(!broken.ok());
    QVERIFY(broken.status.message.startsWith(QStringLiteral("The template cannot be read: ")));
    QVERIFY(broken.status.message.size() > 30);
}

// Margin, spacing and gutter describe how blocks are laid out, so a template without blocks does
// not write them. The margin of 30 is therefore lost on purpose, and reading the result gives the
// defaults again.
void TemplatesTest::slotsOnlyWritesNoBlockMembers()
{
    const AlbumTemplate t = *AlbumTemplate::fromJson(pair({{"blocks", QJsonValue(QJsonValue::Null)},
                                                           {"slots", frameSlots(1)},
                                                           {"margin", 30}}))
                                 .value;
    const QJsonObject json = t.toJson();
    for (const char* key : {"margin", "spacing", "clearGutter", "blocks"})
        QVERIFY2(!json.contains(QLatin1String(key)), key);
    const AlbumTemplate back = *AlbumTemplate::fromJson(json).value;
    QCOMPARE(back.margin, 12.0);
    QCOMPARE(back.spacing, 4.0);
    QVERIFY(back.clearGutter);
}

void TemplatesTest::roundTripKeepsFields()
{
    // Most fields are set away from their defaults, so that a member forgotten in writing or
    // reading shows up as a difference. The quotation marks in the name and the ampersand in the
    // text also exercise escaping.
    AlbumTemplate t;
    t.id = QStringLiteral("mine");
    t.name = QStringLiteral("Wedding \"Day\"");
    t.category = QStringLiteral("Weddings");
    t.author = QStringLiteral("Ann");
    t.spread = true;
    t.background = QStringLiteral("#101010");
    t.margin = 7.5;
    t.spacing = 3;
    t.clearGutter = false;
    // Set to true here and expected as false after reading: the flag is not carried by the bytes.
    t.builtin = true;
    t.blocks = {
        {QStringLiteral("left"), *TemplateNode::fromText("H( 0.0001: P , 1: V(P,P))").value},
        {QStringLiteral("right"), *TemplateNode::fromText("P").value}};
    TemplateSlot text;
    text.box = QRectF(0.1, 0.8, 0.3, 0.1);
    text.fontScale = 0.05;
    // The layer's own rectangle is arbitrary. The slot's box holds the place and fontScale holds
    // the text size, so neither this rectangle nor the font size of 99 is expected to survive.
    text.layer = albumops::makeText(QRectF(1, 2, 3, 4), QStringLiteral("Ann & Bo"));
    text.layer.bold = true;
    text.layer.fontSize = 99;
    TemplateSlot shape;
    shape.box = QRectF(-0.25, 0, 0.5, 1.25);
    shape.layer = albumops::makeShape(QRectF(1, 2, 3, 4), QStringLiteral("ellipse"));
    shape.layer.rotation = 15;
    shape.layer.fill = QStringLiteral("#ff0000");
    TemplateSlot frame;
    frame.box = QRectF(0.5, 0.5, 0.25, 0.25);
    frame.layer = albumops::makeFrame(QRectF(1, 2, 3, 4));
    frame.layer.asset = QStringLiteral("photo-1");
    frame.layer.borderWidth = 2;
    t.slotList = {text, shape, frame};

    const QByteArray bytes = t.toBytes();
    // QJsonObject keeps its keys sorted and the indented form uses four spaces, which puts author
    // first. A change to compact output, or a new key sorting before it, would break this check.
    QVERIFY(bytes.startsWith("{\n    \"author\": \"Ann\",\n"));
    QVERIFY(bytes.endsWith("}\n"));
    const Result<AlbumTemplate> read = AlbumTemplate::fromBytes(bytes);
    QVERIFY2(read.ok(), qPrintable(read.status.message));
    const AlbumTemplate& r = *read.value;
    QCOMPARE(r.id, t.id);
    QCOMPARE(r.name, t.name);
    QCOMPARE(r.category, t.category);
    QCOMPARE(r.author, t.author);
    QCOMPARE(r.spread, t.spread);
    QCOMPARE(r.background, t.background);
    QCOMPARE(r.margin, t.margin);
    QCOMPARE(r.marginIsBleed, false);
    QCOMPARE(r.spacing, t.spacing);
    QCOMPARE(r.clearGutter, t.clearGutter);
    QCOMPARE(r.builtin, false);
    QCOMPARE(r.blocks.size(), 2);
    QCOMPARE(r.blocks[0].area, QStringLiteral("left"));
    QCOMPARE(r.blocks[0].layout.toText(), QStringLiteral("H(0.0001:P,V(P,P))"));
    QCOMPARE(r.blocks[1].layout.toText(), QStringLiteral("P"));
    QCOMPARE(r.slotList.size(), 3);
    for (int i = 0; i < 3; ++i) {
        AlbumLayer expected = t.slotList[i].layer;
        // What belongs to one placed layer comes back at its defaults.
        const AlbumLayer defaults;
        expected.id = defaults.id;
        expected.asset = defaults.asset;
        expected.fontSize = defaults.fontSize;
        expected.imageScale = defaults.imageScale;
        expected.imageOffset = defaults.imageOffset;
        // The rectangle is copied from the layer that was read, which takes it out of the
        // comparison. The remaining fields, such as bold, rotation, fill and border width, must
        // match through the layer's equality operator.
        expected.rect = r.slotList[i].layer.rect;
        QCOMPARE(r.slotList[i].box, t.slotList[i].box);
        QCOMPARE(r.slotList[i].fontScale, t.slotList[i].fontScale);
        QVERIFY2(r.slotList[i].layer == expected, qPrintable(QString::number(i)));
    }
}

void TemplatesTest::mutatedJsonKeepsInvariants()
{
    // The starting template has nested cuts, a blank cell, weights and two kinds of slot, so that
    // edits can land in many different members.
    AlbumTemplate t = blocks(true, {{"left", "V(2:P,1:H(P,_))"}, {"right", "H(1.5:P,P)"}});
    t.slotList = {slotAt(AlbumLayer::Text, QRectF(0.1, 0.8, 0.3, 0.1)),
                  slotAt(AlbumLayer::Shape, QRectF(-0.25, 0, 0.5, 1))};
    const QByteArray original = t.toBytes();
    const QByteArray symbols = "{}[]\",:0123456789.-eE PHV_()tfnul";
    QRandomGenerator random(7);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = original;
        // One to five edits are made per round, each replacing, inserting or removing one byte.
        // The template is far longer than five bytes, so the array cannot become empty, which
        // bounded would not allow.
        for (int edits = random.bounded(1, 6); edits > 0; --edits) {
            const int at = random.bounded(int(bytes.size()));
            const char c = symbols.at(random.bounded(int(symbols.size())));
            switch (random.bounded(3)) {
            case 0:
                bytes[at] = c;
                break;
            case 1:
                bytes.insert(at, c);
                break;
            default:
                bytes.remove(at, 1);
            }
        }
        const Result<AlbumTemplate> read = AlbumTemplate::fromBytes(bytes);
        if (!read.ok()) {
            // Damaged input may well be refused, but a refusal has to give a reason.
            QVERIFY(!read.status.message.isEmpty());
            continue;
        }
        ++accepted;
        const AlbumTemplate& r = *read.value;
        QVERIFY(!r.name.isEmpty() && r.name.size() <= 120);
        QVERIFY(!r.blocks.isEmpty() || !r.slotList.isEmpty());
        // Shapes are in neither count, so this sum can be lower than the number of layers, but it
        // must stay within the limit of 60 all the same.
        QVERIFY(r.photoCount() + r.textCount() <= 60);
        // A template accepted from damaged bytes must write bytes that are accepted too, and a
        // second writing must give the same bytes. This catches values that pass the reader yet
        // change on their way through the writer.
        const Result<AlbumTemplate> again = AlbumTemplate::fromBytes(r.toBytes());
        QVERIFY2(again.ok(), qPrintable(again.status.message));
        QCOMPARE(again.value->toBytes(), r.toBytes());
        // Readable templates may still fail to resolve, for example when an edit made the margin
        // too wide, so either outcome is allowed as long as a failure carries a message.
        const Result<QList<AlbumLayer>> layers =
            templates::resolve(r, templates::referenceAlbum(r.spread), {});
        QVERIFY(layers.ok() || !layers.status.message.isEmpty());
    }
    // Without this the loop could pass while every round was refused and none of the checks after
    // reading had run.
    QVERIFY(accepted > 0);
}

void TemplatesTest::resolvesCells_data()
{
    QTest::addColumn<AlbumTemplate>("tmpl");
    QTest::addColumn<Album>("album");
    QTest::addColumn<double>("margin"); // the option
    QTest::addColumn<QList<QRectF>>("cells");
    // NaN stands for a margin option that is not set, so the template's own margin applies. Zero
    // could not serve, being a valid margin.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Album single = pages(250, 250, false);
    const Album facing = pages(250, 250, true);
    const Album large = pages(1000, 1000, false);
    const AlbumTemplate pair = blocks(true, {{"left", "P"}, {"right", "P"}});
    AlbumTemplate open = pair;
    open.clearGutter = false;
    AlbumTemplate bleed = blocks(false, {{"page", "P"}});
    bleed.marginIsBleed = true;

    // The 250 mm page less 12 mm on each side leaves 226. One 4 mm gap leaves 222 to share 2 to 1,
    // giving 148 and 74, and the lower row starts at 12 + 148 + 4 = 164. Across, (226 - 4) / 2
    // gives 111 each, the second starting at 127.
    QTest::newRow("two over one") << blocks(false, {{"page", "V(2:P,1:H(P,P))"}}) << single << nan
                                  << QList<QRectF>{{12, 12, 226, 148},
                                                   {12, 164, 111, 74},
                                                   {127, 164, 111, 74}};
    // The fold lies at 250. With a clear gutter both cells stop 5 mm short of it, at 245 and 255;
    // without one, the next row, they keep half the 4 mm spacing each, at 248 and 252. A block
    // covering the whole spread runs across the fold untouched.
    QTest::newRow("clear of the gutter")
        << pair << facing << nan << QList<QRectF>{{12, 12, 233, 226}, {255, 12, 233, 226}};
    QTest::newRow("spacing at the fold")
        << open << facing << nan << QList<QRectF>{{12, 12, 236, 226}, {252, 12, 236, 226}};
    QTest::newRow("whole spread") << blocks(true, {{"spread", "P"}}) << facing << nan
                                  << QList<QRectF>{{12, 12, 476, 226}};
    // The option is clamped to 0 to 200 and not refused, unlike a margin in the template's JSON.
    // On the 1000 mm page 200 on each side leaves 600.
    QTest::newRow("margin 250 is 200")
        << blocks(false, {{"page", "P"}}) << large << 250.0 << QList<QRectF>{{200, 200, 600, 600}};
    QTest::newRow("margin -5 is 0")
        << blocks(false, {{"page", "P"}}) << large << -5.0 << QList<QRectF>{{0, 0, 1000, 1000}};
    QTest::newRow("no margin option")
        << blocks(false, {{"page", "P"}}) << large << nan << QList<QRectF>{{12, 12, 976, 976}};
    // A bleed template reaches 3 mm past each page edge, so 250 becomes 256, and a margin given in
    // the options does not pull it back.
    QTest::newRow("bleed ignores the option")
        << bleed << single << 30.0 << QList<QRectF>{{-3, -3, 256, 256}};
    // Two margins of 12 do not fit on a 20 mm page, but a layout without photographs needs no room
    // and resolves to an empty list. The same page is refused below once one cell holds a
    // photograph.
    QTest::newRow("only empty cells")
        << blocks(false, {{"page", "H(_,_)"}}) << pages(20, 250, false) << nan << QList<QRectF>{};
    QTest::newRow("a frame of 4 mm") << blocks(false, {{"page", "P"}}, 0, 0) << pages(4, 100, false)
                                     << nan << QList<QRectF>{{0, 0, 4, 100}};
}

void TemplatesTest::resolvesCells()
{
    QFETCH(AlbumTemplate, tmpl);
    QFETCH(Album, album);
    QFETCH(double, margin);
    QFETCH(QList<QRectF>, cells);
    TemplateOptions options;
    options.margin = margin;
    const Result<QList<AlbumLayer>> layers = templates::resolve(tmpl, album, options);
    QVERIFY2(layers.ok(), qPrintable(layers.status.message));
    // QRectF compares with a tolerance, so sizes that come from dividing by the weights need not
    // match to the last bit. The order of the list matters, as it becomes the order of the layers.
    QCOMPARE(rects(*layers.value), cells);
}

// The smallest frame side is 4 mm inclusive: 3.9 is refused here and 4 is accepted in the table
// before. The kind of template must match the album both ways, since neither is converted into the
// other.
void TemplatesTest::refusesSmallPages_data()
{
    QTest::addColumn<AlbumTemplate>("tmpl");
    QTest::addColumn<Album>("album");
    QTest::addColumn<QString>("message");
    QTest::newRow("margins") << blocks(false, {{"page", "H(_,P)"}}) << pages(20, 250, false)
                             << "The page is too small for \"Plan\" with these margins.";
    QTest::newRow("3.9 mm") << blocks(false, {{"page", "P"}}, 0, 0) << pages(3.9, 100, false)
                            << "The page is too small for \"Plan\" with this margin and spacing: "
                               "a frame would be under 4 mm.";
    QTest::newRow("spread on single pages")
        << blocks(true, {{"spread", "P"}}) << pages(250, 250, false)
        << "\"Plan\" is made for two facing pages; this album has single pages.";
    QTest::newRow("page on facing pages")
        << blocks(false, {{"page", "P"}}) << pages(250, 250, true)
        << "\"Plan\" is made for single pages; this album has two facing pages.";
}

// Applying must fail with the very message that resolving gives, so a caller sees the same reason
// whichever of the two it uses.
void TemplatesTest::refusesSmallPages()
{
    QFETCH(AlbumTemplate, tmpl);
    QFETCH(Album, album);
    QFETCH(QString, message);
    const Result<QList<AlbumLayer>> layers = templates::resolve(tmpl, album, {});
    QVERIFY(!layers.ok());
    QCOMPARE(layers.status.message, message);
    const Result<AppliedSpread> applied = templates::apply(tmpl, album, photographs({"a"}), {}, {});
    QCOMPARE(applied.status.message, message);
}

// The size is the slot's scale times the page height: 0.07 x 250 = 17.5. At 30 mm the product is
// 2.1, which is raised to the minimum of 4.
void TemplatesTest::scalesFontsToThePage_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("fontSize");
    QTest::newRow("250 mm") << 250.0 << 17.5;
    QTest::newRow("30 mm") << 30.0 << 4.0;
}

// The width stays at 200 in both rows, so the font can follow just the height. The box is scaled
// by both sides: 0.1 and 0.5 of 200 give 20 and 100. Style, rotation and wording come over from
// the slot's layer.
void TemplatesTest::scalesFontsToThePage()
{
    QFETCH(double, height);
    QFETCH(double, fontSize);
    AlbumTemplate t = blocks(false, {});
    t.slotList = {slotAt(AlbumLayer::Text, QRectF(0.1, 0.1, 0.5, 0.2))};
    t.slotList[0].layer.bold = true;
    t.slotList[0].layer.rotation = 10;
    const Result<QList<AlbumLayer>> layers = templates::resolve(t, pages(200, height, false), {});
    QVERIFY(layers.ok());
    const AlbumLayer& text = layers.value->at(0);
    QCOMPARE(text.fontSize, fontSize);
    QCOMPARE(text.rect, QRectF(20, 0.1 * height, 100, 0.2 * height));
    QVERIFY(text.bold);
    QCOMPARE(text.rotation, 10.0);
    QCOMPARE(text.text, QStringLiteral("Title"));
}

// Five photographs meet three frames: the first three are placed in order and the rest are handed
// back as leftovers, so none is lost silently. The spread keeps its id, and its background too, as
// this template sets none. Three layers in the result show that the caption is gone.
void TemplatesTest::appliesPhotographsInLayerOrder()
{
    const AlbumSpread old = photographs({"a", "b", "c", "d", "e"});
    const Result<AppliedSpread> applied = templates::apply(blocks(false, {{"page", "H(P,P,P)"}}),
                                                           pages(250, 250, false), old, {}, {});
    QVERIFY2(applied.ok(), qPrintable(applied.status.message));
    QCOMPARE(applied.value->placed, 3);
    QCOMPARE(applied.value->leftover, QStringList({"d", "e"}));
    const AlbumSpread& spread = applied.value->spread;
    QCOMPARE(spread.id, old.id);
    QCOMPARE(spread.background, old.background);
    QCOMPARE(spread.layers.size(), 3);
    QCOMPARE(assetsOf(spread), QStringList({"a", "b", "c"}));
}

// Matching is tried with up to eight photographs; with nine the layer order is kept. It also needs
// the aspect of each photograph, so one missing value turns it off even for the two whose aspects
// are known.
void TemplatesTest::matchesShapes_data()
{
    QTest::addColumn<int>("photos"); // frames and photographs alike
    QTest::addColumn<bool>("matchShapes");
    QTest::addColumn<bool>("allAspects");
    QTest::addColumn<QRectF>("secondFrame");
    QTest::addColumn<QStringList>("firstTwo");
    const QStringList swapped{"landscape", "portrait"};
    const QStringList kept{"portrait", "landscape"};
    const QRectF portrait(0, 0.4, 0.4, 0.6);
    QTest::newRow("matched") << 2 << true << true << portrait << swapped;
    QTest::newRow("eight matched") << 8 << true << true << portrait << swapped;
    QTest::newRow("not asked") << 2 << false << true << portrait << kept;
    QTest::newRow("nine") << 9 << true << true << portrait << kept;
    QTest::newRow("an aspect missing") << 3 << true << false << portrait << kept;
    // Two landscape frames cost the same either way: the earlier order stays.
    QTest::newRow("equal costs") << 2 << true << true << QRectF(0, 0.5, 0.6, 0.4) << kept;
}

void TemplatesTest::matchesShapes()
{
    QFETCH(int, photos);
    QFETCH(bool, matchShapes);
    QFETCH(bool, allAspects);
    QFETCH(QRectF, secondFrame);
    QFETCH(QStringList, firstTwo);
    // A 3:2 landscape frame, a 2:3 portrait, then squares; on a 250 mm page.
    AlbumTemplate t = blocks(false, {});
    t.slotList = {slotAt(AlbumLayer::Frame, QRectF(0, 0, 0.6, 0.4)),
                  slotAt(AlbumLayer::Frame, secondFrame)};
    QStringList assets{"portrait", "landscape"};
    QHash<QString, double> aspects{{"portrait", 0.667}, {"landscape", 1.5}};
    for (int i = 2; i < photos; ++i) {
        // The extra frames are 25 mm squares and their photographs have an aspect of 1, so they
        // suit one another equally well. They raise the count without giving a reason to move any
        // of them, which the last comparison checks.
        t.slotList.append(slotAt(AlbumLayer::Frame, QRectF(0.6, 0.05 * i, 0.1, 0.1)));
        assets.append(QStringLiteral("square%1").arg(i));
        if (allAspects) aspects.insert(assets.last(), 1.0);
    }
    TemplateOptions options;
    options.matchShapes = matchShapes;
    const Result<AppliedSpread> applied =
        templates::apply(t, pages(250, 250, false), photographs(assets), options, aspects);
    QVERIFY(applied.ok());
    QCOMPARE(applied.value->placed, photos);
    QCOMPARE(assetsOf(applied.value->spread).mid(0, 2), firstTwo);
    QCOMPARE(assetsOf(applied.value->spread).mid(2), assets.mid(2));
}

void TemplatesTest::savesSpreads()
{
    // Two facing pages of 250 mm make a canvas of 500 by 250, by which all boxes below are
    // divided.
    Album album = pages(250, 250, true);
    AlbumSpread spread = albumops::makeSpread();
    spread.background = QStringLiteral("#202020");
    AlbumLayer text = albumops::makeText(QRectF(50, 25, 100, 50), QStringLiteral("Hello"));
    text.fontSize = 18;
    AlbumLayer photo = albumops::makeFrame(QRectF(-200, 0, 300, 250)); // reaches off the left edge
    photo.asset = QStringLiteral("p1");
    spread.layers = {text, photo, albumops::makeShape(QRectF(700, 0, 20, 20), "rect")};

    // When saving, the name is trimmed and then cut to 120 characters, where the JSON reader would
    // refuse a longer one. A blank category becomes the default one.
    const Result<AlbumTemplate> made =
        templates::fromSpread(spread, album, QString(130, u'n') + "  ", "  ");
    QVERIFY2(made.ok(), qPrintable(made.status.message));
    const AlbumTemplate& t = *made.value;
    QCOMPARE(t.name, QString(120, u'n'));
    QCOMPARE(t.category, QStringLiteral("My Templates"));
    QVERIFY(t.spread);
    QVERIFY(!t.id.isEmpty());
    QCOMPARE(t.background, spread.background);
    QCOMPARE(t.slotList.size(), 2); // the shape beyond the band is left out
    // The scale is the font size over the page height, 18 / 250. The text's rectangle gives 50 /
    // 500, 25 / 250, 100 / 500 and 50 / 250.
    QCOMPARE(t.slotList[0].fontScale, 0.072);
    QCOMPARE(t.slotList[0].box, QRectF(0.1, 0.1, 0.2, 0.2));
    // The photograph spans -200 to 100 mm, which is -0.4 to 0.2 of the canvas. It is cut at the
    // band's edge, leaving -0.25 to 0.2 and a width of 0.45. The shape starts at 700 / 500 = 1.4,
    // past 1.25, and has nothing left to keep.
    QCOMPARE(t.slotList[1].box, QRectF(-0.25, 0, 0.45, 1));
    QVERIFY(t.slotList[1].layer.asset.isEmpty());

    album.spread = false;
    album.slides = 3;
    // Several slides side by side do not make a spread template; that follows from the album's
    // spread setting alone.
    QVERIFY(!templates::fromSpread(spread, album, "Row", "").value->spread);
    // Format characters would show the name reversed or hidden.
    QCOMPARE(templates::fromSpread(spread, album, "\u202ERow\u200B", "").value->name, "Row");
}

void TemplatesTest::refusesSpreads_data()
{
    QTest::addColumn<QList<AlbumLayer>>("layers");
    QTest::addColumn<double>("pageWidth");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QList<AlbumLayer> one{albumops::makeFrame(QRectF(10, 10, 50, 50))};
    // At a page height of 250 the size of 1300 gives a scale of 5.2, above the limit of 5, so
    // saving is refused by the same rule as reading.
    AlbumLayer huge = albumops::makeText(QRectF(10, 10, 50, 50), "Big");
    huge.fontSize = 1300;
    QTest::newRow("blank name") << one << 250.0 << " \t"
                                << "A template needs a name.";
    QTest::newRow("empty spread")
        << QList<AlbumLayer>{} << 250.0 << "Mine"
        << "This spread is empty; there is nothing to save as a template.";
    QTest::newRow("no size") << one << 0.0 << "Mine"
                             << "The album has no size.";
    // The first frame ends at -350 mm, or -0.7 of the canvas, well outside the band. The second
    // lies on the page but is 0.5 / 500 = 0.001 wide, too thin to count, so nothing remains to
    // save.
    QTest::newRow("off the canvas")
        << QList<AlbumLayer>{albumops::makeFrame(QRectF(-400, 10, 50, 50)),
                             albumops::makeFrame(QRectF(10, 10, 0.5, 50))}
        << 250.0 << "Mine"
        << "Nothing on this spread lies on the canvas.";
    QTest::newRow("huge text") << QList<AlbumLayer>{huge} << 250.0 << "Mine"
                               << "\"Mine\": a text slot's fontScale must be above 0.";
    QTest::newRow("61 layers") << QList<AlbumLayer>(61, one[0]) << 250.0 << "Mine"
                               << "\"Mine\" has more than 60 layers.";
}

// The height stays at 250 with facing pages, so a page width of 0 is what makes the album have no
// size.
void TemplatesTest::refusesSpreads()
{
    QFETCH(QList<AlbumLayer>, layers);
    QFETCH(double, pageWidth);
    QFETCH(QString, name);
    QFETCH(QString, message);
    AlbumSpread spread = albumops::makeSpread();
    spread.layers = layers;
    const Result<AlbumTemplate> made =
        templates::fromSpread(spread, pages(pageWidth, 250, true), name, "");
    QVERIFY(!made.ok());
    QCOMPARE(made.status.message, message);
}

// The key lists kind, x, y, width, height and rotation, in half millimetres of a 250 mm page: the
// 12 mm margin shows as 24 and the 226 mm cell as 452. Entries are sorted, so naming the right
// block before the left gives the same key.
void TemplatesTest::keysGeometry()
{
    QCOMPARE(templates::geometryKey(blocks(false, {{"page", "P"}})),
             QStringLiteral("0:24,24,452,452,0"));
    const QString pair = QStringLiteral("0:24,24,466,452,0;0:510,24,466,452,0");
    QCOMPARE(templates::geometryKey(blocks(true, {{"left", "P"}, {"right", "P"}})), pair);
    QCOMPARE(templates::geometryKey(blocks(true, {{"right", "P"}, {"left", "P"}})), pair);
    // Eleven gaps of 20 mm take 220 of the at most 238 mm available, leaving under 2 mm for each
    // of twelve frames. Such a template cannot be resolved, so its id goes into the key and keeps
    // it apart from others.
    AlbumTemplate tiny = blocks(true, {{"left", "H(P,P,P,P,P,P,P,P,P,P,P,P)"}}, 12, 20);
    tiny.id = QStringLiteral("tiny");
    QCOMPARE(templates::geometryKey(tiny), QStringLiteral("unresolvable:tiny"));
    // Slots are keyed by kind and rotation as well, in the same sorted order.
    AlbumTemplate free = blocks(false, {});
    free.slotList = {slotAt(AlbumLayer::Text, QRectF(0.1, 0.1, 0.5, 0.2)),
                     slotAt(AlbumLayer::Shape, QRectF(0, 0, 0.5, 0.5))};
    free.slotList[1].layer.rotation = -2.5;
    // The kinds are 0 for a frame, 1 for text and 2 for a shape, and the rotation is rounded to
    // whole degrees, so -2.5 appears as -3.
    QCOMPARE(templates::geometryKey(free), QStringLiteral("1:50,50,250,100,0;2:0,0,250,250,-3"));
}

// Layers written as "F:a" (a frame holding a), "F:" (an empty frame), "T", "S".
static QList<AlbumLayer> layersOf(const QString& text)
{
    QList<AlbumLayer> layers;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        AlbumLayer layer;
        layer.kind = word.startsWith(u'F')   ? AlbumLayer::Frame
                     : word.startsWith(u'T') ? AlbumLayer::Text
                                             : AlbumLayer::Shape;
        // The part after the colon is the asset. It is empty for "F:" and for words without a
        // colon, so texts and shapes carry no photograph.
        layer.asset = word.section(u':', 1);
        layers << layer;
    }
    return layers;
}

// The expected list has one entry per laid layer: the index of the earlier frame holding the same
// photograph, or -1 when there is none. Each earlier frame is used once, so of two laid frames
// with the same photograph the second gets -1.
void TemplatesTest::matchesFramesByPhotograph_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("laid");
    QTest::addColumn<QString>("replaced"); // "1" or "0" by layer of before; empty for all frames
    QTest::addColumn<QString>("from");
    QTest::newRow("each photograph finds its frame")
        << QStringLiteral("F:a F:b") << QStringLiteral("F:b F:a") << QStringLiteral("")
        << QStringLiteral("1 0");
    QTest::newRow("a frame stands for one laid frame")
        << QStringLiteral("F:a") << QStringLiteral("F:a F:a") << QStringLiteral("")
        << QStringLiteral("0 -1");
    QTest::newRow("empty frames, texts and shapes stand for none")
        << QStringLiteral("S F: F:a T") << QStringLiteral("F: T F:a S") << QStringLiteral("")
        << QStringLiteral("-1 -1 2 -1");
    QTest::newRow("only replaced frames") << QStringLiteral("F:a F:a") << QStringLiteral("F:a")
                                          << QStringLiteral("01") << QStringLiteral("1");
    QTest::newRow("none replaced") << QStringLiteral("F:a") << QStringLiteral("F:a")
                                   << QStringLiteral("0") << QStringLiteral("-1");
}

void TemplatesTest::matchesFramesByPhotograph()
{
    QFETCH(QString, before);
    QFETCH(QString, laid);
    QFETCH(QString, replaced);
    QFETCH(QString, from);
    // An empty text gives an empty mask, which means that all earlier frames may be matched. A
    // mask of zeros is different and rules them all out.
    QList<bool> mask;
    for (const QChar c : replaced)
        mask << (c == u'1');
    QStringList got;
    for (int i : templates::byPhoto(layersOf(before), layersOf(laid), mask))
        got << QString::number(i);
    QCOMPARE(got.join(u' '), from);
}

BREVO_TEST_GUILESS_MAIN(TemplatesTest)
#include "tst_templates.moc"
