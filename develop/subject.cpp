/*
 * Turns the foreground objects a vision backend finds into one joint mask and one mask for each
 * object, at the picture's size. The overloads without a backend hand the system's one to those
 * that do the work. When the request fails or finds nothing, the result carries only a message.
 */
#include "subject.h"

namespace brevo::subject
{

bool available()
{
    return available(vision::systemBackend());
}

Result detect(const QImage& picture)
{
    return detect(picture, vision::systemBackend());
}

bool available(const vision::Backend& backend)
{
    return backend.subjectsAvailable();
}

Result detect(const QImage& picture, const vision::Backend& backend)
{
    Result result;
    const auto found = vision::ask<vision::Instances>(
        picture, backend.subjectsAvailable(),
        QStringLiteral("Finding the subject is not available on this system."),
        QStringLiteral("The subject could not be found."),
        [&](const QImage& rgb) { return backend.foreground(rgb); });
    if (!found.ok()) {
        result.message = found.status.message;
        return result;
    }
    const vision::Instances& objects = *found.value;
    // A request can succeed and still hold no objects, so this case has its own message.
    if (objects.numbers.isEmpty()) {
        result.message = QStringLiteral("No clear subject was found in this photograph.");
        return result;
    }
    const QSize size = picture.size();
    const vision::SoftMask all = vision::combined(objects, objects.numbers);
    if (!all.isNull()) result.mask = vision::maskPicture(all, size);
    result.instances = vision::instancePictures(objects, size);
    return result;
}

} // namespace brevo::subject
