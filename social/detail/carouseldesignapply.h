#pragma once

#include "album.h"
#include "detail/carouseldesign.h"
#include "foundation.h"

#include <QStringList>

namespace brevo::social
{

// The carousel relaid as the design: its slides, background, frames filled
// with `photos` in order and texts fitted to their boxes. Id, name, size and
// dpi stay. leftover, when given, receives the photographs beyond the frames.
Result<Album> applyDesign(const CarouselDesign& design, const Album& document,
                          const QStringList& photos, QStringList* leftover = nullptr);

} // namespace brevo::social
