#include "appfixture.h"
#include "developsettings.h"
#include "editorcontroller.h"
#include "photofixtures.h"
#include "skips.h"
#include "testsupport.h"
#include "thumbnailcache.h"
#include "waitlimit.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QScopeGuard>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace brevo;
using namespace brevo::apptest;

// The editor's top bar and canvas in the real main window on the real
// controller, driven by pointer, wheel and keys as the user drives them.
class TestEditorCanvasWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    // The editor's decodes of the file at only (of every file when empty)
    // wait for the semaphore; shared, as a decode may outlive a failed test.
    static std::shared_ptr<QSemaphore> holdDecodes(EditorController& editor,
                                                   const QString& only = {})
    {
        auto decode = std::make_shared<QSemaphore>(0);
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.load = [load = workers.load, decode, only](const QString& file) {
            if (only.isEmpty() || file == only) decode->acquire();
            return load(file);
        };
        editor.setWorkers(workers);
        return decode;
    }

  private slots:
    void initTestCase() { setUpWindowTests(); }
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    // The library's thumbnail fills the canvas while the photograph is
    // developed, with nothing written over it.
    void showsTheThumbnailUntilThePreviewIsDeveloped()
    {
        auto app = appWith(QStringLiteral("Shore"));
        QVERIFY(app);
        const QString path = m_dir->path() + QStringLiteral("/photos/a.png");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QImage photo(480, 320, QImage::Format_RGB32);
        photo.fill(QColor(90, 130, 170));
        QVERIFY(photo.save(path));
        QCOMPARE(app->session()->addAssets({photoAt(path)}), 1);
        const QString entry = app->thumbnailCache()->entryPath(path, 320, {});
        QVERIFY(QDir().mkpath(QFileInfo(entry).absolutePath()));
        QImage thumbnail(320, 213, QImage::Format_RGB32);
        thumbnail.fill(Qt::yellow);
        QVERIFY(thumbnail.save(entry, "JPEG"));

        EditorController* editor = app->editor();
        const auto decode = holdDecodes(*editor);
        // Opened on every way out, so that the editor never waits on it.
        const auto opened = qScopeGuard([decode] { decode->release(1 << 20); });
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        auto* preview = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        // The library's pages hold cards of the same make.
        auto* empty = window->findChild<QQuickItem*>(QStringLiteral("emptyCard"));
        QVERIFY(preview && empty);
        QTRY_VERIFY_WITH_TIMEOUT(preview->property("hasImage").toBool(), test::kWaitMs);
        QVERIFY(editor->loading());
        QVERIFY(!empty->isVisible());
        QCOMPARE(editor->previewImage().size(), QSize(320, 213));

        decode->release(1);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     editor->previewImage().size() == QSize(480, 320),
                                 test::kWaitMs);
        QVERIFY(!empty->isVisible());
    }

    // Where the editor has no picture to hold, on its first opening or after
    // a photograph that cannot be opened, the library's thumbnail stands in
    // until the photograph is developed. The editor's own reading of the
    // thumbnail finds none on disk, so that only the library's picture is at
    // hand; coming to it from the filmstrip, no frame shows the grey card.
    void theThumbnailStandsInWhereNothingIsHeld_data()
    {
        QTest::addColumn<bool>("fromUnreadable");
        QTest::newRow("first opening") << false;
        QTest::newRow("Right from one that cannot be opened") << true;
    }
    void theThumbnailStandsInWhereNothingIsHeld()
    {
        QFETCH(bool, fromUnreadable);
        auto app = appWith(QStringLiteral("Garden"));
        QVERIFY(app);
        const QString folder = m_dir->path() + QStringLiteral("/photos");
        const QString garden = folder + QStringLiteral("/Garden.jpg");
        QVERIFY(QDir().mkpath(folder));
        QImage photo(480, 320, QImage::Format_RGB32);
        photo.fill(QColor(60, 150, 70));
        QVERIFY(photo.save(garden));
        QList<PhotoAsset> photos;
        if (fromUnreadable)
            photos << photoAt(test::writeUnreadablePhoto(folder, QStringLiteral("cut-data")));
        photos << photoAt(garden);
        QCOMPARE(app->session()->addAssets(photos), photos.size());

        EditorController* editor = app->editor();
        const auto decode = holdDecodes(*editor, garden);
        const auto opened = qScopeGuard([decode] { decode->release(1 << 20); });
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        if (!fromUnreadable) app->thumbnailCache()->clear();
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        auto* preview = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        auto* empty = window->findChild<QQuickItem*>(QStringLiteral("emptyCard"));
        QVERIFY(preview && empty);
        auto* title = empty->findChild<QQuickItem*>(QStringLiteral("emptyTitle"));
        QVERIFY(title);
        if (fromUnreadable) {
            QTRY_VERIFY_WITH_TIMEOUT(!editor->error().isEmpty() && empty->isVisible(),
                                     test::kWaitMs);
            // The filmstrip shows the next photograph's picture.
            // Delegates are the list's visual children alone.
            std::function<bool(QQuickItem*)> shownIn = [&](QQuickItem* at) {
                if (at->objectName() == QLatin1String("stripPicture") && at->isVisible() &&
                    at->property("status").toInt() == 1) // Image.Ready
                    return true;
                const QList<QQuickItem*> children = at->childItems();
                return std::any_of(children.begin(), children.end(), shownIn);
            };
            QTRY_VERIFY_WITH_TIMEOUT(shownIn(window->contentItem()), test::kWaitMs);
            app->thumbnailCache()->clear();
        }
        // What each frame shows of the card.
        QStringList cards;
        QObject watching;
        connect(window, &QQuickWindow::afterAnimating, &watching, [&] {
            const QString shown = title->property("text").toString();
            if (empty->isVisible() && (cards.isEmpty() || cards.last() != shown)) cards << shown;
        });
        if (fromUnreadable) {
            cards.clear();
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window, test::kWaitMs));
            QTest::keyClick(window, Qt::Key_Right);
            QCOMPARE(editor->fileName(), QStringLiteral("Garden.jpg"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!empty->isVisible(), test::kWaitMs);
        QVERIFY(editor->loading());
        auto* standIn = window->findChild<QQuickItem*>(QStringLiteral("editorStandIn"));
        QVERIFY(standIn && standIn->property("shown").toBool());
        if (fromUnreadable) QVERIFY2(cards.isEmpty(), qPrintable(cards.join(QStringLiteral(", "))));

        decode->release(1);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     preview->property("hasImage").toBool(),
                                 test::kWaitMs);
        QVERIFY(!standIn->isVisible());
        QVERIFY(!empty->isVisible());
    }

    // From a developed photograph to one that cannot be opened, by every way
    // the editor changes photograph: the card says why, with nothing of the
    // photograph left behind held on the canvas.
    void aPhotographThatCannotBeOpenedShowsWhyHoweverItIsReached_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("the Right key") << "key";
        QTest::newRow("chosen in the Library, then back") << "library";
        QTest::newRow("chosen while the editor shows") << "jump";
    }
    void aPhotographThatCannotBeOpenedShowsWhyHoweverItIsReached()
    {
        QFETCH(QString, way);
        auto app = appWith(QStringLiteral("Town"));
        QVERIFY(app);
        const QString folder = m_dir->path() + QStringLiteral("/photos");
        QVERIFY(QDir().mkpath(folder));
        QList<PhotoAsset> photos;
        for (const char* name : {"a.png", "b.png"}) {
            QImage photo(480, 320, QImage::Format_RGB32);
            photo.fill(QColor(60, 150, 70));
            const QString path = folder + QLatin1Char('/') + QLatin1String(name);
            QVERIFY(photo.save(path));
            photos << photoAt(path);
        }
        // Two apart from the first, so that a jump passes one by.
        photos.insert(way == QLatin1String("key") ? 1 : 2,
                      photoAt(test::writeUnreadablePhoto(folder, QStringLiteral("cut-data"))));
        QCOMPARE(app->session()->addAssets(photos), 3);
        const int broken = way == QLatin1String("key") ? 1 : 2;

        EditorController* editor = app->editor();
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, test::kWaitMs));
        const auto go = [window](const char* page) {
            QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QLatin1String(page)));
        };
        go("editor");
        auto* preview = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        auto* empty = window->findChild<QQuickItem*>(QStringLiteral("emptyCard"));
        QVERIFY(preview && empty);
        auto* title = empty->findChild<QQuickItem*>(QStringLiteral("emptyTitle"));
        QVERIFY(title);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     preview->property("hasImage").toBool(),
                                 test::kWaitMs);

        if (way == QLatin1String("key")) {
            QTest::keyClick(window, Qt::Key_Right);
        } else if (way == QLatin1String("library")) {
            go("library");
            app->photos()->select(broken, false, false);
            // The library learns the file cannot be read before coming back.
            QTRY_VERIFY_WITH_TIMEOUT(
                !app->thumbnailCache()->failure(photos[broken].sourcePath, 320, {}).isEmpty(),
                test::kWaitMs);
            go("editor");
        } else {
            app->photos()->select(broken, false, false);
        }
        QCOMPARE(editor->fileName(), photos[broken].fileName);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->error().isEmpty(), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(empty->isVisible(), test::kWaitMs);
        QCOMPARE(title->property("text").toString(),
                 QStringLiteral("This photograph cannot be opened"));
        QVERIFY(!preview->property("hasImage").toBool());
        QVERIFY(!preview->property("holding").toBool());
        // No zoom is told of a picture not shown.
        QCOMPARE(editor->view()->zoomPercent(), 0.0);
    }

    // When the photograph the editor names changes, by a key or by an Undo
    // that takes up another photograph, the canvas and the navigator show its
    // own picture or none: the one before never stands under its name.
    void theCanvasShowsOnlyTheNamedPhotographsPicture_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("chosen while the editor shows") << "jump";
        QTest::newRow("Undo of a Sync onto it") << "undo";
    }
    void theCanvasShowsOnlyTheNamedPhotographsPicture()
    {
        QFETCH(QString, way);
        auto app = appWith(QStringLiteral("Pair"));
        QVERIFY(app);
        const QString folder = m_dir->path() + QStringLiteral("/photos");
        QVERIFY(QDir().mkpath(folder));
        QList<PhotoAsset> photos;
        // Red, then blue ones; the last is not beside the first, whose
        // neighbours' first pictures the editor reads ahead.
        for (const QColor& colour :
             {QColor(200, 40, 40), QColor(40, 40, 200), QColor(40, 60, 200), QColor(40, 80, 200)}) {
            QImage photo(480, 320, QImage::Format_RGB32);
            photo.fill(colour);
            const QString path = folder + QStringLiteral("/%1.png").arg(colour.name().mid(1));
            QVERIFY(photo.save(path));
            photos << photoAt(path);
        }
        QCOMPARE(app->session()->addAssets(photos), 4);
        EditorController* editor = app->editor();
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, test::kWaitMs));
        app->photos()->select(0, false, false);
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        auto* preview = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        QVERIFY(preview);
        QList<QQuickItem*> canvases{preview};
        for (QQuickItem* item : window->findChildren<QQuickItem*>())
            if (item != preview && item->property("alwaysAfter").toBool()) canvases << item;
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     preview->property("hasImage").toBool(),
                                 test::kWaitMs);
        const QString first = app->session()->assets().at(0).id;
        const QString last = app->session()->assets().at(3).id;
        QCOMPARE(editor->currentAssetId(), first);

        if (way == QLatin1String("jump")) {
            app->photos()->select(3, false, false);
        } else {
            app->photos()->select(3, false, false);
            app->photos()->select(0, true, false);
            QCOMPARE(editor->currentAssetId(), first);
            QCOMPARE(app->photos()->selectedCount(), 2);
            DevelopSettings brighter;
            brighter.setValue(QStringLiteral("exposure"), 1);
            editor->setWorkingSettingsForTest(brighter);
            QCOMPARE(editor->syncSettings(DevelopSettings::lookGroups()), 1);
            app->photos()->select(0, false, false);
            QTRY_VERIFY_WITH_TIMEOUT(!editor->rendering() && preview->property("hasImage").toBool(),
                                     test::kWaitMs);
            QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(editor->currentAssetId(), last);
        for (QQuickItem* canvas : std::as_const(canvases))
            QVERIFY2(!canvas->property("holding").toBool(), qPrintable(canvas->objectName()));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     preview->property("hasImage").toBool(),
                                 test::kWaitMs);
        // Its own: the last photograph is blue.
        const QRgb middle = editor->previewImage().pixel(editor->previewImage().rect().center());
        QVERIFY(qBlue(middle) > qRed(middle));
    }

    void zoomsMovesLevelsPaintsAndExports()
    {
        auto app = appWith(QStringLiteral("Shore"));
        QVERIFY(app);
        QList<PhotoAsset> photos;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            const QString path = m_dir->path() + QStringLiteral("/photos/") + QLatin1String(name);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QImage picture(480, 320, QImage::Format_RGB32);
            picture.fill(QColor(90, 130, 170));
            QPainter(&picture).fillRect(0, 200, 480, 120, QColor(200, 180, 120));
            QVERIFY(picture.save(path));
            photos << photoAt(path);
        }
        QCOMPARE(app->session()->addAssets(photos), 3);
        Messages messages(*app);
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(1400, 900);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, test::kWaitMs));
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        EditorController* editor = app->editor();
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     !editor->previewImage().isNull(),
                                 test::kWaitMs);
        auto* preview = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(preview->property("hasImage").toBool(), test::kWaitMs);
        const auto item = [window](const char* name) {
            return window->findChild<QQuickItem*>(QLatin1String(name));
        };
        const auto centre = [](QQuickItem* target) {
            return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        };
        const auto click = [&](QQuickItem* target) {
            QVERIFY(target);
            QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre(target));
        };
        const auto picture = [&] {
            const QRectF r = preview->property("imageRect").toRectF();
            return QRectF(preview->mapToScene(r.topLeft()), r.size());
        };
        const auto drag = [window](QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
            QTest::mousePress(window, Qt::LeftButton, keys, from);
            for (int i = 1; i <= 8; ++i)
                QTest::mouseMove(window, from + (to - from) * i / 8);
            QTest::mouseRelease(window, Qt::LeftButton, keys, to);
        };

        // The zoom cluster.
        QCOMPARE(editor->view()->zoom(), 1.0);
        QVERIFY(item("zoomFit")->property("on").toBool());
        click(item("zoomIn"));
        QVERIFY(editor->view()->zoom() > 1);
        QVERIFY(!item("zoomFit")->property("on").toBool());
        click(item("zoomFit"));
        QCOMPARE(editor->view()->zoom(), 1.0);

        // A wheel notch with Ctrl zooms by e^0.25 about the pointer.
        const QPoint middle = picture().center().toPoint();
        QWheelEvent notch(middle, window->mapToGlobal(middle), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window, &notch);
        QCOMPARE(editor->view()->zoom(), std::exp(0.25));

        // Held Space takes the hand: a drag moves the picture.
        const QPointF centreBefore = editor->view()->viewCentre();
        QTest::keyPress(window, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(item("viewLayer")->isVisible(), test::kWaitMs);
        drag(middle, middle + QPoint(60, 0));
        QTest::keyRelease(window, Qt::Key_Space);
        QVERIFY(editor->view()->viewCentre().x() < centreBefore.x());
        QTRY_VERIFY_WITH_TIMEOUT(!item("viewLayer")->isVisible(), test::kWaitMs);

        // A line along a tilted horizon levels the picture in one step.
        editor->setTool(QStringLiteral("crop"));
        QTRY_COMPARE_WITH_TIMEOUT(editor->view()->zoom(), 1.0, test::kWaitMs);
        item("editorPanel")->setProperty("angleTool", true);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        const QRectF shown = picture();
        drag(shown.center().toPoint() - QPoint(100, 5), shown.center().toPoint() + QPoint(100, 5));
        const double want = -std::atan2(10.0, 200.0) * 180 / M_PI;
        QVERIFY(qAbs(editor->crop().value(QStringLiteral("straighten")).toDouble() - want) < 0.01);
        QVERIFY(!item("editorPanel")->property("angleTool").toBool());
        auto* undo = window->findChild<QObject*>(QStringLiteral("undoItem"));
        QVERIFY(undo);
        QTRY_COMPARE_WITH_TIMEOUT(undo->property("text").toString(),
                                  QStringLiteral("Undo Straighten"), test::kWaitMs);
        editor->setTool(QStringLiteral("none"));

        // A brush mask painted across the picture.
        editor->setTool(QStringLiteral("mask"));
        QCOMPARE(editor->masking()->addMask(QStringLiteral("brush")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(item("paintLayer")->isVisible(), test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        const QRectF canvasPicture = picture();
        drag(canvasPicture.center().toPoint() - QPoint(80, 0),
             canvasPicture.center().toPoint() + QPoint(80, 0));
        QTRY_COMPARE_WITH_TIMEOUT(undo->property("text").toString(),
                                  QStringLiteral("Undo Paint Mask"), test::kWaitMs);
        editor->setTool(QStringLiteral("none"));

        // The top bar's export of three photographs.
        app->photos()->selectAll();
        QCOMPARE(item("exportButton")->property("text").toString(), QStringLiteral("Export 3…"));
        click(item("exportButton"));
        QObject* dialog = window->findChild<QObject*>(QStringLiteral("exportFolderDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), test::kWaitMs);
        const QString folder = m_dir->path() + QStringLiteral("/Exported");
        QVERIFY(QDir().mkpath(folder));
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.last(), QStringLiteral("3 photographs exported"),
                                  test::kWaitMs);
        QVERIFY(!item("exportProgress")->isVisible());
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    }
};

BREVO_TEST_MAIN(TestEditorCanvasWindow)
#include "tst_editorcanvaswindow.moc"
