/*
 * Tests the carousel and collage functions: the preset tables, new documents, the sums that tie a
 * layer to a slide, edits of the slide strip and the photo layouts offered for a slide. The slides
 * of a carousel lie side by side in the first spread, so a slide is a range of x in millimetres,
 * and the tests place layers by x and read positions back. The helpers build square 100 mm slides,
 * which puts slide n between n × 100 and (n + 1) × 100. An edit gives back a new album or a
 * refusal with a message, and the tests check both, including what must stay unchanged.
 */
#include "albumops.h"
#include "builtintemplates.h"
#include "detail/canvaspresets.h"
#include "detail/slides.h"
#include "skips.h"
#include "slidegeometry.h"
#include "slidelayouts.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

#include <climits>
#include <cmath>
#include <limits>

using namespace brevo;
using namespace brevo::social;

namespace
{

// Stands for a damaged number in a document. Comparisons with it are false, so a range check
// written the wrong way round lets it through; the rows that use it expect a definite fallback.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A carousel of square 100 mm slides.
Album carousel(int slides)
{
    Album album =
        makeCarousel(QStringLiteral("Test"), presetNamed(QStringLiteral("square")), slides);
    // The square preset gives 108 mm (1080 px at 254 dpi). Rounding the slide to 100 mm lets the
    // expected positions below be worked out in the head.
    album.pageWidthMm = 100;
    album.pageHeightMm = 100;
    return album;
}

// x and width are millimetres on the whole canvas, not on one slide: frameAt(110, 20) lies on
// slide 1, from 110 to 130. The vertical place is fixed at 10 to 60 because slides only divide the
// canvas sideways.
AlbumLayer frameAt(double x, double width, const QString& asset = QString())
{
    AlbumLayer frame = albumops::makeFrame(QRectF(x, 10, width, 50));
    frame.asset = asset;
    return frame;
}

// A frame without a photograph, for tests where only the position counts.
AlbumLayer layerAt(double x, double width)
{
    return frameAt(x, width);
}

// Keeps the order of the layer list, so comparing the result checks which layers remain, where
// they lie and how they are stacked.
QList<double> lefts(const Album& album)
{
    QList<double> out;
    for (const AlbumLayer& layer : album.spreads.constFirst().layers)
        out.append(layer.rect.x());
    return out;
}

// Lets a test show that an edit moved the layers without reordering or replacing them.
QStringList idsOf(const QList<AlbumLayer>& layers)
{
    QStringList out;
    for (const AlbumLayer& layer : layers)
        out.append(layer.id);
    return out;
}

// The first built-in template of the page kind and photo count; slotted says
// whether it must have text or shape slots of its own.
const AlbumTemplate* builtinWith(bool spread, int photos, bool slotted)
{
    // isEmpty() != slotted holds when the two differ: slotted true asks for a filled slot list,
    // slotted false for an empty one. The first match in built-in order wins.
    for (const AlbumTemplate& t : templates::builtin())
        if (t.spread == spread && t.photoCount() == photos && t.slotList.isEmpty() != slotted)
            return &t;
    return nullptr;
}

// Turns a frame given as fractions of one or two slides into width over height. On 100 mm slides a
// frame of 0.5 × 1 has the aspect 0.5 with span 1, but 0.5 × 200 / 100 = 1 with span 2.
double frameAspect(const QRectF& fraction, const Album& album, int span)
{
    return fraction.width() * album.pageWidthMm * span / (fraction.height() * album.pageHeightMm);
}

} // namespace

// Qt Test runs the private slots as tests. Where a slot has a partner ending in _data, that one
// runs first to fill a table, and the test then runs once per row, so the two names must stay in
// step.
class TstSocialDocuments : public QObject
{
    Q_OBJECT

  private slots:
    void presetTables_data();
    void presetTables();
    void presetNamed_data();
    void presetNamed();
    void newCarousel_data();
    void newCarousel();
    void newCollage();
    void asCarousel_data();
    void asCarousel();

    void slidePixels_data();
    void slidePixels();
    void slidesTouched_data();
    void slidesTouched();
    void slideOf_data();
    void slideOf();
    void cropShare_data();
    void cropShare();

    void refusals_data();
    void refusals();
    void fewerSlidesDropOnlyLayersStartingPastTheEnd();
    void insertedSlideMovesWhatLiesRightOfIt_data();
    void insertedSlideMovesWhatLiesRightOfIt();
    void deletedSlideTakesItsLayers_data();
    void deletedSlideTakesItsLayers();
    void movedSlideSwapsWithItsNeighbour_data();
    void movedSlideSwapsWithItsNeighbour();
    void slideSizeClampsAndScales();
    void panoramaFillsItsSlides();
    void damagedLayersStayFinite();

    void noSlideLayouts_data();
    void noSlideLayouts();
    void emptySlideListsEveryFittingLayout();
    void layoutsLeastCroppedFirst();
    void layoutsRatedByTheSlidesPhotographs_data();
    void layoutsRatedByTheSlidesPhotographs();
    void missingAspectCountsAsFit();
    void twoSlideFramesAreFractionsOfTheSpan();
    void slideLayoutReplacesOnlyItsSlide();
    void slideLayoutSlotsJoinTheSlidesCaption();
    void slideLayoutLeavesOutWhatFindsNoFrame();
};

