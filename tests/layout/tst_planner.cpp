/*
 * Tests the two stages of album layout against fixed photographs and pages. The first half calls
 * planner: candidates returns scored spreads with the lowest score first, scored rates a given set
 * of rectangles, and toSpread turns a candidate into frames. The second half calls autobuild,
 * which picks photographs, splits them into groups by time, shares spreads and photographs out,
 * and builds whole albums. Most tests are a table of rows plus a method that runs once per row.
 * The helpers at the top make the inputs with fixed sizes, times and seeds, so a run depends on
 * neither the clock nor chance.
 */
#include "albumlook.h"
#include "albumops.h"
#include "autobuild.h"
#include "layoutstyles.h"
#include "planner.h"
#include "skips.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTime>

#include <algorithm>
#include <cmath>

using namespace brevo;

// These types serve as columns in the score table; QTest stores column values as QVariant, so they
// must be known to the meta-type system. The macro has to stand outside any namespace and before
// the first use.
Q_DECLARE_METATYPE(brevo::LayoutStyle)
Q_DECLARE_METATYPE(brevo::PlanHistory)

namespace
{

// With the default size a millimetre is also one percent of a page side, so rectangles in the
// tests can be read either way. Facing pages give a canvas 200 mm wide with the fold at x = 100; a
// single page gives 100 by 100.
Album pages(bool facing, double width = 100, double height = 100)
{
    Album album;
    album.pageWidthMm = width;
    album.pageHeightMm = height;
    album.spread = facing;
    album.bleedMm = 3;
    album.gutterMm = 10;
    return album;
}

// A fixed start in UTC keeps daylight saving from shifting the gaps between photographs. The value
// may run past an hour: minute(80) is 09:20.
QDateTime minute(int m)
{
    return QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC).addSecs(60 * m);
}

// Photographs p0, p1, … a minute apart, cycling through the given aspects.
QList<LayoutPhoto> photos(int count, const QList<double>& aspects = {1.5})
{
    // aspects must not be empty, since the index is taken modulo its size. With {1.5, 0.667, 1.0},
    // p4 gets 4 % 3 = 1, which is 0.667.
    QList<LayoutPhoto> list;
    for (int i = 0; i < count; ++i) {
        LayoutPhoto p;
        p.id = QStringLiteral("p%1").arg(i);
        p.aspect = aspects.at(i % aspects.size());
        p.captureTime = minute(i);
        list.append(p);
    }
    return list;
}

// Keeps the order of the candidates, which is the order of their scores. Tests that care only
// about which layouts exist sort the result before comparing.
QStringList keysOf(const QList<SpreadCandidate>& list)
{
    QStringList keys;
    for (const SpreadCandidate& c : list)
        keys.append(c.key);
    return keys;
}

// Every weight off, so that a row measures one term of the score alone.
LayoutStyle neutral()
{
    // Two more weights, unequalSizeWeight and equalSizeWeight, are left at their defaults and must
    // be 0 there, as rows with unequal and with equal rectangles expect no cost from them. A new
    // weight with a default other than 0 has to be cleared here as well. The fill target stays at
    // 0.6 because the coverage row measures against it.
    LayoutStyle style;
    style.fillTarget = 0.6;
    style.coverageWeight = 0;
    style.cropWeight = 0;
    style.foldWeight = 0;
    style.balanceWeight = 0;
    return style;
}

// Lets two spreads be compared by geometry alone, since their ids differ from build to build.
QList<QRectF> rectsOf(const AlbumSpread& spread)
{
    QList<QRectF> rects;
    for (const AlbumLayer& layer : spread.layers)
        rects.append(layer.rect);
    return rects;
}

} // namespace

// QTest runs each private slot as a test, and a slot named with the suffix _data fills the table
// for the slot of the same name without it. The two are matched by name only, so they must be
// renamed together.
class TestPlanner : public QObject
{
    Q_OBJECT

  private slots:
    void onePhotographOnFacingPages_data();
    void onePhotographOnFacingPages();
    void gridOnOnePage();
    void excludedKeysFallBackToWholeAreaTrees();
    void maxCount_data();
    void maxCount();
    void noRoomOrNoPhotographsGiveNothing_data();
    void noRoomOrNoPhotographsGiveNothing();
    void scoreTerms_data();
    void scoreTerms();
    void extremeAspectIsLaidOutClampedButMeasuredAsIs();
    void sameArgumentsSameCandidates_data();
    void sameArgumentsSameCandidates();
    void toSpreadMakesOneFramePerPhotograph_data();
    void toSpreadMakesOneFramePerPhotograph();
    void everyStyleLaysOutInTheLook_data();
    void everyStyleLaysOutInTheLook();

    // From here on the slots test autobuild instead of planner.
    void best_data();
    void best();
    void selectedCountsRejects_data();
    void selectedCountsRejects();
    void spreadsPerGroup_data();
    void spreadsPerGroup();
    void chunkSizes_data();
    void chunkSizes();
    void plannedGroupsMergeIntoSmallerNeighbour_data();
    void plannedGroupsMergeIntoSmallerNeighbour();
    void buildAllRejected();
    void buildMessages_data();
    void buildMessages();
    void buildRepeatsAndLeavesAlbumAlone();
    void buildReadsStyleAndDiversityNames_data();
    void buildReadsStyleAndDiversityNames();
};

