// The enlarge and blend back: a retouch made on the picture reduced is brought
// back to full size, and every pixel no stroke touched keeps its own value.
#include "detail/healwork.h"

#include <limits>

namespace brevo::heal::detail
{

// Even a small part is worth every thread.
ImageBuffer reducedPart(const ImageBuffer& source, int width, int height, const Rect& reach)
{
    ImageBuffer part(reach.width(), reach.height());
    parallelRows(part.height, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            for (int x = 0; x < part.width; ++x)
                source.reducedPixel(width, height, reach.left + x, reach.top + y,
                                    pixelAt(part, x, y));
    });
    return part;
}

namespace
{

// Which reduced samples the retouch changed, and per row the first and last
// of them; first > last for a row with none.
struct ChangedSamples {
    std::vector<std::uint8_t> changed;
    std::vector<int> firstChanged, lastChanged;
};

ChangedSamples changedSamples(const ImageBuffer& before, const ImageBuffer& after)
{
    const int sw = before.width, sh = before.height;
    ChangedSamples s{std::vector<std::uint8_t>(static_cast<size_t>(sw) * sh, 0),
                     std::vector<int>(static_cast<size_t>(sh), sw),
                     std::vector<int>(static_cast<size_t>(sh), -1)};
    parallelRows(sh, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            for (int x = 0; x < sw; ++x) {
                const size_t i = static_cast<size_t>(y) * sw + x;
                for (size_t k = 0; k < 3; ++k)
                    if (before.pixels[i * 3 + k] != after.pixels[i * 3 + k]) s.changed[i] = 1;
                if (!s.changed[i]) continue;
                s.firstChanged[static_cast<size_t>(y)] =
                    std::min(s.firstChanged[static_cast<size_t>(y)], x);
                s.lastChanged[static_cast<size_t>(y)] = x;
            }
    });
    return s;
}

// The weights, 0 or 1 (a byte each), and the rows any of them is set in.
struct Weights {
    std::vector<std::uint8_t> weight, rowSet;
};

// Grown by a pixel, so that every output pixel a changed sample reaches
// takes the retouch whole; elsewhere the weight blends over one reduced
// pixel at the edge of the change. Only the samples next to a row's
// changed span can be reached.
Weights grownWeights(const ChangedSamples& s, int sw, int sh)
{
    Weights w{std::vector<std::uint8_t>(s.changed.size(), 0),
              std::vector<std::uint8_t>(static_cast<size_t>(sh), 0)};
    parallelRows(sh, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            int from = sw, to = -1;
            for (int j = std::max(y - 1, 0); j <= std::min(y + 1, sh - 1); ++j) {
                from = std::min(from, s.firstChanged[static_cast<size_t>(j)] - 1);
                to = std::max(to, s.lastChanged[static_cast<size_t>(j)] + 1);
            }
            for (int x = std::max(from, 0); x <= std::min(to, sw - 1); ++x) {
                bool near = false;
                for (int j = std::max(y - 1, 0); j <= std::min(y + 1, sh - 1) && !near; ++j)
                    for (int i = std::max(x - 1, 0); i <= std::min(x + 1, sw - 1) && !near; ++i)
                        near = s.changed[static_cast<size_t>(j) * sw + i] != 0;
                if (!near) continue;
                w.weight[static_cast<size_t>(y) * sw + x] = 1;
                w.rowSet[static_cast<size_t>(y)] = 1;
            }
        }
    });
    return w;
}

// What the retouch changed at each reduced pixel besides copying it from
// where it came from.
std::vector<float> changeBesidesCopy(const ImageBuffer& before, const ImageBuffer& after,
                                     const std::vector<int>& sources)
{
    const int sw = before.width, sh = before.height;
    std::vector<float> change(after.pixels.size());
    parallelRows(sh, [&](int first, int end) {
        for (size_t i = static_cast<size_t>(first) * sw; i < static_cast<size_t>(end) * sw; ++i) {
            const size_t from = sources[i] < 0 ? i : static_cast<size_t>(sources[i]);
            for (size_t k = 0; k < 3; ++k)
                change[i * 3 + k] = after.pixels[i * 3 + k] - before.pixels[from * 3 + k];
        }
    });
    return change;
}

constexpr int kNoCopy = std::numeric_limits<int>::min();

// Per full-size column and row, the reduced pixel under it (−1 beyond the
// part); per reduced pixel, how far off at full size the pixel it was copied
// from lies (kNoCopy across for one no copy stands for).
struct CopyPlaces {
    std::vector<int> underX, underY;
    std::vector<int> moveX, moveY;
};

