/*
 * Tests the photograph view, the held-key tracker and the brush stroke preview by driving the real
 * items and reading back state, signals and pixels. Stage builds a temporary project whose renders
 * are replaced by flat colours, and the view tests wait for its picture before attaching items,
 * since they measure zoom and pixels against it. The item and the editor's view object share zoom
 * and centre, so a test may act on one and check the other. KeyWindow feeds key events straight to
 * a small QML window, and StrokeStage feeds points to a preview and reads its picture after
 * polishing.
 */
#include "catalog.h"
#include "detail/keystate.h"
#include "detail/previewitem.h"
#include "detail/strokepreview.h"
#include "editorcontroller.h"
#include "paths.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "skips.h"
#include "waitlimit.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSignalSpy>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QtQuickTest/quicktest.h>

#include <memory>

using namespace brevo;

namespace
{
// The three colours use one channel apiece, so a single probed pixel tells which picture was drawn
// there.
const QColor kAfter(120, 0, 0);
const QColor kBefore(0, 120, 0);
const QColor kOverlay(0, 0, 200);

QImage flat(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A stroke preview of 200 × 100 in a shown window, passes 30, 20 and 10 px wide.
struct StrokeStage {
    // The window is declared before the stroke, so the stroke, which is a child of the window's
    // content item, is destroyed first.
    QQuickWindow window;
    StrokePreview stroke;

    StrokeStage()
    {
        window.resize(200, 100);
        stroke.setParentItem(window.contentItem());
        stroke.setSize(QSizeF(200, 100));
        stroke.setColor(QColor(230, 50, 50));
        stroke.setWidths({30, 20, 10});
        stroke.setOpacities({0.16, 0.2, 0.26});
        window.show();
    }

    // Adds points in item pixels and waits for them to be drawn.
    bool draw(const QList<QPointF>& points)
    {
        // The preview takes positions as fractions of its size, so the pixels are divided by the
        // 200 × 100 set above: (100, 50) becomes (0.5, 0.5). A stage of another size needs other
        // divisors here.
        for (const QPointF& p : points)
            stroke.addPoint(p.x() / 200, p.y() / 100);
        // The picture is brought up to date while polishing, so reading it before this returns
        // could show the stroke without the new points. False means that the wait ran out.
        return QQuickTest::qWaitForPolish(&stroke, test::kWaitMs);
    }
};

// An editor on a one-photograph project whose renders hand back the given
// pictures, so that the items show known colours at known sizes. The
// photograph's stored size is the developed output's.
struct Stage {
    // The order of these members matters: they are destroyed in reverse, the editor first, then
    // the list, the session and the catalog that it was given, and the directory holding their
    // files last.
    QTemporaryDir dir;
    CatalogStore catalog;
    std::unique_ptr<ProjectSession> session;
    PhotoListModel photos;
    EditorController editor;

    Stage(QSize output, const QImage& after, const QImage& before = {}, const QImage& overlay = {})
    {
        paths::setRootOverride(dir.path() + QStringLiteral("/root"));
        catalog.open(dir.path() + QStringLiteral("/catalog"));
        auto made = ProjectSession::create(dir.path() + QStringLiteral("/View.brevobook"),
                                           QStringLiteral("View"), AlbumSpec{});
        // A constructor can't fail a test, so it stops here with no session and an editor without
        // a context. The tests find out through shown(), which they check before anything else.
        if (!made.ok()) return;
        session = std::move(*made.value);
        const QString path = dir.path() + QStringLiteral("/photo.png");
        flat({8, 6}, Qt::gray).save(path);
        PhotoAsset photo;
        photo.sourcePath = path;
        photo.fileName = QStringLiteral("photo.png");
        photo.format = QStringLiteral("png");
        // The recorded size is free of the 8 × 6 file and of the render's size, because
        // percentages are reckoned from it: a 400 px wide picture on screen is 100 % of a 400 px
        // output and 5 % of an 8000 px one.
        photo.width = output.width();
        photo.height = output.height();
        photo.importedAt = nowUtc();
        photo.fileMtime = nowUtc();
        session->addAssets({photo});
        photos.setSession(session.get());

        EditorController::Workers workers = EditorController::defaultWorkers();
        // An empty embedded preview leaves the render below as the source of the pictures, so
        // shown() doesn't end its wait on a stand-by image of another colour.
        workers.embeddedPreview = [](const QString&) { return QImage(); };
        // The pictures are captured by value, since a render can run after the constructor has
        // returned and its reference parameters are gone. QImage shares its pixels, so the copies
        // are cheap.
        workers.render = [after, before, overlay](const EditorController::RenderRequest& r) {
            EditorController::RenderResult result;
            result.image = after;
            result.before = before;
            result.hasBefore = !before.isNull();
            result.overlay = overlay;
            // The request's number is handed back with the result, so that the result can be
            // matched to the request it answers.
            result.generation = r.generation;
            return result;
        };
        editor.setWorkers(workers);
        editor.setContext(session.get(), &photos, &catalog);
        editor.setActive(true);
        // Selecting comes last, when the workers are replaced and the editor is active with its
        // context, so that the selection leads to a render by the replaced worker.
        photos.select(0, false, false);
    }
    ~Stage()
    {
        // Renders still in the thread pool are waited for first, then the editor lets go of the
        // session and the list while both still exist. The root override goes too, because it
        // isn't part of the stage and would otherwise point the next test at a removed directory.
        QThreadPool::globalInstance()->waitForDone();
        editor.setContext(nullptr, nullptr, &catalog);
        paths::setRootOverride(QString());
    }

    // Spins the event loop until a picture has arrived, and returns false when the time is up.
    bool shown()
    {
        return QTest::qWaitFor([this] { return !editor.previewImage().isNull(); }, test::kWaitMs);
    }
};

// A preview item of 400 × 300 on the stage's editor.
std::unique_ptr<PreviewItem> itemOn(Stage& stage, bool navigator = false)
{
    // The item has no window and is painted by hand through painted(). It points at the stage's
    // editor, so the stage must outlive it; the tests declare the stage first for that reason.
    auto item = std::make_unique<PreviewItem>();
    item->setSize(QSizeF(400, 300));
    item->setAlwaysAfter(navigator);
    item->setEditor(&stage.editor);
    return item;
}

// Calls paint() directly, without a window or scene graph. The canvas starts transparent, so alpha
// 0 in the result means that the item drew nothing at that pixel.
QImage painted(PreviewItem& item)
{
    QImage canvas(item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    item.paint(&painter);
    return canvas;
}

// The picture point shown at a position of the item.
QPointF pictureAt(const PreviewItem& item, QPointF at)
{
    // The result is a fraction of the whole picture, (0.5, 0.5) being its middle, and so can be
    // compared across zooms. The shown rectangle must not be empty, as its sides are divisors.
    const QRectF r = item.shownRect();
    return QPointF((at.x() - r.x()) / r.width(), (at.y() - r.y()) / r.height());
}

// The tolerance is absolute and included. The default is tight enough to tell the stop 66.67 %
// from two thirds: 0.6667 and 0.666667 differ by about 3.3e-5.
bool near(double a, double b, double tolerance = 1e-6)
{
    return std::abs(a - b) <= tolerance;
}

// A window with a text field, a button and the key-state item.
struct KeyWindow {
    // The engine comes before the window so that it is destroyed after the objects it created.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    KeyState* keys = nullptr;
    QQuickItem* field = nullptr;
    QQuickItem* button = nullptr;

    KeyWindow()
    {
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            Window {
                width: 240; height: 120; visible: true
                TextField { objectName: "field"; width: 200 }
                Button {
                    objectName: "button"; y: 60; text: "Go"
                    property int clicks: 0
                    onClicked: clicks++
                }
            })",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        // If the QML doesn't load, keys stays null, which is what the tests check before they use
        // the other pointers.
        if (!window) return;
        field = window->findChild<QQuickItem*>(QStringLiteral("field"));
        button = window->findChild<QQuickItem*>(QStringLiteral("button"));
        // Parented after construction, so that the item hears of its window.
        keys = new KeyState;
        // The QObject parent makes the window the owner and deletes the item with it; the parent
        // item on the next line is what puts it into the scene. The two are separate in Qt Quick,
        // and both are needed.
        keys->setParent(window.get());
        keys->setParentItem(window->contentItem());
    }

    // Shown active with the keyboard on the item, Space taken or not.
    bool focus(QQuickItem* item, bool consume)
    {
        // An item has active focus only in an active window, so the window is activated before the
        // focus is forced. False means that the window didn't become active in time or the item
        // refused the focus.
        keys->setConsumeSpace(consume);
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window.get(), test::kWaitMs)) return false;
        item->forceActiveFocus();
        return item->hasActiveFocus();
    }