void TstSocialDocuments::presetTables_data()
{
    QTest::addColumn<bool>("collage");
    // The whole preset table as one text, a line per preset with value, label, note, width, height
    // and dpi. One comparison then also covers the order and the number of presets.
    QTest::addColumn<QString>("rows");
    // 254 dpi makes exactly 10 pixels per millimetre, so a slide 1080 px wide is 108 mm.
    QTest::newRow("carousel") << false
                              << "portrait|Portrait 4:5|1080 × 1350 px per slide|1080|1350|254\n"
                                 "square|Square 1:1|1080 × 1080 px per slide|1080|1080|254\n"
                                 "landscape|Landscape 1.91:1|1080 × 566 px per slide|1080|566|254\n"
                                 "story|Story 9:16|1080 × 1920 px per slide|1080|1920|254\n"
                                 "pin|Tall 2:3|1000 × 1500 px per slide|1000|1500|254\n";
    // The print presets have 300 dpi and name it in their note: 1800 × 1200 px are 6 × 4 inches.
    // The notes here lack the "per slide" of the carousel table.
    QTest::newRow("collage") << true
                             << "square|Square 1:1|1080 × 1080 px|1080|1080|254\n"
                                "portrait|Portrait 4:5|1080 × 1350 px|1080|1350|254\n"
                                "story|Story 9:16|1080 × 1920 px|1080|1920|254\n"
                                "landscape|Landscape 1.91:1|1080 × 566 px|1080|566|254\n"
                                "postcard|Postcard 6 × 4 in|1800 × 1200 px, 300 dpi|1800|1200|300\n"
                                "print-5x7|Print 5 × 7 in|1500 × 2100 px, 300 dpi|1500|2100|300\n"
                                "a4|A4 portrait|2480 × 3508 px, 300 dpi|2480|3508|300\n";
}

void TstSocialDocuments::presetTables()
{
    QFETCH(bool, collage);
    QFETCH(QString, rows);
    QString seen;
    // The three texts go into one arg() call, which replaces them in a single pass, so a percent
    // sign in a label could not be taken for a later placeholder.
    for (const CanvasPreset& p : collage ? collagePresets() : carouselPresets())
        seen += QStringLiteral("%1|%2|%3|%4|%5|%6\n")
                    .arg(p.value, p.label, p.note)
                    .arg(p.width)
                    .arg(p.height)
                    .arg(p.dpi);
    QCOMPARE(seen, rows);
    // The comparison above would also pass if both sides were decoded wrongly in the same way.
    // Looking for the multiplication sign by its code point shows that this source was read as
    // UTF-8.
    QVERIFY(rows.contains(QChar(0x00D7)));
}

void TstSocialDocuments::presetNamed_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("note");
    QTest::newRow("pin") << "pin"
                         << "Tall 2:3"
                         << "1000 × 1500 px per slide";
    QTest::newRow("a4") << "a4"
                        << "A4 portrait"
                        << "2480 × 3508 px, 300 dpi";
    // An id that matches nothing falls back to the portrait preset of the carousel table, as the
    // "per slide" in the note shows.
    QTest::newRow("empty") << ""
                           << "Portrait 4:5"
                           << "1080 × 1350 px per slide";
    // Ids are matched with their case. Both portrait presets have the same label, so only the note
    // tells this fallback from a match, which would give the note of the next row.
    QTest::newRow("capital") << "Portrait"
                             << "Portrait 4:5"
                             << "1080 × 1350 px per slide";
    // This id stands in both tables. The note without "per slide" shows that the collage preset is
    // the one found.
    QTest::newRow("shared id") << "portrait"
                               << "Portrait 4:5"
                               << "1080 × 1350 px";
}

void TstSocialDocuments::presetNamed()
{
    QFETCH(QString, value);
    // The qualification is needed: inside this class the bare name finds the test slot, not the
    // function under test. The same holds for the other slots named after the function they test.
    const CanvasPreset preset = social::presetNamed(value);
    QTEST(preset.label, "label");
    QTEST(preset.note, "note");
}

void TstSocialDocuments::newCarousel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("slides");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<int>("expectedSlides");
    // A name of blanks counts as empty and gets the default, and the slide count is raised to the
    // lowest allowed, 1.
    QTest::newRow("blank name, no slides") << "   " << 0 << "Carousel" << 1;
    // The name loses its outer blanks and the count is cut to the limit of 20.
    QTest::newRow("too many slides") << " Trip " << 25 << "Trip" << 20;
    QTest::newRow("lowest int") << "Trip" << INT_MIN << "Trip" << 1;
    // Names are cut at 120 characters.
    QTest::newRow("long name") << QString(200, 'n') << 5 << QString(120, 'n') << 5;
    // U+202E makes the text after it display backwards, so this name would appear as "Tripjpg".
    // The character is dropped and the rest keeps its stored order.
    QTest::newRow("right-to-left override") << "Trip\u202Egpj" << 2 << "Tripgpj" << 2;
    // Both characters are invisible. Once they are dropped nothing is left, so the default name
    // must be chosen after the cleaning, not before.
    QTest::newRow("only format characters") << "\u200B\u2066" << 2 << "Carousel" << 2;
    // A line break turns into a space instead of vanishing, or the two words would run together.
    QTest::newRow("line break") << "Trip\nOne" << 2 << "Trip One" << 2;
}

void TstSocialDocuments::newCarousel()
{
    QFETCH(QString, name);
    QFETCH(int, slides);
    // The empty id gives the portrait preset, 1080 × 1350 px at 254 dpi, hence the 108 × 135 mm
    // expected below.
    const CanvasPreset portrait = social::presetNamed(QString());
    const Album album = makeCarousel(name, portrait, slides);
    QTEST(album.name, "expectedName");
    QTEST(album.slides, "expectedSlides");
    QCOMPARE(album.kind, "carousel");
    QCOMPARE(album.pageWidthMm, 108.0);
    QCOMPARE(album.pageHeightMm, 135.0);
    QCOMPARE(album.dpi, 254);
    QVERIFY(!album.spread);
    QCOMPARE(album.bleedMm + album.safeMm + album.gutterMm, 0.0);
    // One spread holds the slides however many there are; the slide count is a number on the
    // album, not the length of this list.
    QCOMPARE(album.spreads.size(), 1);
    QCOMPARE(album.spreads[0].background, "#ffffff");
    QVERIFY(album.spreads[0].layers.isEmpty());
    // The same arguments a second time must give other ids, so ids cannot be derived from the name
    // or the preset.
    const Album other = makeCarousel(name, portrait, slides);
    QVERIFY(!album.id.isEmpty() && album.id != other.id);
    QVERIFY(!album.spreads[0].id.isEmpty() && album.spreads[0].id != other.spreads[0].id);
}

