#include "albumops.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <cmath>

using namespace brevo;

Q_DECLARE_METATYPE(brevo::Album)

namespace
{
AlbumLayer layerAt(const QString& id, const QRectF& rect, double rotation = 0)
{
    AlbumLayer l = albumops::makeFrame(rect);
    l.id = id;
    l.rotation = rotation;
    return l;
}

bool near(const QRectF& a, const QRectF& b, double eps = 1e-9)
{
    return std::abs(a.x() - b.x()) <= eps && std::abs(a.y() - b.y()) <= eps &&
           std::abs(a.width() - b.width()) <= eps && std::abs(a.height() - b.height()) <= eps;
}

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
} // namespace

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
};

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

    const AlbumSpread a = albumops::duplicated(source);
    const AlbumSpread b = albumops::duplicated(source);
    QSet<QString> ids{source.id, a.id, b.id};
    for (const AlbumSpread* s : std::initializer_list<const AlbumSpread*>{&source, &a, &b})
        for (const AlbumLayer& l : s->layers)
            ids.insert(l.id);
    QCOMPARE(ids.size(), 9);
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
    QTest::addColumn<int>("hit");
    // Layer 0: (0, 0, 100, 100); layer 1: (50, 50, 100, 100); layer 2: a
    // 100 x 10 bar centred on (300, 50) turned by 90 degrees.
    QTest::newRow("overlap goes to the later") << QPointF(75, 75) << 1;
    QTest::newRow("lower only") << QPointF(10, 10) << 0;
    QTest::newRow("edge hits") << QPointF(0, 0) << 0;
    QTest::newRow("far edge hits") << QPointF(150, 150) << 1;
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
    const QList<AlbumLayer> layers{layerAt("a", QRectF(5, 5, 10, 10)),
                                   layerAt("b", QRectF(40, 0, 0, 0))};
    QCOMPARE(albumops::boundsOf(layers, {"x"}), QRectF(0, 0, 0, 0));
    // A zero-size rectangle adds nothing to the union.
    QCOMPARE(albumops::boundsOf(layers, {"a", "b"}), QRectF(5, 5, 10, 10));
}

void TestLayers::alignLeft()
{
    QList<AlbumLayer> layers{layerAt("a", QRectF(20, 0, 10, 10)),
                             layerAt("b", QRectF(50, 30, 10, 10))};
    albumops::align(layers, {"b"}, albumops::Align::Left, QRectF(7, 0, 400, 200));
    QCOMPARE(layers[1].rect, QRectF(7, 30, 10, 10));
    albumops::align(layers, {"a", "b"}, albumops::Align::Left, QRectF(500, 0, 1, 1));
    QCOMPARE(layers[0].rect.x(), 7.0);
    albumops::align(layers, {"a", "b"}, albumops::Align::Bottom, QRectF());
    QCOMPARE(layers[0].rect.y(), 30.0);
    QCOMPARE(layers[1].rect.y(), 30.0);
}

void TestLayers::distributeEvenGaps()
{
    QList<AlbumLayer> layers{layerAt("A", QRectF(0, 0, 10, 5)), layerAt("B", QRectF(50, 0, 10, 5)),
                             layerAt("C", QRectF(20, 0, 30, 5))};
    QList<AlbumLayer> two = layers;
    albumops::distribute(two, {"A", "B"}, Qt::Horizontal);
    QCOMPARE(two, layers);
    albumops::distribute(layers, {"A", "B", "C"}, Qt::Horizontal);
    QCOMPARE(layers[0].rect.x(), 0.0);
    QCOMPARE(layers[2].rect.x(), 15.0);
    QCOMPARE(layers[1].rect.x(), 50.0);
    QCOMPARE(layers[2].rect.y(), 0.0);
}

void TestLayers::reorder_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("order");
    QTest::newRow("front") << QStringList{"a", "c"} << 0 << "bdac";
    QTest::newRow("front all") << QStringList{"a", "b", "c", "d"} << 0 << "abcd";
    QTest::newRow("back") << QStringList{"c", "d"} << 1 << "cdab";
    QTest::newRow("forward run") << QStringList{"a", "b"} << 2 << "cabd";
    QTest::newRow("forward top stays") << QStringList{"d"} << 2 << "abcd";
    QTest::newRow("backward") << QStringList{"c"} << 3 << "acbd";
    QTest::newRow("backward bottom stays") << QStringList{"a"} << 3 << "abcd";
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