CopyPlaces copyPlaces(const std::vector<int>& sources, int sw, int sh, int width, int height,
                      const Window& window)
{
    const auto inPart = [](int i, int n) { return i >= 0 && i < n; };
    const double scaleX = static_cast<double>(window.width) / width;
    const double scaleY = static_cast<double>(window.height) / height;
    CopyPlaces c{std::vector<int>(static_cast<size_t>(width)),
                 std::vector<int>(static_cast<size_t>(height)),
                 std::vector<int>(sources.size(), kNoCopy), std::vector<int>(sources.size(), 0)};
    for (int x = 0; x < width; ++x) {
        const int q = static_cast<int>(std::floor((x + 0.5) * scaleX)) - window.left;
        c.underX[static_cast<size_t>(x)] = inPart(q, sw) ? q : -1;
    }
    for (int y = 0; y < height; ++y) {
        const int q = static_cast<int>(std::floor((y + 0.5) * scaleY)) - window.top;
        c.underY[static_cast<size_t>(y)] = inPart(q, sh) ? q : -1;
    }
    parallelRows(sh, [&](int first, int end) {
        for (int qy = first; qy < end; ++qy)
            for (int qx = 0; qx < sw; ++qx) {
                const size_t q = static_cast<size_t>(qy) * sw + qx;
                const int from = sources[q];
                if (from < 0) continue;
                const int fy = rowOf(from, sw);
                c.moveX[q] = static_cast<int>(std::lround((from - fy * sw - qx) / scaleX));
                c.moveY[q] = static_cast<int>(std::lround((fy - qy) / scaleY));
            }
    });
    return c;
}

// The full-size picture that the reduced retouch is blended back into.
struct Enlarging {
    const ImageBuffer& source;
    const ImageBuffer& after;
    const Window& window;
    const Weights& weights;
    const std::vector<float>& change;
    const CopyPlaces& places;
    // A row of no weight, for rows beyond the part.
    const std::vector<std::uint8_t>& none;
};

// The full-size pixel the reduced one under (x, y) was copied from, with
// what the retouch changed there besides; false for one no copy stands for.
bool copiedPixel(const Enlarging& e, int x, int y, const Tap& c, const Tap& r, float* v)
{
    const int sw = e.after.width, sh = e.after.height;
    const int width = e.source.width, height = e.source.height;
    const int qx = e.places.underX[static_cast<size_t>(x)];
    const int qy = e.places.underY[static_cast<size_t>(y)];
    if (qx < 0 || qy < 0) return false;
    const size_t q = static_cast<size_t>(qy) * sw + qx;
    if (e.places.moveX[q] == kNoCopy) return false;
    const int fx = std::clamp(x + e.places.moveX[q], 0, width - 1);
    const int fy = std::clamp(y + e.places.moveY[q], 0, height - 1);
    const float* p = e.source.pixels.data() + (static_cast<size_t>(fy) * width + fx) * 3;
    const int ca = std::clamp(c.a - e.window.left, 0, sw - 1);
    const int cb = std::clamp(c.b - e.window.left, 0, sw - 1);
    const int ra = std::clamp(r.a - e.window.top, 0, sh - 1);
    const int rb = std::clamp(r.b - e.window.top, 0, sh - 1);
    const auto changeAt = [&](int a, int b, int k) {
        return e.change[(static_cast<size_t>(b) * sw + a) * 3 + k];
    };
    for (int k = 0; k < 3; ++k) {
        const float u = changeAt(ca, ra, k) + (changeAt(cb, ra, k) - changeAt(ca, ra, k)) * c.t;
        const float l = changeAt(ca, rb, k) + (changeAt(cb, rb, k) - changeAt(ca, rb, k)) * c.t;
        v[k] = std::max(p[k] + u + (l - u) * r.t, 0.0f);
    }
    return true;
}

