// Photographs whose file was replaced or edited after import: whatever relies
// on the record reads the file again and brings the record up to date.
#include "albumcontroller.h"
#include "appfixture.h"
#include "dngwriter.h"
#include "editorcontroller.h"
#include "fileverdicts.h"
#include "importjob.h"
#include "paths.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "printcontroller.h"
#include "skips.h"
#include "socialcontroller.h"
#include "testsupport.h"
#include "verdictservice.h"
#include "waitlimit.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace brevo;
using namespace brevo::apptest;

namespace
{

// Encodes a picture of one flat colour as a JPEG in memory. The byte count differs between the
// sizes used here, 3000 × 2000 and 300 × 200, and the tests rely on that: they tell a record that
// has followed its file from a stale one by fileSize. The result of save is not checked, so an
// encoder that fails would show up as too few bytes in a later comparison.
QByteArray jpegOf(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 60);
    return bytes;
}

// A 3000 × 2000 photograph written at path and imported as the program does.
QList<PhotoAsset> importedPhoto(const QString& path)
{
    // A file that could not be written gives an empty list, so the callers' count of one
    // photograph fails there and not at some later step. The job may hand over more than one
    // batch, hence the appending, and the list is read as soon as run returns.
    QList<PhotoAsset> imported;
    if (!test::writeFile(path, jpegOf({3000, 2000}))) return imported;
    ImportJob::run({path}, {}, nullptr,
                   [&imported](const QList<PhotoAsset>& batch) { imported << batch; }, {});
    return imported;
}

} // namespace

// Each test follows one pattern: import a photograph, place it in a frame, change or damage the
// file behind the record's back, then go through one "door", a controller call or event that
// relies on the record. The data rows name the doors. A plain QCOMPARE straight after a door
// states what must hold before the event loop turns again; a QTRY_ macro runs the loop and states
// what workers may deliver later. Changing one into the other changes what is tested.
class TestChangedPhotos : public QObject, public AppFixture
{
    Q_OBJECT

