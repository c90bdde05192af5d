/*
 * Drives AutoBuildController through a real project session, photo list and album controller, and
 * checks the resulting album, undo steps, notices and preview counts. Each test makes its own Rig,
 * adds photographs with add(), sets options on the builder and then calls build() or
 * shuffleSpread(). A build can finish inside the call or go on in the background, so tests either
 * wait with Rig::build() or watch runningChanged themselves. The background work uses the global
 * thread pool, which the whole process shares, so pool tasks have to be finished before a Rig goes
 * away. The last test lays out photographs by six different paths and holds each result against
 * the album's look with outOfLook().
 */
#include "albumcontroller.h"
#include "albumops.h"
#include "autobuildcontroller.h"
#include "developsettings.h"
#include "layoutstyles.h"
#include "photolistmodel.h"
#include "planner.h"
#include "projectrig.h"
#include "projectsession.h"
#include "skips.h"
#include "templatecontroller.h"
#include "testsupport.h"
#include "thumbnailcache.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTime>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace brevo;

namespace
{
// A fixed time keeps the expected day titles and gaps independent of the clock. The timeline test
// relies on its date: one day before it is 4 July, so those photographs fall in another group than
// the ones of 5 July.
const QDateTime Morning(QDate(2026, 7, 5), QTime(10, 0));

// A picture whose likeness hash depends on pattern; equal patterns look alike.
QImage picture(int pattern)
{
    // A format without alpha starts out uninitialised, so the fill is needed before painting. The
    // size divides into 4 columns and 3 rows of 16 pixels.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // The white block takes one of 12 cells. Pattern 5 gives column 1 and row 1, so it starts at
    // (16, 16); pattern 7 gives column 3 of the same row.
    painter.fillRect(QRect((pattern % 4) * 16, (pattern / 4 % 3) * 16, 16, 16), Qt::white);
    // The second block moves once every 12 patterns, so pictures repeat only after 4 × 3 × 4 × 3 =
    // 144 patterns. It is half a cell wide, so where both blocks share a cell, as in pattern 8,
    // half of the white one still shows.
    painter.fillRect(QRect((pattern / 12 % 4) * 16, 32 - (pattern / 48 % 3) * 16, 8, 16),
                     QColor(200, 60, 30));
    return image;
}

// A project in a temporary folder with the Library's list and the album
// controller, wired as the application wires them.
struct Rig : test::ProjectRig {
    AlbumController album;
    // Held by pointer so that a test can destroy the controller while it is at work and before the
    // rest of the Rig.
    std::unique_ptr<AutoBuildController> builder = std::make_unique<AutoBuildController>();
    // Every notice in order of arrival, as its text and whether it was sent as an error.
    QList<std::pair<QString, bool>> notices;

    Rig()
    {
        // The builder is also the context object, so the connection ends with it and the lambda
        // cannot run on a Rig whose builder is gone.
        QObject::connect(builder.get(), &AutoBuildController::notify, builder.get(),
                         [this](const QString& text, bool error) {
                             notices.append({text, error});
                         });
        // Comes after the connection, so that a notice sent while the context is being set would
        // be recorded too.
        attach(session.get());
    }
    ~Rig()
    {
        // The order matters. The builder refers to the list, the album controller and the session,
        // so it goes first; then the pool is drained of tasks it started; then the other two let
        // go of the session, which the base class still holds until its own destructor runs. A
        // builder already reset by the test does no harm here.
        builder.reset();
        QThreadPool::globalInstance()->waitForDone();
        album.setContext(nullptr, nullptr, thumbnails);
        photos.setSession(nullptr);
    }

    void attach(ProjectSession* project)
    {
        // The list and the album controller move to the project before the builder, which is
        // handed both and may read them at once. Calling this again with another session is how
        // tests open another project.
        photos.setSession(project);
        album.setContext(project, &photos, thumbnails);
        builder->setContext(project, &photos, thumbnails, &album);
    }

    // count photographs taken a minute apart from start (none when invalid),
    // with picture files made from pattern + i when files is set.
    // The photographs are 3000 × 2000, or of sizes in turn when given.
    QStringList add(int count, const QDateTime& start = Morning, bool files = false,
                    int pattern = 0, ProjectSession* into = nullptr,
                    const QList<QSize>& sizes = {})
    {
        // Without a session given, the photographs go into the Rig's own. Passing another one
        // fills a project that is not open in the controllers.
        ProjectSession* target = into ? into : session.get();
        QList<PhotoAsset> list;
        for (int i = 0; i < count; ++i) {
            // The number in the name goes on from the photographs already there, so repeated calls
            // on one session do not reuse a path. A second call after three photographs begins at
            // p3.
            PhotoAsset photo = photoAt(
                QStringLiteral("p%1_%2.png").arg(target->assets().size() + i).arg(pattern));
            // Sizes are dealt out in turn: with five sizes, photograph 7 gets the one at index 2.
            const QSize size = sizes.isEmpty() ? QSize(3000, 2000) : sizes.at(i % sizes.size());
            photo.width = size.width();
            photo.height = size.height();
            if (start.isValid()) {
                photo.metadata.capturedAt = start.addSecs(60 * i);
                photo.hasMetadata = true;
            }
            if (files) {
                QDir().mkpath(QFileInfo(photo.sourcePath).absolutePath());
                // A failed write ends in an empty list before anything is added to the session, so
                // callers that use the ids see that the setup failed.
                if (!picture(pattern + i).save(photo.sourcePath)) return {};
            }
            list.append(photo);
        }
        // The session gives out the ids, so they are read back from the end of its list. The size
        // before the call marks where the new photographs start.
        const int before = int(target->assets().size());
        if (target->addAssets(list) != count) return {};
        QStringList ids;
        for (int i = before; i < target->assets().size(); ++i)
            ids << target->assets().at(i).id;
        return ids;
    }

