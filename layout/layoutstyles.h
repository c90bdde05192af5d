#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace brevo
{

// The character of an automatically built album. Lengths are fractions of the
// page height, so a style looks the same at every album size.
struct LayoutStyle {
    QString name;
    QString description;
    QList<int> counts; // photographs per spread, used in rotation
    double marginX = 0.06;
    double marginY = 0.06;
    double spacing = 0.012;
    bool fullBleed = false;
    bool fill = false;
    bool wholeSpreadTrees = true;
    bool pageSplit = true;
    bool emptyPage = false;
    bool grid = false;
    double fillTarget = 0.6;
    double coverageWeight = 1.0;
    double cropWeight = 2.0;
    double foldWeight = 1.5;
    double balanceWeight = 0.3; // negative rewards unequal pages
    double unequalSizeWeight = 0;
    double equalSizeWeight = 0;
    QString background = QStringLiteral("#ffffff");

    // Mean of counts; 3.0 when there are none.
    double averagePerSpread() const;
};

namespace layoutstyles
{

// The thirteen built-in styles in their fixed order, built afresh on each call.
QList<LayoutStyle> all();
QStringList names();
// The first style whose name equals name ignoring case, else "Classic".
LayoutStyle named(const QString& name);

} // namespace layoutstyles
} // namespace brevo
