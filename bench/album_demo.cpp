// Not a benchmark: builds a demo album from a folder of photographs, with every
// layer attribute in use, on facing pages, a single page and a five-slide
// carousel, and writes each spread as PNG with and without guides and bleed,
// for a person to look at. Each further argument, a template file or a layout
// text, is applied to a spread of the photographs on facing and single pages,
// with shape matching on and off. A five-slide social carousel is built with the
// slide operations: a layout across slides 2 and 3, a panorama over 4 and 5
// on an inserted slide, and the first slide moved to the end.
// Usage: album_demo [folder of photographs] [output folder] [template or layout]...
#include "albumops.h"
#include "detail/canvaspresets.h"
#include "detail/slides.h"
#include "slidegeometry.h"
#include "slidelayouts.h"
#include "spreadrender.h"
#include "templates.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

using namespace brevo;

namespace
{

constexpr double kPixelsPerMm = 5;

AlbumLayer photo(const QRectF& rect, const QString& asset)
{
    AlbumLayer frame = albumops::makeFrame(rect);
    frame.asset = asset;
    return frame;
}

AlbumLayer text(const QRectF& rect, const QString& words, double points, const QString& align)
{
    AlbumLayer layer = albumops::makeText(rect, words);
    layer.fontSize = points;
    layer.align = align;
    return layer;
}

// Left page: a plain photograph, a rounded one with a border, a turned and
// zoomed one and an empty frame; right page: a turned layer, shapes and texts.
AlbumSpread showcase(const QStringList& ids, double page)
{
    // Positions are millimetres from the top left corner of the spread, with page serving as width
    // and height alike. At page 254, x = page + 30 is 284, which is 30 mm into the right page.
    AlbumSpread spread = albumops::makeSpread();
    spread.background = "#f4efe6";
    // Wraps round when photographs are few: with three, id(4) takes index 1. The list must not be
    // empty, as a remainder by zero is undefined; main() leaves early in that case.
    auto id = [&](int i) { return ids.at(i % ids.size()); };
    spread.layers.append(photo(QRectF(12, 12, page - 24, page * 0.45), id(0)));
    AlbumLayer rounded = photo(QRectF(12, page * 0.5, page * 0.45, page * 0.3), id(1));
    rounded.cornerRadius = 8;
    rounded.borderWidth = 2.5;
    rounded.borderColor = "#ffffff";
    spread.layers.append(rounded);
    AlbumLayer turned = photo(QRectF(page * 0.52, page * 0.5, page * 0.4, page * 0.3), id(2));
    turned.imageAngle = 12;
    turned.imageScale = 1.6;
    turned.imageOffset = QPointF(0.6, -0.4);
    spread.layers.append(turned);
    spread.layers.append(albumops::makeFrame(QRectF(12, page * 0.83, page * 0.3, page * 0.14)));

    AlbumLayer tilted = photo(QRectF(page + 30, 30, page * 0.55, page * 0.4), id(3));
    tilted.rotation = -6;
    tilted.borderWidth = 4;
    tilted.borderColor = "#fffdf8";
    spread.layers.append(tilted);
    AlbumLayer disc =
        albumops::makeShape(QRectF(page * 1.62, page * 0.08, page * 0.3, page * 0.3), "ellipse");
    disc.fill = "#c8553d";
    disc.opacity = 0.8;
    disc.borderWidth = 1.5;
    disc.borderColor = "#2a2a2a";
    spread.layers.append(disc);
    AlbumLayer band =
        albumops::makeShape(QRectF(page + 20, page * 0.6, page - 40, page * 0.3), "rect");
    band.cornerRadius = 6;
    band.fill = "#80336699";
    spread.layers.append(band);
    AlbumLayer title =
        text(QRectF(page + 30, page * 0.63, page - 60, 30), "Summer by the lake", 40, "center");
    title.bold = true;
    title.color = "#fffdf8";
    spread.layers.append(title);
    AlbumLayer caption =
        text(QRectF(page + 30, page * 0.63 + 32, page - 60, 40),
             "Three days of wind, water and long evenings on the jetty.", 14, "right");
    caption.italic = true;
    caption.font = "DejaVu Serif";
    caption.color = "#f0f0f0";
    caption.rotation = 0;
    spread.layers.append(caption);
    AlbumLayer faint = photo(QRectF(page * 1.62, page * 0.4, page * 0.3, page * 0.15), id(4));
    faint.opacity = 0.5;
    spread.layers.append(faint);
    return spread;
}

// One photograph across the fold, with a caption on a band.
AlbumSpread panorama(const QStringList& ids, double width, double height)
{
    AlbumSpread spread = albumops::makeSpread();
    // Takes the sixth photograph, which showcase() does not use, when there are six or more, and
    // otherwise the first.
    spread.layers.append(photo(QRectF(0, 0, width, height), ids.at(ids.size() > 5 ? 5 : 0)));
    AlbumLayer band = albumops::makeShape(QRectF(0, height - 40, width, 40), "rect");
    band.fill = "#99000000";
    spread.layers.append(band);
    AlbumLayer caption =
        text(QRectF(20, height - 32, width - 40, 30), "The storm came at four", 28, "left");
    caption.color = "white";
    spread.layers.append(caption);
    return spread;
}

// width is that of one page or slide, not of the spread: 254 on facing pages makes 508 across, and
// 108 with five slides makes 540. The spreads are left for the caller to fill.
Album albumOf(double width, double height, bool facing, int slides, const QString& kind)
{
    Album album;
    album.pageWidthMm = width;
    album.pageHeightMm = height;
    album.spread = facing;
    album.slides = slides;
    album.kind = kind;
    album.bleedMm = 3;
    album.safeMm = 6;
    album.gutterMm = 10;
    return album;
}

// Renders each spread twice, plain and guided, and numbers the files from 1, so the first spread
// of "facing" gives facing-1.png and facing-1-guides.png.
void write(const Album& album, const QString& name, const spreadrender::ImageSource& source,
           const QString& folder)
{
    for (int i = 0; i < album.spreads.size(); ++i) {
        const QString base = folder + QString("/%1-%2").arg(name).arg(i + 1);
        spreadrender::render(album, i, source, kPixelsPerMm, false, false).save(base + ".png");
        QImage guided = spreadrender::render(album, i, source, kPixelsPerMm, true, true);
        QPainter painter(&guided);
        // Scaling comes first, so the shift after it counts in millimetres: a bleed of 3 moves the
        // origin by 15 pixels, to the corner of the page inside the bleed.
        painter.scale(kPixelsPerMm, kPixelsPerMm);
        painter.translate(album.bleedMm, album.bleedMm);
        spreadrender::paintGuides(painter, album, SpreadGuides{true, true, true, true, 10},
                                  kPixelsPerMm);
        painter.end();
        guided.save(base + "-guides.png");
        std::printf("%s.png, %s-guides.png\n", qPrintable(base), qPrintable(base));
    }
}

QHash<QString, double> aspectsOf(const QHash<QString, QImage>& pictures)
{
    QHash<QString, double> aspects;
    // The cast keeps the fraction: 3000 by 2000 gives 1.5, where integer division would give 1.
    // The height is not zero, as main() keeps null images out of pictures.
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
        aspects.insert(it.key(), double(it->width()) / it->height());
    return aspects;
}

// Stops the demo on a refused slide operation.
template <typename T> T valueOf(const Result<T>& result, const char* step)
{
    if (!result.ok()) {
        std::fprintf(stderr, "%s: %s\n", step, qPrintable(result.status.message));
        std::exit(1);
    }
    return *result.value;
}

// Slide 1: a photograph with a caption; slides 2 and 3: the best two-slide
// layout of three photographs; a fifth slide inserted and a panorama laid
// over slides 4 and 5; then slide 1 is moved, one place at a time, to the end.
Album socialCarousel(const QStringList& ids, const QHash<QString, double>& aspects)
{
    // The whole carousel is one spread with its slides side by side, so slide n, counted from 0,
    // starts at n * w. The slide operations count from 0 too, while the printed messages count
    // from 1.
    Album album = social::makeCarousel("Demo", social::presetNamed("portrait"), 4);
    album.spreads[0].background = "#f4efe6";
    const double w = album.pageWidthMm;
    const double h = album.pageHeightMm;
    auto id = [&](int i) { return ids.at(i % ids.size()); };
    album.spreads[0].layers.append(photo(QRectF(10, 10, w - 20, h - 45), id(0)));
    AlbumLayer caption = text(QRectF(10, h - 30, w - 20, 20), "Slide 1, moved last", 24, "center");
    album.spreads[0].layers.append(caption);
    for (int i = 0; i < 3; ++i)
        album.spreads[0].layers.append(photo(QRectF(w + 10 + i * 40, 10, 30, 30), id(i + 1)));

    TemplateOptions options;
    options.margin = 8;
    options.spacing = 4;
    options.matchShapes = true;
    const QList<social::SlideLayoutCandidate> layouts =
        social::slideLayouts(album, 1, 2, 3, aspects, options, 1);
    if (layouts.isEmpty()) {
        std::fprintf(stderr, "No two-slide layout of three photographs\n");
        std::exit(1);
    }
    const social::FrameLook look{3, 1.5, "#ffffff"};
    album = valueOf(
        social::withSlideLayout(album, 1, 2, *layouts.first().layout, options, aspects, look),
        "layout");
    std::printf("carousel: layout \"%s\" across slides 2 and 3, %.1f %% cropped\n",
                qPrintable(layouts.first().layout->name), layouts.first().crop * 100);

    // The insertion has to come before the panorama, which starts at index 3 and spans two slides:
    // with four slides there is no index 4.
    album = valueOf(social::insertedSlide(album, 3), "insert");
    album.spreads[0].layers.append(valueOf(social::panoramaFrame(album, id(5), 3, 2), "panorama"));
    // Five slides take four swaps: 1 2 3 4 5 becomes 2 1 3 4 5, then 2 3 1 4 5, and in the end 2 3
    // 4 5 1.
    for (int slide = 0; slide + 1 < album.slides; ++slide) {
        int crossing = 0;
        album = valueOf(social::movedSlide(album, slide, 1, &crossing), "move");
        std::printf("carousel: slides %d and %d swapped, %d layer(s) crossing an edge\n", slide + 1,
                    slide + 2, crossing);
    }
    return album;
}

// A template file as it is, or a layout text on one page, mirrored on the facing one.
Result<AlbumTemplate> templateFor(const QString& argument, bool facing)
{
    // An argument that opens as a file is read as a template, and facing then has no influence.
    // Anything else goes to the layout parser, a mistyped file name included.
    QFile file(argument);
    if (file.open(QIODevice::ReadOnly)) return AlbumTemplate::fromBytes(file.readAll());
    const Result<TemplateNode> layout = TemplateNode::fromText(argument);
    if (!layout.ok()) return Result<AlbumTemplate>::failure(layout.status);
    AlbumTemplate t;
    t.name = argument;
    t.spread = facing;
    if (facing)
        t.blocks = {{"left", *layout.value}, {"right", layout.value->mirrored()}};
    else
        t.blocks = {{"page", *layout.value}};
    return Result<AlbumTemplate>::success(t);
}

// Tries each argument on two page kinds with shape matching off and on, so the first one gives
// names such as template1-facing-in-order and template1-single-matched. An argument that cannot be
// read ends the function, later arguments included, while a refused application skips just that
// combination.
void applyTemplates(const QStringList& arguments, const QStringList& ids,
                    const QHash<QString, QImage>& pictures, const spreadrender::ImageSource& source,
                    const QString& folder)
{
    const QHash<QString, double> aspects = aspectsOf(pictures);
    for (int n = 0; n < arguments.size(); ++n) {
        for (const bool facing : {true, false}) {
            Album album = albumOf(254, facing ? 254 : 297, facing, 1, "album");
            if (!facing) album.pageWidthMm = 210;
            const Result<AlbumTemplate> tmpl = templateFor(arguments[n], facing);
            if (!tmpl.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(tmpl.status.message));
                return;
            }
            AlbumSpread spread = albumops::makeSpread();
            // One frame for each photograph the template takes, repeating photographs when there
            // are fewer: two for five frames give 0 1 0 1 0.
            for (int i = 0; i < tmpl.value->photoCount(); ++i)
                spread.layers.append(photo(QRectF(0, 0, 10, 10), ids.at(i % ids.size())));
            for (const bool match : {false, true}) {
                TemplateOptions options;
                options.matchShapes = match;
                // The result goes into album and not back into spread, so the pass with matching
                // starts from the same frames as the one without.
                const Result<AppliedSpread> applied =
                    templates::apply(*tmpl.value, album, spread, options, aspects);
                if (!applied.ok()) {
                    std::fprintf(stderr, "%s\n", qPrintable(applied.status.message));
                    continue;
                }
                album.spreads = {applied.value->spread};
                write(album,
                      QString("template%1-%2-%3")
                          .arg(n + 1)
                          .arg(facing ? "facing" : "single", match ? "matched" : "in-order"),
                      source, folder);
            }
        }
    }
}

} // namespace

