/*
 * Runs the photo list model, the tile and grid helpers beside it and the recent projects list
 * through their rules, mostly against a real project file on disk. One project with six
 * photographs is saved at the start; each test then opens its own copy and puts a fresh model on
 * it. From there a test changes either the model (filters, sort, selection) or the session below
 * it (marks, recipes, imports), and compares what the model reports and which signals it sent.
 * Photographs are called p0 to p5 after their place in shots(), so an expected list can be worked
 * out by hand from that table. The files in the shared directory outlive a single test, so a test
 * that rewrites one of them puts it back.
 */
#include "foundation.h"
#include "paths.h"
#include "photocell.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "recentprojectsmodel.h"
#include "skips.h"
#include "testsupport.h"
#include "thumbnailcache.h"
#include "thumbnailprovider.h"
#include "waitlimit.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QPersistentModelIndex>
#include <QQuickImageResponse>
#include <QRectF>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimeZone>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace brevo;

namespace
{

// A moment in 2024 on the full hour, held in UTC. The process runs in Tokyo time, so a text made
// from local time shows nine hours more: utc(6, 1, 9) reads as 18:00.
QDateTime utc(int month, int day, int hour)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, 0), QTimeZone::utc());
}

// One photograph of the fixture; its file exists unless missing is set.
struct Shot {
    // Names differ on purpose in case, in the number of digits and in suffix, because sorting,
    // searching and the raw or raster choice all depend on them.
    const char* name;
    const char* folder;
    int stars;
    // An empty label means none. The label filter compares case, so these stay in lower case.
    const char* label;
    // 1 is a pick, -1 a reject and 0 unflagged, as the flag filter tests expect.
    int flag;
    const char* make;
    const char* model;
    const char* lens;
    // An invalid QDateTime, as p2 and p5 have, stands for a photograph without a capture date.
    // Such photographs come last under the captured sort in both directions.
    QDateTime captured;
    QStringList tags;
    bool missing = false;
};

// Six photographs p0..p5 in this project order. dsc_1.jpg and DSC_1.JPG
// compare equal ignoring case; p0 and p4 were taken at the same instant; p3
// was taken on 5 March in UTC, which is already 6 March in Tokyo.
const QList<Shot>& shots()
{
    // Built on the first call and kept until the program ends, so the reference handed out and the
    // names inside it stay valid. Adding, moving or changing an entry changes the expected lists
    // of nearly every table below.
    static const QList<Shot> list = {
        {"IMG_10.JPG", "a", 3, "red", 1, "Canon", "EOS R5", "RF 24-70mm", utc(3, 5, 10), {"beach"}},
        {"Beach.png", "a", 5, "purple", -1, "Nikon", "Z 8", "Nikkor Z 50mm", utc(3, 4, 8), {}},
        {"img_2.cr3", "b", 0, "", 0, "", "", "", QDateTime(), {"Family"}},
        {"DSC_1.JPG", "b", 1, "green", 0, "Canon", "Canon EOS R5", "", utc(3, 5, 20), {}},
        {"dsc_1.jpg", "c", 3, "blue", 1, "FUJIFILM", "X-T5", "", utc(3, 5, 10), {}},
        {"IMG_9.JPG", "c", 2, "", 0, "", "", "", QDateTime(), {}, true},
    };
    return list;
}

// Turns positions into asset ids in the order given, so ids({1, 4}) is the list p1, p4. The order
// matters, because the result is compared with rows as they are shown.
QStringList ids(std::initializer_list<int> indices)
{
    QStringList list;
    for (int i : indices)
        list.append(QStringLiteral("p%1").arg(i));
    return list;
}

// Reads each row through data() and a role, as a view would, so a wrong order or a wrong row
// mapping in the model shows up here.
QStringList rowIds(const PhotoListModel& model)
{
    QStringList list;
    for (int row = 0; row < model.count(); ++row)
        list.append(model.data(model.index(row), PhotoListModel::AssetIdRole).toString());
    return list;
}

// For selections and bins, where the order of members means nothing.
QSet<QString> idSet(std::initializer_list<int> indices)
{
    const QStringList list = ids(indices);
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

// Qt Test runs the private slots in the order they are declared. It calls initTestCase once, init
// and cleanup around every test and around every row of a test's table, and takes a slot ending in
// _data as the table for the slot of the same name without that ending.
class TestLibraryModels : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roleNamesAndValues();
    void aRecipeThatDoesNotReadIsMarkedNotEdited_data();
    void aRecipeThatDoesNotReadIsMarkedNotEdited();
    void filters_data();
    void filters();
    void sorts_data();
    void sorts();
    void sortsFollowChangedNames_data();
    void sortsFollowChangedNames();
    void keptKeysFollowMarks_data();
    void keptKeysFollowMarks();
    void textKeysMadeWhileIdle();
    void settersClampAndStayQuiet();
    void filtersActiveAndClear();
    void unknownBinEmptiesUntilBinsChange();
    void choiceLists();
    void importsInsertRows();
    void importsUnderSortReset();
    void marksRefreshOnlyChangedRows();
    void marksThatHideRowsRemoveThem();
    void changesKeepDelegates_data();
    void changesKeepDelegates();
    void scatteredChangesLayOutOnce_data();
    void scatteredChangesLayOutOnce();
    void thumbAddressesFollowRecipes();
    void thumbAddressesFollowFilesWrittenAnew();
    void missingAndUsedFiles();
    void closingKeepsSortOnly();

    void clickRules();
    void step_data();
    void step();
    void stepInGrid_data();
    void stepInGrid();
    void extendStepSelectAllInvert();
    void selectById();
    void rebuildKeepsVisibleSelection();
    void describeTexts();

    void cellFollowsItsRowOnly();
    void gridRowsChangeAtTheEnd_data();
    void gridRowsChangeAtTheEnd();
    void thumbnailsWaitingWhenTheProviderGoesAreNotMade();

    void sizeLabel_data();
    void sizeLabel();
    void aRecentProjectReadsInItsOwnUnit_data();
    void aRecentProjectReadsInItsOwnUnit();
    void recentProjects();

  private:
    QString root() const { return m_dir.path(); }
    // The path a photograph is recorded under, whether or not a file is there. It also works for
    // p5, whose file is not written.
    QString pathOf(int i) const
    {
        return root() +
               QStringLiteral("/shoot/%1/%2")
                   .arg(QLatin1String(shots().at(i).folder), QLatin1String(shots().at(i).name));
    }
    PhotoAsset asset(int i) const;
    // The thumbnail address of photograph i as its record stands now.
    QString addressOf(int i) const
    {
        // The position is looked up by id each time, since the record may have changed since the
        // last call. The photograph must be in the project: an unknown id gives -1, which at()
        // does not accept.
        const int at = m_session->index().value(QStringLiteral("p%1").arg(i), -1);
        return ThumbnailProvider::urlForPhoto(pathOf(i), m_session->assets().at(at));
    }
    QString addBin(const QString& name, const QSet<QString>& members);
    void place(const QSet<QString>& members);

    // Members are destroyed in reverse order, so the directory declared first goes last, after the
    // model and then the session that work on files inside it.
    QTemporaryDir m_dir;
    QString m_template;
    std::unique_ptr<ProjectSession> m_session;
    std::unique_ptr<PhotoListModel> m_model;
    // Numbers the project copies. Until the next init it also names the file the present test has
    // open, which the test that saves and reopens its project relies on.
    int m_project = 0;
};

// Writes the picture files and the template project once for the whole run. The template holds the
// fixture photographs as asset() describes them, without any bin, album frame or recipe from these
// tests.
void TestLibraryModels::initTestCase()
{
    // Fixes the local zone, so expected times do not depend on the machine. tzset makes the C
    // library take up the new value. Tokyo is far enough from UTC to move some times to the next
    // day: 23:00 on 2 June becomes 08:00 on 3 June.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    QVERIFY(m_dir.isValid());
    paths::setRootOverride(root());
    // The files hold plain text, not pictures. That is enough here, because these tests ask for a
    // file's presence and its address and do not decode it. p5 is left out, which makes it the one
    // missing photograph.
    for (int i = 0; i < shots().size(); ++i)
        if (!shots().at(i).missing) QVERIFY(test::writeFile(pathOf(i), "picture"));

    m_template = root() + QStringLiteral("/template.brevobook");
    auto made = ProjectSession::create(m_template, QStringLiteral("Trip"), AlbumSpec{});
    QVERIFY(made.ok());
    QList<PhotoAsset> list;
    for (int i = 0; i < shots().size(); ++i)
        list.append(asset(i));
    // The count returned is the number of photographs taken in. Anything but six would shift every
    // expected list, so the run stops here.
    QCOMPARE((*made.value)->addAssets(list), 6);
    // init copies the file on disk, so the photographs must be saved before the first test starts.
    const Status saved = (*made.value)->save();
    QVERIFY2(saved.ok, qPrintable(saved.message));
}

// Builds the record of photograph i from its Shot. Tests also use it as a pattern for further
// photographs, and then change the id and the path before adding them.
PhotoAsset TestLibraryModels::asset(int i) const
{
    const Shot& s = shots().at(i);
    PhotoAsset a;
    a.id = QStringLiteral("p%1").arg(i);
    a.sourcePath = pathOf(i);
    a.fileName = QString::fromLatin1(s.name);
    // Kept in lower case here, while the model shows it in capitals: IMG_10.JPG gives jpg in the
    // record and JPG in the format role.
    a.format = QFileInfo(a.fileName).suffix().toLower();
    // With this rule p2, the cr3 file, is the one raw photograph.
    a.kind = a.format == QLatin1String("cr3") ? PhotoKind::Raw : PhotoKind::Raster;
    // A different made-up size for each photograph: 1536 bytes for p0, 4608 for p2. It does not
    // match the few bytes really on disk, and neither does the time below, so the first
    // refreshChangedFiles call has something to bring up to date.
    a.fileSize = 1536 * (i + 1);
    a.fileMtime = utc(6, 1, 9);
    a.importedAt = utc(6, 2, 23);
    a.width = 6000;
    a.height = 4000;
    // p2 is recorded as not having had its capture facts read, and its camera, lens and date are
    // empty as well.
    a.hasMetadata = i != 2;
    a.metadata.cameraMake = QString::fromLatin1(s.make);
    a.metadata.cameraModel = QString::fromLatin1(s.model);
    a.metadata.lens = QString::fromLatin1(s.lens);
    a.metadata.capturedAt = s.captured;
    a.marks = {s.stars, QString::fromLatin1(s.label), s.flag, 0, s.tags};
    return a;
}

// Gives every test and every table row a project of its own, so marks, bins and undo steps do not
// leak from one to the next.
void TestLibraryModels::init()
{
    // Each test works on a copy of one saved project: opening is much quicker
    // than creating a project file.
    const QString path = root() + QStringLiteral("/p%1.brevobook").arg(++m_project);
    // QFile::copy refuses to write over an existing file, which is why the number in the path
    // grows with each call.
    QVERIFY(QFile::copy(m_template, path));
    auto opened = ProjectSession::open(path);
    QVERIFY(opened.ok());
    m_session = std::move(*opened.value);
    QCOMPARE(m_session->assets().size(), 6);
    m_model = std::make_unique<PhotoListModel>();
    // The model gets a plain pointer and does not own the session. The session therefore has to
    // live until the model is gone or has been given another one.
    m_model->setSession(m_session.get());
}

