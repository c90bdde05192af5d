/*
 * Runs the photo editor inside the application's own window and checks what its canvas shows
 * between choosing a photograph and having the finished picture. The tests write small generated
 * pictures into a temporary folder, add them to the session, load the main window and find its
 * items by object name. Where a passing moment has to be examined, the controller's decode or
 * render worker is first wrapped so that it waits on a semaphore; the test looks at the canvas and
 * then releases it. The wrapping has to come before the window goes to the editor, and scope
 * guards open the semaphores before the application is destroyed. Later tests follow the fills of
 * removals across a restart and through the exports, and the last walks through zoom, crop, mask
 * and export in one session.
 */
#include "albumexport.h"
#include "appfixture.h"
#include "developsettings.h"
#include "editorcontroller.h"
#include "fileverdicts.h"
#include "keptfills.h"
#include "photoexportjob.h"
#include "photofixtures.h"
#include "retouches.h"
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

// Calls back on a signal connected by name, of an item whose class the test
// does not see.
class Watch : public QObject
{
    Q_OBJECT
  public:
    explicit Watch(std::function<void()> call) : m_call(std::move(call)) {}
  public slots:
    // A slot is needed, not a plain lambda, because a signal named by string can be connected only
    // to a member known to the meta-object system.
    void changed() { m_call(); }

