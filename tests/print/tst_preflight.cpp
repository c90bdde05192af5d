/*
 * Builds small albums in memory, runs the print preflight on them and compares the findings, by
 * exact sentence and order, with what the chosen profile should give. It also checks how findings
 * go to JSON and back. The first slot puts sound and damaged photographs in a temporary folder and
 * records them in one asset map, beside a record whose file is absent. Later runs look photographs
 * up in that map by key. The map has to be filled before the rows are built, since some rows take
 * file names from it.
 */
#include "albumops.h"
#include "preflight.h"
#include "skips.h"
#include "testsupport.h"

#include <QFile>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

using namespace brevo;

// Lets an Album travel as a column of test data: addColumn and QFETCH keep their values by
// metatype. The macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(brevo::Album)
Q_DECLARE_METATYPE(brevo::PrintProfile)

namespace
{

// Facing pages of 200 × 200 mm: trim 400 wide, fold at 200, bleed 3, safe 6, gutter 10.
Album album(QList<AlbumLayer> layers = {}, int spreads = 1)
{
    Album a;
    a.pageWidthMm = 200;
    a.pageHeightMm = 200;
    for (int i = 0; i < spreads; ++i) {
        a.spreads.append(albumops::makeSpread());
        // Each spread gets a copy of the same layers, ids included, so with several spreads a
        // layer id alone does not tell which spread is meant.
        a.spreads.last().layers = layers;
    }
    return a;
}

// The default asset is a sound file with no recorded size. Passing {} as the asset makes an empty
// frame, which the rows below count on.
AlbumLayer frame(const QRectF& rect, const QString& asset = QStringLiteral("ok"),
                 double rotation = 0)
{
    AlbumLayer l = albumops::makeFrame(rect);
    l.asset = asset;
    l.rotation = rotation;
    return l;
}

// The defaults draw no finding of their own: 12 pt is above the 6 pt limit, and an empty font name
// is not reported as missing.
AlbumLayer text(const QRectF& rect, const QString& words, double size = 12,
                const QString& font = {})
{
    AlbumLayer l = albumops::makeText(rect, words);
    l.fontSize = size;
    l.font = font;
    return l;
}

PrintProfile profile(const QString& id)
{
    for (const PrintProfile& p : print::builtinProfiles())
        if (p.id == id) return p;
    // An unknown id gives a default-built profile instead of a failure, so a misspelt id in a row
    // shows up as wrong findings.
    return {};
}

QString spread1(const QString& severity, const QString& sentence)
{
    // Both values go into one arg() call, which fills the places in a single pass. Two chained
    // calls would also replace a %1 standing inside the sentence.
    return QStringLiteral("[%1] Spread 1: %2").arg(severity, sentence);
}

// The amount is the distance still missing to the bleed edge, not the distance from the trim. It
// is given as text with its one decimal, so the rounding is checked too.
QString shortOfBleed(const char* edge, const char* amount)
{
    return spread1(QStringLiteral("warning"),
                   QStringLiteral("a frame reaches the %1 trim edge but not the bleed edge; extend "
                                  "it by %2 mm so trimming cannot leave a white line.")
                       .arg(QLatin1String(edge), QLatin1String(amount)));
}

// Takes the amount first and the edge second, the reverse of shortOfBleed. Both are plain strings,
// so a swapped call would still compile.
QString nearTrim(const char* amount, const char* edge)
{
    return spread1(
        QStringLiteral("warning"),
        QStringLiteral("a frame stops %1 mm from the %2 trim edge; trimming can cut into "
                       "it or leave a thin line. Move it inside the safe area or out to "
                       "the bleed.")
            .arg(QLatin1String(amount), QLatin1String(edge)));
}

} // namespace

