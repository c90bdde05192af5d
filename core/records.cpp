/*
 * Turns record values into the text and JSON stored in the project file and back, and brings photo
 * marks into the ranges its tables accept. The words written here must match the CHECK lists of
 * the project schema, or inserts fail.
 */
#include "records.h"

#include "jsonwrite.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace brevo {

// The match is exact, and text other than "managed" reads as Referenced without an error.
StorageMode storageModeFromText(const QString& text)
{
    return text == QLatin1String("managed") ? StorageMode::Managed : StorageMode::Referenced;
}

QString storageModeToText(StorageMode mode)
{
    return mode == StorageMode::Managed ? QStringLiteral("managed") : QStringLiteral("referenced");
}

// As with the storage mode, unknown text falls back to a default, here Raster.
PhotoKind photoKindFromText(const QString& text)
{
    return text == QLatin1String("raw") ? PhotoKind::Raw : PhotoKind::Raster;
}

QString photoKindToText(PhotoKind kind)
{
    return kind == PhotoKind::Raw ? QStringLiteral("raw") : QStringLiteral("raster");
}

QList<std::pair<QString, QString>> fitMarks(PhotoMarks& marks)
{
    // The same five words as the CHECK on color_label, compared with regard to case, so "Red" is
    // cleared.
    static const QStringList labels{QStringLiteral("red"), QStringLiteral("yellow"),
                                    QStringLiteral("green"), QStringLiteral("blue"),
                                    QStringLiteral("purple")};
    QList<std::pair<QString, QString>> changed;
    if (marks.stars < 0 || marks.stars > 5) {
        marks.stars = marks.stars < 0 ? 0 : 5;
        changed.append({QStringLiteral("rating"), QStringLiteral("%1 stars").arg(marks.stars)});
    }
    if (marks.flag < -1 || marks.flag > 1) {
        marks.flag = 0;
        changed.append({QStringLiteral("flag"), QStringLiteral("none")});
    }
    if (!marks.colorLabel.isEmpty() && !labels.contains(marks.colorLabel)) {
        marks.colorLabel.clear();
        changed.append({QStringLiteral("colour label"), QStringLiteral("none")});
    }
    if (marks.rotation % 90 != 0 || marks.rotation < 0 || marks.rotation > 270) {
        // Whole quarter turns wrap into 0 to 270, below zero too: 450 is 5 quarters, 5 & 3 is 1,
        // giving 90, and -90 is -1, giving 270. An angle such as 45 becomes 0.
        marks.rotation = marks.rotation % 90 == 0 ? ((marks.rotation / 90) & 3) * 90 : 0;
        changed.append({QStringLiteral("rotation"), QStringLiteral("%1°").arg(marks.rotation)});
    }
    return changed;
}

QByteArray exportFilesToJson(const QList<ExportFile>& files)
{
    QJsonArray array;
    for (const ExportFile& f : files) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), f.name);
        o.insert(QStringLiteral("path"), f.path);
        // A JSON number is a double here, which holds whole byte counts exactly up to 2^53.
        o.insert(QStringLiteral("bytes"), double(f.bytes));
        o.insert(QStringLiteral("w"), f.w);
        o.insert(QStringLiteral("h"), f.h);
        array.append(o);
    }
    return json::compact(array);
}

// Text that is no JSON array gives an empty list. A missing or mistyped field reads as an empty
// string or 0, and its entry is still kept.
QList<ExportFile> exportFilesFromJson(const QByteArray& json)
{
    QList<ExportFile> files;
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        ExportFile f;
        f.name = o.value(QStringLiteral("name")).toString();
        f.path = o.value(QStringLiteral("path")).toString();
        f.bytes = static_cast<qint64>(o.value(QStringLiteral("bytes")).toDouble());
        f.w = static_cast<int>(o.value(QStringLiteral("w")).toDouble());
        f.h = static_cast<int>(o.value(QStringLiteral("h")).toDouble());
        files.append(f);
    }
    return files;
}

} // namespace brevo
