// Matte refinement: two passes of a colour-guided filter pull a coarse
// detection matte onto the photograph's colour edges; a hardening step between
// them keeps the transition narrow.
#include "detail/colormath.h"
#include "detail/maskwork.h"
#include "masks.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace brevo::masks
{

namespace
{

// Added to each channel's variance, with colours on a 0 … 1 scale. Windows whose colour varies far
// less than this are smoothed; those that vary far more keep their edges.
constexpr double kEpsilon = 0.0002;
// A perfectly flat window has the determinant 0.0002³ = 8e-12, just above this bound, so lowering
// kEpsilon to 0.0001 would bring it down to the bound.
constexpr double kSingular = 1e-12;

using Plane = std::vector<float>;

// Colour channels 0 … 1, row-major and without padding, each width · height long, so one index
// addresses the same pixel in them and in the matte plane.
struct Guide {
    Plane red, green, blue;
    int width = 0;
    int height = 0;
    unsigned threads = 0;
};

// b must be at least as long as a.
Plane product(const Plane& a, const Plane& b)
{
    Plane out(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        out[i] = a[i] * b[i];
    return out;
}

// One guided filter pass of p with the colour guide at radius r.
Plane guidedPass(const Guide& g, const Plane& p, int r)
{
    const int w = g.width, h = g.height;
    auto mean = [&](const Plane& plane) { return boxMean(plane, w, h, r, g.threads); };
    const Plane mr = mean(g.red), mg = mean(g.green), mb = mean(g.blue), mp = mean(p);
    // A covariance is the mean of a product less the product of the means, which holds only if all
    // these means use the same window.
    const Plane mrp = mean(product(g.red, p)), mgp = mean(product(g.green, p)),
                mbp = mean(product(g.blue, p));
    const Plane mrr = mean(product(g.red, g.red)), mrg = mean(product(g.red, g.green)),
                mrb = mean(product(g.red, g.blue)), mgg = mean(product(g.green, g.green)),
                mgb = mean(product(g.green, g.blue)), mbb = mean(product(g.blue, g.blue));

    // Within each window the matte is modelled as ar · red + ag · green + ab · blue + b, fitted by
    // least squares, so its edges can only follow edges in the guide.
    Plane ar(p.size()), ag(p.size()), ab(p.size()), b(p.size());
    parallelRows(
        h,
        [&](int first, int end) {
            for (size_t i = static_cast<size_t>(first) * w; i < static_cast<size_t>(end) * w; ++i) {
                const double ur = mr[i], ug = mg[i], ub = mb[i], up = mp[i];
                // Covariance of the guide, made invertible by ε.
                const double s00 = mrr[i] - ur * ur + kEpsilon, s01 = mrg[i] - ur * ug,
                             s02 = mrb[i] - ur * ub, s11 = mgg[i] - ug * ug + kEpsilon,
                             s12 = mgb[i] - ug * ub, s22 = mbb[i] - ub * ub + kEpsilon;
                const double c0 = mrp[i] - ur * up, c1 = mgp[i] - ug * up, c2 = mbp[i] - ub * up;
                // Cofactors of the symmetric matrix; being symmetric, six of them give the whole
                // inverse once divided by the determinant.
                const double i00 = s11 * s22 - s12 * s12, i01 = s02 * s12 - s01 * s22,
                             i02 = s01 * s12 - s02 * s11, i11 = s00 * s22 - s02 * s02,
                             i12 = s01 * s02 - s00 * s12, i22 = s00 * s11 - s01 * s01;
                const double det = s00 * i00 + s01 * i01 + s02 * i02;
                double a0 = 0, a1 = 0, a2 = 0;
                // Without a usable inverse the slopes stay 0 and b becomes the window's plain mean
                // of p.
                if (std::abs(det) > kSingular) {
                    a0 = (i00 * c0 + i01 * c1 + i02 * c2) / det;
                    a1 = (i01 * c0 + i11 * c1 + i12 * c2) / det;
                    a2 = (i02 * c0 + i12 * c1 + i22 * c2) / det;
                }
                ar[i] = static_cast<float>(a0);
                ag[i] = static_cast<float>(a1);
                ab[i] = static_cast<float>(a2);
                b[i] = static_cast<float>(up - a0 * ur - a1 * ug - a2 * ub);
            }
        },
        g.threads);

    // A pixel lies in many windows, each with its own fit, so the coefficients are averaged before
    // they are applied to the pixel's own colour.
    const Plane mar = mean(ar), mag = mean(ag), mab = mean(ab), mbb2 = mean(b);
    Plane q(p.size());
    parallelRows(
        h,
        [&](int first, int end) {
            // The linear model can overshoot near strong edges, hence the clamp to 0 … 1.
            for (size_t i = static_cast<size_t>(first) * w; i < static_cast<size_t>(end) * w; ++i)
                q[i] = std::clamp(mar[i] * g.red[i] + mag[i] * g.green[i] + mab[i] * g.blue[i] +
                                      mbb2[i],
                                  0.0f, 1.0f);
        },
        g.threads);
    return q;
}

} // namespace

std::vector<float> boxMean(const std::vector<float>& plane, int width, int height, int radius,
                           unsigned hardwareThreads)
{
    if (radius <= 0 || width < 1 || height < 1) return plane;
    const int r = radius;
    std::vector<float> across(plane.size());
    parallelRows(
        height,
        [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const float* in = plane.data() + static_cast<size_t>(y) * width;
                float* out = across.data() + static_cast<size_t>(y) * width;
                // The running sum makes the cost per pixel independent of the radius; double keeps
                // rounding from building up along the row.
                double sum = 0;
                for (int x = 0; x <= std::min(r, width - 1); ++x)
                    sum += in[x];
                for (int x = 0; x < width; ++x) {
                    // With width 10 and r 2, x = 0 averages 3 values, x = 5 averages 5 and x = 9
                    // averages 3.
                    const int count = std::min(x + r, width - 1) - std::max(x - r, 0) + 1;
                    out[x] = static_cast<float>(sum / count);
                    // Moves the window on to x + 1 after the output is written. When r spans the
                    // whole row neither test holds and the sum stays the row's total.
                    if (x + r + 1 < width) sum += in[x + r + 1];
                    if (x - r >= 0) sum -= in[x - r];
                }
            }
        },
        hardwareThreads);

    // Columns in parallel; each range walks its columns down row by row.
    std::vector<float> out(plane.size());
    parallelRows(
        width,
        [&](int first, int end) {
            const int n = end - first;
            // One running sum per column of this range; ranges write separate columns and only
            // read across, so they need no locking.
            std::vector<double> sums(static_cast<size_t>(n), 0.0);
            auto row = [&](int y) {
                return across.data() + static_cast<size_t>(y) * width + first;
            };
            for (int y = 0; y <= std::min(r, height - 1); ++y)
                for (int i = 0; i < n; ++i)
                    sums[i] += row(y)[i];
            for (int y = 0; y < height; ++y) {
                const int count = std::min(y + r, height - 1) - std::max(y - r, 0) + 1;
                float* dst = out.data() + static_cast<size_t>(y) * width + first;
                for (int i = 0; i < n; ++i)
                    dst[i] = static_cast<float>(sums[i] / count);
                if (y + r + 1 < height)
                    for (int i = 0; i < n; ++i)
                        sums[i] += row(y + r + 1)[i];
                if (y - r >= 0)
                    for (int i = 0; i < n; ++i)
                        sums[i] -= row(y - r)[i];
            }
        },
        hardwareThreads);
    return out;
}

QImage refineMatte(const QImage& matte, const QImage& photo)
{
    if (matte.isNull() || photo.isNull()) return matte.copy();
    const QImage grey = matte.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width(), h = grey.height();
    // Both pictures must have the same size, since colour and matte are paired by index; the
    // aspect ratio gives way to that.
    QImage colour = photo.size() == grey.size()
                        ? photo
                        : photo.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    colour = colour.convertToFormat(QImage::Format_RGB888);

    Guide g;
    g.width = w;
    g.height = h;
    g.threads = std::thread::hardware_concurrency();
    const size_t count = static_cast<size_t>(w) * h;
    g.red.resize(count);
    g.green.resize(count);
    g.blue.resize(count);
    Plane m(count);
    // Read by scan line because QImage may pad its rows, while the planes have no padding.
    for (int y = 0; y < h; ++y) {
        const uchar* c = colour.constScanLine(y);
        const uchar* a = grey.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            g.red[i] = c[x * 3] / 255.0f;
            g.green[i] = c[x * 3 + 1] / 255.0f;
            g.blue[i] = c[x * 3 + 2] / 255.0f;
            m[i] = a[x] / 255.0f;
        }
    }

    // A long side of 1200 gives the radii 12 and 6; anything below 500 gives 4 and 2.
    int r1 = std::max(w, h) / 100;
    if (r1 < 5) r1 = 4;
    const int r2 = r1 / 2;
    Plane p = guidedPass(g, m, r1);
    // Values up to 0.25 become 0 and those from 0.75 become 1, which narrows the blur left by the
    // first pass before the finer one.
    for (float& v : p)
        v = smoothstep(0.25f, 0.75f, v);
    p = guidedPass(g, p, r2);

    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        // The ramp's middle is 0.575, not 0.5, so the outline is drawn slightly inwards; adding
        // 0.5 rounds to the nearest level, and 1.0 gives 255.
        for (int x = 0; x < w; ++x)
            line[x] = static_cast<uchar>(
                smoothstep(0.35f, 0.8f, p[static_cast<size_t>(y) * w + x]) * 255.0f + 0.5f);
    }
    return out;
}

} // namespace brevo::masks
