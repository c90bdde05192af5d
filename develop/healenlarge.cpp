// The enlarge and blend back: a retouch made on the picture reduced is brought
// back to full size, and every pixel no stroke touched keeps its own value.
#include "detail/healwork.h"

#include "detail/vectorclones.h"

namespace brevo::heal::detail
{

namespace
{

// Blends count floats of the rows upper and lower by t into out.
BREVO_AVX2_CLONES void blendRows(const float* __restrict upper, const float* __restrict lower,
                                 float* __restrict out, size_t count, float t)
{
    for (size_t k = 0; k < count; ++k)
        out[k] = upper[k] + (lower[k] - upper[k]) * t;
}

// The picture brought to width × height by bilinear samples, the edge
// repeated; each column's two sources and weight are worked out once, and each
// source row is widened once for the output rows that share it.
// The two samples of a picture from pixels wide that a bilinear enlargement
// to `to` pixels blends for each output pixel, and the weight of the second.
struct Tap {
    int a = 0, b = 0;
    float t = 0;
};

std::vector<Tap> taps(int from, int to)
{
    std::vector<Tap> out(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const double at = std::clamp(static_cast<double>(from) / to * (i + 0.5) - 0.5, 0.0,
                                     static_cast<double>(from - 1));
        const int a = static_cast<int>(at);
        out[static_cast<size_t>(i)] = {a, std::min(a + 1, from - 1), static_cast<float>(at - a)};
    }
    return out;
}

} // namespace

ImageBuffer enlarged(const ImageBuffer& small, int width, int height)
{
    const std::vector<Tap> columns = taps(small.width, width), rows = taps(small.height, height);
    // On huge pages, as the result of every other path: far fewer faults.
    ImageBuffer out;
    out.width = width;
    out.height = height;
    const size_t floats = static_cast<size_t>(width) * height * 3;
    reserveOnHugePages(out.pixels, floats);
    out.pixels.resize(floats);
    const size_t rowFloats = static_cast<size_t>(width) * 3;
    parallelRows(height, [&](int first, int end) {
        // The source rows widened last, by index; -1 for none yet.
        std::vector<float> wide[2] = {std::vector<float>(rowFloats), std::vector<float>(rowFloats)};
        int widened[2] = {-1, -1};
        const auto widen = [&](int row, std::vector<float>& into) {
            const float* from = small.pixels.data() + static_cast<size_t>(row) * small.width * 3;
            float* o = into.data();
            for (const Tap& c : columns)
                for (int k = 0; k < 3; ++k)
                    *o++ = from[c.a * 3 + k] + (from[c.b * 3 + k] - from[c.a * 3 + k]) * c.t;
        };
        // The widened row of a source row, kept in whichever slot the other
        // row of the pair does not use.
        const auto wideRow = [&](int row, int keep) -> const float* {
            for (int i = 0; i < 2; ++i)
                if (widened[i] == row) return wide[i].data();
            const int slot = widened[0] == keep ? 1 : 0;
            widen(row, wide[slot]);
            widened[slot] = row;
            return wide[slot].data();
        };
        for (int y = first; y < end; ++y) {
            const Tap& r = rows[static_cast<size_t>(y)];
            const float* upper = wideRow(r.a, r.b);
            const float* lower = wideRow(r.b, r.a);
            blendRows(upper, lower, pixelAt(out, 0, y), rowFloats, r.t);
        }
    });
    return out;
}

// Gives every pixel of the enlarged retouch that no changed pixel of the
// reduced one reaches its own full-size value back, blending over one reduced
// pixel at the edge of the change: only what the strokes touched is softened.
void keepUntouched(ImageBuffer& out, const ImageBuffer& source, const ImageBuffer& before,
                   const ImageBuffer& after)
{
    const int sw = before.width, sh = before.height;
    std::vector<std::uint8_t> changed(static_cast<size_t>(sw) * sh, 0);
    parallelRows(sh, [&](int first, int end) {
        for (size_t i = static_cast<size_t>(first) * sw; i < static_cast<size_t>(end) * sw; ++i)
            for (size_t k = 0; k < 3; ++k)
                if (before.pixels[i * 3 + k] != after.pixels[i * 3 + k]) changed[i] = 1;
    });
    // Grown by a pixel, so that every output pixel a changed sample reaches
    // takes the retouch whole.
    std::vector<float> weight(changed.size(), 0.0f);
    std::vector<std::uint8_t> rowSet(static_cast<size_t>(sh), 0);
    parallelRows(sh, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            for (int x = 0; x < sw; ++x) {
                bool near = false;
                for (int j = std::max(y - 1, 0); j <= std::min(y + 1, sh - 1) && !near; ++j)
                    for (int i = std::max(x - 1, 0); i <= std::min(x + 1, sw - 1) && !near; ++i)
                        near = changed[static_cast<size_t>(j) * sw + i] != 0;
                if (!near) continue;
                weight[static_cast<size_t>(y) * sw + x] = 1.0f;
                rowSet[static_cast<size_t>(y)] = 1;
            }
    });
    const std::vector<Tap> columns = taps(sw, out.width), rows = taps(sh, out.height);
    const size_t rowFloats = static_cast<size_t>(out.width) * 3;
    parallelRows(out.height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const Tap& r = rows[static_cast<size_t>(y)];
            float* o = pixelAt(out, 0, y);
            const float* from = source.pixels.data() + static_cast<size_t>(y) * rowFloats;
            if (!rowSet[static_cast<size_t>(r.a)] && !rowSet[static_cast<size_t>(r.b)]) {
                std::copy_n(from, rowFloats, o);
                continue;
            }
            const float* upper = weight.data() + static_cast<size_t>(r.a) * sw;
            const float* lower = weight.data() + static_cast<size_t>(r.b) * sw;
            for (int x = 0; x < out.width; ++x) {
                const Tap& c = columns[static_cast<size_t>(x)];
                const float top = upper[c.a] + (upper[c.b] - upper[c.a]) * c.t;
                const float bottom = lower[c.a] + (lower[c.b] - lower[c.a]) * c.t;
                const float w = top + (bottom - top) * r.t;
                if (w >= 1.0f) continue;
                for (int k = 0; k < 3; ++k) {
                    float& v = o[x * 3 + k];
                    v = w <= 0.0f ? from[x * 3 + k] : from[x * 3 + k] + (v - from[x * 3 + k]) * w;
                }
            }
        }
    });
}

} // namespace brevo::heal::detail
