#include "replacefiles.h"

#include "filewrites.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>
#include <optional>
#include <vector>

namespace brevo::files
{

namespace
{

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && writeFully(file, bytes) && flushFully(file) &&
           file.commit();
}

// What a target holds now, to put back: nothing when there is no such file; false when it
// is there but cannot be read back (or is no plain file), as it could not be restored.
bool previousBytes(const QString& path, std::optional<QByteArray>* bytes)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) return false;
    bytes->emplace(file.readAll());
    return file.error() == QFileDevice::NoError;
}

} // namespace

bool replaceTogether(const QList<Replacement>& files, const CommitFunction& commit)
{
    std::vector<std::unique_ptr<QSaveFile>> written;
    QList<std::optional<QByteArray>> before(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Replacement& replacement = files.at(i);
        auto file = std::make_unique<QSaveFile>(replacement.path);
        // Flushed here, as a commit would not notice a flush that fails (a full disk).
        if (!previousBytes(replacement.path, &before[i]) || !file->open(QIODevice::WriteOnly) ||
            !writeFully(*file, replacement.bytes) || !flushFully(*file))
            return false; // the written copies are dropped, every target is untouched
        written.push_back(std::move(file));
    }

    for (qsizetype i = 0; i < files.size(); ++i) {
        QSaveFile& file = *written[size_t(i)];
        if (commit ? commit(file) : file.commit()) continue;
        for (qsizetype done = 0; done < i; ++done) {
            const QString& path = files.at(done).path;
            if (before.at(done))
                writeWhole(path, *before.at(done));
            else
                QFile::remove(path);
        }
        return false;
    }
    return true;
}

} // namespace brevo::files
