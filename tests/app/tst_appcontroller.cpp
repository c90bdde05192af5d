/*
 * Drives a complete AppController, with a catalog, project files and sub-controllers behind it,
 * and checks what a page or a user would notice: return values, messages, signals, stored settings
 * and files on disk. A typical test takes a started controller from the fixture, or one with a
 * project already open, acts on it, then closes or destroys it and reads the files or starts a
 * second controller on the same profile, which proves what was stored rather than what was held in
 * memory. Functions whose names end in _data fill a table, and the function of the same name
 * without that ending runs once for each row, fetching its columns by name. Tests count on a
 * profile that holds nothing from earlier ones, so anything they need in the catalog or the
 * folders is put there before the controller starts.
 */
#include "appfixture.h"
#include "catalog.h"
#include "database.h"
#include "fileverdicts.h"
#include "filewrites.h"
#include "iconimageprovider.h"
#include "incubation.h"
#include "paths.h"
#include "photoload.h"
#include "projectfile.h"
#include "skips.h"
#include "testsupport.h"
#include "thumbnailcache.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPalette>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQmlIncubator>
#include <QQmlListReference>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <sys/stat.h>

using namespace brevo;
using namespace brevo::apptest;

// QObject has to be the first base for moc to accept the class. The fixture is inherited
// protected, so the tests reach its members, such as m_dir, m_scheme and root(), as their own
// while these stay hidden from outside.
class TestAppController : public QObject, protected AppFixture
{
    Q_OBJECT

  private slots:
    // QtTest runs this once, ahead of all the tests. The version has to be in place before a
    // controller is made, since initializeOpensCatalogAndCreatesItsParts expects this same text
    // both from the controller and from its update part.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("0.2.16")); }

    // QtTest calls this before each test function and again before each row of a table-driven one,
    // so the rows of one table get a setup of their own too. Tests lean on that:
    // settingsFollowTheirRules stores a light theme, yet expects dark at its start.
    void init() { setUpProfile(); }

    // Runs after each test or row, also when a check has failed, as a failed QVERIFY or QCOMPARE
    // just returns from the test function. The controllers are locals of the tests, so they are
    // destroyed before the profile is torn down here.
    void cleanup() { tearDownProfile(); }

    // Objects made asynchronously come into being a slice at a time and are
    // all made in the end; an engine's own controller stays.
    void asynchronousObjectsAreMadeInSlices()
    {
        // A new engine gets its incubation controller from the first call. The second call must
        // find it and leave it alone, which the comparison of the two pointers shows.
        QQmlEngine engine;
        makeObjectsInShortSlices(&engine);
        QQmlIncubationController* controller = engine.incubationController();
        QVERIFY(controller);
        makeObjectsInShortSlices(&engine);
        QCOMPARE(engine.incubationController(), controller);

        // The list is made long enough to need more than one slice. The repeated text gives 400
        // objects, each followed by a comma, and the plain QtObject after them closes the list
        // without one, hence the count of 401 at the end.
        QQmlComponent component(&engine);
        component.setData("import QtQml\n"
                          "QtObject {\n"
                          "    property list<QtObject> parts: [\n" +
                              QByteArray("QtObject { property int n: 1 + 1 },\n").repeated(400) +
                              "        QtObject {}\n"
                              "    ]\n"
                              "}\n",
                          QUrl());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        QQmlIncubator incubator(QQmlIncubator::Asynchronous);
        component.create(incubator);
        // Nothing may be finished when create() returns, or the work was done in one go. The
        // slices run from the event loop, which the waiting check below keeps turning.
        QVERIFY(!incubator.isReady());
        QTRY_VERIFY_WITH_TIMEOUT(incubator.isReady(), test::kWaitMs);
        // A ready incubator does not delete the object it made, so the test has to own it. Being
        // declared after the engine, the pointer is also destroyed before it.
        std::unique_ptr<QObject> made(incubator.object());
        QCOMPARE(QQmlListReference(made.get(), "parts").count(), 401);
    }

    // A badge is its shape with the border inside its edge and its icons
    // over it, at the pixels asked for; a malformed id draws nothing.
    void badgePictures_data()
    {
        // The columns are the id as the provider gets it, the factor to enlarge the picture by,
        // and two lists that run in step: the colour at index i is the one expected at the point
        // of index i. Empty lists mean that no picture may come back.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("scale");
        // Pixels in the badge's own px and the colour each must have.
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QList<QColor>>("colors");
        // This tail of an id is shared by the pill and the dot below, which differ in the part put
        // before it.
        const QString star =
            QStringLiteral("3.12/e0a040/1/M12_3.5_L14.6_9_L20.5_9.7_L16.2_13.8_L17.3_19."
                           "7_L12_16.8_L6.7_19.7_L7.8_13.8_L3.5_9.7_L9.4_9_Z");
        const QString circle = QStringLiteral("badge/20x20/10/203040/e0a040/1/1/0/11/4.5/4.5/") +
                               QStringLiteral("3.9/e0a040/1/M5_21_V4_M5_4_H17_L14.5_8.5_L17_13_H5");
        // Three probes of a badge 20 pixels wide and high: the middle of the top row and of the
        // last row, 19, must show the border colour, and a point 3 pixels in from the left must
        // already show the fill. A border drawn outside the edge would miss the first and the
        // last.
        const QList<QPointF> ring{{10, 0}, {3, 10}, {10, 19}};
        const QList<QColor> ringColors{QColor(0xe0a040), QColor(0x203040), QColor(0xe0a040)};
        QTest::newRow("circle") << circle << 1 << ring << ringColors;
        QTest::newRow("circle at twice the pixels") << circle << 2 << ring << ringColors;
        // Three lit stars of five: the third's middle is lit, the fourth's is the pill.
        QTest::newRow("pill") << QStringLiteral("badge/64x18/9/ff203040/00000000/0/3/11/10/5/4/") +
                                     star
                              << 1 << QList<QPointF>{{32, 9}, {43, 9}, {2, 9}}
                              << QList<QColor>{QColor(0xe0a040), QColor(0x203040),
                                               QColor(0x203040)};
        // The third probe is the corner of the square picture, which lies outside the round shape
        // and must stay transparent. The second is on the top edge, where the border belongs.
        QTest::newRow("dot") << QStringLiteral("badge/12x12/6/5aad6a/203040/1.5/0/0/0/0/0/") + star
                             << 1 << QList<QPointF>{{6, 6}, {6, 0}, {0, 0}}
                             << QList<QColor>{QColor(0x5aad6a), QColor(0x203040),
                                              QColor(Qt::transparent)};
        // Each id spoils a well-formed one in some respect, such as a tail that ends early, a
        // letter between the two sizes or a word for a number. The nan row is there because Qt
        // converts that text to a double without an error, so checking the conversion alone would
        // let it through. The id doubles as the name of its row.
        for (const char* wrong :
             {"badge/20x20/10/203040/e0a040/1/1/0/11/4.5/",
              "badge/20y20/10/203040/e0a040/1/1/0/11/4.5/4.5/3/e0a040/1/M5_21",
              "badge/20x20/ten/203040/e0a040/1/1/0/11/4.5/4.5/3/e0a040/1/M5_21",
              "badge/20x20/10/203040/e0a040/1/11/0/11/4.5/4.5/3/e0a040/1/M5_21",
              "badge/20x20/10/203040/e0a040/1/1/0/11/4.5/4.5/3/e0a040/1/M5_21\"/>",
              "badge/5000x20/10/203040/e0a040/1/0/0/0/0/0/3/e0a040/1/M5_21",
              "badge/20x20/nan/203040/e0a040/1/0/0/0/0/0/3/e0a040/1/M5_21",
              "badge/20x20/10/203040/e0a040/1/2.5/0/11/4/4/3/e0a040/1/M5_21"})
            QTest::newRow(wrong) << QString::fromLatin1(wrong) << 1 << QList<QPointF>()
                                 << QList<QColor>();
    }

    // Asks for the picture at its own size first and, for a larger scale, once more at a multiple
    // of that size. Probe points are given in the badge's own pixels and multiplied by the same
    // factor, so one list serves both scales.
    void badgePictures()
    {
        QFETCH(QString, id);
        QFETCH(int, scale);
        QFETCH(QList<QPointF>, points);
        QFETCH(QList<QColor>, colors);
        IconImageProvider provider;
        QSize size;
        // An empty requested size leaves the size to the id, and the image that comes back is then
        // the measure for the scaled request.
        const QImage own = provider.requestImage(id, &size, QSize());
        if (points.isEmpty()) {
            QVERIFY(own.isNull());
            return;
        }
        QVERIFY(!own.isNull());
        // For the circle at scale 2 the own size of 20 × 20 becomes a request for 40 × 40, and the
        // probe at (10, 19) is read at (20, 38).
        const QImage image =
            scale == 1 ? own : provider.requestImage(id, &size, own.size() * scale);
        QCOMPARE(image.size(), own.size() * scale);
        // The provider must also report the size through the out parameter, and it must be that of
        // the image just delivered, not of the first one.
        QCOMPARE(size, image.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QColor got = image.pixelColor((points[i] * scale).toPoint());
            const QColor want = colors[i];
            // Smoothed edges blend colours, so each channel may be off by up to 39. Against a
            // wanted red of 0x20, which is 32, a red of 71 passes and 72 fails. Where transparency
            // is wanted only alpha counts, as the colour of an invisible pixel means nothing.
            QVERIFY2(std::abs(got.alpha() - want.alpha()) < 40 &&
                         (want.alpha() == 0 || (std::abs(got.red() - want.red()) < 40 &&
                                                std::abs(got.green() - want.green()) < 40 &&
                                                std::abs(got.blue() - want.blue()) < 40)),
                     qPrintable(QStringLiteral("point %1: %2, not %3")
                                    .arg(i)
                                    .arg(got.name(QColor::HexArgb), want.name(QColor::HexArgb))));
        }
    }

