/*
 * Checks the facts that readImageFacts() takes from image files and the texts that PhotoMetadata
 * makes of them. Most tests write a small file with known size and tags into one shared temporary
 * directory, read it back and compare; the last few fill a PhotoMetadata by hand and need no file.
 * The HEIF tests also call the reader beneath, to bound how much it reads and to see how it
 * decodes where no thread can start. For that, the program puts its own pthread_create in front of
 * the system's, steered by a flag that each thread holds for itself. The time zone is set before
 * the first test, so that a capture time passed through local time would show.
 */
#include "detail/heifreader.h"
#include "dngwriter.h"
#include "heiffixtures.h"
#include "imagefacts.h"
#include "photofixtures.h"
#include "records.h"
#include "skips.h"
#include "startsprograms.h"
#include "testsupport.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTime>
#include <QtConcurrentMap>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <dlfcn.h>
#include <memory>
#include <pthread.h>
#include <thread>

using namespace brevo;
using platform::ImageFacts;
using platform::readImageFacts;

namespace
{

using Tags = QList<QPair<QString, QString>>;

// Expected capture times are the camera's clock reading labelled as UTC, with no conversion from
// any zone.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A file that counts the bytes read from it.
class CountingFile : public QFile
{
  public:
    using QFile::QFile;
    // Runs on across seeks and is never reset, so several queries on one open file add up.
    qint64 bytesRead = 0;

  protected:
    // QIODevice fills its read buffer through this function, so the count covers what was fetched
    // ahead as well as what the caller asked for.
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 read = QFile::readData(data, size);
        // A failed read returns -1, which must not lower the count.
        if (read > 0) bytesRead += read;
        return read;
    }
};

// Clears TIFF's magic number in a file's header: exiv2 refuses the file,
// LibRaw reads on.
bool hideFromExiv2(const QString& path)
{
    // A TIFF header holds the byte order in bytes 0 and 1 and the magic number in bytes 2 and 3.
    // Clearing both of the latter works for either byte order and leaves the order mark readable.
    QByteArray bytes = test::readFile(path);
    if (bytes.size() < 4) return false;
    bytes[2] = 0;
    bytes[3] = 0;
    return test::writeFile(path, bytes);
}

// Ties the parallel reads to the serial ones in sameOnManyThreads(): one differing field is enough
// to fail.
bool sameFacts(const ImageFacts& a, const ImageFacts& b)
{
    return a.valid == b.valid && a.width == b.width && a.height == b.height &&
           a.metadata == b.metadata;
}

// A thread that sets this can start no thread of its own, as in a process
// whose memory is spent, but every time.
thread_local bool threadsRefused = false;

} // namespace

// A sanitizer's runtime starts threads through its own pthread_create, built
// into the program; a thread started past it is one the runtime does not know,
// and it crashes in the first lock the thread takes.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                                            void*) __attribute__((weak));

// Every thread the program or its libraries start comes through here.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*run)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT asks for the next definition after this one; a plain lookup by name could find
    // this function again and recurse without end. The weak symbol above has a null address when
    // no sanitizer is linked in, which is what the condition tests. Being static, the lookup is
    // done once.
    static const auto create =
        __interceptor_pthread_create
            ? Create(__interceptor_pthread_create)
            : reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    // The flag belongs to the thread that asks for a new one, so other threads go on starting
    // theirs. EAGAIN is the error pthread_create gives when resources run out; std::thread turns
    // it into a std::system_error.
    if (threadsRefused) return EAGAIN;
    return create(thread, attributes, run, argument);
}

// Qt Test calls a slot once for each row of the slot named like it with _data added. All slots
// work in the same directory, so each file name has to be distinct, or a test would read what
// another one left.
class FactsTest : public QObject
{
    Q_OBJECT

  private:
    // Created with the test object and removed with it, along with all files in it.
    QTemporaryDir dir_;

    // Only builds the name; nothing is created, which is what the missing-file row of notAnImage()
    // relies on.
    QString path(const QString& name) const { return dir_.filePath(name); }

    // A JPEG of the given size carrying the given Exif tags.
    QString taggedJpeg(const QString& name, const Tags& tags, QSize size = QSize(64, 48))
    {
        // Qt writes a plain JPEG first and the tags are then added to that file in place. The
        // result is the path, or an empty string when either step fails.
        const QString p = path(name);
        QImage image(size, QImage::Format_RGB888);
        image.fill(Qt::darkCyan);
        // QVERIFY returns without a value and so cannot stand in a function that returns a string.
        // Callers check the path for being empty instead.
        if (!image.save(p, "JPG") || !test::setExifTags(p, tags)) return {};
        return p;
    }