    // Builds and waits for the build to end, noting whether it ran in the
    // background and how many photographs it analysed.
    struct Run {
        // Stays false when the build finishes without reporting that it runs, as a small one
        // without analysis does.
        bool sawRunning = false;
        // The largest progress total seen while running. It stays 0 when there was nothing to
        // analyse, since laying out reports a total of 0.
        int analysed = 0;
        // The phase at the first report of running; later phases do not replace it.
        QString phase;
    };
    Run build()
    {
        Run run;
        // Connected before build(), because the first change of running is emitted inside that
        // call and would be missed afterwards. The lambda writes to the local run.
        const auto seen = QObject::connect(
            builder.get(), &AutoBuildController::runningChanged, builder.get(), [&] {
                if (!builder->running()) return;
                run.sawRunning = true;
                if (run.phase.isEmpty()) run.phase = builder->phase();
                run.analysed = std::max(run.analysed, builder->progressTotal());
            });
        builder->build();
        // The wait macro leaves its function with a bare return when it fails, which a function
        // returning Run cannot contain. Inside a lambda it leaves only the lambda, so the
        // disconnect below is still reached after a timeout.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!builder->running(), 60000); }();
        // The connection holds a reference to the local run, so it must end before this function
        // returns. Otherwise the next build would write to a dead variable.
        QObject::disconnect(seen);
        return run;
    }

    void design(int spreads)
    {
        // The session may have no album document yet, so one is made before its value is copied.
        session->ensureAlbum();
        Album value = session->album();
        value.spreads.clear();
        for (int i = 0; i < spreads; ++i)
            value.spreads.append(albumops::makeSpread());
        // The new value is put in through the album controller rather than the session, so the
        // controller's working copy and the session agree, and the change becomes an undo step.
        album.beginChange();
        album.change(value, QStringLiteral("Design"));
    }

    // An empty string when no notice has come, so a comparison fails with a readable message
    // instead of reading past the list.
    QString lastNotice() const { return notices.isEmpty() ? QString() : notices.last().first; }
};

// Why the spread's photographs are not in the look, or empty: each frame of
// the border, no two nearer than the gap (when one is asked), every frame of
// a shape the filter lets through.
QString outOfLook(const AlbumSpread& spread, double gap, double border, const QString& filter)
{
    // Empty frames, texts and other layers are not judged. The indexes in the messages below
    // therefore count photographs, not the layers of the spread.
    QList<AlbumLayer> frames;
    for (const AlbumLayer& l : spread.layers)
        if (l.kind == AlbumLayer::Frame && !l.asset.isEmpty()) frames << l;
    // A spread without photographs counts as out of the look. Otherwise a layout step that placed
    // nothing would pass.
    if (frames.isEmpty()) return QStringLiteral("no photographs");
    for (int i = 0; i < frames.size(); ++i) {
        const QRectF a = frames.at(i).rect;
        // A border of 0 means none was asked for, so neither width nor colour is looked at. The
        // colour is the one the look test sets.
        if (border > 0 && (frames.at(i).borderWidth != border ||
                           frames.at(i).borderColor != QLatin1String("#aa0000")))
            return QStringLiteral("frame %1 has a border of %2 mm")
                .arg(i)
                .arg(frames.at(i).borderWidth);
        const double ratio = a.width() / a.height();
        // Accepts the ratio lying or standing, with a tolerance on each: 1.53 passes as 3:2, 1.55
        // does not.
        const bool threeTwo = std::abs(ratio - 1.5) < 0.04 || std::abs(ratio - 2.0 / 3.0) < 0.03;
        if ((filter == QLatin1String("ratio-3-2") && !threeTwo) ||
            (filter == QLatin1String("no-square") && std::abs(ratio - 1) <= 0.06))
            return QStringLiteral("frame %1 has the ratio %2").arg(i).arg(ratio);
        // A negative gap means that the look asks for none, and the pairs are then not compared at
        // all. Starting at i + 1 looks at each pair once.
        for (int j = i + 1; gap >= 0 && j < frames.size(); ++j) {
            const QRectF b = frames.at(j).rect;
            // Of the four signed distances the largest is the separation. Frames at 0–50 and
            // 62–112 mm in one row give 12 sideways and negative values for height, so 12. When
            // the frames overlap all four are negative, so an overlap fails even with a gap of 0.
            const double apart = std::max({b.left() - a.right(), a.left() - b.right(),
                                           b.top() - a.bottom(), a.top() - b.bottom()});
            // The hundredth of a millimetre allows for rounding in the layout arithmetic: 11.995
            // passes for a gap of 12.
            if (apart < gap - 0.01)
                return QStringLiteral("frames %1 and %2 lie %3 mm apart").arg(i).arg(j).arg(apart);
        }
    }
    return {};
}

} // namespace

// Qt Test runs each private slot as a test, and calls the slot with the same name and _data first
// to fill its rows. A row gets a fresh call of the test function and so a fresh Rig, which keeps
// options and albums from carrying over.
class TestAutoBuildController : public QObject
{
    Q_OBJECT

  private slots:
    void writingTheCurrentValueChangesNothing();
    void optionsAreInterpreted_data();
    void optionsAreInterpreted();
    void previewCountsWhatABuildWouldPlace();
    void nearDuplicatesShowAfterAnalysis();
    void timelineTitlesNameDaysInEnglish();
    void cutsSplitAndJoinGroups();
    void buildRefusals_data();
    void buildRefusals();
    void analysesOnlyWhatItMust();
    void cancelDuringAnalysisChangesNothing();
    void newProjectStopsAnalysis();
    void largeAlbumsAreLaidOutInTheBackground_data();
    void largeAlbumsAreLaidOutInTheBackground();
    void addedSpreadsAreOneUndoStep();
    void summaryCarriesTheEngineMessages();
    void aSummaryOfOneSaysSo();
    void shuffleWalksThroughCandidates();
    void shuffleRefusals();
    void aBuildOrShuffleKeepsWhatTheDesignerHolds_data();
    void aBuildOrShuffleKeepsWhatTheDesignerHolds();
    void destroyedMidBuild();
    void everyLayoutTakesTheAlbumsLook_data();
    void everyLayoutTakesTheAlbumsLook();
};

