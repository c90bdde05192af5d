#include "detail/colormath.h"
#include "detail/maskwork.h"
#include "detail/storedpicture.h"
#include "development.h"
#include "dngwriter.h"
#include "effects.h"
#include "geometry.h"
#include "heal.h"
#include "imagebuffer.h"
#include "masks.h"
#include "memorylimit.h"
#include "photofixtures.h"
#include "photoload.h"
#include "recipelimits.h"
#include "render.h"
#include "retouches.h"
#include "skips.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

using namespace brevo;

namespace
{

// Values that differ from pixel to pixel, reproducibly.
ImageBuffer noise(int w, int h, std::uint32_t seed = 1)
{
    ImageBuffer b(w, h);
    for (float& v : b.pixels) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f;
    }
    return b;
}

// Shapes, gradients and edges, as a photograph has them.
ImageBuffer drawn(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(70, 120, 200));
    sky.setColorAt(1, QColor(230, 200, 160));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QPointF(w * 0.3, h * 0.6), w * 0.12, h * 0.15);
    p.setBrush(QColor(20, 90, 40));
    p.drawRect(QRectF(w * 0.55, h * 0.4, w * 0.3, h * 0.5));
    p.setPen(QPen(Qt::white, 2));
    for (int i = 0; i < 12; ++i)
        p.drawLine(QPointF(i * w / 12.0, 0), QPointF(w - i * w / 12.0, h));
    p.end();
    return ImageBuffer::fromImage(image);
}

bool same(const ImageBuffer& a, const ImageBuffer& b)
{
    return a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size() &&
           std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(float)) == 0;
}

const float* at(const ImageBuffer& b, int x, int y)
{
    return b.pixels.data() + (static_cast<size_t>(y) * b.width + x) * 3;
}

// The photograph mirrored tile by tile to w x h: its own pixels, unresampled.
ImageBuffer mirrorTiled(const ImageBuffer& tile, int w, int h)
{
    ImageBuffer large(w, h);
    for (int y = 0; y < large.height; ++y)
        for (int x = 0; x < large.width; ++x) {
            int tx = x % tile.width, ty = y % tile.height;
            if ((x / tile.width) % 2) tx = tile.width - 1 - tx;
            if ((y / tile.height) % 2) ty = tile.height - 1 - ty;
            std::copy_n(at(tile, tx, ty), 3,
                        large.pixels.data() + (static_cast<size_t>(y) * large.width + x) * 3);
        }
    return large;
}

float planeAt(const masks::AlphaPlane& p, int x, int y)
{
    return p.values[static_cast<size_t>(y) * p.width + x];
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage greyPicture(int w, int h, int value)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(value);
    return image;
}

HealStroke removal(QPointF point, double radius)
{
    HealStroke s;
    s.points = {point};
    s.radius = radius;
    return s;
}

MaskLayer layerOf(const QString& kind)
{
    MaskLayer l;
    l.kind = kind;
    return l;
}

// A straight path from a to b recorded as count evenly spaced points.
QList<QPointF> recorded(QPointF a, QPointF b, int count)
{
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.append(a + (b - a) * (static_cast<double>(i) / (count - 1)));
    return points;
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float most = a.size() == b.size() ? 0.0f : 1.0f;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// Whether the pixel holding (x, y) is painted.
bool paintedAt(const QImage& image, double x, double y)
{
    return qGray(image.pixel(static_cast<int>(x), static_cast<int>(y))) >= 128;
}

// Water with a fine texture under a dark band of trees, and a bright
// highlight on the band at the middle: what a removal is asked to take away.
ImageBuffer highlightOnBand(int w, int h)
{
    ImageBuffer picture(w, h);
    std::uint32_t seed = 7;
    const double spot = 0.045 * w;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const float grain = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            const bool band = y >= 0.47 * h && y < 0.53 * h;
            float v = band ? 0.04f + 0.04f * grain : 0.35f + 0.16f * grain;
            if (std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) < spot) v = 1.0f;
            std::fill_n(picture.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * w + x) * 3, 3,
                        v);
        }
    }
    return picture;
}

// Mean and standard deviation of the green values of the pixels chosen.
std::pair<double, double> spread(const ImageBuffer& b, const std::function<bool(int, int)>& chosen)
{
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (!chosen(x, y)) continue;
            const double v = at(b, x, y)[1];
            sum += v;
            squares += v * v;
            ++n;
        }
    }
    if (n == 0) return {0, 0};
    const double mean = sum / n;
    return {mean, std::sqrt(std::max(squares / n - mean * mean, 0.0))};
}

// A removal stroke dragged along or across a photograph's edge as the Remove
// tool records it, the hole's reach in pixels (brush and pad), and where a
// pixel lies against the path and the edge.
struct EdgeStroke {
    HealStroke stroke;
    QPointF from, to; // in pixels
    QPointF centre;   // on the edge
    QPointF across;   // unit normal of the edge
    double reach = 0;

    // The nearest point of the path to the pixel's centre.
    QPointF nearest(int x, int y) const
    {
        const QPointF d = to - from;
        const QPointF p(x + 0.5, y + 0.5);
        const double t =
            std::clamp(QPointF::dotProduct(p - from, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
        return from + d * t;
    }
    double distance(int x, int y) const
    {
        const QPointF n = QPointF(x + 0.5, y + 0.5) - nearest(x, y);
        return std::hypot(n.x(), n.y());
    }
    // Signed distance from the edge, positive on the side across points to.
    double offEdge(int x, int y) const
    {
        return QPointF::dotProduct(QPointF(x + 0.5, y + 0.5) - centre, across);
    }
};

// The edge runs through centre at degrees (clockwise from the x axis); the
// drag turns from it by turn degrees.
EdgeStroke edgeStroke(QSize size, QPointF centre, double degrees, double turn, double length,
                      double radius)
{
    EdgeStroke e;
    const double a = degrees * M_PI / 180, b = (degrees + turn) * M_PI / 180;
    const QPointF along(std::cos(b), std::sin(b));
    e.across = QPointF(-std::sin(a), std::cos(a));
    e.centre = centre;
    e.from = centre - along * (length / 2);
    e.to = centre + along * (length / 2);
    e.stroke.radius = radius;
    for (int i = 0; i <= 8; ++i) {
        const QPointF p = e.from + (e.to - e.from) * (i / 8.0);
        e.stroke.points.append(QPointF(p.x() / size.width(), p.y() / size.height()));
    }
    const double brush = radius * std::max(size.width(), size.height());
    e.reach = brush + std::max(0.15 * brush, 2.0);
    return e;
}

// The colour of an 8-bit sRGB pixel, 0 … 255 a channel.
std::array<double, 3> colourAt(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return {double(qRed(c)), double(qGreen(c)), double(qBlue(c))};
}

double apart(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// How far a pixel lies from the mean of its four neighbours: its detail.
double detailAt(const QImage& image, int x, int y)
{
    std::array<double, 3> mean = {};
    for (const QPoint n :
         {QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1), QPoint(x, y + 1)}) {
        const auto c = colourAt(image, n.x(), n.y());
        for (int k = 0; k < 3; ++k)
            mean[k] += c[k] / 4;
    }
    return apart(colourAt(image, x, y), mean);
}

double medianOf(std::vector<double>& v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

using LayerChange = std::function<void(MaskLayer&)>;
using PictureStage = std::function<bool(ImageBuffer&)>;
using RecipeChange = std::function<void(DevelopSettings&)>;

} // namespace

Q_DECLARE_METATYPE(CropSettings)
Q_DECLARE_METATYPE(LayerChange)
Q_DECLARE_METATYPE(MaskLayer)
Q_DECLARE_METATYPE(PictureStage)
Q_DECLARE_METATYPE(RecipeChange)

class RenderTest : public QObject
{
    Q_OBJECT

  private slots:
    // ---- hole filling
    void fillLeavesImageWithoutHole_data();
    void fillLeavesImageWithoutHole();
    void fillOfWholePictureIsMidGrey();
    void fillIsReproducibleBySeed();
    void fillMakesNoSecondLevelForShortRegions_data();
    void fillMakesNoSecondLevelForShortRegions();

    // ---- healing
    void redEyeDarkensRedOnly();
    void strokesThatDoNothing_data();
    void strokesThatDoNothing();
    void cloneBeyondEdgeRepeatsEdge_data();
    void cloneBeyondEdgeRepeatsEdge();
    void largeRegionsKeepTheirDetail_data();
    void largeRegionsKeepTheirDetail();
    void removalOnALargePhotographHasItsDetail_data();
    void removalOnALargePhotographHasItsDetail();
    void removalContinuesThePhotographAround_data();
    void removalContinuesThePhotographAround();
    void aRemovalShowsOneFillAtEverySize_data();
    void aRemovalShowsOneFillAtEverySize();
    void removalKeepsAPlainPlacesLight_data();
    void removalKeepsAPlainPlacesLight();
    void seedFollowsPlaceInList();
    void removalCarriesTheBandAndLightAcrossTheHole_data();
    void removalCarriesTheBandAndLightAcrossTheHole();
    void removalAtThePicturesEdgeTakesTheBandThere_data();
    void removalAtThePicturesEdgeTakesTheBandThere();
    void removalsBeyondTheirWorkStillRemove_data();
    void removalsBeyondTheirWorkStillRemove();
    void removalOverTheWholePictureIsTheOpenHolesGrey_data();
    void removalOverTheWholePictureIsTheOpenHolesGrey();
    void removalBlendsEveryEdgeOfItsOutlineAlike_data();
    void removalBlendsEveryEdgeOfItsOutlineAlike();
    void removalsOfEveryMaskShapeTakeTheLightAround_data();
    void removalsOfEveryMaskShapeTakeTheLightAround();
    void maskPictureBoundsAreItsPaintedPixels_data();
    void maskPictureBoundsAreItsPaintedPixels();
    void maskPicturesOfEveryPngKindGiveTheirSamples_data();
    void maskPicturesOfEveryPngKindGiveTheirSamples();
    void strokesFollowOneAnother_data();
    void strokesFollowOneAnother();
    void aRetouchGoesOnFromTheOneOfItsFirstStrokes_data();
    void aRetouchGoesOnFromTheOneOfItsFirstStrokes();
    void laterStrokesLeaveTheFillsBeforeThem_data();
    void laterStrokesLeaveTheFillsBeforeThem();
    void clonesAtEverySizeAreTheFullSizeReduced_data();
    void clonesAtEverySizeAreTheFullSizeReduced();
    void cloneFollowsPath_data();
    void cloneFollowsPath();
    void clonesBeyondTheirWorkStillClone();
    void retouchBeyondItsWorkKeepsTheRestSharp_data();
    void retouchBeyondItsWorkKeepsTheRestSharp();

    // ---- rasterising
    void planeSize_data();
    void planeSize();
    void linearGradient();
    void radialFeather();
    void hardLumaRange();
    void brushParts_data();
    void brushParts();
    void layersApplyWhereSelected_data();
    void layersApplyWhereSelected();
    void alphaIsZeroOutsideSource();
    void maskFollowsCorrectedGeometry_data();
    void maskFollowsCorrectedGeometry();
    void brushDabsFollowLengthNotPoints_data();
    void brushDabsFollowLengthNotPoints();
    void thumbnailMaskMatchesFullSize();
    void rasterMasksReadAtTheWorksSizeSelectTheSame_data();
    void rasterMasksReadAtTheWorksSizeSelectTheSame();
    void rasterPicturesShareOneBoundPerRecipe();
    void partsPastTheCombinedBoundStillApply_data();
    void partsPastTheCombinedBoundStillApply();
    void recipeWithinTheCombinedBoundIsDevelopedAsItsLayersInTurn_data();
    void recipeWithinTheCombinedBoundIsDevelopedAsItsLayersInTurn();
    void heavyBrushLayerIsPaintedSmaller();
    void encodeRasterLimitsSide();
    void maskNumbersSetInCodeAreClamped_data();
    void maskNumbersSetInCodeAreClamped();

    // ---- matte refinement and snapping
    void boxMeanClipsToPlane();
    void refineMatteRadii_data();
    void refineMatteRadii();
    void constantMatteStaysConstant_data();
    void constantMatteStaysConstant();
    void strokeDiscRadius_data();
    void strokeDiscRadius();
    void snapPicksCoveredObjects_data();
    void snapPicksCoveredObjects();

    // ---- render
    void defaultRecipeOnlyScales();
    void cropOfRightHalf();
    void degenerateCropRendersAsStored_data();
    void degenerateCropRendersAsStored();
    void healingRunsAtTwiceOutput_data();
    void healingRunsAtTwiceOutput();
    void healedPictureIsDevelopedAsEveryStageWould_data();
    void healedPictureIsDevelopedAsEveryStageWould();
    void richRecipeIsReproducible();
    void countsSetInCodeAreCut_data();
    void countsSetInCodeAreCut();
    void renderThatDoesNotFitGivesNoPicture();
    void stageThatDoesNotFitGivesNoPicture_data();
    void stageThatDoesNotFitGivesNoPicture();
    void aLimitHoldsWhateverEarlierWorkFreed();
};

void RenderTest::fillLeavesImageWithoutHole_data()
{
    QTest::addColumn<int>("maskLength");
    QTest::addColumn<bool>("masked");
    QTest::newRow("no masked pixel") << 32 * 24 << false;
    QTest::newRow("mask too short") << 32 * 24 - 1 << true;
    QTest::newRow("mask too long") << 32 * 24 + 1 << true;
}

void RenderTest::fillLeavesImageWithoutHole()
{
    QFETCH(int, maskLength);
    QFETCH(bool, masked);
    const ImageBuffer source = noise(32, 24);
    ImageBuffer image = source;
    heal::fill(image, std::vector<std::uint8_t>(static_cast<size_t>(maskLength), masked ? 1 : 0),
               7);
    QVERIFY(same(image, source));
}

void RenderTest::fillOfWholePictureIsMidGrey()
{
    // No patch is left to copy from on any level, so everything ends mid grey.
    ImageBuffer image = noise(64, 60);
    heal::fill(image, std::vector<std::uint8_t>(64 * 60, 1), 3);
    const float grey = srgbDecode(0.5f);
    QVERIFY(std::abs(grey - 0.214f) < 0.001f);
    for (float v : image.pixels)
        QCOMPARE(v, grey);
}

void RenderTest::fillIsReproducibleBySeed()
{
    const ImageBuffer source = noise(96, 80);
    std::vector<std::uint8_t> mask(96 * 80, 0);
    for (int y = 25; y < 55; ++y)
        for (int x = 30; x < 70; ++x)
            mask[static_cast<size_t>(y) * 96 + x] = 1;

    ImageBuffer a = source, b = source, c = source;
    heal::fill(a, mask, 11);
    heal::fill(b, mask, 11);
    heal::fill(c, mask, 12);
    QVERIFY(same(a, b));
    QVERIFY(!same(a, c));
    for (size_t i = 0; i < mask.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const float v = a.pixels[i * 3 + k];
            if (mask[i])
                QVERIFY(v >= 0.0f && v <= 1.0f);
            else
                QCOMPARE(v, source.pixels[i * 3 + k]);
        }
    }
}

void RenderTest::fillMakesNoSecondLevelForShortRegions_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("expected");
    // Only the left column is known, so no patch is free anywhere. Without a
    // coarser level the hole grows in from that column; with one, the coarser
    // level is all hole and turns mid grey.
    QTest::newRow("shorter side 47") << 47 << 0.6f;
    QTest::newRow("shorter side 48") << 48 << srgbDecode(0.5f);
}

void RenderTest::fillMakesNoSecondLevelForShortRegions()
{
    QFETCH(int, height);
    QFETCH(float, expected);
    ImageBuffer image(100, height);
    std::vector<std::uint8_t> mask(static_cast<size_t>(100) * height, 1);
    for (int y = 0; y < height; ++y) {
        mask[static_cast<size_t>(y) * 100] = 0;
        std::fill_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * 300, 3, 0.6f);
    }
    heal::fill(image, mask, 5);
    for (int y = 0; y < height; ++y)
        for (int x = 1; x < 100; ++x)
            QVERIFY2(std::abs(at(image, x, y)[0] - expected) < 1e-5f,
                     qPrintable(QString::number(at(image, x, y)[0])));
}

void RenderTest::redEyeDarkensRedOnly()
{
    HealStroke s;
    s.redEye = true;
    s.radius = 0.2;
    s.points = {QPointF(10.5 / 21, 10.5 / 21), QPointF(0.05, 0.05)};

    ImageBuffer red(21, 21);
    for (size_t i = 0; i < red.pixels.size(); i += 3)
        red.pixels[i] = 1.0f;
    const ImageBuffer out = heal::apply(red, {s});
    QCOMPARE(at(out, 10, 10)[0], 0.0f);
    QCOMPARE(at(out, 10, 10)[1], 0.0f);
    QCOMPARE(at(out, 10, 10)[2], 0.0f);
    // Only the first point counts; the corner stays red.
    QCOMPARE(at(out, 1, 1)[0], 1.0f);
    // Beyond the radius nothing changes.
    QCOMPARE(at(out, 10, 16)[0], 1.0f);

    ImageBuffer grey(21, 21);
    std::fill(grey.pixels.begin(), grey.pixels.end(), 0.4f);
    QVERIFY(same(heal::apply(grey, {s}), grey));
}

void RenderTest::strokesThatDoNothing_data()
{
    QTest::addColumn<HealStroke>("stroke");
    HealStroke redEye;
    redEye.redEye = true;
    QTest::newRow("red-eye without point") << redEye;
    HealStroke clone;
    clone.clone = true;
    clone.maskPng = png(greyPicture(8, 8, 255));
    QTest::newRow("clone without points, with picture") << clone;
    QTest::newRow("removal without points or picture") << HealStroke();
    HealStroke blank = HealStroke();
    blank.maskPng = png(greyPicture(8, 8, 100));
    QTest::newRow("picture without a set byte") << blank;
    HealStroke broken = HealStroke();
    broken.maskPng = QByteArray("not a picture");
    QTest::newRow("unreadable picture") << broken;
    QTest::newRow("removal far outside") << removal(QPointF(5, 5), 0.02);
}

void RenderTest::strokesThatDoNothing()
{
    QFETCH(HealStroke, stroke);
    const ImageBuffer source = noise(60, 50);
    QVERIFY(same(heal::apply(source, {stroke}), source));
}

void RenderTest::cloneBeyondEdgeRepeatsEdge_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QPoint>("from");
    QTest::newRow("right") << QPointF(1, 0) << QPoint(39, 10);
    QTest::newRow("above") << QPointF(0, -1) << QPoint(30, 0);
}

void RenderTest::cloneBeyondEdgeRepeatsEdge()
{
    QFETCH(QPointF, offset);
    QFETCH(QPoint, from);
    const ImageBuffer source = noise(40, 20);
    HealStroke s;
    s.clone = true;
    s.radius = 0.05;
    s.offset = offset;
    s.points = {QPointF(30.5 / 40, 10.5 / 20)};
    const ImageBuffer out = heal::apply(source, {s});
    for (int k = 0; k < 3; ++k)
        QCOMPARE(at(out, 30, 10)[k], at(source, from.x(), from.y())[k]);
    QCOMPARE(at(out, 20, 10)[0], at(source, 20, 10)[0]);
}

void RenderTest::largeRegionsKeepTheirDetail_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("720 filled at full size") << 720;
    QTest::newRow("721 synthesised at 720, carried on to full size") << 721;
}

