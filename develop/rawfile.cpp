#include "rawfile.h"

#include "detail/keptverdicts.h"
#include "formats.h"
#include "librawfile.h"
#include "parallel.h"
#include "photoload.h"
#include "rowreading.h"
#include "whitebalance.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>
#include <QTransform>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace brevo::raw
{

namespace
{

// LibRaw's processed image copied straight into linear floats: the same
// samples as dcraw_make_mem_image (its curve and its flip), without the
// 16-bit copy in between, which costs as much memory as half the result.
class Developer : public LibRaw
{
  public:
    Developer() : LibRaw(0) {}

    // Writes the 3 × 16-bit output image of get_mem_image_format as floats
    // (sample / 65535) to out; LibRaw's error code.
    int copyImage(float* out)
    {
        if ((imgdata.progress_flags & LIBRAW_PROGRESS_THUMB_MASK) < LIBRAW_PROGRESS_PRE_INTERPOLATE)
            return LIBRAW_OUT_OF_ORDER_CALL;
        const libraw_output_params_t& o = imgdata.params;
        if (get_internal_data_pointer()->output_data.histogram) {
            // As LibRaw's own copy does with automatic brightening off.
            gamma_curve(o.gamm[0], o.gamm[1], 2, int((0x2000 << 3) / o.bright));
        }
        libraw_image_sizes_t& s = imgdata.sizes;
        const ushort saved[2] = {s.iheight, s.iwidth};
        s.iheight = s.height;
        s.iwidth = s.width;
        const int outWidth = (s.flip & 4) ? s.height : s.width;
        const int outHeight = (s.flip & 4) ? s.width : s.height;
        const int columnStep = flip_index(0, 1) - flip_index(0, 0);
        const ushort(*image)[4] = imgdata.image;
        const ushort* curve = imgdata.color.curve;
        parallelRows(outHeight, [&](int first, int end) {
            for (int row = first; row < end; ++row) {
                float* dst = out + size_t(row) * size_t(outWidth) * 3;
                int src = flip_index(row, 0);
                for (int col = 0; col < outWidth; ++col, src += columnStep)
                    for (int c = 0; c < 3; ++c)
                        *dst++ = float(curve[image[src][c]]) / 65535.0f;
            }
        });
        s.iheight = saved[0];
        s.iwidth = saved[1];
        return LIBRAW_SUCCESS;
    }

  protected:
    // LibRaw runs its two plain per-value loops on one thread; these run the
    // same sums on every core. Each value depends only on itself, so the
    // result is LibRaw's to the bit. Cases LibRaw treats otherwise (black
    // levels still to subtract, raw colour, four colours) stay with LibRaw.
    void scale_colors_loop(float scale_mul[4]) override
    {
        const libraw_colordata_t& c = imgdata.color;
        if (c.cblack[0] || c.cblack[1] || c.cblack[2] || c.cblack[3] ||
            (c.cblack[4] && c.cblack[5])) {
            LibRaw::scale_colors_loop(scale_mul);
            return;
        }
        const float scale[4] = {scale_mul[0], scale_mul[1], scale_mul[2], scale_mul[3]};
        ushort* values = imgdata.image[0];
        const int rows = imgdata.sizes.iheight;
        const size_t rowValues = size_t(imgdata.sizes.iwidth) * 4;
        parallelRows(rows, [&](int first, int end) {
            ushort* v = values + size_t(first) * rowValues;
            ushort* const last = values + size_t(end) * rowValues;
            for (; v < last; v += 4)
                for (int k = 0; k < 4; ++k)
                    v[k] = clip(float(int(v[k])) * scale[k]);
        });
    }

    void convert_to_rgb_loop(float out_cam[3][4]) override
    {
        if (libraw_internal_data.internal_output_params.raw_color || imgdata.idata.colors != 3) {
            LibRaw::convert_to_rgb_loop(out_cam);
            return;
        }
        using Histogram = std::array<int, LIBRAW_HISTOGRAM_SIZE * 3>;
        float m[3][3];
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 3; ++k)
                m[row][k] = out_cam[row][k];
        ushort(*const image)[4] = imgdata.image;
        const int rows = imgdata.sizes.height;
        const size_t width = imgdata.sizes.width;
        std::mutex joining;
        auto total = std::make_unique<Histogram>();
        parallelRows(rows, [&](int first, int end) {
            auto counts = std::make_unique<Histogram>();
            for (ushort(*px)[4] = image + size_t(first) * width,
                (*last)[4] = image + size_t(end) * width;
                 px < last; ++px) {
                ushort* v = *px;
                const float r = v[0], g = v[1], b = v[2];
                for (int k = 0; k < 3; ++k) {
                    v[k] = clip(m[k][0] * r + m[k][1] * g + m[k][2] * b);
                    ++(*counts)[size_t(k) * LIBRAW_HISTOGRAM_SIZE + (v[k] >> 3)];
                }
            }
            const std::lock_guard hold(joining);
            for (size_t i = 0; i < total->size(); ++i)
                (*total)[i] += (*counts)[i];
        });
        int(*histogram)[LIBRAW_HISTOGRAM_SIZE] = libraw_internal_data.output_data.histogram;
        std::memset(histogram, 0, sizeof(int) * LIBRAW_HISTOGRAM_SIZE * 4);
        for (int k = 0; k < 3; ++k)
            std::copy_n(total->data() + size_t(k) * LIBRAW_HISTOGRAM_SIZE, LIBRAW_HISTOGRAM_SIZE,
                        histogram[k]);
    }

  private:
    // As LibRaw's int conversion and clamp, but saturating where a broken
    // file's multipliers take a value past what an int holds.
    static ushort clip(float v) { return v >= 65535.f ? 65535 : v > 0.f ? ushort(v) : 0; }
};

// Room for a large new picture. Fresh memory is slow to fault in page by
// page, in virtual machines above all: huge pages (where the kernel offers
// them) and a first touch spread over several threads cut that cost tenfold.
std::vector<float> freshPixels(size_t count)
{
    std::vector<float> pixels;
    pixels.reserve(count);
    auto* bytes = reinterpret_cast<unsigned char*>(pixels.data());
    const size_t size = count * sizeof(float);
    memory::adviseHugePages(bytes, size);
    constexpr int kBlocks = 256;
    const size_t block = (size + kBlocks - 1) / kBlocks;
    parallelRows(kBlocks, [&](int begin, int end) {
        const size_t from = std::min(size, size_t(begin) * block);
        const size_t to = std::min(size, size_t(end) * block);
        std::memset(bytes + from, 0, to - from);
    });
    pixels.resize(count);
    return pixels;
}

struct ProcessedFree {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using Processed = std::unique_ptr<libraw_processed_image_t, ProcessedFree>;

QString fixedText(const char* text, size_t size)
{
    return QString::fromLatin1(text, qsizetype(strnlen(text, size)));
}

// The XYZ-to-camera matrix, first three rows. LibRaw 0.20 leaves cam_xyz empty
// for DNG files after opening them and keeps their own matrices apart: then
// the last of ColorMatrix2 and ColorMatrix1 that the file gives serves.
std::array<double, 9> cameraMatrix(const libraw_colordata_t& color)
{
    const auto rows = [](const auto& m) {
        std::array<double, 9> out;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                out[size_t(row * 3 + col)] = m[row][col];
        return out;
    };
    const auto empty = [](const std::array<double, 9>& m) {
        return std::all_of(m.begin(), m.end(), [](double v) { return v == 0; });
    };
    std::array<double, 9> matrix = rows(color.cam_xyz);
    for (int i = 1; i >= 0 && empty(matrix); --i)
        matrix = rows(color.dng_color[i].colormatrix);
    return matrix;
}

QString failure(const char* message, int code)
{
    return QString::fromLatin1(message).arg(librawfile::errorText(code));
}

// LibRaw reports damaged raw data here and goes on decoding into a picture
// of garbage; the flag makes the decode fail instead.
void noteDataError(void* damaged, const char*, const int)
{
    *static_cast<bool*>(damaged) = true;
}

// The most pixels one byte of the opened file's raw data can hold. A
// lossless-JPEG stream spends a bit at least on every sample, as stored
// samples do; no other compression LibRaw reads is denser than deflate's
// ceiling of about a thousand.
quint64 mostPixelsPerByte(LibRaw& processor)
{
    libraw_decoder_info_t decoder{};
    if (processor.get_decoder_info(&decoder) != LIBRAW_SUCCESS) return 1024;
    const QByteArray name(decoder.decoder_name ? decoder.decoder_name : "");
    if (name.contains("lossless") || name.contains("ljpeg") ||
        (decoder.decoder_flags & LIBRAW_DECODER_FLATDATA))
        return 8;
    return 1024;
}

// The frame of a lossless-JPEG stream as LibRaw's reader finds it.
struct LosslessFrame {
    int bits = 0;
    int high = 0;
    int wide = 0;
    int components = 0;
};

// The frame of the lossless-JPEG stream at offset, walked as LibRaw walks it:
// start of image, then marker segments each with its length, a Huffman table
// 0 and a lossless frame (SOF3) before the start of scan. Nothing when the
// stream is no such JPEG: LibRaw would stop on it without a word and leave
// the picture as the memory it was given held it.
std::optional<LosslessFrame> losslessFrame(QFile& file, qint64 offset)
{
    if (offset <= 0 || offset >= file.size() || !file.seek(offset) ||
        file.read(2) != QByteArrayLiteral("\xFF\xD8"))
        return std::nullopt;
    std::optional<LosslessFrame> frame;
    bool table = false;
    for (int segment = 0; segment < 1024; ++segment) {
        const QByteArray head = file.read(4);
        if (head.size() != 4) return std::nullopt;
        const int tag = (uchar(head[0]) << 8) | uchar(head[1]);
        const int length = ((uchar(head[2]) << 8) | uchar(head[3])) - 2;
        if (tag <= 0xFF00 || length < 0) return std::nullopt;
        const QByteArray data = file.read(length);
        if (data.size() != length) return std::nullopt;
        const auto byte = [&data](int at) { return int(uchar(data[at])); };
        if (tag == 0xFFC3) {
            if (length < 8) return std::nullopt;
            // Sampling other than 1 × 1 adds components, as LibRaw counts them.
            const int extra = ((byte(7) >> 4) * (byte(7) & 15) - 1) & 3;
            frame = LosslessFrame{byte(0), (byte(1) << 8) | byte(2), (byte(3) << 8) | byte(4),
                                  byte(5) + extra};
        } else if (tag >= 0xFFC0 && tag <= 0xFFCF && tag != 0xFFC4 && tag != 0xFFC8 &&
                   tag != 0xFFCC) {
            return std::nullopt; // a frame of another process
        } else if (tag == 0xFFC4) {
            table = table || (length > 17 && byte(0) == 0);
        } else if (tag == 0xFFDA) {
            if (!frame || !table || length < 1 || length < 4 + byte(0) * 2) return std::nullopt;
            frame->bits -= byte(3 + byte(0) * 2) & 15;
            if (frame->bits < 1 || frame->bits > 16 || frame->high < 1 || frame->wide < 1 ||
                frame->components < 1 || frame->components > 6)
                return std::nullopt;
            return frame;
        }
    }
    return std::nullopt;
}

// The bits of a JPEG's entropy-coded data, read up to the first marker,
// with its stuffed zero bytes taken out.
class ScanBits
{
  public:
    ScanBits(const uchar* data, qint64 size, qint64 at) : m_data(data), m_size(size), m_at(at) {}

    // The next count (at most 16) bits, zeros past the marker; false when
    // the data ends there first.
    bool peek(int count, quint32& bits)
    {
        while (m_count < count && fill()) {
        }
        if (m_count < count) {
            bits = quint32((m_buffer << (count - m_count)) & ((1u << count) - 1));
            return m_count > 0;
        }
        bits = quint32(m_buffer >> (m_count - count)) & ((1u << count) - 1);
        return true;
    }
    bool skip(int count)
    {
        while (m_count < count && fill()) {
        }
        if (m_count < count) return false;
        m_count -= count;
        return true;
    }
    // Whether nothing but a byte's padding lies before the marker that ends
    // the data, and it is the one given (0xD0 for any restart).
    bool endsAtMarker(uchar marker)
    {
        if (m_count >= 8) return false;
        while (!m_marker && m_at < m_size)
            if (fill()) return false;
        if (!m_marker) return false;
        const uchar found = m_data[m_at + 1];
        return marker == 0xD0 ? (found & 0xF8) == 0xD0 : found == marker;
    }
    // Past a restart marker found by endsAtMarker.
    void restart()
    {
        m_at += 2;
        m_marker = false;
        m_count = 0;
        m_buffer = 0;
    }

  private:
    bool fill()
    {
        if (m_marker || m_at >= m_size) return false;
        uchar byte = m_data[m_at];
        if (byte == 0xFF) {
            // Fill bytes before a marker are more 0xFF.
            qint64 next = m_at + 1;
            while (next < m_size && m_data[next] == 0xFF)
                ++next;
            if (next >= m_size || m_data[next] != 0x00) {
                m_at = next - 1;
                m_marker = next < m_size;
                if (!m_marker) m_at = m_size;
                return false;
            }
            m_at = next + 1;
        } else {
            ++m_at;
        }
        m_buffer = (m_buffer << 8) | byte;
        m_count += 8;
        return true;
    }

    const uchar* m_data;
    qint64 m_size;
    qint64 m_at;
    quint64 m_buffer = 0;
    int m_count = 0;
    bool m_marker = false;
};

// Whether the lossless-JPEG stream at offset holds all of its frame's
// samples: each a Huffman code of its table and the bits it names, with
// restart markers where its interval puts them, ending with its end of image
// and nothing between. A stretch of it zeroed or lost makes codes that do
// not reach that end, or reach past it, where LibRaw would read garbage into
// the picture without a word. Streams of a layout not read here are taken.
bool losslessStreamIsWhole(const uchar* data, qint64 size, qint64 offset)
{
    if (offset <= 0 || offset + 4 > size || data[offset] != 0xFF || data[offset + 1] != 0xD8)
        return false;
    // For each table, a code's length and its value by the 16 bits it begins.
    std::array<std::vector<quint16>, 4> tables;
    int components = 0;
    quint64 samplesPerComponent = 0;
    int restartInterval = 0;
    std::array<int, 4> tableOf{};
    qint64 at = offset + 2;
    for (;;) {
        if (at + 4 > size || data[at] != 0xFF) return false;
        const uchar marker = data[at + 1];
        const qint64 length = (qint64(data[at + 2]) << 8) | data[at + 3];
        if (length < 2 || at + 2 + length > size) return false;
        const uchar* segment = data + at + 4;
        const qint64 bytes = length - 2;
        if (marker == 0xC4) {
            for (qint64 i = 0; i + 17 <= bytes;) {
                const int id = segment[i] & 0x0F;
                if (id > 3) return true;
                std::vector<quint16>& table = tables[size_t(id)];
                table.assign(size_t(1) << 16, 0);
                qint64 value = i + 17;
                quint32 code = 0;
                for (int bits = 1; bits <= 16; ++bits) {
                    for (int n = 0; n < segment[i + bits]; ++n, ++value, ++code) {
                        if (value >= bytes || code >= (1u << bits)) return false;
                        const quint32 first = code << (16 - bits);
                        std::fill(table.begin() + first,
                                  table.begin() + first + (1u << (16 - bits)),
                                  quint16((bits << 8) | segment[value]));
                    }
                    code <<= 1;
                }
                i = value;
            }
        } else if (marker == 0xC3) {
            if (bytes < 6) return false;
            components = segment[5];
            if (bytes < 6 + 3 * components) return false;
            for (int c = 0; c < components; ++c)
                if (segment[6 + 3 * c + 1] != 0x11) return true; // subsampled: not read here
            samplesPerComponent = ((quint64(segment[1]) << 8) | segment[2]) *
                                  ((quint64(segment[3]) << 8) | segment[4]);
        } else if (marker == 0xDD) {
            if (bytes < 2) return false;
            restartInterval = (segment[0] << 8) | segment[1];
        } else if (marker == 0xDA) {
            if (bytes < 1 || segment[0] != components || components < 1 || components > 4 ||
                bytes < 1 + 2 * components)
                return false;
            for (int c = 0; c < components; ++c) {
                tableOf[size_t(c)] = segment[2 + 2 * c] >> 4;
                if (tableOf[size_t(c)] > 3 || tables[size_t(tableOf[size_t(c)])].empty())
                    return false;
            }
            at += 2 + length;
            break;
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8 && marker != 0xCC) {
            return true; // another process: not read here
        }
        at += 2 + length;
    }
    if (samplesPerComponent == 0) return false;
    ScanBits bits(data, size, at);
    for (quint64 unit = 0; unit < samplesPerComponent; ++unit) {
        if (restartInterval > 0 && unit > 0 && unit % quint64(restartInterval) == 0) {
            if (!bits.endsAtMarker(0xD0)) return false;
            bits.restart();
        }
        for (int c = 0; c < components; ++c) {
            quint32 peeked = 0;
            if (!bits.peek(16, peeked)) return false;
            const quint16 entry = tables[size_t(tableOf[size_t(c)])][peeked];
            const int length = entry >> 8, difference = entry & 0xFF;
            if (length == 0 || difference > 16 || !bits.skip(length)) return false;
            if (difference > 0 && difference < 16 && !bits.skip(difference)) return false;
        }
    }
    return bits.endsAtMarker(0xD9);
}

// Whether every tile of a lossless-JPEG DNG, or its one stream, begins with a
// frame that fills it as LibRaw lays its samples out, and holds all the
// samples of its frame: LibRaw stops at the first that does not, and what it
// leaves is whatever the memory held, or reads on through garbage.
bool losslessTilesFill(LibRaw& processor, QFile& file)
{
    const unpacker_data_t& u = processor.get_internal_data_pointer()->unpacker_data;
    const libraw_image_sizes_t& s = processor.imgdata.sizes;
    const quint64 width = s.raw_width, height = s.raw_height;
    if (width == 0 || height == 0 || u.tile_width == 0 || u.tile_length == 0) return false;
    const bool tiled = u.tile_length < INT_MAX;
    const quint64 across = (width + u.tile_width - 1) / u.tile_width;
    const quint64 down = tiled ? (height + u.tile_length - 1) / u.tile_length : 1;
    // Far more tiles than any camera writes: each is read below.
    constexpr quint64 kMostTiles = 65536;
    if ((!tiled && across != 1) || across * down > kMostTiles) return false;
    const quint64 tileArea =
        std::min<quint64>(u.tile_width, width) * std::min<quint64>(u.tile_length, height);
    const bool little = u.order == 0x4949;
    QByteArray offsets;
    if (tiled) {
        if (!file.seek(u.data_offset)) return false;
        offsets = file.read(qint64(across * down * 4));
        if (offsets.size() != qsizetype(across * down * 4)) return false;
    }
    const unsigned filters = processor.imgdata.idata.filters;
    std::vector<qint64> offsetsOfStreams;
    for (quint64 i = 0; i < across * down; ++i) {
        const char* at = offsets.constData() + i * 4;
        const qint64 offset = !tiled   ? qint64(u.data_offset)
                              : little ? qint64(qFromLittleEndian<quint32>(at))
                                       : qint64(qFromBigEndian<quint32>(at));
        const std::optional<LosslessFrame> frame = losslessFrame(file, offset);
        if (!frame) return false;
        // The samples LibRaw takes from each row of the frame.
        quint64 row = quint64(frame->wide) * (filters ? quint64(frame->components) : 1);
        if (filters && u.tiff_samples == 2) row /= 2;
        if (u.tiff_samples == 1 && frame->components > 1 && row * frame->components == width)
            row *= quint64(frame->components);
        if (row * quint64(frame->high) < tileArea) return false;
        offsetsOfStreams.push_back(offset);
    }
    const uchar* data = file.map(0, file.size());
    if (!data) return true;
    const bool whole =
        std::all_of(offsetsOfStreams.begin(), offsetsOfStreams.end(), [&](qint64 offset) {
            return losslessStreamIsWhole(data, file.size(), offset);
        });
    file.unmap(const_cast<uchar*>(data));
    return whole;
}

// Why the first tile (or the one stream) of a lossy or deflate DNG does not
// decode: its JPEG's first rows show damage, or its deflate stream none. A
// tile of garbage fails at once, long before the whole picture is reserved.
QString firstTileRefusal(LibRaw& processor, const QString& path, bool lossy)
{
    const unpacker_data_t& u = processor.get_internal_data_pointer()->unpacker_data;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(u.data_offset))) return {};
    qint64 offset = qint64(u.data_offset);
    if (u.tile_length < INT_MAX) {
        const QByteArray at = file.read(4);
        if (at.size() != 4) return photo::kDataUndecodable;
        offset = u.order == 0x4949 ? qint64(qFromLittleEndian<quint32>(at.constData()))
                                   : qint64(qFromBigEndian<quint32>(at.constData()));
    }
    // Enough for the first rows of any tile.
    constexpr qint64 kHead = qint64(4) << 20;
    if (!file.seek(offset)) return photo::kDataUndecodable;
    const QByteArray head = file.read(kHead);
    if (lossy) return photo::jpegStreamRefusal(head);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return {};
    std::vector<unsigned char> out(size_t(1) << 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(head.constData()));
    stream.avail_in = uInt(head.size());
    int result = Z_OK;
    while (result == Z_OK && stream.avail_in > 0 && stream.total_out < (1u << 20)) {
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
    }
    const bool inflated = (result == Z_OK || result == Z_STREAM_END) && stream.total_out > 0;
    inflateEnd(&stream);
    return inflated ? QString() : photo::kDataUndecodable;
}