void TestAutoBuildController::writingTheCurrentValueChangesNothing()
{
    Rig rig;
    QSignalSpy options(rig.builder.get(), &AutoBuildController::optionsChanged);
    QSignalSpy preview(rig.builder.get(), &AutoBuildController::previewChanged);
    // These three values are the defaults of a new controller, so the test also fails if a default
    // is changed. Silence matters because a control bound to the option writes its value back.
    rig.builder->setStyle(QStringLiteral("Classic"));
    rig.builder->setGapMinutes(20);
    rig.builder->setReplace(true);
    QCOMPARE(options.count(), 0);
    QCOMPARE(preview.count(), 0);
    // A real change has to send both signals, once each, as the counts from the same spies show.
    rig.builder->setStyle(QStringLiteral("Grid"));
    QCOMPARE(options.count(), 1);
    QCOMPARE(preview.count(), 1);
}

void TestAutoBuildController::optionsAreInterpreted_data()
{
    // Each row sets one property and lists all three results, so the other two columns hold the
    // defaults 20, 1 and 0. This also shows that setting one option leaves the others alone.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("spreads");

    // The gap is held between 1 minute and the 1440 minutes of a day. The unknown grouping further
    // down falls back to mode 1, the default.
    QTest::newRow("no gap") << QByteArray("gapMinutes") << QVariant(0) << 1 << 1 << 0;
    QTest::newRow("gap above a day")
        << QByteArray("gapMinutes") << QVariant(5000) << 1440 << 1 << 0;
    QTest::newRow("unknown grouping")
        << QByteArray("grouping") << QVariant("weekly") << 20 << 1 << 0;
    QTest::newRow("camera grouping")
        << QByteArray("grouping") << QVariant("camera") << 20 << 3 << 0;
    QTest::newRow("negative spreads") << QByteArray("spreads") << QVariant(-3) << 20 << 1 << 0;
}

void TestAutoBuildController::optionsAreInterpreted()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    Rig rig;
    // setProperty returns true only for a declared property. A misspelt name would make a dynamic
    // one and return false, and the row would then be comparing plain defaults.
    QVERIFY(rig.builder->setProperty(property.constData(), value));
    const AutoBuildOptions options = rig.builder->options();
    QTEST(options.grouping.gapMinutes, "gap");
    QTEST(options.grouping.mode, "mode");
    QTEST(options.spreads, "spreads");
}

void TestAutoBuildController::previewCountsWhatABuildWouldPlace()
{
    Rig rig;
    rig.add(30);
    // Two spreads take 24 of the 30 photographs, 12 on each. The preview still gives 30 as chosen,
    // so it tells what was picked apart from what fits.
    rig.builder->setSpreads(2);
    QVariantMap preview = rig.builder->preview();
    QCOMPARE(preview.value("chosen").toInt(), 30);
    QCOMPARE(preview.value("photos").toInt(), 24);
    QCOMPARE(preview.value("spreads").toInt(), 2);

    // From the selection with nothing selected: nothing at all.
    rig.builder->setSource(QStringLiteral("selection"));
    preview = rig.builder->preview();
    for (const char* key : {"photos", "chosen", "available", "groups", "spreads"})
        QCOMPARE(preview.value(key).toInt(), 0);
    QCOMPARE(preview.value("needsAnalysis").toBool(), false);
    QVERIFY(rig.builder->timeline().isEmpty());
}

void TestAutoBuildController::nearDuplicatesShowAfterAnalysis()
{
    Rig rig;
    // Three pictures with patterns 5, 6 and 7, taken at 10:00, 10:01 and 10:02. The one added next
    // has pattern 7 again at 10:02:02, so both likeness and time point to a duplicate.
    rig.add(3, Morning, true, 5);
    rig.add(1, Morning.addSecs(122), true, 7); // the last picture again, two seconds on
    rig.builder->setSkipDuplicates(true);
    // Likeness is known only after the pictures have been analysed. Until then the preview finds
    // no duplicates and says that analysis is needed, instead of starting it.
    QCOMPARE(rig.builder->preview().value("duplicates").toInt(), 0);
    QCOMPARE(rig.builder->preview().value("needsAnalysis").toBool(), true);

    // The build leaves its analysis behind for the preview, which can then count the duplicate
    // without another pass.
    rig.build();
    QCOMPARE(rig.builder->preview().value("duplicates").toInt(), 1);
    QCOMPARE(rig.builder->preview().value("needsAnalysis").toBool(), false);
}

void TestAutoBuildController::timelineTitlesNameDaysInEnglish()
{
    const QLocale before;
    // The German default would turn up in month names if the titles followed the locale. The
    // controller is asked while it is set.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Rig rig;
    rig.add(2, Morning.addDays(-1));
    // This one has a picture file and is the earliest of its day, so it is the photograph that
    // opens the second group and whose thumbnail is checked.
    const QString second = rig.add(1, QDateTime(QDate(2026, 7, 5), QTime(14, 3)), true).first();
    rig.add(1, QDateTime(QDate(2026, 7, 5), QTime(16, 40)));
    // An invalid start leaves the capture time unset. Such photographs end up in a group of their
    // own after the dated ones.
    rig.add(2, QDateTime());
    rig.builder->setGrouping(QStringLiteral("day"));
    const QVariantList timeline = rig.builder->timeline();
    // Restored before the first comparison, since a failing one returns at once and would leave
    // the German locale to the tests that follow.
    QLocale::setDefault(before);

    QCOMPARE(timeline.size(), 3);
    const QVariantMap group = timeline.at(1).toMap();
    QCOMPARE(group.value("title").toString(), QStringLiteral("Group 2  ·  5 Jul, 14:03 – 16:40"));
    QCOMPARE(group.value("count").toInt(), 2);
    const QVariantMap first = group.value("photos").toList().first().toMap();
    QCOMPARE(first.value("id").toString(), second);
    QVERIFY(first.value("first").toBool());
    QVERIFY(first.value("thumb").toString().startsWith(QStringLiteral("image://")));
    QCOMPARE(timeline.at(2).toMap().value("title").toString(),
             QStringLiteral("Group 3  ·  no capture time"));
}