void TestLibraryModels::cleanup()
{
    // The model goes first, because it still points to the session.
    m_model.reset();
    m_session.reset();
}

// Makes a bin and fills it, and returns its id. The bin filter takes this id and not the name.
QString TestLibraryModels::addBin(const QString& name, const QSet<QString>& members)
{
    const QString bin = m_session->createBin(name);
    m_session->addToBin(bin, members);
    return bin;
}

// Puts the given photographs into the album, which is what makes them count as used. It edits a
// copy of the album and hands it back as one named change.
void TestLibraryModels::place(const QSet<QString>& members)
{
    // Makes sure there is an album with a first spread, which the loop below writes to.
    m_session->ensureAlbum();
    Album album = m_session->album();
    // A set has no fixed order, so the frames may be stacked differently from run to run. The
    // tests look only at which photographs are placed.
    for (const QString& id : members) {
        AlbumLayer frame;
        frame.id = QStringLiteral("frame-") + id;
        frame.rect = QRectF(10, 10, 50, 40);
        frame.asset = id;
        album.spreads[0].layers.append(frame);
    }
    // A failure here is recorded and leaves this helper, but not the test that called it, which
    // goes on to its own checks.
    QVERIFY(m_session->setAlbum(album, QStringLiteral("Place")).ok);
}

void TestLibraryModels::roleNamesAndValues()
{
    const QHash<int, QByteArray> names = m_model->roleNames();
    // Role numbers follow this order, starting at 257, which is Qt::UserRole + 1. With nineteen
    // names the last, recipeUnread, is 275. A name put in the middle moves every role after it.
    const QList<QByteArray> expected = {
        "assetId", "fileName",     "path",    "thumb",   "pixelWidth",  "pixelHeight", "format",
        "isRaw",   "fileSize",     "storage", "missing", "selected",    "stars",       "colorLabel",
        "flag",    "userRotation", "edited",  "used",    "recipeUnread"};
    QCOMPARE(names.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(names.value(257 + i), expected.at(i));

    // Finds the role by its name, as QML does, so the value checks do not lean on the numbers
    // tested above.
    const auto value = [this](int row, const char* role) {
        return m_model->data(m_model->index(row), m_model->roleNames().key(role));
    };
    QCOMPARE(value(2, "fileName").toString(), QStringLiteral("img_2.cr3"));
    QCOMPARE(value(2, "path").toString(), pathOf(2));
    QCOMPARE(value(2, "format").toString(), QStringLiteral("CR3"));
    QCOMPARE(value(2, "isRaw").toBool(), true);
    QCOMPARE(value(2, "fileSize").toString(), humanSize(1536 * 3));
    QCOMPARE(value(2, "storage").toString(), QStringLiteral("referenced"));
    QCOMPARE(value(2, "thumb").toString(), addressOf(2));
    QCOMPARE(value(0, "flag").toInt(), 1);
    QCOMPARE(value(1, "flag").toInt(), -1);
    QCOMPARE(value(5, "missing").toBool(), true);
    // A missing photograph has no thumbnail address at all, so no picture is asked for.
    QCOMPARE(value(5, "thumb").toString(), QString());
    // The roles just below and just above the range, and the row just after the last, give an
    // invalid value and not an empty text.
    QVERIFY(!m_model->data(m_model->index(0), 256).isValid());
    QVERIFY(!m_model->data(m_model->index(0), 276).isValid());
    QVERIFY(!m_model->data(m_model->index(6), 257).isValid());
}

// Each row names model properties and the values to set. The value @bin stands for the id of the
// bin that filters() makes, which is not known while the table is built.
void TestLibraryModels::filters_data()
{
    QTest::addColumn<QVariantMap>("filters");
    QTest::addColumn<QStringList>("expected");
    const auto one = [](const char* name, const QVariant& value) {
        return QVariantMap{{QString::fromLatin1(name), value}};
    };
    // The blanks around the word are dropped. p0 is found by its tag beach and p1 by its file name
    // Beach.png.
    QTest::newRow("text in tag or name, blanks and case ignored")
        << one("filterText", "  BEACH ") << ids({0, 1});
    QTest::newRow("text in lens") << one("filterText", "nikkor") << ids({1});
    QTest::newRow("text in camera") << one("filterText", "canon") << ids({0, 3});
    QTest::newRow("text in tag") << one("filterText", "family") << ids({2});
    QTest::newRow("stars") << one("minStars", 3) << ids({0, 1, 4});
    QTest::newRow("label") << one("labelFilter", "red") << ids({0});
    // Unlike the text search, the label filter compares case, so Red does not find the red p0.
    QTest::newRow("label case counts") << one("labelFilter", "Red") << ids({});
    QTest::newRow("pick") << one("flagFilter", "pick") << ids({0, 4});
    QTest::newRow("reject") << one("flagFilter", "reject") << ids({1});
    QTest::newRow("unflagged") << one("flagFilter", "unflagged") << ids({2, 3, 5});
    // A flag word the model does not know lets every photograph through.
    QTest::newRow("unknown flag tests nothing")
        << one("flagFilter", "sideways") << ids({0, 1, 2, 3, 4, 5});
    QTest::newRow("folder") << one("folderFilter", root() + "/shoot/b") << ids({2, 3});
    // p3 was taken at 20:00 UTC on 5 March, which is 05:00 on 6 March in local time. A day worked
    // out in local time would lose it here.
    QTest::newRow("day in the capture's own zone")
        << one("dayFilter", "2024-03-05") << ids({0, 3, 4});
    // p0 has make Canon and model EOS R5, while the model of p3 already starts with the make. Both
    // must read Canon EOS R5, without the make given twice.
    QTest::newRow("camera") << one("cameraFilter", "Canon EOS R5") << ids({0, 3});
    QTest::newRow("missing") << one("missingOnly", true) << ids({5});
    // filters() places p0 and p2 in the album, so the other four are left.
    QTest::newRow("unused") << one("unusedOnly", true) << ids({1, 3, 4, 5});
    QTest::newRow("bin") << one("binFilter", "@bin") << ids({1, 4});
    QTest::newRow("unknown bin") << one("binFilter", "no-such-bin") << ids({});
    QTest::newRow("folder and stars")
        << QVariantMap{{"folderFilter", root() + "/shoot/a"}, {"minStars", 4}} << ids({1});
    // Filters narrow each other. The bin holds p1 and p4, and only p4 has a name containing jpg.
    QTest::newRow("bin and text") << QVariantMap{{"binFilter", "@bin"}, {"filterText", "JPG"}}
                                  << ids({4});
}

void TestLibraryModels::filters()
{
    QFETCH(QVariantMap, filters);
    QFETCH(QStringList, expected);
    // The bin and the album are made for every row, even where no filter asks for them, so the
    // other filters are also shown not to react to them.
    const QString bin = addBin(QStringLiteral("Keep"), idSet({1, 4}));
    place(idSet({0, 2}));
    for (auto it = filters.cbegin(); it != filters.cend(); ++it) {
        const QVariant value = it.value() == QStringLiteral("@bin") ? QVariant(bin) : it.value();
        // setProperty returns false for a name the class does not declare, so a misspelt filter in
        // the table fails here and does not pass as a filter without effect.
        QVERIFY(m_model->setProperty(it.key().toLatin1(), value));
    }
    QCOMPARE(rowIds(*m_model), expected);
    QCOMPARE(m_model->count(), expected.size());
    // The total counts the whole project, whatever the filters hide.
    QCOMPARE(m_model->totalCount(), 6);
}

void TestLibraryModels::sorts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("manual") << "manual" << false << ids({0, 1, 2, 3, 4, 5});
    QTest::newRow("manual descending") << "manual" << true << ids({5, 4, 3, 2, 1, 0});
    // Case is ignored and runs of digits compare as numbers: 2, 9, 10 puts img_2 before IMG_9
    // before IMG_10. As plain text, 10 would come first. p3 and p4 have equal names and keep their
    // project order.
    QTest::newRow("name, digits by value") << "name" << false << ids({1, 3, 4, 2, 5, 0});
    // Descending is not the ascending list read backwards: the equal names p3 and p4 still stand
    // in project order.
    QTest::newRow("name descending, equal names in project order")
        << "name" << true << ids({0, 5, 2, 3, 4, 1});
    // The stars of p0 to p5 are 3, 5, 0, 1, 3, 2. p0 and p4 tie at three and stay in project
    // order, here and in the descending row.
    QTest::newRow("rating") << "rating" << false << ids({2, 3, 5, 0, 4, 1});
    QTest::newRow("rating descending") << "rating" << true << ids({1, 0, 4, 5, 3, 2});
    // Labels have a fixed colour order and not an alphabetical one: red, green, blue, purple, and
    // then the photographs without a label.
    QTest::newRow("label") << "label" << false << ids({0, 3, 4, 1, 2, 5});
    QTest::newRow("label descending, unlabelled last")
        << "label" << true << ids({1, 4, 3, 0, 2, 5});
    QTest::newRow("captured") << "captured" << false << ids({1, 0, 4, 3, 2, 5});
    // The direction turns the dated photographs alone. p2 and p5 have no date and stay at the end;
    // the label and camera sorts treat their empty values the same way.
    QTest::newRow("captured descending, undated last")
        << "captured" << true << ids({3, 0, 4, 1, 2, 5});
    QTest::newRow("camera") << "camera" << false << ids({0, 3, 4, 1, 2, 5});
    QTest::newRow("camera descending, no camera last")
        << "camera" << true << ids({1, 4, 0, 3, 2, 5});
    // An unknown key leaves the project order and pays no heed to the direction, unlike the manual
    // key, which can be reversed.
    QTest::newRow("unknown key ignores direction") << "size" << true << ids({0, 1, 2, 3, 4, 5});
}

void TestLibraryModels::sorts()
{
    QFETCH(QString, key);
    QFETCH(bool, descending);
    QFETCH(QStringList, expected);
    // Key and direction are set one after the other, so a descending row first passes through the
    // ascending order and is then turned.
    m_model->setSortKey(key);
    m_model->setSortDescending(descending);
    QCOMPARE(rowIds(*m_model), expected);
}

// A sort keeps its keys between changes; a photograph that gets another
// name or camera must move all the same.
void TestLibraryModels::sortsFollowChangedNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected");
    // p5 was IMG_9.JPG and becomes AAA_9.jpg, so it moves from fifth place to the first while the
    // others keep their order.
    QTest::newRow("relinked under another name") << "name" << ids({5, 1, 3, 4, 2, 0});
    // p5 had no camera and stood last with p2. As Apple iPhone 15 it comes before Canon, and p2 is
    // left alone at the end.
    QTest::newRow("capture facts read") << "camera" << ids({5, 0, 3, 4, 1, 2});
}

void TestLibraryModels::sortsFollowChangedNames()
{
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    // The sort is set before the change, so its keys exist already and the change has to reach
    // them.
    m_model->setSortKey(key);
    if (key == QLatin1String("name")) {
        const QString moved = root() + QStringLiteral("/shoot/found/AAA_9.jpg");
        QVERIFY(test::writeFile(moved, "picture"));
        // Gives p5, which had no file, the path of the one just written. The photograph keeps its
        // id, and the sort sees the name of the new file.
        QCOMPARE(m_session->relink(test::recordsOf({{QStringLiteral("p5"), moved}})), 1);
    } else {
        PhotoMetadata facts;
        facts.cameraMake = QStringLiteral("Apple");
        facts.cameraModel = QStringLiteral("iPhone 15");
        m_session->setMetadata({{QStringLiteral("p5"), facts}});
    }
    QCOMPARE(rowIds(*m_model), expected);
}

