/*
 * Makes JPEG files for tests in two ways and locates the scans inside a JPEG. libjpegFile gives a
 * picture to libjpeg, set up from a layout, and compress turns libjpeg's errors into a plain
 * false. flatProgressiveJpeg writes the markers and Huffman codes itself from four colours, with
 * no pixel buffer, so large dimensions cost only a few bits per block. jpegScan walks the markers
 * to the scan asked for.
 */
#include "jpegwriter.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace brevo::test
{

namespace
{

// The manager must stay the first member: libjpeg hands back a pointer to it, which failed casts
// to the whole struct.
struct Errors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

// libjpeg requires that error_exit does not return. The jump lands at the setjmp in compress,
// which must still be running.
void failed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

// An Exif segment's body holding only the orientation tag.
QByteArray exifOrientation(int orientation)
{
    // A big-endian TIFF header, then a directory at offset 8 with one entry: tag 0x0112, type
    // SHORT, count 1. The length is given because the literal holds zero bytes.
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif += char(0);
    exif += char(orientation);
    // Two zeros fill the entry's four-byte value field, and four say that no further directory
    // follows.
    return exif + QByteArray(6, '\0');
}

// Bits of entropy-coded data, 0xFF bytes stuffed.
class BitWriter
{
  public:
    // Appends the lowest bits of value, highest first: put(5, 3) adds 1, 0, 1. Zero bits add
    // nothing.
    void put(quint32 value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            m_byte = (m_byte << 1) | ((value >> i) & 1);
            if (++m_count == 8) {
                m_bytes += char(m_byte);
                if (m_byte == 0xFF) m_bytes += char(0);
                m_byte = 0;
                m_count = 0;
            }
        }
    }
    // Pads the last byte with ones, as JPEG asks: a pending 101 becomes 10111111. Meant to come
    // after the last put, since later bits would land behind the padding.
    QByteArray finished()
    {
        while (m_count != 0)
            put(1, 1);
        return m_bytes;
    }

  private:
    QByteArray m_bytes;
    quint32 m_byte = 0;
    int m_count = 0;
};

// The length counts its own two bytes, so a body may hold at most 65533. A scan's coded data is
// not part of it and is appended separately.
QByteArray segment(int marker, const QByteArray& body)
{
    char length[2];
    qToBigEndian<quint16>(quint16(body.size() + 2), length);
    return QByteArray(1, '\xFF') + char(marker) + QByteArray(length, 2) + body;
}

} // namespace

