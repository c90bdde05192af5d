#include "effects.h"

#include "colorstage.h"
#include "detail/bilateral.h"
#include "detail/colormath.h"
#include "detail/effectswork.h"
#include "detail/outofmemory.h"
#include "detail/planeblur.h"
#include "detail/vectorclones.h"
#include "detail/x86vectors.h"
#include "development.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace brevo::develop
{

namespace
{

using effects::finalPassOfRows;
using effects::forEachRowFirst;
using effects::luma;
using effects::Work;

// Scales a pixel so that its luma goes from `from` to `to`; its chromaticity,
// and so its colour, stays.
inline void moveLuma(float* p, float from, float to)
{
    const float ratio = (to + 0.0001f) / (from + 0.0001f);
    p[0] *= ratio;
    p[1] *= ratio;
    p[2] *= ratio;
}

// The per-pixel loops below work on one row, most of them built for AVX-512 and
// AVX2 as well and choosing between values without branches, so that they
// vectorise; each pixel's operations keep the order of a plain loop, never
// fused into one rounding, so the result is the same on every processor.

BREVO_AVX512_CLONES void lumaRow(const float* __restrict p, float* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = luma(p + 3 * x);
}

// A step's first pass that blurs into plane what fill(row's pixels, row's
// first index, the blur's row) makes of each row of the picture.
template <typename Fill> void blurFirstPass(Work& work, float* plane, float sigma, const Fill& fill)
{
    blurPlane(
        [&work, &fill](int y, float* row) {
            work.startRow(y);
            const size_t at = static_cast<size_t>(y) * work.width;
            fill(work.px + 3 * at, at, row);
        },
        plane, work.width, work.height, sigma, work.threads);
}

// The first pass of the steps that blur luma: the blurred luma in a plane,
// the luma itself never written out.
float* blurredLuma(Work& work, float sigma)
{
    float* plane = work.plane(0);
    blurFirstPass(work, plane, sigma,
                  [&work](const float* p, size_t, float* row) { lumaRow(p, row, work.width); });
    return plane;
}

// The first pass of the steps that start from luma.
float* lumaPlane(Work& work, int index)
{
    float* plane = work.plane(index);
    forEachRowFirst(
        work, [plane](const float* p, size_t at, int width) { lumaRow(p, plane + at, width); });
    return plane;
}

BREVO_AVX512_CLONES void splitChroma(const float* __restrict p, float* __restrict cb,
                                     float* __restrict cr, int width)
{
    for (int x = 0; x < width; ++x) {
        const float y = luma(p + 3 * x);
        cb[x] = p[3 * x + 2] - y;
        cr[x] = p[3 * x] - y;
    }
}

// Rebuilds each pixel around its own luma from the blurred chroma differences.
BREVO_AVX512_CLONES void joinChroma(float* __restrict p, const float* __restrict cb,
                                    const float* __restrict cr, int width)
{
    for (int x = 0; x < width; ++x) {
        float* q = p + 3 * x;
        const float y = luma(q);
        const float r = cr[x] + y;
        const float b = cb[x] + y;
        q[0] = r;
        q[2] = b;
        q[1] = (-0.0722f * b + (-0.2126f * r + y)) / 0.7152f;
    }
}

// Blurs the chroma differences and rebuilds every pixel around its own luma.
void reduceColourNoise(Work& work, float strength)
{
    const float sigma = strength * (0.0006f * work.longSide) / 100.0f * 6.0f;
    float* cb = work.plane(0);
    float* cr = work.plane(1);
    // The differences go straight into their blurs, never written out unblurred.
    blurPlanes(
        [&work](int y, float* blue, float* red) {
            work.startRow(y);
            splitChroma(work.px + static_cast<size_t>(y) * work.width * 3, blue, red, work.width);
        },
        cb, cr, work.width, work.height, sigma, work.threads);
    // The pixels have not changed since the split, so their luma is the same.
    finalPassOfRows(
        work, [cb, cr](float* p, size_t at, int width) { joinChroma(p, cb + at, cr + at, width); });
}

// out[x] = |lumas[x] − blurred[x]|; out may be blurred.
BREVO_AVX512_CLONES void distances(const float* __restrict lumas, const float* blurred, float* out,
                                   int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = std::abs(lumas[x] - blurred[x]);
}

// Most pixels lie off an edge or are grey: they leave early and stay as they are.
void defringePixels(float* p, const float* edge, float purple, float green, int x, int width)
{
    for (; x < width; ++x) {
        const float edgeWeight = smoothstep(0.012f, 0.05f, edge[x]);
        if (!(edgeWeight > 0.0f)) continue;
        float* q = p + 3 * x;
        const float r = std::clamp(q[0], 0.0f, 1.0f);
        const float g = std::clamp(q[1], 0.0f, 1.0f);
        const float b = std::clamp(q[2], 0.0f, 1.0f);
        const float mx = std::max(r, std::max(g, b));
        const float mn = std::min(r, std::min(g, b));
        const float d = mx - mn;
        if (d < 0.000001f) continue; // grey: no saturation, nothing to pull
        const float saturation = d / ((mx + mn) / 2.0f > 0.5f ? 2.0f - mx - mn : mx + mn);
        const float saturationWeight = smoothstep(0.12f, 0.35f, saturation);
        float h;
        if (mx != r)
            h = mx != g ? (r - g) / d + 4.0f : (b - r) / d + 2.0f;
        else
            h = (g - b) / d + (g < b ? 6.0f : 0.0f);
        h *= 60.0f;
        const float purpleBand =
            smoothstep(235.0f, 255.0f, h) * (1.0f - smoothstep(315.0f, 335.0f, h));
        const float greenBand =
            smoothstep(65.0f, 85.0f, h) * (1.0f - smoothstep(165.0f, 185.0f, h));
        const float mix = std::min(1.0f, edgeWeight * (purple * purpleBand + green * greenBand) *
                                             saturationWeight);
        if (!(mix > 0.0f)) continue;
        const float y = luma(q);
        for (int c = 0; c < 3; ++c)
            q[c] = (q[c] - y) * (1.0f - mix) + y;
    }
}

#ifdef BREVO_X86_VECTORS

// defringePixels for eight pixels at a time with every choice made per lane,
// each operation as in the plain loop, so that the result is the same; gives
// the first pixel left over.
using Lanes = float __attribute__((vector_size(32)));
using LaneMask = int __attribute__((vector_size(32)));

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes fill(float v)
{
    return Lanes{v, v, v, v, v, v, v, v};
}

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes larger(Lanes a, Lanes b)
{
    return a < b ? b : a; // std::max
}

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes smaller(Lanes a, Lanes b)
{
    return b < a ? b : a; // std::min
}

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes within01(Lanes v)
{
    return v < fill(0.0f) ? fill(0.0f) : (fill(1.0f) < v ? fill(1.0f) : v); // std::clamp
}

[[gnu::target("avx2"), gnu::always_inline]] inline Lanes smoothLanes(float e0, float e1, Lanes x)
{
    const Lanes t = within01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

[[gnu::target("avx2")]] int defringeAvx2(float* p, const float* edge, float purple, float green,
                                         int width)
{
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        float* q = p + 3 * x;
        Lanes e, r0, g0, b0;
        __builtin_memcpy(&e, edge + x, sizeof e);
        const Lanes edgeWeight = smoothLanes(0.012f, 0.05f, e);
        const LaneMask onEdge = edgeWeight > 0.0f;
        if (_mm256_testz_si256(__m256i(onEdge), __m256i(onEdge))) continue;
        for (int i = 0; i < 8; ++i) {
            r0[i] = q[3 * i];
            g0[i] = q[3 * i + 1];
            b0[i] = q[3 * i + 2];
        }
        const Lanes r = within01(r0), g = within01(g0), b = within01(b0);
        const Lanes mx = larger(r, larger(g, b));
        const Lanes mn = smaller(r, smaller(g, b));
        const Lanes d = mx - mn;
        const Lanes saturation = d / ((mx + mn) / 2.0f > 0.5f ? 2.0f - mx - mn : mx + mn);
        const Lanes saturationWeight = smoothLanes(0.12f, 0.35f, saturation);
        const Lanes hueRed = (g - b) / d + (g < b ? fill(6.0f) : fill(0.0f));
        const Lanes hueOther = mx != g ? (r - g) / d + 4.0f : (b - r) / d + 2.0f;
        const Lanes h = (mx != r ? hueOther : hueRed) * 60.0f;
        const Lanes purpleBand =
            smoothLanes(235.0f, 255.0f, h) * (1.0f - smoothLanes(315.0f, 335.0f, h));
        const Lanes greenBand =
            smoothLanes(65.0f, 85.0f, h) * (1.0f - smoothLanes(165.0f, 185.0f, h));
        const Lanes mix = smaller(
            fill(1.0f), edgeWeight * (purple * purpleBand + green * greenBand) * saturationWeight);
        const LaneMask pull = onEdge & ~(d < 0.000001f) & (mix > 0.0f);
        const Lanes y = 0.0722f * b0 + (0.2126f * r0 + 0.7152f * g0);
        const Lanes keep = 1.0f - mix;
        const Lanes r1 = pull ? (r0 - y) * keep + y : r0;
        const Lanes g1 = pull ? (g0 - y) * keep + y : g0;
        const Lanes b1 = pull ? (b0 - y) * keep + y : b0;
        for (int i = 0; i < 8; ++i) {
            q[3 * i] = r1[i];
            q[3 * i + 1] = g1[i];
            q[3 * i + 2] = b1[i];
        }
    }
    return x;
}

#endif

void defringeRow(float* p, const float* edge, float purple, float green, int width)
{
    int x = 0;
#ifdef BREVO_X86_VECTORS
    if (hasAvx2()) x = defringeAvx2(p, edge, purple, green, width);
#endif
    defringePixels(p, edge, purple, green, x, width);
}

// Pulls saturated purple and green pixels along strong edges towards the grey
// of their own luma.
void defringe(Work& work, float purple, float green)
{
    const float sigma = std::max(0.0012f * work.longSide, 1.0f);
    // The lumas are kept in the second plane, so that the distances need not
    // read the picture again.
    float* lumas = work.plane(1);
    float* edge = work.plane(0);
    blurFirstPass(work, edge, sigma, [&work, lumas](const float* p, size_t at, float* row) {
        lumaRow(p, lumas + at, work.width);
        std::copy_n(lumas + at, work.width, row);
    });
    // Each row of the distance is made as the blur reaches it, from the same
    // row of the plane before the blur writes it back.
    blurPlane(
        [&work, edge, lumas](int y, float* row) {
            const size_t at = static_cast<size_t>(y) * work.width;
            distances(lumas + at, edge + at, row, work.width);
        },
        edge, work.width, work.height, 1.5f * sigma, work.threads);
    finalPassOfRows(work, [edge, purple, green](float* p, size_t at, int width) {
        defringeRow(p, edge + at, purple, green, width);
    });
}

// Moves each pixel's luma the share mix of the way to its filtered luma.
BREVO_AVX512_CLONES void towardsFiltered(float* __restrict p, const float* __restrict lumas,
                                         const float* __restrict filtered, float mix, int width)
{
    for (int x = 0; x < width; ++x) {
        const float f = lumas[x];
        moveLuma(p + 3 * x, f, (filtered[x] - f) * mix + f);
    }
}

// Bilateral filter on luma: 5 × 5 up to half strength, 7 × 7 above.
void reduceLumaNoise(Work& work, float strength)
{
    const float n = strength / 100.0f;
    const int r = n > 0.5f ? 3 : 2;
    const int side = 2 * r + 1;
    // What the final pass needs, kept for as long as the next step runs it.
    struct Filter {
        std::vector<float> kernel;
        std::array<float, 1032> table{};
        BilateralWeights weights{};
        float mix = 0.0f;
        const float* lumas = nullptr;
    };
    const auto f = std::make_shared<Filter>();
    f->kernel.resize(static_cast<size_t>(side) * side);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            f->kernel[static_cast<size_t>(dy + r) * side + dx + r] =
                std::exp(-static_cast<float>(dx * dx + dy * dy) / static_cast<float>(r * r));
    const float range = 0.1f * n + 0.015f;
    const float inv = 1.0f / ((range + range) * range);
    // Neighbours whose index would reach 1024 are skipped: they find weight 0
    // from entry 1024 on. Their difference is capped so that the index stays
    // within the table without a branch, which keeps the loop vectorised.
    for (int i = 0; i < 1024; ++i)
        f->table[i] = std::exp(-10.0f * static_cast<float>(i) / 1024.0f);
    const float scale = inv * 1024.0f / 10.0f;
    const float cap = std::sqrt(1025.0f / scale);
    f->mix = std::min(1.4f * n, 1.0f);
    f->weights = BilateralWeights{r, f->kernel.data(), f->table.data(), scale, cap};
    // In the second plane, as the next step may write the first while this
    // step's final pass still reads the lumas of the rows around.
    f->lumas = lumaPlane(work, 1);

    work.finalPass([&work, f](int y) {
        const int width = work.width;
        const int r = f->weights.radius;
        thread_local std::vector<float> filtered;
        filtered.resize(static_cast<size_t>(width));
        const float* rows[7];
        for (int dy = -r; dy <= r; ++dy)
            rows[dy + r] =
                f->lumas + static_cast<size_t>(std::clamp(y + dy, 0, work.height - 1)) * width;
        bilateralRow(rows, width, f->weights, filtered.data());
        towardsFiltered(work.px + static_cast<size_t>(y) * width * 3, rows[r], filtered.data(),
                        f->mix, width);
    });
}

BREVO_AVX512_CLONES void detailRow(float* __restrict p, const float* __restrict blurred,
                                   float amount, bool midtones, int width)
{
    for (int x = 0; x < width; ++x) {
        float* q = p + 3 * x;
        const float y = luma(q);
        const float m = 2.0f * std::clamp(y, 0.0f, 1.0f) - 1.0f;
        const float w = midtones ? 1.0f - 0.7f * m * m : 1.0f;
        moveLuma(q, y, std::max(y + (y - blurred[x]) * amount * w, 0.0f));
    }
}

// Unsharp mask on luma; differences below the noise threshold stay as they are.
BREVO_AVX512_CLONES void sharpenRow(float* __restrict p, const float* __restrict blurred, float k,
                                    int width)
{
    for (int x = 0; x < width; ++x) {
        float* q = p + 3 * x;
        const float y = luma(q);
        const float d = y - blurred[x];
        moveLuma(q, y, std::max(y + d * k * smoothstep(0.002f, 0.02f, std::abs(d)), 0.0f));
    }
}

// Blurs luma into a plane, then hands each row of the step's final pass to
// row(pixels, blurred luma, width).
template <typename Row> void shapeLuma(Work& work, float sigma, const Row& row)
{
    const float* blurred = blurredLuma(work, sigma);
    finalPassOfRows(
        work, [blurred, row](float* p, size_t at, int width) { row(p, blurred + at, width); });
}

// Texture (fine) and clarity (coarse, strongest in the midtones).
void detail(Work& work, float amount, float sigma, bool midtones)
{
    shapeLuma(work, sigma, [amount, midtones](float* p, const float* blurred, int width) {
        detailRow(p, blurred, amount, midtones, width);
    });
}

void sharpen(Work& work, float amount, float radius)
{
    const float sigma = std::max(work.longSide / 3000.0f * radius * 0.6f, 0.5f);
    const float k = amount / 100.0f * 1.2f;
    shapeLuma(work, sigma,
              [k](float* p, const float* blurred, int width) { sharpenRow(p, blurred, k, width); });
}

} // namespace

namespace
{

// Large planes given back, most recent last; a render uses two at a time and
// the haze grid, a mask layer's development as many more.
struct KeptPlanes {
    static constexpr size_t kMost = 6;
    std::mutex mutex;
    std::vector<std::pair<size_t, float*>> planes;
    KeptPlanes() { planes.reserve(kMost + 1); } // giving back never allocates
};

KeptPlanes& keptPlanes()
{
    static KeptPlanes* const kept = new KeptPlanes; // never destroyed: used until exit
    return *kept;
}

} // namespace

// Large planes are laid on huge pages, aligned to them.
effects::Work::Plane effects::Work::allocatePlane(size_t count)
{
    using memory::kHugePage;
    size_t bytes = count * sizeof(float);
    const bool large = bytes >= 2 * kHugePage;
    if (!large) {
        void* room = std::malloc(bytes);
        if (!room) throw std::bad_alloc();
        return Plane(static_cast<float*>(room), Free{});
    }
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    KeptPlanes& kept = keptPlanes();
    {
        const std::lock_guard lock(kept.mutex);
        for (auto it = kept.planes.rbegin(); it != kept.planes.rend(); ++it) {
            if (it->first != bytes) continue;
            float* room = it->second;
            kept.planes.erase(std::next(it).base());
            return Plane(room, Free{bytes});
        }
    }
    void* room = std::aligned_alloc(kHugePage, bytes);
    if (!room) throw std::bad_alloc();
    memory::adviseHugePages(room, bytes);
    return Plane(static_cast<float*>(room), Free{bytes});
}

void effects::PlaneFree::operator()(float* p) const
{
    if (!p || bytes == 0) {
        std::free(p);
        return;
    }
    KeptPlanes& kept = keptPlanes();
    float* dropped = p;
    {
        const std::lock_guard lock(kept.mutex);
        kept.planes.emplace_back(bytes, p);
        if (kept.planes.size() > KeptPlanes::kMost) {
            dropped = kept.planes.front().second;
            kept.planes.erase(kept.planes.begin());
        } else {
            dropped = nullptr;
        }
    }
    std::free(dropped);
}

void effects::Work::startRow(int y) const
{
    if (before) before(y);
    if (!encodeRows) return;
    const size_t rowFloats = static_cast<size_t>(width) * 3;
    float* row = px + static_cast<size_t>(y) * rowFloats;
    if (colour)
        colour->apply(row, static_cast<size_t>(width));
    else
        srgbEncodeTable().apply(row, rowFloats);
}

void effects::Work::finishRow(int y) const
{
    if (!decodeRows) return;
    const size_t rowFloats = static_cast<size_t>(width) * 3;
    // Decoding takes every value at or below 0 to 0.
    srgbDecodeTable().apply(px + static_cast<size_t>(y) * rowFloats, rowFloats);
}

void effects::Work::finalPass(Rows row)
{
    if (!decodeRows) {
        left = std::move(row);
        return;
    }
    rows([this, &row](int first, int end) {
        for (int y = first; y < end; ++y) {
            row(y);
            finishRow(y);
        }
    });
}

namespace
{

// The steps on the work copy, encoded first, or put through the colour stage
// when given, then the conversion back to linear light.
void effectsOnEncoded(ImageBuffer& picture, const DevelopSettings& settings,
                      unsigned hardwareThreads, const EncodedColourRows* colour)
{
    const DevelopSettings recipe = withSettingsInRange(settings);
    Work work{picture.pixels.data(), picture.width,
              picture.height,        static_cast<float>(std::max(picture.width, picture.height)),
              hardwareThreads,       {}};
    work.colour = colour;
    bool encoded = false;
    const auto setting = [&recipe](double DevelopSettings::*member) {
        return static_cast<float>(recipe.*member);
    };
    const float longSide = work.longSide;
    const float purple = setting(&DevelopSettings::defringePurple) / 100.0f;
    const float green = setting(&DevelopSettings::defringeGreen) / 100.0f;
    const float texture = setting(&DevelopSettings::texture);
    const float clarity = setting(&DevelopSettings::clarity);
    const float dehaze = setting(&DevelopSettings::dehaze);
    const bool on[] = {setting(&DevelopSettings::noiseColor) > 0.0f,
                       purple > 0.0f || green > 0.0f,
                       setting(&DevelopSettings::noiseLuminance) > 0.0f,
                       texture != 0.0f,
                       clarity != 0.0f,
                       dehaze != 0.0f,
                       setting(&DevelopSettings::sharpening) > 0.0f,
                       setting(&DevelopSettings::vignette) != 0.0f,
                       setting(&DevelopSettings::grain) > 0.0f};
    // The first step encodes the rows of its first pass, the last decodes those
    // of its final pass; without a step, a pass of their own does both.
    auto steps = std::count(std::begin(on), std::end(on), true);
    const auto step = [&](int index) {
        if (!on[index]) return false;
        work.encodeRows = !encoded;
        encoded = true;
        work.decodeRows = --steps == 0;
        work.before = std::move(work.left);
        work.left = nullptr;
        return true;
    };
    if (step(0)) reduceColourNoise(work, setting(&DevelopSettings::noiseColor));
    if (step(1)) defringe(work, purple, green);
    if (step(2)) reduceLumaNoise(work, setting(&DevelopSettings::noiseLuminance));
    if (step(3)) detail(work, texture / 100.0f * 1.2f, std::max(0.0012f * longSide, 0.8f), false);
    if (step(4)) detail(work, clarity / 100.0f * 0.9f, std::max(0.012f * longSide, 2.0f), true);
    if (step(5)) effects::dehaze(work, dehaze / 100.0f);
    if (step(6))
        sharpen(work, setting(&DevelopSettings::sharpening),
                setting(&DevelopSettings::sharpenRadius));
    if (step(7)) effects::vignette(work, recipe);
    if (step(8)) effects::grain(work, recipe);
    if (work.decodeRows) return;

    work.encodeRows = !encoded;
    work.decodeRows = true;
    work.rows([&work](int first, int end) {
        for (int y = first; y < end; ++y) {
            work.startRow(y);
            work.finishRow(y);
        }
    });
}

} // namespace

bool applyEffects(ImageBuffer& picture, const DevelopSettings& settings, unsigned hardwareThreads)
{
    if (picture.width < 1 || picture.height < 1 || settings.effectsAreDefault()) return true;
    // The buffer itself becomes the work copy: its linear values are not read
    // again before the conversion back.
    const bool finished =
        finishedInMemory([&] { effectsOnEncoded(picture, settings, hardwareThreads, nullptr); });
    if (!finished) picture = ImageBuffer();
    return finished;
}

void applyColorAndEffects(ImageBuffer& picture, const DevelopSettings& recipe,
                          unsigned hardwareThreads)
{
    if (picture.width < 1 || picture.height < 1) return;
    if (recipe.colorIsDefault()) {
        effectsOnEncoded(picture, recipe, hardwareThreads, nullptr);
        return;
    }
    const EncodedColourRows colour(recipe);
    effectsOnEncoded(picture, recipe, hardwareThreads, &colour);
}

bool applyEffects(ImageBuffer& picture, const DevelopSettings& recipe)
{
    return applyEffects(picture, recipe, std::thread::hardware_concurrency());
}

} // namespace brevo::develop
