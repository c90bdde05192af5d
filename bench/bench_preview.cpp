// Times the editor's canvas on a 6000 × 4000 JPEG in a 1600 × 1000 window:
// frames while panning at 100 % and while zooming between fit and 100 %
// (from the scene's synchronisation to the swap, against the 16.7 ms frame),
// then the repaint after each of 60 exposure steps against one decode of the
// file at 2048 px in the same run; last a mask brush stroke of 2,000 moves at
// 60 a second on the interface's paint layer, each from its event to the end
// of the frame that shows it. Between the two, the editor page with its right
// panel, every section unfolded, takes pointer drags of 600 moves at 60 a
// second (the "Exposure" slider, the histogram, an inner point of an
// eight-point curve, a grade wheel, a mixer row, a local slider of the last
// of 16 masks and a crop corner with the shape locked), each move timed from
// its delivery through the handlers, bindings and render request to the end
// of its frame.
// Run it under a display (Xvfb) with the software scene graph:
//
//   QT_QUICK_BACKEND=software xvfb-run -a -s "-screen 0 1600x1000x24" bench_preview [folder]
#include "editorcontroller.h"
#include "editoritems.h"
#include "iconimageprovider.h"
#include "machineload.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "detail/previewitem.h"
#include "projectsession.h"
#include "ripplefield.h"
#include "timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace brevo;

namespace
{

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kFrames = 600;
constexpr double kBudgetMs = 1000.0 / 60;
constexpr double kZoomStep = 1.284;
constexpr int kSteps = 60;
constexpr int kMoves = 2000;
constexpr int kDragMoves = 600;
constexpr int kDragSweeps = 6;

// The editor page as the program shows it.
constexpr char kPageScene[] = R"(
import QtQuick
import Brevolinta

Window {
    width: 1600
    height: 1000
    visible: true

    EditorPage {
        objectName: "page"
        anchors.fill: parent
        active: true
    }
}
)";

// The canvas's preview with the paint layer over the picture, a brush mask
// in hand.
constexpr char kBrushScene[] = R"(
import QtQuick
import Brevolinta

Window {
    width: 1600
    height: 1000
    visible: true

    PreviewItem {
        id: preview

        anchors.fill: parent
        editor: app.editor

        PaintLayer {
            objectName: "paint"
            x: preview.imageRect.x
            y: preview.imageRect.y
            width: preview.imageRect.width
            height: preview.imageRect.height
            panel: QtObject {
                property string tat: ""
                property bool maskPicking: false
                property string removeMode: "brush"
                property real brushSize: 0.03
                property real brushFeather: 0.5
                property real brushFlow: 1
                property real brushDensity: 1
                property real brushSmooth: 0.2
                property bool brushAuto: false
                property bool maskErase: false
            }
        }
    }
}
)";

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void send(QQuickWindow* window, QEvent::Type type, QPointF at, Qt::MouseButton button,
          Qt::MouseButtons held)
{
    QMouseEvent event(type, at, window->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// Calls `move(i)` for i = 1 … count at 60 a second, each timed from before
// the call to the swap of the first frame of `window` synchronised after it.
// A move that shows nothing waits at most 5 s, and the whole run stops after
// `capMs`, so that a drag that misses its item still ends.
std::vector<double> timeMoves(QQuickWindow* window, int count, const std::function<void(int)>& move,
                              qint64 capMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> syncAt{-1};
    std::atomic<qint64> sentAt{-1};
    std::vector<double> times;
    const auto synced = QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [&] { syncAt = clock.nsecsElapsed(); },
        Qt::DirectConnection);
    const auto swapped = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            const qint64 sent = sentAt;
            if (sent >= 0 && syncAt >= sent) {
                times.push_back(double(clock.nsecsElapsed() - sent) / 1e6);
                sentAt = -1;
            }
        },
        Qt::DirectConnection);
    const qint64 start = clock.nsecsElapsed();
    for (int i = 1; i <= count; ++i) {
        if (clock.elapsed() > capMs) {
            std::fprintf(stderr, "stopped after %d of %d moves: %lld ms\n", i - 1, count,
                         static_cast<long long>(clock.elapsed()));
            break;
        }
        const qint64 slot = start + qint64(i * 1e9 / 60);
        waitUntil([&] { return clock.nsecsElapsed() >= slot; }, 1000);
        sentAt = clock.nsecsElapsed();
        move(i);
        window->requestUpdate();
        if (!waitUntil([&] { return sentAt < 0; }, 5000)) sentAt = -1;
    }
    QObject::disconnect(synced);
    QObject::disconnect(swapped);
    return times;
}

