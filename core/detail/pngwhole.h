#pragma once

#include <QString>

#include <optional>

// Whether a PNG file's picture data decodes: a bad checksum, an IDAT chunk
// lost or a garbled deflate stream keep every chunk in its place, and only
// inflating the data finds them.
namespace brevo::png
{

// True when libpng reads every row of the file's picture and every chunk up
// to its end, as the image reader's libpng does; false when it fails. None
// when the file cannot be opened or there was not the memory to tell.
std::optional<bool> decodesWhole(const QString& path);

} // namespace brevo::png
