#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs work in a forked child whose files may not grow past limitBytes, so that
// writes fail even for root, which ignores permissions. SIGXFSZ is ignored, so a
// write past the limit returns short instead of ending the child. Returns what
// work returned, as the child's report; call it from a test without threads.
inline QString withFileSizeLimit(qint64 limitBytes, const std::function<QString()>& work)
{
    int fds[2];
    if (pipe(fds) != 0) return QStringLiteral("<no pipe>");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
        setrlimit(RLIMIT_FSIZE, &limit);
        const QByteArray report = work().toUtf8();
        qint64 done = 0;
        while (done < report.size()) {
            const ssize_t n =
                ::write(fds[1], report.constData() + done, size_t(report.size() - done));
            if (n <= 0) break;
            done += n;
        }
        _exit(0);
    }
    close(fds[1]);
    QByteArray report;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return QString::fromUtf8(report);
}

// The same in this process, for work that needs the process's threads (a fork
// keeps none of them): regular files may not grow past limitBytes until work
// returns. Other threads must not write files meanwhile.
inline QString withFileSizeLimitInProcess(qint64 limitBytes, const std::function<QString()>& work)
{
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit limit{rlim_t(limitBytes), before.rlim_max};
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    const QString report = work();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
    return report;
}
