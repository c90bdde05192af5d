// Writes a few small valid inputs per fuzz target, made by the program's own
// writers and the test fixtures: brevo_fuzz_seeds <folder>.
#include "album.h"
#include "builtintemplates.h"
#include "detail/lookpacks.h"
#include "developsettings.h"
#include "dngwriter.h"
#include "heiffixtures.h"
#include "jpegwriter.h"
#include "photofixtures.h"
#include "projectsession.h"
#include "rowreading.h"
#include "templatefiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QtEndian>

#include <cmath>
#include <cstdio>

namespace
{

// Builds a folder of starting inputs per fuzz target under g_root, which main sets before it calls
// the four builders in turn. They share one painted scene and one sample page, and save through
// the program's own writers, Qt or the fixtures. Several then take a finished file, change a
// declared size or a few bytes and store it as another seed beside the valid one. A failure
// doesn't stop the run: put and check record it in g_failed, which decides the exit code.
QString g_root;
// Never cleared once set, so one failed seed makes main return 1 even when later ones succeed.
bool g_failed = false;

QString target(const char* name)
{
    const QString folder = g_root + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(folder);
    return folder;
}

// Opening for writing empties an existing file, so a second run replaces the seed. A short write
// counts as failed too.
void put(const char* name, const char* file, const QByteArray& bytes)
{
    QFile out(target(name) + QLatin1Char('/') + QLatin1String(file));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) g_failed = true;
}

void check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "could not write the %s seed\n", what);
    g_failed = true;
}

// The fill covers every pixel, which matters because a new QImage starts uninitialised. At 48 x 32
// the ellipse's box is 24 x 10, placed at (12, 16).
QImage scene(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(1, QColor(240, 200, 150));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(40, 110, 60));
    painter.drawEllipse(QRect(width / 4, height / 2, width / 2, height / 3));
    return image;
}

