// The targeted-adjustment tool: a drag up or down on a spot of the picture
// bends the master curve at its tone or nudges the mixer at its hue.
#include "editorcontroller.h"

#include "targeted.h"

#include <algorithm>
#include <cmath>

namespace brevo
{

QVariantMap EditorController::sampleAt(double x, double y) const
{
    const QImage& picture =
        m_compareMode == QLatin1String("before") ? m_beforeImage : m_previewImage;
    // Written so that a value that is not a number fails.
    if (!(x >= 0 && x < 1 && y >= 0 && y < 1) || picture.isNull()) return {};
    const QColor colour = picture.pixelColor(int(std::floor(x * picture.width())),
                                             int(std::floor(y * picture.height())));
    return {{QStringLiteral("r"), colour.redF() * 100},
            {QStringLiteral("g"), colour.greenF() * 100},
            {QStringLiteral("b"), colour.blueF() * 100}};
}

bool EditorController::tatStart(double x, double y, const QString& target)
{
    m_tatActive = false;
    if (!hasPhoto() || m_cropMode) return false;
    const QVariantMap sample = sampleAt(x, y);
    if (sample.isEmpty()) return false;
    const double r = sample.value(QStringLiteral("r")).toDouble() / 100;
    const double g = sample.value(QStringLiteral("g")).toDouble() / 100;
    const double b = sample.value(QStringLiteral("b")).toDouble() / 100;

    if (target == QLatin1String("curve")) {
        // The point curve's input whose output is the spot's luminance.
        const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        double low = 0;
        double high = 1;
        for (int i = 0; i < 24; ++i) {
            const double middle = (low + high) / 2;
            if (luminance > m_workingSettings.curveRgb.evaluate(middle))
                low = middle;
            else
                high = middle;
        }
        m_tatLevel = (low + high) / 2;
    } else if (target == QLatin1String("hue") || target == QLatin1String("saturation") ||
               target == QLatin1String("luminance")) {
        const double most = std::max({r, g, b});
        const double least = std::min({r, g, b});
        const double d = most - least;
        const double lightness = (most + least) / 2;
        const double saturation =
            d <= 0 ? 0 : (lightness > 0.5 ? d / (2 - most - least) : d / (most + least));
        if (d < 0.000001 || saturation < 0.06) {
            emit notify(
                QStringLiteral("That part of the picture is grey. Pick a part that has a colour."),
                true);
            return false;
        }
        double h = 0;
        if (most == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (most == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        m_tatHue = 60 * h;
    } else {
        return false;
    }
    m_tatTarget = target;
    m_tatBase = m_workingSettings;
    m_tatActive = true;
    return true;
}

void EditorController::tatDrag(double lift)
{
    if (!m_tatActive || !std::isfinite(lift) || !hasPhoto()) return;
    lift = std::clamp(lift, -1.0, 1.0);
    // Each position starts from the recipe of the press, so coming back restores
    // it; there the bend would add a point on the curve that changes nothing.
    if (m_tatTarget == QLatin1String("curve"))
        m_workingSettings.curveRgb =
            lift == 0 ? m_tatBase.curveRgb
                      : targeted::curveBentAt(m_tatBase.curveRgb, m_tatLevel, 0.8 * lift);
    else
        m_workingSettings.mixer =
            targeted::mixerNudged(m_tatBase.mixer, m_tatHue, m_tatTarget, 150 * lift);
    liveChanged(false);
}

void EditorController::tatEnd()
{
    if (!m_tatActive) return;
    m_tatActive = false;
    commit(m_tatTarget == QLatin1String("curve") ? QStringLiteral("Tone Curve")
                                                 : QStringLiteral("Colour Mixer"));
}

void EditorController::abandonTargetedDrag()
{
    if (!m_tatActive) return;
    m_tatActive = false;
    // The base is this photograph's recipe at the press: the drag's part of it
    // goes back, so that neither this photograph nor the next keeps it.
    if (m_tatTarget == QLatin1String("curve"))
        m_workingSettings.curveRgb = m_tatBase.curveRgb;
    else
        m_workingSettings.mixer = m_tatBase.mixer;
}

} // namespace brevo
