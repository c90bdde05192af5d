#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace brevo {
class ProjectSession;
}

namespace brevo::test {
// Writes bytes to a file, creating its folder; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Adds photographs of these stored sizes, named into folder (their files need
// not exist); gives the new photographs' ids.
QStringList addPhotosOfSizes(ProjectSession& session, const QString& folder,
                             const QList<QSize>& sizes);
} // namespace brevo::test
