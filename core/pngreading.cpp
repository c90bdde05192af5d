/*
 * Reads PNG data from a QFile through libpng and turns its errors into a plain false. The file is
 * kept by pointer, so it must outlive the Reading. A short read or damaged data ends in failed,
 * which jumps to the latest setjmp; readHeader's is dead once it returns, so a caller reading rows
 * sets its own.
 */
#include "pngreading.h"

#include <QFile>

namespace brevo::png
{

namespace
{

void readBytes(png_structp png, png_bytep data, size_t length)
{
    auto* file = static_cast<QFile*>(png_get_io_ptr(png));
    if (file->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends early");
}

void failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warned(png_structp, png_const_charp) {}

} // namespace

Reading::Reading(QFile& file)
    : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, warned))
{
    if (!png) return;
    info = png_create_info_struct(png);
    png_set_read_fn(png, &file, readBytes);
}

Reading::~Reading()
{
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
}

// libpng leaves by a long jump on damaged data: this step holds no object of
// its own that would need destroying.
bool readHeader(png_structp png, png_infop info, Header& header)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
}

Pass passOf(png_uint_32 width, png_uint_32 height, bool interlaced, int pass)
{
    if (!interlaced) return {height, width};
    // A 1 by 1 picture gives {1, 1} for pass 0 but {1, 0} for pass 1, which starts at column 4.
    return {PNG_PASS_ROWS(height, pass), PNG_PASS_COLS(width, pass)};
}

} // namespace brevo::png
