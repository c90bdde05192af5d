/*
 * Drives the editor controller from outside as the interface would: opening photographs, changing
 * and storing recipes, switching photographs and projects, and reading the pictures, histogram and
 * signals that result. Rig supplies a temporary project, its photo list, the catalog and the
 * editor, and its settled() is what the tests wait for, since decoding and rendering run on worker
 * threads. Gate holds one such task back, which lets a test look at the state in between or make a
 * result arrive late. Tests about late results drain the thread pool and then the posted events
 * before they check that nothing changed.
 */
#include "autotone.h"
#include "catalog.h"
#include "dngwriter.h"
#include "editorcontroller.h"
#include "fakevision.h"
#include "memorylimit.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "projectrig.h"
#include "projectsession.h"
#include "skips.h"
#include "testsupport.h"
#include "thumbnailcache.h"
#include "undostack.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

using namespace brevo;

namespace
{
// Holds the worker tasks passed through it until opened; opens when it goes,
// so that no task waits past its test.
class Gate
{
  public:
    // Releasing here as well means a test that returns early on a failed check cannot leave a task
    // blocked, which would hang cleanup() while it waits for the pool.
    ~Gate() { open(); }
    // Far more permits are released than tasks will ask for, so a task that reaches the semaphore
    // only later passes too. Opening twice, by the test and then by the destructor, merely adds
    // permits.
    void open() { m_semaphore->release(1 << 20); }
    // work, held at the gate when armed at the moment the task starts.
    template <typename R, typename A>
    std::function<R(const A&)> hold(std::function<R(const A&)> work)
    {
        // The returned function holds copies of the shared pointers and not a reference to the
        // gate. The editor keeps its workers for longer than a gate declared after the rig lives,
        // so a reference would be left dangling.
        return [work, semaphore = m_semaphore, armed = m_armed](const A& argument) {
            // exchange() reads and clears the flag in one step. If two tasks start together,
            // exactly one of them finds the gate armed and waits; the others run straight through
            // until arm() is called again.
            if (armed->exchange(false)) semaphore->acquire();
            return work(argument);
        };
    }
    void arm() { m_armed->store(true); }

  private:
    // Starts without permits, so that the first acquire() blocks until open() is called.
    std::shared_ptr<QSemaphore> m_semaphore = std::make_shared<QSemaphore>(0);
    std::shared_ptr<std::atomic<bool>> m_armed = std::make_shared<std::atomic<bool>>(false);
};

QImage flat(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Four bands: white, pure red, black and mid grey.
QImage bands(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    // The division rounds down, so the last band takes what is left over. At a width of 400 each
    // band is 100 wide, which is why the overlay test looks at x = 50, 150, 250 and 350.
    const int w = size.width() / 4;
    painter.fillRect(0, 0, w, size.height(), Qt::white);
    painter.fillRect(w, 0, w, size.height(), QColor(255, 0, 0));
    painter.fillRect(2 * w, 0, w, size.height(), Qt::black);
    painter.fillRect(3 * w, 0, size.width() - 3 * w, size.height(), QColor(128, 128, 128));
    return picture;
}

DevelopSettings withExposure(double stops)
{
    // Everything but the exposure stays at its default. Tests compare its toBytes() with the
    // stored recipe, so a stray change to another setting would show up as well.
    DevelopSettings recipe;
    recipe.setValue(QStringLiteral("exposure"), stops);
    return recipe;
}

// A project in a temporary folder with its photo list, the catalog and the
// editor, as the application wires them.
struct Rig : test::ProjectRig {
    // Loading and rendering take seconds on a busy or instrumented build.
    static constexpr int kSettleMs = 60000;

    // The editor is declared after the catalog and the rig's base holds the session and the photo
    // list, so the editor is destroyed before everything it was given pointers to.
    CatalogStore catalog;
    EditorController editor;
    QStringList ids;

    Rig() { catalog.open(dir.filePath(QStringLiteral("catalog"))); }
    // Takes the editor off the session and the list while both are still whole. Signals may be
    // sent during this call, so whatever a test's listeners write to has to outlive the rig.
    ~Rig() { editor.setContext(nullptr, nullptr, &catalog); }

    QString add(const QString& name, const QImage& picture, ProjectSession* into = nullptr)
    {
        return addFile(photoAt(name).sourcePath, into, picture);
    }

    // The photograph at path, with the picture saved there first when there is one.
    QString addFile(const QString& path, ProjectSession* into = nullptr, const QImage& picture = {})
    {
        // photoAt() supplies the other details from the file name; the path is then replaced,
        // because a file made by a test need not lie where photoAt() would put it.
        PhotoAsset photo = photoAt(QFileInfo(path).fileName());
        photo.sourcePath = path;
        photo.fileMtime = nowUtc();
        const QString id = addPhoto(photo, picture, into);
        // Collects just the photographs of the rig's own project, in the order they were added.
        // The tests use a position in this list as the row in the photo list.
        if (!into && !id.isEmpty()) ids << id;
        return id;
    }

    // The next decode or render waits at the gate until it opens.
    void holdNextLoad(Gate& gate)
    {
        // Begins from the default workers, so any workers a test installed before are replaced, a
        // gate from holdNextRender() included. A test that needs two special workers must set them
        // itself, in one object.
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.load = gate.hold(workers.load);
        editor.setWorkers(workers);
        // Armed last, once the held worker is in place, so the next load the editor starts is the
        // one that waits.
        gate.arm();
    }
    void holdNextRender(Gate& gate)
    {
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.render = gate.hold(workers.render);
        editor.setWorkers(workers);
        gate.arm();
    }

    // Opens the photograph with its decode held at the gate; true once a
    // first picture shows while it is still loading.
    bool openHeldBack(const QString& id, Gate& decode)
    {
        holdNextLoad(decode);
        open(id);
        return QTest::qWaitFor([this] { return !editor.previewImage().isNull(); }, test::kWaitMs) &&
               editor.loading();
    }

    // The editor finds picture as the library's thumbnail of the file at that edge.
    bool cacheThumbnail(const QString& path, int edge, const QByteArray& recipe,
                        const QImage& picture)
    {
        // Every call makes a new cache object on the same folder. The entries are files, so those
        // written by earlier calls are still found through the latest cache, and a test can
        // prepare several photographs in turn.
        const auto cache =
            std::make_shared<ThumbnailCache>(dir.path() + QStringLiteral("/thumbnails"));
        // Path, edge and recipe together name the entry. An entry stored for the untouched
        // photograph is therefore not found once the photograph has been edited.
        const QString entry = cache->entryPath(path, edge, recipe);
        editor.setThumbnailCache(cache);
        // The folder has to exist before the picture can be saved into it. JPEG does not keep
        // colours exactly, which is why the tests compare thumbnail colours with thresholds
        // instead of equal values.
        return QDir().mkpath(QFileInfo(entry).absolutePath()) && picture.save(entry, "JPEG");
    }

    // The editor page is shown, on the photograph of that id when one is given.
    void open(const QString& id = QString())
    {
        // The context comes first, then the page is shown, and the selection is made last, so that
        // the editor already follows the list when the current photograph changes. Without an id
        // the tests can attach their spies before anything is loaded.
        editor.setContext(session.get(), &photos, &catalog);
        editor.setActive(true);
        if (!id.isEmpty()) select(id);
    }

    void select(const QString& id, bool toggle = false) { photos.select(rowOf(id), toggle, false); }

    // Loaded, rendered and no render owed.
    bool settled() const
    {
        // All four conditions are needed. Between the quick render and the full one nothing may be
        // running while the pause still lasts, which settling() covers, and a photograph that
        // failed to open has no picture. Tests of failures therefore wait for error() or for
        // loading() to end instead.
        return !editor.loading() && !editor.rendering() && !editor.settling() &&
               !editor.previewImage().isNull();
    }

    const PhotoAsset& stored(const QString& id) const
    {
        // This is a reference and not a copy. A test that wants to compare the state before and
        // after an edit has to copy the photograph first, as the test of a switch during a store
        // does.
        return session->assets().at(session->index().value(id));
    }
};
} // namespace

class TestEditorController : public QObject
{
    Q_OBJECT

  private slots:
    // QTest runs this after every test function and data row. Waiting here keeps a task of one
    // test from using processor time, files or counters while the next one runs.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    void startsEmptyWithItsSignalsInOrder()
    {
        EditorController editor;
        QVERIFY(!editor.active());
        QVERIFY(!editor.hasPhoto());
        QVERIFY(!editor.loading());
        QVERIFY(editor.error().isEmpty());
        QVERIFY(!editor.edited());
        QVERIFY(editor.histogram().isEmpty());
        QVERIFY(!editor.fillPending());
        QCOMPARE(editor.editRevision(), 0);
        QVERIFY(!editor.showClipping());
        QCOMPARE(editor.view()->zoom(), 1.0);
        QCOMPARE(editor.view()->viewCentre(), QPointF(0.5, 0.5));
        QCOMPARE(editor.tool(), QStringLiteral("none"));
        QCOMPARE(editor.masking()->activeMask(), -1);
        // The pause after the last change before the full render is part of the behaviour the
        // interface counts on. Being single-shot, the timer fires once per pause and has to be
        // started again by the next change.
        QCOMPARE(editor.settleTimer().interval(), 160);
        QVERIFY(editor.settleTimer().isSingleShot());

        const QStringList expected{
            "activeChanged",    "photoChanged",       "loadingChanged",      "settingsChanged",
            "cropModeChanged",  "toolChanged",        "busyChanged",         "peopleChanged",
            "clippingChanged",  "rawInfoChanged",     "photoCreated",        "compareModeChanged",
            "presetsChanged",   "clipboardChanged",   "editRevisionChanged", "autoSyncChanged",
            "referenceChanged", "presetHoverChanged", "previewChanged",      "fillPendingChanged",
            "notify",           "historyChanged"};
        const auto signalsOf = [](const QMetaObject& meta) {
            QStringList names;
            // Starting at methodOffset() leaves out what QObject brings along. The meta-object
            // lists signals in the order they are declared, so adding, removing, renaming or
            // moving one makes the comparison fail and asks for the list to be updated.
            for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
                if (meta.method(i).methodType() == QMetaMethod::Signal)
                    names << QString::fromLatin1(meta.method(i).name());
            return names;
        };
        QCOMPARE(signalsOf(EditorController::staticMetaObject), expected);
        QCOMPARE(signalsOf(PhotoExportController::staticMetaObject),
                 QStringList({"exportOptionsChanged", "exportPresetsChanged", "exportChanged"}));
        QCOMPARE(signalsOf(MaskController::staticMetaObject),
                 QStringList({"masksChanged", "activeMaskChanged"}));
        QCOMPARE(signalsOf(EditorView::staticMetaObject),
                 QStringList({"viewChanged", "zoomRequested"}));
    }

    // The sliders take their ranges and neutral values from the engine's table.
    void scalarRangesFollowTheTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("neutral");
        QTest::newRow("exposure") << "exposure" << -5.0 << 5.0 << 0.0;
        QTest::newRow("sharpenRadius") << "sharpenRadius" << 0.5 << 3.0 << 1.0;
        QTest::newRow("grainSize") << "grainSize" << 0.0 << 100.0 << 25.0;
    }

