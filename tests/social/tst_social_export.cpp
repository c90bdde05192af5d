/*
 * Tests how collages are laid out and how spreads and slides become picture files, down to the
 * names and bytes on disk. The helpers ahead of the class build documents and photographs, whole
 * or damaged, and run an export named by a string such as "carousel zip", folding the three kinds
 * of summary into one outcome that tests can compare alike. The test slots mostly come in pairs, a
 * table of rows and a body run once for a row. Hooks and overrides set on the export are shared by
 * the whole process, so they are cleared after the run or in cleanup. The class also shares one
 * temporary folder and one placed picture, made before the first test, so tests write to
 * subfolders or temporary folders of their own.
 */
#include "albumexport.h"
#include "albumops.h"
#include "collage.h"
#include "damageddata.h"
#include "detail/canvaspresets.h"
#include "dngwriter.h"
#include "exportfiles.h"
#include "filesizelimit.h"
#include "fileverdicts.h"
#include "jpegwriter.h"
#include "photoexportjob.h"
#include "photoload.h"
#include "printexport.h"
#include "savenew.h"
#include "skips.h"
#include "slidegeometry.h"
#include "socialcontroller.h"
#include "socialexport.h"
#include "startsprograms.h"
#include "testsupport.h"
#include "waitlimit.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPair>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <mutex>

using namespace brevo;

// QTest keeps table cells as QVariant, so a type used in addColumn and QFETCH has to be known to
// the meta-type system. The declarations stand outside the unnamed namespace because the macro
// specialises a template of Qt's own.
Q_DECLARE_METATYPE(brevo::Album)
Q_DECLARE_METATYPE(QList<QList<brevo::collage::Suggestion>>)

namespace
{

// Handed in as a corner radius or a border width, to show that a value that is no number ends up
// as 0 in the frames.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Even photographs are landscape at 1.5 and odd ones portrait at 0.75, so a layout has to cope
// with both shapes. A count of 0 gives an empty list.
QList<LayoutPhoto> photos(int count)
{
    QList<LayoutPhoto> list;
    for (int i = 0; i < count; ++i) {
        LayoutPhoto photo;
        photo.id = QStringLiteral("p%1").arg(i);
        photo.aspect = i % 2 ? 0.75 : 1.5;
        list.append(photo);
    }
    return list;
}

Album collageDocument()
{
    return social::makeCollage(QStringLiteral("C"), social::presetNamed(QStringLiteral("square")));
}

// The slides lie side by side on one spread, so slide n, counted from 0, starts at n times the
// page width. The preset gives slides of 1080 × 1350 pixels.
Album carousel(int slides)
{
    return social::makeCarousel(QStringLiteral("C"),
                                social::presetNamed(QStringLiteral("portrait")), slides);
}

// Without an asset the frame stays empty, which preflight reports as an empty frame rather than as
// a lost photograph.
AlbumLayer frame(const QRectF& rect, const QString& asset = QString())
{
    AlbumLayer layer = albumops::makeFrame(rect);
    layer.asset = asset;
    return layer;
}

// The rectangle has a fixed size and height, so x alone decides whether two suggestions look alike
// to the merge.
collage::Suggestion made(const QString& style, const QString& key, double x)
{
    return {style, key, {QRectF(x, 0, 10, 10)}, 0, 0};
}

// Gives "style:key" for each suggestion in list order, so one comparison checks both which
// suggestions were kept and their order.
QStringList keysOf(const QList<collage::Suggestion>& list)
{
    QStringList keys;
    for (const collage::Suggestion& s : list)
        keys << s.style + QLatin1Char(':') + s.key;
    return keys;
}

// Everything in the folder, hidden files too.
QStringList entries(const QString& folder)
{
    // Hidden files are listed so that a temporary file with a leading dot would show up.
    // Subfolders are left out, and a folder that does not exist gives an empty list, so an empty
    // result says nothing about whether the folder was made. Sorting by name lets the result be
    // compared with a fixed list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Every way a spread or a slide becomes a file: the print export's formats, the
// designer's own, and carousel and collage pictures, loose or in a ZIP.
QStringList everyExport()
{
    // The first word picks the exporter by prefix and what follows the first space is its format,
    // as pagesFor and exportWith read it. A new entry has to keep that form and be handled in
    // both.
    return {"print jpg",       "print png",    "print tiff",  "print pdf",
            "print pdf-print", "album jpg",    "album pdf",   "carousel jpg",
            "carousel png",    "carousel zip", "collage jpg", "collage png"};
}

// The spreads or slides of an export, each page holding a frame filled by its
// photograph "m<page>"; a collage has one page.
Album pagesFor(const QString& exporter, int pages, const QSizeF& pageMm, int dpi)
{
    // An album gets one spread for each page, while a carousel keeps all its slides on spread 0,
    // so the same page number leads to a different spread and a different x. The asset ids match
    // those of noisePhotographs; with an empty asset map they name photographs that cannot be
    // found.
    Album a;
    if (exporter.startsWith(u"carousel")) {
        a = social::makeCarousel(QStringLiteral("C"),
                                 social::presetNamed(QStringLiteral("portrait")), pages);
    } else if (exporter.startsWith(u"collage")) {
        a = social::makeCollage(QStringLiteral("C"), social::presetNamed(QStringLiteral("square")));
        // Whatever the caller asked for, a collage is one picture, so the loop below adds a single
        // frame.
        pages = 1;
    } else {
        a.id = QStringLiteral("album-1");
        a.name = QStringLiteral("A");
        a.spread = false;
        for (int i = 0; i < pages; ++i)
            a.spreads.append(albumops::makeSpread());
    }
    // Set after the preset has filled the document, so the caller's size and resolution replace
    // the preset's. With no bleed, the page size alone decides the pixel size.
    a.pageWidthMm = pageMm.width();
    a.pageHeightMm = pageMm.height();
    a.dpi = dpi;
    a.bleedMm = 0;
    // The album branch leaves the kind at its default, so this test relies on that default
    // beginning with "album".
    const bool slides = !a.kind.startsWith(u"album");
    // Drops whatever layers the preset brought, leaving the frames added below as the sole
    // content.
    if (slides) a.spreads[0].layers.clear();
    // Inside its page, so that no other slide paints any of it.
    const QSizeF inset = pageMm * 0.1;
    // With pages of 40 × 30 mm the inset is 4 × 3 mm and the frame 32 × 24 mm. On slide 1 of a
    // carousel it runs from x = 44 to 76, inside that slide's 40 to 80; on an album's second
    // spread it runs from 4 to 36.
    for (int i = 0; i < pages; ++i) {
        const double x = (slides ? i * pageMm.width() : 0) + inset.width();
        AlbumLayer layer =
            albumops::makeFrame(QRectF(QPointF(x, inset.height()), pageMm - 2 * inset));
        layer.asset = QStringLiteral("m%1").arg(i);
        a.spreads[slides ? 0 : i].layers << layer;
    }
    return a;
}

// Photographs "m0", "m1", ... as JPEG files of noise, which no encoder shrinks.
AlbumAssetMap noisePhotographs(const QString& folder, int count, const QSize& size)
{
    // The seed is fixed, so the pixels are the same in each run, and it carries on from one
    // photograph to the next, so the pictures differ. If one file cannot be written the whole map
    // comes back empty, which callers can tell by its size.
    AlbumAssetMap assets;
    quint32 seed = 7;
    for (int i = 0; i < count; ++i) {
        QImage noise(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // Unsigned arithmetic wraps at 32 bits, which the generator depends on. The shift
                // below drops the low eight bits, the least random ones of such a generator, and
                // leaves 24 bits of colour.
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed >> 8);
            }
        const QString name = QStringLiteral("m%1.jpg").arg(i);
        const QString path = QDir(folder).filePath(name);
        QImageWriter writer(path, "jpg");
        writer.setQuality(90);
        if (!writer.write(noise)) return {};
        // The true pixel size goes into the entry, since preflight works out from it how far a
        // frame enlarges its photograph.
        assets.insert(QStringLiteral("m%1").arg(i), {path, name, {}, 0, size});
    }
    return assets;
}

// A photograph whose coded data is damaged inside, every marker, tile and
// box in its place, by kind: its decoder warns, or leaves tiles unwritten.
// Empty when it cannot be made here (no HEIC encoder).
QByteArray damagedPhotograph(const QString& kind, const QString& dngPath)
{
    // Two gradients and a fine pattern give the encoders varied data, so that the coded picture is
    // long enough to be damaged in the middle.
    QImage scene(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < scene.height(); ++y)
        for (int x = 0; x < scene.width(); ++x)
            scene.setPixel(x, y, qRgb(x * 255 / 320, y * 255 / 240, (x ^ y) & 0xff));
    if (kind == u"progressive JPEG" || kind == u"CMYK JPEG") {
        // Qt's reader decodes CMYK, and warns as libjpeg does.
        test::JpegLayout layout;
        // Four components make the file CMYK; otherwise the layout keeps its defaults and the file
        // is the progressive one.
        if (kind == u"CMYK JPEG") layout.components = 4;
        QByteArray jpeg = test::libjpegFile(scene, layout);
        // Noise over the middle of a later scan: libjpeg warns and goes on.
        const test::JpegScan scan = test::jpegScan(jpeg, 2);
        // A negative start means the scan was not found, and then there is no place to damage.
        if (scan.data < 0) return {};
        // Overwrites the 64 bytes around the scan's middle. For a scan from 1000 to 3000 those are
        // bytes 1968 to 2031. As many bytes go in as come out, so the markers behind them keep
        // their offsets.
        jpeg.replace((scan.data + scan.end) / 2 - 32, 64, test::noise(64));
        return jpeg;
    }
    if (kind == u"PNG") {
        // Every chunk whole, the picture data's second half garbled.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!scene.save(&buffer, "PNG")) return {};
        // A PNG chunk is a four-byte big-endian length, a four-byte type and then the data. The
        // data therefore begins 4 bytes after the start of "IDAT", and the length is found 8 bytes
        // before the data.
        const qsizetype data = png.indexOf("IDAT") + 4;
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + data - 8);
        // The exclusive or with a value other than zero changes each byte it touches. The first
        // half stays whole, so a decoder gets well into the picture before it meets the damage.
        for (qsizetype i = data + length / 2; i < data + length; ++i)
            png[i] = char(png[i] ^ 0x5a);
        return png;
    }
    // A bit flipped in the coded picture, or in a slice's header, which
    // libde265 then passes over without a word, leaving its part unwritten.
    if (kind.endsWith(u"HEIC")) {
        // The damaged files come with descriptive names and are picked by how the name starts, so
        // these texts have to match the ones damagedCodedData gives. If none matches, the result
        // is empty and the calling test is skipped.
        const QString made = kind == u"HEIC" ? QStringLiteral("HEIC, a bit flipped at 40%")
                                             : QStringLiteral("HEIC of four slices");
        for (const auto& [name, bytes] : test::damagedCodedData(scene))
            if (name.startsWith(made)) return bytes;
        return {};
    }
    test::DngShot shot;
    shot.losslessJpeg = true;
    // Small tiles split the scene into many, so that a second tile exists and most of the picture
    // lies behind it.
    shot.tileSide = 32;
    if (!test::writeDng(dngPath, scene, shot)) return {};
    // The file on disk stays whole; the damage is done to the copy in memory, which the caller
    // writes under another name.
    QByteArray dng = test::readFile(dngPath);
    // Its second tile garbage: LibRaw stops there and leaves the rest black.
    const quint32 offsets = test::tiffValue(dng, 0, 324);
    if (offsets == 0) return {};
    // With more than one tile, the TIFF tag holds the place of a table of four-byte offsets, so
    // the second tile's entry lies 4 bytes into it. The bytes are read as little-endian.
    const quint32 second = qFromLittleEndian<quint32>(dng.constData() + offsets + 4);
    dng.replace(second, 64, test::noise(64));
    return dng;
}

