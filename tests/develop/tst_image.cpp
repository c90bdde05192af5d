/*
 * Tests float image conversion, resizing, sampling, row-parallel execution, tone curves and
 * smoothstep. Images enter through fromImage, which yields linear-light floats, and leave through
 * toImage as sRGB in 8 or 16 bits, so expected values are worked out on one side of that curve or
 * the other. Position tests use buffers from numbered, where a value names its own index.
 * Range-splitting tests hand recorder's callback to parallelRows and read the shared Recorded once
 * that call has returned. A function ending in _data fills the table whose rows Qt Test feeds to
 * its namesake.
 */
#include "detail/colormath.h"
#include "imagebuffer.h"
#include "parallel.h"
#include "skips.h"
#include "tonecurve.h"

#include <QColorSpace>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

using namespace brevo;

namespace
{
using Range = QPair<int, int>;
using Ranges = QList<Range>;

// A buffer whose every channel value tells where it came from.
ImageBuffer numbered(int w, int h)
{
    // Channel c of pixel (x, y) holds (y * w + x) * 3 + c, so in a 4 by 3 buffer pixel (2, 1)
    // starts at 18. The sizes used here stay far below 2^24, so the floats hold these indexes
    // exactly.
    ImageBuffer b(w, h);
    for (size_t i = 0; i < b.pixels.size(); ++i)
        b.pixels[i] = static_cast<float>(i);
    return b;
}

const float* pixel(const ImageBuffer& b, int x, int y)
{
    // Rows are stored one after another with three interleaved floats per pixel. The cast makes
    // the whole index size_t arithmetic. Nothing is bounds checked, so x and y must lie inside the
    // buffer.
    return b.pixels.data() + (static_cast<size_t>(y) * b.width + x) * 3;
}

// Collects which ranges ran and on which threads. Writers hold the mutex; the tests read without
// it, which relies on parallelRows returning after its last callback.
struct Recorded {
    std::mutex mutex;
    Ranges ranges;
    QSet<std::thread::id> threads;
};

RowBody recorder(Recorded& r)
{
    // The callback keeps a reference to r, so the Recorded must outlive the parallelRows call that
    // uses it.
    return [&r](int first, int end) {
        std::lock_guard lock(r.mutex);
        r.ranges.append({first, end});
        r.threads.insert(std::this_thread::get_id());
    };
}

// Ranges are recorded in the order threads reach the lock, which varies between runs. Sorting a
// copy by first row, then end, makes the list comparable.
Ranges sorted(Ranges r)
{
    std::sort(r.begin(), r.end());
    return r;
}

QList<QPointF> pts(std::initializer_list<std::pair<double, double>> list)
{
    QList<QPointF> out;
    for (const auto& [x, y] : list)
        out.append(QPointF(x, y));
    return out;
}
} // namespace

// Qt Test runs the private slots. QFETCH looks a column up by name and type, so a column renamed
// in a _data function must be renamed in its test too.
class ImageTest : public QObject
{
    Q_OBJECT

  private slots:
    void fromImageDecodesSrgb()
    {
        QImage image(1, 1, QImage::Format_RGB888);
        image.setPixel(0, 0, qRgb(255, 128, 0));
        const ImageBuffer b = ImageBuffer::fromImage(image);
        QCOMPARE(b.width, 1);
        QCOMPARE(b.height, 1);
        QCOMPARE(b.pixels.size(), size_t(3));
        QCOMPARE(b.pixels[0], 1.0f);
        // 128 / 255 is 0.502 as stored and about 0.2158 once the sRGB curve is undone; 0 and 255
        // land exactly on 0 and 1.
        QVERIFY(std::abs(b.pixels[1] - 0.2158f) < 0.0001f);
        QCOMPARE(b.pixels[2], 0.0f);
        // A null image gives an empty buffer rather than an error.
        QVERIFY(ImageBuffer::fromImage(QImage()).pixels.empty());
    }

    void fromImageConvertsOtherColourSpaces()
    {
        // Mid grey in linear light stays mid grey in linear light.
        QImage image(1, 1, QImage::Format_RGB888);
        image.setPixel(0, 0, qRgb(128, 128, 128));
        // Tagging the image as linear is what the test turns on: read as sRGB, the same 128 would
        // decode to about 0.216 instead of 0.502, far outside the tolerance.
        image.setColorSpace(QColorSpace(QColorSpace::SRgbLinear));
        const ImageBuffer b = ImageBuffer::fromImage(image);
        QVERIFY2(std::abs(b.pixels[1] - 128.0f / 255.0f) < 0.005f,
                 qPrintable(QString::number(b.pixels[1])));
    }

