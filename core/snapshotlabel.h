#pragma once

#include "records.h"

namespace brevo
{

// A snapshot is a history entry whose label starts with this prefix; the rest is its name.
inline const QString& snapshotPrefix()
{
    static const QString prefix = QStringLiteral("Snapshot: ");
    return prefix;
}

inline bool isSnapshot(const HistoryEntry& entry)
{
    return entry.label.startsWith(snapshotPrefix());
}

inline QString snapshotName(const HistoryEntry& entry)
{
    return entry.label.mid(snapshotPrefix().size());
}

} // namespace brevo
