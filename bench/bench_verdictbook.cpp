// Times the first look into the book of verdicts at the start, against the
// same look with an empty book, each figure from the same run: the book the
// program's own use reaches at its most (200,000 verdicts over 400,000
// lines, each file judged twice), the file looked for on its last line.
// Each look runs in a process of its own, which reports the milliseconds from
// the book's opening to the look's answer and the memory its process gained.
// The bench runs itself as that process: --look <book> <file>.
#include "detail/keptverdicts.h"
#include "fileverdicts.h"
#include "machineload.h"
#include "timing.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace brevo;

namespace
{

constexpr int kVerdicts = 200000;
constexpr int kRuns = 7;
constexpr double kGoalMs = 100;
constexpr double kGoalMb = 20;

// A figure of this process from /proc/self/status, in kB.
long statusKb(const char* field)
{
    long kb = -1;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, std::strlen(field)) == 0)
                kb = std::atol(line + std::strlen(field));
        std::fclose(f);
    }
    return kb;
}

int look(const QString& book, const QString& file)
{
    const photo::FileIdentity identity = photo::fileIdentity(file);
    const long before = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    photo::keepVerdictsIn(book);
    static constexpr photo::KeptVerdicts kFileVerdicts('f');
    const bool found = kFileVerdicts.find(identity).has_value();
    const double ms = timer.nsecsElapsed() / 1e6;
    const long peak = statusKb("VmHWM:");
    photo::keepVerdictsIn({});
    std::printf("%.3f %ld %d\n", ms, peak - before, found ? 1 : 0);
    return 0;
}

QByteArray identityKey(const photo::FileIdentity& id)
{
    return QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode) + ' ' +
           QByteArray::number(id.size) + ' ' + QByteArray::number(id.modifiedNs) + ' ' +
           QByteArray::number(id.changedNs);
}

struct Figures {
    double ms = -1;
    double mb = -1;
    bool found = false;
};

Figures lookInAProcess(const QString& book, const QString& file)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--look"), book, file});
    if (!child.waitForFinished(120000)) return {};
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 3) return {};
    return {parts[0].toDouble(), parts[1].toDouble() / 1024, parts[2] == "1"};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"--look") return look(args[2], args[3]);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("photo.jpg"));
    QFile made(file);
    if (!made.open(QIODevice::WriteOnly) || made.write("a photograph's bytes") < 0) return 1;
    made.close();
    const photo::FileIdentity id = photo::fileIdentity(file);

    // Identities as a camera card's files give them: one device, inodes and
    // sizes of millions, times in nanoseconds of this decade.
    QByteArray lines;
    lines.reserve(qsizetype(kVerdicts) * 2 * 80);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kVerdicts - 1; ++i) {
            const qint64 ns = 1735200000000000000LL + qint64(i) * 1000003;
            lines += "v2 f 66306 " + QByteArray::number(13631489 + i) + ' ' +
                     QByteArray::number(8123456 + i * 7) + ' ' + QByteArray::number(ns) + ' ' +
                     QByteArray::number(ns + 17) +
                     (i % 50 == 0 ? " its%20picture%20data%20cannot%20be%20decoded\n" : " -\n");
        }
    lines += "v2 f " + identityKey(id) + " -\n";
    const QString full = folder.filePath(QStringLiteral("full.txt"));
    const QString empty = folder.filePath(QStringLiteral("empty.txt"));
    QFile fullFile(full), emptyFile(empty);
    if (!fullFile.open(QIODevice::WriteOnly) || fullFile.write(lines) != lines.size() ||
        !emptyFile.open(QIODevice::WriteOnly))
        return 1;
    fullFile.close();
    emptyFile.close();
    const qsizetype lineCount = lines.count('\n');
    // A book this size is never written anew by a look: each run reads the same.
    std::vector<double> fullMs, emptyMs, fullMb, emptyMb;
    bool allFound = true;
    for (int run = 0; run < kRuns; ++run) {
        const Figures f = lookInAProcess(full, file);
        const Figures e = lookInAProcess(empty, file);
        if (f.ms < 0 || e.ms < 0) return 1;
        allFound = allFound && f.found;
        fullMs.push_back(f.ms);
        emptyMs.push_back(e.ms);
        fullMb.push_back(f.mb);
        emptyMb.push_back(e.mb);
    }
    const double ms = median(fullMs), anchorMs = median(emptyMs);
    const double mb = median(fullMb), anchorMb = median(emptyMb);
    std::printf("load %s\n", loadAverage().c_str());
    if (QFile(full).size() != lines.size()) std::printf("the book was written anew\n");
    std::printf("first look, book of %lld lines (%d verdicts, %.1f MB): %.1f ms, %.1f MB gained\n",
                static_cast<long long>(lineCount), kVerdicts, lines.size() / 1048576.0, ms, mb);
    std::printf("first look, empty book (anchor):                     %.1f ms, %.1f MB gained\n",
                anchorMs, anchorMb);
    std::printf("first look %.1f ms (goal <= %.0f) %s, %.1f ms above the empty book; %.1f MB "
                "above it (goal <= %.0f) %s; the file %s\n",
                ms, kGoalMs, ms <= kGoalMs ? "met" : "MISSED", ms - anchorMs, mb - anchorMb,
                kGoalMb, mb - anchorMb <= kGoalMb ? "met" : "MISSED",
                allFound ? "found every time" : "NOT FOUND");
    return 0;
}
