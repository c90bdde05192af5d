#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QSize>

namespace brevo::test
{

// How libjpeg is to write a picture.
struct JpegLayout {
    // 1 for grey, 3 for YCbCr, 4 for CMYK (the picture's red, green and
    // blue as its first three, black at 255), written as YCCK when ycck.
    int components = 3;
    bool ycck = false;
    // The first component's sampling; the others are sampled 1 × 1.
    int h = 2, v = 2;
    bool progressive = true;
    // Each component's DC coefficients in a scan of their own, before and
    // after its AC scans, rather than libjpeg's interleaved progression.
    bool dcScanEach = false;
    // A restart marker after every this many rows of MCUs; 0: none.
    int restartRows = 0;
    int quality = 90;
    // Arithmetic coding (SOF9, or SOF10 when progressive) instead of Huffman's.
    bool arithmetic = false;
    // The Exif orientation tag; 0: no Exif.
    int orientation = 0;
    QByteArray iccProfile = {};
};

// The picture as libjpeg writes it; empty when it cannot.
QByteArray libjpegFile(const QImage& picture, const JpegLayout& layout = {});

// A progressive YCbCr JPEG of size, 4:2:0, each quarter flat in its colour
// (top left, top right, bottom left, bottom right), its DC coefficients sent
// in two steps and its AC coefficients as runs of empty blocks: written
// without libjpeg, which would hold the whole picture's coefficients to
// write it, a few bits a block.
QByteArray flatProgressiveJpeg(QSize size, const QList<QRgb>& quarters);

// Where a scan of a JPEG file lies: its header's marker, its entropy-coded
// data, and the marker that ends that; all -1 when the file has no such scan.
struct JpegScan {
    qsizetype header = -1, data = -1, end = -1;
};
JpegScan jpegScan(const QByteArray& jpeg, int index);

} // namespace brevo::test
