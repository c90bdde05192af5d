#include "filewrites.h"

#include <QFileDevice>

namespace brevo
{

bool writeFully(QFileDevice& file, const QByteArray& data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool flushFully(QFileDevice& file)
{
    qint64 left = file.bytesToWrite();
    while (!file.flush()) {
        const qint64 now = file.bytesToWrite();
        if (now >= left) return false;
        left = now;
    }
    return true;
}

} // namespace brevo
