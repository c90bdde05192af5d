// Times writing the print PDF of a 40-page album: 40 sheet pictures (200 × 200 mm
// facing pages, 3 mm bleed and crop marks, 300 dpi: 4937 × 2575 px) saved as JPEG at
// quality 95, read back into pages (sizes from the header, nothing decoded) and
// written by pdfwriter::write, against img2pdf on the same files in the same run.
// Usage: bench_pdf [folder of JPEG photographs] [pages]
#include "albumops.h"
#include "machineload.h"
#include "pdfwriter.h"
#include "printsheets.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <numeric>

using namespace brevo;

namespace
{

constexpr int kRuns = 3;

Album sheetAlbum(int pages)
{
    Album album;
    album.pageWidthMm = 200;
    album.pageHeightMm = 200;
    album.dpi = 300;
    album.bleedMm = 3;
    for (int i = 0; i < pages; ++i) {
        AlbumSpread spread = albumops::makeSpread();
        spread.background = QStringLiteral("#f4f1ea");
        AlbumLayer left = albumops::makeFrame(QRectF(-3, -3, 203, 206));
        left.asset = QString::number(2 * i);
        AlbumLayer right = albumops::makeFrame(QRectF(215, 20, 170, 160));
        right.asset = QString::number(2 * i + 1);
        spread.layers = {left, right};
        album.spreads.append(spread);
    }
    return album;
}

// A photograph from the folder, or a drawn stand-in with gradients and fine detail.
QImage picture(const QList<QImage>& photos, int index)
{
    if (!photos.isEmpty()) return photos[index % photos.size()];
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1600, 1200);
    g.setColorAt(0, QColor::fromHsv((index * 37) % 360, 160, 230));
    g.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 200, 60));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(255, 255, 255, 90));
    for (int k = 0; k < 400; ++k)
        p.drawLine((k * 97) % 1600, 0, (k * 131) % 1600, 1200);
    return image;
}

QStringList writeSheets(const QString& folder, const QList<QImage>& photos, int pages)
{
    const Album album = sheetAlbum(pages);
    const auto images = [&](const QString& id, int) { return picture(photos, id.toInt()); };
    QList<int> indexes(pages);
    std::iota(indexes.begin(), indexes.end(), 0);
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    return QtConcurrent::blockingMapped(&pool, indexes, [&](int i) {
        const QString path =
            folder + QStringLiteral("/sheet-%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
        printexport::renderSheet(album, i, images, true, true).save(path, "JPEG", 95);
        return path;
    });
}

// The print export's page list: file bytes and the picture size from the JPEG header.
QList<PdfPage> readPages(const QStringList& files, const printexport::Sheet& sheet)
{
    QList<PdfPage> pages;
    pages.reserve(files.size());
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        PdfPage page;
        page.jpeg = file.readAll();
        QBuffer buffer(&page.jpeg);
        const QSize size = QImageReader(&buffer, "jpeg").size();
        page.pixelWidth = size.width();
        page.pixelHeight = size.height();
        page.widthMm = sheet.sizeMm.width();
        page.heightMm = sheet.sizeMm.height();
        page.trimBox = QRectF(sheet.trimOrigin, QSizeF(400, 200));
        page.bleedBox = sheet.bleedBox;
        pages.append(page);
    }
    return pages;
}

double ours(const QStringList& files, const printexport::Sheet& sheet, const QString& out)
{
    QFile::remove(out);
    QElapsedTimer timer;
    timer.start();
    const QList<PdfPage> pages = readPages(files, sheet);
    const Status status = pdfwriter::write(out, pages, QStringLiteral("Bench"));
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!status.ok) std::fprintf(stderr, "%s\n", qPrintable(status.message));
    return ms;
}

double img2pdf(const QString& exe, const QStringList& files, const QString& out)
{
    QFile::remove(out);
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(exe, QStringList{QStringLiteral("-o"), out} + files);
    p.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (p.exitCode() != 0) std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
    return ms;
}

// pdfimages -j must give every page's JPEG back byte for byte.
int passedThrough(const QStringList& files, const QString& pdf, const QString& folder)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"),
            {QStringLiteral("-j"), pdf, folder + QStringLiteral("/out")});
    p.waitForFinished(-1);
    int same = 0;
    for (int i = 0; i < files.size(); ++i) {
        QFile a(files[i]),
            b(folder + QStringLiteral("/out-%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
            a.readAll() == b.readAll())
            ++same;
        b.remove();
    }
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString photoFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int pages = argc > 2 ? std::max(1, atoi(argv[2])) : 40;
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("img2pdf"));
    if (exe.isEmpty()) {
        std::fprintf(stderr, "img2pdf is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    QList<QImage> photos;
    if (!photoFolder.isEmpty())
        for (const QFileInfo& f : QDir(photoFolder).entryInfoList({"*.jpg", "*.jpeg"}, QDir::Files))
            photos.append(QImage(f.absoluteFilePath()).convertToFormat(QImage::Format_RGB32));

    QElapsedTimer timer;
    timer.start();
    const QStringList files = writeSheets(dir.path(), photos, pages);
    qint64 bytes = 0;
    for (const QString& f : files)
        bytes += QFileInfo(f).size();
    std::printf("%d sheets of 4937 x 2575 px, %.1f MB of JPEG (%s), made in %.1f s\n", pages,
                bytes / 1e6, photos.isEmpty() ? "drawn pictures" : "photographs",
                timer.elapsed() / 1e3);

    const printexport::Sheet sheet = printexport::sheetFor(sheetAlbum(1), true, true);
    const QString mine = dir.filePath(QStringLiteral("brevo.pdf"));
    const QString theirs = dir.filePath(QStringLiteral("img2pdf.pdf"));
    QList<double> a, b;
    for (int run = 0; run < kRuns; ++run) {
        a.append(ours(files, sheet, mine));
        b.append(img2pdf(exe, files, theirs));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    const double am = a[kRuns / 2], bm = b[kRuns / 2];
    std::printf("pdfwriter::write (read + write): median %.0f ms, best %.0f ms, %.1f MB\n", am,
                a.first(), QFileInfo(mine).size() / 1e6);
    std::printf("img2pdf:                         median %.0f ms, best %.0f ms, %.1f MB\n", bm,
                b.first(), QFileInfo(theirs).size() / 1e6);
    std::printf("ratio (ours / img2pdf, medians): %.2fx   goal <= 1.0x\n", am / bm);
    std::printf("JPEGs passed through unchanged: %d of %d\n",
                passedThrough(files, mine, dir.path()), pages);
    std::printf("load average (1 min): %s\n", loadAverage().c_str());
    return 0;
}
