/*
 * Fetches a signed list of preset packs, installs packs from it into a folder and reads them back
 * as presets. Requests go through fetchSigned, which gets a file and then its ".sig", and hands on
 * bytes only once the signature checks out; the list then goes to handleIndex and a pack to
 * downloaded, and finish clears the busy flag at the end. Installing an id that is not listed yet
 * parks it in m_pendingInstall and refreshes, so handleIndex carries on with the download. Reading
 * the folder is lazy: an install or a removal clears m_loaded, and the next reader verifies and
 * parses the files again.
 */
#include "presetpacks.h"

#include "detail/replacefiles.h"
#include "signature.h"
#include "updatechecker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace brevo
{

namespace
{

// Outcomes of a signed fetch that callers tell apart; the third is the refused address.
const QString kUnreachable = QStringLiteral("unreachable");
const QString kUnsigned = QStringLiteral("unsigned");
const QString kForeignAddress = QStringLiteral("That address is not on the product's own site.");

constexpr qsizetype kNameLength = presetnames::kLength;
constexpr int kDescriptionLength = 200;
constexpr int kCategoryLength = 40;
// SHA-256 gives 32 bytes, written as two hex digits each.
constexpr int kDigestLength = 64;

// A whole number that fits an int; anything else, missing or fractional reads as 0.
int wholeNumber(const QJsonValue& value)
{
    // Callers lean on 0 as the refusing value: a schema must be 1 and a version above 0. So 3.0
    // reads as 3, while 2.5, "3" and 1e12 all read as 0.
    if (!value.isDouble()) return 0;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined.
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

QString text(const QJsonObject& object, const char* key, qsizetype length)
{
    // A member that is missing or not a string goes in as an empty string.
    return presetnames::cleaned(object.value(QLatin1String(key)).toString(), length);
}

// Hands an answer on only once, however often a fetch function calls back.
online::FetchCallback once(online::FetchCallback callback)
{
    // Copies of the returned function share this one flag, which a plain captured bool would not
    // give them. It is atomic because answers may come from different threads at once; only the
    // exchange that finds false passes its answer on.
    auto answered = std::make_shared<std::atomic_bool>(false);
    return
        [answered, callback = std::move(callback)](const QByteArray& body, const QString& error) {
            if (!answered->exchange(true)) callback(body, error);
        };
}

} // namespace

PresetPacks::PresetPacks(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    // Settled once here, so that load and fetchSigned check against the same key.
    if (m_options.publicKey.isEmpty()) m_options.publicKey = online::productionPublicKey();
    if (!m_options.fetchFunction) {
        m_options.fetchFunction = [](const QUrl& url, qsizetype maxBytes,
                                     online::FetchCallback callback) {
            online::FetchOptions fetch;
            fetch.timeoutMs = kFetchTimeoutSeconds * 1000;
            fetch.maxBytes = maxBytes;
            online::httpGet(url, fetch, std::move(callback));
        };
    }
    // Relative names resolve inside the server folder only when its path ends with "/".
    const QString path = m_options.serverUrl.path(QUrl::FullyDecoded);
    // With the path "/packs", "index.json" would resolve to "/index.json"; with "/packs/" it
    // becomes "/packs/index.json". The path is read decoded and set in decoded mode, so a percent
    // sign in it is not interpreted twice.
    if (!path.endsWith(QLatin1Char('/')))
        m_options.serverUrl.setPath(path + QLatin1Char('/'), QUrl::DecodedMode);
}

std::optional<QByteArray> PresetPacks::readSmallFile(const QString& path, qsizetype limit)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > limit || !file.open(QIODevice::ReadOnly)) return {};
    // One byte more than allowed is asked for, so a file that grew after the size check still
    // shows itself: with a limit of 10, a file now 15 long gives 11 bytes and is refused, while
    // exactly 10 pass.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit || file.error() != QFileDevice::NoError) return {};
    return bytes;
}

bool PresetPacks::validId(const QString& id)
{
    // Anchored at the very end: "$" alone would also let a final line feed through.
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9-]{1,40}")));
    // The set holds no dot, slash or upper-case letter, so an accepted id is a single plain part
    // of a file name or address.
    return rule.match(id).hasMatch();
}

