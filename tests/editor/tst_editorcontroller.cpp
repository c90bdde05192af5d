#include "catalog.h"
#include "dngwriter.h"
#include "editorcontroller.h"
#include "paths.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "projectsession.h"
#include "testsupport.h"

#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace brevo;

namespace
{
// Holds the worker tasks passed through it until opened; opens when it goes,
// so that no task waits past its test.
class Gate
{
  public:
    ~Gate() { open(); }
    void open() { m_semaphore->release(1 << 20); }
    // work, held at the gate when armed at the moment the task starts.
    template <typename R, typename A>
    std::function<R(const A&)> hold(std::function<R(const A&)> work)
    {
        return [work, semaphore = m_semaphore, armed = m_armed](const A& argument) {
            if (armed->exchange(false)) semaphore->acquire();
            return work(argument);
        };
    }
    void arm() { m_armed->store(true); }

  private:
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
    const int w = size.width() / 4;
    painter.fillRect(0, 0, w, size.height(), Qt::white);
    painter.fillRect(w, 0, w, size.height(), QColor(255, 0, 0));
    painter.fillRect(2 * w, 0, w, size.height(), Qt::black);
    painter.fillRect(3 * w, 0, size.width() - 3 * w, size.height(), QColor(128, 128, 128));
    return picture;
}

DevelopSettings withExposure(double stops)
{
    DevelopSettings recipe;
    recipe.setValue(QStringLiteral("exposure"), stops);
    return recipe;
}

// A project in a temporary folder with its photo list, the catalog and the
// editor, as the application wires them.
struct Rig {
    QTemporaryDir dir;
    CatalogStore catalog;
    std::unique_ptr<ProjectSession> session;
    PhotoListModel photos;
    EditorController editor;
    QStringList ids;

    Rig()
    {
        paths::setRootOverride(dir.path() + QStringLiteral("/root"));
        catalog.open(dir.path() + QStringLiteral("/catalog"));
        session = newSession(QStringLiteral("Trip"));
        photos.setSession(session.get());
    }
    ~Rig()
    {
        editor.setContext(nullptr, nullptr, &catalog);
        paths::setRootOverride(QString());
    }

    std::unique_ptr<ProjectSession> newSession(const QString& name)
    {
        auto made = ProjectSession::create(
            dir.path() + QLatin1Char('/') + name + QStringLiteral(".brevobook"), name, AlbumSpec{});
        return made.ok() ? std::move(*made.value) : nullptr;
    }

    QString add(const QString& name, const QImage& picture, ProjectSession* into = nullptr)
    {
        const QString path = dir.path() + QStringLiteral("/photos/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!picture.isNull() && !picture.save(path)) return {};
        return addFile(path, into);
    }

    QString addFile(const QString& path, ProjectSession* into = nullptr)
    {
        ProjectSession* target = into ? into : session.get();
        PhotoAsset photo;
        photo.sourcePath = path;
        photo.fileName = QFileInfo(path).fileName();
        photo.format = QFileInfo(path).suffix().toLower();
        photo.importedAt = nowUtc();
        photo.fileMtime = nowUtc();
        if (target->addAssets({photo}) != 1) return {};
        const QString id = target->assets().last().id;
        if (!into) ids << id;
        return id;
    }

    // The next decode or render waits at the gate until it opens.
    void holdNextLoad(Gate& gate)
    {
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.load = gate.hold(workers.load);
        editor.setWorkers(workers);
        gate.arm();
    }
    void holdNextRender(Gate& gate)
    {
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.render = gate.hold(workers.render);
        editor.setWorkers(workers);
        gate.arm();
    }

    // The editor page is shown, on the photograph of that id when one is given.
    void open(const QString& id = QString())
    {
        editor.setContext(session.get(), &photos, &catalog);
        editor.setActive(true);
        if (!id.isEmpty()) select(id);
    }

    int rowOf(const QString& id) const
    {
        for (int row = 0; row < photos.count(); ++row)
            if (photos.assetAt(row).id == id) return row;
        return -1;
    }

    void select(const QString& id, bool toggle = false) { photos.select(rowOf(id), toggle, false); }

    // Loaded, rendered and no render owed.
    bool settled() const
    {
        return !editor.loading() && !editor.rendering() && !editor.settling() &&
               !editor.previewImage().isNull();
    }

    const PhotoAsset& stored(const QString& id) const
    {
        return session->assets().at(session->index().value(id));
    }
};
} // namespace

class TestEditorController : public QObject
{
    Q_OBJECT