// Also called by sameArgumentsSameCandidates_data to get one row per style, so a change to the
// column here changes that test too.
void TestPlanner::onePhotographOnFacingPages_data()
{
    QTest::addColumn<QString>("style");
    for (const QString& name : layoutstyles::names())
        QTest::newRow(qPrintable(name)) << name;
}

void TestPlanner::onePhotographOnFacingPages()
{
    QFETCH(QString, style);
    // The limit of 100 is far above the three layouts expected, so nothing is cut off and the
    // whole set can be checked.
    const auto list =
        planner::candidates(photos(1), pages(true), layoutstyles::named(style), {}, 1, 100);
    QStringList keys = keysOf(list);
    keys.sort();
    // A dot stands for a photograph and a dash for an empty page. One photograph can thus lie on
    // the whole area or on either page with the other left empty, and this must hold in every
    // style.
    QCOMPARE(keys, QStringList({".", "P[-|.]", "P[.|-]"}));
}

void TestPlanner::gridOnOnePage()
{
    const LayoutStyle grid = layoutstyles::named("Grid");
    QVERIFY(grid.grid);
    QStringList keys = keysOf(planner::candidates(photos(6), pages(false), grid, {}, 1, 100));
    keys.sort();
    // A grid may have more cells than photographs: G4x2 has 8 cells and G5x2 has 10 for these six.
    // The list is in sorted order to match the sorted keys, not in order of score.
    QCOMPARE(keys, QStringList({"G1x6", "G2x3", "G3x2", "G4x2", "G5x2", "G6x1"}));
}

// Asks once to learn which keys Classic offers, then asks again with all of them excluded.
// Planning must still find something, now by dividing the whole area of both pages instead of page
// by page.
void TestPlanner::excludedKeysFallBackToWholeAreaTrees()
{
    const Album album = pages(true);
    const LayoutStyle style = layoutstyles::named("Classic");
    PlanHistory history;
    // The limit of 1000 matters: a key cut off here would not be excluded, and could come back in
    // the second call as an ordinary layout.
    const QStringList offered = keysOf(planner::candidates(photos(3), album, style, {}, 5, 1000));
    history.excludedKeys = QSet<QString>(offered.begin(), offered.end());
    QVERIFY(!offered.contains("H(.,.,.)")); // Classic lays out page by page

    const auto list = planner::candidates(photos(3), album, style, history, 5, 1000);
    QVERIFY(!list.isEmpty());
    // The margin is taken as a fraction of the page height and applied on all four sides of the
    // double page. A margin of m mm gives an area of 200 − 2m by 100 − 2m, with no break at the
    // fold.
    const double margin = style.marginX * album.pageHeightMm;
    const QRectF whole(margin, margin, 2 * album.pageWidthMm - 2 * margin,
                       album.pageHeightMm - 2 * margin);
    for (const SpreadCandidate& c : list) {
        QVERIFY2(!c.key.startsWith("P["), qPrintable(c.key));
        // The area is widened by a millionth of a millimetre so that rounding in a frame that
        // touches the margin does not fail the test.
        for (const QRectF& r : c.rects)
            QVERIFY(whole.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(r));
    }
    // This key was checked to be missing from the first call, so finding it now shows that the
    // fallback was used.
    QVERIFY(keysOf(list).contains("H(.,.,.)"));
}

void TestPlanner::maxCount_data()
{
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<int>("expected");
    // Asking for 0 still gives one candidate.
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("none asked") << 0 << 1;
    QTest::newRow("three") << 3 << 3;
}

void TestPlanner::maxCount()
{
    QFETCH(int, maxCount);
    QFETCH(int, expected);
    // Both calls use seed 9, so they differ only in the limit. The short list must be the start of
    // the long one, which shows that the limit applies after sorting and does not change what is
    // considered.
    const auto all =
        planner::candidates(photos(4), pages(true), layoutstyles::named("Modern"), {}, 9, 1000);
    const auto some =
        planner::candidates(photos(4), pages(true), layoutstyles::named("Modern"), {}, 9, maxCount);
    QCOMPARE(keysOf(some), keysOf(all).mid(0, expected));
    // Lower scores are better, so the first candidate is the best one.
    for (qsizetype i = 1; i < all.size(); ++i)
        QVERIFY(all[i - 1].score <= all[i].score);
}

void TestPlanner::noRoomOrNoPhotographsGiveNothing_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("margin");
    // The margin here leaves plenty of room, so the empty result can come only from the missing
    // photographs. In the other rows a margin of 0.6 takes 60 mm from each side of a 100 mm page,
    // and the height left would be −20 mm. On facing pages the width would still be positive, 200
    // − 120 = 80, so the height alone must be enough to give nothing.
    QTest::newRow("no photographs") << "Classic" << 0 << 0.07;
    QTest::newRow("one, margins wider than the page") << "Classic" << 1 << 0.6;
    QTest::newRow("five, margins wider than the page") << "Magazine" << 5 << 0.6;
    QTest::newRow("grid, margins wider than the page") << "Grid" << 6 << 0.6;
}