    void initializeOpensCatalogAndCreatesItsParts()
    {
        {
            // The catalog is filled through a store of its own, whose scope ends before the
            // controller starts. What the controller shows later, one recent project and the
            // managed import mode, can then only have come from the file.
            CatalogStore seeded;
            QVERIFY(seeded.open(root() + QStringLiteral("/AppData")).ok);
            RecentProject earlier;
            earlier.path = QStringLiteral("/elsewhere/Earlier.brevobook");
            earlier.projectId = newId();
            earlier.name = QStringLiteral("Earlier");
            earlier.lastOpenedAt = earlier.modifiedAt = nowUtc();
            QVERIFY(seeded.upsertRecent(earlier).ok);
            QVERIFY(seeded.setSetting(QStringLiteral("import.mode"), QStringLiteral("managed")).ok);
        }

        auto app = startedApp();
        QVERIFY(app);
        QVERIFY(app->catalog().isOpen());
        {
            // A second connection opens the same file while the controller still has it open, and
            // is asked which journal mode is in force there.
            Database probe;
            QVERIFY(
                probe.open(root() + QStringLiteral("/AppData/catalog.db"), Database::Journal::Wal)
                    .ok);
            QCOMPARE(probe.scalar(QStringLiteral("PRAGMA journal_mode")).value->toString(),
                     QStringLiteral("wal"));
        }
        QVERIFY(app->thumbnailCache());
        QCOMPARE(app->thumbnailCache()->root(), root() + QStringLiteral("/Cache/thumbnails"));
        QVERIFY(QFileInfo(app->thumbnailCache()->root()).isDir());

        QVERIFY(app->updates());
        QCOMPARE(app->updates()->currentVersion(), QStringLiteral("0.2.16"));
        QVERIFY(app->presetPacks());
        const PresetPacks::Options& packs = app->presetPacks()->options();
        QCOMPARE(packs.installFolder, root() + QStringLiteral("/AppData/preset-packs"));
        // The host is not compared, only the scheme and the path. The slash at the end of the path
        // matters: resolving index.json against /presets/ gives /presets/index.json, while against
        // /presets it would replace that last part.
        QCOMPARE(packs.serverUrl.scheme(), QStringLiteral("https"));
        QCOMPARE(packs.serverUrl.path(), QStringLiteral("/presets/"));
        // The answer is read right after the call without turning the event loop, so the callback
        // has to run before fetchFunction returns. It also captures a local by reference, which a
        // later call would find gone. The text expected shows that the controller under test does
        // not go to the network.
        QString fetchError;
        packs.fetchFunction(packs.serverUrl.resolved(QUrl(QStringLiteral("index.json"))),
                            PresetPacks::kMaxListBytes,
                            [&](const QByteArray&, const QString& error) { fetchError = error; });
        QCOMPARE(fetchError, QStringLiteral("offline"));

        // These compare addresses, not contents: the sub-controllers must work on the one catalog
        // and the one set of packs that the controller owns, or a change made through one would be
        // missed by another. No project is open yet, so the editor has no session.
        QCOMPARE(app->editor()->catalog(), &app->catalog());
        QCOMPARE(app->editor()->presetPacks(), app->presetPacks());
        QCOMPARE(app->editor()->session(), nullptr);
        QCOMPARE(app->templates()->catalog(), &app->catalog());
        QCOMPARE(app->print()->catalog(), &app->catalog());

        QCOMPARE(app->importMode(), QStringLiteral("managed"));
        QCOMPARE(app->projectsDir(), projectsDir());
        QCOMPARE(app->recents()->totalCount(), 1);
        QCOMPARE(app->version(), QStringLiteral("0.2.16"));
    }

    void initializeFailsWhenTheCatalogCannotBeOpened()
    {
        // A plain file takes the name the data folder needs, so the folder cannot be made,
        // whatever rights the user running the test has.
        QVERIFY(test::writeFile(root() + QStringLiteral("/AppData"), "not a folder"));
        // The controller is made but not started, so that the test can call initialize() itself
        // and look at the status it returns.
        auto app = makeApp();
        const Status started = app->initialize();
        QVERIFY(!started.ok);
        QVERIFY2(started.message.startsWith(QStringLiteral("Cannot create")),
                 qPrintable(started.message));
        // The parts that build on the catalog must not exist after a failed start, so callers have
        // to expect null here.
        QVERIFY(!app->updates());
    }

    // A Save As killed mid-copy, in a folder no project is opened from again,
    // is taken at the next start; one still being written is kept.
    void aCopyCutOffInAnEarlierRunGoesAtStart_data()
    {
        // The flag is both the setup and the expected result: a copy whose hold is still in place
        // must be there after the start, one whose hold is gone must not.
        QTest::addColumn<bool>("held");
        QTest::newRow("killed") << false;
        QTest::newRow("still written") << true;
    }
    void aCopyCutOffInAnEarlierRunGoesAtStart()
    {
        QFETCH(bool, held);
        const QString target = root() + QStringLiteral("/Away/Copy.brevobook");
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        // Declared before the controller, so in the held row the hold outlasts the start and the
        // checks after it.
        files::HeldTemporary copy;
        QVERIFY(ProjectFile::holdCopyTemp(target, copy).ok);
        const QString cut = copy.path();
        QVERIFY(test::writeFile(cut, "half a copy"));
        // A copy may have a journal beside it, and the two have to share one fate: a journal left
        // alone would be litter, and a copy still being written would be harmed by losing it.
        QVERIFY(test::writeFile(cut + QStringLiteral("-journal"), "its journal"));
        // Letting go of the hold puts the file in the state a killed process leaves behind,
        // present on disk with nobody holding it.
        if (!held) copy.close();
        auto app = startedApp();
        QVERIFY(app);
        QCOMPARE(QFileInfo::exists(cut), held);
        QCOMPARE(QFileInfo::exists(cut + QStringLiteral("-journal")), held);
    }