void TstSocialDocuments::newCollage()
{
    const Album album = makeCollage(QString(), social::presetNamed(QStringLiteral("a4")));
    QCOMPARE(album.name, "Collage");
    QCOMPARE(album.kind, "collage");
    QCOMPARE(album.slides, 1);
    QCOMPARE(album.dpi, 300);
    // 2480 px / 300 dpi × 25.4 = 209.973 mm and 3508 px give 297.011 mm, a little off the nominal
    // A4 size because the preset has whole pixels. The values are compared as text with three
    // decimals.
    QCOMPARE(QString::number(album.pageWidthMm, 'f', 3), "209.973");
    QCOMPARE(QString::number(album.pageHeightMm, 'f', 3), "297.011");

    // A preset without a resolution falls back to the screen one, not to an infinite page.
    CanvasPreset unresolved;
    unresolved.dpi = 0;
    const Album fallback = makeCollage(QString(), unresolved);
    QCOMPARE(fallback.dpi, 254);
    // With the fallback of 254 dpi the 108 mm stand for 1080 px.
    QCOMPARE(fallback.pageWidthMm, 108.0);
}

void TstSocialDocuments::asCarousel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("slides");
    QTest::addColumn<QString>("expectedKind");
    // Only a collage is turned into a carousel. A carousel stays one, and an ordinary album keeps
    // its kind.
    QTest::newRow("collage") << "collage" << 1 << "carousel";
    QTest::newRow("carousel") << "carousel" << 3 << "carousel";
    QTest::newRow("album") << "album" << 2 << "album";
}

void TstSocialDocuments::asCarousel()
{
    QFETCH(QString, kind);
    QFETCH(int, slides);
    Album album = carousel(slides);
    album.kind = kind;
    // The layers give the comparison below something to lose: a conversion that dropped or moved
    // one would fail.
    for (int i = 0; i < 7; ++i)
        album.spreads[0].layers.append(layerAt(i * 10, 5));
    const Album out = social::asCarousel(album);
    QTEST(out.kind, "expectedKind");
    // The expected album is the input with only the kind exchanged, so the comparison fails if the
    // conversion changes anything else that the equality of albums covers.
    Album expected = album;
    expected.kind = out.kind;
    QCOMPARE(out, expected);
}

void TstSocialDocuments::slidePixels_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("portrait slide") << 108.0 << 135.0 << 254 << QSize(1080, 1350);
    // The width is 50 × 72 / 25.4 = 141.7, rounded to 142. The height follows the rounded scale,
    // 142 / 50 = 2.84 px per mm, and 40 × 2.84 = 113.6 gives 114; from the dpi alone it would be
    // 113.
    QTest::newRow("height at the width's scale") << 50.0 << 40.0 << 72 << QSize(142, 114);
    // This row and the next three have no usable page size or dpi. They give one pixel each way,
    // never an empty or endless image.
    QTest::newRow("no page") << 0.0 << 0.0 << 254 << QSize(1, 1);
    QTest::newRow("not a number") << kNaN << kNaN << 254 << QSize(1, 1);
    QTest::newRow("infinite") << HUGE_VAL << -HUGE_VAL << 254 << QSize(1, 1);
    QTest::newRow("no dpi") << 108.0 << 135.0 << 0 << QSize(1, 1);
}

void TstSocialDocuments::slidePixels()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, dpi);
    Album album = carousel(1);
    album.pageWidthMm = width;
    album.pageHeightMm = height;
    album.dpi = dpi;
    QTEST(social::slidePixels(album), "pixels");
    // The scale must stay usable as a factor and as a divisor for the broken pages too, so zero
    // and infinity are ruled out in each row.
    QVERIFY(std::isfinite(pixelsPerMm(album)) && pixelsPerMm(album) > 0);
}

void TstSocialDocuments::slidesTouched_data()
{
    QTest::addColumn<double>("slideWidth");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Touching an edge is not enough: a layer from 100 to 200 lies on slide 1 only, although it
    // meets slide 0 at 100 and slide 2 at 200.
    QTest::newRow("one slide") << 100.0 << 100.0 << 200.0 << 1 << 1;
    QTest::newRow("across an edge") << 100.0 << 50.0 << 150.0 << 0 << 1;
    // Parts outside the canvas are ignored. From -10 to 5 only slide 0 is touched, and from 250 to
    // 400 only slide 2, the last.
    QTest::newRow("sticking out left") << 100.0 << -10.0 << 5.0 << 0 << 0;
    // The pair -1, -1 means that no slide is touched. A layer ending exactly at 0 has no width on
    // the canvas.
    QTest::newRow("ends at the canvas") << 100.0 << -30.0 << 0.0 << -1 << -1;
    QTest::newRow("starts past the canvas") << 100.0 << 300.0 << 320.0 << -1 << -1;
    QTest::newRow("sticking out right") << 100.0 << 250.0 << 400.0 << 2 << 2;
    // Without a width there is nothing to divide by, so no slide is named.
    QTest::newRow("no slide width") << 0.0 << 10.0 << 20.0 << -1 << -1;
    QTest::newRow("not a number") << 100.0 << kNaN << kNaN << -1 << -1;
}

void TstSocialDocuments::slidesTouched()
{
    QFETCH(double, slideWidth);
    QFETCH(double, left);
    QFETCH(double, right);
    Album album = carousel(3);
    album.pageWidthMm = slideWidth;
    const auto [first, last] = social::slidesTouched(album, layerAt(left, right - left));
    QTEST(first, "first");
    QTEST(last, "last");
}

void TstSocialDocuments::slideOf_data()
{
    QTest::addColumn<double>("slideWidth");
    QTest::addColumn<int>("slides");
    QTest::addColumn<double>("centre");
    QTest::addColumn<int>("slide");
    // The centre decides, and it is held within the slides: 350 is past the end at 300 and still
    // gives the last slide, where slidesTouched would answer -1 for a layer wholly outside.
    QTest::newRow("last slide") << 100.0 << 3 << 350.0 << 2;
    QTest::newRow("left of the canvas") << 100.0 << 3 << -20.0 << 0;
    QTest::newRow("middle") << 100.0 << 3 << 150.0 << 1;
    QTest::newRow("no slide width") << 0.0 << 3 << 150.0 << 0;
    QTest::newRow("not a number") << 100.0 << 3 << kNaN << 0;
    // Taking one from the lowest int would overflow, so the count has to be limited before the
    // last slide is worked out from it.
    QTest::newRow("lowest slide count") << 100.0 << INT_MIN << 150.0 << 0;
}

