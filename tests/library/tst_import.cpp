/*
 * Exercises how photographs get into the program and come back as thumbnails: the thumbnail cache
 * and the QML image provider in front of it, the scanner that lists, probes and copies files, and
 * the import and metadata jobs. Free helpers draw pictures and build files that are whole, cut or
 * declare more than they hold; the test class writes them below one temporary folder, which also
 * holds the profile. Qt Test calls initTestCase first, and the later tests rely on the cache and
 * engine it makes. Several tests put one file through several doors and compare the verdicts.
 * Tests share the cache, so file names and folders keep their entries apart.
 */
#include "damageddata.h"
#include "detail/scanner.h"
#include "developsettings.h"
#include "dngwriter.h"
#include "filesizelimit.h"
#include "fileverdicts.h"
#include "filewrites.h"
#include "formats.h"
#include "heiffixtures.h"
#include "imageloading.h"
#include "importjob.h"
#include "jpegwriter.h"
#include "memorylimit.h"
#include "metadatajob.h"
#include "paths.h"
#include "photofixtures.h"
#include "photoload.h"
#include "projectsession.h"
#include "recipelimits.h"
#include "skips.h"
#include "startsprograms.h"
#include "testsupport.h"
#include "thumbnailcache.h"
#include "thumbnailprovider.h"
#include "waitlimit.h"

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPainter>
#include <QPair>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QRandomGenerator>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtEndian>

#include <fcntl.h>
#include <linux/capability.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace brevo;

namespace
{

// An import's options of that mode, copying into managedDir when managed.
ImportOptions importOptions(int mode, const QString& managedDir)
{
    ImportOptions options;
    // Mode 1 copies the photographs into managedDir, mode 0 leaves them where they are. The folder
    // is set in both cases, so that a data-driven test can pass either mode through the same call.
    options.mode = mode;
    options.managedDir = managedDir;
    return options;
}

// A photograph-like picture: a gradient with noise, so the JPEG has real scan data.
QImage drawnPicture(int width, int height, QColor tint = QColor(200, 120, 60))
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, tint);
    gradient.setColorAt(1, QColor(20, 40, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawEllipse(QRect(width / 4, height / 4, width / 2, height / 2));
    // Painting ends here because the loop below writes pixels into the image directly, which must
    // not happen while a painter is still active on it.
    painter.end();
    // The fixed seed makes two calls with the same size and tint give the same pixels.
    // aCopyingImportListsItsCopies depends on that: it writes b.jpg twice, by two calls, and needs
    // the bytes to be the same.
    QRandomGenerator noise(7);
    // Every third pixel in both directions is noise, so 120 x 80 gets 40 x 27 = 1080 noisy pixels.
    // That keeps the compressed data from shrinking to almost nothing, while the gradient still
    // fills about eight ninths of the area.
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3)
            image.setPixel(x, y, qRgb(noise.bounded(256), noise.bounded(256), noise.bounded(256)));
    return image;
}

bool writeJpeg(const QString& path, int width = 120, int height = 80,
               QColor tint = QColor(200, 120, 60))
{
    // Saving an image does not create missing folders, so they are made first. The result of
    // mkpath is not looked at here: if the folder cannot be made, save fails and its false reaches
    // the caller.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return drawnPicture(width, height, tint).save(path, "JPEG", 90);
}

// A JPEG of a drawn picture cut right after its frame header: the size is
// declared, the picture data never comes.
QByteArray jpegWithoutScan(const QByteArray& whole)
{
    // FF C0 starts the frame header of a baseline JPEG. A progressive file has its frame header
    // under another marker, so it gives the empty array here and callers must check for that.
    const qsizetype frame = whole.indexOf(QByteArrayLiteral("\xFF\xC0"));
    if (frame < 0) return {};
    // The segment's big-endian length counts its own two bytes but not the two of the marker, so
    // frame + 2 + length is the first byte after the header. With three components the length is
    // 17, and 19 bytes are kept from the marker on.
    const int length = (uchar(whole[frame + 2]) << 8) | uchar(whole[frame + 3]);
    return whole.left(frame + 2 + length);
}

// A little-endian TIFF of one uncompressed grey strip, its directory written
// by hand so that it can declare more than the file holds.
QByteArray greyTiff(quint32 width, quint32 height, quint32 stripBytes, qsizetype dataBytes)
{
    // Width, height and stripBytes are only declared, while dataBytes decides how much data is
    // really there. greyTiff(30, 20, 600, 100) promises the 600 bytes that 30 x 20 one-byte pixels
    // need and holds 100.
    return test::stripTiff(QSize(int(width), int(height)), 1, 1, QByteArray(dataBytes, '\x80'),
                           stripBytes);
}

// A picture as Qt's TIFF writer stores it, compressed or not.
QByteArray writtenTiff(int compression)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    // For Qt's TIFF writer 0 stores the samples as they are and 1 asks for LZW. Those are the two
    // values the rows use.
    writer.setCompression(compression);
    writer.write(drawnPicture(90, 60));
    return bytes;
}

// The bytes of a small DNG of the test camera, written as the shot says.
QByteArray dngBytes(const test::DngShot& shot, QSize size = QSize(64, 48))
{
    // The DNG writer works on a file path, so the shot goes into a folder that is deleted on
    // return and only its bytes leave. A failed write gives an empty array for the caller to
    // notice, because QVERIFY cannot be used in a function that returns a value.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.dng"));
    return test::writeDng(file, drawnPicture(size.width(), size.height()), shot)
               ? test::readFile(file)
               : QByteArray();
}

QByteArray recipeBytes(double exposure, QRectF crop = QRectF(0, 0, 1, 1))
{
    // Exposure and crop are the only settings that differ from the defaults. The crop is given in
    // fractions of the picture, so the default rectangle from 0, 0 with sides of 1 keeps all of
    // it.
    DevelopSettings settings;
    settings.exposure = exposure;
    settings.crop.rect = crop;
    return settings.toBytes();
}

// A small PNG whose header declares another size, with a valid checksum.
QByteArray pngClaiming(QSize size)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A real 16 x 16 PNG is the base. Its picture data therefore inflates to 16 short rows
    // whatever the header is made to claim afterwards, and the contents of the pixels do not
    // matter.
    QImage(16, 16, QImage::Format_RGB32).save(&buffer, "PNG");
    // The signature, then IHDR: length, type, width and height, ..., checksum.
    qToBigEndian<quint32>(quint32(size.width()), png.data() + 16);
    // Eight bytes of signature, four of length and four of type put the width at 16, and its four
    // bytes put the height at 20. The chunk replaced below runs for 25 bytes from offset 8: length
    // 4, type 4, data 13 and checksum 4. Without a new checksum a reader would refuse the header
    // for that alone, and the claimed size would not be tested.
    qToBigEndian<quint32>(quint32(size.height()), png.data() + 20);
    // The IHDR chunk, written again with its checksum.
    png.replace(8, 25, test::pngChunk("IHDR", png.mid(16, 13)));
    return png;
}

int longSide(const QImage& image)
{
    return std::max(image.width(), image.height());
}

// A HEIC of the picture as heif-enc writes it, with a small picture of its own
// of thumbnailSide (0: none); empty when heif-enc cannot be started.
QByteArray heicOf(const QImage& picture, int thumbnailSide = 0)
{
    return test::heicFile(picture, thumbnailSide > 0 ? QStringList{QStringLiteral("-t"),
                                                                   QString::number(thumbnailSide)}
                                                     : QStringList());
}

// Where a quarter's mean colour in got differs from expected's by more than
// most levels in a channel; empty when none does.
QString quarterMismatch(const QImage& made, const QImage& drawn, double most)
{
    // Both pictures are brought to one format so that their pixel values compare. The quarters are
    // laid out from the size of made, so drawn must already be scaled to that size, as the callers
    // do before they call.
    const QImage got = made.convertToFormat(QImage::Format_RGB32);
    const QImage expected = drawn.convertToFormat(QImage::Format_RGB32);
    for (int q = 0; q < 4; ++q) {
        // Quarters run row by row: 0 top left, 1 top right, 2 bottom left, 3 bottom right. With an
        // odd side the last line is left out: for 320 x 213 the lower quarters start at row 106
        // and are 106 tall, so row 212 is not summed.
        const QRect quarter((q % 2) * got.width() / 2, (q / 2) * got.height() / 2, got.width() / 2,
                            got.height() / 2);
        double sums[2][3] = {};
        for (int y = quarter.top(); y <= quarter.bottom(); ++y)
            for (int x = quarter.left(); x <= quarter.right(); ++x)
                for (int i = 0; i < 2; ++i) {
                    const QRgb c = (i == 0 ? got : expected).pixel(x, y);
                    sums[i][0] += qRed(c);
                    sums[i][1] += qGreen(c);
                    sums[i][2] += qBlue(c);
                }
        // Comparing means lets the errors of lossy coding and scaling cancel out over the area,
        // while a quarter that is missing, swapped or filled with grey still moves its mean. A
        // quarter of 160 x 106 has 16960 pixels, so with a tolerance of 3 the sums of a channel
        // may differ by 50880.
        const double n = double(quarter.width()) * quarter.height();
        for (int c = 0; c < 3; ++c)
            if (std::abs(sums[0][c] - sums[1][c]) / n > most)
                return QStringLiteral("quarter %1, channel %2: %3 against %4")
                    .arg(q)
                    .arg(c)
                    .arg(sums[0][c] / n)
                    .arg(sums[1][c] / n);
    }
    return {};
}

// The HEIC's size box of the picture of that size made to declare another.
bool setHeicSize(QByteArray& heic, QSize was, QSize size)
{
    char box[8];
    qToBigEndian<quint32>(quint32(was.width()), box);
    qToBigEndian<quint32>(quint32(was.height()), box + 4);
    // An ispe box holds its type, four bytes of version and flags, then width and height in
    // big-endian order. Searching with the old size as well passes over the boxes of tiles or
    // small pictures that have another size; the first box that matches is the one changed.
    const qsizetype at =
        heic.indexOf(QByteArrayLiteral("ispe") + QByteArray(4, '\0') + QByteArray(box, 8));
    if (at < 0) return false;
    // The position found is that of the type, so the width lies 8 bytes on and the height 12. The
    // new numbers take the same room as the old ones, so the lengths and offsets stored in the
    // file still hold.
    qToBigEndian<quint32>(quint32(size.width()), heic.data() + at + 8);
    qToBigEndian<quint32>(quint32(size.height()), heic.data() + at + 12);
    return true;
}

// The recipe a door's thumbnail is made with: an edited one's exposure.
QByteArray recipeBytesOf(const QString& door)
{
    // Any other door, "quick preview" included, gets empty bytes, which stand for a photograph
    // without edits.
    return door == QLatin1String("edited thumbnail") ? recipeBytes(0.5) : QByteArray();
}

// A folder name of the running row's own.
QString rowFolder()
{
    // Row tags serve poorly as folder names: "import, OS/2 BMP" holds a slash that would split the
    // path. The hash gives 32 hexadecimal digits that differ from row to row. Call this from a
    // data-driven test function, where there is a current tag.
    return QString::fromLatin1(
        QCryptographicHash::hash(QTest::currentDataTag(), QCryptographicHash::Md5).toHex());
}

// The picture as a JPEG at the quality.
QByteArray jpegOf(const QImage& picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", quality);
    return bytes;
}

// The rows of an RGB888 picture one after another, as one strip holds them.
QByteArray stripOf(const QImage& rows)
{
    // QImage pads its scan lines to a multiple of four bytes, so the buffer cannot be taken in one
    // piece: 601 pixels make 1803 bytes of picture in a line of 1804. The picture must already be
    // RGB888, three bytes to a pixel.
    QByteArray strip;
    for (int y = 0; y < rows.height(); ++y)
        strip += QByteArray(reinterpret_cast<const char*>(rows.constScanLine(y)), rows.width() * 3);
    return strip;
}

// A small JPEG of a drawn picture made to declare another size, with more
// scan data before its end when given.
QByteArray jpegDeclaring(QSize size, const QByteArray& moreScan = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    drawnPicture(64, 48).save(&buffer, "JPG");
    // The last two bytes of a JPEG are its end marker, so the addition lands behind the scan data
    // of the drawn picture and still inside the scan. The default adds nothing.
    bytes.insert(bytes.size() - 2, moreScan);
    // When the frame header cannot be rewritten the result is empty, so that no row runs on a JPEG
    // that declares its true size.
    return test::setJpegSize(bytes, size) ? bytes : QByteArray();
}

double meanLightness(const QImage& image)
{
    // An image without pixels divides zero by zero and gives NaN. Comparisons with NaN are false,
    // so a check that one picture is brighter than another fails then instead of passing by
    // accident.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (image.width() * image.height());
}

