#pragma once

#include "foundation.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QSaveFile;

namespace brevo
{

// Packs in-memory files into one ZIP archive of stored entries (UTF-8 names, no
// Zip64). Nothing appears at the path until finish() succeeds. One thread at a time.
class ZipWriter
{
  public:
    using Clock = std::function<QDateTime()>; // UTC time stamped on each entry

    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Never replaces a file; an archive still open is abandoned first.
    Status open(const QString& path);
    Status add(const QString& name, const QByteArray& data);
    Status finish();
    void abandon();

    void setClock(Clock clock);
    static quint32 crc32(const QByteArray& data);

  private:
    struct Entry {
        QByteArray name; // UTF-8
        quint32 crc = 0;
        quint32 size = 0;
        quint32 offset = 0;
        quint16 time = 0;
        quint16 date = 0;
    };

    std::unique_ptr<QSaveFile> m_file;
    QList<Entry> m_entries;
    QSet<QByteArray> m_names; // of m_entries, which may not repeat one
    qint64 m_written = 0;
    Clock m_clock;
};

} // namespace brevo
