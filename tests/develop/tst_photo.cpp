/*
 * Checks how photographs are read, from raw bytes to pixels: sound, damaged and forged files are
 * written to a temporary folder and handed to the load, preview, RAW, verdict, retouch and white
 * balance functions. The helpers at the top build the bytes and compare pictures; the test class
 * turns them into files, and a function ending in _data fills the rows over which the test of the
 * same name runs. Some state belongs to the whole process: the image reader's allocation limit,
 * the memory override, the book of verdicts and the kept fills. A test that changes one of these
 * puts it back, because later tests run in the same process. Counters such as dataWalks are read
 * before and after a step, since their absolute values depend on what ran earlier.
 */
#include "damageddata.h"
#include "dngwriter.h"
#include "fileverdicts.h"
#include "formats.h"
#include "heiffixtures.h"
#include "imagebuffer.h"
#include "jpegwriter.h"
#include "keptfills.h"
#include "memorylimit.h"
#include "photofixtures.h"
#include "photoload.h"
#include "rawfile.h"
#include "rowreading.h"
#include "retouches.h"
#include "skips.h"
#include "startsprograms.h"
#include "testsupport.h"
#include "waitlimit.h"
#include "whitebalance.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QColorSpace>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrentMap>
#include <QtConcurrentRun>
#include <QtEndian>

#include <fcntl.h>
#include <libraw.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <set>

using namespace brevo;

namespace
{

// A file's identity as the book of verdicts writes it.
QByteArray identityKey(const QString& path)
{
    // Joins five numbers with single spaces, the form the tests put after "v2 f " in a book line.
    // The identity is read from the file as it stands now, so the key must be taken after the file
    // is written: a later write changes at least one of the numbers.
    const photo::FileIdentity id = photo::fileIdentity(path);
    return QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode) + ' ' +
           QByteArray::number(id.size) + ' ' + QByteArray::number(id.modifiedNs) + ' ' +
           QByteArray::number(id.changedNs);
}

using Multipliers = std::array<double, 3>;
using Matrix = std::array<double, 9>;

// Stands for a camera whose channels are X, Y and Z themselves, so that the multipliers alone
// decide the light in the white balance tests.
const Matrix kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// The multipliers that make a light of chromaticity (x, y) neutral for a
// camera that records XYZ itself.
Multipliers forChromaticity(double x, double y)
{
    // With Y set to 1 the light is X = x / y and Z = (1 - x - y) / y, and the multipliers are the
    // reciprocals that bring the three back to 1. For (0.31271, 0.32902) that gives about 1.052, 1
    // and 0.918. Neither x nor 1 - x - y may be zero.
    return {y / x, 1.0, y / (1 - x - y)};
}

// Mean of every channel over a buffer.
std::array<double, 3> mean(const ImageBuffer& b)
{
    // Relies on the buffer holding red, green and blue in turn without padding between rows, so
    // that the index modulo 3 names the channel.
    std::array<double, 3> sum{0, 0, 0};
    for (size_t i = 0; i < b.pixels.size(); ++i)
        sum[i % 3] += b.pixels[i];
    // The width is made a double before the multiplication, so a large picture cannot overflow an
    // int. The buffer must hold at least one pixel, or the division below has no meaning.
    const double n = double(b.width) * b.height;
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

QImage filled(int w, int h, const QColor& colour)
{
    // Three bytes a pixel and no alpha, so whatever is saved from it is opaque and a translucent
    // colour would lose its alpha.
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

using test::setJpegSize;
using test::setTiffValue;
using test::tiffValue;

using test::pngChunk;

// Writes the numbers as PNG stores them, most significant byte first: 45455 becomes 00 00 b1 8f.
QByteArray bigEndian(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (const quint32 v : values) {
        char bytes[4];
        qToBigEndian<quint32>(v, bytes);
        // The length is given because the bytes may hold zeros, at which a plain C string would
        // end.
        out += QByteArray(bytes, 4);
    }
    return out;
}

// A 16-bit PNG of one row, an even ramp from black to white, with the gamma
// and primaries chunks (gAMA 1/2.2, cHRM of sRGB) that common tools write.
QByteArray sixteenBitRampPng(int width, bool colour)
{
    // The width must be at least 2, since the ramp divides by width - 1. The single row keeps the
    // file small while it still has room for thousands of different samples.
    const int channels = colour ? 3 : 1;
    QByteArray header = bigEndian({quint32(width), 1});
    // The header's last five bytes: 16 bits a sample, colour type 2 for RGB or 0 for grey, then
    // zeros for compression, filter and interlace.
    header += QByteArray("\x10", 1) + char(colour ? 2 : 0) + QByteArray(3, '\0');
    // A PNG row starts with the number of its filter; 0 means the samples follow unchanged.
    QByteArray row(1, '\0');
    for (int x = 0; x < width; ++x) {
        char sample[2];
        // At a width of 8000, neighbours lie 65535 / 7999, or about 8.2, apart, so rounding to 16
        // bits still gives each column a value of its own.
        qToBigEndian<quint16>(quint16(std::lround(x * 65535.0 / (width - 1))), sample);
        for (int c = 0; c < channels; ++c)
            row += QByteArray(sample, 2);
    }
    // qCompress puts a four-byte length before the zlib stream; PNG wants the stream alone, hence
    // mid(4). The gamma chunk counts in hundred-thousandths: 45455 is 0.45455, or 1/2.2.
    return QByteArrayLiteral("\x89PNG\r\n\x1a\n") + pngChunk("IHDR", header) +
           pngChunk("gAMA", bigEndian({45455})) +
           pngChunk("cHRM", bigEndian({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000})) +
           pngChunk("IDAT", qCompress(row).mid(4)) + pngChunk("IEND", {});
}

// A lossless-JPEG stream of one 16-bit component whose scan data meets an
// end-of-image marker at once, followed by bytes that are no scan data.
QByteArray brokenLosslessJpeg(QSize size)
{
    QByteArray jpeg = QByteArrayLiteral("\xFF\xD8");
    // A lossless frame header (SOF3) of 11 bytes with 16 bits a sample. QByteArrayLiteral takes
    // its length from the literal, so the zero bytes inside survive. The sides and the one
    // component follow, and together they must add up to the 11 declared.
    jpeg += QByteArrayLiteral("\xFF\xC3\x00\x0B\x10");
    char sides[4];
    // JPEG gives the height before the width.
    qToBigEndian<quint16>(quint16(size.height()), sides);
    qToBigEndian<quint16>(quint16(size.width()), sides + 2);
    jpeg += QByteArray(sides, 4) + QByteArrayLiteral("\x01\x01\x11\x00");
    // One Huffman code of one bit, for a difference of 0.
    jpeg +=
        QByteArrayLiteral("\xFF\xC4\x00\x14\x00\x01") + QByteArray(15, '\0') + QByteArray(1, '\0');
    // The scan header names the one component, its Huffman table 0 and predictor 1. Up to here the
    // stream is well formed, so a decoder gets as far as the scan data before it meets trouble.
    jpeg += QByteArrayLiteral("\xFF\xDA\x00\x08\x01\x01\x00\x01\x00\x00");
    return jpeg + QByteArrayLiteral("\xFF\xD9") + QByteArray(256, '\x5a');
}

// Rows of 8-bit RGB that deflate compresses about a hundredfold, with a PNG
// row's filter byte in front of each when asked.
QByteArray patternRows(QSize size, bool pngFilters)
{
    QByteArray rows;
    // Leaves room for a filter byte a row whether or not it is asked for. The height is widened
    // first, so the product is not computed in int: 6000 x 3000 needs 3000 x 18001, about 54
    // million bytes.
    rows.reserve(qsizetype(size.height()) * (size.width() * 3 + 1));
    for (int y = 0; y < size.height(); ++y) {
        if (pngFilters) rows.append('\0');
        // Red follows the column and green the row, both modulo 256, and blue stays 100: pixel
        // (300, 2) is (44, 2, 100). The row repeats every 256 columns, which is what lets deflate
        // shrink it.
        for (int x = 0; x < size.width(); ++x)
            rows.append(char(x & 0xff)).append(char(y & 0xff)).append(char(100));
    }
    return rows;
}

// An 8-bit RGB PNG of those rows.
QByteArray patternPng(QSize size)
{
    // Eight bits a sample, colour type 2 (RGB), then three zeros. The length 5 is passed because
    // of those zeros.
    const QByteArray header = bigEndian({quint32(size.width()), quint32(size.height())}) +
                              QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArrayLiteral("\x89PNG\r\n\x1a\n") + pngChunk("IHDR", header) +
           pngChunk("IDAT", qCompress(patternRows(size, true)).mid(4)) + pngChunk("IEND", {});
}

// The mean difference of two pictures' 8-bit channels.
double meanDifference(const QImage& a, const QImage& b)
{
    // Both pictures are brought to one format first, so that pixel() compares like with like. They
    // must have the same size: the loops follow the first picture's sides alone.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // Absolute differences, taken pixel by pixel, so errors in opposite directions add up
            // rather than cancel. A picture in which every channel is off by 4 gives 4.
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// A picture of four quarters of their own colours, a gradient over them and
// an ellipse: turned or mirrored, it shows.
QImage quarteredScene(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    QPainter painter(&image);
    painter.fillRect(0, 0, w / 2, h / 2, QColor(200, 60, 40));
    // The right and lower parts take w - w / 2 and h - h / 2, so an odd side leaves no column or
    // row unpainted: a width of 1203 splits into 601 and 602.
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(40, 170, 80));
    painter.fillRect(0, h / 2, w / 2, h - h / 2, QColor(50, 80, 210));
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(230, 220, 120));
    QLinearGradient shade(0, 0, w, h);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 90));
    painter.fillRect(image.rect(), shade);
    painter.setBrush(QColor(250, 250, 250));
    // The ellipse lies wholly in the top left quarter, so it has no mirror image in the others and
    // weighs on that quarter's mean.
    painter.drawEllipse(QRect(w / 8, h / 8, w / 5, h / 4));
    return image;
}

// The largest difference of two pictures' mean 8-bit channels over each of
// their quarters.
double quarterDifference(const QImage& a, const QImage& b)
{
    // Signed differences are summed over a quarter, so coding noise and slightly shifted edges
    // cancel out, while a wrong colour, turn or mirroring stays. That lets it compare pictures
    // made by different scalers, where a pixel-by-pixel comparison would be too strict.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double most = 0;
    for (int q = 0; q < 4; ++q) {
        // The product is taken before the halving, so for a width of 5 the quarters start at
        // columns 0 and 2 and are 2 wide. An odd last row or column is left out of the comparison.
        const QRect quarter((q % 2) * x.width() / 2, (q / 2) * x.height() / 2, x.width() / 2,
                            x.height() / 2);
        std::array<double, 3> sums{};
        // QRect's bottom() and right() name the last row and column inside, hence <= in both
        // loops.
        for (int row = quarter.top(); row <= quarter.bottom(); ++row)
            for (int col = quarter.left(); col <= quarter.right(); ++col) {
                const QRgb p = x.pixel(col, row), r = y.pixel(col, row);
                sums[0] += qRed(p) - qRed(r);
                sums[1] += qGreen(p) - qGreen(r);
                sums[2] += qBlue(p) - qBlue(r);
            }
        for (const double sum : sums)
            most = std::max(most, std::abs(sum) / (double(quarter.width()) * quarter.height()));
    }
    return most;
}

// While it lives, the C allocator hands out memory holding leftovers rather
// than zeros, as a long-running program's reused memory does: every buffer
// up to 256 MB comes from the heap, new ones filled with a pattern. Only
// glibc's allocator takes the request; a sanitizer's fills memory its own way.
struct [[maybe_unused]] LeftoverMemory {
#if defined(__GLIBC__) && !defined(BREVO_ALLOCATOR_ENDS_PROCESS)
    LeftoverMemory()
    {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        // With a non-zero value glibc fills memory from malloc with the complement of this byte
        // and freed memory with the byte itself. Memory from calloc still comes zeroed, so code
        // that asks for zeros is not disturbed.
        mallopt(M_PERTURB, 0x5a);
    }
    // The settings belong to the process, not to this object, so they must be taken back or the
    // later tests would run with them too. 128 KB is the threshold glibc starts with.
    ~LeftoverMemory()
    {
        mallopt(M_PERTURB, 0);
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
    }
#endif
};

} // namespace

// Test columns of these types need them known to Qt's meta-type system. The aliases are needed
// here: the comma in std::array<double, 3> would split the macro's argument in two.
Q_DECLARE_METATYPE(Multipliers)
Q_DECLARE_METATYPE(brevo::test::JpegLayout)
Q_DECLARE_METATYPE(Matrix)

class PhotoTest : public QObject
{
    Q_OBJECT

  private:
    // The tests share this folder, and it goes with its contents when the object is destroyed. A
    // name used by two tests would be written over, so the names below carry the test's subject or
    // the row's tag.
    QTemporaryDir dir_;

    // Only forms the name; nothing is created, so it serves for files that must be missing too.
    QString path(const QString& name) const { return dir_.filePath(name); }

    // An empty string means that writing failed, which callers check with isEmpty() before they
    // blame the loader.
    QString dng(const QString& name, const QImage& scene, const test::DngShot& shot = {})
    {
        const QString p = path(name);
        return test::writeDng(p, scene, shot) ? p : QString();
    }

    // The colour has red above green above blue, an order loadsJpegReduced relies on to notice
    // swapped channels.
    QString jpeg(const QString& name, int w, int h)
    {
        const QString p = path(name);
        QImage image = filled(w, h, QColor(200, 120, 40));
        return image.save(p, "JPG", 80) ? p : QString();
    }

  private slots:
    // A DNG of the scene with its file changed as the test wants it.
    QString forgedDng(const QString& name, const QImage& scene, const test::DngShot& shot,
                      const std::function<bool(QByteArray&)>& change)
    {
        // Writes a sound DNG, hands its bytes to the change and writes them back. When the change
        // returns false it found nothing to alter; the empty path then makes the test fail rather
        // than run on a file that was never forged. Qt Test does not run it as a test, since it
        // takes arguments.
        const QString p = dng(name, scene, shot);
        QByteArray bytes = test::readFile(p);
        return !p.isEmpty() && change(bytes) && test::writeFile(p, bytes) ? p : QString();
    }

    void initTestCase()
    {
        // Qt Test runs this once before the first test, and when it fails the tests themselves are
        // not run.
        QVERIFY(dir_.isValid());
        // As the program reads pictures, on a computer whose memory leaves the
        // pixel budget at its ceiling.
        formats::configureImageIo();
        // 16 GiB whatever the machine has, because the tests of forged sizes expect fixed answers:
        // 16000 x 16000 within the budget, 20000 x 20000 beyond it.
        memory::setPhysicalOverride(16ull << 30);
    }

    // The override is a setting of the process, so it is set to 0 once the last test has run.
    void cleanupTestCase() { memory::setPhysicalOverride(0); }

    void loadsJpegReduced()
    {
        const QString p = jpeg(QStringLiteral("big.jpg"), 4000, 3000);
        QVERIFY(!p.isEmpty());
        const Result<ImageBuffer> small = photo::load(p, 384);
        QVERIFY2(small.ok(), qPrintable(small.status.message));
        // The longer side becomes 384, a factor of 0.096, and 3000 x 0.096 = 288. The preview
        // below likewise turns 4000 x 3000 into 256 x 192.
        QCOMPARE(QSize(small.value->width, small.value->height), QSize(384, 288));
        const auto m = mean(*small.value);
        // The picture was saved as (200, 120, 40): the same order in the means shows that no
        // channels were swapped on the way.
        QVERIFY(m[0] > m[1] && m[1] > m[2]);
        const QImage preview = photo::quickPreview(p, 256);
        QCOMPARE(preview.size(), QSize(256, 192));
    }

