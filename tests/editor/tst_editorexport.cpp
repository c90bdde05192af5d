/*
 * Checks how photographs and cut-outs are written to disk and how the editor reports an export
 * run. The helpers at the top draw pictures, hold an exporter on semaphores, watch a folder
 * through inotify and wire an editor to a temporary project and catalog. One group of tests drives
 * PhotoExportJob directly, either with exportOne or as a run whose finished signal carries an
 * ExportSummary. The other goes through Rig: photographs are added, open() hands the project to
 * the editor, a selection is exported, and the messages land in texts and errors. Tests that wait
 * for a run create their signal spies before starting it.
 */
#include "catalog.h"
#include "editorcontroller.h"
#include "filesizelimit.h"
#include "maskcontroller.h"
#include "photoexportjob.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "projectrig.h"
#include "projectsession.h"
#include "runningwrite.h"
#include "savenew.h"
#include "skips.h"
#include "startsprograms.h"
#include "testsupport.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRgb>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

#include <sys/inotify.h>
#include <unistd.h>

using namespace brevo;

namespace
{

// The bright block fills the left half of the top third only, so the picture looks different after
// every quarter turn. sizeAndTurn relies on this when it probes one corner to tell which way a
// file was turned.
QImage scene(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(60, 90, 140));
    painter.fillRect(0, 0, size.width() / 2, size.height() / 3, QColor(220, 180, 90));
    return picture;
}

// A photograph file of that size, drawn by the test.
QString writePhoto(const QString& path, QSize size)
{
    // QImage::save does not create folders, so the parent is made first. That lets callers pass
    // paths such as "src/IMG_1.png" inside a fresh temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failed save gives an empty path, which then travels into the item or asset built from it.
    return scene(size).save(path) ? path : QString();
}

// Every option not named here keeps the default of ExportOptions; tests that need a suffix, an
// edge limit or a watermark set it on the result.
ExportOptions optionsFor(const QString& folder, const QString& format = QStringLiteral("jpg"))
{
    ExportOptions options;
    options.folder = folder;
    options.format = format;
    return options;
}

// An exporter that lets the test hold every photograph at its start, and
// that fails the items whose name begins with "bad".
struct HeldExporter {
    // The exporter adds a permit here as each photograph reaches it, so a test that acquires one
    // knows that a photograph is under way. Both semaphores are shared pointers because the
    // exporter keeps its own copies and may still be using them after this struct has gone.
    std::shared_ptr<QSemaphore> entered = std::make_shared<QSemaphore>(0);
    std::shared_ptr<QSemaphore> go = std::make_shared<QSemaphore>(0);
    // A check that fails leaves the test early, perhaps with a worker still blocked on go. These
    // permits let it run on, so that destroying the job or the editor does not wait for ever. For
    // this to work the HeldExporter has to be declared after the job or Rig it serves, so that it
    // is destroyed first.
    ~HeldExporter() { go->release(1000); }
    PhotoExportJob::Exporter exporter() const
    {
        // The semaphores are captured by value, not through this, so the function stays usable
        // whatever happens to the struct. No file is written: the returned path is simply the
        // item's name, which tests can compare with summary.files.
        return [entered = entered, go = go](const ExportItem& item, const ExportOptions&) {
            entered->release();
            go->acquire();
            if (item.name.startsWith(QLatin1String("bad")))
                return ExportOutcome{std::nullopt, item.name + QStringLiteral(" broke")};
            return ExportOutcome{item.name, {}};
        };
    }
};

// Items for a held exporter, which looks at nothing but the name. The source path is the same text
// and does not point to a real file.
QList<ExportItem> itemsNamed(const QStringList& names)
{
    QList<ExportItem> items;
    for (const QString& name : names)
        items.append({name, name, {}, 0});
    return items;
}

// The box of pixels that differ between two pictures of the same size.
QRect changedPixels(const QImage& before, const QImage& after)
{
    // In RGB32 each pixel is one 32-bit QRgb, so both pictures can be compared word by word
    // whatever format they came in. The watermark tests pass RGB888, which has three bytes to a
    // pixel and could not be read through a QRgb pointer.
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    // The box starts null, and uniting a null rectangle with a pixel gives just that pixel. Equal
    // pictures therefore return a null box, for which isEmpty() is true.
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (ra[x] != rb[x]) box |= QRect(x, y, 1, 1);
    }
    return box;
}

// A picture of noise, which no encoder can make small.
QImage noise(QSize size)
{
    // A 300 × 200 picture holds 180000 bytes of colour. The tests that cap files at 16 KiB need a
    // picture whose encoded file is sure to pass that limit in every format, JPEG included.
    QImage picture(size, QImage::Format_RGB32);
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    quint32 state = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Unsigned arithmetic wraps modulo 2^32, which this generator depends on; a signed
            // type would overflow with undefined behaviour.
            state = state * 1664525u + 1013864989u;
            // The shift takes the colour from the upper 24 bits of the state, because the lowest
            // bits of such a generator repeat after short periods. The top byte is set to full
            // opacity.
            row[x] = 0xff000000u | (state >> 8);
        }
    }
    return picture;
}

// A 300 × 200 photograph of noise and an empty output folder beside it.
struct NoiseExport {
    // The folder has to be declared first: source and out are initialised from it, and members are
    // initialised in the order of their declaration.
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("a.png"));
    QString out = dir.filePath(QStringLiteral("out"));
    // Writes the photograph and creates the output folder, so it has to be called, and checked,
    // before anything uses them. A WrittenNames on the output folder in particular needs the
    // folder to exist already.
    bool ready() const { return noise(QSize(300, 200)).save(source) && QDir().mkpath(out); }
};

// The names of the files a folder saw written to, as the system reports them:
// whatever a write touches under a name is visible there while it lasts.
class WrittenNames
{
  public:
    // Only writes to content and the closing of written files are asked for, not renames or links.
    // A file written under a temporary name and then moved into place is therefore reported under
    // the temporary name alone. IN_NONBLOCK lets names() stop when the queue is empty instead of
    // blocking, and m_fd must be declared before m_watch, which is built from it.
    explicit WrittenNames(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(m_fd < 0 ? -1
                           : inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                               IN_MODIFY | IN_CLOSE_WRITE))
    {
    }
    ~WrittenNames()
    {
        // Closing the inotify descriptor also removes its watch, so the watch needs no call of its
        // own.
        if (m_fd >= 0) ::close(m_fd);
    }
    // False when either inotify itself or the watch could not be set up. Tests check it first,
    // since an object that sees nothing would report no names and let their checks pass for the
    // wrong reason.
    bool watching() const { return m_watch >= 0; }
    // Reads the events that have gathered since the watch was set or since the last call, and
    // returns each name once. Reading takes the events out of the queue, so a later call returns
    // only what has happened in between.
    QStringList names()
    {
        QStringList seen;
        // The kernel fills the buffer with inotify_event records, which are read in place through
        // a cast; the alignment makes that access valid.
        alignas(inotify_event) char buffer[16384];
        ssize_t n;
        // One read returns as many whole events as fit. With the queue empty the non-blocking
        // descriptor gives -1, which ends the loop.
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // The length is zero when an event concerns the watched folder itself, and then
                // there is no name to read.
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (!seen.contains(name)) seen << name;
                // Records vary in length: len counts the name with its padding of null bytes, so
                // the next record begins after the fixed part plus len.
                at += sizeof(inotify_event) + event->len;
            }
        return seen;
    }

  private:
    int m_fd;
    int m_watch;
};

// A project in a temporary folder with its photo list, the catalog and the
// editor, as the application wires them.
struct Rig : test::ProjectRig {
    // The catalog comes before the editor in the declarations because the editor is given a
    // pointer to it in open().
    CatalogStore catalog;
    std::unique_ptr<EditorController> editor = std::make_unique<EditorController>();
    QStringList ids;
    QStringList texts;
    QList<bool> errors;

    Rig()
    {
        catalog.open(dir.filePath(QStringLiteral("catalog")));
        // Connected before open(), so that messages sent while a project is being handed over are
        // recorded as well. The two lists grow together: texts.at(i) and errors.at(i) belong to
        // the same message.
        QObject::connect(editor.get(), &EditorController::notify,
                         [this](const QString& text, bool isError) {
                             texts << text;
                             errors << isError;
                         });
    }
    ~Rig()
    {
        // The editor is parted from the project and then destroyed here, while everything it
        // refers to still exists. Left to member destruction it would outlive texts and errors,
        // which are declared after it and which its notify handler writes to. A test may have
        // reset the editor already, hence the check.
        if (editor) editor->setContext(nullptr, nullptr, &catalog);
        editor.reset();
    }

    // Draws a photograph, writes it where the project expects that name, and adds it to the
    // project. Returns the new id, or an empty string when the project did not take it.
    QString add(const QString& name, QSize size = QSize(60, 40))
    {
        PhotoAsset photo = photoAt(name);
        // The path is replaced by the result of the write, so if the file could not be saved the
        // asset has an empty path and, from the next line, an empty format.
        photo.sourcePath = writePhoto(photo.sourcePath, size);
        photo.format = QFileInfo(photo.sourcePath).suffix().toLower();
        photo.fileMtime = nowUtc();
        const QString id = addPhoto(photo);
        if (id.isEmpty()) return {};
        ids << id;
        return id;
    }