    // Delivers the event to the window at once, so its effect can be checked on the next line.
    // Space carries its text, without which a text field would have nothing to insert. No
    // modifiers are set even for Ctrl, Alt and Shift, so the key code alone has to be enough.
    void send(QEvent::Type type, int key, bool repeat = false)
    {
        QKeyEvent event(type, key, Qt::NoModifier,
                        key == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
        QCoreApplication::sendEvent(window.get(), &event);
    }
};
} // namespace

// Qt Test calls a slot ending in _data to fill the table, then runs the slot of the same name once
// per row, so the column names and types must agree with the QFETCH lines. Each run builds its own
// stage or window, so that no zoom, key or stroke carries over.
class TestEditorView : public QObject
{
    Q_OBJECT

  private slots:
    void zoomStepsThroughTheStops_data()
    {
        QTest::addColumn<int>("outputWidth");
        QTest::addColumn<double>("startPercent"); // 0: fitted
        QTest::addColumn<bool>("in");
        QTest::addColumn<double>("zoom");

        // At zoom 1 the 400 px wide picture shows 400 / output width.
        QTest::newRow("795 % in: none") << 400 << 795.0 << true << 7.95;
        // From 790 % the step goes to the stop at 800 %, while 795 % above counts as near enough
        // to it to stay, and no higher stop follows.
        QTest::newRow("790 % in: 800 %") << 400 << 790.0 << true << 8.0;
        QTest::newRow("100 % in: 200 %") << 400 << 0.0 << true << 2.0;
        QTest::newRow("100 % out: 66.67 %") << 400 << 0.0 << false << 0.6667;
        QTest::newRow("no report in: x1.25") << 0 << 0.0 << true << 1.25;
        QTest::newRow("no report out: x0.8") << 0 << 0.0 << false << 0.8;
        // An 8000 px output fitted into 400 px shows at 5 %. No stop is taken below that, so the
        // step is a factor, as it is with an output width of 0, where there is no percentage to
        // step by.
        QTest::newRow("5 % out: x0.8") << 8000 << 0.0 << false << 0.8;
    }
    void zoomStepsThroughTheStops()
    {
        QFETCH(int, outputWidth);
        QFETCH(double, startPercent);
        QFETCH(bool, in);
        QFETCH(double, zoom);
        // The height follows at 4:3, the shape of the item and of the picture, so the fitted
        // picture fills all 400 px of width. A width of 0 gives a height of 0 and stands for an
        // unknown output size.
        Stage stage({outputWidth, outputWidth * 3 / 4}, flat({800, 600}, kAfter));
        QVERIFY(stage.shown());
        auto canvas = itemOn(stage);
        if (startPercent > 0) canvas->zoomToPercent(startPercent);
        // Zoom is relative to the fitted size and percent to the output: for 400 px both agree, so
        // 790 % is zoom 7.9, and for 8000 px zoom 1 is 5 %. Without an output width the percentage
        // is 0.
        const double fitted = outputWidth > 0 ? 400.0 * 100 / outputWidth : 0;
        QVERIFY(near(stage.editor.view()->zoomPercent(), startPercent > 0 ? startPercent : fitted));
        in ? canvas->zoomIn() : canvas->zoomOut();
        QVERIFY2(near(stage.editor.view()->zoom(), zoom),
                 qPrintable(QString::number(stage.editor.view()->zoom())));
    }

