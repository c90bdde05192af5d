// Times the full-size render of a 24-megapixel DNG with a typical recipe, from
// the file to a written JPEG, next to darktable-cli exporting the same DNG with
// its default processing at the same size, and prints the ratio. Then times the
// render alone of two harder recipes against their goals: the typical one with
// vertical perspective 30 and its radial mask, against the same without the
// mask; and the typical one with a 4000-point brush stroke and a 4000-point
// clone stroke, against the typical one at full size and alone at 256 px.
// Last, once each, the most brush strokes and the most clone strokes a stored
// recipe holds, the clones at full size and at 256 px.
//
// With a reference JPEG (one this benchmark wrote before a change to the engine),
// the new JPEG is compared with it: mean and largest difference per channel.
// The JPEG coder turns a value one step off into several steps over its block
// when a coefficient crosses a quantisation step, so the 8-bit render itself,
// written losslessly beside the JPEG, is compared with a reference PNG too.
// Then a preview-sized render against a reduction followed by a render of the
// reduced picture.
//
// With --raster-masks, only raster mask layers at the recipe's limits, of
// flat 4096 x 4096 pictures, plain and softened, against the typical render
// at 320 px and at full size.
//
// With --removal-masks, only removal strokes with mask pictures against the
// typical render: small, hostile and huge pictures, then 128 strokes whose
// pictures are of the photograph's own size, at full size and at 320 px, with
// the growth of the peak memory; --outsized-masks runs only those last.
//
// With --clones, only the most clone strokes a recipe holds, at full size and
// at 256 px, each against the typical render at that size.
//
// With --removal-sizes, only brushed removals on the photograph, as a JPEG and
// as a DNG, at each size a render asks for them: the editor's canvas (its
// 2048-pixel working picture), a 2560-pixel export and the full-size export,
// each as the render healed before (at the size it worked at) and as it does
// now (the fill made at the photograph's own size, the first stroke with the
// photograph read or read ahead, a later one going on from the strokes before
// it, or kept, and carried over).
//
//   bench_render [folder to keep the DNG and the pictures in] [reference JPEG] [reference PNG]
//   bench_render FOLDER --removal-masks | --outsized-masks | --raster-masks | --removal-sizes
//   bench_render FOLDER --clones
#include "benchrecipe.h"
#include "developsettings.h"
#include "dngwriter.h"
#include "formats.h"
#include "foundation.h"
#include "heal.h"
#include "machineload.h"
#include "masklayer.h"
#include "photoload.h"
#include "recipelimits.h"
#include "render.h"
#include "retouches.h"
#include "timing.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRadialGradient>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

using namespace brevo;

namespace
{

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kRuns = 3;

// A landscape: sky, sun, hills, trees and fine noise, so that every step has
// edges, smooth gradients and texture to work on.
QImage scene()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight * 0.6);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(240, 200, 150));
    p.fillRect(image.rect(), sky);
    QRadialGradient sun(QPointF(kWidth * 0.7, kHeight * 0.3), kHeight * 0.25);
    sun.setColorAt(0, QColor(255, 250, 230));
    sun.setColorAt(1, QColor(255, 250, 230, 0));
    p.fillRect(image.rect(), sun);
    for (int i = 0; i < 3; ++i) {
        QPainterPath hill;
        hill.moveTo(0, kHeight);
        for (int x = 0; x <= kWidth; x += 200)
            hill.lineTo(x, kHeight * (0.5 + 0.1 * i) + 250 * std::sin(x / (700.0 + 300 * i) + i));
        hill.lineTo(kWidth, kHeight);
        p.fillPath(hill, QColor(30 + 30 * i, 80 + 25 * i, 40 + 10 * i));
    }
    for (int i = 0; i < 60; ++i) {
        const double x = (i * 977) % kWidth, y = kHeight * 0.6 + (i * 311) % (kHeight / 3);
        p.setBrush(QColor(20 + i % 40, 60 + i % 50, 25));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(x, y), 60 + i % 90, 120 + i % 140);
    }
    p.end();
    quint32 seed = 2166136261u;
    for (int y = 0; y < kHeight; ++y) {
        uchar* row = image.scanLine(y);
        for (int i = 0; i < kWidth * 3; ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] =
                static_cast<uchar>(std::clamp(row[i] + static_cast<int>(seed >> 29) - 4, 0, 255));
        }
    }
    return image;
}

// Exposure, contrast, highlights and shadows, a curve, vibrance, sharpening,
// noise reduction and one radial mask that brightens the subject.
DevelopSettings typicalRecipe()
{
    DevelopSettings recipe = typicalSliders(0.3);
    recipe.curveRgb =
        ToneCurve({QPointF(0, 0), QPointF(0.25, 0.22), QPointF(0.75, 0.8), QPointF(1, 1)});
    MaskLayer radial = radialMask(QPointF(0.45, 0.6), 0.35, 0.3, 0.4);
    radial.adjust.insert(QStringLiteral("saturation"), 10);
    recipe.masks = {radial};
    return recipe;
}

// A wavy path of 4000 recorded points across the picture, as a hand draws one.
QList<QPointF> handPath(double top, double phase)
{
    QList<QPointF> points;
    for (int i = 0; i < 4000; ++i) {
        const double t = i / 3999.0;
        points.append(QPointF(0.1 + 0.8 * t, top + 0.08 * std::sin(t * 12.0 + phase)));
    }
    return points;
}

DevelopSettings withPerspective(DevelopSettings recipe)
{
    recipe.crop.vert = 30;
    return recipe;
}