void TstSocialDocuments::slideOf()
{
    QFETCH(double, slideWidth);
    QFETCH(int, slides);
    QFETCH(double, centre);
    Album album = carousel(3);
    album.pageWidthMm = slideWidth;
    album.slides = slides;
    // The layer is 20 mm wide and starts 10 mm left of the wanted centre.
    QTEST(social::slideOf(album, layerAt(centre - 10, 20)), "slide");
}

void TstSocialDocuments::cropShare_data()
{
    QTest::addColumn<double>("photo");
    QTest::addColumn<double>("frame");
    QTest::addColumn<double>("share");
    // The share is the part of the photograph cut away when it fills the frame. At aspect 1.5 in a
    // square frame 1 / 1.5 = 2/3 of the width shows and 1/3 is lost; the next row loses the same
    // share of the height.
    QTest::newRow("wider photograph") << 1.5 << 1.0 << 1.0 / 3;
    QTest::newRow("taller photograph") << 1.0 << 1.5 << 1.0 / 3;
    QTest::newRow("fits") << 1.0 << 1.0 << 0.0;
    // An aspect of zero means it is not known. It counts as no crop, so that it does not speak
    // against a layout.
    QTest::newRow("unknown photograph") << 0.0 << 1.0 << 0.0;
    QTest::newRow("not a number") << kNaN << 1.0 << 0.0;
}

void TstSocialDocuments::cropShare()
{
    QFETCH(double, photo);
    QFETCH(double, frame);
    QFETCH(double, share);
    // An absolute tolerance is used because the fuzzy comparison of doubles in Qt is relative and
    // does not work against an expected zero.
    QVERIFY(qAbs(social::cropShare(photo, frame) - share) < 1e-12);
}

void TstSocialDocuments::refusals_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("slides");
    // What a and b mean depends on the operation: the new count for slides, the slide for insert
    // and delete, slide and direction for move, first slide and number of slides for panorama and
    // layout.
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    // For a panorama this is the photograph. For a layout the word "spread" asks refusals() for a
    // template of two facing pages instead of a single page.
    QTest::addColumn<QString>("asset");
    QTest::addColumn<QString>("message");
    const QString notCarousel = "Only a carousel has slides.";
    const QString count = "A carousel has between 1 and 20 slides.";
    const QString further = "That slide cannot move further.";
    const QString span = "Choose a slide of a carousel first.";
    // 30 slides would be refused as well; the message shows that the kind is checked before the
    // number.
    QTest::newRow("slides of a collage") << "slides"
                                         << "collage" << 1 << 30 << 0 << "" << notCarousel;
    QTest::newRow("no slides") << "slides"
                               << "carousel" << 3 << 0 << 0 << "" << count;
    QTest::newRow("21 slides") << "slides"
                               << "carousel" << 3 << 21 << 0 << "" << count;
    QTest::newRow("highest int slides") << "slides"
                                        << "carousel" << 3 << INT_MAX << 0 << "" << count;
    QTest::newRow("insert on a collage") << "insert"
                                         << "collage" << 1 << 0 << 0 << "" << notCarousel;
    QTest::newRow("insert past 20") << "insert"
                                    << "carousel" << 20 << 0 << 0 << ""
                                    << "A carousel has at most 20 slides.";
    QTest::newRow("delete on an album") << "delete"
                                        << "album" << 1 << 0 << 0 << "" << notCarousel;
    // Slide 5 does not exist either, but the lowest slide count is checked first and decides the
    // message.
    QTest::newRow("delete the last") << "delete"
                                     << "carousel" << 1 << 5 << 0 << ""
                                     << "A carousel needs at least 1 slides.";
    QTest::newRow("delete past the end") << "delete"
                                         << "carousel" << 3 << 3 << 0 << ""
                                         << "There is no such slide.";
    QTest::newRow("delete lowest int") << "delete"
                                       << "carousel" << 3 << INT_MIN << 0 << ""
                                       << "There is no such slide.";
    QTest::newRow("move on a collage") << "move"
                                       << "collage" << 3 << 1 << 1 << "" << notCarousel;
    QTest::newRow("move first left") << "move"
                                     << "carousel" << 3 << 0 << -1 << "" << further;
    QTest::newRow("move last right") << "move"
                                     << "carousel" << 3 << 2 << 1 << "" << further;
    // Adding the step to the highest int would overflow, so the slide has to be checked before any
    // sum is made. The row for the lowest int does the same to the left.
    QTest::newRow("move highest int") << "move"
                                      << "carousel" << 3 << INT_MAX << 1 << "" << further;
    QTest::newRow("move lowest int") << "move"
                                     << "carousel" << 3 << INT_MIN << -1 << "" << further;
    // The slides are out of range too; the missing photograph is reported first.
    QTest::newRow("panorama without photograph") << "panorama"
                                                 << "carousel" << 3 << 9 << 9 << ""
                                                 << "Choose a photograph for the panorama.";
    // Slides are counted from 0 in the code and from 1 in the message. Two slides from slide 2
    // would need slide 3, and the last one is 2.
    QTest::newRow("panorama past the end") << "panorama"
                                           << "carousel" << 3 << 2 << 2 << "p"
                                           << "The panorama must lie on slides 1 to 3.";
    QTest::newRow("panorama of no slides") << "panorama"
                                           << "carousel" << 3 << 0 << 0 << "p"
                                           << "The panorama must lie on slides 1 to 3.";
    // The sum of start and number overflows an int, so the range has to be tested without adding
    // the raw values.
    QTest::newRow("panorama highest ints") << "panorama"
                                           << "carousel" << 3 << INT_MAX << INT_MAX << "p"
                                           << "The panorama must lie on slides 1 to 3.";
    QTest::newRow("layout on a collage") << "layout"
                                         << "collage" << 1 << 0 << 1 << "" << span;
    QTest::newRow("layout past the end") << "layout"
                                         << "carousel" << 3 << 2 << 2 << "" << span;
    // Slides 0 to 2 exist, so the span alone is at fault: a layout covers one slide or two.
    QTest::newRow("layout span 3") << "layout"
                                   << "carousel" << 3 << 0 << 3 << "" << span;
    QTest::newRow("layout highest int") << "layout"
                                        << "carousel" << 3 << INT_MAX << 1 << "" << span;
    // The message names the template, so the row looks it up with the same arguments as refusals()
    // does for "spread".
    QTest::newRow("spread layout on one slide")
        << "layout"
        << "carousel" << 3 << 1 << 1 << "spread"
        << QStringLiteral("\"%1\" is made for two facing pages; this album has single pages.")
               .arg(builtinWith(true, 1, false)->name);
}

