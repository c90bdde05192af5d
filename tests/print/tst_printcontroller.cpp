#include "albumdocument.h"
#include "albumops.h"
#include "catalog.h"
#include "documentdoor.h"
#include "photoload.h"
#include "preflight.h"
#include "printcontroller.h"
#include "printdesktop.h"
#include "projectrig.h"
#include "projectsession.h"
#include "skips.h"
#include "testsupport.h"
#include "verdictservice.h"
#include "waitlimit.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QRectF>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTime>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>


using namespace brevo;

namespace
{

// The designer's door on its document: the album's own document, with a
// working copy that may hold a change typed and not stored yet, which it
// stores before any change is built from it.
class FakeAlbums : public DocumentDoor
{
  public:
    const Album& album() const override { return document.album(); }
    // Ignores the album it is asked about and gives back what the test put in the map.
    AlbumAssetMap assetsFor(const Album&) const override { return assets; }
    int currentSpread() const override { return current; }
    // Hands over the document's own album to build a change on. Starting from here keeps typed
    // text that a copy taken earlier would lack.
    const Album& beginChange() override { return document.beginChange(); }
    Status change(const Album& album, const QString& label) override
    {
        return document.change(album, label);
    }
    // Counts the requests to look at the files, so tests can tell one look from several.
    void lookAtChangedFiles() override { ++looked; }
    // Text typed into the first layer of the spread, as the inspector leaves it.
    void type(int spread, const QString& text)
    {
        // The spread must exist and hold at least one layer. The id is copied into the list before
        // the call is made, so this reference is no longer needed once the document changes.
        const AlbumSpread& typedInto = document.album().spreads.at(spread);
        document.type(spread, {typedInto.layers.first().id}, QStringLiteral("Typed"),
                      QStringLiteral("text"), [&text](AlbumLayer& l) { l.text = text; }, {});
    }

    AlbumDocument document;
    AlbumAssetMap assets;
    int current = 0;
    int looked = 0;
};

// Notes the paths it is given and opens nothing. Its reveal answers true for a path that exists,
// so the controller can be told that a file is gone.
class FakeDesktop : public PrintDesktop
{
  public:
    bool reveal(const QString& path) override
    {
        revealed << path;
        return QFileInfo::exists(path);
    }
    void open(const QString& path) override { opened << path; }
    QStringList revealed;
    QStringList opened;
};

// The controller is declared after the catalogue, the door and the desktop, whose addresses it is
// given, so it is destroyed before them. The session belongs to the base and outlives them all.
struct Rig : test::ProjectRig {
    CatalogStore catalog;
    FakeAlbums albums;
    FakeDesktop desktop;
    PrintController print;
    // One entry in each list per notice: errors.last() tells whether messages.last() was said as
    // an error.
    QStringList messages;
    QList<bool> errors;

    Rig() : ProjectRig(QStringLiteral("P"))
    {
        // The catalogue lies in the rig's own folder, so sizes and profiles saved by one test are
        // not seen by another.
        catalog.open(dir.filePath(QStringLiteral("catalog")));
        print.initialize(&catalog);
        print.setDesktop(&desktop);
        QObject::connect(&print, &PrintController::notify, &print,
                         [this](const QString& text, bool isError) {
                             messages << text;
                             errors << isError;
                         });
        // The album has to exist before the document is given the session and follows it.
        session->ensureAlbum();
        albums.document.setSession(session.get());
        // The working copy follows the project, as the designer's does.
        QObject::connect(session.get(), &ProjectSession::albumChanged, &print,
                         [this] { albums.document.follow(); });
        // Done once by hand, because the signal connected above tells of later changes only and
        // the album was made before that.
        albums.document.follow();
        print.setContext(session.get(), &albums);
    }

