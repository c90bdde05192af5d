#include "imageloading.h"

#include <QMetaObject>
#include <QObject>
#include <QQmlEngine>
#include <QThread>

namespace brevo
{
namespace
{
void endReaders(QObject* engine)
{
    for (QObject* child : engine->children()) {
        auto* reader = qobject_cast<QThread*>(child);
        if (!reader || !reader->inherits("QQuickPixmapReader") || !reader->isRunning()) continue;
        // A mark on the reader's own thread runs after what was posted there
        // before it, the cancellations of the windows' pictures among them.
        auto* mark = new QObject;
        mark->moveToThread(reader);
        QMetaObject::invokeMethod(
            mark,
            [mark] {
                mark->deleteLater();
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        reader->wait();
    }
}
} // namespace

void endImageLoadingBeforeEngineGoes(QQmlEngine* engine)
{
    // An engine's destroyed() comes after its windows are deleted and before
    // its children are.
    QObject::connect(engine, &QObject::destroyed, &endReaders);
}
} // namespace brevo