void TstSocialDocuments::refusals()
{
    QFETCH(QString, operation);
    QFETCH(QString, kind);
    QFETCH(int, slides);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, asset);
    Album album = carousel(1);
    album.kind = kind;
    album.slides = slides;
    // One layer crosses the edge between slides 0 and 1 and one lies wholly on slide 1, so that an
    // edit made before the refusal would show.
    album.spreads[0].layers = {frameAt(50, 100, "p"), frameAt(150, 20, "q")};
    const Album before = album;
    // The values 42 and "untouched" are marks. A refused call must leave its output arguments as
    // they were, so that a caller never reads a count belonging to a change that was not made.
    int out = 42;
    QStringList leftOver{"untouched"};
    Status status;
    if (operation == "slides") {
        status = withSlides(album, a, &out).status;
    } else if (operation == "insert") {
        status = insertedSlide(album, a).status;
    } else if (operation == "delete") {
        status = deletedSlide(album, a).status;
    } else if (operation == "move") {
        status = movedSlide(album, a, b, &out).status;
    } else if (operation == "panorama") {
        status = panoramaFrame(album, asset, a, b).status;
    } else {
        // The remaining operation is "layout".
        const AlbumTemplate* layout = builtinWith(asset == "spread", 1, false);
        status =
            withSlideLayout(album, a, b, *layout, TemplateOptions(), {}, FrameLook(), &leftOver)
                .status;
    }
    QVERIFY(!status.ok);
    QTEST(status.message, "message");
    QCOMPARE(album, before);
    QCOMPARE(out, 42);
    QCOMPARE(leftOver, QStringList{"untouched"});
}

void TstSocialDocuments::fewerSlidesDropOnlyLayersStartingPastTheEnd()
{
    Album album = carousel(4);
    // With two slides left the canvas ends at 200. The first frame starts at 150 and stays though
    // it reaches 250; the second starts exactly at 200 and goes; the third is untouched.
    album.spreads[0].layers = {frameAt(150, 100), frameAt(200, 30), frameAt(20, 30)};
    int removed = -1;
    const Result<Album> cut = withSlides(album, 2, &removed);
    QVERIFY(cut.ok());
    QCOMPARE(cut.value->slides, 2);
    QCOMPARE(removed, 1);
    QCOMPARE(lefts(*cut.value), (QList<double>{150, 20}));

    // Growing again adds empty room only: the dropped layer does not come back, and the count of
    // removed layers is reset to 0.
    const Result<Album> grown = withSlides(*cut.value, 4, &removed);
    QVERIFY(grown.ok());
    QCOMPARE(removed, 0);
    QCOMPARE(grown.value->slides, 4);
    QCOMPARE(grown.value->spreads, cut.value->spreads);
}

void TstSocialDocuments::insertedSlideMovesWhatLiesRightOfIt_data()
{
    QTest::addColumn<int>("after");
    QTest::addColumn<QList<double>>("expected");
    // Layers centred at 150 and 99, a panorama from 50 to 250, a layer centred on the edge.
    QTest::newRow("after the first") << 0 << QList<double>{240, 89, 150, 190};
    // The new slide becomes slide 0, so the centres at 150, 99, 150 and 100 all lie right of it
    // and each layer moves by 100. Lower values, down to the lowest int, act the same.
    QTest::newRow("before the first") << -1 << QList<double>{240, 189, 150, 190};
    QTest::newRow("lowest int") << INT_MIN << QList<double>{240, 189, 150, 190};
    // The new slide goes to the end and no layer moves. Adding one to the highest int would
    // overflow, so the value has to be limited first.
    QTest::newRow("past the end") << INT_MAX << QList<double>{140, 89, 50, 90};
}

void TstSocialDocuments::insertedSlideMovesWhatLiesRightOfIt()
{
    QFETCH(int, after);
    Album album = carousel(3);
    // After slide 0 the dividing line is at 100 and the centre decides. The frame at 89 reaches
    // 109 but is centred at 99 and stays; the one at 90 is centred exactly on the line and moves
    // to 190. The panorama moves whole, from 50 to 150.
    album.spreads[0].layers = {frameAt(140, 20), frameAt(89, 20), frameAt(50, 200),
                               frameAt(90, 20)};
    const Result<Album> out = insertedSlide(album, after);
    QVERIFY(out.ok());
    QCOMPARE(out.value->slides, 4);
    QTEST(lefts(*out.value), "expected");
}

void TstSocialDocuments::deletedSlideTakesItsLayers_data()
{
    QTest::addColumn<int>("slide");
    QTest::addColumn<QList<double>>("expected");
    // Layers centred on slides 0 and 2, then a panorama from 50 to 250.
    QTest::newRow("middle slide") << 1 << QList<double>{10, 110};
    // The layer on slide 0 goes with it and the others move left by 100, which leaves the panorama
    // sticking out at -50.
    QTest::newRow("first slide") << 0 << QList<double>{110, -50};
}

void TstSocialDocuments::deletedSlideTakesItsLayers()
{
    QFETCH(int, slide);
    Album album = carousel(3);
    // A layer belongs to the slide under its centre. Without slide 1 the panorama centred at 150
    // is removed, although it also covers parts of slides 0 and 2; the frame at 210 closes up to
    // 110.
    album.spreads[0].layers = {frameAt(10, 20), frameAt(210, 20), frameAt(50, 200)};
    const Result<Album> out = deletedSlide(album, slide);
    QVERIFY(out.ok());
    QCOMPARE(out.value->slides, 2);
    QTEST(lefts(*out.value), "expected");
}

