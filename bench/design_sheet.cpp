// Applies every built-in carousel design to a portrait carousel (1080 × 1350
// px slides) of photographs and paints each as one PNG strip of all its
// slides, plus one sheet per category stacking its palettes, for a person to
// look at. Reports how long building the list and applying every design take,
// and how many texts kept their smallest tried size without fitting.
// Usage: design_sheet [output folder] [folder of photographs] [pixels per mm]
// Without a folder of photographs it draws its own landscapes.
#include "detail/canvaspresets.h"
#include "detail/carouseldesign.h"
#include "detail/carouseldesignapply.h"
#include "detail/carouseldesigntext.h"
#include "machineload.h"
#include "spreadrender.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace brevo;
using namespace brevo::social;

namespace
{
// Photographs are loaded or drawn first, then every design is applied to the same document with
// the same ids, and only afterwards are the resulting albums painted, so that painting stays out
// of the timing. Each strip is saved by itself and also collected under its category for the
// stacked sheets. The scale is shared state: main sets it once from the command line before the
// first strip, and both the renderer and the slide lines in strip depend on it.
double pixelsPerMm = 2;
constexpr int kPad = 10;
constexpr int kLabel = 22;
constexpr int kPhotos = 12;
constexpr int kSheetWidth = 2800;

// A landscape of sky, sun and hills, landscape or portrait by turns.
QImage drawnPhoto(int index)
{
    // One in three is portrait: indices 1, 4, 7 and 10 of the twelve.
    const bool portrait = index % 3 == 1;
    QImage image(portrait ? 800 : 1200, portrait ? 1200 : 800, QImage::Format_RGB32);
    // Steps of 47 degrees keep the twelve hues apart even after wrapping: index 8 gives 376, hence
    // 16.
    const int hue = (index * 47) % 360;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 60, 200));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 90, 255));
    p.drawEllipse(QPointF(image.width() * 0.7, image.height() * 0.3), image.width() * 0.08,
                  image.width() * 0.08);
    // Later hills start lower and are darker, and cover the earlier ones. In an 800 pixel high
    // picture the bases are at 440, 544 and 648, with brightness 170, 130 and 90.
    for (int hill = 0; hill < 3; ++hill) {
        QPainterPath path;
        const double base = image.height() * (0.55 + 0.13 * hill);
        path.moveTo(0, image.height());
        path.lineTo(0, base);
        path.cubicTo(image.width() * 0.3, base - 150 + hill * 40, image.width() * 0.6, base + 120,
                     image.width(), base - 60);
        path.lineTo(image.width(), image.height());
        p.setBrush(QColor::fromHsv((hue + 90 + 30 * hill) % 360, 140, 170 - 40 * hill));
        p.drawPath(path);
    }
    // The number shows which photograph a frame received: id p0 appears as 1.
    p.setPen(QPen(Qt::white, 6));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 60, QFont::Bold));
    p.drawText(image.rect().adjusted(30, 30, -30, -30), Qt::AlignLeft | Qt::AlignBottom,
               QString::number(index + 1));
    return image;
}

// The list is never empty, because the drawn landscapes step in when no file can be read; strip
// relies on that when it takes an index modulo the size.
QList<QImage> loadPhotos(const QString& folder)
{
    QList<QImage> photos;
    if (!folder.isEmpty())
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
            QImageReader reader(info.filePath());
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            // The reader scales before it applies the orientation, and the square bound suits
            // either way round. Smaller pictures are enlarged: 800 x 600 becomes 1600 x 1200.
            // Without a known size the file is read as it is.
            if (size.isValid()) reader.setScaledSize(size.scaled(1600, 1600, Qt::KeepAspectRatio));
            const QImage image = reader.read();
            if (!image.isNull()) photos.append(image);
        }
    if (photos.isEmpty())
        for (int i = 0; i < kPhotos; ++i)
            photos.append(drawnPhoto(i));
    return photos;
}

QString fileName(const QString& text)
{
    // The prefix "design:" is seven characters long and is dropped before the slug is made;
    // category names pass through whole.
    return designSlug(text.startsWith(QLatin1String("design:")) ? text.mid(7) : text);
}

// The design's slides side by side, its name above.
QImage strip(const CarouselDesign& design, const Album& album, const QList<QImage>& photos)
{
    // The whole carousel is one spread, index 0. The callback turns an id into a photograph by
    // dropping its first letter and wrapping: with twelve photographs p13 shows number 1 of the
    // list, counted from 0.
    const QImage canvas = spreadrender::render(
        album, 0,
        [&](const QString& id, int) { return photos.at(id.mid(1).toInt() % photos.size()); },
        pixelsPerMm, false, true);
    QImage out(canvas.width() + 2 * kPad, canvas.height() + kLabel + 2 * kPad,
               QImage::Format_RGB32);
    out.fill(QColor("#8a8a8a"));
    QPainter p(&out);
    p.drawImage(kPad, kPad + kLabel, canvas);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1, Qt::DashLine));
    // Only the inner slide edges get a line, so a carousel of three slides has two.
    for (int s = 1; s < album.slides; ++s) {
        const int x = kPad + int(s * album.pageWidthMm * pixelsPerMm);
        p.drawLine(x, kPad + kLabel, x, kPad + kLabel + canvas.height());
    }
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    p.drawText(QRect(kPad, kPad, out.width(), kLabel), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1   (%2 slides, %3 photographs)")
                   .arg(design.name)
                   .arg(design.slideCount())
                   .arg(design.photoCount()));
    return out;
}

