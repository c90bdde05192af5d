/*
 * Drives the real main window with synthetic key and mouse events, and checks the result at
 * several depths: the items on screen, the editor controller, the session's assets and undo stack,
 * and the project file read back from disk. Static helpers bring the editor up on one or two
 * photographs, search the item tree, and split a slider drag into press, moves and release, so
 * that a save or a change of photograph can fall in the middle. Loading, rendering and saving run
 * on after a call returns, so tests wait on a condition with a time limit before they compare. The
 * app must outlive the QML engine that shows it.
 */
#include "appfixture.h"
#include "editorcontroller.h"
#include "photofixtures.h"
#include "photolistmodel.h"
#include "projectfile.h"
#include "projectsession.h"
#include "skips.h"
#include "waitlimit.h"

#include <algorithm>
#include <functional>

#include <QByteArray>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQuickTest/quicktest.h>

using namespace brevo;
using namespace brevo::apptest;

// The editor in the real main window, driven as the user drives it.
class TestEditorWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    // The main window, active and on the editor page; null when it does not come up.
    static QQuickWindow* editorWindow(AppController& app, QQmlApplicationEngine& engine)
    {
        // Helpers that return a value cannot use QVERIFY, which needs a void function, so they
        // report failure as null and leave the check to the calling test.
        auto* window = loadMainWindow(app, engine);
        if (!window) return nullptr;
        // Qt Quick gives an item active focus, and fires window shortcuts, only in the active
        // window; without this wait the key clicks of the tests could go nowhere.
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window, test::kWaitMs)) return nullptr;
        // A function written in QML takes its arguments as QVariant when called from C++, hence
        // the wrapped string. The result is not looked at; a test notices a missing page by the
        // editor not becoming active or not loading.
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        return window;
    }

    // The editor page on one small photograph, loaded; null when it does not come up.
    QQuickWindow* editorOnShore(AppController& app, QQmlApplicationEngine& engine)
    {
        const QString photoPath = m_dir->path() + QStringLiteral("/photos/shore.png");
        writePicture(photoPath);
        // The number returned is how many photographs were added, so anything but 1 means the
        // project did not take this one.
        if (app.session()->addAssets({photoAt(photoPath)}) != 1) return nullptr;
        // The photograph is added before the window is shown, so the editor has something to open
        // as soon as its page comes up.
        auto* window = editorWindow(app, engine);
        const EditorController* editor = app.editor();
        // The test for a null window comes first and cuts the wait short. qWaitFor keeps the event
        // loop running, which the load needs to finish; both conditions are needed, since a
        // photograph can be current while its pixels are still being read.
        if (!window ||
            !QTest::qWaitFor([editor] { return editor->hasPhoto() && !editor->loading(); },
                             test::kWaitMs))
            return nullptr;
        return window;
    }

    // A click in the middle of target once the window has laid it out.
    static void clickOn(QQuickWindow* window, QQuickItem* target,
                        Qt::KeyboardModifiers modifiers = {})
    {
        // A failed check returns from this helper and marks the test as failed; control then goes
        // back to the calling test, which runs on from the line after the click.
        QVERIFY(target);
        // Layouts and anchors settle when the window polishes its items. A position taken earlier
        // could be the old one, and the click would land beside the target.
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        // The middle is worked out in the item's own coordinates and mapped to the scene, so
        // scrolling and nesting are accounted for. An item 101 wide is clicked at 50.5, rounded to
        // a whole pixel after the mapping.
        QTest::mouseClick(
            window, Qt::LeftButton, modifiers,
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    // The first item of the window's tree with that object name, or whose
    // property of that name holds that value; null when there is none.
    static QQuickItem* findItem(QQuickWindow* window, const char* property, const QVariant& value)
    {
        // A lambda cannot name itself, so the recursion goes through a std::function captured by
        // reference. The walk is depth first and tests a parent before its children, so of two
        // nested matches the outer one is returned.
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* at) -> QQuickItem* {
            // An item without that property gives an invalid QVariant, which does not equal the
            // value sought, so unrelated items are passed over without a check of their own.
            if (at->property(property) == value) return at;
            for (QQuickItem* child : at->childItems())
                if (QQuickItem* found = find(child)) return found;
            return nullptr;
        };
        return find(window->contentItem());
    }

    // The scene point at the middle of the handle of the develop slider of that name.
    static QPoint sliderHandle(QQuickWindow* window, const QString& name)
    {
        // Slider rows are told apart by their name property, such as "exposure"; the handles share
        // one object name, so the row has to be found first and the handle looked for below it.
        QQuickItem* row = findItem(window, "name", name);
        if (!row) return {};
        QQuickItem* handle = nullptr;
        std::function<void(QQuickItem*)> find = [&](QQuickItem* at) {
            // Once a handle is set, the loop below stops going deeper, so the first one met in
            // tree order wins.
            if (at->objectName() == QLatin1String("sliderHandle")) handle = at;
            for (QQuickItem* child : at->childItems())
                if (!handle) find(child);
        };
        find(row);
        // A folded section can hold a handle that is not visible. It counts as missing, because a
        // press at its place would hit something else.
        if (!handle || !handle->isVisible()) return {};
        return handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    }

    // Presses on the handle of the develop slider of that name once the window
    // has laid it out; the point pressed, null when there is no handle.
    static QPoint pressSlider(QQuickWindow* window, const QString& name)
    {
        if (!QQuickTest::qWaitForPolish(window, test::kWaitMs)) return {};
        const QPoint handle = sliderHandle(window, name);
        // Only the press is sent. The caller owes the release, and until then the window treats
        // each move as part of this drag.
        if (!handle.isNull()) QTest::mousePress(window, Qt::LeftButton, {}, handle);
        return handle;
    }

    // Moves the held pointer right of the pressed point, 4 px a step, from one distance to another.
    static void dragRight(QQuickWindow* window, QPoint pressed, int from, int to)
    {
        // Distances count from the pressed point, not from the last move, and both ends are
        // included: 4 to 40 sends ten moves, and a later call from 44 to 80 carries the same drag
        // on without a jump. The span should be a multiple of 4, or the last move stops short of
        // the end.
        for (int dx = from; dx <= to; dx += 4)
            QTest::mouseMove(window, pressed + QPoint(dx, 0));
    }

    // The recipes the project file holds now, by photograph id.
    static QHash<QString, QByteArray> recipesOnDisk(const QString& projectPath)
    {
        // The file is opened afresh and not read through the session, so the result shows what was
        // really written. A file that does not open gives an empty hash, in which a lookup returns
        // empty bytes, just like a photograph without edits.
        QHash<QString, QByteArray> recipes;
        auto file = ProjectFile::open(projectPath);
        if (!file.ok()) return recipes;
        // A failed read ends in the same empty hash as a failed open, so a test that expects an
        // empty recipe should check the number of entries as well.
        const auto assets = (*file.value)->readAssets();
        if (assets.ok())
            for (const PhotoAsset& photo : *assets.value)
                recipes.insert(photo.id, photo.recipe);
        return recipes;
    }

    // Two photographs in the editor, the first shown and loaded; their ids.
    QStringList editorOnTwo(AppController& app, QQmlApplicationEngine& engine, QQuickWindow*& window)
    {
        QList<PhotoAsset> photos;
        // The names sort in the order they are added, so the first photograph is p003.png and the
        // second p004.png.
        for (const char* name : {"p003.png", "p004.png"}) {
            const QString path = m_dir->path() + QStringLiteral("/photos/") + QLatin1String(name);
            writePicture(path);
            photos << photoAt(path);
        }
        // The empty list is the failure signal; callers compare its size with 2 before they use
        // the window.
        if (app.session()->addAssets(photos) != 2) return {};
        // The window goes out through the reference parameter and may be set even when the wait
        // below fails, so it is the list of ids that tells whether both are usable.
        window = editorWindow(app, engine);
        EditorController* editor = app.editor();
        if (!window ||
            !QTest::qWaitFor([editor] { return editor->hasPhoto() && !editor->loading(); },
                             test::kWaitMs))
            return {};
        // The ids are in the session's order, so index 0 is the photograph the editor shows first.
        return {app.session()->assets().at(0).id, app.session()->assets().at(1).id};
    }

  private slots:
    // Runs once before the first test, while the two below run around each test function and
    // around each of its data rows.
    void initTestCase() { setUpWindowTests(); }
    // A test with 35 data rows therefore goes through this set-up and the tear-down 35 times, and
    // a row must not count on anything an earlier one left in the profile.
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    void editorPageDevelopsCommitsAndUndoes()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        const QString photoPath = m_dir->path() + QStringLiteral("/photos/shore.png");
        // QImage::save does not create missing folders, so the folder has to exist before the
        // picture is written.
        QVERIFY(QDir().mkpath(QFileInfo(photoPath).absolutePath()));
        // The 320 by 200 size is used twice below: the preview must have exactly these pixels, and
        // the navigator's picture must keep their ratio of 1.6.
        QImage shore(320, 200, QImage::Format_RGB32);
        shore.fill(QColor(70, 120, 160));
        QVERIFY(shore.save(photoPath));
        QCOMPARE(app->session()->addAssets({photoAt(photoPath)}), 1);
        const QString id = app->session()->assets().first().id;
        // Kept now, because the project is closed further down and then opened again by this path.
        const QString projectPath = app->projectPath();

        // Declared after app, so it is destroyed before it. The interface is bound to the app's
        // objects and must not outlive them; the other tests keep the same order.
        QQmlApplicationEngine engine;
        auto* window = editorWindow(*app, engine);
        QVERIFY(window);
        EditorController* editor = app->editor();
        QVERIFY(editor->active());
        QCOMPARE(editor->currentAssetId(), id);
        // The preview is part of the condition because an editor that is neither loading nor
        // rendering may simply not have begun.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     !editor->previewImage().isNull(),
                                 test::kWaitMs);
        QCOMPARE(editor->previewImage().size(), QSize(320, 200));
        QObject* page = window->findChild<QObject*>(QStringLiteral("editorPage"));
        QVERIFY(page);
        QVERIFY(page->property("active").toBool());

        // A commit names the step on Edit ▸ Undo; Ctrl+Z takes it back.
        DevelopSettings brighter;
        // Any value away from the default would do; the same settings are used again at the end
        // for the change left uncommitted.
        brighter.setValue(QStringLiteral("exposure"), 1);
        editor->setWorkingSettingsForTest(brighter);
        editor->liveChanged(false);
        // The label given here is what the menu puts after "Undo".
        editor->commit(QStringLiteral("Exposure"));
        auto* undo = window->findChild<QObject*>(QStringLiteral("undoItem"));
        QVERIFY(undo);
        QTRY_COMPARE_WITH_TIMEOUT(undo->property("text").toString(),
                                  QStringLiteral("Undo Exposure"), test::kWaitMs);
        // The picture kept on the next line has to be the finished one with the change in it,
        // since the undo is later recognised by the preview differing from it.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->rendering(), test::kWaitMs);
        const QImage developed = editor->previewImage();
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        // Settings and recipe are compared without a wait: the undo has to reach both before the
        // key click returns. Only the picture is allowed to follow later.
        QCOMPARE(editor->workingSettings(), DevelopSettings());
        QVERIFY(app->session()->assets().first().recipe.isEmpty());
        // Not rendering is also true in the moment before the new render starts, so the wait asks
        // for a picture different from the developed one too.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->rendering() && editor->previewImage() != developed,
                                 test::kWaitMs);

        // The canvas and the navigator show the developed photograph.
        auto* canvas = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        auto* navigator = window->findChild<QQuickItem*>(QStringLiteral("navigatorPreview"));
        QVERIFY(canvas && navigator);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->property("hasImage").toBool(), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(navigator->property("hasImage").toBool(), test::kWaitMs);
        // The rectangle of the picture inside the item, without the bars around it; 320 / 200 is
        // 1.6, and the small tolerance absorbs rounding in the division.
        const QRectF whole = navigator->property("imageRect").toRectF();
        QVERIFY(qAbs(whole.width() / whole.height() - 1.6) < 1e-6);
        // Zoomed in, a drag in the navigator carries the canvas along.
        editor->view()->requestZoom(QStringLiteral("in"));
        editor->view()->requestZoom(QStringLiteral("in"));
        // 1.5625 is 1.25 × 1.25, one factor for each of the two requests above.
        QCOMPARE(editor->view()->zoom(), 1.5625);
        const QRectF navigatorPicture = navigator->property("imageRect").toRectF();
        // The drag starts at the middle of the navigator's picture, where the view centre is, and
        // ends a fifth of the way in from its top left corner, so it goes left and up.
        const QPointF from = navigator->mapToScene(navigatorPicture.center()).toPoint();
        const QPointF to = navigator->mapToScene(
            navigatorPicture.topLeft() +
            QPointF(navigatorPicture.width() * 0.2, navigatorPicture.height() * 0.2));
        // Taken before the press, as the picture's place in the canvas is compared with it after
        // the drag.
        const QRectF shownBefore = canvas->property("imageRect").toRectF();
        QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
        QTest::mouseMove(window, to.toPoint());
        QTest::mouseRelease(window, Qt::LeftButton, {}, to.toPoint());
        // The view centre is a fraction of the picture, 0.5 being its middle, so a drag to the
        // left must bring it below that.
        QVERIFY(editor->view()->viewCentre().x() < 0.5);
        // Looking further left means the enlarged picture itself slides right in the canvas, so
        // its x grows.
        QVERIFY(canvas->property("imageRect").toRectF().x() > shownBefore.x());
        editor->view()->requestZoom(QStringLiteral("fit"), 0);

        // Closing the project stores the change still in the editor.
        editor->setWorkingSettingsForTest(brighter);
        editor->liveChanged(false);
        // The change was reported as live but not committed, so the close has to store it itself;
        // otherwise the recipe read after reopening would be empty.
        QVERIFY(app->closeProject());
        QVERIFY(!editor->hasPhoto());
        QVERIFY(app->openProject(projectPath));
        const PhotoAsset& reopened = app->session()->assets().first();
        QCOMPARE(reopened.recipe, brighter.toBytes());
        // A change stored by the close has no control to name it, so it carries this general label
        // and not "Exposure". The newest step is the last of the history.
        QCOMPARE(reopened.history.last().label, QStringLiteral("Adjust"));
    }

    // The home page's cards read the real recent list: the open project is marked,
    // a project whose file was deleted says so and cannot be opened from its card.
    // A drag on a slider belongs to the photograph it began on: a switch of
    // photograph in the middle of it commits it there as one step and ends it.
    void aDragEndsWhereItsPhotographChanges_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("startRow");
        // Right starts on the first photograph and Left on the second, so that each key has a
        // neighbour to go to.
        QTest::newRow("Right to the next") << "Right" << 0;
        QTest::newRow("Left to the one before") << "Left" << 1;
    }
    void aDragEndsWhereItsPhotographChanges()
    {
        QFETCH(QString, key);
        QFETCH(int, startRow);
        auto app = appWith(QStringLiteral("Drag"));
        QVERIFY(app);
        const QString projectPath = app->projectPath();
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        const QStringList ids = editorOnTwo(*app, engine, window);
        QCOMPARE(ids.size(), 2);
        EditorController* editor = app->editor();
        app->photos()->select(startRow, false, false);
        // Waiting for the id as well as for the load matters when startRow is 1, because the
        // editor first comes up on the other photograph and may have finished loading that one.
        QTRY_VERIFY_WITH_TIMEOUT(editor->currentAssetId() == ids.at(startRow) && !editor->loading(),
                                 test::kWaitMs);
        const QString began = ids.at(startRow);
        // With two rows, 1 - startRow is the other one: 0 gives 1 and 1 gives 0.
        const QString next = ids.at(1 - startRow);

        const QPoint handle = pressSlider(window, QStringLiteral("exposure"));
        QVERIFY(!handle.isNull());
        dragRight(window, handle, 4, 40);
        // The value shown at the moment of the switch; the stored recipe has to match it exactly,
        // whatever the pointer does later.
        const double atSwitch = editor->workingSettings().exposure;
        QVERIFY(atSwitch > 0);

        // The mouse button is still down here, so the key changes the photograph in the middle of
        // the drag.
        QTest::keyClick(window, key == "Right" ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(editor->currentAssetId(), next);
        // The pointer goes on from 44 to 80 px and is released over the other photograph. None of
        // it may count, or that photograph would take over a drag that began elsewhere.
        dragRight(window, handle, 44, 80);
        QTest::mouseRelease(window, Qt::LeftButton, {}, handle + QPoint(80, 0));
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);

        // The photograph now on screen is still at the defaults, so the late moves changed nothing
        // on it.
        QCOMPARE(editor->workingSettings(), DevelopSettings());
        QVERIFY(!editor->edited());
        QTRY_COMPARE_WITH_TIMEOUT(app->saveState(), QStringLiteral("saved"), test::kWaitMs);
        const QHash<QString, QByteArray> onDisk = recipesOnDisk(projectPath);
        // The size is checked first because a lookup of a missing id returns empty bytes, and the
        // check on the other photograph below would then pass on a file that could not be read.
        QCOMPARE(onDisk.size(), 2);
        QCOMPARE(DevelopSettings::fromBytes(onDisk.value(began)).exposure, atSwitch);
        QCOMPARE(onDisk.value(next), QByteArray());
        // One step for the whole drag. Adding the photographs leaves no step on this stack, so the
        // drag's own step is the only one counted.
        QCOMPARE(app->session()->undoStack().count(), 1);
    }

    // Right and Left show the next photograph's own first picture, or none,
    // at once: the picture of the one before never stands under its name,
    // and a photograph that cannot be opened says so once the file has been
    // read.
    void aSwitchShowsOnlyTheNamedPhotographsPicture_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<bool>("readable");
        QTest::newRow("Right to the next") << "Right" << 0 << true;
        QTest::newRow("Left to the one before") << "Left" << 1 << true;
        // The unreadable case is run in one direction; what it checks is the message, while the
        // two rows above cover both keys.
        QTest::newRow("Right to one that cannot open") << "Right" << 0 << false;
    }
    void aSwitchShowsOnlyTheNamedPhotographsPicture()
    {
        QFETCH(QString, key);
        QFETCH(int, startRow);
        QFETCH(bool, readable);
        auto app = appWith(QStringLiteral("Switch"));
        QVERIFY(app);
        const QString folder = m_dir->path() + QStringLiteral("/photos");
        QVERIFY(QDir().mkpath(folder));
        QList<PhotoAsset> photos;
        for (int i = 0; i < 2; ++i) {
            const QString path = folder + QStringLiteral("/p%1.jpg").arg(i);
            QImage picture(512, 341, QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y, qRgb(x / 2, y / 2, 80 + 120 * i));
            QVERIFY(picture.save(path));
            photos << photoAt(path);
        }
        // The photograph the key leads to, and the one whose file is spoiled when the row asks for
        // it.
        const int nextRow = 1 - startRow;
        if (!readable) {
            // The asset was described while its file was still a picture; only now are the
            // contents replaced by 4000 letters. The block's end closes the file, so the bytes are
            // on disk before the editor can read them.
            QFile broken(photos.at(nextRow).sourcePath);
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(broken.write(QByteArray(4000, 'x')), 4000);
        }
        QCOMPARE(app->session()->addAssets(photos), 2);
        QQmlApplicationEngine engine;
        QQuickWindow* window = editorWindow(*app, engine);
        QVERIFY(window);
        EditorController* editor = app->editor();
        app->photos()->select(startRow, false, false);
        auto* canvas = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        auto* editorCanvas = window->findChild<QQuickItem*>(QStringLiteral("editorCanvas"));
        QVERIFY(canvas && editorCanvas);
        // Searched for below the editor's canvas, so an item of the same name on another page
        // cannot be taken for it.
        auto* empty = editorCanvas->findChild<QQuickItem*>(QStringLiteral("emptyState"));
        QVERIFY(empty);
        // The first photograph must be on the canvas before the switch; if it were not, there
        // would be no old picture that could wrongly stay behind.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     canvas->property("hasImage").toBool(),
                                 test::kWaitMs);
        QVERIFY(!empty->isVisible());

        QTest::keyClick(window, key == "Right" ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(editor->currentAssetId(), app->session()->assets().at(nextRow).id);
        // Checked with no wait right after the key, when a picture carried over from the
        // photograph before would still be there. The same check after the load makes sure that it
        // does not come back.
        QVERIFY(!canvas->property("holding").toBool());
        if (readable) {
            QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                         canvas->property("hasImage").toBool(),
                                     test::kWaitMs);
            QVERIFY(!canvas->property("holding").toBool());
        } else {
            // The error comes only after the file has been read in the background, and the message
            // on the canvas may follow it later, so each has a wait of its own.
            QTRY_VERIFY_WITH_TIMEOUT(!editor->error().isEmpty(), test::kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(empty->isVisible(), test::kWaitMs);
            QVERIFY(!canvas->property("holding").toBool());
            QCOMPARE(empty->findChild<QQuickItem*>(QStringLiteral("emptyTitle"))->property("text"),
                     QVariant(QStringLiteral("This photograph cannot be opened")));
        }
    }

    // Save writes the change a control is still making, as closing does.
    void saveTakesTheChangeUnderWay()
    {
        auto app = appWith(QStringLiteral("Pending"));
        QVERIFY(app);
        const QString projectPath = app->projectPath();
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        const QStringList ids = editorOnTwo(*app, engine, window);
        QCOMPARE(ids.size(), 2);
        EditorController* editor = app->editor();
        const QPoint handle = pressSlider(window, QStringLiteral("exposure"));
        QVERIFY(!handle.isNull());
        dragRight(window, handle, 4, 40);
        // Read while the button is down: this is the value on screen that the save has to write.
        const double shown = editor->workingSettings().exposure;
        QVERIFY(shown > 0);
        // Ctrl+S is pressed without releasing the slider, so nothing has ended the change yet.
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(app->saveState(), QStringLiteral("saved"), test::kWaitMs);
        // The photograph the editor shows is the first id. The file is read back because the saved
        // state alone says nothing about which value was written.
        QCOMPARE(DevelopSettings::fromBytes(recipesOnDisk(projectPath).value(ids.first())).exposure,
                 shown);
        // Sent at the last dragged point, so the release itself does not move the slider; it only
        // ends the gesture before the window goes away.
        QTest::mouseRelease(window, Qt::LeftButton, {}, handle + QPoint(40, 0));
    }

    // A save in the middle of a drag stores the value shown then, and the drag
    // stays one step: its end makes it one step from where it began.
    void aSaveInTheMiddleKeepsTheDragOneStep_data()
    {
        QTest::addColumn<QString>("save");
        // The text of a row chooses its branch in the test. "two autosaves" starts like "autosave"
        // and saves once more further along the same drag.
        for (const char* save : {"autosave", "Ctrl+S", "Save As", "Duplicate", "two autosaves"})
            QTest::newRow(save) << QString::fromLatin1(save);
    }
    void aSaveInTheMiddleKeepsTheDragOneStep()
    {
        QFETCH(QString, save);
        auto app = appWith(QStringLiteral("Middle"));
        QVERIFY(app);
        QQmlApplicationEngine engine;
        QQuickWindow* window = nullptr;
        const QStringList ids = editorOnTwo(*app, engine, window);
        QCOMPARE(ids.size(), 2);
        EditorController* editor = app->editor();
        ProjectSession* session = app->session();
        const QPoint handle = pressSlider(window, QStringLiteral("exposure"));
        QVERIFY(!handle.isNull());
        dragRight(window, handle, 4, 40);
        const double midway = editor->workingSettings().exposure;
        QVERIFY(midway > 0);
        // The save runs on after autosave() returns, so the wait until the session is no longer
        // saving keeps the file from being read half way. The macro returns from the lambda, not
        // from the test.
        const auto autosave = [&] {
            session->autosave();
            QTRY_VERIFY_WITH_TIMEOUT(!session->saving(), test::kWaitMs);
        };
        if (save == QLatin1String("Ctrl+S"))
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        else if (save == QLatin1String("Save As"))
            QVERIFY(app->saveAs(m_dir->path() + QStringLiteral("/Elsewhere.brevobook")));
        else if (save == QLatin1String("Duplicate"))
            QVERIFY(app->duplicateProject());
        else
            autosave();
        // Killed now, the project keeps what the slider showed.
        QCOMPARE(DevelopSettings::fromBytes(recipesOnDisk(app->projectPath()).value(ids.first()))
                     .exposure,
                 midway);
        // The drag goes on from where the save met it, in two parts, 44 to 60 and 64 to 80, so
        // that a second save can fall between them.
        dragRight(window, handle, 44, 60);
        if (save == QLatin1String("two autosaves")) autosave();
        dragRight(window, handle, 64, 80);
        QTest::mouseRelease(window, Qt::LeftButton, {}, handle + QPoint(80, 0));
        const double released = editor->workingSettings().exposure;
        // Shows that the moves after the save still reached the slider; a save that ended the drag
        // would leave the value at midway.
        QVERIFY(released > midway);

        // The intermediate saves wrote the recipe, yet none of them may leave a step of its own,
        // neither on the undo stack nor in the photograph's history checked below.
        QCOMPARE(session->undoStack().count(), 1);
        QCOMPARE(session->undoStack().undoLabel(), QStringLiteral("Exposure"));
        const PhotoAsset& photo = session->assets().first();
        // The step ends at the released value and replaces the midway one that the save had
        // stored.
        QCOMPARE(DevelopSettings::fromBytes(photo.recipe).exposure, released);
        QCOMPARE(photo.history.size(), 1);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(app->saveState(), QStringLiteral("saved"), test::kWaitMs);
        // The path is asked for again each time, so the file read is the one the app has open
        // after Save As or Duplicate.
        QCOMPARE(DevelopSettings::fromBytes(recipesOnDisk(app->projectPath()).value(ids.first()))
                     .exposure,
                 released);
        // One Undo takes the whole drag back.
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        // Back to no recipe at all, not to the midway value; the undo therefore starts from where
        // the drag began.
        QCOMPARE(session->assets().first().recipe, QByteArray());
        QCOMPARE(editor->workingSettings(), DevelopSettings());
    }

    // Whatever change is under way when a save runs, and however the editor
    // then leaves its photograph, each photograph keeps what was made on it:
    // the change is one step of its own photograph, the other one is left as
    // it was, and one Undo takes the change back whole. Every change meets
    // every way of leaving, and the saves go round so that each meets every
    // change and every way of leaving. A click in the filmstrip needs the
    // pointer, so a gesture ends before it; the keys leave in the middle.
    void aChangeUnderWayAtASaveStaysOnItsPhotograph_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("leave");
        const char* saves[] = {"autosave", "Ctrl+S", "Save As", "Duplicate", "Back Up"};
        const char* changes[] = {"slider held",        "slider released",    "new empty mask",
                                 "mask being painted", "crop being dragged", "heal stroke",
                                 "look hovered"};
        const char* leaves[] = {"Right", "Left", "filmstrip click", "library and back",
                                "closing the project"};
        for (int c = 0; c < 7; ++c)
            for (int l = 0; l < 5; ++l) {
                // Five neighbouring values of c + l give five different saves, so each change
                // meets each save once, and seven changes bring each save to each way of leaving
                // at least once. For example c = 3 and l = 4 give 7 % 5 = 2, the row "Save As,
                // mask being painted, closing the project". There are 35 rows in all.
                const char* save = saves[(c + l) % 5];
                QTest::addRow("%s, %s, %s", save, changes[c], leaves[l])
                    << QString::fromLatin1(save) << QString::fromLatin1(changes[c])
                    << QString::fromLatin1(leaves[l]);
            }
    }
    void aChangeUnderWayAtASaveStaysOnItsPhotograph()
    {
        QFETCH(QString, save);
        QFETCH(QString, change);
        QFETCH(QString, leave);
        auto app = appWith(QStringLiteral("Pair"));
        QVERIFY(app);
        ProjectSession* session = app->session();
        QList<PhotoAsset> photos;
        for (const char* name : {"a.png", "b.png"}) {
            const QString path = m_dir->path() + QStringLiteral("/photos/") + QLatin1String(name);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QImage picture(480, 320, QImage::Format_RGB32);
            picture.fill(QColor(90, 130, 170));
            QVERIFY(picture.save(path));
            photos << photoAt(path);
        }
        QCOMPARE(session->addAssets(photos), 2);
        PhotoListModel* list = app->photos();
        // Rows are translated through the list model, since its rows are what select() takes and
        // what the filmstrip counts; the session's own order is not relied on.
        const auto idAt = [list](int row) {
            return list->data(list->index(row), PhotoListModel::AssetIdRole).toString();
        };
        // Left steps back from the second photograph; every other way goes to the second.
        const int rowA = leave == QLatin1String("Left") ? 1 : 0;
        // From here on, a is the photograph the change is made on and b the one that must stay as
        // it is.
        const QString a = idAt(rowA);
        const QString b = idAt(1 - rowA);
        DevelopSettings madeA, madeB;
        // Both start out edited, with values of different sign and size, so a recipe that lands on
        // the wrong photograph cannot look right by chance.
        madeA.setValue(QStringLiteral("exposure"), 0.70);
        madeB.setValue(QStringLiteral("exposure"), -0.95);
        // The order matters: B is edited first and A second, so the newest step on the stack is
        // A's. When the change under way leaves no step, the Undo at the end has to take back this
        // edit of A.
        session->setEdits({{b, madeB.toBytes()}}, QStringLiteral("Exposure"));
        session->setEdits({{a, madeA.toBytes()}}, QStringLiteral("Exposure"));
        // The session pointer is captured by reference because the closing case puts a new session
        // into it. The asset is returned as a copy, so what is kept below does not change along
        // with the session.
        const auto stored = [&session](const QString& id) {
            return session->assets().at(session->index().value(id));
        };
        // Recipe and history as they were before the change, the yardstick for everything that
        // must be left alone or given back.
        const PhotoAsset beforeA = stored(a);
        const PhotoAsset beforeB = stored(b);
        // Counted after the two edits above; later counts are compared with this one and not with
        // a fixed number.
        const int steps = session->undoStack().count();
        // A is selected before the window exists, so the editor opens on it.
        list->select(rowA, false, false);

        QQmlApplicationEngine engine;
        auto* window = editorWindow(*app, engine);
        QVERIFY(window);
        window->resize(1400, 900);
        EditorController* editor = app->editor();
        // The source buffer is waited for too, as the gestures below work on the picture itself
        // and not only on the controls.
        QTRY_VERIFY_WITH_TIMEOUT(editor->currentAssetId() == a && !editor->loading() &&
                                     editor->sourceBuffer(),
                                 test::kWaitMs);
        QCOMPARE(editor->workingSettings(), madeA);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        const auto centre = [](QQuickItem* item) {
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };
        // The middle of the picture, where the brush layer lies, once it is laid out.
        const auto middle = [window, centre] {
            // A null point means that the layer is not ready. That lets the callers repeat the
            // call in a timed wait until the tool has been laid out.
            auto* layer = window->findChild<QQuickItem*>(QStringLiteral("paintLayer"));
            return layer && layer->isVisible() && QQuickTest::qWaitForPolish(window, test::kWaitMs)
                       ? centre(layer)
                       : QPoint();
        };
        const auto move = [window](QPoint from, QPoint to) {
            // Multiplying before dividing keeps the last step exact. For a way of (40, 10) the
            // first move goes to (7, 2), rounded from 6.67 and 1.67, and the sixth to (40, 10)
            // itself.
            for (int i = 1; i <= 6; ++i)
                QTest::mouseMove(window, from + (to - from) * i / 6);
        };

        // The change, begun on A; held is where the pointer is still pressed.
        QPoint held;
        if (change.startsWith(QLatin1String("slider"))) {
            // Contrast is not touched by the edit already on A, so the slider starts at its
            // default, and a value above 0 can only come from this drag.
            const QPoint handle = pressSlider(window, QStringLiteral("contrast"));
            QVERIFY(!handle.isNull());
            dragRight(window, handle, 4, 40);
            held = handle + QPoint(40, 0);
            QVERIFY(editor->workingSettings().contrast > 0);
        } else if (change.startsWith(QLatin1String("mask")) ||
                   change == QLatin1String("new empty mask")) {
            QTest::keyClick(window, Qt::Key_K);
            QTRY_COMPARE_WITH_TIMEOUT(editor->tool(), QStringLiteral("mask"), test::kWaitMs);
            // The key alone adds the mask, before anything is painted, so the working settings
            // hold an empty mask at this point.
            QCOMPARE(editor->workingSettings().masks.size(), 1);
            if (change == QLatin1String("mask being painted")) {
                // The tool can be chosen before its layer is visible, so the position is asked for
                // until it is no longer null.
                QTRY_VERIFY_WITH_TIMEOUT(!middle().isNull(), test::kWaitMs);
                const QPoint from = middle();
                QTest::mousePress(window, Qt::LeftButton, {}, from);
                move(from, from + QPoint(60, 0));
                // The button stays down at the end of the stroke; held passes this point on, so
                // that later moves and the release carry on from it.
                held = from + QPoint(60, 0);
            }
        } else if (change == QLatin1String("crop being dragged")) {
            QTest::keyClick(window, Qt::Key_R);
            QTRY_VERIFY_WITH_TIMEOUT(editor->cropMode(), test::kWaitMs);
            // The handle is looked up in the item tree by its object name.
            QQuickItem* corner = findItem(window, "objectName", QStringLiteral("cropHandle_1_1"));
            QVERIFY(corner);
            QTRY_VERIFY_WITH_TIMEOUT(corner->isVisible() &&
                                         QQuickTest::qWaitForPolish(window, test::kWaitMs),
                                     test::kWaitMs);
            // Inside the picture, where the handle lies over it.
            const QPoint from = centre(corner) - QPoint(8, 8);
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            // Going left and up from this corner makes the frame smaller.
            move(from, from - QPoint(80, 50));
            held = from - QPoint(80, 50);
            // Crop sizes are fractions of the frame, 1 being its full width, so a width below 0.95
            // shows that the drag took hold of the corner and did not merely pass over it.
            QVERIFY(editor->crop().value(QStringLiteral("width")).toDouble() < 0.95);
        } else if (change == QLatin1String("heal stroke")) {
            QTest::keyClick(window, Qt::Key_Q);
            QTRY_COMPARE_WITH_TIMEOUT(editor->tool(), QStringLiteral("remove"), test::kWaitMs);
            // The brush is chosen by setting the panel's property directly, so that the press
            // below paints a stroke.
            window->findChild<QQuickItem*>(QStringLiteral("editorPanel"))
                ->setProperty("removeMode", QStringLiteral("brush"));
            QTRY_VERIFY_WITH_TIMEOUT(!middle().isNull(), test::kWaitMs);
            const QPoint from = middle();
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            move(from, from + QPoint(40, 10));
            held = from + QPoint(40, 10);
        } else {
            QString look;
            // The first look of the Essentials category will do; its id is part of the object name
            // of its row.
            for (const QVariant& entry : editor->presets())
                if (entry.toMap().value(QStringLiteral("category")) ==
                    QLatin1String("Essentials")) {
                    look = entry.toMap().value(QStringLiteral("id")).toString();
                    break;
                }
            QQuickItem* row = findItem(window, "objectName", QStringLiteral("preset_") + look);
            QVERIFY(row && row->isVisible());
            QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
            // The pointer first rests 40 px below and then moves onto the row, so it really enters
            // it; a hover begins with that crossing.
            QTest::mouseMove(window, centre(row) + QPoint(0, 40));
            QTest::mouseMove(window, centre(row));
            // The hover is under way once its picture has been rendered. Saving earlier would test
            // a state in which nothing had begun.
            QTRY_VERIFY_WITH_TIMEOUT(!editor->hoverImage().isNull(), test::kWaitMs);
        }

        // The save, in the middle of the change.
        if (save == QLatin1String("autosave")) {
            // The timer itself has to start this save, so the test listens for its signal. Waiting
            // only for the session not to be saving would succeed at once, before the save had
            // begun.
            QSignalSpy due(session, &ProjectSession::autosaveDue);
            session->setAutosaveIntervalSeconds(1);
            QTRY_VERIFY_WITH_TIMEOUT(!due.isEmpty() && !session->saving(), test::kWaitMs);
            session->setAutosaveIntervalSeconds(0);
        } else if (save == QLatin1String("Ctrl+S")) {
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        } else if (save == QLatin1String("Save As")) {
            QVERIFY(app->saveAs(m_dir->path() + QStringLiteral("/Elsewhere.brevobook")));
        } else if (save == QLatin1String("Duplicate")) {
            QVERIFY(app->duplicateProject());
        } else {
            QVERIFY(app->backupProject());
        }
        // The session pointer taken at the start is still in use here, so the test relies on Save
        // As, Duplicate and Back Up keeping the same session object.
        QTRY_VERIFY_WITH_TIMEOUT(!session->saving(), test::kWaitMs);
        if (!held.isNull()) {
            // The gesture goes on a little after the save, so a change that the save had cut off
            // would show in the comparisons that follow.
            move(held, held + QPoint(8, 4));
            held += QPoint(8, 4);
        }
        // The pointer is needed for a click: the gesture ends before it.
        if (!held.isNull() && leave == QLatin1String("filmstrip click")) {
            // An empty held point tells all the later steps that no button is down, so none of
            // them sends a second release.
            QTest::mouseRelease(window, Qt::LeftButton, {}, held);
            held = QPoint();
            // Now that the stroke is finished it must exist as exactly one heal; the save in the
            // middle may neither lose nor double it.
            if (change == QLatin1String("heal stroke")) QCOMPARE(editor->healCount(), 1);
        }
        // value(0) returns a default mask when the list is empty, so a lost mask fails the
        // comparison with 0 strokes and does not read past the end.
        if (change == QLatin1String("mask being painted") && held.isNull())
            QCOMPARE(editor->workingSettings().masks.value(0).strokes.size(), 1);
        // What the photographer made on A: a mask that never held anything,
        // or a stroke never finished, is no part of it.
        DevelopSettings expectA = editor->workingSettings();
        // The expected settings are what the editor holds after the last move, less the masks in
        // the two cases where nothing lasting was made: a mask without content, and a stroke whose
        // button is still down.
        if (change.contains(QLatin1String("mask")) &&
            (change == QLatin1String("new empty mask") || !held.isNull()))
            expectA.masks.clear();
        // Worked out from the settings and not from the name of the change. A new empty mask, for
        // instance, leaves expectA equal to madeA, so no step is expected.
        const bool madeAStep = expectA != madeA;
        if (change == QLatin1String("new empty mask")) {
            // The expected settings were taken before this Escape, so they do not depend on how
            // the tool clears up after itself.
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_COMPARE_WITH_TIMEOUT(editor->tool(), QStringLiteral("none"), test::kWaitMs);
        }

        // Leaving A.
        const QString projectPath = app->projectPath();
        if (leave == QLatin1String("Right")) {
            // Where a gesture is still held, the key arrives with the button down, and the editor
            // has to settle the change before it moves on.
            QTest::keyClick(window, Qt::Key_Right);
        } else if (leave == QLatin1String("Left")) {
            QTest::keyClick(window, Qt::Key_Left);
        } else if (leave == QLatin1String("filmstrip click")) {
            QQuickItem* band = window->findChild<QQuickItem*>(QStringLiteral("filmstripBand"));
            QVERIFY(band);
            QQuickItem* cell = nullptr;
            // Cells share one object name, so the index of the parent picks the right one: 1 -
            // rowA is the row of B.
            std::function<void(QQuickItem*)> find = [&](QQuickItem* at) {
                if (at->objectName() == QLatin1String("stripArea") &&
                    at->parentItem()->property("index").toInt() == 1 - rowA)
                    cell = at;
                for (QQuickItem* child : at->childItems())
                    if (!cell) find(child);
            };
            // The comma expression runs the search again at every try and then tests its result,
            // as the cells may be created only after the wait has begun. The extra brackets keep
            // the macro from reading two arguments.
            QTRY_VERIFY_WITH_TIMEOUT((find(band), cell != nullptr), test::kWaitMs);
            clickOn(window, cell);
        } else if (leave == QLatin1String("library and back")) {
            QTest::keyClick(window, Qt::Key_G);
            // The editor has to be left before the button is released, or the release would end
            // the gesture in the ordinary way and the case would not be tested.
            QTRY_VERIFY_WITH_TIMEOUT(!editor->active(), test::kWaitMs);
            if (!held.isNull()) QTest::mouseRelease(window, Qt::LeftButton, {}, held);
            held = QPoint();
            QTest::keyClick(window, Qt::Key_D);
            // Coming back must show A again, not the other photograph.
            QTRY_VERIFY_WITH_TIMEOUT(editor->active() && editor->currentAssetId() == a,
                                     test::kWaitMs);
        } else {
            QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
            // The session is gone once the project is closed, so the pointer held by the test must
            // not be used until it is replaced below.
            QTRY_VERIFY_WITH_TIMEOUT(!app->session(), test::kWaitMs);
            if (!held.isNull()) QTest::mouseRelease(window, Qt::LeftButton, {}, held);
            QVERIFY(app->openProject(projectPath));
            // The lambda that reads stored assets sees the new session through this assignment.
            session = app->session();
        }
        // Going to the library and back returns to A; the other ways that keep the project open
        // end on B.
        const QString onScreen = leave == QLatin1String("library and back") ? a : b;
        if (leave != QLatin1String("closing the project")) {
            QTRY_COMPARE_WITH_TIMEOUT(editor->currentAssetId(), onScreen, test::kWaitMs);
            // The button is let go over the photograph that has come into view, and this release
            // must leave no mark on it.
            if (!held.isNull()) QTest::mouseRelease(window, Qt::LeftButton, {}, held);
        }

        // Each photograph holds what was made on it, in memory and on disk.
        const PhotoAsset nowA = stored(a);
        const PhotoAsset nowB = stored(b);
        QCOMPARE(DevelopSettings::fromBytes(nowA.recipe), expectA);
        // At most one new step, however many times the change was saved on the way.
        QCOMPARE(nowA.history.size(), beforeA.history.size() + (madeAStep ? 1 : 0));
        // The newest step of the history and the current recipe must agree, or going back to that
        // step would give other settings than those shown.
        QCOMPARE(nowA.history.last().recipe, nowA.recipe);
        QCOMPARE(nowB.recipe, beforeB.recipe);
        QCOMPARE(nowB.history, beforeB.history);
        // Everything is written once more, so the file can be compared with the state in memory
        // just checked.
        QVERIFY(session->save().ok);
        const QHash<QString, QByteArray> onDisk = recipesOnDisk(app->projectPath());
        QCOMPARE(onDisk.value(a), nowA.recipe);
        QCOMPARE(onDisk.value(b), beforeB.recipe);
        // The steps were counted on the session that has since been closed, so the undo checks
        // below do not apply to the reopened project.
        if (leave == QLatin1String("closing the project")) return;

        // The editor shows the photograph on screen as stored, and one Undo
        // takes the newest step back, the whole change when it made one, on
        // A, which it brings into view.
        QTRY_COMPARE_WITH_TIMEOUT(editor->workingSettings(),
                                  DevelopSettings::fromBytes(stored(onScreen).recipe),
                                  test::kWaitMs);
        QCOMPARE(session->undoStack().count(), steps + (madeAStep ? 1 : 0));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        // Exactly one step was taken back: the number applied is one below the number on the
        // stack.
        QCOMPARE(session->undoStack().applied(), session->undoStack().count() - 1);
        if (madeAStep) {
            // The whole change is gone, and the recipe is the one from before it, exposure 0.70,
            // not a value stored by the save in between.
            QCOMPARE(stored(a).recipe, beforeA.recipe);
            QCOMPARE(stored(a).history, beforeA.history);
            QCOMPARE(stored(b).recipe, beforeB.recipe);
        } else {
            // With no step from the change, the undo took back A's own first edit, so A has no
            // recipe left while B keeps its own.
            QCOMPARE(stored(a).recipe, QByteArray());
            QCOMPARE(stored(b).recipe, beforeB.recipe);
        }
        // In the cases that ended on B, the undo has to switch the editor back to A, where the
        // step was made.
        QCOMPARE(editor->currentAssetId(), a);
        QCOMPARE(editor->workingSettings(), DevelopSettings::fromBytes(stored(a).recipe));
    }

    // A mask started from its key and cancelled with Escape before it holds
    // anything leaves nothing behind, and the photograph is not edited.
    void aMaskCancelledEmptyLeavesNoTrace_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Key and modifier are stored as plain ints, for which Qt Test needs no registered type,
        // and are cast back when the key is sent.
        QTest::newRow("Shift+M, linear gradient") << int(Qt::Key_M) << int(Qt::ShiftModifier);
        QTest::newRow("K, brush") << int(Qt::Key_K) << int(Qt::NoModifier);
        QTest::newRow("Shift+O, radial gradient") << int(Qt::Key_O) << int(Qt::ShiftModifier);
    }
    void aMaskCancelledEmptyLeavesNoTrace()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto app = appWith(QStringLiteral("Masks"));
        QVERIFY(app);
        QQmlApplicationEngine engine;
        auto* window = editorOnShore(*app, engine);
        QVERIFY(window);
        EditorController* editor = app->editor();
        QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE_WITH_TIMEOUT(editor->tool(), QStringLiteral("mask"), test::kWaitMs);
        // The mask is in the working settings as soon as its tool starts, so leaving the tool has
        // to remove it actively.
        QCOMPARE(editor->workingSettings().masks.size(), 1);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(editor->tool(), QStringLiteral("none"), test::kWaitMs);
        QVERIFY(editor->workingSettings().masks.isEmpty());
        QVERIFY(!editor->edited());
        // A count of 0 means no step was made at all, not one made and then undone, which would
        // still be counted.
        QCOMPARE(app->session()->undoStack().count(), 0);
        const PhotoAsset& photo = app->session()->assets().first();
        // The empty recipe matters beyond the mask list: settings written out with an empty list
        // would be bytes, and the photograph would count as edited.
        QCOMPARE(photo.recipe, QByteArray());
        QVERIFY(photo.history.isEmpty());
        QVERIFY(!app->photos()->data(app->photos()->index(0), PhotoListModel::EditedRole).toBool());
    }

    // At the smallest window the editor is laid out for, with the sidebar shown
    // or not, in either theme: the compare views and the marks under the
    // picture stand apart, nothing in the top bar runs into its neighbour, and
    // every label there is whole.
    void editorBarsKeepTheirLabelsWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("sidebar");
        // Two sizes, two themes and the sidebar on or off make eight rows, with tags such as
        // "1320x820, dark, sidebar"; without the sidebar the last word is left out.
        for (const QSize size : {QSize(1320, 820), QSize(1920, 1080)})
            for (const char* theme : {"dark", "light"})
                for (bool sidebar : {true, false})
                    QTest::addRow("%dx%d, %s%s", size.width(), size.height(), theme,
                                  sidebar ? ", sidebar" : "")
                        << size << QString::fromLatin1(theme) << sidebar;
    }
    void editorBarsKeepTheirLabelsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(QString, theme);
        QFETCH(bool, sidebar);
        auto app = appWith(QStringLiteral("Bars"));
        QVERIFY(app);
        QQmlApplicationEngine engine;
        auto* window = editorOnShore(*app, engine);
        QVERIFY(window);
        app->setThemeMode(theme);
        // Sets the format whose label is expected in the top bar further down.
        app->editor()->photoExport()->setExportFormat(QStringLiteral("tif16"));
        window->setProperty("navigationShown", sidebar);
        window->resize(size);
        // The resize reaches the contents by way of the window system, so the width is waited for
        // before anything is measured.
        QTRY_COMPARE_WITH_TIMEOUT(window->contentItem()->width(), qreal(size.width()),
                                  test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        // Edges are compared in scene coordinates, because the items measured sit under different
        // parents and their own x values cannot be compared.
        const auto left = [](QQuickItem* i) { return i->mapToScene({0, 0}).x(); };
        const auto right = [](QQuickItem* i) { return i->mapToScene({i->width(), 0}).x(); };
        const QByteArray row = QTest::currentDataTag();
        // Pictures of the window are written only when this variable names a folder, which must
        // exist already. The tag becomes the file name with its spaces replaced, as in
        // "1320x820,_dark,_sidebar.png".
        if (!qEnvironmentVariableIsEmpty("BREVO_SHOTS"))
            window->grabWindow().save(qEnvironmentVariable("BREVO_SHOTS") + QLatin1Char('/') +
                                      QString::fromLatin1(row).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                      QStringLiteral(".png"));

        QQuickItem* marks = findItem(window, "objectName", QStringLiteral("marks"));
        QVERIFY(marks && marks->isVisible());
        for (const char* mode : {"after", "before", "split", "stack", "side"}) {
            QQuickItem* seg =
                findItem(window, "objectName", QStringLiteral("compare_") + QLatin1String(mode));
            QVERIFY2(seg, mode);
            // Each segment and not just the last is held against the left edge of the marks, and
            // the message names the mode that went too far.
            QVERIFY2(right(seg) <= left(marks), row + ' ' + mode);
            auto* text = seg->findChild<QQuickItem*>(QStringLiteral("segText"));
            // The implicit width is what the text would take uncut; an item narrower than that
            // would have to cut its label short or let it spill over.
            QVERIFY2(text && text->width() >= text->implicitWidth(), row + ' ' + mode);
        }
        QQuickItem* toolbar = findItem(window, "objectName", QStringLiteral("photoToolbar"));
        QVERIFY(toolbar);
        // The marks must also end within the toolbar, as pushing them right would otherwise
        // satisfy the check above.
        QVERIFY2(right(marks) <= right(toolbar), row);

        QQuickItem* format = findItem(window, "objectName", QStringLiteral("formatBox"));
        QVERIFY(format);
        auto* formatText = format->findChild<QQuickItem*>(QStringLiteral("comboText"));
        QVERIFY(formatText);
        QCOMPARE(formatText->property("text").toString(), QStringLiteral("TIFF 16-bit"));
        // The message gives the width it has and the width it needs, so a failure shows by how
        // much the label is cut.
        QVERIFY2(formatText->width() >= formatText->implicitWidth(),
                 row + ' ' + QByteArray::number(formatText->width()) + " for " +
                     QByteArray::number(formatText->implicitWidth()));
        QQuickItem* bar = findItem(window, "objectName", QStringLiteral("topBar"));
        QVERIFY(bar);
        QList<QQuickItem*> shown;
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
            // Only named children wider than 1 px are compared, which leaves out spacers and
            // separators that have no name or hardly any width.
            for (QQuickItem* child : at->childItems())
                if (child->isVisible() && child->width() > 1 && !child->objectName().isEmpty() &&
                    child->parentItem() == at)
                    shown << child;
        };
        // The format box stands in the layout that holds the bar's items, so its parent gives its
        // neighbours.
        QQuickItem* layout = format->parentItem();
        collect(layout);
        // The order of child items need not be their order on screen, so they are sorted by left
        // edge before each is compared with the one before it.
        std::sort(shown.begin(), shown.end(),
                  [&](QQuickItem* a, QQuickItem* b) { return left(a) < left(b); });
        // The half pixel allows for layouts that place items at fractions of a pixel: an item
        // ending at 200.4 beside one starting at 200 passes, while one ending at 201 does not.
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY2(right(shown[i - 1]) <= left(shown[i]) + 0.5,
                     row + ' ' + shown[i - 1]->objectName().toUtf8() + " runs into " +
                         shown[i]->objectName().toUtf8());
        QVERIFY2(right(bar) <= size.width(), row);
    }

    // A photograph whose stored recipe this version cannot read opens unedited
    // under a notice in the export's words, with the controls that would
    // change it out of reach; nothing it does stores over the recipe.
    void aRecipeThatDoesNotReadIsShownWithItsNotice()
    {
        auto app = appWith(QStringLiteral("Newer"));
        QVERIFY(app);
        const QString photoPath = m_dir->path() + QStringLiteral("/photos/shore.png");
        writePicture(photoPath);
        QCOMPARE(app->session()->addAssets({photoAt(photoPath)}), 1);
        const QString id = app->session()->assets().first().id;
        const QByteArray newer = R"({"v":2,"exposure":1.5,"contrast":20})";
        // The bytes go in as they are, without passing through DevelopSettings, so a recipe that
        // cannot be read reaches the project whole.
        app->session()->setEdits({{id, newer}}, QStringLiteral("Import"));
        QQmlApplicationEngine engine;
        auto* window = editorWindow(*app, engine);
        QVERIFY(window);
        EditorController* editor = app->editor();
        QTRY_VERIFY_WITH_TIMEOUT(editor->hasPhoto() && !editor->loading(), test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));

        QQuickItem* notice = findItem(window, "objectName", QStringLiteral("recipeNotice"));
        QVERIFY(notice && notice->isVisible());
        // The notice names the photograph's file, so the text depends on the name given to the
        // picture above.
        QCOMPARE(notice->property("text").toString(),
                 QStringLiteral("shore.png: the stored edit could not be read."));
        QQuickItem* panel = findItem(window, "objectName", QStringLiteral("editorPanel"));
        // The whole panel is disabled, which in Qt Quick also disables every control inside it.
        QVERIFY(panel && !panel->isEnabled());
        // Although it is shown unedited, the photograph still counts as edited, because it has a
        // recipe, if one that cannot be read.
        QVERIFY(editor->edited());

        // Keys that change the recipe and Save leave its bytes as they are.
        QTest::keyClick(window, Qt::Key_M, Qt::ShiftModifier);
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(app->saveState(), QStringLiteral("saved"), test::kWaitMs);
        // The comparison is by bytes and not by settings. Writing the recipe out again, even with
        // the same values, could drop what this version does not know.
        QCOMPARE(app->session()->assets().first().recipe, newer);
        QCOMPARE(recipesOnDisk(app->projectPath()).value(id), newer);
    }

    void homePageShowsRecentProjects()
    {
        auto app = startedApp();
        QVERIFY(app);
        // The first project is made and its path kept before the second one takes its place as the
        // open project.
        QVERIFY(makeProject(*app, QStringLiteral("Gone")));
        const QString gone = app->projectPath();
        // The name holds markup on purpose, so that the card and the project name can be shown to
        // keep it letter for letter.
        QVERIFY(makeProject(*app, QStringLiteral("<b>Wedding</b>")));
        // A photograph of the project becomes its card's cover once it is saved.
        const QString photoPath = m_dir->path() + QStringLiteral("/photos/cover.png");
        QVERIFY(QDir().mkpath(QFileInfo(photoPath).absolutePath()));
        QImage cover(120, 80, QImage::Format_RGB32);
        cover.fill(QColor(200, 140, 60));
        QVERIFY(cover.save(photoPath));
        QCOMPARE(app->session()->addAssets({photoAt(photoPath)}), 1);
        QVERIFY(app->save());
        // The file goes only after another project has been opened, and the list is read again
        // afterwards, so the missing file is noticed by the reload.
        QVERIFY(QFile::remove(gone));
        app->reloadRecents();

        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        auto* home = window->findChild<QQuickItem*>(QStringLiteral("homePage"));
        QVERIFY(home);
        // The grid's cards are items of the view, not QObject children of the page.
        const auto texts = [home](const QString& name) {
            // A walk with a list for a stack: the last item is taken off, compared, and its
            // children are put on. It ends when the list is empty, and it collects every match
            // instead of stopping at the first.
            QList<QQuickItem*> found, todo{home};
            while (!todo.isEmpty()) {
                QQuickItem* item = todo.takeLast();
                if (item->objectName() == name) found << item;
                todo << item->childItems();
            }
            return found;
        };
        // The grid creates its cards a little after the page, so the two expected cards are waited
        // for before their texts are read.
        QTRY_COMPARE_WITH_TIMEOUT(texts(QStringLiteral("factsText")).size(), 2, test::kWaitMs);
        QStringList facts, status, names;
        for (QQuickItem* text : texts(QStringLiteral("factsText")))
            facts << text->property("text").toString();
        for (QQuickItem* text : texts(QStringLiteral("statusText")))
            status << text->property("text").toString();
        for (QQuickItem* text : texts(QStringLiteral("nameText")))
            names << text->property("text").toString();
        QVERIFY(facts.contains(QStringLiteral("Project file not found")));
        // The photo count may stand alone or be followed by a middle dot and further facts, which
        // are not fixed by the test.
        QVERIFY(std::any_of(facts.cbegin(), facts.cend(), [](const QString& f) {
            return f == QStringLiteral("1 photo") ||
                   f.startsWith(QStringLiteral("1 photo  \u00b7  "));
        }));
        // Exactly one card may be marked, so the deleted project cannot pass for an open one.
        QCOMPARE(status.count(QStringLiteral("Open now")), 1);
        QVERIFY(names.contains(QStringLiteral("<b>Wedding</b>")));
        QStringList covers;
        for (QQuickItem* image : texts(QStringLiteral("coverImage")))
            if (image->isVisible()) covers << image->property("source").toUrl().toString();
        // Only the project that holds a photograph has a cover to show, so one visible image is
        // expected from two cards.
        QCOMPARE(covers.size(), 1);
        QVERIFY(covers.first().startsWith(QStringLiteral("image://thumb/")));

        QQuickItem* card = nullptr;
        // The card is reached from its text, two parents up. A change in how the card nests its
        // items has to be followed here.
        for (QQuickItem* text : texts(QStringLiteral("factsText")))
            if (text->property("text").toString() == QStringLiteral("Project file not found"))
                card = text->parentItem()->parentItem();
        QVERIFY(card);
        QVERIFY(QMetaObject::invokeMethod(card, "open"));
        // The project opened last is still the current one, so opening the card of the missing
        // file changed nothing.
        QCOMPARE(app->projectName(), QStringLiteral("<b>Wedding</b>"));
    }

    // The system's vision service finds the one person of a portrait, and
    // removing everyone from the interface is one step on Edit ▸ Undo.
    void removesThePersonOfARealPortrait()
    {
        // An empty path means that the photograph has not been fetched, and the test is then
        // skipped and not failed.
        const QString portrait = test::cameraPhoto(QStringLiteral("grace_hopper.jpg"));
        if (portrait.isEmpty())
            BREVO_SKIP_MISSING_FIXTURE(
                "grace_hopper.jpg is missing; run scripts/fetch-test-photos.sh");
        auto app = appWith(QStringLiteral("Portraits"));
        QVERIFY(app);
        QCOMPARE(app->session()->addAssets({photoAt(portrait)}), 1);
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        EditorController* editor = app->editor();
        // A camera photograph takes far longer to load and render than the small pictures of the
        // other tests, so this wait allows a full minute; finding and removing people get two.
        QTRY_VERIFY_WITH_TIMEOUT(
            !editor->loading() && !editor->rendering() && !editor->previewImage().isNull(), 60000);
        if (editor->peopleState() == QLatin1String("unavailable"))
            BREVO_SKIP("people detection is not available on this system");
        // Taken before the removal as the reference for the two pixel checks at the end.
        const QImage before = editor->previewImage();

        editor->findPeople();
        QTRY_COMPARE_WITH_TIMEOUT(editor->peopleState(), QStringLiteral("ready"), 120000);
        QCOMPARE(editor->people().size(), 1);
        // Evaluated in the engine's root context with the window as its scope, so the call goes
        // through the same app object that the interface uses. The empty list stands for everyone.
        QQmlExpression remove(engine.rootContext(), window,
                              QStringLiteral("app.editor.removePeople([])"));
        remove.evaluate();
        QVERIFY(!remove.hasError());
        auto* undo = window->findChild<QObject*>(QStringLiteral("undoItem"));
        QVERIFY(undo);
        QTRY_COMPARE_WITH_TIMEOUT(undo->property("text").toString(),
                                  QStringLiteral("Undo Remove People"), test::kWaitMs);
        // The preview can change again while the editor is still settling, so both flags have to
        // clear before the result is kept.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->rendering() && !editor->settling(), 120000);
        const QImage after = editor->previewImage();
        const QString shots = qEnvironmentVariable("BREVO_SHOTS");
        if (!shots.isEmpty()) {
            before.save(shots + QStringLiteral("/portrait-before.png"));
            after.save(shots + QStringLiteral("/portrait-after.png"));
        }
        // Her face is filled in from its surroundings; the flag's corner stays.
        const QPoint face(before.width() / 2, before.height() / 3);
        // The grey levels must differ by more than 8 of 255, so that small differences from
        // rendering again do not count as a removal.
        QVERIFY(qAbs(qGray(after.pixel(face)) - qGray(before.pixel(face))) > 8);
        // The corner has to match exactly: the fill may change only what lies around the person.
        QCOMPARE(after.pixel(5, 5), before.pixel(5, 5));
    }

    // The window's preset dialogs, accepted as the user accepts them, write a
    // look to a file and bring it back among the user's own looks.
    void presetDialogsExportAndImportALook()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        // The dialog's accepted signal is raised by hand after the file is set, so the window's
        // own handler runs with that file and nobody has to use a file chooser. The checks return
        // from the lambda only.
        const auto accept = [window](const char* name, const QString& file) {
            QObject* dialog = window->findChild<QObject*>(QLatin1String(name));
            QVERIFY(dialog);
            QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
            dialog->setProperty("selectedFile", QUrl::fromLocalFile(file));
            QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
            QMetaObject::invokeMethod(dialog, "close");
        };
        // Given without an extension, since the export has to add it; the next check looks for the
        // file with it.
        const QString file = m_dir->path() + QStringLiteral("/Soft look");
        // The dialog has to know which look to write before it is accepted.
        window->findChild<QObject*>(QStringLiteral("exportPresetDialog"))
            ->setProperty("presetId", QStringLiteral("builtin:soft-wedding"));
        accept("exportPresetDialog", file);
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".brevopreset")));

        accept("importPresetDialog", file + QStringLiteral(".brevopreset"));
        // An imported look is added at the end of the list.
        const QVariantMap mine = app->editor()->presets().last().toMap();
        // The name comes from inside the file: the file is called "Soft look", and the look is
        // still "Soft Wedding".
        QCOMPARE(mine.value(QStringLiteral("name")).toString(), QStringLiteral("Soft Wedding"));
        // The copy belongs to the user although it was made from a built-in look, so it has its
        // own id, by which its settings are compared with the original's.
        QCOMPARE(mine.value(QStringLiteral("builtin")).toBool(), false);
        QCOMPARE(app->editor()->findPreset(mine.value(QStringLiteral("id")).toString())->settings,
                 app->editor()->findPreset(QStringLiteral("builtin:soft-wedding"))->settings);
    }

    // Turning the photograph in the library turns the editor's frame, crop and
    // output size; a flip from the interface is a named step on Edit ▸ Undo.
    void editorFollowsRotationAndNamesFlips()
    {
        auto app = appWith(QStringLiteral("Turns"));
        QVERIFY(app);
        const QString photoPath = m_dir->path() + QStringLiteral("/photos/wide.png");
        writePicture(photoPath);
        PhotoAsset photo = photoAt(photoPath);
        // The size is written into the asset by hand, because the sums below rest on a frame of 8
        // by 6.
        photo.width = 8;
        photo.height = 6;
        QCOMPARE(app->session()->addAssets({photo}), 1);

        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        EditorController* editor = app->editor();
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     !editor->previewImage().isNull(),
                                 test::kWaitMs);
        // Reads a property, or makes a call, as an expression of the interface, so each check also
        // shows that the member can be reached from QML.
        const auto read = [&](const QString& expression) {
            return QQmlExpression(engine.rootContext(), window, expression).evaluate();
        };
        read(QStringLiteral("app.editor.setCropRect(0, 0, 0.5, 1)"));
        // Half of 8 is 4, and the full height stays 6.
        QCOMPARE(read(QStringLiteral("app.editor.outputPixels")).toSize(), QSize(4, 6));
        QCOMPARE(read(QStringLiteral("app.editor.frameAspect")).toDouble(), 8.0 / 6);

        app->photos()->select(0, false, false);
        app->rotateSelection(90);
        // A quarter turn swaps the sides, so the ratio goes from 8 / 6 to 6 / 8.
        QCOMPARE(read(QStringLiteral("app.editor.frameAspect")).toDouble(), 6.0 / 8);
        QCOMPARE(read(QStringLiteral("app.editor.outputPixels")).toSize(), QSize(6, 4));
        // The crop turns with the picture: half the width becomes half the height, which gives 6
        // by 4 of a frame that is now 6 by 8.
        const QVariantMap crop = read(QStringLiteral("app.editor.crop")).toMap();
        QCOMPARE(crop.value("width").toDouble(), 1.0);
        QCOMPARE(crop.value("height").toDouble(), 0.5);
        QCOMPARE(read(QStringLiteral("app.editor.outputSize")).toString(),
                 QStringLiteral("6 × 4 px"));

        read(QStringLiteral("app.editor.flip(true)"));
        auto* undo = window->findChild<QObject*>(QStringLiteral("undoItem"));
        QVERIFY(undo);
        // The step must bear the direction of the flip, and it is now the newest one, ahead of the
        // crop and the rotation.
        QTRY_COMPARE_WITH_TIMEOUT(undo->property("text").toString(),
                                  QStringLiteral("Undo Flip Horizontal"), test::kWaitMs);
        QVERIFY(read(QStringLiteral("app.editor.crop.flipHorizontal")).toBool());
    }

    // File ▸ Export Photographs… (Ctrl+E) on three selected photographs, with
    // the folder accepted in the window's dialog, writes them and says so.
    void exportsTheSelectionFromTheFileMenu()
    {
        auto app = appWith(QStringLiteral("Trip"));
        QVERIFY(app);
        QList<PhotoAsset> photos;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            const QString path = m_dir->path() + QStringLiteral("/photos/") + QLatin1String(name);
            writePicture(path);
            photos << photoAt(path);
        }
        QCOMPARE(app->session()->addAssets(photos), 3);
        // Created before the export starts, so the message at its end is not missed.
        Messages messages(*app);
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, test::kWaitMs));
        // The export works on the selection, so all three photographs are selected before the key
        // is pressed.
        app->photos()->selectAll();

        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        QObject* dialog = window->findChild<QObject*>(QStringLiteral("exportFolderDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), test::kWaitMs);
        // The dialog has to announce the format that will really be written, the one the export
        // settings hold.
        QCOMPARE(dialog->property("format").toString(),
                 app->editor()->photoExport()->exportFormat());
        const QString folder = m_dir->path() + QStringLiteral("/Exported");
        QVERIFY(QDir().mkpath(folder));
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        // The export ends some time after the dialog closes, and its message is the sign that all
        // the files have been written.
        QTRY_COMPARE_WITH_TIMEOUT(messages.last(), QStringLiteral("3 photographs exported"),
                                  test::kWaitMs);
        QVERIFY(!messages.lastIsError());
        // QDir lists by name unless told otherwise, so the order is fixed. Each file keeps its
        // name and takes the extension of the export format, and a stray file in the folder would
        // fail the comparison.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    }

    // The page's keys, its sheets and its preset tree reach the real
    // controller: a confirmed copy choice, a look from the tree and an export
    // setup are kept.
    void keysSheetsAndPresetTreeReachTheController()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        QQmlApplicationEngine engine;
        auto* window = editorOnShore(*app, engine);
        QVERIFY(window);
        EditorController* editor = app->editor();
        // The sheets' items hang under the window's overlay, and a repeater's rows
        // under no object of the page: search the items' tree.
        const auto item = [window](const QString& name) {
            std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* at) -> QQuickItem* {
                if (at->objectName() == name) return at;
                for (QQuickItem* child : at->childItems())
                    if (QQuickItem* found = find(child)) return found;
                return nullptr;
            };
            return find(window->contentItem());
        };
        const auto click = [window](QQuickItem* target) { clickOn(window, target); };
        const auto type = [window](const QString& text) {
            // One key click for each letter, converted to Latin-1, so only text within that range
            // can be typed this way.
            for (const QChar c : text)
                QTest::keyClick(window, c.toLatin1());
        };

        // A text field holding the keyboard keeps the single keys to itself.
        QQuickItem* filter = item(QStringLiteral("presetFilter"));
        QVERIFY(filter);
        // With the focus in the field, X must be typed as a letter and must not reach the page's
        // single-key command; the flag and the field's text are checked together.
        filter->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_X);
        QCOMPARE(app->session()->assets().first().marks.flag, 0);
        QCOMPARE(filter->property("text").toString(), QStringLiteral("x"));
        // The filter is emptied and gives up the focus; otherwise it would hide rows of the preset
        // tree needed later and swallow the keys that follow.
        filter->setProperty("text", QString());
        filter->setFocus(false);

        // "?" opens the key sheet and closes it; one Escape closes it and leaves the tool.
        QObject* keysSheet = window->findChild<QObject*>(QStringLiteral("keysSheet"));
        QVERIFY(keysSheet);
        // A tool is active while the sheet opens and closes, so it can be seen whether Escape goes
        // past the sheet to the tool.
        editor->setTool(QStringLiteral("crop"));
        for (const bool open : {true, false, true}) {
            QTest::keyClick(window, '?');
            // Both properties are waited for, so the next key does not meet a sheet that is still
            // on its way in or out.
            QTRY_COMPARE_WITH_TIMEOUT(keysSheet->property("visible").toBool(), open, test::kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(keysSheet->property("opened").toBool(), open, test::kWaitMs);
        }
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!keysSheet->property("visible").toBool(), test::kWaitMs);
        QCOMPARE(editor->tool(), QStringLiteral("crop"));
        editor->setTool(QStringLiteral("none"));

        QObject* copyDialog = window->findChild<QObject*>(QStringLiteral("copyDialog"));
        QVERIFY(copyDialog);
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(copyDialog->property("opened").toBool(), test::kWaitMs);
        // All the groups are cleared first, so the choice kept at the end is the crop alone,
        // whatever was ticked when the dialog opened.
        click(item(QStringLiteral("copyNone")));
        click(item(QStringLiteral("copyGroup_crop")));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!copyDialog->property("visible").toBool(), test::kWaitMs);
        QCOMPARE(editor->defaultCopyGroups(), QStringList{QStringLiteral("crop")});

        QVariantMap look;
        // Stops at the first look of the Essentials category; if there were none, the last look of
        // the list would be left in the variable.
        for (const QVariant& entry : editor->presets()) {
            look = entry.toMap();
            if (look.value(QStringLiteral("category")).toString() == QLatin1String("Essentials"))
                break;
        }
        click(item(QStringLiteral("preset_") + look.value(QStringLiteral("id")).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->history().isEmpty(), test::kWaitMs);
        // The history entry carries the look's name, so the label is put together from the same
        // map whose id found the row.
        QTRY_COMPARE_WITH_TIMEOUT(
            editor->history().first().toMap().value(QStringLiteral("label")).toString(),
            QStringLiteral("Preset: ") + look.value(QStringLiteral("name")).toString(),
            test::kWaitMs);

        QObject* exportOptions = window->findChild<QObject*>(QStringLiteral("exportOptions"));
        QVERIFY(exportOptions);
        QMetaObject::invokeMethod(exportOptions, "open");
        QTRY_VERIFY_WITH_TIMEOUT(exportOptions->property("opened").toBool(), test::kWaitMs);
        click(item(QStringLiteral("exportSize_1600")));
        click(item(QStringLiteral("exportPresetName")));
        type(QStringLiteral("Proofs"));
        QTest::keyClick(window, Qt::Key_Return);
        // Return in the name field stores the setup, and must not close the options as well.
        QVERIFY(exportOptions->property("opened").toBool());
        // A second app is started while the first is still running; finding the setup there shows
        // that it was stored and does not live only in the first app's memory.
        auto again = startedApp();
        QVERIFY(again);
        const QVariantList kept = again->editor()->photoExport()->exportPresets();
        QCOMPARE(kept.last().toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Proofs"));
        again->editor()->photoExport()->applyExportPreset(QStringLiteral("Proofs"));
        // The name alone would not prove much, so the setup is applied and has to bring back the
        // size chosen by the click.
        QCOMPARE(again->editor()->photoExport()->exportMaxEdge(), 1600);
    }

    void toolUnfoldsItsSectionAndLeavingKeepsTheOthers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tool");
        // Each row fills either the key or the button and leaves the other empty; the test looks
        // at the key to decide which way to choose the tool. The tool's name also gives the name
        // of its section.
        QTest::newRow("R") << QStringLiteral("R") << QString() << QStringLiteral("crop");
        QTest::newRow("Q") << QStringLiteral("Q") << QString() << QStringLiteral("remove");
        QTest::newRow("Shift+M") << QStringLiteral("Shift+M") << QString()
                                 << QStringLiteral("mask");
        QTest::newRow("K") << QStringLiteral("K") << QString() << QStringLiteral("mask");
        QTest::newRow("crop strip")
            << QString() << QStringLiteral("cropToolButton") << QStringLiteral("crop");
        QTest::newRow("remove strip")
            << QString() << QStringLiteral("removeToolButton") << QStringLiteral("remove");
        QTest::newRow("mask strip")
            << QString() << QStringLiteral("maskToolButton") << QStringLiteral("mask");
    }

    // A tool chosen by its key or on the strip unfolds its section, even one a
    // solo click folded while hidden, and brings it into view; leaving the
    // tool gives back the adjustment sections that were open before it.
    void toolUnfoldsItsSectionAndLeavingKeepsTheOthers()
    {
        QFETCH(QString, key);
        QFETCH(QString, button);
        QFETCH(QString, tool);
        auto app = appWith(QStringLiteral("Tools"));
        QVERIFY(app);
        QQmlApplicationEngine engine;
        auto* window = editorOnShore(*app, engine);
        QVERIFY(window);
        EditorController* editor = app->editor();
        const auto find = [window](const QString& name) {
            return window->findChild<QQuickItem*>(name);
        };
        const auto click = [window](QQuickItem* target, Qt::KeyboardModifiers modifiers = {}) {
            clickOn(window, target, modifiers);
        };
        const auto bar = [](QQuickItem* section) {
            // A missing section gives null here, which the click helper then reports as a failed
            // check.
            return section ? section->findChild<QQuickItem*>(QStringLiteral("sectionBar"))
                           : nullptr;
        };
        auto* scroll = find(QStringLiteral("panelScroll"));
        auto* basic = find(QStringLiteral("basicSection"));
        auto* calibration = find(QStringLiteral("calibrationSection"));
        // Built from the tool's name: "crop" leads to "cropSection".
        auto* section = find(tool + QStringLiteral("Section"));
        QVERIFY(scroll && basic && calibration && section);
        const auto scrollToEnd = [scroll] {
            // The furthest the column can scroll: contents of 1500 in a view of 600 give 900. The
            // lower bound of 0 covers contents shorter than the view.
            scroll->setProperty("contentY", qMax(0.0, scroll->property("contentHeight").toReal() -
                                                          scroll->height()));
        };
        // The section's top, and as much of it as the view can hold, is in view.
        const auto inView = [scroll](QQuickItem* item) {
            // A section that fits must lie wholly inside the view. One taller than the view must
            // start at its top: 900 high in a view of 600, y + 600 may be at most 600.5, so y is 0
            // to within half a pixel.
            const qreal y = item->mapToItem(scroll, QPointF()).y();
            return y >= -0.5 &&
                   y + qMin(item->height(), scroll->height()) <= scroll->height() + 0.5;
        };

        // A solo click on Basic folds the hidden tool sections too; then
        // Calibration opens at the foot of the scrolled column.
        click(bar(basic), Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!section->property("open").toBool(), test::kWaitMs);
        scrollToEnd();
        click(bar(calibration));
        QTRY_VERIFY_WITH_TIMEOUT(calibration->property("open").toBool(), test::kWaitMs);
        // A plain click opens Calibration and leaves Basic open; only the click with Alt folds the
        // others.
        QVERIFY(basic->property("open").toBool());
        // While the section is still gliding open the column's height is changing, and a scroll to
        // the end would stop short of the final one.
        QTRY_VERIFY_WITH_TIMEOUT(!calibration->property("gliding").toBool(), test::kWaitMs);
        scrollToEnd();
        // Past the top of the column, where the tool sections sit.
        QVERIFY(scroll->property("contentY").toReal() > scroll->height() / 2);

        if (key.isEmpty()) {
            // The strip scrolls with the column.
            scroll->setProperty("contentY", 0);
            // The button is scrolled back into view first, because a click at a place outside the
            // view would not reach it.
            click(find(button));
        } else {
            // Parses names such as "Shift+M", so the row's text is both its tag and the key to
            // press.
            QTest::keySequence(window, QKeySequence(key));
        }
        QCOMPARE(editor->tool(), tool);
        // Visible and open are separate: the section was folded while it was hidden, so showing it
        // would not be enough.
        QTRY_VERIFY_WITH_TIMEOUT(section->isVisible() && section->property("open").toBool(),
                                 test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!section->property("gliding").toBool(), test::kWaitMs);
        // Checked once the section has come to rest, as its height, and with it the part that must
        // be in view, is still changing before that.
        QTRY_VERIFY_WITH_TIMEOUT(inView(section), test::kWaitMs);

        // Working in the tool alone folds Basic and Calibration; leaving it
        // opens them again.
        click(bar(section), Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!basic->property("open").toBool() &&
                                     !calibration->property("open").toBool(),
                                 test::kWaitMs);
        // The Done button of the crop stands near the top of the column, so the column goes back
        // there before it is clicked.
        scroll->setProperty("contentY", 0);
        if (tool == QLatin1String("crop"))
            click(find(QStringLiteral("cropDone")));
        else
            QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(editor->tool(), QStringLiteral("none"));
        // Both were open before the tool was chosen and were folded while it was in use, so the
        // state given back must be the one from before the tool.
        QTRY_VERIFY_WITH_TIMEOUT(basic->property("open").toBool() &&
                                     calibration->property("open").toBool(),
                                 test::kWaitMs);
        QVERIFY(!section->isVisible());
    }
};

// A class with Q_OBJECT declared in a source file needs its moc output included after the
// definition, as the line below does; Qt Test finds the private slots through that data.
BREVO_TEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
