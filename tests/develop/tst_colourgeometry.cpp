/*
 * Checks the colour stage and the crop geometry against numbers worked out by hand, against
 * simpler reference code, or against a second run of the same call. Qt Test runs a slot named
 * x_data before x and then calls x once for each row, which x reads back with QFETCH. Colour tests
 * push small linear buffers through develop::applyColor, often by way of colourEncoded, so that
 * expected values can be written as sRGB-encoded numbers. Geometry tests compare geometry::apply
 * with geometry::sourcePoint, using a ramp picture whose pixels carry their own position. The
 * helpers keep no state, so tests may run in any order.
 */
#include "colorstage.h"
#include "detail/colormath.h"
#include "developsettings.h"
#include "geometry.h"
#include "imagebuffer.h"
#include "skips.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

using namespace brevo;

namespace
{

using Values = QList<QPair<QString, double>>;

// Starts from default settings and changes just the named ones. A name that setValue refuses ends
// the whole run through qFatal, because a misspelt name would otherwise test the defaults and
// might pass.
DevelopSettings settingsWith(const Values& values)
{
    DevelopSettings s;
    for (const auto& [name, value] : values)
        if (!s.setValue(name, value)) qFatal("unknown setting %s", qPrintable(name));
    return s;
}

// A picture whose every value differs, with a few outside 0 … 1.
ImageBuffer varied(int w, int h)
{
    // The pattern depends on the index alone, so two calls with the same size give identical
    // pictures. Tests rely on this when they process copies and compare them.
    ImageBuffer b(w, h);
    // Each step adds 7919 mod 1237 = 497, which gives 0.447, 0.944, 0.204 and so on after the
    // first value of -0.05. The range is -0.05 to 1.186, and the pattern starts again after 1237
    // floats.
    for (size_t i = 0; i < b.pixels.size(); ++i)
        b.pixels[i] = static_cast<float>((i * 7919) % 1237) / 1000.0f - 0.05f;
    return b;
}

// Compares bits, not numbers: a NaN equals the same NaN, and 0 differs from -0. The size checks
// must come first, since memcmp reads as many floats from b as a holds.
bool sameFloats(const ImageBuffer& a, const ImageBuffer& b)
{
    return a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size() &&
           std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(float)) == 0;
}

// Holds sRGB-encoded channels, which keeps them apart from the linear floats inside an
// ImageBuffer.
struct Rgb {
    float r, g, b;
};

// One pixel given and returned as sRGB-encoded values, through the colour stage.
Rgb colourEncoded(const DevelopSettings& s, Rgb in)
{
    ImageBuffer b(1, 1);
    // The stage works on linear values, so the input is decoded before it and the result encoded
    // after it. Tests of linear behaviour, such as gains, fill a buffer themselves instead.
    b.pixels = {srgbDecode(in.r), srgbDecode(in.g), srgbDecode(in.b)};
    develop::applyColor(b, s);
    return {srgbEncode(b.pixels[0]), srgbEncode(b.pixels[1]), srgbEncode(b.pixels[2])};
}

// The tolerance is inclusive. A NaN on either side makes the comparison false, so a NaN result
// fails a plain near check.
bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

QString describe(Rgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.r).arg(c.g).arg(c.b);
}

// This is a macro because QVERIFY2 returns from the function it stands in; inside a helper
// function it would leave the helper and let the test carry on. The argument actual is evaluated
// several times, so pass a variable rather than a call.
#define COMPARE_RGB(actual, er, eg, eb, tolerance)                                                 \
    QVERIFY2(near((actual).r, er, tolerance) && near((actual).g, eg, tolerance) &&                 \
                 near((actual).b, eb, tolerance),                                                  \
             qPrintable(describe(actual)))

// Rows follow each other without padding, three floats to a pixel. The cast makes the product a
// size_t before it can overflow an int. Coordinates are not checked, and the pointer lasts only as
// long as the buffer's storage.
const float* pixelAt(const ImageBuffer& b, int x, int y)
{
    return b.pixels.data() + (static_cast<size_t>(y) * b.width + x) * 3;
}

// Red tells the source column and green and blue the row: the value at pixel
// centre x is (x + 0.5) / width, so a bilinear sample reads back its own coordinate.
ImageBuffer ramp(int w, int h)
{
    ImageBuffer b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = b.pixels.data() + (static_cast<size_t>(y) * w + x) * 3;
            // With w = 160, column 20 stores 20.5 / 160 = 0.128125, and a test multiplies by 160
            // to get 20.5 back. Blue repeats the row so that a shift of blue alone can be measured
            // against green.
            p[0] = static_cast<float>((x + 0.5) / w);
            p[1] = static_cast<float>((y + 0.5) / h);
            p[2] = p[1];
        }
    return b;
}

// Applies the change to default crop settings and returns the result, so that a table row can
// state a crop in a single expression.
CropSettings cropWith(std::function<void(CropSettings&)> change)
{
    CropSettings c;
    change(c);
    return c;
}

} // namespace

// Rows of test data are stored by meta type, so both types are declared here, at global scope and
// ahead of the class that uses them as columns.
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(CropSettings)

class ColourGeometryTest : public QObject
{
    Q_OBJECT

  private slots:
    // ---- colour

