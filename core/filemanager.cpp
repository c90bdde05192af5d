#include "filemanager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace brevo::filemanager
{

namespace
{
const QString kService = QStringLiteral("org.freedesktop.FileManager1");

bool fileManagerOnBus(const QDBusConnection& bus)
{
    const QDBusConnectionInterface* busInterface = bus.interface();
    if (!busInterface) return false;
    return busInterface->isServiceRegistered(kService).value() ||
           busInterface->activatableServiceNames().value().contains(kService);
}
} // namespace

bool showItem(const QString& absolutePath)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && fileManagerOnBus(bus)) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, QStringLiteral("/org/freedesktop/FileManager1"), kService,
            QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
        if (bus.send(call)) return true;
    }
    // Without the file-manager service, open the containing folder instead.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolutePath).absolutePath()));
}

} // namespace brevo::filemanager
