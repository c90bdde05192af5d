// A fill's light brought to the picture's around its outline. A fill takes its
// texture from other places and their light with it: in water lit more
// brightly a little way off, a removal is a disc a shade lighter than the
// water around it, its outline showing.
#include "detail/colormath.h"
#include "detail/healwork.h"
#include "detail/holefield.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brevo::heal::detail
{

namespace
{

// The correction is worked out on cells, this many to a hole's thickness (its
// area over its outline: a disc's half radius), and each cell takes it from
// the outline within this many cells.
constexpr int kCellsAcross = 6;
constexpr int kToneReach = 16;
// Cells larger than that where the hole's box would hold more than this many
// (a long diagonal stroke across the picture is thick, its box the picture).
constexpr double kMostCells = 65536;
// Two tones this far apart (sRGB-encoded) share a correction half as much: each
// side of an edge through the hole takes its own side's.
constexpr float kToneApart = 0.08f;
// A hole whose area over its outline is this many pixels (a disc's half
// radius) or fewer is left as filled; one twice as thick is corrected in full.
constexpr float kThinHole = 8.0f;
// Pixels of the fill taken from places this many cells apart share a
// correction half as much: each piece taken from one place has that place's
// light.
constexpr float kMovedApart = 2.0f;
// The fill's tone and the picture's across the outline this far apart count
// half, and farther apart hardly at all: an edge the outline runs along, not
// the fill's light.
constexpr float kToneAlike = 0.08f;
// How much a cell holds to its own light, as a sample of a cell's pixels about
// three cells off saying there is nothing to correct: a cell with only edges
// of the outline near it keeps its light.
constexpr double kDoubt = 0.1;

struct ToneCell {
    float fill[3] = {};  // the fill's tone, sRGB-encoded
    float moved[2] = {}; // how far its pixels were taken from, x and y
    float fillCount = 0;
    float outer[3] = {}; // the picture's
    float outerCount = 0;
    float add[3] = {}; // the correction
    bool set = false;
};

// Where the outline says how far the fill's light is off.
struct OutlineSample {
    float weight = 0;
    float add[3] = {}, tone[3] = {}, moved[2] = {};
};

// A hole's box small enough works its cells on one thread.
void overCells(const LightCells& grid, const RowBody& body)
{
    if (static_cast<size_t>(grid.box.width()) * grid.box.height() < kSerialPixels)
        body(0, grid.gh);
    else
        parallelRows(grid.gh, body);
}

// Each cell's fill, and its pixels of the picture.
std::vector<ToneCell> gatheredCells(const FillField& field, const std::vector<std::uint8_t>& mask,
                                    const LightCells& grid)
{
    const int w = field.width;
    const int cell = grid.cell, gw = grid.gw;
    const Rect& box = grid.box;
    std::vector<ToneCell> cells(static_cast<size_t>(gw) * grid.gh);
    const auto cellOf = [&](int x, int y) -> ToneCell& {
        return cells[static_cast<size_t>((y - box.top) / cell) * gw + (x - box.left) / cell];
    };
    const float* e = field.encoded.data();
    overCells(grid, [&](int first, int end) {
        for (int y = box.top + first * cell; y <= std::min(box.top + end * cell - 1, box.bottom);
             ++y)
            for (int x = box.left; x <= box.right; ++x) {
                const size_t p = static_cast<size_t>(y) * w + x;
                ToneCell& at = cellOf(x, y);
                const float* v = e + p * 3;
                if (!mask[p]) {
                    for (int c = 0; c < 3; ++c)
                        at.outer[c] += v[c];
                    ++at.outerCount;
                    continue;
                }
                // A pixel with no match of its own, by the level's edge or in
                // a hole with nothing to take from, says nothing of where its
                // light came from.
                const int s = field.match[p];
                if (s < 0) continue;
                for (int c = 0; c < 3; ++c)
                    at.fill[c] += v[c];
                at.moved[0] += static_cast<float>(s % w - x);
                at.moved[1] += static_cast<float>(s / w - y);
                ++at.fillCount;
            }
    });
    return cells;
}

// The cells by the outline that say something, and per cell its sample's
// place among them, or -1.
struct Outline {
    std::vector<OutlineSample> samples;
    std::vector<int> sampleOf;
};

// Each cell by the outline, with its neighbours, says how far the fill's
// light is from the picture's there.
Outline outlineOf(const std::vector<ToneCell>& cells, int gw, int gh)
{
    Outline outline{{}, std::vector<int>(cells.size(), -1)};
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            const ToneCell& own = cells[static_cast<size_t>(j) * gw + i];
            if (own.outerCount <= 0 && own.fillCount <= 0) continue;
            double outer[3] = {}, inner[3] = {}, moved[2] = {}, on = 0, in = 0;
            for (int nj = std::max(j - 1, 0); nj <= std::min(j + 1, gh - 1); ++nj)
                for (int ni = std::max(i - 1, 0); ni <= std::min(i + 1, gw - 1); ++ni) {
                    const ToneCell& o = cells[static_cast<size_t>(nj) * gw + ni];
                    for (int c = 0; c < 3; ++c) {
                        outer[c] += o.outer[c];
                        inner[c] += o.fill[c];
                    }
                    moved[0] += o.moved[0];
                    moved[1] += o.moved[1];
                    on += o.outerCount;
                    in += o.fillCount;
                }
            if (on <= 0 || in <= 0) continue;
            OutlineSample s;
            double apart = 0;
            for (int c = 0; c < 3; ++c) {
                s.tone[c] = static_cast<float>(inner[c] / in);
                s.add[c] = static_cast<float>(outer[c] / on - inner[c] / in);
                apart += s.add[c] * s.add[c];
            }
            s.moved[0] = static_cast<float>(moved[0] / in);
            s.moved[1] = static_cast<float>(moved[1] / in);
            // Tones far apart across the outline are an edge it runs along,
            // not the fill's light.
            const double q = apart / (kToneAlike * kToneAlike);
            s.weight = static_cast<float>((own.outerCount + own.fillCount) / (1.0 + q * q));
            outline.sampleOf[static_cast<size_t>(j) * gw + i] =
                static_cast<int>(outline.samples.size());
            outline.samples.push_back(s);
        }
    return outline;
}

// The correction of one cell of the hole: the outline's near it, the nearer,
// the more alike in tone and the nearer the place its pixels were taken from,
// the more.
void correctionOf(ToneCell& c, int i, int j, const Outline& outline, const LightCells& grid)
{
    const int gw = grid.gw, gh = grid.gh;
    const float toneApart = 1.0f / (kToneApart * kToneApart);
    const float movedApart = 1.0f / (kMovedApart * kMovedApart * grid.cell * grid.cell);
    float tone[3];
    for (int k = 0; k < 3; ++k)
        tone[k] = c.fill[k] / c.fillCount;
    const float mx = c.moved[0] / c.fillCount, my = c.moved[1] / c.fillCount;
    double sum[3] = {}, weight = kDoubt * grid.cell * grid.cell;
    // Deep inside a hole much thicker than its mean, as a blob with a thin
    // tail, the reach grows until the outline is in it.
    int seen = 0;
    for (int reach = kToneReach; seen == 0; reach *= 2) {
        for (int nj = std::max(j - reach, 0); nj <= std::min(j + reach, gh - 1); ++nj)
            for (int ni = std::max(i - reach, 0); ni <= std::min(i + reach, gw - 1); ++ni) {
                const int at = outline.sampleOf[static_cast<size_t>(nj) * gw + ni];
                if (at < 0) continue;
                const OutlineSample& s = outline.samples[static_cast<size_t>(at)];
                const float dx = static_cast<float>(ni - i), dy = static_cast<float>(nj - j);
                const float a = tone[0] - s.tone[0], b = tone[1] - s.tone[1],
                            d = tone[2] - s.tone[2];
                const float ox = mx - s.moved[0], oy = my - s.moved[1];
                const double g = s.weight / ((dx * dx + dy * dy + 0.25f) *
                                             (1.0f + (a * a + b * b + d * d) * toneApart) *
                                             (1.0f + (ox * ox + oy * oy) * movedApart));
                for (int k = 0; k < 3; ++k)
                    sum[k] += g * s.add[k];
                weight += g;
                ++seen;
            }
        if (reach >= std::max(gw, gh)) break;
    }
    for (int k = 0; k < 3; ++k)
        c.add[k] = static_cast<float>(sum[k] / weight);
    c.set = true;
}

// The cells with every cell of the hole's correction set.
std::vector<ToneCell> correctedCells(std::vector<ToneCell> cells, const Outline& outline,
                                     const LightCells& grid)
{
    overCells(grid, [&](int first, int end) {
        for (int j = first; j < end; ++j)
            for (int i = 0; i < grid.gw; ++i) {
                ToneCell& c = cells[static_cast<size_t>(j) * grid.gw + i];
                if (c.fillCount > 0) correctionOf(c, i, j, outline, grid);
            }
    });
    return cells;
}

// Cells beside the hole take their neighbours' in it, for the bilinear
// samples at its edge.
std::vector<std::array<float, 3>> spreadCorrections(const std::vector<ToneCell>& cells, int gw,
                                                    int gh)
{
    std::vector<std::array<float, 3>> spread(cells.size());
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            const size_t at = static_cast<size_t>(j) * gw + i;
            if (cells[at].set) {
                std::copy_n(cells[at].add, 3, spread[at].begin());
                continue;
            }
            float sum[3] = {};
            int n = 0;
            for (int nj = std::max(j - 1, 0); nj <= std::min(j + 1, gh - 1); ++nj)
                for (int ni = std::max(i - 1, 0); ni <= std::min(i + 1, gw - 1); ++ni) {
                    const ToneCell& o = cells[static_cast<size_t>(nj) * gw + ni];
                    if (!o.set) continue;
                    for (int k = 0; k < 3; ++k)
                        sum[k] += o.add[k];
                    ++n;
                }
            for (int k = 0; k < 3; ++k)
                spread[at][k] = n > 0 ? sum[k] / static_cast<float>(n) : 0.0f;
        }
    return spread;
}

