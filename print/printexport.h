#pragma once

#include "album.h"
#include "albumassetref.h"
#include "preflight.h"
#include "printsizes.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace brevo
{

struct PrintExportOptions {
    QString format = QStringLiteral("jpg"); // jpg, tiff, png, pdf (vector) or pdf-print
    QString folder;
    QString baseName = QStringLiteral("Album");
    bool includeBleed = false;
    bool cropMarks = false;
    int quality = 95;
    QList<int> spreads; // empty: every spread
    bool report = true;
    PrintProfile profile = print::defaultProfile();
    QString appVersion;
    int workers = 0; // sheets painted at once; 0: as the cores and memory allow
};

struct PrintExportFile {
    QString path;
    QSize pixelSize;
    qint64 bytes = 0;
    QString sha256;
};

struct PrintExportSummary {
    QList<PrintExportFile> files; // the report is not among them
    int written = 0;
    bool cancelled = false;
    QList<PreflightIssue> issues;
    QStringList errors; // any entry means the export failed
    QSize pixelSize{-1, -1};
    QSizeF sheetSizeMm{-1, -1};
    int dpi = 0;
    QString reportPath;
    qint64 elapsedMs = 0;
};

// Print files of an album: sheet pictures, a vector PDF or a PDF of picture
// pages, each with its digest, and a text report beside them.
namespace printexport
{

using Progress = std::function<void(int done, int total)>;

// Never throws; reads cancel at the start of each spread. Worker thread.
PrintExportSummary run(const Album& album, const AlbumAssetMap& assets,
                       const PrintExportOptions& options, const std::atomic<bool>& cancel,
                       const Progress& progress);

// The report of a finished run; reads the clock once.
QString reportText(const Album& album, const PrintExportOptions& options,
                   const PrintExportSummary& summary);
// The same at a given local time.
QString reportText(const Album& album, const PrintExportOptions& options,
                   const PrintExportSummary& summary, const QDateTime& now);

// The picture encoded in memory with the resolution stored in it; empty on
// failure, with the image writer's reason in error.
QByteArray encodeImage(const QImage& picture, const QString& format, int quality, int dpi,
                       QString* error);
// Whole or not at all; "Cannot write <name>: <reason>." in error otherwise.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error);
QString sha256Hex(const QByteArray& bytes);

} // namespace printexport
} // namespace brevo