void TestLayers::snapLines_data()
{
    QTest::addColumn<Album>("album");
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<QList<double>>("ys");
    QTest::newRow("single page") << pages(200, 300, false, 1, 0, 10) << QList<double>{0, 100, 200}
                                 << QList<double>{0, 150, 300};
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
    spread.layers = {layerAt("a", QRectF(10, 20, 30, 40)), layerAt("b", QRectF(0, 0, 2, 2))};
    album.spreads = {spread};
    const albumops::SnapLines withLayers = albumops::snapLines(album, 0, {"b"});
    QCOMPARE(withLayers.xs, xs + QList<double>({10, 25, 40}));
    QCOMPARE(withLayers.ys, ys + QList<double>({20, 40, 60}));
    QCOMPARE(albumops::snapLines(album, 1, {}).xs, xs);
}

void TestLayers::snapValueTies_data()
{
    QTest::addColumn<QList<double>>("lines");
    QTest::addColumn<double>("result");
    QTest::addColumn<bool>("snapped");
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
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QRectF>("kept");
    QTest::newRow("sticks out left")
        << QRectF(-5, 0, 10, 10) << QPointF(5, 0) << QRectF(0, 0, 10, 10);
    QTest::newRow("covers the width")
        << QRectF(-10, 0, 200, 10) << QPointF(0, 0) << QRectF(0, 0, 100, 10);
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
    QTest::addColumn<int>("hx");
    QTest::addColumn<int>("hy");
    QTest::addColumn<QPointF>("drag");
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<QRectF>("result");
    const QRectF r(0, 0, 100, 50);
    QTest::newRow("right, aspect")
        << r << 1 << 0 << QPointF(50, 0) << true << QRectF(0, -12.5, 150, 75);
    QTest::newRow("left past the right edge stops at min")
        << r << -1 << 0 << QPointF(200, 0) << false << QRectF(95, 0, 5, 50);
    QTest::newRow("corner, width leads")
        << r << 1 << 1 << QPointF(100, 10) << true << QRectF(0, 0, 200, 100);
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
    QRandomGenerator random(20261216);
    const QRectF bounds(0, 0, 400, 200);
    auto uniform = [&](double lo, double hi) { return lo + random.generateDouble() * (hi - lo); };
    for (int i = 0; i < 4000; ++i) {
        // Some rectangles start below the minimum size or already stick out.
        const QRectF rect(uniform(-20, 390), uniform(-20, 190), uniform(1, 200), uniform(1, 150));
        const int hx = int(random.bounded(3)) - 1;
        const int hy = int(random.bounded(3)) - 1;
        const QPointF drag(uniform(-300, 300), uniform(-300, 300));
        const bool keep = random.bounded(2) == 0;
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
    QTest::newRow("centred") << QSize(6000, 4000) << 1.0 << 0.0 << QRectF(1000, 0, 4000, 4000);
    QTest::newRow("left end") << QSize(6000, 4000) << 1.0 << -1.0 << QRectF(0, 0, 4000, 4000);
    QTest::newRow("offset beyond 1 is limited")
        << QSize(6000, 4000) << 1.0 << 3.0 << QRectF(2000, 0, 4000, 4000);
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
    QCOMPARE(albumops::visibleImageRect(image, QSizeF(50, 0), scale, ox, 0), QRectF(0, 0, 0, 0));
}

void TestLayers::dpi_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QString>("grade");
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

    const QSizeF turned = albumops::coveringBox(QSizeF(100, 50), -90);
    QVERIFY(near(QRectF(QPointF(), turned), QRectF(0, 0, 50, 100), 1e-9));
    QCOMPARE(albumops::coveringBox(QSizeF(100, 50), 0), QSizeF(100, 50));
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

    QCOMPARE(albumops::resizedAlbum(album, 200, 300, false), album);
    QCOMPARE(albumops::resizedAlbum(album, 0, 300, true), album);

    const Album facing = albumops::resizedAlbum(album, 200, 300, true);
    QVERIFY(facing.spread);
    QCOMPARE(facing.spreads[0].layers[0].rect, QRectF(100, 60, 140, 80));
    QCOMPARE(facing.spreads[0].layers[1].rect, QRectF(20, 20, 60, 40));
    QCOMPARE(facing.spreads[0].layers[1].fontSize, 18.0);
    QCOMPARE(facing.spreads[0].layers[1].borderWidth, 2.0);

    // A stored format without a width gives no ratio: layers keep their size.
    Album flat = album;
    flat.pageWidthMm = 0;
    const Album fixed = albumops::resizedAlbum(flat, 200, 150, false);
    QCOMPARE(fixed.spreads[0].layers[0].rect, QRectF(50, 30, 70, 40));
    QCOMPARE(fixed.spreads[0].layers[1].fontSize, 9.0);
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