// Orders and searched texts are kept between filter changes; a mark or tag
// given to a photograph must still move it or bring it in.
void TestLibraryModels::keptKeysFollowMarks_data()
{
    QTest::addColumn<QVariantMap>("view");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QStringList>("expected");
    // p2 goes from no stars to four. It leaves the front and lands between p4 with three and p1
    // with five.
    QTest::newRow("rating") << QVariantMap{{"sortKey", "rating"}} << "stars"
                            << ids({3, 5, 0, 4, 2, 1});
    // p2 becomes red and joins p0 at the front, behind it because ties keep project order. p5 is
    // then the only one without a label.
    QTest::newRow("label") << QVariantMap{{"sortKey", "label"}} << "label"
                           << ids({0, 2, 3, 4, 1, 5});
    // The search D'ÉTÉ has to find the tag Île d'été. Folding case for plain ASCII letters alone
    // would leave É and é different.
    QTest::newRow("searched tag, case-blind beyond ASCII")
        << QVariantMap{{"filterText", "D'ÉTÉ"}} << "tag" << ids({2});
}

void TestLibraryModels::keptKeysFollowMarks()
{
    QFETCH(QVariantMap, view);
    QFETCH(QString, mark);
    QFETCH(QStringList, expected);
    for (auto it = view.cbegin(); it != view.cend(); ++it)
        QVERIFY(m_model->setProperty(it.key().toLatin1(), it.value()));
    // Makes sure the expected result is not there beforehand. Otherwise a model that ignored the
    // change could pass. It also makes the model build the keys that are now to be renewed.
    QVERIFY(rowIds(*m_model) != expected);
    const QSet<QString> photo = idSet({2});
    if (mark == QLatin1String("stars"))
        m_session->setStars(photo, 4);
    else if (mark == QLatin1String("label"))
        m_session->setLabel(photo, QStringLiteral("red"));
    else
        m_session->addTag(photo, QStringLiteral("Île d'été"));
    QCOMPARE(rowIds(*m_model), expected);
}

// Names are ranked and searched texts made on another thread once a project
// has been quiet for a moment; sorts and searches then use them, and a tag
// given meanwhile is still found.
void TestLibraryModels::textKeysMadeWhileIdle()
{
    // The keys are made off this thread once the model has been quiet.
    QTRY_VERIFY_WITH_TIMEOUT(m_model->textKeysMade(), 60000);
    // Given after the texts were made, so the search below finds p3 only if the kept text of this
    // one photograph is renewed.
    m_session->addTag(idSet({3}), QStringLiteral("Trip"));
    m_model->setSortKey(QStringLiteral("name"));
    // The orders made ahead of time must be the very ones that sorts_data expects from a sort made
    // on the spot.
    QCOMPARE(rowIds(*m_model), ids({1, 3, 4, 2, 5, 0}));
    m_model->setSortKey(QStringLiteral("camera"));
    QCOMPARE(rowIds(*m_model), ids({0, 3, 4, 1, 2, 5}));
    m_model->setFilterText(QStringLiteral("trip"));
    // The project is called Trip too, but its name is not part of the searched text, so the tag
    // alone brings p3 in.
    QCOMPARE(rowIds(*m_model), ids({3}));
}

void TestLibraryModels::settersClampAndStayQuiet()
{
    QSignalSpy filter(m_model.get(), &PhotoListModel::filterChanged);
    QSignalSpy counted(m_model.get(), &PhotoListModel::countChanged);
    // Stars are held between 0 and 5. The setter stores 5 here, and that is why asking for 5 next
    // counts as no change.
    m_model->setMinStars(9);
    QCOMPARE(m_model->minStars(), 5);
    m_model->setMinStars(5);
    m_model->setFilterText(QString());
    m_model->setSortKey(QStringLiteral("manual"));
    // One notice for the step from 0 to 5. The repeated 5, the empty text and the manual key are
    // already the values held and announce nothing.
    QCOMPARE(filter.count(), 1);
    m_model->setMinStars(-2);
    QCOMPARE(m_model->minStars(), 0);
    QCOMPARE(filter.count(), 2);
    // The count went from six to one with five stars, and back to six when the filter fell to
    // zero.
    QCOMPARE(counted.count(), 2);
}

void TestLibraryModels::filtersActiveAndClear()
{
    PhotoListModel closed;
    // The filter counts as active because it is set, even though an unknown flag word hides
    // nothing. A model without a session accepts it as well.
    closed.setFlagFilter(QStringLiteral("sideways"));
    QVERIFY(closed.filtersActive());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(closed.totalCount(), 0);

    QSignalSpy filter(m_model.get(), &PhotoListModel::filterChanged);
    // Blanks search for nothing, so they do not count as an active filter.
    m_model->setFilterText(QStringLiteral("   "));
    QVERIFY(!m_model->filtersActive());
    // A bin is a place the user has opened rather than a filter, going by these checks: it does
    // not make filtersActive true, and clearFilters leaves it alone. The sort is treated likewise.
    m_model->setBinFilter(addBin(QStringLiteral("Keep"), idSet({1})));
    m_model->setSortKey(QStringLiteral("rating"));
    QVERIFY(!m_model->filtersActive());
    filter.clear();
    m_model->clearFilters();
    // With no filter active there is nothing to clear, and no notice goes out.
    QCOMPARE(filter.count(), 0);

    m_model->setMinStars(1);
    m_model->setUnusedOnly(true);
    m_model->setDayFilter(QStringLiteral("2024-03-04"));
    QVERIFY(m_model->filtersActive());
    filter.clear();
    m_model->clearFilters();
    // Three filters are cleared in one step with one filterChanged, so a view does not go through
    // the states in between.
    QCOMPARE(filter.count(), 1);
    QVERIFY(!m_model->filtersActive());
    QCOMPARE(m_model->minStars(), 0);
    QVERIFY(!m_model->unusedOnly());
    QCOMPARE(m_model->dayFilter(), QString());
    QVERIFY(!m_model->binFilter().isEmpty());
    QCOMPARE(m_model->sortKey(), QStringLiteral("rating"));
    // The bin is still open and holds p1 alone, so the cleared filters bring back that one
    // photograph.
    QCOMPARE(rowIds(*m_model), ids({1}));

    // Each setting announces itself alone, so a control showing another
    // one is left alone.
    const auto notifiedBy = [this](const std::function<void()>& change) {
        // Puts a spy on the notify signal of every writable property of the class, makes the
        // change, and returns the names of those that fired. Starting at propertyOffset leaves out
        // what QObject itself declares. The names come in the order the properties are declared,
        // so the expected lists follow it.
        const QMetaObject* meta = m_model->metaObject();
        std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.isWritable())
                spies.emplace_back(QString::fromLatin1(property.name()),
                                   std::make_unique<QSignalSpy>(m_model.get(),
                                                                property.notifySignal()));
        }
        change();
        QStringList notified;
        for (const auto& [name, spy] : spies)
            if (!spy->isEmpty()) notified.append(name);
        return notified;
    };
    m_model->setMinStars(2);
    m_model->setFlagFilter(QStringLiteral("pick"));
    // Only the two filters that were set speak up. The others are cleared as well, but their
    // values do not change.
    QCOMPARE(notifiedBy([this] { m_model->clearFilters(); }),
             QStringList({"minStars", "flagFilter"}));
    QCOMPARE(notifiedBy([this] { m_model->setSortDescending(true); }),
             QStringList({"sortDescending"}));
}

void TestLibraryModels::unknownBinEmptiesUntilBinsChange()
{
    QSignalSpy filter(m_model.get(), &PhotoListModel::filterChanged);
    m_model->setBinFilter(QStringLiteral("gone"));
    m_model->setMinStars(3);
    // An id that matches no bin shows nothing, where ignoring it would show the whole project.
    QCOMPARE(m_model->count(), 0);
    // Any change to the bins makes the model check its bin filter again. The id is still unknown,
    // so the filter is dropped, which is the third notice after the two setters above.
    addBin(QStringLiteral("Other"), {});
    QCOMPARE(m_model->binFilter(), QString());
    QCOMPARE(filter.count(), 3);
    // Dropping the bin leaves the star filter in place, so the photographs with three stars or
    // more are shown and not all six.
    QCOMPARE(rowIds(*m_model), ids({0, 1, 4}));
}

void TestLibraryModels::choiceLists()
{
    QCOMPARE(m_model->folders(),
             QStringList({root() + "/shoot/a", root() + "/shoot/b", root() + "/shoot/c"}));
    // Each day is listed once, in order, from the capture's own zone. p0, p3 and p4 share 5 March,
    // and the two photographs without a date add nothing.
    QCOMPARE(m_model->days(), QStringList({"2024-03-04", "2024-03-05"}));
    // p0 and p3 write the same camera differently and make one entry between them.
    QCOMPARE(m_model->cameras(), QStringList({"Canon EOS R5", "FUJIFILM X-T5", "Nikon Z 8"}));

    QSignalSpy options(m_model.get(), &PhotoListModel::optionsChanged);
    // Two choices change in one step: a date earlier than any other, and a camera spelled in lower
    // case. One notice is to cover both.
    PhotoMetadata later = asset(2).metadata;
    later.capturedAt = utc(1, 2, 3);
    later.cameraModel = QStringLiteral("apple iPhone");
    m_session->setMetadata({{QStringLiteral("p2"), later}});
    QCOMPARE(options.count(), 1);
    QCOMPARE(m_model->days().first(), QStringLiteral("2024-01-02"));
    // Sorted without regard to case. By character codes the small a would come after all the
    // capitals.
    QCOMPARE(m_model->cameras().first(), QStringLiteral("apple iPhone"));
    // The same facts once more leave the choices as they were, so the count of notices stays at
    // one.
    m_session->setMetadata({{QStringLiteral("p2"), later}});
    QCOMPARE(options.count(), 1);

    m_model->setSession(nullptr);
    QVERIFY(m_model->folders().isEmpty() && m_model->days().isEmpty() &&
            m_model->cameras().isEmpty());
}