bool PresetPacks::parseIndex(const QByteArray& bytes, QList<Listed>& entries)
{
    // Bytes that are not a JSON object give an empty one, whose schema reads as 0 and is refused
    // on the next line.
    const QJsonObject index = QJsonDocument::fromJson(bytes).object();
    if (wholeNumber(index.value(QLatin1String("schema"))) != 1) return false;
    // Cleared only after the schema check, so a refused document leaves the caller's list as it
    // was. A missing "packs" array is no refusal: it gives an empty list and true.
    entries.clear();
    for (const QJsonValue& element : index.value(QLatin1String("packs")).toArray()) {
        const QJsonObject pack = element.toObject();
        Listed entry;
        entry.id = pack.value(QLatin1String("id")).toString();
        entry.name = text(pack, "name", kNameLength);
        entry.description = text(pack, "description", kDescriptionLength);
        entry.version = wholeNumber(pack.value(QLatin1String("version")));
        // The announced count is only for display: 5000 becomes 600 and -3 becomes 0, and the
        // entry stays.
        entry.count = std::clamp(wholeNumber(pack.value(QLatin1String("count"))), 0, kMaxPresets);
        // Lowered because downloaded compares it as text with toHex, which writes lower-case
        // digits.
        entry.sha256 = pack.value(QLatin1String("sha256")).toString().toLower();
        // The version must be above 0, since packs uses 0 for "not installed". Of the digest only
        // the length is tested here; its digits count when downloaded compares them.
        if (validId(entry.id) && !entry.name.isEmpty() && entry.version > 0 &&
            entry.sha256.size() == kDigestLength)
            entries.append(entry);
    }
    return true;
}

// Serves both a fresh download and a file read back by load. The outputs are filled on the way, so
// after false they may hold parts of the refused document.
bool PresetPacks::parsePack(const QByteArray& bytes, QString& id, QString& name, int& version,
                            QList<Preset>& presets)
{
    if (bytes.size() > kMaxPackBytes) return false;
    const QJsonObject pack = QJsonDocument::fromJson(bytes).object();
    if (wholeNumber(pack.value(QLatin1String("schema"))) != 1) return false;
    id = pack.value(QLatin1String("id")).toString();
    name = text(pack, "name", kNameLength);
    version = wholeNumber(pack.value(QLatin1String("version")));
    if (!validId(id) || name.isEmpty() || version <= 0) return false;

    presets.clear();
    int position = 0;
    for (const QJsonValue& element : pack.value(QLatin1String("presets")).toArray()) {
        // Counts each element from 1, used or skipped, because the number becomes part of the
        // preset's id. If the second look cannot be read, the third is still "pack:film:3" and not
        // "pack:film:2".
        ++position;
        // The limit is on looks kept, so skipped ones do not use it up.
        if (presets.size() >= kMaxPresets) break;
        const QJsonObject look = element.toObject();
        bool read = false;
        const DevelopSettings recipe =
            DevelopSettings::fromJson(look.value(QLatin1String("recipe")).toObject(), &read);
        Preset preset;
        preset.name = text(look, "name", kNameLength);
        if (!read || preset.name.isEmpty()) continue; // the others keep their positions
        preset.id = QStringLiteral("pack:%1:%2").arg(id).arg(position);
        preset.builtin = true;
        preset.category = text(look, "category", kCategoryLength);
        // An empty category falls back to the pack's name, and an empty group to the category. The
        // name was checked above, so neither ends up empty.
        if (preset.category.isEmpty()) preset.category = name;
        preset.group = text(look, "group", kCategoryLength);
        if (preset.group.isEmpty()) preset.group = preset.category;
        // A pack carries looks only: no crop, geometry, retouching or masks.
        preset.settings = recipe.colorOnly();
        presets.append(preset);
    }
    // A pack without one usable look counts as refused.
    return !presets.isEmpty();
}

QString PresetPacks::fileFor(const QString& id, const QString& suffix) const
{
    // The id is not checked here: remove tests it first, and the ids of listed entries passed
    // parseIndex. The suffix brings its own dot, as in "film" with ".json.sig".
    return QDir(m_options.installFolder).filePath(id + suffix);
}

// Const because the getters call it; it fills only the mutable caches. A file that fails any step
// is passed over and the others still load.
void PresetPacks::load() const
{
    if (m_loaded) return;
    m_loaded = true;
    m_installed.clear();
    m_installedPresets.clear();

    const QDir folder(m_options.installFolder);
    // The pattern must match the whole name, so the "film.json.sig" files are not taken for packs.
    QStringList names = folder.entryList({QStringLiteral("*.json")},
                                         QDir::Files | QDir::CaseSensitive, QDir::NoSort);
    // Sorted by character value and not by locale, so the presets come in the same order on every
    // system.
    std::sort(names.begin(), names.end());
    for (const QString& fileName : names) {
        const QString path = folder.filePath(fileName);
        const std::optional<QByteArray> bytes = readSmallFile(path, kMaxPackBytes);
        const std::optional<QByteArray> signature =
            readSmallFile(path + QStringLiteral(".sig"), kMaxListBytes);
        if (!bytes || !signature) continue;
        // Trimmed because downloaded stores the signature with a line feed after it.
        if (!online::checkPresetFile(*bytes, signature->trimmed(), m_options.publicKey)) continue;
        Installed pack;
        // The id inside must give the file's own name. A copy under another name would otherwise
        // show up as a second pack with the same id, and remove, which builds its paths from the
        // id, would not find it.
        if (!parsePack(*bytes, pack.id, pack.name, pack.version, pack.presets) ||
            pack.id + QStringLiteral(".json") != fileName)
            continue;
        m_installedPresets.append(pack.presets);
        m_installed.append(pack);
    }
}

