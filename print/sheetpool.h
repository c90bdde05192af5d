#pragma once

#include "album.h"
#include "albumassetref.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

namespace brevo
{

// One sheet as a pool thread made it: its encoded picture, or why there is none.
struct SheetPiece {
    bool made = false;  // false: passed over, the run was stopped or cancelled first
    bool blank = false; // no memory for its picture
    QByteArray bytes;   // empty with error on an encoder's failure
    QSize size;
    QString error;
};

// Makes the sheets of an export on a pool of its own and hands them to the
// one writer in their order. Sheets are begun in order; at most `painters` are
// painted at once, as memory allows, and at most twice that many are begun
// ahead of the writer, so an export's memory stays that of a few sheets
// however many it has. Each sheet is made by the same function whatever the
// count, so the output does not depend on it.
class SheetPool
{
  public:
    using Make = std::function<SheetPiece(int index)>;

    // Begins the first sheets at once. Pool threads take the calling thread's
    // priority; a sheet not yet begun when cancel is set is passed over. At
    // most ahead sheets are begun past those the writer is done with (0: one
    // for a single painter, else twice the painters).
    SheetPool(int count, int painters, Make make, const std::atomic<bool>& cancel, int ahead = 0);
    // Stops beginning sheets and waits for those in hand.
    ~SheetPool();
    SheetPool(const SheetPool&) = delete;
    SheetPool& operator=(const SheetPool&) = delete;

    // Waits for sheet index, which must be the next one not yet taken; the
    // writer is then done with every sheet before it.
    SheetPiece take(int index);
    // As the destructor, for a writer that stops early.
    void stop();

    int painters() const { return m_painters; }

    // How many sheets to paint at once: the given count (0: one a core), no
    // more than there are sheets, and no more than bytesEach fits in the
    // export's share of memory; at least one.
    static int paintersFor(int wanted, int sheets, quint64 bytesEach);
    // The memory the sheets in hand may take together.
    static quint64 budget();

  private:
    void beginMore(std::unique_lock<std::mutex>& lock);

    const int m_count;
    const int m_painters;
    const int m_ahead;
    const Make m_make;
    const std::atomic<bool>& m_cancel;
    std::unique_ptr<QThreadPool> m_pool;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;           // guarded by m_mutex
    int m_begun = 0;                  // guarded by m_mutex
    int m_taken = 0;                  // sheets the writer is done with; guarded by m_mutex
    int m_next = 0;                   // the sheet to ask for next; guarded by m_mutex
    std::vector<SheetPiece> m_pieces; // guarded by m_mutex
    std::vector<char> m_ready;        // guarded by m_mutex
};

// What painting and encoding one of the spreads holds at its most: the sheet
// of sheetPixels, its encoded bytes, and its largest photograph developed at
// its frame's size at pixelsPerMm.
quint64 sheetBytes(const Album& album, const AlbumAssetMap& assets, const QList<int>& spreads,
                   QSize sheetPixels, double pixelsPerMm);

} // namespace brevo
