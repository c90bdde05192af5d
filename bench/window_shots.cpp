// Not a benchmark: shows the main window on a project of real photographs, its
// album placing them and one of them damaged after its import, and writes
// screenshots of the library, the album designer with a frame chosen and, in
// a small laptop's window, with its layouts strip open, and
// the print dialog while the files are checked and once they are, in the dark
// and the light theme, with the notice of a catalog's broken link and the
// window a failed start shows, and a photo export held part-way with its band
// over the library, the editor with the pointer on its Export button meanwhile,
// the Home page showing it, and the questions closing the window and Close
// Project ask, for a person to look at.
// Usage: window_shots [folder of photographs] [output folder]
#include "albumcontroller.h"
#include "albumops.h"
#include "colorscheme.h"
#include "mainwindow.h"
#include "paths.h"
#include "photocopies.h"
#include "photoexportcontroller.h"
#include "photolistmodel.h"
#include "printcontroller.h"
#include "programlook.h"
#include "startup.h"
#include "verdictservice.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QSemaphore>
#include <QTemporaryDir>

#include <cstdio>

using namespace brevo;

namespace
{

constexpr int kPhotos = 12;

// The window once its frames have settled, written as out/name.png.
bool shoot(QQuickWindow* window, const QString& out, const QString& name)
{
    spinUntil([] { return false; }, 600);
    const QString file = out + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool saved = window->grabWindow().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

void press(QQuickWindow* window, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &down);
    QGuiApplication::sendEvent(window, &up);
}

// The pointer moved onto the middle of the visible item called name.
void hoverOver(QQuickWindow* window, const QString& name)
{
    for (QQuickItem* item : window->contentItem()->findChildren<QQuickItem*>(name)) {
        if (!item->isVisible() || item->width() <= 0) continue;
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        for (const QPointF& p : {at - QPointF(1, 0), at}) {
            QMouseEvent move(QEvent::MouseMove, p, window->mapToGlobal(p), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QGuiApplication::sendEvent(window, &move);
        }
        return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    unthrottledFrames();
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("shots"));
    useProgramLook();
    QTemporaryDir work;
    if (!ownProfile(work)) return 1;
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath();
    QDir().mkpath(out);
    // A link that leads nowhere beside the catalog: the start moves it aside and says so.
    QDir().mkpath(paths::appDataDir());
    QFile::link(QStringLiteral("/nonexistent/catalog.db-wal"),
                paths::appDataDir() + QStringLiteral("/catalog.db-wal"));

    const QString folder = work.filePath(QStringLiteral("photos"));
    const QStringList photos = benchPhotographs(argc, argv, folder, kPhotos);
    if (photos.size() != kPhotos) return 1;
    AppController app;
    if (!startWithImported(app, folder, kPhotos)) return 1;
    // One photograph damaged after its import, as a bad block leaves it.
    QFile damaged(photos.first());
    if (!damaged.open(QIODevice::ReadWrite) || !damaged.seek(damaged.size() / 3) ||
        damaged.write(QByteArray(int(damaged.size() / 3), '\0')) <= 0)
        return 1;
    damaged.close();

    ProjectSession* session = app.session();
    session->ensureAlbum();
    // The open album changes through the designer's document.
    Album album = app.album()->beginChange();
    album.spreads.clear();
    QString chosen;
    for (int s = 0; s < kPhotos / 2; ++s) {
        AlbumSpread spread = albumops::makeSpread();
        for (int i = 0; i < 2; ++i) {
            AlbumLayer frame = albumops::makeFrame(QRectF(10, 20 + 140 * i, 180, 120));
            frame.asset = session->assets().at(2 * s + i).id;
            // A readable photograph's frame, for its crop in the inspector.
            if (s == 0 && i == 1) chosen = frame.id;
            spread.layers << frame;
        }
        album.spreads << spread;
    }
    if (!app.album()->change(album, QStringLiteral("Shots")).ok) return 1;

    // The checks are held until the dialog has been seen checking.
    QSemaphore gate;
    VerdictService::shared()->setJudge([&gate](const QString& path) {
        gate.acquire();
        photo::checkFile(path);
    });

    QQmlApplicationEngine engine;
    QQuickWindow* window = showMainWindow(app, engine);
    if (!window) return 1;
    QObject* root = engine.rootObjects().first();
    for (const QString& theme : {QStringLiteral("dark"), QStringLiteral("light")}) {
        app.setThemeMode(theme);
        root->setProperty("page", QStringLiteral("library"));
        app.photos()->select(0, false, false);
        shoot(window, out, QStringLiteral("library-%1").arg(theme));
        press(window, Qt::Key_PageDown);
        shoot(window, out, QStringLiteral("library-page-down-%1").arg(theme));
        root->setProperty("page", QStringLiteral("album"));
        app.album()->select(chosen, false);
        shoot(window, out, QStringLiteral("album-%1").arg(theme));
        // A small laptop's window, the layouts strip open over the spread.
        QObject* designer = root->findChild<QObject*>(QStringLiteral("albumPage"));
        window->resize(1360, 860);
        app.album()->clearSelection();
        if (designer) designer->setProperty("layoutsOpen", true);
        shoot(window, out, QStringLiteral("album-layouts-1360x860-%1").arg(theme));
        if (designer) designer->setProperty("layoutsOpen", false);
        window->resize(1600, 1000);
        // Every file written anew, as a sync tool leaves it: none is judged yet.
        for (const QString& photo : photos)
            if (QFile file(photo); file.open(QIODevice::ReadWrite)) {
                const QByteArray bytes = file.readAll();
                file.seek(0);
                file.write(bytes);
            }
        QObject* page = root->findChild<QObject*>(QStringLiteral("albumPage"));
        if (page) QMetaObject::invokeMethod(page, "openExport", Q_ARG(bool, false));
        shoot(window, out, QStringLiteral("print-checking-%1").arg(theme));
        press(window, Qt::Key_Escape);
    }
    gate.release(kPhotos);
    spinUntil([&] { return VerdictService::shared()->pending() == 0; }, 120'000);
    for (const QString& theme : {QStringLiteral("dark"), QStringLiteral("light")}) {
        app.setThemeMode(theme);
        root->setProperty("page", QStringLiteral("album"));
        QObject* page = root->findChild<QObject*>(QStringLiteral("albumPage"));
        if (page) QMetaObject::invokeMethod(page, "openExport", Q_ARG(bool, false));
        shoot(window, out, QStringLiteral("print-found-%1").arg(theme));
        press(window, Qt::Key_Escape);
        root->setProperty("page", QStringLiteral("library"));
        shoot(window, out, QStringLiteral("library-found-%1").arg(theme));
    }
    VerdictService::shared()->setJudge({});

    // A photo export held after two photographs: its band over the library,
    // and the question that closing the window asks meanwhile.
    QSemaphore exporting;
    PhotoExportController* run = app.editor()->photoExport();
    run->exportJob().setExporter(
        [&exporting](const ExportItem& item, const ExportOptions& options) {
            exporting.acquire();
            return PhotoExportJob::exportOne(item, options);
        });
    root->setProperty("page", QStringLiteral("library"));
    app.photos()->selectAll();
    QDir().mkpath(work.filePath(QStringLiteral("export")));
    run->exportSelection(work.filePath(QStringLiteral("export")), QStringLiteral("jpg"));
    exporting.release(2);
    spinUntil([run] { return run->exportDone() >= 2; }, 120'000);
    for (const QString& theme : {QStringLiteral("dark"), QStringLiteral("light")}) {
        app.setThemeMode(theme);
        shoot(window, out, QStringLiteral("export-band-%1").arg(theme));
        // In the editor, the pointer on Export: no tip over the strip's Cancel.
        root->setProperty("page", QStringLiteral("editor"));
        hoverOver(window, QStringLiteral("exportButton"));
        shoot(window, out, QStringLiteral("editor-export-hover-%1").arg(theme));
        root->setProperty("page", QStringLiteral("home"));
        shoot(window, out, QStringLiteral("home-running-%1").arg(theme));
        root->setProperty("page", QStringLiteral("library"));
        window->close();
        shoot(window, out, QStringLiteral("close-question-%1").arg(theme));
        press(window, Qt::Key_Escape);
        app.closeProject();
        shoot(window, out, QStringLiteral("close-project-question-%1").arg(theme));
        press(window, Qt::Key_Escape);
    }
    run->cancelExport();
    exporting.release(kPhotos);
    spinUntil([run] { return !run->exporting(); }, 120'000);

    const std::unique_ptr<QQuickView> failed = startup::failureWindow(
        QStringLiteral("The catalog could not be opened: the disk is full."));
    if (failed) {
        failed->show();
        shoot(failed.get(), out, QStringLiteral("startup-failure"));
    }
    return 0;
}
