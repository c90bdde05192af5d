#include "rowreading.h"

#include "formats.h"
#include "pngreading.h"

#include <QColorSpace>
#include <QFile>
#include <QList>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QTransform>

// jpeglib.h names FILE without including its header.
#include <cstdio>
#include <jpeglib.h>
// After jpeglib.h, whose configuration names the arithmetic decoder's messages.
#include <jerror.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace brevo::photo
{

namespace
{

// The most one buffer of these readers holds: a band of rows, a strip or a tile.
constexpr quint64 kMostBufferBytes = quint64(64) << 20;

// Source rows, top to bottom, averaged into the reduced picture as they come:
// besides the result only one row of sums is held.
class RowReducer
{
  public:
    RowReducer(QSize source, QSize target)
        : m_source(source), m_picture(target, QImage::Format_RGBA64_Premultiplied),
          m_sums(size_t(target.width()) * 4, 0.0), m_column(size_t(source.width())),
          m_columnCount(size_t(target.width()), 0), m_filled(size_t(target.height()), false)
    {
        for (int x = 0; x < source.width(); ++x) {
            m_column[size_t(x)] = int(qint64(x) * target.width() / source.width());
            ++m_columnCount[size_t(m_column[size_t(x)])];
        }
    }

    bool isNull() const { return m_picture.isNull(); }

    // One source row of premultiplied 16-bit RGBA. Rows come in order; rows
    // left out are filled from their neighbours.
    void add(int y, const quint16* rgba)
    {
        const int row = int(qint64(y) * m_picture.height() / m_source.height());
        if (row != m_row) flush();
        m_row = row;
        ++m_rows;
        for (int x = 0; x < m_source.width(); ++x, rgba += 4) {
            double* sum = m_sums.data() + size_t(m_column[size_t(x)]) * 4;
            for (int c = 0; c < 4; ++c)
                sum[c] += rgba[c];
        }
    }

    // Null when no row came.
    QImage finish()
    {
        flush();
        const auto first = std::find(m_filled.begin(), m_filled.end(), true);
        if (first == m_filled.end()) return {};
        int last = int(first - m_filled.begin());
        for (int y = 0; y < m_picture.height(); ++y) {
            if (m_filled[size_t(y)])
                last = y;
            else
                std::copy_n(m_picture.constScanLine(last), m_picture.bytesPerLine(),
                            m_picture.scanLine(y));
        }
        return std::move(m_picture);
    }

  private:
    void flush()
    {
        if (m_rows == 0) return;
        auto* line = reinterpret_cast<quint16*>(m_picture.scanLine(m_row));
        for (size_t x = 0; x < m_columnCount.size(); ++x) {
            const double n = double(m_columnCount[x]) * m_rows;
            for (size_t c = 0; c < 4; ++c)
                line[x * 4 + c] = quint16(m_sums[x * 4 + c] / n + 0.5);
        }
        std::fill(m_sums.begin(), m_sums.end(), 0.0);
        m_filled[size_t(m_row)] = true;
        m_rows = 0;
    }

    QSize m_source;
    QImage m_picture;
    std::vector<double> m_sums;
    std::vector<int> m_column;
    std::vector<int> m_columnCount;
    std::vector<bool> m_filled;
    int m_row = 0;
    int m_rows = 0;
};

quint16 premultiplied(quint32 value, quint32 alpha)
{
    return quint16((value * alpha + 32767u) / 65535u);
}

// The picture turned by the file's orientation tag (TIFF's, as Exif's).
QImage upright(const QImage& picture, int orientation)
{
    switch (orientation) {
    case 2:
        return picture.mirrored(true, false);
    case 3:
        return picture.mirrored(true, true);
    case 4:
        return picture.mirrored(false, true);
    case 5:
        return picture.transformed(QTransform(0, 1, 1, 0, 0, 0));
    case 6:
        return picture.transformed(QTransform().rotate(90));
    case 7:
        return picture.transformed(QTransform(0, -1, -1, 0, 0, 0));
    case 8:
        return picture.transformed(QTransform().rotate(270));
    default:
        return picture;
    }
}

// --- PNG -------------------------------------------------------------------

struct PngFacts : png::Header {
    QByteArray icc;
    double gamma = 0;
    bool srgb = false;
};

// libpng leaves by a long jump on damaged data: the two steps below that call
// it hold no object of their own that would need destroying.
bool pngHeader(png_structp png, png_infop info, PngFacts& facts)
{
    if (!png::readHeader(png, info, facts)) return false;
    if (setjmp(png_jmpbuf(png))) return false;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile)
        facts.icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
    int intent = 0;
    facts.srgb = png_get_sRGB(png, info, &intent) != 0;
    double gamma = 0;
    if (png_get_gAMA(png, info, &gamma)) facts.gamma = gamma;
    // Every kind of PNG as 16-bit RGBA in the machine's byte order.
    png_set_expand(png);
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) png_set_swap(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == size_t(facts.width) * 8;
}

// Interlaced rows come pass by pass; only the last pass's rows, every other
// row at full width, are kept.
bool pngRows(png_structp png, const PngFacts& facts, RowReducer& reducer, quint16* row)
{
    if (setjmp(png_jmpbuf(png))) return false;
    const int passes = png::passCount(facts.interlaced);
    for (int pass = 0; pass < passes; ++pass) {
        const png::Pass p = png::passOf(facts.width, facts.height, facts.interlaced, pass);
        if (p.rows == 0 || p.columns == 0) continue;
        for (png_uint_32 r = 0; r < p.rows; ++r) {
            png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
            if (pass != passes - 1) continue;
            for (png_uint_32 x = 0; x < facts.width; ++x) {
                quint16* p = row + size_t(x) * 4;
                for (int c = 0; c < 3; ++c)
                    p[c] = premultiplied(p[c], p[3]);
            }
            reducer.add(int(facts.interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r), row);
        }
    }
    return true;
}

std::optional<Result<QImage>> pngInRows(const QString& path, int side)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const png::Reading reading(file);
    if (!reading.isValid()) return std::nullopt;
    PngFacts facts;
    if (!pngHeader(reading.png, reading.info, facts)) return Result<QImage>::failure(kUndecodable);
    const QSize size(int(facts.width), int(facts.height));
    if (!size.isValid() || !formats::withinPixelBudget(size) ||
        (facts.interlaced && facts.height < 2))
        return std::nullopt;
    RowReducer reducer(size, formats::reducedSize(size, side));
    std::vector<quint16> row(size_t(facts.width) * 4);
    if (reducer.isNull()) return std::nullopt;
    if (!pngRows(reading.png, facts, reducer, row.data()))
        return Result<QImage>::failure(kUndecodable);
    QImage picture = reducer.finish();
    if (picture.isNull()) return Result<QImage>::failure(kUndecodable);
    if (!facts.icc.isEmpty())
        picture.setColorSpace(QColorSpace::fromIccProfile(facts.icc));
    else if (!facts.srgb && facts.gamma > 0)
        picture.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / facts.gamma)));
    return Result<QImage>::success(std::move(picture));
}

