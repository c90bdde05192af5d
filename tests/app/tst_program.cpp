/*
 * Checks how the program starts: its self-test, splash, failure messages, command line and
 * file-open events. Some tests run the built program as a child process, with the environment from
 * cleanEnvironment() and the folders made in init(), and judge it by exit code and output. The
 * rest call the start-up functions, the controller or the window inside the test process, where
 * their state can be read directly. Output is compared line by line in several places, so a new
 * message or a changed wording in the program shows up here.
 */
#include "appfixture.h"
#include "fileopenfilter.h"
#include "rawfile.h"
#include "selftest.h"
#include "skips.h"
#include "startup.h"
#include "testsupport.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileDevice>
#include <QFileOpenEvent>
#include <QLoggingCategory>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariantList>

#include <cstdio>

using namespace brevo;
using namespace brevo::apptest;

namespace
{
// The result of a child run. An exit code of -1 means that it did not start or did not end in
// time, -2 that it crashed; otherwise it is the program's own. The lists hold lines without the
// empty ones.
struct Run {
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

// Starts the program with arguments in an environment of its own and waits
// for it to end.
Run runProgram(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(BREVO_PROGRAM), arguments);
    Run run;
    // Also false when the program could not be started. After a kill the second wait lets the
    // process end before its QProcess is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    run.err = QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'));
    // Output ends in a line break, which split() turns into a last empty entry: "a\nb\n" gives
    // "a", "b" and "". Without this step the line counts would be off by one.
    run.out.removeAll(QString());
    run.err.removeAll(QString());
    return run;
}

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Folders and hidden entries are included, so even an empty dot folder left behind is noticed.
    // A folder that does not exist gives an empty list.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Remembers whether it saw an event of one type.
class EventSpy : public QObject
{
  public:
    explicit EventSpy(QEvent::Type type) : m_type(type) {}
    bool seen = false;

  protected:
    // Only watches: the base class returns false, so the event goes on to its receiver. Once set,
    // seen stays true.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        seen = seen || event->type() == m_type;
        return QObject::eventFilter(watched, event);
    }

  private:
    QEvent::Type m_type;
};

QString readAll(std::FILE* file)
{
    // Writing left the position at the end of the file, and C asks for a reposition between
    // writing and reading the same stream.
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, file))
        bytes.append(buffer, qsizetype(n));
    return QString::fromLocal8Bit(bytes);
}
} // namespace

class TestProgram : public QObject, protected AppFixture
{
    Q_OBJECT

    // A home folder of the test's own, with nothing in it, for a program run.
    QProcessEnvironment cleanEnvironment() const
    {
        // Starts from the real environment so that the program still finds what it needs to run.
        // Without the XDG variables it falls back to folders below HOME, and a BREVO setting from
        // the developer's shell cannot change the output under test.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                     "XDG_STATE_HOME", "BREVO_TIMING", "BREVO_SPLASH_MS"})
            environment.remove(QString::fromLatin1(variable));
        environment.insert(QStringLiteral("HOME"), home());
        // Without it Qt writes a note of its own to standard error.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    QString home() const { return m_dir->path() + QStringLiteral("/user"); }
    QString runtime() const { return m_dir->path() + QStringLiteral("/runtime"); }

  private slots:
    void init()
    {
        setUpProfile();
        QVERIFY(QDir().mkpath(home()));
        QVERIFY(QDir().mkpath(runtime()));
        // Qt expects the runtime folder to be open to its owner alone and warns otherwise, which
        // would add lines to the standard error compared below.
        QVERIFY(QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner));
    }
    void cleanup() { tearDownProfile(); }

