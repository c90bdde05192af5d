/*
 * Builds a PDF in one forward pass: three fixed objects, then three per page, then the table of
 * byte offsets by which a reader finds them. Stream never seeks; it counts the bytes it hands over
 * and notes the count as each object begins, so the device must receive the file from its first
 * byte. Object numbers follow from a page's position, which lets the page tree name pages not yet
 * written. document() and write() both drive a Stream, into memory or into a NewFile.
 */
#include "detail/pdfwriter.h"

#include "detail/newfile.h"

#include <QBuffer>
#include <QFileInfo>

namespace brevo::pdfwriter
{

namespace
{

// A bare parenthesis or backslash would upset the PDF string around the title, so each gets a
// backslash; anything outside printable ASCII becomes "?": "Été (1)" gives "?t? \(1\)".
QByteArray escapedTitle(const QString& title)
{
    QByteArray out;
    for (const char c : title.toLatin1()) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\')
            out += '\\' + QByteArray(1, c);
        else
            out += (b >= 0x20 && b <= 0x7E) ? c : '?';
    }
    return out;
}

QByteArray num(qint64 n)
{
    return QByteArray::number(n);
}

} // namespace

QByteArray points(double mm)
{
    QByteArray s = QByteArray::number(mm * 72.0 / 25.4, 'f', 3);
    // The three fixed decimals guarantee a point that stops this loop: 254 mm gives "720.000",
    // then "720.", then "720", keeping the zero of the whole number.
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return s;
}

QByteArray box(const QRectF& r, double sheetHeight)
{
    // PDF measures upwards from the bottom edge: on a 100 mm sheet, a rectangle at y 10 with
    // height 20 spans 70 to 90 mm.
    return '[' + points(r.x()) + ' ' + points(sheetHeight - (r.y() + r.height())) + ' ' +
           points(r.x() + r.width()) + ' ' + points(sheetHeight - r.y()) + ']';
}

Stream::Stream(QIODevice& out, int pageCount, const QString& title, const QDateTime& created)
    : m_out(out), m_pageCount(pageCount), m_title(title), m_created(created)
{
    m_offsets.reserve(3 + 3 * qsizetype(pageCount));
}

bool Stream::put(const QByteArray& bytes)
{
    // The first failed write is final: nothing after it reaches the device.
    if (!m_ok) return false;
    m_ok = m_out.write(bytes) == bytes.size();
    m_length += bytes.size();
    return m_ok;
}

bool Stream::object(qsizetype number, const QByteArray& body, const QByteArray* data,
                    const QByteArray& tail)
{
    // The table takes an offset's place in this list as its object's number, so objects must be
    // written in ascending order from 1 without gaps.
    m_offsets.append(m_length);
    return put(num(number) + " 0 obj\n" + body) && (!data || put(*data)) &&
           (tail.isEmpty() || put(tail));
}

bool Stream::head()
{
    // Both add() and finish() come through here, so the head is written once, even for a document
    // without pages.
    if (m_started) return m_ok;
    m_started = true;
    const qsizetype n = m_pageCount;
    QByteArray kids;
    // Page i owns objects 3i+4 to 3i+6, as add() numbers them; the second page has 7, 8 and 9.
    for (qsizetype i = 0; i < n; ++i)
        kids += (i ? " " : "") + num(3 * i + 4) + " 0 R";
    return put(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n")) &&
           object(1, "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n") &&
           object(2, "<< /Type /Pages /Count " + num(n) + " /Kids [" + kids + "] >>\nendobj\n") &&
           object(3, "<< /Title (" + escapedTitle(m_title) +
                         ") /Creator (Brevolinta) /Producer (Brevolinta) /CreationDate (D:" +
                         m_created.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
                         "Z) >>\nendobj\n");
}

bool Stream::add(const PdfPage& p)
{
    if (!head() || m_added >= m_pageCount) return false;
    const qsizetype i = m_added++;
    const QByteArray media = box(QRectF(0, 0, p.widthMm, p.heightMm), p.heightMm);
    // An image fills a unit square, which this matrix stretches over the whole sheet.
    const QByteArray content =
        "q " + points(p.widthMm) + " 0 0 " + points(p.heightMm) + " 0 0 cm /Im0 Do Q\n";
    return object(3 * i + 4, "<< /Type /Page /Parent 2 0 R /MediaBox " + media + " /CropBox " +
                                 media + " /TrimBox " + box(p.trimBox, p.heightMm) + " /BleedBox " +
                                 box(p.bleedBox, p.heightMm) + " /Resources << /XObject << /Im0 " +
                                 num(3 * i + 6) + " 0 R >> >> /Contents " + num(3 * i + 5) +
                                 " 0 R >>\nendobj\n") &&
           object(3 * i + 5, "<< /Length " + num(content.size()) + " >>\nstream\n" + content +
                                 "endstream\nendobj\n") &&
           object(3 * i + 6,
                  "<< /Type /XObject /Subtype /Image /Width " + num(p.pixelWidth) + " /Height " +
                      num(p.pixelHeight) +
                      " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                      num(p.jpeg.size()) + " >>\nstream\n",
                  &p.jpeg, "\nendstream\nendobj\n");
}

bool Stream::finish()
{
    if (!head() || m_added != m_pageCount) return false;
    const qsizetype objects = m_offsets.size();
    const qint64 xref = m_length;
    QByteArray tail = "xref\n0 " + num(objects + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the padding to ten digits and the space before
    // the newline.
    for (qint64 offset : m_offsets)
        tail += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    tail += "trailer\n<< /Size " + num(objects + 1) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
            num(xref) + "\n%%EOF\n";
    return put(tail);
}

QByteArray document(const QList<PdfPage>& pages, const QString& title, const QDateTime& created)
{
    // Only an estimate to spare reallocations; the buffer still grows when it falls short.
    qint64 length = 0;
    for (const PdfPage& page : pages)
        length += page.jpeg.size() + 600;
    QByteArray out;
    out.reserve(length + 400);
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    Stream stream(buffer, int(pages.size()), title, created);
    for (const PdfPage& page : pages)
        stream.add(page);
    stream.finish();
    return out;
}

Status write(const QString& path, const QList<PdfPage>& pages, const QString& title)
{
    if (pages.isEmpty()) return Status::failure(QStringLiteral("There are no pages to write."));
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo::exists(path))
        return Status::failure(QStringLiteral("%1 already exists.").arg(name));
    // Written under a temporary name that goes away unless committed.
    NewFile file(path);
    bool ok = file.open();
    Stream stream(file.device(), int(pages.size()), title, QDateTime::currentDateTimeUtc());
    for (const PdfPage& page : pages)
        ok = ok && stream.add(page);
    // The table must be complete before the commit gives the file its name; on failure NewFile's
    // destructor removes the temporary file.
    if (!ok || !stream.finish() || !file.commit())
        return Status::failure(
            QStringLiteral("Cannot write %1: %2.").arg(name, file.errorString()));
    return Status::success();
}

} // namespace brevo::pdfwriter
