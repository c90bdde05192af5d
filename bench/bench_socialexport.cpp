// Picture export of a 10-slide "portrait" carousel (10800 x 1350 px), a 24 MP
// photograph per slide and one across slides 4-5, as JPEG and PNG files and as
// ZIP archives, against encoding the ten slides once from a canvas painted
// beforehand (JPEG quality 95), with developing each photograph once at the
// edge the painter asks timed apart.
//
// bench_socialexport [photo folder]

#include "albumexport.h"
#include "albumops.h"
#include "detail/canvaspresets.h"
#include "machineload.h"
#include "slidegeometry.h"
#include "socialexport.h"
#include "spreadrender.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace brevo;

namespace
{

constexpr QSize kPhoto(6000, 4000); // 24 MP
// Also the number of the eleventh photograph: p0 to p9 fill one slide each and p10 lies across
// two.
constexpr int kSlides = 10;

// Eleven 24 MP JPEGs scaled from the test photographs, or drawn when there are none.
AlbumAssetMap makePhotographs(const QString& from, const QString& to)
{
    // Sorted by name, so that the same folder gives the same photographs in the same order. A
    // missing folder gives an empty list, and the pictures are then drawn.
    const QFileInfoList sources =
        QDir(from).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    AlbumAssetMap assets;
    for (int i = 0; i <= kSlides; ++i) {
        QImage picture;
        // Fewer than eleven sources are used in turn: with four, p4 is made from the first again.
        // A file that cannot be read leaves a null picture, which is replaced by a drawn one
        // below.
        if (!sources.isEmpty()) picture = QImage(sources.at(i % sources.size()).absoluteFilePath());
        if (picture.isNull()) {
            picture = QImage(600, 400, QImage::Format_RGB32);
            // The hue goes from 0 to 300 in steps of 30, inside the 0 to 359 that fromHsv accepts.
            picture.fill(QColor::fromHsv(i * 30, 180, 200));
        }
        // Stretched to exactly 6000 x 4000 whatever its shape, since the asset entry below states
        // that size.
        picture = picture.scaled(kPhoto, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString name = QStringLiteral("photo-%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        QImageWriter writer(to + u'/' + name, "jpg");
        writer.setQuality(92);
        if (!writer.write(picture)) return {};
        assets.insert(QStringLiteral("p%1").arg(i), {to + u'/' + name, name, {}, 0, kPhoto});
    }
    return assets;
}

Album makeCarousel()
{
    Album album = social::makeCarousel(QStringLiteral("Bench"),
                                       social::presetNamed(QStringLiteral("portrait")), kSlides);
    const double w = album.pageWidthMm;
    const double h = album.pageHeightMm;
    QList<AlbumLayer>& layers = album.spreads[0].layers;
    // Spread 0 holds the whole strip and slide i begins at i * w. The frame of slide 3 runs from
    // 3.08 w to 3.92 w, and from 0.06 h down to 0.56 h.
    for (int i = 0; i < kSlides; ++i) {
        AlbumLayer frame =
            albumops::makeFrame(QRectF(i * w + 0.08 * w, 0.06 * h, 0.84 * w, 0.5 * h));
        frame.asset = QStringLiteral("p%1").arg(i);
        layers << frame;
    }
    // From 3.5 w to 4.5 w, half on the fourth slide and half on the fifth. It starts at 0.6 h,
    // below the frames that end at 0.56 h.
    AlbumLayer across = albumops::makeFrame(QRectF(3.5 * w, 0.6 * h, w, 0.34 * h));
    across.asset = QStringLiteral("p%1").arg(kSlides);
    layers << across;
    return album;
}

double seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString from =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BREVO_TEST_PHOTOS);
    const AlbumAssetMap assets = makePhotographs(from, dir.path());
    if (assets.isEmpty()) {
        std::fprintf(stderr, "Could not write the photographs\n");
        return 1;
    }
    const Album album = makeCarousel();

    // The edges the painter asks, and the canvas the anchor encodes.
    QHash<QString, int> edges;
    int requests = 0;
    // Not timed, as it develops and paints in one go. It is run to learn the edges and to get the
    // canvas. A photograph asked for twice keeps its last edge but counts twice in requests.
    const QImage canvas = socialexport::renderCanvas(
        album,
        [&](const QString& id, int edge) {
            edges[id] = edge;
            ++requests;
            return albumexport::developed(assets.value(id), edge);
        },
        false);
    QElapsedTimer timer;
    timer.start();
    // The pictures are thrown away, as only the time matters here. The loop after it develops them
    // again, untimed, and keeps them for the painting below.
    for (auto it = edges.cbegin(); it != edges.cend(); ++it)
        albumexport::developed(assets.value(it.key()), it.value());
    const double development = seconds(timer);
    QHash<QString, QImage> developed;
    for (auto it = edges.cbegin(); it != edges.cend(); ++it)
        developed.insert(it.key(), albumexport::developed(assets.value(it.key()), it.value()));
    timer.start();
    // The lambda only looks up a finished picture and ignores the edge asked, so this measures
    // painting alone.
    socialexport::renderCanvas(
        album, [&](const QString& id, int) { return developed.value(id); }, false);
    const double paint = seconds(timer);

    // What run does per slide, on one thread, without development: painting into
    // one reused slide-sized picture, then encoding it.
    QImage slidePicture(canvas.width() / kSlides, canvas.height(), QImage::Format_RGB32);
    const double scale = social::pixelsPerMm(album);
    timer.start();
    for (int i = 0; i < kSlides; ++i) {
        // The picture is reused, so without this the slide before would show through wherever the
        // new one paints nothing.
        slidePicture.fill(Qt::white);
        QPainter painter(&slidePicture);
        // Moved before the scale is set, so the shift is in pixels: slide 4 of a 1080 px wide
        // strip moves left by 4320. What falls outside the picture is clipped away.
        painter.translate(-i * slidePicture.width(), 0);
        painter.scale(scale, scale);
        spreadrender::paint(
            painter, album, 0, [&](const QString& id, int) { return developed.value(id); }, scale,
            false);
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(95);
        writer.write(slidePicture);
    }
    const double oneThread = seconds(timer);

    // Cut before the timer starts, so the anchor times no slicing.
    const QList<QImage> slides = socialexport::slice(canvas, kSlides);
    double anchor[2] = {0, 0};
    const char* formats[2] = {"jpg", "png"};
    for (int f = 0; f < 2; ++f) {
        timer.start();
        for (const QImage& slide : slides) {
            // Encoded into memory, so the anchor holds no disk writes.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, formats[f]);
            if (f == 0) writer.setQuality(95);
            // The conversion for JPEG lies inside the timed part; PNG takes the slide in the
            // format it was cut in.
            writer.write(f == 0 ? slide.convertToFormat(QImage::Format_RGB32) : slide);
        }
        anchor[f] = seconds(timer);
    }

    std::printf("load %s; %d slides of %d x %d px, %lld photographs of %d x %d px\n",
                loadAverage().c_str(), kSlides, canvas.width() / kSlides, canvas.height(),
                qlonglong(assets.size()), kPhoto.width(), kPhoto.height());
    std::printf("development (each photograph once at the painter's edge): %.3f s; %d requests "
                "for %lld photographs\n",
                development, requests, qlonglong(edges.size()));
    std::printf("painting the canvas from developed photographs: %.3f s\n", paint);
    std::printf("anchor (encode 10 slides from a painted canvas): jpg q95 %.3f s, png %.3f s\n",
                anchor[0], anchor[1]);
    std::printf("one thread, slide by slide, paint and encode jpg q95 from developed "
                "photographs: %.3f s = %.2f x jpg anchor\n",
                oneThread, oneThread / anchor[0]);
    for (int f = 0; f < 2; ++f) {
        for (const bool archive : {false, true}) {
            SocialExportOptions options;
            options.format = QString::fromLatin1(formats[f]);
            // Each of the four runs writes to a folder of its own, so none meets the files of
            // another.
            options.folder = dir.filePath(QStringLiteral("out-%1-%2").arg(f).arg(archive));
            options.baseName = QStringLiteral("Bench");
            options.archive = archive;
            // run asks for a cancel flag; this one stays false, so each export goes to its end.
            const std::atomic<bool> cancel(false);
            // When each slide is told finished: the count should climb through the run.
            QList<double> told;
            timer.start();
            // told is filled without a lock, so this relies on run making its progress calls one
            // at a time.
            const SocialExportSummary summary = socialexport::run(
                album, assets, options, cancel, [&](int, int) { told << seconds(timer); });
            const double run = seconds(timer);
            QByteArray steps;
            for (double t : told)
                steps += ' ' + QByteArray::number(t, 'f', 2);
            std::printf("run %s %-5s: slides told finished at%s s\n", formats[f],
                        archive ? "zip" : "files", steps.constData());
            // With a run of 3 s, development of 2 s and an anchor of 0.5 s the ratio is 2.00.
            // Development was timed one photograph after another, so a run that develops several
            // at once can come out lower, even below zero. For JPEG both ratios are the same
            // number.
            std::printf("run %s %-5s: %.3f s, %d written%s; (run - development) / jpg anchor = "
                        "%.2f, / own-format anchor = %.2f\n",
                        formats[f], archive ? "zip" : "files", run, summary.written,
                        summary.errors.isEmpty() ? "" : " (failed)",
                        (run - development) / anchor[0], (run - development) / anchor[f]);
        }
    }
    return 0;
}