// True when the opened file ends before its raw data does, as a copy cut
// short leaves a file whose tags come first: where LibRaw's tags place the
// data lies past the file's end, or the rows of uncompressed samples it reads
// from there, or the one compressed stream of the picture's. LibRaw would
// read on as far as the file goes. Its count of a stream's bytes is its
// first strip's (read as a LONG whatever its type), so other layouts are
// judged by where they begin alone.
bool endsBeforeItsData(LibRaw& processor, qint64 fileBytes)
{
    const unpacker_data_t& u = processor.get_internal_data_pointer()->unpacker_data;
    const libraw_image_sizes_t& s = processor.imgdata.sizes;
    if (u.data_offset <= 0) return false;
    const quint64 size = quint64(std::max<qint64>(fileBytes, 0));
    const quint64 start = quint64(u.data_offset);
    if (start >= size) return true;
    libraw_decoder_info_t decoder{};
    if (processor.get_decoder_info(&decoder) != LIBRAW_SUCCESS || !decoder.decoder_name ||
        u.tile_length < INT_MAX)
        return false;
    const QByteArray name(decoder.decoder_name);
    if (name.startsWith("packed_dng_load_raw") ||
        (decoder.decoder_flags & LIBRAW_DECODER_FLATDATA)) {
        const quint64 bits = quint64(s.raw_width) * s.raw_height * std::max(1u, u.tiff_samples) *
                             std::max(1u, u.tiff_bps);
        return bits / 8 > size - start;
    }
    const bool oneStream =
        name.startsWith("lossless_jpeg_load_raw") || name.startsWith("lossless_dng_load_raw") ||
        name.startsWith("lossy_dng_load_raw") || name.startsWith("deflate_dng_load_raw");
    return oneStream && quint64(u.data_size) > size - start;
}

