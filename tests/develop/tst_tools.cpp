#include "autotone.h"
#include "developsettings.h"
#include "imagebuffer.h"
#include "targeted.h"
#include "tonecurve.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace brevo;

namespace
{
using Bands = std::array<HslBand, 8>;

// A grey picture whose pixels, counted by encoded luminance bin, follow the list.
ImageBuffer binnedGrey(int width, int height, const QList<QPair<int, int>>& binCounts)
{
    ImageBuffer b(width, height);
    size_t pixel = 0;
    for (const auto& [bin, count] : binCounts) {
        const float v = static_cast<float>(std::pow(bin / 255.0, 2.2));
        for (int i = 0; i < count; ++i, ++pixel)
            b.pixels[pixel * 3] = b.pixels[pixel * 3 + 1] = b.pixels[pixel * 3 + 2] = v;
    }
    return b;
}

ImageBuffer filled(int width, int height, float r, float g, float bl)
{
    ImageBuffer b(width, height);
    for (size_t i = 0; i < b.pixels.size(); i += 3) {
        b.pixels[i] = r;
        b.pixels[i + 1] = g;
        b.pixels[i + 2] = bl;
    }
    return b;
}

struct Tone {
    double exposure, contrast, highlights, shadows, whites, blacks;
};

Tone toneOf(const DevelopSettings& s)
{
    return {s.exposure, s.contrast, s.highlights, s.shadows, s.whites, s.blacks};
}

// A recipe with something set everywhere the automatic tone must not touch.
DevelopSettings busyRecipe()
{
    DevelopSettings s;
    s.exposure = 1.2;
    s.contrast = -40;
    s.blacks = 7;
    s.temperature = 30;
    s.clarity = 12;
    s.curveRgb = ToneCurve({{0, 0.1}, {1, 0.9}});
    s.mixer[2].hue = 15;
    s.crop.rect = QRectF(0.1, 0.1, 0.5, 0.5);
    return s;
}
} // namespace

Q_DECLARE_METATYPE(Tone)
Q_DECLARE_METATYPE(ImageBuffer)

class TestTools : public QObject
{
    Q_OBJECT

  private slots:
    void bandsForHue_data();
    void bandsForHue();
    void mixerNudged_data();
    void mixerNudged();
    void curveBentAt_data();
    void curveBentAt();
    void autoTone_data();
    void autoTone();
    void autoToneKeepsTheRestOfTheRecipe();
    void autoToneSamplesAGrid();
};

void TestTools::bandsForHue_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<double>("firstWeight");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("between red and orange") << 15.0 << 0 << 1 << 0.5;
    QTest::newRow("orange centre") << 30.0 << 1 << 2 << 1.0;
    QTest::newRow("yellow to green") << 90.0 << 2 << 3 << 0.5;
    QTest::newRow("purple to magenta") << 290.0 << 6 << 7 << 0.84375;
    QTest::newRow("magenta wraps to red") << 330.0 << 7 << 0 << 0.84375;
    QTest::newRow("negative wraps") << -30.0 << 7 << 0 << 0.84375;
    QTest::newRow("full turn") << 360.0 << 0 << 1 << 1.0;
    QTest::newRow("several turns") << 735.0 << 0 << 1 << 0.5;
    QTest::newRow("not a number") << nan << 7 << 0 << 1.0;
    QTest::newRow("infinite") << inf << 7 << 0 << 1.0;
}

void TestTools::bandsForHue()
{
    QFETCH(double, hue);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(double, firstWeight);
    const targeted::HueBands b = targeted::bandsForHue(hue);
    QCOMPARE(b.first, first);
    QCOMPARE(b.second, second);
    QCOMPARE(b.firstWeight, firstWeight);
    QCOMPARE(b.secondWeight, 1 - firstWeight);
}

