/*
 * Checks the PDF writer, both as bytes in memory and as files on disk, and the clearing away of
 * temporary files that a killed write leaves behind. The tests of bytes pass a fixed clock to
 * pdfwriter::document() and compare exact text and offsets; others call pdfwriter::write() and let
 * pdfinfo, qpdf and pdfimages read the result back. Failures are provoked by an existing target, a
 * file size limit, a parent that is not a folder, and a child process killed in mid-write. Several
 * tests share one temporary folder and have to leave it empty for those that follow.
 */
#include "detail/newfile.h"
#include "detail/pdfwriter.h"
#include "filesizelimit.h"
#include "runningwrite.h"
#include "savenew.h"
#include "skips.h"
#include "startsprograms.h"
#include "testsupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <memory>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace brevo;

namespace
{

// The default size of 16 by 8 matches the pixel size page() declares, so a caller that asks for
// another size must also correct the PdfPage it goes into.
QByteArray jpegOf(const QColor& color, int width = 16, int height = 8)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Sizes and the trim rectangle are in millimetres, and the last rectangle, the bleed, covers the
// whole page. The pixel size is fixed at 16 by 8 whatever the picture is, because the bytes are
// not looked into here.
PdfPage page(double w, double h, const QRectF& trim, const QByteArray& jpeg = jpegOf(Qt::red))
{
    return {jpeg, 16, 8, w, h, trim, QRectF(0, 0, w, h)};
}

// Fixed, and in UTC, so that the creation date always comes out as D:20240506070809Z and whole
// documents can be compared.
const QDateTime kClock(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);

// Runs a poppler or qpdf tool and gives its standard output; empty when it failed.
QByteArray tool(const QString& name, const QStringList& arguments)
{
    const QString exe = QStandardPaths::findExecutable(name);
    if (exe.isEmpty()) qWarning("%s is not installed", qPrintable(name));
    QProcess p;
    p.start(exe, arguments);
    // A program that was not found never starts, so waitForFinished() returns false and the caller
    // gets an empty result, the same as after a timeout, a crash or a nonzero exit code.
    if (!p.waitForFinished() || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return p.readAllStandardOutput();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparing it with expected bytes fails
    // without a separate check.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and a slot ending in _data fills the rows
// for the slot it is named after. A test that writes into m_dir removes its files again, since
// failedWritesLeaveNothing() expects to find none there.
class TstPdf : public QObject
{
    Q_OBJECT

    // Where the writes keep their notes.
    brevo::test::AppFoldersInTemporary m_appFolders;

  private slots:
    // A failure here makes Qt Test skip all the other tests, so they can use m_dir without
    // checking it again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void a4PageBoxesAndContent()
    {
        const QByteArray pdf =
            pdfwriter::document({page(210, 297, QRectF(0, 0, 210, 297))}, {}, kClock);
        QVERIFY(pdf.startsWith("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
        // Millimetres become points at 72 to the inch: 210 / 25.4 * 72 = 595.276 and 297 / 25.4 *
        // 72 = 841.89, with at most three decimals and no trailing zeros.
        QVERIFY(pdf.contains("/MediaBox [0 0 595.276 841.89] /CropBox [0 0 595.276 841.89]"));
        // The length of 38 counts the 37 characters from q to Q and the newline before endstream.
        // The matrix stretches the picture, one unit square in PDF, over the whole page.
        QVERIFY(pdf.contains("5 0 obj\n<< /Length 38 >>\nstream\nq 595.276 0 0 841.89 0 0 cm /Im0 "
                             "Do Q\nendstream\n"));
        QVERIFY(pdf.contains("/Title () /Creator (Brevolinta) /Producer (Brevolinta) "
                             "/CreationDate (D:20240506070809Z)"));
    }

    void trimBoxAgreesWithPdfinfo()
    {
        const QString path = m_dir.filePath(QStringLiteral("boxes.pdf"));
        const QList<PdfPage> pages{page(216, 303, QRectF(3, 3, 210, 297))};
        // PDF boxes give two corners, not a corner and a size. The trim starts 3 mm in, at 8.504
        // points, and ends at 3 + 210 = 213 mm and 3 + 297 = 300 mm, which are 603.78 and 850.394.
        QVERIFY(
            pdfwriter::document(pages, {}, kClock)
                .contains("/TrimBox [8.504 8.504 603.78 850.394] /BleedBox [0 0 612.283 858.898]"));
        // Placed after the check in memory, which needs no other program, and before the write, so
        // that a test ending here has put no file into m_dir.
        REQUIRE_STARTING_PROGRAMS();
        QVERIFY(pdfwriter::write(path, pages, QStringLiteral("Boxes")).ok);
        const QString info =
            QString::fromLatin1(tool(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), path}));
        // pdfinfo prints two decimals, so 850.394 is looked for as 850.39 and, below, 858.898 as
        // 858.90.
        QVERIFY2(info.contains(QRegularExpression(
                     QStringLiteral("TrimBox:\\s+8.50\\s+8.50\\s+603.78\\s+850.39"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(
                     QStringLiteral("MediaBox:\\s+0.00\\s+0.00\\s+612.28\\s+858.90"))),
                 qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("Title:           Boxes")));
        QVERIFY(QFile::remove(path));
    }

    void twoPagesCrossReference()
    {
        const QByteArray red = jpegOf(Qt::red);
        const QByteArray blue = jpegOf(Qt::blue, 24, 12);
        PdfPage second = page(100, 50, QRectF(0, 0, 100, 50), blue);
        // page() has declared 16 by 8 pixels, but the blue picture is 24 by 12.
        second.pixelWidth = 24;
        second.pixelHeight = 12;
        const QList<PdfPage> pages{page(210, 297, QRectF(0, 0, 210, 297), red), second};
        const QByteArray pdf = pdfwriter::document(pages, QStringLiteral("Two"), kClock);
        // Three objects come before the first page and each page takes three more, so the pages
        // are objects 4 and 7 and the last object is 9. Size is 10 because it also counts the free
        // object 0.
        QVERIFY(pdf.contains("<< /Type /Pages /Count 2 /Kids [4 0 R 7 0 R] >>"));
        QVERIFY(pdf.contains("trailer\n<< /Size 10 /Root 1 0 R /Info 3 0 R >>\nstartxref\n"));
        const qsizetype xref = pdf.lastIndexOf("xref\n0 10\n0000000000 65535 f \n");
        QVERIFY(xref > 0);
        // The number after startxref must be the byte offset of the table itself, or a reader
        // cannot find it.
        QVERIFY(pdf.endsWith("startxref\n" + QByteArray::number(xref) + "\n%%EOF\n"));
        // Skips the 5 bytes of "xref\n", the 5 of "0 10\n" and the 20 of the entry for object 0,
        // to reach the entry for object 1.
        const qsizetype first = xref + 30;
        for (int object = 1; object <= 9; ++object) {
            // Entries are exactly 20 bytes long, so a reader finds one by arithmetic: object 3 is
            // at first + 40. The first ten digits are the offset at which that object's "3 0 obj"
            // must begin.
            const QByteArray line = pdf.mid(first + 20 * (object - 1), 20);
            QVERIFY2(line.endsWith(" 00000 n \n"), line.constData());
            const qsizetype offset = line.left(10).toLongLong();
            QVERIFY2(pdf.mid(offset).startsWith(QByteArray::number(object) + " 0 obj\n"),
                     qPrintable(QString::number(object)));
        }
        // Nine entries of 20 bytes make 180, so the trailer must follow at once.
        QVERIFY(pdf.mid(first + 180).startsWith("trailer\n"));

        const QString path = m_dir.filePath(QStringLiteral("two.pdf"));
        REQUIRE_STARTING_PROGRAMS();
        QVERIFY(pdfwriter::write(path, pages, QStringLiteral("Two")).ok);
        // tool() returns nothing when qpdf exits with an error code, so any output at all means
        // the check passed.
        QVERIFY(!tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).isEmpty());
        // The pictures come back out byte for byte.
        const QString root = m_dir.filePath(QStringLiteral("img"));
        // With -j, pdfimages saves JPEG data as it is stored, under the root name and a running
        // number. It prints nothing on success, so the result is not looked at; the comparisons
        // below show whether it worked.
        tool(QStringLiteral("pdfimages"), {QStringLiteral("-j"), path, root});
        QCOMPARE(readAll(root + QStringLiteral("-000.jpg")), red);
        QCOMPARE(readAll(root + QStringLiteral("-001.jpg")), blue);
        // Clears away the PDF and both extracted pictures for the later tests that use m_dir.
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(f));
    }

    void titleEscaping_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << QStringLiteral("Summer 2024") << QByteArray("Summer 2024");
        // Parentheses delimit a PDF string and the backslash is its escape character, so each of
        // the three gets a backslash in front.
        QTest::newRow("parentheses") << QStringLiteral("A (b) c") << QByteArray("A \\(b\\) c");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QByteArray("a\\\\b");
        // The accented letter is within Latin-1 and still becomes a question mark, as does the tab
        // in the next row: one mark for each character replaced.
        QTest::newRow("accent") << QStringLiteral("Caf\u00E9") << QByteArray("Caf?");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QByteArray("a?b");
        // The escape takes exactly four hex digits, so the title is the euro sign followed by a
        // plain 5.
        QTest::newRow("beyond Latin-1") << QStringLiteral("\u20AC5") << QByteArray("?5");
        QTest::newRow("empty") << QString() << QByteArray();
    }

    void titleEscaping()
    {
        QFETCH(QString, title);
        QFETCH(QByteArray, written);
        const QByteArray pdf = pdfwriter::document({page(10, 10, {})}, title, kClock);
        // Matching on into /Creator pins down where the string closes, so extra characters after
        // the title would fail too.
        QVERIFY(pdf.contains("<< /Title (" + written + ") /Creator"));
    }

    void sameInputSameBytes()
    {
        const QList<PdfPage> pages{page(210, 297, QRectF(3, 3, 204, 291))};
        const QByteArray a = pdfwriter::document(pages, QStringLiteral("T"), kClock);
        QCOMPARE(pdfwriter::document(pages, QStringLiteral("T"), kClock), a);
        // One second more changes the creation date from 09Z to 10Z, which shows that the clock
        // passed in is really used.
        QVERIFY(pdfwriter::document(pages, QStringLiteral("T"), kClock.addSecs(1)) != a);
    }

    void refusals()
    {
        const QString path = m_dir.filePath(QStringLiteral("there.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
        f.close();
        // The path is already taken here as well, so this also fixes the order of the checks:
        // missing pages are reported before an existing file.
        QCOMPARE(pdfwriter::write(path, {}, {}).message,
                 QStringLiteral("There are no pages to write."));
        QCOMPARE(pdfwriter::write(path, {page(10, 10, {})}, {}).message,
                 QStringLiteral("there.pdf already exists."));
        // The refused write must not have emptied or replaced the file that was there.
        QCOMPARE(readAll(path), QByteArray("keep"));
        QVERIFY(QFile::remove(path));
    }

    // What an album or print export killed part-way left in its folder goes
    // with the next file written there; look-alikes stay, and so does the
    // temporary file of a write still running, here or in another process.
    void leftoversGoWithTheNextFileThere_data()
    {
        QTest::addColumn<QString>("holder");
        for (const char* holder : {"nobody", "this process", "another process"})
            QTest::newRow(holder) << QString::fromLatin1(holder);
    }
    void leftoversGoWithTheNextFileThere()
    {
        QFETCH(QString, holder);
        QTemporaryDir dir;
        const QString cut = files::temporaryPathFor(dir.filePath(QStringLiteral("Album.pdf")));
        QVERIFY(test::writeFile(cut, "half an album"));
        // Cuts off ".tmp" and takes the eight characters before it: ".Album.pdf.0123abcd.tmp"
        // would give "0123abcd".
        const QString mark = QFileInfo(cut).fileName().chopped(4).right(8);
        // Each name misses the pattern in one respect: no leading dot, a tilde after .tmp, or no
        // .tmp ending at all. The first two reuse the real mark, so the mark alone must not
        // condemn a file.
        QStringList kept = {QStringLiteral("Album.pdf.%1.tmp").arg(mark),
                            QStringLiteral(".Album.pdf.%1.tmp~").arg(mark),
                            QStringLiteral(".Album.pdf.XyZ123")};
        for (const QString& keep : std::as_const(kept))
            QVERIFY(test::writeFile(dir.filePath(keep), "someone else's"));
        const QString runningPath =
            files::temporaryPathFor(dir.filePath(QStringLiteral("Proof.pdf")));
        // Has to live until the folder is listed, since the temporary file is to count as in use
        // during the write below.
        const test::RunningWrite running(holder, runningPath);
        QVERIFY(running.ready());
        // A temporary file that nobody holds is left out of the list and so has to disappear along
        // with the Album one.
        if (running.held()) kept << QFileInfo(runningPath).fileName();
        // The target has another name than the leftover, so the clearing must go by folder and not
        // only by the file being written.
        QVERIFY(pdfwriter::write(dir.filePath(QStringLiteral("Album 2.pdf")), {page(10, 10, {})},
                                 QStringLiteral("Album"))
                    .ok);
        kept << QStringLiteral("Album 2.pdf");
        kept.sort();
        // Temporary names begin with a dot, and QDir leaves those out unless Hidden is given. Both
        // lists are sorted the same way because QCOMPARE also compares order.
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, kept);
    }

    // An album PDF or a photograph's 16-bit TIFF killed part-way leaves its
    // hidden temporary file; the next start takes it away wherever it lies,
    // and passes by a write still running.
    void aWriteKilledGoesAtTheNextStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("album PDF") << QStringLiteral("Album.pdf");
        QTest::newRow("16-bit TIFF") << QStringLiteral("IMG_0001.tif");
    }
    void aWriteKilledGoesAtTheNextStart()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The child gets a copy of everything, including dir, whose destructor would delete the
        // folder the parent still needs. It therefore ends by the signal or by _exit(), neither of
        // which runs destructors.
        const pid_t child = ::fork();
        if (child == 0) {
            // Killed with the file half written, as the photographer's kill -9 does.
            const auto killed = [](QIODevice& device) {
                // SIGKILL cannot be caught, so no cleanup runs and the temporary file stays. The
                // return after it is not reached and only gives the lambda its type.
                device.write("half of it");
                ::raise(SIGKILL);
                return QString();
            };
            // Takes the two ways of writing in turn: a PDF goes through NewFile, and the TIFF name
            // through saveNewWith(), which calls the lambda itself.
            if (name.endsWith(u".pdf")) {
                NewFile file(path);
                if (file.open()) killed(file.device());
            } else {
                (void)files::saveNewWith(path, killed);
            }
            ::_exit(1);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Tells the intended kill from a normal exit with 1, which would mean that the writing was
        // never reached.
        QVERIFY(WIFSIGNALED(status));
        const QStringList cut = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // Just one file, under the temporary name, shows that nothing had appeared under the final
        // name.
        QCOMPARE(cut.size(), 1);
        QVERIFY(cut.first().startsWith(u'.' + name + u'.') && cut.first().endsWith(u".tmp"));
        const QString look = dir.filePath(QStringLiteral(".Other.pdf.0123abcd.tmp~"));
        QVERIFY(test::writeFile(look, "someone else's"));
        // Kept open over the first clearing, so its file stands for a write in progress in this
        // same process.
        files::HeldSave running;
        QCOMPARE(running.create(dir.filePath(QStringLiteral("Proof.pdf"))), 0);

        // Is given no folder, so it has to find this one from what the killed child noted before
        // it died.
        files::removeLeftoverSavesNoted();
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QStringList kept{QFileInfo(look).fileName(), QFileInfo(running.path()).fileName()};
        kept.sort();
        QCOMPARE(left, kept);
        // Once its write has ended, nothing of it is left to take.
        const QString proof = running.path();
        running.close();
        // Succeeds only if close() left the file in place. The second clearing must then cope with
        // its being gone and still spare the look-alike.
        QVERIFY(QFile::remove(proof));
        files::removeLeftoverSavesNoted();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(look).fileName()});
    }

    void failedWritesLeaveNothing_data()
    {
        QTest::addColumn<int>("jpegBytes");
        // Both sizes exceed the limit of 600. The small document fits in the file's write buffer
        // and fails only when that is flushed, while the large one fails during the write itself.
        QTest::newRow("buffered, fails in commit") << 1000;
        QTest::newRow("direct, short write") << 200000;
    }

    void failedWritesLeaveNothing()
    {
        QFETCH(int, jpegBytes);
        const QString path = m_dir.filePath(QStringLiteral("limited.pdf"));
        const QString message = withFileSizeLimit(600, [&] {
            // The picture is just a run of the letter j, as the writer stores the bytes without
            // decoding them.
            return pdfwriter::write(path, {page(10, 10, {}, QByteArray(jpegBytes, 'j'))}, {})
                .message;
        });
        QVERIFY2(message.startsWith(QStringLiteral("Cannot write limited.pdf: ")),
                 qPrintable(message));
        // Messages name the file alone and must not show the folder it was meant for.
        QVERIFY(!message.contains(m_dir.path()));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
    }

    void openUnderAFileFails()
    {
        // A path below a plain file cannot be opened by any user, whereas a folder without write
        // permission would not stop root.
        const QString blocker = m_dir.filePath(QStringLiteral("plain"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const Status s =
            pdfwriter::write(blocker + QStringLiteral("/x.pdf"), {page(10, 10, {})}, {});
        QVERIFY2(s.message.startsWith(QStringLiteral("Cannot write x.pdf: ")),
                 qPrintable(s.message));
        QVERIFY(QFile::remove(blocker));
    }

  private:
    // Created with the test object and deleted with it, including anything a failed test left
    // inside.
    QTemporaryDir m_dir;
};

// Q_OBJECT is used in a source file here, so the moc output has to be included below, after the
// class is complete.
BREVO_TEST_GUILESS_MAIN(TstPdf)
#include "tst_pdf.moc"