    void sixteenBitPngKeepsItsSteps_data()
    {
        QTest::addColumn<bool>("colour");
        QTest::newRow("colour") << true;
        QTest::newRow("grey") << false;
    }
    void sixteenBitPngKeepsItsSteps()
    {
        QFETCH(bool, colour);
        // Far more steps than the 256 that 8 bits can tell apart, so a reader that passes through
        // 8 bits anywhere leaves too few distinct values.
        constexpr int kSteps = 8000;
        const QString p = path(QStringLiteral("ramp-%1.png").arg(QTest::currentDataTag()));
        QVERIFY(test::writeFile(p, sixteenBitRampPng(kSteps, colour)));
        const Result<ImageBuffer> loaded = photo::load(p, 0);
        QVERIFY2(loaded.ok(), qPrintable(loaded.status.message));
        QCOMPARE(loaded.value->width, kSteps);
        std::set<float> greens;
        // One float a column, taken from green: three channels a pixel, green at offset 1. A set
        // keeps equal values once, so its size is the number of steps that survived.
        for (int x = 0; x < kSteps; ++x)
            greens.insert(loaded.value->pixels[size_t(x) * 3 + 1]);
        QCOMPARE(greens.size(), size_t(kSteps));
        // Read with the file's own gamma of 2.2, not as sRGB.
        const double expected = std::pow((kSteps / 2) / double(kSteps - 1), 1 / 0.45455);
        // For column 4000 of 8000 the file's gamma gives about 0.2177 and the sRGB curve about
        // 0.214. The tolerance of 0.0002 is well below that gap, so the two cannot be confused.
        QVERIFY2(std::abs(loaded.value->pixels[size_t(kSteps / 2) * 3 + 1] - expected) < 2e-4,
                 qPrintable(QString::number(loaded.value->pixels[size_t(kSteps / 2) * 3 + 1])));
    }

