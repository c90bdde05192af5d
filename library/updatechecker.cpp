/*
 * Fetches a signed update notice over the network and reports whether it names a version newer
 * than the running one. A check takes two fetches, the notice and then its signature, and nothing
 * in the notice is parsed before the signature has passed. It ends in finish() with a text, or at
 * the end of handleNotice() with a newer version recorded; both clear m_checking, which holds off
 * a second check meanwhile. The on/off choice and the dismissed version are kept in an INI file.
 */
#include "updatechecker.h"

#include "signature.h"
#include "webhost.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace brevo::online
{

namespace
{

const QString kCheckKey = QStringLiteral("updates/check");
const QString kDismissedKey = QStringLiteral("updates/dismissed");
constexpr int kFirstCheckMs = 8000;
constexpr int kCheckIntervalMs = 6 * 60 * 60 * 1000;
constexpr int kTimeoutSeconds = 15;

QString unreachableText()
{
    return QStringLiteral("Could not reach the update server.");
}

} // namespace

UpdateChecker::UpdateChecker(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    if (m_options.publicKey.isEmpty()) m_options.publicKey = productionPublicKey();
    if (!m_options.fetch) {
        m_options.fetch = [](const QUrl& url, FetchCallback callback) {
            httpGet(url, kTimeoutSeconds, std::move(callback));
        };
    }
    const QString path =
        m_options.settingsPath.isEmpty() ? defaultSettingsPath() : m_options.settingsPath;
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    m_enabled = m_settings->value(kCheckKey, true).toBool();
    m_dismissedVersion = m_settings->value(kDismissedKey).toString();

    // The timer keeps running while checks are switched off: checkNow(false) then returns at once,
    // so switching them on needs no restart of the timer.
    if (m_options.automaticChecks) {
        QTimer::singleShot(kFirstCheckMs, Qt::CoarseTimer, this, [this] { checkNow(false); });
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::CoarseTimer);
        m_timer->setInterval(kCheckIntervalMs);
        connect(m_timer, &QTimer::timeout, this, [this] { checkNow(false); });
        m_timer->start();
    }
}

UpdateChecker::~UpdateChecker() = default;

QString UpdateChecker::defaultSettingsPath()
{
    // Kept in a file of our own: with no organisation name Qt would pick an odd folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Brevolinta/Brevolinta.conf");
}

// Compares part by part as numbers, so 1.10 is newer than 1.9. A missing part counts as 0, which
// makes 1.2 and 1.2.0 equal, and so does a part that is not a number.
bool UpdateChecker::isNewer(const QString& candidate, const QString& current)
{
    const QStringList a = candidate.split(QLatin1Char('.'));
    const QStringList b = current.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qulonglong x = i < a.size() ? a.at(i).toULongLong() : 0;
        const qulonglong y = i < b.size() ? b.at(i).toULongLong() : 0;
        if (x != y) return x > y;
    }
    return false;
}

bool UpdateChecker::isProductAddress(const QUrl& url)
{
    const QString host = url.host().toLower();
    return url.scheme() == QLatin1String("https") &&
           (host == webHost() || host == QStringLiteral("www.") + webHost());
}

void UpdateChecker::setEnabled(bool on)
{
    if (on == m_enabled) return;
    m_enabled = on;
    m_settings->setValue(kCheckKey, on);
    m_settings->sync();
    emit enabledChanged();
    // Needs m_enabled set above, or checkNow(false) would turn the request away.
    if (on) checkNow(false);
}

// A manual check runs even with checks switched off; any call during a running check is dropped.
void UpdateChecker::checkNow(bool manual)
{
    if (m_checking || (!manual && !m_enabled)) return;
    m_checking = true;
    m_manual = manual;
    if (manual) m_status = QStringLiteral("Checking…");
    emit changed();
    m_options.fetch(m_options.manifestUrl,
                    deliverTo(this, [this](const QByteArray& body, const QString& error) {
                        noticeArrived(body, error);
                    }));
}

void UpdateChecker::noticeArrived(const QByteArray& body, const QString& error)
{
    if (!error.isEmpty()) {
        finish(unreachableText());
        return;
    }
    QUrl signatureUrl = m_options.manifestUrl;
    // The suffix goes on the path, not on the whole address, so a query stays behind it:
    // /a.json?x=1 becomes /a.json.sig?x=1.
    signatureUrl.setPath(signatureUrl.path() + QStringLiteral(".sig"));
    m_options.fetch(signatureUrl, deliverTo(this, [this, body](const QByteArray& signature,
                                                               const QString& error) {
                        signatureArrived(body, signature, error);
                    }));
}

void UpdateChecker::signatureArrived(const QByteArray& notice, const QByteArray& signature,
                                     const QString& error)
{
    if (!error.isEmpty())
        finish(unreachableText());
    else
        handleNotice(notice, signature);
}

void UpdateChecker::handleNotice(const QByteArray& body, const QByteArray& signature)
{
    if (!checkManifest(body, signature, m_options.publicKey)) {
        finish(QStringLiteral("The update information could not be verified, so it was ignored."));
        return;
    }
    const QJsonObject notice = QJsonDocument::fromJson(body).object();
    const QString version = notice.value(QStringLiteral("version")).toString();
    const QJsonValue schema = notice.value(QStringLiteral("schema"));
    // A body that is not a JSON object gives an empty one and ends here too. A schema written as
    // the text "1" is refused.
    if (!schema.isDouble() || schema.toDouble() != 1 || version.isEmpty()) {
        finish(QStringLiteral("The update information was not understood."));
        return;
    }
    if (!isNewer(version, m_options.currentVersion)) {
        // Cleared before finish(), which shows its text when an update is on offer: an automatic
        // check that finds nothing newer thus stays silent.
        m_available = false;
        finish(QStringLiteral("Brevolinta is up to date (%1).").arg(m_options.currentVersion));
        return;
    }

    QStringList notes;
    for (const QJsonValue& line : notice.value(QStringLiteral("notes")).toArray())
        notes.append(line.toString());
    const QUrl url(notice.value(QStringLiteral("url")).toString());
    m_latestVersion = version;
    m_released = notice.value(QStringLiteral("released")).toString();
    m_notes = notes;
    m_downloadUrl = isProductAddress(url) ? url.toString()
                                          : webAddress(QStringLiteral("/download/")).toString();
    const bool wasAvailable = m_available;
    // Only the very version dismissed stays quiet: after dismissing 1.4, a notice of 1.5 is
    // offered again.
    m_available = version != m_dismissedVersion;
    m_checking = false;
    if (m_manual || m_available) m_status = QStringLiteral("Version %1 is available.").arg(version);
    emit changed();
    // Signalled only when an offer appears, so the repeated checks do not announce it again each
    // time.
    if (m_available && !wasAvailable) emit updateAvailable(version, notes);
}

// Leaves m_available as it is, so a failed check does not withdraw an earlier offer.
void UpdateChecker::finish(const QString& text)
{
    m_checking = false;
    if (m_manual || m_available) m_status = text;
    emit changed();
}

void UpdateChecker::dismiss()
{
    // Empty until a check has found a newer version; there is nothing to dismiss before that.
    if (m_latestVersion.isEmpty()) return;
    m_dismissedVersion = m_latestVersion;
    m_available = false;
    m_settings->setValue(kDismissedKey, m_dismissedVersion);
    m_settings->sync();
    emit changed();
}

void UpdateChecker::openDownload()
{
    const QUrl url(m_downloadUrl);
    // An empty address fails this test as well, so a call before any version was found opens
    // nothing.
    if (isProductAddress(url)) QDesktopServices::openUrl(url);
}

} // namespace brevo::online
