#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace brevo {

enum class StorageMode : int { Referenced = 0, Managed = 1 };
enum class PhotoKind : int { Raster = 0, Raw = 1 };

StorageMode storageModeFromText(const QString& text);
QString storageModeToText(StorageMode mode);
PhotoKind photoKindFromText(const QString& text);
QString photoKindToText(PhotoKind kind);

struct PhotoMetadata {
    QString cameraMake;
    QString cameraModel;
    QString lens;
    int iso = 0;
    double shutterSeconds = 0;
    double aperture = 0;
    double focalLengthMm = 0;
    QDateTime capturedAt;
    int orientation = 1;

    bool operator==(const PhotoMetadata&) const = default;

    // Wording for filters, tooltips and shot information (imagefacts.cpp).
    bool isEmpty() const;
    QString cameraName() const;
    QString shutterLabel() const;
    QString exposureSummary() const;
};

struct PhotoMarks {
    int stars = 0;
    QString colorLabel;
    int flag = 0;
    int rotation = 0;
    QStringList tags;

    bool operator==(const PhotoMarks&) const = default;
};

// Brings marks a project file held outside what it may hold into range: a
// rating to 0..5 stars, an unknown flag, colour label or a rotation that is
// no quarter turn to none. What it changed, each as the mark's name and its
// value now ("rating", "5 stars"); empty when the marks were in range.
QList<std::pair<QString, QString>> fitMarks(PhotoMarks& marks);

struct HistoryEntry {
    QString label;
    QByteArray recipe;
    QDateTime createdAt;

    bool operator==(const HistoryEntry&) const = default;
};

struct PhotoAsset {
    QString id;
    QString sourcePath;
    QString relativePath;
    StorageMode storageMode = StorageMode::Referenced;
    QString fileName;
    QString format;
    PhotoKind kind = PhotoKind::Raster;
    qint64 fileSize = 0;
    QDateTime fileMtime;
    int width = 0;
    int height = 0;
    QDateTime importedAt;
    int sortIndex = 0;
    PhotoMetadata metadata;
    bool hasMetadata = false;
    PhotoMarks marks;
    QByteArray recipe;
    QList<HistoryEntry> history;

    bool operator==(const PhotoAsset&) const = default;
};

struct Bin {
    QString id;
    QString name;
    QSet<QString> assetIds;

    bool operator==(const Bin&) const = default;
};

struct ExportFile {
    QString name;
    QString path;
    qint64 bytes = 0;
    int w = 0;
    int h = 0;

    bool operator==(const ExportFile&) const = default;
};

// The files of an export record as stored: a compact JSON array, and back.
QByteArray exportFilesToJson(const QList<ExportFile>& files);
QList<ExportFile> exportFilesFromJson(const QByteArray& json);

// Said, and shown beside an Export command it disables, when an export is
// asked for while one of its kind still runs: the one asked for never goes
// without a word.
inline QString exportStillRunning()
{
    return QStringLiteral("An export is still running. Export again once it has finished, or "
                          "stop it first.");
}

struct ExportRecord {
    QString id;
    QDateTime createdAt;
    QString documentId;
    QString documentName;
    QString kind;
    QString format;
    QString folder;
    QList<ExportFile> files;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int dpi = 0;
    bool includeBleed = false;
    bool cropMarks = false;
    int items = 0;
    int errors = 0;
    int warnings = 0;
    QString preflight;
    QString reportPath;
    QString status;
    QString message;
    qint64 durationMs = 0;

    bool operator==(const ExportRecord&) const = default;
};

struct ProjectInfo {
    QString id;
    QString name;
    QDateTime createdAt;
    QDateTime modifiedAt;

    bool operator==(const ProjectInfo&) const = default;
};

} // namespace brevo

Q_DECLARE_METATYPE(brevo::PhotoAsset)
Q_DECLARE_METATYPE(QList<brevo::PhotoAsset>)
