#pragma once

#include "preset.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The two look packs the maker publishes beside the built-in list, and their
// pack documents as the preset-pack download reads them.
namespace brevo
{

QStringList packIds();
// Any id but the wedding pack's names the everyday pack.
QString packName(const QString& id);
QString packDescription(const QString& id);
// The pack's bases crossed with the library variants; empty for an unknown id.
QList<Preset> packLooks(const QString& id);
// Compact JSON of the pack's looks; empty for an unknown id.
QByteArray packJson(const QString& id);

} // namespace brevo
