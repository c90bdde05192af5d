/*
 * Checks the built-in template library and the reading and writing of template files by comparing
 * results, messages and what is left on disk. The library tests all look at the one list that
 * templates::builtin() returns by reference. The file tests build JSON texts with the small
 * helpers, store them in a fresh temporary folder and pass the path to readFile(), which yields
 * templates or a message. The writing tests go the other way through writeFile() and read the
 * result back, or show that a taken name, an empty list or a locked folder leaves the disk as it
 * was.
 */
#include "builtintemplates.h"
#include "savenew.h"
#include "skips.h"
#include "templatefiles.h"
#include "templates.h"
#include "testsupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <latch>
#include <thread>

using namespace brevo;

// Lets the enum travel through a data table: addColumn() and QFETCH in neverReplacesOnCommit store
// and fetch it by its meta type.
Q_DECLARE_METATYPE(brevo::files::CommitBy)

namespace
{
// The id fills both places marked %1, so "a" gives the id "a" and the name "Pair a". It goes in
// unescaped and must hold no quote or backslash.
QByteArray templateJson(const QString& id)
{
    return QString(R"json({"format": "brevolinta.template", "version": 1, "id": "%1",
        "name": "Pair %1", "category": "Tests", "canvas": "spread",
        "blocks": [{"area": "left", "layout": "P"}, {"area": "right", "layout": "V(P,P)"}]})json")
        .arg(id)
        .toUtf8();
}

// A pack whose members are given as JSON texts, followed by its elements.
QByteArray pack(const QByteArray& members, const QList<QByteArray>& elements)
{
    // The members text is pasted right after the format, so it is either empty or starts with its
    // own comma, as in ", \"version\": 1". Elements are pasted as they are too, which lets a test
    // put in broken ones such as 7.
    QByteArray out = "{\"format\": \"brevolinta.templatepack\"" + members + ", \"templates\": [";
    for (qsizetype i = 0; i < elements.size(); ++i)
        out += (i ? "," : "") + elements[i];
    return out + "]}";
}

// The copies share one buffer through Qt's implicit sharing, so a list of 5,000 costs little until
// pack() joins it into one text.
QList<QByteArray> repeated(const QByteArray& element, int count)
{
    return QList<QByteArray>(count, element);
}

// The value is taken without a look at the status, so this relies on templateJson() giving a
// template that fromBytes() accepts for the id.
AlbumTemplate sample(const QString& id)
{
    return *AlbumTemplate::fromBytes(templateJson(id)).value;
}

// Replaces what the path held before, and counts a short write as a failure, so a test does not go
// on with half a file.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that is missing or cannot be opened gives the same empty array as an empty file, so a
// test that expects emptiness needs a second check.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A template of one spread-wide block with the given layout and slots.
QByteArray oneBlock(const QByteArray& layout, const QByteArray& free = "[]")
{
    // The layout lands between JSON quotes, while the slots are a whole JSON array. The name "Big"
    // matters because the expected messages begin with it.
    return R"({"format": "brevolinta.template", "version": 1, "name": "Big", "canvas": "spread",
        "blocks": [{"area": "spread", "layout": ")" +
           layout + R"("}], "slots": )" + free + "}";
}

// Cuts of twelve empty cells nested levels deep, the first cell a photo.
QByteArray emptyCells(int levels)
{
    // Each pass wraps twelve copies of the text so far in one cut, so the number of cells is 12 to
    // the power of levels: 12, 144, 1,728 and so on. No cut ever has more than twelve parts,
    // however deep the nesting gets.
    QByteArray cell = "_";
    for (int i = 0; i < levels; ++i)
        cell = "H(" + QList<QByteArray>(12, cell).join(',') + ")";
    // Only the first underscore becomes a photo; replacing by position and length leaves the other
    // cells empty.
    return cell.replace(cell.indexOf('_'), 1, "P");
}

