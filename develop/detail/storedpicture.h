#pragma once

#include <QByteArray>
#include <QImage>

namespace brevo::develop
{

// Largest side of a picture stored in a recipe (heal masks, mask rasters). A
// small PNG can claim a huge size; such pictures are refused before decoding.
inline constexpr int kMaxStoredPictureSide = 16384;

// Decodes the PNG bytes of a recipe member into a grey picture. Empty bytes, bytes
// that are not a PNG and pictures larger than kMaxStoredPictureSide on a side give
// a null picture: the member counts as unreadable.
QImage decodeStoredPicture(const QByteArray& png);

} // namespace brevo::develop
