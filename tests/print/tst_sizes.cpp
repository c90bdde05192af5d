/*
 * Tests the built-in print sizes and profiles, the functions that apply one to an album and the
 * checks that refuse bad values. Built-in sizes are stored shorter side first, and a separate
 * landscape flag decides which way the page lies, so the label "Landscape 30 × 20 cm" belongs to a
 * row of 200 × 300 mm. withSize and withProfile return the changed album, and problemWith returns
 * the text of one problem, or an empty string when there is none. The table-driven tests fetch
 * their columns by name from the _data method above them.
 */
#include "albumops.h"
#include "printsizes.h"
#include "skips.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTest>

using namespace brevo;

// These types serve as test table columns, which go through Qt's meta-type system. The macro
// belongs at global scope, so the names are written in full.
Q_DECLARE_METATYPE(brevo::PrintProfile)
Q_DECLARE_METATYPE(brevo::PrintSize)

namespace
{
// An unknown id gives a default-made size and doesn't stop the test, so a mistyped id shows itself
// just through the comparisons that follow.
PrintSize sizeWithId(const QString& id)
{
    for (const PrintSize& s : print::builtinSizes())
        if (s.id == id) return s;
    return {};
}

// The list below fills PrintProfile by position. The two resolutions come warning first, minimum
// second: 240, 150 is warnDpi 240 and minDpi 150.
PrintProfile profile(int dpi, double bleed, double safe, double gutter, int warn, int min,
                     const QString& name = QStringLiteral("Lab"))
{
    return {QStringLiteral("p"), name, dpi, bleed, safe, gutter, warn, min, false};
}
} // namespace

class TstSizes : public QObject
{
    Q_OBJECT

  private slots:
    void builtinRows()
    {
        const QList<PrintSize> sizes = print::builtinSizes();
        // The count and the indexes 21 and 32 pin the table's order, so adding or moving a row may
        // mean changing them here.
        QCOMPARE(sizes.size(), 35);
        QCOMPARE(sizes.first().id, QStringLiteral("r2"));
        QCOMPARE(sizes.first().label, QStringLiteral("2R  2.5 \u00D7 3.5 in"));
        QCOMPARE(sizes.first().widthMm, 2.5 * 25.4);
        QCOMPARE(sizes.first().heightMm, 3.5 * 25.4);
        QCOMPARE(sizes[21].label, QStringLiteral("A4  210 \u00D7 297 mm"));
        QCOMPARE(sizes[32].id, QStringLiteral("album-30x20"));
        QCOMPARE(sizes[32].label, QStringLiteral("Landscape 30 \u00D7 20 cm"));
        QCOMPARE(QSizeF(sizes[32].widthMm, sizes[32].heightMm), QSizeF(200, 300));
        for (const PrintSize& s : sizes) {
            QVERIFY(s.builtin);
            QVERIFY2(s.widthMm <= s.heightMm, qPrintable(s.id));
            QVERIFY2(print::problemWith(s).isEmpty(), qPrintable(s.id));
        }
        const QList<PrintProfile> profiles = print::builtinProfiles();
        QCOMPARE(profiles.size(), 4);
        QCOMPARE(print::defaultProfile().id, QStringLiteral("standard"));
        QCOMPARE(profiles.last(), (PrintProfile{QStringLiteral("fine-art"),
                                                QStringLiteral("Fine-art print, 360 dpi"), 360, 3,
                                                10, 0, 300, 200, true}));
        for (const PrintProfile& p : profiles)
            QVERIFY2(print::problemWith(p).isEmpty(), qPrintable(p.id));
    }