const QList<Preset>& PresetPacks::installedPresets() const
{
    load();
    // This refers to the cache itself, which the first load after an install or a removal clears
    // and refills.
    return m_installedPresets;
}

int PresetPacks::installedCount() const
{
    load();
    return int(m_installed.size());
}

// Rows follow the server's order, then come installed packs the list does not name.
QVariantList PresetPacks::packs() const
{
    load();
    QVariantList rows;
    const auto installedVersion = [this](const QString& id) {
        for (const Installed& pack : m_installed)
            if (pack.id == id) return pack.version;
        // Stands for "not installed", as parsePack accepts only versions above 0.
        return 0;
    };
    QStringList listedIds;
    for (const Listed& entry : m_listed) {
        listedIds.append(entry.id);
        const int installed = installedVersion(entry.id);
        // With version 2 installed, a listed 3 gives "update", while a listed 2 or 1 gives
        // "installed".
        const QString state = installed == 0              ? QStringLiteral("available")
                              : installed < entry.version ? QStringLiteral("update")
                                                          : QStringLiteral("installed");
        rows.append(QVariantMap{{QStringLiteral("id"), entry.id},
                                {QStringLiteral("name"), entry.name},
                                {QStringLiteral("description"), entry.description},
                                {QStringLiteral("count"), entry.count},
                                {QStringLiteral("version"), entry.version},
                                {QStringLiteral("installedVersion"), installed},
                                {QStringLiteral("state"), state}});
    }
    for (const Installed& pack : m_installed) {
        // Before the first refresh nothing is listed, so each installed pack gets its row from
        // this loop; its count is then of the looks actually parsed.
        if (listedIds.contains(pack.id)) continue;
        rows.append(QVariantMap{{QStringLiteral("id"), pack.id},
                                {QStringLiteral("name"), pack.name},
                                {QStringLiteral("description"), QString()},
                                {QStringLiteral("count"), int(pack.presets.size())},
                                {QStringLiteral("version"), pack.version},
                                {QStringLiteral("installedVersion"), pack.version},
                                {QStringLiteral("state"), QStringLiteral("installed")}});
    }
    return rows;
}

void PresetPacks::fetchSigned(const QUrl& address, qsizetype maxBytes, SignedDone done)
{
    // Tested before any request goes out; done is then called before this function returns.
    if (!online::UpdateChecker::isProductAddress(address)) {
        done({}, {}, kForeignAddress);
        return;
    }
    QUrl signatureAddress = address;
    signatureAddress.setPath(address.path(QUrl::FullyDecoded) + QStringLiteral(".sig"),
                             QUrl::DecodedMode);
    const QByteArray key = m_options.publicKey;
    // Answers may come on any thread; each is handled here, and not at all once this is gone.
    m_options.fetchFunction(
        address, maxBytes,
        once(online::deliverTo(this, [this, signatureAddress, key, done](const QByteArray& body,
                                                                         const QString& error) {
            // The signature is asked for only once the body has arrived, so a failed body costs no
            // second request.
            if (!error.isEmpty()) {
                done({}, {}, kUnreachable);
                return;
            }
            m_options.fetchFunction(
                signatureAddress, kMaxListBytes,
                once(online::deliverTo(
                    this, [key, body, done](const QByteArray& signature, const QString& error) {
                        // The trimmed form is what is checked and what is handed on for saving.
                        const QByteArray trimmed = signature.trimmed();
                        // The transport error comes first; its empty signature would otherwise be
                        // reported as unsigned.
                        if (!error.isEmpty())
                            done({}, {}, kUnreachable);
                        else if (!online::checkPresetFile(body, trimmed, key))
                            done({}, {}, kUnsigned);
                        else
                            done(body, trimmed, {});
                    })));
        })));
}

// Each request must end here, because refresh and install do nothing while m_busy is set. The flag
// falls before the signal, so a handler of changed can start the next request.
void PresetPacks::finish(const QString& text)
{
    m_busy = false;
    m_status = text;
    emit changed();
}

void PresetPacks::refresh()
{
    if (m_busy) return;
    // Set before the signal, so a handler that calls refresh again returns at once.
    m_busy = true;
    m_status = QStringLiteral("Looking for preset packs…");
    emit changed();
    fetchSigned(
        m_options.serverUrl.resolved(QUrl(QStringLiteral("index.json"))), kMaxListBytes,
        [this](const QByteArray& data, const QByteArray&, const QString& error) {
            // Only an unreachable server gets its own message; a refused address and a bad
            // signature share the one below.
            if (error == kUnreachable)
                finish(QStringLiteral("Could not reach the preset server. Packs you have "
                                      "installed still work."));
            else if (!error.isEmpty())
                finish(QStringLiteral("The preset list could not be verified, so it was ignored."));
            else
                handleIndex(data);
        });
}

