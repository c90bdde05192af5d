#pragma once

#include "foundation.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

class QIODevice;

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

// A length in millimetres as PDF points: three decimals at most, no trailing zeros.
QByteArray points(double mm);
// A rectangle in millimetres from a sheet's top-left corner as a PDF box.
QByteArray box(const QRectF& rect, double sheetHeightMm);

// Writes the document as its pages come, so that only the page in hand is held
// in memory: the head (catalog, page tree, information) first, as the page
// count is known, then each page's objects, then the cross-reference table.
class Stream
{
  public:
    Stream(QIODevice& out, int pageCount, const QString& title, const QDateTime& created);
    // False when the device refused a write or every page is already there.
    bool add(const PdfPage& page);
    // False unless every page was added and every byte taken.
    bool finish();

  private:
    bool head();
    bool object(qsizetype number, const QByteArray& body, const QByteArray* data = nullptr,
                const QByteArray& tail = {});
    bool put(const QByteArray& bytes);

    QIODevice& m_out;
    int m_pageCount;
    QString m_title;
    QDateTime m_created;
    int m_added = 0;
    bool m_started = false;
    bool m_ok = true;
    qint64 m_length = 0;
    QList<qint64> m_offsets;
};

// The whole file in memory; the same pages, title and time give the same bytes.
QByteArray document(const QList<PdfPage>& pages, const QString& title, const QDateTime& created);
// Creates the file (never replaces one) with the current time as its creation date.
Status write(const QString& path, const QList<PdfPage>& pages, const QString& title);

} // namespace pdfwriter
} // namespace brevo