void TestAutoBuildController::cutsSplitAndJoinGroups()
{
    Rig rig;
    const QStringList ids = rig.add(4);
    QSignalSpy preview(rig.builder.get(), &AutoBuildController::previewChanged);
    // Collects the ids of photographs that are marked as opening a group. The very first
    // photograph of the timeline carries no such mark, so one undivided group gives an empty list
    // and a split in two gives one id.
    const auto groupStarts = [&] {
        QStringList starts;
        for (const QVariant& g : rig.builder->timeline()) {
            const QVariantMap photo = g.toMap().value("photos").toList().first().toMap();
            if (photo.value("first").toBool()) starts << photo.value("id").toString();
        }
        return starts;
    };

    // Nothing comes before the first photograph, so there is no cut to make there and no change to
    // announce.
    rig.builder->toggleCut(ids.at(0));
    QCOMPARE(preview.count(), 0);

    // The four photographs lie a minute apart and form one group by themselves. The cut divides
    // them into two and two.
    rig.builder->toggleCut(ids.at(2));
    QCOMPARE(groupStarts(), QStringList{ids.at(2)});
    QCOMPARE(rig.builder->preview().value("userCuts").toInt(), 1);

    // The second toggle joins the groups again but still counts as a decision of the user, so the
    // count stays at 1 until the cuts are cleared.
    rig.builder->toggleCut(ids.at(2));
    QCOMPARE(groupStarts(), QStringList());
    QCOMPARE(rig.builder->preview().value("userCuts").toInt(), 1);

    rig.builder->clearCuts();
    QCOMPARE(rig.builder->preview().value("userCuts").toInt(), 0);
    // The spy still holds the signals of the earlier toggles. It is emptied so that clearing when
    // there are no cuts left can be seen to send none.
    preview.clear();
    rig.builder->clearCuts();
    QCOMPARE(preview.count(), 0);
}

void TestAutoBuildController::buildRefusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");

    QTest::newRow("carousel open") << "carousel"
                                   << "Auto Build lays out the album. Open the album first.";
    QTest::newRow("empty selection") << "selection"
                                     << "Select photographs in the Library first.";
    QTest::newRow("no photographs") << "empty"
                                    << "There are no photographs to lay out.";
    QTest::newRow("all rejected")
        << "rejected"
        << "Nothing was built: no photographs remain after the skip rules.";
}

void TestAutoBuildController::buildRefusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    Rig rig;
    // Only the row for an empty project goes without photographs. The others have six, so that
    // their refusal comes from the setup and not from a lack of pictures.
    const QStringList ids = setup == "empty" ? QStringList() : rig.add(6);
    if (setup == "carousel") {
        Album carousel;
        carousel.id = newId();
        carousel.kind = QStringLiteral("carousel");
        carousel.spreads.append(albumops::makeSpread());
        // Adding the document and making it the active one are separate steps; the build looks at
        // the active one.
        QVERIFY(rig.session->activateDocument(rig.session->addDocument(carousel, "New Carousel")));
    } else if (setup == "selection") {
        rig.builder->setSource(QStringLiteral("selection"));
    } else if (setup == "rejected") {
        // A flag of -1 marks a photograph as rejected. With all six rejected the skip rules leave
        // nothing to place.
        rig.session->setFlag(QSet<QString>(ids.cbegin(), ids.cend()), -1);
    }
    // Taken after the setup, which may itself have added undo steps.
    const int undo = rig.steps();
    QSignalSpy built(rig.builder.get(), &AutoBuildController::built);
    // Called directly, without the waiting helper: a refusal is given within the call, so its
    // notice can be compared on the next line.
    rig.builder->build();
    QCOMPARE(rig.notices.size(), 1);
    QCOMPARE(rig.notices.first(), std::make_pair(message, true));
    QCOMPARE(rig.steps(), undo);
    QCOMPARE(built.count(), 0);
}

void TestAutoBuildController::analysesOnlyWhatItMust()
{
    Rig rig;
    const QStringList ids = rig.add(3, Morning, true);
    // A file that is there but holds no picture: analysed once, then left alone.
    rig.add(1, Morning.addSecs(600));
    // Written in place of a picture, so the file exists but cannot be decoded.
    QVERIFY(test::writeFile(rig.session->assets().last().sourcePath, "not a picture"));

    // With no rule that needs likeness and only four photographs, the build neither analyses nor
    // reports running.
    QVERIFY(!rig.build().sawRunning);

    rig.builder->setSkipDuplicates(true);
    // All four are analysed the first time, the unreadable one among them. The build after it
    // analyses none, so a failed reading is remembered like a good one.
    QCOMPARE(rig.build().analysed, 4);
    QCOMPARE(rig.build().analysed, 0);

    DevelopSettings edited;
    edited.setValue(QStringLiteral("exposure"), 0.7);
    // New edits change how the picture looks, so its stored analysis no longer holds. Only this
    // one is analysed again, not the other two or the unreadable file.
    rig.session->setEdits({{ids.at(1), edited.toBytes()}}, QStringLiteral("Exposure"));
    QCOMPARE(rig.build().analysed, 1);
    QCOMPARE(rig.notices.last().first.left(12), QStringLiteral("Auto Build: "));
}

