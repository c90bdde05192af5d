/*
 * Checks picture analysis, the sorting, grouping and thinning of photographs, the layout trees and
 * the table of styles. Small helpers build pictures and photo records with known properties, and
 * others turn results into short text, so an expected outcome can be written as "a,b|c" or
 * "H(.,.)". The grouping tests set hashes, sharpness and tone by hand instead of analysing
 * pictures; separate tests run the analysis on drawn pictures and on real photographs. The slots
 * share no changeable state, so one can run without the others.
 */
#include "detail/layouttree.h"
#include "grouping.h"
#include "layoutstyles.h"
#include "photoanalysis.h"
#include "photofixtures.h"
#include "skips.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPair>
#include <QRandomGenerator>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTime>

#include <thread>

using namespace brevo;

// Qt Test keeps the values of a data row by metatype, so this list type has to be known to it
// before a column can hold photographs.
Q_DECLARE_METATYPE(QList<brevo::LayoutPhoto>)

namespace
{

// A new QImage starts with undefined pixels, so the fill is what makes the result predictable.
QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// White on the left, black on the right. The painter is a temporary that ends with its statement,
// so painting has finished before the image is returned.
QImage halves(int w, int h)
{
    QImage image = filled(w, h, Qt::black);
    QPainter(&image).fillRect(0, 0, w / 2, h, Qt::white);
    return image;
}

// A picture with edges and colour, for the thread test.
QImage drawn(int seed)
{
    // The remainder keeps the hue within 0 to 359, the range fromHsv accepts: seed 10 gives 400 %
    // 360 = 40.
    QImage image = filled(240, 180, QColor::fromHsv(seed * 40 % 360, 200, 220));
    QPainter painter(&image);
    for (int i = 0; i < 12; ++i) {
        // The left edge is at most 199 and the top at most 149, so a 30 × 20 rectangle stays
        // inside the 240 × 180 picture. Seed and step both move the rectangles, which makes the
        // pictures differ from one another.
        painter.fillRect((seed * 17 + i * 23) % 200, (i * 31) % 150, 30, 20,
                         QColor::fromHsv((seed + i) * 53 % 360, 255, (i * 40) % 256));
    }
    return image;
}

// Times are in UTC so that the time zone and clock changes of the machine cannot alter the gaps
// between them. The day counts within May 2026 and matters just for the test that crosses
// midnight.
QDateTime at(int hour, int minute, int second = 0, int day = 1)
{
    return QDateTime(QDate(2026, 5, day), QTime(hour, minute, second), Qt::UTC);
}

// Leaving out the time gives an invalid QDateTime, which is how these tests express a photograph
// without a capture time.
LayoutPhoto photo(const QString& id, const QDateTime& time = {}, const QString& camera = {})
{
    LayoutPhoto p;
    p.id = id;
    p.captureTime = time;
    p.camera = camera;
    return p;
}

// Sets the analysed flag along with the measured values, because grouping and thinning disregard
// tone and hash without it. The default hash of 0 makes two such photographs look identical, so a
// test of another rule need not set it.
LayoutPhoto analysed(const QString& id, const QDateTime& time, quint64 hash = 0,
                     bool monochrome = false)
{
    LayoutPhoto p = photo(id, time);
    p.analysed = true;
    p.hash = hash;
    p.monochrome = monochrome;
    return p;
}

// Joins the ids in list order, so one string comparison checks both the members and their order.
QString ids(const QList<LayoutPhoto>& photos)
{
    QStringList list;
    for (const LayoutPhoto& p : photos)
        list.append(p.id);
    return list.join(QLatin1Char(','));
}

// Commas separate photographs and bars separate groups, as in "a,b|c". No groups and one empty
// group both give an empty string, so this text cannot tell them apart.
QString ids(const QList<QList<LayoutPhoto>>& groups)
{
    QStringList list;
    for (const QList<LayoutPhoto>& g : groups)
        list.append(ids(g));
    return list.join(QLatin1Char('|'));
}

// Walks depth first and visits children in stored order, so the indices come out in the reading
// order of the tree.
void collectLeaves(const LayoutNode& node, QList<int>& leaves)
{
    if (node.isLeaf()) leaves.append(node.index);
    for (const LayoutNode& child : node.children)
        collectLeaves(child, leaves);
}

QList<int> leaves(const LayoutNode& node)
{
    QList<int> list;
    collectLeaves(node, list);
    return list;
}

// Keeps the order of the trees, which the enumeration test relies on. A signature shows shape
// alone and no indices, so tests that care which photograph sits where compare leaves() as well.
QStringList signatures(const std::vector<LayoutNode>& list)
{
    QStringList out;
    for (const LayoutNode& node : list)
        out.append(layouttree::signature(node));
    return out;
}

// Names looked up one by one; those that cannot be found are left out, so the tests work with
// whatever subset is present.
const QStringList TestPhotographs = {
    QStringLiteral("leuvenA.jpg"),     QStringLiteral("Storm.jpg"),
    QStringLiteral("messi5.jpg"),      QStringLiteral("grace_hopper.jpg"),
    QStringLiteral("astronaut.png"),   QStringLiteral("Blinds.jpg"),
    QStringLiteral("Dune.jpg"),        QStringLiteral("LadyBird.jpg"),
    QStringLiteral("RainDrops.jpg"),   QStringLiteral("TwoWings.jpg"),
    QStringLiteral("Wood.jpg"),        QStringLiteral("Garden.jpg"),
    QStringLiteral("YellowFlower.jpg")};

// The test photographs as the 320 px thumbnails that automatic building sees.
QList<QPair<QString, QImage>> thumbnails()
{
    // May come back empty, or shorter than the list of names, since absent and undecodable files
    // are passed over. Callers must not assume that a position here matches one in
    // TestPhotographs.
    QList<QPair<QString, QImage>> list;
    for (const QString& name : TestPhotographs) {
        const QString path = test::cameraPhoto(name);
        if (path.isEmpty()) continue;
        const QImage image(path);
        // Scaling fits the picture into a 320 × 320 box and keeps its shape: 640 × 480 becomes 320
        // × 240. A smaller picture is enlarged.
        if (!image.isNull())
            list.append(
                {name, image.scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation)});
    }
    return list;
}

