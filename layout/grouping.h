#pragma once

#include "layoutphoto.h"

namespace brevo::grouping
{

// Photographs with a capture time in time order (stable), then those without.
QList<LayoutPhoto> sorted(const QList<LayoutPhoto>& photos);

// The photographs cut into groups, in order; no group is empty.
QList<QList<LayoutPhoto>> group(const QList<LayoutPhoto>& photos, const GroupingOptions& options);

// Time-ordered photographs with each near-identical repeat of the last kept one
// folded into it, keeping the better frame; dropped (if given) gets the count.
QList<LayoutPhoto> withoutNearDuplicates(const QList<LayoutPhoto>& photos, int* dropped);

} // namespace brevo::grouping
