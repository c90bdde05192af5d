#pragma once

#include "foundation.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Large PNG and TIFF pictures read for a reduced size a few rows at a time:
// the image reader has no reduced decode for them and would hold the whole
// picture first.
namespace brevo::photo
{

// What the readers say of a picture whose data does not decode.
inline const QString kUndecodable = QStringLiteral("The image could not be decoded.");
// Why a file's picture data is refused, in the few words an import adds to
// its name.
inline const QString kDataTooShort =
    QStringLiteral("its compressed data is far too short for its size");
inline const QString kDataUndecodable = QStringLiteral("its picture data cannot be decoded");
// A file cut short: an interrupted copy or download, a card read error.
inline const QString kEndsEarly = QStringLiteral("the file ends before the picture does");
// Deflate stops near 1032 bytes out for each byte in: the most a deflated
// picture can hold for its size.
inline constexpr quint64 kMostDeflateInflation = 1032;

// Pictures of more pixels than this are read in rows when a reduced size is
// asked for; smaller ones cost the image reader little. The fuzz build reads
// rows from a quarter of a million pixels, so that its seed of the path
// decodes well within the fuzzer's time limit.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr quint64 kRowReadingFrom = quint64(1) << 18;
#else
inline constexpr quint64 kRowReadingFrom = quint64(16) << 20;
#endif

// The picture of a PNG or TIFF file (format as the image reader names it)
// fitted into side × side, upright, with its alpha premultiplied, decoded a
// few rows at a time; a failure when its data does not decode. Nothing when
// its layout is not one read here: the image reader reads it then.
std::optional<Result<QImage>> readInRows(const QString& path, const QByteArray& format, int side);

// Why a TIFF file's picture data cannot be what its header declares, in a
// few words: compressed data far too short for the size, or first rows that
// do not decode. Empty when nothing speaks against it or the file is no TIFF.
QString tiffDataRefusal(const QString& path);

// Why not all of a TIFF file's compressed picture data decodes, as a block
// of it written over or lost leaves it: every strip or tile is decoded.
// Empty when it does, when its samples are stored uncompressed (any bytes
// there are pixels) or the file is no TIFF.
QString tiffWholeDataRefusal(const QString& path);

// The same for a BMP file: uncompressed rows the file does not hold, or
// run-length data that, at 255 pixels a run of two bytes, cannot fill the
// picture it declares. Empty when nothing speaks against it or the file is no
// BMP.
QString bmpDataRefusal(const QString& path);

// What a JPEG file's frame header says of its decode.
struct JpegFrame {
    QSize size;
    // Progressive, or its components in scans of their own: the decoder holds
    // the coefficients of the whole picture, whatever size it is asked for.
    bool wholeInMemory = false;
    // Those coefficients in bytes, as the decoder lays them out.
    quint64 coefficientBytes = 0;
    // Arithmetic-coded (SOF9 to SOF15) rather than Huffman-coded.
    bool arithmetic = false;
};

// The frame of a JPEG file, read from its marker segments up to its first
// scan header; nothing when it is no JPEG or ends before.
std::optional<JpegFrame> jpegFrame(const QString& path);

// The same as tiffDataRefusal for a JPEG file of one scan: its first rows,
// decoded at an eighth of their size, must show no damage. Empty when they
// decode, the file holds several scans (they cannot be decoded a few rows at
// a time) or is no JPEG.
QString jpegDataRefusal(const QString& path);
// The same for all of a JPEG file's data, every scan of it: libjpeg would
// warn of damage and fill what it cannot decode with grey. Nothing when
// there was not the memory to look: a file of several scans is looked at
// with the coefficients of its whole picture held.
std::optional<QString> jpegWholeDataRefusal(const QString& path);
// While it lives, counts the warnings of damaged data that the image
// reader's JPEG decoder gives on this thread: it prints them and goes on with
// grey where the data does not decode.
class JpegReaderWarnings
{
  public:
    JpegReaderWarnings();
    ~JpegReaderWarnings();
    JpegReaderWarnings(const JpegReaderWarnings&) = delete;
    JpegReaderWarnings& operator=(const JpegReaderWarnings&) = delete;
    int damage() const;

  private:
    int m_outer;
};
// What jpegReducedWhole says when there was not the memory to read.
inline const QString kNoMemoryToRead = QStringLiteral("not enough memory to read the picture");
// A JPEG file decoded at the smallest of an eighth, a quarter or
// a half (or whole) that covers side (0: whole), with all of its data: a decode that is
// also the look at the whole data, failing with kDataUndecodable where
// libjpeg would warn of damage. Not turned by its orientation; its colour
// profile kept. A file of several scans is decoded with the coefficients of
// its whole picture held. Nothing when the file is none read so (CMYK): the
// image reader reads it then.
std::optional<Result<QImage>> jpegReducedWhole(const QString& path, int side);
// The same as jpegDataRefusal for a JPEG stream held in memory (a tile of a
// DNG file, say), which must be one.
QString jpegStreamRefusal(const QByteArray& stream);

} // namespace brevo::photo
