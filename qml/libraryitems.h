#pragma once

// The grids' C++ types, declared to the module so that the QML
// compiler knows them and compiles the bindings that read them.
#include "photocell.h"

#include <QtQml/qqml.h>

struct PhotoCellForeign {
    Q_GADGET
    QML_FOREIGN(brevo::PhotoCell)
    QML_NAMED_ELEMENT(PhotoCell)
};

struct GridRowsForeign {
    Q_GADGET
    QML_FOREIGN(brevo::GridRows)
    QML_NAMED_ELEMENT(GridRows)
};
