#pragma once

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace brevo
{

// What painting, preflight and export need of one photograph placed in an album.
// Plain value: asset maps of it are copied to worker threads.
struct AlbumAssetRef {
    QString path;     // resolved file path; empty when the file cannot be found
    QString fileName; // names a missing photograph in messages
    QByteArray edits; // stored development recipe; empty when unedited
    int rotation = 0; // user rotation in degrees
    QSize pixelSize;  // developed size after crop; invalid (-1 x -1) when unknown
    // The file's size and modification time as the photograph's record last
    // saw them; 0 when it never knew its file. An export reads a file that
    // differs as one written anew: by what it holds, not by the record.
    qint64 recordedSize = 0;
    qint64 recordedMtimeMs = 0;

    bool operator==(const AlbumAssetRef&) const = default;
};

// Asset id → reference, for every photograph an album uses and the project knows.
using AlbumAssetMap = QHash<QString, AlbumAssetRef>;

} // namespace brevo
