/*
 * Tests the preset pack manager from parsing to disk: reading the index and pack documents,
 * listing, installing, removing, and replacing a pack together with its signature. Helpers build
 * JSON from the bottom up, from a look to a pack to an index entry holding the pack's SHA-256, and
 * the publish helpers sign the result with m_key. Managers get their downloads through an injected
 * fetch function, which leads to a fake site or, in one test, to a loopback HTTPS server. The
 * signing keys are shared by all tests, while the temporary folder is replaced before each one.
 */
#include "detail/replacefiles.h"
#include "fakesite.h"
#include "filesizelimit.h"
#include "httpsserver.h"
#include "presetpacks.h"
#include "signature.h"
#include "signing.h"
#include "skips.h"
#include "testsupport.h"
#include "waitlimit.h"
#include "webhost.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSaveFile>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

using namespace brevo;
using test::FakeSite;

// Lets the enum travel through the data column of refreshAndInstall_data(). The macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(brevo::test::FakeSite::Mode)

namespace
{

// The same bytes are hashed, signed, served and compared, so all documents built from objects go
// through this one form. It adds no white space, which packOfSize() relies on to count bytes.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds one element of a pack's presets list. v is inserted after toJson(), so it replaces a
// value already there; tests pass 2 to get a look the parser leaves out.
QJsonObject look(const QString& name, int v = 1)
{
    DevelopSettings recipe;
    recipe.exposure = 0.5;
    QJsonObject json = recipe.toJson();
    json.insert(QStringLiteral("v"), v);
    return {{QStringLiteral("name"), name}, {QStringLiteral("recipe"), json}};
}

QJsonArray looks(int count)
{
    QJsonArray list;
    // Counts from 1, as the numbers in preset ids do, so "Look 3" is the preset that ends in :3.
    for (int i = 1; i <= count; ++i)
        list.append(look(QStringLiteral("Look %1").arg(i)));
    return list;
}

// Returns the object and not its bytes, so that a test can spoil a single key before serialising.
// The default version 3 agrees with the default of entry(); an install is refused when the two
// differ.
QJsonObject packObject(const QString& id, int version = 3, const QJsonArray& presets = looks(2),
                       const QString& name = QStringLiteral("Warm"))
{
    return {{QStringLiteral("schema"), 1},
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("version"), version},
            {QStringLiteral("presets"), presets}};
}

QByteArray pack(const QString& id, int version = 3, const QJsonArray& presets = looks(2))
{
    return compact(packObject(id, version, presets));
}

// A pack of exactly `size` bytes, filled out by a key that is not read.
QByteArray packOfSize(qsizetype size)
{
    QJsonObject object = packObject(QStringLiteral("abc"));
    object.insert(QStringLiteral("padding"), QString());
    // The key is already there with an empty value when the size is taken, so its name, quotes and
    // comma are counted. Each letter then adds exactly one byte: with 400 bare bytes and a size of
    // 1000, 600 letters are filled in. A size below the bare one cannot be reached.
    const qsizetype bare = compact(object).size();
    object.insert(QStringLiteral("padding"), QString(size - bare, QLatin1Char('p')));
    return compact(object);
}