DevelopSettings withStrokes(DevelopSettings recipe)
{
    MaskLayer brush;
    brush.kind = QStringLiteral("brush");
    MaskStroke stroke;
    stroke.radius = 0.05;
    stroke.points = handPath(0.3, 0.0);
    brush.strokes = {stroke};
    brush.adjust.insert(QStringLiteral("exposure"), 0.3);
    recipe.masks.append(brush);
    HealStroke clone;
    clone.clone = true;
    clone.radius = 0.03;
    clone.offset = QPointF(0.04, 0.06);
    clone.points = handPath(0.7, 1.0);
    recipe.heal = {clone};
    return recipe;
}

// The most a stored recipe holds: 16 brush layers of 12 brush parts each, every
// layer and part with 256 strokes of 4000 points zigzagging over the picture
// at the widest radius.
DevelopSettings withMostMaskStrokes(DevelopSettings recipe)
{
    MaskStroke stroke;
    stroke.radius = 0.3;
    for (int i = 0; i < 4000; ++i)
        stroke.points.append(QPointF(i % 2, (i % 97) / 96.0));
    MaskLayer part;
    part.kind = QStringLiteral("brush");
    for (int i = 0; i < 256; ++i)
        part.strokes.append(stroke);
    MaskLayer layer = part;
    for (int i = 0; i < 12; ++i)
        layer.parts.append(part);
    layer.adjust.insert(QStringLiteral("exposure"), 0.2);
    for (int i = 0; i < 16; ++i)
        recipe.masks.append(layer);
    return recipe;
}

// The most a stored recipe holds of retouching: 128 clone strokes of 4000
// points zigzagging over the picture, at the given radius (the widest covers
// the picture with every stroke, the finest crosses it with 4000 thin lines).
DevelopSettings withMostCloneStrokes(DevelopSettings recipe, double radius)
{
    HealStroke clone;
    clone.clone = true;
    clone.radius = radius;
    clone.offset = QPointF(0.1, 0.05);
    for (int i = 0; i < 4000; ++i)
        clone.points.append(QPointF(i % 2, (i % 97) / 96.0));
    for (int i = 0; i < 128; ++i)
        recipe.heal.append(clone);
    return recipe;
}

// The best of runs renders, in milliseconds.
double renderMilliseconds(const ImageBuffer& photo, const DevelopSettings& recipe, int largestSide,
                          int runs = kRuns)
{
    // The last picture is let go before the next run, out of its time.
    ImageBuffer out;
    return bestMs(
        runs, [&] { out = ImageBuffer(); },
        [&] {
            out = develop::render(photo, recipe, largestSide);
            return out.width >= 1;
        });
}

// The most clone strokes a recipe holds, wide and thin, at full size against
// the typical render and at 256 px against the typical render there; false
// when a render fails.
bool timeMostClones(const ImageBuffer& photo, const DevelopSettings& typical)
{
    const double plain = renderMilliseconds(photo, typical, 0);
    const double plainSmall = renderMilliseconds(photo, typical, 256);
    const double mostClones = renderMilliseconds(photo, withMostCloneStrokes(typical, 0.25), 0, 1);
    const double mostThinClones =
        renderMilliseconds(photo, withMostCloneStrokes(typical, 0.002), 0, 1);
    const double mostClonesSmall =
        renderMilliseconds(photo, withMostCloneStrokes(typical, 0.25), 256, 1);
    const double mostThinClonesSmall =
        renderMilliseconds(photo, withMostCloneStrokes(typical, 0.002), 256, 1);
    if (std::min({plain, plainSmall, mostClones, mostThinClones, mostClonesSmall,
                  mostThinClonesSmall}) < 0)
        return false;
    // Clones are copies made at the render's size: a small render of them
    // costs a few small renders, not the photograph's own size.
    const double smallGoal = 4 * plainSmall + 150;
    std::printf("typical recipe, best of %d: %.0f ms at full size, %.0f ms at 256 px; load "
                "average %s\n",
                kRuns, plain, plainSmall, loadAverage().c_str());
    std::printf("128 clone strokes of 4000 points, radius 0.25: %.0f ms, ratio to typical %.2f "
                "(goal <= 2); at 256 px %.0f ms (goal <= %.0f, 4 x typical + 150)\n",
                mostClones, mostClones / plain, mostClonesSmall, smallGoal);
    std::printf("128 clone strokes of 4000 points, radius 0.002: %.0f ms, ratio to typical %.2f "
                "(goal <= 2); at 256 px %.0f ms (goal <= %.0f, 4 x typical + 150)\n",
                mostThinClones, mostThinClones / plain, mostThinClonesSmall, smallGoal);
    return true;
}

// Times the two harder recipes; false when a render fails.
bool timeHarderRecipes(const QString& dng, const DevelopSettings& typical)
{
    const Result<ImageBuffer> photo = photo::load(dng, 0);
    if (!photo.ok()) return false;
    DevelopSettings unmasked = withPerspective(typical);
    unmasked.masks.clear();
    const double plain = renderMilliseconds(*photo.value, typical, 0);
    const double perspective = renderMilliseconds(*photo.value, unmasked, 0);
    const double masked = renderMilliseconds(*photo.value, withPerspective(typical), 0);
    const double stroked = renderMilliseconds(*photo.value, withStrokes(typical), 0);
    const double small = renderMilliseconds(*photo.value, withStrokes(typical), 256);
    const double mostMasks = renderMilliseconds(*photo.value, withMostMaskStrokes(typical), 0, 1);
    if (std::min({plain, perspective, masked, stroked, small, mostMasks}) < 0) return false;
    std::printf("render alone, best of %d: typical recipe %.0f ms\n", kRuns, plain);
    std::printf("vertical 30: with its radial mask %.0f ms, without %.0f ms; ratio %.2f (goal <= "
                "1.5)\n",
                masked, perspective, masked / perspective);
    std::printf("4000-point brush and clone strokes: %.0f ms, ratio to typical %.2f (goal <= 2); "
                "at 256 px %.0f ms (goal <= 200)\n",
                stroked, stroked / plain, small);
    std::printf("the most strokes a recipe holds: 16 x 13 brush layers of 256 x 4000 points "
                "%.0f ms\n",
                mostMasks);
    return timeMostClones(*photo.value, typical);
}

