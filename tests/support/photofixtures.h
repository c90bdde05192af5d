#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace brevo::test
{

// Writes Exif tags into a picture file through exiv2, each value given as
// exiv2 reads it from text ("200 400" for two numbers, "1/250" for a
// fraction). False when the file cannot be changed.
bool setExifTags(const QString& path, const QList<QPair<QString, QString>>& tags);

// Turns a single rational tag of a little-endian TIFF or DNG file (an Exif
// exposure time, f-number or focal length) into a double that is not a
// number, as damaged files hold. False when the tag is not found.
bool setTagNotANumber(const QString& path, quint16 tag);

// A real camera photograph: one of the few committed in tests/photos, or one
// unpacked from Debian packages by scripts/fetch-test-photos.sh into the
// build folder; empty when absent. A test that needs an absent one leaves by
// BREVO_SKIP_MISSING_FIXTURE (skips.h).
QString cameraPhoto(const QString& name);

} // namespace brevo::test
