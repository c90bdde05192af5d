#pragma once

#include <QByteArray>
#include <QString>

namespace brevo::test {
// Writes bytes to a file, creating its folder; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
} // namespace brevo::test
