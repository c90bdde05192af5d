#include "appcontroller.h"
#include "colorscheme.h"
#include "editoritems.h"
#include "fileopenfilter.h"
#include "foundation.h"
#include "paths.h"
#include "programlook.h"
#include "selftest.h"
#include "spreadcanvasitem.h"
#include "startup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace brevo;

namespace
{
// The start-up splash, painted before the slow work begins; null when its
// content cannot be loaded, which is no reason not to start.
std::unique_ptr<QQuickView> showSplash()
{
    auto view = std::make_unique<QQuickView>();
    view->setFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(QColor(0x14, 0x15, 0x17));
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Brevolinta/controls/SplashContent.qml")));
    if (view->status() != QQuickView::Ready || !view->rootObject()) return nullptr;
    view->rootObject()->setProperty("version", QStringLiteral(BREVO_VERSION));
    view->resize(720, 400);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        view->setPosition(screen->geometry().center() - QPoint(360, 200));
    view->show();
    QCoreApplication::processEvents();
    return view;
}

// Says on standard error why the program could not start, and in a window
// where someone may be looking: a program started from the desktop has no
// terminal. Returns once the window is closed.
int failedStart(const QString& line, const QString& message, bool selfTest)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    if (selfTest || QGuiApplication::platformName() == QLatin1String("offscreen")) return 1;
    if (const auto window = startup::failureWindow(message)) {
        window->show();
        QCoreApplication::exec();
    }
    return 1;
}

// Qt and the libraries under it keep caches and settings of their own in the
// user's folders; a self-test keeps them in its throw-away profile too.
void keepLibraryFoldersIn(const QString& profile)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(profile + QStringLiteral("/cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(profile + QStringLiteral("/data")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(profile + QStringLiteral("/state")));
}
} // namespace

int main(int argc, char* argv[])
{
    memory::restartWithHugePages(argv);
    startup::Timing timing(qEnvironmentVariableIsSet("BREVO_TIMING"));
    // A QApplication, so that where the desktop offers no file dialog of its
    // own the interface's dialogs are Qt's widget ones.
    QApplication application(argc, argv);
    timing.line("application object");

    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setOrganizationDomain(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Brevolinta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BREVO_VERSION));
    useProgramLook();

    const QStringList arguments = QCoreApplication::arguments();
    const bool selfTest = arguments.contains(QStringLiteral("--self-test"));

    std::unique_ptr<QTemporaryDir> profile;
    if (selfTest) {
        profile = std::make_unique<QTemporaryDir>();
        const QString root = profile->path() + QStringLiteral("/profile");
        paths::setRootOverride(root);
        keepLibraryFoldersIn(root);
        selftest::installMessageHandler();
    }

    // Before the splash imports the module, which closes it to new types.
    registerEditorItems();
    registerAlbumItems();
    std::unique_ptr<QQuickView> splash;
    QElapsedTimer splashClock;
    if (!selfTest) {
        splash = showSplash();
        splashClock.start();
        timing.line("splash shown");
    }

    paths::migrateLegacyLocations();
    auto app = std::make_unique<AppController>();
    timing.line("controllers made");
    const Status started = app->initialize();
    if (!started.ok) {
        splash.reset();
        return failedStart(QStringLiteral("Brevolinta could not start: ") + started.message,
                           started.message, selfTest);
    }

    const int splashMs = startup::splashMilliseconds(qgetenv("BREVO_SPLASH_MS"));
    app->splash()->setSplash(splash != nullptr, splashMs);
    app->splash()->setSplashFinished(splash == nullptr);
    timing.line("catalog and settings opened");

    auto engine = std::make_unique<QQmlApplicationEngine>();
    if (!app->attach(engine.get())) {
        splash.reset();
        return failedStart(QStringLiteral("Brevolinta could not load its interface."),
                           QStringLiteral("Its interface could not be loaded."), selfTest);
    }
    timing.line("interface loaded");

    if (splash) {
        const qint64 wait = std::max<qint64>(0, splashMs - splashClock.elapsed());
        QTimer::singleShot(wait, app.get(), [&app, &splash] {
            app->splash()->setSplashFinished(true);
            auto* fade = new QPropertyAnimation(splash.get(), "opacity", splash.get());
            fade->setDuration(240);
            fade->setStartValue(1.0);
            fade->setEndValue(0.0);
            QObject::connect(fade, &QPropertyAnimation::finished, splash.get(), &QWindow::close);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }

    if (timing.enabled()) {
        for (QObject* root : engine->rootObjects())
            if (auto* window = qobject_cast<QQuickWindow*>(root))
                QObject::connect(window, &QQuickWindow::frameSwapped, window,
                                 [&timing] { timing.line("first frame shown"); });
    }

    if (selfTest) {
        int exitCode = 1;
        QTimer::singleShot(500, app.get(), [&] {
            exitCode = selftest::runChecks(*engine, stdout);
            QCoreApplication::quit();
        });
        application.exec();
        return exitCode;
    }

    auto fileOpen = std::make_unique<FileOpenFilter>(app.get());
    application.installEventFilter(fileOpen.get());
    if (const QString project = startup::projectArgument(arguments); !project.isEmpty())
        app->openProject(project);
    return application.exec();
}
