// People detection: one backend call gathers faces, landmarks and person masks.
#include "people.h"

namespace brevo::people
{

namespace
{

QList<QPointF> fractions(const QList<QPointF>& pixels, double width, double height)
{
    QList<QPointF> out;
    out.reserve(pixels.size());
    for (const QPointF& p : pixels)
        out.append(QPointF(p.x() / width, p.y() / height));
    return out;
}

Face faceFrom(const vision::FaceObservation& seen, double width, double height)
{
    Face face;
    face.box = QRectF(seen.box.x() / width, seen.box.y() / height, seen.box.width() / width,
                      seen.box.height() / height);
    face.confidence = seen.confidence;
    if (!seen.hasLandmarks) return face;
    face.faceContour = fractions(seen.faceContour, width, height);
    face.leftEye = fractions(seen.leftEye, width, height);
    face.rightEye = fractions(seen.rightEye, width, height);
    face.leftEyebrow = fractions(seen.leftEyebrow, width, height);
    face.rightEyebrow = fractions(seen.rightEyebrow, width, height);
    face.outerLips = fractions(seen.outerLips, width, height);
    face.innerLips = fractions(seen.innerLips, width, height);
    if (!seen.leftPupil.isEmpty() && !seen.rightPupil.isEmpty()) {
        face.leftPupil = fractions({seen.leftPupil.first()}, width, height).first();
        face.rightPupil = fractions({seen.rightPupil.first()}, width, height).first();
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
    if (picture.isNull()) {
        detection.message = QStringLiteral("There is no picture to look at.");
        return detection;
    }
    if (!backend.peopleAvailable()) {
        detection.message = QStringLiteral("Finding people is not available on this system.");
        return detection;
    }
    const QImage prepared = vision::preparePicture(picture);
    if (prepared.isNull()) {
        detection.message = QStringLiteral("The picture could not be prepared.");
        return detection;
    }
    const auto found = backend.people(prepared);
    if (!found.ok()) {
        detection.message = found.status.message.isEmpty()
                                ? QStringLiteral("The people could not be found.")
                                : found.status.message;
        return detection;
    }
    const vision::PeopleObservation& seen = *found.value;
    const QSize size = prepared.size();
    for (const vision::FaceObservation& face : seen.faces)
        detection.faces.append(faceFrom(face, size.width(), size.height()));
    if (!seen.segmentation.isNull())
        detection.segmentation = vision::maskPicture(seen.segmentation, size);

    detection.instances = vision::instancePictures(seen.persons, size);
    if (!seen.foreground.numbers.isEmpty()) {
        const vision::SoftMask all = vision::combined(seen.foreground, seen.foreground.numbers);
        if (!all.isNull()) detection.foreground = vision::maskPicture(all, size);
    }
    return detection;
}

} // namespace brevo::people
