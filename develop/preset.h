#pragma once

#include "developsettings.h"
#include "names.h"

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
constexpr qsizetype kLength = names::kLength;

// A name as looks, packs and snapshots keep it.
inline QString cleaned(const QString& text, qsizetype length = kLength)
{
    return names::cleaned(text, length);
}
} // namespace presetnames

} // namespace brevo
