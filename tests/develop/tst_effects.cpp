/*
 * Checks the development effects by making small synthetic pictures, running them through the
 * effects or the whole development, and measuring what comes out. Pictures are described by
 * sRGB-encoded values and decoded into the buffer; results are encoded again before most
 * comparisons, so tolerances are in the encoded domain. Expected values come from closed formulas,
 * from a second route to the same result, or from a picture that was only converted. Comparisons
 * across thread counts ask for identical bits, while comparisons across different orders of
 * conversion allow a small rounding difference.
 */
#include "colorstage.h"
#include "detail/bilateral.h"
#include "detail/colormath.h"
#include "detail/planeblur.h"
#include "development.h"
#include "effects.h"
#include "imagebuffer.h"
#include "scalartable.h"
#include "skips.h"

#include <QObject>
#include <QString>
#include <QTest>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

using namespace brevo;
using develop::applyEffects;
using develop::blurPlane;

namespace
{

using Values = std::initializer_list<std::pair<const char*, double>>;

// Settings that are not named keep their defaults, so a test switches on just the steps it lists.
DevelopSettings recipe(Values values)
{
    DevelopSettings r;
    for (const auto& [name, value] : values)
        r.setValue(QString::fromLatin1(name), value);
    return r;
}

// A picture given by its sRGB-encoded values, the domain the effects work in.
ImageBuffer encodedPicture(int w, int h, const std::function<float(int x, int y, int c)>& value)
{
    // Pixels are three interleaved floats with no padding between rows. The cast to size_t comes
    // first, so the whole index is computed in that type and not in int.
    ImageBuffer b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                b.pixels[(static_cast<size_t>(y) * w + x) * 3 + c] = srgbDecode(value(x, y, c));
    return b;
}

ImageBuffer flat(int w, int h, float r, float g, float b)
{
    const float rgb[3] = {r, g, b};
    // The lambda holds a reference to the local array, which is fine because encodedPicture has
    // finished calling it before this function returns.
    return encodedPicture(w, h, [&](int, int, int c) { return rgb[c]; });
}

float encodedAt(const ImageBuffer& b, int x, int y, int c)
{
    return srgbEncode(b.pixels[(static_cast<size_t>(y) * b.width + x) * 3 + c]);
}

// The three weights add up to 1, so a grey pixel of encoded value 0.5 has a luma of 0.5. They are
// applied to encoded values, not to the linear ones in the buffer.
float encodedLuma(const ImageBuffer& b, int x, int y)
{
    return 0.2126f * encodedAt(b, x, y, 0) + 0.7152f * encodedAt(b, x, y, 1) +
           0.0722f * encodedAt(b, x, y, 2);
}

// Repeatable noise in −1 … 1.
float noise(int x, int y, int c)
{
    // Unsigned products wrap round by definition, so the hash gives the same value on every
    // platform, also for the negative x that the shifted rows below ask for.
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(c) * 83492791u;
    h = (h ^ (h >> 15)) * 2246822519u;
    h ^= h >> 13;
    // The low 16 bits run from 0 to 65535; divided by 32767.5 that is 0 to 2, so after the
    // subtraction both −1 and 1 can occur.
    return static_cast<float>(h & 0xffffu) / 32767.5f - 1.0f;
}

// A colourful, noisy picture with edges, so that every step has work to do.
ImageBuffer busyPicture(int w, int h)
{
    return encodedPicture(w, h, [](int x, int y, int c) {
        // Tiles of 17 x 13 pixels alternate; a raised tile adds 0.25 to red and takes it from blue
        // while green stays, so the tile borders are edges in colour. The ramp below depends on x
        // alone: at width 1000 it reaches about 0.67, which takes blue above 1.
        const float tile = ((x / 17 + y / 13) % 2) ? 0.25f : 0.0f;
        const float base[3] = {0.3f + tile, 0.45f, 0.6f - tile};
        return base[c] + 0.2f * static_cast<float>(x) / 300.0f + 0.04f * noise(x, y, c);
    });
}

// The picture is taken by value, so the caller's original stays as it was and can serve as the
// reference.
ImageBuffer applied(ImageBuffer picture, const DevelopSettings& r, unsigned threads = 8)
{
    applyEffects(picture, r, threads);
    return picture;
}

// Does what recipe() does for a map, since a map can be stored in a test's data table.
DevelopSettings recipeOf(const QVariantMap& values)
{
    DevelopSettings r;
    for (auto it = values.begin(); it != values.end(); ++it)
        r.setValue(it.key(), it.value().toDouble());
    return r;
}

// The largest difference between the encoded values of two pictures.
float worstEncodedDifference(const ImageBuffer& a, const ImageBuffer& b)
{
    // Walks the values of the first picture, so the second must be at least as large.
    float worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(srgbEncode(a.pixels[i]) - srgbEncode(b.pixels[i])));
    return worst;
}

// Stricter than comparing floats with ==: 0.0 and −0.0 count as different, and a NaN equals one
// with the same bits. The sizes are compared first so that memcmp stays inside both buffers.
bool bitEqual(const ImageBuffer& a, const ImageBuffer& b)
{
    return a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size() &&
           std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(float)) == 0;
}