void TestTools::mixerNudged_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<QString>("component");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("band");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("otherBand");
    QTest::addColumn<double>("otherExpected");

    QTest::newRow("saturation shared")
        << 90.0 << "saturation" << 40.0 << 0.0 << 2 << 20.0 << 3 << 20.0;
    QTest::newRow("hue of one band") << 240.0 << "hue" << -30.0 << 0.0 << 5 << -30.0 << 6 << 0.0;
    QTest::newRow("luminance across the wrap")
        << -30.0 << "luminance" << 32.0 << 0.0 << 7 << 27.0 << 0 << 5.0;
    QTest::newRow("clamped above")
        << 0.0 << "saturation" << 20.0 << 95.0 << 0 << 100.0 << 1 << 95.0;
    QTest::newRow("clamped below") << 0.0 << "hue" << -20.0 << -95.0 << 0 << -100.0 << 1 << -95.0;
    QTest::newRow("capitalised name")
        << 90.0 << "Saturation" << 40.0 << 0.0 << 2 << 0.0 << 3 << 0.0;
    QTest::newRow("other word") << 90.0 << "sat" << 40.0 << 0.0 << 2 << 0.0 << 3 << 0.0;
    QTest::newRow("empty name") << 90.0 << "" << 40.0 << 0.0 << 2 << 0.0 << 3 << 0.0;
}

void TestTools::mixerNudged()
{
    QFETCH(double, hue);
    QFETCH(QString, component);
    QFETCH(double, amount);
    QFETCH(double, start);
    QFETCH(int, band);
    QFETCH(double, expected);
    QFETCH(int, otherBand);
    QFETCH(double, otherExpected);

    double HslBand::*member = component.toLower() == u"hue"         ? &HslBand::hue
                              : component.toLower() == u"luminance" ? &HslBand::luminance
                                                                    : &HslBand::saturation;
    Bands bands{};
    for (HslBand& b : bands)
        b.*member = start;
    Bands wanted = bands;
    wanted[size_t(band)].*member = expected;
    wanted[size_t(otherBand)].*member = otherExpected;
    const Bands out = targeted::mixerNudged(bands, hue, component, amount);
    for (size_t i = 0; i < out.size(); ++i) {
        QCOMPARE(out[i].hue, wanted[i].hue);
        QCOMPARE(out[i].saturation, wanted[i].saturation);
        QCOMPARE(out[i].luminance, wanted[i].luminance);
    }
}

void TestTools::curveBentAt_data()
{
    QTest::addColumn<QList<QPointF>>("curve");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QList<QPointF>>("expected");

    const QList<QPointF> identity{{0, 0}, {1, 1}};
    QTest::newRow("adds a point") << identity << 0.5 << 0.1
                                  << QList<QPointF>{{0, 0}, {0.5, 0.6}, {1, 1}};
    QTest::newRow("moves a near point")
        << identity << 0.03 << 0.1 << QList<QPointF>{{0, 0.1}, {1, 1}};
    QTest::newRow("just out of reach")
        << identity << 0.04 << 0.1 << QList<QPointF>{{0, 0}, {0.04, 0.14}, {1, 1}};
    QTest::newRow("earlier of two equally near")
        << QList<QPointF>{{0, 0}, {0.48, 0.4}, {0.52, 0.6}, {1, 1}} << 0.5 << 0.05
        << QList<QPointF>{{0, 0}, {0.48, 0.45}, {0.52, 0.6}, {1, 1}};
    QTest::newRow("nearer of two")
        << QList<QPointF>{{0, 0}, {0.47, 0.4}, {0.52, 0.6}, {1, 1}} << 0.5 << -0.1
        << QList<QPointF>{{0, 0}, {0.47, 0.4}, {0.52, 0.5}, {1, 1}};
    QTest::newRow("clamped at the top")
        << identity << 0.5 << 2.0 << QList<QPointF>{{0, 0}, {0.5, 1}, {1, 1}};
    QTest::newRow("clamped at the bottom")
        << identity << 0.98 << -3.0 << QList<QPointF>{{0, 0}, {1, 0}};
    QTest::newRow("x below the range")
        << identity << -4.0 << 0.2 << QList<QPointF>{{0, 0.2}, {1, 1}};
    QTest::newRow("x beyond the range")
        << identity << 7.0 << -0.25 << QList<QPointF>{{0, 0}, {1, 0.75}};
}

void TestTools::curveBentAt()
{
    QFETCH(QList<QPointF>, curve);
    QFETCH(double, x);
    QFETCH(double, amount);
    QFETCH(QList<QPointF>, expected);
    const ToneCurve before(curve);
    const ToneCurve after = targeted::curveBentAt(before, x, amount);
    QCOMPARE(after.points.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QVERIFY2(std::abs(after.points[i].x() - expected[i].x()) < 1e-9 &&
                     std::abs(after.points[i].y() - expected[i].y()) < 1e-9,
                 qPrintable(QStringLiteral("point %1: %2, %3")
                                .arg(i)
                                .arg(after.points[i].x())
                                .arg(after.points[i].y())));
    }
    QCOMPARE(before.points, ToneCurve(curve).points);
}

