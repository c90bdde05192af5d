#pragma once

#include "records.h"

#include <QString>

namespace brevo::platform
{

// What a photo file declares about itself, read without decoding the picture.
struct ImageFacts {
    bool valid = false;
    int width = 0;
    int height = 0;
    PhotoMetadata metadata;
};

// Pixel size (before orientation), orientation and capture facts of a local
// file. Never throws and keeps no state; safe on several threads at once.
ImageFacts readImageFacts(const QString& path);

} // namespace brevo::platform
