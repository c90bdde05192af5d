// People detection: one backend call gathers faces, landmarks and person masks.
#include "people.h"

namespace brevo::people
{

namespace
{

// Width and height must not be zero. The point (200, 150) of an 800 × 600 picture becomes (0.25,
// 0.25).
QPointF fraction(QPointF pixel, double width, double height)
{
    return QPointF(pixel.x() / width, pixel.y() / height);
}

QList<QPointF> fractions(const QList<QPointF>& pixels, double width, double height)
{
    QList<QPointF> out;
    out.reserve(pixels.size());
    for (const QPointF& p : pixels)
        out.append(fraction(p, width, height));
    return out;
}

// Turns one observation in pixels into a Face in fractions, which then fits the picture at
// whatever size build() is asked for.
Face faceFrom(const vision::FaceObservation& seen, double width, double height)
{
    Face face;
    face.box = QRectF(seen.box.x() / width, seen.box.y() / height, seen.box.width() / width,
                      seen.box.height() / height);
    face.confidence = seen.confidence;
    // Without landmarks the face keeps its box and confidence; the point lists stay empty and
    // hasPupils stays false.
    if (!seen.hasLandmarks) return face;
    face.faceContour = fractions(seen.faceContour, width, height);
    face.leftEye = fractions(seen.leftEye, width, height);
    face.rightEye = fractions(seen.rightEye, width, height);
    face.leftEyebrow = fractions(seen.leftEyebrow, width, height);
    face.rightEyebrow = fractions(seen.rightEyebrow, width, height);
    face.outerLips = fractions(seen.outerLips, width, height);
    face.innerLips = fractions(seen.innerLips, width, height);
    // Pupils count only as a pair: with one missing, both stay at (0, 0), and hasPupils tells that
    // apart from a real position in the corner.
    if (!seen.leftPupil.isEmpty() && !seen.rightPupil.isEmpty()) {
        face.leftPupil = fraction(seen.leftPupil.first(), width, height);
        face.rightPupil = fraction(seen.rightPupil.first(), width, height);
        face.hasPupils = true;
    }
    return face;
}

} // namespace

bool available()
{
    return available(vision::systemBackend());
}

Detection detect(const QImage& picture)
{
    return detect(picture, vision::systemBackend());
}

bool available(const vision::Backend& backend)
{
    return backend.peopleAvailable();
}

Detection detect(const QImage& picture, const vision::Backend& backend)
{
    Detection detection;
    // Set inside the callback, because the backend's coordinates are pixels of the picture handed
    // to it there; the divisions and mask sizes below must use that same size.
    QSize size;
    const auto found = vision::ask<vision::PeopleObservation>(
        picture, backend.peopleAvailable(),
        QStringLiteral("Finding people is not available on this system."),
        QStringLiteral("The people could not be found."), [&](const QImage& rgb) {
            size = rgb.size();
            return backend.people(rgb);
        });
    // On failure the message is the only thing filled in, and build() passes it on when there are
    // no faces.
    if (!found.ok()) {
        detection.message = found.status.message;
        return detection;
    }
    const vision::PeopleObservation& seen = *found.value;
    for (const vision::FaceObservation& face : seen.faces)
        detection.faces.append(faceFrom(face, size.width(), size.height()));
    if (!seen.segmentation.isNull())
        detection.segmentation = vision::maskPicture(seen.segmentation, size);

    detection.instances = vision::instancePictures(seen.persons, size);
    // The numbered foreground objects are merged into a single mask, since build() shares its
    // pixels out by position and not by object.
    if (!seen.foreground.numbers.isEmpty()) {
        const vision::SoftMask all = vision::combined(seen.foreground, seen.foreground.numbers);
        if (!all.isNull()) detection.foreground = vision::maskPicture(all, size);
    }
    return detection;
}

} // namespace brevo::people
