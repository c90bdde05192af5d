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

// The decoded picture as an image that holds libheif's own pixels, without
// a copy of its own, tagged with the handle's ICC profile; null on failure.
QImage pictureOf(heif_image_handle* handle, heif_context* context, bool checkSize, qint64 fileBytes)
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
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    heif_image* decoded = nullptr;
    const heif_error e = heif_decode_image(
        handle, &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    Image image(decoded);
    if (e.code != heif_error_Ok || !image) return {};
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

    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid()) out.setColorSpace(space);
        }
    }
    return out;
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