// Strips packed left to right in rows at most kSheetWidth wide.
void writeSheet(const QString& path, const QList<QImage>& strips)
{
    // Positions are worked out in a first pass, since the sheet's size is known only once all
    // strips are placed. Strips 1500, 1200 and 900 wide give a first row of 2700 and put the third
    // on a new row. Width and height start from at least 1, so an empty list still makes a valid
    // image.
    QList<QPoint> at;
    int x = 0, y = 0, rowHeight = 0, width = 1;
    for (const QImage& s : strips) {
        // The test for x > 0 lets a strip wider than the limit stand alone in its row instead of
        // leaving an empty row above it; the sheet then grows to that strip's width.
        if (x > 0 && x + s.width() > kSheetWidth) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        at.append(QPoint(x, y));
        x += s.width();
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, s.height());
    }
    QImage sheet(width, std::max(y + rowHeight, 1), QImage::Format_RGB32);
    sheet.fill(QColor("#8a8a8a"));
    QPainter p(&sheet);
    for (qsizetype i = 0; i < strips.size(); ++i)
        p.drawImage(at[i], strips[i]);
    p.end();
    sheet.save(path);
    std::printf("%s\n", qPrintable(path));
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const QList<QImage> photos = loadPhotos(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    // Text that is not a number reads as 0 and ends up at the lower limit of 0.2.
    if (argc > 3) pixelsPerMm = std::clamp(std::atof(argv[3]), 0.2, 10.0);
    QDir().mkpath(folder);

    QElapsedTimer timer;
    timer.start();
    // Bound by reference, so the measured time holds no copy of the list made here.
    const QList<CarouselDesign>& designs = carouselDesigns();
    const double buildMs = double(timer.nsecsElapsed()) / 1e6;

    const Album document =
        makeCarousel(QStringLiteral("Designs"), presetNamed(QStringLiteral("portrait")), 1);
    // Thirty ids can outnumber the photographs; strip wraps the surplus round, so with twelve p29
    // shows the same picture as p5.
    QStringList ids;
    for (int i = 0; i < 30; ++i)
        ids.append(QStringLiteral("p%1").arg(i));

    // Results are matched to designs by index later on. Stopping at the first failure keeps the
    // two lists aligned.
    QList<Album> results;
    timer.restart();
    for (const CarouselDesign& design : designs) {
        const Result<Album> result = applyDesign(design, document, ids);
        if (!result.ok()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(design.id),
                         qPrintable(result.status.message));
            return 1;
        }
        results.append(*result.value);
    }
    const double applyMs = double(timer.nsecsElapsed()) / 1e6;

    int texts = 0, unfitted = 0;
    QHash<QString, QList<QImage>> sheets;
    for (qsizetype i = 0; i < designs.size(); ++i) {
        const CarouselDesign& design = designs[i];
        for (const AlbumLayer& layer : results[i].spreads.constFirst().layers)
            if (layer.kind == AlbumLayer::Text) {
                ++texts;
                // Asks again at the size the applied layer ended up with, so a text counts as
                // unfitted when even that size is too large for it.
                if (!textFits(layer, layer.fontSize)) {
                    ++unfitted;
                    std::printf("does not fit: %s \"%s\" at %.1f pt\n", qPrintable(design.id),
                                qPrintable(layer.text), layer.fontSize);
                }
            }
        const QImage image = strip(design, results[i], photos);
        const QString sub = folder + u'/' + fileName(design.category);
        QDir().mkpath(sub);
        image.save(sub + u'/' + fileName(design.id) + QStringLiteral(".png"));
        // Strips gather in the order of the design list, which becomes their order on the sheet.
        sheets[design.category].append(image);
    }
    // Going by the category list gives a fixed order that the hash would not. A category without
    // designs yields an empty list and a sheet of one pixel.
    for (const QString& category : designCategories())
        writeSheet(folder + QStringLiteral("/designs-") + fileName(category) +
                       QStringLiteral(".png"),
                   sheets.value(category));

    std::printf("load %s; list of %lld designs built in %.2f ms; applied all in %.1f ms "
                "(%.2f ms a design); %d texts, %d kept their smallest size without fitting\n",
                loadAverage().c_str(), static_cast<long long>(designs.size()), buildMs, applyMs,
                applyMs / double(designs.size()), texts, unfitted);
    return 0;
}
