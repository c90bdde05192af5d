/*
 * Turns a drag amount into changed mixer bands or a changed tone curve, working on copies so the
 * caller's values stay as they were. For colour, the hue is split between two neighbouring bands,
 * and the chosen component of each moves by its weight. For tone, a nearby curve point is moved or
 * a new one added.
 */
#include "targeted.h"

#include <algorithm>
#include <cmath>

namespace brevo::targeted
{

namespace
{

// Centre hue of each mixer band, in band order.
constexpr double kCentres[] = {0, 30, 60, 120, 180, 240, 280, 320};
constexpr int kBands = static_cast<int>(std::size(kCentres));

constexpr double kReach = 0.04; // how near x a curve point is moved instead of adding one

struct Component {
    const char* name;
    double HslBand::*member;
};
constexpr Component kComponents[] = {{"hue", &HslBand::hue},
                                     {"saturation", &HslBand::saturation},
                                     {"luminance", &HslBand::luminance}};

} // namespace

HueBands bandsForHue(double hue)
{
    // fmod keeps the sign of its input, hence the second pass: -30 stays -30, then becomes 330.
    const double a = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    HueBands bands{kBands - 1, 0, 1, 0};
    // Starts with the pair that wraps from 320 round to 0; hue 350 gives 30 / 40 = 0.75. The loop
    // replaces it for hues below 320.
    double t = (a - kCentres[kBands - 1]) / (360.0 - kCentres[kBands - 1]);
    for (int c = 0; c + 1 < kBands; ++c) {
        if (kCentres[c] <= a && a < kCentres[c + 1]) {
            bands.first = c;
            bands.second = c + 1;
            t = (a - kCentres[c]) / (kCentres[c + 1] - kCentres[c]);
            break;
        }
    }
    // A hue that is not a number stays wholly in the first band.
    t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    // Smoothstep levels off at both centres: 0.75 becomes 0.84375, so hue 350 leaves about 0.16 to
    // the last band.
    const double s = t * t * (3 - 2 * t);
    bands.firstWeight = 1 - s;
    bands.secondWeight = s;
    return bands;
}

std::array<HslBand, 8> mixerNudged(const std::array<HslBand, 8>& bands, double hue,
                                   const QString& component, double amount)
{
    std::array<HslBand, 8> out = bands;
    const auto found =
        std::find_if(std::begin(kComponents), std::end(kComponents),
                     [&](const Component& c) { return component == QLatin1StringView(c.name); });
    if (found == std::end(kComponents)) return out;
    const HueBands where = bandsForHue(hue);
    double& first = out[static_cast<size_t>(where.first)].*found->member;
    double& second = out[static_cast<size_t>(where.second)].*found->member;
    first = std::clamp(first + where.firstWeight * amount, -100.0, 100.0);
    second = std::clamp(second + where.secondWeight * amount, -100.0, 100.0);
    return out;
}

ToneCurve curveBentAt(const ToneCurve& curve, double x, double amount)
{
    x = std::clamp(x, 0.0, 1.0);
    const double y0 = curve.evaluate(x);
    QList<QPointF> points = curve.points;
    qsizetype nearest = -1;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double d = std::abs(points[i].x() - x);
        // At equal distance the earlier point wins.
        if (d < kReach && (nearest < 0 || d < std::abs(points[nearest].x() - x))) nearest = i;
    }
    if (nearest >= 0)
        points[nearest].setY(std::clamp(points[nearest].y() + amount, 0.0, 1.0));
    else
        points.append(QPointF(x, std::clamp(y0 + amount, 0.0, 1.0)));
    // The constructor sorts the points, so appending out of order is fine.
    return ToneCurve(points);
}

} // namespace brevo::targeted