void TestLibraryModels::importsInsertRows()
{
    // Listens to the model and checks at each signal that rows and indexes agree with what was
    // announced. In this mode a broken rule fails the test.
    QAbstractItemModelTester tester(m_model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Selects row 1 and then adds row 3 as a Ctrl-click does, so row 3 is both current and the
    // anchor when the new rows arrive.
    m_model->select(1, false, false);
    m_model->select(3, true, false);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy counted(m_model.get(), &PhotoListModel::countChanged);

    PhotoAsset extra = asset(0);
    extra.id = QStringLiteral("p6");
    extra.sourcePath = root() + QStringLiteral("/shoot/d/new.jpg");
    PhotoAsset more = extra;
    more.id = QStringLiteral("p7");
    more.sourcePath = root() + QStringLiteral("/shoot/d/newer.jpg");
    QCOMPARE(m_session->addAssets({extra, more}), 2);

    QCOMPARE(reset.count(), 0);
    // Two photographs added in one call make one range, rows 6 to 7. The arguments of the signal
    // are the parent, the first row and the last row.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 6);
    QCOMPARE(inserted.first().at(2).toInt(), 7);
    QCOMPARE(counted.count(), 1);
    QCOMPARE(rowIds(*m_model), ids({0, 1, 2, 3, 4, 5, 6, 7}));
    // Selection, current row and anchor are as before, because the new rows came after all the
    // others.
    QCOMPARE(m_model->selectedIds(), idSet({1, 3}));
    QCOMPARE(m_model->currentIndex(), 3);
    QCOMPARE(m_model->anchorRow(), 3);
    QVERIFY(m_model->folders().contains(root() + "/shoot/d"));
}

void TestLibraryModels::importsUnderSortReset()
{
    m_model->setSortKey(QStringLiteral("name"));
    // Under the name sort row 0 is Beach.png, which is p1.
    m_model->select(0, false, false);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    PhotoAsset extra = asset(1);
    extra.id = QStringLiteral("p6");
    extra.fileName = QStringLiteral("AAA.jpg");
    extra.sourcePath = root() + QStringLiteral("/shoot/d/AAA.jpg");
    QCOMPARE(m_session->addAssets({extra}), 1);
    // With a sort in force the new photograph may belong anywhere, and the model starts afresh
    // instead of inserting. Views lose their delegates here, so the selection must be carried over
    // by id.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(rowIds(*m_model).first(), QStringLiteral("p6"));
    QCOMPARE(m_model->currentAssetId(), QStringLiteral("p1"));
    // AAA.jpg takes row 0 and pushes p1 to row 1. The current row follows the photograph, not the
    // number.
    QCOMPARE(m_model->currentIndex(), 1);
}

void TestLibraryModels::marksRefreshOnlyChangedRows()
{
    QAbstractItemModelTester tester(m_model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_model->select(4, false, false);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy selection(m_model.get(), &PhotoListModel::selectionChanged);

    m_session->setStars(idSet({1, 2, 4}), 4);
    QCOMPARE(reset.count(), 0);
    // Rows 1, 2 and 4 changed, so there are two signals: one for the run 1 to 2 and one for 4. One
    // signal over 1 to 4 would also refresh row 3, which did not change.
    QCOMPARE(changed.count(), 2);
    // A change of marks names the four mark roles together, even when just the stars differ. The
    // thumbnail role is not among them, so tiles do not ask for their pictures again.
    const QList<int> markRoles = {PhotoListModel::StarsRole, PhotoListModel::ColorLabelRole,
                                  PhotoListModel::FlagRole, PhotoListModel::UserRotationRole};
    for (const QList<QVariant>& signal : changed)
        QCOMPARE(signal.at(2).value<QList<int>>(), markRoles);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 2);
    QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 4);
    QCOMPARE(changed.at(1).at(1).toModelIndex().row(), 4);
    // p4 is the current photograph and its stars are shown as currentStars, so this notice must go
    // out although the selection itself is the same.
    QCOMPARE(selection.count(), 1);
    QCOMPARE(m_model->currentStars(), 4);
    QCOMPARE(m_model->data(m_model->index(2), PhotoListModel::StarsRole).toInt(), 4);
}

void TestLibraryModels::marksThatHideRowsRemoveThem()
{
    // Shows p0, p1 and p4, so the row selected next, row 1, is p1.
    m_model->setMinStars(3);
    m_model->select(1, false, false);
    QAbstractItemModelTester tester(m_model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
    // With one star p0 no longer passes the filter. Its row is removed without a reset, and p1
    // moves up from row 1 to row 0, still current.
    m_session->setStars(idSet({0}), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(rowIds(*m_model), ids({1, 4}));
    QCOMPARE(m_model->currentIndex(), 0);
    // Undo gives p0 its three stars back, and it must return to its old place before p1, again
    // without a reset.
    m_session->undoStack().undo();
    QCOMPARE(rowIds(*m_model), ids({0, 1, 4}));
    QCOMPARE(m_model->currentIndex(), 1);
    QCOMPARE(reset.count(), 0);
}

// A filter or sort change moves, removes and inserts rows, so a view keeps
// the delegates of the photographs it still shows.
void TestLibraryModels::changesKeepDelegates_data()
{
    // The settings in before are made first, and those in after are the change under test. p4 has
    // to be shown both before and after each change, because the test follows it.
    QTest::addColumn<QVariantMap>("before");
    QTest::addColumn<QVariantMap>("after");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("filter hides rows")
        << QVariantMap{} << QVariantMap{{"minStars", 3}} << ids({0, 1, 4});
    QTest::newRow("filter shows rows again")
        << QVariantMap{{"flagFilter", "pick"}} << QVariantMap{{"flagFilter", "any"}}
        << ids({0, 1, 2, 3, 4, 5});
    // IMG_10, DSC_1 and dsc_1 contain a 1, but in IMG_10 a 0 follows it and not the dot, so p0
    // drops out.
    QTest::newRow("text typed on")
        << QVariantMap{{"filterText", "1"}} << QVariantMap{{"filterText", "1."}} << ids({3, 4});
    // The name order is 1, 3, 4, 2, 5, 0. Taking out p3 with one star and p2 with none leaves the
    // rest in that order.
    QTest::newRow("filter under a sort")
        << QVariantMap{{"sortKey", "name"}} << QVariantMap{{"minStars", 2}} << ids({1, 4, 5, 0});
    QTest::newRow("new sort key") << QVariantMap{{"minStars", 1}}
                                  << QVariantMap{{"sortKey", "rating"}} << ids({3, 5, 0, 4, 1});
    QTest::newRow("reversed") << QVariantMap{{"sortKey", "label"}}
                              << QVariantMap{{"sortDescending", true}} << ids({1, 4, 3, 0, 2, 5});
}

void TestLibraryModels::changesKeepDelegates()
{
    QFETCH(QVariantMap, before);
    QFETCH(QVariantMap, after);
    QFETCH(QStringList, expected);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY(m_model->setProperty(it.key().toLatin1(), it.value()));
    QVERIFY(m_model->selectById(QStringLiteral("p4")));
    // A persistent index follows its row through moves, insertions and removals, but a reset makes
    // it invalid. It stands here for a delegate that a view wants to keep.
    const QPersistentModelIndex kept = m_model->index(m_model->currentIndex());
    QAbstractItemModelTester tester(m_model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy counted(m_model.get(), &PhotoListModel::countChanged);
    const int oldCount = m_model->count();

    for (auto it = after.cbegin(); it != after.cend(); ++it)
        QVERIFY(m_model->setProperty(it.key().toLatin1(), it.value()));
    QCOMPARE(rowIds(*m_model), expected);
    QCOMPARE(reset.count(), 0);
    // The count is announced once if it changed and not at all for a mere reordering, as with a
    // new sort key.
    QCOMPARE(counted.count(), oldCount == expected.size() ? 0 : 1);
    QCOMPARE(kept.data(PhotoListModel::AssetIdRole).toString(), QStringLiteral("p4"));
    QCOMPARE(m_model->currentIndex(), expected.indexOf(QStringLiteral("p4")));
    QCOMPARE(m_model->selectedIds(), idSet({4}));
}

// Rows leaving or arriving in many scattered ranges, or many at once, change
// the count once, at the end, and then take their photographs as a new order,
// so that a view lays out once and keeps its delegates.
void TestLibraryModels::scatteredChangesLayOutOnce_data()
{
    // before and after are the least number of stars asked for. inserted and removed are the
    // number of signals, not of rows.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");
    // From all 146 photographs to 31: p1 and the thirty with odd numbers that have five stars. The
    // rows that leave are scattered, yet one removal at the end is expected.
    QTest::newRow("narrowing") << 0 << 4 << 0 << 1;
    QTest::newRow("clearing") << 4 << 0 << 1 << 0;
    // From 115 rows to 34. p3 leaves, and so do the eighty photographs with one star that stand
    // together at the end.
    QTest::newRow("one long run leaving") << 1 << 2 << 0 << 1;
}

void TestLibraryModels::scatteredChangesLayOutOnce()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, inserted);
    QFETCH(int, removed);
    // Sixty more photographs, every other one with five stars, then eighty
    // with one star.
    QList<PhotoAsset> extras;
    // Gives p6 to p145. Up to p65 the odd numbers have five stars and the even ones none, which
    // makes every second row leave. From p66 on each has one star, which makes the long run.
    for (int i = 6; i < 146; ++i) {
        PhotoAsset extra = asset(0);
        extra.id = QStringLiteral("p%1").arg(i);
        extra.sourcePath = root() + QStringLiteral("/shoot/d/%1.jpg").arg(i);
        extra.marks.stars = i >= 66 ? 1 : i % 2 ? 5 : 0;
        extras.append(extra);
    }
    QCOMPARE(m_session->addAssets(extras), 140);
    m_model->setMinStars(before);
    // p7 has five stars and is shown under every filter used here. That matters, because
    // selectById clears the filters when it has to look for a hidden photograph.
    QVERIFY(m_model->selectById(QStringLiteral("p7")));
    // The row of p9 depends on the filter, so it is looked up. Added as with a Ctrl-click, it
    // becomes current while p7 stays selected.
    m_model->select(int(rowIds(*m_model).indexOf(QStringLiteral("p9"))), true, false);
    const QString current = m_model->currentAssetId();
    const QPersistentModelIndex kept = m_model->index(m_model->currentIndex());
    // p6 has no stars: it leaves, or was never shown.
    const QPersistentModelIndex leaving = m_model->index(int(rowIds(*m_model).indexOf("p6")));
    const int oldCount = m_model->count();
    QAbstractItemModelTester tester(m_model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy layout(m_model.get(), &QAbstractItemModel::layoutChanged);
    QSignalSpy insertedSpy(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removedSpy(m_model.get(), &QAbstractItemModel::rowsRemoved);

    m_model->setMinStars(after);
    // Worked out from the records in project order, apart from the model, since the list is too
    // long to write down.
    QStringList expected;
    for (const PhotoAsset& photo : m_session->assets())
        if (photo.marks.stars >= after) expected.append(photo.id);
    QCOMPARE(rowIds(*m_model), expected);
    QCOMPARE(reset.count(), 0);
    // The photographs take their new places in one layout change, whatever the number of gaps.
    QCOMPARE(layout.count(), 1);
    QCOMPARE(insertedSpy.count(), inserted);
    QCOMPARE(removedSpy.count(), removed);
    // The rows that come or go are those past the shorter of the two lists. Narrowing from 146 to
    // 31 removes from row 31 on.
    for (const QSignalSpy* spy : {&insertedSpy, &removedSpy})
        if (!spy->isEmpty()) QCOMPARE(spy->first().at(1).toInt(), std::min(oldCount, m_model->count()));
    QVERIFY(!current.isEmpty());
    // The index kept for p9 must point to p9 in its new row. Removing rows at the end alone would
    // leave it on another photograph, so the layout change has to move it.
    QCOMPARE(kept.data(PhotoListModel::AssetIdRole).toString(), current);
    QCOMPARE(kept.row(), m_model->currentIndex());
    QCOMPARE(m_model->currentIndex(), expected.indexOf(current));
    QCOMPARE(m_model->selectedIds(), (QSet<QString>{QStringLiteral("p7"), QStringLiteral("p9")}));
    // p6 was hidden or never shown, so no row is left for its index to follow.
    QVERIFY(!leaving.isValid());
}

void TestLibraryModels::thumbAddressesFollowRecipes()
{
    const auto thumb = [this](int row) {
        return m_model->data(m_model->index(row), PhotoListModel::ThumbRole).toString();
    };
    const QString first = thumb(0);
    const QString other = thumb(1);
    QCOMPARE(first, addressOf(0));
    // The same address object again: nothing was encoded a second time.
    QCOMPARE(thumb(0).constData(), first.constData());

    // A recipe of a little over 3 MiB, wrapped as a JSON object that can be read. Written into the
    // address in base64, as small recipes are, it would add more than four million characters.
    QByteArray masks(3 << 20, 'm');
    masks.prepend("{\"v\":1,\"exposure\":1,\"mask\":\"");
    masks.append("\"}");
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    m_session->setEdits({{QStringLiteral("p0"), masks}}, QStringLiteral("Exposure"));
    // One signal with the three roles that depend on a recipe. Stars and names are not read again.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(2).value<QList<int>>(),
             QList<int>({PhotoListModel::ThumbRole, PhotoListModel::EditedRole,
                         PhotoListModel::RecipeUnreadRole}));
    const QString edited = thumb(0);
    QCOMPARE(edited, addressOf(0));
    // A new address, which names so large a recipe by its digest.
    QVERIFY(edited != first);
    // The address may grow by 45 characters at most, which leaves room for a digest of the recipe
    // but not for the recipe.
    QVERIFY2(edited.size() <= first.size() + 45, qPrintable(QString::number(edited.size())));
    QVERIFY(m_model->data(m_model->index(0), PhotoListModel::EditedRole).toBool());
    // Comparing the data pointers shows that the same shared string comes back. Equal text in
    // another buffer would mean that the address had been built again. The row beside it keeps its
    // string too.
    QCOMPARE(thumb(0).constData(), edited.constData());
    QCOMPARE(thumb(1).constData(), other.constData());
    QCOMPARE(m_model->describe(0).value(QStringLiteral("thumb")).toString().constData(),
             edited.constData());

    // Without the recipe the first address returns, so a picture kept under it can be used again.
    m_session->undoStack().undo();
    QCOMPARE(thumb(0), first);
    QVERIFY(!m_model->data(m_model->index(0), PhotoListModel::EditedRole).toBool());
}

// The engine keeps pictures by address: a file written anew under its name
// must be a new address, or its tile keeps the old picture (or a failed one).
void TestLibraryModels::thumbAddressesFollowFilesWrittenAnew()
{
    const auto thumb = [this](int row) {
        return m_model->data(m_model->index(row), PhotoListModel::ThumbRole).toString();
    };
    // The records hold made-up sizes and times. This first call takes over what is on disk, so the
    // second one counts real changes alone.
    m_session->refreshChangedFiles({QStringLiteral("p0"), QStringLiteral("p1")});
    // Lets whatever the refresh left waiting run first, so the addresses read next are settled.
    QCoreApplication::processEvents();
    const QString first = thumb(0);
    const QString other = thumb(1);
    // The new text is 23 bytes long and the old one 7. The size therefore differs even on a file
    // system whose clock is too coarse to show two writes so close together.
    QVERIFY(test::writeFile(pathOf(0), "another picture, longer"));
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    // Both photographs are looked at and only p0 is counted, since the file of p1 is as it was.
    QCOMPARE(m_session->refreshChangedFiles({QStringLiteral("p0"), QStringLiteral("p1")}), 1);
    // The signal may come a little later, so the test waits until one names the thumbnail role.
    // Other signals in between do no harm.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(changed.cbegin(), changed.cend(),
                                         [](const QList<QVariant>& args) {
                                             return args.at(2).value<QList<int>>().contains(
                                                 PhotoListModel::ThumbRole);
                                         }),
                             test::kWaitMs);
    const QString anew = thumb(0);
    QVERIFY(anew != first);
    QCOMPARE(anew, addressOf(0));
    QCOMPARE(thumb(1), other);
    // Still the same file for the provider: the stamp is a part it passes over.
    QCOMPARE(anew.section(QLatin1Char('/'), 3, 3), first.section(QLatin1Char('/'), 3, 3));
    QCOMPARE(anew.section(QLatin1Char('/'), 4, 4), QString());
    // Tests share the picture files, so the old contents go back.
    QVERIFY(test::writeFile(pathOf(0), "picture"));
}