    // The project's album as 12 single 254 mm pages: sheets of 3071 px with the bleed.
    void album(int spreads = 12)
    {
        // Starts from the stored album, so the id stays the same and the project sees a change to
        // its album, not a new document. A page of 254 mm is 10 in, which is 3000 px at 300 dpi.
        // With 3 mm of bleed on both sides it is 260 mm, or 3070.9 px, rounded to 3071.
        Album a = session->album();
        a.name = QStringLiteral("Summer");
        a.pageWidthMm = 254;
        a.pageHeightMm = 254;
        a.spread = false;
        a.dpi = 300;
        a.spreads.clear();
        for (int i = 0; i < spreads; ++i)
            a.spreads.append(albumops::makeSpread());
        // Goes through the door and not straight to the session, so the change becomes an undo
        // step as in the designer.
        albums.change(a, QStringLiteral("Test"));
    }

    bool exportAndWait(const QVariantMap& options)
    {
        // The spy is made before the export starts, so the signal cannot come unseen.
        QSignalSpy ended(&print, &PrintController::historyChanged);
        print.exportAlbum(options);
        // An export that was refused fails here at once, since the later parts are not reached;
        // otherwise the wait would run its full two minutes.
        return print.exporting() && ended.wait(120000) && !print.exporting();
    }

    QVariantMap firstRecord() const
    {
        // The history is asked for anew on each call, so a file removed between two calls shows as
        // missing in the second. With no record the map is empty and its values read as empty too.
        const QVariantList history = print.history();
        return history.isEmpty() ? QVariantMap() : history.first().toMap();
    }
};

} // namespace

// Each test builds its own Rig, so project, catalogue and notices start fresh. The verdict service
// is shared by the whole process, which is why the test that changes its judge puts it back.
class TstPrintController : public QObject
{
    Q_OBJECT

  private slots:
    void userSizesAndProfiles()
    {
        Rig rig;
        // The sides are given as 300 by 200 but listed as 200 wide and 300 high: the shorter one
        // is kept as the width. The new size stands last in the list.
        const QString size = rig.print.saveSize(QStringLiteral("  x "), 300, 200);
        QVERIFY(!size.isEmpty());
        const QVariantMap listed = rig.print.sizes().last().toMap();
        QCOMPARE(listed.value("id").toString(), size);
        QCOMPARE(listed.value("widthMm").toDouble(), 200.0);
        QCOMPARE(listed.value("heightMm").toDouble(), 300.0);
        QCOMPARE(listed.value("group").toString(), QStringLiteral("My sizes"));
        QCOMPARE(listed.value("unit").toString(), QStringLiteral("mm"));
        // A built-in size keeps its own unit and direction, in contrast to the user's size, which
        // is listed in millimetres.
        for (const QVariant& entry : rig.print.sizes())
            if (entry.toMap().value("id") == QLatin1String("album-30x20")) {
                QCOMPARE(entry.toMap().value("unit").toString(), QStringLiteral("cm"));
                QVERIFY(entry.toMap().value("landscape").toBool());
            }

        // Saving a profile also selects it and writes the choice to the catalogue, as the next
        // checks show.
        const QString profile = rig.print.saveProfile(QStringLiteral("Lab"), 300, 3, 6, 10, 240, 150);
        QVERIFY(!profile.isEmpty());
        QCOMPARE(rig.print.profileId(), profile);
        QCOMPARE(rig.catalog.setting(QStringLiteral("print.profile"), {}), profile);
        // A second controller on the same catalogue stands for the next start of the program: it
        // has to find both the choice and the saved profile.
        PrintController again;
        again.initialize(&rig.catalog);
        QCOMPARE(again.profileId(), profile);
        QCOMPARE(again.profile().name, QStringLiteral("Lab"));

        // The profile being deleted is the selected one, so the choice must fall back to
        // "standard" and not point at something that is gone.
        QVERIFY(rig.print.deleteProfile(profile));
        QCOMPARE(rig.print.profileId(), QStringLiteral("standard"));
        QVERIFY(rig.print.deleteSize(size));
        // Built-in sizes cannot be deleted; the refusal comes both as false and as a notice.
        QVERIFY(!rig.print.deleteSize(QStringLiteral("a4")));
        QCOMPARE(rig.messages.last(), QStringLiteral("Only your own sizes can be deleted."));
    }