  private slots:
    // Qt Test runs this before the other slots, and runs none of them if it fails.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // A zone with daylight saving, hours away from UTC: a capture time wrongly taken as local
        // would come out shifted. tzset() makes the C library take up the new value.
        qputenv("TZ", "America/New_York");
        ::tzset();
    }

    // Width and height differ in every row, so swapped values fail. The TIFF row is a single line
    // of pixels.
    void rasterSizes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("jpeg") << "jpg" << 320 << 200;
        QTest::newRow("png") << "png" << 17 << 301;
        QTest::newRow("tiff") << "tif" << 640 << 1;
        QTest::newRow("bmp") << "bmp" << 33 << 44;
    }
    void rasterSizes()
    {
        QFETCH(QString, format);
        QFETCH(int, width);
        QFETCH(int, height);
        const QString p = path(QStringLiteral("size.") + format);
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QVERIFY(image.save(p));
        const ImageFacts facts = readImageFacts(p);
        QVERIFY(facts.valid);
        QCOMPARE(facts.width, width);
        QCOMPARE(facts.height, height);
        // A file without an orientation tag reports 1, upright, and an orientation alone does not
        // count as metadata.
        QCOMPARE(facts.metadata.orientation, 1);
        QVERIFY(facts.metadata.isEmpty());
    }

    // Exif rationals are two unsigned 32-bit numbers. These rows go past what a signed int can
    // hold.
    void unsignedRationals_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("small") << "1/250" << 0.004 << "1/250 s";
        // 2147483648 is 2^31, which a signed 32-bit read would make negative. The quotient is
        // about 0.0040000002, close enough to 1/250 for the label.
        QTest::newRow("denominator above 2^31")
            << "8589935/2147483648" << 8589935.0 / 2147483648.0 << "1/250 s";
        QTest::newRow("both at 2^32-1") << "4294967295/4294967295" << 1.0 << "1 s";
        // Read as a signed int, 3000000000 would be -1294967296 and the exposure about -1.29 s
        // instead of 3 s.
        QTest::newRow("numerator above 2^31") << "3000000000/1000000000" << 3.0 << "3 s";
        // A division by zero must give 0, which stands for unknown and has an empty label, not
        // infinity.
        QTest::newRow("zero denominator") << "1/0" << 0.0 << "";
    }
    void unsignedRationals()
    {
        QFETCH(QString, value);
        QFETCH(double, seconds);
        QFETCH(QString, label);
        // The row's name becomes part of the file name, so it must not contain a slash.
        const QString p = taggedJpeg(QStringLiteral("rational-%1.jpg").arg(QTest::currentDataTag()),
                                     {{QStringLiteral("Exif.Photo.ExposureTime"), value}});
        QVERIFY(!p.isEmpty());
        const ImageFacts facts = readImageFacts(p);
        QVERIFY(facts.valid);
        // QCOMPARE allows doubles a tiny relative difference, but an expected 0.0 is matched by
        // zero alone.
        QCOMPARE(facts.metadata.shutterSeconds, seconds);
        QCOMPARE(facts.metadata.shutterLabel(), label);
    }

    // The values are picked so that each treatment shows: blanks around make and lens are trimmed,
    // the first of two ISO numbers counts, 28/10 becomes 2.8 and 105/2 becomes 52.5, and the
    // original date wins over the digitized one.
    void everyMemberFromExif()
    {
        const QString p = taggedJpeg(QStringLiteral("full.jpg"),
                                     {{"Exif.Image.Make", "  NIKON CORPORATION  "},
                                      {"Exif.Image.Model", "NIKON D850"},
                                      {"Exif.Photo.ISOSpeedRatings", "200 400"},
                                      {"Exif.Photo.ExposureTime", "1/250"},
                                      {"Exif.Photo.FNumber", "28/10"},
                                      {"Exif.Photo.FocalLength", "105/2"},
                                      {"Exif.Photo.LensModel", " AF-S NIKKOR 50mm f/1.4G "},
                                      {"Exif.Photo.DateTimeOriginal", "2023:07:14 18:30:05"},
                                      {"Exif.Photo.DateTimeDigitized", "2001:01:01 00:00:00"},
                                      {"Exif.Image.Orientation", "6"}},
                                     QSize(120, 90));
        QVERIFY(!p.isEmpty());
        const ImageFacts facts = readImageFacts(p);
        QVERIFY(facts.valid);
        // Orientation 6 is a quarter turn, yet the size stays 120 by 90 as stored.
        QCOMPARE(facts.width, 120);
        QCOMPARE(facts.height, 90);
        const PhotoMetadata& m = facts.metadata;
        QCOMPARE(m.cameraMake, QStringLiteral("NIKON CORPORATION"));
        QCOMPARE(m.cameraModel, QStringLiteral("NIKON D850"));
        QCOMPARE(m.lens, QStringLiteral("AF-S NIKKOR 50mm f/1.4G"));
        QCOMPARE(m.iso, 200);
        QCOMPARE(m.shutterSeconds, 0.004);
        QCOMPARE(m.aperture, 2.8);
        QCOMPARE(m.focalLengthMm, 52.5);
        QCOMPARE(m.capturedAt, utc(2023, 7, 14, 18, 30, 5));
        // Equal QDateTimes may differ in their time spec, so this is checked on its own.
        QCOMPARE(m.capturedAt.timeSpec(), Qt::UTC);
        QCOMPARE(m.orientation, 6);
        // The make is not put in front, because the model already begins with NIKON.
        QCOMPARE(m.cameraName(), QStringLiteral("NIKON D850"));
        QCOMPARE(m.exposureSummary(),
                 QStringLiteral("1/250 s \u00b7 f/2.8 \u00b7 ISO 200 \u00b7 52.5 mm"));
    }

    // Exif defines the orientations 1 to 8. A missing tag and the values 0 and 9, just outside
    // that range, all give 1.
    void orientation_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("missing") << QString() << 1;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("nine") << "9" << 1;
        QTest::newRow("six") << "6" << 6;
        QTest::newRow("eight") << "8" << 8;
        QTest::newRow("three") << "3" << 3;
    }
    void orientation()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        // The make is there in each row, so that the file has an Exif block even when the
        // orientation is left out.
        Tags tags{{"Exif.Image.Make", "Canon"}};
        if (!value.isEmpty()) tags.append({"Exif.Image.Orientation", value});
        const QString p =
            taggedJpeg(QStringLiteral("orientation-%1.jpg").arg(QTest::currentDataTag()), tags);
        QVERIFY(!p.isEmpty());
        const ImageFacts facts = readImageFacts(p);
        QCOMPARE(facts.metadata.orientation, expected);
        // The size is the stored one, before any turn.
        QCOMPARE(QSize(facts.width, facts.height), QSize(64, 48));
    }

    void captureTime_data()
    {
        QTest::addColumn<Tags>("tags");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("original") << Tags{{"Exif.Photo.DateTimeOriginal", "2020:02:29 23:59:58"}}
                                  << utc(2020, 2, 29, 23, 59, 58);
        // The fraction and the offset are dropped, not applied: 13:46:10.250+02:00 stays 13:46:10
        // and does not become 11:46:10.
        QTest::newRow("sub-seconds and zone")
            << Tags{{"Exif.Photo.DateTimeOriginal", "2019:04:14 13:46:10.250+02:00"}}
            << utc(2019, 4, 14, 13, 46, 10);
        // Shows that the digitized date goes before the file's own. In addition, 02:30 on this day
        // did not exist in New York, where clocks jumped from 2 to 3, so a detour through local
        // time could not keep it.
        QTest::newRow("digitized") << Tags{{"Exif.Photo.DateTimeDigitized", "2018:03:11 02:30:00"},
                                           {"Exif.Image.DateTime", "2000:01:01 00:00:00"}}
                                   << utc(2018, 3, 11, 2, 30, 0);
        QTest::newRow("file time")
            << Tags{{"Exif.Image.DateTime", "2017:12:31 12:00:01"}} << utc(2017, 12, 31, 12, 0, 1);
        // The first text that is there decides, even when it does not parse.
        QTest::newRow("unparsable") << Tags{{"Exif.Photo.DateTimeOriginal", "sometime in May"},
                                            {"Exif.Image.DateTime", "2017:12:31 12:00:01"}}
                                    << QDateTime();
        // The form Exif gives a date that is not known: blanks, with the colons kept.
        QTest::newRow("blank date")
            << Tags{{"Exif.Photo.DateTimeOriginal", "    :  :     :  :  "}} << QDateTime();
        QTest::newRow("none") << Tags{{"Exif.Image.Make", "Canon"}} << QDateTime();
    }
    void captureTime()
    {
        QFETCH(Tags, tags);
        QFETCH(QDateTime, expected);
        // Blanks in the row's name become hyphens, so "file time" is stored as time-file-time.jpg.
        const QString p = taggedJpeg(QStringLiteral("time-%1.jpg")
                                         .arg(QString::fromLatin1(QTest::currentDataTag())
                                                  .replace(QLatin1Char(' '), QLatin1Char('-'))),
                                     tags);
        QVERIFY(!p.isEmpty());
        const QDateTime got = readImageFacts(p).metadata.capturedAt;
        // Validity comes first, because the rows without a usable date expect an invalid value and
        // have nothing further to compare.
        QCOMPARE(got.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(got, expected);
            // QDateTime compares instants, so 09:46:10 in New York would equal 13:46:10 UTC in
            // April. The clock reading must match as well.
            QCOMPARE(got.time(), expected.time());
        }
    }

    // Text made only of blanks counts as none, and 0/0 gives 0 rather than NaN. The good ISO value
    // shows that the useless tags beside it do not spoil the rest.
    void blankLensAndWrongTypes()
    {
        const QString p =
            taggedJpeg(QStringLiteral("blank.jpg"), {{"Exif.Photo.LensModel", "   "},
                                                     {"Exif.Image.Model", "  "},
                                                     {"Exif.Photo.FNumber", "0/0"},
                                                     {"Exif.Photo.ISOSpeedRatings", "64"}});
        QVERIFY(!p.isEmpty());
        const ImageFacts facts = readImageFacts(p);
        QVERIFY(facts.valid);
        QCOMPARE(facts.metadata.lens, QString());
        QCOMPARE(facts.metadata.cameraModel, QString());
        QCOMPARE(facts.metadata.aperture, 0.0);
        QCOMPARE(facts.metadata.iso, 64);
    }

    // The column holds the tag's number in Exif, which the test uses both to find the entry and to
    // tell which fact must fall back.
    void numbersBeyondAnInt_data()
    {
        QTest::addColumn<int>("tag");
        QTest::newRow("orientation") << 0x0112;
        QTest::newRow("ISO") << 0x8827;
    }

    // A short tag turned into a long of 2^32 - 1, as damaged files hold:
    // no number an int cannot hold is taken for a fact.
    void numbersBeyondAnInt()
    {
        QFETCH(int, tag);
        // Both tags are written in both rows; the one left undamaged shows that the block as a
        // whole is still read.
        const QString p =
            taggedJpeg(QStringLiteral("beyond-%1.jpg").arg(tag),
                       {{"Exif.Image.Orientation", "3"}, {"Exif.Photo.ISOSpeedRatings", "400"}});
        QVERIFY(!p.isEmpty());
        QFile file(p);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The little-endian entry: tag, type SHORT, count 1.
        QByteArray entry(8, '\0');
        // These are the first 8 of an entry's 12 bytes; the value fills the last 4. For
        // orientation they read 12 01 03 00 01 00 00 00.
        qToLittleEndian<quint16>(quint16(tag), entry.data());
        qToLittleEndian<quint16>(3, entry.data() + 2);
        qToLittleEndian<quint32>(1, entry.data() + 4);
        const qsizetype at = bytes.indexOf(entry);
        // A JPEG starts with its own marker, so a real match lies past 0; -1 means that no such
        // entry was found.
        QVERIFY(at > 0);
        // Type 4 is LONG. One LONG fills exactly the 4 value bytes in the entry, so the damage
        // changes no length and moves no offset.
        qToLittleEndian<quint16>(4, bytes.data() + at + 2);
        qToLittleEndian<quint32>(0xffffffff, bytes.data() + at + 8);
        // readAll() left the position at the end of the file. The new bytes are as many as the
        // old, so they replace the content completely.
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
        // Closing flushes the buffer; without it readImageFacts() could still see the old bytes.
        file.close();

        const PhotoMetadata m = readImageFacts(p).metadata;
        // The damaged tag falls back to its default, 1 for orientation or 0 for ISO, and the other
        // keeps the 3 or 400 written above.
        QCOMPARE(m.orientation, tag == 0x0112 ? 1 : 3);
        QCOMPARE(m.iso, tag == 0x8827 ? 0 : 400);
    }

    void notAnImage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text as jpg") << "notes.jpg" << QByteArray("just some words\n");
        QTest::newRow("text as nef") << "notes.nef" << QByteArray("just some words\n");
        QTest::newRow("empty") << "empty.png" << QByteArray();
        // The dash is a mark for the test to write no file at all, which keeps this row apart from
        // the empty file above.
        QTest::newRow("missing") << "missing.jpg" << QByteArray("-");
    }
    void notAnImage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        if (bytes != "-") QVERIFY(test::writeFile(path(name), bytes));
        // A file that cannot be read gives the defaults: not valid, size 0 by 0, orientation 1 and
        // no metadata.
        const ImageFacts facts = readImageFacts(path(name));
        QVERIFY(!facts.valid);
        QCOMPARE(facts.width, 0);
        QCOMPARE(facts.height, 0);
        QCOMPARE(facts.metadata.orientation, 1);
        QVERIFY(facts.metadata.isEmpty());
    }

    void rawFile()
    {
        test::DngShot shot;
        shot.make = QStringLiteral("Brevo");
        shot.model = QStringLiteral("Test Camera");
        shot.orientation = 8;
        shot.iso = 800;
        shot.exposureTime = 1.0 / 60;
        shot.fNumber = 4;
        shot.focalLength = 24;
        shot.captureTime = QStringLiteral("2024:05:06 07:08:09");
        shot.lensModel = QStringLiteral("Test Lens 24mm");
        QImage scene(300, 200, QImage::Format_RGB888);
        scene.fill(Qt::gray);
        // The name has letters outside ASCII, so the path also has to reach the raw reader intact.
        const QString p = path(QStringLiteral("Prøve café.dng"));
        QVERIFY(test::writeDng(p, scene, shot));
        const ImageFacts facts = readImageFacts(p);
        QVERIFY(facts.valid);
        // As with JPEG, the size is the stored one: orientation 8 does not swap the sides.
        QCOMPARE(QSize(facts.width, facts.height), QSize(300, 200));
        const PhotoMetadata& m = facts.metadata;
        QCOMPARE(m.cameraName(), QStringLiteral("Brevo Test Camera"));
        QCOMPARE(m.iso, 800);
        QCOMPARE(m.shutterLabel(), QStringLiteral("1/60 s"));
        QCOMPARE(m.aperture, 4.0);
        QCOMPARE(m.focalLengthMm, 24.0);
        QCOMPARE(m.lens, QStringLiteral("Test Lens 24mm"));
        QCOMPARE(m.capturedAt, utc(2024, 5, 6, 7, 8, 9));
        QCOMPARE(m.orientation, 8);
    }

    // With the header altered, exiv2 gives nothing and the facts have to come from LibRaw. They
    // must match what exiv2 would have given, in the same units and with the same orientation
    // numbers.
    void rawFileExiv2CannotRead()
    {
        test::DngShot shot;
        shot.make = QStringLiteral("Brevo");
        shot.model = QStringLiteral("Odd Camera");
        shot.orientation = 6;
        shot.iso = 1600;
        shot.exposureTime = 0.5;
        shot.fNumber = 5.6;
        shot.focalLength = 85;
        shot.captureTime = QStringLiteral("2022:03:27 02:30:00");
        QImage scene(120, 80, QImage::Format_RGB888);
        scene.fill(Qt::gray);
        const QString p = path(QStringLiteral("odd.dng"));
        QVERIFY(test::writeDng(p, scene, shot));
        QVERIFY(hideFromExiv2(p));
        const ImageFacts facts = readImageFacts(p);
        QVERIFY(facts.valid);
        QCOMPARE(QSize(facts.width, facts.height), QSize(120, 80));
        const PhotoMetadata& m = facts.metadata;
        QCOMPARE(m.cameraName(), QStringLiteral("Brevo Odd Camera"));
        QCOMPARE(m.iso, 1600);
        QCOMPARE(m.shutterSeconds, 0.5);
        // LibRaw holds the aperture as a float, and the float nearest to 5.6 is off by about 1e-7,
        // more than QCOMPARE allows. The values 0.5 and 85 are exact in a float and need no such
        // margin.
        QVERIFY(std::abs(m.aperture - 5.6) < 1e-5);
        QCOMPARE(m.focalLengthMm, 85.0);
        // The clock reading must come back unchanged although the process runs in New York's zone.
        QCOMPARE(m.capturedAt, utc(2022, 3, 27, 2, 30, 0));
        QCOMPARE(m.orientation, 6);
    }

    void libRawNumbersThatAreNone_data()
    {
        QTest::addColumn<int>("tag");
        QTest::newRow("exposure time") << 0x829a;
        QTest::newRow("f-number") << 0x829d;
        QTest::newRow("focal length") << 0x920a;
    }

    // LibRaw hands a tag's NaN on as it is; the facts must hold numbers.
    void libRawNumbersThatAreNone()
    {
        QFETCH(int, tag);
        test::DngShot shot;
        shot.exposureTime = 0.5;
        shot.fNumber = 5.6;
        shot.focalLength = 85;
        QImage scene(120, 80, QImage::Format_RGB888);
        scene.fill(Qt::gray);
        const QString p = path(QStringLiteral("nan-%1.dng").arg(tag));
        QVERIFY(test::writeDng(p, scene, shot));
        QVERIFY(test::setTagNotANumber(p, quint16(tag)));
        // Without this step exiv2 could supply the numbers and LibRaw's NaN would not be put to
        // the test.
        QVERIFY(hideFromExiv2(p));
        const ImageFacts facts = readImageFacts(p);
        QVERIFY(facts.valid);
        const PhotoMetadata& m = facts.metadata;
        for (const double v : {m.shutterSeconds, m.aperture, m.focalLengthMm})
            QVERIFY2(std::isfinite(v), qPrintable(QString::number(v)));
        // The spoiled tag gives 0, the value for unknown, while the others keep what was written.
        QCOMPARE(m.shutterSeconds, tag == 0x829a ? 0.0 : 0.5);
        QCOMPARE(m.focalLengthMm, tag == 0x920a ? 0.0 : 85.0);
    }

    void accentedName()
    {
        const QString p =
            taggedJpeg(QStringLiteral("Crème brûlée \u00c5ngstr\u00f6m.jpg"),
                       {{"Exif.Image.Make", "Apple"}, {"Exif.Image.Model", "iPhone 13"}});
        QVERIFY(!p.isEmpty());
        const ImageFacts facts = readImageFacts(p);
        QVERIFY(facts.valid);
        QCOMPARE(facts.metadata.cameraName(), QStringLiteral("Apple iPhone 13"));
    }

    // Real photographs cover what the made files cannot, such as maker notes and the tags a phone
    // writes. An empty lens means that the row does not check it.
    void cameraPhotographs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("lens");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QDateTime>("captured");
        // The lens text says 4.15mm while the summary says 4.2 mm, as it shows one decimal at
        // most.
        QTest::newRow("iPhone JPEG")
            << "leuvenA.jpg" << QSize(751, 563) << "Apple iPhone 6"
            << "iPhone 6 back camera 4.15mm f/2.2"
            << "1/1799 s \u00b7 f/2.2 \u00b7 ISO 32 \u00b7 4.2 mm" << utc(2019, 4, 14, 13, 46, 10);
        // The lens comes from Canon's maker notes.
        QTest::newRow("Canon JPEG")
            << "Storm.jpg" << QSize(1920, 1280) << "Canon EOS 400D DIGITAL"
            << "Canon EF-S 18-55mm f/3.5-5.6 [II]"
            << "1/3 s \u00b7 f/3.5 \u00b7 ISO 100 \u00b7 18 mm" << utc(2008, 4, 20, 19, 12, 6);
        // Made with heif-enc from Storm.jpg: its Exif block travels inside the HEIF container.
        QTest::newRow("HEIC") << "storm.heic" << QSize(1920, 1280) << "Canon EOS 400D DIGITAL"
                              << QString() << "1/3 s \u00b7 f/3.5 \u00b7 ISO 100 \u00b7 18 mm"
                              << utc(2008, 4, 20, 19, 12, 6);
    }
    void cameraPhotographs()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(QString, camera);
        QFETCH(QString, lens);
        QFETCH(QString, summary);
        QFETCH(QDateTime, captured);
        // An empty path means that the photograph is not there; the test is then skipped, not
        // failed.
        const QString p = test::cameraPhoto(file);
        if (p.isEmpty())
            BREVO_SKIP_MISSING_FIXTURE("Camera photographs are not unpacked; run scripts/test.sh");
        const ImageFacts facts = readImageFacts(p);
        QVERIFY(facts.valid);
        QCOMPARE(QSize(facts.width, facts.height), size);
        QCOMPARE(facts.metadata.cameraName(), camera);
        if (!lens.isEmpty()) QCOMPARE(facts.metadata.lens, lens);
        QCOMPARE(facts.metadata.exposureSummary(), summary);
        QCOMPARE(facts.metadata.capturedAt, captured);
        QCOMPARE(facts.metadata.orientation, 1);
    }

    void heicIgnoresExifOrientation()
    {
        // findExecutable() gives an empty string when the program is not on the PATH.
        const QString encoder = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
        if (encoder.isEmpty()) BREVO_SKIP("heif-enc (libheif-examples) is not installed");
        REQUIRE_STARTING_PROGRAMS();
        const QString jpg =
            taggedJpeg(QStringLiteral("turned.jpg"),
                       {{"Exif.Image.Make", "Canon"}, {"Exif.Image.Orientation", "6"}});
        QVERIFY(!jpg.isEmpty());
        const QString heic = path(QStringLiteral("turned.heic"));
        QProcess process;
        process.start(
            encoder, {QStringLiteral("-q"), QStringLiteral("50"), QStringLiteral("-o"), heic, jpg});
        // False both on a timeout and when the program did not start, so the exit code is looked
        // at only after a real run.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const ImageFacts facts = readImageFacts(heic);
        QVERIFY(facts.valid);
        QCOMPARE(facts.metadata.cameraMake, QStringLiteral("Canon"));
        QCOMPARE(QSize(facts.width, facts.height), QSize(64, 48));
        // heif-enc keeps the Exif orientation but writes no rotation of its own,
        // so the picture stands as stored and the facts say so.
        QCOMPARE(facts.metadata.orientation, 1);
        // With auto-transform on, the reader applies whatever turn the image plugin reports. Had
        // it taken up the Exif value 6, the picture would come out 48 by 64.
        QImageReader reader(heic);
        reader.setAutoTransform(true);
        QCOMPARE(reader.read().size(), QSize(64, 48));
    }

    void heifQueriesReadOnlyTheBoxes_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::newRow("file type box and padding") << false;
        QTest::newRow("picture with padded data") << true;
    }

    // Size and Exif come from the container's boxes; the data behind them is
    // never read, however large.
    void heifQueriesReadOnlyTheBoxes()
    {
        QFETCH(bool, picture);
        // 64 MiB, far above the 1 MiB that the queries may read, so reading the padding cannot go
        // unnoticed.
        constexpr qint64 kPadding = 64 << 20;
        const QString heic = path(QStringLiteral("padded-%1.heic").arg(picture));
        if (picture) {
            const QString encoder = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
            if (encoder.isEmpty()) BREVO_SKIP("heif-enc (libheif-examples) is not installed");
            REQUIRE_STARTING_PROGRAMS();
            const QString jpg =
                taggedJpeg(QStringLiteral("padded.jpg"), {{"Exif.Image.Make", "Canon"}});
            QVERIFY(!jpg.isEmpty());
            QCOMPARE(QProcess::execute(encoder, {QStringLiteral("-q"), QStringLiteral("50"),
                                                 QStringLiteral("-o"), heic, jpg}),
                     0);
            // The picture data closes the file: its box grows by the padding.
            QByteArray bytes = test::readFile(heic);
            // Each box starts with its length, 4 bytes big-endian with the header included, and
            // then a 4-byte type. The walk adds up lengths and stops at the box that reaches the
            // end of the file. In a file of 1000 bytes with boxes of 24, 376 and 600, it goes from
            // 0 to 24 to 400 and stays there, since 400 + 600 is not below 1000.
            qsizetype box = 0;
            while (box + 8 <= bytes.size() &&
                   box + qFromBigEndian<quint32>(bytes.constData() + box) < bytes.size())
                box += qFromBigEndian<quint32>(bytes.constData() + box);
            // Only the picture data may grow; enlarging another kind of box would make a different
            // file from the one meant.
            QCOMPARE(bytes.mid(box + 4, 4), QByteArray("mdat"));
            // The length is raised before the file itself grows below, and the two agree after the
            // resize.
            qToBigEndian<quint32>(quint32(bytes.size() - box + kPadding), bytes.data() + box);
            QVERIFY(test::writeFile(heic, bytes));
        } else {
            // The 24-byte file type box of a HEIC file and nothing else.
            const QByteArray ftyp =
                QByteArray("\0\0\0\x18", 4) + "ftypheic" + QByteArray(4, '\0') + "mif1heic";
            QVERIFY(test::writeFile(heic, ftyp));
        }
        {
            // Growing the file with resize() avoids building 64 MiB in memory. The block closes
            // the file before it is opened again for counting.
            QFile grown(heic);
            QVERIFY(grown.open(QIODevice::ReadWrite));
            QVERIFY(grown.resize(grown.size() + kPadding));
        }

        CountingFile file(heic);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QImageReader reader(&file);
        // Without a picture the reader has no size to give, and an invalid QSize is expected.
        QCOMPARE(reader.size(), picture ? QSize(64, 48) : QSize());
        // The reader has moved the position, and the Exif query is to begin at the start of the
        // file.
        QVERIFY(file.seek(0));
        QCOMPARE(heif::exifBlock(file).isEmpty(), !picture);
        // The limit holds for the size and Exif queries together, as both ran on this one file.
        QVERIFY2(file.bytesRead < (1 << 20), qPrintable(QString::number(file.bytesRead)));
        // Reads by path through a file of its own, so it adds nothing to the count above.
        if (picture) QCOMPARE(readImageFacts(heic).metadata.cameraMake, QStringLiteral("Canon"));
    }

    void heicsDecodeWhereNoThreadCanStart_data()
    {
        QTest::addColumn<QString>("kind");
        // A whole grid can only be refused: libheif decodes its tiles on threads.
        QTest::addColumn<bool>("decodes");
        QTest::newRow("plain") << QStringLiteral("plain") << true;
        QTest::newRow("ten bits") << QStringLiteral("ten bits") << true;
        QTest::newRow("alpha") << QStringLiteral("alpha") << true;
        QTest::newRow("grid reduced") << QStringLiteral("grid reduced") << true;
        QTest::newRow("grid whole") << QStringLiteral("grid whole") << false;
    }

    // The decode runs on the caller's thread: where no other thread can start
    // it gives the picture it gives elsewhere, or for a whole grid nothing,
    // and never waits on a thread that did not start.
    void heicsDecodeWhereNoThreadCanStart()
    {
        QFETCH(QString, kind);
        QFETCH(bool, decodes);
        REQUIRE_STARTING_PROGRAMS();
        // Only the alpha row gets a format that stores transparency; in the others the alpha set
        // below has no effect.
        QImage picture(160, 128,
                       kind == QLatin1String("alpha") ? QImage::Format_ARGB32
                                                      : QImage::Format_RGB32);
        // Each channel varies with the position, so misplaced or swapped parts of the picture show
        // in the comparison. The values stay within a byte: at x = 159 red is 253 and alpha 223,
        // and at y = 127 green is 254.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba(x * 255 / 160, y * 2, (x ^ y) & 0xff, 64 + x));
        const bool grid = kind.startsWith(QLatin1String("grid"));
        const QByteArray heic =
            grid ? test::gridHeicOf(picture, QSize(64, 64))
                 : test::heicFile(picture,
                                  kind == QLatin1String("ten bits")
                                      ? QStringList{QStringLiteral("-b"), QStringLiteral("10")}
                                      : QStringList());
        if (heic.isEmpty()) BREVO_SKIP("heif-enc cannot be started here");
        const QString file = path(QStringLiteral("threadless-%1.heic").arg(kind));
        QVERIFY(test::writeFile(file, heic));
        const bool reduced = kind == QLatin1String("grid reduced");
        // Captures by value, because the copy given to the detached thread may outlive this
        // function. Each call opens a file of its own, so the two reads share no position.
        const auto read = [file, reduced] {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly)) return QImage();
            return reduced ? heif::decodeReduced(in, 100) : heif::decode(in);
        };
        const QImage elsewhere = read();
        // The reference is decoded here, where threads can start. It has to be a real picture, or
        // two failed decodes would compare as equal.
        QVERIFY(!elsewhere.isNull());

        struct Outcome {
            // Set after the picture is stored. Since it is atomic, a thread that sees it true also
            // sees the finished picture.
            std::atomic_bool done{false};
            QImage made;
        };
        // Shared between the test and the thread, so a decode that ends after the test has given
        // up still writes to live memory.
        const auto outcome = std::make_shared<Outcome>();
        // Detached, so that a decode that waits for ever fails the test
        // rather than hangs it.
        std::thread([outcome, read] {
            // Must be set inside the new thread: the flag is thread_local, and set outside it
            // would stop std::thread itself from starting and leave the decode untouched.
            threadsRefused = true;
            outcome->made = read();
            outcome->done = true;
        }).detach();
        // Checks again and again for up to two minutes, then fails.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 120000);
        if (decodes)
            QCOMPARE(outcome->made, elsewhere);
        else
            QVERIFY(outcome->made.isNull());
    }

    void sameOnManyThreads()
    {
        QStringList paths;
        // No two files share a model, ISO, orientation or size: ISO runs from 100 to 400,
        // orientation from 5 to 8 and size from 40 by 30 to 43 by 33. Facts mixed up between
        // threads therefore show.
        for (int i = 0; i < 4; ++i)
            paths.append(taggedJpeg(QStringLiteral("thread-%1.jpg").arg(i),
                                    {{"Exif.Image.Model", QStringLiteral("Model %1").arg(i)},
                                     {"Exif.Photo.ISOSpeedRatings", QString::number(100 * (i + 1))},
                                     {"Exif.Image.Orientation", QString::number(i + 5)}},
                                    QSize(40 + i, 30 + i)));
        QImage scene(64, 48, QImage::Format_RGB888);
        scene.fill(Qt::white);
        test::DngShot shot;
        shot.iso = 320;
        QVERIFY(test::writeDng(path(QStringLiteral("thread.dng")), scene, shot));
        paths.append(path(QStringLiteral("thread.dng")));
        // The photographs are optional: without them the test still runs on the four JPEGs and the
        // DNG.
        for (const QString& name : {QStringLiteral("leuvenA.jpg"), QStringLiteral("storm.heic")})
            if (!test::cameraPhoto(name).isEmpty()) paths.append(test::cameraPhoto(name));

        // Read one after the other first, as the reference for the parallel run.
        QList<ImageFacts> serial;
        for (const QString& p : paths)
            serial.append(readImageFacts(p));
        QStringList work;
        // The whole list is repeated eight times, so the same file can be open on several threads
        // at once. Five paths make 40 reads.
        for (int round = 0; round < 8; ++round)
            work += paths;
        // A pool of its own gives eight threads whatever the number of processor cores.
        QThreadPool pool;
        pool.setMaxThreadCount(8);
        const QList<ImageFacts> parallel =
            QtConcurrent::blockingMapped(&pool, work, readImageFacts);
        QCOMPARE(parallel.size(), work.size());
        // blockingMapped() keeps the order of its input, so the remainder leads back to the path.
        // With seven paths, result 16 belongs to path 2.
        for (int i = 0; i < parallel.size(); ++i)
            QVERIFY2(sameFacts(parallel.at(i), serial.at(i % paths.size())),
                     qPrintable(work.at(i)));
    }

    // The make goes in front only when the model does not already begin with the maker's name. The
    // comparison ignores letter case, and the model's own spelling is kept.
    void cameraName_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        QTest::newRow("model repeats make") << "NIKON CORPORATION"
                                            << "NIKON D850"
                                            << "NIKON D850";
        QTest::newRow("model begins with make") << "Canon"
                                                << "Canon EOS R5"
                                                << "Canon EOS R5";
        QTest::newRow("letter case ignored") << "SONY"
                                             << "Sony ILCE-7M3"
                                             << "Sony ILCE-7M3";
        QTest::newRow("joined") << "Apple"
                                << "iPhone 13"
                                << "Apple iPhone 13";
        // The blanks here show that cameraName() trims by itself and does not count on trimmed
        // members.
        QTest::newRow("no model") << "  Fujifilm "
                                  << ""
                                  << "Fujifilm";
        QTest::newRow("no make") << ""
                                 << " X100V "
                                 << "X100V";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }
    void cameraName()
    {
        QFETCH(QString, make);
        QFETCH(QString, model);
        QFETCH(QString, name);
        PhotoMetadata m;
        m.cameraMake = make;
        m.cameraModel = model;
        QCOMPARE(m.cameraName(), name);
    }

    void shutterLabel_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("1/250") << 0.004 << "1/250 s";
        // Below a second the label is one over the rounded inverse: 1 / 0.3 is 3.33, which gives
        // 1/3.
        QTest::newRow("0.3") << 0.3 << "1/3 s";
        QTest::newRow("1") << 1.0 << "1 s";
        QTest::newRow("2.5") << 2.5 << "2.5 s";
        // From one second up, one decimal at most is shown: 1.25 becomes 1.3, and whole seconds
        // have no decimal.
        QTest::newRow("1.25") << 1.25 << "1.3 s";
        QTest::newRow("30") << 30.0 << "30 s";
        QTest::newRow("1/8000 rounding") << 1.0 / 7999.6 << "1/8000 s";
        // Zero stands for an unknown exposure and a negative one makes no sense; both give no text
        // rather than a wrong one.
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("negative") << -1.0 << "";
    }
    void shutterLabel()
    {
        QFETCH(double, seconds);
        QFETCH(QString, label);
        PhotoMetadata m;
        m.shutterSeconds = seconds;
        QCOMPARE(m.shutterLabel(), label);
    }

    void exposureSummary_data()
    {
        QTest::addColumn<double>("shutter");
        QTest::addColumn<double>("aperture");
        QTest::addColumn<int>("iso");
        QTest::addColumn<double>("focal");
        QTest::addColumn<QString>("summary");
        QTest::newRow("all four") << 0.004 << 2.8 << 200 << 50.0
                                  << "1/250 s \u00b7 f/2.8 \u00b7 ISO 200 \u00b7 50 mm";
        // A part whose value is 0 is left out together with its separator, so no stray dot
        // remains.
        QTest::newRow("whole f-number") << 0.0 << 2.0 << 0 << 0.0 << "f/2";
        // Rounding comes before a trailing zero is dropped: 23.96 becomes 24.0 and is shown as 24.
        QTest::newRow("rounded") << 0.0 << 5.66 << 0 << 23.96 << "f/5.7 \u00b7 24 mm";
        // A long focal length is shown as a whole number, written out and not in exponent form.
        QTest::newRow("long lens") << 0.0 << 0.0 << 0 << 1234.56 << "1235 mm";
        QTest::newRow("iso alone") << 0.0 << 0.0 << 6400 << 0.0 << "ISO 6400";
        QTest::newRow("nothing") << 0.0 << 0.0 << 0 << 0.0 << "";
    }
    void exposureSummary()
    {
        QFETCH(double, shutter);
        QFETCH(double, aperture);
        QFETCH(int, iso);
        QFETCH(double, focal);
        QFETCH(QString, summary);
        PhotoMetadata m;
        m.shutterSeconds = shutter;
        m.aperture = aperture;
        m.iso = iso;
        m.focalLengthMm = focal;
        QCOMPARE(m.exposureSummary(), summary);
    }

    void isEmpty()
    {
        PhotoMetadata m;
        // Each file has an orientation, if only the default 1, so it must not make the metadata
        // count as present.
        m.orientation = 6;
        QVERIFY(m.isEmpty());
        // One blank is enough to count: isEmpty() does not trim, so text has to be trimmed before
        // it is stored, as blankLensAndWrongTypes() checks.
        m.cameraModel = QStringLiteral(" ");
        QVERIFY(!m.isEmpty());
        // Starts afresh, so that the capture time alone has to make the difference; the focal
        // length gets the same treatment below.
        m = PhotoMetadata();
        m.capturedAt = utc(2020, 1, 1, 0, 0, 0);
        QVERIFY(!m.isEmpty());
        m = PhotoMetadata();
        m.focalLengthMm = 0.5;
        QVERIFY(!m.isEmpty());
    }
};

// The moc file is included after the class because a class with Q_OBJECT defined in a .cpp file
// needs its meta-object code in the same translation unit.
BREVO_TEST_GUILESS_MAIN(FactsTest)
#include "tst_facts.moc"
