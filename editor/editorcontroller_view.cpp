// The editor's view: zoom and centre, the tool and crop mode, the compare mode
// and what the editor is busy with.
#include "editorcontroller.h"

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{
// Fuzzy, but exact where a value is near 0, as the preview item's reports are.
bool sameReport(double a, double b)
{
    return qFuzzyCompare(1 + a, 1 + b);
}
} // namespace

void EditorController::setZoom(double zoom)
{
    // A number that is not finite would pass the clamp and reach the preview.
    if (!std::isfinite(zoom)) return;
    zoom = std::clamp(zoom, 0.1, 64.0);
    if (qFuzzyCompare(zoom, m_zoom)) return;
    m_zoom = zoom;
    emit viewChanged();
}

void EditorController::setViewCentre(const QPointF& centre)
{
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y())) return;
    const QPointF clamped(std::clamp(centre.x(), 0.0, 1.0), std::clamp(centre.y(), 0.0, 1.0));
    if (clamped == m_viewCentre) return;
    m_viewCentre = clamped;
    emit viewChanged();
}

void EditorController::reportView(double percent, const QSizeF& visible)
{
    if (sameReport(percent, m_zoomPercent) && sameReport(visible.width(), m_viewVisible.width()) &&
        sameReport(visible.height(), m_viewVisible.height()))
        return;
    m_zoomPercent = percent;
    m_viewVisible = visible;
    emit viewChanged();
}

void EditorController::reportZoomPercent(double percent)
{
    reportView(percent, m_viewVisible);
}

void EditorController::requestZoom(const QString& action, double value)
{
    emit zoomRequested(action, value);
}

void EditorController::setCropMode(bool on)
{
    if (on == m_cropMode) return;
    if (on) {
        if (!hasPhoto()) return;
        m_cropMode = true;
        emit cropModeChanged();
        if (m_tool != QLatin1String("crop")) {
            m_tool = QStringLiteral("crop");
            emit toolChanged();
        }
    } else {
        m_cropMode = false;
        emit cropModeChanged();
        if (m_tool == QLatin1String("crop")) {
            m_tool = QStringLiteral("none");
            emit toolChanged();
        }
        commit(QStringLiteral("Crop"));
    }
    // The geometry stage changes between the whole frame and the crop.
    requestRender();
}

void EditorController::setTool(const QString& name)
{
    static const QStringList tools{QStringLiteral("none"), QStringLiteral("crop"),
                                   QStringLiteral("remove"), QStringLiteral("mask")};
    if (!tools.contains(name) || name == m_tool) return;
    if (!hasPhoto() && name != QLatin1String("none")) return;
    if (name == QLatin1String("crop")) {
        setCropMode(true);
        return;
    }
    // Leaving crop mode commits the crop and sets the tool to "none".
    if (m_cropMode) setCropMode(false);
    m_tool = name;
    m_masks.toolSwitched();
    emit toolChanged();
    // The mask overlay is drawn only for the mask tool.
    requestRender();
    // Both tools offer the people in the photograph, so look for them at once.
    if (name == QLatin1String("remove") || name == QLatin1String("mask")) findPeople();
}

void EditorController::setCompareMode(const QString& mode)
{
    static const QStringList modes{QStringLiteral("after"), QStringLiteral("before"),
                                   QStringLiteral("split"), QStringLiteral("side"),
                                   QStringLiteral("stack"), QStringLiteral("reference")};
    if (mode == m_compareMode || !modes.contains(mode)) return;
    m_compareMode = mode;
    emit compareModeChanged();
}

bool EditorController::busy() const
{
    return m_renderInFlight || m_findingSubject || m_masks.cuttingOut() || m_matching;
}

QString EditorController::busyText() const
{
    if (m_matching) return QStringLiteral("Matching exposures…");
    if (m_masks.cuttingOut()) return QStringLiteral("Cutting out the subject…");
    if (m_findingSubject) return QStringLiteral("Finding the subject…");
    const QList<HealStroke>& strokes = m_workingSettings.heal;
    if (m_renderInFlight && !strokes.isEmpty() && strokes != m_healedStrokes)
        return QStringLiteral("Removing…");
    return {};
}

} // namespace brevo
