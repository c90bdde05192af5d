#pragma once

#include "albumtemplate.h"

#include <QList>
#include <QStringList>

namespace brevo::templates
{

// The built-in library, made on the first call and kept read-only for the
// life of the process; every call returns the same list. Safe from any thread.
const QList<AlbumTemplate>& builtin();
// The categories of the built-in library in display order; does not build it.
QStringList builtinCategories();

} // namespace brevo::templates