void photos()
{
    const QImage picture = scene(48, 32);
    check(picture.save(target("fuzz_photo_jpg") + QStringLiteral("/plain.jpg"), "JPEG", 70),
          "JPEG");
    const QString tagged = target("fuzz_photo_jpg") + QStringLiteral("/rotated.jpg");
    // The tag goes into the saved file, so the save comes first. Orientation 6 is a quarter turn,
    // which swaps the sides when shown.
    check(picture.save(tagged, "JPEG", 70) &&
              brevo::test::setExifTags(
                  tagged, {{QStringLiteral("Exif.Image.Orientation"), QStringLiteral("6")}}),
          "rotated JPEG");
    check(picture.save(target("fuzz_photo_png") + QStringLiteral("/rgb.png"), "PNG"), "PNG");
    check(picture.convertToFormat(QImage::Format_Grayscale16)
              .save(target("fuzz_photo_png") + QStringLiteral("/grey16.png"), "PNG"),
          "16-bit PNG");
    check(picture.save(target("fuzz_photo_tif") + QStringLiteral("/rgb.tif"), "TIFF"), "TIFF");
    // One deflate strip: as written, declaring far more than it holds, and a
    // large flat picture that thumbnails read in rows.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // Takes 48 * 3 = 144 bytes from each of 32 lines, 4608 in all, and leaves out any padding
    // QImage keeps at a line's end.
    QByteArray rows;
    for (int y = 0; y < rgb.height(); ++y)
        rows.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    // qCompress puts four bytes of uncompressed length before the zlib stream. A deflate strip
    // begins with the stream itself, so they are cut off.
    const QByteArray deflated = qCompress(rows).mid(4);
    // The same strip serves twice: at 48 x 32 it is complete, while at 16000 x 16000 the header
    // promises 768,000,000 bytes and the strip unpacks to 4608.
    put("fuzz_photo_tif", "deflate.tif", brevo::test::stripTiff(rgb.size(), 3, 8, deflated));
    put("fuzz_photo_tif", "deflate-forged.tif",
        brevo::test::stripTiff({16000, 16000}, 3, 8, deflated));
    // Just over the size read in rows.
    const int side = int(std::ceil(std::sqrt(double(brevo::photo::kRowReadingFrom)))) + 8;
    // Rounding the root up and adding 8 keeps the pixel count above the threshold: 1,000,000 would
    // give a side of 1008 and 1,016,064 pixels. The zeros compress to a small file.
    const QSize large(side, side);
    put("fuzz_photo_tif", "rows.tif",
        brevo::test::stripTiff(
            large, 1, 8,
            qCompress(QByteArray(qsizetype(large.width()) * large.height(), '\0'), 9).mid(4)));
    // BMP: as Qt writes it, in runs of RLE8, and declaring far more rows than it holds.
    check(picture.save(target("fuzz_photo_bmp") + QStringLiteral("/rgb.bmp"), "BMP"), "BMP");
    // One run per row: 0x30 is 48 pixels, the declared width, then the end-of-line pair. The pair
    // added after the 16 rows ends the bitmap.
    QByteArray runs;
    for (int y = 0; y < 16; ++y)
        runs += QByteArrayLiteral("\x30\x80\x00\x00");
    put("fuzz_photo_bmp", "rle.bmp",
        brevo::test::bmpFile({48, 16}, 8, 1, runs + QByteArrayLiteral("\x00\x01")));
    put("fuzz_photo_bmp", "forged.bmp",
        brevo::test::bmpFile({16000, 16000}, 24, 0, QByteArray(512, '\x40')));
    // The old OS/2 header: a whole picture, and one declaring far more than it holds.
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888).mirrored();
    // BMP stores the bottom row first and blue before red, hence the flip and BGR888. Its rows
    // must fill a multiple of four bytes: 48 pixels take 144, so none is padded here, but a width
    // of 50 would need it.
    QByteArray bottomUp;
    for (int y = 0; y < bgr.height(); ++y)
        bottomUp.append(reinterpret_cast<const char*>(bgr.constScanLine(y)), bgr.width() * 3);
    put("fuzz_photo_bmp", "os2.bmp", brevo::test::os2BmpFile(bgr.size(), 24, bottomUp));
    put("fuzz_photo_bmp", "os2-forged.bmp",
        brevo::test::os2BmpFile({16000, 16000}, 24, QByteArray(64, '\x40')));
    // A progressive JPEG, whose decoder holds the whole picture's coefficients.
    {
        QImageWriter writer(target("fuzz_photo_jpg") + QStringLiteral("/progressive.jpg"), "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setQuality(70);
        check(writer.write(picture), "progressive JPEG");
    }
    // Progressive JPEGs eight times the thumbnail's side and more, reduced from
    // their DC coefficients alone: libjpeg's progression, restart markers and
    // a DC scan per component, grey, and runs of empty blocks written by hand.
    {
        // 1024 is eight times the 128 that fuzz_photo asks of quickPreview. A DC coefficient
        // stands for a block of 8 x 8, so those alone give 128 x 96.
        const QImage large = scene(1024, 768);
        using brevo::test::libjpegFile;
        const QByteArray dc = libjpegFile(large, {.quality = 40});
        const QByteArray restarts = libjpegFile(
            large, {.h = 1, .v = 1, .dcScanEach = true, .restartRows = 2, .quality = 40});
        const QByteArray grey =
            libjpegFile(large, {.components = 1, .h = 1, .v = 1, .quality = 40});
        check(!dc.isEmpty() && !restarts.isEmpty() && !grey.isEmpty(), "progressive JPEGs");
        put("fuzz_photo_jpg", "progressive-dc.jpg", dc);
        put("fuzz_photo_jpg", "progressive-restarts.jpg", restarts);
        put("fuzz_photo_jpg", "progressive-grey.jpg", grey);
        put("fuzz_photo_jpg", "progressive-flat.jpg",
            brevo::test::flatProgressiveJpeg(
                {2048, 1536},
                {qRgb(200, 60, 40), qRgb(40, 170, 80), qRgb(50, 80, 210), qRgb(230, 220, 120)}));
    }
    // HEIC through the encoder of libheif's tools, as the camera-photo fetcher makes it.
    const QString source = target("fuzz_photo_heic") + QStringLiteral("/source.png");
    if (picture.save(source, "PNG")) {
        const QString small = target("fuzz_photo_heic") + QStringLiteral("/small.heic");
        // execute waits for the encoder, so small.heic can be opened below. The exit code isn't
        // used: without heif-enc no file appears, the open fails and the forged copy is left out
        // without setting g_failed.
        QProcess::execute(QStringLiteral("heif-enc"),
                          {QStringLiteral("-q"), QStringLiteral("40"), QStringLiteral("-o"),
                           small, source});
        // With a small picture of its own, which thumbnails read instead.
        QProcess::execute(QStringLiteral("heif-enc"),
                          {QStringLiteral("-q"), QStringLiteral("40"), QStringLiteral("-t"),
                           QStringLiteral("16"), QStringLiteral("-o"),
                           target("fuzz_photo_heic") + QStringLiteral("/thumbnail.heic"), source});
        QFile::remove(source);
        // Its size box declaring 16000 x 16000.
        QFile file(small);
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray bytes = file.readAll();
            // After the four letters come four bytes of version and flags, then the width at
            // offset 8 and the height at 12, both big-endian. The box must reach offset 16 before
            // anything is written.
            const qsizetype at = bytes.indexOf("ispe");
            if (at >= 0 && at + 16 <= bytes.size()) {
                qToBigEndian<quint32>(16000, bytes.data() + at + 8);
                qToBigEndian<quint32>(16000, bytes.data() + at + 12);
                put("fuzz_photo_heic", "forged-size.heic", bytes);
            }
        }
    }
    // A grid of 2 x 2 tiles, turned a quarter, which reduced reads decode a
    // row of tiles at a time, and a picture coded far larger than its size box.
    const QByteArray grid = brevo::test::gridHeicOf(picture.scaled(120, 100), {64, 64},
                                                    {brevo::test::irotBox(1)});
    // Two tiles of 64 span 128, so the grid covers 120 x 100 with some to spare. An empty result
    // is skipped, not counted as failed.
    if (!grid.isEmpty()) put("fuzz_photo_heic", "grid.heic", grid);
    for (const auto& [kind, bytes] : brevo::test::forgedHeics())
        if (QByteArray(kind).contains("coded at 16000")) {
            put("fuzz_photo_heic", "forged-coded-size.heic", bytes);
            break;
        }
}