void TestPlanner::noRoomOrNoPhotographsGiveNothing()
{
    QFETCH(QString, style);
    QFETCH(int, count);
    QFETCH(double, margin);
    LayoutStyle s = layoutstyles::named(style);
    s.marginX = margin;
    s.marginY = margin;
    for (const bool facing : {true, false})
        QVERIFY(planner::candidates(photos(count), pages(facing), s, {}, 1, 8).isEmpty());
}

// Each row gives rectangles and the exact score they must get, worked out by hand. Rows that start
// from the bare neutral style measure terms that no style weight switches off: small photographs,
// importance, repeated keys and preferred keys. Those terms apply in the other rows too, so their
// rectangles are chosen not to trigger them.
void TestPlanner::scoreTerms_data()
{
    QTest::addColumn<LayoutStyle>("style");
    QTest::addColumn<PlanHistory>("history");
    QTest::addColumn<bool>("facing");
    QTest::addColumn<QList<LayoutPhoto>>("list");
    QTest::addColumn<QList<QRectF>>("rects");
    QTest::addColumn<double>("expected");

    // Pages of 100 × 100 mm; large, uncropped, equally rated photographs
    // unless a row says otherwise, so every other term is 0.
    auto with = [](double LayoutStyle::*field, double value) {
        // Takes a pointer to the weight to set, so the other fields stay as neutral() leaves them.
        LayoutStyle s = neutral();
        s.*field = value;
        return s;
    };
    const LayoutStyle none = neutral();
    const QList<LayoutPhoto> one = photos(1, {2.0});
    const QList<LayoutPhoto> squares = photos(2, {1.0});
    const QList<QRectF> big = {{0, 0, 50, 50}};
    const QList<QRectF> bigAndQuarter = {{0, 0, 50, 50}, {60, 0, 25, 25}};

    // The rectangle covers 100 × 50 of 100 × 100, or 0.5, which misses the target of 0.6 by 0.1.
    QTest::newRow("coverage against the fill target")
        << with(&LayoutStyle::coverageWeight, 1) << PlanHistory() << false << one
        << QList<QRectF>{{0, 0, 100, 50}} << 0.1;
    // The square photograph loses nothing and the 2:1 one loses half, so the mean crop is 0.25.
    // The largest crop, 0.5, is 0.2 above 0.3 and that excess counts twice: 0.4 + 0.25 = 0.65.
    QTest::newRow("crop, largest above 0.3")
        << with(&LayoutStyle::cropWeight, 1) << PlanHistory() << false << photos(2, {1.0, 2.0})
        << QList<QRectF>{{0, 0, 40, 40}, {50, 0, 40, 40}} << 2 * 0.2 + 0.25;
    // Cutting 1.25 down to a square loses 1 − 1/1.25 = 0.2, which is below 0.3. Only the mean
    // counts, (0 + 0.2) / 2 = 0.1.
    QTest::newRow("crop, largest below 0.3")
        << with(&LayoutStyle::cropWeight, 1) << PlanHistory() << false << photos(2, {1.0, 1.25})
        << QList<QRectF>{{0, 0, 40, 40}, {50, 0, 40, 40}} << 0.1;
    // The rectangle runs from 50 to 150, so the fold at 100 cuts it in half. That costs the most,
    // 1.3.
    QTest::newRow("fold through the middle")
        << with(&LayoutStyle::foldWeight, 1) << PlanHistory() << true << one
        << QList<QRectF>{{50, 0, 100, 50}} << 1.3;
    // The rectangle starts 0.6 mm before the fold, so only a sliver crosses it. The discount is 1
    // − 2 × 0.6 / 100 = 0.988, which leaves 0.312. At the middle the same formula gives a discount
    // of 0, hence 1.3 in the row before.
    QTest::newRow("fold near the edge")
        << with(&LayoutStyle::foldWeight, 1) << PlanHistory() << true << one
        << QList<QRectF>{{99.4, 0, 100, 50}} << 1.3 - (1 - 2 * 0.6 / 100);
    // 190 mm is more than 0.9 × 200 = 180, so the photograph counts as filling the spread and pays
    // half, 0.65, although the fold is at its middle.
    QTest::newRow("fold under a photograph wider than 0.9 of the canvas")
        << with(&LayoutStyle::foldWeight, 1) << PlanHistory() << true << one
        << QList<QRectF>{{5, 0, 190, 95}} << 0.65;
    // The rectangle ends at 100.4, only 0.4 mm past the fold, and is not counted as crossing it.
    QTest::newRow("within half a millimetre of the fold")
        << with(&LayoutStyle::foldWeight, 1) << PlanHistory() << true << one
        << QList<QRectF>{{0.4, 0, 100, 50}} << 0.0;
    // Everything lies left of the fold, so the imbalance is 1 and the score is the weight itself.
    QTest::newRow("balance, all on one page")
        << with(&LayoutStyle::balanceWeight, 0.8) << PlanHistory() << true << one
        << QList<QRectF>{{10, 10, 60, 30}} << 0.8;
    // A negative weight turns the cost of an uneven spread into a reward. The sign is checked
    // first because the row would prove nothing of the kind with a weight of 0 or more.
    const double asymmetric = layoutstyles::named("Asymmetric").balanceWeight;
    QVERIFY(asymmetric < 0);
    QTest::newRow("balance rewarded by Asymmetric")
        << with(&LayoutStyle::balanceWeight, asymmetric) << PlanHistory() << true << one
        << QList<QRectF>{{10, 10, 60, 30}} << asymmetric;
    QTest::newRow("balance, even pages")
        << with(&LayoutStyle::balanceWeight, 0.8) << PlanHistory() << true << squares
        << QList<QRectF>{{10, 10, 40, 40}, {150, 10, 40, 40}} << 0.0;
    // A 6 mm square costs 4 × 0.5 = 2 among a few photographs, but only 4 × 0.25 = 1 once there
    // are seven, as smaller frames are then to be expected.
    QTest::newRow("small photograph, fewer than 7")
        << none << PlanHistory() << false << squares << QList<QRectF>{{0, 0, 6, 6}, {20, 0, 50, 50}}
        << 4 * 0.5;
    QList<QRectF> seven = {{0, 0, 6, 6}};
    // The 20 mm squares are 10 mm apart and overlap, which does not matter: scoring adds nothing
    // for overlap, so the row still measures only the 6 mm square.
    for (int i = 1; i < 7; ++i)
        seven.append(QRectF(0, 10 * i, 20, 20));
    QTest::newRow("small photograph, 7 or more")
        << none << PlanHistory() << false << photos(7, {1.0}) << seven << 4 * 0.25;
    // The areas are 2500 and 625 mm², a ratio of 0.25. A style that dislikes unequal sizes pays
    // for 1 − 0.25 = 0.75 and one that dislikes equal sizes, in the next row, pays for 0.25.
    QTest::newRow("unequal sizes") << with(&LayoutStyle::unequalSizeWeight, 1) << PlanHistory()
                                   << false << squares << bigAndQuarter << 0.75;
    QTest::newRow("equal sizes") << with(&LayoutStyle::equalSizeWeight, 1.4) << PlanHistory()
                                 << false << squares << bigAndQuarter << 1.4 * 0.25;
    // The higher rated photograph is second in the list and so gets the small rectangle. It has a
    // quarter of the largest area and lacks 0.75 of it, which costs 4 × 0.75 = 3.
    QList<LayoutPhoto> favourite = squares;
    favourite[1].rating = 3;
    QTest::newRow("most important photograph small")
        << none << PlanHistory() << false << favourite << bigAndQuarter << 4 * 0.75;
    // The pick has no stars, yet its 1.5 beats the single star of the first photograph. It becomes
    // the important one and its small rectangle is charged as in the row above.
    QList<LayoutPhoto> pick = squares;
    pick[0].rating = 1;
    pick[1].flag = 1; // a pick counts 1.5 stars
    QTest::newRow("a pick outranks one star")
        << none << PlanHistory() << false << pick << bigAndQuarter << 4 * 0.75;

    auto recent = [](const QStringList& keys, double weight) {
        // The keys run from oldest to newest, so the last one is the latest.
        PlanHistory h;
        h.recentKeys = keys;
        h.repeatWeight = weight;
        return h;
    };
    QTest::newRow("repeat of the latest key")
        << none << recent({"x", "k"}, 0.6) << false << one << big << 0.6;
    // The cost falls with age as weight divided by position from the end: k is sixth, so 0.6 / 6 =
    // 0.1. From the seventh on, as in the next row, a repeat costs nothing.
    QTest::newRow("repeat of the sixth key")
        << none << recent({"k", "a", "b", "c", "d", "e"}, 0.6) << false << one << big << 0.1;
    QTest::newRow("repeat of the seventh key")
        << none << recent({"k", "a", "b", "c", "d", "e", "f"}, 0.6) << false << one << big << 0.0;
    PlanHistory preferred;
    preferred.preferredKeys = {"k"};
    QTest::newRow("preferred key") << none << preferred << false << one << big << -0.5;
}

