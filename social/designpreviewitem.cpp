#include "designpreviewitem.h"

#include "backgroundrun.h"
#include "backgroundthreads.h"
#include "samplepictures.h"

#include <QCache>
#include <QJSValue>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGRectangleNode>
#include <QThread>
#include <QThreadPool>

#include <algorithm>


namespace brevo
{

namespace
{

QThreadPool& drawingPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(backgroundThreadsFor(QThread::idealThreadCount()));
        // Done before the program's own objects go, the sample pictures
        // among them: drawings not started are dropped, the others finish.
        qAddPostRoutine([] {
            pool->clear();
            pool->waitForDone();
        });
        return made;
    }();
    return *pool;
}

// Drawn previews by design, size and edge colour, in kilobytes (about a
// hundred of the widest): a search or a scroll back shows them again at once.
// Read and filled on the interface's thread only.
QCache<QByteArray, QImage>& drawnPreviews()
{
    static QCache<QByteArray, QImage> cache(32 * 1024);
    return cache;
}

} // namespace

DesignPreviewItem::DesignPreviewItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    connect(&m_drawing, &QFutureWatcher<QImage>::finished, this, &DesignPreviewItem::drawn);
    m_fadeIn.setStartValue(0.0);
    m_fadeIn.setEndValue(1.0);
    m_fadeIn.setDuration(140);
    connect(&m_fadeIn, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFade(value.toDouble()); });
}

DesignPreviewItem::~DesignPreviewItem()
{
    // A drawing not started yet is for nobody now.
    m_drawing.cancel();
}

void DesignPreviewItem::setDesign(const QVariant& design)
{
    // A list read again hands out the same script objects: nothing to read.
    const bool script = design.metaType() == QMetaType::fromType<QJSValue>();
    if (script && m_design.metaType() == design.metaType() &&
        design.value<QJSValue>().strictlyEquals(m_design.value<QJSValue>()))
        return;
    const QVariantMap map =
        script ? design.value<QJSValue>().toVariant().toMap() : design.toMap();
    m_design = design;
    m_sketch = social::DesignSketch::fromPreview(map);
    const QByteArray fingerprint = m_sketch.fingerprint();
    if (fingerprint != m_fingerprint && !m_picture.isNull()) {
        // Another design's picture must not show under this one's name:
        // the sheet until this one's is drawn.
        m_picture = {};
        m_pictureKey.clear();
        update();
    }
    m_fingerprint = fingerprint;
    emit designChanged();
    changed();
}

void DesignPreviewItem::setEdgeColor(const QColor& color)
{
    if (m_edge == color) return;
    m_edge = color;
    emit edgeColorChanged();
    changed();
}

void DesignPreviewItem::geometryChange(const QRectF& now, const QRectF& before)
{
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) {
        changed();
        update();
    }
}

void DesignPreviewItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) changed();
}

void DesignPreviewItem::changed()
{
    if (m_ready && wantedKey() != m_pictureKey) setReady(false);
    polish();
}

QByteArray DesignPreviewItem::wantedKey() const
{
    if (!window() || width() < 1 || height() < 1) return {};
    QByteArray key = m_fingerprint;
    QDataStream out(&key, QIODevice::Append);
    out << width() << height() << window()->effectiveDevicePixelRatio() << m_edge.rgba();
    return key;
}

void DesignPreviewItem::updatePolish()
{
    const QByteArray key = wantedKey();
    if (key.isEmpty()) return;
    if (key == m_pictureKey) {
        setReady(true);
        return;
    }
    if (const QImage* kept = drawnPreviews().object(key)) {
        // Kept from before: ready with its card, as a fade would only cost
        // frames.
        m_fadeIn.stop();
        setFade(1);
        m_picture = *kept;
        m_pictureKey = key;
        m_pictureChanged = true;
        update();
        setReady(true);
        return;
    }
    setReady(false);
    // One drawing at a time: what changes meanwhile is drawn after it. The
    // key, not the future, says whether one is on its way, as a finished
    // drawing's signal may still be waiting.
    if (!m_drawingKey.isEmpty()) return;
    m_drawingKey = key;
    runInto(
        m_drawing,
        [sketch = m_sketch, size = size(), ratio = window()->effectiveDevicePixelRatio(),
         edge = m_edge] {
            yieldToFrames();
            return social::drawDesign(sketch, size, ratio, edge, &samples::picture);
        },
        &drawingPool());
}

void DesignPreviewItem::drawn()
{
    const QImage image = resultOf(m_drawing);
    const QByteArray key = std::exchange(m_drawingKey, {});
    drawnPreviews().insert(key, new QImage(image),
                           std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    if (key != wantedKey()) {
        polish();
        return;
    }
    m_picture = image;
    m_pictureKey = key;
    m_pictureChanged = true;
    update();
    setReady(true);
    m_fadeIn.start();
}

void DesignPreviewItem::setReady(bool ready)
{
    if (m_ready == ready) return;
    m_ready = ready;
    emit readyChanged();
}

void DesignPreviewItem::setFade(double fade)
{
    if (m_fade == fade) return;
    m_fade = fade;
    update();
    emit fadeChanged();
}

QSGNode* DesignPreviewItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // The sheet, and over it the picture at its fade.
    auto* sheet = static_cast<QSGRectangleNode*>(old);
    if (!sheet) sheet = window()->createRectangleNode();
    sheet->setRect(boundingRect());
    sheet->setColor(m_sketch.background);
    auto* fade = static_cast<QSGOpacityNode*>(sheet->firstChild());
    if (m_picture.isNull()) {
        delete fade;
        return sheet;
    }
    if (!fade) {
        fade = new QSGOpacityNode;
        sheet->appendChildNode(fade);
    }
    fade->setOpacity(m_fade);
    auto* picture = static_cast<QSGImageNode*>(fade->firstChild());
    if (!picture || m_pictureChanged) {
        // A node of its own for each new picture: it owns its texture.
        delete picture;
        picture = window()->createImageNode();
        picture->setOwnsTexture(true);
        picture->setTexture(window()->createTextureFromImage(m_picture));
        fade->appendChildNode(picture);
        m_pictureChanged = false;
    }
    // Pixel for pixel: the picture was drawn at the item's size in device
    // pixels, rounded, so scaling it by the rounding's fraction would only
    // blur its one-pixel lines.
    picture->setFiltering(QSGTexture::Nearest);
    picture->setRect(QRectF(QPointF(), QSizeF(m_picture.size()) / m_picture.devicePixelRatio()));
    picture->setSourceRect(QRectF(QPointF(), picture->texture()->textureSize()));
    return sheet;
}

} // namespace brevo