// Makes a folder refuse new files, also for root (through the immutable flag).
bool lockFolder(const QString& folder, bool lock)
{
    ::chmod(QFile::encodeName(folder).constData(), lock ? 0555 : 0755);
    // Mode bits are enough to stop an ordinary user, but root passes over them and needs the flag
    // set below.
    if (::geteuid() != 0) return true;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    // The present flags are read first so that only the immutable bit changes and the folder's
    // others survive. If reading them fails, the second ioctl is not tried, as it would write
    // flags that were never read.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = lock ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration. Where a slot has a partner
// ending in _data, that one fills a table first and the test then runs once per row. A failed
// QVERIFY or QCOMPARE returns from its function at once, so clean-up that must happen has to come
// before the checks.
class TemplateFilesTest : public QObject
{
    Q_OBJECT

    // Where the writes keep their notes.
    brevo::test::AppFoldersInTemporary m_appFolders;

  private slots:
    // First, so that its calls are the process' first.
    void racingFirstCallsShareOneLibrary();
    void categoriesInOrder();
    void countsPerCategory_data();
    void countsPerCategory();
    void namesAndIds_data();
    void namesAndIds();
    void everyTemplateIsSound();
    void categoryRules();

    void reads_data();
    void reads();
    void refusesWhatIsNoFile_data();
    void refusesWhatIsNoFile();
    void refusesOversizedTemplatesEarly_data();
    void refusesOversizedTemplatesEarly();
    void writes_data();
    void writes();
    void refusesTakenPaths_data();
    void refusesTakenPaths();
    void refusesEmptyList();
    void reportsUnwritableFolder();
    void neverReplacesOnCommit_data();
    void neverReplacesOnCommit();
};

void TemplateFilesTest::racingFirstCallsShareOneLibrary()
{
    // The latch count must equal the number of threads: with fewer arrivals every thread would
    // wait forever.
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    const QList<AlbumTemplate>* seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // No thread passes before all eight have arrived, so the calls to builtin() fall as
            // close together as they can.
            start.arrive_and_wait();
            // Each thread writes its own element, so no lock is needed, and the joins below make
            // the writes visible before they are read.
            seen[i] = &templates::builtin();
        });
    for (std::thread& t : threads)
        t.join();
    // Comparing addresses rather than contents shows that the threads got the same object and not
    // equal copies.
    for (const auto* list : seen)
        QCOMPARE(list, &templates::builtin());
    // The total agrees with the table in countsPerCategory_data(): 50 + 102 + 388 + 76 + 78 + 274
    // + 80 + 53 + 26 + 7 + 78 = 1212. A template added to the library changes both places.
    QCOMPARE(templates::builtin().size(), 1212);
}

void TemplateFilesTest::categoriesInOrder()
{
    QCOMPARE(templates::builtinCategories(),
             QStringList({"Symmetric", "Hero", "Mixed", "Minimal", "Golden Ratio", "Mosaic",
                          "Editorial", "Panorama", "Full Bleed", "Title", "Single Page"}));
}

void TemplateFilesTest::countsPerCategory_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("count");
    const QList<std::pair<const char*, int>> counts = {
        {"Symmetric", 50},    {"Hero", 102},   {"Mixed", 388},     {"Minimal", 76},
        {"Golden Ratio", 78}, {"Mosaic", 274}, {"Editorial", 80},  {"Panorama", 53},
        {"Full Bleed", 26},   {"Title", 7},    {"Single Page", 78}};
    for (const auto& [category, count] : counts)
        QTest::newRow(category) << QString(category) << count;
}

void TemplateFilesTest::countsPerCategory()
{
    QFETCH(QString, category);
    QFETCH(int, count);
    int found = 0;
    // Index of the latest match, or -1 before the first one. A match at 10 followed by the next at
    // 12 fails, since 11 would belong to another category.
    int last = -1;
    const QList<AlbumTemplate>& library = templates::builtin();
    for (int i = 0; i < library.size(); ++i) {
        if (library[i].category != category) continue;
        // One category forms one run of the list.
        if (last >= 0) QCOMPARE(last, i - 1);
        last = i;
        ++found;
    }
    QCOMPARE(found, count);
}