    void albumCommandsNeedTheAlbum()
    {
        Rig rig;
        // The project still has its album, but a carousel is the active document. Size, profile
        // and export must each refuse, with their own words, and not act on the album behind it.
        Album carousel;
        carousel.id = newId();
        carousel.kind = QStringLiteral("carousel");
        QVERIFY(!rig.session->addDocument(carousel, QStringLiteral("Add")).isEmpty());
        QVERIFY(rig.session->activateDocument(carousel.id));
        QVERIFY(!rig.print.applySize(QStringLiteral("a4"), false, false));
        QCOMPARE(rig.messages.last(), QStringLiteral("Open the album to change its size."));
        QVERIFY(!rig.print.applyProfile(QStringLiteral("standard")));
        QCOMPARE(rig.messages.last(), QStringLiteral("Open the album to apply a profile."));
        rig.print.exportAlbum({{"folder", rig.dir.path()}});
        QCOMPARE(rig.messages.last(), QStringLiteral("Open the album to export it."));
        QVERIFY(!rig.print.exporting());
    }

    // A size, a profile or an export is made through the album's document:
    // what the designer holds and has not stored yet is stored first, as a
    // step of its own, and the change is made on it.
    void sizeProfileAndExportKeepWhatTheDesignerHolds_data()
    {
        // The second column is the label expected on top of the undo stack. An export changes
        // nothing in the album, so the typed text is the last step there.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("step");
        QTest::newRow("size") << "size" << "Album Size";
        QTest::newRow("profile") << "profile" << "Print Profile";
        QTest::newRow("export") << "export" << "Typed";
    }

    void sizeProfileAndExportKeepWhatTheDesignerHolds()
    {
        QFETCH(QString, command);
        QFETCH(QString, step);
        Rig rig;
        rig.album(2);
        // Puts a text layer on the second spread, which the typing below needs as its target.
        Album words = rig.albums.beginChange();
        words.spreads[1].layers.append(
            albumops::makeText(QRectF(10, 10, 80, 20), QStringLiteral("Words")));
        QVERIFY(rig.albums.change(words, QStringLiteral("Words")).ok);
        // Taken after the setup and before the typing, so that only the steps made by the command
        // are counted.
        const int steps = rig.session->undoStack().count();
        rig.albums.type(1, QStringLiteral("Typed words"));
        if (command == u"size") {
            QVERIFY(rig.print.applySize(rig.print.allSizes().first().id, false, false));
        } else if (command == u"profile") {
            QVERIFY(rig.print.applyProfile(rig.print.allProfiles().last().id));
        } else {
            rig.print.exportAlbum({{"folder", rig.dir.path()}});
            // The export asks the designer once to look at files changed on disk.
            QCOMPARE(rig.albums.looked, 1);
            QTRY_VERIFY_WITH_TIMEOUT(!rig.print.exporting(), test::kWaitMs);
        }
        // Read from the session and not from the working copy, where the typed words would stand
        // even if they had never been stored.
        QCOMPARE(rig.session->album().spreads.at(1).layers.first().text,
                 QStringLiteral("Typed words"));
        QCOMPARE(rig.session->undoStack().undoLabel(), step);
        // Size and profile add two steps, the typed words and then their own change; an export
        // adds the first alone. One step for both would let a single undo take back the typing
        // along with the size.
        QCOMPARE(rig.session->undoStack().count(), steps + (command == u"export" ? 1 : 2));
    }