void TestPlanner::scoreTerms()
{
    QFETCH(LayoutStyle, style);
    QFETCH(PlanHistory, history);
    QFETCH(bool, facing);
    QFETCH(QList<LayoutPhoto>, list);
    QFETCH(QList<QRectF>, rects);
    QFETCH(double, expected);
    // The key is always "k", which is why the history rows contain "k" where a match is wanted.
    const SpreadCandidate c = planner::scored(list, rects, "k", pages(facing), style, history);
    // An absolute tolerance is used because several rows expect 0, where the relative comparison
    // of QCOMPARE does not work.
    QVERIFY2(qAbs(c.score - expected) < 1e-9,
             qPrintable(QStringLiteral("%1 instead of %2").arg(c.score).arg(expected)));
}

void TestPlanner::extremeAspectIsLaidOutClampedButMeasuredAsIs()
{
    const auto list = planner::candidates(photos(1, {10.0}), pages(false),
                                          layoutstyles::named("Classic"), {}, 1, 8);
    QCOMPARE(list.size(), 1);
    const QRectF r = list.first().rects.first();
    // The aspect of 10 is limited to 5 when the frame is shaped, but the crop is measured against
    // the real photograph: 1 − 5/10 = 0.5. Measuring against the limited aspect would report no
    // crop at all.
    QCOMPARE(r.width() / r.height(), 5.0);
    QCOMPARE(list.first().maxCrop, 0.5);
}

void TestPlanner::sameArgumentsSameCandidates_data()
{
    onePhotographOnFacingPages_data();
}

