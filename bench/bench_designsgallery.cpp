// Times the carousel designs gallery (1100 × 720) on the real application
// controller's social controller, against a 60 Hz frame: the GUI thread's
// longest stall (a 1 ms timer's lateness) and the frames
// 1. from open() until every card in view shows its sample photographs,
// 2. scrolling the whole grid at 3,000 px/s,
// 3. typing "noir story" into the search field letter by letter.
// The previews are built first; their first build is timed on its own.
// Frames are unthrottled (swap interval 0), so an interval is the time the
// program needed for a frame. Goal: no stall over 1 frame. The render loop is
// the threaded one unless QSG_RENDER_LOOP says otherwise, as it is the one the
// program itself draws with here; QSG_RENDER_LOOP=basic gives the figures with
// the drawing on the GUI thread too. "drawing" is the software rasteriser's
// processor time per frame and "its own work" the GUI thread's processor time
// in the longest stall, figures a busy machine disturbs less than the clock's.
// Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_designsgallery [--shots folder]
// With --shots it writes pictures of the gallery and the photo style pop-up in
// the dark and the light look instead. --stalls logs each stall over a frame
// with Qt's log, to be matched with QSG_RENDER_TIMING's and the script
// collector's lines (QT_MESSAGE_PATTERN="%{time process} %{message}").
#include "appcontroller.h"
#include "colorscheme.h"
#include "iconimageprovider.h"
#include "incubation.h"
#include "machineload.h"
#include "paths.h"
#include "programlook.h"
#include "socialcontroller.h"
#include "windowbench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJSValue>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace brevo;

namespace
{

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kScrollPxPerSecond = 3000.0;

// The processor time the software rasteriser's threads (Mesa's llvmpipe) have
// spent: on a busy machine a frame's wall time grows with the others' work,
// the drawing's own processor time much less.
double rasterCpuMs()
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("llvmpipe")) continue;
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            total += schedstat.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

// The process's resident memory: the gallery keeps the cards it made.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The gallery opens over the carousel designer page, which has already drawn
// text, sample photographs in square and round frames, rounded and bordered
// rectangles and clipped strips. The host shows a page of those kinds first,
// so that the gallery's first frame is not also the window's first drawing of
// each kind: a software renderer prepares each kind on its first use, at a
// cost the photographer never meets when the gallery opens. The page is hidden
// again before the gallery opens, so that the frames are the gallery's own.
const QByteArray kHost = R"(
import QtQuick
import Brevolinta

Window {
    property alias gallery: gallery
    property alias look: look
    property alias page: page
    readonly property QtObject theme: Theme

    width: 1160
    height: 780
    color: Theme.window

    Column {
        id: page

        anchors.fill: parent
        spacing: 12

        Rectangle {
            width: parent.width
            height: 44
            color: Theme.saToolbar

            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Text {
                    text: "Carousel"
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                }

                CButton {
                    text: "Designs"
                    iconName: "template"
                }

                CButton {
                    text: "Export"
                    primary: true
                }
            }
        }

        Row {
            x: 24
            spacing: 2

            Repeater {
                model: 3

                Rectangle {
                    required property int index

                    width: 240
                    height: 300
                    color: "#ffffff"
                    border.width: 1
                    border.color: Theme.saLineStrong

                    SamplePhoto {
                        x: 16
                        y: 16
                        width: 208
                        height: 170
                        key: "host"
                        slot: parent.index
                    }

                    SamplePhoto {
                        x: 16
                        y: 200
                        width: 84
                        height: 84
                        radius: 42
                        clip: true
                        key: "host"
                        slot: parent.index + 3
                    }

                    Text {
                        x: 112
                        y: 230
                        text: "Words on a slide"
                        color: "#333333"
                        font.pixelSize: Theme.fontSmall
                    }

                    // A tint over the chosen frame.
                    Rectangle {
                        x: 16
                        y: 16
                        width: 208
                        height: 170
                        color: "#33c8a46c"
                    }
                }
            }
        }

        ListView {
            width: parent.width
            height: 110
            clip: true
            orientation: ListView.Horizontal
            spacing: 8
            model: 12

            delegate: Rectangle {
                required property int index

                width: 80
                height: 100
                radius: Theme.radius
                color: Theme.saHover
                border.width: index === 0 ? 2 : 0
                border.color: Theme.selection

                SamplePhoto {
                    x: 6
                    y: 6
                    width: 68
                    height: 70
                    key: "strip"
                    slot: parent.index
                }

                Text {
                    x: 6
                    y: 80
                    text: "Slide " + (parent.index + 1)
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                }
            }
        }
    }

    CarouselDesignsPopup {
        id: gallery
    }

    SocialLookPopup {
        id: look
    }
}
)";

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name) found << child;
        collect(child, name, found);
    }
}

