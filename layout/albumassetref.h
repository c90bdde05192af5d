#pragma once

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>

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

    bool operator==(const AlbumAssetRef&) const = default;
};

// Asset id → reference, for every photograph an album uses and the project knows.
using AlbumAssetMap = QHash<QString, AlbumAssetRef>;

} // namespace brevo
