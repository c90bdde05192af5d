#pragma once

#include <QByteArray>

#include <optional>

// Whether an HEVC picture's coded data decodes as it was coded. libde265
// decodes a damaged slice on without a word, or ends it early and leaves the
// rest of the picture as the memory held it; the decoders behind every door
// show that.
namespace brevo::hevc
{

// True when libde265 decodes the pictures of a HEIF item, the units of its
// configuration record (an hvcC box's body) followed by its data, NAL units
// behind lengths of lengthBytes, with no warning of damage and every block of
// them from the data; false when it warns, fails, gives no picture or leaves
// a block unwritten. None when there was not the memory to tell.
std::optional<bool> decodesWhole(const QByteArray& config, const QByteArray& data, int lengthBytes);

} // namespace brevo::hevc
