// Developed photographs to JPEG, PNG or TIFF files, one after another on a
// worker thread, with sharpening for the output size and a text watermark.
#include "photoexportjob.h"

#include "detail/storedrecipe.h"
#include "developsettings.h"
#include "effects.h"
#include "filenames.h"
#include "freedmemory.h"
#include "photoload.h"
#include "render.h"
#include "retouches.h"
#include "savenew.h"
#include "workerthread.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <future>
#include <memory>
#include <new>
#include <system_error>

namespace brevo
{

namespace
{

struct Sharpening {
    const char* word;
    double amount;
};
constexpr Sharpening kSharpening[] = {{"low", 30}, {"standard", 60}, {"high", 100}};

QString writerFormat(const QString& format)
{
    return format.startsWith(QLatin1String("tif")) ? QStringLiteral("tiff") : format;
}

// Letters and digits of any script and "-", "." and "_": nothing that could
// leave the folder or trouble a file system.
QString fileSafe(const QString& text)
{
    QString kept;
    for (const char32_t c : text.toUcs4())
        if (QChar::isLetter(c) || QChar::isDigit(c) || c == U'-' || c == U'.' || c == U'_')
            kept += QString::fromUcs4(&c, 1);
    return kept;
}

ExportOutcome failure(QString message)
{
    return {std::nullopt, std::move(message)};
}

// Why nothing can be written with these options, if so.
std::optional<ExportOutcome> refusal(const ExportOptions& options)
{
    if (!PhotoExportJob::isFormat(options.format))
        return failure(QStringLiteral("Unknown export format “%1”.").arg(options.format));
    if (!QDir().mkpath(options.folder))
        return failure(QStringLiteral("Cannot create the folder %1.").arg(options.folder));
    return std::nullopt;
}

QString outOfMemory(const ExportItem& item)
{
    return QStringLiteral("%1: there is not enough memory to export it.").arg(item.name);
}

// Runs work on a thread of its own, or here when none can be started.
template <typename Work> auto later(Work work)
{
    try {
        return std::async(std::launch::async, work); // a copy: the call may fail after taking it
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

Result<ImageBuffer> readPhoto(const ExportItem& item)
{
    try {
        Result<ImageBuffer> source = photo::load(item.path, 0);
        if (!source.ok())
            return Result<ImageBuffer>::failure(
                QStringLiteral("%1: %2").arg(item.name, source.status.message));
        return source;
    } catch (const std::bad_alloc&) {
        return Result<ImageBuffer>::failure(outOfMemory(item));
    }
}

// A developed photograph ready to write, or why there is none.
struct Developed {
    QImage picture;
    std::optional<ExportOutcome> failed;
};

Developed developPhoto(const ExportItem& item, const ExportOptions& options,
                       Result<ImageBuffer> source)
{
    if (std::optional<ExportOutcome> refused = refusal(options)) return {{}, refused};
    if (!source.ok() || !source.value) return {{}, failure(source.status.message)};

    QImage picture;
    try {
        ImageBuffer developed;
        {
            bool ok = false;
            const DevelopSettings recipe = DevelopSettings::fromBytes(item.edits, &ok);
            if (!ok) return {{}, failure(storedrecipe::unreadNotice(item.name))};
            const int longSide = std::max(source.value->width, source.value->height);
            const int edge =
                options.maxEdge > 0 && options.maxEdge < longSide ? options.maxEdge : 0;
            // The retouch the editor made of the recipe is taken when kept;
            // made here on the photograph read, it is kept for the renders after.
            std::shared_ptr<const ImageBuffer> own =
                std::make_shared<const ImageBuffer>(std::move(*source.value));
            source.value.reset();
            const std::shared_ptr<const heal::Retouch> retouch =
                recipe.heal.isEmpty() ? nullptr : heal::sharedRetouch(item.path, recipe.heal, &own);
            developed = develop::render(*own, recipe, edge, retouch.get());
            own.reset();
        }
        for (const Sharpening& s : kSharpening) {
            if (options.sharpen != QLatin1String(s.word)) continue;
            DevelopSettings output;
            output.setValue(QStringLiteral("sharpening"), s.amount);
            develop::applyEffects(developed, output);
        }
        picture = developed.toImage(options.format == QLatin1String("tif16"));
    } catch (const std::bad_alloc&) {
        return {{}, failure(outOfMemory(item))};
    }
    if (picture.isNull()) return {{}, failure(outOfMemory(item))};

    if (item.rotation % 360 != 0) picture = picture.transformed(QTransform().rotate(item.rotation));
    PhotoExportJob::applyWatermark(picture, options);
    return {picture, std::nullopt};
}

ExportOutcome writePhoto(const ExportItem& item, const ExportOptions& options,
                         const Developed& developed)
{
    if (developed.failed) return *developed.failed;
    const QString path = PhotoExportJob::outputPath(item.name, options);
    // Encoded under a hidden name and named only when whole: an export ended
    // part-way, even by a crash, leaves no broken file under a photograph's name.
    const Status saved = files::saveNewWith(path, [&](QIODevice& device) {
        QImageWriter writer(&device, writerFormat(options.format).toLatin1());
        if (options.format == QLatin1String("jpg"))
            writer.setQuality(std::clamp(options.quality, 1, 100));
        if (options.format.startsWith(QLatin1String("tif"))) writer.setCompression(1);
        return writer.write(developed.picture) ? QString() : writer.errorString();
    });
    if (!saved.ok) return failure(QStringLiteral("%1: %2").arg(item.name, saved.message));
    return {path, {}};
}

} // namespace

PhotoExportJob::PhotoExportJob(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<ExportSummary>();
}

PhotoExportJob::~PhotoExportJob()
{
    // The photograph under way is finished; the end is not reported.
    m_cancel = true;
    jobs::joinWorker(m_thread);
}

void PhotoExportJob::start(const QList<ExportItem>& items, const ExportOptions& options)
{
    if (m_thread || items.isEmpty()) return;
    m_cancel = false;
    jobs::startWorker(
        this, m_thread, [this, items, options, exporter = m_exporter]() -> std::function<void()> {
            ExportSummary summary;
            const int total = int(items.size());
            // Counted where each file is finished: the writes run beside the loop.
            std::atomic_int done = 0;
            const auto report = [this, &done, total] { emit progress(++done, total); };
            const auto record = [&](const ExportOutcome& outcome, int i) {
                if (outcome.path) {
                    ++summary.exported;
                    summary.files << *outcome.path;
                } else {
                    ++summary.failed;
                    summary.errors << outcome.error;
                    summary.failedNames << items.at(i).name;
                }
            };
            // LibRaw decodes and the image writer encodes on one thread: the next
            // photograph is read and the one before written while the current one
            // develops on all cores. Besides one photograph's buffers, a run holds
            // the next one's pixels and the 8 or 16 bits of the one before.
            std::future<Result<ImageBuffer>> next;
            std::future<ExportOutcome> writing;
            int writingAt = -1;
            const auto readAhead = [&](int i) {
                if (exporter || i >= total || !isFormat(options.format)) return;
                next = later([item = items.at(i)] { return readPhoto(item); });
            };
            const auto written = [&] {
                if (writing.valid()) record(writing.get(), writingAt);
            };
            // What an export killed part-way left in the folder goes with the next one.
            files::removeLeftoverSaves(options.folder);
            readAhead(0);
            for (int i = 0; i < total; ++i) {
                if (m_cancel) {
                    summary.cancelled = true;
                    for (int j = i; j < total; ++j)
                        summary.skippedNames << items.at(j).name;
                    break;
                }
                if (exporter) {
                    record(exporter(items.at(i), options), i);
                    report();
                    continue;
                }
                Result<ImageBuffer> source = next.valid() ? next.get() : Result<ImageBuffer>{};
                if (!m_cancel) readAhead(i + 1);
                Developed developed = developPhoto(items.at(i), options, std::move(source));
                written();
                writingAt = i;
                writing = later([item = items.at(i), options, developed = std::move(developed),
                                 report] {
                    ExportOutcome outcome = writePhoto(item, options, developed);
                    report();
                    return outcome;
                });
            }
            written();
            // A read still under way after a cancel ends before the run.
            if (next.valid()) next.wait();
            next = {};
            writing = {};
            memory::giveBack();
            return [this, summary] { emit finished(summary); };
        });
}

void PhotoExportJob::cancel()
{
    m_cancel = true;
}

void PhotoExportJob::setExporter(Exporter exporter)
{
    m_exporter = std::move(exporter);
}

bool PhotoExportJob::isFormat(const QString& format)
{
    return format == QLatin1String("jpg") || format == QLatin1String("png") ||
           format == QLatin1String("tif") || format == QLatin1String("tif16");
}

QString PhotoExportJob::outputPath(const QString& name, const ExportOptions& options)
{
    const QString extension =
        options.format == QLatin1String("tif16") ? QStringLiteral("tif") : options.format;
    const QString base = name + fileSafe(options.suffix.left(40));
    const QDir folder(options.folder);
    const QString tail = QLatin1Char('.') + extension;
    // The suffix or a number takes the end of a long name, never its extension,
    // so that every export fits the folder.
    const qsizetype limit = files::nameLimit(options.folder);
    QString path = folder.absoluteFilePath(files::leadingWithin(base, limit - tail.size()) + tail);
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = folder.absoluteFilePath(files::numbered(base, n, tail, limit));
    return path;
}

ExportOutcome PhotoExportJob::exportOne(const ExportItem& item, const ExportOptions& options)
{
    // Nothing is read for an export that cannot be written.
    if (std::optional<ExportOutcome> refused = refusal(options)) return *refused;
    files::removeLeftoverSaves(options.folder);
    return writePhoto(item, options, developPhoto(item, options, readPhoto(item)));
}

WatermarkLayout PhotoExportJob::watermarkLayout(QSize picture, const ExportOptions& options)
{
    WatermarkLayout layout;
    layout.text = options.watermark.simplified().left(120);
    if (layout.text.isEmpty() || picture.isEmpty()) return layout;
    const int longSide = std::max(picture.width(), picture.height());
    layout.pixelSize =
        std::max(8, qRound(longSide * std::clamp(options.watermarkSize, 1, 20) / 100.0));
    layout.margin = layout.pixelSize / 2 < 7 ? 6 : layout.pixelSize / 2;

    // The box holds the ink of the text and of its shadow, so that both keep
    // the margin: the text starts at its left bearing, not at its pen origin.
    const QFontMetricsF metrics(watermarkFont(layout.pixelSize));
    const QRectF ink = metrics.boundingRect(layout.text);
    layout.shadow = 1 + layout.pixelSize / 24.0;
    layout.baseline = QPointF(-ink.x(), metrics.ascent());
    double tw = ink.width() + layout.shadow;
    double th = metrics.height() + layout.shadow;
    const int room = picture.width() - 2 * layout.margin;
    if (room > 0 && room < tw) layout.scale = room / tw;
    tw *= layout.scale;
    th *= layout.scale;

    const int w = picture.width();
    const int h = picture.height();
    const int m = layout.margin;
    const QString& at = options.watermarkPosition;
    QPointF corner(m, m);
    if (at == QLatin1String("bottomRight"))
        corner = {w - m - tw, h - m - th};
    else if (at == QLatin1String("topRight"))
        corner = {w - m - tw, double(m)};
    else if (at == QLatin1String("bottomLeft"))
        corner = {double(m), h - m - th};
    else if (at == QLatin1String("centre"))
        corner = {(w - tw) / 2, (h - th) / 2};
    layout.box = QRectF(corner, QSizeF(tw, th));
    return layout;
}

QFont PhotoExportJob::watermarkFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(600));
    return font;
}

void PhotoExportJob::applyWatermark(QImage& image, const ExportOptions& options)
{
    if (image.isNull()) return;
    const WatermarkLayout layout = watermarkLayout(image.size(), options);
    if (layout.text.isEmpty()) return;
    const double opacity = std::clamp(options.watermarkOpacity, 5, 100) / 100.0;

    QPainter painter(&image);
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::Antialiasing);
    painter.setFont(watermarkFont(layout.pixelSize));
    painter.translate(layout.box.topLeft());
    painter.scale(layout.scale, layout.scale);
    painter.setPen(Qt::black);
    painter.setOpacity(0.55 * opacity);
    painter.drawText(layout.baseline + QPointF(layout.shadow, layout.shadow), layout.text);
    painter.setPen(Qt::white);
    painter.setOpacity(opacity);
    painter.drawText(layout.baseline, layout.text);
}

} // namespace brevo