    void selfTestPassesAndLeavesHomeAlone()
    {
        // A project named before the switch is not opened in a self-test.
        auto app = appWith(QStringLiteral("Untouched"));
        QVERIFY(app);
        const QString project = app->projectPath();
        // The controller lets go of the project before its bytes are read, so they are the final
        // ones and the child does not meet an open project.
        app.reset();
        const QByteArray before = test::readFile(project);

        QProcessEnvironment environment = cleanEnvironment();
        environment.insert(QStringLiteral("BREVO_TIMING"), QString());
        const Run run = runProgram({project, QStringLiteral("--self-test")}, environment);

        QCOMPARE(run.exitCode, 0);
        const QStringList expected{QStringLiteral("ok    SQLite driver"),
                                   QStringLiteral("ok    png — read and write"),
                                   QStringLiteral("ok    jpeg — read and write"),
                                   QStringLiteral("ok    tiff — read and write"),
                                   QStringLiteral("ok    LibRaw — %1").arg(raw::libraryVersion()),
                                   QStringLiteral("ok    interface loaded"),
                                   QStringLiteral("ok    no warnings while loading — 0 warnings"),
                                   QStringLiteral("ok    application name and version — 0.2.16"),
                                   QStringLiteral("ok    signature check available"),
                                   QStringLiteral("self-test passed")};
        // Comparing the whole list fixes the order too, and fails on an extra line.
        QCOMPARE(run.out, expected);

        QStringList labels;
        // A line such as "[start-up] 12 ms  interface loaded" is cut at " ms  ", which leaves
        // "interface loaded". The times vary from run to run and are not compared. A line of
        // another kind, such as a Qt warning, fails the prefix check.
        for (const QString& line : run.err) {
            QVERIFY2(line.startsWith(QStringLiteral("[start-up] ")), qPrintable(line));
            labels << line.section(QStringLiteral(" ms  "), 1);
        }
        // Dropped so that the result does not depend on whether a frame came up before the
        // self-test ended.
        labels.removeAll(QStringLiteral("first frame shown"));
        QCOMPARE(labels, QStringList({"application object", "controllers made",
                                      "catalog and settings opened", "interface loaded"}));

        QCOMPARE(filesUnder(home()), QStringList());
        QCOMPARE(test::readFile(project), before);
    }