// Mean and largest absolute difference per 8-bit channel between two pictures
// of the same size, and the share of values that differ; false when either
// cannot be read or the sizes differ.
bool comparePictures(const QString& a, const QString& b, double& mean, int& largest,
                     double& differing)
{
    const QImage x = QImage(a).convertToFormat(QImage::Format_RGB888);
    const QImage y = QImage(b).convertToFormat(QImage::Format_RGB888);
    if (x.isNull() || x.size() != y.size()) return false;
    double sum = 0;
    long long count = 0;
    largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) {
            const int d = std::abs(p[i] - q[i]);
            sum += d;
            count += d != 0;
            largest = std::max(largest, d);
        }
    }
    mean = sum / (3.0 * x.width() * x.height());
    differing = count / (3.0 * x.width() * x.height());
    return true;
}

// Prints how a picture differs from the reference of that kind; false when
// they cannot be compared.
bool printDifference(const QString& ours, const QString& reference, const char* kind)
{
    double mean = 0, differing = 0;
    int largest = 0;
    if (!comparePictures(ours, reference, mean, largest, differing)) {
        std::fprintf(stderr, "cannot compare with the reference %s\n", kind);
        return false;
    }
    std::printf("against the reference %s: mean difference %.4f (goal <= 0.5), largest %d (goal "
                "<= 2) per 8-bit channel; %.3f %% of values differ\n",
                kind, mean, largest, 100 * differing);
    return true;
}

// A preview-sized render against reducing the photo and rendering the reduced
// picture at full size; false when a render fails.
bool timePreview(const QString& dng, const DevelopSettings& recipe)
{
    constexpr int kPreview = 2048;
    const Result<ImageBuffer> photo = photo::load(dng, 0);
    if (!photo.ok()) return false;
    const double preview = renderMilliseconds(*photo.value, recipe, kPreview);
    double reduce = std::numeric_limits<double>::max();
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ImageBuffer small = photo.value->scaledToFit(kPreview);
        reduce = std::min(reduce, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (small.width < 1) return false;
    }
    const double smallRender = renderMilliseconds(photo.value->scaledToFit(kPreview), recipe, 0);
    if (std::min(preview, smallRender) < 0) return false;
    std::printf("preview at %d px: %.0f ms; reduction %.0f ms + render of the reduced picture "
                "%.0f ms; ratio %.2f (goal <= 1.2)\n",
                kPreview, preview, reduce, smallRender, preview / (reduce + smallRender));
    return true;
}

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// Starts the peak memory afresh at what the process holds now; that amount.
double resetPeakMegabytes()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
    return statusMegabytes("VmRSS");
}

