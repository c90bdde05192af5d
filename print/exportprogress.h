#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <functional>

namespace brevo
{

// Where a controller's export on a worker stands. The worker reports
// through reporter(), whose reports are taken in on the controller's thread,
// the only one that reads them.
struct ExportProgress {
    bool running = false;
    int done = 0;
    int total = 0;
    std::atomic<bool> cancel{false};

    void begin(int expected)
    {
        cancel.store(false);
        running = true;
        done = 0;
        total = expected;
    }

    // `changed` runs on the owner's thread after each report; reports that
    // arrive once the owner is gone are dropped.
    std::function<void(int, int)> reporter(QObject* owner, std::function<void()> changed)
    {
        return [this, owner, changed = std::move(changed)](int doneNow, int totalNow) {
            QMetaObject::invokeMethod(
                owner,
                [this, changed, doneNow, totalNow] {
                    done = doneNow;
                    total = totalNow;
                    changed();
                },
                Qt::QueuedConnection);
        };
    }
};

} // namespace brevo
