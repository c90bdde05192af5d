/*
 * Cleans control points, derives a slope for each and evaluates the cubic pieces between them,
 * singly or as a table. setPoints ends by calling prepare, and evaluate reads both points and
 * tangents, so the two lists must be kept in step.
 */
#include "tonecurve.h"

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{
const QList<QPointF>& identityPoints()
{
    static const QList<QPointF> points{QPointF(0, 0), QPointF(1, 1)};
    return points;
}
} // namespace

ToneCurve::ToneCurve() : points(identityPoints()), tangents{1.0, 1.0} {}

ToneCurve::ToneCurve(const QList<QPointF>& given)
{
    setPoints(given);
}

void ToneCurve::setPoints(const QList<QPointF>& given)
{
    QList<QPointF> kept;
    kept.reserve(given.size());
    for (const QPointF& p : given) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
        kept.append(QPointF(std::clamp(p.x(), 0.0, 1.0), std::clamp(p.y(), 0.0, 1.0)));
    }
    std::sort(kept.begin(), kept.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });

    QList<QPointF> thinned;
    // The gap is measured from the last point kept: of 0, 0.00006 and 0.00012 the first and third
    // stay. It also keeps the divisor in prepare above zero.
    for (const QPointF& p : std::as_const(kept))
        if (thinned.isEmpty() || p.x() - thinned.last().x() > 0.0001) thinned.append(p);

    points = thinned.size() < 2 ? identityPoints() : thinned;
    prepare();
}

void ToneCurve::prepare()
{
    const qsizetype n = points.size();
    tangents.assign(static_cast<size_t>(n), 0.0);
    if (n < 2) return;
    std::vector<double> d(static_cast<size_t>(n - 1));
    for (qsizetype k = 0; k + 1 < n; ++k)
        d[k] = (points[k + 1].y() - points[k].y()) / (points[k + 1].x() - points[k].x());

    std::vector<double>& m = tangents;
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    // Where the slopes on either side differ in sign or one is zero, the tangent is flat, so a
    // peak is not overshot. Otherwise it is their mean: 0.5 and 1.5 give 1.
    for (qsizetype k = 1; k + 1 < n; ++k)
        m[k] = d[k - 1] * d[k] <= 0 ? 0.0 : (d[k - 1] + d[k]) / 2;

    // Fritsch–Carlson: keep each segment's tangents inside the radius-3 circle.
    for (qsizetype k = 0; k + 1 < n; ++k) {
        // A level segment needs level ends to stay level, and the divisions below need a slope
        // that is not near zero.
        if (std::abs(d[k]) < 1e-12) {
            m[k] = m[k + 1] = 0.0;
            continue;
        }
        const double a = m[k] / d[k];
        const double b = m[k + 1] / d[k];
        const double s = a * a + b * b;
        // With a = 4 and b = 3, s is 25 and t is 0.6, giving 2.4 and 1.8. Scaling only shrinks
        // m[k], so the segment before it stays within its own limit.
        if (s > 9) {
            const double t = 3 / std::sqrt(s);
            m[k] = t * a * d[k];
            m[k + 1] = t * b * d[k];
        }
    }
}

bool ToneCurve::isIdentity() const
{
    // A third point makes this false even when it lies on the diagonal.
    if (points.size() != 2) return false;
    auto isOne = [](double c) { return std::abs(c - 1) * 1e12 <= std::min(std::abs(c), 1.0); };
    const QPointF& a = points[0];
    const QPointF& b = points[1];
    return std::abs(a.x()) <= 1e-12 && std::abs(a.y()) <= 1e-12 && isOne(b.x()) && isOne(b.y());
}

double ToneCurve::evaluate(double x) const
{
    const qsizetype n = points.size();
    if (n == 0) // only when points were assigned directly
        return std::clamp(x, 0.0, 1.0);
    // Flat outside the points; a value that is not a number takes the first point.
    if (!(x > points[0].x())) return points[0].y();
    if (x >= points[n - 1].x()) return points[n - 1].y();

    qsizetype k = 0;
    // Stopping at n - 2 keeps k + 1 a valid index. An x exactly on an inner point uses the segment
    // to its left.
    while (k < n - 2 && x > points[k + 1].x())
        ++k;
    // Points assigned directly may outnumber the tangents; a missing slope counts as 0.
    auto slope = [this](qsizetype i) {
        return i < static_cast<qsizetype>(tangents.size()) ? tangents[i] : 0.0;
    };
    const double x0 = points[k].x(), y0 = points[k].y();
    const double x1 = points[k + 1].x(), y1 = points[k + 1].y();
    const double h = x1 - x0;
    const double t = (x - x0) / h;
    const double t2 = t * t, t3 = t2 * t;
    // Slopes are per unit of x while t runs from 0 to 1 across the segment, so each is multiplied
    // by h.
    const double v = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * slope(k) +
                     (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * h * slope(k + 1);
    return std::clamp(v, 0.0, 1.0);
}

std::vector<float> ToneCurve::table(int n) const
{
    if (n <= 0) return {};
    // A single sample would divide 0 by 0; it is the value at the start.
    if (n == 1) return {static_cast<float>(evaluate(0.0))};
    std::vector<float> out(static_cast<size_t>(n));
    // Dividing by n - 1 puts the last sample exactly at 1: n = 5 reads 0, 0.25, 0.5, 0.75 and 1.
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float>(evaluate(static_cast<double>(i) / (n - 1)));
    return out;
}

} // namespace brevo
