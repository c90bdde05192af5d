/*
 * Draws strokes, given as points in shares of the item's size, into square tiles and shows them on
 * the Qt Quick scene graph. A new point only asks for a polish; updatePolish then paints the
 * pieces added since the last one into the tiles they touch and composes those, and
 * updatePaintNode turns the dirty tiles into textures. A change of style or size throws the tiles
 * away and replays the stored points. Tiles and dirty marks are emptied together, so a dirty mark
 * has a tile behind it.
 */
#include "detail/strokepreview.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <memory>

namespace brevo
{

namespace
{

// One tile on the scene graph: its image node and the texture it shows,
// replaced whenever the tile is redrawn.
class TileNode : public QSGNode
{
  public:
    TileNode(QPoint index, QSGImageNode* image) : index(index), m_image(image)
    {
        // m_texture holds the texture; a node that owned it as well would delete it a second time.
        m_image->setOwnsTexture(false);
        appendChildNode(m_image);
    }
    ~TileNode() override
    {
        // This runs before the members are destroyed, so the image node is gone before the texture
        // it points at.
        removeChildNode(m_image);
        delete m_image;
    }

    void show(QSGTexture* texture, const QRectF& rect)
    {
        m_image->setTexture(texture);
        m_image->setRect(rect);
        m_image->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
        // Comes last, as it frees the old texture, which the image node pointed at until
        // setTexture above.
        m_texture.reset(texture);
    }

    const QPoint index;

