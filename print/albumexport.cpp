/*
 * Develops an album's photographs, warns of what will print badly, and writes the chosen spreads
 * as JPEG files or as one PDF. run settles what can refuse an export (spreads, format, folder,
 * size) before it paints. Both formats paint from one DevelopedImages, and what that met while
 * painting joins the preflight's warnings at the end. JPEG spreads are painted and encoded through
 * a SheetPool, then written in list order by the thread that called run. AlbumExportJob puts run
 * on a worker thread and hands the summary back to its own thread, which deletes the worker.
 */
#include "albumexport.h"

#include "albumops.h"
#include "detail/newfile.h"
#include "developedimages.h"
#include "exportfiles.h"
#include "freedmemory.h"
#include "photoload.h"
#include "render.h"
#include "retouches.h"
#include "sheetpool.h"
#include "spreadrender.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>

namespace brevo
{

namespace albumexport
{

// The crop's smaller fraction sets the enlargement: a crop of 0.5 by 0.8 with longEdge 2000 loads
// 4000. Fractions under 0.1 count as 0.1, so a load is at most ten times longEdge. An uncropped
// recipe, or longEdge 0 for full size, passes through unchanged.
int loadSize(const DevelopSettings& recipe, int longEdge)
{
    const QRectF crop = recipe.crop.rect;
    const bool crops = crop.x() != 0 || crop.y() != 0 || crop.width() != 1 || crop.height() != 1;
    if (longEdge < 1 || !crops) return longEdge;
    const double c = std::clamp(std::min(crop.width(), crop.height()), 0.1, 1.0);
    return int(std::ceil(longEdge / c));
}

namespace
{

// A page of the vector PDF: the spread at trim size, with the bleed when it is included.
QSizeF pageMm(const Album& album, bool includeBleed)
{
    // The bleed goes round the outside of the whole spread, not between its pages: two pages of
    // 200 by 200 mm with 3 mm of bleed make 406 by 206 mm.
    const double b = includeBleed ? album.bleedMm : 0;
    return QSizeF(album.pageWidthMm * albumops::pagesAcross(album) + 2 * b,
                  album.pageHeightMm + 2 * b);
}

} // namespace

QImage developed(const AlbumAssetRef& reference, int longEdge)
{
    if (reference.path.isEmpty()) return {};
    bool ok = false;
    // Edits that cannot be decoded give no picture at all, rather than the photograph without its
    // recipe.
    const DevelopSettings recipe = DevelopSettings::fromBytes(reference.edits, &ok);
    if (!ok) return {};
    const Result<ImageBuffer> source = photo::load(reference.path, loadSize(recipe, longEdge));
    if (!source.ok()) return {};
    QImage image;
    try {
        // The fills are the photograph's own size's, as every other render shows them.
        const std::shared_ptr<const heal::Retouch> retouch =
            recipe.heal.isEmpty() ? nullptr : heal::sharedRetouch(reference.path, recipe.heal);
        image = develop::render(*source.value, recipe, longEdge, retouch.get()).toImage(false);
    } catch (const std::bad_alloc&) {
        return {}; // the frame stays empty, as for an unreadable photograph
    }
    // The turn comes after the recipe, so crop and retouches keep the coordinates of the unturned
    // photograph. A quarter turn only moves pixels, so the fast transformation costs no sharpness
    // there.
    if (image.isNull() || reference.rotation % 360 == 0) return image;
    return image.transformed(QTransform().rotate(reference.rotation), Qt::FastTransformation);
}

QStringList preflight(const Album& album, const AlbumAssetMap& assets, const QList<int>& spreads)
{
    // Each file is checked on the calling thread, so a verdict is always there and nothing needs
    // counting as unjudged.
    return preflight(
        album, assets, spreads,
        [](const QString& path) { return std::optional(photo::checkFile(path)); }, nullptr);
}

QStringList preflight(const Album& album, const AlbumAssetMap& assets, const QList<int>& spreads,
                      const brevo::preflight::FileChecks& checks, int* unjudged)
{
    // Counts frames, not files: an unjudged photograph placed in two frames adds two.
    if (unjudged) *unjudged = 0;
    QStringList warnings;
    for (int s : exportfiles::chosenSpreads(album, spreads)) {
        int empty = 0;
        const QString number = QString::number(s + 1);
        for (const AlbumLayer& layer : album.spreads[s].layers) {
            if (layer.kind != AlbumLayer::Frame) continue;
            if (layer.asset.isEmpty()) {
                ++empty;
                continue;
            }
            const auto found = assets.constFind(layer.asset);
            const QString missing = QStringLiteral(
                "Spread %1: the file for %2 is missing; its frame will print empty.");
            // Without an entry in the map there is no file name to give, so the warning speaks of
            // a photograph.
            if (found == assets.cend()) {
                warnings << missing.arg(number, QStringLiteral("a photograph"));
                continue;
            }
            // A file still being judged is warned of for its size at once;
            // whether it can be read comes with its verdict.
            const std::optional<photo::FileCheck> checked = checks(found->path);
            if (!checked && unjudged) ++*unjudged;
            const photo::FileCheck file = checked.value_or(photo::FileCheck::Readable);
            if (file == photo::FileCheck::Missing) {
                warnings << missing.arg(number, found->fileName);
                continue;
            }
            if (file == photo::FileCheck::Unreadable) {
                warnings << QStringLiteral("Spread %1: the file for %2 cannot be read; its frame "
                                           "will print empty.")
                                .arg(number, found->fileName);
                continue;
            }
            // A resolution of 0 or less gives no warning and also keeps the division below sound.
            // In a 300 dpi album, a picture rated low at 120 dpi is told as enlarged 250%.
            const double dpi = albumops::effectiveDpi(found->pixelSize, layer);
            if (dpi > 0 && albumops::dpiQuality(dpi) == u"low")
                warnings << QStringLiteral("Spread %1: %2 prints at only %3 dpi (enlarged %4%).")
                                .arg(number, found->fileName, QString::number(std::lround(dpi)),
                                     QString::number(std::lround(album.dpi / dpi * 100)));
        }
        // Only frames with no photograph assigned are counted here; missing and unreadable files
        // have had their own warnings above.
        if (empty == 1)
            warnings << QStringLiteral("Spread %1 has an empty frame.").arg(number);
        else if (empty > 1)
            warnings << QStringLiteral("Spread %1 has %2 empty frames.")
                            .arg(number, QString::number(empty));
    }
    return warnings;
}

AlbumExportSummary run(const Album& album, const AlbumAssetMap& assets,
                       const AlbumExportOptions& options, const std::atomic<bool>& cancel,
                       const Progress& progress)
{
    AlbumExportSummary summary;
    const QList<int> spreads = exportfiles::chosenSpreads(album, options.spreads);
    if (spreads.isEmpty()) {
        summary.errors << QStringLiteral("There are no spreads to export.");
        return summary;
    }
    if (options.format != u"jpg" && options.format != u"pdf") {
        summary.errors << QStringLiteral("Unknown album export format “%1”.").arg(options.format);
        return summary;
    }
    // Pixels per millimetre: 300 dpi gives about 11.8.
    const double p = album.dpi / 25.4;
    if (!QDir().mkpath(options.folder)) {
        summary.errors << QStringLiteral("Cannot create the folder %1.").arg(options.folder);
        return summary;
    }
    // Takes note of each file before the checks read it.
    const DevelopedImages developedImages(assets, album, spreads);
    summary.warnings = preflight(album, assets, spreads);
    // A spread the format cannot hold is refused before anything is painted.
    const QString refused =
        options.format == u"pdf"
            ? exportfiles::pageRefusal(pageMm(album, options.includeBleed),
                                       QStringLiteral("A spread"))
            : exportfiles::pictureRefusal(QStringLiteral("jpg"),
                                          spreadrender::pixelSize(album, p, options.includeBleed),
                                          QStringLiteral("A spread"));
    if (!refused.isEmpty()) {
        summary.errors << refused;
        return summary;
    }

    // Frames that came out empty while painting are told as the preflight's
    // are; a spread that read a photograph from a file written anew since the
    // checks is checked again with it as it was read.
    const auto tellEmptied = [&] {
        // Call this only once painting is over, as it asks what the painting read and left empty.
        const QList<ReadAnew> read = developedImages.readAnew(album, spreads);
        if (!read.isEmpty()) {
            // The first warnings may rest on old pixel sizes, so they are all made again, one
            // spread at a time. Each spread gets its own copy of the map, because the same
            // photograph may have been read at different sizes for two spreads.
            summary.warnings.clear();
            for (const int s : spreads) {
                AlbumAssetMap asRead = assets;
                for (const ReadAnew& r : read)
                    if (r.spread == s) asRead[r.assetId].pixelSize = r.pixelSize;
                summary.warnings << preflight(album, asRead, {s});
            }
        }
        for (const EmptiedFrame& frame : developedImages.emptied(album, spreads))
            summary.warnings << QStringLiteral("Spread %1: %2")
                                    .arg(QString::number(frame.spread + 1),
                                         emptiedSentence(frame.fileName));
    };
    const QString base = exportfiles::baseName(options.baseName);
    const int total = int(spreads.size());

    if (options.format == u"pdf") {
        const double b = options.includeBleed ? album.bleedMm : 0;
        const QSizeF page = pageMm(album, options.includeBleed);
        const QString path = exportfiles::uniquePath(options.folder, base, QStringLiteral("pdf"));
        const exportfiles::VectorPdfResult result = exportfiles::writeVectorPdf(
            {path, page, album.dpi, album.name,
             QRectF(b, b, page.width() - 2 * b, page.height() - 2 * b), QRectF(QPointF(), page)},
            spreads,
            [&](QPainter& painter, int spread) {
                // The spread is painted from its trim corner, so the origin moves in by the bleed;
                // without bleed b is 0 and nothing moves.
                painter.translate(b, b);
                spreadrender::paint(painter, album, spread, developedImages.source(spread), p,
                                    false);
            },
            cancel, progress);
        summary.written = result.written;
        summary.cancelled = result.cancelled;
        // A cancelled PDF is not an error, but its path is not listed among the files either.
        if (!result.status.ok)
            summary.errors << result.status.message;
        else if (!result.cancelled)
            summary.files << path;
        tellEmptied();
        return summary;
    }

    const QSize pixels = spreadrender::pixelSize(album, p, options.includeBleed);
    // The painting function holds references to spreads, pixels' neighbours and developedImages,
    // so these must stay declared before the pool and outlive it.
    SheetPool pool(
        total,
        SheetPool::paintersFor(options.workers, total,
                               sheetBytes(album, assets, spreads, pixels, p)),
        [&](int i) {
            SheetPiece piece;
            QImage picture =
                spreadrender::render(album, spreads[i], developedImages.source(spreads[i]), p,
                                     options.includeBleed, false);
            piece.blank = picture.isNull();
            if (piece.blank) return piece;
            picture.setDotsPerMeterX(exportfiles::dotsPerMeter(album.dpi));
            picture.setDotsPerMeterY(exportfiles::dotsPerMeter(album.dpi));
            // Encoding here leaves the loop below only bytes to write, and the full-size picture
            // is freed as soon as its piece is done.
            QBuffer buffer(&piece.bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpg");
            writer.setQuality(std::clamp(options.quality, 1, 100));
            if (!writer.write(picture)) {
                // Half-encoded bytes are dropped, so a piece carries either a whole JPEG or an
                // error.
                piece.bytes.clear();
                piece.error = writer.errorString();
            }
            return piece;
        },
        cancel);
    // Pieces are taken in list order whichever is painted first, so files, errors and progress
    // follow the order of the spreads.
    for (int i = 0; i < total; ++i) {
        const int s = spreads[i];
        if (cancel.load()) {
            summary.cancelled = true;
            break;
        }
        const SheetPiece piece = pool.take(i);
        // A piece that was never made is taken as a cancellation, not as a failed spread.
        if (!piece.made) {
            summary.cancelled = true;
            break;
        }
        const QString path = exportfiles::uniquePath(
            options.folder, exportfiles::spreadName(base, s, total), QStringLiteral("jpg"));
        QString error = piece.error;
        if (piece.blank) {
            error = QStringLiteral("there was not enough memory to paint the spread.");
        } else if (error.isEmpty()) {
            // A new file, never one already there, and whole or not at all.
            NewFile file(path);
            if (!file.open() || !file.append(piece.bytes) || !file.commit())
                error = QStringLiteral("Cannot write %1: %2.")
                            .arg(QFileInfo(path).fileName(), file.errorString());
        }
        // A failed spread leaves its error and the loop goes on, so the other spreads are still
        // written; written counts only committed files.
        if (error.isEmpty()) {
            summary.files << path;
            ++summary.written;
        } else {
            summary.errors << QStringLiteral("Spread %1: %2").arg(QString::number(s + 1), error);
        }
        // Failed spreads count as done too, so progress reaches total unless the export is
        // cancelled.
        if (progress) progress(i + 1, total);
    }
    // The pool stops before developedImages is asked for its findings, since the painters draw
    // from it.
    pool.stop();
    tellEmptied();
    return summary;
}

} // namespace albumexport

AlbumExportJob::AlbumExportJob(QObject* parent) : QObject(parent)
{
    // Registered so that the summary can travel as an argument of queued signal connections.
    qRegisterMetaType<AlbumExportSummary>();
}

AlbumExportJob::~AlbumExportJob()
{
    // The flag is set before the wait, which would otherwise last for the whole export. A join
    // still queued is dropped with the object, so the thread is deleted here.
    m_cancel.store(true);
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void AlbumExportJob::start(const Album& album, const AlbumAssetMap& assets,
                           const AlbumExportOptions& options)
{
    // The pointer stays set until join has run, so a start between the worker's end and join is
    // ignored too. Clearing the flag before this test would revive a run just cancelled.
    if (m_thread) return;
    m_cancel.store(false);
    // The album, assets and options are captured as copies, so the worker does not depend on the
    // caller's objects.
    m_thread = QThread::create([this, album, assets, options] {
        const AlbumExportSummary summary =
            albumexport::run(album, assets, options, m_cancel,
                             [this](int done, int total) { emit progress(done, total); });
        // Comes after run has returned, when its pictures and pool are already gone.
        memory::giveBack();
        QMetaObject::invokeMethod(
            this, [this, summary] { join(summary); }, Qt::QueuedConnection);
    });
    m_thread->start(QThread::LowPriority);
}

void AlbumExportJob::cancel()
{
    m_cancel.store(true);
}

void AlbumExportJob::join(const AlbumExportSummary& summary)
{
    if (!m_thread) return;
    // The queued call can arrive while the worker is still on its way out, and a running QThread
    // must not be deleted.
    m_thread->wait();
    delete m_thread;
    // Cleared before the signal, so that a slot on finished sees running() false and can start the
    // next export at once.
    m_thread = nullptr;
    emit finished(summary);
}

} // namespace brevo