    void aChangeEmptiesTheFindingsAndTheirCounts()
    {
        Rig rig;
        rig.album(2);
        AlbumSpread spread = rig.session->album().spreads.first();
        // A frame without a photograph is enough to give a finding.
        spread.layers.append(albumops::makeFrame(QRectF(10, 10, 50, 50)));
        Album a = rig.session->album();
        a.spreads[0] = spread;
        rig.albums.change(a, QStringLiteral("Frame"));
        rig.print.refreshIssues();
        // Makes sure there is something to empty; without it the checks below would also pass on a
        // list that was never filled.
        QVERIFY(rig.print.errorCount() + rig.print.warningCount() + rig.print.noteCount() > 0);
        // A new name affects no finding, yet it empties the list as well: findings belong to the
        // album as it was checked, and a new check has to be asked for.
        a.name = QStringLiteral("Changed");
        rig.albums.change(a, QStringLiteral("Name"));
        QVERIFY(rig.print.issues().isEmpty());
        QCOMPARE(rig.print.errorCount() + rig.print.warningCount() + rig.print.noteCount(), 0);
    }

    // The dialog's check reads no photograph's data on the interface's
    // thread: files not judged yet are counted as being checked, and their
    // findings come as they are judged; a file judged once is known at once.
    void findingsOfFilesComeAsTheyAreJudged()
    {
        Rig rig;
        rig.album(1);
        const QString sound = test::writeSoundPhoto(rig.dir.path(), QStringLiteral("sound.jpg"));
        const QString damaged =
            test::writeUnreadablePhoto(rig.dir.path(), QStringLiteral("zeroed-data"));
        QVERIFY(!sound.isEmpty() && !damaged.isEmpty());
        Album a = rig.session->album();
        // Stacked at 10 and 130 mm with a height of 110, so the frames do not overlap. The pixel
        // size is written into the record, so the resolution can be judged before either file has
        // been read.
        for (const QString& file : {sound, damaged}) {
            // Both enlarged: 640 pixels over 200 mm is 81 dpi.
            AlbumLayer frame = albumops::makeFrame(QRectF(10, file == sound ? 10 : 130, 200, 110));
            frame.asset = QFileInfo(file).fileName();
            a.spreads[0].layers.append(frame);
            rig.albums.assets.insert(frame.asset, {file, frame.asset, {}, 0, QSize(640, 480)});
        }
        rig.albums.change(a, QStringLiteral("Frames"));
        // Reads the controller's list afresh on each call, so the same line can be used before and
        // after the verdicts.
        const auto found = [&rig](QStringView code) {
            QStringList messages;
            for (const QVariant& issue : rig.print.issues())
                if (issue.toMap().value(QStringLiteral("code")).toString() == code)
                    messages << issue.toMap().value(QStringLiteral("message")).toString();
            return messages;
        };
        // No event loop runs between this call and the three checks after it, so they see the
        // state before any verdict has been taken in.
        rig.print.refreshIssues();
        QCOMPARE(rig.print.checkingFiles(), 2);
        QVERIFY(found(u"unreadable-file").isEmpty());
        // What the records tell needs no verdict: it is there at once.
        QCOMPARE(found(u"low-dpi").size(), 2);
        // Waiting here runs the event loop, which lets the verdicts in.
        QTRY_COMPARE_WITH_TIMEOUT(rig.print.checkingFiles(), 0, test::kWaitMs);
        QCOMPARE(found(u"unreadable-file").size(), 1);
        QVERIFY(found(u"unreadable-file").first().contains(u"zeroed-data.jpg"));
        // Down from two to one: once a file is known to be unreadable, its resolution finding
        // gives way to that error.
        QCOMPARE(found(u"low-dpi").size(), 1);
        QVERIFY(found(u"low-dpi").first().contains(u"sound.jpg"));
        // Checked again with nothing to wait for: the count is 0 at once because both verdicts are
        // remembered.
        rig.print.refreshIssues();
        QCOMPARE(rig.print.checkingFiles(), 0);
        QCOMPARE(found(u"unreadable-file").size(), 1);
    }

