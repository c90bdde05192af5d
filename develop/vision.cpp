// Steps shared by subject and people detection: the picture handed to a
// backend and the masks it hands back.
#include "vision.h"

#include <algorithm>

namespace brevo::vision
{

namespace
{

// A mask counts as usable only when the buffer its format names holds exactly width × height
// values; Unsupported never matches. Check it before byteAt, which indexes without bounds checks.
bool matchesSize(const SoftMask& m)
{
    const size_t count = static_cast<size_t>(m.width) * m.height;
    return (m.format == SoftMask::Format::Bytes && m.bytes.size() == count) ||
           (m.format == SoftMask::Format::Floats && m.floats.size() == count);
}

// Sample i of a mask that matchesSize, as a byte.
std::uint8_t byteAt(const SoftMask& m, size_t i)
{
    if (m.format == SoftMask::Format::Bytes) return m.bytes[i];
    const float f = m.floats[i];
    // NaN fails both of clamp's comparisons; it counts as 0.
    const float v = f == f ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
    // Adding a half rounds to nearest: 0.5 gives 128.0 and so 128, while 1.0 gives 255.5, which
    // truncates to 255 and still fits the byte.
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

} // namespace

QImage preparePicture(const QImage& picture)
{
    if (picture.isNull()) return {};
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB888);
    // Transparent parts over white, as the engine lays them when it loads a
    // photograph: detection looks at what the photographer sees.
    const QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
    QImage out(picture.size(), QImage::Format_RGB888);
    if (straight.isNull() || out.isNull()) return {};
    for (int y = 0; y < out.height(); ++y) {
        // Format_ARGB32 holds colour that is not premultiplied, so the blend below applies alpha
        // exactly once.
        const auto* in = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        // Fetched anew for each row because QImage pads rows to four bytes: five RGB pixels fill
        // 15 bytes of a 16-byte row.
        uchar* line = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            // The 127 rounds the division by 255. Black at alpha 128 gives (0 + 255 * 127 + 127) /
            // 255 = 127; alpha 0 gives white whatever the colour.
            for (const int value : {qRed(in[x]), qGreen(in[x]), qBlue(in[x])})
                *line++ = uchar((value * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return out;
}

QImage greyOfSize(const QImage& picture, QSize size)
{
    if (picture.isNull()) return {};
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (grey.size() == size) return grey;
    // Smooth scaling may hand back another format.
    return grey.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}

QImage maskPicture(const SoftMask& mask, QSize size)
{
    if (size.isEmpty()) return {};
    if (mask.isNull()) {
        QImage black(size, QImage::Format_Grayscale8);
        black.fill(0);
        return black;
    }
    QImage grey(mask.width, mask.height, QImage::Format_Grayscale8);
    if (grey.isNull()) return {};
    // A new QImage is uninitialised, so this fill is what makes a mask that fails matchesSize come
    // out black.
    grey.fill(0);
    if (matchesSize(mask)) {
        for (int y = 0; y < mask.height; ++y) {
            uchar* line = grey.scanLine(y);
            // Mask rows are packed without padding, unlike the picture's, so the two offsets are
            // worked out separately.
            const size_t row = static_cast<size_t>(y) * mask.width;
            for (int x = 0; x < mask.width; ++x)
                line[x] = byteAt(mask, row + x);
        }
    }
    return greyOfSize(grey, size);
}

QList<QImage> instancePictures(const Instances& instances, QSize size)
{
    // Sorts a copy, since the caller's instances are const.
    QList<int> numbers = instances.numbers;
    std::sort(numbers.begin(), numbers.end());
    QList<QImage> out;
    for (int number : numbers) {
        const auto mask = instances.masks.find(number);
        // Skipped instances leave no gap: with numbers 1, 2, 3 and a null mask for 2, the second
        // picture belongs to 3.
        if (mask == instances.masks.end() || mask->second.isNull()) continue;
        out.append(maskPicture(mask->second, size));
    }
    return out;
}

SoftMask combined(const Instances& instances, const QList<int>& numbers)
{
    SoftMask out;
    for (int number : numbers) {
        const auto found = instances.masks.find(number);
        if (found == instances.masks.end() || found->second.isNull()) continue;
        const SoftMask& m = found->second;
        // The first mask that is not null fixes the result's size, and the result starts at 0
        // everywhere.
        if (out.isNull()) {
            out.width = m.width;
            out.height = m.height;
            out.bytes.assign(static_cast<size_t>(m.width) * m.height, 0);
        }
        // Masks of another size are left out, not rescaled, which keeps index i on the same pixel
        // in both buffers.
        if (m.width != out.width || m.height != out.height || !matchesSize(m)) continue;
        for (size_t i = 0; i < out.bytes.size(); ++i)
            out.bytes[i] = std::max(out.bytes[i], byteAt(m, i));
    }
    return out;
}

} // namespace brevo::vision
