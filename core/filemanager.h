#pragma once

#include <QString>

namespace brevo::filemanager
{
// Asks the desktop's file manager to show an existing file or folder, without
// waiting for it; false when no file manager could be asked.
bool showItem(const QString& absolutePath);
} // namespace brevo::filemanager
