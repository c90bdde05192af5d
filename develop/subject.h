#pragma once

#include "vision.h"

#include <QImage>
#include <QList>
#include <QString>

// The foreground subjects of a picture as grey masks at the picture's size.
namespace brevo::subject
{

struct Result {
    QImage mask;             // every subject together; null on failure
    QList<QImage> instances; // one mask per subject, in the backend's numbering
    QString message;         // empty on success
};

// True when the system's backend can find subjects.
bool available();
// Synchronous; may run on any thread.
Result detect(const QImage& picture);

bool available(const vision::Backend& backend);
Result detect(const QImage& picture, const vision::Backend& backend);

} // namespace brevo::subject