void report(const char* name, const std::vector<double>& frames, const char* unit = "frames")
{
    const auto over =
        std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > kBudgetMs; });
    std::printf("%-8s %4zu %-6s  over %.1f ms: %5.1f %%  median %6.2f ms  p95 %6.2f ms\n", name,
                frames.size(), unit, kBudgetMs,
                100.0 * double(over) / double(std::max<size_t>(frames.size(), 1)),
                percentile(frames, 0.5), percentile(frames, 0.95));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString jpeg = QDir(folder).filePath(QStringLiteral("preview.jpg"));
    if (!QDir().mkpath(folder) ||
        (!QFileInfo::exists(jpeg) && !rippleField(kWidth, kHeight).save(jpeg, "JPEG", 90))) {
        std::fprintf(stderr, "cannot write the JPEG in %s\n", qPrintable(folder));
        return 1;
    }
    auto made =
        ProjectSession::create(QDir(temporary.path()).filePath(QStringLiteral("bench.brevobook")),
                               QStringLiteral("Bench"), AlbumSpec{});
    if (!made.ok()) {
        std::fprintf(stderr, "cannot create the project: %s\n", qPrintable(made.status.message));
        return 1;
    }
    ProjectSession& session = **made.value;
    PhotoAsset photo;
    photo.sourcePath = jpeg;
    photo.fileName = QStringLiteral("preview.jpg");
    photo.format = QStringLiteral("jpg");
    photo.width = kWidth;
    photo.height = kHeight;
    photo.importedAt = nowUtc();
    photo.fileMtime = nowUtc();
    session.addAssets({photo});

    std::atomic<int> decodes{0};
    EditorController::Workers workers = EditorController::defaultWorkers();
    workers.load = [load = workers.load, &decodes](const QString& path) {
        ++decodes;
        return load(path);
    };
    PhotoListModel photos;
    photos.setSession(&session);
    EditorController editor;
    editor.setWorkers(workers);
    editor.setContext(&session, &photos, nullptr);
    editor.setActive(true);
    photos.select(0, false, false);
    const auto settled = [&editor] {
        return !editor.loading() && !editor.rendering() && !editor.settling() &&
               !editor.previewImage().isNull();
    };
    if (!waitUntil(settled, 300000)) {
        std::fprintf(stderr, "the photograph did not load: %s\n", qPrintable(editor.error()));
        return 1;
    }
    const int decodesAtOpen = decodes.load();

    QQuickWindow window;
    window.resize(1600, 1000);
    auto* item = new PreviewItem(window.contentItem());
    item->setSize(QSizeF(1600, 1000));
    item->setEditor(&editor);
    window.show();

    QElapsedTimer clock;
    clock.start();
    qint64 syncAt = -1;
    qint64 lastSwap = -1;
    int swaps = 0;
    std::vector<double>* sink = nullptr;
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [&] { syncAt = clock.nsecsElapsed(); }, Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            lastSwap = clock.nsecsElapsed();
            ++swaps;
            if (sink && syncAt >= 0) sink->push_back(double(lastSwap - syncAt) / 1e6);
            syncAt = -1;
        },
        Qt::DirectConnection);
    if (!waitUntil([&] { return swaps > 0; }, 30000)) {
        std::fprintf(stderr, "the window shows no frame; run under a display\n");
        return 1;
    }

    // One change per frame: each waits for the frame the previous one caused.
    const auto run = [&](std::vector<double>& frames, const std::function<void(int)>& change) {
        sink = &frames;
        for (int i = 0; i < kFrames; ++i) {
            const int before = swaps;
            change(i);
            item->update();
            if (!waitUntil([&] { return swaps > before; }, 5000)) break;
        }
        sink = nullptr;
    };

    // Panning at 100 %: right across the picture and back, top to bottom.
    item->zoomToPercent(100);
    item->fitOnScreen();
    item->zoomToPercent(100);
    const QRectF shown = item->shownRect();
    const double across = (shown.width() - item->width()) / (kFrames / 2);
    const double down = (shown.height() - item->height()) / kFrames;
    std::vector<double> pan;
    editor.view()->setViewCentre(QPointF(0, 0));
    run(pan, [&](int i) { item->panBy(i < kFrames / 2 ? -across : across, -down); });

    // Zooming between fit and 100 %, one step a frame.
    item->fitOnScreen();
    std::vector<double> zoom;
    bool inwards = true;
    run(zoom, [&](int) {
        if (inwards && editor.view()->zoomPercent() >= 100) inwards = false;
        if (!inwards && editor.view()->zoom() <= 1) inwards = true;
        item->zoomBy(inwards ? kZoomStep : 1 / kZoomStep);
    });

    // The slider: each exposure step until the frame that shows its render.
    item->fitOnScreen();
    waitUntil(settled, 60000);
    std::vector<double> steps;
    for (int i = 1; i <= kSteps; ++i) {
        bool shownChange = false;
        const auto arrived = QObject::connect(&editor, &EditorController::previewChanged, &editor,
                                              [&] { shownChange = true; });
        const qint64 start = clock.nsecsElapsed();
        editor.setValue(QStringLiteral("exposure"), 0.02 * i);
        const bool ok = waitUntil(
            [&] { return shownChange && !editor.rendering() && lastSwap > start; }, 30000);
        QObject::disconnect(arrived);
        // The swap after the last picture arrived is the one that shows it.
        const int before = swaps;
        waitUntil([&] { return swaps > before; }, 2000);
        if (ok) steps.push_back(double(lastSwap - start) / 1e6);
        waitUntil(settled, 60000);
    }

    // The anchor: one decode of the file at the editor's working size.
    QElapsedTimer anchorTimer;
    anchorTimer.start();
    const Result<ImageBuffer> decoded = photo::load(jpeg, EditorController::kSourceSide);
    const double anchor = double(anchorTimer.nsecsElapsed()) / 1e6;
    if (!decoded.ok()) return 1;

    window.hide();
    registerEditorItems();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("icon"), new IconImageProvider);
    QQmlPropertyMap appMap;
    appMap.insert(QStringLiteral("editor"), QVariant::fromValue<QObject*>(&editor));
    appMap.insert(QStringLiteral("photos"), QVariant::fromValue<QObject*>(&photos));
    appMap.insert(QStringLiteral("presetPacks"), QVariant::fromValue<QObject*>(nullptr));
    appMap.insert(QStringLiteral("webHost"), QString());
    engine.rootContext()->setContextProperty(QStringLiteral("app"), &appMap);
    const auto open = [&engine](const char* data) -> std::unique_ptr<QQuickWindow> {
        QQmlComponent scene(&engine);
        scene.setData(data, QUrl());
        std::unique_ptr<QObject> root(scene.create());
        if (!qobject_cast<QQuickWindow*>(root.get())) {
            std::fprintf(stderr, "a scene does not load: %s\n", qPrintable(scene.errorString()));
            return nullptr;
        }
        return std::unique_ptr<QQuickWindow>(static_cast<QQuickWindow*>(root.release()));
    };
    const auto framesShown = [](QQuickWindow* scene) {
        int swaps = 0;
        const auto counted = QObject::connect(
            scene, &QQuickWindow::frameSwapped, scene, [&] { ++swaps; }, Qt::DirectConnection);
        const bool ok = waitUntil([&] { return swaps > 0; }, 30000);
        QObject::disconnect(counted);
        return ok;
    };

    // Pointer drags on the editor page, every section of its panel unfolded.
    std::unique_ptr<QQuickWindow> pageWindow = open(kPageScene);
    if (!pageWindow || !framesShown(pageWindow.get())) {
        std::fprintf(stderr, "the editor page shows no frame\n");
        return 1;
    }
    auto* panel = pageWindow->findChild<QQuickItem*>(QStringLiteral("editorPanel"));
    auto* column = panel ? panel->findChild<QQuickItem*>(QStringLiteral("panelColumn")) : nullptr;
    auto* scroll = panel ? panel->findChild<QQuickItem*>(QStringLiteral("panelScroll")) : nullptr;
    if (!column || !scroll) {
        std::fprintf(stderr, "the editor page has no panel\n");
        return 1;
    }
    std::vector<QQuickItem*> sections;
    for (QQuickItem* child : column->childItems())
        if (child->property("open").isValid() && child->property("gliding").isValid()) {
            child->setProperty("open", true);
            sections.push_back(child);
        }
    waitUntil(
        [&] {
            return std::none_of(sections.begin(), sections.end(),
                                [](QQuickItem* s) { return s->property("gliding").toBool(); });
        },
        5000);
    waitUntil(settled, 60000);
    // Scrolls the panel so that `item` sits in the middle of its view.
    const auto reveal = [&](QQuickItem* item) {
        const double top = item->mapToItem(column, QPointF(0, item->height() / 2)).y();
        const double room = std::max(0.0, column->height() - scroll->height());
        scroll->setProperty("contentY", std::clamp(top - scroll->height() / 2, 0.0, room));
    };
    // The track of a slider row: the panel's first captioned `label`, or the
    // row `row` itself, scrolled into view.
    const auto trackOf = [&](QQuickItem* row) -> QQuickItem* {
        auto* track = row ? row->findChild<QQuickItem*>(QStringLiteral("sliderTrack")) : nullptr;
        if (track) reveal(track);
        return track;
    };
    const auto sliderTrack = [&](const QString& label) -> QQuickItem* {
        const QList<QQuickItem*> tracks =
            panel->findChildren<QQuickItem*>(QStringLiteral("sliderTrack"));
        for (QQuickItem* track : tracks) {
            QQuickItem* row = track->parentItem();
            if (row && row->property("label").toString() == label) return trackOf(row);
        }
        std::fprintf(stderr, "no slider \"%s\" in the panel\n", qPrintable(label));
        return nullptr;
    };
    // A drag over `item` from `from` to `to` and back, kDragSweeps times, in
    // the item's coordinates: 0 presses, 1 … kDragMoves move, then it releases
    // where it pressed. The points are placed when the drag is made, so an
    // item that follows the pointer does not carry them along.
    const auto pointerDrag = [&](QQuickItem* item, QPointF from,
                                 QPointF to) -> std::function<void(int)> {
        QQuickWindow* scene = pageWindow.get();
        const QPointF start = item->mapToScene(from);
        const QPointF end = item->mapToScene(to);
        return [=](int i) {
            const int leg = kDragMoves / kDragSweeps;
            const int step = std::min(i, kDragMoves);
            const double t = double(step % leg) / leg;
            const QPointF at = start + (end - start) * (step / leg % 2 ? 1 - t : t);
            if (i == 0)
                send(scene, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            else if (i > kDragMoves)
                send(scene, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            else
                send(scene, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        };
    };
    // Everything a drag on the page may change.
    const auto edits = [&editor] {
        return QVariantList{editor.values(), editor.mixer(), editor.crop(),
                            editor.masking()->masks(), editor.curvePoints(QStringLiteral("rgb"))};
    };
    const auto letFramesPass = [&] {
        waitUntil(settled, 60000);
        QElapsedTimer pause;
        pause.start();
        waitUntil([&] { return pause.elapsed() > 200; }, 1000);
    };
    // A few untimed moves first: a drag that changes nothing (its item out
    // of view, the pointer beside it) would only wait for frames that never come.
    const auto changes = [&](const std::function<void(int)>& move) {
        move(0);
        QCoreApplication::processEvents();
        const QVariantList pressed = edits();
        for (int i = 1; i <= 10; ++i) {
            move(i);
            QCoreApplication::processEvents();
        }
        const bool changed = edits() != pressed;
        // Back where it pressed, as the timed drag ends, before letting go.
        move(2 * kDragMoves / kDragSweeps);
        move(kDragMoves + 1);
        letFramesPass();
        return changed;
    };
    // One drag case: `move(0)` starts it, `move(1 … kDragMoves)` are timed and
    // `move(kDragMoves + 1)` ends it; the edit settles before the next case.
    const auto timeDrag = [&](const char* name, const std::function<void(int)>& move) {
        if (!changes(move)) {
            std::printf("%-8s skipped: the drag changes nothing\n", name);
            std::fflush(stdout);
            return;
        }
        int previews = 0;
        const auto counted = QObject::connect(&editor, &EditorController::previewChanged, &editor,
                                              [&] { ++previews; });
        move(0);
        QElapsedTimer took;
        took.start();
        const std::vector<double> moves = timeMoves(pageWindow.get(), kDragMoves, move, 60000);
        const double perSecond = previews * 1000.0 / double(std::max<qint64>(took.elapsed(), 1));
        move(kDragMoves + 1);
        // Printed at once, so that each case's figures stand on their own.
        std::printf("load average %s\n", loadAverage().c_str());
        report(name, moves, "moves");
        std::printf("%-8s %.1f previews a second\n", "", perSecond);
        std::fflush(stdout);
        QObject::disconnect(counted);
        letFramesPass();
    };
    // Along the middle of a slider's track.
    const auto trackDrag = [&](const char* name, QQuickItem* track) {
        if (!track) return;
        const double y = track->height() / 2;
        timeDrag(name, pointerDrag(track, QPointF(0.1 * track->width(), y),
                                   QPointF(0.9 * track->width(), y)));
    };
    // Items made by repeaters are not the object children of their view, so
    // the search follows the visual tree.
    const std::function<QQuickItem*(QQuickItem*, const QString&)> find =
        [&find](QQuickItem* root, const QString& name) -> QQuickItem* {
        if (root->objectName() == name) return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    };
    const auto named = [&](QQuickItem* root, const char* name) {
        QQuickItem* found = find(root, QString::fromLatin1(name));
        if (!found) std::fprintf(stderr, "no \"%s\" on the page\n", name);
        return found;
    };
    trackDrag("exposure", sliderTrack(QStringLiteral("Exposure")));
    // Across the histogram's exposure zone, whose canvas repaints on each preview.
    if (auto* zones = panel->findChild<QQuickItem*>(QStringLiteral("histogramZones"))) {
        scroll->setProperty("contentY", 0.0);
        const double y = zones->height() / 2;
        timeDrag("histogram", pointerDrag(zones, QPointF(0.42 * zones->width(), y),
                                          QPointF(0.58 * zones->width(), y)));
    }
    const QVariantMap valuesBefore = editor.values();
    const QVariantList mixerBefore = editor.mixer();
    // Each case, and the brush stroke below, starts from the settings the
    // page had before the first of these drags.
    const auto restoreEdits = [&] {
        editor.setCurvePoints(QStringLiteral("rgb"),
                              {QVariantList{0.0, 0.0}, QVariantList{1.0, 1.0}});
        const QVariantMap valuesAfter = editor.values();
        for (auto it = valuesBefore.cbegin(); it != valuesBefore.cend(); ++it)
            if (it.value() != valuesAfter.value(it.key()) && it.value().canConvert<double>())
                editor.setValue(it.key(), it.value().toDouble());
        static const QStringList components{QStringLiteral("hue"), QStringLiteral("saturation"),
                                            QStringLiteral("luminance")};
        for (int band = 0; band < int(mixerBefore.size()); ++band)
            for (const QString& component : components)
                editor.setMixerValue(band, component,
                                     mixerBefore.at(band).toMap().value(component).toDouble());
        editor.commit(QStringLiteral("Reset"));
        letFramesPass();
    };
    // An inner point of an eight-point master curve, up and down; the curve's
    // canvas repaints its 65 samples on each move.
    QVariantList eight;
    for (int i = 0; i < 8; ++i)
        eight.append(QVariant(QVariantList{i / 7.0, i / 7.0}));
    editor.setCurvePoints(QStringLiteral("rgb"), eight);
    letFramesPass();
    if (auto* surface = named(panel, "curveSurface")) {
        QQuickItem* curve = surface->parentItem();
        reveal(curve);
        const int points = int(editor.curvePoints(QStringLiteral("rgb")).size());
        if (points != 8) std::fprintf(stderr, "the curve keeps %d of 8 points\n", points);
        const double x = 3 / 7.0 * curve->width();
        timeDrag("curve", pointerDrag(curve, QPointF(x, (1 - 3 / 7.0) * curve->height()),
                                      QPointF(x, 0.2 * curve->height())));
    }
    restoreEdits();
    // Across the midtone wheel, through its centre.
    if (auto* wheel = named(panel, "gradeWheel_Mid")) {
        reveal(wheel);
        const double y = wheel->height() / 2;
        timeDrag("wheel", pointerDrag(wheel, QPointF(0.2 * wheel->width(), y),
                                      QPointF(0.8 * wheel->width(), y)));
    }
    restoreEdits();
    trackDrag("mixer", trackOf(named(panel, "mixerRow_2")));
    restoreEdits();
    // The last of 16 masks open, its local exposure dragged.
    editor.setTool(QStringLiteral("mask"));
    for (int i = 0; i < 16; ++i)
        editor.masking()->addMask(QStringLiteral("radial"));
    letFramesPass();
    if (editor.masking()->masks().size() != 16)
        std::fprintf(stderr, "the photograph holds %d masks\n",
                     int(editor.masking()->masks().size()));
    trackDrag("mask", trackOf(named(panel, "local_exposure")));
    for (qsizetype left = editor.masking()->masks().size(); left > 0; --left)
        editor.masking()->removeMask(0);
    // Crop mode with the frame's shape locked: the bottom-right corner in and out.
    editor.setTool(QStringLiteral("crop"));
    panel->setProperty("cropAspect", double(kWidth) / kHeight);
    editor.setCropAspect(double(kWidth) / kHeight);
    letFramesPass();
    if (auto* overlay = named(pageWindow->contentItem(), "cropOverlay")) {
        const QSizeF size = overlay->size();
        timeDrag("crop", pointerDrag(overlay, QPointF(size.width() - 2, size.height() - 2),
                                     QPointF(0.6 * size.width(), 0.6 * size.height())));
    }
    editor.resetCrop();
    editor.setTool(QStringLiteral("none"));
    restoreEdits();
    pageWindow->hide();

    // A brush stroke: one move every 1/60 s, each timed from its event to the
    // swap of the first frame synchronised after it.
    std::unique_ptr<QQuickWindow> brushWindow = open(kBrushScene);
    if (!brushWindow) return 1;
    editor.setTool(QStringLiteral("mask"));
    editor.masking()->addMask(QStringLiteral("brush"));
    auto* paint = brushWindow->findChild<QQuickItem*>(QStringLiteral("paint"));
    if (!framesShown(brushWindow.get()) || !paint ||
        !waitUntil([&] { return paint->isVisible(); }, 30000)) {
        std::fprintf(stderr, "the paint layer does not show\n");
        return 1;
    }
    const QRectF area(paint->mapToScene(QPointF(0, 0)), paint->size());
    // Back and forth across the picture, creeping down.
    const auto along = [&](int i) {
        const double t = double(i % 400) / 400;
        const double x = i / 400 % 2 ? 1 - t : t;
        return QPointF(area.left() + area.width() * (0.1 + 0.8 * x),
                       area.top() + area.height() * (0.2 + 0.6 * i / kMoves));
    };
    send(brushWindow.get(), QEvent::MouseButtonPress, along(0), Qt::LeftButton, Qt::LeftButton);
    const std::vector<double> brush = timeMoves(brushWindow.get(), kMoves, [&](int i) {
        send(brushWindow.get(), QEvent::MouseMove, along(i), Qt::NoButton, Qt::LeftButton);
    });
    send(brushWindow.get(), QEvent::MouseButtonRelease, along(kMoves), Qt::LeftButton,
         Qt::NoButton);
    const std::vector<double> lastMoves(brush.end() - std::min<size_t>(brush.size(), 500),
                                        brush.end());

    std::printf("load average %s, %d threads, backend %s\n", loadAverage().c_str(),
                QThread::idealThreadCount(), qgetenv("QT_QUICK_BACKEND").constData());
    report("pan", pan);
    report("zoom", zoom);
    std::printf("slider   %4zu steps  median %6.1f ms  p95 %6.1f ms  anchor decode %.1f ms "
                "(goal: median under %.1f ms)\n",
                steps.size(), percentile(steps, 0.5), percentile(steps, 0.95), anchor, anchor / 2);
    std::printf("decodes after opening: %d\n", decodes.load() - decodesAtOpen);
    report("brush", brush, "moves");
    report("last 500", lastMoves, "moves");
    return 0;
}