void RenderTest::largeRegionsKeepTheirDetail()
{
    // One-pixel stripes survive a fill at full size; a region reduced from
    // 721 to 720 would average neighbouring columns into flat grey, but the
    // fill is carried on to the region's own size, where the stripes are.
    QFETCH(int, width);
    ImageBuffer stripes(width, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < width; x += 2)
            std::fill_n(stripes.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 3,
                        3, 1.0f);
    QImage mask = greyPicture(72, 4, 0);
    QPainter(&mask).fillRect(QRect(10, 1, 52, 2), Qt::white);
    HealStroke s;
    s.maskPng = png(mask);

    const ImageBuffer out = heal::apply(stripes, {s});
    int grey = 0, total = 0;
    for (int y = 12; y < 28; ++y) {
        for (int x = 150; x < 550; ++x, ++total)
            grey += std::abs(at(out, x, y)[1] - 0.5f) < 0.1f ? 1 : 0;
    }
    QVERIFY2(grey < total / 10, qPrintable(QString::number(grey)));
}

void RenderTest::removalOnALargePhotographHasItsDetail_data()
{
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QPointF>("centre"); // of the drag, in shares
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("length"); // of the drag, in pixels
    QTest::addColumn<int>("others");    // the same drag again, further along the picture
    // Over even texture, strokes whose holes hold more than a recipe's fills
    // are searched at full size; ten of the long drags are more than a
    // recipe is retouched at full size.
    QTest::newRow("grass at size 25") << "Grossmugl.png" << QPointF(0.3, 0.25) << 0.05 << 35.0 << 0;
    QTest::newRow("a brick wall at size 25")
        << "brick.png" << QPointF(0.5, 0.5) << 0.05 << 35.0 << 0;
    QTest::newRow("pebbles, a long drag at size 17")
        << "EveningGlow.jpg" << QPointF(0.18, 0.8) << 0.035 << 400.0 << 0;
    QTest::newRow("pebbles, one of ten long drags at size 17")
        << "EveningGlow.jpg" << QPointF(0.18, 0.8) << 0.035 << 400.0 << 9;
    // Its fill carried on to short of the region's size, the rest copied.
    QTest::newRow("a brick wall, a long drag at size 40")
        << "brick.png" << QPointF(0.5, 0.5) << 0.04 << 500.0 << 0;
}

void RenderTest::removalOnALargePhotographHasItsDetail()
{
    // On a photograph 5000 pixels across, a large hole has the detail of the
    // texture around it, pixel by pixel, not a soft disc enlarged from where
    // its fill was searched.
    QFETCH(QString, photo);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    QFETCH(double, length);
    QFETCH(int, others);
    const QString path = test::cameraPhoto(photo);
    if (path.isEmpty())
        BREVO_SKIP_MISSING_FIXTURE(
            "the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
    const Result<ImageBuffer> loaded = photo::load(path, 0);
    QVERIFY(loaded.ok());
    const ImageBuffer large = mirrorTiled(*loaded.value, 5000, 2000);
    const QSize size(large.width, large.height);
    const EdgeStroke e = edgeStroke(
        size, QPointF(centre.x() * size.width(), centre.y() * size.height()), 0, 0, length, radius);
    // The others first, so that the fill measured may take from theirs.
    QList<HealStroke> strokes;
    for (int i = others; i >= 1; --i) {
        HealStroke s = e.stroke;
        for (QPointF& p : s.points)
            p.rx() += 0.08 * i;
        strokes.append(s);
    }
    strokes.append(e.stroke);
    const QImage before = large.toImage(false), after = heal::apply(large, strokes).toImage(false);
    // The median detail inside the hole and in a ring around it. Each is of
    // so many pixels that the grain of 8-bit values needs no allowance.
    const QRect box = QRect(QPoint(int(std::min(e.from.x(), e.to.x()) - 3 * e.reach),
                                   int(std::min(e.from.y(), e.to.y()) - 3 * e.reach)),
                            QPoint(int(std::max(e.from.x(), e.to.x()) + 3 * e.reach),
                                   int(std::max(e.from.y(), e.to.y()) + 3 * e.reach))) &
                      QRect(QPoint(1, 1), size - QSize(2, 2));
    const auto measure = [&](const QImage& image) {
        std::vector<double> inside, around;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const double d = e.distance(x, y) / e.reach;
                if (d < 0.8)
                    inside.push_back(detailAt(image, x, y));
                else if (d > 1.3 && d < 2.5)
                    around.push_back(detailAt(image, x, y));
            }
        return std::pair(inside.empty() ? -1.0 : medianOf(inside),
                         around.empty() ? -1.0 : medianOf(around));
    };
    const auto holds = [](std::pair<double, double> d) {
        return d.second > 0.5 && d.first > 0.75 * d.second && d.first < 1.6 * d.second + 1.5;
    };
    const auto told = [](std::pair<double, double> d) {
        return QStringLiteral("detail %1 in the hole against %2 around").arg(d.first).arg(d.second);
    };
    // A place whose own texture fails measures the place, not the fill.
    const auto own = measure(before), fill = measure(after);
    QVERIFY2(holds(own), qPrintable(QStringLiteral("the photograph itself: ") + told(own)));
    QVERIFY2(holds(fill), qPrintable(told(fill)));
}

void RenderTest::removalCarriesTheBandAndLightAcrossTheHole_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("picture");
    const QList<QPointF> dab = {QPointF(0.5, 0.5)};
    const QList<QPointF> drag = {QPointF(0.49, 0.5), QPointF(0.51, 0.5)};
    // A region of more than 720 pixels is reduced for synthesis.
    for (const QSize size : {QSize(240, 160), QSize(1800, 1200)}) {
        const QByteArray side = QByteArray::number(size.width());
        QTest::newRow("one dab, " + side) << size << dab << 0.1 << false;
        QTest::newRow("short drag, " + side) << size << drag << 0.1 << false;
        QTest::newRow("mask picture, " + side) << size << dab << 0.09 << true;
    }
}

void RenderTest::removalCarriesTheBandAndLightAcrossTheHole()
{
    QFETCH(QSize, size);
    QFETCH(QList<QPointF>, points);
    QFETCH(double, radius);
    QFETCH(bool, picture);
    const int w = size.width(), h = size.height();
    const ImageBuffer source = highlightOnBand(w, h);
    HealStroke s = removal(points.front(), radius);
    s.points = points;
    const double brush = radius * w;
    if (picture) {
        QImage mask = greyPicture(w / 2, h / 2, 0);
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(w / 4.0, h / 4.0), brush / 2, brush / 2);
        painter.end();
        s.maskPng = png(mask);
    }
    const ImageBuffer out = heal::apply(source, {s});
    QCOMPARE(out.width, w);

    // Distance to the stroke's path, in pixels.
    const auto distance = [&](int x, int y) {
        double nearest = std::numeric_limits<double>::max();
        for (const QPointF& p : points)
            nearest = std::min(nearest, std::hypot(x + 0.5 - p.x() * w, y + 0.5 - p.y() * h));
        return nearest;
    };
    const auto inBand = [&](int y) { return y >= 0.48 * h && y < 0.52 * h; };
    const auto inWater = [&](int y) { return y < 0.45 * h || y >= 0.55 * h; };
    const auto healed = [&](int x, int y) { return distance(x, y) < 0.8 * brush; };
    const auto around = [&](int x, int y) {
        return distance(x, y) > 1.5 * brush && distance(x, y) < 3 * brush;
    };
    const auto [bandHealed, bandGrain] =
        spread(out, [&](int x, int y) { return healed(x, y) && inBand(y); });
    const auto [waterHealed, waterGrain] =
        spread(out, [&](int x, int y) { return healed(x, y) && inWater(y); });
    const auto [waterAround, grainAround] =
        spread(source, [&](int x, int y) { return around(x, y) && inWater(y); });
    const QString figures = QStringLiteral("band %1, water %2 ± %3 against %4 ± %5")
                                .arg(bandHealed)
                                .arg(waterHealed)
                                .arg(waterGrain)
                                .arg(waterAround)
                                .arg(grainAround);
    // The dark band runs on through the healed area, and the water there has
    // the light of the water around it and no grain of its own making; the
    // grain of single pixels does not outlive a region's reduction.
    QVERIFY2(bandHealed < 0.12, qPrintable(figures));
    QVERIFY2(std::abs(waterHealed - waterAround) < 0.05, qPrintable(figures));
    QVERIFY2(waterGrain < 1.6 * grainAround, qPrintable(figures));
}

void RenderTest::removalsBeyondTheirWorkStillRemove_data()
{
    QTest::addColumn<int>("strokes");
    QTest::newRow("one stroke") << 1;
    QTest::newRow("the most a recipe holds") << static_cast<int>(recipe::kMaxHealStrokes);
}

void RenderTest::removalsBeyondTheirWorkStillRemove()
{
    // Strokes whose mask pictures cover a bright spot: however many, the spot
    // is gone and the picture keeps its size and the light around it.
    QFETCH(int, strokes);
    ImageBuffer picture(320, 200);
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0.3f);
    for (int y = 90; y < 110; ++y)
        for (int x = 150; x < 170; ++x)
            std::fill_n(picture.pixels.begin() + (y * 320 + x) * 3, 3, 1.0f);
    QImage mask = greyPicture(64, 40, 0);
    QPainter(&mask).fillRect(QRect(28, 16, 8, 8), Qt::white);
    HealStroke s;
    s.maskPng = png(mask);
    const ImageBuffer out = heal::apply(picture, QList<HealStroke>(strokes, s));
    QCOMPARE(out.width, 320);
    QCOMPARE(out.height, 200);
    float brightest = 0.0f;
    for (int y = 80; y < 120; ++y)
        for (int x = 140; x < 180; ++x)
            brightest = std::max(brightest, at(out, x, y)[1]);
    QVERIFY2(brightest < 0.35f, qPrintable(QString::number(brightest)));
}

void RenderTest::removalOverTheWholePictureIsTheOpenHolesGrey_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("strokes");
    QTest::newRow("filled at full size") << QSize(300, 200) << 1;
    QTest::newRow("region reduced") << QSize(900, 600) << 1;
    QTest::newRow("picture reduced for the work") << QSize(900, 600) << 128;
}

void RenderTest::removalOverTheWholePictureIsTheOpenHolesGrey()
{
    // A white mask picture leaves nothing to take texture from, however the
    // region is filled.
    QFETCH(QSize, size);
    QFETCH(int, strokes);
    HealStroke s;
    s.maskPng = png(greyPicture(16, 16, 255));
    const ImageBuffer out =
        heal::apply(noise(size.width(), size.height()), QList<HealStroke>(strokes, s));
    QCOMPARE(QSize(out.width, out.height), size);
    const float grey = srgbDecode(0.5f);
    QVERIFY(std::all_of(out.pixels.begin(), out.pixels.end(), [&](float v) { return v == grey; }));
}

void RenderTest::removalBlendsEveryEdgeOfItsOutlineAlike_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("maskPicture");
    QTest::addColumn<double>("brush"); // pixels; for a mask picture its square's half side
    QTest::newRow("brushed disc") << QSize(200, 160) << false << 20.0;
    QTest::newRow("brushed disc over the whole region") << QSize(60, 60) << false << 8.0;
    QTest::newRow("mask picture square") << QSize(200, 160) << true << 10.0;
}

void RenderTest::removalBlendsEveryEdgeOfItsOutlineAlike()
{
    // Flat grey around a hole whose inside is white but for its outermost
    // ring: the fill is the grey, and the rings of the outline blend it with
    // the white by their depth, the same on the top and left edges as on the
    // bottom and right ones, so the result is as symmetric as the picture.
    QFETCH(QSize, size);
    QFETCH(bool, maskPicture);
    QFETCH(double, brush);
    const int w = size.width(), h = size.height();
    const double cx = w / 2, cy = h / 2;
    HealStroke s;
    double white = 0; // the white's half side, or its radius
    if (maskPicture) {
        QImage mask = greyPicture(w, h, 0);
        QPainter painter(&mask);
        painter.fillRect(QRectF(cx - brush, cy - brush, 2 * brush, 2 * brush), Qt::white);
        painter.end();
        s.maskPng = png(mask);
        white = brush + 2; // the painted square and two of the three rings grown around it
    } else {
        s = removal(QPointF(cx / w, cy / h), brush / std::max(w, h));
        white = brush + std::max(0.15 * brush, 2.0) - 1.5;
    }
    const float grey = 0.2f;
    ImageBuffer picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const bool inside = maskPicture ? std::max(std::abs(dx), std::abs(dy)) < white
                                            : dx * dx + dy * dy <= white * white;
            std::fill_n(picture.pixels.data() + (static_cast<size_t>(y) * w + x) * 3, 3,
                        inside ? 1.0f : grey);
        }
    const ImageBuffer out = heal::apply(picture, {s});
    QCOMPARE(QSize(out.width, out.height), size);
    float most = 0, brightest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = at(out, x, y)[1];
            most = std::max({most, std::abs(v - at(out, w - 1 - x, y)[1]),
                             std::abs(v - at(out, x, h - 1 - y)[1])});
            brightest = std::max(brightest, v);
        }
    // The rings kept something of the white.
    QVERIFY2(brightest > grey + 0.1f, qPrintable(QString::number(brightest)));
    QVERIFY2(most < 0.01f, qPrintable(QStringLiteral("mirrored pixels differ by %1").arg(most)));
}

void RenderTest::removalsOfEveryMaskShapeTakeTheLightAround_data()
{
    QTest::addColumn<QList<QRect>>("painted");
    QTest::addColumn<int>("strokes");
    QList<QRect> stripes, checkerboard;
    for (int y = 0; y < 64; y += 2)
        stripes.append(QRect(0, y, 64, 1));
    for (int y = 0; y < 64; y += 8)
        for (int x = y / 8 % 2 * 8; x < 64; x += 16)
            checkerboard.append(QRect(x, y, 8, 8));
    const QList<std::pair<QByteArray, QList<QRect>>> shapes = {
        {"half", {QRect(0, 0, 32, 64)}},
        {"a 2 x 2 spot", {QRect(31, 31, 2, 2)}},
        {"stripes every other row", stripes},
        {"checkerboard of 8", checkerboard}};
    for (const auto& [name, rects] : shapes) {
        QTest::newRow(name + ", one stroke") << rects << 1;
        QTest::newRow(name + ", the most a recipe holds")
            << rects << static_cast<int>(recipe::kMaxHealStrokes);
    }
}

void RenderTest::removalsOfEveryMaskShapeTakeTheLightAround()
{
    // Grain around the grey of an open hole, bright where the mask picture is
    // painted: however large or broken up the hole, and however many strokes
    // repeat it, nothing bright is left and the hole takes the light around it.
    QFETCH(QList<QRect>, painted);
    QFETCH(int, strokes);
    constexpr int w = 640, h = 400;
    QImage mask = greyPicture(64, 64, 0);
    QPainter painter(&mask);
    for (const QRect& r : painted)
        painter.fillRect(r, Qt::white);
    painter.end();
    ImageBuffer picture = noise(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = picture.pixels.data() + (static_cast<size_t>(y) * w + x) * 3;
            const float v = paintedAt(mask, x * 64.0 / w, y * 64.0 / h)
                                ? 1.0f
                                : heal::openHoleGrey() + 0.1f * (p[1] - 0.5f);
            std::fill_n(p, 3, v);
        }
    HealStroke s;
    s.maskPng = png(mask);
    const ImageBuffer out = heal::apply(picture, QList<HealStroke>(strokes, s));
    QCOMPARE(QSize(out.width, out.height), QSize(w, h));
    float brightest = 0.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (paintedAt(mask, x * 64.0 / w, y * 64.0 / h))
                brightest =
                    std::max(brightest, *std::max_element(at(out, x, y), at(out, x, y) + 3));
    const auto [mean, grain] =
        spread(out, [&](int x, int y) { return paintedAt(mask, x * 64.0 / w, y * 64.0 / h); });
    const QString figures =
        QStringLiteral("brightest %1, mean %2 ± %3").arg(brightest).arg(mean).arg(grain);
    QVERIFY2(brightest < 0.5f, qPrintable(figures));
    QVERIFY2(std::abs(mean - heal::openHoleGrey()) < 0.03, qPrintable(figures));
}

void RenderTest::removalContinuesThePhotographAround_data()
{
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QPointF>("centre"); // of the drag, in shares, on an edge
    QTest::addColumn<double>("degrees"); // the edge's slope, clockwise from the x axis
    QTest::addColumn<double>("turn");    // of the drag from the edge: 0 along it, 90 across
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("line");   // a light line between like sides, not an edge
    QTest::addColumn<double>("ring"); // how far along the edge it is measured around, in reaches
    // One short drag of the Remove brush along or across a line where two
    // tones meet: a tree line over water, a rail under a dark field, a board
    // over grass, a cap's brim over skin, the sea behind grass, a building
    // against the sky (at the brush's size 25 too, measured against the side
    // short of its roof and the trees below), a balcony's slab and shadow
    // between the wall above and below, hair over a forehead, grey hair
    // by the temple, a panorama's horizon; and across a brick wall's mortar
    // joint.
    QTest::newRow("tree line over water")
        << "EveningGlow.jpg" << QPointF(0.389, 0.383) << 0.0 << 0.0 << 0.0439 << false << 2.5;
    QTest::newRow("tree line over water, at size 25")
        << "EveningGlow.jpg" << QPointF(0.385, 0.39) << 0.0 << 0.0 << 0.05 << false << 2.5;
    QTest::newRow("rail under a field")
        << "Storm.jpg" << QPointF(0.33, 0.705) << 0.0 << 0.0 << 0.03 << false << 2.5;
    QTest::newRow("grass under the boards")
        << "messi5.jpg" << QPointF(0.2, 0.768) << 0.0 << 0.0 << 0.0439 << false << 2.5;
    QTest::newRow("skin under a brim")
        << "grace_hopper.jpg" << QPointF(0.5, 0.223) << 0.0 << 0.0 << 0.02 << false << 2.5;
    QTest::newRow("sea behind the grass")
        << "Dune.jpg" << QPointF(0.952, 0.467) << 0.0 << 0.0 << 0.03 << false << 2.5;
    QTest::newRow("building against the sky, along")
        << "building.jpg" << QPointF(0.1745, 0.4) << 90.7 << 0.0 << 0.018 << false << 2.5;
    QTest::newRow("building against the sky, across")
        << "building.jpg" << QPointF(0.1745, 0.4) << 90.7 << 90.0 << 0.018 << false << 2.5;
    QTest::newRow("building against the sky, across at size 25")
        << "building.jpg" << QPointF(0.1745, 0.4) << 90.7 << 89.3 << 0.05 << false << 1.9;
    QTest::newRow("balcony band, along at size 25")
        << "building.jpg" << QPointF(0.639, 0.42) << -17.0 << 0.0 << 0.05 << true << 2.5;
    QTest::newRow("hair over the forehead, across")
        << "astronaut.png" << QPointF(0.422, 0.157) << 3.0 << 90.0 << 0.015 << false << 2.5;
    QTest::newRow("grey hair beside skin, across")
        << "grace_hopper.jpg" << QPointF(0.3115, 0.408) << 90.0 << 90.0 << 0.012 << false << 2.5;
    QTest::newRow("grey hair beside skin, along")
        << "grace_hopper.jpg" << QPointF(0.3095, 0.448) << 90.0 << 0.0 << 0.012 << false << 2.5;
    QTest::newRow("mortar joint, across")
        << "brick.png" << QPointF(0.497, 0.5) << 88.7 << 90.0 << 0.025 << true << 2.5;
    // A panorama: ploughed fields over a hedge, measured short of where the
    // hedge bends away and ends; the horizon over distant trees.
    QTest::newRow("fields over a hedge, across")
        << "Grossmugl.png" << QPointF(0.69, 0.302) << 0.0 << 90.0 << 0.103 << false << 1.6;
    QTest::newRow("horizon over distant trees, across")
        << "Grossmugl.png" << QPointF(0.132, 0.107) << 0.0 << 90.0 << 0.05 << false << 2.5;
}

