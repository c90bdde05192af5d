#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <array>

namespace brevo
{

// One brush stroke of a mask; positions as for heal strokes.
struct MaskStroke {
    double radius = 0.04;
    double feather = 0.5;
    bool erase = false;
    double flow = 1;
    double density = 1;
    bool autoMask = false;
    QList<QPointF> points;

    bool operator==(const MaskStroke& other) const;
};

// One local-adjustment mask, or one part of a mask. Every member exists for
// every kind; the stored form keeps only those of the layer's kind.
struct MaskLayer {
    QString kind = QStringLiteral("brush"); // brush, color, linear, radial, raster, luma
    QString name;
    bool invert = false;
    QList<MaskStroke> strokes;
    QPointF start = QPointF(0.5, 0.25);
    QPointF end = QPointF(0.5, 0.65);
    QPointF centre = QPointF(0.5, 0.5);
    double radiusX = 0.3;
    double radiusY = 0.3;
    double feather = 0.5;
    QByteArray raster;                  // PNG
    QString people;                     // the editor's selection of persons and parts
    QMap<QString, double> adjust;       // by scalar setting name
    QString op = QStringLiteral("add"); // add, subtract, intersect
    QList<MaskLayer> parts;
    double amount = 1;
    double soften = 0;
    double edge = 0;
    double lumaLow = 0;
    double lumaHigh = 1;
    double lumaSmooth = 0.2;
    std::array<double, 3> color{0.5, 0.5, 0.5};
    double colorRange = 0.3;

    bool operator==(const MaskLayer& other) const;
};

} // namespace brevo
