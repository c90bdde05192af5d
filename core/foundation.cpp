/*
 * Converts between the program's values and text or other units: ids, UTC times, paths, byte sizes
 * and print lengths. toIso and fromIso form a pair that keeps milliseconds and answers invalid
 * input with an empty value. Lengths meet in millimetres, and dpi matters only where pixels are
 * involved.
 */
#include "foundation.h"

#include <QLocale>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <cmath>

namespace brevo {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QDateTime nowUtc()
{
    return QDateTime::currentDateTimeUtc();
}

QString toIso(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    // Turned to UTC first, so that the literal Z is true.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QDateTime fromIso(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return {};
    // A text without a zone designator is read as UTC clock time; one with a
    // designator is converted to UTC.
    if (t.timeSpec() == Qt::LocalTime) {
        // Setting the zone keeps the clock reading, where toUTC would shift it by the machine's
        // own offset: 10:00 stays 10:00.
        t.setTimeZone(QTimeZone::utc());
        return t;
    }
    return t.toUTC();
}

QString toLocalPath(const QString& pathOrUrl)
{
    // A plain path is returned untouched, so a % or # in it is not read as URL syntax.
    if (!pathOrUrl.startsWith(QLatin1String("file:")))
        return pathOrUrl;
    return QUrl(pathOrUrl, QUrl::TolerantMode).toLocalFile();
}

QString humanSize(qint64 bytes)
{
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

Unit unitFromString(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("mm"))
        return Unit::Mm;
    if (t == QLatin1String("cm"))
        return Unit::Cm;
    if (t == QLatin1String("px"))
        return Unit::Px;
    // Unknown or empty text counts as inches.
    return Unit::In;
}

QString unitToString(Unit unit)
{
    switch (unit) {
    case Unit::Mm:
        return QStringLiteral("mm");
    case Unit::Cm:
        return QStringLiteral("cm");
    case Unit::Px:
        return QStringLiteral("px");
    case Unit::In:
        break;
    }
    return QStringLiteral("in");
}

double toMillimeters(double v, Unit unit, int dpi)
{
    switch (unit) {
    case Unit::Mm:
        return v;
    case Unit::Cm:
        return v * 10.0;
    case Unit::In:
        return v * 25.4;
    case Unit::Px:
        // Without a positive dpi a pixel length has no physical size, and 0 avoids the division.
        return dpi > 0 ? v / dpi * 25.4 : 0.0;
    }
    return v;
}

double fromMillimeters(double mm, Unit unit, int dpi)
{
    switch (unit) {
    case Unit::Mm:
        return mm;
    case Unit::Cm:
        return mm / 10.0;
    case Unit::In:
        return mm / 25.4;
    case Unit::Px:
        return dpi > 0 ? mm / 25.4 * dpi : 0.0;
    }
    return mm;
}

int millimetersToPixels(double mm, int dpi)
{
    if (dpi <= 0)
        return 0;
    // 210 mm at 300 dpi is 2480.3, so 2480 pixels.
    return static_cast<int>(roundHalfAway(dpi * (mm / 25.4)));
}

} // namespace brevo
