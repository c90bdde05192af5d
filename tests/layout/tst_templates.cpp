#include "albumops.h"
#include "albumtemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace brevo;

namespace
{
QString nested(int cuts)
{
    QString text = QStringLiteral("P");
    for (int i = 0; i < cuts; ++i)
        text = QStringLiteral("H(%1,P)").arg(text);
    return text;
}

QString failure(const QString& message, int at, const QString& text)
{
    return QStringLiteral("%1 (at character %2 of \"%3\")").arg(message, QString::number(at), text);
}
QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// A two-page template with the given members replaced; null removes a member.
QJsonObject pair(const QJsonObject& patch)
{
    QJsonObject o = object(R"({"format": "brevolinta.template", "version": 1, "id": "t1",
        "name": "Pair", "category": "Tests", "canvas": "spread",
        "blocks": [{"area": "left", "layout": "P"}, {"area": "right", "layout": "P"}]})");
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value().isNull())
            o.remove(it.key());
        else
            o.insert(it.key(), it.value());
    }
    return o;
}

QJsonArray frameSlots(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(object(R"({"type": "frame", "box": [0, 0, 0.1, 0.1]})"));
    return list;
}

QJsonObject textSlot(const QJsonValue& fontScale)
{
    QJsonObject slot = object(R"({"type": "text", "box": [0, 0, 0.5, 0.2], "text": "Title"})");
    if (!fontScale.isUndefined()) slot.insert(QStringLiteral("fontScale"), fontScale);
    return slot;
}
} // namespace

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
};

void TemplatesTest::parseRefusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("at");
    const QString thirteen =
        QStringLiteral("H(%1)").arg(QStringList(13, QStringLiteral("P")).join(u','));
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
    QTest::newRow("thirteen parts")
        << thirteen << QStringLiteral("A cut may have at most twelve parts") << 29;
    // The innermost P of nine nested cuts stands at level 9.
    const QString nine = nested(9);
    QTest::newRow("nine cuts") << nine << QStringLiteral("The layout is nested too deeply")
                               << int(nine.indexOf(u'P') + 1);
}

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
    QTest::newRow("other digits") << QStringLiteral("H(\u0662:P,P)") << "H(2:P,P)";
    QTest::newRow("unicode blanks") << QStringLiteral("\u00a0H(P,\u2003P)\u0085") << "H(P,P)";
    QTest::newRow("tiny weight") << "H(0.0001:P,P)"
                                 << "H(0.0001:P,P)";
    QTest::newRow("tiny weight digits") << "H(0.00012345:P,P)"
                                        << "H(0.00012345:P,P)";
    QTest::newRow("half a thousandth") << "H(0.0005:P,P)"
                                       << "H(0.001:P,P)";
}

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
    QCOMPARE(node.mirrored().mirrored().toText(), node.toText());
}

void TemplatesTest::randomTextsKeepInvariants()
{
    // Texts built from the notation's own characters reach every parser branch.
    const QString alphabet = QStringLiteral("PHV_(),:.0123456789 -x");
    QRandomGenerator random(41);
    std::function<bool(const TemplateNode&, int)> valid = [&](const TemplateNode& n, int level) {
        if (level > 8) return false;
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
            QVERIFY(node.status.message.endsWith(QStringLiteral(" of \"%1\")").arg(text)));
            continue;
        }
        QVERIFY2(valid(*node.value, 0), qPrintable(text));
        QCOMPARE(TemplateNode::fromText(node.value->toText()).value->toText(),
                 node.value->toText());
    }
}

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
    const QJsonArray fortyCells{QJsonObject{
        {"area", "spread"},
        {"layout",
         QStringLiteral("V(%1)").arg(QStringList(4, "H(P,P,P,P,P,P,P,P,P,P)").join(u','))}}};

    row("not a template", {{"format", "brevolinta.pack"}}, "This is not a Brevolinta template.");
    row("version 2", {{"version", 2}}, "The template was made by a newer version of Brevolinta.");
    row("version 0", {{"version", 0}}, noVersion);
    row("version 1.5", {{"version", 1.5}}, noVersion);
    row("version text", {{"version", "1"}}, noVersion);
    row("no name", {{"name", "   "}}, "The template has no name.");
    row("name 121", {{"name", QString(121, u'n')}}, "The template's name is too long.");
    row("name 120", {{"name", QString(120, u'n')}}, "");
    row("canvas missing", {{"canvas", none}}, canvas);
    row("canvas Page", {{"canvas", "Page"}}, canvas);
    row("margin Bleed", {{"margin", "Bleed"}},
        "\"Pair\": margin must be a number of millimetres or \"bleed\".");
    row("margin -1", {{"margin", -1}}, marginRange);
    row("margin 200.5", {{"margin", 200.5}}, marginRange);
    row("margin bleed", {{"margin", "bleed"}}, "");
    row("margin true", {{"margin", true}}, "");
    row("margin 0", {{"margin", 0}}, "");
    row("margin 200", {{"margin", 200}}, "");
    row("spacing 101", {{"spacing", 101}}, "\"Pair\": spacing must be between 0 and 100 mm.");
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
    row("box of three", {{"slots", object(R"({"s": [{"type": "frame", "box": [0, 0, 1]}]})")["s"]}},
        "\"Pair\": a slot needs a box of four numbers.");
    row("box beyond the band",
        {{"slots", object(R"({"s": [{"type": "frame", "box": [-0.26, 0, 0.5, 0.5]}]})")["s"]}},
        badBox);
    row("box too narrow",
        {{"slots", object(R"({"s": [{"type": "frame", "box": [0, 0, 0.002, 0.5]}]})")["s"]}},
        badBox);
    row("box to the band's edge",
        {{"slots", object(R"({"s": [{"type": "shape", "box": [-0.25, 0, 1.5, 1]}]})")["s"]}}, "");
    row("fontScale 5.5", {{"slots", QJsonArray{textSlot(5.5)}}}, badScale);
    row("fontScale 0", {{"slots", QJsonArray{textSlot(0)}}}, badScale);
    row("fontScale 5", {{"slots", QJsonArray{textSlot(5)}}}, "");
    row("empty", {{"blocks", none}}, "\"Pair\" is empty: it has no blocks and no slots.");
    row("40 cells and 20 slots", {{"blocks", fortyCells}, {"slots", frameSlots(20)}}, "");
    row("40 cells and 21 slots", {{"blocks", fortyCells}, {"slots", frameSlots(21)}}, tooMany);
}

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
    QCOMPARE(plain.category.size(), 60);
    QCOMPARE(plain.slotList.at(0).fontScale, 0.07);
    QCOMPARE(plain.photoCount(), 2);
    QCOMPARE(plain.textCount(), 1);
}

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
    t.builtin = true;
    t.blocks = {
        {QStringLiteral("left"), *TemplateNode::fromText("H( 0.0001: P , 1: V(P,P))").value},
        {QStringLiteral("right"), *TemplateNode::fromText("P").value}};
    TemplateSlot text;
    text.box = QRectF(0.1, 0.8, 0.3, 0.1);
    text.fontScale = 0.05;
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
        expected.rect = r.slotList[i].layer.rect;
        QCOMPARE(r.slotList[i].box, t.slotList[i].box);
        QCOMPARE(r.slotList[i].fontScale, t.slotList[i].fontScale);
        QVERIFY2(r.slotList[i].layer == expected, qPrintable(QString::number(i)));
    }
}

QTEST_GUILESS_MAIN(TemplatesTest)
#include "tst_templates.moc"
