/*
 * Tests how an album spread becomes a print sheet, first as geometry in millimetres from
 * printexport::sheetFor and then as pixels from printexport::renderSheet. The albums come from
 * facing(), which gives 200 × 200 mm pages and by default a red background, so that white paper,
 * page and black marks can be told apart by colour. Pixel positions are millimetres times dpi /
 * 25.4, and edges are sampled on both sides. The margin for marks depends on the bleed: 9 mm per
 * side with 3 mm bleed, 6 mm with none.
 */
#include "albumops.h"
#include "detail/printsheets.h"
#include "skips.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTest>

#include <cmath>

using namespace brevo;

Q_DECLARE_METATYPE(brevo::Album)

namespace
{

// Relies on Album having facing pages by default: spread is not set here, yet geometry() expects
// two 200 mm pages, 400 mm of trim.
Album facing(double bleed, const QString& background = QStringLiteral("#ff0000"))
{
    Album a;
    a.pageWidthMm = 200;
    a.pageHeightMm = 200;
    a.dpi = 300;
    a.bleedMm = bleed;
    a.spreads.append(albumops::makeSpread());
    a.spreads[0].background = background;
    return a;
}

// Pixel at a position in millimetres on a sheet at the album's dpi.
QRgb at(const QImage& image, const Album& album, double xMm, double yMm)
{
    const double s = album.dpi / 25.4;
    return image.pixel(int(std::floor(xMm * s)), int(std::floor(yMm * s)));
}

// Searches a 3 × 3 block because a thin mark may round to a neighbouring pixel. The limit of 64
// keeps the red background from counting as dark, since qGray gives 87 for pure red. Positions off
// the image are skipped.
bool darkNear(const QImage& image, const Album& album, double xMm, double yMm)
{
    const double s = album.dpi / 25.4;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = int(std::floor(xMm * s)) + dx;
            const int y = int(std::floor(yMm * s)) + dy;
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 64) return true;
        }
    return false;
}

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);

} // namespace

class TstSheets : public QObject
{
    Q_OBJECT

  private slots:
    // Marks need the same 9 mm margin whether or not bleed is printed, so the sheet stays 418 ×
    // 218 mm and just the bleed box changes: 9 - 3 = 6 mm from the edge with bleed on, 9 mm with
    // it off.
    void geometry_data()
    {
        QTest::addColumn<bool>("bleed");
        QTest::addColumn<bool>("marks");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("bleedBox");
        QTest::newRow("trim only") << false << false << QSizeF(400, 200) << QRectF(0, 0, 400, 200);
        QTest::newRow("bleed") << true << false << QSizeF(406, 206) << QRectF(0, 0, 406, 206);
        QTest::newRow("marks") << false << true << QSizeF(418, 218) << QRectF(9, 9, 400, 200);
        QTest::newRow("both") << true << true << QSizeF(418, 218) << QRectF(6, 6, 406, 206);
    }

    void geometry()
    {
        QFETCH(bool, bleed);
        QFETCH(bool, marks);
        QFETCH(QSizeF, size);
        QFETCH(QRectF, bleedBox);
        const printexport::Sheet sheet = printexport::sheetFor(facing(3), bleed, marks);
        QCOMPARE(sheet.sizeMm, size);
        QCOMPARE(sheet.bleedBox, bleedBox);
        // The trim box sits in the middle of the sheet: with marks, (418 - 400) / 2 = 9 mm from
        // the left.
        QCOMPARE(sheet.trimOrigin,
                 QPointF(sheet.sizeMm.width() - 400, sheet.sizeMm.height() - 200) / 2);
    }

    void pagesAcross_data()
    {
        QTest::addColumn<bool>("spread");
        QTest::addColumn<int>("slides");
        // A table cell must have the exact type of its column, hence 200.0 and not 200.
        QTest::addColumn<double>("width");
        QTest::newRow("single, no slides") << false << 0 << 200.0;
        QTest::newRow("single page") << false << 1 << 200.0;
        QTest::newRow("five slides") << false << 5 << 1000.0;
        QTest::newRow("facing beats slides") << true << 5 << 400.0;
    }

    void pagesAcross()
    {
        QFETCH(bool, spread);
        QFETCH(int, slides);
        QFETCH(double, width);
        Album a = facing(3);
        a.spread = spread;
        a.slides = slides;
        QCOMPARE(printexport::sheetFor(a, false, false).sizeMm, QSizeF(width, 200));
    }

