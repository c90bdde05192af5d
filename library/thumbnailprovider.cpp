#include "thumbnailprovider.h"

#include "backgroundthreads.h"
#include "threadhandoff.h"
#include "records.h"
#include "thumbnailcache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace brevo
{

namespace
{
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray decodePart(QStringView part)
{
    return QByteArray::fromBase64(part.toLatin1(), QByteArray::Base64UrlEncoding);
}

// A recipe up to this size travels in its address as it is; a larger one (16
// masks may hold a picture of 1 MiB each) by its digest, since an address is
// kept per cell, per image source and in the pixmap cache's keys.
constexpr qsizetype kMostInlineRecipeBytes = 2048;
// Marks a digest in the address's recipe part; base64url never holds it.
constexpr QChar kDigestMark = u'~';

// The large recipes of the addresses made, by digest, for the provider to
// find them again; shared by every address and provider of the program. The
// records hold the same bytes, so mostly the stale recipes of edits cost.
class LargeRecipes
{
  public:
    QString keep(const QByteArray& recipe)
    {
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(recipe, QCryptographicHash::Sha256).toBase64(kBase64Url));
        const std::lock_guard lock(m_mutex);
        if (m_recipes.contains(digest)) {
            m_order.removeOne(digest);
        } else {
            m_recipes.insert(digest, recipe);
            m_bytes += recipe.size();
        }
        m_order.append(digest);
        // The recipes longest unasked for go first (stale ones of edits made
        // since, mostly); the one just kept stays.
        while (m_bytes > kMostBytes && m_order.size() > 1)
            m_bytes -= m_recipes.take(m_order.takeFirst()).size();
        return digest;
    }

    // Asked for again, a recipe is among the last to go.
    std::optional<QByteArray> find(const QString& digest)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_recipes.constFind(digest);
        if (found == m_recipes.cend()) return std::nullopt;
        m_order.removeOne(digest);
        m_order.append(digest);
        return *found;
    }

  private:
    static constexpr qsizetype kMostBytes = qsizetype(256) << 20;
    std::mutex m_mutex;
    // Guarded by m_mutex.
    QHash<QString, QByteArray> m_recipes;
    QStringList m_order; // least recently kept or found first
    qsizetype m_bytes = 0;
};

LargeRecipes& largeRecipes()
{
    static LargeRecipes recipes;
    return recipes;
}
} // namespace

// One request's work on the pool, which deletes it after the run. It hands
// its picture over by a queued signal and never touches the response, which
// the engine may delete at any time on its own thread.
class ThumbnailTask : public QObject, public QRunnable
{
    Q_OBJECT

  public:
    ThumbnailTask(std::shared_ptr<ThumbnailCache> cache, QString path, QByteArray recipe, int edge,
                  const std::atomic<bool>* stopping, const std::function<void()>* fileGone)
        : m_cache(std::move(cache)), m_path(std::move(path)), m_recipe(std::move(recipe)),
          m_edge(edge), m_stopping(stopping), m_fileGone(fileGone)
    {
    }

    // Runs to the end even when the engine has cancelled: the thumbnail then
    // waits in the cache for the next request. Once the provider goes, the
    // requests still waiting only answer, so that quitting waits for none.
    void run() override
    {
        handoff::acquire(this);
        QImage image;
        if (!m_stopping->load()) {
            yieldToFrames();
            image = m_cache->thumbnail(m_path, m_edge, m_recipe);
            // A file taken away since the library last looked is missing,
            // not a picture that cannot be decoded.
            if (image.isNull() && *m_fileGone && !m_path.isEmpty() && !QFileInfo::exists(m_path))
                (*m_fileGone)();
        }
        handoff::release(image.constBits());
        emit done(image);
    }

  signals:
    void done(const QImage& image);

  private:
    std::shared_ptr<ThumbnailCache> m_cache;
    QString m_path;
    QByteArray m_recipe;
    int m_edge;
    // The provider's, which waits for its pool before it goes.
    const std::atomic<bool>* m_stopping;
    const std::function<void()>* m_fileGone;
};

// One request as the engine sees it: it lives and finishes on the engine's
// loading thread, which deletes it after finished.
class ThumbnailResponse : public QQuickImageResponse
{
  public:
    explicit ThumbnailResponse(std::shared_ptr<std::atomic<int>> count) : m_count(std::move(count))
    {
        ++*m_count;
    }
    ~ThumbnailResponse() override { --*m_count; }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override
    {
        return m_image.isNull() ? QStringLiteral("No preview available") : QString();
    }

    void take(const QImage& image)
    {
        if (m_finished) return;
        handoff::acquire(image.constBits());
        m_image = image;
        finish();
    }