// What speaks against the opened file's raw data, judged before anything is
// allocated for it: a file that ends before its data, data far too short for
// the pixels it declares, or a lossless-JPEG stream that is none or would
// leave part of the picture unwritten. Empty when nothing does.
QString dataProblem(LibRaw& processor, const QString& path, bool decoding = false)
{
    const libraw_image_sizes_t& s = processor.imgdata.sizes;
    if (endsBeforeItsData(processor, QFileInfo(path).size())) return photo::kEndsEarly;
    const QSize declared(s.raw_width, s.raw_height);
    if (!formats::holdsPixels(declared, QFileInfo(path).size(), mostPixelsPerByte(processor)))
        return photo::kDataTooShort;
    libraw_decoder_info_t decoder{};
    if (processor.get_decoder_info(&decoder) != LIBRAW_SUCCESS || !decoder.decoder_name) return {};
    const QByteArray name(decoder.decoder_name);
    if (name.startsWith("lossy_dng_load_raw") || name.startsWith("deflate_dng_load_raw"))
        return firstTileRefusal(processor, path, name.startsWith("lossy"));
    const bool dng = name.startsWith("lossless_dng_load_raw");
    if (!dng && !name.startsWith("lossless_jpeg_load_raw")) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const unpacker_data_t& u = processor.get_internal_data_pointer()->unpacker_data;
    if (!dng)
        return losslessFrame(file, qint64(u.data_offset)) ? QString() : photo::kDataUndecodable;
    // The look walks all of the data: its answer is kept by the file's
    // identity, across starts. A decode walks it whatever the book says:
    // LibRaw leaves tiles it cannot decode black without a word.
    static constexpr photo::KeptVerdicts walked('r');
    const photo::FileIdentity identity = photo::fileIdentity(path);
    const std::optional<QString> known = walked.find(identity);
    if (known && (!decoding || !known->isEmpty())) return *known;
    photo::countDataWalk();
    const QString refused =
        losslessTilesFill(processor, file) ? QString() : photo::kDataUndecodable;
    if (known != refused) walked.keep(identity, refused);
    return refused;
}

