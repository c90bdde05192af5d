#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QSet>

#include <vector>

namespace brevo
{

// The brush stroke in progress, drawn over the picture as it grows. Each
// pass is a round-capped line of its own width painted opaque and shown at
// its own opacity, so the stroke reads as one path per pass. The drawing is
// kept in tiles and a new piece of line redraws and re-sends only the tiles
// it touches: a move costs its own small area, never the whole picture.
class StrokePreview : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    // Line widths in item pixels, one a pass, widest first.
    Q_PROPERTY(QList<qreal> widths READ widths WRITE setWidths NOTIFY styleChanged)
    Q_PROPERTY(QList<qreal> opacities READ opacities WRITE setOpacities NOTIFY styleChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY pointCountChanged)

  public:
    static constexpr int kTile = 128;

    explicit StrokePreview(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QList<qreal> widths() const { return m_widths; }
    void setWidths(const QList<qreal>& widths);
    QList<qreal> opacities() const { return m_opacities; }
    void setOpacities(const QList<qreal>& opacities);
    int pointCount() const { return int(m_points.size()); }

    // Adds a point of the stroke in fractions of the item; drawn by the next frame.
    Q_INVOKABLE void addPoint(double x, double y);
    Q_INVOKABLE void clear();
    // The next point begins a stroke of its own, the ones drawn staying.
    Q_INVOKABLE void breakPath();
    // What the stroke looks like now, for checks: the tiles laid out on the item.
    Q_INVOKABLE QImage picture() const;

  signals:
    void styleChanged();
    void pointCountChanged();

  protected:
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

  private:
    struct Tile {
        std::vector<QImage> passes;
        QImage shown;
    };

    void redrawAll();
    void drawPiece(QPointF from, QPointF to);
    Tile& tileAt(QPoint index);
    void compose(Tile& tile) const;

    QColor m_color = Qt::red;
    QList<qreal> m_widths;
    QList<qreal> m_opacities;
    std::vector<QPointF> m_points;
    // Points already drawn into the tiles.
    size_t m_drawn = 0;
    // Where each stroke after the first begins, in m_points.
    std::vector<size_t> m_starts;
    QHash<QPoint, Tile> m_tiles;
    QSet<QPoint> m_dirty;
    bool m_dropNodes = false;
};

} // namespace brevo
