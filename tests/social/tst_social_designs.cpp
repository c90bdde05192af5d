/*
 * Checks how a design, a list of slide blocks with texts and colours, becomes a carousel album,
 * and how its preview is drawn. Small helpers build an album and a one-off design; applyDesign
 * joins the two, and the tests compare the layers of the first spread in millimetres. Other tests
 * walk the built-in list and its source rows, or draw a DesignSketch and read single pixels.
 * Fitted type sizes depend on the fonts, so main points fontconfig at a file of its own before the
 * application starts.
 */
#include "designsketch.h"
#include "detail/canvaspresets.h"
#include "detail/carouseldesign.h"
#include "detail/carouseldesignapply.h"
#include "detail/carouseldesigntext.h"
#include "samplepictures.h"
#include "skips.h"
#include "templatenode.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <latch>
#include <thread>
#include <vector>

using namespace brevo;
using namespace brevo::social;

namespace
{

// Fitted sizes depend on the fonts at hand: the test sees only DejaVu, with
// DejaVu Serif standing in for the designs' serif family.
QByteArray fontConfig(const QString& cacheDir)
{
    // The cache directory is the caller's temporary one, so glyph data from the machine's own font
    // cache plays no part. The Georgia alias matters because the designs name that family, and
    // without it the replacement, and so the measured widths, would vary by machine.
    return QByteArrayLiteral(
               "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
               "<fontconfig>\n<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>") +
           cacheDir.toUtf8() +
           QByteArrayLiteral(
               "</cachedir>\n"
               "<alias><family>Georgia</family><prefer><family>DejaVu Serif</family></prefer>"
               "</alias>\n"
               "<alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer>"
               "</alias>\n"
               "<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer>"
               "</alias>\n</fontconfig>\n");
}

// The default page of 108 × 135 mm is the base of the numbers below: a fraction of the width is
// multiplied by 108 and one of the height by 135. Setting the size here keeps those numbers apart
// from the preset's own.
Album carousel(double widthMm = 108, double heightMm = 135)
{
    Album album = makeCarousel(QStringLiteral("Trip"), presetNamed(QStringLiteral("portrait")), 1);
    album.pageWidthMm = widthMm;
    album.pageHeightMm = heightMm;
    return album;
}

// Only the name and the slides are set, so colours, margin, spacing and radius keep their defaults
// unless a test assigns them. The name "Test" turns up again in the refusal message for a page
// that is too small.
CarouselDesign designOf(const QList<DesignSlide>& slides)
{
    CarouselDesign design;
    design.name = QStringLiteral("Test");
    design.slides = slides;
    return design;
}

// The layout is template text: P stands for a photo frame, _ for an empty area, H and V split side
// by side or one above the other, and a number before a colon is a share. The span is how many
// slides the block covers.
DesignSlide block(const QString& layout, int span = 1, const QList<TemplateSlot>& slotList = {},
                  const QString& fill = {})
{
    return {layout, span, false, slotList, fill};
}

// Left edge and width are fixed at 0.1 and 0.8, which is 10.8 mm and 86.4 mm on the default slide.
// Top, height and font scale are the values tests vary. The colour may be a role such as ink or
// accent, or a plain colour.
TemplateSlot text(const QString& sample, double top, double height, double fontScale = 0.05,
                  const QString& colour = QStringLiteral("ink"))
{
    return designText(sample, QStringLiteral("left"), false, false, false, 0.1, top, 0.8, height,
                      fontScale, colour);
}

// Looks at the first spread only, where applyDesign puts its result, and keeps the layer order, so
// index i is the i-th layer of that kind. The album needs at least one spread, as constFirst must
// not be called on an empty list.
QList<AlbumLayer> layersOf(const Album& album, AlbumLayer::Kind kind)
{
    QList<AlbumLayer> out;
    for (const AlbumLayer& layer : album.spreads.constFirst().layers)
        if (layer.kind == kind) out.append(layer);
    return out;
}

// QVERIFY can't be used here because it returns without a value. A refusal is logged instead and a
// default album handed back, so the reason shows in the output next to the caller's failure. Tests
// about refusals call applyDesign directly.
Album applied(const CarouselDesign& design, const QStringList& photos = {},
              const Album& document = carousel())
{
    const Result<Album> result = applyDesign(design, document, photos);
    if (!result.ok()) qWarning() << result.status.message;
    return result.ok() ? *result.value : Album{};
}

// Numbering starts at 1, so the last id equals the count: photoIds(3) gives p1, p2, p3.
QStringList photoIds(int count)
{
    QStringList ids;
    for (int i = 1; i <= count; ++i)
        ids.append(QStringLiteral("p%1").arg(i));
    return ids;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The order matters for the first one.
class TestSocialDesigns : public QObject
{
    Q_OBJECT

  private slots:
    // Must stay first: the threads below make the list's first call.
    void listIsBuiltOnceAcrossThreads()
    {
        constexpr int kThreads = 8;
        // The latch lets go only when the eighth thread has arrived, so the first calls overlap as
        // closely as possible. Started without it, the first thread could finish building the list
        // before the last one exists.
        std::latch start(kThreads);
        const QList<CarouselDesign>* seen[kThreads] = {};
        const CarouselDesign* found[kThreads] = {};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                // Each thread writes only its own array element, so no lock is needed. The checks
                // wait for the main thread, since a failing QCOMPARE in here would merely leave
                // the lambda.
                seen[i] = &carouselDesigns();
                found[i] = findDesign(QStringLiteral("design:magazine-noir"));
            });
        // Joining comes before the results are read, which makes the threads' writes visible here,
        // and also before any check that could return early: destroying a joinable std::thread
        // ends the program.
        for (std::thread& t : threads)
            t.join();
        for (int i = 0; i < kThreads; ++i) {
            // Addresses are compared, not contents: two equal lists built by racing threads would
            // differ here.
            QCOMPARE(seen[i], &carouselDesigns());
            QCOMPARE(found[i], findDesign(QStringLiteral("design:magazine-noir")));
        }
        // 23 rows times 10 palettes.
        QCOMPARE(carouselDesigns().size(), 230);
    }