    void scalarRangesFollowTheTable()
    {
        QFETCH(QString, name);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, neutral);
        EditorController editor;
        const QVariantMap ranges = editor.scalarRanges();
        // One row for each basic name and no others, so a setting added to the engine's table has
        // to turn up here without further work.
        QCOMPARE(ranges.size(), qsizetype(DevelopSettings::basicNames().size()));
        const QVariantMap row = ranges.value(name).toMap();
        QCOMPARE(row.value("from").toDouble(), from);
        QCOMPARE(row.value("to").toDouble(), to);
        QCOMPARE(row.value("neutral").toDouble(), neutral);
        // The neutral value offered to the slider must be the one a fresh recipe holds. If the two
        // drifted apart, resetting a slider would count as an edit.
        QCOMPARE(DevelopSettings().value(name), neutral);
    }

    void followsTheCurrentPhotograph()
    {
        // Declared before the rig so that it outlives it: the connected function writes to this
        // list, and the editor may still send the signal while the rig is being taken down.
        QList<bool> loadingStates;
        Rig rig;
        const QString big = rig.add(QStringLiteral("big.png"), flat({2400, 1200}, Qt::darkCyan));
        const QString other = rig.add(QStringLiteral("other.png"), flat({300, 200}, Qt::gray));
        rig.open();
        QSignalSpy loading(&rig.editor, &EditorController::loadingChanged);
        connect(&rig.editor, &EditorController::loadingChanged, this,
                [&]() { loadingStates << rig.editor.loading(); });

        rig.select(big);
        QVERIFY(rig.editor.hasPhoto());
        QCOMPARE(rig.editor.fileName(), QStringLiteral("big.png"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // Loading is announced once at the start and once at the end, with the new state already
        // readable from inside the signal.
        QCOMPARE(loadingStates, (QList<bool>{true, false}));
        // The source is cut to a long edge of 2048 and keeps its shape: 2400 × 1200 becomes 2048 ×
        // 1024.
        QCOMPARE(rig.editor.sourceBuffer()->width, 2048);
        QCOMPARE(rig.editor.sourceBuffer()->height, 1024);
        QVERIFY(!rig.editor.beforeImage().isNull());

        // The same photograph again loads nothing.
        const quint64 generation = rig.editor.generation();
        // Selecting the current photograph again must not start a new generation, as that would
        // throw away the finished pictures and decode the file once more.
        rig.select(big);
        QCOMPARE(rig.editor.generation(), generation);
        QCOMPARE(loading.count(), 2);

        // An unchanged photograph is left without an undo step, and the view
        // starts over for the next one.
        rig.editor.setViewForTest(2.5, {0.2, 0.7}, true, QStringLiteral("mask"), 0);
        QSignalSpy view(rig.editor.view(), &EditorView::viewChanged);
        QSignalSpy cropMode(&rig.editor, &EditorController::cropModeChanged);
        QSignalSpy tool(&rig.editor, &EditorController::toolChanged);
        rig.select(other);
        QCOMPARE(rig.session->undoStack().count(), 0);
        QCOMPARE(rig.editor.view()->zoom(), 1.0);
        QCOMPARE(rig.editor.view()->viewCentre(), QPointF(0.5, 0.5));
        QVERIFY(!rig.editor.cropMode());
        QCOMPARE(rig.editor.tool(), QStringLiteral("none"));
        QCOMPARE(rig.editor.masking()->activeMask(), -1);
        // Zoom and centre are reset together and announced by a single signal. A listener would
        // otherwise see a moment with the new zoom and the old centre.
        QCOMPARE(view.count(), 1);
        QCOMPARE(cropMode.count(), 1);
        QCOMPARE(tool.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);

        // A changed one is committed as "Adjust" on the way out.
        rig.editor.setWorkingSettingsForTest(withExposure(0.5));
        rig.editor.liveChanged(false);
        rig.select(big);
        QCOMPARE(rig.session->undoStack().count(), 1);
        QCOMPARE(rig.session->undoStack().label(0), QStringLiteral("Adjust"));
        // The stored bytes belong to the photograph that was left. By now the editor already shows
        // the next one, so the recipe has to be stored before the current photograph changes.
        QCOMPARE(rig.stored(other).recipe, withExposure(0.5).toBytes());
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);

        // Leaving the page stores the change and lets the source go.
        rig.editor.setWorkingSettingsForTest(withExposure(-1));
        // No liveChanged() and no commit came before this. Leaving the page compares the working
        // recipe with the stored one, so the change is not lost even though no slider reported it.
        rig.editor.setActive(false);
        QCOMPARE(rig.stored(big).recipe, withExposure(-1).toBytes());
        QVERIFY(!rig.editor.hasPhoto());
        QVERIFY(!rig.editor.sourceBuffer());
        QVERIFY(rig.editor.previewImage().isNull());

        rig.editor.setActive(true);
        QCOMPARE(rig.editor.fileName(), QStringLiteral("big.png"));
        // The recipe is back as soon as the page is shown, while the pixels are not: the source
        // was released and has to be decoded again.
        QCOMPARE(rig.editor.workingSettings(), withExposure(-1));
        QVERIFY(rig.editor.loading());
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
    }

    void commitRecordsOneStepOnlyForAChange()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat({2048, 1365}, Qt::darkGreen));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QSignalSpy revisions(&rig.editor, &EditorController::editRevisionChanged);

        rig.editor.setWorkingSettingsForTest(withExposure(1));
        rig.editor.liveChanged(false);
        // The change was already reported live; the commit turns it into one step, with the same
        // label in the undo stack and in the photograph's own history.
        rig.editor.commit(QStringLiteral("Exposure"));
        QCOMPARE(rig.session->undoStack().count(), 1);
        QCOMPARE(rig.session->undoStack().label(0), QStringLiteral("Exposure"));
        QCOMPARE(rig.stored(id).history.size(), 1);
        QCOMPARE(rig.stored(id).history.last().label, QStringLiteral("Exposure"));
        QCOMPARE(rig.editor.editRevision(), 1);
        QVERIFY(rig.editor.edited());

        // The working recipe now equals the stored one, so a second commit adds neither an undo
        // step nor a history entry. Sliders can commit on every release without a check of their
        // own.
        rig.editor.commit(QStringLiteral("Exposure"));
        QCOMPARE(rig.session->undoStack().count(), 1);
        QCOMPARE(rig.stored(id).history.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);

        // Undo brings the stored recipe back and renders it in full at once.
        rig.session->undoStack().undo();
        QCOMPARE(rig.editor.workingSettings(), DevelopSettings());
        QVERIFY(!rig.editor.edited());
        QVERIFY(!rig.editor.settling());
        QVERIFY(rig.editor.rendering());
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(rig.editor.previewImage().width(), 2048);
        // The commit counted as one revision and the undo as another. The revision grows with
        // every change of stored edits, also when a recipe goes back to an earlier state.
        QCOMPARE(rig.editor.editRevision(), 2);

        // Nothing to write after an undo that restored the same recipe.
        rig.editor.commit(QStringLiteral("Exposure"));
        // The undone step stays undone: a commit without a change must not put a new step on the
        // stack.
        QCOMPARE(rig.session->undoStack().applied(), 0);
        QCOMPARE(revisions.count(), 2);

        // Another photograph's edits count too.
        const QString other = rig.add(QStringLiteral("b.png"), flat({20, 20}, Qt::red));
        rig.session->setEdits({{other, withExposure(2).toBytes()}}, QStringLiteral("Paste"));
        // The revision counts edits across the project and not just those of the current
        // photograph, while the working recipe stays as it is because the edit was made to another
        // one.
        QCOMPARE(rig.editor.editRevision(), 3);
        QCOMPARE(rig.editor.workingSettings(), DevelopSettings());
    }

    // A recipe this version cannot read stays as it is until the user really
    // changes the photograph.
    void unreadableRecipeSurvivesASwitch()
    {
        Rig rig;
        const QString first = rig.add(QStringLiteral("a.png"), flat({40, 30}, Qt::blue));
        const QString second = rig.add(QStringLiteral("b.png"), flat({40, 30}, Qt::red));
        const QByteArray future = R"({"v":2,"exposure":1.5})";
        rig.session->setEdits({{first, future}}, QStringLiteral("Import"));
        const int steps = rig.session->undoStack().count();
        rig.open(first);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        rig.select(second);
        // Bytes are compared and not parsed settings. An unreadable recipe and an empty one could
        // parse to the same settings, and a rewritten recipe would then go unnoticed.
        QCOMPARE(rig.stored(first).recipe, future);
        QCOMPARE(rig.session->undoStack().count(), steps);
    }

    void autoSyncCarriesOnlyTheChange_data()
    {
        QTest::addColumn<bool>("currentSelected");
        QTest::newRow("current among the selection") << true;
        QTest::newRow("current not selected") << false;
    }

    void autoSyncCarriesOnlyTheChange()
    {
        QFETCH(bool, currentSelected);
        Rig rig;
        const QString a = rig.add(QStringLiteral("a.png"), flat({40, 30}, Qt::blue));
        const QString b = rig.add(QStringLiteral("b.png"), flat({40, 30}, Qt::red));
        const QString c = rig.add(QStringLiteral("c.png"), flat({40, 30}, Qt::green));
        DevelopSettings own;
        // Both other photographs carry a contrast and an exposure of their own. The contrast shows
        // that settings the user did not touch survive, and the exposure whether the new value
        // arrived.
        own.setValue(QStringLiteral("contrast"), 30);
        own.setValue(QStringLiteral("exposure"), -0.5);
        rig.session->setEdits({{b, own.toBytes()}, {c, own.toBytes()}}, QStringLiteral("Setup"));
        const int steps = rig.session->undoStack().count();
        rig.open();
        rig.editor.setAutoSync(true);
        // The photograph selected last becomes the current one, so a is added at the end. Toggling
        // it once more takes it out of the selection while it stays current, which is the second
        // case.
        rig.select(b);
        rig.select(c, true);
        rig.select(a, true);
        if (!currentSelected) rig.select(a, true);
        QCOMPARE(rig.editor.currentAssetId(), a);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);

        rig.editor.setWorkingSettingsForTest(withExposure(1.25));
        rig.editor.liveChanged(false);
        rig.editor.commit(QStringLiteral("Exposure"));
        // The change to the current photograph and its copies to the others form a single step, so
        // one undo takes the whole change back.
        QCOMPARE(rig.session->undoStack().count(), steps + 1);
        QCOMPARE(rig.stored(a).recipe, withExposure(1.25).toBytes());
        for (const QString& id : {b, c}) {
            const DevelopSettings now = DevelopSettings::fromBytes(rig.stored(id).recipe);
            QCOMPARE(now.value(QStringLiteral("contrast")), 30.0);
            // The value is carried over as it is, not as a difference: b and c end at 1.25, where
            // adding to their own −0.5 would give 0.75. With the current photograph outside the
            // selection nothing is carried and −0.5 stays.
            QCOMPARE(now.value(QStringLiteral("exposure")), currentSelected ? 1.25 : -0.5);
        }
    }

    void rawShowsItsEmbeddedPreviewFirst_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("upright") << 0 << QSize(2048, 1365);
        QTest::newRow("one quarter turn") << 90 << QSize(1365, 2048);
    }

    void rawShowsItsEmbeddedPreviewFirst()
    {
        QFETCH(int, rotation);
        QFETCH(QSize, shown);
        Rig rig;
        const QString path = rig.dir.path() + QStringLiteral("/shot.dng");
        // The embedded preview is orange and the raw data blue, so the two stand for clearly
        // different pictures of one size.
        test::DngShot shot;
        // A camera's preview holds no more pixels than its sensor.
        shot.preview = flat({6000, 4000}, QColor(200, 120, 40));
        QVERIFY(test::writeDng(path, flat({6000, 4000}, QColor(40, 90, 160)), shot));
        const QString id = rig.addFile(path);
        rig.session->rotate({id}, rotation);

        Gate decode;
        QVERIFY(rig.openHeldBack(id, decode));
        QCOMPARE(rig.editor.previewImage().size(), shown);
        QCOMPARE(rig.editor.beforeImage().size(), shown);

        decode.open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QVERIFY(rig.editor.rawFacts().isRaw);
        // The size of the decoded source is read back instead of being written down. The source
        // stays in the frame of the file, so a quarter turn shows up in the preview alone, as
        // swapped sides.
        const QSize decoded(rig.editor.sourceBuffer()->width, rig.editor.sourceBuffer()->height);
        QCOMPARE(rig.editor.previewImage().size(), rotation ? decoded.transposed() : decoded);
    }

    void lateEmbeddedPreviewIsIgnored()
    {
        Rig rig;
        const QString path = rig.dir.path() + QStringLiteral("/shot.dng");
        test::DngShot shot;
        shot.preview = flat({60, 40}, Qt::yellow);
        QVERIFY(test::writeDng(path, flat({60, 40}, Qt::darkBlue), shot));
        const QString id = rig.addFile(path);

        Gate preview;
        // Shared, as the task may outlive a failed test.
        auto previews = std::make_shared<std::atomic<int>>(0);
        EditorController::Workers workers = EditorController::defaultWorkers();
        // The function type is spelled out because hold() is a template on the result and the
        // argument, and these cannot be deduced from a bare lambda.
        workers.embeddedPreview =
            preview.hold(std::function<QImage(const QString&)>([previews](const QString& file) {
                // The count goes up behind the gate, so it stays at 0 while the task waits and
                // reaches 1 once the task has really passed.
                ++*previews;
                return EditorController::defaultWorkers().embeddedPreview(file);
            }));
        rig.editor.setWorkers(workers);
        preview.arm();
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        const QImage developed = rig.editor.previewImage();
        QSignalSpy shownAgain(&rig.editor, &EditorController::previewChanged);
        preview.open();
        QTRY_COMPARE_WITH_TIMEOUT(previews->load(), 1, test::kWaitMs);
        // The count rises before the preview has been read, so the pool is waited for next, and
        // the posted events then deliver a result meant for this thread. Without both steps the
        // test could pass simply because the late picture had not arrived yet.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(shownAgain.count(), 0);
        QCOMPARE(rig.editor.previewImage(), developed);
    }

    // The library's thumbnail shows while the photograph is decoded and developed.
    void firstPictureIsTheLibraryThumbnail_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("shown");
        // The entry is stored under the recipe the photograph has at that moment. The edited row
        // thus shows that the thumbnail is looked up with the edited recipe, and the turned row
        // that the editor turns the stored 320 × 240 picture itself.
        QTest::newRow("as shot") << false << 0 << QSize(320, 240);
        QTest::newRow("edited") << true << 0 << QSize(320, 240);
        QTest::newRow("one quarter turn") << false << 90 << QSize(240, 320);
    }

    void firstPictureIsTheLibraryThumbnail()
    {
        QFETCH(bool, edited);
        QFETCH(int, rotation);
        QFETCH(QSize, shown);
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat({400, 300}, Qt::darkBlue));
        if (edited)
            rig.session->setEdits({{id, withExposure(0.5).toBytes()}}, QStringLiteral("Exposure"));
        if (rotation) rig.session->rotate({id}, rotation);
        // Unlike the photograph, so that the picture tells where it came from.
        QVERIFY(rig.cacheThumbnail(rig.session->resolvePath(rig.stored(id)), 320,
                                   rig.stored(id).recipe, flat({320, 240}, Qt::yellow)));

        Gate decode;
        QVERIFY(rig.openHeldBack(id, decode));
        QCOMPARE(rig.editor.previewImage().size(), shown);
        // The thumbnail is yellow and the photograph dark blue. High red with low blue can come
        // just from the thumbnail, and after the decode a red below 100 shows that the developed
        // picture took its place.
        const QColor first = rig.editor.previewImage().pixelColor(10, 10);
        QVERIFY2(first.red() > 200 && first.blue() < 80, qPrintable(first.name()));

        decode.open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(rig.editor.previewImage().size(), rotation ? QSize(300, 400) : QSize(400, 300));
        QVERIFY(rig.editor.previewImage().pixelColor(10, 10).red() < 100);
    }

    void firstPictureGivesWayToTheDecodeError()
    {
        Rig rig;
        const QString path = rig.dir.path() + QStringLiteral("/broken.jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Bytes without any picture structure under a JPEG name: the file exists, so the error
        // comes from the decode and not from a missing file.
        file.write(test::noise(4096));
        file.close();
        const QString id = rig.addFile(path);
        // The entry is stored for an edge of 640 where the other tests use 320, so the editor has
        // to find thumbnails of either size. The size of the picture inside plays no part in
        // finding it.
        QVERIFY(rig.cacheThumbnail(path, 640, {}, flat({64, 48}, Qt::yellow)));

        Gate decode;
        QVERIFY(rig.openHeldBack(id, decode));
        decode.open();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.error().isEmpty(), test::kWaitMs);
        QVERIFY(rig.editor.previewImage().isNull());
        QVERIFY(rig.editor.beforeImage().isNull());
    }

    // Once a photograph is developed, the thumbnails of the ones beside it
    // are read: stepping to one shows it in the switch itself, before any
    // work on a thread. One further off, or edited since, waits for its own.
    void aNeighbourShowsAtOnce_data()
    {
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("editedSince");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("the next") << 1 << false << true;
        QTest::newRow("one further off") << 2 << false << false;
        QTest::newRow("the next, edited since") << 1 << true << false;
    }
    void aNeighbourShowsAtOnce()
    {
        QFETCH(int, to);
        QFETCH(bool, editedSince);
        QFETCH(bool, atOnce);
        Rig rig;
        for (const char* name : {"a.png", "b.png", "c.png"})
            rig.add(QLatin1String(name), flat({400, 300}, Qt::darkBlue));
        // All three photographs have a thumbnail on disk. Whether one shows at once then depends
        // on whether it was read ahead, not on whether it exists.
        for (int row : {0, 1, 2})
            QVERIFY(rig.cacheThumbnail(rig.session->resolvePath(rig.stored(rig.ids.at(row))), 320,
                                       {}, flat({320, 240}, Qt::yellow)));
        rig.open(rig.ids.first());
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // The first photograph has a neighbour on one side only, so the list holds just b; c is
        // two steps away and is not read.
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.picturesReadAhead(), QStringList{rig.ids.at(1)},
                                  test::kWaitMs);
        // Going back finds the photograph left at hand, without reading it again.
        if (to == 1 && !editedSince) {
            rig.select(rig.ids.at(1));
            // Checked directly after the switch, before any event is handled, so a was kept when
            // it was left and not fetched again from disk.
            QVERIFY(rig.editor.picturesReadAhead().contains(rig.ids.first()));
            rig.select(rig.ids.first());
            QVERIFY(!rig.editor.previewImage().isNull());
            QVERIFY(rig.editor.previewImage().pixelColor(10, 10).red() > 200);
            QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
            // Waits until the editor is back where it began, with just b read ahead, so that the
            // rest of the test starts from the same state in every row.
            QTRY_COMPARE_WITH_TIMEOUT(rig.editor.picturesReadAhead(), QStringList{rig.ids.at(1)},
                                      test::kWaitMs);
        }
        // The edit makes the picture read ahead out of date, as it was made for the untouched
        // recipe. Showing it would flash the photograph without its edit.
        if (editedSince)
            rig.session->setEdits({{rig.ids.at(1), withExposure(0.5).toBytes()}},
                                  QStringLiteral("Exposure"));

        Gate decode;
        // Keeps the decode from finishing, so any picture seen right after the switch must have
        // been at hand already.
        rig.holdNextLoad(decode);
        rig.select(rig.ids.at(to));
        // No event loop runs between the selection and this line. A picture that needed a task on
        // a thread could not have been delivered yet, so the check separates what shows at once
        // from what shows soon.
        QCOMPARE(!rig.editor.previewImage().isNull(), atOnce);
        if (atOnce) {
            QVERIFY(rig.editor.previewImage().pixelColor(10, 10).red() > 200);
            QCOMPARE(rig.editor.histogram(),
                     EditorController::histogramOf(rig.editor.previewImage()));
        }
        decode.open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // The yellow thumbnail has next to no blue, so this tells that the developed photograph
        // replaced it in the end.
        QVERIFY(rig.editor.previewImage().pixelColor(10, 10).blue() > 60);
    }

    // The histogram tells of the picture the canvas shows of the photograph
    // named: none while nothing of it is shown yet, its thumbnail's while
    // that stands in, the developed picture's once there, and none for a
    // photograph that cannot be opened.
    void theHistogramIsThatOfThePhotographShown_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("one being decoded") << "decoded";
        QTest::newRow("one whose thumbnail stands in") << "thumbnail";
        QTest::newRow("one that cannot be opened") << "unreadable";
    }
    void theHistogramIsThatOfThePhotographShown()
    {
        QFETCH(QString, next);
        Rig rig;
        // The first photograph has a full histogram of its own. If it were left standing after the
        // switch, the checks below would find it under the name of the second.
        const QString first = rig.add(QStringLiteral("a.png"), bands({400, 300}));
        const QString second =
            next == QLatin1String("unreadable")
                ? rig.addFile(
                      test::writeUnreadablePhoto(rig.dir.path(), QStringLiteral("cut-data")))
                : rig.add(QStringLiteral("b.png"), flat({400, 300}, Qt::darkBlue));
        QVERIFY(!second.isEmpty());
        if (next == QLatin1String("thumbnail"))
            QVERIFY(rig.cacheThumbnail(rig.session->resolvePath(rig.stored(second)), 320, {},
                                       flat({320, 240}, Qt::yellow)));
        rig.open(first);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QVERIFY(!rig.editor.histogram().isEmpty());

        Gate decode;
        rig.holdNextLoad(decode);
        rig.select(second);
        if (next != QLatin1String("thumbnail")) {
            // Asked directly after the switch. An unreadable photograph and one still being
            // decoded look the same at this moment, and for both the old histogram must be gone.
            QVERIFY(rig.editor.histogram().isEmpty());
        } else {
            // The thumbnail may still have to be read on a thread, so its arrival is waited for.
            // That loading is still going on shows that the histogram is the thumbnail's and not
            // that of the developed picture.
            QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.previewImage().isNull(), test::kWaitMs);
            QVERIFY(rig.editor.loading());
            QCOMPARE(rig.editor.histogram(),
                     EditorController::histogramOf(rig.editor.previewImage()));
        }
        decode.open();
        if (next == QLatin1String("unreadable")) {
            QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.error().isEmpty(), Rig::kSettleMs);
            // Delivers anything a task may still have posted for the failed photograph, so that a
            // histogram arriving after the error would be caught.
            QCoreApplication::sendPostedEvents();
            QVERIFY(rig.editor.histogram().isEmpty());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
            QVERIFY(rig.editor.previewImage().pixelColor(10, 10).blue() > 60);
            QCOMPARE(rig.editor.histogram(),
                     EditorController::histogramOf(rig.editor.previewImage()));
        }
    }

    // A photograph whose file could not be decoded says why the moment it is
    // come back to, stepped to from beside it (where the photographs around
    // are read ahead) or jumped to, instead of showing its thumbnail until the
    // decode fails again; mended on disk since, it opens.
    void anUnreadablePhotographSaysWhyWhenComeBackTo_data()
    {
        QTest::addColumn<int>("from"); // the row it is come back to from
        QTest::addColumn<bool>("mended");
        // The unreadable photograph is row 0. Row 1 is beside it, where reading ahead could reach
        // it, and row 3 is far enough away that it does not come into question.
        QTest::newRow("stepped back to") << 1 << false;
        QTest::newRow("jumped back to") << 3 << false;
        QTest::newRow("stepped back to, mended since") << 1 << true;
    }
    void anUnreadablePhotographSaysWhyWhenComeBackTo()
    {
        QFETCH(int, from);
        QFETCH(bool, mended);
        Rig rig;
        const QString path = test::writeUnreadablePhoto(rig.dir.path(), QStringLiteral("cut-data"));
        const QString broken = rig.addFile(path);
        QVERIFY(!broken.isEmpty());
        for (const char* name : {"b.png", "c.png", "d.png"})
            rig.add(QLatin1String(name), flat({400, 300}, Qt::darkBlue));
        // The unreadable photograph gets a thumbnail too. Without one the missing picture further
        // down would prove nothing, as there would be none to show.
        for (const QString& id : rig.ids)
            QVERIFY(rig.cacheThumbnail(rig.session->resolvePath(rig.stored(id)), 320, {},
                                       flat({320, 240}, Qt::yellow)));
        rig.open(broken);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.loading() && !rig.editor.error().isEmpty(),
                                 Rig::kSettleMs);
        // The message of the first attempt is kept, and the same words must return without a new
        // decode.
        const QString why = rig.editor.error();
        rig.select(rig.ids.at(from));
        // Waiting until the other photograph is finished lets the reading ahead begin, which
        // happens once a photograph is developed.
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // Read ahead around it: c, beside either, and never the unreadable one.
        QTRY_VERIFY_WITH_TIMEOUT(rig.editor.picturesReadAhead().contains(rig.ids.at(2)),
                                 test::kWaitMs);
        QVERIFY(!rig.editor.picturesReadAhead().contains(broken));
        // Writes a real picture to the same path, so the remembered failure no longer describes
        // the file and must not be repeated.
        if (mended) QVERIFY(flat({400, 300}, Qt::darkGreen).save(path, "JPEG"));

        Gate decode;
        rig.holdNextLoad(decode);
        rig.select(broken);
        // Checked before the decode can report anything, as it would be held at the gate. The text
        // must therefore come from what was remembered, and for the mended file nothing may be
        // remembered any more.
        QCOMPARE(rig.editor.error(), mended ? QString() : why);
        if (!mended) QVERIFY(rig.editor.previewImage().isNull());
        decode.open();
        if (mended) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
            QVERIFY(rig.editor.error().isEmpty());
            return;
        }
        // Whatever still runs after the gate opens has to end with the same message, without a
        // picture and without a histogram, so the state does not flicker between failure and
        // thumbnail.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.loading(), Rig::kSettleMs);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rig.editor.error(), why);
        QVERIFY(rig.editor.previewImage().isNull());
        QVERIFY(rig.editor.histogram().isEmpty());
    }

    void quickRendersWhileSettling_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("cropMode");
        QTest::addColumn<int>("quickWidth");
        // A fitted picture is rendered at half size during a change, 2048 to 1024. A source of
        // 1200 is small enough to be rendered whole, and zooming in or cropping needs the full
        // pixels at once.
        QTest::newRow("large, fitted") << QSize(2048, 1365) << 1.0 << false << 1024;
        QTest::newRow("small enough") << QSize(1200, 800) << 1.0 << false << 1200;
        QTest::newRow("zoomed in") << QSize(2048, 1365) << 1.5 << false << 2048;
        QTest::newRow("cropping") << QSize(2048, 1365) << 1.0 << true << 2048;
    }

    void quickRendersWhileSettling()
    {
        QFETCH(QSize, source);
        QFETCH(double, zoom);
        QFETCH(bool, cropMode);
        QFETCH(int, quickWidth);
        // Declared before the rig because the connected function adds to it, and the rig may send
        // preview signals while it is taken down.
        QList<int> widths;
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat(source, Qt::darkCyan));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        rig.editor.setViewForTest(zoom, {0.5, 0.5}, cropMode, QStringLiteral("none"), -1);

        connect(&rig.editor, &EditorController::previewChanged, this,
                [&]() { widths << rig.editor.previewImage().width(); });
        rig.editor.setWorkingSettingsForTest(withExposure(0.3));
        rig.editor.liveChanged(false);
        // The live change starts the pause; the full render is owed until it ends, and settled()
        // does not hold before then.
        QVERIFY(rig.editor.settleTimer().isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!widths.isEmpty(), test::kWaitMs);
        QCOMPARE(widths.first(), quickWidth);
        // The pause ends in a full-quality render.
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // The last picture has the full width again whichever way the first was made. For the rows
        // without a reduced pass both widths are the same.
        QCOMPARE(widths.last(), source.width());

        // A commit does not wait for the pause.
        widths.clear();
        rig.editor.setWorkingSettingsForTest(withExposure(0.6));
        rig.editor.liveChanged(false);
        rig.editor.commit(QStringLiteral("Exposure"));
        // A commit is the end of a change, so the pause is cut short and the full render is asked
        // for directly.
        QVERIFY(!rig.editor.settleTimer().isActive());
        QVERIFY(!rig.editor.settling());
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(widths.last(), source.width());
        // At most the quick render already under way and the full one that follows it. A third
        // picture would mean the stopped pause still asked for a render of its own.
        QVERIFY(widths.size() <= 2);
    }

    void requestsDuringARenderGiveOneMore()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat({300, 200}, Qt::darkCyan));
        // Not armed yet, so the render that opening the photograph causes passes through. The
        // counter is shared for the same reason as the gate's state: the worker may run longer
        // than this function.
        Gate gate;
        auto renders = std::make_shared<std::atomic<int>>(0);
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.render = gate.hold(
            std::function<EditorController::RenderResult(const EditorController::RenderRequest&)>(
                [renders](const EditorController::RenderRequest& request) {
                    ++*renders;
                    return EditorController::renderPreview(request);
                }));
        rig.editor.setWorkers(workers);
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(renders->load(), 1);

        gate.arm();
        QSignalSpy busy(&rig.editor, &EditorController::busyChanged);
        // The first request starts a render, which now stops at the gate. The ten that follow find
        // it running and are remembered as one.
        rig.editor.requestRender();
        QVERIFY(rig.editor.rendering());
        for (int i = 0; i < 10; ++i)
            rig.editor.requestRender();
        // The editor became busy once; requests made while it is busy do not announce it again.
        QCOMPARE(busy.count(), 1);
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // One render from opening, the one that was held, and a single one for all ten requests: 1
        // + 1 + 1 = 3. The last is needed because the recipe may have changed since the held
        // render started.
        QCOMPARE(renders->load(), 3);
    }

    // A stage out of memory leaves no picture; the preview must fail, so what
    // is shown stays, instead of going blank. The picture is larger than what
    // earlier tests may have left free in the heap.
    void aPreviewWithoutMemoryFails()
    {
        REQUIRE_MEMORY_LIMITS();
        EditorController::RenderRequest request;
        // Made before memory is restricted, as the source itself takes 4000 × 3000 × 3 floats, 144
        // million bytes. What has to fail is the work on it and not this line.
        request.source = std::make_shared<const ImageBuffer>(ImageBuffer(4000, 3000));
        // A straighten angle gives the geometry stage something to do, so that the request needs
        // memory for a picture beside the source.
        request.recipe.crop.straighten = 3;
        EditorController::RenderResult result;
        QVERIFY(
            finishesInLittleMemory([&] { result = EditorController::renderPreview(request); }, 4));
        QVERIFY(result.failed);
        QVERIFY(result.image.isNull());
        // The very same request succeeds once memory is back, which shows that the failure came
        // from the shortage and not from the request.
        result = EditorController::renderPreview(request);
        QVERIFY(!result.failed);
        QVERIFY(!result.image.isNull());
    }

    void stagesAreReusedUntilTheirInputsChange()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), bands({320, 200}));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QVERIFY(rig.editor.geometryCacheValid());
        // The cache key of a QImage changes when its pixels are made anew or altered. Equal keys
        // therefore show that the picture was kept, which comparing the pixels could not tell from
        // an identical new one.
        const auto beforeKey = [&rig]() { return rig.editor.beforeImage().cacheKey(); };

        // Colour alone: the geometry stage and the before picture stay.
        qint64 before = beforeKey();
        const qint64 after = rig.editor.previewImage().cacheKey();
        DevelopSettings recipe = withExposure(0.7);
        // Replaces the working recipe and then reports it as a live change, as a moved slider
        // would. The same pair of calls drives every step of this test.
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(beforeKey(), before);
        QVERIFY(rig.editor.previewImage().cacheKey() != after);

        // A crop makes both again.
        recipe.crop.rect = QRectF(0.1, 0.1, 0.5, 0.5);
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QVERIFY(beforeKey() != before);
        // Half of each side of 320 × 200. The before picture follows the crop but not the colour,
        // so it has to be made again here while it could stay above.
        QCOMPARE(rig.editor.beforeImage().size(), QSize(160, 100));
        before = beforeKey();

        // A heal stroke is healed once and then reused.
        HealStroke stroke;
        stroke.points = {QPointF(0.3, 0.3)};
        stroke.radius = 0.03;
        recipe.heal = {stroke};
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QVERIFY(rig.editor.healedCache());
        // Kept to be compared after the next change. Healing belongs to the strokes and the
        // source, so the contrast set below must leave the same buffer in use.
        const auto healed = rig.editor.healedCache();
        QVERIFY(beforeKey() != before);
        before = beforeKey();
        recipe.setValue(QStringLiteral("contrast"), 20);
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(rig.editor.healedCache(), healed);
        QCOMPARE(beforeKey(), before);

        // Taking the stroke away empties the cache and frames the unhealed source.
        recipe.heal.clear();
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // An emptied cache matters as much as a filled one: a healed buffer left behind could be
        // framed again although the recipe has no strokes any more.
        QVERIFY(!rig.editor.healedCache());
        QVERIFY(beforeKey() != before);
    }

    void rotationTurnsEveryPicture()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), bands({320, 200}));
        rig.open();
        // Switched on before the photograph is selected, so the first render already brings the
        // clipping overlay and settled() is enough to wait for.
        rig.editor.setShowClipping(true);
        rig.select(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(rig.editor.overlayImage().size(), QSize(320, 200));

        rig.session->rotate({id}, 90);
        // The turn asks for a render at once, without the pause that follows a slider.
        QVERIFY(rig.editor.rendering());
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(rig.editor.previewImage().size(), QSize(200, 320));
        QCOMPARE(rig.editor.beforeImage().size(), QSize(200, 320));
        QCOMPARE(rig.editor.overlayImage().size(), QSize(200, 320));
        // The white band, first from the left, now runs along the top.
        QCOMPARE(rig.editor.overlayImage().pixel(100, 10), 0xFFE61E1EU);

        // A mask overlay turns too.
        DevelopSettings recipe;
        MaskLayer radial;
        radial.kind = QStringLiteral("radial");
        radial.adjust.insert(QStringLiteral("exposure"), 1);
        recipe.masks = {radial};
        rig.editor.setWorkingSettingsForTest(recipe);
        // With the mask tool and the first mask active the overlay shows the mask in place of the
        // clipping marks.
        rig.editor.setViewForTest(1, {0.5, 0.5}, false, QStringLiteral("mask"), 0);
        rig.editor.liveChanged(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(rig.editor.overlayImage().size(), QSize(200, 320));
        const QRgb centre = rig.editor.overlayImage().pixel(100, 160);
        QCOMPARE(qAlpha(centre), 150);
        // The overlay is premultiplied, so the red of 220 is stored scaled by its alpha: 220 × 150
        // / 255 is 129 in whole numbers.
        QCOMPARE(qRed(centre), 220 * 150 / 255);

        // Marks of another photograph change nothing here.
        const QString other = rig.add(QStringLiteral("b.png"), flat({20, 20}, Qt::red));
        rig.session->rotate({other}, 90);
        QVERIFY(!rig.editor.rendering());
    }

    void histogramOfPureBlack()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("black.png"), flat({64, 48}, Qt::black));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        const QVariantMap histogram = rig.editor.histogram();
        // The eight entries are the four channel lists, the two clipping shares and the two peaks,
        // all of which are looked at below.
        QCOMPARE(histogram.size(), 8);
        for (const char* key : {"r", "g", "b", "l"})
            QCOMPARE(histogram.value(QLatin1String(key)).toList().size(), 256);
        QCOMPARE(histogram.value("clipLow").toDouble(), 1.0);
        QCOMPARE(histogram.value("clipHigh").toDouble(), 0.0);
        // The peak is 1 although the first bin holds all 3072 pixels: pure black is left out of
        // it, so that a clipped end does not press the rest of the curve flat. It stays at 1 and
        // not 0, so heights can still be divided by it.
        QCOMPARE(histogram.value("max").toInt(), 1);
        QCOMPARE(histogram.value("lMax").toInt(), 1);
        QCOMPARE(histogram.value("l").toList().first().toInt(), 64 * 48);
    }

    void histogramCountsAtMost640Wide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("counted");
        QTest::newRow("640 as it is") << 640 << 640 * 10;
        // One pixel over the limit is already reduced. The height shrinks in proportion, 10 × 640
        // / 641, and rounds back to 10, while 1280 × 10 becomes 640 × 5.
        QTest::newRow("641 reduced") << 641 << 640 * 10;
        QTest::newRow("1280 reduced") << 1280 << 640 * 5;
    }

    void histogramCountsAtMost640Wide()
    {
        QFETCH(int, width);
        QFETCH(int, counted);
        const QVariantMap histogram =
            EditorController::histogramOf(flat({width, 10}, QColor(120, 130, 140)));
        // The picture has a single colour, so every counted pixel falls into one bin of each
        // channel. The sum of a channel and the peak must then both equal the number of pixels
        // counted.
        int total = 0;
        for (const QVariant& count : histogram.value("r").toList())
            total += count.toInt();
        QCOMPARE(total, counted);
        QCOMPARE(histogram.value("max").toInt(), counted);
    }

    void clippingOverlayMarksBothEnds()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("bands.png"), bands({400, 100}));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QVERIFY(rig.editor.overlayImage().isNull());
        QSignalSpy clipping(&rig.editor, &EditorController::clippingChanged);
        rig.editor.setShowClipping(true);
        QCOMPARE(clipping.count(), 1);
        // Right after switching the overlay on, the old state may still count as settled. Waiting
        // for the overlay as well makes sure the new render has come in.
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled() && !rig.editor.overlayImage().isNull(),
                                 Rig::kSettleMs);
        const QImage overlay = rig.editor.overlayImage();
        QCOMPARE(overlay.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(overlay.pixel(50, 50), 0xFFE61E1EU);  // white
        // Pure red has one channel at the top and two at the bottom, so it qualifies for both
        // marks, and the colour of the highlights must win.
        QCOMPARE(overlay.pixel(150, 50), 0xFFE61E1EU); // red: high wins over low
        QCOMPARE(overlay.pixel(250, 50), 0xFF1E3CE6U); // black
        QCOMPARE(qAlpha(overlay.pixel(350, 50)), 0);   // grey
    }

    void failuresAreShownInPlaceOfThePicture()
    {
        Rig rig;
        const QString moved = rig.add(QStringLiteral("moved.png"), flat({40, 30}, Qt::blue));
        const QString brokenPath = rig.dir.path() + QStringLiteral("/photos/broken.png");
        QVERIFY(test::writeFile(brokenPath, "not a picture"));
        const QString broken = rig.addFile(brokenPath);
        const QString fine = rig.add(QStringLiteral("fine.png"), flat({40, 30}, Qt::red));
        QVERIFY(QFile::remove(rig.stored(moved).sourcePath));
        rig.open(moved);
        // The missing file is reported within the selection itself: nothing is loading afterwards,
        // so no task was needed to find out.
        QCOMPARE(rig.editor.error(),
                 QStringLiteral("The file was not found at its saved location."));
        QVERIFY(!rig.editor.loading());
        QVERIFY(!rig.editor.rendering());
        QVERIFY(rig.editor.previewImage().isNull());

        rig.select(broken);
        // The message of the previous photograph is gone the moment the next is selected, even
        // though this one is going to fail as well.
        QVERIFY(rig.editor.error().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.loading(), test::kWaitMs);
        // The text is compared with what the loader itself says about the file, so the editor
        // passes the reason on instead of replacing it with one of its own.
        QCOMPARE(rig.editor.error(), photo::load(brokenPath, 2048).status.message);
        QVERIFY(!rig.editor.error().isEmpty());
        QVERIFY(!rig.editor.rendering());
        QVERIFY(rig.editor.previewImage().isNull());

        rig.select(fine);
        QVERIFY(rig.editor.error().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
    }

    void lateResultsOfTheLastPhotographAreDropped_data()
    {
        QTest::addColumn<bool>("holdRender");
        QTest::addColumn<bool>("newProject");
        QTest::newRow("load, photograph") << false << false;
        QTest::newRow("render, photograph") << true << false;
        QTest::newRow("load, project") << false << true;
        QTest::newRow("render, project") << true << true;
    }

    void lateResultsOfTheLastPhotographAreDropped()
    {
        QFETCH(bool, holdRender);
        QFETCH(bool, newProject);
        Rig rig;
        const QString first = rig.add(QStringLiteral("a.png"), flat({80, 60}, Qt::blue));
        // Declared after the rig and so destroyed before it. That is why the test ends by taking
        // the editor off this project: the rig's own destructor would come too late.
        std::unique_ptr<ProjectSession> nextSession = rig.newSession(QStringLiteral("Next"));
        QVERIFY(nextSession);
        const QString second = rig.add(QStringLiteral("b.png"), flat({50, 50}, Qt::red),
                                       newProject ? nextSession.get() : nullptr);
        Gate gate;
        if (holdRender)
            rig.holdNextRender(gate);
        else
            rig.holdNextLoad(gate);
        rig.open(first);
        // The render can start only after the decode. Without this wait the switch could come
        // before the render has begun, and the row would test a late load instead.
        if (holdRender) QTRY_VERIFY_WITH_TIMEOUT(rig.editor.rendering(), test::kWaitMs);

        PhotoListModel nextPhotos;
        if (newProject) {
            nextPhotos.setSession(nextSession.get());
            // The list already has its session when the editor receives both, and the photograph
            // is selected afterwards, in the same order as Rig::open().
            rig.editor.setContext(nextSession.get(), &nextPhotos, &rig.catalog);
            nextPhotos.select(0, false, false);
        } else {
            rig.select(second);
        }
        QCOMPARE(rig.editor.currentAssetId(), second);
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(rig.editor.previewImage().size(), QSize(50, 50));
        // The second photograph may be finished before the late result of the first arrives. The
        // pool and the posted events are drained to bring that result in, and the size must still
        // be 50 × 50 and not 80 × 60.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(rig.editor.previewImage().size(), QSize(50, 50));
        rig.editor.setContext(nullptr, nullptr, &rig.catalog);
    }

    // Closing the project while its photograph loads leaves nothing loading.
    void closingWhileLoadingEndsTheLoad()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat({80, 60}, Qt::blue));
        Gate gate;
        rig.holdNextLoad(gate);
        rig.open(id);
        QVERIFY(rig.editor.loading());
        QSignalSpy loading(&rig.editor, &EditorController::loadingChanged);
        rig.editor.setContext(nullptr, nullptr, &rig.catalog);
        // Loading ends with the project and not with the task, which is still waiting at the gate.
        // An indicator tied to the task would go on turning without a photograph.
        QVERIFY(!rig.editor.loading());
        QCOMPARE(loading.count(), 1);
        gate.open();
        QThreadPool::globalInstance()->waitForDone();
        // Brings in the result of the decode after its project is gone. It must neither set the
        // source nor start loading again.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!rig.editor.loading());
        QVERIFY(!rig.editor.sourceBuffer());
        QVERIFY(rig.editor.previewImage().isNull());
    }

    // View, adjustment, white-balance, targeted-adjustment and reference commands.

    void viewKeepsItsLimits()
    {
        EditorController editor;
        QSignalSpy view(editor.view(), &EditorView::viewChanged);
        editor.view()->setZoom(100);
        QCOMPARE(editor.view()->zoom(), 64.0);
        editor.view()->setZoom(0.01);
        QCOMPARE(editor.view()->zoom(), 0.1);
        editor.view()->setZoom(1);
        // Each of the three calls changed the zoom, the ones that were cut to 64 and 0.1 included,
        // and each is announced once.
        QCOMPARE(view.count(), 3);
        // A difference of one part in ten million million counts as the same zoom and is not
        // announced. The next count of 4 therefore belongs to the centre alone.
        editor.view()->setZoom(1.0000000000001);
        editor.view()->setViewCentre({-0.2, 1.5});
        QCOMPARE(editor.view()->viewCentre(), QPointF(0, 1));
        QCOMPARE(view.count(), 4);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // One bad coordinate makes the whole centre invalid, so the good half is not taken over
        // either. Such a number would otherwise stay in the view and spoil every later calculation
        // made from it.
        for (double bad : {nan, inf, -inf}) {
            editor.view()->setZoom(bad);
            editor.view()->setViewCentre({bad, 0.5});
            editor.view()->setViewCentre({0.5, bad});
        }
        QCOMPARE(view.count(), 4);
        QCOMPARE(editor.view()->zoom(), 1.0);
        QCOMPARE(editor.view()->viewCentre(), QPointF(0, 1));

        // Without a photograph only "none" is a tool.
        QSignalSpy tool(&editor, &EditorController::toolChanged);
        editor.setTool(QStringLiteral("mask"));
        QCOMPARE(editor.tool(), QStringLiteral("none"));
        QCOMPARE(tool.count(), 0);
    }

    void cropDragsRenderOnlyWhenCropModeEnds()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat({60, 40}, Qt::darkCyan));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        rig.editor.setTool(QStringLiteral("crop"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // In crop mode the whole picture is shown, with the frame drawn over it, so the user can
        // still move the frame to parts outside it.
        QCOMPARE(rig.editor.previewImage().size(), QSize(60, 40));
        QSignalSpy busy(&rig.editor, &EditorController::busyChanged);
        QSignalSpy settings(&rig.editor, &EditorController::settingsChanged);
        rig.editor.setCropRect(0.1, 0.1, 0.5, 0.5);
        rig.editor.setCropRect(0.2, 0.1, 0.5, 0.5);
        // The frame follows at once; the picture stays whole and is not rendered again.
        QCOMPARE(settings.count(), 2);
        QCOMPARE(rig.editor.crop().value(QStringLiteral("x")).toDouble(), 0.2);
        // Both drags changed the recipe and told the interface, yet no render began, as the
        // picture underneath does not depend on the frame while crop mode lasts.
        QCOMPARE(busy.count(), 0);
        rig.editor.setCropMode(false);
        QVERIFY(busy.count() > 0);
        // Half of 60 × 40: the crop takes effect in the picture only now that the mode has ended.
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.previewImage().size(), QSize(30, 20), test::kWaitMs);
    }

    void leavingCropModeCommitsTheCropOnce_data()
    {
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("tool none") << QStringLiteral("none");
        QTest::newRow("tool mask") << QStringLiteral("mask");
        QTest::newRow("crop mode off") << QString();
    }

    void leavingCropModeCommitsTheCropOnce()
    {
        QFETCH(QString, leaveBy);
        // Declared before the rig, since the editor is given a reference to it and must not
        // outlive it.
        test::FakeVision vision;
        Rig rig;
        rig.editor.setVisionBackend(vision);
        const QString id = rig.add(QStringLiteral("a.png"), flat({60, 40}, Qt::darkCyan));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // Tool names must match exactly: a capital letter or a word that is no tool leaves the
        // tool as it was.
        for (const QString& name : {QStringLiteral("Crop"), QStringLiteral("brush")}) {
            rig.editor.setTool(name);
            QCOMPARE(rig.editor.tool(), QStringLiteral("none"));
        }
        rig.editor.setTool(QStringLiteral("crop"));
        QVERIFY(rig.editor.cropMode());
        rig.editor.setCropRect(0.1, 0.1, 0.5, 0.5);
        if (leaveBy.isEmpty())
            rig.editor.setCropMode(false);
        else
            rig.editor.setTool(leaveBy);
        QVERIFY(!rig.editor.cropMode());
        QCOMPARE(rig.editor.tool(), leaveBy.isEmpty() ? QStringLiteral("none") : leaveBy);
        // The mask tool looks for the people it can offer.
        QCOMPARE(rig.editor.peopleState(), leaveBy == QLatin1String("mask")
                                               ? QStringLiteral("finding")
                                               : QStringLiteral("idle"));
        // Whichever way crop mode is left, the crop becomes one step. Choosing the tool none
        // afterwards finds nothing changed and adds no second one.
        QCOMPARE(rig.session->undoStack().count(), 1);
        QCOMPARE(rig.session->undoStack().label(0), QStringLiteral("Crop"));
        rig.editor.setTool(QStringLiteral("none"));
        QCOMPARE(rig.session->undoStack().count(), 1);
    }

    void busyTextSaysWhatRuns()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), bands({160, 100}));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QVERIFY(!rig.editor.busy());
        QVERIFY(rig.editor.busyText().isEmpty());

        // A stroke not yet healed is being removed.
        Gate gate;
        // Holding the render keeps the editor busy for as long as the test needs to read the text.
        // Without the gate a picture this small could be finished before the checks.
        rig.holdNextRender(gate);
        DevelopSettings recipe;
        HealStroke stroke;
        stroke.points = {QPointF(0.3, 0.3)};
        stroke.radius = 0.05;
        recipe.heal = {stroke};
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QVERIFY(rig.editor.busy());
        QCOMPARE(rig.editor.busyText(), QStringLiteral("Removing…"));
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);

        // Once healed, a colour change is rendered without a text.
        Gate again;
        rig.holdNextRender(again);
        rig.editor.setValue(QStringLiteral("contrast"), 30);
        QVERIFY(rig.editor.busy());
        // The strokes were healed in the previous render and are reused, so the text for removing
        // must not appear again although the recipe still has them.
        QVERIFY(rig.editor.busyText().isEmpty());

        // Matching says so over a render.
        const QString other = rig.add(QStringLiteral("b.png"), bands({160, 100}));
        // Adds b to the selection, which makes it current. Toggling the first photograph then
        // takes it out of the selection but makes it current again, leaving b as the one selected
        // beside it.
        rig.select(other, true);
        rig.select(id, true);
        QCOMPARE(rig.editor.currentAssetId(), id);
        rig.editor.matchExposures();
        // The render stopped at the second gate has not come back yet. Both kinds of work are
        // under way at this point, and the text of the matching must win.
        QVERIFY(rig.editor.rendering());
        QCOMPARE(rig.editor.busyText(), QStringLiteral("Matching exposures…"));
        again.open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled() && !rig.editor.busy(), Rig::kSettleMs);
    }

    void adjustmentCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("band");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("emitted");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("exposure above range") << "value"
                                              << "exposure" << 0 << 0.0 << 7.0 << 5.0 << 1;
        // The value ends where it was, yet one change is announced: 9 differs from the 5 in place
        // and is cut afterwards. The slider, which stands at 9, needs that signal to return to 5.
        QTest::newRow("exposure at its maximum") << "value"
                                                 << "exposure" << 0 << 5.0 << 9.0 << 5.0 << 1;
        // A basic setting takes a number that is not one as its neutral value, so the 1 becomes 0.
        // The mixer, in the rows further down, ignores such numbers and keeps what it had.
        QTest::newRow("exposure not a number") << "value"
                                               << "exposure" << 0 << 1.0 << nan << 0.0 << 1;
        QTest::newRow("same value") << "value"
                                    << "contrast" << 0 << 20.0 << 20.0 << 20.0 << 0;
        QTest::newRow("unknown name") << "value"
                                      << "brightness" << 0 << 0.0 << 3.0 << 0.0 << 0;
        QTest::newRow("mixer above range") << "mixer"
                                           << "hue" << 0 << 0.0 << 250.0 << 100.0 << 1;
        // The bands are numbered 0 to 7, so 8 is the first number outside. Nothing may be written,
        // and the check reads band 0 instead.
        QTest::newRow("mixer band 8") << "mixer"
                                      << "hue" << 8 << 0.0 << 10.0 << 0.0 << 0;
        QTest::newRow("mixer Hue") << "mixer"
                                   << "Hue" << 0 << 0.0 << 10.0 << 0.0 << 0;
        QTest::newRow("mixer not a number") << "mixer"
                                            << "saturation" << 2 << 5.0 << nan << 5.0 << 0;
        QTest::newRow("mixer infinite") << "mixer"
                                        << "luminance" << 7 << 5.0 << -inf << 5.0 << 0;
    }

    void adjustmentCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(int, band);
        QFETCH(double, start);
        QFETCH(double, value);
        QFETCH(double, stored);
        QFETCH(int, emitted);
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat({60, 40}, Qt::darkCyan));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        const bool mixer = command == QLatin1String("mixer");
        const auto read = [&]() {
            if (!mixer) return rig.editor.values().value(name).toDouble();
            // A band outside the range cannot be read back, so band 0 stands in for it, both when
            // the start value is set and when the result is compared.
            const int at = band < 8 ? band : 0;
            // The name is put in lower case here because the row with a capital letter has no
            // entry of its own to read. The call under test still gets the name exactly as the row
            // gives it.
            return rig.editor.mixer().at(at).toMap().value(name.toLower()).toDouble();
        };
        if (mixer)
            rig.editor.setMixerValue(band < 8 ? band : 0, name.toLower(), start);
        else
            rig.editor.setValue(name, start);
        // The start value causes a render of its own. It has to be over before the call under
        // test, or rendering() below would be true for the wrong reason.
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QSignalSpy settings(&rig.editor, &EditorController::settingsChanged);
        if (mixer)
            rig.editor.setMixerValue(band, name, value);
        else
            rig.editor.setValue(name, value);
        QCOMPARE(read(), stored);
        QCOMPARE(settings.count(), emitted);
        // Asked directly after the call: a change that is announced starts a render at once, and
        // one that is refused starts none.
        QCOMPARE(rig.editor.rendering(), emitted > 0);
    }

    void curvesAndReadOuts()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat({60, 40}, Qt::darkCyan));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QCOMPARE(rig.editor.values().size(), 51);
        QCOMPARE(rig.editor.mixer().size(), 8);
        QSignalSpy settings(&rig.editor, &EditorController::settingsChanged);
        // One point makes no curve, so the call is refused as a whole and the identity stays.
        rig.editor.setCurvePoints(QStringLiteral("rgb"), {QVariantList{0.5, 0.6}});
        QCOMPARE(settings.count(), 0);
        QCOMPARE(rig.editor.curvePoints(QStringLiteral("rgb")),
                 (QVariantList{QVariantList{0.0, 0.0}, QVariantList{1.0, 1.0}}));
        // The points arrive out of order and two of them are just 0.00001 apart. They are put in
        // order and the close pair becomes one, which leaves three points with (0.5, 0.6) in the
        // middle.
        rig.editor.setCurvePoints(QStringLiteral("rgb"),
                                  {QVariantList{0, 0}, QVariantList{0.50001, 0.4},
                                   QVariantList{0.5, 0.6}, QVariantList{1, 1}});
        QCOMPARE(settings.count(), 1);
        QCOMPARE(
            rig.editor.curvePoints(QStringLiteral("rgb")),
            (QVariantList{QVariantList{0.0, 0.0}, QVariantList{0.5, 0.6}, QVariantList{1.0, 1.0}}));
        // A channel that does not exist gives an empty list, as does a request for fewer than two
        // samples, which could not cover both ends of the curve.
        QVERIFY(rig.editor.curvePoints(QStringLiteral("luma")).isEmpty());
        QVERIFY(rig.editor.curveSamples(QStringLiteral("red"), 1).isEmpty());
        // The number of samples is cut to 1024, and the first and last still fall on the ends of
        // the curve.
        const QVariantList samples = rig.editor.curveSamples(QStringLiteral("red"), 5000);
        QCOMPARE(samples.size(), 1024);
        QCOMPARE(samples.first().toDouble(), 0.0);
        QCOMPARE(samples.last().toDouble(), 1.0);
        // The master samples follow the parametric regions as the render does.
        const double before = rig.editor.curveSamples(QStringLiteral("rgb"), 3).at(1).toDouble();
        rig.editor.setValue(QStringLiteral("paraDarks"), 60);
        QVERIFY(rig.editor.curveSamples(QStringLiteral("rgb"), 3).at(1).toDouble() > before);
        QCOMPARE(rig.editor.frameAspect(), 1.5);
    }

    // The interface speaks the photograph as displayed; the recipe keeps the file's frame.
    void cropAndGeometryAsDisplayed()
    {
        Rig rig;
        const QString path = rig.dir.path() + QStringLiteral("/photos/wide.png");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(flat({600, 400}, Qt::darkCyan).save(path));
        PhotoAsset photo;
        photo.sourcePath = path;
        photo.fileName = QStringLiteral("wide.png");
        photo.format = QStringLiteral("png");
        // The recorded size is ten times that of the file on disk. The output size further down is
        // worked out from these numbers, so the photograph is added by hand with the size filled
        // in.
        photo.width = 6000;
        photo.height = 4000;
        QCOMPARE(rig.session->addAssets({photo}), 1);
        const QString id = rig.session->assets().last().id;
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        const auto rect = [&]() { return rig.editor.workingSettings().crop.rect; };

        rig.editor.setCropAspect(1);
        // A square in a 3:2 picture takes the full height and 4000 / 6000 = 2/3 of the width. It
        // is centred, which leaves 1/6 on either side.
        QCOMPARE(rect(), QRectF(1.0 / 6, 0, 2.0 / 3, 1));
        // Zero and negative ratios both mean no fixed ratio and bring back the whole picture. The
        // square is set anew each time so that there is something to bring back.
        for (double whole : {-1.0, 0.0}) {
            rig.editor.setCropAspect(1);
            rig.editor.setCropAspect(whole);
            QCOMPARE(rect(), QRectF(0, 0, 1, 1));
        }
        // A frame one hundredth of the width is too narrow and is refused, not widened: the whole
        // picture from the step before remains.
        rig.editor.setCropRect(0.2, 0.2, 0.01, 0.5);
        QCOMPARE(rect(), QRectF(0, 0, 1, 1));

        // Numbers that are not finite change nothing and say nothing.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QSignalSpy settings(&rig.editor, &EditorController::settingsChanged);
        const CropSettings kept = rig.editor.workingSettings().crop;
        for (double bad : {nan, inf, -inf}) {
            rig.editor.setCropRect(bad, 0, 0.5, 0.5);
            rig.editor.setCropRect(0, 0, bad, 1);
            rig.editor.setStraighten(bad);
            rig.editor.setCropAspect(bad);
        }
        QCOMPARE(settings.count(), 0);
        QVERIFY(rig.editor.workingSettings().crop == kept);

        // Zoom runs from 100 to 150. Values below and above are cut to the nearer end, so the
        // picture is not shrunk inside its frame.
        rig.editor.setTransform(QStringLiteral("zoom"), 90);
        QCOMPARE(rig.editor.workingSettings().crop.zoom, 100.0);
        rig.editor.setTransform(QStringLiteral("zoom"), 200);
        QCOMPARE(rig.editor.workingSettings().crop.zoom, 150.0);
        rig.editor.commit(QStringLiteral("Transform"));
        rig.editor.resetTransform();
        QCOMPARE(rig.session->undoStack().label(1), QStringLiteral("Reset Transform"));
        // Neutral already: nothing more to record.
        const int steps = rig.session->undoStack().count();
        // Both resets find their settings neutral, and a step that changes nothing would make an
        // undo appear to do nothing.
        rig.editor.resetTransform();
        rig.editor.resetCrop();
        QCOMPARE(rig.session->undoStack().count(), steps);

        // One quarter turn: the left half as displayed is the bottom half of the file.
        rig.session->rotate({id}, 90);
        rig.editor.setCropRect(0, 0, 0.5, 1);
        // After a clockwise quarter turn the bottom edge of the file is on the left. The displayed
        // x of 0 to 0.5 becomes y from 0.5 to 1 in the file, across its full width.
        QCOMPARE(rect(), QRectF(0, 0.5, 1, 0.5));
        QCOMPARE(rig.editor.crop().value("width").toDouble(), 0.5);
        rig.editor.setCropRect(0, 0, 1, 1);
        QCOMPARE(rig.editor.frameAspect(), 400.0 / 600);
        DevelopSettings half = rig.editor.workingSettings();
        half.crop.rect = QRectF(0, 0, 0.5, 1);
        rig.editor.setWorkingSettingsForTest(half);
        // The left half of the file is 3000 × 4000 pixels. Turned by a quarter, it leaves as 4000
        // × 3000, so the output size is given as displayed too.
        QCOMPARE(rig.editor.outputPixels(), QSize(4000, 3000));
        QCOMPARE(rig.editor.outputSize(), QStringLiteral("4000 × 3000 px"));

        // Two turns: perspective is stored against the file and read as displayed.
        rig.session->rotate({id}, 90);
        rig.editor.setTransform(QStringLiteral("vertical"), 30);
        // Upside down, the top of the display is the bottom of the file, so the sign changes on
        // the way into the recipe and changes back when crop() reads it.
        QCOMPARE(rig.editor.workingSettings().crop.vert, -30.0);
        QCOMPARE(rig.editor.crop().value("vertical").toDouble(), 30.0);

        const DevelopSettings unflipped = rig.editor.workingSettings();
        const int before = rig.session->undoStack().count();
        rig.editor.flip(true);
        QVERIFY(rig.editor.crop().value("flipHorizontal").toBool());
        rig.editor.flip(true);
        // Flipping twice must restore the recipe exactly, other values included, yet each flip is
        // a step of its own because the user made two changes.
        QCOMPARE(rig.editor.workingSettings(), unflipped);
        QCOMPARE(rig.session->undoStack().count(), before + 2);
        QCOMPARE(rig.session->undoStack().label(before), QStringLiteral("Flip Horizontal"));
        QCOMPARE(rig.session->undoStack().label(before + 1), QStringLiteral("Flip Horizontal"));
    }

    void whiteBalanceFromPresetsAndTheCamera()
    {
        Rig rig;
        const QString jpeg = rig.add(QStringLiteral("a.jpg"), flat({60, 40}, Qt::darkCyan));
        const QString dark = rig.add(QStringLiteral("dark.png"), flat({60, 40}, QColor(3, 2, 4)));
        rig.open(jpeg);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        rig.editor.setWhiteBalance(QStringLiteral("tungsten"));
        // Without a camera value the reference is daylight at 5500 K: (181.82 − 350.88) / 1.96 is
        // −86.25, the number the conversion test gives for the same pair.
        QVERIFY(std::abs(rig.editor.values().value("temperature").toDouble() + 86.25) < 0.01);
        QCOMPARE(rig.editor.values().value("tint").toDouble(), 0.0);
        QCOMPARE(rig.session->undoStack().label(0), QStringLiteral("White Balance"));
        const int steps = rig.session->undoStack().count();
        // None of these three calls may change anything: preset and profile names are matched
        // letter for letter, and a temperature in kelvin has no meaning for a file that is not
        // RAW.
        rig.editor.setWhiteBalance(QStringLiteral("Daylight"));
        rig.editor.setKelvin(3000);
        rig.editor.setProfile(QStringLiteral("Vivid"));
        QCOMPARE(rig.session->undoStack().count(), steps);
        QCOMPARE(rig.editor.kelvin(), 0.0);
        QCOMPARE(rig.editor.rawInfo().value("isRaw").toBool(), false);
        rig.editor.setProfile(QStringLiteral("vivid"));
        QCOMPARE(rig.editor.profile(), QStringLiteral("vivid"));
        QCOMPARE(rig.session->undoStack().label(steps), QStringLiteral("Profile"));

        // Too dark to judge: auto is as shot.
        rig.select(dark);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // Temperature and tint are moved away from zero first, so that the zeros below show that
        // auto wrote them.
        rig.editor.setValue(QStringLiteral("temperature"), 40);
        rig.editor.setValue(QStringLiteral("tint"), -10);
        rig.editor.setWhiteBalance(QStringLiteral("auto"));
        QCOMPARE(rig.editor.values().value("temperature").toDouble(), 0.0);
        QCOMPARE(rig.editor.values().value("tint").toDouble(), 0.0);

        // A RAW file whose camera recorded 5000 K.
        EditorController::Workers workers = EditorController::defaultWorkers();
        // Loads the file normally and then marks the result as RAW with a camera temperature, so
        // the commands for RAW files can be tested without a camera's file.
        workers.load = [](const QString& path) {
            EditorController::LoadResult result = EditorController::loadPhoto(path);
            result.rawInfo.isRaw = true;
            result.rawInfo.kelvin = 5000;
            return result;
        };
        rig.editor.setWorkers(workers);
        rig.select(jpeg);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // The camera's own temperature is the neutral position of the slider, so asking for 5000 K
        // replaces the tungsten setting from before with 0.
        rig.editor.setKelvin(5000);
        QCOMPARE(rig.editor.values().value("temperature").toDouble(), 0.0);
        QCOMPARE(rig.editor.kelvin(), 5000.0);
        rig.editor.setKelvin(100000);
        // 100000 K is cut to 60000 first: (200 − 16.67) / 1.96 = 93.54. Without the limit the
        // slider would stand at about 96.9.
        QVERIFY(std::abs(rig.editor.values().value("temperature").toDouble() - 93.54) < 0.01);
        QCOMPARE(rig.editor.rawInfo().value("kelvin").toDouble(), 5000.0);
    }

    void pickerNeutralisesTheSpot_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<double>("tint");
        QTest::newRow("grey") << QColor(128, 128, 128) << 0.5 << 0.0 << 0.0;
        // No balance can make pure blue grey, so both sliders stop at their ends.
        QTest::newRow("pure blue") << QColor(0, 0, 255) << 0.5 << 100.0 << -100.0;
        // The position is cut to the picture before it is turned into a pixel number. Converting
        // 1e300 straight to an integer would be undefined.
        QTest::newRow("far outside") << QColor(0, 0, 255) << 1e300 << 100.0 << -100.0;
    }

    void pickerNeutralisesTheSpot()
    {
        QFETCH(QColor, colour);
        QFETCH(double, x);
        QFETCH(double, temperature);
        QFETCH(double, tint);
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat({60, 40}, colour));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // A temperature is already in place when the spot is picked. Grey must still give 0, so
        // the pick has to judge the colour before development and replace the setting, not add to
        // it.
        rig.editor.setValue(QStringLiteral("temperature"), 50);
        rig.editor.commit(QStringLiteral("Temperature"));
        QSignalSpy settings(&rig.editor, &EditorController::settingsChanged);
        rig.editor.pickWhiteBalance(std::numeric_limits<double>::quiet_NaN(), 0.5);
        QCOMPARE(settings.count(), 0);
        rig.editor.pickWhiteBalance(x, 0.5);
        QVERIFY(std::abs(rig.editor.values().value("temperature").toDouble() - temperature) < 0.5);
        QVERIFY(std::abs(rig.editor.values().value("tint").toDouble() - tint) < 0.5);
        QCOMPARE(rig.session->undoStack().label(1), QStringLiteral("White Balance"));
    }

    void autoToneAndShotFacts()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), bands({160, 100}));
        PhotoMetadata facts;
        facts.aperture = 2.8;
        facts.shutterSeconds = 0.004;
        rig.session->setMetadata({{id, facts}});
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        const QVariantMap shot = rig.editor.shotInfo();
        // No ISO was recorded, and a missing fact is an empty text and not a zero. The shutter
        // time is shown as a fraction: 1 / 0.004 = 250.
        QCOMPARE(shot.value("iso").toString(), QString());
        QCOMPARE(shot.value("aperture").toString(), QStringLiteral("f / 2.8"));
        QCOMPARE(shot.value("shutter").toString(), QStringLiteral("1/250 sec"));

        DevelopSettings recipe;
        // Four settings outside the six tone values and one of them, the exposure, are set to 3.
        // The four must keep it, and the exposure must be replaced.
        for (const char* name : {"temperature", "tint", "vibrance", "grain", "exposure"})
            recipe.setValue(QLatin1String(name), 3);
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.autoTone();
        const QVariantMap after = rig.editor.values();
        const QStringList tone{"exposure", "contrast", "highlights", "shadows", "whites", "blacks"};
        const QVariantMap proposed = [&]() {
            QVariantMap map;
            // The expected values come from the same function the tool tests check, applied to the
            // editor's own source. This test thus covers whether the command stores the proposal,
            // not how good it is.
            const DevelopSettings made = develop::autoTone(*rig.editor.sourceBuffer(), recipe);
            for (const QString& name : tone)
                map.insert(name, made.value(name));
            return map;
        }();
        // Goes through all the values the editor reports, so a setting changed by mistake is found
        // without being named here.
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            QCOMPARE(it.value().toDouble(), tone.contains(it.key())
                                                ? proposed.value(it.key()).toDouble()
                                                : recipe.value(it.key()));
        QCOMPARE(rig.session->undoStack().label(0), QStringLiteral("Auto Tone"));
    }

    void targetedDragBendsTheCurve()
    {
        Rig rig;
        // Grey 77 of 255: luminance 0.302.
        const QString id = rig.add(QStringLiteral("a.png"), flat({60, 40}, QColor(77, 77, 77)));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        const auto near = [](const QVariantList& points, const QList<QPointF>& expected) {
            if (points.size() != expected.size()) return false;
            for (int i = 0; i < points.size(); ++i) {
                const QVariantList p = points.at(i).toList();
                if (std::abs(p.at(0).toDouble() - expected.at(i).x()) > 0.005 ||
                    std::abs(p.at(1).toDouble() - expected.at(i).y()) > 0.005)
                    return false;
            }
            return true;
        };
        const QString rgb = QStringLiteral("rgb");
        QVERIFY(rig.editor.tatStart(0.5, 0.5, QStringLiteral("curve")));
        // A full drag moves the point by 0.8 of the range, so half a drag adds 0.4: 0.302 becomes
        // 0.702.
        rig.editor.tatDrag(0.5);
        QVERIFY(near(rig.editor.curvePoints(rgb), {{0, 0}, {0.302, 0.702}, {1, 1}}));
        // The comma operator makes the drag first and then reads the curve. At 1 the point would
        // reach 0.302 + 0.8 = 1.102 and is already stopped at the top, so a drag of 3 gives the
        // same curve.
        const QVariantList full = (rig.editor.tatDrag(1), rig.editor.curvePoints(rgb));
        rig.editor.tatDrag(3);
        QCOMPARE(rig.editor.curvePoints(rgb), full);
        // Back at the press point nothing is recorded.
        rig.editor.tatDrag(0);
        rig.editor.tatEnd();
        QCOMPARE(rig.session->undoStack().count(), 0);
        // The drag is over, so a further movement is ignored: the curve still has just its two end
        // points.
        rig.editor.tatDrag(0.5);
        QCOMPARE(rig.editor.curvePoints(rgb).size(), 2);

        // A point within reach moves instead of a new one being added. The spot,
        // read before development, is the tone that the curve gives at 0.3.
        const ToneCurve bent({{0, 0}, {0.32, 0.4}, {1, 1}});
        const int grey = int(std::lround(bent.evaluate(0.3) * 255));
        const QString toned =
            rig.add(QStringLiteral("b.png"), flat({60, 40}, QColor(grey, grey, grey)));
        rig.select(toned);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        rig.editor.setCurvePoints(
            rgb, {QVariantList{0, 0}, QVariantList{0.32, 0.4}, QVariantList{1, 1}});
        rig.editor.setCompareMode(QStringLiteral("before"));
        QVERIFY(rig.editor.tatStart(0.5, 0.5, QStringLiteral("curve")));
        // The press at 0.3 is 0.02 away from the point at 0.32, within reach. −0.25 × 0.8 = −0.2
        // takes its height from 0.4 to 0.2, and its x stays at 0.32.
        rig.editor.tatDrag(-0.25);
        QVERIFY(near(rig.editor.curvePoints(rgb), {{0, 0}, {0.32, 0.2}, {1, 1}}));
        rig.editor.tatEnd();
        QCOMPARE(rig.session->undoStack().label(0), QStringLiteral("Tone Curve"));

        // A grey spot has no hue to adjust.
        QSignalSpy notices(&rig.editor, &EditorController::notify);
        // The start is refused and says why, once. A drag that began without a hue would have no
        // bands to move.
        QVERIFY(!rig.editor.tatStart(0.5, 0.5, QStringLiteral("hue")));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(
            notices.first().at(0).toString(),
            QStringLiteral("That part of the picture is grey. Pick a part that has a colour."));
        QCOMPARE(notices.first().at(1).toBool(), true);
        // Positions run from 0 up to but not including 1, so x = 1 lies just past the last column
        // and has no sample.
        QVERIFY(rig.editor.sampleAt(1, 0.5).isEmpty());
    }

    void targetedDragNudgesTheMixer()
    {
        Rig rig;
        // Hue 45°: halfway between orange and yellow.
        const QString id = rig.add(QStringLiteral("a.png"), flat({60, 40}, QColor(255, 191, 0)));
        rig.open(id);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QVERIFY(rig.editor.tatStart(0.5, 0.5, QStringLiteral("saturation")));
        rig.editor.tatDrag(1);
        const QVariantList bands = rig.editor.mixer();
        // A full drag is worth 150, and at this hue the two bands share it equally: 75 each. The
        // tolerance allows for the colour in 8 bits, whose hue is 44.9° and not quite 45°.
        QVERIFY(std::abs(bands.at(1).toMap().value("saturation").toDouble() - 75) < 1);
        QVERIFY(std::abs(bands.at(2).toMap().value("saturation").toDouble() - 75) < 1);
        QCOMPARE(bands.at(0).toMap().value("saturation").toDouble(), 0.0);
        rig.editor.tatEnd();
        QCOMPARE(rig.session->undoStack().label(0), QStringLiteral("Colour Mixer"));
    }

    // A drag the photograph switch interrupts leaves both photographs as they were.
    void switchingEndsADragUnapplied_data()
    {
        QTest::addColumn<bool>("newProject");
        QTest::newRow("another photograph") << false;
        QTest::newRow("another project") << true;
    }

    void switchingEndsADragUnapplied()
    {
        QFETCH(bool, newProject);
        Rig rig;
        const QString first = rig.add(QStringLiteral("a.png"), flat({60, 40}, QColor(255, 191, 0)));
        std::unique_ptr<ProjectSession> nextSession = rig.newSession(QStringLiteral("Next"));
        const QString second = rig.add(QStringLiteral("b.png"), flat({60, 40}, Qt::gray),
                                       newProject ? nextSession.get() : nullptr);
        rig.open(first);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QVERIFY(rig.editor.tatStart(0.5, 0.5, QStringLiteral("hue")));
        // The drag is left open here, with neither an end nor a commit before the switch.
        rig.editor.tatDrag(0.6);
        PhotoListModel nextPhotos;
        if (newProject) {
            nextPhotos.setSession(nextSession.get());
            rig.editor.setContext(nextSession.get(), &nextPhotos, &rig.catalog);
            nextPhotos.select(0, false, false);
        } else {
            rig.select(second);
        }
        QCOMPARE(rig.editor.currentAssetId(), second);
        // Movements that still arrive from the old drag must not reach the photograph now shown,
        // which was never pressed.
        rig.editor.tatDrag(1);
        rig.editor.tatEnd();
        QCOMPARE(rig.editor.workingSettings(), DevelopSettings());
        // An unfinished drag is dropped, whereas a slider change not yet committed is stored as
        // "Adjust" on the way out. Nothing may be written to the photograph that was left.
        QVERIFY(rig.stored(first).recipe.isEmpty());
        ProjectSession& shown = newProject ? *nextSession : *rig.session;
        QVERIFY(shown.assets().last().recipe.isEmpty());
        QCOMPARE(shown.undoStack().count(), 0);
        QCOMPARE(rig.session->undoStack().count(), 0);
        // The second project and its list are destroyed before the rig, so the editor has to let
        // go of them here.
        rig.editor.setContext(nullptr, nullptr, &rig.catalog);
    }

    void referenceFollowsItsPhotograph()
    {
        Rig rig;
        const QString a = rig.add(QStringLiteral("a.png"), flat({2000, 1000}, Qt::darkCyan));
        const QString b = rig.add(QStringLiteral("b.png"), flat({60, 40}, Qt::red));
        rig.session->rotate({a}, 90);
        rig.open(a);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        QSignalSpy reference(&rig.editor, &EditorController::referenceChanged);
        QSignalSpy preview(&rig.editor, &EditorController::previewChanged);
        rig.editor.toggleReference();
        QCOMPARE(rig.editor.referenceId(), a);
        QCOMPARE(rig.editor.referenceName(), QStringLiteral("a.png"));
        QCOMPARE(rig.editor.compareMode(), QStringLiteral("reference"));
        // One signal for the choice, which already has a name but no picture, and a second one
        // when the picture has been made on a thread.
        QCOMPARE(reference.count(), 1);
        QVERIFY(rig.editor.referenceImage().isNull());
        QTRY_COMPARE_WITH_TIMEOUT(reference.count(), 2, test::kWaitMs);
        QVERIFY(preview.count() >= 1);
        // The reference is cut to a long edge of 1600, smaller than the source of the editor, and
        // is turned like its photograph: 1600 × 800 becomes 800 × 1600.
        QCOMPARE(rig.editor.referenceImage().size(), QSize(800, 1600));

        // On another photograph the reference stays until this one is asked for.
        rig.select(b);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        // In the reference view the command first goes back to the normal one, and the next call
        // returns to the same reference, although another photograph is current by now.
        rig.editor.toggleReference();
        QCOMPARE(rig.editor.compareMode(), QStringLiteral("after"));
        rig.editor.toggleReference();
        QCOMPARE(rig.editor.compareMode(), QStringLiteral("reference"));
        QCOMPARE(rig.editor.referenceId(), a);
        rig.editor.toggleReference();
        // With true the current photograph becomes the new reference, even though one is already
        // set.
        rig.editor.toggleReference(true);
        QCOMPARE(rig.editor.referenceId(), b);
        QCOMPARE(rig.editor.compareMode(), QStringLiteral("reference"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.referenceImage().size(), QSize(60, 40), test::kWaitMs);

        // An edit of the reference renders it again.
        const QRgb red = rig.editor.referenceImage().pixel(5, 5);
        // The edit goes to the stored recipe through the session and not through the editor's
        // controls, and the reference picture has to follow that as well.
        rig.session->setEdits({{b, withExposure(-2).toBytes()}}, QStringLiteral("Paste"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.editor.referenceImage().pixel(5, 5) != red, test::kWaitMs);

        // Clearing it leaves the reference view.
        reference.clear();
        QSignalSpy compare(&rig.editor, &EditorController::compareModeChanged);
        rig.editor.setReference(QString());
        QCOMPARE(rig.editor.compareMode(), QStringLiteral("after"));
        QCOMPARE(compare.count(), 1);
        QCOMPARE(reference.count(), 1);
        QVERIFY(rig.editor.referenceImage().isNull());

        // Another project has no reference.
        rig.editor.setReference(a);
        // The new reference may still be on its way when the project changes. After the pool and
        // the posted events are drained its picture must not turn up in the other project.
        rig.editor.setCompareMode(QStringLiteral("reference"));
        std::unique_ptr<ProjectSession> next = rig.newSession(QStringLiteral("Next"));
        PhotoListModel nextPhotos;
        nextPhotos.setSession(next.get());
        rig.editor.setContext(next.get(), &nextPhotos, &rig.catalog);
        QVERIFY(rig.editor.referenceId().isEmpty());
        QCOMPARE(rig.editor.compareMode(), QStringLiteral("after"));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QVERIFY(rig.editor.referenceImage().isNull());
        rig.editor.setContext(nullptr, nullptr, &rig.catalog);
    }

    void onlyTheLatestReferenceIsShown()
    {
        Rig rig;
        const QString slow = rig.add(QStringLiteral("slow.png"), flat({40, 30}, Qt::blue));
        const QString quick = rig.add(QStringLiteral("quick.png"), flat({60, 40}, Qt::red));
        const QString gone = rig.add(QStringLiteral("gone.png"), flat({20, 20}, Qt::green));
        QVERIFY(QFile::remove(rig.stored(gone).sourcePath));
        auto held = std::make_shared<QSemaphore>(0);
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.reference = [held](const EditorController::ReferenceRequest& request) {
            // Only the slow photograph waits, told apart by its file name. Its picture is thereby
            // bound to be finished after that of the one chosen later.
            if (request.path.endsWith(QStringLiteral("slow.png"))) held->acquire();
            return EditorController::renderReferencePicture(request);
        };
        rig.editor.setWorkers(workers);
        rig.open(quick);
        rig.editor.setReference(slow);
        rig.editor.setReference(quick);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.referenceImage().isNull(), test::kWaitMs);
        // Lets the older request finish last. A result accepted merely because it is the newest to
        // arrive would put the 40 × 30 picture under the name of quick.png.
        held->release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rig.editor.referenceImage().size(), QSize(60, 40));
        QCOMPARE(rig.editor.referenceId(), quick);

        // A file that went away keeps its name, without a picture.
        QSignalSpy reference(&rig.editor, &EditorController::referenceChanged);
        rig.editor.setReference(gone);
        // The second signal comes even without a picture, so that the interface can tell a failed
        // reference from one still being made.
        QTRY_COMPARE_WITH_TIMEOUT(reference.count(), 2, test::kWaitMs);
        QCOMPARE(rig.editor.referenceId(), gone);
        QCOMPARE(rig.editor.referenceName(), QStringLiteral("gone.png"));
        QVERIFY(rig.editor.referenceImage().isNull());
    }

    // A save in the middle of a change makes a step that stays open to it; a
    // second save with the change back where it began leaves no step open, so
    // the next change never takes back a step before it (here one of two
    // photographs).
    void aSaveWithTheChangeBackWhereItBeganLeavesNoStepOpen()
    {
        Rig rig;
        const QString a = rig.add(QStringLiteral("a.png"), flat({40, 30}, Qt::blue));
        const QString b = rig.add(QStringLiteral("b.png"), flat({40, 30}, Qt::red));
        DevelopSettings own;
        own.setValue(QStringLiteral("contrast"), 30);
        rig.session->setEdits({{a, own.toBytes()}, {b, own.toBytes()}}, QStringLiteral("Setup"));
        rig.open();
        rig.select(a);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        DevelopSettings brighter = own;
        brighter.exposure = 1;
        rig.editor.setWorkingSettingsForTest(brighter);
        rig.editor.commitForSave();
        // The step for both photographs and the one the save made. The latter stays open, so that
        // further movement of the same change can go into it.
        QCOMPARE(rig.session->undoStack().count(), 2);
        rig.editor.setWorkingSettingsForTest(own);
        // The recipe is back where the change began, so the step made by the first save goes away
        // again and the step for both photographs is on top.
        rig.editor.commitForSave();
        DevelopSettings vivid = own;
        vivid.setValue(QStringLiteral("vibrance"), 10);
        rig.editor.setWorkingSettingsForTest(vivid);
        rig.editor.commit(QStringLiteral("Vibrance"));
        // The setup and the vibrance. Had the editor still believed its own step to be open, the
        // vibrance would have replaced the setup, leaving one step and taking the contrast from b.
        QCOMPARE(rig.session->undoStack().count(), 2);
        QCOMPARE(rig.session->undoStack().undoLabel(), QStringLiteral("Vibrance"));
        QCOMPARE(rig.stored(a).recipe, vivid.toBytes());
        QCOMPARE(rig.stored(b).recipe, own.toBytes());
    }

    // Whatever a store sets off, the change stays on the photograph it was
    // made on, as one step: here a listener moves the photo list to another
    // photograph while the project takes the change in, and the editor
    // follows it only once the store is done.
    void aSwitchAskedForDuringAStoreWaitsForItsEnd_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("signal");
        // Four ways to store, each with two signals that are sent in the middle of storing, make
        // eight rows. After a save the store extends an open step instead of making a new one,
        // which is a different path.
        for (const char* store : {"commit", "save", "commit after a save", "save after a save"})
            for (const char* signal : {"edits", "undo stack"})
                QTest::addRow("%s, %s", store, signal)
                    << QString::fromLatin1(store) << QString::fromLatin1(signal);
    }
    void aSwitchAskedForDuringAStoreWaitsForItsEnd()
    {
        QFETCH(QString, store);
        QFETCH(QString, signal);
        Rig rig;
        const QString a = rig.add(QStringLiteral("a.png"), flat({40, 30}, Qt::blue));
        const QString b = rig.add(QStringLiteral("b.png"), flat({40, 30}, Qt::red));
        DevelopSettings ownA, ownB;
        ownA.setValue(QStringLiteral("exposure"), 0.7);
        ownB.setValue(QStringLiteral("exposure"), -0.95);
        rig.session->setEdits({{a, ownA.toBytes()}}, QStringLiteral("Exposure"));
        rig.session->setEdits({{b, ownB.toBytes()}}, QStringLiteral("Exposure"));
        // A copy, since stored() gives a reference whose contents would change along with the
        // project.
        const PhotoAsset beforeB = rig.stored(b);
        rig.open(a);
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), Rig::kSettleMs);
        DevelopSettings changed = ownA;
        changed.setValue(QStringLiteral("contrast"), 10);
        if (store.endsWith(QLatin1String("after a save"))) {
            rig.editor.setWorkingSettingsForTest(changed);
            rig.editor.commitForSave();
            // The second value makes the store after the save a real change, to be taken up by the
            // step the save left open.
            changed.setValue(QStringLiteral("contrast"), 20);
        }
        rig.editor.setWorkingSettingsForTest(changed);

        bool asked = false;
        const auto moveOn = [&] {
            // The signal may come more than once during one store. The flag lets the first one
            // move the list and the rest pass, and it also records that the signal came at all.
            if (!std::exchange(asked, true)) rig.select(b);
        };
        // Declared after everything the connected function uses, so it is destroyed first and the
        // connection ends before the flag and the rig go.
        QObject listener;
        if (signal == QLatin1String("edits"))
            connect(rig.session.get(), &ProjectSession::editsChanged, &listener, moveOn);
        else
            connect(&rig.session->undoStack(), &UndoStack::changed, &listener, moveOn);
        if (store.startsWith(QLatin1String("save")))
            rig.editor.commitForSave();
        else
            rig.editor.commit(QStringLiteral("Contrast"));

        QVERIFY(asked);
        QCOMPARE(rig.stored(a).recipe, changed.toBytes());
        // The first exposure and the change, nothing more: a save and the commit after it share
        // one entry in the history.
        QCOMPARE(rig.stored(a).history.size(), 2);
        QCOMPARE(rig.stored(b).recipe, beforeB.recipe);
        QCOMPARE(rig.stored(b).history, beforeB.history);
        // Two steps from the preparation and one for the change, in the rows with a save before it
        // as well.
        QCOMPARE(rig.session->undoStack().count(), 3);
        // The switch was delayed and not dropped: by the time the store has returned, the editor
        // has followed the list to b and holds that photograph's own recipe.
        QCOMPARE(rig.editor.currentAssetId(), b);
        QCOMPARE(rig.editor.workingSettings(), ownB);
        // The change, moved on from in the middle, is one step of its own photograph.
        rig.session->undoStack().undo();
        QCOMPARE(rig.stored(a).recipe, ownA.toBytes());
        QCOMPARE(rig.stored(b).recipe, beforeB.recipe);
    }
};

BREVO_TEST_MAIN(TestEditorController)
#include "tst_editorcontroller.moc"
