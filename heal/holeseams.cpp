// Where two pieces of a fill taken from places apart meet inside the hole,
// each keeps the light of its own place: in water lit a shade more brightly a
// little way off, the fill shows straight seams between bands of light. At
// each such meeting the fill's change across it, less the change each piece's
// own place makes there, is a step of light; a correction even within each
// piece and nothing at the outline takes the steps away.
#include "detail/healwork.h"
#include "detail/holefield.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace brevo::heal::detail
{

namespace
{

// Light is told from texture by the mean of a patch this many pixels either
// side of its centre.
constexpr int kHalf = 3;
constexpr float kPatchPixels = (2 * kHalf + 1) * (2 * kHalf + 1);
// The fill's vote blends the pieces this many pixels either side of where
// they meet: the light either side is measured beyond.
constexpr int kGap = 3;
// A step this long (sRGB-encoded, the three channels' length) counts half,
// and a longer one hardly at all: it is an edge one piece has where the other
// has none, not its light.
constexpr float kToneAlike = 0.15f;
// Likewise a step of colour this large: light changes all three alike, and
// pieces of different colour meet where one thing meets another, as a
// field's edge.
constexpr float kHueAlike = 0.05f;
// How much a cell holds to its light, against one step to a neighbour: a part
// of the hole cut off from the outline, by the picture's edge, stays put.
constexpr double kHold = 1e-3;
// A hole whose box holds more pixels is left as filled: so large a fill is
// made of many pieces whose seams the outline's correction spreads over.
constexpr size_t kMostPixels = size_t(1) << 21;
// Nor is one on a level larger than this, the patches' means of which would
// take as much room again as the level.
constexpr size_t kMostLevel = size_t(1) << 23;
// Rounds of pixel by pixel relaxation after the cells, for steps sharper than
// a cell.
constexpr int kSharpenRounds = 16;
constexpr float kOverRelax = 1.6f;
// A pass over the hole here costs about this many times a plain pass over
// its pixels: worth every thread on a smaller hole.
constexpr int kHeavy = 16;

using Tone = std::array<double, 3>;

// Least squares over the cells not held: each step to its right and lower
// neighbour as asked (right, below), the held cells at none; conjugate
// gradients, for the three channels at once.
std::vector<Tone> solveCells(int gw, int gh, const std::vector<std::uint8_t>& free,
                             const std::vector<Tone>& right, const std::vector<Tone>& below)
{
    const size_t cells = static_cast<size_t>(gw) * gh;
    std::vector<Tone> x(cells), res(cells), dir(cells), img(cells);
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            const size_t k = static_cast<size_t>(j) * gw + i;
            if (!free[k]) continue;
            for (int c = 0; c < 3; ++c) {
                double b = 0;
                if (i + 1 < gw) b -= right[k][c];
                if (i > 0) b += right[k - 1][c];
                if (j + 1 < gh) b -= below[k][c];
                if (j > 0) b += below[k - static_cast<size_t>(gw)][c];
                res[k][c] = b;
            }
        }
    const auto apply = [&](const std::vector<Tone>& v, std::vector<Tone>& out) {
        for (int j = 0; j < gh; ++j)
            for (int i = 0; i < gw; ++i) {
                const size_t k = static_cast<size_t>(j) * gw + i;
                out[k] = {};
                if (!free[k]) continue;
                double links = kHold;
                Tone sum{};
                const auto link = [&](size_t n) {
                    links += 1;
                    if (!free[n]) return;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += v[n][c];
                };
                if (i + 1 < gw) link(k + 1);
                if (i > 0) link(k - 1);
                if (j + 1 < gh) link(k + static_cast<size_t>(gw));
                if (j > 0) link(k - static_cast<size_t>(gw));
                for (int c = 0; c < 3; ++c)
                    out[k][c] = links * v[k][c] - sum[c];
            }
    };
    const auto dot = [&](const std::vector<Tone>& a, const std::vector<Tone>& b, int c) {
        double s = 0;
        for (size_t k = 0; k < cells; ++k)
            s += a[k][c] * b[k][c];
        return s;
    };
    dir = res;
    Tone old{}, enough{};
    for (int c = 0; c < 3; ++c) {
        old[c] = dot(res, res, c);
        enough[c] = 1e-12 * std::max(old[c], 1e-12);
    }
    const int rounds = 4 * std::max(gw, gh) + 50;
    for (int round = 0; round < rounds; ++round) {
        if (old[0] <= enough[0] && old[1] <= enough[1] && old[2] <= enough[2]) break;
        apply(dir, img);
        for (int c = 0; c < 3; ++c) {
            if (old[c] <= enough[c]) continue;
            const double alpha = old[c] / std::max(dot(dir, img, c), 1e-300);
            for (size_t k = 0; k < cells; ++k) {
                x[k][c] += alpha * dir[k][c];
                res[k][c] -= alpha * img[k][c];
            }
            const double now = dot(res, res, c);
            const double beta = now / old[c];
            for (size_t k = 0; k < cells; ++k)
                dir[k][c] = res[k][c] + beta * dir[k][c];
            old[c] = now;
        }
    }
    return x;
}

// The hole within the fill's level: which pixels are in it, and where each
// of its box's pixels keeps its values in a picture of the box's size.
struct HoleView {
    const std::vector<std::uint8_t>& mask;
    const Rect& hole;
    int w, h; // the level's
    int hw, hh;

    bool inHole(int x, int y) const
    {
        return x >= hole.left && x <= hole.right && y >= hole.top && y <= hole.bottom &&
               mask[static_cast<size_t>(y) * w + x];
    }
    size_t atOf(int x, int y) const
    {
        return (static_cast<size_t>(y - hole.top) * hw + (x - hole.left)) * 3;
    }
};

// The mean of the patch about each pixel: its light without its texture.
std::vector<float> patchMeans(const FillField& field)
{
    const int w = field.width, h = field.height;
    const float* e = field.encoded.data();
    std::vector<float> means(static_cast<size_t>(w) * h * 3, 0.0f);
    overRows(w * kHeavy, h, [&](int first, int end) {
        std::vector<float> column(static_cast<size_t>(w) * 3);
        for (int y = std::max(first, kHalf); y < std::min(end, h - kHalf); ++y) {
            std::fill(column.begin(), column.end(), 0.0f);
            for (int j = -kHalf; j <= kHalf; ++j) {
                const float* v = e + static_cast<size_t>(y + j) * w * 3;
                for (size_t k = 0; k < column.size(); ++k)
                    column[k] += v[k];
            }
            float* m = means.data() + static_cast<size_t>(y) * w * 3;
            for (int x = kHalf; x < w - kHalf; ++x)
                for (int c = 0; c < 3; ++c) {
                    float sum = 0;
                    for (int i = -kHalf; i <= kHalf; ++i)
                        sum += column[static_cast<size_t>(x + i) * 3 + c];
                    m[static_cast<size_t>(x) * 3 + c] = sum / kPatchPixels;
                }
        }
    });
    return means;
}

// The patch means of a level w × h.
struct Means {
    const std::vector<float>& values;
    int w, h;

    bool at(int x, int y, float* m) const
    {
        if (x - kHalf < 0 || y - kHalf < 0 || x + kHalf >= w || y + kHalf >= h) return false;
        std::copy_n(values.data() + (static_cast<size_t>(y) * w + x) * 3, 3, m);
        return true;
    }
    // How much the light changes from the patch just before the meeting of
    // (x, y) and its neighbour dx or dy on to the patch just after it.
    bool change(int x, int y, int dx, int dy, float* g) const
    {
        float before[3], after[3];
        if (!at(x - dx * (kHalf + kGap), y - dy * (kHalf + kGap), before) ||
            !at(x + dx * (kHalf + kGap + 1), y + dy * (kHalf + kGap + 1), after))
            return false;
        for (int c = 0; c < 3; ++c)
            g[c] = after[c] - before[c];
        return true;
    }
};

// How much more the fill is to change by from masked p to its neighbour q, dx
// or dy on, where the two were taken from places apart: what the places
// change by there, less what the fill does. Nothing within a piece, or where
// either was taken from nowhere.
bool stepAt(const HoleView& view, const FillField& field, const Means& means, int x, int y, int dx,
            int dy, float* r)
{
    const int w = view.w;
    const int qx = x + dx, qy = y + dy;
    if (!view.inHole(x, y) || !view.inHole(qx, qy)) return false;
    const int a = field.match[static_cast<size_t>(y) * w + x];
    const int b = field.match[static_cast<size_t>(qy) * w + qx];
    if (a < 0 || b < 0) return false;
    const int ax = a % w, ay = a / w, bx = b % w - dx, by = b / w - dy;
    if (std::max(std::abs(ax - bx), std::abs(ay - by)) <= kHalf) return false;
    float fill[3], own[3], sum[3] = {};
    if (!means.change(x, y, dx, dy, fill)) return false;
    int n = 0;
    for (const auto& [sx, sy] : {std::pair(ax, ay), std::pair(bx, by)})
        if (means.change(sx, sy, dx, dy, own)) {
            for (int c = 0; c < 3; ++c)
                sum[c] += own[c];
            ++n;
        }
    if (n == 0) return false;
    for (int c = 0; c < 3; ++c)
        r[c] = sum[c] / static_cast<float>(n) - fill[c];
    const float grey = (r[0] + r[1] + r[2]) / 3;
    float apart = 0, hue = 0;
    for (int c = 0; c < 3; ++c) {
        apart += r[c] * r[c];
        hue += (r[c] - grey) * (r[c] - grey);
    }
    const float q = apart / (kToneAlike * kToneAlike), u = hue / (kHueAlike * kHueAlike);
    for (int c = 0; c < 3; ++c)
        r[c] /= (1.0f + q * q) * (1.0f + u * u);
    return true;
}

// Every meeting's step, to the right (x) and down (y), per pixel of the
// hole's box, and where there is one.
struct Steps {
    std::vector<float> x, y;
    std::vector<std::uint8_t> meetsX, meetsY;
};

Steps stepsAtMeetings(const HoleView& view, const FillField& field)
{
    const size_t pixels = static_cast<size_t>(view.hw) * view.hh;
    const std::vector<float> values = patchMeans(field);
    const Means means{values, view.w, view.h};
    Steps s{std::vector<float>(pixels * 3, 0.0f), std::vector<float>(pixels * 3, 0.0f),
            std::vector<std::uint8_t>(pixels, 0), std::vector<std::uint8_t>(pixels, 0)};
    const Rect& hole = view.hole;
    overRows(view.hw * kHeavy, view.hh, [&](int first, int end) {
        for (int y = hole.top + first; y < hole.top + end; ++y)
            for (int x = hole.left; x <= hole.right; ++x) {
                const size_t at = view.atOf(x, y);
                s.meetsX[at / 3] = stepAt(view, field, means, x, y, 1, 0, s.x.data() + at);
                s.meetsY[at / 3] = stepAt(view, field, means, x, y, 0, 1, s.y.data() + at);
            }
    });
    return s;
}

// Meetings a patch apart or nearer see one step across their patches: each
// takes its share. Lines of size meetings, along apart, stride from line to
// line.
std::vector<float> sharedSteps(std::vector<float> r, const std::vector<std::uint8_t>& meets,
                               int along, int size, int lines, int stride)
{
    overRows(size, lines, [&](int first, int end) {
        std::vector<int> counts(static_cast<size_t>(size));
        for (int line = first; line < end; ++line) {
            const size_t start = static_cast<size_t>(line) * stride;
            for (int k = 0; k < size; ++k) {
                int n = 0;
                for (int o = std::max(k - kHalf, 0); o <= std::min(k + kHalf, size - 1); ++o)
                    n += meets[start + static_cast<size_t>(o) * along];
                counts[static_cast<size_t>(k)] = n;
            }
            for (int k = 0; k < size; ++k) {
                const size_t p = start + static_cast<size_t>(k) * along;
                if (!meets[p]) continue;
                for (int c = 0; c < 3; ++c)
                    r[p * 3 + c] /= static_cast<float>(counts[static_cast<size_t>(k)]);
            }
        }
    });
    return r;
}

// The steps from each cell to its right and lower neighbours, and the cells
// free to move: those holding any of the picture are held at no correction.
struct CellSteps {
    std::vector<std::uint8_t> free;
    std::vector<Tone> right, below;
};

// The step from one cell to the next: the mean, over the pixels of the
// first, of the steps on to the pixel a cell further on.
Tone stepBetween(const float* sums, int cell, int start, int size, int lines)
{
    Tone t{};
    for (int k = start; k <= std::min(start + 2 * cell - 2, size - 1); ++k) {
        const int weight = std::min(start + cell - 1, k) - std::max(start, k - cell + 1) + 1;
        for (int c = 0; c < 3; ++c)
            t[c] += static_cast<double>(weight) * sums[static_cast<size_t>(k) * 3 + c];
    }
    for (double& v : t)
        v /= static_cast<double>(cell) * std::max(lines, 1);
    return t;
}

CellSteps cellSteps(const HoleView& view, const LightCells& grid, const Steps& steps)
{
    const int cell = grid.cell;
    const Rect& box = grid.box;
    const int bw = box.width(), bh = box.height();
    const int gw = grid.gw, gh = grid.gh;
    const size_t cells = static_cast<size_t>(gw) * gh;
    // Per band of cell rows, each column's steps to the right summed down the
    // band; per band of cell columns, each row's steps down summed across it.
    std::vector<float> across(static_cast<size_t>(gh) * bw * 3, 0.0f);
    std::vector<float> down(static_cast<size_t>(gw) * bh * 3, 0.0f);
    CellSteps out{std::vector<std::uint8_t>(cells, 1), std::vector<Tone>(cells),
                  std::vector<Tone>(cells)};
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) {
            const int i = (x - box.left) / cell, j = (y - box.top) / cell;
            if (!view.inHole(x, y)) {
                out.free[static_cast<size_t>(j) * gw + i] = 0;
                continue;
            }
            const size_t at = view.atOf(x, y);
            float* a = across.data() + (static_cast<size_t>(j) * bw + (x - box.left)) * 3;
            float* d = down.data() + (static_cast<size_t>(i) * bh + (y - box.top)) * 3;
            for (int c = 0; c < 3; ++c) {
                a[c] += steps.x[at + c];
                d[c] += steps.y[at + c];
            }
        }
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i + 1 < gw; ++i)
            out.right[static_cast<size_t>(j) * gw + i] =
                stepBetween(across.data() + static_cast<size_t>(j) * bw * 3, cell, i * cell, bw,
                            std::min(cell, bh - j * cell));
    for (int i = 0; i < gw; ++i)
        for (int j = 0; j + 1 < gh; ++j)
            out.below[static_cast<size_t>(j) * gw + i] =
                stepBetween(down.data() + static_cast<size_t>(i) * bh * 3, cell, j * cell, bh,
                            std::min(cell, bw - i * cell));
    return out;
}