void TestLibraryModels::aRecipeThatDoesNotReadIsMarkedNotEdited_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QByteArray>("recipe");
    QTest::addColumn<bool>("reads");
    // Name, bytes and whether the recipe can be read. No recipe at all counts as one that reads,
    // though it is no edit.
    struct Recipe {
        const char* name;
        QByteArray bytes;
        bool reads;
    };
    // The readable recipe has version 1. A higher version, no version, JSON that stops halfway and
    // an array in place of an object are all to be marked as unread.
    const Recipe recipes[] = {
        {"none", QByteArray(), true},
        {"one that reads", R"({"exposure":1.5,"v":1})", true},
        {"of a newer version", R"({"v":2,"exposure":1.5,"contrast":20})", false},
        {"of no version", R"({"exposure":1.5})", false},
        {"cut short", R"({"v":1,"exposure":)", false},
        {"not an object", "[1,2]", false},
    };
    // Each recipe comes to the photograph in three ways, which gives eighteen rows. The mark must
    // not depend on whether the recipe was loaded, set or undone.
    for (const char* way : {"stored when opened", "given by an edit", "brought back by undo"})
        for (const Recipe& r : recipes)
            QTest::addRow("%s, %s", r.name, way) << QString::fromLatin1(way) << r.bytes << r.reads;
}

void TestLibraryModels::aRecipeThatDoesNotReadIsMarkedNotEdited()
{
    QFETCH(QString, way);
    QFETCH(QByteArray, recipe);
    QFETCH(bool, reads);
    const QString id = QStringLiteral("p0");
    const QByteArray other = R"({"contrast":5,"v":1})";
    const auto unread = [this]() {
        return m_model->data(m_model->index(0), PhotoListModel::RecipeUnreadRole).toBool();
    };
    if (way == "stored when opened") {
        // Saved and opened again from the same file, so the mark has to come from the stored bytes
        // and not from the edit. The model is dropped before the session, and a new one is put on
        // the reopened project as in init.
        m_session->setEdits({{id, recipe}}, QStringLiteral("Edit"));
        QVERIFY(m_session->save().ok);
        const QString path = root() + QStringLiteral("/p%1.brevobook").arg(m_project);
        m_model.reset();
        m_session.reset();
        auto opened = ProjectSession::open(path);
        QVERIFY(opened.ok());
        m_session = std::move(*opened.value);
        m_model = std::make_unique<PhotoListModel>();
        m_model->setSession(m_session.get());
    } else if (way == "given by an edit") {
        // Starts from a recipe that reads, so the mark has to change with the second edit.
        m_session->setEdits({{id, other}}, QStringLiteral("Edit"));
        QVERIFY(!unread());
        m_session->setEdits({{id, recipe}}, QStringLiteral("Edit"));
    } else {
        // Two edits under the same name must stay two undo steps. One undo then takes back the
        // second and leaves the recipe under test in place.
        m_session->setEdits({{id, recipe}}, QStringLiteral("Edit"));
        QCOMPARE(unread(), !reads);
        m_session->setEdits({{id, other}}, QStringLiteral("Edit"));
        QVERIFY(!unread());
        m_session->undoStack().undo();
    }
    // The bytes are kept exactly as given even when they cannot be read, so nothing of a recipe
    // from elsewhere is lost.
    QCOMPARE(m_session->assets().at(m_session->index().value(id)).recipe, recipe);
    QCOMPARE(m_model->data(m_model->index(0), PhotoListModel::AssetIdRole).toString(), id);

    // Edited means a recipe that is there and can be read. An unread one is shown by its own mark
    // and not as an edit.
    const bool edited = reads && !recipe.isEmpty();
    QCOMPARE(m_model->data(m_model->index(0), PhotoListModel::EditedRole).toBool(), edited);
    QCOMPARE(unread(), !reads);
    QCOMPARE(m_model->describe(0).value(QStringLiteral("edited")).toBool(), edited);
    // What a library tile reads.
    PhotoCell cell;
    // The tile takes its values from the model by role and must tell the same as the roles and
    // describe().
    cell.setModel(m_model.get());
    cell.setIndex(0);
    QCOMPARE(cell.edited(), edited);
    QCOMPARE(cell.recipeUnread(), !reads);
}