// --- TIFF ------------------------------------------------------------------

int tiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffClose>;

Tiff openTiff(const QString& path)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return {};
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMostBufferBytes * 4));
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    Tiff tiff(TIFFOpenExt(QFile::encodeName(path).constData(), "r", options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

// How many times its stored size the data of a compression can at most
// inflate to; 0 when no such ceiling is known. Deflate stops near 1:1032, a
// PackBits run of two bytes gives at most 128.
quint64 mostInflation(quint16 compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return kMostDeflateInflation;
    default:
        return 0;
    }
}

struct TiffLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint16_t photometric = 0;
    bool hasPhotometric = false;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint16_t compression = COMPRESSION_NONE;
    uint32_t rowsPerStrip = 0;
    uint32_t tileLength = 0;
    bool tiled = false;
    uint16_t alpha = EXTRASAMPLE_UNSPECIFIED; // the kind of the first extra sample

    explicit TiffLayout(TIFF* tiff)
    {
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        tiled = TIFFIsTiled(tiff) != 0;
        if (tiled) TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
        uint16_t extras = 0;
        uint16_t* kinds = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds) == 1 && extras > 0 && kinds)
            alpha = kinds[0];
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, std::max<uint32_t>(height, 1));
    }

    QSize size() const { return QSize(int(width), int(height)); }
};

// Rows of 8- or 16-bit grey or RGB, with or without alpha, decoded one at a
// time: the layout photographs come in, even in a single strip of any size.
bool plainRows(const TiffLayout& l)
{
    if (l.tiled || l.planar != PLANARCONFIG_CONTIG || (l.bits != 8 && l.bits != 16) ||
        !l.hasPhotometric)
        return false;
    if (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE)
        return l.samples == 1 || l.samples == 2;
    return l.photometric == PHOTOMETRIC_RGB && (l.samples == 3 || l.samples == 4);
}

