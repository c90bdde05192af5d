/*
 * Counts Qt's warnings from the moment the handler is installed, and later runs a fixed list of
 * checks, each printed as a line and folded into one verdict. installMessageHandler() has to run
 * before the engine loads the interface, or the count that runChecks() reads misses what that
 * loading said.
 */
#include "selftest.h"

#include "database.h"
#include "rawfile.h"
#include "signature.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>

#include <atomic>

namespace brevo::selftest
{

namespace
{
std::atomic_int warnings{0};
QtMessageHandler previousHandler = nullptr;

// Messages come from worker threads too.
void countingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool counted = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    // qstrcmp() accepts a null category, which differs from the name and so is counted.
    if (counted && qstrcmp(context.category, "qt.qpa.fonts") != 0) {
        ++warnings;
        std::fprintf(stderr, "self-test: warning: %s\n", message.toLocal8Bit().constData());
    }
    if (previousHandler) previousHandler(type, context, message);
}

bool sqliteWorks()
{
    QTemporaryDir folder;
    if (!folder.isValid()) return false;
    // Declared after the folder, so it is destroyed first, before the folder deletes itself with
    // its content.
    Database database;
    return database.open(folder.path() + QStringLiteral("/t.db"), Database::Journal::Wal).ok &&
           database.exec(QStringLiteral("CREATE TABLE t (a INTEGER)")).ok;
}

bool readsAndWrites(const QByteArray& format)
{
    return QImageReader::supportedImageFormats().contains(format) &&
           QImageWriter::supportedImageFormats().contains(format);
}

struct Printer {
    std::FILE* out;
    bool allPassed = true;

    void check(bool ok, const char* name, const QString& detail = {})
    {
        // One failure sticks, as a later pass cannot turn the verdict back.
        allPassed = allPassed && ok;
        const QString line = QStringLiteral("%1  %2%3%4")
                                 .arg(QLatin1String(ok ? "ok  " : "FAIL"), QLatin1String(name),
                                      detail.isEmpty() ? QString() : QStringLiteral(" — "), detail);
        std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
    }
};
} // namespace

void installMessageHandler()
{
    // To be called once: a second call would get countingHandler back as the previous handler,
    // which would then call itself without end.
    previousHandler = qInstallMessageHandler(countingHandler);
}

int warningCount()
{
    return warnings.load();
}

int runChecks(const QQmlApplicationEngine& engine, std::FILE* out)
{
    Printer p{out};
    p.check(sqliteWorks(), "SQLite driver");
    for (const char* format : {"png", "jpeg", "tiff"})
        p.check(readsAndWrites(format), format, QStringLiteral("read and write"));
    const QString libraw = raw::libraryVersion();
    p.check(!libraw.isEmpty(), "LibRaw", libraw);
    p.check(!engine.rootObjects().isEmpty(), "interface loaded");
    // Read once and after the checks above, so their warnings count too and the verdict agrees
    // with the printed number.
    const int count = warningCount();
    p.check(count == 0, "no warnings while loading", QStringLiteral("%1 warnings").arg(count));
    p.check(QCoreApplication::applicationName() == QLatin1String("Brevolinta"),
            "application name and version", QCoreApplication::applicationVersion());
    p.check(online::productionPublicKey().size() == 65, "signature check available");
    std::fprintf(out, "%s\n", p.allPassed ? "self-test passed" : "self-test FAILED");
    std::fflush(out);
    return p.allPassed ? 0 : 1;
}

} // namespace brevo::selftest