void TestLibraryModels::missingAndUsedFiles()
{
    QCOMPARE(m_model->missingCount(), 1);
    // The file turns up behind the model's back, and the model learns of it when refreshMissing
    // looks.
    QVERIFY(test::writeFile(pathOf(5), "now here"));
    QSignalSpy missing(m_model.get(), &PhotoListModel::missingChanged);
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    m_model->refreshMissing();
    QCOMPARE(missing.count(), 1);
    QCOMPARE(m_model->missingCount(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_model->data(m_model->index(5), PhotoListModel::ThumbRole).toString(),
             addressOf(5));
    // A second look finds nothing new and says nothing.
    m_model->refreshMissing();
    QCOMPARE(missing.count(), 1);
    QVERIFY(QFile::remove(pathOf(5)));
    // The file is gone again, but setting the filter does not look at the disk: p5 still counts as
    // present from the last look, and the list is empty until refreshMissing runs.
    m_model->setMissingOnly(true);
    QCOMPARE(m_model->count(), 0);
    m_model->refreshMissing();
    QCOMPARE(rowIds(*m_model), ids({5}));
    QCOMPARE(m_model->data(m_model->index(0), PhotoListModel::ThumbRole).toString(), QString());

    m_model->setMissingOnly(false);
    QSignalSpy used(m_model.get(), &PhotoListModel::usedChanged);
    m_model->setUnusedOnly(true);
    // Placing p3 while the unused filter is on has to take its row away and announce the change of
    // use once.
    place(idSet({3}));
    QCOMPARE(used.count(), 1);
    QCOMPARE(m_model->usedCount(), 1);
    QCOMPARE(rowIds(*m_model), ids({0, 1, 2, 4, 5}));
    m_model->setUnusedOnly(false);
    QVERIFY(m_model->data(m_model->index(3), PhotoListModel::UsedRole).toBool());
}

void TestLibraryModels::closingKeepsSortOnly()
{
    m_model->setSortKey(QStringLiteral("rating"));
    m_model->setSortDescending(true);
    m_model->setMinStars(2);
    // No bin has this id, so the list is already empty before the project is closed, and selecting
    // row 0 finds no row.
    m_model->setBinFilter(QStringLiteral("x"));
    m_model->select(0, false, false);
    QSignalSpy counted(m_model.get(), &PhotoListModel::countChanged);
    m_model->setSession(nullptr);
    // The shown count was zero already. This one notice goes out as the total falls from six to
    // zero.
    QCOMPARE(counted.count(), 1);
    QCOMPARE(m_model->count(), 0);
    QCOMPARE(m_model->totalCount(), 0);
    // The sort outlives the project, while filters, bin and selection belong to it and go.
    QCOMPARE(m_model->sortKey(), QStringLiteral("rating"));
    QVERIFY(m_model->sortDescending());
    QCOMPARE(m_model->minStars(), 0);
    QCOMPARE(m_model->binFilter(), QString());
    QCOMPARE(m_model->currentIndex(), -1);
    QCOMPARE(m_model->selectedCount(), 0);
    QCOMPARE(m_model->currentStars(), 0);
    QVERIFY(m_model->describe(0).isEmpty());
    // Selecting all of nothing is allowed and leaves nothing selected.
    m_model->selectAll();
    QCOMPARE(m_model->selectedCount(), 0);
}

// The two flags of select() are Ctrl and Shift, in that order. A plain click sets the anchor, and
// a Shift-click selects from the anchor to the clicked row and leaves the anchor where it is.
void TestLibraryModels::clickRules()
{
    QSignalSpy selection(m_model.get(), &PhotoListModel::selectionChanged);
    m_model->select(3, false, false);
    m_model->select(5, false, true);
    QCOMPARE(m_model->selectedIds(), idSet({3, 4, 5}));
    QCOMPARE(m_model->currentIndex(), 5);
    QCOMPARE(m_model->anchorRow(), 3);
    // The second Shift-click replaces the first range: from anchor 3 to row 1 gives rows 1 to 3,
    // and rows 4 and 5 are dropped.
    m_model->select(1, false, true);
    QCOMPARE(m_model->selectedIds(), idSet({1, 2, 3}));
    QCOMPARE(m_model->anchorRow(), 3);

    // Ctrl-click on a selected row takes it out, yet makes it current and the anchor.
    m_model->select(2, true, false);
    QCOMPARE(m_model->selectedIds(), idSet({1, 3}));
    QCOMPARE(m_model->currentIndex(), 2);
    QCOMPARE(m_model->currentAssetId(), QStringLiteral("p2"));
    QCOMPARE(m_model->anchorRow(), 2);
    // Ctrl-Shift-click adds the range to what is selected.
    m_model->select(4, true, true);
    // The anchor is row 2, so rows 2 to 4 join the selected 1 and 3.
    QCOMPARE(m_model->selectedIds(), idSet({1, 2, 3, 4}));
    // There is no row 9, so nothing happens. The five notices counted next belong to the five
    // clicks before it.
    m_model->select(9, false, false);
    QCOMPARE(selection.count(), 5);

    m_model->clearSelection();
    // After clearing there is no anchor to start a range from, so the row is selected alone and
    // becomes the anchor.
    m_model->select(0, true, true);
    QCOMPARE(m_model->selectedIds(), idSet({0}));
    QCOMPARE(m_model->anchorRow(), 0);
    QCOMPARE(m_model->currentStars(), 3);
    QCOMPARE(m_model->currentLabel(), QStringLiteral("red"));
    QCOMPARE(m_model->currentFlag(), 1);
    QVERIFY(m_model->data(m_model->index(0), PhotoListModel::SelectedRole).toBool());
}

// A current of -1 means that no row is current. A step forward then begins at the first row, and a
// step back or of zero at the last one.
void TestLibraryModels::step_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::newRow("first forward step") << -1 << 1 << 0;
    QTest::newRow("first backward step") << -1 << -1 << 5;
    QTest::newRow("first step of zero") << -1 << 0 << 5;
    QTest::newRow("clamped at the start") << 0 << -5 << 0;
    // 4 plus 3 would be row 7, and the last row is 5. Steps stop at the ends and do not wrap
    // round.
    QTest::newRow("clamped at the end") << 4 << 3 << 5;
    QTest::newRow("forward") << 2 << 2 << 4;
}

void TestLibraryModels::step()
{
    QFETCH(int, current);
    QFETCH(int, delta);
    QFETCH(int, expected);
    // Everything is selected first, so the step must also bring the selection down to one row. The
    // click that follows takes its row out of the selection but makes it current, which is all the
    // step needs.
    m_model->selectAll();
    if (current >= 0) m_model->select(current, true, false);
    m_model->step(delta);
    QCOMPARE(m_model->currentIndex(), expected);
    QCOMPARE(m_model->selectedIds(), QSet<QString>({QStringLiteral("p%1").arg(expected)}));
    QCOMPARE(m_model->anchorRow(), expected);
}

// Six photographs in rows of four: p0 to p3 above p4 and p5.
void TestLibraryModels::stepInGrid_data()
{
    // columns is the number of photographs in a line of the grid, and rows the number of lines a
    // page shows. Up and Down move by one line whatever rows says.
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("extend");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QList<int>>("selected");
    const int up = Qt::Key_Up, down = Qt::Key_Down;
    QTest::newRow("down keeps the column") << 1 << down << 4 << 1 << false << 5 << QList<int>{5};
    // Below p2 there is nothing: 2 plus 4 is 6, past the end. The line below does exist, so the
    // move goes to its last photograph.
    QTest::newRow("down onto a short last row")
        << 2 << down << 4 << 1 << false << 5 << QList<int>{5};
    // There is no line below, and the move stays where it is. Going to p5 would turn Down into a
    // step to the right.
    QTest::newRow("down on the last row stays")
        << 4 << down << 4 << 1 << false << 4 << QList<int>{4};
    QTest::newRow("up keeps the column") << 5 << up << 4 << 1 << false << 1 << QList<int>{1};
    QTest::newRow("up on the first row stays") << 2 << up << 4 << 1 << false << 2 << QList<int>{2};
    QTest::newRow("down with nothing current")
        << -1 << down << 4 << 1 << false << 0 << QList<int>{0};
    QTest::newRow("up with nothing current") << -1 << up << 4 << 1 << false << 5 << QList<int>{5};
    // Two lines of two photographs: 0 plus 4 is row 4.
    QTest::newRow("page down by the rows shown")
        << 0 << int(Qt::Key_PageDown) << 2 << 2 << false << 4 << QList<int>{4};
    // Five lines of two would reach row 11. The move stops in the last line and keeps its column,
    // which gives row 5. Page up past the start does the same and ends on row 1, not on row 0.
    QTest::newRow("page down past the end")
        << 1 << int(Qt::Key_PageDown) << 2 << 5 << false << 5 << QList<int>{5};
    QTest::newRow("page up past the start")
        << 5 << int(Qt::Key_PageUp) << 2 << 5 << false << 1 << QList<int>{1};
    QTest::newRow("page of no rows moves one")
        << 0 << int(Qt::Key_PageDown) << 2 << 0 << false << 2 << QList<int>{2};
    QTest::newRow("home") << 5 << int(Qt::Key_Home) << 4 << 1 << false << 0 << QList<int>{0};
    QTest::newRow("end") << 1 << int(Qt::Key_End) << 4 << 1 << false << 5 << QList<int>{5};
    // No columns counts as one, so Down goes from 2 to 3. A grid that has no width yet can pass
    // zero.
    QTest::newRow("no columns reads as one") << 2 << down << 0 << 1 << false << 3 << QList<int>{3};
    QTest::newRow("shift down from the anchor")
        << 1 << down << 4 << 1 << true << 5 << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("shift home from the anchor")
        << 2 << int(Qt::Key_Home) << 4 << 1 << true << 0 << QList<int>{0, 1, 2};
    // With nothing current there is no anchor to extend from, so Shift selects just the row it
    // lands on.
    QTest::newRow("shift with nothing current")
        << -1 << int(Qt::Key_End) << 4 << 1 << true << 5 << QList<int>{5};
    QTest::newRow("a key of no move")
        << 2 << int(Qt::Key_Left) << 4 << 1 << false << 2 << QList<int>{2};
}

void TestLibraryModels::stepInGrid()
{
    QFETCH(int, current);
    QFETCH(int, key);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(bool, extend);
    QFETCH(int, expected);
    QFETCH(QList<int>, selected);
    QCOMPARE(m_model->count(), 6);
    if (current >= 0) m_model->select(current, false, false);
    const bool moves = key != Qt::Key_Left;
    // The result says whether the key is one that moves in the grid, not whether the row changed:
    // Up on the first line returns true and stays where it is.
    QCOMPARE(m_model->stepInGrid(key, columns, rows, extend), moves);
    QCOMPARE(m_model->currentIndex(), expected);
    QSet<QString> ids;
    for (int row : selected)
        ids.insert(QStringLiteral("p%1").arg(row));
    QCOMPARE(m_model->selectedIds(), ids);
    // The next Shift move grows the range from the same place.
    const int anchor = extend ? (current >= 0 ? current : expected) : expected;
    // With Shift the anchor stays on the row the range began at, or on the landing row when
    // nothing was current. Without Shift it goes along with the current row.
    QCOMPARE(m_model->anchorRow(), anchor);
}

void TestLibraryModels::extendStepSelectAllInvert()
{
    // Hides p2, so rows and photographs part ways: row 2 is p3, row 3 is p4 and row 4 is p5.
    m_model->setMinStars(1);
    QCOMPARE(m_model->count(), 5);
    // With nothing current the first step lands on row 0 and sets the anchor there.
    m_model->extendStep(1);
    QCOMPARE(m_model->anchorRow(), 0);
    QCOMPARE(m_model->currentIndex(), 0);
    QCOMPARE(m_model->selectedIds(), idSet({0}));
    m_model->extendStep(2);
    QCOMPARE(m_model->selectedIds(), idSet({0, 1, 3}));
    QCOMPARE(m_model->currentIndex(), 2);
    // Going back from row 2 to row 1 makes the range smaller, because it is measured from the
    // anchor each time.
    m_model->extendStep(-1);
    QCOMPARE(m_model->selectedIds(), idSet({0, 1}));

    m_model->selectAll();
    QCOMPARE(m_model->selectedIds(), idSet({0, 1, 3, 4, 5}));
    // Selecting all leaves the current row where it was.
    QCOMPARE(m_model->currentIndex(), 1);
    m_model->invertSelection();
    QCOMPARE(m_model->selectedCount(), 0);
    // Inverting takes away the current row and the anchor as well, here and after the second
    // inversion, where other rows do become selected.
    QCOMPARE(m_model->currentIndex(), -1);
    QCOMPARE(m_model->anchorRow(), -1);
    m_model->select(0, false, false);
    m_model->invertSelection();
    QCOMPARE(m_model->selectedIds(), idSet({1, 3, 4, 5}));
    QCOMPARE(m_model->currentAssetId(), QString());
}

void TestLibraryModels::selectById()
{
    m_model->setBinFilter(addBin(QStringLiteral("Keep"), idSet({0, 1, 4})));
    QSignalSpy filter(m_model.get(), &PhotoListModel::filterChanged);
    // p2 is not in the open bin. No filter is active that could be hiding it, so none is cleared
    // and the call fails quietly.
    QVERIFY(!m_model->selectById(QStringLiteral("p2")));
    QCOMPARE(filter.count(), 0);
    QCOMPARE(m_model->currentIndex(), -1);

    m_model->setMinStars(4);
    // This time the star filter is cleared to look for p2, and it stays cleared although the bin
    // still hides the photograph.
    QVERIFY(!m_model->selectById(QStringLiteral("p2")));
    QCOMPARE(m_model->minStars(), 0);

    m_model->setMinStars(4);
    // p4 has three stars and is hidden by the filter alone. With the filter cleared the bin shows
    // p0, p1 and p4, so it is found in row 2.
    QVERIFY(m_model->selectById(QStringLiteral("p4")));
    QCOMPARE(m_model->minStars(), 0);
    QCOMPARE(m_model->currentIndex(), 2);
    QCOMPARE(m_model->selectedIds(), idSet({4}));
    QVERIFY(!m_model->selectById(QStringLiteral("nobody")));
    QCOMPARE(m_model->currentIndex(), 2);
}

