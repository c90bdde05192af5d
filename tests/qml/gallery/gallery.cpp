// Shows every control of the module in one scene and saves a screenshot of it
// in the dark and in the light theme: gallery <out-prefix> [scene.qml]
// writes <out-prefix>-dark.png and <out-prefix>-light.png.

#include "iconimageprovider.h"
#include "programlook.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    brevo::useProgramLook();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: gallery <out-prefix> [scene.qml]\n");
        return 2;
    }
    const QString prefix = args[1];
    const QString scene = args.size() > 2 ? args[2] : QStringLiteral(BREVO_GALLERY_SCENE);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.engine()->addImageProvider(QStringLiteral("icon"), new brevo::IconImageProvider);
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setSource(QUrl::fromLocalFile(scene));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError& e : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    view.show();

    const QStringList modes = {QStringLiteral("dark"), QStringLiteral("light")};
    int step = 0;
    int result = 0;
    QTimer timer;
    timer.setInterval(1500); // lets pictures load and pop-ups finish opening
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QString path = prefix + QLatin1Char('-') + modes[step] + QStringLiteral(".png");
        if (!view.grabWindow().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            result = 1;
        }
        if (++step == modes.size()) {
            app.exit(result);
            return;
        }
        view.rootObject()->setProperty("darkMode", false);
    });
    timer.start();
    return app.exec();
}