void TstSocialDocuments::movedSlideSwapsWithItsNeighbour_data()
{
    QTest::addColumn<int>("slide");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<int>("crossing");
    // Layers on slides 2, 1 and 0, then a panorama over slides 1 and 2 centred on 1.
    QTest::newRow("right") << 1 << 1 << QList<double>{110, 210, 10, 220} << 1;
    // Only the sign of the step counts: zero is taken as right, and 5 or -3 still swap with the
    // direct neighbour.
    QTest::newRow("no delta moves right") << 1 << 0 << QList<double>{110, 210, 10, 220} << 1;
    QTest::newRow("far right") << 1 << 5 << QList<double>{110, 210, 10, 220} << 1;
    QTest::newRow("left") << 1 << -1 << QList<double>{210, 10, 110, 20} << 1;
    QTest::newRow("last left") << 2 << -3 << QList<double>{110, 210, 10, 220} << 1;
}

void TstSocialDocuments::movedSlideSwapsWithItsNeighbour()
{
    QFETCH(int, slide);
    QFETCH(int, delta);
    Album album = carousel(3);
    // Swapping slides 1 and 2 exchanges the frames at 110 and 210 and leaves the one at 10. The
    // panorama from 120 to 240 is centred at 180 on slide 1, so it moves whole to 220 and is the
    // one layer counted as crossing.
    album.spreads[0].layers = {frameAt(210, 20), frameAt(110, 20), frameAt(10, 20),
                               frameAt(120, 120)};
    int crossing = -1;
    const Result<Album> out = movedSlide(album, slide, delta, &crossing);
    QVERIFY(out.ok());
    QCOMPARE(out.value->slides, 3);
    QTEST(lefts(*out.value), "expected");
    QTEST(crossing, "crossing");
    // Moving a slide changes positions only; the layers keep their ids and their stacking order.
    QCOMPARE(idsOf(out.value->spreads[0].layers), idsOf(album.spreads[0].layers));
}

void TstSocialDocuments::slideSizeClampsAndScales()
{
    Album album = carousel(2);
    album.dpi = 254;
    album.spreads[0].layers = {frameAt(100, 50)};
    // Pixels are held between 64 and 8000, so the page becomes 6.4 × 800 mm at 254 dpi. The layers
    // follow each axis by itself: x is 100 × 0.064 = 6.4 and y is 10 × 8 = 80.
    const Album out = withSlideSize(album, 10, 10000);
    QCOMPARE(social::slidePixels(out), QSize(64, 8000));
    QCOMPARE(out.dpi, 254);
    QCOMPARE(out.spreads[0].layers[0].rect, QRectF(6.4, 80, 3.2, 400));

    // Without a positive dpi pixels cannot be turned into millimetres, so the album comes back
    // unchanged.
    for (const int dpi : {0, -300}) {
        album.dpi = dpi;
        QCOMPARE(withSlideSize(album, 1080, 1080), album);
    }
}

void TstSocialDocuments::panoramaFillsItsSlides()
{
    Album album = carousel(3);
    // A height that differs from the width shows that the frame takes its height from the page.
    // Its width is three slides of 100 mm.
    album.pageHeightMm = 80;
    const Result<AlbumLayer> frame = panoramaFrame(album, QStringLiteral("p"), 0, 3);
    QVERIFY(frame.ok());
    AlbumLayer expected = albumops::makeFrame(QRectF(0, 0, 300, 80));
    // Ids are made anew, so the id is copied before comparing. The copy would hide an empty one,
    // which is why that is checked apart.
    expected.id = frame.value->id;
    expected.asset = QStringLiteral("p");
    QCOMPARE(*frame.value, expected);
    QVERIFY(!frame.value->id.isEmpty());
}

void TstSocialDocuments::damagedLayersStayFinite()
{
    Album album = carousel(3);
    AlbumLayer broken = frameAt(0, 0);
    // The rectangle is broken after the frame is made, as a damaged document might deliver it.
    broken.rect = QRectF(kNaN, kNaN, kNaN, kNaN);
    album.spreads[0].layers = {broken, frameAt(110, 20)};
    int crossing = -1;
    const Result<Album> moved = movedSlide(album, 0, 1, &crossing);
    QVERIFY(moved.ok());
    // The broken layer lies on no slide, so it is not counted as crossing, and it must not disturb
    // its neighbour: the frame at 110 still moves to 10.
    QCOMPARE(crossing, 0);
    QCOMPARE(moved.value->spreads[0].layers[1].rect.x(), 10.0);
    QVERIFY(insertedSlide(album, 0).ok());
    QVERIFY(deletedSlide(album, 1).ok());
    // With no page width there is no shape to fit a layout to and no slide to name, so the answers
    // are an empty list and -1, -1.
    album.pageWidthMm = 0;
    QCOMPARE(slideLayouts(album, 0, 1, 1, {}, TemplateOptions(), 0).size(), 0);
    QCOMPARE(social::slidesTouched(album, album.spreads[0].layers[1]), std::make_pair(-1, -1));
}

void TstSocialDocuments::noSlideLayouts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("slide");
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("photos");
    QTest::newRow("no photographs") << "carousel" << 0 << 1 << 0;
    QTest::newRow("three slides") << "carousel" << 0 << 3 << 1;
    QTest::newRow("past the last slide") << "carousel" << 3 << 1 << 1;
    // Slide 2 is the last of three, so a layout over two slides has no second one.
    QTest::newRow("two from the last") << "carousel" << 2 << 2 << 2;
    QTest::newRow("negative slide") << "carousel" << -1 << 1 << 1;
    // Adding the span to the highest int would overflow, so the slide has to be checked first.
    QTest::newRow("highest int") << "carousel" << INT_MAX << 2 << 1;
    QTest::newRow("collage") << "collage" << 0 << 1 << 1;
}

