/*
 * Builds and checks file names by their encoded bytes, because the file system limits bytes, not
 * characters. nameLimit asks the system for the limit, leadingWithin makes the cuts, and the name
 * builders set aside the bytes of their fixed parts before giving it what is left. checkLengths
 * changes nothing and only reports.
 */
#include "filenames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

#include <unistd.h>

namespace brevo::files
{

qsizetype nameLimit(const QString& folder)
{
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // pathconf needs a path that exists, so a folder still to be made is judged by its nearest
    // existing parent; the root ends the climb.
    while (!QFileInfo(existing).isDir() && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    const long limit = ::pathconf(QFile::encodeName(existing).constData(), _PC_NAME_MAX);
    // pathconf gives -1 on an error and also where there is no fixed limit; both take 255.
    return limit > 0 ? qsizetype(limit) : 255;
}

QString leadingWithin(const QString& text, qsizetype bytes)
{
    if (text.toUtf8().size() <= bytes) return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype taken = 0;
    for (qsizetype next = characters.toNextBoundary(); next > 0;
         next = characters.toNextBoundary()) {
        // Adds up whole graphemes: for "aé" and 2 bytes, 1 + 2 passes the limit and only "a" is
        // kept. A budget of zero or less gives an empty text.
        taken += QStringView(text).sliced(end, next - end).toUtf8().size();
        if (taken > bytes) break;
        end = next;
    }
    return text.left(end);
}

QString fitName(const QString& stem, const QString& tail, qsizetype limit)
{
    const qsizetype tailBytes = tail.toUtf8().size();
    if (stem.toUtf8().size() + tailBytes <= limit) return stem + tail;
    // The mark is 13 ASCII characters, so its size is also its bytes: a limit of 255 and the tail
    // .jpg leave 255 - 4 - 13 = 238 for the stem.
    const QString mark =
        QLatin1Char('~') +
        QString::fromLatin1(
            QCryptographicHash::hash(stem.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    return leadingWithin(stem, limit - tailBytes - mark.size()) + mark + tail;
}

QString numbered(const QString& stem, int number, const QString& tail, qsizetype limit)
{
    const QString end = QLatin1Char('-') + QString::number(number) + tail;
    return leadingWithin(stem, std::max<qsizetype>(limit - end.toUtf8().size(), 0)) + end;
}

QString temporaryBeside(const QString& folder, const QString& name, const QString& prefix,
                        const QString& suffix)
{
    const qsizetype room =
        nameLimit(folder) - QFile::encodeName(prefix).size() - QFile::encodeName(suffix).size();
    return prefix + leadingWithin(name, std::max<qsizetype>(room, 0)) + suffix;
}

Status checkLengths(const QString& path, qsizetype mostPathBytes)
{
    const QFileInfo info(path);
    const qsizetype nameBytes = QFile::encodeName(info.fileName()).size();
    // The parent need not exist yet, since nameLimit climbs to a folder that does.
    const qsizetype mostNameBytes = nameLimit(info.absolutePath());
    const qsizetype pathBytes = QFile::encodeName(info.absoluteFilePath()).size();
    if (nameBytes > mostNameBytes)
        return Status::failure(QStringLiteral("The name is too long: it takes %1 bytes, and a "
                                              "file name here can take at most %2.")
                                   .arg(nameBytes)
                                   .arg(mostNameBytes));
    if (pathBytes > mostPathBytes)
        return Status::failure(QStringLiteral("The path is too long: it takes %1 bytes, and it "
                                              "can take at most %2.")
                                   .arg(pathBytes)
                                   .arg(mostPathBytes));
    return Status::success();
}

} // namespace brevo::files
