#pragma once

#include "designsketch.h"

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QQuickItem>
#include <QVariant>
#include <QVariantAnimation>

namespace brevo
{

// One design's preview, drawn away from the interface's thread into a single
// picture: a card is then a handful of objects and one texture, however many
// frames, words and sample pictures the design has. Until its picture is
// drawn it shows the design's background; a picture that had to be drawn
// fades in.
class DesignPreviewItem : public QQuickItem
{
    Q_OBJECT
    // A preview as the social controller lists it.
    Q_PROPERTY(QVariant design READ design WRITE setDesign NOTIFY designChanged)
    Q_PROPERTY(QColor edgeColor READ edgeColor WRITE setEdgeColor NOTIFY edgeColorChanged)
    // True while the picture shown is the one for the design, size and edge
    // colour the item has now.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // How far the picture has faded in, 0 to 1.
    Q_PROPERTY(double fade READ fade NOTIFY fadeChanged)

  public:
    explicit DesignPreviewItem(QQuickItem* parent = nullptr);
    ~DesignPreviewItem() override;

    QVariant design() const { return m_design; }
    void setDesign(const QVariant& design);
    QColor edgeColor() const { return m_edge; }
    void setEdgeColor(const QColor& color);
    bool ready() const { return m_ready; }
    double fade() const { return m_fade; }

  signals:
    void designChanged();
    void edgeColorChanged();
    void readyChanged();
    void fadeChanged();

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;

  private:
    // Something the picture depends on changed: draw it again.
    void changed();
    QByteArray wantedKey() const;
    void drawn();
    void setReady(bool ready);
    void setFade(double fade);

    QVariant m_design;
    social::DesignSketch m_sketch;
    QByteArray m_fingerprint;
    QColor m_edge = Qt::transparent;

    QImage m_picture;
    QByteArray m_pictureKey;
    bool m_pictureChanged = false;
    bool m_ready = false;
    double m_fade = 1;
    QVariantAnimation m_fadeIn;

    QFutureWatcher<QImage> m_drawing;
    QByteArray m_drawingKey;
};

} // namespace brevo
