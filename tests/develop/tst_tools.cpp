/*
 * Checks the plain functions behind the editing tools: the targeted adjustment on mixer bands and
 * tone curves, automatic tone, and the conversion between kelvin and the temperature slider with
 * automatic white balance. No editor or project takes part; each test hands in small made-up
 * pictures, recipes or numbers and compares what comes back. Most tests come as a pair, where the
 * _data slot lists the rows and the slot of the same base name fetches one row per run. The
 * picture helpers fill buffers with linear light values, three floats to a pixel.
 */
#include "autotone.h"
#include "colorstage.h"
#include "developsettings.h"
#include "imagebuffer.h"
#include "skips.h"
#include "targeted.h"
#include "tonecurve.h"
#include "whitebalance.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <limits>

using namespace brevo;

namespace
{
using Bands = std::array<HslBand, 8>;

// A grey picture whose pixels, counted by encoded luminance bin, follow the list.
ImageBuffer binnedGrey(int width, int height, const QList<QPair<int, int>>& binCounts)
{
    // The counts must not add up to more than width × height, as the loop writes without checking.
    // The lists used below each add up to 10000 for a picture of 100 × 100.
    ImageBuffer b(width, height);
    size_t pixel = 0;
    for (const auto& [bin, count] : binCounts) {
        // The bin is an encoded value, while the buffer holds linear light, so it is decoded with
        // a power of 2.2: bin 115 gives (115 / 255)^2.2, about 0.173. Encoding that again lands on
        // bin 115.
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

// The six values automatic tone may write, gathered so that a data row can state them as one list.
// The rows fill them by position, so changing the order of the fields changes what every row
// means.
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
    // Exposure, contrast and blacks are set as well, although automatic tone replaces them. A
    // result that added to the old values instead of replacing them would then miss the expected
    // numbers.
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

// QTest keeps the columns of a data table as variants, so a type of our own must be known to the
// meta-type system before addColumn and QFETCH can use it.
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
    void lightSources();
    void sliderForKelvin_data();
    void sliderForKelvin();
    void kelvinForSlider_data();
    void kelvinForSlider();
    void sliderAndKelvinAreInverse();
    void autoBalanceNeutralisesATintedGrey();
    void autoBalanceLeavesUnusablePicturesAlone_data();
    void autoBalanceLeavesUnusablePicturesAlone();
    void autoBalanceSamplesMidTonesOnAGrid();
};

void TestTools::bandsForHue_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<double>("firstWeight");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Halfway between two band centres both get the same share: 15° lies in the middle of 0° and
    // 30°.
    QTest::newRow("between red and orange") << 15.0 << 0 << 1 << 0.5;
    QTest::newRow("orange centre") << 30.0 << 1 << 2 << 1.0;
    QTest::newRow("yellow to green") << 90.0 << 2 << 3 << 0.5;
    // The share does not fall in a straight line between centres: 0.84375 is 1 − (3t² − 2t³) at t
    // = 0.25, where a straight line would give 0.75.
    QTest::newRow("purple to magenta") << 290.0 << 6 << 7 << 0.84375;
    QTest::newRow("magenta wraps to red") << 330.0 << 7 << 0 << 0.84375;
    QTest::newRow("negative wraps") << -30.0 << 7 << 0 << 0.84375;
    // A full turn is the same as 0°, so red has the whole weight. The second band is still named,
    // with a weight of zero.
    QTest::newRow("full turn") << 360.0 << 0 << 1 << 1.0;
    // 735 is two turns of 360 plus 15, so the result must equal that of the first row.
    QTest::newRow("several turns") << 735.0 << 0 << 1 << 0.5;
    // Hues that are not finite still have to give band numbers from 0 to 7, because callers use
    // them as indexes into the eight bands.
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
    // Comparing doubles with QCOMPARE allows a relative error, which is no allowance at zero. A
    // weight of 1 for the first band therefore needs exactly 0 for the second.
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
    // −30° is 330°, where the shares are 0.84375 and 0.15625: 32 × 0.84375 = 27 goes to the last
    // band and 32 × 0.15625 = 5 to the first.
    QTest::newRow("luminance across the wrap")
        << -30.0 << "luminance" << 32.0 << 0.0 << 7 << 27.0 << 0 << 5.0;
    // 95 + 20 would be 115 and is cut to 100. The neighbour has no share at this hue and keeps its
    // 95.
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

    // Names the function does not accept fall through to saturation here. That serves the rows
    // with an unknown word, as they start at 0 and expect 0 in every component.
    double HslBand::*member = component.toLower() == u"hue"         ? &HslBand::hue
                              : component.toLower() == u"luminance" ? &HslBand::luminance
                                                                    : &HslBand::saturation;
    Bands bands{};
    for (HslBand& b : bands)
        b.*member = start;
    // The expectation starts as a copy of the input and two entries are overwritten. Comparing all
    // three components of all bands then also catches a change that went to the wrong band or
    // component.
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
    // The new point starts on the curve itself: the identity gives 0.5 at 0.5, and the amount
    // lifts it to 0.6.
    QTest::newRow("adds a point") << identity << 0.5 << 0.1
                                  << QList<QPointF>{{0, 0}, {0.5, 0.6}, {1, 1}};
    // The end point lies 0.03 away and is taken instead of adding one. It keeps its own x of 0 and
    // moves in y alone; at 0.04, in the next row, a point is added.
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
    // 0.98 is within reach of the end point at 1, whose y of 1 − 3 is cut to 0.
    QTest::newRow("clamped at the bottom")
        << identity << 0.98 << -3.0 << QList<QPointF>{{0, 0}, {1, 0}};
    // x is first brought into 0 to 1, so −4 means 0 and reaches the first end point.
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
    // The curve handed in must come out untouched, since the bent one is returned as a new curve.
    QCOMPARE(before.points, ToneCurve(curve).points);
}

void TestTools::autoTone_data()
{
    QTest::addColumn<ImageBuffer>("image");
    QTest::addColumn<Tone>("expected");

    QTest::newRow("empty") << ImageBuffer() << Tone{0, 0, 0, 0, 0, 0};
    // 3 × 5 pixels give 15 samples, one short of the 16 needed, so the tone falls back to neutral.
    // The values of the busy recipe are not kept.
    QTest::newRow("fifteen samples") << filled(3, 5, 0, 0, 0) << Tone{0, 0, 0, 0, 0, 0};
    QTest::newRow("sixteen samples, black")
        << filled(4, 4, 0, 0, 0) << Tone{2.5, 50, 0, 70, 60, 10};
    QTest::newRow("dark") << filled(64, 48, 0.0001f, 0.0001f, 0.0001f)
                          << Tone{2.5, 50, 0, 70, 60, 10};
    // A fractional power of a negative number is not a number, so such light has to be brought to
    // zero before it is encoded and sorted into a bin.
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
    // Exposure comes in steps of 0.05, so twenty times the value is a whole number: 2.5 gives 50
    // and −1.9 gives −38.
    const double steps = got.exposure * 20;
    QCOMPARE(steps, std::round(steps));
}

void TestTools::autoToneKeepsTheRestOfTheRecipe()
{
    const DevelopSettings before = busyRecipe();
    const DevelopSettings after = develop::autoTone(filled(40, 40, 0.5f, 0.2f, 0.1f), before);
    // Only the six tone values are taken over from the result. If automatic tone touched any other
    // setting that the recipe compares, the equality below fails.
    DevelopSettings expected = before;
    expected.exposure = after.exposure;
    expected.contrast = after.contrast;
    expected.highlights = after.highlights;
    expected.shadows = after.shadows;
    expected.whites = after.whites;
    expected.blacks = after.blacks;
    QVERIFY(after == expected);
    // Without this check a function that simply returned its input would pass.
    QVERIFY(!(after == before));
}

// 1000 × 10 samples every second column and row: the bright odd columns are
// never looked at.
void TestTools::autoToneSamplesAGrid()
{
    // A new buffer starts black, so the even columns need no filling. Reading the white odd
    // columns as well would move the median and the exposure away from the result for a black
    // picture.
    ImageBuffer image(1000, 10);
    for (int y = 0; y < image.height; ++y)
        for (int x = 1; x < image.width; x += 2)
            for (int c = 0; c < 3; ++c)
                image.pixels[(size_t(y) * image.width + x) * 3 + c] = 1;
    const Tone got = toneOf(develop::autoTone(image, DevelopSettings()));
    QCOMPARE(got.exposure, 2.5);
    QCOMPARE(got.blacks, 10.0);
}

void TestTools::lightSources()
{
    const QList<wb::LightSource> lights = wb::lightSources();
    QStringList rows;
    // Key and label go in with one call, so that a percent sign in the first could not be taken
    // for a place marker by the second.
    for (const wb::LightSource& l : lights)
        rows << QStringLiteral("%1 %2 %3").arg(l.key, l.label).arg(l.kelvin);
    QCOMPARE(rows, QStringList({"daylight Daylight 5500", "cloudy Cloudy 6500", "shade Shade 7500",
                                "tungsten Tungsten 2850", "fluorescent Fluorescent 3800",
                                "flash Flash 5500"}));
}

void TestTools::sliderForKelvin_data()
{
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("kelvin");
    QTest::addColumn<double>("slider");

    // The expected numbers match a difference in mireds, one million divided by kelvin, over 1.96:
    // 181.818 − 350.877 = −169.059, and divided by 1.96 that is −86.255.
    QTest::newRow("tungsten under daylight") << 5500.0 << 2850.0 << -86.255;
    QTest::newRow("shade under daylight") << 5500.0 << 7500.0 << 24.737;
    QTest::newRow("same light") << 5500.0 << 5500.0 << 0.0;
    QTest::newRow("same light, very warm") << 1500.0 << 1500.0 << 0.0;
    // Both lights lie beyond the range and are equal, so the slider stays at exactly zero whatever
    // limit is applied to them.
    QTest::newRow("same light beyond the range") << 90000.0 << 90000.0 << 0.0;
    QTest::newRow("below 1500 counts as 1500") << 1600.0 << 1000.0 << -21.259;
    QTest::newRow("1500") << 1600.0 << 1500.0 << -21.259;
    // 16.667 − 666.667 is −650 mireds, far past the end of the slider, which stops at −100.
    QTest::newRow("clamped low") << 60000.0 << 1500.0 << -100.0;
    QTest::newRow("clamped high") << 2000.0 << 60000.0 << 100.0;
}

void TestTools::sliderForKelvin()
{
    QFETCH(double, reference);
    QFETCH(double, kelvin);
    QFETCH(double, slider);
    QVERIFY2(std::abs(wb::sliderForKelvin(reference, kelvin) - slider) < 0.001,
             qPrintable(QString::number(wb::sliderForKelvin(reference, kelvin))));
}

void TestTools::kelvinForSlider_data()
{
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("slider");
    QTest::addColumn<double>("kelvin");

    // The way back adds to the mireds of the reference: 181.818 + 86.3 × 1.96 = 350.966, which is
    // 2849.3 K.
    QTest::newRow("tungsten") << 5500.0 << -86.3 << 2849.3;
    QTest::newRow("zero keeps the reference") << 5500.0 << 0.0 << 5500.0;
    QTest::newRow("reference limited") << 800.0 << 0.0 << 1500.0;
    QTest::newRow("coolest slider") << 5500.0 << -100.0 << 2646.8;
    // 181.818 − 196 is below zero, and dividing by it would give a negative temperature. The
    // mireds are held at a floor first, then the result is cut to 60000 K.
    QTest::newRow("mired floor, then limited") << 5500.0 << 100.0 << 60000.0;
}

void TestTools::kelvinForSlider()
{
    QFETCH(double, reference);
    QFETCH(double, slider);
    QFETCH(double, kelvin);
    QVERIFY2(std::abs(wb::kelvinForSlider(reference, slider) - kelvin) < 0.1,
             qPrintable(QString::number(wb::kelvinForSlider(reference, slider))));
}

void TestTools::sliderAndKelvinAreInverse()
{
    const QPair<double, double> lights[] = {{2850, 2400}, {2850, 6000}, {5500, 2850},
                                            {5500, 9000}, {6500, 3800}, {6500, 20000}};
    for (const auto& [reference, kelvin] : lights) {
        const double slider = wb::sliderForKelvin(reference, kelvin);
        // The round trip holds only while the slider is not at its end, where different
        // temperatures share one position. The pairs are chosen to stay inside, the closest being
        // 2850 to 6000 at about 94.
        QVERIFY(std::abs(slider) < 100);
        QVERIFY(std::abs(wb::kelvinForSlider(reference, slider) - kelvin) < 1e-6);
    }
}

void TestTools::autoBalanceNeutralisesATintedGrey()
{
    const ImageBuffer grey = filled(60, 40, 0.3f, 0.2f, 0.15f);
    // Both start at a value no result here has, so a function that left them unwritten would be
    // noticed.
    double temperature = 99;
    double tint = 99;
    wb::autoBalance(grey, temperature, tint);
    double wantedTemperature = 0;
    double wantedTint = 0;
    develop::whiteBalanceFromNeutral(0.3f, 0.2f, 0.15f, wantedTemperature, wantedTint);
    QCOMPARE(temperature, wantedTemperature);
    QCOMPARE(tint, wantedTint);
    // The grey has more red than blue and less green than their mean, so both corrections must
    // point to the negative side.
    QVERIFY(temperature < 0 && tint < 0);

    DevelopSettings s;
    s.temperature = temperature;
    s.tint = tint;
    ImageBuffer developed = grey;
    // Agreement with the picker's formula is not enough; the recipe is applied, and red and blue
    // must come within one percent of green.
    develop::applyColor(developed, s);
    const float* p = developed.pixels.data();
    QVERIFY2(std::abs(p[0] - p[1]) < 0.01f * p[1] && std::abs(p[2] - p[1]) < 0.01f * p[1],
             qPrintable(QStringLiteral("%1 %2 %3").arg(p[0]).arg(p[1]).arg(p[2])));
}

void TestTools::autoBalanceLeavesUnusablePicturesAlone_data()
{
    QTest::addColumn<ImageBuffer>("image");

    QTest::newRow("empty") << ImageBuffer();
    QTest::newRow("black") << filled(50, 50, 0, 0, 0);
    QTest::newRow("white") << filled(50, 50, 1, 1, 1);
    QTest::newRow("fifteen samples") << filled(3, 5, 0.3f, 0.2f, 0.15f);
    QTest::newRow("too dark") << filled(50, 50, 0.05f, 0.03f, 0.03f);
    QTest::newRow("too bright") << filled(50, 50, 1.0f, 0.8f, 0.6f);
    // Comparisons with a value that is not a number are false, so such samples must fail the
    // mid-tone test instead of slipping into the mean and spoiling it.
    QTest::newRow("not a number") << filled(50, 50, NAN, NAN, NAN);
}

void TestTools::autoBalanceLeavesUnusablePicturesAlone()
{
    QFETCH(ImageBuffer, image);
    double temperature = 99;
    double tint = 99;
    wb::autoBalance(image, temperature, tint);
    // Leaving the picture alone means a neutral balance of zero, written over the 99 and not
    // simply left out.
    QCOMPARE(temperature, 0.0);
    QCOMPARE(tint, 0.0);
}

// 800 wide samples every second column, 799 wide every column; samples
// outside the mid tones never count.
void TestTools::autoBalanceSamplesMidTonesOnAGrid()
{
    // Even columns hold one colour and odd columns another, so the result tells which columns were
    // read. Every third pixel of the odd rows is nearly white and has to be passed over.
    auto striped = [](int width) {
        ImageBuffer b = filled(width, 30, 0.3f, 0.2f, 0.15f);
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                float* p = b.pixels.data() + (size_t(y) * b.width + x) * 3;
                if (x % 2 == 1) {
                    p[0] = 0.1f;
                    p[1] = 0.2f;
                    p[2] = 0.4f;
                }
                if (y % 2 == 1 && x % 3 == 0) p[0] = p[1] = p[2] = 0.95f;
            }
        return b;
    };
    double wanted[2];
    develop::whiteBalanceFromNeutral(0.3f, 0.2f, 0.15f, wanted[0], wanted[1]);
    double got[2];
    // With every second column read, just the even ones count and the answer is that of their
    // colour alone.
    wb::autoBalance(striped(800), got[0], got[1]);
    QCOMPARE(got[0], wanted[0]);
    QCOMPARE(got[1], wanted[1]);

    // Every column: the mean of both colours over the mid-tone samples.
    const ImageBuffer all = striped(799);
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (size_t i = 0; i < all.pixels.size(); i += 3) {
        // The two colours have reds of 0.3 and 0.1, so this leaves out exactly the pixels set to
        // 0.95.
        if (all.pixels[i] > 0.9f) continue;
        for (int c = 0; c < 3; ++c)
            sum[c] += all.pixels[i + size_t(c)];
        ++count;
    }
    develop::whiteBalanceFromNeutral(float(sum[0] / count), float(sum[1] / count),
                                     float(sum[2] / count), wanted[0], wanted[1]);
    wb::autoBalance(all, got[0], got[1]);
    QCOMPARE(got[0], wanted[0]);
    QCOMPARE(got[1], wanted[1]);
}

BREVO_TEST_GUILESS_MAIN(TestTools)
#include "tst_tools.moc"
