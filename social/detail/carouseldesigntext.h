#pragma once

#include "album.h"

#include <QList>

// Sizing the texts of an applied design so that they fit their boxes.
namespace brevo::social
{

// Whether the layer's text, set in its font at `size` points, fits its box
// when wrapped at words. An empty text always fits; no size fits nothing.
bool textFits(const AlbumLayer& layer, double size);
// Sets the text layer at `size`, first letting a too short box grow about its
// centre (up to three times, within the slide's height and off the frames),
// then shrinking the size until it fits, down to 30 % of `size`.
void fitText(AlbumLayer& text, double size, double slideHeight, const QList<AlbumLayer>& frames);
// A text overlapping one below it ends just above it, its size refitted.
void settleTexts(QList<AlbumLayer>& layers);

} // namespace brevo::social
