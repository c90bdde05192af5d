/*
 * Checks the album geometry in albumops and the drawing in spreadrender with Qt Test. Geometry
 * tests pass rectangles, lines or layer lists in and compare the returned values. Rendering tests
 * build an album with spreadWith, turn it into an image with rendered and read single pixels back
 * through probe, so their expectations are points in millimetres. Guide tests paint into a
 * RecordingDevice instead, and pick the recorded lines and rectangles apart by colour. The test
 * functions share no member state; the one thing set for all of them is the application font,
 * fixed before the first test runs.
 */
#include "albumops.h"
#include "skips.h"
#include "spreadrender.h"

#include <QColor>
#include <QFont>
#include <QFuture>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPaintEngineState>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThreadPool>
#include <QTransform>
#include <QtConcurrentRun>

#include <QRandomGenerator>
#include <QSet>

#include <cmath>

using namespace brevo;

// Lets whole albums and layers be columns of a test table, as in snapLines_data and outlines_data.
// The macro has to stand at global scope, outside the anonymous namespace, because it specialises
// a Qt template.
Q_DECLARE_METATYPE(brevo::Album)
Q_DECLARE_METATYPE(brevo::AlbumLayer)

namespace
{
// Overwrites the id that makeFrame supplies, so a test can select layers by a short fixed name.
// The rotation is in degrees.
AlbumLayer layerAt(const QString& id, const QRectF& rect, double rotation = 0)
{
    AlbumLayer l = albumops::makeFrame(rect);
    l.id = id;
    l.rotation = rotation;
    return l;
}

// Compares position and size separately with an absolute tolerance. A NaN in any of the four
// values makes its comparison false, so such a rectangle is reported as different.
bool near(const QRectF& a, const QRectF& b, double eps = 1e-9)
{
    return std::abs(a.x() - b.x()) <= eps && std::abs(a.y() - b.y()) <= eps &&
           std::abs(a.width() - b.width()) <= eps && std::abs(a.height() - b.height()) <= eps;
}

// Sets neither the bleed nor any spread. Tests that need no bleed set bleedMm to 0 themselves, and
// those that need layers assign the spreads.
Album pages(double w, double h, bool facing, int slides, double safe, double gutter)
{
    Album a;
    a.pageWidthMm = w;
    a.pageHeightMm = h;
    a.spread = facing;
    a.slides = slides;
    a.safeMm = safe;
    a.gutterMm = gutter;
    return a;
}

// One spread of facing 100 x 50 mm pages without bleed; 1 px per mm unless scaled.
Album spreadWith(const QList<AlbumLayer>& layers, const QString& background = "#ffffff")
{
    Album a;
    a.pageWidthMm = 50;
    a.pageHeightMm = 50;
    // Facing pages lie side by side, so two pages of 50 mm give the 100 mm of width that layer
    // positions refer to. Rendered at kPx the spread measures 1000 x 500 pixels.
    a.spread = true;
    a.bleedMm = 0;
    AlbumSpread s = albumops::makeSpread();
    s.background = background;
    s.layers = layers;
    a.spreads = {s};
    return a;
}

constexpr double kPx = 10; // pixels per mm of the probe renders

// Truncation picks the pixel that contains the point: 10.05 mm becomes 100.5 and so column 100,
// the first one right of the 10 mm line, while 9.95 mm gives column 99. No bleed is added to the
// position, so the image must have been rendered without it, and the point must lie inside the
// image.
QRgb probe(const QImage& image, double xMm, double yMm)
{
    return image.pixel(int(xMm * kPx), int(yMm * kPx));
}

// Renders the first spread without bleed, which keeps image positions equal to layer positions
// times kPx. With the default source no photograph is supplied, even to frames that name one.
QImage rendered(const Album& album, bool placeholders = false,
                const spreadrender::ImageSource& source = {})
{
    return spreadrender::render(album, 0, source, kPx, false, placeholders);
}

// Compares channel by channel and ignores alpha. The tolerance absorbs rounding from blending and
// smoothing; use QCOMPARE where a colour has to be exact.
bool closeTo(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Formats a colour for failure messages. The mask drops the alpha byte and the padding keeps six
// digits, so pure blue reads #0000ff.
QString rgb(QRgb c)
{
    return QString("#%1").arg(c & 0xffffff, 6, 16, QChar('0'));
}

// Leftmost and rightmost columns holding ink darker than mid grey, or (-1, -1).
std::pair<int, int> inkColumns(const QImage& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                // The first dark column is kept, while the last one is overwritten by later dark
                // columns and so ends at the rightmost.
                if (first < 0) first = x;
                last = x;
                // One dark pixel is enough for a column, so the rest of it need not be read.
                break;
            }
    return {first, last};
}

// A paint device that keeps the lines and rectangles drawn on it, in the
// painter's own units, with the pen and the scale they were drawn with.
class RecordingEngine : public QPaintEngine
{
  public:
    // The line flag tells which geometry is filled: lineF when true, rect when false, with the
    // other left at its default. deviceWidth is the pen width in device pixels, not in painter
    // units.
    struct Item {
        bool line = false;
        QRectF rect;
        QLineF lineF;
        QColor colour;
        double deviceWidth = 0;
        Qt::PenStyle style = Qt::SolidLine;
    };
    QList<Item> items;

    // Claiming all features makes QPainter hand over shapes as they were drawn and report the
    // transform separately, instead of replacing them by emulated ones. That keeps the recorded
    // coordinates in millimetres.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // QPainter refuses to start on an engine whose begin returns false, so this must report
    // success although there is nothing to prepare.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // QPainter reports just what has changed since the last call, so pen and transform are kept
    // between calls and replaced only when their flag is set. Reading them without the flag could
    // pick up values that are not valid for this update.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen) pen = state.pen();
        if (state.state() & DirtyTransform) transform = state.transform();
    }
    // Pure virtual in the base class, so it must exist; pixmaps leave no item.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // The base class converts integer lines to QLineF and calls this overload, so both kinds are
    // recorded. Pen and width are stored with the item at once, because a later state change
    // replaces them. Shapes that arrive by other calls, such as paths, are not recorded.
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            items.append({true, {}, lines[i], pen.color(), width(), pen.style()});
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            items.append({false, rects[i], {}, pen.color(), width(), pen.style()});
    }

  private:
    // The horizontal scale stands for the whole transform, which holds while the painter is scaled
    // evenly and not rotated. A pen of 0.25 mm at 4 pixels per mm gives 1.
    double width() const { return pen.widthF() * transform.m11(); }
    QPen pen;
    QTransform transform;
};

// Owns the engine, so the recorded items outlive the painter but not the device.
class RecordingDevice : public QPaintDevice
{
  public:
    RecordingEngine engine;
    // The base class declares this const yet wants a changeable engine, hence the cast. It is
    // valid because guidesOf creates its device as a non-const object.
    QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&engine); }

  protected:
    int metric(PaintDeviceMetric m) const override
    {
        // Plain figures for a device without pixels. Logical and physical resolution are equal,
        // and the size does not limit what is recorded, since the engine does no clipping.
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 10000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        default:
            return 1;
        }
    }
};

