#pragma once

#include "vision.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <atomic>

namespace brevo::test
{

// A vision backend that answers every request with the values set on it and
// counts the requests.
class FakeVision final : public vision::Backend
{
  public:
    bool hasSubjects = true;
    bool hasPeople = true;
    brevo::Result<vision::Instances> foregroundAnswer =
        brevo::Result<vision::Instances>::success({});
    brevo::Result<vision::PeopleObservation> peopleAnswer =
        brevo::Result<vision::PeopleObservation>::success({});
    mutable std::atomic<int> requests{0};
    // Format of the last picture handed in; not for concurrent use.
    mutable QImage::Format lastFormat = QImage::Format_Invalid;
    mutable QSize lastSize;

    bool subjectsAvailable() const override { return hasSubjects; }
    bool peopleAvailable() const override { return hasPeople; }
    brevo::Result<vision::Instances> foreground(const QImage& rgb) const override;
    brevo::Result<vision::PeopleObservation> people(const QImage& rgb) const override;
};

// 255 inside the ellipse that fills the box (pixels of a mask of the given
// size), 0 outside.
vision::SoftMask ellipseMask(QSize size, const QRectF& box);
// The same as values 0 … 1.
vision::SoftMask ellipseMaskFloats(QSize size, const QRectF& box);

// A face with every landmark region laid out as on a frontal face filling the
// box: jaw, brows, eyes with pupils at their centres, outer and inner lips.
// An open mouth has a tall inner-lip opening, a closed one a flat one.
vision::FaceObservation observedFace(const QRectF& pixels, bool mouthOpen = false);

} // namespace brevo::test
