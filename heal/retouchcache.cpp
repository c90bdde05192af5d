// The retouches kept across renders. Several workers (the editor's renders,
// the thumbnail pool, exports) ask at once; one of them makes a retouch and
// the others asking for it wait for it rather than make it again.
#include "fileverdicts.h"
#include "keptfills.h"
#include "photoload.h"
#include "retouches.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <list>
#include <mutex>

namespace brevo::heal
{

namespace
{

// Retouches hold the differences of their tiles only: a few megabytes a
// recipe of brushed removals. The least recently asked go first.
constexpr size_t kKeptBytes = size_t(256) << 20;
constexpr size_t kKeptRetouches = 64;

struct Kept {
    QString path;
    photo::FileIdentity identity;
    QList<HealStroke> strokes;
    std::shared_future<std::shared_ptr<const Retouch>> retouch;
    size_t bytes = 0;
};

std::atomic<quint64> made = 0;

// Guarded by keptLock.
std::mutex keptLock;
std::list<Kept> kept;

void trimKept()
{
    size_t bytes = 0, count = 0;
    for (auto at = kept.begin(); at != kept.end();) {
        bytes += at->bytes;
        ++count;
        if (count > kKeptRetouches || bytes > kKeptBytes)
            at = kept.erase(at);
        else
            ++at;
    }
}

std::shared_ptr<const Retouch> madeOf(const QString& path, const QList<HealStroke>& strokes,
                                      std::shared_ptr<const ImageBuffer>* ownSize,
                                      const Retouch* from)
{
    std::shared_ptr<const ImageBuffer> photograph = ownSize ? *ownSize : nullptr;
    if (!photograph) {
        Result<ImageBuffer> loaded = photo::load(path, 0);
        if (!loaded.ok() || !loaded.value) return {};
        photograph = std::make_shared<const ImageBuffer>(std::move(*loaded.value));
        if (ownSize) *ownSize = photograph;
    }
    return retouchOf(*photograph, strokes, from);
}

bool begins(const QList<HealStroke>& strokes, const QList<HealStroke>& beginning)
{
    return beginning.size() < strokes.size() &&
           std::equal(beginning.begin(), beginning.end(), strokes.begin());
}

} // namespace

std::shared_ptr<const Retouch> sharedRetouch(const QString& path, const QList<HealStroke>& strokes,
                                             std::shared_ptr<const ImageBuffer>* ownSize)
{
    // Copies are made at each render's size: nothing to read or keep.
    if (!needsRetouch(strokes)) return {};
    const QString file = QFileInfo(path).absoluteFilePath();
    const photo::FileIdentity identity = photo::fileIdentity(file);
    if (!identity.valid()) return {};
    std::promise<std::shared_ptr<const Retouch>> promise;
    std::shared_future<std::shared_ptr<const Retouch>> asked, beginning;
    {
        std::lock_guard<std::mutex> lock(keptLock);
        // Else the retouch of the longest beginning of the strokes kept, which
        // the new one goes on from: a stroke added, or one changed in the
        // middle, makes only the strokes from there.
        qsizetype longest = -1;
        for (auto at = kept.begin(); at != kept.end(); ++at) {
            if (at->path != file || !(at->identity == identity)) continue;
            if (at->strokes == strokes) {
                kept.splice(kept.begin(), kept, at);
                asked = kept.front().retouch;
                break;
            }
            if (at->strokes.size() > longest && begins(strokes, at->strokes)) {
                longest = at->strokes.size();
                beginning = at->retouch;
            }
        }
        if (!asked.valid())
            kept.push_front({file, identity, strokes, promise.get_future().share(), 0});
    }
    // Waited for outside the lock: it may still be being made.
    if (asked.valid()) return asked.get();
    std::shared_ptr<const Retouch> retouch;
    try {
        // One kept on disk by an earlier start is shown as it was made then.
        retouch = keptFill(file, identity, strokes);
        if (!retouch) {
            std::shared_ptr<const Retouch> from = beginning.valid() ? beginning.get() : nullptr;
            if (auto kept = keptBeginning(file, identity, strokes, from ? from->strokes.size() : 0))
                from = kept;
            retouch = madeOf(file, strokes, ownSize, from.get());
            if (retouch) {
                made.fetch_add(1, std::memory_order_relaxed);
                keepFill(file, identity, *retouch);
            }
        }
    } catch (const std::exception&) {
        retouch.reset();
    }
    promise.set_value(retouch);
    std::lock_guard<std::mutex> lock(keptLock);
    for (auto at = kept.begin(); at != kept.end(); ++at)
        if (at->path == file && at->identity == identity && at->strokes == strokes) {
            // One that could not be made is tried again on the next request.
            if (!retouch)
                kept.erase(at);
            else
                at->bytes = retouch->bytes();
            break;
        }
    trimKept();
    return retouch;
}

quint64 retouchesMade()
{
    return made.load(std::memory_order_relaxed);
}

void forgetRetouches()
{
    std::lock_guard<std::mutex> lock(keptLock);
    kept.clear();
}

} // namespace brevo::heal
