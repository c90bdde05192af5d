#pragma once

#include "album.h"
#include "albumassetref.h"
#include "foundation.h"
#include "preflight.h"
#include "spreadrender.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace brevo
{

struct SocialExportOptions {
    QString format = QStringLiteral("jpg"); // "jpg" or "png", exactly
    QString folder;                         // created with its missing parents
    QString baseName;                       // blank: "Image"
    bool archive = false;                   // one ZIP, from two slides on
    int quality = 95;                       // JPEG only, 1..100
    int workers = 0; // slides painted at once; 0: as the cores and memory allow
};

struct SocialExportSummary {
    int written = 0;
    QSize slideSize{-1, -1}; // set once kind, format and folder passed
    QStringList files;       // absolute paths on disk, in slide order
    QStringList names;       // file or entry names, in slide order
    QStringList warnings;
    QStringList errors; // at most one: why the export stopped
    bool cancelled = false;
    qint64 elapsedMs = 0; // the whole run
};

// Carousel and collage pictures: each slide painted as its strip of the canvas,
// written as a JPEG or PNG, or all of them into one ZIP. Never replaces a file.
namespace socialexport
{

using Progress = std::function<void(int done, int total)>;

// Empty, missing and enlarged photographs on the first spread.
QStringList preflight(const Album& document, const AlbumAssetMap& assets);
// The same with the files judged by checks, for the interface's thread: a
// file not yet judged gives the warnings of its size alone, and is counted
// in *unjudged.
QStringList preflight(const Album& document, const AlbumAssetMap& assets,
                      const brevo::preflight::FileChecks& checks, int* unjudged);
// count equal vertical strips, left to right; none when the width does not divide.
QList<QImage> slice(const QImage& picture, int count);
// The first spread at the slides' own pixel scale, without bleed.
QImage renderCanvas(const Album& document, const spreadrender::ImageSource& loader,
                    bool placeholders);
// The base of every picture name: trimmed, "/", ":" and "\\" as "-", each run of
// dots as one dot, so no name leaves the folder; "Image" when blank.
QString pictureBase(const QString& baseName);
// Reads cancel before painting and before each picture; each picture is
// written, and progress told, as soon as its slide is painted. Never throws.
SocialExportSummary run(const Album& document, const AlbumAssetMap& assets,
                        const SocialExportOptions& options, const std::atomic<bool>& cancel,
                        const Progress& progress);

// Test seams, called on the exporting thread: just before a picture file takes
// its name, and instead of nothing before each archive entry (a failure stops
// the export as a failed entry would). Empty functions turn them off.
void setBeforeCommit(std::function<void(const QString& path)> hook);
void setBeforeEntry(std::function<Status(const QString& name)> hook);
// Called on a painting thread before slide (counted from 0) is painted.
void setBeforePaint(std::function<void(int slide)> hook);
// Milliseconds on a clock that never goes back, read on the exporting thread as
// a run starts and ends; an empty function gives back the steady clock.
void setClock(std::function<qint64()> clock);

} // namespace socialexport
} // namespace brevo

Q_DECLARE_METATYPE(brevo::SocialExportSummary)