    // The program starts whatever it finds in the catalog's place, and says
    // in its window what it did.
    void aCatalogItCannotUseIsSetAsideAndSaidOnce_data()
    {
        // Each row names one thing put in the catalog's place, and the test chooses its setup by
        // comparing this text. A new row therefore needs a branch of its own below, or it falls
        // through to an ordinary, usable catalog.
        QTest::addColumn<QString>("found");
        for (const char* found :
             {"not a database", "a pipe for its shared memory", "a folder for its log",
              "a newer version", "a newer version with its log"})
            QTest::newRow(found) << QString::fromLatin1(found);
    }
    void aCatalogItCannotUseIsSetAsideAndSaidOnce()
    {
        QFETCH(QString, found);
        const QString file = root() + QStringLiteral("/AppData/catalog.db");
        const bool newer = found.startsWith(QLatin1String("a newer"));
        if (found == QLatin1String("not a database")) {
            // Three thousand letters are more than the header SQLite reads first, and do not match
            // it, so the file is refused as a database.
            QVERIFY(test::writeFile(file, QByteArray(3000, 'x')));
        } else {
            {
                // The remaining rows start from a real catalog, closed at the end of this scope
                // before its surroundings are changed.
                CatalogStore made;
                QVERIFY(made.open(QFileInfo(file).absolutePath()).ok);
                QVERIFY(made.setSetting(QStringLiteral("theme"), QStringLiteral("light")).ok);
            }
            // SQLite keeps a shared memory file and a log next to a database in WAL mode. A pipe
            // or a folder under one of those names leaves the database file itself whole but stops
            // it from being used in that mode.
            if (found == QLatin1String("a pipe for its shared memory"))
                QCOMPARE(mkfifo(QFile::encodeName(file + QStringLiteral("-shm")).constData(), 0600),
                         0);
            else if (found == QLatin1String("a folder for its log"))
                QVERIFY(QDir().mkdir(file + QStringLiteral("-wal")));
        }
        // A newer version's log is kept beside it unfolded, as it left it.
        Database writer;
        // The writer is declared outside this block because its lifetime makes the difference
        // between the two newer rows. SQLite folds the log into the file and removes it when the
        // last connection closes, so the log survives only while the writer stays open.
        if (newer) {
            QVERIFY(writer.open(file, Database::Journal::Wal).ok);
            // Automatic folding is switched off, so the row inserted next stays in the log for as
            // long as the writer is open.
            QVERIFY(writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")).ok);
            // Version 99 is what marks the catalog as newer than this program, and the same number
            // is expected in the name of the file set aside.
            QVERIFY(
                writer.exec(QStringLiteral("INSERT INTO schema_migrations VALUES (99, 'x', 'x')"))
                    .ok);
            // Closing here folds the log away and leaves a single file. In the other newer row the
            // writer stays open during the start and keeps the log beside the catalog.
            if (found == QLatin1String("a newer version")) writer.close();
        }
        // Holds the bytes of each file before the start, keyed by the ending added to the
        // catalog's name: empty for the catalog and -wal for its log. The same ending is later
        // added to the new path to find the file to compare.
        QMap<QString, QByteArray> before;
        if (newer)
            for (const char* kind : {"", "-wal"})
                if (QFileInfo(file + QLatin1String(kind)).isFile())
                    before.insert(QLatin1String(kind), test::readFile(file + QLatin1String(kind)));
        // Checks the setup, not the program: without this, a log that was never there would let
        // the last row pass with nothing tested.
        QCOMPARE(before.contains(QStringLiteral("-wal")),
                 found == QLatin1String("a newer version with its log"));

        auto app = startedApp();
        QVERIFY(app);
        const QString aside = app->catalog().setAsidePath();
        QVERIFY(QFileInfo::exists(aside));
        QCOMPARE(app->startupNotice(),
                 newer ? QStringLiteral("The catalog %1 was written by a newer version of "
                                        "Brevolinta. It is kept as it was, as %2, for that "
                                        "version; Brevolinta started with a fresh one.")
                             .arg(file, aside)
                       : QStringLiteral("The catalog was damaged and has been set aside as %1; "
                                        "Brevolinta started with a fresh one.")
                             .arg(aside));
        // The fresh catalog must take a write. Doing this before the comparison below also shows
        // that writing to it leaves the files set aside untouched.
        QVERIFY(app->catalog().setSetting(QStringLiteral("theme"), QStringLiteral("dark")).ok);
        for (auto kept = before.cbegin(); kept != before.cend(); ++kept)
            QCOMPARE(test::readFile(aside + kept.key()), kept.value());
        if (newer)
            QVERIFY2(QFileInfo(aside).fileName().startsWith(QLatin1String("catalog-newer-v99-")),
                     qPrintable(aside));
        // The second dismissal has nothing left to clear and must stay silent, so one signal is
        // expected for two calls.
        QSignalSpy changed(app.get(), &AppController::startupNoticeChanged);
        app->dismissStartupNotice();
        app->dismissStartupNotice();
        QCOMPARE(app->startupNotice(), QString());
        QCOMPARE(changed.size(), 1);

        // The first controller has to be gone before the next one starts on the same profile. That
        // one finds the fresh catalog in place and usable, and so has nothing to report.
        app.reset();
        auto next = startedApp();
        QVERIFY(next);
        QCOMPARE(next->startupNotice(), QString());
    }

    void attachPublishesTheControllerAndImageProviders()
    {
        auto app = startedApp();
        QVERIFY(app);
        QQmlApplicationEngine engine;
        app->attach(&engine);
        // QML reaches the controller under the name app. The value is compared as a pointer, so
        // the pages get this very object.
        QCOMPARE(engine.rootContext()->contextProperty(QStringLiteral("app")).value<QObject*>(),
                 app.get());
        QVERIFY(engine.imageProvider(QStringLiteral("thumb")));
        QVERIFY(engine.imageProvider(QStringLiteral("spread")));
        // The settings page names the update server from here, never from a literal of its own.
        QCOMPARE(app->property("webHost").toString(), online::webHost());
        QVERIFY(!online::webHost().isEmpty());
    }

    // Qt 6.4's pixmap reader wakes its thread as it goes and may then post
    // to that thread's event dispatcher just as the thread ends: the program
    // crashed so at times when it quit. Its thread is ended first.
    void imageLoadingEndsBeforeTheEngineGoes()
    {
        // The order of destruction is what is tested here, so the engine and the image are held by
        // pointers that can be let go at chosen moments instead of at the end of the function.
        auto app = startedApp();
        QVERIFY(app);
        auto engine = std::make_unique<QQmlApplicationEngine>();
        app->attach(engine.get());
        QQmlComponent component(engine.get());
        // An asynchronous image with a provider source is enough to make Qt Quick start its reader
        // thread. Whether the picture named x can be loaded makes no difference to the test.
        component.setData(
            "import QtQuick\nImage { asynchronous: true; source: \"image://thumb/x\" }", QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY(image);
        // The reader is a private class of Qt Quick with no public way to it, so it is looked up
        // by class name among the engine's children. Should a Qt release rename it, the check that
        // follows fails rather than passing with nothing tested.
        QThread* reader = nullptr;
        for (QObject* child : engine->children())
            if (child->inherits("QQuickPixmapReader")) reader = qobject_cast<QThread*>(child);
        QVERIFY(reader);
        QVERIFY(reader->isRunning());
        // Status 2 is Image.Loading. Waiting for it to pass, to Ready or to Error alike, means the
        // thread is idle but alive when the engine is taken down.
        QTRY_VERIFY_WITH_TIMEOUT(image->property("status").toInt() != 2, test::kWaitMs);
        // QObject emits destroyed before it deletes its children, so the thread object can still
        // be asked here. If it reports that it has finished, it was ended before the engine's own
        // teardown came to it.
        bool endedFirst = false;
        connect(engine.get(), &QObject::destroyed, this,
                [&] { endedFirst = reader->isFinished(); });
        // The image belongs to the engine and has to go first.
        image.reset();
        engine.reset();
        QVERIFY(endedFirst);
    }

    void describeSize_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("spread");
        QTest::addColumn<QString>("expected");
        // At 300 dpi a side of 200 mm is 200 / 25.4 × 300 = 2362.2 pixels and one of 300 mm is
        // 3543.3, each shown as a whole number.
        QTest::newRow("single page") << 200.0 << 300.0 << "mm" << 300 << false
                                     << "One page, 200 × 300 mm · 300 dpi: 2362 × 3543 px.";
        // For a spread the page size is still given for one page, but the pixels are those of both
        // side by side: 400 / 25.4 × 300 = 4724.4 across, with the height unchanged.
        QTest::newRow("spread") << 200.0 << 300.0 << "mm" << 300 << true
                                << "Each page 200 × 300 mm · 300 dpi. The two pages together: "
                                   "4724 × 3543 px.";
        // A zero or negative side or resolution gives an empty text instead of a message, which
        // suits a form whose fields are still being filled in.
        QTest::newRow("no width") << 0.0 << 300.0 << "mm" << 300 << false << "";
        QTest::newRow("negative height") << 200.0 << -1.0 << "mm" << 300 << false << "";
        QTest::newRow("no dpi") << 200.0 << 300.0 << "mm" << 0 << false << "";
    }

    void describeSize()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, unit);
        QFETCH(int, dpi);
        QFETCH(bool, spread);
        QFETCH(QString, expected);
        // Describing a size needs neither catalog nor project, so the controller is not started.
        auto app = makeApp();
        QCOMPARE(app->describeSize(width, height, unit, dpi, spread), expected);
    }

    void newProjectHasSixForms()
    {
        // moc lists a method with default arguments once for each number of arguments it can be
        // called with. Counts from 7 to 12 thus stand for one function with five optional
        // arguments, and QML callers may stop after any of them.
        const QMetaObject* meta = &AppController::staticMetaObject;
        QList<int> counts;
        for (int i = 0; i < meta->methodCount(); ++i)
            if (meta->method(i).name() == "newProject") counts << meta->method(i).parameterCount();
        // Sorted so that the comparison does not depend on the order in which moc lists the forms.
        std::sort(counts.begin(), counts.end());
        QCOMPARE(counts, (QList<int>{7, 8, 9, 10, 11, 12}));

        auto app = startedApp();
        QVERIFY(app);
        bool created = false;
        // Calls the shortest form by name through the meta-object, as QML would. The argument
        // types have to match the declared ones, which is why whole numbers are passed as double
        // for the sides.
        QVERIFY(QMetaObject::invokeMethod(app.get(), "newProject", Q_RETURN_ARG(bool, created),
                                          Q_ARG(QString, "Seven"), Q_ARG(QString, QString()),
                                          Q_ARG(double, 8), Q_ARG(double, 10), Q_ARG(QString, "in"),
                                          Q_ARG(int, 300), Q_ARG(bool, true)));
        QVERIFY(created);
        const AlbumSpec& spec = app->session()->spec();
        // Eight inches are 8 × 25.4 = 203.2 mm: sizes are kept in millimetres whatever unit was
        // entered. The values after this one are the defaults of the five arguments left out.
        QCOMPARE(spec.widthMm, 203.2);
        QCOMPARE(spec.gapMm, -1.0);
        QCOMPARE(spec.borderMm, 0.0);
        QCOMPARE(spec.borderColor, QStringLiteral("#ffffff"));
        QCOMPARE(spec.layoutFilter, QStringLiteral("all"));
        QCOMPARE(spec.background, QStringLiteral("#ffffff"));
    }

    void newProjectStoresThePageFormat_data()
    {
        // The gap has no stored column because the value given is expected back unchanged, the
        // negative one included. The other four have a second column for what the file must hold
        // afterwards.
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("border");
        QTest::addColumn<QString>("borderColor");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("background");
        QTest::addColumn<double>("storedBorder");
        QTest::addColumn<QString>("storedBorderColor");
        QTest::addColumn<QString>("storedFilter");
        QTest::addColumn<QString>("storedBackground");
        QTest::newRow("taken") << 4.0 << 2.5 << "#ff0000"
                               << "no-square"
                               << "#102030" << 2.5 << "#ff0000"
                               << "no-square"
                               << "#102030";
        QTest::newRow("ratio filter") << -1.0 << 0.0 << "#ffffff"
                                      << "ratio-3-2"
                                      << "#ffffff" << 0.0 << "#ffffff"
                                      << "ratio-3-2"
                                      << "#ffffff";
        // Values that cannot be used do not stop the project from being made. Each falls back on
        // its own: the border of -3 to 0, both colours to white and the unknown filter to all.
        QTest::newRow("refused") << -1.0 << -3.0 << "not a colour"
                                 << "squares"
                                 << "nope" << 0.0 << "#ffffff"
                                 << "all"
                                 << "#ffffff";
    }

    void newProjectStoresThePageFormat()
    {
        QFETCH(double, gap);
        QFETCH(double, border);
        QFETCH(QString, borderColor);
        QFETCH(QString, filter);
        QFETCH(QString, background);
        auto app = startedApp();
        QVERIFY(app);
        Messages messages(*app);
        // The blanks around the name must be gone from the message and the file name alike.
        QVERIFY(app->newProject(QStringLiteral(" Trip "), QString(), 20, 30, QStringLiteral("cm"),
                                300, false, gap, border, borderColor, filter, background));
        QCOMPARE(messages.last(), QStringLiteral("Created “Trip”"));
        QVERIFY(!messages.lastIsError());
        QCOMPARE(app->projectPath(), projectsDir() + QStringLiteral("/Trip.brevobook"));

        // The project is closed before the file is read, because a project that is still open
        // cannot be opened a second time. Reading it through a new session shows what was written.
        QVERIFY(app->closeProject());
        auto reopened = ProjectSession::open(projectsDir() + QStringLiteral("/Trip.brevobook"));
        QVERIFY(reopened.ok());
        const AlbumSpec spec = (*reopened.value)->spec();
        // The sides were entered as 20 and 30 cm and are stored as 200 and 300 mm, while the unit
        // stays cm for display.
        QCOMPARE(spec.widthMm, 200.0);
        QCOMPARE(spec.heightMm, 300.0);
        QCOMPARE(spec.unit, QStringLiteral("cm"));
        QCOMPARE(spec.spread, false);
        QCOMPARE(spec.gapMm, gap);
        // QTEST compares with the named column of the current row, so a row sets both what goes in
        // and what must come out.
        QTEST(spec.borderMm, "storedBorder");
        QTEST(spec.borderColor, "storedBorderColor");
        QTEST(spec.layoutFilter, "storedFilter");
        QTEST(spec.background, "storedBackground");
    }

    void newProjectRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("message");
        const QString size =
            QStringLiteral("Enter a width, height and resolution greater than zero.");
        // Three blanks count as no name, as the name is trimmed before it is judged.
        QTest::newRow("blank name") << "   " << 200.0 << 300.0 << 300 << "Give the project a name.";
        // Resolutions of 29 and 2401 get the same answer as a side of zero.
        QTest::newRow("dpi 29") << "Trip" << 200.0 << 300.0 << 29 << size;
        QTest::newRow("dpi 2401") << "Trip" << 200.0 << 300.0 << 2401 << size;
        QTest::newRow("no width") << "Trip" << 0.0 << 300.0 << 300 << size;
        QTest::newRow("negative height") << "Trip" << 200.0 << -5.0 << 300 << size;
        // Sides above zero pass the first check and are then held against the limits. So 0.001 mm
        // gets this message and a width of 0 the other, and the 1e6 mm of the last row are a
        // kilometre.
        const QString limits =
            QStringLiteral("A page must be between 20 and 3000 mm on each side.");
        QTest::newRow("a thousandth of a millimetre") << "Trip" << 0.001 << 254.0 << 300 << limits;
        QTest::newRow("a kilometre") << "Trip" << 200.0 << 1e6 << 300 << limits;
    }

    void newProjectRefusals()
    {
        QFETCH(QString, name);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, dpi);
        auto app = startedApp();
        QVERIFY(app);
        Messages messages(*app);
        QVERIFY(!app->newProject(name, QString(), width, height, QStringLiteral("mm"), dpi, true));
        QTEST(messages.last(), "message");
        QVERIFY(messages.lastIsError());
        QVERIFY(!app->hasProject());
        // A refusal must come before anything is written: no file may be left in the projects
        // folder.
        QVERIFY(QDir(projectsDir()).isEmpty(QDir::Files));
    }

    void newProjectFallsBackToTheProjectsFolder()
    {
        auto app = startedApp();
        QVERIFY(app);
        Messages messages(*app);
        // A folder cannot be made below a plain file, so this path is unusable for any user and on
        // any system the test runs on.
        const QString blocker = m_dir->path() + QStringLiteral("/file");
        QVERIFY(test::writeFile(blocker, "x"));
        const QString unusable = blocker + QStringLiteral("/Sub");

        QVERIFY(makeProject(*app, QStringLiteral("Trip"), unusable));
        // Both outcomes are told, in this order: first, as an error, why the chosen folder would
        // not do, then the success. The first text is the one folderProblem gives, so the form and
        // the message agree.
        QCOMPARE(messages.texts.size(), 2);
        QCOMPARE(messages.texts.first(), app->folderProblem(unusable));
        QVERIFY(messages.errors.first());
        QCOMPARE(messages.last(), QStringLiteral("Created “Trip”"));
        QCOMPARE(QFileInfo(app->projectPath()).absolutePath(), projectsDir());

        // With the projects folder unusable too there is nowhere to go.
        app->setProjectsDir(blocker + QStringLiteral("/Projects"));
        // With no folder left the call fails, and the project made before stays open under its own
        // name.
        QVERIFY(!makeProject(*app, QStringLiteral("Other"), unusable));
        QVERIFY(messages.lastIsError());
        QCOMPARE(app->projectName(), QStringLiteral("Trip"));
        // No folder is named here, so the projects folder is tried directly, and the message is
        // about that one.
        QVERIFY(!makeProject(*app, QStringLiteral("Other")));
        QVERIFY(messages.last().startsWith(QStringLiteral("Brevolinta cannot create the folder")));
    }

    void projectsGetTheirContextInOrder()
    {
        auto app = startedApp();
        QVERIFY(app);
        // Each controller adds its name and that of the session it holds at the moment of its
        // signal. An entry such as “album First” therefore proves two things: the place in the
        // order, and that the session was already set when the signal went out.
        QStringList calls;
        // The editor is watched through photoChanged, the others through contextChanged.
        connect(app->editor(), &EditorController::photoChanged, this, [&] {
            calls << QStringLiteral("editor ") + sessionName(app->editor()->session());
        });
        connect(app->album(), &AlbumController::contextChanged, this,
                [&] { calls << QStringLiteral("album ") + sessionName(app->album()->session()); });
        connect(app->autoBuild(), &AutoBuildController::contextChanged, this, [&] {
            calls << QStringLiteral("autoBuild ") + sessionName(app->autoBuild()->session());
        });
        connect(app->templates(), &TemplateController::contextChanged, this, [&] {
            calls << QStringLiteral("templates ") + sessionName(app->templates()->session());
        });
        connect(app->social(), &SocialController::contextChanged, this, [&] {
            calls << QStringLiteral("social ") + sessionName(app->social()->session());
        });
        connect(app->print(), &PrintController::contextChanged, this,
                [&] { calls << QStringLiteral("print ") + sessionName(app->print()->session()); });

        QVERIFY(makeProject(*app, QStringLiteral("First")));
        const QStringList firstCalls{"editor First",    "album First",  "autoBuild First",
                                     "templates First", "social First", "print First"};
        // The order matters because later controllers are given earlier ones: the print, social
        // and template controllers hold the album controller, which must have the new session
        // before they look at it.
        QCOMPARE(calls, firstCalls);
        QCOMPARE(app->editor()->photos(), app->photos());
        QCOMPARE(app->editor()->catalog(), &app->catalog());
        QCOMPARE(app->album()->photos(), app->photos());
        QCOMPARE(app->album()->thumbnails(), app->thumbnailCache());
        QCOMPARE(app->autoBuild()->photos(), app->photos());
        QCOMPARE(app->autoBuild()->thumbnails(), app->thumbnailCache());
        QCOMPARE(app->autoBuild()->albums(), app->album());
        QCOMPARE(app->templates()->albums(), app->album());
        QCOMPARE(app->social()->photos(), app->photos());
        QCOMPARE(app->social()->albums(), app->album());
        QCOMPARE(app->print()->albums(), app->album());
        QCOMPARE(app->photos()->session(), app->session());
        QCOMPARE(app->session()->autosaveSeconds(), 30);

        // Switching closes the first project (saving its change, then taking
        // it from the controllers) before any controller sees the second.
        const QString firstPath = app->projectPath();
        // The rename leaves something unsaved, without which closing would have no reason to save
        // and the first entry expected below would not appear.
        app->setProjectName(QStringLiteral("First renamed"));
        // This session is destroyed by the switch and the connection with it, so a save of the
        // second project would not be counted.
        connect(app->session(), &ProjectSession::saved, this, [&] { calls << "saved"; });
        QSignalSpy projectChanged(app.get(), &AppController::projectChanged);
        calls.clear();
        QVERIFY(makeProject(*app, QStringLiteral("Second")));
        // Thirteen entries: one save, six controllers losing the first project, six getting the
        // second. The save has to come first, while the controllers still hold the session, and
        // none of them may go straight from one project to the other.
        const QStringList switchCalls{
            "saved",          "editor none",      "album none",       "autoBuild none",
            "templates none", "social none",      "print none",       "editor Second",
            "album Second",   "autoBuild Second", "templates Second", "social Second",
            "print Second"};
        QCOMPARE(calls, switchCalls);
        // One signal for the closing and one for the new project.
        QCOMPARE(projectChanged.count(), 2);
        QCOMPARE(projectNameIn(firstPath), QStringLiteral("First renamed"));
        // The thumbnail cache and the catalog belong to the program, not to a project, so the
        // controllers keep them through a switch and after closing, while the session and the
        // photos are taken away.
        QCOMPARE(app->album()->thumbnails(), app->thumbnailCache());

        calls.clear();
        QVERIFY(app->closeProject());
        QCOMPARE(calls, (QStringList{"editor none", "album none", "autoBuild none",
                                     "templates none", "social none", "print none"}));
        QVERIFY(!app->hasProject());
        QCOMPARE(app->saveState(), QStringLiteral("none"));
        QCOMPARE(app->photos()->session(), nullptr);
        QCOMPARE(app->album()->photos(), nullptr);
        QCOMPARE(app->album()->thumbnails(), app->thumbnailCache());
        QCOMPARE(app->editor()->catalog(), &app->catalog());
    }

  private:
    // Kept out of the private slots sections, which are for the tests. A null session, meaning no
    // open project, becomes the word none, so the recorded order shows it.
    static QString sessionName(ProjectSession* session)
    {
        return session ? session->name() : QStringLiteral("none");
    }

  private slots:
    void projectPropertiesFollowTheSession()
    {
        auto app = startedApp();
        QVERIFY(app);
        QSignalSpy info(app.get(), &AppController::projectInfoChanged);
        // With no project open a rename does nothing and announces nothing.
        app->setProjectName(QStringLiteral("Nothing open"));
        QCOMPARE(info.count(), 0);
        QCOMPARE(app->projectName(), QString());
        QCOMPARE(app->undoText(), QStringLiteral("Undo"));
        QCOMPARE(app->redoText(), QStringLiteral("Redo"));
        QCOMPARE(app->albumSummary(), QString());

        QVERIFY(makeProject(*app, QStringLiteral("Wedding")));
        QCOMPARE(app->albumSummary(),
                 QStringLiteral("One page, 200 × 300 mm · 300 dpi: 2362 × 3543 px."));
        QVERIFY(!app->projectCreated().isEmpty());
        QCOMPARE(app->saveState(), QStringLiteral("saved"));
        QCOMPARE(app->recents()->totalCount(), 1);

        // The spies are set after the project is made, so they count just what the edits below
        // cause. The counts are checked as at least one, since an edit may announce a state more
        // than once.
        QSignalSpy state(app.get(), &AppController::saveStateChanged);
        QSignalSpy undo(app.get(), &AppController::undoChanged);
        QSignalSpy bins(app.get(), &AppController::binsChanged);
        app->setProjectName(QStringLiteral("Wedding day"));
        QCOMPARE(app->projectName(), QStringLiteral("Wedding day"));
        QCOMPARE(app->saveState(), QStringLiteral("dirty"));
        QVERIFY(state.count() >= 1);
        const QString binId = app->session()->createBin(QStringLiteral("Ceremony"));
        QVERIFY(!binId.isEmpty());
        QVERIFY(undo.count() >= 1);
        QVERIFY(bins.count() >= 1);
        QVERIFY(app->canUndo());
        // The text is made of the word Undo and the name of the last command, so it follows the
        // stack. After the undo below the same command turns up in the redo text.
        QCOMPARE(app->undoText(), QStringLiteral("Undo New Bin"));
        QCOMPARE(app->bins().size(), 1);
        QCOMPARE(app->bins().first().toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Ceremony"));
        // The undo is done on the session's own stack, not through the controller, which must
        // still follow it.
        app->session()->undoStack().undo();
        QCOMPARE(app->redoText(), QStringLiteral("Redo New Bin"));
        QVERIFY(app->canRedo());

        QVERIFY(app->save());
        QCOMPARE(app->saveState(), QStringLiteral("saved"));
    }

    void savesRefreshTheRecentEntry()
    {
        auto app = appWith(QStringLiteral("Covers"));
        QVERIFY(app);
        // The first two photographs give no cover: one is raw and the other has no file behind it.
        // Both still count as photographs, hence a count of 2 beside an empty cover path.
        const QString raw = m_dir->path() + QStringLiteral("/photos/a.dng");
        const QString missing = m_dir->path() + QStringLiteral("/photos/gone.jpg");
        const QString jpeg = m_dir->path() + QStringLiteral("/photos/b.jpg");
        QVERIFY(test::writeFile(raw, "raw"));
        writePicture(jpeg);
        app->session()->addAssets({photoAt(raw, PhotoKind::Raw), photoAt(missing)});
        QVERIFY(app->save());
        auto recents = app->catalog().recentProjects();
        QVERIFY(recents.ok());
        QCOMPARE(recents.value->size(), 1);
        QCOMPARE(recents.value->first().photoCount, 2);
        QCOMPARE(recents.value->first().coverPath, QString());
        // The entry is dated back by three days so that the refresh can be seen. If the project
        // was opened on the 10th, the entry now says the 7th, and after the next save it must lie
        // later than the 9th.
        RecentProject older = recents.value->first();
        older.lastOpenedAt = older.lastOpenedAt.addDays(-3);
        QVERIFY(app->catalog().upsertRecent(older).ok);

        // The JPEG is third in the project, after the two that cannot serve, and must still be
        // found as the cover.
        app->session()->addAssets({photoAt(jpeg)});
        QVERIFY(app->save());
        recents = app->catalog().recentProjects();
        QCOMPARE(recents.value->first().coverPath, jpeg);
        QCOMPARE(recents.value->first().photoCount, 3);
        QVERIFY(recents.value->first().lastOpenedAt > older.lastOpenedAt.addDays(2));
    }

    void openProjectKnowsTheOpenFileUnderAnySpelling()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        Messages messages(*app);
        const QString path = app->projectPath();
        const QString link = linkToProjects();
        QVERIFY(!link.isEmpty());
        QSignalSpy changed(app.get(), &AppController::projectChanged);

        // Four ways to name one file: its plain path, a file URL, a path through a symbolic link
        // and one with a step up and down again. Comparing text would take three of them for other
        // projects, so the paths have to be resolved first.
        const QStringList spellings{
            path, QUrl::fromLocalFile(path).toString(), link + QStringLiteral("/Wedding.brevobook"),
            projectsDir() + QStringLiteral("/../Projects/Wedding.brevobook")};
        for (const QString& spelling : spellings) {
            QVERIFY2(app->openProject(spelling), qPrintable(spelling));
        }
        // Opening the open project succeeds without doing anything: nothing is closed or loaded
        // again, and nobody is told.
        QCOMPARE(changed.count(), 0);
        QVERIFY(messages.texts.isEmpty());

        // A file that does not exist is refused before the open project is given up, so that one
        // stays open.
        QVERIFY(!app->openProject(m_dir->path() + QStringLiteral("/none.brevobook")));
        QVERIFY(messages.lastIsError());
        QCOMPARE(app->projectPath(), path);
    }

    // A project whose album settings are out of range opens with the defaults,
    // says so, and its album can be made, saved and closed.
    void openProjectReportsReplacedAlbumSettings()
    {
        auto app = appWith(QStringLiteral("Odd"));
        QVERIFY(app);
        const QString path = app->projectPath();
        QVERIFY(app->closeProject());
        // Written straight into the closed file, since the program itself would not store text as
        // a width.
        execOn(path, {QStringLiteral("UPDATE project_settings SET value = 'abc' "
                                     "WHERE key = 'album.width_mm'")});
        Messages messages(*app);

        QVERIFY(app->openProject(path));
        // Only the width was spoilt, yet the page size is replaced as a pair, by 254 × 254 mm, so
        // no half of the old size is mixed with a default. The whole list is compared: one message
        // is expected, not one for each value.
        QCOMPARE(messages.texts,
                 QStringList{QStringLiteral("Some album settings of this project could not be "
                                            "read and were replaced: page size (now 254 × 254 "
                                            "mm).")});
        QVERIFY(messages.lastIsError());
        app->album()->setActive(true);
        QVERIFY(app->album()->hasAlbum());
        QVERIFY(app->save());
        QVERIFY(app->closeProject());
    }

    void openProjectReportsMissingPhotographsAndReadsCaptureFacts()
    {
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        Messages messages(*app);
        const QString path = app->projectPath();
        // One photograph has a real picture behind it and two have none. The paths are checked at
        // opening, hence the closing and reopening below.
        const QString present = m_dir->path() + QStringLiteral("/photos/here.png");
        writePicture(present);
        app->session()->addAssets({photoAt(present),
                                   photoAt(m_dir->path() + QStringLiteral("/photos/gone1.jpg")),
                                   photoAt(m_dir->path() + QStringLiteral("/photos/gone2.jpg"))});
        QVERIFY(app->closeProject());

        QVERIFY(app->openProject(path));
        QCOMPARE(messages.last(),
                 QStringLiteral("2 photographs could not be found at their saved location"));
        QVERIFY(messages.lastIsError());
        // The one photograph that can be read gets its capture facts, and they are saved.
        QTRY_VERIFY_WITH_TIMEOUT(app->session()->assets().first().hasMetadata, test::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(app->saveState(), QStringLiteral("saved"), test::kWaitMs);
        QVERIFY(!app->session()->assets().at(1).hasMetadata);
    }

    void saveAsWorksInTheNewFile()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        Messages messages(*app);
        const QString original = app->projectPath();
        const QString folder = m_dir->path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(folder));

        // The name comes as a file URL without an ending, the way a file dialog may hand it over.
        // The ending is added, and from then on the new file is the open project.
        QVERIFY(app->saveAs(QUrl::fromLocalFile(folder + QStringLiteral("/Album")).toString()));
        QCOMPARE(app->projectPath(), folder + QStringLiteral("/Album.brevobook"));
        QCOMPARE(messages.last(), QStringLiteral("Now working in “Album”"));
        // The new file gets an entry of its own in the recent list beside that of the first, whose
        // file stays where it was.
        QCOMPARE(app->recents()->totalCount(), 2);
        QVERIFY(QFileInfo::exists(original));

        // An ending in capitals counts as the ending: it is kept as typed and no second one is
        // added.
        QVERIFY(app->saveAs(folder + QStringLiteral("/Loud.BREVOBOOK")));
        QCOMPARE(app->projectPath(), folder + QStringLiteral("/Loud.BREVOBOOK"));
    }

    // The copies are made, and say how many photographs went without their files.
    void copiesSayHowManyManagedPhotographsAreMissing()
    {
        auto app = appWith(QStringLiteral("Gone"));
        QVERIFY(app);
        Messages messages(*app);
        // A managed photograph is one whose file lies in the project's own assets folder. This one
        // is entered without its file ever being made, so there is nothing to copy.
        PhotoAsset gone =
            photoAt(ProjectFile::assetsDirFor(app->projectPath()) + QStringLiteral("/gone.jpg"));
        gone.storageMode = StorageMode::Managed;
        QCOMPARE(app->session()->addAssets({gone}), 1);
        // This text is appended to the usual message of success, which is why it begins with a
        // full stop.
        const QString missing = QStringLiteral(
            ". 1 photographs could not be copied, as their files are gone; they are marked "
            "missing, to be relinked when the files are back.");

        // The copy succeeds and returns true, but its message is marked as an error, so that the
        // loss is noticed.
        QVERIFY(app->duplicateProject());
        QCOMPARE(messages.last(), QStringLiteral("Duplicated as “Gone copy”") + missing);
        QVERIFY(messages.lastIsError());
        QVERIFY(app->saveAs(m_dir->path() + QStringLiteral("/elsewhere/Moved")));
        QCOMPARE(messages.last(), QStringLiteral("Now working in “Moved”") + missing);
        QVERIFY(messages.lastIsError());
        // The photograph is not dropped from the copy. It stays as an entry that resolves to no
        // path, which is what allows it to be relinked.
        QCOMPARE(app->session()->assets().size(), 1);
        QVERIFY(app->session()->resolvePath(app->session()->assets().first()).isEmpty());
    }

    void saveAsRefusesTheOpenFileUnderAnotherSpelling()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        Messages messages(*app);
        const QString path = app->projectPath();
        const QString link = linkToProjects();
        QVERIFY(!link.isEmpty());
        // An unsaved change is pending during the refused attempts. That it can be saved at the
        // end shows that they left the open file and its session in working order.
        app->setProjectName(QStringLiteral("Wedding kept"));

        // The second spelling lacks the ending, so the ending has to be added before the target is
        // compared with the open file; otherwise the two would look different.
        for (const QString& spelling : {link + QStringLiteral("/Wedding.brevobook"),
                                        projectsDir() + QStringLiteral("/../Projects/Wedding")}) {
            QVERIFY(!app->saveAs(spelling));
            QVERIFY(messages.last().startsWith(QStringLiteral("Save As failed: ")));
            QVERIFY(messages.lastIsError());
            QCOMPARE(app->projectPath(), path);
        }
        QVERIFY(app->closeProject());
        QCOMPARE(projectNameIn(path), QStringLiteral("Wedding kept"));
    }

    void duplicateProjectWritesNumberedCopies()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        Messages messages(*app);
        const QString picture = m_dir->path() + QStringLiteral("/photos/a.jpg");
        app->session()->addAssets({photoAt(picture)});

        // The name in the copy is changed along with its file name. The second copy finds “Wedding
        // copy” taken and gets the number 2.
        QVERIFY(app->duplicateProject());
        QCOMPARE(messages.last(), QStringLiteral("Duplicated as “Wedding copy”"));
        QVERIFY(!messages.lastIsError());
        QCOMPARE(projectNameIn(projectsDir() + QStringLiteral("/Wedding copy.brevobook")),
                 QStringLiteral("Wedding copy"));
        QVERIFY(app->duplicateProject());
        QVERIFY(QFileInfo::exists(projectsDir() + QStringLiteral("/Wedding copy 2.brevobook")));
        // Unlike Save As, duplicating leaves the user in the project already open.
        QCOMPARE(app->projectName(), QStringLiteral("Wedding"));
        QCOMPARE(app->saveState(), QStringLiteral("saved"));

        auto recents = app->catalog().recentProjects();
        QVERIFY(recents.ok());
        // Three entries: the open project and its two copies. The copy's entry must be filled in
        // with count, cover and resolution although the copy was not opened in the program.
        QCOMPARE(recents.value->size(), 3);
        const auto copy = std::find_if(
            recents.value->cbegin(), recents.value->cend(),
            [](const RecentProject& r) { return r.name == QLatin1String("Wedding copy"); });
        QVERIFY(copy != recents.value->cend());
        QCOMPARE(copy->photoCount, 1);
        QCOMPARE(copy->coverPath, picture);
        QCOMPARE(copy->dpi, 300);
    }

    void duplicateThatDoesNotReadBackIsAFailure()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        Messages messages(*app);
        // The copy carries a schema this version cannot read.
        execOn(app->projectPath(), {QStringLiteral("INSERT INTO schema_migrations (version, "
                                                   "name, applied_at) VALUES (99, 'later', '')")});

        QVERIFY(!app->duplicateProject());
        QVERIFY(messages.last().startsWith(QStringLiteral("Duplicate failed: ")));
        QVERIFY(messages.lastIsError());
        QVERIFY(!messages.texts.join('\n').contains(QStringLiteral("Duplicated as")));
        // A copy that failed must not be offered in the recent list, which holds the open project
        // alone.
        QCOMPARE(app->recents()->totalCount(), 1);
    }

    void backupProjectIsNamedByTime()
    {
        auto app = appWith(QStringLiteral("Trip/2024"));
        QVERIFY(app);
        Messages messages(*app);
        QVERIFY(app->backupProject());
        const QStringList backups =
            QDir(root() + QStringLiteral("/AppData/Backups")).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        // The slash in the project's name cannot stand in a file name and becomes a hyphen. After
        // it come a blank, eight digits for the date, a hyphen and six for the time.
        QVERIFY2(QRegularExpression(QStringLiteral("^Trip-2024 \\d{8}-\\d{6}\\.brevobook$"))
                     .match(backups.first())
                     .hasMatch(),
                 qPrintable(backups.first()));
        QCOMPARE(messages.last(), QStringLiteral("Backup written: ") + backups.first());
    }

    // Backups are named to the second: one made within the same second as
    // another keeps a name of its own, and the message names it.
    void backupsInOneSecondAreEachKept()
    {
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        Messages messages(*app);
        const QDir folder(root() + QStringLiteral("/AppData/Backups"));
        QVERIFY(app->backupProject());
        const QString first = folder.entryList(QDir::Files).first();
        // The bytes of the first backup are kept so that the second can be shown not to have
        // written over it. A count of two files would not prove that by itself.
        const QByteArray before = test::readFile(folder.filePath(first));
        QVERIFY(app->backupProject());
        const QStringList backups = folder.entryList(QDir::Files);
        QCOMPARE(backups.size(), 2);
        QCOMPARE(test::readFile(folder.filePath(first)), before);
        // The folder is listed by name, and the second backup may sort before or after the first.
        // The one that is not the first is therefore picked by position: index 1 if the first is
        // at 0, else index 0.
        const QString second = backups.at(backups.indexOf(first) == 0 ? 1 : 0);
        QCOMPARE(messages.last(), QStringLiteral("Backup written: ") + second);
    }

    void longNamesGiveFileNamesThatFit_data()
    {
        // Each row takes another way to a file name, and each way adds a part of its own to the
        // project's name.
        QTest::addColumn<QString>("how");
        QTest::newRow("back up") << "back up";
        QTest::newRow("duplicate") << "duplicate";
        QTest::newRow("rescue copy") << "rescue";
    }
    void longNamesGiveFileNamesThatFit()
    {
        QFETCH(QString, how);
        // Eighty characters of three bytes each.
        const QString name(80, QChar(0x5199));
        auto app = appWith(name);
        QVERIFY(app);
        QCOMPARE(app->projectName(), name);
        QString folder = root() + QStringLiteral("/AppData/Backups");
        if (how == QLatin1String("back up")) {
            QVERIFY(app->backupProject());
        } else if (how == QLatin1String("duplicate")) {
            // Done twice because the first copy just fits uncut and the second, with its number,
            // does not.
            QVERIFY(app->duplicateProject());
            QVERIFY(app->duplicateProject());
            folder = projectsDir();
        } else {
            app->setProjectName(name + QStringLiteral(" changed"));
            // With saving refused, destroying the controller is what makes it write the rescue
            // copy, in the same folder as the backups.
            refuseSaves(app->projectPath());
            app.reset();
        }
        const QStringList files = QDir(folder).entryList(QDir::Files);
        // The projects folder also holds the project itself beside its two copies, while the
        // backups folder has just the one file.
        QCOMPARE(files.size(), how == QLatin1String("duplicate") ? 3 : 1);
        for (const QString& file : files) {
            // The size is taken in UTF-8, since the limit is in bytes. The check after it sets a
            // bound on the cutting: at least the first 60 characters must survive, so that the
            // project can still be recognised.
            QVERIFY2(file.toUtf8().size() <= 255, qPrintable(file));
            QVERIFY2(file.startsWith(name.left(60)), qPrintable(file));
        }
    }

    void aProjectOpenInAnotherWindowIsRefused()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        const QString path = app->projectPath();
        // A second controller in the same process stands for the other window. Refusal must work
        // between two controllers, not only between two processes.
        auto other = startedApp();
        QVERIFY(other);
        Messages messages(*other);
        QVERIFY(!other->openProject(path));
        QCOMPARE(messages.last(), QStringLiteral("Wedding.brevobook is already open in another "
                                                 "window or another copy of Brevolinta."));
        QVERIFY(messages.lastIsError());
        QVERIFY(!other->hasProject());
        // Closing releases the project at once: the same call that was refused now succeeds.
        QVERIFY(app->closeProject());
        QVERIFY(other->openProject(path));
    }

    void printExportsAreKeptInTheProject()
    {
        auto app = appWithSmallAlbum(QStringLiteral("Book"));
        QVERIFY(app);

        // Reached by property name and, below, by method name, as the pages do it, so a renamed
        // property or method fails here.
        QObject* print = app->property("print").value<QObject*>();
        QVERIFY(print);
        const QString folder = m_dir->path() + QStringLiteral("/out");
        QVERIFY(QMetaObject::invokeMethod(
            print, "exportAlbum",
            Q_ARG(QVariantMap, QVariantMap({{"folder", folder}, {"format", "png"}}))));
        // The export runs in the background: the flag must be up when the call returns and is then
        // waited for. It is given a minute, as whole pages are drawn and written.
        QVERIFY(print->property("exporting").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!print->property("exporting").toBool(), 60000);
        QVERIFY(app->save());
        const QString path = app->projectPath();
        QVERIFY(app->closeProject());
        // The history belongs to the project, so it is empty while none is open. The entry found
        // after opening again has therefore come from the file.
        QVERIFY(print->property("history").toList().isEmpty());
        QVERIFY(app->openProject(path));
        const QVariantList history = print->property("history").toList();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().toMap().value("status").toString(), QStringLiteral("ok"));
        QCOMPARE(history.first().toMap().value("fileCount").toInt(), 2);
    }

    void withoutAProjectCommandsDoNothing()
    {
        auto app = startedApp();
        QVERIFY(app);
        Messages messages(*app);
        QSignalSpy changed(app.get(), &AppController::projectChanged);
        // Commands that need a project return false without a message. Closing returns true, as
        // its aim, that no project is open, is already met; callers can thus close first without
        // asking whether there is one.
        QVERIFY(!app->save());
        QVERIFY(!app->saveAs(m_dir->path() + QStringLiteral("/x")));
        QVERIFY(!app->duplicateProject());
        QVERIFY(!app->backupProject());
        QVERIFY(app->closeProject());
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    void removeRecentDropsOnlyTheEntry()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        const QString path = app->projectPath();
        QVERIFY(app->closeProject());
        QCOMPARE(app->recents()->totalCount(), 1);
        // Works by path and on a project that is closed. The file on disk is left alone.
        app->removeRecent(path);
        QCOMPARE(app->recents()->totalCount(), 0);
        QVERIFY(QFileInfo::exists(path));
    }

    void suggestProjectPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        // The outer blanks go, the slash and the colon each become a hyphen and the inner blank
        // stays: “ Trip/2024: best ” turns into “Trip-2024- best”.
        QTest::newRow("unsafe characters")
            << " Trip/2024: best " << QStringList() << "Trip-2024- best.brevobook";
        // The cleaned name is the one compared with the files present. Numbers begin at 2 and go
        // up until a name is free, as the next row shows with 3.
        QTest::newRow("taken") << "Trip/2024: best" << QStringList{"Trip-2024- best.brevobook"}
                               << "Trip-2024- best 2.brevobook";
        QTest::newRow("taken twice")
            << "Trip" << QStringList{"Trip.brevobook", "Trip 2.brevobook"} << "Trip 3.brevobook";
        // Dots at the start are dropped, as they would hide the file or name a folder. If nothing
        // is left after that, or after trimming, Untitled takes the place of the name.
        QTest::newRow("only dots") << "..." << QStringList() << "Untitled.brevobook";
        QTest::newRow("only blanks") << "   " << QStringList() << "Untitled.brevobook";
        QTest::newRow("leading dots") << "..hidden" << QStringList() << "hidden.brevobook";
        QTest::newRow("backslash") << "a\\b" << QStringList() << "a-b.brevobook";
    }

    void suggestProjectPath()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        auto app = startedApp();
        QVERIFY(app);
        for (const QString& file : existing)
            QVERIFY(test::writeFile(projectsDir() + QLatin1Char('/') + file, "x"));
        // A folder of blanks counts as none, so the projects folder is used.
        QCOMPARE(app->suggestProjectPath(name, QStringLiteral("  ")),
                 projectsDir() + QLatin1Char('/') + expected);
        const QString other = m_dir->path() + QStringLiteral("/other");
        // The folder may also come as a file URL. It is not created by this test, and the
        // suggestion is made all the same.
        QCOMPARE(
            app->suggestProjectPath(QStringLiteral("Trip"), QUrl::fromLocalFile(other).toString()),
            other + QStringLiteral("/Trip.brevobook"));
    }

    void folderProblem()
    {
        auto app = startedApp();
        QVERIFY(app);
        const QString fallback =
            QStringLiteral("The folder may be read-only or protected. The project will be saved "
                           "in “%1” instead.")
                .arg(projectsDir());

        // Asking about a folder creates it, with its parents, and tries a write in it. The folder
        // remains afterwards but the trial file must not, hidden files included.
        const QString fine = m_dir->path() + QStringLiteral("/new/deeper");
        QCOMPARE(app->folderProblem(fine), QString());
        QVERIFY(QFileInfo(fine).isDir());
        QVERIFY(QDir(fine).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

        const QString blocker = m_dir->path() + QStringLiteral("/file");
        QVERIFY(test::writeFile(blocker, "x"));
        QCOMPARE(app->folderProblem(blocker + QStringLiteral("/sub")),
                 QStringLiteral("Brevolinta cannot create the folder “%1”. %2")
                     .arg(blocker + QStringLiteral("/sub"), fallback));

        // A folder where the probe database cannot be made.
        const QString refusing = m_dir->path() + QStringLiteral("/refusing");
        QVERIFY(QDir().mkpath(refusing + QStringLiteral("/.brevolinta-write-test-%1.tmp")
                                             .arg(QCoreApplication::applicationPid())));
        QCOMPARE(
            app->folderProblem(refusing),
            QStringLiteral("Brevolinta cannot save a project in “%1”. %2").arg(refusing, fallback));

        // No result is checked here; the call just has to return.
        app->openDriveAccessSettings();
    }

    void settingsFollowTheirRules()
    {
        auto app = startedApp();
        QVERIFY(app);
        QCOMPARE(app->themeMode(), QStringLiteral("dark"));
        QCOMPARE(app->autosaveSeconds(), 30);
        QCOMPARE(app->importMode(), QStringLiteral("referenced"));
        QCOMPARE(app->sidebarCollapsed(), false);
        QVERIFY(makeProject(*app, QStringLiteral("Trip")));
        // The spy is set after the project is made, and the counts below are running totals: 1 for
        // autosave 0, 2 for 45, 3 for managed, 4 for the folder and 5 for the sidebar. A value
        // refused or already in force adds nothing.
        QSignalSpy settings(app.get(), &AppController::settingsChanged);
        QSignalSpy theme(app.get(), &AppController::themeChanged);

        // A negative interval becomes 0. The value goes three ways at once: to the controller, to
        // the open session and, as text, to the catalog.
        app->setAutosaveSeconds(-5);
        QCOMPARE(app->autosaveSeconds(), 0);
        QCOMPARE(app->session()->autosaveSeconds(), 0);
        QCOMPARE(app->catalog().setting(QStringLiteral("autosave.seconds"), {}),
                 QStringLiteral("0"));
        app->setAutosaveSeconds(0);
        QCOMPARE(settings.count(), 1);
        app->setAutosaveSeconds(45);
        QCOMPARE(app->session()->autosaveSeconds(), 45);

        // Import modes are matched exactly: an unknown word and a known one with a capital letter
        // are both ignored, so the count stays at 2.
        app->setImportMode(QStringLiteral("copy"));
        app->setImportMode(QStringLiteral("Managed"));
        QCOMPARE(settings.count(), 2);
        app->setImportMode(QStringLiteral("managed"));
        QCOMPARE(app->importMode(), QStringLiteral("managed"));

        const QString chosen = m_dir->path() + QStringLiteral("/chosen");
        // A URL is turned into a plain path before it is kept. An empty choice, such as a
        // cancelled dialog might give, changes nothing, and choosing a folder does not create it.
        app->setProjectsDir(QUrl::fromLocalFile(chosen).toString());
        QCOMPARE(app->projectsDir(), chosen);
        app->setProjectsDir(QString());
        QCOMPARE(app->projectsDir(), chosen);
        QVERIFY(!QFileInfo::exists(chosen));

        app->setSidebarCollapsed(true);
        QCOMPARE(settings.count(), 5);
        app->setSidebarCollapsed(true);
        // The theme has a signal of its own: setting it leaves the count for settings at 5.
        app->setThemeMode(QStringLiteral("light"));
        app->setThemeMode(QStringLiteral("light"));
        QCOMPARE(settings.count(), 5);
        QCOMPARE(theme.count(), 1);

        // Destroyed first, so that the next controller starts from what the catalog holds.
        app.reset();
        auto again = startedApp();
        QVERIFY(again);
        QCOMPARE(again->themeMode(), QStringLiteral("light"));
        QCOMPARE(again->autosaveSeconds(), 45);
        QCOMPARE(again->importMode(), QStringLiteral("managed"));
        QCOMPARE(again->projectsDir(), chosen);
        QCOMPARE(again->sidebarCollapsed(), true);
    }

    // A dialog opens in the folder of the last choice of its kind, kept over
    // a restart; else in the open project's folder; else in Pictures.
    void dialogsStartWhereTheirKindLastChose_data()
    {
        // Words in angle brackets stand for folders known only when the test runs; other expected
        // values are relative to the test's folder. An empty kind means that nothing is chosen
        // before the question is asked.
        QTest::addColumn<bool>("project");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first time") << false << ""
                                    << ""
                                    << "<pictures>";
        QTest::newRow("first time in a project") << true << ""
                                                 << ""
                                                 << "<project>";
        QTest::newRow("a file chosen") << true << "photos"
                                       << "shoot/a.jpg"
                                       << "shoot";
        QTest::newRow("a folder chosen") << false << "photos"
                                         << "shoot"
                                         << "shoot";
        // The chosen file does not exist yet, as when saving, so its folder must be found from the
        // path alone.
        QTest::newRow("a file to be written") << false << "photos"
                                              << "shoot/new.jpg"
                                              << "shoot";
        // The question at the end is always about photos, so a choice remembered for exports must
        // not answer it.
        QTest::newRow("another kind's choice") << true << "export"
                                               << "shoot"
                                               << "<project>";
        QTest::newRow("a folder since removed") << true << "photos"
                                                << "gone/a.jpg"
                                                << "<project>";
    }

    void dialogsStartWhereTheirKindLastChose()
    {
        QFETCH(bool, project);
        QFETCH(QString, kind);
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        const QString base = m_dir->path() + QLatin1Char('/');
        for (const char* file : {"shoot/a.jpg", "gone/a.jpg"})
            QVERIFY(test::writeFile(base + QLatin1String(file), "x"));
        auto app = project ? appWith(QStringLiteral("Trip")) : startedApp();
        QVERIFY(app);
        const QString projectPath = app->projectPath();
        // Remembered while both folders still exist; the one called gone is removed afterwards,
        // before the restart. The check for a vanished folder therefore has to be made when the
        // dialog is about to open, not when the choice is stored.
        if (!kind.isEmpty())
            app->rememberDialogFolder(kind, QUrl::fromLocalFile(base + chosen).toString());
        QVERIFY(QDir(base + QStringLiteral("gone")).removeRecursively());

        // Let go before the new one is made: assigning directly would start the second controller
        // while the first was still alive.
        app.reset();
        app = startedApp();
        QVERIFY(app);
        // The path was taken before the restart and is empty in the rows without a project.
        if (project) QVERIFY(app->openProject(projectPath));
        const QString want =
            expected == QLatin1String("<pictures>")
                ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
            : expected == QLatin1String("<project>") ? QFileInfo(projectPath).absolutePath()
                                                     : base + expected;
        QCOMPARE(app->dialogFolder(QStringLiteral("photos")), QUrl::fromLocalFile(want));
    }

    void storedSettingsAreTakenAsTheyAre()
    {
        {
            CatalogStore catalog;
            QVERIFY(catalog.open(root() + QStringLiteral("/AppData")).ok);
            // These values go past the setters and their rules. A text that is no number gives an
            // autosave of 0, not the default of 30; the word true does not count as set for the
            // sidebar; and the import mode copy, which setImportMode would refuse, is passed on as
            // it stands.
            catalog.setSetting(QStringLiteral("autosave.seconds"), QStringLiteral("soon"));
            catalog.setSetting(QStringLiteral("sidebar.collapsed"), QStringLiteral("true"));
            catalog.setSetting(QStringLiteral("import.mode"), QStringLiteral("copy"));
        }
        auto app = startedApp();
        QVERIFY(app);
        QCOMPARE(app->autosaveSeconds(), 0);
        QCOMPARE(app->sidebarCollapsed(), false);
        QCOMPARE(app->importMode(), QStringLiteral("copy"));
    }

    void darkTheme_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("desktopLight");
        QTest::addColumn<bool>("dark");
        // In the rows with a fixed mode the desktop is set to the opposite, so a controller that
        // listened to the desktop would fail. Modes are matched exactly: anything but light and
        // system ends up dark.
        QTest::newRow("dark") << "dark" << true << true;
        QTest::newRow("light") << "light" << false << false;
        QTest::newRow("Light is not light") << "Light" << true << true;
        QTest::newRow("unknown text") << "sepia" << true << true;
        QTest::newRow("system light") << "system" << true << false;
        QTest::newRow("system dark") << "system" << false << true;
    }

    void darkTheme()
    {
        QFETCH(QString, mode);
        QFETCH(bool, desktopLight);
        auto app = startedApp();
        QVERIFY(app);
        app->setThemeMode(mode);
        // The desktop is switched after the mode is set, so the answer has to be worked out from
        // the present state and not kept from before.
        m_scheme->setLight(desktopLight);
        QTEST(app->darkTheme(), "dark");
    }

    void desktopSchemeChangesAreAnnounced()
    {
        auto app = startedApp();
        QVERIFY(app);
        app->setThemeMode(QStringLiteral("system"));
        // Set after the mode, so that choosing system is not counted.
        QSignalSpy theme(app.get(), &AppController::themeChanged);
        m_scheme->setLight(true);
        QCOMPARE(theme.count(), 1);
        QCOMPARE(app->darkTheme(), false);
        app->setThemeMode(QStringLiteral("dark"));
        // The third signal comes although the mode is now fixed to dark: a change of the desktop
        // is passed on whatever the mode. Listeners should ask darkTheme() again instead of taking
        // the signal for a change of its value.
        m_scheme->setLight(false);
        QCOMPARE(theme.count(), 3);
    }

    void withoutAPortalTheWindowColourDecides()
    {
        // The window colour is consulted when no portal answers, and that can be relied on only
        // without a session bus.
        if (QDBusConnection::sessionBus().isConnected())
            BREVO_SKIP("A desktop portal may answer on this session bus.");
        // The palette belongs to the whole process, so it is kept here and put back at the end for
        // the tests that follow.
        const QPalette original = QGuiApplication::palette();
        auto scheme = desktopColorScheme();
        QSignalSpy changed(scheme.get(), &ColorScheme::changed);
        QPalette palette = original;
        // A window colour near black has to be read as dark, and the near white below as light,
        // with one signal for each change.
        palette.setColor(QPalette::Window, QColor(0x20, 0x21, 0x24));
        QGuiApplication::setPalette(palette);
        QVERIFY(!scheme->isLight());
        QCOMPARE(changed.count(), 1);
        palette.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
        QGuiApplication::setPalette(palette);
        QVERIFY(scheme->isLight());
        QCOMPARE(changed.count(), 2);
        QGuiApplication::setPalette(original);
    }

    void thumbnailCacheSizeAndClearing()
    {
        // Before the start there is no cache to measure, and the text is empty rather than a size
        // of zero.
        auto unstarted = makeApp();
        QCOMPARE(unstarted->thumbnailCacheSize(), QString());

        auto app = startedApp();
        QVERIFY(app);
        Messages messages(*app);
        // A file is put in by hand, so that there is a known amount to clear without making real
        // thumbnails.
        QVERIFY(test::writeFile(app->thumbnailCache()->root() + QStringLiteral("/ab/entry.jpg"),
                                QByteArray(300000, 'x')));
        const qint64 before = app->thumbnailCache()->diskUsageBytes();
        QCOMPARE(app->thumbnailCacheSize(), humanSize(before));
        QSignalSpy cache(app.get(), &AppController::cacheChanged);
        app->clearThumbnailCache();
        QCOMPARE(cache.count(), 1);
        QCOMPARE(messages.last(), QStringLiteral("Thumbnail cache cleared"));
        QVERIFY(!messages.lastIsError());
        // The check asks for less than before, not for nothing, so files the cache keeps for
        // itself do not matter.
        QVERIFY(app->thumbnailCache()->diskUsageBytes() < before);
        // Measuring again announces itself even when nothing has been cleared in between.
        app->refreshCacheSize();
        QCOMPARE(cache.count(), 2);
    }

    // Clear Cache forgets what was learned of the files with what was made
    // of them: the book of verdicts goes too.
    void clearingTheCacheForgetsTheVerdicts()
    {
        auto app = startedApp();
        QVERIFY(app);
        const QString book = paths::cacheDir() + QStringLiteral("/verdicts.txt");
        const QString file = test::writeSoundPhoto(m_dir->path(), QStringLiteral("sound.jpg"));
        // The first check reads the photograph and notes the verdict; knownCheck then answers from
        // what was noted. Both have to agree before the clearing for the second half to mean
        // anything.
        QCOMPARE(photo::checkFile(file), photo::FileCheck::Readable);
        QCOMPARE(photo::knownCheck(file), photo::FileCheck::Readable);
        QVERIFY(QFileInfo(book).size() > 0);
        app->clearThumbnailCache();
        // Both places must be emptied, the verdicts in memory and the book on disk. If the book
        // stayed, they would return with the next start.
        QCOMPARE(photo::knownCheck(file), std::nullopt);
        QVERIFY(QFileInfo(book).size() == 0);
        // The counter tells a fresh reading from a remembered one: the verdict is the same either
        // way, but the count goes up only if the file's data was gone through again.
        const quint64 walks = photo::dataWalks();
        QCOMPARE(photo::checkFile(file), photo::FileCheck::Readable);
        QVERIFY(photo::dataWalks() > walks);
    }

    void failedSaveKeepsTheProjectOpen()
    {
        auto app = appWith(QStringLiteral("Other"));
        QVERIFY(app);
        Messages messages(*app);
        // This project is made first so that there is a sound one to switch to later. Making the
        // second closes it.
        const QString otherPath = app->projectPath();
        QVERIFY(makeProject(*app, QStringLiteral("Wedding")));
        const QString path = app->projectPath();
        // The address is kept to show that the same session survives the failure, not a newly
        // opened one with the changes lost.
        ProjectSession* session = app->session();
        const QString picture = m_dir->path() + QStringLiteral("/photos/a.jpg");
        app->session()->addAssets({photoAt(picture)});
        app->setProjectName(QStringLiteral("Wedding changed"));
        refuseSaves(path);

        QSignalSpy changed(app.get(), &AppController::projectChanged);
        QVERIFY(!app->closeProject());
        QVERIFY2(messages.last().startsWith(QStringLiteral("Could not save before closing: ")),
                 qPrintable(messages.last()));
        // The reason given by the database has to reach the user along with the sentence about
        // closing.
        QVERIFY(messages.last().contains(QStringLiteral("disk is full")));
        QVERIFY(messages.lastIsError());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(app->session(), session);
        QCOMPARE(app->saveState(), QStringLiteral("error"));
        // The controllers still hold the session, so the save is tried before any of them is told
        // to let go. Otherwise the project would be open with nothing connected to it.
        QCOMPARE(app->editor()->session(), session);
        QCOMPARE(app->print()->session(), session);
        QCOMPARE(app->photos()->session(), session);

        // Opening or creating another project fails the same way.
        QVERIFY(!app->openProject(otherPath));
        QVERIFY(messages.last().startsWith(QStringLiteral("Could not save before closing: ")));
        QVERIFY(!makeProject(*app, QStringLiteral("Third")));
        // The open project is saved before the new file is created, so the failed attempt leaves
        // no empty project behind.
        QVERIFY(!QFileInfo::exists(projectsDir() + QStringLiteral("/Third.brevobook")));
        QCOMPARE(app->session(), session);
        QCOMPARE(app->projectName(), QStringLiteral("Wedding changed"));
        QCOMPARE(changed.count(), 0);

        // Once saving works again the switch goes through, and it takes the held changes with it:
        // the new name and the photograph are in the file.
        allowSaves(path);
        QVERIFY(app->openProject(otherPath));
        auto reopened = ProjectSession::open(path);
        QVERIFY(reopened.ok());
        QCOMPARE((*reopened.value)->name(), QStringLiteral("Wedding changed"));
        QCOMPARE((*reopened.value)->assets().size(), 1);
    }

    // What the main window tells the controllers when the workspace changes.
    void workspaceSwitchesReachTheControllers()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        EditorController* editor = app->editor();
        QSignalSpy editorActive(editor, &EditorController::activeChanged);
        // Setting the same state twice gives one signal. The pages can therefore repeat the call
        // without setting off work again.
        editor->setActive(true);
        editor->setActive(true);
        QCOMPARE(editorActive.count(), 1);
        editor->setActive(false);
        QCOMPARE(editorActive.count(), 2);

        QCOMPARE(editor->photoExport()->exportFormat(), QStringLiteral("jpg"));
        // An unknown format is ignored and the one in force stays. An accepted one goes to the
        // catalog at once, not at closing.
        editor->photoExport()->setExportFormat(QStringLiteral("gif"));
        QCOMPARE(editor->photoExport()->exportFormat(), QStringLiteral("jpg"));
        editor->photoExport()->setExportFormat(QStringLiteral("tif16"));
        QCOMPARE(app->catalog().setting(QStringLiteral("export.format"), {}),
                 QStringLiteral("tif16"));

        AlbumController* album = app->album();
        QVERIFY(!album->hasAlbum());
        QSignalSpy document(album, &AlbumController::changed);
        // The album document is made when its workspace is first entered. Until then a project has
        // none.
        album->setActive(true);
        QVERIFY(album->hasAlbum());
        QVERIFY(document.count() > 0);
        QCOMPARE(app->session()->album().kind, QStringLiteral("album"));

        Album carousel;
        carousel.id = newId();
        carousel.name = QStringLiteral("Teaser");
        carousel.kind = QStringLiteral("carousel");
        carousel.slides = 3;
        carousel.spreads.append(AlbumSpread{});
        carousel.spreads.first().id = newId();
        QVERIFY(!app->session()->addDocument(carousel, QStringLiteral("New Carousel")).isEmpty());
        // Entering a kind makes the project's document of that kind the current one. There is no
        // collage here, so the second call leaves the carousel in place, and the third goes back
        // to the album.
        app->social()->enter(QStringLiteral("carousel"));
        QCOMPARE(app->session()->album().id, carousel.id);
        app->social()->enter(QStringLiteral("collage"));
        QCOMPARE(app->session()->album().id, carousel.id);
        app->social()->enter(QStringLiteral("album"));
        QCOMPARE(app->session()->album().kind, QStringLiteral("album"));

        // The next start reads the export format back.
        QVERIFY(app->closeProject());
        app.reset();
        auto again = startedApp();
        QVERIFY(again);
        QCOMPARE(again->editor()->photoExport()->exportFormat(), QStringLiteral("tif16"));
    }

    void teardownKeepsAnUnsavableProjectInARescueCopy()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        const QString path = app->projectPath();
        const QString picture = m_dir->path() + QStringLiteral("/photos/a.jpg");
        app->session()->addAssets({photoAt(picture)});
        const QString binId = app->session()->createBin(QStringLiteral("Ceremony"));
        app->setProjectName(QStringLiteral("Wedding changed"));
        // Saving is refused just before the controller is destroyed, so the changes above cannot
        // go into the project's file and there is nobody left to ask what to do with them.
        refuseSaves(path);
        app.reset();

        // The project's own file must be as it was last saved, with the old name and no part of
        // the failed save.
        QCOMPARE(projectNameIn(path), QStringLiteral("Wedding"));
        const QFileInfoList rescued =
            QDir(root() + QStringLiteral("/AppData/Backups")).entryInfoList(QDir::Files);
        QCOMPARE(rescued.size(), 1);
        QVERIFY2(rescued.first().fileName().endsWith(QStringLiteral(" rescued.brevobook")),
                 qPrintable(rescued.first().fileName()));
        // The copy has to open as an ordinary project with everything that was unsaved: the name,
        // the photograph and the bin under its own id, on which references to it depend.
        auto copy = ProjectSession::open(rescued.first().filePath());
        QVERIFY(copy.ok());
        QCOMPARE((*copy.value)->name(), QStringLiteral("Wedding changed"));
        QCOMPARE((*copy.value)->assets().size(), 1);
        QCOMPARE((*copy.value)->assets().first().sourcePath, picture);
        QCOMPARE((*copy.value)->bins().size(), 1);
        QCOMPARE((*copy.value)->bins().first().id, binId);
    }

    // A pack of the user's own templates written by one profile and read by
    // another that has none.
    void ownTemplatesTravelToAnotherProfileInAPack()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        TemplateController* mine = app->templates();
        const QString harbour =
            mine->saveSpread(QStringLiteral("Harbour"), QStringLiteral("Trips"));
        // Moves the spread on to another layout, so the second template is not saved from the same
        // arrangement as the first.
        QVERIFY(mine->stepLayout(1));
        const QString dunes = mine->saveSpread(QStringLiteral("Dunes"), QString());
        QVERIFY(!harbour.isEmpty() && !dunes.isEmpty());
        const QString pack = m_dir->path() + QStringLiteral("/Shared/Mine.brevopack");
        QVERIFY(QDir().mkpath(QFileInfo(pack).path()));
        QVERIFY(mine->exportMine(QUrl::fromLocalFile(pack).toString()));

        // From here on new controllers use another profile. The first one has its catalog open
        // already and goes on with it, which lets both be compared side by side.
        paths::setRootOverride(m_dir->path() + QStringLiteral("/other"));
        auto other = startedApp();
        QVERIFY(other);
        TemplateController* theirs = other->templates();
        QCOMPARE(theirs->userCount(), 0);
        // The import takes a plain path where the export was given a URL, and returns the number
        // of templates taken in.
        QCOMPARE(theirs->importFile(pack), 2);
        QCOMPARE(theirs->userCount(), 2);
        // Each comes across whole, under the name and category it had.
        for (const QString& id : {harbour, dunes}) {
            QVERIFY(theirs->find(id));
            // Templates keep their ids on the way, so the same id finds both. Comparing the JSON
            // covers all that is written out for a template, the empty category of the second
            // included.
            QCOMPARE(theirs->find(id)->toJson(), mine->find(id)->toJson());
        }
        QCOMPARE(theirs->find(harbour)->name, QStringLiteral("Harbour"));
    }
};

// The class with Q_OBJECT is declared in a source file, not a header, so the code moc makes for it
// has to be included below. Without that the program would not link.
BREVO_TEST_MAIN(TestAppController)
#include "tst_appcontroller.moc"