QString digest(const QByteArray& bytes)
{
    // toHex() gives lower-case digits, the form in which the parser also stores the digest it
    // reads from the index.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Describes the bytes only through their digest. Name, version and count are not read from them,
// so a test that downloads nothing can pass "x", and one that changes the pack can leave the list
// saying something else.
QJsonObject entry(const QString& id, const QByteArray& bytes, int version = 3)
{
    return {{QStringLiteral("id"), id},           {QStringLiteral("name"), QStringLiteral("Warm")},
            {QStringLiteral("description"), "d"}, {QStringLiteral("version"), version},
            {QStringLiteral("count"), 2},         {QStringLiteral("sha256"), digest(bytes)}};
}

QByteArray index(const QJsonArray& packs)
{
    return compact({{QStringLiteral("schema"), 1}, {QStringLiteral("packs"), packs}});
}

QUrl server()
{
    // The trailing slash matters to at(), because QUrl::resolved() replaces what follows the last
    // slash: /presets/ gives /presets/abc.json, while /presets would give /abc.json.
    return online::webAddress(QStringLiteral("/presets/"));
}

QString at(const QString& name)
{
    return server().resolved(QUrl(name)).toString();
}

QStringList presetIds(const QList<Preset>& presets)
{
    QStringList ids;
    for (const Preset& preset : presets)
        ids << preset.id;
    return ids;
}

// Spells out the expected ids, such as pack:abc:1. The numbers are places in the pack's presets
// list counted from 1, so a skipped look leaves a gap.
QStringList numberedIds(const QString& pack, const QList<int>& numbers)
{
    QStringList ids;
    for (int n : numbers)
        ids << QStringLiteral("pack:%1:%2").arg(pack).arg(n);
    return ids;
}

// Every status the manager showed and every set change, in order.
struct Journal {
    explicit Journal(PresetPacks& packs)
    {
        // The status is read while the signal is being delivered, so a text that is soon replaced
        // by the next one is still recorded. The manager is the context of the connection and the
        // lambda holds this, so a journal has to stay in place for as long as its manager emits.
        QObject::connect(&packs, &PresetPacks::changed, &packs,
                         [this, &packs] { events << packs.status(); });
        // The marker goes into the same list as the statuses, which lets a test check that the
        // final status comes before the news of the changed set.
        QObject::connect(&packs, &PresetPacks::installedChanged, &packs,
                         [this] { events << QStringLiteral("(installed changed)"); });
    }
    QStringList events;
};

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to get the rows
// for the slot without that ending. The private helpers below are no slots and so are not run as
// tests.
class TestPresetPacks : public QObject
{
    Q_OBJECT

  private slots:
    // Runs once before all tests. The second key is as valid as the first but is not given to a
    // manager, so a signature made with it is well formed and still has to be refused.
    void initTestCase()
    {
        m_key = test::makeSigningKey();
        m_otherKey = test::makeSigningKey();
        QVERIFY(m_key.isValid() && m_otherKey.isValid());
    }

    // Runs before each test and again before each data row, so a row does not see packs installed
    // by the one before. The assignment deletes the previous folder with its contents.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // --- Readers ---

    void validId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a") << "a" << true;
        QTest::newRow("a-1") << "a-1" << true;
        // This row and the next pin the longest id: 40 characters pass, 41 do not.
        QTest::newRow("40 letters") << QString(40, QLatin1Char('x')) << true;
        QTest::newRow("41 letters") << QString(41, QLatin1Char('x')) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("A1") << "A1" << false;
        QTest::newRow("a_b") << "a_b" << false;
        QTest::newRow("a.b") << "a.b" << false;
        // An id becomes part of a file name and of an address, so path characters must not get
        // through.
        QTest::newRow("../x") << "../x" << false;
        // Catches a pattern that ends in a plain $, which in Perl-style expressions also matches
        // before a final line feed.
        QTest::newRow("line feed after") << "a\n" << false;
    }

    void validId()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(PresetPacks::validId(id), valid);
    }

    void indexDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("understood");
        QTest::addColumn<int>("entries");
        const QJsonObject good = entry(QStringLiteral("abc"), "x");
        // The same entry twice gives two rows: the parser does not merge duplicates.
        QTest::newRow("schema 1") << index({good, good}) << true << 2;
        QTest::newRow("schema 2") << compact({{"schema", 2}, {"packs", QJsonArray{good}}}) << false
                                  << 0;
        // The schema has to be the number 1; the text "1" is not converted.
        QTest::newRow("schema as text")
            << compact({{"schema", "1"}, {"packs", QJsonArray{good}}}) << false << 0;
        QTest::newRow("not JSON") << QByteArray("schema: 1") << false << 0;
        // A missing list, or one of the wrong type, counts as an empty list and not as a document
        // that was not understood. The user then reads that there are no packs yet, as
        // refreshStatuses() shows.
        QTest::newRow("no packs") << compact({{"schema", 1}}) << true << 0;
        QTest::newRow("packs not a list") << compact({{"schema", 1}, {"packs", good}}) << true << 0;
        // A bad element costs only itself; the good entry after it is still read.
        QTest::newRow("element not an object") << index({QJsonValue(3), good}) << true << 1;
    }

    void indexDocument()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, understood);
        QFETCH(int, entries);
        // The list starts with one leftover element, so a parser that appends without clearing is
        // caught: the first row would give 3 entries and not 2.
        QList<PresetPacks::Listed> listed{PresetPacks::Listed()};
        QCOMPARE(PresetPacks::parseIndex(bytes, listed), understood);
        // After a refusal the content of the list is left open, so only the return value is
        // checked.
        if (understood) QCOMPARE(listed.size(), entries);
    }

    void indexEntry_data()
    {
        // Each row replaces one key of a valid entry. kept tells whether the entry survives, and
        // field and read name the value to look at afterwards; dropped entries leave those two
        // empty.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("read");
        const QString hex(64, QLatin1Char('a'));
        // Only the length of the digest decides here: 63 characters drop the entry, while 64
        // letters z are kept. Such a text can match no real digest, so an install of that entry
        // would end at the comparison.
        QTest::newRow("sha256 of 63")
            << "sha256" << QJsonValue(hex.left(63)) << false << "" << QVariant();
        QTest::newRow("sha256 of 64 non-hex")
            << "sha256" << QJsonValue(QString(64, QLatin1Char('z'))) << true << "sha256"
            << QVariant(QString(64, QLatin1Char('z')));
        // Upper case is turned to lower case on reading, so it can be compared with the output of
        // toHex().
        QTest::newRow("sha256 upper case")
            << "sha256" << QJsonValue(hex.toUpper()) << true << "sha256" << QVariant(hex);
        // The count is held between 0 and 600, the number of presets that are read from a pack:
        // 1000 becomes 600 and -5 becomes 0.
        QTest::newRow("count 1000")
            << "count" << QJsonValue(1000) << true << "count" << QVariant(600);
        QTest::newRow("count -5") << "count" << QJsonValue(-5) << true << "count" << QVariant(0);
        // A count that is not a whole number, or does not fit an int as in the next row, turns
        // into 0. That is why 1e12 ends at 0 and not at the upper bound of 600.
        QTest::newRow("count 2.5") << "count" << QJsonValue(2.5) << true << "count" << QVariant(0);
        QTest::newRow("count 1e12")
            << "count" << QJsonValue(1e12) << true << "count" << QVariant(0);
        // The version is treated more strictly than the count: a fraction, a text or 0 drops the
        // entry, since the version decides between an update and an installed pack.
        QTest::newRow("version 2.5") << "version" << QJsonValue(2.5) << false << "" << QVariant();
        QTest::newRow("version as text")
            << "version" << QJsonValue("3") << false << "" << QVariant();
        QTest::newRow("version 0") << "version" << QJsonValue(0) << false << "" << QVariant();
        QTest::newRow("bad id") << "id" << QJsonValue("Bad_Id") << false << "" << QVariant();
        QTest::newRow("blank name") << "name" << QJsonValue(" \t ") << false << "" << QVariant();
        // The name is trimmed first and cut to 80 characters afterwards. The two leading blanks
        // are gone before counting, so "Warm " takes 5 characters and 75 of the 100 letters
        // remain.
        QTest::newRow("long name")
            << "name" << QJsonValue(QStringLiteral("  Warm ") + QString(100, QLatin1Char('w')))
            << true << "name" << QVariant(QStringLiteral("Warm ") + QString(75, QLatin1Char('w')));
        QTest::newRow("long description")
            << "description" << QJsonValue(QString(250, QLatin1Char('d'))) << true << "description"
            << QVariant(QString(200, QLatin1Char('d')));
    }

    void indexEntry()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, kept);
        QFETCH(QString, field);
        QFETCH(QVariant, read);
        // The entry is valid before the change, so a drop can come only from the key the row
        // replaces.
        QJsonObject element = entry(QStringLiteral("abc"), "x");
        element.insert(key, value);
        QList<PresetPacks::Listed> listed;
        QVERIFY(PresetPacks::parseIndex(index({element}), listed));
        QCOMPARE(listed.size(), kept ? 1 : 0);
        if (!kept) return;
        const PresetPacks::Listed& e = listed.constFirst();
        const QVariantMap fields{{"sha256", e.sha256},
                                 {"count", e.count},
                                 {"name", e.name},
                                 {"description", e.description}};
        QCOMPARE(fields.value(field), read);
    }

    void packDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        // An empty list of ids stands for a pack that has to be refused as a whole.
        QTest::addColumn<QStringList>("ids");

        // Too long a name is cut to 80 characters, but a blank one refuses the pack.
        QJsonObject longName = packObject(QStringLiteral("abc"));
        longName.insert(QStringLiteral("name"), QString(100, QLatin1Char('n')));
        QTest::newRow("name of 100")
            << compact(longName) << QString(80, QLatin1Char('n')) << numberedIds("abc", {1, 2});
        QJsonObject blankName = packObject(QStringLiteral("abc"));
        blankName.insert(QStringLiteral("name"), QStringLiteral("   "));
        QTest::newRow("blank name") << compact(blankName) << QString() << QStringList();

        QList<int> first600;
        for (int i = 1; i <= 600; ++i)
            first600 << i;
        // Presets after the 600th are left out and the pack is still accepted.
        QTest::newRow("700 presets")
            << pack(QStringLiteral("abc"), 3, looks(700)) << "Warm" << numberedIds("abc", first600);
        QJsonArray second = looks(4);
        // The second look carries format 2 and is skipped, yet the others keep the numbers 1, 3
        // and 4. Ids follow the place in the file, so they do not move when a neighbour becomes
        // readable or unreadable.
        second[1] = look(QStringLiteral("Later format"), 2);
        QTest::newRow("second of another format")
            << pack(QStringLiteral("abc"), 3, second) << "Warm" << numberedIds("abc", {1, 3, 4});
        QJsonArray unnamed = looks(2);
        // A look without a usable name is skipped in the same way, and the remaining one keeps
        // number 2.
        unnamed[0] = look(QStringLiteral(" "));
        QTest::newRow("unnamed look skipped")
            << pack(QStringLiteral("abc"), 3, unnamed) << "Warm" << numberedIds("abc", {2});
        // One look of another format and one element that is no object leave nothing to offer, so
        // the whole pack is refused.
        QTest::newRow("no preset left")
            << pack(QStringLiteral("abc"), 3, {look(QStringLiteral("x"), 2), QJsonValue(7)})
            << QString() << QStringList();
        QTest::newRow("no presets key")
            << compact(QJsonObject{{"schema", 1}, {"id", "abc"}, {"name", "Warm"}, {"version", 3}})
            << QString() << QStringList();
        // The limit itself is still allowed; one byte more is refused. The extra size sits in a
        // key the parser does not read, so nothing but the length can cause the refusal.
        QTest::newRow("4 MiB") << packOfSize(PresetPacks::kMaxPackBytes) << "Warm"
                               << numberedIds("abc", {1, 2});
        QTest::newRow("4 MiB and one byte")
            << packOfSize(PresetPacks::kMaxPackBytes + 1) << QString() << QStringList();
        QJsonObject schema2 = packObject(QStringLiteral("abc"));
        schema2.insert(QStringLiteral("schema"), 2);
        QTest::newRow("schema 2") << compact(schema2) << QString() << QStringList();
        // Versions start at 1. A row uses installedVersion 0 to say that nothing is installed, so
        // a pack with that version could not be told from an absent one.
        QTest::newRow("version 0") << pack(QStringLiteral("abc"), 0) << QString() << QStringList();
        QTest::newRow("bad id") << pack(QStringLiteral("../abc")) << QString() << QStringList();
        QTest::newRow("not JSON") << QByteArray("{") << QString() << QStringList();
    }

    void packDocument()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QStringList, ids);
        QString id;
        QString readName;
        int version = 0;
        QList<Preset> presets;
        const bool accepted = PresetPacks::parsePack(bytes, id, readName, version, presets);
        // An accepted pack has at least one preset, so the empty list can double as the sign of an
        // expected refusal.
        QCOMPARE(accepted, !ids.isEmpty());
        if (!accepted) return;
        QCOMPARE(id, QStringLiteral("abc"));
        QCOMPARE(version, 3);
        QCOMPARE(readName, name);
        QCOMPARE(presetIds(presets), ids);
    }

    void packLooksAreFiledAndCarryOnlyTheLook()
    {
        // The recipe has one setting that belongs to a look, the exposure, and three that belong
        // to a single picture: crop, healing and masks. The parser has to keep the first and drop
        // the others.
        DevelopSettings recipe;
        recipe.exposure = 1;
        recipe.crop.rect = QRectF(0.1, 0.1, 0.5, 0.5);
        recipe.crop.straighten = 4;
        HealStroke stroke;
        stroke.points = {QPointF(0.2, 0.2)};
        recipe.heal = {stroke};
        MaskLayer mask;
        mask.kind = QStringLiteral("radial");
        mask.adjust.insert(QStringLiteral("exposure"), 1);
        recipe.masks = {mask};
        // The three presets cover the ways of filing: without a category, with a category alone,
        // and with both category and group.
        QJsonArray presets{
            QJsonObject{{"name", "Plain"}, {"recipe", recipe.toJson()}},
            QJsonObject{{"name", "Filed"}, {"category", "  Film  "}, {"recipe", recipe.toJson()}},
            QJsonObject{{"name", "Grouped"},
                        {"category", "Film"},
                        {"group", "Slide"},
                        {"recipe", recipe.toJson()}}};
        QString id;
        QString name;
        int version = 0;
        QList<Preset> read;
        QVERIFY(PresetPacks::parsePack(pack(QStringLiteral("abc"), 3, presets), id, name, version,
                                       read));
        QCOMPARE(read.size(), 3);
        // Without a category the pack's name serves as both category and group. A category alone
        // is trimmed and used as the group too, so "  Film  " gives Film and Film; a group that is
        // given is kept.
        const QList<std::pair<QString, QString>> filed{
            {"Warm", "Warm"}, {"Film", "Film"}, {"Film", "Slide"}};
        for (qsizetype i = 0; i < read.size(); ++i) {
            QCOMPARE(std::pair(read[i].category, read[i].group), filed[i]);
            QVERIFY(read[i].builtin);
            QCOMPARE(read[i].settings.exposure, 1.0);
            QVERIFY(read[i].settings.crop.isNeutral());
            QVERIFY(read[i].settings.heal.isEmpty());
            QVERIFY(read[i].settings.masks.isEmpty());
        }
    }

    // --- Listing and installing ---

    void refreshAndInstall_data()
    {
        // Both ways of answering must lead to the same events. With Now the callback runs inside
        // the manager's own call to fetch, and with OtherThread it comes from a thread that does
        // not own the manager.
        QTest::addColumn<FakeSite::Mode>("mode");
        QTest::newRow("answered before the fetch returns") << FakeSite::Mode::Now;
        QTest::newRow("answered on another thread") << FakeSite::Mode::OtherThread;
    }

    void refreshAndInstall()
    {
        QFETCH(FakeSite::Mode, mode);
        FakeSite site;
        site.mode = mode;
        const QByteArray bytes = pack(QStringLiteral("abc"));
        publishIndex(site, {entry(QStringLiteral("abc"), bytes)});
        // The signature is served with stray white space around it, which has to be accepted. The
        // file written later must hold the signature without it.
        const QByteArray signature = test::signatureText(m_key, online::kPresetDomainTag, bytes);
        site.publish(at("abc.json"), bytes);
        site.publish(at("abc.json.sig"), "\n  " + signature + " \r\n\n");

        PresetPacks packs(options(site));
        Journal journal(packs);
        packs.refresh();
        // With Now all is done when refresh() returns. With OtherThread the manager is expected to
        // be busy still, and the next line runs the event loop until it has finished.
        QCOMPARE(packs.busy(), mode == FakeSite::Mode::OtherThread);
        QTRY_VERIFY_WITH_TIMEOUT(!packs.busy(), test::kWaitMs);
        QCOMPARE(journal.events,
                 QStringList({"Looking for preset packs…", "1 preset packs are available."}));
        // The order counts as well: the index is asked for first and its signature after it.
        QCOMPARE(site.requested, QStringList({at("index.json"), at("index.json.sig")}));
        QCOMPARE(packs.packs().constFirst().toMap().value("state"), QVariant("available"));

        journal.events.clear();
        // The list is known by now, so no second look at the server appears among the events and
        // the download starts at once.
        packs.install(QStringLiteral("abc"));
        QTRY_VERIFY_WITH_TIMEOUT(!packs.busy(), test::kWaitMs);
        QCOMPARE(journal.events, QStringList({"Downloading Warm…", "Warm is installed: 2 presets.",
                                              "(installed changed)"}));
        QCOMPARE(test::readFile(packs.fileFor(QStringLiteral("abc"), QStringLiteral(".json"))),
                 bytes);
        // The saved signature is the trimmed text with a single line feed, not the bytes as
        // served.
        QCOMPARE(test::readFile(packs.fileFor(QStringLiteral("abc"), QStringLiteral(".json.sig"))),
                 signature + '\n');
        QCOMPARE(presetIds(packs.installedPresets()), numberedIds("abc", {1, 2}));
        QCOMPARE(packs.installedCount(), 1);
        QCOMPARE(packs.packs().constFirst().toMap().value("state"), QVariant("installed"));
        // A pack may be as large as a pack document; the index and the signatures may not.
        QCOMPARE(site.caps.value(at("abc.json")), PresetPacks::kMaxPackBytes);
        for (const QString& small : {at("index.json"), at("index.json.sig"), at("abc.json.sig")})
            QCOMPARE(site.caps.value(small), online::kMaxAnswerBytes);
    }

    void rowStates_data()
    {
        QTest::addColumn<int>("installed");
        QTest::addColumn<QString>("state");
        // The list offers version 3. An installed 4 is not offered as a step back, an installed 2
        // gets an update, and 0 means that no file is written before the refresh.
        QTest::newRow("newer installed") << 4 << "installed";
        QTest::newRow("older installed") << 2 << "update";
        QTest::newRow("none installed") << 0 << "available";
    }

    void rowStates()
    {
        QFETCH(int, installed);
        QFETCH(QString, state);
        FakeSite site;
        // The digest is that of "x" and fits no pack. Nothing is downloaded here, and listing does
        // not compare digests.
        publishIndex(site, {entry(QStringLiteral("abc"), "x", 3)});
        PresetPacks packs(options(site));
        if (installed) installFiles(packs, pack(QStringLiteral("abc"), installed));
        // The result is read right after the call, so this and the similar tests rely on the
        // site's default mode answering before refresh() returns.
        packs.refresh();
        const QVariantMap row = packs.packs().constFirst().toMap();
        QCOMPARE(row.value("state").toString(), state);
        QCOMPARE(row.value("installedVersion").toInt(), installed);
        QCOMPARE(row.value("version").toInt(), 3);
    }

    void offlineRowsAreTheInstalledPacks()
    {
        // Nothing is published, so the index cannot be fetched and the rows have to come from the
        // install folder alone.
        FakeSite site;
        PresetPacks packs(options(site));
        installFiles(packs, pack(QStringLiteral("abc"), 4, looks(3)));
        packs.refresh();
        QCOMPARE(packs.status(),
                 QStringLiteral(
                     "Could not reach the preset server. Packs you have installed still work."));
        const QVariantList rows = packs.packs();
        QCOMPARE(rows.size(), 1);
        // Comparing the whole map pins the set of keys as well. Without a list the description is
        // empty, the count is the 3 presets in the file, and version and installedVersion are both
        // the installed 4.
        QCOMPARE(rows.constFirst().toMap(), QVariantMap({{"id", "abc"},
                                                         {"name", "Warm"},
                                                         {"description", QString()},
                                                         {"count", 3},
                                                         {"version", 4},
                                                         {"installedVersion", 4},
                                                         {"state", "installed"}}));
        QCOMPARE(packs.installedPresets().size(), 3);
    }

    void refreshStatuses_data()
    {
        QTest::addColumn<QUrl>("serverUrl");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("status");
        // The number of requests shows how far a refresh got: 0 when the address is refused before
        // any contact, 1 when the index fails and its signature is no longer asked for, 2 when
        // both were fetched or tried.
        QTest::addColumn<int>("requests");
        const QString unreachable = QStringLiteral(
            "Could not reach the preset server. Packs you have installed still work.");
        const QString unverified =
            QStringLiteral("The preset list could not be verified, so it was ignored.");
        const QString notUnderstood = QStringLiteral("The preset list was not understood.");
        const QByteArray good = index({entry(QStringLiteral("abc"), "x")});
        QTest::newRow("index not fetched")
            << server() << QByteArray() << "good" << unreachable << 1;
        QTest::newRow("signature not fetched") << server() << good << "missing" << unreachable << 2;
        QTest::newRow("signed with another key") << server() << good << "other" << unverified << 2;
        // Document and signature are both good and are served at this address, so the host alone
        // causes the refusal.
        QTest::newRow("another host") << QUrl(QStringLiteral("https://example.org/presets/"))
                                      << good << "good" << unverified << 0;
        // The expected host is only the beginning of this name, as in host.example.org, which a
        // comparison by prefix would let through.
        QTest::newRow("a look-alike host")
            << QUrl(QStringLiteral("https://%1.example.org/presets/").arg(online::webHost()))
            << good << "good" << unverified << 0;
        QTest::newRow("plain http")
            << QUrl(QStringLiteral("http://%1/presets/").arg(online::webHost())) << good << "good"
            << unverified << 0;
        // The signature is good, so this document gets past verification and is turned down by the
        // parser, with a status of its own.
        QTest::newRow("schema 2") << server() << compact({{"schema", 2}}) << "good" << notUnderstood
                                  << 2;
        QTest::newRow("no packs") << server() << compact({{"schema", 1}}) << "good"
                                  << "There are no extra preset packs yet." << 2;
        // The address with www and without a final slash is accepted, and the files are still
        // looked for under /presets/.
        QTest::newRow("the web prefix")
            << QUrl(QStringLiteral("https://www.%1/presets").arg(online::webHost()))
            << compact({{"schema", 1}}) << "good"
            << "There are no extra preset packs yet." << 2;
    }

    void refreshStatuses()
    {
        QFETCH(QUrl, serverUrl);
        QFETCH(QByteArray, document);
        QFETCH(QString, signature);
        QFETCH(QString, status);
        QFETCH(int, requests);
        FakeSite site;
        PresetPacks::Options o = options(site);
        o.serverUrl = serverUrl;
        PresetPacks packs(std::move(o));
        // The address is taken from the manager's own options and not from the row. For the row
        // without a final slash, resolving against the row's value would publish at /index.json,
        // where the manager does not look.
        const QString address = packs.options().serverUrl.resolved(QUrl("index.json")).toString();
        if (!document.isEmpty()) site.publish(address, document);
        // Signs with m_key for "good" and with the second key for "other". The signature is
        // published even when the index is not, which shows that the manager stops after the first
        // failure.
        if (signature != QLatin1String("missing"))
            site.publish(
                address + ".sig",
                test::signatureText(signature == QLatin1String("good") ? m_key : m_otherKey,
                                    online::kPresetDomainTag, document));
        Journal journal(packs);
        packs.refresh();
        QCOMPARE(journal.events, QStringList({"Looking for preset packs…", status}));
        QVERIFY(!packs.busy());
        QCOMPARE(site.requested.size(), requests);
    }

    void installStatuses_data()
    {
        // The situation is a keyword that installStatuses() turns into one departure from an
        // otherwise good download.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("status");
        const QString unreachable =
            QStringLiteral("Could not download Warm. Check the connection and try again.");
        QTest::newRow("pack not fetched") << "no pack" << unreachable;
        QTest::newRow("signature not fetched") << "no signature" << unreachable;
        // A pack above the cap already fails in the fetch, so the user reads the same text as for
        // a lost connection.
        QTest::newRow("pack over 4 MiB") << "over 4 MiB" << unreachable;
        QTest::newRow("signed with another key")
            << "other key"
            << "Warm could not be verified, so it was not installed.";
        // The signature is valid here. A pack must also be the very one the verified list names,
        // which stops a signed pack from standing in for another.
        QTest::newRow("digest differs") << "other digest"
                                        << "Warm does not match the list, so it was not installed.";
        // The pack says version 2 where the list says 3. Digest and signature both fit, so only
        // the comparison of the contents with the list can refuse it.
        QTest::newRow("version differs") << "version 2"
                                         << "Warm was not understood, so it was not installed.";
        QTest::newRow("id differs") << "id abd"
                                    << "Warm was not understood, so it was not installed.";
        QTest::newRow("pack refused") << "no presets"
                                      << "Warm was not understood, so it was not installed.";
        // A folder takes the place of the signature file, so the second half of the pair cannot be
        // written and the first must not stay behind.
        QTest::newRow("signature not written") << "folder in the way"
                                               << "Warm could not be saved.";
        QTest::newRow("pack above the default fetch cap") << "300 KiB"
                                                          << "Warm is installed: 2 presets.";
    }

    void installStatuses()
    {
        QFETCH(QString, situation);
        QFETCH(QString, status);
        FakeSite site;
        QByteArray bytes = pack(QStringLiteral("abc"));
        // The bytes are changed before the index is built, so digest and signature agree with them
        // and the refusal has to come from the contents. The entry goes on naming abc and version
        // 3.
        if (situation == QLatin1String("version 2")) bytes = pack(QStringLiteral("abc"), 2);
        if (situation == QLatin1String("id abd")) bytes = pack(QStringLiteral("abd"));
        if (situation == QLatin1String("no presets")) bytes = pack(QStringLiteral("abc"), 3, {});
        if (situation == QLatin1String("300 KiB")) bytes = packOfSize(300 * 1024);
        if (situation == QLatin1String("over 4 MiB"))
            bytes = packOfSize(PresetPacks::kMaxPackBytes + 1);
        // One added blank gives the list another digest than that of the pack which is served and
        // signed.
        publishIndex(site,
                     {entry(QStringLiteral("abc"),
                            situation == QLatin1String("other digest") ? bytes + ' ' : bytes)});
        if (situation != QLatin1String("no pack")) site.publish(at("abc.json"), bytes);
        if (situation != QLatin1String("no signature"))
            site.publish(
                at("abc.json.sig"),
                test::signatureText(situation == QLatin1String("other key") ? m_otherKey : m_key,
                                    online::kPresetDomainTag, bytes));
        PresetPacks packs(options(site));
        // Creating this folder also creates the install folder, so the path to the pack file
        // itself is free and writable.
        if (situation == QLatin1String("folder in the way"))
            QVERIFY(
                QDir().mkpath(packs.fileFor(QStringLiteral("abc"), QStringLiteral(".json.sig"))));
        packs.refresh();
        QCOMPARE(packs.status(), QStringLiteral("1 preset packs are available."));

        Journal journal(packs);
        packs.install(QStringLiteral("abc"));
        // The colon separates the outcomes: "is installed: 2 presets." contains it, while the
        // refusals end in "not installed." with a full stop.
        const bool installed = status.contains(QLatin1String("installed:"));
        QStringList expected{"Downloading Warm…", status};
        if (installed) expected << QStringLiteral("(installed changed)");
        QCOMPARE(journal.events, expected);
        QVERIFY(!packs.busy());
        // A refused download writes nothing, not even half a pair.
        QCOMPARE(QFileInfo::exists(packs.fileFor(QStringLiteral("abc"), QStringLiteral(".json"))),
                 installed);
        QCOMPARE(packs.installedCount(), installed ? 1 : 0);
    }

    void installOfAnUnlistedPackWaitsForTheList()
    {
        FakeSite site;
        PresetPacks packs(options(site));
        Journal journal(packs);
        // The list has not been fetched yet, so an install first looks for it and keeps the id as
        // a wish. The failed refresh does not clear that wish.
        packs.install(QStringLiteral("abc"));
        QCOMPARE(journal.events,
                 QStringList({"Looking for preset packs…",
                              "Could not reach the preset server. Packs you have installed still "
                              "work."}));

        publishPack(site, pack(QStringLiteral("abc")));
        journal.events.clear();
        // The refresh that succeeds goes straight on to the wanted pack, so the status with the
        // number of available packs does not appear.
        packs.refresh();
        QCOMPARE(journal.events,
                 QStringList({"Looking for preset packs…", "Downloading Warm…",
                              "Warm is installed: 2 presets.", "(installed changed)"}));

        // Once taken, the wish is gone; an id the server lacks is said so.
        journal.events.clear();
        packs.refresh();
        QCOMPARE(journal.events.last(), QStringLiteral("1 preset packs are available."));
        journal.events.clear();
        // The list is loaded but lacks this id. The manager asks the server once more before it
        // says so, as the pack could have been added since.
        packs.install(QStringLiteral("xyz"));
        QCOMPARE(journal.events,
                 QStringList({"Looking for preset packs…", "That pack is not on the server."}));
    }

    void busyRequestsAndBadIdsEmitNothing()
    {
        FakeSite site;
        PresetPacks packs(options(site));
        QSignalSpy changes(&packs, &PresetPacks::changed);
        QSignalSpy sets(&packs, &PresetPacks::installedChanged);
        // A bad id is turned away before anything happens: no status, no signal, no request.
        // Removing a pack that is not installed is just as quiet.
        packs.install(QStringLiteral("Bad_Id"));
        packs.remove(QStringLiteral("Bad_Id"));
        packs.remove(QStringLiteral("abc")); // nothing installed
        QCOMPARE(changes.size(), 0);
        QVERIFY(site.requested.isEmpty());

        // Hold keeps the callback without calling it, so the manager stays busy for the rest of
        // the test. The one change counted below is the status of the first refresh; the calls
        // made while it is busy add neither a signal nor a request.
        site.mode = FakeSite::Mode::Hold;
        packs.refresh();
        QCOMPARE(changes.size(), 1);
        packs.refresh();
        packs.install(QStringLiteral("abc"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(site.requested.size(), 1);
        QCOMPARE(sets.size(), 0);
    }

    void removeDuringADownload()
    {
        FakeSite site;
        PresetPacks packs(options(site));
        // The files are written before the manager first reads its folder, so the pack counts as
        // installed from the start.
        installFiles(packs, pack(QStringLiteral("abc")));
        publishPack(site, pack(QStringLiteral("abc")));
        packs.refresh();
        QCOMPARE(packs.installedCount(), 1);

        // The mode changes only after the list has been read, so it is the download of the pack
        // that hangs and not the refresh.
        site.mode = FakeSite::Mode::Hold;
        packs.install(QStringLiteral("abc"));
        QVERIFY(packs.busy());
        Journal journal(packs);
        // Removing has to work at once in spite of the download under way. It deletes both files
        // and reports the change, and the manager stays busy because the held fetch has not been
        // answered.
        packs.remove(QStringLiteral("abc"));
        QCOMPARE(journal.events, QStringList({"The pack was removed.", "(installed changed)"}));
        QVERIFY(packs.busy());
        QVERIFY(!QFileInfo::exists(packs.fileFor(QStringLiteral("abc"), QStringLiteral(".json"))));
        QVERIFY(
            !QFileInfo::exists(packs.fileFor(QStringLiteral("abc"), QStringLiteral(".json.sig"))));
        QCOMPARE(packs.installedCount(), 0);
    }

    // --- The install folder ---

    void loadSkipsWhatDoesNotVerify_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("signature");
        QTest::newRow("no signature file") << "abc.json" << pack(QStringLiteral("abc")) << "none";
        QTest::newRow("another key") << "abc.json" << pack(QStringLiteral("abc")) << "other";
        // The file name has to agree with the id inside. A validly signed abd stored as abc.json
        // is skipped.
        QTest::newRow("another id") << "abc.json" << pack(QStringLiteral("abd")) << "good";
        QTest::newRow("upper-case name") << "ABC.json" << pack(QStringLiteral("abc")) << "good";
        // This is the state left behind if only the pack file of a pair were replaced: version 4
        // beside the signature of version 3.
        QTest::newRow("new pack beside the old signature")
            << "abc.json" << pack(QStringLiteral("abc"), 4) << "of version 3";
        QTest::newRow("signature is a folder")
            << "abc.json" << pack(QStringLiteral("abc")) << "folder";
    }

    void loadSkipsWhatDoesNotVerify()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, signature);
        FakeSite site;
        PresetPacks packs(options(site));
        // One good pack lies beside the bad one. A count of 1 then shows that the bad one was
        // skipped and also that it did not stop the reading of the folder.
        installFiles(packs, pack(QStringLiteral("good")));
        const QString path = QDir(packs.options().installFolder).filePath(fileName);
        QVERIFY(test::writeFile(path, bytes));
        if (signature == QLatin1String("folder")) QVERIFY(QDir().mkpath(path + ".sig"));
        // These are the bytes the signature is made for. They differ from the file's bytes in one
        // row only, the one with the old signature.
        const QByteArray signed_ =
            signature == QLatin1String("of version 3") ? pack(QStringLiteral("abc"), 3) : bytes;
        if (signature != QLatin1String("none") && signature != QLatin1String("folder"))
            QVERIFY(test::writeFile(
                path + ".sig",
                test::signatureText(signature == QLatin1String("other") ? m_otherKey : m_key,
                                    online::kPresetDomainTag, signed_) +
                    '\n'));

        QCOMPARE(packs.installedCount(), 1);
        QCOMPARE(packs.packs().constFirst().toMap().value("id"), QVariant("good"));
        // A skipped file stays on disk unchanged; the manager neither deletes nor repairs it.
        QCOMPARE(test::readFile(path), bytes);
    }

    void folderIsReadOnceUntilItChanges()
    {
        FakeSite site;
        PresetPacks packs(options(site));
        installFiles(packs, pack(QStringLiteral("one")));
        QCOMPARE(packs.installedCount(), 1);
        // The second pack is written behind the manager's back after the folder has been read, so
        // the count and the two presets of the first pack stay as they were.
        installFiles(packs, pack(QStringLiteral("two")));
        QCOMPARE(packs.installedCount(), 1);
        QCOMPARE(packs.installedPresets().size(), 2);
        // Removing a pack makes the manager read the folder anew. The count is 1 again, but now it
        // is the pack two, which the ids below prove.
        packs.remove(QStringLiteral("one"));
        QCOMPARE(packs.installedCount(), 1);
        QCOMPARE(presetIds(packs.installedPresets()), numberedIds("two", {1, 2}));
    }

    void failedSecondCommitKeepsThePair_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("an installed pack") << true;
        QTest::newRow("a new pack") << false;
    }

    void failedSecondCommitKeepsThePair()
    {
        QFETCH(bool, update);
        FakeSite site;
        PresetPacks packs(options(site));
        const QString packPath = packs.fileFor(QStringLiteral("abc"), QStringLiteral(".json"));
        const QString signaturePath = packPath + QStringLiteral(".sig");
        QVERIFY(QDir().mkpath(packs.options().installFolder));
        if (update) installFiles(packs, pack(QStringLiteral("abc"), 1));
        // For a new pack there is no file yet. The same read is repeated after the failure, so the
        // comparison holds in both rows.
        const QByteArray oldPack = test::readFile(packPath);
        const QByteArray oldSignature = test::readFile(signaturePath);

        const QByteArray next = pack(QStringLiteral("abc"), 2);
        int commits = 0;
        // The hook stands in for the commit of each file. The first call really commits; for the
        // second the counter is 2, so it returns false without touching the file. At that moment
        // the new pack is already in place beside the old signature, and the replacement has to be
        // undone.
        const bool saved = files::replaceTogether(
            {{packPath, next},
             {signaturePath, test::signatureText(m_key, online::kPresetDomainTag, next)}},
            [&](QSaveFile& file) { return ++commits == 1 && file.commit(); });
        QVERIFY(!saved);
        QCOMPARE(commits, 2);
        QCOMPARE(QFileInfo::exists(packPath), update);
        QCOMPARE(test::readFile(packPath), oldPack);
        QCOMPARE(test::readFile(signaturePath), oldSignature);
        // Files kept for the way back must be gone as well: two files remain for an update and
        // none for a new pack.
        QCOMPARE(QDir(packs.options().installFolder).entryList(QDir::Files).size(), update ? 2 : 0);
        // The manager reads the folder here for the first time, so this checks that the pair
        // restored on disk still verifies.
        QCOMPARE(packs.installedCount(), update ? 1 : 0);
    }

    void installReplacesLinksInsteadOfWritingThroughThem_data()
    {
        QTest::addColumn<QString>("linked");
        QTest::newRow("pack") << ".json";
        QTest::newRow("signature") << ".json.sig";
    }

    void installReplacesLinksInsteadOfWritingThroughThem()
    {
        QFETCH(QString, linked);
        FakeSite site;
        const QByteArray bytes = pack(QStringLiteral("abc"));
        publishPack(site, bytes);
        PresetPacks packs(options(site));
        // The target lies in the temporary folder but outside the install folder, so writing
        // through the link would show up in its contents.
        const QString outside = m_dir->filePath(QStringLiteral("outside.txt"));
        QVERIFY(test::writeFile(outside, "not a pack"));
        const QString entry = packs.fileFor(QStringLiteral("abc"), linked);
        QVERIFY(QDir().mkpath(packs.options().installFolder));
        QVERIFY(QFile::link(outside, entry));

        // No refresh comes first, so this one call fetches the list and then the pack.
        packs.install(QStringLiteral("abc"));
        QTRY_VERIFY_WITH_TIMEOUT(!packs.busy(), test::kWaitMs);
        QCOMPARE(packs.status(), QStringLiteral("Warm is installed: 2 presets."));
        QCOMPARE(test::readFile(outside), QByteArray("not a pack"));
        // The link itself has been replaced by a regular file, and the file it led to keeps its
        // text.
        QVERIFY(!QFileInfo(entry).isSymLink());
        QCOMPARE(test::readFile(packs.fileFor(QStringLiteral("abc"), QStringLiteral(".json"))),
                 bytes);
        QCOMPARE(packs.installedCount(), 1);
    }

    // A failed install puts a link back as it was, not the bytes it led to.
    void failedCommitPutsALinkBack()
    {
        QTemporaryDir folder;
        const QString first = folder.filePath(QStringLiteral("pack.json"));
        const QString second = folder.filePath(QStringLiteral("pack.json.sig"));
        const QString outside = m_dir->filePath(QStringLiteral("outside.txt"));
        QVERIFY(test::writeFile(outside, "not a pack"));
        QVERIFY(QFile::link(outside, first));
        int commits = 0;
        // The first commit replaces the link and the second is made to fail, so the link has to be
        // created again with its old target. The second file did not exist before and must not
        // exist afterwards.
        QVERIFY(!files::replaceTogether(
            {{first, "new pack"}, {second, "new signature"}},
            [&](QSaveFile& file) { return ++commits == 1 && file.commit(); }));
        QCOMPARE(QFileInfo(first).symLinkTarget(), outside);
        QCOMPARE(test::readFile(outside), QByteArray("not a pack"));
        QVERIFY(!QFileInfo::exists(second));
        // Hidden and system entries are listed too, since QDir counts broken links among the
        // system ones. A leftover backup or temporary file would make the list longer.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("pack.json")});
    }

    void fullDiskKeepsThePair()
    {
        QTemporaryDir folder;
        const QString first = folder.filePath(QStringLiteral("pack.json"));
        const QString second = folder.filePath(QStringLiteral("pack.json.sig"));
        QVERIFY(test::writeFile(first, "old pack"));
        QVERIFY(test::writeFile(second, "old signature"));
        // The second file fits the write buffer, so only its flush meets the full disk.
        const QString report = withFileSizeLimit(1000, [&] {
            // The first file has 8 bytes and stays below the limit of 1000, while the second has
            // 3000 and cannot be written in full. Both old files have to survive, although one of
            // the new ones could have been saved.
            const bool saved = files::replaceTogether(
                {{first, QByteArray("new pack")}, {second, QByteArray(3000, 's')}});
            return saved ? QStringLiteral("saved") : QStringLiteral("refused");
        });
        QCOMPARE(report, QStringLiteral("refused"));
        QCOMPARE(test::readFile(first), QByteArray("old pack"));
        QCOMPARE(test::readFile(second), QByteArray("old signature"));
        // Both names are still there and no temporary file is left beside them.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void destroyedManagerRunsNothing()
    {
        FakeSite site;
        site.mode = FakeSite::Mode::Hold;
        auto packs = std::make_unique<PresetPacks>(options(site));
        QSignalSpy changes(packs.get(), &PresetPacks::changed);
        packs->refresh();
        QCOMPARE(site.held.size(), 1);
        // The manager goes while its fetch is still open. The count of 1 below is the status of
        // the refresh, so the destructor itself emits no change.
        packs.reset();
        QCOMPARE(changes.size(), 1);

        const QByteArray document = index({});
        // This copy of the callback outlives the manager, just as one held by a slow network
        // request would.
        const online::FetchCallback late = site.held.constFirst().second;
        // The late answer comes first from another thread and then from this one. A living manager
        // would go on to ask for the signature of the index, so a request count that stays at 1
        // shows that nothing ran.
        QThread* other = QThread::create([late, document] { late(document, QString()); });
        other->start();
        QVERIFY(other->wait(60000));
        // QThread::create() leaves the thread to the caller, and it may be deleted only after it
        // has finished, hence the wait before.
        delete other;
        late(document, QString());
        // Delivers what the calls may have queued for the main thread, so that a delayed reaction
        // would be seen before the last check.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(site.requested.size(), 1);
    }

    // --- Through HTTPS ---

    void installsALargePackOverHttps()
    {
        test::HttpsServer https;
        QVERIFY(https.start());
        // One MiB spans many TLS records, so the body has to be put together from several reads.
        const QByteArray bytes = packOfSize(1024 * 1024);
        const QByteArray list = index({entry(QStringLiteral("abc"), bytes)});
        for (const auto& [name, document] :
             {std::pair("index.json", list), std::pair("abc.json", bytes)}) {
            // The server looks files up by path alone, and these paths equal those the manager
            // builds from server().
            const QByteArray path = "/presets/" + QByteArray(name);
            https.files.insert(path, document);
            https.files.insert(path + ".sig",
                               test::signatureText(m_key, online::kPresetDomainTag, document));
        }

        // Sends what the manager asks of the maker's host to the loopback server.
        PresetPacks packs(
            options([&https](const QUrl& url, qsizetype maxBytes, online::FetchCallback callback) {
                online::FetchOptions fetch;
                // An instrumented build on a busy machine takes its time over TLS.
                fetch.timeoutMs = 900000;
                // Passes the manager's own cap on, so the download succeeds only if the cap asked
                // for the pack is large enough.
                fetch.maxBytes = maxBytes;
                // The test server's certificate is not among the system's authorities, so it is
                // handed to the request as one.
                fetch.caCertificates = {https.certificate()};
                // Only the path of the address is used. The manager still sees the host it expects
                // while the connection goes to the loopback server.
                online::httpGet(https.url(url.path()), fetch, std::move(callback));
            }));
        packs.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(packs.status(), QStringLiteral("1 preset packs are available."),
                                  900000);
        packs.install(QStringLiteral("abc"));
        QTRY_COMPARE_WITH_TIMEOUT(packs.status(), QStringLiteral("Warm is installed: 2 presets."),
                                  900000);
        QCOMPARE(test::readFile(packs.fileFor(QStringLiteral("abc"), QStringLiteral(".json"))),
                 bytes);
    }

  private:
    // Gives a manager the public half of m_key, the key the publish helpers sign with. The install
    // folder is only named here and not created, so a test that puts links or folders into it
    // creates it first.
    PresetPacks::Options options(PresetPacks::FetchFunction fetch) const
    {
        PresetPacks::Options o;
        o.installFolder = m_dir->filePath(QStringLiteral("preset-packs"));
        o.serverUrl = server();
        o.publicKey = m_key.publicKey;
        o.fetchFunction = std::move(fetch);
        return o;
    }

    // The lambda holds the site by reference, so the site has to outlive the manager; the tests
    // declare it first for that reason.
    PresetPacks::Options options(FakeSite& site) const
    {
        return options(
            [&site](const QUrl& url, qsizetype maxBytes, online::FetchCallback callback) {
                site.fetch(url, maxBytes, callback);
            });
    }

    // The signature is made over exactly the bytes that are served, under the domain tag for
    // presets. The same tag serves the index and the packs.
    void publishSigned(FakeSite& site, const QString& name, const QByteArray& bytes) const
    {
        site.publish(at(name), bytes);
        site.publish(at(name + ".sig"),
                     test::signatureText(m_key, online::kPresetDomainTag, bytes) + '\n');
    }

    void publishIndex(FakeSite& site, const QJsonArray& entries) const
    {
        publishSigned(site, QStringLiteral("index.json"), index(entries));
    }

    // Lists the pack abc and serves it with its signature.
    void publishPack(FakeSite& site, const QByteArray& bytes) const
    {
        publishIndex(site, {entry(QStringLiteral("abc"), bytes)});
        publishSigned(site, QStringLiteral("abc.json"), bytes);
    }

    // Puts a signed pack into the install folder as an install would.
    void installFiles(const PresetPacks& packs, const QByteArray& bytes) const
    {
        // The id comes from the document itself, so the file name agrees with it. Tests that need
        // a mismatch write their files themselves.
        const QString id = QJsonDocument::fromJson(bytes).object().value("id").toString();
        // A failed QVERIFY leaves only this helper. The test is marked as failed, but its
        // remaining lines still run.
        QVERIFY(test::writeFile(packs.fileFor(id, QStringLiteral(".json")), bytes));
        QVERIFY(
            test::writeFile(packs.fileFor(id, QStringLiteral(".json.sig")),
                            test::signatureText(m_key, online::kPresetDomainTag, bytes) + '\n'));
    }

    // Held by pointer so that init() can put a fresh folder in its place.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Signs what managers should accept; the key below signs what they must refuse.
    test::SigningKey m_key;
    test::SigningKey m_otherKey;
};

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it is
// included below, after the full definition.
BREVO_TEST_MAIN(TestPresetPacks)
#include "tst_packs.moc"