// Encodes to memory and decodes again, which brings in the small pixel changes of lossy
// compression without touching the disk. The byte array is declared before the buffer that writes
// into it, so it outlives it.
QImage jpegRoundTrip(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return QImage::fromData(bytes, "jpeg");
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test itself: it fills the rows for the slot of the same name without the ending, which then runs
// once per row.
class TestAnalysis : public QObject
{
    Q_OBJECT

  private slots:
    void analyzesPlainPictures();
    void hashesHalvesAndCountsBits();
    void phrasesStayFixed();
    void analyzesPhotographs();
    void analyzesOnManyThreads();

    void sortsByTimeStably();
    void groups_data();
    void groups();
    void dropsNearDuplicates_data();
    void dropsNearDuplicates();

    void countsDistinctTrees_data();
    void countsDistinctTrees();
    void enumeratesThreeInOrder();
    void repeatsRandomTreesForASeed();
    void measuresAndPlaces();
    void buildsGrids_data();
    void buildsGrids();
    void ignoresLeavesOutsideTheVectors();

    void stylesMatchTheTables_data();
    void stylesMatchTheTables();
    void looksStylesUp();
    void averagesPhotographsPerSpread_data();
    void averagesPhotographsPerSpread();
};

void TestAnalysis::analyzesPlainPictures()
{
    // A null image must yield an invalid result with zeroed measures, not a crash or leftover
    // values.
    const analysis::Result none = analysis::analyze(QImage());
    QVERIFY(!none.valid);
    QCOMPARE(none.sharpness, 0.0);
    QCOMPARE(none.colourfulness, 0.0);
    QCOMPARE(none.hash, 0u);

    // An even grey has no edges, no colour and no cell brighter than another, so the measures are
    // zero while the result is still valid. That sets it apart from the null image above.
    const analysis::Result grey = analysis::analyze(filled(50, 40, QColor(128, 128, 128)));
    QVERIFY(grey.valid);
    QCOMPARE(grey.sharpness, 0.0);
    QCOMPARE(grey.colourfulness, 0.0);
    QCOMPARE(grey.hash, 0u);

    const analysis::Result red = analysis::analyze(filled(30, 20, QColor(255, 0, 0)));
    // For pure red, R − G is 255 and (R + G) / 2 − B is 127.5. Nothing varies across the picture,
    // so only the mean term remains: 0.3 × 285.1 = 85.53. The next check pins the same value as a
    // plain number, in case the formula here were changed along with the code.
    QVERIFY(qAbs(red.colourfulness - 0.3 * std::hypot(255.0, 127.5)) < 1e-9);
    QVERIFY(qAbs(red.colourfulness - 85.5) < 0.05);

    // Scaled to 160 × 1.6, too low for the Laplacian.
    QImage strip = filled(1000, 10, Qt::black);
    QPainter(&strip).fillRect(0, 0, 500, 10, Qt::red);
    const analysis::Result thin = analysis::analyze(strip);
    // Being too low for the sharpness measure must not make the result invalid: colour and hash
    // are still worked out, and the hash equals that of a square picture with a bright left half.
    QVERIFY(thin.valid);
    QCOMPARE(thin.sharpness, 0.0);
    QVERIFY(thin.colourfulness > 10);
    QCOMPARE(thin.hash, Q_UINT64_C(0xF0F0F0F0F0F0F0F0));
}

void TestAnalysis::hashesHalvesAndCountsBits()
{
    // Eight equal bytes with the upper four bits set and the lower four clear: half of the 64
    // bits, as half of the picture is bright.
    QCOMPARE(analysis::analyze(halves(16, 16)).hash, Q_UINT64_C(0xF0F0F0F0F0F0F0F0));
    QCOMPARE(analysis::hashDistance(0x1234, 0x1234), 0);
    // The distance counts differing bits, so it runs from 0 to 64. The last case, 0x1F, has five
    // bits set, the largest difference that still counts as alike in the duplicate tests.
    QCOMPARE(analysis::hashDistance(0, ~quint64(0)), 64);
    QCOMPARE(analysis::hashDistance(0, 0x1F), 5);
}

// Compares whole texts and their order, so any rewording has to be made here too. The last
// capability is one entry built from adjacent literals, and it begins with "and" so that the
// joined list reads as a sentence.
void TestAnalysis::phrasesStayFixed()
{
    QCOMPARE(
        analysis::capabilities(),
        QStringList({"shape and orientation", "capture time", "camera", "your ratings and flags",
                     "and, only for the two options that need it, colour or black-and-white, "
                     "likeness between frames taken seconds apart, and sharpness to choose "
                     "among those"}));
    QCOMPARE(analysis::limitations(),
             QStringList({"faces", "expressions and closed eyes", "where the main subject is",
                          "what the scene shows"}));
}

// Checks the limits used elsewhere against real pictures: a colourfulness of 6 has to separate
// colour from grey, and 5 bits have to separate a re-encoded copy from a different photograph.
void TestAnalysis::analyzesPhotographs()
{
    const QList<QPair<QString, QImage>> photos = thumbnails();
    // An empty list would let the loops below finish without checking anything.
    if (photos.isEmpty())
        BREVO_SKIP_MISSING_FIXTURE("No test photographs (run scripts/fetch-test-photos.sh)");
    QList<analysis::Result> results;
    for (const auto& [name, thumb] : photos) {
        const analysis::Result original = analysis::analyze(thumb);
        results.append(original);
        const analysis::Result grey =
            analysis::analyze(thumb.convertToFormat(QImage::Format_Grayscale8));
        // Imitates a second copy of the same photograph: compressed at quality 70, then reduced to
        // nine tenths, so 320 × 240 becomes 288 × 216. The hash has to survive both changes.
        const QImage reencoded =
            jpegRoundTrip(thumb, 70).scaled(thumb.width() * 9 / 10, thumb.height() * 9 / 10,
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Going down to a quarter of the size and back up loses fine detail but keeps the
        // dimensions, so a difference in sharpness comes from the blur and not from the size.
        const QImage blurred =
            thumb
                .scaled(thumb.width() / 4, thumb.height() / 4, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation)
                .scaled(thumb.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int distance =
            analysis::hashDistance(original.hash, analysis::analyze(reencoded).hash);
        const double blurredSharpness = analysis::analyze(blurred).sharpness;
        // Logged before the checks, because a failed check leaves the slot at once and the
        // measured values would be lost.
        qInfo("%s: colourfulness %.1f (grey %.2f), re-encoded %d bits, sharpness %.0f (blurred "
              "%.0f)",
              qPrintable(name), original.colourfulness, grey.colourfulness, distance,
              original.sharpness, blurredSharpness);
        QVERIFY2(original.colourfulness >= 6, qPrintable(name));
        QVERIFY2(grey.colourfulness < 6, qPrintable(name));
        QVERIFY2(distance <= 5, qPrintable(name));
        QVERIFY2(blurredSharpness < original.sharpness, qPrintable(name));
    }
    // Starts at the largest possible distance, so with a single photograph 64 is reported.
    int closest = 64;
    // Visits each pair once. One result was appended per photograph, so the same index names the
    // picture in both lists.
    for (qsizetype i = 0; i < results.size(); ++i) {
        for (qsizetype j = i + 1; j < results.size(); ++j) {
            const int distance = analysis::hashDistance(results[i].hash, results[j].hash);
            closest = std::min(closest, distance);
            QVERIFY2(distance > 5,
                     qPrintable(photos[i].first + QLatin1String(" / ") + photos[j].first));
        }
    }
    qInfo("closest pair of different photographs: %d bits", closest);
}

// Analyses the same pictures first on one thread and then on eight at once; a difference would
// reveal state shared between calls. The drawn pictures ensure there is work to do even when no
// photographs are present.
void TestAnalysis::analyzesOnManyThreads()
{
    QList<QImage> images;
    for (int i = 0; i < 16; ++i)
        images.append(drawn(i));
    for (const auto& [name, thumb] : thumbnails())
        images.append(thumb);
    QList<analysis::Result> alone;
    for (const QImage& image : images)
        alone.append(analysis::analyze(image));

    constexpr int Threads = 8;
    // Sized before the threads start and not resized afterwards, so each thread can append to its
    // own entry without a lock.
    std::vector<QList<analysis::Result>> together(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // The index is captured by value because the loop changes it while threads run. The two
        // containers are captured by reference and have to outlive the threads.
        threads.emplace_back([&images, &together, t] {
            for (const QImage& image : images)
                together[t].append(analysis::analyze(image));
        });
    }
    // Joining comes before the comparisons: a failed comparison returns from the slot, and
    // destroying a thread that is still joinable ends the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const QList<analysis::Result>& results : together) {
        QCOMPARE(results.size(), alone.size());
        for (qsizetype i = 0; i < alone.size(); ++i) {
            QCOMPARE(results[i].valid, alone[i].valid);
            QCOMPARE(results[i].sharpness, alone[i].sharpness);
            QCOMPARE(results[i].colourfulness, alone[i].colourfulness);
            QCOMPARE(results[i].hash, alone[i].hash);
        }
    }
}

// Photographs with a time come first in order of time, and those without follow. Equal times, here
// a and d at 10:05, and missing times keep the order in which they were given.
void TestAnalysis::sortsByTimeStably()
{
    const QList<LayoutPhoto> photos = {photo("a", at(10, 5)), photo("b"), photo("c", at(10, 0)),
                                       photo("d", at(10, 5)), photo("e")};
    QCOMPARE(ids(grouping::sorted(photos)), QStringLiteral("c,a,d,b,e"));
    QCOMPARE(ids(grouping::sorted({photo("x"), photo("y"), photo("z")})), QStringLiteral("x,y,z"));
}

void TestAnalysis::groups_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("splitMonochrome");
    QTest::addColumn<QStringList>("forced");
    QTest::addColumn<QStringList>("suppressed");
    QTest::addColumn<QList<LayoutPhoto>>("photos");
    QTest::addColumn<QString>("expected");

    const int none = int(GroupingMode::None);
    const int time = int(GroupingMode::Time);
    // The gaps are 20 and 21 minutes against a limit of 20: a gap equal to the limit keeps
    // photographs together, and one minute more splits them.
    const QList<LayoutPhoto> gaps = {photo("a", at(10, 0)), photo("b", at(10, 20)),
                                     photo("c", at(10, 41))};
    const QList<LayoutPhoto> plain = {photo("a"), photo("b"), photo("c"), photo("d")};
    // Only c is monochrome, so a break is due before it and another where colour returns at d.
    QList<LayoutPhoto> tones = {analysed("a", at(9, 0)), analysed("b", at(9, 1)),
                                analysed("c", at(9, 2), 0, true), analysed("d", at(9, 3))};

    QTest::newRow("empty") << time << false << QStringList() << QStringList()
                           << QList<LayoutPhoto>() << "";
    QTest::newRow("one") << time << false << QStringList() << QStringList()
                         << QList<LayoutPhoto>{photo("a")} << "a";
    QTest::newRow("time gap") << time << false << QStringList() << QStringList() << gaps << "a,b|c";
    // Going from a timed to an untimed photograph starts a group, while untimed neighbours stay
    // together.
    QTest::newRow("untimed after timed")
        << time << false << QStringList() << QStringList()
        << QList<LayoutPhoto>{photo("a", at(10, 0)), photo("b"), photo("c")} << "a|b,c";
    // Ten minutes before and after midnight are just 20 minutes apart, so it is the change of date
    // that splits here, not the gap.
    QTest::newRow("day") << int(GroupingMode::Day) << false << QStringList() << QStringList()
                         << QList<LayoutPhoto>{photo("a", at(23, 50, 0, 1)),
                                               photo("b", at(0, 10, 0, 2)),
                                               photo("c", at(0, 20, 0, 2))}
                         << "a|b,c";
    // Groups by camera gather photographs from anywhere in the list, not just neighbours, and
    // appear in the order in which their first members occur.
    QTest::newRow("camera") << int(GroupingMode::Camera) << false << QStringList() << QStringList()
                            << QList<LayoutPhoto>{photo("a", {}, "A"), photo("b", {}, "B"),
                                                  photo("c", {}, "A")}
                            << "a,c|b";
    QTest::newRow("monochrome") << none << true << QStringList() << QStringList() << tones
                                << "a,b|c|d";
    // The row above already holds its own copy of the list, so this change affects only the next
    // row. Without analysis the monochrome mark of c is disregarded and no break appears.
    tones[2].analysed = false;
    QTest::newRow("monochrome unanalysed")
        << none << true << QStringList() << QStringList() << tones << "a,b,c,d";
    // A forced break falls before the named photograph and works even when the mode itself makes
    // no groups.
    QTest::newRow("forced in none")
        << none << false << QStringList{"c"} << QStringList() << plain << "a,b|c,d";
    // A break before the first photograph must not leave an empty group in front.
    QTest::newRow("forced first") << none << false << QStringList{"a"} << QStringList() << plain
                                  << "a,b,c,d";
    // The 21-minute gap would split before c; suppressing the break there joins the two groups.
    QTest::newRow("suppressed") << time << false << QStringList() << QStringList{"c"} << gaps
                                << "a,b,c";
    // When the same photograph is in both sets, the forced break wins.
    QTest::newRow("forced beats suppressed")
        << none << false << QStringList{"c"} << QStringList{"c"} << plain << "a,b|c,d";
}

void TestAnalysis::groups()
{
    QFETCH(int, mode);
    QFETCH(bool, splitMonochrome);
    QFETCH(QStringList, forced);
    QFETCH(QStringList, suppressed);
    QFETCH(QList<LayoutPhoto>, photos);
    QFETCH(QString, expected);
    GroupingOptions options;
    options.mode = mode;
    // Every row runs with this limit, which the time rows are built around.
    options.gapMinutes = 20;
    options.splitMonochrome = splitMonochrome;
    options.forcedBreaks = QSet<QString>(forced.begin(), forced.end());
    options.suppressedBreaks = QSet<QString>(suppressed.begin(), suppressed.end());
    QCOMPARE(ids(grouping::group(photos, options)), expected);
}

void TestAnalysis::dropsNearDuplicates_data()
{
    QTest::addColumn<QList<LayoutPhoto>>("photos");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("dropped");

    const LayoutPhoto first = analysed("a", at(12, 0, 0));
    // Three seconds apart and five differing bits: still a duplicate. With nothing else to choose
    // by, the earlier photograph stays.
    QTest::newRow("alike") << QList<LayoutPhoto>{first, analysed("b", at(12, 0, 3), 0x1F)} << "a"
                           << 1;
    // 0x3F has six bits set, one too many to count as alike.
    QTest::newRow("six bits") << QList<LayoutPhoto>{first, analysed("b", at(12, 0, 3), 0x3F)}
                              << "a,b" << 0;
    // The hashes are equal, so it is the time alone that keeps both: five seconds is already too
    // far apart.
    QTest::newRow("five seconds") << QList<LayoutPhoto>{first, analysed("b", at(12, 0, 5))} << "a,b"
                                  << 0;
    // Its hash of 0 equals that of the first photograph, but a hash without analysis must not
    // count as a match.
    LayoutPhoto unanalysed = analysed("b", at(12, 0, 1));
    unanalysed.analysed = false;
    QTest::newRow("not analysed") << QList<LayoutPhoto>{first, unanalysed} << "a,b" << 0;

    // The flag outranks the rating: b is kept with two stars and a flag, against three stars and
    // no flag.
    LayoutPhoto rated = analysed("a", at(12, 0, 0));
    rated.rating = 3;
    LayoutPhoto picked = analysed("b", at(12, 0, 1));
    picked.rating = 2;
    picked.flag = 1;
    QTest::newRow("pick") << QList<LayoutPhoto>{rated, picked} << "b" << 1;
    // With flag and rating equal, sharpness decides, even against the earlier photograph.
    LayoutPhoto sharper = analysed("b", at(12, 0, 1));
    sharper.sharpness = 10;
    QTest::newRow("sharper") << QList<LayoutPhoto>{first, sharper} << "b" << 1;
    QTest::newRow("earlier") << QList<LayoutPhoto>{first, analysed("b", at(12, 0, 1))} << "a" << 1;

    // Six frames two seconds apart span ten seconds, yet they collapse into one. The time limit
    // therefore applies from frame to frame, not across the whole run. Sharpness rises with each
    // frame, so the last, f, remains and five are dropped.
    QList<LayoutPhoto> burst;
    for (int i = 0; i < 6; ++i) {
        burst.append(analysed(QString(QChar(char16_t(u'a' + i))), at(12, 0, 2 * i)));
        burst.last().sharpness = i;
    }
    QTest::newRow("burst") << burst << "f" << 5;
}

void TestAnalysis::dropsNearDuplicates()
{
    QFETCH(QList<LayoutPhoto>, photos);
    QFETCH(QString, expected);
    QFETCH(int, dropped);
    // Starts at a value that no count can have, which proves the function writes the number even
    // when it drops nothing. The last check shows that the count may be left out by passing null.
    int count = -1;
    QCOMPARE(ids(grouping::withoutNearDuplicates(photos, &count)), expected);
    QCOMPARE(count, dropped);
    QCOMPARE(ids(grouping::withoutNearDuplicates(photos, nullptr)), expected);
}

void TestAnalysis::countsDistinctTrees_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distinct");
    // The number of different ways to cut n photographs into rows and columns, where a row
    // directly inside a row counts as one longer row. For four, 11 arrangements have a row
    // outermost and 11 a column, which makes 22.
    const int expected[] = {1, 2, 6, 22, 90, 394};
    for (int n = 1; n <= 6; ++n)
        QTest::addRow("%d photographs", n) << n << expected[n - 1];
}

