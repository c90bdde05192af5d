#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace brevo
{

// The editor's view behind app.editor.view: zoom and centre, which every
// preview item reads and only the canvas's preview item writes, and what that
// item measured at its last layout.
class EditorView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY viewChanged)
    Q_PROPERTY(QPointF viewCentre READ viewCentre WRITE setViewCentre NOTIFY viewChanged)
    Q_PROPERTY(double zoomPercent READ zoomPercent NOTIFY viewChanged)
    Q_PROPERTY(QSizeF viewVisible READ viewVisible NOTIFY viewChanged)

  public:
    explicit EditorView(QObject* parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    QPointF viewCentre() const { return m_viewCentre; }
    void setViewCentre(const QPointF& centre);
    double zoomPercent() const { return m_zoomPercent; }
    QSizeF viewVisible() const { return m_viewVisible; }
    // The preview item's report after each layout.
    void reportView(double percent, const QSizeF& visible);
    void reportZoomPercent(double percent);
    Q_INVOKABLE void requestZoom(const QString& action, double value = 0);
    // The whole picture again, as another photograph opens.
    void fitWhole();
    // Sets zoom and centre without the setters' limits.
    void setForTest(double zoom, QPointF centre);

  signals:
    void viewChanged();
    void zoomRequested(const QString& action, double value);

  private:
    double m_zoom = 1.0;
    QPointF m_viewCentre{0.5, 0.5};
    double m_zoomPercent = 0;
    QSizeF m_viewVisible{1, 1};
};

} // namespace brevo