// Each pixel of the hole's correction taken from the cells', bilinearly.
std::vector<float> correctionFromCells(const HoleView& view, const LightCells& grid,
                                       const std::vector<Tone>& solved)
{
    const Rect& hole = view.hole;
    std::vector<float> delta(static_cast<size_t>(view.hw) * view.hh * 3, 0.0f);
    overRows(view.hw, view.hh, [&](int first, int end) {
        for (int y = hole.top + first; y < hole.top + end; ++y) {
            const Tap& r = grid.rows[static_cast<size_t>(y)];
            const Tone* upper = solved.data() + static_cast<size_t>(r.a) * grid.gw;
            const Tone* lower = solved.data() + static_cast<size_t>(r.b) * grid.gw;
            for (int x = hole.left; x <= hole.right; ++x) {
                if (!view.inHole(x, y)) continue;
                const Tap& c = grid.columns[static_cast<size_t>(x)];
                float* d = delta.data() + view.atOf(x, y);
                for (int k = 0; k < 3; ++k) {
                    const double top = upper[c.a][k] + (upper[c.b][k] - upper[c.a][k]) * c.t;
                    const double bottom = lower[c.a][k] + (lower[c.b][k] - lower[c.a][k]) * c.t;
                    d[k] = static_cast<float>(top + (bottom - top) * r.t);
                }
            }
        }
    });
    return delta;
}

