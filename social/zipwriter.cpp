/*
 * Writes a ZIP archive whose entries are stored without compression. The calls run open, add for
 * each entry, then finish or abandon, after which open is needed again. Each add appends a header
 * and the data at once and remembers the checksum, size and offset, from which finish builds the
 * directory at the end. The bytes go through a QSaveFile, so nothing appears at the target path
 * until finish commits it.
 */
#include "detail/zipwriter.h"

#include "filewrites.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace brevo
{

namespace
{

// Stays below 65535, the most that the 16-bit entry counts at the end of the archive can hold.
constexpr int kMaxEntries = 65000;
// Every offset must fit the 32-bit fields of a ZIP without Zip64.
constexpr qint64 kMaxArchive = 0xEFFFFFFF;
constexpr qint64 kMaxNameBytes = 0xFFFF;
constexpr quint16 kVersion = 20;
// Flag bit 11 marks the names as UTF-8, which is how add encodes them.
constexpr quint16 kUtf8Names = 0x0800;

// Low byte first, as ZIP requires: 0x4B50 becomes the bytes 50 4B. Bits above the sixteenth are
// dropped, so callers must check the range.
void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

const std::array<quint32, 256>& crcTable()
{
    // Built once, on first use; each value is the effect of shifting one byte through the
    // checksum's eight steps, which spares crc32 those steps for every byte.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// A control character, a NUL above all, would cut or garble the name an
// unpacking program sees.
bool validName(const QString& name)
{
    // Two dots are refused anywhere, so "a..b" fails as well as "../a".
    return !name.isEmpty() && !name.startsWith(QLatin1Char('/')) &&
           !name.contains(QLatin1String("..")) &&
           std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

ZipWriter::ZipWriter() : m_clock([] { return QDateTime::currentDateTimeUtc(); }) {}

ZipWriter::~ZipWriter()
{
    abandon();
}

void ZipWriter::setClock(Clock clock)
{
    // add calls the clock without testing it, so it must not be an empty function.
    m_clock = std::move(clock);
}

quint32 ZipWriter::crc32(const QByteArray& data)
{
    const auto& table = crcTable();
    // Starts from all ones and inverts at the end, as the ZIP checksum demands. Empty data gives
    // 0, and "123456789" gives 0xCBF43926.
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

Status ZipWriter::open(const QString& path)
{
    // An archive still open is dropped first, even if the new one then cannot be opened.
    abandon();
    const QString name = QFileInfo(path).fileName();
    // A QSaveFile would replace an existing file on commit, so the name is refused at the start.
    if (QFileInfo::exists(path))
        return Status::failure(QStringLiteral("%1 already exists.").arg(name));
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly))
        return Status::failure(
            QStringLiteral("Cannot write %1: %2.").arg(name, file->errorString()));
    m_file = std::move(file);
    m_entries.clear();
    m_names.clear();
    m_written = 0;
    return Status::success();
}

Status ZipWriter::add(const QString& name, const QByteArray& data)
{
    // All refusals come before the first byte is written, so a refused entry leaves the archive
    // intact and others may follow. After a failed write the file may hold part of an entry, and
    // the caller should abandon it.
    if (!m_file) return Status::failure(QStringLiteral("The archive is not open."));
    const QByteArray utf8 = name.toUtf8();
    // A longer name would wrap its 16-bit length field and corrupt the archive.
    if (!validName(name) || utf8.size() > kMaxNameBytes)
        return Status::failure(
            QStringLiteral("\"%1\" is not a valid name inside an archive.").arg(name));
    // Unpacking would keep only one of two entries of one name.
    if (m_names.contains(utf8))
        return Status::failure(
            QStringLiteral("The archive already holds an entry named \"%1\".").arg(name));
    if (m_entries.size() >= kMaxEntries || data.size() >= qint64(0xFFFFFFFF) ||
        m_written + data.size() > kMaxArchive)
        return Status::failure(QStringLiteral("The archive would be too large."));

    Entry e;
    e.name = utf8;
    e.crc = crc32(data);
    e.size = quint32(data.size());
    // Taken before the header is written, because the directory must point at the header and not
    // at the data.
    e.offset = quint32(m_written);
    const QDateTime now = m_clock().toUTC();
    const QDate day = now.date();
    const QTime time = now.time();
    // Seconds have five bits and are stored halved: 13:45:31 becomes 26624 + 1440 + 15 = 28079 and
    // reads back as 13:45:30.
    e.time = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    // The year has seven bits counted from 1980, hence the clamp to 2107. 15 March 2024 becomes
    // 22528 + 96 + 15 = 22639.
    e.date = quint16(((std::clamp(day.year(), 1980, 2107) - 1980) << 9) | (day.month() << 5) |
                     day.day());

    QByteArray header;
    header.reserve(30 + utf8.size());
    put32(header, 0x04034B50);
    put16(header, kVersion);
    put16(header, kUtf8Names);
    put16(header, 0); // stored
    put16(header, e.time);
    put16(header, e.date);
    put32(header, e.crc);
    // Compressed and full size are the same, since the data is stored as it is.
    put32(header, e.size);
    put32(header, e.size);
    put16(header, quint32(utf8.size()));
    put16(header, 0);
    header += utf8;
    if (!writeFully(*m_file, header) || !writeFully(*m_file, data))
        return Status::failure(
            QStringLiteral("Writing the archive failed: %1.").arg(m_file->errorString()));
    m_written += header.size() + data.size();
    m_entries.append(e);
    m_names.insert(utf8);
    return Status::success();
}

Status ZipWriter::finish()
{
    if (!m_file) return Status::failure(QStringLiteral("The archive is not open."));
    QByteArray directory;
    for (const Entry& e : m_entries) {
        put32(directory, 0x02014B50);
        put16(directory, kVersion); // made by: MS-DOS attributes, format 2.0
        put16(directory, kVersion);
        put16(directory, kUtf8Names);
        put16(directory, 0);
        put16(directory, e.time);
        put16(directory, e.date);
        put32(directory, e.crc);
        put32(directory, e.size);
        put32(directory, e.size);
        put16(directory, quint32(e.name.size()));
        put16(directory, 0); // extra field
        put16(directory, 0); // comment
        put16(directory, 0); // disk number
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, e.offset);
        directory += e.name;
    }
    // The directory begins right after the last entry, so m_written is its offset. One entry
    // "a.jpg" of 100 bytes puts it at 30 + 5 + 100 = 135, with a length of 46 + 5 = 51.
    QByteArray end;
    put32(end, 0x06054B50);
    put16(end, 0);
    put16(end, 0);
    put16(end, quint32(m_entries.size()) & 0xFFFF);
    put16(end, quint32(m_entries.size()) & 0xFFFF);
    put32(end, quint32(directory.size()));
    put32(end, quint32(m_written));
    put16(end, 0);

    // Moved out of the member first, so the writer counts as closed however the rest turns out.
    const std::unique_ptr<QSaveFile> file = std::move(m_file);
    if (!writeFully(*file, directory) || !writeFully(*file, end) || !flushFully(*file)) {
        // Read before cancelWriting, which may put its own text in place of the reason.
        const QString reason = file->errorString();
        file->cancelWriting();
        return Status::failure(QStringLiteral("Writing the archive failed: %1.").arg(reason));
    }
    const bool committed = file->commit();
    if (!committed)
        return Status::failure(
            QStringLiteral("Writing the archive failed: %1.").arg(file->errorString()));
    return Status::success();
}

void ZipWriter::abandon()
{
    if (!m_file) return;
    m_file->cancelWriting();
    m_file.reset();
}

} // namespace brevo
