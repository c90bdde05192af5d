#include "detail/pngwhole.h"

#include "pngreading.h"

#include <QFile>

#include <new>
#include <vector>

namespace brevo::png
{

namespace
{

// The rows as stored, an interlaced picture's pass by pass, each into the
// one row; then the chunks after them. libpng leaves by a long jump on
// damaged data: this step holds no object of its own that would need
// destroying.
bool readRows(png_structp png, const Header& header, png_bytep row)
{
    if (setjmp(png_jmpbuf(png))) return false;
    for (int pass = 0; pass < passCount(header.interlaced); ++pass) {
        const Pass p = passOf(header.width, header.height, header.interlaced, pass);
        for (png_uint_32 r = 0; p.columns > 0 && r < p.rows; ++r)
            png_read_row(png, row, nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

std::optional<bool> decodesWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const Reading reading(file);
    if (!reading.isValid()) return std::nullopt;
    Header header;
    if (!readHeader(reading.png, reading.info, header)) return false;
    try {
        std::vector<png_byte> row(png_get_rowbytes(reading.png, reading.info));
        return readRows(reading.png, header, row.data());
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace brevo::png
