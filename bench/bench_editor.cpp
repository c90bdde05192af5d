// Times the editor as a slider drags over a 24-megapixel RAW: each change to
// the frame that shows it, the quick frames while the drag goes on, and the
// full-quality frame after the release, next to develop::render of the same
// decoded source at 2048 px (the anchor) in the same run and threads. Then
// the opening of an edited 6-megapixel JPEG and of the RAW, whose library
// thumbnails are cached: the time to the first picture and to the developed
// preview, next to a plain decode of the same file plus a render of it at
// preview size. Last, in the real main window, Right through photographs of
// the sizes a camera and the web give (the library's thumbnails made): the
// time from the key to the first frame that shows the next photograph's
// first picture, and where the worst key's time went; BREVO_BENCH_EVERY_KEY
// set prints every key's.
//
//   bench_editor [folder to keep the photographs in]
#include "appcontroller.h"
#include "benchrecipe.h"
#include "colorscheme.h"
#include "developsettings.h"
#include "dngwriter.h"
#include "editorcontroller.h"
#include "machineload.h"
#include "mainwindow.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "projectsession.h"
#include "render.h"
#include "ripplefield.h"
#include "thumbnailcache.h"
#include "timing.h"
#include "windowbench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>

using namespace brevo;

namespace
{

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kChanges = 120; // 60 a second for 2 s
constexpr int kChangeMs = 1000 / 60;
constexpr double kBaseExposure = 0.3;
constexpr double kStep = 0.01;
constexpr int kAnchorRuns = 3;
constexpr int kJpegWidth = 3000;
constexpr int kJpegHeight = 2000;
constexpr int kOpenings = 6;
// The edges the library's grid and filmstrip leave in the thumbnail cache.
constexpr int kThumbnailEdges[] = {320, 640};

// Exposure, contrast, highlights, shadows, vibrance, sharpening, noise
// reduction, a curve and one radial mask.
DevelopSettings recipeWithExposure(double exposure)
{
    DevelopSettings recipe = typicalSliders(exposure);
    recipe.curveRgb = ToneCurve({{0, 0}, {0.3, 0.27}, {0.7, 0.76}, {1, 1}});
    recipe.masks = {radialMask(QPointF(0.5, 0.55), 0.3, 0.35, 0.5)};
    return recipe;
}

int changeIndexOf(double exposure)
{
    return int(std::lround((exposure - kBaseExposure) / kStep));
}

bool waitUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

int rowOf(const PhotoListModel& photos, const QString& id)
{
    for (int row = 0; row < photos.count(); ++row)
        if (photos.assetAt(row).id == id) return row;
    return -1;
}

// One opening of a photograph in the editor, from the selection on.
struct Opening {
    double firstPicture = 0;
    double developed = 0;
};

// What the editor takes to open the photograph of that id; false when it did
// not settle.
bool openIn(EditorController& editor, PhotoListModel& photos, const QString& id, Opening& times)
{
    QElapsedTimer clock;
    times = Opening();
    const QMetaObject::Connection watch =
        QObject::connect(&editor, &EditorController::previewChanged, &editor, [&] {
            if (editor.previewImage().isNull()) return;
            if (times.firstPicture == 0) times.firstPicture = msSince(clock);
            if (times.developed == 0 && !editor.loading()) times.developed = msSince(clock);
        });
    clock.start();
    photos.select(rowOf(photos, id), false, false);
    const bool settled = waitUntil(
        [&editor] {
            return !editor.loading() && !editor.rendering() && !editor.settling() &&
                   !editor.previewImage().isNull();
        },
        300000);
    QObject::disconnect(watch);
    return settled && times.developed > 0;
}

// A plain decode of the file at the editor's source size and a render of it
// at preview size, in ms.
struct Anchor {
    double decode = 0;
    double render = 0;
};

Anchor plainDecodeAndRender(const QString& path, const DevelopSettings& recipe, unsigned threads)
{
    Anchor anchor;
    QElapsedTimer timer;
    timer.start();
    const Result<ImageBuffer> decoded = photo::load(path, EditorController::kSourceSide);
    anchor.decode = msSince(timer);
    if (!decoded.ok()) return {};
    timer.restart();
    const ImageBuffer out =
        develop::render(*decoded.value, recipe, EditorController::kSourceSide, threads);
    anchor.render = msSince(timer);
    return out.width > 0 ? anchor : Anchor();
}

// What the render task was asked, in the order renders start; one render runs
// at a time, so frames arrive in the same order.
struct Asked {
    double exposure = 0;
    bool quick = false;
};

constexpr int kSwitchRounds = 10;
constexpr double kKeyGoalMs = 100;

// One Right: to which photograph, and the time from the key to the end of its
// handling on the interface's thread, to the editor's first picture of the
// next photograph, to the canvas showing it and to the frame swapped after.
struct KeyWait {
    int to = 0;
    double handled = 0;
    double pictured = 0;
    double shown = 0;
    double framed = 0;
};

// Right in the main window's editor through these photographs, every round
// from the last back to the first. Empty when the window did not come up.
std::vector<KeyWait> keyToFirstPicture(const QStringList& paths)
{
    QTemporaryDir work;
    if (!ownProfile(work)) return {};
    AppController app;
    if (!app.initialize().ok ||
        !app.newProject(QStringLiteral("Keys"), {}, 200, 300, QStringLiteral("mm"), 300, false))
        return {};
    QList<PhotoAsset> photos;
    for (const QString& path : paths) {
        PhotoAsset photo;
        photo.sourcePath = path;
        photo.fileName = QFileInfo(path).fileName();
        photo.format = QFileInfo(path).suffix().toLower();
        photo.kind = photo.format == QLatin1String("dng") ? PhotoKind::Raw : PhotoKind::Raster;
        photo.importedAt = nowUtc();
        photo.fileSize = QFileInfo(path).size();
        photo.fileMtime = QFileInfo(path).lastModified().toUTC();
        photos << photo;
    }
    if (app.session()->addAssets(photos) != photos.size()) return {};
    // As the library's grid and filmstrip leave them.
    for (const QString& path : paths)
        for (int edge : kThumbnailEdges)
            app.thumbnailCache()->thumbnail(path, edge, QByteArray());

    QQmlApplicationEngine engine;
    QQuickWindow* window = showMainWindow(app, engine);
    if (!window) return {};
    QElapsedTimer clock;
    clock.start();
    app.photos()->select(0, false, false);
    QMetaObject::invokeMethod(window, "go", Q_ARG(QVariant, QStringLiteral("editor")));
    EditorController* editor = app.editor();
    auto* canvas = window->findChild<QQuickItem*>(QStringLiteral("editorPreview"));
    const auto developed = [&] {
        return canvas && canvas->property("hasImage").toBool() && !editor->loading() &&
               !editor->rendering() && !editor->settling();
    };
    if (!spinUntil(developed, 60'000)) return {};

    // Each moment as it happens, not when a loop next looks: the key's own
    // handling may already have swapped the frame that shows the picture,
    // and the next frame may come only with the developed one. The canvas
    // follows the editor's signals through connections made before these;
    // a frame holds the picture when its scene was taken after the canvas
    // had it.
    QString awaited;
    std::atomic<qint64> pressed{0}, pictured{0}, shown{0}, synced{0}, framed{0};
    const auto note = [&](std::atomic<qint64>& moment) {
        if (moment.load() == 0) moment = clock.nsecsElapsed();
    };
    const auto look = [&] {
        if (pressed.load() == 0 || editor->currentAssetId() != awaited ||
            editor->previewImage().isNull())
            return;
        note(pictured);
        if (canvas->property("hasImage").toBool()) note(shown);
    };
    for (auto change : {&EditorController::previewChanged, &EditorController::loadingChanged,
                        &EditorController::photoChanged})
        QObject::connect(editor, change, editor, look);
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [&] {
            if (shown.load() != 0) note(synced);
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (synced.load() != 0) note(framed);
        },
        Qt::DirectConnection);

    std::vector<KeyWait> waits;
    for (int round = 0; round < kSwitchRounds; ++round) {
        for (int step = 1; step < paths.size(); ++step) {
            awaited = app.session()->assets().at(step).id;
            for (auto* moment : {&pictured, &shown, &synced, &framed})
                *moment = 0;
            pressed = clock.nsecsElapsed();
            QTest::keyClick(window, Qt::Key_Right);
            const qint64 handled = clock.nsecsElapsed();
            if (!spinUntil([&] { return framed.load() != 0; }, 30'000, 1)) return {};
            const auto since = [&](qint64 at) { return (at - pressed.load()) / 1e6; };
            waits.push_back({step, since(handled), since(pictured), since(shown), since(framed)});
            pressed = 0;
            // The next key comes once this photograph is developed, as a
            // photographer looks before going on.
            if (!spinUntil(developed, 60'000)) return {};
        }
        app.photos()->select(0, false, false);
        if (!spinUntil(
                [&] {
                    return editor->currentAssetId() == app.session()->assets().at(0).id &&
                           developed();
                },
                60'000))
            return {};
    }
    return waits;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString dng = QDir(folder).filePath(QStringLiteral("editor.dng"));
    const QString jpeg = QDir(folder).filePath(QStringLiteral("editor.jpg"));
    {
        // Cameras embed a preview of the whole frame.
        const QImage scene = rippleField(kWidth, kHeight);
        test::DngShot shot;
        shot.preview = scene;
        if (!QDir().mkpath(folder) || !test::writeDng(dng, scene, shot) ||
            !rippleField(kJpegWidth, kJpegHeight).save(jpeg, "JPEG", 90)) {
            std::fprintf(stderr, "cannot write the photographs in %s\n", qPrintable(folder));
            return 1;
        }
    }
    auto made = ProjectSession::create(QDir(folder).filePath(QStringLiteral("bench.brevobook")),
                                       QStringLiteral("Bench"), AlbumSpec{});
    if (!made.ok()) {
        std::fprintf(stderr, "cannot create the project: %s\n", qPrintable(made.status.message));
        return 1;
    }
    ProjectSession& session = **made.value;
    PhotoAsset photo;
    photo.sourcePath = dng;
    photo.fileName = QStringLiteral("editor.dng");
    photo.format = QStringLiteral("dng");
    photo.kind = PhotoKind::Raw;
    photo.importedAt = nowUtc();
    photo.fileMtime = nowUtc();
    PhotoAsset still = photo;
    still.sourcePath = jpeg;
    still.fileName = QStringLiteral("editor.jpg");
    still.format = QStringLiteral("jpg");
    still.kind = PhotoKind::Raster;
    session.addAssets({photo, still});
    const QString id = session.assets().first().id;
    const QString jpegId = session.assets().last().id;
    const QByteArray look = recipeWithExposure(kBaseExposure).toBytes();
    session.setEdits({{id, look}, {jpegId, look}}, QStringLiteral("Look"));
    auto thumbnails =
        std::make_shared<ThumbnailCache>(QDir(folder).filePath(QStringLiteral("thumbnails")));

    std::atomic<int> decodes{0};
    QMutex askedLock;
    std::deque<Asked> asked;
    EditorController::Workers workers = EditorController::defaultWorkers();
    workers.load = [load = workers.load, &decodes](const QString& path) {
        ++decodes;
        return load(path);
    };
    workers.render = [render = workers.render, &askedLock,
                      &asked](const EditorController::RenderRequest& request) {
        {
            QMutexLocker locked(&askedLock);
            asked.push_back({request.recipe.exposure, request.quick});
        }
        return render(request);
    };

    PhotoListModel photos;
    photos.setSession(&session);
    EditorController editor;
    editor.setWorkers(workers);
    editor.setThumbnailCache(thumbnails);
    editor.setContext(&session, &photos, nullptr);
    editor.setActive(true);
    const auto settled = [&editor] {
        return !editor.loading() && !editor.rendering() && !editor.settling() &&
               !editor.previewImage().isNull();
    };

    QElapsedTimer clock;
    clock.start();
    photos.select(rowOf(photos, id), false, false);
    if (!waitUntil(settled, 300000) || !editor.sourceBuffer()) {
        std::fprintf(stderr, "the photograph did not load: %s\n", qPrintable(editor.error()));
        return 1;
    }
    const double firstLoad = double(clock.nsecsElapsed()) / 1e6;
    const int decodesAtFirstLoad = decodes.load();
    const ImageBuffer& source = *editor.sourceBuffer();

    // The anchor: the same pipeline on the same source, straight through.
    const DevelopSettings anchorRecipe = recipeWithExposure(kBaseExposure);
    const unsigned threads = std::thread::hardware_concurrency();
    std::vector<double> anchorRuns;
    for (int i = 0; i < kAnchorRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ImageBuffer out = develop::render(source, anchorRecipe, 2048, threads);
        anchorRuns.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (out.width < 1) return 1;
    }
    const double anchor = percentile(anchorRuns, 0.5);

    // Frames as they arrive: time and the change they show.
    struct Frame {
        double at;
        int change;
        bool quick;
        int width;
    };
    std::vector<Frame> frames;
    QObject::connect(&editor, &EditorController::previewChanged, &editor, [&] {
        Asked a;
        {
            QMutexLocker locked(&askedLock);
            if (asked.empty()) return;
            a = asked.front();
            asked.pop_front();
        }
        frames.push_back({double(clock.nsecsElapsed()) / 1e6, changeIndexOf(a.exposure), a.quick,
                          editor.previewImage().width()});
    });
    {
        QMutexLocker locked(&askedLock);
        asked.clear();
    }

    std::vector<double> changedAt;
    double committedAt = 0;
    const std::string loadBefore = loadAverage();
    QTimer drag;
    drag.setTimerType(Qt::PreciseTimer);
    drag.setInterval(kChangeMs);
    QObject::connect(&drag, &QTimer::timeout, &editor, [&] {
        const int i = int(changedAt.size()) + 1;
        if (i > kChanges) {
            drag.stop();
            committedAt = double(clock.nsecsElapsed()) / 1e6;
            editor.commit(QStringLiteral("Exposure"));
            return;
        }
        editor.setWorkingSettingsForTest(recipeWithExposure(kBaseExposure + i * kStep));
        changedAt.push_back(double(clock.nsecsElapsed()) / 1e6);
        editor.liveChanged(false);
    });
    drag.start();
    if (!waitUntil([&] { return committedAt > 0 && settled(); }, 300000)) {
        std::fprintf(stderr, "the drag did not settle\n");
        return 1;
    }
    const int renders = int(frames.size());

    // Each change waits for the first frame that shows it or a later one.
    std::vector<double> quickLatency, allLatency;
    for (size_t c = 0; c < changedAt.size(); ++c) {
        const int change = int(c) + 1;
        for (const Frame& f : frames) {
            if (f.change < change || f.at < changedAt[c]) continue;
            allLatency.push_back(f.at - changedAt[c]);
            if (f.quick) quickLatency.push_back(f.at - changedAt[c]);
            break;
        }
    }
    int quickFrames = 0;
    for (const Frame& f : frames)
        quickFrames += f.quick;
    const Frame& last = frames.back();
    const double fullAfterCommit = last.at - committedAt;
    const double fullAfterLastChange = last.at - changedAt.back();

    std::printf("24 MP DNG (%d x %d), source %d x %d, first load %.0f ms, %u threads, load %s to "
                "%s\n",
                kWidth, kHeight, source.width, source.height, firstLoad, threads,
                loadBefore.c_str(), loadAverage().c_str());
    std::printf("anchor develop::render at 2048 px: median %.0f ms of %d\n", anchor, kAnchorRuns);
    std::printf("%d changes in %.0f ms: %d frames (%d quick), %d decodes after the first load\n",
                kChanges, changedAt.back() - changedAt.front(), renders, quickFrames,
                decodes.load() - decodesAtFirstLoad);
    std::printf("change to frame: median %.0f ms, 95th %.0f ms; quick frames median %.0f ms, "
                "95th %.0f ms, %d px wide\n",
                percentile(allLatency, 0.5), percentile(allLatency, 0.95),
                percentile(quickLatency, 0.5), percentile(quickLatency, 0.95),
                frames.front().width);
    std::printf("full-quality frame: %.0f ms after the commit, %.0f ms after the last change, "
                "%d px wide; ratio to the anchor %.2f (goal <= 1.3)\n",
                fullAfterCommit, fullAfterLastChange, last.width, fullAfterCommit / anchor);
    std::printf("last frame shows the last value: %s\n",
                last.change == kChanges && !last.quick ? "yes" : "no");

    // Openings, each file in turn so that every one is a switch from the
    // other, next to a plain decode and render of the same file.
    struct Opened {
        const char* name;
        QString id;
        QString path;
        std::vector<double> first, developed, decode, render;
    };
    Opened opened[] = {{"6 MP JPEG", jpegId, jpeg, {}, {}, {}, {}},
                       {"24 MP DNG", id, dng, {}, {}, {}, {}}};
    const auto recipeOf = [&session](const QString& assetId) {
        return session.assets().at(session.index().value(assetId)).recipe;
    };
    // The thumbnails the library has made of them as they are edited.
    for (const Opened& o : opened)
        for (int edge : kThumbnailEdges)
            if (thumbnails->thumbnail(o.path, edge, recipeOf(o.id)).isNull()) {
                std::fprintf(stderr, "no thumbnail of %s\n", o.name);
                return 1;
            }
    const std::string openLoadBefore = loadAverage();
    for (int round = 0; round < kOpenings; ++round) {
        for (Opened& o : opened) {
            // Every other round the plain decode goes first, so that neither
            // side always finds the other's memory freed just before.
            Anchor plain;
            const auto decodePlainly = [&] {
                plain = plainDecodeAndRender(o.path, DevelopSettings::fromBytes(recipeOf(o.id)),
                                             threads);
            };
            if (round % 2 == 1) decodePlainly();
            Opening times;
            if (!openIn(editor, photos, o.id, times)) {
                std::fprintf(stderr, "%s did not open\n", o.name);
                return 1;
            }
            if (round % 2 == 0) decodePlainly();
            if (plain.decode <= 0) {
                std::fprintf(stderr, "%s did not decode\n", o.name);
                return 1;
            }
            o.first.push_back(times.firstPicture);
            o.developed.push_back(times.developed);
            o.decode.push_back(plain.decode);
            o.render.push_back(plain.render);
        }
    }
    std::printf("opening, median of %d, load %s to %s:\n", kOpenings, openLoadBefore.c_str(),
                loadAverage().c_str());
    for (const Opened& o : opened) {
        const double plain = median(o.decode) + median(o.render);
        std::printf("  %s: first picture %.0f ms (goal <= 150), developed preview %.0f ms; plain "
                    "decode %.0f ms + render at %d px %.0f ms = %.0f ms; ratio %.2f (goal <= "
                    "1.3)\n",
                    o.name, median(o.first), median(o.developed), median(o.decode),
                    EditorController::kSourceSide, median(o.render), plain,
                    median(o.developed) / plain);
    }

    // The 512 px picture the web gives, then the camera's.
    const QString small = QDir(folder).filePath(QStringLiteral("small.jpg"));
    const QString second = QDir(folder).filePath(QStringLiteral("second.jpg"));
    if (!rippleField(512, 341).save(small, "JPEG", 90) ||
        !rippleField(kJpegWidth, kJpegHeight).mirrored(true, false).save(second, "JPEG", 90)) {
        std::fprintf(stderr, "cannot write the photographs in %s\n", qPrintable(folder));
        return 1;
    }
    const std::string keysLoadBefore = loadAverage();
    const QStringList stepped{jpeg, small, second, dng};
    const std::vector<KeyWait> keys = keyToFirstPicture(stepped);
    if (keys.empty()) {
        std::fprintf(stderr, "the main window's editor did not step through the photographs\n");
        return 1;
    }
    std::vector<double> waits;
    for (const KeyWait& key : keys)
        waits.push_back(key.framed);
    const KeyWait& worst =
        *std::max_element(keys.begin(), keys.end(),
                          [](const KeyWait& a, const KeyWait& b) { return a.framed < b.framed; });
    std::printf("Right in the main window, %zu keys, load %s to %s: key to the next "
                "photograph's first picture in a frame median %.0f ms, 95th %.0f ms, worst "
                "%.0f ms (goal <= %.0f)\n",
                waits.size(), keysLoadBefore.c_str(), loadAverage().c_str(), median(waits),
                percentile(waits, 0.95), worst.framed, kKeyGoalMs);
    std::printf("  the worst, to %s: key handled %.0f ms, first picture %.0f ms, on the canvas "
                "%.0f ms, in a frame %.0f ms\n",
                qPrintable(QFileInfo(stepped.at(worst.to)).fileName()), worst.handled,
                worst.pictured, worst.shown, worst.framed);
    if (qEnvironmentVariableIsSet("BREVO_BENCH_EVERY_KEY"))
        for (const KeyWait& key : keys)
            std::printf("    %s: %.0f %.0f %.0f %.0f\n",
                        qPrintable(QFileInfo(stepped.at(key.to)).fileName()), key.handled,
                        key.pictured, key.shown, key.framed);
    return 0;
}