  private slots:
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
        QCOMPARE(editor.editRevision(), 0);
        QVERIFY(!editor.showClipping());
        QCOMPARE(editor.zoom(), 1.0);
        QCOMPARE(editor.viewCentre(), QPointF(0.5, 0.5));
        QCOMPARE(editor.tool(), QStringLiteral("none"));
        QCOMPARE(editor.activeMask(), -1);
        QCOMPARE(editor.settleTimer().interval(), 160);
        QVERIFY(editor.settleTimer().isSingleShot());

        const QStringList expected{"activeChanged",        "photoChanged",
                                   "loadingChanged",       "settingsChanged",
                                   "cropModeChanged",      "toolChanged",
                                   "busyChanged",          "peopleChanged",
                                   "activeMaskChanged",    "clippingChanged",
                                   "viewChanged",          "zoomRequested",
                                   "rawInfoChanged",       "photoCreated",
                                   "compareModeChanged",   "presetsChanged",
                                   "clipboardChanged",     "editRevisionChanged",
                                   "autoSyncChanged",      "exportOptionsChanged",
                                   "exportPresetsChanged", "referenceChanged",
                                   "presetHoverChanged",   "previewChanged",
                                   "exportChanged",        "notify",
                                   "historyChanged"};
        QStringList signalNames;
        const QMetaObject& meta = EditorController::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                signalNames << QString::fromLatin1(meta.method(i).name());
        QCOMPARE(signalNames, expected);
    }

    void followsTheCurrentPhotograph()
    {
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
        QTRY_VERIFY(rig.settled());
        QCOMPARE(loadingStates, (QList<bool>{true, false}));
        QCOMPARE(rig.editor.sourceBuffer()->width, 2048);
        QCOMPARE(rig.editor.sourceBuffer()->height, 1024);
        QVERIFY(!rig.editor.beforeImage().isNull());

        // The same photograph again loads nothing.
        const quint64 generation = rig.editor.generation();
        rig.select(big);
        QCOMPARE(rig.editor.generation(), generation);
        QCOMPARE(loading.count(), 2);

        // An unchanged photograph is left without an undo step, and the view
        // starts over for the next one.
        rig.editor.setViewForTest(2.5, {0.2, 0.7}, true, QStringLiteral("mask"), 0);
        QSignalSpy view(&rig.editor, &EditorController::viewChanged);
        QSignalSpy cropMode(&rig.editor, &EditorController::cropModeChanged);
        QSignalSpy tool(&rig.editor, &EditorController::toolChanged);
        rig.select(other);
        QCOMPARE(rig.session->undoStack().count(), 0);
        QCOMPARE(rig.editor.zoom(), 1.0);
        QCOMPARE(rig.editor.viewCentre(), QPointF(0.5, 0.5));
        QVERIFY(!rig.editor.cropMode());
        QCOMPARE(rig.editor.tool(), QStringLiteral("none"));
        QCOMPARE(rig.editor.activeMask(), -1);
        QCOMPARE(view.count(), 1);
        QCOMPARE(cropMode.count(), 1);
        QCOMPARE(tool.count(), 1);
        QTRY_VERIFY(rig.settled());

        // A changed one is committed as "Adjust" on the way out.
        rig.editor.setWorkingSettingsForTest(withExposure(0.5));
        rig.editor.liveChanged(false);
        rig.select(big);
        QCOMPARE(rig.session->undoStack().count(), 1);
        QCOMPARE(rig.session->undoStack().label(0), QStringLiteral("Adjust"));
        QCOMPARE(rig.stored(other).recipe, withExposure(0.5).toBytes());
        QTRY_VERIFY(rig.settled());

        // Leaving the page stores the change and lets the source go.
        rig.editor.setWorkingSettingsForTest(withExposure(-1));
        rig.editor.setActive(false);
        QCOMPARE(rig.stored(big).recipe, withExposure(-1).toBytes());
        QVERIFY(!rig.editor.hasPhoto());
        QVERIFY(!rig.editor.sourceBuffer());
        QVERIFY(rig.editor.previewImage().isNull());

        rig.editor.setActive(true);
        QCOMPARE(rig.editor.fileName(), QStringLiteral("big.png"));
        QCOMPARE(rig.editor.workingSettings(), withExposure(-1));
        QVERIFY(rig.editor.loading());
        QTRY_VERIFY(rig.settled());
    }