// Loads the photographs first, because all the albums need at least one, then writes three
// hand-made albums, the social carousel and the templates. Arguments go by position, so a template
// can be given only after both folders.
int main(int argc, char** argv)
{
    // Drawing text into images needs Qt's font database, which requires a QGuiApplication even
    // though no window opens.
    QGuiApplication app(argc, argv);
    const QString from = argc > 1 ? QString::fromLocal8Bit(argv[1]) : BREVO_TEST_PHOTOS;
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath();
    QHash<QString, QImage> pictures;
    QStringList ids;
    for (const QFileInfo& file :
         QDir(from).entryInfoList({"*.jpg", "*.jpeg", "*.png"}, QDir::Files, QDir::Name)) {
        QImageReader reader(file.absoluteFilePath());
        // Applies the orientation stored in the file, so the width and height that aspectsOf()
        // reads are those of the upright picture.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull()) continue;
        pictures.insert(file.fileName(), image);
        ids.append(file.fileName());
    }
    if (ids.isEmpty() || !QDir().mkpath(out)) {
        std::fprintf(stderr, "No photographs in %s (run scripts/fetch-test-photos.sh)\n",
                     qPrintable(from));
        return 1;
    }
    // Holds pictures by reference, so the hash has to outlive the source. value() gives a null
    // image for an unknown id and adds no entry.
    const spreadrender::ImageSource source = [&](const QString& id, int) {
        return pictures.value(id);
    };

    Album facing = albumOf(254, 254, true, 1, "album");
    facing.spreads = {showcase(ids, 254), panorama(ids, 508, 254)};
    Album single = albumOf(210, 297, false, 1, "collage");
    single.spreads = {showcase(ids, 210)};
    // Keeps the first four layers of showcase(), which lie on the left page; the others start
    // beyond x = 210, where a single page has ended.
    single.spreads[0].layers.erase(single.spreads[0].layers.begin() + 4,
                                   single.spreads[0].layers.end());
    Album carousel = albumOf(108, 135, false, 5, "carousel");
    carousel.spreads = {panorama(ids, 540, 135)};
    // The third slide spans 216 to 324, so a frame from 226 to 314 leaves 10 mm on either side.
    AlbumLayer slide = photo(QRectF(108 * 2 + 10, 10, 88, 70), ids.last());
    slide.borderWidth = 2;
    carousel.spreads[0].layers.append(slide);

    write(facing, "facing", source, out);
    write(single, "single", source, out);
    write(carousel, "carousel", source, out);
    const Album demo = socialCarousel(ids, aspectsOf(pictures));
    const QString canvas = out + "/social-carousel.png";
    // Spread 0 holds all the slides, so one call draws the whole canvas, at half the scale
    // social::pixelsPerMm() gives.
    spreadrender::render(demo, 0, source, social::pixelsPerMm(demo) / 2, false, false).save(canvas);
    std::printf("%s\n", qPrintable(canvas));

    QStringList arguments;
    // Starts after the program's name and the two folders; with nothing further the list stays
    // empty and applyTemplates() writes nothing.
    for (int i = 3; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    applyTemplates(arguments, ids, pictures, source, out);
    return 0;
}
