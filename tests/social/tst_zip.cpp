/*
 * Checks ZipWriter by writing small archives into a temporary folder and reading the bytes back at
 * fixed offsets of the ZIP format. Several tests follow one path: open, add, finish, then readAll
 * for the file and le for single header fields. Others look at what stays on disk after abandon, a
 * failed open, a failed write or destruction without finish. Qt Test calls init before each test
 * function and data row, so m_dir is a new folder every time, and a slot ending in _data fills the
 * table its partner fetches from.
 */
#include "detail/zipwriter.h"
#include "filesizelimit.h"
#include "skips.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimeZone>

#include <zlib.h>

#include <optional>

using namespace brevo;

namespace
{

// Reads an unsigned little-endian field. size is at most 4, since v holds 32 bits, and at + size
// must not pass the end of bytes.
quint32 le(const QByteArray& bytes, int at, int size)
{
    quint32 v = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one: 50 4B 05 06
    // gives 0x06054B50.
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(bytes[at + i]);
    return v;
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString invalidName(const QString& name)
{
    return QStringLiteral("\"%1\" is not a valid name inside an archive.").arg(name);
}

} // namespace

class TstZip : public QObject
{
    Q_OBJECT

  private slots:
    // A fresh folder per test, so that "nothing left" checks see only their own files.
    void init()
    {
        // Replacing the value destroys the previous QTemporaryDir, which removes its folder with
        // whatever a failed test left there.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }

    void emptyArchiveIsTheEndRecordAlone()
    {
        const QString path = m_dir->filePath(QStringLiteral("empty.zip"));
        ZipWriter zip;
        QVERIFY(zip.open(path).ok);
        QVERIFY(zip.finish().ok);
        const QByteArray bytes = readAll(path);
        // The end record takes 22 bytes without a comment. The zero fields below it are the entry
        // count, the directory's size and the directory's offset.
        QCOMPARE(bytes.size(), 22);
        QCOMPARE(le(bytes, 0, 4), 0x06054B50u);
        QCOMPARE(le(bytes, 8, 2), 0u);
        QCOMPARE(le(bytes, 12, 4), 0u);
        QCOMPARE(le(bytes, 16, 4), 0u);
    }

    void oneEntryLiesAtItsOffsets()
    {
        const QString path = m_dir->filePath(QStringLiteral("one.zip"));
        ZipWriter zip;
        QVERIFY(zip.open(path).ok);
        QVERIFY(zip.add(QStringLiteral("a.jpg"), "xyz").ok);
        QVERIFY(zip.finish().ok);
        const QByteArray bytes = readAll(path);
        // 30 bytes of local header, 5 of name and 3 of data put the directory at 38. Its one entry
        // takes 46 + 5 = 51 bytes, so the end record starts at 89, and its 22 bytes make 111.
        QCOMPARE(bytes.size(), 111);
        QCOMPARE(le(bytes, 0, 4), 0x04034B50u);
        // Flag bit 11 marks the name as UTF-8.
        QCOMPARE(le(bytes, 6, 2), 0x0800u);
        QCOMPARE(le(bytes, 14, 4), quint32(::crc32(0, reinterpret_cast<const Bytef*>("xyz"), 3)));
        QCOMPARE(bytes.mid(30, 5), QByteArray("a.jpg"));
        QCOMPARE(bytes.mid(35, 3), QByteArray("xyz"));
        QCOMPARE(le(bytes, 38, 4), 0x02014B50u);
        // A directory entry holds the offset of its local header at byte 42; the first entry's is
        // 0.
        QCOMPARE(le(bytes, 38 + 42, 4), 0u);
        QCOMPARE(le(bytes, 89, 4), 0x06054B50u);
        QCOMPARE(le(bytes, 89 + 10, 2), 1u);
        QCOMPARE(le(bytes, 89 + 12, 4), 51u);
        QCOMPARE(le(bytes, 89 + 16, 4), 38u);

        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        QVERIFY2(!unzip.isEmpty(), "unzip is not installed");
        QProcess check;
        check.start(unzip, {QStringLiteral("-t"), path});
        QVERIFY(check.waitForFinished());
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("absolute") << QStringLiteral("/x") << false;
        QTest::newRow("parent step") << QStringLiteral("a/../b") << false;
        QTest::newRow("dots inside a name") << QStringLiteral("a..b.jpg") << false;
        QTest::newRow("folder") << QStringLiteral("dir/a.jpg") << true;
        QTest::newRow("non-ascii") << QStringLiteral("F\u00E4hre \u00D7 2.jpg") << true;
        // The header has 16 bits for the name's length: 65,535 is the largest value, and 65,536
        // would be stored as 0.
        QTest::newRow("longest length field") << QString(65535, QLatin1Char('n')) << true;
        QTest::newRow("length field would wrap") << QString(65536, QLatin1Char('n')) << false;
        // 21,846 three-byte letters: 65,538 bytes in 21,846 UTF-16 code units.
        QTest::newRow("wraps in UTF-8 bytes") << QString(21846, QChar(0x20AC)) << false;
        // Unpacking programs read a name up to its first NUL.
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b.jpg") << false;
        QTest::newRow("line break") << QStringLiteral("a\nb.jpg") << false;
        QTest::newRow("escape") << QStringLiteral("a\x1b[1m.jpg") << false;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        const QString path = m_dir->filePath(QStringLiteral("names.zip"));
        ZipWriter zip;
        QVERIFY(zip.open(path).ok);
        const Status added = zip.add(name, "1");
        QCOMPARE(added.ok, accepted);
        if (!accepted) QCOMPARE(added.message, invalidName(name));
        // A refused name leaves the archive open and consistent.
        QVERIFY(zip.add(QStringLiteral("after.txt"), "2").ok);
        QVERIFY(zip.finish().ok);
        const QByteArray bytes = readAll(path);
        const QByteArray utf8 = name.toUtf8();
        if (accepted) {
            // The length counts UTF-8 bytes, not characters: "Fähre × 2.jpg" has 13 characters and
            // 15 bytes.
            QCOMPARE(le(bytes, 26, 2), quint32(utf8.size()));
            QCOMPARE(bytes.mid(30, utf8.size()), utf8);
        } else {
            // after.txt is the first entry here, so the refused call put nothing ahead of it.
            QCOMPARE(bytes.mid(30, 9), QByteArray("after.txt"));
        }
        QVERIFY(QFile::remove(path));
    }

    // Unpacking keeps one of two entries of one name: the second is refused.
    void anEntryNameIsTakenOnce()
    {
        const QString path = m_dir->filePath(QStringLiteral("twice.zip"));
        ZipWriter zip;
        QVERIFY(zip.open(path).ok);
        QVERIFY(zip.add(QStringLiteral("Trip-01.jpg"), "1").ok);
        const Status again = zip.add(QStringLiteral("Trip-01.jpg"), "2");
        QVERIFY(!again.ok);
        QCOMPARE(again.message,
                 QStringLiteral("The archive already holds an entry named \"Trip-01.jpg\"."));
        QVERIFY(zip.add(QStringLiteral("Trip-02.jpg"), "2").ok);
        QVERIFY(zip.finish().ok);
        const QByteArray bytes = readAll(path);
        // A second entry written in spite of the refusal would raise the count to 4.
        QCOMPARE(bytes.count("Trip-01.jpg"), 2); // its local header and its directory entry
        QVERIFY(QFile::remove(path));
    }

    void entryCountIsCapped()
    {
        ZipWriter zip;
        QVERIFY(zip.open(m_dir->filePath(QStringLiteral("many.zip"))).ok);
        // The names must differ, or add would refuse them as repeated before the cap is reached.
        // On failure the message is the number that was refused.
        for (int i = 1; i <= 65000; ++i)
            if (!zip.add(QString::number(i), {}).ok) QFAIL(qPrintable(QString::number(i)));
        // The cap of 65,000 stays below 65,535, the most the end record's 16-bit count can hold.
        QCOMPARE(zip.add(QStringLiteral("65001"), {}).message,
                 QStringLiteral("The archive would be too large."));
        zip.abandon();
    }

    void clockBecomesDosTime_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("halfSeconds");
        const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        // A DOS date keeps the year in 7 bits counted from 1980, so it ends at 1980 + 127 = 2107.
        // Years outside are moved to the nearer end, and the time of day is kept.
        QTest::newRow("before 1980") << utc(1975, 3, 4, 1, 2, 4) << 1980 << 1 << 2 << 2;
        QTest::newRow("after 2107") << utc(2200, 3, 4, 1, 2, 4) << 2107 << 1 << 2 << 2;
        // Seconds are stored in steps of two: 59 / 2 rounds down to 29.
        QTest::newRow("last second") << utc(2024, 12, 31, 23, 59, 59) << 2024 << 23 << 59 << 29;
        // Local time must not leak in: a zone east of UTC is stored as UTC.
        QTest::newRow("other zone")
            << QDateTime(QDate(2024, 6, 1), QTime(2, 0), QTimeZone(3600)) << 2024 << 1 << 0 << 0;
    }