    void commitRecordsOneStepOnlyForAChange()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat({2048, 1365}, Qt::darkGreen));
        rig.open(id);
        QTRY_VERIFY(rig.settled());
        QSignalSpy revisions(&rig.editor, &EditorController::editRevisionChanged);

        rig.editor.setWorkingSettingsForTest(withExposure(1));
        rig.editor.liveChanged(false);
        rig.editor.commit(QStringLiteral("Exposure"));
        QCOMPARE(rig.session->undoStack().count(), 1);
        QCOMPARE(rig.session->undoStack().label(0), QStringLiteral("Exposure"));
        QCOMPARE(rig.stored(id).history.size(), 1);
        QCOMPARE(rig.stored(id).history.last().label, QStringLiteral("Exposure"));
        QCOMPARE(rig.editor.editRevision(), 1);
        QVERIFY(rig.editor.edited());

        rig.editor.commit(QStringLiteral("Exposure"));
        QCOMPARE(rig.session->undoStack().count(), 1);
        QCOMPARE(rig.stored(id).history.size(), 1);
        QTRY_VERIFY(rig.settled());

        // Undo brings the stored recipe back and renders it in full at once.
        rig.session->undoStack().undo();
        QCOMPARE(rig.editor.workingSettings(), DevelopSettings());
        QVERIFY(!rig.editor.edited());
        QVERIFY(!rig.editor.settling());
        QVERIFY(rig.editor.rendering());
        QTRY_VERIFY(rig.settled());
        QCOMPARE(rig.editor.previewImage().width(), 2048);
        QCOMPARE(rig.editor.editRevision(), 2);

        // Nothing to write after an undo that restored the same recipe.
        rig.editor.commit(QStringLiteral("Exposure"));
        QCOMPARE(rig.session->undoStack().applied(), 0);
        QCOMPARE(revisions.count(), 2);

        // Another photograph's edits count too.
        const QString other = rig.add(QStringLiteral("b.png"), flat({20, 20}, Qt::red));
        rig.session->setEdits({{other, withExposure(2).toBytes()}}, QStringLiteral("Paste"));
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
        QTRY_VERIFY(rig.settled());
        rig.select(second);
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
        own.setValue(QStringLiteral("contrast"), 30);
        own.setValue(QStringLiteral("exposure"), -0.5);
        rig.session->setEdits({{b, own.toBytes()}, {c, own.toBytes()}}, QStringLiteral("Setup"));
        const int steps = rig.session->undoStack().count();
        rig.open();
        rig.editor.setAutoSync(true);
        rig.select(b);
        rig.select(c, true);
        rig.select(a, true);
        if (!currentSelected) rig.select(a, true);
        QCOMPARE(rig.editor.currentAssetId(), a);
        QTRY_VERIFY(rig.settled());

        rig.editor.setWorkingSettingsForTest(withExposure(1.25));
        rig.editor.liveChanged(false);
        rig.editor.commit(QStringLiteral("Exposure"));
        QCOMPARE(rig.session->undoStack().count(), steps + 1);
        QCOMPARE(rig.stored(a).recipe, withExposure(1.25).toBytes());
        for (const QString& id : {b, c}) {
            const DevelopSettings now = DevelopSettings::fromBytes(rig.stored(id).recipe);
            QCOMPARE(now.value(QStringLiteral("contrast")), 30.0);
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
        test::DngShot shot;
        // A camera's preview holds no more pixels than its sensor.
        shot.preview = flat({6000, 4000}, QColor(200, 120, 40));
        QVERIFY(test::writeDng(path, flat({6000, 4000}, QColor(40, 90, 160)), shot));
        const QString id = rig.addFile(path);
        rig.session->rotate({id}, rotation);

        Gate decode;
        rig.holdNextLoad(decode);
        rig.open(id);
        QTRY_VERIFY(!rig.editor.previewImage().isNull());
        QVERIFY(rig.editor.loading());
        QCOMPARE(rig.editor.previewImage().size(), shown);
        QCOMPARE(rig.editor.beforeImage().size(), shown);

        decode.open();
        QTRY_VERIFY(rig.settled());
        QVERIFY(rig.editor.rawFacts().isRaw);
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
        workers.embeddedPreview =
            preview.hold(std::function<QImage(const QString&)>([previews](const QString& file) {
                ++*previews;
                return EditorController::defaultWorkers().embeddedPreview(file);
            }));
        rig.editor.setWorkers(workers);
        preview.arm();
        rig.open(id);
        QTRY_VERIFY(rig.settled());
        const QImage developed = rig.editor.previewImage();
        QSignalSpy shownAgain(&rig.editor, &EditorController::previewChanged);
        preview.open();
        QTRY_COMPARE(previews->load(), 1);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(shownAgain.count(), 0);
        QCOMPARE(rig.editor.previewImage(), developed);
    }

    void quickRendersWhileSettling_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("cropMode");
        QTest::addColumn<int>("quickWidth");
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
        QList<int> widths;
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat(source, Qt::darkCyan));
        rig.open(id);
        QTRY_VERIFY(rig.settled());
        rig.editor.setViewForTest(zoom, {0.5, 0.5}, cropMode, QStringLiteral("none"), -1);

        connect(&rig.editor, &EditorController::previewChanged, this,
                [&]() { widths << rig.editor.previewImage().width(); });
        rig.editor.setWorkingSettingsForTest(withExposure(0.3));
        rig.editor.liveChanged(false);
        QVERIFY(rig.editor.settleTimer().isActive());
        QTRY_VERIFY(!widths.isEmpty());
        QCOMPARE(widths.first(), quickWidth);
        // The pause ends in a full-quality render.
        QTRY_VERIFY(rig.settled());
        QCOMPARE(widths.last(), source.width());

        // A commit does not wait for the pause.
        widths.clear();
        rig.editor.setWorkingSettingsForTest(withExposure(0.6));
        rig.editor.liveChanged(false);
        rig.editor.commit(QStringLiteral("Exposure"));
        QVERIFY(!rig.editor.settleTimer().isActive());
        QVERIFY(!rig.editor.settling());
        QTRY_VERIFY(rig.settled());
        QCOMPARE(widths.last(), source.width());
        QVERIFY(widths.size() <= 2);
    }

    void requestsDuringARenderGiveOneMore()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), flat({300, 200}, Qt::darkCyan));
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
        QTRY_VERIFY(rig.settled());
        QCOMPARE(renders->load(), 1);

        gate.arm();
        QSignalSpy busy(&rig.editor, &EditorController::busyChanged);
        rig.editor.requestRender();
        QVERIFY(rig.editor.rendering());
        for (int i = 0; i < 10; ++i)
            rig.editor.requestRender();
        QCOMPARE(busy.count(), 1);
        gate.open();
        QTRY_VERIFY(rig.settled());
        QCOMPARE(renders->load(), 3);
    }

    void stagesAreReusedUntilTheirInputsChange()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), bands({320, 200}));
        rig.open(id);
        QTRY_VERIFY(rig.settled());
        QVERIFY(rig.editor.geometryCacheValid());
        const auto beforeKey = [&rig]() { return rig.editor.beforeImage().cacheKey(); };

        // Colour alone: the geometry stage and the before picture stay.
        qint64 before = beforeKey();
        const qint64 after = rig.editor.previewImage().cacheKey();
        DevelopSettings recipe = withExposure(0.7);
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QTRY_VERIFY(rig.settled());
        QCOMPARE(beforeKey(), before);
        QVERIFY(rig.editor.previewImage().cacheKey() != after);

        // A crop makes both again.
        recipe.crop.rect = QRectF(0.1, 0.1, 0.5, 0.5);
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QTRY_VERIFY(rig.settled());
        QVERIFY(beforeKey() != before);
        QCOMPARE(rig.editor.beforeImage().size(), QSize(160, 100));
        before = beforeKey();

        // A heal stroke is healed once and then reused.
        HealStroke stroke;
        stroke.points = {QPointF(0.3, 0.3)};
        stroke.radius = 0.03;
        recipe.heal = {stroke};
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QTRY_VERIFY(rig.settled());
        QVERIFY(rig.editor.healedCache());
        const auto healed = rig.editor.healedCache();
        QVERIFY(beforeKey() != before);
        before = beforeKey();
        recipe.setValue(QStringLiteral("contrast"), 20);
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QTRY_VERIFY(rig.settled());
        QCOMPARE(rig.editor.healedCache(), healed);
        QCOMPARE(beforeKey(), before);

        // Taking the stroke away empties the cache and frames the unhealed source.
        recipe.heal.clear();
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.liveChanged(false);
        QTRY_VERIFY(rig.settled());
        QVERIFY(!rig.editor.healedCache());
        QVERIFY(beforeKey() != before);
    }

    void rotationTurnsEveryPicture()
    {
        Rig rig;
        const QString id = rig.add(QStringLiteral("a.png"), bands({320, 200}));
        rig.open();
        rig.editor.setShowClipping(true);
        rig.select(id);
        QTRY_VERIFY(rig.settled());
        QCOMPARE(rig.editor.overlayImage().size(), QSize(320, 200));

        rig.session->rotate({id}, 90);
        QVERIFY(rig.editor.rendering());
        QTRY_VERIFY(rig.settled());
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
        rig.editor.setViewForTest(1, {0.5, 0.5}, false, QStringLiteral("mask"), 0);
        rig.editor.liveChanged(false);
        QTRY_VERIFY(rig.settled());
        QCOMPARE(rig.editor.overlayImage().size(), QSize(200, 320));
        const QRgb centre = rig.editor.overlayImage().pixel(100, 160);
        QCOMPARE(qAlpha(centre), 150);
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
        QTRY_VERIFY(rig.settled());
        const QVariantMap histogram = rig.editor.histogram();
        QCOMPARE(histogram.size(), 8);
        for (const char* key : {"r", "g", "b", "l"})
            QCOMPARE(histogram.value(QLatin1String(key)).toList().size(), 256);
        QCOMPARE(histogram.value("clipLow").toDouble(), 1.0);
        QCOMPARE(histogram.value("clipHigh").toDouble(), 0.0);
        QCOMPARE(histogram.value("max").toInt(), 1);
        QCOMPARE(histogram.value("lMax").toInt(), 1);
        QCOMPARE(histogram.value("l").toList().first().toInt(), 64 * 48);
    }

    void histogramCountsAtMost640Wide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("counted");
        QTest::newRow("640 as it is") << 640 << 640 * 10;
        QTest::newRow("641 reduced") << 641 << 640 * 10;
        QTest::newRow("1280 reduced") << 1280 << 640 * 5;
    }

    void histogramCountsAtMost640Wide()
    {
        QFETCH(int, width);
        QFETCH(int, counted);
        const QVariantMap histogram =
            EditorController::histogramOf(flat({width, 10}, QColor(120, 130, 140)));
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
        QTRY_VERIFY(rig.settled());
        QVERIFY(rig.editor.overlayImage().isNull());
        QSignalSpy clipping(&rig.editor, &EditorController::clippingChanged);
        rig.editor.setShowClipping(true);
        QCOMPARE(clipping.count(), 1);
        QTRY_VERIFY(rig.settled() && !rig.editor.overlayImage().isNull());
        const QImage overlay = rig.editor.overlayImage();
        QCOMPARE(overlay.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(overlay.pixel(50, 50), 0xFFE61E1EU);  // white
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
        QCOMPARE(rig.editor.error(),
                 QStringLiteral("The file was not found at its saved location."));
        QVERIFY(!rig.editor.loading());
        QVERIFY(!rig.editor.rendering());
        QVERIFY(rig.editor.previewImage().isNull());

        rig.select(broken);
        QVERIFY(rig.editor.error().isEmpty());
        QTRY_VERIFY(!rig.editor.loading());
        QCOMPARE(rig.editor.error(), photo::load(brokenPath, 2048).status.message);
        QVERIFY(!rig.editor.error().isEmpty());
        QVERIFY(!rig.editor.rendering());
        QVERIFY(rig.editor.previewImage().isNull());

        rig.select(fine);
        QVERIFY(rig.editor.error().isEmpty());
        QTRY_VERIFY(rig.settled());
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
        if (holdRender) QTRY_VERIFY(rig.editor.rendering());

        PhotoListModel nextPhotos;
        if (newProject) {
            nextPhotos.setSession(nextSession.get());
            rig.editor.setContext(nextSession.get(), &nextPhotos, &rig.catalog);
            nextPhotos.select(0, false, false);
        } else {
            rig.select(second);
        }
        QCOMPARE(rig.editor.currentAssetId(), second);
        gate.open();
        QTRY_VERIFY(rig.settled());
        QCOMPARE(rig.editor.previewImage().size(), QSize(50, 50));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY(rig.settled());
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
        QVERIFY(!rig.editor.loading());
        QCOMPARE(loading.count(), 1);
        gate.open();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!rig.editor.loading());
        QVERIFY(!rig.editor.sourceBuffer());
        QVERIFY(rig.editor.previewImage().isNull());
    }
};

QTEST_MAIN(TestEditorController)
#include "tst_editorcontroller.moc"
