#include "foundation.h"

#include <QFile>

#include <atomic>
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
} // namespace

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

} // namespace brevo::memory