void TestPlanner::sameArgumentsSameCandidates()
{
    QFETCH(QString, style);
    const LayoutStyle s = layoutstyles::named(style);
    PlanHistory history;
    // One key of a page layout and one of a grid, so the cost of repeats can play a part for both
    // kinds of style.
    history.recentKeys = {"P[.|.]", "G4x1"};
    history.repeatWeight = 0.6;
    for (int n = 1; n <= 12; ++n) {
        const auto list = photos(n, {1.5, 0.667, 1.0, 1.78});
        const auto first = planner::candidates(list, pages(true, 254, 254), s, history, 77, 8);
        const auto second = planner::candidates(list, pages(true, 254, 254), s, history, 77, 8);
        QVERIFY(!first.isEmpty());
        QCOMPARE(keysOf(second), keysOf(first));
        for (qsizetype i = 0; i < first.size(); ++i) {
            QCOMPARE(second[i].rects, first[i].rects);
            QCOMPARE(second[i].score, first[i].score);
        }
    }
}

// There are as many frames as the smaller of the two counts. A rectangle without a photograph is
// dropped, and photographs and rectangles are paired by position.
void TestPlanner::toSpreadMakesOneFramePerPhotograph_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("frames");
    QTest::newRow("3 photographs, 3 rectangles") << 3 << 3;
    QTest::newRow("2 photographs, 3 rectangles") << 2 << 2;
}

void TestPlanner::toSpreadMakesOneFramePerPhotograph()
{
    QFETCH(int, count);
    QFETCH(int, frames);
    SpreadCandidate c;
    c.rects = {{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}};
    const LayoutStyle cinematic = layoutstyles::named("Cinematic");
    const AlbumSpread spread = planner::toSpread(photos(count), c, cinematic);
    QCOMPARE(spread.background, cinematic.background);
    QVERIFY(!spread.id.isEmpty());
    QCOMPARE(spread.layers.size(), frames);
    for (int i = 0; i < frames; ++i) {
        QCOMPARE(spread.layers[i].kind, AlbumLayer::Frame);
        QCOMPARE(spread.layers[i].asset, QStringLiteral("p%1").arg(i));
        QCOMPARE(spread.layers[i].rect, c.rects[i]);
    }
}

// kept lists positions in the input, in ascending order, because the chosen photographs come back
// in their original order and not by rank. A count of 0, a negative one or one that covers the
// whole list keeps everything.
void TestPlanner::best_data()
{
    QTest::addColumn<QList<int>>("ratings");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QList<double>>("sharpness"); // analysed when given
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("kept");

    QTest::newRow("count 0") << QList<int>{0, 3, 0} << QList<int>{} << QList<double>{} << 0
                             << QList<int>{0, 1, 2};
    QTest::newRow("negative") << QList<int>{0, 3, 0} << QList<int>{} << QList<double>{} << -2
                              << QList<int>{0, 1, 2};
    QTest::newRow("count of all") << QList<int>{0, 3, 0} << QList<int>{} << QList<double>{} << 3
                                  << QList<int>{0, 1, 2};
    // Without ratings the choice is spread over the list by taking the middle of each equal part.
    // Ten in three parts gives 1.67, 5 and 8.33, rounded down to 1, 5 and 8.
    QTest::newRow("ten unrated, 3 wanted")
        << QList<int>(10, 0) << QList<int>{} << QList<double>{} << 3 << QList<int>{1, 5, 8};
    // A pick adds 1.5, so one star becomes 2.5 and beats 2.
    QTest::newRow("a one-star pick beats two stars")
        << QList<int>{2, 1, 0} << QList<int>{0, 1, 0} << QList<double>{} << 1 << QList<int>{1};
    QTest::newRow("equal scores keep the earliest")
        << QList<int>{0, 2, 2, 2} << QList<int>{} << QList<double>{} << 2 << QList<int>{1, 2};
    // Sharpness only settles ties between equal ratings: 9 beats 2, while the sharpest photograph,
    // at 50, loses because it has no star.
    QTest::newRow("sharpness orders equal ratings")
        << QList<int>{1, 1, 0} << QList<int>{} << QList<double>{2, 9, 50} << 1 << QList<int>{1};
    // The rated photograph takes one place. The other two are spread over the five left: 1.25 and
    // 3.75, rounded down to 1 and 3.
    QTest::newRow("rated first, then the rest spread evenly")
        << QList<int>{0, 0, 0, 0, 0, 4} << QList<int>{} << QList<double>{} << 3
        << QList<int>{1, 3, 5};
}

