#pragma once

#include "developsettings.h"
#include "parallel.h"

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>

// The display-referred work copy that the effects stage and its frame-wide
// steps (dehaze, vignette, grain) change in place.
namespace brevo::develop
{
class EncodedColourRows;
}

namespace brevo::develop::effects
{

// Hands a large plane back for the next call to reuse: fresh memory costs a
// page fault per page when it is first written.
struct PlaneFree {
    size_t bytes = 0;
    void operator()(float* p) const;
};

struct Work {
    float* px; // three sRGB-encoded floats per pixel, values not clamped
    int width;
    int height;
    float longSide;
    unsigned threads; // hardware thread count for parallelRows

    size_t count() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
    void rows(const RowBody& body) const { parallelRows(height, body, threads); }

    // Scratch planes of one float per pixel, made on first use and kept for the
    // whole call so that later steps reuse them; large ones outlive the call
    // for the next one of the same size. Their contents are undefined.
    float* plane(int index)
    {
        if (!planes[index]) planes[index] = allocatePlane(count());
        return planes[index].get();
    }

    using Free = PlaneFree;
    using Plane = std::unique_ptr<float[], Free>;
    static Plane allocatePlane(size_t count);
    Plane planes[2];

    // Set for the first step when the work copy is still in linear light: its
    // first pass hands over each row before reading it, to be encoded, or to
    // go through the colour stage when there is one.
    bool encodeRows = false;
    const EncodedColourRows* colour = nullptr;
    // Runs what is left to do on row y before a step's first pass reads it:
    // the previous step's final pass, or the encoding.
    void startRow(int y) const;
    // Set for the last step: its final pass hands over each row as it
    // finishes it, to be turned back into linear light while still in cache.
    bool decodeRows = false;
    void finishRow(int y) const;

    // A step's final per-pixel pass, row(y), is left to the next step, whose
    // first pass runs it on each row just before reading the row, so that the
    // picture is read and written once for both; the last step runs its own,
    // handing each row to finishRow. row outlives the step that leaves it.
    using Rows = std::function<void(int y)>;
    void finalPass(Rows row);
    Rows left = nullptr;   // by this step
    Rows before = nullptr; // by the step before, for startRow
};

inline float luma(const float* p)
{
    return 0.0722f * p[2] + (0.2126f * p[0] + 0.7152f * p[1]);
}

// fn(row's pixels, row's first index, row's width) for every row, rows in
// parallel, as a step's first pass: each row goes to startRow before.
template <typename Fn> void forEachRowFirst(const Work& work, const Fn& fn)
{
    work.rows([&work, &fn](int first, int end) {
        for (int y = first; y < end; ++y) {
            work.startRow(y);
            const size_t at = static_cast<size_t>(y) * work.width;
            fn(work.px + 3 * at, at, work.width);
        }
    });
}

// A step's final pass of fn(row's pixels, row's first index, row's width) on
// every row, or left to the next step; fn is kept as long as that needs it.
template <typename Fn> void finalPassOfRows(Work& work, Fn fn)
{
    work.finalPass([&work, fn = std::move(fn)](int y) {
        const size_t at = static_cast<size_t>(y) * work.width;
        fn(work.px + 3 * at, at, work.width);
    });
}

void dehaze(Work& work, float amount);
void vignette(Work& work, const DevelopSettings& recipe);
void grain(Work& work, const DevelopSettings& recipe);

} // namespace brevo::develop::effects