// Scales the painter as a view would, so that paintGuides can draw in millimetres. The scale on
// the painter and the one passed to paintGuides must be the same, otherwise the recorded pen
// widths would not describe device pixels. The items are returned by value because the device ends
// with the function.
QList<RecordingEngine::Item> guidesOf(const Album& album, const SpreadGuides& guides,
                                      double pixelsPerMm)
{
    RecordingDevice device;
    QPainter painter(&device);
    painter.scale(pixelsPerMm, pixelsPerMm);
    spreadrender::paintGuides(painter, album, guides, pixelsPerMm);
    painter.end();
    return device.engine.items;
}

// Matches the colour exactly, alpha included, so the colours in the tests have to equal those
// paintGuides uses. The drawing order is kept, which lets tests address pages and folds by index.
QList<RecordingEngine::Item> withColour(const QList<RecordingEngine::Item>& items,
                                        const QColor& colour)
{
    QList<RecordingEngine::Item> out;
    for (const auto& item : items)
        if (item.colour == colour) out.append(item);
    return out;
}
} // namespace

// The private slots are the tests. Qt Test runs them in the order declared and calls a slot ending
// in _data first to fill the table for the slot of the same name, which then runs once per row.
class TestLayers : public QObject
{
    Q_OBJECT

  private slots:
    void shapeNames_data();
    void shapeNames();
    void duplicatesGetFreshIds();
    void hitTest_data();
    void hitTest();
    void boundsOfNothingIsEmpty();
    void alignLeft();
    void distributeEvenGaps();
    void reorder_data();
    void reorder();
    void snapLines_data();
    void snapLines();
    void snapValueTies_data();
    void snapValueTies();
    void snapRectPrefersFirstCandidate();
    void keepingInside_data();
    void keepingInside();
    void resized_data();
    void resized();
    void resizedInsideStaysInUnion();
    void visibleImageRect_data();
    void visibleImageRect();
    void dpi_data();
    void dpi();
    void resizedAlbum();

    // Qt Test calls this slot by its name before the other tests, whatever its place in the list.
    // The geometry tests above it therefore run with the pinned font too.
    void initTestCase();
    void colourFallbacks_data();
    void colourFallbacks();
    void borderLiesInside();
    void emptyFrames_data();
    void emptyFrames();
    void outlines_data();
    void outlines();
    void turnedPhotographFillsFrame();
    void layerRotation();
    void opacityMultiplies();
    void textDrawsNothingWhenEmpty();
    void textAlignment_data();
    void textAlignment();
    void photographRequests();
    void pixelSizes_data();
    void pixelSizes();
    void indexOutOfRangeIsWhite();
    void gridLines();
    void safeAreasAndFolds();
    void guidesStayOnePixel();
    void rendersAlikeOnManyThreads();
};

// The name must match exactly: a capital letter, an unknown word or an empty string gives a
// rectangle.
void TestLayers::shapeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shape");
    QTest::newRow("ellipse") << "ellipse"
                             << "ellipse";
    QTest::newRow("capital") << "Ellipse"
                             << "rect";
    QTest::newRow("circle") << "circle"
                            << "rect";
    QTest::newRow("empty") << ""
                           << "rect";
}

void TestLayers::shapeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, shape);
    QCOMPARE(albumops::makeShape(QRectF(0, 0, 10, 10), name).shape, shape);
}

void TestLayers::duplicatesGetFreshIds()
{
    AlbumSpread source = albumops::makeSpread();
    source.background = "#102030";
    AlbumLayer photo = albumops::makeFrame(QRectF(1, 2, 30, 40));
    photo.asset = "photo-1";
    source.layers = {photo, albumops::makeText(QRectF(0, 0, 5, 5), "Hi")};

    // Duplicating the same source twice shows that ids are new for each copy and not derived from
    // the source, which would make both copies clash.
    const AlbumSpread a = albumops::duplicated(source);
    const AlbumSpread b = albumops::duplicated(source);
    QSet<QString> ids{source.id, a.id, b.id};
    for (const AlbumSpread* s : std::initializer_list<const AlbumSpread*>{&source, &a, &b})
        for (const AlbumLayer& l : s->layers)
            ids.insert(l.id);
    // Three spreads with one id of their own and two layer ids each make 9. The set drops repeats,
    // so a single shared id would lower the count.
    QCOMPARE(ids.size(), 9);
    // One empty id would still count as a distinct value above, so it needs its own check.
    QVERIFY(!ids.contains(QString()));
    for (const AlbumSpread* copy : std::initializer_list<const AlbumSpread*>{&a, &b}) {
        QCOMPARE(copy->background, source.background);
        QCOMPARE(copy->layers.size(), 2);
        QCOMPARE(copy->layers[0].asset, "photo-1");
        QCOMPARE(copy->layers[0].rect, photo.rect);
        QCOMPARE(copy->layers[1].text, "Hi");
    }
}

void TestLayers::hitTest_data()
{
    QTest::addColumn<QPointF>("point");
    // Index in the layer list, or -1 when no layer is hit. Where layers overlap, the one later in
    // the list wins.
    QTest::addColumn<int>("hit");
    // Layer 0: (0, 0, 100, 100); layer 1: (50, 50, 100, 100); layer 2: a
    // 100 x 10 bar centred on (300, 50) turned by 90 degrees.
    QTest::newRow("overlap goes to the later") << QPointF(75, 75) << 1;
    QTest::newRow("lower only") << QPointF(10, 10) << 0;
    QTest::newRow("edge hits") << QPointF(0, 0) << 0;
    // The right and bottom edges belong to a layer just as the left and top ones do: (150, 150) is
    // the last corner of layer 1.
    QTest::newRow("far edge hits") << QPointF(150, 150) << 1;
    // Unturned, the bar covers x 250 to 350 and y 45 to 55 and would contain this point. Turned by
    // 90 degrees it covers x 295 to 305 and y 0 to 100, so this point misses, while (300, 90) in
    // the next row hits.
    QTest::newRow("inside unrotated, outside turned") << QPointF(340, 50) << -1;
    QTest::newRow("inside turned outline") << QPointF(300, 90) << 2;
    QTest::newRow("nothing") << QPointF(500, 500) << -1;
}

void TestLayers::hitTest()
{
    QFETCH(QPointF, point);
    QFETCH(int, hit);
    const QList<AlbumLayer> layers{layerAt("a", QRectF(0, 0, 100, 100)),
                                   layerAt("b", QRectF(50, 50, 100, 100)),
                                   layerAt("c", QRectF(250, 45, 100, 10), 90)};
    QCOMPARE(albumops::hitTest(layers, point), hit);
    QCOMPARE(albumops::hitTest({}, point), -1);
}

void TestLayers::boundsOfNothingIsEmpty()
{
    // The second layer has a position but no size. Counted as a point it would stretch the union
    // of both to (5, 0, 35, 15).
    const QList<AlbumLayer> layers{layerAt("a", QRectF(5, 5, 10, 10)),
                                   layerAt("b", QRectF(40, 0, 0, 0))};
    // An id that no layer carries is ignored, which leaves nothing to unite and gives the empty
    // rectangle at the origin.
    QCOMPARE(albumops::boundsOf(layers, {"x"}), QRectF(0, 0, 0, 0));
    // A zero-size rectangle adds nothing to the union.
    QCOMPARE(albumops::boundsOf(layers, {"a", "b"}), QRectF(5, 5, 10, 10));
}

