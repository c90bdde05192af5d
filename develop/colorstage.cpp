/*
 * Applies a recipe's global colour to interleaved RGB floats, in place. prepare() adds the
 * profile's offsets to the settings and boils them down to a Prepared plus tone tables;
 * colourPixels() then takes the pixels in blocks, and colourBlock() runs each block through the
 * steps in a fixed order. Gain and calibration work on linear light, the steps after them on
 * sRGB-encoded values, and the end is decoded again unless the caller wants encoded rows. A
 * Prepared points into the ToneTables it was made with, so those must outlive it and must not be
 * refilled while rows are running. Rows only read both, which lets several threads share them.
 */
#include "colorstage.h"

#include "detail/colormath.h"
#include "detail/vectorclones.h"
#include "detail/x86vectors.h"
#include "development.h"
#include "parallel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

namespace brevo::develop
{

namespace
{

constexpr int kToneSteps = 4096; // a table spans encoded inputs 0 … 2 in this many steps

float luma(float r, float g, float b)
{
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

// Each profile is a fixed set of offsets to tone and presence settings.
struct ProfileOffsets {
    const char* id;
    double contrast, highlights, shadows, whites, blacks, vibrance, saturation;
};
// clang-format off
constexpr ProfileOffsets kProfiles[] = {
    {"vivid",      14,  -4,  0,  4, -4, 12,  12},
    {"portrait",   -8,  -6,  8,  0,  0, -4,  -6},
    {"landscape",  10,  -8, 10,  0, -2,  8,   8},
    {"neutral",   -12,  -4,  4,  0,  0,  0,  -8},
    {"flat",      -35, -12,  8, -6, 10,  0, -15},
};
// clang-format on

DevelopSettings withProfile(const DevelopSettings& settings)
{
    DevelopSettings s = settings;
    for (const ProfileOffsets& p : kProfiles) {
        // A profile name that matches no entry leaves the settings as they came.
        if (s.profile != QLatin1String(p.id)) continue;
        const std::pair<double DevelopSettings::*, double> offsets[] = {
            {&DevelopSettings::contrast, p.contrast},
            {&DevelopSettings::highlights, p.highlights},
            {&DevelopSettings::shadows, p.shadows},
            {&DevelopSettings::whites, p.whites},
            {&DevelopSettings::blacks, p.blacks},
            {&DevelopSettings::vibrance, p.vibrance},
            {&DevelopSettings::saturation, p.saturation},
        };
        // The sum is held to the slider range that the later formulas count on: contrast -80 under
        // "flat" would be -115 and becomes -100.
        for (const auto& [member, offset] : offsets)
            s.*member = std::clamp(s.*member + offset, -100.0, 100.0);
    }
    return s;
}

bool anyParametric(const DevelopSettings& s)
{
    return s.paraHighlights != 0 || s.paraLights != 0 || s.paraDarks != 0 || s.paraShadows != 0;
}

// Levels, contrast, the parametric regions and the master curve folded into
// one table for every channel.
void fillMasterTable(std::vector<double>& table, const DevelopSettings& s)
{
    // Positive blacks give a negative black point, which lifts black: blacks 100 makes bp -0.1, so
    // input 0 lands above 0. With both sliders within ±100, ws is at least 1 - 0.25 - 0.1 = 0.65,
    // so the division by it below never meets 0.
    const double bp = -s.blacks / 1000.0;
    const double ws = 1.0 - s.whites / 400.0 - bp;
    // Opposite contrasts give reciprocal exponents: 100 gives 2, -100 gives 1/2, and 0 gives 1,
    // which skips the power altogether.
    const double p = s.contrast >= 0 ? 1.0 + s.contrast / 100.0 : 1.0 / (1.0 - s.contrast / 100.0);
    const bool parametric = anyParametric(s);
    const bool master = !s.curveRgb.isIdentity();

    // One entry more than there are steps, because interpolation in the last step reads the entry
    // after it.
    table.resize(kToneSteps + 1);
    for (int i = 0; i <= kToneSteps; ++i) {
        // 2048 steps make one unit, so entry 2048 is encoded 1.0 and entry 4096 is 2.0.
        // toneValues() and toneStepsAvx512() multiply by the same 2048; it has to change in all
        // three places, together with kToneSteps.
        const double x = i / 2048.0;
        // Inputs above 1 can still differ here: whites at -100 make ws 1.25, so 1.0 reads 0.8 and
        // only 1.25 reaches 1.
        double v = std::clamp((x - bp) / ws, 0.0, 1.0);
        // An S-curve of two mirrored halves that keeps 0, 0.5 and 1 in place. With p = 2, 0.25
        // falls to 0.5 · 0.5² = 0.125 and 0.75 rises to 0.875.
        if (p != 1.0)
            v = v < 0.5 ? 0.5 * std::pow(2.0 * v, p) : 1.0 - 0.5 * std::pow(2.0 * (1.0 - v), p);
        if (parametric) v = parametricCurve(s, v);
        if (master) v = s.curveRgb.evaluate(v);
        table[static_cast<size_t>(i)] = v;
    }
}

using Matrix = std::array<float, 9>; // row-major

// Each primary's chroma turned about the grey axis and scaled; rows sum to 1
// so greys stay grey.
Matrix calibrationMatrix(const DevelopSettings& s)
{
    const double hues[3] = {s.calRedHue, s.calGreenHue, s.calBlueHue};
    const double sats[3] = {s.calRedSat, s.calGreenSat, s.calBlueSat};
    const double root3 = std::sqrt(3.0);
    double chroma[3][3]; // [column][row]
    for (int j = 0; j < 3; ++j) {
        // A hue setting of 100 turns the primary by 30 degrees.
        const double phi = hues[j] / 100.0 * 30.0 * std::numbers::pi / 180.0;
        // Saturation -100 gives k = 0, which removes the primary's chroma; the floor stops lower
        // values from flipping it to the opposite hue.
        const double k = std::max(0.0, 1.0 + sats[j] / 100.0);
        const double c = std::cos(phi);
        const double sn = std::sin(phi);
        // The three parts add up to 0 for any angle, so turning or scaling a primary changes only
        // its chroma. At angle 0 they are 2/3, -1/3 and -1/3, which with the 1/3 added below gives
        // the identity matrix.
        const double own = 2.0 / 3.0 * c;
        const double ahead = -c / 3.0 + sn / root3;
        const double behind = -c / 3.0 - sn / root3;
        // The next primary (red → green → blue → red) gets `ahead`.
        chroma[j][j] = k * own;
        chroma[j][(j + 1) % 3] = k * ahead;
        chroma[j][(j + 2) % 3] = k * behind;
    }
    Matrix m{};
    for (int i = 0; i < 3; ++i) {
        // Primaries changed by different amounts no longer cancel across a row. Taking the row's
        // mean off each entry brings the row's sum back to 1.
        const double mean = (chroma[0][i] + chroma[1][i] + chroma[2][i]) / 3.0;
        for (int j = 0; j < 3; ++j)
            m[i * 3 + j] = static_cast<float>(1.0 / 3.0 + chroma[j][i] - mean);
    }
    return m;
}

// The fully saturated colour of a hue (0 … 1) for one channel offset.
float hueRamp(float t)
{
    // A single wrap each way is enough, as gradingZone() passes the hue as a share of the circle,
    // moved by at most a third.
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < 1.0f / 6.0f) return 6.0f * t;
    if (t < 0.5f) return 1.0f;
    if (t < 2.0f / 3.0f) return (2.0f / 3.0f - t) * 6.0f;
    return 0.0f;
}

// The HSL rule from hue (0 … 1) back to a channel.
float hslChannel(float p, float q, float t)
{
    // mixPixel() passes a hue in 0 … 1 moved by at most a third, so t needs no more than one wrap.
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

struct GradingZone {
    std::array<float, 3> tint;
    float brightness;
};

// The tint is the pure hue less its own luma, so adding it to a pixel shifts colour but not luma.
// Hue 0 at strength 100 gives red (1, 0, 0) with luma 0.2126, and so a tint of about (0.315,
// -0.085, -0.085).
GradingZone gradingZone(double hue, double strength, double brightness)
{
    const float h = std::fmod(static_cast<float>(hue), 360.0f) / 360.0f;
    const float r = hueRamp(h + 1.0f / 3.0f);
    const float g = hueRamp(h);
    const float b = hueRamp(h - 1.0f / 3.0f);
    const float c = luma(r, g, b);
    const float k = static_cast<float>(strength / 100.0 * 0.4);
    return {{k * (r - c), k * (g - c), k * (b - c)}, static_cast<float>(brightness / 100.0)};
}

// A channel's tone table, and each step's value and rise to the next side by
// side, so that one 64-bit gather reads both.
struct ToneTable {
    std::vector<float> values;
    std::vector<std::uint64_t> steps;
};

// The master table followed by a channel's own curve.
void fillToneTable(ToneTable& tone, const std::vector<double>& master,
                   const ToneCurve& channelCurve)
{
    // The channel's curve takes the master's result as its input; an identity curve is skipped and
    // the master value copied.
    const bool own = !channelCurve.isIdentity();
    tone.values.resize(master.size());
    for (size_t i = 0; i < master.size(); ++i)
        tone.values[i] = static_cast<float>(own ? channelCurve.evaluate(master[i]) : master[i]);
    tone.steps.resize(master.size() - 1);
    // The value goes into the low 32 bits and the rise into the high 32, which x86 reads back as
    // the even and the odd float lane of a gathered pair.
    for (size_t i = 0; i < tone.steps.size(); ++i)
        tone.steps[i] =
            std::bit_cast<std::uint32_t>(tone.values[i]) |
            std::uint64_t{std::bit_cast<std::uint32_t>(tone.values[i + 1] - tone.values[i])} << 32;
}

// The tables a call fills, kept on each thread for its next call: fresh ones
// would cost clearing, and page faults, on every call.
struct ToneTables {
    std::vector<double> master;
    ToneTable channels[3];
};

#ifdef BREVO_X86_VECTORS

// toneSteps for 16 values at a time, as the scalar loop works them out: not a
// number and below 0 read step 0, above 2 the end. Returns how many it did.
__attribute__((target("avx512f"))) int toneStepsAvx512(float* values, const std::uint64_t* steps,
                                                       int count)
{
    const __m512 zero = _mm512_setzero_ps();
    const __m512 two = _mm512_set1_ps(2.0f);
    const __m512 perUnit = _mm512_set1_ps(2048.0f);
    // The step is capped one below the table's end, so input 2.0 gives step 4095 with a fraction
    // of 1, which lands on the last entry.
    const __m512i last = _mm512_set1_epi32(kToneSteps - 1);
    // Lane numbers for the two-source permute: 0 to 15 pick from the first gather and 16 to 31
    // from the second. Even lanes hold values, odd lanes rises.
    const __m512i evens =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_add_epi32(evens, _mm512_set1_epi32(1));
    const auto* pairs = reinterpret_cast<const long long*>(steps);
    const __m512i none = _mm512_setzero_si512();
    // The masked forms, all lanes on, spare GCC 12 a false warning about the
    // undefined lanes of the plain ones.
    const __mmask16 all = 0xffff;
    int i = 0;
    // Whole groups of 16 only; the caller finishes the remainder with toneValues().
    for (; i + 16 <= count; i += 16) {
        const __m512 v = _mm512_loadu_ps(values + i);
        // vmaxps gives its second operand for a lane that is not a number.
        const __m512 q = _mm512_mul_ps(
            _mm512_maskz_min_ps(all, _mm512_maskz_max_ps(all, v, zero), two), perUnit);
        const __m512i k = _mm512_maskz_min_epi32(all, _mm512_maskz_cvttps_epi32(all, q), last);
        const __m512 t = _mm512_sub_ps(q, _mm512_maskz_cvtepi32_ps(all, k));
        // A gather of 64-bit pairs fills eight lanes, so the sixteen step numbers go in two
        // halves. The scale of 8 is the size of a pair in bytes.
        const __m512 low = _mm512_castsi512_ps(_mm512_mask_i32gather_epi64(
            none, 0xff, _mm512_maskz_extracti64x4_epi64(0xf, k, 0), pairs, 8));
        const __m512 high = _mm512_castsi512_ps(_mm512_mask_i32gather_epi64(
            none, 0xff, _mm512_maskz_extracti64x4_epi64(0xf, k, 1), pairs, 8));
        const __m512 value = _mm512_permutex2var_ps(low, evens, high);
        const __m512 rise = _mm512_permutex2var_ps(low, odds, high);
        _mm512_storeu_ps(values + i, _mm512_add_ps(value, _mm512_mul_ps(rise, t)));
    }
    return i;
}

#endif

// Hue in degrees of each of the eight mixer bands. The ninth entry is the first band again at 360,
// which gives the gap after 320 an end to interpolate towards.
constexpr float kBandCentres[9] = {0, 30, 60, 120, 180, 240, 280, 320, 360};

// Everything a pixel needs, worked out once per call.
struct Prepared {
    float gain[3];
    bool calibrate = false;
    Matrix matrix{};
    float shadowTint = 0;
    float highlights = 0, shadows = 0;
    bool highlightsShadows = false;
    const ToneTable* tone[3] = {}; // in the ToneTables prepare() filled
    bool mix = false;
    std::array<std::array<float, 3>, 8> bands{}; // hue, saturation, luminance
    bool grey = false;
    bool grade = false;
    std::array<GradingZone, 4> zones{}; // shadow, midtone, highlight, global
    float zoneWidth = 0, balanceShift = 0;
    float saturation = 0, vibrance = 0;
    bool presence = false;
    // Fetched while the Prepared is built, so the first-use set-up of the shared tables is over
    // before any row runs.
    const TransferTable* encode = &srgbEncodeTable();
    const TransferTable* decode = &srgbDecodeTable();
};

Prepared prepareSteps(const DevelopSettings& s, ToneTables& tables)
{
    Prepared p;
    const double t = s.temperature / 100.0;
    const double u = s.tint / 100.0;
    // whiteBalanceFromNeutral() inverts these exponents: its 0.9 is twice the 0.45 and its 0.3 is
    // the one for green. Change them together.
    const double gR = std::exp(0.45 * t);
    const double gG = std::exp(-0.3 * u);
    const double gB = std::exp(-0.45 * t);
    // Normalised so that a neutral grey keeps its luma under white balance.
    const float sum = luma(static_cast<float>(gR), static_cast<float>(gG), static_cast<float>(gB));
    const double n = 1.0 / sum;
    // Exposure counts in stops: +1 doubles every gain, -1 halves it.
    const double x = std::exp2(s.exposure);
    p.gain[0] = static_cast<float>(gR * n * x);
    p.gain[1] = static_cast<float>(gG * n * x);
    p.gain[2] = static_cast<float>(gB * n * x);

    p.highlights = static_cast<float>(s.highlights / 100.0);
    p.shadows = static_cast<float>(s.shadows / 100.0);
    p.highlightsShadows = p.highlights != 0 || p.shadows != 0;

    fillMasterTable(tables.master, s);
    const ToneCurve* curves[3] = {&s.curveRed, &s.curveGreen, &s.curveBlue};
    for (int k = 0; k < 3; ++k) {
        fillToneTable(tables.channels[k], tables.master, *curves[k]);
        p.tone[k] = &tables.channels[k];
    }

    // p.bands has eight entries, so the mixer must not hold more.
    for (size_t i = 0; i < s.mixer.size(); ++i) {
        const HslBand& band = s.mixer[i];
        p.bands[i] = {static_cast<float>(band.hue), static_cast<float>(band.saturation),
                      static_cast<float>(band.luminance)};
        p.mix = p.mix || band.hue != 0 || band.saturation != 0 || band.luminance != 0;
    }
    p.grey = s.blackWhite >= 0.5;

    // The hues are not tested, because a hue without strength gives a zero tint in gradingZone().
    p.grade = s.cgShadowSat != 0 || s.cgMidSat != 0 || s.cgHighSat != 0 || s.cgGlobalSat != 0 ||
              s.cgShadowLum != 0 || s.cgMidLum != 0 || s.cgHighLum != 0 || s.cgGlobalLum != 0;
    p.zones = {gradingZone(s.cgShadowHue, s.cgShadowSat, s.cgShadowLum),
               gradingZone(s.cgMidHue, s.cgMidSat, s.cgMidLum),
               gradingZone(s.cgHighHue, s.cgHighSat, s.cgHighLum),
               gradingZone(s.cgGlobalHue, s.cgGlobalSat, s.cgGlobalLum)};
    // Half the width of the ramps between zones in gradePixel(): 0.08 at blending 0, 0.38 at 100.
    // The 0.08 keeps the change gradual even at the lowest setting.
    p.zoneWidth = static_cast<float>(s.cgBlending / 100.0 * 0.3 + 0.08);
    // Balance 100 adds 0.25 to the luma the zones are chosen by, so more of the picture counts as
    // highlight; the pixel itself is not brightened by it.
    p.balanceShift = static_cast<float>(s.cgBalance / 100.0 * 0.25);

    p.calibrate = s.calRedHue != 0 || s.calRedSat != 0 || s.calGreenHue != 0 ||
                  s.calGreenSat != 0 || s.calBlueHue != 0 || s.calBlueSat != 0;
    // Without calibration the matrix stays all zero, which is harmless only because gainSteps()
    // returns before reading it.
    if (p.calibrate) p.matrix = calibrationMatrix(s);
    p.shadowTint = static_cast<float>(s.calShadowTint / 100.0);

    p.saturation = static_cast<float>(s.saturation / 100.0);
    p.vibrance = static_cast<float>(s.vibrance / 100.0);
    p.presence = p.saturation != 0 || p.vibrance != 0;
    return p;
}

// Goes to hue, saturation and lightness, blends the settings of the two bands around the hue,
// applies them and converts back.
void mixPixel(const Prepared& p, float* c)
{
    const float mx = std::max({c[0], c[1], c[2]});
    const float mn = std::min({c[0], c[1], c[2]});
    const float d = mx - mn;
    // A grey has no hue and would divide by 0 below, so it passes unchanged, whatever the bands'
    // luminance.
    if (d < 0.000001f) return;
    const float l = (mx + mn) / 2.0f;
    const float sat = l <= 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    float h;
    // The largest channel picks the third of the colour circle. For (0.8, 0.2, 0.4) red leads and
    // green is below blue, so h = -0.2 / 0.6 + 6 = 5.67, or 340 degrees; the 6 keeps it from going
    // negative.
    if (mx == c[0])
        h = (c[1] - c[2]) / d + (c[1] < c[2] ? 6.0f : 0.0f);
    else if (mx == c[1])
        h = (c[2] - c[0]) / d + 2.0f;
    else
        h = (c[0] - c[1]) / d + 4.0f;
    h *= 60.0f;
    if (sat <= 0.0001f) return;

    // Finds the band at or below the hue, at most 7 so that entry i + 1 exists. 340 degrees gives
    // band 7, its neighbour wraps round to band 0, and at (340 - 320) / 40 = 0.5 the two count
    // equally.
    int i = 0;
    while (i < 7 && h >= kBandCentres[i + 1])
        ++i;
    const int next = (i + 1) % 8;
    const float w =
        smoothstep(0.0f, 1.0f, (h - kBandCentres[i]) / (kBandCentres[i + 1] - kBandCentres[i]));
    float v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = p.bands[i][k] + (p.bands[next][k] - p.bands[i][k]) * w;

    // A hue setting of 100 turns by 30 degrees. Adding 360 keeps the argument positive, since fmod
    // would keep a negative sign.
    const float h2 = std::fmod(h + v[0] / 100.0f * 30.0f + 360.0f, 360.0f);
    const float s2 = std::clamp(sat * (1.0f + v[1] / 100.0f), 0.0f, 1.0f);
    // Luminance moves lightness by at most 0.25, and by less below a saturation of 1/3, so the
    // effect fades towards the greys that are skipped above instead of breaking off.
    const float l2 = std::clamp(l + v[2] / 100.0f * 0.25f * std::min(3.0f * sat, 1.0f), 0.0f, 1.0f);
    if (s2 <= 0.0f) {
        c[0] = c[1] = c[2] = l2;
        return;
    }
    const float q = l2 < 0.5f ? l2 * (1.0f + s2) : l2 + s2 - l2 * s2;
    const float pp = 2.0f * l2 - q;
    const float hh = h2 / 360.0f;
    c[0] = hslChannel(pp, q, hh + 1.0f / 3.0f);
    c[1] = hslChannel(pp, q, hh);
    c[2] = hslChannel(pp, q, hh - 1.0f / 3.0f);
}

void gradePixel(const Prepared& p, float* c)
{
    // The balance shifts only this luma, which chooses the zone weights.
    const float y = std::clamp(luma(c[0], c[1], c[2]) + p.balanceShift, 0.0f, 1.0f);
    const float w = p.zoneWidth;
    const float m = std::max(0.0001f, 2.0f * w);
    // Each ramp is 2w wide, centred on 0.33 for shadows and 0.67 for highlights. Blending 50 gives
    // w = 0.23, so shadows fade out from 0.10 to 0.56 and highlights come in from 0.44 to 0.90.
    const float ts = std::clamp((y - (0.33f - w)) / m, 0.0f, 1.0f);
    const float th = std::clamp((y - (0.67f - w)) / m, 0.0f, 1.0f);
    const float wShadow = 1.0f - smoothstep(0.0f, 1.0f, ts);
    const float wHigh = smoothstep(0.0f, 1.0f, th);
    // What the other two leave. th never exceeds ts, so the three weights share out a total of 1;
    // the global zone is added in full on top.
    const float wMid = std::clamp(1.0f - wShadow - wHigh, 0.0f, 1.0f);
    const float weights[4] = {wShadow, wMid, wHigh, 1.0f};

    float n = 0.0f;
    float shift[3] = {0, 0, 0};
    for (int z = 0; z < 4; ++z) {
        n += weights[z] * p.zones[z].brightness;
        for (int k = 0; k < 3; ++k)
            shift[k] += weights[z] * p.zones[z].tint[k];
    }
    // Brightness 100 in one fully weighted zone multiplies by 1.5, and together with a global 100
    // by 2. The tint is added first, so it is scaled too.
    n = 1.0f + 0.5f * n;
    for (int k = 0; k < 3; ++k)
        c[k] = std::clamp((c[k] + shift[k]) * n, 0.0f, 1.0f);
}

// Pixels handled together, one plane per channel, so that every step is a
// loop without branches over contiguous values, which vectorises.
constexpr int kBlock = 512;

struct Planes {
    // One array, so the three planes lie end to end; colourBlock() relies on that when it
    // transfers a full block in one call.
    alignas(32) float c[3][kBlock];
};

// The tone table's lookUp over values from `from` on.
BREVO_AVX2_CLONES void toneValues(float* __restrict values, const float* __restrict table, int from,
                                  int count)
{
    for (int i = from; i < count; ++i) {
        const float v = values[i];
        // As std::min gives them, without the reference that keeps the loop scalar.
        const float q = v >= 0.0f ? (2.0f < v ? 2.0f : v) * 2048.0f : 0.0f;
        // q is within 0 … 4096 by now, so the conversion cannot overflow.
        const int step = static_cast<int>(q);
        // Input 0.3 gives q = 614.4: step 614, and 0.4 of the way to entry 615. Input 2.0 is held
        // at step 4095, so k + 1 stays inside the table.
        const int k = kToneSteps - 1 < step ? kToneSteps - 1 : step;
        values[i] = table[k] + (table[k + 1] - table[k]) * (q - static_cast<float>(k));
    }
}

void toneSteps(float* values, const ToneTable& tone, int count)
{
    // With AVX-512, a block of 100 has 96 values done in groups and leaves 4 to the loop; without
    // it, the loop does them all.
    int done = 0;
#ifdef BREVO_X86_VECTORS
    if (hasAvx512()) done = toneStepsAvx512(values, tone.steps.data(), count);
#endif
    toneValues(values, tone.values.data(), done, count);
}

// Gain, calibration, shadow tint, highlights and shadows: the steps before
// the tone tables that work on linear or just encoded values.
BREVO_AVX512_CLONES void gainSteps(const Prepared& p, float* __restrict r, float* __restrict g,
                                   float* __restrict b, int count)
{
    const float g0 = p.gain[0], g1 = p.gain[1], g2 = p.gain[2];
    for (int i = 0; i < count; ++i) {
        r[i] *= g0;
        g[i] *= g1;
        b[i] *= g2;
    }
    if (!p.calibrate) return;
    const Matrix& m = p.matrix;
    for (int i = 0; i < count; ++i) {
        // All three channels are read before any is written, as each result needs the old values.
        const float x = r[i], y = g[i], z = b[i];
        r[i] = m[0] * x + m[1] * y + m[2] * z;
        g[i] = m[3] * x + m[4] * y + m[5] * z;
        b[i] = m[6] * x + m[7] * y + m[8] * z;
    }
}

BREVO_AVX512_CLONES void lightSteps(const Prepared& p, float* __restrict r, float* __restrict g,
                                    float* __restrict b, int count)
{
    if (p.shadowTint != 0) {
        const float tint = p.shadowTint;
        for (int i = 0; i < count; ++i) {
            const float y = luma(r[i], g[i], b[i]);
            // The tint is strongest at black and gone from luma 1 on. With the setting at 100,
            // black has u = 0.25: green is multiplied by 0.75, red and blue by 1.125.
            const float a = y < 0.0f ? 1.0f : 1.0f - std::min(1.0f, y);
            const float u = tint * a * a * 0.25f;
            r[i] *= 1.0f + u / 2.0f;
            g[i] *= 1.0f - u;
            b[i] *= 1.0f + u / 2.0f;
        }
    }
    if (!p.highlightsShadows) return;
    const float highlights = p.highlights, shadows = p.shadows;
    // Raising and lowering highlights follow different shapes. The raise fades to nothing at luma
    // 1, so white stays put; the lowering is strongest there and goes on above it.
    const bool lift = highlights > 0, lower = highlights < 0;
    for (int i = 0; i < count; ++i) {
        const float y = luma(r[i], g[i], b[i]);
        const float cc = std::min(1.0f, y);
        float d = y + shadows * 0.4f * 4.0f * cc * (1.0f - cc) * (1.0f - cc);
        if (lift) d += highlights * 0.4f * 4.0f * cc * cc * (1.0f - cc);
        if (lower) {
            d += highlights * 0.25f * cc * cc;
            // Above 1 the pull keeps growing, which brings overbright areas back into range: at
            // highlights -100, luma 1.5 becomes 1.5 - 0.25 - 0.25 = 1.0.
            d += y > 1.0f ? (y - 1.0f) * 0.5f * highlights : 0.0f;
        }
        // Near black the pixel stays as it is: a factor of 1 changes no value.
        const float ratio = y > 0.00001f ? std::max(0.0f, d) / y : 1.0f;
        // One factor for all three channels keeps their proportions.
        r[i] *= ratio;
        g[i] *= ratio;
        b[i] *= ratio;
    }
}

// The largest and smallest of three as std::max and std::min of a list give them.
inline float largest(float a, float b, float c)
{
    const float m = a < b ? b : a;
    return m < c ? c : m;
}
inline float smallest(float a, float b, float c)
{
    const float m = b < a ? b : a;
    return c < m ? c : m;
}

BREVO_AVX512_CLONES void presenceSteps(const Prepared& p, float* __restrict r, float* __restrict g,
                                       float* __restrict b, int count)
{
    const float vibrance = p.vibrance, saturation = p.saturation;
    for (int i = 0; i < count; ++i) {
        const float y = luma(r[i], g[i], b[i]);
        const float mx = largest(r[i], g[i], b[i]);
        const float mn = smallest(r[i], g[i], b[i]);
        // 1 for a grey and 0 for a colour with an empty channel, so vibrance works mostly on muted
        // colours. (0.8, 0.6, 0.4) gives 0.5, and vibrance 100 then stretches its distance from
        // luma by 1.5.
        const float rest = mx > 0.00001f ? 1.0f - (mx - mn) / mx : 1.0f;
        // Saturation -100 makes the factor 0, which leaves each channel at the pixel's luma.
        const float f = (1.0f + vibrance * rest) * (1.0f + saturation);
        r[i] = std::clamp(y + (r[i] - y) * f, 0.0f, 1.0f);
        g[i] = std::clamp(y + (g[i] - y) * f, 0.0f, 1.0f);
        b[i] = std::clamp(y + (b[i] - y) * f, 0.0f, 1.0f);
    }
}

BREVO_AVX512_CLONES void splitPlanes(const float* __restrict pixels, float* __restrict r,
                                     float* __restrict g, float* __restrict b, int count)
{
    for (int i = 0; i < count; ++i) {
        r[i] = pixels[3 * i];
        g[i] = pixels[3 * i + 1];
        b[i] = pixels[3 * i + 2];
    }
}

BREVO_AVX512_CLONES void joinPlanes(const float* __restrict r, const float* __restrict g,
                                    const float* __restrict b, float* __restrict pixels, int count)
{
    for (int i = 0; i < count; ++i) {
        pixels[3 * i] = r[i];
        pixels[3 * i + 1] = g[i];
        pixels[3 * i + 2] = b[i];
    }
}

// One block of interleaved pixels through every step; ends in linear light,
// or sRGB-encoded for the effects stage.
template <bool kEncoded> void colourBlock(const Prepared& p, float* pixels, int count)
{
    // Left unset: splitPlanes() fills the first count values of each plane, and no step reads past
    // them.
    Planes planes;
    float* r = planes.c[0];
    float* g = planes.c[1];
    float* b = planes.c[2];
    splitPlanes(pixels, r, g, b, count);
    // A full block's planes follow each other: one call does all three.
    const auto transfer = [&](const TransferTable& table) {
        if (count == kBlock)
            table.apply(r, 3 * kBlock);
        else
            for (float* plane : {r, g, b})
                table.apply(plane, static_cast<size_t>(count));
    };
    gainSteps(p, r, g, b, count);
    // Encoding turns the negative channels that calibration can leave into 0, but it does not cap
    // at 1, so lightSteps() still has the detail above white to pull down.
    transfer(*p.encode);
    lightSteps(p, r, g, b, count);
    for (int k = 0; k < 3; ++k)
        toneSteps(planes.c[k], *p.tone[k], count);

    // The rarer steps work pixel by pixel.
    if (p.mix || p.grey || p.grade) {
        for (int i = 0; i < count; ++i) {
            float c[3] = {r[i], g[i], b[i]};
            if (p.mix) mixPixel(p, c);
            // Grey comes after the mixer, so band luminance still decides how light each colour
            // turns out, and before grading, so a black-and-white picture can be toned.
            if (p.grey) c[0] = c[1] = c[2] = luma(c[0], c[1], c[2]);
            if (p.grade) gradePixel(p, c);
            r[i] = c[0];
            g[i] = c[1];
            b[i] = c[2];
        }
    }
    if (p.presence) presenceSteps(p, r, g, b, count);

    if constexpr (!kEncoded) transfer(*p.decode);
    joinPlanes(r, g, b, pixels, count);
}

template <bool kEncoded> void colourPixels(const Prepared& p, float* pixels, size_t count)
{
    // 1300 pixels go as blocks of 512, 512 and 276.
    for (size_t i = 0; i < count; i += kBlock)
        colourBlock<kEncoded>(p, pixels + 3 * i,
                              static_cast<int>(std::min<size_t>(kBlock, count - i)));
}

Prepared prepare(const DevelopSettings& settings, ToneTables& tables)
{
    return prepareSteps(withProfile(withSettingsInRange(settings)), tables);
}

template <bool kEncoded>
void colour(ImageBuffer& image, const DevelopSettings& settings, unsigned hardwareThreads)
{
    // These are the calling thread's tables. Other threads reach them through the pointers in
    // prepared, not through their own copy, so all rows must be done before this function returns.
    thread_local ToneTables tables;
    const Prepared prepared = prepare(settings, tables);
    const size_t rowFloats = static_cast<size_t>(image.width) * 3;
    float* pixels = image.pixels.data();
    parallelRows(
        image.height,
        [&](int first, int end) {
            colourPixels<kEncoded>(prepared, pixels + static_cast<size_t>(first) * rowFloats,
                                   static_cast<size_t>(end - first) * image.width);
        },
        hardwareThreads);
}

} // namespace

void applyColor(ImageBuffer& image, const DevelopSettings& settings)
{
    applyColor(image, settings, std::thread::hardware_concurrency());
}

void applyColor(ImageBuffer& image, const DevelopSettings& settings, unsigned hardwareThreads)
{
    // Default settings have to stop here: the steps would still encode, clamp and decode, and so
    // cut off values above 1.
    if (image.width < 1 || image.height < 1 || settings.colorIsDefault()) return;
    colour<false>(image, settings, hardwareThreads);
}

// Tables of its own, read by every thread that runs its rows: one set per
// development, not per row.
struct EncodedColourRows::Ready {
    ToneTables tables;
    Prepared prepared;
};

// The tables are filled where they will stay. Ready lives on the heap, so the pointers prepared
// holds into them remain good as long as this object does.
EncodedColourRows::EncodedColourRows(const DevelopSettings& settings) : ready_(new Ready)
{
    ready_->prepared = prepare(settings, ready_->tables);
}

// Defined here because unique_ptr needs the complete Ready to delete it, and the header only
// declares it.
EncodedColourRows::~EncodedColourRows() = default;

void EncodedColourRows::apply(float* pixels, size_t count) const
{
    // There is no shortcut for default settings as in applyColor(): the rows must come out encoded
    // either way.
    colourPixels<true>(ready_->prepared, pixels, count);
}

double parametricCurve(const DevelopSettings& settings, double x)
{
    const std::pair<double, double> regions[] = {
        {0.125, settings.paraShadows},
        {0.375, settings.paraDarks},
        {0.625, settings.paraLights},
        {0.875, settings.paraHighlights},
    };
    double sum = 0.0;
    for (const auto& [centre, value] : regions) {
        // Each region is a raised cosine reaching 0.25 to either side, as far as the next centre.
        // At x = 0.25 shadows and darks weigh 0.5 each, and between two centres the weights always
        // add up to 1.
        const double d = std::abs(x - centre) * 4.0;
        if (d < 1.0) sum += value / 100.0 * 0.5 * (std::cos(std::numbers::pi * d) + 1.0);
    }
    // Fades the shift out over the outer tenths, which is what holds 0 and 1 in place.
    const double taper =
        std::min(1.0, std::max(0.0, x / 0.1)) * std::min(1.0, std::max(0.0, (1.0 - x) / 0.1));
    // A region at 100 moves its centre by 0.07, so darks take 0.375 to 0.445.
    return std::clamp(x + sum * 0.07 * taper, 0.0, 1.0);
}

double toneCurveAt(const DevelopSettings& settings, double x)
{
    x = std::clamp(x, 0.0, 1.0);
    // The same order as in fillMasterTable(); keep them alike, or this curve stops matching what
    // the pixels get.
    if (anyParametric(settings)) x = parametricCurve(settings, x);
    return settings.curveRgb.evaluate(x);
}

void whiteBalanceFromNeutral(float r, float g, float b, double& temperature, double& tint)
{
    // The floor comes first so that a value that is not a number reads as the floor.
    const double nR = std::log(static_cast<double>(std::max(0.00001f, r)));
    const double nG = std::log(static_cast<double>(std::max(0.00001f, g)));
    const double nB = std::log(static_cast<double>(std::max(0.00001f, b)));
    // Solves for the gains of prepareSteps() that make the channels equal, so only ratios matter.
    // (0.5, 0.4, 0.25) gives ln(0.5) / 0.9, a temperature of about -77, and a tint of about 41. A
    // stronger cast stops at ±100 and is only partly removed.
    temperature = std::clamp((nB - nR) / 0.9 * 100.0, -100.0, 100.0);
    tint = std::clamp((nG - (nR + nB) / 2.0) / 0.3 * 100.0, -100.0, 100.0);
}

} // namespace brevo::develop