QList<QQuickItem*> named(QQuickItem* within, const QString& name)
{
    QList<QQuickItem*> found;
    collect(within, name, found);
    return found;
}

// How many designs the gallery lists, read without copying the list out of
// script.
int shownCount(QObject* gallery)
{
    return gallery->property("shown").value<QJSValue>().property(QStringLiteral("length")).toInt();
}

// Every card in the grid's view shows its drawn preview, sample photographs
// and all; counts them when asked.

bool photographsShown(QQuickItem* grid, int* cards = nullptr, int* pictures = nullptr)
{
    const QRectF view = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
    int c = 0, p = 0;
    for (QQuickItem* place : named(grid, QStringLiteral("cardPlace"))) {
        if (!place->isVisible() || !view.intersects(place->mapRectToScene(place->boundingRect())))
            continue;
        auto* card = place->property("item").value<QQuickItem*>();
        if (!card) return false;
        ++c;
        for (QQuickItem* thumb : named(card, QStringLiteral("designThumb"))) {
            if (!thumb->property("ready").toBool()) return false;
            if (!pictures) continue;
            const QVariant design = thumb->property("design");
            const QVariantList items =
                (design.metaType() == QMetaType::fromType<QJSValue>()
                     ? design.value<QJSValue>().toVariant().toMap()
                     : design.toMap())
                    .value(QStringLiteral("items"))
                    .toList();
            p += int(std::count_if(items.cbegin(), items.cend(), [](const QVariant& item) {
                return item.toMap().value(QStringLiteral("kind")) == QLatin1String("photo");
            }));
        }
    }
    if (cards) *cards = c;
    if (pictures) *pictures = p;
    return c > 0;
}

// The frames a window swaps, and the GUI thread's longest stall while a
// stretch of work runs: a 1 ms timer's lateness.
class Watch
{
  public:
    explicit Watch(QQuickWindow* window) : m_window(window)
    {
        m_clock.start();
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_running) {
                if (m_previous > 0) m_intervals.push_back((now - m_previous) / 1e6);
                m_previous = now;
                if (m_keepDrawing) m_window->update();
            }
            m_lastSwap = now;
        });
    }

    double nowMs() const { return m_clock.nsecsElapsed() / 1e6; }
    void logStalls(bool on)
    {
        m_logStalls = on;
        m_stalls.logOver(on ? kFrameMs : 0);
    }

    // Waits until no frame has been swapped for quietMs.
    void settle(int quietMs = 300)
    {
        spinUntil([&] { return (m_clock.nsecsElapsed() - m_lastSwap) / 1'000'000 >= quietMs; },
                  20'000);
    }

    // keepDrawing asks for the next frame as soon as one is swapped.
    void start(bool keepDrawing, const char* what = "")
    {
        if (m_logStalls) qInfo("stretch: %s", what);
        m_intervals.clear();
        m_previous = 0;
        m_keepDrawing = keepDrawing;
        m_cpuFrom = rasterCpuMs();
        // After the reading of the rasteriser's time above.
        m_stalls.start();
        m_running = true;
        m_window->update();
    }

    void stop()
    {
        m_running = false;
        m_stalls.stop();
        m_cpu = rasterCpuMs() - m_cpuFrom;
    }

    double stallMs() const { return m_stalls.longestMs(); }
    double stallCpuMs() const { return m_stalls.longestOwnMs(); }
    double p95Ms() const { return percentile(m_intervals, 0.95); }
    double medianMs() const { return percentile(m_intervals, 0.5); }
    double worstMs() const
    {
        return m_intervals.empty() ? 0 : *std::max_element(m_intervals.begin(), m_intervals.end());
    }
    int frames() const { return int(m_intervals.size()); }
    double cpuPerFrameMs() const { return m_intervals.empty() ? 0 : m_cpu / m_intervals.size(); }

  private:
    QQuickWindow* m_window;
    QElapsedTimer m_clock;
    GuiStalls m_stalls;
    std::vector<double> m_intervals;
    qint64 m_previous = 0;
    qint64 m_lastSwap = 0;
    double m_cpuFrom = 0;
    double m_cpu = 0;
    bool m_running = false;
    bool m_keepDrawing = false;
    bool m_logStalls = false;
};

void report(const char* what, const Watch& watch, const char* more = "")
{
    std::printf("%-34s %4d frames  median %6.2f ms  95th %6.2f ms (%.2f frame)  worst %6.2f ms  "
                "drawing %5.2f ms/frame  longest stall %6.2f ms (%.2f frame) %s, its own work %5.2f ms  "
                "%s\n",
                what, watch.frames(), watch.medianMs(), watch.p95Ms(), watch.p95Ms() / kFrameMs,
                watch.worstMs(), watch.cpuPerFrameMs(), watch.stallMs(), watch.stallMs() / kFrameMs,
                watch.stallMs() <= kFrameMs ? "met" : "MISSED", watch.stallCpuMs(), more);
}