    void listOrder()
    {
        const QList<CarouselDesign>& designs = carouselDesigns();
        const QStringList categories = designCategories();
        QSet<QString> ids;
        int last = 0;
        for (const CarouselDesign& d : designs) {
            QVERIFY2(d.id.startsWith(QLatin1String("design:")), qPrintable(d.id));
            ids.insert(d.id);
            // indexOf gives -1 for a category that isn't in the list. As last starts at 0, such a
            // design fails the next check too, and not only one that is out of order.
            const int position = int(categories.indexOf(d.category));
            QVERIFY2(position >= last, qPrintable(d.id));
            last = position;
        }
        // The set drops duplicates, so 230 here means that no two designs share an id.
        QCOMPARE(ids.size(), 230);
        const QList<DesignPalette> palettes = designPalettes();
        // Each row is spread over the ten palettes before the next row starts, so indexes 0 to 9
        // are one row and index 10 begins another. That one is Travel Journal although Photo Dump
        // comes second in the row table: the list is grouped by category first.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(designs[i].name, QStringLiteral("Story Arc \u00b7 ") + palettes[i].name);
        QCOMPARE(designs[0].id, QStringLiteral("design:story-arc-ivory"));
        QCOMPARE(designs[10].id, QStringLiteral("design:travel-journal-ivory"));
        QCOMPARE(designs.last().id, QStringLiteral("design:photo-and-caption-forest"));
        // Compares positions by comparing addresses, which works because both pointers lead into
        // the one list.
        QVERIFY(findDesign(QStringLiteral("design:product-showcase-forest")) <
                findDesign(QStringLiteral("design:portfolio-ivory")));
    }

    void findDesignById()
    {
        const CarouselDesign* d = findDesign(QStringLiteral("design:magazine-noir"));
        QVERIFY(d);
        QCOMPARE(d->name, QStringLiteral("Magazine \u00b7 Noir"));
        QCOMPARE(d->category, QStringLiteral("Editorial"));
        QCOMPARE(d->background, QStringLiteral("#121212"));
        QCOMPARE(d->ink, QStringLiteral("#f1efe9"));
        QCOMPARE(d->accent, QStringLiteral("#d9a441"));
        QCOMPARE(d->margin, 36.0);
        QCOMPARE(d->spacing, 12.0);
        QCOMPARE(d->radius, 0.0);
        // The lookup is case-sensitive, and an unknown or empty id gives a null pointer.
        QVERIFY(!findDesign(QStringLiteral("Design:magazine-noir")));
        QVERIFY(!findDesign(QString()));
    }

    void categories()
    {
        // The order is part of the contract, since listOrder takes each design's rank from its
        // place in this list.
        QCOMPARE(designCategories(),
                 QStringList({"Story", "Travel", "Showcase", "Tutorial", "Quotes", "Minimal",
                              "Panorama", "Events", "Editorial", "Photo Dump", "Single Post"}));
    }

