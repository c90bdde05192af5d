#pragma once

#include <QByteArray>
#include <QImage>

// HEIC/HEIF still pictures through libheif. The container's own transforms
// (rotation, mirroring) are applied on decode; the Exif orientation inside a
// HEIF file is informational only, as the format prescribes.
namespace brevo::heif
{

// True when the first bytes of a file start a HEIF still picture.
bool isHeif(const QByteArray& head);

// Size of the primary picture as decoded (transforms applied); invalid on failure.
QSize pictureSize(const QByteArray& file);

// The primary picture, upright, tagged with its embedded ICC profile; null on failure.
QImage decode(const QByteArray& file);

// The Exif block of the primary picture from its TIFF header on; empty when none.
QByteArray exifBlock(const QByteArray& file);

} // namespace brevo::heif
