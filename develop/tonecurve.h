#pragma once

#include <QList>
#include <QPointF>

#include <vector>

namespace brevo
{

// A monotone-preserving cubic curve through points in the unit square; it never
// overshoots between points that are monotone themselves.
struct ToneCurve {
    // At least two points, x strictly increasing by more than 0.0001, inside the
    // unit square. Written only through setPoints.
    QList<QPointF> points;
    // One slope per point, derived from points.
    std::vector<double> tangents;

    ToneCurve();
    explicit ToneCurve(const QList<QPointF>& points);

    // Cleans the points (drops non-finite, clamps, sorts, thins) and rebuilds the
    // tangents; fewer than two survivors give the identity.
    void setPoints(const QList<QPointF>& points);
    void prepare();

    bool isIdentity() const;
    double evaluate(double x) const;
    // n samples at evenly spaced inputs from 0 to 1; one sample is the value at 0.
    std::vector<float> table(int n) const;
};

} // namespace brevo