    // Each batch of verdicts makes again the findings of the files it judged
    // alone, in their places among the others: the album's files are not
    // looked at again, and the list is the one a whole check gives then.
    void aBatchOfVerdictsChangesOnlyTheFindingsOfItsFiles_data()
    {
        // How many of the three files are let through at a time: with 1 the loop below runs three
        // times, with 3 just once.
        QTest::addColumn<int>("perBatch");
        QTest::newRow("a file a batch") << 1;
        QTest::newRow("every file at once") << 3;
    }
    void aBatchOfVerdictsChangesOnlyTheFindingsOfItsFiles()
    {
        QFETCH(int, perBatch);
        Rig rig;
        rig.album(2);
        const QStringList files{
            test::writeSoundPhoto(rig.dir.path(), QStringLiteral("first.jpg")),
            test::writeUnreadablePhoto(rig.dir.path(), QStringLiteral("zeroed-data")),
            test::writeSoundPhoto(rig.dir.path(), QStringLiteral("second.jpg"))};
        // An empty path would mean that a photograph could not be written.
        QVERIFY(!files.contains(QString()));
        Album a = rig.session->album();
        a.bleedMm = 3;
        // Each frame near the trim and enlarged, the first file placed twice:
        // findings of other kinds stand between the photographs'.
        for (int i = 0; i < 4; ++i) {
            // The left side is 1 mm from the trim, which gives an edge finding for each frame.
            // Frames 0 and 2 go to the first spread, 1 and 3 to the second, and files.at(i % 3)
            // gives frame 3 the first file again.
            AlbumLayer frame = albumops::makeFrame(QRectF(1, 10 + 60 * i, 200, 50));
            const QString& file = files.at(i % 3);
            frame.asset = QFileInfo(file).fileName();
            a.spreads[i % 2].layers.append(frame);
            rig.albums.assets.insert(frame.asset, {file, frame.asset, {}, 0, QSize(640, 480)});
        }
        rig.albums.change(a, QStringLiteral("Frames"));
        // Starts at zero, so the judge waits and no verdict can come until the test releases one.
        QSemaphore gate;
        // Replaces the judge of the shared service for this test. After its wait it still does the
        // real check, so the verdicts are true ones.
        VerdictService::shared()->setJudge([&gate](const QString& path) {
            gate.acquire();
            photo::checkFile(path);
        });
        // A failed check leaves the slot early, so the clean-up is tied to the scope. The three
        // releases wake any judge still waiting, and the normal judge is put back. It is declared
        // after the gate and therefore runs before the gate is destroyed.
        const auto held = qScopeGuard([&gate] {
            gate.release(3);
            VerdictService::shared()->setJudge({});
        });
        // The code stands in front of the message, so that two findings with like words but
        // different codes are not taken for the same.
        const auto shown = [&rig] {
            QStringList lines;
            for (const QVariant& issue : rig.print.issues())
                lines << issue.toMap().value(QStringLiteral("code")).toString() + u' ' +
                             issue.toMap().value(QStringLiteral("message")).toString();
            return lines;
        };
        // The measure for the controller's list: a full preflight run with the verdicts the
        // service has at that moment. It also counts what is still unjudged.
        const auto whole = [&rig](int* unjudged) {
            QStringList lines;
            for (const PreflightIssue& issue : preflight::run(
                     rig.session->album(), rig.albums.assets, rig.print.profile(), {},
                     [](const QString& path) { return VerdictService::shared()->check(path); },
                     unjudged))
                lines << issue.code + u' ' + issue.message;
            return lines;
        };
        rig.print.refreshIssues();
        // Four and not three: the count goes by placed photographs, and the first file is placed
        // twice.
        QCOMPARE(rig.print.checkingFiles(), 4);
        QCOMPARE(rig.albums.looked, 1);
        int unjudged = 0;
        // Before any verdict the list already has to match a full run, in order as well as in
        // content.
        QCOMPARE(shown(), whole(&unjudged));
        for (int left = 3; left > 0; left -= perBatch) {
            // One file let through is the one verdict that can come.
            const int before = rig.print.checkingFiles();
            gate.release(perBatch);
            // Which file is judged first is not fixed, and the one placed twice lowers the count
            // by two. So the wait is for any drop, not for a certain number; when all are released
            // together it is for zero.
            if (perBatch == 1)
                QTRY_VERIFY_WITH_TIMEOUT(rig.print.checkingFiles() < before, test::kWaitMs);
            else
                QTRY_COMPARE_WITH_TIMEOUT(rig.print.checkingFiles(), 0, test::kWaitMs);
            const QStringList arrived = shown();
            // Compared after each batch, so a finding put in the wrong place shows at the step
            // where it happened and not only at the end.
            QCOMPARE(arrived, whole(&unjudged));
            QCOMPARE(rig.print.checkingFiles(), unjudged);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.print.checkingFiles(), 0, test::kWaitMs);
        QCOMPARE(shown(), whole(&unjudged));
        // Still the one look from the first check: taking in verdicts must not send the designer
        // back to the files.
        QCOMPARE(rig.albums.looked, 1);
        // The error count has to be kept right as findings are replaced. Both codes are errors
        // here, and the space after each keeps a longer code with the same beginning from
        // matching.
        int errors = 0;
        for (const QString& line : shown())
            errors += line.startsWith(u"unreadable-file ") || line.startsWith(u"low-dpi ");
        QCOMPARE(rig.print.errorCount(), errors);
        QVERIFY(shown().join(u'\n').contains(u"the file for zeroed-data.jpg cannot be read"));
    }