void RenderTest::removalContinuesThePhotographAround()
{
    // The hole takes each side's own colour up to the edge and the edge runs
    // on through it, meets the picture around it without a seam or a change
    // of light, has the detail of the picture around it at full size, is the
    // same fill whatever size it is worked at, and the same for the same
    // strokes. The
    // photograph's own pixels in the hole pass every measure: a row they fail
    // measures the place, not the fill.
    QFETCH(QString, photo);
    QFETCH(QPointF, centre);
    QFETCH(double, degrees);
    QFETCH(double, turn);
    QFETCH(double, radius);
    QFETCH(bool, line);
    QFETCH(double, ring);
    const QString path = test::cameraPhoto(photo);
    if (path.isEmpty())
        BREVO_SKIP_MISSING_FIXTURE(
            "the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
    const Result<ImageBuffer> loaded = photo::load(path, 0);
    QVERIFY(loaded.ok());
    const ImageBuffer& source = *loaded.value;
    const QSize size(source.width, source.height);
    const EdgeStroke e =
        edgeStroke(size, QPointF(centre.x() * size.width(), centre.y() * size.height()), degrees,
                   turn, 35, radius);
    const ImageBuffer healed = heal::apply(source, {e.stroke});
    QVERIFY(same(healed, heal::apply(source, {e.stroke})));
    const QImage before = source.toImage(false), after = healed.toImage(false);
    const double D = e.reach;
    const QRect around = QRect(QPoint(int(std::min(e.from.x(), e.to.x()) - 3 * D),
                                      int(std::min(e.from.y(), e.to.y()) - 3 * D)),
                               QPoint(int(std::max(e.from.x(), e.to.x()) + 3 * D),
                                      int(std::max(e.from.y(), e.to.y()) + 3 * D))) &
                         QRect(QPoint(0, 0), size);
    // Inside the hole, or around it along the same edge; -1 for neither.
    const QPointF edgeward(e.across.y(), -e.across.x());
    const double dragAlong = std::abs(QPointF::dotProduct(e.to - e.from, edgeward)) / 2;
    const auto where = [&](int x, int y) {
        const double d = e.distance(x, y);
        const double along =
            std::abs(QPointF::dotProduct(QPointF(x + 0.5, y + 0.5) - e.centre, edgeward));
        if (d < 0.8 * D) return 0;
        return d > 1.3 * D && d < 2.5 * D && along < ring * D + dragAlong ? 1 : -1;
    };

    // How much the picture repeats itself along the edge: on lines parallel to
    // it near the edge, the detail of each run of pixels inside the hole (k 0)
    // or around it (k 1) is correlated with itself shifted along the line; the
    // largest mean correlation at a shift of 12 pixels or more, beyond the
    // reach of a patch's own texture. A fill that takes one small place over
    // and over lays it along the edge as a tile: the panorama's village and
    // trees repeated every few dozen pixels along its horizon.
    const auto repeats = [&](const QImage& image, int k) {
        const double reachAlong = 3 * D + dragAlong;
        std::vector<double> sum(static_cast<size_t>(D), 0.0), weight(sum.size(), 0.0);
        for (double off = -0.3 * D; off <= 0.3 * D; off += 1) {
            std::vector<double> run;
            const auto take = [&] {
                if (run.size() >= 32) {
                    // Detail only: each pixel against the mean of its two
                    // neighbours on the line.
                    std::vector<double> fine(run.size() - 2);
                    for (size_t i = 0; i < fine.size(); ++i)
                        fine[i] = run[i + 1] - (run[i] + run[i + 2]) / 2;
                    run.swap(fine);
                    for (size_t lag = 12; lag < sum.size() && lag < run.size() / 2; ++lag) {
                        double c = 0, ea = 0, eb = 0;
                        for (size_t i = 0; i + lag < run.size(); ++i) {
                            c += run[i] * run[i + lag];
                            ea += run[i] * run[i];
                            eb += run[i + lag] * run[i + lag];
                        }
                        if (ea > 0 && eb > 0) {
                            sum[lag] += c / std::sqrt(ea * eb);
                            ++weight[lag];
                        }
                    }
                }
                run.clear();
            };
            for (double t = -reachAlong; t <= reachAlong; t += 1) {
                const QPointF p = e.centre + e.across * off + edgeward * t;
                const int x = int(std::floor(p.x())), y = int(std::floor(p.y()));
                if (!around.contains(x, y) || where(x, y) != k) {
                    take();
                    continue;
                }
                run.push_back(qGray(image.pixel(x, y)));
            }
            take();
        }
        double most = 0;
        for (size_t lag = 12; lag < sum.size(); ++lag)
            if (weight[lag] >= 4) most = std::max(most, sum[lag] / weight[lag]);
        return most;
    };

    // What is measured of the picture with the hole holding filled's pixels,
    // the photograph's around it.
    struct Figures {
        double range = 0, step = 0; // around the hole: across the edge, and its sides apart
        double off[2] = {};         // each side's colour in the hole from that around it
        double strip = 0;           // the profile's strip farthest from around's
        double repeat = 0, repeatAround = 0;
        double jump = 0, own = 0;       // across the outline, in the hole and in the photograph
        double light = 0, lightOwn = 0; // across it arc by arc, in the hole and in the photograph
        double detail[2][2] = {};       // each side's, in the hole and around it
        bool covered = true;            // every strip, side and set of pixels holds some
    };
    const auto measure = [&](const QImage& filled) {
        Figures f;
        // The profile across the edge, in strips of a tenth of the reach (a
        // pixel at least) from half the reach on one side to half on the
        // other, inside the hole against around it: each side's colour, and an
        // edge or a line shifted, softened or broken off, shows as a strip of
        // other colour.
        const double strip = std::max(1.0, 0.1 * D);
        const int strips = 2 * static_cast<int>(std::ceil(0.5 * D / strip));
        std::vector<std::array<double, 3>> profile[2] = {
            std::vector<std::array<double, 3>>(static_cast<size_t>(strips)),
            std::vector<std::array<double, 3>>(static_cast<size_t>(strips))};
        std::vector<double> inStrip[2] = {std::vector<double>(static_cast<size_t>(strips)),
                                          std::vector<double>(static_cast<size_t>(strips))};
        // Each side's colour a quarter to seven tenths of the reach off the edge.
        std::array<double, 3> sides[2][2] = {};
        double counts[2][2] = {};
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x) {
                const int k = where(x, y);
                if (k < 0) continue;
                const double off = e.offEdge(x, y);
                const auto c = colourAt(k == 0 ? filled : before, x, y);
                const int i = static_cast<int>(std::floor(off / strip)) + strips / 2;
                if (i >= 0 && i < strips) {
                    for (int ch = 0; ch < 3; ++ch)
                        profile[k][static_cast<size_t>(i)][ch] += c[ch];
                    ++inStrip[k][static_cast<size_t>(i)];
                }
                if (std::abs(off) < 0.25 * D || std::abs(off) > 0.7 * D) continue;
                const int side = off < 0 ? 0 : 1;
                for (int ch = 0; ch < 3; ++ch)
                    sides[side][k][ch] += c[ch];
                ++counts[side][k];
            }
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < strips; ++i) {
                const double n = inStrip[k][static_cast<size_t>(i)];
                f.covered = f.covered && n > 0;
                for (double& v : profile[k][static_cast<size_t>(i)])
                    v /= std::max(n, 1.0);
            }
        for (int i = 0; i < strips; ++i) {
            f.strip = std::max(f.strip, apart(profile[0][static_cast<size_t>(i)],
                                              profile[1][static_cast<size_t>(i)]));
            for (int j = 0; j < strips; ++j)
                f.range = std::max(f.range, apart(profile[1][static_cast<size_t>(i)],
                                                  profile[1][static_cast<size_t>(j)]));
        }
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 2; ++k) {
                f.covered = f.covered && counts[side][k] > 0;
                for (double& v : sides[side][k])
                    v /= std::max(counts[side][k], 1.0);
            }
        f.step = apart(sides[0][1], sides[1][1]);
        for (int side = 0; side < 2; ++side)
            f.off[side] = apart(sides[side][0], sides[side][1]);

        f.repeat = repeats(filled, 0);
        f.repeatAround = std::max(repeats(before, 1), repeats(before, 0));

        // Across the hole's outline, against the photograph's own change over
        // as far.
        int pairs = 0;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x) {
                const double d = e.distance(x, y);
                if (d < D - 2.5 || d >= D - 1.5) continue;
                const QPointF out = QPointF(x + 0.5, y + 0.5) +
                                    (QPointF(x + 0.5, y + 0.5) - e.nearest(x, y)) * (4.0 / d);
                const QPoint o(int(std::floor(out.x())), int(std::floor(out.y())));
                if (!around.contains(o)) continue;
                f.jump += apart(colourAt(filled, x, y), colourAt(filled, o.x(), o.y()));
                f.own += apart(colourAt(before, x, y), colourAt(before, o.x(), o.y()));
                ++pairs;
            }
        f.covered = f.covered && pairs > 30;
        f.jump /= std::max(pairs, 1);
        f.own /= std::max(pairs, 1);

        // The light either side of the outline, arc by arc around it, against
        // the photograph's own: a fill in the light of another place is a
        // disc a shade off the water around it, too gentle a change for any
        // pixel's step across the outline to show.
        constexpr int arcs = 16;
        const double band = std::max(2.0, 0.1 * D);
        std::array<double, 3> inner[arcs] = {}, innerOwn[arcs] = {}, outer[arcs] = {};
        int inCount[arcs] = {}, outCount[arcs] = {};
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x) {
                const double d = e.distance(x, y);
                const bool in = d >= D - 2.5 - band && d < D - 2.5;
                if (!in && !(d >= D + 1 && d < D + 1 + band)) continue;
                const QPointF n = QPointF(x + 0.5, y + 0.5) - e.nearest(x, y);
                const int arc = std::clamp(
                    static_cast<int>((std::atan2(n.y(), n.x()) + M_PI) / (2 * M_PI) * arcs), 0,
                    arcs - 1);
                const auto own = colourAt(before, x, y), shown = colourAt(filled, x, y);
                for (int ch = 0; ch < 3; ++ch) {
                    if (in) {
                        inner[arc][ch] += shown[ch];
                        innerOwn[arc][ch] += own[ch];
                    } else {
                        outer[arc][ch] += own[ch];
                    }
                }
                ++(in ? inCount : outCount)[arc];
            }
        // Arcs beyond the picture's edge, as a panorama's, are left out.
        int seen = 0;
        for (int arc = 0; arc < arcs; ++arc) {
            if (inCount[arc] == 0 || outCount[arc] == 0) continue;
            for (int ch = 0; ch < 3; ++ch) {
                inner[arc][ch] /= inCount[arc];
                innerOwn[arc][ch] /= inCount[arc];
                outer[arc][ch] /= outCount[arc];
            }
            f.light += apart(inner[arc], outer[arc]);
            f.lightOwn += apart(innerOwn[arc], outer[arc]);
            ++seen;
        }
        f.covered = f.covered && seen >= arcs / 2;
        f.light /= std::max(seen, 1);
        f.lightOwn /= std::max(seen, 1);

        // The detail at full size on each side: how far each pixel lies from
        // the mean of its four neighbours, away from the edge itself, inside
        // the hole against around it; the median, so that the few other edges
        // around count no more than texture. A fill made smaller and enlarged,
        // or a mean of patches that disagree, is a soft flat disc in sharp
        // surroundings; one taken from a calmer place nearby, as the water
        // under a tree line, has half the ripples around it.
        std::vector<double> fine[2][2];
        for (int y = std::max(around.top(), 1); y <= std::min(around.bottom(), size.height() - 2);
             ++y)
            for (int x = std::max(around.left(), 1);
                 x <= std::min(around.right(), size.width() - 2); ++x) {
                const int k = where(x, y);
                const double off = e.offEdge(x, y);
                if (k < 0 || std::abs(off) < 0.2 * D) continue;
                fine[off < 0 ? 0 : 1][k].push_back(detailAt(k == 0 ? filled : before, x, y));
            }
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 2; ++k) {
                std::vector<double>& v = fine[side][k];
                f.covered = f.covered && !v.empty();
                if (!v.empty()) f.detail[side][k] = medianOf(v);
            }
        return f;
    };
    const auto told = [](const Figures& f) {
        return QStringLiteral("across the edge the picture spans %1; the sides %2 apart; in the "
                              "hole %3 and %4 off, a strip %5 off; it repeats itself along the "
                              "edge by %6 against the picture's %7; %8 across the outline "
                              "against the picture's own %9, arc by arc %10 against %11; detail "
                              "%12 and %13 against %14 and %15 around it")
            .arg(f.range)
            .arg(f.step)
            .arg(f.off[0])
            .arg(f.off[1])
            .arg(f.strip)
            .arg(f.repeat)
            .arg(f.repeatAround)
            .arg(f.jump)
            .arg(f.own)
            .arg(f.light)
            .arg(f.lightOwn)
            .arg(f.detail[0][0])
            .arg(f.detail[1][0])
            .arg(f.detail[0][1])
            .arg(f.detail[1][1]);
    };
    // Every check of a hole's figures, in the order they are made; the
    // detail's give or take the grain of 8-bit values.
    enum { Side0, Side1, Profile, Repetition, Outline, Light, Detail0, Detail1, Checks };
    const auto holds = [&](const Figures& f, int check) {
        switch (check) {
        case Side0:
        case Side1:
            return line || f.off[check - Side0] < 0.25 * f.step;
        case Profile:
            return f.strip < 0.35 * f.range;
        case Repetition:
            return f.repeat < 1.5 * std::max(f.repeatAround, 0.03);
        case Outline:
            return f.jump < 1.5 * f.own + 3;
        case Light:
            return f.light < 1.1 * f.lightOwn + 3;
        default: {
            const double(&d)[2] = f.detail[check - Detail0];
            return d[0] > 0.75 * d[1] - 0.5 && d[0] < 1.6 * d[1] + 1.5;
        }
        }
    };
    const Figures photograph = measure(before), fill = measure(after);
    QVERIFY(photograph.covered);
    QVERIFY2(photograph.range > 25, qPrintable(told(photograph)));
    if (!line) QVERIFY2(photograph.step > 25, qPrintable(told(photograph)));
    // A check the photograph's own pixels fail measures the place, not the fill.
    for (int check = 0; check < Checks; ++check) {
        QVERIFY2(holds(photograph, check),
                 qPrintable(QStringLiteral("the photograph itself fails, so the row is mis-set: ") +
                            told(photograph)));
        QVERIFY2(holds(fill, check), qPrintable(told(fill)));
    }

    // The editor works on the photograph reduced, and a render seen at half
    // size fills at the source's: either hole is the export's, reduced, but for
    // the grain of the synthesis, which blocks of 5 x 5 pixels average out;
    // a block every third pixel, so that a hole a few pixels thin at half
    // size holds enough of them.
    const auto awayFromExport = [&](const ImageBuffer& shown) {
        const ImageBuffer exported = healed.scaledToFit(std::max(shown.width, shown.height));
        if (QSize(shown.width, shown.height) != QSize(exported.width, exported.height)) return -1.0;
        const QImage p = shown.toImage(false), x = exported.toImage(false);
        const double s = static_cast<double>(shown.width) / size.width();
        double away = 0;
        int blocks = 0;
        for (int y = 2; y + 2 < p.height(); y += 3)
            for (int px = 2; px + 2 < p.width(); px += 3) {
                if (e.distance(int(px / s), int(y / s)) >= 0.8 * D) continue;
                std::array<double, 3> a = {}, b = {};
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const auto ca = colourAt(p, px + dx, y + dy);
                        const auto cb = colourAt(x, px + dx, y + dy);
                        for (int i = 0; i < 3; ++i) {
                            a[i] += ca[i] / 25;
                            b[i] += cb[i] / 25;
                        }
                    }
                away += apart(a, b);
                ++blocks;
            }
        return blocks > 4 ? away / blocks : -1.0;
    };
    const int side = std::max(size.width(), size.height()) * 5 / 8;
    const double preview = awayFromExport(heal::apply(source.scaledToFit(side), {e.stroke}));
    DevelopSettings removal;
    removal.heal = {e.stroke};
    const double seenAtHalf =
        awayFromExport(develop::render(source, removal, std::max(size.width(), size.height()) / 2));
    const QString figures = QStringLiteral("preview %1 and half-size render %2 from the export "
                                           "against the edge's %3")
                                .arg(preview)
                                .arg(seenAtHalf)
                                .arg(fill.range);
    QVERIFY2(preview >= 0 && preview < 0.2 * fill.range, qPrintable(figures));
    QVERIFY2(seenAtHalf >= 0 && seenAtHalf < 0.2 * fill.range, qPrintable(figures));
}

void RenderTest::aRemovalShowsOneFillAtEverySize_data()
{
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QPointF>("centre"); // of the drag, in shares of the photograph's first tile
    QTest::addColumn<double>("degrees"); // the edge's slope, clockwise from the x axis
    QTest::addColumn<double>("turn");    // of the drag from the edge: 0 along it, 90 across
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("load");    // the long side of the source the render reads, 0 its own
    QTest::addColumn<int>("largest"); // the render's long side, 0 the source's
    // A brushed removal across an edge (a tower against cloud at size 50, a
    // tree line at size 15) and in texture (grass at size 25) on a photograph
    // of camera size, as each render of it reads and sizes it: the editor's
    // canvas at fit (its working picture while a slider settles) and at
    // 100 %, the library's thumbnail (its source a pixel over the thumbnail),
    // the full-size export and a 2560-pixel export.
    struct Place {
        const char* name;
        const char* photo;
        QPointF centre;
        double degrees, turn, radius;
    };
    const Place places[] = {
        {"tower against cloud, size 50", "building.jpg", {0.1745, 0.4}, 90.7, 90.0, 0.1},
        {"tree line, size 15", "EveningGlow.jpg", {0.389, 0.383}, 0.0, 90.0, 0.03},
        {"grass, size 25", "Grossmugl.png", {0.3, 0.25}, 0.0, 0.0, 0.05},
    };
    struct Render {
        const char* name;
        int load, largest;
    };
    const Render renders[] = {
        {"canvas at fit", 2048, 1024}, {"canvas at 100 %", 2048, 0}, {"thumbnail", 321, 320},
        {"full-size export", 0, 0},    {"2560 px export", 0, 2560},
    };
    for (const Place& p : places)
        for (const Render& r : renders)
            QTest::addRow("%s, %s", p.name, r.name)
                << p.photo << p.centre << p.degrees << p.turn << p.radius << r.load << r.largest;
}

