#include "thumbnailprovider.h"

#include "backgroundthreads.h"
#include "thumbnailcache.h"

#include <QRunnable>
#include <QThread>

#include <algorithm>

namespace brevo
{

namespace
{
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray decodePart(QStringView part)
{
    return QByteArray::fromBase64(part.toLatin1(), QByteArray::Base64UrlEncoding);
}
} // namespace

// One request: made on a pool thread, deleted by the engine after finished.
class ThumbnailResponse : public QQuickImageResponse, public QRunnable
{
  public:
    ThumbnailResponse(std::shared_ptr<ThumbnailCache> cache, QString path, QByteArray recipe,
                      int edge, const std::atomic<bool>* stopping)
        : m_cache(std::move(cache)), m_path(std::move(path)), m_recipe(std::move(recipe)),
          m_edge(edge), m_stopping(stopping)
    {
        setAutoDelete(false);
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

    QString errorString() const override
    {
        return m_image.isNull() ? QStringLiteral("No preview available") : QString();
    }

    // Runs to the end even when the engine has cancelled: the thumbnail then
    // waits in the cache for the next request. Once the provider goes, the
    // requests still waiting only answer, so that quitting waits for none.
    void run() override
    {
        if (!m_stopping->load()) {
            yieldToFrames();
            m_image = m_cache->thumbnail(m_path, m_edge, m_recipe);
        }
        emit finished();
    }

  private:
    std::shared_ptr<ThumbnailCache> m_cache;
    QString m_path;
    QByteArray m_recipe;
    int m_edge;
    const std::atomic<bool>* m_stopping;
    QImage m_image;
};

ThumbnailProvider::ThumbnailProvider(std::shared_ptr<ThumbnailCache> cache)
    : m_cache(std::move(cache))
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

QString ThumbnailProvider::urlFor(const QString& path, const QByteArray& recipe)
{
    if (path.isEmpty()) return {};
    QString url =
        QStringLiteral("image://thumb/") + QString::fromLatin1(path.toUtf8().toBase64(kBase64Url));
    if (!recipe.isEmpty())
        url += QLatin1Char('/') + QString::fromLatin1(recipe.toBase64(kBase64Url));
    return url;
}

int ThumbnailProvider::edgeFor(const QSize& requestedSize)
{
    const int side = std::max(requestedSize.width(), requestedSize.height());
    if (side <= 320) return 320;
    if (side <= 1000) return 640;
    return 2048;
}

QQuickImageResponse* ThumbnailProvider::requestImageResponse(const QString& id,
                                                             const QSize& requestedSize)
{
    const QList<QStringView> parts = QStringView(id).split(QLatin1Char('/'));
    const QString path = QString::fromUtf8(decodePart(parts.value(0)));
    const QByteArray recipe = parts.size() > 1 ? decodePart(parts.at(1)) : QByteArray();
    auto* response =
        new ThumbnailResponse(m_cache, path, recipe, edgeFor(requestedSize), &m_stopping);
    m_pool.start(response);
    return response;
}

} // namespace brevo
