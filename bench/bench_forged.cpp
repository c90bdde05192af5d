// Opens files whose headers declare far more pixels than they hold, as
// damaged or hostile files do, and prints for each what the loader answered,
// how long it took and the most memory it held. Each case runs in a process
// of its own, so that one case's peak does not hide the next one's.
#include "developsettings.h"
#include "dngwriter.h"
#include "formats.h"
#include "heiffixtures.h"
#include "foundation.h"
#include "machineload.h"
#include "photoload.h"
#include "rawfile.h"
#include "render.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using namespace brevo;

namespace
{

QImage filled(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small DNG changed as a forger would change it.
QString forgedDng(const QString& path, QSize written, const test::DngShot& shot,
                  const std::function<bool(QByteArray&)>& change)
{
    if (!test::writeDng(path, filled(written.width(), written.height(), Qt::gray), shot)) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    file.close();
    return change(bytes) && writeBytes(path, bytes) ? path : QString();
}

// A small JPEG declaring another size, with more scan data before its end
// when given.
QString forgedJpeg(const QString& path, QSize declared, const QByteArray& moreScan = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!filled(64, 48, Qt::gray).save(&buffer, "JPG")) return {};
    bytes.insert(bytes.size() - 2, moreScan);
    return test::setJpegSize(bytes, declared) && writeBytes(path, bytes) ? path : QString();
}

// A grey PNG of zeros: a legitimate picture, a few hundred kilobytes for
// hundreds of megabytes of rows.
QString zerosPng(const QString& path, int side)
{
    QByteArray idat = qCompress(QByteArray(qsizetype(side) * (side + 1), '\0'), 9).mid(4);
    char header[13] = {};
    qToBigEndian<quint32>(quint32(side), header);
    qToBigEndian<quint32>(quint32(side), header + 4);
    header[8] = 8;
    const QByteArray png = QByteArrayLiteral("\x89PNG\r\n\x1a\n") +
                           test::pngChunk("IHDR", QByteArray(header, 13)) +
                           test::pngChunk("IDAT", idat) + test::pngChunk("IEND", {});
    return writeBytes(path, png) ? path : QString();
}

// A legitimate large photograph: a gradient with a few shapes, as a JPEG or
// PNG of side × side.
// Drawn and written in a process of its own: Qt's painting may start threads,
// which the cases' processes, forked from this one, must not inherit.
QString largePicture(const QString& path, int side, bool progressive = false, int height = 0,
                     bool deep = false)
{
    const pid_t child = ::fork();
    if (child != 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? path : QString();
    }
    // 16 bits a sample where deep, as a PNG holds them for heif-enc's 10 bits.
    QImage picture(side, height > 0 ? height : side,
                   deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, side, side);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(1, QColor(240, 200, 150));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(40, 110, 60));
    painter.drawEllipse(QRect(side / 4, side / 2, side / 2, side / 3));
    painter.end();
    QImageWriter writer(path);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    ::_exit(writer.write(picture) ? 0 : 1);
}

// The picture at source as heif-enc writes it to path, with a small picture
// of its own of thumbnailSide (0: none); empty when heif-enc is missing.
QString heicOf(const QString& source, const QString& path, int thumbnailSide)
{
    if (source.isEmpty()) return {};
    const QString thumb =
        thumbnailSide > 0 ? QStringLiteral("-t %1 ").arg(thumbnailSide) : QString();
    const QString command =
        QStringLiteral("heif-enc -q 50 -p preset=ultrafast %1-o '%2' '%3' >/dev/null 2>&1")
            .arg(thumb, path, source);
    return std::system(command.toLocal8Bit().constData()) == 0 ? path : QString();
}