// A PNG of a white picture of side × side pixels, one bit a pixel, so that
// making it takes little memory.
QByteArray whitePng(int side)
{
    QImage picture(side, side, QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    picture.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A 64 x 64 mask picture, white where painted(x, y) holds.
template <typename Painted> QByteArray paintedPng(Painted&& painted)
{
    QImage picture(64, 64, QImage::Format_Grayscale8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.scanLine(y)[x] = painted(x, y) ? 255 : 0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Mask pictures whose holes are large or broken up, for 128 strokes each.
std::vector<std::pair<const char*, QByteArray>> hostileMasks()
{
    return {
        {"white on the left half", paintedPng([](int x, int) { return x < 32; })},
        {"a 2 x 2 white spot", paintedPng([](int x, int y) { return x / 2 == 15 && y / 2 == 15; })},
        {"stripes every other row", paintedPng([](int, int y) { return y % 2 == 0; })},
        {"a checkerboard of 8 px",
         paintedPng([](int x, int y) { return (x / 8 + y / 8) % 2 == 0; })}};
}

// A removal brushed along 40 points, about a sixth of the picture across.
HealStroke brushedRemoval()
{
    HealStroke stroke;
    stroke.radius = 0.02;
    for (int i = 0; i < 40; ++i)
        stroke.points.append(QPointF(0.3 + 0.004 * i, 0.4 + 0.002 * i));
    return stroke;
}

// Removal strokes against the typical render, taken in turn in each of several
// runs so that a busy moment hurts them alike, with medians and the median of
// each run's ratios: 128 strokes each with a 64 x 64 white picture at full
// size, and one brushed removal, each also as the healing alone; 128 strokes
// each of mask pictures with large or broken-up holes; then one
// stroke with a 16384 x 16384 white picture at 256 px, with the growth of the
// peak memory.
bool timeMaskRemovals(const QString& dng, const DevelopSettings& typical)
{
    constexpr int kRemovalRuns = 7;
    const Result<ImageBuffer> photo = photo::load(dng, 0);
    if (!photo.ok()) return false;
    HealStroke huge;
    huge.maskPng = whitePng(16384);
    DevelopSettings oneHuge = typical;
    oneHuge.heal = {huge};
    const double before = resetPeakMegabytes();
    const double hugeSmall = renderMilliseconds(*photo.value, oneHuge, 256, 1);
    const double hugeGrowth = statusMegabytes("VmHWM") - before;
    const double hugeMedian = medianMs(
        kRemovalRuns, [&] { return develop::render(*photo.value, oneHuge, 256).width >= 1; });
    HealStroke small;
    small.maskPng = whitePng(64);
    DevelopSettings many = typical;
    for (int i = 0; i < 128; ++i)
        many.heal.append(small);
    DevelopSettings brushed = typical;
    brushed.heal = {brushedRemoval()};
    const auto hostile = hostileMasks();
    std::vector<DevelopSettings> hostileRecipes;
    for (const auto& [name, bytes] : hostile) {
        HealStroke stroke;
        stroke.maskPng = bytes;
        hostileRecipes.push_back(typical);
        hostileRecipes.back().heal = QList<HealStroke>(128, stroke);
    }
    std::vector<std::vector<double>> hostileTimes(hostile.size()), hostileRatios(hostile.size());

    // The last picture is let go before the next one is timed, out of its time.
    ImageBuffer out;
    const auto timed = [&](auto&& work) {
        out = ImageBuffer();
        QElapsedTimer timer;
        timer.start();
        out = work();
        return out.width >= 1 ? static_cast<double>(timer.nsecsElapsed()) / 1e6 : -1.0;
    };
    enum { Plain, Many, ManyHealing, Brushed, BrushedHealing, Kinds };
    std::vector<double> times[Kinds], manyRatios, brushedRatios;
    for (int run = 0; run < kRemovalRuns; ++run) {
        const double t[Kinds] = {
            timed([&] { return develop::render(*photo.value, typical, 0); }),
            timed([&] { return develop::render(*photo.value, many, 0); }),
            timed([&] { return heal::apply(*photo.value, many.heal); }),
            timed([&] { return develop::render(*photo.value, brushed, 0); }),
            timed([&] { return heal::apply(*photo.value, brushed.heal); }),
        };
        if (*std::min_element(t, t + Kinds) < 0) return false;
        for (int k = 0; k < Kinds; ++k)
            times[k].push_back(t[k]);
        manyRatios.push_back(t[Many] / t[Plain]);
        brushedRatios.push_back(t[Brushed] / t[Plain]);
        for (size_t k = 0; k < hostile.size(); ++k) {
            const double ms =
                timed([&] { return develop::render(*photo.value, hostileRecipes[k], 0); });
            if (ms < 0) return false;
            hostileTimes[k].push_back(ms);
            hostileRatios[k].push_back(ms / t[Plain]);
        }
    }
    if (std::min(hugeSmall, hugeMedian) < 0) return false;
    std::printf("medians of %d runs, load average %s\n", kRemovalRuns, loadAverage().c_str());
    std::printf("typical render %.0f ms\n", median(times[Plain]));
    std::printf("128 removal strokes with 64 x 64 mask pictures: %.0f ms (the healing alone %.0f "
                "ms), ratio to typical %.2f, median of each run's ratio %.2f (goal <= 2)\n",
                median(times[Many]), median(times[ManyHealing]),
                median(times[Many]) / median(times[Plain]), median(manyRatios));
    std::printf("one brushed removal: %.0f ms (the healing alone %.0f ms), ratio to typical %.2f, "
                "median of each run's ratio %.2f\n",
                median(times[Brushed]), median(times[BrushedHealing]),
                median(times[Brushed]) / median(times[Plain]), median(brushedRatios));
    for (size_t k = 0; k < hostile.size(); ++k)
        std::printf("128 removal strokes with 64 x 64 mask pictures of %s: %.0f ms, ratio to "
                    "typical %.2f, median of each run's ratio %.2f (goal <= 2)\n",
                    hostile[k].first, median(hostileTimes[k]),
                    median(hostileTimes[k]) / median(times[Plain]), median(hostileRatios[k]));
    std::printf("one removal stroke with a 16384 x 16384 mask picture (%lld KB) at 256 px: first "
                "%.0f ms, median %.0f ms; peak memory grew by %.0f MB\n",
                static_cast<long long>(huge.maskPng.size() / 1024), hugeSmall, hugeMedian,
                hugeGrowth);
    return true;
}

// A PNG of a black picture of the photograph's own size (or a quarter of
// it across) with a white disc of radius 150 pixels of the photograph at
// (x, y), eight bits a pixel, as other programs store a removal's mask.
QByteArray discPng(int x, int y, int reduction = 1)
{
    QImage picture(kWidth / reduction, kHeight / reduction, QImage::Format_Grayscale8);
    picture.fill(0);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(x, y) / reduction, 150.0 / reduction, 150.0 / reduction);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

template <typename F> double millisecondsOf(F&& run)
{
    QElapsedTimer timer;
    timer.start();
    if (!run()) return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// 128 removal strokes whose mask pictures are discs at the photograph's own
// size (eight of them in turn), at full size and at 320 px against the
// typical render at each, medians of runs taken in turn, with the growth of
// the peak memory over that of the typical render. Next to them, the strokes
// of those that the decode bound keeps (12 of 24-megapixel pictures) with
// their discs at a quarter of the size across, as the editor stores them:
// what is left between the two is what the outsized pictures cost. Removals
// are real work at any size, so at 320 px the goal is against those same
// strokes; the typical render and the editor's largest recipe (128 strokes of
// its own size) are printed beside it for scale.
bool timeOutsizedMaskRemovals(const QString& dng, const DevelopSettings& typical)
{
    constexpr int kOutsizedRuns = 3;
    const Result<ImageBuffer> photo = photo::load(dng, 0);
    if (!photo.ok()) return false;
    std::vector<QByteArray> discs;
    for (int i = 0; i < 8; ++i)
        discs.push_back(discPng(600 + 600 * i, 800 + 300 * i));
    DevelopSettings outsized = typical;
    for (int i = 0; i < 128; ++i) {
        HealStroke stroke;
        stroke.maskPng = discs[static_cast<size_t>(i) % discs.size()];
        outsized.heal.append(stroke);
    }
    DevelopSettings own = typical;
    const int kept = static_cast<int>(qint64(recipe::kMaxHealStrokes) * 1536 * 1536 /
                                      (qint64(kWidth) * kHeight));
    for (int i = 0; i < kept; ++i) {
        HealStroke stroke;
        stroke.maskPng = discPng(600 + 600 * (i % 8), 800 + 300 * (i % 8), 4);
        own.heal.append(stroke);
    }
    DevelopSettings ownMost = typical;
    for (int i = 0; i < recipe::kMaxHealStrokes; ++i) {
        HealStroke stroke;
        stroke.maskPng = own.heal[i % kept].maskPng;
        ownMost.heal.append(stroke);
    }
    qint64 recipeBytes = 0;
    for (const HealStroke& stroke : outsized.heal)
        recipeBytes += stroke.maskPng.size();
    // The peak memory of the typical render, then of the outsized one.
    double before = resetPeakMegabytes();
    if (develop::render(*photo.value, typical, 0).width < 1) return false;
    const double typicalGrowth = statusMegabytes("VmHWM") - before;
    before = resetPeakMegabytes();
    if (develop::render(*photo.value, outsized, 0).width < 1) return false;
    const double outsizedGrowth = statusMegabytes("VmHWM") - before;
    std::vector<double> times[7];
    for (int run = 0; run < kOutsizedRuns; ++run) {
        int k = 0;
        const auto timed = [&](const DevelopSettings& recipe, int side) {
            return millisecondsOf(
                [&] { return develop::render(*photo.value, recipe, side).width >= 1; });
        };
        times[6].push_back(timed(ownMost, 320));
        if (times[6].back() < 0) return false;
        for (const int side : {0, 320})
            for (const DevelopSettings* recipe :
                 {&typical, static_cast<const DevelopSettings*>(&outsized),
                  static_cast<const DevelopSettings*>(&own)}) {
                times[k].push_back(timed(*recipe, side));
                if (times[k++].back() < 0) return false;
            }
    }
    std::printf("128 removal strokes with %d x %d disc mask pictures (a recipe of %lld KB), "
                "medians of %d runs, load average %s\n",
                kWidth, kHeight, static_cast<long long>(recipeBytes / 1024), kOutsizedRuns,
                loadAverage().c_str());
    std::printf("  at full size: %.0f ms against the typical %.0f ms, ratio %.2f (goal <= 3); "
                "peak memory grew by %.0f MB against the typical render's %.0f MB (goal <= 1.5 "
                "times)\n",
                median(times[1]), median(times[0]), median(times[1]) / median(times[0]),
                outsizedGrowth, typicalGrowth);
    std::printf("  the %d strokes kept, with %d x %d pictures: %.0f ms at full size, %.0f ms at "
                "320 px\n",
                kept, kWidth / 4, kHeight / 4, median(times[2]), median(times[5]));
    std::printf("  at 320 px: %.0f ms against those %.0f ms, ratio %.2f (goal <= 3); against the "
                "typical %.0f ms, ratio %.2f; the editor's largest recipe (%d strokes of its "
                "size) %.0f ms, ratio to typical %.2f\n",
                median(times[4]), median(times[5]), median(times[4]) / median(times[5]),
                median(times[3]), median(times[4]) / median(times[3]),
                static_cast<int>(recipe::kMaxHealStrokes), median(times[6]),
                median(times[6]) / median(times[3]));
    return true;
}

// A PNG of a flat grey picture of 4096 x 4096, eight bits a pixel, with
// its first row's pixel at marked one step lighter when marked is 0 or more:
// a few kilobytes each, so that a recipe keeps as many as it holds layers
// and parts, each of its own.
QByteArray flatPng(int grey, int marked = -1)
{
    QImage picture(4096, 4096, QImage::Format_Grayscale8);
    picture.fill(grey);
    if (marked >= 0) picture.scanLine(0)[marked] = static_cast<uchar>(grey + 1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The typical recipe with as many raster mask layers as a recipe holds, each
// with its own picture and 11 raster parts, every picture a flat 4096 x 4096
// PNG of the grey: the same picture throughout, or one of its own for each,
// as a project file from elsewhere can carry. Softened, every layer holds as
// many parts as a layer can, and every layer and part is softened the most
// and shifted down as far, so that each of their planes costs the most it can.
DevelopSettings withRasterMasks(DevelopSettings recipe, int grey, bool distinct,
                                bool softened = false)
{
    int marked = 0;
    const QByteArray same = flatPng(grey);
    const auto picture = [&] { return distinct ? flatPng(grey, marked++) : same; };
    const auto bent = [&](MaskLayer& layer) {
        if (!softened) return;
        layer.soften = 1;
        layer.edge = -1;
    };
    for (qsizetype i = 0; i < recipe::kMaxMasks; ++i) {
        MaskLayer layer;
        layer.kind = QStringLiteral("raster");
        layer.raster = picture();
        bent(layer);
        for (qsizetype k = 0; k < (softened ? recipe::kMaxParts : 11); ++k) {
            MaskLayer part;
            part.kind = QStringLiteral("raster");
            part.raster = picture();
            bent(part);
            layer.parts.append(part);
        }
        layer.adjust.insert(QStringLiteral("exposure"), 0.2);
        recipe.masks.append(layer);
    }
    return recipe;
}

// As many radial mask layers as a recipe holds, each over the whole picture
// with the raster layers' adjustment: what developing that many layers
// costs without any picture.
DevelopSettings withRadialMasks(DevelopSettings recipe)
{
    for (qsizetype i = 0; i < recipe::kMaxMasks; ++i) {
        MaskLayer radial = radialMask(QPointF(0.5, 0.5), 1.5, 1.5, 0.2);
        radial.feather = 0;
        recipe.masks.append(radial);
    }
    return recipe;
}

// The raster masks at the recipe's limits against the typical render, at
// 320 px and at full size, medians of runs taken in turn: pictures that
// select next to nothing, the same throughout and each of its own, plain and
// softened, whose cost is the pictures' own (goal <= 3); and pictures that
// select the whole photograph, against radial layers over the whole of it,
// whose cost is developing 16 layers.
bool timeRasterMasks(const QString& dng, const DevelopSettings& typical)
{
    constexpr int kRasterRuns = 3;
    const Result<ImageBuffer> photo = photo::load(dng, 0);
    if (!photo.ok()) return false;
    const DevelopSettings recipes[] = {typical,
                                       withRasterMasks(typical, 0, false),
                                       withRasterMasks(typical, 0, true),
                                       withRasterMasks(typical, 255, false),
                                       withRadialMasks(typical),
                                       withRasterMasks(typical, 0, false, true),
                                       withRasterMasks(typical, 0, true, true)};
    constexpr int kKinds = 7;
    qint64 recipeBytes = 0;
    for (const MaskLayer& layer : recipes[2].masks) {
        recipeBytes += layer.raster.size();
        for (const MaskLayer& part : layer.parts)
            recipeBytes += part.raster.size();
    }
    std::printf("raster masks: %lld layers of 12 flat 4096 x 4096 pictures (%lld KB of pictures "
                "when each is its own), medians of %d runs, load average %s\n",
                static_cast<long long>(recipe::kMaxMasks),
                static_cast<long long>(recipeBytes / 1024), kRasterRuns, loadAverage().c_str());
    for (const int side : {320, 0}) {
        std::vector<double> times[kKinds];
        for (int run = 0; run < kRasterRuns; ++run)
            for (int k = 0; k < kKinds; ++k) {
                const double ms = millisecondsOf(
                    [&] { return develop::render(*photo.value, recipes[k], side).width > 0; });
                if (ms < 0) return false;
                times[k].push_back(ms);
            }
        const double plain = median(times[0]);
        std::printf("  %s: typical %.0f ms; black pictures, the same throughout %.0f ms, ratio "
                    "%.2f; each of its own %.0f ms, ratio %.2f (goal <= 3)\n",
                    side > 0 ? "at 320 px" : "at full size", plain, median(times[1]),
                    median(times[1]) / plain, median(times[2]), median(times[2]) / plain);
        std::printf("    softened, %lld parts a layer: the same throughout %.0f ms, ratio %.2f; "
                    "each of its own %.0f ms, ratio %.2f (goal <= 3)\n",
                    static_cast<long long>(recipe::kMaxParts), median(times[5]),
                    median(times[5]) / plain, median(times[6]), median(times[6]) / plain);
        std::printf("    white pictures %.0f ms against 16 radial layers over the whole picture "
                    "%.0f ms, ratio %.2f\n",
                    median(times[3]), median(times[4]), median(times[3]) / median(times[4]));
    }
    return true;
}

// Brushed removals at the sizes renders ask for them, before and now: the
// medians of runs taken in turn, so that a busy moment hurts them alike.
// Before, the canvas healed every stroke at its own size on each stroke; now
// the fills are made at the photograph's own size, each stroke going on from
// the retouch of the strokes before it, and carried to the canvas.
bool timeRemovalSizes(const QString& file, const char* kind)
{
    constexpr int kRuns = 9;
    // Three long strokes stay within the work a retouch at full size allows.
    constexpr int kStrokes = 3;
    const Result<ImageBuffer> loaded = photo::load(file, 0);
    if (!loaded.ok()) return false;
    const auto own = std::make_shared<const ImageBuffer>(std::move(*loaded.value));
    const Result<ImageBuffer> canvasSource = photo::load(file, 2048);
    if (!canvasSource.ok()) return false;
    const ImageBuffer& canvas = *canvasSource.value;
    QList<HealStroke> strokes;
    for (int i = 0; i < kStrokes; ++i) {
        HealStroke stroke = brushedRemoval();
        for (QPointF& p : stroke.points)
            p += QPointF(0.11 * (i % 3) - 0.1, 0.12 * (i / 3) - 0.05);
        strokes.append(stroke);
    }
    const QList<HealStroke> first = strokes.mid(0, 1), before = strokes.mid(0, kStrokes - 1);
    DevelopSettings brushed;
    brushed.heal = first;
    const auto ms = [](auto&& work) {
        QElapsedTimer timer;
        timer.start();
        const bool made = work();
        return made ? static_cast<double>(timer.nsecsElapsed()) / 1e6 : -1.0;
    };
    // The canvas's stroke as the editor asks for it, the photograph held.
    const auto onCanvas = [&](const QList<HealStroke>& list) {
        std::shared_ptr<const ImageBuffer> held = own;
        const auto r = heal::sharedRetouch(file, list, &held);
        return r && heal::retouched(canvas, *r).width > 0;
    };
    enum {
        CanvasBefore,
        LaterBefore,
        FirstRead,
        FirstHeld,
        Later,
        Unchanged,
        ExportBefore,
        ExportMade,
        ExportKept,
        FullBefore,
        FullKept,
        Kinds
    };
    std::vector<double> times[Kinds];
    for (int run = 0; run < kRuns; ++run) {
        double t[Kinds];
        t[CanvasBefore] = ms([&] { return heal::apply(canvas, first).width > 0; });
        t[LaterBefore] = ms([&] { return heal::apply(canvas, strokes).width > 0; });
        t[FirstRead] = ms([&] {
            heal::forgetRetouches();
            const auto r = heal::sharedRetouch(file, first);
            return r && heal::retouched(canvas, *r).width > 0;
        });
        heal::forgetRetouches();
        t[FirstHeld] = ms([&] { return onCanvas(first); });
        // The strokes before the last are made out of the time.
        heal::forgetRetouches();
        if (!onCanvas(before)) return false;
        t[Later] = ms([&] { return onCanvas(strokes); });
        t[Unchanged] = ms([&] { return onCanvas(strokes); });
        // A 2560-pixel export healed a copy of twice its side.
        t[ExportBefore] = ms(
            [&] { return heal::apply(own->scaledToFit(5120), first).scaledToFit(2560).width > 0; });
        t[ExportMade] = ms([&] {
            heal::forgetRetouches();
            std::shared_ptr<const ImageBuffer> held = own;
            const auto r = heal::sharedRetouch(file, first, &held);
            return r && develop::render(*own, brushed, 2560, r.get()).width > 0;
        });
        t[ExportKept] = ms([&] {
            const auto r = heal::sharedRetouch(file, first);
            return r && develop::render(*own, brushed, 2560, r.get()).width > 0;
        });
        t[FullBefore] = ms([&] { return develop::render(*own, brushed, 0).width > 0; });
        t[FullKept] = ms([&] {
            const auto r = heal::sharedRetouch(file, first);
            return r && develop::render(*own, brushed, 0, r.get()).width > 0;
        });
        if (*std::min_element(t, t + Kinds) < 0) return false;
        for (int k = 0; k < Kinds; ++k)
            times[k].push_back(t[k]);
    }
    heal::forgetRetouches();
    const double anchor = median(times[CanvasBefore]);
    std::printf("brushed removals on a %d x %d %s, medians of %d runs, load average %s\n",
                own->width, own->height, kind, kRuns, loadAverage().c_str());
    std::printf("  before, the canvas (%d px) healed at its size: one stroke %.0f ms (the anchor), "
                "%d strokes %.0f ms\n",
                std::max(canvas.width, canvas.height), anchor, kStrokes,
                median(times[LaterBefore]));
    // A run's strokes are timed beside its anchor: the median of the runs'
    // own ratios follows a shared machine's changing load less than the
    // ratio of the medians.
    const auto ownRatios = [&](int kind) {
        std::vector<double> r;
        for (size_t i = 0; i < times[kind].size(); ++i)
            r.push_back(times[kind][i] / times[CanvasBefore][i]);
        return median(r);
    };
    std::printf("  first stroke: the photograph read ahead %.0f ms, ratio %.2f, of each run %.2f "
                "(goal <= 1.3); read with it %.0f ms\n",
                median(times[FirstHeld]), median(times[FirstHeld]) / anchor, ownRatios(FirstHeld),
                median(times[FirstRead]));
    std::printf("  stroke %d on the %d before it %.0f ms, ratio %.2f, of each run %.2f (goal <= "
                "1.3); strokes unchanged %.0f ms\n",
                kStrokes, kStrokes - 1, median(times[Later]), median(times[Later]) / anchor,
                ownRatios(Later), median(times[Unchanged]));
    // A later stroke of the same size against the first, each run's own.
    std::vector<double> laterOnFirst;
    for (size_t i = 0; i < times[Later].size(); ++i)
        laterOnFirst.push_back(times[Later][i] / times[FirstHeld][i]);
    std::printf(
        "  stroke %d against the first stroke: ratio %.2f, of each run %.2f (goal <= 1.0)\n",
        kStrokes, median(times[Later]) / median(times[FirstHeld]), median(laterOnFirst));
    std::printf("  2560 px export: before, healed at 5120 px %.0f ms; now, the fill made and "
                "rendered %.0f ms, kept and rendered %.0f ms\n",
                median(times[ExportBefore]), median(times[ExportMade]), median(times[ExportKept]));
    std::printf("  full-size export: healed and rendered %.0f ms (as before); with the fill kept "
                "%.0f ms\n",
                median(times[FullBefore]), median(times[FullKept]));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool hugePages = memory::restartWithHugePages(argv);
    QCoreApplication app(argc, argv);
    std::printf("started again with malloc's large blocks on huge pages: %s\n",
                hugePages ? "yes" : "no");
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot use the folder %s\n", qPrintable(folder));
        return 1;
    }
    const QString dng = QDir(folder).filePath(QStringLiteral("bench.dng"));
    // "--removal-masks" times only the removals with mask pictures, under the
    // program's own limits for pictures; "--outsized-masks" only those whose
    // pictures are of the photograph's own size.
    if (argc > 2 && qstrcmp(argv[2], "--outsized-masks") == 0) {
        formats::configureImageIo();
        if (!test::writeDng(dng, scene()) || !timeOutsizedMaskRemovals(dng, typicalRecipe())) {
            std::fprintf(stderr, "the removals with outsized mask pictures failed\n");
            return 1;
        }
        return 0;
    }
    if (argc > 2 && qstrcmp(argv[2], "--clones") == 0) {
        formats::configureImageIo();
        if (!test::writeDng(dng, scene())) return 1;
        const Result<ImageBuffer> photo = photo::load(dng, 0);
        if (!photo.ok() || !timeMostClones(*photo.value, typicalRecipe())) {
            std::fprintf(stderr, "the clone strokes failed\n");
            return 1;
        }
        return 0;
    }
    if (argc > 2 && qstrcmp(argv[2], "--removal-sizes") == 0) {
        formats::configureImageIo();
        // The same picture as a camera's JPEG, read without a raw decode.
        const QString jpeg = QDir(folder).filePath(QStringLiteral("bench.jpg"));
        if (!test::writeDng(dng, scene()) || !scene().save(jpeg, "JPEG", 92) ||
            !timeRemovalSizes(jpeg, "JPEG") || !timeRemovalSizes(dng, "DNG")) {
            std::fprintf(stderr, "the removal at each size failed\n");
            return 1;
        }
        return 0;
    }
    if (argc > 2 && qstrcmp(argv[2], "--raster-masks") == 0) {
        formats::configureImageIo();
        if (!test::writeDng(dng, scene()) || !timeRasterMasks(dng, typicalRecipe())) {
            std::fprintf(stderr, "the raster masks failed\n");
            return 1;
        }
        return 0;
    }
    if (argc > 2 && qstrcmp(argv[2], "--removal-masks") == 0) {
        formats::configureImageIo();
        if (!test::writeDng(dng, scene()) || !timeMaskRemovals(dng, typicalRecipe()) ||
            !timeOutsizedMaskRemovals(dng, typicalRecipe())) {
            std::fprintf(stderr, "the removals with mask pictures failed\n");
            return 1;
        }
        return 0;
    }
    const QString ours = QDir(folder).filePath(QStringLiteral("brevolinta.jpg"));
    const QString theirs = QDir(folder).filePath(QStringLiteral("darktable.jpg"));
    const QString lossless = QDir(folder).filePath(QStringLiteral("brevolinta.png"));
    if (!test::writeDng(dng, scene())) {
        std::fprintf(stderr, "cannot write the DNG\n");
        return 1;
    }

    const DevelopSettings recipe = typicalRecipe();
    double load = 0, render = 0, write = 0;
    const auto ourRun = [&] {
        QElapsedTimer timer;
        timer.start();
        const Result<ImageBuffer> photo = photo::load(dng, 0);
        if (!photo.ok()) return false;
        load = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const ImageBuffer out = develop::render(*photo.value, recipe, 0);
        render = static_cast<double>(timer.nsecsElapsed()) / 1e6 - load;
        if (out.width != kWidth || out.height != kHeight) return false;
        const bool written = out.toImage(false).save(ours, "JPEG", 92);
        write = static_cast<double>(timer.nsecsElapsed()) / 1e6 - load - render;
        return written;
    };

    const QString cli = QStandardPaths::findExecutable(QStringLiteral("darktable-cli"));
    QTemporaryDir config;
    const auto theirRun = [&] {
        QFile::remove(theirs);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(cli, {dng, theirs, QStringLiteral("--width"), QString::number(kWidth),
                            QStringLiteral("--height"), QString::number(kHeight),
                            QStringLiteral("--hq"), QStringLiteral("true"),
                            QStringLiteral("--core"), QStringLiteral("--configdir"), config.path(),
                            QStringLiteral("--library"), QStringLiteral(":memory:")});
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0 && QFile::exists(theirs);
    };

    // Alternating runs, best of each, so that a busy moment hurts both alike.
    double best = std::numeric_limits<double>::max(), bestLoad = 0, bestRender = 0, bestWrite = 0;
    double bestTheirs = std::numeric_limits<double>::max();
    for (int i = 0; i < kRuns; ++i) {
        const double a = millisecondsOf(ourRun);
        if (a < 0) {
            std::fprintf(stderr, "our render failed\n");
            return 1;
        }
        if (a < best) {
            best = a;
            bestLoad = load;
            bestRender = render;
            bestWrite = write;
        }
        if (cli.isEmpty()) continue;
        const double b = millisecondsOf(theirRun);
        if (b < 0) {
            std::fprintf(stderr, "darktable-cli failed\n");
            return 1;
        }
        bestTheirs = std::min(bestTheirs, b);
    }

    std::printf(
        "24 MP DNG to JPEG, best of %d: load %.0f ms + render %.0f ms + write %.0f ms = %.0f ms\n",
        kRuns, bestLoad, bestRender, bestWrite, best);
    if (cli.isEmpty())
        std::printf("darktable-cli is not installed: no comparison\n");
    else
        std::printf(
            "darktable-cli, default processing, same size: %.0f ms; ratio %.3f (goal <= 0.5)\n",
            bestTheirs, best / bestTheirs);
    std::printf("load average %s\n", loadAverage().c_str());
    if (argc > 2 && !printDifference(ours, QString::fromLocal8Bit(argv[2]), "JPEG")) return 1;
    {
        const Result<ImageBuffer> photo = photo::load(dng, 0);
        if (!photo.ok() ||
            !develop::render(*photo.value, recipe, 0).toImage(false).save(lossless)) {
            std::fprintf(stderr, "cannot write the 8-bit render\n");
            return 1;
        }
    }
    if (argc > 3 && !printDifference(lossless, QString::fromLocal8Bit(argv[3]), "PNG")) return 1;

    if (!timePreview(dng, recipe)) {
        std::fprintf(stderr, "the preview render failed\n");
        return 1;
    }
    if (!timeHarderRecipes(dng, recipe)) {
        std::fprintf(stderr, "a harder render failed\n");
        return 1;
    }
    return 0;
}