void TestLayers::alignLeft()
{
    QList<AlbumLayer> layers{layerAt("a", QRectF(20, 0, 10, 10)),
                             layerAt("b", QRectF(50, 30, 10, 10))};
    // A single layer is aligned to the given rectangle, here to its left edge at 7.
    albumops::align(layers, {"b"}, albumops::Align::Left, QRectF(7, 0, 400, 200));
    QCOMPARE(layers[1].rect, QRectF(7, 30, 10, 10));
    // With two layers their common bounds are the reference and the rectangle is ignored. The
    // layers now start at 20 and 7, so both end up at 7 and not at 500.
    albumops::align(layers, {"a", "b"}, albumops::Align::Left, QRectF(500, 0, 1, 1));
    QCOMPARE(layers[0].rect.x(), 7.0);
    // The lowest edge of the two is 30 + 10 = 40, so the layer of height 10 that was at the top
    // moves to y 30. The null rectangle has no effect.
    albumops::align(layers, {"a", "b"}, albumops::Align::Bottom, QRectF());
    QCOMPARE(layers[0].rect.y(), 30.0);
    QCOMPARE(layers[1].rect.y(), 30.0);
}

void TestLayers::distributeEvenGaps()
{
    QList<AlbumLayer> layers{layerAt("A", QRectF(0, 0, 10, 5)), layerAt("B", QRectF(50, 0, 10, 5)),
                             layerAt("C", QRectF(20, 0, 30, 5))};
    QList<AlbumLayer> two = layers;
    // The outer layers stay where they are, so with two there is nothing to move.
    albumops::distribute(two, {"A", "B"}, Qt::Horizontal);
    QCOMPARE(two, layers);
    // Layers are taken by position, not by list order: A, C, B. The span is 60 and the widths add
    // up to 50, which leaves two gaps of 5. C therefore starts at 10 + 5 = 15 and ends at 45, 5
    // before B.
    albumops::distribute(layers, {"A", "B", "C"}, Qt::Horizontal);
    QCOMPARE(layers[0].rect.x(), 0.0);
    QCOMPARE(layers[2].rect.x(), 15.0);
    QCOMPARE(layers[1].rect.x(), 50.0);
    QCOMPARE(layers[2].rect.y(), 0.0);
}

void TestLayers::reorder_data()
{
    QTest::addColumn<QStringList>("listed");
    // Converted to albumops::Order: 0 brings to the front, 1 sends to the back, 2 moves one step
    // forward and 3 one step backward. In the order column the last letter is the frontmost layer.
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("order");
    // Listed layers keep their order among themselves when they move, so a stays below c.
    QTest::newRow("front") << QStringList{"a", "c"} << 0 << "bdac";
    QTest::newRow("front all") << QStringList{"a", "b", "c", "d"} << 0 << "abcd";
    QTest::newRow("back") << QStringList{"c", "d"} << 1 << "cdab";
    // Neighbours move as a block: both pass c, where moving them one at a time from the bottom
    // could just swap a and b.
    QTest::newRow("forward run") << QStringList{"a", "b"} << 2 << "cabd";
    QTest::newRow("forward top stays") << QStringList{"d"} << 2 << "abcd";
    QTest::newRow("backward") << QStringList{"c"} << 3 << "acbd";
    QTest::newRow("backward bottom stays") << QStringList{"a"} << 3 << "abcd";
    // The cast in the test does not check the number, so 9 reaches reorder and acts as 3 does.
    QTest::newRow("above range acts backward") << QStringList{"c"} << 9 << "acbd";
}

void TestLayers::reorder()
{
    QFETCH(QStringList, listed);
    QFETCH(int, how);
    QFETCH(QString, order);
    QList<AlbumLayer> layers;
    for (QChar c : QStringLiteral("abcd"))
        layers.append(layerAt(QString(c), QRectF(0, 0, 1, 1)));
    albumops::reorder(layers, listed, albumops::Order(how));
    QString got;
    for (const AlbumLayer& l : layers)
        got += l.id;
    QCOMPARE(got, order);
}

// The lists are compared element by element, so the order of the lines counts and repeated values
// stay in.
void TestLayers::snapLines_data()
{
    QTest::addColumn<Album>("album");
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<QList<double>>("ys");
    QTest::newRow("single page") << pages(200, 300, false, 1, 0, 10) << QList<double>{0, 100, 200}
                                 << QList<double>{0, 150, 300};
    // In order: edges and centre of the spread (0, 200, 400), the fold at 200, the safe margins at
    // 6 and 394, the page centres at 100 and 300, and the gutter of 10 mm split into 5 on either
    // side of the fold. A safe margin of 0, as in the other rows, adds no lines.
    QTest::newRow("facing") << pages(200, 300, true, 1, 6, 10)
                            << QList<double>{0, 200, 400, 200, 6, 394, 100, 300, 195, 205}
                            << QList<double>{0, 150, 300, 6, 294};
    QTest::newRow("three slides, no gutter lines")
        << pages(100, 100, false, 3, 0, 10) << QList<double>{0, 150, 300, 100, 200, 50, 150, 250}
        << QList<double>{0, 50, 100};
}

void TestLayers::snapLines()
{
    QFETCH(Album, album);
    QFETCH(QList<double>, xs);
    QFETCH(QList<double>, ys);
    const albumops::SnapLines lines = albumops::snapLines(album, 0, {});
    QCOMPARE(lines.xs, xs);
    QCOMPARE(lines.ys, ys);

    // Layers of the chosen spread add their edges and centres, unless left out.
    AlbumSpread spread = albumops::makeSpread();
    // Layer a gives left, centre and right at 10, 25 and 40, and top, centre and bottom at 20, 40
    // and 60. These come after the page lines. Layer b is left out by its id.
    spread.layers = {layerAt("a", QRectF(10, 20, 30, 40)), layerAt("b", QRectF(0, 0, 2, 2))};
    album.spreads = {spread};
    const albumops::SnapLines withLayers = albumops::snapLines(album, 0, {"b"});
    QCOMPARE(withLayers.xs, xs + QList<double>({10, 25, 40}));
    QCOMPARE(withLayers.ys, ys + QList<double>({20, 40, 60}));
    // An index past the last spread is accepted and yields the page lines alone.
    QCOMPARE(albumops::snapLines(album, 1, {}).xs, xs);
}

void TestLayers::snapValueTies_data()
{
    QTest::addColumn<QList<double>>("lines");
    QTest::addColumn<double>("result");
    QTest::addColumn<bool>("snapped");
    // Both lines are exactly 2 away from the value 10. That shows that a distance equal to the
    // reach still snaps, and that the later line wins a tie, unlike in snapRect.
    QTest::newRow("tie goes to the later") << QList<double>{12, 8} << 8.0 << true;
    QTest::newRow("out of reach") << QList<double>{13} << 10.0 << false;
    QTest::newRow("nearest") << QList<double>{11.5, 9} << 9.0 << true;
    QTest::newRow("no lines") << QList<double>{} << 10.0 << false;
}

