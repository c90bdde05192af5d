#include "filewrites.h"

#include <QFileDevice>

namespace brevo
{

bool writeFully(QFileDevice& file, const QByteArray& data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            // A buffered write that the disk took only in part fails without the
            // system's reason; writing out the rest gives it.
            if (file.bytesToWrite() > 0) flushFully(file);
            return false;
        }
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