// The rows pair ids with display names to pin how punctuation is treated: "Full · Two Columns" in
// Hero goes with "hero-full-two-columns", so neither the dot nor a comma leaves a trace in the id.
void TemplateFilesTest::namesAndIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << "builtin:symmetric-full-mirrored"
                           << "Symmetric"
                           << "Full, mirrored";
    QTest::newRow("last") << "builtin:single-page-names-and-photograph"
                          << "Single Page"
                          << "Names and Photograph";
    QTest::newRow("comma") << "builtin:golden-ratio-golden-rows-mirrored"
                           << "Golden Ratio"
                           << "Golden Rows, mirrored";
    QTest::newRow("middle dot") << "builtin:hero-full-two-columns"
                                << "Hero"
                                << "Full · Two Columns";
    QTest::newRow("comma in the name") << "builtin:panorama-hero-over-strip-column"
                                       << "Panorama"
                                       << "Hero over Strip, Column";
    QTest::newRow("typographic quotes") << "builtin:single-page-photograph-with-quote"
                                        << "Single Page"
                                        << "Photograph with Quote";
}

void TemplateFilesTest::namesAndIds()
{
    QFETCH(QString, id);
    QFETCH(QString, category);
    QFETCH(QString, name);
    const QList<AlbumTemplate>& library = templates::builtin();
    const auto it = std::find_if(library.begin(), library.end(),
                                 [&](const AlbumTemplate& t) { return t.id == id; });
    QVERIFY2(it != library.end(), qPrintable(id));
    QCOMPARE(it->category, category);
    QCOMPARE(it->name, name);
    // These two rows also pin the position: their templates must be the very first and the very
    // last of the list, not merely be in it.
    if (QTest::currentDataTag() == QLatin1String("first")) QCOMPARE(it, library.begin());
    if (QTest::currentDataTag() == QLatin1String("last")) QCOMPARE(it, library.end() - 1);
}

void TemplateFilesTest::everyTemplateIsSound()
{
    QSet<QString> ids, keys;
    for (const AlbumTemplate& t : templates::builtin()) {
        QVERIFY2(!ids.contains(t.id), qPrintable(t.id));
        ids.insert(t.id);
        // The prefix keeps spreads and single pages apart, so a page may share its geometry key
        // with a spread, but two templates of the same kind may not.
        const QString key = (t.spread ? "S|" : "P|") + templates::geometryKey(t);
        QVERIFY2(!keys.contains(key), qPrintable(t.id));
        keys.insert(key);
        QCOMPARE(t.author, QString("Brevolinta"));
        QVERIFY(t.builtin);
        QVERIFY(t.background.isEmpty());
        QCOMPARE(t.spread, t.category != QLatin1String("Single Page"));
        // No frame, text or rule covers another, and nothing runs past the bleed.
        const Album album = templates::referenceAlbum(t.spread);
        const Result<QList<AlbumLayer>> layers = templates::resolve(t, album, {});
        QVERIFY2(layers.ok(), qPrintable(t.id));
        // A hair of slack for the sums of the cells.
        const double reach = album.bleedMm + 1e-6;
        // The allowed area is the page, or two pages side by side for a spread, widened by the
        // bleed on all four sides.
        const QRectF canvas =
            QRectF(0, 0, (t.spread ? 2 : 1) * album.pageWidthMm, album.pageHeightMm)
                .adjusted(-reach, -reach, reach, reach);
        for (qsizetype i = 0; i < layers.value->size(); ++i) {
            const QRectF a = layers.value->at(i).rect;
            QVERIFY2(canvas.contains(a), qPrintable(t.id));
            // Starting at i + 1 meets each pair once and never compares a layer with itself.
            for (qsizetype j = i + 1; j < layers.value->size(); ++j) {
                // Rectangles that lie apart give an empty intersection with area 0. Neighbours
                // that share an edge may overlap by a rounding error: a sliver 1e-9 wide and 300
                // high has an area of 3e-7 and still passes.
                const QRectF overlap = a.intersected(layers.value->at(j).rect);
                QVERIFY2(overlap.width() * overlap.height() < 1e-6, qPrintable(t.id));
            }
        }
        // Writing, reading and writing again must give the same JSON, so a field that is written
        // but not read back, or is changed on the way, shows up here.
        const Result<AlbumTemplate> back = AlbumTemplate::fromJson(t.toJson());
        QVERIFY2(back.ok(), qPrintable(t.id + ": " + back.status.message));
        QCOMPARE(back.value->toJson(), t.toJson());
    }
}

