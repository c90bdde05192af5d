#pragma once

#include "appcontroller.h"
#include "projectsession.h"
#include "windowbench.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QString>

#include <cstdio>

// Starts app with a new project holding the photographs in folder, imported
// as the window imports them; false, said on standard error, when that fails
// or brings other than count photographs.
inline bool startWithImported(brevo::AppController& app, const QString& folder, int count)
{
    if (const brevo::Status started = app.initialize(); !started.ok) {
        std::fprintf(stderr, "Could not start: %s\n", qPrintable(started.message));
        return false;
    }
    if (!app.newProject(QStringLiteral("Bench"), {}, 200, 300, QStringLiteral("mm"), 300, false)) {
        std::fprintf(stderr, "Could not make the project.\n");
        return false;
    }
    app.importPaths({folder});
    if (!spinUntil([&] { return !app.importing(); }, 600'000) ||
        app.session()->assets().size() != count) {
        std::fprintf(stderr, "The import gave %d photographs.\n",
                     int(app.session()->assets().size()));
        return false;
    }
    return true;
}

// The application's main window on the engine, shown at 1600 x 1000 pixels;
// null, said on standard error, when the interface does not load.
inline QQuickWindow* showMainWindow(brevo::AppController& app, QQmlApplicationEngine& engine)
{
    if (!app.attach(&engine)) {
        std::fprintf(stderr, "Could not load the interface.\n");
        return nullptr;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) return nullptr;
    window->resize(1600, 1000);
    window->show();
    window->requestActivate();
    return window;
}
