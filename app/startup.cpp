#include "startup.h"

#include <cstdio>

namespace brevo::startup
{

int splashMilliseconds(const QByteArray& value)
{
    bool ok = false;
    const int ms = value.trimmed().toInt(&ok);
    return ok && ms >= kShortestSplashMs ? ms : kDefaultSplashMs;
}

QString projectArgument(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments.at(1).startsWith(QLatin1Char('-'))) return {};
    return arguments.at(1);
}

void Timing::line(const char* label)
{
    if (!m_enabled || m_written.contains(QByteArray(label))) return;
    m_written.append(QByteArray(label));
    std::fprintf(stderr, "[start-up] %6lld ms  %s\n", static_cast<long long>(m_clock.elapsed()),
                 label);
    std::fflush(stderr);
}

} // namespace brevo::startup
