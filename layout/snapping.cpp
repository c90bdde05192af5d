/*
 * Finds the positions in a spread that things can line up with, and how far a rectangle or a
 * single value must move to reach the nearest one within a tolerance. The lines come from the
 * album's measures and the spread's layers, all in millimetres, and are then searched separately
 * across and down.
 */
#include "albumops.h"

#include <cmath>

namespace brevo::albumops
{

namespace
{
// Takes the nearest candidate within tolerance; among equals the earliest.
void snapAxis(const QList<double>& lines, const double (&edges)[3], double tolerance,
              double& offset, QList<double>& guide)
{
    if (lines.isEmpty()) return;
    double best = tolerance;
    bool taken = false;
    double takenLine = 0;
    for (double edge : edges) {
        for (double line : lines) {
            const double d = std::abs(line - edge);
            // The first match may lie exactly at the tolerance; later ones must be strictly
            // nearer, so a tie keeps the earlier edge and line.
            if (d < best || (!taken && d <= best)) {
                best = d;
                taken = true;
                takenLine = line;
                offset = line - edge;
            }
        }
    }
    if (taken) guide = {takenLine};
}
} // namespace

int pagesAcross(const Album& album)
{
    if (album.spread) return 2;
    return album.slides >= 2 ? album.slides : 1;
}

SnapLines snapLines(const Album& album, int spreadIndex, const QStringList& leaveOut)
{
    const double w = album.pageWidthMm;
    const double h = album.pageHeightMm;
    const double s = album.safeMm;
    const double g = album.gutterMm;
    const int n = pagesAcross(album);
    SnapLines lines;
    lines.xs << 0 << n * w / 2 << n * w;
    for (int i = 1; i < n; ++i)
        lines.xs << i * w;
    lines.ys << 0 << h / 2 << h;
    if (s > 0) {
        lines.xs << s << n * w - s;
        lines.ys << s << h - s;
    }
    // Page centres: two pages 200 wide add 100 and 300. A single page already has its centre from
    // the first row.
    if (n >= 2) {
        for (int i = 0; i < n; ++i)
            lines.xs << (i + 0.5) * w;
        if (album.spread && g > 0) lines.xs << w - g / 2 << w + g / 2;
    }
    // An index outside the album leaves just the page lines. Layers count by their unrotated
    // rectangles.
    if (spreadIndex >= 0 && spreadIndex < album.spreads.size()) {
        for (const AlbumLayer& layer : album.spreads[spreadIndex].layers) {
            // A rectangle measured against its own lines would be at distance 0 and hold itself in
            // place.
            if (leaveOut.contains(layer.id)) continue;
            const QRectF& r = layer.rect;
            lines.xs << r.left() << r.left() + r.width() / 2 << r.left() + r.width();
            lines.ys << r.top() << r.top() + r.height() / 2 << r.top() + r.height();
        }
    }
    return lines;
}

double snapValue(double value, const QList<double>& lines, double tolerance, bool* snapped)
{
    double best = tolerance;
    double result = value;
    bool flag = false;
    for (double line : lines) {
        const double d = std::abs(line - value);
        if (d <= best) {
            result = line;
            best = d;
            flag = true;
        }
    }
    if (snapped) *snapped = flag;
    return result;
}

SnapResult snapRect(const QRectF& rect, const SnapLines& lines, double tolerance)
{
    SnapResult result;
    double dx = 0;
    double dy = 0;
    const double xEdges[3] = {rect.left(), rect.left() + rect.width() / 2,
                              rect.left() + rect.width()};
    const double yEdges[3] = {rect.top(), rect.top() + rect.height() / 2,
                              rect.top() + rect.height()};
    snapAxis(lines.xs, xEdges, tolerance, dx, result.guides.xs);
    snapAxis(lines.ys, yEdges, tolerance, dy, result.guides.ys);
    result.offset = QPointF(dx, dy);
    return result;
}

} // namespace brevo::albumops