void TestPlanner::best()
{
    QFETCH(QList<int>, ratings);
    QFETCH(QList<int>, flags);
    QFETCH(QList<double>, sharpness);
    QFETCH(int, count);
    QFETCH(QList<int>, kept);
    QList<LayoutPhoto> list = photos(int(ratings.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        list[i].rating = ratings[i];
        // value() gives 0 past the end of a list, so rows may leave flags and sharpness empty.
        // ratings must be complete, as its length also sets the number of photographs.
        list[i].flag = flags.value(i);
        list[i].analysed = !sharpness.isEmpty();
        list[i].sharpness = sharpness.value(i);
    }
    QStringList expected;
    for (const int i : kept)
        expected.append(QStringLiteral("p%1").arg(i));
    QStringList ids;
    for (const LayoutPhoto& p : autobuild::best(list, count))
        ids.append(p.id);
    QCOMPARE(ids, expected);
}

void TestPlanner::selectedCountsRejects_data()
{
    QTest::addColumn<bool>("skipRejected");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("rejected");
    QTest::newRow("left out") << true << 3 << 2;
    QTest::newRow("kept") << false << 5 << 0;
}

void TestPlanner::selectedCountsRejects()
{
    QFETCH(bool, skipRejected);
    QFETCH(int, kept);
    QFETCH(int, rejected);
    QList<LayoutPhoto> list = photos(5);
    list[1].flag = -1;
    list[4].flag = -1;
    // Puts the input in the wrong order, so that the checks on the first and last photograph prove
    // selected() sorts by time.
    std::reverse(list.begin(), list.end());
    AutoBuildOptions options;
    options.skipRejected = skipRejected;
    // Both counters start at −1, a value no count can have, so one that is never written fails the
    // test.
    int rejects = -1;
    int repeats = -1;
    const QList<LayoutPhoto> chosen = autobuild::selected(list, options, &rejects, &repeats);
    QCOMPARE(chosen.size(), kept);
    QCOMPARE(rejects, rejected);
    QCOMPARE(repeats, 0);
    QCOMPARE(chosen.first().id, QStringLiteral("p0")); // back in time order
    QVERIFY(chosen.first().captureTime < chosen.last().captureTime);
}

// With wanted at 0 the number follows from the photographs per spread, rounded to the nearest: 25
// / 3 gives 8, 30 / 4 = 7.5 gives 8, and a group never gets less than one. With 40 per spread the
// limit of 12 decides instead, and 40 / 12 is rounded up to 4.
void TestPlanner::spreadsPerGroup_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("perSpread");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("one photograph") << QList<int>{1} << 0 << 3 << QList<int>{1};
    QTest::newRow("25 at 3") << QList<int>{25} << 0 << 3 << QList<int>{8};
    QTest::newRow("30 at 4") << QList<int>{30} << 0 << 4 << QList<int>{8};
    QTest::newRow("at most 12 on a spread") << QList<int>{40} << 0 << 40 << QList<int>{4};
    // Shares follow size: 10 of 12 photographs earn 2.5 of the three spreads and the other two
    // earn 0.5, which becomes 2 and 1.
    QTest::newRow("[10, 2] in 3") << QList<int>{10, 2} << 3 << 3 << QList<int>{2, 1};
    // Ten spreads over three equal groups is 3.33 each. Each gets 3 and the spread left over goes
    // to the earliest group.
    QTest::newRow("one more for the first")
        << QList<int>{7, 7, 7} << 10 << 3 << QList<int>{4, 3, 3};
    QTest::newRow("no more than photographs") << QList<int>{2, 1} << 10 << 3 << QList<int>{2, 1};
}

void TestPlanner::spreadsPerGroup()
{
    QFETCH(QList<int>, sizes);
    QFETCH(int, wanted);
    QFETCH(int, perSpread);
    QFETCH(QList<int>, expected);
    LayoutStyle style;
    style.counts = {perSpread};
    QCOMPARE(autobuild::spreadsPerGroup(sizes, wanted, style), expected);
}

void TestPlanner::chunkSizes_data()
{
    QTest::addColumn<int>("photos");
    QTest::addColumn<int>("spreads");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QList<int>>("expected");
    // The first three pattern entries, 1, 4 and 2, add up to 7 and are scaled to 10 photographs:
    // 1.43, 5.71 and 2.86 become 1, 6 and 3. Offset 1 in the next row starts at 4, 2, 5, and the
    // last spread gets 4 so that the total stays 10.
    QTest::newRow("pattern") << 10 << 3 << QList<int>{1, 4, 2, 5, 3} << 0 << QList<int>{1, 6, 3};
    QTest::newRow("pattern carried on")
        << 10 << 3 << QList<int>{1, 4, 2, 5, 3} << 1 << QList<int>{4, 2, 4};
    // By the pattern the shares would be about 5 and 21, so photographs move over until the
    // smaller spread has 12. The other keeps 14: the sizes returned here can exceed 12 when there
    // are too few spreads, and a caller has to allow for that.
    QTest::newRow("rebalanced") << 26 << 2 << QList<int>{1, 4} << 0 << QList<int>{12, 14};
    QTest::newRow("both above 11") << 30 << 2 << QList<int>{1} << 0 << QList<int>{15, 15};
    // No photographs give an empty list, not a list of zeros, and no spreads give a single chunk
    // with everything.
    QTest::newRow("no photographs") << 0 << 2 << QList<int>{1} << 0 << QList<int>{};
    QTest::newRow("no spreads") << 5 << 0 << QList<int>{2} << 0 << QList<int>{5};
}

void TestPlanner::chunkSizes()
{
    QFETCH(int, photos);
    QFETCH(int, spreads);
    QFETCH(QList<int>, counts);
    QFETCH(int, offset);
    QFETCH(QList<int>, expected);
    QCOMPARE(autobuild::chunkSizes(photos, spreads, counts, offset), expected);
}

