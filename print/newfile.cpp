#include "detail/newfile.h"

#include "filenames.h"
#include "filewrites.h"

#include <QDir>
#include <QFileInfo>

namespace brevo
{

qint64 NewFile::Sink::writeData(const char* data, qint64 length)
{
    if (failed) return -1;
    if (!writeFully(m_file, QByteArray::fromRawData(data, length))) {
        failed = true;
        reason = m_file.errorString();
        return -1;
    }
    written += length;
    return length;
}

NewFile::NewFile(const QString& path)
    : m_path(path),
      // Hidden and in the same folder, so that the final rename stays on one disk;
      // no longer than the folder allows, so that every name that fits is written.
      m_temp(QFileInfo(path).dir().filePath(
          files::temporaryBeside(QFileInfo(path).absolutePath(), QFileInfo(path).fileName(),
                                 QStringLiteral("."), QStringLiteral(".XXXXXX"))))
{
}

NewFile::~NewFile() = default;

bool NewFile::open()
{
    if (QFileInfo::exists(m_path)) return fail(QStringLiteral("the file already exists"));
    if (!m_temp.open()) return fail(m_temp.errorString());
    m_sink.open(QIODevice::WriteOnly);
    return true;
}

bool NewFile::append(const QByteArray& bytes)
{
    if (!m_sink.isOpen()) m_sink.open(QIODevice::WriteOnly);
    return m_sink.write(bytes) == bytes.size();
}

QByteArray NewFile::readBack(qint64 offset, qint64 length)
{
    if (failed()) return {};
    if (!flushFully(m_temp)) {
        fail(m_temp.errorString());
        return {};
    }
    const qint64 end = m_temp.pos();
    QByteArray bytes;
    if (m_temp.seek(offset)) bytes = m_temp.read(length);
    if (!m_temp.seek(end)) {
        fail(m_temp.errorString());
        return {};
    }
    return bytes;
}

bool NewFile::commit()
{
    if (failed()) return false;
    if (!flushFully(m_temp)) return fail(m_temp.errorString());
    // A disk can take a write and still not keep it all.
    if (m_temp.size() != m_sink.written)
        return fail(QStringLiteral("only %1 of %2 bytes reached the disk")
                        .arg(QString::number(m_temp.size()), QString::number(m_sink.written)));
    // Readable as any new file, not only by its owner as a temporary file is.
    m_temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                          QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // QTemporaryFile::rename never replaces a file and never falls back to a
    // copy, unlike QSaveFile's commit and QFile::rename. A temporary file not
    // renamed goes with this object; a renamed one is the export's and stays.
    if (!m_temp.rename(m_path)) return fail(m_temp.errorString());
    m_temp.setAutoRemove(false);
    return true;
}

bool NewFile::fail(const QString& reason)
{
    if (m_error.isEmpty()) m_error = reason;
    return false;
}

} // namespace brevo
