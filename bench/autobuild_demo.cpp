// Not a benchmark: builds an album automatically from a folder of photographs,
// made into a few hundred by copies under shifted capture times, in each chosen
// style, and writes its spreads as PNG (one picture per spread and one sheet of
// up to 18 of them) for a person to look at.
// Usage: autobuild_demo [folder of photographs] [output folder] [copies] [style]...
#include "autobuild.h"
#include "imagefacts.h"
#include "photoanalysis.h"
#include "photoload.h"
#include "spreadrender.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>

using namespace brevo;

namespace
{

// At 2 pixels per millimetre a 254 mm page is 508 pixels wide. Raising it makes larger pictures,
// and PaintEdge then has to grow too or photographs are painted enlarged.
constexpr double PixelsPerMm = 2;
constexpr int AnalysisEdge = 320;
constexpr int PaintEdge = 1024;
// Eighteen cells make a full sheet. main() cuts the spreads into runs of that size, while
// sheetOf() uses the columns alone and takes its rows from what it is given, so a short last sheet
// is less tall.
constexpr int SheetColumns = 3;
constexpr int SheetRows = 6;

// One loaded photograph, shared by all its copies. Copies refer to it by its position in the list,
// so the list must keep its order between shoots() and the painting.
struct Source {
    QString path;
    QString camera;
    QImage preview; // for the analysis
    QImage picture; // for painting
    analysis::Result facts;
};

QList<Source> readFolder(const QString& folder)
{
    QList<Source> sources;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {"*.jpg", "*.jpeg", "*.png", "*.tif", "*.tiff", "*.heic"}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        Source s;
        s.path = file.absoluteFilePath();
        const platform::ImageFacts facts = platform::readImageFacts(s.path);
        // Trimming drops the joining space when the make or the model is missing, and leaves an
        // empty string when both are.
        s.camera = (facts.metadata.cameraMake + ' ' + facts.metadata.cameraModel).trimmed();
        s.preview = photo::quickPreview(s.path, AnalysisEdge);
        // This check must come before the photograph is added: shoots() divides by the preview's
        // height, which is 0 for a null image.
        if (s.preview.isNull()) continue;
        s.picture = photo::quickPreview(s.path, PaintEdge);
        s.facts = analysis::analyze(s.preview);
        std::printf("%-28s %4d × %-4d %s %s\n", qPrintable(file.fileName()), s.preview.width(),
                    s.preview.height(), qPrintable(facts.metadata.capturedAt.toString(Qt::ISODate)),
                    qPrintable(s.camera));
        sources.append(s);
    }
    return sources;
}

// copies × the photographs, each copy a new shoot: two minutes apart, with a
// pause now and then and a new day every 60 photographs; a few rated, picked
// and rejected.
QList<LayoutPhoto> shoots(const QList<Source>& sources, int copies)
{
    // The fixed seed repeats the same ratings, flags and pauses on each run, so pictures from two
    // runs over the same folder can be compared.
    QRandomGenerator random(2026);
    QDateTime time(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC);
    QList<LayoutPhoto> photos;
    for (int copy = 0; copy < copies; ++copy) {
        for (int i = 0; i < sources.size(); ++i) {
            const Source& s = sources[i];
            LayoutPhoto p;
            // Position, then copy: the eighth copy of the fourth photograph is "3#7". The image
            // source in main() reads the part before the # to find the picture again.
            p.id = QStringLiteral("%1#%2").arg(i).arg(copy);
            // The cast keeps the division from being done in integers, where 320 / 213 would give
            // 1 instead of about 1.5.
            p.aspect = double(s.preview.width()) / s.preview.height();
            p.captureTime = time;
            p.camera = s.camera;
            // One roll decides both rating and flag, in ranges that don't overlap: 0 to 14 are
            // rated, 90 to 94 picked, 95 to 99 rejected. A roll of 7 gives 1 + 7 % 5 = 3 stars and
            // no flag.
            const quint32 roll = random.bounded(100);
            p.rating = roll < 15 ? 1 + int(roll % 5) : 0;
            p.flag = roll >= 95 ? -1 : (roll >= 90 ? 1 : 0);
            p.analysed = s.facts.valid;
            p.sharpness = s.facts.sharpness;
            p.hash = s.facts.hash;
            photos.append(p);
            const int n = int(photos.size());
            // The time moves on after the photograph is stored, so the first one is taken at 9:00.
            // Sixty without a pause end 59 × 2 = 118 minutes later, at 10:58, and the next begins
            // 20 hours on, at 6:58.
            time = time.addSecs(n % 60 == 0 ? 20 * 3600 : (random.bounded(12) == 0 ? 2700 : 120));
        }
    }
    return photos;
}