// The hole's pixels of field's encoded fill with the cells' corrections
// sampled bilinearly, strength of them.
void addCorrections(FillField& field, const std::vector<std::uint8_t>& mask, const Rect& hole,
                    size_t holes, const LightCells& grid,
                    const std::vector<std::array<float, 3>>& spread, float strength)
{
    const int w = field.width, gw = grid.gw;
    float* e = field.encoded.data();
    const RowBody write = [&](int first, int end) {
        for (int y = hole.top + first; y < hole.top + end; ++y) {
            const Tap& r = grid.rows[static_cast<size_t>(y)];
            const std::array<float, 3>* upper = spread.data() + static_cast<size_t>(r.a) * gw;
            const std::array<float, 3>* lower = spread.data() + static_cast<size_t>(r.b) * gw;
            const size_t row = static_cast<size_t>(y) * w;
            for (int x = hole.left; x <= hole.right; ++x) {
                if (!mask[row + x]) continue;
                const Tap& c = grid.columns[static_cast<size_t>(x)];
                float* o = e + (row + x) * 3;
                for (int k = 0; k < 3; ++k) {
                    const float top = upper[c.a][k] + (upper[c.b][k] - upper[c.a][k]) * c.t;
                    const float bottom = lower[c.a][k] + (lower[c.b][k] - lower[c.a][k]) * c.t;
                    // Never beyond the range the picture's values hold.
                    o[k] = std::clamp(o[k] + strength * (top + (bottom - top) * r.t), 0.0f,
                                      std::max(o[k], 1.0f));
                }
            }
        }
    };
    if (holes * 8 < kSerialPixels)
        write(0, hole.height());
    else
        parallelRows(hole.height(), write);
}

