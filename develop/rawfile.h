#pragma once

#include "foundation.h"
#include "imagebuffer.h"

#include <QImage>
#include <QString>

class LibRaw;

// Camera RAW files through LibRaw. Every call uses its own processor, so calls
// may run on several threads at once.
namespace brevo::raw
{

// A RAW file's camera and exposure facts and the light the camera recorded.
struct RawInfo {
    bool isRaw = false;
    QString make;
    QString model;
    double iso = 0;
    double aperture = 0;
    double shutter = 0;
    double focalLength = 0;
    double kelvin = 5500;
    double tint = 0;

    // "ISO 200  ·  35 mm  ·  f/2.8  ·  1/250 s", each part only when known.
    QString summary() const;
};

QString libraryVersion();

// The output parameters of every decode: linear 16-bit sRGB with the camera's
// white balance, clipped highlights, no brightening or white-level adjustment.
void setDecodeParameters(LibRaw& processor, bool halfSize);

// The developed picture in linear light (sRGB primaries, the camera's white
// balance), at half resolution when asked. Not rotated here. Raw data beyond
// the pixel budget, out of all proportion to the file's size or in a
// lossless-JPEG stream that would not fill the picture is refused before it
// is unpacked; data LibRaw finds damaged is a failure.
Result<ImageBuffer> decode(const QString& path, bool halfSize);

// Why the file's raw data will not be decoded, in a few words, judged as
// decode judges it before unpacking: LibRaw's own words when it cannot open
// the file, a size beyond the pixel budget, data far too short for its size,
// or a lossless-JPEG stream that is none or does not fill its picture. Empty
// when nothing speaks against it.
QString dataRefusal(const QString& path);

// Facts read from the file's header only; isRaw false when LibRaw cannot open it.
RawInfo inspect(const QString& path);

// The preview picture the camera embedded, upright; null when there is none
// or when it claims more pixels than the RAW data itself.
QImage embeddedPreview(const QString& path);
// The same, decoded at a reduced size whose long side is maxSide where the
// preview is larger (0: as stored).
QImage embeddedPreviewReduced(const QString& path, int maxSide);
// The same, null when there is none, from a file whose raw data dataRefusal
// does not refuse; else that refusal. The file is parsed once for both.
Result<QImage> checkedPreview(const QString& path, int maxSide);

} // namespace brevo::raw