void RenderTest::aRemovalShowsOneFillAtEverySize()
{
    // Every render of a removal shows the fill made at the photograph's own
    // size, resampled: in the hole, what the stroke changes in the render (the
    // render against one of a stroke that does nothing, which reads and sizes
    // the same) is what it changes at full size, reduced to the size of the
    // source the render reads and sized as the render sizes that source, up
    // to rounding: within 1e-4 of linear light at the 99th percentile and 1e-3
    // at most.
    QFETCH(QString, photo);
    QFETCH(QPointF, centre);
    QFETCH(double, degrees);
    QFETCH(double, turn);
    QFETCH(double, radius);
    QFETCH(int, load);
    QFETCH(int, largest);
    const QString path = test::cameraPhoto(photo);
    if (path.isEmpty())
        BREVO_SKIP_MISSING_FIXTURE(
            "the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
    // The photograph mirrored tile by tile to 6000 x 4500 and written as a
    // camera's JPEG, once for the rows of each photograph; with the
    // full-size fill of each stroke, the rows' reference.
    static QTemporaryDir folder;
    static std::map<QString, QString> files;
    static std::map<QString, std::shared_ptr<const ImageBuffer>> references;
    const QSize size(6000, 4500);
    QSize tileSize;
    {
        const Result<ImageBuffer> loaded = photo::load(path, 0);
        QVERIFY(loaded.ok());
        tileSize = QSize(loaded.value->width, loaded.value->height);
        if (!files.count(photo)) {
            const ImageBuffer large = mirrorTiled(*loaded.value, size.width(), size.height());
            const QString file = folder.filePath(QFileInfo(photo).completeBaseName() + ".jpg");
            QImageWriter writer(file, "jpeg");
            writer.setQuality(95);
            QVERIFY2(writer.write(large.toImage(false)), qPrintable(writer.errorString()));
            files[photo] = file;
        }
    }
    const QString file = files[photo];
    const EdgeStroke e =
        edgeStroke(size, QPointF(centre.x() * tileSize.width(), centre.y() * tileSize.height()),
                   degrees, turn, 35, radius);
    DevelopSettings recipe;
    recipe.heal = {e.stroke};
    const QString key = QStringLiteral("%1 %2 %3").arg(photo).arg(radius).arg(centre.x());
    if (!references.count(key)) {
        const Result<ImageBuffer> full = photo::load(file, 0);
        QVERIFY(full.ok());
        references[key] =
            std::make_shared<const ImageBuffer>(heal::apply(*full.value, recipe.heal));
    }
    const ImageBuffer& reference = *references[key];

    // Each render reads its source and asks for the stroke's fill as its
    // caller does.
    const Result<ImageBuffer> source = photo::load(file, load);
    QVERIFY(source.ok());
    const std::shared_ptr<const heal::Retouch> retouch = heal::sharedRetouch(file, recipe.heal);
    QVERIFY(retouch);
    const ImageBuffer shown = develop::render(*source.value, recipe, largest, retouch.get());
    DevelopSettings idle;
    HealStroke nothing;
    nothing.redEye = true;
    idle.heal = {nothing};
    const ImageBuffer unhealed = develop::render(*source.value, idle, largest);
    QCOMPARE(QSize(shown.width, shown.height), QSize(unhealed.width, unhealed.height));
    // The full size reduced to the size of the source read, box by box.
    const auto reduced = [&](const ImageBuffer& full) {
        ImageBuffer out(source.value->width, source.value->height);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                full.reducedPixel(out.width, out.height, x, y,
                                  out.pixels.data() + (static_cast<size_t>(y) * out.width + x) * 3);
        return out;
    };
    const Result<ImageBuffer> full = photo::load(file, 0);
    QVERIFY(full.ok());
    const ImageBuffer healedThere = develop::render(reduced(reference), idle, largest);
    const ImageBuffer thereBefore = develop::render(reduced(*full.value), idle, largest);
    const double s = static_cast<double>(shown.width) / size.width();
    std::vector<double> apart;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            if (e.distance(int((x + 0.5) / s), int((y + 0.5) / s)) > e.reach) continue;
            for (int c = 0; c < 3; ++c) {
                const double here = at(shown, x, y)[c] - at(unhealed, x, y)[c];
                const double there = at(healedThere, x, y)[c] - at(thereBefore, x, y)[c];
                apart.push_back(std::abs(here - there));
            }
        }
    QVERIFY(apart.size() > 300);
    double mean = 0;
    for (double d : apart)
        mean += d / apart.size();
    std::sort(apart.begin(), apart.end());
    const double high = apart[apart.size() * 99 / 100], most = apart.back();
    const QString figures =
        QStringLiteral("the change in the hole is %1 from the full-size one on average, %2 at the "
                       "99th percentile, %3 at most, over %4 values")
            .arg(mean)
            .arg(high)
            .arg(most)
            .arg(apart.size());
    qInfo("%s", qPrintable(figures));
    QVERIFY2(high <= 1e-4 && most <= 1e-3, qPrintable(figures));
}

void RenderTest::removalKeepsAPlainPlacesLight_data()
{
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QRectF>("part");    // of the photograph worked on, in shares
    QTest::addColumn<QPointF>("centre"); // of the drag, in shares of the part
    QTest::addColumn<double>("radius");
    // A wide drag over a place without edges whose light changes across the
    // picture, so that the pieces a fill takes from either side are each lit
    // as their own place: calm water lit more brightly towards the sun (the
    // band between the shore and the boats), an overcast sky.
    QTest::newRow("calm water") << "EveningGlow.jpg" << QRectF(0, 0.392, 1, 0.09)
                                << QPointF(0.38, 0.5) << 0.022;
    // The same band as committed with the tests, which runs without the fetch.
    QTest::newRow("calm water, committed")
        << "EveningGlow-water.jpg" << QRectF(0, 0, 1, 1) << QPointF(0.38, 0.5) << 0.022;
    QTest::newRow("overcast sky") << "Storm.jpg" << QRectF(0, 0, 1, 1) << QPointF(0.5, 0.2) << 0.05;
}

void RenderTest::removalKeepsAPlainPlacesLight()
{
    // Seen soft, the fill has the photograph's light there: no disc a shade
    // darker, no bands where pieces meet. It may be off by half as much as
    // the place's own light changes over a few pixels.
    QFETCH(QString, photo);
    QFETCH(QRectF, part);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    const QString path = test::cameraPhoto(photo);
    if (path.isEmpty())
        BREVO_SKIP_MISSING_FIXTURE(
            "the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
    const Result<ImageBuffer> loaded = photo::load(path, 0);
    QVERIFY(loaded.ok());
    const ImageBuffer& whole = *loaded.value;
    const QRect box(int(part.x() * whole.width), int(part.y() * whole.height),
                    int(part.width() * whole.width), int(part.height() * whole.height));
    ImageBuffer source(box.width(), box.height());
    for (int y = 0; y < box.height(); ++y)
        std::copy_n(whole.pixels.data() +
                        (static_cast<size_t>(y + box.top()) * whole.width + box.left()) * 3,
                    static_cast<size_t>(box.width()) * 3,
                    source.pixels.data() + static_cast<size_t>(y) * box.width() * 3);
    const QSize size(source.width, source.height);
    const EdgeStroke e = edgeStroke(
        size, QPointF(centre.x() * size.width(), centre.y() * size.height()), 0, 0, 114, radius);
    const QImage before = source.toImage(false),
                 after = heal::apply(source, {e.stroke}).toImage(false);
    // Summed tables of the grey of the fill less the photograph's, and of
    // the photograph's, for the means of boxes about a pixel.
    const int w = size.width(), h = size.height();
    std::vector<double> offTable(static_cast<size_t>(w + 1) * (h + 1)), ownTable(offTable.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(y + 1) * (w + 1) + x + 1;
            const double own = qGray(before.pixel(x, y)), off = qGray(after.pixel(x, y)) - own;
            for (auto [table, v] : {std::pair(&offTable, off), std::pair(&ownTable, own)})
                (*table)[at] = v + (*table)[at - 1] + (*table)[at - static_cast<size_t>(w) - 1] -
                               (*table)[at - static_cast<size_t>(w) - 2];
        }
    // The mean over columns x0 … x1 − 1 and rows y0 … y1 − 1.
    const auto meanOver = [&](const std::vector<double>& table, int x0, int y0, int x1, int y1) {
        const auto t = [&](int tx, int ty) {
            return table[static_cast<size_t>(ty) * (w + 1) + tx];
        };
        return (t(x1, y1) - t(x0, y1) - t(x1, y0) + t(x0, y0)) / ((x1 - x0) * (y1 - y0));
    };
    const auto boxMean = [&](const std::vector<double>& table, int x, int y, int r) {
        return meanOver(table, std::max(x - r, 0), std::max(y - r, 0), std::min(x + r + 1, w),
                        std::min(y + r + 1, h));
    };
    // In the hole, short of its outline and of the picture's edge: the
    // fill's light off the photograph's, over boxes of 17 pixels, and how
    // much the photograph's own changes from a box of 9 to one 10 pixels on.
    // And column by column, how the grey steps from the 3 pixels before to
    // the 3 after, down the hole: where pieces from either side meet, a
    // straight seam; the water's own ripples cancel.
    const double brush = radius * std::max(w, h);
    double off = 0, own = 0;
    int n = 0;
    std::vector<double> seam(static_cast<size_t>(w)), seamOwn(seam.size()), down(seam.size());
    for (int y = 9; y < h - 9; ++y)
        for (int x = 9; x < w - 9; ++x) {
            if (e.distance(x, y) > brush - 8) continue;
            off += std::abs(boxMean(offTable, x, y, 8));
            own +=
                std::max(std::abs(boxMean(ownTable, x + 5, y, 4) - boxMean(ownTable, x - 5, y, 4)),
                         std::abs(boxMean(ownTable, x, y + 5, 4) - boxMean(ownTable, x, y - 5, 4)));
            ++n;
            const auto step = [&](const std::vector<double>& table) {
                return meanOver(table, x, y - 4, x + 3, y + 5) -
                       meanOver(table, x - 3, y - 4, x, y + 5);
            };
            seamOwn[static_cast<size_t>(x)] += step(ownTable);
            seam[static_cast<size_t>(x)] += step(ownTable) + step(offTable);
            ++down[static_cast<size_t>(x)];
        }
    QVERIFY(n > 0);
    off /= n;
    own /= n;
    double straight = 0, straightOwn = 0;
    for (size_t x = 0; x < seam.size(); ++x)
        if (down[x] >= 20) {
            straight = std::max(straight, std::abs(seam[x]) / down[x]);
            straightOwn = std::max(straightOwn, std::abs(seamOwn[x]) / down[x]);
        }
    const QString figures = QStringLiteral("light off by %1, its own changes by %2; a straight "
                                           "step of %3 down the hole, the photograph's %4")
                                .arg(off)
                                .arg(own)
                                .arg(straight)
                                .arg(straightOwn);
    QVERIFY2(off <= 0.5 * own + 1, qPrintable(figures));
    QVERIFY2(straight <= straightOwn + 0.3, qPrintable(figures));
}

void RenderTest::removalAtThePicturesEdgeTakesTheBandThere_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("edge"); // 0 top, 1 bottom, 2 left, 3 right
    // A pale band along the picture's edge, as a panorama's sky, over dark
    // grain; filled at its own size, and reduced and carried on to full size.
    const char* names[] = {"top", "bottom", "left", "right"};
    for (int edge = 0; edge < 4; ++edge) {
        QTest::addRow("%s, filled at full size", names[edge]) << QSize(480, 320) << edge;
        QTest::addRow("%s, region reduced", names[edge]) << QSize(2400, 1600) << edge;
    }
}

void RenderTest::removalAtThePicturesEdgeTakesTheBandThere()
{
    // A removal that reaches the picture's edge across a pale band a few
    // patches thick: the half of the band next to the edge takes the band's
    // own light, with no grain of the dark beyond pasted into it (the
    // panorama's horizon in bars across its sky).
    QFETCH(QSize, size);
    QFETCH(int, edge);
    const int w = size.width(), h = size.height(), longSide = std::max(w, h);
    const int band = longSide / 12;
    // Distance from the chosen edge.
    const auto depth = [&](int x, int y) {
        return edge == 0 ? y : edge == 1 ? h - 1 - y : edge == 2 ? x : w - 1 - x;
    };
    ImageBuffer picture = noise(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = picture.pixels.data() + (static_cast<size_t>(y) * w + x) * 3;
            const float grain = p[0];
            for (int c = 0; c < 3; ++c)
                p[c] = depth(x, y) < band ? 0.7f + 0.02f * grain + 0.05f * c : 0.02f + 0.1f * grain;
        }
    // Centred in the band, reaching into the dark beyond it.
    const double r = 0.1, mid = 0.5 * band;
    const QPointF centre = edge == 0   ? QPointF(0.5, mid / h)
                           : edge == 1 ? QPointF(0.5, 1 - mid / h)
                           : edge == 2 ? QPointF(mid / w, 0.5)
                                       : QPointF(1 - mid / w, 0.5);
    const ImageBuffer out = heal::apply(picture, {removal(centre, r)});
    const double reach = r * longSide;
    float darkest = 1.0f;
    int seen = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (std::hypot(x + 0.5 - centre.x() * w, y + 0.5 - centre.y() * h) > 0.8 * reach ||
                depth(x, y) >= band / 2)
                continue;
            darkest = std::min(darkest, at(out, x, y)[1]);
            ++seen;
        }
    QVERIFY(seen > 100);
    QVERIFY2(darkest > 0.5f, qPrintable(QString::number(darkest)));
}

void RenderTest::seedFollowsPlaceInList()
{
    const ImageBuffer source = noise(96, 96);
    const HealStroke remove = removal(QPointF(0.5, 0.5), 0.08);
    HealStroke idleClone;
    idleClone.clone = true;
    HealStroke idleRedEye;
    idleRedEye.redEye = true;

    const ImageBuffer afterIdle = heal::apply(source, {idleClone, remove});
    QVERIFY(!same(afterIdle, source));
    QVERIFY(same(afterIdle, heal::apply(source, {idleRedEye, remove})));
    QVERIFY(!same(afterIdle, heal::apply(source, {remove})));
}

void RenderTest::maskPictureBoundsAreItsPaintedPixels_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<QPoint>>("painted");
    QTest::addColumn<QRect>("bounds"); // in pixels of a 37 x 30 picture
    // Grey at 8 bits, one bit, palettes of greys, colour,
    // and a palette with a colour; 37 pixels leave padding in packed rows.
    for (const char* format : {"grey", "one bit", "grey palette of 4", "grey palette of 16",
                               "grey palette of 40", "colour", "colour palette"}) {
        QTest::addRow("%s: block inside", format)
            << QString::fromLatin1(format) << QList<QPoint>{{10, 5}, {19, 24}, {14, 12}}
            << QRect(10, 5, 10, 20);
        QTest::addRow("%s: last pixel", format)
            << QString::fromLatin1(format) << QList<QPoint>{{36, 29}} << QRect(36, 29, 1, 1);
        QTest::addRow("%s: first pixel", format)
            << QString::fromLatin1(format) << QList<QPoint>{{0, 0}} << QRect(0, 0, 1, 1);
        QTest::addRow("%s: both ends of one row", format)
            << QString::fromLatin1(format) << QList<QPoint>{{3, 7}, {33, 7}} << QRect(3, 7, 31, 1);
        QTest::addRow("%s: ends on different rows", format)
            << QString::fromLatin1(format) << QList<QPoint>{{30, 2}, {5, 20}, {22, 11}}
            << QRect(5, 2, 26, 19);
        QTest::addRow("%s: nothing", format)
            << QString::fromLatin1(format) << QList<QPoint>{} << QRect();
    }
}

// The painted part of a mask picture bounds the region a removal rewrites;
// its samples are the picture's own, however it is stored.
void RenderTest::maskPictureBoundsAreItsPaintedPixels()
{
    QFETCH(QString, format);
    QFETCH(QList<QPoint>, painted);
    QFETCH(QRect, bounds);
    constexpr int w = 37, h = 30;
    QImage grey(w, h, QImage::Format_Grayscale8);
    grey.fill(0);
    const bool oneBit = format == QLatin1String("one bit");
    // Just short of painted, everywhere else in the rows of painted pixels.
    if (!oneBit)
        for (const QPoint& p : painted)
            std::memset(grey.scanLine(p.y()), 127, w);
    for (const QPoint& p : painted)
        grey.setPixel(p, qRgb(255, 255, 255));
    QList<QRgb> table = {qRgb(0, 0, 0), qRgb(127, 127, 127), qRgb(128, 128, 128),
                         qRgb(255, 255, 255)};
    const auto addGreys = [&](int count) {
        for (int i = 0; table.size() < count; ++i)
            table.append(qRgb(10 + 5 * i, 10 + 5 * i, 10 + 5 * i));
    };
    QImage picture;
    if (format == QLatin1String("grey")) {
        picture = grey;
    } else if (oneBit) {
        picture = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    } else if (format == QLatin1String("colour")) {
        picture = grey.convertToFormat(QImage::Format_RGB32);
    } else {
        if (format.endsWith(QLatin1String("of 16"))) addGreys(16);
        if (format.endsWith(QLatin1String("of 40"))) addGreys(40);
        if (format == QLatin1String("colour palette")) table.append(qRgb(40, 200, 30));
        picture = grey.convertToFormat(QImage::Format_Indexed8, table);
    }
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(picture.save(&buffer, "PNG"));
    const QImage whole = develop::decodeStoredPicture(png);
    QCOMPARE(whole.size(), QSize(w, h));
    const QRectF expected = bounds.isNull()
                                ? QRectF()
                                : QRectF(double(bounds.x()) / w, double(bounds.y()) / h,
                                         double(bounds.width()) / w, double(bounds.height()) / h);
    for (const QSize& size : {QSize(20, 15), QSize(w, h), QSize(80, 60)}) {
        QRectF found(1, 2, 3, 4);
        const QImage decoded =
            develop::decodeStoredPictureFor(png, size.width(), size.height(), &found);
        QCOMPARE(found, expected);
        const int sw = std::min(w, size.width()), sh = std::min(h, size.height());
        QCOMPARE(decoded.size(), QSize(sw, sh));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const int fx = std::min(int((x + 0.5) * w / sw), w - 1);
                const int fy = std::min(int((y + 0.5) * h / sh), h - 1);
                QCOMPARE(qGray(decoded.pixel(x, y)), qGray(whole.pixel(fx, fy)));
            }
    }
}

