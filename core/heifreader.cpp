#include "detail/heifreader.h"

#include "detail/heiflayout.h"
#include "detail/hevcdecoder.h"
#include "formats.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImageIOHandler>
#include <QtEndian>

#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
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
        registerHevcDecoder();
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
    // Bytes whose lowest bit reads as clear: the hidden flags of a grid's
    // tiles, which libheif then hands out one at a time.
    QList<qint64> cleared;
};

const heif_reader kDeviceReader{
    1,
    [](void* source) -> int64_t {
        const auto* s = static_cast<Source*>(source);
        return s->device->pos() - s->start;
    },
    [](void* data, size_t size, void* source) -> int {
        auto* s = static_cast<Source*>(source);
        const qint64 at = s->device->pos() - s->start;
        auto* bytes = static_cast<char*>(data);
        if (s->device->read(bytes, qint64(size)) != qint64(size)) return 1;
        for (const qint64 flag : s->cleared)
            if (flag >= at && flag - at < qint64(size)) bytes[flag - at] &= ~char(1);
        return 0;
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
    Layout layout;
};

// The primary picture; with tilesApart, the tiles of a grid are handed out
// as pictures of their own too.
Primary openPrimary(QIODevice& file, bool tilesApart = false)
{
    initialise();
    // libheif seeks to the boxes it needs.
    if (file.isSequential() || !file.isReadable()) return {};
    const qint64 start = file.pos();
    std::optional<Layout> layout = readLayout(file);
    if (!layout || !file.seek(start)) return {};
    Primary p;
    p.layout = std::move(*layout);
    p.source = std::make_unique<Source>(Source{&file, start, file.size() - start, {}});
    if (tilesApart) {
        for (const quint32 tile : p.layout.derived.value(p.layout.primary)) {
            const Layout::Item item = p.layout.items.value(tile);
            if (item.hidden && item.flagsAt >= 0 && !p.source->cleared.contains(item.flagsAt))
                p.source->cleared.append(item.flagsAt);
        }
    }
    p.context.reset(heif_context_alloc());
    if (!p.context) return {};
    heif_error e =
        heif_context_read_from_reader(p.context.get(), &kDeviceReader, p.source.get(), nullptr);
    if (e.code != heif_error_Ok) return {};
    heif_image_handle* h = nullptr;
    e = heif_context_get_primary_image_handle(p.context.get(), &h);
    if (e.code != heif_error_Ok || !h) return {};
    p.handle.reset(h);
    // The layout read by hand must be of the picture libheif reads.
    heif_item_id primary = 0;
    if (heif_context_get_primary_image_ID(p.context.get(), &primary).code != heif_error_Ok ||
        primary != p.layout.primary)
        return {};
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

namespace
{

// The size the handle's picture decodes to, which its size box need not
// say: its coded size where the file's layout tells it, libheif's word for
// kinds of picture not read here. Invalid when it would not decode.
struct Decoded {
    QSize size;
    // The largest sides of the pictures it is decoded through: a grid cut
    // to a clean aperture is decoded whole first.
    QSize largest;
    // The pixels the pictures it is made of decode to: a grid's tiles at
    // the size they are coded at.
    quint64 pixels = 0;
};

quint64 areaOf(QSize size)
{
    return quint64(std::max(0, size.width())) * quint64(std::max(0, size.height()));
}

Decoded decodedOf(QIODevice& file, const Primary& p, heif_image_handle* handle, heif_item_id id)
{
    Decoded d;
    if (const std::optional<QSize> size = decodedSize(file, p.layout, id, &d.largest)) {
        d.size = *size;
        d.largest = d.largest.expandedTo(d.size);
        quint32 made = id;
        if (p.layout.items.value(id).type == fourcc("iden") &&
            p.layout.derived.value(id).size() == 1)
            made = p.layout.derived.value(id).first();
        const std::optional<Grid> grid = gridOf(file, p.layout, made);
        d.pixels = grid ? quint64(grid->tiles.size()) * areaOf(grid->codedTile) : areaOf(d.largest);
        return d;
    }
    d.size = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    d.largest = d.size;
    d.pixels = areaOf(d.size);
    return d;
}

} // namespace

QSize pictureSize(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    return decodedOf(file, p, p.handle.get(), p.layout.primary).size;
}

namespace
{

// The handle's picture as libheif decodes it into the colour space and
// chroma asked for; null on failure or when the file cannot hold it.
// A grid of tiles can share one tile's bytes, so a few hundred bytes can ask
// for thousands of tile decodes. Even a flat HEVC tile spends some bytes on
// its slice.
constexpr quint64 kMostPixelsPerByte = 16384;

Image decodedImage(heif_image_handle* handle, heif_context* context, const Decoded& decoded,
                   bool checkSize, qint64 fileBytes, heif_colorspace space, heif_chroma chroma)
{
    const QSize size = decoded.size;
    if (!size.isValid() || size.isEmpty()) return {};
    if (checkSize && !formats::holdsPixels(size, fileBytes, kMostPixelsPerByte)) return {};
    // A grid may not come out larger than it decodes to: libheif refuses a
    // side that reaches its limit, and holds a picture to it at the size it
    // is coded at, padded beyond the size shown. It takes the limit squared
    // as the most pixels the pictures a grid is made of may decode, and a
    // grid's alpha is a grid of its own beside it.
    const quint64 longest = quint64(std::max(decoded.largest.width(), decoded.largest.height()));
    const quint64 held = decoded.pixels * (heif_image_handle_has_alpha_channel(handle) ? 2 : 1);
    const quint64 side = std::max(longest, quint64(std::ceil(std::sqrt(double(held))))) + 1;
    heif_context_set_maximum_image_size_limit(context, int(std::min<quint64>(side, INT_MAX)));
    heif_image* out = nullptr;
    heif_error e{};
    try {
        e = heif_decode_image(handle, &out, space, chroma, nullptr);
    } catch (const std::system_error&) {
        // libheif starts a thread for each tile of a grid it decodes whole,
        // and lets the failure to start one through.
        return {};
    }
    Image image(out);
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
QImage pictureOf(heif_image_handle* handle, heif_context* context, const Decoded& decoded,
                 bool checkSize, qint64 fileBytes)
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    Image image = decodedImage(handle, context, decoded, checkSize, fileBytes, heif_colorspace_RGB,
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

// A decoded picture's planes, read pixel by pixel as R, G, B and cover.
struct Planes {
    Plane y;
    Plane cb;
    Plane cr;
    Plane a;
    bool colour = false;
    bool alpha = false;
    Matrix m;

    static Planes of(const heif_image* image, heif_image_handle* handle)
    {
        // Planar RGB reads as the identity matrix does: G, B and R.
        const bool rgb = heif_image_get_colorspace(image) == heif_colorspace_RGB;
        Planes p;
        p.y = Plane::of(image, rgb ? heif_channel_G : heif_channel_Y);
        p.cb = Plane::of(image, rgb ? heif_channel_B : heif_channel_Cb);
        p.cr = Plane::of(image, rgb ? heif_channel_R : heif_channel_Cr);
        p.colour = p.cb.data && p.cr.data;
        p.a = Plane::of(image, heif_channel_Alpha);
        p.alpha = p.a.data && p.a.width == p.y.width && p.a.height == p.y.height;
        p.m = rgb ? Matrix{true, true} : Matrix::of(image, handle);
        return p;
    }

    QSize size() const { return y.data ? QSize(y.width, y.height) : QSize(); }

    void pixel(int sx, int sy, float rgba[4]) const
    {
        float luma = y.at(sx, sy);
        float r = luma;
        float g = luma;
        float b = luma;
        if (colour) {
            const int cx = int(qint64(sx) * cb.width / y.width);
            const int cy = int(qint64(sy) * cb.height / y.height);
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
                g = (luma - m.kr * r - m.kb * b) / (1 - m.kr - m.kb);
            }
        } else if (!m.fullRange) {
            r = g = b = (luma * 255 - 16) / 219;
        }
        rgba[0] = std::clamp(r, 0.0F, 1.0F);
        rgba[1] = std::clamp(g, 0.0F, 1.0F);
        rgba[2] = std::clamp(b, 0.0F, 1.0F);
        rgba[3] = alpha ? a.at(sx, sy) : 1.0F;
    }
};

// A region of a picture reduced to out by averaging the pixels that fall on
// each pixel of it, given a row at a time: memory goes to the result and one
// row of sums, never to a converted whole picture.
class Reduction
{
  public:
    Reduction(QRect region, QSize out, bool alpha)
        : m_region(region), m_alpha(alpha),
          m_picture(out, alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888),
          m_column(size_t(std::max(0, region.width()))), m_perColumn(size_t(out.width()), 0),
          m_sums(size_t(out.width()) * 4)
    {
        for (int x = 0; x < region.width(); ++x) {
            m_column[size_t(x)] = int(qint64(x) * out.width() / region.width());
            ++m_perColumn[size_t(m_column[size_t(x)])];
        }
    }

    bool valid() const { return !m_picture.isNull() && !m_region.isEmpty(); }

    // Adds the pixels of the planes' row py that lie at [from, to) of the
    // picture, the planes' first column lying at x0.
    void add(const Planes& planes, int py, int x0, int from, int to)
    {
        float rgba[4];
        for (int x = from; x < to; ++x) {
            planes.pixel(x - x0, py, rgba);
            const float cover = m_alpha ? rgba[3] : 1.0F;
            double* sum = &m_sums[size_t(m_column[size_t(x - m_region.x())]) * 4];
            sum[0] += rgba[0] * cover;
            sum[1] += rgba[1] * cover;
            sum[2] += rgba[2] * cover;
            sum[3] += cover;
        }
    }

    // Ends the picture's row y, writing a row of the result once its rows are in.
    void endRow(int y)
    {
        ++m_rows;
        const int height = m_picture.height();
        const int next = y + 1 < m_region.bottom() + 1
                             ? int(qint64(y + 1 - m_region.y()) * height / m_region.height())
                             : height;
        if (next == m_outRow) return;
        uchar* line = m_picture.scanLine(m_outRow);
        const int channels = m_alpha ? 4 : 3;
        for (int ox = 0; ox < m_picture.width(); ++ox) {
            const double n = double(std::max(1, m_perColumn[size_t(ox)] * m_rows));
            double* sum = &m_sums[size_t(ox) * 4];
            for (int c = 0; c < channels; ++c)
                line[ox * channels + c] =
                    uchar(std::lround(std::clamp(sum[c] / n, 0.0, 1.0) * 255));
            std::fill(sum, sum + 4, 0.0);
        }
        m_rows = 0;
        m_outRow = next;
    }

    QImage take() { return std::move(m_picture); }

  private:
    QRect m_region;
    bool m_alpha;
    QImage m_picture;
    std::vector<int> m_column;
    std::vector<int> m_perColumn;
    std::vector<double> m_sums;
    int m_rows = 0;
    int m_outRow = 0;
};

// The size that fits side × side, never enlarged.
QSize fitted(QSize size, int side)
{
    return std::max(size.width(), size.height()) > side ? formats::reducedSize(size, side) : size;
}

// The tiles of a grid decoded at once, as libheif decodes them.
constexpr int kTileThreads = 4;

// A primary picture that is a grid a reduced read decodes one tile after
// another: as libheif pastes them, with no alpha picture beside it.
struct Tiled {
    Grid grid;
    Placement placed;
};

std::optional<Tiled> tiledOf(QIODevice& file, const Primary& p)
{
    if (heif_image_handle_has_alpha_channel(p.handle.get())) return std::nullopt;
    const quint32 id = p.layout.primary;
    std::optional<Grid> grid = gridOf(file, p.layout, id);
    if (!grid) return std::nullopt;
    std::optional<Placement> placed = placementOf(p.layout, id, grid->size);
    if (!placed) return std::nullopt;
    return Tiled{std::move(*grid), *placed};
}

// The grid reduced to fit side × side, its tiles decoded a row at a time,
// each through a handle of its own: memory goes to a row of tiles and the
// result, never to the whole picture. The grid's cut, turn and mirroring
// are applied to the result.
QImage reducedFromTiles(const Primary& p, const Tiled& tiled, int side)
{
    const Grid& grid = tiled.grid;
    const QRect region = tiled.placed.region;
    const bool turned = qFuzzyIsNull(tiled.placed.turn.m11());
    const QSize shown = fitted(tiled.placed.size, side);
    Reduction reduction(region, turned ? shown.transposed() : shown, false);
    if (!reduction.valid()) return {};
    const QSize coded = grid.tile.expandedTo(grid.codedTile);
    heif_context_set_maximum_image_size_limit(p.context.get(),
                                              std::max(coded.width(), coded.height()) + 1);
    const int tw = grid.tile.width();
    const int th = grid.tile.height();
    std::vector<Image> row(size_t(grid.columns));
    std::vector<Planes> planes(size_t(grid.columns));
    for (int r = 0; r < grid.rows; ++r) {
        const int top = r * th;
        const int from = std::max(top, region.top());
        const int to = std::min(top + th, region.bottom() + 1);
        if (from >= to) continue;
        for (Image& tile : row)
            tile.reset();
        std::vector<int> wanted;
        for (int c = 0; c < grid.columns; ++c)
            if (c * tw + tw > region.left() && c * tw <= region.right()) wanted.push_back(c);
        // libheif reads one tile's data at a time and decodes tiles on
        // threads of its own when it pastes a grid; so are they here.
        std::atomic_int next{0};
        std::atomic_bool failed{false};
        const auto decodeTiles = [&] {
            for (int i = next++; i < int(wanted.size()) && !failed; i = next++) {
                const int c = wanted[size_t(i)];
                heif_image_handle* h = nullptr;
                if (heif_context_get_image_handle(p.context.get(),
                                                  grid.tiles.at(r * grid.columns + c), &h)
                            .code != heif_error_Ok ||
                    !h) {
                    failed = true;
                    return;
                }
                const Handle handle(h);
                heif_image* decoded = nullptr;
                const heif_error e = heif_decode_image(h, &decoded, heif_colorspace_undefined,
                                                       heif_chroma_undefined, nullptr);
                row[size_t(c)].reset(decoded);
                if (e.code != heif_error_Ok || !decoded) {
                    failed = true;
                    return;
                }
                planes[size_t(c)] = Planes::of(decoded, p.handle.get());
                // The layout said what each tile decodes to: one that comes
                // out otherwise is not the file it read.
                if (planes[size_t(c)].size() != grid.tile) failed = true;
            }
        };
        std::vector<std::thread> helpers;
        // Fewer helpers than wanted is no failure: this thread decodes too.
        try {
            for (int t = 1; t < kTileThreads && t < int(wanted.size()); ++t)
                helpers.emplace_back(decodeTiles);
        } catch (const std::system_error&) {
        }
        decodeTiles();
        for (std::thread& helper : helpers)
            helper.join();
        if (failed) return {};
        for (int y = from; y < to; ++y) {
            for (int c = 0; c < grid.columns; ++c) {
                if (!row[size_t(c)]) continue;
                const int left = c * tw;
                reduction.add(planes[size_t(c)], y - top, left, std::max(left, region.left()),
                              std::min(left + tw, region.right() + 1));
            }
            reduction.endRow(y);
        }
    }
    QImage picture = reduction.take();
    if (!tiled.placed.turn.isIdentity()) picture = picture.transformed(tiled.placed.turn);
    return picture;
}

// The planar picture reduced to out.
QImage reducedFromPlanes(const heif_image* image, heif_image_handle* handle, QSize out)
{
    const Planes planes = Planes::of(image, handle);
    const QSize size = planes.size();
    if (!size.isValid()) return {};
    Reduction reduction(QRect(QPoint(0, 0), size), out, planes.alpha);
    if (!reduction.valid()) return {};
    for (int y = 0; y < size.height(); ++y) {
        reduction.add(planes, y, 0, 0, size.width());
        reduction.endRow(y);
    }
    return reduction.take();
}

// The primary picture's own small picture with the longest side, as it
// decodes, if any; one larger than a small picture is not taken for one.
Handle ownThumbnail(QIODevice& file, const Primary& p, Decoded* size)
{
    constexpr quint64 kMostThumbnailPixels = quint64(4) << 20;
    const int count = heif_image_handle_get_number_of_thumbnails(p.handle.get());
    if (count <= 0) return {};
    std::vector<heif_item_id> ids(size_t(std::min(count, 16)));
    heif_image_handle_get_list_of_thumbnail_IDs(p.handle.get(), ids.data(), int(ids.size()));
    Handle best;
    for (const heif_item_id id : ids) {
        heif_image_handle* h = nullptr;
        if (heif_image_handle_get_thumbnail(p.handle.get(), id, &h).code != heif_error_Ok || !h)
            continue;
        Handle thumb(h);
        const Decoded decoded = decodedOf(file, p, h, id);
        const QSize s = decoded.size;
        if (s.isEmpty() || quint64(s.width()) * quint64(s.height()) > kMostThumbnailPixels)
            continue;
        if (!best ||
            std::max(s.width(), s.height()) > std::max(size->size.width(), size->size.height())) {
            *size = decoded;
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
    return pictureOf(p.handle.get(), p.context.get(),
                     decodedOf(file, p, p.handle.get(), p.layout.primary), true, p.source->size);
}

QImage decodeReduced(QIODevice& file, int side)
{
    if (side <= 0) return decode(file);
    const Primary p = openPrimary(file, true);
    if (!p.handle) return {};
    const Decoded decoded = decodedOf(file, p, p.handle.get(), p.layout.primary);
    if (!decoded.size.isValid() ||
        !formats::holdsPixels(decoded.size, p.source->size, kMostPixelsPerByte))
        return {};
    QImage picture;
    if (const std::optional<Tiled> tiled = tiledOf(file, p)) {
        picture = reducedFromTiles(p, *tiled, side);
    } else {
        // Planes as libheif gives them by its own choice (planar RGB from
        // libheif 1.15, YCbCr from others): an interleaved picture and its
        // copies cost twice as much at their peak.
        const Image image =
            decodedImage(p.handle.get(), p.context.get(), decoded, false, p.source->size,
                         heif_colorspace_undefined, heif_chroma_undefined);
        if (!image) return {};
        const heif_channel first = heif_image_get_colorspace(image.get()) == heif_colorspace_RGB
                                       ? heif_channel_G
                                       : heif_channel_Y;
        const QSize made(heif_image_get_width(image.get(), first),
                         heif_image_get_height(image.get(), first));
        if (made.width() <= 0 || made.height() <= 0) return {};
        picture = reducedFromPlanes(image.get(), p.handle.get(), fitted(made, side));
    }
    if (!picture.isNull()) tagProfile(picture, p.handle.get());
    return picture;
}

TileRow tileRow(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    const std::optional<Tiled> tiled = tiledOf(file, p);
    if (!tiled) return {};
    return {tiled->grid.tile, tiled->grid.columns};
}

int bitsPerSample(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return 0;
    return std::max({0, heif_image_handle_get_luma_bits_per_pixel(p.handle.get()),
                     heif_image_handle_get_chroma_bits_per_pixel(p.handle.get())});
}

QSize thumbnailSize(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    Decoded size;
    const Handle thumb = ownThumbnail(file, p, &size);
    return thumb ? size.size : QSize();
}

QImage thumbnail(QIODevice& file)
{
    const Primary p = openPrimary(file);
    if (!p.handle) return {};
    Decoded size;
    const Handle thumb = ownThumbnail(file, p, &size);
    if (!thumb) return {};
    return pictureOf(thumb.get(), p.context.get(), size, true, p.source->size);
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