    // The row holds 200 × 300 mm whatever its label says; the flag swaps the sides to 300 × 200
    // and makes no difference to a square.
    void orientationComesFromTheFlag_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("page");
        QTest::newRow("30x20 upright")
            << QStringLiteral("album-30x20") << false << QSizeF(200, 300);
        QTest::newRow("30x20 landscape")
            << QStringLiteral("album-30x20") << true << QSizeF(300, 200);
        QTest::newRow("square upright")
            << QStringLiteral("album-20x20") << false << QSizeF(200, 200);
        QTest::newRow("square landscape")
            << QStringLiteral("album-20x20") << true << QSizeF(200, 200);
    }

    void orientationComesFromTheFlag()
    {
        QFETCH(QString, id);
        QFETCH(bool, landscape);
        QFETCH(QSizeF, page);
        Album album;
        album.spreads.append(albumops::makeSpread());
        // Fills the whole canvas of a default album: two 254 mm pages side by side are 508 mm
        // wide. The last argument of withSize turns facing pages off, so the canvas becomes a
        // single page and the frame must take on that page's size.
        album.spreads[0].layers.append(albumops::makeFrame(QRectF(0, 0, 508, 254)));
        const Album out = print::withSize(album, sizeWithId(id), landscape, false);
        QCOMPARE(QSizeF(out.pageWidthMm, out.pageHeightMm), page);
        QVERIFY(!out.spread);
        QCOMPARE(out.spreads[0].layers[0].rect.size(), page); // the full-canvas frame follows it
    }

    // The unit is that of the size's usual name, not of the stored row: album-30x20 holds 200 ×
    // 300 mm but is named in cm. QTest turns a plain "cm" into a QString for the column.
    void namedUnitAndOrientation_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("landscape album in cm") << QStringLiteral("album-30x20") << "cm" << true;
        QTest::newRow("square album in cm") << QStringLiteral("album-30x30") << "cm" << false;
        QTest::newRow("portrait album in in") << QStringLiteral("album-8x10") << "in" << false;
        QTest::newRow("R size in in") << QStringLiteral("r4") << "in" << false;
        QTest::newRow("ISO in mm") << QStringLiteral("a4") << "mm" << false;
    }

    void namedUnitAndOrientation()
    {
        QFETCH(QString, id);
        QFETCH(QString, unit);
        QFETCH(bool, landscape);
        QCOMPARE(print::nominalUnit(sizeWithId(id)), unit);
        QCOMPARE(print::opensLandscape(sizeWithId(id)), landscape);
    }

    // The label starts with "Landscape" like that of a built-in album size, yet a size of the
    // user's is still given in mm and opens upright.
    void ownSizeIsNamedInMillimetres()
    {
        const PrintSize own{QStringLiteral("mine"), QStringLiteral("Landscape panorama"),
                            QStringLiteral("My sizes"), 100, 300, false};
        QCOMPARE(print::nominalUnit(own), QStringLiteral("mm"));
        QVERIFY(!print::opensLandscape(own));
    }

    // The album starts at 240 dpi so that the change to 300 shows. Comparing with a copy that has
    // four fields altered catches a profile that touches something else, such as the spreads.
    void profileSetsOnlyItsFields()
    {
        Album album;
        album.dpi = 240;
        album.spreads.append(albumops::makeSpread());
        const Album out = print::withProfile(album, print::builtinProfiles()[1]);
        Album expected = album;
        expected.dpi = 300;
        expected.bleedMm = 0;
        expected.safeMm = 5;
        expected.gutterMm = 0;
        QCOMPARE(out, expected);
    }

    void profileProblems_data()
    {
        QTest::addColumn<PrintProfile>("profile");
        QTest::addColumn<QString>("problem");
        const QString name = QStringLiteral("A profile needs a name.");
        const QString dpi = QStringLiteral("Resolution must be between 72 and 1200 dpi.");
        const QString ranges = QStringLiteral(
            "Bleed (0\u201325 mm), safe area (0\u2013100 mm) and gutter (0\u2013100 mm) are out of "
            "range.");
        const QString warn = QStringLiteral(
            "Warning resolution must be at least the minimum, which must be at least 30 dpi.");
        // Breaks the other rules as well, which shows that the name is checked first and that one
        // problem is reported at a time.
        QTest::newRow("blank name first")
            << profile(5000, -1, -1, -1, 1, 1, QStringLiteral("  ")) << name;
        // The rows from here on probe the limits, which are inclusive: 72 and 1200 dpi pass, 71
        // and 1201 fail. An empty string means that the profile is accepted.
        QTest::newRow("dpi 72") << profile(72, 3, 6, 10, 240, 150) << QString();
        QTest::newRow("dpi 71") << profile(71, 3, 6, 10, 240, 150) << dpi;
        QTest::newRow("dpi 1200") << profile(1200, 3, 6, 10, 240, 150) << QString();
        QTest::newRow("dpi 1201") << profile(1201, 3, 6, 10, 240, 150) << dpi;
        QTest::newRow("bleed 25") << profile(300, 25, 100, 100, 240, 150) << QString();
        QTest::newRow("bleed 25.1") << profile(300, 25.1, 6, 10, 240, 150) << ranges;
        QTest::newRow("safe -0.1") << profile(300, 3, -0.1, 10, 240, 150) << ranges;
        QTest::newRow("gutter 100.1") << profile(300, 3, 6, 100.1, 240, 150) << ranges;
        QTest::newRow("minDpi 30") << profile(300, 3, 6, 10, 240, 30) << QString();
        QTest::newRow("minDpi 29") << profile(300, 3, 6, 10, 240, 29) << warn;
        QTest::newRow("warnDpi = minDpi") << profile(300, 3, 6, 10, 150, 150) << QString();
        QTest::newRow("warnDpi < minDpi") << profile(300, 3, 6, 10, 149, 150) << warn;
        // The warning resolution is capped as well: 1201 is refused although it is far above the
        // minimum of 150.
        QTest::newRow("warnDpi 1201") << profile(300, 3, 6, 10, 1201, 150) << warn;
    }

    void profileProblems()
    {
        QFETCH(PrintProfile, profile);
        QFETCH(QString, problem);
        QCOMPARE(print::problemWith(profile), problem);
    }

    void sizeProblems_data()
    {
        QTest::addColumn<PrintSize>("size");
        QTest::addColumn<QString>("problem");
        const QString range =
            QStringLiteral("A sheet must be between 20 and 3000 mm on each side.");
        const auto size = [](const QString& label, double w, double h) {
            return PrintSize{QStringLiteral("s"), label, QString(), w, h, false};
        };
        // Both ends of the range are allowed, here 20 and 3000 in one size. The last row shows
        // that a blank label is reported before bad sides.
        QTest::newRow("20 x 3000") << size(QStringLiteral("Poster"), 20, 3000) << QString();
        QTest::newRow("19.9 wide") << size(QStringLiteral("Poster"), 19.9, 100) << range;
        QTest::newRow("3000.1 high") << size(QStringLiteral("Poster"), 100, 3000.1) << range;
        QTest::newRow("blank label first")
            << size(QStringLiteral(" \t"), 1, 1) << QStringLiteral("A size needs a name.");
    }

    void sizeProblems()
    {
        QFETCH(PrintSize, size);
        QFETCH(QString, problem);
        QCOMPARE(print::problemWith(size), problem);
    }

    // One page of the facing pair is measured: 254 mm at 300 dpi is 3000 pixels. Bleed is added on
    // both sides, so 260 mm gives 3070.9, rounded to 3071. With 0 dpi the result is 0 × 0.
    void pagePixels_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("withBleed");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("trim") << 300 << false << QSize(3000, 3000);
        QTest::newRow("with bleed") << 300 << true << QSize(3071, 3071);
        QTest::newRow("no dpi") << 0 << true << QSize(0, 0);
    }

    void pagePixels()
    {
        QFETCH(int, dpi);
        QFETCH(bool, withBleed);
        QFETCH(QSize, pixels);
        Album album; // 254 × 254 mm facing pages, 3 mm bleed
        album.dpi = dpi;
        QCOMPARE(print::pagePixels(album, withBleed), pixels);
    }
};

BREVO_TEST_GUILESS_MAIN(TstSizes)
#include "tst_sizes.moc"