namespace
{

QByteArray bigEndian32(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// Filters one row of bytes (step bytes a pixel) as a PNG writer does.
QByteArray filtered(int filter, const QByteArray& row, const QByteArray& above, int step)
{
    QByteArray out(1, char(filter));
    for (int i = 0; i < row.size(); ++i) {
        const int a = i >= step ? uchar(row[i - step]) : 0,
                  b = above.isEmpty() ? 0 : uchar(above[i]);
        const int c = i >= step && !above.isEmpty() ? uchar(above[i - step]) : 0;
        int predicted = 0;
        if (filter == 1) predicted = a;
        if (filter == 2) predicted = b;
        if (filter == 3) predicted = (a + b) / 2;
        if (filter == 4) {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                      pc = std::abs(p - c);
            predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        out.append(char(uchar(row[i]) - predicted));
    }
    return out;
}

} // namespace

void RenderTest::maskPicturesOfEveryPngKindGiveTheirSamples_data()
{
    QTest::addColumn<int>("type"); // PNG colour type
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("filter"); // -1: each row the next filter
    QTest::addColumn<QString>("damage");
    for (const int depth : {1, 2, 4, 8, 16})
        for (const int filter : {0, 1, 2, 3, 4, -1})
            QTest::addRow("grey %d bits, filter %d", depth, filter)
                << 0 << depth << filter << QString();
    for (const int depth : {1, 2, 4, 8})
        QTest::addRow("grey palette %d bits", depth) << 3 << depth << -1 << QString();
    for (const int depth : {8, 16}) {
        QTest::addRow("grey and alpha %d bits", depth) << 4 << depth << -1 << QString();
        QTest::addRow("colour %d bits", depth) << 2 << depth << -1 << QString();
        QTest::addRow("colour and alpha %d bits", depth) << 6 << depth << -1 << QString();
    }
    QTest::addRow("interlaced") << 0 << 8 << 0 << QStringLiteral("interlaced");
    for (const char* damage : {"cut short", "data end early", "bad checksum", "bad filter"})
        QTest::addRow("%s", damage) << 0 << 8 << -1 << QString::fromLatin1(damage);
}

// A removal's mask picture gives the same samples and painted bounds however
// a PNG holds its rows; damaged ones are refused.
void RenderTest::maskPicturesOfEveryPngKindGiveTheirSamples()
{
    QFETCH(int, type);
    QFETCH(int, depth);
    QFETCH(int, filter);
    QFETCH(QString, damage);
    constexpr int w = 37, h = 30;
    const int most = depth == 16 ? 255 : (1 << depth) - 1;
    // Levels in a block, so that the bounds are the block's; the rest unpainted.
    std::vector<int> level(size_t(w) * h, 0);
    for (int y = 3; y <= 20; ++y)
        for (int x = 5; x <= 31; ++x)
            level[size_t(y) * w + x] = (x * 7 + y * 13) % (most + 1);
    level[size_t(3) * w + 5] = level[size_t(20) * w + 31] = most;
    const auto grey = [&](int x, int y) { return level[size_t(y) * w + x] * 255 / most; };
    const int channels = type == 0 || type == 3 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
    const int bits = depth * channels;
    const int step = std::max(bits / 8, 1);
    // The bytes of pixels [from, to) of row y, every stride-th column.
    const auto rowBytes = [&](int y, int from, int stride) {
        QByteArray row;
        int acc = 0, held = 0;
        for (int x = from; x < w; x += stride) {
            const int v = level[size_t(y) * w + x];
            if (depth < 8) {
                acc = acc << depth | v;
                held += depth;
                if (held == 8) row.append(char(acc)), acc = held = 0;
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                // Alpha varies, so that a sample taken from it shows.
                const int value =
                    (type == 4 && c == 1) || (type == 6 && c == 3) ? (x * 37) % 256 : v;
                row.append(char(value));
                if (depth == 16) row.append(char(value)); // value · 257
            }
        }
        if (held) row.append(char(acc << (8 - held)));
        return row;
    };
    QByteArray raw;
    const bool interlaced = damage == QLatin1String("interlaced");
    if (!interlaced) {
        QByteArray above;
        for (int y = 0; y < h; ++y) {
            const QByteArray row = rowBytes(y, 0, 1);
            raw += filtered(filter < 0 ? y % 5 : filter, row, above, step);
            above = row;
        }
    } else {
        // Adam7: each pass its own picture of rows.
        constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes)
            for (int y = pass[1]; y < h; y += pass[3])
                if (pass[0] < w) raw += filtered(0, rowBytes(y, pass[0], pass[2]), {}, step);
    }
    if (damage == QLatin1String("bad filter")) raw[(w * bits + 7) / 8 + 1] = 5;
    QByteArray deflated = qCompress(raw).mid(4);
    if (damage == QLatin1String("data end early"))
        deflated = qCompress(raw.left(raw.size() / 2)).mid(4);
    QByteArray header = bigEndian32(w) + bigEndian32(h);
    const char rest[5] = {char(depth), char(type), 0, 0, char(interlaced ? 1 : 0)};
    header += QByteArray(rest, 5);
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + test::pngChunk("IHDR", header);
    if (type == 3) {
        QByteArray palette;
        for (int i = 0; i <= most; ++i)
            palette += QByteArray(3, char(i * 255 / most));
        png += test::pngChunk("PLTE", palette);
    }
    QByteArray data = test::pngChunk("IDAT", deflated);
    if (damage == QLatin1String("bad checksum")) data[data.size() - 1] = char(data.back() ^ 1);
    png += data + test::pngChunk("IEND", {});
    if (damage == QLatin1String("cut short")) png.chop(12 + 4 + deflated.size() / 2);

    const bool refused = !damage.isEmpty() && !interlaced;
    for (const QSize& size : {QSize(20, 15), QSize(w, h), QSize(80, 60)}) {
        QRectF found(1, 2, 3, 4);
        const QImage decoded =
            develop::decodeStoredPictureFor(png, size.width(), size.height(), &found);
        if (refused) {
            QVERIFY(decoded.isNull());
            QCOMPARE(found, QRectF());
            continue;
        }
        QCOMPARE(found, QRectF(5.0 / w, 3.0 / h, 27.0 / w, 18.0 / h));
        const int sw = std::min(w, size.width()), sh = std::min(h, size.height());
        QCOMPARE(decoded.size(), QSize(sw, sh));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                QCOMPARE(int(decoded.constScanLine(y)[x]),
                         grey(std::min(int((x + 0.5) * w / sw), w - 1),
                              std::min(int((y + 0.5) * h / sh), h - 1)));
    }
}

void RenderTest::strokesFollowOneAnother_data()
{
    // Each stroke reads what the strokes before it left, wherever they were.
    auto clone = [](QPointF a, QPointF b, double radius, QPointF offset) {
        HealStroke s;
        s.clone = true;
        s.radius = radius;
        s.offset = offset;
        s.points = {a, b};
        return s;
    };
    HealStroke eye;
    eye.redEye = true;
    eye.radius = 0.1;
    eye.points = {QPointF(0.3, 0.3)};
    const HealStroke left = clone({0.2, 0.3}, {0.3, 0.6}, 0.05, {0.4, 0.1});
    QTest::addColumn<QList<HealStroke>>("strokes");
    QTest::newRow("apart") << QList{left, clone({0.8, 0.2}, {0.7, 0.7}, 0.05, {-0.6, 0.05})};
    QTest::newRow("overlapping") << QList{left, clone({0.25, 0.5}, {0.6, 0.5}, 0.08, {0.05, -0.3})};
    QTest::newRow("second inside first")
        << QList{clone({0.1, 0.1}, {0.9, 0.9}, 0.2, {0.1, 0}),
                 clone({0.5, 0.5}, {0.52, 0.5}, 0.03, {-0.2, 0.1})};
    QTest::newRow("red eye between")
        << QList{left, eye, clone({0.3, 0.3}, {0.35, 0.4}, 0.04, {0.1, 0.1})};
}

void RenderTest::strokesFollowOneAnother()
{
    QFETCH(QList<HealStroke>, strokes);
    ImageBuffer picture = noise(160, 120);
    const ImageBuffer together = heal::apply(picture, strokes);
    for (const HealStroke& s : strokes)
        picture = heal::apply(picture, {s});
    QVERIFY(same(together, picture));
}

void RenderTest::aRetouchGoesOnFromTheOneOfItsFirstStrokes_data()
{
    // The stroke lists asked for in turn, each retouch kept for the next: the
    // cache goes on from the longest beginning it holds.
    QTest::addColumn<QList<QList<HealStroke>>>("asked");
    const auto brushed = [](QPointF a, QPointF b, double radius) {
        HealStroke s;
        s.radius = radius;
        for (int i = 0; i <= 8; ++i)
            s.points.append(a + (b - a) * (i / 8.0));
        return s;
    };
    // Regions beyond 720 pixels, whose holes together are filled short of
    // their own size: each fill is made as the strokes up to it cost.
    const HealStroke a = brushed({0.2, 0.3}, {0.4, 0.35}, 0.04);
    const HealStroke b = brushed({0.5, 0.6}, {0.7, 0.5}, 0.04);
    const HealStroke c = brushed({0.3, 0.7}, {0.35, 0.9}, 0.04);
    const HealStroke d = brushed({0.8, 0.1}, {0.9, 0.3}, 0.03);
    const HealStroke changed = brushed({0.55, 0.65}, {0.75, 0.55}, 0.04);
    HealStroke masked;
    QImage picture = greyPicture(160, 120, 0);
    picture.setPixel(40, 50, 255);
    for (int x = 60; x < 90; ++x)
        picture.setPixel(x, 70, 255);
    masked.maskPng = png(picture);
    HealStroke clone;
    clone.clone = true;
    clone.radius = 0.05;
    clone.offset = QPointF(0.2, -0.1);
    clone.points = {QPointF(0.3, 0.35), QPointF(0.45, 0.4)};
    HealStroke eye;
    eye.redEye = true;
    eye.radius = 0.05;
    eye.points = {QPointF(0.32, 0.6)};
    const HealStroke nothing = brushed({3, 3}, {4, 4}, 0.02);
    using Asks = QList<QList<HealStroke>>;
    QTest::newRow("added one by one") << Asks{{a}, {a, b}, {a, b, c}, {a, b, c, d}};
    QTest::newRow("all at once") << Asks{{a, b, c, d}};
    QTest::newRow("undo of the last") << Asks{{a, b}, {a, b, c}, {a, b}};
    QTest::newRow("a stroke changed in the middle") << Asks{{a, b, c}, {a, changed, c}};
    QTest::newRow("the first one changed") << Asks{{a, b}, {changed, b}};
    QTest::newRow("the same stroke again") << Asks{{b}, {b, b}, {b, b, b}};
    QTest::newRow("over a stroke that does nothing") << Asks{{a, nothing}, {a, nothing, b}};
    QTest::newRow("mask picture, clone and red eye")
        << Asks{{masked}, {masked, clone}, {masked, clone, eye}, {masked, clone, eye, a}};
    QTest::newRow("a removal over a clone") << Asks{{clone}, {clone, a}, {clone, a, masked}};
}

void RenderTest::aRetouchGoesOnFromTheOneOfItsFirstStrokes()
{
    // Each retouch, however it was reached, is to the bit the strokes applied
    // from nothing; a list asked for again is the retouch kept for it.
    QFETCH(QList<QList<HealStroke>>, asked);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("drawn.png"));
    QVERIFY(drawn(1600, 1200).toImage(false).save(file));
    const Result<ImageBuffer> loaded = photo::load(file, 0);
    QVERIFY(loaded.ok());
    const auto photograph = std::make_shared<const ImageBuffer>(std::move(*loaded.value));
    heal::forgetRetouches();
    std::map<int, std::shared_ptr<const heal::Retouch>> made;
    for (int i = 0; i < asked.size(); ++i) {
        std::shared_ptr<const ImageBuffer> held = photograph;
        const std::shared_ptr<const heal::Retouch> retouch =
            heal::sharedRetouch(file, asked[i], &held);
        // Copies alone need no retouch: they are made at each render's size.
        if (!heal::needsRetouch(asked[i])) {
            QVERIFY(!retouch);
            continue;
        }
        QVERIFY(retouch);
        QCOMPARE(retouch->strokes, asked[i]);
        QVERIFY2(same(heal::retouchedAtOwnSize(*photograph, *retouch),
                      heal::apply(*photograph, asked[i])),
                 qPrintable(QStringLiteral("ask %1").arg(i)));
        for (const auto& [before, kept] : made)
            if (asked[before] == asked[i]) QCOMPARE(retouch, kept);
        made[i] = retouch;
    }
    heal::forgetRetouches();
}

void RenderTest::laterStrokesLeaveTheFillsBeforeThem_data()
{
    // The two later strokes, on a camera-sized photograph: their radius and
    // their length across it. Each row crosses a further bound of the work.
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("length");
    QTest::newRow("all at the photograph's own size") << 0.012 << 0.12;
    QTest::newRow("together past what one retouch at its own size did") << 0.03 << 0.45;
    QTest::newRow("each too large for its own size") << 0.06 << 0.9;
}

void RenderTest::laterStrokesLeaveTheFillsBeforeThem()
{
    // Strokes made one after another as the editor makes them, each on the
    // retouch of those before: the first stroke's fill, once made, is what
    // every later retouch shows, to the bit; and the retouch of the first
    // strokes made again from nothing, as after an undo, is the one before.
    QFETCH(double, radius);
    QFETCH(double, length);
    const ImageBuffer photograph = drawn(6000, 4000);
    const auto brushed = [](QPointF a, QPointF b, double r) {
        HealStroke s;
        s.radius = r;
        for (int i = 0; i <= 8; ++i)
            s.points.append(a + (b - a) * (i / 8.0));
        return s;
    };
    const HealStroke first = brushed({0.1, 0.15}, {0.25, 0.15}, 0.01);
    const QList<HealStroke> strokes{first, brushed({0.05, 0.5}, {0.05 + length, 0.55}, radius),
                                    brushed({0.95, 0.85}, {0.95 - length, 0.8}, radius)};
    const auto one = heal::retouchOf(photograph, strokes.mid(0, 1));
    QVERIFY(one);
    const auto two = heal::retouchOf(photograph, strokes.mid(0, 2), one.get());
    QVERIFY(two);
    const auto three = heal::retouchOf(photograph, strokes, two.get());
    QVERIFY(three);
    const ImageBuffer before = heal::retouchedAtOwnSize(photograph, *one);
    const ImageBuffer after = heal::retouchedAtOwnSize(photograph, *three);
    const double brush = 0.01 * 6000;
    int inHole = 0, changed = 0;
    for (int y = int(0.15 * 4000 - brush); y <= int(0.15 * 4000 + brush); ++y)
        for (int x = int(0.1 * 6000 - brush); x <= int(0.25 * 6000 + brush); ++x) {
            if (std::hypot(std::max({0.1 * 6000 - x, x - 0.25 * 6000, 0.0}), y - 0.15 * 4000) >
                brush)
                continue;
            ++inHole;
            if (!std::equal(at(before, x, y), at(before, x, y) + 3, at(after, x, y))) ++changed;
        }
    QVERIFY(inHole > 1000);
    QVERIFY2(!same(before, photograph), "the first stroke removed nothing");
    QVERIFY2(
        changed == 0,
        qPrintable(
            QStringLiteral("%1 of the first fill's %2 pixels changed").arg(changed).arg(inHole)));
    const auto again = heal::retouchOf(photograph, strokes.mid(0, 2));
    QVERIFY(again);
    QVERIFY(same(heal::retouchedAtOwnSize(photograph, *again),
                 heal::retouchedAtOwnSize(photograph, *two)));
}

void RenderTest::clonesAtEverySizeAreTheFullSizeReduced_data()
{
    QTest::addColumn<QList<HealStroke>>("strokes");
    QTest::addColumn<int>("side"); // of the render
    const auto clone = [](double radius, QPointF offset, QList<QPointF> points) {
        HealStroke s;
        s.clone = true;
        s.radius = radius;
        s.offset = offset;
        s.points = points;
        return s;
    };
    const HealStroke wide = clone(0.08, {0.21, -0.13}, {{0.2, 0.6}, {0.5, 0.7}, {0.6, 0.5}});
    const HealStroke thin = clone(0.01, {-0.05, 0.033}, {{0.7, 0.2}, {0.9, 0.4}});
    const HealStroke outside = clone(0.05, {0.9, 0}, {{0.5, 0.5}});
    HealStroke removal;
    removal.radius = 0.03;
    removal.points = {{0.3, 0.3}, {0.45, 0.32}};
    HealStroke eye;
    eye.redEye = true;
    eye.radius = 0.04;
    eye.points = {{0.8, 0.75}};
    QList<HealStroke> many;
    // Side by side, as spots cloned away over a picture: clones laid over
    // one another resample what they copy again and again.
    for (int i = 0; i < 128; ++i) {
        const QPointF at((i % 16 + 0.5) / 16, (i / 16 + 0.5) / 8);
        many.append(clone(0.008, {0.015, 0.01}, {at, at + QPointF(0.01, 0.02)}));
    }
    for (const int side : {256, 700, 1500}) {
        QTest::addRow("one wide clone at %d px", side) << QList<HealStroke>{wide} << side;
        QTest::addRow("clones over one another at %d px", side)
            << QList<HealStroke>{wide, thin, wide, outside} << side;
        QTest::addRow("clones and red eye after a removal at %d px", side)
            << QList<HealStroke>{removal, wide, eye, thin} << side;
        QTest::addRow("128 clones at %d px", side) << many << side;
    }
}

void RenderTest::clonesAtEverySizeAreTheFullSizeReduced()
{
    // Clones are copies made at the render's size: each size shows the
    // full-size result reduced, but for the resampling of the picture's
    // sharp edges where they are copied (1 % of the values off by up to 6 %).
    QFETCH(QList<HealStroke>, strokes);
    QFETCH(int, side);
    const ImageBuffer photograph = drawn(3000, 2000);
    DevelopSettings recipe;
    recipe.heal = strokes;
    const auto retouch = heal::retouchOf(photograph, strokes);
    QVERIFY(retouch);
    const ImageBuffer full = heal::apply(photograph, strokes).scaledToFit(side);
    for (const heal::Retouch* kept : {retouch.get(), static_cast<const heal::Retouch*>(nullptr)}) {
        if (!kept && heal::needsRetouch(strokes)) continue;
        const ImageBuffer shown = develop::render(photograph, recipe, side, kept);
        QCOMPARE(QSize(shown.width, shown.height), QSize(full.width, full.height));
        std::vector<float> apart;
        for (size_t i = 0; i < full.pixels.size(); ++i)
            apart.push_back(std::abs(shown.pixels[i] - full.pixels[i]));
        std::sort(apart.begin(), apart.end());
        const double mean = std::accumulate(apart.begin(), apart.end(), 0.0) / apart.size();
        const double high = apart[apart.size() * 99 / 100];
        const QString figures = QStringLiteral("%1 from the full size reduced on average, %2 at "
                                               "the 99th percentile (kept retouch: %3)")
                                    .arg(mean)
                                    .arg(high)
                                    .arg(kept ? "yes" : "no");
        QVERIFY2(mean < 0.004 && high < 0.06, qPrintable(figures));
    }
}

void RenderTest::cloneFollowsPath_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("radius");
    const QPointF a(0.2, 0.75), b(0.7, 0.8);
    QTest::newRow("two points") << QList<QPointF>{a, b} << 0.04;
    QTest::newRow("4000 points on the same line") << recorded(a, b, 4000) << 0.04;
    QList<QPointF> zigzag;
    for (int i = 0; i < 400; ++i)
        zigzag.append(QPointF(i % 2 ? 0.95 : 0.05, 0.55 + 0.4 * (i % 41) / 40.0));
    QTest::newRow("400 points zigzagging over the half") << zigzag << 0.02;
    QTest::newRow("one point") << QList<QPointF>{QPointF(0.5, 0.8)} << 0.05;
}

void RenderTest::cloneFollowsPath()
{
    // White cloned onto black shows the clone's alpha: that of a continuous
    // stroke along the recorded path, within 1/255, however many points it has
    // and however long it is (dabs a sixth of the brush apart were within 0.02).
    QFETCH(QList<QPointF>, points);
    QFETCH(double, radius);
    ImageBuffer source(240, 160);
    std::fill_n(source.pixels.begin(), source.pixels.size() / 2, 1.0f);
    HealStroke s;
    s.clone = true;
    s.radius = radius;
    s.offset = QPointF(0, -0.5);
    s.points = points;
    const double brush = radius * 240;
    const ImageBuffer out = heal::apply(source, {s});
    float most = 0.0f;
    for (int y = 80; y < 160; ++y) {
        for (int x = 0; x < 240; ++x) {
            const QPointF p(x + 0.5, y + 0.5);
            double nearest = std::numeric_limits<double>::max();
            for (qsizetype i = 0; i < points.size(); ++i) {
                const QPointF a(points[i].x() * 240, points[i].y() * 160);
                const QPointF ab = QPointF(points[std::min(i + 1, points.size() - 1)].x() * 240,
                                           points[std::min(i + 1, points.size() - 1)].y() * 160) -
                                   a;
                const double length2 = QPointF::dotProduct(ab, ab);
                const double t =
                    length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0)
                                : 0.0;
                const QPointF n = p - (a + ab * t);
                nearest = std::min(nearest, std::hypot(n.x(), n.y()));
            }
            const auto r = static_cast<float>(nearest / brush);
            const float e = (1.0f - r) / 0.4f;
            const float expected = r >= 1.0f ? 0.0f : (r < 0.6f ? 1.0f : e * e * (3 - 2 * e));
            most = std::max(most, std::abs(at(out, x, y)[1] - expected));
        }
    }
    QVERIFY2(most <= 1.0f / 255, qPrintable(QString::number(most)));
}

void RenderTest::clonesBeyondTheirWorkStillClone()
{
    // Dark left half, light right half; every stroke covers the picture and
    // copies from half a width to the right. Far more strokes than the full
    // picture is retouched with still give the light half everywhere, at the
    // picture's own size.
    ImageBuffer picture(60, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 30; x < 60; ++x)
            std::fill_n(picture.pixels.begin() + (y * 60 + x) * 3, 3, 1.0f);
    HealStroke clone;
    clone.clone = true;
    clone.radius = 0.25;
    clone.offset = QPointF(0.5, 0);
    for (int i = 0; i < 20; ++i)
        clone.points.append(QPointF(i % 2, (i % 5) / 4.0));
    const ImageBuffer out = heal::apply(picture, QList<HealStroke>(40, clone));
    QCOMPARE(out.width, 60);
    QCOMPARE(out.height, 40);
    for (float v : out.pixels)
        QVERIFY(v > 0.9f);
}

