#pragma once

#include "album.h"

#include <QList>
#include <QString>

// Carousel and collage documents: the sizes offered for them and how a new one
// is made. Pure functions; nothing here keeps state.
namespace brevo::social
{

// A named canvas size: one carousel slide, or a whole collage.
struct CanvasPreset {
    QString value; // the id a preset is chosen by
    QString label;
    QString note;
    int width = 1080; // px
    int height = 1080;
    int dpi = 254; // 254 dpi makes 10 px one millimetre
};

QList<CanvasPreset> carouselPresets();
QList<CanvasPreset> collagePresets();
// Collages first, then carousels (their shared ids give the collage row); an
// unknown id gives the first carousel preset.
CanvasPreset presetNamed(const QString& value);

// A new empty document: one white canvas of 1 to 20 slides of the preset's size.
Album makeCarousel(const QString& name, const CanvasPreset& preset, int slides);
Album makeCollage(const QString& name, const CanvasPreset& preset);
// A collage becomes a carousel of one slide; every other album is returned as it is.
Album asCarousel(const Album& album);

} // namespace brevo::social
