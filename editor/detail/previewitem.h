#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>

namespace brevo
{

class EditorController;

// Paints the editor's photograph. On the canvas it lays out the compare modes
// and turns zooms and pans into the controller's view; as the navigator
// (alwaysAfter) it shows the whole developed picture with the canvas's view
// outlined. The item holds no view state of its own, so every instance agrees.
class PreviewItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QObject* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(QRectF imageRect READ shownRect NOTIFY imageRectChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageRectChanged)
    // The photograph's picture shown before stays while the editor makes its
    // next one; another photograph's never stands in for it.
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)
    Q_PROPERTY(bool alwaysAfter READ alwaysAfter WRITE setAlwaysAfter NOTIFY alwaysAfterChanged)

  public:
    explicit PreviewItem(QQuickItem* parent = nullptr);

    QObject* editor() const;
    void setEditor(QObject* object);
    bool alwaysAfter() const { return m_alwaysAfter; }
    void setAlwaysAfter(bool on);
    QRectF shownRect() const { return m_imageRect; }
    bool hasImage() const { return m_imageRect.width() > 0 && m_imageRect.height() > 0; }
    bool holding() const { return !m_held.isNull() && !hasImage(); }

    Q_INVOKABLE void zoomBy(double factor, double x = -1, double y = -1);
    Q_INVOKABLE void zoomIn(double x = -1, double y = -1);
    Q_INVOKABLE void zoomOut(double x = -1, double y = -1);
    Q_INVOKABLE void zoomToPercent(double percent, double x = -1, double y = -1);
    Q_INVOKABLE void fitOnScreen();
    Q_INVOKABLE void fillScreen();
    Q_INVOKABLE void zoomToRect(const QRectF& rect);
    Q_INVOKABLE void panBy(double dx, double dy);
    Q_INVOKABLE double maxZoom() const;

    void refresh();
    // size scaled to fit rect, centred, aspect kept; null when either is empty.
    QRectF fit(QSizeF size, QRectF rect) const;
    // Where a picture of size goes in area, at the controller's zoom and centre when zoomed.
    QRectF place(QSizeF size, QRectF area, bool zoomed) const;
    // The part of the item that shows the current picture.
    QRectF mainArea() const;
    void viewFromPointer(QPointF point);

    void paint(QPainter* painter) override;

  signals:
    void editorChanged();
    void imageRectChanged();
    void holdingChanged();
    void alwaysAfterChanged();

  protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QString mode() const;
    QRectF secondArea() const;
    void applyZoom(double target, QPointF centre);
    void applyStop(double percent, double x, double y);
    void onZoomRequested(const QString& action, double value);
    void hold();
    // A photograph is open and not failed: there is a picture to hold and a zoom to report.
    bool opening() const;

    QPointer<EditorController> m_editor;
    QRectF m_imageRect;
    // The last picture shown, and the photograph it is of, kept while the
    // editor has none yet for that photograph; gone once it has one, cannot
    // open it, or names another photograph.
    QImage m_held;
    QString m_heldFor;
    bool m_alwaysAfter = false;
    // Set while the item itself changes or reports the view, so that the
    // refreshes its own changes cause do not report again.
    bool m_reporting = false;
};

} // namespace brevo
