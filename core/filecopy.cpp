#include "filecopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace brevo::files
{

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) return {};
    return hash.result();
}

QString copyIntoFolder(const QString& source, const QString& folder, bool* created)
{
    if (created) *created = false;
    const QFileInfo from(source);
    // Opening a pipe or a device would wait for a writer that never comes.
    if (!from.isFile()) return {};
    const QString base = from.completeBaseName();
    const QString suffix = from.suffix();
    const qint64 size = from.size();
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');
    std::optional<QByteArray> sourceDigest;

    QString candidate = dir + from.fileName();
    for (int n = 1;; ++n) {
        const QFileInfo existing(candidate);
        // A dangling link still holds the name.
        if (!existing.exists() && !existing.isSymLink()) break;
        if (existing.isFile() && existing.size() == size) {
            if (!sourceDigest) sourceDigest = fileDigest(source);
            if (!sourceDigest->isEmpty() && fileDigest(candidate) == *sourceDigest)
                return candidate;
        }
        candidate =
            dir + (suffix.isEmpty() ? QStringLiteral("%1-%2").arg(base).arg(n)
                                    : QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(suffix));
    }
    if (!QFile::copy(source, candidate)) return {};
    if (created) *created = true;
    return candidate;
}

} // namespace brevo::files
