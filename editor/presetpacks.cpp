#include "presetpacks.h"

#include "signature.h"

namespace brevo
{

PresetPacks::PresetPacks(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    if (m_options.publicKey.isEmpty()) m_options.publicKey = online::productionPublicKey();
    if (!m_options.fetchFunction) {
        m_options.fetchFunction = [](const QUrl& url, online::FetchCallback callback) {
            online::httpGet(url, kFetchTimeoutSeconds, std::move(callback));
        };
    }
    // Relative names resolve inside the server folder only when its path ends with "/".
    const QString path = m_options.serverUrl.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        m_options.serverUrl.setPath(path + QLatin1Char('/'), QUrl::DecodedMode);
}

} // namespace brevo