void TemplateFilesTest::categoryRules()
{
    // Collected during the same pass that checks the rules, then used for the two lists of names
    // at the end. The category is part of the entry because a name such as "Full, mirrored" may be
    // right in one category and wrong in another.
    QSet<QString> names;
    for (const AlbumTemplate& t : templates::builtin()) {
        names.insert(t.category + '/' + t.name);
        if (t.category == QLatin1String("Minimal")) {
            QCOMPARE(t.blocks.size(), 1);
            QVERIFY2(t.photoCount() <= 4, qPrintable(t.name));
            QCOMPARE(t.margin, 20.0);
        }
        if (t.category == QLatin1String("Full Bleed")) {
            // The frames together reach the bleed edge all round.
            const Album album = templates::referenceAlbum(true);
            const Result<QList<AlbumLayer>> layers = templates::resolve(t, album, {});
            // Starts as a null rectangle, which united() ignores, so the origin does not count as
            // covered unless a layer reaches it.
            QRectF reached;
            for (const AlbumLayer& layer : *layers.value)
                reached = reached.united(layer.rect);
            const double b = album.bleedMm;
            // With a bleed of b the outer edges must lie at -b on the left and top, at two page
            // widths plus b on the right and at the page height plus b at the bottom. Only the
            // outline is measured, not gaps inside it.
            QVERIFY2(std::abs(reached.left() + b) < 1e-6 && std::abs(reached.top() + b) < 1e-6 &&
                         std::abs(reached.right() - 2 * album.pageWidthMm - b) < 1e-6 &&
                         std::abs(reached.bottom() - album.pageHeightMm - b) < 1e-6,
                     qPrintable(t.name));
        }
        if (t.category == QLatin1String("Mosaic")) {
            QCOMPARE(t.margin, 10.0);
            QCOMPARE(t.spacing, 3.0);
            QVERIFY2(t.photoCount() >= 8 && t.photoCount() <= 20, qPrintable(t.name));
        }
    }
    // The names contain a middle dot, so they are decoded as UTF-8 before the look-up.
    for (const char* present :
         {"Mosaic/Four Grid · Brick Four", "Mosaic/Four Grid · Large over Three",
          "Panorama/Wide Hero and Pair", "Panorama/Wide Hero and Pair, mirrored",
          "Golden Ratio/Golden Columns, mirrored"})
        QVERIFY2(names.contains(QString::fromUtf8(present)), present);
    for (const char* absent : {"Mosaic/Sixteen Grid · Eight Grid", "Panorama/Panorama, mirrored",
                               "Golden Ratio/Golden Columns · Golden Columns Reversed",
                               "Minimal/Blank · Five Rows", "Single Page/Full, mirrored"})
        QVERIFY2(!names.contains(QString::fromUtf8(absent)), absent);
}