  private:
    // Callers capture their locals by reference, so a Watch has to be declared after whatever its
    // callback uses and so be destroyed before it.
    std::function<void()> m_call;
};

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
        // Starts with no permits, so the first decode it applies to blocks until the test releases
        // one.
        auto decode = std::make_shared<QSemaphore>(0);
        // Starts from the default workers and replaces one of them. Calling both hold functions on
        // one editor would leave only the later hold in place, as each begins from the defaults
        // again.
        EditorController::Workers workers = EditorController::defaultWorkers();
        // The capture copies the original loader before the member is overwritten; calling
        // workers.load from inside the lambda would not reach it. The semaphore and the name are
        // held by value as well, so the worker keeps them for as long as it exists.
        workers.load = [load = workers.load, decode, only](const QString& file) {
            // The permit is taken and not given back, so release(1) lets exactly one held decode
            // through and the next one waits again.
            if (only.isEmpty() || file == only) decode->acquire();
            return load(file);
        };
        editor.setWorkers(workers);
        return decode;
    }

    // The editor's renders of strokes wait for the semaphore: their fills
    // are not ready until the test says so.
    static std::shared_ptr<QSemaphore> holdFills(EditorController& editor)
    {
        // Shared for the same reason as the decode semaphore: a render on a worker may still be
        // waiting when the test function has returned.
        auto fills = std::make_shared<QSemaphore>(0);
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.render = [render = workers.render,
                          fills](const EditorController::RenderRequest& request) {
            // Renders without strokes pass straight through, so a photograph can open and show its
            // plain picture while the fills are held.
            if (!request.recipe.heal.isEmpty()) {
                // Taking a permit and giving it straight back makes this a gate, not a count: once
                // one permit is there, any number of renders can pass, one after another.
                fills->acquire();
                fills->release();
            }
            return render(request);
        };
        editor.setWorkers(workers);
        return fills;
    }

    // A lawn of 480 × 320 with a white post in the middle, at 230 … 250 × 120 … 200.
    QString writeLawn(const QString& name) const
    {
        // The name is joined to the photos folder of the temporary directory. An empty string
        // comes back when the folder or the file cannot be written, which callers test for.
        const QString path = m_dir->path() + QStringLiteral("/photos/") + name;
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) return {};
        QImage lawn(480, 320, QImage::Format_RGB32);
        // Red runs from 40 to 89, green from 110 to 149, and blue stays at 40, so green is the
        // strongest channel in every lawn pixel and no channel of the lawn comes near the post's
        // 255. The varying texture keeps the lawn from being one flat colour.
        for (int y = 0; y < lawn.height(); ++y)
            for (int x = 0; x < lawn.width(); ++x)
                lawn.setPixel(x, y, qRgb(40 + (x * 7 + y * 13) % 50, 110 + (x * y) % 40, 40));
        // The painter is a temporary, so it is destroyed at the end of this statement and has
        // finished with the image before the image is saved. The post covers columns 230 to 249
        // and rows 120 to 199.
        QPainter(&lawn).fillRect(230, 120, 20, 80, Qt::white);
        return lawn.save(path) ? path : QString();
    }

    // How white the post's middle is on the picture, 0 … 255.
    static int postWhiteness(const QImage& picture)
    {
        // Returns -1 for a missing picture, which lies below the whole range and so cannot count
        // as showing the post.
        if (picture.isNull()) return -1;
        // Scaled from the lawn's own height, so a smaller render can be sampled too. At 480 × 320
        // this is pixel (240, 160), inside the post.
        const QColor c = picture.pixelColor(picture.width() / 2, picture.height() * 160 / 320);
        // The weakest channel decides, since white needs all three to be high: the post gives 255,
        // while a lawn pixel gives 40 from its blue.
        return std::min({c.red(), c.green(), c.blue()});
    }

  private slots:
    // Runs once before the tests, while the next two run around each test function and each of its
    // data rows, so no row sees the profile of another.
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
        // The place where the cache keeps this file's picture at size 320 with an empty recipe.
        // Writing a file there by hand puts a known picture in the cache without the library
        // having to make one.
        const QString entry = app->thumbnailCache()->entryPath(path, 320, {});
        QVERIFY(QDir().mkpath(QFileInfo(entry).absolutePath()));
        // The photograph's 480 × 320 brought to 320 wide gives a height of 213.3, hence 213. The
        // size and the yellow both differ from the photograph, so the two pictures cannot be
        // mistaken for each other.
        QImage thumbnail(320, 213, QImage::Format_RGB32);
        thumbnail.fill(Qt::yellow);
        QVERIFY(thumbnail.save(entry, "JPEG"));

        EditorController* editor = app->editor();
        // Put in place before the window exists, so that the editor's first decode is already
        // held.
        const auto decode = holdDecodes(*editor);
        // Opened on every way out, so that the editor never waits on it.
        const auto opened = qScopeGuard([decode] { decode->release(1 << 20); });
        // Declared after the application and the guard, so it is destroyed first: the QML items go
        // while the controller they are bound to still exists.
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        // The page change is a function of the QML window, called by name. Its argument is passed
        // as a QVariant, the type an untyped QML parameter has.
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        auto* preview = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        // The library's pages hold cards of the same make.
        auto* empty = window->findChild<QQuickItem*>(QStringLiteral("emptyCard"));
        QVERIFY(preview && empty);
        // The decode is still held here, so a picture on the canvas can only be the thumbnail.
        QTRY_VERIFY_WITH_TIMEOUT(preview->property("hasImage").toBool(), test::kWaitMs);
        QVERIFY(editor->loading());
        QVERIFY(!empty->isVisible());
        // The thumbnail's size, not the photograph's 480 × 320, shows which of the two the editor
        // is giving out.
        QCOMPARE(editor->previewImage().size(), QSize(320, 213));

        // One permit lets the held decode finish.
        decode->release(1);
        // The size is part of the condition because the thumbnail already satisfies hasImage; 480
        // × 320 shows that the developed picture has taken its place.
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
        // The unreadable file goes in first, so the editor opens on it and the Right key then
        // leads to the readable one.
        if (fromUnreadable)
            photos << photoAt(test::writeUnreadablePhoto(folder, QStringLiteral("cut-data")));
        photos << photoAt(garden);
        QCOMPARE(app->session()->addAssets(photos), photos.size());

        EditorController* editor = app->editor();
        // Only the readable photograph is held. The unreadable one has to fail by itself, without
        // a permit, before the test can leave it.
        const auto decode = holdDecodes(*editor, garden);
        const auto opened = qScopeGuard([decode] { decode->release(1 << 20); });
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        // Cleared after the window has loaded and before the editor opens. In the other row the
        // clearing has to wait until the filmstrip has its picture, so it is done further down.
        if (!fromUnreadable) app->thumbnailCache()->clear();
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        auto* preview = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        auto* empty = window->findChild<QQuickItem*>(QStringLiteral("emptyCard"));
        QVERIFY(preview && empty);
        auto* title = empty->findChild<QQuickItem*>(QStringLiteral("emptyTitle"));
        QVERIFY(title);
        if (fromUnreadable) {
            // Both are awaited, since the controller's error and the card bound to it need not
            // appear in the same turn of the event loop.
            QTRY_VERIFY_WITH_TIMEOUT(!editor->error().isEmpty() && empty->isVisible(),
                                     test::kWaitMs);
            // The filmstrip shows the next photograph's picture.
            // Delegates are the list's visual children alone.
            std::function<bool(QQuickItem*)> shownIn = [&](QQuickItem* at) {
                // An item counts only when it is visible and its picture has finished loading; one
                // that is present but still loading would have nothing to stand in with.
                if (at->objectName() == QLatin1String("stripPicture") && at->isVisible() &&
                    at->property("status").toInt() == 1) // Image.Ready
                    return true;
                // The search walks down the tree of visual children and passes itself to any_of,
                // which stops at the first branch holding a finished picture.
                const QList<QQuickItem*> children = at->childItems();
                return std::any_of(children.begin(), children.end(), shownIn);
            };
            QTRY_VERIFY_WITH_TIMEOUT(shownIn(window->contentItem()), test::kWaitMs);
            // The picture is now in the filmstrip's item, so removing the files from disk leaves
            // that as the one copy the canvas can draw on.
            app->thumbnailCache()->clear();
        }
        // What each frame shows of the card.
        QStringList cards;
        // Serves as the connection's context. It is declared after the list, so it is destroyed
        // first and no later frame can write into a list that is gone.
        QObject watching;
        // The signal comes on the GUI thread before each frame is synchronised for drawing, so
        // items can be read here and the lambda sees the state about to be drawn. Polling from the
        // test could miss a card shown for a single frame.
        connect(window, &QQuickWindow::afterAnimating, &watching, [&] {
            const QString shown = title->property("text").toString();
            // A title is noted when it differs from the last one noted, so a card that stays up
            // for many frames gives one entry and the failure message stays short.
            if (empty->isVisible() && (cards.isEmpty() || cards.last() != shown)) cards << shown;
        });
        if (fromUnreadable) {
            cards.clear();
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window, test::kWaitMs));
            QTest::keyClick(window, Qt::Key_Right);
            // Compared without waiting: the editor has to name the new photograph as soon as the
            // key has been handled, although its decode is still held.
            QCOMPARE(editor->fileName(), QStringLiteral("Garden.jpg"));
        }
        // With the decode held the photograph itself cannot have hidden the card, which the check
        // of loading on the next line confirms.
        QTRY_VERIFY_WITH_TIMEOUT(!empty->isVisible(), test::kWaitMs);
        QVERIFY(editor->loading());
        auto* standIn = window->findChild<QQuickItem*>(QStringLiteral("editorStandIn"));
        QVERIFY(standIn && standIn->property("shown").toBool());
        // Checked only for the step from the unreadable photograph; the message lists the titles
        // seen, so a failure tells which card came up.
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
        // The index where the unreadable file was inserted: a, broken, b for the key, which moves
        // by one, and a, b, broken for the other two ways.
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
        // The first photograph has to be fully developed before the move; otherwise there would be
        // no picture that could be left behind and the later checks would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     preview->property("hasImage").toBool(),
                                 test::kWaitMs);

        if (way == QLatin1String("key")) {
            QTest::keyClick(window, Qt::Key_Right);
        } else if (way == QLatin1String("library")) {
            // Goes by way of the library, so the choice is made while the editor is not the page
            // being shown.
            go("library");
            app->photos()->select(broken, false, false);
            // The library learns the file cannot be read before coming back.
            QTRY_VERIFY_WITH_TIMEOUT(
                !app->thumbnailCache()->failure(photos[broken].sourcePath, 320, {}).isEmpty(),
                test::kWaitMs);
            go("editor");
        } else {
            // The same choice as in the library, but made with the editor on screen, so the canvas
            // has to follow it directly.
            app->photos()->select(broken, false, false);
        }
        // The name is compared at once and the error is awaited, since the file's failure is found
        // by work that is still running.
        QCOMPARE(editor->fileName(), photos[broken].fileName);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->error().isEmpty(), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(empty->isVisible(), test::kWaitMs);
        QCOMPARE(title->property("text").toString(),
                 QStringLiteral("This photograph cannot be opened"));
        // Two separate things are ruled out: a picture of the photograph itself, and the earlier
        // photograph's picture still being held on the canvas.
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
            // The file is named after its colour without the leading #, so QColor(200, 40, 40)
            // becomes c82828.png and four different colours give four different files.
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
        // The canvas is listed first, then whatever other items have the same property switched
        // on.
        QList<QQuickItem*> canvases{preview};
        // Items are recognised by a property, as their QML class is not visible from C++. Items
        // without it return an invalid QVariant, which reads as false.
        for (QQuickItem* item : window->findChildren<QQuickItem*>())
            if (item != preview && item->property("alwaysAfter").toBool()) canvases << item;
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     preview->property("hasImage").toBool(),
                                 test::kWaitMs);
        // The ids are kept, not the positions, so the later comparisons hold whichever photograph
        // is selected by then.
        const QString first = app->session()->assets().at(0).id;
        const QString last = app->session()->assets().at(3).id;
        QCOMPARE(editor->currentAssetId(), first);

        if (way == QLatin1String("jump")) {
            app->photos()->select(3, false, false);
        } else {
            // Selects the last photograph and then adds the first, which leaves both selected with
            // the first as the current one. The two checks that follow pin this down before the
            // settings are synced.
            app->photos()->select(3, false, false);
            app->photos()->select(0, true, false);
            QCOMPARE(editor->currentAssetId(), first);
            QCOMPARE(app->photos()->selectedCount(), 2);
            DevelopSettings brighter;
            brighter.setValue(QStringLiteral("exposure"), 1);
            editor->setWorkingSettingsForTest(brighter);
            // Two photographs are selected and one of them is the source, so the settings go to
            // exactly one other, the last.
            QCOMPARE(editor->syncSettings(DevelopSettings::lookGroups()), 1);
            // The selection goes back to the first alone, so the Undo has to change the editor's
            // photograph by itself to show what it undid.
            app->photos()->select(0, false, false);
            QTRY_VERIFY_WITH_TIMEOUT(!editor->rendering() && preview->property("hasImage").toBool(),
                                     test::kWaitMs);
            QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        }
        // Checked straight after the action, before any waiting: this is the moment when the
        // earlier picture could still stand under the new name.
        QCOMPARE(editor->currentAssetId(), last);
        // None of the canvases may be holding an earlier picture at this point, even though the
        // new one may not be ready yet.
        for (QQuickItem* canvas : std::as_const(canvases))
            QVERIFY2(!canvas->property("holding").toBool(), qPrintable(canvas->objectName()));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     preview->property("hasImage").toBool(),
                                 test::kWaitMs);
        // Its own: the last photograph is blue.
        const QRgb middle = editor->previewImage().pixel(editor->previewImage().rect().center());
        // The last photograph is (40, 80, 200), so blue exceeds red; the first, (200, 40, 40),
        // would fail this.
        QVERIFY(qBlue(middle) > qRed(middle));
    }

    // After the pointer lets go, the stroke's trail stays on the canvas until
    // the canvas shows the stroke's fill, for every kind of painted stroke,
    // a second stroke painted meanwhile, and an undo before the fill.
    void aStrokesTrailStaysUntilItsFillIsShown_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("strokes");
        QTest::addColumn<bool>("undone");
        QTest::newRow("a removal") << "brush" << 1 << false;
        QTest::newRow("a clone") << "clone" << 1 << false;
        QTest::newRow("a second removal before the first's fill") << "brush" << 2 << false;
        QTest::newRow("undone before its fill") << "brush" << 1 << true;
    }
    void aStrokesTrailStaysUntilItsFillIsShown()
    {
        QFETCH(QString, mode);
        QFETCH(int, strokes);
        QFETCH(bool, undone);
        auto app = appWith(QStringLiteral("Lawn"));
        QVERIFY(app);
        const QString path = writeLawn(QStringLiteral("lawn.png"));
        QVERIFY(!path.isEmpty());
        QCOMPARE(app->session()->addAssets({photoAt(path)}), 1);
        EditorController* editor = app->editor();
        // The photograph opens with no strokes, so its first renders pass; the renders are held
        // from the first stroke on.
        const auto fills = holdFills(*editor);
        const auto ready = qScopeGuard([fills] { fills->release(1 << 20); });
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(1400, 900);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, test::kWaitMs));
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     editor->previewImage().size() == QSize(480, 320),
                                 test::kWaitMs);
        editor->setTool(QStringLiteral("remove"));
        auto* panel = window->findChild<QQuickItem*>(QStringLiteral("editorPanel"));
        auto* layer = window->findChild<QQuickItem*>(QStringLiteral("paintLayer"));
        auto* preview = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
        auto* trail = window->findChild<QQuickItem*>(QStringLiteral("strokePreview"));
        QVERIFY(panel && layer && preview && trail);
        panel->setProperty("removeMode", mode);
        panel->setProperty("brushSize", 0.04);
        QTRY_VERIFY_WITH_TIMEOUT(layer->isVisible(), test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        // Read after the remove tool is showing and the layout has settled, because the pointer
        // positions are computed from it and would miss if the picture moved afterwards.
        const QRectF shown = preview->property("imageRect").toRectF();
        // Turns a position in lawn pixels into a window position: (240, 160) is half of 480 and
        // half of 320, so it lands in the middle of the picture as shown.
        const auto at = [&](double x, double y) {
            return preview
                ->mapToScene(shown.topLeft() +
                             QPointF(shown.width() * x / 480, shown.height() * y / 320))
                .toPoint();
        };
        // Whether the canvas showed every fill whenever the trail went.
        QList<bool> filledWhenGone;
        // Notes, each time the trail becomes empty with the button up, whether the fill had
        // arrived. An empty trail while the button is down belongs to a stroke being started, so
        // it is left out.
        Watch watch([&] {
            if (trail->property("pointCount").toInt() == 0 && !layer->property("pressed").toBool())
                filledWhenGone << !editor->fillPending();
        });
        // The connection is checked because one made by name is resolved at run time; a wrong name
        // would otherwise leave the list empty without a word.
        QVERIFY(connect(trail, SIGNAL(pointCountChanged()), &watch, SLOT(changed())));
        // A vertical stroke from row 110 to row 210, ten lawn pixels past each end of the post,
        // which spans rows 120 to 199.
        const auto paint = [&](double x) {
            const QPoint from = at(x, 110), to = at(x, 210);
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            // The offset is multiplied before it is divided, so rounding does not add up along the
            // way and the eighth step lands exactly on the end point.
            for (int i = 1; i <= 8; ++i)
                QTest::mouseMove(window, from + (to - from) * i / 8);
            QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        };
        // Asks the trail to draw itself into an image and looks for any opacity at the given
        // column, half way down. A missing picture or a point outside it counts as no ink, so no
        // pixel is read out of bounds.
        const auto inked = [&](double x) {
            QImage picture;
            QMetaObject::invokeMethod(trail, "picture", Q_RETURN_ARG(QImage, picture));
            const QPoint p = trail->mapFromScene(at(x, 160)).toPoint();
            return !picture.isNull() && picture.rect().contains(p) && qAlpha(picture.pixel(p)) > 0;
        };
        paint(240);
        QCOMPARE(editor->healCount(), 1);
        // The render is held, so the fill has to be pending here; that is what makes the following
        // looks at the trail meaningful.
        QVERIFY(editor->fillPending());
        if (strokes == 2) {
            // Column 120 is plain lawn, well away from the first stroke, so ink found there can
            // only come from the second.
            paint(120);
            QCOMPARE(editor->healCount(), 2);
        }
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        QVERIFY(trail->property("pointCount").toInt() > 0);
        QVERIFY(inked(240));
        if (strokes == 2) QVERIFY(inked(120));
        // The canvas still shows the post: the trail is what covers it.
        QVERIFY(postWhiteness(editor->previewImage()) > 240);
        if (undone) {
            // Undone while the render that includes the stroke is still held, so that render's
            // result comes back for a stroke that no longer exists.
            editor->undoHeal();
            QCOMPARE(editor->healCount(), 0);
        }

        // Opens the gate for good, for the held render and for any that follow.
        fills->release(1 << 20);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->fillPending() && !editor->rendering(), test::kWaitMs);
        QCOMPARE(trail->property("pointCount").toInt(), 0);
        // Without this the next check would pass on an empty list, that is, if the trail's end had
        // gone unnoticed.
        QVERIFY(!filledWhenGone.isEmpty());
        QVERIFY(!filledWhenGone.contains(false));
        // Both outcomes in one comparison: the post must be gone after a removal or a clone and
        // must still be white after the undo.
        QCOMPARE(postWhiteness(editor->previewImage()) > 240, undone);
    }

    // A photograph whose removals were made in an earlier start opens with
    // them in place, their fills read where that start kept them, none made;
    // after Clear Cache the fill is made again, once.
    void aPhotographOpenedAfterARestartShowsItsRemovalsAtOnce_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::newRow("kept") << false;
        QTest::newRow("the cache cleared before the restart") << true;
    }
    void aPhotographOpenedAfterARestartShowsItsRemovalsAtOnce()
    {
        QFETCH(bool, cleared);
        QString projectPath;
        // Declared outside the block, since the first start's picture is compared with the
        // second's after the first application has been destroyed.
        QImage removed;
        {
            // The block is the whole life of the first start: at its end the window and the
            // application are destroyed, so the second start has only the files to go by.
            auto app = appWith(QStringLiteral("Lawn"));
            QVERIFY(app);
            const QString path = writeLawn(QStringLiteral("lawn.png"));
            QVERIFY(!path.isEmpty());
            QCOMPARE(app->session()->addAssets({photoAt(path)}), 1);
            projectPath = app->projectPath();
            QQmlApplicationEngine engine;
            auto* window = loadMainWindow(*app, engine);
            QVERIFY(window);
            window->resize(1400, 900);
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window, test::kWaitMs));
            QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
            EditorController* editor = app->editor();
            QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                         editor->previewImage().size() == QSize(480, 320),
                                     test::kWaitMs);
            editor->setTool(QStringLiteral("remove"));
            auto* panel = window->findChild<QQuickItem*>(QStringLiteral("editorPanel"));
            auto* layer = window->findChild<QQuickItem*>(QStringLiteral("paintLayer"));
            auto* preview = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
            QVERIFY(panel && layer && preview);
            panel->setProperty("removeMode", QStringLiteral("brush"));
            panel->setProperty("brushSize", 0.04);
            QTRY_VERIFY_WITH_TIMEOUT(layer->isVisible(), test::kWaitMs);
            QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
            const QRectF shown = preview->property("imageRect").toRectF();
            // The same stroke as in the trail test, down the middle column from row 110 to row
            // 210, so it covers the whole post.
            const QPoint from =
                preview
                    ->mapToScene(shown.topLeft() +
                                 QPointF(shown.width() / 2, shown.height() * 110 / 320))
                    .toPoint();
            const QPoint to =
                preview
                    ->mapToScene(shown.topLeft() +
                                 QPointF(shown.width() / 2, shown.height() * 210 / 320))
                    .toPoint();
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            for (int i = 1; i <= 8; ++i)
                QTest::mouseMove(window, from + (to - from) * i / 8);
            QTest::mouseRelease(window, Qt::LeftButton, {}, to);
            QCOMPARE(editor->healCount(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(!editor->fillPending() && !editor->rendering(), test::kWaitMs);
            removed = editor->previewImage();
            // Establishes that the removal worked, so that the later comparison is made with a
            // picture in which the post is gone.
            QVERIFY(postWhiteness(removed) < 200);
            // The project on disk is how the strokes reach the second start.
            QVERIFY(app->save());
            if (cleared) app->clearThumbnailCache();
        }

        // The next start holds nothing in memory.
        heal::forgetRetouches();
        // The counter is read as a baseline, because the first start has already made a fill in
        // this same process; only the difference belongs to the second start.
        const quint64 made = heal::retouchesMade();
        auto app = startedApp();
        QVERIFY(app);
        QVERIFY(app->openProject(projectPath));
        EditorController* editor = app->editor();
        QList<int> whiteness;
        // Goes before the list it writes into.
        QObject watching;
        // Connected before the window opens the editor, so that even the first preview is noted; a
        // post shown briefly and then covered would be caught.
        connect(editor, &EditorController::previewChanged, &watching,
                [&] { whiteness << postWhiteness(editor->previewImage()); });
        QQmlApplicationEngine engine;
        auto* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                     !editor->fillPending() &&
                                     editor->previewImage().size() == QSize(480, 320),
                                 test::kWaitMs);
        // No fill is made when the kept one is found and exactly one when the cache was cleared.
        // Two would mean that a caller had made its own.
        QCOMPARE(heal::retouchesMade() - made, cleared ? 1u : 0u);
        // Compares the pixels, not the look: a fill read back or made again has to give the same
        // picture as the first one.
        QVERIFY(editor->previewImage() == removed);
        // No picture the canvas was given showed the post.
        QVERIFY(std::none_of(whiteness.begin(), whiteness.end(), [](int w) { return w > 240; }));
    }

    // Every render of a recipe shows the one fill kept for its strokes. A fill
    // kept that no healing would make (the post's tiles turned magenta) is
    // planted where an earlier start keeps fills: each caller that heals on
    // its own shows lawn instead.
    void everyCallerShowsTheOneKeptFill_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::newRow("the library's thumbnail") << "thumbnail";
        QTest::newRow("the editor's canvas and navigator") << "editor";
        QTest::newRow("the photo export") << "export";
        QTest::newRow("the album and print exports' pictures") << "album";
    }
    void everyCallerShowsTheOneKeptFill()
    {
        QFETCH(QString, caller);
        auto app = appWith(QStringLiteral("Lawn"));
        QVERIFY(app);
        const QString path = QFileInfo(writeLawn(QStringLiteral("lawn.png"))).absoluteFilePath();
        HealStroke post;
        post.radius = 0.04;
        // The points are fractions of the picture: column 240, and rows 0.35 × 320 = 112 to 0.65 ×
        // 320 = 208, which takes in the whole post.
        post.points = {QPointF(0.5, 0.35), QPointF(0.5, 0.65)};
        DevelopSettings asked;
        asked.heal = {post};
        const QByteArray recipe = asked.toBytes();
        // The strokes as the recipe gives them back, to the bit.
        const QList<HealStroke> strokes = DevelopSettings::fromBytes(recipe).heal;
        // The strokes that have gone through bytes and back are the ones planted, since the
        // callers read theirs from the same bytes and the two sets have to match.
        QCOMPARE(strokes.size(), 1);

        heal::Retouch planted;
        planted.width = 480;
        planted.height = 320;
        planted.strokes = strokes;
        constexpr int tile = heal::Retouch::kTile;
        // Rounded up so that a partly filled tile at the right or bottom edge is counted too. If a
        // tile were 32 pixels wide, for example, the lawn would take 15 across and 10 down.
        const int across = (480 + tile - 1) / tile, down = (320 + tile - 1) / tile;
        // One entry for each tile of the picture, row by row; -1 marks a tile the fill does not
        // touch.
        planted.tiles.assign(size_t(across) * down, -1);
        // Covers the tile rows that hold pixel rows 96 to 223, in the one column of tiles holding
        // pixel column 224. The post's rows, 120 to 199, lie within them.
        for (int ty = 96 / tile; ty <= 223 / tile; ++ty) {
            // The entry is the tile's position among those stored, worked out before its data is
            // added: 0 for the first, when deltas is still empty, then 1, and so on. Each stored
            // tile takes three floats for every pixel.
            planted.tiles[size_t(ty) * across + 224 / tile] =
                int(planted.deltas.size() / (tile * tile * 3));
            for (int i = 0; i < tile * tile; ++i)
                planted.deltas.insert(planted.deltas.end(), {0.9f, -0.9f, 0.9f});
        }
        // Kept the same length as the deltas, with one value for each channel of each stored
        // pixel.
        planted.pixels.assign(planted.deltas.size(), 0.5f);
        // With no folder to keep fills in, the planted one would go nowhere and the callers would
        // heal on their own.
        QVERIFY(!heal::keptFillsFolder().isEmpty());
        // Stored under the file and its identity, so the file must not be written again after
        // this.
        heal::keepFill(path, photo::fileIdentity(path), planted);
        // Empties the memory, so that a caller has to read the planted fill from where it was
        // kept.
        heal::forgetRetouches();
        // Empties it again on leaving, so that the magenta fill does not stay in memory for the
        // next row.
        const auto forget = qScopeGuard([] { heal::forgetRetouches(); });

        QImage shown;
        if (caller == u"thumbnail") {
            // Stretched back to the lawn's size, so that the same two pixels can be examined for
            // every caller. The aspect ratio is ignored because a rounded thumbnail height would
            // otherwise miss 320.
            shown = ThumbnailCache::render(path, 320, recipe)
                        .scaled(480, 320, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        } else if (caller == u"export") {
            ExportItem item{path, QStringLiteral("lawn"), recipe, 0};
            ExportOptions options;
            options.folder = m_dir->path() + QStringLiteral("/Exported");
            QVERIFY(QDir().mkpath(options.folder));
            // PNG keeps the colours exactly, so compression cannot shift the two pixels examined
            // below.
            options.format = QStringLiteral("png");
            const ExportOutcome written = PhotoExportJob::exportOne(item, options);
            // The path is checked before it is read on the next line, and the error text becomes
            // the message if the export gave none.
            QVERIFY2(written.path, qPrintable(written.error));
            shown = QImage(*written.path);
        } else if (caller == u"album") {
            AlbumAssetRef reference;
            reference.path = path;
            reference.fileName = QStringLiteral("lawn.png");
            reference.edits = recipe;
            shown = albumexport::developed(reference, 480);
        } else {
            PhotoAsset photo = photoAt(path);
            // The recipe comes with the photograph, so the editor opens it with the removal
            // already in place and no stroke is painted here.
            photo.recipe = recipe;
            QCOMPARE(app->session()->addAssets({photo}), 1);
            QQmlApplicationEngine engine;
            auto* window = loadMainWindow(*app, engine);
            QVERIFY(window);
            QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
            EditorController* editor = app->editor();
            QTRY_VERIFY_WITH_TIMEOUT(!editor->loading() && !editor->rendering() &&
                                         !editor->fillPending() &&
                                         editor->previewImage().size() == QSize(480, 320),
                                     test::kWaitMs);
            auto* navigator = window->findChild<QQuickItem*>(QStringLiteral("navigatorPreview"));
            QVERIFY(navigator);
            QTRY_VERIFY_WITH_TIMEOUT(navigator->property("hasImage").toBool(), test::kWaitMs);
            shown = editor->previewImage();
        }
        QCOMPARE(shown.size(), QSize(480, 320));
        // The middle of the post and inside the planted tiles. Magenta has high red and blue with
        // low green, whereas a healed pixel of lawn would be strongest in green.
        const QColor middle = shown.pixelColor(240, 160);
        QVERIFY2(middle.red() > 150 && middle.green() < 90 && middle.blue() > 150,
                 qPrintable(middle.name()));
        // Beside the planted tiles the lawn is as it was.
        const QColor beside = shown.pixelColor(100, 60);
        // Pixel (100, 60) of the lawn is (70, 110, 40): red 40 + 1480 % 50 = 70, and green 110 +
        // 6000 % 40 = 110. It lies above and to the left of the planted tiles, so the magenta must
        // not reach it.
        QVERIFY2(beside.green() > beside.red() && beside.green() > beside.blue(),
                 qPrintable(beside.name()));
    }

    // One long session in which each part starts from the state the one before left: the zoom
    // cluster, wheel, hand, level line, brush mask and export. The order matters, as the hand
    // needs the zoomed picture and the crop tool is expected to bring the zoom back to 1.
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
            // Sand below row 200 gives the picture a horizontal edge, a horizon for the level
            // tool.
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
        // Pointer events are sent in window coordinates, so an item's centre is mapped to the
        // scene first.
        const auto centre = [](QQuickItem* target) {
            return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        };
        // Waits for the layout to settle before the centre is computed, since an item that moved
        // afterwards would be missed by the click.
        const auto click = [&](QQuickItem* target) {
            QVERIFY(target);
            QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre(target));
        };
        // Worked out anew on each call, because zooming and changing tools move the picture. The
        // corner is mapped and the size is taken over as it is.
        const auto picture = [&] {
            const QRectF r = preview->property("imageRect").toRectF();
            return QRectF(preview->mapToScene(r.topLeft()), r.size());
        };
        // Moves in eight steps between press and release, since an item tells a drag from a click
        // by the moves in between.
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
        // An angle of 120 is one notch of an ordinary wheel, upwards. The event is built by hand
        // so that it carries both the pointer position and the Ctrl key.
        QWheelEvent notch(middle, window->mapToGlobal(middle), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window, &notch);
        // About 1.284. The zoom cluster has left the zoom at 1, so the result is the factor
        // itself.
        QCOMPARE(editor->view()->zoom(), std::exp(0.25));

        // Held Space takes the hand: a drag moves the picture.
        const QPointF centreBefore = editor->view()->viewCentre();
        QTest::keyPress(window, Qt::Key_Space);
        // The layer that takes the drag appears only while Space is held, so the drag must wait
        // for it or the press would go elsewhere.
        QTRY_VERIFY_WITH_TIMEOUT(item("viewLayer")->isVisible(), test::kWaitMs);
        drag(middle, middle + QPoint(60, 0));
        QTest::keyRelease(window, Qt::Key_Space);
        // The picture follows the pointer to the right, so the part in the middle of the view now
        // lies further left in the picture.
        QVERIFY(editor->view()->viewCentre().x() < centreBefore.x());
        QTRY_VERIFY_WITH_TIMEOUT(!item("viewLayer")->isVisible(), test::kWaitMs);

        // A line along a tilted horizon levels the picture in one step.
        editor->setTool(QStringLiteral("crop"));
        QTRY_COMPARE_WITH_TIMEOUT(editor->view()->zoom(), 1.0, test::kWaitMs);
        item("editorPanel")->setProperty("angleTool", true);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        // Read again after the crop tool has changed the zoom, because the earlier rectangle no
        // longer applies.
        const QRectF shown = picture();
        drag(shown.center().toPoint() - QPoint(100, 5), shown.center().toPoint() + QPoint(100, 5));
        // The line runs 200 to the right and 10 down, since the offsets are doubled, so it tilts
        // by atan(0.05), about 2.86°. The correction turns the other way and is therefore about
        // -2.86.
        const double want = -std::atan2(10.0, 200.0) * 180 / M_PI;
        QVERIFY(qAbs(editor->crop().value(QStringLiteral("straighten")).toDouble() - want) < 0.01);
        // The angle tool switches itself off after one line.
        QVERIFY(!item("editorPanel")->property("angleTool").toBool());
        auto* undo = window->findChild<QObject*>(QStringLiteral("undoItem"));
        QVERIFY(undo);
        // The Undo item names the latest step, so this text shows that the line was recorded as a
        // single Straighten.
        QTRY_COMPARE_WITH_TIMEOUT(undo->property("text").toString(),
                                  QStringLiteral("Undo Straighten"), test::kWaitMs);
        editor->setTool(QStringLiteral("none"));

        // A brush mask painted across the picture.
        editor->setTool(QStringLiteral("mask"));
        // Returns the index of the new mask, 0 as it is the first on this photograph.
        QCOMPARE(editor->masking()->addMask(QStringLiteral("brush")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(item("paintLayer")->isVisible(), test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        // Another tool means another layout, so the rectangle is read once more before painting.
        const QRectF canvasPicture = picture();
        drag(canvasPicture.center().toPoint() - QPoint(80, 0),
             canvasPicture.center().toPoint() + QPoint(80, 0));
        QTRY_COMPARE_WITH_TIMEOUT(undo->property("text").toString(),
                                  QStringLiteral("Undo Paint Mask"), test::kWaitMs);
        editor->setTool(QStringLiteral("none"));

        // The top bar's export of three photographs.
        app->photos()->selectAll();
        // The button counts the selected photographs, so the text also confirms that all three are
        // selected.
        QCOMPARE(item("exportButton")->property("text").toString(), QStringLiteral("Export 3…"));
        click(item("exportButton"));
        QObject* dialog = window->findChild<QObject*>(QStringLiteral("exportFolderDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), test::kWaitMs);
        const QString folder = m_dir->path() + QStringLiteral("/Exported");
        QVERIFY(QDir().mkpath(folder));
        // The folder is set and the dialog accepted from code, so the test does not depend on how
        // the platform's dialog is operated.
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QTRY_COMPARE_WITH_TIMEOUT(messages.last(), QStringLiteral("3 photographs exported"),
                                  test::kWaitMs);
        QVERIFY(!item("exportProgress")->isVisible());
        // The list comes sorted by name and must match exactly, so a missing or an extra file
        // fails it. The PNG originals come out as JPEG because no format was chosen.
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    }
};

// The moc output is included after this because the classes with Q_OBJECT are defined in this
// source file and not in a header.
BREVO_TEST_MAIN(TestEditorCanvasWindow)
#include "tst_editorcanvaswindow.moc"