    // 200 × 200 mm facing pages at 300 dpi, 3 mm bleed, bleed and marks on.
    void workedExample()
    {
        const Album album = facing(3);
        const QImage sheet = printexport::renderSheet(album, 0, {}, true, true);
        // 418 mm × 300 / 25.4 is 4937.0 pixels, and 218 mm gives 2574.8, rounded to 2575.
        QCOMPARE(sheet.size(), QSize(4937, 2575));
        // The bleed edge at 6 mm falls inside pixel 70, which may be a blend of red and white. The
        // samples step over it: 5.9 mm is pixel 69 and 6.1 mm is pixel 72.
        QCOMPARE(at(sheet, album, 6.1, 100), kRed);
        QCOMPARE(at(sheet, album, 411.9, 100), kRed);
        QCOMPARE(at(sheet, album, 5.9, 100), kWhite);
        QCOMPARE(at(sheet, album, 412.1, 100), kWhite);
        QCOMPARE(at(sheet, album, 209, 6.1), kRed);
        QCOMPARE(at(sheet, album, 209, 5.9), kWhite);

        // Each mark continues a trim line from 4 to 8 mm outside it.
        const double x0 = 9, x1 = 409, y0 = 9, y1 = 209;
        for (double d : {4.2, 6.0, 7.8}) {
            QVERIFY(darkNear(sheet, album, x0, y0 - d));
            QVERIFY(darkNear(sheet, album, x0 - d, y0));
            QVERIFY(darkNear(sheet, album, x0, y1 + d));
            QVERIFY(darkNear(sheet, album, x0 - d, y1));
            QVERIFY(darkNear(sheet, album, x1, y0 - d));
            QVERIFY(darkNear(sheet, album, x1 + d, y0));
            QVERIFY(darkNear(sheet, album, x1, y1 + d));
            QVERIFY(darkNear(sheet, album, x1 + d, y1));
        }
        // Everything else outside the bleed box is white: no mark at the fold either.
        const double s = album.dpi / 25.4;
        const auto onMark = [&](double x, double y) {
            const double tol = 0.35;
            const auto along = [&](double v, double line) { return std::abs(v - line) <= tol; };
            const auto span = [&](double v, double from, double to) {
                return v >= from - tol && v <= to + tol;
            };
            return ((along(x, x0) || along(x, x1)) &&
                    (span(y, y0 - 8, y0 - 4) || span(y, y1 + 4, y1 + 8))) ||
                   ((along(y, y0) || along(y, y1)) &&
                    (span(x, x0 - 8, x0 - 4) || span(x, x1 + 4, x1 + 8)));
        };
        int marked = 0;
        for (int y = 0; y < sheet.height(); ++y) {
            for (int x = 0; x < sheet.width(); ++x) {
                const double xm = (x + 0.5) / s, ym = (y + 0.5) / s;
                // The bleed box's edge pixels may be partly covered.
                if (xm > 5.85 && xm < 412.15 && ym > 5.85 && ym < 212.15) continue;
                const QRgb p = sheet.pixel(x, y);
                if (p == kWhite) continue;
                if (!onMark(xm, ym))
                    QFAIL(qPrintable(QStringLiteral("stray ink at %1, %2 mm").arg(xm).arg(ym)));
                ++marked;
            }
        }
        QVERIFY(marked > 0);
    }

    // At 100 dpi a 0.12 mm pen is under one pixel wide; the marks must still be black.
    void marksWithoutBleed()
    {
        Album album = facing(0);
        album.dpi = 100;
        const QImage sheet = printexport::renderSheet(album, 0, {}, true, true);
        QCOMPARE(printexport::sheetFor(album, true, true).sizeMm, QSizeF(412, 212));
        // With no bleed the marks lie nearer the trim, dark at 1.3 and 4.7 mm outside it. The
        // probe at 0.5 mm reads rows 20 to 22 and must find a gap before the trim line at 23.6.
        QVERIFY(darkNear(sheet, album, 6, 6 - 1.3));
        QVERIFY(darkNear(sheet, album, 6, 6 - 4.7));
        QVERIFY(!darkNear(sheet, album, 6, 6 - 0.5));
        // These two samples are neighbouring columns, 23 and 24, and the edge lies at 23.6, so
        // column 23 must stay pure white.
        QCOMPARE(at(sheet, album, 5.9, 100), kWhite);
        QCOMPARE(at(sheet, album, 6.1, 100), kRed);
    }

    // With 0 dpi the millimetres would scale to no pixels; the result must still be a usable
    // image, one white pixel.
    void noResolutionIsOnePixel()
    {
        Album album = facing(3);
        album.dpi = 0;
        const QImage sheet = printexport::renderSheet(album, 0, {}, true, true);
        QCOMPARE(sheet.size(), QSize(1, 1));
        QCOMPARE(sheet.pixel(0, 0), kWhite);
    }

    void missingPhotographLeavesItsFrameBlank()
    {
        Album album = facing(3, QStringLiteral("#ffffff"));
        album.dpi = 50;
        AlbumLayer frame = albumops::makeFrame(QRectF(20, 20, 100, 100));
        frame.asset = QStringLiteral("a");
        album.spreads[0].layers.append(frame);
        int asked = 0;
        // The loader answers with a null image, as for a photograph that can't be read. On a white
        // page without bleed or marks, a pixel of another colour must come from the frame.
        const QImage sheet = printexport::renderSheet(
            album, 0,
            [&](const QString&, int) {
                ++asked;
                return QImage();
            },
            false, false);
        // Proves that the frame reached the loader; otherwise a skipped frame would pass the scan
        // below.
        QVERIFY(asked > 0);
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (sheet.pixel(x, y) != kWhite) QFAIL("a placeholder was drawn");
    }
};

BREVO_TEST_MAIN(TstSheets)
#include "tst_sheets.moc"