void TemplateFilesTest::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // %1: the file name
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("problems");
    QTest::addColumn<QString>("name");

    const QByteArray good = templateJson("a");
    const QByteArray bad = R"({"version": 1, "name": "No format"})";
    // The limit itself is still allowed. The rows around it pad a good template with spaces, which
    // JSON permits after the object, so only the size can decide the outcome.
    const qsizetype limit = 8 * 1024 * 1024;
    QTest::newRow("template file") << good << "" << 1 << 0 << "";
    QTest::newRow("exactly 8 MiB")
        << good + QByteArray(limit - good.size(), ' ') << "" << 1 << 0 << "";
    QTest::newRow("one byte more") << good + QByteArray(limit - good.size() + 1, ' ')
                                   << "%1 is too large to be a template file." << 0 << 0 << "";
    // An array is well-formed JSON, so the parser reports no error and the message says so; it is
    // refused for not being an object.
    QTest::newRow("array") << QByteArray("[1]") << "%1 is not a template file (no error occurred)."
                           << 0 << 0 << "";
    QTest::newRow("number") << QByteArray("42") << "%1 is not a template file (illegal value)." << 0
                            << 0 << "";
    QTest::newRow("other format") << QByteArray(R"({"format": "brevolinta.preset"})")
                                  << "%1 is not a Brevolinta template or template pack." << 0 << 0
                                  << "";
    QTest::newRow("no format") << QByteArray("{}")
                               << "%1 is not a Brevolinta template or template pack." << 0 << 0
                               << "";
    // A refusal by the template reader is passed on as it is, without the file name. The copy is
    // needed because replace() changes the array in place and good is used again below.
    QTest::newRow("refused template")
        << QByteArray(good).replace("\"version\": 1", "\"version\": 2")
        << "The template was made by a newer version of Brevolinta." << 0 << 0 << "";
    QTest::newRow("pack without version")
        << pack(", \"name\": \"P\"", {good}) << "" << 1 << 0 << "P";
    QTest::newRow("pack version 1")
        << pack(", \"version\": 1, \"name\": \"P\"", {good}) << "" << 1 << 0 << "P";
    QTest::newRow("pack version 2")
        << pack(", \"version\": 2", {good})
        << "This pack was made by a newer version of Brevolinta." << 0 << 0 << "";
    // All elements carry the same id, and the expected count is still 5,000, so reading does not
    // merge duplicates.
    QTest::newRow("5000 elements") << pack("", repeated(good, 5000)) << "" << 5000 << 0 << "";
    // Bad elements, so that reading any of them would change the message.
    QTest::newRow("5001 elements") << pack("", repeated(bad, 5001))
                                   << "This pack holds more than 5,000 templates." << 0 << 0 << "";
    // One bad element does not spoil a pack: the good ones are returned and the bad one is counted
    // as a problem. Only when none is left, as in the next row, does the whole pack fail.
    QTest::newRow("two good, one bad")
        << pack("", {good, bad, templateJson("b")}) << "" << 2 << 1 << "";
    QTest::newRow("all bad")
        << pack("", {bad, QByteArray("7")})
        << "No template in this pack can be used. First problem: This is not a Brevolinta template."
        << 0 << 0 << "";
    QTest::newRow("no templates") << pack("", {}) << "This pack holds no templates." << 0 << 0
                                  << "";
    // Trimming has to come before cutting. Cut first, the two leading spaces would use up part of
    // the 120 characters and only 118 letters would remain.
    QTest::newRow("name trimmed and cut")
        << pack(", \"name\": \"  " + QByteArray(200, 'n') + "  \"", {good}) << "" << 1 << 0
        << QString(120, 'n');
}

void TemplateFilesTest::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(int, count);
    QFETCH(int, problems);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath("f.brevopack");
    QVERIFY(write(path, bytes));
    // Taken after the write and before the read, so that any touch by readFile() would show as a
    // newer time or other bytes, for refused files as well.
    const QDateTime modified = QFileInfo(path).lastModified();

    const Result<templates::FileContents> read = templates::readFile(path);
    // An empty expected error stands for success, whose message is empty. In rows without %1 the
    // replacement changes nothing.
    QCOMPARE(read.status.message, error.replace("%1", "f.brevopack"));
    QCOMPARE(contents(path), bytes);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    if (!read.ok()) return;
    QCOMPARE(read.value->templates.size(), count);
    QCOMPARE(read.value->problems.size(), problems);
    QCOMPARE(read.value->name, name);
}

void TemplateFilesTest::refusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("fifo") << "fifo"
                          << "not a regular file";
    QTest::newRow("device") << "device"
                            << "not a regular file";
    QTest::newRow("link to a device") << "link"
                                      << "not a regular file";
    QTest::newRow("folder") << "folder"
                            << "not a regular file";
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
}

void TemplateFilesTest::refusesWhatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QString path = dir.filePath("x.brevotemplate");
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a reader
    // that opened it in the plain way would hang the test instead of failing it.
    if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // The device never ends, so it must be refused before its content is read. This row also
    // changes the name expected in the message to "zero", while the link row keeps
    // "x.brevotemplate".
    if (kind == "device") path = "/dev/zero";
    if (kind == "link") QVERIFY(QFile::link("/dev/zero", path));
    if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("x.brevotemplate"));
    const Result<templates::FileContents> read = templates::readFile(path);
    QCOMPARE(read.status.message,
             QString("Cannot open %1: %2.").arg(QFileInfo(path).fileName(), why));
}

