#pragma once

#include <QString>
#include <QUrl>

namespace brevo::online
{

// The maker's web host (update notice, download page, preset packs), a value of the build.
QString webHost();
// An https address on the maker's web host with the given path.
QUrl webAddress(const QString& path);

} // namespace brevo::online
