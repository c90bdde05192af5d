#pragma once

// The bilateral filter of the luminance noise reduction, one row at a time.
namespace brevo::develop
{

struct BilateralWeights {
    int radius;          // the window is 2 · radius + 1 square
    const float* kernel; // spatial weights of the window, row by row
    const float* table;  // range weight by int(d² · scale), 1032 entries; 0 from 1024 on
    float scale;
    float cap; // differences are capped here, which keeps the index in the table
};

// out[x] = the weighted mean of the window around x; rows[i] is the row at
// window row i, rows[radius] the centre one; columns outside repeat the ends.
// Every pixel adds its neighbours in window order, so the result does not
// depend on the instruction set that computes it.
void bilateralRow(const float* const* rows, int width, const BilateralWeights& weights, float* out);

} // namespace brevo::develop
