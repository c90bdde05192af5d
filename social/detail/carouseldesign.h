#pragma once

#include "albumtemplate.h"

#include <QList>
#include <QString>
#include <QStringList>

// The built-in carousel designs: design rows crossed with colour palettes, in
// one list built on first use and kept, read-only, for the whole run.
namespace brevo::social
{

// One block of consecutive slides: a photo layout with text boxes and accent
// bars. Colours ("fill", a slot layer's color and fill) may name a role:
// "bg", "ink" or "accent".
struct DesignSlide {
    QString layout; // layout notation, such as "V(5:P,2:_)"
    int span = 1;   // 2: one canvas across two neighbouring slides
    bool bleed = false;
    // Text boxes and accent bars, boxed in fractions of the block's canvas
    // ("slots"; Qt reserves the word).
    QList<TemplateSlot> slotList;
    QString fill; // a rectangle under the whole block; empty for none
};

// One design in one palette; lengths are pixels of a slide 1080 pixels wide.
struct CarouselDesign {
    QString id;
    QString name;
    QString category;
    QString background = QStringLiteral("#ffffff");
    QString ink = QStringLiteral("#222222");
    QString accent = QStringLiteral("#c8553d");
    double margin = 48;
    double spacing = 16;
    double radius = 0;
    QList<DesignSlide> slides;

    int slideCount() const;
    // A block whose layout does not parse counts no photographs.
    int photoCount() const;
};

struct DesignRow {
    QString name;
    QString category;
    QList<DesignSlide> slides;
};

struct DesignPalette {
    QString name;
    QString background;
    QString ink;
    QString accent;
    double radius = 0;
    double margin = 48;
    double spacing = 16;
};

QStringList designCategories();
QList<DesignPalette> designPalettes();
// Every design row in every palette, sorted by category; built once.
const QList<CarouselDesign>& carouselDesigns();
// Null when no design has exactly that id.
const CarouselDesign* findDesign(const QString& id);
// The id form of a name: lower case, each run of other characters one "-".
QString designSlug(const QString& name);

// The design rows before a palette is applied, made afresh on each call.
QList<DesignRow> designRows();
// A text slot of a design; the colour may be a role.
TemplateSlot designText(const QString& text, const QString& align, bool bold, bool italic,
                        bool serif, double left, double top, double width, double height,
                        double fontScale, const QString& colour);

} // namespace brevo::social
