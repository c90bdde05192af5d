/*
 * Shows a file in the desktop's file manager over the session bus, or else starts a program on its
 * folder. A program set through setFolderOpener skips the bus. The process object has no owner and
 * is deleted from one of its two signal handlers.
 */
#include "filemanager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace brevo::filemanager
{

namespace
{
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
// Set only by tests, before anything is shown.
QString g_opener;

bool fileManagerOnBus(const QDBusConnection& bus)
{
    const QDBusConnectionInterface* busInterface = bus.interface();
    if (!busInterface) return false;
    // An activatable service need not be running: the bus starts it when the call arrives.
    return busInterface->isServiceRegistered(kService).value() ||
           busInterface->activatableServiceNames().value().contains(kService);
}
void openFolder(const QString& folder, const std::function<void()>& unreachable)
{
    // Without a parent: destroying a QProcess would end the file manager that
    // xdg-open may still be waiting on when the application quits.
    auto* opener = new QProcess;
    opener->setProgram(g_opener.isEmpty() ? QStringLiteral("xdg-open") : g_opener);
    opener->setArguments({folder});
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, unreachable](QProcess::ProcessError error) {
                         // A failed start brings no finished signal, so it is dealt with here. A
                         // crash raises both signals, and acting on it here would report it twice.
                         if (error != QProcess::FailedToStart) return;
                         if (unreachable) unreachable();
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, unreachable](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && unreachable)
                             unreachable();
                         opener->deleteLater();
                     });
    // Started after both handlers are connected, so an early failure is heard.
    opener->start();
}
} // namespace

void setFolderOpener(const QString& program)
{
    g_opener = program;
}

bool showItem(const QString& absolutePath, std::function<void()> unreachable)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (g_opener.isEmpty() && bus.isConnected() && fileManagerOnBus(bus)) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, QStringLiteral("/org/freedesktop/FileManager1"), kService,
            QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
        // True means the message was queued, not that anything was shown; no reply is awaited, and
        // unreachable is not called on this path.
        if (bus.send(call)) return true;
    }
    // Without the file-manager service, open the containing folder instead.
    openFolder(QFileInfo(absolutePath).absolutePath(), unreachable);
    // A failing opener is told through unreachable, not here.
    return true;
}

} // namespace brevo::filemanager