// A grid HEIC of 512-pixel tiles showing size, as cameras and phones write
// large pictures, written to path: sixteen textured tiles coded once each
// and repeated over the grid; empty when heif-enc is missing.
QString gridHeicOf(const QString& path, QSize size)
{
    QList<test::HevcPicture> tiles;
    for (int t = 0; t < 16; ++t) {
        QImage tile(512, 512, QImage::Format_RGB32);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                tile.setPixel(x, y, qRgb((x * 7 + t * 40) % 256, (y * 5 + t * 16) % 256,
                                         ((x ^ y) + t * 9) % 256));
        tiles.append(test::hevcPicture(tile));
        if (tiles.last().isEmpty()) return {};
    }
    const int columns = (size.width() + 511) / 512;
    const int rows = (size.height() + 511) / 512;
    return writeBytes(path, test::gridHeic(size, {512, 512}, rows, columns, tiles,
                                           [](int r, int c) { return (r * 3 + c) % 16; }))
               ? path
               : QString();
}

// The answer of six openings of the file on threads of their own at once, as
// the library's thumbnails are made.
std::function<QString(const QString&)> sixAtOnce(std::function<QString(const QString&)> open)
{
    return [open](const QString& p) {
        std::vector<QString> answers(6);
        std::vector<std::thread> threads;
        for (QString& answer : answers)
            threads.emplace_back([&answer, &open, &p] { answer = open(p); });
        for (std::thread& thread : threads)
            thread.join();
        return answers.front() + QStringLiteral(", six at once");
    };
}

struct Case {
    const char* name;
    QString path;
    // The loader's answer: its failure text, or what it made.
    std::function<QString(const QString&)> open;
    // What the case is to keep to, printed beside its figure.
    const char* goal = nullptr;
};

QString loaded(const Result<ImageBuffer>& r)
{
    return r.ok() ? QStringLiteral("%1 x %2 picture").arg(r.value->width).arg(r.value->height)
                  : r.status.message;
}

QString thumbnail(const QImage& picture)
{
    return picture.isNull()
               ? QStringLiteral("no thumbnail")
               : QStringLiteral("%1 x %2 thumbnail").arg(picture.width()).arg(picture.height());
}

