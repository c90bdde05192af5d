/*
 * Reads and writes templates as JSON, one to a file or several in a pack. readFile opens the path,
 * reads it within a size limit, closes it, and only then parses the bytes and chooses by the
 * "format" value between a single template and readPack, which takes a pack element by element.
 * writeFile goes the other way, picks one of the two forms and hands the finished bytes to
 * files::saveNew. Failures are returned as messages ready to show, not as codes.
 */
#include "templatefiles.h"
#include "savenew.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevo::templates
{

namespace
{
constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
constexpr qsizetype kMaxTemplates = 5000;
constexpr qsizetype kMaxPackName = 120;
constexpr qint64 kChunk = 1 << 16;
const QLatin1String kPackFormat("brevolinta.templatepack");
const QLatin1String kTemplateFormat("brevolinta.template");

// For Failed, readBounded also leaves the errno value in its error argument.
enum class Read { Done, TooLarge, Failed };

// Reads to the end, or stops one byte past the limit: a file may grow after
// its size was looked at.
Read readBounded(int fd, qint64 sizeHint, QByteArray& bytes, int& error)
{
    // The size only saves reallocations; a wrong one does not change what is read.
    bytes.reserve(qsizetype(std::min(sizeHint, kMaxBytes) + 1));
    while (bytes.size() <= kMaxBytes) {
        // Never 0 inside the loop, as a read of 0 bytes would look like the end. With exactly 8
        // MiB read it is 1: that last byte tells a file of just the limit, which is Done, from a
        // longer one.
        const qint64 want = std::min(kChunk, kMaxBytes + 1 - bytes.size());
        const qsizetype at = bytes.size();
        // The buffer grows before the read and is then cut to what arrived, so a short read leaves
        // no stray bytes between chunks.
        bytes.resize(at + qsizetype(want));
        const ssize_t n = ::read(fd, bytes.data() + at, size_t(want));
        if (n < 0) {
            bytes.resize(at);
            // A signal came before any data; the buffer is already back to its old length, so the
            // read is simply repeated.
            if (errno == EINTR) continue;
            error = errno;
            return Read::Failed;
        }
        bytes.resize(at + qsizetype(n));
        if (n == 0) return Read::Done;
    }
    return Read::TooLarge;
}

// The version of a pack as a whole number; 0 when missing or not whole.
double versionOf(const QJsonValue& value)
{
    // Kept as a double so that a huge number in the file is compared as it is and never converted
    // to an int that cannot hold it.
    const double v = value.toDouble(0);
    return value.isDouble() && std::isfinite(v) && v == std::floor(v) ? v : 0;
}

Result<FileContents> readPack(const QJsonObject& o)
{
    using R = Result<FileContents>;
    if (versionOf(o.value(QStringLiteral("version"))) >= 2)
        return R::failure(QStringLiteral("This pack was made by a newer version of Brevolinta."));
    FileContents contents;
    contents.name = o.value(QStringLiteral("name")).toString().trimmed().left(kMaxPackName);
    const QJsonArray elements = o.value(QStringLiteral("templates")).toArray();
    // Checked before any element is parsed, so an oversized pack costs no further work.
    if (elements.size() > kMaxTemplates)
        return R::failure(QStringLiteral("This pack holds more than 5,000 templates."));
    for (const QJsonValue& element : elements) {
        // An element that is not an object arrives here as an empty object.
        Result<AlbumTemplate> t = AlbumTemplate::fromJson(element.toObject());
        if (t.ok())
            contents.templates.append(std::move(*t.value));
        else
            contents.problems.append(t.status.message);
    }
    // One usable template is enough: of five elements with two refused, the caller gets three
    // templates and two problems. Only a pack without a usable one fails.
    if (!contents.templates.isEmpty()) return R::success(contents);
    if (!contents.problems.isEmpty())
        return R::failure(QStringLiteral("No template in this pack can be used. First problem: %1")
                              .arg(contents.problems.first()));
    return R::failure(QStringLiteral("This pack holds no templates."));
}

} // namespace

Result<FileContents> readFile(const QString& path)
{
    using R = Result<FileContents>;
    const QString name = QFileInfo(path).fileName();
    const auto cannotOpen = [&](const QString& why) {
        return R::failure(QStringLiteral("Cannot open %1: %2.").arg(name, why));
    };
    const QString notRegular = QStringLiteral("not a regular file");
    const QByteArray local = QFile::encodeName(path);

    // Opening a FIFO would wait for a writer and a device never ends: only
    // regular files (links followed) are opened.
    struct stat st;
    if (::stat(local.constData(), &st) == 0 && !S_ISREG(st.st_mode)) return cannotOpen(notRegular);
    // O_NONBLOCK lets the open return at once if the name has become a FIFO since the stat;
    // reading a regular file is not affected by it. O_CLOEXEC keeps the descriptor out of programs
    // started meanwhile.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return cannotOpen(qt_error_string(errno));
    // The name may point elsewhere by now; what counts is what was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return cannotOpen(notRegular);
    }
    QByteArray bytes;
    // The errno of a failed read is kept here because close may overwrite the global one before
    // the message is made.
    int error = 0;
    const Read read =
        st.st_size > kMaxBytes ? Read::TooLarge : readBounded(fd, st.st_size, bytes, error);
    ::close(fd);
    if (read == Read::TooLarge)
        return R::failure(QStringLiteral("%1 is too large to be a template file.").arg(name));
    if (read == Read::Failed) return cannotOpen(qt_error_string(error));

    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return R::failure(
            QStringLiteral("%1 is not a template file (%2).").arg(name, parse.errorString()));
    const QJsonObject o = doc.object();
    // A missing value is undefined and equals neither format, so such a file ends at the last
    // refusal.
    const QJsonValue format = o.value(QStringLiteral("format"));
    if (format == QJsonValue(kPackFormat)) return readPack(o);
    if (format == QJsonValue(kTemplateFormat)) {
        Result<AlbumTemplate> t = AlbumTemplate::fromJson(o);
        if (!t.ok()) return R::failure(t.status);
        FileContents contents;
        contents.templates.append(std::move(*t.value));
        return R::success(contents);
    }
    return R::failure(
        QStringLiteral("%1 is not a Brevolinta template or template pack.").arg(name));
}

Status writeFile(const QString& path, const QList<AlbumTemplate>& templates,
                 const QString& packName)
{
    if (templates.isEmpty()) return Status::failure(QStringLiteral("There is nothing to export."));
    // lstat: a dangling link is a taken name too.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return Status::failure(QStringLiteral("%1 already exists; choose another name.")
                                   .arg(QFileInfo(path).fileName()));

    QJsonObject document;
    // A pack name forces a pack even for one template, since the single form has no place for it.
    if (templates.size() == 1 && packName.isEmpty()) {
        document = templates.first().toJson();
    } else {
        QJsonArray list;
        for (const AlbumTemplate& t : templates)
            list.append(t.toJson());
        document.insert(QStringLiteral("format"), kPackFormat);
        // Must stay below the version that readPack refuses, or packs written here could not be
        // read back.
        document.insert(QStringLiteral("version"), 1);
        document.insert(QStringLiteral("name"),
                        packName.isEmpty() ? QStringLiteral("Templates") : packName);
        document.insert(QStringLiteral("templates"), list);
    }
    return files::saveNew(path, QJsonDocument(document).toJson(QJsonDocument::Indented));
}

} // namespace brevo::templates