    void clockBecomesDosTime()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, year);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, halfSeconds);
        const QString path = m_dir->filePath(QStringLiteral("clock.zip"));
        ZipWriter zip;
        zip.setClock([now] { return now; });
        QVERIFY(zip.open(path).ok);
        QVERIFY(zip.add(QStringLiteral("a"), "1").ok);
        QVERIFY(zip.finish().ok);
        const QByteArray bytes = readAll(path);
        const quint32 time = le(bytes, 10, 2);
        const quint32 date = le(bytes, 12, 2);
        // The hour lies in bits 11 to 15, the minute in bits 5 to 10 and the two-second steps in
        // bits 0 to 4. 23:59:59 is 47,104 + 1,888 + 29 = 49,021.
        QCOMPARE(int(time >> 11), hour);
        QCOMPARE(int((time >> 5) & 63), minute);
        QCOMPARE(int(time & 31), halfSeconds);
        QCOMPARE(int(date >> 9) + 1980, year);
        // Header, name and data take 30 + 1 + 1 = 32 bytes, so the directory entry starts at 32.
        // Its time and date are neighbours at byte 12; read as one little-endian number, the date
        // is the upper half.
        QCOMPARE(le(bytes, 32 + 12, 4), (date << 16) | time); // the central copy agrees
        QVERIFY(QFile::remove(path));
    }

    void crcMatchesZlib_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("check string") << QByteArray("123456789");
        QByteArray all;
        // The product reaches at most 69,999 × 7,919 = 554,322,081, which fits an int; the cast
        // then keeps the low eight bits.
        for (int i = 0; i < 70000; ++i)
            all.append(char(i * 7919 >> 3));
        QTest::newRow("every byte value") << all;
    }

    void crcMatchesZlib()
    {
        QFETCH(QByteArray, data);
        // With a null pointer zlib returns the start value of a checksum, which is also the result
        // for empty data.
        const uLong expected =
            ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.constData()),
                    uInt(data.size()));
        QCOMPARE(ZipWriter::crc32(data), quint32(expected));
    }

    void existingFileIsNeverReplaced()
    {
        const QString path = m_dir->filePath(QStringLiteral("kept.zip"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();
        ZipWriter zip;
        QCOMPARE(zip.open(path).message, QStringLiteral("kept.zip already exists."));
        // A failed open leaves no archive open, so add is refused too.
        QCOMPARE(zip.add(QStringLiteral("a"), "1").message,
                 QStringLiteral("The archive is not open."));
        QCOMPARE(readAll(path), QByteArray("precious"));
    }

    void unfinishedArchivesLeaveNothing()
    {
        const QString first = m_dir->filePath(QStringLiteral("first.zip"));
        const QString second = m_dir->filePath(QStringLiteral("second.zip"));
        {
            // One writer is opened three times and each archive is given up another way: by the
            // next open, by abandon and by going out of scope.
            ZipWriter zip;
            QVERIFY(zip.open(first).ok);
            QVERIFY(zip.add(QStringLiteral("a"), "1").ok);
            QVERIFY(zip.open(second).ok); // drops the first
            QVERIFY(zip.add(QStringLiteral("b"), "2").ok);
            zip.abandon();
            QCOMPARE(zip.finish().message, QStringLiteral("The archive is not open."));
            QVERIFY(zip.open(second).ok);
            QVERIFY(zip.add(QStringLiteral("c"), "3").ok);
        } // destroyed before finish
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(!QFileInfo::exists(second));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());

        ZipWriter zip;
        QVERIFY(zip.open(first).ok);
        QVERIFY(zip.finish().ok);
        QCOMPARE(zip.finish().message, QStringLiteral("The archive is not open."));
        QVERIFY(QFile::remove(first));
    }

    void openUnderAFileFails()
    {
        const QString blocker = m_dir->filePath(QStringLiteral("plain"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ZipWriter zip;
        // The parent of x.zip is a plain file, so nothing can be created under it. The message
        // names the file without its folder; the reason after the colon is not compared.
        const Status s = zip.open(blocker + QStringLiteral("/x.zip"));
        QVERIFY(!s.ok);
        QVERIFY2(s.message.startsWith(QStringLiteral("Cannot write x.zip: ")),
                 qPrintable(s.message));
        QVERIFY(QFile::remove(blocker));
    }

    // Writes past a file-size limit: a big entry fails in add (written directly),
    // small ones only when the buffered bytes reach the disk in finish.
    void failedWritesLeaveNothing_data()
    {
        QTest::addColumn<int>("entryBytes");
        QTest::addColumn<bool>("addFails");
        // One entry of 200,000 bytes passes the limit of 20,000 alone, while five of 5,000 pass it
        // only together.
        QTest::newRow("in add") << 200000 << true;
        QTest::newRow("in finish") << 5000 << false;
    }

    void failedWritesLeaveNothing()
    {
        QFETCH(int, entryBytes);
        QFETCH(bool, addFails);
        const QString path = m_dir->filePath(QStringLiteral("limited.zip"));
        // The lambda reports by string because QVERIFY's bare return does not fit a function that
        // returns a value. The writer lives inside it, so it is destroyed before the folder is
        // listed.
        const QString report = withFileSizeLimit(20000, [&] {
            ZipWriter zip;
            if (!zip.open(path).ok) return QStringLiteral("open failed");
            for (int i = 0; i < 5; ++i) {
                const Status s = zip.add(QStringLiteral("e%1").arg(i), QByteArray(entryBytes, 'x'));
                if (!s.ok) return QStringLiteral("add: ") + s.message;
            }
            return QStringLiteral("finish: ") + zip.finish().message;
        });
        // A finish that succeeded fails here as well, since its report would lack the error text.
        QVERIFY2(report.startsWith(addFails
                                       ? QStringLiteral("add: Writing the archive failed: ")
                                       : QStringLiteral("finish: Writing the archive failed: ")),
                 qPrintable(report));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    }

  private:
    std::optional<QTemporaryDir> m_dir;
};

// The moc output is included after this because a class with Q_OBJECT is defined in a source file,
// not in a header.
BREVO_TEST_GUILESS_MAIN(TstZip)
#include "tst_zip.moc"