void TestAutoBuildController::cancelDuringAnalysisChangesNothing()
{
    Rig rig;
    rig.add(8, Morning, true);
    rig.design(2);
    rig.builder->setSkipDuplicates(true);
    QSignalSpy changed(rig.builder.get(), &AutoBuildController::runningChanged);
    // Cancelling when nothing runs must not send a change of state.
    rig.builder->cancel();
    QCOMPARE(changed.count(), 0);

    const int undo = rig.steps();
    rig.builder->build();
    // Holds straight after the call, because the results of the analysis need the event loop,
    // which has not run yet. The two calls below therefore meet a running build.
    QVERIFY(rig.builder->running());
    rig.builder->build(); // ignored while running
    rig.builder->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.builder->running(), test::kWaitMs);
    QCOMPARE(
        rig.notices.last(),
        std::make_pair(QStringLiteral("Auto Build cancelled. The album was not changed."), false));
    QCOMPARE(rig.steps(), undo);
    // The phase still names the stage at which the build was stopped: it was looking at pictures
    // and had not begun to lay out.
    QCOMPARE(rig.builder->phase(), QStringLiteral("looking"));
    // Nothing entered the analysis cache.
    QCOMPARE(rig.build().analysed, 8);
}

void TestAutoBuildController::newProjectStopsAnalysis()
{
    // The only pool thread is held until the other project is open, so that
    // every photograph of the analysis is still waiting when it is.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QSemaphore gate;
    // Takes up the single thread until the gate opens. No check that can return early stands
    // between here and the release, as the Rig's destructor waits for the pool and would hang on a
    // closed gate.
    QThreadPool::globalInstance()->start([&gate] { gate.acquire(); });
    Rig rig;
    rig.add(8, Morning, true);
    auto next = rig.newSession(QStringLiteral("Next"));
    rig.add(4, Morning, false, 0, next.get());
    next->ensureAlbum();
    const int nextUndo = next->undoStack().count();
    const Album nextAlbum = next->album();
    QSignalSpy built(rig.builder.get(), &AutoBuildController::built);

    rig.builder->setSkipDuplicates(true);
    rig.builder->build();
    // Made after the build has started, so the start of running is not among the signals counted.
    QSignalSpy stopped(rig.builder.get(), &AutoBuildController::runningChanged);
    rig.attach(next.get());
    // Read before the event loop runs again, so that it counts what the change of project sent
    // within the call.
    const int stops = int(stopped.count()); // the emission is what stops the analysis
    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.builder->running(), test::kWaitMs);
    // Tasks that had been queued get their turn now. Waiting for them makes the count of thumbnail
    // files below final.
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(threads);

    // Files in the cache would mean that a photograph was still read after its project had been
    // left.
    int thumbnails = 0;
    for (QDirIterator it(rig.thumbnails->root(), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++thumbnails;
    QCOMPARE(stops, 1);
    QCOMPARE(thumbnails, 0);
    QCOMPARE(rig.lastNotice(), QStringLiteral("Auto Build cancelled. The album was not changed."));
    QCOMPARE(built.count(), 0);
    // The project opened meanwhile must not receive the layout meant for the one before.
    QCOMPARE(next->undoStack().count(), nextUndo);
    QVERIFY(next->album() == nextAlbum);
    // The other session was declared after the Rig and is destroyed before it, so the controllers
    // are turned back to the Rig's own session first.
    rig.attach(rig.session.get());
}

void TestAutoBuildController::largeAlbumsAreLaidOutInTheBackground_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("interrupt");
    QTest::addColumn<bool>("applied");

    // Up to 200 photographs are laid out within the call, from 201 on in the background. The two
    // interrupted rows use 201, as there is nothing to interrupt below that.
    QTest::newRow("200 on the GUI thread") << 200 << "" << true;
    QTest::newRow("201 in the background") << 201 << "" << true;
    QTest::newRow("cancelled") << 201 << "cancel" << false;
    QTest::newRow("another project") << 201 << "project" << false;
}

void TestAutoBuildController::largeAlbumsAreLaidOutInTheBackground()
{
    QFETCH(int, count);
    QFETCH(QString, interrupt);
    QFETCH(bool, applied);
    Rig rig;
    // No picture files are needed, because no rule asks for analysis and the build goes straight
    // to laying out.
    rig.add(count);
    auto next = rig.newSession(QStringLiteral("Next"));
    next->ensureAlbum();
    const Album nextAlbum = next->album();
    const int undo = rig.steps();
    QSignalSpy built(rig.builder.get(), &AutoBuildController::built);

    bool background = false;
    connect(rig.builder.get(), &AutoBuildController::runningChanged, this, [&] {
        // The signal also comes when running ends; only its start is of interest. Laying out has
        // no count to report, so both progress values are 0.
        if (!rig.builder->running()) return;
        background = true;
        QCOMPARE(rig.builder->phase(), QStringLiteral("laying out"));
        QCOMPARE(rig.builder->progressDone(), 0);
        QCOMPARE(rig.builder->progressTotal(), 0);
    });
    rig.builder->build();
    // Can be checked right after the call, since the start of running is announced inside it.
    QCOMPARE(background, count > 200);
    // Both interruptions come before the event loop has run, so a layout finished by the pool in
    // the meantime has not been delivered and must still be dropped.
    if (interrupt == "cancel") rig.builder->cancel();
    if (interrupt == "project") rig.attach(next.get());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.builder->running(), 60000);

    QCOMPARE(built.count(), applied ? 1 : 0);
    QCOMPARE(rig.steps(), applied ? undo + 1 : undo);
    QVERIFY(next->album() == nextAlbum);
    if (!applied)
        QCOMPARE(rig.lastNotice(),
                 QStringLiteral("Auto Build cancelled. The album was not changed."));
}

