#pragma once

#include <QQuickAsyncImageProvider>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace brevo
{

class ThumbnailCache;
struct PhotoAsset;

// Serves "image://thumb/<path>[/<recipe>[/<stamp>]]" (path and recipe
// base64url; a large recipe "~" and its SHA-256, by which the provider finds
// it again) from the thumbnail cache, one task per request on a pool of its
// own, so thumbnails never wait behind the program's other work. The stamp is
// passed over: it only makes a file written anew a new address, which the
// engine's own picture cache would otherwise serve unchanged.
class ThumbnailProvider : public QQuickAsyncImageProvider
{
  public:
    // fileGone is called on a pool thread when a thumbnail failed because its
    // file is no longer there, so that the library can look at its files.
    explicit ThumbnailProvider(std::shared_ptr<ThumbnailCache> cache,
                               std::function<void()> fileGone = {});
    ~ThumbnailProvider() override;

    // The address of a photograph's thumbnail; empty for an empty path.
    static QString urlFor(const QString& path, const QByteArray& recipe,
                          const QString& stamp = {});
    // The address of a photograph's thumbnail from its file at path, stamped
    // with the size and time its record last saw the file at.
    static QString urlForPhoto(const QString& path, const PhotoAsset& photo,
                          const QString& moreStamp = {});
    // The cache edge that serves a requested display size.
    static int edgeFor(const QSize& requestedSize);
    // The edge of the library grid's and the filmstrip's thumbnails.
    static constexpr int kGridEdge = 320;
    // Why the thumbnail at that address and requested size could not be
    // made, as the cache remembers it; empty when it could or was not tried.
    static QString problemOf(const ThumbnailCache& cache, const QString& address,
                             const QSize& requestedSize);
    // Pool threads for a machine with the given processor threads: leaves
    // two to the interface and the editor, but never fewer than 2.
    static int poolThreadsFor(int processorThreads);
    int poolThreads() const { return m_pool.maxThreadCount(); }

    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;
    // Whether a request is still out, for the engine's end; outlives the
    // provider, whose answers come after it.
    std::function<bool()> stillAnswering() const;

  private:
    // The photograph and recipe an address (past "image://thumb/") names;
    // no path when its large recipe is no longer known.
    struct Request {
        QString path;
        QByteArray recipe;
    };
    static Request requestFor(const QString& id);

    std::shared_ptr<ThumbnailCache> m_cache;
    std::function<void()> m_fileGone;
    // Set as the provider goes; read by the requests on the pool.
    std::atomic<bool> m_stopping{false};
    QThreadPool m_pool;
    // The responses not yet deleted.
    std::shared_ptr<std::atomic<int>> m_responses = std::make_shared<std::atomic<int>>(0);
};

} // namespace brevo
