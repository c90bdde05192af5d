/*
 * Exercises the storage layer on real files in a temporary directory, from a bare SQLite
 * connection up to whole project files. The tests climb in that order: opening, statements and
 * transactions on Database, then migration lists, then ProjectFile, which builds on both. Tests of
 * refusals usually take a file's bytes first, make the refused call, and compare the bytes
 * afterwards, so a refusal that writes something fails too. Helpers build files at a chosen schema
 * version to drive upgrades. The last tests leave SQLite and check how photographs are copied and
 * named on disk.
 */
#include "database.h"
#include "detail/schema.h"
#include "filecopy.h"
#include "projectfile.h"
#include "skips.h"
#include "testsupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <cmath>
#include <limits>

#include <sys/stat.h>

using namespace brevo;

namespace {
// Step v creates a table called t followed by v, so a list of versions also says which tables must
// exist: steps({1, 2}) makes t1 and t2. The failing-step test relies on this to provoke a clash
// with t1.
QList<Migration> steps(std::initializer_list<int> versions)
{
    QList<Migration> list;
    for (int v : versions)
        list.append({v, QStringLiteral("step %1").arg(v),
                     {QStringLiteral("CREATE TABLE t%1 (x INTEGER)").arg(v)}});
    return list;
}

// A project file as an older program left it: the first `version` steps and a project row.
void makeOldProject(const QString& path, int version)
{
    // The function has to return void, because QVERIFY leaves it with a plain return. A failure
    // here marks the running test as failed but returns only to the caller, which carries on with
    // whatever file was left.
    Database db;
    QVERIFY(db.open(path, Database::Journal::Delete).ok);
    // Without this id, ProjectFile::open would take the file for another program's and refuse it
    // before it looked at the schema. The value is the one createProject() reads back from a new
    // project.
    QVERIFY(db.exec(QStringLiteral("PRAGMA application_id = 1112692303")).ok);
    // Takes the first steps of the real list, so a version of 3 yields a file that has been
    // through steps 1 to 3 and lacks the later ones.
    const QList<Migration> list = schema::projectMigrations().mid(0, version);
    QVERIFY(migrations::migrate(db, list).ok());
    // The row repeats the version in format_version. Opening must raise that field together with
    // the schema, and the upgrade test reads it back as 6.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO projects (id, name, created_at, modified_at, "
                                   "format_version) VALUES ('p1', 'Old', 'x', 'x', ?)"),
                    {version})
                .ok);
}

// A failed query gives -1, so a missing table cannot pass for an empty one. A query without a row
// gives a null value, which toInt turns into 0.
int count(Database& db, const QString& sql)
{
    // Database::scalar hands back the first value with a status, and the value may be read only
    // after ok() has been checked.
    const auto r = db.scalar(sql);
    return r.ok() ? r.value->toInt() : -1;
}
} // namespace

