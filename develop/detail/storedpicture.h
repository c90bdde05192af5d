#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

namespace brevo::develop
{

// Largest side of a picture stored in a recipe (heal masks, mask rasters). A
// small PNG can claim a huge size; such pictures are refused before decoding.
inline constexpr int kMaxStoredPictureSide = 16384;

// The size a PNG's header gives, read without decoding its pixels; empty for
// bytes that are not a PNG or a picture decodeStoredPicture would refuse.
QSize storedPictureSize(const QByteArray& png);

// Decodes the PNG bytes of a recipe member into a grey picture. Empty bytes, bytes
// that are not a PNG and pictures larger than kMaxStoredPictureSide on a side give
// a null picture: the member counts as unreadable.
QImage decodeStoredPicture(const QByteArray& png);

// The same picture as it is sampled at width × height, nearest pixel to each
// pixel centre: a picture larger than that keeps only the rows and columns
// those samples take, read a row at a time, so that it costs the memory of
// that size rather than its own. painted, when given, receives the bounds of
// its pixels of 128 and more in shares of its sides (empty when none).
QImage decodeStoredPictureFor(const QByteArray& png, int width, int height,
                              QRectF* painted = nullptr);

} // namespace brevo::develop
