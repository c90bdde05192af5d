#pragma once

#include "developsettings.h"

#include <QChar>
#include <QString>

namespace brevo
{

// A named develop look. Looks of the program and of packs are built in; ids of
// the program's own begin with "builtin:".
struct Preset {
    QString id;
    QString name;
    bool builtin = false;
    QString category; // the two levels under which the editor files the look
    QString group;
    DevelopSettings settings;
};

namespace presetnames
{
constexpr qsizetype kLength = 80;

// A name as looks, packs and snapshots keep it: control characters (NUL, ESC,
// line breaks) and runs of white space become one space, the ends are trimmed
// and the rest is cut to length without splitting a character.
inline QString cleaned(const QString& text, qsizetype length = kLength)
{
    QString name = text;
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    name = name.simplified();
    if (name.size() <= length) return name;
    qsizetype end = length;
    if (end > 0 && name.at(end - 1).isHighSurrogate()) --end;
    return name.left(end).trimmed();
}
} // namespace presetnames

} // namespace brevo