// Why the raw data of the opened file is not unpacked, checked before
// anything is allocated for it; empty when it may be.
QString unpackRefusal(LibRaw& processor, const QString& path)
{
    const libraw_image_sizes_t& s = processor.imgdata.sizes;
    const QSize declared(s.raw_width, s.raw_height);
    if (!formats::withinPixelBudget(declared)) return formats::tooLargeMessage(declared);
    if (!dataProblem(processor, path, true).isEmpty())
        return failure("Cannot read RAW data: %1", LIBRAW_DATA_ERROR);
    return {};
}

// False when the unpacked raw data is zero throughout: no sensor records
// nothing at all, and a decoder that stops early on damaged data may leave
// it so. Streams LibRaw would leave unwritten are refused before this.
bool holdsData(const LibRaw& processor)
{
    const libraw_rawdata_t& r = processor.imgdata.rawdata;
    const libraw_image_sizes_t& s = processor.imgdata.sizes;
    const void* data = r.raw_image      ? static_cast<const void*>(r.raw_image)
                       : r.color4_image ? static_cast<const void*>(r.color4_image)
                       : r.color3_image ? static_cast<const void*>(r.color3_image)
                       : r.float_image  ? static_cast<const void*>(r.float_image)
                       : r.float3_image ? static_cast<const void*>(r.float3_image)
                                        : static_cast<const void*>(r.float4_image);
    if (!data || s.raw_pitch == 0) return true;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const size_t size = size_t(s.raw_pitch) * s.raw_height;
    return std::any_of(bytes, bytes + size, [](unsigned char b) { return b != 0; });
}