// For the steps sharper than a cell, Gauss-Seidel over-relaxed, the pixels of
// one parity and then the other's: each takes the mean of what its neighbours
// say it should be, the picture's none.
std::vector<float> relaxed(const HoleView& view, const Steps& steps, std::vector<float> delta)
{
    const Rect& hole = view.hole;
    const auto relax = [&](int parity) {
        overRows(view.hw * kHeavy, view.hh, [&](int first, int end) {
            for (int y = hole.top + first; y < hole.top + end; ++y)
                for (int x = hole.left + ((y + parity) & 1); x <= hole.right; x += 2) {
                    if (!view.inHole(x, y)) continue;
                    const size_t at = view.atOf(x, y);
                    float sum[3] = {};
                    int n = 0;
                    // t: how much more the neighbour is to be than this pixel.
                    const auto from = [&](int nx, int ny, const float* t, float sign) {
                        if (nx < 0 || ny < 0 || nx >= view.w || ny >= view.h) return;
                        ++n;
                        if (!view.inHole(nx, ny)) return;
                        const float* d = delta.data() + view.atOf(nx, ny);
                        for (int k = 0; k < 3; ++k)
                            sum[k] += d[k] - sign * t[k];
                    };
                    from(x + 1, y, steps.x.data() + at, 1);
                    from(x, y + 1, steps.y.data() + at, 1);
                    if (view.inHole(x - 1, y))
                        from(x - 1, y, steps.x.data() + view.atOf(x - 1, y), -1);
                    else
                        from(x - 1, y, nullptr, 0);
                    if (view.inHole(x, y - 1))
                        from(x, y - 1, steps.y.data() + view.atOf(x, y - 1), -1);
                    else
                        from(x, y - 1, nullptr, 0);
                    if (n == 0) continue;
                    for (int k = 0; k < 3; ++k)
                        delta[at + k] +=
                            kOverRelax * (sum[k] / static_cast<float>(n) - delta[at + k]);
                }
        });
    };
    for (int round = 0; round < kSharpenRounds; ++round) {
        relax(0);
        relax(1);
    }
    return delta;
}

