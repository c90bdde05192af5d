#pragma once

#include <png.h>

class QFile;

// PNG files read through libpng from an open file. On damaged data libpng
// leaves by a long jump to the caller's setjmp (png_jmpbuf); its warnings
// are dropped.
namespace brevo::png
{

struct Reading {
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit Reading(QFile& file);
    ~Reading();
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    // False when libpng could not make its structures.
    bool isValid() const { return png && info; }
};

// What a picture's header says of its rows.
struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
};
// The header read, up to the picture data; false when libpng fails on it.
bool readHeader(png_structp png, png_infop info, Header& header);

// The rows and columns of one of the passes a picture's rows come in: seven
// pictures of their own when interlaced, else one of all the rows.
struct Pass {
    png_uint_32 rows = 0;
    png_uint_32 columns = 0;
};
constexpr int passCount(bool interlaced)
{
    return interlaced ? 7 : 1;
}
Pass passOf(png_uint_32 width, png_uint_32 height, bool interlaced, int pass);

} // namespace brevo::png