  private slots:
    // Qt Test calls init and cleanup around every data row, not once per test function, so each
    // row sets up and takes down its own profile.
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    // What a start learned of the album's photographs is kept: a later start
    // opens the project, marks its album and checks it for print without
    // reading any of them again, and a start that finds nothing kept reads
    // none on the interface's thread, the checks counting them as pending.
    void aLaterStartAsksNoFileAgain_data()
    {
        // With the verdicts kept, the second start must count 0 files as pending and walk through
        // 0; with nothing kept it must count 3 as pending and walk through 3, one for each placed
        // file.
        QTest::addColumn<bool>("kept");
        QTest::newRow("verdicts kept") << true;
        QTest::newRow("nothing kept") << false;
    }
    void aLaterStartAsksNoFileAgain()
    {
        QFETCH(bool, kept);
        QString project;
        {
            // This first program lives only inside the block and is gone before the second one
            // starts. Only the project's path is carried out of it, so whatever the second start
            // knows comes from disk.
            auto app = appWith(QStringLiteral("Trip"));
            QVERIFY(app);
            ProjectSession* session = app->session();
            const QString folder = m_dir->path() + QStringLiteral("/photos");
            QVERIFY(!test::writeSoundPhoto(folder, QStringLiteral("a.jpg")).isEmpty());
            QVERIFY(!test::writeSoundPhoto(folder, QStringLiteral("b.jpg")).isEmpty());
            QVERIFY(!test::writeUnreadablePhoto(folder, QStringLiteral("zeroed-data")).isEmpty());
            QList<PhotoAsset> imported;
            // The folder holds three files but the import hands over two, as the one with zeroed
            // data is refused.
            ImportJob::run({folder}, {}, nullptr,
                           [&imported](const QList<PhotoAsset>& batch) { imported << batch; }, {});
            QCOMPARE(imported.size(), 2);
            // The damaged one was refused at the import: it is placed as a file replaced after.
            PhotoAsset damaged = imported.first();
            // The copy needs an id of its own, since frames refer to photographs by id and would
            // otherwise point at the first one. Apart from id, path and name it keeps the first
            // photograph's facts, so the record looks sound while its file is not.
            damaged.id = newId();
            damaged.sourcePath = folder + QStringLiteral("/zeroed-data.jpg");
            damaged.fileName = QStringLiteral("zeroed-data.jpg");
            imported << damaged;
            // Makes sure the damaged file really is judged unreadable, as the single finding
            // expected at the end of the test depends on it.
            QVERIFY(photo::checkFile(damaged.sourcePath) == photo::FileCheck::Unreadable);
            QCOMPARE(session->addAssets(imported), 3);
            QVERIFY(session->ensureAlbum().ok);
            // The album's spreads are replaced by a single one with a frame for every photograph,
            // so all three files are placed and concern the album's marks and the print check.
            QVERIFY(designAlbum(*app, [session](Album& album) {
                album.spreads = {albumops::makeSpread()};
                for (const PhotoAsset& photo : session->assets()) {
                    AlbumLayer frame = albumops::makeFrame(QRectF(10, 10, 60, 40));
                    frame.asset = photo.id;
                    album.spreads.first().layers << frame;
                }
            }));
            QVERIFY(app->save());
            project = session->file().path();
        }
        // The removal is itself verified: it fails if the first start left no verdicts file, in
        // which case the two rows would not differ.
        if (!kept) QVERIFY(QFile::remove(paths::cacheDir() + QStringLiteral("/verdicts.txt")));

        auto app = startedApp();
        QVERIFY(app);
        // The verdicts' pool is held until the checks have been asked.
        QSemaphore gate;
        // The semaphore starts with no permits, so every judgement blocks before it touches its
        // file. The judge returns nothing and drops the result of checkFile, so the verdict has to
        // reach the service through what checkFile itself records. It is put in place before the
        // project is opened, or a judgement could get past the gate.
        VerdictService::shared()->setJudge([&gate](const QString& path) {
            gate.acquire();
            photo::checkFile(path);
        });
        // A failing QVERIFY or QCOMPARE returns from the test at once. This guard still lets
        // waiting judgements through and puts the default judge back. It is declared after the
        // gate and the program, so it runs before either is destroyed.
        const auto open = qScopeGuard([&gate] {
            gate.release(3);
            VerdictService::shared()->setJudge({});
        });
        // Taken before the project is opened, so a file read by the opening itself would count
        // too.
        const quint64 walks = photo::dataWalks();
        QVERIFY(app->openProject(project));
        app->album()->setActive(true);
        app->print()->refreshIssues();
        QCOMPARE(app->print()->checkingFiles(), kept ? 0 : 3);
        // No worker can have walked through a file while the gate is shut, so a higher count here
        // could only come from a read made outside the held judge.
        QCOMPARE(photo::dataWalks(), walks);
        gate.release(3);
        // With kept verdicts the damaged photograph must be known right away. No event loop has
        // run since the album was made active, so a verdict that arrived late would fail here.
        if (kept) QCOMPARE(app->album()->unreadablePhotos().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(app->print()->checkingFiles(), 0, test::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(app->album()->unreadablePhotos().size(), 1, test::kWaitMs);
        // The difference shows that each file was read once and not again for each check that
        // asked: 3 walks for 3 files, although both the album's marks and the print check needed
        // them.
        QCOMPARE(photo::dataWalks() - walks, kept ? 0u : 3u);
        int unreadable = 0;
        // Adds 1 for each issue with the unreadable code. The two sound photographs must not be
        // counted, so the sum is 1 and not 3.
        for (const QVariant& issue : app->print()->issues())
            unreadable +=
                issue.toMap().value(QStringLiteral("code")).toString() == u"unreadable-file";
        QCOMPARE(unreadable, 1);
    }

    // An album of camera-size photographs opened where nothing is known of
    // their files: each door the album's first showing asks answers at once,
    // reading no photograph on the interface's thread, and what the verdicts
    // find comes as they do.
    void theAlbumsFirstShowingJudgesNoFile_data()
    {
        QTest::addColumn<QString>("door");
        for (const char* door :
             {"album warnings", "album marks", "inspector", "print findings", "carousel warnings"})
            QTest::newRow(door) << QString::fromLatin1(door);
    }
    void theAlbumsFirstShowingJudgesNoFile()
    {
        QFETCH(QString, door);
        QString project;
        {
            auto app = appWith(QStringLiteral("Trip"));
            QVERIFY(app);
            ProjectSession* session = app->session();
            const QString folder = m_dir->path() + QStringLiteral("/photos");
            for (const char* name : {"a.jpg", "b.jpg"})
                QVERIFY(test::writeFile(folder + u'/' + QLatin1String(name), jpegOf({3000, 2000})));
            QVERIFY(!test::writeUnreadablePhoto(folder, QStringLiteral("zeroed-data")).isEmpty());
            QList<PhotoAsset> imported;
            ImportJob::run({folder}, {}, nullptr,
                           [&imported](const QList<PhotoAsset>& batch) { imported << batch; }, {});
            QCOMPARE(imported.size(), 2);
            // Refused at the import: placed as a file damaged after it.
            PhotoAsset damaged = imported.first();
            damaged.id = newId();
            damaged.sourcePath = folder + QStringLiteral("/zeroed-data.jpg");
            damaged.fileName = QStringLiteral("zeroed-data.jpg");
            imported << damaged;
            QCOMPARE(session->addAssets(imported), 3);
            QVERIFY(session->ensureAlbum().ok);
            QVERIFY(app->save());
            project = session->file().path();
        }
        // The import has already judged these files, so its verdicts are taken away for the second
        // start to know nothing.
        QVERIFY(QFile::remove(paths::cacheDir() + QStringLiteral("/verdicts.txt")));

        auto app = startedApp();
        QVERIFY(app);
        QSemaphore gate;
        VerdictService::shared()->setJudge([&gate](const QString& path) {
            gate.acquire();
            photo::checkFile(path);
        });
        const auto open = qScopeGuard([&gate] {
            gate.release(3);
            VerdictService::shared()->setJudge({});
        });
        QVERIFY(app->openProject(project));
        ProjectSession* session = app->session();
        // The carousel is made before the frames are laid out, so the frames below go onto it and
        // not onto the album.
        if (door == u"carousel warnings")
            QVERIFY(!app->social()
                         ->create(QStringLiteral("carousel"), QStringLiteral("Coast"), {}, 1)
                         .isEmpty());
        QString damagedFrame;
        QVERIFY(designAlbum(*app, [&](Album& album) {
            album.spreads = {albumops::makeSpread()};
            for (const PhotoAsset& photo : session->assets()) {
                // The sound pictures have the frame's 3:2 shape, and 3000 pixels over 60 mm come
                // to 1270 dpi. They therefore give no cause for a resolution warning that would
                // put b.jpg into the text checked at the end.
                AlbumLayer frame = albumops::makeFrame(QRectF(10, 10, 60, 40));
                frame.asset = photo.id;
                if (photo.fileName.startsWith(u"zeroed")) damagedFrame = frame.id;
                album.spreads.first().layers << frame;
            }
        }));
        // Counted from here, after the opening and the layout, so only what the showing and the
        // door do is measured.
        const quint64 walks = photo::dataWalks();
        app->album()->setActive(true);
        // The inspector needs a selected frame and the print findings need a refresh. The other
        // doors are reached by making the album active alone.
        if (door == u"inspector") app->album()->select(damagedFrame, false);
        if (door == u"print findings") app->print()->refreshIssues();
        // What each door shows, as text that names the files it finds unreadable.
        const auto shown = [&]() -> QString {
            if (door == u"album warnings") return app->album()->warnings().join(u'\n');
            if (door == u"carousel warnings") return app->social()->warnings().join(u'\n');
            // The inspector only gives a yes or no for the selected layer, so a yes is turned into
            // the file's name. That lets one search for "zeroed-data" serve all the doors.
            if (door == u"inspector")
                return app->album()->layer().value(QStringLiteral("unreadable")).toBool()
                           ? QStringLiteral("zeroed-data")
                           : QString();
            QStringList found;
            if (door == u"album marks") {
                // The marks are ids, which would never match a file name, so each is looked up
                // among the session's photographs.
                for (const QString& id : app->album()->unreadablePhotos())
                    for (const PhotoAsset& photo : session->assets())
                        if (photo.id == id) found << photo.fileName;
            } else {
                for (const QVariant& issue : app->print()->issues())
                    if (issue.toMap().value(QStringLiteral("code")).toString() ==
                        u"unreadable-file")
                        found << issue.toMap().value(QStringLiteral("message")).toString();
            }
            return found.join(u'\n');
        };
        // Asked while the gate is still shut: the door has to answer without waiting, and may not
        // name a file as unreadable before its verdict is in.
        QVERIFY(!shown().contains(u"zeroed-data"));
        QCOMPARE(photo::dataWalks(), walks);
        gate.release(3);
        QTRY_VERIFY_WITH_TIMEOUT(shown().contains(u"zeroed-data"), test::kWaitMs);
        // Finding the damaged file is not enough: a door that marked every photograph would pass
        // the line above, so a sound one must stay unnamed.
        QVERIFY2(!shown().contains(u"b.jpg"), qPrintable(shown()));
    }

    // A 3000 × 2000 photograph in a frame 180 mm wide, its file replaced by
    // one of the same name: a 300 × 200 picture, which prints at 42 dpi there,
    // or a forged BMP that cannot be read. Each door that relies on the
    // record reads the file as it is now.
    void aReplacedFileIsReadAgain_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<bool>("forged");
        for (const char* door :
             {"preflight", "inspector", "album watch", "editor load", "relink", "metadata job"})
            for (const bool forged : {false, true})
                QTest::addRow("%s, %s", door, forged ? "forged BMP" : "smaller picture")
                    << QString::fromLatin1(door) << forged;
    }
    void aReplacedFileIsReadAgain()
    {
        // Six doors with two kinds of replacement make twelve rows. They share the set-up and the
        // checks at the end; only the branch for the door differs.
        QFETCH(QString, door);
        QFETCH(bool, forged);
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        ProjectSession* session = app->session();
        const QString file = m_dir->path() + QStringLiteral("/photos/p.jpg");
        QList<PhotoAsset> imported = importedPhoto(file);
        QCOMPARE(imported.size(), 1);
        // The metadata job reads the facts of photographs imported without them.
        if (door == QLatin1String("metadata job")) imported.first().hasMetadata = false;
        QCOMPARE(session->addAssets(imported), 1);
        const QString id = session->assets().first().id;
        QVERIFY(session->ensureAlbum().ok);
        // Frame and pictures are both 3:2, so nothing is cropped and the width decides: 300 / 180
        // × 25.4 is 42.3, shown as 42 dpi. The original 3000 pixels give 423 dpi, so a door still
        // using the old record cannot arrive at 42.
        AlbumLayer frame = albumops::makeFrame(QRectF(10, 10, 180, 120));
        frame.asset = id;
        QVERIFY(designAlbum(*app, [&frame](Album& album) {
            album.spreads = {albumops::makeSpread()};
            album.spreads.first().layers << frame;
        }));
        app->album()->setActive(true);

        const QString now =
            door == QLatin1String("relink") ? m_dir->path() + QStringLiteral("/moved/p.jpg") : file;
        // Only the relink moves the file: the old one is removed and the new one lies in another
        // folder. For the other doors the path stays the same and just the content changes.
        if (now != file) QVERIFY(QFile::remove(file));
        // The forged BMP keeps the name p.jpg, so its ending says nothing about what it holds.
        QVERIFY(test::writeFile(now, forged ? test::os2BmpFile({16000, 16000}, 24, test::noise(64))
                                            : jpegOf({300, 200})));

        if (door == QLatin1String("preflight")) {
            app->print()->refreshIssues();
            // A file written anew is judged and its facts read on workers;
            // its findings follow.
            const auto found = [&] {
                // Each finding becomes its code, a space and its message. A forged file is then
                // matched by its code alone, a smaller picture by its code and the message up to
                // the dpi, leaving out the enlargement that follows.
                QStringList lines;
                for (const QVariant& issue : app->print()->issues())
                    lines << issue.toMap().value(QStringLiteral("code")).toString() +
                                 QLatin1Char(' ') +
                                 issue.toMap().value(QStringLiteral("message")).toString();
                return lines;
            };
            // "Spread 1: p.jpg prints at only 42 dpi (enlarged …); …"
            const QString expected =
                forged ? QStringLiteral("unreadable-file ")
                       : QStringLiteral("low-dpi Spread 1: p.jpg prints at only 42 dpi ");
            const auto shown = [&] {
                const QStringList lines = found();
                return std::any_of(lines.cbegin(), lines.cend(),
                                   [&](const QString& f) { return f.startsWith(expected); });
            };
            QTRY_VERIFY2_WITH_TIMEOUT(shown(), qPrintable(found().join(QLatin1Char('\n'))),
                                      test::kWaitMs);
            // The finding and the record are waited for separately, as one may arrive before the
            // other and the comparison after the branches does not wait.
            QTRY_COMPARE_WITH_TIMEOUT(session->assets().first().fileSize, QFileInfo(now).size(),
                                      test::kWaitMs);
        } else if (door == QLatin1String("inspector")) {
            // Reading the inspector writes nothing: the album's watch of its
            // files takes the new one in.
            app->album()->select(frame.id, false);
            // Asks the controller again at every try; a layer fetched once would go on showing the
            // values from before the change.
            const auto shown = [&] { return app->album()->layer(); };
            if (forged)
                QTRY_COMPARE_WITH_TIMEOUT(shown().value(QStringLiteral("unreadable")).toBool(),
                                          true, test::kWaitMs);
            else
                QTRY_COMPARE_WITH_TIMEOUT(shown().value(QStringLiteral("dpi")).toInt(), 42,
                                          test::kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(session->assets().first().fileSize, QFileInfo(now).size(),
                                      test::kWaitMs);
        } else if (door == QLatin1String("album watch")) {
            // Reads and publishing leave the record alone; the watch then looks.
            const qint64 recorded = session->assets().first().fileSize;
            // These four calls run without the event loop turning in between. The record must
            // still hold the old size after them, and only the wait that follows gives the watch
            // its chance to act.
            app->album()->select(frame.id, false);
            app->album()->layer();
            app->album()->assetsFor(session->album());
            app->album()->publish();
            QCOMPARE(session->assets().first().fileSize, recorded);
            QTRY_COMPARE_WITH_TIMEOUT(session->assets().first().fileSize, QFileInfo(now).size(),
                                      test::kWaitMs);
        } else if (door == QLatin1String("editor load")) {
            // There is no waiting in this branch: the record has to be up to date when setActive
            // returns, because it is compared right after the branches.
            app->photos()->select(0, false, false);
            app->editor()->setActive(true);
            QCOMPARE(app->editor()->currentAssetId(), id);
        } else if (door == QLatin1String("relink")) {
            // The import's check refuses the forged picture: it is not linked.
            QCOMPARE(relinkFile(*app, 0, now), forged ? 0 : 1);
            // The record rightly keeps its old path here, and that file has been removed, so the
            // comparisons below with the new file do not apply.
            if (forged) {
                QCOMPARE(session->assets().first().sourcePath, file);
                return;
            }
        } else {
            app->readMissingMetadata();
            // This holds for the forged file as well: a photograph whose facts cannot be read must
            // still be marked as looked at.
            QTRY_VERIFY_WITH_TIMEOUT(session->assets().first().hasMetadata, test::kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(session->assets().first().fileSize, QFileInfo(now).size(),
                                      test::kWaitMs);
        }

        const PhotoAsset& record = session->assets().first();
        QCOMPARE(record.fileSize, QFileInfo(now).size());
        // The size in pixels is only fixed for the picture that can be read. For a forged file the
        // test asks no more than that the stored size equals the record's.
        if (!forged) QCOMPARE(QSize(record.width, record.height), QSize(300, 200));
        // And so it is stored.
        const QString copy = m_dir->path() + QStringLiteral("/copy.brevobook");
        // The project is copied and opened from the copy, so the values compared come from a file
        // and not from the session's memory.
        QVERIFY(session->backupTo(copy).ok);
        auto reopened = ProjectSession::open(copy);
        QVERIFY(reopened.ok());
        const PhotoAsset& stored = (*reopened.value)->assets().first();
        QCOMPARE(stored.fileSize, record.fileSize);
        QCOMPARE(QSize(stored.width, stored.height), QSize(record.width, record.height));
    }

    // A file written anew outside: each door that looks at the placed files
    // has their facts read on a worker and returns before they are in, the
    // record taking them once back in the event loop; an export started
    // meanwhile reads the file by what it holds, not by the record.
    void changedFilesAreReadOnAWorker_data()
    {
        QTest::addColumn<QString>("door");
        for (const char* door : {"window activation", "print dialog", "album export",
                                 "print export", "carousel export"})
            QTest::newRow(door) << QString::fromLatin1(door);
    }
    void changedFilesAreReadOnAWorker()
    {
        QFETCH(QString, door);
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        ProjectSession* session = app->session();
        const QString file = m_dir->path() + QStringLiteral("/photos/p.jpg");
        QCOMPARE(session->addAssets(importedPhoto(file)), 1);
        QVERIFY(session->ensureAlbum().ok);
        const QString id = session->assets().first().id;
        const bool carousel = door == u"carousel export";
        if (carousel)
            QVERIFY(!app->social()
                         ->create(QStringLiteral("carousel"), QStringLiteral("Coast"), {}, 1)
                         .isEmpty());
        // For the carousel export this lays out the new carousel, as it was created just before;
        // for the other doors it lays out the album.
        QVERIFY(designAlbum(*app, [&id, carousel](Album& album) {
            // The whole slide, or 180 mm of the album's page.
            AlbumLayer frame =
                albumops::makeFrame(carousel ? QRectF(0, 0, album.pageWidthMm, album.pageHeightMm)
                                             : QRectF(10, 10, 180, 120));
            frame.asset = id;
            album.spreads = {albumops::makeSpread()};
            album.spreads.first().layers << frame;
        }));
        app->album()->setActive(true);
        const qint64 recorded = session->assets().first().fileSize;
        // 300 × 200 over 180 mm: 42 dpi.
        QVERIFY(test::writeFile(file, jpegOf({300, 200})));
        const QString out = m_dir->path() + QStringLiteral("/out");
        // Both spies are attached before the door is used, so a notice sent during the call is
        // counted as well.
        QSignalSpy albumNotices(app->album(), &AlbumController::notify);
        QSignalSpy socialNotices(app->social(), &SocialController::notify);
        // Sends the application's own signal by name, as if the window had come to the front,
        // which a test run cannot count on happening by itself.
        if (door == u"window activation")
            QVERIFY(QMetaObject::invokeMethod(qApp, "applicationStateChanged",
                                              Q_ARG(Qt::ApplicationState, Qt::ApplicationActive)));
        else if (door == u"print dialog")
            app->print()->refreshIssues();
        else if (door == u"album export")
            app->album()->exportAlbum(out, QStringLiteral("jpg"), false, false);
        else if (carousel)
            app->social()->exportPictures(out, QStringLiteral("jpg"), false);
        else
            app->print()->exportAlbum({{QStringLiteral("format"), QStringLiteral("jpg")},
                                       {QStringLiteral("folder"), out}});
        // Compared before the event loop runs again. A door that read the file on the spot and
        // updated the record itself would fail here.
        QCOMPARE(session->assets().first().fileSize, recorded);
        QTRY_COMPARE_WITH_TIMEOUT(session->assets().first().fileSize, QFileInfo(file).size(),
                                  test::kWaitMs);
        QCOMPARE(QSize(session->assets().first().width, session->assets().first().height),
                 QSize(300, 200));
        // The exports must also have judged the small picture, though the record still described
        // the large one when they began. At 3000 pixels there would be no warning, so the one
        // reported can only come from the new file.
        if (door == u"album export") {
            QTRY_COMPARE_WITH_TIMEOUT(albumNotices.count(), 1, test::kWaitMs);
            QVERIFY2(albumNotices.first().at(0).toString().contains(u"1 print warning"),
                     qPrintable(albumNotices.first().at(0).toString()));
        } else if (carousel) {
            QTRY_COMPARE_WITH_TIMEOUT(socialNotices.count(), 1, test::kWaitMs);
            QVERIFY2(socialNotices.first().at(0).toString().contains(u"p.jpg is enlarged to"),
                     qPrintable(socialNotices.first().at(0).toString()));
        } else if (door == u"print export") {
            // This export is followed through its exporting state and its history, not through a
            // notice; the low resolution appears there as one error.
            QTRY_VERIFY_WITH_TIMEOUT(!app->print()->exporting(), test::kWaitMs);
            const QVariantList history = app->print()->history();
            QVERIFY(!history.isEmpty());
            QCOMPARE(history.first().toMap().value(QStringLiteral("errors")).toInt(), 1);
        }
    }

    // A program writing a file anew empties it first: a record that looked
    // then still follows the file once it is written.
    void aFileSeenEmptyWhileWrittenIsReadOnceWritten()
    {
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        ProjectSession* session = app->session();
        const QString file = m_dir->path() + QStringLiteral("/photos/p.jpg");
        QCOMPARE(session->addAssets(importedPhoto(file)), 1);
        const QString id = session->assets().first().id;
        // The thumbnail's text as it is before the change, for the comparison at the end.
        const QString thumb = app->photos()->data(app->photos()->index(0),
                                                  PhotoListModel::ThumbRole).toString();

        QVERIFY(test::writeFile(file, QByteArray()));
        // What this call returns is left open. What counts is that having seen the empty file does
        // not make the record take the next content as already known.
        session->refreshChangedFiles({id});
        QVERIFY(test::writeFile(file, jpegOf({300, 200})));
        // Exactly one record must be reported as changed. A 0 would mean that the look at the
        // empty file had hidden the finished one.
        QCOMPARE(session->refreshChangedFiles({id}), 1);
        const PhotoAsset& record = session->assets().first();
        QCOMPARE(record.fileSize, QFileInfo(file).size());
        QCOMPARE(QSize(record.width, record.height), QSize(300, 200));
        // The thumbnail's text has to change along with the record, or a view bound to this role
        // would get no sign that the picture is another one. It may follow later than the record,
        // hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(
            app->photos()->data(app->photos()->index(0), PhotoListModel::ThumbRole).toString() !=
                thumb,
            test::kWaitMs);
    }
};

BREVO_TEST_MAIN(TestChangedPhotos)
#include "tst_changedphotos.moc"
