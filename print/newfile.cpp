#include "detail/newfile.h"

#include "filewrites.h"
#include "savenew.h"

#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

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

NewFile::NewFile(const QString& path) : m_path(path) {}

NewFile::~NewFile()
{
    m_temp.close();
    if (!m_held.path().isEmpty()) QFile::remove(m_held.path());
}

bool NewFile::open()
{
    if (QFileInfo::exists(m_path)) return fail(QStringLiteral("the file already exists"));
    files::removeLeftoverSaves(QFileInfo(m_path).absolutePath());
    // Hidden and in the same folder, so that the final rename stays on one disk;
    // no longer than the folder allows, so that every name that fits is written.
    if (const int error = m_held.create(m_path)) return fail(qt_error_string(error));
    m_temp.setFileName(m_held.path());
    if (!m_temp.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return fail(m_temp.errorString());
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
    if (::fsync(m_temp.handle()) != 0) return fail(qt_error_string(errno));
    // Closed before it takes its name: nothing is written under the final name.
    m_temp.close();
    if (m_temp.error() != QFileDevice::NoError) return fail(m_temp.errorString());
    // Never replaces a file and never falls back to a copy, unlike QSaveFile's
    // commit and QFile::rename. The temporary file is gone either way, and
    // held until then.
    const int error = files::takeName(m_held.path(), m_path);
    m_held.close();
    if (error != 0) return fail(qt_error_string(error));
    return true;
}

bool NewFile::fail(const QString& reason)
{
    if (m_error.isEmpty()) m_error = reason;
    return false;
}

} // namespace brevo