bool readPlainRows(TIFF* tiff, const TiffLayout& l, RowReducer& reducer)
{
    const tmsize_t lineBytes = TIFFScanlineSize(tiff);
    if (lineBytes <= 0 || quint64(lineBytes) > kMostBufferBytes) return false;
    std::vector<unsigned char> line(static_cast<size_t>(lineBytes));
    std::vector<quint16> row(size_t(l.width) * 4);
    const bool grey = l.photometric != PHOTOMETRIC_RGB;
    const bool alpha = (l.samples == 2 || l.samples == 4) && l.alpha != EXTRASAMPLE_UNSPECIFIED;
    const auto* wide = reinterpret_cast<const quint16*>(line.data());
    for (uint32_t y = 0; y < l.height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0) return false;
        for (uint32_t x = 0; x < l.width; ++x) {
            const size_t at = size_t(x) * l.samples;
            const auto sample = [&](int c) -> quint32 {
                return l.bits == 8 ? quint32(line[at + size_t(c)]) * 257u : wide[at + size_t(c)];
            };
            quint16* p = row.data() + size_t(x) * 4;
            for (int c = 0; c < 3; ++c) {
                quint32 v = sample(grey ? 0 : c);
                if (l.photometric == PHOTOMETRIC_MINISWHITE) v = 65535u - v;
                p[c] = quint16(v);
            }
            p[3] = alpha ? quint16(sample(l.samples - 1)) : 65535;
            if (alpha && l.alpha == EXTRASAMPLE_UNASSALPHA)
                for (int c = 0; c < 3; ++c)
                    p[c] = premultiplied(p[c], p[3]);
        }
        reducer.add(int(y), row.data());
    }
    return true;
}

// Any layout libtiff's RGBA reader knows, a band of whole strips or tiles at
// a time; its pixels come premultiplied.
std::optional<bool> readRgbaBands(TIFF* tiff, const TiffLayout& l, RowReducer& reducer)
{
    char message[1024] = {};
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image, tiff, 0, message))
        return std::nullopt;
    // Stored order: the orientation is applied to the reduced picture.
    image.req_orientation = image.orientation;
    const quint64 rowBytes = quint64(l.width) * 4;
    quint64 band = l.tiled ? std::max<uint32_t>(l.tileLength, 1) : l.rowsPerStrip;
    band = std::min<quint64>(band, std::max<quint64>(1, kMostBufferBytes / rowBytes));
    if (rowBytes > kMostBufferBytes) {
        TIFFRGBAImageEnd(&image);
        return std::nullopt;
    }
    std::vector<uint32_t> raster(size_t(band) * l.width);
    std::vector<quint16> row(size_t(l.width) * 4);
    bool read = true;
    for (uint32_t y = 0; read && y < l.height; y += uint32_t(band)) {
        const uint32_t rows = uint32_t(std::min<quint64>(band, l.height - y));
        image.row_offset = int(y);
        image.col_offset = 0;
        read = TIFFRGBAImageGet(&image, raster.data(), l.width, rows) == 1;
        for (uint32_t r = 0; read && r < rows; ++r) {
            const uint32_t* source = raster.data() + size_t(r) * l.width;
            for (uint32_t x = 0; x < l.width; ++x) {
                quint16* p = row.data() + size_t(x) * 4;
                p[0] = quint16(TIFFGetR(source[x]) * 257u);
                p[1] = quint16(TIFFGetG(source[x]) * 257u);
                p[2] = quint16(TIFFGetB(source[x]) * 257u);
                p[3] = quint16(TIFFGetA(source[x]) * 257u);
            }
            reducer.add(int(y + r), row.data());
        }
    }
    TIFFRGBAImageEnd(&image);
    return read;
}

std::optional<Result<QImage>> tiffInRows(const QString& path, int side)
{
    const Tiff tiff = openTiff(path);
    if (!tiff) return std::nullopt;
    const TiffLayout layout(tiff.get());
    const QSize size = layout.size();
    if (!size.isValid() || !formats::withinPixelBudget(size)) return std::nullopt;
    RowReducer reducer(size, formats::reducedSize(size, side));
    if (reducer.isNull()) return std::nullopt;
    bool read = false;
    if (plainRows(layout)) {
        read = readPlainRows(tiff.get(), layout, reducer);
    } else {
        const std::optional<bool> banded = readRgbaBands(tiff.get(), layout, reducer);
        if (!banded) return std::nullopt;
        read = *banded;
    }
    QImage picture = read ? reducer.finish() : QImage();
    if (picture.isNull()) return Result<QImage>::failure(kUndecodable);
    uint32_t iccBytes = 0;
    void* icc = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &iccBytes, &icc) == 1 && icc)
        picture.setColorSpace(QColorSpace::fromIccProfile(
            QByteArray(static_cast<const char*>(icc), qsizetype(iccBytes))));
    return Result<QImage>::success(upright(picture, layout.orientation));
}

// --- JPEG ------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    // Warnings of damaged data met since counting began.
    int damage = 0;
    bool counting = false;
};