void TestAnalysis::countsDistinctTrees()
{
    QFETCH(int, count);
    QFETCH(int, distinct);
    QRandomGenerator generator(1);
    // Stays at the starting state of the same seed, so the final comparison shows that listing
    // these small counts draws no random numbers.
    const QRandomGenerator untouched(1);
    // Indices start at 4 to show that the first index is honoured: three photographs must give the
    // leaves 4, 5, 6 in every tree.
    const std::vector<LayoutNode> list = layouttree::trees(4, count, 0, generator);
    QCOMPARE(int(list.size()), distinct);
    const QStringList keys = signatures(list);
    // A set drops repeats, so equal sizes mean that no shape was listed twice.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), qsizetype(distinct));
    QList<int> run;
    for (int i = 0; i < count; ++i)
        run.append(4 + i);
    for (const LayoutNode& tree : list)
        QCOMPARE(leaves(tree), run);
    QVERIFY(generator == untouched);
}

void TestAnalysis::enumeratesThreeInOrder()
{
    QRandomGenerator generator(1);
    const std::vector<LayoutNode> list = layouttree::trees(0, 3, 400, generator);
    // The order is part of the expectation. It follows from splitting one and two first, then two
    // and one, trying a row and a column at each cut. That gives eight trees, of which two repeat
    // the plain row and the plain column and are left out.
    QCOMPARE(signatures(list), QStringList({"H(.,.,.)", "V(.,H(.,.))", "H(.,V(.,.))", "V(.,.,.)",
                                            "V(H(.,.),.)", "H(V(.,.),.)"}));
    // The row of three is the one whose second child is the row of the last two.
    QVERIFY(list[0].children[0].isLeaf());
    // The signature flattens nested cuts of the same direction, so this tree reads H(.,.,.)
    // although it is stored as a row within a row. Code that walks the children sees the nested
    // form.
    QCOMPARE(layouttree::signature(list[0].children[1]), QStringLiteral("H(.,.)"));
    QVERIFY(layouttree::trees(0, 0, 400, generator).empty());
    // Eight photographs with a limit of zero give no trees, unlike the counts up to six, which are
    // listed in full with that same limit.
    QVERIFY(layouttree::trees(0, 8, 0, generator).empty());
    QCOMPARE(layouttree::signature(LayoutNode::leaf(0)), QStringLiteral("."));
}

