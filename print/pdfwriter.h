#pragma once

#include "foundation.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

namespace brevo
{

// One finished page picture and the boxes a print shop reads; lengths in mm,
// origin at the sheet's top-left corner.
struct PdfPage {
    QByteArray jpeg; // a complete JPEG file of an RGB picture, embedded as it is
    int pixelWidth = 0;
    int pixelHeight = 0;
    double widthMm = 0;
    double heightMm = 0;
    QRectF trimBox;
    QRectF bleedBox;
};

// A PDF 1.4 of JPEG pages, assembled byte by byte without a PDF library.
namespace pdfwriter
{

// The whole file in memory; the same pages, title and time give the same bytes.
QByteArray document(const QList<PdfPage>& pages, const QString& title, const QDateTime& created);
// Creates the file (never replaces one) with the current time as its creation date.
Status write(const QString& path, const QList<PdfPage>& pages, const QString& title);

} // namespace pdfwriter
} // namespace brevo