void TestLayers::snapValueTies()
{
    QFETCH(QList<double>, lines);
    QFETCH(double, result);
    QFETCH(bool, snapped);
    // Starts as the opposite of the expected value, so the test fails if snapValue leaves the flag
    // unwritten. The last call shows that the flag may be omitted.
    bool flag = !snapped;
    QCOMPARE(albumops::snapValue(10, lines, 2, &flag), result);
    QCOMPARE(flag, snapped);
    QCOMPARE(albumops::snapValue(10, lines, 2), result);
}

void TestLayers::snapRectPrefersFirstCandidate()
{
    albumops::SnapLines lines;
    lines.xs = {10, 20};
    const albumops::SnapResult r = albumops::snapRect(QRectF(9, 0, 20, 10), lines, 2);
    QCOMPARE(r.offset, QPointF(1, 0));
    QCOMPARE(r.guides.xs, QList<double>{10});
    QVERIFY(r.guides.ys.isEmpty());
    // Equal distance on two lines: the earlier line wins.
    lines.xs = {8, 12};
    lines.ys = {100};
    const albumops::SnapResult t = albumops::snapRect(QRectF(10, 99, 40, 10), lines, 2);
    QCOMPARE(t.offset, QPointF(-2, 1));
    QCOMPARE(t.guides.xs, QList<double>{8});
    QCOMPARE(t.guides.ys, QList<double>{100});
}

void TestLayers::keepingInside_data()
{
    QTest::addColumn<QRectF>("rect");
    // The move that offsetInside proposes, which leaves the size alone. The kept column is the
    // result of keptInside, which also cuts off what is still outside after that move.
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QRectF>("kept");
    QTest::newRow("sticks out left")
        << QRectF(-5, 0, 10, 10) << QPointF(5, 0) << QRectF(0, 0, 10, 10);
    // From -10 to 190 the rectangle already covers the bounds from 0 to 100, so it is not moved,
    // only cut.
    QTest::newRow("covers the width")
        << QRectF(-10, 0, 200, 10) << QPointF(0, 0) << QRectF(0, 0, 100, 10);
    // From 50 to 350 it is wider than the bounds but leaves a gap on the left. It moves by -50 to
    // close the gap and is then cut to a width of 100.
    QTest::newRow("too wide, gap left")
        << QRectF(50, 50, 300, 20) << QPointF(-50, 0) << QRectF(0, 50, 100, 20);
    QTest::newRow("below") << QRectF(10, 95, 10, 10) << QPointF(0, -5) << QRectF(10, 90, 10, 10);
}

void TestLayers::keepingInside()
{
    QFETCH(QRectF, rect);
    QFETCH(QPointF, offset);
    QFETCH(QRectF, kept);
    const QRectF bounds(0, 0, 100, 100);
    QCOMPARE(albumops::offsetInside(rect, bounds), offset);
    QCOMPARE(albumops::keptInside(rect, bounds), kept);
}

void TestLayers::resized_data()
{
    QTest::addColumn<QRectF>("rect");
    // The handle being dragged: -1 is the left edge, 1 the right edge and 0 neither. The hy column
    // does the same for top and bottom.
    QTest::addColumn<int>("hx");
    QTest::addColumn<int>("hy");
    QTest::addColumn<QPointF>("drag");
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<QRectF>("result");
    const QRectF r(0, 0, 100, 50);
    // The width grows by 1.5, so the height becomes 75. No vertical edge is held, so it grows
    // around the centre at y 25 and starts at 25 - 37.5 = -12.5.
    QTest::newRow("right, aspect")
        << r << 1 << 0 << QPointF(50, 0) << true << QRectF(0, -12.5, 150, 75);
    // The drag would carry the left edge past the right one. The width stops at the minimum of 5
    // and the right edge stays at 100, hence x 95.
    QTest::newRow("left past the right edge stops at min")
        << r << -1 << 0 << QPointF(200, 0) << false << QRectF(95, 0, 5, 50);
    // The width asks for a factor of 2 and the height for 60 / 50 = 1.2. The larger factor is used
    // for both.
    QTest::newRow("corner, width leads")
        << r << 1 << 1 << QPointF(100, 10) << true << QRectF(0, 0, 200, 100);
    // Here the height leads with a factor of 2 against 1.1, and the opposite corner at (100, 50)
    // stays in place.
    QTest::newRow("top-left corner, height leads")
        << r << -1 << -1 << QPointF(-10, -50) << true << QRectF(-100, -50, 200, 100);
    QTest::newRow("bottom, aspect keeps the centre")
        << r << 0 << 1 << QPointF(0, 50) << true << QRectF(-50, 0, 200, 100);
    QTest::newRow("free corner") << r << 1 << -1 << QPointF(5, 5) << false << QRectF(0, 5, 105, 45);
}