// A file source with a buffer large enough for libjpeg's fast Huffman path,
// which it takes only while a few KiB of data wait for it: the standard
// file source's 4 KiB leave it on the slow path three quarters of the time.
struct FileSource {
    explicit FileSource(std::FILE* from) : file(from), buffer(256 << 10)
    {
        manager.init_source = [](j_decompress_ptr) {};
        manager.fill_input_buffer = fill;
        manager.skip_input_data = skip;
        manager.resync_to_restart = jpeg_resync_to_restart;
        manager.term_source = [](j_decompress_ptr) {};
    }

    // As the standard source: a file that ends early ends with a warning
    // and an end marker, one that holds nothing is refused.
    static boolean fill(j_decompress_ptr info)
    {
        auto* source = reinterpret_cast<FileSource*>(info->src);
        size_t got = std::fread(source->buffer.data(), 1, source->buffer.size(), source->file);
        if (got == 0) {
            if (!source->started) ERREXIT(info, JERR_INPUT_EMPTY);
            WARNMS(info, JWRN_JPEG_EOF);
            source->buffer[0] = JOCTET(0xFF);
            source->buffer[1] = JOCTET(JPEG_EOI);
            got = 2;
        }
        source->started = true;
        source->manager.next_input_byte = source->buffer.data();
        source->manager.bytes_in_buffer = got;
        return TRUE;
    }

    static void skip(j_decompress_ptr info, long bytes)
    {
        jpeg_source_mgr* manager = info->src;
        if (bytes <= 0) return;
        while (bytes > long(manager->bytes_in_buffer)) {
            bytes -= long(manager->bytes_in_buffer);
            fill(info);
        }
        manager->next_input_byte += bytes;
        manager->bytes_in_buffer -= size_t(bytes);
    }

    // First: libjpeg reads its source through a pointer to the manager.
    jpeg_source_mgr manager{};
    std::FILE* file;
    std::vector<JOCTET> buffer;
    bool started = false;
};

void jpegFailed(j_common_ptr info)
{
    // Room the decoder could not get says nothing of the data.
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump,
                 info->err->msg_code == JERR_OUT_OF_MEMORY ? 2 : 1);
}

// The warnings libjpeg gives of damaged data, going on with grey in its place.
constexpr int kDamageWarnings[] = {JWRN_HIT_MARKER, JWRN_HUFF_BAD_CODE, JWRN_ARITH_BAD_CODE,
                                   JWRN_JPEG_EOF,   JWRN_MUST_RESYNC,   JWRN_EXTRANEOUS_DATA};

void jpegMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level >= 0 || !errors->counting) return;
    if (std::find(std::begin(kDamageWarnings), std::end(kDamageWarnings),
                  errors->manager.msg_code) != std::end(kDamageWarnings))
        ++errors->damage;
}

// Those warnings as the image reader's JPEG decoder prints them: the texts of
// libjpeg's own table, each cut into the pieces between its arguments.
class DamageTexts
{
  public:
    DamageTexts()
    {
        jpeg_error_mgr manager{};
        jpeg_std_error(&manager);
        for (const int code : kDamageWarnings) {
            if (code > manager.last_jpeg_message || !manager.jpeg_message_table[code]) continue;
            QList<QByteArray> pieces;
            const QByteArray format(manager.jpeg_message_table[code]);
            qsizetype from = 0;
            for (qsizetype at = format.indexOf('%'); at >= 0; at = format.indexOf('%', from)) {
                pieces.append(format.mid(from, at - from));
                // A conversion ends at its letter.
                from = at + 1;
                while (from < format.size() && !std::isalpha(uchar(format[from])))
                    ++from;
                ++from;
            }
            pieces.append(format.mid(from));
            m_texts.append(pieces);
        }
    }

    bool tells(const QByteArray& message) const
    {
        return std::any_of(m_texts.cbegin(), m_texts.cend(), [&](const QList<QByteArray>& pieces) {
            if (!message.startsWith(pieces.first())) return false;
            qsizetype at = pieces.first().size();
            for (qsizetype i = 1; i < pieces.size(); ++i) {
                at = message.indexOf(pieces[i], at);
                if (at < 0) return false;
                at += pieces[i].size();
            }
            return true;
        });
    }

  private:
    QList<QList<QByteArray>> m_texts;
};

// -1 while nothing on this thread counts.
thread_local int t_readerDamage = -1;
QtMessageHandler g_passedOn = nullptr;
QLoggingCategory::CategoryFilter g_filteredBefore = nullptr;
constexpr char kReaderCategory[] = "qt.gui.imageio.jpeg";