// Root opens every file whatever its mode; while alive, this thread (and the
// threads it starts) lose that override, so a file without read permission
// is unreadable for them too.
class WithoutReadOverride
{
  public:
    WithoutReadOverride()
    {
        // Run as another user the object does nothing: m_active stays false, so the destructor
        // restores nothing either.
        if (geteuid() != 0) return;
        // Version 3 of the capability interface passes each set as two 32-bit halves, hence the
        // arrays of two. The process id 0 means the calling thread.
        m_header = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // Both capabilities have to go, as either one alone lets root read a file without read
        // permission. Their numbers are below 32, so they lie in the first half. Only the
        // effective set is lowered; the permitted set keeps them, and that is what allows the
        // destructor to raise them again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutReadOverride()
    {
        // capset acts on the thread that calls it, so the object must be destroyed on the thread
        // that made it. Threads started meanwhile keep the lowered set they inherited.
        if (m_active) syscall(SYS_capset, &m_header, m_saved);
    }
    // A copy would restore the saved sets when it goes, possibly while the first object is still
    // meant to hold them down.
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

  private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    // True once the lowered set is in force, and so the one thing that decides whether there is
    // anything to restore. Lowering can fail without a word to the caller, so a test should check
    // for itself that the file cannot be opened, as badInputFailsWithItsMessage does.
    bool m_active = false;
};

// What an import job reported. The events list holds batches, progress and the end in one
// sequence, so a test can check their order against each other and not just each kind by itself.
struct Recorded {
    QStringList events;
    QList<QList<PhotoAsset>> batches;
    ImportSummary summary;
    bool finishedOnGuiThread = false;
};

// Logs an import job's signals in the order they arrive.
void record(ImportJob& job, Recorded& out)
{
    // The lambdas hold out by reference for as long as the job lives, so it must stay alive while
    // the job can still signal. With the job as context object they run on the job's thread.
    // Recording the same job a second time adds to the first recording: later signals then go to
    // both.
    QObject::connect(&job, &ImportJob::batchReady, &job, [&out](const QList<PhotoAsset>& b) {
        out.events.append(QStringLiteral("batch %1").arg(b.size()));
        out.batches.append(b);
    });
    QObject::connect(&job, &ImportJob::progress, &job, [&out](int done, int total) {
        out.events.append(QStringLiteral("progress %1/%2").arg(done).arg(total));
    });
    QObject::connect(&job, &ImportJob::finished, &job, [&out](const ImportSummary& s) {
        out.events.append(QStringLiteral("finished"));
        out.summary = s;
        // Asked inside the slot, because what matters is the thread that delivers the signal. The
        // job works in the background, and its results have to arrive on the application's own
        // thread.
        out.finishedOnGuiThread = QThread::currentThread() == qApp->thread();
    });
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name without the ending, which then runs once for each row.
class ImportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared, as the image provider, an import's options and the detached thread of
    // gridHeicsGetThumbnailsTileByTile hold the cache too. That thread may outlive the test that
    // started it.
    std::shared_ptr<ThumbnailCache> m_cache;

    // Members are destroyed in reverse order, so the engine goes first, with the provider it owns,
    // then this class's hold on the cache, and last the folder with the files they read. Keep this
    // order when adding members.
    std::unique_ptr<QQmlEngine> m_engine;

    // These are the values of Image.status in Qt Quick, where Null is 0, Ready 1, Loading 2 and
    // Error 3. The tests read the property by name and as a number, so they need the numbers here.
    static constexpr int kReady = 1;
    static constexpr int kError = 3;

    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // What a door makes of the file: "taken", or import's message, the file
    // check's "Unreadable", no thumbnail's "none", a refused load's "refused".
    QString answerAt(const QString& door, const QString& file)
    {
        if (door == QLatin1String("import")) {
            const Result<PhotoAsset> probed = scanner::probe(file);
            return probed.ok() ? QStringLiteral("taken") : probed.status.message;
        }
        if (door == QLatin1String("file check"))
            return photo::checkFile(file) == photo::FileCheck::Readable
                       ? QStringLiteral("taken")
                       : QStringLiteral("Unreadable");
        // Matches both "thumbnail" and "edited thumbnail", and recipeBytesOf then tells them
        // apart. The answer comes through the shared cache, so it also covers what the cache
        // remembers of an earlier state of the file.
        if (door.endsWith(QLatin1String("thumbnail")))
            return m_cache->thumbnail(file, 320, recipeBytesOf(door)).isNull()
                       ? QStringLiteral("none")
                       : QStringLiteral("taken");
        // "editor load" asks for at most 2048 pixels and "export load" passes 0 instead of a
        // bound. Any other name ends up here as well, so a misspelt door would be tested as an
        // export load.
        const Result<ImageBuffer> loaded =
            photo::load(file, door == QLatin1String("editor load") ? 2048 : 0);
        return loaded.ok() ? QStringLiteral("taken") : QStringLiteral("refused");
    }

    // An image element asking the provider, as the interface does.
    std::unique_ptr<QObject> showImage(const QString& url, QSize size)
    {
        QQmlComponent component(m_engine.get());
        component.setData(QByteArrayLiteral("import QtQuick\nImage { asynchronous: true }"),
                          QUrl());
        // Size and source are set together before the element is completed, so it makes one
        // request that already carries the size. The element has no parent: the pointer returned
        // owns it, and deleting it drops a request still under way. It must be gone before the
        // engine is.
        std::unique_ptr<QObject> image(component.createWithInitialProperties(
            {{QStringLiteral("sourceSize"), size}, {QStringLiteral("source"), QUrl(url)}}));
        return image;
    }

    QStringList makeJpegs(const QString& folder, int count)
    {
        QStringList made;
        for (int i = 0; i < count; ++i) {
            // Padding to four digits makes the order by name the same as the order of making:
            // p0009.jpg comes before p0010.jpg. importHandsBackBatchesOnTheGuiThread compares the
            // order of an import with this list.
            const QString p =
                path(QStringLiteral("%1/p%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
            // One failed write empties the whole result, so a caller never works on part of the
            // files it asked for.
            if (!writeJpeg(p, 16, 12)) return {};
            made.append(p);
        }
        return made;
    }

  private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Must come before the cache is made: cacheDir is asked for in the next statement, and
        // with the root set first the entries land in the temporary folder, which is deleted at
        // the end.
        paths::setRootOverride(path(QStringLiteral("profile")));
        m_cache =
            std::make_shared<ThumbnailCache>(paths::cacheDir() + QStringLiteral("/thumbnails"));
        m_engine = std::make_unique<QQmlEngine>();
        auto* thumbs = new ThumbnailProvider(m_cache);
        // Arranged before the provider is added, because addImageProvider makes the engine the
        // owner of it. The engine can then not go while the provider still has requests to answer
        // without this being in place.
        endImageLoadingBeforeEngineGoes(m_engine.get(), thumbs->stillAnswering());
        m_engine->addImageProvider(QStringLiteral("thumb"), thumbs);
    }

    // --- Thumbnail cache -------------------------------------------------

    void cacheEntriesFollowFileEdgeAndRecipe()
    {
        const QString photo = path(QStringLiteral("cache/photo.jpg"));
        QVERIFY(writeJpeg(photo, 900, 600));
        ThumbnailCache& cache = *m_cache;

        const QString entry = cache.entryPath(photo, 320, {});
        // An entry's name is 40 hexadecimal digits, and its folder is named by the first two of
        // them. The back reference in the pattern demands that the file name begins with the same
        // two digits as the folder, followed by the other 38.
        QVERIFY(QRegularExpression(QStringLiteral("/([0-9a-f]{2})/\\1[0-9a-f]{38}\\.jpg$"))
                    .match(entry)
                    .hasMatch());
        QVERIFY(entry.startsWith(cache.root() + QLatin1Char('/')));
        const QImage first = cache.thumbnail(photo, 320, {});
        // 900 x 600 fitted into 320 x 320 gives 320 x 213: the width decides, and 600 * 320 / 900
        // = 213.3 is cut to 213.
        QCOMPARE(first.size(), QSize(900, 600).scaled(320, 320, Qt::KeepAspectRatio));
        QVERIFY(QFileInfo(entry).isFile());

        // A hit is read from the entry, not rendered: swap the entry's picture.
        QImage marker(10, 10, QImage::Format_RGB32);
        marker.fill(Qt::green);
        QVERIFY(marker.save(entry, "JPEG"));
        QCOMPARE(cache.thumbnail(photo, 320, {}).size(), QSize(10, 10));

        // A larger edge is another entry.
        const QString large = cache.entryPath(photo, 640, {});
        QVERIFY(large != entry);
        QCOMPARE(cache.thumbnail(photo, 640, {}).size(),
                 QSize(900, 600).scaled(640, 640, Qt::KeepAspectRatio));

        // Touching the photo file makes a new entry; the old one stays and counts.
        const qint64 before = cache.diskUsageBytes();
        QFile file(photo);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A minute ahead of now is sure to differ from the time the file got when it was written
        // moments ago, even on a file system that keeps times coarsely.
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                                 QFileDevice::FileModificationTime));
        file.close();
        const QString touched = cache.entryPath(photo, 320, {});
        QVERIFY(touched != entry);
        QCOMPARE(cache.thumbnail(photo, 320, {}).size(), first.size());
        QVERIFY(QFileInfo(entry).isFile());
        QCOMPARE(cache.diskUsageBytes(), before + QFileInfo(touched).size());

        // So does a damaged copy written over it that keeps its size and time,
        // in place or as a new file: its picture is not the entry made before.
        for (const bool inPlace : {true, false}) {
            // A sound copy is written again in each pass, so that the second kind of damage also
            // starts from a file that has given a thumbnail.
            const QString copy =
                test::writeSoundPhoto(path(QStringLiteral("cache")), QStringLiteral("copied.jpg"));
            QVERIFY(!cache.thumbnail(copy, 320, {}).isNull());
            const QString made = cache.entryPath(copy, 320, {});
            // After this the path, size and modification time are what they were. A key made of
            // these three alone would still name the entry of the sound picture, and the cache
            // would go on showing it for a file that can no longer be decoded.
            QVERIFY(test::damageKeepingSizeAndTime(copy, inPlace));
            QVERIFY(cache.entryPath(copy, 320, {}) != made);
            QVERIFY(cache.thumbnail(copy, 320, {}).isNull());
            QVERIFY(!cache.failure(copy, 320, {}).isEmpty());
        }

        // One changed setting gives a new entry; going back finds the old one.
        const QByteArray brighter = recipeBytes(1.0);
        const QByteArray brightest = recipeBytes(1.5);
        const QString edited = cache.entryPath(photo, 320, brighter);
        QVERIFY(edited != touched);
        QVERIFY(longSide(cache.thumbnail(photo, 320, brighter)) <= 320);
        QVERIFY(QFileInfo(edited).isFile());
        // The 10 x 10 marker now stands in the place of the brighter entry. Getting it back after
        // a detour by another recipe shows that the first entry was found again and not rendered
        // anew.
        QVERIFY(marker.save(edited, "JPEG"));
        QVERIFY(cache.entryPath(photo, 320, brightest) != edited);
        cache.thumbnail(photo, 320, brightest);
        QCOMPARE(cache.thumbnail(photo, 320, brighter).size(), QSize(10, 10));

        // Neutral recipe bytes still key an entry of their own, drawn like the unedited photo.
        const QByteArray neutral = QByteArrayLiteral("{\"v\":1}");
        // The key follows the bytes of the recipe, not what they do to the picture. Two recipes
        // with the same effect can therefore have two entries, which costs space but gives the
        // right picture either way.
        QVERIFY(cache.entryPath(photo, 320, neutral) != touched);
        QCOMPARE(cache.thumbnail(photo, 320, neutral), ThumbnailCache::render(photo, 320, {}));
    }

