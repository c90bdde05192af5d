#pragma once

// What the application tests share: a throw-away profile, a started
// controller, projects and photographs, and the messages the controller sent.

#include "albumops.h"
#include "appcontroller.h"
#include "database.h"
#include "fakecolorscheme.h"
#include "paths.h"
#include "programlook.h"
#include "projectsession.h"
#include "storagefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRectF>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace brevo::apptest
{

// Every message the controller sent, with its error flag.
struct Messages {
    explicit Messages(AppController& app)
    {
        QObject::connect(&app, &AppController::notify, &listening,
                         [this](const QString& text, bool isError) {
                             texts << text;
                             errors << isError;
                         });
    }
    QString last() const { return texts.isEmpty() ? QString() : texts.last(); }
    bool lastIsError() const { return !errors.isEmpty() && errors.last(); }
    QStringList texts;
    QList<bool> errors;
    // Goes first, and the connection with it: an app that outlives these
    // messages (a test that ended early) no longer writes into them.
    QObject listening;
};

inline PhotoAsset photoAt(const QString& path, PhotoKind kind = PhotoKind::Raster)
{
    PhotoAsset photo;
    photo.sourcePath = path;
    photo.fileName = QFileInfo(path).fileName();
    photo.format = QFileInfo(path).suffix().toLower();
    photo.kind = kind;
    photo.importedAt = nowUtc();
    // As an import records a file it finds: a file written anew later tells.
    const QFileInfo file(path);
    photo.fileSize = file.isFile() ? file.size() : 0;
    photo.fileMtime = file.isFile() ? file.lastModified().toUTC() : nowUtc();
    return photo;
}

inline void writePicture(const QString& path)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(picture.save(path));
}

// Runs statements on a project or catalog file through a connection of its own.
inline void execOn(const QString& path, const QStringList& statements)
{
    Database database;
    QVERIFY(database.open(path, Database::Journal::Delete).ok);
    for (const QString& statement : statements) {
        const Status s = database.exec(statement);
        QVERIFY2(s.ok, qPrintable(s.message));
    }
}

// From now on every save of the project fails the way a full disk would.
// Changes the open album as the designer does: through its document.
inline bool designAlbum(AppController& app, const std::function<void(Album&)>& edit,
                        const QString& label = QStringLiteral("Design"))
{
    Album album = app.album()->beginChange();
    edit(album);
    return app.album()->change(album, label).ok;
}

inline void refuseSaves(const QString& projectPath)
{
    test::refuseWrites(projectPath);
}

inline void allowSaves(const QString& projectPath)
{
    test::allowWrites(projectPath);
}

inline QString projectNameIn(const QString& path)
{
    auto opened = ProjectSession::open(path);
    return opened.ok() ? (*opened.value)->name() : QString();
}

// Runs the relink that start begins to its end: how many photographs it
// relinked, or -1 when none started or it did not end in time.
inline int relinkToTheEnd(AppController& app, const std::function<bool()>& start)
{
    QSignalSpy ended(&app, &AppController::relinkEnded);
    if (!start()) return -1;
    // A relink checks each file as an import does: seconds on a busy build.
    if (!QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000)) return -1;
    return ended.first().first().toInt();
}

inline int relinkFrom(AppController& app, const QString& folder)
{
    return relinkToTheEnd(app, [&] { return app.relinkFromFolder(folder); });
}

inline int relinkFile(AppController& app, int row, const QString& file)
{
    return relinkToTheEnd(app, [&] { return app.relinkPhoto(row, file); });
}

class AppFixture
{
  protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    test::FakeColorScheme* m_scheme = nullptr;

    QString root() const { return m_dir->path() + QStringLiteral("/root"); }
    QString projectsDir() const { return root() + QStringLiteral("/Projects"); }

    std::unique_ptr<AppController> makeApp()
    {
        auto scheme = std::make_unique<test::FakeColorScheme>();
        m_scheme = scheme.get();
        return std::make_unique<AppController>(std::move(scheme));
    }

    std::unique_ptr<AppController> startedApp()
    {
        auto app = makeApp();
        const Status started = app->initialize();
        if (!started.ok) qWarning("%s", qPrintable(started.message));
        return started.ok ? std::move(app) : nullptr;
    }

    bool makeProject(AppController& app, const QString& name, const QString& folder = {})
    {
        return app.newProject(name, folder, 200, 300, QStringLiteral("mm"), 300, false);
    }

    // A started controller with a new project of that name open.
    std::unique_ptr<AppController> appWith(const QString& name)
    {
        auto app = startedApp();
        if (app && !makeProject(*app, name)) app.reset();
        return app;
    }

    // A started controller whose new project holds a small album of two empty
    // spreads (50 mm pages at 72 dpi), quick to export.
    std::unique_ptr<AppController> appWithSmallAlbum(const QString& name)
    {
        auto app = appWith(name);
        if (!app) return app;
        app->session()->ensureAlbum();
        if (!designAlbum(*app, [](Album& album) {
                album.pageWidthMm = album.pageHeightMm = 50;
                album.dpi = 72;
                album.spreads = {albumops::makeSpread(), albumops::makeSpread()};
            }))
            app.reset();
        return app;
    }

    // A started controller whose small album's first spread holds `count`
    // landscape photographs in frames of one size, laid out by no template.
    std::unique_ptr<AppController> appWithPhotosOnASpread(const QString& name, int count)
    {
        auto app = appWithSmallAlbum(name);
        if (!app) return app;
        ProjectSession* session = app->session();
        QList<PhotoAsset> photos;
        for (int i = 0; i < count; ++i) {
            PhotoAsset photo = photoAt(m_dir->path() + QStringLiteral("/photos/p%1.jpg").arg(i));
            photo.width = 3000;
            photo.height = 2000;
            photos << photo;
        }
        if (session->addAssets(photos) != count) return nullptr;
        if (!designAlbum(*app, [session](Album& album) {
                for (const PhotoAsset& photo : session->assets()) {
                    AlbumLayer frame = albumops::makeFrame(QRectF(5, 5, 20, 20));
                    frame.asset = photo.id;
                    album.spreads.first().layers << frame;
                }
            }))
            app.reset();
        return app;
    }

    // The version and style the program sets before its first window.
    static void setUpWindowTests()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("0.2.16"));
        useProgramLook();
    }

    // The main window app loads into engine; null when it does not load.
    static QQuickWindow* loadMainWindow(AppController& app, QQmlApplicationEngine& engine)
    {
        if (!app.attach(&engine) || engine.rootObjects().isEmpty()) return nullptr;
        return qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    }

    // Another spelling of the projects folder.
    QString linkToProjects() const
    {
        const QString link = m_dir->path() + QStringLiteral("/link");
        return QFile::link(projectsDir(), link) ? link : QString();
    }

    // Points every application folder and the desktop's folders at a new
    // temporary folder.
    void setUpProfile()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The update checker keeps its switches in the user's configuration folder.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(variable, QFile::encodeName(m_dir->path() + QStringLiteral("/home")));
        paths::setRootOverride(root());
    }

    void tearDownProfile()
    {
        paths::setRootOverride(QString());
        m_dir.reset();
    }
};

} // namespace brevo::apptest