// With nine photographs the trees are drawn at random, and the same seed must give the same trees
// in the same order, or a layout could not be reproduced.
void TestAnalysis::repeatsRandomTreesForASeed()
{
    QRandomGenerator first(42);
    QRandomGenerator second(42);
    const std::vector<LayoutNode> a = layouttree::trees(0, 9, 400, first);
    const std::vector<LayoutNode> b = layouttree::trees(0, 9, 400, second);
    QCOMPARE(signatures(a), signatures(b));
    // The limit is an upper bound; fewer trees may come back.
    QVERIFY(!a.empty() && a.size() <= 400);
    for (const LayoutNode& tree : a) {
        QCOMPARE(leaves(tree), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
        QVERIFY(!layouttree::signature(tree).contains(QLatin1Char(' ')));
    }
    QRandomGenerator skipped(42);
    // Pins how many numbers the call consumes: 1200 × 16 = 19200. The two generators agree on the
    // next number only if they stand at the same place, so changing the number of draws breaks
    // this, and would also alter whatever is drawn afterwards.
    skipped.discard(1200 * 16);
    QCOMPARE(first.generate(), skipped.generate());
}

void TestAnalysis::measuresAndPlaces()
{
    const std::vector<double> aspects = {1.5, 0.5};
    const LayoutNode row = LayoutNode::cut(true, {LayoutNode::leaf(0), LayoutNode::leaf(1)});
    const LayoutNode column = LayoutNode::cut(false, {LayoutNode::leaf(0), LayoutNode::leaf(1)});
    // Aspect is width over height. Side by side the aspects add up, 1.5 + 0.5 = 2. Stacked, their
    // reciprocals do: 1 / (1/1.5 + 1/0.5) = 0.375. Spacing plays no part in either.
    QCOMPARE(layouttree::aspect(row, aspects), 2.0);
    QCOMPARE(layouttree::aspect(column, aspects), 0.375);

    // Rectangles are stored by leaf index, so the vector needs its full size beforehand.
    std::vector<QRectF> rects(2);
    // The spacing of 2 comes off first, and the remaining 98 is shared in the ratio 1.5 to 0.5:
    // 73.5 and 24.5. The second rectangle starts at 73.5 + 2 = 75.5.
    layouttree::place(row, QRectF(0, 0, 100, 50), 2, aspects, rects);
    QCOMPARE(rects[0], QRectF(0, 0, 73.5, 50));
    QCOMPARE(rects[1], QRectF(75.5, 0, 24.5, 50));

    // The width of 1 is less than the spacing. The space left is held at zero instead of −1, so
    // widths do not turn negative, though the second rectangle then starts beyond the area.
    layouttree::place(row, QRectF(0, 0, 1, 50), 2, aspects, rects);
    QCOMPARE(rects[0], QRectF(0, 0, 0, 50));
    QCOMPARE(rects[1], QRectF(2, 0, 0, 50));
}

void TestAnalysis::buildsGrids_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QList<int>>("leaves");
    // A last row with a single photograph is a bare leaf, not a row of one.
    QTest::newRow("5 in 2") << 5 << 2 << "V(H(.,.),H(.,.),.)" << QList<int>{0, 1, 2, 3, 4};
    // A row is not padded: with more columns than photographs there are simply three cells.
    QTest::newRow("3 in 5") << 3 << 5 << "H(.,.,.)" << QList<int>{0, 1, 2};
    QTest::newRow("1 in 3") << 1 << 3 << "." << QList<int>{0};
    // Zero columns is treated as one, which gives a plain column.
    QTest::newRow("no columns") << 2 << 0 << "V(.,.)" << QList<int>{0, 1};
    // With no photographs the grid is still a node, a leaf with index −1, which has the same
    // signature as a real single photograph. Only the index tells them apart.
    QTest::newRow("none") << 0 << 3 << "." << QList<int>{-1};
}

