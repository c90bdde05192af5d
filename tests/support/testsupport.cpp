/*
 * Builds what tests work on: a temporary home for the program's folders, sound and damaged
 * pictures, and projects with photographs in them. The picture writers start from the same
 * generated noise, and writeUnreadablePhoto and damageKeepingSizeAndTime share one way of zeroing
 * data. reopenWithAlbumName takes a project through saving, closing, a change made directly in its
 * database, and reopening. Failures that are noticed come back as false, an empty value or a
 * message, which the caller has to check.
 */
#include "testsupport.h"

#include "formats.h"
#include "paths.h"
#include "projectfile.h"
#include "projectsession.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QtEndian>

namespace brevo::test {

void AppFoldersInTemporary::use()
{
    paths::setRootOverride(m_dir.filePath(QStringLiteral("root")));
}

AppFoldersInTemporary::~AppFoldersInTemporary()
{
    // Runs before the member m_dir is destroyed, so the override is replaced while the folder
    // still exists.
    paths::setRootOverride(QString());
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace
{
// A picture of noise, so that its data runs well past any cut: a 40 × 30 PNG
// or a 640 × 480 JPEG.
QByteArray noisePicture(bool png)
{
    QImage picture(png ? QSize(40, 30) : QSize(640, 480), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // The value depends on x and y alone, so every run draws the same picture; quint32
            // wraps on overflow.
            quint32 v = (quint32(x) * 73856093u) ^ (quint32(y) * 19349663u);
            v ^= v >> 13;
            v *= 0x5bd1e995u;
            picture.setPixel(x, y, v ^ (v >> 15));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, png ? "png" : "jpg") ? bytes : QByteArray();
}

// The picture whole but for a stretch of its data zeroed, as a bad block leaves it.
QByteArray zeroedData(QByteArray bytes)
{
    // Of 1000 bytes, the 300 from 350 to 649 become zero. As many bytes go in as come out, so the
    // size holds; empty input stays empty.
    const qsizetype zeroed = bytes.size() * 3 / 10;
    return bytes.replace(bytes.size() * 35 / 100, zeroed, QByteArray(zeroed, '\0'));
}
} // namespace

QString writeSoundPhoto(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const QByteArray bytes = noisePicture(false);
    return !bytes.isEmpty() && writeFile(path, bytes) ? path : QString();
}

bool damageKeepingSizeAndTime(const QString& path, bool inPlace)
{
    const QFileInfo before(path);
    const QDateTime modified = before.lastModified();
    const QByteArray damaged = zeroedData(readFile(path));
    if (damaged.isEmpty()) return false;
    const QString written = inPlace ? path : path + QStringLiteral(".new");
    QFile file(written);
    // ReadWrite does not truncate, so the same file is overwritten where it lies; WriteOnly starts
    // the new file empty.
    if (!file.open(inPlace ? QIODevice::ReadWrite : QIODevice::WriteOnly) ||
        file.write(damaged) != damaged.size())
        return false;
    // Flushes the data, so that no later write moves the time set below.
    file.close();
    // QFile::rename does not replace an existing file, so the old one goes first.
    if (!inPlace && (!QFile::remove(path) || !QFile::rename(written, path))) return false;
    QFile again(path);
    return again.open(QIODevice::ReadWrite) &&
           again.setFileTime(modified, QFileDevice::FileModificationTime) &&
           QFileInfo(path).size() == before.size();
}

QString writeUnreadablePhoto(const QString& folder, const QString& kind)
{
    const bool png = kind == u"cut-png" || kind == u"bad-png";
    const QString path = QDir(folder).filePath(kind + QLatin1String(png ? ".png" : ".jpg"));
    const auto made = [&path](bool ok) { return ok ? path : QString(); };
    if (kind == u"folder") return made(QDir().mkpath(path));
    if (kind == u"empty") return made(writeFile(path, {}));
    if (kind == u"text") return made(writeFile(path, "These are words, not a photograph.\n"));
    QByteArray bytes = noisePicture(png);
    if (bytes.isEmpty()) return {};
    if (kind == u"cut-data") return made(writeFile(path, bytes.left(bytes.size() * 7 / 10)));
    if (kind == u"zeroed-data") return made(writeFile(path, zeroedData(bytes)));
    if (kind == u"bad-png") {
        // Every chunk whole, but the picture data's second half garbled: only
        // decoding finds it out.
        const qsizetype data = bytes.indexOf("IDAT") + 4;
        // A chunk is a 4-byte length, a 4-byte type, then the data, so the length starts 8 bytes
        // before data. With a length of 1000, the loop garbles bytes 500 to 999 of the data.
        const qsizetype length = qFromBigEndian<quint32>(bytes.constData() + data - 8);
        for (qsizetype i = data + length / 2; i < data + length; ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
        return made(writeFile(path, bytes));
    }
    // Reached by "cut-png", which keeps half its bytes, and by "cut" and any kind not named above,
    // which keep 200 bytes of the JPEG.
    return made(writeFile(path, bytes.left(png ? bytes.size() / 2 : 200)));
}

QStringList addPhotosOfSizes(ProjectSession& session, const QString& folder,
                             const QList<QSize>& sizes)
{
    const int before = int(session.assets().size());
    QList<PhotoAsset> list;
    for (int i = 0; i < sizes.size(); ++i) {
        PhotoAsset photo;
        // Numbers go on from the photographs already there: with 3 in the session, the first new
        // one is p3.jpg.
        photo.fileName = QStringLiteral("p%1.jpg").arg(before + i);
        photo.sourcePath = folder + QLatin1Char('/') + photo.fileName;
        photo.format = QStringLiteral("jpg");
        photo.width = sizes.at(i).width();
        photo.height = sizes.at(i).height();
        photo.importedAt = nowUtc();
        list << photo;
    }
    session.addAssets(list);
    QStringList ids;
    // The ids are read from the session, not from list; this relies on addAssets putting new
    // photographs at the end.
    for (int i = before; i < session.assets().size(); ++i)
        ids << session.assets().at(i).id;
    return ids;
}

QHash<QString, PhotoAsset> recordsOf(const QHash<QString, QString>& files)
{
    QHash<QString, PhotoAsset> records;
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
        const QFileInfo info(f.value());
        PhotoAsset record;
        record.sourcePath = info.absoluteFilePath();
        record.fileName = info.fileName();
        record.format = info.suffix().toLower();
        record.kind = formats::kindForExtension(info.suffix()).value_or(PhotoKind::Raster);
        record.fileSize = info.size();
        record.fileMtime = info.lastModified().toUTC();
        records.insert(f.key(), record);
    }
    return records;
}

QString reopenWithAlbumName(std::unique_ptr<ProjectSession>& session, const QString& folder,
                            const QString& name, const std::function<void()>& detach)
{
    // The bare photographs of addPhotosOfSizes lack the file facts a project
    // file needs; linked to files, they have them.
    QHash<QString, QString> files;
    for (const PhotoAsset& photo : session->assets()) {
        const QString path = QDir(folder).filePath(QStringLiteral("linked/") + photo.fileName);
        // One byte is enough, since only the facts of the file go into the record.
        if (!writeFile(path, "x")) return QStringLiteral("cannot write ") + path;
        // Linked by an earlier reopen, a photograph stays as it is.
        if (photo.sourcePath != path) files.insert(photo.id, path);
    }
    if (session->relink(recordsOf(files)) != files.size())
        return QStringLiteral("cannot link the photographs");
    const Status saved = session->save();
    if (!saved.ok) return saved.message;
    const QString path = session->file().path();
    const QString albumId = session->album().id;
    detach();
    // From here on a failure returns with session null, so the caller must look at the message
    // before using it.
    session.reset();
    {
        // Opened in a block of its own, so that file is destroyed before ProjectSession opens the
        // same path.
        auto file = ProjectFile::open(path);
        if (!file.ok()) return file.status.message;
        const Status renamed = (*file.value)->database().exec(
            QStringLiteral("UPDATE albums SET name = ? WHERE id = ?"), {name, albumId});
        if (!renamed.ok) return renamed.message;
    }
    auto opened = ProjectSession::open(path);
    if (!opened.ok()) return opened.status.message;
    session = std::move(*opened.value);
    return {};
}

} // namespace brevo::test
