// The editor's view: zoom and centre, and the preview item's reports.
#include "editorview.h"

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

EditorView::EditorView(QObject* parent) : QObject(parent) {}

void EditorView::setZoom(double zoom)
{
    // A number that is not finite would pass the clamp and reach the preview.
    if (!std::isfinite(zoom)) return;
    zoom = std::clamp(zoom, 0.1, 64.0);
    if (qFuzzyCompare(zoom, m_zoom)) return;
    m_zoom = zoom;
    emit viewChanged();
}

void EditorView::setViewCentre(const QPointF& centre)
{
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y())) return;
    const QPointF clamped(std::clamp(centre.x(), 0.0, 1.0), std::clamp(centre.y(), 0.0, 1.0));
    if (clamped == m_viewCentre) return;
    m_viewCentre = clamped;
    emit viewChanged();
}

void EditorView::reportView(double percent, const QSizeF& visible)
{
    if (sameReport(percent, m_zoomPercent) && sameReport(visible.width(), m_viewVisible.width()) &&
        sameReport(visible.height(), m_viewVisible.height()))
        return;
    m_zoomPercent = percent;
    m_viewVisible = visible;
    emit viewChanged();
}

void EditorView::reportZoomPercent(double percent)
{
    reportView(percent, m_viewVisible);
}

void EditorView::requestZoom(const QString& action, double value)
{
    emit zoomRequested(action, value);
}

void EditorView::fitWhole()
{
    if (m_zoom == 1.0 && m_viewCentre == QPointF(0.5, 0.5)) return;
    m_zoom = 1.0;
    m_viewCentre = QPointF(0.5, 0.5);
    emit viewChanged();
}

void EditorView::setForTest(double zoom, QPointF centre)
{
    m_zoom = zoom;
    m_viewCentre = centre;
}

} // namespace brevo
