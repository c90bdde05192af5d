#include "exportfiles.h"

#include "detail/newfile.h"
#include "detail/pdfwriter.h"
#include "filenames.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace brevo::exportfiles
{

QList<int> chosenSpreads(const Album& album, const QList<int>& indexes)
{
    const int count = int(album.spreads.size());
    QList<int> chosen;
    if (indexes.isEmpty()) {
        for (int i = 0; i < count; ++i)
            chosen.append(i);
        return chosen;
    }
    for (int index : indexes)
        if (index >= 0 && index < count && !chosen.contains(index)) chosen.append(index);
    return chosen;
}

QString uniquePath(const QString& folder, const QString& name, const QString& extension)
{
    const QDir dir(folder);
    const QString tail = QLatin1Char('.') + extension;
    QString path = dir.absoluteFilePath(name + tail);
    // The number takes the end of a name that fits only just, never its extension.
    const qsizetype limit = files::nameLimit(folder);
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.absoluteFilePath(files::numbered(name, n, tail, limit));
    return path;
}

QString visibleName(const QString& name)
{
    QString visible = name.trimmed();
    for (QChar& c : visible)
        if (c.category() == QChar::Other_Control) c = u'-';
    static const QRegularExpression leadingDots(QStringLiteral("^[.\\s]+"));
    return visible.remove(leadingDots).trimmed();
}

QString baseName(const QString& name)
{
    const QString visible = visibleName(name);
    return visible.isEmpty() ? QStringLiteral("Album") : visible;
}

QString fromAlbumName(const QString& albumName)
{
    QString name = albumName.trimmed();
    for (const QChar c : {u'/', u':', u'\\'})
        name.replace(c, u'-');
    return baseName(name);
}

QString spreadName(const QString& base, int spreadIndex, int exported)
{
    const int digits = exported >= 100 ? 3 : 2;
    // One arg() call, so a "%2" inside the name stays text.
    return QStringLiteral("%1-spread-%2")
        .arg(base, QStringLiteral("%1").arg(spreadIndex + 1, digits, 10, QLatin1Char('0')));
}

int dotsPerMeter(int dpi)
{
    return int(std::lround(dpi / 0.0254));
}

QString pictureRefusal(const QString& format, const QSize& pixels, const QString& what)
{
    // JPEG's own limit; PNG readers (libpng, and so Qt) refuse wider pictures by default.
    const bool jpeg = format == u"jpg" || format == u"pdf-print";
    const int most = jpeg ? 65500 : format == u"png" ? 1000000 : 0;
    if (most == 0 || (pixels.width() <= most && pixels.height() <= most)) return {};
    const QString limit =
        jpeg ? QStringLiteral("a JPEG holds at most 65,500 pixels a side")
             : QStringLiteral("a PNG of more than 1,000,000 pixels a side cannot be opened");
    return QStringLiteral("%1 is %2 × %3 px; %4.")
        .arg(what, QString::number(pixels.width()), QString::number(pixels.height()), limit);
}

QString pageRefusal(const QSizeF& pageMm, const QString& what)
{
    // PDF readers stop at 14,400 units a side (200 inches at the default unit).
    constexpr double kMostMm = 14400 * 25.4 / 72;
    if (pageMm.width() <= kMostMm + 1e-6 && pageMm.height() <= kMostMm + 1e-6) return {};
    const auto mm = [](double v) { return QString::number(v, 'f', 0); };
    return QStringLiteral("%1 is %2 × %3 mm; a PDF page can be at most 5,080 mm (14,400 "
                          "points) a side.")
        .arg(what, mm(pageMm.width()), mm(pageMm.height()));
}

namespace
{

// An object's text between "<number> 0 obj" and "endobj"; empty when the file
// holds something else there. Page, page tree and catalog objects are small.
QByteArray objectAt(NewFile& file, qint64 offset, int number)
{
    const QByteArray head = QByteArray::number(number) + " 0 obj";
    for (qint64 length = 4096; length <= (qint64(1) << 20); length *= 4) {
        const QByteArray text = file.readBack(offset, length);
        if (!text.startsWith(head)) return {};
        const qsizetype end = text.indexOf("endobj");
        if (end >= 0) return text.mid(head.size(), end - head.size());
        if (text.size() < length) return {};
    }
    return {};
}

int reference(const QByteArray& text, const char* key)
{
    const QRegularExpression pattern(
        QStringLiteral("%1\\s+(\\d+)\\s+0\\s+R").arg(QLatin1String(key)));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Qt's PDF writer gives each page whole points and no TrimBox or BleedBox. An
// incremental update appended after its trailer gives the pages the sheet's
// exact boxes; reading the trailer, the cross-reference table and the page
// tree back also proves the file whole. False when it does not read back.
bool appendBoxes(NewFile& file, const VectorPdf& pdf, double shiftPt)
{
    const qint64 end = file.written();
    const QByteArray tail = file.readBack(std::max<qint64>(0, end - 1024), 1024);
    const qsizetype startxref = tail.lastIndexOf("startxref");
    const qsizetype trailer = tail.lastIndexOf("trailer");
    if (!tail.endsWith("%%EOF\n") || startxref < 0 || trailer < 0 || trailer > startxref)
        return false;
    const qint64 xref =
        tail.mid(startxref + 9, tail.size() - startxref - 15).trimmed().toLongLong();
    const QByteArray trailerText = tail.mid(trailer, startxref - trailer);
    const int root = reference(trailerText, "/Root");
    const int info = reference(trailerText, "/Info");
    const QRegularExpressionMatch sizeMatch = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)"))
                                                  .match(QString::fromLatin1(trailerText));
    const int size = sizeMatch.hasMatch() ? sizeMatch.captured(1).toInt() : 0;
    if (xref <= 0 || xref >= end || root <= 0 || root >= size) return false;

    const QByteArray head = "xref\n0 " + QByteArray::number(size) + '\n';
    const QByteArray table = file.readBack(xref, head.size() + 20 * qint64(size));
    if (!table.startsWith(head) || table.size() != head.size() + 20 * qint64(size)) return false;
    const auto offsetOf = [&](int number) {
        return table.mid(head.size() + 20 * number, 10).toLongLong();
    };

    const int pagesNumber = reference(objectAt(file, offsetOf(root), root), "/Pages");
    if (pagesNumber <= 0 || pagesNumber >= size) return false;
    const QByteArray pages = objectAt(file, offsetOf(pagesNumber), pagesNumber);
    const qsizetype kidsAt = pages.indexOf("/Kids");
    const qsizetype kidsEnd = pages.indexOf(']', kidsAt);
    if (kidsAt < 0 || kidsEnd < 0) return false;
    QList<int> kids;
    static const QRegularExpression kid(QStringLiteral("(\\d+)\\s+0\\s+R"));
    for (const QRegularExpressionMatch& m :
         kid.globalMatch(QString::fromLatin1(pages.mid(kidsAt, kidsEnd - kidsAt))))
        kids.append(m.captured(1).toInt());
    std::sort(kids.begin(), kids.end());
    if (kids.isEmpty() || kids.last() >= size) return false;

    static const QRegularExpression mediaBox(
        QStringLiteral("/MediaBox\\s*\\[\\s*(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s*\\]"));
    QByteArray update;
    QByteArray entries;
    for (int number : kids) {
        const QString page = QString::fromLatin1(objectAt(file, offsetOf(number), number));
        const QRegularExpressionMatch m = mediaBox.match(page);
        if (!m.hasMatch()) return false;
        // Qt anchors its drawing to the top of its whole-point page.
        const double topMm = (m.captured(4).toDouble() - shiftPt) * 25.4 / 72;
        const QByteArray sheet = pdfwriter::box(QRectF(QPointF(0, 0), pdf.pageMm), topMm);
        const QByteArray boxes = "/MediaBox " + sheet + " /CropBox " + sheet + " /TrimBox " +
                                 pdfwriter::box(pdf.trimBox, topMm) + " /BleedBox " +
                                 pdfwriter::box(pdf.bleedBox, topMm);
        const QString body =
            page.left(m.capturedStart()) + QString::fromLatin1(boxes) + page.mid(m.capturedEnd());
        entries += QByteArray::number(number) + " 1\n" +
                   QByteArray::number(end + update.size()).rightJustified(10, '0') + " 00000 n \n";
        update += QByteArray::number(number) + " 0 obj" + body.toLatin1() + "endobj\n";
    }
    const qint64 newXref = end + update.size();
    update += "xref\n" + entries + "trailer\n<< /Size " + QByteArray::number(size) + " /Root " +
              QByteArray::number(root) + " 0 R" +
              (info > 0 ? " /Info " + QByteArray::number(info) + " 0 R" : QByteArray()) +
              " /Prev " + QByteArray::number(xref) + " >>\nstartxref\n" +
              QByteArray::number(newXref) + "\n%%EOF\n";
    return file.append(update);
}

} // namespace

VectorPdfResult writeVectorPdf(const VectorPdf& pdf, const QList<int>& spreads,
                               const std::function<void(QPainter&, int spread)>& paintSpread,
                               const std::atomic<bool>& cancel, const Progress& progress)
{
    VectorPdfResult result;
    // Under a temporary name that goes away unless committed, so that a write that
    // fails part way leaves no truncated PDF behind and is not counted as written.
    NewFile file(pdf.path);
    const auto failed = [&](const QString& reason) {
        result.written = 0;
        result.status = Status::failure(
            reason.isEmpty() ? QStringLiteral("Could not write %1.").arg(pdf.path)
                             : QStringLiteral("Could not write %1: %2.").arg(pdf.path, reason));
        return result;
    };
    if (!file.open()) return failed(file.errorString());
    QPdfWriter writer(&file.device());
    writer.setResolution(pdf.dpi);
    // Exact, so that a sheet near a standard size is not taken for it.
    writer.setPageSize(
        QPageSize(pdf.pageMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setTitle(pdf.title);
    writer.setCreator(QStringLiteral("Brevolinta"));
    // Qt's page is whole points tall and drawn from its top: the drawing moves
    // down by the difference, so that the sheet's exact box starts at zero.
    const double shiftPt =
        writer.pageLayout().fullRectPoints().height() - pdf.pageMm.height() * 72 / 25.4;

    QPainter painter;
    if (!painter.begin(&writer)) return failed(file.errorString());
    const double pixelsPerMm = pdf.dpi / 25.4;
    for (qsizetype i = 0; i < spreads.size(); ++i) {
        if (cancel.load()) {
            result.cancelled = true;
            break;
        }
        if (i > 0) writer.newPage();
        painter.save();
        painter.translate(0, shiftPt * pdf.dpi / 72);
        painter.scale(pixelsPerMm, pixelsPerMm);
        paintSpread(painter, spreads[i]);
        painter.restore();
        ++result.written;
        if (progress) progress(int(i) + 1, int(spreads.size()));
    }
    const bool ended = painter.end();
    if (result.cancelled) {
        result.written = 0;
        return result; // nothing committed: no file
    }
    if (!ended || file.failed()) return failed(file.errorString());
    if (!appendBoxes(file, pdf, shiftPt))
        return failed(file.failed() ? file.errorString()
                                    : QStringLiteral("the written file does not read back"));
    if (!file.commit()) return failed(file.errorString());
    return result;
}

} // namespace brevo::exportfiles
