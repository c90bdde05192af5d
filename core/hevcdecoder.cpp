/*
 * Plugs libde265 into libheif as an HEVC decoder that works on the thread that calls it. libheif
 * drives it through the function table kPlugin: newDecoder makes a handle, setStrict and pushData
 * fill it, decodeImage turns the pushed data into a picture, and freeDecoder ends it. All state
 * between those calls sits in the Decoder behind the void pointer. libde265's codes become
 * heif_error values, and its warnings of damage count as failures, so a partly written picture is
 * not returned as good.
 */
#include "detail/hevcdecoder.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

namespace brevo::heif
{

namespace
{

// Above the priority of libheif's own libde265 decoder, so that this one wins.
constexpr int kPriority = 200;

// heif_error carries a bare pointer to its message, so these texts need static storage to outlive
// the call that returns them.
const char kName[] = "libde265 HEVC decoder on the calling thread";
const char kNoMemory[] = "Not enough memory to decode the HEVC picture";
const char kTruncated[] = "An HEVC unit reaches beyond its data";
const char kNoPicture[] = "The HEVC data held no picture";
const char kBitDepths[] = "Channels with different numbers of bits per sample";
const char kBadSize[] = "The HEVC picture has an invalid size";
const char kDamaged[] = "The HEVC data is damaged";

// libde265's warnings that say nothing of the data. Any other, or a failed
// decode step, tells of damage that it covers over, as it goes on with
// blocks left unwritten.
constexpr de265_error kHarmless[] = {
    DE265_WARNING_NO_WPP_CANNOT_USE_MULTITHREADING,
    DE265_WARNING_NUMBER_OF_THREADS_LIMITED_TO_MAXIMUM,
    DE265_WARNING_SPS_MISSING_CANNOT_DECODE_SEI,
};

// Each de265_get_warning call takes one warning off the queue and DE265_OK marks it empty. The
// loop runs to the end even after damage is found, so that no old warning is left to be counted
// against a later decode.
bool warnedOfDamage(de265_decoder_context* context)
{
    bool damaged = false;
    for (de265_error w = de265_get_warning(context); w != DE265_OK; w = de265_get_warning(context))
        damaged = damaged ||
                  std::find(std::begin(kHarmless), std::end(kHarmless), w) == std::end(kHarmless);
    return damaged;
}

// What the void pointer in the plugin calls points to. newDecoder hands it out only with a context
// in place, so the other functions use the context unchecked.
struct Decoder {
    de265_decoder_context* context = nullptr;
    // Set by setStrict and read while a picture is built: it decides whether an unknown colour
    // code fails the decode.
    bool strict = false;
};

heif_error ok()
{
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

heif_error failure(const char* message)
{
    return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}

heif_error noMemory()
{
    return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, kNoMemory};
}

const char* name()
{
    return kName;
}

void initPlugin()
{
    de265_init();
}

void deinitPlugin()
{
    de265_free();
}

int supports(heif_compression_format format)
{
    // Zero tells libheif that this plugin cannot take the format.
    return format == heif_compression_HEVC ? kPriority : 0;
}

heif_error newDecoder(void** made)
{
    *made = nullptr;
    auto* decoder = new (std::nothrow) Decoder;
    if (!decoder) return noMemory();
    // No de265_start_worker_threads: every slice is decoded on the caller's
    // thread, which cannot wait on a thread that never started.
    try {
        decoder->context = de265_new_decoder();
    } catch (const std::bad_alloc&) {
    }
    // A null return and a caught bad_alloc both end here, since the context starts out null.
    if (!decoder->context) {
        delete decoder;
        return noMemory();
    }
    *made = decoder;
    return ok();
}

void freeDecoder(void* held)
{
    auto* decoder = static_cast<Decoder*>(held);
    if (!decoder) return;
    de265_free_decoder(decoder->context);
    delete decoder;
}

void setStrict(void* held, int strict)
{
    static_cast<Decoder*>(held)->strict = strict != 0;
}

// libheif hands over NAL units each behind a four-byte big-endian length.
heif_error pushData(void* held, const void* data, size_t size)
{
    auto* decoder = static_cast<Decoder*>(held);
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t at = 0;
    while (at < size) {
        // at never passes size, so the subtraction cannot wrap around. One to three leftover bytes
        // cannot hold a length and are refused.
        if (size - at < 4) return failure(kTruncated);
        // The bytes 00 00 01 02 give 256 + 2 = 258. Widening to size_t before the shift keeps a
        // top byte of 0x80 or more out of the sign bit of an int.
        const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 |
                              size_t(bytes[at + 2]) << 8 | size_t(bytes[at + 3]);
        at += 4;
        // Comparing with the bytes left, rather than adding length to at, avoids overflow. The
        // second bound is there because de265_push_NAL takes the length as an int.
        if (length > size - at || length > size_t(std::numeric_limits<int>::max()))
            return failure(kTruncated);
        de265_error e = DE265_OK;
        try {
            e = de265_push_NAL(decoder->context, bytes + at, int(length), 0, nullptr);
        } catch (const std::bad_alloc&) {
            e = DE265_ERROR_OUT_OF_MEMORY;
        }
        if (e == DE265_ERROR_OUT_OF_MEMORY) return noMemory();
        at += length;
    }
    return ok();
}

heif_chroma chromaOf(de265_chroma chroma)
{
    switch (chroma) {
    case de265_chroma_mono:
        return heif_chroma_monochrome;
    case de265_chroma_420:
        return heif_chroma_420;
    case de265_chroma_422:
        return heif_chroma_422;
    case de265_chroma_444:
        break;
    }
    // Sits after the switch so that a value outside the enumeration still gets a return.
    return heif_chroma_444;
}

// A colour code libheif does not know is a warning, or in a strict decode a failure.
bool described(heif_error e, heif_image* image, bool strict, heif_error& failed)
{
    if (e.code == heif_error_Ok) return true;
    if (strict) {
        failed = e;
        return false;
    }
    heif_image_add_decoding_warning(image, e);
    return true;
}

// Copies a libde265 picture into a new heif_image. The caller owns the image on success; on
// failure it is released here and out is left untouched.
heif_error pictureOf(const de265_image* decoded, bool strict, heif_image** out)
{
    const bool mono = de265_get_chroma_format(decoded) == de265_chroma_mono;
    heif_image* image = nullptr;
    heif_error e =
        heif_image_create(de265_get_image_width(decoded, 0), de265_get_image_height(decoded, 0),
                          mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                          chromaOf(de265_get_chroma_format(decoded)), &image);
    if (e.code != heif_error_Ok) return e;
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    // The depth of the first channel is the measure for the others, as all planes are added with
    // this one value.
    const int bits = de265_get_bits_per_pixel(decoded, 0);
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        if (de265_get_bits_per_pixel(decoded, c) != bits) {
            heif_image_release(image);
            return {heif_error_Unsupported_feature, heif_suberror_Unsupported_color_conversion,
                    kBitDepths};
        }
        // Asked for per channel because chroma planes may be smaller: in 4:2:0 a 640 by 480
        // picture has chroma planes of 320 by 240.
        const int w = de265_get_image_width(decoded, c);
        const int h = de265_get_image_height(decoded, c);
        if (w <= 0 || h <= 0) {
            heif_image_release(image);
            return {heif_error_Decoder_plugin_error, heif_suberror_Invalid_image_size, kBadSize};
        }
        e = heif_image_add_plane(image, channels[c], w, h, bits);
        if (e.code != heif_error_Ok) {
            heif_image_release(image);
            return e;
        }
        int from = 0;
        const uint8_t* source = de265_get_image_plane(decoded, c, &from);
        int to = 0;
        uint8_t* target = heif_image_get_plane(image, channels[c], &to);
        // Samples above 8 bits take two bytes: at 10 bits, (10 + 7) / 8 = 2, so a row of 100
        // samples is 200 bytes. Rows are copied singly because the two libraries may pad them to
        // different strides.
        const size_t rowBytes = size_t(w) * size_t((bits + 7) / 8);
        for (int y = 0; y < h; ++y)
            std::memcpy(target + size_t(y) * size_t(to), source + size_t(y) * size_t(from),
                        rowBytes);
    }
    // The colour description the stream's own header gives.
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (!nclx) {
        heif_image_release(image);
        return noMemory();
    }
    heif_error failed = ok();
    // The chain stops at the first code refused in a strict decode, and failed then holds that
    // error. Otherwise refused codes become warnings on the image.
    const bool fine =
        described(heif_nclx_color_profile_set_color_primaries(
                      nclx, uint16_t(de265_get_image_colour_primaries(decoded))),
                  image, strict, failed) &&
        described(heif_nclx_color_profile_set_transfer_characteristics(
                      nclx, uint16_t(de265_get_image_transfer_characteristics(decoded))),
                  image, strict, failed) &&
        described(heif_nclx_color_profile_set_matrix_coefficients(
                      nclx, uint16_t(de265_get_image_matrix_coefficients(decoded))),
                  image, strict, failed);
    nclx->full_range_flag = uint8_t(de265_get_image_full_range_flag(decoded) != 0);
    if (fine) heif_image_set_nclx_color_profile(image, nclx);
    // The profile is freed on both paths, before the strict failure returns.
    heif_nclx_color_profile_free(nclx);
    if (!fine) {
        heif_image_release(image);
        return failed;
    }
    *out = image;
    return ok();
}

heif_error decodeImage(void* held, heif_image** out)
{
    auto* decoder = static_cast<Decoder*>(held);
    *out = nullptr;
    try {
        // Tells libde265 that no more data will come, so it also gives out pictures it was holding
        // back for reordering.
        de265_flush_data(decoder->context);
        heif_error result = ok();
        int more = 0;
        do {
            more = 0;
            const de265_error e = de265_decode(decoder->context, &more);
            if (e == DE265_ERROR_OUT_OF_MEMORY)
                result = noMemory();
            else if (e != DE265_OK && e != DE265_ERROR_WAITING_FOR_INPUT_DATA)
                result = failure(kDamaged);
            // Waiting for input ends the loop too, but leaves result as it was: after the flush it
            // just means the data is used up.
            if (e != DE265_OK) break;
            // The last picture of the stream is the one the item holds.
            if (const de265_image* decoded = de265_get_next_picture(decoder->context)) {
                // Drops the picture from an earlier round, so that at most one image is owned at a
                // time.
                if (*out) heif_image_release(*out);
                *out = nullptr;
                result = pictureOf(decoded, decoder->strict, out);
                de265_release_next_picture(decoder->context);
                if (result.code != heif_error_Ok) break;
            }
        } while (more);
        if (result.code == heif_error_Ok && warnedOfDamage(decoder->context))
            result = failure(kDamaged);
        if (result.code != heif_error_Ok) {
            // An earlier round may have stored a picture before a later step failed; it is dropped
            // so that an error never comes with an image.
            if (*out) heif_image_release(*out);
            *out = nullptr;
            return result;
        }
        // Success therefore always comes with an image, even if the data decoded without error but
        // gave none.
        return *out ? result : failure(kNoPicture);
    } catch (const std::bad_alloc&) {
        // The exception must not travel on into libheif, which calls through a C interface.
        if (*out) heif_image_release(*out);
        *out = nullptr;
        return noMemory();
    }
}

// The entries are matched by position to the fields of heif_decoder_plugin, so their order must
// stay. libheif keeps the pointer it is given, hence an object that lives as long as the program.
const heif_decoder_plugin kPlugin{
    3,           name,     initPlugin,  deinitPlugin, supports,         newDecoder,
    freeDecoder, pushData, decodeImage, setStrict,    "brevo-libde265",
};

} // namespace

void registerHevcDecoder()
{
    // Has to run before a HEIF file is decoded for this decoder to be among those libheif chooses
    // from.
    heif_register_decoder_plugin(&kPlugin);
}

} // namespace brevo::heif
