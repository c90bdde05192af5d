#pragma once

#include "savenew.h"

#include <QFile>
#include <QIODevice>
#include <QString>

namespace brevo
{

// A file written under a temporary name beside its path and given that name
// only when every byte is on the disk; it never replaces a file. Whatever is
// not committed is removed when the object goes. The temporary name is
// saveNew's, held and noted the same way, and what a killed write left in the
// folder is removed when the next file is opened there or at the next start.
class NewFile
{
  public:
    explicit NewFile(const QString& path);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool open();
    // Takes each write whole or fails it, and every write after the first
    // failure: writers that ignore a short write (Qt's PDF engine) would
    // otherwise leave a truncated file that looks finished.
    QIODevice& device() { return m_sink; }
    // Writes whole at the end, also after a writer closed the device.
    bool append(const QByteArray& bytes);
    qint64 written() const { return m_sink.written; }
    bool failed() const { return m_sink.failed || !m_error.isEmpty(); }
    // What was written so far, from offset; empty when it cannot be read.
    QByteArray readBack(qint64 offset, qint64 length);
    // Writes out, checks that the disk holds every byte, and gives the file its
    // name unless a file took it meanwhile.
    bool commit();
    // The system's reason for the first failure.
    QString errorString() const { return m_sink.failed ? m_sink.reason : m_error; }

  private:
    class Sink : public QIODevice
    {
      public:
        explicit Sink(QFileDevice& file) : m_file(file) {}
        bool isSequential() const override { return true; }
        qint64 written = 0;
        bool failed = false;
        QString reason;

      protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 length) override;

      private:
        QFileDevice& m_file;
    };

    bool fail(const QString& reason);

    QString m_path;
    files::HeldSave m_held;
    QFile m_temp;
    Sink m_sink{m_temp};
    QString m_error;
};

} // namespace brevo