void camera()
{
    brevo::test::DngShot shot;
    shot.iso = 200;
    shot.exposureTime = 1.0 / 250;
    shot.fNumber = 2.8;
    shot.focalLength = 35;
    shot.captureTime = QStringLiteral("2024:06:01 14:30:00");
    shot.lensModel = QStringLiteral("Test Lens");
    const QString dng = target("fuzz_raw") + QStringLiteral("/shot.dng");
    // LibRaw opens no picture narrower or lower than 22 pixels.
    check(brevo::test::writeDng(dng, scene(32, 24), shot), "DNG");
    // The earlier tags stay in the shot, so this file differs from the first only in its embedded
    // preview and its orientation.
    shot.preview = scene(16, 12);
    shot.orientation = 8;
    check(brevo::test::writeDng(target("fuzz_raw") + QStringLiteral("/preview.dng"), scene(32, 24),
                                shot),
          "DNG with preview");
    // fuzz_facts writes its input under a jpg suffix, so this DNG reaches the reader with a name
    // that doesn't match its contents.
    QFile::copy(dng, target("fuzz_facts") + QStringLiteral("/shot.dng"));
    // The shot declared as a large lossless-JPEG picture.
    QFile written(dng);
    if (written.open(QIODevice::ReadOnly)) {
        // Changed in memory and stored under another name, so shot.dng stays as written. Tags 256
        // and 257 are width and height, and 259 is the compression, where 7 means JPEG; the pixel
        // data is still that of 32 x 24.
        QByteArray forged = written.readAll();
        check(brevo::test::setTiffValue(forged, 0, 256, 4096) &&
                  brevo::test::setTiffValue(forged, 0, 257, 4096) &&
                  brevo::test::setTiffValue(forged, 0, 259, 7),
              "lossless-JPEG DNG");
        put("fuzz_raw", "lossless-forged.dng", forged);
    }
    // Lossless-JPEG data: in one stream, in four tiles, and a stream that
    // fills half the picture its directory declares.
    brevo::test::DngShot lossless;
    lossless.losslessJpeg = true;
    const QString losslessDng = target("fuzz_raw") + QStringLiteral("/lossless.dng");
    check(brevo::test::writeDng(losslessDng, scene(32, 24), lossless), "lossless-JPEG DNG");
    // Tiles of 16 divide 32 x 32 evenly; a height of 24 would leave the lower ones half full.
    lossless.tileSide = 16;
    check(brevo::test::writeDng(target("fuzz_raw") + QStringLiteral("/lossless-tiles.dng"),
                                scene(32, 32), lossless),
          "tiled lossless-JPEG DNG");
    QFile sound(losslessDng);
    if (sound.open(QIODevice::ReadOnly)) {
        QByteArray half = sound.readAll();
        // Tag 257, the height, goes from 24 to 48 while the stream keeps its 24 rows.
        check(brevo::test::setTiffValue(half, 0, 257, 48), "lossless-JPEG DNG filling half");
        put("fuzz_raw", "lossless-half.dng", half);
    }
    const QString jpeg = target("fuzz_facts") + QStringLiteral("/tagged.jpg");
    check(scene(24, 16).save(jpeg, "JPEG", 60) &&
              brevo::test::setExifTags(
                  jpeg, {{QStringLiteral("Exif.Image.Make"), QStringLiteral("Brevo")},
                         {QStringLiteral("Exif.Photo.ExposureTime"), QStringLiteral("1/250")},
                         {QStringLiteral("Exif.Photo.FNumber"), QStringLiteral("28/10")},
                         {QStringLiteral("Exif.Photo.ISOSpeedRatings"), QStringLiteral("400")},
                         {QStringLiteral("Exif.Photo.DateTimeOriginal"),
                          QStringLiteral("2024:06:01 14:30:00")},
                         {QStringLiteral("Exif.Image.Orientation"), QStringLiteral("3")}}),
          "tagged JPEG");
}