// Qt Test runs initTestCase once before the other slots and pairs each slot with the one of the
// same name ending in _data. The folder and the asset map are filled there and only read
// afterwards.
class TstPreflight : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("ok.jpg")));
        // A real, decodable picture of 8 × 8 pixels. Its true size plays no part in the resolution
        // rows, which go by the size in the asset record.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QVERIFY(picture.save(file.fileName()));
        for (const char* kind :
             {"empty", "cut", "cut-data", "zeroed-data", "text", "folder", "cut-png"}) {
            // The helper chooses the file name for each kind, so the record takes its name from
            // the returned path and the rows look it up by kind.
            const QString path = test::writeUnreadablePhoto(m_dir.path(), QLatin1String(kind));
            QVERIFY(!path.isEmpty());
            m_assets.insert(QLatin1String(kind), {path, QFileInfo(path).fileName(), {}, 0, {}});
        }
        m_assets.insert(QStringLiteral("ok"),
                        {file.fileName(), QStringLiteral("ok.jpg"), {}, 0, {}});
        // A record whose file does not exist, so the finding can name it. Rows that use "unknown"
        // have no record at all, and their finding has to do without a name.
        m_assets.insert(
            QStringLiteral("lost"),
            {m_dir.filePath(QStringLiteral("lost.jpg")), QStringLiteral("lost.jpg"), {}, 0, {}});
        // "small" and "fair" share the sound file and differ from "ok" in carrying a pixel size.
        // With no size recorded, as for "ok", the rows expect no resolution finding.
        m_assets.insert(QStringLiteral("small"),
                        {file.fileName(), QStringLiteral("small.jpg"), {}, 0, QSize(500, 500)});
        m_assets.insert(QStringLiteral("fair"),
                        {file.fileName(), QStringLiteral("fair.jpg"), {}, 0, QSize(800, 800)});
    }

    // Each row gives an album, a profile id, the spreads to check and the exact lines expected. An
    // empty list of spreads means the whole album.
    void findings_data()
    {
        QTest::addColumn<Album>("album");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QList<int>>("spreads");
        QTest::addColumn<QStringList>("lines");
        const QString standard = QStringLiteral("standard");
        const QRectF inside(50, 50, 60, 60);
        // Takes the album by value, so the change is made to a copy and a row can state its one
        // difference in place.
        const auto withAlbum = [](Album a, auto change) {
            change(a);
            return a;
        };

        // 149 and 150 stand on either side of the profile's minimum: 149 is warned about, while
        // 150 itself passes.
        QTest::newRow("149 dpi")
            << withAlbum(album(), [](Album& a) { a.dpi = 149; }) << standard << QList<int>()
            << QStringList{
                   QStringLiteral("[warning] The album is set to 149 dpi; Standard print asks "
                                  "for at least 150.")};
        QTest::newRow("150 dpi") << withAlbum(album(), [](Album& a) { a.dpi = 150; }) << standard
                                 << QList<int>() << QStringList();
        // No bleed at all has a sentence of its own, apart from the one for a bleed that is merely
        // too small, as in the row after it.
        QTest::newRow("no bleed")
            << withAlbum(album(), [](Album& a) { a.bleedMm = 0; }) << standard << QList<int>()
            << QStringList{
                   QStringLiteral("[warning] The album has no bleed; Standard print asks for "
                                  "3 mm. Photographs that run to the edge may leave a white "
                                  "line when trimmed.")};
        QTest::newRow("bleed 2") << withAlbum(album(), [](Album& a) { a.bleedMm = 2; }) << standard
                                 << QList<int>()
                                 << QStringList{QStringLiteral(
                                        "[warning] The album's bleed is 2 mm; Standard print asks "
                                        "for 3 mm.")};
        // Half a millionth of a millimetre short must count as 3 mm; otherwise a rounding error
        // would warn about a bleed that reads the same as the one asked for.
        QTest::newRow("bleed 2.9999995")
            << withAlbum(album(), [](Album& a) { a.bleedMm = 2.9999995; }) << standard
            << QList<int>() << QStringList();
        // The same album as in "no bleed" but no finding: what counts as missing bleed depends on
        // the profile.
        QTest::newRow("no bleed, lab-flat")
            << withAlbum(album(), [](Album& a) { a.bleedMm = 0; }) << QStringLiteral("lab-flat")
            << QList<int>() << QStringList();

        // The list holds indexes from 0 while the sentences count from 1. The order asked for is
        // kept, the second 2 adds nothing, and 99 and -1 are passed over because the album has
        // three spreads.
        QTest::newRow("spreads 3 then 1")
            << album({frame(inside, {})}, 3) << standard << QList<int>{2, 0, 2, 99, -1}
            << QStringList{QStringLiteral("[warning] Spread 3: there is an empty frame."),
                           QStringLiteral("[warning] Spread 1: there is an empty frame.")};

        // These rows move the left edge across the trim at 0 and the bleed at -3. At 0 there are
        // 3.0 mm missing, at -1 there are 2.0, and at -3 nothing is left to report.
        QTest::newRow("edge at 0") << album({frame({0, 50, 60, 60})}) << standard << QList<int>()
                                   << QStringList{shortOfBleed("left", "3.0")};
        QTest::newRow("edge crossed, short of bleed")
            << album({frame({-1, 50, 60, 60})}) << standard << QList<int>()
            << QStringList{shortOfBleed("left", "2.0")};
        QTest::newRow("edge at bleed")
            << album({frame({-3, 50, 60, 60})}) << standard << QList<int>() << QStringList();
        // Inside the trim the sentence changes: 1 mm is close enough to be cut into, while 3.5 mm
        // in the next row is far enough to be left alone.
        QTest::newRow("edge 1 inside") << album({frame({1, 50, 60, 60})}) << standard
                                       << QList<int>() << QStringList{nearTrim("1.0", "left")};
        QTest::newRow("edge 3.5 inside")
            << album({frame({3.5, 50, 60, 60})}) << standard << QList<int>() << QStringList();
        // The same rectangle as "edge at 0", which is warned about when it stands straight.
        // Turned, it gets no edge finding.
        QTest::newRow("turned 5 degrees")
            << album({frame({0, 50, 60, 60}, QStringLiteral("ok"), 5)}) << standard << QList<int>()
            << QStringList();
        // The bleed is 12 mm here, yet a frame 4 mm inside is not reported and one 2 mm inside is.
        // If the band grew with the bleed, both would be.
        QTest::newRow("near band stays 3 mm")
            << withAlbum(album({frame({4, 50, 60, 60}), frame({50, 2, 60, 60})}),
                         [](Album& a) { a.bleedMm = 12; })
            << standard << QList<int>() << QStringList{nearTrim("2.0", "top")};
        // The right side ends at 399, 1 mm from the trim at 400, and the top lies on the trim. One
        // line comes for the frame, and it names the top.
        QTest::newRow("first edge only") << album({frame({300, 0, 99, 60})}) << standard
                                         << QList<int>() << QStringList{shortOfBleed("top", "3.0")};

        AlbumLayer textOff = text({-20, 50, 10, 10}, QStringLiteral("Hi"));
        AlbumLayer shapeOff = albumops::makeShape({50, 300, 10, 10}, QStringLiteral("rect"));
        // The first frame spans -2.5 to -0.5, so part of it is on the bleed and it is 0.5 mm
        // short. The third ends exactly at -3, and touching the bleed edge still counts as off the
        // sheet. All three frames lack a photograph, but the last line speaks of one: those off
        // the sheet are not counted as empty.
        QTest::newRow("off the sheet, not empty")
            << album({frame({-2.5, 50, 2, 60}, {}), frame({-10, 50, 5, 5}, {}),
                      frame({-8, 50, 5, 5}, {}), textOff, shapeOff})
            << standard << QList<int>()
            << QStringList{
                   shortOfBleed("left", "0.5"),
                   spread1(
                       "warning",
                       QStringLiteral("a frame lies entirely off the sheet and will not print.")),
                   spread1(
                       "warning",
                       QStringLiteral("a frame lies entirely off the sheet and will not print.")),
                   spread1(
                       "warning",
                       QStringLiteral("a text lies entirely off the sheet and will not print.")),
                   spread1(
                       "warning",
                       QStringLiteral("a shape lies entirely off the sheet and will not print.")),
                   QStringLiteral("[warning] Spread 1: there is an empty frame.")};

        // The first layer is an empty frame, yet its finding comes last: empty frames are summed
        // up in one line after the others, while each missing file has its own.
        QTest::newRow("missing before empty")
            << album({frame(inside, {}), frame(inside, QStringLiteral("unknown")),
                      frame(inside, QStringLiteral("lost")), frame(inside, {})})
            << standard << QList<int>()
            << QStringList{
                   spread1(
                       "error",
                       QStringLiteral(
                           "the file for a photograph is missing; its frame will print empty.")),
                   spread1("error",
                           QStringLiteral(
                               "the file for lost.jpg is missing; its frame will print empty.")),
                   QStringLiteral("[warning] Spread 1: there are 2 empty frames.")};

        // Reads the asset map while the rows are being built, which works because Qt Test calls
        // initTestCase before any _data slot.
        const auto unreadable = [this](const char* name) {
            return spread1("error", QStringLiteral("the file for %1 cannot be read; its frame "
                                                   "will print empty.")
                                        .arg(m_assets.value(QLatin1String(name)).fileName));
        };
        // A file cut within its picture data, or with a stretch of it zeroed,
        // is named as one that cannot be read at all: its frame would print
        // with a grey band.
        for (const char* kind :
             {"empty", "cut", "cut-data", "zeroed-data", "text", "folder", "cut-png"})
            QTest::addRow("unreadable: %s", kind)
                << album({frame(inside, QLatin1String(kind)), frame(inside)}) << standard
                << QList<int>() << QStringList{unreadable(kind)};

        // 100 mm is 3.937 in: 500 px give 127 dpi, 800 px give 203 dpi.
        QTest::newRow("resolution")
            << album({frame({50, 50, 100, 100}, QStringLiteral("small")),
                      frame({50, 50, 100, 100}, QStringLiteral("fair"))})
            << standard << QList<int>()
            << QStringList{
                   spread1("error", QStringLiteral("small.jpg prints at only 127 dpi (enlarged "
                                                   "236%); Standard print needs at least 150.")),
                   spread1("warning",
                           QStringLiteral(
                               "fair.jpg prints at 203 dpi, below the 240 dpi that looks sharp."))};

        // Both frames cross the fold at 200, one from 100 to 290, the other from 150 to 250 and so
        // centred on it. One note is expected for the two.
        QTest::newRow("fold")
            << album({frame({100, 50, 190, 60}), frame({150, 50, 100, 60})}) << standard
            << QList<int>()
            << QStringList{spread1(
                   "info",
                   QStringLiteral(
                       "a photograph crosses the fold; part of it will be lost in the binding."))};

        // Blank text is passed over even at 3 pt. The quoted caption is cut after 24 characters,
        // at "longer th". The text 3 mm from the trim is inside the 6 mm margin, and "dejavu SANS"
        // must be found whatever its capitals, so the row needs that font where the tests run.
        QTest::newRow("texts")
            << album({text(inside, QStringLiteral("   "), 3),
                      text(inside, QStringLiteral("A caption much longer than 24 letters"), 5.5),
                      text({3, 50, 20, 10}, QStringLiteral("Edge")),
                      text({190, 50, 20, 10}, QStringLiteral("Fold")),
                      text(inside, QStringLiteral("Known"), 12, QStringLiteral("dejavu SANS")),
                      text(inside, QStringLiteral("Unknown"), 12,
                           QStringLiteral("Brevo Invented Sans"))})
            << standard << QList<int>()
            << QStringList{
                   spread1("warning",
                           QStringLiteral("text \u201CA caption much longer th\u201D is 5.5 pt, "
                                          "smaller than 6 pt: hard to read in print.")),
                   spread1("warning", QStringLiteral("text \u201CEdge\u201D reaches outside the 6 "
                                                     "mm safe area and may be trimmed.")),
                   spread1("warning", QStringLiteral("text \u201CFold\u201D lies in the gutter, "
                                                     "where the binding will hide it.")),
                   spread1("warning",
                           QStringLiteral("the font \u201CBrevo Invented Sans\u201D is not "
                                          "installed on this computer; another will be used."))};
    }

    void findings()
    {
        QFETCH(Album, album);
        QFETCH(QString, profile);
        QFETCH(QList<int>, spreads);
        QFETCH(QStringList, lines);
        // The fetched value hides the helper of the same name, so the helper is reached with a
        // leading ::.
        QCOMPARE(preflight::lines(preflight::run(album, m_assets, ::profile(profile), spreads)),
                 lines);
    }

    void findingsNameTheirPlace()
    {
        Album a = album(
            {frame({50, 50, 60, 60}, QStringLiteral("unknown")), frame({50, 50, 60, 60}, {})}, 2);
        a.dpi = 100;
        // Asks for the second spread alone. The finding about the album still comes, first and
        // with -1 as its spread, since it belongs to no spread.
        const QList<PreflightIssue> issues =
            preflight::run(a, m_assets, profile(QStringLiteral("standard")), {1});
        // Compared first because a failed QCOMPARE leaves the slot, which keeps the indexes below
        // within the list.
        QCOMPARE(issues.size(), 3);
        QCOMPARE(issues[0].spread, -1);
        QCOMPARE(issues[0].code, QStringLiteral("album-dpi"));
        QCOMPARE(issues[1].spread, 1);
        QCOMPARE(issues[1].layer, a.spreads[1].layers[0].id);
        QCOMPARE(issues[1].code, QStringLiteral("missing-file"));
        // One finding stands for all the empty frames of the spread, so it names no layer.
        QCOMPARE(issues[2].layer, QString());
        QCOMPARE(issues[2].code, QStringLiteral("empty-frame"));
        // The low dpi and the empty frame are the two warnings; the missing file is the error.
        QCOMPARE(preflight::count(issues, PreflightIssue::Warning), 2);
        QCOMPARE(preflight::count(issues, PreflightIssue::Error), 1);
        QCOMPARE(preflight::count(issues, PreflightIssue::Info), 0);
    }

    void linesKeepPercentSequences()
    {
        // A caption may itself contain %1, and that has to reach the line unchanged. The line also
        // shows that only the severity is put in front: "Spread 1:" in the other tests is part of
        // the message, not made from the spread number.
        const PreflightIssue issue{PreflightIssue::Info,
                                   QStringLiteral("x"),
                                   0,
                                   {},
                                   QStringLiteral("text \u201C%1 off\u201D")};
        QCOMPARE(preflight::lines({issue}),
                 QStringList{QStringLiteral("[info] text \u201C%1 off\u201D")});
    }

    void jsonRoundTrip()
    {
        // Covers the three severities, -1 beside a real spread 0, an empty layer id and a message
        // with %1, so that none is lost or confused on the way.
        const QList<PreflightIssue> issues{
            {PreflightIssue::Info, QStringLiteral("photo-in-gutter"), 3, QStringLiteral("l1"),
             QStringLiteral("m1")},
            {PreflightIssue::Warning, QStringLiteral("bleed"), -1, {}, QStringLiteral("m2")},
            {PreflightIssue::Error, QStringLiteral("low-dpi"), 0, QStringLiteral("l3"),
             QStringLiteral("m3 %1")}};
        QCOMPARE(preflight::fromJson(preflight::toJson(issues)), issues);
    }

    void jsonReadsLeniently()
    {
        // Wrong values fall back one by one and do not spoil their entry. "Error" with a capital
        // is not a known severity and reads as a warning; 2.5 and "1" are not whole numbers and
        // give spread -1; a layer that is not a string reads as empty.
        const QJsonArray array = QJsonDocument::fromJson(R"([
            {"severity": "Error", "code": "a", "spread": 2},
            {"severity": "info", "spread": 2.5, "layer": 7},
            {"severity": "error", "spread": "1"},
            5
        ])")
                                     .array();
        const QList<PreflightIssue> issues = preflight::fromJson(array);
        QCOMPARE(issues.size(), 4);
        QCOMPARE(issues[0].severity, PreflightIssue::Warning);
        QCOMPARE(issues[0].spread, 2);
        QCOMPARE(issues[1].severity, PreflightIssue::Info);
        QCOMPARE(issues[1].spread, -1);
        QCOMPARE(issues[1].layer, QString());
        QCOMPARE(issues[2].severity, PreflightIssue::Error);
        QCOMPARE(issues[2].spread, -1);
        // An entry that is not an object becomes a default-built finding and is not dropped, so
        // the list keeps its length.
        QCOMPARE(issues[3], PreflightIssue());
    }

  private:
    // Removes the folder and its files when the test object goes. The paths in the asset map lead
    // into it.
    QTemporaryDir m_dir;
    // Keyed by the asset id a layer carries.
    AlbumAssetMap m_assets;
};

// The moc file is included after the class because a Q_OBJECT class defined in a .cpp has no
// header for its generated code to include.
BREVO_TEST_MAIN(TstPreflight)
#include "tst_preflight.moc"
