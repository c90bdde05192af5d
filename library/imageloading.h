#pragma once

class QQmlEngine;

namespace brevo
{
// Ends the engine's image loading before the engine deletes what it owns.
// Qt 6.4's pixmap reader wakes its thread while it goes and may post to that
// thread's event dispatcher just as the thread ends and deletes it, which
// crashed the program as it quit: once the engine's windows are gone, the
// reader's thread finishes the cancellations it was given and ends first.
void endImageLoadingBeforeEngineGoes(QQmlEngine* engine);
} // namespace brevo