void RenderTest::retouchBeyondItsWorkKeepsTheRestSharp_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("strokes");
    QTest::newRow("removals with mask pictures") << "mask" << 128;
    QTest::newRow("brushed removals") << "brush" << 128;
    QTest::newRow("clones") << "clone" << 128;
    QTest::newRow("within the work") << "mask" << 1;
}

void RenderTest::retouchBeyondItsWorkKeepsTheRestSharp()
{
    // Strokes in the top left corner only: however much work they are, a
    // pixel no stroke reaches keeps its own value, and the corner is changed
    // but keeps the noise's detail, pixel by pixel.
    QFETCH(QString, kind);
    QFETCH(int, strokes);
    const ImageBuffer picture = noise(900, 600);
    HealStroke s;
    if (kind == QLatin1String("mask")) {
        QImage mask = greyPicture(90, 60, 0);
        QPainter(&mask).fillRect(QRect(4, 4, 6, 6), Qt::white);
        s.maskPng = png(mask);
    } else {
        s.clone = kind == QLatin1String("clone");
        // A clone rewrites only its box: a wide one, for the work to tell.
        s.radius = s.clone ? 0.15 : 0.03;
        s.offset = QPointF(0.1, 0.1);
        for (int i = 0; i < 8; ++i)
            s.points.append(QPointF(0.05 + 0.01 * i, 0.06));
    }
    const ImageBuffer out = heal::apply(picture, QList<HealStroke>(strokes, s));
    QCOMPARE(QSize(out.width, out.height), QSize(900, 600));
    int blurred = 0;
    for (int y = 300; y < 600; ++y)
        for (int x = 450; x < 900; ++x)
            for (int k = 0; k < 3; ++k)
                blurred += at(out, x, y)[k] != at(picture, x, y)[k];
    QCOMPARE(blurred, 0);
    double changed = 0;
    for (int y = 50; y < 90; ++y)
        for (int x = 50; x < 90; ++x)
            changed += std::abs(at(out, x, y)[1] - at(picture, x, y)[1]);
    QVERIFY2(changed > 1.0, qPrintable(QString::number(changed)));
    const QImage before = picture.toImage(false), after = out.toImage(false);
    std::vector<double> own, retouched;
    for (int y = 50; y < 90; ++y)
        for (int x = 50; x < 90; ++x) {
            own.push_back(detailAt(before, x, y));
            retouched.push_back(detailAt(after, x, y));
        }
    const double ownDetail = medianOf(own), detail = medianOf(retouched);
    QVERIFY2(detail > 0.75 * ownDetail,
             qPrintable(QStringLiteral("detail %1 against %2").arg(detail).arg(ownDetail)));
}

void RenderTest::planeSize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("rasterSide");
    QTest::addColumn<int>("largest");
    QTest::addColumn<QSize>("plane");
    QTest::newRow("6000 x 4000") << QSize(6000, 4000) << 0 << 1024 << QSize(1024, 683);
    QTest::newRow("raster part of 2000") << QSize(6000, 4000) << 2000 << 1024 << QSize(1536, 1024);
    QTest::newRow("raster part of 800") << QSize(6000, 4000) << 800 << 1024 << QSize(1024, 683);
    // A small output could not show a large raster's detail.
    QTest::newRow("raster part of 2000 for 320 px")
        << QSize(6000, 4000) << 2000 << 320 << QSize(320, 213);
    QTest::newRow("1 x 1") << QSize(1, 1) << 0 << 1024 << QSize(2, 2);
    QTest::newRow("smaller than limit") << QSize(300, 200) << 0 << 1024 << QSize(300, 200);
    QTest::newRow("no size") << QSize(0, 10) << 0 << 1024 << QSize(0, 0);
}

void RenderTest::planeSize()
{
    QFETCH(QSize, source);
    QFETCH(int, rasterSide);
    QFETCH(int, largest);
    QFETCH(QSize, plane);
    MaskLayer layer = layerOf(QStringLiteral("linear"));
    if (rasterSide > 0) {
        MaskLayer part = layerOf(QStringLiteral("raster"));
        part.raster = png(greyPicture(rasterSide, rasterSide * 2 / 3, 255));
        layer.parts = {part};
    }
    const masks::AlphaPlane p = masks::rasterize(layer, source, largest, nullptr);
    QCOMPARE(QSize(p.width, p.height), plane);
    QCOMPARE(p.values.size(), static_cast<size_t>(plane.width() * plane.height()));
}

void RenderTest::linearGradient()
{
    MaskLayer layer = layerOf(QStringLiteral("linear"));
    layer.start = QPointF(0.5, 0.25);
    layer.end = QPointF(0.5, 0.65);
    const masks::AlphaPlane p = masks::rasterize(layer, QSize(10, 10), 1024, nullptr);
    for (int x = 0; x < 10; ++x) {
        QCOMPARE(planeAt(p, x, 0), 1.0f);
        QCOMPARE(planeAt(p, x, 2), 1.0f);
        QCOMPARE(planeAt(p, x, 4), 0.5f);
        QCOMPARE(planeAt(p, x, 7), 0.0f);
        QCOMPARE(planeAt(p, x, 9), 0.0f);
    }
}

void RenderTest::radialFeather()
{
    MaskLayer layer = layerOf(QStringLiteral("radial"));
    layer.radiusX = 0.3;
    layer.radiusY = 0.3;
    layer.feather = 0;
    const masks::AlphaPlane hard = masks::rasterize(layer, QSize(100, 100), 1024, nullptr);
    // The ellipse's edge lies at 30 pixels from the centre (50, 50).
    QCOMPARE(planeAt(hard, 79, 50), 1.0f); // centre 29.5 away
    QCOMPARE(planeAt(hard, 80, 50), 0.0f); // centre 30.5 away
    QCOMPARE(planeAt(hard, 50, 50), 1.0f);

    layer.feather = 1;
    layer.radiusX = 0.5;
    layer.radiusY = 0.5;
    const masks::AlphaPlane soft = masks::rasterize(layer, QSize(100, 100), 1024, nullptr);
    QCOMPARE(planeAt(soft, 50, 50), 1.0f); // within 2 % of the radii
    QVERIFY(planeAt(soft, 60, 50) < 1.0f);
    QVERIFY(std::abs(planeAt(soft, 75, 50) - 0.5f) < 0.03f);
    QVERIFY(planeAt(soft, 90, 50) < planeAt(soft, 75, 50));
    QCOMPARE(planeAt(soft, 0, 0), 0.0f);
}

void RenderTest::hardLumaRange()
{
    // Columns: black, dark grey, light grey, white.
    ImageBuffer guide(4, 1);
    const float linear[4] = {0.0f, 0.2f, 0.5f, 1.0f};
    for (int x = 0; x < 4; ++x)
        std::fill_n(guide.pixels.begin() + x * 3, 3, linear[x]);
    MaskLayer layer = layerOf(QStringLiteral("luma"));
    layer.lumaSmooth = 0;
    layer.lumaLow = 0;
    layer.lumaHigh = 0.5;
    const masks::AlphaPlane p = masks::rasterize(layer, QSize(4, 1), 1024, &guide);
    QCOMPARE(p.width, 4);
    QCOMPARE(planeAt(p, 0, 0), 1.0f);
    QCOMPARE(planeAt(p, 1, 0), 1.0f);
    QCOMPARE(planeAt(p, 2, 0), 0.0f);
    QCOMPARE(planeAt(p, 3, 0), 0.0f);

    // Without a guide nothing is selected, and inverted everything.
    QCOMPARE(masks::rasterize(layer, QSize(4, 1), 1024, nullptr).values,
             std::vector<float>(8, 0.0f));
    layer.invert = true;
    QCOMPARE(masks::rasterize(layer, QSize(4, 1), 1024, nullptr).values,
             std::vector<float>(8, 1.0f));
}

void RenderTest::brushParts_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<bool>("withStroke");
    QTest::addColumn<QString>("expected"); // "same", "empty", "full" or "painted"
    QTest::newRow("empty part adds nothing") << "add" << false << false << "same";
    QTest::newRow("empty part subtracts nothing") << "subtract" << false << false << "same";
    QTest::newRow("empty part intersects nothing") << "intersect" << false << false << "same";
    QTest::newRow("inverted empty, intersect") << "intersect" << true << false << "same";
    QTest::newRow("inverted empty, subtract") << "subtract" << true << false << "empty";
    QTest::newRow("inverted empty, add") << "add" << true << false << "full";
    QTest::newRow("plain part paints despite subtract") << "subtract" << false << true << "painted";
}

void RenderTest::brushParts()
{
    QFETCH(QString, op);
    QFETCH(bool, invert);
    QFETCH(bool, withStroke);
    QFETCH(QString, expected);
    MaskLayer layer = layerOf(QStringLiteral("linear"));
    layer.start = QPointF(0, 0);
    layer.end = QPointF(1, 0);
    const masks::AlphaPlane base = masks::rasterize(layer, QSize(40, 20), 1024, nullptr);

    MaskLayer part = layerOf(QStringLiteral("brush"));
    part.op = op;
    part.invert = invert;
    if (withStroke) {
        MaskStroke s;
        s.radius = 0.1;
        s.feather = 0;
        s.points = {QPointF(0.9, 0.5)};
        part.strokes = {s};
    }
    layer.parts = {part};
    const masks::AlphaPlane p = masks::rasterize(layer, QSize(40, 20), 1024, nullptr);
    if (expected == QLatin1String("same")) {
        QCOMPARE(p.values, base.values);
    } else if (expected == QLatin1String("empty")) {
        QCOMPARE(p.values, std::vector<float>(p.values.size(), 0.0f));
    } else if (expected == QLatin1String("full")) {
        QCOMPARE(p.values, std::vector<float>(p.values.size(), 1.0f));
    } else {
        QCOMPARE(planeAt(p, 36, 10), 1.0f);
        QVERIFY(planeAt(base, 36, 10) < 0.1f);
        QCOMPARE(planeAt(p, 5, 10), planeAt(base, 5, 10));
    }

    if (!withStroke) return;
    // An erasing stroke of a plain part takes away from the layer.
    MaskLayer eraser = part;
    eraser.strokes[0].erase = true;
    eraser.strokes[0].points = {QPointF(0.1, 0.5)};
    layer.parts = {eraser};
    const masks::AlphaPlane erased = masks::rasterize(layer, QSize(40, 20), 1024, nullptr);
    QVERIFY(planeAt(base, 4, 10) > 0.8f);
    QCOMPARE(planeAt(erased, 4, 10), 0.0f);
}

void RenderTest::layersApplyWhereSelected_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("changes");
    QTest::newRow("colour setting") << "exposure" << 1.0 << true;
    QTest::newRow("effects setting") << "clarity" << 60.0 << true;
    QTest::newRow("neutral exposure") << "exposure" << 0.0 << false;
    QTest::newRow("unknown setting only") << "nonsense" << 3.0 << false;
    QTest::newRow("nothing") << QString() << 0.0 << false;
}

void RenderTest::layersApplyWhereSelected()
{
    // The developed copy is mixed in by alpha times amount, over several row
    // bands and threads.
    QFETCH(QString, setting);
    QFETCH(double, value);
    QFETCH(bool, changes);
    const ImageBuffer before = drawn(200, 150);
    MaskLayer layer = layerOf(QStringLiteral("radial"));
    layer.centre = QPointF(0.5, 0.7);
    layer.radiusX = 0.25;
    layer.radiusY = 0.25;
    layer.amount = 0.8;
    if (!setting.isEmpty()) layer.adjust.insert(setting, value);
    DevelopSettings recipe;
    recipe.masks = {layer};
    const QSize source(400, 300);
    ImageBuffer picture = before;
    masks::apply(picture, recipe, source, CropSettings(), &before, 8);
    if (!changes) {
        QVERIFY(same(picture, before));
        return;
    }

    DevelopSettings settings;
    settings.setValue(setting, value);
    ImageBuffer developed = before;
    develop::applyDevelopment(developed, settings);
    const std::vector<float> alpha =
        masks::alphaFor(layer, source, CropSettings(), 200, 150, &before);
    ImageBuffer expected = before;
    for (size_t i = 0; i < alpha.size(); ++i) {
        const float e = alpha[i] * 0.8f;
        if (!(e > 0.0f)) continue;
        for (int c = 0; c < 3; ++c) {
            float& v = expected.pixels[i * 3 + c];
            v += (developed.pixels[i * 3 + c] - v) * e;
        }
    }
    QVERIFY(same(picture, expected));
    QVERIFY(!same(picture, before));
    QCOMPARE(std::memcmp(at(picture, 0, 0), at(before, 0, 0), 3 * sizeof(float)), 0);
}

void RenderTest::alphaIsZeroOutsideSource()
{
    // Everything of the source selected; the frame reaches past its left edge.
    MaskLayer layer = layerOf(QStringLiteral("brush"));
    layer.invert = true;
    const masks::AlphaPlane plane = masks::rasterize(layer, QSize(100, 50), 1024, nullptr);
    geometry::Mapping mapping(QSize(100, 50), CropSettings());
    mapping.rect = QRectF(-0.5, 0, 1, 1);
    std::vector<float> alpha(200, -1.0f);
    masks::lookUpRows(plane, mapping, 20, 10, 0, 10, alpha.data());
    for (int y = 0; y < 10; ++y) {
        QCOMPARE(alpha[static_cast<size_t>(y) * 20 + 2], 0.0f);
        QCOMPARE(alpha[static_cast<size_t>(y) * 20 + 15], 1.0f);
    }
    CropSettings crop;
    crop.straighten = 5;
    QVERIFY(masks::alphaFor(layer, QSize(0, 0), crop, 20, 10, nullptr) ==
            std::vector<float>(200, 0.0f));
}

void RenderTest::maskFollowsCorrectedGeometry_data()
{
    QTest::addColumn<CropSettings>("crop");
    CropSettings perspective;
    perspective.vert = 30;
    QTest::newRow("vertical perspective") << perspective;
    CropSettings lens;
    lens.dist = -60;
    lens.horiz = 20;
    lens.zoom = 110;
    QTest::newRow("distortion and horizontal perspective") << lens;
    CropSettings framed;
    framed.straighten = 7;
    framed.flipH = true;
    framed.vert = -40;
    framed.rect = QRectF(0.1, 0.2, 0.7, 0.6);
    QTest::newRow("straightened, flipped and cropped") << framed;
}

void RenderTest::maskFollowsCorrectedGeometry()
{
    // Every output pixel takes the mask where its own point lies in the source:
    // the radial gradient there, within 0.02 for the plane's interpolation.
    QFETCH(CropSettings, crop);
    const QSize source(400, 300);
    MaskLayer layer = layerOf(QStringLiteral("radial"));
    layer.centre = QPointF(0.45, 0.55);
    layer.radiusX = 0.3;
    layer.radiusY = 0.35;
    const QSize out = geometry::outputSize(source, crop).scaled(240, 240, Qt::KeepAspectRatio);
    const std::vector<float> alpha =
        masks::alphaFor(layer, source, crop, out.width(), out.height(), nullptr, 8);
    const geometry::Mapping mapping(source, crop);
    const float inner = 1.0f - 0.98f * 0.5f;
    float most = 0.0f;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const QPointF p =
                mapping.sourcePoint(QPointF((x + 0.5) / out.width(), (y + 0.5) / out.height()));
            const float d =
                static_cast<float>(std::hypot((p.x() - 0.45) / 0.3, (p.y() - 0.55) / 0.35));
            const float expected = 1.0f - smoothstep(0.0f, 1.0f, (d - inner) / (1.0f - inner));
            most = std::max(most,
                            std::abs(alpha[static_cast<size_t>(y) * out.width() + x] - expected));
        }
    }
    QVERIFY2(most < 0.02f, qPrintable(QString::number(most)));
}

void RenderTest::brushDabsFollowLengthNotPoints_data()
{
    QTest::addColumn<double>("flow");
    QTest::addColumn<double>("density");
    QTest::addColumn<bool>("autoMask");
    QTest::newRow("full flow") << 1.0 << 1.0 << false;
    QTest::newRow("low flow") << 0.3 << 1.0 << false;
    QTest::newRow("low density") << 1.0 << 0.5 << false;
    QTest::newRow("auto mask, low flow") << 0.4 << 1.0 << true;
}

void RenderTest::brushDabsFollowLengthNotPoints()
{
    // The same straight stroke recorded by its two ends or by 4000 points paints
    // the same mask (within 0.01): dabs fall every spacing along the path, not at
    // every recorded point.
    QFETCH(double, flow);
    QFETCH(double, density);
    QFETCH(bool, autoMask);
    const ImageBuffer guide = drawn(200, 100);
    MaskLayer layer = layerOf(QStringLiteral("brush"));
    MaskStroke stroke;
    stroke.radius = 0.05;
    stroke.flow = flow;
    stroke.density = density;
    stroke.autoMask = autoMask;
    const QPointF a(0.2, 0.3), b(0.8, 0.7);
    stroke.points = {a, b};
    layer.strokes = {stroke};
    const masks::AlphaPlane sparse = masks::rasterize(layer, QSize(200, 100), 1024, &guide);
    layer.strokes[0].points = recorded(a, b, 4000);
    const masks::AlphaPlane dense = masks::rasterize(layer, QSize(200, 100), 1024, &guide);
    QCOMPARE(dense.width, 200);
    const float difference = largestDifference(sparse.values, dense.values);
    QVERIFY2(difference < 0.01f, qPrintable(QString::number(difference)));
    if (flow < 1.0 || density < 1.0 || autoMask) return;

    // At full flow the mask is the dab's profile at each pixel's distance from
    // the path, within 0.05 between dabs.
    const float g = 0.05f * 200, r0 = (1.0f - 0.95f * 0.5f) * g;
    float most = 0.0f;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const QPointF p(x + 0.5, y + 0.5), pa(a.x() * 200, a.y() * 100),
                pb(b.x() * 200, b.y() * 100);
            const QPointF ab = pb - pa;
            const double t =
                std::clamp(QPointF::dotProduct(p - pa, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
            const QPointF n = p - (pa + ab * t);
            const float d = static_cast<float>(std::hypot(n.x(), n.y()));
            const float expected =
                d >= g ? 0.0f
                       : (d <= r0 ? 1.0f : 1.0f - smoothstep(0.0f, 1.0f, (d - r0) / (g - r0)));
            most = std::max(most, std::abs(planeAt(dense, x, y) - expected));
        }
    }
    QVERIFY2(most < 0.05f, qPrintable(QString::number(most)));
}

void RenderTest::thumbnailMaskMatchesFullSize()
{
    // A small output rasterises a plane of its own size; its alpha stays within
    // 0.05 of the full-size alpha averaged over each small pixel.
    MaskLayer layer = layerOf(QStringLiteral("radial"));
    layer.centre = QPointF(0.6, 0.4);
    MaskLayer brush = layerOf(QStringLiteral("brush"));
    MaskStroke stroke;
    stroke.radius = 0.06;
    stroke.points = recorded(QPointF(0.1, 0.8), QPointF(0.7, 0.9), 300);
    brush.strokes = {stroke};
    layer.parts = {brush};
    const QSize source(4000, 3000);
    CropSettings crop;
    crop.straighten = 4;
    const std::vector<float> full = masks::alphaFor(layer, source, crop, 1600, 1200, nullptr);
    const std::vector<float> small = masks::alphaFor(layer, source, crop, 160, 120, nullptr);
    float most = 0.0f;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            float sum = 0.0f;
            for (int j = 0; j < 10; ++j)
                for (int i = 0; i < 10; ++i)
                    sum += full[static_cast<size_t>(y * 10 + j) * 1600 + x * 10 + i];
            most = std::max(most, std::abs(small[static_cast<size_t>(y) * 160 + x] - sum / 100));
        }
    }
    QVERIFY2(most < 0.05f, qPrintable(QString::number(most)));
}