void TestAnalysis::buildsGrids()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(QString, signature);
    QFETCH(QList<int>, leaves);
    const LayoutNode grid = layouttree::grid(0, count, columns);
    QCOMPARE(layouttree::signature(grid), signature);
    // The fetched column named leaves hides the helper function, so the global scope has to be
    // named.
    QCOMPARE(::leaves(grid), leaves);
}

void TestAnalysis::ignoresLeavesOutsideTheVectors()
{
    // An empty grid, and a tree that names a photograph the vectors lack.
    const std::vector<double> aspects = {1.5};
    const LayoutNode empty = layouttree::grid(0, 0, 3);
    QCOMPARE(layouttree::aspect(empty, aspects), 0.0);
    // A negative count is treated like zero.
    QCOMPARE(layouttree::aspect(layouttree::grid(0, -4, 3), aspects), 0.0);
    // Starts with a recognisable rectangle, so the check after placing can tell that nothing was
    // written.
    std::vector<QRectF> rects(1, QRectF(1, 2, 3, 4));
    layouttree::place(empty, QRectF(0, 0, 100, 50), 2, aspects, rects);
    QCOMPARE(rects[0], QRectF(1, 2, 3, 4));

    const LayoutNode row = LayoutNode::cut(true, {LayoutNode::leaf(0), LayoutNode::leaf(7)});
    // Leaf 7 has no aspect and adds nothing, so the row has the aspect of its one known
    // photograph.
    QCOMPARE(layouttree::aspect(row, aspects), 1.5);
    // The unknown leaf gets no share of the width, but the spacing beside it is still taken: 100 −
    // 2 = 98. The vector must not grow to make room for index 7. The column below loses 2 from its
    // height in the same way.
    layouttree::place(row, QRectF(0, 0, 100, 50), 2, aspects, rects);
    QCOMPARE(rects.size(), std::size_t(1));
    QCOMPARE(rects[0], QRectF(0, 0, 98, 50));
    const LayoutNode column = LayoutNode::cut(false, {LayoutNode::leaf(0), LayoutNode::leaf(7)});
    layouttree::place(column, QRectF(0, 0, 100, 50), 2, aspects, rects);
    QCOMPARE(rects[0], QRectF(0, 0, 100, 48));
}

