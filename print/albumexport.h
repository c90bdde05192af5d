#pragma once

#include "album.h"
#include "albumassetref.h"
#include "developsettings.h"
#include "preflight.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QThread;

namespace brevo
{

struct AlbumExportOptions {
    QString format = QStringLiteral("jpg"); // jpg or pdf
    QString folder;
    QString baseName = QStringLiteral("Album");
    bool includeBleed = false;
    int quality = 95;
    QList<int> spreads; // empty: every spread
    int workers = 0;    // spreads painted at once; 0: as the cores and memory allow
};

struct AlbumExportSummary {
    int written = 0;
    bool cancelled = false;
    QStringList files;
    QStringList warnings;
    QStringList errors; // any entry means the export failed
};

// The designer's own export: spread pictures or a vector PDF, and the
// developed photographs every spread export paints with.
namespace albumexport
{

using Progress = std::function<void(int done, int total)>;

// The photograph developed with its recipe and turned by its rotation, its
// long edge about longEdge (0: full size); null when it cannot be had. Any thread.
QImage developed(const AlbumAssetRef& reference, int longEdge);
// The long edge to load so that the recipe's crop still has longEdge pixels.
int loadSize(const DevelopSettings& recipe, int longEdge);
// Missing and unreadable files, low resolution and empty frames of the given spreads.
QStringList preflight(const Album& album, const AlbumAssetMap& assets, const QList<int>& spreads);
// The same with the files judged by checks, for the interface's thread: a
// file not yet judged gives the warnings of its size alone, and is counted
// in *unjudged.
QStringList preflight(const Album& album, const AlbumAssetMap& assets, const QList<int>& spreads,
                      const brevo::preflight::FileChecks& checks, int* unjudged);
// Reads cancel at the start of each spread. Never throws.
AlbumExportSummary run(const Album& album, const AlbumAssetMap& assets,
                       const AlbumExportOptions& options, const std::atomic<bool>& cancel,
                       const Progress& progress);

} // namespace albumexport

// Runs one album export at a time on a low-priority thread of its own.
class AlbumExportJob : public QObject
{
    Q_OBJECT

  public:
    explicit AlbumExportJob(QObject* parent = nullptr);
    // Cancels and waits for the spread in hand.
    ~AlbumExportJob() override;

    // Ignored while an export runs or is finishing.
    void start(const Album& album, const AlbumAssetMap& assets, const AlbumExportOptions& options);
    void cancel();
    bool running() const { return m_thread != nullptr; }

  signals:
    // Emitted on the worker thread.
    void progress(int done, int total);
    void finished(const brevo::AlbumExportSummary& summary);

  private:
    void join(const brevo::AlbumExportSummary& summary);

    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
};

} // namespace brevo

Q_DECLARE_METATYPE(brevo::AlbumExportSummary)
