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

QImage decode(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    // A grid of tiles can share one tile's bytes, so a few hundred bytes can
    // ask for thousands of tile decodes. Even a flat HEVC tile spends some
    // bytes on its slice, and a grid may not come out larger than declared
    // (libheif refuses a side that reaches its limit).
    constexpr quint64 kMostPixelsPerByte = 16384;
    const QSize declared(heif_image_handle_get_width(p.handle.get()),
                         heif_image_handle_get_height(p.handle.get()));
    if (!formats::holdsPixels(declared, p.source->size, kMostPixelsPerByte)) return {};
    heif_context_set_maximum_image_size_limit(p.context.get(),
                                              std::max(declared.width(), declared.height()) + 1);
    const bool alpha = heif_image_handle_has_alpha_channel(p.handle.get());
    heif_image* decoded = nullptr;
    const heif_error e = heif_decode_image(
        p.handle.get(), &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    const Image image(decoded);
    if (e.code != heif_error_Ok || !image) return {};
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    QImage out;
    if (!plane || w <= 0 || h <= 0 ||
        !QImageIOHandler::allocateImage(
            QSize(w, h), alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888, &out))
        return {};
    const size_t rowBytes = size_t(w) * (alpha ? 4 : 3);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.scanLine(y), plane + size_t(y) * size_t(stride), rowBytes);

    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(p.handle.get());
    if (iccSize > 0) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(p.handle.get(), icc.data()).code ==
            heif_error_Ok) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid()) out.setColorSpace(space);
        }
    }
    return out;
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