void TstSocialDocuments::noSlideLayouts()
{
    QFETCH(QString, kind);
    QFETCH(int, slide);
    QFETCH(int, span);
    QFETCH(int, photos);
    Album album = carousel(3);
    album.kind = kind;
    // Asking for layouts is no error: impossible requests give an empty list, whereas
    // withSlideLayout refuses them with a message.
    QVERIFY(slideLayouts(album, slide, span, photos, {}, TemplateOptions(), 0).isEmpty());
}

void TstSocialDocuments::emptySlideListsEveryFittingLayout()
{
    const Album album = carousel(3);
    const Album canvas = slideCanvas(album, 1);
    QStringList expected;
    // The expected list is built from the rule itself: single-page templates with two photographs
    // that can be laid out on this slide, in built-in order.
    for (const AlbumTemplate& t : templates::builtin())
        if (!t.spread && t.photoCount() == 2 && templates::resolve(t, canvas, {}).ok())
            expected.append(t.id);
    QVERIFY(!expected.isEmpty());

    QStringList listed;
    for (const SlideLayoutCandidate& c : slideLayouts(album, 1, 1, 2, {}, TemplateOptions(), 0)) {
        listed.append(c.layout->id);
        // With no photographs on the slide nothing can be cropped. All candidates tie at 0, which
        // leaves them in built-in order for the comparison below.
        QCOMPARE(c.crop, 0.0);
        QCOMPARE(c.photos, 2);
        QCOMPARE(c.frames.size(), 2);
    }
    QCOMPARE(listed, expected);
}

