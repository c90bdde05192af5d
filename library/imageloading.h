#pragma once

#include <functional>

class QQmlEngine;
class QThread;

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

// Seams for a test that holds a reader's end in its narrowest gap. posted runs
// on the thread that ends the reader, after its last event is posted and
// before the post returns, where Qt still wakes the reader's dispatcher;
// holding runs on the reader's thread once it waits there for the poster.
struct ReaderEndHooks {
    std::function<void(QThread* reader)> posted;
    std::function<void()> holding;
};
void setReaderEndHooks(ReaderEndHooks hooks);
} // namespace brevo