// The correction's steps spread over a patch's width, as the fill's own are
// by its vote; where pieces alternate pixel by pixel, theirs cancel.
std::vector<float> spreadOverPatch(const HoleView& view, std::vector<float> delta)
{
    const Rect& hole = view.hole;
    const int hw = view.hw, hh = view.hh;
    std::vector<float> spread(delta.size());
    for (const bool rowwise : {true, false}) {
        const std::ptrdiff_t along = rowwise ? 3 : static_cast<std::ptrdiff_t>(hw) * 3;
        const int size = rowwise ? hw : hh;
        // Beyond the box the correction is none, beyond the level there is
        // nothing to count.
        const int first = rowwise ? -hole.left : -hole.top;
        const int last = rowwise ? view.w - 1 - hole.left : view.h - 1 - hole.top;
        overRows(hw * kHeavy, hh, [&](int from, int end) {
            for (int y = from; y < end; ++y)
                for (int i = 0; i < hw; ++i) {
                    const int at = rowwise ? i : y;
                    const size_t p = (static_cast<size_t>(y) * hw + i) * 3;
                    float sum[3] = {};
                    for (int k = std::max(at - kHalf, 0); k <= std::min(at + kHalf, size - 1);
                         ++k) {
                        const float* d = delta.data() + p + (k - at) * along;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += d[c];
                    }
                    const int taps = std::min(at + kHalf, last) - std::max(at - kHalf, first) + 1;
                    for (int c = 0; c < 3; ++c)
                        spread[p + c] = sum[c] / static_cast<float>(taps);
                }
        });
        delta.swap(spread);
    }
    return delta;
}

} // namespace

