#include "albumcontroller.h"
#include "appfixture.h"
#include "builtintemplates.h"
#include "skips.h"
#include "slidegeometry.h"
#include "socialcontroller.h"
#include "templatecontroller.h"
#include "waitlimit.h"
#include <cstring>

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTime>
#include <QVariant>
#include <QScopeGuard>
#include <QSize>
#include <QStyleHints>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>

using namespace brevo;
using namespace brevo::apptest;

// The designer page in the real window on the real controller.
class TestDesignerWindow : public QObject, protected AppFixture
{
    Q_OBJECT

    static QQuickItem* part(QObject* parent, const char* name)
    {
        return parent->findChild<QQuickItem*>(QLatin1String(name));
    }

    static void go(QQuickWindow* window, const char* page)
    {
        QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QString::fromLatin1(page)));
    }

  private slots:
    void initTestCase() { setUpWindowTests(); }
    void init() { setUpProfile(); }
    void cleanup() { tearDownProfile(); }

    void bothWorkspacesAreBuiltOnceAndKept()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        go(window, "album");
        go(window, "carousel");
        QPointer<QQuickItem> album = part(window, "albumPage");
        QPointer<QQuickItem> carousel = part(window, "carouselPage");
        QVERIFY(album && carousel);
        for (const char* page : {"library", "album", "carousel", "album"})
            go(window, page);
        QCOMPARE(part(window, "albumPage"), album.data());
        QCOMPARE(part(window, "carouselPage"), carousel.data());
        QCOMPARE(window->findChildren<QQuickItem*>(QStringLiteral("canvas")).size(), 2);
    }

    void theCanvasShowsTheSpreadAndTheInspectorItsSelection()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        drawPictures(*app);
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        QQuickItem* page = showPage(window, "album", "albumPage");
        QVERIFY(page);
        QQuickItem* canvas = part(page, "canvas");
        QQuickItem* document = part(page, "documentColumn");
        QQuickItem* selection = part(page, "selectionColumn");
        QVERIFY(canvas && document && selection);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->width() > 0 && canvas->height() > 0, test::kWaitMs);

        // The middle of the first page is paper, not the workspace around it.
        const auto paper = [&] {
            QPointF middle;
            QMetaObject::invokeMethod(canvas, "fromSpread", Q_RETURN_ARG(QPointF, middle),
                                      Q_ARG(double, 25.0), Q_ARG(double, 40.0));
            const QColor c = window->grabWindow().pixelColor(canvas->mapToScene(middle).toPoint());
            return std::min({c.red(), c.green(), c.blue()});
        };
        // White paper; a level's rounding in the scene graph's blending is no fault.
        QTRY_VERIFY_WITH_TIMEOUT(paper() >= 250, test::kWaitMs);

        QVERIFY(document->isVisible());
        QVERIFY(!selection->isVisible());
        const QString frameId = app->session()->album().spreads.first().layers.first().id;
        app->album()->select(frameId, false);
        QTRY_VERIFY_WITH_TIMEOUT(selection->isVisible(), test::kWaitMs);
        QVERIFY(!document->isVisible());
        app->album()->clearSelection();
        QTRY_VERIFY_WITH_TIMEOUT(document->isVisible(), test::kWaitMs);
    }

    // The layout-driven album as the user drives it: the wheel steps between
    // spreads, Ctrl+L and a click lay the spread out anew as one step, and a
    // double-click on a frame opens the spread for free editing.
    void theAlbumStepsByWheelTakesALayoutAndOpensForFreeEditing()
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        drawPictures(*app);
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(1400, 900);
        QQuickItem* page = showPage(window, "album", "albumPage");
        QVERIFY(page);
        QQuickItem* area = part(page, "canvasHolder");
        QQuickItem* canvas = part(page, "canvas");
        QQuickItem* strip = part(page, "layoutPicker");
        QVERIFY(area && canvas && strip);
        QTRY_VERIFY_WITH_TIMEOUT(area->width() > 0 && area->height() > 0, test::kWaitMs);
        AlbumController* album = app->album();
        QCOMPARE(album->currentSpread(), 0);
        const auto centre = [](QQuickItem* item) {
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };

        const auto turn = [&](int delta) {
            const QPoint at = centre(area);
            QWheelEvent notch(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window, &notch);
        };
        turn(-120);
        QCOMPARE(album->currentSpread(), 0);
        turn(-120);
        QCOMPARE(album->currentSpread(), 1);
        turn(120);
        turn(120);
        QCOMPARE(album->currentSpread(), 0);

        const UndoStack& undo = app->session()->undoStack();
        const int steps = undo.count();
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(strip->isVisible(), test::kWaitMs);
        QQuickItem* list = part(strip, "layoutList");
        QVERIFY(list);
        QQuickItem* cell = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(QMetaObject::invokeMethod(list, "itemAtIndex",
                                                           Q_RETURN_ARG(QQuickItem*, cell),
                                                           Q_ARG(int, 0)) &&
                                     cell && cell->width() > 0 && cell->height() > 0,
                                 test::kWaitMs);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(cell));
        QTRY_VERIFY_WITH_TIMEOUT(!strip->isVisible(), test::kWaitMs);
        QCOMPARE(undo.count(), steps + 1);
        QCOMPARE(undo.label(steps), QStringLiteral("Apply Template"));

        const QList<AlbumLayer> layers = app->session()->album().spreads.first().layers;
        const auto frame = std::find_if(layers.begin(), layers.end(), [](const AlbumLayer& layer) {
            return layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty();
        });
        QVERIFY(frame != layers.end());
        QPointF middle;
        QMetaObject::invokeMethod(canvas, "fromSpread", Q_RETURN_ARG(QPointF, middle),
                                  Q_ARG(double, frame->rect.center().x()),
                                  Q_ARG(double, frame->rect.center().y()));
        QTest::mouseDClick(window, Qt::LeftButton, {}, canvas->mapToScene(middle).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(page->property("freeEdit").toBool(), test::kWaitMs);
        QCOMPARE(album->property("selection").toStringList(), QStringList{frame->id});
        QVERIFY(page->property("panelOpen").toBool());
        QCOMPARE(undo.count(), steps + 1);
    }

    // The designer's owned dialogs in the real window.
  private:
    // A small album and 40 photographs shot in two sittings hours apart.
    std::unique_ptr<AppController> appWithTrip()
    {
        auto app = appWithSmallAlbum(QStringLiteral("Trip"));
        if (!app) return app;
        const QDateTime start(QDate(2024, 5, 4), QTime(9, 0));
        QList<PhotoAsset> photos;
        for (int i = 0; i < 40; ++i) {
            PhotoAsset photo = photoAt(m_dir->path() + QStringLiteral("/trip/t%1.jpg").arg(i));
            photo.width = i % 3 ? 3000 : 2000;
            photo.height = i % 3 ? 2000 : 3000;
            photo.metadata.capturedAt = start.addSecs(60 * i + (i < 20 ? 0 : 4 * 3600));
            photo.hasMetadata = true;
            photos << photo;
        }
        if (app->session()->addAssets(photos) != int(photos.size())) app.reset();
        return app;
    }

    // Every photograph of the project as a picture on disk.
    static void drawPictures(AppController& app)
    {
        for (const PhotoAsset& photo : app.session()->assets())
            writePicture(photo.sourcePath);
    }

    // The window shown with the keyboard, on the workspace of that name.
    static QQuickItem* showPage(QQuickWindow* window, const char* workspace, const char* name)
    {
        window->show();
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window, test::kWaitMs)) return nullptr;
        go(window, workspace);
        QQuickItem* page = nullptr;
        return QTest::qWaitFor([&] { return (page = part(window, name)) != nullptr; },
                               test::kWaitMs)
                   ? page
                   : nullptr;
    }

    // A dialog the page owns, and a control on it.
    static QObject* dialogOf(QQuickItem* page, const char* name)
    {
        return page->findChild<QObject*>(QLatin1String(name));
    }

    static QQuickItem* on(QObject* dialog, const char* name)
    {
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        return content ? part(content, name) : nullptr;
    }

    static void click(QQuickWindow* window, QQuickItem* item)
    {
        const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, middle.toPoint());
    }

    // The real window on a project (the trip, mostly), shown on one
    // workspace; the engine goes first.
    struct Trip {
        std::unique_ptr<AppController> app;
        std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
        QQuickWindow* window = nullptr;
        QQuickItem* page = nullptr;
    };

    Trip showTrip(const char* workspace, const char* name)
    {
        return shown(appWithTrip(), workspace, name);
    }

    // The window on app, of that size where one is given.
    static Trip shown(std::unique_ptr<AppController> app, const char* workspace, const char* name,
                      QSize size = {})
    {
        Trip trip;
        trip.app = std::move(app);
        if (trip.app) trip.window = loadMainWindow(*trip.app, *trip.engine);
        if (!trip.window) return trip;
        if (size.isValid()) trip.window->resize(size);
        trip.page = showPage(trip.window, workspace, name);
        return trip;
    }

  private slots:
    // The layouts strip opened on a window of a small laptop's size leaves
    // the spread its room: the strip takes it from the image browser first,
    // locked or free, with the window's navigation hidden or shown.
    void theLayoutsStripLeavesTheSpreadItsRoom_data()
    {
        QTest::addColumn<bool>("free");
        QTest::addColumn<bool>("navigation");
        for (const bool free : {false, true})
            for (const bool navigation : {false, true})
                QTest::addRow("%s, navigation %s", free ? "free" : "locked",
                              navigation ? "shown" : "hidden")
                    << free << navigation;
    }

    void theLayoutsStripLeavesTheSpreadItsRoom()
    {
        QFETCH(bool, free);
        QFETCH(bool, navigation);
        const Trip trip = shown(appWithPhotosOnASpread(QStringLiteral("Wedding"), 2), "album",
                                "albumPage", QSize(1360, 860));
        QVERIFY(trip.page);
        QQuickWindow* window = trip.window;
        trip.page->setProperty("freeEdit", free);
        window->setProperty("navigationShown", navigation);
        QQuickItem* canvas = part(trip.page, "canvas");
        QQuickItem* strip = part(trip.page, "layoutPicker");
        QVERIFY(canvas && strip);
        const double heightMm = trip.app->session()->album().pageHeightMm;
        // The spread's height as the canvas draws it.
        const auto drawnHeight = [&] {
            QPointF top, bottom;
            QMetaObject::invokeMethod(canvas, "fromSpread", Q_RETURN_ARG(QPointF, top),
                                      Q_ARG(double, 0.0), Q_ARG(double, 0.0));
            QMetaObject::invokeMethod(canvas, "fromSpread", Q_RETURN_ARG(QPointF, bottom),
                                      Q_ARG(double, 0.0), Q_ARG(double, heightMm));
            return bottom.y() - top.y();
        };
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(drawnHeight() > 100, test::kWaitMs);
        const double closed = drawnHeight();

        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(strip->isVisible() && strip->height() > 0, test::kWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(
            drawnHeight() >= 0.75 * closed,
            qPrintable(QStringLiteral("%1 px of %2 px").arg(drawnHeight()).arg(closed)),
            test::kWaitMs);
        QQuickItem* browser = part(trip.page, "imageBrowser");
        QVERIFY(browser->isVisible() && browser->height() > 0);
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!strip->isVisible(), test::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(drawnHeight(), closed, test::kWaitMs);
    }

    void autoAlbumKeyAndCreateAlbumBuildInOneStep()
    {
        const Trip trip = showTrip("album", "albumPage");
        QVERIFY(trip.page);
        AppController* app = trip.app.get();
        QQuickWindow* window = trip.window;
        QQuickItem* page = trip.page;
        QObject* quick = dialogOf(page, "quickAlbumDialog");
        QVERIFY(quick);
        const UndoStack& steps = app->session()->undoStack();
        const int before = steps.count();
        QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(quick->property("opened").toBool(), test::kWaitMs);
        QQuickItem* create = on(quick, "createAlbumButton");
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), test::kWaitMs);
        click(window, create);
        QTRY_VERIFY_WITH_TIMEOUT(!quick->property("visible").toBool(), test::kWaitMs);
        QCOMPARE(steps.count(), before + 1);
        QCOMPARE(steps.undoLabel(), QStringLiteral("Auto Build"));
        QVERIFY(app->session()->album().spreads.size() > 1);
    }

    void optionsOpensAutoBuildWhereAClickStartsAGroup()
    {
        const Trip trip = showTrip("album", "albumPage");
        QVERIFY(trip.page);
        AppController* app = trip.app.get();
        QQuickWindow* window = trip.window;
        QQuickItem* page = trip.page;
        QQuickItem* options = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (options = part(part(page, "documentColumn"), "autoGridOptions")) &&
                options->isVisible(),
            test::kWaitMs);
        QMetaObject::invokeMethod(options, "clicked");
        QObject* dialog = dialogOf(page, "autoBuildDialog");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), test::kWaitMs);
        const int groups = app->autoBuild()->preview().value(QStringLiteral("groups")).toInt();
        QVERIFY(groups > 0);

        // A photograph in view inside a group, right of the group's first
        // (each group starts a row); the list's cells are drawn in it but are
        // no children of the dialog.
        QQuickItem* list = on(dialog, "autoBuildTimeline");
        QVERIFY(list);
        QQuickItem* inside = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (inside =
                 drawn(list,
                       [&](const QQuickItem* item) {
                           const QRectF seen =
                               list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
                           const QRectF cell =
                               item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                           return item->objectName() == QLatin1String("timelinePhoto") &&
                                  seen.contains(cell) && cell.left() > seen.left() + item->width();
                       })),
            test::kWaitMs);
        click(window, inside);
        QTRY_COMPARE_WITH_TIMEOUT(
            app->autoBuild()->preview().value(QStringLiteral("groups")).toInt(), groups + 1,
            test::kWaitMs);
        QVERIFY(dialog->property("opened").toBool());
    }

    // Escape closes a menu of the window's bar with the pointer still on its
    // title, and leaves the bar ready: the title is no longer lit, a click on
    // another title opens that menu, and a click on its title closes it.
    void escapeClosesABarMenuAndLeavesTheBarReady()
    {
        // As on a desktop: the offscreen platform turns hover off, and the
        // fault needs the pointer resting on the title.
        QStyleHints* hints = QGuiApplication::styleHints();
        const bool hovers = hints->useHoverEffects();
        const auto restore = qScopeGuard([&] { hints->setUseHoverEffects(hovers); });
        hints->setUseHoverEffects(true);
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(1320, 820);
        QVERIFY(showPage(window, "album", "albumPage"));
        window->setProperty("navigationShown", true);
        const auto title = [&](const QString& text) -> QQuickItem* {
            for (QQuickItem* item : window->findChildren<QQuickItem*>(QStringLiteral("menuBarItem")))
                if (item->property("text").toString() == text) return item;
            return nullptr;
        };
        QQuickItem* frameTitle = title(QStringLiteral("Frame"));
        QQuickItem* albumTitle = title(QStringLiteral("Album"));
        QObject* frameMenu = window->findChild<QObject*>(QStringLiteral("frameMenu"));
        QObject* albumMenu = window->findChild<QObject*>(QStringLiteral("albumMenu"));
        QVERIFY(frameTitle && albumTitle && frameMenu && albumMenu);
        QTRY_VERIFY_WITH_TIMEOUT(frameTitle->isVisible() && frameTitle->isEnabled() &&
                                     albumTitle->isEnabled(),
                                 test::kWaitMs);
        const auto middle = [](QQuickItem* item) {
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };
        const auto click = [&](QQuickItem* item) {
            QTest::mouseMove(window, middle(item));
            QTest::mouseClick(window, Qt::LeftButton, {}, middle(item));
        };

        click(frameTitle);
        QTRY_VERIFY_WITH_TIMEOUT(frameMenu->property("opened").toBool(), test::kWaitMs);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!frameMenu->property("visible").toBool(), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!frameTitle->property("highlighted").toBool(), test::kWaitMs);

        click(albumTitle);
        QTRY_VERIFY_WITH_TIMEOUT(albumMenu->property("opened").toBool(), test::kWaitMs);
        QVERIFY(!frameMenu->property("visible").toBool());
        click(albumTitle);
        QTRY_VERIFY_WITH_TIMEOUT(!albumMenu->property("visible").toBool(), test::kWaitMs);
    }

    void newCarouselMakesACarousel()
    {
        const Trip trip = showTrip("carousel", "carouselPage");
        QVERIFY(trip.page);
        AppController* app = trip.app.get();
        QQuickWindow* window = trip.window;
        QQuickItem* page = trip.page;
        QQuickItem* button = part(page, "newCarouselButton");
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible() && button->width() > 0, test::kWaitMs);
        click(window, button);
        QObject* dialog = dialogOf(page, "newDocumentDialog");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), test::kWaitMs);
        QQuickItem* create = on(dialog, "createCarouselButton");
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), test::kWaitMs);
        click(window, create);
        QTRY_COMPARE_WITH_TIMEOUT(app->social()->kind(), QStringLiteral("carousel"), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(page->property("hasDocument").toBool(), test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), test::kWaitMs);

        // Only the page in view follows the controller's requests to show a slide.
        QQuickItem* canvas = part(page, "canvas");
        QVERIFY(canvas);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->width() > 0, test::kWaitMs);
        go(window, "library");
        QSignalSpy view(canvas, SIGNAL(viewChanged()));
        emit app->social()->slideRequested(2, 1);
        QCOMPARE(view.count(), 0);
        go(window, "carousel");
        view.clear();
        emit app->social()->slideRequested(2, 1);
        QVERIFY(view.count() > 0);
    }

    // New Carousel, Fill automatically, as the photographer chooses it: every
    // slide is laid out to use its space as the others are, whatever the
    // shapes of the photographs; a slide whose frames then leave most of it
    // empty is named by the export check.
    void aCarouselFilledAutomaticallyUsesEverySlide_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QString>("perSlide");
        QTest::newRow("portrait, 3 a slide") << QSize(2400, 3000) << QStringLiteral("3");
        QTest::newRow("landscape, 3 a slide") << QSize(3000, 2000) << QStringLiteral("3");
        QTest::newRow("landscape, 1 a slide") << QSize(3000, 2000) << QStringLiteral("1");
        QTest::newRow("portrait, 2 a slide") << QSize(2000, 3000) << QStringLiteral("2");
    }
    void aCarouselFilledAutomaticallyUsesEverySlide()
    {
        QFETCH(QSize, pixels);
        QFETCH(QString, perSlide);
        auto made = appWithSmallAlbum(QStringLiteral("Feed"));
        QVERIFY(made);
        QList<PhotoAsset> photos;
        for (int i = 0; i < 80; ++i) {
            PhotoAsset photo = photoAt(m_dir->path() + QStringLiteral("/feed/f%1.jpg").arg(i));
            photo.width = pixels.width();
            photo.height = pixels.height();
            photos << photo;
        }
        QCOMPARE(made->session()->addAssets(photos), 80);
        drawPictures(*made);
        const Trip trip = shown(std::move(made), "carousel", "carouselPage");
        QVERIFY(trip.page);
        AppController* app = trip.app.get();
        QQuickWindow* window = trip.window;
        QQuickItem* button = part(trip.page, "newCarouselButton");
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible() && button->width() > 0, test::kWaitMs);
        click(window, button);
        QObject* dialog = dialogOf(trip.page, "newDocumentDialog");
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), test::kWaitMs);
        QQuickItem* fill =
            drawn(on(dialog, "fillChoice"), QStringLiteral("segment_Fill automatically"));
        QVERIFY(fill);
        click(window, fill);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("autoFill").toBool(), test::kWaitMs);
        QQuickItem* slides = drawn(on(dialog, "slidesField"), QStringLiteral("numberInput"));
        QVERIFY(slides);
        click(window, slides);
        QTRY_VERIFY_WITH_TIMEOUT(slides->hasActiveFocus(), test::kWaitMs);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_6);
        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->property("slides").toInt(), 6, test::kWaitMs);
        QQuickItem* count = drawn(on(dialog, "perSlideChoice"), "segment_" + perSlide);
        QVERIFY(count);
        QTRY_VERIFY_WITH_TIMEOUT(count->isVisible() && count->width() > 0, test::kWaitMs);
        click(window, count);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->property("perSlide").toInt(), perSlide.toInt(),
                                  test::kWaitMs);
        QQuickItem* create = on(dialog, "createCarouselButton");
        QVERIFY(create);
        click(window, create);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), test::kWaitMs);
        QCOMPARE(app->social()->kind(), QStringLiteral("carousel"));

        const auto cover = [&](int slide) {
            const Album carousel = app->session()->album();
            QList<AlbumLayer> frames = carousel.spreads.first().layers;
            frames.removeIf([](const AlbumLayer& l) { return l.asset.isEmpty(); });
            return social::slideCover(carousel, slide, frames);
        };
        QCOMPARE(app->session()->album().slides, 6);
        QList<double> covers;
        for (int slide = 0; slide < 6; ++slide) {
            QCOMPARE(app->social()->slidePhotos(slide, 1), perSlide.toInt());
            covers << cover(slide);
        }
        QStringList shares;
        for (const double cover : std::as_const(covers))
            shares << QString::number(cover, 'f', 2);
        const auto [least, most] = std::minmax_element(covers.cbegin(), covers.cend());
        QVERIFY2(*least >= 0.9 * *most, qPrintable(shares.join(u' ')));
        for (const QString& check : app->social()->warnings())
            QVERIFY2(!check.startsWith(u"Slide "), qPrintable(check));

        // The same photographs in a band of the second slide: its check says so.
        if (perSlide != QLatin1String("3")) return;
        const auto lowThird =
            std::find_if(templates::builtin().cbegin(), templates::builtin().cend(),
                         [](const AlbumTemplate& t) { return t.name == u"Low Third"; });
        QVERIFY(lowThird != templates::builtin().cend());
        QVERIFY(app->social()->applySlideLayout(1, 1, lowThird->id));
        QVERIFY(cover(1) < 0.5);
        const QString named =
            QStringLiteral("Slide 2 is mostly empty: its photographs cover %1% of it.")
                .arg(std::llround(cover(1) * 100));
        QTRY_VERIFY_WITH_TIMEOUT(drawn(trip.page,
                                       [&](const QQuickItem* item) {
                                           return item->objectName() == u"checkText" &&
                                                  item->property("text").toString() == named;
                                       }),
                                 test::kWaitMs);
        QVERIFY(app->social()->warnings().contains(named));
    }

    // The carousel bars' menus at the window's usual size: each opens whole,
    // clear of the window's edges, the More menu of the right end too.
    void carouselBarMenusStayInsideTheWindow_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::newRow("document ⋯") << QStringLiteral("documentMenu");
        QTest::newRow("View") << QStringLiteral("viewMenu");
        QTest::newRow("More") << QStringLiteral("moreMenu");
    }

    void carouselBarMenusStayInsideTheWindow()
    {
        QFETCH(QString, menu);
        const Trip trip = showTrip("carousel", "carouselPage");
        QVERIFY(trip.page);
        trip.window->resize(1320, 820);
        trip.app->social()->create(QStringLiteral("carousel"), QStringLiteral("Coast"), {}, 3);
        QTRY_VERIFY_WITH_TIMEOUT(trip.page->property("hasDocument").toBool(), test::kWaitMs);
        QObject* popup = trip.page->findChild<QObject*>(menu);
        QVERIFY(popup);
        auto* button = qobject_cast<QQuickItem*>(popup->parent());
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible() && button->width() > 0, test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(trip.window, test::kWaitMs));
        click(trip.window, button);
        QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), test::kWaitMs);
        auto* sheet = popup->property("background").value<QQuickItem*>();
        QVERIFY(sheet);
        const QRectF drawn = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
        QVERIFY2(drawn.left() > 0 && drawn.top() > 0 && drawn.right() < trip.window->width() &&
                     drawn.bottom() < trip.window->height(),
                 qPrintable(QStringLiteral("%1,%2 %3×%4")
                                .arg(drawn.x())
                                .arg(drawn.y())
                                .arg(drawn.width())
                                .arg(drawn.height())));
    }

  private:
    // The first item drawn inside root (root too) that is wanted; a view's
    // cells are drawn there but are no QObject children of it.
    static QQuickItem* drawn(QQuickItem* root, const std::function<bool(const QQuickItem*)>& wanted)
    {
        if (!root || wanted(root)) return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = drawn(child, wanted)) return found;
        return nullptr;
    }

    static QQuickItem* drawn(QQuickItem* root, const QString& name)
    {
        return drawn(root,
                     [&](const QQuickItem* candidate) { return candidate->objectName() == name; });
    }

    // Where a drag of the album page starts or ends, in the window: a
    // photograph of the image browser or the browser itself, a spread of the
    // timeline, its grip, one of its photographs, the new-spread slot or the
    // paper beside the frames of the spread on the canvas.
    static QPoint spot(AppController& app, QQuickItem* page, const QString& name,
                       const QString& assetId)
    {
        QQuickItem* item = nullptr;
        QPointF at;
        if (name == QLatin1String("browserPhoto")) {
            QQuickItem* grid = part(part(page, "imageBrowser"), "photoGrid");
            PhotoListModel* photos = app.photos();
            for (int row = 0; row < photos->rowCount(); ++row)
                if (photos->data(photos->index(row), PhotoListModel::AssetIdRole) == assetId)
                    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                              Q_ARG(int, row));
        } else if (name == QLatin1String("canvas") || name == QLatin1String("canvasRight")) {
            item = part(page, "canvas");
            const double width = app.album()
                                     ->property("spec")
                                     .toMap()
                                     .value(QStringLiteral("canvasWidthMm"))
                                     .toDouble();
            const double x = name == QLatin1String("canvas") ? 35.0 : width - 35.0;
            QMetaObject::invokeMethod(item, "fromSpread", Q_RETURN_ARG(QPointF, at),
                                      Q_ARG(double, x), Q_ARG(double, 40.0));
            return item->mapToScene(at).toPoint();
        } else if (name == QLatin1String("card")) {
            QQuickItem* carrier =
                drawn(drawn(page, QStringLiteral("tile0")), [&](const QQuickItem* candidate) {
                    return candidate->objectName() == QLatin1String("photoCarrier") &&
                           candidate->property("assetId") == assetId;
                });
            item = carrier ? carrier->parentItem() : nullptr;
        } else if (name == QLatin1String("grip")) {
            item = drawn(drawn(page, QStringLiteral("tile1")), QStringLiteral("grip"));
        } else {
            item = drawn(page, name);
        }
        if (!item) return {-1, -1};
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Presses, passes every drag threshold in small steps and lets go over `to`.
    static void dragAcross(QQuickWindow* window, QPoint from, QPoint to)
    {
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 16; ++step)
            QTest::mouseMove(window, from + (to - from) * step / 16);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    }

  private slots:
    // What is dragged where, and the one step of the album's history it makes.
    void dragsOnTheAlbumPageAreOneStepEach_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("step");
        QTest::newRow("browser photograph onto a spread") << "browserPhoto"
                                                          << "tile1"
                                                          << "Move Photographs";
        QTest::newRow("browser photograph onto the slot") << "browserPhoto"
                                                          << "newSlot"
                                                          << "Add Spread";
        QTest::newRow("browser photograph onto the canvas") << "browserPhoto"
                                                            << "canvas"
                                                            << "Add Photographs";
        QTest::newRow("browser photograph onto the right page") << "browserPhoto"
                                                                << "canvasRight"
                                                                << "Add Photographs";
        QTest::newRow("spread elsewhere") << "grip"
                                          << "tile0"
                                          << "Move Spread";
        QTest::newRow("timeline photograph to the browser") << "card"
                                                            << "imageBrowser"
                                                            << "Remove Photographs";
    }

    void dragsOnTheAlbumPageAreOneStepEach()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, step);
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 2);
        QVERIFY(app);
        ProjectSession* session = app->session();
        PhotoAsset loose = photoAt(m_dir->path() + QStringLiteral("/photos/loose.jpg"));
        loose.width = 2000;
        loose.height = 3000;
        QCOMPARE(session->addAssets({loose}), 1);
        drawPictures(*app);
        const QString looseId = session->assets().last().id;
        const QString placedId = session->assets().first().id;
        const QString secondSpread = session->album().spreads.at(1).id;

        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(1400, 900);
        QQuickItem* page = showPage(window, "album", "albumPage");
        QVERIFY(page);
        // The tiles have risen into place and the browser shows its cells.
        QQuickItem* tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (tile = drawn(page, QStringLiteral("tile1"))) && tile->opacity() == 1.0, test::kWaitMs);
        const QString carried = from == QLatin1String("card") ? placedId : looseId;
        QPoint start;
        QTRY_VERIFY_WITH_TIMEOUT((start = spot(*app, page, from, carried)).x() >= 0, test::kWaitMs);
        const QPoint end = spot(*app, page, to, carried);
        QVERIFY(end.x() >= 0);

        const int steps = session->undoStack().count();
        Messages messages(*app);
        dragAcross(window, start, end);
        QTRY_VERIFY2_WITH_TIMEOUT(session->undoStack().count() == steps + 1,
                                  qPrintable(messages.last()), test::kWaitMs);
        QCOMPARE(session->undoStack().undoLabel(), step);
        const Album& album = session->album();
        if (from == QLatin1String("grip"))
            QCOMPARE(album.spreads.first().id, secondSpread);
        else
            QCOMPARE(album.usedAssetIds().contains(carried), carried == looseId);
        QCOMPARE(page->property("draggingInTimeline").toBool(), false);
        QCOMPARE(page->property("dragPointerX").toReal(), -1.0);
    }

  private:
    // Every way the open project is written to a file.
    static constexpr const char* kWrites[] = {"Ctrl+S",       "autosave", "save as",
                                              "duplicate",    "back up",  "close",
                                              "open another", "Ctrl+Q",   "workspace and Ctrl+S"};

    // The real window on a saved small album with a text layer selected in
    // the designer's inspector, the keyboard in one of its fields or in the
    // window's project name; the engine goes first.
    struct Typing {
        std::unique_ptr<AppController> app;
        std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
        QQuickWindow* window = nullptr;
        QQuickItem* page = nullptr;
        QQuickItem* input = nullptr;
    };

    Typing typeInto(const QString& field)
    {
        Typing rig;
        rig.app = appWithSmallAlbum(QStringLiteral("Pending"));
        if (rig.app) rig.window = loadMainWindow(*rig.app, *rig.engine);
        if (!rig.window) return rig;
        rig.window->resize(1400, 900);
        rig.page = showPage(rig.window, "album", "albumPage");
        if (!rig.page) return rig;
        rig.page->setProperty("freeEdit", true);
        rig.page->setProperty("panelOpen", true);
        rig.app->album()->addText();
        // The designer shows the window's top bar with its navigation.
        const bool named = field == QLatin1String("projectNameField");
        if (named) rig.window->setProperty("navigationShown", true);
        if (!rig.app->save()) return rig;
        rig.input = clickedField(rig.window, rig.page, field);
        return rig;
    }

    // The text box of a field of the window, clicked into: it has the
    // keyboard; null when it does not show or take it. The inspector's
    // sections are drawn in its panel but are no children of it; a number or
    // colour field holds its text box.
    static QQuickItem* clickedField(QQuickWindow* window, QQuickItem* page, const QString& field)
    {
        const bool named = field == QLatin1String("projectNameField");
        QQuickItem* input = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                input = named ? window->findChild<QQuickItem*>(field)
                              : drawn(part(page, "albumPanel"), field);
                if (input && !named && field != QLatin1String("textBox"))
                    input = drawn(input, [](const QQuickItem* candidate) {
                        return candidate->objectName() == QLatin1String("numberInput") ||
                               candidate->objectName() == QLatin1String("colorInput");
                    });
                return input && input->isVisible() && input->width() > 0;
            },
            test::kWaitMs);
        if (!shown || !QQuickTest::qWaitForPolish(window, test::kWaitMs)) return nullptr;
        click(window, input);
        return QTest::qWaitFor([&] { return input->hasActiveFocus(); }, test::kWaitMs) ? input
                                                                                       : nullptr;
    }

    // Writes the open project the way `how` names, with real keys where the
    // photographer uses keys, and returns the file written. An autosave is
    // waited for until `autosaved`, read as a kill would leave the file.
    QString writeBy(const QString& how, AppController& app, QQuickWindow* window,
                    const QString& other, const std::function<bool()>& autosaved)
    {
        const QString original = app.projectPath();
        QString written = original;
        if (how == QLatin1String("Ctrl+S")) {
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        } else if (how == QLatin1String("autosave")) {
            app.setAutosaveSeconds(1);
            if (!QTest::qWaitFor(autosaved, test::kWaitMs))
                QTest::qFail("no autosave", __FILE__, __LINE__);
        } else if (how == QLatin1String("save as")) {
            written = m_dir->path() + QStringLiteral("/Elsewhere.brevobook");
            if (!app.saveAs(written)) QTest::qFail("not saved as", __FILE__, __LINE__);
        } else if (how == QLatin1String("duplicate")) {
            app.duplicateProject();
            const QFileInfoList copies = QDir(QFileInfo(original).absolutePath())
                                             .entryInfoList({QStringLiteral("* copy.brevobook")});
            written = copies.size() == 1 ? copies.first().absoluteFilePath() : QString();
        } else if (how == QLatin1String("back up")) {
            app.backupProject();
            const QFileInfoList backups =
                QDir(paths::backupsDir()).entryInfoList({QStringLiteral("*.brevobook")});
            written = backups.size() == 1 ? backups.first().absoluteFilePath() : QString();
        } else if (how == QLatin1String("close")) {
            app.closeProject();
        } else if (how == QLatin1String("open another")) {
            app.openProject(other);
        } else if (how == QLatin1String("Ctrl+Q")) {
            QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
            if (!QTest::qWaitFor([&] { return !app.hasProject(); }, test::kWaitMs))
                QTest::qFail("not quit", __FILE__, __LINE__);
        } else {
            QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
            if (!QTest::qWaitFor(
                    [&] { return window->property("page") == QStringLiteral("library"); },
                    test::kWaitMs))
                QTest::qFail("no other workspace", __FILE__, __LINE__);
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        }
        if (app.hasProject() && app.projectPath() == original &&
            !QTest::qWaitFor([&] { return app.saveState() == QStringLiteral("saved"); },
                             test::kWaitMs))
            QTest::qFail("the window does not say Saved", __FILE__, __LINE__);
        const bool closed = how == QLatin1String("close") || how == QLatin1String("Ctrl+Q");
        if (closed == app.hasProject() ||
            (how == QLatin1String("open another") && app.projectPath() != other))
            QTest::qFail("the project is not where the write leaves it", __FILE__, __LINE__);
        if (written.isEmpty()) QTest::qFail("no file written", __FILE__, __LINE__);
        return written;
    }

  private slots:
    // A caption, number, colour or name typed into a field of the window,
    // the field still holding the keyboard, is in every file the project is
    // then written to, as one step; the field goes on showing it.
    void aValueStillBeingTypedIsWrittenWithTheProject_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("how");
        const QList<std::array<const char*, 3>> fields = {{"textBox", "Hello caption", "Edit Text"},
                                                          {"field_x", "12", "Move"},
                                                          {"fontSizeField", "40", "Text Size"},
                                                          {"textColor", "#7a2f2b", "Text Colour"},
                                                          {"projectNameField", "Renamed", ""}};
        for (const auto& [field, typed, step] : fields)
            for (const char* how : kWrites)
                // Save As names the project after its new file.
                if (qstrcmp(field, "projectNameField") != 0 || qstrcmp(how, "save as") != 0)
                    QTest::addRow("%s, %s", field, how)
                        << QString::fromLatin1(field) << QString::fromUtf8(typed)
                        << QString::fromLatin1(step) << QString::fromLatin1(how);
    }

    void aValueStillBeingTypedIsWrittenWithTheProject()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, step);
        QFETCH(QString, how);
        const QString other = m_dir->path() + QStringLiteral("/Other.brevobook");
        QVERIFY(ProjectSession::create(other, QStringLiteral("Other"), AlbumSpec{}).ok());
        const Typing rig = typeInto(field);
        QVERIFY(rig.input);
        AppController* app = rig.app.get();
        QQuickWindow* window = rig.window;
        const QString original = app->projectPath();
        const bool named = field == QLatin1String("projectNameField");
        const UndoStack& undo = app->session()->undoStack();
        const int steps = undo.count();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar key : typed)
            QTest::keyClick(window, key.toLatin1());
        QCOMPARE(rig.input->property("text").toString(), typed);

        const QString written =
            writeBy(how, *app, window, other, [&] { return valueIn(original, field) == typed; });
        if (QTest::currentTestFailed()) return;
        if (how == QLatin1String("autosave")) QVERIFY(rig.input->hasActiveFocus());
        // The copy is named after the project.
        if (how == QLatin1String("duplicate") && named) typed += QStringLiteral(" copy");
        QCOMPARE(valueIn(written, field), typed);
        if (!app->hasProject() || app->projectPath() != original) return;
        const QString shown = rig.input->property("text").toString();
        if (named) {
            QCOMPARE(shown, app->projectName());
            return;
        }
        if (field == QLatin1String("field_x") || field == QLatin1String("fontSizeField"))
            QCOMPARE(shown.toDouble(), typed.toDouble());
        else
            QCOMPARE(shown, typed);

        // One step, which the field letting go of the keyboard does not add to.
        QCOMPARE(undo.count(), steps + 1);
        QCOMPARE(undo.undoLabel(), step);
        QQuickItem* canvas = part(rig.page, "canvas");
        QVERIFY(canvas);
        canvas->forceActiveFocus();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.input->hasActiveFocus(), test::kWaitMs);
        QCOMPARE(undo.count(), steps + 1);
    }

    // One edit typed over several autosaves is one step, which the field
    // letting go of the keyboard ends: each tick stores what is typed so far
    // and Undo takes the whole edit back. "←" is the Left key.
    void anEditTypedOverAutosavesIsOneStep_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("step");
        QTest::newRow("caption") << "textBox" << QStringList{"Hello", "←←XY", "Z"}
                                 << QStringList{"Hello", "HelXYlo", "HelXYZlo"} << "Edit Text";
        QTest::newRow("number") << "field_x" << QStringList{"1", "2", ".5"}
                                << QStringList{"1", "12", "12.5"} << "Move";
    }

    void anEditTypedOverAutosavesIsOneStep()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, parts);
        QFETCH(QStringList, stored);
        QFETCH(QString, step);
        const Typing rig = typeInto(field);
        QVERIFY(rig.input);
        AppController* app = rig.app.get();
        QQuickWindow* window = rig.window;
        const QString file = app->projectPath();
        const QString before = valueIn(file, field);
        const UndoStack& undo = app->session()->undoStack();
        const int steps = undo.count();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        app->setAutosaveSeconds(1);
        for (int i = 0; i < parts.size(); ++i) {
            for (const QChar key : parts[i]) {
                if (key == QChar(0x2190))
                    QTest::keyClick(window, Qt::Key_Left);
                else
                    QTest::keyClick(window, key.toLatin1());
            }
            QTRY_COMPARE_WITH_TIMEOUT(valueIn(file, field), stored[i], test::kWaitMs);
            QVERIFY(rig.input->hasActiveFocus());
            QCOMPARE(undo.count(), steps + 1);
        }
        app->setAutosaveSeconds(0);

        // The edit ends: the caption box lets go of the keyboard, the number takes Return.
        QQuickItem* canvas = part(rig.page, "canvas");
        QVERIFY(canvas);
        if (field == QLatin1String("textBox")) {
            canvas->forceActiveFocus();
            QTRY_VERIFY_WITH_TIMEOUT(!rig.input->hasActiveFocus(), test::kWaitMs);
        } else {
            QTest::keyClick(window, Qt::Key_Return);
        }
        QCOMPARE(undo.count(), steps + 1);
        QCOMPARE(undo.undoLabel(), step);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(valueIn(file, field), stored.last(), test::kWaitMs);
        canvas->forceActiveFocus();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.input->hasActiveFocus(), test::kWaitMs);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undo.count(), steps + 1);
        QVERIFY(undo.canRedo());
        QVERIFY(app->save());
        QCOMPARE(valueIn(file, field), before);
    }

    // The timeline under the canvas goes where the wheel and its scroll bar
    // take it, whatever happens meanwhile (tiles measured, pictures arriving,
    // the album published again), shows whole tiles wherever it stops, and
    // brings the current spread into view only when that spread changes.
    void theTimelineScrollsWhereTheUserTakesIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("pageDowns");
        QTest::newRow("wheel down") << "wheel down" << 0;
        QTest::newRow("wheel up from the end") << "wheel up" << 34;
        QTest::newRow("scroll bar") << "scroll bar" << 0;
        QTest::newRow("wheel after quick Page Downs") << "wheel down" << 17;
        QTest::newRow("wheel back after quick Page Downs") << "wheel up" << 17;
    }

    void theTimelineScrollsWhereTheUserTakesIt()
    {
        QFETCH(QString, how);
        QFETCH(int, pageDowns);
        auto app = appWithSpreads(35);
        QVERIFY(app);
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(1320, 820);
        QQuickItem* page = showPage(window, "album", "albumPage");
        QVERIFY(page);
        QQuickItem* list = part(page, "timeline");
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(list->width() > 0 && drawn(list, QStringLiteral("tile0")),
                                 test::kWaitMs);
        AlbumController* album = app->album();
        for (int k = 0; k < pageDowns; ++k)
            QTest::keyClick(window, Qt::Key_PageDown);
        QCOMPARE(album->currentSpread(), pageDowns);
        QTRY_VERIFY_WITH_TIMEOUT(wholeInView(list, pageDowns), test::kWaitMs);
        const auto x = [&] { return list->property("contentX").toDouble(); };
        // The tiles in view, or -1 while any of them is not drawn whole.
        const auto drawnInView = [&] {
            int shown = 0;
            for (int i = 0; i < 35; ++i) {
                QQuickItem* tile = drawn(list, QStringLiteral("tile%1").arg(i));
                if (!tile || tile->x() + tile->width() <= x() || tile->x() >= x() + list->width())
                    continue;
                if (tile->opacity() < 1.0) return -1;
                ++shown;
            }
            return shown;
        };
        // The first tiles have risen into place.
        QTRY_VERIFY_WITH_TIMEOUT(drawnInView() > 0, test::kWaitMs);

        const int direction = how == QLatin1String("wheel up") ? -1 : 1;
        double last = x();
        if (how.startsWith(QLatin1String("wheel"))) {
            const QPoint at =
                list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
            for (int notch = 0; notch < 20; ++notch) {
                QWheelEvent turn(at, window->mapToGlobal(at), QPoint(),
                                 QPoint(0, -120 * direction), Qt::NoButton, Qt::NoModifier,
                                 Qt::NoScrollPhase, false);
                QGuiApplication::sendEvent(window, &turn);
                QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
                QCoreApplication::processEvents();
                // Every notch goes on the way it turns, never back.
                QVERIFY2(direction * (x() - last) > 0,
                         qPrintable(QStringLiteral("notch %1: %2 after %3")
                                        .arg(notch)
                                        .arg(x())
                                        .arg(last)));
                last = x();
            }
        } else {
            auto* bar = page->findChild<QQuickItem*>(QStringLiteral("timelineScrollBar"));
            QVERIFY(bar && bar->isVisible());
            const double position = bar->property("position").toDouble();
            const double size = bar->property("size").toDouble();
            const QPoint from =
                bar->mapToScene(QPointF(bar->width() * (position + size / 2), bar->height() / 2))
                    .toPoint();
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(window, from + QPoint(30 * step, 0));
            QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(300, 0));
            QVERIFY(x() > last + 200);
            last = x();
        }

        // The first spread the user scrolled to whole; it stays in view.
        int anchor = 0;
        while (anchor < 35 && !wholeInView(list, anchor))
            ++anchor;
        QVERIFY(anchor < 35);
        // What used to pull the strip back to the current spread.
        emit album->changed();
        emit album->imagesChanged();
        album->publish();
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        QCoreApplication::processEvents();
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        QVERIFY2(wholeInView(list, anchor),
                 qPrintable(QStringLiteral("%1 after %2").arg(x()).arg(last)));
        QVERIFY(!wholeInView(list, pageDowns));
        // Wherever it stops, the tiles there are drawn at once.
        QVERIFY(drawnInView() > 0);

        // A new current spread is brought into view.
        QTest::keyClick(window, pageDowns == 34 ? Qt::Key_PageUp : Qt::Key_PageDown);
        const int now = pageDowns == 34 ? 33 : pageDowns + 1;
        QCOMPARE(album->currentSpread(), now);
        QTRY_VERIFY_WITH_TIMEOUT(wholeInView(list, now), test::kWaitMs);
    }

    // Over the crop of a layout-driven album's frame the plain wheel goes on
    // scrolling the inspector, also when the panel scrolls back up past the
    // crop and on at its top, and leaves the photograph's zoom; Ctrl+wheel
    // zooms it, a step a notch, and leaves the panel where it is.
    void theWheelOverTheCropScrollsThePanelAndCtrlWheelZooms_data()
    {
        QTest::addColumn<bool>("fromEnd");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<int>("notches");
        QTest::addColumn<double>("zoom");
        QTest::newRow("wheel down") << false << -120 << false << true << 1 << 2.0;
        QTest::newRow("wheel back up past the crop") << true << 120 << false << false << 1 << 2.0;
        QTest::newRow("Ctrl+wheel down")
            << false << -120 << true << false << 1 << 2 * std::pow(1.0015, -120);
        QTest::newRow("Ctrl+wheel up")
            << false << 120 << true << false << 1 << 2 * std::pow(1.0015, 120);
        // One turn of three notches is one step.
        QTest::newRow("Ctrl+wheel down, three notches")
            << false << -120 << true << false << 3 << 2 * std::pow(1.0015, -360);
    }

    void theWheelOverTheCropScrollsThePanelAndCtrlWheelZooms()
    {
        QFETCH(bool, fromEnd);
        QFETCH(int, delta);
        QFETCH(bool, ctrl);
        QFETCH(bool, scrolled);
        QFETCH(int, notches);
        QFETCH(double, zoom);
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 1);
        QVERIFY(app);
        // The photograph's facts make the panel longer.
        PhotoMetadata facts;
        facts.cameraMake = QStringLiteral("Fujifilm");
        facts.cameraModel = QStringLiteral("X-T5");
        facts.shutterSeconds = 1.0 / 250;
        facts.aperture = 5.6;
        facts.capturedAt = QDateTime(QDate(2024, 5, 4), QTime(9, 0));
        ProjectSession* session = app->session();
        session->setMetadata({{session->assets().first().id, facts}});
        QVERIFY(designAlbum(
            *app, [](Album& zoomed) { zoomed.spreads.first().layers.first().imageScale = 2; },
            QStringLiteral("Scale Photograph")));
        drawPictures(*app);
        // As short as the window goes, for the frame's panel to scroll.
        const Trip rig = shown(std::move(app), "album", "albumPage", QSize(1400, 600));
        QQuickItem* page = rig.page;
        QVERIFY(page);
        QQuickWindow* window = rig.window;
        QVERIFY(page->property("locked").toBool());
        rig.app->album()->select(rig.app->session()->album().spreads.first().layers.first().id,
                                 false);
        QQuickItem* panel = part(page, "albumPanel");
        QVERIFY(panel);
        QQuickItem* scroller = part(panel, "inspectorScroll");
        QQuickItem* crop = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((crop = drawn(panel, QStringLiteral("cropEditor"))) &&
                                     crop->isVisible() && crop->width() > 0,
                                 test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        const auto y = [&] { return scroller->property("contentY").toDouble(); };
        const double end = scroller->property("contentHeight").toDouble() - scroller->height();
        // At the panel's end the crop is no longer under the pointer.
        QVERIFY2(end > crop->height() / 2, qPrintable(QString::number(end)));
        QCOMPARE(y(), 0.0);
        // Where the crop is with the panel at its top.
        const QPoint at =
            crop->mapToScene(QPointF(crop->width() / 2, crop->height() / 2)).toPoint();
        const auto scale = [&] {
            return session->album().spreads.first().layers.first().imageScale;
        };
        const UndoStack& undo = session->undoStack();
        const int steps = undo.count();
        // The panel reads a turn's speed from its time: each a tenth of a second on.
        ulong stamp = 0;
        const auto turn = [&] {
            QWheelEvent notch(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            notch.setTimestamp(stamp += 100);
            QGuiApplication::sendEvent(window, &notch);
            QTRY_VERIFY_WITH_TIMEOUT(!scroller->property("moving").toBool(), test::kWaitMs);
        };

        if (fromEnd) {
            scroller->setProperty("contentY", end);
            QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
            for (int notch = 0; notch < 100 && y() > 0; ++notch) {
                turn();
                if (QTest::currentTestFailed()) return;
            }
            QCOMPARE(y(), 0.0);
            // On at the top, with the crop under the pointer again.
            for (int notch = 0; notch < 6; ++notch) {
                turn();
                if (QTest::currentTestFailed()) return;
            }
        } else {
            for (int notch = 0; notch < notches; ++notch) {
                turn();
                if (QTest::currentTestFailed()) return;
            }
        }
        QCOMPARE(y() > 0, scrolled);
        // The turn ends when the wheel rests.
        QTRY_COMPARE_WITH_TIMEOUT(scale(), zoom, test::kWaitMs);
        QCOMPARE(undo.count(), steps + (ctrl ? 1 : 0));
        if (ctrl) QCOMPARE(undo.undoLabel(), QStringLiteral("Scale Photograph"));
    }

    // A placed photograph whose file is cut short shows as unreadable on the
    // canvas, its browser tile and the inspector, in the words of the export
    // check, however and whenever it was cut; a file written anew is read again.
    void aPhotographThatCannotBeReadIsMarkedAsSuch_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("when");
        for (const char* workspace : {"album", "carousel"})
            for (const char* when : {"cut while shown", "cut before opening", "written anew"})
                QTest::addRow("%s, %s", workspace, when)
                    << QString::fromLatin1(workspace) << QString::fromLatin1(when);
    }

    void aPhotographThatCannotBeReadIsMarkedAsSuch()
    {
        QFETCH(QString, workspace);
        QFETCH(QString, when);
        const bool carousel = workspace == QLatin1String("carousel");
        // On disk before its record, as an import finds it: the record knows
        // the file's size and time, and so whether it was written anew.
        writePicture(m_dir->path() + (carousel ? QStringLiteral("/trip/t0.jpg")
                                               : QStringLiteral("/photos/p0.jpg")));
        auto app = carousel ? appWithTrip() : appWithPhotosOnASpread(QStringLiteral("Wedding"), 1);
        QVERIFY(app);
        drawPictures(*app);
        const PhotoAsset photo = app->session()->assets().first();
        QVERIFY(photo.fileSize > 0);
        if (carousel) {
            QVERIFY(!app->social()
                         ->create(QStringLiteral("carousel"), QStringLiteral("Coast"), {}, 2)
                         .isEmpty());
            app->album()->placePhoto(photo.id);
        }
        QList<AlbumLayer> layers = app->session()->album().spreads.first().layers;
        const auto frame = std::find_if(layers.begin(), layers.end(), [&](const AlbumLayer& l) {
            return l.asset == photo.id;
        });
        QVERIFY(frame != layers.end());
        const auto cut = [&] {
            QFile file(photo.sourcePath);
            QVERIFY(file.resize(200));
        };
        if (when == QLatin1String("cut before opening")) cut();

        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(1400, 900);
        QQuickItem* page = carousel ? showPage(window, "carousel", "carouselPage")
                                    : showPage(window, "album", "albumPage");
        QVERIFY(page);
        page->setProperty("freeEdit", true);
        page->setProperty("panelOpen", true);
        QQuickItem* canvas = part(page, "canvas");
        QVERIFY(canvas);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->width() > 0, test::kWaitMs);
        // A point of the frame clear of the words in its middle.
        const auto colour = [&] {
            QPointF at;
            QMetaObject::invokeMethod(
                canvas, "fromSpread", Q_RETURN_ARG(QPointF, at),
                Q_ARG(double, frame->rect.left() + frame->rect.width() / 8),
                Q_ARG(double, frame->rect.top() + frame->rect.height() / 8));
            return window->grabWindow().pixelColor(canvas->mapToScene(at).toPoint());
        };
        const auto picture = [&](QColor wanted) {
            const QColor c = colour();
            return qAbs(c.red() - wanted.red()) < 12 && qAbs(c.green() - wanted.green()) < 12 &&
                   qAbs(c.blue() - wanted.blue()) < 12;
        };
        app->album()->select(frame->id, false);
        const auto shownBy = [&](const char* name) {
            return drawn(page, [&](const QQuickItem* item) {
                       return item->objectName() == QLatin1String(name) && item->isVisible();
                   }) != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownBy("photographLine") || shownBy("frameTitle"), test::kWaitMs);
        if (when != QLatin1String("cut before opening")) {
            QTRY_VERIFY_WITH_TIMEOUT(picture(Qt::darkCyan), test::kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(shownBy("dpiBox") || shownBy("imageFact_Effective PPI"),
                                     test::kWaitMs);
        }
        // The photograph's card on the spread timeline, as it is drawn now.
        const auto cardShows = [&](QColor wanted) {
            QQuickItem* pic = carousel ? nullptr : drawn(page, QStringLiteral("pic"));
            if (!pic || !pic->isVisible() || pic->property("status").toInt() != 1) return false;
            const QColor c = window->grabWindow().pixelColor(
                pic->mapToScene(QPointF(pic->width() / 2, pic->height() / 2)).toPoint());
            return qAbs(c.red() - wanted.red()) < 24 && qAbs(c.green() - wanted.green()) < 24 &&
                   qAbs(c.blue() - wanted.blue()) < 24;
        };
        if (!carousel && when != QLatin1String("cut before opening"))
            QTRY_VERIFY_WITH_TIMEOUT(cardShows(Qt::darkCyan), test::kWaitMs);
        // The photograph's tile in the image browser, as it is drawn now.
        const auto tileShows = [&](QColor wanted) {
            QQuickItem* pic = drawn(page, [&](const QQuickItem* item) {
                if (item->objectName() != QLatin1String("photoPicture")) return false;
                for (const QQuickItem* up = item; up; up = up->parentItem())
                    if (up->property("assetId").isValid())
                        return up->property("assetId").toString() == photo.id;
                return false;
            });
            if (!pic || !pic->isVisible() || pic->property("status").toInt() != 1) return false;
            // A placed photograph's tile is drawn faint over the tile's own colour.
            const QQuickItem* under = pic;
            while (under && under->objectName() != QLatin1String("photoTile"))
                under = under->parentItem();
            const QColor ground = under ? under->property("color").value<QColor>() : QColor();
            const double a = pic->opacity();
            const auto mix = [&](int top, int bottom) { return a * top + (1 - a) * bottom; };
            const QColor c = window->grabWindow().pixelColor(
                pic->mapToScene(QPointF(pic->width() / 2, pic->height() / 2)).toPoint());
            return qAbs(c.red() - mix(wanted.red(), ground.red())) < 24 &&
                   qAbs(c.green() - mix(wanted.green(), ground.green())) < 24 &&
                   qAbs(c.blue() - mix(wanted.blue(), ground.blue())) < 24;
        };
        if (when == QLatin1String("written anew")) {
            QTRY_VERIFY_WITH_TIMEOUT(tileShows(Qt::darkCyan), test::kWaitMs);
            // Another picture under the same name, written as most programs
            // do, in place: the frame, its card and its tile show it, however
            // the half-written file was read meanwhile.
            QImage other(8, 6, QImage::Format_RGB32);
            other.fill(QColor(250, 200, 0));
            QVERIFY(other.save(photo.sourcePath, "JPG"));
            QTRY_VERIFY_WITH_TIMEOUT(picture(QColor(250, 200, 0)), test::kWaitMs);
            if (!carousel) QTRY_VERIFY_WITH_TIMEOUT(cardShows(QColor(250, 200, 0)), test::kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(tileShows(QColor(250, 200, 0)), test::kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!shownBy("unreadableLine") && !shownBy("designUnreadableLine"),
                                     test::kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!shownBy("unreadableMark") && !shownBy("cardUnreadable"),
                                     test::kWaitMs);
            return;
        }
        if (when == QLatin1String("cut while shown")) cut();

        QTRY_VERIFY_WITH_TIMEOUT(shownBy("unreadableLine") || shownBy("designUnreadableLine"),
                                 test::kWaitMs);
        for (const char* line : {"unreadableLine", "designUnreadableLine"}) {
            QQuickItem* item = drawn(page, QString::fromLatin1(line));
            if (item && item->isVisible())
                QCOMPARE(item->property("text").toString(),
                         QStringLiteral("The file cannot be read; its frame will print empty."));
        }
        QVERIFY(!shownBy("dpiBox") && !shownBy("imageFact_Effective PPI"));
        QTRY_VERIFY_WITH_TIMEOUT(shownBy("unreadableMark"), test::kWaitMs);
        // Its card on the timeline is marked in the canvas's words, not the old picture.
        if (!carousel) {
            QTRY_VERIFY_WITH_TIMEOUT(shownBy("cardUnreadable"), test::kWaitMs);
            QVERIFY(!shownBy("pic"));
        }
        // The frame is marked, not drawn as an empty frame or the old picture.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QColor c = colour();
                return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            }(),
            test::kWaitMs);
    }

    // A layer added while a later slide of a carousel is chosen lands on
    // that slide, by every way of adding one.
    void newLayersLandOnTheChosenSlide_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
        QTest::newRow("Add ▸ Text") << "addTextEntry" << "text";
        QTest::newRow("Add ▸ Photo Frame") << "addFrameEntry" << "frame";
        QTest::newRow("Add ▸ Rectangle") << "addRectangleEntry" << "shape";
        QTest::newRow("Add ▸ Ellipse") << "addEllipseEntry" << "shape";
        QTest::newRow("canvas menu ▸ Add Text") << "addTextItem" << "text";
        QTest::newRow("canvas menu ▸ Add Frame") << "addFrameItem" << "frame";
    }

    void newLayersLandOnTheChosenSlide()
    {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        const Trip trip = showTrip("carousel", "carouselPage");
        QVERIFY(trip.page);
        QQuickWindow* window = trip.window;
        QQuickItem* page = trip.page;
        window->resize(1400, 900);
        QVERIFY(!trip.app->social()
                     ->create(QStringLiteral("carousel"), QStringLiteral("Coast"), {}, 3)
                     .isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(page->property("hasDocument").toBool(), test::kWaitMs);
        QQuickItem* third = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((third = drawn(page, QStringLiteral("slideCell2"))) &&
                                     third->isVisible() && third->width() > 0,
                                 test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        click(window, third);
        QTRY_COMPARE_WITH_TIMEOUT(part(page, "strip")->property("slide").toInt(), 2, test::kWaitMs);

        const int before = int(trip.app->session()->album().spreads.first().layers.size());
        if (entry.startsWith(QLatin1String("add")) && entry.endsWith(QLatin1String("Entry"))) {
            QQuickItem* button = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((button = drawn(page,
                                                     [](const QQuickItem* item) {
                                                         return item->objectName() ==
                                                                    QLatin1String("addButton") &&
                                                                item->isVisible() &&
                                                                item->width() > 0;
                                                     })),
                                     test::kWaitMs);
            click(window, button);
        } else {
            QQuickItem* canvas = part(page, "canvas");
            QVERIFY(canvas);
            const double w = trip.app->session()->album().pageWidthMm;
            const double h = trip.app->session()->album().pageHeightMm;
            QPointF at;
            QMetaObject::invokeMethod(canvas, "fromSpread", Q_RETURN_ARG(QPointF, at),
                                      Q_ARG(double, 2.5 * w), Q_ARG(double, h / 2));
            QTest::mouseClick(window, Qt::RightButton, {}, canvas->mapToScene(at).toPoint());
        }
        QObject* menu = page->findChild<QObject*>(
            entry.endsWith(QLatin1String("Entry")) ? QStringLiteral("addMenu")
                                                   : QStringLiteral("canvasMenu"));
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), test::kWaitMs);
        auto* item = menu->findChild<QQuickItem*>(entry);
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(item->isVisible() && item->width() > 0 && item->isEnabled(),
                                 test::kWaitMs);
        click(window, item);

        const Album& album = trip.app->session()->album();
        const QList<AlbumLayer>& layers = album.spreads.first().layers;
        QTRY_COMPARE_WITH_TIMEOUT(int(layers.size()), before + 1, test::kWaitMs);
        const AlbumLayer& added = layers.last();
        QCOMPARE(added.kind == AlbumLayer::Text ? QStringLiteral("text")
                 : added.kind == AlbumLayer::Frame ? QStringLiteral("frame")
                                                   : QStringLiteral("shape"),
                 kind);
        const double x = added.rect.center().x();
        QVERIFY2(x > 2 * album.pageWidthMm && x < 3 * album.pageWidthMm,
                 qPrintable(QStringLiteral("centre at %1 mm of slides %2 mm wide")
                                .arg(x)
                                .arg(album.pageWidthMm)));
    }

    // Position and size typed one after another into the inspector apply
    // together: a place that fits only with the size typed next is kept.
    void valuesTypedTogetherApplyTogether_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("firstValue");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("secondValue");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<int>("key");
        QTest::newRow("Y, Tab, H") << "field_y" << "45" << "field_height" << "5"
                                   << QRectF(5, 45, 20, 5) << int(Qt::Key_Tab);
        QTest::newRow("X, Tab, W") << "field_x" << "40" << "field_width" << "8"
                                   << QRectF(40, 5, 8, 20) << int(Qt::Key_Tab);
        QTest::newRow("Y, Return, H") << "field_y" << "45" << "field_height" << "5"
                                      << QRectF(5, 45, 20, 5) << int(Qt::Key_Return);
        QTest::newRow("X and Y, then W and H") << "field_x" << "40" << "field_width" << "8"
                                               << QRectF(40, 5, 8, 20) << int(Qt::Key_Tab);
    }

    void valuesTypedTogetherApplyTogether()
    {
        QFETCH(QString, first);
        QFETCH(QString, firstValue);
        QFETCH(QString, second);
        QFETCH(QString, secondValue);
        QFETCH(QRectF, frame);
        QFETCH(int, key);
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 1);
        QVERIFY(app);
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(1400, 900);
        QQuickItem* page = showPage(window, "album", "albumPage");
        QVERIFY(page);
        page->setProperty("freeEdit", true);
        page->setProperty("panelOpen", true);
        const QString id = app->session()->album().spreads.first().layers.first().id;
        app->album()->select(id, false);
        const auto input = [&](const QString& field) -> QQuickItem* {
            QQuickItem* box = drawn(page, [&](const QQuickItem* item) {
                return item->objectName() == field && item->isVisible() && item->width() > 0;
            });
            return box ? drawn(box, QStringLiteral("numberInput")) : nullptr;
        };
        const auto type = [&](const QString& text) {
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : text)
                QTest::keyClick(window, c.toLatin1());
        };
        QQuickItem* one = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((one = input(first)), test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        click(window, one);
        QTRY_VERIFY_WITH_TIMEOUT(one->hasActiveFocus(), test::kWaitMs);
        type(firstValue);
        if (QTest::currentDataTag() == QLatin1String("X and Y, then W and H")) {
            // The place of both axes first, as a photographer moves a frame to a corner.
            QTest::keyClick(window, Qt::Key_Tab);
            type(QStringLiteral("5"));
        }
        QQuickItem* two = input(second);
        QVERIFY(two);
        if (key == Qt::Key_Tab) {
            for (int presses = 0; presses < 4 && !two->hasActiveFocus(); ++presses)
                QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY(two->hasActiveFocus());
        } else {
            QTest::keyClick(window, Qt::Key_Return);
            click(window, two);
            QTRY_VERIFY_WITH_TIMEOUT(two->hasActiveFocus(), test::kWaitMs);
        }
        type(secondValue);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(app->session()->album().spreads.first().layers.first().rect,
                                  frame, test::kWaitMs);
    }

    // Every label of the designer reads whole at the usual window sizes, in
    // either look: the browser's choice, Auto Album's sheet size and the
    // inspector's camera and exposure lines.
    void theDesignerLabelsReadWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("theme");
        for (const QSize size : {QSize(1320, 820), QSize(1920, 1080)})
            for (const char* theme : {"dark", "light"})
                QTest::addRow("%d × %d %s", size.width(), size.height(), theme)
                    << size << QString::fromLatin1(theme);
    }

    void theDesignerLabelsReadWhole()
    {
        QFETCH(QSize, size);
        QFETCH(QString, theme);
        auto app = appWithPhotosOnASpread(QStringLiteral("Wedding"), 1);
        QVERIFY(app);
        drawPictures(*app);
        app->setThemeMode(theme);
        PhotoMetadata facts;
        facts.cameraMake = QStringLiteral("KONICA MINOLTA");
        facts.cameraModel = QStringLiteral("DiMAGE A200 Digital");
        facts.iso = 1600;
        facts.shutterSeconds = 1.0 / 250;
        facts.aperture = 5.6;
        facts.focalLengthMm = 50.8;
        const QString id = app->session()->assets().first().id;
        app->session()->setMetadata({{id, facts}});
        // The browser's longer choice.
        QVERIFY(app->photos()->setProperty("unusedOnly", true));
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(size);
        QQuickItem* page = showPage(window, "album", "albumPage");
        QVERIFY(page);
        page->setProperty("panelOpen", true);
        app->album()->select(app->session()->album().spreads.first().layers.first().id, false);

        // The texts of these parts that are shown, cut or not.
        const auto cut = [&](QQuickItem* root) {
            QStringList texts;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (!item->isVisible()) return;
                if (item->property("truncated").toBool())
                    texts << item->property("text").toString();
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            if (root) walk(root);
            return texts;
        };
        QQuickItem* facts_ = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((facts_ = drawn(page,
                                                 [](const QQuickItem* item) {
                                                     return item->objectName() ==
                                                                QLatin1String("imageFact_Camera") &&
                                                            item->isVisible();
                                                 })),
                                 test::kWaitMs);
        QQuickItem* exposure = drawn(page, QStringLiteral("imageFact_Exposure"));
        QVERIFY(exposure && exposure->isVisible());
        QQuickItem* choice = drawn(page, QStringLiteral("usedChoice"));
        QVERIFY(choice && choice->isVisible());
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        for (QQuickItem* part : {facts_, exposure, choice})
            QVERIFY2(cut(part).isEmpty(), qPrintable(cut(part).join(QStringLiteral(" | "))));

        QObject* quick = dialogOf(page, "quickAlbumDialog");
        QVERIFY(quick);
        QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(quick->property("opened").toBool(), test::kWaitMs);
        QQuickItem* sheet = on(quick, "sheetSizeLine");
        QVERIFY(sheet && !sheet->property("text").toString().isEmpty());
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        auto* content = quick->property("contentItem").value<QQuickItem*>();
        QVERIFY2(cut(content).isEmpty(), qPrintable(cut(content).join(QStringLiteral(" | "))));
    }

  private:
    // A small album of that many spreads, one photograph on each.
    std::unique_ptr<AppController> appWithSpreads(int count)
    {
        auto app = appWithPhotosOnASpread(QStringLiteral("Long"), count);
        if (!app) return app;
        drawPictures(*app);
        if (!designAlbum(*app, [](Album& album) {
                const QList<AlbumLayer> frames = album.spreads.first().layers;
                album.spreads.clear();
                for (const AlbumLayer& frame : frames) {
                    album.spreads << albumops::makeSpread();
                    album.spreads.last().layers << frame;
                }
            }))
            app.reset();
        return app;
    }

    // Whether the timeline shows that spread's tile whole.
    static bool wholeInView(QQuickItem* list, int spread)
    {
        QQuickItem* tile = drawn(list, QStringLiteral("tile%1").arg(spread));
        const double x = list->property("contentX").toDouble();
        return tile && tile->x() >= x - 0.5 && tile->x() + tile->width() <= x + list->width() + 0.5;
    }

  private:
    // Every way the target of a typed value can change before its field is
    // left, and every way of writing the project then.
    static constexpr const char* kRetargets[] = {
        "timeline card", "wheel",           "Page Down",        "next-spread arrow",
        "another layer", "document switch", "workspace switch", "Undo",
        "Redo",          "arrow keys"};
    static constexpr const char* kSaves[] = {"Ctrl+S", "autosave", "import end", "relink"};

    // A field of the designer with what is typed into it; "" as the step for
    // the project's name, which is no step.
    struct TypedField {
        const char* name;
        const char* typed;
        const char* step;
    };
    static constexpr TypedField kTypedFields[] = {
        {"field_x", "3", "Move"},
        {"field_y", "4", "Move"},
        {"field_width", "20", "Resize"},
        {"field_height", "5", "Resize"},
        {"field_rotation", "15", "Rotate"},
        {"fontSizeField", "40", "Text Size"},
        {"textColor", "#aa0000", "Text Colour"},
        {"textBox", "Sunset", "Edit Text"},
        {"backgroundField", "#aa0000", "Background"},
        {"projectNameField", "Renamed", ""}};

    // The album in which a value is typed into the text of spread 1, beside
    // a frame, with a step on spread 2 waiting to be redone; a photograph
    // whose file went missing and is found again, for the relink.
    struct Designing {
        std::unique_ptr<AppController> app;
        std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
        QQuickWindow* window = nullptr;
        QQuickItem* page = nullptr;
        QQuickItem* input = nullptr;
        QString text;
        QString frame;
        Album before;
    };

    Designing designing(const QString& field, const QString& change)
    {
        Designing rig;
        rig.app = appWithSmallAlbum(QStringLiteral("Typed"));
        if (!rig.app) return rig;
        ProjectSession* session = rig.app->session();
        if (session->addAssets({photoAt(m_dir->path() + QStringLiteral("/gone/r.jpg"))}) != 1)
            return rig;
        rig.window = loadMainWindow(*rig.app, *rig.engine);
        if (!rig.window) return rig;
        // Tall enough for the text's colour under the top bar.
        rig.window->resize(1400, 1000);
        rig.page = showPage(rig.window, "album", "albumPage");
        if (!rig.page) return rig;
        // The wheel and the round arrows step spreads while the album follows
        // its layouts; the place and size fields show only in a free layout,
        // where the wheel moves the view.
        const bool placed = field.startsWith(QLatin1String("field_"));
        rig.page->setProperty("freeEdit", (placed || change != QLatin1String("wheel")) &&
                                              change != QLatin1String("next-spread arrow"));
        rig.page->setProperty("panelOpen", true);
        const bool named = field == QLatin1String("projectNameField");
        // Undo and Redo are the top bar's, which leaves the keyboard where it is.
        if (named || change == QLatin1String("Undo") || change == QLatin1String("Redo"))
            rig.window->setProperty("navigationShown", true);
        AlbumController* album = rig.app->album();
        album->addFrame();
        rig.frame = album->selection().value(0);
        album->addText();
        rig.text = album->selection().value(0);
        album->setCurrentSpread(1);
        album->setBackground(QStringLiteral("#334455"), false);
        rig.app->undo();
        album->setCurrentSpread(0);
        if (field != QLatin1String("backgroundField")) album->select(rig.text, false);
        if (!rig.app->save()) return rig;
        rig.before = session->album();
        if (!field.isEmpty()) rig.input = clickedField(rig.window, rig.page, field);
        return rig;
    }

    // The album as typing field with typed should leave it: the value on the
    // layer or spread it was typed for, nothing else changed.
    static Album typedInto(Album album, const Designing& rig, const QString& field,
                           const QString& typed)
    {
        AlbumSpread& first = album.spreads.first();
        if (field == QLatin1String("backgroundField")) {
            first.background = typed;
            return album;
        }
        const int at = first.indexOf(rig.text);
        if (at < 0 || field == QLatin1String("projectNameField")) return album;
        AlbumLayer& text = first.layers[at];
        const double number = typed.toDouble();
        if (field == QLatin1String("field_x")) text.rect.moveLeft(number);
        if (field == QLatin1String("field_y")) text.rect.moveTop(number);
        if (field == QLatin1String("field_width")) text.rect.setWidth(number);
        if (field == QLatin1String("field_height")) text.rect.setHeight(number);
        if (field == QLatin1String("field_rotation")) text.rotation = number;
        if (field == QLatin1String("fontSizeField")) text.fontSize = number;
        if (field == QLatin1String("textColor")) text.color = typed;
        if (field == QLatin1String("textBox")) text.text = typed;
        return album;
    }

    // The value of a layer that a field of the inspector shows, as typed.
    static QString layerValue(const AlbumLayer& layer, const QString& field)
    {
        if (field == QLatin1String("textBox")) return layer.text;
        if (field == QLatin1String("textColor")) return layer.color;
        if (field == QLatin1String("fontSizeField")) return QString::number(layer.fontSize);
        if (field == QLatin1String("field_rotation")) return QString::number(layer.rotation);
        const QRectF& rect = layer.rect;
        if (field == QLatin1String("field_x")) return QString::number(rect.x());
        if (field == QLatin1String("field_y")) return QString::number(rect.y());
        if (field == QLatin1String("field_width")) return QString::number(rect.width());
        return QString::number(rect.height());
    }

    // The document of that id a project file holds; one without spreads or
    // slides when it holds none.
    static Album documentIn(const QString& file, const QString& id)
    {
        auto opened = ProjectFile::open(file);
        const auto documents = opened.ok() ? (*opened.value)->readAlbums()
                                           : Result<QList<Album>>::failure(opened.status);
        if (documents.ok())
            for (const Album& document : *documents.value)
                if (document.id == id) return document;
        Album none;
        none.slides = 0;
        return none;
    }

    // A carousel of three slides in the real window, its middle slide
    // chosen, the inspector open; no page when it does not show so.
    Trip carouselOnItsMiddleSlide(QString& id, int height)
    {
        Trip trip = showTrip("carousel", "carouselPage");
        if (!trip.page) return trip;
        QQuickItem* page = trip.page;
        trip.window->resize(1400, height);
        page->setProperty("panelOpen", true);
        id = trip.app->social()->create(QStringLiteral("carousel"), QStringLiteral("Coast"), {}, 3);
        QQuickItem* middle = nullptr;
        const bool shown = !id.isEmpty() &&
                           QTest::qWaitFor(
                               [&] {
                                   return page->property("hasDocument").toBool() &&
                                          (middle = drawn(page, QStringLiteral("slideCell1"))) &&
                                          middle->isVisible() && middle->width() > 0;
                               },
                               test::kWaitMs) &&
                           QQuickTest::qWaitForPolish(trip.window, test::kWaitMs);
        if (shown) click(trip.window, middle);
        if (!shown ||
            !QTest::qWaitFor([&] { return part(page, "strip")->property("slide").toInt() == 1; },
                             test::kWaitMs))
            trip.page = nullptr;
        return trip;
    }

    // The main album and the name a project file holds.
    static std::pair<Album, QString> storedIn(const QString& file)
    {
        auto opened = ProjectFile::open(file);
        if (!opened.ok()) return {};
        const auto info = (*opened.value)->readInfo();
        const auto documents = (*opened.value)->readAlbums();
        Album main;
        if (documents.ok())
            for (const Album& document : *documents.value)
                if (document.kind == QLatin1String("album")) main = document;
        return {main, info.ok() ? info.value->name : QString()};
    }

    // Changes what the typing was for, the way `how` names, with the
    // photographer's keys and pointer where there are any.
    void retarget(const QString& how, Designing& rig)
    {
        QQuickWindow* window = rig.window;
        AlbumController* album = rig.app->album();
        if (how == QLatin1String("timeline card")) {
            QQuickItem* card = nullptr;
            if (!QTest::qWaitFor(
                    [&] {
                        card = drawn(part(rig.page, "timeline"), QStringLiteral("tile1"));
                        return card && card->isVisible() && card->opacity() == 1.0;
                    },
                    test::kWaitMs))
                QTest::qFail("no card of spread 2", __FILE__, __LINE__);
            else
                click(window, card);
        } else if (how == QLatin1String("wheel")) {
            QQuickItem* area = part(rig.page, "canvasHolder");
            const QPoint at =
                area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();
            for (int notch = 0; notch < 4 && album->currentSpread() == 0; ++notch) {
                QWheelEvent turn(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QGuiApplication::sendEvent(window, &turn);
            }
        } else if (how == QLatin1String("Page Down")) {
            QTest::keyClick(window, Qt::Key_PageDown);
        } else if (how == QLatin1String("next-spread arrow")) {
            QQuickItem* area = part(rig.page, "canvasHolder");
            const QPointF middle(area->width() / 2, area->height() / 2);
            QTest::mouseMove(window, area->mapToScene(middle).toPoint());
            QQuickItem* next = nullptr;
            if (!QTest::qWaitFor(
                    [&] {
                        next = drawn(rig.page, QStringLiteral("nextSpread"));
                        return next && next->isVisible();
                    },
                    test::kWaitMs))
                QTest::qFail("no arrow to the next spread", __FILE__, __LINE__);
            else
                click(window, next);
        } else if (how == QLatin1String("another layer")) {
            QQuickItem* canvas = part(rig.page, "canvas");
            const AlbumSpread& spread = rig.before.spreads.first();
            const QPointF centre = spread.layers.at(spread.indexOf(rig.frame)).rect.center();
            QPointF at;
            QMetaObject::invokeMethod(canvas, "fromSpread", Q_RETURN_ARG(QPointF, at),
                                      Q_ARG(double, centre.x()), Q_ARG(double, centre.y() + 8));
            QTest::mouseClick(window, Qt::LeftButton, {}, canvas->mapToScene(at).toPoint());
        } else if (how == QLatin1String("arrow keys")) {
            // The field keeps the keys that move its cursor; the layer stays
            // where it is. Then the spread changes by the timeline.
            QQuickItem* input = rig.input;
            const int end = input->property("cursorPosition").toInt();
            QTest::keyClick(window, Qt::Key_Left);
            const int left = input->property("cursorPosition").toInt();
            QTest::keyClick(window, Qt::Key_Right);
            if (left != end - 1 || input->property("cursorPosition").toInt() != end ||
                !input->hasActiveFocus() || album->currentSpread() != 0)
                QTest::qFail("the arrow keys left the field", __FILE__, __LINE__);
            else
                retarget(QStringLiteral("timeline card"), rig);
        } else if (how == QLatin1String("document switch")) {
            rig.app->social()->create(QStringLiteral("collage"), QStringLiteral("Other"), {}, 1);
        } else if (how == QLatin1String("workspace switch")) {
            QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        } else {
            // Undo takes back what is typed, a step of its own, and Redo
            // brings it back; a Redo past it has nothing left to redo.
            const bool undo = how == QLatin1String("Undo");
            QQuickItem* button = window->findChild<QQuickItem*>(QStringLiteral("redoButton"));
            if (undo) {
                click(window, window->findChild<QQuickItem*>(QStringLiteral("undoButton")));
                if (!QTest::qWaitFor([&] { return button->isEnabled(); }, test::kWaitMs))
                    QTest::qFail("nothing to redo", __FILE__, __LINE__);
            }
            click(window, button);
        }
    }

    // Writes the project the way `how` names and waits until it is written.
    void saveBy(const QString& how, AppController& app, QQuickWindow* window,
                const std::function<bool()>& written)
    {
        QSignalSpy saved(app.session(), &ProjectSession::saved);
        if (how == QLatin1String("Ctrl+S")) {
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        } else if (how == QLatin1String("autosave")) {
            app.setAutosaveSeconds(1);
            if (!QTest::qWaitFor(written, test::kWaitMs))
                QTest::qFail("no autosave", __FILE__, __LINE__);
            app.setAutosaveSeconds(0);
        } else if (how == QLatin1String("import end")) {
            const QString picture = m_dir->path() + QStringLiteral("/more/new.jpg");
            writePicture(picture);
            app.importPaths({picture});
        } else {
            writePicture(m_dir->path() + QStringLiteral("/found/r.jpg"));
            if (relinkFrom(app, m_dir->path() + QStringLiteral("/found")) != 1)
                QTest::qFail("nothing relinked", __FILE__, __LINE__);
        }
        if (!QTest::qWaitFor([&] { return saved.count() > 0 && !app.importing(); }, 15000))
            QTest::qFail("not saved", __FILE__, __LINE__);
    }

  private slots:
    // A value typed into a field of the designer, the field still holding
    // the keyboard, is stored on the layer, spread or project it was typed
    // for however that stops being the one shown, and whatever writes the
    // project then; nothing else changes, and the keyboard is the page's
    // again. Pairs of every field with every change and every save.
    void aValueIsStoredOnWhatItWasTypedFor_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("save");
        // Every field and every way meets every save.
        std::size_t turn = 0;
        for (const TypedField& field : kTypedFields) {
            std::size_t step = turn++;
            for (const char* change : kRetargets) {
                const char* save = kSaves[step++ % std::size(kSaves)];
                // The fixed album, where the round arrows step spreads, has no
                // place or size fields; the wheel turns over a free one.
                const bool fixed = qstrcmp(change, "next-spread arrow") == 0;
                if (fixed && qstrncmp(field.name, "field_", 6) == 0) continue;
                QTest::addRow("%s, %s, %s", field.name, change, save)
                    << QString::fromLatin1(field.name) << QString::fromLatin1(field.typed)
                    << QString::fromLatin1(field.step) << QString::fromLatin1(change)
                    << QString::fromLatin1(save);
            }
        }
    }

    void aValueIsStoredOnWhatItWasTypedFor()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, step);
        QFETCH(QString, change);
        QFETCH(QString, save);
        Designing rig = designing(field, change);
        QVERIFY(rig.input);
        AlbumController* album = rig.app->album();
        const QStringList typedFor = album->selection();
        QQuickWindow* window = rig.window;
        const QString file = rig.app->projectPath();
        const bool named = field == QLatin1String("projectNameField");
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar key : typed)
            QTest::keyClick(window, key.toLatin1());

        retarget(change, rig);
        if (QTest::currentTestFailed()) return;
        // Once what it was typed for is no longer shown, the keyboard is the
        // page's again. Keys that the field takes change nothing.
        if (album->currentSpread() != 0 || album->selection() != typedFor ||
            album->album().id != rig.before.id ||
            window->property("page") != QStringLiteral("album"))
            QTRY_VERIFY_WITH_TIMEOUT(!window->property("typing").toBool(), test::kWaitMs);
        Album wanted = typedInto(rig.before, rig, field, typed);
        // The name is no step of the album: Redo goes on to redo spread 2's.
        if (named && change == QLatin1String("Redo"))
            wanted.spreads[1].background = QStringLiteral("#334455");
        const QString name = named ? typed : QStringLiteral("Typed");
        saveBy(save, *rig.app, rig.window,
               [&] { return storedIn(file) == std::make_pair(wanted, name); });
        if (QTest::currentTestFailed()) return;
        const auto [stored, storedName] = storedIn(file);
        QCOMPARE(storedName, name);
        QCOMPARE(stored.spreads.first(), wanted.spreads.first());
        QCOMPARE(stored, wanted);
        // The value's own step, below the document the switch added.
        const UndoStack& undo = rig.app->session()->undoStack();
        const bool added = change == QLatin1String("document switch");
        if (!named) QCOMPARE(undo.label(undo.applied() - (added ? 2 : 1)), step);
    }

    // A value typed into a field whose layer or spread then goes or is
    // replaced while a menu or the template window has the keyboard: the
    // value is on the layers or spread it was typed for, and once they go the
    // keys are the page's at once, not the field's the menu or window gave the
    // keyboard back to. Every field of a layer, and the spread's background.
    void theKeysAreThePagesOnceWhatWasTypedForGoes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("key");
        const char* const changes[] = {"saved template applied", "Album menu's Delete Spread",
                                       "timeline's Delete Spread", "View menu's Carousel"};
        for (const char* change : changes)
            for (const char* key : {"Ctrl+Z", "Page Down", "Delete"})
                // The album's own keys are not the carousel's; Undo is the window's.
                if (qstrcmp(key, "Ctrl+Z") == 0 || change != changes[3])
                    QTest::addRow("fontSizeField, %s, %s", change, key)
                        << "fontSizeField" << QString::fromLatin1(change)
                        << QString::fromLatin1(key);
        // Every other field of the layer and the spread's own background.
        for (const char* field : {"field_x", "textColor", "textBox", "backgroundField"})
            for (const char* change : changes)
                QTest::addRow("%s, %s, Ctrl+Z", field, change)
                    << QString::fromLatin1(field) << QString::fromLatin1(change) << "Ctrl+Z";
        // The top bar's Undo, which leaves the keyboard where it is, taken
        // back past the layer or spread the value was typed for.
        for (const char* field :
             {"field_x", "fontSizeField", "textColor", "textBox", "backgroundField"})
            QTest::addRow("%s, Undo past what it was typed for, Ctrl+Z", field)
                << QString::fromLatin1(field) << "Undo past what it was typed for"
                << "Ctrl+Z";
        // A carousel's own fields: its slide's layer, its background and the
        // bar's number of slides.
        for (const char* field :
             {"fontSizeField", "textColor", "textBox", "backgroundField", "slideCount"})
            for (const char* change :
                 {"carousel: strip's Delete Slide", "carousel: document switch",
                  "carousel: Undo past what it was typed for"}) {
                // Only a layer is what an Undo takes away.
                const bool layer =
                    qstrcmp(field, "backgroundField") != 0 && qstrcmp(field, "slideCount") != 0;
                if (!layer && std::strstr(change, "Undo")) continue;
                QTest::addRow("%s, %s, Ctrl+Z", field, change)
                    << QString::fromLatin1(field) << QString::fromLatin1(change) << "Ctrl+Z";
            }
    }

    void theKeysAreThePagesOnceWhatWasTypedForGoes()
    {
        QFETCH(QString, field);
        QFETCH(QString, change);
        QFETCH(QString, key);
        // The carousel's number of slides is a field of its bar.
        static constexpr TypedField kSlideCount = {"slideCount", "4", "Number of Slides"};
        const TypedField* typedField =
            field == QLatin1String(kSlideCount.name)
                ? &kSlideCount
                : std::find_if(std::begin(kTypedFields), std::end(kTypedFields),
                               [&](const TypedField& f) { return field == QLatin1String(f.name); });
        QVERIFY(typedField != std::end(kTypedFields));
        const QString typedText = QString::fromLatin1(typedField->typed);
        const QString fieldStep = QString::fromLatin1(typedField->step);
        if (change.startsWith(QLatin1String("carousel: ")))
            return keysOnASlideOnceWhatWasTypedForGoes(field, change.mid(10), typedText, fieldStep);
        Designing rig = designing(QString(), QString());
        QVERIFY(rig.page);
        QQuickWindow* window = rig.window;
        AlbumController* album = rig.app->album();
        ProjectSession* session = rig.app->session();
        // Three spreads, so that a key after a deletion has a spread to go to.
        const QString mine = rig.app->templates()->saveSpread(QStringLiteral("Harbour"), {});
        QVERIFY(!mine.isEmpty());
        album->setCurrentSpread(1);
        album->addSpread();
        // An Undo takes away the spread just added, or a text just added.
        const bool undone = change == QLatin1String("Undo past what it was typed for");
        const bool background = field == QLatin1String("backgroundField");
        if (!undone || !background) album->setCurrentSpread(0);
        if (undone && !background) {
            album->addText();
            rig.text = album->selection().value(0);
        }
        const bool carousel = change == QLatin1String("View menu's Carousel");
        if (carousel) {
            QVERIFY(!rig.app->social()
                         ->create(QStringLiteral("carousel"), QStringLiteral("Coast"), {}, 2)
                         .isEmpty());
            go(window, "carousel");
            go(window, "album");
            QTRY_COMPARE_WITH_TIMEOUT(album->album().kind, QStringLiteral("album"), test::kWaitMs);
            album->setCurrentSpread(0);
        }
        if (!background) album->select(rig.text, false);
        window->setProperty("navigationShown", true);
        // The album, whichever document is open.
        const auto mainAlbum = [session] {
            if (session->album().kind == QLatin1String("album")) return session->album();
            for (const Album& document : session->otherDocuments())
                if (document.kind == QLatin1String("album")) return document;
            return Album();
        };
        rig.before = session->album();
        QCOMPARE(rig.before.spreads.size(), 3);
        QQuickItem* input = clickedField(window, rig.page, field);
        QVERIFY(input);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar typedKey : typedText)
            QTest::keyClick(window, typedKey.toLatin1());
        const Album typed = typedInto(rig.before, rig, field, typedText);

        const auto pick = [&](QQuickItem* item) {
            QVERIFY(item);
            QTRY_VERIFY_WITH_TIMEOUT(item->isVisible() && item->isEnabled() && item->width() > 0,
                                     test::kWaitMs);
            QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
            click(window, item);
        };
        const auto fromTheBar = [&](const char* entry, const char* titled = "Album",
                                    const char* named = "albumMenu") {
            QQuickItem* title = nullptr;
            for (QQuickItem* item :
                 window->findChildren<QQuickItem*>(QStringLiteral("menuBarItem")))
                if (item->property("text").toString() == QLatin1String(titled)) title = item;
            QObject* menu = window->findChild<QObject*>(QLatin1String(named));
            QVERIFY(title && menu);
            pick(title);
            QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), test::kWaitMs);
            pick(window->findChild<QQuickItem*>(QLatin1String(entry)));
            QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), test::kWaitMs);
        };
        QString step;
        if (undone) {
            QQuickItem* back = window->findChild<QQuickItem*>(QStringLiteral("undoButton"));
            QVERIFY(back);
            const UndoStack& undo = session->undoStack();
            const QString added = undo.undoLabel();
            click(window, back);
            QTRY_COMPARE_WITH_TIMEOUT(undo.redoLabel(), fieldStep, test::kWaitMs);
            click(window, back);
            QTRY_COMPARE_WITH_TIMEOUT(undo.redoLabel(), added, test::kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!window->property("typing").toBool(), test::kWaitMs);
            // The window's Undo at once, not the field's.
            const int applied = undo.applied();
            QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(undo.applied(), applied - 1, test::kWaitMs);
            return;
        }
        if (change == QLatin1String("saved template applied")) {
            fromTheBar("browseLayoutsItem");
            QObject* popup = dialogOf(rig.page, "templatesPopup");
            QVERIFY(popup);
            QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), test::kWaitMs);
            auto* content = popup->property("contentItem").value<QQuickItem*>();
            QQuickItem* card = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((card = drawn(content, QStringLiteral("card_") + mine)) &&
                                         card->isVisible(),
                                     test::kWaitMs);
            pick(card);
            pick(drawn(content, QStringLiteral("applyButton")));
            QTRY_VERIFY_WITH_TIMEOUT(!popup->property("visible").toBool(), test::kWaitMs);
            step = QStringLiteral("Apply Template");
        } else if (change == QLatin1String("Album menu's Delete Spread")) {
            fromTheBar("deleteSpreadItem");
            step = QStringLiteral("Delete Spread");
        } else if (change == QLatin1String("View menu's Carousel")) {
            fromTheBar("goItem_social", "View", "viewMenu");
            QTRY_COMPARE_WITH_TIMEOUT(window->property("page").toString(),
                                      QStringLiteral("carousel"), test::kWaitMs);
            step = fieldStep;
        } else {
            QQuickItem* tile = drawn(part(rig.page, "timeline"), QStringLiteral("tile0"));
            QVERIFY(tile);
            QTest::mouseClick(
                window, Qt::RightButton, {},
                tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint());
            QObject* menu = rig.page->findChild<QObject*>(QStringLiteral("spreadTileMenu"));
            QVERIFY(menu);
            QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), test::kWaitMs);
            pick(drawn(menu->property("contentItem").value<QQuickItem*>(),
                       QStringLiteral("deleteSpread")));
            QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), test::kWaitMs);
            step = QStringLiteral("Delete Spread");
        }
        const UndoStack& undo = session->undoStack();
        QTRY_COMPARE_WITH_TIMEOUT(undo.undoLabel(), step, test::kWaitMs);
        // The value's own step, below the change where there is one.
        const bool changed = step != fieldStep;
        QCOMPARE(undo.label(undo.applied() - (changed ? 2 : 1)), fieldStep);
        QTRY_VERIFY_WITH_TIMEOUT(!window->property("typing").toBool(), test::kWaitMs);

        // The page's key acts at once, with no click first.
        const qsizetype spreads = session->album().spreads.size();
        const int shown = album->currentSpread();
        if (key == QLatin1String("Ctrl+Z")) {
            QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(mainAlbum(), changed ? typed : rig.before, test::kWaitMs);
        } else if (key == QLatin1String("Page Down")) {
            QVERIFY(shown + 1 < spreads);
            QTest::keyClick(window, Qt::Key_PageDown);
            QTRY_COMPARE_WITH_TIMEOUT(album->currentSpread(), shown + 1, test::kWaitMs);
        } else {
            QCOMPARE(album->selectionCount(), 0);
            QTest::keyClick(window, Qt::Key_Delete);
            QTRY_COMPARE_WITH_TIMEOUT(session->album().spreads.size(), spreads - 1, test::kWaitMs);
        }
    }

  private:
    // The carousel's rows of theKeysAreThePagesOnceWhatWasTypedForGoes: a
    // value typed on its middle slide, then the slide goes, a design or
    // another carousel replaces what is shown, or an Undo takes the layer
    // away. The value is a step of its own and Ctrl+Z is the window's at once.
    void keysOnASlideOnceWhatWasTypedForGoes(const QString& field, const QString& change,
                                             const QString& typed, const QString& typedStep)
    {
        QString id;
        // Tall enough for the text's colour below the slide's own fields.
        const Trip trip = carouselOnItsMiddleSlide(id, 1200);
        QVERIFY(trip.page);
        QQuickWindow* window = trip.window;
        QQuickItem* page = trip.page;
        AppController* app = trip.app.get();
        window->setProperty("navigationShown", true);
        app->album()->addText();
        const bool layer =
            field != QLatin1String("backgroundField") && field != QLatin1String("slideCount");
        if (!layer) app->album()->clearSelection();
        QVERIFY(app->save());
        QQuickItem* input = nullptr;
        if (field == QLatin1String("slideCount")) {
            QTRY_VERIFY_WITH_TIMEOUT((input = drawn(drawn(page, field),
                                                    [](const QQuickItem* candidate) {
                                                        return candidate->objectName() ==
                                                               QLatin1String("numberInput");
                                                    })) &&
                                         input->isVisible() && input->width() > 0,
                                     test::kWaitMs);
            click(window, input);
            QTRY_VERIFY_WITH_TIMEOUT(input->hasActiveFocus(), test::kWaitMs);
        } else {
            input = clickedField(window, page, field);
        }
        QVERIFY(input);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar key : typed)
            QTest::keyClick(window, key.toLatin1());

        const UndoStack& undo = app->session()->undoStack();
        QString step;
        if (change == QLatin1String("strip's Delete Slide")) {
            QQuickItem* pressed = drawn(page, QStringLiteral("deleteSlideButton"));
            QVERIFY(pressed && pressed->isEnabled());
            click(window, pressed);
            step = QStringLiteral("Delete Slide");
        } else if (change == QLatin1String("document switch")) {
            QVERIFY(!app->social()
                         ->create(QStringLiteral("carousel"), QStringLiteral("Other"), {}, 1)
                         .isEmpty());
        } else {
            QQuickItem* back = window->findChild<QQuickItem*>(QStringLiteral("undoButton"));
            QVERIFY(back);
            const QString added = undo.undoLabel();
            click(window, back);
            QTRY_COMPARE_WITH_TIMEOUT(undo.redoLabel(), typedStep, test::kWaitMs);
            click(window, back);
            QTRY_COMPARE_WITH_TIMEOUT(undo.redoLabel(), added, test::kWaitMs);
        }
        if (!step.isEmpty()) QTRY_COMPARE_WITH_TIMEOUT(undo.undoLabel(), step, test::kWaitMs);
        // The value's own step, below the change.
        if (!change.contains(QLatin1String("Undo")))
            QTRY_COMPARE_WITH_TIMEOUT(undo.label(undo.applied() - 2), typedStep, test::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window->property("typing").toBool(), test::kWaitMs);

        const int applied = undo.applied();
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(undo.applied(), applied - 1, test::kWaitMs);
    }

    // Where a point of the spread, in mm, lies in the window.
    static QPoint onCanvas(QQuickItem* page, QPointF mm)
    {
        QQuickItem* canvas = part(page, "canvas");
        QPointF local(-1, -1);
        if (canvas)
            QMetaObject::invokeMethod(canvas, "fromSpread", Q_RETURN_ARG(QPointF, local),
                                      Q_ARG(double, mm.x()), Q_ARG(double, mm.y()));
        return canvas ? canvas->mapToScene(local).toPoint() : QPoint(-1, -1);
    }

    static const AlbumLayer* layerOf(const Album& album, const QString& id)
    {
        for (const AlbumSpread& spread : album.spreads)
            if (const int at = spread.indexOf(id); at >= 0) return &spread.layers.at(at);
        return nullptr;
    }

  private slots:
    // A key pressed while the opacity slider is still held: the value slid so
    // far is a step of its own below the key's, and undoing the key's step
    // leaves it.
    void aSliderHeldThroughAKeyIsAStepOfItsOwn_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("step");
        QTest::newRow("Ctrl+D") << QKeyCombination(Qt::ControlModifier, Qt::Key_D) << "Duplicate";
        QTest::newRow("Ctrl+]")
            << QKeyCombination(Qt::ControlModifier, Qt::Key_BracketRight) << "Arrange";
        QTest::newRow("Delete") << QKeyCombination(Qt::Key_Delete) << "Delete";
    }

    void aSliderHeldThroughAKeyIsAStepOfItsOwn()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(QString, step);
        Designing rig = designing(QString(), QString());
        QVERIFY(rig.page);
        QQuickWindow* window = rig.window;
        ProjectSession* session = rig.app->session();
        rig.app->album()->select(rig.frame, false);
        QQuickItem* slider = nullptr;
        QQuickItem* track = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (slider = drawn(part(rig.page, "albumPanel"), QStringLiteral("opacitySlider"))) &&
                (track = drawn(slider, QStringLiteral("sliderTrack"))) && track->isVisible() &&
                track->width() > 0,
            test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        const auto along = [track](double fraction) {
            return track->mapToScene(QPointF(track->width() * fraction, track->height() / 2))
                .toPoint();
        };
        const UndoStack& undo = session->undoStack();
        const int steps = undo.applied();
        QTest::mousePress(window, Qt::LeftButton, {}, along(0.6));
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(window, along(0.6 - 0.3 * i / 8));
        QTRY_VERIFY_WITH_TIMEOUT(layerOf(rig.app->album()->album(), rig.frame)->opacity < 0.4,
                                 test::kWaitMs);
        const double held = layerOf(rig.app->album()->album(), rig.frame)->opacity;
        QTest::keyClick(window, key.key(), key.keyboardModifiers());
        QTest::mouseRelease(window, Qt::LeftButton, {}, along(0.3));
        QTRY_COMPARE_WITH_TIMEOUT(undo.undoLabel(), step, test::kWaitMs);
        QCOMPARE(undo.applied(), steps + 2);
        QCOMPARE(undo.label(undo.applied() - 2), QStringLiteral("Opacity"));

        rig.app->undo();
        const AlbumLayer* frame = layerOf(session->album(), rig.frame);
        QVERIFY(frame);
        QCOMPARE(frame->opacity, held);
        rig.app->undo();
        QCOMPARE(session->album(), rig.before);
    }

    // The inspector scrolls in a short window; its scroll bar stays clear of
    // the controls, so a press at the right end of the opacity slider takes
    // the slider to its end.
    void theInspectorsScrollBarLeavesTheSlidersWhole()
    {
        Designing rig = designing(QString(), QString());
        QVERIFY(rig.page);
        QQuickWindow* window = rig.window;
        window->resize(1400, 620);
        AlbumController* album = rig.app->album();
        album->select(rig.text, false);
        album->setLayerValue(QStringLiteral("opacity"), 50);
        album->commit(QStringLiteral("Opacity"));
        QQuickItem* scroller = nullptr;
        QQuickItem* bar = nullptr;
        QQuickItem* track = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (scroller = part(rig.page, "inspectorScroll")) &&
                (bar = drawn(scroller, QStringLiteral("inspectorScrollBar"))) &&
                (track = drawn(drawn(part(rig.page, "albumPanel"), QStringLiteral("opacitySlider")),
                               QStringLiteral("sliderTrack"))) &&
                track->isVisible() &&
                scroller->property("contentHeight").toDouble() > scroller->height(),
            test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        // Scrolled so that the slider is in view.
        const double top = track->mapToItem(scroller->property("contentItem").value<QQuickItem*>(),
                                            QPointF(0, 0))
                               .y();
        scroller->setProperty("contentY", std::max(0.0, top - scroller->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(!scroller->property("moving").toBool(), test::kWaitMs);
        const QRectF trackInScene = track->mapRectToScene(track->boundingRect());
        const QRectF barInScene = bar->mapRectToScene(bar->boundingRect());
        QVERIFY2(!trackInScene.intersects(barInScene),
                 qPrintable(QStringLiteral("track ends at %1, the scroll bar begins at %2")
                                .arg(trackInScene.right())
                                .arg(barInScene.left())));
        QTest::mouseClick(window, Qt::LeftButton, {},
                          QPointF(trackInScene.right() - 1, trackInScene.center().y()).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(layerOf(rig.app->session()->album(), rig.text)->opacity, 1.0,
                                  test::kWaitMs);
    }

    // A save while a frame is dragged 5 mm and on to 16 mm, an opacity slid
    // on the text above it still waiting: the press stores the opacity as its
    // own step, the save leaves the drag going on, and its let-go is one step
    // with all its travel.
    void aSaveDuringADragLeavesItOneStep_data()
    {
        QTest::addColumn<QString>("how");
        for (const char* how : {"Ctrl+S", "autosave", "background save"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void aSaveDuringADragLeavesItOneStep()
    {
        QFETCH(QString, how);
        Designing rig = designing(QString(), QString());
        QVERIFY(rig.page);
        QQuickWindow* window = rig.window;
        AppController* app = rig.app.get();
        ProjectSession* session = app->session();
        app->album()->select(rig.text, false);
        // What the slider's own move hands over while it is held: one pointer
        // cannot hold it and drag on the canvas at once.
        app->album()->setLayerValue(QStringLiteral("opacity"), 40);
        const double held = layerOf(app->album()->album(), rig.text)->opacity;
        const UndoStack& undo = session->undoStack();
        const int steps = undo.applied();
        const AlbumLayer* frame = layerOf(rig.before, rig.frame);
        QVERIFY(frame);
        const QRectF was = frame->rect;
        // A corner of the frame the text above it leaves free; the small
        // album's pages are 50 mm wide.
        const QPointF grip = was.topLeft() + QPointF(was.width() / 8, was.height() / 8);
        QPoint from, fiveOn, sixteenOn;
        // The canvas has its size once the page is laid out.
        QTRY_VERIFY_WITH_TIMEOUT((from = onCanvas(rig.page, grip)).x() >= 0 &&
                                     (fiveOn = onCanvas(rig.page, grip + QPointF(5, 0))).x() >
                                         from.x() &&
                                     (sixteenOn = onCanvas(rig.page, grip + QPointF(16, 0))).x() >
                                         fiveOn.x(),
                                 test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        from = onCanvas(rig.page, grip);
        fiveOn = onCanvas(rig.page, grip + QPointF(5, 0));
        sixteenOn = onCanvas(rig.page, grip + QPointF(16, 0));

        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(window, from + (fiveOn - from) * i / 8);
        QTRY_VERIFY_WITH_TIMEOUT(app->album()->inGesture(), test::kWaitMs);
        const QString file = app->projectPath();
        if (how == QLatin1String("Ctrl+S")) {
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        } else if (how == QLatin1String("autosave")) {
            app->setAutosaveSeconds(1);
        } else {
            session->saveInBackground();
        }
        QTRY_COMPARE_WITH_TIMEOUT(layerOf(documentIn(file, rig.before.id), rig.text)->opacity,
                                  held, test::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(app->saveState(), QStringLiteral("saved"), test::kWaitMs);
        app->setAutosaveSeconds(0);
        QCOMPARE(layerOf(documentIn(file, rig.before.id), rig.frame)->rect, was);
        QVERIFY(app->album()->inGesture());
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(window, fiveOn + (sixteenOn - fiveOn) * i / 8);
        QTest::mouseRelease(window, Qt::LeftButton, {}, sixteenOn);

        QTRY_COMPARE_WITH_TIMEOUT(undo.undoLabel(), QStringLiteral("Move"), test::kWaitMs);
        QCOMPARE(undo.applied(), steps + 2);
        QCOMPARE(undo.label(undo.applied() - 2), QStringLiteral("Opacity"));
        // Snapping may take the frame a little way to a line; the travel is all there.
        QVERIFY2(layerOf(session->album(), rig.frame)->rect.left() - was.left() > 12,
                 qPrintable(QString::number(layerOf(session->album(), rig.frame)->rect.left())));
        rig.app->undo();
        QCOMPARE(layerOf(session->album(), rig.frame)->rect, was);
        QCOMPARE(layerOf(session->album(), rig.text)->opacity, held);
    }

    // A value typed and not handed in yet is not saved: the window says so
    // from the first key, Ctrl+S stores the value and says Saved, and a key
    // typed on says so again. Every field of the designer, in the album and
    // on a carousel's slide.
    void theWindowSaysUnsavedWhileAValueIsTyped_data()
    {
        QTest::addColumn<bool>("carousel");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        for (const bool carousel : {false, true})
            for (const TypedField& field : kTypedFields) {
                // The project's name is no carousel's, and X is on its whole canvas.
                if (carousel && (qstrcmp(field.name, "projectNameField") == 0 ||
                                 qstrcmp(field.name, "field_x") == 0))
                    continue;
                QTest::addRow("%s, %s", carousel ? "carousel" : "album", field.name)
                    << carousel << QString::fromLatin1(field.name)
                    << QString::fromLatin1(field.typed);
            }
    }

    void theWindowSaysUnsavedWhileAValueIsTyped()
    {
        QFETCH(bool, carousel);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        Designing rig;
        Trip trip;
        QQuickWindow* window = nullptr;
        AppController* app = nullptr;
        // Whether the project's file holds the typed value.
        std::function<bool()> holdsTyped;
        if (carousel) {
            QString id;
            trip = carouselOnItsMiddleSlide(id, 1200);
            QVERIFY(trip.page);
            window = trip.window;
            app = trip.app.get();
            app->album()->addText();
            const QString text = app->album()->selection().value(0);
            const bool background = field == QLatin1String("backgroundField");
            if (background) app->album()->clearSelection();
            QVERIFY(app->save());
            QVERIFY(clickedField(window, trip.page, field));
            holdsTyped = [file = app->projectPath(), id, text, background, field, typed] {
                const AlbumSpread canvas = documentIn(file, id).spreads.value(0);
                return (background ? canvas.background
                                   : layerValue(canvas.layers.value(canvas.indexOf(text)),
                                                field)) == typed;
            };
        } else {
            rig = designing(field, QString());
            QVERIFY(rig.input);
            window = rig.window;
            app = rig.app.get();
            const bool named = field == QLatin1String("projectNameField");
            holdsTyped = [file = app->projectPath(),
                          wanted = typedInto(rig.before, rig, field, typed),
                          name = named ? typed : QStringLiteral("Typed")] {
                return storedIn(file) == std::make_pair(wanted, name);
            };
        }
        // The state, and the words the top bar shows for it.
        auto* label = window->findChild<QQuickItem*>(QStringLiteral("saveLabel"));
        QVERIFY(label);
        const auto said = [&] {
            return app->saveState() + QStringLiteral(": ") + label->property("text").toString();
        };
        const QString saved = QStringLiteral("saved: Saved");
        const QString unsaved = QStringLiteral("dirty: Unsaved changes");
        QCOMPARE(said(), saved);

        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, typed.at(0).toLatin1());
        QCOMPARE(said(), unsaved);
        for (const QChar key : typed.mid(1))
            QTest::keyClick(window, key.toLatin1());
        QCOMPARE(said(), unsaved);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(said(), saved, test::kWaitMs);
        QVERIFY(holdsTyped());
        QTest::keyClick(window, Qt::Key_Backspace);
        QCOMPARE(said(), unsaved);
    }

    // A search applies every key as it comes and is no part of the project:
    // typing one leaves the project saved.
    void aSearchBeingTypedLeavesTheProjectSaved_data()
    {
        QTest::addColumn<QString>("workspace");
        for (const char* workspace : {"library", "templates", "projects"})
            QTest::newRow(workspace) << QString::fromLatin1(workspace);
    }

    void aSearchBeingTypedLeavesTheProjectSaved()
    {
        QFETCH(QString, workspace);
        // A photograph, for the library to show its bar.
        auto app = appWithPhotosOnASpread(QStringLiteral("Searched"), 1);
        QVERIFY(app && app->save());
        const Trip rig = shown(std::move(app), qPrintable(workspace),
                               qPrintable(workspace + QStringLiteral("Page")));
        QVERIFY(rig.page);
        QQuickItem* field = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((field = drawn(rig.page, QStringLiteral("searchField"))) &&
                                     field->isVisible() && field->width() > 0,
                                 test::kWaitMs);
        QVERIFY(QQuickTest::qWaitForPolish(rig.window, test::kWaitMs));
        click(rig.window, field);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), test::kWaitMs);
        QTest::keyClick(rig.window, 'a');
        QTest::keyClick(rig.window, 'b');
        QCOMPARE(field->property("text").toString(), QStringLiteral("ab"));
        QCOMPARE(rig.app->saveState(), QStringLiteral("saved"));
    }

    // A dialog applies what is typed into it by its own button only: a save
    // while it is open stores nothing of it, and the typed value is still
    // there for the button, which then stores it.
    void aValueTypedIntoADialogWaitsForItsButtonThroughASave_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("save");
        // A modal dialog keeps Ctrl+S from the window.
        const QStringList sizeDialog = {"albumSizeDialog", "widthField", "30", "applyButton"};
        const QStringList templateDialog = {"saveTemplateDialog", "nameField", "Seaside",
                                            "saveButton"};
        for (const char* save : {"autosave", "import end", "relink"})
            for (const QStringList& row : {sizeDialog, templateDialog})
                QTest::addRow("%s, %s", qPrintable(row[1]), save)
                    << row[0] << row[1] << row[2] << row[3] << QString::fromLatin1(save);
    }

    void aValueTypedIntoADialogWaitsForItsButtonThroughASave()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, save);
        Designing rig = designing(QString(), QString());
        QVERIFY(rig.page);
        QQuickWindow* window = rig.window;
        AppController& app = *rig.app;
        const QString file = app.projectPath();
        // Something for the autosave to write.
        app.album()->setBackground(QStringLiteral("#556677"), false);
        const Album wanted = app.session()->album();
        const bool sized = dialog == QLatin1String("albumSizeDialog");
        QObject* opened = dialogOf(rig.page, qPrintable(dialog));
        QVERIFY(opened);
        QMetaObject::invokeMethod(rig.page, sized ? "openSizeDialog" : "openSaveLayout");
        QTRY_VERIFY_WITH_TIMEOUT(opened->property("opened").toBool(), test::kWaitMs);
        QQuickItem* input = on(opened, qPrintable(field));
        QVERIFY(input);
        QVERIFY(QQuickTest::qWaitForPolish(window, test::kWaitMs));
        click(window, input);
        QTRY_VERIFY_WITH_TIMEOUT(input->hasActiveFocus(), test::kWaitMs);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar key : typed)
            QTest::keyClick(window, key.toLatin1());

        saveBy(save, *rig.app, rig.window, [&] { return storedIn(file).first == wanted; });
        if (QTest::currentTestFailed()) return;
        QCOMPARE(storedIn(file).first, wanted);
        QVERIFY(opened->property("opened").toBool());
        QCOMPARE(input->property("text").toString(), typed);
        QVERIFY(input->hasActiveFocus());

        const int mine = app.templates()->userCount();
        click(window, on(opened, qPrintable(button)));
        QTRY_VERIFY2_WITH_TIMEOUT(!opened->property("opened").toBool(),
                                  qPrintable(opened->property("refusal").toString()),
                                  test::kWaitMs);
        QVERIFY(app.save());
        if (sized) {
            // The page's width in the dialog's unit.
            const QString unit = opened->property("unit").toString();
            const double mm = unit == QLatin1String("mm")   ? 1
                              : unit == QLatin1String("cm") ? 10
                                                            : 25.4;
            QCOMPARE(storedIn(file).first.pageWidthMm, typed.toDouble() * mm);
        } else {
            QCOMPARE(app.templates()->userCount(), mine + 1);
            QCOMPARE(storedIn(file).first, wanted);
        }
    }

    // An Undo or Redo of a change to a spread not in view brings that spread
    // into view and says what changed where.
    void anUndoOutOfViewShowsWhatItChanges_data()
    {
        QTest::addColumn<bool>("redo");
        QTest::addColumn<QString>("notice");
        QTest::newRow("Ctrl+Z") << false << "Undo Background on spread 2";
        QTest::newRow("Ctrl+Shift+Z") << true << "Redo Background on spread 2";
    }

    void anUndoOutOfViewShowsWhatItChanges()
    {
        QFETCH(bool, redo);
        QFETCH(QString, notice);
        auto app = appWithSmallAlbum(QStringLiteral("Undone"));
        QVERIFY(app);
        QQmlApplicationEngine engine;
        QQuickWindow* window = loadMainWindow(*app, engine);
        QVERIFY(window);
        window->resize(1400, 900);
        QVERIFY(showPage(window, "album", "albumPage"));
        AlbumController* album = app->album();
        album->setCurrentSpread(1);
        album->setBackground(QStringLiteral("#334455"), false);
        if (redo) app->undo();
        album->setCurrentSpread(0);
        QSignalSpy said(app.get(), &AppController::notify);
        QTest::keyClick(window, Qt::Key_Z,
                        redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(album->currentSpread(), 1, test::kWaitMs);
        QCOMPARE(app->session()->album().spreads.at(1).background,
                 redo ? QStringLiteral("#334455") : QStringLiteral("#ffffff"));
        QVERIFY(!said.isEmpty());
        QCOMPARE(said.last().at(0).toString(), notice);
    }

    // A value being typed into a field for a layer of a carousel's slide, or
    // for the carousel's background, is stored as its own step before a
    // button of the slide strip, another slide, Undo or another document
    // changes what is shown, and the keyboard is the page's again. Every
    // field with every way.
    void aValueBeingTypedOnASlideIsStoredBeforeTheSlidesChange_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("typedStep");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("save");
        // The strip's buttons; a click on another slide, the top bar's Undo
        // and Redo, another document and another workspace, which add no
        // slide step.
        const std::array<std::pair<const char*, const char*>, 8> buttons = {
            {{"addSlideButton", "Add Slide"},
             {"earlierButton", "Move Slide"},
             {"laterButton", "Move Slide"},
             {"deleteSlideButton", "Delete Slide"},
             {"slideCell0", ""},
             {"Undo", ""},
             {"document switch", ""},
             {"workspace switch", ""}}};
        // The saves go round once per field, a field later each time, so
        // that every field and every way meet every save.
        int fields = 0;
        for (const TypedField& field : kTypedFields) {
            // The project's name is no carousel's.
            if (qstrcmp(field.name, "projectNameField") == 0) continue;
            int way = fields++;
            for (const auto& [button, step] : buttons) {
                const char* save = kSaves[way++ % std::size(kSaves)];
                QTest::addRow("%s, %s, %s", field.name, button, save)
                    << QString::fromLatin1(field.name) << QString::fromLatin1(field.typed)
                    << QString::fromLatin1(field.step) << QString::fromLatin1(button)
                    << QString::fromLatin1(step) << QString::fromLatin1(save);
            }
        }
    }

    void aValueBeingTypedOnASlideIsStoredBeforeTheSlidesChange()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, typedStep);
        QFETCH(QString, button);
        QFETCH(QString, step);
        QFETCH(QString, save);
        QString id;
        // Tall enough for the text's colour below the slide's own fields.
        const Trip trip = carouselOnItsMiddleSlide(id, 1200);
        QVERIFY(trip.page);
        QQuickWindow* window = trip.window;
        QQuickItem* page = trip.page;
        AppController* app = trip.app.get();
        app->album()->addText();
        const QString text = app->album()->selection().value(0);
        // The background is the whole carousel's, shown when nothing is selected.
        const bool background = field == QLatin1String("backgroundField");
        if (background) app->album()->clearSelection();
        // A photograph whose file went missing, for the relink.
        QCOMPARE(
            app->session()->addAssets({photoAt(m_dir->path() + QStringLiteral("/gone/r.jpg"))}), 1);
        QVERIFY(app->save());
        if (field == QLatin1String("field_x")) {
            // X is on the carousel's whole canvas: the layer stays on its slide.
            const AlbumSpread& canvas = app->album()->album().spreads.first();
            const double x = canvas.layers.value(canvas.indexOf(text)).rect.x();
            typed = QString::number(std::round(x) + 3);
        }
        // Undo and Redo are the top bar's, which leaves the keyboard where it is.
        if (button == QLatin1String("Undo")) window->setProperty("navigationShown", true);
        QVERIFY(clickedField(window, page, field));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar key : typed)
            QTest::keyClick(window, key.toLatin1());

        const UndoStack& undo = app->session()->undoStack();
        if (button == QLatin1String("document switch")) {
            QVERIFY(!app->social()
                         ->create(QStringLiteral("carousel"), QStringLiteral("Other"), {}, 1)
                         .isEmpty());
        } else if (button == QLatin1String("workspace switch")) {
            QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        } else if (button == QLatin1String("Undo")) {
            // Undo takes back what is typed, a step of its own; Redo brings it back.
            QQuickItem* redo = window->findChild<QQuickItem*>(QStringLiteral("redoButton"));
            QVERIFY(redo);
            click(window, window->findChild<QQuickItem*>(QStringLiteral("undoButton")));
            QTRY_VERIFY_WITH_TIMEOUT(redo->isEnabled(), test::kWaitMs);
            click(window, redo);
        } else {
            QQuickItem* pressed = drawn(page, button);
            QVERIFY(pressed && pressed->isEnabled());
            click(window, pressed);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window->property("typing").toBool(), test::kWaitMs);
        if (button == QLatin1String("document switch")) {
            QTRY_COMPARE_WITH_TIMEOUT(undo.label(undo.applied() - 2), typedStep, test::kWaitMs);
        } else if (step.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(undo.undoLabel(), typedStep, test::kWaitMs);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(undo.undoLabel(), step, test::kWaitMs);
            QCOMPARE(undo.label(undo.applied() - 2), typedStep);
        }

        const QString file = app->projectPath();
        // A layer goes with its slide, the width of a slide on.
        const int moved = button == QLatin1String("earlierButton") ? -1
                          : button == QLatin1String("laterButton") ? 1
                                                                   : 0;
        // The value in the file, or where the slide it was on went.
        const auto stored = [&] {
            const Album document = documentIn(file, id);
            if (background) return document.spreads.value(0).background;
            for (const AlbumLayer& layer : document.spreads.value(0).layers)
                if (layer.id == text) {
                    AlbumLayer back = layer;
                    back.rect.translate(-moved * document.pageWidthMm, 0);
                    return layerValue(back, field);
                }
            return QStringLiteral("no layer");
        };
        const bool deleted = !background && button == QLatin1String("deleteSlideButton");
        const QString wanted = deleted ? QStringLiteral("no layer") : typed;
        saveBy(save, *app, window, [&] { return stored() == wanted; });
        if (QTest::currentTestFailed()) return;
        QCOMPARE(stored(), wanted);
        if (!deleted) return;
        // Undo brings the slide back with the value as it was typed.
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(undo.undoLabel(), typedStep, test::kWaitMs);
        QVERIFY(app->save());
        QCOMPARE(stored(), typed);
    }

    // The number of slides typed into the carousel's bar is stored before a
    // button of the slide strip changes the slides, and the button then
    // changes those.
    void aSlideCountBeingTypedIsStoredBeforeTheSlidesChange_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("slides");
        QTest::addColumn<QString>("save");
        QTest::newRow("add, Ctrl+S") << "addSlideButton" << 6 << "Ctrl+S";
        QTest::newRow("earlier, autosave") << "earlierButton" << 5 << "autosave";
        QTest::newRow("later, Ctrl+S") << "laterButton" << 5 << "Ctrl+S";
        QTest::newRow("delete, autosave") << "deleteSlideButton" << 4 << "autosave";
    }

    void aSlideCountBeingTypedIsStoredBeforeTheSlidesChange()
    {
        QFETCH(QString, button);
        QFETCH(int, slides);
        QFETCH(QString, save);
        QString id;
        const Trip trip = carouselOnItsMiddleSlide(id, 1000);
        QVERIFY(trip.page);
        QQuickWindow* window = trip.window;
        QQuickItem* page = trip.page;
        AppController* app = trip.app.get();
        QVERIFY(app->save());
        QQuickItem* input = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((input = drawn(drawn(page, QStringLiteral("slideCount")),
                                                [](const QQuickItem* candidate) {
                                                    return candidate->objectName() ==
                                                           QLatin1String("numberInput");
                                                })) &&
                                     input->isVisible() && input->width() > 0,
                                 test::kWaitMs);
        click(window, input);
        QTRY_VERIFY_WITH_TIMEOUT(input->hasActiveFocus(), test::kWaitMs);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, '5');

        QQuickItem* pressed = drawn(page, button);
        QVERIFY(pressed && pressed->isEnabled());
        click(window, pressed);
        QTRY_VERIFY_WITH_TIMEOUT(!window->property("typing").toBool(), test::kWaitMs);
        const QString file = app->projectPath();
        const auto stored = [&] { return documentIn(file, id).slides; };
        if (save == QLatin1String("autosave")) {
            app->setAutosaveSeconds(1);
            QTRY_COMPARE_WITH_TIMEOUT(stored(), slides, test::kWaitMs);
            app->setAutosaveSeconds(0);
        } else {
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(stored(), slides, test::kWaitMs);
        }
    }

  private:
    // What the project file holds for a field of the window: the project's
    // name, or that value of its one text layer.
    static QString valueIn(const QString& file, const QString& field)
    {
        auto opened = ProjectFile::open(file);
        if (field == QLatin1String("projectNameField")) {
            const auto info = opened.ok() ? (*opened.value)->readInfo()
                                          : Result<ProjectInfo>::failure(opened.status);
            return info.ok() ? info.value->name : info.status.message;
        }
        const auto documents = opened.ok() ? (*opened.value)->readAlbums()
                                           : Result<QList<Album>>::failure(opened.status);
        if (!documents.ok()) return documents.status.message;
        for (const Album& document : *documents.value)
            for (const AlbumSpread& spread : document.spreads)
                for (const AlbumLayer& layer : spread.layers) {
                    if (layer.kind != AlbumLayer::Text) continue;
                    if (field == QLatin1String("textBox")) return layer.text;
                    if (field == QLatin1String("field_x")) return QString::number(layer.rect.x());
                    if (field == QLatin1String("fontSizeField"))
                        return QString::number(layer.fontSize);
                    return layer.color;
                }
        return QStringLiteral("no text layer");
    }
};

BREVO_TEST_MAIN(TestDesignerWindow)
#include "tst_designerwindow.moc"