// A page with a photo frame, a text and a shape.
brevo::AlbumSpread samplePage(const QString& id)
{
    brevo::AlbumSpread spread;
    spread.id = id;
    brevo::AlbumLayer frame;
    frame.id = QStringLiteral("a");
    frame.rect = QRectF(10, 10, 100, 80);
    // No project made here holds a photograph with this id, so the frame refers to one that is
    // missing.
    frame.asset = QStringLiteral("p1");
    frame.imageScale = 1.5;
    brevo::AlbumLayer text;
    text.id = QStringLiteral("b");
    text.kind = brevo::AlbumLayer::Text;
    text.rect = QRectF(20, 100, 80, 12);
    text.text = QStringLiteral("June");
    brevo::AlbumLayer shape;
    shape.id = QStringLiteral("c");
    shape.kind = brevo::AlbumLayer::Shape;
    shape.rotation = 15;
    spread.layers = {frame, text, shape};
    return spread;
}

void documents()
{
    put("fuzz_recipe", "default.json", brevo::DevelopSettings{}.toBytes());
    const QList<brevo::Preset> looks = brevo::packLooks(brevo::packIds().value(0));
    if (!looks.isEmpty()) put("fuzz_recipe", "look.json", looks.first().settings.toBytes());

    // The two texts together show negative numbers, fractions without a leading zero and keys with
    // a capital letter, so mutation starts from each form.
    put("fuzz_look", "ceremony.txt",
        "e=.1 c=-4 hi=-35 sh=28 wh=-4 bl=4 t=5 vib=8 sat=-6 skin=-6 grn=-15 fade=.03");
    put("fuzz_look", "candle.txt",
        "e=-.05 c=8 hi=-26 sh=22 t=16 ti=3 vib=8 sat=-6 skin=-5 hiH=40 hiS=10 vig=-12");

    put("fuzz_spread", "spread.json", samplePage(QStringLiteral("s")).toBytes());

    // A pack of the first two looks only: a whole pack is larger than a seed needs.
    const QString packId = brevo::packIds().value(0);
    {
        QJsonObject object = QJsonDocument::fromJson(brevo::packJson(packId)).object();
        // Shortens the arrays at the top level only; those inside the kept entries stay whole.
        // Assigning through the iterator adds and removes no keys, so the walk can go on.
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it->isArray())
                *it = QJsonArray::fromVariantList(it->toArray().toVariantList().mid(0, 2));
        put("fuzz_presetpack", "pack.json", QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    // 64 letters have the length of a SHA-256 in hexadecimal, and a is a valid digit, so the field
    // has the right form.
    put("fuzz_presetpack", "index.json",
        R"({"packs":[{"id":"wedding","name":"Wedding","description":"Looks","sha256":")" +
            QByteArray(64, 'a') + R"(","version":1,"count":2}]})");

    const auto& builtin = brevo::templates::builtin();
    const QString folder = target("fuzz_templatefile");
    QFile::remove(folder + QStringLiteral("/template.json"));
    QFile::remove(folder + QStringLiteral("/pack.json"));
    check(brevo::templates::writeFile(folder + QStringLiteral("/template.json"), {builtin.value(0)},
                                      QString())
              .ok,
          "template file");
    check(brevo::templates::writeFile(folder + QStringLiteral("/pack.json"),
                                      {builtin.value(1), builtin.value(2)}, QStringLiteral("Pack"))
              .ok,
          "template pack");

    // Stored without a signature, because fuzz_update signs every input itself. Version 2.1.0 is
    // above the 1.0 that target gives as current, so the seed describes a newer release.
    put("fuzz_update", "notice.json",
        R"({"schema":1,"version":"2.1.0","released":"2025-01-10","notes":["Faster import"],)"
        R"("url":"https://brevolinta.app/download/"})");
}

