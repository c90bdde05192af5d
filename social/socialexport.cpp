/*
 * Exports a carousel or collage as picture files or a single ZIP, and warns beforehand about
 * frames that will look wrong. An export passes through checks of kind, format, folder, size and
 * memory before anything is painted. Slides are then painted and encoded on pool threads, which
 * share one cache of developed photographs, while the calling thread takes them in slide order and
 * does all the writing. The hooks are process-wide and read without a lock, so they must be set
 * while no export is running.
 */
#include "socialexport.h"

#include "albumexport.h"
#include "albumops.h"
#include "detail/zipwriter.h"
#include "developedimages.h"
#include "exportfiles.h"
#include "photoload.h"
#include "savenew.h"
#include "sheetpool.h"
#include "slidegeometry.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace brevo::socialexport
{

namespace
{

constexpr int kDotsPerMeter = 2835;
// A slide whose photographs cover less than this reads as left unfinished.
constexpr double kMostlyEmpty = 0.5;

std::function<void(const QString&)>& beforeCommit()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<Status(const QString&)>& beforeEntry()
{
    static std::function<Status(const QString&)> hook;
    return hook;
}

std::function<void(int)>& beforePaint()
{
    static std::function<void(int)> hook;
    return hook;
}

std::function<qint64()>& clockHook()
{
    static std::function<qint64()> hook;
    return hook;
}

// The default is a steady clock, so a change of the system time during a run cannot make the
// elapsed time negative.
qint64 nowMs()
{
    if (clockHook()) return clockHook()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A single picture gets the bare name, "Trip.jpg". With several, the slide is counted from one and
// padded to two digits, "Trip-01.jpg", so that up to 99 files sort by name in slide order.
QString pictureName(const QString& base, int slide, int slides, const QString& format)
{
    if (slides == 1) return QStringLiteral("%1.%2").arg(base, format);
    return QStringLiteral("%1-%2.%3")
        .arg(base, QStringLiteral("%1").arg(slide + 1, 2, 10, QLatin1Char('0')), format);
}

// The encoded picture, or the encoder's error text.
QByteArray encoded(QImage picture, const QString& format, int quality, QString* error)
{
    // JPEG has no alpha channel, so the picture is brought to an opaque format first. Slides from
    // slidePool are in this format already.
    if (format == u"jpg") picture = std::move(picture).convertToFormat(QImage::Format_RGB32);
    picture.setDotsPerMeterX(kDotsPerMeter);
    picture.setDotsPerMeterY(kDotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    // A quality out of range is clamped and not refused: 0 becomes 1 and 150 becomes 100. PNG
    // keeps the writer's default.
    if (format == u"jpg") writer.setQuality(std::clamp(quality, 1, 100));
    // Empty bytes are the sign of failure that the export loop looks for, and only then does it
    // read the error text.
    if (!writer.write(picture)) {
        *error = writer.errorString();
        return {};
    }
    return bytes;
}

// Hands every painting thread the same developed photograph, so one shown on
// two slides is developed once while the others wait for it.
class SharedSource
{
  public:
    explicit SharedSource(spreadrender::ImageSource load) : m_load(std::move(load)) {}

    QImage operator()(const QString& assetId, int edge)
    {
        std::shared_ptr<Entry> entry;
        {
            // The lock covers the lookup alone. Developing happens outside it, so different
            // photographs load in parallel and call_once holds up only the threads that want the
            // same one.
            const std::lock_guard<std::mutex> lock(m_mutex);
            // The edge is part of the key, so one photograph asked for at two sizes is loaded
            // twice. Entries are not dropped while this object lives, which keeps each loaded
            // picture in memory until the export ends.
            std::shared_ptr<Entry>& slot = m_entries[{assetId, edge}];
            if (!slot) slot = std::make_shared<Entry>();
            entry = slot;
        }
        // Whatever m_load returns is kept, a null picture included, so a photograph that failed to
        // load is not tried again at this edge.
        std::call_once(entry->once, [&] { entry->image = m_load(assetId, edge); });
        return entry->image;
    }

  private:
    struct Entry {
        std::once_flag once;
        QImage image;
    };
    spreadrender::ImageSource m_load;
    std::mutex m_mutex;
    std::map<std::pair<QString, int>, std::shared_ptr<Entry>> m_entries;
};

// One slide of the canvas, painted on its own into image (slide-sized, reused
// from slide to slide): the same pixels as its strip of the whole canvas.
void paintSlide(const Album& document, int index, QImage& image,
                const spreadrender::ImageSource& source)
{
    // The image still holds the slide painted before it, which would show through wherever this
    // one has no layer.
    image.fill(Qt::white);
    const double scale = social::pixelsPerMm(document);
    QPainter painter(&image);
    // Translated before scaling, so the shift counts in pixels and not in millimetres. With slides
    // 1080 pixels wide, index 2 shifts by -2160, which brings canvas columns 2160 to 3239 onto 0
    // to 1079.
    painter.translate(-index * image.width(), 0);
    painter.scale(scale, scale);
    spreadrender::paint(painter, document, 0, source, scale, false);
    painter.end();
}

// Paints the slides on a pool, as many at once as the cores and memory allow,
// each with every core the development of its photographs takes, and encodes
// them there. At most kAhead slides are begun past those written, so slides
// finish one after another and the count told follows them, rather than all
// at the end; each is handed over in slide order as soon as it is ready.
constexpr int kAhead = 4;

// The task holds document, options and source by reference, so all three must outlive the pool
// returned; exported declares the pool after them for that reason.
std::unique_ptr<SheetPool> slidePool(const Album& document, const AlbumAssetMap& assets, int slides,
                                     QSize size, const spreadrender::ImageSource& source,
                                     const SocialExportOptions& options,
                                     const std::atomic<bool>& cancel)
{
    const int painters =
        std::min(kAhead, SheetPool::paintersFor(options.workers, slides,
                                                sheetBytes(document, assets, {0}, size,
                                                           social::pixelsPerMm(document))));
    return std::make_unique<SheetPool>(
        slides, painters,
        [&document, &options, &source, size](int i) {
            // A fresh picture costs its pages again; each painting thread keeps one.
            thread_local QImage picture;
            SheetPiece piece;
            if (beforePaint()) beforePaint()(i);
            // A picture left from an export of another size is replaced. A failed allocation
            // leaves a null picture, whose size differs too, so the next slide on this thread
            // tries again.
            if (picture.size() != size) picture = QImage(size, QImage::Format_RGB32);
            piece.blank = picture.isNull();
            if (piece.blank) return piece;
            paintSlide(document, i, picture, source);
            // Set here, on the only reference, so the encoder never copies.
            picture.setDotsPerMeterX(kDotsPerMeter);
            picture.setDotsPerMeterY(kDotsPerMeter);
            piece.bytes = encoded(picture, options.format, options.quality, &piece.error);
            return piece;
        },
        cancel, kAhead);
}

// Writes bytes under the first free "name.suffix", "name-1.suffix", ...; a name
// taken between the search and the commit moves on to the next number.
Status saveUnique(const QString& folder, const QString& name, const QString& suffix,
                  const QByteArray& bytes, QString* path)
{
    // Ends on success, or on a failure that left nothing at the path. *path holds the last name
    // tried in either case.
    for (;;) {
        *path = exportfiles::uniquePath(folder, name, suffix);
        if (beforeCommit()) beforeCommit()(*path);
        const Status saved = files::saveNew(*path, bytes);
        // Only a name taken meanwhile leaves something at the path after a failure.
        if (saved.ok || !QFileInfo::exists(*path)) return saved;
    }
}

} // namespace

// Checks each file on the spot, so it may block on the disk. The verdict always has a value, which
// is why nothing can be unjudged and no counter is passed.
QStringList preflight(const Album& document, const AlbumAssetMap& assets)
{
    return preflight(
        document, assets, [](const QString& path) { return std::optional(photo::checkFile(path)); },
        nullptr);
}

QStringList preflight(const Album& document, const AlbumAssetMap& assets,
                      const brevo::preflight::FileChecks& checks, int* unjudged)
{
    if (unjudged) *unjudged = 0;
    if (document.spreads.isEmpty()) return {};
    int empty = 0;
    QStringList missing;
    QStringList unreadable;
    QStringList enlarged;
    QList<AlbumLayer> shown; // the frames whose photographs will be seen
    for (const AlbumLayer& layer : document.spreads.constFirst().layers) {
        if (layer.kind != AlbumLayer::Frame) continue;
        if (layer.asset.isEmpty()) {
            ++empty;
            continue;
        }
        const auto found = assets.constFind(layer.asset);
        if (found == assets.cend()) {
            // Without an entry in assets there is no file name to show, so the id stands in the
            // warning.
            missing << layer.asset;
            continue;
        }
        // A file still being judged is warned of for its size at once;
        // whether it can be read comes with its verdict.
        const std::optional<photo::FileCheck> checked = checks(found->path);
        if (!checked && unjudged) ++*unjudged;
        const photo::FileCheck file = checked.value_or(photo::FileCheck::Readable);
        if (file != photo::FileCheck::Readable) {
            (file == photo::FileCheck::Missing ? missing : unreadable) << found->fileName;
            continue;
        }
        // Added before the pixel size is looked at: a photograph of unknown size cannot be judged
        // for enlargement but still covers its part of the slide.
        shown << layer;
        if (found->pixelSize.width() <= 0 || found->pixelSize.height() <= 0) continue;
        // Compares the document's resolution with the one the photograph reaches in its frame. At
        // 300 dpi, a photograph reaching 200 gives 1.5 and is reported as enlarged to 150%; one
        // reaching 240 gives exactly 1.25 and passes.
        const double e = albumops::effectiveDpi(found->pixelSize, layer);
        if (e > 0 && document.dpi / e > 1.25)
            enlarged << QStringLiteral("%1 is enlarged to %2%")
                            .arg(found->fileName,
                                 QString::number(std::llround(document.dpi / e * 100)));
    }
    // The warnings are grouped by kind and not by layer: empty frames, missing files, unreadable
    // files, enlargements and, for a carousel, slides mostly empty.
    QStringList warnings;
    if (empty == 1)
        warnings << QStringLiteral("There is an empty frame.");
    else if (empty > 1)
        warnings << QStringLiteral("There are %1 empty frames.").arg(empty);
    for (const QString& name : missing)
        warnings << QStringLiteral("%1 cannot be found; its frame will be empty.").arg(name);
    for (const QString& name : unreadable)
        warnings << QStringLiteral("%1 cannot be read; its frame will be empty.").arg(name);
    for (const QString& text : enlarged)
        warnings << QStringLiteral("%1 and may look soft.").arg(text);
    // A slide without a photograph to show has its findings above.
    if (document.kind == u"carousel")
        for (int slide = 0; slide < albumops::pagesAcross(document); ++slide) {
            const double cover = social::slideCover(document, slide, shown);
            if (cover > 0 && cover < kMostlyEmpty)
                warnings << QStringLiteral("Slide %1 is mostly empty: its photographs cover %2% "
                                           "of it.")
                                .arg(slide + 1)
                                .arg(std::llround(cover * 100));
        }
    return warnings;
}

QList<QImage> slice(const QImage& picture, int count)
{
    // The count is tested first because a remainder by zero would be undefined. 3240 pixels in 3
    // pieces give 1080 each, while 3241 give an empty list.
    if (count <= 0 || picture.isNull() || picture.width() % count != 0) return {};
    const int w = picture.width() / count;
    QList<QImage> pieces;
    for (int i = 0; i < count; ++i)
        pieces << picture.copy(i * w, 0, w, picture.height());
    return pieces;
}

QImage renderCanvas(const Album& document, const spreadrender::ImageSource& loader,
                    bool placeholders)
{
    return spreadrender::render(document, 0, loader, social::pixelsPerMm(document), false,
                                placeholders);
}

QString pictureBase(const QString& baseName)
{
    // The result must also pass as an entry name in ZipWriter, which refuses a leading slash and
    // any "..". Before the final cleaning, "a/b...c" has become "a-b.c".
    QString base = baseName;
    for (const QChar c : {u'/', u':', u'\\'})
        base.replace(c, u'-');
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    base.replace(dots, QStringLiteral("."));
    // Cleaned as an album's name is: no control characters, no hidden name.
    base = exportfiles::visibleName(base);
    return base.isEmpty() ? QStringLiteral("Image") : base;
}

namespace
{

// Each check that fails returns with a single error. Later failures leave the loop with break
// instead, because the pool, the warnings and the archive still have to be wound up below.
SocialExportSummary exported(const Album& document, const AlbumAssetMap& assets,
                             const SocialExportOptions& options, const std::atomic<bool>& cancel,
                             const Progress& progress)
{
    SocialExportSummary summary;
    if (document.kind == u"album" || document.spreads.isEmpty()) {
        summary.errors << QStringLiteral("There is nothing to export.");
        return summary;
    }
    if (options.format != u"jpg" && options.format != u"png") {
        summary.errors << QStringLiteral("Unknown image format “%1”.").arg(options.format);
        return summary;
    }
    if (!QDir().mkpath(options.folder)) {
        summary.errors << QStringLiteral("Cannot create the folder %1.").arg(options.folder);
        return summary;
    }
    summary.warnings = preflight(document, assets);
    // A collage is always one picture, whatever its slide count says.
    const int slides = document.kind == u"carousel" ? std::max(document.slides, 1) : 1;
    summary.slideSize = social::slidePixels(document);
    const QSize slide = summary.slideSize;
    const QString tooLarge = exportfiles::pictureRefusal(
        options.format, slide,
        document.kind == u"carousel" ? QStringLiteral("A slide") : QStringLiteral("The picture"));
    if (!tooLarge.isEmpty()) {
        summary.errors << tooLarge;
        return summary;
    }
    // Widened before multiplying, as the product outgrows 32 bits: ten slides of 8000 × 8000
    // pixels come to 15,360,000,000 with the factor of 24.
    const quint64 canvasWidth = quint64(slides) * quint64(slide.width());
    const QString refused = memory::refusal(
        canvasWidth * quint64(slide.height()) * 24,
        QStringLiteral("A canvas of %1 × %2 px").arg(canvasWidth).arg(slide.height()), 0.6);
    if (!refused.isEmpty()) {
        summary.errors << refused;
        return summary;
    }
    if (cancel.load()) {
        summary.cancelled = true;
        return summary;
    }

    // paintSlide finds a slide at index times the slide width. That holds only if the whole canvas
    // is exactly as wide as its slides together; otherwise the strips would drift from the layers.
    const QSize canvasSize =
        spreadrender::pixelSize(document, social::pixelsPerMm(document), false);
    if (quint64(canvasSize.width()) != canvasWidth || canvasSize.height() != slide.height()) {
        summary.errors << QStringLiteral("The canvas rendered at %1 × %2 px, not the expected "
                                         "%3 × %4.")
                              .arg(canvasSize.width())
                              .arg(canvasSize.height())
                              .arg(canvasWidth)
                              .arg(slide.height());
        return summary;
    }
    const albumexport::DevelopedImages developedImages(assets, document, {0});
    SharedSource source(developedImages.source(0));
    const QString base = pictureBase(options.baseName);
    std::optional<ZipWriter> zip;
    QString archivePath;
    // With a single slide the archive option has no effect and the picture is saved as a plain
    // file.
    if (slides >= 2 && options.archive) {
        zip.emplace();
        archivePath = exportfiles::uniquePath(options.folder, base, QStringLiteral("zip"));
        const Status opened = zip->open(archivePath);
        if (!opened.ok) {
            summary.errors << opened.message;
            return summary;
        }
    }
    const spreadrender::ImageSource shared = [&source](const QString& assetId, int edge) {
        return source(assetId, edge);
    };
    const std::unique_ptr<SheetPool> painter =
        slidePool(document, assets, slides, slide, shared, options, cancel);
    // Slides are taken strictly in order, whichever thread finishes first, so files, names and
    // progress follow the slides.
    for (int i = 0; i < slides; ++i) {
        const SheetPiece piece = painter->take(i);
        // Cancel is read again after the wait, so a slide finished in the meantime is not written.
        // Plain files saved before that stay on disk and in the summary.
        if (cancel.load() || !piece.made) {
            summary.cancelled = true;
            break;
        }
        if (piece.blank) {
            summary.errors << QStringLiteral("There was not enough memory to paint the canvas.");
            break;
        }
        const QString name = pictureName(base, i, slides, options.format);
        const QByteArray& bytes = piece.bytes;
        if (bytes.isEmpty()) {
            summary.errors
                << QStringLiteral("Slide %1: %2").arg(QString::number(i + 1), piece.error);
            break;
        }
        if (zip) {
            Status added = beforeEntry() ? beforeEntry()(name) : Status::success();
            if (added.ok) added = zip->add(name, bytes);
            if (!added.ok) {
                summary.errors << added.message;
                break;
            }
            summary.names << name;
        } else {
            QString path;
            // completeBaseName cuts only the last suffix: "a.b-01.jpg" gives "a.b-01", where
            // baseName would give "a". saveUnique puts the suffix back.
            const Status saved = saveUnique(options.folder, QFileInfo(name).completeBaseName(),
                                            options.format, bytes, &path);
            if (!saved.ok) {
                summary.errors << saved.message;
                break;
            }
            summary.files << path;
            // Taken from the path and not from name, because saveUnique may have added a number.
            summary.names << QFileInfo(path).fileName();
        }
        ++summary.written;
        if (progress) progress(i + 1, slides);
    }
    // After an early break, threads may still be busy with slides further on. They are stopped
    // before developedImages is asked what it has read.
    painter->stop();
    // A photograph read from a file written anew since the checks is warned
    // of as it was read.
    if (const QList<albumexport::ReadAnew> read = developedImages.readAnew(document, {0});
        !read.isEmpty()) {
        AlbumAssetMap asRead = assets;
        for (const albumexport::ReadAnew& r : read)
            asRead[r.assetId].pixelSize = r.pixelSize;
        // Replaces the whole list, so it has to come before the sentences about emptied frames are
        // appended.
        summary.warnings = preflight(document, asRead);
    }
    // Kept even when the export fails, after the preflight's.
    for (const albumexport::EmptiedFrame& frame : developedImages.emptied(document, {0})) {
        QString sentence = albumexport::emptiedSentence(frame.fileName);
        sentence[0] = sentence[0].toUpper();
        summary.warnings << sentence;
    }
    // Pictures inside an archive count only once it is finished. On an error or a cancel nothing
    // remains on disk, so the count and the names go back to nothing; the archive's path is listed
    // only after finish has succeeded.
    if (zip) {
        const auto dropped = [&summary] {
            summary.written = 0;
            summary.names.clear();
        };
        if (!summary.errors.isEmpty() || summary.cancelled) {
            zip->abandon();
            dropped();
        } else if (const Status finished = zip->finish(); !finished.ok) {
            summary.errors << finished.message;
            dropped();
        } else {
            summary.files << archivePath;
        }
    }
    return summary;
}

} // namespace

SocialExportSummary run(const Album& document, const AlbumAssetMap& assets,
                        const SocialExportOptions& options, const std::atomic<bool>& cancel,
                        const Progress& progress)
{
    // Timed around exported as a whole, so the checks count too and a refused or cancelled run
    // also reports its time.
    const qint64 started = nowMs();
    SocialExportSummary summary = exported(document, assets, options, cancel, progress);
    summary.elapsedMs = nowMs() - started;
    return summary;
}

void setBeforeCommit(std::function<void(const QString& path)> hook)
{
    beforeCommit() = std::move(hook);
}

void setBeforeEntry(std::function<Status(const QString& name)> hook)
{
    beforeEntry() = std::move(hook);
}

void setBeforePaint(std::function<void(int slide)> hook)
{
    beforePaint() = std::move(hook);
}

void setClock(std::function<qint64()> clock)
{
    clockHook() = std::move(clock);
}

} // namespace brevo::socialexport