void countReaderDamage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const DamageTexts texts;
    if (t_readerDamage >= 0 && type == QtWarningMsg && texts.tells(message.toUtf8()))
        ++t_readerDamage;
    if (g_passedOn) g_passedOn(type, context, message);
}

// The reader's warnings are counted even where the rules of logging silence them.
void keepReaderWarnings(QLoggingCategory* category)
{
    if (g_filteredBefore) g_filteredBefore(category);
    if (qstrcmp(category->categoryName(), kReaderCategory) == 0)
        category->setEnabled(QtWarningMsg, true);
}

// Arithmetic decoding meets the end marker of a file cut short and goes on
// with zeros without a word. Its coder leaves out the zero bytes that end a
// scan, which a flat stretch to the end of the picture codes as: met before
// the last row of blocks, the end marker shows the data ended early unless
// all the rows after are of the one colour zeros give there. lastRow is the
// last row decoded so far. Huffman decoding warns itself, and reads ahead.
bool arithmeticEndedEarly(const jpeg_decompress_struct& info, JDIMENSION lastRow)
{
    return info.arith_code && info.unread_marker == JPEG_EOI && lastRow + 1 < info.total_iMCU_rows;
}

// Whether every pixel of the line is the pixel.
bool allPixelsAre(const JSAMPLE* line, JDIMENSION width, int components, const JSAMPLE* pixel)
{
    for (JDIMENSION x = 0; x < width; ++x, line += components)
        if (std::memcmp(line, pixel, size_t(components)) != 0) return false;
    return true;
}

// Whether every coefficient of every component came to its full precision:
// an arithmetic-coded progression cut between its scans ends as a sound one.
bool progressionComplete(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode || !info.coef_bits) return true;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0) return false;
    return true;
}

// 1 when the rows looked at show damage, 0 when they decode, -1 when the
// file is not looked into, -2 when there was not the memory to: its first
// rows, or with whole all of its data. libjpeg leaves by a long jump on data
// it cannot take: this step holds no object of its own that would need
// destroying.
int jpegRows(JpegErrors& errors, jpeg_decompress_struct& info, bool whole)
{
    if (const int jumped = setjmp(errors.jump)) return jumped == 2 ? -2 : 1;
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return 1;
    errors.counting = true;
    if (jpeg_has_multiple_scans(&info)) {
        if (!whole) return -1;
        // Every scan's coefficients, read as the decoder reads them, with no
        // picture made of them.
        if (!jpeg_read_coefficients(&info)) return 1;
        if (info.arith_code && !progressionComplete(info)) return 1;
        return errors.damage > 0 ? 1 : 0;
    }
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    if (!jpeg_start_decompress(&info)) return 1;
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    // Sixteen rows of blocks, whatever the picture's size.
    const JDIMENSION rows =
        whole ? info.output_height : std::min<JDIMENSION>(info.output_height, 32);
    // Output lines of one row of blocks, read at an eighth; the first line
    // of the rows decoded from zeros after an early end, and its first pixel.
    const JDIMENSION perRow = JDIMENSION(info.max_v_samp_factor * info.min_DCT_scaled_size);
    JDIMENSION zerosFrom = 0;
    JSAMPLE zerosPixel[MAX_COMPONENTS] = {};
    while (info.output_scanline < rows && errors.damage == 0) {
        if (jpeg_read_scanlines(&info, row, 1) != 1) return 1;
        const JDIMENSION line = info.output_scanline - 1;
        if (zerosFrom == 0 && arithmeticEndedEarly(info, line / perRow))
            zerosFrom = (line / perRow + 1) * perRow;
        if (zerosFrom == 0 || line < zerosFrom) continue;
        if (line == zerosFrom) std::memcpy(zerosPixel, row[0], size_t(info.output_components));
        if (!allPixelsAre(row[0], info.output_width, info.output_components, zerosPixel)) return 1;
    }
    // What lies between the last rows and the end of the picture.
    if (whole && errors.damage == 0) jpeg_finish_decompress(&info);
    return errors.damage > 0 ? 1 : 0;
}