void TestTools::autoTone_data()
{
    QTest::addColumn<ImageBuffer>("image");
    QTest::addColumn<Tone>("expected");

    QTest::newRow("empty") << ImageBuffer() << Tone{0, 0, 0, 0, 0, 0};
    QTest::newRow("fifteen samples") << filled(3, 5, 0, 0, 0) << Tone{0, 0, 0, 0, 0, 0};
    QTest::newRow("sixteen samples, black")
        << filled(4, 4, 0, 0, 0) << Tone{2.5, 50, 0, 70, 60, 10};
    QTest::newRow("dark") << filled(64, 48, 0.0001f, 0.0001f, 0.0001f)
                          << Tone{2.5, 50, 0, 70, 60, 10};
    QTest::newRow("negative light counts as black")
        << filled(64, 48, -1, -1, -1) << Tone{2.5, 50, 0, 70, 60, 10};
    QTest::newRow("white") << filled(64, 48, 1, 1, 1) << Tone{-1.9, 50, 0, 0, 60, -80};
    QTest::newRow("brighter than white")
        << filled(64, 48, 8, 8, 8) << Tone{-1.9, 50, 0, 0, 60, -80};
    QTest::newRow("flat mid grey")
        << binnedGrey(100, 100, {{115, 10000}}) << Tone{0, 50, 0, 0, 60, -80};
    // Median at the target, a wide range and a small deep-shadow tail.
    QTest::newRow("balanced") << binnedGrey(
                                     100, 100,
                                     {{8, 100}, {90, 4800}, {115, 200}, {160, 4800}, {245, 100}})
                              << Tone{0, 0, -9, 4, 2, 0};
    // Over a tenth of the picture in deep shadow, the darkest point at black.
    QTest::newRow("crushed shadows") << binnedGrey(100, 100, {{0, 1200}, {115, 8700}, {250, 100}})
                                     << Tone{0, -3, -22, 48, -2, 10};
    QTest::newRow("clipped highlights")
        << binnedGrey(100, 100, {{30, 100}, {115, 7900}, {255, 2000}})
        << Tone{0, 0, -80, 0, -5, -26};
}

void TestTools::autoTone()
{
    QFETCH(ImageBuffer, image);
    QFETCH(Tone, expected);
    const Tone got = toneOf(develop::autoTone(image, busyRecipe()));
    QCOMPARE(got.exposure, expected.exposure);
    QCOMPARE(got.contrast, expected.contrast);
    QCOMPARE(got.highlights, expected.highlights);
    QCOMPARE(got.shadows, expected.shadows);
    QCOMPARE(got.whites, expected.whites);
    QCOMPARE(got.blacks, expected.blacks);
    const double steps = got.exposure * 20;
    QCOMPARE(steps, std::round(steps));
}

void TestTools::autoToneKeepsTheRestOfTheRecipe()
{
    const DevelopSettings before = busyRecipe();
    const DevelopSettings after = develop::autoTone(filled(40, 40, 0.5f, 0.2f, 0.1f), before);
    DevelopSettings expected = before;
    expected.exposure = after.exposure;
    expected.contrast = after.contrast;
    expected.highlights = after.highlights;
    expected.shadows = after.shadows;
    expected.whites = after.whites;
    expected.blacks = after.blacks;
    QVERIFY(after == expected);
    QVERIFY(!(after == before));
}

// 1000 × 10 samples every second column and row: the bright odd columns are
// never looked at.
void TestTools::autoToneSamplesAGrid()
{
    ImageBuffer image(1000, 10);
    for (int y = 0; y < image.height; ++y)
        for (int x = 1; x < image.width; x += 2)
            for (int c = 0; c < 3; ++c)
                image.pixels[(size_t(y) * image.width + x) * 3 + c] = 1;
    const Tone got = toneOf(develop::autoTone(image, DevelopSettings()));
    QCOMPARE(got.exposure, 2.5);
    QCOMPARE(got.blacks, 10.0);
}

QTEST_GUILESS_MAIN(TestTools)
#include "tst_tools.moc"
