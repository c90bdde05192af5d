#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>

namespace brevo::test
{

// XYZ (D65) to linear sRGB: a camera whose channels are the sRGB primaries.
inline constexpr std::array<double, 9> kSrgbCameraMatrix{
    3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
    0.0415560, 0.0556434,  -0.2040259, 1.0572252,
};

// How the test camera recorded a shot.
struct DngShot {
    QString make = QStringLiteral("Brevo");
    QString model = QStringLiteral("Test Camera");
    int orientation = 1;
    // The camera's response to white under the shot light.
    std::array<double, 3> asShotNeutral{1, 1, 1};
    std::array<double, 9> colorMatrix = kSrgbCameraMatrix;
    double iso = 0;
    double exposureTime = 0;
    double fNumber = 0;
    double focalLength = 0;
    QString captureTime; // "yyyy:MM:dd HH:mm:ss"
    QString lensModel;
    QImage preview; // embedded as a JPEG when not null
    // The mosaic as lossless-JPEG data (compression 7), as cameras and
    // converters store it: one stream for the whole picture, or one for each
    // square tile of this side (a multiple of 16) when above 0.
    bool losslessJpeg = false;
    int tileSide = 0;
    // The mosaic's directory ahead of its data, as cameras write it: a file
    // cut short keeps its tags and loses its data.
    bool directoryFirst = false;
};

// Writes scene (read as sRGB, of even sides) as a 16-bit RGGB mosaic DNG, as
// the test camera would record it under the shot's light. False when the file
// cannot be written.
bool writeDng(const QString& path, const QImage& scene, const DngShot& shot = {});

// Forgeries of a written file, as damaged or hostile files hold them.
// The single SHORT or LONG value of a tag in directory `index` of a
// little-endian TIFF file's chain of directories; 0 when there is none.
quint32 tiffValue(const QByteArray& file, int index, quint16 tag);
// Gives such a tag another value; false when the tag is missing.
bool setTiffValue(QByteArray& file, int index, quint16 tag, quint32 value);
// Makes the first baseline JPEG frame header inside bytes declare another size.
bool setJpegSize(QByteArray& bytes, QSize size);
// A PNG chunk of the four-letter type: length, type, data and checksum.
QByteArray pngChunk(const char* type, const QByteArray& data);
// Bytes no decoder makes sense of, the same in every run.
QByteArray noise(qsizetype size);
// A little-endian TIFF of one strip of 8-bit samples (1: grey, 3: RGB)
// declaring the size and compression (1 none, 8 deflate, 32773 PackBits)
// and holding the strip as given; its byte count says stripBytes when not 0.
QByteArray stripTiff(QSize declared, int samples, quint16 compression, const QByteArray& strip,
                     quint32 stripBytes = 0);
// A BMP file (BITMAPINFOHEADER) declaring the size, bits a pixel (8 with a
// grey palette of `colours` entries, 24 or 32) and compression (0 none,
// 1 RLE8), holding the data as given.
QByteArray bmpFile(QSize declared, int bits, quint32 compression, const QByteArray& data,
                   int colours = 256);
// A BMP file of the old OS/2 kind (a 12-byte header, its sides in 16 bits)
// declaring the size and bits a pixel (8 with a grey palette of three-byte
// entries, or 24), holding the data as given.
QByteArray os2BmpFile(QSize declared, int bits, const QByteArray& data);
// A lossless-JPEG stream (SOF3, first predictor) of 16-bit samples, width × height
// of them row by row, coded as two interleaved components as DNG writers code
// a mosaic; empty when the width is odd or the samples are not so many.
QByteArray losslessJpeg(const QList<quint16>& samples, int width, int height);

} // namespace brevo::test