void TestLayers::resized()
{
    QFETCH(QRectF, rect);
    QFETCH(int, hx);
    QFETCH(int, hy);
    QFETCH(QPointF, drag);
    QFETCH(bool, keepAspect);
    QFETCH(QRectF, result);
    const QRectF got = albumops::resized(rect, hx, hy, drag, keepAspect, 5);
    QVERIFY2(
        near(got, result),
        qPrintable(
            QString("%1 %2 %3 %4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
}

void TestLayers::resizedInsideStaysInUnion()
{
    // A fixed seed repeats the same sequence of numbers on each run, so the case number in a
    // failure message can be found again.
    QRandomGenerator random(20261216);
    const QRectF bounds(0, 0, 400, 200);
    auto uniform = [&](double lo, double hi) { return lo + random.generateDouble() * (hi - lo); };
    for (int i = 0; i < 4000; ++i) {
        // Some rectangles start below the minimum size or already stick out.
        const QRectF rect(uniform(-20, 390), uniform(-20, 190), uniform(1, 200), uniform(1, 150));
        // Gives -1, 0 or 1, so cases without a handle on one or both axes occur as well.
        const int hx = int(random.bounded(3)) - 1;
        const int hy = int(random.bounded(3)) - 1;
        const QPointF drag(uniform(-300, 300), uniform(-300, 300));
        const bool keep = random.bounded(2) == 0;
        // The limit is the union and not the bounds, because a rectangle that already sticks out
        // is allowed to stay as far out as it began. The slack of 1e-6 below covers rounding.
        const QRectF u = bounds.united(rect);
        const QRectF got = albumops::resizedInside(rect, hx, hy, drag, keep, bounds, 5);
        const bool inside = got.left() >= u.left() - 1e-6 && got.right() <= u.right() + 1e-6 &&
                            got.top() >= u.top() - 1e-6 && got.bottom() <= u.bottom() + 1e-6;
        QVERIFY2(inside, qPrintable(QString("case %1").arg(i)));
    }
    // Within the bounds the resize is not held back.
    QCOMPARE(albumops::resizedInside(QRectF(10, 10, 20, 10), 1, 0, QPointF(20, 0), true, bounds, 5),
             QRectF(10, 5, 40, 20));
}

void TestLayers::visibleImageRect_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("ox");
    QTest::addColumn<QRectF>("result");
    // The frame in the test is square, so the largest part of a 6000 x 4000 image that fits is
    // 4000 x 4000. The spare 2000 pixels are split evenly at offset 0; -1 moves the part to the
    // left end and 1 to the right end.
    QTest::newRow("centred") << QSize(6000, 4000) << 1.0 << 0.0 << QRectF(1000, 0, 4000, 4000);
    QTest::newRow("left end") << QSize(6000, 4000) << 1.0 << -1.0 << QRectF(0, 0, 4000, 4000);
    QTest::newRow("offset beyond 1 is limited")
        << QSize(6000, 4000) << 1.0 << 3.0 << QRectF(2000, 0, 4000, 4000);
    // Zoom 2 halves the visible part to 2000 x 2000 around the image centre at (3000, 2000).
    QTest::newRow("zoom 2") << QSize(6000, 4000) << 2.0 << 0.0 << QRectF(2000, 1000, 2000, 2000);
    QTest::newRow("zoom below 1 counts as 1")
        << QSize(6000, 4000) << 0.5 << 0.0 << QRectF(1000, 0, 4000, 4000);
    QTest::newRow("empty image") << QSize(0, 4000) << 1.0 << 0.0 << QRectF(0, 0, 0, 0);
}

void TestLayers::visibleImageRect()
{
    QFETCH(QSize, image);
    QFETCH(double, scale);
    QFETCH(double, ox);
    QFETCH(QRectF, result);
    QCOMPARE(albumops::visibleImageRect(image, QSizeF(50, 50), scale, ox, 0), result);
    // A frame without height has no proportions to fit, so the result is empty whatever the image.
    QCOMPARE(albumops::visibleImageRect(image, QSizeF(50, 0), scale, ox, 0), QRectF(0, 0, 0, 0));
}

void TestLayers::dpi_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QString>("grade");
    // Both limits belong to the better grade: 240 is still good and 150 is still fair.
    QTest::newRow("240") << 240.0 << "good";
    QTest::newRow("239.9") << 239.9 << "fair";
    QTest::newRow("150") << 150.0 << "fair";
    QTest::newRow("149.99") << 149.99 << "low";
}

void TestLayers::dpi()
{
    QFETCH(double, dpi);
    QFETCH(QString, grade);
    QCOMPARE(albumops::dpiQuality(dpi), grade);

    // A quarter turn swaps the sides. The comparison needs a tolerance because the cosine of 90
    // degrees is not exactly zero in floating point.
    const QSizeF turned = albumops::coveringBox(QSizeF(100, 50), -90);
    QVERIFY(near(QRectF(QPointF(), turned), QRectF(0, 0, 50, 100), 1e-9));
    QCOMPARE(albumops::coveringBox(QSizeF(100, 50), 0), QSizeF(100, 50));
    // 254 mm are 10 inches, so 3000 pixels across give 300 dpi. The height has the same 3:2 ratio
    // as the image, so nothing is cropped. An empty image or a frame without width gives 0 in the
    // checks that follow.
    const AlbumLayer frame = albumops::makeFrame(QRectF(0, 0, 254, 169.33333333333334));
    QCOMPARE(albumops::effectiveDpi(QSize(3000, 2000), frame), 300.0);
    QCOMPARE(albumops::effectiveDpi(QSize(0, 2000), frame), 0.0);
    QCOMPARE(albumops::effectiveDpi(QSize(3000, 2000), albumops::makeFrame(QRectF(0, 0, 0, 10))),
             0.0);
}

void TestLayers::resizedAlbum()
{
    Album album = pages(200, 300, false, 1, 6, 10);
    AlbumSpread spread = albumops::makeSpread();
    AlbumLayer text = albumops::makeText(QRectF(10, 20, 30, 40), "Caption");
    text.borderWidth = 2;
    spread.layers = {albumops::makeFrame(QRectF(50, 60, 70, 80)), text};
    album.spreads = {spread};

    // An unchanged format returns an equal album, and so does a target width of 0, even with the
    // facing flag changed.
    QCOMPARE(albumops::resizedAlbum(album, 200, 300, false), album);
    QCOMPARE(albumops::resizedAlbum(album, 0, 300, true), album);

    // Two facing pages double the width from 200 to 400 while the height stays. Positions and
    // widths are doubled, but the font size and border width are not.
    const Album facing = albumops::resizedAlbum(album, 200, 300, true);
    QVERIFY(facing.spread);
    QCOMPARE(facing.spreads[0].layers[0].rect, QRectF(100, 60, 140, 80));
    QCOMPARE(facing.spreads[0].layers[1].rect, QRectF(20, 20, 60, 40));
    QCOMPARE(facing.spreads[0].layers[1].fontSize, 18.0);
    QCOMPARE(facing.spreads[0].layers[1].borderWidth, 2.0);

    // A stored format without a width gives no ratio: layers keep their size.
    Album flat = album;
    flat.pageWidthMm = 0;
    // The height ratio is 150 / 300 = 0.5, which halves y, the height and the font size, while x
    // and the width stay as they are.
    const Album fixed = albumops::resizedAlbum(flat, 200, 150, false);
    QCOMPARE(fixed.spreads[0].layers[0].rect, QRectF(50, 30, 70, 40));
    QCOMPARE(fixed.spreads[0].layers[1].fontSize, 9.0);
}

void TestLayers::initTestCase()
{
    // Text probes depend on the font; pin one that the test machines carry.
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
}

void TestLayers::colourFallbacks_data()
{
    QTest::addColumn<Album>("album");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QRgb>("colour");
    AlbumLayer shape = albumops::makeShape(QRectF(10, 10, 20, 20), "rect");
    AlbumLayer frame = albumops::makeFrame(QRectF(10, 10, 20, 20));
    frame.borderWidth = 5;
    QTest::newRow("empty background") << spreadWith({}, "") << QPointF(5, 5) << qRgb(255, 255, 255);
    QTest::newRow("background with a non-hex digit")
        << spreadWith({}, "#12345g") << QPointF(5, 5) << qRgb(255, 255, 255);
    QTest::newRow("background") << spreadWith({}, "#336699") << QPointF(5, 5)
                                << qRgb(0x33, 0x66, 0x99);
    // The same shape is changed between rows. That works because spreadWith copies it into the
    // album of the row.
    shape.fill = "nope";
    QTest::newRow("shape fill") << spreadWith({shape}) << QPointF(20, 20) << qRgb(0xc0, 0xc0, 0xc0);
    shape.fill = "steelblue";
    QTest::newRow("named shape fill")
        << spreadWith({shape}) << QPointF(20, 20) << QColor("steelblue").rgb();
    // Drawn on black, since the white fallback could not be told from the default white
    // background. The probe at x 11 lies 1 mm inside the 5 mm border.
    frame.borderColor = "bad";
    QTest::newRow("border") << spreadWith({frame}, "#000000") << QPointF(11, 20)
                            << qRgb(255, 255, 255);
}

void TestLayers::colourFallbacks()
{
    QFETCH(Album, album);
    QFETCH(QPointF, at);
    QFETCH(QRgb, colour);
    const QRgb got = probe(rendered(album), at.x(), at.y());
    QVERIFY2(closeTo(got, colour), qPrintable(rgb(got)));

    // Text of an empty colour is black: its darkest ink is pure black.
    AlbumLayer text = albumops::makeText(QRectF(0, 0, 100, 50), "M");
    // Large enough for the strokes to contain fully covered pixels. In small text, smoothing would
    // lighten the ink and the darkest pixel might not be black.
    text.fontSize = 90;
    text.color = "";
    const QImage image = rendered(spreadWith({text}));
    // A sum of three channels can reach 765, but starting at 255 is enough because the check is
    // whether it falls to 0.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qRed(image.pixel(x, y)) + qGreen(image.pixel(x, y)) +
                                            qBlue(image.pixel(x, y)));
    QCOMPARE(darkest, 0);
}