// A preview that claims more pixels than the RAW data itself, or more than
// the budget, is not a camera's: it is not decoded. A side of 0 is unknown.
bool plausiblePreview(QSize preview, const LibRaw& processor)
{
    const libraw_image_sizes_t& s = processor.imgdata.sizes;
    return quint64(std::max(0, preview.width())) * quint64(std::max(0, preview.height())) <=
               quint64(s.raw_width) * quint64(s.raw_height) &&
           formats::withinPixelBudget(preview);
}

// The picture turned by LibRaw's orientation code: bit 0 mirrors the
// columns, bit 1 the rows, and bit 2 then swaps rows and columns.
QImage upright(const QImage& picture, int flip)
{
    QImage out = (flip & 3) ? picture.mirrored(flip & 1, flip & 2) : picture;
    if (flip & 4) out = out.transformed(QTransform().rotate(90)).mirrored(true, false);
    return out;
}

// The embedded JPEG preview, read at the reduced size where it is larger.
QImage previewFromJpeg(const libraw_processed_image_t& thumb, const LibRaw& processor, int maxSide)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(thumb.data),
                                               qsizetype(thumb.data_size));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    if (!size.isValid() || !plausiblePreview(size, processor)) return {};
    if (maxSide > 0 && std::max(size.width(), size.height()) > maxSide)
        reader.setScaledSize(formats::reducedSize(size, maxSide));
    return reader.read();
}

} // namespace

