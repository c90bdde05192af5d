#pragma once

#include "vision.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

// People in a picture: faces with landmarks and person masks from the vision
// backend, turned into ordered persons with masks of their parts.
namespace brevo::people
{

// Coordinates are fractions of the picture, origin at the top left.
struct Face {
    QRectF box;
    QList<QPointF> faceContour, leftEye, rightEye, leftEyebrow, rightEyebrow, outerLips, innerLips;
    QPointF leftPupil, rightPupil; // (0, 0) when not found
    bool hasPupils = false;        // both pupils found
    double confidence = 1;
};

// Masks are 8-bit grey at the picture's size.
struct Detection {
    QList<Face> faces; // as the backend reported them
    QImage segmentation;
    QImage foreground;
    QList<QImage> instances; // one per person
    QString message;
};

struct Person {
    QRectF box;                  // the face's box
    QMap<QString, QImage> parts; // by part key; only the parts that were made
};

struct Result {
    QList<Person> people; // left to right by the centre of the face box
    QImage mask;          // every person together; null when none could be made
    QSize size{-1, -1};
    QString message;

    // The part keys the person has, in partKeys order.
    QStringList partsOf(int index) const;
};

bool available();
// Synchronous; may run on any thread.
Detection detect(const QImage& picture);

bool available(const vision::Backend& backend);
Detection detect(const QImage& picture, const vision::Backend& backend);

// "person", "facialSkin", "eyebrows", "eyeWhites", "iris", "lips", "teeth".
const QStringList& partKeys();
bool isPartKey(const QString& key);

// A negative size side takes the segmentation's size.
Result build(const Detection& detection, QSize size);
// The pixelwise largest of the chosen persons' chosen parts; every person when
// persons is empty. Null when nothing was drawn.
QImage compose(const Result& result, const QList<int>& persons, const QStringList& keys);
// A round, n × n portrait of the face on a transparent ground.
QImage faceThumbnail(const QImage& picture, const QRectF& box, int n);
// Draws the six face-part masks from the landmarks into parts, at size.
void drawParts(const Face& face, QSize size, QMap<QString, QImage>& parts);

} // namespace brevo::people
