#include "appfixture.h"
#include "editorcontroller.h"
#include "photofixtures.h"

#include <functional>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        auto* window = loadMainWindow(app, engine);
        if (!window) return nullptr;
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window)) return nullptr;
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        return window;
    }

    // The editor page on one small photograph, loaded; null when it does not come up.
    QQuickWindow* editorOnShore(AppController& app, QQmlApplicationEngine& engine)
    {
        const QString photoPath = m_dir->path() + QStringLiteral("/photos/shore.png");
        writePicture(photoPath);
        if (app.session()->addAssets({photoAt(photoPath)}) != 1) return nullptr;
        auto* window = editorWindow(app, engine);
        const EditorController* editor = app.editor();
        if (!window ||
            !QTest::qWaitFor([editor] { return editor->hasPhoto() && !editor->loading(); }))
            return nullptr;
        return window;
    }

    // A click in the middle of target once the window has laid it out.
    static void clickOn(QQuickWindow* window, QQuickItem* target,
                        Qt::KeyboardModifiers modifiers = {})
    {
        QVERIFY(target);
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QTest::mouseClick(
            window, Qt::LeftButton, modifiers,
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

  private slots:
    void initTestCase() { setUpWindowTests(); }
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    void editorPageDevelopsCommitsAndUndoes()
    {
        auto app = appWith(QStringLiteral("Wedding"));
        QVERIFY(app);
        const QString photoPath = m_dir->path() + QStringLiteral("/photos/shore.png");
        QVERIFY(QDir().mkpath(QFileInfo(photoPath).absolutePath()));
        QImage shore(320, 200, QImage::Format_RGB32);
        shore.fill(QColor(70, 120, 160));
        QVERIFY(shore.save(photoPath));
        QCOMPARE(app->session()->addAssets({photoAt(photoPath)}), 1);
        const QString id = app->session()->assets().first().id;
        const QString projectPath = app->projectPath();

        QQmlApplicationEngine engine;
        auto* window = editorWindow(*app, engine);
        QVERIFY(window);
        EditorController* editor = app->editor();
        QVERIFY(editor->active());
        QCOMPARE(editor->currentAssetId(), id);
        QTRY_VERIFY(!editor->loading() && !editor->rendering() && !editor->previewImage().isNull());
        QCOMPARE(editor->previewImage().size(), QSize(320, 200));
        QObject* page = window->findChild<QObject*>(QStringLiteral("editorPage"));
        QVERIFY(page);
        QVERIFY(page->property("active").toBool());

        // A commit names the step on Edit ▸ Undo; Ctrl+Z takes it back.
        DevelopSettings brighter;
        brighter.setValue(QStringLiteral("exposure"), 1);
        editor->setWorkingSettingsForTest(brighter);
        editor->liveChanged(false);
        editor->commit(QStringLiteral("Exposure"));
        auto* undo = window->findChild<QObject*>(QStringLiteral("undoItem"));
        QVERIFY(undo);
        QTRY_COMPARE(undo->property("text").toString(), QStringLiteral("Undo Exposure"));
        QTRY_VERIFY(!editor->rendering());
        const QImage developed = editor->previewImage();
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->workingSettings(), DevelopSettings());
        QVERIFY(app->session()->assets().first().recipe.isEmpty());
        QTRY_VERIFY(!editor->rendering() && editor->previewImage() != developed);

        // The canvas and the navigator show the developed photograph.
        auto* canvas = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        auto* navigator = window->findChild<QQuickItem*>(QStringLiteral("navigatorPreview"));
        QVERIFY(canvas && navigator);
        QTRY_VERIFY(canvas->property("hasImage").toBool());
        QTRY_VERIFY(navigator->property("hasImage").toBool());
        const QRectF whole = navigator->property("imageRect").toRectF();
        QVERIFY(qAbs(whole.width() / whole.height() - 1.6) < 1e-6);
        // Zoomed in, a drag in the navigator carries the canvas along.
        editor->view()->requestZoom(QStringLiteral("in"));
        editor->view()->requestZoom(QStringLiteral("in"));
        QCOMPARE(editor->view()->zoom(), 1.5625);
        const QRectF navigatorPicture = navigator->property("imageRect").toRectF();
        const QPointF from = navigator->mapToScene(navigatorPicture.center()).toPoint();
        const QPointF to = navigator->mapToScene(
            navigatorPicture.topLeft() +
            QPointF(navigatorPicture.width() * 0.2, navigatorPicture.height() * 0.2));
        const QRectF shownBefore = canvas->property("imageRect").toRectF();
        QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
        QTest::mouseMove(window, to.toPoint());
        QTest::mouseRelease(window, Qt::LeftButton, {}, to.toPoint());
        QVERIFY(editor->view()->viewCentre().x() < 0.5);
        QVERIFY(canvas->property("imageRect").toRectF().x() > shownBefore.x());
        editor->view()->requestZoom(QStringLiteral("fit"), 0);

        // Closing the project stores the change still in the editor.
        editor->setWorkingSettingsForTest(brighter);
        editor->liveChanged(false);
        QVERIFY(app->closeProject());
        QVERIFY(!editor->hasPhoto());
        QVERIFY(app->openProject(projectPath));
        const PhotoAsset& reopened = app->session()->assets().first();
        QCOMPARE(reopened.recipe, brighter.toBytes());
        QCOMPARE(reopened.history.last().label, QStringLiteral("Adjust"));
    }

    // The home page's cards read the real recent list: the open project is marked,
    // a project whose file was deleted says so and cannot be opened from its card.
    void homePageShowsRecentProjects()
    {
        auto app = startedApp();
        QVERIFY(app);
        QVERIFY(makeProject(*app, QStringLiteral("Gone")));
        const QString gone = app->projectPath();
        QVERIFY(makeProject(*app, QStringLiteral("<b>Wedding</b>")));
        // A photograph of the project becomes its card's cover once it is saved.
        const QString photoPath = m_dir->path() + QStringLiteral("/photos/cover.png");
        QVERIFY(QDir().mkpath(QFileInfo(photoPath).absolutePath()));
        QImage cover(120, 80, QImage::Format_RGB32);
        cover.fill(QColor(200, 140, 60));
        QVERIFY(cover.save(photoPath));
        QCOMPARE(app->session()->addAssets({photoAt(photoPath)}), 1);
        QVERIFY(app->save());
        QVERIFY(QFile::remove(gone));
        app->reloadRecents();

        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        auto* home = window->findChild<QQuickItem*>(QStringLiteral("homePage"));
        QVERIFY(home);
        // The grid's cards are items of the view, not QObject children of the page.
        const auto texts = [home](const QString& name) {
            QList<QQuickItem*> found, todo{home};
            while (!todo.isEmpty()) {
                QQuickItem* item = todo.takeLast();
                if (item->objectName() == name) found << item;
                todo << item->childItems();
            }
            return found;
        };
        QTRY_COMPARE(texts(QStringLiteral("factsText")).size(), 2);
        QStringList facts, status, names;
        for (QQuickItem* text : texts(QStringLiteral("factsText")))
            facts << text->property("text").toString();
        for (QQuickItem* text : texts(QStringLiteral("statusText")))
            status << text->property("text").toString();
        for (QQuickItem* text : texts(QStringLiteral("nameText")))
            names << text->property("text").toString();
        QVERIFY(facts.contains(QStringLiteral("Project file not found")));
        QVERIFY(std::any_of(facts.cbegin(), facts.cend(), [](const QString& f) {
            return f == QStringLiteral("1 photo") ||
                   f.startsWith(QStringLiteral("1 photo  \u00b7  "));
        }));
        QCOMPARE(status.count(QStringLiteral("Open now")), 1);
        QVERIFY(names.contains(QStringLiteral("<b>Wedding</b>")));
        QStringList covers;
        for (QQuickItem* image : texts(QStringLiteral("coverImage")))
            if (image->isVisible()) covers << image->property("source").toUrl().toString();
        QCOMPARE(covers.size(), 1);
        QVERIFY(covers.first().startsWith(QStringLiteral("image://thumb/")));

        QQuickItem* card = nullptr;
        for (QQuickItem* text : texts(QStringLiteral("factsText")))
            if (text->property("text").toString() == QStringLiteral("Project file not found"))
                card = text->parentItem()->parentItem();
        QVERIFY(card);
        QVERIFY(QMetaObject::invokeMethod(card, "open"));
        QCOMPARE(app->projectName(), QStringLiteral("<b>Wedding</b>"));
    }

    // The system's vision service finds the one person of a portrait, and
    // removing everyone from the interface is one step on Edit ▸ Undo.
    void removesThePersonOfARealPortrait()
    {
        const QString portrait = test::cameraPhoto(QStringLiteral("grace_hopper.jpg"));
        if (portrait.isEmpty())
            QSKIP("grace_hopper.jpg is missing; run scripts/fetch-test-photos.sh");
        auto app = appWith(QStringLiteral("Portraits"));
        QVERIFY(app);
        QCOMPARE(app->session()->addAssets({photoAt(portrait)}), 1);
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        EditorController* editor = app->editor();
        QTRY_VERIFY_WITH_TIMEOUT(
            !editor->loading() && !editor->rendering() && !editor->previewImage().isNull(), 60000);
        if (editor->peopleState() == QLatin1String("unavailable"))
            QSKIP("people detection is not available on this system");
        const QImage before = editor->previewImage();

        editor->findPeople();
        QTRY_COMPARE_WITH_TIMEOUT(editor->peopleState(), QStringLiteral("ready"), 120000);
        QCOMPARE(editor->people().size(), 1);
        QQmlExpression remove(engine.rootContext(), window,
                              QStringLiteral("app.editor.removePeople([])"));
        remove.evaluate();
        QVERIFY(!remove.hasError());
        auto* undo = window->findChild<QObject*>(QStringLiteral("undoItem"));
        QVERIFY(undo);
        QTRY_COMPARE(undo->property("text").toString(), QStringLiteral("Undo Remove People"));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->rendering() && !editor->settling(), 120000);
        const QImage after = editor->previewImage();
        const QString shots = qEnvironmentVariable("BREVO_SHOTS");
        if (!shots.isEmpty()) {
            before.save(shots + QStringLiteral("/portrait-before.png"));
            after.save(shots + QStringLiteral("/portrait-after.png"));
        }
        // Her face is filled in from its surroundings; the flag's corner stays.
        const QPoint face(before.width() / 2, before.height() / 3);
        QVERIFY(qAbs(qGray(after.pixel(face)) - qGray(before.pixel(face))) > 8);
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
        const auto accept = [window](const char* name, const QString& file) {
            QObject* dialog = window->findChild<QObject*>(QLatin1String(name));
            QVERIFY(dialog);
            QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
            dialog->setProperty("selectedFile", QUrl::fromLocalFile(file));
            QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
            QMetaObject::invokeMethod(dialog, "close");
        };
        const QString file = m_dir->path() + QStringLiteral("/Soft look");
        window->findChild<QObject*>(QStringLiteral("exportPresetDialog"))
            ->setProperty("presetId", QStringLiteral("builtin:soft-wedding"));
        accept("exportPresetDialog", file);
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".brevopreset")));

        accept("importPresetDialog", file + QStringLiteral(".brevopreset"));
        const QVariantMap mine = app->editor()->presets().last().toMap();
        QCOMPARE(mine.value(QStringLiteral("name")).toString(), QStringLiteral("Soft Wedding"));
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
        photo.width = 8;
        photo.height = 6;
        QCOMPARE(app->session()->addAssets({photo}), 1);

        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        EditorController* editor = app->editor();
        QTRY_VERIFY(!editor->loading() && !editor->rendering() && !editor->previewImage().isNull());
        const auto read = [&](const QString& expression) {
            return QQmlExpression(engine.rootContext(), window, expression).evaluate();
        };
        read(QStringLiteral("app.editor.setCropRect(0, 0, 0.5, 1)"));
        QCOMPARE(read(QStringLiteral("app.editor.outputPixels")).toSize(), QSize(4, 6));
        QCOMPARE(read(QStringLiteral("app.editor.frameAspect")).toDouble(), 8.0 / 6);

        app->photos()->select(0, false, false);
        app->rotateSelection(90);
        QCOMPARE(read(QStringLiteral("app.editor.frameAspect")).toDouble(), 6.0 / 8);
        QCOMPARE(read(QStringLiteral("app.editor.outputPixels")).toSize(), QSize(6, 4));
        const QVariantMap crop = read(QStringLiteral("app.editor.crop")).toMap();
        QCOMPARE(crop.value("width").toDouble(), 1.0);
        QCOMPARE(crop.value("height").toDouble(), 0.5);
        QCOMPARE(read(QStringLiteral("app.editor.outputSize")).toString(),
                 QStringLiteral("6 × 4 px"));

        read(QStringLiteral("app.editor.flip(true)"));
        auto* undo = window->findChild<QObject*>(QStringLiteral("undoItem"));
        QVERIFY(undo);
        QTRY_COMPARE(undo->property("text").toString(), QStringLiteral("Undo Flip Horizontal"));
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
        Messages messages(*app);
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        app->photos()->selectAll();

        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        QObject* dialog = window->findChild<QObject*>(QStringLiteral("exportFolderDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("format").toString(),
                 app->editor()->photoExport()->exportFormat());
        const QString folder = m_dir->path() + QStringLiteral("/Exported");
        QVERIFY(QDir().mkpath(folder));
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.last(), QStringLiteral("3 photographs exported"), 30000);
        QVERIFY(!messages.lastIsError());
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
            for (const QChar c : text)
                QTest::keyClick(window, c.toLatin1());
        };

        // A text field holding the keyboard keeps the single keys to itself.
        QQuickItem* filter = item(QStringLiteral("presetFilter"));
        QVERIFY(filter);
        filter->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_X);
        QCOMPARE(app->session()->assets().first().marks.flag, 0);
        QCOMPARE(filter->property("text").toString(), QStringLiteral("x"));
        filter->setProperty("text", QString());
        filter->setFocus(false);

        // "?" opens the key sheet and closes it; one Escape closes it and leaves the tool.
        QObject* keysSheet = window->findChild<QObject*>(QStringLiteral("keysSheet"));
        QVERIFY(keysSheet);
        editor->setTool(QStringLiteral("crop"));
        for (const bool open : {true, false, true}) {
            QTest::keyClick(window, '?');
            QTRY_COMPARE(keysSheet->property("visible").toBool(), open);
            QTRY_COMPARE(keysSheet->property("opened").toBool(), open);
        }
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!keysSheet->property("visible").toBool());
        QCOMPARE(editor->tool(), QStringLiteral("crop"));
        editor->setTool(QStringLiteral("none"));

        QObject* copyDialog = window->findChild<QObject*>(QStringLiteral("copyDialog"));
        QVERIFY(copyDialog);
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(copyDialog->property("opened").toBool());
        click(item(QStringLiteral("copyNone")));
        click(item(QStringLiteral("copyGroup_crop")));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!copyDialog->property("visible").toBool());
        QCOMPARE(editor->defaultCopyGroups(), QStringList{QStringLiteral("crop")});

        QVariantMap look;
        for (const QVariant& entry : editor->presets()) {
            look = entry.toMap();
            if (look.value(QStringLiteral("category")).toString() == QLatin1String("Essentials"))
                break;
        }
        click(item(QStringLiteral("preset_") + look.value(QStringLiteral("id")).toString()));
        QTRY_VERIFY(!editor->history().isEmpty());
        QTRY_COMPARE(editor->history().first().toMap().value(QStringLiteral("label")).toString(),
                     QStringLiteral("Preset: ") + look.value(QStringLiteral("name")).toString());

        QObject* exportOptions = window->findChild<QObject*>(QStringLiteral("exportOptions"));
        QVERIFY(exportOptions);
        QMetaObject::invokeMethod(exportOptions, "open");
        QTRY_VERIFY(exportOptions->property("opened").toBool());
        click(item(QStringLiteral("exportSize_1600")));
        click(item(QStringLiteral("exportPresetName")));
        type(QStringLiteral("Proofs"));
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(exportOptions->property("opened").toBool());
        auto again = startedApp();
        QVERIFY(again);
        const QVariantList kept = again->editor()->photoExport()->exportPresets();
        QCOMPARE(kept.last().toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Proofs"));
        again->editor()->photoExport()->applyExportPreset(QStringLiteral("Proofs"));
        QCOMPARE(again->editor()->photoExport()->exportMaxEdge(), 1600);
    }

    void toolUnfoldsItsSectionAndLeavingKeepsTheOthers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tool");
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
            return section ? section->findChild<QQuickItem*>(QStringLiteral("sectionBar"))
                           : nullptr;
        };
        auto* scroll = find(QStringLiteral("panelScroll"));
        auto* basic = find(QStringLiteral("basicSection"));
        auto* calibration = find(QStringLiteral("calibrationSection"));
        auto* section = find(tool + QStringLiteral("Section"));
        QVERIFY(scroll && basic && calibration && section);
        const auto scrollToEnd = [scroll] {
            scroll->setProperty("contentY", qMax(0.0, scroll->property("contentHeight").toReal() -
                                                          scroll->height()));
        };
        // The section's top, and as much of it as the view can hold, is in view.
        const auto inView = [scroll](QQuickItem* item) {
            const qreal y = item->mapToItem(scroll, QPointF()).y();
            return y >= -0.5 &&
                   y + qMin(item->height(), scroll->height()) <= scroll->height() + 0.5;
        };

        // A solo click on Basic folds the hidden tool sections too; then
        // Calibration opens at the foot of the scrolled column.
        click(bar(basic), Qt::AltModifier);
        QTRY_VERIFY(!section->property("open").toBool());
        scrollToEnd();
        click(bar(calibration));
        QTRY_VERIFY(calibration->property("open").toBool());
        QVERIFY(basic->property("open").toBool());
        QTRY_VERIFY(!calibration->property("gliding").toBool());
        scrollToEnd();
        // Past the top of the column, where the tool sections sit.
        QVERIFY(scroll->property("contentY").toReal() > scroll->height() / 2);

        if (key.isEmpty()) {
            // The strip scrolls with the column.
            scroll->setProperty("contentY", 0);
            click(find(button));
        } else {
            QTest::keySequence(window, QKeySequence(key));
        }
        QCOMPARE(editor->tool(), tool);
        QTRY_VERIFY(section->isVisible() && section->property("open").toBool());
        QTRY_VERIFY(!section->property("gliding").toBool());
        QTRY_VERIFY(inView(section));

        // Working in the tool alone folds Basic and Calibration; leaving it
        // opens them again.
        click(bar(section), Qt::AltModifier);
        QTRY_VERIFY(!basic->property("open").toBool() && !calibration->property("open").toBool());
        scroll->setProperty("contentY", 0);
        if (tool == QLatin1String("crop"))
            click(find(QStringLiteral("cropDone")));
        else
            QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(editor->tool(), QStringLiteral("none"));
        QTRY_VERIFY(basic->property("open").toBool() && calibration->property("open").toBool());
        QVERIFY(!section->isVisible());
    }
};

QTEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
