#include "sheetpool.h"

#include "foundation.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <new>

namespace brevo
{

namespace
{
// Beside the window, the library's caches and other work: an export takes at
// most this much for its sheets in hand, and a quarter of a small machine.
constexpr quint64 kMostBytes = quint64(1200) << 20;
} // namespace

quint64 SheetPool::budget()
{
    const quint64 physical = memory::physical();
    return physical > 0 ? std::min(kMostBytes, physical / 4) : kMostBytes / 4;
}

int SheetPool::paintersFor(int wanted, int sheets, quint64 bytesEach)
{
    const int cores = std::max(1, QThread::idealThreadCount());
    int painters = wanted > 0 ? wanted : cores;
    painters = std::min(painters, std::max(1, sheets));
    if (bytesEach > 0)
        painters =
            int(std::min<quint64>(quint64(painters), std::max<quint64>(1, budget() / bytesEach)));
    return std::max(1, painters);
}

SheetPool::SheetPool(int count, int painters, Make make, const std::atomic<bool>& cancel, int ahead)
    : m_count(std::max(0, count)), m_painters(std::max(1, painters)),
      m_ahead(ahead > 0         ? ahead
              : m_painters == 1 ? 1
                                : 2 * m_painters),
      m_make(std::move(make)), m_cancel(cancel), m_pool(std::make_unique<QThreadPool>()),
      m_pieces(size_t(m_count)), m_ready(size_t(m_count), 0)
{
    m_pool->setMaxThreadCount(m_painters);
    // An album export runs at low priority; its painters do too.
    const QThread::Priority priority = QThread::currentThread()->priority();
    if (priority != QThread::InheritPriority) m_pool->setThreadPriority(priority);
    std::unique_lock lock(m_mutex);
    beginMore(lock);
}

SheetPool::~SheetPool()
{
    stop();
}

void SheetPool::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_pool->waitForDone();
}

void SheetPool::beginMore(std::unique_lock<std::mutex>&)
{
    // Made sheets wait for the writer as encoded bytes only: by default twice
    // the painters keeps every painter busy while one slow sheet holds the
    // writer, and a single painter begins a sheet only once the writer is done
    // with the one before, as the one-thread export always did.
    while (!m_stopped && m_begun < m_count && m_begun < m_taken + m_ahead) {
        const int index = m_begun++;
        m_pool->start([this, index] {
            SheetPiece piece;
            bool go = false;
            {
                const std::lock_guard lock(m_mutex);
                go = !m_stopped && !m_cancel.load();
            }
            if (go) {
                try {
                    piece = m_make(index);
                    piece.made = true;
                } catch (const std::bad_alloc&) {
                    piece = {};
                    piece.made = true;
                    piece.blank = true;
                }
            }
            {
                const std::lock_guard lock(m_mutex);
                m_pieces[size_t(index)] = std::move(piece);
                m_ready[size_t(index)] = 1;
            }
            m_changed.notify_all();
        });
    }
}

SheetPiece SheetPool::take(int index)
{
    std::unique_lock lock(m_mutex);
    if (index < 0 || index >= m_count || index != m_next) return {};
    m_next = index + 1;
    // Asking for a sheet says the writer is done with every one before it.
    m_taken = index;
    beginMore(lock);
    // A sheet never begun, the pool being stopped, is passed over.
    if (index >= m_begun) return {};
    m_changed.wait(lock, [&] { return m_ready[size_t(index)] != 0; });
    return std::move(m_pieces[size_t(index)]);
}

quint64 sheetBytes(const Album& album, const AlbumAssetMap& assets, const QList<int>& spreads,
                   QSize sheetPixels, double pixelsPerMm)
{
    const quint64 sheet =
        quint64(std::max(1, sheetPixels.width())) * quint64(std::max(1, sheetPixels.height())) * 4;
    double largest = 0; // pixels of the largest photograph as developed for its frame
    for (const int s : spreads) {
        if (s < 0 || s >= album.spreads.size()) continue;
        for (const AlbumLayer& layer : album.spreads[s].layers) {
            if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty()) continue;
            const double scale = std::max(1.0, layer.imageScale) * pixelsPerMm;
            const double edge =
                std::max(layer.rect.width(), layer.rect.height()) * std::max(0.0, scale);
            // The photograph is read to fit the frame's long side, never enlarged.
            const QSize photo = assets.value(layer.asset).pixelSize;
            double pixels = edge * edge;
            if (photo.width() > 0 && photo.height() > 0) {
                const double fit = std::min(1.0, edge / std::max(photo.width(), photo.height()));
                pixels = double(photo.width()) * photo.height() * fit * fit;
            }
            largest = std::max(largest, pixels);
        }
    }
    // The sheet and its encoded bytes; the photograph as read and developed,
    // as floats and as the picture painted, and what the decoder and the
    // allocator hold on the way: on 24 MP photographs a painter more adds up
    // to this much to the export's peak, as the painters' own peaks can meet.
    return 2 * sheet + quint64(std::min(largest, 1e10)) * 40;
}

} // namespace brevo