void TestAnalysis::stylesMatchTheTables_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<double>>("geometry"); // marginX, marginY, spacing, fillTarget
    QTest::addColumn<QString>("switches");       // fullBleed fill wholeSpread pageSplit empty grid
    QTest::addColumn<QList<double>>("weights");  // coverage crop fold balance unequal equal
    QTest::addColumn<QString>("background");

    struct Row {
        const char* name;
        const char* description;
        QList<int> counts;
        QList<double> geometry;
        const char* switches;
        QList<double> weights;
        const char* background;
    };
    // The rows must stand in the order of the style list, since the position of each is counted
    // from here. The order of the counts matters too and is compared as written; the first is not
    // always the smallest, as in 3, 2, 4.
    const Row rows[] = {
        {"Minimal",
         "One or two photographs with generous white space.",
         {1, 2},
         {0.14, 0.14, 0.03, 0.32},
         "nnyyyn",
         {1.6, 4.0, 3.0, 0.3, 0, 0},
         "#ffffff"},
        {"Classic",
         "Three or four photographs, evenly weighted, with clean margins.",
         {3, 4},
         {0.07, 0.07, 0.015, 0.62},
         "nnnynn",
         {1.0, 3.0, 3.0, 0.8, 0, 0},
         "#ffffff"},
        {"Editorial",
         "A dominant photograph with smaller supporting ones.",
         {3, 2, 4},
         {0.08, 0.08, 0.018, 0.6},
         "nnyynn",
         {1.0, 2.5, 1.5, 0, 0, 1.4},
         "#ffffff"},
        {"Modern",
         "Tight spacing and photographs that fill their area.",
         {3, 4, 2},
         {0.04, 0.04, 0.008, 0.84},
         "nyyynn",
         {1.0, 1.6, 2.0, 0.3, 0, 0},
         "#ffffff"},
        {"Cinematic",
         "Wide bands across a dark page.",
         {2, 1, 3},
         {0.05, 0.2, 0.012, 0.55},
         "nyynnn",
         {1.0, 1.4, 0.8, 0.3, 0, 0},
         "#0b0b0c"},
        {"Luxury Wedding",
         "Few photographs, wide margins, one clear favourite.",
         {1, 3, 2},
         {0.12, 0.12, 0.025, 0.4},
         "nnyyyn",
         {1.4, 4.0, 3.5, 0.3, 0, 0.8},
         "#fbf9f5"},
        {"Magazine",
         "Five or six photographs, cropped to fill, running across the fold.",
         {5, 6, 4},
         {0.03, 0.03, 0.008, 0.88},
         "nyyynn",
         {1.0, 1.2, 0.5, 0.3, 0, 0.6},
         "#ffffff"},
        {"Documentary",
         "Rows of similarly sized photographs in the order they were taken.",
         {4, 6, 5},
         {0.06, 0.06, 0.012, 0.66},
         "nnnynn",
         {1.0, 3.0, 3.0, 0.3, 1.2, 0},
         "#ffffff"},
        {"Grid",
         "Equal cells in rows and columns.",
         {6, 8, 4},
         {0.06, 0.06, 0.012, 0.72},
         "nyyyny",
         {1.0, 0.8, 4.0, 0.3, 3.0, 0},
         "#ffffff"},
        {"Mosaic",
         "Many photographs fitted together edge to edge.",
         {7, 9, 6},
         {0.03, 0.03, 0.006, 0.9},
         "nyyynn",
         {1.0, 1.0, 0.6, 0.3, 0, 0},
         "#ffffff"},
        {"Full Bleed",
         "One or two photographs covering the whole page, off every edge.",
         {1, 2},
         {0, 0, 0, 1.0},
         "yyyynn",
         {2.0, 2.0, 0.4, 0.3, 0, 0},
         "#ffffff"},
        {"Asymmetric",
         "Deliberately unequal pages: one large photograph against a few small.",
         {4, 3, 5},
         {0.06, 0.06, 0.014, 0.64},
         "nnnynn",
         {1.0, 2.2, 1.5, -0.6, 0, 1.8},
         "#ffffff"},
        {"Storytelling",
         "A changing pace: an opening photograph, then fuller and quieter spreads.",
         {1, 4, 2, 5, 3},
         {0.06, 0.06, 0.014, 0.62},
         "nnyynn",
         {1.0, 2.4, 2.0, 0.3, 0, 0.5},
         "#ffffff"},
    };
    int position = 0;
    for (const Row& row : rows) {
        // The style name serves as the row's tag, and the test reads it back from there rather
        // than from a column.
        QTest::newRow(row.name) << position++ << QString::fromUtf8(row.description) << row.counts
                                << row.geometry << QString::fromLatin1(row.switches) << row.weights
                                << QString::fromLatin1(row.background);
    }
}