// One temporary directory serves the whole run and goes away with the object. Files therefore
// outlive the test that made them, and a new test needs a name of its own unless it means to meet
// an earlier file.
class StorageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Builds a name inside the directory and creates nothing. Tests that use subfolders either
    // make them first or check that the code under test does.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Connection names carry a running number. Two live connections under one name would replace
    // each other in Qt's registry, so the second Database must get the next number even though the
    // first is closed by then.
    void connectionNames()
    {
        Database a, b;
        QVERIFY(a.open(path("a.db"), Database::Journal::Delete).ok);
        // The prefix "brevo-" has six characters, so mid(6) leaves the number: "brevo-12" gives
        // 12. The test compares with first + 1 because it cannot know how many connections were
        // opened before.
        const int first = a.connectionName().mid(6).toInt();
        QVERIFY(a.connectionName().startsWith(QStringLiteral("brevo-")));
        a.close();
        // The file that was opened with a rollback journal is opened again in the other mode, so
        // the check below shows that open() switches the journal of an existing file.
        QVERIFY(b.open(path("a.db"), Database::Journal::Wal).ok);
        QCOMPARE(b.connectionName(), QStringLiteral("brevo-%1").arg(first + 1));
        QCOMPARE(b.scalar(QStringLiteral("PRAGMA journal_mode")).value->toString(), QStringLiteral("wal"));
        // SQLite keeps foreign key enforcement per connection and leaves it off by default, so
        // open() has to turn it on each time. The cascades in schemaRules() depend on it.
        QCOMPARE(b.scalar(QStringLiteral("PRAGMA foreign_keys")).value->toInt(), 1);
    }

    void openFailureAndClosedUse()
    {
        Database db;
        // SQLite creates a missing file but not missing folders, which makes this a dependable way
        // to have the open fail.
        const QString bad = path("missing/folder/x.db");
        const Status s = db.open(bad, Database::Journal::Delete);
        QVERIFY(!s.ok);
        QVERIFY(s.message.startsWith(QStringLiteral("Cannot open database %1: ").arg(bad)));
        QVERIFY(!db.isOpen());
        // After a failed open the object stays usable as a closed one: a statement returns a
        // failure with a fixed message.
        QCOMPARE(db.exec(QStringLiteral("SELECT 1")).message, QStringLiteral("Database is not open"));
    }

    // Pins down what exec and scalar report: a query without rows is a success with a null value,
    // and a statement SQLite rejects is a failure that quotes its SQL.
    void statements()
    {
        Database db;
        QVERIFY(db.open(path("s.db"), Database::Journal::Delete).ok);
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")).ok);
        // The table is still empty here. Callers have to tell "no row" from "query failed", the
        // first being ok() with a null value.
        const auto none = db.scalar(QStringLiteral("SELECT x FROM t"));
        QVERIFY(none.ok());
        QVERIFY(none.value->isNull());
        QCOMPARE(db.scalar(QStringLiteral("SELECT ?"), {42}).value->toInt(), 42);
        // A bound value never becomes SQL.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {QStringLiteral("1); DROP TABLE t; --")}).ok);
        // The count proves two things at once: the hostile-looking text was stored as one value,
        // and the table it names is still there, since a dropped table would give -1.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t")), 1);
        const Status bad = db.exec(QStringLiteral("SELEC 1"));
        QVERIFY(!bad.ok);
        // The statement follows the database's own message in brackets, so a log line shows which
        // SQL failed. Just the end is compared, because the wording before it belongs to SQLite.
        QVERIFY(bad.message.endsWith(QStringLiteral(" (SELEC 1)")));
    }

    // The body's returned Status decides the outcome: failure rolls back, success commits. The
    // statuses of the inner exec calls are not looked at here; the row counts show whether the
    // inserts lasted.
    void transactions()
    {
        Database db;
        QVERIFY(db.open(path("t.db"), Database::Journal::Delete).ok);
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")).ok);
        // The inner call is refused before its body matters, and returning that refusal makes the
        // outer transaction fail as well. Row 1 was already inserted, so a count of 0 shows the
        // outer rollback.
        const Status nested = db.transaction([&]() {
            db.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
            return db.transaction([] { return Status::success(); });
        });
        QCOMPARE(nested.message, QStringLiteral("Nested transactions are not supported"));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t")), 0);
        // The connection must be out of its transaction after a rollback, or the next call below
        // would be refused as nested.
        QVERIFY(!db.inTransaction());

        // The body's own message must reach the caller unchanged, and row 2 must be gone.
        const Status failed = db.transaction([&]() {
            db.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
            return Status::failure(QStringLiteral("stop here"));
        });
        QCOMPARE(failed.message, QStringLiteral("stop here"));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t")), 0);

        // A message attached to a success is not passed on, so callers can treat any text in the
        // result as an error.
        const Status ok = db.transaction([&]() {
            db.exec(QStringLiteral("INSERT INTO t VALUES (3)"));
            return Status{true, QStringLiteral("dropped")};
        });
        QVERIFY(ok.ok);
        QVERIFY(ok.message.isEmpty());
        // Of the rows 1, 2 and 3, the committed 3 alone remains.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t")), 1);
    }

    // Versions must rise strictly and start above 0. The second column is the version the message
    // names: for 2,1 it is the 1 that follows the 2, and for a lone 0 it is the 0 itself.
    void badMigrationLists_data()
    {
        QTest::addColumn<QList<int>>("versions");
        QTest::addColumn<int>("at");
        QTest::newRow("1,1") << QList<int>{1, 1} << 1;
        QTest::newRow("2,1") << QList<int>{2, 1} << 1;
        QTest::newRow("0") << QList<int>{0} << 0;
    }
    void badMigrationLists()
    {
        QFETCH(QList<int>, versions);
        QFETCH(int, at);
        // The rows share this file. That works because a refused list leaves it as it was, so each
        // row starts from the same state.
        const QString file = path("bad-list.db");
        {
            // A first open and close lets the file settle before its bytes are taken. Otherwise a
            // change made by opening would be blamed on the migration.
            Database db;
            QVERIFY(db.open(file, Database::Journal::Delete).ok);
        }
        const QByteArray before = test::readFile(file);
        Database db;
        QVERIFY(db.open(file, Database::Journal::Delete).ok);
        QList<Migration> list;
        // The table name uses the list's size before the append, so the steps create x0 and x1.
        // The SQL is valid and free of clashes, which leaves the version order as the sole ground
        // for refusal.
        for (int v : versions)
            list.append({v, QStringLiteral("x"), {QStringLiteral("CREATE TABLE x%1 (a)").arg(list.size())}});
        const auto r = migrations::migrate(db, list);
        QCOMPARE(r.status.message, QStringLiteral("Migration list is not strictly increasing at version %1").arg(at));
        // Closing first makes sure that nothing the connection still held back can reach the file
        // after the comparison.
        db.close();
        QCOMPARE(test::readFile(file), before);
    }

    // The value returned by migrate is the number of steps it ran, not the version reached. With
    // steps 1 and 2 done, a list of six runs the remaining four, and the same list again runs
    // none.
    void migrating()
    {
        Database db;
        QVERIFY(db.open(path("m.db"), Database::Journal::Delete).ok);
        auto r = migrations::migrate(db, {});
        QCOMPARE(*r.value, 0);
        // Even an empty list creates the bookkeeping table. A count of 0 shows it exists, because
        // a missing table would give -1.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM schema_migrations")), 0);

        QCOMPARE(*migrations::migrate(db, steps({1, 2})).value, 2);
        QCOMPARE(*migrations::migrate(db, steps({1, 2, 3, 4, 5, 6})).value, 4);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM schema_migrations")), 6);
        QCOMPARE(*migrations::migrate(db, steps({1, 2, 3, 4, 5, 6})).value, 0);

        // An empty list understands nothing above 0 while the file is at 6. A file ahead of the
        // program is refused, not quietly accepted as having nothing to do.
        r = migrations::migrate(db, {});
        QCOMPARE(r.status.message, QStringLiteral("This file was created by a newer version of Brevolinta "
                                                  "(schema 6, this version understands up to 0)."));
    }

    // Every step has a transaction of its own. Steps that succeeded before a failing one stay, so
    // a later run can resume from there.
    void failingStepRollsBackAlone()
    {
        Database db;
        QVERIFY(db.open(path("f.db"), Database::Journal::Delete).ok);
        QList<Migration> list = steps({1});
        // The first statement succeeds and the second clashes with the t1 that step 1 made. The
        // failure therefore comes in mid-step, with a table already created that has to be undone.
        list.append({2, QStringLiteral("broken"),
                     {QStringLiteral("CREATE TABLE good (a)"), QStringLiteral("CREATE TABLE t1 (a)")}});
        const auto r = migrations::migrate(db, list);
        QVERIFY(!r.ok());
        QVERIFY(r.status.message.startsWith(QStringLiteral("Migration 2 (broken) failed and was rolled back: ")));
        // The recorded version must agree with the tables: step 1 counts as done, and step 2 has
        // left neither a record nor its table "good".
        QCOMPARE(*migrations::currentVersion(db).value, 1);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'good'")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 't1'")), 1);
    }

    // A new project passes through the whole migration list. The numbers below describe the schema
    // after step 6, so adding a step means revisiting them, along with the version 6 expected by
    // the opening tests.
    void createProject()
    {
        // Neither folder exists yet; create() has to make them.
        const QString file = path("new/folder/Wedding.brevobook");
        // One millisecond of slack keeps the later comparison from failing on a rounding of the
        // stored time.
        const QDateTime before = nowUtc().addMSecs(-1);
        auto r = ProjectFile::create(file, QStringLiteral("  Wedding  "), AlbumSpec{});
        QVERIFY2(r.ok(), qPrintable(r.status.message));
        ProjectFile& pf = **r.value;
        Database& db = pf.database();
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA application_id")).value->toLongLong(), 1112692303LL);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM schema_migrations")), 6);
        // The thirteen leave out the migration record and SQLite's internal tables, so the figure
        // changes just when the program's own tables do.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                          "name NOT IN ('schema_migrations') AND name NOT LIKE 'sqlite_%'")),
                 13);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                          "name LIKE 'idx_%'")),
                 7);
        QCOMPARE(count(db, QStringLiteral("SELECT format_version FROM projects")), 6);
        const ProjectInfo info = *pf.readInfo().value;
        // The name was given with blanks on both sides and must be stored trimmed. The blank-name
        // refusal in the next test follows from the same trimming.
        QCOMPARE(info.name, QStringLiteral("Wedding"));
        // Both times must come from one reading of the clock; two readings could differ by a
        // millisecond.
        QCOMPARE(info.createdAt, info.modifiedAt);
        QVERIFY(info.createdAt >= before);
        QCOMPARE(*pf.projectId().value, info.id);
        QCOMPARE(pf.readSettings().value->size(), 10);
        QCOMPARE(pf.folder(), QFileInfo(file).absolutePath());
        // With a rollback journal in delete mode, SQLite removes the journal at commit. One left
        // behind would mean a transaction was still open.
        QCOMPARE(QFileInfo(file + "-journal").exists(), false);

        // The header itself carries the identity.
        QCOMPARE(test::readFile(file).mid(68, 4), QByteArray("BRVO"));
    }

    // An empty message means that creation succeeds. The dpi rows stand on either side of both
    // limits: 29 and 2401 are refused, 30 and 2400 accepted.
    void createRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("message");
        const QString dims = QStringLiteral("The album dimensions or resolution are not valid.");
        QTest::newRow("blank name") << "   " << 254.0 << 254.0 << 300 << "A project needs a name.";
        QTest::newRow("dpi 29") << "P" << 254.0 << 254.0 << 29 << dims;
        QTest::newRow("dpi 2401") << "P" << 254.0 << 254.0 << 2401 << dims;
        QTest::newRow("width 0") << "P" << 0.0 << 254.0 << 300 << dims;
        // NaN is false in ordinary comparisons, so a check of the form "refuse if below the
        // minimum" would let it through. This row holds the validation to accepting good values
        // instead.
        QTest::newRow("NaN height") << "P" << 254.0 << std::numeric_limits<double>::quiet_NaN() << 300 << dims;
        QTest::newRow("dpi 30") << "P" << 254.0 << 254.0 << 30 << "";
        QTest::newRow("dpi 2400") << "P" << 254.0 << 254.0 << 2400 << "";
    }
    void createRefusals()
    {
        QFETCH(QString, name);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, dpi);
        QFETCH(QString, message);
        // The row's name becomes a folder of its own, so the check below can tell whether this
        // very call created it.
        const QString file = path(QStringLiteral("refuse/%1/P.brevobook").arg(QTest::currentDataTag()));
        AlbumSpec spec;
        spec.widthMm = width;
        spec.heightMm = height;
        spec.dpi = dpi;
        const auto r = ProjectFile::create(file, name, spec);
        QCOMPARE(r.status.message, message);
        // The file must exist exactly when there was no refusal. The folder check after it shows
        // that a refused project is turned down before anything is made on disk.
        QCOMPARE(QFileInfo::exists(file), message.isEmpty());
        if (!message.isEmpty())
            QVERIFY(!QFileInfo::exists(QFileInfo(file).absolutePath()));
    }

    // Creating must not overwrite: the existing bytes have to survive, whatever they are.
    void createOnExistingPath()
    {
        const QString file = path("exists.brevobook");
        QVERIFY(test::writeFile(file, "keep"));
        const auto r = ProjectFile::create(file, QStringLiteral("P"), AlbumSpec{});
        QCOMPARE(r.status.message, QStringLiteral("A file already exists at %1.").arg(file));
        QCOMPARE(test::readFile(file), QByteArray("keep"));
    }

    // Runs through the ways a path can fail to be a project: plain text, a database of another
    // program, nothing there, and a pipe. Each needs its own early answer, and the foreign
    // database must not change.
    void openRefusals()
    {
        const QString text = path("notes.brevobook");
        // SQLite's signature takes the first sixteen bytes. The text is longer than that, so it
        // has to be refused for its content and not merely for being short.
        QVERIFY(test::writeFile(text, "just some text, long enough to have sixteen bytes"));
        QCOMPARE(ProjectFile::open(text).status.message, QStringLiteral("notes.brevobook is not a Brevolinta project."));

        const QString foreign = path("foreign.brevobook");
        {
            // This is a valid SQLite database that sets no application id, so the signature alone
            // does not settle the matter.
            Database db;
            QVERIFY(db.open(foreign, Database::Journal::Delete).ok);
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE x (a)")).ok);
        }
        const QByteArray before = test::readFile(foreign);
        QCOMPARE(ProjectFile::open(foreign).status.message, QStringLiteral("foreign.brevobook is not a Brevolinta project."));
        QCOMPARE(test::readFile(foreign), before);

        const QString missing = path("missing.brevobook");
        QCOMPARE(ProjectFile::open(missing).status.message, QStringLiteral("The project file was not found: %1").arg(missing));

        // Reading from a pipe would wait for a writer that never comes.
        const QString pipe = path("pipe.brevobook");
        // The path goes through encodeName because mkfifo takes the file system's bytes. A result
        // of 0 confirms the pipe exists, without which the checks below would test a missing file.
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QCOMPARE(ProjectFile::open(pipe).status.message,
                 QStringLiteral("pipe.brevobook is not a Brevolinta project."));
        Database db;
        // Database::open refuses the pipe by itself too, so callers that do not come through
        // ProjectFile are covered.
        QCOMPARE(db.open(pipe, Database::Journal::Wal).message,
                 QStringLiteral("Cannot open database %1: it is not a file.").arg(pipe));
        QVERIFY(!db.isOpen());
    }

    // Another program's database in write-ahead mode: switching the journal
    // would rewrite its header, so it is refused first.
    void foreignFileInWalModeIsLeftUnchanged()
    {
        const QString foreign = path("wal/other.brevobook");
        QDir().mkpath(QFileInfo(foreign).absolutePath());
        {
            Database db;
            // When the last connection to a database in write-ahead mode closes, SQLite folds the
            // log in and removes the side files. After this scope the folder holds the database
            // alone.
            QVERIFY(db.open(foreign, Database::Journal::Wal).ok);
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE notes (text)")).ok);
            QVERIFY(db.exec(QStringLiteral("INSERT INTO notes VALUES ('keep me')")).ok);
        }
        const QByteArray before = test::readFile(foreign);
        // Byte 18 of the header is SQLite's write version, where 2 stands for write-ahead logging.
        // The check makes sure the file really is in the mode this test is about.
        QCOMPARE(before.at(18), char(2));
        QCOMPARE(ProjectFile::open(foreign).status.message,
                 QStringLiteral("other.brevobook is not a Brevolinta project."));
        QCOMPARE(test::readFile(foreign), before);
        // An ordinary read of such a database may create -wal and -shm files beside it. The
        // listing shows that none were left in the other program's folder.
        QCOMPARE(QDir(QFileInfo(foreign).absolutePath()).entryList(QDir::Files),
                 QStringList{"other.brevobook"});

        Database db;
        // The third argument names the application id that the file must carry. The requested
        // Delete mode would change the journal, so the id has to be checked before the switch.
        QCOMPARE(
            db.open(foreign, Database::Journal::Delete, ProjectFile::kApplicationId).message,
            QStringLiteral("Cannot open database %1: it belongs to another program.").arg(foreign));
        QVERIFY(!db.isOpen());
        QCOMPARE(test::readFile(foreign), before);
    }

    // A log another program has not yet folded into its database stays as
    // it is: reading to refuse the file writes nothing.
    void foreignFileWithAPendingLogIsLeftUnchanged()
    {
        const QString folder = path("pending");
        const QString foreign = folder + QStringLiteral("/other.brevobook");
        QVERIFY(QDir().mkpath(folder));
        {
            Database writer;
            // The source lies outside the watched folder, so the folder receives nothing but the
            // three copies.
            QVERIFY(writer.open(path("pending-source.db"), Database::Journal::Wal).ok);
            // Automatic checkpoints are off, so the writes below stay in the log and the copied
            // database is incomplete without it.
            QVERIFY(writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")).ok);
            QVERIFY(writer.exec(QStringLiteral("CREATE TABLE notes (text)")).ok);
            QVERIFY(writer.exec(QStringLiteral("INSERT INTO notes VALUES ('keep me')")).ok);
            // Copied while the writer still holds the log, as after a crash.
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QVERIFY(QFile::copy(path("pending-source.db") + suffix, foreign + suffix));
        }
        // The snapshot is keyed by file name and includes the side files, since folding in the log
        // would alter them as well as the database.
        QMap<QString, QByteArray> before;
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            before.insert(name, test::readFile(folder + QLatin1Char('/') + name));
        // Guards the premise: with an empty log there would be nothing to fold in, and the test
        // would prove nothing.
        QVERIFY(!before.value(QStringLiteral("other.brevobook-wal")).isEmpty());
        // Comparing whole maps catches a file that was added or removed as well as one whose bytes
        // changed.
        const auto unchanged = [&] {
            QMap<QString, QByteArray> now;
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                now.insert(name, test::readFile(folder + QLatin1Char('/') + name));
            return now == before;
        };

        QCOMPARE(ProjectFile::open(foreign).status.message,
                 QStringLiteral("other.brevobook is not a Brevolinta project."));
        QVERIFY(unchanged());
        Database db;
        // The lower layer gets the same trial, because it asks for another journal mode, which
        // would force the log to be folded in.
        QVERIFY(!db.open(foreign, Database::Journal::Delete, ProjectFile::kApplicationId).ok);
        QVERIFY(unchanged());
    }

    void unknownNumbersAreStoredAsAbsent_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }

    // LibRaw and damaged tags may give numbers that are none; NOT NULL columns refuse them.
    void unknownNumbersAreStoredAsAbsent()
    {
        // SQLite stores a bound NaN as NULL, which a NOT NULL column rejects. Unknown numbers
        // therefore have to become 0 before binding, and 0 is what reading gives back.
        QFETCH(double, value);
        auto created = ProjectFile::create(
            path(QStringLiteral("numbers-%1.brevobook").arg(QTest::currentDataTag())),
            QStringLiteral("Numbers"), AlbumSpec{});
        QVERIFY(created.ok());
        ProjectFile& pf = **created.value;
        PhotoAsset a;
        a.id = QStringLiteral("a1");
        a.sourcePath = QStringLiteral("/x/a.cr3");
        a.fileName = QStringLiteral("a.cr3");
        a.format = QStringLiteral("cr3");
        a.kind = PhotoKind::Raw;
        a.fileMtime = a.importedAt = nowUtc();
        a.hasMetadata = true;
        a.metadata.shutterSeconds = value;
        a.metadata.aperture = value;
        a.metadata.focalLengthMm = value;
        // The same asset goes through insertAssets and then upsertMetadata, so both calls must
        // cope with the value.
        const Status inserted = pf.insertAssets({a});
        QVERIFY2(inserted.ok, qPrintable(inserted.message));
        QVERIFY(pf.upsertMetadata({a}).ok);
        const QList<PhotoAsset> read = *pf.readAssets().value;
        QCOMPARE(read.size(), 1);
        // The metadata as a whole must still count as present; just the three unusable numbers
        // turn into 0.
        QVERIFY(read.first().hasMetadata);
        QCOMPARE(read.first().metadata.shutterSeconds, 0.0);
        QCOMPARE(read.first().metadata.aperture, 0.0);
        QCOMPARE(read.first().metadata.focalLengthMm, 0.0);
    }

    void openUpgradesBehindBackup()
    {
        const QString file = path("old/Wedding.brevobook");
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The file stands at schema 3, three steps behind, so opening it has to upgrade. Its bytes
        // are kept to compare with the backup.
        makeOldProject(file, 3);
        const QByteArray original = test::readFile(file);
        {
            auto r = ProjectFile::open(file);
            QVERIFY2(r.ok(), qPrintable(r.status.message));
            Database& db = (*r.value)->database();
            QCOMPARE(*migrations::currentVersion(db).value, 6);
            // Opening updates the version stored in the project row along with the schema;
            // makeOldProject had written 3 there.
            QCOMPARE(count(db, QStringLiteral("SELECT format_version FROM projects")), 6);
            QCOMPARE(*(*r.value)->projectId().value, QStringLiteral("p1"));
        }
        // The backup is named after the version the file had before, and must be a byte-for-byte
        // copy taken ahead of the first migration step.
        QCOMPARE(test::readFile(file + ".bak-v3"), original);

        // A second equally old copy at the same path does not replace the first backup.
        QFile::remove(file);
        // The old file had to be removed first: it is at schema 6 by now, and migrating it with a
        // list of three steps would be refused as newer.
        makeOldProject(file, 3);
        QVERIFY(test::writeFile(file + ".bak-v3", "first backup"));
        QVERIFY(ProjectFile::open(file).ok());
        QCOMPARE(test::readFile(file + ".bak-v3"), QByteArray("first backup"));

        // Current files make no backup.
        QVERIFY(ProjectFile::open(file).ok());
        // One backup in the folder, the one written by hand above, shows that reopening an
        // up-to-date file added none.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList({"*.bak-v*"}).size(), 1);
    }

    // Follows an album row through the upgrade. At schema 4 the row is inserted without kind or
    // slides; afterwards it must read as an "album" with 1 slide.
    void upgradeFromFour()
    {
        const QString file = path("four.brevobook");
        makeOldProject(file, 4);
        {
            Database db;
            QVERIFY(db.open(file, Database::Journal::Delete).ok);
            QVERIFY(db.exec(QStringLiteral("INSERT INTO albums (id, project_id, name, page_width_mm, "
                                           "page_height_mm, dpi, spread, bleed_mm, safe_mm, gutter_mm, "
                                           "sort_index) VALUES ('a', 'p1', 'A', 200, 200, 300, 1, 3, 6, 10, 0)"))
                        .ok);
        }
        auto r = ProjectFile::open(file);
        QVERIFY(r.ok());
        Database& db = (*r.value)->database();
        QCOMPARE(db.scalar(QStringLiteral("SELECT kind || '/' || slides FROM albums")).value->toString(),
                 QStringLiteral("album/1"));
        // A result of 0 means the table exists and is empty; had the upgrade not created it,
        // count() would give -1.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM export_history")), 0);
    }

    void openNewerRefused()
    {
        const QString file = path("newer.brevobook");
        makeOldProject(file, 6);
        {
            Database db;
            QVERIFY(db.open(file, Database::Journal::Delete).ok);
            // A seventh entry in the migration record is enough to look newer, because the version
            // is taken from that record and not from the tables.
            QVERIFY(db.exec(QStringLiteral("INSERT INTO schema_migrations VALUES (7, 'future', 'x')")).ok);
        }
        const QByteArray before = test::readFile(file);
        QCOMPARE(ProjectFile::open(file).status.message,
                 QStringLiteral("This file was created by a newer version of Brevolinta (schema 7, this "
                                "version understands up to 6)."));
        // The refusal must come before both the upgrade and the backup, so neither the file nor
        // its folder changes.
        QCOMPARE(test::readFile(file), before);
        QVERIFY(!QFileInfo::exists(file + ".bak-v7"));
    }

    void openEmptyProjectFile()
    {
        const QString file = path("empty.brevobook");
        {
            Database db;
            QVERIFY(db.open(file, Database::Journal::Delete).ok);
            // The id is right but no table was ever created. The file passes the identity check
            // and must still be refused for want of a project record.
            QVERIFY(db.exec(QStringLiteral("PRAGMA application_id = 1112692303")).ok);
        }
        QCOMPARE(ProjectFile::open(file).status.message, QStringLiteral("The project file contains no project record."));
        // A file at version 0 has nothing worth keeping, so no backup may appear even though it is
        // behind the current schema.
        QCOMPARE(QDir(m_dir.path()).entryList({"empty.brevobook.bak*"}).size(), 0);
    }

    // Tries the constraints directly with SQL, without the checks made by ProjectFile, so the
    // schema itself has to hold them.
    void schemaRules()
    {
        auto r = ProjectFile::create(path("rules.brevobook"), QStringLiteral("Rules"), AlbumSpec{});
        QVERIFY(r.ok());
        Database& db = (*r.value)->database();
        const QString pid = *(*r.value)->projectId().value;
        const QString insertAsset = QStringLiteral(
            "INSERT INTO photo_assets (id, project_id, source_path, storage_mode, file_name, format, "
            "kind, file_size, file_mtime, imported_at, sort_index) VALUES (?, ?, ?, 'referenced', "
            "'a.jpg', 'jpg', 'raster', 1, 'x', 'x', 0)");
        QVERIFY(db.exec(insertAsset, {"a1", pid, "/p/a.jpg"}).ok);
        // A new id with the same project and path must be refused: a photograph may be in a
        // project once.
        QVERIFY(!db.exec(insertAsset, {"a2", pid, "/p/a.jpg"}).ok);
        // Gives photo a1 one row in each dependent table. The order matters, since the bin has to
        // exist before an item can refer to it.
        for (const char* sql : {"INSERT INTO photo_metadata (asset_id) VALUES ('a1')",
                                "INSERT INTO photo_ratings (asset_id, stars) VALUES ('a1', 3)",
                                "INSERT INTO photo_tags VALUES ('a1', 'sea')",
                                "INSERT INTO bins VALUES ('b', ?, 'Bin', 0)",
                                "INSERT INTO bin_items VALUES ('b', 'a1')",
                                "INSERT INTO photo_edits VALUES ('a1', '{}', 'x')",
                                "INSERT INTO photo_history VALUES ('a1', 0, 'L', '', 'x')"}) {
            // Of these statements, the one for bins has a placeholder, for the project id; the
            // others must be run without bound values.
            const QString s = QString::fromLatin1(sql);
            QVERIFY2(db.exec(s, s.contains('?') ? QList<QVariant>{pid} : QList<QVariant>{}).ok, sql);
        }
        // Deleting the photo has to take its dependent rows along. The bins table is left out of
        // the check because a bin belongs to the project and outlives its photos.
        QVERIFY(db.exec(QStringLiteral("DELETE FROM photo_assets WHERE id = 'a1'")).ok);
        for (const char* table : {"photo_metadata", "photo_ratings", "photo_tags", "bin_items", "photo_edits",
                                  "photo_history"})
            QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0);

        const QString insertAlbum = QStringLiteral(
            "INSERT INTO albums (id, project_id, name, page_width_mm, page_height_mm, dpi, spread, "
            "bleed_mm, safe_mm, gutter_mm, sort_index, slides) VALUES (?, ?, 'A', 10, 10, ?, 1, 0, 0, 0, 0, ?)");
        // The four refused rows lie just outside the limits: dpi 29 and 2401, slides 0 and 21. The
        // accepted one uses 300 dpi and 20 slides, the upper limit.
        QVERIFY(!db.exec(insertAlbum, {"x1", pid, 29, 1}).ok);
        QVERIFY(!db.exec(insertAlbum, {"x2", pid, 2401, 1}).ok);
        QVERIFY(!db.exec(insertAlbum, {"x3", pid, 300, 0}).ok);
        QVERIFY(!db.exec(insertAlbum, {"x4", pid, 300, 21}).ok);
        QVERIFY(db.exec(insertAlbum, {"ok", pid, 300, 20}).ok);
        const QString insertSpread = QStringLiteral("INSERT INTO album_spreads VALUES (?, 'ok', 0, '{}')");
        QVERIFY(db.exec(insertSpread, {"s1"}).ok);
        // The second spread differs from the first in its id alone, so it is refused for taking
        // the same place in the same album.
        QVERIFY(!db.exec(insertSpread, {"s2"}).ok);
        QVERIFY(!db.exec(QStringLiteral("INSERT INTO export_history (id, project_id, created_at, "
                                        "document_name, kind, format, status) VALUES ('e', ?, 'x', 'd', "
                                        "'k', 'f', 'done')"),
                         {pid})
                     .ok);
    }

    void albumSpecStorage()
    {
        auto r = ProjectFile::create(path("spec.brevobook"), QStringLiteral("Spec"), AlbumSpec{});
        QVERIFY(r.ok());
        ProjectFile& pf = **r.value;
        // Removing the settings written by create() forces readAlbumSpec to supply the defaults
        // itself, as for a project that never stored any.
        QVERIFY(pf.database().exec(QStringLiteral("DELETE FROM project_settings")).ok);
        const AlbumSpec d = *pf.readAlbumSpec().value;
        QCOMPARE(d.widthMm, 254.0);
        QCOMPARE(d.heightMm, 254.0);
        QCOMPARE(d.unit, QStringLiteral("in"));
        QCOMPARE(d.dpi, 300);
        QVERIFY(d.spread);
        QCOMPARE(d.gapMm, -1.0);
        QCOMPARE(d.borderMm, 0.0);
        QCOMPARE(d.borderColor, QStringLiteral("#ffffff"));
        QCOMPARE(d.background, QStringLiteral("#ffffff"));
        QCOMPARE(d.layoutFilter, QStringLiteral("all"));

        AlbumSpec bad;
        bad.dpi = 2401;
        QCOMPARE(pf.setAlbumSpec(bad).message, QStringLiteral("The album dimensions or resolution are not valid."));
        // Still no settings: an invalid specification is refused as a whole before the first of
        // its values is written.
        QCOMPARE(pf.readSettings().value->size(), 0);

        AlbumSpec s;
        s.widthMm = 215.9;
        s.dpi = 30;
        s.unit = QStringLiteral("mm");
        s.layoutFilter = QStringLiteral("ratio-3-2");
        QVERIFY(pf.setAlbumSpec(s).ok);
        const auto settings = *pf.readSettings().value;
        // Numbers are stored in their shortest form, 215.9 without trailing digits and 254 without
        // a decimal point, and must still read back as the same double.
        QCOMPARE(settings.value("album.width_mm"), QStringLiteral("215.9"));
        QCOMPARE(settings.value("album.height_mm"), QStringLiteral("254"));
        const AlbumSpec back = *pf.readAlbumSpec().value;
        QCOMPARE(back.widthMm, 215.9);
        QCOMPARE(back.dpi, 30);
        QCOMPARE(back.unit, QStringLiteral("mm"));
        QCOMPARE(back.layoutFilter, QStringLiteral("ratio-3-2"));
        // The word "true" is not an accepted spelling for the flag and reads as false, although
        // the default for a missing setting is true.
        QVERIFY(pf.setSetting(QStringLiteral("album.spread"), QStringLiteral("true")).ok);
        QVERIFY(!pf.readAlbumSpec().value->spread);
    }

    // The project's extension alone is replaced. Cutting at the first dot would turn My.Wedding
    // into My and could make two projects share a folder.
    void assetsFolder()
    {
        QCOMPARE(ProjectFile::assetsDirFor(QStringLiteral("/Users/a/My.Wedding.brevobook")),
                 QStringLiteral("/Users/a/My.Wedding.assets"));
        QCOMPARE(ProjectFile::assetsDirFor(QStringLiteral("/Users/a/Wedding.brevobook")),
                 QStringLiteral("/Users/a/Wedding.assets"));
    }

    // A photograph copied beside another of its name (an import into the
    // project's folder, a Save As taking managed photographs along) gets a
    // numbered name that fits wherever its own does: whole letters give way to
    // the number, never the extension. 255 bytes is the most a name can take here.
    void aCopyOfATakenNameFits_data()
    {
        QTest::addColumn<bool>("planned"); // the name a Save As plans, or a copy made
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("wide"); // two-byte letters
        // Adding "-1" costs two bytes. A name of 242 bytes has room for them, while 254 and 255
        // would exceed the limit of 255 and must lose letters from the stem.
        for (bool planned : {false, true}) {
            const char* door = planned ? "planned" : "copied";
            for (int bytes : {242, 254, 255})
                QTest::addRow("%s, %d bytes", door, bytes) << planned << bytes << false;
            for (int bytes : {254, 255})
                QTest::addRow("%s, %d bytes of two-byte letters", door, bytes)
                    << planned << bytes << true;
        }
    }
    void aCopyOfATakenNameFits()
    {
        QFETCH(bool, planned);
        QFETCH(int, bytes);
        QFETCH(bool, wide);
        QTemporaryDir dir;
        // Four bytes go to ".jpg". For the wide case the letter é takes two bytes in UTF-8, and an
        // "a" fills an odd byte: 255 leaves 251, which is 125 of them and one "a".
        const int room = bytes - 4;
        const QString stem =
            wide ? QString(room / 2, QChar(0xE9)) + QString(room % 2, u'a') : QString(room, u'a');
        const QString name = stem + QStringLiteral(".jpg");
        QCOMPARE(name.toUtf8().size(), bytes);
        const QString source = dir.filePath(QStringLiteral("from/") + name);
        const QString folder = dir.filePath(QStringLiteral("to"));
        QVERIFY(test::writeFile(source, "the photograph"));
        QVERIFY(test::writeFile(QDir(folder).filePath(name), "another photograph"));
        QString given;
        if (planned) {
            // This call just plans a name and writes nothing. Creating the file with NewOnly then
            // proves that the name is free and that the file system accepts its length.
            given = files::freePathInFolder(name, folder, {});
            QFile made(given);
            QVERIFY2(made.open(QIODevice::WriteOnly | QIODevice::NewOnly),
                     qPrintable(made.errorString()));
        } else {
            bool created = false;
            // This path really copies, so the content is compared too: it must be the source's and
            // not that of the file already holding the name.
            given = files::copyIntoFolder(source, folder, &created, {});
            QVERIFY(created);
            QFile made(given);
            QVERIFY(made.open(QIODevice::ReadOnly));
            QCOMPARE(made.readAll(), QByteArray("the photograph"));
        }
        const QString givenName = QFileInfo(given).fileName();
        // The ending "-1.jpg" has six characters. What precedes it must be a beginning of the old
        // stem, which fails if a two-byte letter was cut in half.
        QVERIFY2(givenName.endsWith(QStringLiteral("-1.jpg")) &&
                     stem.startsWith(givenName.chopped(6)),
                 qPrintable(givenName));
        // The name should be shortened no more than needed: 242 gives 244, and 254 and 255 give
        // 255. Wide names may fall one byte short, as 249 bytes for the stem hold 124 letters, or
        // 248 bytes.
        const qsizetype most = qMin<qsizetype>(bytes + 2, 255);
        const qsizetype givenBytes = givenName.toUtf8().size();
        QVERIFY2(givenBytes <= most && givenBytes >= most - (wide ? 1 : 0),
                 qPrintable(QString::number(givenBytes)));
    }

    // An import lists each copy by name before a byte of it is written, so
    // that one killed at any moment leaves no copy that no list names.
    void aCopyIsNamedBeforeItIsWritten()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("card/p.jpg"));
        const QString folder = dir.filePath(QStringLiteral("P.assets"));
        QVERIFY(test::writeFile(source, "the photograph"));
        // The plain name is already taken by other content, so the name reported must be the
        // numbered one finally used and not the first one tried.
        QVERIFY(test::writeFile(QDir(folder).filePath(QStringLiteral("p.jpg")), "another"));
        QStringList named;
        // Starts as true so that a callback that is never called fails the test.
        bool writtenWhenNamed = true;
        bool created = false;
        const QString copy =
            files::copyIntoFolder(source, folder, &created, {}, [&](const QString& path) {
                named << path;
                writtenWhenNamed = QFileInfo::exists(path);
            });
        QVERIFY(created);
        // Comparing with a list of one also shows that the callback ran exactly once, with the
        // same path that was returned.
        QCOMPARE(named, QStringList{copy});
        QVERIFY(!writtenWhenNamed);
        // A file reused, being no copy, is not named.
        named.clear();
        // The folder now holds an identical copy from the first call. It is found and returned
        // again, with created set back to false.
        QCOMPARE(files::copyIntoFolder(source, folder, &created, {},
                                       [&](const QString& path) { named << path; }),
                 copy);
        QVERIFY(!created);
        QVERIFY(named.isEmpty());
    }
};

// The class is declared in a .cpp file, so its meta-object code has to be included here, after the
// class; without it the Q_OBJECT class would not link.
BREVO_TEST_GUILESS_MAIN(StorageTest)
#include "tst_storage.moc"
