/*
 * Picks bundled sample JPEGs for preview frames and decodes them small. A key's hash gives the
 * starting picture and the slot a fixed stride from it, so the choice needs no stored state.
 * path() and url() turn that choice into a resource path or URL, and SamplePhotos hands the URL to
 * script. picture() decodes a path and keeps the result in one cache shared by all threads behind
 * a mutex.
 */
#include "samplepictures.h"

#include <QCache>
#include <QImageReader>
#include <QMutex>
#include <QStringList>

#include <cmath>

namespace brevo
{

namespace
{

QStringList pictureNames(const char* prefix, int count, int digits)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << QStringLiteral("%1%2.jpg")
                     .arg(QLatin1String(prefix))
                     .arg(n, digits, 10, QLatin1Char('0'));
    return names;
}

// Every picture's name, made once: previews ask for theirs by the thousand.
const QStringList& names(bool wide)
{
    static const QStringList landscape =
        pictureNames("wedding-l-", samples::kLandscapeCount, 2);
    static const QStringList portrait = pictureNames("wedding-p-", samples::kPortraitCount, 3);
    return wide ? landscape : portrait;
}

// The strides 7 and 11 share no factor with the counts 30 and 109, so the slots pass through all
// pictures before one returns. With a hash that leaves 25 modulo 30, wide slots 0, 1 and 2 give
// indexes 25, 2 and 9.
const QString& pictureName(QStringView key, int slot, bool wide)
{
    const quint32 h = samples::hash(key);
    // In double, as the sum would wrap in 32 bits for high hashes.
    const double at = wide ? double(h) + 7.0 * slot : double(h) + 11.0 * slot;
    const int count = wide ? samples::kLandscapeCount : samples::kPortraitCount;
    return names(wide).at(int(std::fmod(at, count)));
}

} // namespace

namespace samples
{

quint32 hash(QStringView key)
{
    quint32 h = 2166136261u;
    for (const QChar c : key) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

QString path(QStringView key, int slot, bool wide)
{
    return QStringLiteral(":/qt/qml/Brevolinta/") + pictureName(key, slot, wide);
}

QString url(QStringView key, int slot, bool wide)
{
    return QStringLiteral("qrc") + path(key, slot, wide);
}

int step(double pixels)
{
    // 50 is past 48 and gives 64; 200 is past 192 and gives 0.
    for (int s = 16; s <= 128; s *= 2) {
        if (pixels <= s) return s;
        if (pixels <= s * 3 / 2) return s * 3 / 2;
    }
    return 0;
}

QImage picture(const QString& path, QSize cover)
{
    const QSize stepped(step(cover.width()), step(cover.height()));
    const QString key = path + QLatin1Char('@') + QString::number(stepped.width()) +
                        QLatin1Char('x') + QString::number(stepped.height());
    // Decoded pictures by path and size, in kilobytes: about the pictures of
    // two screens of previews.
    static QCache<QString, QImage> cache(24 * 1024);
    static QMutex lock;
    {
        QMutexLocker locked(&lock);
        // Copied while locked, as a later insert may evict and delete the cached object. The lock
        // is not held during decoding, so two threads may decode the same picture; the later
        // insert replaces the earlier.
        if (const QImage* kept = cache.object(key)) return *kept;
    }
    QImageReader reader(path);
    const QSize full = reader.size();
    if (full.isEmpty()) return {};
    if (stepped.width() > 0 && stepped.height() > 0) {
        // The larger ratio makes the picture cover both sides: 4096 by 2048 for 64 by 64 gives
        // 1/32, so 128 by 64.
        const double f = std::max(double(stepped.width()) / full.width(),
                                  double(stepped.height()) / full.height());
        if (f < 1)
            reader.setScaledSize(QSize(int(std::ceil(full.width() * f)),
                                       int(std::ceil(full.height() * f))));
    }
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return {};
    QMutexLocker locked(&lock);
    // The cache owns its own QImage and deletes it at once if it costs more than the whole cache;
    // the returned one is unaffected. The minimum of 1 keeps tiny pictures from counting as free.
    cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

} // namespace samples

QString SamplePhotos::pad(int n, int width) const
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

QString SamplePhotos::url(const QString& key, int slot, bool wide) const
{
    return samples::url(key, slot, wide);
}

} // namespace brevo