    // The book of verdicts and each thumbnail entry are opened only as
    // regular files: a pipe or a link to a device in their place holds up
    // neither the import, nor its thumbnail, nor the check, nor the book's
    // reader at the end.
    void aPipeOrADeviceAsTheBookOrAnEntryHoldsNothingUp_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("kind");
        for (const char* what : {"book", "entry"})
            for (const char* kind : {"pipe", "device"})
                QTest::addRow("%s, %s", what, kind) << what << kind;
    }
    void aPipeOrADeviceAsTheBookOrAnEntryHoldsNothingUp()
    {
        QFETCH(QString, what);
        QFETCH(QString, kind);
        const QString folder = path(QStringLiteral("odd-%1-%2").arg(what, kind));
        const QString photo = folder + QStringLiteral("/photo.jpg");
        QVERIFY(writeJpeg(photo, 400, 300));
        // A cache of its own, so that what is planted here does not disturb the entries the other
        // tests share.
        const auto cache = std::make_shared<ThumbnailCache>(folder + QStringLiteral("/thumbnails"));
        const QString book = folder + QStringLiteral("/verdicts.txt");
        // The photograph has to exist by now, because the key of its entry is made from the file.
        // Writing or touching it later would move the entry elsewhere and leave the odd file
        // beside the path.
        const QString odd = what == u"book" ? book : cache->entryPath(photo, 320, {});
        QVERIFY(QDir().mkpath(QFileInfo(odd).absolutePath()));
        // Opening a pipe for reading waits for a writer that does not come here, and reading
        // /dev/zero does not end. Code that opens either without looking at its type first would
        // hang the test.
        if (kind == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), odd));
        // The book is named only once the odd file is in its place, so that the first look at it
        // meets the pipe or the device.
        photo::keepVerdictsIn(book);

        ImportOptions options;
        options.thumbnails = cache;
        options.thumbnailEdge = 320;
        const ImportSummary summary = ImportJob::run({photo}, options, nullptr, {}, {});
        QCOMPARE(summary.imported, 1);
        QCOMPARE(cache->thumbnail(photo, 320, {}).size(), QSize(320, 240));
        QCOMPARE(photo::checkFile(photo), photo::FileCheck::Readable);
        // An empty path takes the book out of use again, so later tests do not go on with it. The
        // check that follows expects a regular file to stand where the pipe or the link was, for
        // the book as well as for the entry.
        photo::keepVerdictsIn({});
        QVERIFY(QFileInfo(odd).isFile() && !QFileInfo(odd).isSymLink());
    }

    // An entry larger than its edge is none the cache made: it is made
    // again, not decoded whole.
    void anEntryLargerThanItsEdgeIsMadeAgain()
    {
        const QString photo = path(QStringLiteral("cache/forged-entry.jpg"));
        QVERIFY(writeJpeg(photo, 400, 300));
        ThumbnailCache& cache = *m_cache;
        const QString entry = cache.entryPath(photo, 320, {});
        // As a bitmap this takes 4000 x 4000 x 4 = 64 million bytes, though the JPEG of one flat
        // colour is small. The entry's edge is 320, so the size in its header is enough to tell
        // that it does not belong.
        QImage huge(4000, 4000, QImage::Format_RGB32);
        huge.fill(Qt::red);
        QVERIFY(QDir().mkpath(QFileInfo(entry).absolutePath()));
        QVERIFY(huge.save(entry, "JPEG"));
        // stored only looks into the cache and renders nothing, so an empty image here means that
        // the entry itself was refused. The thumbnail asked for next is then made from the
        // photograph.
        QCOMPARE(cache.stored(photo, 320, {}), QImage());
        QCOMPARE(cache.thumbnail(photo, 320, {}).size(), QSize(320, 240));
        QCOMPARE(QImageReader(entry).size(), QSize(320, 240));
    }

    // Parts of entries a kill left are swept; those of a running process stay.
    void partsAKillLeftAreSwept()
    {
        const QString root = path(QStringLiteral("parts/thumbnails"));
        const ThumbnailCache cache(root);
        const QString photo = path(QStringLiteral("parts/photo.jpg"));
        QVERIFY(writeJpeg(photo, 400, 300));
        const QString entry = cache.entryPath(photo, 320, {});
        // Above any process id the kernel hands out.
        const QString left = entry + QStringLiteral(".%1-3.part").arg(0x7ffffff0);
        // The name of a part carries the id of the process writing it, here the test's own, which
        // is plainly running. This part must survive the sweep, while the one above belongs to no
        // process.
        const QString running =
            entry + QStringLiteral(".%1-4.part").arg(QCoreApplication::applicationPid());
        QVERIFY(test::writeFile(left, "half an entry"));
        QVERIFY(test::writeFile(running, "an entry being written"));
        // Makes a finished entry beside the two parts, so the sweep can be seen to leave whole
        // entries alone.
        QVERIFY(!cache.thumbnail(photo, 320, {}).isNull());
        cache.removeLeftoverParts();
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(QFileInfo::exists(running));
        QVERIFY(QFileInfo(entry).isFile());
    }

    void cacheRendersAgainOrNotAtAll()
    {
        const QString photo = path(QStringLiteral("cache/again.jpg"));
        QVERIFY(writeJpeg(photo, 400, 300));
        ThumbnailCache& cache = *m_cache;

        // A corrupt entry is rendered again and replaced.
        const QString entry = cache.entryPath(photo, 320, {});
        QVERIFY(test::writeFile(entry, "not a picture"));
        QCOMPARE(cache.thumbnail(photo, 320, {}).size(), QSize(320, 240));
        QCOMPARE(QImageReader(entry).size(), QSize(320, 240));

        // A missing or unreadable photograph gives nothing and stores nothing.
        const QString missing = path(QStringLiteral("cache/missing.jpg"));
        QVERIFY(cache.thumbnail(missing, 320, {}).isNull());
        QVERIFY(!QFileInfo::exists(cache.entryPath(missing, 320, {})));
        const QString broken = path(QStringLiteral("cache/broken.jpg"));
        QVERIFY(test::writeFile(broken, "plain text"));
        QVERIFY(cache.thumbnail(broken, 320, {}).isNull());
        QVERIFY(!QFileInfo::exists(cache.entryPath(broken, 320, {})));

        // A cache that cannot be written still hands out thumbnails.
        const QString blocked = path(QStringLiteral("cache/blocked"));
        QVERIFY(test::writeFile(blocked, "a file where the folder should be"));
        const ThumbnailCache unwritable(blocked);
        QCOMPARE(unwritable.thumbnail(photo, 320, {}).size(), QSize(320, 240));

        // A cache entry cut off by a full disk is not kept: it would read back as a broken
        // thumbnail.
        const QString full = withFileSizeLimit(1000, [&] {
            // No entry of edge 160 exists yet, so the picture has to be rendered and its entry
            // written while the limit of 1000 bytes holds. The answer names both outcomes at once:
            // the picture handed out and whether a file was left.
            const QImage handed = cache.thumbnail(photo, 160, {});
            return QStringLiteral("%1 %2").arg(
                handed.isNull() ? "null" : "image",
                QFileInfo::exists(cache.entryPath(photo, 160, {})) ? "stored" : "none");
        });
        QCOMPARE(full, QStringLiteral("image none"));

        // Transparency is stored as an opaque JPEG.
        QImage clear(200, 100, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        // The painter is a temporary that ends with this statement, so the image can be saved
        // right after. The left half becomes half-transparent red over the clear ground, which
        // gives the picture partial as well as full transparency.
        QPainter(&clear).fillRect(0, 0, 100, 100, QColor(255, 0, 0, 128));
        const QString png = path(QStringLiteral("cache/clear.png"));
        QVERIFY(clear.save(png));
        QVERIFY(!cache.thumbnail(png, 320, {}).isNull());
        QImageReader stored(cache.entryPath(png, 320, {}));
        // The suffix already says jpg, so the reader has to judge by the content for the format
        // check to mean something.
        stored.setDecideFormatFromContent(true);
        QCOMPARE(stored.format(), QByteArray("jpeg"));
        const QImage opaque = stored.read();
        // 200 x 100 fits within the edge of 320 and is stored as it is: small pictures are not
        // enlarged.
        QCOMPARE(opaque.size(), QSize(200, 100));
        QVERIFY(!opaque.hasAlphaChannel());
    }

    void editedThumbnailsLoadWhatTheCropNeeds_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<int>("side");
        // The side is the long side to which the photograph is loaded before its crop is taken.
        // Without a crop it is the edge plus one, 321. A crop to half in both directions doubles
        // the need, as in the last row: 320 / 0.5 + 1 = 641.
        QTest::newRow("uncropped") << 320 << QRectF(0, 0, 1, 1) << 321;
        // A narrow crop is not followed all the way: 320 / 0.1 + 1 would be 3201, and half of that
        // is expected. The thumbnail is then made from fewer pixels than its edge would ask for.
        QTest::newRow("tenth of the width") << 320 << QRectF(0.2, 0, 0.1, 1) << 1601;
        // At an edge of 2048 half the picture would need 4097 pixels and a third of it 6145. Both
        // stop at 4096, the upper bound that keeps a tight crop from loading a large photograph
        // whole.
        QTest::newRow("half at 2048") << 2048 << QRectF(0, 0, 0.5, 0.5) << 4096;
        QTest::newRow("third at 2048") << 2048 << QRectF(0, 0, 1.0 / 3, 1.0 / 3) << 4096;
        QTest::newRow("half at 320") << 320 << QRectF(0.25, 0.25, 0.5, 0.5) << 641;
    }

    void editedThumbnailsLoadWhatTheCropNeeds()
    {
        QFETCH(int, edge);
        QFETCH(QRectF, crop);
        QFETCH(int, side);
        DevelopSettings settings;
        settings.exposure = 0.5;
        settings.crop.rect = crop;
        QCOMPARE(ThumbnailCache::loadSide(edge, settings), side);
    }

    void editedThumbnailsAreDeveloped()
    {
        const QString photo = path(QStringLiteral("cache/develop.jpg"));
        QVERIFY(writeJpeg(photo, 1600, 1200));
        // render is called directly, without a cache object, so no stored entry can stand in for
        // the development being tested.
        const QImage plain = ThumbnailCache::render(photo, 320, {});
        const QImage brighter = ThumbnailCache::render(photo, 320, recipeBytes(1.0));
        QCOMPARE(plain.size(), QSize(320, 240));
        QCOMPARE(longSide(brighter), 320);
        // Twenty grey levels are far more than scaling and rounding can shift the mean, so passing
        // means that the recipe really was applied.
        QVERIFY(meanLightness(brighter) > meanLightness(plain) + 20);
        // The crop still fills the thumbnail.
        const QImage cropped =
            ThumbnailCache::render(photo, 320, recipeBytes(0.5, QRectF(0.25, 0.25, 0.5, 0.5)));
        // The crop leaves 800 x 600 of the 1600 x 1200 pixels, still more than the edge needs, so
        // the long side must be 320. A picture shrunk first and cropped afterwards would come out
        // at 160.
        QCOMPARE(longSide(cropped), 320);
        QVERIFY(
            ThumbnailCache::render(path(QStringLiteral("cache/none.jpg")), 320, recipeBytes(1.0))
                .isNull());
    }

    // However tight the crop and large the picture, developing one thumbnail
    // holds no more than its share of the source's pixels.
    void editedThumbnailsTakeLittleMemory()
    {
        REQUIRE_MEMORY_LIMITS();
        const QString photo = path(QStringLiteral("cache/square.jpg"));
        QVERIFY(writeJpeg(photo, 6000, 6000));
        const QByteArray recipe = recipeBytes(0.5, QRectF(0.25, 0.25, 0.5, 0.5));
#ifdef __GLIBC__
        // Threads share one heap: a heap of its own reserves 64 MB of
        // addresses for each, which the limit would count as memory.
        mallopt(M_ARENA_MAX, 1);
#endif
        QImage thumbnail;
        // The 4096 × 4096 source the crop asks for would take 201 MB in floats alone.
        QVERIFY(finishesInLittleMemory(
            [&] { thumbnail = ThumbnailCache::render(photo, 2048, recipe); }, 200));
        // The saving shows as a smaller thumbnail and not as a failure. The edge would allow 2048
        // x 2048, about 4.2 million pixels; 1448 x 1448 is about 2.1 million, half that area.
        QCOMPARE(thumbnail.size(), QSize(1448, 1448));
    }

    void clearStaysInsideTheCache()
    {
        const QString root = path(QStringLiteral("clear/thumbnails"));
        const ThumbnailCache cache(root);
        QVERIFY(QFileInfo(root).isDir());
        cache.clear();
        QCOMPARE(cache.diskUsageBytes(), 0);

        QVERIFY(test::writeFile(root + QStringLiteral("/ab/entry.jpg"), "12345"));
        QVERIFY(test::writeFile(root + QStringLiteral("/cd/ef/deep.jpg"), "123"));
        QVERIFY(test::writeFile(root + QStringLiteral("/loose.txt"), "1234567"));
        const QString outside = path(QStringLiteral("clear/precious"));
        QVERIFY(test::writeFile(outside + QStringLiteral("/photo.jpg"), "keep me"));
        QVERIFY(QFile::link(outside, root + QStringLiteral("/linked")));
        // 5 + 3 + 7 = 15 bytes, from the entry, the deeper one and the loose file. The photograph
        // behind the link has 7 bytes too, and they are not counted.
        QCOMPARE(cache.diskUsageBytes(), 15);

        cache.clear();
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/ab")));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/cd")));
        QCOMPARE(test::readFile(outside + QStringLiteral("/photo.jpg")), QByteArray("keep me"));
        // The seven bytes left are those of loose.txt. Clearing takes the two-letter folders that
        // entries live in and leaves a file lying directly in the root.
        QCOMPARE(cache.diskUsageBytes(), 7);

        // An empty root would be the working folder.
        const QString work = path(QStringLiteral("clear/work"));
        QVERIFY(test::writeFile(work + QStringLiteral("/sub/file.txt"), "x"));
        // The working folder belongs to the whole process, so it is put back right after the
        // clearing and before the last check, which could end the function.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        ThumbnailCache(QString()).clear();
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(QFileInfo::exists(work + QStringLiteral("/sub/file.txt")));
    }

    // --- Thumbnail provider ----------------------------------------------

    void addressesCarryPathAndRecipe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("recipe");
        QTest::newRow("plain") << QStringLiteral("plain.jpg") << QByteArray();
        QTest::newRow("spaces") << QStringLiteral("Summer trip 2023/beach day.jpg") << QByteArray();
        QTest::newRow("non-ASCII")
            << QStringLiteral("Fotos Übersee/café 写真 ø.jpg") << recipeBytes(1.0);
    }

    void addressesCarryPathAndRecipe()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, recipe);
        const QString photo = path(QStringLiteral("provider/") + name);
        QVERIFY(writeJpeg(photo, 800, 400));

        const QString url = ThumbnailProvider::urlFor(photo, recipe);
        QVERIFY(url.startsWith(QStringLiteral("image://thumb/")));
        const QString id = url.mid(14);
        // One slash separates the path from the recipe. A file path has slashes of its own, so it
        // must travel encoded, and an address without a recipe then holds none.
        QCOMPARE(id.count(QLatin1Char('/')), recipe.isEmpty() ? 0 : 1);
        // The encoding is the URL form of base64 without padding. Ordinary base64 uses "+", "/"
        // and "=", which mean something else in an address.
        QVERIFY(!id.contains(QLatin1Char('=')) && !id.contains(QLatin1Char('+')));
        // Without a path there is no address, even when there is a recipe, so an element bound to
        // it makes no request.
        QCOMPARE(ThumbnailProvider::urlFor(QString(), recipe), QString());

        // Served to an image element: the entry made is keyed by the path and
        // recipe exactly as they went in.
        std::unique_ptr<QObject> image = showImage(url, QSize(300, 200));
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), kReady, test::kWaitMs);
        // The request for 300 x 200 is answered with the entry of edge 320, and 800 x 400 fitted
        // into that is 320 x 160. The size asked for chooses the entry; the picture is not scaled
        // to it.
        QCOMPARE(QSize(image->property("implicitWidth").toInt(),
                       image->property("implicitHeight").toInt()),
                 QSize(320, 160));
        QVERIFY(QFileInfo::exists(m_cache->entryPath(photo, 320, recipe)));
        std::unique_ptr<QObject> large = showImage(url, QSize(1200, 900));
        QTRY_COMPARE_WITH_TIMEOUT(large->property("status").toInt(), kReady, test::kWaitMs);
        // 1200 x 900 leads to the edge 2048, but the photograph is only 800 pixels wide and is not
        // enlarged. Its entry is keyed by the edge of 2048 all the same.
        QCOMPARE(large->property("implicitWidth").toInt(), 800);
        QVERIFY(QFileInfo::exists(m_cache->entryPath(photo, 2048, recipe)));
    }

    // A recipe at its limits, 16 raster masks of a 1 MiB picture each, would
    // make one address of tens of megabytes, kept per cell, per image source
    // and in the pixmap cache's keys: it travels by its digest, and the
    // picture served is still the one its recipe makes. A small one stays as
    // it is.
    void largeRecipesTravelByTheirDigest()
    {
        const QString photo = path(QStringLiteral("provider/masked.jpg"));
        QVERIFY(writeJpeg(photo, 800, 400));
        DevelopSettings settings;
        settings.exposure = 0.5;
        for (qsizetype i = 0; i < recipe::kMaxMasks; ++i) {
            MaskLayer mask;
            mask.kind = QStringLiteral("raster");
            // Each mask is filled with another letter, so that no two of them are alike.
            mask.raster = QByteArray(recipe::kMaxPictureBytes, char('a' + i));
            settings.masks.append(mask);
        }
        const QByteArray large = settings.toBytes();
        // Makes sure first that a recipe exactly at the limits is still read back with all its
        // masks. If it were not, the rest would test some smaller recipe.
        QCOMPARE(DevelopSettings::fromBytes(large).masks.size(), recipe::kMaxMasks);
        // The same stamp goes into the address with the recipe and the one without, so the
        // difference in length below comes from the recipe alone.
        const QString stamp = QStringLiteral("1k.2m");
        const QString bare = ThumbnailProvider::urlFor(photo, {}, stamp);
        const QString url = ThumbnailProvider::urlFor(photo, large, stamp);
        // "~" and the 43 characters of a SHA-256 in base64url.
        QVERIFY2(url.size() <= bare.size() + 44,
                 qPrintable(QStringLiteral("%1 characters for a recipe of %2 bytes")
                                .arg(url.size())
                                .arg(large.size())));
        // The same input has to give the same address. Otherwise an element asking for it again
        // would see a new source and load the picture once more.
        QCOMPARE(ThumbnailProvider::urlFor(photo, large, stamp), url);

        const QByteArray small = recipeBytes(0.5);
        const QString plain = ThumbnailProvider::urlFor(photo, small);
        // Split at its slashes the address gives "image:", an empty part, "thumb", the path and
        // the recipe, so the recipe is part 4. It must decode to the very bytes that went in.
        QCOMPARE(QByteArray::fromBase64(plain.section(QLatin1Char('/'), 4, 4).toLatin1(),
                                        QByteArray::Base64UrlEncoding),
                 small);

        std::unique_ptr<QObject> image = showImage(url, QSize(300, 200));
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), kReady, test::kWaitMs);
        // The entry is keyed by the full recipe and not by its digest, so its existence shows that
        // the provider found the recipe again from the short address.
        QVERIFY(QFileInfo::exists(m_cache->entryPath(photo, 320, large)));
    }

    // A photograph that gives no thumbnail is not decoded again while it
    // keeps its size and time: a fault in the file would cost its decode at
    // every scroll.
    void failedThumbnailsAreRemembered()
    {
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        const QString photo = path(QStringLiteral("cache/failing.png"));
        // The rubbish has exactly the length of the PNG, so that the sound picture can later take
        // its place without changing the file's size.
        QVERIFY(test::writeFile(photo, QByteArray(png.size(), 'x')));
        ThumbnailCache& cache = *m_cache;
        QVERIFY(cache.thumbnail(photo, 320, {}).isNull());
        // Remembered: asked again, it is not decoded again.
        const quint64 walks = photo::dataWalks();
        QVERIFY(cache.thumbnail(photo, 320, {}).isNull());
        // The number of walks over file data has not moved, so the second request was answered
        // from the remembered failure. The null image alone would not show that.
        QCOMPARE(photo::dataWalks(), walks);
        QVERIFY(!cache.failure(photo, 320, {}).isEmpty());
        QVERIFY(!QFileInfo::exists(cache.entryPath(photo, 320, {})));
        // The same size and time, now with a picture written over it: another
        // file, decoded again.
        const QDateTime time = QFileInfo(photo).lastModified();
        QVERIFY(test::writeFile(photo, png));
        QFile file(photo);
        // Writing gave the file a new time, and here the old one is put back. Only the content now
        // tells the two apart, so a failure remembered by path, size and time alone would hide the
        // good picture.
        QVERIFY(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(time, QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(cache.thumbnail(photo, 320, {}).size(), QSize(120, 80));
    }

    // Entries are written unsynced: one a crash left empty or short is made
    // again, a cleared cache's folders come back as they are needed, and no
    // write leaves a part of itself behind.
    void thumbnailEntriesAreWholeOrMadeAgain_data()
    {
        QTest::addColumn<QString>("harm");
        QTest::newRow("none") << QString();
        QTest::newRow("entry left empty") << QStringLiteral("empty");
        QTest::newRow("entry cut short") << QStringLiteral("cut");
        QTest::newRow("cache cleared") << QStringLiteral("cleared");
    }

    void thumbnailEntriesAreWholeOrMadeAgain()
    {
        QFETCH(QString, harm);
        QImage picture(480, 320, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString photo = path(QStringLiteral("cache/whole.jpg"));
        QDir().mkpath(QFileInfo(photo).absolutePath());
        QVERIFY(picture.save(photo, "JPEG", 95));
        ThumbnailCache& cache = *m_cache;
        // 480 x 320 fitted into 320 gives 320 x 213, as 320 * 320 / 480 = 213.3.
        QCOMPARE(cache.thumbnail(photo, 320, {}).size(), QSize(320, 213));
        const QString entry = cache.entryPath(photo, 320, {});
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        // The row that cuts the entry keeps its first 60 bytes, so the entry must be clearly
        // longer than that for the cut to take something away.
        QVERIFY(bytes.size() > 100);
        if (harm == QLatin1String("empty")) QVERIFY(test::writeFile(entry, {}));
        if (harm == QLatin1String("cut")) QVERIFY(test::writeFile(entry, bytes.left(60)));
        if (harm == QLatin1String("cleared")) cache.clear();
        QCOMPARE(cache.thumbnail(photo, 320, {}).size(), QSize(320, 213));
        // A new cache object on the same root knows nothing the first one may have kept in memory.
        // Finding the picture through it shows that the entry on disk is whole again.
        QCOMPARE(ThumbnailCache(cache.root()).stored(photo, 320, {}).size(), QSize(320, 213));
        // The folder is shared with the entries of other files the tests made.
        const QStringList left =
            QDir(QFileInfo(entry).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        // Hidden files are listed as well, so a part would be seen even if its name began with a
        // dot.
        QVERIFY(left.contains(QFileInfo(entry).fileName()));
        QVERIFY2(left.filter(QStringLiteral(".part")).isEmpty(), qPrintable(left.join(u' ')));
    }

    // Transparency lies over white, as the engine shows it, both in the
    // thumbnail made and in the one read back from the cache.
    void transparentThumbnailsLieOverWhite_data()
    {
        QTest::addColumn<QByteArray>("png");
        QImage red(60, 40, QImage::Format_ARGB32);
        // Full transparency with red beneath: code that merely drops the alpha channel would show
        // red here instead of white.
        red.fill(QColor(255, 0, 0, 0));
        QByteArray clear;
        QBuffer buffer(&clear);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "PNG"));
        QTest::newRow("clear red") << clear;
        QByteArray rows;
        // Each row begins with a filter byte of 0, followed by a grey and an alpha byte for each
        // of the 60 pixels. All are zero, which makes clear black; dropping the alpha would turn
        // the picture black.
        for (int y = 0; y < 40; ++y)
            rows += QByteArray(1, '\0') + QByteArray(60 * 2, '\0');
        // PNG stores its numbers in four bytes with the highest first.
        const auto number = [](quint32 v) {
            char bytes[4];
            qToBigEndian<quint32>(v, bytes);
            return QByteArray(bytes, 4);
        };
        // The five bytes after width and height declare 8 bits to a sample and colour type 4, grey
        // with alpha; the zeros are the standard methods and no interlacing. qCompress puts a
        // four-byte length in front of the zlib stream that PNG has no place for, hence mid(4).
        QTest::newRow("clear grey and alpha")
            << QByteArrayLiteral("\x89PNG\r\n\x1a\n") +
                   test::pngChunk("IHDR",
                                  number(60) + number(40) + QByteArray("\x08\x04\x00\x00\x00", 5)) +
                   test::pngChunk("IDAT", qCompress(rows).mid(4)) + test::pngChunk("IEND", {});
    }
    void transparentThumbnailsLieOverWhite()
    {
        QFETCH(QByteArray, png);
        const QString photo = path(QStringLiteral("cache/%1.png").arg(QTest::currentDataTag()));
        QVERIFY(test::writeFile(photo, png));
        ThumbnailCache& cache = *m_cache;
        // The first call renders the picture and the second finds its entry, so the two images
        // cover both ways a thumbnail comes back.
        const QImage made = cache.thumbnail(photo, 320, {});
        const QImage stored = cache.thumbnail(photo, 320, {});
        QVERIFY(QFileInfo::exists(cache.entryPath(photo, 320, {})));
        for (const QImage& thumbnail : {made, stored}) {
            QCOMPARE(thumbnail.size(), QSize(60, 40));
            // A tolerance of five levels leaves room for the copy that went through JPEG, which
            // need not return pure white exactly.
            const QColor centre = thumbnail.pixelColor(30, 20);
            QVERIFY2(centre.red() >= 250 && centre.green() >= 250 && centre.blue() >= 250 &&
                         centre.alpha() == 255,
                     qPrintable(centre.name(QColor::HexArgb)));
        }
    }

    void missingOrBrokenFilesHaveNoPreview()
    {
        const QString broken = path(QStringLiteral("provider/broken.jpg"));
        QVERIFY(test::writeFile(broken, "no picture in here"));
        const QString gone = path(QStringLiteral("provider/gone.jpg"));
        QVERIFY(writeJpeg(gone));
        // The address is made while the photograph still exists and the file is removed only then,
        // as when a photograph disappears while a page still points to it.
        const QString goneUrl = ThumbnailProvider::urlFor(gone, {});
        QVERIFY(QFile::remove(gone));

        // Three kinds of failure: a file that is no picture, a file that has gone, and an id that
        // is no encoded path at all.
        for (const QString& url : {ThumbnailProvider::urlFor(broken, {}), goneUrl,
                                   QStringLiteral("image://thumb/!!!")}) {
            // Announced once for each address, because it swallows a single matching message. Qt
            // Test also fails the test if the message does not come, so this checks the warning as
            // well as hiding it.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("No preview available")));
            std::unique_ptr<QObject> image = showImage(url, QSize());
            QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), kError, test::kWaitMs);
        }
    }

    void requestedSizesMapToThreeEdges_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<int>("edge");
        // A default QSize is -1 x -1, as for an element that sets no sourceSize. It gets the
        // smallest edge.
        QTest::newRow("none") << QSize() << 320;
        QTest::newRow("320 x 200") << QSize(320, 200) << 320;
        // The longer side decides, and both limits belong to the smaller edge: 320 gives 320 and
        // 321 gives 640. In the same way 1000 still gives 640, less than was asked for, and 1001
        // gives 2048.
        QTest::newRow("321 x 100") << QSize(321, 100) << 640;
        QTest::newRow("1000 x 1000") << QSize(1000, 1000) << 640;
        QTest::newRow("1001 x 10") << QSize(1001, 10) << 2048;
    }

    void requestedSizesMapToThreeEdges()
    {
        QFETCH(QSize, requested);
        QFETCH(int, edge);
        QCOMPARE(ThumbnailProvider::edgeFor(requested), edge);
    }

    void poolLeavesTwoThreads_data()
    {
        QTest::addColumn<int>("processors");
        QTest::addColumn<int>("threads");
        // Two processors are left for other work, so 5 gives 3 and 8 gives 6. The result does not
        // fall below two threads, which is why 1 and 4 both give 2.
        QTest::newRow("1") << 1 << 2;
        QTest::newRow("4") << 4 << 2;
        QTest::newRow("5") << 5 << 3;
        QTest::newRow("8") << 8 << 6;
    }

    void poolLeavesTwoThreads()
    {
        QFETCH(int, processors);
        QFETCH(int, threads);
        QCOMPARE(ThumbnailProvider::poolThreadsFor(processors), threads);
    }

    // A response finishes on the thread that asked for it, never on a pool
    // thread: the engine may delete it there as soon as it has finished.
    void thumbnailsFinishOnTheThreadThatAsked_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("providerGoes");
        QTest::addColumn<QString>("error");
        QTest::newRow("made") << true << false << QString();
        QTest::newRow("no preview") << false << false << QStringLiteral("No preview available");
        QTest::newRow("the provider goes") << true << true << QString();
    }

    void thumbnailsFinishOnTheThreadThatAsked()
    {
        QFETCH(bool, present);
        QFETCH(bool, providerGoes);
        QFETCH(QString, error);
        const QString photo = path(QStringLiteral("ownthread/p.jpg"));
        QVERIFY(writeJpeg(photo, 64, 48));
        const QString url = ThumbnailProvider::urlFor(
            present ? photo : path(QStringLiteral("ownthread/no.jpg")), {});
        const QString id = url.mid(QStringLiteral("image://thumb/").size());
        auto provider = std::make_unique<ThumbnailProvider>(m_cache);
        constexpr int requests = 16;
        // Atomic because the lambda below may run on a pool thread, and that is exactly the fault
        // it would have to report.
        std::atomic<int> finished{0};
        std::atomic<int> elsewhere{0};
        std::vector<std::unique_ptr<QQuickImageResponse>> responses;
        for (int i = 0; i < requests; ++i) {
            // The caller owns the response, here as in the engine. Keeping it in the vector also
            // keeps it alive until the last signals have been counted.
            QQuickImageResponse* response = provider->requestImageResponse(id, QSize(100, 75));
            responses.emplace_back(response);
            // With a direct connection the lambda runs on whatever thread emits the signal. The
            // default would queue the call over to the response's own thread, and a signal sent
            // from a pool thread would look right.
            QObject::connect(
                response, &QQuickImageResponse::finished, response,
                [response, &finished, &elsewhere] {
                    if (QThread::currentThread() != response->thread()) ++elsewhere;
                    ++finished;
                },
                Qt::DirectConnection);
        }
        // The provider goes while its requests may still be under way. Each of the 16 responses
        // must finish nevertheless, since the engine would wait for that signal before it lets a
        // response go.
        if (providerGoes) provider.reset();
        QTRY_COMPARE_WITH_TIMEOUT(finished.load(), requests, 60000);
        QCOMPARE(elsewhere.load(), 0);
        // For the row in which the provider goes the error text is left open: a response may have
        // been answered before or may not, and only its finishing is required.
        if (!providerGoes)
            for (const auto& response : responses)
                QCOMPARE(response->errorString(), error);
    }

    // A reader's thread ends only once the thread that ends it is past its
    // post: Qt wakes the reader's dispatcher after the event is queued, and a
    // reader that had ended by then had deleted it.
    void aReaderEndsOnlyOnceItsLastPostIsDone()
    {
        const QString photo = path(QStringLiteral("readerend/p.jpg"));
        QVERIFY(writeJpeg(photo, 64, 48));
        auto engine = std::make_unique<QQmlEngine>();
        auto* thumbs = new ThumbnailProvider(m_cache);
        endImageLoadingBeforeEngineGoes(engine.get(), thumbs->stillAnswering());
        engine->addImageProvider(QStringLiteral("thumb"), thumbs);
        {
            // Loading one picture makes the engine start its reader thread, the one whose end is
            // watched below. The inner block ends first, so the element and the component are gone
            // before the engine.
            QQmlComponent component(engine.get());
            component.setData(QByteArrayLiteral("import QtQuick\nImage { asynchronous: true }"),
                              QUrl());
            std::unique_ptr<QObject> image(component.createWithInitialProperties(
                {{QStringLiteral("sourceSize"), QSize(60, 40)},
                 {QStringLiteral("source"), QUrl(ThumbnailProvider::urlFor(photo, {}))}}));
            QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), kReady, test::kWaitMs);
        }
        // Set by one hook and read by the other, which may run on different threads, hence atomic.
        std::atomic_bool holding{false};
        // Released as the reader ends or holds its end.
        QSemaphore moved;
        bool posted = false;
        bool endedWhilePosting = false;
        // The first hook is called with the reader once the event that ends it has been posted,
        // the second when the reader holds back its end. The first one deliberately widens the gap
        // between the queued event and the end of the post, so that a reader ending too early does
        // so here reliably and not once in many runs.
        setReaderEndHooks({[&](QThread* reader) {
                               posted = true;
                               // The reader takes its event meanwhile: it either ends or
                               // holds its end for this thread.
                               const QMetaObject::Connection ended = QObject::connect(
                                   reader, &QThread::finished, reader, [&] { moved.release(); },
                                   Qt::DirectConnection);
                               // Connect first, then ask: a reader that had ended before the
                               // connection was made will not signal again, and waiting for it
                               // would use up the whole time allowed.
                               if (!reader->isFinished()) moved.tryAcquire(1, test::kWaitMs);
                               QObject::disconnect(ended);
                               // The finished signal is sent shortly before a thread is really
                               // over. Waiting for a reader that is not holding its end makes the
                               // question that follows give a settled answer.
                               if (!holding) reader->wait(test::kWaitMs);
                               endedWhilePosting = reader->isFinished();
                               // What Qt's post does last, now safe.
                               if (!endedWhilePosting)
                                   QAbstractEventDispatcher::instance(reader)->wakeUp();
                           },
                           [&] {
                               holding = true;
                               moved.release();
                           }});
        // Destroying the engine ends its reader and so calls both hooks from within this
        // statement.
        engine.reset();
        // The hooks refer to local variables of this test by reference, so they are taken out
        // before the function ends.
        setReaderEndHooks({});
        // Had the hook not been called, endedWhilePosting would still be false and the test would
        // pass without having seen anything.
        QVERIFY(posted);
        QVERIFY2(!endedWhilePosting,
                 "the reader's thread ended while its last post was being made");
    }

    // Thumbnails finish while what asked for them goes: the images, their
    // addresses or the whole engine. Each round ends with the engine, while
    // its pool may still be answering; the program survives every one, and
    // the images still shown all get their pictures.
    void thumbnailsOutliveWhatAskedForThem_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::newRow("the engine goes") << QStringLiteral("engine");
        QTest::newRow("the images go") << QStringLiteral("images");
        QTest::newRow("the addresses change") << QStringLiteral("addresses");
    }

    void thumbnailsOutliveWhatAskedForThem()
    {
        QFETCH(QString, drop);
        QStringList urls;
        // Four photographs serve 240 images. The image's source takes them in turn, and its
        // sourceSize, 60 + index + shift, makes each request a different one.
        for (int i = 0; i < 4; ++i) {
            const QString photo = path(QStringLiteral("inflight/p%1.jpg").arg(i));
            QVERIFY(writeJpeg(photo, 64, 48));
            urls << ThumbnailProvider::urlFor(photo, {});
        }
        // Every image its own request: no two share an address and size.
        const QByteArray window = QByteArrayLiteral(R"(
            import QtQuick
            Window {
                id: window
                property var urls: []
                property int count: 240
                property int shift: 0
                function readyCount() {
                    let ready = 0;
                    for (let i = 0; i < images.count; ++i)
                        ready += images.itemAt(i).status === Image.Ready ? 1 : 0;
                    return ready;
                }
                width: 400; height: 200; visible: true
                Grid {
                    columns: 24
                    Repeater {
                        id: images
                        model: window.count
                        Image {
                            width: 16; height: 8
                            asynchronous: true
                            cache: false
                            source: window.urls[(index + window.shift) % window.urls.length]
                            sourceSize: Qt.size(60 + index + window.shift, 40)
                        }
                    }
                }
            })");
        // The images live inside the Repeater, which can be reached from QML, so a function there
        // does the counting. Its result comes back as a QVariant, the type QML functions return to
        // C++.
        const auto readyCount = [](QObject* root) {
            QVariant ready;
            QMetaObject::invokeMethod(root, "readyCount", Q_RETURN_ARG(QVariant, ready));
            return ready.toInt();
        };
        // Each round builds a fresh engine, provider and window, because what is looked for
        // depends on timing and one round could miss it.
        for (int round = 0; round < 12; ++round) {
            auto engine = std::make_unique<QQmlApplicationEngine>();
            auto* thumbs = new ThumbnailProvider(m_cache);
            endImageLoadingBeforeEngineGoes(engine.get(), thumbs->stillAnswering());
            engine->addImageProvider(QStringLiteral("thumb"), thumbs);
            engine->setInitialProperties({{QStringLiteral("urls"), urls}});
            engine->loadData(window);
            QCOMPARE(engine->rootObjects().size(), 1);
            QObject* root = engine->rootObjects().constFirst();
            // One picture being ready shows that answers have begun to arrive, while others may
            // still be in the pool. That is the moment to take something away.
            QTRY_VERIFY_WITH_TIMEOUT(readyCount(root) > 0, 60000);
            if (drop == QLatin1String("images")) {
                // A count of 0 destroys the images together with their open requests. The shift
                // changes while none exist, so the 240 that follow ask for other sizes than the
                // ones dropped and cannot simply take over the old answers.
                root->setProperty("count", 0);
                root->setProperty("shift", 1000);
                root->setProperty("count", 240);
            } else if (drop == QLatin1String("addresses")) {
                // Both source and sourceSize depend on the shift, so each living image drops its
                // request and makes another. The first one goes from 60 x 40 to 1060 x 40, which
                // also moves it from the edge 320 to 2048.
                root->setProperty("shift", 1000);
            }
            // Where the window stays, losing a request must not leave an image waiting: all 240
            // have to become ready. In the engine row nothing is waited for, so that the engine
            // goes in the middle of the work.
            if (drop != QLatin1String("engine"))
                QTRY_COMPARE_WITH_TIMEOUT(readyCount(root), 240, 60000);
            engine.reset();
        }
    }

    // --- Scanning, probing and managed copies ----------------------------

    void expansionFindsPhotoFiles()
    {
        const QString root = path(QStringLiteral("scan/Trip"));
        QVERIFY(writeJpeg(root + QStringLiteral("/a.jpg")));
        QVERIFY(test::writeFile(root + QStringLiteral("/notes.txt"), "notes"));
        QVERIFY(writeJpeg(root + QStringLiteral("/sub/IMG_10.jpg")));
        QVERIFY(writeJpeg(root + QStringLiteral("/sub/IMG_2.jpg")));
        // A folder of managed copies inside the tree being scanned. It must not be walked, or the
        // copies would be imported as photographs again; c.jpg is found below only because it is
        // also given by name.
        QVERIFY(writeJpeg(root + QStringLiteral("/Trip.assets/c.jpg")));
        QVERIFY(writeJpeg(root + QStringLiteral("/Trip.assets/deeper/d.jpg")));
        QVERIFY(writeJpeg(root + QStringLiteral("/.photo.jpg")));
        QVERIFY(writeJpeg(root + QStringLiteral("/.hidden/e.jpg")));
        const QString elsewhere = path(QStringLiteral("scan/elsewhere"));
        QVERIFY(writeJpeg(elsewhere + QStringLiteral("/far.jpg")));
        QVERIFY(writeJpeg(elsewhere + QStringLiteral("/single.jpg")));
        QVERIFY(QFile::link(elsewhere, root + QStringLiteral("/linked folder")));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/single.jpg"),
                            root + QStringLiteral("/sub/link.jpg")));

        // Besides the folder itself the list holds a file that the folder already contains, a path
        // that does not exist, a hidden file, and a copy inside the assets folder.
        const scanner::Expansion found = scanner::expandPaths(
            {root, root + QStringLiteral("/a.jpg"), path(QStringLiteral("scan/nothing-here")),
             root + QStringLiteral("/.photo.jpg"), root + QStringLiteral("/Trip.assets/c.jpg")});
        // Names are sorted by the value of their numbers, so IMG_2 comes before IMG_10. a.jpg was
        // reachable twice and is listed once. The link to a single file is taken under its own
        // name, while the linked folder is not entered. The hidden file stays out even when it is
        // named.
        QCOMPARE(found.files, QStringList({root + QStringLiteral("/a.jpg"),
                                           root + QStringLiteral("/sub/IMG_2.jpg"),
                                           root + QStringLiteral("/sub/IMG_10.jpg"),
                                           root + QStringLiteral("/sub/link.jpg"),
                                           root + QStringLiteral("/Trip.assets/c.jpg")}));
        // Only notes.txt is counted. The hidden file and the path that does not exist do not add
        // to the number.
        QCOMPARE(found.unsupported, 1);

        // Set before the call, so the scan has to look at the flag before it lists the first file.
        std::atomic_bool cancel{true};
        const scanner::Expansion none = scanner::expandPaths({root}, &cancel);
        QVERIFY(none.files.isEmpty());
        QCOMPARE(none.unsupported, 0);
    }

    void probeReadsSizeAndFactsWithoutDecoding()
    {
        // The suffix is in capitals on purpose: the file name has to be kept as it is written,
        // while the format is recorded as "jpg".
        const QString turned = path(QStringLiteral("probe/Turned.JPG"));
        QVERIFY(writeJpeg(turned, 400, 300));
        QVERIFY(test::setExifTags(turned,
                                  {{QStringLiteral("Exif.Image.Orientation"), QStringLiteral("6")},
                                   {QStringLiteral("Exif.Image.Make"), QStringLiteral("Brevo")}}));
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const Result<PhotoAsset> probed = scanner::probe(turned);
        QVERIFY2(probed.ok(), qPrintable(probed.status.message));
        const PhotoAsset& photo = *probed.value;
        // Orientation 6 stands for a quarter turn, so the 400 x 300 pixels stored are shown, and
        // recorded, as 300 x 400.
        QCOMPARE(photo.width, 300);
        QCOMPARE(photo.height, 400);
        QCOMPARE(photo.sourcePath, QFileInfo(turned).absoluteFilePath());
        QCOMPARE(photo.fileName, QStringLiteral("Turned.JPG"));
        QCOMPARE(photo.format, QStringLiteral("jpg"));
        QCOMPARE(photo.kind, PhotoKind::Raster);
        QCOMPARE(photo.storageMode, StorageMode::Referenced);
        QCOMPARE(photo.fileSize, QFileInfo(turned).size());
        QCOMPARE(photo.fileMtime.timeSpec(), Qt::UTC);
        QCOMPARE(photo.fileMtime, QFileInfo(turned).lastModified().toUTC());
        QVERIFY(photo.importedAt >= before);
        QVERIFY(photo.hasMetadata);
        QCOMPARE(photo.metadata.orientation, 6);
        QCOMPARE(photo.metadata.cameraMake, QStringLiteral("Brevo"));
        // The id is a valid UUID but is written without the braces that QUuid adds by default.
        QCOMPARE(QUuid::fromString(photo.id).isNull(), false);
        QVERIFY(!photo.id.startsWith(QLatin1Char('{')));
        // Each probe hands out a new id. It names the record and not the file, so the same
        // photograph can be probed twice without the two records clashing.
        QVERIFY(scanner::probe(turned).value->id != photo.id);

        // A RAW file takes its size from the facts, turned as displayed.
        const QString raw = path(QStringLiteral("probe/shot.dng"));
        test::DngShot shot;
        // Orientation 8 is a quarter turn the other way, so the 64 x 40 sensor picture is recorded
        // as 40 x 64.
        shot.orientation = 8;
        QVERIFY(test::writeDng(raw, drawnPicture(64, 40), shot));
        const Result<PhotoAsset> rawPhoto = scanner::probe(raw);
        QVERIFY2(rawPhoto.ok(), qPrintable(rawPhoto.status.message));
        QCOMPARE(rawPhoto.value->kind, PhotoKind::Raw);
        QCOMPARE(QSize(rawPhoto.value->width, rawPhoto.value->height), QSize(40, 64));
        QCOMPARE(rawPhoto.value->metadata.cameraMake, QStringLiteral("Brevo"));

        // The picture data after the end (a phone's motion video) does not matter.
        const QString motion = path(QStringLiteral("probe/motion.jpg"));
        QVERIFY(writeJpeg(motion, 200, 100));
        QFile tail(motion);
        QVERIFY(tail.open(QIODevice::Append));
        tail.write(QByteArray(5000, '\x5a'));
        tail.close();
        QVERIFY(scanner::probe(motion).ok());
    }

    void probeRefusesWhatCannotBeShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder")
            << QStringLiteral("folder.jpg")
            << QStringLiteral("folder.jpg: not a photograph file (a folder, pipe or device)");
        QTest::newRow("missing") << QStringLiteral("missing.jpg")
                                 << QStringLiteral("missing.jpg: file not found");
        QTest::newRow("unsupported")
            << QStringLiteral("notes.txt") << QStringLiteral("notes.txt: unsupported format");
        QTest::newRow("text as jpg")
            << QStringLiteral("x.jpg") << QStringLiteral("x.jpg: not a readable image (");
        QTest::newRow("truncated")
            << QStringLiteral("cut.jpg") << QStringLiteral("cut.jpg: not a readable image (");
        QTest::newRow("header only")
            << QStringLiteral("header.jpg") << QStringLiteral("header.jpg: not a readable image");
        QTest::newRow("not a RAW")
            << QStringLiteral("fake.nef") << QStringLiteral("fake.nef: not a readable image (");
        QTest::newRow("no picture data")
            << QStringLiteral("frame.jpg") << QStringLiteral("frame.jpg: not a readable image (");
        QTest::newRow("no picture data, then the end")
            << QStringLiteral("frame-end.jpg")
            << QStringLiteral("frame-end.jpg: not a readable image (");
    }

    void probeRefusesWhatCannotBeShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        const QString folder = path(QStringLiteral("refuse"));
        // The folder bears the name of a photograph, so that it is its type and not its suffix
        // that gets it refused.
        QDir().mkpath(folder + QStringLiteral("/folder.jpg"));
        test::writeFile(folder + QStringLiteral("/notes.txt"), "notes");
        test::writeFile(folder + QStringLiteral("/x.jpg"), "I am a text file.");
        test::writeFile(folder + QStringLiteral("/fake.nef"), "I am a text file too.");
        QVERIFY(writeJpeg(folder + QStringLiteral("/whole.jpg"), 600, 400));
        const QByteArray whole = test::readFile(folder + QStringLiteral("/whole.jpg"));
        // Sixty per cent of the bytes keep the whole header, so the size can be read as before and
        // only the scan data runs out.
        test::writeFile(folder + QStringLiteral("/cut.jpg"), whole.left(whole.size() * 6 / 10));
        // Forty bytes end before the frame header, so there is not even a size to be read.
        test::writeFile(folder + QStringLiteral("/header.jpg"), whole.left(40));
        const QByteArray frame = jpegWithoutScan(whole);
        QVERIFY(!frame.isEmpty());
        test::writeFile(folder + QStringLiteral("/frame.jpg"), frame);
        // The end marker is put right behind the frame header. A check that only looks for a
        // proper end of the file would take this one.
        test::writeFile(folder + QStringLiteral("/frame-end.jpg"),
                        frame + QByteArrayLiteral("\xFF\xD9"));

        const Result<PhotoAsset> probed = scanner::probe(folder + QLatin1Char('/') + name);
        QVERIFY(!probed.ok());
        QVERIFY(!probed.value);
        QVERIFY2(probed.status.message.startsWith(message), qPrintable(probed.status.message));
        // A message that ends in an open bracket is followed by a reason whose wording is left
        // open here. It has to be there and the bracket has to be closed: the length must exceed
        // the prefix by at least two characters.
        if (message.endsWith(QLatin1Char('(')))
            QVERIFY2(probed.status.message.size() > message.size() + 1 &&
                         probed.status.message.endsWith(QLatin1Char(')')),
                     qPrintable(probed.status.message));
    }

    void tiffsMustHoldTheirPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        // One byte to a pixel makes 30 x 20 = 600 bytes, which is both what the directory declares
        // and what the file holds.
        QTest::newRow("whole strip") << greyTiff(30, 20, 600, 600) << true;
        QTest::newRow("written by Qt") << writtenTiff(0) << true;
        QTest::newRow("written by Qt, compressed") << writtenTiff(1) << true;
        // 3000 x 2000 grey pixels need 6 000 000 bytes. The strip declares 64 and the file has
        // those 64, so nothing reaches past the end; only comparing the strip with the pixels
        // shows that the picture is missing.
        QTest::newRow("far less data than pixels") << greyTiff(3000, 2000, 64, 64) << false;
        // Here the declared 600 bytes match the picture, but only 100 of them are in the file, so
        // the strip reaches past its end.
        QTest::newRow("strip past the end") << greyTiff(30, 20, 600, 100) << false;
    }

    void tiffsMustHoldTheirPicture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        const QString file = path(QStringLiteral("tiff/%1.tif").arg(QTest::currentDataTag()));
        QVERIFY(test::writeFile(file, bytes));
        // Qt reads a valid size from the short files too, so a size alone is no proof that the
        // picture is there.
        QVERIFY(QImageReader(file).size().isValid());
        const Result<PhotoAsset> probed = scanner::probe(file);
        QCOMPARE(probed.ok(), whole);
        if (!whole)
            QCOMPARE(probed.status.message,
                     QStringLiteral("%1: not a readable image (the file ends before the picture "
                                    "does)")
                         .arg(QFileInfo(file).fileName()));
    }

    // A compressed strip that cannot inflate to what the header declares, or
    // RAW data that cannot be what its header declares, is refused at import,
    // the first rows or the stream's header read and nothing more.
    void compressedDataMustDecode_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray noise = test::noise(2048);
        const QString tooShort =
            QStringLiteral("its compressed data is far too short for its size");
        const QString undecodable = QStringLiteral("its picture data cannot be decoded");
        const QString tif = QStringLiteral("tif");
        // 16000 x 16000 pixels of three bytes are 768 million bytes. Deflate shrinks data to about
        // one thousandth at best, so 2048 bytes can give some 2 million, and the length alone is
        // enough to refuse the file.
        QTest::newRow("deflate, 2 KB for 16000 x 16000")
            << tif << test::stripTiff({16000, 16000}, 3, 8, noise) << tooShort;
        // PackBits makes at most 128 bytes out of two. 2048 bytes can therefore give 131 072, and
        // 4000 x 3000 grey pixels need 12 million.
        QTest::newRow("PackBits, 2 KB for 4000 x 3000")
            << tif << test::stripTiff({4000, 3000}, 1, 32773, noise) << tooShort;
        // 600 x 400 x 3 = 720 000 bytes out of 2048 is a ratio of about 352, which deflate can
        // reach. The length says nothing against this file, so it is the decoding of the data that
        // has to fail.
        QTest::newRow("deflate of garbage")
            << tif << test::stripTiff({600, 400}, 3, 8, noise) << undecodable;
        QByteArray rows(600 * 400 * 3, '\x40');
        // qCompress writes the length in front of the zlib stream, and a TIFF strip holds the
        // stream alone, so the first four bytes are dropped.
        QTest::newRow("deflate of a picture")
            << tif << test::stripTiff({600, 400}, 3, 8, qCompress(rows).mid(4)) << QString();
        const QString bmp = QStringLiteral("bmp");
        QTest::newRow("BMP of 4 KB for 16000 x 16000")
            << bmp << test::bmpFile({16000, 16000}, 24, 0, test::noise(4096)) << tooShort;
        QTest::newRow("RLE BMP of 2 bytes for 16000 x 16000")
            << bmp << test::bmpFile({16000, 16000}, 8, 1, QByteArrayLiteral("\x00\x01"))
            << tooShort;
        QByteArray written;
        QBuffer buffer(&written);
        buffer.open(QIODevice::WriteOnly);
        drawnPicture(90, 60).save(&buffer, "BMP");
        QTest::newRow("BMP written by Qt") << bmp << written << QString();
        // A flat grey picture in runs of 255 pixels, each row ended.
        QByteArray runs;
        // Each row holds two runs of 255 pixels of value 0x80, together the 510 of the width, and
        // then 00 00 to end the line. The 00 01 added below ends the bitmap.
        for (int y = 0; y < 300; ++y)
            runs += QByteArrayLiteral("\xFF\x80\xFF\x80\x00\x00");
        QTest::newRow("RLE BMP of a flat picture")
            << bmp << test::bmpFile({510, 300}, 8, 1, runs + QByteArrayLiteral("\x00\x01"))
            << QString();
        const QString dng = QStringLiteral("dng");
        test::DngShot lossless;
        lossless.losslessJpeg = true;
        const QByteArray sound = dngBytes(lossless);
        QTest::newRow("lossless-JPEG DNG") << dng << sound << QString();
        QByteArray dense = sound;
        // 256 and 257 are the TIFF tags for width and height. Only these two numbers change, so
        // the stream still codes the small picture it was written with.
        QVERIFY(test::setTiffValue(dense, 0, 256, 6000) && test::setTiffValue(dense, 0, 257, 4000));
        QTest::newRow("lossless-JPEG DNG of 6 KB for 6000 x 4000") << dng << dense << tooShort;
        QByteArray garbage = sound;
        // Tag 273 holds the offset at which the picture data begins. Writing noise over its first
        // 64 bytes destroys the stream's own header, while the directory still describes it
        // correctly.
        const quint32 stream = test::tiffValue(garbage, 0, 273);
        garbage.replace(stream, 64, test::noise(64));
        QTest::newRow("lossless-JPEG DNG of garbage") << dng << garbage << undecodable;
        QByteArray half = sound;
        // The stream codes the 48 rows of the small DNG, and the directory now declares 96. The
        // mismatch is far too small for the length to give it away.
        QVERIFY(test::setTiffValue(half, 0, 257, 96));
        QTest::newRow("lossless-JPEG DNG filling half its picture") << dng << half << undecodable;
        // The two pairs give the compression numbers a DNG uses for lossy JPEG and for deflate.
        // Neither kind of data is written here: the noise merely is declared to be one or the
        // other.
        for (const auto& [kind, compression] :
             {std::pair{"lossy", 34892u}, std::pair{"deflate", 8u}}) {
            QByteArray tiles = sound;
            const QByteArray noise = test::noise(262144);
            const quint32 end = quint32(tiles.size());
            tiles += noise;
            // The noise added at the end becomes the picture data: 273 is set to where it begins,
            // 279 to its length and 259 to the compression. For 4096 x 4096 pixels its 262 144
            // bytes leave 64 pixels to a byte, so the expected refusal comes from the decoding and
            // not from the length.
            QVERIFY(test::setTiffValue(tiles, 0, 273, end) &&
                    test::setTiffValue(tiles, 0, 279, quint32(noise.size())) &&
                    test::setTiffValue(tiles, 0, 256, 4096) &&
                    test::setTiffValue(tiles, 0, 257, 4096) &&
                    test::setTiffValue(tiles, 0, 259, compression));
            QTest::addRow("%s DNG of garbage", kind) << dng << tiles << undecodable;
        }
    }
    void compressedDataMustDecode()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString file =
            path(QStringLiteral("compressed/%1.%2").arg(QTest::currentDataTag(), suffix));
        QVERIFY(test::writeFile(file, bytes));
        const Result<PhotoAsset> probed = scanner::probe(file);
        // A photograph that is taken leaves the message empty, so a single comparison covers both
        // kinds of row.
        QCOMPARE(probed.status.message, reason.isEmpty()
                                            ? QString()
                                            : QStringLiteral("%1: not a readable image (%2)")
                                                  .arg(QFileInfo(file).fileName(), reason));
        QCOMPARE(probed.ok(), reason.isEmpty());
    }

    // A file whose header declares a picture its data cannot give is refused
    // at every door it can come in by, before the size it declares is
    // reserved: held to a little memory, each door answers as for a file
    // that does not decode.
    void forgedFilesAreRefusedAtEveryDoor_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // At four bytes to a pixel this size would take 1024 million bytes. A door that reserves
        // what the header declares cannot stay within the 96 given to the memory limit in the
        // test.
        const QSize huge(16000, 16000);
        // Several names disagree with the content, such as a BMP called IMG_0001.jpg. The refusal
        // has to follow from what the file holds, as a reader that judges by the content would
        // decode it in spite of its name.
        QList<std::tuple<const char*, QString, QByteArray>> files{
            {"OS/2 BMP", QStringLiteral("os2.bmp"), test::os2BmpFile(huge, 24, test::noise(64))},
            {"OS/2 BMP of 8 bits", QStringLiteral("os2-8.bmp"),
             test::os2BmpFile(huge, 8, test::noise(64))},
            {"OS/2 BMP named as a JPEG", QStringLiteral("IMG_0001.jpg"),
             test::os2BmpFile(huge, 24, test::noise(64))},
            {"BMP holding JPEG data", QStringLiteral("jpegdata.bmp"),
             test::bmpFile({640, 480}, 24, 4, jpegDeclaring({640, 480}))},
            {"BMP holding PNG data", QStringLiteral("pngdata.bmp"),
             test::bmpFile({640, 480}, 24, 5, pngClaiming({640, 480}))},
            {"PNG of a few bytes", QStringLiteral("small.png"), pngClaiming(huge)},
            {"JPEG of 2 KB", QStringLiteral("small.jpg"), jpegDeclaring(huge)},
            {"JPEG of 520 KB random data", QStringLiteral("random.jpg"),
             jpegDeclaring(huge, test::noise(520000))},
        };
        // Progressive JPEGs, whose first scan gives the DC coefficients: of
        // garbage, and of random data declaring 16000 x 16000.
        QByteArray garbage = test::libjpegFile(drawnPicture(640, 480));
        // The noise takes exactly the room of the first scan's data, so the markers and the scans
        // behind it stay where they were and the file still looks well formed.
        const test::JpegScan dcScan = test::jpegScan(garbage, 0);
        garbage.replace(dcScan.data, dcScan.end - dcScan.data,
                        test::noise(dcScan.end - dcScan.data));
        files.append({"progressive JPEG whose first scan is garbage", QStringLiteral("garbage.jpg"),
                      garbage});
        QByteArray random = test::libjpegFile(drawnPicture(64, 48));
        const test::JpegScan smallScan = test::jpegScan(random, 0);
        // Here the data grows to 520 000 bytes, so the length alone does not rule out the size
        // that is declared next.
        random.replace(smallScan.data, smallScan.end - smallScan.data, test::noise(520000));
        const qsizetype frame = random.indexOf("\xFF\xC2");
        // FF C2 marks the frame header of a progressive JPEG. Two bytes of marker, two of length
        // and one of precision put the height at 5 and the width at 7, both in two big-endian
        // bytes.
        qToBigEndian<quint16>(quint16(huge.height()), random.data() + frame + 5);
        qToBigEndian<quint16>(quint16(huge.width()), random.data() + frame + 7);
        files.append(
            {"progressive JPEG of 520 KB random data", QStringLiteral("progressive.jpg"), random});
        QByteArray webp;
        QBuffer buffer(&webp);
        buffer.open(QIODevice::WriteOnly);
        // Qt writes WebP only where its plugin is installed. Without it there is no such row,
        // instead of one that fails for want of a file.
        if (drawnPicture(90, 60).save(&buffer, "WEBP"))
            files.append({"WebP named as a JPEG", QStringLiteral("webp.jpg"), webp});
        for (const auto& [kind, bytes] : test::forgedHeics())
            files.append({kind, QStringLiteral("forged.heic"), bytes});
        for (const char* door : {"import", "file check", "thumbnail", "edited thumbnail",
                                 "editor load", "export load"})
            for (const auto& [kind, name, bytes] : files)
                QTest::addRow("%s, %s", door, kind) << QString::fromLatin1(door) << name << bytes;
    }
    void forgedFilesAreRefusedAtEveryDoor()
    {
        REQUIRE_MEMORY_LIMITS();
        QFETCH(QString, door);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("doors/%1/%2").arg(rowFolder(), name));
        QVERIFY(test::writeFile(file, bytes));
        const QByteArray recipe =
            door == QLatin1String("edited thumbnail") ? recipeBytes(0.5) : QByteArray();
        // Nor is the image reader ever asked for the size the header declares.
        QImageReader::setAllocationLimit(64);
        // When a picture would take more than the 64 megabytes set above, Qt's reader refuses it
        // with a warning. Such a refusal would look like a correct answer here, so the warning
        // itself is made to fail the row.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("allocation limit")));
        QString answer;
        // Only the call to the door runs under the memory limit. The answer is kept as text and
        // judged afterwards, when there is memory again for the test's own work.
        const bool kept = finishesInLittleMemory(
            [&] {
                if (door == QLatin1String("import")) {
                    answer = scanner::probe(file).status.message;
                } else if (door == QLatin1String("file check")) {
                    answer = photo::checkFile(file) == photo::FileCheck::Unreadable
                                 ? QStringLiteral("Unreadable")
                                 : QStringLiteral("Readable");
                } else if (door.endsWith(QLatin1String("thumbnail"))) {
                    // chopped(4) takes ".jpg" off the entry's path, so the mark lies beside the
                    // place of the entry under the same name with another ending. "marked"
                    // requires both that there is no picture and that the mark exists.
                    const QImage made = m_cache->thumbnail(file, 320, recipe);
                    // A file that cannot be decoded is remembered so.
                    const QString mark = m_cache->entryPath(file, 320, recipe).chopped(4) +
                                         QStringLiteral(".failed");
                    answer = made.isNull() && QFileInfo::exists(mark) ? QStringLiteral("marked")
                                                                      : QStringLiteral("made");
                } else {
                    const Result<ImageBuffer> loaded =
                        photo::load(file, door == QLatin1String("editor load") ? 2048 : 0);
                    answer = loaded.ok() ? QStringLiteral("loaded") : loaded.status.message;
                }
            },
            96);
        // The program's own settings for reading pictures are put back before the checks, because
        // a failing check ends the function and later rows and tests would run with the limit of
        // 64.
        formats::configureImageIo();
        QVERIFY(kept);
        if (door == QLatin1String("import"))
            QVERIFY2(answer.startsWith(name + QStringLiteral(": not a readable image (")),
                     qPrintable(answer));
        else if (door == QLatin1String("file check"))
            QCOMPARE(answer, QStringLiteral("Unreadable"));
        else if (door.endsWith(QLatin1String("thumbnail")))
            QCOMPARE(answer, QStringLiteral("marked"));
        else
            QCOMPARE(answer, QStringLiteral("The image could not be decoded."));
    }

    // A photograph cut short after import (an interrupted copy or sync, a
    // card read error) keeps the header its size is read from: every door
    // that took the whole file now gives the one verdict import gives, and
    // none shows the picture with what is missing filled in.
    void cutFilesAreRefusedAtEveryDoor_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("whole");
        // The fraction of the bytes that is left after the cut.
        QTest::addColumn<double>("kept");
        const QByteArray baseline = jpegOf(drawnPicture(1680, 1050), 90);
        const QByteArray progressive = test::libjpegFile(drawnPicture(1600, 1200));
        QByteArray png;
        QBuffer pngBuffer(&png);
        pngBuffer.open(QIODevice::WriteOnly);
        drawnPicture(600, 400).save(&pngBuffer, "PNG");
        const QImage rows = drawnPicture(600, 400).convertToFormat(QImage::Format_RGB888);
        const QByteArray strip = stripOf(rows);
        test::DngShot plain;
        // With the directory at the end a cut would take it away, and the file would be refused
        // for having none. In front it survives, so the only thing wrong with the file is the
        // missing picture data.
        plain.directoryFirst = true;
        test::DngShot lossless = plain;
        lossless.losslessJpeg = true;
        const QList<std::tuple<const char*, QString, QByteArray, double>> files{
            {"baseline JPEG", QStringLiteral("cut.jpg"), baseline, 0.7},
            {"progressive JPEG at 30%", QStringLiteral("cut.jpg"), progressive, 0.3},
            {"progressive JPEG at 60%", QStringLiteral("cut.jpg"), progressive, 0.6},
            {"PNG", QStringLiteral("cut.png"), png, 0.7},
            {"TIFF, directory first", QStringLiteral("cut.tif"),
             test::stripTiff(rows.size(), 3, 1, strip), 0.7},
            {"HEIC", QStringLiteral("cut.heic"), test::heicFile(drawnPicture(640, 480)), 0.7},
            {"DNG", QStringLiteral("cut.dng"), dngBytes(plain), 0.7},
            {"lossless-JPEG DNG", QStringLiteral("cut.dng"), dngBytes(lossless), 0.7},
        };
        for (const char* door : {"import", "file check", "thumbnail", "edited thumbnail",
                                 "editor load", "export load"})
            for (const auto& [kind, name, bytes, kept] : files)
                QTest::addRow("%s, %s", door, kind)
                    << QString::fromLatin1(door) << name << bytes << kept;
    }
    void cutFilesAreRefusedAtEveryDoor()
    {
        QFETCH(QString, door);
        QFETCH(QString, name);
        QFETCH(QByteArray, whole);
        QFETCH(double, kept);
        if (whole.isEmpty()) BREVO_SKIP("heif-enc cannot be started");
        const QString file = path(QStringLiteral("cut/%1/%2").arg(rowFolder(), name));
        // Taken whole, as on import; then the same file cut.
        QVERIFY(test::writeFile(file, whole));
        // The whole file must be taken first, or the refusal below could have another cause. It
        // also puts a good thumbnail into the cache, which must not be served for the cut file
        // afterwards.
        QCOMPARE(answerAt(door, file), QStringLiteral("taken"));
        // A file of 1000 bytes with a kept share of 0.7 is left with its first 700. It is written
        // to the same path, as when a copy replaces the file that was imported.
        QVERIFY(test::writeFile(file, whole.left(qsizetype(whole.size() * kept))));
        const QString cut = answerAt(door, file);
        if (door == QLatin1String("import"))
            QCOMPARE(cut, QStringLiteral("%1: not a readable image (the file ends before the "
                                         "picture does)")
                              .arg(name));
        else if (door == QLatin1String("file check"))
            QCOMPARE(cut, QStringLiteral("Unreadable"));
        else if (door.endsWith(QLatin1String("thumbnail")))
            QCOMPARE(cut, QStringLiteral("none"));
        else
            QCOMPARE(cut, QStringLiteral("refused"));
    }

    // A photograph damaged inside its length keeps its header and its end:
    // a bad block or a sync tool writing pieces out of order zeroes a stretch
    // of it, a file whose size was set before its data ends in zeros, a cut
    // one can have its end marker put back. Decoders warn and fill what they
    // cannot decode with grey or green; every door gives the one verdict
    // import gives. Stored samples are pixels, whatever they hold.
    void damagedFilesAreRefusedAtEveryDoor_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<bool>("refused");
        const QByteArray baseline = jpegOf(drawnPicture(1680, 1050), 90);
        const QByteArray progressive = test::libjpegFile(drawnPicture(1600, 1200));
        const QImage rows = drawnPicture(600, 400).convertToFormat(QImage::Format_RGB888);
        QByteArray lzw;
        QBuffer lzwBuffer(&lzw);
        lzwBuffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&lzwBuffer, "tiff");
        writer.setCompression(1);
        writer.write(rows);
        const QByteArray strip = stripOf(rows);
        test::DngShot lossless;
        lossless.losslessJpeg = true;
        test::DngShot tiled = lossless;
        // Tiles are coded one by one, so the damage can fall into some of them and leave the
        // others sound.
        tiled.tileSide = 256;
        const QList<std::tuple<const char*, QString, QByteArray, bool>> files{
            {"baseline JPEG", QStringLiteral("damaged.jpg"), baseline, true},
            {"progressive JPEG", QStringLiteral("damaged.jpg"), progressive, true},
            {"HEIC", QStringLiteral("damaged.heic"), test::heicFile(drawnPicture(640, 480)), true},
            {"HEIC grid", QStringLiteral("damaged.heic"),
             test::gridHeicOf(drawnPicture(640, 480), QSize(256, 256)), true},
            {"lossless-JPEG DNG", QStringLiteral("damaged.dng"),
             dngBytes(lossless, QSize(640, 480)), true},
            {"tiled lossless-JPEG DNG", QStringLiteral("damaged.dng"),
             dngBytes(tiled, QSize(640, 480)), true},
            {"LZW TIFF", QStringLiteral("damaged.tif"), lzw, true},
            {"uncompressed TIFF, directory first", QStringLiteral("damaged.tif"),
             test::stripTiff(rows.size(), 3, 1, strip), false},
        };
        // A stretch of the middle zeroed, the end zeroed, or the file cut
        // with its end marker put back.
        const auto damage = [](QByteArray bytes, const char* kind) {
            // For 1000 bytes the first kind zeroes bytes 350 to 649 and the second 700 to 999,
            // both without changing the length. The third keeps bytes 0 to 699 and adds FF D9, the
            // end marker of a JPEG; it is added to files of other formats too.
            const qsizetype size = bytes.size();
            if (qstrcmp(kind, "middle zeroed") == 0)
                bytes.replace(size * 35 / 100, size * 30 / 100, QByteArray(size * 30 / 100, '\0'));
            else if (qstrcmp(kind, "end zeroed") == 0)
                bytes.replace(size - size * 30 / 100, size * 30 / 100,
                              QByteArray(size * 30 / 100, '\0'));
            else
                bytes = bytes.left(size * 70 / 100) + QByteArray("\xFF\xD9", 2);
            return bytes;
        };
        for (const char* door : {"import", "file check", "thumbnail", "edited thumbnail",
                                 "editor load", "export load"})
            for (const auto& [kind, name, bytes, refused] : files)
                for (const char* how : {"middle zeroed", "end zeroed", "cut, end put back"}) {
                    // Stored samples cut short are refused as a cut file is.
                    const bool cut = qstrcmp(how, "cut, end put back") == 0;
                    // Empty bytes mean that the HEIC could not be made. They are passed on as they
                    // are, because the damage would add an end marker to them, and the test could
                    // no longer tell that it has to skip the row.
                    QTest::addRow("%s, %s, %s", door, kind, how)
                        << QString::fromLatin1(door) << name
                        << (bytes.isEmpty() ? QByteArray() : damage(bytes, how))
                        << (refused || cut);
                }
        // Damaged inside, every marker, chunk and box in its place, where only
        // decoding the data finds it; and the same codings sound.
        QList<std::tuple<QString, QByteArray, bool>> coded;
        for (const auto& [kind, bytes] : test::damagedCodedData(drawnPicture(640, 480)))
            coded.append({kind, bytes, true});
        for (const auto& [kind, bytes] : test::soundCodedData(drawnPicture(640, 480)))
            coded.append({QStringLiteral("sound ") + kind, bytes, false});
        // The suffix is chosen from the bytes, since these files come in several formats under one
        // list.
        for (const char* door : {"import", "file check", "thumbnail", "edited thumbnail",
                                 "editor load", "export load"})
            for (const auto& [kind, bytes, refused] : coded)
                QTest::addRow("%s, %s", door, qPrintable(kind))
                    << QString::fromLatin1(door)
                    << QStringLiteral("damaged") + test::codingSuffix(bytes) << bytes << refused;
    }
    void damagedFilesAreRefusedAtEveryDoor()
    {
        QFETCH(QString, door);
        QFETCH(QString, name);
        QFETCH(QByteArray, damaged);
        QFETCH(bool, refused);
        if (damaged.isEmpty()) BREVO_SKIP("heif-enc cannot be started");
        const QString file = path(QStringLiteral("damaged/%1/%2").arg(rowFolder(), name));
        QVERIFY(test::writeFile(file, damaged));
        const QString answer = answerAt(door, file);
        // The sound files and the zeroed samples of the uncompressed TIFF have to be taken at each
        // door. This guards against a check so strict that it turns good photographs away.
        if (!refused)
            QCOMPARE(answer, QStringLiteral("taken"));
        else if (door == QLatin1String("import"))
            QVERIFY2(answer.startsWith(name + QStringLiteral(": not a readable image (")),
                     qPrintable(answer));
        else if (door == QLatin1String("file check"))
            QCOMPARE(answer, QStringLiteral("Unreadable"));
        else if (door.endsWith(QLatin1String("thumbnail")))
            QCOMPARE(answer, QStringLiteral("none"));
        else
            QCOMPARE(answer, QStringLiteral("refused"));
    }

    // A HEIC whose size box declares another size than its picture has is
    // taken for the picture it holds at every door: shown so, never
    // stretched to the declared shape, and recorded at the size it decodes to.
    void heicsShowThePictureTheyHold_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QSize>("held");
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<QSize>("shown");
        const QSize held(640, 480);
        const QSize box(4000, 4000);
        // The declared box is square and would give 320 x 320. The picture held is 640 x 480, so
        // 320 x 240 is the sign that the declared shape was ignored.
        QTest::newRow("thumbnail") << QStringLiteral("thumbnail") << held << box << QSize(320, 240);
        QTest::newRow("edited thumbnail")
            << QStringLiteral("edited thumbnail") << held << box << QSize(320, 240);
        QTest::newRow("editor load") << QStringLiteral("editor load") << held << box << held;
        // Two sizes of picture, one larger than the edge of a thumbnail and one smaller, both
        // inside a box that declares 16000 x 16000.
        for (const char* door : {"import", "file check", "refresh", "relink"})
            for (const QSize picture : {QSize(640, 480), QSize(64, 48)})
                QTest::addRow("%s, %d x %d declaring 16000 x 16000", door, picture.width(),
                              picture.height())
                    << QString::fromLatin1(door) << picture << QSize(16000, 16000) << picture;
    }
    void heicsShowThePictureTheyHold()
    {
        QFETCH(QString, door);
        QFETCH(QSize, held);
        QFETCH(QSize, declared);
        QFETCH(QSize, shown);
        QByteArray heic = heicOf(drawnPicture(held.width(), held.height()));
        if (heic.isEmpty()) BREVO_SKIP("heif-enc cannot be started here");
        // Looks for the box by the true size, so held must be the size the HEIC was written with.
        // A box that is not found fails the test here instead of leaving an ordinary file to be
        // tested.
        QVERIFY(setHeicSize(heic, held, declared));
        const QString folder = path(QStringLiteral("squashed/%1").arg(rowFolder()));
        const QString file = folder + QStringLiteral("/p.heic");
        QSize size;
        if (door == QLatin1String("refresh") || door == QLatin1String("relink")) {
            // Recorded from another picture, then read again from the file as it is now.
            const QString before =
                door == QLatin1String("relink") ? folder + QStringLiteral("/gone/p.heic") : file;
            // The record is first made from a picture of 32 x 32, a size that differs from both
            // the one held and the one declared. Whichever the session shows afterwards, it is
            // clear where it came from.
            QVERIFY(test::writeFile(before, heicOf(drawnPicture(32, 32))));
            auto made = ProjectSession::create(folder + QStringLiteral("/Trip.brevobook"),
                                               QStringLiteral("Trip"), AlbumSpec{});
            QVERIFY(made.ok());
            ProjectSession& session = **made.value;
            const Result<PhotoAsset> probed = scanner::probe(before);
            QVERIFY(probed.ok());
            QCOMPARE(session.addAssets({*probed.value}), 1);
            const QString id = session.assets().first().id;
            // For a relink the photograph has to be missing from its old place. For a refresh the
            // path stays the same and the file is simply written over.
            if (before != file) QVERIFY(QFile::remove(before));
            QVERIFY(test::writeFile(file, heic));
            // A relink hands the session a new record made by ImportJob::check, while a refresh
            // lets the session read the file at the known path again. Both report how many
            // photographs changed, here one.
            if (door == QLatin1String("relink"))
                QCOMPARE(session.relink({{id, *ImportJob::check(file).value}}), 1);
            else
                QCOMPARE(session.refreshChangedFiles({id}), 1);
            size = QSize(session.assets().first().width, session.assets().first().height);
            QCOMPARE(size, shown);
            return;
        }
        QVERIFY(test::writeFile(file, heic));
        if (door == QLatin1String("import")) {
            const Result<PhotoAsset> probed = scanner::probe(file);
            QVERIFY2(probed.ok(), qPrintable(probed.status.message));
            QCOMPARE(QSize(probed.value->width, probed.value->height), shown);
            return;
        }
        if (door == QLatin1String("file check")) {
            // An empty refusal means that there is nothing against the file. It is asked besides
            // checkFile because the text would show the reason in a failing test.
            QCOMPARE(photo::fileRefusal(file), QString());
            QCOMPARE(photo::checkFile(file), photo::FileCheck::Readable);
            // The size every reader of the program trusts.
            QCOMPARE(QImageReader(file).size(), shown);
            return;
        }
        if (door == QLatin1String("editor load")) {
            const Result<ImageBuffer> loaded = photo::load(file, 2048);
            QVERIFY2(loaded.ok(), qPrintable(loaded.status.message));
            size = QSize(loaded.value->width, loaded.value->height);
        } else {
            size = m_cache
                       ->thumbnail(file, 320,
                                   door == QLatin1String("thumbnail") ? QByteArray()
                                                                      : recipeBytes(0.5))
                       .size();
        }
        // The engine's development may round a side by a pixel.
        QCOMPARE(size.width(), shown.width());
        QVERIFY2(qAbs(size.height() - shown.height()) <= 1,
                 qPrintable(QString::number(size.height())));
    }

    // A grid HEIC from a camera or phone is reduced a row of its tiles at a
    // time, each tile decoded by itself: a thumbnail of a picture whose whole
    // decode would not fit in the memory it is given, with the colours
    // libheif's own whole decode gives, cut, turned and mirrored as the
    // grid says.
    void gridHeicsGetThumbnailsTileByTile_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("spareMegabytes");
        QTest::addColumn<QList<QByteArray>>("properties");
        QTest::addColumn<QSize>("shown");
        // Whether no thumbnail at all is a right outcome too.
        QTest::addColumn<bool>("mayFail");
        QTest::newRow("plain") << 384 << 96 << QList<QByteArray>() << QSize(320, 240) << false;
        QTest::newRow("turned a quarter")
            << 384 << 96 << QList<QByteArray>{test::irotBox(1)} << QSize(240, 320) << false;
        QTest::newRow("turned half")
            << 384 << 96 << QList<QByteArray>{test::irotBox(2)} << QSize(320, 240) << false;
        // The grid is first cut to 5250 x 4500, and three quarters of a turn make that 4500 x
        // 5250. Fitted into 320 the width is 4500 * 320 / 5250 = 274.3, so 274 x 320; mirroring
        // changes no side.
        QTest::newRow("cut, then mirrored and turned three quarters")
            << 384 << 96
            << QList<QByteArray>{test::clapBox({5250, 4500}, {6144, 4608}), test::imirBox(true),
                                 test::irotBox(3)}
            << QSize(274, 320) << false;
        // Too little memory for the decoder's threads: no thumbnail rather
        // than a wait for ever, or a right one where the threads fit after all.
        QTest::newRow("small tiles, too little memory")
            << 256 << 56 << QList<QByteArray>() << QSize(320, 240) << true;
        QTest::newRow("small tiles, less memory still")
            << 256 << 40 << QList<QByteArray>() << QSize(320, 240) << true;
        QTest::newRow("large tiles, too little memory")
            << 384 << 56 << QList<QByteArray>() << QSize(320, 240) << true;
    }
    void gridHeicsGetThumbnailsTileByTile()
    {
        REQUIRE_MEMORY_LIMITS();
        QFETCH(int, tile);
        QFETCH(int, spareMegabytes);
        QFETCH(QList<QByteArray>, properties);
        QFETCH(QSize, shown);
        QFETCH(bool, mayFail);
        if (!programsCanStart) BREVO_SKIP("heif-enc cannot be started here");
        // 6144 x 4608 in tiles, a picture of its own in each quarter
        // repeated: 28 megapixels in a file of a few hundred kilobytes, whose
        // whole decode would not fit.
        static QHash<int, QList<test::HevcPicture>> quarters;
        // Encoding the four tiles starts another program, so the result is kept by tile size in a
        // static table. Rows with the same tile share it.
        if (!quarters.contains(tile)) {
            QList<test::HevcPicture> coded;
            // The fixed seed gives the same grain in every run, so the coded tiles have much the
            // same size each time.
            QRandomGenerator random(94);
            for (const QColor colour : {QColor(200, 40, 40), QColor(40, 180, 60),
                                        QColor(50, 60, 200), QColor(230, 220, 90)}) {
                QImage picture(tile, tile, QImage::Format_RGB32);
                for (int y = 0; y < tile; ++y)
                    for (int x = 0; x < tile; ++x) {
                        // The random part lies between -12 and 11 and the ramp adds 0 to 15, so a
                        // channel moves by -12 to 26. 230 + 26 is 256, one above what a channel
                        // can hold, which is why the values are clamped.
                        const int grain = int(random.bounded(24)) - 12 + (x + y) % 16;
                        picture.setPixel(x, y,
                                         qRgb(std::clamp(colour.red() + grain, 0, 255),
                                              std::clamp(colour.green() + grain, 0, 255),
                                              std::clamp(colour.blue() + grain, 0, 255)));
                    }
                coded.append(test::hevcPicture(picture));
            }
            quarters.insert(tile, coded);
        }
        // An empty tile means that the encoder did not run. The table keeps it, so the later rows
        // with this tile size skip as well without trying again.
        for (const test::HevcPicture& q : quarters.value(tile))
            if (q.isEmpty()) BREVO_SKIP("heif-enc cannot be started here");
        // Tiles of 384 give 12 rows of 16, tiles of 256 give 18 rows of 24. The tile has to divide
        // both sides, and both counts have to be even for the quarters below.
        const int rows = 4608 / tile;
        const int columns = 6144 / tile;
        // The lambda picks one of the four coded tiles for each place: rows in the lower half add
        // 2 and columns in the right half add 1. With 12 rows and 16 columns, row 7 and column 3
        // give 7 / 6 * 2 + 3 / 8 = 2, the lower left colour.
        const QByteArray heic = test::gridHeic(
            {6144, 4608}, {tile, tile}, rows, columns, quarters.value(tile),
            [=](int r, int c) { return (r / (rows / 2)) * 2 + c / (columns / 2); }, properties);
        const QString file = path(QStringLiteral("grids/%1/p.heic").arg(rowFolder()));
        QVERIFY(test::writeFile(file, heic));
        // On a thread of its own, so that a thumbnail that never comes fails
        // the test rather than hangs it.
        struct Outcome {
            // Set last by the thread, after kept and made have been written. The test reads those
            // two only once it has seen this flag, so they need no lock of their own.
            std::atomic_bool done{false};
            bool kept = false;
            QImage made;
        };
        // Shared between the test and the detached thread. If the wait below runs out, the test
        // returns while the thread is still working and would otherwise write into an object that
        // no longer exists.
        const auto outcome = std::make_shared<Outcome>();
        std::thread([outcome, cache = m_cache, file, spareMegabytes] {
            // Threads held meanwhile take the stacks that ended threads left
            // for reuse: the decode's threads need memory of their own, as in
            // a process that has just started.
            constexpr int kHeld = 8;
            // Declared outside the threads that wait on it, and they are joined further down
            // before it goes.
            QSemaphore letGo;
            std::vector<std::thread> held;
            for (int i = 0; i < kHeld; ++i)
                held.emplace_back([&letGo] { letGo.acquire(); });
            outcome->kept = finishesInLittleMemory(
                [&] { outcome->made = cache->thumbnail(file, 320, {}); }, rlim_t(spareMegabytes));
            // The waiting threads are let go only after the thumbnail has been made, so none of
            // their stacks came free while the limit was in force.
            letGo.release(kHeld);
            // A std::thread that is destroyed without having been joined ends the program, so each
            // is joined before the vector goes.
            for (std::thread& t : held)
                t.join();
            outcome->done = true;
        }).detach();
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 120000);
        QVERIFY(outcome->kept);
        const QImage made = outcome->made;
        // In the rows with too little memory a missing thumbnail is accepted. One that does come
        // is checked like the others, so a half-filled picture does not pass.
        if (made.isNull() && mayFail) return;
        QCOMPARE(made.size(), shown);

        // The comparison is made with a decode of the whole picture, outside the memory limit. It
        // applies the same cut, turn and mirroring, so the expected quarters need not be worked
        // out here.
        QImageReader whole(file);
        const QImage full = whole.read();
        QVERIFY(!full.isNull());
        const QImage expected =
            full.scaled(made.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString mismatch = quarterMismatch(made, expected, 3);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // A HEIC with no small picture of its own gets a thumbnail all the same,
    // reduced from libheif's planes a row at a time rather than from its
    // interleaved RGB picture: of the picture's shape and colours, at every
    // door.
    void heicsWithoutASmallPictureGetThumbnails_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QSize>("shown");
        // 1800 x 1200 fitted into 320 gives 320 x 213.3, and into the preview's 256 it gives 256 x
        // 170.7. The heights are rounded to the nearest pixel, to 213 and 171.
        QTest::newRow("thumbnail") << QStringLiteral("thumbnail") << QSize(320, 213);
        QTest::newRow("edited thumbnail") << QStringLiteral("edited thumbnail") << QSize(320, 213);
        QTest::newRow("quick preview") << QStringLiteral("quick preview") << QSize(256, 171);
    }
    void heicsWithoutASmallPictureGetThumbnails()
    {
        QFETCH(QString, door);
        QFETCH(QSize, shown);
        // Drawn and encoded once and shared by the rows, which each write the file to a folder of
        // their own.
        static const QImage drawn = drawnPicture(1800, 1200);
        static const QByteArray heic = heicOf(drawn);
        if (heic.isEmpty()) BREVO_SKIP("heif-enc cannot be started here");
        const QString file = path(QStringLiteral("planes/%1/p.heic").arg(rowFolder()));
        QVERIFY(test::writeFile(file, heic));
        const QByteArray recipe =
            door == QLatin1String("edited thumbnail") ? recipeBytes(0.5) : QByteArray();
        const QImage made = door == QLatin1String("quick preview")
                                ? photo::quickPreview(file, 256)
                                : m_cache->thumbnail(file, 320, recipe);
        QVERIFY(!made.isNull());
        // The engine's development may round a side by a pixel.
        QCOMPARE(made.width(), shown.width());
        QVERIFY2(qAbs(made.height() - shown.height()) <= 1,
                 qPrintable(QString::number(made.height())));
        // The recipe changes the exposure, so the colours of an edited thumbnail are not those of
        // the drawn picture. Its size has been checked by now.
        if (!recipe.isEmpty()) return;
        // Each quarter's mean colour is the drawn picture's, within what the
        // lossy coding and the scaling leave.
        const QImage expected =
            drawn.scaled(made.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString mismatch = quarterMismatch(made, expected, 4);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // A thumbnail that found too little memory is made when there is enough,
    // with or without a recipe; only a file that does not decode is
    // remembered as giving none.
    void thumbnailsShortOfMemoryAreMadeLater_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("recipe");
        // Even its DC coefficients alone take some 30 MB.
        const QByteArray progressive =
            test::flatProgressiveJpeg({16000, 16000}, {qRgb(200, 60, 40), qRgb(40, 170, 80),
                                                       qRgb(50, 80, 210), qRgb(230, 220, 120)});
        // The same bytes serve both kinds of thumbnail, since the plain and the developed one load
        // the photograph for different purposes and each could remember the shortage wrongly.
        for (const auto& [kind, recipe] : {std::pair{"thumbnail", QByteArray()},
                                           std::pair{"edited thumbnail", recipeBytes(0.5)}}) {
            QTest::addRow("%s of a progressive JPEG", kind)
                << QStringLiteral("progressive.jpg") << progressive << recipe;
        }
    }
    void thumbnailsShortOfMemoryAreMadeLater()
    {
        REQUIRE_MEMORY_LIMITS();
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, recipe);
        const QString file = path(QStringLiteral("short/%1/%2").arg(rowFolder(), name));
        QVERIFY(test::writeFile(file, bytes));
        QImage first;
#ifdef __GLIBC__
        // Memory freed before is handed back, so that the limit is felt.
        mallopt(M_ARENA_MAX, 1);
        malloc_trim(0);
#endif
        // 16 is less than the coefficients of this picture need, so the first attempt has to come
        // back empty. This is the shortage the second attempt must not suffer from.
        QVERIFY(finishesInLittleMemory([&] { first = m_cache->thumbnail(file, 320, recipe); }, 16));
        QVERIFY(first.isNull());
        // The file has not changed since, so a failure remembered from the first attempt would be
        // found again and give no picture here.
        QCOMPARE(m_cache->thumbnail(file, 320, recipe).width(), 320);
    }

    // A progressive JPEG far larger than libjpeg's decode may hold for a
    // thumbnail (16000 x 12000: 576 MB of coefficients) gets its thumbnail
    // from its DC coefficients in little memory, at every door; cut after
    // that first scan it gets none, as at every door.
    void largeProgressiveJpegsGetThumbnails_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<bool>("cut");
        for (const char* door : {"thumbnail", "edited thumbnail", "quick preview"})
            for (const bool cut : {false, true})
                QTest::addRow("%s%s", door, cut ? ", cut after its first scan" : "")
                    << QString::fromLatin1(door) << cut;
    }
    void largeProgressiveJpegsGetThumbnails()
    {
        REQUIRE_MEMORY_LIMITS();
        QFETCH(QString, door);
        QFETCH(bool, cut);
        const QList<QRgb> quarters{qRgb(200, 60, 40), qRgb(40, 170, 80), qRgb(50, 80, 210),
                                   qRgb(230, 220, 120)};
        static const QByteArray whole = test::flatProgressiveJpeg({16000, 12000}, quarters);
        // Cut exactly where the second scan's header begins, so the first scan is complete. A
        // small picture could be made from it, and the file must be refused nevertheless.
        const QByteArray bytes = cut ? whole.left(test::jpegScan(whole, 1).header) : whole;
        const QString file = path(QStringLiteral("largeprogressive/%1/p.jpg").arg(rowFolder()));
        QVERIFY(test::writeFile(file, bytes));
        if (cut) {
            // The cut file is tried as a quick preview in each row, whatever its door is. The
            // recipe of the edited door applies only to the thumbnail in the next line.
            QVERIFY(photo::quickPreview(file, 256).isNull());
            QVERIFY(m_cache->thumbnail(file, 320, recipeBytesOf(door)).isNull());
            return;
        }
        const QByteArray recipe = recipeBytesOf(door);
        QImage made;
        QVERIFY(finishesInLittleMemory(
            [&] {
                made = door == QLatin1String("quick preview")
                           ? photo::quickPreview(file, 256)
                           : m_cache->thumbnail(file, 320, recipe);
            },
            96));
        const QSize shown =
            door == QLatin1String("quick preview") ? QSize(256, 192) : QSize(320, 240);
        QCOMPARE(made.width(), shown.width());
        QVERIFY2(qAbs(made.height() - shown.height()) <= 1,
                 qPrintable(QString::number(made.height())));
        if (!recipe.isEmpty()) return;
        // Looks at the middle of each quarter: for 320 x 240 at (80, 60), (240, 60), (80, 180) and
        // (240, 180). The quarters are flat colours, so one pixel tells enough, and being away
        // from the borders keeps the scaling from mixing in a neighbour.
        for (int q = 0; q < 4; ++q) {
            const QRgb got =
                made.pixel((q % 2 * 2 + 1) * made.width() / 4, (q / 2 * 2 + 1) * made.height() / 4);
            QVERIFY2(qAbs(qRed(got) - qRed(quarters[q])) <= 3 &&
                         qAbs(qGreen(got) - qGreen(quarters[q])) <= 3 &&
                         qAbs(qBlue(got) - qBlue(quarters[q])) <= 3,
                     qPrintable(QStringLiteral("quarter %1: %2").arg(q).arg(got, 0, 16)));
        }
    }

    // Only regular files are photographs: a pipe would block the copy or the
    // probe that opens it for ever, and a device never ends.
    void pipesAndDevicesAreNeitherListedNorOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        for (const char* kind : {"pipe through a link", "pipe by its own name", "device"})
            for (int mode : {0, 1})
                QTest::addRow("%s, %s", kind, mode == 1 ? "copied in" : "referenced")
                    << QString::fromLatin1(kind) << mode;
    }
    void pipesAndDevicesAreNeitherListedNorOpened()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        // Each row has a folder of its own, so the pipe or link from one does not stand in the way
        // of the next.
        const QString folder = path(QStringLiteral("pipes-%1-%2").arg(kind).arg(mode));
        QVERIFY(writeJpeg(folder + QStringLiteral("/good.jpg")));
        const QString odd = folder + QStringLiteral("/odd.jpg");
        if (kind == QLatin1String("pipe by its own name")) {
            QCOMPARE(mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), odd));
        } else {
            // The pipe lies outside the folder that is imported, so it can only be reached through
            // the link with the name of a photograph.
            const QString pipe = folder + QStringLiteral("-elsewhere/pipe");
            QVERIFY(QDir().mkpath(QFileInfo(pipe).absolutePath()));
            QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            QVERIFY(QFile::link(pipe, odd));
        }

        // The odd file is offered both as part of its folder and by name. It may come in by
        // neither way.
        QCOMPARE(scanner::expandPaths({folder, odd}).files,
                 QStringList{folder + QStringLiteral("/good.jpg")});
        QCOMPARE(scanner::copyIntoManaged(odd, folder + QStringLiteral("-copies")).status.message,
                 QStringLiteral("odd.jpg: could not copy into the project"));
        QCOMPARE(scanner::probe(odd).status.message,
                 QStringLiteral("odd.jpg: not a photograph file (a folder, pipe or device)"));

        // A managed import copies before it probes: neither may wait.
        const ImportOptions options =
            importOptions(mode, folder + QStringLiteral("-project/P.assets"));
        const ImportSummary summary = ImportJob::run({folder, odd}, options, nullptr, {}, {});
        // The total is one, so the odd file is not even counted among the files to import; it does
        // not turn up as a failure either.
        QCOMPARE(summary.total, 1);
        QCOMPARE(summary.imported, 1);
        QCOMPARE(summary.failed, 0);
    }

    // A photograph whose name is not valid in the file names' encoding cannot
    // be opened by any path the program spells: it is counted and named as not
    // imported, never left out in silence.
    void aNameThatIsNotTextIsCountedAndNamed_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("referenced") << 0;
        QTest::newRow("copied") << 1;
    }
    void aNameThatIsNotTextIsCountedAndNamed()
    {
        QFETCH(int, mode);
        const QString folder = path(QStringLiteral("unspelled-%1").arg(mode));
        QVERIFY(writeJpeg(folder + QStringLiteral("/good.jpg")));
        // "café.jpg" in Latin-1, which is no UTF-8.
        const QByteArray bad = QFile::encodeName(folder) + QByteArray("/caf\xe9.jpg");
        // Created through the system call with raw bytes, because QFile takes a QString and would
        // encode the name as valid UTF-8. O_EXCL makes sure that the file is new.
        const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        const QByteArray bytes = test::readFile(folder + QStringLiteral("/good.jpg"));
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);

        const ImportOptions options =
            importOptions(mode, folder + QStringLiteral("-project/P.assets"));
        // Takes the two numbers of each progress call one after the other, so the last two
        // elements are the last call.
        QList<int> done;
        const ImportSummary summary = ImportJob::run({folder}, options, nullptr, {},
                                                     [&](int d, int total) { done << d << total; });
        QCOMPARE(summary.total, 2);
        QCOMPARE(summary.imported, 1);
        QCOMPARE(summary.failed, 1);
        // The message shows the name with U+FFFD in the place of the byte that cannot be read as
        // text. The file is named as well as can be done, and the user can recognise it.
        QCOMPARE(summary.errors,
                 QStringList{QStringLiteral("caf\uFFFD.jpg: the file name is not valid UTF-8 "
                                            "text, so the file cannot be opened; rename it to "
                                            "import it")});
        // The progress has to end at 2 of 2: a file that cannot be opened still counts as dealt
        // with, or the display would stop short of its end.
        QCOMPARE(done.mid(done.size() - 2), QList<int>({2, 2}));
    }

    // Until the session has saved them, the copies an import makes are named by
    // no record: the import lists them as its own, and holds the list while it
    // runs, so that only a killed import's copies are ever taken away.
    void aCopyingImportListsItsCopies()
    {
        const QString folder = path(QStringLiteral("listing"));
        QVERIFY(writeJpeg(folder + QStringLiteral("/a.jpg")));
        QVERIFY(writeJpeg(folder + QStringLiteral("/b.jpg")));
        const QString assets = path(QStringLiteral("listing-project/P.assets"));
        // Written with the same default size and tint as the b.jpg that is imported, so the bytes
        // are the same and the import finds its copy already there.
        QVERIFY(writeJpeg(assets + QStringLiteral("/b.jpg")));
        // Starts with a value that the call cannot return here. If no batch came and the lambda
        // never ran, the comparison with an empty list would fail.
        QStringList whileRunning{QStringLiteral("not asked")};
        // The batch callback runs in the middle of the import, which makes it the place to ask for
        // the lists of imports that have ended. This import is still running, so its own list must
        // not be handed over.
        const ImportSummary summary = ImportJob::run(
            {folder}, importOptions(1, assets), nullptr,
            [&](const QList<PhotoAsset>&) { whileRunning = files::takeEndedLists(assets); }, {});
        QCOMPARE(summary.imported, 2);
        QCOMPARE(whileRunning, QStringList());
        // b.jpg was there before, with the same bytes, and is no copy of this import.
        QCOMPARE(files::takeEndedLists(assets), QStringList{QStringLiteral("a.jpg")});
        // Taking a list also removes it, so asking a second time gives nothing.
        QCOMPARE(files::takeEndedLists(assets), QStringList());
    }

    void picturesBeyondThePixelBudgetAreRefused()
    {
        // As the program reads pictures, on a computer whose memory leaves the
        // pixel budget at its ceiling.
        formats::configureImageIo();
        // The budget depends on the computer's memory. Pretending to have 16 GiB makes the outcome
        // the same on a small machine as on a large one.
        memory::setPhysicalOverride(16ull << 30);
        const QString png = path(QStringLiteral("budget/claims.png"));
        // The header is valid and has a right checksum, so the file is refused for the 900 million
        // pixels it declares and for nothing else.
        QVERIFY(test::writeFile(png, pngClaiming({30000, 30000})));
        const Result<PhotoAsset> probed = scanner::probe(png);
        QVERIFY(!probed.ok());
        QCOMPARE(probed.status.message,
                 QStringLiteral("claims.png: too large to open (30000 \u00d7 30000 pixels)"));
        // Nor is a thumbnail decoded, with a recipe or without.
        QVERIFY(m_cache->thumbnail(png, 320, {}).isNull());
        QVERIFY(m_cache->thumbnail(png, 320, recipeBytes(0.5)).isNull());
        // Zero takes the pretended memory away again, so that later tests work with the real
        // amount.
        memory::setPhysicalOverride(0);
    }

    void managedCopiesReuseOnlyIdenticalFiles()
    {
        const QString source = path(QStringLiteral("copy/in/a.jpg"));
        QVERIFY(test::writeFile(source, "the photograph"));
        // Neither this folder nor the one above it exists yet, so the first copy has to create
        // both.
        const QString managed = path(QStringLiteral("copy/Trip.assets/deeper"));

        // Tells whether the call made a new file or found one with the same bytes. An import needs
        // to know, since it may only take back copies it has made itself.
        bool created = false;
        const Result<QString> first = scanner::copyIntoManaged(source, managed, &created);
        QVERIFY2(first.ok(), qPrintable(first.status.message));
        QCOMPARE(*first.value, managed + QStringLiteral("/a.jpg"));
        QVERIFY(created);
        QCOMPARE(test::readFile(*first.value), QByteArray("the photograph"));

        // The same file again is found again.
        QCOMPARE(*scanner::copyIntoManaged(source, managed, &created).value, *first.value);
        QVERIFY(!created);

        // Another file under that name (one of another size, one of the same
        // size) keeps its name; the copy takes the next free one.
        const QString other = path(QStringLiteral("copy/other/a.jpg"));
        QVERIFY(test::writeFile(other, "another photograph"));
        QCOMPARE(*scanner::copyIntoManaged(other, managed, &created).value,
                 managed + QStringLiteral("/a-1.jpg"));
        QVERIFY(created);
        const QString twin = path(QStringLiteral("copy/twin/a.jpg"));
        // The same 14 bytes in length as the first photograph, but in capitals. Comparing sizes
        // alone would take it for the copy already there and lose this photograph.
        QVERIFY(test::writeFile(twin, "THE PHOTOGRAPH"));
        QCOMPARE(*scanner::copyIntoManaged(twin, managed, &created).value,
                 managed + QStringLiteral("/a-2.jpg"));
        // The search goes on past a.jpg, which holds other bytes, and finds the earlier copy under
        // its numbered name. Without that each import of this file would add another copy.
        QCOMPARE(*scanner::copyIntoManaged(other, managed, &created).value,
                 managed + QStringLiteral("/a-1.jpg"));
        QVERIFY(!created);
        // The first copy still has its own bytes after three calls that wanted its name.
        QCOMPARE(test::readFile(managed + QStringLiteral("/a.jpg")), QByteArray("the photograph"));

        const QString blocked = path(QStringLiteral("copy/blocked"));
        // A plain file where a folder is needed, so the managed folder below it cannot be created.
        // The message names the folder and not the photograph.
        QVERIFY(test::writeFile(blocked, "a file"));
        QCOMPARE(
            scanner::copyIntoManaged(source, blocked + QStringLiteral("/x.assets")).status.message,
            QStringLiteral("Cannot create %1").arg(blocked + QStringLiteral("/x.assets")));
    }

    // --- Import job --------------------------------------------------------

    void importHandsBackBatchesOnTheGuiThread()
    {
        const QStringList files = makeJpegs(QStringLiteral("batches"), 130);
        QCOMPARE(files.size(), 130);
        ImportJob job;
        Recorded out;
        record(job, out);
        QSignalSpy finished(&job, &ImportJob::finished);
        job.start({path(QStringLiteral("batches"))}, {});
        QVERIFY(job.isRunning());
        // A start while the job is running is ignored. If it were taken, the total would not stay
        // at 130 in the events below.
        job.start({files.first()}, {});
        // The 130 files are handed over as 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127, and the last batch
        // holds the 3 that remain. Each batch is followed by the progress up to and including it.
        QVERIFY(finished.wait(60000));
        // The first photographs come at once, the batches growing to 64.
        QCOMPARE(out.events,
                 QStringList({"batch 1", "progress 1/130", "batch 2", "progress 3/130", "batch 4",
                              "progress 7/130", "batch 8", "progress 15/130", "batch 16",
                              "progress 31/130", "batch 32", "progress 63/130", "batch 64",
                              "progress 127/130", "batch 3", "progress 130/130", "finished"}));
        QVERIFY(out.finishedOnGuiThread);
        QVERIFY(!job.isRunning());
        QCOMPARE(out.summary.total, 130);
        QCOMPARE(out.summary.imported, 130);
        QCOMPARE(out.summary.failed, 0);
        QVERIFY(!out.summary.cancelled);
        QStringList imported;
        for (const auto& batch : out.batches)
            for (const PhotoAsset& photo : batch) {
                imported.append(photo.sourcePath);
                QCOMPARE(photo.storageMode, StorageMode::Referenced);
                QCOMPARE(QSize(photo.width, photo.height), QSize(16, 12));
            }
        // The photographs arrive in the order of the file names, whatever order they were judged
        // in.
        QCOMPARE(imported, files);

        // An empty import still reports its end.
        Recorded empty;
        // The first recording is still connected and goes on logging too; only the new one is
        // looked at from here on.
        record(job, empty);
        job.start({}, {});
        QVERIFY(finished.wait(test::kWaitMs));
        // With nothing to do there is no batch, but progress and the end are still signalled, so
        // whoever waits for the end is not left waiting.
        QCOMPARE(empty.events,
                 QStringList({QStringLiteral("progress 0/0"), QStringLiteral("finished")}));
        QCOMPARE(empty.summary.total, 0);
    }

    void failuresAreCountedAndTheImportGoesOn()
    {
        const QString folder = path(QStringLiteral("failures"));
        const QStringList good = makeJpegs(QStringLiteral("failures"), 7);
        for (int i = 0; i < 3; ++i)
            QVERIFY(test::writeFile(folder + QStringLiteral("/bad%1.jpg").arg(i), "text"));
        QVERIFY(test::writeFile(folder + QStringLiteral("/readme.md"), "text"));

        QList<int> batches;
        QList<QPair<int, int>> progress;
        const ImportSummary summary = ImportJob::run(
            {folder}, {}, nullptr, [&](const QList<PhotoAsset>& b) { batches.append(b.size()); },
            [&](int done, int total) {
                progress.append({done, total});
            });
        // The refused files come first by name; the batches grow from one.
        QCOMPARE(batches, QList<int>({1, 2, 4}));
        // The three bad files sort first and are done when the first good one is handed over, so
        // progress starts at 1 + 3 = 4 of 10. Two and then four more give 6 and 10, and the
        // closing report repeats 10 of 10.
        QCOMPARE(progress, (QList<QPair<int, int>>{{4, 10}, {6, 10}, {10, 10}, {10, 10}}));
        QCOMPARE(summary.total, 10);
        QCOMPARE(summary.imported, 7);
        QCOMPARE(summary.failed, 3);
        // readme.md is counted apart: it belongs neither to the total of 10 nor to the failures.
        QCOMPARE(summary.unsupported, 1);
        QCOMPARE(summary.errors.size(), 3);
        QVERIFY(
            summary.errors.first().startsWith(QStringLiteral("bad0.jpg: not a readable image (")));

        const QString many = path(QStringLiteral("many-failures"));
        for (int i = 0; i < 120; ++i)
            QVERIFY(test::writeFile(
                many + QStringLiteral("/f%1.jpg").arg(i, 3, 10, QLatin1Char('0')), "x"));
        const ImportSummary lots = ImportJob::run({many}, {}, nullptr, {}, {});
        QCOMPARE(lots.failed, 120);
        // The failures are counted in full, but only the first 50 messages are kept, f000 to f049.
        // A folder full of unusable files thus cannot grow the list without end.
        QCOMPARE(lots.errors.size(), 50);
        QVERIFY(lots.errors.first().startsWith(QStringLiteral("f000.jpg")));
        QVERIFY(lots.errors.last().startsWith(QStringLiteral("f049.jpg")));
    }

    void badInputFailsWithItsMessage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("referenced") << 0;
        QTest::newRow("managed") << 1;
    }

    void badInputFailsWithItsMessage()
    {
        QFETCH(int, mode);
        const QString folder = path(QStringLiteral("bad-input-%1").arg(mode));
        QVERIFY(writeJpeg(folder + QStringLiteral("/good 1.jpg"), 300, 200));
        QVERIFY(writeJpeg(folder + QStringLiteral("/good 2.jpg"), 200, 300));
        const QByteArray whole = test::readFile(folder + QStringLiteral("/good 1.jpg"));
        QVERIFY(test::writeFile(folder + QStringLiteral("/truncated.jpg"),
                                whole.left(whole.size() / 2)));
        QVERIFY(test::writeFile(folder + QStringLiteral("/text.jpg"), "Dear diary"));
        QVERIFY(test::writeFile(folder + QStringLiteral("/notraw.cr2"), "Dear diary, again"));
        const QString locked = folder + QStringLiteral("/locked.jpg");
        QVERIFY(writeJpeg(locked));
        // The owner may write but not read. For root that makes no difference by itself, hence the
        // object that takes the override away below.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));

        ImportOptions options;
        options.mode = mode;
        options.managedDir = path(QStringLiteral("bad-input-%1/Project.assets").arg(mode));
        QList<PhotoAsset> imported;
        ImportSummary summary;
        bool lockedIsUnreadable = false;
        {
            // Lives only in this block, so the override is lost for the import and the threads it
            // starts, and is back for the clearing up.
            WithoutReadOverride unprivileged;
            // Tried under the same conditions as the import, but judged only later. A check that
            // failed here would leave the function before the permissions are put back.
            lockedIsUnreadable = !QFile(locked).open(QIODevice::ReadOnly);
            summary = ImportJob::run({folder}, options, nullptr,
                                     [&](const QList<PhotoAsset>& b) { imported += b; }, {});
        }
        // Readable again before the first check that could end the test.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        QVERIFY(lockedIsUnreadable);
        // The messages come in the order of the names. For the locked file they differ by mode: a
        // managed import copies first and fails at that, while the other one fails when it opens
        // the photograph to judge it.
        const QStringList expected{
            mode == 1 ? QStringLiteral("locked.jpg: could not copy into the project")
                      : QStringLiteral("locked.jpg: not a readable image (Permission denied)"),
            QStringLiteral("notraw.cr2: not a readable image ("),
            QStringLiteral("text.jpg: not a readable image ("),
            QStringLiteral("truncated.jpg: not a readable image (")};
        QCOMPARE(summary.errors.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(summary.errors.at(i).startsWith(expected.at(i)),
                     qPrintable(summary.errors.at(i)));
        QCOMPARE(summary.failed, expected.size());
        // Two good photographs and four bad ones. In managed mode the project's folder lies inside
        // the folder being imported, and the copies made there must not add to the number.
        QCOMPARE(summary.total, 6);
        QCOMPARE(summary.imported + summary.failed, 6);
        QStringList good;
        for (const PhotoAsset& photo : imported)
            good.append(photo.fileName);
        QVERIFY(good.contains(QStringLiteral("good 1.jpg")));
        QVERIFY(good.contains(QStringLiteral("good 2.jpg")));

        if (mode == 1) {
            // Copies of photographs that failed are not left behind.
            QStringList kept = QDir(options.managedDir).entryList(QDir::Files);
            kept.sort();
            good.sort();
            // Files that could be copied but not shown, such as text.jpg, have been in the folder
            // for a while. Comparing the folder with the names imported shows that they were taken
            // out again.
            QCOMPARE(kept, good);
            for (const PhotoAsset& photo : imported) {
                QCOMPARE(photo.storageMode, StorageMode::Managed);
                QCOMPARE(QFileInfo(photo.sourcePath).absolutePath(), options.managedDir);
            }
        }
    }

    void managedImportSkipsFilesThatCannotBeCopied()
    {
        const QStringList files = makeJpegs(QStringLiteral("uncopied"), 3);
        const QString blocked = path(QStringLiteral("uncopied-blocked"));
        QVERIFY(test::writeFile(blocked, "a file where the folder should be"));
        // The parent of the managed folder is a plain file, so none of the three copies can be
        // made. The import has to go through all of them and still come to its end.
        ImportOptions options = importOptions(1, blocked + QStringLiteral("/P.assets"));
        QList<PhotoAsset> imported;
        const ImportSummary summary = ImportJob::run(
            files, options, nullptr, [&](const QList<PhotoAsset>& b) { imported += b; }, {});
        QCOMPARE(summary.failed, 3);
        QCOMPARE(summary.imported, 0);
        QVERIFY(imported.isEmpty());
        QCOMPARE(summary.errors.first(),
                 QStringLiteral("Cannot create %1").arg(options.managedDir));

        // Importing the same file twice in managed mode gives the same copy.
        ImportOptions managed = importOptions(1, path(QStringLiteral("uncopied/P.assets")));
        // Runs a whole import of the one file and gives back where its copy lies. Called twice, it
        // stands for a user who imports the same photograph again.
        const auto importOnce = [&]() {
            QString copy;
            ImportJob::run({files.first()}, managed, nullptr,
                           [&](const QList<PhotoAsset>& b) { copy = b.first().sourcePath; }, {});
            return copy;
        };
        const QString first = importOnce();
        QCOMPARE(first, managed.managedDir + QStringLiteral("/p0000.jpg"));
        QCOMPARE(importOnce(), first);
        // One file in the folder shows that the second import made no further copy beside the
        // first.
        QCOMPARE(QDir(managed.managedDir).entryList(QDir::Files).size(), 1);
    }

    void cancelKeepsWhatWasCollected()
    {
        const QStringList files = makeJpegs(QStringLiteral("cancel"), 130);
        std::atomic_bool cancel{false};
        QStringList events;
        const ImportSummary summary = ImportJob::run(
            files, {}, &cancel,
            [&](const QList<PhotoAsset>& b) {
                events.append(QStringLiteral("batch %1").arg(b.size()));
                // Cancelling from within the first batch fixes the moment: one photograph has been
                // handed over, and the others have not.
                cancel = true;
            },
            [&](int done, int total) {
                events.append(QStringLiteral("progress %1/%2").arg(done).arg(total));
            });
        // Files judged meanwhile are left out with the rest.
        QCOMPARE(events, QStringList({QStringLiteral("batch 1"), QStringLiteral("progress 1/130"),
                                      QStringLiteral("progress 1/130")}));
        // The summary says that the import was cut off, so a caller can tell one photograph out of
        // 130 from a complete import of one. Progress was reported twice at 1, once with the batch
        // and once at the close.
        QVERIFY(summary.cancelled);
        QCOMPARE(summary.imported, 1);

        // Cancelled while running, wherever the worker is: every record
        // collected arrives, then the final progress, then finished.
        ImportJob job;
        Recorded out;
        record(job, out);
        QSignalSpy finished(&job, &ImportJob::finished);
        job.start({path(QStringLiteral("cancel"))}, {});
        // Follows the start at once, so how far the worker has come is open. The checks that
        // follow are therefore relations that hold wherever it stopped, not fixed numbers.
        job.cancel();
        QVERIFY(finished.wait(60000));
        QVERIFY(out.summary.cancelled);
        QVERIFY(out.summary.imported < 130);
        QCOMPARE(out.events.last(), QStringLiteral("finished"));
        // The event before the last is the closing progress. In a cancelled import it stops at the
        // number imported, below the total.
        QCOMPARE(out.events.at(out.events.size() - 2),
                 QStringLiteral("progress %1/%2").arg(out.summary.imported).arg(out.summary.total));
        // Added up from the batches that really arrived, to compare with the number the summary
        // claims. A batch lost on the way between the threads would show here.
        int received = 0;
        for (const auto& batch : out.batches)
            received += batch.size();
        QCOMPARE(received, out.summary.imported);
    }

    void destroyingARunningJobEndsItQuietly()
    {
        const QStringList files = makeJpegs(QStringLiteral("destroy"), 40);
        // Declared outside the blocks, as it has to outlive both jobs: a signal that came after
        // their end would still write to it.
        int finishedCount = 0;
        {
            // The block ends right after the start, so the destructor meets a job that is still at
            // work. It has to end the work without announcing it.
            ImportJob job;
            connect(&job, &ImportJob::finished, this, [&] { ++finishedCount; });
            job.start(files, {});
        }
        {
            MetadataJob job;
            connect(&job, &MetadataJob::finished, this, [&] { ++finishedCount; });
            job.start({{QStringLiteral("id"), files.first()}});
        }
        // Signals from another thread wait in the event queue. They are given the chance to arrive
        // before the count is checked, or it would be zero for lack of an event loop.
        QCoreApplication::processEvents();
        QCOMPARE(finishedCount, 0);
    }

    // --- Metadata job --------------------------------------------------------

    void metadataArrivesInBatches()
    {
        const QString photo = path(QStringLiteral("metadata/exif.jpg"));
        QVERIFY(writeJpeg(photo));
        QVERIFY(test::setExifTags(
            photo, {{QStringLiteral("Exif.Image.Model"), QStringLiteral("Nine")},
                    {QStringLiteral("Exif.Photo.ISOSpeedRatings"), QStringLiteral("400")}}));
        QHash<QString, QString> wanted;
        // The 125 odd ids point to the photograph with facts and the 125 even ones to a file that
        // does not exist.
        for (int i = 0; i < 250; ++i)
            wanted.insert(QStringLiteral("id-%1").arg(i),
                          i % 2 ? photo : path(QStringLiteral("metadata/missing.jpg")));

        MetadataJob job;
        QList<int> sizes;
        MetadataById received;
        bool onGuiThread = false;
        // The batches are collected into one table as well as measured, since the ids come from a
        // hash and no order among them can be relied on.
        connect(&job, &MetadataJob::batchReady, this, [&](const MetadataById& batch) {
            sizes.append(batch.size());
            received.insert(batch);
        });
        connect(&job, &MetadataJob::finished, this,
                [&] { onGuiThread = QThread::currentThread() == qApp->thread(); });
        QSignalSpy finished(&job, &MetadataJob::finished);
        job.start(wanted);
        // Ignored because the first run is still going: "other" must not turn up in what is
        // received.
        job.start({{QStringLiteral("other"), photo}});
        QVERIFY(finished.wait(60000));
        // 250 ids in batches of at most 100 make 100, 100 and a rest of 50.
        QCOMPARE(sizes, QList<int>({100, 100, 50}));
        QVERIFY(onGuiThread);
        QCOMPARE(received.size(), 250);
        QVERIFY(!received.contains(QStringLiteral("other")));
        QCOMPARE(received.value(QStringLiteral("id-1")).cameraModel, QStringLiteral("Nine"));
        QCOMPARE(received.value(QStringLiteral("id-1")).iso, 400);
        // A file that cannot be read still gets its record, an empty one, so each id that was
        // asked for is answered.
        QCOMPARE(received.value(QStringLiteral("id-2")), PhotoMetadata());

        // Nothing to read: no run and no signal.
        QSignalSpy batches(&job, &MetadataJob::batchReady);
        job.start({});
        QVERIFY(!job.isRunning());
        QCoreApplication::processEvents();
        QCOMPARE(batches.count(), 0);
        // The spy on finished has been there since the first run, so a count of one means that the
        // empty start added no signal.
        QCOMPARE(finished.count(), 1);
    }
};

// The class is declared in this source file and not in a header, so the code that moc writes for
// it is included right after. Without that include the signals and slots of the class would have
// no definitions to link to.
BREVO_TEST_MAIN(ImportTest)
#include "tst_import.moc"
