#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

#include <functional>
#include <optional>

// The size an HEVC still picture decodes to, read from its parameter sets:
// a HEIF size box may declare any other.
namespace brevo::hevc
{

// The NAL units of a configuration record (an hvcC box's body), its
// parameter sets among them, in the order it holds them; none when the record
// cannot be walked.
std::optional<QList<QByteArray>> configUnits(const QByteArray& config);

// Up to size bytes of a picture's coded data from its offset at; fewer at its end.
using DataReader = std::function<QByteArray(quint64 at, qint64 size)>;

// The luma size, less the conformance window, of the pictures a HEIF item
// decodes to: the parameter sets of its configuration record (an hvcC box's
// body) followed by its data, NAL units of four-byte lengths, as libheif
// hands them to its decoder. Invalid when no picture would decode, when the
// pictures would have different sizes, or when the data cannot be walked.
// coded gets the size before the window cuts it, padded to the coding's
// blocks, which is the size the decoder holds and libheif holds to its limit.
QSize pictureSize(const QByteArray& config, const DataReader& data, quint64 dataSize,
                  QSize* coded = nullptr);

} // namespace brevo::hevc