    void slug_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::newRow("blank") << "Story Arc"
                               << "story-arc";
        QTest::newRow("words") << "Before and After"
                               << "before-and-after";
        // A comma and two blanks, three characters in a row, shrink to one hyphen.
        QTest::newRow("comma and blanks") << "a,  b"
                                          << "a-b";
        // A mark at the end leaves no hyphen behind.
        QTest::newRow("trailing mark") << "Wow!"
                                       << "wow";
        QTest::newRow("double hyphen") << "a--b"
                                       << "a-b";
        // Letters beyond ASCII are kept, not stripped or turned into hyphens.
        QTest::newRow("accented letter")
            << QStringLiteral("Caf\u00e9 Noir") << QStringLiteral("caf\u00e9-noir");
    }
    void slug()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(designSlug(name), slug);
    }

    void rowCounts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("slides");
        QTest::addColumn<int>("photos");
        // The entries stand in the order of designRows(), because the position in this table is
        // used as the index into that list. A row added or moved there needs the same change here.
        const struct {
            const char* name;
            int slides, photos;
        } rows[] = {
            {"Story Arc", 6, 12},       {"Photo Dump", 8, 25},      {"Travel Journal", 7, 9},
            {"Product Showcase", 6, 9}, {"Step by Step", 6, 7},     {"Before and After", 4, 6},
            {"Quote and Photo", 6, 4},  {"Minimal Gallery", 5, 7},  {"Panorama Flow", 6, 7},
            {"Event Recap", 8, 17},     {"Portfolio", 7, 14},       {"Magazine", 6, 8},
            {"Listicle", 5, 5},         {"Grid of Four", 1, 4},     {"Grid of Six", 1, 6},
            {"Grid of Nine", 1, 9},     {"Hero and Four", 1, 5},    {"Mosaic of Five", 1, 5},
            {"Mosaic of Six", 1, 6},    {"Golden Pair", 1, 2},      {"Triptych", 1, 3},
            {"Polaroid", 1, 1},         {"Photo and Caption", 1, 1}};
        int i = 0;
        for (const auto& r : rows) {
            QTest::newRow(r.name) << i << r.name << r.slides << r.photos;
            ++i;
        }
    }
    void rowCounts()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(int, slides);
        QFETCH(int, photos);
        const QList<DesignRow> rows = designRows();
        // Checked before the indexing below, so a shortened list fails cleanly instead of being
        // read out of range.
        QCOMPARE(rows.size(), 23);
        QCOMPARE(rows[row].name, name);
        const CarouselDesign design = designOf(rows[row].slides);
        QCOMPARE(design.slideCount(), slides);
        QCOMPARE(design.photoCount(), photos);
    }

    void rowContents()
    {
        // Index 0 counts the rows of several slides and index 1 those of the Single Post category,
        // so that a change in one group can't be hidden by an opposite one in the other.
        int blocks[2] = {}, texts[2] = {}, bars[2] = {}, filled = 0;
        for (const DesignRow& row : designRows()) {
            const int single = row.category == QLatin1String("Single Post") ? 1 : 0;
            for (const DesignSlide& b : row.slides) {
                ++blocks[single];
                QVERIFY2(TemplateNode::fromText(b.layout).ok(), qPrintable(b.layout));
                if (!b.fill.isEmpty()) {
                    ++filled;
                    // Where a block is filled, the fill is the ink colour. Its texts must then use
                    // bg, as checked further down: the usual ink text would vanish on an ink
                    // ground.
                    QCOMPARE(b.fill, QStringLiteral("ink"));
                }
                for (const TemplateSlot& slot : b.slotList) {
                    if (slot.layer.kind == AlbumLayer::Shape) {
                        ++bars[single];
                        QCOMPARE(slot.layer.fill, QStringLiteral("accent"));
                        // A bar has no type, so its font scale must be zero; the text checks below
                        // are skipped for it.
                        QCOMPARE(slot.fontScale, 0.0);
                        continue;
                    }
                    ++texts[single];
                    QCOMPARE(slot.layer.kind, AlbumLayer::Text);
                    if (!b.fill.isEmpty()) QCOMPARE(slot.layer.color, QStringLiteral("bg"));
                }
            }
        }
        // With the 10 single-post blocks this makes 85, while the slide counts in rowCounts add up
        // to 90. The other five slides come from blocks that span more than one.
        QCOMPARE(blocks[0], 75);
        // 72 texts and 5 bars.
        QCOMPARE(texts[0] + bars[0], 77);
        QCOMPARE(bars[0], 5);
        QCOMPARE(blocks[1], 10);
        QCOMPARE(texts[1] + bars[1], 2);
        QCOMPARE(filled, 3);
    }

    void serifTexts_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("font");
        QTest::newRow("serif") << "Destination"
                               << "Georgia";
        QTest::newRow("serif italic") << "Until next time"
                                      << "Georgia";
        QTest::newRow("bold") << "Your story title"
                              << "";
        QTest::newRow("caption") << QStringLiteral("Place  \u00b7  Date") << "";
    }
    void serifTexts()
    {
        QFETCH(QString, sample);
        QFETCH(QString, font);
        // Without this flag, a sample text that was reworded in the rows would match nothing and
        // the test would pass without having checked a font.
        bool seen = false;
        for (const DesignRow& row : designRows())
            for (const DesignSlide& b : row.slides)
                for (const TemplateSlot& slot : b.slotList)
                    if (slot.layer.text == sample) {
                        QCOMPARE(slot.layer.font, font);
                        seen = true;
                    }
        QVERIFY(seen);
    }

    void countsOfOddDesigns()
    {
        QCOMPARE(designOf({}).slideCount(), 0);
        QCOMPARE(designOf({}).photoCount(), 0);
        // Counting does not require a valid design. The unreadable block still adds its span but
        // no photos, which gives 1 + 2 = 3 slides and 2 + 0 = 2 photos.
        const CarouselDesign broken = designOf({block("H(P,P)"), block("H(P,", 2)});
        QCOMPARE(broken.slideCount(), 3);
        QCOMPARE(broken.photoCount(), 2);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<DesignSlide>>("slides");
        QTest::addColumn<double>("slideMm");
        QTest::addColumn<QString>("message");
        const QList<DesignSlide> good{block("P")};
        QList<DesignSlide> tooMany;
        for (int i = 0; i < 21; ++i)
            tooMany.append(block("P"));
        QTest::newRow("collage") << "collage" << good << 108.0 << "Open a carousel first.";
        QTest::newRow("album") << "album" << good << 108.0 << "Open a carousel first.";
        QTest::newRow("21 slides")
            << "carousel" << tooMany << 108.0 << "This design does not fit a carousel.";
        QTest::newRow("no block") << "carousel" << QList<DesignSlide>{} << 108.0
                                  << "This design does not fit a carousel.";
        // The unreadable block comes last, which shows that good blocks before it do not let a
        // half-built album through.
        QTest::newRow("bad block after good ones")
            << "carousel" << QList<DesignSlide>{block("P"), block("H(P,P)"), block("H(P,")} << 108.0
            << "A slide of this design is unreadable.";
        // Six frames side by side on a 20 mm slide get at most 20 / 6 = 3.3 mm each even with no
        // margin or spacing, below the 4 mm limit. The single frame in the first block is there so
        // that the refusal comes from a later slide.
        QTest::newRow("slide too small")
            << "carousel" << QList<DesignSlide>{block("P"), block("H(P,P,P,P,P,P)")} << 20.0
            << "The page is too small for \"Test\" with this margin and spacing: a frame would be "
               "under 4 mm.";
    }
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QList<DesignSlide>, slides);
        QFETCH(double, slideMm);
        QFETCH(QString, message);
        Album document = carousel(slideMm, slideMm);
        document.kind = kind;
        // Filled beforehand to show that a refusal leaves the caller's list as it was.
        QStringList leftover{QStringLiteral("kept")};
        const Result<Album> result =
            applyDesign(designOf(slides), document, photoIds(3), &leftover);
        QVERIFY(!result.ok());
        QVERIFY(!result.value);
        QCOMPARE(result.status.message, message);
        QCOMPARE(leftover, QStringList{QStringLiteral("kept")});
    }

    void photosFlowInOrder_data()
    {
        QTest::addColumn<int>("photos");
        QTest::addColumn<QStringList>("assets");
        QTest::addColumn<QStringList>("leftover");
        QTest::newRow("more photographs than frames")
            << 8 << QStringList{"p1", "p2", "p3", "p4", "p5", "p6"} << QStringList{"p7", "p8"};
        QTest::newRow("fewer") << 4 << QStringList{"p1", "p2", "p3", "p4", "", ""} << QStringList{};
    }
    void photosFlowInOrder()
    {
        QFETCH(int, photos);
        QFETCH(QStringList, assets);
        QFETCH(QStringList, leftover);
        // Two frames and then four make six. With eight photographs p7 and p8 are left over; with
        // four the last two frames stay in the album with an empty asset.
        const CarouselDesign design = designOf({block("H(P,P)"), block("V(P,P,P,P)")});
        // The old entry must be gone afterwards: on success the list is replaced, not added to.
        QStringList rest{QStringLiteral("old")};
        const Result<Album> result = applyDesign(design, carousel(), photoIds(photos), &rest);
        QVERIFY(result.ok());
        QStringList placed;
        for (const AlbumLayer& frame : layersOf(*result.value, AlbumLayer::Frame))
            placed.append(frame.asset);
        QCOMPARE(placed, assets);
        QCOMPARE(rest, leftover);
    }

    void slideNumbers()
    {
        // The text sits on the second of three slides, so {n} becomes 02 and {N} becomes 03. Both
        // are padded to two digits, and a repeated mark is replaced each time.
        const CarouselDesign design =
            designOf({block("P"), block("P", 1, {text(QStringLiteral("{n} / {N} {n}"), 0, 0.1)}),
                      block("P")});
        const QList<AlbumLayer> texts = layersOf(applied(design), AlbumLayer::Text);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0].text, QStringLiteral("02 / 03 02"));
    }

    void colours()
    {
        // The three texts cover a role name, a plain colour and a near miss. Role names are
        // matched with case, so "Ink" is no role and passes through unchanged, as #123456 does.
        CarouselDesign design =
            designOf({block("V(3:P,1:_)", 1,
                            {text(QStringLiteral("A"), 0.8, 0.1, 0.05, QStringLiteral("accent")),
                             text(QStringLiteral("B"), 0.9, 0.1, 0.05, QStringLiteral("#123456")),
                             text(QStringLiteral("C"), 0.7, 0.05, 0.05, QStringLiteral("Ink"))}),
                      block("P", 1, {}, QStringLiteral("accent"))});
        design.background = QStringLiteral("#eeeeee");
        design.accent = QStringLiteral("#aa0000");
        const Album album = applied(design);
        QCOMPARE(album.spreads.constFirst().background, QStringLiteral("#eeeeee"));
        const QList<AlbumLayer> texts = layersOf(album, AlbumLayer::Text);
        QCOMPARE(texts[0].color, QStringLiteral("#aa0000"));
        QCOMPARE(texts[1].color, QStringLiteral("#123456"));
        QCOMPARE(texts[2].color, QStringLiteral("Ink"));
        // The second block's fill lies under the first block's frame and texts.
        const AlbumLayer& first = album.spreads.constFirst().layers.constFirst();
        QCOMPARE(first.kind, AlbumLayer::Shape);
        QCOMPARE(first.fill, QStringLiteral("#aa0000"));
        // The fill covers the whole slide with no margin. The second slide starts one slide width
        // in, at x = 108.
        QCOMPARE(first.rect, QRectF(108, 0, 108, 135));
    }

    void twoSlideBlock()
    {
        CarouselDesign design = designOf({block("P"), block("P"), block("P", 2), block("P")});
        // Without a margin the frame fills its block, so the rectangles below show the block
        // positions directly.
        design.margin = 0;
        const Album album = applied(design);
        // The spans are added up: 1 + 1 + 2 + 1. The third block thus starts at 2 × 108 = 216 and
        // is 216 wide, and the fourth starts at 432.
        QCOMPARE(album.slides, 5);
        const QList<AlbumLayer> frames = layersOf(album, AlbumLayer::Frame);
        QCOMPARE(frames[2].rect, QRectF(216, 0, 216, 135));
        QCOMPARE(frames[3].rect.x(), 432.0);
    }

    void lengthsScaleWithTheSlide()
    {
        const CarouselDesign* noir = findDesign(QStringLiteral("design:magazine-noir"));
        QVERIFY(noir);
        CarouselDesign design = designOf({block("H(P,P)")});
        design.margin = noir->margin;
        design.spacing = noir->spacing;
        // On a slide 108 mm wide a design length comes out as a tenth in millimetres: 54 gives a
        // radius of 5.4, and the borrowed margin of 36 and spacing of 12 give 3.6 and 1.2.
        design.radius = 54;
        const QList<AlbumLayer> frames = layersOf(applied(design), AlbumLayer::Frame);
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames[0].rect.x(), 3.6);
        QCOMPARE(frames[0].rect.y(), 3.6);
        QCOMPARE(frames[1].rect.x() - frames[0].rect.right(), 1.2);
        QCOMPARE(frames[0].cornerRadius, 5.4);
    }

    void typeSize_data()
    {
        QTest::addColumn<double>("fontScale");
        QTest::addColumn<double>("size");
        // The size is font scale × 1.25 × slide width, here 0.1 × 1.25 × 108 = 13.5. It is then
        // held between 4 and 2000: the second row would give 0.135 and the third 2700.
        QTest::newRow("scaled") << 0.1 << 13.5;
        QTest::newRow("smallest") << 0.001 << 4.0;
        QTest::newRow("largest") << 20.0 << 2000.0;
    }
    void typeSize()
    {
        QFETCH(double, fontScale);
        QFETCH(double, size);
        // An empty text fits at any size, so the size is the designed one.
        const CarouselDesign design = designOf({block("_", 1, {text({}, 0.1, 0.1, fontScale)})});
        const QList<AlbumLayer> texts = layersOf(applied(design), AlbumLayer::Text);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0].fontSize, size);
    }

    void keepsTheDocument()
    {
        Album document = carousel();
        document.id = QStringLiteral("doc");
        document.dpi = 300;
        // Only the first spread is rebuilt. This extra one must come through in its place, along
        // with the document's id, name, page size and dpi, while the slide count follows the
        // design.
        AlbumSpread second;
        second.id = QStringLiteral("second");
        document.spreads.append(second);
        const Album album = applied(designOf({block("P"), block("P")}), {}, document);
        QCOMPARE(album.id, QStringLiteral("doc"));
        QCOMPARE(album.name, QStringLiteral("Trip"));
        QCOMPARE(album.pageWidthMm, 108.0);
        QCOMPARE(album.pageHeightMm, 135.0);
        QCOMPARE(album.dpi, 300);
        QCOMPARE(album.slides, 2);
        QCOMPARE(album.spreads.size(), 2);
        QCOMPARE(album.spreads[1].id, QStringLiteral("second"));
    }

    void textFitsEdges_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("fits");
        // An empty text fits at any size, even zero, whereas a text with characters does not fit
        // at zero or below. typeSize relies on the first half of this to see the size before any
        // shrinking.
        QTest::newRow("empty, huge") << "" << 1e6 << true;
        QTest::newRow("empty, none") << "" << 0.0 << true;
        QTest::newRow("size 0") << "Hello" << 0.0 << false;
        QTest::newRow("negative") << "Hello" << -3.0 << false;
        QTest::newRow("small") << "Hello" << 10.0 << true;
        QTest::newRow("too large") << "Hello" << 400.0 << false;
    }
    void textFitsEdges()
    {
        QFETCH(QString, sample);
        QFETCH(double, size);
        QFETCH(bool, fits);
        AlbumLayer layer;
        layer.kind = AlbumLayer::Text;
        layer.text = sample;
        layer.rect = QRectF(0, 0, 80, 20);
        QCOMPARE(textFits(layer, size), fits);
    }

    // A headline of two lines in a box of one: the box grows about its centre
    // when there is room, else the type shrinks.
    void headlineFitting_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<double>("top");
        QTest::addColumn<bool>("grows");
        QTest::newRow("room to grow") << "_" << 0.45 << true;
        // The shares 9 and 11 put the border between frame and empty area at about 0.45 of the
        // height, right at the top of the text. Growing about the centre would push the text into
        // the frame.
        QTest::newRow("frame above") << "V(9:P,11:_)" << 0.449 << false;
        // A box at the top of the slide can't grow about its centre without leaving the slide.
        QTest::newRow("slide edge") << "_" << 0.0 << false;
    }
    void headlineFitting()
    {
        QFETCH(QString, layout);
        QFETCH(double, top);
        QFETCH(bool, grows);
        const QString headline = QStringLiteral("Long way home");
        const double boxHeight = 0.03, fontScale = 0.12;
        const CarouselDesign design =
            designOf({block(layout, 1, {text(headline, top, boxHeight, fontScale)})});
        const Album album = applied(design);
        const AlbumLayer t = layersOf(album, AlbumLayer::Text).constFirst();
        // 0.12 × 1.25 × 108 = 16.2, in a box only 0.03 × 135 = 4.05 mm high.
        const double designed = fontScale * 1.25 * 108;
        const QRectF box(10.8, top * 135, 86.4, boxHeight * 135);
        AlbumLayer unfitted = t;
        unfitted.rect = box;
        // Makes sure the case is a real one: at the designed size and in the designed box the
        // headline must not fit. If other fonts made it fit, the checks below would say nothing
        // about growing or shrinking.
        QVERIFY(!textFits(unfitted, designed));
        QVERIFY(textFits(t, t.fontSize));
        if (grows) {
            QCOMPARE(t.fontSize, designed);
            QVERIFY(t.rect.height() > box.height());
            // Growth is limited to three times the designed height, here 12.15 mm.
            QVERIFY(t.rect.height() <= 3 * box.height());
            QCOMPARE(t.rect.center().y(), box.center().y());
        } else {
            QCOMPARE(t.rect, box);
            QVERIFY(t.fontSize < designed);
            QVERIFY(t.fontSize >= 0.3 * designed);
        }
    }

    void unfittableTextKeepsTheSmallestSize()
    {
        const CarouselDesign design = designOf({block(
            "_", 1, {text(QStringLiteral("Unbreakablewordthatneverfits"), 0.4, 0.02, 0.3)})});
        const AlbumLayer t = layersOf(applied(design), AlbumLayer::Text).constFirst();
        const double designed = 0.3 * 1.25 * 108;
        QVERIFY(!textFits(t, t.fontSize));
        // The type shrinks by 7 % a step and stops once it is no more than 0.3 of the designed
        // size. 0.93 to the 16th is about 0.313 and to the 17th about 0.291, so 40.5 ends near
        // 11.8. The text is then kept at that size although it still does not fit.
        QCOMPARE(t.fontSize, designed * std::pow(0.93, 17));
    }

    // The upper of two overlapping texts ends 0.2 mm above the lower one, or
    // at no height when their tops are closer than that.
    void overlappingTextsEndApart_data()
    {
        QTest::addColumn<double>("lowerTop");
        QTest::addColumn<double>("height");
        // The upper box runs from 54 to 81 mm and the lower one starts at 67.5, so the upper is
        // cut at 67.3, leaving 13.3 mm.
        QTest::newRow("apart") << 0.5 << 0.1 * 135 - 0.2;
        // The tops are 0.0005 × 135 = 0.07 mm apart, less than the 0.2 mm gap, so the height
        // becomes zero and not negative.
        QTest::newRow("tops nearly level") << 0.4005 << 0.0;
    }
    void overlappingTextsEndApart()
    {
        QFETCH(double, lowerTop);
        QFETCH(double, height);
        const CarouselDesign design =
            designOf({block("_", 1,
                            {text(QStringLiteral("Upper"), 0.40, 0.2, 0.05),
                             text(QStringLiteral("Lower"), lowerTop, 0.1, 0.05)})});
        const QList<AlbumLayer> texts = layersOf(applied(design), AlbumLayer::Text);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0].rect.top(), 0.4 * 135);
        // QCOMPARE compares doubles by relative difference, which is useless when one side is
        // zero. Adding 1 to both sides gives the comparison a scale to work with.
        QCOMPARE(texts[0].rect.height() + 1, height + 1);
    }

    void everyDesignAppliesAndFits()
    {
        const Album document =
            makeCarousel(QStringLiteral("Portrait"), presetNamed(QStringLiteral("portrait")), 1);
        for (const CarouselDesign& design : carouselDesigns()) {
            QStringList leftover;
            // One photograph more than there are frames: exactly the last id must come back, which
            // shows that the design took as many as photoCount promises.
            const Result<Album> result =
                applyDesign(design, document, photoIds(design.photoCount() + 1), &leftover);
            QVERIFY2(result.ok(), qPrintable(design.id + u' ' + result.status.message));
            QCOMPARE(leftover, QStringList{QStringLiteral("p%1").arg(design.photoCount() + 1)});
            QCOMPARE(result.value->slides, design.slideCount());
            // The sizes are gathered in block and slot order, the order in which the text layers
            // come out. The i-th layer is therefore compared with its own designed size.
            QList<double> designed;
            for (const DesignSlide& b : design.slides)
                for (const TemplateSlot& slot : b.slotList)
                    if (slot.layer.kind == AlbumLayer::Text)
                        designed.append(slot.fontScale * 1.25 * document.pageWidthMm);
            const QList<AlbumLayer> texts = layersOf(*result.value, AlbumLayer::Text);
            QCOMPARE(texts.size(), designed.size());
            // A text may fail to fit only if it has already been shrunk as far as it goes, to 0.3
            // of its designed size or less.
            for (qsizetype i = 0; i < texts.size(); ++i)
                QVERIFY2(textFits(texts[i], texts[i].fontSize) ||
                             texts[i].fontSize <= 0.3 * designed[i],
                         qPrintable(design.id + u' ' + texts[i].text));
        }
    }

    // A preview is one picture: sheet, edge, frames with sample pictures
    // (round ones cut round, tiny ones left grey), word bars, shapes and a
    // line between slides, at the screen's pixel ratio.
    void previewPicture_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }

    void previewPicture()
    {
        QFETCH(double, ratio);
        const QSizeF size(211.2, 132);
        // Positions and sizes are fractions of the whole picture, not of one slide: with two
        // slides, an x of 0.55 lies on the second.
        auto item = [](const char* kind, double x, double y, double w, double h,
                       double radius = 0, const char* colour = "") {
            return QVariantMap{{"kind", kind}, {"x", x},           {"y", y},
                               {"w", w},       {"h", h},           {"radius", radius},
                               {"color", colour}, {"rotation", 0}, {"round", false}};
        };
        const QVariantMap preview{
            {"id", "k"},
            {"slides", 2},
            {"background", "#204060"},
            {"items", QVariantList{item("photo", 0.05, 0.1, 0.4, 0.8),
                                   item("photo", 0.55, 0.1, 0.4, 0.5, 1.0 / 14),
                                   item("text", 0.55, 0.7, 0.4, 0.2, 0, "#ffffff"),
                                   item("shape", 0.55, 0.92, 0.4, 0.05, 0, "#ff0000"),
                                   item("photo", 0.46, 0.1, 2.9 / 211.2, 0.5)}}};
        const DesignSketch sketch = DesignSketch::fromPreview(preview);
        QList<QPair<QString, QSize>> asked;
        const QImage drawn = drawDesign(sketch, size, ratio, QColor("#ff00ff"),
                                        [&](const QString& path, QSize cover) {
                                            asked.append({path, cover});
                                            QImage sample(cover, QImage::Format_RGB32);
                                            sample.fill(QColor("#00ff00"));
                                            return sample;
                                        });
        // Rounded to whole device pixels: 211 × 132 at 1x and 422 × 264 at 2x.
        QCOMPARE(drawn.size(), QSize(qRound(211.2 * ratio), qRound(132 * ratio)));
        // Takes a point in units and scales it to device pixels, so the same places are probed at
        // both ratios.
        const auto at = [&](double x, double y) {
            return QColor(drawn.pixel(int(x * ratio), int(y * ratio)));
        };
        const QColor sheet("#204060"), sample("#00ff00");
        QCOMPARE(at(0, 60), QColor("#ff00ff"));
        QCOMPARE(at(size.width() - 0.5, 60), QColor("#ff00ff"));
        QCOMPARE(at(0.25 * size.width(), 0.5 * size.height()), sample);
        // The round frame: its box's corner shows the sheet, its middle the picture.
        const QRectF round = frameRect(sketch.elements.at(1), size);
        QCOMPARE(at(round.left() + 1, round.top() + 1), sheet);
        QCOMPARE(at(round.center().x(), round.center().y()), sample);
        // Too narrow for a picture: grey, and no picture asked for.
        QCOMPARE(at(0.46 * size.width() + 1, 0.3 * size.height()), QColor(kEmptyFrame));
        // There are three photo items, but the third is 2.9 units wide, 1.9 once its frame has
        // lost a unit, and gets no picture.
        QCOMPARE(asked.size(), 2);
        for (int slot : {0, 1}) {
            const QRectF frame = frameRect(sketch.elements.at(slot), size);
            QCOMPARE(asked[slot].first,
                     samples::path(u"k", slot, frame.width() > frame.height() * 1.25));
            // The size asked for must cover the frame in device pixels, or the picture would be
            // stretched and blurred at 2x.
            QVERIFY(asked[slot].second.width() >= frame.width() * ratio);
            QVERIFY(asked[slot].second.height() >= frame.height() * ratio);
        }
        // Words: a bar at 85 % across the middle of their box.
        const QColor bar = at(0.75 * size.width(), 0.8 * size.height());
        // White at 85 % over the sheet's red of 32 gives 216.75 + 4.8, about 222. The tolerance of
        // 2 allows for rounding in the blending.
        QVERIFY2(std::abs(bar.red() - qRound(0.85 * 255 + 0.15 * 0x20)) <= 2, qPrintable(bar.name()));
        QCOMPARE(at(0.75 * size.width(), 0.72 * size.height()), sheet);
        QCOMPARE(at(0.75 * size.width(), 0.945 * size.height()), QColor("#ff0000"));
        // The line between the slides, and the sheet beside it.
        const double edge = std::floor(size.width() / 2 + 0.5);
        // #ff2d55 at 40 % over the sheet.
        const QColor line = at(edge + 0.25, 4);
        QVERIFY2(std::abs(line.red() - 0x79) <= 2 && std::abs(line.green() - 0x38) <= 2 &&
                     std::abs(line.blue() - 0x5c) <= 2,
                 qPrintable(line.name()));
        QCOMPARE(at(edge - 1, 4), sheet);
        QCOMPARE(at(edge + 1.5, 4), sheet);
    }

    // A frame gets a picture from three units on each side; the preview of
    // one slide is 105.6 × 132 and a frame loses one unit.
    void framesGetSamplesFromThreeUnits_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<bool>("sample");
        // 3.9 units less the one a frame loses leaves 2.9, just short of three. The last row has
        // 4.01 on both sides and leaves 3.01.
        QTest::newRow("narrow") << 3.9 / 105.6 << 0.5 << false;
        QTest::newRow("flat") << 0.5 << 3.9 / 132 << false;
        QTest::newRow("three units") << 4.01 / 105.6 << 4.01 / 132 << true;
    }

    void framesGetSamplesFromThreeUnits()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(bool, sample);
        DesignSketch sketch;
        sketch.id = QStringLiteral("s");
        DesignSketch::Element frame;
        frame.kind = DesignSketch::Kind::Photo;
        frame.x = frame.y = 0.1;
        frame.w = w;
        frame.h = h;
        sketch.elements << frame;
        int asked = 0;
        drawDesign(sketch, QSizeF(105.6, 132), 1, Qt::black, [&](const QString&, QSize cover) {
            ++asked;
            QImage picture(cover, QImage::Format_RGB32);
            picture.fill(Qt::green);
            return picture;
        });
        QCOMPARE(asked, sample ? 1 : 0);
    }

    // A line where one slide meets the next, none for a single slide.
    void slideEdges_data()
    {
        QTest::addColumn<int>("slides");
        QTest::addColumn<double>("width");
        QTest::newRow("one") << 1 << 105.6;
        QTest::newRow("two") << 2 << 211.2;
        QTest::newRow("five") << 5 << 528.0;
    }

    void slideEdges()
    {
        QFETCH(int, slides);
        QFETCH(double, width);
        DesignSketch sketch;
        sketch.slides = slides;
        sketch.background = Qt::black;
        // Sheet and edge are both black and there are no elements, so a pixel of another colour
        // can only belong to a line. With no frames to fill, the empty picture callback is not
        // needed.
        const QImage drawn = drawDesign(sketch, QSizeF(width, 132), 1, Qt::black, {});
        QList<int> lines;
        for (int x = 0; x < drawn.width(); ++x)
            if (QColor(drawn.pixel(x, 60)) != QColor(Qt::black)) lines << x;
        QList<int> expected;
        for (int k = 1; k < slides; ++k)
            expected << int(std::floor(k * width / slides + 0.5));
        QCOMPARE(lines, expected);
    }

    // A frame sits half a unit inside its box and one unit smaller; its
    // corner rounds up to half its short side.
    void frameGeometry_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("corner");
        // Of a 100-unit square: 0.4 × 0.32 gives a frame of 39 × 31.
        QTest::newRow("circle") << 0.4 << 0.32 << 1.0 / 14 << 15.5;
        QTest::newRow("half") << 0.4 << 0.32 << 0.5 / 14 << 7.75;
        QTest::newRow("square") << 0.4 << 0.32 << 0.0 << 0.0;
        // The frame is 79 × 19 and the radius is well beyond 1/14, so the corner stops at half the
        // short side, 9.5.
        QTest::newRow("capsule") << 0.8 << 0.2 << 0.2 << 9.5;
    }

    void frameGeometry()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(double, radius);
        QFETCH(double, corner);
        DesignSketch::Element frame;
        frame.kind = DesignSketch::Kind::Photo;
        frame.x = 0.1;
        frame.y = 0.05;
        frame.w = w;
        frame.h = h;
        frame.radius = radius;
        // x is 0.1 × 100 + 0.5 and y is 0.05 × 100 + 0.5. Width and height each lose one unit, so
        // the gap is the same on both sides of the frame.
        QCOMPARE(frameRect(frame, QSizeF(100, 100)), QRectF(10.5, 5.5, w * 100 - 1, h * 100 - 1));
        QCOMPARE(frameCorner(frame, QSizeF(100, 100)), corner);
    }

    void sketchOfOddPreviews()
    {
        // An empty map still gives a usable sketch: one slide, a white sheet and no elements.
        const DesignSketch empty = DesignSketch::fromPreview({});
        QCOMPARE(empty.slides, 1);
        QCOMPARE(empty.background, QColor(Qt::white));
        QVERIFY(empty.elements.isEmpty());
        const DesignSketch other = DesignSketch::fromPreview(
            {{"id", "a"}, {"slides", 0}, {"items", QVariantList{QVariantMap{{"kind", "odd"}}}}});
        QCOMPARE(other.slides, 1);
        QCOMPARE(other.elements.size(), 1);
        QCOMPARE(other.elements.first().kind, DesignSketch::Kind::Shape);
        QVERIFY(other.fingerprint() != empty.fingerprint());
        // Even a size of zero gives a picture of one pixel and not a null image.
        QImage drawn = drawDesign(empty, QSizeF(0, 0), 1, Qt::black, {});
        QCOMPARE(drawn.size(), QSize(1, 1));
    }
};

int main(int argc, char** argv)
{
    // Declared before the application, so it is destroyed after it: the font file and the cache
    // must exist for as long as fonts can be looked up.
    QTemporaryDir fonts;
    const QString config = fonts.filePath(QStringLiteral("fonts.conf"));
    QFile file(config);
    // Stops here if the file can't be written. Going on would mean measuring with other fonts, and
    // the size checks would fail for no visible reason.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(fontConfig(fonts.filePath(QStringLiteral("cache")))) < 0)
        return 1;
    // Closing writes out what QFile still holds in its buffer, so fontconfig finds the complete
    // file.
    file.close();
    // Has to happen before the application object is made, since Qt sets up its fonts through
    // fontconfig from then on and would otherwise read the system's settings.
    qputenv("FONTCONFIG_FILE", config.toLocal8Bit());
    QGuiApplication app(argc, argv);
    TestSocialDesigns test;
    return brevo::test::runEnd(QTest::qExec(&test, argc, argv));
}

#include "tst_social_designs.moc"
