/*
 * Encodes a picture as PNG in memory. libpngFile converts the picture to the pixel format that
 * fits the layout, collects a pointer to each row and hands these to write, which sets up the
 * header and transforms and drives libpng. libpng passes its output to append, which extends the
 * byte array libpngFile returns. A palette takes precedence over alpha and bit depth.
 */
#include "pngwriter.h"

#include <QColor>
#include <QList>
#include <QRgb>

#include <png.h>

#include <vector>

namespace brevo::test
{

namespace
{

void append(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// Nothing needs flushing in memory, but with a null function libpng would fall back on its
// default, which treats the io pointer as a C FILE.
void flushed(png_structp) {}

// libpng leaves by a long jump on failure: this step holds no object of its
// own that would need destroying.
bool write(png_structp png, png_infop info, const QImage& picture, const PngLayout& layout,
           const std::vector<png_bytep>& rows, const std::vector<png_color>& palette)
{
    if (setjmp(png_jmpbuf(png))) return false;
    const int type = layout.palette ? PNG_COLOR_TYPE_PALETTE
                     : layout.alpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                    : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()),
                 layout.palette ? 8 : layout.bits, type,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.palette) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // libpng cuts IDAT chunks at the size of this buffer, so it is set before any image data is
    // written.
    png_set_compression_buffer_size(png, size_t(layout.idatBytes));
    png_write_info(png, info);
    // 16-bit samples are stored most significant byte first; RGBX64 keeps a
    // filler that RGB drops.
    if (layout.bits == 16 && !layout.palette && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) png_set_swap(png);
    // A pixel has four 16-bit samples in memory but three in the file, so 8 bytes become 6.
    if (layout.bits == 16 && !layout.alpha && !layout.palette)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    return true;
}

} // namespace

QByteArray libpngFile(const QImage& picture, const PngLayout& layout)
{
    // Rows in the order and depth the layout stores them.
    QImage rows;
    std::vector<png_color> palette;
    if (layout.palette) {
        rows = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        for (const QRgb c : rows.colorTable())
            palette.push_back({png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
    } else if (layout.bits == 16) {
        rows =
            picture.convertToFormat(layout.alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    } else {
        rows =
            picture.convertToFormat(layout.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    }
    if (rows.isNull() || (layout.palette && palette.empty())) return {};
    std::vector<png_bytep> pointers;
    // The pointers lead into the pixels of rows, which must stay alive and unchanged until write
    // returns.
    for (int y = 0; y < rows.height(); ++y)
        pointers.push_back(const_cast<png_bytep>(rows.constScanLine(y)));
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, flushed);
    const bool written = info && write(png, info, rows, layout, pointers, palette);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // A failure midway leaves a partial file in out, which is dropped.
    return written ? out : QByteArray();
}

} // namespace brevo::test