    void exportsAndRecords()
    {
        Rig rig;
        rig.album();
        const QString folder = rig.dir.filePath(QStringLiteral("out"));
        QSignalSpy changed(&rig.print, &PrintController::exportChanged);
        // The folder is given as a file URL, the form a folder dialog hands over; further down the
        // record has to hold the plain path.
        QVERIFY(rig.exportAndWait({{"folder", QUrl::fromLocalFile(folder).toString()},
                                   {"format", "jpg"},
                                   {"bleed", true}}));
        QCOMPARE(rig.messages.last(), QStringLiteral("12 spreads exported (3071 × 3071 px at 300 dpi)"));
        QVERIFY(!rig.errors.last());
        QCOMPARE(rig.print.exportDone(), 12);
        QCOMPARE(rig.print.history().size(), 1);
        const QVariantMap record = rig.firstRecord();
        QCOMPARE(record.value("status").toString(), QStringLiteral("ok"));
        QCOMPARE(record.value("fileCount").toInt(), 12);
        QCOMPARE(record.value("pixels").toString(), QStringLiteral("3071 × 3071 px"));
        QCOMPARE(record.value("folder").toString(), folder);
        QVERIFY(record.value("hasReport").toBool());
        QVERIFY(!record.value("missing").toBool());

        // Takes one exported file away behind the controller's back.
        const QString first = record.value("files").toList().first().toMap().value("path").toString();
        QVERIFY(QFile::remove(first));
        // The record itself has not changed. Whether files are missing is found out when the
        // history is read, so a fresh reading is needed.
        const QVariantMap after = rig.firstRecord();
        QVERIFY(after.value("missing").toBool());
        QVERIFY(!after.value("files").toList().first().toMap().value("exists").toBool());
        // The folder is still there although one of its files is gone, so it can be shown.
        rig.print.reveal(after.value("id").toString());
        QCOMPARE(rig.desktop.revealed, QStringList{folder});
    }

    void anEmptyFolderStartsNothing()
    {
        Rig rig;
        rig.album(1);
        // The options carry no "folder" key at all, which must be refused like an empty one, as an
        // error and before anything starts.
        rig.print.exportAlbum({{"format", "pdf"}});
        QCOMPARE(rig.messages.last(), QStringLiteral("Choose a folder to export to."));
        QVERIFY(rig.errors.last());
        QVERIFY(!rig.print.exporting());
    }