bool evenSeams(FillField& field, const std::vector<std::uint8_t>& mask, const Rect& hole,
               const LightCells& grid, float strength)
{
    const int w = field.width, h = field.height;
    const HoleView view{mask, hole, w, h, hole.width(), hole.height()};
    const size_t pixels = static_cast<size_t>(view.hw) * view.hh;
    if (pixels > kMostPixels || static_cast<size_t>(w) * h > kMostLevel || grid.cell < 1)
        return false;
    Steps found = stepsAtMeetings(view, field);
    // Pieces that meet nowhere, or only where one thing meets another, leave
    // nothing to even.
    if (std::all_of(found.x.begin(), found.x.end(), [](float v) { return v == 0.0f; }) &&
        std::all_of(found.y.begin(), found.y.end(), [](float v) { return v == 0.0f; }))
        return false;
    const Steps steps{sharedSteps(std::move(found.x), found.meetsX, 1, view.hw, view.hh, view.hw),
                      sharedSteps(std::move(found.y), found.meetsY, view.hw, view.hh, view.hw, 1),
                      {},
                      {}};
    const CellSteps between = cellSteps(view, grid, steps);
    const std::vector<Tone> solved =
        solveCells(grid.gw, grid.gh, between.free, between.right, between.below);
    const std::vector<float> delta =
        spreadOverPatch(view, relaxed(view, steps, correctionFromCells(view, grid, solved)));
    float* e = field.encoded.data();
    overRows(view.hw, view.hh, [&](int first, int end) {
        for (int y = hole.top + first; y < hole.top + end; ++y)
            for (int x = hole.left; x <= hole.right; ++x) {
                if (!view.inHole(x, y)) continue;
                const float* d = delta.data() + view.atOf(x, y);
                float* o = e + (static_cast<size_t>(y) * w + x) * 3;
                // Never beyond the range the picture's values hold.
                for (int k = 0; k < 3; ++k)
                    o[k] = std::clamp(o[k] + strength * d[k], 0.0f, std::max(o[k], 1.0f));
            }
    });
    return true;
}

} // namespace brevo::heal::detail
