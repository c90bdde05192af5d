#pragma once

#include <QByteArray>
#include <QImage>

namespace brevo::test
{

// How libpng is to write a picture.
struct PngLayout {
    // 8 or 16 bits a sample.
    int bits = 8;
    bool alpha = false;
    // The picture's colours as a palette of at most 256, 8 bits an index.
    bool palette = false;
    bool interlaced = false;
    // The most bytes of deflated data an IDAT chunk holds.
    int idatBytes = 8192;
};

// The picture as libpng writes it; empty when it cannot.
QByteArray libpngFile(const QImage& picture, const PngLayout& layout = {});

} // namespace brevo::test
