#include "detail/heifreader.h"

#include "formats.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImageIOHandler>
#include <QtEndian>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace brevo::heif
{

namespace
{

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;
using Image = std::unique_ptr<heif_image, ImageFree>;

// The library registers its decoders once; later contexts only read.
void initialise()
{
    static const bool ready = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)ready;
}

// The file as libheif reads it: positions count from where the device stood
// when the reading began.
struct Source {
    QIODevice* device = nullptr;
    qint64 start = 0;
    qint64 size = 0;
};

const heif_reader kDeviceReader{
    1,
    [](void* source) -> int64_t {
        const auto* s = static_cast<Source*>(source);
        return s->device->pos() - s->start;
    },
    [](void* data, size_t size, void* source) -> int {
        auto* s = static_cast<Source*>(source);
        return s->device->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : 1;
    },
    [](int64_t position, void* source) -> int {
        auto* s = static_cast<Source*>(source);
        return s->device->seek(s->start + position) ? 0 : 1;
    },
    [](int64_t target, void* source) -> heif_reader_grow_status {
        return target <= static_cast<Source*>(source)->size
                   ? heif_reader_grow_status_size_reached
                   : heif_reader_grow_status_size_beyond_eof;
    },
};

// The context reads from the source while the handle is used, so all three
// live together and the device must outlive them.
struct Primary {
    std::unique_ptr<Source> source;
    Context context;
    Handle handle;
};

Primary openPrimary(QIODevice& file)
{
    initialise();
    // libheif seeks to the boxes it needs.
    if (file.isSequential() || !file.isReadable()) return {};
    Primary p;
    p.source = std::make_unique<Source>(Source{&file, file.pos(), file.size() - file.pos()});
    p.context.reset(heif_context_alloc());
    if (!p.context) return {};
    heif_error e =
        heif_context_read_from_reader(p.context.get(), &kDeviceReader, p.source.get(), nullptr);
    if (e.code != heif_error_Ok) return {};
    heif_image_handle* h = nullptr;
    e = heif_context_get_primary_image_handle(p.context.get(), &h);
    if (e.code != heif_error_Ok || !h) return {};
    p.handle.reset(h);
    return p;
}

} // namespace

bool isHeif(const QByteArray& head)
{
    if (head.size() < 12) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.constData());
    if (heif_check_filetype(bytes, int(head.size())) != heif_filetype_yes_supported) return false;
    char brand[5] = {};
    heif_brand_to_fourcc(heif_read_main_brand(bytes, int(head.size())), brand);
    static const char* const stills[] = {"heic", "heix", "heim", "heis", "hevc",
                                         "hevx", "hevm", "hevs", "mif1", "msf1"};
    for (const char* s : stills)
        if (std::memcmp(brand, s, 4) == 0) return true;
    return false;
}

QSize pictureSize(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    return {heif_image_handle_get_width(p.handle.get()),
            heif_image_handle_get_height(p.handle.get())};
}

namespace
{

// The handle's picture as libheif decodes it into the colour space and
// chroma asked for; null on failure or when the file cannot hold it.
Image decodedImage(heif_image_handle* handle, heif_context* context, bool checkSize,
                   qint64 fileBytes, heif_colorspace space, heif_chroma chroma)
{
    // A grid of tiles can share one tile's bytes, so a few hundred bytes can
    // ask for thousands of tile decodes. Even a flat HEVC tile spends some
    // bytes on its slice, and a grid may not come out larger than declared
    // (libheif refuses a side that reaches its limit).
    constexpr quint64 kMostPixelsPerByte = 16384;
    const QSize declared(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    if (checkSize && !formats::holdsPixels(declared, fileBytes, kMostPixelsPerByte)) return {};
    heif_context_set_maximum_image_size_limit(context,
                                              std::max(declared.width(), declared.height()) + 1);
    heif_image* decoded = nullptr;
    const heif_error e = heif_decode_image(handle, &decoded, space, chroma, nullptr);
    Image image(decoded);
    if (e.code != heif_error_Ok) return {};
    return image;
}

// The picture tagged with the handle's embedded ICC profile, if any.
void tagProfile(QImage& picture, heif_image_handle* handle)
{
    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize == 0) return;
    QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
    if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok) return;
    const QColorSpace space = QColorSpace::fromIccProfile(icc);
    if (space.isValid()) picture.setColorSpace(space);
}

// The decoded picture as an image that holds libheif's own pixels, without
// a copy of its own, tagged with the handle's ICC profile; null on failure.
QImage pictureOf(heif_image_handle* handle, heif_context* context, bool checkSize, qint64 fileBytes)
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    Image image = decodedImage(handle, context, checkSize, fileBytes, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    if (!image) return {};
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (!plane || w <= 0 || h <= 0 || stride < w * (alpha ? 4 : 3)) return {};
    // The picture of a large file is hundreds of megabytes: it is handed on
    // where libheif put it, and released with the image.
    QImage out(
        plane, w, h, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888,
        [](void* held) { heif_image_release(static_cast<heif_image*>(held)); }, image.get());
    if (out.isNull()) return {};
    image.release();
    tagProfile(out, handle);
    return out;
}

