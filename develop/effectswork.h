#pragma once

#include "developsettings.h"
#include "parallel.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

// The display-referred work copy that the effects stage and its frame-wide
// steps (dehaze, vignette, grain) change in place.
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
    // first pass hands over each row before reading it, to be encoded.
    bool encodeRows = false;
    void startRow(int y) const;
    // Set for the last step: its final pass hands over each row as it
    // finishes it, to be turned back into linear light while still in cache.
    bool decodeRows = false;
    void finishRow(int y) const;

    // Set by the vignette when grain, the step after it, is to do its work on
    // each row in grain's own pass.
    bool vignetteLeft = false;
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

// The same for a step's final pass: each row, once done, goes to finishRow.
template <typename Fn> void forEachRowLast(const Work& work, const Fn& fn)
{
    work.rows([&work, &fn](int first, int end) {
        for (int y = first; y < end; ++y) {
            const size_t at = static_cast<size_t>(y) * work.width;
            fn(work.px + 3 * at, at, work.width);
            work.finishRow(y);
        }
    });
}

void dehaze(Work& work, float amount);
void vignette(Work& work, const DevelopSettings& recipe);
void grain(Work& work, const DevelopSettings& recipe);

} // namespace brevo::develop::effects
