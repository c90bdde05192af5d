#include "detail/replacefiles.h"

#include "filewrites.h"
#include "foundation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace brevo::files
{

namespace
{

// What a target's entry holds now, to put back: a link stays a link, never
// the bytes it leads to.
struct Previous {
    bool exists = false;
    QString linkTarget;
    QByteArray bytes;
};

// False when the entry is there but could not be put back (a folder, or a file
// that cannot be read).
bool previousEntry(const QString& path, Previous* previous)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        previous->exists = true;
        previous->linkTarget = info.symLinkTarget();
        return !previous->linkTarget.isEmpty();
    }
    if (!info.exists()) return true;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) return false;
    previous->exists = true;
    previous->bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// A name beside path that nothing holds, for a file to be written before it
// takes path's place.
QString freshNameBeside(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    for (;;) {
        const QString candidate =
            folder + QStringLiteral("/.") + newId().left(12) + QStringLiteral(".new");
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink()) return candidate;
    }
}

// Moves the entry at from onto to. The entry at to is replaced, whatever it
// is; a link there is not followed.
bool renameOnto(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool restore(const QString& path, const Previous& previous)
{
    if (!previous.exists) return QFile::remove(path);
    const QString fresh = freshNameBeside(path);
    bool made = false;
    if (!previous.linkTarget.isEmpty()) {
        made = QFile::link(previous.linkTarget, fresh);
    } else {
        QSaveFile file(fresh);
        made = file.open(QIODevice::WriteOnly) && writeFully(file, previous.bytes) &&
               flushFully(file) && file.commit();
    }
    if (made && renameOnto(fresh, path)) return true;
    QFile::remove(fresh);
    return false;
}

} // namespace

bool replaceTogether(const QList<Replacement>& files, const CommitFunction& commit)
{
    // Each file is written under a fresh name of its own, then renamed onto its
    // target: QSaveFile alone would write through a link at the target.
    std::vector<std::unique_ptr<QSaveFile>> written;
    QList<Previous> before(files.size());
    QStringList fresh;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Replacement& replacement = files.at(i);
        fresh.append(freshNameBeside(replacement.path));
        auto file = std::make_unique<QSaveFile>(fresh.last());
        // Flushed here, as a commit would not notice a flush that fails (a full disk).
        if (!previousEntry(replacement.path, &before[i]) || !file->open(QIODevice::WriteOnly) ||
            !writeFully(*file, replacement.bytes) || !flushFully(*file))
            return false; // the written copies are dropped, every target is untouched
        written.push_back(std::move(file));
    }

    for (qsizetype i = 0; i < files.size(); ++i) {
        QSaveFile& file = *written[size_t(i)];
        if ((commit ? commit(file) : file.commit()) && renameOnto(fresh.at(i), files.at(i).path))
            continue;
        QFile::remove(fresh.at(i));
        for (qsizetype done = 0; done < i; ++done)
            restore(files.at(done).path, before.at(done));
        return false;
    }
    return true;
}

} // namespace brevo::files