void TestLayers::borderLiesInside()
{
    AlbumLayer frame = albumops::makeFrame(QRectF(10, 10, 20, 20));
    frame.borderWidth = 2;
    frame.borderColor = "#ff0000";
    const QImage image = rendered(spreadWith({frame}));
    // The 2 mm border runs from x 10 to 12, that is columns 100 to 119. The probes hit columns 100
    // and 118 inside it and 99 and 121 next to it. Edges fall on whole pixels at this scale, which
    // permits exact colours.
    QCOMPARE(probe(image, 10.05, 20), qRgb(255, 0, 0));
    QCOMPARE(probe(image, 11.85, 20), qRgb(255, 0, 0));
    QCOMPARE(probe(image, 9.95, 20), qRgb(255, 255, 255));
    QCOMPARE(probe(image, 12.15, 20), qRgb(255, 255, 255));
    QCOMPARE(probe(image, 29.95, 20), qRgb(255, 0, 0));
    QCOMPARE(probe(image, 30.05, 20), qRgb(255, 255, 255));
}

void TestLayers::emptyFrames_data()
{
    QTest::addColumn<bool>("placeholders");
    QTest::addColumn<bool>("withAsset");
    QTest::newRow("placeholders") << true << false;
    QTest::newRow("photograph not available") << true << true;
    QTest::newRow("no placeholders") << false << false;
    QTest::newRow("no placeholders, not available") << false << true;
}

void TestLayers::emptyFrames()
{
    QFETCH(bool, placeholders);
    QFETCH(bool, withAsset);
    AlbumLayer frame = albumops::makeFrame(QRectF(10, 10, 30, 20));
    if (withAsset) frame.asset = "missing";
    AlbumLayer bordered = albumops::makeFrame(QRectF(50, 10, 30, 20));
    bordered.borderWidth = 1;
    bordered.borderColor = "#0000ff";
    // The source returns a null image, so a frame that names a photograph has to look like one
    // without.
    const QImage image = rendered(spreadWith({frame, bordered}), placeholders,
                                  [](const QString&, int) { return QImage(); });
    // Lies inside the frame, clear of its middle at (25, 20), where the crossing lines of the
    // placeholder meet.
    const QRgb fill = probe(image, 25, 13);
    const QRgb crossing = probe(image, 25, 20);
    // A line along the edge may fall on either of the two pixels beside it, so the darker one
    // counts. The value is a grey level, although it is stored as QRgb.
    const QRgb outline = std::min(qGray(probe(image, 9.95, 20)), qGray(probe(image, 10.05, 20)));
    if (placeholders) {
        QVERIFY2(closeTo(fill, qRgb(225, 225, 225)), qPrintable(rgb(fill)));
        QVERIFY2(qGray(crossing) < 200, qPrintable(rgb(crossing)));
        QVERIFY2(outline < 200, qPrintable(QString::number(outline)));
    } else {
        QCOMPARE(fill, qRgb(255, 255, 255));
        QCOMPARE(crossing, qRgb(255, 255, 255));
        QCOMPARE(outline, 255u);
        QCOMPARE(probe(image, 65, 13), qRgb(255, 255, 255));
    }
    // The border is drawn in all four cases, whether placeholders are shown or not.
    QCOMPARE(probe(image, 50.5, 20), qRgb(0, 0, 255));
}

void TestLayers::outlines_data()
{
    QTest::addColumn<AlbumLayer>("layer");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<bool>("inside");
    // Every layer lies at (5, 5), 40 x 20 mm; points are relative to it.
    AlbumLayer stadium = albumops::makeFrame(QRectF(5, 5, 40, 20));
    // More than the frame can hold: the radius is limited to half the shorter side, 10 mm. The
    // point (1, 1) is then about 12.7 mm from the arc centre at (10, 10) and so outside.
    stadium.cornerRadius = 50;
    QTest::newRow("stadium corner") << stadium << QPointF(1, 1) << false;
    QTest::newRow("stadium top, 10 mm radius") << stadium << QPointF(10, 1) << true;
    QTest::newRow("stadium side") << stadium << QPointF(20, 10) << true;
    AlbumLayer frame = albumops::makeFrame(QRectF(5, 5, 40, 20));
    frame.shape = "ellipse";
    QTest::newRow("frame stays rectangular") << frame << QPointF(0.5, 0.5) << true;
    AlbumLayer ellipse = albumops::makeShape(QRectF(5, 5, 40, 20), "ellipse");
    ellipse.cornerRadius = 5;
    // With half axes of 20 and 10 around (20, 10), the point (5, 3) gives 0.5625 + 0.49, just over
    // 1, and is outside. The rounded rectangle below contains the same point, which tells the two
    // outlines apart.
    QTest::newRow("ellipse ignores the radius") << ellipse << QPointF(5, 3) << false;
    QTest::newRow("ellipse centre") << ellipse << QPointF(20, 10) << true;
    AlbumLayer rounded = albumops::makeShape(QRectF(5, 5, 40, 20), "rect");
    rounded.cornerRadius = 5;
    QTest::newRow("rounded shape") << rounded << QPointF(5, 3) << true;
    QTest::newRow("rounded shape corner") << rounded << QPointF(0.5, 0.5) << false;
}

void TestLayers::outlines()
{
    QFETCH(AlbumLayer, layer);
    QFETCH(QPointF, at);
    QFETCH(bool, inside);
    // Placeholders are on so that an empty frame has a fill to find. Against the white background
    // a pixel of another colour counts as inside.
    const QImage image = rendered(spreadWith({layer}), true);
    QCOMPARE(probe(image, 5 + at.x(), 5 + at.y()) != qRgb(255, 255, 255), inside);
}