    // Hands the project and the catalog to the editor. Settings that the editor is to read at that
    // moment must be in the catalog before this call. Calling it again passes the same context a
    // second time, which rereadingTheSameOptionsSignalsNothing does on purpose.
    void open()
    {
        editor->setContext(session.get(), &photos, &catalog);
        editor->setActive(true);
    }

    // Takes a photograph's id where the list wants a row. With toggle set, selecting a photograph
    // that is already selected takes it out again, and selecting another adds it to those chosen.
    void select(const QString& id, bool toggle = false) { photos.select(rowOf(id), toggle, false); }

    // Only names the folder; the export is left to create it.
    QString out() const { return dir.path() + QStringLiteral("/out"); }
    // Gives the names in sorted order, not in the order of writing. If the folder was never
    // created the list is empty, so tests of refused exports can use it too.
    QStringList written() const { return QDir(out()).entryList(QDir::Files, QDir::Name); }

    // Exports and waits for the run's end.
    bool exportAndWait(const QString& format = QStringLiteral("jpg"))
    {
        // The spy must exist before the run starts, or the signal could be missed.
        QSignalSpy finished(&editor->photoExport()->exportJob(), &PhotoExportJob::finished);
        // Passes the folder as a file URL, whereas several tests pass rig.out() as a plain path,
        // so between them both forms are covered.
        editor->photoExport()->exportSelection(QUrl::fromLocalFile(out()).toString(), format);
        // An export that was refused starts no run and sends no finished signal. Asking
        // exporting() first makes that case return false at once instead of after the full wait.
        return editor->photoExport()->exporting() && finished.wait(test::kWaitMs);
    }
};

// Asks the tiffinfo program for the depth of a TIFF file and returns its whole line, trimmed, such
// as "Bits/Sample: 16". The result is empty if the program cannot be started, takes longer than
// ten seconds or prints no such line.
QString tiffBits(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("tiffinfo"), {path});
    if (!info.waitForFinished(10000)) return {};
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
        if (line.trimmed().startsWith(QLatin1String("Bits/Sample:"))) return line.trimmed();
    return {};
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot whose name ends
// in _data supplies the rows for the test of the same name, which then runs once per row and reads
// its values with QFETCH.
class TestEditorExport : public QObject
{
    Q_OBJECT

    // Where the writes keep their notes.
    brevo::test::AppFoldersInTemporary m_appFolders;

  private slots:
    // Runs before every test and before every row of a test with data, so each one starts with its
    // own application folders.
    void init() { m_appFolders.use(); }
    // Waits for work still in the global thread pool, so that a task from one test does not run on
    // into the next or use folders that have been replaced.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    // --- the job ---

    void filesAreNamedWithoutOverwriting()
    {
        // Writes one item twice with the same suffix. The first file takes IMG_1-web.jpg; the
        // second finds that name taken and becomes IMG_1-web-1.jpg, with the number after the
        // suffix.
        QTemporaryDir dir;
        ExportItem item{writePhoto(dir.filePath(QStringLiteral("src/IMG_1.png")), QSize(30, 20)),
                        QStringLiteral("IMG_1"),
                        {},
                        0};
        ExportOptions options = optionsFor(dir.filePath(QStringLiteral("out")));
        options.suffix = QStringLiteral("-web");
        QCOMPARE(*PhotoExportJob::exportOne(item, options).path,
                 dir.filePath(QStringLiteral("out/IMG_1-web.jpg")));
        QCOMPARE(*PhotoExportJob::exportOne(item, options).path,
                 dir.filePath(QStringLiteral("out/IMG_1-web-1.jpg")));

        // The space and the slash are dropped from the suffix, so it can neither leave a gap in
        // the name nor lead into another folder: " copy/2" becomes "copy2".
        options.suffix = QStringLiteral(" copy/2");
        QCOMPARE(QFileInfo(PhotoExportJob::outputPath(item.name, options)).fileName(),
                 QStringLiteral("IMG_1copy2.jpg"));
        // A suffix is limited to 40 characters. Of the 45 letters here 40 remain, and the slash
        // and dots after them do not reach the name.
        options.suffix = QString(45, QLatin1Char('x')) + QStringLiteral("/..");
        QCOMPARE(QFileInfo(PhotoExportJob::outputPath(item.name, options)).fileName(),
                 QStringLiteral("IMG_1") + QString(40, QLatin1Char('x')) + QStringLiteral(".jpg"));
    }

    void formatsAreWrittenAtTheirDepth_data()
    {
        // A format is not the same as an extension: tif and tif16 both write files ending in .tif
        // and differ only in depth. An empty bits column means that the depth is not checked for
        // that row.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("bits");
        QTest::newRow("jpg") << "jpg"
                             << "jpg"
                             << "";
        QTest::newRow("png") << "png"
                             << "png"
                             << "";
        QTest::newRow("tif") << "tif"
                             << "tif"
                             << "Bits/Sample: 8";
        QTest::newRow("tif16") << "tif16"
                               << "tif"
                               << "Bits/Sample: 16";
    }
    void formatsAreWrittenAtTheirDepth()
    {
        QFETCH(QString, format);
        QFETCH(QString, extension);
        QFETCH(QString, bits);
        QTemporaryDir dir;
        const ExportItem item{writePhoto(dir.filePath(QStringLiteral("a.png")), QSize(30, 20)),
                              QStringLiteral("a"),
                              {},
                              0};
        const ExportOutcome outcome = PhotoExportJob::exportOne(
            item, optionsFor(dir.filePath(QStringLiteral("out")), format));
        QVERIFY2(outcome.path, qPrintable(outcome.error));
        QCOMPARE(QFileInfo(*outcome.path).suffix(), extension);
        // The reader takes the size from the file's header, which also shows that the content is a
        // picture Qt recognises.
        QCOMPARE(QImageReader(*outcome.path).size(), QSize(30, 20));
        if (bits.isEmpty()) return;
        // Only the depth check needs an outside program. Placed here, the requirement does not
        // stop the extension and size checks above from running.
        REQUIRE_STARTING_PROGRAMS();
        QCOMPARE(tiffBits(*outcome.path), bits);
    }

    void failuresNameTheirCause_data()
    {
        // The message column is a pattern in which %1 stands for the folder. The row for the
        // format has no folder to name, but still carries a %1 that is filled with nothing,
        // because QString::arg expects a place to fill.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        // Format names are matched by exact case, so "JPG" is unknown although "jpg" is valid.
        QTest::newRow("format in capitals") << "JPG"
                                            << "out"
                                            << "Unknown export format “JPG”.%1";
        // The photograph a.png is an ordinary file, so no folder can be created beneath it,
        // whatever rights the test runs with.
        QTest::newRow("folder under a file") << "jpg"
                                             << "a.png/out"
                                             << "Cannot create the folder %1.";
    }
    void failuresNameTheirCause()
    {
        QFETCH(QString, format);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const ExportItem item{writePhoto(dir.filePath(QStringLiteral("a.png")), QSize(30, 20)),
                              QStringLiteral("a"),
                              {},
                              0};
        const ExportOutcome outcome =
            PhotoExportJob::exportOne(item, optionsFor(dir.filePath(folder), format));
        QVERIFY(!outcome.path);
        QCOMPARE(outcome.error, message.arg(format == "JPG" ? QString() : dir.filePath(folder)));
    }