QString RawInfo::summary() const
{
    QStringList parts;
    if (iso > 0) parts.append(QStringLiteral("ISO %1").arg(int(iso + 0.5)));
    if (focalLength > 0) parts.append(QStringLiteral("%1 mm").arg(int(focalLength + 0.5)));
    if (aperture > 0) parts.append(QStringLiteral("f/%1").arg(aperture, 0, 'f', 1));
    if (shutter > 0) {
        if (shutter >= 0.4)
            parts.append(QStringLiteral("%1 s").arg(shutter, 0, 'f', 1));
        else
            parts.append(QStringLiteral("1/%1 s").arg(int(1 / shutter + 0.5)));
    }
    return parts.join(QStringLiteral("  \u00b7  "));
}

QString libraryVersion()
{
    return QString::fromLatin1(LibRaw::version());
}

void setDecodeParameters(LibRaw& processor, bool halfSize)
{
    libraw_output_params_t& p = processor.imgdata.params;
    p.gamm[0] = 1.0;
    p.gamm[1] = 1.0;
    p.half_size = halfSize ? 1 : 0;
    p.highlight = 0;
    p.use_camera_wb = 1;
    p.output_color = 1;
    p.output_bps = 16;
    p.adjust_maximum_thr = 0;
    p.no_auto_bright = 1;
}