// Three groups must fit into two spreads, so the smallest is joined to a neighbour. In 5, 2, 3 it
// goes to the 3, giving 5 and 5; between two groups of 3 it goes to the earlier one, giving 5 and
// 3.
void TestPlanner::plannedGroupsMergeIntoSmallerNeighbour_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("secondStart");
    QTest::newRow("into the smaller one after") << QList<int>{5, 2, 3} << QList<int>{5, 5} << "p5";
    QTest::newRow("equal neighbours: into the one before")
        << QList<int>{3, 2, 3} << QList<int>{5, 3} << "p5";
}

void TestPlanner::plannedGroupsMergeIntoSmallerNeighbour()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, expected);
    QFETCH(QString, secondStart);
    // Groups of the given sizes, an hour apart.
    QList<LayoutPhoto> list;
    for (qsizetype g = 0; g < sizes.size(); ++g) {
        for (int i = 0; i < sizes[g]; ++i) {
            LayoutPhoto p = photos(1).first();
            // The id is the position in the whole list, so secondStart tells where the border
            // between the groups ended up.
            p.id = QStringLiteral("p%1").arg(list.size());
            p.captureTime = minute(int(60 * g + i));
            list.append(p);
        }
    }
    AutoBuildOptions options;
    options.spreads = 2;
    QList<int> spreads;
    const auto groups =
        autobuild::plannedGroups(list, options, layoutstyles::named("Classic"), &spreads);
    QList<int> got;
    for (const auto& g : groups)
        got.append(int(g.size()));
    // Has to come before groups[1] is read: a failed QCOMPARE leaves the method, so the index is
    // used only when there are two groups.
    QCOMPARE(got, expected);
    QCOMPARE(groups[1].first().id, secondStart);
    QCOMPARE(spreads, QList<int>({1, 1}));
}

// Asking for three spreads must not lead to empty ones or to a message when no photograph is left
// after the rejects are dropped.
void TestPlanner::buildAllRejected()
{
    QList<LayoutPhoto> list = photos(5);
    for (LayoutPhoto& p : list)
        p.flag = -1;
    AutoBuildOptions options;
    options.spreads = 3;
    const AutoBuildResult r = autobuild::build(list, pages(true), options);
    QVERIFY(r.spreads.isEmpty());
    QCOMPARE(r.rejected, 5);
    QCOMPARE(r.groups, 0);
    QVERIFY(r.messages.isEmpty());
}

void TestPlanner::buildMessages_data()
{
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("spreads");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("more spreads than photographs")
        << 40 << 30
        << QStringList{"30 spreads were made instead of 40: there are only 30 photographs."};
    // Two spreads hold at most 2 × 12 = 24 of the 30 photographs, so 6 are left out and the
    // message says so.
    QTest::newRow("too few spreads")
        << 2 << 2
        << QStringList{"24 of 30 photographs were placed on 2 spreads (no more than 12 on each); "
                       "the best were kept and the other 6 were left out. Ask for more spreads "
                       "to use them all."};
    QTest::newRow("as asked") << 10 << 10 << QStringList{};
    QTest::newRow("left to the style") << 0 << 9 << QStringList{};
}

void TestPlanner::buildMessages()
{
    QFETCH(int, wanted);
    QFETCH(int, spreads);
    QFETCH(QStringList, messages);
    AutoBuildOptions options;
    options.spreads = wanted;
    const AutoBuildResult r = autobuild::build(photos(30, {1.5, 0.667}), pages(true), options);
    QCOMPARE(r.spreads.size(), spreads);
    QCOMPARE(r.layoutKeys.size(), spreads);
    QCOMPARE(r.messages, messages);
    QCOMPARE(r.groups, 1);
}

// Builds the same album twice and expects the same layouts but new spread ids, with the album
// passed in unchanged. The existing spread is there to show that it is neither altered nor given
// an id that is used again.
void TestPlanner::buildRepeatsAndLeavesAlbumAlone()
{
    Album album = pages(true, 254, 254);
    album.spreads = {albumops::makeSpread()};
    const Album before = album;
    QList<LayoutPhoto> list = photos(60, {1.5, 0.667, 1.0, 1.78});
    // p20 moves to minute 80 while p19 stays at 19, and p40 moves to 160 while p39 is at 99. Each
    // border is then a gap of 61 minutes against one minute elsewhere.
    for (qsizetype i = 20; i < list.size(); ++i) // a second and a third group
        list[i].captureTime = list[i].captureTime.addSecs(i < 40 ? 3600 : 7200);
    AutoBuildOptions options;
    options.style = "Magazine";
    const AutoBuildResult first = autobuild::build(list, album, options);
    const AutoBuildResult second = autobuild::build(list, album, options);
    QCOMPARE(album, before);
    QCOMPARE(first.groups, 3);
    QCOMPARE(first.placed, 60);
    QVERIFY(first.spreads.size() > 3);
    QCOMPARE(second.layoutKeys, first.layoutKeys);
    QCOMPARE(second.spreads.size(), first.spreads.size());
    QStringList assets;
    for (qsizetype i = 0; i < first.spreads.size(); ++i) {
        QCOMPARE(rectsOf(second.spreads[i]), rectsOf(first.spreads[i]));
        QVERIFY(second.spreads[i].id != first.spreads[i].id);
        QVERIFY(second.spreads[i].id != before.spreads.first().id);
        // Collects the photographs spread by spread and layer by layer, so the comparison below
        // checks both that none is lost or doubled and that time order holds within spreads and
        // across them.
        for (const AlbumLayer& layer : first.spreads[i].layers)
            assets.append(layer.asset);
    }
    QCOMPARE(assets.size(), 60); // every photograph once, in time order
    for (int i = 0; i < 60; ++i)
        QCOMPARE(assets[i], QStringLiteral("p%1").arg(i));
}

