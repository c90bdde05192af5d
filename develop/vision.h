#pragma once

#include "foundation.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The vision service behind subject and people detection: one small interface
// with the system's backend (dlib faces, OpenCV masks) and a fake for tests.
namespace brevo::vision
{

// A soft mask as a backend delivers it, at the backend's own resolution.
struct SoftMask {
    enum class Format { Bytes, Floats, Unsupported };
    Format format = Format::Bytes;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes; // Bytes: 0 … 255, row-major
    std::vector<float> floats;       // Floats: nominally 0 … 1, row-major

    bool isNull() const { return width <= 0 || height <= 0; }
};

// Numbered foreground instances; a missing or null mask means the backend
// could not give that instance's mask.
struct Instances {
    QList<int> numbers; // ascending
    std::map<int, SoftMask> masks;
};

// One face in the pixels of the analysed picture, origin at the top left.
struct FaceObservation {
    QRectF box;
    double confidence = 1;
    bool hasLandmarks = false;
    QList<QPointF> faceContour, leftEye, rightEye, leftEyebrow, rightEyebrow, outerLips, innerLips,
        leftPupil, rightPupil;
};

struct PeopleObservation {
    QList<FaceObservation> faces;
    SoftMask segmentation; // every person together
    Instances persons;
    Instances foreground;
};

class Backend
{
  public:
    virtual ~Backend() = default;
    virtual bool subjectsAvailable() const = 0;
    virtual bool peopleAvailable() const = 0;
    // Both take an 8-bit RGB picture and may run on any thread at the same time.
    virtual Result<Instances> foreground(const QImage& rgb) const = 0;
    virtual Result<PeopleObservation> people(const QImage& rgb) const = 0;
};

// The backend of this system, with the face landmark model Debian installs.
const Backend& systemBackend();
// A dlib/OpenCV backend reading its landmark model from the given file.
std::unique_ptr<Backend> makeDlibCvBackend(const QString& landmarkModel);

// The picture in the form the backends read, transparent parts laid over
// white; null when it cannot be converted.
QImage preparePicture(const QImage& picture);
// The picture as 8-bit grey of exactly the given size, scaled smoothly without
// keeping its aspect ratio; null for a null picture.
QImage greyOfSize(const QImage& picture, QSize size);
// The mask as an 8-bit grey picture of exactly the given size; black when its
// format is unsupported or its values do not match its size.
QImage maskPicture(const SoftMask& mask, QSize size);
// What subject and people detection do before they read an answer: check the
// picture and the backend, prepare the picture and run the request on it. A
// failed request without a text of its own is worded by failed.
template <typename T, typename Request>
brevo::Result<T> ask(const QImage& picture, bool available, const QString& unavailable,
                     const QString& failed, Request request)
{
    if (picture.isNull())
        return brevo::Result<T>::failure(QStringLiteral("There is no picture to look at."));
    if (!available) return brevo::Result<T>::failure(unavailable);
    const QImage prepared = preparePicture(picture);
    if (prepared.isNull())
        return brevo::Result<T>::failure(QStringLiteral("The picture could not be prepared."));
    brevo::Result<T> answer = request(prepared);
    if (!answer.ok() && answer.status.message.isEmpty()) answer.status.message = failed;
    return answer;
}

// One picture per instance that has a mask, in ascending number order.
QList<QImage> instancePictures(const Instances& instances, QSize size);
// The pixelwise largest of the chosen instances' masks; null when none has one.
SoftMask combined(const Instances& instances, const QList<int>& numbers);

} // namespace brevo::vision