void typeLetter(QQuickWindow* window, QChar letter)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
}

bool open(QObject* popup)
{
    QMetaObject::invokeMethod(popup, "open");
    return spinUntil([&] { return popup->property("opened").toBool(); }, 20'000);
}

void close(QObject* popup)
{
    QMetaObject::invokeMethod(popup, "close");
    spinUntil([&] { return !popup->property("visible").toBool(); }, 20'000);
}

// Pictures of both pop-ups in both looks, for a person to look at.
int shots(QQuickWindow* window, QObject* gallery, QObject* look, QQuickItem* grid, QObject* theme,
          const QString& folder)
{
    QDir().mkpath(folder);
    for (const bool dark : {true, false}) {
        theme->setProperty("dark", dark);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        if (!open(gallery)) return 1;
        spinUntil([&] { return photographsShown(grid); }, 20'000);
        const QList<QQuickItem*> cards = named(grid, QStringLiteral("designCard"));
        if (cards.size() > 1)
            gallery->setProperty(
                "chosen", cards.at(1)->property("design").toMap().value(QStringLiteral("id")));
        spinUntil([] { return false; }, 400);
        window->grabWindow().save(folder + QStringLiteral("/designs-%1.png").arg(suffix));
        close(gallery);
        if (!open(look)) return 1;
        spinUntil([] { return false; }, 300);
        window->grabWindow().save(folder + QStringLiteral("/photostyle-%1.png").arg(suffix));
        close(look);
    }
    std::printf("pictures in %s\n", qPrintable(folder));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "threaded");
    unthrottledFrames();
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("bench"));
    useProgramLook();
    const QStringList arguments = application.arguments();
    const qsizetype shotsAt = arguments.indexOf(QStringLiteral("--shots"));

    QTemporaryDir work;
    if (!ownProfile(work)) return 1;

    AppController app;
    if (const Status started = app.initialize(); !started.ok) {
        std::fprintf(stderr, "Could not start: %s\n", qPrintable(started.message));
        return 1;
    }
    if (!app.newProject(QStringLiteral("Bench"), {}, 200, 300, QStringLiteral("mm"), 300, false)) {
        std::fprintf(stderr, "Could not make the project.\n");
        return 1;
    }
    SocialController* social = app.social();
    if (social
            ->create(QStringLiteral("carousel"), QStringLiteral("Bench"),
                     QStringLiteral("portrait"), 3)
            .isEmpty()) {
        std::fprintf(stderr, "Could not make the carousel.\n");
        return 1;
    }

    // The previews, as the gallery's first listing builds them.
    QElapsedTimer timer;
    timer.start();
    const int listed = int(social->designs(QString(), QString()).size());
    const double buildMs = timer.nsecsElapsed() / 1e6;

    QQmlApplicationEngine engine;
    // As the program's own engine makes its objects.
    makeObjectsInShortSlices(&engine);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("icon"), new IconImageProvider);
    engine.rootContext()->setContextProperty(QStringLiteral("app"), &app);
    engine.loadData(kHost);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) {
        std::fprintf(stderr, "Could not load the gallery.\n");
        return 1;
    }
    auto* gallery = window->property("gallery").value<QObject*>();
    auto* look = window->property("look").value<QObject*>();
    auto* theme = window->property("theme").value<QObject*>();
    auto* page = window->property("page").value<QQuickItem*>();
    window->show();
    window->requestActivate();
    Watch watch(window);
    watch.logStalls(arguments.contains(QStringLiteral("--stalls")));
    if (!spinUntil([&] { return window->isExposed(); }, 20'000) || !gallery || !look || !theme ||
        !page)
        return 1;
    // The host page with all its photographs, drawn before the gallery opens.
    spinUntil(
        [&] {
            const QList<QQuickItem*> pictures = named(page, QStringLiteral("samplePicture"));
            return !pictures.isEmpty() &&
                   std::all_of(pictures.cbegin(), pictures.cend(), [](QQuickItem* picture) {
                       return picture->property("status").toInt() == 1; // Image.Ready
                   });
        },
        20'000);
    watch.settle();
    // Then hidden, so that the figures below are the gallery's own.
    page->setVisible(false);
    watch.settle();
    auto* grid = qobject_cast<QQuickItem*>(
        qobject_cast<QQuickItem*>(gallery->property("contentItem").value<QObject*>())
            ->findChild<QObject*>(QStringLiteral("designFlow")));
    if (!grid) return 1;

    if (shotsAt >= 0)
        return shots(window, gallery, look, grid, theme,
                     arguments.value(shotsAt + 1, QStringLiteral("designs-shots")));

    std::printf("designs gallery %dx%d, %d designs, %s render loop, load %s\n",
                int(window->width()) - 60, int(window->height()) - 60, listed,
                qPrintable(qEnvironmentVariable("QSG_RENDER_LOOP")), loadAverage().c_str());
    std::printf("first build of the previews (designs(\"\", \"\")): %.1f ms (%.2f frames)\n",
                buildMs, buildMs / kFrameMs);

    // The gallery's own share of a listing: taking over the maps and placing
    // the cards, before anything is drawn.
    QElapsedTimer listing;
    listing.start();
    QMetaObject::invokeMethod(gallery, "refresh");
    const double refreshMs = listing.nsecsElapsed() / 1e6;
    std::printf("the gallery's refresh() of every design: %.1f ms (%.2f frames)\n", refreshMs,
                refreshMs / kFrameMs);

    // The empty window, for comparison with the gallery's own frames.
    watch.start(true, "empty window");
    const double emptyFrom = watch.nowMs();
    spinUntil([&] { return watch.nowMs() - emptyFrom >= 1500; }, 5000);
    watch.stop();
    report("empty window (baseline)", watch);
    watch.settle();

    // 1. Opening until every card in view shows its photographs.
    watch.start(true, "open");
    const double opened = watch.nowMs();
    open(gallery);
    int cards = 0, pictures = 0;
    const bool shown = spinUntil([&] { return photographsShown(grid); }, 30'000, 50);
    const double toPhotographs = watch.nowMs() - opened;
    photographsShown(grid, &cards, &pictures);
    watch.stop();
    const QByteArray note = QStringLiteral("%1 cards, %2 photographs in %3 ms%4")
                                .arg(cards)
                                .arg(pictures)
                                .arg(toPhotographs, 0, 'f', 1)
                                .arg(shown ? QString() : QStringLiteral(" (timed out)"))
                                .toUtf8();
    report("open until every photograph shows", watch, note.constData());

    // What a frame costs when nothing moves: the drawing of the window alone.
    watch.settle();
    watch.start(true, "still");
    const double stillFrom = watch.nowMs();
    spinUntil([&] { return watch.nowMs() - stillFrom >= 1500; }, 5000);
    watch.stop();
    report("still gallery (baseline)", watch);

    // 2. Scrolling the whole grid at a constant speed, placed before every frame.
    watch.settle();
    const double end = grid->property("contentHeight").toDouble() - grid->height();
    double from = 0;
    const auto placing = QObject::connect(window, &QQuickWindow::afterAnimating, grid, [&] {
        grid->setProperty("contentY",
                          std::min(end, (watch.nowMs() - from) / 1000.0 * kScrollPxPerSecond));
    });
    watch.start(true, "scroll");
    from = watch.nowMs();
    spinUntil([&] { return grid->property("contentY").toDouble() >= end; }, 60'000);
    watch.stop();
    QObject::disconnect(placing);
    const QByteArray scrolled = QStringLiteral("%1 px in %2 s")
                                    .arg(end, 0, 'f', 0)
                                    .arg(end / kScrollPxPerSecond, 0, 'f', 1)
                                    .toUtf8();
    report("scroll at 3,000 px/s", watch, scrolled.constData());

    // 3. Typing into the search field, a letter at a time as a person types.
    grid->setProperty("contentY", 0);
    auto* search = qobject_cast<QQuickItem*>(
        qobject_cast<QQuickItem*>(gallery->property("contentItem").value<QObject*>())
            ->findChild<QObject*>(QStringLiteral("designSearch")));
    search->forceActiveFocus();
    watch.settle();
    watch.start(true, "typing");
    double worstLetter = 0;
    for (const QChar letter : QStringLiteral("noir story")) {
        const double before = watch.nowMs();
        typeLetter(window, letter);
        spinUntil(
            [&] { return photographsShown(grid) || shownCount(gallery) == 0; },
            10'000, 50);
        worstLetter = std::max(worstLetter, watch.nowMs() - before);
        // About a letter every 120 ms, as typed.
        const double next = before + 120;
        spinUntil([&] { return watch.nowMs() >= next; }, 1000);
    }
    watch.stop();
    const QByteArray typed =
        QStringLiteral("\"%1\": %2 designs; slowest letter to its photographs %3 ms")
            .arg(gallery->property("query").toString())
            .arg(shownCount(gallery))
            .arg(worstLetter, 0, 'f', 1)
            .toUtf8();
    report("typing \"noir story\"", watch, typed.constData());
    std::printf("load at the end %s, memory in use %.0f MB\n", loadAverage().c_str(), residentMb());

    close(gallery);
    paths::setRootOverride(QString());
    return 0;
}