void TestLibraryModels::rebuildKeepsVisibleSelection()
{
    m_model->select(0, false, false);
    m_model->select(1, true, false);
    m_model->select(2, true, false);
    m_model->setSortKey(QStringLiteral("rating"));
    m_model->setSortDescending(true);
    // By rating from the top the order is 1, 0, 4, 5, 3, 2. p2 was clicked last and is now in the
    // last row, with the current row and the anchor on it.
    QCOMPARE(m_model->currentIndex(), 5);
    QCOMPARE(m_model->anchorRow(), 5);
    QCOMPARE(m_model->selectedIds(), idSet({0, 1, 2}));
    // p2 has no stars and is hidden. It leaves the selection and takes the current row and the
    // anchor with it; no neighbour is made current in its place.
    m_model->setMinStars(1);
    QCOMPARE(m_model->selectedIds(), idSet({0, 1}));
    QCOMPARE(m_model->currentIndex(), -1);
    QCOMPARE(m_model->anchorRow(), -1);
    QCOMPARE(m_model->currentAssetId(), QString());
}

void TestLibraryModels::describeTexts()
{
    place(idSet({0}));
    // Made in this order so that the list of bins at the end can show which order it keeps.
    addBin(QStringLiteral("Zebra"), idSet({0}));
    addBin(QStringLiteral("Alpha"), idSet({0, 1}));
    m_session->setEdits({{QStringLiteral("p0"), QByteArray("{\"exposure\":1,\"v\":1}")}},
                        QStringLiteral("Exposure"));
    // Starts from the facts the photograph already has, so that camera, lens and date can still be
    // checked after the aperture and ISO are added.
    PhotoMetadata facts = asset(0).metadata;
    facts.aperture = 2.8;
    facts.iso = 400;
    m_session->setMetadata({{QStringLiteral("p0"), facts}});

    const QVariantMap d = m_model->describe(0);
    QCOMPARE(d.size(), 27);
    QCOMPARE(d.value("assetId").toString(), QStringLiteral("p0"));
    QCOMPARE(d.value("fileName").toString(), QStringLiteral("IMG_10.JPG"));
    QCOMPARE(d.value("path").toString(), pathOf(0));
    QCOMPARE(d.value("resolvedPath").toString(), pathOf(0));
    QCOMPARE(d.value("format").toString(), QStringLiteral("JPG"));
    QCOMPARE(d.value("isRaw").toBool(), false);
    QCOMPARE(d.value("dimensions").toString(), QStringLiteral("6000 × 4000 px"));
    // 6000 times 4000 is 24 million pixels.
    QCOMPARE(d.value("megapixels").toString(), QStringLiteral("24.0 MP"));
    QCOMPARE(d.value("fileSize").toString(), humanSize(1536));
    // File and import times are shown in local time: 09:00 UTC is 18:00 in Tokyo, and the import
    // at 23:00 falls on the next day.
    QCOMPARE(d.value("modified").toString(), QStringLiteral("1 Jun 2024, 18:00"));
    QCOMPARE(d.value("imported").toString(), QStringLiteral("3 Jun 2024, 08:00"));
    QCOMPARE(d.value("storage").toString(), QStringLiteral("Referenced original"));
    QCOMPARE(d.value("missing").toBool(), false);
    QCOMPARE(d.value("thumb").toString(), addressOf(0));
    // A small recipe is written into the address itself, in the base64 form for addresses and
    // without the padding signs.
    const QByteArray recipe("{\"exposure\":1,\"v\":1}");
    QVERIFY(d.value("thumb").toString().contains(QString::fromLatin1(
        recipe.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))));
    QCOMPARE(d.value("edited").toBool(), true);
    QCOMPARE(d.value("used").toBool(), true);
    QCOMPARE(d.value("camera").toString(), QStringLiteral("Canon EOS R5"));
    QCOMPARE(d.value("lens").toString(), QStringLiteral("RF 24-70mm"));
    QCOMPARE(d.value("exposure").toString(), QStringLiteral("f/2.8 · ISO 400"));
    // The capture time stays in its own zone, so it reads 10:00 and not 19:00.
    QCOMPARE(d.value("captured").toString(), QStringLiteral("5 Mar 2024, 10:00:00"));
    QCOMPARE(d.value("metadataPending").toBool(), false);
    QCOMPARE(d.value("stars").toInt(), 3);
    QCOMPARE(d.value("colorLabel").toString(), QStringLiteral("red"));
    QCOMPARE(d.value("flag").toInt(), 1);
    QCOMPARE(d.value("userRotation").toInt(), 0);
    QCOMPARE(d.value("tags").toStringList(), QStringList({"beach"}));
    // Bins come in the order they were made, not by name.
    QCOMPARE(d.value("bins").toStringList(), QStringList({"Zebra", "Alpha"}));

    // A photograph about which little is known: a width of zero, no file on disk and no capture
    // facts. The height is still 4000, so one missing side is enough to leave out both the
    // dimensions and the megapixels.
    PhotoAsset flat = asset(0);
    flat.id = QStringLiteral("p6");
    flat.sourcePath = root() + QStringLiteral("/flat.jpg");
    flat.width = 0;
    flat.storageMode = StorageMode::Managed;
    flat.hasMetadata = false;
    flat.metadata = {};
    m_session->addAssets({flat});
    const QVariantMap e = m_model->describe(6);
    // The same 27 entries as before. What is not known is present as an empty text, so a reader
    // need not ask whether an entry exists.
    QCOMPARE(e.size(), 27);
    QCOMPARE(e.value("resolvedPath").toString(), QString());
    QCOMPARE(e.value("dimensions").toString(), QString());
    QCOMPARE(e.value("megapixels").toString(), QString());
    QCOMPARE(e.value("captured").toString(), QString());
    QCOMPARE(e.value("storage").toString(), QStringLiteral("Copied into project"));
    QCOMPARE(e.value("metadataPending").toBool(), true);
    QCOMPARE(e.value("thumb").toString(), QString());
    QVERIFY(m_model->describe(7).isEmpty());
    QVERIFY(m_model->describe(-1).isEmpty());
}

// Width and height are in millimetres whatever the unit, and the unit decides how they are shown.
// 210 divided by 25.4 is 8.268, which reads 8.27.
void TestLibraryModels::sizeLabel_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("A4 in inches") << 210.0 << 297.0 << 300 << "in"
                                  << QStringLiteral("8.27 × 11.69 in · 300 dpi");
    // 304.8 mm is exactly 12 inches, and whole numbers are shown without decimals.
    QTest::newRow("whole inches") << 304.8 << 304.8 << 300 << "in"
                                  << QStringLiteral("12 × 12 in · 300 dpi");
    QTest::newRow("unknown unit reads as inches")
        << 254.0 << 127.0 << 240 << "furlong" << QStringLiteral("10 × 5 in · 240 dpi");
    // The unit is read without regard to case or to blanks around it.
    QTest::newRow("centimetres") << 215.9 << 279.4 << 300 << " CM "
                                 << QStringLiteral("21.59 × 27.94 cm · 300 dpi");
    // Pixels come from inches times dpi: 254 mm is 10 inches, and 10 times 300 is 3000.
    QTest::newRow("pixels through dpi")
        << 254.0 << 203.2 << 300 << "px" << QStringLiteral("3000 × 2400 px · 300 dpi");
    // A size without a real width or height gives an empty label and not a zero.
    QTest::newRow("no width") << 0.0 << 297.0 << 300 << "in" << QString();
    QTest::newRow("negative height") << 210.0 << -1.0 << 300 << "in" << QString();
}

void TestLibraryModels::sizeLabel()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, dpi);
    QFETCH(QString, unit);
    QFETCH(QString, expected);
    QCOMPARE(RecentProjectsModel::sizeLabel(width, height, dpi, unit), expected);
}

void TestLibraryModels::aRecentProjectReadsInItsOwnUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("centimetres") << "cm" << QStringLiteral("30 × 20 cm · 300 dpi");
    QTest::newRow("millimetres") << "mm" << QStringLiteral("300 × 200 mm · 300 dpi");
    QTest::newRow("inches") << "in" << QStringLiteral("11.81 × 7.87 in · 300 dpi");
    // A project recorded without a unit reads in inches: 300 divided by 25.4 is 11.81.
    QTest::newRow("recorded before units were") << "" << QStringLiteral("11.81 × 7.87 in · 300 dpi");
}

void TestLibraryModels::aRecentProjectReadsInItsOwnUnit()
{
    QFETCH(QString, unit);
    QFETCH(QString, expected);
    // The three numbers 300, 200, 300 are the width and height in millimetres and the dpi.
    RecentProject project{root() + QStringLiteral("/Coast.brevobook"), "a", "Coast", utc(5, 1, 12),
                          utc(5, 1, 12), 3, 300, 200, 300, QString(), unit};
    RecentProjectsModel model;
    model.setProjects({project});
    QCOMPARE(model.data(model.index(0), model.roleNames().key("sizeLabel")).toString(), expected);
}

