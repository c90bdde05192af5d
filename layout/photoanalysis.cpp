/*
 * Reduces a photograph to a sharpness, a colourfulness and a 64-bit hash of its rough brightness
 * pattern. analyze() makes a small copy, takes colourfulness and luma from it in one pass and
 * hands the luma on to the sharpness measure; the hash comes from the full image instead.
 * hashDistance() then compares two hashes.
 */
#include "photoanalysis.h"

#include <bit>
#include <cmath>
#include <vector>

namespace brevo::analysis
{

namespace
{

// The common size makes sharpness comparable between photographs of different resolution; smaller
// ones are scaled up to it.
constexpr int WorkingSide = 160;

double deviation(double variance)
{
    // Rounding can push a variance that should be 0 slightly below it, and the root would then be
    // NaN.
    return variance > 0 ? std::sqrt(variance) : 0.0;
}

// Colourfulness from the opponent channels, and the luma the sharpness needs.
double colourAndLuma(const QImage& copy, std::vector<double>& luma)
{
    const int w = copy.width();
    const int h = copy.height();
    luma.resize(static_cast<std::size_t>(w) * h);
    // rg and 2 × yb are whole numbers, so integer sums are exact and fast.
    qint64 sumRg = 0, sumRg2 = 0, sumYb = 0, sumYb2 = 0;
    double* out = luma.data();
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = qRed(line[x]);
            const int g = qGreen(line[x]);
            const int b = qBlue(line[x]);
            *out++ = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const qint64 rg = r - g;
            // Doubling avoids halves, so the mean takes a factor 0.5 and the mean square 0.25
            // further down. An all-red picture has rg 255 and yb 127.5 without spread and scores
            // 0.3 × 285, about 85.5; a grey one scores 0.
            const qint64 yb2 = r + g - 2 * b;
            sumRg += rg;
            sumRg2 += rg * rg;
            sumYb += yb2;
            sumYb2 += yb2 * yb2;
        }
    }
    const double n = static_cast<double>(w) * h;
    const double meanRg = double(sumRg) / n;
    const double meanYb = double(sumYb) * 0.5 / n;
    const double sdRg = deviation(double(sumRg2) / n - meanRg * meanRg);
    const double sdYb = deviation(double(sumYb2) * 0.25 / n - meanYb * meanYb);
    return std::sqrt(sdRg * sdRg + sdYb * sdYb) +
           0.3 * std::sqrt(meanRg * meanRg + meanYb * meanYb);
}

double laplacianVariance(const std::vector<double>& luma, int w, int h)
{
    // Only inner pixels have four neighbours, so a smaller picture has nothing to measure.
    if (w < 3 || h < 3) return 0;
    double sum = 0, sum2 = 0;
    for (int y = 1; y < h - 1; ++y) {
        const double* row = luma.data() + static_cast<std::size_t>(y) * w;
        const double* above = row - w;
        const double* below = row + w;
        for (int x = 1; x < w - 1; ++x) {
            // Flat areas and even ramps give 0, while fine detail gives values of both signs and
            // so raises the variance.
            const double l = row[x - 1] + row[x + 1] + above[x] + below[x] - 4 * row[x];
            sum += l;
            sum2 += l * l;
        }
    }
    const double m = static_cast<double>(w - 2) * (h - 2);
    const double mean = sum / m;
    return sum2 / m - mean * mean;
}

quint64 averageHash(const QImage& image)
{
    const QImage grey = image.scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    int sum = 0;
    for (int r = 0; r < 8; ++r) {
        const uchar* line = grey.constScanLine(r);
        for (int c = 0; c < 8; ++c)
            sum += line[c];
    }
    const double mean = sum * 0.015625;
    quint64 hash = 0;
    for (int r = 0; r < 8; ++r) {
        const uchar* line = grey.constScanLine(r);
        for (int c = 0; c < 8; ++c) {
            // The top left cell is bit 63 and the bottom right one bit 0. The strict comparison
            // leaves a uniform picture with hash 0.
            if (line[c] > mean) hash |= quint64(1) << (63 - (8 * r + c));
        }
    }
    return hash;
}

} // namespace

Result analyze(const QImage& image)
{
    Result result;
    if (image.isNull()) return result;
    result.valid = true;
    const QImage copy =
        image.scaled(WorkingSide, WorkingSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    // A very thin picture may scale to nothing on its short side.
    if (!copy.isNull()) {
        std::vector<double> luma;
        result.colourfulness = colourAndLuma(copy, luma);
        result.sharpness = laplacianVariance(luma, copy.width(), copy.height());
    }
    // Taken from image, so a picture whose small copy is null still gets a hash.
    result.hash = averageHash(image);
    return result;
}

int hashDistance(quint64 a, quint64 b)
{
    return std::popcount(a ^ b);
}

QStringList capabilities()
{
    // The last phrase opens with "and", so it has to stay last.
    return {QStringLiteral("shape and orientation"), QStringLiteral("capture time"),
            QStringLiteral("camera"), QStringLiteral("your ratings and flags"),
            QStringLiteral("and, only for the two options that need it, colour or "
                           "black-and-white, likeness between frames taken seconds apart, and "
                           "sharpness to choose among those")};
}

QStringList limitations()
{
    return {QStringLiteral("faces"), QStringLiteral("expressions and closed eyes"),
            QStringLiteral("where the main subject is"), QStringLiteral("what the scene shows")};
}

} // namespace brevo::analysis