    void zoomByFloorsAtAQuarterThenStaysSilent()
    {
        Stage stage({400, 300}, flat({800, 600}, kAfter));
        QVERIFY(stage.shown());
        auto canvas = itemOn(stage);
        // 1 × 0.1 would be 0.1 and is raised to 0.25. The second call asks for 0.125, ends at 0.25
        // again and so must not signal a change.
        canvas->zoomBy(0.1);
        QCOMPARE(stage.editor.view()->zoom(), 0.25);
        QSignalSpy view(stage.editor.view(), &EditorView::viewChanged);
        canvas->zoomBy(0.5);
        QCOMPARE(stage.editor.view()->zoom(), 0.25);
        QCOMPARE(view.count(), 0);
    }

    void zoomToRectNeedsFourPixels_data()
    {
        QTest::addColumn<double>("side");
        QTest::addColumn<bool>("taken");
        QTest::newRow("3.9 px") << 3.9 << false;
        QTest::newRow("4 px") << 4.0 << true;
    }
    void zoomToRectNeedsFourPixels()
    {
        QFETCH(double, side);
        QFETCH(bool, taken);
        Stage stage({400, 300}, flat({800, 600}, kAfter));
        QVERIFY(stage.shown());
        auto canvas = itemOn(stage);
        canvas->zoomToRect(QRectF(100, 100, side, 40));
        QCOMPARE(stage.editor.view()->zoom() > 1, taken);
        // The sides are swapped, so that a short height is refused just as a short width is. A
        // refused rectangle leaves the zoom at 1.
        canvas->zoomToRect(QRectF(100, 100, 40, side));
        QCOMPARE(stage.editor.view()->zoom() > 1, taken);
    }

