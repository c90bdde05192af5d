#pragma once

// The designs gallery's C++ types, declared to the module so that the QML
// compiler knows them and compiles the bindings that read them.
#include "designpreviewitem.h"
#include "samplepictures.h"

#include <QtQml/qqml.h>

struct DesignPreviewForeign {
    Q_GADGET
    QML_FOREIGN(brevo::DesignPreviewItem)
    QML_NAMED_ELEMENT(DesignPreview)
};

struct SamplePhotosForeign {
    Q_GADGET
    QML_FOREIGN(brevo::SamplePhotos)
    QML_NAMED_ELEMENT(SamplePhotos)
    QML_SINGLETON
};