// The single-scan file's picture at the smallest of an eighth, a quarter or
// a half (or whole) that still covers side, with every row of its data
// decoded: 1 when the data shows damage, 0 when picture holds it, -1 when the
// file is not read so (several scans, or colours other than grey, RGB and
// YCbCr), -2 when there was not the memory to. The long jump leaves as in
// jpegRows: picture is the caller's.
int jpegReducedRows(JpegErrors& errors, jpeg_decompress_struct& info, int side, QImage& picture,
                    QColorSpace& profile)
{
    if (const int jumped = setjmp(errors.jump)) return jumped == 2 ? -2 : 1;
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return 1;
    const bool scans = jpeg_has_multiple_scans(&info);
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    if (!grey && info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB) return -1;
    // The profile is read while the header is: the end of the decode forgets it.
    JOCTET* icc = nullptr;
    unsigned int iccBytes = 0;
    if (jpeg_read_icc_profile(&info, &icc, &iccBytes) && icc) {
        const QColorSpace space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(icc), int(iccBytes)));
        std::free(icc);
        if (space.isValid()) profile = space;
    }
    errors.counting = true;
    const JDIMENSION longSide = std::max(info.image_width, info.image_height);
    info.scale_num = 1;
    info.scale_denom = 1;
    for (const unsigned denom : {8u, 4u, 2u})
        if (side > 0 && longSide / denom >= JDIMENSION(side)) {
            info.scale_denom = denom;
            break;
        }
    // The bytes of Qt's RGB32, the opaque byte written as 0xFF.
    info.out_color_space = grey                                            ? JCS_GRAYSCALE
                           : QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRA
                                                                           : JCS_EXT_ARGB;
    info.dct_method = JDCT_ISLOW;
    if (!jpeg_start_decompress(&info)) return 1;
    picture = QImage(int(info.output_width), int(info.output_height),
                     grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (picture.isNull()) return -2;
    // A frame of several scans was read whole as the decode began.
    if (scans && info.arith_code && !progressionComplete(info)) return 1;
    // As in jpegRows: arithmetic data ended early goes on with zeros. Fancy
    // upsampling decodes a row of blocks ahead of the lines it gives.
    const JDIMENSION perRow = JDIMENSION(info.max_v_samp_factor * info.min_DCT_scaled_size);
    const JDIMENSION ahead = info.do_fancy_upsampling ? 1 : 0;
    JDIMENSION zerosFrom = 0;
    while (info.output_scanline < info.output_height && errors.damage == 0) {
        JSAMPROW row = picture.scanLine(int(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1) return 1;
        if (scans || !info.arith_code) continue;
        const JDIMENSION line = info.output_scanline - 1;
        if (zerosFrom == 0 && arithmeticEndedEarly(info, line / perRow + ahead))
            zerosFrom = (line / perRow + 1 + ahead) * perRow;
        // The first line of those rows is upsampled from the row before too.
        if (zerosFrom == 0 || line <= zerosFrom) continue;
        const int bytes = picture.depth() / 8;
        if (!allPixelsAre(row, info.output_width, bytes, picture.constScanLine(int(zerosFrom) + 1)))
            return 1;
    }
    if (errors.damage == 0) jpeg_finish_decompress(&info);
    return errors.damage > 0 ? 1 : 0;
}

} // namespace

std::optional<JpegFrame> jpegFrame(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(2) != QByteArrayLiteral("\xFF\xD8"))
        return std::nullopt;
    struct Component {
        int h = 1, v = 1;
    };
    std::optional<JpegFrame> frame;
    QList<Component> components;
    for (;;) {
        char c = 0;
        if (!file.getChar(&c) || uchar(c) != 0xFF) return std::nullopt;
        while (uchar(c) == 0xFF)
            if (!file.getChar(&c)) return std::nullopt;
        const uchar marker = uchar(c);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9) return std::nullopt;
        const QByteArray length = file.read(2);
        if (length.size() != 2) return std::nullopt;
        const int bytes = (uchar(length[0]) << 8) | uchar(length[1]);
        if (bytes < 2) return std::nullopt;
        const QByteArray segment = file.read(bytes - 2);
        if (segment.size() != bytes - 2) return std::nullopt;
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame && !frame) {
            if (segment.size() < 6) return std::nullopt;
            const int count = uchar(segment[5]);
            if (segment.size() < 6 + 3 * count) return std::nullopt;
            frame.emplace();
            frame->size = QSize((uchar(segment[3]) << 8) | uchar(segment[4]),
                                (uchar(segment[1]) << 8) | uchar(segment[2]));
            // Progressive frames: SOF2, SOF6, SOF10 and SOF14.
            frame->wholeInMemory = (marker & 0x03) == 0x02;
            frame->arithmetic = marker >= 0xC9;
            for (int i = 0; i < count; ++i) {
                const uchar sampling = uchar(segment[6 + 3 * i + 1]);
                components.append({std::max(1, sampling >> 4), std::max(1, sampling & 0x0F)});
            }
        }
        if (marker == 0xDA) {
            if (!frame || components.isEmpty() || segment.isEmpty()) return std::nullopt;
            if (uchar(segment[0]) < components.size()) frame->wholeInMemory = true;
            int hMost = 1, vMost = 1;
            for (const Component& k : components) {
                hMost = std::max(hMost, k.h);
                vMost = std::max(vMost, k.v);
            }
            // Each component's blocks, rounded up to whole units of its
            // sampling, at 64 coefficients of two bytes each.
            const quint64 width = quint64(std::max(0, frame->size.width()));
            const quint64 height = quint64(std::max(0, frame->size.height()));
            for (const Component& k : components) {
                const quint64 columns = (width * quint64(k.h) + 8 * hMost - 1) / (8 * hMost);
                const quint64 rows = (height * quint64(k.v) + 8 * vMost - 1) / (8 * vMost);
                frame->coefficientBytes +=
                    (columns + quint64(k.h) - 1) / quint64(k.h) * quint64(k.h) *
                    ((rows + quint64(k.v) - 1) / quint64(k.v)) * quint64(k.v) * 128;
            }
            return frame;
        }
    }
}

