#include "fuzzinput.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace brevo::fuzz
{

void startApplication(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Readers report refused input through Qt's messages; millions of them
    // would bury libFuzzer's own lines.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication app(*argc, *argv);
}

QString writeFile(const uint8_t* data, size_t size, const QString& suffix)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input.") + suffix);
    QFile::remove(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

} // namespace brevo::fuzz