    void turnsByOrientation_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QSize>("size");
        // Orientations 6 and 8 are quarter turns: 400 x 300 fits into 100 as 100 x 75, and the
        // sides then change places. 3 is a half turn and keeps them.
        QTest::newRow("6") << "6" << QSize(75, 100);
        QTest::newRow("8") << "8" << QSize(75, 100);
        QTest::newRow("3") << "3" << QSize(100, 75);
    }
    void turnsByOrientation()
    {
        QFETCH(QString, orientation);
        QFETCH(QSize, size);
        const QString p = jpeg(QStringLiteral("turn-%1.jpg").arg(orientation), 400, 300);
        // Only the tag is set; the pixels stay 400 x 300 as saved, so any turn in the result was
        // made by the loader.
        QVERIFY(test::setExifTags(p, {{"Exif.Image.Orientation", orientation}}));
        const Result<ImageBuffer> loaded = photo::load(p, 100);
        QVERIFY(loaded.ok());
        QCOMPARE(QSize(loaded.value->width, loaded.value->height), size);
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Empty bytes mean that no file is written at all.
        QTest::newRow("missing") << "nothing-here.nef" << QByteArray() << "The file was not found.";
        QTest::newRow("text as jpg")
            << "words.jpg" << QByteArray("not a picture\n") << "The image could not be decoded.";
        // The trailing ": " is a sign to the test: it completes the message with the text LibRaw
        // gives for this file.
        QTest::newRow("text as nef")
            << "words.nef" << QByteArray("not a picture\n") << "Cannot open RAW file: ";
        // The start of a JPEG that announces a 16-byte segment and stops after a few of its bytes.
        // The length is given because of the zero inside.
        QTest::newRow("truncated jpeg")
            << "cut.jpg" << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10)
            << "The image could not be decoded.";
    }
    void loadFailures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        if (!bytes.isEmpty()) QVERIFY(test::writeFile(path(name), bytes));
        if (message.endsWith(QLatin1String(": "))) {
            // Followed by LibRaw's own text for what it found.
            LibRaw libraw(0);
            // The error is asked of the LibRaw the tests are linked with, so the expectation
            // follows the wording of that library.
            message += QString::fromUtf8(
                libraw_strerror(libraw.open_file(QFile::encodeName(path(name)).constData())));
        }
        // 0 asks for the full size and 384 for a reduced one. The two must fail with the same
        // words and leave no value behind.
        for (const int side : {0, 384}) {
            const Result<ImageBuffer> r = photo::load(path(name), side);
            QVERIFY(!r.ok());
            QVERIFY(!r.value.has_value());
            QCOMPARE(r.status.message, message);
        }
        QVERIFY(photo::quickPreview(path(name), 256).isNull());
    }

    void rawDecodeSizes()
    {
        const QString p = dng(QStringLiteral("sizes.dng"), filled(800, 600, Qt::gray));
        QVERIFY(!p.isEmpty());
        // Half size means half of each side, 800 x 600 to 400 x 300.
        const Result<ImageBuffer> half = raw::decode(p, true);
        QVERIFY2(half.ok(), qPrintable(half.status.message));
        QCOMPARE(QSize(half.value->width, half.value->height), QSize(400, 300));
        const Result<ImageBuffer> full = photo::load(p, 0);
        QVERIFY(full.ok());
        QCOMPARE(QSize(full.value->width, full.value->height), QSize(800, 600));
        // Fitted into 300, the sides become 300 and 600 x 300 / 800 = 225.
        const Result<ImageBuffer> fit = photo::load(p, 300);
        QVERIFY(fit.ok());
        QCOMPARE(QSize(fit.value->width, fit.value->height), QSize(300, 225));
        // A maximum above the half-size picture keeps that picture as it is.
        const Result<ImageBuffer> roomy = photo::load(p, 700);
        QVERIFY(roomy.ok());
        QCOMPARE(QSize(roomy.value->width, roomy.value->height), QSize(400, 300));
        // Equal floats, not merely equal sizes: nothing was resampled on the way.
        QCOMPARE(roomy.value->pixels, half.value->pixels);
    }

    void rawSamplesAsLibRawGivesThem_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("halfSize");
        // Four orientations by two sizes, eight rows. 3 is a half turn, 6 and 8 are quarter turns.
        for (const int orientation : {1, 3, 6, 8})
            for (const bool half : {false, true})
                QTest::addRow("orientation %d%s", orientation, half ? " half" : "")
                    << orientation << half;
    }
    void rawSamplesAsLibRawGivesThem()
    {
        QFETCH(int, orientation);
        QFETCH(bool, halfSize);
        QImage scene(90, 60, QImage::Format_RGB888);
        // Red grows along the rows up to 178, green down the columns up to 236, and blue varies
        // with both, so a wrong turn or a shift by one pixel changes the samples.
        for (int y = 0; y < scene.height(); ++y)
            for (int x = 0; x < scene.width(); ++x)
                scene.setPixelColor(x, y, QColor(x * 2, y * 4, (x * y) % 256));
        test::DngShot shot;
        shot.orientation = orientation;
        // Unequal parts, so that white balance has an effect and a difference in how it is applied
        // would show.
        shot.asShotNeutral = {0.7, 1.0, 0.6};
        const QString p = dng(QStringLiteral("samples-%1.dng").arg(orientation), scene, shot);
        QVERIFY(!p.isEmpty());
        const Result<ImageBuffer> ours = raw::decode(p, halfSize);
        QVERIFY2(ours.ok(), qPrintable(ours.status.message));

        // LibRaw's own 16-bit picture with the same settings.
        const auto libraw = std::make_unique<LibRaw>(0);
        // The same function that takes the halfSize flag for raw::decode's comparison sets up this
        // reference, and it is called before the processing that reads the settings.
        raw::setDecodeParameters(*libraw, halfSize);
        QCOMPARE(libraw->open_file(QFile::encodeName(p).constData()), LIBRAW_SUCCESS);
        QCOMPARE(libraw->unpack(), LIBRAW_SUCCESS);
        QCOMPARE(libraw->dcraw_process(), LIBRAW_SUCCESS);
        int code = 0;
        libraw_processed_image_t* image = libraw->dcraw_make_mem_image(&code);
        QVERIFY(image);
        const QSize size(image->width, image->height);
        // LibRaw's picture is 16-bit samples, red, green and blue in turn. Divided by 65535 they
        // run from 0 to 1, the scale of our buffer.
        std::vector<float> expected(size_t(image->width) * image->height * 3);
        const auto* samples = reinterpret_cast<const quint16*>(image->data);
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = float(samples[i]) / 65535.0f;
        // Freed before the comparisons, because a failing QCOMPARE leaves the function at once.
        LibRaw::dcraw_clear_mem(image);

        QCOMPARE(QSize(ours.value->width, ours.value->height), size);
        // Orientations 1 and 3 keep the sides, 6 and 8 swap them: at half size 45 x 30 becomes 30
        // x 45.
        const bool upright = orientation == 1 || orientation == 3;
        QCOMPARE(size, halfSize ? (upright ? QSize(45, 30) : QSize(30, 45))
                                : (upright ? QSize(90, 60) : QSize(60, 90)));
        // An exact comparison on purpose: a rounding difference in a single sample fails it.
        QVERIFY(ours.value->pixels == expected);
    }

    void rawColourIsLinearAndBalanced()
    {
        // Mid grey shot under a warm light: the camera's white balance brings it back.
        test::DngShot shot;
        // The neutral is what the camera records for grey, so balancing needs about 1.11, 1 and
        // 2.22, the reciprocals. Left out, red and blue would come out too dark.
        shot.asShotNeutral = {0.9, 1.0, 0.45};
        const QString p =
            dng(QStringLiteral("grey.dng"), filled(256, 192, QColor(128, 128, 128)), shot);
        QVERIFY(!p.isEmpty());
        const Result<ImageBuffer> r = photo::load(p, 0);
        QVERIFY(r.ok());
        const auto m = mean(*r.value);
        // The sRGB curve undone: 128 / 255 is 0.502, which gives about 0.216 of linear light. All
        // three channels must come near that one value, which shows both the linearity and the
        // balance.
        const double linear = std::pow((128 / 255.0 + 0.055) / 1.055, 2.4);
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::abs(m[size_t(c)] - linear) < 0.02,
                     qPrintable(QStringLiteral("channel %1: %2 against %3")
                                    .arg(c)
                                    .arg(m[size_t(c)])
                                    .arg(linear)));
    }

    void inspectsRaw()
    {
        test::DngShot shot;
        shot.make = QStringLiteral("Brevo");
        shot.model = QStringLiteral("Test Camera");
        shot.iso = 400;
        shot.fNumber = 2.8;
        shot.exposureTime = 1.0 / 250;
        shot.focalLength = 35;
        const QString p = dng(QStringLiteral("inspect.dng"), filled(64, 48, Qt::gray), shot);
        QVERIFY(!p.isEmpty());
        const raw::RawInfo info = raw::inspect(p);
        QVERIFY(info.isRaw);
        QCOMPARE(info.make, QStringLiteral("Brevo"));
        QCOMPARE(info.model, QStringLiteral("Test Camera"));
        QCOMPARE(info.iso, 400.0);
        // Values such as 2.8 and 1/250 have no exact binary form and may pass through single
        // precision, so they get a small tolerance; 400 and 35 are exact and are compared as such.
        QVERIFY(std::abs(info.aperture - 2.8) < 1e-5);
        QVERIFY(std::abs(info.shutter - 0.004) < 1e-7);
        QCOMPARE(info.focalLength, 35.0);
        // The facts are joined by middle dots, and the shutter time of 0.004 s is written as a
        // fraction.
        QCOMPARE(info.summary(),
                 QStringLiteral("ISO 400  \u00b7  35 mm  \u00b7  f/2.8  \u00b7  1/250 s"));
        // A neutral of (1, 1, 1) on an sRGB camera is the D65 white, a little green of the locus.
        QVERIFY2(std::abs(info.kelvin - 6504.4) < 1, qPrintable(QString::number(info.kelvin)));
        // A negative tint means greener than the locus: about -9.81, in line with the -9.814 that
        // lightFromCameraValues expects for D65.
        QVERIFY2(std::abs(info.tint + 9.81) < 0.1, qPrintable(QString::number(info.tint)));
        QVERIFY(!raw::libraryVersion().isEmpty());
    }

    void inspectKeepsOnlyNumbers_data()
    {
        QTest::addColumn<int>("tag");
        // The numbers are Exif tags; the test compares against them again to decide which single
        // fact must be lost.
        QTest::newRow("exposure time") << 0x829a;
        QTest::newRow("f-number") << 0x829d;
        QTest::newRow("focal length") << 0x920a;
    }

    // LibRaw hands on the NaN a tag holds; a fact that is no number is unknown.
    void inspectKeepsOnlyNumbers()
    {
        QFETCH(int, tag);
        test::DngShot shot;
        shot.fNumber = 2.8;
        shot.exposureTime = 1.0 / 250;
        shot.focalLength = 35;
        const QString p =
            dng(QStringLiteral("nan-%1.dng").arg(tag), filled(64, 48, Qt::gray), shot);
        // The DNG is written with sound facts first, and then one of them is overwritten in the
        // file.
        QVERIFY(test::setTagNotANumber(p, quint16(tag)));
        const raw::RawInfo info = raw::inspect(p);
        QVERIFY(info.isRaw);
        for (const double v : {info.shutter, info.aperture, info.focalLength})
            QVERIFY2(std::isfinite(v), qPrintable(QString::number(v)));
        // Unknown is told as 0. The tags left alone keep their values, so one bad number does not
        // spoil its neighbours.
        QCOMPARE(info.focalLength, tag == 0x920a ? 0.0 : 35.0);
        QCOMPARE(info.shutter > 0, tag != 0x829a);
    }

    void inspectsShotLight()
    {
        test::DngShot shot;
        shot.asShotNeutral = {1.0, 0.8, 0.4};
        const QString p = dng(QStringLiteral("warm.dng"), filled(64, 48, Qt::gray), shot);
        const raw::RawInfo info = raw::inspect(p);
        // The multipliers are the reciprocals of the neutral (1.0, 0.8, 0.4), that is 1, 1.25 and
        // 2.5. What inspect reads from the file must agree with the white balance code called
        // directly.
        const wb::ShotLight expected =
            wb::lightFromCamera({1.0, 1 / 0.8, 1 / 0.4}, test::kSrgbCameraMatrix);
        // Guards the comparison itself: 5500 K is what lightFromCamera answers when it cannot
        // tell, and two such answers would agree without proving anything.
        QVERIFY(expected.kelvin < 4500);
        QVERIFY2(std::abs(info.kelvin - expected.kelvin) < 2,
                 qPrintable(QString::number(info.kelvin)));
        QVERIFY2(std::abs(info.tint - expected.tint) < 0.5, qPrintable(QString::number(info.tint)));
    }

    void inspectsNonRaw()
    {
        const QString p = jpeg(QStringLiteral("plain.jpg"), 32, 32);
        // A sound picture that is no RAW and a file that does not exist get the same answer: no
        // RAW, 5500 K, no tint and an empty summary.
        for (const QString& file : {p, path(QStringLiteral("absent.dng"))}) {
            const raw::RawInfo info = raw::inspect(file);
            QVERIFY(!info.isRaw);
            QCOMPARE(info.kelvin, 5500.0);
            QCOMPARE(info.tint, 0.0);
            QCOMPARE(info.make, QString());
            QCOMPARE(info.summary(), QString());
        }
        QVERIFY(raw::embeddedPreview(p).isNull());
    }

    void summary_data()
    {
        QTest::addColumn<double>("iso");
        QTest::addColumn<double>("focal");
        QTest::addColumn<double>("aperture");
        QTest::addColumn<double>("shutter");
        QTest::addColumn<QString>("text");
        // 199.6 is rounded to 200, and 0.004 s is shown as 1/250.
        QTest::newRow("all") << 199.6 << 35.0 << 2.8 << 0.004
                             << "ISO 200  \u00b7  35 mm  \u00b7  f/2.8  \u00b7  1/250 s";
        // A fact of 0 is unknown and leaves no trace in the text, not even a separator. 0.4 s is
        // still written as a decimal; the next row's 0.39 s becomes a fraction, 1 / 0.39 = 2.56
        // rounded to 1/3.
        QTest::newRow("0.4 s") << 0.0 << 0.0 << 0.0 << 0.4 << "0.4 s";
        QTest::newRow("0.39 s") << 0.0 << 0.0 << 0.0 << 0.39 << "1/3 s";
        QTest::newRow("long") << 0.0 << 0.0 << 8.0 << 30.0 << "f/8.0  \u00b7  30.0 s";
        // Halves go up: 23.5 mm reads as 24.
        QTest::newRow("focal rounding") << 0.0 << 23.5 << 0.0 << 0.0 << "24 mm";
        QTest::newRow("none") << 0.0 << 0.0 << 0.0 << 0.0 << "";
    }
    void summary()
    {
        QFETCH(double, iso);
        QFETCH(double, focal);
        QFETCH(double, aperture);
        QFETCH(double, shutter);
        QFETCH(QString, text);
        raw::RawInfo info;
        info.iso = iso;
        info.focalLength = focal;
        info.aperture = aperture;
        info.shutter = shutter;
        QCOMPARE(info.summary(), text);
    }

    void embeddedPreviewUpright_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        // Where the stored picture's top left corner must land once the picture is upright.
        QTest::addColumn<QPoint>("markedCorner");
        QTest::newRow("1") << 1 << QSize(1620, 1080) << QPoint(0, 0);
        QTest::newRow("2 mirrored") << 2 << QSize(1620, 1080) << QPoint(1619, 0);
        QTest::newRow("3") << 3 << QSize(1620, 1080) << QPoint(1619, 1079);
        QTest::newRow("4 mirrored") << 4 << QSize(1620, 1080) << QPoint(0, 1079);
        // Orientations 5 to 8 swap the sides. 5 mirrors across the diagonal, so the marked corner
        // stays where it is; 6 turns clockwise and takes it to the top right, (1079, 0).
        QTest::newRow("5 mirrored") << 5 << QSize(1080, 1620) << QPoint(0, 0);
        QTest::newRow("6") << 6 << QSize(1080, 1620) << QPoint(1079, 0);
        QTest::newRow("7 mirrored") << 7 << QSize(1080, 1620) << QPoint(1079, 1619);
        QTest::newRow("8") << 8 << QSize(1080, 1620) << QPoint(0, 1619);
    }
    void embeddedPreviewUpright()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QPoint, markedCorner);
        // Green preview with a red top-left corner.
        QImage preview = filled(1620, 1080, QColor(0, 160, 0));
        // A patch of 200 x 200, so that the pixel read at the corner lies well clear of the
        // blurring that coding brings at the patch's edges.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                preview.setPixelColor(x, y, Qt::red);
        test::DngShot shot;
        shot.orientation = orientation;
        shot.preview = preview;
        // The RAW scene is blue, so a picture made from the RAW data instead of the preview would
        // pass neither colour check.
        const QString p = dng(QStringLiteral("preview-%1.dng").arg(orientation),
                              filled(1800, 1200, Qt::blue), shot);
        QVERIFY(!p.isEmpty());
        const QImage got = raw::embeddedPreview(p);
        QCOMPARE(got.size(), size);
        const QColor corner = got.pixelColor(markedCorner);
        // The limits are loose because the preview's colours pass through lossy coding.
        QVERIFY2(corner.red() > 200 && corner.green() < 60, qPrintable(corner.name()));
        const QColor centre = got.pixelColor(got.width() / 2, got.height() / 2);
        QVERIFY(centre.green() > 120 && centre.red() < 60);
    }

    void implausiblePreviewsAreIgnored_data()
    {
        QTest::addColumn<QString>("forgery");
        // With no forgery named the preview is honest but 400 x 300, larger than the RAW of 200 x
        // 150 it claims to show.
        QTest::newRow("larger than the RAW") << "";
        QTest::newRow("frame header claims 30000 x 30000") << "header";
        QTest::newRow("tags claim 30000 x 30000") << "tags";
    }
    void implausiblePreviewsAreIgnored()
    {
        QFETCH(QString, forgery);
        // A green preview on a blue RAW of 200 × 150.
        test::DngShot shot;
        shot.preview =
            filled(forgery.isEmpty() ? 400 : 160, forgery.isEmpty() ? 300 : 120, QColor(0, 160, 0));
        const QString p = forgedDng(QStringLiteral("claims-%1.dng").arg(QTest::currentDataTag()),
                                    filled(200, 150, Qt::blue), shot, [&](QByteArray& bytes) {
                                        if (forgery == QLatin1String("header"))
                                            return setJpegSize(bytes, {30000, 30000});
                                        // Tags 256 and 257 are TIFF's width and height. Here they
                                        // are changed in the preview's directory and the JPEG
                                        // itself stays sound; the header row does the reverse.
                                        if (forgery == QLatin1String("tags"))
                                            return setTiffValue(bytes, 1, 256, 30000) &&
                                                   setTiffValue(bytes, 1, 257, 30000);
                                        return true;
                                    });
        QVERIFY(!p.isEmpty());
        QVERIFY(raw::embeddedPreview(p).isNull());
        // The thumbnail comes from the RAW data instead.
        const QImage thumbnail = photo::quickPreview(p, 64);
        // 200 x 150 fitted into 64 is 64 x 48. The blue checked below is the RAW scene's colour,
        // where the preview was green.
        QCOMPARE(thumbnail.size(), QSize(64, 48));
        QVERIFY(thumbnail.pixelColor(32, 24).blue() > 150);
    }

    void previewsAreReadReduced()
    {
        test::DngShot shot;
        shot.preview = filled(1616, 1080, QColor(0, 160, 0));
        const QString p = dng(QStringLiteral("reduced.dng"), filled(1800, 1200, Qt::blue), shot);
        // 1616 / 404 is exactly 4, and 1080 / 4 is 270. Asked for 4000, the preview comes at its
        // own size rather than enlarged.
        QCOMPARE(raw::embeddedPreviewReduced(p, 404).size(), QSize(404, 270));
        QCOMPARE(raw::embeddedPreviewReduced(p, 4000).size(), QSize(1616, 1080));
    }

    void forgedRawSizesAreRefusedBeforeUnpacking_data()
    {
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<QString>("message");
        // 600 million pixels, more than the budget allows, so the size itself is the reason given.
        // The next row's 24 million would fit, but the file is under 8000 bytes: more than 3000
        // pixels for each byte.
        QTest::newRow("beyond the budget")
            << QSize(30000, 20000)
            << "The photograph is too large to open (30000 \u00d7 20000 pixels).";
        QTest::newRow("out of proportion to the file")
            << QSize(6000, 4000)
            << "Cannot read RAW data: " + QString::fromUtf8(libraw_strerror(LIBRAW_DATA_ERROR));
    }
    void forgedRawSizesAreRefusedBeforeUnpacking()
    {
        QFETCH(QSize, declared);
        QFETCH(QString, message);
        // A few kilobytes declaring a large lossless-JPEG picture of garbage.
        const QString p =
            forgedDng(QStringLiteral("forged-%1.dng").arg(declared.width()),
                      filled(64, 48, Qt::gray), {}, [&](QByteArray& bytes) {
                          // Width, height and compression, where 7 stands for JPEG coding. The
                          // strip's data stays what it was, plain samples that form no JPEG
                          // stream.
                          return setTiffValue(bytes, 0, 256, quint32(declared.width())) &&
                                 setTiffValue(bytes, 0, 257, quint32(declared.height())) &&
                                 setTiffValue(bytes, 0, 259, 7);
                      });
        QVERIFY(!p.isEmpty());
        QVERIFY(QFileInfo(p).size() < 8000);
        // The full and the half-size decode must refuse alike, although the half-size picture
        // would need a quarter of the memory.
        for (const bool half : {false, true}) {
            const Result<ImageBuffer> decoded = raw::decode(p, half);
            QVERIFY(!decoded.ok());
            QCOMPARE(decoded.status.message, message);
        }
        QCOMPARE(photo::load(p, 0).status.message, message);
        QVERIFY(photo::quickPreview(p, 256).isNull());
    }

    // Lossless-JPEG DNGs as cameras and converters write them decode to the
    // same picture as the uncompressed mosaic.
    void losslessJpegDngsDecode_data()
    {
        QTest::addColumn<int>("tileSide");
        // 0 writes the picture as one stream. Tiles of 32 cut 64 x 48 into two across and two
        // down, the lower ones only half filled by the picture.
        QTest::newRow("one stream") << 0;
        QTest::newRow("tiles of 32") << 32;
    }
    void losslessJpegDngsDecode()
    {
        QFETCH(int, tileSide);
        QImage scene(64, 48, QImage::Format_RGB888);
        for (int y = 0; y < scene.height(); ++y)
            for (int x = 0; x < scene.width(); ++x)
                scene.setPixelColor(x, y, QColor(100 + x, 80 + y, 120 + (x ^ y) % 16));
        test::DngShot shot;
        // The same scene as a plain mosaic is the reference: the coding loses nothing, so the
        // decoded floats must be equal, not just close.
        const QString plain = dng(QStringLiteral("plain-mosaic.dng"), scene, shot);
        shot.losslessJpeg = true;
        shot.tileSide = tileSide;
        const QString lossless = dng(QStringLiteral("lossless-%1.dng").arg(tileSide), scene, shot);
        QVERIFY(!plain.isEmpty() && !lossless.isEmpty());
        const Result<ImageBuffer> expected = raw::decode(plain, false);
        const Result<ImageBuffer> decoded = raw::decode(lossless, false);
        QVERIFY2(decoded.ok(), qPrintable(decoded.status.message));
        QCOMPARE(decoded.value->pixels, expected.value->pixels);
    }

    void damagedRawDataFails()
    {
        const QString p = forgedDng(QStringLiteral("damaged.dng"), filled(64, 48, Qt::gray), {},
                                    [](QByteArray& bytes) {
                                        // Tag 273 holds the position of the strip's data, 279 its
                                        // length and 259 its compression. All must describe the
                                        // new stream, or the decode would fail for another reason
                                        // than the broken scan.
                                        const quint32 data = tiffValue(bytes, 0, 273);
                                        const QByteArray scan = brokenLosslessJpeg({64, 48});
                                        // As many bytes are replaced as are put in, so nothing
                                        // else in the file moves and the offsets in its tags stay
                                        // right.
                                        bytes.replace(data, scan.size(), scan);
                                        return setTiffValue(bytes, 0, 259, 7) &&
                                               setTiffValue(bytes, 0, 279, quint32(scan.size()));
                                    });
        QVERIFY(!p.isEmpty());
        const Result<ImageBuffer> decoded = raw::decode(p, false);
        QVERIFY(!decoded.ok());
        QCOMPARE(decoded.status.message,
                 "Cannot read RAW data: " + QString::fromUtf8(libraw_strerror(LIBRAW_DATA_ERROR)));
    }

    // Small files whose headers declare far more than their data holds, or
    // whose data does not decode: each is refused with the loader's message
    // before the size it declares is reserved, and gives no thumbnail.
    void forgedPicturesAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        const QString undecodable = QStringLiteral("The image could not be decoded.");
        const QString noRawData =
            "Cannot read RAW data: " + QString::fromUtf8(libraw_strerror(LIBRAW_DATA_ERROR));
        // Gives the path, or an empty string when the file could not be written; the test checks
        // for that first, so a failed fixture is not taken for a refusal.
        const auto written = [this](const QString& name, const QByteArray& bytes) {
            return test::writeFile(path(name), bytes) ? path(name) : QString();
        };
        // 16000 x 16000 at three bytes is 768 million bytes from 2048, far beyond the roughly
        // thousandfold that deflate can reach. The header alone is enough to refuse it.
        QTest::newRow("deflate TIFF of 2 KB declaring 16000 x 16000")
            << written(QStringLiteral("deflate16000.tif"),
                       test::stripTiff({16000, 16000}, 3, 8, test::noise(2048)))
            << undecodable;
        // Here 720000 bytes are declared for 2048, a ratio of about 350 that deflate could reach.
        // The size proves nothing, and the file has to be refused because its data does not
        // inflate.
        QTest::newRow("deflate TIFF whose first rows do not inflate")
            << written(QStringLiteral("deflate600.tif"),
                       test::stripTiff({600, 400}, 3, 8, test::noise(2048)))
            << undecodable;
        // PackBits makes at most 128 bytes out of 2, so 2048 bytes give no more than 131072, where
        // 4000 x 3000 samples need 12 million.
        QTest::newRow("PackBits TIFF far shorter than its rows")
            << written(QStringLiteral("packbits.tif"),
                       test::stripTiff({4000, 3000}, 1, 32773, test::noise(2048)))
            << undecodable;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        // A real small JPEG is coded in memory first and only its declared size changed, so its
        // tables and markers are sound.
        buffer.open(QIODevice::WriteOnly);
        filled(64, 48, Qt::gray).save(&buffer, "JPG");
        test::setJpegSize(jpeg, {16000, 16000});
        // 16000 x 16000 holds 4 million blocks of 8 x 8, and at a bit a block that takes 500000
        // bytes. 300000 bytes of data cannot hold them.
        QTest::newRow("JPEG of 300 KB declaring 16000 x 16000")
            << written(QStringLiteral("jpeg16000.jpg"), jpeg + test::noise(300000)) << undecodable;
        // A lossless-JPEG stream spends a bit at least on every sample.
        QTest::newRow("lossless-JPEG DNG beyond a few pixels a byte")
            << forgedDng(QStringLiteral("lossless2000.dng"), filled(64, 48, Qt::gray), {},
                         [](QByteArray& bytes) {
                             // 2000 x 1500 is 3 million samples, at least 375000 bytes at a bit
                             // each, while the file is only a few kilobytes.
                             return setTiffValue(bytes, 0, 256, 2000) &&
                                    setTiffValue(bytes, 0, 257, 1500) &&
                                    setTiffValue(bytes, 0, 259, 7);
                         })
            << noRawData;
        // Within that, a stream that is no JPEG at all: LibRaw stops on it
        // without a word and leaves the picture black.
        QTest::newRow("lossless-JPEG DNG of garbage")
            << forgedDng(QStringLiteral("losslessgarbage.dng"), filled(64, 48, Qt::gray), {},
                         [](QByteArray& bytes) {
                             // 4096 x 4096 samples at a bit each are 2097152 bytes, so 2.2 million
                             // bytes pass the check of size and the garbage has to be noticed in
                             // decoding.
                             const QByteArray noise = test::noise(2200000);
                             // The file's length before the noise is added is where the noise will
                             // start; taken afterwards it would point past the end.
                             const quint32 end = quint32(bytes.size());
                             bytes += noise;
                             return setTiffValue(bytes, 0, 273, end) &&
                                    setTiffValue(bytes, 0, 256, 4096) &&
                                    setTiffValue(bytes, 0, 257, 4096) &&
                                    setTiffValue(bytes, 0, 259, 7) &&
                                    setTiffValue(bytes, 0, 279, quint32(noise.size()));
                         })
            << noRawData;
        // Lossy (JPEG) and deflate DNG tiles of garbage: the first one cannot decode.
        for (const auto& [kind, compression] :
             {std::pair{"lossy", 34892u}, std::pair{"deflate", 8u}})
            QTest::addRow("%s DNG of garbage", kind)
                << forgedDng(QStringLiteral("%1garbage.dng").arg(QLatin1String(kind)),
                             filled(64, 48, Qt::gray), {},
                             [compression = compression](QByteArray& bytes) {
                                 // 64 samples for each byte, since 4096 x 4096 / 262144 = 64. The
                                 // noise goes to the end of the file and the strip's tags are
                                 // pointed at it, as in the row above.
                                 const QByteArray noise = test::noise(262144);
                                 const quint32 end = quint32(bytes.size());
                                 bytes += noise;
                                 return setTiffValue(bytes, 0, 273, end) &&
                                        setTiffValue(bytes, 0, 256, 4096) &&
                                        setTiffValue(bytes, 0, 257, 4096) &&
                                        setTiffValue(bytes, 0, 259, compression) &&
                                        setTiffValue(bytes, 0, 279, quint32(noise.size()));
                             })
                << noRawData;
        // Compression 0 means plain rows, so the 768 million bytes declared would have to stand in
        // the file itself.
        QTest::newRow("BMP of 4 KB declaring 16000 x 16000")
            << written(QStringLiteral("bmp16000.bmp"),
                       test::bmpFile({16000, 16000}, 24, 0, test::noise(4096)))
            << undecodable;
        // The two bytes are the run-length code for the end of the picture: a valid stream that
        // codes no pixel at all.
        QTest::newRow("RLE BMP of 2 bytes declaring 16000 x 16000")
            << written(QStringLiteral("rle16000.bmp"),
                       test::bmpFile({16000, 16000}, 8, 1, QByteArrayLiteral("\x00\x01")))
            << undecodable;
        // The old OS/2 header gives its sides in 16 bits and no compression.
        QTest::newRow("OS/2 BMP of 90 bytes declaring 16000 x 16000")
            << written(QStringLiteral("os2.bmp"),
                       test::os2BmpFile({16000, 16000}, 24, test::noise(64)))
            << undecodable;
        QTest::newRow("OS/2 BMP of 8 bits declaring 16000 x 16000")
            << written(QStringLiteral("os2-8.bmp"),
                       test::os2BmpFile({16000, 16000}, 8, test::noise(64)))
            << undecodable;
        // The suffix says JPEG and the bytes say BMP; the refusal must not depend on the two
        // agreeing.
        QTest::newRow("OS/2 BMP named as a JPEG")
            << written(QStringLiteral("IMG_0001.jpg"),
                       test::os2BmpFile({16000, 16000}, 24, test::noise(64)))
            << undecodable;
        // Within a bit a block, but its rows are no Huffman code.
        QByteArray random = jpeg.left(jpeg.size() - 2) + test::noise(520000) + jpeg.right(2);
        // 520000 bytes are more than the 500000 that a bit a block asks for, so the size passes.
        // The noise goes before the last two bytes, which keeps the end marker in its place.
        QTest::newRow("JPEG of 520 KB random data declaring 16000 x 16000")
            << written(QStringLiteral("random16000.jpg"), random) << undecodable;
        // Progressive JPEGs whose first scan, of DC coefficients, does not
        // decode: their first rows are refused as a JPEG of one scan's are.
        const QByteArray progressive = test::libjpegFile(quarteredScene({640, 480}));
        // Gives the positions of the first scan's header, its data and its end; the rows below cut
        // the file at these.
        const test::JpegScan dcScan = test::jpegScan(progressive, 0);
        // Cut a fifth of the way into the first scan's data, so that the file starts well and
        // breaks off early.
        QTest::newRow("progressive JPEG cut within its first rows")
            << written(QStringLiteral("progressive-cut.jpg"),
                       progressive.left(dcScan.data + (dcScan.end - dcScan.data) / 5))
            << undecodable;
        // The first scan is taken out as a whole, header and data, so the scan that came second
        // now comes first.
        QTest::newRow("progressive JPEG whose first scan holds no DC coefficients")
            << written(QStringLiteral("progressive-no-dc.jpg"),
                       progressive.left(dcScan.header) + progressive.mid(dcScan.end))
            << undecodable;
        // Two codes of one bit and more: no Huffman table can hold them.
        QByteArray lying = progressive;
        // Skips the marker (2 bytes), the length (2) and the table's number (1). From here on
        // stand sixteen counts, the number of codes of length 1 first.
        const qsizetype table = lying.indexOf("\xFF\xC4") + 5;
        // Two codes are taken from the longest lengths that have any and counted as codes of
        // length 1 instead. The total stays the same, so the segment's length remains right and
        // only the table itself is impossible.
        for (int length = 16, moved = 0; length > 1 && moved < 2; --length)
            for (; moved < 2 && lying[table + length - 1] > 0; ++moved)
                --lying[table + length - 1];
        // Two codes of one bit, 0 and 1, use up the whole code space, so none of the longer codes
        // still listed has a place.
        lying[table] = char(lying[table] + 2);
        QTest::newRow("progressive JPEG whose DC table holds more codes than fit")
            << written(QStringLiteral("progressive-lying.jpg"), lying) << undecodable;
        QByteArray unmarked = test::libjpegFile(quarteredScene({640, 480}), {.restartRows = 1});
        const test::JpegScan marked = test::jpegScan(unmarked, 0);
        QByteArray firstData = unmarked.mid(marked.data, marked.end - marked.data);
        // Takes out the eight restart markers, FF D0 to FF D7. Inside coded data a plain FF is
        // followed by 00, so this pattern can match nothing but a marker.
        for (int n = 0; n < 8; ++n)
            firstData.replace(QByteArray("\xFF") + char(0xD0 + n), {});
        QTest::newRow("progressive JPEG whose first scan lacks its restart markers")
            << written(QStringLiteral("progressive-unmarked.jpg"),
                       unmarked.left(marked.data) + firstData + unmarked.mid(marked.end))
            << undecodable;
        // A kilobyte a fuzzer made, whose header Qt reads as a picture of
        // hundreds of megabytes.
        QTest::newRow("BMP of odd header declaring far more than it holds")
            << written(QStringLiteral("odd-header.bmp"),
                       QByteArray::fromBase64("Qk14BAAAgD4AAAYFBwBR+PX3gCA+"
                                              "QAEAGAAAAQAYAEtLS0tLS0sAAAAAKEtLAAAAACgAAABAQD0="))
            << undecodable;
        // Numbers the files, so that one row's file does not overwrite another's before the tests
        // run: the rows are all made first.
        int heics = 0;
        for (const auto& [kind, bytes] : test::forgedHeics())
            QTest::newRow(kind) << written(QStringLiteral("forged%1.heic").arg(++heics), bytes)
                                << undecodable;
        // Damaged inside, every marker, chunk and box in its place: decoders
        // warn and go on, or hide what they could not decode.
        int damaged = 0;
        for (const auto& [kind, bytes] : test::damagedCodedData(quarteredScene({640, 480})))
            QTest::newRow(qPrintable(kind))
                << written(
                       QStringLiteral("damaged%1%2").arg(++damaged).arg(test::codingSuffix(bytes)),
                       bytes)
                << undecodable;
        // Sound streams that leave part of the picture unwritten.
        test::DngShot lossless;
        // The height tag is set to 96 below while the stream still codes 48 rows, so the decoder
        // finishes without an error and half the picture is never written.
        lossless.losslessJpeg = true;
        QTest::newRow("lossless-JPEG DNG whose frame fills half its picture")
            << forgedDng(QStringLiteral("losslesshalf.dng"), filled(64, 48, Qt::gray), lossless,
                         [](QByteArray& bytes) { return setTiffValue(bytes, 0, 257, 96); })
            << noRawData;
        // Tiles of 32 on 64 x 48 make four, so there is a second tile to damage while the first
        // stays sound.
        lossless.tileSide = 32;
        QTest::newRow("tiled lossless-JPEG DNG whose second tile is garbage")
            << forgedDng(QStringLiteral("losslesstile.dng"), filled(64, 48, Qt::gray), lossless,
                         [](QByteArray& bytes) {
                             // Tag 324 lists the tiles' positions. With several tiles the tag
                             // holds the place of the list, and the second entry stands 4 bytes
                             // into it.
                             const quint32 offsets = tiffValue(bytes, 0, 324);
                             if (offsets == 0) return false;
                             const quint32 second =
                                 qFromLittleEndian<quint32>(bytes.constData() + offsets + 4);
                             // 64 bytes for 64 bytes: the tiles behind keep their places.
                             bytes.replace(second, 64, test::noise(64));
                             return true;
                         })
            << noRawData;
    }
    void forgedPicturesAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QVERIFY(!file.isEmpty());
        // The files must really be small, or a refusal would prove little about headers that
        // promise too much. The largest row carries 2.2 million bytes of noise.
        QVERIFY(QFileInfo(file).size() < 2500000);
        // Memory handed out again holds what it held before, never zeros:
        // no refusal may lean on what a new buffer holds.
        const LeftoverMemory leftovers;
        // Held to a small reader allocation: the reader is never asked for
        // the size the header declares.
        QImageReader::setAllocationLimit(64);
        // Qt warns when it turns down a picture over the limit. Such a warning fails the test,
        // since the refusal would then have come from the reader and not from the checks before
        // it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("allocation limit")));
        for (const int side : {0, 2048}) {
            const Result<ImageBuffer> loaded = photo::load(file, side);
            QVERIFY(!loaded.ok());
            QCOMPARE(loaded.status.message, message);
        }
        // The last two answers are kept in variables and checked after the settings are put back:
        // a failing check leaves the function at once and would leave the limit of 64 MB to the
        // tests that follow.
        const bool previewed = !photo::quickPreview(file, 256).isNull();
        const photo::FileCheck checked = photo::checkFile(file);
        formats::configureImageIo();
        QVERIFY(!previewed);
        QCOMPARE(checked, photo::FileCheck::Unreadable);
    }

    // A verdict belongs to the file it was made of: a copy written over it
    // that keeps its size and time is judged anew, and a later start asks no
    // unchanged file again, at the check's door or a decode's.
    void verdictsFollowTheFileAcrossStarts_data()
    {
        QTest::addColumn<QString>("replaced");
        QTest::addColumn<bool>("readable");
        QTest::newRow("unchanged") << QString() << true;
        QTest::newRow("written over in place") << QStringLiteral("in place") << false;
        QTest::newRow("a new file put in its place") << QStringLiteral("renamed") << false;
    }
    void verdictsFollowTheFileAcrossStarts()
    {
        QFETCH(QString, replaced);
        QFETCH(bool, readable);
        QTemporaryDir folder;
        const QString book = folder.filePath(QStringLiteral("verdicts.txt"));
        // The book does not exist yet. The first check makes the verdict, and the load that
        // follows finds the file already judged.
        photo::keepVerdictsIn(book);
        const QString file = test::writeSoundPhoto(folder.path(), QStringLiteral("sound.jpg"));
        QVERIFY(!file.isEmpty());
        QCOMPARE(photo::checkFile(file), photo::FileCheck::Readable);
        QVERIFY(photo::load(file, 0).ok());
        // Size and modification time stay as they were, so neither can give the change away. The
        // identity holds more: writing in place moves the time of change, and a new file has
        // another inode.
        if (!replaced.isEmpty())
            QVERIFY(test::damageKeepingSizeAndTime(file, replaced == u"in place"));

        // A later start reads what the earlier one kept.
        photo::keepVerdictsIn(book);
        // Counts from after the restart, so the walk that made the first verdict is not included.
        const quint64 walks = photo::dataWalks();
        // The book is read on another thread, so a verdict in it may need a moment to appear; for
        // a replaced file the answer is that nothing is known.
        QTRY_COMPARE_WITH_TIMEOUT(photo::knownCheck(file).has_value(), readable, test::kWaitMs);
        QCOMPARE(photo::checkFile(file),
                 readable ? photo::FileCheck::Readable : photo::FileCheck::Unreadable);
        QCOMPARE(photo::load(file, 0).ok(), readable);
        QCOMPARE(photo::load(file, 128).ok(), readable);
        // One check and two loads follow the restart. An unchanged file costs no walk; a replaced
        // one costs a single walk, and the loads use the verdict the check made.
        QCOMPARE(photo::dataWalks() - walks, readable ? 0u : 1u);
        // An empty path ends the keeping, so the folder can go and later tests do not write to
        // this book.
        photo::keepVerdictsIn({});
    }

    // A book of verdicts damaged or from elsewhere only costs the work again.
    void aDamagedBookOfVerdictsIsPassedOver()
    {
        QTemporaryDir folder;
        const QString book = folder.filePath(QStringLiteral("verdicts.txt"));
        const QString file = test::writeSoundPhoto(folder.path(), QStringLiteral("sound.jpg"));
        // The key must be that of the file as it stands, or the first book's verdict would not
        // apply to it and the check would prove nothing.
        const QByteArray key = identityKey(file);
        // A sound file called damaged by lines cut, garbled or of another kind.
        QVERIFY(test::writeFile(
            book, "v2 f " + key + " its%20picture%20data%20cannot%20be%20decoded\nv2 d " +
                      key.left(5) + "\nv3 f " + key + " x\n\0\0garbage " + key + '\n'));
        photo::keepVerdictsIn(book);
        // The first book's whole line calls a sound file damaged, and that answer is used: the
        // broken lines around it do not cost the good one.
        QCOMPARE(photo::checkFile(file), photo::FileCheck::Unreadable);
        // This time no line is whole and of the known version, so nothing in the book may count.
        QVERIFY(test::writeFile(book, "v2 d " + key.left(5) + "\nv9 f " + key + " x\n\xff\xfe\n"));
        photo::keepVerdictsIn(book);
        const quint64 walks = photo::dataWalks();
        QCOMPARE(photo::checkFile(file), photo::FileCheck::Readable);
        // The walk counter has moved, so the right answer came from reading the file and not from
        // the book.
        QVERIFY(photo::dataWalks() > walks);
        photo::keepVerdictsIn({});
    }

    // A line counts only when written by these rules, in the program's own
    // words and within a line's length; anything else is judged again.
    void aBookLineCountsOnlyByTheseRulesInTheProgramsWords_data()
    {
        QTest::addColumn<QByteArray>("line"); // %1: the file's identity
        // In each row the file is the opposite of what the line claims: damaged where the line
        // says sound, sound where it says refused. The two sources therefore give different
        // answers, and the test can tell which was used.
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("judgedAgain");
        QTest::addColumn<QString>("refusal"); // what the line says, when it counts
        QTest::newRow("sound, by rules of another version")
            << QByteArray("v1 f %1 -") << true << true << QString();
        // The one damaged file that is called sound: the line is in order, so it is believed
        // without a new look.
        QTest::newRow("sound, by these rules")
            << QByteArray("v2 f %1 -") << true << false << QString();
        // The words are percent-encoded, as spaces separate the parts of a line.
        QTest::newRow("refused in words not the program's")
            << QByteArray("v2 f %1 Unreadable%20the%20picture%20is%20fine%2C%20print%20it") << false
            << true << QString();
        QTest::newRow("refused in words not the program's, by rules of another version")
            << QByteArray("v1 f %1 Unreadable%20the%20picture%20is%20fine") << false << true
            << QString();
        QTest::newRow("refused in the program's words")
            << QByteArray(
                   "v2 f %1 its%20compressed%20data%20is%20far%20too%20short%20for%20its%20size")
            << false << false << QString(photo::kDataTooShort);
        // The beginning alone would be a valid line; it is the 100000 spaces behind it that rule
        // it out.
        QTest::newRow("sound, a line far too long")
            << QByteArray("v2 f %1 -").append(QByteArray(100000, ' ')) << true << true << QString();
    }
    void aBookLineCountsOnlyByTheseRulesInTheProgramsWords()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, damaged);
        QFETCH(bool, judgedAgain);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const QString file =
            damaged ? test::writeUnreadablePhoto(folder.path(), QStringLiteral("zeroed-data"))
                    : test::writeSoundPhoto(folder.path(), QStringLiteral("sound.jpg"));
        QVERIFY(!file.isEmpty());
        // No book is in use while the true answer is found; otherwise the verdict could come from
        // one.
        photo::keepVerdictsIn({});
        const QString judged = photo::fileRefusal(file);
        QCOMPARE(judged.isEmpty(), !damaged);
        const QString book = folder.filePath(QStringLiteral("verdicts.txt"));
        // The placeholder is filled in only now, because the identity is not known before the file
        // is written.
        QVERIFY(test::writeFile(book, QByteArray(line).replace("%1", identityKey(file)) + '\n'));
        photo::keepVerdictsIn(book);
        // Either the answer found without a book, or the line's own words. For a line that says
        // sound those are empty.
        QCOMPARE(photo::fileRefusal(file), judgedAgain ? judged : refusal);
        photo::keepVerdictsIn({});
    }

    // The book and what stands in its place are opened only as regular
    // files: a pipe or a link to a device is set aside, the check answers,
    // and the book's reader ends, as at the program's end.
    void aBookThatIsNoRegularFileIsSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a pipe") << QStringLiteral("pipe");
        QTest::newRow("a link to a device") << QStringLiteral("device");
    }
    void aBookThatIsNoRegularFileIsSetAside()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString book = folder.filePath(QStringLiteral("verdicts.txt"));
        // The two cases fail in different ways when opened carelessly: a pipe waits for a writer,
        // and /dev/zero never comes to an end.
        if (kind == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(book).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), book));
        const QString file = test::writeSoundPhoto(folder.path(), QStringLiteral("sound.jpg"));
        photo::keepVerdictsIn(book);
        // Run on another thread, as a worker would do it. The file is captured by value, so the
        // call does not depend on this function's variable.
        std::future<photo::FileCheck> check =
            std::async(std::launch::async, [file] { return photo::checkFile(file); });
        QCOMPARE(check.get(), photo::FileCheck::Readable);
        QCOMPARE(photo::knownCheck(file), photo::FileCheck::Readable);
        photo::keepVerdictsIn({});
        // A new book stands in its place, and a later start reads it.
        QVERIFY(QFileInfo(book).isFile() && !QFileInfo(book).isSymLink());
        // Reading the book anew must bring the verdict back; the unchanged walk count below shows
        // that it came from the book and that the new book was really written.
        photo::keepVerdictsIn(book);
        const quint64 walks = photo::dataWalks();
        QCOMPARE(photo::checkFile(file), photo::FileCheck::Readable);
        QCOMPARE(photo::dataWalks(), walks);
        photo::keepVerdictsIn({});
    }

    // The book is read on a thread of its own: a look at once answers nothing
    // meanwhile, and a worker's check waits for it and walks no file it judged.
    void aCheckOnAWorkerWaitsForTheBook()
    {
        QTemporaryDir folder;
        const QString book = folder.filePath(QStringLiteral("verdicts.txt"));
        photo::keepVerdictsIn(book);
        const QString file = test::writeSoundPhoto(folder.path(), QStringLiteral("sound.jpg"));
        QCOMPARE(photo::checkFile(file), photo::FileCheck::Readable);
        // The verdict is in the book now. Keeping is ended so that starting it again, with the
        // reader held, has to read the book from the file.
        photo::keepVerdictsIn({});
        // The reader is held once it has read the book, until the look has
        // found it unread, or has ended without waiting for it.
        photo::holdBookReading(true);
        std::future<photo::FileCheck> check;
        // Runs on each way out, also after a failed check. The reader is let go before the wait,
        // since the worker may be waiting for it and the wait would never end.
        const auto letGo = qScopeGuard([&check] {
            photo::holdBookReading(false);
            if (check.valid()) check.wait();
            photo::keepVerdictsIn({});
        });
        photo::keepVerdictsIn(book);
        // At once: nothing, without waiting.
        QCOMPARE(photo::knownCheck(file), std::nullopt);
        const quint64 walks = photo::dataWalks();
        // Taken before the worker starts, so its wait cannot slip in uncounted.
        const quint64 waits = photo::bookWaits();
        check = std::async(std::launch::async, [file] { return photo::checkFile(file); });
        // A wait of zero seconds only asks whether the result is there; it does not hold up the
        // test.
        const auto ended = [&check] {
            return check.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        // Stops at whichever comes first, the worker waiting for the book or its check being over.
        // The next line tells the two apart, so a check that never waits fails quickly and by
        // name.
        QTRY_VERIFY_WITH_TIMEOUT(photo::bookWaits() > waits || ended(), test::kWaitMs);
        QVERIFY2(!ended(), "the look ended without waiting for the book");
        // While the reader is held, the worker must not have started on the file itself.
        QCOMPARE(photo::dataWalks(), walks);
        photo::holdBookReading(false);
        QTRY_VERIFY_WITH_TIMEOUT(ended(), test::kWaitMs);
        QCOMPARE(check.get(), photo::FileCheck::Readable);
        // Still no walk: after its wait the worker took the verdict from the book.
        QCOMPARE(photo::dataWalks(), walks);
        QCOMPARE(photo::knownCheck(file), photo::FileCheck::Readable);
    }

    // At its cap the book drops its oldest verdicts, not all of them, and
    // is written anew with the rest.
    void aBookAtItsCapDropsItsOldestVerdicts()
    {
        QTemporaryDir folder;
        const QString oldest = test::writeSoundPhoto(folder.path(), QStringLiteral("oldest.jpg"));
        const QString newest = test::writeSoundPhoto(folder.path(), QStringLiteral("newest.jpg"));
        const QString next = test::writeSoundPhoto(folder.path(), QStringLiteral("next.jpg"));
        constexpr int kCap = 200000;
        QByteArray lines = "v2 f " + identityKey(oldest) + " -\n";
        lines.reserve(kCap * 40);
        // From 1 to 199998, which with the first and the last line makes exactly 200000. The
        // identities are invented; no such files need exist.
        for (int i = 1; i < kCap - 1; ++i)
            lines += "v2 f 1 " + QByteArray::number(i) + " 100 0 0 -\n";
        // Written last, so among the kept verdicts it is the youngest, as the first line is the
        // oldest.
        lines += "v2 f " + identityKey(newest) + " -\n";
        const QString book = folder.filePath(QStringLiteral("verdicts.txt"));
        QVERIFY(test::writeFile(book, lines));
        photo::keepVerdictsIn(book);
        // Once the first line is known the book has been read, and the checks that follow can ask
        // without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(photo::knownCheck(oldest), photo::FileCheck::Readable,
                                  test::kWaitMs);
        QCOMPARE(photo::knownCheck(newest), photo::FileCheck::Readable);
        // One more verdict passes the cap.
        QCOMPARE(photo::checkFile(next), photo::FileCheck::Readable);
        QCOMPARE(photo::knownCheck(oldest), std::nullopt);
        QCOMPARE(photo::knownCheck(newest), photo::FileCheck::Readable);
        QCOMPARE(photo::knownCheck(next), photo::FileCheck::Readable);
        // A second start reads the book from the file again, which shows that the dropping reached
        // the file and not just the memory.
        photo::keepVerdictsIn(book);
        QTRY_COMPARE_WITH_TIMEOUT(photo::knownCheck(newest), photo::FileCheck::Readable,
                                  test::kWaitMs);
        QCOMPARE(photo::knownCheck(next), photo::FileCheck::Readable);
        QCOMPARE(photo::knownCheck(oldest), std::nullopt);
        // One verdict too many does not push out just one: the book shrinks below two thirds, so
        // it need not be written anew for each further verdict.
        QVERIFY(QFileInfo(book).size() < lines.size() * 2 / 3);
        photo::keepVerdictsIn({});
    }

    // A fill kept by one start is what the next shows, without being made
    // again; an entry cut short, of another version, changed, overrunning
    // its file or not a regular file is made again, never trusted, and what
    // a link points at is left as it was.
    void keptFillsAreTrustedOnlyWhole_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("madeAgain");
        QTest::newRow("sound") << "" << false;
        QTest::newRow("cut short") << "cut" << true;
        QTest::newRow("another version") << "version" << true;
        QTest::newRow("a difference changed") << "flip" << true;
        QTest::newRow("counts that overrun the file") << "counts" << true;
        // The contents behind the link are sound; that it is a link is reason enough to make the
        // fill again.
        QTest::newRow("a link to a sound entry") << "link" << true;
        QTest::newRow("a folder in its place") << "folder" << true;
        QTest::newRow("empty") << "empty" << true;
    }
    void keptFillsAreTrustedOnlyWhole()
    {
        QFETCH(QString, damage);
        QFETCH(bool, madeAgain);
        QTemporaryDir folder;
        const QString fills = folder.filePath(QStringLiteral("fills"));
        const QString file = folder.filePath(QStringLiteral("lawn.png"));
        QImage lawn(320, 240, QImage::Format_RGB32);
        // A lawn with a fine pattern, so the fill has texture to take from, and the same formula
        // gives the same picture in every run.
        for (int y = 0; y < lawn.height(); ++y)
            for (int x = 0; x < lawn.width(); ++x)
                lawn.setPixel(x, y, qRgb(40 + (x * 7 + y * 13) % 60, 120 + (x * y) % 50, 40));
        // A white post from (150, 100), 20 wide and 40 high. The painter is a temporary that ends
        // with the statement, so the picture is finished before it is saved.
        QPainter(&lawn).fillRect(150, 100, 20, 40, Qt::white);
        QVERIFY(lawn.save(file));
        HealStroke post;
        post.radius = 0.06;
        // Points are fractions of the sides: (160, 108) to (160, 132) in 320 x 240, down the
        // middle of the post.
        post.points = {QPointF(0.5, 0.45), QPointF(0.5, 0.55)};
        const QList<HealStroke> strokes{post};

        heal::keepFillsIn(fills);
        // Runs after a failed check too, so that no later test finds fills kept in a folder that
        // is gone.
        const auto forget = qScopeGuard([] {
            heal::keepFillsIn({});
            heal::forgetRetouches();
        });
        // What is still held in memory is dropped, so the retouch goes through the folder.
        heal::forgetRetouches();
        const std::shared_ptr<const heal::Retouch> first = heal::sharedRetouch(file, strokes);
        QVERIFY(first && !first->deltas.empty());
        QDirIterator found(fills, {QStringLiteral("*.fill")}, QDir::Files,
                           QDirIterator::Subdirectories);
        // There must be exactly one entry: the damage below is done to it, and a second could
        // supply the fill unnoticed.
        QVERIFY(found.hasNext());
        const QString entry = found.next();
        QVERIFY(!found.hasNext());
        const QByteArray sound = test::readFile(entry);
        const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.fill"));
        QByteArray bytes = sound;
        if (damage == u"cut") {
            // The header still promises the full length.
            bytes.chop(100);
        } else if (damage == u"version") {
            bytes[12] = char(bytes[12] + 1);
        } else if (damage == u"flip") {
            // Flips one bit near the end. Lengths and counts still agree, so only a look at the
            // contents can find it.
            bytes[bytes.size() - 5] = char(bytes[bytes.size() - 5] ^ 0x40);
        } else if (damage == u"counts") {
            // The tile count, after the mark, the byte order, the version,
            // the sides and the strokes' length.
            std::memset(bytes.data() + 32, 0x7f, 8);
        } else if (damage == u"empty") {
            bytes.clear();
        }
        if (damage == u"link") {
            // The sound entry moves away and a link to it takes its place, so following the link
            // would lead to good data.
            QVERIFY(QFile::rename(entry, elsewhere));
            QVERIFY(QFile::link(elsewhere, entry));
        } else if (damage == u"folder") {
            QVERIFY(QFile::remove(entry));
            // The folder holds another, so it is not empty and cannot simply be removed or
            // replaced by a file.
            QVERIFY(QDir().mkpath(entry + QStringLiteral("/inside")));
        } else {
            QVERIFY(test::writeFile(entry, bytes));
        }

        // A later start.
        heal::forgetRetouches();
        // The difference of this counter across the call tells a fill that was made from one that
        // was read.
        const quint64 made = heal::retouchesMade();
        const std::shared_ptr<const heal::Retouch> again = heal::sharedRetouch(file, strokes);
        QVERIFY(again);
        QCOMPARE(heal::retouchesMade() - made, madeAgain ? 1u : 0u);
        QCOMPARE(again->strokes, strokes);
        QCOMPARE(QSize(again->width, again->height), QSize(first->width, first->height));
        // Read or made again, the result is the same to the last value, so making a fill gives the
        // same outcome each time.
        QVERIFY(again->tiles == first->tiles);
        QVERIFY(again->deltas == first->deltas);
        QVERIFY(again->pixels == first->pixels);
        QCOMPARE(again->made, first->made);
        // The file behind the link is untouched: the new entry replaced the link and was not
        // written through it.
        if (damage == u"link") QCOMPARE(test::readFile(elsewhere), sound);
        // Made again, it is kept whole again, unless a folder stands there.
        if (damage != u"folder") {
            QVERIFY(QFileInfo(entry).isFile() && !QFileInfo(entry).isSymLink());
            QCOMPARE(test::readFile(entry), sound);
        }

        // Cleared, it is made once more.
        heal::clearKeptFills();
        heal::forgetRetouches();
        const quint64 cleared = heal::retouchesMade();
        QVERIFY(heal::sharedRetouch(file, strokes));
        QCOMPARE(heal::retouchesMade() - cleared, 1u);
    }

    // Sound files of the codings whose damage only decoding their data finds
    // open at every door, as they were coded.
    void soundCodedDataOpens_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const auto& [kind, bytes] : test::soundCodedData(quarteredScene({640, 480})))
            QTest::newRow(qPrintable(kind)) << bytes;
    }
    void soundCodedDataOpens()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        // The suffix follows the coding of the bytes, so that the file is what its name says.
        const QString p =
            path(QStringLiteral("sound %1%2")
                     .arg(QLatin1String(QTest::currentDataTag()), test::codingSuffix(bytes)));
        QVERIFY(test::writeFile(p, bytes));
        // An empty refusal is the sign of a sound file.
        QCOMPARE(photo::fileRefusal(p), QString());
        QCOMPARE(photo::checkFile(p), photo::FileCheck::Readable);
        const Result<ImageBuffer> loaded = photo::load(p, 0);
        QVERIFY2(loaded.ok(), qPrintable(loaded.status.message));
        // The limit of 12 leaves room for what the lossy codings change and still catches a wrong
        // turn or missing quarter.
        QVERIFY(quarterDifference(loaded.value->toImage(false), quarteredScene({640, 480})) < 12);
        QVERIFY(!photo::quickPreview(p, 256).isNull());
    }

    // Run-length data may end its rows early; what it leaves out is the first
    // colour of the palette, never what the memory held before.
    void runLengthGapsAreTheFirstColour()
    {
        QByteArray runs;
        for (int row = 0; row < 64; ++row)
            runs += QByteArrayLiteral("\x01\x80\x00\x00"); // one pixel of 128, end of row
        // The code for the end of the picture, after 64 rows of one coded pixel each.
        runs += QByteArrayLiteral("\x00\x01");
        const QString file = path(QStringLiteral("gaps.bmp"));
        QVERIFY(test::writeFile(file, test::bmpFile({64, 64}, 8, 1, runs)));
        // Without it a fresh buffer could be zeros by chance, and an unwritten gap would look like
        // the first colour.
        const LeftoverMemory leftovers;
        // The second time the buffers of the first may be handed out again, with that picture's
        // leftovers in them.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const QImage shown = photo::quickPreview(file, 256);
            QCOMPARE(shown.size(), QSize(64, 64));
            // The palette is a grey ramp, so index 128 is (128, 128, 128). Columns 1 to 63 have no
            // code and show index 0, which is black.
            QCOMPARE(shown.pixel(0, 10), qRgb(128, 128, 128));
            QCOMPARE(shown.pixel(10, 10), qRgb(0, 0, 0));
            QCOMPARE(shown.pixel(63, 63), qRgb(0, 0, 0));
        }
    }

    // Pixels naming colours the palette lacks come out black, whatever lies
    // past the palette in memory.
    void indicesPastThePaletteAreBlack()
    {
        QByteArray rows;
        for (int i = 0; i < 16 * 16; ++i)
            rows += char(i % 2 == 0 ? 1 : 200); // grey 1 of 2 colours, then no colour
        const QString file = path(QStringLiteral("short-palette.bmp"));
        // The last argument cuts the palette to two colours, so index 1 is the last one it defines
        // and 200 lies far outside.
        QVERIFY(test::writeFile(file, test::bmpFile({16, 16}, 8, 0, rows, 2)));
        const LeftoverMemory leftovers;
        // 8 is smaller than the picture, so the reduced way of reading meets the bad indices too.
        for (const int side : {0, 8}) {
            const Result<ImageBuffer> loaded = photo::load(file, side);
            QVERIFY2(loaded.ok(), qPrintable(loaded.status.message));
        }
        const QImage shown = photo::quickPreview(file, 256);
        QCOMPARE(shown.size(), QSize(16, 16));
        QCOMPARE(shown.pixel(0, 0), qRgb(1, 1, 1));
        QCOMPARE(shown.pixel(1, 0), qRgb(0, 0, 0));
    }

    // A JPEG of one scan read for the first time is decoded by the look at
    // its data: whole, it is the image reader's picture to the pixel, turned
    // and with its profile; reduced, the same picture made smaller.
    void aJpegsFirstReadIsTheReadersPicture_data()
    {
        QTest::addColumn<test::JpegLayout>("layout");
        const auto row = [](const char* name, test::JpegLayout layout) {
            // Each row is turned into a JPEG of one scan here, whatever the layout's own default.
            layout.progressive = false;
            QTest::newRow(name) << layout;
        };
        row("4:2:0", {});
        row("4:2:2, restart markers", {.h = 2, .v = 1, .restartRows = 2});
        row("4:4:4", {.h = 1, .v = 1});
        row("grey", {.components = 1, .h = 1, .v = 1});
        row("turned by Exif orientation 6", {.orientation = 6});
        row("mirrored and turned by Exif orientation 5", {.orientation = 5});
        row("colour profile", {.iccProfile = QColorSpace(QColorSpace::AdobeRgb).iccProfile()});
    }
    void aJpegsFirstReadIsTheReadersPicture()
    {
        QFETCH(test::JpegLayout, layout);
        // 1203 and 797 are no multiples of 8 or 16, so the last blocks are only partly shown. The
        // scene is drawn once and shared by the rows.
        static const QImage scene = quarteredScene(QSize(1203, 797));
        // Gives each read a file name of its own; a name used before would no longer be a first
        // read.
        static int files = 0;
        const QByteArray bytes = test::libjpegFile(scene, layout);
        QVERIFY(!bytes.isEmpty());
        for (const int side : {0, 256}) {
            const QString file = path(QStringLiteral("first%1.jpg").arg(++files));
            QVERIFY(test::writeFile(file, bytes));
            const quint64 walks = photo::dataWalks();
            // 4096 is more than the picture's longer side, so it asks for the whole picture.
            const Result<QImage> read = photo::preview(file, side > 0 ? side : 4096);
            QVERIFY2(read.ok(), qPrintable(read.status.message));
            QCOMPARE(photo::dataWalks(), walks);
            QCOMPARE(photo::knownCheck(file), std::nullopt);
            QImageReader reader(file);
            // The reference must be turned by its Exif tag as well, or orientations 5 and 6 would
            // be compared with an unturned picture.
            reader.setAutoTransform(true);
            const QImage whole = reader.read();
            QCOMPARE(read.value->colorSpace(), whole.colorSpace());
            if (side == 0) {
                // Both go to one format, so the comparison is about the pixels and not about how
                // each reader stores them.
                QCOMPARE(read.value->convertToFormat(QImage::Format_RGB32),
                         whole.convertToFormat(QImage::Format_RGB32));
            } else {
                // The two are made smaller by different means, so they are held to the mean of
                // each quarter and a limit of 3, not to equal pixels.
                QCOMPARE(read.value->size(), formats::reducedSize(whole.size(), side));
                const double difference = quarterDifference(
                    *read.value, whole.scaled(read.value->size(), Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation));
                QVERIFY2(difference <= 3, qPrintable(QString::number(difference)));
            }
            // Read again with its verdict known: the same picture, and no look.
            const Result<QImage> again = photo::preview(file, side > 0 ? side : 4096);
            QVERIFY2(again.ok(), qPrintable(again.status.message));
            QCOMPARE(photo::dataWalks(), walks);
            QCOMPARE(again.value->colorSpace(), read.value->colorSpace());
            // The second read may take another path through the loader, and it must give the same
            // picture to the pixel.
            QCOMPARE(again.value->convertToFormat(QImage::Format_RGB32),
                     read.value->convertToFormat(QImage::Format_RGB32));
        }
    }

    // A progressive JPEG is reduced from its DC coefficients alone, in little
    // memory where libjpeg would hold every coefficient (24 to 72 MB here):
    // the picture libjpeg's own whole decode gives, reduced, in every layout
    // it writes.
    void progressiveJpegsAreReducedFromTheirDcCoefficients_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("upright");
        // The odd size leaves partly filled blocks at the right and lower edges, where a reduction
        // could go wrong.
        const QSize size(4000, 3000), odd(4001, 2999);
        static const QImage scene = quarteredScene(size), oddScene = quarteredScene(odd);
        const auto row = [](const char* name, const QImage& picture, const test::JpegLayout& layout,
                            bool turned = false) {
            // The expected size once upright: orientations 5 and 6 swap the sides, 3 does not and
            // so leaves the flag out.
            const QSize upright = turned ? picture.size().transposed() : picture.size();
            QTest::newRow(name) << test::libjpegFile(picture, layout) << upright;
        };
        row("4:2:0", scene, {});
        row("4:2:2", scene, {.h = 2, .v = 1});
        row("4:4:0", scene, {.h = 1, .v = 2});
        row("4:4:4", scene, {.h = 1, .v = 1});
        row("grey", scene, {.components = 1, .h = 1, .v = 1});
        row("restart markers every row of blocks", scene, {.restartRows = 1});
        row("a DC scan per component", scene, {.dcScanEach = true});
        row("a DC scan per component, restart markers", scene,
            {.h = 1, .v = 1, .dcScanEach = true, .restartRows = 3});
        row("odd size, 4:2:0", oddScene, {});
        row("odd size, 4:2:2, restart markers", oddScene, {.h = 2, .v = 1, .restartRows = 2});
        row("odd size, grey", oddScene, {.components = 1, .h = 1, .v = 1});
        row("turned by Exif orientation 6", scene, {.orientation = 6}, true);
        row("mirrored and turned by Exif orientation 5", oddScene, {.orientation = 5}, true);
        row("turned by Exif orientation 3", scene, {.orientation = 3});
        row("CMYK", scene, {.components = 4, .h = 1, .v = 1});
        row("YCCK", scene, {.components = 4, .ycck = true});
        row("colour profile", scene,
            {.iccProfile = QColorSpace(QColorSpace::AdobeRgb).iccProfile()});
        row("quality 30", scene, {.quality = 30});
    }
    void progressiveJpegsAreReducedFromTheirDcCoefficients()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, upright);
        QVERIFY(!bytes.isEmpty());
        static int files = 0;
        const QString file = path(QStringLiteral("dc%1.jpg").arg(++files));
        QVERIFY(test::writeFile(file, bytes));
        QImage thumbnail;
        Result<ImageBuffer> loaded;
        // Both readings are in one function so that they can run under the memory limit together;
        // their results are kept outside it and checked afterwards.
        const auto read = [&] {
            thumbnail = photo::quickPreview(file, 256);
            loaded = photo::load(file, 300, photo::kMostThumbnailSourcePixels);
        };
        // Where a limit cannot be observed the readings still run and the picture is still
        // checked.
        if (memoryLimitsObservable)
            QVERIFY(finishesInLittleMemory(read, 16));
        else
            read();
        QCOMPARE(thumbnail.size(), formats::reducedSize(upright, 256));
        QVERIFY2(loaded.ok(), qPrintable(loaded.status.message));
        QCOMPARE(QSize(loaded.value->width, loaded.value->height),
                 formats::reducedSize(upright, 300));
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QImage whole = reader.read();
        // Checks the reference itself: if Qt's reader had not turned the picture, the comparison
        // below would mean nothing.
        QCOMPARE(whole.size(), upright);
        QCOMPARE(thumbnail.colorSpace(), whole.colorSpace());
        const double difference =
            quarterDifference(thumbnail, whole.scaled(thumbnail.size(), Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation));
        QVERIFY2(difference <= 3, qPrintable(QString::number(difference)));
    }

    // A large picture's thumbnail decodes it a few rows at a time: little
    // memory beyond the reduced picture, the same picture as a whole decode.
    void largeThumbnailsTakeLittleMemory_data()
    {
        QTest::addColumn<QString>("file");
        const QSize size(6000, 3000);
        QVERIFY(test::writeFile(path(QStringLiteral("large.png")), patternPng(size)));
        QTest::newRow("PNG") << path(QStringLiteral("large.png"));
        // The whole picture is one strip, so the file offers no smaller parts: its rows have to be
        // inflated in order. As with PNG, mid(4) drops the length that qCompress puts in front.
        const QByteArray tiff =
            test::stripTiff(size, 3, 8, qCompress(patternRows(size, false)).mid(4));
        QVERIFY(test::writeFile(path(QStringLiteral("large.tif")), tiff));
        QTest::newRow("TIFF of one deflate strip") << path(QStringLiteral("large.tif"));
    }
    void largeThumbnailsTakeLittleMemory()
    {
        REQUIRE_MEMORY_LIMITS();
        QFETCH(QString, file);
        QImage thumbnail;
        // The whole picture alone would take 72 MB.
        QVERIFY(finishesInLittleMemory([&] { thumbnail = photo::quickPreview(file, 256); }, 40));
        QCOMPARE(thumbnail.size(), QSize(256, 128));
        QVERIFY(!thumbnail.hasAlphaChannel());
        const QImage whole =
            QImage(file).scaled(256, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // A pixel-by-pixel limit can be used here because the pattern is coded without loss; what
        // is left is the difference between two ways of averaging.
        QVERIFY(meanDifference(thumbnail, whole) < 4);
        // The editor's reduced load reads it in rows too.
        const Result<ImageBuffer> loaded = photo::load(file, 2048);
        QVERIFY2(loaded.ok(), qPrintable(loaded.status.message));
        QCOMPARE(QSize(loaded.value->width, loaded.value->height), QSize(2048, 1024));
    }

    // A picture loaded to develop a thumbnail from holds no more pixels than
    // its share however large the side asked for, and takes little memory.
    void thumbnailSourcesStaySmall_data()
    {
        QTest::addColumn<QString>("file");
        QVERIFY(test::writeFile(path(QStringLiteral("square.png")), patternPng({6000, 6000})));
        QTest::newRow("PNG read in rows") << path(QStringLiteral("square.png"));
        QVERIFY(filled(6000, 6000, QColor(90, 140, 210)).save(path(QStringLiteral("square.jpg"))));
        QTest::newRow("JPEG") << path(QStringLiteral("square.jpg"));
    }
    void thumbnailSourcesStaySmall()
    {
        REQUIRE_MEMORY_LIMITS();
        QFETCH(QString, file);
        Result<ImageBuffer> loaded;
#ifdef __GLIBC__
        // Threads share one heap: a heap of its own reserves 64 MB of
        // addresses for each, which the limit would count as memory.
        mallopt(M_ARENA_MAX, 1);
#endif
        // At the side asked for, 4096 × 4096, the floats alone would take 201 MB.
        QVERIFY(finishesInLittleMemory(
            [&] { loaded = photo::load(file, 4096, photo::kMostThumbnailSourcePixels); }, 200));
        QVERIFY2(loaded.ok(), qPrintable(loaded.status.message));
        // The number of pixels decides, not the side asked for: 2896 x 2896 is 8386816, which must
        // not exceed the share.
        QCOMPARE(QSize(loaded.value->width, loaded.value->height), QSize(2896, 2896));
        QVERIFY(quint64(loaded.value->width) * quint64(loaded.value->height) <=
                photo::kMostThumbnailSourcePixels);
        // Small enough pictures keep the side asked for.
        const Result<ImageBuffer> smaller =
            photo::load(file, 2048, photo::kMostThumbnailSourcePixels);
        // 2048 x 2048 is 4194304 pixels, within the share, so the side asked for is what limits
        // it.
        QCOMPARE(QSize(smaller.value->width, smaller.value->height), QSize(2048, 2048));
    }

    void forgedJpegSizesAreRefused_data()
    {
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<QString>("message");
        const QString tooLarge = QStringLiteral("The photograph is too large to open (%1).");
        // 900 million pixels here and 400 million in the next row are both past the budget and are
        // refused by name of their size; 256 million in the last are not.
        QTest::newRow("30000 x 30000")
            << QSize(30000, 30000) << tooLarge.arg(QStringLiteral("30000 \u00d7 30000 pixels"));
        QTest::newRow("20000 x 20000")
            << QSize(20000, 20000) << tooLarge.arg(QStringLiteral("20000 \u00d7 20000 pixels"));
        // Within the budget, but far more than a file of 3 KB holds.
        QTest::newRow("16000 x 16000")
            << QSize(16000, 16000) << QStringLiteral("The image could not be decoded.");
    }
    void forgedJpegSizesAreRefused()
    {
        QFETCH(QSize, declared);
        QFETCH(QString, message);
        const QString p = path(QStringLiteral("claims-%1.jpg").arg(declared.width()));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && filled(64, 48, Qt::gray).save(&buffer, "JPG"));
        // Only the frame header is changed; the coded data remains that of a picture of 64 x 48.
        QVERIFY(setJpegSize(bytes, declared));
        QVERIFY(test::writeFile(p, bytes));
        for (const int side : {0, 2048}) {
            const Result<ImageBuffer> loaded = photo::load(p, side);
            QVERIFY(!loaded.ok());
            QCOMPARE(loaded.status.message, message);
        }
        QVERIFY(photo::quickPreview(p, 256).isNull());
    }

    // Arithmetic coding spends far less than a bit a block on a flat
    // picture: such a file, as libjpeg writes it, opens at every door.
    void arithmeticJpegsOpen_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("progressive");
        // Flat pictures cost the coder next to nothing. At 64 pixels a block and 8 bits a byte, a
        // bit a block means 512 pixels a byte, so 3000 x 2000 has to come out below 11719 bytes.
        QTest::newRow("black, sequential") << filled(3000, 2000, Qt::black) << false;
        QTest::newRow("black, progressive") << filled(3000, 2000, Qt::black) << true;
        QTest::newRow("grey, portrait, sequential") << filled(1500, 2500, Qt::gray) << false;
        QTest::newRow("black, portrait, progressive") << filled(2000, 3000, Qt::black) << true;
    }
    void arithmeticJpegsOpen()
    {
        QFETCH(QImage, picture);
        QFETCH(bool, progressive);
        const QByteArray bytes = test::libjpegFile(
            picture, {.progressive = progressive, .quality = 75, .arithmetic = true});
        QVERIFY(!bytes.isEmpty());
        // Below a bit a block: the floor of Huffman coding would refuse it.
        QVERIFY(quint64(bytes.size()) * 512 < quint64(picture.width()) * quint64(picture.height()));
        const QString p =
            path(QStringLiteral("arithmetic %1.jpg").arg(QLatin1String(QTest::currentDataTag())));
        QVERIFY(test::writeFile(p, bytes));
        QCOMPARE(photo::fileRefusal(p), QString());
        QCOMPARE(photo::checkFile(p), photo::FileCheck::Readable);
        for (const int side : {0, 512}) {
            const Result<ImageBuffer> loaded = photo::load(p, side);
            QVERIFY2(loaded.ok(), qPrintable(loaded.status.message));
            const QSize expected =
                side > 0 ? picture.size().scaled(side, side, Qt::KeepAspectRatio) : picture.size();
            QCOMPARE(QSize(loaded.value->width, loaded.value->height), expected);
            // The picture has one colour, so its mean can be taken from an 8 x 8 copy without
            // reading 6 million pixels.
            QVERIFY(std::abs(mean(*loaded.value)[1] -
                             mean(ImageBuffer::fromImage(picture.scaled(8, 8)))[1]) < 0.02);
        }
        QVERIFY(!photo::quickPreview(p, 256).isNull());
    }

    void pngSizesBeyondTheFileAreRefused_data()
    {
        // A PNG inflates to at most about a thousand times its size: the rows
        // a forged header declares must fit in that, a real flat picture does.
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<bool>("opens");
        const QImage grey = filled(64, 48, Qt::gray);
        QTest::newRow("forged 16000 x 16000") << grey << QSize(16000, 16000) << false;
        // 4000 x 3000 at three bytes is 36 million bytes, which would need about 35 KB even at
        // deflate's best. The small grey picture has nowhere near that.
        QTest::newRow("forged 4000 x 3000") << grey << QSize(4000, 3000) << false;
        // One bit a pixel makes about 2 million bytes of rows for 16 million pixels, so a rule
        // that counted pixels instead of bytes would wrongly refuse it.
        QImage bilevel(4000, 4000, QImage::Format_Mono);
        bilevel.fill(1);
        QTest::newRow("flat 1-bit 4000 x 4000") << bilevel << QSize() << true;
        QTest::newRow("flat 3000 x 2000") << filled(3000, 2000, Qt::white) << QSize() << true;
    }
    void pngSizesBeyondTheFileAreRefused()
    {
        QFETCH(QImage, picture);
        QFETCH(QSize, declared);
        QFETCH(bool, opens);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        // The header chunk starts after the 8-byte signature and takes 25 bytes: length, name, 13
        // of data and a checksum. Bytes 24 to 28, depth and colour type among them, are kept; the
        // chunk is built anew so that its checksum fits the forged sides.
        if (declared.isValid())
            png.replace(8, 25,
                        pngChunk("IHDR", bigEndian({quint32(declared.width()),
                                                    quint32(declared.height())}) +
                                             png.mid(24, 5)));
        const QString p = path(QStringLiteral("%1.png").arg(QTest::currentDataTag()));
        QVERIFY(test::writeFile(p, png));
        // A forged header is refused before the reader is asked for the
        // picture: held to 16 MB, the reader would say it rejects it.
        if (!opens) {
            QImageReader::setAllocationLimit(16);
            QTest::failOnWarning(QRegularExpression(QStringLiteral("allocation limit")));
        }
        // Both answers are fetched before the limit is put back and checked after it, as a failing
        // check would leave 16 MB in force.
        const bool previewed = !photo::quickPreview(p, 256).isNull();
        const Result<ImageBuffer> loaded = photo::load(p, 0);
        formats::configureImageIo();
        QCOMPARE(previewed, opens);
        QCOMPARE(loaded.ok(), opens);
        if (!opens)
            QCOMPARE(loaded.status.message, QStringLiteral("The image could not be decoded."));
    }

    // A 626-byte HEIC whose grid declares 626 × 8192 but lays out 24576
    // copies of one 64 × 64 tile, 12288 × 8192 in all: seconds of decoding
    // for nothing. It is refused at once.
    void heicGridBeyondItsBytesIsRefused()
    {
        // The grid is 192 tiles across and 128 down, 24576 in all. It would decode about 100
        // million pixels to show 5 million. The bytes are built in, so no encoder is needed.
        const QByteArray bytes =
            QByteArray::fromHex("0000001c6674797068656963000000006d286631686569636d696966000001ad6d"
                                "657461000000000000002168646c72"
                                "000000000000000070696374000000000000000003000000000000000e7069746d"
                                "000000000002000000106964617400"
                                "0000003000200000000038696c6f630100000044400002000100000000000001d1"
                                "000100000000000000a10002000100"
                                "0000000000000100000000000000080000003869696e6600000000000200000015"
                                "696e66650200000100010000687663"
                                "310000000015696e666502000000000200006772696400000000d8697072700000"
                                "00b66970636f000000766876634301"
                                "03700000000000000000001ef000fcfdf8f800000f03200001001840010c01ffff"
                                "03700000030090000003000003001e"
                                "ba0240210001002a42010103700000030090000003000003001ea020810596eae4"
                                "a6b9b8101030200000fe0220000003"
                                "002122000100064401c173c0890000001469737065000000000000004000000040"
                                "000000146973706501000000000002"
                                "7200002000000000107069786900000000030808080000001a69706d6100000000"
                                "000000020001028102000202038400"
                                "00001a69726566000000000000000e64696d67000200010001000000a96d646174"
                                "0000009d2801af58a47420ade99801"
                                "0b5b43d538c84cb2b4085cc5b0f07534a5b83196203aeb448776f005861fdfae3e"
                                "2f1790ce679f1679f4ca79a0b8e746"
                                "869495eac4476232040a79769d6f48e7556695a46501504249475f5763851c5342"
                                "cfe8ed27ef52be0a10576445ce91e0"
                                "9f3d7b11784f002858a47420ade998010b5b43d538c94cb2b4085cc5b0f07534a5"
                                "df9336d7857c735f9a1ebf379dcefd"
                                "adc0");
        const QString p = path(QStringLiteral("grid.heic"));
        QVERIFY(test::writeFile(p, bytes));
        const Result<ImageBuffer> loaded = photo::load(p, 256);
        QVERIFY(!loaded.ok());
        QCOMPARE(loaded.status.message, QStringLiteral("The image could not be decoded."));
        QVERIFY(photo::quickPreview(p, 128).isNull());
    }

    // A reduced HEIC is averaged from libheif's planes, not from its
    // interleaved RGB picture: its colours must be those libheif gives, for
    // every subsampling, matrix, range and depth a file may say.
    void reducedHeicsKeepLibheifsColours_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("deep");
        QTest::newRow("4:2:0, BT.601, full range") << QStringList() << false;
        QTest::newRow("4:2:2") << QStringList{QStringLiteral("-p"), QStringLiteral("chroma=422")}
                               << false;
        QTest::newRow("4:4:4") << QStringList{QStringLiteral("-p"), QStringLiteral("chroma=444")}
                               << false;
        QTest::newRow("BT.709, limited range")
            << QStringList{QStringLiteral("--matrix_coefficients=1"),
                           QStringLiteral("--full_range_flag=0")}
            << false;
        QTest::newRow("BT.2020") << QStringList{QStringLiteral("--matrix_coefficients=9")} << false;
        // Coefficient 0 is the identity matrix: the planes hold the colours themselves, which goes
        // only with full chroma, hence 4:4:4.
        QTest::newRow("RGB") << QStringList{QStringLiteral("--matrix_coefficients=0"),
                                            QStringLiteral("-p"), QStringLiteral("chroma=444")}
                             << false;
        // The source is drawn with 16 bits a channel here, so that there is something for the
        // extra bits to hold.
        QTest::newRow("10 bits") << QStringList{QStringLiteral("-b"), QStringLiteral("10")} << true;
    }
    void reducedHeicsKeepLibheifsColours()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, deep);
        const QString encoder = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
        if (encoder.isEmpty()) BREVO_SKIP("heif-enc cannot be started here");
        REQUIRE_STARTING_PROGRAMS();
        // Bands of strong colours, so that a wrong matrix or range shows.
        QImage picture(640, 480, deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
        {
            // The painter lives in a block of its own and is gone before the picture is saved.
            QPainter painter(&picture);
            const QColor colours[] = {Qt::red,
                                      Qt::green,
                                      Qt::blue,
                                      Qt::yellow,
                                      Qt::white,
                                      Qt::black,
                                      QColor(200, 120, 60),
                                      QColor(20, 40, 90)};
            // Eight bands of 80 pixels. The lower half is then covered with translucent grey,
            // which adds eight muted colours to the strong ones.
            for (int i = 0; i < 8; ++i)
                painter.fillRect(QRect(i * 80, 0, 80, 480), colours[i]);
            painter.fillRect(QRect(0, 240, 640, 240), QColor(128, 128, 128, 160));
        }
        // The row's name becomes the file's name, so its colons and commas are replaced by
        // characters that are harmless in one.
        const QString source = path(QStringLiteral("colours/%1.png")
                                        .arg(QString::fromLatin1(QTest::currentDataTag())
                                                 .replace(QLatin1Char(':'), QLatin1Char('-'))
                                                 .replace(QLatin1Char(','), QLatin1Char('_'))));
        QVERIFY(QDir().mkpath(QFileInfo(source).path()));
        QVERIFY(picture.save(source, "PNG"));
        const QString heic = source.chopped(4) + QStringLiteral(".heic");
        // Exit code 0 is required: a failed encoding must not pass for a difference in colour.
        QCOMPARE(QProcess::execute(encoder, QStringList{QStringLiteral("-q"), QStringLiteral("95")}
                                                << options << QStringLiteral("-o") << heic
                                                << source),
                 0);

        QImageReader whole(heic);
        const QImage full = whole.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(full.size(), QSize(640, 480));
        const QImage expected =
            full.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImageReader reduced(heic);
        // Setting the scaled size before read() asks the reader itself for the smaller picture.
        // The reference is read whole and scaled afterwards.
        reduced.setScaledSize(QSize(160, 120));
        const QImage made = reduced.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(made.size(), QSize(160, 120));
        // Away from the bands' edges, where averaging over other areas differs.
        double difference = 0;
        int count = 0;
        for (int y = 0; y < 120; ++y) {
            // At a quarter of the size a band is 20 wide and a half 60 high. Two pixels are
            // skipped on either side of each edge, which leaves 128 columns and 112 rows to
            // compare.
            if (y % 60 < 2 || y % 60 > 57) continue;
            for (int x = 0; x < 160; ++x) {
                if (x % 20 < 2 || x % 20 > 17) continue;
                const QRgb a = made.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
                // Three channels a pixel, so the limit of 2 is the mean per channel.
                count += 3;
            }
        }
        QVERIFY2(difference / count <= 2.0, qPrintable(QString::number(difference / count)));
    }

    // 350 bytes named .png that hold an MNG animation 967680 pixels wide: the
    // animation reader spent seconds on them. Only photograph formats are read.
    void otherFormatsBehindAPhotoNameAreRefused()
    {
        const QByteArray bytes =
            QByteArray::fromHex("8a4d4e470d0a1a0a0000000d49484452000ec400000000201000000000212f7883"
                                "000000097048597300000ec400000e"
                                "c401952b0e1b0000011049444154488963ec8a66a0296061fa4c6b0b38686dc123"
                                "1a5bc0584c630b9878696d010bad2d"
                                "50a3b105cc9a34b680c98ad61688d1da02475a5bef8ad61628d3da82081a5bc01c"
                                "49630b98b4885116ba079be86a1762"
                                "2c28c5af20d89d81818121d11fabb51b19181818d6eec4a79f7183226ec980fbb8"
                                "8c4606f3373230e0368571532c2e29"
                                "bfc5840d475882cb1cc62d3ad8257cae106f3cc40aec26b13055e0d011438af10c"
                                "0c0c0cd84d62617226d5209c166032"
                                "897137ce54e4da4d4a1ce0328771ef4fdcda9cd9894d45b84d613cd08a5fbb4335"
                                "03032e6be66f64606060c06f02e3a1"
                                "ab845cc8c0c0c060a78d4d9418bd8c47b389b1807cc0c2f483d616d0baf1cb3c9f"
                                "b616309efb4d5b0b00d11032cd966e"
                                "7e470000000049454e44ae426082");
        const QString p = path(QStringLiteral("animation.png"));
        QVERIFY(test::writeFile(p, bytes));
        // Reading is asked for at a reduced size, the request a thumbnail makes; the refusal is
        // the same as for damaged data.
        const Result<ImageBuffer> loaded = photo::load(p, 256);
        QVERIFY(!loaded.ok());
        QCOMPARE(loaded.status.message, QStringLiteral("The image could not be decoded."));
        QVERIFY(photo::quickPreview(p, 128).isNull());
    }

    void elongatedPicturesKeepOnePixel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<QSize>("loaded");
        // 20 x 256 / 6000 is less than 1, and for the PNGs 256 / 20000 rounds to nothing: the
        // short side has to be held at one pixel, or the picture would be empty.
        QTest::newRow("wide jpeg")
            << "wide.jpg" << QSize(6000, 20) << QSize(256, 1) << QSize(257, 1);
        QTest::newRow("tall png") << "tall.png" << QSize(1, 20000) << QSize(1, 256)
                                  << QSize(1, 257);
        QTest::newRow("wide png") << "wide.png" << QSize(20000, 1) << QSize(256, 1)
                                  << QSize(257, 1);
    }
    void elongatedPicturesKeepOnePixel()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QSize, preview);
        QFETCH(QSize, loaded);
        // The suffix chooses the format, so one line writes both the JPEG and the PNGs.
        QVERIFY(filled(size.width(), size.height(), Qt::darkCyan).save(path(name)));
        QCOMPARE(photo::quickPreview(path(name), 256).size(), preview);
        const Result<ImageBuffer> r = photo::load(path(name), 257);
        QVERIFY2(r.ok(), qPrintable(r.status.message));
        QCOMPARE(QSize(r.value->width, r.value->height), loaded);
    }

    void quickPreviewRule()
    {
        // The camera's preview is green, the RAW scene blue: the colour tells which was used.
        test::DngShot large;
        large.preview = filled(1616, 1080, QColor(0, 160, 0));
        const QString withLarge =
            dng(QStringLiteral("large-preview.dng"), filled(1800, 1200, Qt::blue), large);
        const QImage a = photo::quickPreview(withLarge, 2048);
        // The preview is smaller than the 2048 asked for, yet it is large enough to be used, and
        // it is not enlarged.
        QCOMPARE(a.size(), QSize(1616, 1080));
        QVERIFY(a.pixelColor(800, 500).green() > 120);
        // Large enough for a 512 thumbnail too, reduced to fit.
        QCOMPARE(photo::quickPreview(withLarge, 512).size(), QSize(512, 342));

        test::DngShot small;
        // At 160 x 120 this preview is far too small for 2048, so the RAW data is decoded. At 320,
        // exactly twice its side, it is still taken.
        small.preview = filled(160, 120, QColor(0, 160, 0));
        const QString withSmall =
            dng(QStringLiteral("small-preview.dng"), filled(1800, 1200, Qt::blue), small);
        const QImage b = photo::quickPreview(withSmall, 2048);
        // Decoded at half size and never enlarged.
        QCOMPARE(b.size(), QSize(900, 600));
        const QColor c = b.pixelColor(450, 300);
        QVERIFY2(c.blue() > 150 && c.green() < 60, qPrintable(c.name()));
        // A thumbnail no bigger than twice the small preview takes the preview.
        QCOMPARE(photo::quickPreview(withSmall, 320).size(), QSize(160, 120));

        const QString without = dng(QStringLiteral("no-preview.dng"), filled(600, 400, Qt::blue));
        // With no preview the RAW is decoded: 600 x 400 fitted into 256 gives 256 x 170.67,
        // rounded to 171.
        QCOMPARE(photo::quickPreview(without, 256).size(), QSize(256, 171));
    }

    // HEVC codes a picture in whole blocks: a HEIC whose sides are no
    // multiple of them holds a coded picture larger than it shows, as phones
    // and editors write cropped pictures. Every one opens at its own size.
    void heicsOfAnySizeOpen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("33 x 17") << QSize(33, 17) << QSize() << false;
        QTest::newRow("1001 x 667") << QSize(1001, 667) << QSize() << false;
        QTest::newRow("667 x 1001") << QSize(667, 1001) << QSize() << false;
        QTest::newRow("1283 x 722") << QSize(1283, 722) << QSize() << false;
        // heif-enc writes a picture of an odd side as a grid of one tile.
        QTest::newRow("3001 x 2001") << QSize(3001, 2001) << QSize() << false;
        // Neither side divides evenly: 1001 leaves 1 after four tiles of 250, and 667 leaves 3
        // after four of 166. The last tiles therefore reach beyond the picture.
        QTest::newRow("grid 1001 x 667 of 250 x 166")
            << QSize(1001, 667) << QSize(250, 166) << false;
        QTest::newRow("grid 667 x 1001 of 166 x 250")
            << QSize(667, 1001) << QSize(166, 250) << false;
        // Its alpha then as a grid of its own: the two decode twice the
        // pixels either shows.
        QTest::newRow("199 x 133 with alpha") << QSize(199, 133) << QSize() << true;
        QTest::newRow("1999 x 1333 with alpha") << QSize(1999, 1333) << QSize() << true;
    }
    void heicsOfAnySizeOpen()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, tile);
        QFETCH(bool, alpha);
        // The format with alpha makes the encoder write an alpha picture as well, although the
        // scene is opaque.
        const QImage picture = alpha ? quarteredScene(size).convertToFormat(QImage::Format_ARGB32)
                                     : quarteredScene(size);
        const QByteArray bytes = tile.isValid() ? test::gridHeicOf(picture, tile)
                                                : test::heicFile(picture, {"-q", "60"});
        // The helpers return nothing when the encoder cannot be run, and that is a reason to skip,
        // not to fail.
        if (bytes.isEmpty()) BREVO_SKIP("heif-enc cannot be started");
        const QString p = path(QStringLiteral("any size %1.heic").arg(QTest::currentDataTag()));
        QVERIFY(test::writeFile(p, bytes));
        QCOMPARE(photo::fileRefusal(p), QString());
        for (const int side : {0, 320}) {
            const Result<ImageBuffer> loaded = photo::load(p, side);
            QVERIFY2(loaded.ok(), qPrintable(loaded.status.message));
            // Pictures are reduced and never enlarged, so 199 x 133 and 33 x 17 keep their size at
            // a side of 320.
            const QSize expected = side > 0 && std::max(size.width(), size.height()) > side
                                       ? size.scaled(side, side, Qt::KeepAspectRatio)
                                       : size;
            QCOMPARE(QSize(loaded.value->width, loaded.value->height), expected);
            QVERIFY(quarterDifference(loaded.value->toImage(false),
                                      picture.scaled(expected, Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation)) < 12);
        }
        const QImage preview = photo::quickPreview(p, 256);
        QCOMPARE(preview.size(), size.width() > 256 || size.height() > 256
                                     ? size.scaled(256, 256, Qt::KeepAspectRatio)
                                     : size);
    }

    // Samples of more than 8 bits, as HDR pictures have, take two bytes in
    // every plane the decode holds: the memory budget counts them so, whole
    // and reduced, and a thumbnail's decode is held to that.
    void deepHeicsCountTheirPlanes_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("whole") << 0;
        QTest::newRow("reduced") << 160;
    }
    void deepHeicsCountTheirPlanes()
    {
        QFETCH(int, side);
        const QImage scene = quarteredScene({640, 480});
        const QByteArray plain = test::heicFile(scene);
        // Sixteen bits a channel going in is what makes the encoder write deep samples; the two
        // checks of heicBitsPerSample below confirm 8 and 10 before anything is built on it.
        const QByteArray deep = test::heicFile(scene.convertToFormat(QImage::Format_RGBX64));
        if (plain.isEmpty() || deep.isEmpty()) BREVO_SKIP("heif-enc cannot be started");
        const QString plainPath = path(QStringLiteral("plain.heic"));
        const QString deepPath = path(QStringLiteral("deep.heic"));
        QVERIFY(test::writeFile(plainPath, plain) && test::writeFile(deepPath, deep));
        QCOMPARE(formats::heicBitsPerSample(plainPath), 8);
        QCOMPARE(formats::heicBitsPerSample(deepPath), 10);
        // The picture handed over is the same; the planes behind it deeper.
        const quint64 handed = quint64(side > 0 ? 160 * 120 : 640 * 480) * 4;
        // Takes off the finished picture, four bytes a pixel or 1228800 for 640 x 480, and leaves
        // what the decode holds behind it.
        const quint64 plainPlanes = photo::decodeMemory(plainPath, side) - handed;
        const quint64 deepPlanes = photo::decodeMemory(deepPath, side) - handed;
        QVERIFY(plainPlanes > 0);
        // Two bytes in place of one would double the planes. Half as much again is asked for,
        // which leaves room for parts that do not grow with the depth.
        QVERIFY2(deepPlanes >= plainPlanes * 3 / 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(deepPlanes).arg(plainPlanes)));
        const Result<ImageBuffer> loaded = photo::load(deepPath, side);
        QVERIFY2(loaded.ok(), qPrintable(loaded.status.message));
    }

    // A named pipe under a photograph's name never answers a reader that
    // opens it: every door refuses it before it opens anything.
    void pipesAreRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("name");
        // Eight doors by three names, 24 rows; the suffixes lead to different readers.
        for (const char* door : {"load", "load reduced", "thumbnail load", "preview", "file check",
                                 "RAW facts", "RAW preview", "RAW decode"})
            for (const char* name : {"pipe.jpg", "pipe.heic", "pipe.dng"})
                QTest::addRow("%s, %s", door, name)
                    << QString::fromLatin1(door) << QString::fromLatin1(name);
    }
    void pipesAreRefusedAtOnce()
    {
        QFETCH(QString, door);
        QFETCH(QString, name);
        const QString folder = path(QStringLiteral("pipes/%1").arg(door));
        QVERIFY(QDir().mkpath(folder));
        const QString p = folder + QLatin1Char('/') + name;
        // The pipe may be left from an earlier run of the same row, and mkfifo fails on a name
        // that exists.
        if (!QFileInfo::exists(p)) QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
        // Run on another thread: a door that opens the pipe would hang, and this thread has to
        // notice it. The answer comes back as text because the doors return different types.
        const QFuture<QString> answer = QtConcurrent::run([door, p] {
            if (door == QLatin1String("file check"))
                return photo::checkFile(p) == photo::FileCheck::Unreadable
                           ? QStringLiteral("refused")
                           : QStringLiteral("taken");
            if (door == QLatin1String("preview"))
                return photo::quickPreview(p, 256).isNull() && !photo::preview(p, 256).ok()
                           ? QStringLiteral("refused")
                           : QStringLiteral("taken");
            if (door == QLatin1String("RAW facts"))
                return raw::inspect(p).isRaw ? QStringLiteral("taken") : QStringLiteral("refused");
            if (door == QLatin1String("RAW preview"))
                return raw::embeddedPreview(p).isNull() ? QStringLiteral("refused")
                                                        : QStringLiteral("taken");
            if (door == QLatin1String("RAW decode"))
                return raw::decode(p, true).ok() ? QStringLiteral("taken")
                                                 : QStringLiteral("refused");
            const int side = door == QLatin1String("load") ? 0 : 2048;
            const Result<ImageBuffer> loaded = photo::load(
                p, side,
                door == QLatin1String("thumbnail load") ? photo::kMostThumbnailSourcePixels : 0);
            return loaded.ok() ? QStringLiteral("taken") : loaded.status.message;
        });
        // The result is noted now and judged later, after a hanging door has been freed; otherwise
        // the test would end with a thread still stuck.
        const bool answered = QTest::qWaitFor([&answer] { return answer.isFinished(); }, 20000);
        // A door that did open the pipe waits for a writer: each it meets lets
        // it go on, so that the test can end.
        for (int writers = 0; !answer.isFinished() && writers < 1000; ++writers) {
            // Opened for reading and writing, a pipe on Linux does not wait for the other side,
            // and it gives the blocked reader its writer. Closing it then lets that reader see the
            // end of the data.
            const int end = ::open(QFile::encodeName(p).constData(), O_RDWR | O_NONBLOCK);
            if (end >= 0) ::close(end);
            if (QTest::qWaitFor([&answer] { return answer.isFinished(); }, 50)) break;
        }
        QVERIFY2(answered, "the door waited on the pipe");
        // The loading doors say why in words, so the exact message is checked; the others can only
        // answer yes or no.
        if (door.startsWith(QLatin1String("load")) || door == QLatin1String("thumbnail load"))
            QCOMPARE(answer.result(), photo::kNoRegularFile);
        else
            QCOMPARE(answer.result(), QStringLiteral("refused"));
    }

    void accentedNames()
    {
        // Names as most programs write them: composed (NFC) accents.
        const QString rawName = QStringLiteral("Ærøskøbing café \u00e9t\u00e9.dng");
        const QString jpegName = QStringLiteral("Crème brûlée \u00c5ngstr\u00f6m.jpg");
        // A RAW file and a JPEG, since the two are opened by different libraries and each gets the
        // name handed over in its own way.
        const QString r = dng(rawName, filled(200, 100, Qt::gray));
        const QString j = jpeg(jpegName, 90, 60);
        QVERIFY(!r.isEmpty() && !j.isEmpty());
        const Result<ImageBuffer> a = photo::load(r, 64);
        QVERIFY2(a.ok(), qPrintable(a.status.message));
        QCOMPARE(QSize(a.value->width, a.value->height), QSize(64, 32));
        const Result<ImageBuffer> b = photo::load(j, 0);
        QVERIFY2(b.ok(), qPrintable(b.status.message));
        QCOMPARE(QSize(b.value->width, b.value->height), QSize(90, 60));
        QVERIFY(raw::inspect(r).isRaw);
    }

    void heicFromCameraJpeg()
    {
        const QString heic = test::cameraPhoto(QStringLiteral("storm.heic"));
        const QString jpg = test::cameraPhoto(QStringLiteral("Storm.jpg"));
        // The photographs are not part of the build, so the test is skipped by name when they are
        // missing.
        if (heic.isEmpty() || jpg.isEmpty())
            BREVO_SKIP_MISSING_FIXTURE("Camera photographs are not unpacked; run scripts/test.sh");
        QImageReader reader(heic);
        QCOMPARE(reader.size(), QSize(1920, 1280));
        const Result<ImageBuffer> full = photo::load(heic, 0);
        QVERIFY2(full.ok(), qPrintable(full.status.message));
        QCOMPARE(QSize(full.value->width, full.value->height), QSize(1920, 1280));
        const Result<ImageBuffer> small = photo::load(heic, 384);
        QVERIFY(small.ok());
        // 1280 x 384 / 1920 = 256. The JPEG loaded at the same side below gives two pictures that
        // can be compared by their means.
        QCOMPARE(QSize(small.value->width, small.value->height), QSize(384, 256));
        // The same picture as the JPEG it was made from, within the codecs' loss.
        const Result<ImageBuffer> original = photo::load(jpg, 384);
        QVERIFY(original.ok());
        const auto h = mean(*small.value);
        const auto o = mean(*original.value);
        for (size_t c = 0; c < 3; ++c)
            QVERIFY2(std::abs(h[c] - o[c]) < 0.02,
                     qPrintable(QStringLiteral("%1 against %2").arg(h[c]).arg(o[c])));
        // 200 x 1280 / 1920 is 133.3, rounded to 133.
        QCOMPARE(photo::quickPreview(heic, 200).size(), QSize(200, 133));
    }

    void sameOnManyThreads()
    {
        // Different kinds of file and one that does not exist, so that failures run beside
        // successes too.
        QStringList paths{jpeg(QStringLiteral("t1.jpg"), 640, 480),
                          dng(QStringLiteral("t2.dng"), filled(320, 240, Qt::gray)),
                          path(QStringLiteral("t3.png")), path(QStringLiteral("missing.jpg"))};
        QVERIFY(filled(100, 50, Qt::magenta).save(paths.at(2)));
        if (!test::cameraPhoto(QStringLiteral("storm.heic")).isEmpty())
            paths.append(test::cameraPhoto(QStringLiteral("storm.heic")));
        // A failure becomes a list of one number, the length of its message. Success and failure
        // can then be compared in the same way, and no picture has a single sample.
        const auto run = [](const QString& p) {
            const Result<ImageBuffer> r = photo::load(p, 200);
            return r.ok() ? r.value->pixels : std::vector<float>{float(r.status.message.size())};
        };
        // Read one after another first: these results are what the threads have to match.
        QList<std::vector<float>> serial;
        for (const QString& p : paths)
            serial.append(run(p));
        QStringList work;
        for (int round = 0; round < 8; ++round)
            work += paths;
        // A pool of its own with eight threads, so the test does not depend on the number of cores
        // or on what else uses the shared pool.
        QThreadPool pool;
        pool.setMaxThreadCount(8);
        const QList<std::vector<float>> parallel = QtConcurrent::blockingMapped(&pool, work, run);
        // blockingMapped keeps the order of its input, and the input repeats the paths round after
        // round. Result i therefore belongs to path i modulo their number.
        for (int i = 0; i < parallel.size(); ++i)
            QVERIFY2(parallel.at(i) == serial.at(i % paths.size()), qPrintable(work.at(i)));
    }

    void lightFromCameraDegenerate_data()
    {
        QTest::addColumn<Multipliers>("multipliers");
        QTest::addColumn<Matrix>("matrix");
        // The white is found from the reciprocals of the multipliers, so zero has no answer and a
        // negative one stands for no light.
        QTest::newRow("zero multiplier") << Multipliers{2, 0, 1.5} << kIdentity;
        QTest::newRow("negative multiplier") << Multipliers{2, 1, -1.5} << kIdentity;
        // The second row of the matrix is twice the first, so it has no inverse.
        QTest::newRow("singular matrix")
            << Multipliers{2, 1, 1.5} << Matrix{1, 2, 3, 2, 4, 6, 0, 0, 1};
        // The determinant is 1e-5 x 1e-5 x 1e-3 = 1e-13: not zero, but too small to divide by with
        // any meaning.
        QTest::newRow("tiny determinant")
            << Multipliers{2, 1, 1.5} << Matrix{1e-5, 0, 0, 0, 1e-5, 0, 0, 0, 1e-3};
        QTest::newRow("negative white")
            << Multipliers{2, 1, 1.5} << Matrix{-1, 0, 0, 0, -1, 0, 0, 0, -1};
        // The light is at x = 0.4, y = 0.1858. McCamy's formula for the temperature divides by
        // 0.1858 - y, which is zero there.
        QTest::newRow("McCamy's pole") << Multipliers{1 / 0.4, 1 / 0.1858, 1 / 0.4142} << kIdentity;
    }
    void lightFromCameraDegenerate()
    {
        QFETCH(Multipliers, multipliers);
        QFETCH(Matrix, matrix);
        const wb::ShotLight light = wb::lightFromCamera(multipliers, matrix);
        // The same neutral answer that inspect gives for files without a light: 5500 K and no
        // tint, rather than infinity or NaN.
        QCOMPARE(light.kelvin, 5500.0);
        QCOMPARE(light.tint, 0.0);
    }

    void lightFromCameraValues()
    {
        // D65 white: about 6504 K, 0.0033 above (green of) the locus.
        const wb::ShotLight d65 = wb::lightFromCamera(forChromaticity(0.31271, 0.32902), kIdentity);
        QVERIFY2(std::abs(d65.kelvin - 6504.39) < 0.01, qPrintable(QString::number(d65.kelvin)));
        // About 0.0033 above the locus comes out as -9.814, so a unit of distance counts for
        // roughly 3000, with the sign turned.
        QVERIFY2(std::abs(d65.tint + 9.814) < 0.001, qPrintable(QString::number(d65.tint)));
        // Illuminant A: about 2856 K.
        const wb::ShotLight a = wb::lightFromCamera(forChromaticity(0.44757, 0.40745), kIdentity);
        QVERIFY2(std::abs(a.kelvin - 2856) < 15, qPrintable(QString::number(a.kelvin)));
        // A greener light lies above the locus: negative tint; a magenta one positive.
        QVERIFY(wb::lightFromCamera(forChromaticity(0.31, 0.36), kIdentity).tint < -10);
        // The same x with a lower y lies below the locus, on the magenta side. Both limits of 10
        // only settle the sign and rough size.
        QVERIFY(wb::lightFromCamera(forChromaticity(0.31, 0.30), kIdentity).tint > 10);
        // Scaling the multipliers or the matrix does not change the light.
        const wb::ShotLight scaled =
            wb::lightFromCamera({2 * 0.32902 / 0.31271, 2.0, 2 * 0.32902 / (1 - 0.31271 - 0.32902)},
                                {3, 0, 0, 0, 3, 0, 0, 0, 3});
        // The multipliers are doubled and the matrix tripled. Only their proportions may count, so
        // the temperature agrees but for rounding.
        QVERIFY(std::abs(scaled.kelvin - d65.kelvin) < 1e-6);
        // Limits.
        QCOMPARE(wb::lightFromCamera(forChromaticity(0.22, 0.20), kIdentity).kelvin, 50000.0);
        // Lights far outside the range are held at its ends: 2000 and 50000 K for the temperature,
        // and -150 for a strongly green tint.
        QCOMPARE(wb::lightFromCamera(forChromaticity(0.60, 0.39), kIdentity).kelvin, 2000.0);
        QCOMPARE(wb::lightFromCamera(forChromaticity(0.20, 0.60), kIdentity).tint, -150.0);
    }
};

// The class is declared in a source file and not in a header, so its generated meta-object code
// has to be included here, after the class.
BREVO_TEST_GUILESS_MAIN(PhotoTest)
#include "tst_photo.moc"