// Book lines calling the file sound by every kind of verdict, for its present identity.
QByteArray soundBookLines(const QString& path)
{
    // Device, inode, size and both times are part of the key, so the file has to be in its final
    // state when this is called. Writing to it afterwards changes the identity, and the lines
    // would no longer speak of it.
    const photo::FileIdentity id = photo::fileIdentity(path);
    const QByteArray key = QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode) +
                           ' ' + QByteArray::number(id.size) + ' ' +
                           QByteArray::number(id.modifiedNs) + ' ' +
                           QByteArray::number(id.changedNs);
    // One line for each of the three kinds, of the form "v2 d", the five numbers of the key, then
    // " -", so that whichever kind is looked up finds a favourable verdict.
    QByteArray lines;
    for (const char* kind : {"d", "f", "r"})
        lines += "v2 " + QByteArray(kind) + ' ' + key + " -\n";
    return lines;
}

// Holds what the three exporters report in a common shape, so one test body can serve all of them.
// The names of the files are not carried over.
struct Outcome {
    // Counts pages, not files: a two-page PDF or a ZIP of two slides gives 2.
    int written = 0;
    QStringList errors;
    QStringList notes; // warnings, and the print's findings
};

// Works for any options type with a folder, a format and a base name, which the print and the
// album options both have. The other fields keep their defaults for the caller to change.
template <typename Options>
Options optionsOf(const QString& folder, const QString& format, const QString& base)
{
    Options o;
    o.folder = folder;
    o.format = format;
    o.baseName = base;
    return o;
}

// Runs one export of everyExport(); afterFirst runs once the first spread or
// slide is painted, before the second is.
Outcome exportWith(const QString& exporter, const Album& document, const AlbumAssetMap& assets,
                   const QString& folder, const QString& base,
                   const std::function<void()>& afterFirst = {})
{
    // Takes all that follows the first space, so "print pdf-print" gives "pdf-print".
    const QString format = exporter.section(u' ', 1);
    std::atomic<bool> cancel{false};
    // Called after each finished page; the hook fires at the count of 1, when the first page is
    // done. An empty hook is not called.
    const auto progress = [&afterFirst](int done, int) {
        if (done == 1 && afterFirst) afterFirst();
    };
    Outcome out;
    // One sheet at a time: sheets painted together may have begun the second.
    const int workers = afterFirst ? 1 : 0;
    if (exporter.startsWith(u"print")) {
        auto o = optionsOf<PrintExportOptions>(folder, format, base);
        o.workers = workers;
        const PrintExportSummary s = printexport::run(document, assets, o, cancel, progress);
        out.written = s.written;
        out.errors = s.errors;
        // Findings are reduced to their text, so print findings and the warnings of the other
        // exporters can be searched in the same way.
        for (const PreflightIssue& issue : s.issues)
            out.notes << issue.message;
    } else if (exporter.startsWith(u"album")) {
        auto o = optionsOf<AlbumExportOptions>(folder, format, base);
        o.workers = workers;
        const AlbumExportSummary s = albumexport::run(document, assets, o, cancel, progress);
        out.written = s.written;
        out.errors = s.errors;
        out.notes = s.warnings;
    } else {
        SocialExportOptions o;
        o.folder = folder;
        // A ZIP is not a picture format of its own: the slides are made as JPEG and the archive
        // flag gathers them into one file.
        o.format = format == u"zip" ? QStringLiteral("jpg") : format;
        o.archive = format == u"zip";
        o.baseName = base;
        // Slides are painted side by side: the hook runs as the second begins.
        if (afterFirst)
            socialexport::setBeforePaint([&afterFirst](int slide) {
                // Slides are numbered from 0 here, so 1 is the second slide.
                if (slide == 1) afterFirst();
            });
        const SocialExportSummary s = socialexport::run(document, assets, o, cancel, {});
        // The hook refers to this call's parameter, so it has to be gone before the function
        // returns; left in place, a later export would call it through a dead reference.
        socialexport::setBeforePaint({});
        out.written = s.written;
        out.errors = s.errors;
        out.notes = s.warnings;
    }
    return out;
}

} // namespace

// QTest runs each private slot as a test, once for each row its "_data" partner adds. A failing
// QVERIFY or QCOMPARE returns from the function it stands in, so a restore needed after a failure
// belongs in cleanup, not at the end of a test.
class TstSocialExport : public QObject
{
    Q_OBJECT

    // Where the writes keep their notes.
    brevo::test::AppFoldersInTemporary m_appFolders;

    // Lives as long as the class and is shared by its tests. Tests that write here choose a folder
    // name of their own, since leftovers of another export would lead to numbered names.
    QTemporaryDir m_dir;
    QString m_photo; // a picture file the carousels place
    // Holds the single photograph "a", added in initTestCase, and is what exported() passes on.
    AlbumAssetMap m_assets;

    // Three slides: a panorama across slides 1 and 2, a photograph on slide 3.
    Album threeSlides() const
    {
        // In slide widths, the first frame runs from 0.5 to 1.5 and so crosses the edge at 1,
        // while the second runs from 2.1 to 2.9 and stays inside the third slide.
        Album album = carousel(3);
        const double w = album.pageWidthMm;
        album.spreads[0].layers << frame(QRectF(w * 0.5, 10, w, 80), QStringLiteral("a"))
                                << frame(QRectF(w * 2.1, 20, w * 0.8, 60), QStringLiteral("a"));
        return album;
    }

    // Runs the export with the shared photograph and notes the progress calls if a list is given.
    // The default cancel flag is a temporary that lives until the caller's full expression ends,
    // which covers this call; anything that used the flag later would need one of its own.
    SocialExportSummary exported(const Album& album, const SocialExportOptions& options,
                                 QList<QPair<int, int>>* calls = nullptr,
                                 const std::atomic<bool>& cancel = std::atomic<bool>(false))
    {
        return socialexport::run(album, m_assets, options, cancel, [calls](int done, int total) {
            if (calls) calls->append({done, total});
        });
    }

    // The folder is taken relative to the shared temporary folder. Quality, archive and workers
    // stay at their defaults unless a test changes them.
    SocialExportOptions options(const QString& folder, const QString& base = QStringLiteral("Trip"),
                                const QString& format = QStringLiteral("jpg")) const
    {
        SocialExportOptions o;
        o.folder = m_dir.filePath(folder);
        o.baseName = base;
        o.format = format;
        return o;
    }

