#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace brevo::social
{

// A design's preview as plain values, read from the map the controller lists
// it as, so that it can be drawn away from the interface's thread.
struct DesignSketch {
    enum class Kind { Photo, Text, Shape };
    struct Element {
        Kind kind = Kind::Shape;
        // Fractions of the whole strip of slides.
        double x = 0, y = 0, w = 0, h = 0;
        // A fraction of the strip's height.
        double radius = 0;
        QColor color;
    };

    QString id;
    int slides = 1;
    QColor background = Qt::white;
    QList<Element> elements;

    static DesignSketch fromPreview(const QVariantMap& preview);
    // Equal for equal sketches: what a drawn preview is kept by.
    QByteArray fingerprint() const;
};

// The sample picture for a frame: its resource path and the size in pixels it
// will be drawn at.
using SamplePicture = std::function<QImage(const QString& path, QSize cover)>;

// Geometry shared by the drawing and its callers, in the preview's own units.
QRectF frameRect(const DesignSketch::Element& element, QSizeF size);
double frameCorner(const DesignSketch::Element& element, QSizeF size);
// A frame smaller than this on either side stays grey: no picture reads there.
inline constexpr double kSmallestSampleFrame = 3;
inline constexpr QRgb kEmptyFrame = 0xff8c9299;
inline constexpr QRgb kSlideEdge = 0x66ff2d55;

// The preview drawn at `size` (in the interface's units) times `ratio` device
// pixels: the background, a one-unit edge, the elements in order (frames
// filled with sample pictures that always match the design's id and the
// frame, words as a bar across their box, shapes as blocks) and a line where
// one slide meets the next.
QImage drawDesign(const DesignSketch& sketch, QSizeF size, double ratio, const QColor& edge,
                  const SamplePicture& picture);

} // namespace brevo::social
