#pragma once

#include <QImage>

#include <vector>

namespace brevo
{

// A picture in linear light with sRGB primaries: three floats per pixel,
// row-major. Values may leave 0 … 1 between stages; only toImage clamps.
// A buffer without pixels stands for no picture.
struct ImageBuffer {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;

    ImageBuffer() = default;
    // Black picture; nothing is allocated when a side is 0.
    ImageBuffer(int width, int height);

    // The picture in linear light from its own colour space (sRGB when it has
    // none); transparent parts are laid over white, as a viewer shows them.
    // Throws std::bad_alloc, on the calling thread, when the floats or the
    // rows being converted do not fit in memory.
    static ImageBuffer fromImage(const QImage& image);
    // 8 bits per channel, or 16 when deep; tagged as sRGB.
    QImage toImage(bool deep) const;
    // Box-reduced copy whose sides do not exceed maxSide; never enlarged.
    ImageBuffer scaledToFit(int maxSide) const;
    // The size scaledToFit gives.
    QSize sizeToFit(int maxSide) const;
    // Pixel (i, j) of the box reduction of this buffer to w2 × h2 pixels, as
    // scaledToFit gives it.
    void reducedPixel(int w2, int h2, int i, int j, float* out) const;
    // Bilinear sample at pixel-index coordinates; outside points repeat the edge.
    void sample(double x, double y, float* out) const;
};

namespace memory
{
constexpr size_t kHugePage = size_t(2) << 20;
// Asks for the whole huge pages inside [start, start + bytes) to be backed by
// huge pages where the system offers them: fresh memory otherwise costs one
// page fault per 4 KB when it is first written.
void adviseHugePages(void* start, size_t bytes);
} // namespace memory

} // namespace brevo