  private:
    QSGImageNode* m_image;
    std::unique_ptr<QSGTexture> m_texture;
};

} // namespace

StrokePreview::StrokePreview(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void StrokePreview::setColor(const QColor& color)
{
    if (color == m_color) return;
    m_color = color;
    redrawAll();
    emit styleChanged();
}

// Each width has a layer of its own in a tile, and drawPiece picks layers by the index of the
// width, so tiles made for another list cannot be kept.
void StrokePreview::setWidths(const QList<qreal>& widths)
{
    if (widths == m_widths) return;
    m_widths = widths;
    redrawAll();
    emit styleChanged();
}

void StrokePreview::setOpacities(const QList<qreal>& opacities)
{
    if (opacities == m_opacities) return;
    m_opacities = opacities;
    redrawAll();
    emit styleChanged();
}

// Coordinates are shares of the item's sides: 0.5, 0.5 is its middle at any size. Points added
// before the next polish are drawn together in it.
void StrokePreview::addPoint(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    m_points.emplace_back(x, y);
    polish();
    emit pointCountChanged();
}

void StrokePreview::clear()
{
    const bool had = !m_points.empty() || !m_tiles.isEmpty();
    m_points.clear();
    m_starts.clear();
    m_drawn = 0;
    m_tiles.clear();
    m_dirty.clear();
    m_dropNodes = true;
    update();
    if (had) emit pointCountChanged();
}

void StrokePreview::breakPath()
{
    // The count so far is the index the next point gets: after three points a break stores 3, and
    // point 3 starts a stroke instead of being joined to point 2. A repeated break adds nothing,
    // and point 0 needs none.
    if (!m_points.empty() && (m_starts.empty() || m_starts.back() != m_points.size()))
        m_starts.push_back(m_points.size());
}

// Shows the tiles as last composed, so points still waiting for a polish are missing.
QImage StrokePreview::picture() const
{
    QImage image(QSize(int(std::ceil(width())), int(std::ceil(height()))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it)
        painter.drawImage(QPointF(it.key() * kTile), it->shown);
    return image;
}

// The style or the size changed: every piece of line is drawn again.
void StrokePreview::redrawAll()
{
    m_tiles.clear();
    m_dirty.clear();
    m_drawn = 0;
    m_dropNodes = true;
    polish();
    update();
}

void StrokePreview::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) redrawAll();
}

StrokePreview::Tile& StrokePreview::tileAt(QPoint index)
{
    auto it = m_tiles.find(index);
    if (it != m_tiles.end()) return *it;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    Tile tile;
    for (qsizetype i = 0; i < m_widths.size(); ++i) {
        QImage pass(QSize(kTile, kTile) * ratio, QImage::Format_ARGB32_Premultiplied);
        pass.setDevicePixelRatio(ratio);
        pass.fill(Qt::transparent);
        tile.passes.push_back(pass);
    }
    // Left unfilled: the tile is marked dirty by drawPiece, and compose clears this image before
    // painting on it.
    tile.shown = QImage(QSize(kTile, kTile) * ratio, QImage::Format_ARGB32_Premultiplied);
    tile.shown.setDevicePixelRatio(ratio);
    return *m_tiles.insert(index, tile);
}

// Each pass is painted opaque in its own layer, so where pieces overlap the
// line does not darken; the layers meet only here, each at its opacity.
void StrokePreview::compose(Tile& tile) const
{
    tile.shown.fill(Qt::transparent);
    QPainter painter(&tile.shown);
    for (size_t i = 0; i < tile.passes.size(); ++i) {
        painter.setOpacity(qsizetype(i) < m_opacities.size() ? m_opacities.at(qsizetype(i)) : 1.0);
        painter.drawImage(QPointF(0, 0), tile.passes[i]);
    }
}

void StrokePreview::drawPiece(QPointF from, QPointF to)
{
    const qreal widest =
        m_widths.isEmpty() ? 0 : *std::max_element(m_widths.cbegin(), m_widths.cend());
    // Half the widest line plus 2 for its soft edge: widths 10 and 4 give a reach of 7.
    const qreal reach = widest / 2 + 2;
    const QRectF area = QRectF(from, to).normalized().adjusted(-reach, -reach, reach, reach) &
                        QRectF(0, 0, width(), height());
    if (area.isEmpty()) return;
    // The clip to the item keeps these at zero or above, so the conversion to int rounds down.
    const int left = int(area.left()) / kTile;
    const int top = int(area.top()) / kTile;
    const int right = int(area.right()) / kTile;
    const int bottom = int(area.bottom()) / kTile;
    for (int ty = top; ty <= bottom; ++ty)
        for (int tx = left; tx <= right; ++tx) {
            const QPoint index(tx, ty);
            Tile& tile = tileAt(index);
            for (qsizetype i = 0; i < m_widths.size(); ++i) {
                QPainter painter(&tile.passes[size_t(i)]);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(-QPointF(index * kTile));
                painter.setPen(
                    QPen(m_color, m_widths.at(i), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawLine(from, to);
            }
            m_dirty.insert(index);
        }
}

void StrokePreview::updatePolish()
{
    const QSizeF size = this->size();
    // m_drawn is kept between polishes, so a growing stroke costs only its new pieces.
    for (; m_drawn < m_points.size(); ++m_drawn) {
        const QPointF at(m_points[m_drawn].x() * size.width(),
                         m_points[m_drawn].y() * size.height());
        // A stroke of one point is a dot.
        const bool starts =
            m_drawn == 0 || std::find(m_starts.begin(), m_starts.end(), m_drawn) != m_starts.end();
        const QPointF from = starts ? at - QPointF(0.1, 0)
                                    : QPointF(m_points[m_drawn - 1].x() * size.width(),
                                              m_points[m_drawn - 1].y() * size.height());
        drawPiece(from, at);
    }
    // Composed once after all pieces, however many touched the tile. The marks stay set for
    // updatePaintNode, which clears them.
    for (const QPoint& index : std::as_const(m_dirty))
        compose(m_tiles[index]);
    if (!m_dirty.isEmpty()) update();
}

QSGNode* StrokePreview::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QSGNode* root = old ? old : new QSGNode;
    // The GUI thread only sets the flag; nodes are deleted here, where the scene graph may be
    // changed.
    if (m_dropNodes) {
        while (QSGNode* child = root->firstChild()) {
            root->removeChildNode(child);
            delete child;
        }
        m_dropNodes = false;
    }
    if (m_dirty.isEmpty()) return root;
    QHash<QPoint, TileNode*> shown;
    for (QSGNode* child = root->firstChild(); child; child = child->nextSibling()) {
        // Only TileNodes are ever added to root, which makes this cast valid.
        auto* tile = static_cast<TileNode*>(child);
        shown.insert(tile->index, tile);
    }
    const QRectF bounds(0, 0, width(), height());
    for (const QPoint& index : std::as_const(m_dirty)) {
        const auto found = m_tiles.constFind(index);
        if (found == m_tiles.cend()) continue;
        // A tile without a node yet gets a null entry here, filled in below.
        TileNode*& node = shown[index];
        const bool added = !node;
        if (added) node = new TileNode(index, window()->createImageNode());
        // An edge tile shows only its part inside the item, as a canvas would.
        const QRectF rect = QRectF(QPointF(index * kTile), QSizeF(kTile, kTile)) & bounds;
        // rect is in item units but copy takes image pixels: at a ratio of 2, a part 100 wide
        // takes 200 pixels.
        const qreal ratio = found->shown.devicePixelRatio();
        const QRect source(QPoint(0, 0), (rect.size() * ratio).toSize());
        QSGTexture* texture = window()->createTextureFromImage(found->shown.copy(source));
        node->show(texture, rect);
        // A node joins the scene only with its texture in place.
        if (added) root->appendChildNode(node);
    }
    m_dirty.clear();
    return root;
}

} // namespace brevo
