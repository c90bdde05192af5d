#pragma once

#include "appcontroller.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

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