// One plane of a decoded picture, its samples read as fractions of their
// full scale.
struct Plane {
    const uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    bool wide = false;
    float scale = 1;

    static Plane of(const heif_image* image, heif_channel channel)
    {
        Plane p;
        if (!heif_image_has_channel(image, channel)) return p;
        const int bits = heif_image_get_bits_per_pixel_range(image, channel);
        if (bits < 1 || bits > 16) return p;
        p.data = heif_image_get_plane_readonly(image, channel, &p.stride);
        p.width = heif_image_get_width(image, channel);
        p.height = heif_image_get_height(image, channel);
        p.wide = bits > 8;
        p.scale = 1.0F / float((1 << bits) - 1);
        if (!p.data || p.width <= 0 || p.height <= 0 || p.stride < p.width * (p.wide ? 2 : 1))
            p.data = nullptr;
        return p;
    }

    float at(int x, int y) const
    {
        const uint8_t* row = data + qsizetype(y) * stride;
        if (!wide) return float(row[x]) * scale;
        uint16_t v;
        std::memcpy(&v, row + 2 * qsizetype(x), 2);
        return float(v) * scale;
    }
};

// How Y, Cb and Cr become R, G and B, as the nclx profile says and libheif
// reads it: BT.601 at full range where the file says nothing.
struct Matrix {
    bool identity = false;
    bool fullRange = true;
    float kr = 0.299F;
    float kb = 0.114F;

    static Matrix of(const heif_image* image, heif_image_handle* handle)
    {
        Matrix m;
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok || !nclx)
            heif_image_handle_get_nclx_color_profile(handle, &nclx);
        if (!nclx) return m;
        m.fullRange = nclx->full_range_flag != 0;
        switch (nclx->matrix_coefficients) {
        case heif_matrix_coefficients_RGB_GBR:
            m.identity = true;
            break;
        case heif_matrix_coefficients_ITU_R_BT_709_5:
            m.kr = 0.2126F;
            m.kb = 0.0722F;
            break;
        case heif_matrix_coefficients_US_FCC_T47:
            m.kr = 0.30F;
            m.kb = 0.11F;
            break;
        case heif_matrix_coefficients_SMPTE_240M:
            m.kr = 0.212F;
            m.kb = 0.087F;
            break;
        case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
        case heif_matrix_coefficients_ITU_R_BT_2020_2_constant_luminance:
            m.kr = 0.2627F;
            m.kb = 0.0593F;
            break;
        default:
            break;
        }
        heif_nclx_color_profile_free(nclx);
        return m;
    }
};

