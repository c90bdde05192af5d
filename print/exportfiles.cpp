#include "exportfiles.h"

#include "filewrites.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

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
    QString path = dir.absoluteFilePath(QStringLiteral("%1.%2").arg(name, extension));
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.absoluteFilePath(
            QStringLiteral("%1-%2.%3").arg(name, QString::number(n), extension));
    return path;
}

QString baseName(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Album") : trimmed;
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

VectorPdfResult writeVectorPdf(const VectorPdf& pdf, const QList<int>& spreads,
                               const std::function<void(QPainter&, int spread)>& paintSpread,
                               const std::atomic<bool>& cancel, const Progress& progress)
{
    VectorPdfResult result;
    const Status failed = Status::failure(QStringLiteral("Could not write %1.").arg(pdf.path));
    // Through a save file, so that a write that fails part way leaves no
    // truncated PDF behind and is not counted as written.
    QSaveFile file(pdf.path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.status = failed;
        return result;
    }
    QPdfWriter writer(&file);
    writer.setResolution(pdf.dpi);
    writer.setPageSize(QPageSize(pdf.pageMm, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setTitle(pdf.title);
    writer.setCreator(QStringLiteral("Brevolinta"));

    QPainter painter;
    if (!painter.begin(&writer)) {
        result.status = failed;
        return result;
    }
    const double pixelsPerMm = pdf.dpi / 25.4;
    for (qsizetype i = 0; i < spreads.size(); ++i) {
        if (cancel.load()) {
            result.cancelled = true;
            break;
        }
        if (i > 0) writer.newPage();
        painter.save();
        painter.scale(pixelsPerMm, pixelsPerMm);
        paintSpread(painter, spreads[i]);
        painter.restore();
        ++result.written;
        if (progress) progress(int(i) + 1, int(spreads.size()));
    }
    const bool ended = painter.end();
    if (result.cancelled) {
        result.written = 0;
        return result; // the save file goes without a commit: no file
    }
    if (!ended || !flushFully(file) || !file.commit()) {
        result.status = failed;
        result.written = 0;
    }
    return result;
}

} // namespace brevo::exportfiles
