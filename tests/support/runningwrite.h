#pragma once

#include "filewrites.h"
#include "testsupport.h"

#include <QFile>
#include <QString>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brevo::test
{

// Holds the advisory lock on a file from another process, as another copy of
// the program writing that file does, until the object goes.
class HeldElsewhere
{
  public:
    explicit HeldElsewhere(const QString& path)
    {
        int ready[2];
        int done[2];
        if (::pipe(ready) != 0) return;
        if (::pipe(done) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        const QByteArray name = QFile::encodeName(path);
        m_child = ::fork();
        if (m_child == 0) {
            // Only system calls in the child of a process with threads. The
            // parent's ends go, so that its closing ends the wait.
            ::close(ready[0]);
            ::close(done[1]);
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (::write(ready[1], &c, 1) == 1) (void)::read(done[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        char c = 'n';
        m_held = m_child > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
        m_release = done[1];
    }
    ~HeldElsewhere()
    {
        if (m_release >= 0) ::close(m_release);
        if (m_child > 0) ::waitpid(m_child, nullptr, 0);
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

    bool held() const { return m_held; }

  private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_held = false;
};

// The temporary file of a write: left by one that was killed when held by
// "nobody", or still running and held by "this process" (as files::HeldTemporary
// holds it) or by "another process" (as another copy of the program does).
class RunningWrite
{
  public:
    RunningWrite(const QString& holder, const QString& path)
    {
        if (holder == QLatin1String("this process")) {
            m_ready = m_here.create([&]() { return path; }) == 0;
            m_held = m_ready;
            return;
        }
        m_ready = writeFile(path, "half written");
        if (holder != QLatin1String("another process")) return;
        m_elsewhere = std::make_unique<HeldElsewhere>(path);
        m_held = m_ready = m_ready && m_elsewhere->held();
    }

    bool ready() const { return m_ready; }
    bool held() const { return m_held; }

  private:
    files::HeldTemporary m_here;
    std::unique_ptr<HeldElsewhere> m_elsewhere;
    bool m_ready = false;
    bool m_held = false;
};

} // namespace brevo::test
