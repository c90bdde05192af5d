// Not a benchmark: draws every built-in template on the reference album, one
// contact sheet per category (split into pages), with each template's name, for
// a person to look at. Frames are tinted and half see-through so that overlaps
// show darker; the red line is the bleed edge, the trim lies 3 mm inside it.
// Usage: template_sheet [output folder] [templates per page] [pixels per mm]
#include "builtintemplates.h"
#include "spreadrender.h"
#include "templates.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>

using namespace brevo;

namespace
{
double pixelsPerMm = 0.7;
constexpr int kColumns = 5;
constexpr int kPad = 12;
constexpr int kLabel = 30;

// A plain colour looks the same at any scale, so a tiny image will do. The number after the id's
// first letter picks the colour: p7 gives 7 % 5 = 2, the green one.
QImage tinted(const QString& assetId)
{
    static const QColor colours[] = {"#3d7ea6", "#c8553d", "#588b5b", "#8e6bb0", "#d9a441"};
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colours[assetId.mid(1).toInt() % 5]);
    return image;
}

QImage drawTemplate(const AlbumTemplate& t)
{
    Album album = templates::referenceAlbum(t.spread);
    const Result<QList<AlbumLayer>> layers = templates::resolve(t, album, {});
    AlbumSpread spread;
    // When resolving fails the spread stays empty, and the page is still drawn so that the red
    // wash below can mark it.
    if (layers.ok()) spread.layers = *layers.value;
    int photo = 0;
    for (AlbumLayer& layer : spread.layers)
        if (layer.kind == AlbumLayer::Frame) {
            // Counting up the frames gives neighbours in the list different colours; the sixth
            // repeats the first.
            layer.asset = QStringLiteral("p%1").arg(photo++);
            // Where two frames overlap they cover 84% of the ground, against 60% for one.
            layer.opacity = 0.6;
        }
    album.spreads = {spread};
    QImage image = spreadrender::render(
        album, 0, [](const QString& id, int) { return tinted(id); }, pixelsPerMm, true, false);
    QPainter painter(&image);
    // Scaling comes first, so the shift is in millimetres and puts the origin at the trim corner,
    // inside the bleed.
    painter.scale(pixelsPerMm, pixelsPerMm);
    painter.translate(album.bleedMm, album.bleedMm);
    spreadrender::paintGuides(painter, album, SpreadGuides{true, false, true, false, 10},
                              pixelsPerMm);
    if (!layers.ok()) {
        // Back to pixels, so that the half-clear red covers the whole image.
        painter.resetTransform();
        painter.fillRect(image.rect(), QColor(255, 0, 0, 120));
    }
    return image;
}

void writeSheets(const QString& category, const QList<AlbumTemplate>& list, int perPage,
                 const QString& folder)
{
    // All cells take the size of the reference album made with true, which keeps the grid regular
    // whatever kind of template is drawn.
    const QSize cell = spreadrender::pixelSize(templates::referenceAlbum(true), pixelsPerMm, true);
    const int cellWidth = cell.width() + kPad, cellHeight = cell.height() + kLabel + kPad;
    // The last page takes the remainder: 95 templates at 40 a page give 40, 40 and 15. The step
    // must be at least 1 or the loop would not end, which main ensures.
    for (int start = 0, page = 1; start < list.size(); start += perPage, ++page) {
        const int count = std::min<int>(perPage, int(list.size()) - start);
        // Rounds up: 15 templates need 3 rows, 16 need 4.
        const int rows = (count + kColumns - 1) / kColumns;
        QImage sheet(kColumns * cellWidth + kPad, rows * cellHeight + kPad + kLabel,
                     QImage::Format_RGB32);
        sheet.fill(QColor("#9a9a9a"));
        QPainter painter(&sheet);
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.drawText(
            QRect(kPad, 4, sheet.width(), kLabel), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("%1 (%2 templates), page %3").arg(category).arg(list.size()).arg(page));
        font.setPixelSize(11);
        // The painter holds its own copy of the font, so the smaller size takes effect only when
        // set again.
        painter.setFont(font);
        for (int i = 0; i < count; ++i) {
            const AlbumTemplate& t = list[start + i];
            // Fills row by row: i = 7 is the third column of the second row.
            const QPoint at(kPad + (i % kColumns) * cellWidth,
                            kLabel + kPad + (i / kColumns) * cellHeight);
            painter.drawImage(at, drawTemplate(t));
            // The caption uses the label space reserved under the cell, and its number runs on
            // across pages.
            painter.drawText(
                QRect(at.x(), at.y() + cell.height() + 2, cell.width(), kLabel - 4),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                QStringLiteral("%1. %2 (%3)").arg(start + i + 1).arg(t.name).arg(t.photoCount()));
        }
        painter.end();
        // A category "Two Photos" would give two-photos-01.png for its first page.
        const QString path = QStringLiteral("%1/%2-%3.png")
                                 .arg(folder, QString(category).replace(u' ', u'-').toLower())
                                 .arg(page, 2, 10, QLatin1Char('0'));
        sheet.save(path);
        std::printf("%s\n", qPrintable(path));
    }
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Text that is not a number reads as 0 and is raised to one template a page.
    const int perPage = argc > 2 ? std::max(1, atoi(argv[2])) : 40;
    if (argc > 3) pixelsPerMm = std::clamp(atof(argv[3]), 0.1, 8.0);
    QDir().mkpath(folder);
    for (const QString& category : templates::builtinCategories()) {
        QList<AlbumTemplate> list;
        // Filtering keeps the order of the built-in list, so the numbers in the captions follow it
        // within the category.
        for (const AlbumTemplate& t : templates::builtin())
            if (t.category == category) list.append(t);
        writeSheets(category, list, perPage, folder);
    }
    return 0;
}