void RenderTest::rasterMasksReadAtTheWorksSizeSelectTheSame_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("side");
    for (const char* how : {"own picture", "added part", "intersecting part", "inverted part"})
        for (const int side : {320, 1200})
            QTest::addRow("%s at %d px", how, side) << QString::fromLatin1(how) << side;
}

// A stored picture larger than the plane is read at the plane's size, not
// its own: the alpha is that of the whole picture reduced to the output,
// within a few steps of 255, at a thumbnail's size as at a large one.
void RenderTest::rasterMasksReadAtTheWorksSizeSelectTheSame()
{
    QFETCH(QString, how);
    QFETCH(int, side);
    const QSize source(3000, 2000);
    // Soft and hard edges, a fine stripe pattern and a gradient.
    QImage picture(source, QImage::Format_Grayscale8);
    picture.fill(0);
    {
        QPainter painter(&picture);
        QLinearGradient ramp(0, 0, 3000, 0);
        ramp.setColorAt(0, Qt::black);
        ramp.setColorAt(1, Qt::white);
        painter.fillRect(QRect(0, 0, 3000, 600), ramp);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(400, 700, 1400, 1100));
        for (int x = 2000; x < 2900; x += 6)
            painter.fillRect(QRect(x, 800, 3, 1000), Qt::white);
    }
    const QByteArray stored = masks::encodeRaster(picture, 4096);
    MaskLayer layer = layerOf(QStringLiteral("raster"));
    MaskLayer part = layerOf(QStringLiteral("raster"));
    part.raster = stored;
    if (how == QLatin1String("own picture")) {
        layer.raster = stored;
    } else {
        // Over all of the picture, so that the part alone decides.
        layer.raster = png(greyPicture(64, 48, 255));
        if (how == QLatin1String("added part")) layer.raster = png(greyPicture(64, 48, 0));
        part.op = how == QLatin1String("intersecting part") ? QStringLiteral("intersect")
                                                            : QStringLiteral("add");
        if (how == QLatin1String("inverted part")) {
            part.invert = true;
            part.op = QStringLiteral("intersect");
        }
        layer.parts = {part};
    }
    const QSize out = source.scaled(side, side, Qt::KeepAspectRatio);
    const std::vector<float> alpha =
        masks::alphaFor(layer, source, CropSettings{}, out.width(), out.height(), nullptr);
    QCOMPARE(alpha.size(), size_t(out.width()) * out.height());
    const QImage expected = picture.scaled(out, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    float most = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            float want = expected.constScanLine(y)[x] / 255.0f;
            if (how == QLatin1String("inverted part")) want = 1.0f - want;
            const float d = std::abs(alpha[size_t(y) * out.width() + x] - want);
            sum += d;
            most = std::max(most, d);
        }
    const double mean = sum / (double(out.width()) * out.height());
    // The plane's own bilinear lookup blurs an edge by a pixel at most.
    QVERIFY2(mean < 0.02 && most < 0.5,
             qPrintable(QStringLiteral("mean %1, most %2").arg(mean).arg(most)));
}

// The pictures of a recipe's raster layers are read within one bound
// between them, in the order the layers and their parts come: the bytes of
// one picture met again cost nothing more, and a picture past the bound is
// left out as one that does not read is.
void RenderTest::rasterPicturesShareOneBoundPerRecipe()
{
    const int side = 4096;
    const qsizetype fitting = qsizetype(masks::kRasterDecodePixels / (qint64(side) * side));
    QList<QByteArray> pictures;
    for (qsizetype i = 0; i <= fitting; ++i) {
        QImage picture = greyPicture(side, side, 255);
        picture.scanLine(0)[i] = 0; // a picture of its own
        pictures.append(png(picture));
    }
    QList<MaskLayer> layers;
    for (const QByteArray& bytes : pictures) {
        MaskLayer layer = layerOf(QStringLiteral("raster"));
        layer.raster = bytes;
        // The same picture again, as a part.
        MaskLayer part = layerOf(QStringLiteral("raster"));
        part.raster = bytes;
        layer.parts = {part};
        layers.append(layer);
    }
    masks::RasterPictures read(layers);
    for (qsizetype i = 0; i < layers.size(); ++i) {
        const QImage own = read.sampled(layers[i], 32, 32);
        const QImage again = read.sampled(layers[i].parts.first(), 32, 32);
        QCOMPARE(own.isNull(), i == fitting);
        QCOMPARE(again.isNull(), i == fitting);
        if (!own.isNull()) QCOMPARE(own.pixelColor(16, 16), QColor(255, 255, 255));
    }
}

// The pixels of the plane that an output of that size made from the source
// without a crop resolves, as every part of a layer is made and combined in.
qint64 usualPlanePixels(QSize source, QSize out)
{
    const int side = masks::lookupSide(source, CropSettings(), out.width(), out.height());
    const double s = std::min(double(side) / std::max(source.width(), source.height()), 1.0);
    return qint64(qRound(source.width() * s)) * qRound(source.height() * s);
}

// A raster layer that brightens where its pictures select, with parts
// pictures of their own.
MaskLayer brighteningRaster(const QByteArray& own, const QList<QByteArray>& parts)
{
    MaskLayer layer = layerOf(QStringLiteral("raster"));
    layer.raster = own;
    for (const QByteArray& bytes : parts) {
        MaskLayer part = layerOf(QStringLiteral("raster"));
        part.raster = bytes;
        layer.parts.append(part);
    }
    layer.adjust.insert(QStringLiteral("exposure"), 1.0);
    return layer;
}

void RenderTest::partsPastTheCombinedBoundStillApply_data()
{
    QTest::addColumn<QString>("parts");
    QTest::addColumn<int>("side");
    for (const char* parts :
         {"one picture repeated", "pictures of their own", "radial", "inverted brush"})
        for (const int side : {320, 1200})
            QTest::addRow("%s at %d px", parts, side) << QString::fromLatin1(parts) << side;
}

// As many raster layers as a recipe holds with as many parts as a layer
// holds, which select nothing but the last one, a picture of the left half:
// every part is made and combined in the pixels of no more than the bound's
// planes together, at a thumbnail's size as at a large one, whether or not
// the pictures repeat and whatever the parts' kind, and the last part still
// brightens its half as it does alone.
void RenderTest::partsPastTheCombinedBoundStillApply()
{
    QFETCH(QString, parts);
    QFETCH(int, side);
    const bool distinct = parts == QLatin1String("pictures of their own");
    const QSize source(3000, 2000);
    const QSize out = source.scaled(side, side, Qt::KeepAspectRatio);
    int marked = 0;
    const QByteArray black = png(greyPicture(64, 48, 0));
    const auto nothing = [&] {
        if (!distinct) return black;
        // Its own bytes, selecting next to nothing along the top.
        QImage picture = greyPicture(64, 48, 0);
        picture.scanLine(marked / 64)[marked % 64] = 1;
        ++marked;
        return png(picture);
    };
    QImage half = greyPicture(64, 48, 0);
    QPainter(&half).fillRect(QRect(0, 0, 32, 48), Qt::white);

    // Parts of other kinds that leave the layer as it is.
    MaskLayer other = layerOf(QStringLiteral("radial"));
    other.centre = QPointF(-0.5, -0.5);
    other.radiusX = other.radiusY = 0.01;
    if (parts == QLatin1String("inverted brush")) {
        other = layerOf(QStringLiteral("brush"));
        other.invert = true;
        other.op = QStringLiteral("intersect");
    }
    const bool pictured = parts.contains(QLatin1String("picture"));

    DevelopSettings recipe;
    for (qsizetype i = 0; i < recipe::kMaxMasks; ++i) {
        QList<QByteArray> pictures;
        for (qsizetype k = 0; k < recipe::kMaxParts; ++k)
            pictures.append(nothing());
        if (i == recipe::kMaxMasks - 1) pictures.last() = png(half);
        MaskLayer layer = brighteningRaster(nothing(), pictures);
        if (!pictured)
            for (qsizetype k = 0; k + 1 < layer.parts.size(); ++k)
                layer.parts[k] = other;
        recipe.masks.append(layer);
    }
    ImageBuffer grey(out.width(), out.height());
    std::fill(grey.pixels.begin(), grey.pixels.end(), 0.2f);

    ImageBuffer picture = grey;
    qint64 combined = 0;
    QVERIFY(masks::apply(picture, recipe, source, CropSettings(), nullptr, 8, &combined));
    const qint64 bound = masks::kCombinedPlanes * usualPlanePixels(source, out);
    QVERIFY2(combined > 0 && combined <= bound,
             qPrintable(QStringLiteral("%1 of %2").arg(combined).arg(bound)));

    DevelopSettings alone;
    alone.masks = {recipe.masks.last()};
    ImageBuffer expected = grey;
    QVERIFY(masks::apply(expected, alone, source, CropSettings(), nullptr, 8));
    const QPoint left(out.width() / 4, out.height() / 2);
    QVERIFY(at(expected, left.x(), left.y())[1] > 0.3f);
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(at(picture, left.x(), left.y())[c], at(expected, left.x(), left.y())[c]);
        QCOMPARE(at(picture, out.width() * 3 / 4, out.height() * 3 / 4)[c], 0.2f);
    }
}

void RenderTest::recipeWithinTheCombinedBoundIsDevelopedAsItsLayersInTurn_data()
{
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("asInTurn");
    QTest::newRow("at the bound") << int(masks::kCombinedPlanes) << true;
    QTest::newRow("a plane past it") << int(masks::kCombinedPlanes) + 1 << false;
}

// A recipe whose layers and parts take no more planes together than the
// bound renders as it did before there was one: as each of its layers alone
// in turn. One plane more and all are made smaller, so detail changes.
void RenderTest::recipeWithinTheCombinedBoundIsDevelopedAsItsLayersInTurn()
{
    QFETCH(int, planes);
    QFETCH(bool, asInTurn);
    const QSize source(3000, 2000);
    const QSize out(600, 400);
    QImage stripes = greyPicture(600, 400, 0);
    for (int x = 0; x < 600; x += 4)
        QPainter(&stripes).fillRect(QRect(x, 0, 2, 400), Qt::white);
    const QByteArray detail = png(stripes);
    DevelopSettings recipe;
    // Four planes a layer, the rest in the last one.
    for (int left = planes; left > 0; left -= 4)
        recipe.masks.append(brighteningRaster(
            detail, QList<QByteArray>(std::min(left, 4) - 1, png(greyPicture(8, 8, 0)))));
    const ImageBuffer before = drawn(out.width(), out.height());

    ImageBuffer picture = before;
    qint64 combined = 0;
    QVERIFY(masks::apply(picture, recipe, source, CropSettings(), nullptr, 8, &combined));
    ImageBuffer inTurn = before;
    for (const MaskLayer& layer : recipe.masks) {
        DevelopSettings one;
        one.masks = {layer};
        QVERIFY(masks::apply(inTurn, one, source, CropSettings(), nullptr, 8));
    }
    QCOMPARE(same(picture, inTurn), asInTurn);
    const qint64 usual = usualPlanePixels(source, out);
    QVERIFY(combined <= masks::kCombinedPlanes * usual);
    if (asInTurn) QCOMPARE(combined, planes * usual);
}

void RenderTest::heavyBrushLayerIsPaintedSmaller()
{
    // Sixteen of the widest strokes, each zigzagging over the whole picture
    // 4000 times, would paint billions of pixels: the layer is painted on a
    // smaller plane instead, and still selects what the strokes cover.
    MaskLayer layer = layerOf(QStringLiteral("brush"));
    MaskStroke stroke;
    stroke.radius = 0.3;
    for (int i = 0; i < 4000; ++i)
        stroke.points.append(QPointF(i % 2, (i % 97) / 96.0));
    for (int i = 0; i < 16; ++i)
        layer.strokes.append(stroke);
    const masks::AlphaPlane plane = masks::rasterize(layer, QSize(6000, 4000), 1024, nullptr);
    QVERIFY2(plane.width < 1024 && plane.width >= 2, qPrintable(QString::number(plane.width)));
    QCOMPARE(planeAt(plane, plane.width / 2, plane.height / 2), 1.0f);
}

void RenderTest::encodeRasterLimitsSide()
{
    QImage large(2048, 1536, QImage::Format_RGB32);
    large.fill(Qt::white);
    const QImage back = masks::decodeRaster(masks::encodeRaster(large, 1536));
    QCOMPARE(back.size(), QSize(1536, 1152));
    QCOMPARE(back.format(), QImage::Format_Grayscale8);
    QImage small(1000, 800, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QCOMPARE(masks::decodeRaster(masks::encodeRaster(small, 1536)).size(), QSize(1000, 800));
    QVERIFY(masks::decodeRaster(QByteArray()).isNull());
    QVERIFY(masks::decodeRaster(QByteArray("junk")).isNull());
}

void RenderTest::maskNumbersSetInCodeAreClamped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<LayerChange>("change");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("radial centre and feather not numbers")
        << "radial" << LayerChange([=](MaskLayer& l) {
               l.centre = QPointF(nan, 0.4);
               l.feather = nan;
           });
    QTest::newRow("radial radii far out") << "radial" << LayerChange([](MaskLayer& l) {
        l.radiusX = 1e9;
        l.radiusY = -5;
    });
    QTest::newRow("linear end infinite, start far off")
        << "linear" << LayerChange([=](MaskLayer& l) {
               l.start = QPointF(-40, 0.1);
               l.end = QPointF(inf, 0.9);
           });
    QTest::newRow("luma bounds crossed, smoothing not a number")
        << "luma" << LayerChange([=](MaskLayer& l) {
               l.lumaLow = 0.7;
               l.lumaHigh = 0.2;
               l.lumaSmooth = nan;
           });
    QTest::newRow("colour beyond, range not a number") << "color" << LayerChange([=](MaskLayer& l) {
        l.color = {5.0, 0.12, 0.12};
        l.colorRange = nan;
    });
    QTest::newRow("edge infinite, soften far above") << "luma" << LayerChange([=](MaskLayer& l) {
        l.lumaLow = 0.5;
        l.edge = inf;
        l.soften = 1e6;
    });
    QTest::newRow("amount not a number")
        << "radial" << LayerChange([=](MaskLayer& l) { l.amount = nan; });
    QTest::newRow("part with a centre not a number") << "linear" << LayerChange([=](MaskLayer& l) {
        MaskLayer part = layerOf(QStringLiteral("radial"));
        part.centre = QPointF(0.3, nan);
        part.op = QStringLiteral("intersect");
        l.parts = {part};
    });
}

void RenderTest::maskNumbersSetInCodeAreClamped()
{
    // A layer written straight into the recipe develops as the reader would
    // have read it: numbers within range, one that is not finite at its default.
    QFETCH(QString, kind);
    QFETCH(LayerChange, change);
    DevelopSettings given;
    MaskLayer layer = layerOf(kind);
    layer.adjust.insert(QStringLiteral("exposure"), 1.0);
    change(layer);
    given.masks = {layer};
    bool ok = false;
    const DevelopSettings read = DevelopSettings::fromJson(given.toJson(), &ok);
    QVERIFY(ok);
    QCOMPARE(read.masks.size(), 1);
    const ImageBuffer source = drawn(120, 80);
    const ImageBuffer developed = develop::render(source, given, 0, 4);
    QVERIFY(!same(developed, source));
    QVERIFY(same(developed, develop::render(source, read, 0, 4)));
}

void RenderTest::boxMeanClipsToPlane()
{
    const std::vector<float> row = {1, 2, 3, 6};
    QCOMPARE(masks::boxMean(row, 4, 1, 10, 1), std::vector<float>(4, 3.0f));
    QCOMPARE(masks::boxMean(row, 4, 1, 1, 1), (std::vector<float>{1.5f, 2.0f, 11.0f / 3.0f, 4.5f}));
    const std::vector<float> constant(300 * 70, 0.37f);
    QCOMPARE(masks::boxMean(constant, 300, 70, 7, 8), constant);
}

void RenderTest::refineMatteRadii_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("300 x 200") << QSize(300, 200) << 4 << 2;
    QTest::newRow("1024 x 768") << QSize(1024, 768) << 10 << 5;
}

void RenderTest::refineMatteRadii()
{
    // With a black photograph each guided pass is two box means in a row.
    QFETCH(QSize, size);
    QFETCH(int, first);
    QFETCH(int, second);
    const int w = size.width(), h = size.height();
    QImage matte = greyPicture(w, h, 0);
    QPainter(&matte).fillRect(QRect(w / 3, h / 4, w / 3, h / 2), QColor(255, 255, 255));
    QImage photo(w / 2, h / 2, QImage::Format_RGB32);
    photo.fill(Qt::black);

    std::vector<float> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<size_t>(y) * w + x] = matte.constScanLine(y)[x] / 255.0f;
    p = masks::boxMean(masks::boxMean(p, w, h, first, 1), w, h, first, 1);
    for (float& v : p)
        v = smoothstep(0.25f, 0.75f, v);
    p = masks::boxMean(masks::boxMean(p, w, h, second, 1), w, h, second, 1);

    QImage expected(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            expected.scanLine(y)[x] = static_cast<uchar>(
                smoothstep(0.35f, 0.8f, p[static_cast<size_t>(y) * w + x]) * 255.0f + 0.5f);
    QCOMPARE(masks::refineMatte(matte, photo), expected);
}

void RenderTest::constantMatteStaysConstant_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("outside") << 0;
    QTest::newRow("inside") << 255;
}

void RenderTest::constantMatteStaysConstant()
{
    QFETCH(int, value);
    const QImage photo = drawn(160, 120).toImage(false);
    QCOMPARE(masks::refineMatte(greyPicture(200, 150, value), photo), greyPicture(200, 150, value));
    QVERIFY(masks::refineMatte(QImage(), photo).isNull());
    QCOMPARE(masks::refineMatte(greyPicture(4, 4, value), QImage()), greyPicture(4, 4, value));
}

void RenderTest::strokeDiscRadius_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("inside");
    QTest::addColumn<double>("outside");
    QTest::newRow("0.01 of 2000") << 0.01 << 38.0 << 42.0;
    QTest::newRow("no radius") << 0.0 << 2.0 << 4.0;
}

void RenderTest::strokeDiscRadius()
{
    // A tiny object under the point is covered wholly, so the stroke comes back.
    QFETCH(double, radius);
    QFETCH(double, inside);
    QFETCH(double, outside);
    QImage object = greyPicture(2000, 1500, 0);
    object.setPixel(1000, 750, qRgb(255, 255, 255));
    QList<int> picked = {7};
    const QImage out = masks::snapStrokeToObjects({QImage(), object}, {QPointF(0.5, 0.5)}, radius,
                                                  QSize(2000, 1500), &picked);
    QCOMPARE(picked, QList<int>{1});
    QCOMPARE(out.size(), QSize(2000, 1500));
    QVERIFY(paintedAt(out, 1000 + inside, 750));
    QVERIFY(paintedAt(out, 1000, 750 - inside));
    QVERIFY(!paintedAt(out, 1000 + outside, 750));
    QVERIFY(!paintedAt(out, 1000, 750 + outside));
}

void RenderTest::snapPicksCoveredObjects_data()
{
    // One object on a 100 × 100 canvas, drawn at the given scale of it; the
    // stroke is a horizontal band of the given height through the middle, or
    // with band 0 a dot of radius 3 at the object's centre.
    QTest::addColumn<QRect>("object");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("band");
    QTest::addColumn<bool>("picked");
    QTest::newRow("40 % object, band covers 60 %") << QRect(0, 0, 40, 100) << 2 << 60 << true;
    QTest::newRow("40 % object, band covers 40 %") << QRect(0, 0, 40, 100) << 2 << 40 << false;
    QTest::newRow("5 % object, a fifth covered") << QRect(0, 0, 5, 100) << 1 << 20 << true;
    QTest::newRow("5 % object, less covered") << QRect(0, 0, 5, 100) << 1 << 18 << false;
    QTest::newRow("5 % object filling the stroke") << QRect(40, 10, 25, 20) << 1 << 0 << true;
    QTest::newRow("object away from the stroke") << QRect(0, 0, 100, 10) << 1 << 20 << false;
}