void TestAutoBuildController::addedSpreadsAreOneUndoStep()
{
    Rig rig;
    rig.add(30);
    rig.design(5);
    // Without replacing, the new spreads go after the five that are there: 5 + 4 = 9. The view
    // moves to index 5, the first of the new ones.
    rig.builder->setReplace(false);
    rig.builder->setSpreads(4);
    QSignalSpy built(rig.builder.get(), &AutoBuildController::built);
    rig.build();
    QCOMPARE(built.count(), 1);
    QCOMPARE(built.first().first().toInt(), 4);
    QCOMPARE(rig.session->album().spreads.size(), 9);
    QCOMPARE(rig.album.currentSpread(), 5);
    QCOMPARE(rig.session->undoStack().undoLabel(), QStringLiteral("Auto Build"));
    // A single undo takes back all four spreads, so the build was stored as one step.
    rig.session->undoStack().undo();
    QCOMPARE(rig.session->album().spreads.size(), 5);
}

void TestAutoBuildController::summaryCarriesTheEngineMessages()
{
    Rig rig;
    const QStringList ids = rig.add(55);
    // 55 photographs less 3 rejected leave 52. Four spreads hold 12 each, so 48 are placed and 4
    // are left over, which the message must say.
    rig.session->setFlag({ids.at(3), ids.at(9), ids.at(20)}, -1);
    rig.builder->setSpreads(4);
    rig.build();
    QCOMPARE(rig.notices.size(), 1);
    const auto [text, error] = rig.notices.first();
    // Only the beginning is compared; the words after the count are left free. The notice is sent
    // as an error because photographs that were wanted found no place.
    QVERIFY2(text.startsWith(QStringLiteral(
                 "Auto Build: 48 photographs on 4 spreads · 3 rejected left out · 48 of 52 ")),
             qPrintable(text));
    QVERIFY(error);
}

void TestAutoBuildController::aSummaryOfOneSaysSo()
{
    Rig rig;
    rig.add(1);
    rig.build();
    QCOMPARE(rig.notices.size(), 1);
    // The whole text is compared, so both nouns have to be in the singular and no further message
    // may follow.
    QCOMPARE(rig.notices.first().first, QStringLiteral("Auto Build: 1 photograph on 1 spread"));
}

void TestAutoBuildController::shuffleWalksThroughCandidates()
{
    Rig rig;
    const QStringList ids = rig.add(3);
    rig.design(2);
    Album album = rig.session->album();
    // The second spread is used, not the first, so that the index enters the seed below.
    AlbumSpread& spread = album.spreads[1];
    for (int i = 0; i < 3; ++i) {
        AlbumLayer frame = albumops::makeFrame(QRectF(20 + 60 * i, 20, 50, 50));
        frame.asset = ids.at(i);
        // The turn, zoom, offset and angle differ from a new frame's values, so the loop below can
        // tell which ones a shuffle resets and which it keeps.
        frame.rotation = 12;
        frame.imageScale = 1.6;
        frame.imageOffset = QPointF(4, -2);
        frame.imageAngle = 5;
        spread.layers.append(frame);
    }
    spread.layers.append(albumops::makeFrame(QRectF(0, 0, 10, 10))); // empty, stays put
    rig.album.change(album, QStringLiteral("Design"));
    rig.album.setCurrentSpread(1);

    QList<LayoutPhoto> photos;
    for (const QString& id : ids) {
        LayoutPhoto photo;
        photo.id = id;
        photos.append(photo);
    }
    PlanHistory history;
    // The planner is asked here just as the controller asks it. Weight, style, seed and limit have
    // to match the controller's own, or the rectangles would differ.
    history.repeatWeight = 0.6;
    const QList<SpreadCandidate> candidates = planner::candidates(
        photos, album, layoutstyles::named(QStringLiteral("Classic")), history, 1 * 7919 + 1, 8);
    QVERIFY(candidates.size() >= 3);

    const int undo = rig.steps();
    // Goes one past the number of candidates to see the walk start over. With 5 candidates the
    // shuffles show 1, 2, 3, 4, 0 and 1: the first shuffle skips candidate 0. The list was worked
    // out once, so each later shuffle must agree with it although the album has changed since.
    for (int step = 1; step <= candidates.size() + 1; ++step) {
        QVERIFY(rig.builder->shuffleSpread());
        const AlbumSpread& shown = rig.session->album().spreads.at(1);
        const QList<QRectF>& rects = candidates.at(step % candidates.size()).rects;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(shown.layers.at(i).rect, rects.at(i));
            // Rotation, zoom and offset belong to the old frame and are reset for the new one. The
            // angle of the image inside its frame is kept.
            QCOMPARE(shown.layers.at(i).rotation, 0.0);
            QCOMPARE(shown.layers.at(i).imageScale, 1.0);
            QCOMPARE(shown.layers.at(i).imageOffset, QPointF(0, 0));
            QCOMPARE(shown.layers.at(i).imageAngle, 5.0);
        }
        QCOMPARE(shown.layers.at(3).rect, QRectF(0, 0, 10, 10));
    }
    // Each shuffle is a step of its own; they are not merged although they carry the same label.
    QCOMPARE(rig.steps(), undo + candidates.size() + 1);
    QCOMPARE(rig.session->undoStack().undoLabel(), QStringLiteral("Shuffle Layout"));
    rig.session->undoStack().undo();
    // The last shuffle showed candidate 1, so undoing it brings back the one before, where the
    // walk had wrapped round to candidate 0.
    QCOMPARE(rig.session->album().spreads.at(1).layers.at(0).rect,
             candidates.at(candidates.size() % candidates.size()).rects.at(0));
}

