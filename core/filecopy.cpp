/*
 * Finds names for files in a folder and copies files there without overwriting. Both entry points
 * try the numbered names in turn: freePathInFolder stops at the first free one, while
 * copyIntoFolder also stops at a file with the same bytes, compared by size and then by digest.
 */
#include "filecopy.h"

#include "filenames.h"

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
    // An empty answer means unreadable; an empty file still has a 20-byte digest.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) return {};
    return hash.result();
}

namespace
{
// "name.ext", then "name-1.ext", "name-2.ext" … for n = 0, 1, 2 …
QString numberedName(const QFileInfo& file, int n, qsizetype limit)
{
    if (n == 0) return file.fileName();
    // suffix() is only the last part, so "a.tar.gz" splits into "a.tar" and "gz".
    const QString suffix = file.suffix();
    // The number takes whole letters off a long name, so that it fits where the name does.
    return numbered(file.completeBaseName(), n,
                    suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix, limit);
}

// A dangling link still holds the name.
bool taken(const QFileInfo& path)
{
    return path.exists() || path.isSymLink();
}
} // namespace

QString freePathInFolder(const QString& fileName, const QString& folder,
                         const QSet<QString>& promised)
{
    const QFileInfo file(fileName);
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');
    const qsizetype limit = nameLimit(folder);
    for (int n = 0;; ++n) {
        const QString candidate = dir + numberedName(file, n, limit);
        if (!promised.contains(candidate) && !taken(QFileInfo(candidate))) return candidate;
    }
}

QString copyIntoFolder(const QString& source, const QString& folder, bool* created,
                       const QSet<QString>& promised,
                       const std::function<void(const QString&)>& naming)
{
    if (created) *created = false;
    const QFileInfo from(source);
    // Opening a pipe or a device would wait for a writer that never comes.
    if (!from.isFile()) return {};
    const qint64 size = from.size();
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');
    const qsizetype limit = nameLimit(folder);
    std::optional<QByteArray> sourceDigest;

    QString candidate;
    for (int n = 0;; ++n) {
        candidate = dir + numberedName(from, n, limit);
        // Passed over even if the file there has the same bytes.
        if (promised.contains(candidate)) continue;
        const QFileInfo existing(candidate);
        if (!taken(existing)) break;
        if (existing.isFile() && existing.size() == size) {
            // Computed at the first file of equal size and kept for later ones, so a copy that
            // meets no such file never hashes the source.
            if (!sourceDigest) sourceDigest = fileDigest(source);
            // Two unreadable files both give an empty digest; the first test keeps them from
            // counting as equal.
            if (!sourceDigest->isEmpty() && fileDigest(candidate) == *sourceDigest)
                return candidate;
        }
    }
    if (naming) naming(candidate);
    // QFile::copy refuses a target that exists, so a file made there since the check is not
    // overwritten.
    if (!QFile::copy(source, candidate)) return {};
    if (created) *created = true;
    return candidate;
}

} // namespace brevo::files