namespace
{

// The verdict of step (jpegRows or jpegReducedRows) over the file, with a
// decoder that counts the warnings of damaged data; the file is closed.
template <typename Step> int decodedBy(std::FILE* file, Step step)
{
    JpegErrors errors;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegMessage;
    jpeg_create_decompress(&info);
    FileSource source(file);
    info.src = &source.manager;
    const int verdict = step(errors, info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return verdict;
}

std::optional<QString> jpegStreamRefusal(std::FILE* file, bool whole)
{
    const int verdict = decodedBy(file, [&](JpegErrors& errors, jpeg_decompress_struct& info) {
        return jpegRows(errors, info, whole);
    });
    if (verdict == -2) return std::nullopt;
    return verdict == 1 ? kDataUndecodable : QString();
}

std::optional<QString> jpegFileRefusal(const QString& path, bool whole)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    return file ? jpegStreamRefusal(file, whole) : QString();
}

} // namespace

JpegReaderWarnings::JpegReaderWarnings() : m_outer(t_readerDamage)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        g_passedOn = qInstallMessageHandler(countReaderDamage);
        g_filteredBefore = QLoggingCategory::installFilter(keepReaderWarnings);
    });
    t_readerDamage = 0;
}

JpegReaderWarnings::~JpegReaderWarnings()
{
    t_readerDamage = m_outer >= 0 ? m_outer + t_readerDamage : -1;
}

int JpegReaderWarnings::damage() const
{
    return std::max(0, t_readerDamage);
}

QString jpegDataRefusal(const QString& path)
{
    return jpegFileRefusal(path, false).value_or(QString());
}

std::optional<QString> jpegWholeDataRefusal(const QString& path)
{
    return jpegFileRefusal(path, true);
}

std::optional<Result<QImage>> jpegReducedWhole(const QString& path, int side)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) return std::nullopt;
    QImage picture;
    QColorSpace profile;
    const int verdict = decodedBy(file, [&](JpegErrors& errors, jpeg_decompress_struct& info) {
        return jpegReducedRows(errors, info, side, picture, profile);
    });
    if (verdict == -1) return std::nullopt;
    if (verdict == -2) return Result<QImage>::failure(kNoMemoryToRead);
    if (verdict == 1) return Result<QImage>::failure(kDataUndecodable);
    if (profile.isValid()) picture.setColorSpace(profile);
    return Result<QImage>::success(std::move(picture));
}

QString jpegStreamRefusal(const QByteArray& stream)
{
    if (stream.isEmpty()) return kDataUndecodable;
    // Read in place: the stream is never written through the handle.
    std::FILE* file = fmemopen(const_cast<char*>(stream.constData()), size_t(stream.size()), "rb");
    return file ? jpegStreamRefusal(file, false).value_or(QString()) : QString();
}

std::optional<Result<QImage>> readInRows(const QString& path, const QByteArray& format, int side)
{
    if (side <= 0) return std::nullopt;
    try {
        if (format == "png") return pngInRows(path, side);
        if (format == "tiff") return tiffInRows(path, side);
    } catch (const std::bad_alloc&) {
        return Result<QImage>::failure(
            QStringLiteral("There is not enough memory to open the photograph."));
    }
    return std::nullopt;
}