void TestAnalysis::stylesMatchTheTables()
{
    QFETCH(int, position);
    QFETCH(QString, description);
    QFETCH(QList<int>, counts);
    QFETCH(QList<double>, geometry);
    QFETCH(QString, switches);
    QFETCH(QList<double>, weights);
    QFETCH(QString, background);
    const QString name = QString::fromUtf8(QTest::currentDataTag());
    QCOMPARE(layoutstyles::names().value(position), name);
    const QList<LayoutStyle> all = layoutstyles::all();
    // Checked before the list is indexed, since at() requires a valid position. A style added or
    // removed has to be reflected here and in the table.
    QCOMPARE(all.size(), 13);
    QCOMPARE(all.at(position).name, name);
    // The same style is fetched by position and by name, and both must agree with the table in
    // every value.
    const LayoutStyle styles[] = {all.at(position), layoutstyles::named(name)};
    for (const LayoutStyle& s : styles) {
        QCOMPARE(s.name, name);
        QCOMPARE(s.description, description);
        QCOMPARE(s.counts, counts);
        QCOMPARE(QList<double>({s.marginX, s.marginY, s.spacing, s.fillTarget}), geometry);
        QString flags;
        // The order has to match the letters in the switches column; swapping two entries would
        // compare the wrong settings.
        for (bool b : {s.fullBleed, s.fill, s.wholeSpreadTrees, s.pageSplit, s.emptyPage, s.grid})
            flags += QLatin1Char(b ? 'y' : 'n');
        QCOMPARE(flags, switches);
        QCOMPARE(QList<double>({s.coverageWeight, s.cropWeight, s.foldWeight, s.balanceWeight,
                                s.unequalSizeWeight, s.equalSizeWeight}),
                 weights);
        QCOMPARE(s.background, background);
    }
}