void TstSocialDocuments::layoutsLeastCroppedFirst()
{
    Album album = carousel(3);
    // Both photographs lie on slide 1, and their aspects of 2.0 and 0.5 are far enough apart for
    // the layouts to crop them differently.
    album.spreads[0].layers = {frameAt(110, 20, "wide"), frameAt(130, 20, "tall")};
    const QHash<QString, double> aspects{{"wide", 2.0}, {"tall", 0.5}};
    TemplateOptions options;
    options.matchShapes = true;
    const QList<SlideLayoutCandidate> all = slideLayouts(album, 1, 1, 2, aspects, options, 0);
    // More than three are needed so that the limit of 3 below really cuts something off. The next
    // check rules out a list of equal crops, which would be in order by accident.
    QVERIFY(all.size() > 3);
    QVERIFY(all.first().crop < all.last().crop);
    // Layouts with the same crop must keep their built-in order, so the place of each template is
    // looked up by its id.
    QHash<QString, int> builtinOrder;
    for (int i = 0; i < templates::builtin().size(); ++i)
        builtinOrder.insert(templates::builtin()[i].id, i);
    for (int i = 1; i < all.size(); ++i) {
        QVERIFY(all[i - 1].crop <= all[i].crop);
        if (all[i - 1].crop == all[i].crop)
            QVERIFY(builtinOrder[all[i - 1].layout->id] < builtinOrder[all[i].layout->id]);
    }
    // A limit shortens the sorted list from its end and does not change what comes first; 0, as
    // above, means no limit.
    const QList<SlideLayoutCandidate> best = slideLayouts(album, 1, 1, 2, aspects, options, 3);
    QCOMPARE(best.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(best[i].layout, all[i].layout);
}

void TstSocialDocuments::layoutsRatedByTheSlidesPhotographs_data()
{
    QTest::addColumn<int>("photos");
    QTest::addColumn<int>("rated");
    // Five photographs meet three frames, so the crop is the mean over the three that find a
    // place. With six frames it is the mean over five, and the empty frame does not count.
    QTest::newRow("fewer frames") << 3 << 3;
    QTest::newRow("more frames") << 6 << 5;
}

void TstSocialDocuments::layoutsRatedByTheSlidesPhotographs()
{
    QFETCH(int, photos);
    QFETCH(int, rated);
    // Five photographs on slide 0; only the first three are square.
    Album album = carousel(2);
    QHash<QString, double> aspects;
    // With three frames the last two photographs get the aspect 4.0. They find no frame, so if
    // they were counted the crop would differ from the mean for squares worked out below.
    for (int i = 0; i < 5; ++i) {
        const QString id = QString::number(i);
        album.spreads[0].layers.append(frameAt(i * 10, 10, id));
        aspects.insert(id, photos == 3 && i >= 3 ? 4.0 : 1.0);
    }
    // This photograph lies on slide 1, and its extreme aspect would show at once if it were rated
    // with slide 0.
    album.spreads[0].layers.append(frameAt(110, 10, "on the next slide"));
    aspects.insert("on the next slide", 9.0);
    const QList<SlideLayoutCandidate> listed =
        slideLayouts(album, 0, 1, photos, aspects, TemplateOptions(), 0);
    QVERIFY(!listed.isEmpty());
    for (const SlideLayoutCandidate& c : listed) {
        double sum = 0;
        for (int i = 0; i < rated; ++i)
            sum += social::cropShare(1.0, frameAspect(c.frames[i], album, 1));
        QVERIFY2(qAbs(c.crop - sum / rated) < 1e-9, qPrintable(c.layout->name));
    }
}

void TstSocialDocuments::missingAspectCountsAsFit()
{
    Album album = carousel(1);
    album.spreads[0].layers = {frameAt(10, 10, "unknown"), frameAt(30, 10, "square")};
    const QHash<QString, double> aspects{{"square", 1.0}};
    const QList<SlideLayoutCandidate> listed =
        slideLayouts(album, 0, 1, 2, aspects, TemplateOptions(), 0);
    QVERIFY(!listed.isEmpty());
    // The photograph of unknown shape takes the first frame and adds no crop, but still counts in
    // the mean over two. If the square one gets a frame of aspect 0.5 it loses 0.5, and the layout
    // is rated 0.25.
    for (const SlideLayoutCandidate& c : listed)
        QVERIFY(qAbs(c.crop - social::cropShare(1.0, frameAspect(c.frames[1], album, 1)) / 2) <
                1e-9);
}

void TstSocialDocuments::twoSlideFramesAreFractionsOfTheSpan()
{
    const Album album = carousel(3);
    TemplateOptions options;
    // Without margin and spacing the frames reach the edges of the slides, so exact fractions can
    // be expected.
    options.margin = 0;
    options.spacing = 0;
    const QList<SlideLayoutCandidate> listed = slideLayouts(album, 1, 2, 2, {}, options, 0);
    QVERIFY(!listed.isEmpty());
    bool secondSlide = false;
    for (const SlideLayoutCandidate& c : listed) {
        QVERIFY(c.layout->spread);
        // Fractions refer to both slides together. A frame that fills the second slide has x 0.5,
        // width 0.5 and the full height; measured by one slide it would start at 1. At least one
        // layout must have such a frame.
        for (const QRectF& f : c.frames) {
            secondSlide =
                secondSlide || (qAbs(f.x() - 0.5) < 1e-9 && qAbs(f.width() - 0.5) < 1e-9 &&
                                qAbs(f.y()) < 1e-9 && qAbs(f.height() - 1) < 1e-9);
        }
    }
    QVERIFY(secondSlide);
}

void TstSocialDocuments::slideLayoutReplacesOnlyItsSlide()
{
    Album album = carousel(3);
    album.spreads[0].background = "#203040";
    AlbumLayer caption = albumops::makeText(QRectF(120, 80, 60, 10), "Caption");
    // The caption lies between the two photographs of slide 1 in the stack, with a frame of
    // another slide below and one above the group.
    album.spreads[0].layers = {frameAt(10, 20, "a"), frameAt(110, 20, "b"), caption,
                               frameAt(150, 20, "c"), frameAt(210, 20, "d")};
    // Taken as a copy because the built-in template is constant. Its black background must not
    // reach the album: the slides share one spread, so it would colour the others too.
    AlbumTemplate layout = *builtinWith(false, 2, false);
    layout.background = "#000000";
    const FrameLook look{3, 1.5, "#ff0000"};
    // Starts filled to show that success replaces the list instead of adding to it.
    QStringList leftOver{"old"};
    const Result<Album> out =
        withSlideLayout(album, 1, 1, layout, TemplateOptions(), {}, look, &leftOver);
    QVERIFY(out.ok());
    QVERIFY(leftOver.isEmpty());
    const QList<AlbumLayer>& layers = out.value->spreads[0].layers;
    QCOMPARE(layers.size(), 5);
    QCOMPARE(layers[0], album.spreads[0].layers[0]);
    QCOMPARE(layers[4], album.spreads[0].layers[4]);
    // The caption keeps its place between the slide's two frames.
    QCOMPARE(layers[2], caption);
    QStringList placed;
    // The new frames take the places of the old ones in the stack. They must lie on slide 1, from
    // 100 to 200, and carry the look passed in.
    for (int i : {1, 3}) {
        QCOMPARE(layers[i].kind, AlbumLayer::Frame);
        QVERIFY(layers[i].rect.left() >= 100 && layers[i].rect.right() <= 200);
        QCOMPARE(layers[i].cornerRadius, 3.0);
        QCOMPARE(layers[i].borderWidth, 1.5);
        QCOMPARE(layers[i].borderColor, "#ff0000");
        placed.append(layers[i].asset);
    }
    // The photographs go into the frames in their former order.
    QCOMPARE(placed, (QStringList{"b", "c"}));
    QCOMPARE(out.value->spreads[0].background, "#203040");
}

void TstSocialDocuments::slideLayoutSlotsJoinTheSlidesCaption()
{
    const AlbumTemplate* slotted = builtinWith(false, 1, true);
    QVERIFY(slotted);
    // A shape slot after the text slots still goes under the frames.
    AlbumTemplate withShape = *slotted;
    TemplateSlot bar;
    bar.box = QRectF(0.1, 0.9, 0.8, 0.02);
    bar.layer.kind = AlbumLayer::Shape;
    withShape.slotList.append(bar);
    const AlbumTemplate* layout = &withShape;
    Album album = carousel(3);
    AlbumLayer caption = albumops::makeText(QRectF(120, 80, 60, 10), "Caption");
    album.spreads[0].layers = {caption, frameAt(110, 20, "b")};
    const Result<Album> out =
        withSlideLayout(album, 1, 1, *layout, TemplateOptions(), {}, FrameLook());
    QVERIFY(out.ok());
    QList<AlbumLayer> layers = out.value->spreads[0].layers;
    // The slide's own caption stays where it lay, under its photograph.
    QCOMPARE(layers.first(), caption);
    layers.removeFirst();
    // The layout's shapes under the frames, its texts over them.
    int lastRank = 0;
    // The ranks may only rise: shapes first, then frames, then anything else. as_const keeps the
    // loop from detaching the list.
    for (const AlbumLayer& layer : std::as_const(layers)) {
        const int rank = layer.kind == AlbumLayer::Shape   ? 0
                         : layer.kind == AlbumLayer::Frame ? 1
                                                           : 2;
        QVERIFY(rank >= lastRank);
        lastRank = rank;
    }
    QCOMPARE(layers.first().kind, AlbumLayer::Shape);
    // One frame per photograph and one layer per slot; the caption was taken off above.
    QCOMPARE(layers.size(), layout->photoCount() + layout->slotList.size());
}

void TstSocialDocuments::slideLayoutLeavesOutWhatFindsNoFrame()
{
    Album album = carousel(3);
    // Three photographs meet a layout with two frames. The last in the stack finds none: its layer
    // leaves the album and its id is reported, so that the caller can tell the user.
    album.spreads[0].layers = {frameAt(110, 20, "b"), frameAt(130, 20, "c"),
                               frameAt(150, 20, "third")};
    QStringList leftOver;
    const Result<Album> out = withSlideLayout(album, 1, 1, *builtinWith(false, 2, false),
                                              TemplateOptions(), {}, FrameLook(), &leftOver);
    QVERIFY(out.ok());
    QCOMPARE(leftOver, QStringList{"third"});
    QCOMPARE(out.value->spreads[0].layers.size(), 2);
    QVERIFY(!out.value->usedAssetIds().contains("third"));
}

// The class is declared in a source file and not in a header, so the output of moc has to be
// included after it. Without that the meta-object through which Qt Test finds the slots would be
// missing.
BREVO_TEST_GUILESS_MAIN(TstSocialDocuments)
#include "tst_social_documents.moc"