// Spread of a per-pixel value around its mean.
double deviation(const ImageBuffer& b, const std::function<double(int x, int y)>& value)
{
    double sum = 0, squares = 0;
    const int n = b.width * b.height;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const double v = value(x, y);
            sum += v;
            squares += v * v;
        }
    // Root of the mean square minus the squared mean. For values 0.4 and 0.6 that is 0.26 − 0.25 =
    // 0.01, so a spread of 0.1.
    return std::sqrt(squares / n - (sum / n) * (sum / n));
}

double lumaDeviation(const ImageBuffer& b)
{
    return deviation(b, [&b](int x, int y) { return encodedLuma(b, x, y); });
}

// Spread of the red-minus-luma difference: colour noise.
double chromaDeviation(const ImageBuffer& b)
{
    // Noise that is equal in all three channels moves red and luma together and so adds nothing
    // here; just differences between channels count.
    return deviation(b,
                     [&b](int x, int y) { return encodedAt(b, x, y, 0) - encodedLuma(b, x, y); });
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without the ending, which then runs once per row. The class has no
// fields, so no test depends on what another left behind.
class EffectsTest : public QObject
{
    Q_OBJECT

  private slots:
    // Three boxes of radius r have a variance of r(r + 1): radius 1 spreads like a sigma of about
    // 1.41 and radius 2 like about 2.45. So 1.5 belongs to radius 1 and 2 to radius 2. The 0.5 row
    // shows that the radius does not drop to 0 for a small sigma.
    void blurRadiusFollowsSigma_data()
    {
        QTest::addColumn<float>("sigma");
        QTest::addColumn<int>("radius");
        QTest::newRow("0.5") << 0.5f << 1;
        QTest::newRow("1") << 1.0f << 1;
        QTest::newRow("1.5") << 1.5f << 1;
        QTest::newRow("2") << 2.0f << 2;
        QTest::newRow("3") << 3.0f << 3;
        QTest::newRow("10") << 10.0f << 10;
    }
    void blurRadiusFollowsSigma()
    {
        QFETCH(float, sigma);
        QFETCH(int, radius);
        // A vertical line spreads sideways exactly as far as three boxes reach.
        const int w = 121, h = 3, line = 60;
        std::vector<float> plane(static_cast<size_t>(w) * h, 0.0f);
        // All rows hold the same line, so blurring down the columns has nothing to mix and each
        // row shows the sideways spread alone.
        for (int y = 0; y < h; ++y)
            plane[static_cast<size_t>(y) * w + line] = 1.0f;
        blurPlane(plane, w, h, sigma);
        // The middle of the three rows.
        const float* row = plane.data() + w;
        // For radius 2 the line spreads 6 columns each way, to columns 54 and 66, and the
        // outermost share is 1/125 = 0.008. The widest case reaches 30 columns, still clear of the
        // plane's ends.
        const int reach = 3 * radius;
        // The smallest outermost share, at radius 10, is 1/21³ or about 1.1e-4, well above this
        // limit. One column further out, just rounding residue below 1e-7 is allowed.
        QVERIFY(row[line + reach] > 1e-5f);
        QVERIFY(row[line - reach] > 1e-5f);
        QVERIFY(std::abs(row[line + reach + 1]) < 1e-7f);
        QVERIFY(std::abs(row[line - reach - 1]) < 1e-7f);
        // The outermost share of three boxes of width 2r + 1.
        QVERIFY(std::abs(row[line + reach] - std::pow(1.0f / (2 * radius + 1), 3.0f)) < 1e-6f);
    }

    void blurKeepsConstantPlane()
    {
        const int w = 2100, h = 70; // wide enough for the column blocks to run in parallel
        std::vector<float> plane(static_cast<size_t>(w) * h, 0.37f);
        // Border pixels are checked as well, so where a box hangs over the edge its shares must
        // still add up to 1; otherwise the rim would drift away from 0.37.
        blurPlane(plane, w, h, 7.0f);
        for (float v : plane)
            QVERIFY(std::abs(v - 0.37f) < 1e-5f);
    }

    void blurLeavesWhatItCannotBlur_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<float>("sigma");
        QTest::addColumn<int>("size");
        QTest::newRow("one pixel wide") << 1 << 40 << 5.0f << 40;
        QTest::newRow("one pixel high") << 40 << 1 << 5.0f << 40;
        // Just under the limit of 0.3 at which blurring starts.
        QTest::newRow("sigma below 0.3") << 20 << 20 << 0.29f << 400;
        // One value short of 20 x 20 = 400: the size has to be checked before anything is read or
        // written.
        QTest::newRow("plane smaller than its size") << 20 << 20 << 5.0f << 399;
    }
    void blurLeavesWhatItCannotBlur()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(float, sigma);
        QFETCH(int, size);
        std::vector<float> plane(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            plane[i] = noise(i, 0, 0);
        // Compared exactly below, so even a pass that merely rounds the values would fail.
        const std::vector<float> before = plane;
        blurPlane(plane, width, height, sigma);
        QVERIFY(plane == before);
    }

    void blurIsTheSameOnAnyNumberOfThreads_data()
    {
        QTest::addColumn<int>("w");
        // Narrower pictures are blurred down narrower strips of columns.
        QTest::newRow("2100 wide") << 2100;
        QTest::newRow("1500 wide") << 1500;
        QTest::newRow("700 wide") << 700;
    }
    void blurIsTheSameOnAnyNumberOfThreads()
    {
        QFETCH(int, w);
        const int h = 70;
        std::vector<float> one(static_cast<size_t>(w) * h);
        for (int i = 0; i < w * h; ++i)
            one[i] = noise(i % w, i / w, 0);
        std::vector<float> eight = one;
        // Exact equality means the work may not be split in a way that changes the order of float
        // additions, since that would change the last bits.
        blurPlane(one, w, h, 4.0f, 1);
        blurPlane(eight, w, h, 4.0f, 8);
        QVERIFY(one == eight);
    }

    void blurOfGivenRowsMatchesBlurInPlace_data()
    {
        QTest::addColumn<float>("sigma");
        QTest::newRow("blurred") << 4.0f;
        QTest::newRow("sigma below 0.3: only filled") << 0.2f;
    }
    void blurOfGivenRowsMatchesBlurInPlace()
    {
        QFETCH(float, sigma);
        const int w = 301, h = 300; // full blocks and rows and columns left over
        std::vector<float> inPlace(static_cast<size_t>(w) * h);
        for (int i = 0; i < w * h; ++i)
            inPlace[i] = noise(i % w, i / w, 1);
        blurPlane(inPlace, w, h, sigma, 8);
        // Each row is given from the plane's own row, before the blur writes it.
        std::vector<float> given(inPlace.size());
        for (int i = 0; i < w * h; ++i)
            given[i] = noise(i % w, i / w, 1);
        // One int per row, so threads that fill different rows write to different elements and
        // need no lock. The counts show later that each row was asked for exactly once.
        std::vector<int> asked(h, 0);
        blurPlane(
            [&](int y, float* row) {
                ++asked[y];
                std::copy_n(given.data() + static_cast<size_t>(y) * w, w, row);
            },
            given.data(), w, h, sigma, 8);
        // The given plane is source and target at once. Had a row been overwritten before it was
        // asked for, its values would differ from the plane blurred in place.
        QVERIFY(given == inPlace);
        QVERIFY(std::all_of(asked.begin(), asked.end(), [](int n) { return n == 1; }));

        // Two planes whose rows are made together: each as if blurred alone.
        std::vector<float> secondInPlace(inPlace.size());
        for (int i = 0; i < w * h; ++i)
            secondInPlace[i] = noise(i % w, i / w, 2);
        blurPlane(secondInPlace, w, h, sigma, 8);
        std::vector<float> first(inPlace.size()), second(inPlace.size());
        // The counters are used again for the pair, so the counts of the first call have to go.
        std::fill(asked.begin(), asked.end(), 0);
        develop::blurPlanes(
            [&](int y, float* firstRow, float* secondRow) {
                ++asked[y];
                for (int x = 0; x < w; ++x) {
                    // Channels 1 and 2 of the noise match the two planes blurred alone above, so
                    // swapping or mixing the two rows would show.
                    firstRow[x] = noise(x, y, 1);
                    secondRow[x] = noise(x, y, 2);
                }
            },
            first.data(), second.data(), w, h, sigma, 8);
        QVERIFY(first == inPlace);
        QVERIFY(second == secondInPlace);
        QVERIFY(std::all_of(asked.begin(), asked.end(), [](int n) { return n == 1; }));
    }

    void neutralEffectsLeaveTheBufferUntouched()
    {
        ImageBuffer picture(70, 66);
        // Linear values from −3 to 3. A round trip through the encoding would cut the negative
        // ones to 0, so identical bits show that default settings skip even the conversion.
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = noise(static_cast<int>(i), 1, 2) * 3.0f; // negative and above 1
        const ImageBuffer before = picture;
        applyEffects(picture, DevelopSettings());
        QVERIFY(bitEqual(picture, before));
        // A picture with no pixels must pass through an active step without anything being read or
        // added.
        ImageBuffer empty;
        applyEffects(empty, recipe({{"sharpening", 80}}));
        QCOMPARE(empty.pixels.size(), size_t(0));
    }

    // These settings only shape another step whose own strength is still 0. They differ from their
    // defaults, though, so the picture is converted to encoded values and back.
    void settingsWithoutAStepOnlyConvert_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::newRow("sharpenRadius") << "sharpenRadius" << 2.5;
        QTest::newRow("vignetteMidpoint") << "vignetteMidpoint" << 80.0;
        QTest::newRow("vignetteFeather") << "vignetteFeather" << 10.0;
        QTest::newRow("grainSize") << "grainSize" << 70.0;
        QTest::newRow("grainRoughness") << "grainRoughness" << 90.0;
    }
    void settingsWithoutAStepOnlyConvert()
    {
        QFETCH(QString, name);
        QFETCH(double, value);
        DevelopSettings r;
        r.setValue(name, value);
        // Covers a negative value, zero, both parts of the sRGB curve (0.002 lies on its straight
        // part, 0.01 on the power part) and a value above 1, which must survive.
        const float values[] = {-0.5f, 0.0f, 0.002f, 0.01f, 0.5f, 1.0f, 3.0f};
        ImageBuffer picture(7, 1);
        for (int i = 0; i < 7; ++i)
            for (int c = 0; c < 3; ++c)
                picture.pixels[i * 3 + c] = values[i];
        applyEffects(picture, r);
        for (int i = 0; i < 7; ++i) {
            // Negative input comes back as 0. The tolerance is relative, so for 0 it is 0 as well
            // and the result must be exact.
            const float expected = std::max(values[i], 0.0f);
            for (int c = 0; c < 3; ++c)
                QVERIFY2(std::abs(picture.pixels[i * 3 + c] - expected) <= 2e-6f * expected,
                         qPrintable(QString::number(values[i])));
        }
    }

    void colourNoiseReductionKeepsLuma_data()
    {
        QTest::addColumn<double>("strength");
        QTest::newRow("30") << 30.0;
        QTest::newRow("100") << 100.0;
    }
    void colourNoiseReductionKeepsLuma()
    {
        QFETCH(double, strength);
        const ImageBuffer before = encodedPicture(900, 70, [](int x, int y, int c) {
            const float base[3] = {0.5f, 0.42f, 0.35f};
            return base[c] + 0.06f * noise(x, y, c);
        });
        // Two demands follow: luma stays put pixel by pixel within rounding, while the spread of
        // red against luma falls below 60 percent. A plain blur of the channels would meet the
        // second and break the first.
        const ImageBuffer after = applied(before, recipe({{"noiseColor", strength}}));
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x)
                QVERIFY(std::abs(encodedLuma(after, x, y) - encodedLuma(before, x, y)) < 2e-6f);
        QVERIFY(chromaDeviation(after) < 0.6 * chromaDeviation(before));
    }

    void weakColourNoiseReductionOnASmallPictureDoesNotBlur()
    {
        // Sigma 5 / 100 · 0.0036 · 1000 = 0.18: too small to blur.
        const ImageBuffer before = busyPicture(1000, 20);
        const ImageBuffer after = applied(before, recipe({{"noiseColor", 5}}));
        // The margin is relative, with a tiny floor for dark values, and leaves room just for the
        // conversion to encoded values and back.
        for (size_t i = 0; i < before.pixels.size(); ++i)
            QVERIFY(std::abs(after.pixels[i] - before.pixels[i]) <=
                    1e-5f * before.pixels[i] + 1e-7f);
    }

    void defringeLeavesGreyAndFlatColour()
    {
        const DevelopSettings strong = recipe({{"defringePurple", 100}, {"defringeGreen", 100}});
        // This recipe runs the conversion and no step, so both sides go through the same rounding
        // and can be compared bit for bit; a difference can only come from defringing.
        const DevelopSettings convertOnly = recipe({{"sharpenRadius", 2}});
        // Strong contrast without colour. The magenta picture below is the opposite, strong colour
        // without an edge; neither alone may trigger the step.
        const ImageBuffer greyEdge =
            encodedPicture(120, 70, [](int x, int, int) { return x < 60 ? 0.05f : 0.95f; });
        QVERIFY(bitEqual(applied(greyEdge, strong), applied(greyEdge, convertOnly)));
        const ImageBuffer magenta = flat(120, 70, 0.8f, 0.2f, 0.8f);
        QVERIFY(bitEqual(applied(magenta, strong), applied(magenta, convertOnly)));
    }

    void defringePullsAPurpleEdgeTowardsGrey()
    {
        // Dark and light halves with a purple (hue about 266°) column at the edge.
        const ImageBuffer before = encodedPicture(120, 70, [](int x, int, int c) {
            const float purple[3] = {0.55f, 0.25f, 0.9f};
            return x == 60 ? purple[c] : (x < 60 ? 0.05f : 0.95f);
        });
        // Distance between the largest and smallest channel, 0 for grey. The purple column starts
        // at 0.9 − 0.25 = 0.65 and must end below 0.325.
        const auto spread = [](const ImageBuffer& b) {
            const float r = encodedAt(b, 60, 35, 0), g = encodedAt(b, 60, 35, 1),
                        bl = encodedAt(b, 60, 35, 2);
            return std::max(r, std::max(g, bl)) - std::min(r, std::min(g, bl));
        };
        const ImageBuffer purple = applied(before, recipe({{"defringePurple", 100}}));
        QVERIFY(spread(purple) < 0.5f * spread(before));
        // The colour goes but the brightness stays, so the edge does not turn into a darker or
        // lighter line.
        QVERIFY(std::abs(encodedLuma(purple, 60, 35) - encodedLuma(before, 60, 35)) < 1e-5f);
        // The green band leaves purple alone.
        const ImageBuffer green = applied(before, recipe({{"defringeGreen", 100}}));
        QVERIFY(bitEqual(green, applied(before, recipe({{"sharpenRadius", 2}}))));
    }

    void lumaNoiseWindowGrowsAboveHalfStrength_data()
    {
        QTest::addColumn<double>("strength");
        QTest::addColumn<bool>("sevenWide");
        QTest::newRow("50: 5 x 5") << 50.0 << false;
        QTest::newRow("51: 7 x 7") << 51.0 << true;
    }
    void lumaNoiseWindowGrowsAboveHalfStrength()
    {
        QFETCH(double, strength);
        QFETCH(bool, sevenWide);
        // One brighter pixel three columns from the one we watch.
        const ImageBuffer before = encodedPicture(
            40, 40, [](int x, int y, int) { return x == 23 && y == 20 ? 0.55f : 0.5f; });
        // Column 23 is out of reach of a 5 x 5 window around column 20, which ends at 22, and just
        // inside a 7 x 7 one. The pixel is only 0.05 brighter, so a filter that weighs by
        // similarity still counts it.
        const ImageBuffer after = applied(before, recipe({{"noiseLuminance", strength}}));
        const float change = std::abs(encodedLuma(after, 20, 20) - 0.5f);
        if (sevenWide)
            QVERIFY(change > 1e-4f);
        else
            QVERIFY(change < 1e-6f);
    }

    void lumaNoiseDependsOnTheWindowNotItsPlaceInTheRow_data()
    {
        QTest::addColumn<int>("radius");
        QTest::addColumn<float>("spread"); // of the values, and so of the table entries read
        QTest::newRow("5 x 5") << 2 << 0.1f;
        QTest::newRow("7 x 7") << 3 << 0.1f;
        QTest::newRow("7 x 7, the whole table") << 3 << 0.8f;
    }
    // Pixels are filtered in blocks of lanes with the row ends apart: the same
    // window must give the same bits wherever it sits.
    void lumaNoiseDependsOnTheWindowNotItsPlaceInTheRow()
    {
        QFETCH(int, radius);
        QFETCH(float, spread);
        const int side = 2 * radius + 1;
        std::vector<float> kernel(static_cast<size_t>(side) * side);
        for (size_t i = 0; i < kernel.size(); ++i)
            kernel[i] = 0.3f + 0.7f * static_cast<float>((i * 7) % side) / side;
        // The 1024 filled entries fall from 1 to nearly e⁻¹⁰; the 8 after them stay 0.
        std::vector<float> table(1032, 0.0f);
        for (int i = 0; i < 1024; ++i)
            table[i] = std::exp(-10.0f * static_cast<float>(i) / 1024.0f);
        const float scale = 2000.0f;
        // The last field is the difference whose square times the scale is 1025: √(1025 / 2000) is
        // about 0.716. Taken as an index, 1025 lies in the zero entries past the filled ones.
        const develop::BilateralWeights weights{radius, kernel.data(), table.data(), scale,
                                                std::sqrt(1025.0f / scale)};
        const int width = 60;
        // The outlier is at least 1.7 away from the other values, far beyond that 0.716. It sits
        // in row 1, so windows around column 30 contain it.
        const auto value = [spread](int x, int y) {
            return x == 30 && y == 1 ? 3.0f : 0.5f + spread * noise(x, y, 0); // one outlier
        };
        // Puts shift extra columns in front of the row, filters it and drops them again, so index
        // x means the same window for every shift.
        const auto filtered = [&](int shift) {
            // All rows are allocated here and never resized, so the pointers collected in the loop
            // stay valid.
            std::vector<std::vector<float>> rows(side, std::vector<float>(width + shift));
            std::vector<const float*> at;
            for (int i = 0; i < side; ++i) {
                for (int x = 0; x < width + shift; ++x)
                    rows[i][x] = value(x - shift, i);
                at.push_back(rows[i].data());
            }
            std::vector<float> out(width + shift);
            develop::bilateralRow(at.data(), width + shift, weights, out.data());
            return std::vector<float>(out.begin() + shift, out.end());
        };
        const std::vector<float> unshifted = filtered(0);
        // Seventeen shifts take a window through every position in a block of up to 16 lanes, and
        // once past its end.
        for (int shift = 1; shift <= 17; ++shift) {
            const std::vector<float> shifted = filtered(shift);
            // The first columns are left out because their windows meet the row's end when
            // unshifted and extra columns when shifted; the last ones have no full window either.
            for (int x = radius; x < width - radius; ++x)
                QVERIFY2(std::memcmp(&shifted[x], &unshifted[x], sizeof(float)) == 0,
                         qPrintable(QStringLiteral("x %1, shift %2").arg(x).arg(shift)));
        }
    }

    void lumaNoiseReductionSurvivesValuesThatAreNotNumbers()
    {
        ImageBuffer picture = flat(100, 80, 0.5f, 0.5f, 0.5f);
        // Red of pixel (10, 10) here, green of pixel (50, 40) on the next line.
        picture.pixels[(10 * 100 + 10) * 3] = std::numeric_limits<float>::quiet_NaN();
        picture.pixels[(40 * 100 + 50) * 3 + 1] = std::numeric_limits<float>::infinity();
        applyEffects(picture, recipe({{"noiseLuminance", 80}}));
        // Both watched pixels are at least 20 columns and 20 rows from the bad ones, while a 7 x 7
        // window reaches 3. The bad values may spoil their surroundings but not the rest of the
        // picture.
        QVERIFY(std::abs(encodedAt(picture, 80, 70, 1) - 0.5f) < 1e-5f);
        QVERIFY(std::abs(encodedAt(picture, 30, 60, 1) - 0.5f) < 1e-5f);
    }

    void lumaNoiseReductionSmoothsNoise()
    {
        // The channel argument of the noise is fixed at 0, so all three channels get the same
        // value and the noise is pure luma.
        const ImageBuffer before = encodedPicture(
            120, 90, [](int x, int y, int) { return 0.5f + 0.03f * noise(x, y, 0); });
        const ImageBuffer after = applied(before, recipe({{"noiseLuminance", 80}}));
        QVERIFY(lumaDeviation(after) < 0.5 * lumaDeviation(before));
    }

    void negativeTextureSmoothsNoise()
    {
        const ImageBuffer before = encodedPicture(
            120, 90, [](int x, int y, int) { return 0.5f + 0.03f * noise(x, y, 0); });
        const ImageBuffer after = applied(before, recipe({{"texture", -100}}));
        QVERIFY(lumaDeviation(after) < 0.7 * lumaDeviation(before));
        // The same setting with the opposite sign must strengthen the noise, so the test also
        // fails if the sign is ignored.
        QVERIFY(lumaDeviation(applied(before, recipe({{"texture", 100}}))) >
                1.3 * lumaDeviation(before));
    }

    void clarityIsWeakerInBlackAndWhite()
    {
        // The same faint bar on grounds of mid-grey, black and white.
        const auto change = [](float ground) {
            const ImageBuffer before = encodedPicture(120, 90, [ground](int x, int, int) {
                return x >= 59 && x <= 61 ? ground + 0.004f : ground;
            });
            const ImageBuffer after = applied(before, recipe({{"clarity", 100}}));
            return std::abs(encodedLuma(after, 60, 45) - encodedLuma(before, 60, 45));
        };
        // Ground 0.498 and bar 0.502 lie evenly around 0.5, and the white case below ends exactly
        // at 1.0, so no bar starts outside the range.
        const float mid = change(0.498f);
        // Checked first because the ratios below divide by it. At both ends of the range about 0.3
        // of the midtone effect should remain.
        QVERIFY(mid > 5e-4f);
        QVERIFY(std::abs(change(0.0f) / mid - 0.3f) < 0.03f);
        QVERIFY(std::abs(change(0.996f) / mid - 0.3f) < 0.03f);
    }

    void sharpeningThreshold_data()
    {
        QTest::addColumn<float>("step");
        QTest::addColumn<bool>("sharpened");
        QTest::newRow("flat") << 0.0f << false;
        QTest::newRow("0.001") << 0.001f << false;
        QTest::newRow("0.1") << 0.1f << true;
    }
    void sharpeningThreshold()
    {
        QFETCH(float, step);
        QFETCH(bool, sharpened);
        // The step lies between columns 99 and 100, far from the picture's sides.
        const ImageBuffer before = encodedPicture(
            200, 80, [step](int x, int, int) { return x < 100 ? 0.4f : 0.4f + step; });
        const ImageBuffer after = applied(before, recipe({{"sharpening", 100}}));
        // Above the threshold both sides overshoot: the dark one drops below 0.395 and the light
        // one, at 0.5, rises above 0.505.
        if (sharpened) {
            QVERIFY(encodedLuma(after, 99, 40) < 0.4f - 0.005f);
            QVERIFY(encodedLuma(after, 100, 40) > 0.5f + 0.005f);
        } else {
            // Five columns on each side of the step, where an overshoot would appear.
            for (int x = 95; x < 105; ++x)
                QVERIFY(std::abs(encodedLuma(after, x, 40) - encodedLuma(before, x, 40)) < 1e-6f);
        }
    }

    void dehazeOnWhite_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("amount");
        QTest::newRow("3 x 3, 50") << 3 << 3 << 50.0;
        QTest::newRow("7 x 90, 100") << 7 << 90 << 100.0;
        QTest::newRow("160 x 120, 30") << 160 << 120 << 30.0;
    }
    void dehazeOnWhite()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, amount);
        // Dark channel 1, so the airlight is at its upper limit 0.98.
        const ImageBuffer after =
            applied(flat(width, height, 1, 1, 1), recipe({{"dehaze", amount}}));
        const float a = static_cast<float>(amount) / 100.0f;
        // For 50 the transmission is 1 − 0.45 / 0.98, about 0.541, and white becomes 0.02 / 0.541
        // + 0.98, about 1.017. For 100 it would be 0.08, so the lower limit of 0.3 takes over and
        // white becomes about 1.047. The result lies above 1 and must not be cut off.
        const float transmission = std::max(1.0f - 0.9f * a * 1.0f / 0.98f, 0.3f);
        const float expected = (1.0f - 0.98f) / transmission + 0.98f;
        // The formula does not contain the picture's size, so every pixel has to match, also at
        // the borders of the tiny and narrow pictures.
        for (float v : after.pixels)
            QVERIFY(std::abs(srgbEncode(v) - expected) < 1e-5f);
    }

    void addingHazeMovesBlackTowardsTheAirlight()
    {
        // Dark channel 0 gives the lowest airlight, 0.6; black moves 0.2 of the way.
        const ImageBuffer after = applied(flat(50, 40, 0, 0, 0), recipe({{"dehaze", -100}}));
        // From 0, a fifth of the way to 0.6 is 0.12.
        for (float v : after.pixels)
            QVERIFY(std::abs(srgbEncode(v) - 0.12f) < 1e-6f);
    }

    void vignetteCornersAndCentre_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<float>("corner");
        QTest::newRow("-100 darkens to a tenth") << -100.0 << 0.06f;
        // Lightening moves a value towards white instead of multiplying it: 0.6 plus 0.8 of the
        // remaining 0.4 gives 0.92.
        QTest::newRow("+100 lightens") << 100.0 << 0.6f + 0.8f * (1.0f - 0.6f);
    }
    void vignetteCornersAndCentre()
    {
        QFETCH(double, amount);
        QFETCH(float, corner);
        const ImageBuffer after =
            applied(flat(300, 200, 0.6f, 0.6f, 0.6f), recipe({{"vignette", amount}}));
        // Checking all four corners shows that the falloff is centred; half a pixel of offset
        // would make opposite corners differ.
        for (const auto& [x, y] : {std::pair{0, 0}, {299, 0}, {0, 199}, {299, 199}})
            for (int c = 0; c < 3; ++c)
                QVERIFY(std::abs(encodedAt(after, x, y, c) - corner) < 1e-5f);
        // The pixel next to the exact centre. The one checked after it is 55 / 150, about 0.37 of
        // the half width, just inside the inner radius.
        QVERIFY(std::abs(encodedAt(after, 150, 100, 1) - 0.6f) < 1e-6f);
        // Inside the inner radius (0.385 of the half frame) nothing changes.
        QVERIFY(std::abs(encodedAt(after, 150 + 55, 100, 1) - 0.6f) < 1e-6f);
    }

    void grainIsBoundedAndRepeatable_data()
    {
        QTest::addColumn<double>("roughness");
        QTest::addColumn<float>("bound");
        QTest::newRow("neither smooth nor clumped") << 50.0 << 0.07f;
        QTest::newRow("smooth") << 0.0 << 0.07f;
        // Full roughness raises the bound by the factor 1 + 1.26, to about 0.158.
        QTest::newRow("clumped") << 100.0 << 0.07f * (1.0f + 1.4f * 0.9f);
    }
    void grainIsBoundedAndRepeatable()
    {
        QFETCH(double, roughness);
        QFETCH(float, bound);
        const ImageBuffer grey = flat(300, 200, 0.5f, 0.5f, 0.5f);
        const DevelopSettings r = recipe({{"grain", 100}, {"grainRoughness", roughness}});
        const ImageBuffer first = applied(grey, r, 8);
        QVERIFY(bitEqual(first, applied(grey, r, 8)));
        // The noise must come from the pixel's position and not from a generator that threads
        // advance in turn.
        QVERIFY(bitEqual(first, applied(grey, r, 1)));
        float largest = 0;
        for (int y = 0; y < grey.height; ++y)
            for (int x = 0; x < grey.width; ++x) {
                const float d = encodedAt(first, x, y, 0) - 0.5f;
                QVERIFY(std::abs(d) <= bound + 1e-5f);
                QCOMPARE(encodedAt(first, x, y, 1), encodedAt(first, x, y, 0)); // monochrome
                largest = std::max(largest, std::abs(d));
            }
        // Without this lower limit of 0.035, a picture with no grain at all would pass the checks
        // above.
        QVERIFY(largest > 0.5f * 0.07f);
    }

    void grainDependsOnPositionNotContent()
    {
        // Weighted the same (midtones 0.4 and 0.6 weigh alike), so the same noise.
        const DevelopSettings r = recipe({{"grain", 60}, {"grainSize", 10}});
        const ImageBuffer dark = applied(flat(200, 80, 0.4f, 0.4f, 0.4f), r);
        const ImageBuffer light = applied(flat(200, 80, 0.6f, 0.6f, 0.6f), r);
        // Subtracting each ground leaves the grain alone, sampled at every seventh column of one
        // row.
        for (int x = 0; x < 200; x += 7)
            QVERIFY(std::abs((encodedAt(dark, x, 33, 0) - 0.4f) -
                             (encodedAt(light, x, 33, 0) - 0.6f)) < 1e-5f);
    }

    void vignetteAndGrainTogetherAsApart_data()
    {
        QTest::addColumn<double>("vignette");
        QTest::newRow("darkening") << -50.0;
        QTest::newRow("lightening") << 60.0;
    }
    void vignetteAndGrainTogetherAsApart()
    {
        // After another step, the two share one pass over the picture; apart,
        // the grain sees the vignette's result through one more conversion.
        QFETCH(double, vignette);
        const ImageBuffer before = busyPicture(230, 150);
        const ImageBuffer together =
            applied(before, recipe({{"clarity", 30}, {"vignette", vignette}, {"grain", 40}}));
        const ImageBuffer apart =
            applied(applied(before, recipe({{"clarity", 30}, {"vignette", vignette}})),
                    recipe({{"grain", 40}}));
        // The two routes differ by a conversion, so their bits may differ; 1e-4 is well below one
        // step of an 8-bit picture, about 0.004.
        const float worst = worstEncodedDifference(together, apart);
        QVERIFY2(worst <= 1e-4f, qPrintable(QString::number(worst)));
    }

    void stepsTogetherAsApart_data()
    {
        QTest::addColumn<QVariantMap>("first");
        QTest::addColumn<QVariantMap>("second");
        QTest::newRow("colour noise, then dehaze")
            << QVariantMap{{"noiseColor", 60}} << QVariantMap{{"dehaze", 40}};
        QTest::newRow("colour noise, then luminance noise")
            << QVariantMap{{"noiseColor", 60}} << QVariantMap{{"noiseLuminance", 60}};
        QTest::newRow("luminance noise, then texture")
            << QVariantMap{{"noiseLuminance", 60}} << QVariantMap{{"texture", 40}};
        QTest::newRow("clarity, then dehaze")
            << QVariantMap{{"clarity", -30}} << QVariantMap{{"dehaze", 40}};
        QTest::newRow("dehaze, then sharpening")
            << QVariantMap{{"dehaze", -30}} << QVariantMap{{"sharpening", 80}};
        QTest::newRow("sharpening, then grain")
            << QVariantMap{{"sharpening", 80}} << QVariantMap{{"grain", 40}};
    }
    // A step leaves its last pass over the picture to the next step, which runs
    // it on each row just before reading the row, its scratch planes still in
    // use; apart, the second sees the first's result through one more conversion.
    void stepsTogetherAsApart()
    {
        QFETCH(QVariantMap, first);
        QFETCH(QVariantMap, second);
        // The two maps of a row name different settings, so merging them overwrites nothing.
        QVariantMap both = first;
        both.insert(second);
        const ImageBuffer before = busyPicture(230, 150);
        const ImageBuffer together = applied(before, recipeOf(both));
        const ImageBuffer apart = applied(applied(before, recipeOf(first)), recipeOf(second));
        // Makes sure the first step took part: were it lost in the combined run, the result would
        // equal the second step alone.
        QVERIFY(!bitEqual(together, applied(before, recipeOf(second))));
        const float worst = worstEncodedDifference(together, apart);
        QVERIFY2(worst <= 1e-4f, qPrintable(QString::number(worst)));
    }

    void everyEffectIsTheSameOnAnyNumberOfThreads()
    {
        const DevelopSettings r = recipe({{"noiseColor", 60},
                                          {"defringePurple", 70},
                                          {"defringeGreen", 40},
                                          {"noiseLuminance", 60},
                                          {"texture", 40},
                                          {"clarity", -30},
                                          {"dehaze", 40},
                                          {"sharpening", 80},
                                          {"vignette", -50},
                                          {"grain", 40},
                                          {"grainRoughness", 80},
                                          {"sharpenRadius", 2}});
        const ImageBuffer before = busyPicture(230, 150);
        const ImageBuffer one = applied(before, r, 1);
        // Rules out that the runs agree just because nothing was done.
        QVERIFY(!bitEqual(one, before));
        QVERIFY(bitEqual(one, applied(before, r, 8)));
    }

    void developmentRunsColourThenEffects()
    {
        const DevelopSettings r = recipe({{"exposure", 0.5},
                                          {"contrast", 30},
                                          {"saturation", 20},
                                          {"clarity", 40},
                                          {"vignette", -30},
                                          {"grain", 20}});
        const ImageBuffer before = busyPicture(200, 100);
        // The reference calls the two stages one after the other on the linear buffer, colour
        // first.
        ImageBuffer expected = before;
        develop::applyColor(expected, r);
        develop::applyEffects(expected, r);
        ImageBuffer developed = before;
        develop::applyDevelopment(developed, r);
        // The stages hand over encoded values, skipping one decoding and encoding.
        float worst = 0;
        for (size_t i = 0; i < expected.pixels.size(); ++i)
            worst = std::max(worst, std::abs(developed.pixels[i] - expected.pixels[i]));
        // One step of a 16-bit picture, about 1.5e-5, measured on the buffer's linear values.
        QVERIFY2(worst <= 1.0f / 65535.0f, qPrintable(QString::number(worst)));
        ImageBuffer single = before;
        develop::applyDevelopment(single, r, 1);
        QVERIFY(bitEqual(single, developed));
    }

    void settingsSetInCodeAreClamped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("exposure not a number") << "exposure" << nan;
        QTest::newRow("contrast far above") << "contrast" << 1e9;
        QTest::newRow("temperature infinitely low") << "temperature" << -inf;
        QTest::newRow("saturation not a number") << "saturation" << nan;
        QTest::newRow("dehaze far below") << "dehaze" << -1e9;
        QTest::newRow("clarity far above") << "clarity" << 1e9;
        QTest::newRow("vignette infinite") << "vignette" << inf;
    }

    void settingsSetInCodeAreClamped()
    {
        // A value written straight into the recipe develops as the reader would
        // have read it: within its range, at its default when not finite.
        QFETCH(QString, name);
        QFETCH(double, value);
        // Other settings are active too, so a bad value that spoils later steps or the grain also
        // shows.
        DevelopSettings given = recipe({{"grain", 30}, {"saturation", 10}});
        // Writes through a pointer to member and so goes past setValue, leaving the raw value in
        // place. The lookup's result is used directly, so each name in the table has to be one
        // that findScalar knows.
        given.*settings::findScalar(name)->member = value;
        // Starts as a copy with the raw value still in it; setValue then replaces it through the
        // regular way in.
        DevelopSettings read = given;
        read.setValue(name, value);
        const ImageBuffer before = busyPicture(60, 40);
        ImageBuffer developed = before, expected = before;
        develop::applyDevelopment(developed, given, 4);
        develop::applyDevelopment(expected, read, 4);
        QVERIFY(bitEqual(developed, expected));
    }

    void colourMixerSetInCodeIsClamped()
    {
        DevelopSettings given;
        // The reference leaves this entry at its default, so a hue that is not a number has to act
        // like one never set, while the saturation of 1e9 has to act like 100.
        given.mixer[0].hue = std::numeric_limits<double>::quiet_NaN();
        given.mixer[5].saturation = 1e9;
        DevelopSettings read;
        read.mixer[5].saturation = 100;
        // Declarators are initialised from left to right, so the second picture copies the first
        // before any colour is applied to it.
        ImageBuffer developed = busyPicture(60, 40), expected = developed;
        develop::applyColor(developed, given);
        develop::applyColor(expected, read);
        QVERIFY(bitEqual(developed, expected));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included here, after the definition; without it the meta-object would be missing at link time.
BREVO_TEST_GUILESS_MAIN(EffectsTest)
#include "tst_effects.moc"