    // Called on this response's own thread. The engine deletes a response
    // only once it has finished; a picture handed over later would find the
    // loading thread gone when the engine goes, and the response, with the
    // provider the engine ties to it, would never be deleted.
    void cancel() override { finish(); }

  private:
    void finish()
    {
        if (std::exchange(m_finished, true)) return;
        emit finished();
    }

    QImage m_image;
    bool m_finished = false;
    std::shared_ptr<std::atomic<int>> m_count;
};

ThumbnailProvider::ThumbnailProvider(std::shared_ptr<ThumbnailCache> cache,
                                     std::function<void()> fileGone)
    : m_cache(std::move(cache)), m_fileGone(std::move(fileGone))
{
    m_pool.setMaxThreadCount(poolThreadsFor(QThread::idealThreadCount()));
    m_pool.setThreadPriority(QThread::LowPriority);
}

ThumbnailProvider::~ThumbnailProvider()
{
    m_stopping.store(true);
    m_pool.waitForDone();
}

int ThumbnailProvider::poolThreadsFor(int processorThreads)
{
    return backgroundThreadsFor(processorThreads);
}

QString ThumbnailProvider::urlFor(const QString& path, const QByteArray& recipe,
                                  const QString& stamp)
{
    if (path.isEmpty()) return {};
    QString url =
        QStringLiteral("image://thumb/") + QString::fromLatin1(path.toUtf8().toBase64(kBase64Url));
    if (recipe.size() > kMostInlineRecipeBytes)
        url += QLatin1Char('/') + kDigestMark + largeRecipes().keep(recipe);
    else if (!recipe.isEmpty() || !stamp.isEmpty())
        url += QLatin1Char('/') + QString::fromLatin1(recipe.toBase64(kBase64Url));
    // Base64url never holds '/', so the stamp is read as a part of its own.
    if (!stamp.isEmpty()) url += QLatin1Char('/') + QString(stamp).replace(QLatin1Char('/'), u'-');
    return url;
}

QString ThumbnailProvider::urlForPhoto(const QString& path, const PhotoAsset& photo,
                                  const QString& moreStamp)
{
    QString stamp;
    if (photo.fileSize > 0 || photo.fileMtime.isValid())
        stamp = QString::number(photo.fileSize, 36) + QLatin1Char('.') +
                QString::number(photo.fileMtime.toMSecsSinceEpoch(), 36);
    if (!moreStamp.isEmpty()) stamp += QLatin1Char('.') + moreStamp;
    return urlFor(path, photo.recipe, stamp);
}

std::function<bool()> ThumbnailProvider::stillAnswering() const
{
    return [count = m_responses] { return count->load() > 0; };
}

int ThumbnailProvider::edgeFor(const QSize& requestedSize)
{
    const int side = std::max(requestedSize.width(), requestedSize.height());
    if (side <= kGridEdge) return kGridEdge;
    if (side <= 1000) return 640;
    return 2048;
}

ThumbnailProvider::Request ThumbnailProvider::requestFor(const QString& id)
{
    const QList<QStringView> parts = QStringView(id).split(QLatin1Char('/'));
    Request request{QString::fromUtf8(decodePart(parts.value(0))), {}};
    const QStringView part = parts.value(1);
    if (part.startsWith(kDigestMark)) {
        const std::optional<QByteArray> kept = largeRecipes().find(part.mid(1).toString());
        // No picture rather than one without its recipe.
        if (kept)
            request.recipe = *kept;
        else
            request.path.clear();
    } else {
        request.recipe = decodePart(part);
    }
    return request;
}

QString ThumbnailProvider::problemOf(const ThumbnailCache& cache, const QString& address,
                                     const QSize& requestedSize)
{
    const QString prefix = QStringLiteral("image://thumb/");
    if (!address.startsWith(prefix)) return {};
    const Request request = requestFor(address.mid(prefix.size()));
    return request.path.isEmpty()
               ? QString()
               : cache.failure(request.path, edgeFor(requestedSize), request.recipe);
}

QQuickImageResponse* ThumbnailProvider::requestImageResponse(const QString& id,
                                                             const QSize& requestedSize)
{
    const Request request = requestFor(id);
    auto* response = new ThumbnailResponse(m_responses);
    auto* task = new ThumbnailTask(m_cache, request.path, request.recipe, edgeFor(requestedSize),
                                   &m_stopping, &m_fileGone);
    // Queued: the response takes the picture and finishes on its own thread.
    QObject::connect(task, &ThumbnailTask::done, response, &ThumbnailResponse::take,
                     Qt::QueuedConnection);
    handoff::release(task);
    m_pool.start(task);
    return response;
}

} // namespace brevo

#include "thumbnailprovider.moc"
