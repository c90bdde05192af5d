#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace brevo
{

// Dates on screen use English month abbreviations whatever the user's locale.
inline QString dateText(const QDateTime& time, const QString& format)
{
    return QLocale(QLocale::English).toString(time, format);
}

// A stored UTC time as the user's clock showed it.
inline QString localDateText(const QDateTime& time)
{
    return dateText(time.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

} // namespace brevo
