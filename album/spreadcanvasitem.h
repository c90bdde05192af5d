#pragma once

#include "spreadpainter.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>

#include <memory>

class QVariantAnimation;

namespace brevo
{

class AlbumController;

// The album, collage and carousel designer's view of one spread: the spread
// with its guides, the selection and its handles, snap lines, marquee and
// rulers, edited by pointer through the album controller's gestures.
class SpreadCanvasItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(
        QObject* controller READ controllerObject WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY viewChanged)
    Q_PROPERTY(double scalePercent READ scalePercent NOTIFY scaleChanged)
    Q_PROPERTY(bool showRulers READ showRulers WRITE setShowRulers NOTIFY viewChanged)
    Q_PROPERTY(bool handTool READ handTool WRITE setHandTool NOTIFY viewChanged)
    Q_PROPERTY(bool freeEdit READ freeEdit WRITE setFreeEdit NOTIFY viewChanged)
    Q_PROPERTY(bool photoDrop READ photoDrop WRITE setPhotoDrop NOTIFY viewChanged)
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY viewChanged)
    Q_PROPERTY(QColor workspaceColor READ workspaceColor WRITE setWorkspaceColor NOTIFY viewChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY viewChanged)
    Q_PROPERTY(QColor rulerColor READ rulerColor WRITE setRulerColor NOTIFY viewChanged)
    Q_PROPERTY(bool animateSpreads READ animateSpreads WRITE setAnimateSpreads NOTIFY viewChanged)
    Q_PROPERTY(double transition READ transition NOTIFY transitionChanged)

  public:
    enum class Mode {
        None,
        Move,
        Resize,
        GroupResize,
        Rotate,
        PanImage,
        PanView,
        SwapDrag,
        Marquee
    };

    explicit SpreadCanvasItem(QQuickItem* parent = nullptr);
    ~SpreadCanvasItem() override;

    QObject* controllerObject() const;
    void setController(QObject* controller);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double scalePercent() const;
    bool showRulers() const { return m_showRulers; }
    void setShowRulers(bool on);
    bool handTool() const { return m_handTool; }
    void setHandTool(bool on);
    bool freeEdit() const { return m_freeEdit; }
    void setFreeEdit(bool on);
    bool photoDrop() const { return m_photoDrop; }
    void setPhotoDrop(bool on);
    double margin() const { return m_margin; }
    void setMargin(double margin);
    QColor workspaceColor() const { return m_workspaceColor; }
    void setWorkspaceColor(const QColor& color);
    QColor accentColor() const { return m_accentColor; }
    void setAccentColor(const QColor& color);
    QColor rulerColor() const { return m_rulerColor; }
    void setRulerColor(const QColor& color);
    bool animateSpreads() const { return m_animateSpreads; }
    void setAnimateSpreads(bool on);
    double transition() const { return m_transition; }

    // View and glide state, read by the designer's tests and tools.
    QPointF pan() const { return m_pan; }
    double pixelsPerMm() const;
    int shownSpread() const { return m_shownSpread; }
    int glideFrom() const { return m_glideFrom; }
    int glideDirection() const { return m_glideDirection; }
    const QVariantAnimation* glideAnimation() const { return m_glide; }
    Mode mode() const { return m_mode; }
    QString dropTarget() const { return m_dropTarget; }
    // Photographs of the spread in view that the last paint had no picture
    // for and showed as placeholders.
    int placeholders() const { return m_placeholders; }

    Q_INVOKABLE QPointF toSpread(double x, double y) const;
    Q_INVOKABLE QPointF fromSpread(double xMm, double yMm) const;
    Q_INVOKABLE void resetView();
    Q_INVOKABLE void zoomBy(double factor, double x = -1, double y = -1);
    Q_INVOKABLE void zoomToPercent(double percent);
    Q_INVOKABLE void showSlide(int slide, int count = 1);

    // Everything the canvas shows, painted at once, for pictures of it; the
    // window shows it in pieces, so that a gesture step redraws only what moves.
    void paint(QPainter* painter);

  signals:
    void controllerChanged();
    void viewChanged();
    void scaleChanged();
    void transitionChanged();
    void textEditRequested();
    void frameDoubleClicked(const QString& frameId);
    void contextMenuRequested(const QString& layerId, double x, double y);
    void slidePressed(int slide);

  protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;

  private:
    using View = SpreadView;

    // The controller when it holds an album, else null.
    AlbumController* albumController() const;
    View view() const;
    bool applyZoom(double zoom);
    void limitPan();
    QPointF areaCentre() const;
    void followDocument();
    void followSpread();
    void startGlide(int from, int to);

    // Asks for a new copy of the scene and a paint with it.
    void refresh();
    // Copies what paint shows; GUI thread only.
    void capture();

    bool handleAt(const QPointF& point, int& hx, int& hy, bool& rotate) const;
    // The layer under an item point on the current spread, topmost first;
    // -1 when none.
    int layerAt(const QPointF& point) const;
    // A press, one function a kind: the view panned by hand; a layer picked
    // for the context menu; a frame picked in layout mode, to swap or to pan
    // its photograph; a handle of the selection; a marquee begun; a layer
    // picked to move or to pan its photograph.
    void startPanView(const QPointF& pos);
    void pressForMenu(const QPointF& pos);
    void pressInLayout(const QPointF& pos);
    bool pressHandle(const QPointF& pos);
    void startMarquee(const QPointF& pos, bool adding);
    void pressLayer(const QPointF& pos, Qt::KeyboardModifiers mods);
    void gestureMove(const QPointF& pos, Qt::KeyboardModifiers modifiers);
    void updateCursor(const QPointF& pos);

    QPointer<AlbumController> m_controller;
    // The document whose canvas the zoom and pan were made for.
    QString m_shownDocument;
    double m_zoom = 1.0;
    QPointF m_pan;
    bool m_showRulers = true;
    bool m_handTool = false;
    bool m_freeEdit = true;
    bool m_photoDrop = false;
    double m_margin = 36.0;
    QColor m_workspaceColor{0x14, 0x15, 0x16};
    QColor m_accentColor{0xc8, 0xa4, 0x6c};
    QColor m_rulerColor{0xa0, 0xa3, 0xa8};
    bool m_animateSpreads = true;
    double m_transition = 1.0;

    int m_shownSpread = -1;
    int m_glideFrom = -1;
    int m_glideDirection = 1;
    QVariantAnimation* m_glide = nullptr;

    Mode m_mode = Mode::None;
    QPointF m_pressPos;
    QPointF m_pressMm;
    QPointF m_panAtPress;
    int m_handleX = 0;
    int m_handleY = 0;
    bool m_dragging = false;
    QRectF m_marquee;
    bool m_marqueeAdd = false;
    QString m_swapSource;
    QString m_dropTarget;
    int m_placeholders = 0;

    std::unique_ptr<SpreadPainter> m_painter;
};

// Makes the album designer's items known to the interface's QML module;
// call before its engine loads anything.
void registerAlbumItems();

} // namespace brevo