Result<ImageBuffer> decode(const QString& path, bool halfSize)
{
    const auto processor = std::make_unique<Developer>();
    setDecodeParameters(*processor, halfSize);
    bool damaged = false;
    processor->set_dataerror_handler(noteDataError, &damaged);
    int code = librawfile::openFile(*processor, path);
    if (code != LIBRAW_SUCCESS)
        return Result<ImageBuffer>::failure(failure("Cannot open RAW file: %1", code));
    const QString refusal = unpackRefusal(*processor, path);
    if (!refusal.isEmpty()) return Result<ImageBuffer>::failure(refusal);
    // The raw samples, LibRaw's picture of four 16-bit channels and the
    // engine's floats, the last two at a quarter for half size.
    const libraw_image_sizes_t& s = processor->imgdata.sizes;
    const quint64 pixels = quint64(s.raw_width) * quint64(s.raw_height);
    const photo::DecodeSlot slot(pixels * 2 + (halfSize ? pixels / 4 : pixels) * 20);
    code = processor->unpack();
    if (code == LIBRAW_SUCCESS && (damaged || !holdsData(*processor))) code = LIBRAW_DATA_ERROR;
    if (code != LIBRAW_SUCCESS)
        return Result<ImageBuffer>::failure(failure("Cannot read RAW data: %1", code));
    code = processor->dcraw_process();
    if (code != LIBRAW_SUCCESS)
        return Result<ImageBuffer>::failure(failure("Cannot develop RAW data: %1", code));
    int width = 0, height = 0, colors = 0, bits = 0;
    processor->get_mem_image_format(&width, &height, &colors, &bits);
    if (colors != 3 || bits != 16)
        return Result<ImageBuffer>::failure(QStringLiteral("Unexpected RAW output format."));
    try {
        ImageBuffer buffer;
        buffer.pixels = freshPixels(size_t(width) * size_t(height) * 3);
        buffer.width = width;
        buffer.height = height;
        code = processor->copyImage(buffer.pixels.data());
        if (code != LIBRAW_SUCCESS)
            return Result<ImageBuffer>::failure(failure("Cannot develop RAW data: %1", code));
        return Result<ImageBuffer>::success(std::move(buffer));
    } catch (const std::bad_alloc&) {
        return Result<ImageBuffer>::failure(
            failure("Cannot develop RAW data: %1", LIBRAW_UNSUFFICIENT_MEMORY));
    } catch (const std::length_error&) {
        return Result<ImageBuffer>::failure(
            failure("Cannot develop RAW data: %1", LIBRAW_UNSUFFICIENT_MEMORY));
    }
}

