/*
 * Builds https addresses on the host name compiled in as BREVO_WEB_HOST, in lower case.
 */
#include "webhost.h"

namespace brevo::online
{

QString webHost()
{
    return QStringLiteral(BREVO_WEB_HOST).toLower();
}

QUrl webAddress(const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(webHost());
    url.setPath(path);
    return url;
}

} // namespace brevo::online
