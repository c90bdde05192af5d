#include "pdfwriter.h"

#include "filewrites.h"

#include <QFileInfo>
#include <QSaveFile>

namespace brevo::pdfwriter
{

namespace
{

QByteArray pt(double mm)
{
    QByteArray s = QByteArray::number(mm * 72.0 / 25.4, 'f', 3);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return s;
}

QByteArray box(const QRectF& r, double sheetHeight)
{
    return '[' + pt(r.x()) + ' ' + pt(sheetHeight - (r.y() + r.height())) + ' ' +
           pt(r.x() + r.width()) + ' ' + pt(sheetHeight - r.y()) + ']';
}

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

// The document as pieces of text between which the pages' JPEG data stands, so
// every offset is known before anything is copied and the buffer is reserved once.
struct Piece {
    QByteArray text;
    const QByteArray* data = nullptr; // follows the text
};

} // namespace

QByteArray document(const QList<PdfPage>& pages, const QString& title, const QDateTime& created)
{
    const qsizetype n = pages.size();
    const qsizetype objects = 3 + 3 * n;
    QList<Piece> pieces;
    pieces.reserve(objects + 2);
    QList<qint64> offsets;
    offsets.reserve(objects);
    qint64 length = 0;
    const auto append = [&](QByteArray text, const QByteArray* data = nullptr) {
        length += text.size() + (data ? data->size() : 0);
        pieces.append({std::move(text), data});
    };
    const auto object = [&](qsizetype number, const QByteArray& body,
                            const QByteArray* data = nullptr, const QByteArray& tail = {}) {
        offsets.append(length);
        append(num(number) + " 0 obj\n" + body, data);
        if (!tail.isEmpty()) append(tail);
    };

    append(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    object(1, "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    QByteArray kids;
    for (qsizetype i = 0; i < n; ++i)
        kids += (i ? " " : "") + num(3 * i + 4) + " 0 R";
    object(2, "<< /Type /Pages /Count " + num(n) + " /Kids [" + kids + "] >>\nendobj\n");
    object(3, "<< /Title (" + escapedTitle(title) +
                  ") /Creator (Brevolinta) /Producer (Brevolinta) /CreationDate (D:" +
                  created.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
                  "Z) >>\nendobj\n");
    for (qsizetype i = 0; i < n; ++i) {
        const PdfPage& p = pages[i];
        const QByteArray media = box(QRectF(0, 0, p.widthMm, p.heightMm), p.heightMm);
        object(3 * i + 4, "<< /Type /Page /Parent 2 0 R /MediaBox " + media + " /CropBox " + media +
                              " /TrimBox " + box(p.trimBox, p.heightMm) + " /BleedBox " +
                              box(p.bleedBox, p.heightMm) + " /Resources << /XObject << /Im0 " +
                              num(3 * i + 6) + " 0 R >> >> /Contents " + num(3 * i + 5) +
                              " 0 R >>\nendobj\n");
        const QByteArray content =
            "q " + pt(p.widthMm) + " 0 0 " + pt(p.heightMm) + " 0 0 cm /Im0 Do Q\n";
        object(3 * i + 5, "<< /Length " + num(content.size()) + " >>\nstream\n" + content +
                              "endstream\nendobj\n");
        object(3 * i + 6,
               "<< /Type /XObject /Subtype /Image /Width " + num(p.pixelWidth) + " /Height " +
                   num(p.pixelHeight) +
                   " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                   num(p.jpeg.size()) + " >>\nstream\n",
               &p.jpeg, "\nendstream\nendobj\n");
    }

    const qint64 xref = length;
    QByteArray tail = "xref\n0 " + num(objects + 1) + "\n0000000000 65535 f \n";
    for (qint64 offset : offsets)
        tail += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    tail += "trailer\n<< /Size " + num(objects + 1) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
            num(xref) + "\n%%EOF\n";
    append(tail);

    QByteArray out;
    out.reserve(length);
    for (const Piece& piece : pieces) {
        out += piece.text;
        if (piece.data) out += *piece.data;
    }
    return out;
}

Status write(const QString& path, const QList<PdfPage>& pages, const QString& title)
{
    if (pages.isEmpty()) return Status::failure(QStringLiteral("There are no pages to write."));
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo::exists(path))
        return Status::failure(QStringLiteral("%1 already exists.").arg(name));
    const QByteArray bytes = document(pages, title, QDateTime::currentDateTimeUtc());
    QSaveFile file(path);
    // The temporary file is discarded when the save file goes without a commit.
    if (!file.open(QIODevice::WriteOnly) || !writeFully(file, bytes) || !flushFully(file) ||
        !file.commit())
        return Status::failure(
            QStringLiteral("Cannot write %1: %2.").arg(name, file.errorString()));
    return Status::success();
}

} // namespace brevo::pdfwriter
