#pragma once

#include "developsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace brevo::storedrecipe
{

// Whether this version reads the stored recipe; one it cannot read (written by
// a newer version, or damaged) is kept byte for byte, never replaced.
inline bool reads(const QByteArray& bytes)
{
    bool ok = false;
    DevelopSettings::fromBytes(bytes, &ok);
    return ok;
}

inline QString unreadNotice(const QString& name)
{
    return QStringLiteral("%1: the stored edit could not be read.").arg(name);
}

// What a command says of the photographs it left alone for that reason.
inline QString leftAloneNotice(const QStringList& names)
{
    if (names.size() == 1) return unreadNotice(names.first());
    return QStringLiteral("%1 photographs were left as they are: their stored edits could not be "
                          "read.")
        .arg(names.size());
}

} // namespace brevo::storedrecipe
