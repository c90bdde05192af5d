/*
 * Drives a real application controller the way the window would and checks what its library
 * commands leave behind: imports, undo and redo, marks, bins and relinking. A typical test writes
 * small pictures into a temporary folder, puts them in a project, runs a command, then compares
 * the session, the photo list and the recorded messages, and in the tests about saving also the
 * project file read back from disk. Imports and relinks finish later through the event loop, so
 * their results are compared after a timed wait. The relink tests put a gate in front of the file
 * checks, which lets them look at the half-way state before opening it. The helpers build on one
 * another and return null when a step fails, so a test verifies the pointer before using it.
 */
#include "appfixture.h"
#include "editorcontroller.h"
#include "filemanager.h"
#include "importjob.h"
#include "jpegwriter.h"
#include "photofixtures.h"
#include "projectfile.h"
#include "skips.h"
#include "startsprograms.h"
#include "testsupport.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <utility>

using namespace brevo;
using namespace brevo::apptest;

namespace
{
// count small pictures named <stem>-<n>.png in folder; their paths.
QStringList writePictures(const QString& folder, int count, const QString& stem = "photo")
{
    // Numbers start at 0, so a count of 2 gives photo-0.png and photo-1.png, names that later
    // comparisons spell out. A count of 0 writes nothing and gives an empty list, which the import
    // rows without fresh or known files rely on.
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // The two-string arg fills %1 and %2 in one go; the arg(i) after it then fills the lowest
        // marker left, %3.
        paths << QStringLiteral("%1/%2-%3.png").arg(folder, stem).arg(i);
        writePicture(paths.last());
    }
    return paths;
}

// A field of the window holding typed text: handing it in moves the first
// layer of the album's first spread to x, as the inspector's X field does.
class TypedX : public QObject
{
    Q_OBJECT

  public:
    // Keeps a plain pointer and owns nothing, so the controller has to outlive this object; the
    // test that uses it declares the controller first.
    TypedX(AppController* app, double x) : m_app(app), m_x(x) {}
    // Invokable, so it can be called by name through the meta-object. No test calls it directly:
    // the object is given to inputs()->hold(), and the move is then looked for in the saved file.
    Q_INVOKABLE void handIn()
    {
        // Indexes the first spread and its first layer without a check, so it suits only an album
        // that has both. moveLeft shifts the rectangle and keeps its size.
        designAlbum(
            *m_app, [this](Album& album) { album.spreads[0].layers[0].rect.moveLeft(m_x); },
            QStringLiteral("Move"));
    }

  private:
    // Not owned.
    AppController* m_app;
    double m_x;
};

// The x of the first layer of the album as the project file holds it.
double storedX(const QString& project)
{
    // Opens the file afresh instead of asking the session, so the answer is what was really
    // written and not what is held in memory.
    auto file = ProjectFile::open(project);
    // A file that cannot be opened, albums that cannot be read and an album without layers all
    // give -1. The callers expect 5 or 21, so each of these shows up as a failed comparison.
    if (!file.ok()) return -1;
    const auto albums = (*file.value)->readAlbums();
    if (!albums.ok()) return -1;
    // Records of another kind, and albums whose first spread is absent or empty, are passed over;
    // the first one that fits decides.
    for (const Album& album : *albums.value)
        if (album.kind == QLatin1String("album") && !album.spreads.isEmpty() &&
            !album.spreads.first().layers.isEmpty())
            return album.spreads.first().layers.first().rect.x();
    return -1;
}

// Holds the relink's file checks until opened, and tells whether one ran
// on the interface's thread, where it is not held; opens when it goes, so
// that no check waits past its test.
class CheckGate
{
  public:
    // A worker still blocked in a check could not finish, and whoever waits for it would wait with
    // it.
    ~CheckGate() { open(); }
    // Hands out 1048576 permits at once. Each check takes one, so the checks waiting now and those
    // that come later all pass, and the gate stays open in practice. Calling it again, as the
    // destructor does after a test has opened the gate, only adds permits.
    void open() { m_state->go.release(1 << 20); }
    RelinkJob::Check check() const
    {
        // The function holds its own share of the state, so a worker may still use the semaphores
        // after the gate object has gone.
        return [state = m_state](const QString& path) {
            // Blocking here would freeze the very thread that has to call open(), so a check on
            // the wrong thread is noted and let through; the test then fails on the flag instead
            // of hanging.
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                state->onInterfaceThread = true;
            } else {
                // Arrival is announced before the wait. The other way round, held() would time
                // out, because the tests open the gate only after held() has seen a check arrive.
                // Each held() uses up one arrival.
                state->waiting.release();
                state->go.acquire();
            }
            // Once through, the file gets the real verdict, so the gate changes when a check ends
            // and not what it says.
            return ImportJob::check(path);
        };
    }
    // True once a check waits at the gate.
    bool held() { return m_state->waiting.tryAcquire(1, 60000); }
    // The flag is set and not cleared again, so asking at the end of a relink covers all of its
    // checks.
    bool checkedOnTheInterfacesThread() const { return m_state->onInterfaceThread; }

  private:
    struct State {
        // Counts the checks that have arrived; held() waits on it for up to a minute.
        QSemaphore waiting;
        // Starts without permits, so the first check on a worker thread blocks until open().
        QSemaphore go;
        std::atomic_bool onInterfaceThread{false};
    };
    // Shared between the gate and each copy of the function that check() returns.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A relink's controller with the messages it sent, its file checks held
// at the gate and its ends counted.
struct HeldRelink {
    // Takes over the controller, which must not be null: the message recorder and the signal spy
    // are both built from it straight away.
    explicit HeldRelink(std::unique_ptr<AppController> controller)
        : app(std::move(controller)), messages(*app), ended(app.get(), &AppController::relinkEnded)
    {
        // Set before any relink is started, so that the very first file already meets the gate.
        app->relinkJob()->setCheck(gate.check());
    }
    // The relink that ended, once it has: how many photographs it relinked.
    int relinked()
    {
        // qWaitFor keeps the event loop running, which lets the job's end reach the interface's
        // thread. A relink that does not end within a minute gives -1, distinct from the 0 of a
        // cancelled one. Only the first end is read, so a rig answers for one relink.
        return QTest::qWaitFor([this] { return !ended.isEmpty(); }, 60000)
                   ? ended.first().first().toInt()
                   : -1;
    }

    // Declared ahead of messages and ended because members are built in this order and both of
    // those need a living controller.
    std::unique_ptr<AppController> app;
    Messages messages;
    // Records each relinkEnded with its count, so a test can also check that a relink ended just
    // once.
    QSignalSpy ended;
    // After the app: it opens before the app waits for its worker.
    CheckGate gate;
};

QSet<QString> sourcePaths(const ProjectSession& session)
{
    // As a set the paths compare equal whatever order the session lists its photographs in, which
    // suits the before and after comparisons of the relink tests.
    QSet<QString> paths;
    for (const PhotoAsset& photo : session.assets())
        paths.insert(photo.sourcePath);
    return paths;
}
} // namespace

// QtTest runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, if there is one. The helpers above that section are ordinary members, so they are not
// run as tests themselves.
class TestLibraryCommands : public QObject, protected AppFixture
{
    Q_OBJECT

    QString photos() const { return m_dir->path() + QStringLiteral("/photos"); }

    // A project with count photographs in the library, all selected.
    std::unique_ptr<AppController> appWithPhotos(int count)
    {
        // Null is passed on to the caller, since the QVERIFY macros cannot be used in a function
        // that returns a value.
        auto app = appWith(QStringLiteral("Trip"));
        if (!app) return nullptr;
        QList<PhotoAsset> list;
        for (const QString& path : writePictures(photos(), count))
            list << photoAt(path);
        // The records go straight into the session without an import, so they are there at once
        // and there is no job to wait for.
        app->session()->addAssets(list);
        // Commands that act on the selection therefore apply to all the photographs unless a test
        // selects others first.
        app->photos()->selectAll();
        return app;
    }

    QString movedTo() const { return m_dir->path() + QStringLiteral("/moved"); }