void TestAnalysis::looksStylesUp()
{
    const QStringList names = layoutstyles::names();
    QCOMPARE(names.size(), 13);
    QCOMPARE(names.first(), QStringLiteral("Minimal"));
    QCOMPARE(names.last(), QStringLiteral("Storytelling"));
    // Upper and lower case do not matter, but spaces do: "Fullbleed" does not find "Full Bleed".
    // An unknown or empty name falls back to Classic instead of failing.
    QCOMPARE(layoutstyles::named("luxury wedding").name, QStringLiteral("Luxury Wedding"));
    QCOMPARE(layoutstyles::named("Fullbleed").name, QStringLiteral("Classic"));
    QCOMPARE(layoutstyles::named("").name, QStringLiteral("Classic"));

    // Changing a returned list, including the counts inside a style, must not reach the table that
    // later calls read.
    QList<LayoutStyle> changed = layoutstyles::all();
    changed[0].marginX = 0.5;
    changed[0].counts.append(9);
    QCOMPARE(layoutstyles::all().at(0).marginX, 0.14);
    QCOMPARE(layoutstyles::all().at(0).counts, QList<int>({1, 2}));
}

void TestAnalysis::averagesPhotographsPerSpread_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("average");
    // The plain mean of a style's counts, whatever their order: Mosaic has 7, 9 and 6, so 22 / 3,
    // and Storytelling has 1, 4, 2, 5 and 3, so 15 / 5 = 3.
    const QList<QPair<const char*, double>> rows = {
        {"Minimal", 1.5},      {"Full Bleed", 1.5},   {"Classic", 3.5},     {"Editorial", 3.0},
        {"Modern", 3.0},       {"Storytelling", 3.0}, {"Cinematic", 2.0},   {"Luxury Wedding", 2.0},
        {"Asymmetric", 4.0},   {"Magazine", 5.0},     {"Documentary", 5.0}, {"Grid", 6.0},
        {"Mosaic", 22.0 / 3.0}};
    for (const auto& [name, average] : rows)
        QTest::newRow(name) << QString(name) << average;
}

void TestAnalysis::averagesPhotographsPerSpread()
{
    QFETCH(QString, name);
    QFETCH(double, average);
    const LayoutStyle style = layoutstyles::named(name);
    // An unknown name would quietly give Classic, so this makes sure that the intended style is
    // being measured.
    QCOMPARE(style.name, name);
    QCOMPARE(style.averagePerSpread(), average);
    // A style built with defaults must give a usable average too.
    QCOMPARE(LayoutStyle().averagePerSpread(), 3.0);
}

// Filling rectangles on a QImage needs no GUI application. The include that follows brings in the
// moc output, which a class with Q_OBJECT declared in a source file needs after its definition.
BREVO_TEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
