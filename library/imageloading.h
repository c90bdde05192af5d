#pragma once

#include <functional>

class QQmlEngine;

namespace brevo
{
// Ends the engine's image loading before the engine deletes what it owns.
// Qt 6.4's pixmap reader wakes its thread as it goes and may then post to
// that thread's event dispatcher just as the thread ends and deletes it, which
// crashed the program as it quit. Once the engine's windows are gone, its
// reader's thread hands over what it still answers (answering says whether
// the engine's own asynchronous providers still have requests out) and ends
// before the reader is deleted.
void endImageLoadingBeforeEngineGoes(QQmlEngine* engine, std::function<bool()> answering = {});
} // namespace brevo