void RenderTest::snapPicksCoveredObjects()
{
    QFETCH(QRect, object);
    QFETCH(int, scale);
    QFETCH(int, band);
    QFETCH(bool, picked);
    QImage mask(100 * scale, 100 * scale, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(QRect(object.topLeft() * scale, object.size() * scale), Qt::white);
    const QPointF centre((object.x() + object.width() / 2.0) / 100.0,
                         (object.y() + object.height() / 2.0) / 100.0);
    const QList<QPointF> points =
        band > 0 ? QList<QPointF>{QPointF(-1, 0.5), QPointF(2, 0.5)} : QList<QPointF>{centre};

    QList<int> indices = {3};
    const QImage out =
        masks::snapStrokeToObjects({mask}, points, band / 200.0, QSize(100, 100), &indices);
    QCOMPARE(!out.isNull(), picked);
    QCOMPARE(indices, picked ? QList<int>{0} : QList<int>{});
    if (!picked) return;
    QVERIFY(paintedAt(out, object.left(), object.top()));
    QVERIFY(paintedAt(out, object.right(), object.bottom()));
    const QPointF stroke = band > 0 ? QPointF(80, 50) : centre * 100;
    QVERIFY(paintedAt(out, stroke.x(), stroke.y()));
}

void RenderTest::defaultRecipeOnlyScales()
{
    const ImageBuffer source = noise(300, 200);
    QVERIFY(same(develop::render(source, DevelopSettings(), 100), source.scaledToFit(100)));
    QVERIFY(same(develop::render(source, DevelopSettings(), 0), source));
    QVERIFY(develop::render(ImageBuffer(), DevelopSettings(), 100).pixels.empty());
}

void RenderTest::cropOfRightHalf()
{
    DevelopSettings recipe;
    recipe.crop.rect = QRectF(0.5, 0, 0.5, 1);
    const ImageBuffer out = develop::render(ImageBuffer(6000, 4000), recipe, 1000);
    QCOMPARE(out.width, 750);
    QCOMPARE(out.height, 1000);
}

void RenderTest::degenerateCropRendersAsStored_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QSize>("size");
    QTest::newRow("negative size") << QRectF(0.8, 0.8, -0.5, -0.5) << QSize(40, 30);
    QTest::newRow("no size") << QRectF(0.5, 0.5, 0, 0) << QSize(40, 30);
    QTest::newRow("beyond the frame") << QRectF(2, 2, 1, 1) << QSize(40, 30);
    QTest::newRow("a thousandth wide") << QRectF(0.999, 0, 0.001, 1) << QSize(40, 30);
    QTest::newRow("usable") << QRectF(0.5, 0, 0.5, 1) << QSize(20, 30);
}

void RenderTest::degenerateCropRendersAsStored()
{
    // A rectangle set live renders as the same recipe saved and read back.
    QFETCH(QRectF, rect);
    QFETCH(QSize, size);
    DevelopSettings live;
    live.crop.rect = rect;
    bool ok = false;
    const DevelopSettings stored = DevelopSettings::fromBytes(live.toBytes(), &ok);
    QVERIFY(ok);
    const ImageBuffer source = noise(40, 30);
    const ImageBuffer shown = develop::render(source, live, 0);
    QCOMPARE(QSize(shown.width, shown.height), size);
    QVERIFY(same(shown, develop::render(source, stored, 0)));
    QCOMPARE(geometry::outputSize(QSize(40, 30), live.crop), size);
}

void RenderTest::healingRunsAtTwiceOutput_data()
{
    QTest::addColumn<int>("largestSide");
    QTest::addColumn<int>("healedSide");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("zoom");
    // The strokes are healed at the source's own size, however much of it the
    // output shows, and the healed picture reduced to twice the output's long
    // side for the geometry.
    const QRectF whole(0, 0, 1, 1), half(0.2, 0.3, 0.5, 0.5);
    QTest::newRow("reduced to 2L") << 100 << 200 << whole << 100.0;
    QTest::newRow("source not above 2L") << 400 << 600 << whole << 100.0;
    QTest::newRow("full size") << 0 << 600 << whole << 100.0;
    QTest::newRow("cropped to half, reduced to 2L") << 100 << 200 << half << 100.0;
    QTest::newRow("zoomed, reduced to 2L") << 100 << 200 << whole << 120.0;
}

void RenderTest::healingRunsAtTwiceOutput()
{
    QFETCH(int, largestSide);
    QFETCH(int, healedSide);
    QFETCH(QRectF, rect);
    QFETCH(double, zoom);
    const ImageBuffer source = drawn(600, 400);
    DevelopSettings recipe;
    recipe.heal = {removal(QPointF(0.3, 0.6), 0.05)};
    recipe.crop.straighten = 3;
    recipe.crop.rect = rect;
    recipe.crop.zoom = zoom;
    const ImageBuffer healed = heal::apply(source, recipe.heal).scaledToFit(healedSide);
    QVERIFY(same(develop::render(source, recipe, largestSide),
                 geometry::apply(healed, recipe.crop, largestSide)));
    // The retouch made of the strokes at the source's size gives the same.
    const std::shared_ptr<const heal::Retouch> retouch = heal::retouchOf(source, recipe.heal);
    QVERIFY(retouch);
    const ImageBuffer carried = develop::render(source, recipe, largestSide, retouch.get());
    const ImageBuffer direct = develop::render(source, recipe, largestSide);
    QCOMPARE(QSize(carried.width, carried.height), QSize(direct.width, direct.height));
    for (size_t i = 0; i < carried.pixels.size(); ++i)
        QVERIFY(std::abs(carried.pixels[i] - direct.pixels[i]) < 1e-5f);
}

void RenderTest::healedPictureIsDevelopedAsEveryStageWould_data()
{
    // Layers that select by the picture read the healed one, before its
    // development, whether or not the geometry has anything to do.
    QTest::addColumn<MaskLayer>("layer");
    QTest::addColumn<int>("largestSide");
    QTest::addColumn<CropSettings>("crop");
    MaskLayer radial = layerOf(QStringLiteral("radial"));
    radial.adjust.insert(QStringLiteral("clarity"), 40);
    MaskLayer luma = layerOf(QStringLiteral("luma"));
    luma.lumaLow = 0.5;
    luma.adjust.insert(QStringLiteral("exposure"), -1);
    MaskLayer colour = layerOf(QStringLiteral("color"));
    colour.color = {0.8, 0.1, 0.1};
    colour.adjust.insert(QStringLiteral("saturation"), -80);
    MaskStroke painted;
    painted.autoMask = true;
    painted.points = {QPointF(0.2, 0.5), QPointF(0.6, 0.6)};
    MaskLayer autoMasked = layerOf(QStringLiteral("brush"));
    autoMasked.adjust.insert(QStringLiteral("exposure"), 1);
    autoMasked.strokes = {painted};
    MaskLayer autoMaskedPart = layerOf(QStringLiteral("linear"));
    autoMaskedPart.adjust.insert(QStringLiteral("temperature"), 40);
    MaskLayer brush = layerOf(QStringLiteral("brush"));
    brush.strokes = {painted};
    autoMaskedPart.parts = {brush};
    CropSettings straightened;
    straightened.straighten = 3;
    // Neutral once its numbers are brought into range.
    CropSettings tooThin;
    tooThin.rect = QRectF(0.2, 0.2, 0.0005, 0.5);
    QTest::newRow("radial layer at full size") << radial << 0 << CropSettings();
    QTest::newRow("radial layer, output the photograph's size") << radial << 600 << CropSettings();
    QTest::newRow("radial layer, output larger") << radial << 800 << CropSettings();
    QTest::newRow("radial layer, a crop too thin to frame") << radial << 0 << tooThin;
    QTest::newRow("luma layer at full size") << luma << 0 << CropSettings();
    QTest::newRow("luma layer, output the photograph's size") << luma << 600 << CropSettings();
    QTest::newRow("colour layer at full size") << colour << 0 << CropSettings();
    QTest::newRow("auto-masked part at full size") << autoMaskedPart << 0 << CropSettings();
    QTest::newRow("auto-masked stroke at full size") << autoMasked << 0 << CropSettings();
    QTest::newRow("radial layer, straightened") << radial << 0 << straightened;
    QTest::newRow("luma layer, reduced") << luma << 500 << CropSettings();
}

void RenderTest::healedPictureIsDevelopedAsEveryStageWould()
{
    QFETCH(MaskLayer, layer);
    QFETCH(int, largestSide);
    QFETCH(CropSettings, crop);
    const ImageBuffer source = drawn(600, 400);
    DevelopSettings recipe;
    QVERIFY(recipe.setValue(QStringLiteral("contrast"), 30));
    recipe.heal = {removal(QPointF(0.3, 0.6), 0.05)};
    recipe.crop = crop;
    recipe.masks = {layer};
    const ImageBuffer healed = heal::apply(source, recipe.heal);
    ImageBuffer staged = geometry::apply(healed, recipe.crop, largestSide);
    QVERIFY(develop::applyDevelopment(staged, recipe));
    QVERIFY(masks::apply(staged, recipe, QSize(healed.width, healed.height), recipe.crop, &healed));
    QVERIFY(!same(staged, geometry::apply(healed, recipe.crop, largestSide)));
    QVERIFY(same(develop::render(source, recipe, largestSide), staged));
}

void RenderTest::richRecipeIsReproducible()
{
    const ImageBuffer source = drawn(240, 180);
    DevelopSettings recipe;
    for (const auto& [name, value] :
         std::initializer_list<std::pair<const char*, double>>{{"exposure", 0.4},
                                                               {"contrast", 25},
                                                               {"highlights", -40},
                                                               {"shadows", 35},
                                                               {"vibrance", 20},
                                                               {"clarity", 20},
                                                               {"dehaze", 15},
                                                               {"sharpening", 60},
                                                               {"noiseLuminance", 30},
                                                               {"noiseColor", 25},
                                                               {"vignette", -30},
                                                               {"grain", 30}})
        QVERIFY(recipe.setValue(QString::fromLatin1(name), value));
    recipe.curveRgb =
        ToneCurve({QPointF(0, 0), QPointF(0.3, 0.25), QPointF(0.7, 0.8), QPointF(1, 1)});
    recipe.mixer[0].saturation = 30;
    recipe.mixer[4].hue = -20;
    recipe.crop.straighten = -4;
    recipe.crop.rect = QRectF(0.05, 0.1, 0.9, 0.8);

    HealStroke clone;
    clone.clone = true;
    clone.points = {QPointF(0.7, 0.2), QPointF(0.75, 0.25)};
    clone.offset = QPointF(-0.2, 0.1);
    HealStroke redEye;
    redEye.redEye = true;
    redEye.points = {QPointF(0.3, 0.6)};
    recipe.heal = {removal(QPointF(0.6, 0.5), 0.04), clone, redEye};

    MaskLayer radial = layerOf(QStringLiteral("radial"));
    radial.adjust.insert(QStringLiteral("exposure"), 0.7);
    MaskLayer linear = layerOf(QStringLiteral("linear"));
    linear.adjust.insert(QStringLiteral("temperature"), 30);
    MaskLayer brush = layerOf(QStringLiteral("brush"));
    MaskStroke painted;
    painted.flow = 0.5;
    painted.autoMask = true;
    painted.points = {QPointF(0.2, 0.2), QPointF(0.5, 0.4)};
    brush.strokes = {painted};
    linear.parts = {brush};
    MaskLayer luma = layerOf(QStringLiteral("luma"));
    luma.lumaLow = 0.6;
    luma.soften = 0.3;
    luma.adjust.insert(QStringLiteral("saturation"), -50);
    luma.adjust.insert(QStringLiteral("texture"), 40);
    recipe.masks = {radial, linear, luma};

    const ImageBuffer first = develop::render(source, recipe, 0, 1);
    QVERIFY(!same(first, geometry::apply(source, recipe.crop, 0)));
    QVERIFY(same(first, develop::render(source, recipe, 0, 1)));
    QVERIFY(same(first, develop::render(source, recipe, 0, 8)));
    QVERIFY(same(develop::render(source, recipe, 150, 8), develop::render(source, recipe, 150, 1)));
}

void RenderTest::countsSetInCodeAreCut_data()
{
    // Each recipe holds one more of something than a stored recipe keeps, the
    // last one visible where it falls.
    QTest::addColumn<RecipeChange>("change");
    auto clone = [](QPointF at, QPointF offset) {
        HealStroke s;
        s.clone = true;
        s.radius = 0.05;
        s.offset = offset;
        s.points = {at};
        return s;
    };
    auto radial = [](QPointF centre, double exposure) {
        MaskLayer l = layerOf(QStringLiteral("radial"));
        l.centre = centre;
        l.radiusX = l.radiusY = 0.1;
        l.adjust.insert(QStringLiteral("exposure"), exposure);
        return l;
    };
    auto stroke = [](QPointF at) {
        MaskStroke s;
        s.radius = 0.05;
        s.points = {at};
        return s;
    };
    QTest::newRow("heal strokes") << RecipeChange([=](DevelopSettings& r) {
        for (int i = 0; i < 128; ++i)
            r.heal.append(clone({0.1, 0.1}, {0.05, 0}));
        r.heal.append(clone({0.7, 0.7}, {-0.5, -0.5}));
    });
    QTest::newRow("points of a stroke") << RecipeChange([=](DevelopSettings& r) {
        HealStroke s = clone({0.1, 0.1}, {0.05, 0});
        s.points = QList<QPointF>(4000, QPointF(0.1, 0.1));
        s.points.append(QPointF(0.8, 0.8));
        r.heal = {s};
    });
    QTest::newRow("masks") << RecipeChange([=](DevelopSettings& r) {
        for (int i = 0; i < 16; ++i)
            r.masks.append(radial({0.1, 0.1}, 0.1));
        r.masks.append(radial({0.7, 0.7}, 2));
    });
    QTest::newRow("parts") << RecipeChange([=](DevelopSettings& r) {
        MaskLayer l = radial({0.1, 0.1}, 2);
        for (int i = 0; i < 12; ++i)
            l.parts.append(radial({0.1, 0.1}, 0));
        l.parts.append(radial({0.7, 0.7}, 0));
        r.masks = {l};
    });
    QTest::newRow("brush strokes") << RecipeChange([=](DevelopSettings& r) {
        MaskLayer l = layerOf(QStringLiteral("brush"));
        l.adjust.insert(QStringLiteral("exposure"), 2);
        for (int i = 0; i < 256; ++i)
            l.strokes.append(stroke({0.1, 0.1}));
        l.strokes.append(stroke({0.7, 0.7}));
        r.masks = {l};
    });
}

void RenderTest::countsSetInCodeAreCut()
{
    // A recipe set in code renders as its stored form reads back.
    QFETCH(RecipeChange, change);
    const ImageBuffer source = noise(120, 80);
    DevelopSettings recipe;
    change(recipe);
    bool ok = false;
    const DevelopSettings stored = DevelopSettings::fromBytes(recipe.toBytes(), &ok);
    QVERIFY(ok);
    QVERIFY(same(develop::render(source, recipe, 0), develop::render(source, stored, 0)));
}

void RenderTest::renderThatDoesNotFitGivesNoPicture()
{
    REQUIRE_MEMORY_LIMITS();
    // The output, its effect planes and the mask layer's copy cannot all fit.
    const ImageBuffer source = drawn(2400, 1600);
    DevelopSettings recipe;
    recipe.crop.straighten = 3;
    QVERIFY(recipe.setValue(QStringLiteral("clarity"), 40));
    MaskLayer radial = layerOf(QStringLiteral("radial"));
    radial.adjust.insert(QStringLiteral("texture"), 30);
    recipe.masks = {radial};

    ImageBuffer out;
    QVERIFY(finishesInLittleMemory([&] { out = develop::render(source, recipe, 0, 8); }, 64));
    QCOMPARE(out.width, 0);
    QVERIFY(out.pixels.empty());
    QCOMPARE(develop::render(source, recipe, 0, 8).width,
             geometry::outputSize(QSize(2400, 1600), recipe.crop).width());
}

void RenderTest::stageThatDoesNotFitGivesNoPicture_data()
{
    // Each stage is given a picture and answers whether it gave no picture.
    QTest::addColumn<PictureStage>("stage");
    QTest::newRow("healing") << PictureStage([](ImageBuffer& picture) {
        HealStroke clone;
        clone.clone = true;
        clone.offset = QPointF(0.1, 0);
        clone.points = {QPointF(0.2, 0.2), QPointF(0.8, 0.8)};
        return heal::apply(picture, {clone}).pixels.empty();
    });
    QTest::newRow("geometry") << PictureStage([](ImageBuffer& picture) {
        CropSettings crop;
        crop.straighten = 3;
        return geometry::apply(picture, crop, 0, 8).pixels.empty();
    });
    QTest::newRow("effects") << PictureStage([](ImageBuffer& picture) {
        DevelopSettings recipe;
        recipe.setValue(QStringLiteral("clarity"), 40);
        return !develop::applyEffects(picture, recipe, 8) && picture.pixels.empty();
    });
    QTest::newRow("masks") << PictureStage([](ImageBuffer& picture) {
        DevelopSettings recipe;
        MaskLayer radial = layerOf(QStringLiteral("radial"));
        radial.adjust.insert(QStringLiteral("texture"), 30);
        recipe.masks = {radial};
        const ImageBuffer* guide = nullptr;
        return !masks::apply(picture, recipe, QSize(picture.width, picture.height), CropSettings(),
                             guide, 8) &&
               picture.pixels.empty();
    });
}

void RenderTest::stageThatDoesNotFitGivesNoPicture()
{
    REQUIRE_MEMORY_LIMITS();
    QFETCH(PictureStage, stage);
    // Planes above 32 MB, twice what the limit leaves.
    ImageBuffer picture = drawn(4000, 2600);
    bool gaveNone = false;
    QVERIFY(finishesInLittleMemory([&] { gaveNone = stage(picture); }, 16));
    QVERIFY(gaveNone);
}

void RenderTest::aLimitHoldsWhateverEarlierWorkFreed()
{
    REQUIRE_MEMORY_LIMITS();
#ifdef __GLIBC__
    // Blocks freed inside the heap, held below its top: each is room enough
    // for a plane without any new mapping. A block as large freed first lets
    // the heap, not a mapping of their own, serve them.
    constexpr size_t kBlock = size_t(24) << 20;
    static void* volatile first;
    first = std::malloc(kBlock + (size_t(1) << 20));
    std::free(first);
    static void* volatile blocks[4];
    for (void* volatile& b : blocks) {
        b = std::malloc(kBlock);
        QVERIFY(b);
        std::memset(b, 1, kBlock);
    }
    static void* volatile above;
    above = std::malloc(kBlock);
    QVERIFY(above);
    std::memset(above, 1, kBlock);
    for (void* b : blocks)
        std::free(b);
    QVERIFY(mallinfo2().fordblks >= kBlock);
    // Where the plane was laid, when it was.
    static float* volatile laid;
    laid = nullptr;
    QVERIFY(finishesInLittleMemory(
        [] {
            try {
                std::vector<float> plane(size_t(5) << 20, 1.0f);
                laid = plane.data();
            } catch (const std::bad_alloc&) {
            }
        },
        16));
    std::free(above);
    QVERIFY(!laid);
#else
    BREVO_SKIP("The heap's freed room is read from glibc.");
#endif
}

BREVO_TEST_MAIN(RenderTest)
#include "tst_render.moc"