namespace
{
// dataRefusal of the opened file.
QString openedDataRefusal(LibRaw& processor, const QString& path)
{
    const libraw_image_sizes_t& s = processor.imgdata.sizes;
    const QSize declared(s.raw_width, s.raw_height);
    if (!formats::withinPixelBudget(declared)) return formats::tooLargeReason(declared);
    return dataProblem(processor, path);
}

// embeddedPreviewReduced of the opened file.
QImage openedPreview(LibRaw& processor, int maxSide)
{
    try {
        const libraw_thumbnail_t& tags = processor.imgdata.thumbnail;
        if (!plausiblePreview(QSize(tags.twidth, tags.theight), processor)) return {};
        if (processor.unpack_thumb() != LIBRAW_SUCCESS) return {};
        int code = LIBRAW_SUCCESS;
        const Processed thumb(processor.dcraw_make_mem_thumb(&code));
        if (!thumb) return {};
        QImage picture;
        if (thumb->type == LIBRAW_IMAGE_BITMAP && thumb->colors == 3 && thumb->bits == 8) {
            if (!plausiblePreview(QSize(thumb->width, thumb->height), processor)) return {};
            picture = QImage(thumb->data, thumb->width, thumb->height, thumb->width * 3,
                             QImage::Format_RGB888)
                          .copy();
        } else if (thumb->type == LIBRAW_IMAGE_JPEG) {
            picture = previewFromJpeg(*thumb, processor, maxSide);
        }
        if (picture.isNull()) return picture;
        return upright(picture, processor.imgdata.sizes.flip);
    } catch (const std::bad_alloc&) {
        return {};
    }
}
} // namespace

QString dataRefusal(const QString& path)
{
    int code = LIBRAW_SUCCESS;
    const auto processor = librawfile::open(path, &code);
    if (!processor) return librawfile::errorText(code);
    return openedDataRefusal(*processor, path);
}

RawInfo inspect(const QString& path)
{
    RawInfo info;
    const auto processor = librawfile::open(path, nullptr);
    if (!processor) return info;
    const libraw_data_t& d = processor->imgdata;
    info.isRaw = true;
    info.make = fixedText(d.idata.make, sizeof d.idata.make);
    info.model = fixedText(d.idata.model, sizeof d.idata.model);
    info.iso = librawfile::fact(d.other.iso_speed);
    info.shutter = librawfile::fact(d.other.shutter);
    info.aperture = librawfile::fact(d.other.aperture);
    info.focalLength = librawfile::fact(d.other.focal_len);
    const std::array<double, 3> multipliers{d.color.cam_mul[0], d.color.cam_mul[1],
                                            d.color.cam_mul[2]};
    const wb::ShotLight light = wb::lightFromCamera(multipliers, cameraMatrix(d.color));
    info.kelvin = light.kelvin;
    info.tint = light.tint;
    return info;
}

QImage embeddedPreview(const QString& path)
{
    return embeddedPreviewReduced(path, 0);
}

QImage embeddedPreviewReduced(const QString& path, int maxSide)
{
    try {
        const auto processor = librawfile::open(path, nullptr);
        return processor ? openedPreview(*processor, maxSide) : QImage();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

Result<QImage> checkedPreview(const QString& path, int maxSide)
{
    try {
        int code = LIBRAW_SUCCESS;
        const auto processor = librawfile::open(path, &code);
        if (!processor) return Result<QImage>::failure(librawfile::errorText(code));
        if (const QString refused = openedDataRefusal(*processor, path); !refused.isEmpty())
            return Result<QImage>::failure(refused);
        return Result<QImage>::success(openedPreview(*processor, maxSide));
    } catch (const std::bad_alloc&) {
        return Result<QImage>::failure(photo::kNoMemory);
    }
}

} // namespace brevo::raw