// An unknown style is read as Classic. Names are matched with their case, so "High" is not "high"
// and falls back to balanced.
void TestPlanner::buildReadsStyleAndDiversityNames_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("diversity");
    QTest::addColumn<QString>("sameAsStyle");
    QTest::addColumn<QString>("sameAsDiversity");
    QTest::newRow("unknown style") << "Scrapbook"
                                   << "balanced"
                                   << "Classic"
                                   << "balanced";
    QTest::newRow("diversity High") << "Classic"
                                    << "High"
                                    << "Classic"
                                    << "balanced";
}

void TestPlanner::buildReadsStyleAndDiversityNames()
{
    QFETCH(QString, style);
    QFETCH(QString, diversity);
    QFETCH(QString, sameAsStyle);
    QFETCH(QString, sameAsDiversity);
    const QList<LayoutPhoto> list = photos(40, {1.5, 0.667, 1.0});
    AutoBuildOptions options;
    options.style = style;
    options.diversity = diversity;
    AutoBuildOptions reference;
    reference.style = sameAsStyle;
    reference.diversity = sameAsDiversity;
    const Album album = pages(true);
    // Only the layout keys are compared, because spread ids are new in each build.
    QCOMPARE(autobuild::build(list, album, options).layoutKeys,
             autobuild::build(list, album, reference).layoutKeys);
    // The fixture is one where the named choices matter at all.
    reference.diversity = "high";
    QVERIFY(autobuild::build(list, album, reference).layoutKeys !=
            autobuild::build(list, album, options).layoutKeys);
}

void TestPlanner::everyStyleLaysOutInTheLook_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<double>("gap");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("facing");
    for (const QString& style : layoutstyles::names())
        for (const bool facing : {true, false}) {
            // Hides the helper pages() inside this loop, where it is not needed.
            const QString pages = facing ? QStringLiteral("facing") : QStringLiteral("single");
            QTest::newRow(qPrintable(style + QStringLiteral(", 12 mm, 3:2, ") + pages))
                << style << 12.0 << QStringLiteral("ratio-3-2") << facing;
            QTest::newRow(qPrintable(style + QStringLiteral(", 0 mm, no squares, ") + pages))
                << style << 0.0 << QStringLiteral("no-square") << facing;
        }
}

// Whatever the style, no two photographs nearer than the album's gap and
// every frame of a shape its filter lets through, with its border.
void TestPlanner::everyStyleLaysOutInTheLook()
{
    QFETCH(QString, style);
    QFETCH(double, gap);
    QFETCH(QString, filter);
    QFETCH(bool, facing);
    const AlbumLook look{gap, 1.5, QStringLiteral("#aa0000"), filter};
    const Album album = pages(facing, 254, 254);
    for (int n = 1; n <= 7; ++n) {
        // The aspect of 4.0 comes in from the fourth photograph on and fits neither filter's
        // shapes closely, so frames must be shaped by the filter rather than by the photograph.
        const QList<LayoutPhoto> list = photos(n, {1.5, 0.6667, 1.0, 4.0, 1.7778});
        const QList<SpreadCandidate> found =
            planner::candidates(list, album, layoutstyles::named(style), {}, quint32(n), 8, look);
        QVERIFY(!found.isEmpty());
        for (const SpreadCandidate& c : found) {
            const AlbumSpread spread = planner::toSpread(list, c, layoutstyles::named(style), look);
            for (int i = 0; i < spread.layers.size(); ++i) {
                const AlbumLayer& a = spread.layers.at(i);
                QCOMPARE(a.borderWidth, 1.5);
                const double ratio = a.rect.width() / a.rect.height();
                if (filter == QLatin1String("ratio-3-2"))
                    QVERIFY2(std::abs(ratio - 1.5) < 0.04 || std::abs(ratio - 2.0 / 3.0) < 0.03,
                             qPrintable(QStringLiteral("%1: %2").arg(c.key).arg(ratio)));
                else
                    QVERIFY2(std::abs(ratio - 1) > 0.06,
                             qPrintable(QStringLiteral("%1: %2").arg(c.key).arg(ratio)));
                for (int j = i + 1; j < spread.layers.size(); ++j) {
                    const QRectF p = a.rect;
                    const QRectF q = spread.layers.at(j).rect;
                    // Each of the four values is the distance in one direction, negative where the
                    // frames overlap along that axis, so the largest is the real separation.
                    // Frames from 0 to 50 and 62 to 100 in one row give 12. Overlapping frames
                    // give a negative result and fail even with a gap of 0.
                    const double apart = std::max({q.left() - p.right(), p.left() - q.right(),
                                                   q.top() - p.bottom(), p.top() - q.bottom()});
                    QVERIFY2(apart >= gap - 0.01,
                             qPrintable(QStringLiteral("%1: %2 mm").arg(c.key).arg(apart)));
                }
            }
        }
    }
}

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
BREVO_TEST_GUILESS_MAIN(TestPlanner)
#include "tst_planner.moc"
