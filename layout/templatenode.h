#pragma once

#include "foundation.h"

#include <QList>
#include <QString>

namespace brevo
{

// A guillotine layout in the short text form of the album templates, such as
// "V(2:P,1:H(P,P))": a photo cell "P", an empty cell "_", or a horizontal
// ("H", side by side) or vertical ("V", stacked) cut into weighted parts.
struct TemplateNode {
    enum Kind : int { Photo = 0, Empty = 1, Cut = 2 };

    int kind = Photo;
    bool horizontal = true;
    QList<double> weights;
    QList<TemplateNode> parts;

    int photoCount() const;
    int depth() const;
    // Left and right swapped: horizontal cuts reverse their parts.
    TemplateNode mirrored() const;
    // Canonical text: no blanks, weights of 1 left out.
    QString toText() const;
    static Result<TemplateNode> fromText(const QString& text);
};

} // namespace brevo