    void transferTablesFollowThePowerFunctions_data()
    {
        QTest::addColumn<bool>("encode");
        QTest::newRow("encode") << true;
        QTest::newRow("decode") << false;
    }
    void transferTablesFollowThePowerFunctions()
    {
        QFETCH(bool, encode);
        const TransferTable& table = encode ? srgbEncodeTable() : srgbDecodeTable();
        // The reference is the piecewise sRGB formula in double precision: a straight line near
        // zero and a power curve above it. The table under test is measured against this, not
        // against srgbEncode or srgbDecode.
        const auto precise = [encode](double v) {
            if (encode) return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // Every 16-bit input, then values above 1 as effects leave them, there
        // relative to the value.
        double worst = 0;
        // Up to 1 the error is absolute, and the limit checked below is one 16-bit step, 1 / 65535
        // or about 0.000015.
        for (int i = 0; i <= 65535; ++i) {
            const float x = static_cast<float>(i) / 65535.0f;
            worst = std::max(worst, std::abs(table(x) - precise(x)));
        }
        // Growing x by a factor of 1.0001 spreads about 46,000 samples evenly in ratio from 1 to
        // 100. The error is divided by the expected value because decoding turns inputs of this
        // size into far larger numbers, where an absolute limit would mean little.
        for (float x = 1.0f; x < 100.0f; x *= 1.0001f)
            worst = std::max(worst, std::abs(table(x) - precise(x)) / precise(x));
        // The failure text gives the worst error multiplied by 65535, so it reads in 16-bit steps.
        QVERIFY2(worst <= 1.0 / 65535.0, qPrintable(QString::number(worst * 65535.0)));

        // One million lies far beyond the sweep above, and there the table has to agree with the
        // direct function. Negative input gives 0, and NaN stays NaN instead of turning into a
        // number.
        const float exact = encode ? srgbEncode(1e6f) : srgbDecode(1e6f);
        QCOMPARE(table(1e6f), exact);
        QCOMPARE(table(-0.25f), 0.0f);
        QVERIFY(std::isnan(table(std::numeric_limits<float>::quiet_NaN())));
    }

    void transferTablesGiveTheSameValuesInBulk_data()
    {
        QTest::addColumn<bool>("encode");
        QTest::newRow("encode") << true;
        QTest::newRow("decode") << false;
    }
    // Bulk conversion runs in vector lanes, one value at a time in scalar code:
    // both give the same bits for every value, in range or not.
    void transferTablesGiveTheSameValuesInBulk()
    {
        QFETCH(bool, encode);
        const TransferTable& table = encode ? srgbEncodeTable() : srgbDecodeTable();
        std::vector<float> in;
        for (int i = 0; i <= 65535; ++i)
            in.push_back(static_cast<float>(i) / 65535.0f);
        // Each odd value goes in at a third of the current length, so all six end up side by side
        // near index 21845, surrounded by ordinary values. Vector lanes then have to handle
        // in-range and out-of-range input together.
        for (const float odd : {-0.25f, 1e-12f, 3.0f, 200.0f, 1e6f,
                                std::numeric_limits<float>::infinity()})
            in.insert(in.begin() + static_cast<long>(in.size() / 3), odd);
        // The list now has 65536 + 6 + 1 = 65543 values. Lanes of 4 leave 3 over and lanes of 8
        // leave 7, so the handling of the remainder is tested too.
        in.push_back(0.7f); // a count that no vector width divides
        std::vector<float> out(in.size());
        table.apply(in.data(), out.data(), in.size());
        // The overload with one pointer converts in place and has to match the version with
        // separate input and output.
        std::vector<float> inPlace = in;
        table.apply(inPlace.data(), inPlace.size());
        for (size_t i = 0; i < in.size(); ++i) {
            // The single-value call is the reference. memcmp is needed because QCOMPARE allows
            // floats a small difference, and nine significant digits in the message are enough to
            // identify a float exactly.
            const float one = table(in[i]);
            QVERIFY2(std::memcmp(&one, &out[i], sizeof(float)) == 0,
                     qPrintable(QString::number(in[i], 'g', 9)));
            QVERIFY2(std::memcmp(&one, &inPlace[i], sizeof(float)) == 0,
                     qPrintable(QString::number(in[i], 'g', 9)));
        }
    }

    void defaultColourLeavesEveryValue()
    {
        // Sharpening, grain, vignette and straightening are not part of the colour stage, so
        // changing them must leave colorIsDefault true.
        DevelopSettings s = settingsWith({{"sharpening", 40}, {"grain", 20}, {"vignette", -30}});
        s.crop.straighten = 5;
        QVERIFY(s.colorIsDefault());
        ImageBuffer b = varied(37, 70);
        // A NaN that survives shows that default settings pass the pixels through untouched. With
        // colour settings active the stage brings NaN into 0 … 1, as outputStaysInRange checks.
        b.pixels[4] = std::numeric_limits<float>::quiet_NaN();
        const ImageBuffer before = b;
        develop::applyColor(b, s);
        QVERIFY(sameFloats(b, before));

        // Exposure is set here so that the empty buffer meets active settings instead of the
        // default case above.
        ImageBuffer empty;
        develop::applyColor(empty, settingsWith({{"exposure", 1}}));
        QVERIFY(empty.pixels.empty());
    }

    void gains_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        // The three columns are factors on linear red, green and blue. Weighted by luma they give
        // 0.2126 · 1.4327 + 0.7152 · 0.9135 + 0.0722 · 0.5825 = 1.0, so warming a grey leaves its
        // brightness alone.
        QTest::newRow("temperature 100")
            << Values{{"temperature", 100}} << 1.4327 << 0.9135 << 0.5825;
        QTest::newRow("exposure 1") << Values{{"exposure", 1}} << 2.0 << 2.0 << 2.0;
        // The two settings multiply: each factor is twice that of temperature 100 alone, for
        // example 2 · 1.4327 = 2.8654.
        QTest::newRow("temperature 100, exposure 1")
            << Values{{"temperature", 100}, {"exposure", 1}} << 2.8654 << 1.8270 << 1.1650;
    }

    void gains()
    {
        QFETCH(Values, values);
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        ImageBuffer b(1, 1);
        // The input is low enough that the largest result, 0.18 · 2.8654 = 0.516, stays under 1.
        // Clipping therefore cannot hide a wrong factor.
        b.pixels = {0.18f, 0.18f, 0.18f};
        develop::applyColor(b, settingsWith(values));
        QVERIFY2(near(b.pixels[0] / 0.18, red, 0.0005), qPrintable(QString::number(b.pixels[0])));
        QVERIFY2(near(b.pixels[1] / 0.18, green, 0.0005), qPrintable(QString::number(b.pixels[1])));
        QVERIFY2(near(b.pixels[2] / 0.18, blue, 0.0005), qPrintable(QString::number(b.pixels[2])));
        // White balance keeps the luma of a grey; exposure scales it.
        const double luma = 0.2126 * b.pixels[0] + 0.7152 * b.pixels[1] + 0.0722 * b.pixels[2];
        // One unit of exposure doubles the light, so exposure 1 expects a luma of 0.36 and the row
        // without exposure expects 0.18.
        QVERIFY(near(luma, 0.18 * std::exp2(settingsWith(values).exposure), 0.0002));
    }