    // The JPEG writer refuses sides above 65500 pixels after the file exists.
    void aFailedWriteLeavesNoFile()
    {
        QTemporaryDir dir;
        // At 66000 pixels the width passes the JPEG limit by 500, while PNG can hold it, so the
        // source is written and only the export fails. The height of 2 keeps the picture small.
        const ExportItem item{writePhoto(dir.filePath(QStringLiteral("wide.png")), QSize(66000, 2)),
                              QStringLiteral("wide"),
                              {},
                              0};
        const QString out = dir.filePath(QStringLiteral("out"));
        const ExportOutcome outcome = PhotoExportJob::exportOne(item, optionsFor(out));
        QVERIFY(!outcome.path);
        // The error begins with the item's name, so a message that covers a whole run still tells
        // which photograph failed.
        QVERIFY(outcome.error.startsWith(QStringLiteral("wide: ")));
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList());
    }

    // Nothing is ever written under a photograph's own name: a file takes it
    // only when whole, so an export ended at any point leaves none broken.
    void filesTakeTheirNameOnlyWhenWhole_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("run");
        // Both ways of exporting are covered for each format, since a run and a single exportOne
        // are separate entry points that must keep the same promise.
        for (const char* format : {"jpg", "png", "tif", "tif16"}) {
            QTest::addRow("%s, one photograph", format) << format << false;
            QTest::addRow("%s, a run", format) << format << true;
        }
    }
    void filesTakeTheirNameOnlyWhenWhole()
    {
        QFETCH(QString, format);
        QFETCH(bool, run);
        const NoiseExport fixture;
        QVERIFY(fixture.ready());
        const QString& source = fixture.source;
        const QString& out = fixture.out;
        // The watch has to be set after ready() has made the folder and before the export begins;
        // events from before it are not reported.
        WrittenNames written(out);
        QVERIFY(written.watching());
        const ExportOptions options = optionsFor(out, format);
        // Both items read the same source but have different names, so neither needs a number. The
        // single export uses only the first.
        const QList<ExportItem> items{{source, QStringLiteral("a"), {}, 0},
                                      {source, QStringLiteral("b"), {}, 0}};
        QStringList files;
        if (run) {
            PhotoExportJob job;
            QSignalSpy finished(&job, &PhotoExportJob::finished);
            job.start(items, options);
            QVERIFY(finished.wait(test::kWaitMs));
            // The finished signal has one argument, the summary, which the spy holds as a
            // QVariant.
            files = finished.first().first().value<ExportSummary>().files;
        } else {
            const ExportOutcome outcome = PhotoExportJob::exportOne(items.first(), options);
            QVERIFY2(outcome.path, qPrintable(outcome.error));
            files << *outcome.path;
        }
        // Without this check a run that wrote nothing would pass, since the loop below would have
        // nothing to look at.
        QVERIFY(!files.isEmpty());
        for (const QString& file : files) {
            QCOMPARE(QImageReader(file).size(), QSize(300, 200));
            QVERIFY2(!written.names().contains(QFileInfo(file).fileName()), qPrintable(file));
        }
        // Temporary files may be hidden, so hidden ones are counted too. An equal count means that
        // the folder holds the exported files and nothing besides.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), files.size());
    }

    // Any name that fits the folder is written, and so is the numbered name a
    // taken one is given: the number takes whole letters off the name's end,
    // never its extension. 255 bytes is the most a name can take here.
    void aNameThatFitsIsWritten_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("wide"); // two-byte letters
        QTest::addColumn<bool>("taken");
        for (const char* format : {"jpg", "png", "tif16"})
            for (bool taken : {false, true}) {
                // When the name is taken, "-1" adds two bytes. A name of 242 bytes grows to 244
                // and still fits whole, while 254 and 255 would grow to 256 and 257 and have to
                // give up letters.
                for (int bytes : {242, 254, 255})
                    QTest::addRow("%s, %d bytes%s", format, bytes, taken ? ", taken" : "")
                        << format << bytes << false << taken;
                // With two-byte letters a cut cannot always land exactly on the limit, so both an
                // odd and an even length are tried.
                for (int bytes : {254, 255})
                    QTest::addRow("%s, %d bytes of two-byte letters%s", format, bytes,
                                  taken ? ", taken" : "")
                        << format << bytes << true << taken;
            }
    }
    void aNameThatFitsIsWritten()
    {
        QFETCH(QString, format);
        QFETCH(int, bytes);
        QFETCH(bool, wide);
        QFETCH(bool, taken);
        const NoiseExport fixture;
        QVERIFY(fixture.ready());
        const QString extension = format == u"tif16" ? QStringLiteral("tif") : format;
        // The bytes left for the base after the extension and its dot: 255 bytes with jpg leave
        // 251.
        const int room = bytes - int(extension.size()) - 1;
        // The letter é takes two bytes in UTF-8, and a plain "a" fills an odd remainder. A room of
        // 251 gives 125 of the one and one of the other, which is 126 characters but 251 bytes.
        const QString base = wide ? QString(room / 2, QChar(0xE9)) + QString(room % 2, u'a')
                                  : QString(room, u'a');
        const QString name = base + u'.' + extension;
        // Confirms that the name was built to the wanted length in bytes, which is what the
        // folder's limit counts; the length of a QString would not show it.
        QCOMPARE(name.toUtf8().size(), bytes);
        if (taken) {
            QFile there(QDir(fixture.out).filePath(name));
            QVERIFY(there.open(QIODevice::WriteOnly));
            QCOMPARE(there.write("taken"), 5);
        }
        const ExportOutcome outcome = PhotoExportJob::exportOne(
            {fixture.source, base, {}, 0}, optionsFor(fixture.out, format));
        QVERIFY2(outcome.path, qPrintable(outcome.error));
        const QString given = QFileInfo(*outcome.path).fileName();
        // Hidden files are included, so a temporary file left behind would raise the count above
        // the export itself and the file that held the name.
        QCOMPARE(QDir(fixture.out).entryList(QDir::Files | QDir::Hidden).size(), taken ? 2 : 1);
        QCOMPARE(QImageReader(*outcome.path).size(), QSize(300, 200));
        if (!taken) {
            QCOMPARE(given, name);
            return;
        }
        const QString ending = QStringLiteral("-1.") + extension;
        // What remains before the ending must be the beginning of the original base. This shows
        // that letters were taken only from the end and that the extension stayed whole.
        QVERIFY2(given.endsWith(ending) && base.startsWith(given.chopped(ending.size())),
                 qPrintable(given));
        // The longest name that could have been given: 242 bytes allow 244, while 254 and 255 both
        // stop at 255.
        const qsizetype most = qMin<qsizetype>(bytes + 2, 255);
        const qsizetype givenBytes = given.toUtf8().size();
        // The name must also not be cut further than needed. For a 255-byte jpg name of two-byte
        // letters, "-1.jpg" leaves 249 bytes; the base of 251 can shrink to 250 or 248 but not
        // 249, so the result has 254 bytes, one under the most.
        QVERIFY2(givenBytes <= most && givenBytes >= most - (wide ? 1 : 0),
                 qPrintable(QString::number(givenBytes)));
    }

    // A cut-out is named after its photograph in whatever the folder allows,
    // numbered when taken, and takes its name only when whole: the name never
    // sees a write, and a full disk leaves nothing in the folder.
    void aCutoutIsWrittenWholeUnderANameThatFits_data()
    {
        QTest::addColumn<int>("bytes"); // of the photograph's file name
        QTest::addColumn<bool>("wide"); // two-byte letters
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("full");
        for (bool taken : {false, true}) {
            const char* state = taken ? ", taken" : "";
            // Five bytes include ".jpg", which leaves a stem of a single letter.
            QTest::addRow("a short name%s", state) << 5 << false << taken << false;
            QTest::addRow("255 bytes%s", state) << 255 << false << taken << false;
            QTest::addRow("254 bytes of two-byte letters%s", state) << 254 << true << taken << false;
            QTest::addRow("255 bytes of two-byte letters%s", state) << 255 << true << taken << false;
        }
        QTest::newRow("a full disk") << 5 << false << false << true;
    }
    void aCutoutIsWrittenWholeUnderANameThatFits()
    {
        QFETCH(int, bytes);
        QFETCH(bool, wide);
        QFETCH(bool, taken);
        QFETCH(bool, full);
        const NoiseExport fixture;
        QVERIFY(fixture.ready());
        // The four bytes taken off are those of ".jpg", which is added back when the request's
        // file name is built.
        const int room = bytes - 4;
        const QString stem = wide ? QString(room / 2, QChar(0xE9)) + QString(room % 2, u'a')
                                  : QString(room, u'a');
        MaskController::CutoutRequest request;
        request.sourcePath = fixture.source;
        // Cut-outs go into a folder beside the project that bears its name, so "Trip.brevobook"
        // leads to "Trip Cutouts". The project file itself does not have to exist for this.
        request.projectPath = QDir(fixture.out).filePath(QStringLiteral("Trip.brevobook"));
        request.fileName = stem + QStringLiteral(".jpg");
        QCOMPARE(request.fileName.toUtf8().size(), bytes);
        // The matte has the same size as the photograph, one byte to a pixel, and is filled with a
        // single value because this test looks at the file and its name, not at the cut.
        request.matte = QImage(QSize(300, 200), QImage::Format_Grayscale8);
        request.matte.fill(255);
        const QString folder = QDir(fixture.out).filePath(QStringLiteral("Trip Cutouts"));
        // The folder is created ahead of writeCutout because it must exist before it can be
        // watched.
        QVERIFY(QDir().mkpath(folder));
        QString first;
        // The earlier cut-out is made by the same call, so it has exactly the name the second one
        // will want. It is written before the watch is set, so its own events do not mix with
        // those under test.
        if (taken) {
            first = MaskController::writeCutout(request);
            QVERIFY(!first.isEmpty());
        }
        WrittenNames written(folder);
        QVERIFY(written.watching());
        QString path;
        if (full) {
            // The limit of 16384 bytes stands in for a full disk: the cut-out of a noise picture
            // needs far more, so the write starts and then cannot go on.
            const QString outcome = withFileSizeLimitInProcess(16 * 1024, [&] {
                return MaskController::writeCutout(request);
            });
            // An empty path is how writeCutout reports failure.
            QCOMPARE(outcome, QString());
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        path = MaskController::writeCutout(request);
        QVERIFY(!path.isEmpty());
        QCOMPARE(QImageReader(path).size(), QSize(300, 200));
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(!written.names().contains(name), qPrintable(name));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), taken ? 2 : 1);
        // A second cut-out is numbered 2, unlike an exported photograph, whose first number is 1.
        const QString ending = taken ? QStringLiteral("-cutout-2.png") : QStringLiteral("-cutout.png");
        QVERIFY2(name.endsWith(ending) && stem.startsWith(name.chopped(ending.size())),
                 qPrintable(name));
        // Whole letters give way only as far as the folder's limit asks.
        const qsizetype most = qMin<qsizetype>(room + ending.toUtf8().size(), 255);
        // With a 255-byte file name the stem has 251 bytes and "-cutout.png" adds 11. Together
        // that is 262, so the limit of 255 applies and 244 bytes of the stem remain. A one-letter
        // stem needs only 12 bytes and is kept whole.
        const qsizetype nameBytes = name.toUtf8().size();
        QVERIFY2(nameBytes <= most && nameBytes >= most - (wide ? 1 : 0),
                 qPrintable(QString::number(nameBytes)));
    }

    // A write that cannot go on (the disk fills) ends the file part-way: no
    // piece of it stays, and the next export takes the name it would have had.
    void aWriteEndedPartWayLeavesNothing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("extension");
        QTest::newRow("jpg") << "jpg" << "jpg";
        QTest::newRow("png") << "png" << "png";
        QTest::newRow("tif") << "tif" << "tif";
        QTest::newRow("tif16") << "tif16" << "tif";
    }
    void aWriteEndedPartWayLeavesNothing()
    {
        QFETCH(QString, format);
        QFETCH(QString, extension);
        const NoiseExport fixture;
        QVERIFY(fixture.ready());
        const QString& source = fixture.source;
        const QString& out = fixture.out;
        const ExportItem item{source, QStringLiteral("a"), {}, 0};
        const ExportOptions options = optionsFor(out, format);
        // The export runs with files limited to 16 KiB, less than the noise picture needs in any
        // of these formats. The limit holds only for this call; the second export below writes a
        // full file.
        const QString error = withFileSizeLimitInProcess(16 * 1024, [&] {
            const ExportOutcome outcome = PhotoExportJob::exportOne(item, options);
            // An export that got through against expectation returns a word that cannot match the
            // error text, so the comparison below fails and shows what happened.
            return outcome.path ? QStringLiteral("written") : outcome.error;
        });
        // The message gives the name the photograph was to have, not that of a temporary file,
        // followed by the system's own text for a file that passed its size limit.
        QCOMPARE(error, QStringLiteral("a: Cannot write a.%1: File too large.").arg(extension));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());

        const ExportOutcome again = PhotoExportJob::exportOne(item, options);
        QVERIFY2(again.path, qPrintable(again.error));
        // The plain name without a number shows that the failed attempt did not keep a.jpg, or its
        // like, occupied.
        QCOMPARE(*again.path, QDir(out).filePath(QStringLiteral("a.") + extension));
    }

    // What a write killed part-way left in a folder goes with the next export
    // or saved file there; look-alikes stay, and so does the temporary file
    // of a write still running, here or in another process.
    void leftoversGoWithTheNextWriteThere_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("holder");
        // Three ways of writing times three holders make nine rows, since each way of writing has
        // to clear the folder by itself.
        for (const char* write :
             {"photo export, a run", "photo export, one photograph", "a file saved whole"})
            for (const char* holder : {"nobody", "this process", "another process"})
                QTest::addRow("%s: running write held by %s", write, holder)
                    << QString::fromLatin1(write) << QString::fromLatin1(holder);
    }
    void leftoversGoWithTheNextWriteThere()
    {
        QFETCH(QString, write);
        QFETCH(QString, holder);
        const NoiseExport fixture;
        QVERIFY(fixture.ready());
        const QString& out = fixture.out;
        const QDir folder(out);
        // Temporary files as an interrupted write would leave them, with names made by the same
        // function that real writes use. The last target has 254 bytes, so there is no room to add
        // a whole temporary ending to it and its name has to be shortened.
        const QStringList cut{
            files::temporaryPathFor(folder.filePath(QStringLiteral("p080.jpg"))),
            files::temporaryPathFor(folder.filePath(QStringLiteral("p081.tif"))),
            files::temporaryPathFor(
                folder.filePath(QString(250, QLatin1Char('n')) + QStringLiteral(".png"))),
        };
        for (const QString& file : cut)
            QVERIFY(test::writeFile(file, "half a picture"));
        // The mark is the eight characters that stand before the closing ".tmp" in a real
        // temporary name. Using it in the look-alikes makes them differ from a true leftover in
        // one respect only.
        const QString mark = QFileInfo(cut.first()).fileName().chopped(4).right(8);
        // Each name misses the temporary pattern by one detail: capitals in the mark, seven
        // characters instead of eight, a dash for the dot, no leading dot, something after ".tmp",
        // or no file name before the mark. Loosening the pattern would delete one of these.
        QStringList kept = {
            QStringLiteral("notes.txt"),
            QStringLiteral(".p080.jpg.0123ABCD.tmp"),
            QStringLiteral(".p080.jpg.0123abc.tmp"),
            QStringLiteral(".p080.jpg-%1.tmp").arg(mark),
            QStringLiteral("p080.jpg.%1.tmp").arg(mark),
            QStringLiteral(".p080.jpg.%1.tmp.bak").arg(mark),
            QStringLiteral(".%1.tmp").arg(mark),
        };
        for (const QString& keep : std::as_const(kept))
            QVERIFY(test::writeFile(folder.filePath(keep), "someone else's"));
        const QString runningPath =
            files::temporaryPathFor(folder.filePath(QStringLiteral("p082.jpg")));
        // This object stands for a write in progress and must live until the folder has been
        // compared, since it is what keeps the file in use.
        const test::RunningWrite running(holder, runningPath);
        QVERIFY(running.ready());
        // A file in use has to survive. With the holder "nobody" it is an ordinary leftover and
        // must go with the others, so it is not added to the list.
        if (running.held()) kept << QFileInfo(runningPath).fileName();

        const ExportItem item{fixture.source, QStringLiteral("a"), {}, 0};
        const ExportOptions options = optionsFor(out);
        QString made;
        if (write == QLatin1String("photo export, a run")) {
            PhotoExportJob job;
            QSignalSpy finished(&job, &PhotoExportJob::finished);
            job.start({item}, options);
            QVERIFY(finished.wait(test::kWaitMs));
            const ExportSummary summary = finished.first().first().value<ExportSummary>();
            QCOMPARE(summary.files.size(), 1);
            made = summary.files.first();
        } else if (write == QLatin1String("photo export, one photograph")) {
            const ExportOutcome outcome = PhotoExportJob::exportOne(item, options);
            QVERIFY2(outcome.path, qPrintable(outcome.error));
            made = *outcome.path;
        } else {
            made = folder.filePath(QStringLiteral("a-cutout.png"));
            QVERIFY(files::saveNew(made, "a cutout").ok);
        }
        // The files in cut are missing from this list on purpose: the write must have removed them
        // all. The new file is the only addition.
        QStringList expected = kept;
        expected << QFileInfo(made).fileName();
        // Both lists are sorted with the same comparison, because QDir orders its entries by rules
        // that may differ from those of QStringList::sort.
        expected.sort();
        QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, expected);
    }

    void sizeAndTurn_data()
    {
        QTest::addColumn<int>("maxEdge");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("written");
        // The edge is an upper bound, so a photograph smaller than it is not enlarged.
        QTest::newRow("edge above the photograph") << 4000 << 0 << QSize(3000, 1500);
        QTest::newRow("edge 1000") << 1000 << 0 << QSize(1000, 500);
        // The limit applies to the longer side, whichever that is: 3000 × 1500 shrinks by three to
        // 1000 × 500, and the quarter turn makes it 500 × 1000.
        QTest::newRow("quarter turn") << 1000 << 90 << QSize(500, 1000);
        QTest::newRow("turned back") << 1000 << -90 << QSize(500, 1000);
        QTest::newRow("full turn") << 1000 << 360 << QSize(1000, 500);
    }
    void sizeAndTurn()
    {
        QFETCH(int, maxEdge);
        QFETCH(int, rotation);
        QFETCH(QSize, written);
        QTemporaryDir dir;
        const ExportItem item{writePhoto(dir.filePath(QStringLiteral("a.png")), QSize(3000, 1500)),
                              QStringLiteral("a"),
                              {},
                              rotation};
        ExportOptions options = optionsFor(dir.filePath(QStringLiteral("out")), "png");
        options.maxEdge = maxEdge;
        const ExportOutcome outcome = PhotoExportJob::exportOne(item, options);
        QVERIFY2(outcome.path, qPrintable(outcome.error));
        const QImage picture(*outcome.path);
        QCOMPARE(picture.size(), written);
        // The bright block of the scene stands top left; a clockwise quarter turn takes it top
        // right.
        const int quarter = ((rotation / 90) % 4 + 4) % 4;
        // The quarter is brought into 0 to 3 because the remainder of a negative number is
        // negative in C++: -90 gives -1, and adding 4 before the second remainder makes it 3, a
        // turn to the left. 360 gives 4 and then 0. The probe stands five pixels inside the
        // corner, away from the picture's edge.
        const QPoint probe = quarter == 1   ? QPoint(written.width() - 5, 5)
                             : quarter == 3 ? QPoint(5, written.height() - 5)
                                            : QPoint(5, 5);
        // The bright block has a red value of 220 and the ground one of 60, so 150 tells them
        // apart even if scaling shifts the values a little.
        QVERIFY(qRed(picture.pixel(probe)) > 150);
    }

    void watermarkGeometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("margin");
        // The text height is a percentage of the 4000-pixel side, 4 % being 160, and the margin is
        // half the text height, 80.
        QTest::newRow("size 4") << QSize(4000, 3000) << 4 << "bottomRight" << 160 << 80;
        QTest::newRow("size 0 counts as 1") << QSize(4000, 3000) << 0 << "topLeft" << 40 << 20;
        // One percent of 600 would be 6 pixels, which is raised to 8. The margin is 6 here, more
        // than half of that height, so it has a lower bound as well.
        QTest::newRow("at least 8 px") << QSize(600, 400) << 1 << "topRight" << 8 << 6;
        QTest::newRow("bottom left") << QSize(600, 400) << 8 << "bottomLeft" << 48 << 24;
        QTest::newRow("centre") << QSize(600, 400) << 8 << "centre" << 48 << 24;
    }
    void watermarkGeometry()
    {
        QFETCH(QSize, size);
        QFETCH(int, percent);
        QFETCH(QString, position);
        QFETCH(int, pixelSize);
        QFETCH(int, margin);
        ExportOptions options;
        // Spaces at the ends are removed and each run of spaces inside becomes one, as the
        // expected "© Ann Lee" shows.
        options.watermark = QStringLiteral("  © Ann   Lee ");
        options.watermarkSize = percent;
        options.watermarkPosition = position;
        options.watermarkOpacity = 100;
        const WatermarkLayout layout = PhotoExportJob::watermarkLayout(size, options);
        QCOMPARE(layout.text, QStringLiteral("© Ann Lee"));
        QCOMPARE(layout.pixelSize, pixelSize);
        QCOMPARE(layout.margin, margin);

        QImage picture(size, QImage::Format_RGB888);
        // On a flat ground every pixel that differs afterwards was drawn by the watermark, which
        // makes changedPixels an exact measure of it.
        picture.fill(QColor(128, 128, 128));
        const QImage before = picture;
        PhotoExportJob::applyWatermark(picture, options);
        const QRect drawn = changedPixels(before, picture);
        QVERIFY(!drawn.isEmpty());
        // The text and its shadow keep the margin from the corner they stand in.
        const int w = size.width(), h = size.height();
        QVERIFY(QRect(margin, margin, w - 2 * margin, h - 2 * margin).contains(drawn));
        // Staying inside the margins would also be true of text in the wrong corner, so the next
        // checks require it to be close to its own edges. Half the text height is allowed
        // vertically, because glyphs do not fill the full height of their line.
        if (position.startsWith(QLatin1String("top")))
            QVERIFY(drawn.top() < margin + pixelSize / 2);
        if (position.startsWith(QLatin1String("bottom")))
            QVERIFY(drawn.bottom() > h - margin - pixelSize / 2);
        if (position.endsWith(QLatin1String("Left")))
            QVERIFY(drawn.left() < margin + 2 + pixelSize / 8);
        // QRect::right() is the last column inside, so the furthest allowed one is w - margin - 1.
        // For 4000 pixels, a margin of 80 and a height of 160, the text must end between columns
        // 3898 and 3919.
        if (position.endsWith(QLatin1String("Right")))
            QVERIFY(drawn.right() > w - margin - 3 - pixelSize / 8);
        // The name "centre" matches none of the four edge checks above, so this is the only test
        // of its place, and only across the width.
        if (position == QLatin1String("centre"))
            QVERIFY(qAbs(drawn.center().x() - w / 2) < pixelSize / 2);
        // Glyphs of a font that tall, not more.
        QVERIFY(drawn.height() > pixelSize / 2 && drawn.height() < pixelSize * 3 / 2);
    }

    void blankWatermarkDrawsNothing()
    {
        ExportOptions options;
        // Three spaces are not an empty string, but nothing is left of them once the text has been
        // trimmed.
        options.watermark = QStringLiteral("   ");
        QImage picture(200, 100, QImage::Format_RGB888);
        picture.fill(Qt::gray);
        const QImage before = picture;
        PhotoExportJob::applyWatermark(picture, options);
        QCOMPARE(picture, before);
    }

    // Each photograph is read while the one before it develops: every file
    // still gets its own photograph, in order, and a broken one fails alone.
    void aRunPairsEachPhotographWithItsOwnFile()
    {
        QTemporaryDir dir;
        // The three photographs share one name, so their sizes are the only way to tell which of
        // them ended up in which file.
        const QSize sizes[] = {QSize(30, 20), QSize(40, 20), QSize(50, 20)};
        QList<ExportItem> items;
        // Each one lies in a folder of its own, 0 to 2, because files of the same name cannot
        // share one.
        for (int i = 0; i < 3; ++i)
            items.append({writePhoto(dir.filePath(QStringLiteral("%1/IMG_1.png").arg(i)), sizes[i]),
                          QStringLiteral("IMG_1"),
                          {},
                          0});
        QFile broken(dir.filePath(QStringLiteral("bad.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not a picture") > 0);
        broken.close();
        // The broken item goes second, between good ones, so that a failure that shifted the
        // pairing would give the later files the wrong sizes.
        items.insert(1, {broken.fileName(), QStringLiteral("bad"), {}, 0});

        PhotoExportJob job;
        QSignalSpy finished(&job, &PhotoExportJob::finished);
        QSignalSpy progress(&job, &PhotoExportJob::progress);
        job.start(items, optionsFor(dir.filePath(QStringLiteral("out"))));
        QVERIFY(finished.wait(test::kWaitMs));
        const auto summary = finished.first().first().value<ExportSummary>();
        QCOMPARE(summary.exported, 3);
        QCOMPARE(summary.errors.size(), 1);
        QVERIFY(summary.errors.first().startsWith(QStringLiteral("bad: ")));
        // The numbers run on without a gap: the photograph that failed used up neither a name nor
        // a number.
        const QStringList names{"IMG_1.jpg", "IMG_1-1.jpg", "IMG_1-2.jpg"};
        QCOMPARE(summary.files.size(), names.size());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(QFileInfo(summary.files.at(i)).fileName(), names.at(i));
            QCOMPARE(QImageReader(summary.files.at(i)).size(), sizes[i]);
        }
        // A failed photograph counts as done too, so four items give four progress signals and the
        // last one reads 4 of 4.
        QCOMPARE(progress.size(), 4);
        QCOMPARE(progress.last(), (QVariantList{4, 4}));
    }

    void theCountFollowsEachFileWritten()
    {
        QTemporaryDir dir;
        // The second photograph cannot be read while the test holds all but
        // a little of the decode budget: the first one's count has to come
        // without waiting for it.
        const QString first = writePhoto(dir.filePath(QStringLiteral("first.png")), {30, 20});
        const QString second =
            writePhoto(dir.filePath(QStringLiteral("second.png")), {1200, 1000});
        std::optional<photo::DecodeSlot> hold;
        // All but 4 MiB of the decode budget is held, 4194304 bytes being left. At four bytes a
        // pixel the first photograph needs 2400 bytes and gets through, while the second needs
        // 4800000 and has to wait.
        hold.emplace(photo::decodeBudget() - (quint64(4) << 20));
        PhotoExportJob job;
        QSignalSpy finished(&job, &PhotoExportJob::finished);
        QSignalSpy progress(&job, &PhotoExportJob::progress);
        job.start(
            {{first, QStringLiteral("first"), {}, 0}, {second, QStringLiteral("second"), {}, 0}},
            optionsFor(dir.filePath(QStringLiteral("out"))));
        // The results are kept in variables and checked only after the hold has been let go. A
        // failed QVERIFY returns from the test at once, which would destroy job while hold,
        // declared before it, still kept the second photograph waiting.
        const bool counted = progress.wait(test::kWaitMs);
        // If the run had already ended here, the count might have come only with its end, which is
        // what the test rules out.
        const bool waited = finished.isEmpty();
        hold.reset();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, test::kWaitMs);
        QVERIFY(counted);
        QVERIFY(waited);
        QCOMPARE(progress.first(), (QVariantList{1, 2}));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("out/first.jpg"))));
        QCOMPARE(progress.last(), (QVariantList{2, 2}));
    }

    void aCancelDuringTheLastPhotographStillWritesIt()
    {
        PhotoExportJob job;
        // Declared after the job, so that its destructor frees a blocked worker before the job is
        // destroyed.
        HeldExporter held;
        job.setExporter(held.exporter());
        QSignalSpy finished(&job, &PhotoExportJob::finished);
        QSignalSpy progress(&job, &PhotoExportJob::progress);
        job.start(itemsNamed({QStringLiteral("a")}), {});
        QVERIFY(job.running());
        // A second start while one runs, and an empty one, are ignored.
        job.start(itemsNamed({QStringLiteral("b"), QStringLiteral("c")}), {});
        // Waits until the photograph is inside the exporter. A cancel before that point could stop
        // the run with nothing written, which is a different case.
        QVERIFY(held.entered->tryAcquire(1, 10000));
        job.cancel();
        held.go->release();
        QVERIFY(finished.wait(test::kWaitMs));
        QVERIFY(!job.running());
        const auto summary = finished.first().first().value<ExportSummary>();
        // One file named "a" also shows that the second start neither replaced the run nor added b
        // and c to it.
        QCOMPARE(summary.exported, 1);
        QCOMPARE(summary.files, QStringList{QStringLiteral("a")});
        // The cancel came too late to leave anything out, so the run does not count as cancelled.
        QVERIFY(!summary.cancelled);
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.first(), (QVariantList{1, 1}));
        job.start({}, {});
        QVERIFY(!job.running());
    }

    // --- the controller ---

    void summaryMessages_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("cancelAfterFirst");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QStringList>("failures");
        QTest::newRow("one") << QStringList{"a"} << false << "1 photograph exported" << false
                             << QStringList{};
        // The passing message gives the number of failures and the reason of the first only; the
        // failures list holds all of them, each under its photograph's name.
        QTest::newRow("failures") << QStringList{"a", "bad1", "b", "bad2", "c"} << false
                                  << "3 photographs exported · 2 failed (bad1 broke)" << true
                                  << QStringList{"bad1: bad1 broke", "bad2: bad2 broke"};
        QTest::newRow("only failed")
            << QStringList{"bad1"} << false << "0 photographs exported · 1 failed (bad1 broke)"
            << true << QStringList{"bad1: bad1 broke"};
        // A stopped run names what it did not write; the photograph under way is finished.
        QTest::newRow("cancelled")
            << QStringList{"a", "b", "c"} << true
            << "1 photograph exported · cancelled · 2 not written (b, c)" << false
            << QStringList{"b: not written, the export was stopped first.",
                           "c: not written, the export was stopped first."};
        // Being stopped is not an error in itself, as the row above shows. It is the failed
        // photograph that turns the message into one.
        QTest::newRow("cancelled with a failure")
            << QStringList{"bad1", "b", "c"} << true
            << "0 photographs exported · 1 failed (bad1 broke) · cancelled · 2 not written (b, c)"
            << true
            << QStringList{"bad1: bad1 broke", "b: not written, the export was stopped first.",
                           "c: not written, the export was stopped first."};
    }
    void summaryMessages()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, cancelAfterFirst);
        QFETCH(QString, message);
        QFETCH(bool, isError);
        QFETCH(QStringList, failures);
        Rig rig;
        // The item's name is the file's name without its extension, so "bad1.png" becomes "bad1"
        // and the held exporter fails it.
        for (const QString& name : names)
            rig.add(name + QStringLiteral(".png"));
        rig.open();
        rig.photos.selectAll();
        HeldExporter held;
        rig.editor->photoExport()->exportJob().setExporter(held.exporter());
        QSignalSpy changes(rig.editor->photoExport(), &PhotoExportController::exportChanged);
        QSignalSpy finished(&rig.editor->photoExport()->exportJob(), &PhotoExportJob::finished);
        rig.editor->photoExport()->exportSelection(rig.out(), QStringLiteral("jpg"));
        QVERIFY(rig.editor->photoExport()->exporting());
        QCOMPARE(rig.editor->photoExport()->exportDone(), 0);
        QCOMPARE(rig.editor->photoExport()->exportTotal(), names.size());
        // Starting a run sends a single exportChanged, by which time the total and the count of
        // zero are already in place.
        QCOMPARE(changes.size(), 1);
        if (cancelAfterFirst) {
            // The first photograph has to be under way before the cancel. Then exactly one is
            // finished and the rest are not written, as the rows expect.
            QVERIFY(held.entered->tryAcquire(1, 10000));
            rig.editor->photoExport()->cancelExport();
        }
        // One permit for each photograph is enough for a full run. After a cancel only one is used
        // and the rest stay unclaimed.
        held.go->release(names.size());
        QVERIFY(finished.wait(test::kWaitMs));
        QVERIFY(!rig.editor->photoExport()->exporting());
        QCOMPARE(rig.editor->photoExport()->exportDone(), cancelAfterFirst ? 1 : names.size());
        QCOMPARE(rig.texts, QStringList{message});
        QCOMPARE(rig.errors, QList<bool>{isError});
        QCOMPARE(rig.editor->photoExport()->exportFailures(), failures);
        // The lasting report exists only when there is something to name; a run without failures
        // leaves it empty.
        QCOMPARE(rig.editor->photoExport()->exportReport().isEmpty(), failures.isEmpty());
    }

    void exportOptionsAreStoredAsTheyChange_data()
    {
        // The column held is what the property returns after being set, and stored is the text
        // expected in the catalog. An empty stored means that nothing was written, because the
        // value came out the same as the one already held.
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("held");
        QTest::addColumn<QString>("stored");
        // Exactly 50 characters, with a space at each end. The first 40 keep the leading space,
        // which shows that the suffix is shortened but not trimmed when it is set; spaces are
        // dropped only when the file name is made.
        const QString fifty = QStringLiteral(" a") + QString(46, QLatin1Char('b')) + "c ";
        // An unknown format falls back to jpg, which is also the starting value, so there is no
        // change to store or to signal.
        QTest::newRow("JPG") << QByteArray("exportFormat") << QVariant("JPG") << QVariant("jpg")
                             << "";
        QTest::newRow("gif") << QByteArray("exportFormat") << QVariant("gif") << QVariant("jpg")
                             << "";
        QTest::newRow("empty") << QByteArray("exportFormat") << QVariant("") << QVariant("jpg")
                               << "";
        QTest::newRow("tif16") << QByteArray("exportFormat") << QVariant("tif16")
                               << QVariant("tif16") << "tif16";
        // Negative edges are raised to 0. That is the value already held, so this too counts as no
        // change.
        QTest::newRow("edge -5") << QByteArray("exportMaxEdge") << QVariant(-5) << QVariant(0)
                                 << "";
        QTest::newRow("edge 40000")
            << QByteArray("exportMaxEdge") << QVariant(40000) << QVariant(30000) << "30000";
        QTest::newRow("quality 0")
            << QByteArray("exportQuality") << QVariant(0) << QVariant(1) << "1";
        QTest::newRow("opacity 3")
            << QByteArray("exportWatermarkOpacity") << QVariant(3) << QVariant(5) << "5";
        QTest::newRow("size 25") << QByteArray("exportWatermarkSize") << QVariant(25)
                                 << QVariant(20) << "20";
        QTest::newRow("sharpen High")
            << QByteArray("exportSharpen") << QVariant("High") << QVariant("none") << "";
        QTest::newRow("position centre") << QByteArray("exportWatermarkPosition")
                                         << QVariant("centre") << QVariant("centre") << "centre";
        QTest::newRow("suffix of 50") << QByteArray("exportSuffix") << QVariant(fifty)
                                      << QVariant(fifty.left(40)) << fifty.left(40);
        QTest::newRow("watermark of 130")
            << QByteArray("exportWatermark") << QVariant(QString(130, QLatin1Char('w')))
            << QVariant(QString(120, QLatin1Char('w'))) << QString(120, QLatin1Char('w'));
    }
    void exportOptionsAreStoredAsTheyChange()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(QVariant, held);
        QFETCH(QString, stored);
        Rig rig;
        rig.open();
        QSignalSpy changed(rig.editor->photoExport(), &PhotoExportController::exportOptionsChanged);
        QVERIFY(rig.editor->photoExport()->setProperty(property.constData(), value));
        QCOMPARE(rig.editor->photoExport()->property(property.constData()), held);
        // Builds the catalog key from the property name by dropping "export" and making the next
        // letter small: exportMaxEdge becomes export.maxEdge.
        const QString key = QStringLiteral("export.") +
                            QString::fromLatin1(property.mid(6, 1).toLower() + property.mid(7));
        QCOMPARE(rig.catalog.setting(key, QString()), stored);
        QCOMPARE(changed.size(), stored.isEmpty() ? 0 : 1);
        // The same value again writes and signals nothing.
        QVERIFY(rig.editor->photoExport()->setProperty(property.constData(), value));
        QCOMPARE(changed.size(), stored.isEmpty() ? 0 : 1);

        // A second controller on the same catalog has to arrive at the same value. This shows that
        // the option went through the catalog and was not merely kept in the first object.
        EditorController next;
        next.setContext(nullptr, nullptr, &rig.catalog);
        QCOMPARE(next.photoExport()->property(property.constData()), held);
    }

    void storedOptionsAreNormalisedWhenRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("loaded");
        // Text that is not a number gives the default quality, 92, whereas a number out of range
        // is brought to the nearest bound, as in the next row.
        QTest::newRow("quality abc") << "export.quality"
                                     << "abc" << QByteArray("exportQuality") << QVariant(92);
        QTest::newRow("quality 150") << "export.quality"
                                     << "150" << QByteArray("exportQuality") << QVariant(100);
        // 99999999999 does not fit a 32-bit int. It is treated like unreadable text and gives 0,
        // and is not limited to 30000 as a readable edge above that would be.
        QTest::newRow("overflow") << "export.maxEdge"
                                  << "99999999999" << QByteArray("exportMaxEdge") << QVariant(0);
        QTest::newRow("sharpen High") << "export.sharpen"
                                      << "High" << QByteArray("exportSharpen") << QVariant("none");
        QTest::newRow("format JPG") << "export.format"
                                    << "JPG" << QByteArray("exportFormat") << QVariant("jpg");
        QTest::newRow("png") << "export.format"
                             << "png" << QByteArray("exportFormat") << QVariant("png");
    }
    void storedOptionsAreNormalisedWhenRead()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, loaded);
        Rig rig;
        // Written before open(), because the options are read when the editor receives the
        // catalog.
        QVERIFY(rig.catalog.setSetting(key, stored).ok);
        rig.open();
        QCOMPARE(rig.editor->photoExport()->property(property.constData()), loaded);
        // Reading writes nothing back.
        QCOMPARE(rig.catalog.setting(key, QString()), stored);
    }

    void rereadingTheSameOptionsSignalsNothing()
    {
        Rig rig;
        rig.open();
        // The spy is set after the first open(), so it sees only what the second one sends.
        QSignalSpy changed(rig.editor->photoExport(), &PhotoExportController::exportOptionsChanged);
        rig.open();
        QCOMPARE(changed.size(), 0);
    }

    void presetsListApplySaveAndDelete()
    {
        Rig rig;
        rig.open();
        // Asks the controller anew at each call, so the same helper shows the list before and
        // after presets are saved.
        const auto names = [&rig] {
            QStringList list;
            for (const QVariant& p : rig.editor->photoExport()->exportPresets())
                list << p.toMap().value(QStringLiteral("name")).toString();
            return list;
        };
        const QVariantList builtins = rig.editor->photoExport()->exportPresets();
        QCOMPARE(names(), (QStringList{"Full size", "Web", "Instagram"}));
        QCOMPARE(builtins.at(0).toMap().value("summary").toString(),
                 QStringLiteral("JPEG, full size, quality 95"));
        QCOMPARE(builtins.at(1).toMap().value("summary").toString(),
                 QStringLiteral("JPEG, 2048 px, quality 85, sharpened (standard), “-web”"));
        QVERIFY(builtins.at(2).toMap().value("builtin").toBool());

        QSignalSpy presetsChanged(rig.editor->photoExport(),
                                  &PhotoExportController::exportPresetsChanged);
        // Names are trimmed and compared without regard to case, so " web " collides with the
        // built-in "Web". The message quotes the trimmed name.
        QVERIFY(!rig.editor->photoExport()->saveExportPreset(QStringLiteral(" web ")));
        QCOMPARE(rig.texts.last(),
                 QStringLiteral("“web” is a built-in preset. Choose another name."));
        QVERIFY(rig.errors.last());
        QVERIFY(!rig.editor->photoExport()->saveExportPreset(QStringLiteral("   ")));
        // A blank name is refused without a message; the one text so far is that of the refusal
        // before.
        QCOMPARE(rig.texts.size(), 1);

        rig.editor->photoExport()->setExportQuality(70);
        QVERIFY(rig.editor->photoExport()->saveExportPreset(QStringLiteral("portrait")));
        QVERIFY(rig.editor->photoExport()->saveExportPreset(QStringLiteral("Print")));
        rig.editor->photoExport()->setExportQuality(80);
        // "  Portrait  " is the same preset as "portrait" once trimmed and compared without case.
        // It replaces the earlier one, takes over the new spelling and the quality of 80, and
        // moves behind "Print", as the list below shows.
        QVERIFY(rig.editor->photoExport()->saveExportPreset(QStringLiteral("  Portrait  ")));
        QCOMPARE(rig.texts.last(), QStringLiteral("Export preset “Portrait” saved"));
        QVERIFY(!rig.errors.last());
        // Preset names are limited to 40 characters; the 60 given here are shortened, not refused.
        QVERIFY(rig.editor->photoExport()->saveExportPreset(QString(60, QLatin1Char('n'))));
        QCOMPARE(names(), (QStringList{"Full size", "Web", "Instagram", "Print", "Portrait",
                                       QString(40, QLatin1Char('n'))}));
        // Four saves succeeded, and the two refused ones sent no signal.
        QCOMPARE(presetsChanged.size(), 4);

        rig.editor->photoExport()->setExportQuality(50);
        QVERIFY(rig.editor->photoExport()->applyExportPreset(QStringLiteral("Portrait")));
        QCOMPARE(rig.editor->photoExport()->exportQuality(), 80);
        // Applying needs the exact spelling, unlike saving and deleting, which ignore case and
        // surrounding spaces.
        QVERIFY(!rig.editor->photoExport()->applyExportPreset(QStringLiteral("portrait")));
        QVERIFY(rig.editor->photoExport()->applyExportPreset(QStringLiteral("Web")));
        QCOMPARE(rig.editor->photoExport()->exportSuffix(), QStringLiteral("-web"));
        // Applying a preset also writes its options to the catalog, just as setting them one by
        // one does.
        QCOMPARE(rig.catalog.setting(QStringLiteral("export.maxEdge"), {}), QStringLiteral("2048"));

        QVERIFY(!rig.editor->photoExport()->deleteExportPreset(QStringLiteral("Web")));
        QVERIFY(rig.editor->photoExport()->deleteExportPreset(QStringLiteral(" print ")));
        QVERIFY(rig.editor->photoExport()->deleteExportPreset(QStringLiteral("PORTRAIT")));
        QVERIFY(rig.editor->photoExport()->deleteExportPreset(QString(40, QLatin1Char('n'))));
        // With the last preset of the user's gone the catalog holds an empty list, not an empty
        // text. The built-in presets are not stored there.
        QCOMPARE(rig.catalog.setting(QStringLiteral("export.presets"), {}), QStringLiteral("[]"));
        QVERIFY(!rig.editor->photoExport()->deleteExportPreset(QStringLiteral("Print")));
        // The four saves and the three deletions that succeeded make seven; deleting a built-in
        // preset or one that no longer exists signals nothing.
        QCOMPARE(presetsChanged.size(), 7);
    }

    void storedPresetsAreReadLeniently()
    {
        Rig rig;
        // One preset with a blank name, and one whose format is unknown, whose quality is text
        // instead of a number and whose edge is too large. Bad parts are replaced one by one, so
        // the second preset stays usable.
        QVERIFY(rig.catalog
                    .setSetting(
                        QStringLiteral("export.presets"),
                        QStringLiteral(R"([{"name":"  ","options":{}},)"
                                       R"({"name":"Odd","options":{"format":"gif","quality":"70",)"
                                       R"("maxEdge":99999,"watermark":"W","sharpen":"low"}}])"))
                    .ok);
        rig.open();
        rig.editor->photoExport()->setExportFormat(QStringLiteral("png"));
        const QVariantList presets = rig.editor->photoExport()->exportPresets();
        // Three built-in presets and "Odd"; the entry with the blank name is left out.
        QCOMPARE(presets.size(), 4);
        // The unknown format counts as not given and so means the current one, the quality falls
        // back to 92, and the edge of 99999 is limited to 30000.
        QCOMPARE(
            presets.last().toMap().value("summary").toString(),
            QStringLiteral("current format, 30000 px, quality 92, sharpened (low), watermark"));
        QVERIFY(rig.editor->photoExport()->applyExportPreset(QStringLiteral("Odd")));
        // The png set above is still there, since the preset brings no format of its own.
        QCOMPARE(rig.editor->photoExport()->exportFormat(), QStringLiteral("png"));
        QCOMPARE(rig.editor->photoExport()->exportMaxEdge(), 30000);
        QCOMPARE(rig.editor->photoExport()->exportWatermark(), QStringLiteral("W"));
    }

    void exportSelectionChoosesWhatCanBeExported_data()
    {
        QTest::addColumn<QStringList>("photos"); // "-" before a name: its file is gone
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("messages");
        // With nothing selected the current photograph is exported, which the test makes the last
        // of the list.
        QTest::newRow("current when none selected")
            << QStringList{"a.png", "b.png"} << QStringList{} << QStringList{"b.jpg"}
            << QStringList{"1 photograph exported"};
        QTest::newRow("one of two missing")
            << QStringList{"a.png", "-b.png"} << QStringList{"a.png", "-b.png"}
            << QStringList{"a.jpg"}
            << QStringList{"1 photograph exported · 1 failed (b: the file is missing.)"};
        // When all chosen files are missing, no run is started and the message says so directly,
        // without counts.
        QTest::newRow("only missing")
            << QStringList{"-a.png"} << QStringList{"-a.png"} << QStringList{}
            << QStringList{"The selected files are missing and cannot be exported."};
        // The name "x.y.png" loses only its last extension, so the export is called x.y.jpg.
        QTest::newRow("project order")
            << QStringList{"x.y.png", "b.png", "c.png"} << QStringList{"c.png", "x.y.png"}
            << QStringList{"c.jpg", "x.y.jpg"} << QStringList{"2 photographs exported"};
    }
    void exportSelectionChoosesWhatCanBeExported()
    {
        QFETCH(QStringList, photos);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, written);
        QFETCH(QStringList, messages);
        Rig rig;
        QHash<QString, QString> idOf;
        for (const QString& name : photos) {
            const bool gone = name.startsWith('-');
            const QString file = gone ? name.mid(1) : name;
            idOf.insert(name, rig.add(file));
            // The file is deleted after the photograph has joined the project, so the project
            // still lists it and the export has to find out that it has gone.
            if (gone) QFile::remove(rig.dir.filePath(QStringLiteral("photos/") + file));
        }
        rig.open();
        if (selected.isEmpty()) {
            // b current, nothing selected.
            rig.select(idOf.value(photos.last()));
            // The second, toggling select takes the photograph out of the selection again but
            // leaves it the current one.
            rig.select(idOf.value(photos.last()), true);
            QVERIFY(rig.photos.selectedIds().isEmpty());
        }
        // The first select replaces whatever was chosen and each later one toggles its photograph
        // in. Toggling the first as well would keep an earlier selection.
        for (const QString& name : selected)
            rig.select(idOf.value(name), name != selected.first());
        QSignalSpy finished(&rig.editor->photoExport()->exportJob(), &PhotoExportJob::finished);
        rig.editor->photoExport()->exportSelection(QUrl::fromLocalFile(rig.out()).toString(),
                                                   QStringLiteral("jpg"));
        // Where no file is expected no run starts either, so waiting for its end would only fail
        // after the full time.
        if (!written.isEmpty()) QVERIFY(finished.wait(test::kWaitMs));
        QCOMPARE(rig.written(), written);
        QCOMPARE(rig.texts, messages);
    }

    // What a run could not export stays named, each photograph with its
    // reason, after the passing message has gone, until it is dismissed.
    void failuresStayNamedUntilDismissed_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unreadable file") << "file"
                                         << "b: ";
        QTest::newRow("missing file") << "missing"
                                      << "b: the file is missing.";
        QTest::newRow("unreadable recipe") << "recipe"
                                           << "b: the stored edit could not be read.";
    }
    void failuresStayNamedUntilDismissed()
    {
        QFETCH(QString, broken);
        QFETCH(QString, reason);
        Rig rig;
        const QString a = rig.add(QStringLiteral("a.png"));
        const QString b = rig.add(QStringLiteral("b.png"));
        rig.add(QStringLiteral("c.png"));
        const QString file = rig.dir.filePath(QStringLiteral("photos/b.png"));
        if (broken == "file") {
            QFile damaged(file);
            // The file stays in place but loses its picture, so the failure comes from reading it
            // and not from its absence.
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write("not a picture");
        } else if (broken == "missing") {
            QVERIFY(QFile::remove(file));
        } else {
            // Here the photograph file is sound and the stored edit is what cannot be read. The
            // photograph must then fail and not be exported without its edit.
            rig.session->setEdits({{b, R"({"v":2})"}}, QStringLiteral("Import"));
        }
        rig.open();
        rig.photos.selectAll();
        PhotoExportController& run = *rig.editor->photoExport();
        QVERIFY(rig.exportAndWait());
        QCOMPARE(rig.written(), (QStringList{"a.jpg", "c.jpg"}));
        QCOMPARE(run.exportReport(), QStringLiteral("2 photographs exported · 1 failed"));
        QCOMPARE(run.exportFailures().size(), 1);
        const QString failure = run.exportFailures().first();
        // For the unreadable file only "b: " is known in advance, three characters long, so the
        // size check makes sure that a cause follows it.
        QVERIFY2(failure.startsWith(reason) && failure.size() > 3, qPrintable(failure));
        QCOMPARE(rig.texts.last(),
                 QStringLiteral("2 photographs exported · 1 failed (%1)").arg(failure));

        // A later run that fails nowhere leaves it; dismissing clears it.
        rig.select(a);
        // This run has nothing to report, so it must leave the earlier failure in place rather
        // than replace it with an empty list.
        QVERIFY(rig.exportAndWait());
        QCOMPARE(rig.texts.last(), QStringLiteral("1 photograph exported"));
        QCOMPARE(run.exportFailures(), QStringList{failure});
        QSignalSpy changed(&run, &PhotoExportController::exportChanged);
        run.dismissExportReport();
        QCOMPARE(changed.size(), 1);
        QVERIFY(run.exportReport().isEmpty());
        QVERIFY(run.exportFailures().isEmpty());
    }

    // The failures named belong to the project they were exported from,
    // whether it goes after the run or while it runs.
    void failuresGoWithTheirProject_data()
    {
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("after the run") << false;
        QTest::newRow("while it runs") << true;
    }
    void failuresGoWithTheirProject()
    {
        QFETCH(bool, whileRunning);
        Rig rig;
        rig.add(QStringLiteral("a.png"));
        rig.add(QStringLiteral("bad.png"));
        rig.open();
        rig.photos.selectAll();
        PhotoExportController& run = *rig.editor->photoExport();
        HeldExporter held;
        run.exportJob().setExporter(held.exporter());
        QSignalSpy finished(&run.exportJob(), &PhotoExportJob::finished);
        run.exportSelection(rig.out(), QStringLiteral("jpg"));
        QVERIFY(run.exporting());
        if (whileRunning) {
            // Makes sure that the run has begun its first photograph before the project is taken
            // away.
            QVERIFY(held.entered->tryAcquire(1, 10000));
            // The run is not stopped by this. The message further down still counts one exported
            // and one failed, and says nothing of a cancel.
            rig.editor->setContext(nullptr, nullptr, &rig.catalog);
        }
        // One permit for each of the two photographs.
        held.go->release(2);
        QVERIFY(finished.wait(test::kWaitMs));
        if (!whileRunning) {
            QCOMPARE(run.exportFailures(), QStringList{"bad: bad broke"});
            rig.editor->setContext(nullptr, nullptr, &rig.catalog);
        }
        // The passing message comes in both cases, even when the project went first; only the
        // lasting report is withheld or cleared.
        QCOMPARE(rig.texts.last(), QStringLiteral("1 photograph exported · 1 failed (bad broke)"));
        QVERIFY(run.exportReport().isEmpty());
        QVERIFY(run.exportFailures().isEmpty());
    }

    void nothingChosenIsSaid()
    {
        Rig rig;
        rig.open();
        rig.editor->photoExport()->exportSelection(rig.out(), QStringLiteral("jpg"));
        QCOMPARE(rig.texts, QStringList{QStringLiteral("Select photographs to export.")});
        // Having nothing to export is announced as an error, not as an ordinary notice.
        QVERIFY(rig.errors.first());
        QVERIFY(!rig.editor->photoExport()->exporting());
    }

    // The pending change goes into the project, and the export, first; a
    // second export while one runs is refused with a word, and does nothing
    // else, not even that commit.
    void exportCommitsFirstAndRefusesCallsWhileRunning()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"));
        rig.open();
        rig.select(id);
        // The working settings are set only once the current photograph has finished loading.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor->loading(), test::kWaitMs);
        DevelopSettings brighter;
        brighter.setValue(QStringLiteral("exposure"), 1);
        rig.editor->setWorkingSettingsForTest(brighter);
        HeldExporter held;
        rig.editor->photoExport()->exportJob().setExporter(held.exporter());
        QSignalSpy finished(&rig.editor->photoExport()->exportJob(), &PhotoExportJob::finished);
        rig.editor->photoExport()->exportSelection(rig.out(), QStringLiteral("jpg"));
        const PhotoAsset& stored = rig.session->assets().first();
        // The exporter is still held at this point, so the change was committed by the call itself
        // and not at the end of the run.
        QCOMPARE(stored.recipe, brighter.toBytes());
        QCOMPARE(stored.history.last().label, QStringLiteral("Adjust"));

        DevelopSettings darker;
        darker.setValue(QStringLiteral("exposure"), -1);
        // Leaves a second pending change, so that a commit by the refused export would show in the
        // stored recipe.
        rig.editor->setWorkingSettingsForTest(darker);
        QSignalSpy changes(rig.editor->photoExport(), &PhotoExportController::exportChanged);
        const QString second = rig.out() + QStringLiteral("/second");
        // The folder has to exist beforehand, as the test ends by checking that nothing was put
        // into it.
        QVERIFY(QDir().mkpath(second));
        // Clears what the first export may have announced, so that the refusal is the only message
        // left to compare.
        rig.texts.clear();
        rig.errors.clear();
        rig.editor->photoExport()->exportSelection(second, QStringLiteral("jpg"));
        QCOMPARE(rig.texts, QStringList{exportStillRunning()});
        QCOMPARE(rig.errors, QList<bool>{true});
        // The project still holds the brighter settings: the refused call did not commit the
        // darker ones.
        QCOMPARE(rig.session->assets().first().recipe, brighter.toBytes());
        QCOMPARE(changes.size(), 0);
        held.go->release();
        QVERIFY(finished.wait(test::kWaitMs));
        // A single end means that the refused export was not queued to run after the first.
        QCOMPARE(finished.size(), 1);
        QVERIFY(QDir(second).isEmpty());
    }

    void destroyingTheEditorWaitsAndSaysNothing()
    {
        Rig rig;
        rig.add(QStringLiteral("a.png"));
        rig.add(QStringLiteral("b.png"));
        rig.open();
        rig.photos.selectAll();
        HeldExporter held;
        rig.editor->photoExport()->exportJob().setExporter(held.exporter());
        rig.editor->photoExport()->exportSelection(rig.out(), QStringLiteral("jpg"));
        QVERIFY(held.entered->tryAcquire(1, 10000));
        // The permits must be given before the editor is destroyed. Its destruction waits for the
        // photograph under way, which would otherwise stay blocked on the semaphore for good.
        held.go->release(2);
        rig.editor.reset();
        // Delivers events still queued for this thread, so that a message sent late by the ended
        // run would arrive before the check.
        QCoreApplication::processEvents();
        QCOMPARE(rig.texts, QStringList());
    }

    // The options the user set reach the files.
    void exportUsesTheHeldOptions()
    {
        Rig rig;
        rig.add(QStringLiteral("IMG_1.png"), QSize(300, 200));
        rig.open();
        rig.photos.selectAll();
        rig.editor->photoExport()->setExportSuffix(QStringLiteral("-web"));
        // The photograph is 300 × 200, so an edge of 150 halves it to 150 × 100.
        rig.editor->photoExport()->setExportMaxEdge(150);
        QVERIFY(rig.exportAndWait(QStringLiteral("png")));
        // The same export again finds its name taken. Its number goes after the suffix, and in the
        // sorted list the numbered file comes first, because "-" sorts before ".".
        QVERIFY(rig.exportAndWait(QStringLiteral("png")));
        QCOMPARE(rig.written(), (QStringList{"IMG_1-web-1.png", "IMG_1-web.png"}));
        QCOMPARE(QImage(rig.out() + QStringLiteral("/IMG_1-web.png")).size(), QSize(150, 100));
        // The counts are those of the latest run alone; they do not add up over the two.
        QCOMPARE(rig.editor->photoExport()->exportDone(), 1);
        QCOMPARE(rig.editor->photoExport()->exportTotal(), 1);
    }
};

// The test class has Q_OBJECT and is defined in a source file, not a header, so the output of moc
// has to be included here, after the class.
BREVO_TEST_MAIN(TestEditorExport)
#include "tst_editorexport.moc"