// The tone part: field's encoded fill brought to the picture's light round
// the outline, in place; false when nothing was.
bool evenAtOutline(FillField& field, const std::vector<std::uint8_t>& mask, const Rect& hole,
                   size_t holes, const LightCells& grid, float strength)
{
    const std::vector<ToneCell> cells = gatheredCells(field, mask, grid);
    const Outline outline = outlineOf(cells, grid.gw, grid.gh);
    if (outline.samples.empty()) return false;
    const std::vector<ToneCell> corrected = correctedCells(cells, outline, grid);
    addCorrections(field, mask, hole, holes, grid, spreadCorrections(corrected, grid.gw, grid.gh),
                   strength);
    return true;
}

} // namespace

bool evenLight(ImageBuffer& image, const std::vector<std::uint8_t>& mask, FillField& field)
{
    const int w = field.width, h = field.height;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (w < 1 || h < 1 || image.width != w || image.height != h || mask.size() != count ||
        field.match.size() != count || field.encoded.size() != count * 3)
        return false;
    size_t holes = 0;
    const Rect hole = holeBox(mask, w, h, &holes);
    if (holes == 0 || holes == count) return false;
    // A hole a few patches thick takes its light from the patches across its
    // outline already; the correction comes in as it grows thicker.
    const float thickness = holeThickness(mask, w, h, hole, holes);
    const float strength = std::clamp((thickness - kThinHole) / kThinHole, 0.0f, 1.0f);
    if (strength <= 0.0f) return false;
    const int cell =
        std::max({1, static_cast<int>(std::ceil(thickness / kCellsAcross)),
                  static_cast<int>(std::ceil(
                      std::sqrt(static_cast<double>(hole.width()) * hole.height() / kMostCells)))});

    LightCells grid;
    grid.cell = cell;
    grid.box =
        clippedTo({hole.left - cell, hole.top - cell, hole.right + cell, hole.bottom + cell}, w, h);
    grid.gw = (grid.box.width() + cell - 1) / cell;
    grid.gh = (grid.box.height() + cell - 1) / cell;
    grid.columns = bilinearTaps(1.0 / cell, grid.box.left, w, grid.gw);
    grid.rows = bilinearTaps(1.0 / cell, grid.box.top, h, grid.gh);
    const bool toned = evenAtOutline(field, mask, hole, holes, grid, strength);
    // The fill's own values stay, to the bit, where neither part changed them.
    if (!evenSeams(field, mask, hole, grid, strength) && !toned) return false;

    float* e = field.encoded.data();
    overRows(hole.width(), hole.height(), [&](int first, int end) {
        std::vector<float> line(static_cast<size_t>(hole.width()) * 3);
        for (int y = hole.top + first; y < hole.top + end; ++y) {
            const size_t row = static_cast<size_t>(y) * w + hole.left;
            std::copy_n(e + row * 3, line.size(), line.data());
            srgbDecodeTable().apply(line.data(), line.size());
            for (int x = 0; x < hole.width(); ++x)
                if (mask[row + x])
                    std::copy_n(line.data() + static_cast<size_t>(x) * 3, 3,
                                image.pixels.data() + (row + x) * 3);
        }
    });
    return true;
}

} // namespace brevo::heal::detail