// One full-size row: the source's own pixels, and where a weight reaches, the
// copy or the bilinear sample of the retouch blended in by it.
void enlargedRow(const Enlarging& e, int y, const Tap& r, const std::vector<Tap>& columns,
                 int firstColumn, int endColumn, float* o)
{
    const int sw = e.after.width, sh = e.after.height;
    const size_t rowFloats = static_cast<size_t>(e.source.width) * 3;
    const auto inPart = [](int i, int n) { return i >= 0 && i < n; };
    const int ra = r.a - e.window.top, rb = r.b - e.window.top;
    const float* from = e.source.pixels.data() + static_cast<size_t>(y) * rowFloats;
    std::copy_n(from, rowFloats, o);
    const std::vector<std::uint8_t>& rowSet = e.weights.rowSet;
    if (!(inPart(ra, sh) && rowSet[static_cast<size_t>(ra)]) &&
        !(inPart(rb, sh) && rowSet[static_cast<size_t>(rb)]))
        return;
    // Beyond the part nothing has weight.
    const std::uint8_t* none = e.none.data();
    const std::uint8_t* weight = e.weights.weight.data();
    const std::uint8_t* upper = inPart(ra, sh) ? weight + static_cast<size_t>(ra) * sw : none;
    const std::uint8_t* lower = inPart(rb, sh) ? weight + static_cast<size_t>(rb) * sw : none;
    const float* top =
        e.after.pixels.data() + static_cast<size_t>(std::clamp(ra, 0, sh - 1)) * sw * 3;
    const float* bottom =
        e.after.pixels.data() + static_cast<size_t>(std::clamp(rb, 0, sh - 1)) * sw * 3;
    for (int x = firstColumn; x < endColumn; ++x) {
        const Tap& c = columns[static_cast<size_t>(x)];
        const int a = c.a - e.window.left, b = c.b - e.window.left;
        const float ua = inPart(a, sw) ? upper[a] : 0, ub = inPart(b, sw) ? upper[b] : 0;
        const float la = inPart(a, sw) ? lower[a] : 0, lb = inPart(b, sw) ? lower[b] : 0;
        const float wt = ua + (ub - ua) * c.t;
        const float wb = la + (lb - la) * c.t;
        const float w = wt + (wb - wt) * r.t;
        if (w <= 0.0f) continue;
        float copy[3];
        if (copiedPixel(e, x, y, c, r, copy)) {
            for (int k = 0; k < 3; ++k) {
                const float s = from[x * 3 + k];
                o[x * 3 + k] = w >= 1.0f ? copy[k] : s + (copy[k] - s) * w;
            }
            continue;
        }
        const int ca = std::clamp(a, 0, sw - 1), cb = std::clamp(b, 0, sw - 1);
        for (int k = 0; k < 3; ++k) {
            const float s = from[x * 3 + k];
            // The bilinear sample of the retouch, across then down.
            const float u = top[ca * 3 + k] + (top[cb * 3 + k] - top[ca * 3 + k]) * c.t;
            const float l = bottom[ca * 3 + k] + (bottom[cb * 3 + k] - bottom[ca * 3 + k]) * c.t;
            const float v = u + (l - u) * r.t;
            o[x * 3 + k] = w >= 1.0f ? v : s + (v - s) * w;
        }
    }
}

} // namespace

// Only the rows and pixels that a changed sample reaches are enlarged: the
// rest are the source's own. Nothing changed beyond the part.
ImageBuffer enlargedRetouch(const ImageBuffer& source, const ImageBuffer& before,
                            const ImageBuffer& after, const Window& window, const Traced& traced)
{
    const int sw = before.width, sh = before.height;
    const int width = source.width, height = source.height;
    // Every pixel of before has its place: the only caller traces them all.
    Q_ASSERT(traced.from.size() == static_cast<size_t>(sw) * sh);
    const Weights weights = grownWeights(changedSamples(before, after), sw, sh);
    const std::vector<float> change = changeBesidesCopy(before, after, traced.from);
    const CopyPlaces places = copyPlaces(traced.from, sw, sh, width, height, window);
    // The taps are the reduced picture's; the part's pixels are offset in it.
    const std::vector<Tap> columns =
        bilinearTaps(static_cast<double>(window.width) / width, 0, width, window.width);
    const std::vector<Tap> rows =
        bilinearTaps(static_cast<double>(window.height) / height, 0, height, window.height);
    // The columns whose taps reach the part.
    int firstColumn = 0, endColumn = width;
    while (firstColumn < width && columns[static_cast<size_t>(firstColumn)].b < window.left)
        ++firstColumn;
    while (endColumn > firstColumn &&
           columns[static_cast<size_t>(endColumn) - 1].a >= window.left + sw)
        --endColumn;
    // On huge pages, as the result of every other path: far fewer faults.
    ImageBuffer out;
    out.width = width;
    out.height = height;
    const size_t floats = static_cast<size_t>(width) * height * 3;
    reserveOnHugePages(out.pixels, floats);
    out.pixels.resize(floats);
    const std::vector<std::uint8_t> none(static_cast<size_t>(sw), 0);
    const Enlarging e{source, after, window, weights, change, places, none};
    parallelRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            enlargedRow(e, y, rows[static_cast<size_t>(y)], columns, firstColumn, endColumn,
                        pixelAt(out, 0, y));
    });
    return out;
}

} // namespace brevo::heal::detail
