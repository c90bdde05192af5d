#include "foundation.h"
#include "freedmemory.h"

#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gnu/libc-version.h>
#include <malloc.h>
#include <unistd.h>

namespace brevo::memory {

namespace {
std::atomic<quint64> g_override{0};

// A numeric cgroup v2 limit ("max" means none).
quint64 cgroupLimit()
{
    QFile f(QStringLiteral("/sys/fs/cgroup/memory.max"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const quint64 v = f.readAll().trimmed().toULongLong(&ok);
    return ok ? v : 0;
}
constexpr char kHugePages[] = "glibc.malloc.hugetlb=1";
// What GLIBC_TUNABLES held before the restart.
constexpr char kBefore[] = "BREVO_TUNABLES_BEFORE";

// Whether malloc's large blocks would gain from the tunable: the kernel gives
// huge pages on request only ("always" gives them anyway, "never" not at all)
// and the C library knows the tunable (glibc 2.35 on).
bool hugePagesOnRequest()
{
    int major = 0, minor = 0;
    if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2 ||
        major * 1000 + minor < 2035)
        return false;
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("[madvise]");
}
// GLIBC_TUNABLES as it was before the restart.
void putBack(const QByteArray& before)
{
    ::unsetenv(kBefore);
    if (before.isEmpty())
        ::unsetenv("GLIBC_TUNABLES");
    else
        ::setenv("GLIBC_TUNABLES", before.constData(), 1);
}
} // namespace

QByteArray withHugePages(const QByteArray& tunables)
{
    if (tunables.contains("glibc.malloc.hugetlb=")) return {};
    return tunables.isEmpty() ? QByteArray(kHugePages) : tunables + ':' + kHugePages;
}

bool restartWithHugePages(char** argv)
{
    // Started again: the user's own tunables go back, so that the programs
    // this one opens (a browser, the file manager) run as they would.
    if (qEnvironmentVariableIsSet(kBefore)) {
        putBack(qgetenv(kBefore));
        return true;
    }
    const QByteArray before = qgetenv("GLIBC_TUNABLES");
    const QByteArray tunables = withHugePages(before);
    if (tunables.isEmpty() || !hugePagesOnRequest()) return false;
    // The file itself rather than /proc/self/exe, so that the process keeps
    // its name.
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    ::setenv(kBefore, before.constData(), 1);
    ::setenv("GLIBC_TUNABLES", tunables.constData(), 1);
    ::execv(path, argv);
    // Not restarted: carry on as started.
    putBack(before);
    return false;
}

void setPhysicalOverride(quint64 bytes)
{
    g_override.store(bytes);
}

quint64 physical()
{
    if (const quint64 o = g_override.load())
        return o;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    quint64 total = (pages > 0 && pageSize > 0) ? quint64(pages) * quint64(pageSize) : 0;
    const quint64 limit = cgroupLimit();
    if (limit > 0 && (total == 0 || limit < total))
        total = limit;
    return total;
}

QString describe(quint64 bytes)
{
    const double g = double(bytes) / double(1ull << 30);
    if (g >= 1.0)
        return QStringLiteral("%1 GB").arg(g, 0, 'f', g < 10.0 ? 1 : 0);
    return QStringLiteral("%1 MB").arg(double(bytes) / double(1ull << 20), 0, 'f', 0);
}

QString refusal(quint64 needed, const QString& what, double share)
{
    const quint64 total = physical();
    if (total == 0)
        return {};
    if (share * double(total) >= double(needed))
        return {};
    return QStringLiteral("%1 would need about %2 of memory, and this computer has %3. Lower the "
                          "resolution (dpi), choose a smaller sheet, or export on a computer with "
                          "more memory.")
        .arg(what, describe(needed), describe(total));
}

void giveBack()
{
    malloc_trim(0);
}

} // namespace brevo::memory
