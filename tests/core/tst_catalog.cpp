/*
 * Tests the catalog store, an SQLite file in a data folder, and the functions that choose, create
 * and migrate the application's folders. The store tests open a CatalogStore on a folder of their
 * own, write through it and read back; some also open the same file with a plain Database to
 * inspect the schema or plant a state. The set-aside tests put something unusable in the folder,
 * open the store, and open a second one to show that the outcome lasts. The folder tests share one
 * home below m_dir and depend on their order: foldersUnderRoot() expects no data folder,
 * foldersWithoutRoot() creates it, and legacyFoldersMove() needs it there and empty.
 */
#include "catalog.h"
#include "paths.h"
#include "skips.h"
#include "testsupport.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimeZone>

#include <limits>

#include <sys/stat.h>

using namespace brevo;

namespace
{
// Reads through a connection of its own, which write-ahead logging allows while a CatalogStore has
// the file open. A failed open or query gives -1, so it cannot pass for a count of 0.
int count(const QString& catalogFile, const QString& sql)
{
    Database db;
    if (!db.open(catalogFile, Database::Journal::Wal).ok) return -1;
    const auto r = db.scalar(sql);
    return r.ok() ? r.value->toInt() : -1;
}

QStringList names(const QList<StoredPrintSize>& list)
{
    QStringList out;
    for (const auto& s : list)
        out.append(s.name);
    return out;
}

// A missing path does not count as an empty folder, hence the isDir() test. Hidden and System are
// added so that a dot file or a special file also makes the folder non-empty.
bool isEmptyFolder(const QString& path)
{
    return QFileInfo(path).isDir() && QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::Hidden | QDir::System);
}
} // namespace

class CatalogTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the folders below the shared m_dir, so that tests and data rows never meet each
    // other's catalogs.
    int m_serial = 0;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Only makes up a path, such as catalog-1/nested on the first call. Neither level exists yet,
    // so open() has to create both, and a test that plants a file there first must call mkpath()
    // itself.
    QString freshFolder() { return path(QStringLiteral("catalog-%1/nested").arg(++m_serial)); }

  private slots:
    void initTestCase()
    {
        // Standard locations point into the temporary folder: no test touches the real home.
        qputenv("HOME", QFile::encodeName(path(QStringLiteral("home"))));
        // On Linux these variables take precedence over HOME, so values inherited from the desktop
        // session would lead out of the temporary folder if only HOME were set.
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("home/data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral("home/cache"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("home/config"))));
        QCoreApplication::setOrganizationName(QString());
        // The application name becomes the last part of the standard data folder, which
        // foldersWithoutRoot() expects to be home/data/Brevolinta.
        QCoreApplication::setApplicationName(QStringLiteral("Brevolinta"));
    }
    // Runs before each test function and each data row, so a test that changes or clears the
    // override does not affect the next one.
    void init() { paths::setRootOverride(path(QStringLiteral("root"))); }

    void openCreatesCurrentSchema()
    {
        const QString folder = freshFolder();
        const QString file = folder + QStringLiteral("/catalog.db");
        {
            CatalogStore store;
            QVERIFY(!store.isOpen());
            const Status s = store.open(folder);
            QVERIFY2(s.ok, qPrintable(s.message));
            QVERIFY(store.isOpen());
            QVERIFY(QFileInfo::exists(file));
            // SQLite removes the log when the last connection closes, so it can only be seen while
            // the store is still open.
            QVERIFY(QFileInfo::exists(file + QStringLiteral("-wal")));
        }
        Database db;
        QVERIFY(db.open(file, Database::Journal::Wal).ok);
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).value->toString(),
                 QStringLiteral("wal"));
        // One row for each migration. A new migration changes this list, the count of 5 below, and
        // the version 6 that newerCatalogIsKeptAsItIsAndAFreshOneUsed() plants as one the program
        // does not know yet.
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT group_concat(version, ',') FROM schema_migrations"))
                .value->toString(),
            QStringLiteral("1,2,3,4,5"));
        // group_concat() joins rows in the order they arrive, so the inner query sorts the names
        // to give a fixed text.
        QCOMPARE(
            db
                .scalar(QStringLiteral(
                    "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE "
                    "type = 'table' ORDER BY name)"))
                .value->toString(),
            QStringLiteral(
                "application_settings,presets,print_profiles,print_sizes,recent_projects,"
                "schema_migrations,templates"));
        // Kept for comparison after the second open. The count alone would also be 5 if the
        // migrations were run again and their rows rewritten; the unchanged times rule that out.
        const QString applied =
            db.scalar(QStringLiteral("SELECT group_concat(applied_at) FROM schema_migrations"))
                .value->toString();
        db.close();

        CatalogStore again;
        QVERIFY(again.open(folder).ok);
        QCOMPARE(count(file, QStringLiteral("SELECT count(*) FROM schema_migrations")), 5);
        Database check;
        QVERIFY(check.open(file, Database::Journal::Wal).ok);
        QCOMPARE(
            check.scalar(QStringLiteral("SELECT group_concat(applied_at) FROM schema_migrations"))
                .value->toString(),
            applied);
    }

    void openRefusals()
    {
        // A plain file where a parent folder is needed makes folder creation fail whatever rights
        // the test runs with, which a write-protected folder would not do for root.
        QVERIFY(test::writeFile(path(QStringLiteral("a-file")), "x"));
        CatalogStore store;
        const QString blocked = path(QStringLiteral("a-file/sub"));
        QCOMPARE(store.open(blocked).message, QStringLiteral("Cannot create %1.").arg(blocked));
        QVERIFY(!store.isOpen());
    }

    // The program starts on the day a newer version is rolled back: the
    // newer catalog is kept for it as it is, under a name that says so.
    void newerCatalogIsKeptAsItIsAndAFreshOneUsed()
    {
        const QString folder = freshFolder();
        const QString file = folder + QStringLiteral("/catalog.db");
        {
            CatalogStore store;
            QVERIFY(store.open(folder).ok);
            // Serves as a mark: a store that still reads "light" later on is using the old
            // catalog, and one that gives the fallback is using a fresh one.
            QVERIFY(store.setSetting(QStringLiteral("theme"), QStringLiteral("light")).ok);
        }
        {
            Database db;
            QVERIFY(db.open(file, Database::Journal::Wal).ok);
            // Version 6 is one above the last migration, which is enough to make the catalog look
            // newer than the program. The connection closes at the end of the block, before the
            // bytes are read.
            QVERIFY(
                db.exec(QStringLiteral("INSERT INTO schema_migrations VALUES (6, 'future', 'x')"))
                    .ok);
        }
        // By now both connections are closed and SQLite has folded the log into the main file, so
        // this one file holds the whole state. Comparing it later shows that the store neither
        // migrated nor wrote to it.
        const QByteArray before = test::readFile(file);
        CatalogStore store;
        const Status opened = store.open(folder);
        QVERIFY2(opened.ok, qPrintable(opened.message));
        QCOMPARE(store.setAsideNewerVersion(), 6);
        const QFileInfo aside(store.setAsidePath());
        QCOMPARE(aside.absolutePath(), QFileInfo(file).absolutePath());
        // The name carries the version and a date and time, as in
        // catalog-newer-v6-20240601-090000.db.
        QVERIFY2(QRegularExpression(QStringLiteral("^catalog-newer-v6-\\d{8}-\\d{6}\\.db$"))
                     .match(aside.fileName())
                     .hasMatch(),
                 qPrintable(aside.fileName()));
        QCOMPARE(test::readFile(aside.filePath()), before);
        QCOMPARE(store.setting(QStringLiteral("theme"), QStringLiteral("dark")),
                 QStringLiteral("dark"));
        // setAsidePath() tells what this store's own open() did, not what has happened in the
        // folder before, so it is empty for a store that found a usable catalog.
        CatalogStore again;
        QVERIFY(again.open(folder).ok);
        QVERIFY(again.setAsidePath().isEmpty());
    }

    void damagedCatalogIsSetAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << QStringLiteral("text");
        QTest::newRow("damaged pages") << QStringLiteral("pages");
        QTest::newRow("a pipe in its place") << QStringLiteral("pipe");
        // From this row on the value is also the suffix of the file that gets replaced: "-shm"
        // stands for catalog.db-shm.
        QTest::newRow("a pipe for its shared memory") << QStringLiteral("-shm");
        QTest::newRow("a folder for its log") << QStringLiteral("-wal");
        QTest::newRow("a link to a device for its journal") << QStringLiteral("-journal");
    }

    void damagedCatalogIsSetAside()
    {
        QFETCH(QString, damage);
        const QString folder = freshFolder();
        const QString file = folder + QStringLiteral("/catalog.db");
        QVERIFY(QDir().mkpath(folder));
        if (damage == QLatin1String("text")) {
            QVERIFY(test::writeFile(file, QByteArray(3000, 'x')));
        } else if (damage == QLatin1String("pages")) {
            {
                CatalogStore store;
                QVERIFY(store.open(folder).ok);
                QVERIFY(store.setSetting(QStringLiteral("theme"), QStringLiteral("light")).ok);
            }
            // The header and the schema page stay; every table below them is noise.
            QByteArray bytes = test::readFile(file);
            // More than 8192 bytes means that at least one whole block of 4096 follows the first
            // one. The noise therefore hits table contents, while the file still starts like a
            // proper database and the damage only shows when the tables are read.
            QVERIFY(bytes.size() > 8192);
            for (qsizetype i = 4096; i < bytes.size(); ++i)
                bytes[i] = char(0x5a);
            QVERIFY(test::writeFile(file, bytes));
        } else if (damage == QLatin1String("pipe")) {
            // Opening a pipe for reading waits until someone writes to it, so a store that simply
            // opened whatever lies at this path could hang here instead of failing.
            QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else {
            {
                CatalogStore store;
                QVERIFY(store.open(folder).ok);
            }
            // The catalog itself stays sound in these rows; only a companion file is unusable. The
            // store above has closed, and SQLite has removed its log and shared memory, so the
            // names are free. The device link is a trap of its own, as reading /dev/zero never
            // comes to an end.
            const QString companion = file + damage;
            if (damage == QLatin1String("-shm"))
                QCOMPARE(mkfifo(QFile::encodeName(companion).constData(), 0600), 0);
            else if (damage == QLatin1String("-wal"))
                QVERIFY(QDir().mkdir(companion));
            else
                QVERIFY(QFile::link(QStringLiteral("/dev/zero"), companion));
        }
        // Taken before the store runs, to compare with the file set aside. The pipe is left out
        // because reading it would block; its row is checked by file type instead.
        const QByteArray damaged =
            damage == QLatin1String("pipe") ? QByteArray() : test::readFile(file);

        CatalogStore store;
        const Status s = store.open(folder);
        QVERIFY2(s.ok, qPrintable(s.message));
        const QFileInfo aside(store.setAsidePath());
        QCOMPARE(aside.absolutePath(), QFileInfo(file).absolutePath());
        QVERIFY2(QRegularExpression(QStringLiteral("^catalog-damaged-\\d{8}-\\d{6}\\.db$"))
                     .match(aside.fileName())
                     .hasMatch(),
                 qPrintable(aside.fileName()));
        // The pipe itself must have been moved, so the entry exists but is no regular file. In the
        // other rows the main file must be unchanged to the byte, even where only a companion was
        // at fault.
        if (damage == QLatin1String("pipe"))
            QVERIFY(aside.exists() && !aside.isFile());
        else
            QCOMPARE(test::readFile(aside.filePath()), damaged);
        // A write followed by a read shows that the replacement is a working catalog and not
        // merely a file that opens.
        QVERIFY(store.setSetting(QStringLiteral("theme"), QStringLiteral("dark")).ok);
        QCOMPARE(store.setting(QStringLiteral("theme"), QString()), QStringLiteral("dark"));

        // The fresh catalog is sound: nothing more is set aside.
        CatalogStore again;
        QVERIFY(again.open(folder).ok);
        QVERIFY(again.setAsidePath().isEmpty());
        // QDir lists pipes and other special files only with the System flag; without it the pipe
        // row would count 0. The single entry shows that the second open set nothing more aside.
        QCOMPARE(QDir(folder)
                     .entryList({QStringLiteral("catalog-damaged-*.db")},
                                QDir::AllEntries | QDir::System)
                     .size(),
                 1);
    }

    // A link that leads nowhere, to a file gone or round in a loop, holds
    // nothing: it goes aside alone and the catalog is kept, or, in the
    // catalog's own place, a fresh catalog starts. A link that leads to a
    // sound catalog, or a linked data folder, is a setup of the user's own.
    void linksAroundTheCatalog_data()
    {
        QTest::addColumn<QString>("layout");
        // The entry that is replaced by a dead link, relative to the folder that really holds the
        // catalog. It is empty in the rows where no dead link is planted and nothing may go aside.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loop");
        // Four names, each with a missing target and with a loop, give eight rows; the four
        // written out below add the linked layouts.
        for (const char* name :
             {"catalog.db", "catalog.db-wal", "catalog.db-shm", "catalog.db-journal"})
            for (const bool loop : {false, true})
                QTest::addRow("%s a link %s", name, loop ? "in a loop" : "to a file gone")
                    << "plain" << QString::fromLatin1(name) << loop;
        QTest::newRow("the catalog a link to a sound one")
            << "linked catalog" << QString() << false;
        QTest::newRow("the log of a linked catalog a link to a file gone")
            << "linked catalog"
            << "real.db-wal" << false;
        QTest::newRow("the data folder a link") << "linked folder" << QString() << false;
        QTest::newRow("the shared memory in a linked data folder a link in a loop")
            << "linked folder"
            << "catalog.db-shm" << true;
    }
    void linksAroundTheCatalog()
    {
        QFETCH(QString, layout);
        QFETCH(QString, name);
        QFETCH(bool, loop);
        const QString folder = freshFolder();
        const QString elsewhere = folder + QStringLiteral("-elsewhere");
        // The folder that holds the real files: the data folder itself in the plain layout,
        // otherwise a sibling of it that the data folder or its catalog links to.
        const QString holder = layout == QLatin1String("plain") ? folder : elsewhere;
        {
            // Made first in every layout, with "light" as the mark of the original catalog. It is
            // closed before any renaming or linking, so no open connection holds on to the old
            // names.
            CatalogStore made;
            QVERIFY(made.open(holder).ok);
            QVERIFY(made.setSetting(QStringLiteral("theme"), QStringLiteral("light")).ok);
        }
        if (layout == QLatin1String("linked catalog")) {
            QVERIFY(QDir().mkpath(folder));
            // The target gets a name that differs from the link's. SQLite names the companion
            // files after the real file, so the log to look for is real.db-wal beside the target
            // and not catalog.db-wal beside the link.
            QVERIFY(QFile::rename(elsewhere + QStringLiteral("/catalog.db"),
                                  elsewhere + QStringLiteral("/real.db")));
            QVERIFY(QFile::link(elsewhere + QStringLiteral("/real.db"),
                                folder + QStringLiteral("/catalog.db")));
        } else if (layout == QLatin1String("linked folder")) {
            // The data folder does not exist yet, so its name is free for the link. Its parent
            // does, because opening the catalog in the sibling folder created it.
            QVERIFY(QFile::link(elsewhere, folder));
        }
        // True only when the dead link takes the place of the catalog itself. The stored setting
        // is then lost and a fresh catalog must start; with a dead companion the old one must live
        // on.
        const bool fresh = name == QLatin1String("catalog.db");
        const QString link = holder + QLatin1Char('/') + name;
        // The shortest loop is a link that points at itself. The other target lies in a folder
        // that does not exist.
        const QString leadsTo = loop ? link : path(QStringLiteral("gone/catalog.db"));
        if (!name.isEmpty()) {
            // Makes room for the link. For catalog.db this deletes the sound catalog made above; a
            // companion is usually absent already, so the result is not checked.
            QFile::remove(link);
            QVERIFY(QFile::link(leadsTo, link));
        }

        CatalogStore store;
        const Status s = store.open(folder);
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(store.setting(QStringLiteral("theme"), QStringLiteral("dark")),
                 fresh ? QStringLiteral("dark") : QStringLiteral("light"));
        if (name.isEmpty()) {
            QVERIFY(store.setAsidePath().isEmpty());
            QVERIFY(store.setAsideLinks().isEmpty());
            QCOMPARE(store.setAsideNotice(), QString());
        } else {
            // The store reports the catalog through setAsidePath() and companions through
            // setAsideLinks(), and the two must not mix. value(0) gives an empty string for an
            // empty list, so a missing report fails a comparison instead of stopping the program.
            const QString aside = fresh ? store.setAsidePath() : store.setAsideLinks().value(0);
            QCOMPARE(store.setAsideLinks().size(), fresh ? 0 : 1);
            // absolutePath() does not resolve links, so with a linked data folder the store has to
            // report the path in the real folder, not the one it was opened with.
            QCOMPARE(QFileInfo(aside).absolutePath(), QFileInfo(link).absolutePath());
            // Splits the name at its last dot: catalog.db-wal gives the stem "catalog" and the
            // suffix "db-wal", so the link is expected as
            // catalog-broken-link-20240601-090000.db-wal.
            const QString stem = QFileInfo(link).completeBaseName();
            QVERIFY2(QRegularExpression(QStringLiteral("^%1-broken-link-\\d{8}-\\d{6}\\.%2$")
                                            .arg(stem, QFileInfo(link).suffix()))
                         .match(QFileInfo(aside).fileName())
                         .hasMatch(),
                     qPrintable(aside));
            // The link itself must have been renamed, with its target untouched. A link from a
            // loop still names its old place, which is no longer itself.
            QVERIFY(QFileInfo(aside).isSymLink());
            QCOMPARE(QFile::symLinkTarget(aside), leadsTo);
            QCOMPARE(store.setAsideNotice(),
                     fresh ? QStringLiteral("The catalog %1 was a link that leads nowhere. It has "
                                            "been set aside as %2; Brevolinta started with a "
                                            "fresh one.")
                                 .arg(folder + QStringLiteral("/catalog.db"), aside)
                           : QStringLiteral("%1 beside the catalog was a link that leads nowhere; "
                                            "it has been set aside as %2. The catalog itself was "
                                            "kept.")
                                 .arg(name, aside));
        }
        QVERIFY(!QFileInfo(link).isSymLink() || QFileInfo(link).isFile());
        QVERIFY(store.setSetting(QStringLiteral("theme"), QStringLiteral("sepia")).ok);

        // What the user set up stays, and nothing more goes aside.
        CatalogStore again;
        QVERIFY(again.open(folder).ok);
        QVERIFY(again.setAsidePath().isEmpty());
        QVERIFY(again.setAsideLinks().isEmpty());
        QCOMPARE(again.setting(QStringLiteral("theme"), QString()), QStringLiteral("sepia"));
        // Setting a link aside must not turn the user's own link into a plain file or folder, so
        // both are checked after the second open as well.
        QCOMPARE(QFileInfo(folder + QStringLiteral("/catalog.db")).isSymLink(),
                 layout == QLatin1String("linked catalog"));
        QCOMPARE(QFileInfo(folder).isSymLink(), layout == QLatin1String("linked folder"));
    }

    void settings()
    {
        CatalogStore store;
        QVERIFY(store.open(freshFolder()).ok);
        QCOMPARE(store.setting(QStringLiteral("theme"), QStringLiteral("dark")),
                 QStringLiteral("dark"));
        // Two writes to the same key: the second must replace the first, not fail or add another
        // row.
        QVERIFY(store.setSetting(QStringLiteral("theme"), QStringLiteral("light")).ok);
        QVERIFY(store.setSetting(QStringLiteral("theme"), QStringLiteral("system")).ok);
        QCOMPARE(store.setting(QStringLiteral("theme"), QStringLiteral("dark")),
                 QStringLiteral("system"));
        QVERIFY(store.setSetting(QStringLiteral("export.suffix"), QString()).ok);
        QCOMPARE(store.setting(QStringLiteral("export.suffix"), QStringLiteral("fallback")),
                 QString(""));
        // Quotes, brackets and braces must come back exactly as stored, since whole JSON texts are
        // kept as settings.
        const QString json = QStringLiteral("[{\"name\":\"Web\",\"options\":{}}]");
        QVERIFY(store.setSetting(QStringLiteral("export.presets"), json).ok);
        QCOMPARE(store.setting(QStringLiteral("export.presets"), QString()), json);
    }

    void recentProjects()
    {
        CatalogStore store;
        QVERIFY(store.open(freshFolder()).ok);
        // The 5 milliseconds are there on purpose: whole records are compared below, so a store
        // that kept only full seconds would fail.
        const auto at = [](int hour) {
            return QDateTime(QDate(2024, 6, 1), QTime(hour, 0, 0, 5), QTimeZone::utc());
        };
        RecentProject a{QStringLiteral("/p/a.brevobook"),
                        QStringLiteral("id-a"),
                        QStringLiteral("A"),
                        at(9),
                        at(8),
                        12,
                        254,
                        203.2,
                        300,
                        QStringLiteral("/p/cover.jpg"),
                        QString()};
        // Compared with the first project, the first time is later (10 against 9) and the second
        // earlier (7 against 8). The expected order b, a therefore shows which of the two times
        // sorts the list, newest first. The zeros and empty texts must survive storage too.
        RecentProject b{QStringLiteral("/p/b.brevobook"),
                        QStringLiteral("id-b"),
                        QStringLiteral("B"),
                        at(10),
                        at(7),
                        0,
                        0,
                        0,
                        0,
                        QString(),
                        QString()};
        QVERIFY(store.upsertRecent(a).ok);
        QVERIFY(store.upsertRecent(b).ok);
        QCOMPARE(*store.recentProjects().value, (QList<RecentProject>{b, a}));

        // Path and id stay the same, so this must update the existing row. The new opening time of
        // 11 is later than the 10 of b, which moves a to the front.
        a.name = QStringLiteral("A renamed");
        a.lastOpenedAt = at(11);
        a.photoCount = 13;
        QVERIFY(store.upsertRecent(a).ok);
        QCOMPARE(*store.recentProjects().value, (QList<RecentProject>{a, b}));

        QVERIFY(store.removeRecent(a.path).ok);
        // Removing a project that is not listed counts as success, so callers need not check
        // first.
        QVERIFY(store.removeRecent(QStringLiteral("/never/listed")).ok);
        QCOMPARE(*store.recentProjects().value, QList<RecentProject>{b});
    }

    void presets()
    {
        CatalogStore store;
        QVERIFY(store.open(freshFolder()).ok);
        QCOMPARE(store.savePreset(QStringLiteral("   "), "{}").status.message,
                 QStringLiteral("A preset needs a name."));

        // The spaces are trimmed, and names are matched without regard to case, so the next save
        // hits this same preset. It keeps the id but takes over the newer spelling and recipe, as
        // the check of list.at(1) shows.
        const auto first = store.savePreset(QStringLiteral(" Portrait "), QByteArray("{\"v\":1}"));
        QVERIFY(first.ok());
        const auto second =
            store.savePreset(QStringLiteral("portrait"), QByteArray("{\"exposure\":1,\"v\":1}"));
        QCOMPARE(*second.value, *first.value);
        QVERIFY(store.savePreset(QStringLiteral("Bright"), QByteArray()).ok());
        QVERIFY(store.savePreset(QStringLiteral("zeta"), QByteArray("{\"v\":1}")).ok());

        const QList<StoredPreset> list = *store.presets().value;
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).name, QStringLiteral("Bright"));
        QVERIFY(list.at(0).recipe.isEmpty());
        QCOMPARE(list.at(1), (StoredPreset{*first.value, QStringLiteral("portrait"),
                                           "{\"exposure\":1,\"v\":1}"}));
        QCOMPARE(list.at(2).name, QStringLiteral("zeta"));

        QVERIFY(store.deletePreset(*first.value).ok);
        QVERIFY(store.deletePreset(QStringLiteral("no such id")).ok);
        QCOMPARE(store.presets().value->size(), 2);
    }

    void templates()
    {
        CatalogStore store;
        QVERIFY(store.open(freshFolder()).ok);
        const QString refusal = QStringLiteral("A template needs an id, a name and contents.");
        // Each of the three calls breaks one condition: contents, id, then name. A single space as
        // id or name shows that blank text counts as missing.
        QCOMPARE(
            store.saveTemplate(QStringLiteral("t"), QStringLiteral("T"), QString(), QByteArray())
                .message,
            refusal);
        QCOMPARE(
            store.saveTemplate(QStringLiteral(" "), QStringLiteral("T"), QString(), "{}").message,
            refusal);
        QCOMPARE(
            store.saveTemplate(QStringLiteral("t"), QStringLiteral(" "), QString(), "{}").message,
            refusal);

        // "Grid" and "grid" count as equal names, so only creation time can separate them.
        // "Collage" is saved last yet listed first, which shows that the name decides before the
        // time.
        QVERIFY(store
                    .saveTemplate(QStringLiteral("older"), QStringLiteral("Grid"), QString(),
                                  "{\"a\":1}")
                    .ok);
        // Equal names are ordered by creation time, so the second must come later.
        const QDateTime saved = QDateTime::currentDateTimeUtc();
        // Two saves within the same clock tick would get equal times and leave the order open, so
        // the test waits for the clock to move on.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTimeUtc() > saved, test::kWaitMs);
        QVERIFY(store
                    .saveTemplate(QStringLiteral("newer"), QStringLiteral("grid"),
                                  QStringLiteral("Travel"), "{\"b\":2}")
                    .ok);
        QVERIFY(store
                    .saveTemplate(QStringLiteral("first"), QStringLiteral("Collage"), QString(),
                                  "{\"c\":3}")
                    .ok);
        QCOMPARE(*store.templates().value,
                 (QList<StoredTemplate>{{QStringLiteral("first"), "{\"c\":3}"},
                                        {QStringLiteral("older"), "{\"a\":1}"},
                                        {QStringLiteral("newer"), "{\"b\":2}"}}));

        // Saving an id again replaces it and keeps its place among equal names.
        QVERIFY(store
                    .saveTemplate(QStringLiteral("older"), QStringLiteral("Grid"), QString(),
                                  "{\"a\":9}")
                    .ok);
        // Place 1 lies between "first" and "newer". Had the replacement taken a new creation time,
        // it would have moved behind "newer" to place 2.
        QCOMPARE(store.templates().value->at(1),
                 (StoredTemplate{QStringLiteral("older"), "{\"a\":9}"}));
        QVERIFY(store.deleteTemplate(QStringLiteral("older")).ok);
        QCOMPARE(store.templates().value->size(), 2);
    }

    void printSizes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("message");
        const QString dims = QStringLiteral("A size needs a name and positive dimensions.");
        // Every ordered comparison with NaN is false, so a test such as "height <= 0" would let it
        // through. This row makes sure that the check also refuses values that are not numbers.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("zero width") << "s"
                                    << "Square" << 0.0 << 200.0 << dims;
        QTest::newRow("NaN height") << "s"
                                    << "Square" << 200.0 << nan << dims;
        QTest::newRow("blank name") << "s"
                                    << "  " << 200.0 << 200.0 << dims;
        QTest::newRow("blank id") << " "
                                  << "Square" << 200.0 << 200.0 << dims;
        // Trimmed and compared without case, " a4 " equals the "A4" stored under another id. The
        // message quotes the name as typed, without the spaces.
        QTest::newRow("name of another size")
            << "s"
            << " a4 " << 200.0 << 200.0 << "You already have a size named \"a4\".";
        // The same id may keep its name: the search for duplicates must leave out the size being
        // saved. The height of 297.5 differs from the stored 297, so the row also shows that the
        // change arrives.
        QTest::newRow("own name again") << "a4"
                                        << "A4" << 210.0 << 297.5 << "";
        QTest::newRow("new size") << "s"
                                  << " Square " << 200.0 << 200.0 << "";
    }
    void printSizes()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, message);
        CatalogStore store;
        QVERIFY(store.open(freshFolder()).ok);
        QVERIFY(store.savePrintSize({QStringLiteral("a4"), QStringLiteral("A4"), 210, 297}).ok);
        QCOMPARE(store.savePrintSize({id, name, width, height}).message, message);
        const QList<StoredPrintSize> list = *store.printSizes().value;
        if (!message.isEmpty()) {
            // A refused save must leave the table as it was, so the whole list is compared with
            // the one size stored before.
            QCOMPARE(list, (QList<StoredPrintSize>{
                               {QStringLiteral("a4"), QStringLiteral("A4"), 210, 297}}));
            return;
        }
        // contains() is used because the length differs: saving under "a4" leaves one size, while
        // the new id makes it two.
        QVERIFY(list.contains(StoredPrintSize{id, name.trimmed(), width, height}));
        QVERIFY(store.deletePrintSize(QStringLiteral("missing")).ok);
    }

    void printSizesOrderAndDelete()
    {
        CatalogStore store;
        QVERIFY(store.open(freshFolder()).ok);
        for (const char* n : {"b", "C", "a"})
            QVERIFY(
                store.savePrintSize({QString::fromLatin1(n), QString::fromLatin1(n), 10, 10}).ok);
        // Plain character order would put the capital "C" first; the expected a, b, C shows that
        // case is ignored in sorting.
        QCOMPARE(names(*store.printSizes().value), (QStringList{"a", "b", "C"}));
        QVERIFY(store.deletePrintSize(QStringLiteral("b")).ok);
        QCOMPARE(names(*store.printSizes().value), (QStringList{"a", "C"}));
    }

    void printProfiles()
    {
        CatalogStore store;
        QVERIFY(store.open(freshFolder()).ok);
        const StoredPrintProfile lab{
            QStringLiteral("lab"), QStringLiteral("Lab"), 300, 3, 5, 10, 200, 150};
        QVERIFY(store.savePrintProfile(lab).ok);
        QCOMPARE(*store.printProfiles().value, QList<StoredPrintProfile>{lab});

        StoredPrintProfile other{
            QStringLiteral("other"), QStringLiteral(" LAB "), 300, 3, 5, 10, 200, 150};
        QCOMPARE(store.savePrintProfile(other).message,
                 QStringLiteral("You already have a profile named \"LAB\"."));
        other.name = QStringLiteral("  ");
        QCOMPARE(store.savePrintProfile(other).message, QStringLiteral("A profile needs a name."));
        other.name = QStringLiteral("Fine art");
        // This limit is kept by the table itself, so the message is SQLite's own text instead of a
        // sentence from the store. Only a part of it is compared, as the rest names the
        // constraint.
        other.dpi = 1500;
        const Status tooFine = store.savePrintProfile(other);
        QVERIFY(!tooFine.ok);
        QVERIFY2(tooFine.message.contains(QStringLiteral("CHECK constraint failed")),
                 qPrintable(tooFine.message));
        // Taken down from 1500 first, so that the refusal below no longer comes from that value.
        other.dpi = 1200;
        other.bleedMm = -1;
        QVERIFY(!store.savePrintProfile(other).ok);
        // None of the four refused saves may have left a row behind; only the first profile is
        // there.
        QCOMPARE(store.printProfiles().value->size(), 1);

        // Same id, with a name that differs only in case: the profile must not clash with itself,
        // and the row is replaced as a whole.
        StoredPrintProfile renamed = lab;
        renamed.name = QStringLiteral("lab");
        renamed.dpi = 72;
        QVERIFY(store.savePrintProfile(renamed).ok);
        QCOMPARE(*store.printProfiles().value, QList<StoredPrintProfile>{renamed});
        QVERIFY(store.deletePrintProfile(QStringLiteral("missing")).ok);
        QVERIFY(store.deletePrintProfile(lab.id).ok);
        QVERIFY(store.printProfiles().value->isEmpty());
    }

    // Application folders

    void foldersUnderRoot()
    {
        const QString root = path(QStringLiteral("profile"));
        paths::setRootOverride(root);
        QCOMPARE(paths::defaultProjectsDir(), root + QStringLiteral("/Projects"));
        // defaultProjectsDir() only names the folder and must not create it, whereas backupsDir()
        // and cacheDir() create theirs when asked.
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/Projects")));
        QCOMPARE(paths::backupsDir(), root + QStringLiteral("/AppData/Backups"));
        QVERIFY(QFileInfo(root + QStringLiteral("/AppData/Backups")).isDir());
        QCOMPARE(paths::appDataDir(), root + QStringLiteral("/AppData"));
        QCOMPARE(paths::cacheDir(), root + QStringLiteral("/Cache"));
        QVERIFY(QFileInfo(root + QStringLiteral("/Cache")).isDir());
        // With an override in force the standard locations must stay untouched. This holds only as
        // long as no earlier test has resolved them, so foldersWithoutRoot() has to come later.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("home/data"))));
    }

    void foldersWithoutRoot()
    {
        paths::setRootOverride(QString());
        QCOMPARE(paths::defaultProjectsDir(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                     QStringLiteral("/Brevolinta"));
        // Confirms that the documents folder really lies in the temporary home; the comparison
        // above would also hold for the user's own.
        QVERIFY(paths::defaultProjectsDir().startsWith(path(QStringLiteral("home/"))));
        QVERIFY(!QFileInfo::exists(paths::defaultProjectsDir()));
        QCOMPARE(paths::appDataDir(), path(QStringLiteral("home/data/Brevolinta")));
        // appDataDir() creates the folder it names. It stays behind empty, and legacyFoldersMove()
        // builds on that.
        QVERIFY(QFileInfo(paths::appDataDir()).isDir());
    }

    void migrateDirectory_data()
    {
        // The rows spell out one rule: the move happens only if the source is a folder and the
        // target is missing or an empty folder. Anything in the target, even a hidden folder,
        // stops it, so nothing is merged or overwritten.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("moved");
        // Entries ending in "/" are folders; others are files.
        QTest::newRow("missing source") << QStringList{} << "old/data"
                                        << "new/data" << false;
        QTest::newRow("source is a file") << QStringList{"old/data"} << "old/data"
                                          << "new/data" << false;
        QTest::newRow("onto a file") << QStringList{"old/data/a", "new/data"} << "old/data"
                                     << "new/data" << false;
        QTest::newRow("onto a folder with a file")
            << QStringList{"old/data/a", "new/data/b"} << "old/data"
            << "new/data" << false;
        QTest::newRow("onto a folder with a hidden file")
            << QStringList{"old/data/a", "new/data/.h"} << "old/data"
            << "new/data" << false;
        QTest::newRow("onto a folder with a hidden folder")
            << QStringList{"old/data/a", "new/data/.h/"} << "old/data"
            << "new/data" << false;
        QTest::newRow("onto an empty folder")
            << QStringList{"old/data/a", "new/data/"} << "old/data"
            << "new/data" << true;
        QTest::newRow("into missing parents")
            << QStringList{"old/data/.hidden", "old/data/sub/b"} << "old/data"
            << "new/deep/er/data" << true;
        QTest::newRow("parent keeps other data")
            << QStringList{"old/data/a", "old/other"} << "old/data"
            << "new/data" << true;
    }
    void migrateDirectory()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, moved);
        QTemporaryDir dir;
        const auto at = [&](const QString& p) { return dir.filePath(p); };
        for (const QString& entry : before) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(at(entry)));
            else
                QVERIFY(test::writeFile(at(entry), entry.toUtf8()));
        }
        QCOMPARE(paths::migrateDirectory(at(from), at(to)), moved);
        if (!moved) {
            // A refused move must leave both sides alone, so every entry made above has to be
            // there still.
            for (const QString& entry : before)
                QVERIFY2(QFileInfo::exists(at(entry)), qPrintable(entry));
            return;
        }
        QVERIFY(!QFileInfo::exists(at(from)));
        for (const QString& entry : before) {
            if (entry.startsWith(from + QLatin1Char('/'))) {
                // With from "old/data" and to "new/deep/er/data", mid(8) of "old/data/sub/b" is
                // "/sub/b", which gives "new/deep/er/data/sub/b". Entries outside the source are
                // skipped by the test for the prefix and slash.
                const QString target = to + entry.mid(from.size());
                QCOMPARE(test::readFile(at(target)), entry.toUtf8());
            }
        }
        // A parent left empty by the move is removed with it, but one that still holds something
        // else must stay.
        const bool parentHadMore = before.contains(QStringLiteral("old/other"));
        QCOMPARE(QFileInfo::exists(at(QStringLiteral("old"))), parentHadMore);
    }

    void legacyFoldersMove()
    {
        const QString data = path(QStringLiteral("home/data"));
        const QString cache = path(QStringLiteral("home/cache"));
        QVERIFY(test::writeFile(data + QStringLiteral("/BREVO/Brevolinta/catalog.db"), "catalog"));
        QVERIFY(
            test::writeFile(cache + QStringLiteral("/BREVO/Brevolinta/thumbnails/t.jpg"), "thumb"));
        // appDataDir made the current folder earlier; an empty one gives way.
        QVERIFY(isEmptyFolder(data + QStringLiteral("/Brevolinta")));

        // A throwaway profile never moves the user's data.
        paths::migrateLegacyLocations();
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/BREVO/Brevolinta/catalog.db")));
        QVERIFY(QFileInfo::exists(cache + QStringLiteral("/BREVO/Brevolinta/thumbnails/t.jpg")));

        // Clearing the override that init() has set makes this a normal profile; the same call
        // that did nothing before must now move both folders.
        paths::setRootOverride(QString());
        paths::migrateLegacyLocations();
        QCOMPARE(test::readFile(data + QStringLiteral("/Brevolinta/catalog.db")),
                 QByteArray("catalog"));
        QCOMPARE(test::readFile(cache + QStringLiteral("/Brevolinta/thumbnails/t.jpg")),
                 QByteArray("thumb"));
        // The outer folder held nothing else, so it must disappear once its contents have moved.
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/BREVO")));
        QVERIFY(!QFileInfo::exists(cache + QStringLiteral("/BREVO")));
        QVERIFY(!isEmptyFolder(data + QStringLiteral("/Brevolinta")));
    }

    void revealMissingPath()
    {
        // A path below a missing folder and an empty path must both be answered with false.
        QVERIFY(!paths::revealInFinder(path(QStringLiteral("no/such/file.jpg"))));
        QVERIFY(!paths::revealInFinder(QString()));
    }
};

BREVO_TEST_GUILESS_MAIN(CatalogTest)
#include "tst_catalog.moc"