void TestLayers::turnedPhotographFillsFrame()
{
    QImage red(300, 200, QImage::Format_RGB32);
    // With a photograph of one colour, any other colour within the frame reveals a gap it does not
    // cover. Offsets of 1 and -1 in the cases push the picture to its limits, where gaps would
    // show first.
    red.fill(Qt::red);
    const auto source = [&](const QString&, int) { return red; };
    struct Case {
        double imageAngle, rotation, scale;
        QPointF offset;
    };
    for (const Case& c : {Case{30, 0, 1, {0, 0}}, Case{-45, 0, 1.5, {1, -1}},
                          Case{45, 20, 1, {-1, 1}}, Case{10, 90, 3, {0.5, 0}}}) {
        AlbumLayer frame = albumops::makeFrame(QRectF(10, 10, 40, 30));
        frame.asset = "p";
        frame.imageAngle = c.imageAngle;
        frame.rotation = c.rotation;
        frame.imageScale = c.scale;
        frame.imageOffset = c.offset;
        const QImage image = rendered(spreadWith({frame}), true, source);
        // Sample the frame's inner part, turned with the layer.
        const QTransform turn =
            QTransform().translate(30, 25).rotate(c.rotation).translate(-30, -25);
        // Starts half a millimetre inside the edges, because smoothed edge pixels mix with the
        // background once the frame is turned.
        for (double y = 10.5; y <= 39.5; y += 0.5)
            for (double x = 10.5; x <= 49.5; x += 0.5) {
                const QPointF p = turn.map(QPointF(x, y));
                const QRgb got = image.pixel(int(p.x() * kPx), int(p.y() * kPx));
                QVERIFY2(closeTo(got, qRgb(255, 0, 0), 8),
                         qPrintable(QString("angle %1 at %2, %3: %4")
                                        .arg(c.imageAngle)
                                        .arg(x)
                                        .arg(y)
                                        .arg(rgb(got))));
            }
    }
}

void TestLayers::layerRotation()
{
    AlbumLayer bar = albumops::makeShape(QRectF(0, 20, 40, 10), "rect");
    bar.fill = "#000000";
    // The bar turns about its centre at (20, 25) and then covers x 15 to 25 and y 5 to 45. The
    // first probe is black only after the turn, the second would be black only without it.
    bar.rotation = 90;
    const QImage image = rendered(spreadWith({bar}));
    QCOMPARE(probe(image, 20, 8), qRgb(0, 0, 0));
    QCOMPARE(probe(image, 3, 25), qRgb(255, 255, 255));
}

void TestLayers::opacityMultiplies()
{
    AlbumLayer shape = albumops::makeShape(QRectF(0, 0, 100, 50), "rect");
    shape.fill = "#000000";
    shape.opacity = 0.5;
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The layer's 0.5 must multiply with the painter's 0.4 to 0.2, so black over white gives 255 *
    // 0.8 = 204. Replacing the painter's opacity would give about 128.
    painter.setOpacity(0.4);
    spreadrender::paint(painter, spreadWith({shape}), 0, {}, 1, false);
    // paint has to leave the caller's painter as it found it.
    QCOMPARE(painter.opacity(), 0.4);
    painter.end();
    QVERIFY2(closeTo(image.pixel(50, 25), qRgb(204, 204, 204), 2),
             qPrintable(rgb(image.pixel(50, 25))));
}