void TemplateFilesTest::refusesOversizedTemplatesEarly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // its beginning, for a layout's
    // The opening "H(" takes two characters and each part with its comma two more, so the
    // thirteenth part stands at 2 + 12 * 2 + 1 = 27. The expected position thus shows that parsing
    // stops at the first part too many.
    const QByteArray parts = "H(" + QList<QByteArray>(1000000, "P").join(',') + ")";
    QTest::newRow("a million parts in one cut")
        << oneBlock(parts) << "\"Big\": A cut may have at most twelve parts (at character 27 of \"";
    // Five levels make 12^5 = 248,832 cells. Every cut has exactly twelve parts, so the limit on
    // parts stays quiet and the one on cells and cuts has to answer.
    QTest::newRow("one photo, a quarter million empty cells")
        << oneBlock(emptyCells(5))
        << "\"Big\": A layout may have at most 256 cells and cuts (at character ";
    // The element after the sixtieth layer is no slot at all: it is never read.
    const QByteArray frame = R"({"type": "frame", "box": [0, 0, 0.5, 0.5]})";
    // The block's single photo and 59 frames make 60 layers, just the limit. The 7 comes next and
    // would give a different message if it were read; 9,940 more frames fill the list up to 10,000
    // slots.
    QList<QByteArray> frames(59, frame);
    frames << "7" << QList<QByteArray>(9940, frame);
    QTest::newRow("ten thousand slots")
        << oneBlock("P", "[" + frames.join(',') + "]") << "\"Big\" has more than 60 layers.";
}

void TemplateFilesTest::refusesOversizedTemplatesEarly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath("big.brevotemplate");
    QVERIFY(write(path, bytes));
    const Result<templates::FileContents> read = templates::readFile(path);
    // The failure output is cut to 300 characters, since a message that quoted the whole layout
    // could run to millions.
    QVERIFY2(read.status.message.startsWith(error), qPrintable(read.status.message.left(300)));
    QVERIFY(read.status.message.size() < 200);
    // A pack names the same problem, as briefly.
    QVERIFY(write(dir.filePath("big.brevopack"), pack("", {bytes})));
    const Result<templates::FileContents> packed =
        templates::readFile(dir.filePath("big.brevopack"));
    QCOMPARE(packed.status.message,
             "No template in this pack can be used. First problem: " + read.status.message);
}

// A single template without a pack name is written as a plain template; a name or a second
// template makes it a pack. An unnamed pack reads back as "Templates", and spaces around a given
// name are dropped.
void TemplateFilesTest::writes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("packName");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("readName");
    QTest::newRow("one without a pack name") << 1 << ""
                                             << "brevolinta.template"
                                             << "";
    QTest::newRow("one with a pack name") << 1 << "Trip"
                                          << "brevolinta.templatepack"
                                          << "Trip";
    QTest::newRow("two without a pack name") << 2 << ""
                                             << "brevolinta.templatepack"
                                             << "Templates";
    QTest::newRow("three in order") << 3 << " Spaced "
                                    << "brevolinta.templatepack"
                                    << "Spaced";
}

void TemplateFilesTest::writes()
{
    QFETCH(int, count);
    QFETCH(QString, packName);
    QFETCH(QString, format);
    QFETCH(QString, readName);
    QList<AlbumTemplate> list;
    // Ids run backwards, for three templates t3, t2, t1, so a writer or reader that sorted them
    // would fail the comparison at the end.
    for (int i = 0; i < count; ++i)
        list.append(sample(QString("t%1").arg(count - i)));
    QTemporaryDir dir;
    const QString path = dir.filePath("out");
    QVERIFY(templates::writeFile(path, list, packName).ok);
    // Hidden entries are listed too, so a temporary file left beside the result would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"out"});
    QCOMPARE(QJsonDocument::fromJson(contents(path)).object().value("format").toString(), format);

    const Result<templates::FileContents> read = templates::readFile(path);
    QVERIFY2(read.ok(), qPrintable(read.status.message));
    QCOMPARE(read.value->name, readName);
    QCOMPARE(read.value->templates.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(read.value->templates[i].toJson(), list[i].toJson());
}

void TemplateFilesTest::refusesTakenPaths_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("file") << "file";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("folder") << "folder";
    QTest::newRow("dangling link") << "link";
}