void TestLibraryModels::recentProjects()
{
    const QString kept = root() + QStringLiteral("/Weddings/Smith.brevobook");
    const QString cover = root() + QStringLiteral("/cover.jpg");
    QVERIFY(test::writeFile(kept, "project"));
    QVERIFY(test::writeFile(cover, "picture"));
    const QDateTime at = utc(5, 1, 12);
    // Smith has its file and its cover. Beta lacks both on disk and has no size. Alpha has no
    // cover at all. The first date of each entry goes with the newest order and the second is the
    // time of the last change.
    QList<RecentProject> list = {
        {kept, "a", "Smith", at, at.addDays(-3), 42, 210, 297, 300, cover, {}},
        {root() + "/Gone/Beta.brevobook", "b", "Beta", at, at.addDays(1), 3, 0, 0, 0,
         root() + "/gone.jpg", {}},
        {root() + "/Trips/Alpha.brevobook", "c", "Alpha", at.addDays(-1), at, 7, 304.8, 304.8, 300,
         QString(), {}},
    };
    RecentProjectsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy counted(&model, &RecentProjectsModel::countChanged);
    model.setProjects(list);
    QCOMPARE(counted.count(), 1);
    // Reads a whole column as text, so numbers and truth values can be compared as lists: 42
    // becomes the text 42, and a bool becomes true or false.
    const auto column = [&model](const char* role) {
        QStringList values;
        for (int row = 0; row < model.count(); ++row)
            values.append(model.data(model.index(row), model.roleNames().key(role)).toString());
        return values;
    };
    QCOMPARE(column("name"), QStringList({"Smith", "Beta", "Alpha"}));
    QCOMPARE(model.roleNames().value(257), QByteArray("path"));
    QCOMPARE(model.roleNames().value(264), QByteArray("folder"));
    QCOMPARE(column("path").first(), kept);
    // Three days before 1 May at 12:00 UTC is 28 April at 12:00, which is 21:00 in Tokyo.
    QCOMPARE(column("modified").first(), QStringLiteral("28 Apr 2024, 21:00"));
    QCOMPARE(column("photoCount").first(), QStringLiteral("42"));
    QCOMPARE(column("sizeLabel"),
             QStringList({"8.27 × 11.69 in · 300 dpi", "", "12 × 12 in · 300 dpi"}));
    // A cover is given only if its file exists. Beta names one that is not there and gets an empty
    // address, just as Alpha does without any.
    QCOMPARE(column("cover"), QStringList({ThumbnailProvider::urlFor(cover, {}), "", ""}));
    QCOMPARE(column("exists"), QStringList({"true", "false", "false"}));
    QCOMPARE(column("folder"),
             QStringList({root() + "/Weddings", root() + "/Gone", root() + "/Trips"}));
    QVERIFY(!model.data(model.index(3), 257).isValid());
    QVERIFY(!model.data(model.index(0), 265).isValid());

    model.setSortKey(QStringLiteral("modified"));
    // The latest change comes first: Beta a day after the reference time, Alpha on it and Smith
    // three days before it.
    QCOMPARE(column("name"), QStringList({"Beta", "Alpha", "Smith"}));
    model.setSortKey(QStringLiteral("name"));
    QCOMPARE(column("name"), QStringList({"Alpha", "Beta", "Smith"}));
    model.setSortKey(QStringLiteral("newest"));
    // Smith and Beta have the same first date and keep the order they were given in. Alpha is a
    // day older.
    QCOMPARE(column("name"), QStringList({"Smith", "Beta", "Alpha"}));

    QSignalSpy filter(&model, &RecentProjectsModel::filterChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setFilterText(QStringLiteral("  "));
    QCOMPARE(model.count(), 3);
    model.setFilterText(QStringLiteral("weddings"));
    // No project is called Weddings. Smith is found by the folder its file lies in.
    QCOMPARE(column("name"), QStringList({"Smith"}));
    model.setFilterText(QStringLiteral("ALPHA"));
    QCOMPARE(column("name"), QStringList({"Alpha"}));
    QCOMPARE(model.totalCount(), 3);
    QCOMPARE(filter.count(), 3);
    model.setFilterText(QStringLiteral("ALPHA"));
    QCOMPARE(filter.count(), 3);
    // One reset for each new text, the blank one included, although it hides nothing. Setting the
    // same text again causes neither a notice nor a reset.
    QCOMPARE(reset.count(), 3);
}

namespace
{

// A list with the photo list's role names, one photograph per file name.
void fillPhotos(QStandardItemModel& model, const QStringList& names)
{
    // The numbers differ from those of PhotoListModel, where fileName is 258 and stars is 269. A
    // cell can therefore read this list only if it finds its roles by name.
    model.setItemRoleNames({{Qt::UserRole + 1, "fileName"}, {Qt::UserRole + 2, "stars"}});
    model.clear();
    for (const QString& name : names) {
        auto* item = new QStandardItem;
        // The values are set before the item joins the model, so whoever listens for new rows
        // finds them filled in. appendRow hands the item over to the model, which deletes it.
        item->setData(name, Qt::UserRole + 1);
        item->setData(0, Qt::UserRole + 2);
        model.appendRow(item);
    }
}

} // namespace

// One cell is led through all that can happen to its row, step by step. Each step starts from the
// state the last one left, so the order of the blocks matters. The trick of changing a name with
// signals blocked shows what the cell reads again, since the quiet name would come to light.
void TestLibraryModels::cellFollowsItsRowOnly()
{
    QStandardItemModel model;
    fillPhotos(model, {"a.jpg", "b.jpg", "c.jpg"});
    PhotoCell cell;
    cell.setModel(&model);
    cell.setIndex(1);
    QVERIFY(cell.valid());
    QCOMPARE(cell.fileName(), QStringLiteral("b.jpg"));
    QSignalSpy names(&cell, &PhotoCell::fileNameChanged), stars(&cell, &PhotoCell::starsChanged);

    // Another row's change, and a change of only the stars.
    model.item(0)->setData(4, Qt::UserRole + 2);
    // The change was to row 0, and the cell stands on row 1.
    QCOMPARE(stars.count(), 0);
    model.item(1)->setData(3, Qt::UserRole + 2);
    QCOMPARE(stars.count(), 1);
    QCOMPARE(names.count(), 0);
    QCOMPARE(cell.stars(), 3);
    // A change that names its roles is read for those alone: a name the list
    // changed without a word stays until its own change is announced.
    model.blockSignals(true);
    // With signals blocked the cell hears nothing of the new name. The change of stars after it is
    // announced for the stars role alone, so the cell must still show b.jpg.
    model.item(1)->setData(QStringLiteral("renamed.jpg"), Qt::UserRole + 1);
    model.blockSignals(false);
    model.item(1)->setData(4, Qt::UserRole + 2);
    QCOMPARE(cell.stars(), 4);
    QCOMPARE(cell.fileName(), QStringLiteral("b.jpg"));
    // Brings the list back in line with what the cell shows, this time with its signal, before the
    // next block.
    model.item(1)->setData(QStringLiteral("b.jpg"), Qt::UserRole + 1);
    model.item(1)->setData(3, Qt::UserRole + 2);

    // Rows coming or going after the cell's row leave it alone: a name the
    // list changed without a word stays.
    model.blockSignals(true);
    model.item(1)->setData(QStringLiteral("quiet.jpg"), Qt::UserRole + 1);
    model.blockSignals(false);
    model.appendRow(new QStandardItem(QStringLiteral("d")));
    model.removeRow(3);
    QCOMPARE(cell.fileName(), QStringLiteral("b.jpg"));
    model.item(1)->setData(QStringLiteral("b.jpg"), Qt::UserRole + 1);

    // The row takes the next photograph when one before it goes.
    model.removeRow(0);
    // With row 0 gone, c.jpg stands in row 1. The cell keeps its row number and reads the new
    // photograph in full, with its zero stars as well.
    QCOMPARE(cell.fileName(), QStringLiteral("c.jpg"));
    QCOMPARE(cell.stars(), 0);

    // Set aside, it follows nothing; made active, it catches up at once.
    cell.setActive(false);
    model.item(1)->setData(5, Qt::UserRole + 2);
    QCOMPARE(cell.stars(), 0);
    cell.setActive(true);
    QCOMPARE(cell.stars(), 5);

    // Out of sight and in no window, it follows once the waiting events are
    // handled, or at once when it comes into sight.
    cell.setImmediate(false);
    // The change is noted but not yet read, so the old value still shows until the event loop has
    // run.
    model.item(1)->setData(2, Qt::UserRole + 2);
    QCOMPARE(cell.stars(), 5);
    QTRY_COMPARE_WITH_TIMEOUT(cell.stars(), 2, test::kWaitMs);
    model.item(1)->setData(1, Qt::UserRole + 2);
    // Coming into sight brings the waiting change in at once, without the event loop.
    cell.setImmediate(true);
    QCOMPARE(cell.stars(), 1);

    // Past the end it is empty.
    model.removeRow(1);
    QVERIFY(!cell.valid());
    QCOMPARE(cell.fileName(), QString());

    // A list that learns its roles only with its first row.
    QStandardItemModel later;
    // Set up on a list that has neither rows nor role names, so the roles cannot be looked up yet.
    // They have to be looked up again when the first row comes.
    PhotoCell first;
    first.setModel(&later);
    first.setIndex(0);
    QVERIFY(!first.valid());
    fillPhotos(later, {"z.jpg"});
    QVERIFY(first.valid());
    QCOMPARE(first.fileName(), QStringLiteral("z.jpg"));
}

void TestLibraryModels::gridRowsChangeAtTheEnd_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("none to some") << 0 << 3;
    QTest::newRow("more") << 2 << 5;
    QTest::newRow("fewer") << 5 << 2;
    QTest::newRow("none") << 4 << 0;
}

void TestLibraryModels::gridRowsChangeAtTheEnd()
{
    QFETCH(int, from);
    QFETCH(int, to);
    GridRows grid;
    QAbstractItemModelTester tester(&grid);
    // Brings the grid to its starting number before the spies are made, so only the second change
    // is counted.
    grid.setCount(from);
    QCOMPARE(grid.rowCount(), from);

    // Rows come and go after the last; none is moved or reset, so a view
    // keeps the rows it shows.
    QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted),
        removed(&grid, &QAbstractItemModel::rowsRemoved), reset(&grid, &QAbstractItemModel::modelReset);
    grid.setCount(to);
    QCOMPARE(grid.rowCount(), to);
    QCOMPARE(grid.count(), to);
    // value(0) gives an empty list when there was no signal. The count is checked on the next
    // line, before the arguments are read with at(), which needs them to be there.
    const QList<QVariant> change = to > from ? inserted.value(0) : removed.value(0);
    QCOMPARE(inserted.count() + removed.count(), 1);
    // From 2 to 5 the new rows are 2 to 4, and from 5 to 2 the same rows leave. The first is the
    // smaller count and the last the greater one less one.
    QCOMPARE(change.at(1).toInt(), std::min(from, to));
    QCOMPARE(change.at(2).toInt(), std::max(from, to) - 1);
    QCOMPARE(reset.count(), 0);
    // A count below none is none.
    grid.setCount(-1);
    QCOMPARE(grid.rowCount(), 0);
}

// The provider goes as the program quits: the requests still waiting answer
// without a picture, so quitting waits only for the thumbnails being made.
void TestLibraryModels::thumbnailsWaitingWhenTheProviderGoesAreNotMade()
{
    QTemporaryDir dir;
    // Real JPEG files of some size, so that making a thumbnail takes time and requests are still
    // waiting when the provider goes.
    QImage picture(1024, 768, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    constexpr int requests = 40;
    QStringList ids;
    for (int i = 0; i < requests; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        QVERIFY(picture.save(path, "JPEG"));
        // The engine passes a provider the address without its scheme and provider name. Cutting
        // the first three parts at the slashes leaves that id, including the slashes further on in
        // it.
        ids << ThumbnailProvider::urlFor(path, {}).section(QLatin1Char('/'), 3);
    }
    auto provider = std::make_unique<ThumbnailProvider>(
        std::make_shared<ThumbnailCache>(dir.filePath(QStringLiteral("cache"))));
    std::vector<std::unique_ptr<QQuickImageResponse>> responses;
    int finished = 0;
    for (const QString& id : std::as_const(ids)) {
        // The caller owns each response. They are kept in the vector, since they have to outlive
        // the provider and still give their answer.
        responses.emplace_back(provider->requestImageResponse(id, QSize(200, 150)));
        QObject::connect(responses.back().get(), &QQuickImageResponse::finished,
                         responses.back().get(), [&finished] { ++finished; });
    }
    // Destroys the provider while requests are waiting. Every response must still send finished,
    // because whoever asked would otherwise wait for good.
    provider.reset();
    // Each answer arrives on the thread that asked.
    QTRY_COMPARE_WITH_TIMEOUT(finished, requests, 60000);

    int made = 0;
    // An empty error text means that the thumbnail was made.
    for (const auto& response : responses)
        made += response->errorString().isEmpty() ? 1 : 0;
    // How many were made before the provider went depends on the machine, so the test asks only
    // that it was not all forty.
    QVERIFY2(made < requests, qPrintable(QStringLiteral("%1 of %2 made").arg(made).arg(requests)));
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the code moc
// makes for it has to be included at the end, after the class.
BREVO_TEST_GUILESS_MAIN(TestLibraryModels)
#include "tst_models.moc"