// Spreads on one sheet, three across, in album order, each with a mark at the fold.
QImage sheetOf(const QList<QImage>& spreads)
{
    if (spreads.isEmpty()) return {};
    // The first spread sets the cell size, half its own in both directions. The others are
    // stretched into the same cell, so spreads on a sheet should share one size.
    const int w = spreads.first().width() / 2;
    const int h = spreads.first().height() / 2;
    // Rounds up: 7 spreads give (7 + 2) / 3 = 3 rows, the last with a single spread.
    const int rows = int((spreads.size() + SheetColumns - 1) / SheetColumns);
    QImage sheet(SheetColumns * (w + 8) + 8, rows * (h + 8) + 8, QImage::Format_RGB32);
    sheet.fill(QColor("#808080"));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < spreads.size(); ++i) {
        // Fills rows from the left with 8 pixel gaps: spread 4 lands in column 1 of row 1, at x =
        // 8 + (w + 8) and y = 8 + (h + 8).
        const QRect cell(8 + (i % SheetColumns) * (w + 8), 8 + (i / SheetColumns) * (h + 8), w, h);
        painter.drawImage(cell, spreads[i]);
        painter.setPen(QColor("#ff2060"));
        painter.drawLine(cell.center().x(), cell.top(), cell.center().x(), cell.top() + 6);
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BREVO_TEST_PHOTOS);
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("autobuild");
    // atoi() gives 0 for text that is no number, which becomes 1 copy. Styles start at the fourth
    // argument, so naming one means giving the copies as well.
    const int copies = argc > 3 ? std::max(1, atoi(argv[3])) : 24;
    QStringList styles;
    for (int i = 4; i < argc; ++i)
        styles.append(QString::fromLocal8Bit(argv[i]));
    if (styles.isEmpty())
        styles = {"Classic", "Magazine", "Mosaic", "Grid", "Full Bleed", "Storytelling"};

    const QList<Source> sources = readFolder(folder);
    if (sources.isEmpty()) {
        std::fprintf(stderr, "No photographs in %s (run scripts/fetch-test-photos.sh)\n",
                     qPrintable(folder));
        return 1;
    }
    QDir().mkpath(out);
    const QList<LayoutPhoto> photos = shoots(sources, copies);
    // Turns "3#7" into position 3. It holds sources by reference, so that list must outlive the
    // rendering; a position outside it yields a null picture. The second argument is ignored.
    const spreadrender::ImageSource pictures = [&](const QString& asset, int) {
        return sources.value(asset.section('#', 0, 0).toInt()).picture;
    };

    Album album;
    album.pageWidthMm = 254;
    album.pageHeightMm = 254;
    album.spread = true;
    for (const QString& style : styles) {
        AutoBuildOptions options;
        options.style = style;
        const AutoBuildResult result = autobuild::build(photos, album, options);
        // Each style fills its own copy, so album keeps just the page settings and spreads of one
        // style don't reach the next.
        Album built = album;
        built.spreads = result.spreads;
        QList<QImage> images;
        const QString name = QString(style).replace(' ', '-').toLower();
        for (int i = 0; i < built.spreads.size(); ++i) {
            images.append(spreadrender::render(built, i, pictures, PixelsPerMm, false, true));
            // Numbers are padded to three digits, as in full-bleed-007.png, so that sorting by
            // name keeps album order.
            images.last().save(
                QStringLiteral("%1/%2-%3.png").arg(out, name).arg(i + 1, 3, 10, QChar('0')));
        }
        constexpr int PerSheet = SheetColumns * SheetRows;
        // With 20 spreads, first is 0 and then 18: sheet 1 gets 18 spreads and sheet 2 the
        // remaining 2, since mid() stops at the end of the list.
        for (int first = 0; first < images.size(); first += PerSheet)
            sheetOf(images.mid(first, PerSheet))
                .save(
                    QStringLiteral("%1/%2-sheet-%3.png").arg(out, name).arg(first / PerSheet + 1));
        std::printf("%-14s %4lld photographs, %3d placed, %2d rejected, %3d groups, %3lld spreads: "
                    "%s\n",
                    qPrintable(style), qlonglong(photos.size()), result.placed, result.rejected,
                    result.groups, qlonglong(result.spreads.size()),
                    qPrintable(result.layoutKeys.mid(0, 8).join(' ')));
        for (const QString& message : result.messages)
            std::printf("  %s\n", qPrintable(message));
    }
    std::printf("Spreads written to %s\n", qPrintable(out));
    return 0;
}