// Auto Build and Shuffle build on the designer's working copy: an edit
// made there and not stored yet is stored first, as a step of its own, and kept.
void TestAutoBuildController::aBuildOrShuffleKeepsWhatTheDesignerHolds_data()
{
    QTest::addColumn<bool>("shuffle");
    QTest::newRow("Auto Build") << false;
    QTest::newRow("Shuffle Layout") << true;
}

void TestAutoBuildController::aBuildOrShuffleKeepsWhatTheDesignerHolds()
{
    QFETCH(bool, shuffle);
    Rig rig;
    const QStringList ids = rig.add(30);
    rig.design(1);
    // The controller's working copy is taken here rather than the session's album, and the frames
    // and the text go in as one stored change.
    Album album = rig.album.beginChange();
    for (int i = 0; i < 3; ++i) {
        AlbumLayer frame = albumops::makeFrame(QRectF(20 + 60 * i, 20, 50, 50));
        frame.asset = ids.at(i);
        album.spreads[0].layers.append(frame);
    }
    const AlbumLayer text = albumops::makeText(QRectF(20, 100, 80, 10), QStringLiteral("Hi"));
    album.spreads[0].layers.append(text);
    QVERIFY(rig.album.change(album, QStringLiteral("Design")).ok);
    rig.album.select(text.id, false);
    // Typing changes the working copy without storing it yet. This is the edit that the build or
    // shuffle below must not lose.
    rig.album.setLayerValue(QStringLiteral("text"), QStringLiteral("Typed"));
    if (shuffle) {
        QVERIFY(rig.builder->shuffleSpread());
    } else {
        // Replacing would remove the first spread together with its text, so the new spreads are
        // added after it.
        rig.builder->setReplace(false);
        rig.builder->setSpreads(2);
        rig.build();
    }
    const AlbumSpread& first = rig.session->album().spreads.first();
    QCOMPARE(first.layers.at(first.indexOf(text.id)).text, QStringLiteral("Typed"));
    const UndoStack& undo = rig.session->undoStack();
    QCOMPARE(undo.undoLabel(),
             shuffle ? QStringLiteral("Shuffle Layout") : QStringLiteral("Auto Build"));
    // Labels are counted from 0, so applied() - 1 is the newest step and applied() - 2 the one
    // before it: the text edit, stored just ahead of the build or shuffle.
    QCOMPARE(undo.label(undo.applied() - 2), QStringLiteral("Edit Text"));
}

void TestAutoBuildController::shuffleRefusals()
{
    Rig rig;
    rig.design(1);
    Album album = rig.session->album();
    // The frame holds no photograph. A shuffle looks at filled frames, so it has nothing to work
    // with here.
    album.spreads[0].layers.append(albumops::makeFrame(QRectF(10, 10, 50, 50)));
    rig.album.change(album, QStringLiteral("Design"));
    const int undo = rig.steps();
    QVERIFY(!rig.builder->shuffleSpread());
    QCOMPARE(rig.notices.last(),
             std::make_pair(QStringLiteral("This spread has no photographs to rearrange."), true));

    // Two photographs in the Classic style have a single layout.
    const QStringList ids = rig.add(2);
    // The local album still matches what was stored, since the refused shuffle changed nothing, so
    // it can be filled in and stored again.
    album.spreads[0].layers[0].asset = ids.at(0);
    album.spreads[0].layers.append(albumops::makeFrame(QRectF(70, 10, 50, 50)));
    album.spreads[0].layers[1].asset = ids.at(1);
    rig.album.change(album, QStringLiteral("Place"));
    const Album placed = rig.session->album();
    QVERIFY(!rig.builder->shuffleSpread());
    // Having a single layout is reported as information and not as an error, unlike a spread
    // without photographs.
    QCOMPARE(
        rig.notices.last(),
        std::make_pair(
            QStringLiteral("There is only one way to lay out this spread in the Classic style."),
            false));
    QVERIFY(rig.session->album() == placed);
    // The one new step is the placing of the photographs; neither refused shuffle left any.
    QCOMPARE(rig.steps(), undo + 1);
}

void TestAutoBuildController::destroyedMidBuild()
{
    Rig rig;
    rig.add(201, Morning, true);
    // Analysis is what keeps the controller busy here, with the 201 picture files waiting to be
    // read.
    rig.builder->setSkipDuplicates(true);
    rig.builder->build();
    QVERIFY(rig.builder->running());
    const Album before = rig.session->album();
    // Destroys the controller while its tasks are in the pool. Waiting lets them finish without
    // it, and processing events then delivers whatever they queued, none of which may reach the
    // album.
    rig.builder.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(rig.session->album() == before);
}

void TestAutoBuildController::everyLayoutTakesTheAlbumsLook_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("border");
    QTest::addColumn<QString>("filter");
    struct Look {
        const char* name;
        double gap;
        double border;
        const char* filter;
    };
    // A gap of -1 and a border of 0 mean that the look does not ask for them. The six looks set
    // each rule alone and then together.
    const QList<Look> looks{{"border", -1, 1.5, "all"},
                            {"gap", 12, 0, "all"},
                            {"3:2 only", -1, 0, "ratio-3-2"},
                            {"no squares", -1, 0, "no-square"},
                            {"border, gap and 3:2", 12, 1.5, "ratio-3-2"},
                            {"small gap, no squares", 2, 0.5, "no-square"}};
    // Six paths with six looks make 36 rows, each named after both, such as "auto build, gap".
    for (const char* path : {"layouts strip", "template window", "dropped photographs",
                             "auto build", "auto album", "shuffle layout"})
        for (const Look& look : looks)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(path, look.name)))
                << QString(path) << look.gap << look.border << QString(look.filter);
}