// The planar picture reduced to out by averaging the source pixels
// that fall on each pixel of it, a row of the result at a time: memory goes
// to the result and one row of sums, never to a converted whole picture.
QImage reducedFromPlanes(const heif_image* image, heif_image_handle* handle, QSize out)
{
    // Planar RGB reads as the identity matrix does: G, B and R.
    const bool rgb = heif_image_get_colorspace(image) == heif_colorspace_RGB;
    const Plane y = Plane::of(image, rgb ? heif_channel_G : heif_channel_Y);
    if (!y.data) return {};
    const Plane cb = Plane::of(image, rgb ? heif_channel_B : heif_channel_Cb);
    const Plane cr = Plane::of(image, rgb ? heif_channel_R : heif_channel_Cr);
    const bool colour = cb.data && cr.data;
    const Plane a = Plane::of(image, heif_channel_Alpha);
    const bool alpha = a.data && a.width == y.width && a.height == y.height;
    Matrix m = Matrix::of(image, handle);
    if (rgb) m = Matrix{true, true};
    const float kg = 1 - m.kr - m.kb;
    const int w = y.width;
    const int h = y.height;

    QImage picture(out, alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
    if (picture.isNull()) return {};
    std::vector<int> column(static_cast<size_t>(w));
    std::vector<int> perColumn(size_t(out.width()), 0);
    for (int x = 0; x < w; ++x) {
        column[size_t(x)] = int(qint64(x) * out.width() / w);
        ++perColumn[size_t(column[size_t(x)])];
    }
    std::vector<double> sums(size_t(out.width()) * 4);
    int rows = 0;
    int outRow = 0;
    for (int sy = 0; sy < h; ++sy) {
        const int cy = colour ? int(qint64(sy) * cb.height / h) : 0;
        for (int sx = 0; sx < w; ++sx) {
            float luma = y.at(sx, sy);
            float r = luma;
            float g = luma;
            float b = luma;
            if (colour) {
                const int cx = int(qint64(sx) * cb.width / w);
                float u = cb.at(cx, cy);
                float v = cr.at(cx, cy);
                if (m.identity) {
                    r = v;
                    g = luma;
                    b = u;
                } else {
                    if (m.fullRange) {
                        u -= 0.5F;
                        v -= 0.5F;
                    } else {
                        luma = (luma * 255 - 16) / 219;
                        u = (u * 255 - 128) / 224;
                        v = (v * 255 - 128) / 224;
                    }
                    r = luma + 2 * (1 - m.kr) * v;
                    b = luma + 2 * (1 - m.kb) * u;
                    g = (luma - m.kr * r - m.kb * b) / kg;
                }
            } else if (!m.fullRange) {
                r = g = b = (luma * 255 - 16) / 219;
            }
            const float cover = alpha ? a.at(sx, sy) : 1.0F;
            double* sum = &sums[size_t(column[size_t(sx)]) * 4];
            sum[0] += std::clamp(r, 0.0F, 1.0F) * cover;
            sum[1] += std::clamp(g, 0.0F, 1.0F) * cover;
            sum[2] += std::clamp(b, 0.0F, 1.0F) * cover;
            sum[3] += cover;
        }
        ++rows;
        const int next = sy + 1 < h ? int(qint64(sy + 1) * out.height() / h) : out.height();
        if (next == outRow) continue;
        uchar* line = picture.scanLine(outRow);
        const int channels = alpha ? 4 : 3;
        for (int ox = 0; ox < out.width(); ++ox) {
            const double n = double(std::max(1, perColumn[size_t(ox)] * rows));
            double* sum = &sums[size_t(ox) * 4];
            for (int c = 0; c < channels; ++c)
                line[ox * channels + c] =
                    uchar(std::lround(std::clamp(sum[c] / n, 0.0, 1.0) * 255));
            std::fill(sum, sum + 4, 0.0);
        }
        rows = 0;
        outRow = next;
    }
    return picture;
}

// The primary picture's own small picture with the longest side, if any;
// one larger than a small picture is not taken for one.
Handle ownThumbnail(const Primary& p)
{
    constexpr quint64 kMostThumbnailPixels = quint64(4) << 20;
    const int count = heif_image_handle_get_number_of_thumbnails(p.handle.get());
    if (count <= 0) return {};
    std::vector<heif_item_id> ids(size_t(std::min(count, 16)));
    heif_image_handle_get_list_of_thumbnail_IDs(p.handle.get(), ids.data(), int(ids.size()));
    Handle best;
    int bestSide = 0;
    for (const heif_item_id id : ids) {
        heif_image_handle* h = nullptr;
        if (heif_image_handle_get_thumbnail(p.handle.get(), id, &h).code != heif_error_Ok || !h)
            continue;
        Handle thumb(h);
        const int w = heif_image_handle_get_width(h);
        const int ht = heif_image_handle_get_height(h);
        if (w <= 0 || ht <= 0 || quint64(w) * quint64(ht) > kMostThumbnailPixels) continue;
        if (std::max(w, ht) > bestSide) {
            bestSide = std::max(w, ht);
            best = std::move(thumb);
        }
    }
    return best;
}

} // namespace

QImage decode(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    return pictureOf(p.handle.get(), p.context.get(), true, p.source->size);
}

QImage decodeReduced(QIODevice& file, int side)
{
    if (side <= 0) return decode(file);
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    // Planes as libheif gives them by its own choice (planar RGB from
    // libheif 1.15, YCbCr from others): an interleaved picture and its
    // copies cost twice as much at their peak.
    const Image image = decodedImage(p.handle.get(), p.context.get(), true, p.source->size,
                                     heif_colorspace_undefined, heif_chroma_undefined);
    if (!image) return {};
    const heif_channel first = heif_image_get_colorspace(image.get()) == heif_colorspace_RGB
                                   ? heif_channel_G
                                   : heif_channel_Y;
    const QSize size(heif_image_get_width(image.get(), first),
                     heif_image_get_height(image.get(), first));
    if (size.width() <= 0 || size.height() <= 0) return {};
    const QSize out =
        std::max(size.width(), size.height()) > side ? formats::reducedSize(size, side) : size;
    QImage picture = reducedFromPlanes(image.get(), p.handle.get(), out);
    if (!picture.isNull()) tagProfile(picture, p.handle.get());
    return picture;
}

QSize thumbnailSize(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    const Handle thumb = ownThumbnail(p);
    if (!thumb) return {};
    return {heif_image_handle_get_width(thumb.get()), heif_image_handle_get_height(thumb.get())};
}

QImage thumbnail(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    const Handle thumb = ownThumbnail(p);
    if (!thumb) return {};
    return pictureOf(thumb.get(), p.context.get(), true, p.source->size);
}

QByteArray exifBlock(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(p.handle.get(), "Exif", &id, 1) < 1)
        return {};
    const size_t size = heif_image_handle_get_metadata_size(p.handle.get(), id);
    if (size < 4) return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(p.handle.get(), id, block.data()).code != heif_error_Ok)
        return {};
    // The block opens with the big-endian distance from its fifth byte to the TIFF header.
    const quint64 start = 4 + quint64(qFromBigEndian<quint32>(block.constData()));
    if (start >= size) return {};
    QByteArray tiff = block.mid(qsizetype(start));
    if (tiff.startsWith(QByteArrayLiteral("Exif\0\0"))) tiff.remove(0, 6);
    return tiff;
}

} // namespace brevo::heif
