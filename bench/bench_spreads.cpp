// Times painting a 60-spread album for print (254 x 254 mm facing pages,
// 300 dpi, 3 mm bleed) from photographs decoded beforehand, against decoding
// each photograph shown once per frame at full size with Qt's JPEG reader.
// Usage: bench_spreads [folder of JPEG photographs] [spreads]
#include "albumops.h"
#include "largephotos.h"
#include "spreadrender.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace brevo;

namespace
{

// Four frames (one rounded with a border, one turned photograph), a text and a shape.
AlbumSpread spreadOf(const QStringList& ids, int index)
{
    // Takes four consecutive ids per spread and wraps round the list: with eight ids, spread 1
    // gets 4 to 7 and spread 2 starts again at 0. The list must not be empty, since the remainder
    // divides by its size; main returns early in that case.
    auto id = [&](int k) { return ids.at((index * 4 + k) % ids.size()); };
    AlbumSpread spread = albumops::makeSpread();
    spread.background = "#f7f5f0";
    AlbumLayer first = albumops::makeFrame(QRectF(10, 10, 234, 150));
    first.asset = id(0);
    AlbumLayer rounded = albumops::makeFrame(QRectF(10, 170, 110, 74));
    rounded.asset = id(1);
    rounded.cornerRadius = 6;
    rounded.borderWidth = 2;
    AlbumLayer turned = albumops::makeFrame(QRectF(264, 10, 230, 160));
    turned.asset = id(2);
    turned.imageAngle = 10;
    AlbumLayer small = albumops::makeFrame(QRectF(264, 180, 110, 64));
    small.asset = id(3);
    AlbumLayer caption = albumops::makeText(QRectF(384, 184, 110, 60),
                                            "A day at the coast, with wind from the west.");
    caption.fontSize = 14;
    AlbumLayer shape = albumops::makeShape(QRectF(130, 180, 114, 64), "ellipse");
    spread.layers = {first, rounded, turned, small, caption, shape};
    return spread;
}

} // namespace

int main(int argc, char** argv)
{
    // Painting text with QPainter needs a QGuiApplication, even when it goes to an image and no
    // window opens.
    QGuiApplication app(argc, argv);
    const QString from = argc > 1 ? QString::fromLocal8Bit(argv[1]) : BREVO_TEST_PHOTOS;
    // atoi gives 0 for text that is no number; the lower bound of 1 keeps the per-spread averages
    // from dividing by zero.
    const int spreads = argc > 2 ? std::max(1, atoi(argv[2])) : 60;
    QTemporaryDir work;
    const QStringList paths = largePhotographs(from, work.path(), 8);
    if (paths.isEmpty()) {
        std::fprintf(stderr, "No JPEG photographs in %s (run scripts/fetch-test-photos.sh)\n",
                     qPrintable(from));
        return 1;
    }
    // Filled before the timer starts, so reading files does not count as render time. The keys are
    // the same path strings the layers carry as assets.
    QHash<QString, QImage> decoded;
    for (const QString& path : paths)
        decoded.insert(path, QImage(path));

    Album album;
    album.pageWidthMm = 254;
    album.pageHeightMm = 254;
    album.spread = true;
    album.dpi = 300;
    album.bleedMm = 3;
    for (int i = 0; i < spreads; ++i)
        album.spreads.append(spreadOf(paths, i));
    // 300 dpi over 25.4 mm an inch gives about 11.81 pixels per millimetre.
    const double pixelsPerMm = album.dpi / 25.4;
    const QSize size = spreadrender::pixelSize(album, pixelsPerMm, true);
    std::printf("%d spreads of %d x %d px, %lld photographs of %d x %d px\n", spreads, size.width(),
                size.height(), qint64(paths.size()), kLargeWidth, kLargeHeight);

    int frames = 0;
    // Ignores the second argument and hands out the full-size image, which QImage shares without
    // copying pixels. An id not in the hash yields a null image.
    const spreadrender::ImageSource source = [&](const QString& id, int) {
        ++frames;
        return decoded.value(id);
    };
    QElapsedTimer timer;
    timer.start();
    qint64 checksum = 0;
    // Adding one pixel of each result to the printed checksum keeps the work from being optimised
    // away.
    for (int i = 0; i < spreads; ++i)
        checksum += spreadrender::render(album, i, source, pixelsPerMm, true, false).pixel(10, 10);
    const double renderMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    // Photographs repeated across spreads are decoded again for each frame, matching what the
    // render loop had to paint. Layers without an asset are skipped.
    for (const AlbumSpread& spread : album.spreads)
        for (const AlbumLayer& layer : spread.layers)
            if (!layer.asset.isEmpty()) checksum += QImageReader(layer.asset).read().width();
    const double decodeMs = timer.nsecsElapsed() / 1e6;

    std::printf("render: %.0f ms in all, %.1f ms a spread (%d frames)\n", renderMs,
                renderMs / spreads, frames);
    std::printf("decode: %.0f ms in all, %.1f ms a spread\n", decodeMs, decodeMs / spreads);
    // A ratio below 1 means painting took less time than decoding.
    std::printf("render / decode: %.3f (goal <= 0.25) [%lld]\n", renderMs / decodeMs,
                checksum % 10);
    return 0;
}