void TestAutoBuildController::everyLayoutTakesTheAlbumsLook()
{
    QFETCH(QString, path);
    QFETCH(double, gap);
    QFETCH(double, border);
    QFETCH(QString, filter);
    Rig rig;
    TemplateController templates;
    templates.initialize(nullptr);
    templates.setContext(rig.session.get(), &rig.album);
    // Wide, tall, square and very long shapes in turn, so that photographs alone do not lead to
    // 3:2 frames or away from squares.
    const QList<QSize> shapes{QSize(3000, 2000), QSize(2000, 3000), QSize(2000, 2000),
                              QSize(4000, 1000), QSize(1600, 900)};
    QList<QSize> sizes;
    for (int i = 0; i < 20; ++i)
        sizes << shapes.at(i % shapes.size());
    const QStringList ids = rig.add(int(sizes.size()), Morning, false, 0, nullptr, sizes);
    QCOMPARE(ids.size(), sizes.size());
    rig.design(1);
    // Set before anything is laid out. The colour has to be the one outOfLook() compares with.
    rig.album.setLook(gap, border, QStringLiteral("#aa0000"), filter);

    // Every spread laid out is checked as it comes; the first out of the look ends the row.
    int checked = 0;
    QString failed;
    const auto check = [&](int spread, const QString& step, double asked) {
        const QString why =
            outOfLook(rig.session->album().spreads.at(spread), asked, border, filter);
        // Keeps the first failure and goes on, so the row still reaches its end, where the
        // template controller lets go of the session.
        if (!why.isEmpty() && failed.isEmpty()) failed = QStringLiteral("%1: %2").arg(step, why);
        ++checked;
    };
    // A look may leave no layout for some counts of photographs; that is
    // refused, and nothing is laid out.
    QString refusal;
    QObject::connect(&templates, &TemplateController::notify, &templates,
                     [&](const QString& text) { refusal = text; });
    const auto laid = [&](bool done) {
        if (!done)
            [&] {
                QVERIFY2(refusal.startsWith(QStringLiteral("No layout holds")),
                         qPrintable(refusal));
            }();
        return done;
    };
    if (path == QLatin1String("layouts strip") || path == QLatin1String("template window")) {
        for (int n = 1; n <= 5; ++n) {
            // Takes runs of 1, 2, 3, 4 and 5 photographs that do not overlap: they start at 0, 1,
            // 3, 6 and 10, so 15 of the 20 are used. A count the look has no layout for is passed
            // over.
            if (!laid(templates.createSpread(ids.mid(n * (n - 1) / 2, n)))) continue;
            const QVariantList strip = templates.spreadMatches();
            QVERIFY(!strip.isEmpty());
            for (int k = 0; k < std::min<int>(4, int(strip.size())); ++k) {
                const QString id = strip.at(k).toMap().value(QStringLiteral("id")).toString();
                // The window's chosen template keeps its own spacing unless changed there.
                double asked = gap;
                if (path == QLatin1String("template window")) {
                    templates.select(id);
                    QVERIFY(templates.apply(id));
                    // Read after the template is chosen, since the spacing is then that template's
                    // and not the album's gap.
                    asked = templates.spacing();
                } else {
                    QVERIFY(templates.applyLayout(id));
                }
                check(rig.album.currentSpread(), id, asked);
            }
        }
    } else if (path == QLatin1String("dropped photographs")) {
        QVERIFY(templates.createSpread(ids.mid(0, 3)));
        check(0, QStringLiteral("new spread"), gap);
        if (laid(templates.addPhotosToSpread(ids.mid(3, 1))))
            check(0, QStringLiteral("added"), gap);
        // Taking a photograph away changes the first spread's count as well, so both spreads are
        // laid out anew and both are checked.
        if (laid(templates.movePhotos(ids.mid(1, 1), 0, 1, true))) {
            check(0, QStringLiteral("moved from"), gap);
            check(1, QStringLiteral("moved to"), gap);
        }
    } else if (path == QLatin1String("shuffle layout")) {
        Album album = rig.album.beginChange();
        for (int i = 0; i < 4; ++i) {
            // Squares without a border, 10 mm apart, fit none of the six looks. If the shuffle
            // left them as they are, every row would fail.
            AlbumLayer frame = albumops::makeFrame(QRectF(10 + 110 * i, 20, 100, 100));
            frame.asset = ids.at(i);
            album.spreads[0].layers.append(frame);
        }
        QVERIFY(rig.album.change(album, QStringLiteral("Design")).ok);
        for (int round = 0; round < 3; ++round) {
            QVERIFY(rig.builder->shuffleSpread());
            check(0, QStringLiteral("shuffle %1").arg(round), gap);
        }
    } else {
        // The Auto Album dialog builds from the Library's selection and replaces the album.
        if (path == QLatin1String("auto album")) {
            for (int row = 0; row < 12; ++row)
                rig.photos.select(rig.rowOf(ids.at(row)), true, false);
            rig.builder->setSource(QStringLiteral("selection"));
            rig.builder->setSpreads(4);
            rig.builder->setReplace(true);
        }
        // The plain build row comes here with the default options and all 20 photographs; the
        // other one has been narrowed to the 12 selected.
        rig.build();
        QVERIFY(rig.lastNotice().startsWith(QStringLiteral("Auto Build: ")));
        for (int i = 0; i < rig.session->album().spreads.size(); ++i)
            check(i, QStringLiteral("spread %1").arg(i), gap);
    }
    templates.setContext(nullptr, nullptr);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Without this a row in which every layout was refused would pass with nothing checked.
    QVERIFY(checked > 0);
}

// The test class with Q_OBJECT is defined in this source file and not in a header, so the output
// of moc is included at the end, where the class is already known.
BREVO_TEST_MAIN(TestAutoBuildController)
#include "tst_autobuildcontroller.moc"