QString tiffDataRefusal(const QString& path)
{
    const Tiff tiff = openTiff(path);
    if (!tiff) return {};
    TIFF* t = tiff.get();
    const TiffLayout layout(t);
    if (layout.width == 0 || layout.height == 0) return {};
    const quint64 most = mostInflation(layout.compression);
    if (most > 0) {
        const uint32_t pieces = layout.tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
        quint64 stored = 0;
        for (uint32_t i = 0; i < pieces; ++i)
            stored += TIFFGetStrileByteCount(t, i);
        const quint64 planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
        const quint64 declared = layout.tiled
                                     ? quint64(TIFFTileSize64(t)) * pieces
                                     : quint64(TIFFVStripSize64(t, layout.height)) * planes;
        if (stored * most < declared) return kDataTooShort;
    }
    // The first tile, or the first rows of the first strip, must decode: a
    // strip of garbage fails at once, long before its whole size is reserved.
    const quint64 bytes =
        layout.tiled ? quint64(TIFFTileSize64(t))
                     : quint64(TIFFVStripSize64(t, std::min<uint32_t>(layout.rowsPerStrip, 16)));
    if (bytes == 0 || bytes > kMostBufferBytes * 4) return kDataUndecodable;
    try {
        std::vector<unsigned char> buffer(static_cast<size_t>(bytes));
        const tmsize_t got = layout.tiled
                                 ? TIFFReadEncodedTile(t, 0, buffer.data(), tmsize_t(bytes))
                                 : TIFFReadEncodedStrip(t, 0, buffer.data(), tmsize_t(bytes));
        return got == tmsize_t(bytes) ? QString() : kDataUndecodable;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

QString tiffWholeDataRefusal(const QString& path)
{
    const Tiff tiff = openTiff(path);
    if (!tiff) return {};
    TIFF* t = tiff.get();
    const TiffLayout layout(t);
    // Stored samples are pixels whatever they hold.
    if (layout.width == 0 || layout.height == 0 || layout.compression == COMPRESSION_NONE)
        return {};
    const uint32_t pieces = layout.tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    const quint64 bytes = quint64(layout.tiled ? TIFFTileSize64(t) : TIFFStripSize64(t));
    try {
        if (bytes > 0 && bytes <= kMostBufferBytes) {
            std::vector<unsigned char> buffer(static_cast<size_t>(bytes));
            for (uint32_t i = 0; i < pieces; ++i) {
                const tmsize_t got =
                    layout.tiled ? TIFFReadEncodedTile(t, i, buffer.data(), tmsize_t(bytes))
                                 : TIFFReadEncodedStrip(t, i, buffer.data(), tmsize_t(bytes));
                if (got < 0) return kDataUndecodable;
            }
            return {};
        }
        // A strip too large to hold is decoded a row at a time.
        const tmsize_t lineBytes = TIFFScanlineSize(t);
        if (layout.tiled || lineBytes <= 0 || quint64(lineBytes) > kMostBufferBytes) return {};
        std::vector<unsigned char> line(static_cast<size_t>(lineBytes));
        const uint16_t planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
        for (uint16_t plane = 0; plane < planes; ++plane)
            for (uint32_t y = 0; y < layout.height; ++y)
                if (TIFFReadScanline(t, line.data(), y, plane) < 0) return kDataUndecodable;
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

QString bmpDataRefusal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = file.read(14 + 40);
    if (head.size() < 2 || !head.startsWith("BM")) return {};
    const auto number = [&head](int at, int bytes) {
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | quint8(head[at + i]);
        return value;
    };
    if (head.size() < 14 + 12) return kDataTooShort;
    const quint32 headerBytes = number(14, 4);
    quint64 width = 0, height = 0, bits = 0;
    quint32 compression = 0;
    if (headerBytes == 12) {
        // The OS/2 header: sides of 16 bits, and no compression.
        width = quint64(std::abs(qint32(qint16(number(18, 2)))));
        height = quint64(std::abs(qint32(qint16(number(20, 2)))));
        bits = number(24, 2);
    } else if (headerBytes >= 40) {
        if (head.size() < 14 + 40) return kDataTooShort;
        width = quint64(std::abs(qint64(qint32(number(18, 4)))));
        height = quint64(std::abs(qint64(qint32(number(22, 4)))));
        bits = number(28, 2);
        compression = number(30, 4);
    } else {
        // No reader knows a header of another size.
        return kDataUndecodable;
    }
    const quint64 offset = number(10, 4);
    const quint64 size = quint64(file.size());
    const quint64 data = size > offset ? size - offset : 0;
    // A run of two bytes gives at most 255 pixels, whatever else the header
    // says of itself.
    if (width * height > size * 128) return kDataTooShort;
    switch (compression) {
    case 0: // rows as they are
    case 3: // rows with bit fields
    case 6: // rows with alpha bit fields
        return data < (width * bits + 31) / 32 * 4 * height ? kDataTooShort : QString();
    case 1: // RLE8
    case 2: // RLE4
        return data * 255 / 2 < width * height ? kDataTooShort : QString();
    default:
        // JPEG or PNG data in a BMP, or an OS/2 coding: the reader knows none.
        return kDataUndecodable;
    }
}

} // namespace brevo::photo