    void fromImageKeepsSixteenBitSteps_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QColorSpace>("space");
        // As a PNG with gAMA and cHRM chunks reads back.
        QTest::newRow("colour") << QImage::Format_RGBA64
                                << QColorSpace(QColorSpace::Primaries::AdobeRgb, 2.2f);
        QTest::newRow("grey") << QImage::Format_Grayscale16
                              << QColorSpace(QColorSpace::Primaries::SRgb, 2.2f);
    }
    // Guards against a detour through 8 bits: 8000 different input levels must stay 8000 different
    // floats, while an 8-bit step would leave at most 256.
    void fromImageKeepsSixteenBitSteps()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QColorSpace, space);
        constexpr int kSteps = 8000;
        QImage ramp(kSteps, 1, format);
        // RGBA64 has 64 bits per pixel and gives 4 channels; Grayscale16 gives 1. The same loop
        // can then fill both formats.
        const int channels = ramp.depth() / 16;
        auto* line = reinterpret_cast<quint16*>(ramp.scanLine(0));
        for (int x = 0; x < kSteps; ++x) {
            // Neighbouring steps are 65535 / 7999, about 8.2 codes, apart, so rounding cannot
            // merge two of them.
            const auto v = static_cast<quint16>(std::lround(x * 65535.0 / (kSteps - 1)));
            std::fill_n(line + x * channels, std::min(channels, 3), v);
            // Alpha is set to opaque so that laying the image over white leaves the colours alone.
            if (channels == 4) line[x * 4 + 3] = 65535;
        }
        ramp.setColorSpace(space);
        const ImageBuffer b = ImageBuffer::fromImage(ramp);
        std::set<float> greens;
        for (int x = 0; x < kSteps; ++x)
            greens.insert(b.pixels[static_cast<size_t>(x) * 3 + 1]);
        QCOMPARE(greens.size(), size_t(kSteps));
        // Grey stays grey, at the value of the curve.
        const float* middle = pixel(b, kSteps / 2, 0);
        // The middle sample is 4000 / 7999, just over 0.5, and raised to 2.2 gives about 0.218.
        // The 2.2 must match the gamma in both data rows.
        const double expected = std::pow((kSteps / 2) / double(kSteps - 1), 2.2);
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::abs(middle[c] - expected) < 2e-4, qPrintable(QString::number(middle[c])));
    }

    void fromImageLaysTransparencyOverWhite_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("straight") << QImage::Format_ARGB32;
        QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("16-bit") << QImage::Format_RGBA64;
    }
    // The picture is built once as straight ARGB and then converted, so the three formats must
    // give the same result from the same source.
    void fromImageLaysTransparencyOverWhite()
    {
        QFETCH(QImage::Format, format);
        QImage straight(3, 1, QImage::Format_ARGB32);
        // Alpha is 0, so the red must vanish and leave pure white. The premultiplied format loses
        // the red already in the conversion.
        straight.setPixel(0, 0, qRgba(255, 0, 0, 0)); // a colour nobody sees
        straight.setPixel(1, 0, qRgba(0, 0, 255, 255));
        straight.setPixel(2, 0, qRgba(0, 0, 0, 128));
        const ImageBuffer b = ImageBuffer::fromImage(straight.convertToFormat(format));
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(pixel(b, 0, 0)[c], 1.0f);
            QCOMPARE(pixel(b, 1, 0)[c], c == 2 ? 1.0f : 0.0f);
            // Half-covering black reads as the grey a viewer shows on white.
            QVERIFY2(std::abs(pixel(b, 2, 0)[c] - srgbDecode(127.0f / 255.0f)) < 0.004f,
                     qPrintable(QString::number(pixel(b, 2, 0)[c])));
        }
    }

    void eightBitOutputClamps()
    {
        ImageBuffer b(4, 1);
        const float values[] = {-0.5f, 0.0f, 1.0f, 7.0f};
        for (int x = 0; x < 4; ++x)
            std::fill_n(b.pixels.begin() + x * 3, 3, values[x]);
        // Replaces the green of the first pixel, so one pixel carries both a negative value and a
        // NaN; both must come out as 0.
        b.pixels[1] = std::numeric_limits<float>::quiet_NaN();
        const QImage image = b.toImage(false);
        QCOMPARE(image.format(), QImage::Format_RGB888);
        QCOMPARE(image.colorSpace(), QColorSpace(QColorSpace::SRgb));
        const uchar* line = image.constScanLine(0);
        // Four pixels of three bytes: -0.5 and 0 become 0, while 1 and 7 become 255.
        const uchar expected[] = {0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255};
        for (int i = 0; i < 12; ++i)
            QCOMPARE(line[i], expected[i]);
        // An empty buffer maps back to a null image, the reverse of what fromImage does.
        QVERIFY(ImageBuffer().toImage(false).isNull());
    }

    // Decoding to linear floats and encoding again must return the same byte for each of the 256
    // codes. Red rises, green falls and blue takes half steps, so swapped channels would show as
    // well.
    void eightBitRoundTrip()
    {
        QImage image(256, 1, QImage::Format_RGB888);
        for (int v = 0; v < 256; ++v)
            image.setPixel(v, 0, qRgb(v, 255 - v, v / 2));
        const QImage back = ImageBuffer::fromImage(image).toImage(false);
        for (int v = 0; v < 256; ++v)
            QCOMPARE(back.pixel(v, 0), image.pixel(v, 0));
    }

    void sixteenBitOutput()
    {
        ImageBuffer b(3, 1);
        const float values[] = {0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN()};
        for (int x = 0; x < 3; ++x)
            std::fill_n(b.pixels.begin() + x * 3, 3, values[x]);
        const QImage image = b.toImage(true);
        QCOMPARE(image.format(), QImage::Format_RGBX64);
        QCOMPARE(image.colorSpace(), QColorSpace(QColorSpace::SRgb));
        const auto* line = reinterpret_cast<const quint16*>(image.constScanLine(0));
        const auto half = static_cast<quint16>(std::lround(srgbEncode(0.5f) * 65535.0f));
        // RGBX64 stores four 16-bit values per pixel, so the reds of the three pixels sit at 0, 4
        // and 8. Linear 0.5 encodes to about 0.735 of full scale, 1.5 clamps to the top and NaN
        // becomes 0.
        QCOMPARE(line[0], half);
        QCOMPARE(line[4], quint16(65535));
        QCOMPARE(line[8], quint16(0));
        for (int x = 0; x < 3; ++x)
            QCOMPARE(line[x * 4 + 3], quint16(65535));
    }

    void scaledToFitSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<QSize>("expected");
        // The scale is 100 / 4000, which would leave a height of 0.25; a side never drops below 1.
        QTest::newRow("short side stays 1") << 4000 << 10 << 100 << QSize(100, 1);
        QTest::newRow("fits") << 300 << 200 << 300 << QSize(300, 200);
        QTest::newRow("never enlarged") << 300 << 200 << 5000 << QSize(300, 200);
        // A maxSide of 0 means no limit, not an empty result.
        QTest::newRow("no limit") << 300 << 200 << 0 << QSize(300, 200);
        QTest::newRow("portrait") << 200 << 300 << 150 << QSize(100, 150);
        QTest::newRow("half rounds away") << 5 << 3 << 2 << QSize(2, 1);
    }
    void scaledToFitSizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, maxSide);
        QFETCH(QSize, expected);
        const ImageBuffer source = numbered(width, height);
        const ImageBuffer out = source.scaledToFit(maxSide);
        QCOMPARE(QSize(out.width, out.height), expected);
        QCOMPARE(out.pixels.size(), size_t(expected.width()) * expected.height() * 3);
        // When no shrinking is needed the pixels must be passed on bit for bit, without
        // resampling.
        if (expected == QSize(width, height)) QVERIFY(out.pixels == source.pixels);
    }

    // Going from 3 to 2 gives source boxes 1.5 wide, widened to whole pixels, so the middle row
    // and column count in both neighbours. Output (0, 0), channel 0, averages 0, 3, 9 and 12 to 6.
    void scaledToFitBoxesOverlap()
    {
        const ImageBuffer source = numbered(3, 3);
        const ImageBuffer out = source.scaledToFit(2);
        QCOMPARE(QSize(out.width, out.height), QSize(2, 2));
        // Output (i, j) is the mean over columns [i, i + 2) and rows [j, j + 2).
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                for (int c = 0; c < 3; ++c) {
                    double sum = 0;
                    for (int y = j; y < j + 2; ++y)
                        for (int x = i; x < i + 2; ++x)
                            sum += pixel(source, x, y)[c];
                    QCOMPARE(pixel(out, i, j)[c], static_cast<float>(sum / 4));
                }
    }

    // Whole coordinates hit a pixel exactly and fractions blend the four around them. Coordinates
    // outside the image clamp to the nearest edge, on each axis separately.
    void sampleClampsAndInterpolates()
    {
        const ImageBuffer b = numbered(4, 3);
        float out[3];
        b.sample(-5, 1e9, out);
        QCOMPARE(out[0], pixel(b, 0, 2)[0]);
        QCOMPARE(out[2], pixel(b, 0, 2)[2]);
        b.sample(1e9, -1e9, out);
        QCOMPARE(out[1], pixel(b, 3, 0)[1]);
        b.sample(2, 1, out);
        QCOMPARE(out[0], pixel(b, 2, 1)[0]);
        // Halfway between pixels 3, 6, 15 and 18 the first channel is 42 / 4 = 10.5.
        b.sample(1.5, 0.5, out);
        const float mean =
            (pixel(b, 1, 0)[0] + pixel(b, 2, 0)[0] + pixel(b, 1, 1)[0] + pixel(b, 2, 1)[0]) / 4;
        QCOMPARE(out[0], mean);
        // NaN compares false with everything, so it needs its own rule: it counts as 0 and reads
        // the top left pixel.
        b.sample(std::nan(""), std::nan(""), out);
        QCOMPARE(out[0], pixel(b, 0, 0)[0]);
    }

    void parallelSplits_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("hardware");
        QTest::addColumn<Ranges>("expected");
        QTest::newRow("63 rows inline") << 63 << 8 << Ranges{{0, 63}};
        QTest::newRow("one hardware thread") << 100 << 1 << Ranges{{0, 100}};
        QTest::newRow("unknown hardware") << 100 << 0 << Ranges{{0, 100}};
        // The range length is rounded up: 100 / 8 gives 13, and the last range takes the 9 rows
        // left over.
        QTest::newRow("8 threads") << 100 << 8 << Ranges{{0, 13},  {13, 26}, {26, 39}, {39, 52},
                                                         {52, 65}, {65, 78}, {78, 91}, {91, 100}};
        // With the thread count capped at 16 the length is 100 / 16 rounded up to 7. That covers
        // the rows in 15 ranges, the last being 98 to 100.
        Ranges sixteen;
        for (int first = 0; first < 100; first += 7)
            sixteen.append({first, std::min(first + 7, 100)});
        QTest::newRow("32 threads use 16") << 100 << 32 << sixteen;
    }
    void parallelSplits()
    {
        QFETCH(int, rows);
        QFETCH(int, hardware);
        QFETCH(Ranges, expected);
        Recorded r;
        parallelRows(rows, recorder(r), static_cast<unsigned>(hardware));
        QCOMPARE(sorted(r.ranges), expected);
        // A single range runs on the calling thread; several ranges get a thread apiece and the
        // caller takes none.
        if (expected.size() == 1) {
            QCOMPARE(r.threads.size(), 1);
            QVERIFY(r.threads.contains(std::this_thread::get_id()));
        } else {
            // A thread id may be reused once its thread has been joined, so this count holds
            // because no thread is joined before the last one has started.
            QCOMPARE(r.threads.size(), expected.size());
            QVERIFY(!r.threads.contains(std::this_thread::get_id()));
        }
    }

    // Results must be identical however the rows are split, so the vectors are compared exactly,
    // without a tolerance.
    void parallelMatchesSingleThread()
    {
        const ImageBuffer source = numbered(37, 201);
        auto run = [&](unsigned hardware) {
            ImageBuffer out(source.width, source.height);
            parallelRows(
                source.height,
                [&](int first, int end) {
                    for (int y = first; y < end; ++y)
                        for (int x = 0; x < source.width; ++x) {
                            // Reads rows outside its own range, writes only its own.
                            float below[3];
                            // At y + 1.5 this blends rows y + 1 and y + 2, which near the end of a
                            // range belong to the next one. That is harmless because source is
                            // never written; at the bottom sample clamps.
                            source.sample(x + 0.25, y + 1.5, below);
                            for (int c = 0; c < 3; ++c)
                                out.pixels[(static_cast<size_t>(y) * source.width + x) * 3 + c] =
                                    below[c] - pixel(source, x, y)[c] * 0.5f;
                        }
                },
                hardware);
            return out.pixels;
        };
        const std::vector<float> single = run(1);
        QVERIFY(run(8) == single);
        QVERIFY(run(32) == single);
    }

    void parallelRunsInlineWhenThreadsCannotStart_data()
    {
        QTest::addColumn<int>("startable");
        QTest::newRow("none") << 0;
        QTest::newRow("three") << 3;
    }
    void parallelRunsInlineWhenThreadsCannotStart()
    {
        QFETCH(int, startable);
        std::atomic<int> started{0};
        // Stands in for thread creation and fails with the error std::thread itself throws when
        // the system has no threads left. Successful starts are counted before the thread is made.
        const ThreadStarter refusing = [&](std::function<void()> job) {
            if (started >= startable)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(job));
        };
        Recorded r;
        parallelRows(100, recorder(r), 8, refusing);
        Ranges expected;
        // The split stays the one for 8 threads even when few can start. With three startable,
        // three ranges get threads and the calling thread does the other five.
        for (int first = 0; first < 100; first += 13)
            expected.append({first, std::min(first + 13, 100)});
        QCOMPARE(sorted(r.ranges), expected);
        QCOMPARE(started.load(), startable);
        QVERIFY(r.threads.contains(std::this_thread::get_id()));
    }

    void parallelRethrowsAFailedRangeOnceAllEnd()
    {
        std::atomic<int> finished{0};
        bool caught = false;
        try {
            parallelRows(
                100,
                [&](int first, int) {
                    // 13 is the start of the second of the 8 ranges, so exactly one range fails.
                    if (first == 13) throw std::runtime_error("range failed");
                    ++finished;
                },
                8);
        } catch (const std::runtime_error&) {
            caught = true;
        }
        QVERIFY(caught);
        // The other seven must have ended before the exception reaches the caller. An earlier
        // rethrow would leave running callbacks with references to locals that are gone.
        QCOMPARE(finished.load(), 7);
    }

    void parallelRowsInsideARangeRunThere()
    {
        std::atomic<int> rows{0};
        parallelRows(
            100,
            [&](int, int) {
                parallelRows(
                    100, [&](int first, int end) { rows += end - first; }, 8);
            },
            8);
        // Eight outer ranges each count 100 inner rows. The total also shows that the inner calls
        // had finished when their outer range returned.
        QCOMPARE(rows.load(), 800);
    }

    void curveCleaning_data()
    {
        QTest::addColumn<QList<QPointF>>("given");
        QTest::addColumn<QList<QPointF>>("expected");
        const QList<QPointF> identity = pts({{0, 0}, {1, 1}});
        const double nan = std::nan("");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("empty") << QList<QPointF>() << identity;
        QTest::newRow("single point") << pts({{0.5, 0.2}}) << identity;
        // Points closer than about 0.0001 in x collapse into the first one. One point is left
        // here, and fewer than two fall back to the identity.
        QTest::newRow("all within 0.0001")
            << pts({{0.3, 0.1}, {0.30005, 0.9}, {0.3001, 0.5}}) << identity;
        QTest::newRow("near duplicate") << pts({{0, 0}, {0.00005, 0.3}, {1, 1}}) << identity;
        // Both coordinates are clamped to 0..1 and then ordered by x: (-0.2, 1.4) becomes (0, 1)
        // and moves to the front.
        QTest::newRow("clamped and sorted")
            << pts({{1, 1}, {-0.2, 1.4}, {0.5, 0.2}}) << pts({{0, 1}, {0.5, 0.2}, {1, 1}});
        // One bad coordinate discards the whole point; an infinite y is not clamped to 1.
        QTest::newRow("not finite dropped")
            << pts({{0, 0}, {nan, 0.5}, {0.5, inf}, {1, 0.8}}) << pts({{0, 0}, {1, 0.8}});
    }
    void curveCleaning()
    {
        QFETCH(QList<QPointF>, given);
        QFETCH(QList<QPointF>, expected);
        const ToneCurve curve(given);
        QCOMPARE(curve.points, expected);
        // Points and tangents run in parallel, one tangent per point that survives cleaning.
        QCOMPARE(curve.tangents.size(), size_t(curve.points.size()));
    }

    void curveEvaluation_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        const QList<QPointF> identity = pts({{0, 0}, {1, 1}});
        QTest::newRow("identity 0.3") << identity << 0.3 << 0.3;
        QTest::newRow("identity 0.77") << identity << 0.77 << 0.77;
        QTest::newRow("identity below") << identity << -2.0 << 0.0;
        QTest::newRow("identity above") << identity << 3.0 << 1.0;
        QTest::newRow("identity not a number") << identity << std::nan("") << 0.0;
        QTest::newRow("flat before first point") << pts({{0.2, 0.1}, {1, 1}}) << 0.1 << 0.1;
        // The slope is 1 before the middle point and 0 after it. To stay at 0.5 on the right, the
        // tangent at the middle has to be 0 and not the average of both slopes.
        const QList<QPointF> shoulder = pts({{0, 0}, {0.5, 0.5}, {1, 0.5}});
        QTest::newRow("flat neighbour 0.6") << shoulder << 0.6 << 0.5;
        QTest::newRow("flat neighbour 0.95") << shoulder << 0.95 << 0.5;
        QTest::newRow("through a point") << shoulder << 0.5 << 0.5;
    }
    void curveEvaluation()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(double, x);
        QFETCH(double, expected);
        QVERIFY(std::abs(ToneCurve(points).evaluate(x) - expected) < 1e-12);
    }

    void curveNeverOvershoots()
    {
        // The slopes between points are 6, 0.4, about 0.015 and 1.85, jumps at which a plain cubic
        // spline would swing past its points.
        const ToneCurve curve(pts({{0, 0}, {0.1, 0.6}, {0.15, 0.62}, {0.8, 0.63}, {1, 1}}));
        double last = 0;
        for (int i = 0; i <= 1000; ++i) {
            const double x = i / 1000.0;
            const double y = curve.evaluate(x);
            QVERIFY2(y >= last, qPrintable(QString::number(x)));
            last = y;
        }
        // 0.5 lies between the points at 0.15 and 0.8, so the curve may not rise above the higher
        // of them, 0.63.
        QVERIFY(curve.evaluate(0.5) <= 0.63);
    }

    void curveIdentity_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<bool>("identity");
        QTest::newRow("default") << pts({{0, 0}, {1, 1}}) << true;
        // The identity is recognised by its points and not by its shape: this lies on the same
        // diagonal but has a third point.
        QTest::newRow("diagonal of three") << pts({{0, 0}, {0.5, 0.5}, {1, 1}}) << false;
        QTest::newRow("lowered end") << pts({{0, 0}, {1, 0.9}}) << false;
        QTest::newRow("raised start") << pts({{0, 0.1}, {1, 1}}) << false;
    }
    void curveIdentity()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(bool, identity);
        QCOMPARE(ToneCurve(points).isIdentity(), identity);
        QVERIFY(ToneCurve().isIdentity());
    }

    void curveTable()
    {
        const ToneCurve identity;
        QCOMPARE(identity.table(0), std::vector<float>());
        QCOMPARE(identity.table(2), (std::vector<float>{0, 1}));
        // Samples are spread over 0..1 with both ends included, so entry i of 5 is taken at i / 4.
        QCOMPARE(identity.table(5), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
        // One sample is the value at 0, not a division of 0 by 0.
        const ToneCurve lifted(pts({{0, 0.3}, {1, 1}}));
        QCOMPARE(lifted.table(1), std::vector<float>{0.3f});
        QCOMPARE(identity.table(1), std::vector<float>{0.0f});
    }

    void smoothstepEdges()
    {
        QCOMPARE(smoothstep(0.2f, 0.4f, 0.1f), 0.0f);
        QCOMPARE(smoothstep(0.2f, 0.4f, 0.5f), 1.0f);
        // Halfway between the edges t is 0.5, and t * t * (3 - 2 * t) gives 0.25 * 2 = 0.5.
        // Outside the edges t is clamped, hence the flat 0 and 1 above.
        QCOMPARE(smoothstep(0.0f, 2.0f, 1.0f), 0.5f);
    }
};

// The .moc include below has to follow the class: Q_OBJECT is used in a .cpp file, so the
// generated code needs the full definition in this same translation unit.
BREVO_TEST_GUILESS_MAIN(ImageTest)
#include "tst_image.moc"
