#include "rawfile.h"

#include "librawfile.h"
#include "parallel.h"
#include "whitebalance.h"

#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cstring>

namespace brevo::raw
{

namespace
{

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

Result<ImageBuffer> decode(const QString& path, bool halfSize)
{
    const auto processor = librawfile::newProcessor();
    libraw_output_params_t& p = processor->imgdata.params;
    p.gamm[0] = 1.0;
    p.gamm[1] = 1.0;
    p.half_size = halfSize ? 1 : 0;
    p.highlight = 0;
    p.use_camera_wb = 1;
    p.output_color = 1;
    p.output_bps = 16;
    p.adjust_maximum_thr = 0;
    p.no_auto_bright = 1;

    int code = librawfile::openFile(*processor, path);
    if (code != LIBRAW_SUCCESS)
        return Result<ImageBuffer>::failure(failure("Cannot open RAW file: %1", code));
    code = processor->unpack();
    if (code != LIBRAW_SUCCESS)
        return Result<ImageBuffer>::failure(failure("Cannot read RAW data: %1", code));
    code = processor->dcraw_process();
    if (code != LIBRAW_SUCCESS)
        return Result<ImageBuffer>::failure(failure("Cannot develop RAW data: %1", code));
    code = LIBRAW_SUCCESS;
    const Processed image(processor->dcraw_make_mem_image(&code));
    if (!image) return Result<ImageBuffer>::failure(failure("Cannot develop RAW data: %1", code));
    // The processed copy is all that is needed now; free LibRaw's working data first.
    processor->recycle();
    if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 16)
        return Result<ImageBuffer>::failure(QStringLiteral("Unexpected RAW output format."));

    ImageBuffer buffer(image->width, image->height);
    const auto* samples = reinterpret_cast<const quint16*>(image->data);
    const size_t rowValues = size_t(image->width) * 3;
    float* out = buffer.pixels.data();
    parallelRows(buffer.height, [&](int first, int end) {
        const size_t from = size_t(first) * rowValues;
        const size_t to = size_t(end) * rowValues;
        for (size_t i = from; i < to; ++i)
            out[i] = float(samples[i]) / 65535.0f;
    });
    return Result<ImageBuffer>::success(std::move(buffer));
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
    info.iso = d.other.iso_speed;
    info.shutter = d.other.shutter;
    info.aperture = d.other.aperture;
    info.focalLength = d.other.focal_len;
    const std::array<double, 3> multipliers{d.color.cam_mul[0], d.color.cam_mul[1],
                                            d.color.cam_mul[2]};
    const wb::ShotLight light = wb::lightFromCamera(multipliers, cameraMatrix(d.color));
    info.kelvin = light.kelvin;
    info.tint = light.tint;
    return info;
}

QImage embeddedPreview(const QString& path)
{
    const auto processor = librawfile::open(path, nullptr);
    if (!processor || processor->unpack_thumb() != LIBRAW_SUCCESS) return {};
    int code = LIBRAW_SUCCESS;
    const Processed thumb(processor->dcraw_make_mem_thumb(&code));
    if (!thumb) return {};
    QImage picture;
    if (thumb->type == LIBRAW_IMAGE_BITMAP && thumb->colors == 3 && thumb->bits == 8) {
        picture = QImage(thumb->data, thumb->width, thumb->height, thumb->width * 3,
                         QImage::Format_RGB888)
                      .copy();
    } else if (thumb->type == LIBRAW_IMAGE_JPEG) {
        picture = QImage::fromData(thumb->data, int(thumb->data_size), "JPG");
    }
    if (picture.isNull()) return picture;
    switch (processor->imgdata.sizes.flip) {
    case 6:
        return picture.transformed(QTransform().rotate(90));
    case 5:
        return picture.transformed(QTransform().rotate(270));
    case 3:
        return picture.transformed(QTransform().rotate(180));
    default:
        return picture;
    }
}

} // namespace brevo::raw
