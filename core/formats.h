#pragma once

#include "records.h"

#include <QStringList>

#include <optional>

namespace brevo {

namespace filekinds {
const QStringList& rawExtensions();
bool isRawFile(const QString& path);
} // namespace filekinds

namespace formats {
// The raster extensions the image reader can decode, in a fixed order.
const QStringList& rasterExtensions();
const QStringList& rawExtensions();
std::optional<PhotoKind> kindForExtension(const QString& extension);
QStringList dialogNameFilters();
void configureImageIo();
} // namespace formats

} // namespace brevo
