#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

// Picture files whose every marker, chunk and box is in its place, but whose
// coded data only decoding it tells from sound data: their decoders warn and
// go on, or hide what they cannot decode.
namespace brevo::test
{

// The picture in every such coding, its data damaged, by kind: bits flipped
// in a HEIC's coded picture, an arithmetic-coded JPEG cut short with its end
// marker put back, a PNG with a bad checksum, an IDAT chunk lost or its
// deflate stream garbled. No HEIC when heif-enc cannot be started.
QList<QPair<QString, QByteArray>> damagedCodedData(const QImage& picture);

// The picture sound in the same codings, in the layouts photographs come in.
QList<QPair<QString, QByteArray>> soundCodedData(const QImage& picture);

// The file name suffix of such a file's coding: ".heic", ".jpg" or ".png".
QString codingSuffix(const QByteArray& bytes);

} // namespace brevo::test