    // A project of count photographs whose files were all moved into movedTo().
    std::unique_ptr<AppController> appMissing(int count)
    {
        auto app = appWithPhotos(count);
        // The target folder has to exist before the loop, as QFile::rename does not create it.
        if (!app || !QDir().mkpath(movedTo())) return nullptr;
        // Only the files move; the records keep their old paths and so become missing. The file
        // names stay the same, which gives movedTo() a photo-0.png for startRelink to name.
        for (const PhotoAsset& photo : app->session()->assets())
            if (!QFile::rename(photo.sourcePath, movedTo() + QLatin1Char('/') + photo.fileName))
                return nullptr;
        app->refreshMissing();
        // Checked here so that no relink test starts from a project in which only some photographs
        // count as missing.
        if (app->photos()->missingCount() != count) return nullptr;
        return app;
    }

    // appMissing(3) with its relink's checks held.
    std::unique_ptr<HeldRelink> heldRelink()
    {
        // Three is the number the relink tests count on in their totals and messages.
        auto app = appMissing(3);
        return app ? std::make_unique<HeldRelink>(std::move(app)) : nullptr;
    }

    // Shared by the tests that run once for each way of relinking. The texts must match what
    // startRelink compares with: anything but "from a folder" is taken as the one-file case.
    static void relinkKinds()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("from a folder") << "from a folder";
        QTest::newRow("one file") << "one file";
    }

    // Starts a relink of the photographs appMissing moved: of the whole
    // folder, or of the first photograph alone.
    static bool startRelink(AppController& app, const QString& how, const QString& folder)
    {
        // Gives back what the command itself returned, which tells whether a relink was started,
        // not whether it found anything.
        return how == QLatin1String("from a folder")
                   ? app.relinkFromFolder(folder)
                   : app.relinkPhoto(0, folder + QStringLiteral("/photo-0.png"));
    }

  private slots:
    // Called before each data row, not once for the class, so a row does not start from the
    // projects of the row before it.
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    void importSummaryLine_data()
    {
        QTest::addColumn<int>("fresh");
        QTest::addColumn<int>("known");
        QTest::addColumn<int>("broken");
        QTest::addColumn<int>("unsupported");
        QTest::addColumn<bool>("asUrls");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isError");

        // Parts whose count is 0 are left out of the line, so this one names neither unreadable
        // nor unsupported files. The imported part stays even at 0, as the third row shows.
        QTest::newRow("new and known")
            << 7 << 3 << 0 << 0 << false << "7 imported · 3 already in project" << false;
        // Unreadable files turn the summary into an error, while unsupported ones are merely
        // mentioned: the last two rows have some and expect no error.
        QTest::newRow("with unreadable files")
            << 7 << 3 << 2 << 0 << false << "7 imported · 3 already in project · 2 unreadable"
            << true;
        QTest::newRow("only unsupported files")
            << 0 << 0 << 0 << 2 << false << "0 imported · 2 unsupported files skipped" << false;
        // The same command has to take addresses as well as plain paths.
        QTest::newRow("file addresses")
            << 2 << 0 << 0 << 1 << true << "2 imported · 1 unsupported files skipped" << false;
    }

    void importSummaryLine()
    {
        QFETCH(int, fresh);
        QFETCH(int, known);
        QFETCH(int, broken);
        QFETCH(int, unsupported);
        QFETCH(bool, asUrls);
        QFETCH(QString, line);
        QFETCH(bool, isError);

        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        Messages messages(*app);
        // Just these are new to the project. The files of the known photographs are added to the
        // list further down, after their records are in the session.
        QStringList files = writePictures(photos(), fresh);
        QList<PhotoAsset> present;
        for (const QString& path : writePictures(photos(), known, QStringLiteral("known")))
            present << photoAt(path);
        app->session()->addAssets(present);
        for (int i = 0; i < broken; ++i) {
            // The name is one an import accepts and the content is not, so the file is opened and
            // counted as unreadable. The .txt files below are counted as unsupported instead.
            files << QStringLiteral("%1/broken-%2.jpg").arg(photos()).arg(i);
            QVERIFY(test::writeFile(files.last(), "not a picture at all"));
        }
        for (int i = 0; i < unsupported; ++i) {
            files << QStringLiteral("%1/notes-%2.txt").arg(photos()).arg(i);
            QVERIFY(test::writeFile(files.last(), "words"));
        }
        for (const PhotoAsset& photo : present)
            files << photo.sourcePath;

        // Each entry is either a QUrl or a string wrapped in a QVariant, depending on the row.
        QVariantList arguments;
        for (const QString& file : files)
            arguments << (asUrls ? QVariant(QUrl::fromLocalFile(file)) : QVariant(file));
        // Attached before the import starts, so that a change announced during the call itself is
        // counted too.
        QSignalSpy changed(app->fileWork(), &FileWork::importChanged);
        app->importPaths(arguments);
        // The import must still count as running when the call returns, even in the row where no
        // file is left to check; otherwise the wait below would prove nothing.
        QVERIFY(app->importing());
        QTRY_VERIFY_WITH_TIMEOUT(!app->importing(), 60000);

        QCOMPARE(messages.last(), line);
        QCOMPARE(messages.lastIsError(), isError);
        // Known files are offered again but not added twice: 7 fresh and 3 known give 10
        // photographs.
        QCOMPARE(app->session()->assets().size(), fresh + known);
        // The total covers the files that are really checked. With 7 fresh, 3 known and 2 broken
        // it is 12; the row with just two .txt files has a total of 0.
        QCOMPARE(app->fileWork()->importTotal(), fresh + known + broken);
        QCOMPARE(app->fileWork()->importDone(), fresh + known + broken);
        // At least two changes are expected in each row, including the one with nothing to check.
        QVERIFY(changed.count() >= 2);
        QCOMPARE(app->saveState(), QStringLiteral("saved"));
    }

    // The grid takes the photographs in as they are judged, in batches that
    // grow from the first photograph, all before the import ends; the batches
    // add no step of their own, so Undo still takes back the step before.
    void importedPhotographsAppearAsTheyAreJudged_data()
    {
        // Both import modes must fill the grid in the same rhythm, though the managed one also
        // copies the files.
        QTest::addColumn<QString>("mode");
        QTest::newRow("referenced") << QStringLiteral("referenced");
        QTest::newRow("managed") << QStringLiteral("managed");
    }
    void importedPhotographsAppearAsTheyAreJudged()
    {
        QFETCH(QString, mode);
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        app->setImportMode(mode);
        writePictures(photos(), 20);
        // Gives Undo a step from before the import. Without it the undo at the end would have
        // nothing to take back and could not show that the batches left the stack alone.
        QVERIFY(!app->session()->createBin(QStringLiteral("Picks")).isEmpty());
        const int steps = app->session()->undoStack().count();
        QList<int> shown;
        bool whileImporting = true;
        // The grid is counted at each append, because afterwards only the final 20 could be seen.
        connect(app->session(), &ProjectSession::assetsAppended, this, [&] {
            shown << app->photos()->count();
            // Once a batch arrives outside the import this stays false, whatever the later ones
            // do.
            whileImporting = whileImporting && app->importing();
        });
        app->importPaths({photos()});
        QTRY_VERIFY_WITH_TIMEOUT(!app->importing(), 60000);
        // The batches double: 1, 2, 4 and 8 photographs bring the grid to 1, 3, 7 and 15, and the
        // 5 that remain of the 20 make up the last one.
        QCOMPARE(shown, QList<int>({1, 3, 7, 15, 20}));
        QVERIFY(whileImporting);
        QCOMPARE(app->session()->undoStack().count(), steps);
        app->undo();
        // The bin goes and the 20 photographs stay, so the undone step was the one from before the
        // import.
        QCOMPARE(app->session()->bins().size(), 0);
        QCOMPARE(app->photos()->count(), 20);
    }

    void importRefusals()
    {
        auto app = startedApp();
        QVERIFY(app);
        Messages messages(*app);
        // Many files, so that the import started further down is still busy when the second one is
        // asked for.
        const QStringList files = writePictures(photos(), 300);
        app->importPaths({files.first()});
        QCOMPARE(messages.last(),
                 QStringLiteral("Create or open a project before importing photographs."));
        QVERIFY(messages.lastIsError());

        QVERIFY(makeProject(*app, QStringLiteral("Trip")));
        // Clears the refusal recorded above, so the emptiness check below sees only what the two
        // empty imports say.
        messages.texts.clear();
        app->importPaths({});
        // An empty string and an invalid value count as no path at all: nothing starts and no
        // message appears, just as with an empty list.
        app->importPaths({QString(), QVariant()});
        QVERIFY(!app->importing());
        QVERIFY(messages.texts.isEmpty());

        app->importPaths({photos()});
        // Asked for right after the first import, with no wait between them, so it meets an import
        // in progress.
        app->importPaths({files.first()});
        QCOMPARE(messages.last(), QStringLiteral("An import is already running."));
        QVERIFY(messages.lastIsError());
        app->cancelImport();
        QTRY_VERIFY_WITH_TIMEOUT(!app->importing(), 60000);
        // Only the ending is compared, as the number imported before the cancel differs from run
        // to run.
        QVERIFY2(messages.last().endsWith(QStringLiteral(" · cancelled")),
                 qPrintable(messages.last()));
    }

    // Save As, Duplicate and Close stop a running import first (Close once
    // the photographer has chosen to stop it): every photograph it copied
    // belongs to the project it was copied for, and the summary names what
    // was not imported.
    void copyingOrClosingStopsTheImportFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("save as") << "save as";
        QTest::newRow("duplicate") << "duplicate";
        QTest::newRow("close") << "close";
    }
    void copyingOrClosingStopsTheImportFirst()
    {
        QFETCH(QString, how);
        // Large enough that the import can be caught in the middle, after its first batch and
        // before its end.
        const int total = 1000;
        auto app = appWith(QStringLiteral("First"));
        QVERIFY(app);
        app->setImportMode(QStringLiteral("managed"));
        Messages messages(*app);
        writePictures(photos(), total);
        const QString first = app->projectPath();
        app->importPaths({photos()});
        // Waits until at least one batch is done, so that there are copied photographs whose
        // whereabouts can be checked.
        QTRY_VERIFY_WITH_TIMEOUT(app->fileWork()->importDone() >= ImportJob::kBatchSize, 60000);

        // For a close there is no second project; copy then stays equal to first, and the loop
        // below simply reads the same file twice.
        QString copy = first;
        if (how == QLatin1String("save as")) {
            copy = m_dir->path() + QStringLiteral("/moved/Second.brevobook");
            QVERIFY(app->saveAs(copy));
        } else if (how == QLatin1String("duplicate")) {
            QVERIFY(app->duplicateProject());
            copy = projectsDir() + QStringLiteral("/First copy.brevobook");
        } else {
            // With an import running the close is refused for now and a question is put instead.
            // stopAndClose() gives the answer, and the project goes a little later, hence the
            // wait.
            QVERIFY(!app->closeProject());
            QVERIFY(app->longWork()->asking());
            app->longWork()->stopAndClose();
            QTRY_VERIFY_WITH_TIMEOUT(!app->hasProject(), test::kWaitMs);
        }
        QVERIFY(!app->importing());
        // Other messages may come as well, so only the lines that start with a number and
        // "imported" are kept. There must be exactly one: the stopped import reports once.
        const QStringList lines =
            messages.texts.filter(QRegularExpression(QStringLiteral("^\\d+ imported")));
        QCOMPARE(lines.size(), 1);
        const QString line = lines.first();
        // The first word of the line is the count: "240 imported · 760 not imported · cancelled"
        // gives 240.
        const int imported = line.section(QLatin1Char(' '), 0, 0).toInt();
        QVERIFY2(imported >= ImportJob::kBatchSize, qPrintable(line));
        // The import may have got through all the files before it was stopped, and then nothing is
        // left to name. Otherwise 240 of 1000 must be followed by 760 not imported.
        if (imported < total)
            QVERIFY2(line.endsWith(
                         QStringLiteral(" · %1 not imported · cancelled").arg(total - imported)),
                     qPrintable(line));

        // The project left and its copy must each hold exactly the photographs the summary claims,
        // with paths inside their own assets folder and not the other's.
        for (const QString& project : {first, copy}) {
            auto file = ProjectFile::open(project);
            QVERIFY2(file.ok(), qPrintable(file.status.message));
            const QList<PhotoAsset> stored = *(*file.value)->readAssets().value;
            QCOMPARE(stored.size(), imported);
            const QString assets = ProjectFile::assetsDirFor(project);
            for (const PhotoAsset& photo : stored)
                QVERIFY2(photo.sourcePath.startsWith(assets + QLatin1Char('/')),
                         qPrintable(photo.sourcePath));
            // Counts the files on disk against the records, so a file copied without a record, or
            // a record without its file, is noticed.
            QCOMPARE(QDir(assets).entryList(QDir::Files).size(), imported);
        }
        if (how == QLatin1String("close")) {
            // A project made after the close must start empty; a late result of the stopped import
            // would show up here.
            QVERIFY(makeProject(*app, QStringLiteral("Second")));
            QVERIFY(app->session()->assets().isEmpty());
        }
    }

    // Typed into X, not yet applied, when a save of any kind comes: the file
    // holds the typed value, and so does every copy.
    void aValueStillBeingTypedIsInEverySave_data()
    {
        QTest::addColumn<QString>("how");
        // Each text names a row and also picks the branch of the test, where the last one, "relink
        // photo", is the final else.
        for (const char* how : {"save", "autosave", "save as", "duplicate", "back up", "import end",
                                "metadata end", "relink folder", "relink photo"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    void aValueStillBeingTypedIsInEverySave()
    {
        QFETCH(QString, how);
        auto app = appWithPhotosOnASpread(QStringLiteral("Trip"), 1);
        QVERIFY(app);
        const QString original = m_dir->path() + QStringLiteral("/photos/p0.jpg");
        writePicture(original);
        // Puts the layer's starting position on disk, so the later reading can be told apart from
        // it.
        QVERIFY(app->save());
        const QString moved = m_dir->path() + QStringLiteral("/moved");
        // The relink rows need a photograph that is really missing, so its file is moved away and
        // the list told to look again.
        if (how.startsWith(QLatin1String("relink"))) {
            QVERIFY(QDir().mkpath(moved));
            QVERIFY(QFile::rename(original, moved + QStringLiteral("/p0.jpg")));
            app->refreshMissing();
        }
        const QString project = app->projectPath();
        if (how == QLatin1String("metadata end")) {
            // Its capture facts were never read: the next open reads them.
            QVERIFY(app->closeProject());
            QVERIFY(app->openProject(project));
        }
        // Fetched only now, because the metadata row closes the project and opens it again; a
        // pointer taken before that would belong to the session that was closed.
        ProjectSession* session = app->session();
        QTRY_VERIFY_WITH_TIMEOUT(!app->importing(), test::kWaitMs);
        // The layer starts at 5 and the held field will move it to 21, so a file that still says 5
        // was saved without the typed value.
        QCOMPARE(storedX(project), 5.0);

        TypedX field(app.get(), 21);
        // From here the value counts as typed but not applied; nothing below hands it in
        // explicitly, so the save has to do it.
        app->inputs()->hold(&field);
        // Set up before the command, so that a save completed within the call is recorded as well.
        QSignalSpy saved(session, &ProjectSession::saved);
        // The file the typed value is looked for in. Save As, Duplicate and Back Up point it at
        // the copy they make; the others write the project itself.
        QString written = project;
        if (how == QLatin1String("save")) {
            QVERIFY(app->save());
        } else if (how == QLatin1String("autosave")) {
            session->autosave();
        } else if (how == QLatin1String("save as")) {
            written = m_dir->path() + QStringLiteral("/away/Away.brevobook");
            QVERIFY(app->saveAs(written));
        } else if (how == QLatin1String("duplicate")) {
            QVERIFY(app->duplicateProject());
            written = projectsDir() + QStringLiteral("/Trip copy.brevobook");
        } else if (how == QLatin1String("back up")) {
            QVERIFY(app->backupProject());
            const QFileInfoList backups =
                QDir(root() + QStringLiteral("/AppData/Backups")).entryInfoList(QDir::Files);
            // With exactly one backup in the folder, the first entry must be the one just made.
            QCOMPARE(backups.size(), 1);
            written = backups.first().filePath();
        } else if (how == QLatin1String("import end")) {
            // A picture the project does not know yet, so that the import has something to add and
            // ends in a save.
            app->importPaths({writePictures(photos(), 1, QStringLiteral("new")).first()});
        } else if (how == QLatin1String("metadata end")) {
            // The job the open started ends in a save.
        } else if (how == QLatin1String("relink folder")) {
            QCOMPARE(relinkFrom(*app, moved), 1);
        } else {
            QCOMPARE(relinkFile(*app, 0, moved + QStringLiteral("/p0.jpg")), 1);
        }
        // Waits for a finished save and for none in progress, since a file read in the middle of a
        // save could still hold the old value.
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty() && !session->saving(), test::kWaitMs);
        // The field is no longer held once its value has been handed in.
        QCOMPARE(app->inputs()->count(), 0);
        QCOMPARE(app->saveState(), QStringLiteral("saved"));
        QCOMPARE(storedX(written), 21.0);
    }

    // A copied-in photograph removed, then Save As into another folder:
    // Undo copies its file from the project left into the new one's folder,
    // or, when that file is gone, says so, and the photograph comes back
    // missing.
    void anUndoAfterSaveAsBringsTheFileAlongOrSaysItCannot_data()
    {
        QTest::addColumn<bool>("gone");
        QTest::newRow("the file still there") << false;
        QTest::newRow("the file gone") << true;
    }
    void anUndoAfterSaveAsBringsTheFileAlongOrSaysItCannot()
    {
        QFETCH(bool, gone);
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        // Managed mode copies the pictures into the project's own folder, which is what makes a
        // file stay behind when the project is saved elsewhere.
        app->setImportMode(QStringLiteral("managed"));
        writePictures(photos(), 2);
        app->importPaths({photos()});
        QTRY_VERIFY_WITH_TIMEOUT(!app->importing(), 60000);
        QCOMPARE(app->session()->assets().size(), 2);
        // A copy and not a reference, because the record is about to leave the session while its
        // id, name and path are still needed.
        const PhotoAsset removed = app->session()->assets().at(1);
        QVERIFY(app->photos()->selectById(removed.id));
        app->removeSelectedPhotos();
        QCOMPARE(app->session()->assets().size(), 1);
        const QString copy = m_dir->path() + QStringLiteral("/away/Away.brevobook");
        QVERIFY(app->saveAs(copy));
        // The path still points into the folder of the project that was left, so this takes away
        // the one file the undo could copy from.
        if (gone) QVERIFY(QFile::remove(removed.sourcePath));

        // Starts listening only now, so that messages from the import, the removal or Save As do
        // not mix with those of the undo.
        Messages messages(*app);
        app->undo();
        QCOMPARE(app->session()->assets().size(), 2);
        const PhotoAsset back = app->session()->assets().at(1);
        // Empty when the photograph's file cannot be found, which is how the test tells a missing
        // photograph from one whose file came along.
        const QString at = app->session()->resolvePath(back);
        if (gone) {
            QVERIFY(at.isEmpty());
            QVERIFY(messages.lastIsError());
            QCOMPARE(messages.last(),
                     QStringLiteral("The file of “%1” could not be copied into this project's "
                                    "folder: the photograph names it where it was, and is marked "
                                    "missing while it is not there.")
                         .arg(removed.fileName));
        } else {
            // The file must lie in the new project's assets folder; finding it still in the old
            // one would leave the new project depending on the project it came from.
            QCOMPARE(QFileInfo(at).absolutePath(), ProjectFile::assetsDirFor(copy));
            QVERIFY(!messages.errors.contains(true));
        }
    }

    // Editor on one photograph, Contrast +55, on to the next one, then
    // Undo: the editor goes back to the photograph whose step it takes back
    // and says so; Redo after that, from the other photograph, does the same.
    void anUndoOrRedoBringsItsPhotographIntoView_data()
    {
        QTest::addColumn<bool>("redo");
        QTest::newRow("undo") << false;
        QTest::newRow("redo") << true;
    }
    void anUndoOrRedoBringsItsPhotographIntoView()
    {
        QFETCH(bool, redo);
        auto app = appWithPhotos(2);
        QVERIFY(app);
        Messages messages(*app);
        EditorController* editor = app->editor();
        editor->setActive(true);
        // The second row, photo-1.png, which is the name the notices below must carry.
        const QString edited = app->photos()->assetAt(1).id;
        const QString other = app->photos()->assetAt(0).id;
        // Looks the record up by id each time, so it sees the recipe as it stands after every
        // edit, undo and redo.
        const auto recipeOf = [&](const QString& id) {
            return app->session()->assets().at(app->session()->index().value(id)).recipe;
        };
        QVERIFY(app->photos()->selectById(edited));
        QCOMPARE(editor->currentAssetId(), edited);
        editor->setValue(QStringLiteral("contrast"), 55);
        // setValue changes the editor's working settings; commit makes the step that Undo names,
        // with this text as its label.
        editor->commit(QStringLiteral("Contrast"));
        // An untouched photograph has an empty recipe, so a recipe with content proves that the
        // edit reached the session. It is kept to compare with the redone one.
        const QByteArray contrast = recipeOf(edited);
        QVERIFY(!contrast.isEmpty());
        // Leaves the edited photograph, so that the undo has to bring the editor back to it.
        QVERIFY(app->photos()->selectById(other));
        QCOMPARE(editor->currentAssetId(), other);

        app->undo();
        QCOMPARE(editor->currentAssetId(), edited);
        QVERIFY(recipeOf(edited).isEmpty());
        QCOMPARE(editor->workingSettings().contrast, 0.0);
        QCOMPARE(messages.last(), QStringLiteral("Undo Contrast on photo-1.png"));
        if (redo) {
            // The undo has just returned to the edited photograph; moving away again gives the
            // redo the same distance to cover.
            QVERIFY(app->photos()->selectById(other));
            app->redo();
            QCOMPARE(editor->currentAssetId(), edited);
            QCOMPARE(recipeOf(edited), contrast);
            QCOMPARE(editor->workingSettings().contrast, 55.0);
            QCOMPARE(messages.last(), QStringLiteral("Redo Contrast on photo-1.png"));
        }
        QVERIFY(recipeOf(other).isEmpty());
        // An undone step stays on the stack for Redo, and neither adding the photographs nor
        // changing the selection made a step, so the contrast edit is the only one in both rows.
        QCOMPARE(app->session()->undoStack().count(), 1);
    }

    // Exposure synchronised from the first photograph onto the next eight, or
    // pasted onto nine, then a photograph the step did not change is clicked:
    // Undo and Redo select the photographs the step changes, the editor takes
    // up the first of them, and the notice says how many there are.
    void anUndoOrRedoOverSeveralPhotographsSelectsThemAndSaysHowMany_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("inEditor");
        QTest::addColumn<bool>("redo");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("label");
        // Synchronising takes the first photograph as its source and changes the 8 after it;
        // pasting goes onto 9 others.
        QTest::newRow("sync, undo") << "sync" << true << false << 8 << "Sync Settings";
        // Here the photographs the step changed are hidden by a filter when Undo comes, and it
        // still has to select them.
        QTest::newRow("sync, undo, the others filtered out")
            << "sync filtered" << true << false << 8 << "Sync Settings";
        QTest::newRow("sync, redo") << "sync" << true << true << 8 << "Sync Settings";
        QTest::newRow("paste, undo") << "paste" << true << false << 9 << "Paste Settings";
        QTest::newRow("paste, redo") << "paste" << true << true << 9 << "Paste Settings";
        QTest::newRow("paste in the library, undo")
            << "paste" << false << false << 9 << "Paste Settings";
        QTest::newRow("paste in the library, redo")
            << "paste" << false << true << 9 << "Paste Settings";
    }
    void anUndoOrRedoOverSeveralPhotographsSelectsThemAndSaysHowMany()
    {
        QFETCH(QString, how);
        QFETCH(bool, inEditor);
        QFETCH(bool, redo);
        QFETCH(int, changed);
        QFETCH(QString, label);
        auto app = appWithPhotos(10);
        QVERIFY(app);
        Messages messages(*app);
        EditorController* editor = app->editor();
        PhotoListModel* photos = app->photos();
        editor->setActive(true);
        const auto idAt = [&](int row) { return photos->assetAt(row).id; };
        const auto recipeOf = [&](const QString& id) {
            return app->session()->assets().at(app->session()->index().value(id)).recipe;
        };
        // A plain select replaces the selection. With the last argument true, as below, it extends
        // from the row selected before.
        photos->select(0, false, false);
        editor->setValue(QStringLiteral("exposure"), 1.5);
        editor->commit(QStringLiteral("Exposure"));
        // Collected as ids at once, since rows shift when the filter is set later on.
        QSet<QString> targets;
        for (int row = 1; row <= changed; ++row)
            targets.insert(idAt(row));
        const bool sync = how.startsWith(QLatin1String("sync"));
        if (sync) {
            // Selects rows 0 to 8 and then makes row 0 current again, because the sync takes its
            // settings from the current photograph. That leaves 8 to change.
            photos->select(changed, false, true);
            photos->makeCurrent(0);
            QCOMPARE(editor->syncSettings({QStringLiteral("tone")}), changed);
        } else {
            // The settings are copied while row 0 is current; then rows 1 to 9 are selected to
            // receive them. The editor is switched off for the library rows only after the copy.
            editor->copySettings();
            photos->select(1, false, false);
            photos->select(changed, false, true);
            editor->setActive(inEditor);
            editor->pasteSettings();
        }
        // The flag counts as 1: a sync has its source selected as well, 8 + 1 = 9, while a paste
        // has only its 9 targets, 9 + 0.
        QCOMPARE(photos->selectedIds().size(), qsizetype(changed + sync));
        // One target's recipe stands for all of them; after a redo each target is compared with
        // it.
        const QByteArray synced = recipeOf(idAt(1));
        QVERIFY(!synced.isEmpty());
        // A photograph the step leaves alone is the one on screen.
        const int other = sync ? 9 : 0;
        // A sync touches rows 0 to 8 and leaves row 9; a paste covers rows 1 to 9 and leaves row
        // 0.
        photos->select(other, false, false);
        // Read before the filter is set, as there may be no row 1 afterwards.
        const QString first = idAt(1);
        if (how.endsWith(QLatin1String("filtered"))) {
            // Leaves just the one photograph the step did not touch, so all the targets are out of
            // the list.
            photos->setFilterText(photos->assetAt(other).fileName);
            QTRY_COMPARE_WITH_TIMEOUT(photos->count(), 1, test::kWaitMs);
        }

        app->undo();
        if (redo) {
            // Moves away once more, so that the redo has to find the photographs by itself and not
            // inherit the selection the undo made.
            photos->select(other, false, false);
            app->redo();
        }
        // An undo must empty the recipes again, as none of the targets had been edited before; a
        // redo must bring back the same bytes.
        for (const QString& id : targets)
            QCOMPARE(recipeOf(id), redo ? synced : QByteArray());
        // Compared as a whole set, so neither the sync's source nor the photograph that was on
        // screen may remain selected.
        QCOMPARE(photos->selectedIds(), targets);
        QCOMPARE(photos->currentAssetId(), first);
        QCOMPARE(messages.last(), QStringLiteral("%1 %2 on %3 photographs")
                                      .arg(redo ? QStringLiteral("Redo") : QStringLiteral("Undo"),
                                           label, QString::number(changed)));
        QVERIFY(!messages.lastIsError());
        // In the library rows the editor is closed, and only the selection and the notice count.
        if (inEditor) {
            QCOMPARE(editor->currentAssetId(), first);
            QCOMPARE(editor->workingSettings().exposure, redo ? 1.5 : 0.0);
        }
    }

    void editorPicturesWaitForTheRunningImport()
    {
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        Messages messages(*app);
        writePictures(photos(), 300);
        // Outside the photos folder, so the folder import cannot pick it up on its own and the
        // 301st photograph must come from the editor's signal.
        const QString created = m_dir->path() + QStringLiteral("/out/cut-out.png");
        writePicture(created);

        app->importPaths({photos()});
        // Stands in for the editor finishing a picture while the import is still running.
        emit app->editor()->photoCreated(created);
        // Saying so now would be too early: the picture waits its turn and is not in the library
        // yet.
        QVERIFY(messages.texts.filter(QStringLiteral("Saved as")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(messages.last(),
                                  QStringLiteral("Saved as a new photograph: cut-out.png"), 60000);
        QVERIFY(!messages.lastIsError());
        QTRY_VERIFY_WITH_TIMEOUT(!app->importing(), 60000);
        QCOMPARE(app->session()->assets().size(), 301);
        QVERIFY(sourcePaths(*app->session()).contains(created));

        // A picture that cannot be read is reported as such, never as saved.
        const QString broken = m_dir->path() + QStringLiteral("/out/broken.jpg");
        // A picture name with text inside, as if the editor had written a damaged file.
        QVERIFY(test::writeFile(broken, "nothing"));
        emit app->editor()->photoCreated(broken);
        QTRY_VERIFY_WITH_TIMEOUT(!app->importing(), 60000);
        QCOMPARE(messages.last(), QStringLiteral("0 imported · 1 unreadable"));
        QVERIFY(messages.lastIsError());
    }

    // A cut-out of a real photograph, found by the system's own detection,
    // joins the library of its project.
    void aCutOutJoinsTheLibrary()
    {
        const QString messi = test::cameraPhoto(QStringLiteral("messi5.jpg"));
        if (messi.isEmpty())
            BREVO_SKIP_MISSING_FIXTURE("messi5.jpg is missing; run scripts/fetch-test-photos.sh");
        auto app = appWith(QStringLiteral("Match"));
        QVERIFY(app);
        EditorController* editor = app->editor();
        // Subject detection depends on the system the test runs on, so its absence skips the test
        // instead of failing it.
        if (!editor->subjectAvailable()) BREVO_SKIP("This system finds no subjects.");
        Messages messages(*app);
        QCOMPARE(app->session()->addAssets({photoAt(messi)}), 1);
        app->photos()->select(0, false, false);
        editor->setActive(true);
        // The cut-out needs the decoded picture, so the test waits until loading is over and the
        // buffer is there.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && editor->sourceBuffer(), 60000);

        editor->masking()->cutOutSubject();
        QTRY_COMPARE_WITH_TIMEOUT(messages.last(),
                                  QStringLiteral("Saved as a new photograph: messi5-cutout.png"),
                                  120000);
        QVERIFY(!messages.lastIsError());
        // The cut-out goes beside the project file, in a folder named after the project: Match
        // gives "Match Cutouts".
        const QString cutout = QFileInfo(app->projectPath()).absolutePath() +
                               QStringLiteral("/Match Cutouts/messi5-cutout.png");
        QVERIFY(sourcePaths(*app->session()).contains(cutout));
    }

    void removeSelectedPhotos_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        // The two rows differ in the wording for one and for several photographs.
        QTest::newRow("one") << 1
                             << "Removed 1 photograph from the project. The files were not "
                                "deleted. Undo with Ctrl+Z.";
        QTest::newRow("twelve") << 12
                                << "Removed 12 photographs from the project. The files were not "
                                   "deleted. Undo with Ctrl+Z.";
    }

    void removeSelectedPhotos()
    {
        QFETCH(int, count);
        QFETCH(QString, message);
        auto app = appWithPhotos(count);
        QVERIFY(app);
        Messages messages(*app);
        app->removeSelectedPhotos();
        QCOMPARE(messages.last(), message);
        QVERIFY(!messages.lastIsError());
        QVERIFY(app->session()->assets().isEmpty());
        // Only the beginning is compared, so that one expectation serves both the single and the
        // plural row.
        QVERIFY(app->undoText().startsWith(QStringLiteral("Undo Remove Photograph")));
        app->undo();
        QCOMPARE(app->session()->assets().size(), count);
        app->redo();
        QVERIFY(app->session()->assets().isEmpty());

        // Nothing selected: nothing to say.
        messages.texts.clear();
        // The redo has just emptied the library, so the command finds no selection.
        app->removeSelectedPhotos();
        QVERIFY(messages.texts.isEmpty());
    }

    void marksActOnTheSelection()
    {
        auto app = appWithPhotos(3);
        QVERIFY(app);
        app->photos()->select(0, false, false);
        // The second argument adds the row to the selection, leaving rows 0 and 2 selected and row
        // 1 between them as the one that must stay unmarked.
        app->photos()->select(2, true, false);
        const QString first = app->photos()->assetAt(0).id;
        const QString third = app->photos()->assetAt(2).id;
        const QString second = app->photos()->assetAt(1).id;
        const auto marksOf = [&](const QString& id) {
            return app->session()->assets().at(app->session()->index().value(id)).marks;
        };

        app->setStars(4);
        QCOMPARE(app->undoText(), QStringLiteral("Undo Set Rating"));
        app->setLabel(QStringLiteral("green"));
        QCOMPARE(app->undoText(), QStringLiteral("Undo Set Colour Label"));
        app->setFlag(-1);
        QCOMPARE(app->undoText(), QStringLiteral("Undo Set Flag"));
        app->rotateSelection(90);
        QCOMPARE(app->undoText(), QStringLiteral("Undo Rotate"));
        // Attached just before the tag is added, so the earlier marks cannot account for the
        // signal.
        QSignalSpy tags(app.get(), &AppController::tagsChanged);
        app->addTag(QStringLiteral("beach"));
        QCOMPARE(app->undoText(), QStringLiteral("Undo Add Tag"));
        QCOMPARE(app->allTags(), QStringList{QStringLiteral("beach")});
        QVERIFY(tags.count() > 0);

        for (const QString& id : {first, third}) {
            QCOMPARE(marksOf(id).stars, 4);
            QCOMPARE(marksOf(id).colorLabel, QStringLiteral("green"));
            QCOMPARE(marksOf(id).flag, -1);
            QCOMPARE(marksOf(id).rotation, 90);
        }
        QCOMPARE(marksOf(second).stars, 0);
        QVERIFY(marksOf(second).tags.isEmpty());

        // Removes the tag from the only photographs that carry it, so it must vanish from the
        // project's list as well, and the undo must bring it back there.
        app->removeTag(QStringLiteral("beach"));
        QCOMPARE(app->undoText(), QStringLiteral("Undo Remove Tag"));
        QVERIFY(app->allTags().isEmpty());
        app->undo();
        QCOMPARE(app->allTags(), QStringList{QStringLiteral("beach")});
        QCOMPARE(app->redoText(), QStringLiteral("Redo Remove Tag"));
    }

    void bins()
    {
        auto app = appWithPhotos(2);
        QVERIFY(app);
        Messages messages(*app);
        // A name of nothing but spaces counts as empty: no bin and no message.
        QCOMPARE(app->createBin(QStringLiteral("  ")), QString());
        QVERIFY(messages.texts.isEmpty());

        // The spaces around the name are dropped; the list further down expects plain "Ceremony".
        const QString ceremony = app->createBin(QStringLiteral(" Ceremony "));
        QVERIFY(!ceremony.isEmpty());
        QCOMPARE(app->undoText(), QStringLiteral("Undo New Bin"));
        // Names are compared without outer spaces and without regard to case, so this one clashes
        // with Ceremony. The message quotes the name as typed, only trimmed.
        QCOMPARE(app->createBin(QStringLiteral("ceremony ")), QString());
        QCOMPARE(messages.last(), QStringLiteral("A bin named “ceremony” already exists."));
        QVERIFY(messages.lastIsError());

        const QString party = app->createBin(QStringLiteral("Party"));
        // Renaming follows the same rule as creating, and a refusal leaves the bin as it was.
        QVERIFY(!app->renameBin(party, QStringLiteral("CEREMONY")));
        QCOMPARE(messages.last(),
                 QStringLiteral("That name is empty or already used by another bin."));
        QVERIFY(app->renameBin(party, QStringLiteral("Dinner")));

        // Both photographs are still selected and go in; taking out the first one afterwards
        // leaves the count of 1 expected below.
        app->addSelectionToBin(ceremony);
        QCOMPARE(app->undoText(), QStringLiteral("Undo Add to Bin"));
        app->photos()->select(0, false, false);
        app->removeSelectionFromBin(ceremony);
        QCOMPARE(app->undoText(), QStringLiteral("Undo Remove from Bin"));
        const QVariantList expected{
            QVariantMap{{"id", ceremony}, {"name", "Ceremony"}, {"count", 1}},
            QVariantMap{{"id", party}, {"name", "Dinner"}, {"count", 0}}};
        QCOMPARE(app->bins(), expected);

        // Deletes the bin without photographs, so Ceremony is the one that remains.
        app->deleteBin(party);
        QCOMPARE(app->undoText(), QStringLiteral("Undo Delete Bin"));
        QCOMPARE(app->bins().size(), 1);
    }

    void relinkFromFolder()
    {
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        Messages messages(*app);
        const QStringList originals = writePictures(photos(), 3);
        QList<PhotoAsset> list;
        for (const QString& path : originals)
            list << photoAt(path);
        app->session()->addAssets(list);
        const QString moved = m_dir->path() + QStringLiteral("/moved");
        const QString later = m_dir->path() + QStringLiteral("/later");
        // The files are spread over a folder, a folder inside it and a third place, so one relink
        // cannot find them all.
        QVERIFY(QDir().mkpath(moved + QStringLiteral("/deeper")) && QDir().mkpath(later));
        QVERIFY(QFile::rename(originals[0], moved + QStringLiteral("/deeper/photo-0.png")));
        QVERIFY(QFile::rename(originals[1], moved + QStringLiteral("/photo-1.png")));
        QVERIFY(QFile::rename(originals[2], later + QStringLiteral("/photo-2.png")));
        app->refreshMissing();
        QCOMPARE(app->photos()->missingCount(), 3);

        const QString empty = m_dir->path() + QStringLiteral("/empty");
        QVERIFY(QDir().mkpath(empty));
        // The folder exists and holds nothing, so the relink runs and ends with 0 instead of being
        // refused.
        QCOMPARE(relinkFrom(*app, empty), 0);
        QCOMPARE(messages.last(),
                 QStringLiteral("None of the 3 missing photographs were found in that folder."));
        QVERIFY(messages.lastIsError());

        // Given as an address. It finds photo-1 directly and photo-0 one level deeper; photo-2
        // lies elsewhere, so the message still counts as an error.
        QCOMPARE(relinkFrom(*app, QUrl::fromLocalFile(moved).toString()), 2);
        QCOMPARE(messages.last(), QStringLiteral("Relinked 2 photographs. 1 are still missing."));
        QVERIFY(messages.lastIsError());
        QCOMPARE(app->saveState(), QStringLiteral("saved"));

        // The last missing photograph is found, and with nothing missing any more the message is
        // no longer an error.
        QCOMPARE(relinkFrom(*app, later), 1);
        QCOMPARE(messages.last(), QStringLiteral("Relinked 1 photographs. Nothing is missing."));
        QVERIFY(!messages.lastIsError());
        QCOMPARE(app->photos()->missingCount(), 0);
    }

    void relinkPhoto()
    {
        auto app = appWithPhotos(2);
        QVERIFY(app);
        Messages messages(*app);
        const QString elsewhere = m_dir->path() + QStringLiteral("/elsewhere/renamed.png");
        writePicture(elsewhere);

        // There is no row 5 among two photographs: the call returns false and says nothing.
        QVERIFY(!app->relinkPhoto(5, elsewhere));
        QVERIFY(messages.texts.isEmpty());

        // A file that already belongs to the other photograph.
        const QString taken = app->photos()->assetAt(1).sourcePath;
        QCOMPARE(relinkFile(*app, 0, taken), 0);
        QCOMPARE(messages.last(), QStringLiteral("That file could not be used. It may already "
                                                 "belong to another photograph."));
        QVERIFY(messages.lastIsError());

        // The photograph is followed by its id, since its path and file name are what the relink
        // changes.
        const QString id = app->photos()->assetAt(0).id;
        QCOMPARE(relinkFile(*app, 0, QUrl::fromLocalFile(elsewhere).toString()), 1);
        const PhotoAsset& photo = app->session()->assets().at(app->session()->index().value(id));
        // The file was given as an address and the record holds a plain path. The file name
        // follows the new file too.
        QCOMPARE(photo.sourcePath, elsewhere);
        QCOMPARE(photo.fileName, QStringLiteral("renamed.png"));
        QCOMPARE(app->saveState(), QStringLiteral("saved"));
    }

    // Relinking gives each file the import's verdict: a file an import refuses
    // is not linked, and the reason is named; one it takes gives the record
    // its own facts.
    void relinkTakesOnlyWhatAnImportTakes_data()
    {
        QTest::addColumn<bool>("fromFolder");
        QTest::addColumn<QString>("kind");
        // Two ways of relinking with three kinds of file make six rows.
        for (const bool fromFolder : {false, true})
            for (const char* kind : {"cut", "text", "good"})
                QTest::addRow("%s, %s", fromFolder ? "from a folder" : "one file", kind)
                    << fromFolder << QString::fromLatin1(kind);
    }
    void relinkTakesOnlyWhatAnImportTakes()
    {
        QFETCH(bool, fromFolder);
        QFETCH(QString, kind);
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        const QString name = kind + QStringLiteral(".jpg");
        const QString original = photos() + QLatin1Char('/') + name;
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(test::writeFile(original, test::libjpegFile(picture)));
        // Runs the import's own check to build the record, so its size and dimensions are the
        // facts an import would have stored.
        const Result<PhotoAsset> imported = ImportJob::check(original);
        QVERIFY2(imported.ok(), qPrintable(imported.status.message));
        QCOMPARE(app->session()->addAssets({*imported.value}), 1);
        // Saved before the relink, so that the state is still "saved" at the end when a refused
        // file changes nothing.
        QVERIFY(app->save());
        QVERIFY(QFile::remove(original));
        app->refreshMissing();
        QCOMPARE(app->photos()->missingCount(), 1);

        // A photograph of other facts; the same cut in half; words in a .jpg.
        QImage other(320, 240, QImage::Format_RGB32);
        // The colours vary from pixel to pixel, unlike the plain original. The remainder keeps
        // each channel within 0 to 255: at x = 300 it gives 44, while y stays below 240 by itself.
        for (int y = 0; y < other.height(); ++y)
            for (int x = 0; x < other.width(); ++x)
                other.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
        test::JpegLayout baseline;
        // A baseline file stores the picture from top to bottom, so half of it lacks the lower
        // part; half of a progressive one could still show the whole picture coarsely.
        baseline.progressive = false;
        const QByteArray whole = test::libjpegFile(other, baseline);
        const QByteArray bytes = kind == u"cut"    ? whole.left(whole.size() / 2)
                                 : kind == u"text" ? QByteArray("Words, not a photograph.\n")
                                                   : whole;
        // In another folder but under the name the record already has, so the folder relink can
        // match it.
        const QString found = m_dir->path() + QStringLiteral("/found/") + name;
        QVERIFY(test::writeFile(found, bytes));
        Messages messages(*app);
        const bool good = kind == u"good";
        if (fromFolder)
            QCOMPARE(relinkFrom(*app, QFileInfo(found).absolutePath()), good ? 1 : 0);
        else
            QCOMPARE(relinkFile(*app, 0, found), good ? 1 : 0);

        const PhotoAsset& photo = app->session()->assets().first();
        QCOMPARE(app->photos()->missingCount(), good ? 0 : 1);
        // Path, dimensions and file size must change together or not at all: 320 by 240 from the
        // new file, or 64 by 48 as before when it is refused.
        QCOMPARE(photo.sourcePath, good ? found : original);
        QCOMPARE(QSize(photo.width, photo.height), good ? QSize(320, 240) : QSize(64, 48));
        QCOMPARE(photo.fileSize, good ? bytes.size() : imported.value->fileSize);
        QCOMPARE(app->saveState(), QStringLiteral("saved"));
        if (good) {
            if (fromFolder)
                QCOMPARE(messages.last(),
                         QStringLiteral("Relinked 1 photographs. Nothing is missing."));
            return;
        }
        const QString why = name + QStringLiteral(": not a readable image");
        // A folder relink reports how many files it found but could not use and then the reason; a
        // single file gets the reason alone.
        const QString said = fromFolder ? QStringLiteral("None of the 1 missing photographs could "
                                                         "be relinked. 1 files found could not "
                                                         "be used: ") +
                                              why
                                        : QStringLiteral("Not relinked: ") + why;
        // Only the beginning is compared, so the message may go on after the reason.
        QVERIFY2(messages.last().startsWith(said), qPrintable(messages.last()));
        QVERIFY(messages.lastIsError());
    }

    // A photograph relinked to what is no regular file is told so, not that
    // the file was not found: the name is there, and nothing waits on it.
    void relinkToWhatIsNoFileSaysItIsNoPhotographFile_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"pipe", "folder", "device"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void relinkToWhatIsNoFileSaysItIsNoPhotographFile()
    {
        QFETCH(QString, kind);
        auto app = appWithPhotos(1);
        QVERIFY(app);
        // The name ends in .jpg in each case, so it is the kind of thing behind the name that has
        // to be noticed.
        const QString odd = m_dir->path() + QStringLiteral("/odd/") + kind + QStringLiteral(".jpg");
        QVERIFY(QDir().mkpath(QFileInfo(odd).absolutePath()));
        // Merely opening these would go wrong in different ways: reading a pipe that nobody writes
        // to blocks, and /dev/zero goes on without end. The kind must be known before any content
        // is read.
        if (kind == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkpath(odd));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), odd));
        Messages messages(*app);
        QCOMPARE(relinkFile(*app, 0, odd), 0);
        QCOMPARE(messages.last(),
                 QStringLiteral("Not relinked: %1.jpg: not a photograph file (a folder, pipe or "
                                "device).")
                     .arg(kind));
        QVERIFY(messages.lastIsError());
    }

    // The relink call comes back at once; the files are checked on the job's
    // thread while the window goes on, its progress told as it comes.
    void aRelinkChecksItsFilesOffTheInterfacesThread_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("relinked");
        QTest::addColumn<QString>("said");
        QTest::newRow("from a folder")
            << "from a folder" << 3 << "Relinked 3 photographs. Nothing is missing.";
        // A single photograph relinked successfully produces no message at all, hence the empty
        // text.
        QTest::newRow("one file") << "one file" << 1 << "";
    }
    void aRelinkChecksItsFilesOffTheInterfacesThread()
    {
        QFETCH(QString, how);
        QFETCH(int, relinked);
        QFETCH(QString, said);
        auto rig = heldRelink();
        QVERIFY(rig);
        AppController& app = *rig->app;

        QVERIFY(startRelink(app, how, movedTo()));
        QVERIFY(!rig->gate.checkedOnTheInterfacesThread());
        QVERIFY(app.relinking());
        // A check has now reached the gate on the worker's thread, so what follows is seen with
        // the relink certainly under way.
        QVERIFY(rig->gate.held());
        QTRY_COMPARE_WITH_TIMEOUT(app.fileWork()->relinkTotal(), relinked, test::kWaitMs);
        // The first file is still held, so none counts as done, and the library must not have
        // changed yet either.
        QCOMPARE(app.fileWork()->relinkDone(), 0);
        QCOMPARE(app.photos()->missingCount(), 3);
        QVERIFY(rig->messages.texts.isEmpty());

        rig->gate.open();
        QCOMPARE(rig->relinked(), relinked);
        QVERIFY(!rig->gate.checkedOnTheInterfacesThread());
        QVERIFY(!app.relinking());
        QCOMPARE(app.fileWork()->relinkDone(), relinked);
        // All three found leaves 0 missing; one file relinked leaves 2.
        QCOMPARE(app.photos()->missingCount(), 3 - relinked);
        QCOMPARE(app.session()->assets().first().sourcePath,
                 movedTo() + QStringLiteral("/photo-0.png"));
        // Joined, so that no message at all equals the empty text and a surplus message would show
        // up as a second line.
        QCOMPARE(rig->messages.texts.join(QLatin1Char('\n')), said);
        QCOMPARE(app.saveState(), QStringLiteral("saved"));
    }

    // A cancelled relink relinks nothing, not even what it checked before
    // the cancel (between a folder's checks, after one file's only one), and
    // says so.
    void aCancelledRelinkRelinksNothing_data() { relinkKinds(); }
    void aCancelledRelinkRelinksNothing()
    {
        QFETCH(QString, how);
        auto rig = heldRelink();
        QVERIFY(rig);
        AppController& app = *rig->app;
        const QSet<QString> before = sourcePaths(*app.session());

        QVERIFY(startRelink(app, how, movedTo()));
        // Makes sure the cancel comes in the middle of a check and not before the job has begun.
        QVERIFY(rig->gate.held());
        app.cancelRelink();
        // Opened only after the cancel, so the check that was held finishes with the cancel
        // already asked for.
        rig->gate.open();
        // A cancelled relink still announces its end, with 0; without that signal this would be
        // -1.
        QCOMPARE(rig->relinked(), 0);
        QVERIFY(!app.relinking());
        // It stopped at the file it was checking.
        QVERIFY(app.fileWork()->relinkDone() <= 1);
        QCOMPARE(sourcePaths(*app.session()), before);
        QCOMPARE(app.photos()->missingCount(), 3);
        QCOMPARE(rig->messages.texts, QStringList{QStringLiteral("Relink cancelled.")});
        QVERIFY(!rig->messages.lastIsError());
    }

    // One relink at a time: a second one asked for meanwhile starts nothing.
    void aSecondRelinkWhileOneRunsIsRefused_data() { relinkKinds(); }
    void aSecondRelinkWhileOneRunsIsRefused()
    {
        QFETCH(QString, how);
        auto rig = heldRelink();
        QVERIFY(rig);
        AppController& app = *rig->app;

        // The first relink covers the folder in both rows; only the second one, which must be
        // refused, differs.
        QVERIFY(app.relinkFromFolder(movedTo()));
        QVERIFY(rig->gate.held());
        QVERIFY(!startRelink(app, how, movedTo()));
        QCOMPARE(rig->messages.texts, QStringList{QStringLiteral("A relink is already running.")});
        QVERIFY(rig->messages.lastIsError());
        QVERIFY(app.relinking());

        rig->gate.open();
        // The refused request must not disturb the running one, which still finds all three and
        // ends once.
        QCOMPARE(rig->relinked(), 3);
        QCOMPARE(rig->ended.size(), 1);
        QCOMPARE(rig->messages.last(),
                 QStringLiteral("Relinked 3 photographs. Nothing is missing."));
    }

    // Closing the project or the window, or making another project, while
    // a relink runs asks first; stopped, it ends there, cancelled: nothing it
    // found reaches the project it was for, nor the next one.
    void closingWhileARelinkRunsEndsIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close") << "close";
        QTest::newRow("close window") << "close window";
        QTest::newRow("another project") << "another project";
    }
    void closingWhileARelinkRunsEndsIt()
    {
        QFETCH(QString, how);
        auto rig = heldRelink();
        QVERIFY(rig);
        AppController& app = *rig->app;
        const QString project = app.projectPath();
        const QSet<QString> before = sourcePaths(*app.session());
        // Puts the state that "before" describes on disk, as the project is read back from there
        // at the end.
        QVERIFY(app.save());

        QVERIFY(app.relinkFromFolder(movedTo()));
        QVERIFY(rig->gate.held());
        // Let go just before: the close finds the check running or its end
        // not yet handled, and either way ends the relink itself.
        rig->gate.open();
        // Its end is not taken in yet: the relink still runs for the close.
        if (how == QLatin1String("close"))
            QVERIFY(!app.closeProject());
        else if (how == QLatin1String("close window"))
            QVERIFY(!app.closeWindow());
        else
            QVERIFY(!makeProject(app, QStringLiteral("Next")));
        // The call was refused because a question is open now; stopAndClose() answers it.
        QVERIFY(app.longWork()->asking());
        app.longWork()->stopAndClose();
        QTRY_VERIFY_WITH_TIMEOUT(!app.relinking() && !app.longWork()->waiting(), test::kWaitMs);
        // A project close and the making of another project go ahead by themselves once the relink
        // has ended. The window has to be asked again, and this time it agrees.
        if (how == QLatin1String("close"))
            QTRY_VERIFY_WITH_TIMEOUT(!app.hasProject(), test::kWaitMs);
        else if (how == QLatin1String("close window"))
            QVERIFY(app.closeWindow());
        else
            QTRY_VERIFY_WITH_TIMEOUT(app.session() && app.session()->name() == u"Next",
                                     test::kWaitMs);
        QCOMPARE(rig->ended.size(), 1);
        // The gate was already open, so the files may well have been checked; even so, none of
        // them may count as relinked.
        QCOMPARE(rig->ended.first().first().toInt(), 0);
        QVERIFY(rig->messages.texts.contains(QStringLiteral("Relink cancelled.")));
        if (how == QLatin1String("another project")) {
            // Nothing the old relink found may turn up in the project made after it.
            QVERIFY(app.session()->assets().isEmpty());
            QVERIFY(app.closeProject());
        }

        // Read back from disk in a new session, so a change written by the relink on its way out
        // would be seen.
        auto reopened = ProjectSession::open(project);
        QVERIFY2(reopened.ok(), qPrintable(reopened.status.message));
        QCOMPARE(sourcePaths(**reopened.value), before);
    }

    void revealInFinderReportsAFileThatIsGone()
    {
        auto app = startedApp();
        QVERIFY(app);
        Messages messages(*app);
        // Passed as an address. The message repeats it as given, while toLocalPath, checked at the
        // end, turns it into a plain path.
        const QString gone =
            QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/gone.jpg")).toString();
        app->revealInFinder(gone);
        QCOMPARE(messages.last(), QStringLiteral("That file is no longer at %1").arg(gone));
        QVERIFY(messages.lastIsError());
        QCOMPARE(app->toLocalPath(gone), m_dir->path() + QStringLiteral("/gone.jpg"));
    }

    void revealInFinderReportsAnUnreachableFileManager_data()
    {
        QTest::addColumn<QString>("opener");
        // This program starts and reports failure through its exit code; the other one cannot be
        // started. Both must lead to the same message.
        QTest::newRow("opener fails") << QStringLiteral("false");
        QTest::newRow("opener cannot start") << QStringLiteral("/nonexistent/no-such-program");
    }
    void revealInFinderReportsAnUnreachableFileManager()
    {
        REQUIRE_STARTING_PROGRAMS();
        QFETCH(QString, opener);
        auto app = startedApp();
        QVERIFY(app);
        Messages messages(*app);
        const QString here = m_dir->path();
        // The folder itself exists, so the failing opener is the only reason for a complaint.
        filemanager::setFolderOpener(opener);
        app->revealInFinder(here);
        QTRY_COMPARE_WITH_TIMEOUT(
            messages.last(),
            QStringLiteral("The file manager could not be reached to show %1").arg(here),
            test::kWaitMs);
        filemanager::setFolderOpener({});
        QVERIFY(messages.lastIsError());
    }

    void withoutAProjectNothingHappens()
    {
        auto app = startedApp();
        QVERIFY(app);
        Messages messages(*app);
        // Each command in turn meets a controller that has no session, so each has to cope with
        // that by itself; those that return something must give an empty text or false.
        app->cancelImport();
        app->removeSelectedPhotos();
        app->refreshMissing();
        app->undo();
        app->redo();
        app->setStars(3);
        app->setLabel(QStringLiteral("red"));
        app->setFlag(1);
        app->rotateSelection(90);
        app->addTag(QStringLiteral("x"));
        app->removeTag(QStringLiteral("x"));
        QCOMPARE(app->createBin(QStringLiteral("Bin")), QString());
        QVERIFY(!app->renameBin(QStringLiteral("id"), QStringLiteral("Bin")));
        app->deleteBin(QStringLiteral("id"));
        app->addSelectionToBin(QStringLiteral("id"));
        app->removeSelectionFromBin(QStringLiteral("id"));
        QVERIFY(!app->relinkFromFolder(m_dir->path()));
        QVERIFY(!app->relinkPhoto(0, m_dir->path()));
        app->cancelRelink();
        QVERIFY(!app->relinking());
        // A picture from the editor has no project to join here, so it must start no import.
        emit app->editor()->photoCreated(m_dir->path() + QStringLiteral("/x.png"));
        QVERIFY(!app->importing());
        // Checked after all the commands, so a message from any one of them fails the test.
        QVERIFY(messages.texts.isEmpty());
        QVERIFY(app->bins().isEmpty());
        QVERIFY(app->allTags().isEmpty());
    }
};

// The .moc include that follows brings in the meta-object code for the Q_OBJECT classes defined in
// this source file, TypedX among them; it has to come after their definitions.
BREVO_TEST_MAIN(TestLibraryCommands)
#include "tst_librarycommands.moc"
