#pragma once

#include <QString>

#include <functional>

namespace brevo::filemanager
{
// Asks the desktop's file manager to show an existing file or folder, without
// waiting for it; false when no file manager could be asked. `unreachable`
// runs later on this thread when the folder opener fails to start or fails.
bool showItem(const QString& absolutePath, std::function<void()> unreachable = {});

// The program that opens the containing folder when no file manager answers on
// the session bus; empty is "xdg-open". Any other program also leaves the bus
// out, so that tests decide the outcome.
void setFolderOpener(const QString& program);
} // namespace brevo::filemanager
