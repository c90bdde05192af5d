/*
 * Checks the small value types and conversions the rest of the program builds on, without opening
 * a project. Most tests are tables: a _data function lists inputs with expected results, and the
 * function of the same name runs once per row. The subjects run from ids, times, units and file
 * kinds through memory limits to the album document, where the emphasis is on what damaged or
 * out-of-range input turns into. The last tests start real threads and check how background work
 * delivers its result. Time zone, locale and environment are shared by the process, so tests that
 * change them affect what runs later unless they put them back.
 */
#include "album.h"
#include "backgroundrun.h"
#include "backgroundthreads.h"
#include "formats.h"
#include "foundation.h"
#include "jsonwrite.h"
#include "records.h"
#include "skips.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThreadPool>
#include <QVariant>

#include <atomic>
#include <cmath>
#include <ctime>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace brevo;

namespace {
// JSON fixtures are written with single quotes to stay readable.
QByteArray j(const char* text)
{
    // Every single quote becomes a double one, so a fixture cannot contain an apostrophe as text.
    return QByteArray(text).replace('\'', '"');
}
} // namespace

// The slots run in the order of their declaration. initTestCase and cleanup are names Qt Test
// knows: the first runs once before the tests, the second after each test function and each data
// row.
class ValuesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone away from UTC makes isoTimes() meaningful; on a machine set to UTC, a forgotten
        // conversion would go unnoticed. tzset makes the C library take up the changed variable.
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
    }
    // Drops the pretended memory size even when a test stopped early at a failed check, so it
    // cannot leak into the next one.
    void cleanup() { memory::setPhysicalOverride(0); }

    void ids()
    {
        const QString a = newId();
        // The pattern demands a random (version 4) UUID in lower case without braces. The 4 that
        // opens the third group is the version digit.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(a)
                    .hasMatch());
        QVERIFY(a != newId());
    }

    void isoTimes()
    {
        // In early March Berlin is one hour ahead of UTC, so 10:07:03.045 there must be written as
        // 09:07:03.045Z, with the milliseconds kept to three digits.
        const QDateTime local(QDate(2024, 3, 5), QTime(10, 7, 3, 45), Qt::LocalTime);
        QCOMPARE(toIso(local), QStringLiteral("2024-03-05T09:07:03.045Z"));
        const QDateTime back = fromIso(toIso(local));
        // Compared as milliseconds since the epoch, because the two values name the same instant
        // in different time zones.
        QCOMPARE(back.toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
        QCOMPARE(back.timeSpec(), Qt::UTC);
        // No zone designator: the clock time is read as UTC.
        QCOMPARE(toIso(fromIso(QStringLiteral("2024-03-05T09:07:03.045"))),
                 QStringLiteral("2024-03-05T09:07:03.045Z"));
        QVERIFY(!fromIso(QStringLiteral("yesterday")).isValid());
        // An invalid time becomes an empty string, and unreadable text becomes an invalid time, so
        // a missing time stays missing in both directions.
        QCOMPARE(toIso(QDateTime()), QString());
    }

    // Percent escapes are decoded for file URLs alone. The scheme is matched exactly, so an
    // upper-case one counts as a plain path and comes back unchanged.
    void localPaths_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("escaped blank") << "file:///home/a/My%20Photos/x.jpg" << "/home/a/My Photos/x.jpg";
        QTest::newRow("plain path") << "/home/a/x.jpg" << "/home/a/x.jpg";
        QTest::newRow("upper-case scheme") << "FILE:///home/a/x.jpg" << "FILE:///home/a/x.jpg";
    }
    void localPaths()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(toLocalPath(input), expected);
    }

    void humanSizes()
    {
        // The C locale fixes the decimal point; under a German one the text would read "1,5". The
        // setting stays in force for the tests that follow.
        QLocale::setDefault(QLocale::c());
        // The unit steps by 1024: 1536 / 1024 = 1.5.
        QCOMPARE(humanSize(1536), QStringLiteral("1.5 kB"));
        QVERIFY(humanSize(512).startsWith(QStringLiteral("512 ")));
    }

    // Case and surrounding blanks do not matter. Unknown text such as "pt", and empty text too,
    // falls back to inches instead of failing.
    void units_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("unit");
        QTest::newRow("MM with blanks") << " MM " << int(Unit::Mm);
        QTest::newRow("cm") << "cm" << int(Unit::Cm);
        QTest::newRow("PX") << "PX" << int(Unit::Px);
        QTest::newRow("inch") << "inch" << int(Unit::In);
        QTest::newRow("pt") << "pt" << int(Unit::In);
        QTest::newRow("empty") << "" << int(Unit::In);
    }
    void units()
    {
        QFETCH(QString, text);
        QFETCH(int, unit);
        QCOMPARE(int(unitFromString(text)), unit);
        // Whatever spelling was read, writing the unit and reading it again must give the same
        // unit, or a stored setting would drift.
        QCOMPARE(unitFromString(unitToString(Unit(unit))), Unit(unit));
    }

    void conversions()
    {
        // A number outside the enumeration is written as inches, matching the fallback for
        // reading. The conversion further down treats such a unit differently and returns the
        // value unchanged.
        QCOMPARE(unitToString(Unit(7)), QStringLiteral("in"));
        // 300 pixels at 300 dpi make one inch, which is 25.4 mm.
        QCOMPARE(toMillimeters(300, Unit::Px, 300), 25.4);
        // Pixels need a resolution. Zero or less yields 0 instead of a division by zero, while the
        // other units ignore the dpi, as the centimetre line shows.
        QCOMPARE(toMillimeters(300, Unit::Px, 0), 0.0);
        QCOMPARE(fromMillimeters(25.4, Unit::Px, -1), 0.0);
        QCOMPARE(toMillimeters(2, Unit::Cm, 0), 20.0);
        QCOMPARE(fromMillimeters(50.8, Unit::In, 0), 2.0);
        QCOMPARE(fromMillimeters(25.4, Unit::Px, 300), 300.0);
        QCOMPARE(toMillimeters(7, Unit(9), 300), 7.0);
        QCOMPARE(millimetersToPixels(25.4, 300), 300);
        // 0.0846667 mm is about a three-hundredth of an inch, so at 300 dpi it comes to one pixel.
        QCOMPARE(millimetersToPixels(0.0846667, 300), 1);
        QCOMPARE(millimetersToPixels(25.4, 0), 0);
        QCOMPARE(millimetersToPixels(25.4 / 600, 300), 1); // half a pixel rounds up
    }

    // Sizes count in powers of 1024. From 10 GB upwards the decimal is dropped, but the choice is
    // made before rounding: 9.96 is below 10, keeps its decimal and shows as 10.0.
    void memoryTexts_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 GiB") << (1ull << 30) << "1.0 GB";
        QTest::newRow("10 GiB") << (10ull << 30) << "10 GB";
        QTest::newRow("9.96 GiB") << quint64(9.96 * double(1ull << 30)) << "10.0 GB";
        QTest::newRow("512 MiB") << (512ull << 20) << "512 MB";
        QTest::newRow("0") << quint64(0) << "0 MB";
    }
    void memoryTexts()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(memory::describe(bytes), text);
    }

    void memoryRefusal()
    {
        QVERIFY(memory::physical() > 0);
        // With 16 GiB pretended, a share of 0.5 allows 8589934592 bytes. Exactly that much passes
        // with an empty text, and one byte more is refused.
        memory::setPhysicalOverride(16ull << 30);
        QCOMPARE(memory::refusal(8589934592ull, QStringLiteral("This export"), 0.5), QString());
        const QString text = memory::refusal(8589934593ull, QStringLiteral("This export"), 0.5);
        QCOMPARE(text, QStringLiteral("This export would need about 8.0 GB of memory, and this computer "
                                      "has 16 GB. Lower the resolution (dpi), choose a smaller sheet, or "
                                      "export on a computer with more memory."));
    }

    // The user's own tunables survive the restart, one the user set decides,
    // and the started program gives back exactly what the user had.
    void hugePageTunables_data()
    {
        // An empty second column means that no restart is wanted, because the user has already set
        // the huge page tunable, whether to 0 or to 2.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("restarted");
        QTest::newRow("none") << QByteArray() << QByteArray("glibc.malloc.hugetlb=1");
        // The list is separated by colons, and the new entry goes to the end so that the user's
        // own entries stay in front as they were.
        QTest::newRow("others") << QByteArray("glibc.malloc.check=3")
                                << QByteArray("glibc.malloc.check=3:glibc.malloc.hugetlb=1");
        QTest::newRow("user says no") << QByteArray("glibc.malloc.hugetlb=0") << QByteArray();
        QTest::newRow("user says yes") << QByteArray("glibc.malloc.hugetlb=2") << QByteArray();
    }
    void hugePageTunables()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, restarted);
        QCOMPARE(memory::withHugePages(before), restarted);
        // Where the user has decided there is no restarted program to imitate, so the rest applies
        // just to the first two rows.
        if (restarted.isEmpty()) return;
        // The real variable is kept because the call below changes the environment of the test
        // process itself.
        const QByteArray saved = qgetenv("GLIBC_TUNABLES");
        // As the restarted program finds its environment; it never starts again.
        qputenv("BREVO_TUNABLES_BEFORE", before);
        qputenv("GLIBC_TUNABLES", restarted);
        // The variable set above marks this process as the restarted one. The call therefore
        // returns after restoring the environment, and no argument list is needed.
        QVERIFY(memory::restartWithHugePages(nullptr));
        // The results are read into locals and the environment restored before they are checked,
        // since a failing QVERIFY or QCOMPARE returns at once and would skip the restoring.
        const bool set = qEnvironmentVariableIsSet("GLIBC_TUNABLES");
        const QByteArray now = qgetenv("GLIBC_TUNABLES");
        // A null array means the variable was not set, which differs from set but empty; restoring
        // has to keep the two apart.
        if (saved.isNull())
            qunsetenv("GLIBC_TUNABLES");
        else
            qputenv("GLIBC_TUNABLES", saved);
        QVERIFY(!qEnvironmentVariableIsSet("BREVO_TUNABLES_BEFORE"));
        // A user who had no tunables must find the variable gone, not present and empty.
        QCOMPARE(set, !before.isEmpty());
        QCOMPARE(now, before);
    }

    // The text after the last dot decides, in either case: "archive.tar.dng" is raw while
    // "photo.cr2.jpg" is not. A name without a dot has no extension, even if it reads RAW.
    void rawFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("raw");
        QTest::newRow("upper CR2") << "/a/IMG_0001.CR2" << true;
        QTest::newRow("tar.dng") << "archive.tar.dng" << true;
        QTest::newRow("cr2.jpg") << "photo.cr2.jpg" << false;
        QTest::newRow("no dot") << "RAW" << false;
    }
    void rawFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, raw);
        QCOMPARE(filekinds::isRawFile(path), raw);
    }

    void kinds_data()
    {
        // Extensions come without a dot and in any case. One the program does not handle, such as
        // gif, gives no kind at all instead of a default.
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("kind"); // -1 none
        QTest::newRow("JPG") << "JPG" << int(PhotoKind::Raster);
        QTest::newRow("png") << "png" << int(PhotoKind::Raster);
        QTest::newRow("tiff") << "tiff" << int(PhotoKind::Raster);
        QTest::newRow("Nef") << "Nef" << int(PhotoKind::Raw);
        QTest::newRow("gif") << "gif" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void kinds()
    {
        QFETCH(QString, ext);
        QFETCH(int, kind);
        const auto k = formats::kindForExtension(ext);
        // The result is optional, and -1 stands for its empty state because no kind may use that
        // number here.
        QCOMPARE(k ? int(*k) : -1, kind);
    }

    void dialogFilter()
    {
        const QStringList filters = formats::dialogNameFilters();
        QCOMPARE(filters.size(), 1);
        // HEIC/HEIF reading is built in, so every candidate is supported.
        QCOMPARE(filters.first(),
                 QStringLiteral("Photographs (*.jpg *.jpeg *.png *.tif *.tiff *.bmp *.heic *.heif "
                                "*.dng *.cr2 *.cr3 *.nef *.nrw *.arw *.srf *.sr2 *.raf *.rw2 *.orf "
                                "*.pef *.srw *.3fr *.iiq *.erf *.mrw *.x3f *.rwl)"));
        // The nineteen are the entries from dng to rwl in the filter above; the eight before them
        // are ordinary image formats. A new raw format changes both expectations.
        QCOMPARE(formats::rawExtensions().size(), 19);
        // The image plug-in has to be present at run time too. A filter that offers HEIC without a
        // reader would lead to files that cannot be opened.
        QVERIFY(QImageReader::supportedImageFormats().contains("heic"));
        QVERIFY(QImageReader::supportedImageFormats().contains("heif"));
        QCOMPARE(formats::kindForExtension(QStringLiteral("HEIC")), PhotoKind::Raster);
        QCOMPARE(formats::kindForExtension(QStringLiteral("heif")), PhotoKind::Raster);
    }

    void recordTexts()
    {
        QCOMPARE(storageModeFromText(QStringLiteral("managed")), StorageMode::Managed);
        // Stored texts are matched exactly. "Managed" is not "managed" and falls back to
        // Referenced, just as "RAW" in the next line falls back to Raster.
        QCOMPARE(storageModeFromText(QStringLiteral("Managed")), StorageMode::Referenced);
        QCOMPARE(photoKindFromText(QStringLiteral("RAW")), PhotoKind::Raster);
        QCOMPARE(photoKindToText(PhotoKind::Raw), QStringLiteral("raw"));
        // Byte counts are whole numbers, and JSON numbers are doubles, so a fraction is cut off:
        // 12.9 reads as 12.
        const auto files = exportFilesFromJson(j("[{'bytes':12.9,'h':2,'name':'a.jpg','path':'/x/a.jpg','w':3}]"));
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].bytes, 12);
        // Keys come out in alphabetical order whatever the order of the fields, so equal lists
        // give equal bytes.
        QCOMPARE(exportFilesToJson({{QStringLiteral("a.jpg"), QStringLiteral("/x/a.jpg"), 12, 3, 2}}),
                 (j("[{'bytes':12,'h':2,'name':'a.jpg','path':'/x/a.jpg','w':3}]")));
    }

    void compactJson()
    {
        // The keys go in as z, a, m and must come out sorted. Whole numbers lose their decimal
        // point, so 50.0 is written as 50, and quotes and line breaks are escaped.
        QJsonObject o;
        o.insert(QStringLiteral("z"), 50.0);
        o.insert(QStringLiteral("a"), 0.1);
        o.insert(QStringLiteral("m"), QJsonArray{1.5, QStringLiteral("q\"\n"), true});
        QCOMPARE(json::compact(o), QByteArray("{\"a\":0.1,\"m\":[1.5,\"q\\\"\\n\",true],\"z\":50}"));
        // A third has no exact decimal form, so it shows whether enough digits are written to get
        // the identical double back.
        const double third = 1.0 / 3.0;
        const QByteArray t = json::compact(QJsonArray{third});
        QCOMPARE(QJsonDocument::fromJson(t).array().at(0).toDouble(), third);
    }

    // ---- album document model ----

    void layerDefaults()
    {
        // An object with nothing but an id must yield a complete layer. These defaults are part of
        // the file format: toJson leaves out many values equal to them, so changing one would
        // alter stored albums.
        const AlbumLayer l = AlbumLayer::fromJson(QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}});
        QCOMPARE(l.kind, AlbumLayer::Frame);
        QCOMPARE(l.rect, QRectF(0, 0, 50, 50));
        QCOMPARE(l.opacity, 1.0);
        QCOMPARE(l.imageScale, 1.0);
        QCOMPARE(l.borderColor, QStringLiteral("#ffffff"));
        QCOMPARE(l.fontSize, 18.0);
        QCOMPARE(l.color, QStringLiteral("#222222"));
        QCOMPARE(l.align, QStringLiteral("left"));
        QCOMPARE(l.shape, QStringLiteral("rect"));
        QCOMPARE(l.fill, QStringLiteral("#d8d4cc"));
    }

    void layerClamping_data()
    {
        // Each row gives a layer's JSON, the member to look at and its value after reading. Values
        // out of range are pulled to the nearest limit; values of the wrong type or length fall
        // back to the default or to 0.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariant>("expected");
        // Width and height are at least 1, so that a layer can still be seen and grasped: 0.5 and
        // 0 both become 1.
        QTest::newRow("rect small") << (j("{'rect':[10,20,0.5,0]}")) << "rect" << QVariant(QRectF(10, 20, 1, 1));
        QTest::newRow("rect three") << (j("{'rect':[10,20,30]}")) << "rect" << QVariant(QRectF(0, 0, 50, 50));
        // Texts inside a rectangle of four count as 0 and are then limited: x becomes 0, and the
        // width goes from 0 to 1. A list of three, in contrast, is discarded whole for the
        // default.
        QTest::newRow("rect strings") << (j("{'rect':['a',5,'b',8]}")) << "rect" << QVariant(QRectF(0, 5, 1, 8));
        // Whole turns are removed and the sign is kept: 450 - 360 = 90 and -370 + 360 = -10, not
        // 350.
        QTest::newRow("rotation 450") << (j("{'rotation':450}")) << "rotation" << QVariant(90.0);
        QTest::newRow("rotation -370") << (j("{'rotation':-370}")) << "rotation" << QVariant(-10.0);
        QTest::newRow("rotation 720") << (j("{'rotation':720}")) << "rotation" << QVariant(0.0);
        QTest::newRow("opacity 1.5") << (j("{'opacity':1.5}")) << "opacity" << QVariant(1.0);
        QTest::newRow("opacity -2") << (j("{'opacity':-2}")) << "opacity" << QVariant(0.0);
        // A text is not converted, even if it holds a number. The default of 1 applies, which
        // keeps the layer visible where 0 would hide it.
        QTest::newRow("opacity text") << (j("{'opacity':'0.5'}")) << "opacity" << QVariant(1.0);
        // The scale stays between 1 and 10.
        QTest::newRow("scale 0.5") << (j("{'imageScale':0.5}")) << "imageScale" << QVariant(1.0);
        QTest::newRow("scale 20") << (j("{'imageScale':20}")) << "imageScale" << QVariant(10.0);
        QTest::newRow("angle 60") << (j("{'imageAngle':60}")) << "imageAngle" << QVariant(45.0);
        // Each coordinate is limited on its own: 2 becomes 1 while -0.5 stays.
        QTest::newRow("offset") << (j("{'imageOffset':[2,-0.5]}")) << "imageOffset" << QVariant(QPointF(1, -0.5));
        QTest::newRow("offset three") << (j("{'imageOffset':[0.2,0.2,0.2]}")) << "imageOffset" << QVariant(QPointF(0, 0));
        QTest::newRow("font 0") << (j("{'fontSize':0}")) << "fontSize" << QVariant(1.0);
        QTest::newRow("font 5000") << (j("{'fontSize':5000}")) << "fontSize" << QVariant(2000.0);
        QTest::newRow("corner -3") << (j("{'cornerRadius':-3}")) << "cornerRadius" << QVariant(0.0);
        // Type names are matched exactly, so "Text" with a capital is unknown and reads as a
        // frame.
        QTest::newRow("type Text") << (j("{'type':'Text'}")) << "kind" << QVariant(int(AlbumLayer::Frame));
        QTest::newRow("type shape") << (j("{'type':'shape'}")) << "kind" << QVariant(int(AlbumLayer::Shape));
        QTest::newRow("align justify") << (j("{'align':'justify'}")) << "align" << QVariant(QStringLiteral("left"));
        QTest::newRow("align center") << (j("{'align':'center'}")) << "align" << QVariant(QStringLiteral("center"));
        QTest::newRow("shape circle") << (j("{'shape':'circle'}")) << "shape" << QVariant(QStringLiteral("rect"));
        QTest::newRow("bold string") << (j("{'bold':'true'}")) << "bold" << QVariant(false);
    }
    void layerClamping()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, member);
        QFETCH(QVariant, expected);
        const AlbumLayer l = AlbumLayer::fromJson(QJsonDocument::fromJson(json).object());
        // Collects the members under the names used in the rows, so one test body serves members
        // of different types. A row for another member needs an entry here.
        const QHash<QString, QVariant> values{
            {QStringLiteral("rect"), l.rect},           {QStringLiteral("rotation"), l.rotation},
            {QStringLiteral("opacity"), l.opacity},     {QStringLiteral("imageScale"), l.imageScale},
            {QStringLiteral("imageAngle"), l.imageAngle}, {QStringLiteral("imageOffset"), l.imageOffset},
            {QStringLiteral("fontSize"), l.fontSize},   {QStringLiteral("cornerRadius"), l.cornerRadius},
            {QStringLiteral("kind"), int(l.kind)},      {QStringLiteral("align"), l.align},
            {QStringLiteral("shape"), l.shape},         {QStringLiteral("bold"), l.bold},
        };
        // A misspelled name would otherwise yield an invalid value and a confusing comparison.
        QVERIFY(values.contains(member));
        QCOMPARE(values.value(member), expected);
    }

    void layerStoredKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("keys");
        // Lists what a layer with default values writes. The keys shown are stored regardless of
        // their value and depend on the kind; rotation, opacity and the like are left out while
        // they hold their defaults.
        QTest::newRow("frame") << int(AlbumLayer::Frame) << QStringList{"borderColor", "id", "rect", "type"};
        QTest::newRow("text") << int(AlbumLayer::Text)
                              << QStringList{"align", "color", "fontSize", "id", "rect", "text", "type"};
        QTest::newRow("shape") << int(AlbumLayer::Shape)
                               << QStringList{"borderColor", "fill", "id", "rect", "shape", "type"};
    }
    void layerStoredKeys()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, keys);
        AlbumLayer l;
        l.kind = AlbumLayer::Kind(kind);
        QCOMPARE(l.toJson().keys(), keys);
    }

    void layerRoundTrip()
    {
        // Each field a frame stores gets a value other than its default, because a field lost in
        // writing would otherwise come back looking right.
        AlbumLayer frame;
        frame.id = QStringLiteral("f");
        frame.rect = QRectF(1.5, 2, 30, 40);
        frame.rotation = -12.5;
        frame.opacity = 0.25;
        frame.asset = QStringLiteral("asset-1");
        frame.imageScale = 2;
        frame.imageOffset = QPointF(0.5, -1);
        frame.imageAngle = 10;
        frame.cornerRadius = 4;
        frame.borderWidth = 1;
        frame.borderColor = QStringLiteral("#000000");
        QCOMPARE(AlbumLayer::fromJson(frame.toJson()), frame);

        // The copy still carries the frame's asset and corner radius. Text layers do not store
        // them, so they must be back at their defaults after reading.
        AlbumLayer text = frame;
        text.kind = AlbumLayer::Text;
        text.text = QStringLiteral("Hello");
        text.bold = true;
        const AlbumLayer back = AlbumLayer::fromJson(text.toJson());
        QCOMPARE(back.cornerRadius, 0.0); // not stored for text layers
        QCOMPARE(back.asset, QString());
        QVERIFY(back.bold);
        QCOMPARE(back.text, QStringLiteral("Hello"));
    }

    void spreadDocument()
    {
        AlbumSpread s;
        s.id = QStringLiteral("s1");
        s.background = QStringLiteral("#101010");
        AlbumLayer l;
        l.id = QStringLiteral("a");
        l.rect = QRectF(0, 0, 50, 50);
        s.layers = {l};
        // Compares the exact bytes. The spread's id is not among them, which is why fromBytes
        // takes it as a separate argument.
        QCOMPARE(s.toBytes(),
                 (j("{'background':'#101010','layers':[{'borderColor':'#ffffff','id':'a','rect':[0,0,50,50],'type':'frame'}],'v':1}")));
        bool ok = false;
        QCOMPARE(AlbumSpread::fromBytes(QStringLiteral("s1"), s.toBytes(), &ok), s);
        QVERIFY(ok);

        // Four entries, one survivor: the first "x" stays, the second repeats its id, the third
        // has no id and the 7 is not an object. Dropping them does not make the document
        // unreadable, so ok stays true.
        const QByteArray dupes =
            j("{'v':1,'layers':[{'id':'x','rect':[1,1,5,5]},{'id':'x','rect':[2,2,5,5]},{'rect':[3,3,5,5]},7]}");
        const AlbumSpread d = AlbumSpread::fromBytes(QStringLiteral("s2"), dupes, &ok);
        QVERIFY(ok);
        QCOMPARE(d.layers.size(), 1);
        QCOMPARE(d.layers[0].rect.x(), 1.0);
        QCOMPARE(d.indexOf(QStringLiteral("x")), 0);
        QCOMPARE(d.indexOf(QStringLiteral("nope")), -1);
        QCOMPARE(AlbumSpread().indexOf(QString()), -1);
    }

    // What a relayout remembers goes into the spread's document and comes back
    // whole; a document of an older file, without it, reads as before.
    void layoutMemoryGoesWithTheSpread()
    {
        AlbumSpread s;
        s.id = QStringLiteral("s1");
        LayoutMemory::Layout laid;
        laid.facing = true;
        // Thirds are used here and in a frame below because they need all digits of a double; a
        // shortened number would make the spread read back differ from the original.
        laid.aspect = 2.0 / 3.0;
        laid.templateId = QStringLiteral("builtin:two");
        laid.frames = {{QStringLiteral("p1"), QRectF(0.1, 0.2, 0.3, 1.0 / 3.0)},
                       {QString(), QRectF(0.5, 0.2, 0.3, 0.4)}};
        // This entry has each of its fields filled, including negative and small numbers, to show
        // that none is lost on the way.
        LayoutMemory::Beside beside;
        beside.layerId = QStringLiteral("t1");
        beside.known = true;
        beside.asset = QStringLiteral("p1");
        beside.side = 2;
        beside.gap = 0.0125;
        beside.along = -0.25;
        beside.origin = QRectF(0.7, 0.1, 0.2, 0.05);
        beside.placed = QRectF(0.71, 0.1, 0.2, 0.05);
        // The counterpart leaves known, asset, side, gap and along at their defaults, so the
        // absence of a neighbour has to survive as well.
        LayoutMemory::Beside free;
        free.layerId = QStringLiteral("t2");
        free.origin = QRectF(0.1, 0.8, 0.2, 0.05);
        free.placed = free.origin;
        s.layoutMemory.layouts = {laid};
        s.layoutMemory.besides = {beside, free};
        bool ok = false;
        const AlbumSpread back = AlbumSpread::fromBytes(QStringLiteral("s1"), s.toBytes(), &ok);
        QVERIFY(ok);
        QVERIFY(back == s);

        AlbumSpread changed = s;
        // A shift of 0.0000001 must count as a difference, so equality of spreads does take the
        // layout memory into account.
        changed.layoutMemory.layouts[0].frames[0].second.moveLeft(0.1000001);
        QVERIFY(!(changed == s));
    }

    void layoutMemoryReadsOnlyWholeEntries_data()
    {
        // The text is spliced in after the layers array, which is why the rows that are not empty
        // begin with a comma.
        QTest::addColumn<QByteArray>("memory");
        QTest::addColumn<int>("layouts");
        QTest::addColumn<int>("besides");
        const QByteArray frame = "{'asset':'p1','rect':[0,0,0.5,0.5]}";
        const QByteArray place = "'origin':[0,0,0.1,0.1],'placed':[0,0,0.1,0.1]";
        QTest::newRow("an older file's") << QByteArray() << 0 << 0;
        QTest::newRow("not an object") << QByteArray(",'layoutMemory':5") << 0 << 0;
        // The complete example against which the other rows are measured. In the document the key
        // is 'beside', while the member is called besides.
        QTest::newRow("whole") << ",'layoutMemory':{'layouts':[{'aspect':1.5,'frames':[" + frame
                                      + "]}],'beside':[{'layer':'t'," + place + "}]}"
                               << 1 << 1;
        // One unusable frame discards its whole layout, since a layout with a frame missing would
        // no longer describe the page it was taken from.
        QTest::newRow("a frame of three numbers")
            << QByteArray(",'layoutMemory':{'layouts':[{'aspect':1.5,'frames':[{'rect':[0,0,1]}]}]}")
            << 0 << 0;
        QTest::newRow("a frame of words")
            << QByteArray(",'layoutMemory':{'layouts':[{'aspect':1.5,'frames':[{'rect':['a',0,1,1]}]}]}")
            << 0 << 0;
        // The frame is sound, but without 'aspect' the layout cannot be matched to a page shape
        // and is dropped.
        QTest::newRow("no page shape")
            << ",'layoutMemory':{'layouts':[{'frames':[" + frame + "]}]}" << 0 << 0;
        QTest::newRow("no layer") << ",'layoutMemory':{'beside':[{" + place + "}]}" << 0 << 0;
        QTest::newRow("no place")
            << QByteArray(",'layoutMemory':{'beside':[{'layer':'t','origin':[0,0,1,1]}]}") << 0 << 0;
    }
    void layoutMemoryReadsOnlyWholeEntries()
    {
        QFETCH(QByteArray, memory);
        QFETCH(int, layouts);
        QFETCH(int, besides);
        bool ok = false;
        // The concatenation completes the document around the row's fragment before j() changes
        // the quotes, so the fragments are written with single quotes as well.
        const AlbumSpread s = AlbumSpread::fromBytes(
            QStringLiteral("s"),
            j(("{'v':1,'layers':[{'id':'a','rect':[1,1,5,5]}]" + memory + "}").constData()), &ok);
        // Damaged memory must not cost the user the spread: the document still reads as good and
        // keeps its layer.
        QVERIFY(ok);
        QCOMPARE(s.layers.size(), 1);
        QCOMPARE(s.layoutMemory.layouts.size(), layouts);
        QCOMPARE(s.layoutMemory.besides.size(), besides);
    }

    void unreadableSpread_data()
    {
        // The version must be the number 1 at the top level of an object. A 2, the text '1', a
        // missing version and an array around the object are all turned down.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("v 2") << (j("{'v':2,'background':'#000000'}"));
        QTest::newRow("v string") << (j("{'v':'1','background':'#000000'}"));
        QTest::newRow("no v") << (j("{'background':'#000000'}"));
        QTest::newRow("array") << (j("[{'v':1}]"));
        QTest::newRow("garbage") << QByteArray("{not json");
    }
    void unreadableSpread()
    {
        QFETCH(QByteArray, bytes);
        // Starts as true, so the function has to clear it and cannot just leave it alone.
        bool ok = true;
        const AlbumSpread s = AlbumSpread::fromBytes(QStringLiteral("id"), bytes, &ok);
        QVERIFY(!ok);
        QCOMPARE(s.id, QStringLiteral("id"));
        // The background in the rows is black, and white must come back: nothing is taken over
        // from a document that was refused, and just the id passed in is kept.
        QCOMPARE(s.background, QStringLiteral("#ffffff"));
        QVERIFY(s.layers.isEmpty());
    }

    void albumEquality()
    {
        Album a;
        a.spreads.append(
            AlbumSpread{QStringLiteral("s"), QStringLiteral("#ffffff"), {AlbumLayer{}}, {}});
        a.spreads[0].layers[0].rect = QRectF(10, 10, 20, 20);
        Album b = a;
        // QRectF compares with a small tolerance, so a shift of 1e-13 at 10 counts as equal. Plain
        // numbers such as the rotation are compared exactly, where the same 1e-13 makes a
        // difference.
        b.spreads[0].layers[0].rect.moveLeft(10 + 1e-13);
        QVERIFY(a == b);
        b = a;
        b.spreads[0].layers[0].rotation = 1e-13;
        QVERIFY(!(a == b));
        b = a;
        // NaN is unequal to itself, so an album holding one is not even equal to itself. The
        // comparison has to reach the value and may not answer early because both sides are the
        // same object.
        b.spreads[0].layers[0].opacity = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(!(b == b));
    }

    void usedAssets()
    {
        Album a;
        AlbumLayer f, t, empty;
        f.asset = QStringLiteral("p1");
        t.kind = AlbumLayer::Text;
        t.asset = QStringLiteral("p2");
        // The result holds p1 once although two spreads use it. The text layer's p2 is left out,
        // because a text layer shows no photograph, and the frame without an asset adds nothing.
        a.spreads = {AlbumSpread{QStringLiteral("s1"), {}, {f, t, empty}, {}},
                     AlbumSpread{QStringLiteral("s2"), {}, {f}, {}}};
        QCOMPARE(a.usedAssetIds(), QSet<QString>{QStringLiteral("p1")});
    }

    void albumSpecSettings()
    {
        // No settings at all give the same defaults that ProjectFile::readAlbumSpec returns for a
        // project without any.
        const AlbumSpec d = AlbumSpec::fromSettings({});
        QCOMPARE(d.widthMm, 254.0);
        QCOMPARE(d.unit, QStringLiteral("in"));
        QCOMPARE(d.dpi, 300);
        QVERIFY(d.spread);
        QCOMPARE(d.gapMm, -1.0);
        QCOMPARE(d.layoutFilter, QStringLiteral("all"));

        // Each entry is wrong in its own way, and each is repaired by itself: an unknown filter
        // becomes "all", unreadable numbers become the defaults, and a negative border becomes 0.
        const AlbumSpec odd = AlbumSpec::fromSettings({
            {QStringLiteral("album.layout_filter"), QStringLiteral("No-Square")},
            {QStringLiteral("album.spread"), QStringLiteral("true")},
            {QStringLiteral("album.dpi"), QStringLiteral("abc")},
            {QStringLiteral("album.width_mm"), QStringLiteral("wide")},
            {QStringLiteral("album.border_mm"), QStringLiteral("-2")},
        });
        QCOMPARE(odd.layoutFilter, QStringLiteral("all"));
        QVERIFY(!odd.spread);
        // Unreadable sizes and resolutions open as the defaults, never as 0.
        QCOMPARE(odd.dpi, 300);
        QCOMPARE(odd.widthMm, 254.0);
        QCOMPARE(odd.borderMm, 0.0);
        QVERIFY(odd.isValid());

        AlbumSpec s;
        s.widthMm = 215.9;
        s.spread = false;
        // The settings come as an ordered list, not a map, and the checks below go by position. A
        // new setting belongs at the end, or these positions shift.
        const auto settings = s.toSettings();
        QCOMPARE(settings.size(), 10);
        QCOMPARE(settings[0], std::make_pair(QStringLiteral("album.width_mm"), QStringLiteral("215.9")));
        QCOMPARE(settings[1].second, QStringLiteral("254"));
        QCOMPARE(settings[4].second, QStringLiteral("0"));
        QCOMPARE(settings[5].second, QStringLiteral("-1"));
    }

    void albumPagesOutsideTheDialogsLimitsFallBack_data()
    {
        // Sides from 20 to 3000 mm are kept, the limits included. The rows come in with one side
        // wrong or none.
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a thousandth of a millimetre") << "0.001"
                                                      << "254" << false;
        QTest::newRow("just under the smallest") << "200"
                                                 << "19.99" << false;
        QTest::newRow("the smallest") << "20"
                                      << "20" << true;
        QTest::newRow("the largest") << "3000"
                                     << "3000" << true;
        QTest::newRow("just over the largest") << "3000.01"
                                               << "200" << false;
        QTest::newRow("a kilometre") << "200"
                                     << "1e6" << false;
        // Qt reads "inf" as a number, so the check for unreadable text does not catch it; the
        // upper limit does.
        QTest::newRow("endless") << "inf"
                                 << "200" << false;
    }

    void albumPagesOutsideTheDialogsLimitsFallBack()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(bool, kept);
        QStringList replaced;
        const AlbumSpec spec =
            AlbumSpec::fromSettings({{QStringLiteral("album.width_mm"), width},
                                     {QStringLiteral("album.height_mm"), height}},
                                    &replaced);
        // One bad side replaces both. With a width of 200 and a height of 19.99 the page becomes
        // 254 by 254, because keeping the 200 would give a shape nobody chose.
        QCOMPARE(spec.widthMm, kept ? width.toDouble() : 254.0);
        QCOMPARE(spec.heightMm, kept ? height.toDouble() : 254.0);
        // The list tells the caller what was replaced, for showing to the user. It must stay empty
        // at the limits themselves.
        QCOMPARE(replaced, kept ? QStringList()
                                : QStringList{QStringLiteral("page size (now 254 × 254 mm)")});
    }

    // Work sent off the interface's thread hands its result, or what it threw,
    // to the one who takes it; a run dropped before it begins does no work.
    void backgroundRunsHandOverHowTheyEnd_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("a result") << QStringLiteral("result");
        QTest::newRow("a throw") << QStringLiteral("throw");
        QTest::newRow("dropped before it begins") << QStringLiteral("dropped");
    }
    void backgroundRunsHandOverHowTheyEnd()
    {
        QFETCH(QString, ending);
        QThreadPool pool;
        // With a single thread, the blocking task below keeps the second one in the queue, so it
        // can be cancelled before it begins without relying on timing.
        pool.setMaxThreadCount(1);
        // The pool's one thread stays taken until the run below is handed in.
        std::promise<void> gate;
        // A shared future can be copied into the task's function object; a plain std::future can
        // only be moved.
        const std::shared_future<void> opened = gate.get_future().share();
        startInBackground<int>(&pool, nullptr, [opened] {
            opened.wait();
            return 0;
        });
        // Written by the pool's thread and read by the test's thread, hence atomic.
        std::atomic<bool> worked{false};
        QFutureWatcher<int> watcher;
        // Connected before the run starts, so the signal cannot be missed.
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        runInto(
            watcher,
            [&worked, ending] {
                // Set before the throw, so it tells whether the work began and not whether it
                // succeeded.
                worked = true;
                if (ending == u"throw") throw std::runtime_error("refused");
                return 7;
            },
            &pool);
        // Queued is running, as for a task of Qt's own: a wait for it waits.
        QVERIFY(watcher.isRunning());
        // Has to come before the gate opens, since afterwards the task may already be running and
        // the cancel would come too late.
        if (ending == u"dropped") watcher.future().cancel();
        gate.set_value();
        // The signal arrives through this thread's event loop, so the wait must keep processing
        // events. The limit of two minutes is there for a heavily loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        QCOMPARE(worked.load(), ending != u"dropped");
        // Taking the result differs by ending: a value is returned, while an exception thrown on
        // the pool's thread is thrown again here. After a cancel there is no result to take.
        if (ending == u"result") QCOMPARE(resultOf(watcher), 7);
        if (ending == u"throw") QVERIFY_THROWS_EXCEPTION(std::runtime_error, resultOf(watcher));
        if (ending == u"dropped") QVERIFY(watcher.isCanceled());
    }

    // A background thread takes the niceness the setting names (the tests
    // name 0, so that beside a loaded machine no pool waits on a small share).
    void backgroundThreadsTakeTheNamedNiceness()
    {
        // On Linux niceness belongs to the single thread, so the thread's id is given and not the
        // process's.
        const int own = ::getpriority(PRIO_PROCESS, ::gettid());
        // Niceness runs from -20 to 19, so -100 cannot be mistaken for a reading.
        int seen = -100;
        // A separate thread is used because raising niceness sticks, and an ordinary user may not
        // be able to lower it again; on the main thread it would slow the rest of the run.
        std::thread([&seen] {
            yieldToFrames();
            seen = ::getpriority(PRIO_PROCESS, ::gettid());
        }).join();
        // A new thread inherits the niceness of the one that starts it. A setting of 0 means
        // leaving that alone, so the expected value is the inherited one and not literally 0.
        QCOMPARE(seen, backgroundNiceness() == 0 ? own : backgroundNiceness());
        if (qEnvironmentVariable("BREVO_BACKGROUND_NICE") == u"0") QCOMPARE(seen, own);
    }
};

// As the Q_OBJECT class lives in this .cpp file, its generated meta-object code is included right
// below and must come after the class.
BREVO_TEST_GUILESS_MAIN(ValuesTest)
#include "tst_values.moc"