void TestLayers::textDrawsNothingWhenEmpty()
{
    AlbumLayer empty = albumops::makeText(QRectF(10, 10, 40, 20), "");
    empty.borderWidth = 3;
    empty.color = "#000000";
    // The format has to match that of the render, because comparing images also compares their
    // formats.
    QImage white(spreadrender::pixelSize(spreadWith({}), kPx, false), QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(rendered(spreadWith({empty})), white);
}

void TestLayers::textAlignment_data()
{
    QTest::addColumn<QString>("align");
    QTest::addColumn<int>("third"); // which third of the layer the ink starts in
    QTest::newRow("left") << "left" << 0;
    QTest::newRow("right") << "right" << 2;
    QTest::newRow("center") << "center" << 1;
    // Alignment names are case sensitive, and an unknown one falls back to left.
    QTest::newRow("Right aligns left") << "Right" << 0;
    QTest::newRow("CENTER aligns left") << "CENTER" << 0;
    QTest::newRow("unknown") << "justify" << 0;
}

void TestLayers::textAlignment()
{
    QFETCH(QString, align);
    QFETCH(int, third);
    // A width of 99 mm makes each third 33 mm or 330 pixels, and one narrow letter fits within a
    // third. The test checks both its first and last column.
    AlbumLayer text = albumops::makeText(QRectF(0, 0, 99, 50), "H");
    text.fontSize = 40;
    text.align = align;
    const auto [first, last] = inkColumns(rendered(spreadWith({text})));
    // Without ink the columns are -1, and -1 / 330 is 0 in integer division, which would pass as
    // the left third.
    QVERIFY(first >= 0);
    QCOMPARE(first / int(33 * kPx), third);
    QCOMPARE(last / int(33 * kPx), third);
}

void TestLayers::photographRequests()
{
    AlbumLayer plain = albumops::makeFrame(QRectF(0, 0, 40, 20));
    plain.asset = "a";
    AlbumLayer turned = albumops::makeFrame(QRectF(50, 0, 30, 30));
    turned.asset = "b";
    turned.imageScale = 2;
    turned.imageAngle = 30;
    const Album album = spreadWith({plain, albumops::makeFrame(QRectF(0, 30, 10, 10)), turned,
                                    albumops::makeText(QRectF(0, 0, 10, 10), "x")});
    QList<std::pair<QString, int>> requests;
    const QImage image = spreadrender::render(
        album, 0,
        [&](const QString& id, int edge) {
            requests.append({id, edge});
            return QImage();
        },
        4, false, false);
    // The requested edge is 1.5 times the longer side in pixels: 40 mm at 4 pixels per mm give 160
    // and so 240. The second frame needs 30 * (cos 30 + sin 30), about 40.98 mm, times 4, times
    // zoom 2, times 1.5, about 491.8 and so 492. The frame without an asset and the text request
    // nothing.
    QCOMPARE(requests, (QList<std::pair<QString, int>>{{"a", 240}, {"b", 492}}));
    QCOMPARE(image.size(), QSize(400, 200));
    // Asking for bleed changes nothing here, as spreadWith sets it to 0.
    QCOMPARE(spreadrender::render(album, 0, {}, 4, true, true).size(), QSize(400, 200));
}

void TestLayers::pixelSizes_data()
{
    QTest::addColumn<double>("pageWidth");
    QTest::addColumn<double>("pixelsPerMm");
    QTest::addColumn<bool>("bleed");
    QTest::addColumn<QSize>("size");
    QTest::newRow("facing") << 254.0 << 4.0 << false << QSize(2032, 1016);
    // The bleed of 3 mm is added on all four sides: (508 + 6) * 4 = 2056 and (254 + 6) * 4 = 1040.
    QTest::newRow("facing with bleed") << 254.0 << 4.0 << true << QSize(2056, 1040);
    // A side never shrinks below one pixel, so the image stays valid. The two rows after this one
    // expect the same for a scale of 0 and for NaN, which compares false with any limit.
    QTest::newRow("page width 0") << 0.0 << 4.0 << false << QSize(1, 1016);
    QTest::newRow("no scale") << 254.0 << 0.0 << true << QSize(1, 1);
    QTest::newRow("scale not a number") << 254.0 << qQNaN() << true << QSize(1, 1);
}

void TestLayers::pixelSizes()
{
    QFETCH(double, pageWidth);
    QFETCH(double, pixelsPerMm);
    QFETCH(bool, bleed);
    QFETCH(QSize, size);
    Album album;
    album.pageWidthMm = pageWidth;
    album.pageHeightMm = 254;
    album.spread = true;
    album.bleedMm = 3;
    QCOMPARE(spreadrender::pixelSize(album, pixelsPerMm, bleed), size);
}

void TestLayers::indexOutOfRangeIsWhite()
{
    Album album = spreadWith({albumops::makeShape(QRectF(0, 0, 100, 50), "rect")}, "#000000");
    album.bleedMm = 3;
    // The album has one spread, so these are the indexes just before and after it. The size still
    // includes the bleed, (100 + 6) * 2 = 212, but neither the black background nor the shape may
    // show.
    for (int index : {-1, 1}) {
        const QImage image = spreadrender::render(album, index, {}, 2, true, true);
        QCOMPARE(image.size(), QSize(212, 112));
        QImage white(image.size(), image.format());
        white.fill(Qt::white);
        QCOMPARE(image, white);
    }
}

void TestLayers::gridLines()
{
    Album album = pages(254, 254, true, 1, 0, 0);
    album.bleedMm = 0;
    const QColor grid(120, 120, 120, 70);
    SpreadGuides guides;
    guides.grid = true;
    guides.gridStepMm = 10;
    int vertical = 0, horizontal = 0;
    for (const auto& item : withColour(guidesOf(album, guides, 2), grid)) {
        QVERIFY(item.line);
        if (item.lineF.x1() == item.lineF.x2()) {
            ++vertical;
            // Counting first makes this check both the spacing and the order: the first line is at
            // 10, not on the page edge at 0.
            QCOMPARE(item.lineF.x1(), 10.0 * vertical);
        } else {
            ++horizontal;
        }
    }
    // The spread is 508 mm wide and 254 mm high, so lines stand at 10 to 500 and at 10 to 250.
    QCOMPARE(vertical, 50);
    QCOMPARE(horizontal, 25);
    // A step of 0 must draw no grid instead of repeating the same position without end.
    guides.gridStepMm = 0;
    QVERIFY(withColour(guidesOf(album, guides, 2), grid).isEmpty());
}

void TestLayers::safeAreasAndFolds()
{
    const QColor safeColour(60, 170, 220, 200), foldColour(200, 140, 40, 220);
    const QColor bleedColour(220, 70, 60, 200);
    // The values are assigned in the order of the fields in SpreadGuides, so a change of that
    // order would alter this test and guidesStayOnePixel without an error from the compiler.
    SpreadGuides all{true, true, true, false, 10};

    Album facing = pages(200, 300, true, 1, 6, 10);
    auto items = guidesOf(facing, all, 3);
    const auto safe = withColour(items, safeColour);
    QCOMPARE(safe.size(), 2);
    // The outer edges keep the 6 mm margin, while at the fold half the gutter, 5 mm, applies
    // instead. The left area runs from 6 to 195 and the right one from 205 to 394.
    QCOMPARE(safe[0].rect, QRectF(6, 6, 189, 288));
    QCOMPARE(safe[1].rect, QRectF(205, 6, 189, 288));
    QCOMPARE(safe[0].style, Qt::DashLine);
    QCOMPARE(withColour(items, foldColour).size(), 1);
    QCOMPARE(withColour(items, bleedColour).size(), 1);

    Album carousel = pages(100, 100, false, 5, 6, 10);
    items = guidesOf(carousel, all, 3);
    const auto folds = withColour(items, foldColour);
    QCOMPARE(folds.size(), 4);
    // Five slides have four folds between them. The lines run 3 mm beyond the page at top and
    // bottom, through the bleed that pages leaves at its default. The slides' safe areas use 6 mm
    // on all sides and ignore the gutter.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(folds[i].lineF, QLineF(100.0 * (i + 1), -3, 100.0 * (i + 1), 103));
    const auto slides = withColour(items, safeColour);
    QCOMPARE(slides.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(slides[i].rect, QRectF(100.0 * i + 6, 6, 88, 88));

    Album single = pages(100, 100, false, 1, 0, 10);
    single.bleedMm = 0;
    items = guidesOf(single, all, 3);
    QVERIFY(withColour(items, foldColour).isEmpty());
    QVERIFY(withColour(items, safeColour).isEmpty());
    QVERIFY(withColour(items, bleedColour).isEmpty());
    QCOMPARE(items.size(), 1); // the trim outline
}

void TestLayers::guidesStayOnePixel()
{
    const Album album = pages(200, 300, true, 1, 6, 10);
    for (double scale : {0.5, 1.0, 4.0, 25.0}) {
        const auto items = guidesOf(album, SpreadGuides{true, true, true, true, 10}, scale);
        // Without this check an empty list would pass the loop below.
        QVERIFY(!items.isEmpty());
        // The pen has to be set in millimetres to come out one pixel wide: 2 mm at a scale of 0.5
        // and 0.04 mm at 25.
        for (const auto& item : items)
            QVERIFY2(qFuzzyCompare(item.deviceWidth, 1.0), qPrintable(QString::number(scale)));
    }
}

void TestLayers::rendersAlikeOnManyThreads()
{
    QImage photo(600, 400, QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the image is copied into the source.
        QPainter p(&photo);
        p.fillRect(photo.rect(), Qt::darkGreen);
        p.setBrush(Qt::yellow);
        p.drawEllipse(QRect(100, 50, 300, 300));
    }
    AlbumLayer frame = albumops::makeFrame(QRectF(5, 5, 40, 30));
    frame.asset = "p";
    frame.imageAngle = 12;
    frame.rotation = 8;
    frame.cornerRadius = 4;
    frame.borderWidth = 1;
    AlbumLayer text = albumops::makeText(QRectF(50, 5, 45, 30), "Summer by the lake");
    text.bold = true;
    text.align = "center";
    AlbumLayer shape = albumops::makeShape(QRectF(60, 30, 30, 15), "ellipse");
    shape.opacity = 0.6;
    const Album album =
        spreadWith({frame, text, shape, albumops::makeFrame(QRectF(5, 38, 20, 10))}, "#f4efe6");
    // Captured by value, so the jobs read from an image the closure holds. Copies of a QImage
    // share their pixels until one is changed, and its reference count may be used from several
    // threads.
    const auto source = [photo](const QString&, int) { return photo; };
    // Rendered alone on the test's own thread, as the reference for the parallel runs.
    const QImage once = spreadrender::render(album, 0, source, 6, false, true);

    // Declared after the album and the source, which the jobs use by reference. If a comparison
    // fails and the test returns early, the pool is destroyed first and waits for its jobs, so
    // both still exist while they run.
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    QList<QFuture<QImage>> runs;
    for (int i = 0; i < 8; ++i)
        runs.append(QtConcurrent::run(
            &pool, [&] { return spreadrender::render(album, 0, source, 6, false, true); }));
    // result() blocks until that job has finished. The images must match pixel for pixel, without
    // a tolerance.
    for (QFuture<QImage>& run : runs)
        QCOMPARE(run.result(), once);
}

// The moc output has to be included after the class, because Q_OBJECT is used in a source file and
// not in a header.
BREVO_TEST_MAIN(TestLayers)
#include "tst_layers.moc"
