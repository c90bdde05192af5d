#include "detail/hevcwhole.h"

#include "detail/hevcsize.h"

#include <libde265/de265.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

namespace brevo::hevc
{

namespace
{

// What every byte of a picture's planes holds before the decoder writes
// them, and another for a second look: a block still holding the first may
// hold it by chance, one holding whichever was put there was never decoded.
// Out of gamut in colour, and seldom in a picture of one plane.
constexpr uchar kMark = 0x01;
constexpr uchar kOtherMark = 0xFE;

// A block of a picture's planes that the decoder writes whole or not at all:
// no coding tree block is smaller, and all lie on its grid.
constexpr int kBlockSide = 16;

// Warnings that say nothing of the data.
constexpr de265_error kHarmless[] = {
    DE265_WARNING_NO_WPP_CANNOT_USE_MULTITHREADING,
    DE265_WARNING_NUMBER_OF_THREADS_LIMITED_TO_MAXIMUM,
    DE265_WARNING_SPS_MISSING_CANNOT_DECODE_SEI,
};

enum class Outcome { Sound, Damaged, NoMemory };

// A plane as it was handed to the decoder, kept as its user data: its
// samples, each of sampleBytes, are across × down luma samples' worth.
struct Plane {
    uchar* bytes = nullptr;
    size_t stride = 0;
    int width = 0;
    int height = 0;
    int sampleBytes = 1;
    int across = 1;
    int down = 1;
};

void releaseBuffer(de265_decoder_context*, de265_image* image, void*)
{
    for (int c = 0; c < 3; ++c) {
        auto* plane = static_cast<Plane*>(de265_get_image_plane_user_data(image, c));
        if (!plane) continue;
        std::free(plane->bytes);
        delete plane;
    }
}

// Planes as libde265's own allocation makes them, each byte holding the mark.
int getBuffer(de265_decoder_context*, de265_image_spec* spec, de265_image* image, void* mark)
{
    const de265_chroma chroma = de265_get_chroma_format(image);
    const size_t alignment = size_t(std::max(spec->alignment, 64));
    for (int c = 0; c < (chroma == de265_chroma_mono ? 1 : 3); ++c) {
        const int bits = de265_get_bits_per_pixel(image, c);
        if (bits <= 0 || bits > 16 || spec->width <= 0 || spec->height <= 0) return 0;
        auto* plane = new (std::nothrow) Plane;
        if (!plane) return 0;
        plane->across = c == 0 || chroma == de265_chroma_444 ? 1 : 2;
        plane->down = c == 0 || chroma != de265_chroma_420 ? 1 : 2;
        plane->width = (spec->width + plane->across - 1) / plane->across;
        plane->height = (spec->height + plane->down - 1) / plane->down;
        plane->sampleBytes = (bits + 7) / 8;
        const size_t rowBytes = size_t(plane->width) * size_t(plane->sampleBytes);
        plane->stride = (rowBytes + alignment - 1) / alignment * alignment;
        // A row more for the decoder's wide loads and stores past the last.
        const size_t bytes = plane->stride * size_t(plane->height + 1);
        plane->bytes = static_cast<uchar*>(std::aligned_alloc(alignment, bytes));
        if (!plane->bytes || plane->stride > size_t(std::numeric_limits<int>::max())) {
            std::free(plane->bytes);
            delete plane;
            return 0;
        }
        std::memset(plane->bytes, *static_cast<const uchar*>(mark), bytes);
        de265_set_image_plane(image, c, plane->bytes, int(plane->stride), plane);
    }
    return 1;
}

struct Decoder {
    de265_decoder_context* context = nullptr;
    Decoder() : context(de265_new_decoder()) {}
    ~Decoder()
    {
        if (context) de265_free_decoder(context);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

bool push(de265_decoder_context* context, const uchar* unit, size_t length, Outcome& outcome)
{
    if (length > size_t(std::numeric_limits<int>::max())) {
        outcome = Outcome::Damaged;
        return false;
    }
    const de265_error e = de265_push_NAL(context, unit, int(length), 0, nullptr);
    if (e == DE265_OK) return true;
    outcome = e == DE265_ERROR_OUT_OF_MEMORY ? Outcome::NoMemory : Outcome::Damaged;
    return false;
}

using PictureLook = std::function<void(int index, const de265_image* picture)>;

// Decodes the item's units into planes first filled with mark, and hands
// each picture to look while it is held. Deblocking and the sample filter
// change no block's being written, and are left out.
Outcome decode(const QList<QByteArray>& sets, const QByteArray& data, int lengthBytes, uchar mark,
               const PictureLook& look)
{
    Decoder decoder;
    de265_decoder_context* context = decoder.context;
    if (!context) return Outcome::NoMemory;
    de265_image_allocation allocation{getBuffer, releaseBuffer};
    de265_set_image_allocation_functions(context, &allocation, &mark);
    de265_set_parameter_bool(context, DE265_DECODER_PARAM_DISABLE_DEBLOCKING, 1);
    de265_set_parameter_bool(context, DE265_DECODER_PARAM_DISABLE_SAO, 1);
    Outcome outcome = Outcome::Sound;
    for (const QByteArray& set : sets)
        if (!push(context, reinterpret_cast<const uchar*>(set.constData()), size_t(set.size()),
                  outcome))
            return outcome;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const size_t size = size_t(data.size());
    for (size_t at = 0; at < size;) {
        if (size - at < size_t(lengthBytes)) return Outcome::Damaged;
        size_t length = 0;
        for (int i = 0; i < lengthBytes; ++i)
            length = (length << 8) | bytes[at + size_t(i)];
        at += size_t(lengthBytes);
        if (length > size - at) return Outcome::Damaged;
        if (!push(context, bytes + at, length, outcome)) return outcome;
        at += length;
    }
    if (de265_flush_data(context) != DE265_OK) return Outcome::Damaged;
    int pictures = 0;
    for (int more = 1; more;) {
        more = 0;
        const de265_error e = de265_decode(context, &more);
        if (e == DE265_ERROR_OUT_OF_MEMORY) return Outcome::NoMemory;
        if (e != DE265_OK && e != DE265_ERROR_WAITING_FOR_INPUT_DATA) return Outcome::Damaged;
        while (const de265_image* picture = de265_get_next_picture(context)) {
            look(pictures++, picture);
            de265_release_next_picture(context);
        }
    }
    for (de265_error w = de265_get_warning(context); w != DE265_OK;
         w = de265_get_warning(context)) {
        if (w == DE265_WARNING_CANNOT_APPLY_SAO_OUT_OF_MEMORY) return Outcome::NoMemory;
        if (std::find(std::begin(kHarmless), std::end(kHarmless), w) == std::end(kHarmless))
            return Outcome::Damaged;
    }
    return pictures > 0 ? Outcome::Sound : Outcome::Damaged;
}

struct Block {
    int x = 0;
    int y = 0;
};

bool allBytesAre(const uchar* bytes, size_t count, uchar value)
{
    return count == 0 || (bytes[0] == value && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

// Whether every byte of the block at (x, y) in luma samples, in every
// plane, holds value.
bool blockHolds(const de265_image* picture, int x, int y, uchar value)
{
    for (int c = 0; c < 3; ++c) {
        const auto* plane = static_cast<const Plane*>(de265_get_image_plane_user_data(picture, c));
        if (!plane) continue;
        const int left = x / plane->across;
        const int right = std::min(plane->width, (x + kBlockSide) / plane->across);
        const int bottom = std::min(plane->height, (y + kBlockSide) / plane->down);
        const size_t bytes = size_t(right - left) * size_t(plane->sampleBytes);
        for (int row = y / plane->down; row < bottom; ++row)
            if (!allBytesAre(plane->bytes + size_t(row) * plane->stride +
                                 size_t(left) * size_t(plane->sampleBytes),
                             bytes, value))
                return false;
    }
    return true;
}

// The blocks of a picture every byte of which holds value, by their luma
// samples' corner.
std::vector<Block> blocksHolding(const de265_image* picture, uchar value)
{
    std::vector<Block> found;
    const auto* luma = static_cast<const Plane*>(de265_get_image_plane_user_data(picture, 0));
    if (!luma) return found;
    for (int y = 0; y < luma->height; y += kBlockSide)
        for (int x = 0; x < luma->width; x += kBlockSide)
            if (blockHolds(picture, x, y, value)) found.push_back({x, y});
    return found;
}

} // namespace

std::optional<bool> decodesWhole(const QByteArray& config, const QByteArray& data, int lengthBytes)
{
    const std::optional<QList<QByteArray>> sets = configUnits(config);
    if (!sets || lengthBytes < 1 || lengthBytes > 4) return false;
    try {
        // Blocks still holding the mark are looked at again, decoded onto the
        // other: only for those the first look cannot tell.
        std::vector<std::vector<Block>> marked;
        Outcome outcome =
            decode(*sets, data, lengthBytes, kMark, [&marked](int, const de265_image* picture) {
                marked.push_back(blocksHolding(picture, kMark));
            });
        const bool unsure = std::any_of(marked.begin(), marked.end(),
                                        [](const std::vector<Block>& b) { return !b.empty(); });
        bool unwritten = false;
        if (outcome == Outcome::Sound && unsure)
            outcome = decode(
                *sets, data, lengthBytes, kOtherMark, [&](int index, const de265_image* picture) {
                    if (size_t(index) >= marked.size()) return;
                    for (const Block& b : marked[size_t(index)])
                        unwritten = unwritten || blockHolds(picture, b.x, b.y, kOtherMark);
                });
        if (outcome == Outcome::NoMemory) return std::nullopt;
        return outcome == Outcome::Sound && !unwritten;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace brevo::hevc