void TemplateFilesTest::refusesTakenPaths()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("taken.brevotemplate");
    const QString target = dir.filePath("nowhere");
    if (kind == "file") QVERIFY(write(path, "keep me"));
    if (kind == "empty") QVERIFY(write(path, ""));
    if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir("taken.brevotemplate"));
    if (kind == "link") QVERIFY(QFile::link(target, path));
    // QDir::System is needed for the dangling link, which the listing would otherwise leave out.
    const QStringList before =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);

    const Status status = templates::writeFile(path, {sample("a")}, {});
    QCOMPARE(status.message, QString("taken.brevotemplate already exists; choose another name."));
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
             before);
    if (kind == "file") QCOMPARE(contents(path), QByteArray("keep me"));
    // A missing file would also report size 0; it is the unchanged listing above that proves the
    // file is still there.
    if (kind == "empty") QCOMPARE(QFileInfo(path).size(), 0);
    if (kind == "folder") QVERIFY(QFileInfo(path).isDir());
    // The write must not follow the link and create its target either.
    if (kind == "link") QVERIFY(!QFileInfo::exists(target));
}

void TemplateFilesTest::refusesEmptyList()
{
    QTemporaryDir dir;
    // A pack name does not help: without templates nothing is written, not even an empty pack.
    QCOMPARE(templates::writeFile(dir.filePath("x"), {}, "Pack").message,
             QString("There is nothing to export."));
    QVERIFY(!QFileInfo::exists(dir.filePath("x")));
}

void TemplateFilesTest::reportsUnwritableFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("locked");
    QVERIFY(QDir(dir.path()).mkdir("locked"));
    if (!lockFolder(folder, true)) BREVO_SKIP("This file system cannot lock a folder.");
    const Status status = templates::writeFile(folder + "/t.brevotemplate", {sample("a")}, {});
    // Unlocked before the status is checked, because a failed check returns at once and the
    // temporary folder could then not be removed.
    QVERIFY(lockFolder(folder, false));
    // Only the beginning and the final full stop are fixed; the reason between them is left open.
    QVERIFY2(status.message.startsWith("Cannot write t.brevotemplate: "),
             qPrintable(status.message));
    QVERIFY(status.message.endsWith('.'));
    QVERIFY(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TemplateFilesTest::neverReplacesOnCommit_data()
{
    QTest::addColumn<files::CommitBy>("commit");
    QTest::addColumn<bool>("taken");
    // Both ways of committing go through the same two cases, which gives four rows and holds them
    // to the same result.
    for (const auto& [tag, commit] :
         {std::pair{"rename", files::CommitBy::Rename}, std::pair{"link", files::CommitBy::Link}}) {
        QTest::newRow(QByteArray(tag) + ", free") << commit << false;
        QTest::newRow(QByteArray(tag) + ", taken meanwhile") << commit << true;
    }
}

// The name may be taken between the check and the commit; the commit itself refuses.
void TemplateFilesTest::neverReplacesOnCommit()
{
    QFETCH(files::CommitBy, commit);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString path = dir.filePath("new.brevopack");
    if (taken) QVERIFY(write(path, "theirs"));
    // Calls saveNew() directly and not through writeFile(), so that each way of committing can be
    // chosen and meets the taken name itself.
    const Status status = files::saveNew(path, "ours", commit);
    QCOMPARE(status.message,
             taken ? QString("new.brevopack already exists; choose another name.") : QString());
    QCOMPARE(contents(path), taken ? QByteArray("theirs") : QByteArray("ours"));
    // Exactly one entry may remain in each case, so a refused commit has to clear away whatever it
    // prepared.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"new.brevopack"});
}

// The test class is declared in a source file, so the moc output has to be included after it for
// its meta-object code to be compiled.
BREVO_TEST_GUILESS_MAIN(TemplateFilesTest)
#include "tst_templatefiles.moc"