    void greyTones_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<float>("in");
        QTest::addColumn<float>("out");
        // The blacks rows fit (v - 0.1) / 0.9 held at 0: an input of 0.55 gives 0.45 / 0.9 = 0.5,
        // while 0.1 and anything darker end at 0.
        QTest::newRow("blacks -100 at 0.09") << Values{{"blacks", -100}} << 0.09f << 0.0f;
        QTest::newRow("blacks -100 at 0.1") << Values{{"blacks", -100}} << 0.1f << 0.0f;
        QTest::newRow("blacks -100 at 0.55") << Values{{"blacks", -100}} << 0.55f << 0.5f;
        // The whites rows fit v / 0.75 held at 1: 0.3 gives 0.4, 0.75 just reaches 1, and 0.9
        // would give 1.2 and is cut.
        QTest::newRow("whites 100 at 0.75") << Values{{"whites", 100}} << 0.75f << 1.0f;
        QTest::newRow("whites 100 at 0.9") << Values{{"whites", 100}} << 0.9f << 1.0f;
        QTest::newRow("whites 100 at 0.3") << Values{{"whites", 100}} << 0.3f << 0.4f;
        // Contrast turns about 0.5, which stays put. At 100 the lower half fits 0.5 · (2v)², so
        // 0.25 gives 0.125. At -100 the exponent is 0.5, giving 0.353553, and 0.75 mirrors that as
        // 1 - 0.353553 = 0.646447.
        QTest::newRow("contrast 100 at 0.5") << Values{{"contrast", 100}} << 0.5f << 0.5f;
        QTest::newRow("contrast 100 at 0.25") << Values{{"contrast", 100}} << 0.25f << 0.125f;
        QTest::newRow("contrast -100 at 0.5") << Values{{"contrast", -100}} << 0.5f << 0.5f;
        QTest::newRow("contrast -100 at 0.25") << Values{{"contrast", -100}} << 0.25f << 0.353553f;
        QTest::newRow("contrast -100 at 0.75") << Values{{"contrast", -100}} << 0.75f << 0.646447f;
        QTest::newRow("shadows 100 at 0.25") << Values{{"shadows", 100}} << 0.25f << 0.475f;
        QTest::newRow("highlights 100 at 0.5") << Values{{"highlights", 100}} << 0.5f << 0.7f;
        QTest::newRow("highlights -100 at 0.8") << Values{{"highlights", -100}} << 0.8f << 0.64f;
        // Encoding 2.0 gives about 1.3533. The row below expects 0.25 off and the part above 1
        // halved, 1.3533 - 0.25 - 0.1766 = 0.9266. That is under 1, so highlight detail comes back
        // instead of clipping to white.
        const float bright = srgbEncode(2.0f); // above 1 once encoded
        QTest::newRow("highlights -100 above white")
            << Values{{"highlights", -100}} << bright << bright - 0.25f - (bright - 1.0f) * 0.5f;
        QTest::newRow("paraShadows 100 at 0.125")
            << Values{{"paraShadows", 100}} << 0.125f << 0.195f;
        QTest::newRow("global grading brightness 100")
            << Values{{"cgGlobalLum", 100}} << 0.5f << 0.75f;
        // The empty list of values is the signal for greyTones to set a profile name instead of a
        // number.
        QTest::newRow("unknown profile") << Values{} << 0.3f << 0.3f;
    }

    // Encoded grey in, encoded grey out.
    void greyTones()
    {
        QFETCH(Values, values);
        QFETCH(float, in);
        QFETCH(float, out);
        DevelopSettings s = settingsWith(values);
        // Only the unknown profile row has no values. A name the stage does not know must change
        // nothing, neither failing nor picking another profile.
        if (values.isEmpty()) s.profile = QStringLiteral("sepia");
        const Rgb c = colourEncoded(s, {in, in, in});
        COMPARE_RGB(c, out, out, out, 0.0002);
    }

    void profileOffsets_data()
    {
        QTest::addColumn<double>("contrast");
        QTest::addColumn<double>("sum");
        // The sum column is the contrast that the profile and the user's setting make together: 0
        // - 35 = -35. In the second row -80 - 35 = -115 is held at the range end of -100.
        QTest::newRow("flat alone") << 0.0 << -35.0;
        QTest::newRow("sum stops at the range") << -80.0 << -100.0;
    }

    void profileOffsets()
    {
        QFETCH(double, contrast);
        QFETCH(double, sum);
        ImageBuffer flat = varied(9, 8);
        ImageBuffer manual = flat;
        DevelopSettings s;
        s.profile = QStringLiteral("flat");
        s.contrast = contrast;
        develop::applyColor(flat, s);
        QCOMPARE(s.contrast, contrast); // the caller's settings stay
        // The second buffer gets the profile's offsets as ordinary settings, with contrast already
        // summed. Equal bits mean that a profile is nothing more than additions to the settings;
        // changing an offset of the flat profile means changing this list.
        develop::applyColor(manual, settingsWith({{"contrast", sum},
                                                  {"highlights", -12},
                                                  {"shadows", 8},
                                                  {"whites", -6},
                                                  {"blacks", 10},
                                                  {"saturation", -15}}));
        QVERIFY(sameFloats(flat, manual));
    }

    void neutralPixelsStayNeutral()
    {
        DevelopSettings s = settingsWith({{"saturation", 60},
                                          {"vibrance", -40},
                                          {"calRedHue", 70},
                                          {"calGreenSat", -50},
                                          {"calBlueHue", -30},
                                          {"calBlueSat", 40}});
        // The same change in each band means that no hue escapes it, and a grey still has to come
        // through unaltered, even with a luminance shift in the mixer.
        for (HslBand& band : s.mixer)
            band = {50, 80, -60};
        const Rgb grey = colourEncoded(s, {0.4f, 0.4f, 0.4f});
        COMPARE_RGB(grey, 0.4, 0.4, 0.4, 0.0002);
        // The same settings must visibly move a coloured pixel; otherwise the grey check would
        // also pass for a stage that does nothing.
        const Rgb colour = colourEncoded(s, {0.6f, 0.4f, 0.3f});
        QVERIFY(!near(colour.r, 0.6, 0.01));
    }

    void colourSteps_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<int>("band");                 // mixer band changed, or −1
        QTest::addColumn<QList<double>>("bandValues"); // hue, saturation, luminance
        QTest::addColumn<QList<double>>("in");
        QTest::addColumn<QList<double>>("out");
        const QList<double> red{0.8, 0.2, 0.2};
        const QList<double> none;
        const QList<double> desaturate{0, -100, 0};
        // Without saturation the colour falls to the middle of its largest and smallest channel,
        // (0.8 + 0.2) / 2 = 0.5, not to its luma.
        QTest::newRow("red band desaturated")
            << Values{} << 0 << desaturate << red << QList<double>{0.5, 0.5, 0.5};
        // Hue 340° lies halfway between magenta and red.
        QTest::newRow("magenta-red blend")
            << Values{} << 0 << desaturate << QList<double>{0.8, 0.2, 0.4}
            << QList<double>{0.65, 0.35, 0.45};
        QTest::newRow("other band leaves red") << Values{} << 3 << desaturate << red << red;
        // The luma of the input is 0.4 + 0.2 · 0.2126 = 0.44252. Saturation 100 doubles each
        // channel's distance from it: 0.44252 + 2 · 0.15748 = 0.75748 for red and 0.44252 - 2 ·
        // 0.04252 = 0.35748 for the others.
        QTest::newRow("saturation 100")
            << Values{{"saturation", 100}} << -1 << none << QList<double>{0.6, 0.4, 0.4}
            << QList<double>{0.75748, 0.35748, 0.35748};
        // Vibrance stretches the same distances from luma by 5/3 instead of 2. That equals 1 + (1
        // - 1/3), where 1/3 is (max - min) / max of the input.
        QTest::newRow("vibrance 100")
            << Values{{"vibrance", 100}} << -1 << none << QList<double>{0.6, 0.4, 0.4}
            << QList<double>{0.44252 + 0.15748 * 5.0 / 3.0, 0.44252 - 0.04252 * 5.0 / 3.0,
                             0.44252 - 0.04252 * 5.0 / 3.0};
        // The shift is 0.4 times pure red minus its own luma: 1 - 0.2126 = 0.7874 for red and
        // -0.2126 for the others. The weighted sum of these is 0, so grading colours the grey to
        // (0.81496, 0.41496, 0.41496) and keeps its luma.
        QTest::newRow("red grading on grey")
            << Values{{"cgGlobalSat", 100}} << -1 << none << QList<double>{0.5, 0.5, 0.5}
            << QList<double>{0.5 + 0.4 * 0.7874, 0.5 - 0.4 * 0.2126, 0.5 - 0.4 * 0.2126};
        // Green rises to the midpoint of 0.2 and 0.8, which is a hue of 30°. Largest and smallest
        // channel stay the same, so only the hue has turned.
        QTest::newRow("red band turned toward orange")
            << Values{} << 0 << QList<double>{100, 0, 0} << red << QList<double>{0.8, 0.5, 0.2};
        // Lightness, the middle of largest and smallest channel, goes from 0.5 to 0.75. The
        // channels draw closer together because HSL saturation stays at 0.6: 0.3 / (1 - 0.5).
        QTest::newRow("red band brightened")
            << Values{} << 0 << QList<double>{0, 0, 100} << red << QList<double>{0.9, 0.6, 0.6};
        // This is about 0.907 of the shift that global grading gives the same grey, so even mid
        // grey does not take midtone grading in full.
        QTest::newRow("midtone grading on mid grey")
            << Values{{"cgMidSat", 100}} << -1 << none << QList<double>{0.5, 0.5, 0.5}
            << QList<double>{0.785605, 0.422886, 0.422886};
        // With balance at 100 mid grey takes about three quarters of the full shift from highlight
        // grading.
        QTest::newRow("highlight grading moved by balance")
            << Values{{"cgHighSat", 100}, {"cgBalance", 100}} << -1 << none
            << QList<double>{0.5, 0.5, 0.5} << QList<double>{0.736330, 0.436190, 0.436190};
        // The setting is a number used as a switch. At 0.5 it is on and each channel becomes the
        // luma 0.44252; at 0.49, in the next row, it is off and saturation acts as if it were not
        // set.
        QTest::newRow("black and white")
            << Values{{"blackWhite", 0.5}} << -1 << none << QList<double>{0.6, 0.4, 0.4}
            << QList<double>{0.44252, 0.44252, 0.44252};
        QTest::newRow("black and white below the threshold")
            << Values{{"blackWhite", 0.49}, {"saturation", 100}} << -1 << none
            << QList<double>{0.6, 0.4, 0.4} << QList<double>{0.75748, 0.35748, 0.35748};
    }

    void colourSteps()
    {
        QFETCH(Values, values);
        QFETCH(int, band);
        QFETCH(QList<double>, bandValues);
        QFETCH(QList<double>, in);
        QFETCH(QList<double>, out);
        DevelopSettings s = settingsWith(values);
        // Rows with band -1 leave bandValues empty, so the list may be indexed only inside this
        // condition.
        if (band >= 0)
            s.mixer[static_cast<size_t>(band)] = {bandValues[0], bandValues[1], bandValues[2]};
        const Rgb c = colourEncoded(
            s, {static_cast<float>(in[0]), static_cast<float>(in[1]), static_cast<float>(in[2])});
        COMPARE_RGB(c, out[0], out[1], out[2], 0.0003);
    }

    void grayscaleStillTakesGrading()
    {
        const Rgb c = colourEncoded(settingsWith({{"blackWhite", 1}, {"cgGlobalSat", 50}}),
                                    {0.2f, 0.7f, 0.3f});
        // Red standing above green shows that grading colours the picture after the conversion to
        // grey. Green and blue agree although they went in as 0.7 and 0.3, so nothing of the input
        // colour is left.
        QVERIFY(c.r > c.g + 0.05);
        QVERIFY(near(c.g, c.b, 0.0002));
    }

    void calibration()
    {
        // A primary without chroma falls to the mean of the other two columns.
        ImageBuffer b(1, 1);
        // These values are linear, as applyColor takes them, and are not passed through the sRGB
        // helpers.
        b.pixels = {0.5f, 0.0f, 0.0f};
        develop::applyColor(b, settingsWith({{"calRedSat", -100}}));
        // The shares 5/9, 2/9 and 2/9 add up to 1, so the red light is spread over the channels
        // without loss: 0.5 becomes 0.2778, 0.1111 and 0.1111.
        QVERIFY(near(b.pixels[0], 0.5 * 5.0 / 9.0, 0.0001));
        QVERIFY(near(b.pixels[1], 0.5 * 2.0 / 9.0, 0.0001));
        QVERIFY(near(b.pixels[2], 0.5 * 2.0 / 9.0, 0.0001));

        // A positive red hue turns red toward green, away from blue.
        b.pixels = {0.5f, 0.0f, 0.0f};
        // applyColor overwrites its buffer, which is why the pixel is set again before this second
        // call.
        develop::applyColor(b, settingsWith({{"calRedHue", 100}}));
        QVERIFY(b.pixels[1] > 0.1f);
        QCOMPARE(b.pixels[2], 0.0f);
    }

    void shadowTint()
    {
        const Rgb c = colourEncoded(settingsWith({{"calShadowTint", 100}}), {0.2f, 0.2f, 0.2f});
        // The weight falls with the square of the distance to white: (1 - 0.2)² · 0.25 = 0.16. The
        // grey becomes 0.216 in red and blue and 0.168 in green. For white the weight is 0, so the
        // check below expects no change.
        const double u = 0.8 * 0.8 * 0.25;
        COMPARE_RGB(c, 0.2 * (1 + u / 2), 0.2 * (1 - u), 0.2 * (1 + u / 2), 0.0002);
        const Rgb white = colourEncoded(settingsWith({{"calShadowTint", 100}}), {1, 1, 1});
        COMPARE_RGB(white, 1, 1, 1, 0.0002);
    }

    void outputStaysInRange()
    {
        DevelopSettings s = settingsWith({{"exposure", 5},
                                          {"highlights", -100},
                                          {"shadows", 100},
                                          {"calShadowTint", -100},
                                          {"calGreenHue", 100},
                                          {"cgShadowLum", 100},
                                          {"cgHighSat", 100},
                                          {"vibrance", 100},
                                          {"saturation", 100}});
        s.mixer[2] = {100, 100, 100};
        ImageBuffer b = varied(11, 6);
        // These go into every fifth float, indices 0 to 25. Each lands in a different pixel, and
        // each channel is hit twice.
        const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             -3.0f,
                             1e30f,
                             40.0f};
        for (size_t i = 0; i < std::size(odd); ++i)
            b.pixels[i * 5] = odd[i];
        develop::applyColor(b, s);
        // The test is written as two positive comparisons so that a NaN left in the buffer fails
        // it as well.
        for (float v : b.pixels)
            QVERIFY2(v >= 0.0f && v <= 1.0f, qPrintable(QString::number(v)));
    }

    void whiteBalanceFromNeutral_data()
    {
        QTest::addColumn<float>("r");
        QTest::addColumn<float>("g");
        QTest::addColumn<float>("b");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<double>("tint");
        QTest::newRow("grey") << 0.5f << 0.5f << 0.5f << 0.0 << 0.0;
        QTest::newRow("cyan") << 0.4f << 0.5f << 0.5f << 24.79 << 37.19;
        // The blue cast needs more than the range allows, so temperature stops at 100 while tint
        // keeps its own value.
        QTest::newRow("clamped") << 0.2f << 0.4f << 0.6f << 100.0 << 47.95;
        // Black has no colour ratio to balance, and NaN has none either. Both must give the
        // neutral pair 0, 0.
        QTest::newRow("black") << 0.0f << 0.0f << 0.0f << 0.0 << 0.0;
        QTest::newRow("not a number")
            << std::numeric_limits<float>::quiet_NaN() << 0.0f << 0.0f << 0.0 << 0.0;
    }

    void whiteBalanceFromNeutral()
    {
        QFETCH(float, r);
        QFETCH(float, g);
        QFETCH(float, b);
        QFETCH(double, temperature);
        QFETCH(double, tint);
        // Starting at -1, which no row expects, exposes a path that returns without writing its
        // results.
        double t = -1;
        double u = -1;
        develop::whiteBalanceFromNeutral(r, g, b, t, u);
        QVERIFY2(near(t, temperature, 0.01), qPrintable(QString::number(t)));
        QVERIFY2(near(u, tint, 0.01), qPrintable(QString::number(u)));

        // Within range, the stage turns the picked colour grey.
        if (std::abs(t) < 100 && std::abs(u) < 100 && r > 0) {
            ImageBuffer picked(1, 1);
            picked.pixels = {r, g, b};
            develop::applyColor(picked, settingsWith({{"temperature", t}, {"tint", u}}));
            QVERIFY(near(picked.pixels[0], picked.pixels[1], 0.0001));
            QVERIFY(near(picked.pixels[2], picked.pixels[1], 0.0001));
        }
    }

    void parametricAndMasterCurve()
    {
        const DevelopSettings s = settingsWith({{"paraShadows", 100}});
        // This is the same point as the paraShadows row in greyTones, but called directly in
        // double precision, so the tolerance can be far tighter than through a float pixel.
        QVERIFY(near(develop::parametricCurve(s, 0.125), 0.195, 1e-12));
        QCOMPARE(develop::parametricCurve(s, 0.0), 0.0);
        QCOMPARE(develop::parametricCurve(s, 1.0), 1.0);
        QCOMPARE(develop::parametricCurve(s, 0.6), 0.6); // beyond the region's reach

        DevelopSettings curved = s;
        // The end points are away from 0 and 1 so that a missing master curve shows at both ends.
        // The loop below fixes the order: the parametric curve first, the master curve on its
        // result.
        curved.curveRgb.setPoints({{0, 0.1}, {0.5, 0.7}, {1, 0.9}});
        for (double x : {0.0, 0.1, 0.125, 0.3, 0.8, 1.0})
            QCOMPARE(develop::toneCurveAt(curved, x),
                     curved.curveRgb.evaluate(develop::parametricCurve(curved, x)));
        // Input outside 0 … 1 is held at the nearer end before the curves are read.
        QCOMPARE(develop::toneCurveAt(curved, -2), curved.curveRgb.evaluate(0));
        QCOMPARE(develop::toneCurveAt(curved, 7), curved.curveRgb.evaluate(1));
        // The editor's curve leaves out contrast, levels and profile.
        curved.contrast = 80;
        curved.profile = QStringLiteral("vivid");
        QCOMPARE(develop::toneCurveAt(curved, 0.3),
                 curved.curveRgb.evaluate(develop::parametricCurve(curved, 0.3)));
    }

    void channelCurvesFollowMaster()
    {
        DevelopSettings s;
        s.curveRgb.setPoints({{0, 0}, {0.5, 0.6}, {1, 1}});
        s.curveBlue.setPoints({{0, 0.2}, {1, 1}});
        const Rgb c = colourEncoded(s, {0.5f, 0.5f, 0.5f});
        // The master takes 0.5 to 0.6 in all channels, and the blue curve is then read at 0.6. In
        // the opposite order blue would be the master read at the blue curve's value for 0.5.
        COMPARE_RGB(c, 0.6, 0.6, s.curveBlue.evaluate(0.6), 0.0003);
    }

    void colourIsSameOnAnyThreadCount()
    {
        DevelopSettings s = settingsWith({{"exposure", 0.7},
                                          {"temperature", -30},
                                          {"contrast", 25},
                                          {"shadows", 40},
                                          {"calRedHue", 20},
                                          {"cgMidSat", 40},
                                          {"cgMidHue", 200},
                                          {"vibrance", 30}});
        s.mixer[4] = {20, -30, 10};
        s.profile = QStringLiteral("landscape");
        // 131 rows do not divide evenly among 8 threads (16 each with 3 left over), so the parts
        // differ in size and the bits still have to match.
        ImageBuffer one = varied(53, 131);
        ImageBuffer eight = one;
        develop::applyColor(one, s, 1);
        develop::applyColor(eight, s, 8);
        QVERIFY(sameFloats(one, eight));
    }

    // ---- geometry

    void straightenScaleAndOutputSize()
    {
        // The turned frame has to fit inside the picture on both axes. Height allows 3000 / (4000
        // · sin 10° + 3000 · cos 10°) = 0.82214 and width allows 0.8968; the smaller one counts.
        QVERIFY(near(geometry::straightenScale(4000, 3000, 10), 0.82214, 0.00001));
        QCOMPARE(geometry::straightenScale(4000, 3000, -10),
                 geometry::straightenScale(4000, 3000, 10));
        QCOMPARE(geometry::straightenScale(4000, 3000, 0), 1.0);
        // With no width there is nothing to fit, and the answer is the neutral scale 1.
        QCOMPARE(geometry::straightenScale(0, 3000, 10), 1.0);

        CropSettings c;
        c.straighten = 10;
        // Each side is scaled and rounded to the nearest pixel: 4000 · 0.82214 = 3288.6 gives 3289
        // and 3000 · 0.82214 = 2466.4 gives 2466.
        QCOMPARE(geometry::outputSize(QSize(4000, 3000), c), QSize(3289, 2466));
        QCOMPARE(geometry::outputSize(QSize(4000, 3000), CropSettings()), QSize(4000, 3000));
        // (-1, -1) is what a default QSize holds, the mark for an invalid size.
        QCOMPARE(geometry::outputSize(QSize(0, 3000), c), QSize(-1, -1));
        // The rectangle covers 400 · 0.82214 · 0.0011 = 0.36 pixels, which would round to 0. A
        // side never falls below one pixel, and apply has to follow the same rule as outputSize.
        c.rect = QRectF(0.5, 0.5, 0.0011, 0.0011);
        QCOMPARE(geometry::outputSize(QSize(400, 300), c), QSize(1, 1));
        const ImageBuffer tiny = geometry::apply(varied(40, 30), c, 0);
        QCOMPARE(tiny.width, 1);
        QCOMPARE(tiny.height, 1);
    }

    void flipsAndCropAreExact_data()
    {
        QTest::addColumn<bool>("flipH");
        QTest::addColumn<bool>("flipV");
        QTest::newRow("left-right") << true << false;
        QTest::newRow("top-bottom") << false << true;
        QTest::newRow("both") << true << true;
    }

    void flipsAndCropAreExact()
    {
        QFETCH(bool, flipH);
        QFETCH(bool, flipV);
        // The odd width has a middle column that stays in place and the even height has no middle
        // row, so an index off by one shows up in either direction.
        const ImageBuffer source = varied(41, 30);
        CropSettings c;
        c.flipH = flipH;
        c.flipV = flipV;
        const ImageBuffer out = geometry::apply(source, c, 0);
        QCOMPARE(out.width, 41);
        QCOMPARE(out.height, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 41; ++x) {
                // The output is compared bit for bit with the mirrored source pixel, so a plain
                // flip must copy and not interpolate.
                const float* s = pixelAt(source, flipH ? 40 - x : x, flipV ? 29 - y : y);
                QVERIFY(std::memcmp(pixelAt(out, x, y), s, 3 * sizeof(float)) == 0);
            }
    }

    void cropRectangleIsExact()
    {
        const ImageBuffer source = varied(400, 300);
        CropSettings c;
        // The rectangle falls on whole pixels: it starts at column 100 and row 75 and measures 200
        // by 150. That makes an exact copy possible, checked below one row of 600 floats at a
        // time.
        c.rect = QRectF(0.25, 0.25, 0.5, 0.5);
        const ImageBuffer out = geometry::apply(source, c, 0);
        QCOMPARE(out.width, 200);
        QCOMPARE(out.height, 150);
        for (int y = 0; y < 150; ++y)
            QVERIFY(std::memcmp(pixelAt(out, 0, y), pixelAt(source, 100, y + 75),
                                200 * 3 * sizeof(float)) == 0);
    }

    void identityOnlyReduces()
    {
        const ImageBuffer source = varied(400, 300);
        // The last argument of apply limits the longer side. With nothing to warp the result has
        // to match scaledToFit exactly; 0 means no limit, and a limit above the size does not
        // enlarge.
        QVERIFY(sameFloats(geometry::apply(source, CropSettings(), 100), source.scaledToFit(100)));
        QVERIFY(sameFloats(geometry::apply(source, CropSettings(), 0), source));
        QVERIFY(sameFloats(geometry::apply(source, CropSettings(), 1000), source));
        QVERIFY(geometry::apply(ImageBuffer(), c10(), 0).pixels.empty());
    }

    void reducedOutputKeepsAspect()
    {
        CropSettings c = c10();
        const ImageBuffer out = geometry::apply(varied(400, 300), c, 100);
        const QSize full = geometry::outputSize(QSize(400, 300), c);
        QCOMPARE(out.width, 100);
        // The full size is 329 by 247, so the reduced height is 100 · 247 / 329 = 75.08, rounded
        // to 75. The ratio comes from the cropped size and not from the source's 4:3.
        QCOMPARE(out.height, static_cast<int>(std::lround(100.0 * full.height() / full.width())));
    }

    void autoScale_data()
    {
        QTest::addColumn<CropSettings>("crop");
        QTest::addColumn<double>("scale");
        // Perspective at full strength needs 1.35 times magnification so that no empty border
        // shows, the same for either sign and either axis.
        QTest::newRow("vertical 100") << cropWith([](CropSettings& c) { c.vert = 100; }) << 1.35;
        QTest::newRow("vertical -100") << cropWith([](CropSettings& c) { c.vert = -100; }) << 1.35;
        QTest::newRow("horizontal 100") << cropWith([](CropSettings& c) { c.horiz = 100; }) << 1.35;
        QTest::newRow("zoom 150") << cropWith([](CropSettings& c) { c.zoom = 150; }) << 1.5;
        // Shifting the colour channels does not enlarge the picture, and neither does distortion
        // in the positive direction.
        QTest::newRow("chromatic aberration only")
            << cropWith([](CropSettings& c) { c.caR = 50; }) << 1.0;
        QTest::newRow("distortion 100") << cropWith([](CropSettings& c) { c.dist = 100; }) << 1.0;
    }

    void autoScale()
    {
        QFETCH(CropSettings, crop);
        QFETCH(double, scale);
        // These crops keep the whole rectangle and do not straighten, so the span of the source
        // they show is one over the magnification.
        const double z = 1.0 / geometry::croppedSpanOfSource(QSize(400, 300), crop);
        QVERIFY2(near(z, scale, 1e-6), qPrintable(QString::number(z, 'g', 12)));
    }

    void distortionCorrectionMagnifies()
    {
        CropSettings c;
        c.dist = -100; // pushes the frame's edges out of the straightened frame
        const QSize size(400, 300);
        const double z = 1.0 / geometry::croppedSpanOfSource(size, c);
        QVERIFY(z > 1.1 && z < 6);
        const QPointF edge = geometry::sourcePoint(size, c, QPointF(1, 0.5));
        // Magnification first brings the edge to 0.5 / z from the centre. The distortion then
        // multiplies this by 1 + 0.25 / z², a term that shrinks with the square of the distance.
        // The move is along the radius, so y stays at 0.5.
        QVERIFY(near(edge.x(), 0.5 + 0.5 * (1 + 0.25 / (z * z)) / z, 1e-9));
        QCOMPARE(edge.y(), 0.5);
        // The corner, which is pushed furthest, lands on the frame's corner.
        const QPointF corner = geometry::sourcePoint(size, c, QPointF(1, 1));
        // Together the checks ask for the smallest magnification that works: the corner may not
        // leave the frame, yet it must touch it on at least one axis.
        QVERIFY(corner.x() <= 1.0 + 1e-6 && corner.y() <= 1.0 + 1e-6);
        QVERIFY(std::max(corner.x(), corner.y()) > 1.0 - 1e-6);
    }

    void croppedSpan()
    {
        CropSettings c;
        c.straighten = 10;
        c.rect = QRectF(0.1, 0.2, 0.5, 0.3);
        const double s = geometry::straightenScale(400, 300, 10);
        // The span is measured across the width: 0.82214 · 0.5 = 0.41107. The rectangle's height
        // of 0.3 plays no part.
        QVERIFY(near(geometry::croppedSpanOfSource(QSize(400, 300), c), s * 0.5, 1e-12));
        QCOMPARE(geometry::croppedSpanOfSource(QSize(0, 0), c), 1.0);
    }

    void sourcePointInvertsApply_data()
    {
        QTest::addColumn<CropSettings>("crop");
        QTest::addColumn<int>("largestSide");
        QTest::newRow("straighten") << c10() << 0;
        QTest::newRow("flips and crop") << cropWith([](CropSettings& c) {
            c.flipH = c.flipV = true;
            c.rect = QRectF(0.1, 0.3, 0.6, 0.5);
        }) << 0;
        QTest::newRow("perspective and lens") << cropWith([](CropSettings& c) {
            c.straighten = -6;
            c.vert = 40;
            c.horiz = -25;
            c.dist = 60;
            c.zoom = 110;
            c.rect = QRectF(0.05, 0, 0.9, 0.8);
        }) << 0;
        QTest::newRow("reduced") << cropWith([](CropSettings& c) {
            c.straighten = 3;
            c.vert = -70;
            c.flipH = true;
        }) << 77;
    }

    void sourcePointInvertsApply()
    {
        QFETCH(CropSettings, crop);
        QFETCH(int, largestSide);
        const QSize size(160, 120);
        const ImageBuffer out =
            geometry::apply(ramp(size.width(), size.height()), crop, largestSide);
        QVERIFY(out.width > 0 && out.height > 0);
        int checked = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                // Both functions meet at pixel centres: the output pixel's centre as a fraction of
                // the output goes into sourcePoint, which says where in the source it came from.
                const QPointF p((x + 0.5) / out.width, (y + 0.5) / out.height);
                const QPointF s = geometry::sourcePoint(size, crop, p);
                const double sx = s.x() * size.width();
                const double sy = s.y() * size.height();
                // The ramp reads back positions only between the outer pixel centres.
                if (sx < 1 || sy < 1 || sx > size.width() - 1 || sy > size.height() - 1) continue;
                const float* v = pixelAt(out, x, y);
                // The colour read from the ramp, times the size, is the position apply really
                // sampled. It has to agree with sourcePoint within a hundredth of a source pixel.
                QVERIFY2(near(v[0] * size.width(), sx, 0.01) &&
                             near(v[1] * size.height(), sy, 0.01),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                ++checked;
            }
        // Guards against a mapping that throws most points out of the frame, where the loop would
        // skip them and the test would pass without having compared much.
        QVERIFY(checked > out.width * out.height / 2);
    }

    void sourcePointFixedPoints_data()
    {
        QTest::addColumn<CropSettings>("crop");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("expected");
        const double s = geometry::straightenScale(400, 300, 10);
        // The cosine and sine of 10°, used for the expected point of the straightened frame.
        const double c = std::cos(10 * std::numbers::pi / 180);
        const double n = std::sin(10 * std::numbers::pi / 180);
        // The turn is worked out in pixels because the frame is not square: half the width, 200 ·
        // s, is rotated about (200, 150) and then divided by 400 and 300. This gives about
        // (0.9048, 0.4048).
        QTest::newRow("straightened right edge")
            << c10() << QPointF(1, 0.5) << QPointF(0.5 + s * 0.5 * c, (150 - 200 * s * n) / 300);
        const CropSettings vert = cropWith([](CropSettings& c) { c.vert = 100; });
        QTest::newRow("vertical top corner") << vert << QPointF(0, 0) << QPointF(0, 0);
        // The divisor runs from 1 at the top edge to 1.7 at the bottom, 1.35 in the middle. So the
        // top corner stays in place, while the bottom edge lies 0.5 / 1.7 = 0.294118 from the
        // centre, at 0.794118.
        QTest::newRow("vertical bottom centre")
            << vert << QPointF(0.5, 1) << QPointF(0.5, 0.794118);
        // The same divisor narrows the row sideways: 0.5 - 0.5 / 1.7 = 0.205882.
        QTest::newRow("vertical bottom corner")
            << vert << QPointF(0, 1) << QPointF(0.205882, 0.794118);
        QTest::newRow("horizontal right centre") << cropWith([](CropSettings& c) { c.horiz = 100; })
                                                 << QPointF(1, 0.5) << QPointF(0.794118, 0.5);
        // The rectangle is placed in the flipped picture: 0 becomes 0.5 inside the crop, and the
        // flip turns that into 1 - 0.5 = 0.5. Flipping within the crop first would give x = 1.
        QTest::newRow("flip and crop") << cropWith([](CropSettings& c) {
            c.flipH = true;
            c.rect = QRectF(0.5, 0.5, 0.5, 0.5);
        }) << QPointF(0, 0) << QPointF(0.5, 0.5);
        QTest::newRow("neutral") << CropSettings() << QPointF(0.2, 0.7) << QPointF(0.2, 0.7);
    }

    void sourcePointFixedPoints()
    {
        QFETCH(CropSettings, crop);
        QFETCH(QPointF, point);
        QFETCH(QPointF, expected);
        const QPointF p = geometry::sourcePoint(QSize(400, 300), crop, point);
        QVERIFY2(near(p.x(), expected.x(), 1e-5) && near(p.y(), expected.y(), 1e-5),
                 qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
    }

    void sourcePointWithoutSource()
    {
        // Without a source size the point comes back as it was, even though the crop asks for
        // straightening.
        QCOMPARE(geometry::sourcePoint(QSize(0, 300), c10(), QPointF(0.2, 0.7)), QPointF(0.2, 0.7));
    }

    void chromaticAberrationScalesRedAndBlue()
    {
        const QSize size(160, 120);
        CropSettings c;
        // Full strength scales a channel by 0.4 percent. For column 20, red is read at 80 + (20.5
        // - 80) · 1.004 = 20.262.
        c.caR = 100;
        c.caB = -100;
        const ImageBuffer out = geometry::apply(ramp(size.width(), size.height()), c, 0);
        QCOMPARE(out.width, 160);
        for (int x : {20, 50, 110, 140}) {
            const float* v = pixelAt(out, x, 20);
            // Without a warp green sits where it was; red and blue scale about the centre.
            QVERIFY(near(v[1] * 120, 20.5, 1e-3));
            QVERIFY(near(v[0] * 160 - 80, (x + 0.5 - 80) * 1.004, 1e-3));
            // Blue holds the row, so its scale is read vertically: 60 + (20.5 - 60) · 0.996 =
            // 20.658.
            QVERIFY(near(v[2] * 120 - 60, (20.5 - 60) * 0.996, 1e-3));
        }
    }

    void centeredCrop_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QRectF>("rect");
        // The aspect is width over height in pixels, while the rectangle is in fractions. A square
        // of 3000 pixels takes 0.75 of the width and leaves 0.125 on each side; the 2:1 row takes
        // 2000 of 3000 rows and leaves 1/6 above and below.
        QTest::newRow("square") << QSize(4000, 3000) << 1.0 << QRectF(0.125, 0, 0.75, 1);
        QTest::newRow("wide") << QSize(4000, 3000) << 2.0 << QRectF(0, 1.0 / 6, 1, 2.0 / 3);
        QTest::newRow("same aspect") << QSize(4000, 3000) << 4.0 / 3 << QRectF(0, 0, 1, 1);
        // Without a usable aspect or size the answer is the whole frame.
        QTest::newRow("no aspect") << QSize(4000, 3000) << 0.0 << QRectF(0, 0, 1, 1);
        QTest::newRow("no size") << QSize(0, 3000) << 1.0 << QRectF(0, 0, 1, 1);
    }

    void centeredCrop()
    {
        QFETCH(QSize, size);
        QFETCH(double, aspect);
        QFETCH(QRectF, rect);
        CropSettings c;
        c.straighten = 4;
        c.flipV = true;
        // The old rectangle is replaced and has no influence on the new one, while straightening
        // and flips are carried over.
        c.rect = QRectF(0.2, 0.2, 0.1, 0.1);
        const CropSettings out = geometry::centeredCrop(size, c, aspect);
        QVERIFY(near(out.rect.x(), rect.x(), 1e-12) && near(out.rect.y(), rect.y(), 1e-12));
        QVERIFY(near(out.rect.width(), rect.width(), 1e-12));
        QVERIFY(near(out.rect.height(), rect.height(), 1e-12));
        QCOMPARE(out.straighten, 4.0);
        QVERIFY(out.flipV);
    }

    void quarterTurns()
    {
        // One turn maps (x, y) to (y, 1 - x), so (0.2, 0.1) becomes (0.1, 0.8). Turns count modulo
        // 4, which makes 5 the same as 1, and -1 goes the other way to (1 - y, x).
        QCOMPARE(geometry::toFilePoint(QPointF(0.2, 0.1), 1), QPointF(0.1, 0.8));
        QCOMPARE(geometry::toFilePoint(QPointF(0.2, 0.1), 5), QPointF(0.1, 0.8));
        QCOMPARE(geometry::toFilePoint(QPointF(0.2, 0.1), -1), QPointF(0.9, 0.2));
        // Going to the display frame, the sides change places and the left edge becomes 1 - y -
        // height = 1 - 0.2 - 0.4 = 0.4.
        QCOMPARE(geometry::toDisplayFrame(QRectF(0.1, 0.2, 0.3, 0.4), 1),
                 QRectF(0.4, 0.1, 0.4, 0.3));
        const QRectF r(0.1, 0.2, 0.3, 0.4);
        const QPointF p(0.3, 0.15);
        // The range takes in each of the four turns twice, with negative counts and counts of 4
        // and more among them.
        for (int n = -2; n <= 5; ++n) {
            QCOMPARE(geometry::toFileFrame(geometry::toDisplayFrame(r, n), n), r);
            // Turning the file point forward again gives the displayed point.
            const QPointF file = geometry::toFilePoint(p, n);
            // A rectangle without size stands in for a point, so that the forward turn can be
            // checked against toFilePoint.
            QCOMPARE(geometry::toDisplayFrame(QRectF(file, QSizeF(0, 0)), n).topLeft(), p);
        }
    }

    void cropSettingsSetInCodeAreClamped_data()
    {
        QTest::addColumn<CropSettings>("given");
        QTest::addColumn<CropSettings>("read");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("rectangle far outside")
            << cropWith([](CropSettings& c) { c.rect = QRectF(-10, -10, 1000, 1000); })
            << CropSettings();
        // The left edge is kept and the width cut to what is left of the frame, 1 - 0.5 = 0.5.
        QTest::newRow("rectangle past the right edge")
            << cropWith([](CropSettings& c) { c.rect = QRectF(0.5, 0.2, 3, 0.5); })
            << cropWith([](CropSettings& c) { c.rect = QRectF(0.5, 0.2, 0.5, 0.5); });
        // Only the parts that are NaN fall back, x to 0 and width to 1; the finite top and height
        // are kept.
        QTest::newRow("rectangle not a number")
            << cropWith([nan](CropSettings& c) { c.rect = QRectF(nan, 0.1, nan, 0.5); })
            << cropWith([](CropSettings& c) { c.rect = QRectF(0, 0.1, 1, 0.5); });
        QTest::newRow("straighten not a number, perspective beyond range")
            << cropWith([nan](CropSettings& c) {
                   c.straighten = nan;
                   c.vert = 1e6;
                   c.horiz = -1e6;
               })
            << cropWith([](CropSettings& c) {
                   c.vert = 100;
                   c.horiz = -100;
               });
        // A value that is not finite returns to its default, so infinite distortion does not
        // become the maximum. A finite value beyond the range goes to the nearest limit, as 400
        // becomes 100.
        QTest::newRow("zoom below 100, lens not finite") << cropWith([nan, inf](CropSettings& c) {
            c.zoom = 10;
            c.dist = inf;
            c.caR = nan;
            c.caB = 400;
        }) << cropWith([](CropSettings& c) { c.caB = 100; });
    }

    void cropSettingsSetInCodeAreClamped()
    {
        // Settings written straight into the recipe frame the picture as the
        // reader would have read them: numbers within range, the rectangle
        // inside the frame.
        QFETCH(CropSettings, given);
        QFETCH(CropSettings, read);
        const QSize size(40, 30);
        // Each geometry function is called with the raw settings, so each has to clamp for itself.
        // If one did not, size, mapping and picture would disagree about the frame.
        QCOMPARE(geometry::outputSize(size, given), geometry::outputSize(size, read));
        QCOMPARE(geometry::croppedSpanOfSource(size, given),
                 geometry::croppedSpanOfSource(size, read));
        QCOMPARE(geometry::sourcePoint(size, given, QPointF(0.3, 0.8)),
                 geometry::sourcePoint(size, read, QPointF(0.3, 0.8)));
        const ImageBuffer source = varied(40, 30);
        QVERIFY(sameFloats(geometry::apply(source, given, 0), geometry::apply(source, read, 0)));
        // Repeats the comparison with a size limit, so that reduced output is covered as well.
        QVERIFY(sameFloats(geometry::apply(source, given, 17), geometry::apply(source, read, 17)));
    }

    void geometryIsSameOnAnyThreadCount()
    {
        CropSettings c;
        c.straighten = 8;
        c.vert = 30;
        c.dist = -40;
        c.caR = 60;
        c.caB = -30;
        c.rect = QRectF(0.1, 0.05, 0.85, 0.9);
        const ImageBuffer source = varied(150, 140);
        // The last argument is the thread count. One and eight threads have to give the same bits,
        // both at full size and with a limit on the longer side.
        QVERIFY(sameFloats(geometry::apply(source, c, 0, 1), geometry::apply(source, c, 0, 8)));
        QVERIFY(sameFloats(geometry::apply(source, c, 100, 1), geometry::apply(source, c, 100, 8)));
    }

  private:
    // The 10° straightening that several tests share. It stands outside the private slots, so Qt
    // Test does not run it as a test.
    static CropSettings c10()
    {
        CropSettings c;
        c.straighten = 10;
        return c;
    }
};

// The .moc include has to stay after the class: Q_OBJECT is used in a source file here, and Qt
// Test finds the test slots through the meta-object code that the include brings in.
BREVO_TEST_GUILESS_MAIN(ColourGeometryTest)
#include "tst_colourgeometry.moc"