    void failedStartExitsWithOneLine()
    {
        // The application data folder cannot be made under a plain file.
        const QString blocked = m_dir->path() + QStringLiteral("/blocked");
        QVERIFY(test::writeFile(blocked, "a file, not a folder"));
        QProcessEnvironment environment = cleanEnvironment();
        // Settings and cache get usable places of their own, so the data folder is the one that
        // fails.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), blocked);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->path() + "/config");
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir->path() + "/cache");
        // The shortest time that is accepted; see splashMilliseconds_data().
        environment.insert(QStringLiteral("BREVO_SPLASH_MS"), QStringLiteral("300"));
        const Run run = runProgram({}, environment);

        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.size(), 1);
        QVERIFY2(run.err.first().startsWith(QStringLiteral("Brevolinta could not start: ")),
                 qPrintable(run.err.first()));
        QVERIFY(run.out.isEmpty());
    }

    // What start-up moved aside beside the catalog is said in the main window.
    void whatStartUpSetAsideIsSaidInTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loop");
        QTest::newRow("its log a link to a file gone") << "catalog.db-wal" << false;
        QTest::newRow("its shared memory a link in a loop") << "catalog.db-shm" << true;
        QTest::newRow("the catalog a link in a loop") << "catalog.db" << true;
        QTest::newRow("the catalog a link to a file gone") << "catalog.db" << false;
    }
    void whatStartUpSetAsideIsSaidInTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(bool, loop);
        const QString folder = root() + QStringLiteral("/AppData");
        QVERIFY(QDir().mkpath(folder));
        const QString link = folder + QLatin1Char('/') + name;
        // The first argument is what the link points to: itself for a loop, otherwise a file that
        // is not made. Neither kind leads to a file, so an ordinary exists() check says that
        // nothing is there. The link must be in place before startedApp(), which does the moving.
        QVERIFY(QFile::link(loop ? link : m_dir->path() + QStringLiteral("/gone"), link));

        auto app = startedApp();
        QVERIFY(app);
        // The catalog itself and the files beside it are reported separately. value(0) gives an
        // empty string when the list is empty, and the link check below then fails. That check
        // also shows that the link itself was moved and not a copy of its target.
        const QString aside = name == QLatin1String("catalog.db")
                                  ? app->catalog().setAsidePath()
                                  : app->catalog().setAsideLinks().value(0);
        QVERIFY(QFileInfo(aside).isSymLink());
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        auto* bar = window->findChild<QQuickItem*>(QStringLiteral("startupNoticeBar"));
        QVERIFY(bar);
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), test::kWaitMs);
        const QString said = bar->property("text").toString();
        QCOMPARE(said, app->catalog().setAsideNotice());
        QVERIFY2(said.contains(aside), qPrintable(said));
    }

    // A start that fails says so in a window of its own, which its Quit closes.
    void aFailedStartIsShownInAWindow()
    {
        const QString message = QStringLiteral("Cannot create /blocked/AppData.");
        const auto view = startup::failureWindow(message);
        QVERIFY(view);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // Hides the fixture's root() for the rest of this test.
        QQuickItem* root = view->rootObject();
        const auto part = [root](const char* name) {
            return root->findChild<QQuickItem*>(QLatin1String(name));
        };
        QVERIFY(part("startupFailureTitle") && part("startupFailureMessage"));
        QCOMPARE(part("startupFailureTitle")->property("text").toString(),
                 QStringLiteral("Brevolinta could not start"));
        QCOMPARE(part("startupFailureMessage")->property("text").toString(), message);
        QQuickItem* quit = part("startupFailureQuit");
        QVERIFY(quit);
        QTRY_VERIFY_WITH_TIMEOUT(quit->isVisible() && quit->width() > 0, test::kWaitMs);
        // The whole message shows: the window is as tall as what it holds.
        QTRY_COMPARE_WITH_TIMEOUT(view->height(), qRound(root->implicitHeight()), test::kWaitMs);
        // Sent after the height has settled, because the button's centre is worked out now and a
        // later resize could move it.
        QTest::mouseClick(
            view.get(), Qt::LeftButton, {},
            quit->mapToScene(QPointF(quit->width() / 2, quit->height() / 2)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), test::kWaitMs);
    }

    void startsBehindItsSplash()
    {
        // The splash imports the interface's module first; the window must still load after it.
        QProcess process;
        QProcessEnvironment environment = cleanEnvironment();
        environment.insert(QStringLiteral("BREVO_TIMING"), QStringLiteral("1"));
        environment.insert(QStringLiteral("BREVO_SPLASH_MS"), QStringLiteral("300"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(BREVO_PROGRAM), QStringList());
        QVERIFY(process.waitForStarted());
        QByteArray err;
        // Each read empties the pipe, so the output is collected in err and searched as a whole; a
        // text split between two reads is still found. The wait also ends when the program has
        // stopped, instead of using up the full minute.
        const auto seen = [&](const char* text) {
            err += process.readAllStandardError();
            return err.contains(text) || process.state() == QProcess::NotRunning;
        };
        QTRY_VERIFY_WITH_TIMEOUT(seen("interface loaded"), 60000);
        // The program would go on running with its window open, so it is killed and its exit code
        // is not looked at.
        process.kill();
        process.waitForFinished();
        QVERIFY2(err.contains("splash shown"), err.constData());
        QVERIFY2(!err.contains("could not load its interface"), err.constData());
        QVERIFY2(!err.contains("Cannot install element"), err.constData());
    }

    void splashMilliseconds_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("ms");
        // 700 is the default. A number below 300 falls back to it and is not raised to the limit:
        // 299 gives 700, while 300 itself counts. Leading zeros do not make a number octal, so
        // "0400" is 400.
        QTest::newRow("absent or empty") << QByteArray() << 700;
        QTest::newRow("299") << QByteArray("299") << 700;
        QTest::newRow("300") << QByteArray("300") << 300;
        QTest::newRow("5000") << QByteArray("5000") << 5000;
        QTest::newRow("text") << QByteArray("soon") << 700;
        QTest::newRow("negative") << QByteArray("-900") << 700;
        QTest::newRow("leading zeros") << QByteArray("0400") << 400;
    }

    void splashMilliseconds()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, ms);
        QCOMPARE(startup::splashMilliseconds(value), ms);
    }

    void projectArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("project");
        // The first entry is the program's name and the second is the one looked at. If that is an
        // option, the result is empty even when a project follows it. An address comes back as it
        // was given, not turned into a path.
        QTest::newRow("none") << QStringList{"brevolinta"} << QString();
        QTest::newRow("a project")
            << QStringList{"brevolinta", "/p/Trip.brevobook"} << "/p/Trip.brevobook";
        QTest::newRow("an option")
            << QStringList{"brevolinta", "-style", "/p/Trip.brevobook"} << QString();
        QTest::newRow("third is never read")
            << QStringList{"brevolinta", "--x", "/p/Trip.brevobook"} << QString();
        QTest::newRow("an address")
            << QStringList{"brevolinta", "file:///p/Trip.brevobook"} << "file:///p/Trip.brevobook";
    }

    void projectArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, project);
        QCOMPARE(startup::projectArgument(arguments), project);
    }

    void fileOpenEventsOpenProjectsAndGoNoFurther()
    {
        auto app = appWith(QStringLiteral("Opened by the desktop"));
        QVERIFY(app);
        const QString project = app->projectPath();
        // Closed first, so that a project open at the end can only have come from the event.
        QVERIFY(app->closeProject());

        EventSpy later(QEvent::FileOpen);
        qApp->installEventFilter(&later);
        FileOpenFilter filter(app.get());
        // Qt asks the filter installed last first, so this one sees the event before the spy does.
        // If it takes the event, the spy sees nothing; installed the other way round, the spy
        // would see the event in any case.
        qApp->installEventFilter(&filter);
        QFileOpenEvent event(QUrl::fromLocalFile(project));
        QVERIFY(QCoreApplication::sendEvent(qApp, &event));
        qApp->removeEventFilter(&filter);
        qApp->removeEventFilter(&later);

        QVERIFY(app->hasProject());
        QCOMPARE(app->projectName(), QStringLiteral("Opened by the desktop"));
        QVERIFY(!later.seen);
    }

    void presetPacksStayOfflineInTheRunningProgram()
    {
        auto app = startedApp();
        QVERIFY(app);
        QCOMPARE(app->presetPacks()->options().installFolder,
                 root() + QStringLiteral("/AppData/preset-packs"));
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QVERIFY(app->attach(&engine));
        // The comma runs refresh() first and then yields the list, so the three values are those
        // right after the call. The status must already be set and busy already false, without a
        // turn of the event loop.
        QQmlExpression refresh(
            engine.rootContext(), engine.rootObjects().constFirst(),
            QStringLiteral("app.presetPacks.refresh(), [app.presetPacks.status, "
                           "app.presetPacks.busy, app.presetPacks.installedCount]"));
        const QVariantList state = refresh.evaluate().toList();
        QVERIFY2(!refresh.hasError(), qPrintable(refresh.error().toString()));
        QCOMPARE(state.size(), 3);
        QCOMPARE(state.at(0).toString(),
                 QStringLiteral(
                     "Could not reach the preset server. Packs you have installed still work."));
        QCOMPARE(state.at(1).toBool(), false);
        QCOMPARE(state.at(2).toInt(), 0);
    }

    void selfTestCountsWarningsButNotFontNotes()
    {
        selftest::installMessageHandler();
        // The count belongs to the whole process and may not be zero here, so the checks compare
        // differences.
        const int before = selftest::warningCount();
        const QLoggingCategory fonts("qt.qpa.fonts");
        qCWarning(fonts) << "no such font";
        QCOMPARE(selftest::warningCount(), before);
        qWarning("a warning");
        qCritical("a critical message");
        QCOMPARE(selftest::warningCount(), before + 2);

        // Nothing is loaded into this engine, so the interface check has to fail and the result is
        // 1.
        QQmlApplicationEngine empty;
        std::FILE* out = std::tmpfile();
        QVERIFY(out);
        QCOMPARE(selftest::runChecks(empty, out), 1);
        const QStringList lines = readAll(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        std::fclose(out);
        // A failed check does not end the run: there are ten lines, as many as in the passing
        // self-test above and with the same checks at positions 5 and 6. The last line gives the
        // verdict.
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.at(5), QStringLiteral("FAIL  interface loaded"));
        QCOMPARE(lines.at(6),
                 QStringLiteral("FAIL  no warnings while loading — %1 warnings").arg(before + 2));
        QCOMPARE(lines.last(), QStringLiteral("self-test FAILED"));
    }
};

BREVO_TEST_MAIN(TestProgram)
#include "tst_program.moc"