namespace
{

// References to what libjpegFile owns, so that a long jump out of compress skips no destructor.
struct Input {
    const QImage& source;
    const JpegLayout& layout;
    std::vector<JSAMPLE>& row;
    std::vector<jpeg_scan_info>& scans;
    const QByteArray& exif;
};

// False when libjpeg failed. It leaves by a long jump: this step holds no
// object of its own that would need destroying.
bool compress(jpeg_compress_struct& info, Errors& errors, const Input& in, unsigned char** out,
              unsigned long* outBytes)
{
    // Returns 0 when first called and 1 when failed jumps back, so it must precede the libjpeg
    // calls below.
    if (setjmp(errors.jump)) return false;
    const int count = in.layout.components;
    jpeg_mem_dest(&info, out, outBytes);
    info.image_width = JDIMENSION(in.source.width());
    info.image_height = JDIMENSION(in.source.height());
    info.input_components = count;
    info.in_color_space = count == 1 ? JCS_GRAYSCALE : count == 3 ? JCS_RGB : JCS_CMYK;
    // Chooses the file's colour space from the input's, so that must be set first. Four components
    // default to CMYK, and YCCK has to be asked for afterwards.
    jpeg_set_defaults(&info);
    if (count == 4) jpeg_set_colorspace(&info, in.layout.ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_set_quality(&info, in.layout.quality, TRUE);
    info.arith_code = in.layout.arithmetic ? TRUE : FALSE;
    // Must follow the colour space calls, which reset the factors. Only the first component takes
    // h and v: at 2 and 2 the others, K included, are halved both ways.
    for (int c = 0; c < count; ++c) {
        info.comp_info[c].h_samp_factor = c == 0 ? in.layout.h : 1;
        info.comp_info[c].v_samp_factor = c == 0 ? in.layout.v : 1;
    }
    info.restart_in_rows = in.layout.restartRows;
    // The custom scans count only for a progressive layout; without any, libjpeg's standard
    // progression is used.
    if (in.layout.progressive && !in.scans.empty()) {
        info.scan_info = in.scans.data();
        info.num_scans = int(in.scans.size());
    } else if (in.layout.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    // Markers belong between jpeg_start_compress and the first scanline.
    if (!in.exif.isEmpty())
        jpeg_write_marker(&info, JPEG_APP0 + 1,
                          reinterpret_cast<const JOCTET*>(in.exif.constData()),
                          unsigned(in.exif.size()));
    if (!in.layout.iccProfile.isEmpty())
        jpeg_write_icc_profile(&info,
                               reinterpret_cast<const JOCTET*>(in.layout.iccProfile.constData()),
                               unsigned(in.layout.iccProfile.size()));
    JSAMPROW rows[1] = {in.row.data()};
    while (info.next_scanline < info.image_height) {
        const uchar* line = in.source.constScanLine(int(info.next_scanline));
        if (count == 4) {
            // Widens RGB to four samples: 10, 20, 30 becomes 10, 20, 30, 255. In the inverted CMYK
            // of Adobe files, 255 means no black ink.
            for (int x = 0; x < in.source.width(); ++x) {
                std::copy_n(line + 3 * x, 3, in.row.begin() + 4 * x);
                in.row[size_t(4 * x + 3)] = 255;
            }
        } else {
            // Copies width times components bytes, leaving out the padding QImage adds to align
            // its lines.
            std::memcpy(in.row.data(), line, in.row.size());
        }
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

// Empty when libjpeg fails. Four components also start from RGB, which compress widens row by row.
QByteArray libjpegFile(const QImage& picture, const JpegLayout& layout)
{
    const int count = layout.components;
    const QImage source =
        picture.convertToFormat(count == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    std::vector<JSAMPLE> row(size_t(source.width()) * size_t(count));
    std::vector<jpeg_scan_info> scans;
    // Three passes, one scan per component in each: DC without its lowest bit, all AC
    // coefficients, then DC's lowest bit. Three components make nine scans.
    if (layout.dcScanEach) {
        for (const auto& [ss, se, ah, al] :
             {std::array{0, 0, 0, 1}, std::array{1, 63, 0, 0}, std::array{0, 0, 1, 0}})
            for (int c = 0; c < count; ++c)
                scans.push_back({1, {c, 0, 0, 0}, ss, se, ah, al});
    }
    const QByteArray exif =
        layout.orientation > 0 ? exifOrientation(layout.orientation) : QByteArray();
    jpeg_compress_struct info{};
    Errors errors;
    // The error manager must be set before jpeg_create_compress, which may already report errors.
    // jpeg_std_error installs a handler that ends the process, so failed replaces it afterwards.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failed;
    unsigned char* out = nullptr;
    unsigned long outBytes = 0;
    jpeg_create_compress(&info);
    const bool written =
        compress(info, errors, {source, layout, row, scans, exif}, &out, &outBytes);
    // Releases libjpeg's own memory but not the output buffer, which is copied and then freed
    // here.
    jpeg_destroy_compress(&info);
    const QByteArray bytes =
        written ? QByteArray(reinterpret_cast<const char*>(out), qsizetype(outBytes))
                : QByteArray();
    std::free(out);
    return bytes;
}

// The quarters run top left, top right, bottom left, bottom right, and a missing one is black.
// Sides must fit in 16 bits. The DC values go out in two scans, with an empty AC scan per
// component between them.
QByteArray flatProgressiveJpeg(QSize size, const QList<QRgb>& quarters)
{
    const int width = size.width(), height = size.height();
    // Each quarter's Y, Cb and Cr less 128: the DC coefficient at a step of 8.
    std::array<std::array<int, 3>, 4> levels{};
    for (int q = 0; q < 4; ++q) {
        const double r = qRed(quarters.value(q)), g = qGreen(quarters.value(q)),
                     b = qBlue(quarters.value(q));
        // Pure red gives -52, -43 and 128.
        levels[q] = {int(std::lround(0.299 * r + 0.587 * g + 0.114 * b)) - 128,
                     int(std::lround(-0.16874 * r - 0.33126 * g + 0.5 * b)),
                     int(std::lround(0.5 * r - 0.41869 * g - 0.08131 * b))};
    }
    const int mcusWide = (width + 15) / 16, mcusHigh = (height + 15) / 16;
    // The coefficient of a component's block (sampled 2 × 2 or 1 × 1) by the
    // quarter its middle lies in.
    const auto coefficient = [&](int c, int bx, int by) {
        // A chroma block spans 16 pixels a side, a luma block 8. At width 100, luma block 6 has
        // its middle at 52 and falls right, while chroma block 2 has its middle at 40 and falls
        // left.
        const int scale = c == 0 ? 1 : 2;
        const int x = (8 * bx + 4) * scale, y = (8 * by + 4) * scale;
        return levels[(x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0)][size_t(c)];
    };
    // The MCUs' blocks in order: four of Y, one of Cb, one of Cr.
    const auto eachBlock = [&](auto&& visit) {
        // Both DC scans use this order, so the refining bits meet their own blocks. It includes
        // blocks that only pad the last MCUs.
        for (int my = 0; my < mcusHigh; ++my)
            for (int mx = 0; mx < mcusWide; ++mx) {
                for (int i = 0; i < 4; ++i)
                    visit(0, 2 * mx + i % 2, 2 * my + i / 2);
                visit(1, mx, my);
                visit(2, mx, my);
            }
    };

    QByteArray jpeg("\xFF\xD8", 2);
    // One quantization table, number 0, with all 64 steps at 8; the three components share it.
    jpeg += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x08'));
    // Eight bits per sample, height before width, then the components: the first sampled 2 × 2,
    // the others 1 × 1.
    QByteArray frame(1, '\x08');
    char sides[4];
    qToBigEndian<quint16>(quint16(height), sides);
    qToBigEndian<quint16>(quint16(width), sides + 2);
    frame += QByteArray(sides, 4) + QByteArray("\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00", 10);
    jpeg += segment(0xC2, frame);
    // DC categories: 0 in one bit, 1 to 11 in five. AC: the fifteen runs of
    // empty blocks in four bits each.
    QByteArray tables(1, '\x00');
    // Counts of codes by length: one of 1 bit and eleven of 5. Canonical numbering gives category
    // 0 the code 0 and categories 1 to 11 the codes 16 to 26.
    tables += QByteArray("\x01\x00\x00\x00\x0B", 5) + QByteArray(11, '\0');
    for (int c = 0; c <= 11; ++c)
        tables += char(c);
    tables += char(0x10);
    // Fifteen codes of 4 bits, numbered from 0, so the code for run class r is r itself.
    tables += QByteArray("\x00\x00\x00\x0F", 4) + QByteArray(12, '\0');
    for (int r = 0; r <= 14; ++r)
        tables += char(r << 4);
    jpeg += segment(0xC4, tables);

    // The DC coefficients but their lowest bit.
    BitWriter first;
    std::array<int, 3> predicted{};
    eachBlock([&](int c, int bx, int by) {
        // The shift rounds down, so the low bit sent later restores negatives too: -51 becomes -26
        // with bit 1, and 2 × -26 + 1 is -51.
        const int value = coefficient(c, bx, by) >> 1;
        const int difference = value - predicted[size_t(c)];
        predicted[size_t(c)] = value;
        int category = 0;
        for (int magnitude = std::abs(difference); magnitude > 0; magnitude >>= 1)
            ++category;
        if (category == 0) {
            first.put(0, 1);
        } else {
            first.put(16 + category - 1, 5);
            // Negative differences are stored offset: -5 has category 3 and is written as -5 + 7 =
            // 2, bits 010, while 5 is written as 101.
            first.put(quint32(difference >= 0 ? difference : difference + (1 << category) - 1),
                      category);
        }
    });
    // All three components, coefficient 0 only; the last byte says that one low bit is held back.
    jpeg += segment(0xDA, QByteArray("\x03\x01\x00\x02\x00\x03\x00\x00\x00\x01", 10));
    jpeg += first.finished();
    // No AC coefficient in any block.
    for (int c = 0; c < 3; ++c) {
        // A scan of a single component leaves out the MCU padding: at width 17, luma has 3 blocks
        // across here but 4 in the DC scans.
        const int wide = c == 0 ? (width + 7) / 8 : (width + 15) / 16;
        const int high = c == 0 ? (height + 7) / 8 : (height + 15) / 16;
        BitWriter runs;
        for (qint64 left = qint64(wide) * high; left > 0;) {
            const int run = int(std::min<qint64>(left, 32767));
            int r = 0;
            // Finds the largest r with 2^r not above run. A run of 100 gives r = 6, and the
            // remaining 36 follows in 6 bits. The cap of 32767 keeps r within the table's 14.
            while ((2 << r) <= run)
                ++r;
            runs.put(quint32(r), 4);
            runs.put(quint32(run - (1 << r)), r);
            left -= run;
        }
        jpeg +=
            segment(0xDA, QByteArray(1, '\x01') + char(c + 1) + QByteArray("\x00\x01\x3F\x00", 4));
        jpeg += runs.finished();
    }
    // The DC coefficients' lowest bit.
    BitWriter refined;
    // Refining bits are written raw, without Huffman codes.
    eachBlock([&](int c, int bx, int by) { refined.put(quint32(coefficient(c, bx, by) & 1), 1); });
    jpeg += segment(0xDA, QByteArray("\x03\x01\x00\x02\x00\x03\x00\x00\x00\x10", 10));
    jpeg += refined.finished();
    return jpeg + QByteArray("\xFF\xD9", 2);
}

// Counts scans from 0 and gives the offsets of the scan's marker, its coded data and that data's
// end. The result is default-made when there are too few scans or a segment does not start with
// 0xFF.
JpegScan jpegScan(const QByteArray& jpeg, int index)
{
    const auto at = [&jpeg](qsizetype i) { return i < jpeg.size() ? quint8(jpeg[i]) : 0; };
    for (qsizetype i = 2; i + 3 < jpeg.size();) {
        if (at(i) != 0xFF) return {};
        const int marker = at(i + 1);
        const qsizetype length = (at(i + 2) << 8) | at(i + 3);
        if (marker != 0xDA) {
            i += 2 + length;
            continue;
        }
        JpegScan scan{i, i + 2 + length, i + 2 + length};
        // Stuffed 0xFF 0x00 pairs and the restart markers 0xD0 to 0xD7 belong to the coded data,
        // so only another marker ends it.
        while (scan.end + 1 < jpeg.size() &&
               !(at(scan.end) == 0xFF && at(scan.end + 1) != 0x00 &&
                 (at(scan.end + 1) < 0xD0 || at(scan.end + 1) > 0xD7)))
            ++scan.end;
        if (index-- == 0) return scan;
        i = scan.end;
    }
    return {};
}

} // namespace brevo::test