    // An export asked for while one runs is refused with a word; the one
    // running goes on and writes only its own folder.
    void aSecondExportWhileOneRunsIsRefusedAloud()
    {
        Rig rig;
        rig.album(2);
        const QString first = rig.dir.filePath("out");
        const QString second = rig.dir.filePath("second");
        rig.print.exportAlbum({{"folder", first}});
        QVERIFY(rig.print.exporting());
        // Exactly one more notice may follow: the refusal must neither be silent nor be said
        // twice.
        const qsizetype said = rig.messages.size();
        rig.print.exportAlbum({{"folder", second}});
        QCOMPARE(rig.messages.size(), said + 1);
        QCOMPARE(rig.messages.last(), exportStillRunning());
        QVERIFY(rig.errors.last());
        QVERIFY(rig.print.exporting());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.print.exporting(), test::kWaitMs);
        QCOMPARE(rig.session->exports().size(), 1);
        QCOMPARE(rig.session->exports().first().folder, first);
        // The refused export must not even have made its folder.
        QVERIFY(!QFileInfo::exists(second));
    }

    void aClosedProjectGetsNoRecord()
    {
        Rig rig;
        rig.album(3);
        rig.print.exportAlbum({{"folder", rig.dir.filePath("out")}});
        QVERIFY(rig.print.exporting());
        // Takes the project away while the export is running. The rig still holds the session, so
        // its list of exports can be read afterwards.
        rig.print.setContext(nullptr, &rig.albums);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.print.exporting(), 60000);
        QVERIFY(rig.session->exports().isEmpty());
        // The files were written, so the success is still announced although no record is kept. No
        // bleed was asked for in the options, hence 3000 px and not 3071.
        QCOMPARE(rig.messages.last(), QStringLiteral("3 spreads exported (3000 × 3000 px at 300 dpi)"));
    }

    void endings_data()
    {
        // Each row describes how an export ended, and the rest is what the user is told and what
        // is recorded. No export runs, so rare endings need no staging.
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<int>("preflightErrors");
        QTest::addColumn<int>("preflightWarnings");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QString>("status"); // empty: no record
        const QString twelve = QStringLiteral("12 spreads exported (3071 × 3071 px at 300 dpi)");
        QTest::newRow("clean") << 12 << 12 << false << QStringList() << 0 << 0 << twelve << false
                               << "ok";
        // The files were written and the record says "ok", but preflight errors turn the notice
        // into an error. Warnings alone, in the next row, leave it a plain one. Both counts are
        // named even when one is 0.
        QTest::newRow("preflight errors")
            << 12 << 12 << false << QStringList() << 2 << 1
            << twelve + " · preflight: 2 errors, 1 warnings — see Export History" << true << "ok";
        QTest::newRow("warnings only")
            << 12 << 12 << false << QStringList() << 0 << 1
            << twelve + " · preflight: 0 errors, 1 warnings — see Export History" << false << "ok";
        QTest::newRow("one") << 1 << 1 << false << QStringList() << 0 << 0
                             << "1 spread exported (3071 × 3071 px at 300 dpi)" << false << "ok";
        // A cancelled export that left no file leaves no record. The next row stopped after three
        // files, and since those are on disk it is recorded as cancelled.
        QTest::newRow("cancelled pdf")
            << 0 << 0 << true << QStringList() << 0 << 0 << "Export cancelled." << false << "";
        QTest::newRow("cancelled jpg")
            << 3 << 3 << true << QStringList() << 0 << 0 << "Export cancelled." << false
            << "cancelled";
        // The notice names the first failure alone; the record keeps both, joined with "; ".
        QTest::newRow("failed") << 2 << 2 << false << QStringList{"Spread 3: a", "Spread 4: b"} << 0
                                << 0 << "Export failed: Spread 3: a" << true << "failed";
    }

    void endings()
    {
        QFETCH(int, written);
        QFETCH(int, files);
        QFETCH(bool, cancelled);
        QFETCH(QStringList, failures);
        QFETCH(int, preflightErrors);
        QFETCH(int, preflightWarnings);
        QFETCH(QString, message);
        QFETCH(bool, isError);
        QFETCH(QString, status);
        Rig rig;
        PrintExportSummary summary;
        summary.written = written;
        summary.cancelled = cancelled;
        summary.errors = failures;
        summary.pixelSize = QSize(3071, 3071);
        summary.dpi = 300;
        // These are entries in the summary, not files on disk: the names are 0, 1, 2 and so on in
        // the rig's folder.
        for (int i = 0; i < files; ++i)
            summary.files.append({rig.dir.filePath(QString::number(i)), summary.pixelSize, 10, {}});
        for (int i = 0; i < preflightErrors; ++i)
            summary.issues.append({PreflightIssue::Error, "e", 0, {}, "bad"});
        for (int i = 0; i < preflightWarnings; ++i)
            summary.issues.append({PreflightIssue::Warning, "w", 0, {}, "careful"});
        // Hands the summary straight to the step that ends an export, with the id of the album
        // still open in the project, so a record can be added.
        rig.print.finished(summary, {}, rig.session->album(), rig.session->album().id);
        QCOMPARE(rig.messages.last(), message);
        QCOMPARE(rig.errors.last(), isError);
        // Leaves here because there is no record for the checks below to read.
        if (status.isEmpty()) {
            QVERIFY(rig.session->exports().isEmpty());
            return;
        }
        const QVariantMap record = rig.firstRecord();
        QCOMPARE(record.value("status").toString(), status);
        QCOMPARE(record.value("fileCount").toInt(), files);
        QCOMPARE(record.value("message").toString(), failures.join("; "));
        QCOMPARE(record.value("issues").toList().size(), preflightErrors + preflightWarnings);
    }

    void onlyAPlainReportIsOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opened");
        // The ending decides, in small or capital letters, but the path must also be a file. A
        // script is refused although it exists, and so is a folder whose name ends in .txt. The
        // empty name stands for a report that is gone.
        QTest::newRow("txt") << "Summer-report.txt" << true;
        QTest::newRow("capitals") << "Summer-report.TXT" << true;
        QTest::newRow("script") << "run.sh" << false;
        QTest::newRow("folder") << "folder.txt/" << false;
        QTest::newRow("gone") << "" << false;
    }

    void onlyAPlainReportIsOpened()
    {
        QFETCH(QString, name);
        QFETCH(bool, opened);
        Rig rig;
        QString path;
        // Makes what the row names: a trailing slash asks for a folder, anything else for an empty
        // file, and no name leaves nothing on disk.
        if (!name.isEmpty()) {
            path = rig.dir.filePath(name);
            if (name.endsWith('/'))
                QVERIFY(QDir().mkpath(path));
            else
                QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        }
        ExportRecord record;
        record.status = QStringLiteral("ok");
        record.kind = QStringLiteral("album");
        record.reportPath = path.isEmpty() ? rig.dir.filePath("gone.txt") : path;
        const QString id = rig.session->addExport(record);
        QVERIFY(!id.isEmpty());
        // The history must offer a report in just those cases where opening it works; otherwise
        // the user would be shown a button that fails.
        QCOMPARE(rig.firstRecord().value("hasReport").toBool(), opened);
        rig.print.openReport(id);
        QCOMPARE(rig.desktop.opened, opened ? QStringList{path} : QStringList{});
        // One sentence serves every refusal, also for a script or a folder that does exist.
        if (!opened) QCOMPARE(rig.messages.last(), QStringLiteral("The report file is no longer there."));
    }

    void whenReadsInEnglishInAnyLanguage()
    {
        Rig rig;
        // A default-built QLocale copies the present default, which is kept here to be put back.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ExportRecord record;
        record.status = QStringLiteral("ok");
        // Made from local time and stored as UTC, so the text must be turned back to local time to
        // read 09:05, whatever zone the test runs in.
        record.createdAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime).toUTC();
        rig.session->addExport(record);
        const QString when = rig.firstRecord().value("when").toString();
        // Put back before the comparison: a failed QCOMPARE leaves the slot at once, and the
        // process would then go on in German.
        QLocale::setDefault(before);
        QCOMPARE(when, QStringLiteral("4 Mar 2026, 09:05"));
    }
};

// As with any Q_OBJECT class defined in a .cpp, the moc file comes after the class; without it the
// slots could not be found and run.
BREVO_TEST_MAIN(TstPrintController)
#include "tst_printcontroller.moc"