void project()
{
    const QString path = target("fuzz_project") + QStringLiteral("/album.brevobook");
    QFile::remove(path);
    check(brevo::ProjectSession::create(path, QStringLiteral("Wedding"), brevo::AlbumSpec{}).ok(),
          "project");
    // The assets folder is no part of the seed: fuzz_project gets only the bytes of the project
    // file.
    QDir(brevo::ProjectFile::assetsDirFor(path)).removeRecursively();

    // One with an album and a carousel, so that opening reads their pages.
    const QString documents = target("fuzz_project") + QStringLiteral("/documents.brevobook");
    QFile::remove(documents);
    auto created =
        brevo::ProjectSession::create(documents, QStringLiteral("Wedding"), brevo::AlbumSpec{});
    bool ok = created.ok();
    if (ok) {
        brevo::ProjectSession& session = **created.value;
        // Called first so that there is an album to take. The album below is a copy, and its page
        // reaches the session only through setAlbum.
        session.ensureAlbum();
        brevo::Album album = session.album();
        album.spreads = {samplePage(QStringLiteral("s1"))};
        brevo::Album carousel;
        carousel.id = QStringLiteral("c");
        carousel.name = QStringLiteral("Carousel");
        carousel.kind = QStringLiteral("carousel");
        carousel.pageWidthMm = carousel.pageHeightMm = 100;
        carousel.spread = false;
        carousel.slides = 3;
        carousel.spreads = {samplePage(QStringLiteral("s2"))};
        // Stops at the first failure. addDocument shows success by a non-empty id, and save comes
        // last so that it covers both changes.
        ok = session.setAlbum(album, QStringLiteral("Page")).ok &&
             !session.addDocument(carousel, QStringLiteral("Carousel")).isEmpty() &&
             session.save().ok;
    }
    check(ok, "project with documents");
    QDir(brevo::ProjectFile::assetsDirFor(documents)).removeRecursively();

    // Hostile ones: a photograph, then what a file should never hold.
    const QList<std::pair<const char*, QStringList>> hostile = {
        {"trigger",
         {QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON projects BEGIN DELETE FROM "
                         "photo_assets; END")}},
        {"view",
         {QStringLiteral("ALTER TABLE photo_tags RENAME TO kept_tags"),
          QStringLiteral("CREATE VIEW photo_tags AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                         "SELECT i + 1 FROM n) SELECT 'x' AS asset_id, 'y' AS tag FROM n")}},
        {"marks",
         {QStringLiteral("PRAGMA ignore_check_constraints = ON"),
          QStringLiteral("UPDATE photo_ratings SET stars = 99, flag = 7, rotation = 45, "
                         "color_label = 'mauve'")}},
    };
    for (const auto& [name, statements] : hostile) {
        const QString file =
            target("fuzz_project") + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".brevobook");
        QFile::remove(file);
        bool written = QFile::copy(path, file);
        brevo::Database db;
        // A rollback journal leaves committed data in the one file, where WAL could keep some in a
        // second file beside it. The photograph goes in before its rating, and takes its project
        // id from the projects table.
        written = written && db.open(file, brevo::Database::Journal::Delete).ok &&
                  db.exec(QStringLiteral("INSERT INTO photo_assets (id, project_id, source_path, "
                                         "storage_mode, file_name, format, kind, file_size, "
                                         "file_mtime, imported_at, sort_index) SELECT 'p0', id, "
                                         "'/photos/p0.jpg', 'referenced', 'p0.jpg', 'jpg', "
                                         "'raster', 10, 'x', 'x', 0 FROM projects"))
                      .ok &&
                  db.exec(QStringLiteral("INSERT INTO photo_ratings (asset_id, stars) VALUES "
                                         "('p0', 2)"))
                      .ok;
        // Run after the inserts, so that the update in marks finds a rating to change. One failure
        // skips the rest.
        for (const QString& statement : statements)
            written = written && db.exec(statement).ok;
        check(written, name);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application, which chooses its platform plugin when constructed. No
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: brevo_fuzz_seeds <folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    photos();
    camera();
    documents();
    project();
    // 1 means at least one recorded failure; 2 above is kept for wrong usage.
    return g_failed ? 1 : 0;
}