  private slots:
    // Runs once before the tests, and QTest runs none of them if a check here fails.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QImage picture(300, 200, QImage::Format_RGB32);
        QPainter painter(&picture);
        // The left half is dark blue and the right half yellow, so a panorama cut in the wrong
        // place gives visibly different slides.
        painter.fillRect(0, 0, 150, 200, Qt::darkBlue);
        painter.fillRect(150, 0, 150, 200, Qt::yellow);
        // Painting has to end before the picture is saved, so that all of it has reached the
        // image.
        painter.end();
        m_photo = m_dir.filePath(QStringLiteral("photo.png"));
        QVERIFY(picture.save(m_photo));
        m_assets.insert(QStringLiteral("a"),
                        {m_photo, QStringLiteral("photo.png"), {}, 0, picture.size()});
    }

    // QTest calls this after each row, failed ones too, so an override or hook set by one test
    // cannot reach the next. The hook that runs before painting is not among these: the code that
    // sets it clears it right after its run.
    void cleanup()
    {
        memory::setPhysicalOverride(0);
        socialexport::setBeforeCommit({});
        socialexport::setBeforeEntry({});
    }

    // Collage suggestions.

    void suggestTakesOneToTwelvePhotographs_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("spread");
        QTest::addColumn<bool>("some");
        // Both ends are tried: no photographs and thirteen give no suggestion, twelve still give
        // some. A document without a spread gives none either, even for a count that is otherwise
        // fine.
        QTest::newRow("none") << 0 << true << false;
        QTest::newRow("thirteen") << 13 << true << false;
        QTest::newRow("twelve") << 12 << true << true;
        QTest::newRow("no spread") << 3 << false << false;
    }

    void suggestTakesOneToTwelvePhotographs()
    {
        QFETCH(int, count);
        QFETCH(bool, spread);
        QFETCH(bool, some);
        Album document = collageDocument();
        if (!spread) document.spreads.clear();
        // The last argument is the most suggestions wanted, checked below. Each suggestion has to
        // hold exactly one rectangle for each photograph; for the rows that expect nothing, that
        // loop has nothing to check.
        const QList<collage::Suggestion> list = collage::suggest(photos(count), document, 5, 3, 12);
        QCOMPARE(!list.isEmpty(), some);
        QVERIFY(list.size() <= 12);
        for (const collage::Suggestion& s : list)
            QCOMPARE(s.rects.size(), count);
    }

    void marginZeroIsFullBleed_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<bool>("bleed");
        QTest::newRow("0") << 0.0 << true;
        // A margin far too small to see is still a margin: full bleed hangs on exactly zero, not
        // on a rounded value.
        QTest::newRow("0.0002 mm") << 0.0002 << false;
    }

    void marginZeroIsFullBleed()
    {
        QFETCH(double, margin);
        QFETCH(bool, bleed);
        // The spacing is handed on as a share of the last argument: 4 / 200 = 0.02 in all seven
        // styles, whatever the margin.
        const QList<LayoutStyle> styles = collage::styles(margin, 4, 200);
        QCOMPARE(styles.size(), 7);
        for (const LayoutStyle& style : styles) {
            QCOMPARE(style.fullBleed, bleed);
            QCOMPARE(style.spacing, 0.02);
        }
    }

    void mergeTakesTurnsAndDropsLookalikes_data()
    {
        QTest::addColumn<QList<QList<collage::Suggestion>>>("lists");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");

        // In steps of half a millimetre, 10.0 and 10.2 both round to 10.0 while 10.3 rounds to
        // 10.5. "B:b" is thus a double of "A:a" and is dropped, and B's turn goes to its next
        // suggestion, "c".
        QTest::newRow("same to the half millimetre")
            << QList<QList<collage::Suggestion>>{{made("A", "a", 10.0)},
                                                 {made("B", "b", 10.2), made("B", "c", 10.3)}}
            << 12 << QStringList{"A:a", "B:c"};
        // Seven styles of four suggestions each, with x = s * 10 + r, lie at least 1 mm apart, so
        // none of the 28 is taken for a double of another.
        QList<QList<collage::Suggestion>> full;
        QStringList firsts;
        QStringList seconds;
        for (int s = 0; s < 7; ++s) {
            QList<collage::Suggestion> list;
            for (int r = 0; r < 4; ++r)
                list << made(QString::number(s), QString::number(r), s * 10 + r);
            full << list;
            firsts << QStringLiteral("%1:0").arg(s);
            // Taking turns, the first round uses up seven of the twelve places and leaves five, so
            // the second round reaches styles 0 to 4 only.
            if (s < 5) seconds << QStringLiteral("%1:1").arg(s);
        }
        QTest::newRow("28 to 12") << full << 12 << firsts + seconds;
        // A count of zero or less gives an empty list, not an unlimited one.
        QTest::newRow("count 0") << full << 0 << QStringList();
        QTest::newRow("count negative") << full << -1 << QStringList();
    }

    void mergeTakesTurnsAndDropsLookalikes()
    {
        QFETCH(QList<QList<collage::Suggestion>>, lists);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        QCOMPARE(keysOf(collage::merged(lists, count)), expected);
    }

    void appliedReplacesTheFrames()
    {
        Album document = collageDocument();
        AlbumLayer text = albumops::makeText(QRectF(1, 1, 20, 5), QStringLiteral("Hello"));
        AlbumLayer shape = albumops::makeShape(QRectF(2, 2, 5, 5), QStringLiteral("rect"));
        AlbumLayer old = frame(QRectF(0, 0, 50, 50), QStringLiteral("x"));
        // The old frame stands between two layers that are not frames, which lets the test see
        // where in the stack the new frames are put.
        document.spreads[0].layers = {text, old, shape};
        const collage::Suggestion s{
            QStringLiteral("Grid"),
            QStringLiteral("k"),
            {QRectF(0, 0, 10, 10), QRectF(10, 0, 10, 10), QRectF(20, 0, 10, 10)},
            0,
            0};

        // Three rectangles meet two photographs, so the third frame has to stay empty. The radius
        // that is no number and the negative border width both have to come out as 0, while the
        // colour goes through unchanged.
        const Album out = collage::applied(document, s, {QStringLiteral("p"), QStringLiteral("q")},
                                           kNaN, -2, QStringLiteral("#123456"));
        // The new frames take the old one's place in the stack, between the text and the shape.
        const QList<AlbumLayer>& layers = out.spreads[0].layers;
        QCOMPARE(layers.size(), 5);
        QCOMPARE(layers[0], text);
        for (int i = 0; i < 3; ++i) {
            const AlbumLayer& made = layers[i + 1];
            QCOMPARE(made.kind, AlbumLayer::Frame);
            QCOMPARE(made.rect, s.rects[i]);
            QCOMPARE(made.cornerRadius, 0.0);
            QCOMPARE(made.borderWidth, 0.0);
            QCOMPARE(made.borderColor, QStringLiteral("#123456"));
            // New frames get ids of their own, so nothing that refers to the old frame finds one
            // of them by chance.
            QVERIFY(made.id != old.id);
        }
        QCOMPARE(layers[1].asset, QStringLiteral("p"));
        QCOMPARE(layers[2].asset, QStringLiteral("q"));
        QVERIFY(layers[3].asset.isEmpty());
        QCOMPARE(layers[4], shape);
    }

    void restyledChangesEveryFrameOnly()
    {
        Album document = collageDocument();
        const AlbumLayer text = albumops::makeText(QRectF(1, 1, 20, 5), QStringLiteral("Hi"));
        document.spreads[0].layers = {frame(QRectF(0, 0, 9, 9), QStringLiteral("a")), text};
        // A second spread, whose frame holds no photograph, shows that neither the spread nor the
        // lack of a picture keeps a frame from being restyled.
        document.spreads << albumops::makeSpread();
        document.spreads[1].layers = {frame(QRectF(0, 0, 9, 9))};

        const Album out = collage::restyled(document, 3, kNaN, QStringLiteral("#000000"));
        // The expected album is a copy with just three fields of its frames changed. Comparing
        // whole albums also proves that the text, the rectangles and the assets stay as they were.
        Album expected = document;
        for (AlbumSpread& spread : expected.spreads)
            for (AlbumLayer& layer : spread.layers)
                if (layer.kind == AlbumLayer::Frame) {
                    layer.cornerRadius = 3;
                    layer.borderWidth = 0;
                    layer.borderColor = QStringLiteral("#000000");
                }
        QCOMPARE(out, expected);
        // Makes sure the new colour differs from the one the frame had, as the comparison above
        // could not tell a change from none if they were equal.
        QVERIFY(out.spreads[1].layers[0].borderColor != document.spreads[1].layers[0].borderColor);
    }

    // Picture export.

    void refusalsWriteNothing_data()
    {
        QTest::addColumn<Album>("document");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QSize>("slideSize");

        // A carousel in all but its kind: the kind alone makes the export refuse it.
        Album album = carousel(2);
        album.kind = QStringLiteral("album");
        QTest::newRow("album") << album << "jpg"
                               << "r-album"
                               << "There is nothing to export." << QSize(-1, -1);
        // Format names are compared by case, so "JPG" is refused although "jpg" is a format.
        QTest::newRow("format") << carousel(2) << "JPG"
                                << "r-format"
                                << "Unknown image format “JPG”." << QSize(-1, -1);
        // The test body makes "blocker" a plain file, so no folder can be created below it.
        const QString folder = QStringLiteral("blocker/sub");
        QTest::newRow("folder")
            << carousel(2) << "jpg" << folder
            << QStringLiteral("Cannot create the folder %1.").arg(m_dir.filePath(folder))
            << QSize(-1, -1);
        social::CanvasPreset huge = social::presetNamed(QStringLiteral("portrait"));
        huge.width = 8000;
        huge.height = 8000;
        // The override is in force while the table is filled because the expected refusal is
        // worded here. Cleanup lifts it after a row, so the test body sets it again.
        memory::setPhysicalOverride(16ull << 30);
        // Twenty slides of 8000 pixels make a canvas of 160000 × 8000, or 1.28 billion pixels. The
        // expected 30.72 billion bytes are 24 for each of them, far over the 16 GiB set above.
        QTest::newRow("memory") << social::makeCarousel(QStringLiteral("H"), huge, 20) << "jpg"
                                << "r-memory"
                                << memory::refusal(30'720'000'000ull,
                                                   QStringLiteral("A canvas of 160000 × 8000 px"),
                                                   0.6)
                                << QSize(8000, 8000);
    }

    void refusalsWriteNothing()
    {
        QFETCH(Album, document);
        QFETCH(QString, format);
        QFETCH(QString, folder);
        QFETCH(QString, error);
        QFETCH(QSize, slideSize);
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        memory::setPhysicalOverride(16ull << 30);

        const SocialExportSummary summary =
            exported(document, options(folder, QStringLiteral("Trip"), format));
        QVERIFY(!error.isEmpty());
        QCOMPARE(summary.errors, QStringList{error});
        // The size is still invalid when the export refuses before working it out; the refusal for
        // memory comes later and does report it.
        QCOMPARE(summary.slideSize, slideSize);
        QCOMPARE(summary.written, 0);
        QVERIFY(summary.files.isEmpty());
        QVERIFY(entries(m_dir.filePath(folder)).isEmpty());
        // A refusal that comes before the slide size is known must not even have created the
        // folder. For the memory row the folder may exist, as long as it is empty.
        if (!slideSize.isValid()) QVERIFY(!QFileInfo::exists(m_dir.filePath(folder)));
    }

    void filesNeverReplaceAndMatchTheCanvas()
    {
        const QString folder = m_dir.filePath(QStringLiteral("files"));
        QVERIFY(QDir().mkpath(folder));
        // Takes the first slide's name beforehand. The export has to number its own file,
        // "Trip-01-1.jpg", and leave this one's content alone, as is read back below.
        QFile present(folder + QStringLiteral("/Trip-01.jpg"));
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.write("keep");
        present.close();

        QList<QPair<int, int>> calls;
        const Album album = threeSlides();
        // The blanks around the base name are dropped, or they would show in the expected names.
        const SocialExportSummary summary =
            exported(album, options(QStringLiteral("files"), QStringLiteral(" Trip ")), &calls);
        QVERIFY(summary.errors.isEmpty());
        QCOMPARE(summary.names, (QStringList{"Trip-01-1.jpg", "Trip-02.jpg", "Trip-03.jpg"}));
        QCOMPARE(summary.written, 3);
        // The count goes up by one for each slide and the total stays at 3, so a progress display
        // can rely on both.
        QCOMPARE(calls, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
        QCOMPARE(summary.slideSize, QSize(1080, 1350));
        QVERIFY(present.open(QIODevice::ReadOnly));
        QCOMPARE(present.readAll(), QByteArray("keep"));
        for (const QString& path : summary.files) {
            QCOMPARE(QFileInfo(path).absolutePath(), folder);
            const QImage picture(path);
            QCOMPARE(picture.size(), QSize(1080, 1350));
            // JPEG keeps whole dots per inch.
            QCOMPARE(qRound(picture.dotsPerMeterX() * 0.0254), 72);
            QCOMPARE(qRound(picture.dotsPerMeterY() * 0.0254), 72);
        }
    }

    void pngSlidesAreTheCanvasStrips()
    {
        const Album album = threeSlides();
        const SocialExportSummary summary = exported(
            album, options(QStringLiteral("png"), QStringLiteral("S"), QStringLiteral("png")));
        QCOMPARE(summary.files.size(), 3);
        // Renders the whole canvas in one go and cuts it, as a reference for the slides of the
        // export. PNG loses nothing, so the two can be compared pixel by pixel, the cut through
        // the panorama included.
        const QImage canvas = socialexport::renderCanvas(
            album,
            [this](const QString& id, int edge) {
                return albumexport::developed(m_assets.value(id), edge);
            },
            false);
        const QList<QImage> strips = socialexport::slice(canvas, 3);
        QCOMPARE(strips.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QImage picture(summary.files[i]);
            // 72 dpi is 72 / 0.0254 = 2834.6 dots a metre, which PNG keeps as a whole number,
            // 2835.
            QCOMPARE(picture.dotsPerMeterX(), 2835);
            QCOMPARE(picture.dotsPerMeterY(), 2835);
            // Both sides are brought to one pixel format, so that a difference in how the images
            // are stored does not count as a difference in the picture.
            QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
                     strips[i].convertToFormat(QImage::Format_RGB32));
        }
    }

    // Slide 2 of three painted on its own asks only for what reaches it.
    void slideAsksOnlyForItsPhotographs_data()
    {
        QTest::addColumn<QRectF>("rect"); // in slide widths and heights
        QTest::addColumn<double>("rotation");
        QTest::addColumn<bool>("asked");
        QTest::newRow("on it") << QRectF(1.2, 0.1, 0.5, 0.5) << 0.0 << true;
        QTest::newRow("slide before") << QRectF(0.1, 0.1, 0.5, 0.5) << 0.0 << false;
        QTest::newRow("slide after") << QRectF(2.1, 0.1, 0.5, 0.5) << 0.0 << false;
        QTest::newRow("across") << QRectF(0.5, 0.1, 1.0, 0.5) << 0.0 << true;
        // Slide 2 spans 1 to 2. A side of 0.6 heights is 0.75 widths, as a slide is 1.25 times as
        // high as wide. Turned by 90 degrees about its centre at 0.9, the frame reaches from 0.525
        // to 1.275. Its unturned rectangle ends at 0.91, so testing that one would miss it.
        QTest::newRow("turned onto it") << QRectF(0.89, 0.1, 0.02, 0.6) << 90.0 << true;
        // Here the long side is 0.25 widths and the centre 0.71, so the turned frame ends at
        // 0.835, short of slide 2. Being turned is no reason in itself to ask for a photograph.
        QTest::newRow("turned away") << QRectF(0.7, 0.1, 0.02, 0.2) << 90.0 << false;
    }

    void slideAsksOnlyForItsPhotographs()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, rotation);
        QFETCH(bool, asked);
        Album album = carousel(3);
        const double w = album.pageWidthMm;
        const double h = album.pageHeightMm;
        // The table gives shares of a slide; the layer needs millimetres on the canvas.
        AlbumLayer layer =
            frame(QRectF(rect.x() * w, rect.y() * h, rect.width() * w, rect.height() * h), "a");
        layer.rotation = rotation;
        album.spreads[0].layers << layer;
        const double scale = social::pixelsPerMm(album);
        QImage slide(social::slidePixels(album), QImage::Format_RGB32);
        slide.fill(Qt::white);
        QStringList requests;
        QPainter painter(&slide);
        // The shift is in pixels and so has to come before the scaling. It puts the left edge of
        // slide 2 at x = 0 of the image, and slides 1 and 3 fall outside it.
        painter.translate(-slide.width(), 0);
        painter.scale(scale, scale);
        spreadrender::paint(
            painter, album, 0,
            [&requests](const QString& id, int) {
                requests << id;
                return QImage(40, 30, QImage::Format_RGB32);
            },
            scale, false);
        painter.end();
        QCOMPARE(requests, asked ? QStringList{"a"} : QStringList());
    }

    void qualityIsClamped_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("used");
        // Values outside 1 to 100 move to the nearest end rather than being refused: 0 is used as
        // 1 and 101 as 100.
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("101") << 101 << 100;
    }

    void qualityIsClamped()
    {
        QFETCH(int, given);
        QFETCH(int, used);
        const Album album = threeSlides();
        // The two exports go to folders of their own, named after the given value, so no file of
        // one row meets another's. The same picture at the same quality gives the same bytes,
        // which is how the clamped value shows.
        SocialExportOptions a = options(QStringLiteral("q-given-%1").arg(given));
        a.quality = given;
        SocialExportOptions b = options(QStringLiteral("q-used-%1").arg(given));
        b.quality = used;
        const SocialExportSummary x = exported(album, a);
        const SocialExportSummary y = exported(album, b);
        QCOMPARE(x.files.size(), 3);
        QFile fx(x.files[0]);
        QFile fy(y.files[0]);
        QVERIFY(fx.open(QIODevice::ReadOnly) && fy.open(QIODevice::ReadOnly));
        QCOMPARE(fx.readAll(), fy.readAll());
    }

    void namesStayInTheFolder_data()
    {
        QTest::addColumn<int>("slides"); // 0: a collage
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QStringList>("names");
        // A single picture is not packed: even with the archive flag set, a collage and a
        // one-slide carousel come out as plain files without a number.
        QTest::newRow("collage") << 0 << "Trip" << true << "jpg"
                                 << "" << QStringList{"Trip.jpg"};
        QTest::newRow("one slide, archive") << 1 << "Trip" << true << "jpg"
                                            << "" << QStringList{"Trip.jpg"};
        QTest::newRow("blank collage") << 0 << "  " << false << "png"
                                       << "" << QStringList{"Image.png"};
        QTest::newRow("blank carousel") << 2 << "" << false << "png"
                                        << "" << QStringList{"Image-01.png", "Image-02.png"};
        // A percent sign followed by a digit is what QString::arg takes for a placeholder, so this
        // name would come out changed if it went through arg as a pattern. The name is taken too,
        // which adds "-1" ahead of the extension.
        QTest::newRow("percent") << 0 << "a%2b" << false << "jpg"
                                 << "a%2b.jpg" << QStringList{"a%2b-1.jpg"};
        // The slash becomes a dash and the leading dots go, so "../x" ends up as "-x" inside the
        // folder instead of climbing out of it.
        QTest::newRow("parent") << 0 << "../x" << false << "jpg"
                                << "" << QStringList{"-x.jpg"};
        // The slash, the colon and the backslash each become a dash.
        QTest::newRow("slash") << 0 << "a/b:c\\d" << false << "jpg"
                               << "" << QStringList{"a-b-c-d.jpg"};
        // A run of dots inside a name shrinks to one. The archive flag is set here, so these are
        // names of entries in the ZIP, not of files.
        QTest::newRow("dots") << 2 << "Trip..2024" << true << "jpg"
                              << "" << QStringList{"Trip.2024-01.jpg", "Trip.2024-02.jpg"};
    }

    void namesStayInTheFolder()
    {
        QFETCH(int, slides);
        QFETCH(QString, base);
        QFETCH(bool, archive);
        QFETCH(QString, format);
        QFETCH(QString, present);
        QFETCH(QStringList, names);
        // The row's tag names its folder, which keeps the rows apart and leaves their common
        // parent free of files.
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const QString folder = m_dir.filePath(QStringLiteral("names/") + name);
        QVERIFY(QDir().mkpath(folder));
        if (!present.isEmpty()) {
            QFile file(folder + u'/' + present);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        SocialExportOptions o = options(QStringLiteral("names/") + name, base, format);
        o.archive = archive;
        const Album album = slides == 0 ? collageDocument() : carousel(slides);
        const SocialExportSummary summary = exported(album, o);
        QVERIFY2(summary.errors.isEmpty(), qPrintable(summary.errors.join(u' ')));
        QCOMPARE(summary.names, names);
        QCOMPARE(summary.written, names.size());
        for (const QString& path : summary.files)
            QCOMPARE(QFileInfo(path).absolutePath(), folder);
        // Lists the parent of the row's folder. Subfolders are not listed, so a file appears here
        // only if a name has led out of its own folder.
        QCOMPARE(entries(m_dir.filePath(QStringLiteral("names"))), QStringList());
    }

    void archiveHoldsTheSlides()
    {
        const QString folder = m_dir.filePath(QStringLiteral("zip"));
        QVERIFY(QDir().mkpath(folder));
        // With "Trip.zip" taken, the archive moves on to "Trip-1.zip", while the entries inside
        // keep their plain names, as nothing in the archive clashes with them.
        QFile present(folder + QStringLiteral("/Trip.zip"));
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.close();
        SocialExportOptions o = options(QStringLiteral("zip"));
        o.archive = true;
        const SocialExportSummary summary = exported(threeSlides(), o);
        QVERIFY(summary.errors.isEmpty());
        // For an archive, the files list holds the ZIP alone, while the names and the count still
        // speak of the slides inside.
        QCOMPARE(summary.files, QStringList{folder + QStringLiteral("/Trip-1.zip")});
        QCOMPARE(summary.names, (QStringList{"Trip-01.jpg", "Trip-02.jpg", "Trip-03.jpg"}));
        QCOMPARE(summary.written, 3);
        QCOMPARE(entries(folder), (QStringList{"Trip-1.zip", "Trip.zip"}));

        // What follows starts the unzip program, so the checks that need no other program come
        // first and have run by now.
        REQUIRE_STARTING_PROGRAMS();
        QProcess test;
        // The "-t" option makes unzip read each entry and compare its checksum, so a zero exit
        // code means that an independent reader accepts the archive.
        test.start(QStringLiteral("unzip"), {QStringLiteral("-t"), summary.files[0]});
        QVERIFY(test.waitForFinished());
        QCOMPARE(test.exitCode(), 0);
        QProcess list;
        list.start(QStringLiteral("unzip"), {QStringLiteral("-v"), summary.files[0]});
        QVERIFY(list.waitForFinished());
        const QString listing = QString::fromUtf8(list.readAllStandardOutput());
        // The verbose listing names the method of each entry. "Stored" means it was put in without
        // compression, which would gain next to nothing on JPEG data.
        QCOMPARE(listing.count(QStringLiteral("Stored")), 3);
        for (const QString& name : summary.names)
            QVERIFY(listing.contains(name));
    }

    // A slide whose sides are not whole pixels at the document's dpi still exports.
    void oddSlideSizesExport_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("slides");
        QTest::addColumn<QSize>("pixels");
        // The width is rounded first and the height follows from the rounded scale. 50 mm at 72
        // dpi is 141.7, so 142 pixels; 142 / 50 × 40 = 113.6 gives 114, where rounding the height
        // by itself would give 113.
        QTest::newRow("50 x 40 mm at 72 dpi") << 50.0 << 40.0 << 72 << 2 << QSize(142, 114);
        // 25 mm at 100 dpi rounds down to 98 pixels, and 98 / 25 × 70 = 274.4 gives 274. Taken
        // from the dpi directly, the height would be 276.
        QTest::newRow("25 x 70 mm at 100 dpi") << 25.0 << 70.0 << 100 << 3 << QSize(98, 274);
        QTest::newRow("7.3 x 9.1 mm at 200 dpi") << 7.3 << 9.1 << 200 << 5 << QSize(57, 71);
        QTest::newRow("33.3 x 77.7 mm at 96 dpi") << 33.3 << 77.7 << 96 << 4 << QSize(126, 294);
        QTest::newRow("61 x 17 mm at 45 dpi") << 61.0 << 17.0 << 45 << 1 << QSize(108, 30);
    }

    void oddSlideSizesExport()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, dpi);
        QFETCH(int, slides);
        QFETCH(QSize, pixels);
        Album album = carousel(slides);
        album.pageWidthMm = width;
        album.pageHeightMm = height;
        album.dpi = dpi;
        // Starts a third into the first slide and is half the canvas wide, so with two or more
        // slides it crosses at least one cut, where a rounding error would show.
        album.spreads[0].layers = {
            frame(QRectF(width / 3, 1, width * slides / 2, height / 2), QStringLiteral("a"))};
        QTemporaryDir dir;
        SocialExportOptions o =
            options(QStringLiteral("odd"), QStringLiteral("S"), QStringLiteral("png"));
        o.folder = dir.path();
        const SocialExportSummary summary = exported(album, o);
        QVERIFY2(summary.errors.isEmpty(), qPrintable(summary.errors.join('\n')));
        QCOMPARE(summary.written, slides);
        QCOMPARE(summary.slideSize, pixels);
        QCOMPARE(social::slidePixels(album), pixels);
        // The files themselves are measured, since the summary could state a size that the
        // pictures do not have.
        for (const QString& path : summary.files)
            QCOMPARE(QImage(path).size(), pixels);
    }

    // A frame whose file is there but gives no picture is a warning of the
    // export, from preflight: a PNG whose chunks are whole but whose data does
    // not inflate among them.
    void unreadablePhotographsAreWarned_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("archive");
        // Each kind of unreadable file is tried loose and in a ZIP, as the two are written in
        // different ways but have to give the same warning.
        for (const char* kind :
             {"empty", "cut", "cut-data", "text", "folder", "cut-png", "bad-png"}) {
            QTest::addRow("%s, pictures", kind) << kind << false;
            QTest::addRow("%s, ZIP", kind) << kind << true;
        }
    }

    void unreadablePhotographsAreWarned()
    {
        QFETCH(QString, kind);
        QFETCH(bool, archive);
        QTemporaryDir dir;
        const QString path = test::writeUnreadablePhoto(dir.path(), kind);
        QVERIFY(!path.isEmpty());
        const QString name = QFileInfo(path).fileName();
        Album album = carousel(2);
        album.spreads[0].layers = {frame(QRectF(10, 10, 150, 80), QStringLiteral("p"))};
        // The size is left unknown, so preflight has no enlargement to report and the warning
        // below stands alone.
        const AlbumAssetMap assets{{"p", {path, name, {}, 0, QSize()}}};
        SocialExportOptions o =
            options(QStringLiteral("unreadable"), QStringLiteral("S"), QStringLiteral("png"));
        o.folder = dir.filePath("out");
        o.archive = archive;
        std::atomic<bool> cancel{false};
        const SocialExportSummary summary = socialexport::run(album, assets, o, cancel, {});
        QVERIFY2(summary.errors.isEmpty(), qPrintable(summary.errors.join('\n')));
        // A photograph that cannot be read does not stop the export: both slides are written, as
        // two files or as one archive.
        QCOMPARE(summary.written, 2);
        QCOMPARE(summary.files.size(), archive ? 1 : 2);
        const QString warning = QStringLiteral("%1 cannot be read; its frame will be empty.");
        QCOMPARE(summary.warnings, QStringList{warning.arg(name)});
    }

    void abandonedArchiveLeavesNothing_data()
    {
        QTest::addColumn<bool>("cancelAfterFirst");
        QTest::addColumn<QString>("error");
        QTest::newRow("cancel") << true << QString();
        QTest::newRow("failed entry") << false << QStringLiteral("The archive would be too large.");
    }

    void abandonedArchiveLeavesNothing()
    {
        QFETCH(bool, cancelAfterFirst);
        QFETCH(QString, error);
        // Refuses the second entry, so the failure comes when the archive already holds one slide.
        if (!error.isEmpty())
            socialexport::setBeforeEntry([error](const QString& name) {
                return name.endsWith(QStringLiteral("-02.jpg")) ? Status::failure(error)
                                                                : Status::success();
            });
        const QString folder = QStringLiteral("abandoned-") + QTest::currentDataTag();
        SocialExportOptions o = options(folder);
        o.archive = true;
        std::atomic<bool> cancel(false);
        const SocialExportSummary summary =
            socialexport::run(threeSlides(), m_assets, o, cancel, [&](int done, int) {
                // Cancels from inside the progress call for the first slide, while the archive is
                // still being built.
                if (cancelAfterFirst && done == 1) cancel.store(true);
            });
        QCOMPARE(summary.cancelled, cancelAfterFirst);
        QCOMPARE(summary.errors, error.isEmpty() ? QStringList() : QStringList{error});
        // One slide was finished by then, yet nothing counts as written: half an archive is of no
        // use, so it is given up as a whole. Loose pictures behave differently, and those already
        // written stay.
        QCOMPARE(summary.written, 0);
        QVERIFY(summary.names.isEmpty());
        QVERIFY(summary.files.isEmpty());
        QCOMPARE(entries(m_dir.filePath(folder)), QStringList());
    }

    void cancelBeforeTheCallWritesNothing()
    {
        Album album = carousel(3);
        album.spreads[0].layers << frame(QRectF(1, 1, 10, 10));
        // The flag is up before the run begins. The findings of preflight and the slide size are
        // worked out all the same, so the caller can show them; the pictures are not made.
        const std::atomic<bool> cancel(true);
        const SocialExportSummary summary =
            exported(album, options(QStringLiteral("cancelled")), nullptr, cancel);
        QVERIFY(summary.cancelled);
        QCOMPARE(summary.written, 0);
        QCOMPARE(summary.warnings, QStringList{"There is an empty frame."});
        QCOMPARE(summary.slideSize, QSize(1080, 1350));
        QCOMPARE(entries(m_dir.filePath(QStringLiteral("cancelled"))), QStringList());
    }

    void cancelKeepsTheFilesWritten()
    {
        std::atomic<bool> cancel(false);
        const SocialExportSummary summary =
            socialexport::run(threeSlides(), m_assets, options(QStringLiteral("stopped")), cancel,
                              [&](int done, int) {
                                  // Raised when the second slide is reported, so two finished
                                  // files are there and the third must not be. Stopping is not an
                                  // error, and the files written are named in the summary.
                                  if (done == 2) cancel.store(true);
                              });
        QVERIFY(summary.cancelled);
        QVERIFY(summary.errors.isEmpty());
        QCOMPARE(summary.written, 2);
        QCOMPARE(summary.names, (QStringList{"Trip-01.jpg", "Trip-02.jpg"}));
        QCOMPARE(entries(m_dir.filePath(QStringLiteral("stopped"))), summary.names);
    }

    void unwritablePictureLeavesNoFile()
    {
        const QString base(252, u'a'); // "<base>.jpg" takes 256 bytes, one too many
        const SocialExportSummary summary =
            exported(collageDocument(), options(QStringLiteral("unwritable"), base));
        QCOMPARE(summary.errors.size(), 1);
        // The text between the name and the full stop is the system's own reason, so the test
        // checks just the start and the end of the message.
        QVERIFY(summary.errors[0].startsWith(QStringLiteral("Cannot write %1.jpg: ").arg(base)));
        QVERIFY(summary.errors[0].endsWith(u'.'));
        QCOMPARE(summary.written, 0);
        QCOMPARE(entries(m_dir.filePath(QStringLiteral("unwritable"))), QStringList());
    }

    void nameTakenMeanwhileMovesOn()
    {
        const QString folder = m_dir.filePath(QStringLiteral("race"));
        // Plays another program that takes the name in the last moment, after the export has
        // chosen it and before the file gets it.
        socialexport::setBeforeCommit([](const QString& path) {
            // Steps in for this one path alone. The next try, "Trip-02-1.jpg", is left to succeed.
            if (!path.endsWith(QStringLiteral("/Trip-02.jpg"))) return;
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) file.write("theirs");
        });
        const SocialExportSummary summary =
            exported(threeSlides(), options(QStringLiteral("race")));
        QVERIFY(summary.errors.isEmpty());
        QCOMPARE(summary.names, (QStringList{"Trip-01.jpg", "Trip-02-1.jpg", "Trip-03.jpg"}));
        QFile theirs(folder + QStringLiteral("/Trip-02.jpg"));
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        QCOMPARE(theirs.readAll(), QByteArray("theirs"));
        // Three slides and the other program's file; a temporary file left behind would make it
        // five.
        QCOMPARE(entries(folder).size(), 4);
    }

    void preflightNamesEachProblem_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QStringList>("warnings");
        const QString soft = QStringLiteral("IMG_2041.jpg is enlarged to 160% and may look soft.");
        // The frame is 50.8 mm, or 2 inches, wide, so 480 pixels give 240 dpi. Against the
        // document's 300 dpi that is an enlargement to 125%, which passes without a warning.
        QTest::newRow("240 dpi") << QStringList{"a"} << QSize(480, 480) << QStringList();
        // 375 pixels over 2 inches are 187.5 dpi, and 300 / 187.5 = 1.6 gives the 160% of the
        // message.
        QTest::newRow("187.5 dpi") << QStringList{"a"} << QSize(375, 375) << QStringList{soft};
        QTest::newRow("no pixel size") << QStringList{"a"} << QSize() << QStringList();
        // Empty frames are counted together and named first, even when another frame stands
        // between them. The photograph that has moved goes by its name in the asset map.
        QTest::newRow("empty and moved")
            << QStringList{"", "moved", ""} << QSize()
            << QStringList{"There are 2 empty frames.",
                           "IMG_2041.jpg cannot be found; its frame will be empty."};
        QTest::newRow("one empty")
            << QStringList{""} << QSize() << QStringList{"There is an empty frame."};
        // An id the map does not know has no name to show, so the message uses the id itself.
        QTest::newRow("unknown id") << QStringList{"zz"} << QSize()
                                    << QStringList{"zz cannot be found; its frame will be empty."};
        // Frames are judged one by one, so a photograph placed twice is named twice.
        QTest::newRow("twice") << QStringList{"a", "a"} << QSize(375, 375)
                               << QStringList{soft, soft};
    }

    void preflightNamesEachProblem()
    {
        QFETCH(QStringList, frames);
        QFETCH(QSize, pixels);
        QFETCH(QStringList, warnings);
        Album document = collageDocument();
        document.dpi = 300;
        // A text layer has no photograph and is not a frame, so it must not be counted as an empty
        // one.
        document.spreads[0].layers << albumops::makeText(QRectF(0, 0, 5, 5), QStringLiteral("t"));
        for (const QString& asset : frames)
            document.spreads[0].layers << frame(QRectF(0, 0, 50.8, 50.8), asset);
        const AlbumAssetMap assets{
            {QStringLiteral("a"), {m_photo, QStringLiteral("IMG_2041.jpg"), {}, 0, pixels}},
            {QStringLiteral("moved"),
             {m_dir.filePath(QStringLiteral("gone.jpg")),
              QStringLiteral("IMG_2041.jpg"),
              {},
              0,
              QSize(4000, 4000)}}};
        QCOMPARE(socialexport::preflight(document, assets), warnings);
    }

    // A slide whose photographs leave most of it empty is named, by the share
    // they cover together; a slide with nothing to show has its own findings.
    void preflightNamesASlideLeftMostlyEmpty_data()
    {
        QTest::addColumn<QList<QRectF>>("frames"); // in slide widths and heights
        QTest::addColumn<QStringList>("assets");
        QTest::addColumn<QStringList>("warnings");
        // Covers 0.9 × 0.9 = 81% of its slide, well clear of the warning, so the rows that use it
        // test the other slide.
        const QRectF full(0.05, 0.05, 0.9, 0.9);
        QTest::newRow("both filled")
            << QList<QRectF>{full, full.translated(1, 0)} << QStringList{"a", "a"} << QStringList();
        // Three frames of 0.3 × 0.25 cover 22.5% of the second slide together, shown as 23%. Taken
        // singly, each would cover 7.5%.
        QTest::newRow("a low band")
            << QList<QRectF>{full,
                             {1.05, 0.7, 0.3, 0.25},
                             {1.35, 0.7, 0.3, 0.25},
                             {1.65, 0.7, 0.3, 0.25}}
            << QStringList{"a", "a", "a", "a"}
            << QStringList{"Slide 2 is mostly empty: its photographs cover 23% of it."};
        // Two frames in the same place cover 0.6 × 0.7 = 42% of the slide. Adding their areas
        // would give 84% and hide the finding.
        QTest::newRow("overlap counted once")
            << QList<QRectF>{{0, 0, 0.6, 0.7}, {0, 0, 0.6, 0.7}, full.translated(1, 0)}
            << QStringList{"a", "a", "a"}
            << QStringList{"Slide 1 is mostly empty: its photographs cover 42% of it."};
        // Both slides are covered to exactly one half, and that is already enough: the warning
        // begins below 50%.
        QTest::newRow("half and more") << QList<QRectF>{{0, 0, 1, 0.5}, {1, 0, 0.5, 1}}
                                       << QStringList{"a", "a"} << QStringList();
        // The panorama runs from 0.3 to 1.7, so it covers 70% of each slide; the part that lies on
        // a slide is what counts for it.
        QTest::newRow("a panorama across both")
            << QList<QRectF>{{0.3, 0, 1.4, 1}} << QStringList{"a"} << QStringList();
        QTest::newRow("a panorama across two thin")
            << QList<QRectF>{{0, 0.4, 2, 0.2}} << QStringList{"a"}
            << QStringList{"Slide 1 is mostly empty: its photographs cover 20% of it.",
                           "Slide 2 is mostly empty: its photographs cover 20% of it."};
        // The second slide has no photograph to show, so the empty frame is reported and the share
        // it covers is not.
        QTest::newRow("empty frame")
            << QList<QRectF>{full, {1.1, 0.1, 0.2, 0.2}} << QStringList{"a", ""}
            << QStringList{"There is an empty frame."};
        QTest::newRow("photograph not found")
            << QList<QRectF>{full, {1.1, 0.1, 0.2, 0.2}} << QStringList{"a", "gone"}
            << QStringList{"gone cannot be found; its frame will be empty."};
        // A slide without a frame gives no finding at all, unlike one with a frame that is empty.
        QTest::newRow("nothing on a slide")
            << QList<QRectF>{full} << QStringList{"a"} << QStringList();
    }
    void preflightNamesASlideLeftMostlyEmpty()
    {
        QFETCH(QList<QRectF>, frames);
        QFETCH(QStringList, assets);
        QFETCH(QStringList, warnings);
        Album document = carousel(2);
        const double w = document.pageWidthMm;
        const double h = document.pageHeightMm;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QRectF& f = frames.at(i);
            document.spreads[0].layers
                << frame(QRectF(f.x() * w, f.y() * h, f.width() * w, f.height() * h), assets.at(i));
        }
        // Of no known size, so that no frame enlarges it.
        const AlbumAssetMap known{{"a", {m_photo, QStringLiteral("photo.png"), {}, 0, QSize()}}};
        QCOMPARE(socialexport::preflight(document, known), warnings);
    }

    // Every export.

    // A photograph that goes or is cut short after the checks, while the export
    // runs, leaves its frame empty: the export says so, whatever the checks saw.
    void aPhotographLostDuringTheExportIsReported_data()
    {
        QTest::addColumn<QString>("exporter");
        QTest::addColumn<bool>("deleted");
        // Each remaining export is tried twice, as a file that is gone and a file that is cut
        // short fail in different places when read.
        for (const QString& exporter : everyExport()) {
            if (exporter.startsWith(u"collage")) continue; // one picture: nothing comes after
            QTest::addRow("%s, deleted", qPrintable(exporter)) << exporter << true;
            QTest::addRow("%s, cut short", qPrintable(exporter)) << exporter << false;
        }
    }

    void aPhotographLostDuringTheExportIsReported()
    {
        QFETCH(QString, exporter);
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        const AlbumAssetMap assets = noisePhotographs(dir.path(), 3, QSize(480, 360));
        QCOMPARE(assets.size(), 3);
        const QString m1 = assets.value(QStringLiteral("m1")).path;
        // Runs between the first page and the second, when the checks ahead of the export have
        // already found m1 in order.
        const auto lose = [&] {
            if (deleted) {
                QFile::remove(m1);
                return;
            }
            // The start is read before the file is opened for writing, as opening it empties it.
            // The first 200 bytes stay, so the file still begins like a JPEG.
            const QByteArray start = test::readFile(m1).left(200);
            QFile file(m1);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(start);
        };
        const Album document = pagesFor(exporter, 3, QSizeF(40, 30), 72);
        const Outcome out = exportWith(exporter, document, assets, dir.filePath("out"),
                                       QStringLiteral("Trip"), lose);
        QVERIFY2(out.errors.isEmpty(), qPrintable(out.errors.join('\n')));
        // All three pages are written; the second merely has an empty frame.
        QCOMPARE(out.written, 3);
        const QString sentence =
            QStringLiteral("the photograph m1.jpg could not be read; its frame was left empty.");
        // The carousel gives the sentence by itself with a capital letter, while print and album
        // put the number of the spread in front. The photograph m1 lies on the second page, hence
        // 2.
        const QString told = exporter.startsWith(u"carousel")
                                 ? sentence.left(1).toUpper() + sentence.mid(1)
                                 : QStringLiteral("Spread 2: ") + sentence;
        // The notes may hold other findings, so they are filtered by file name. The lost
        // photograph has to be named exactly once and its neighbours not at all.
        QCOMPARE(out.notes.filter(QStringLiteral("m1.jpg")), QStringList{told});
        QCOMPARE(out.notes.filter(QStringLiteral("m0.jpg")), QStringList());
        QCOMPARE(out.notes.filter(QStringLiteral("m2.jpg")), QStringList());
    }

    // A decode that reports damage is the word, whatever the book says: no
    // export paints the picture, and the check agrees with the door after.
    void aDamagedPhotographIsRefusedWhateverTheBookSays_data()
    {
        QTest::addColumn<QString>("exporter");
        QTest::addColumn<QString>("kind");
        for (const char* exporter :
             {"photo", "print jpg", "print pdf", "carousel jpg", "collage jpg"})
            for (const char* kind :
                 {"progressive JPEG", "CMYK JPEG", "PNG", "HEIC", "sliced HEIC", "DNG"})
                QTest::addRow("%s, %s", exporter, kind) << exporter << kind;
    }
    void aDamagedPhotographIsRefusedWhateverTheBookSays()
    {
        QFETCH(QString, exporter);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // The suffix follows the kind of file, and both HEIC kinds share one; the two JPEG kinds
        // take the last branch.
        const QString suffix = kind.endsWith(u"HEIC") ? QStringLiteral(".heic")
                               : kind == u"DNG"       ? QStringLiteral(".dng")
                               : kind == u"PNG"       ? QStringLiteral(".png")
                                                      : QStringLiteral(".jpg");
        const QString name = QStringLiteral("m0") + suffix;
        const QString path = dir.filePath(name);
        const QByteArray bytes = damagedPhotograph(kind, dir.filePath(QStringLiteral("drawn.dng")));
        if (bytes.isEmpty()) BREVO_SKIP("heif-enc cannot be started here");
        QVERIFY(test::writeFile(path, bytes));
        // Written after the photograph, because the lines carry its identity, with size and times
        // as they are now.
        const QString book = dir.filePath(QStringLiteral("verdicts.txt"));
        QVERIFY(test::writeFile(book, soundBookLines(path)));
        photo::keepVerdictsIn(book);
        // Waits until the book's favourable verdict is in force. Without that the test would show
        // nothing, as a file with no verdict yet would be decoded anyway.
        QTRY_COMPARE_WITH_TIMEOUT(photo::knownCheck(path).value_or(photo::FileCheck::Missing),
                                  photo::FileCheck::Readable, test::kWaitMs);

        if (exporter == u"photo") {
            ExportOptions o;
            o.folder = dir.filePath(QStringLiteral("out"));
            QVERIFY(QDir().mkpath(o.folder));
            ExportItem item;
            item.path = path;
            item.name = QStringLiteral("m0");
            const ExportOutcome out = PhotoExportJob::exportOne(item, o);
            // A photograph exported by itself has nothing else to show, so the refusal is an error
            // and no file is left. In a document it leaves an empty frame and a note instead, as
            // the other branch checks.
            QVERIFY(!out.path);
            QVERIFY(!out.error.isEmpty());
            QCOMPARE(QDir(o.folder).entryList(QDir::Files), QStringList());
        } else {
            const AlbumAssetMap assets{
                {QStringLiteral("m0"), {path, name, {}, 0, QSize(320, 240)}}};
            const Album document = pagesFor(exporter, 1, QSizeF(40, 30), 300);
            const Outcome out =
                exportWith(exporter, document, assets, dir.filePath(QStringLiteral("out")),
                           QStringLiteral("T"));
            QVERIFY2(out.errors.isEmpty(), qPrintable(out.errors.join('\n')));
            // Its frame is left empty, and the export says why.
            QVERIFY2(!out.notes.filter(name).isEmpty(), qPrintable(out.notes.join('\n')));
        }
        // The decode during the export has overruled the book, so asking again no longer gives the
        // verdict the test planted.
        QCOMPARE(photo::checkFile(path), photo::FileCheck::Unreadable);
        // Moves off this row's book before its temporary folder is deleted at the end of the
        // function.
        photo::keepVerdictsIn({});
    }

    // A page larger than its format can hold is refused, naming the limit,
    // before anything is painted; one at the limit is written.
    void aPageTheFormatCannotHoldIsRefused_data()
    {
        QTest::addColumn<QString>("exporter");
        QTest::addColumn<QSizeF>("pageMm");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("refusal"); // the error's end; empty: written
        const QString jpeg = QStringLiteral("; a JPEG holds at most 65,500 pixels a side.");
        const QString png =
            QStringLiteral("; a PNG of more than 1,000,000 pixels a side cannot be opened.");
        const QString pdf = QStringLiteral("; a PDF page can be at most 5,080 mm (14,400 points) a "
                                           "side.");
        // At 30 dpi a million millimetres are about 1.18 million pixels, over the limits for JPEG
        // and PNG, and far over the longest PDF page.
        const QSizeF huge(1e6, 1);
        for (const QString& exporter : everyExport()) {
            const QString format = exporter.section(u' ', 1);
            // The limit goes by what is written, so a ZIP falls under the last branch, as its
            // slides are JPEG files.
            const QString limit = format.startsWith(u"pdf") ? pdf
                                  : format == u"png"        ? png
                                  : format == u"tiff"       ? QString()
                                                            : jpeg;
            if (limit.isEmpty()) continue; // TIFF: memory is the limit
            QTest::addRow("%s, 1,000,000 mm at 30 dpi", qPrintable(exporter))
                << exporter << huge << 30 << limit;
        }
        // 65,500 and 65,501 px; 5,080 mm is 14,400 points.
        for (const char* exporter : {"print jpg", "album jpg", "carousel jpg"}) {
            // 254 dpi are exactly 10 pixels a millimetre, so 6550 mm are 65,500 pixels and a tenth
            // of a millimetre more is one pixel too many.
            QTest::addRow("%s, 65,500 px", exporter) << exporter << QSizeF(6550, 1) << 254 << "";
            QTest::addRow("%s, 65,501 px", exporter)
                << exporter << QSizeF(6550.1, 1) << 254 << jpeg;
        }
        for (const char* exporter : {"print pdf", "print pdf-print", "album pdf"}) {
            QTest::addRow("%s, 5,080 mm", exporter) << exporter << QSizeF(10, 5080) << 30 << "";
            QTest::addRow("%s, 5,081 mm", exporter) << exporter << QSizeF(10, 5081) << 30 << pdf;
        }
        // A page that fits a PDF, with more pixels than the JPEG it carries can hold.
        QTest::newRow("print pdf-print, 65,496 px")
            << "print pdf-print" << QSizeF(4159, 1) << 400 << "";
        QTest::newRow("print pdf-print, 65,512 px")
            << "print pdf-print" << QSizeF(4160, 1) << 400 << jpeg;
    }

    void aPageTheFormatCannotHoldIsRefused()
    {
        QFETCH(QString, exporter);
        QFETCH(QSizeF, pageMm);
        QFETCH(int, dpi);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const Album document = pagesFor(exporter, 1, pageMm, dpi);
        const QString out = dir.filePath("out");
        // No photographs are given: the frames then cause warnings, which this test does not look
        // at, and the errors speak of the page size alone.
        const Outcome outcome = exportWith(exporter, document, {}, out, QStringLiteral("Trip"));
        if (refusal.isEmpty()) {
            QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.join('\n')));
            QCOMPARE(outcome.written, 1);
            return;
        }
        QCOMPARE(outcome.errors.size(), 1);
        // The message names the thing as its exporter calls it, so the start depends on the
        // exporter and the end on the format.
        const QString what = exporter.startsWith(u"print")      ? "A sheet is "
                             : exporter.startsWith(u"album")    ? "A spread is "
                             : exporter.startsWith(u"carousel") ? "A slide is "
                                                                : "The picture is ";
        QVERIFY2(outcome.errors[0].startsWith(what) && outcome.errors[0].endsWith(refusal),
                 qPrintable(outcome.errors[0]));
        QCOMPARE(outcome.written, 0);
        QCOMPARE(entries(out), QStringList());
    }

    // Any name that fits the folder is written: the temporary file it is made
    // under fits too, and so does the numbered name given when the name is
    // taken. 255 bytes is the most a name can take here.
    void aNameThatFitsIsWritten_data()
    {
        QTest::addColumn<QString>("exporter");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("wide");  // two-byte letters
        QTest::addColumn<bool>("taken"); // a file of that name is there already
        const QStringList exporters = everyExport() << QStringLiteral("template file");
        // The longest length is tried with two-byte letters too, since the limit counts bytes and
        // not letters.
        for (const QString& exporter : exporters)
            for (int bytes : {242, 250, 255}) {
                QTest::addRow("%s, %d bytes", qPrintable(exporter), bytes)
                    << exporter << bytes << false << false;
                if (bytes == 255)
                    QTest::addRow("%s, %d bytes of two-byte letters", qPrintable(exporter), bytes)
                        << exporter << bytes << true << false;
            }
        // A template file's name is the user's own choice, never numbered.
        for (const QString& exporter : everyExport()) {
            for (int bytes : {242, 254, 255})
                QTest::addRow("%s, %d bytes, taken", qPrintable(exporter), bytes)
                    << exporter << bytes << false << true;
            for (int bytes : {254, 255})
                QTest::addRow("%s, %d bytes of two-byte letters, taken", qPrintable(exporter),
                              bytes)
                    << exporter << bytes << true << true;
        }
    }

    void aNameThatFitsIsWritten()
    {
        QFETCH(QString, exporter);
        QFETCH(int, bytes);
        QFETCH(bool, wide);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        const QString format = exporter.section(u' ', 1);
        const bool pictures = exporter.startsWith(u"print") || exporter.startsWith(u"album");
        // True when each page becomes a file of its own and so carries a number. PDF and ZIP
        // gather the pages, a collage has one, and the template is a single file.
        const bool many = !format.startsWith(u"pdf") && format != u"zip" &&
                          !exporter.startsWith(u"collage") && exporter != u"template file";
        const QString extension = format == u"pdf-print" ? "pdf" : format;
        // The ending an export adds to the base name has to be counted in. For "print jpg" it is
        // "-spread-01.jpg", 14 bytes, so a name of 255 bytes leaves 241 for the base.
        const QString tail = !many      ? "." + extension
                             : pictures ? "-spread-01." + extension
                                        : "-01." + extension;
        // The base fills the rest; a two-byte letter then a one-byte one when odd.
        const int room = bytes - int(tail.size());
        // The letter é takes two bytes in UTF-8. A room of 241 bytes is filled by 120 of them and
        // one "a".
        const QString base =
            wide ? QString(room / 2, QChar(0xE9)) + QString(room % 2, u'a') : QString(room, u'a');
        const QString name = base + tail;
        QCOMPARE(name.toUtf8().size(), bytes);
        if (taken) {
            QFile there(QDir(out).filePath(name));
            QVERIFY(there.open(QIODevice::WriteOnly));
            QCOMPARE(there.write("taken"), 5);
        }
        // The template goes straight through saveNew, with no document and no exporter, and has to
        // meet the same limit on names.
        if (exporter == u"template file") {
            const Status saved = files::saveNew(QDir(out).filePath(name), "{}");
            QVERIFY2(saved.ok, qPrintable(saved.message));
        } else {
            const Album document = pagesFor(exporter, 2, QSizeF(20, 15), 72);
            const Outcome outcome = exportWith(exporter, document, {}, out, base);
            QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.join('\n')));
            QCOMPARE(outcome.written, exporter.startsWith(u"collage") ? 1 : 2);
        }
        const QStringList made = entries(out);
        // Looked up in the list rather than compared with it, as there are further pages and a
        // print export adds a report.
        QVERIFY2(made.contains(name), qPrintable(made.join('\n')));
        for (const QString& file : made)
            QVERIFY2(!file.startsWith(u'.'), qPrintable(file)); // no temporary file left
        // With the name free, the file found above is all there is to check; what follows is about
        // the numbered name.
        if (!taken) return;
        QFile there(QDir(out).filePath(name));
        QVERIFY(there.open(QIODevice::ReadOnly));
        QCOMPARE(there.readAll(), QByteArray("taken"));
        // The number goes before the extension; the name gives up only the
        // whole letters it must to fit.
        const QString ending = "-1." + extension;
        const QStringList numbered =
            made.filter(QRegularExpression(QRegularExpression::escape(ending) + "$"));
        QVERIFY2(numbered.size() == 1, qPrintable(made.join('\n')));
        const QString given = numbered.first();
        // The stem is the full name without its extension, page number included. What stands
        // before "-1" in the given name has to be a beginning of it, so it was shortened at its
        // end and nowhere else.
        const QString stem = name.chopped(extension.size() + 1);
        QVERIFY2(stem.startsWith(given.chopped(ending.size())), qPrintable(given));
        const qsizetype givenBytes = given.toUtf8().size();
        // "-1" adds two bytes, so 242 becomes 244, while 254 and 255 stop at 255. With two-byte
        // letters one byte may stay unused: a stem of 250 bytes that has to shrink to 249 loses a
        // whole letter, comes to 248 and gives a name of 254.
        const qsizetype most = qMin<qsizetype>(bytes + 2, 255);
        QVERIFY2(givenBytes <= most && givenBytes >= most - (wide ? 1 : 0),
                 qPrintable(QString::number(givenBytes)));
    }

    // A disk that takes no more gives its own reason, whatever the format.
    void aFullDiskGivesItsOwnReason_data()
    {
        QTest::addColumn<QString>("exporter");
        const QStringList exporters = everyExport() << QStringLiteral("template file");
        for (const QString& exporter : exporters)
            QTest::newRow(qPrintable(exporter)) << exporter;
    }

    void aFullDiskGivesItsOwnReason()
    {
        QFETCH(QString, exporter);
        QTemporaryDir dir;
        // Made before the limit is set, since these files would run into it themselves.
        const AlbumAssetMap assets = noisePhotographs(dir.path(), 3, QSize(480, 360));
        const Album document = pagesFor(exporter, 3, QSizeF(40, 30), 300);
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        Outcome outcome;
        // Too little for any page's picture, which Qt's writers hand over in pieces.
        withFileSizeLimitInProcess(5000, [&] {
            if (exporter == u"template file") {
                // 6000 bytes are enough to pass the limit of 5000.
                const Status saved =
                    files::saveNew(QDir(out).filePath("Trip.brevotemplate"), QByteArray(6000, ' '));
                if (!saved.ok) outcome.errors << saved.message;
            } else {
                outcome = exportWith(exporter, document, assets, out, QStringLiteral("Trip"));
            }
            return QString();
        });
        QVERIFY(!outcome.errors.isEmpty());
        QVERIFY2(outcome.errors[0].endsWith(QStringLiteral(": File too large.")),
                 qPrintable(outcome.errors[0]));
        // Neither a partly written picture nor a temporary file may stay behind after the failure.
        QCOMPARE(entries(out), QStringList());
    }

    // Slides painted several at once are the one-thread export's, picture for
    // picture, and a panorama across slides is cut where it was.
    void slidesPaintedAtOnceAreTheOneThreadSlides_data()
    {
        QTest::addColumn<QString>("exporter");
        // A ZIP takes the same pictures, beside the time it was written.
        for (const char* exporter : {"carousel jpg", "carousel png", "collage jpg"})
            QTest::newRow(exporter) << exporter;
    }

    void slidesPaintedAtOnceAreTheOneThreadSlides()
    {
        QFETCH(QString, exporter);
        QTemporaryDir dir;
        const int slides = 6;
        const AlbumAssetMap assets = noisePhotographs(dir.path(), slides, QSize(120, 90));
        Album document = pagesFor(exporter, slides, QSizeF(40, 30), 72);
        if (exporter.startsWith(u"carousel"))
            document.spreads[0].layers << frame(QRectF(30, 5, 60, 20), QStringLiteral("m2"));
        std::atomic<bool> cancel{false};
        // Exports with the given number of workers and returns the names and the bytes of the
        // files. Each number gets its own folder; in a shared one, the second export would have to
        // number its files.
        const auto pictures = [&](int workers) {
            SocialExportOptions o;
            o.folder = dir.filePath(QStringLiteral("out-%1").arg(workers));
            o.format = exporter.endsWith(u"png") ? QStringLiteral("png") : QStringLiteral("jpg");
            o.workers = workers;
            const SocialExportSummary summary = socialexport::run(document, assets, o, cancel, {});
            // QVERIFY leaves a function with a plain return, which a lambda that returns a pair
            // cannot do. A failed export is printed here and then caught by the count of names
            // below.
            if (!summary.errors.isEmpty()) qWarning() << summary.errors;
            QList<QByteArray> bytes;
            for (const QString& path : summary.files)
                bytes << test::readFile(path);
            return std::make_pair(summary.names, bytes);
        };
        const auto one = pictures(1);
        const auto many = pictures(4);
        QCOMPARE(one.first.size(), exporter.startsWith(u"collage") ? 1 : slides);
        // The names have to match in order as well, so slides that finish out of turn must still
        // be listed by their place.
        QCOMPARE(many.first, one.first);
        QCOMPARE(many.second.size(), one.second.size());
        for (qsizetype i = 0; i < one.second.size(); ++i) {
            QVERIFY(!one.second[i].isEmpty());
            QVERIFY2(many.second[i] == one.second[i], qPrintable(one.first.value(i)));
        }
    }

    // The count shown climbs with the slides: none is begun more than four
    // ahead of it, so slides finish one after another, not all at the end.
    void theCountFollowsTheSlidesFinished_data()
    {
        QTest::addColumn<QString>("exporter");
        for (const char* exporter : {"carousel jpg", "carousel png", "carousel zip"})
            QTest::newRow(exporter) << exporter;
    }

    void theCountFollowsTheSlidesFinished()
    {
        QFETCH(QString, exporter);
        QTemporaryDir dir;
        const int slides = 8;
        const AlbumAssetMap assets = noisePhotographs(dir.path(), slides, QSize(120, 90));
        const Album document = pagesFor(exporter, slides, QSizeF(40, 30), 72);
        // Set by the progress call and read where slides begin, possibly on another thread, hence
        // atomic.
        std::atomic<int> told{0};
        QList<int> shown; // the count when each slide was begun
        std::mutex guard;
        socialexport::setBeforePaint([&](int slide) {
            // Slides may begin on several threads at once, and a QList does not allow appending
            // from more than one at a time.
            const std::lock_guard lock(guard);
            // Slides count from 0. The fifth, number 4, may begin while nothing is reported yet,
            // as 4 - 0 = 4; number 5 has to wait until the count shows at least 1.
            shown.append(slide - told.load());
        });
        SocialExportOptions o;
        o.folder = dir.filePath("out");
        o.format = exporter.endsWith(u"png") ? QStringLiteral("png") : QStringLiteral("jpg");
        o.archive = exporter.endsWith(u"zip");
        QList<int> counts;
        std::atomic<bool> cancel{false};
        const SocialExportSummary summary =
            socialexport::run(document, assets, o, cancel, [&](int done, int total) {
                // Inside a lambda a failing QCOMPARE leaves just the lambda, but it still marks
                // the test as failed.
                QCOMPARE(total, slides);
                counts.append(done);
                told.store(done);
            });
        // Cleared before the checks, since a failing one leaves the function, and the hook refers
        // to variables that end with it.
        socialexport::setBeforePaint({});
        QVERIFY2(summary.errors.isEmpty(), qPrintable(summary.errors.join('\n')));
        // Each count from 1 to 8 comes once and in order, even when slides finish painting in
        // another order.
        QCOMPARE(counts, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(shown.size(), slides);
        for (int ahead : shown)
            QVERIFY2(ahead <= 4, qPrintable(QString::number(ahead)));
    }

    // Names from a document's name are visible, whole and distinct: no hidden
    // file, no control character to cut a name short, one entry for each slide.
    void namesAreVisibleAndWhole_data()
    {
        QTest::addColumn<QString>("exporter");
        QTest::addColumn<QString>("name");
        const QList<QPair<const char*, QString>> names = {
            {"two dots", ".."},
            {"one dot", "."},
            {"three dots", "..."},
            {"leading dot", ".Trip"},
            {"NUL", QStringLiteral("nul") + QChar(0) + QStringLiteral("x")},
            {"only a NUL", QString(QChar(0))},
            {"line break", "a\nb"}};
        for (const QString& exporter : everyExport())
            for (const auto& [tag, name] : names)
                QTest::addRow("%s, %s", qPrintable(exporter), tag) << exporter << name;
    }

    void namesAreVisibleAndWhole()
    {
        QFETCH(QString, exporter);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        const Album document = pagesFor(exporter, 2, QSizeF(20, 15), 72);
        const QString format = exporter.section(u' ', 1);
        const int pages = exporter.startsWith(u"collage") ? 1 : 2;
        QStringList entryNames;
        // Runs the social export directly instead of through exportWith, because the outcome there
        // does not hold the names of the entries, and in a ZIP those show nowhere else.
        if (exporter.startsWith(u"carousel") || exporter.startsWith(u"collage")) {
            // As the carousel's own export names it.
            SocialExportOptions o;
            o.folder = out;
            o.format = format == u"zip" ? QStringLiteral("jpg") : format;
            o.archive = format == u"zip";
            o.baseName = SocialController::exportBaseName(name);
            std::atomic<bool> cancel{false};
            const SocialExportSummary s = socialexport::run(document, {}, o, cancel, {});
            QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors.join('\n')));
            QCOMPARE(s.written, pages);
            entryNames = s.names;
        } else {
            // Names go through the function that turns an album's name into a file name, since the
            // raw ones include dots alone and control characters.
            const QString base = exporter.startsWith(u"album") || exporter.startsWith(u"print")
                                     ? exportfiles::fromAlbumName(name)
                                     : name;
            const Outcome outcome = exportWith(exporter, document, {}, out, base);
            QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.join('\n')));
            QCOMPARE(outcome.written, pages);
        }
        const QStringList made = entries(out);
        const bool one = format.startsWith(u"pdf") || format == u"zip" || pages == 1;
        // A print export writes one report beside its pages, so "print jpg" with two pages makes
        // three files and "print pdf" makes two.
        const int reports = exporter.startsWith(u"print") ? 1 : 0;
        QCOMPARE(made.size(), (one ? 1 : pages) + reports);
        const QString extension = format == u"pdf-print" ? "pdf" : format;
        // Entries of a ZIP are checked together with the files in the folder, as they become files
        // once unpacked.
        for (const QString& file : made + entryNames) {
            QVERIFY2(!file.startsWith(u'.'), qPrintable(file));
            QVERIFY2(std::none_of(file.cbegin(), file.cend(),
                                  [](QChar c) { return c.category() == QChar::Other_Control; }),
                     qPrintable(file));
        }
        // The report has another extension, so this counts the pages alone.
        QCOMPARE(made.filter(QRegularExpression("\\." + extension + "$")).size(), one ? 1 : pages);
        if (format == u"zip") {
            QCOMPARE(entryNames.size(), pages);
            // A set drops doubles, so the sizes agree only if no two slides share an entry name.
            QCOMPARE(QSet<QString>(entryNames.cbegin(), entryNames.cend()).size(), pages);
        }
    }

    void sliceCutsEqualStrips_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pieces");
        QTest::newRow("3240 / 3") << 3240 << 3 << 3;
        // 3241 does not divide by 3, and then there are no strips at all rather than uneven ones.
        // Asking for 0 pieces gives an empty list too.
        QTest::newRow("3241 / 3") << 3241 << 3 << 0;
        QTest::newRow("0 pieces") << 3240 << 0 << 0;
    }

    void sliceCutsEqualStrips()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(int, pieces);
        QImage picture(width, 4, QImage::Format_RGB32);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < 4; ++y)
                picture.setPixel(x, y, qRgb(x % 256, x / 256, 0));
        const QList<QImage> strips = socialexport::slice(picture, count);
        QCOMPARE(strips.size(), pieces);
        // Runs only when there are strips, so the row with a count of 0 does not reach the
        // division. For 3240 in 3 pieces the strips start at 0, 1080 and 2160.
        for (int i = 0; i < strips.size(); ++i) {
            QCOMPARE(strips[i].size(), QSize(width / count, 4));
            QCOMPARE(strips[i], picture.copy(i * width / count, 0, width / count, 4));
        }
    }
};

// The class with Q_OBJECT is declared in a source file, so the code moc makes for it has to be
// included after the class, as the next line does; without it the meta-object would be undefined
// when linking.
BREVO_TEST_MAIN(TstSocialExport)
#include "tst_social_export.moc"