// Runs the case in a child process; its peak memory in MB and milliseconds.
void run(const Case& c)
{
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        QElapsedTimer timer;
        timer.start();
        const QString answer = c.open ? c.open(c.path) : QString();
        const QByteArray line =
            QStringLiteral("%1 ms  %2").arg(timer.elapsed()).arg(answer).toUtf8();
        [[maybe_unused]] const ssize_t written = ::write(pipe[1], line.constData(), line.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    char text[512] = {};
    ssize_t got = 0;
    for (ssize_t n; (n = ::read(pipe[0], text + got, sizeof text - 1 - got)) > 0;)
        got += n;
    ::close(pipe[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    std::printf("%-64s %6.0f MB peak  %s%s%s\n", c.name, double(usage.ru_maxrss) / 1024.0,
                got > 0 ? text : "(the process ended without an answer)", c.goal ? "  goal: " : "",
                c.goal ? c.goal : "");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    formats::configureImageIo();
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

    const auto declaring = [](QSize size) {
        return [size](QByteArray& bytes) {
            return test::setTiffValue(bytes, 0, 256, quint32(size.width())) &&
                   test::setTiffValue(bytes, 0, 257, quint32(size.height())) &&
                   test::setTiffValue(bytes, 0, 259, 7);
        };
    };
    const QString bigRaw = forgedDng(at("big.dng"), {64, 48}, {}, declaring({30000, 20000}));
    const QString denseRaw = forgedDng(at("dense.dng"), {64, 48}, {}, declaring({6000, 4000}));
    const QString plainRaw = forgedDng(at("plain.dng"), {400, 300}, {}, [](QByteArray& bytes) {
        return test::setTiffValue(bytes, 0, 256, 15000) && test::setTiffValue(bytes, 0, 257, 15000);
    });
    test::DngShot withPreview;
    withPreview.preview = filled(160, 120, QColor(0, 160, 0));
    const QString bigPreview =
        forgedDng(at("preview.dng"), {64, 48}, withPreview, [](QByteArray& bytes) {
            return test::setJpegSize(bytes, {30000, 30000});
        });
    const QString jpeg30 = forgedJpeg(at("30000.jpg"), {30000, 30000});
    const QString jpeg20 = forgedJpeg(at("20000.jpg"), {20000, 20000});
    const QString jpeg16 = forgedJpeg(at("16000.jpg"), {16000, 16000});
    const QString tiff16 =
        writeBytes(at("16000.tif"), test::stripTiff({16000, 16000}, 3, 8, test::noise(2048)))
            ? at("16000.tif")
            : QString();
    // A lossless-JPEG DNG of noise declaring side × side.
    const auto losslessNoise = [](const QString& path, qsizetype bytes, quint32 side) {
        return forgedDng(path, {64, 48}, {}, [bytes, side](QByteArray& file) {
            const QByteArray noise = test::noise(bytes);
            const quint32 end = quint32(file.size());
            file += noise;
            return test::setTiffValue(file, 0, 273, end) &&
                   test::setTiffValue(file, 0, 279, quint32(noise.size())) &&
                   test::setTiffValue(file, 0, 256, side) &&
                   test::setTiffValue(file, 0, 257, side) && test::setTiffValue(file, 0, 259, 7);
        });
    };
    const QString losslessRaw = losslessNoise(at("lossless.dng"), 262000, 16000);
    // Within a few pixels a byte, but no JPEG at all.
    const QString losslessGarbage = losslessNoise(at("losslessgarbage.dng"), 2200000, 4096);
    const QString zeros = zerosPng(at("zeros.png"), 16384);
    const QString bmp =
        writeBytes(at("16000.bmp"), test::bmpFile({16000, 16000}, 24, 0, test::noise(4096)))
            ? at("16000.bmp")
            : QString();
    // RLE8 that ends the picture at once.
    const QString rleBmp =
        writeBytes(at("rle.bmp"), test::bmpFile({16000, 16000}, 8, 1, QByteArray("\x00\x01", 2)))
            ? at("rle.bmp")
            : QString();
    const QString largeJpeg = largePicture(at("large.jpg"), 12000);
    const QString largePng = largePicture(at("large.png"), 8000);
    QByteArray scan = test::noise(300000);
    scan.replace('\xFF', '\x7F');
    const QString jpegRandom = forgedJpeg(at("random.jpg"), {16000, 16000}, scan);

    const QString random520 = forgedJpeg(at("random520.jpg"), {16000, 16000}, test::noise(520000));
    const QString os2 =
        writeBytes(at("os2.bmp"), test::os2BmpFile({16000, 16000}, 24, test::noise(64)))
            ? at("os2.bmp")
            : QString();
    const QString progressive = largePicture(at("progressive.jpg"), 16000, true);
    const QString heic48 =
        heicOf(largePicture(at("heic48.jpg"), 8000, false, 6000), at("heic48.heic"), 0);
    const QString heic48own = heicOf(at("heic48.jpg"), at("heic48own.heic"), 320);
    const QString heic16 = heicOf(largePicture(at("heic16.jpg"), 16000), at("heic16.heic"), 0);
    const QString heic16own = heicOf(at("heic16.jpg"), at("heic16own.heic"), 320);
    const QString heic48deep = heicOf(largePicture(at("heic48deep.png"), 8000, false, 6000, true),
                                      at("heic48deep.heic"), 0);
    const QString grid48 = gridHeicOf(at("grid48.heic"), {8000, 6000});
    const QString grid16 = gridHeicOf(at("grid16.heic"), {16000, 16000});

    const auto full = [](const QString& p) { return loaded(photo::load(p, 0)); };
    const auto at2048 = [](const QString& p) { return loaded(photo::load(p, 2048)); };
    const auto thumb = [](const QString& p) { return thumbnail(photo::quickPreview(p, 256)); };
    // An edited thumbnail at the largest edge the library asks for, its crop
    // half the frame: loaded at the side the crop needs (4096, as the
    // thumbnail cache asks), holding at most mostPixels, then developed.
    const auto edited = [](quint64 mostPixels) {
        return [mostPixels](const QString& p) {
            DevelopSettings settings;
            settings.exposure = 0.5;
            settings.crop.rect = QRectF(0.25, 0.25, 0.5, 0.5);
            const Result<ImageBuffer> source = photo::load(p, 4096, mostPixels);
            if (!source.ok()) return source.status.message;
            const ImageBuffer out = develop::render(*source.value, settings, 2048);
            return QStringLiteral("%1 x %2 source, %3 x %4 thumbnail")
                .arg(source.value->width)
                .arg(source.value->height)
                .arg(out.width)
                .arg(out.height);
        };
    };
    const auto whole = edited(0);
    const auto share = edited(photo::kMostThumbnailSourcePixels);
    const Case cases[] = {
        {"nothing opened (the process's own memory)", {}, {}},
        {"DNG declaring 30000 x 20000, full size", bigRaw, full},
        {"DNG declaring 30000 x 20000, thumbnail", bigRaw, thumb},
        {"DNG of 6 KB declaring 6000 x 4000, full size", denseRaw, full},
        {"DNG of 6 KB declaring 6000 x 4000, thumbnail", denseRaw, thumb},
        {"DNG of 240 KB declaring 15000 x 15000 uncompressed, full size", plainRaw, full},
        {"DNG of 240 KB declaring 15000 x 15000 uncompressed, thumbnail", plainRaw, thumb},
        {"DNG preview declaring 30000 x 30000", bigPreview,
         [](const QString& p) { return thumbnail(raw::embeddedPreview(p)); }},
        {"JPEG declaring 30000 x 30000, full size", jpeg30, full},
        {"JPEG declaring 20000 x 20000, full size", jpeg20, full},
        {"JPEG declaring 16000 x 16000, full size", jpeg16, full},
        {"JPEG declaring 16000 x 16000, 2048 px", jpeg16,
         [](const QString& p) { return loaded(photo::load(p, 2048)); }},
        {"JPEG declaring 16000 x 16000, thumbnail", jpeg16, thumb},
        {"deflate TIFF of 2 KB declaring 16000 x 16000, full size", tiff16, full},
        {"deflate TIFF of 2 KB declaring 16000 x 16000, thumbnail", tiff16, thumb},
        {"lossless-JPEG DNG of 262 KB declaring 16000 x 16000, full size", losslessRaw, full},
        {"lossless-JPEG DNG of 262 KB declaring 16000 x 16000, thumbnail", losslessRaw, thumb},
        {"lossless-JPEG DNG of 2.2 MB garbage declaring 4096 x 4096, full size", losslessGarbage,
         full},
        {"lossless-JPEG DNG of 2.2 MB garbage declaring 4096 x 4096, thumbnail", losslessGarbage,
         thumb},
        {"PNG of zeros, 16384 x 16384 in 261 KB, thumbnail", zeros, thumb},
        {"PNG of zeros, 16384 x 16384 in 261 KB, 2048 px", zeros,
         [](const QString& p) { return loaded(photo::load(p, 2048)); }},
        {"BMP of 4 KB declaring 16000 x 16000, full size", bmp, full},
        {"BMP of 4 KB declaring 16000 x 16000, thumbnail", bmp, thumb},
        {"RLE BMP of 2 bytes declaring 16000 x 16000, full size", rleBmp, full},
        {"RLE BMP of 2 bytes declaring 16000 x 16000, thumbnail", rleBmp, thumb},
        {"edited thumbnail of a 12000 x 12000 JPEG, half cropped, 2048 px, source whole", largeJpeg,
         whole},
        {"edited thumbnail of a 12000 x 12000 JPEG, half cropped, 2048 px", largeJpeg, share},
        {"edited thumbnail of an 8000 x 8000 PNG, half cropped, 2048 px, source whole", largePng,
         whole},
        {"edited thumbnail of an 8000 x 8000 PNG, half cropped, 2048 px", largePng, share},
        {"JPEG of 302 KB random data declaring 16000 x 16000, full size", jpegRandom, full},
        {"JPEG of 302 KB random data declaring 16000 x 16000, thumbnail", jpegRandom, thumb},
        {"JPEG of 520 KB random data declaring 16000 x 16000, full size", random520, full},
        {"JPEG of 520 KB random data declaring 16000 x 16000, thumbnail", random520, thumb},
        {"OS/2 BMP of 90 bytes declaring 16000 x 16000, full size", os2, full},
        {"OS/2 BMP of 90 bytes declaring 16000 x 16000, thumbnail", os2, thumb},
        {"OS/2 BMP of 90 bytes declaring 16000 x 16000, six thumbnails", os2, sixAtOnce(thumb)},
        {"progressive JPEG 16000 x 16000, thumbnail", progressive, thumb},
        {"progressive JPEG 16000 x 16000, six thumbnails", progressive, sixAtOnce(thumb)},
        {"progressive JPEG 16000 x 16000, 2048 px", progressive, at2048},
        {"progressive JPEG 16000 x 16000, six at 2048 px", progressive, sixAtOnce(at2048)},
        {"edited thumbnail of a progressive JPEG 16000 x 16000, half cropped, 2048 px", progressive,
         share},
        {"HEIC 8000 x 6000, thumbnail", heic48, thumb},
        {"HEIC 8000 x 6000 with its own small picture, thumbnail", heic48own, thumb},
        {"HEIC 8000 x 6000, six thumbnails", heic48, sixAtOnce(thumb)},
        {"HEIC 16000 x 16000, thumbnail", heic16, thumb},
        {"HEIC 16000 x 16000 with its own small picture, thumbnail", heic16own, thumb},
        {"HEIC 16000 x 16000, six thumbnails", heic16, sixAtOnce(thumb)},
        {"HEIC 16000 x 16000 with its own small picture, six thumbnails", heic16own,
         sixAtOnce(thumb)},
        // A phone's HDR picture: 10 bits a sample, one coded picture, no small
        // picture of its own. Its decode holds twice the 8-bit one's planes.
        {"HEIC 8000 x 6000 of 10 bits, thumbnail", heic48deep, thumb,
         "at most 300 MB peak, or no thumbnail; the 8-bit one's 8000 x 6000 thumbnail above"},
        {"HEIC 8000 x 6000 of 10 bits, edited thumbnail", heic48deep, share,
         "at most 300 MB peak, or no thumbnail"},
        {"HEIC 8000 x 6000 of 10 bits, six thumbnails", heic48deep, sixAtOnce(thumb),
         "at most 1 GB peak"},
        {"HEIC 8000 x 6000 of 10 bits, 2048 px", heic48deep, at2048,
         "a picture, the 8-bit one's 2048 px below as its anchor"},
        {"HEIC 8000 x 6000, six at 2048 px", heic48, sixAtOnce(at2048)},
        {"HEIC 16000 x 16000, 2048 px", heic16, at2048},
        {"HEIC grid 8000 x 6000 of 512-pixel tiles, thumbnail", grid48, thumb},
        {"HEIC grid 8000 x 6000 of 512-pixel tiles, six thumbnails", grid48, sixAtOnce(thumb)},
        {"HEIC grid 16000 x 16000 of 512-pixel tiles, thumbnail", grid16, thumb},
        {"HEIC grid 16000 x 16000 of 512-pixel tiles, six thumbnails", grid16, sixAtOnce(thumb)},
        {"HEIC grid 16000 x 16000 of 512-pixel tiles, 2048 px", grid16, at2048},
    };
    std::printf("memory %s, pixel budget %llu, load %s\n",
                qPrintable(memory::describe(memory::physical())),
                static_cast<unsigned long long>(formats::pixelBudget()), loadAverage().c_str());
    // A word on the command line runs only the cases whose names hold it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Case& c : cases)
        if (QString::fromLatin1(c.name).contains(only)) run(c);
    return 0;
}