    void zoomByKeepsTheMainAreaCentre_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("after") << QStringLiteral("after") << QPointF(200, 150);
        // Two halves with a 12 px gap are (400 - 12) / 2 = 194 px wide, so the right one starts at
        // 206 and its middle is 206 + 97 = 303. Stacked they are 144 px high, the lower one starts
        // at 156 and its middle is 156 + 72 = 228.
        QTest::newRow("side: the right half") << QStringLiteral("side") << QPointF(303, 150);
        QTest::newRow("stack: the lower half") << QStringLiteral("stack") << QPointF(200, 228);
    }
    void zoomByKeepsTheMainAreaCentre()
    {
        QFETCH(QString, mode);
        QFETCH(QPointF, centre);
        Stage stage({400, 300}, flat({800, 600}, kAfter), flat({800, 600}, kBefore));
        QVERIFY(stage.shown());
        stage.editor.setCompareMode(mode);
        auto canvas = itemOn(stage);
        QCOMPARE(canvas->mainArea().center(), centre);
        // Off the middle first, so that keeping the point means something.
        canvas->zoomBy(2, centre.x() - 40, centre.y() - 30);
        // With the zoom point 40 px left of the middle held still, the middle of the area in mode
        // "after" moves from 0.5 to about 0.45 of the picture. The next zoom names no point and
        // has to keep that spot.
        const QPointF before = pictureAt(*canvas, centre);
        QVERIFY(!near(before.x(), 0.5, 1e-3) || !near(before.y(), 0.5, 1e-3));
        canvas->zoomBy(2);
        const QPointF after = pictureAt(*canvas, centre);
        QVERIFY(near(after.x(), before.x()) && near(after.y(), before.y()));
        QCOMPARE(stage.editor.view()->zoom(), 4.0);
    }

    void narrowPictureStaysCentred()
    {
        Stage stage({300, 600}, flat({300, 600}, kAfter));
        QVERIFY(stage.shown());
        auto canvas = itemOn(stage);
        // Fitted, the 300 × 600 picture is 150 × 300. At 1.5 it is 225 × 450, still narrower than
        // the 400 px item, so the requested centre of 0.1 is overruled and written back as 0.5.
        stage.editor.view()->setZoom(1.5);
        stage.editor.view()->setViewCentre(QPointF(0.1, 0.5));
        QCOMPARE(canvas->shownRect().center().x(), 200.0);
        QCOMPARE(stage.editor.view()->viewCentre().x(), 0.5);
        // The taller axis covers the item and keeps within its limits.
        QCOMPARE(canvas->shownRect().height(), 450.0);
    }

    void reportsOncePerRefresh()
    {
        Stage stage({400, 300}, flat({800, 600}, kAfter));
        QVERIFY(stage.shown());
        auto canvas = itemOn(stage);
        QSignalSpy view(stage.editor.view(), &EditorView::viewChanged);
        // Halving the item halves the fitted width to 200 px of a 400 px output, hence 50 %, and
        // zoom 3 then gives 150 %.
        canvas->setSize(QSizeF(200, 150));
        QCOMPARE(view.count(), 1);
        QCOMPARE(stage.editor.view()->zoomPercent(), 50.0);
        // A zoom changes the zoom and the centre, then reports once: the
        // refreshes in between report nothing, or the centre would be
        // written back from the zoom before it.
        view.clear();
        canvas->zoomBy(3, 20, 20);
        // One signal for the zoom, one for the centre and one for the report. A higher count means
        // that a refresh in between has reported too.
        QCOMPARE(view.count(), 3);
        QCOMPARE(stage.editor.view()->zoomPercent(), 150.0);
    }

    void paintsTheModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("navigator");
        QTest::addColumn<bool>("withBefore");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("colour"); // invalid: nothing drawn

        const QColor none;
        QTest::newRow("after: overlay on top")
            << "after" << false << true << QPoint(200, 150) << kOverlay;
        QTest::newRow("before: no overlay")
            << "before" << false << true << QPoint(200, 150) << kBefore;
        QTest::newRow("before without a before picture")
            << "before" << false << false << QPoint(200, 150) << none;
        QTest::newRow("navigator: the developed picture, no overlay")
            << "before" << true << true << QPoint(200, 150) << kAfter;
        // The halves are 12 px apart: 194 px, the gap, 194 px.
        QTest::newRow("side: left half") << "side" << false << true << QPoint(193, 200) << kBefore;
        QTest::newRow("side: the gap") << "side" << false << true << QPoint(200, 200) << none;
        QTest::newRow("side: right half")
            << "side" << false << true << QPoint(206, 200) << kOverlay;
        QTest::newRow("stack: upper half")
            << "stack" << false << true << QPoint(200, 193) << kBefore;
        QTest::newRow("stack: the gap") << "stack" << false << true << QPoint(200, 200) << none;
        QTest::newRow("stack: lower half")
            << "stack" << false << true << QPoint(200, 206) << kOverlay;
        QTest::newRow("reference without a picture: left half empty")
            << "reference" << false << true << QPoint(100, 150) << none;
    }
    void paintsTheModes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, navigator);
        QFETCH(bool, withBefore);
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        // Pictures as wide as the halves are high, so that they fill them.
        Stage stage({400, 300}, flat({400, 400}, kAfter),
                    withBefore ? flat({400, 400}, kBefore) : QImage(), flat({400, 400}, kOverlay));
        QVERIFY(stage.shown());
        stage.editor.setCompareMode(mode);
        auto item = itemOn(stage, navigator);
        item->setSize(QSizeF(400, 400));
        // Having an image is about the item, not the probed pixel: the gaps and the empty
        // reference half still belong to an item with a picture. Only "before" without a before
        // picture has none at all.
        QCOMPARE(item->hasImage(), colour.isValid() || mode != QLatin1String("before"));
        const QColor found = painted(*item).pixelColor(at);
        if (colour.isValid())
            QCOMPARE(found.rgb(), colour.rgb());
        else
            QCOMPARE(found.alpha(), 0);
    }

    void navigatorFramesTheViewAboveFitOnly_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("framed");
        // The limit itself doesn't count as zoomed in, so rounding noise around the fitted size
        // draws no frame.
        QTest::newRow("1.0001") << 1.0001 << false;
        QTest::newRow("1.00011") << 1.00011 << true;
    }
    void navigatorFramesTheViewAboveFitOnly()
    {
        QFETCH(double, zoom);
        QFETCH(bool, framed);
        Stage stage({400, 300}, flat({800, 600}, kAfter));
        QVERIFY(stage.shown());
        auto navigator = itemOn(stage, true);
        stage.editor.view()->setZoom(zoom);
        // The report stands in for a canvas that sees half the picture each way. Around the centre
        // that is 200 × 150 of the navigator's 400 × 300, starting at (100, 75). The first probe
        // lies on the left edge of the frame, the second inside it, where the picture must stay
        // untouched.
        stage.editor.view()->reportView(200, QSizeF(0.5, 0.5));
        // The frame runs round (100, 75, 200, 150).
        const QImage shot = painted(*navigator);
        QCOMPARE(shot.pixelColor(100, 150).rgb() != kAfter.rgb(), framed);
        QCOMPARE(shot.pixelColor(200, 150).rgb(), kAfter.rgb());
    }

    void onlyTheCanvasObeysZoomRequests_data()
    {
        QTest::addColumn<bool>("navigator");
        QTest::addColumn<double>("zoom");
        QTest::newRow("canvas") << false << 3.0;
        QTest::newRow("navigator") << true << 1.0;
    }
    void onlyTheCanvasObeysZoomRequests()
    {
        QFETCH(bool, navigator);
        QFETCH(double, zoom);
        Stage stage({400, 300}, flat({800, 600}, kAfter));
        QVERIFY(stage.shown());
        auto item = itemOn(stage, navigator);
        // The fitted 400 px output is at 100 %, so 300 % is zoom 3. The stage has one item, so
        // when that is a navigator nobody acts and the zoom stays at 1.
        stage.editor.view()->requestZoom(QStringLiteral("percent"), 300);
        QVERIFY(near(stage.editor.view()->zoom(), zoom));
    }

    void onlyTheNavigatorTakesPresses_data()
    {
        QTest::addColumn<bool>("navigator");
        QTest::newRow("canvas") << false;
        QTest::newRow("navigator") << true;
    }
    void onlyTheNavigatorTakesPresses()
    {
        QFETCH(bool, navigator);
        Stage stage({400, 300}, flat({800, 600}, kAfter));
        QVERIFY(stage.shown());
        qmlRegisterType<PreviewItem>("BrevoViewTest", 1, 0, "PreviewItem");
        QQmlEngine engine;
        // The controller must be known to the engine before the component is created, because the
        // item's editor binding is evaluated then.
        engine.rootContext()->setContextProperty(QStringLiteral("controller"), &stage.editor);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import BrevoViewTest
            Window {
                property alias presses: below.presses
                property alias item: preview
                width: 400; height: 300; visible: true
                MouseArea {
                    id: below
                    property int presses: 0
                    anchors.fill: parent
                    onPressed: presses++
                }
                PreviewItem { id: preview; anchors.fill: parent; editor: controller }
            })",
                          QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        window->property("item").value<PreviewItem*>()->setAlwaysAfter(navigator);
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), test::kWaitMs));

        QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(100, 75));
        // The MouseArea lies below the item and counts the presses that the item lets through: one
        // for a canvas, none for a navigator.
        QCOMPARE(window->property("presses").toInt(), navigator ? 0 : 1);
        // A press centres the view on the point pressed: (100, 75) in 400 × 300 is (0.25, 0.25).
        // On a canvas the press leaves the centre at the middle.
        const QPointF expected = navigator ? QPointF(0.25, 0.25) : QPointF(0.5, 0.5);
        QCOMPARE(stage.editor.view()->viewCentre(), expected);
        if (navigator) {
            // A drag carries the canvas's view along.
            QTest::mouseMove(window.get(), QPoint(300, 225));
            QCOMPARE(stage.editor.view()->viewCentre(), QPointF(0.75, 0.75));
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(300, 225));
    }

    void keysFollowTheHeldKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("property");
        QTest::newRow("Ctrl") << int(Qt::Key_Control) << QStringLiteral("commandDown");
        QTest::newRow("Alt") << int(Qt::Key_Alt) << QStringLiteral("optionDown");
        QTest::newRow("Shift") << int(Qt::Key_Shift) << QStringLiteral("shiftDown");
        QTest::newRow("Space") << int(Qt::Key_Space) << QStringLiteral("spaceDown");
    }
    void keysFollowTheHeldKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, property);
        KeyWindow w;
        QVERIFY(w.keys);
        QSignalSpy changed(w.keys, &KeyState::changed);
        w.send(QEvent::KeyPress, key);
        QVERIFY(w.keys->property(property.toLatin1()).toBool());
        w.send(QEvent::KeyRelease, key);
        QVERIFY(!w.keys->property(property.toLatin1()).toBool());
        // One change for the press and one for the release.
        QCOMPARE(changed.count(), 2);
    }

    void spaceWhileTypingGoesToTheField_data()
    {
        QTest::addColumn<bool>("consume");
        QTest::newRow("taking Space") << true;
        QTest::newRow("leaving Space") << false;
    }
    void spaceWhileTypingGoesToTheField()
    {
        QFETCH(bool, consume);
        KeyWindow w;
        QVERIFY(w.keys);
        QVERIFY(w.focus(w.field, consume));
        QVERIFY(w.keys->typing());
        QSignalSpy changed(w.keys, &KeyState::changed);
        w.send(QEvent::KeyPress, Qt::Key_Space);
        w.send(QEvent::KeyRelease, Qt::Key_Space);
        // The field gets its space in both rows: taking Space doesn't apply while typing, and the
        // key state neither reports nor signals it.
        QCOMPARE(w.field->property("text").toString(), QStringLiteral(" "));
        QVERIFY(!w.keys->spaceDown());
        QCOMPARE(changed.count(), 0);
    }

    void heldSpaceReachesNoButton_data()
    {
        QTest::addColumn<bool>("consume");
        QTest::newRow("taking Space") << true;
        QTest::newRow("leaving Space") << false;
    }
    void heldSpaceReachesNoButton()
    {
        QFETCH(bool, consume);
        KeyWindow w;
        QVERIFY(w.keys);
        QVERIFY(w.focus(w.button, consume));
        QSignalSpy changed(w.keys, &KeyState::changed);
        w.send(QEvent::KeyPress, Qt::Key_Space);
        for (int i = 0; i < 3; ++i) {
            // A held key can arrive as pairs of release and press marked as repeats. They must not
            // end the hold, or spaceDown would flicker and the count below would exceed 2.
            w.send(QEvent::KeyRelease, Qt::Key_Space, true);
            w.send(QEvent::KeyPress, Qt::Key_Space, true);
            QVERIFY(w.keys->spaceDown());
            if (consume) QVERIFY(!w.button->property("pressed").toBool());
        }
        w.send(QEvent::KeyRelease, Qt::Key_Space);
        QVERIFY(!w.keys->spaceDown());
        QCOMPARE(changed.count(), 2);
        // With Space taken the button isn't clicked. With Space left alone it is clicked as usual,
        // while the key state still follows the hold.
        QCOMPARE(w.button->property("clicks").toInt() > 0, !consume);
    }

    void releaseInAFieldEndsABorrowedHand()
    {
        KeyWindow w;
        QVERIFY(w.keys);
        QVERIFY(w.focus(w.button, true));
        w.send(QEvent::KeyPress, Qt::Key_Space);
        QVERIFY(w.keys->spaceDown());
        // The focus moves into a field while Space is held.
        w.field->forceActiveFocus();
        QSignalSpy changed(w.keys, &KeyState::changed);
        // The repeat now lands in the field and types a space there, but the hold began outside it
        // and goes on until the real release.
        w.send(QEvent::KeyPress, Qt::Key_Space, true);
        QVERIFY(w.keys->spaceDown());
        w.send(QEvent::KeyRelease, Qt::Key_Space);
        QVERIFY(!w.keys->spaceDown());
        QCOMPARE(changed.count(), 1);
        // A press while typing is the field's alone.
        w.send(QEvent::KeyPress, Qt::Key_Space);
        QVERIFY(!w.keys->spaceDown());
        // Two spaces: one from the repeat during the hold and one from the press just before.
        QCOMPARE(w.field->property("text").toString(), QStringLiteral("  "));
    }

    void deactivationForgetsHeldKeys_data()
    {
        QTest::addColumn<bool>("holding");
        QTest::addColumn<int>("emitted");
        QTest::newRow("Ctrl and Space held") << true << 1;
        QTest::newRow("nothing held") << false << 0;
    }
    void deactivationForgetsHeldKeys()
    {
        QFETCH(bool, holding);
        QFETCH(int, emitted);
        KeyWindow w;
        QVERIFY(w.keys);
        if (holding) {
            w.send(QEvent::KeyPress, Qt::Key_Control);
            w.send(QEvent::KeyPress, Qt::Key_Space);
        }
        QSignalSpy changed(w.keys, &KeyState::changed);
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(w.window.get(), &deactivate);
        QVERIFY(!w.keys->spaceDown() && !w.keys->commandDown());
        // Two held keys are dropped with a single signal, and with nothing held there is none. The
        // spy starts after the presses, so they aren't counted.
        QCOMPARE(changed.count(), emitted);
    }

    void strokeReadsAsOnePathPerPass_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QPointF>("probe");
        QTest::addColumn<int>("alpha");

        // Three passes over each other: 1 - 0.84 × 0.8 × 0.74 of full cover.
        const int core = 128;
        // The widest pass alone: 0.16 of full cover.
        const int rim = 41;
        const QList<QPointF> across{{100, 50}, {160, 50}};
        QTest::newRow("core left of a tile edge") << across << QPointF(126, 50) << core;
        QTest::newRow("core right of a tile edge") << across << QPointF(130, 50) << core;
        // The passes reach 15, 10 and 5 px from the line. At y 38 the probe is 12 px away and
        // meets the widest one alone; at y 30 it is 20 px away and meets none.
        QTest::newRow("rim") << across << QPointF(140, 38) << rim;
        QTest::newRow("beyond the widest pass") << across << QPointF(140, 30) << 0;
        const QList<QPointF> twice{{20, 50}, {90, 50}, {20, 50}, {90, 50}};
        QTest::newRow("gone over twice, no darker") << twice << QPointF(55, 50) << core;
        // Within a pass, overlaps must not add up. If they did, this rim would come to 1 - 0.84 ×
        // 0.84 = 0.29, an alpha of 75 and not 41.
        QTest::newRow("rim gone over twice") << twice << QPointF(55, 62) << rim;
        QTest::newRow("one point is a dot") << QList<QPointF>{{60, 60}} << QPointF(60, 60) << core;
        QTest::newRow("corner tile")
            << QList<QPointF>{{190, 95}, {199, 99}} << QPointF(194, 97) << core;
    }
    void strokeReadsAsOnePathPerPass()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(QPointF, probe);
        QFETCH(int, alpha);
        StrokeStage stage;
        QVERIFY(stage.draw(points));
        const QColor seen = stage.stroke.picture().pixelColor(probe.toPoint());
        QVERIFY2(qAbs(seen.alpha() - alpha) <= 4, qPrintable(QString::number(seen.alpha())));
        // The colour is compared only where something was drawn, as a fully transparent pixel has
        // none to compare.
        if (alpha > 0) QVERIFY(qAbs(seen.red() - 230) <= 3 && qAbs(seen.green() - 50) <= 3);
    }

    void strokeClearsAndRedrawsInANewWidth()
    {
        StrokeStage stage;
        QVERIFY(stage.draw({{20, 50}, {180, 50}}));
        // The probe is 20 px below the line: outside the 30 px pass, which reaches 15 px, but
        // inside one of 60 px, which reaches 30. The new width must redraw the points already
        // there, with none added.
        QCOMPARE(stage.stroke.picture().pixelColor(100, 70).alpha(), 0);
        stage.stroke.setWidths({60, 20, 10});
        QVERIFY(QQuickTest::qWaitForPolish(&stage.stroke, test::kWaitMs));
        QVERIFY(qAbs(stage.stroke.picture().pixelColor(100, 70).alpha() - 41) <= 4);
        stage.stroke.clear();
        QCOMPARE(stage.stroke.pointCount(), 0);
        QVERIFY(stage.draw({{20, 20}}));
        // The old line ran through this point, so any trace of it left after clear() would show
        // here.
        QCOMPARE(stage.stroke.picture().pixelColor(100, 50).alpha(), 0);
        QCOMPARE(stage.stroke.pointCount(), 1);
    }

    void writingTheSameConsumeSpaceIsSilent()
    {
        KeyState keys;
        QSignalSpy changed(&keys, &KeyState::changed);
        // False is what a new KeyState starts with, so this write changes nothing.
        keys.setConsumeSpace(false);
        QCOMPARE(changed.count(), 0);
        keys.setConsumeSpace(true);
        QCOMPARE(changed.count(), 1);
    }
};

BREVO_TEST_MAIN(TestEditorView)
#include "tst_editorview.moc"
