#pragma once

#include "album.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace brevo
{

// The project's look for every spread laid out anew, whichever way it is laid
// out: the gap between photographs, the frames' border and the frame shapes offered.
struct AlbumLook {
    double gapMm = -1; // negative: each layout keeps its own spacing
    double borderMm = 0;
    QString borderColor = QStringLiteral("#ffffff");
    QString filter = QStringLiteral("all"); // "all", "no-square" or "ratio-3-2"
};

namespace look
{

AlbumLook of(const AlbumSpec& spec);
// Whether the look offers a frame of this width ÷ height.
bool admits(const AlbumLook& look, double aspect);
// The shape the look offers nearest to this one; the shape itself when offered.
double admitted(const AlbumLook& look, double aspect);
// The largest rectangle of an offered shape about the centre of rect; rect
// itself when its shape is offered.
QRectF shaped(const AlbumLook& look, const QRectF& rect);
// A new layout's frames in the look: each of an offered shape and, when the
// look has a border, with that border. Texts and shapes are left alone.
void dress(const AlbumLook& look, QList<AlbumLayer>& laid);

} // namespace look
} // namespace brevo