void PresetPacks::handleIndex(const QByteArray& data)
{
    QList<Listed> entries;
    if (!parseIndex(data, entries)) {
        finish(QStringLiteral("The preset list was not understood."));
        return;
    }
    // Replaced only by a list that parsed; after a refused one the earlier entries stay.
    m_listed = entries;
    // Taken and cleared in one step, so one request to install starts one download at most.
    const QString pending = std::exchange(m_pendingInstall, QString());
    if (!pending.isEmpty()) {
        for (const Listed& entry : std::as_const(m_listed)) {
            if (entry.id == pending) {
                // m_busy is still set from refresh and stays so through the download, so no other
                // request slips in between.
                download(entry);
                return;
            }
        }
        finish(QStringLiteral("That pack is not on the server."));
        return;
    }
    finish(m_listed.isEmpty()
               ? QStringLiteral("There are no extra preset packs yet.")
               : QStringLiteral("%1 preset packs are available.").arg(m_listed.size()));
}

// A pack that is already installed is fetched again, which is also how an update happens.
void PresetPacks::install(const QString& packId)
{
    if (m_busy || !validId(packId)) return;
    for (const Listed& entry : std::as_const(m_listed)) {
        if (entry.id == packId) {
            download(entry);
            return;
        }
    }
    // Not listed yet: the next index decides.
    m_pendingInstall = packId;
    // Called after the id is stored, since handleIndex looks for it there.
    refresh();
}

void PresetPacks::download(const Listed& entry)
{
    m_busy = true;
    m_status = QStringLiteral("Downloading %1…").arg(entry.name);
    emit changed();
    // The lambda holds its own copy of entry, as the answer may come after this call has returned.
    fetchSigned(m_options.serverUrl.resolved(QUrl(entry.id + QStringLiteral(".json"))),
                kMaxPackBytes,
                [this, entry](const QByteArray& data, const QByteArray& signature,
                              const QString& error) { downloaded(entry, data, signature, error); });
}

void PresetPacks::downloaded(const Listed& entry, const QByteArray& data,
                             const QByteArray& signature, const QString& error)
{
    if (error == kUnreachable) {
        finish(QStringLiteral("Could not download %1. Check the connection and try again.")
                   .arg(entry.name));
        return;
    }
    if (!error.isEmpty()) {
        finish(
            QStringLiteral("%1 could not be verified, so it was not installed.").arg(entry.name));
        return;
    }
    // The signature vouches for the bytes, the digest ties them to this entry: an older pack that
    // is validly signed still fails here.
    if (QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()) !=
        entry.sha256) {
        finish(
            QStringLiteral("%1 does not match the list, so it was not installed.").arg(entry.name));
        return;
    }
    QString id;
    QString name;
    int version = 0;
    QList<Preset> presets;
    // The id decides the file names and load compares it with them, so it must agree with the
    // entry.
    if (!parsePack(data, id, name, version, presets) || id != entry.id ||
        version != entry.version) {
        finish(QStringLiteral("%1 was not understood, so it was not installed.").arg(entry.name));
        return;
    }
    QDir().mkpath(m_options.installFolder);
    // Both files or neither: a new pack beside the old signature would stop loading.
    if (!files::replaceTogether(
            {{fileFor(entry.id, QStringLiteral(".json")), data},
             {fileFor(entry.id, QStringLiteral(".json.sig")), signature + '\n'}})) {
        finish(QStringLiteral("%1 could not be saved.").arg(entry.name));
        return;
    }
    // Cleared before finish, whose changed signal makes readers ask for packs and installedCount
    // again; they would otherwise get the old lists.
    m_loaded = false;
    finish(QStringLiteral("%1 is installed: %2 presets.")
               .arg(entry.name, QString::number(presets.size())));
    emit installedChanged();
}

void PresetPacks::remove(const QString& packId)
{
    if (!validId(packId)) return;
    // Both removals are tried whatever the first one gives, so a pack or signature left alone is
    // cleared away too.
    const bool pack = QFile::remove(fileFor(packId, QStringLiteral(".json")));
    const bool signature = QFile::remove(fileFor(packId, QStringLiteral(".json.sig")));
    // Nothing was there, so the status stays and nobody is told.
    if (!pack && !signature) return;
    // The next load drops the pack: if it is listed its row turns "available", if not the row
    // disappears.
    m_loaded = false;
    m_status = QStringLiteral("The pack was removed.");
    emit changed();
    emit installedChanged();
}

} // namespace brevo
