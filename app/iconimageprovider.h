#pragma once

#include <QQuickImageProvider>

namespace brevo
{

// Draws a line icon once per look, so that every Icon item of that look shares
// one cached picture (and one texture atlas slot) instead of painting a canvas
// of its own. The id is "<stroke units>/<rrggbb or aarrggbb>/<0 or 1 filled>/<path>",
// the path being SVG path data on a 24-unit grid with "_" for spaces. An id
// "badge/…" draws a small rounded badge with a row of icons over it, so that a
// badge and its marks are one picture (see drawBadge).
class IconImageProvider : public QQuickImageProvider
{
  public:
    IconImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The picture for one id at `pixels`, or a null image when the id is
    // malformed; without `pixels`, an icon comes at its 24-unit grid's size
    // and a badge at its own.
    static QImage draw(const QString& id, QSize pixels);
};

} // namespace brevo
