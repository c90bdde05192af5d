#include "detail/jpegdc.h"

#include "formats.h"
#include "photoload.h"
#include "rowreading.h"

#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QList>

#include <algorithm>
#include <array>
#include <new>
#include <utility>
#include <vector>

namespace brevo::photo::jpegdc
{

namespace
{

// Rows of the picture at an eighth that must decode, as the first rows of a
// JPEG of one scan must.
constexpr int kCheckedRows = 32;

// libjpeg's fixed-point YCbCr to RGB factors, scaled by 2^16.
constexpr int kCrToR = 91881;  // 1.40200
constexpr int kCbToB = 116130; // 1.77200
constexpr int kCbToG = 22554;  // 0.34414
constexpr int kCrToG = 46802;  // 0.71414
constexpr int kHalf = 1 << 15;

constexpr int kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDqt = 0xDB, kDnl = 0xDC, kDri = 0xDD;
constexpr int kDht = 0xC4, kSof2 = 0xC2, kApp0 = 0xE0, kApp2 = 0xE2, kApp14 = 0xEE;

bool isRestart(int marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

bool isFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != 0xC8 && marker != 0xCC;
}

int ceilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

// The file's bytes, read ahead a block at a time.
class Source
{
  public:
    explicit Source(const QString& path) : m_file(path), m_buffer(1 << 16)
    {
        m_more = m_file.open(QIODevice::ReadOnly);
    }

    // The next byte, or -1 at the end of the file.
    int next()
    {
        if (m_at == m_end) {
            const qint64 got = m_more ? m_file.read(m_buffer.data(), qint64(m_buffer.size())) : 0;
            if (got <= 0) {
                m_more = false;
                return -1;
            }
            m_at = 0;
            m_end = size_t(got);
        }
        return quint8(m_buffer[m_at++]);
    }

    bool read(QByteArray& out, int bytes)
    {
        out.resize(bytes);
        for (int i = 0; i < bytes; ++i) {
            const int b = next();
            if (b < 0) return false;
            out[i] = char(b);
        }
        return true;
    }

    // The code of the next marker, passing over whatever comes before it
    // (skipped tells whether anything did), and over restart markers too
    // within a scan's data; -1 at the end of the file.
    int marker(bool inScan, bool* skipped = nullptr)
    {
        for (int b = next(); b >= 0; b = next()) {
            if (b != 0xFF) {
                if (skipped) *skipped = true;
                continue;
            }
            int code = next();
            while (code == 0xFF)
                code = next();
            if (code < 0) return -1;
            if (code == 0x00 || (inScan && isRestart(code))) {
                if (skipped) *skipped = true;
                continue;
            }
            return code;
        }
        return -1;
    }

  private:
    QFile m_file;
    std::vector<char> m_buffer;
    size_t m_at = 0, m_end = 0;
    bool m_more = false;
};

// The bits of a scan's entropy-coded data. A marker or the end of the file
// ends them: bits asked for past it are zeros, and the data counts as short.
class Bits
{
  public:
    explicit Bits(Source& in) : m_in(in) {}

    int bit()
    {
        if (m_count == 0) {
            if (m_marker >= 0 || m_ended) return starve();
            const int b = m_in.next();
            if (b < 0) {
                m_ended = true;
                return starve();
            }
            if (b == 0xFF) {
                int code = m_in.next();
                while (code == 0xFF)
                    code = m_in.next();
                if (code < 0) {
                    m_ended = true;
                    return starve();
                }
                if (code != 0x00) {
                    m_marker = code;
                    return starve();
                }
            }
            m_byte = b;
            m_count = 8;
        }
        --m_count;
        return (m_byte >> m_count) & 1;
    }

    int bits(int n)
    {
        int value = 0;
        while (n-- > 0)
            value = (value << 1) | bit();
        return value;
    }

    // Past a restart marker: the rest of the byte before it was padding.
    void restart()
    {
        m_count = 0;
        m_marker = -1;
        m_starved = false;
    }
    bool starved() const { return m_starved; }
    // The marker that ended the data, taken; -1 when none did.
    int takeMarker() { return std::exchange(m_marker, -1); }
    bool ended() const { return m_ended; }

  private:
    int starve()
    {
        m_starved = true;
        return 0;
    }

    Source& m_in;
    int m_byte = 0, m_count = 0, m_marker = -1;
    bool m_ended = false, m_starved = false;
};

// A Huffman table of DC difference categories as libjpeg accepts it: no more
// than 256 codes, none of all ones, no category above 15.
struct Table {
    bool defined = false;
    std::array<quint8, 17> counts{};
    std::array<quint8, 256> values{};
    // For each length: its first code, its last (-1: none) and the place of
    // its first value.
    std::array<int, 17> first{}, last{}, place{};

    bool derive()
    {
        int code = 0, total = 0;
        for (int length = 1; length <= 16; ++length) {
            first[length] = code;
            place[length] = total;
            code += counts[length];
            total += counts[length];
            last[length] = counts[length] > 0 ? code - 1 : -1;
            if (code >= (1 << length)) return false;
            code <<= 1;
        }
        for (int i = 0; i < total; ++i)
            if (values[i] > 15) return false;
        return true;
    }

    // The next category, or -1 when the bits are no code of the table.
    int decode(Bits& bits) const
    {
        int code = 0;
        for (int length = 1; length <= 16; ++length) {
            code = (code << 1) | bits.bit();
            if (code <= last[length]) return values[place[length] + code - first[length]];
        }
        return -1;
    }
};

struct Component {
    int id = 0, h = 1, v = 1, quantTable = 0;
    // Its own blocks, and the blocks its array holds, whole MCUs.
    int wide = 0, high = 0, stride = 0, rows = 0;
    // The DC quantiser step, latched at the first scan that holds it.
    int step = -1;
    // The lowest bit of its DC coefficients sent so far; -1 before any.
    int lowBit = -1;
    int dcTable = 0;
    qint64 predicted = 0;
    std::vector<qint16> dc;
};

struct Scan {
    QList<int> components; // indices into the frame's
    int ss = 0, se = 0, ah = 0, al = 0;
};

enum class Outcome { NotOurs, Refused, Read };

class Reader
{
  public:
    // With keep false, only the first scan's first rows are decoded and
    // nothing is kept.
    Reader(const QString& path, bool keep) : m_in(path), m_keep(keep) {}

    Outcome run()
    {
        if (m_in.next() != 0xFF || m_in.next() != kSoi) return Outcome::NotOurs;
        int pending = -1;
        bool scanned = false;
        for (;;) {
            const int marker = pending >= 0 ? pending : m_in.marker(false);
            pending = -1;
            if (marker < 0 || marker == kEoi || marker == kDnl) break;
            if (marker == 0x01 || isRestart(marker)) continue;
            if (marker == kSoi) return m_frame ? Outcome::Refused : Outcome::NotOurs;
            QByteArray body;
            const int high = m_in.next(), low = m_in.next();
            const int length = high < 0 || low < 0 ? -1 : (high << 8) | low;
            if (length < 2 || !m_in.read(body, length - 2)) {
                if (!m_frame) return Outcome::NotOurs;
                break;
            }
            Outcome outcome = Outcome::Read;
            if (marker == kSof2) {
                outcome = m_frame ? Outcome::Refused : frame(body);
            } else if (isFrame(marker)) {
                outcome = m_frame ? Outcome::Refused : Outcome::NotOurs;
            } else if (marker == kDht) {
                outcome = huffmanTables(body);
            } else if (marker == kDqt) {
                outcome = quantTables(body);
            } else if (marker == kDri) {
                if (body.size() < 2) return Outcome::Refused;
                m_interval = (quint8(body[0]) << 8) | quint8(body[1]);
            } else if (marker == kApp0) {
                m_jfif = body.size() >= 14 && body.startsWith(QByteArrayLiteral("JFIF\0"));
            } else if (marker == kApp14) {
                if (body.size() >= 12 && body.startsWith("Adobe")) m_adobe = quint8(body[11]);
            } else if (marker == kApp2) {
                // As Qt's reader takes a profile: its pieces in the file's order.
                if (m_keep && body.size() > 128 + 4 + 14 &&
                    body.startsWith(QByteArrayLiteral("ICC_PROFILE\0")))
                    m_profile += body.mid(14);
            } else if (marker == kSos) {
                if (!m_frame) return Outcome::NotOurs;
                outcome = scan(body, !scanned, pending);
                if (outcome == Outcome::Read && !m_keep) return Outcome::Read;
                scanned = true;
            }
            if (outcome != Outcome::Read) return outcome;
        }
        if (!m_frame) return Outcome::NotOurs;
        // libjpeg finds no picture in a frame without a scan.
        return scanned ? Outcome::Read : Outcome::Refused;
    }

    // The picture at an eighth, one pixel a block.
    Result<QImage> picture() const
    {
        const int width = ceilDiv(m_width, 8), height = ceilDiv(m_height, 8);
        const int count = int(m_components.size());
        QImage out(width, height, count == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (out.isNull()) return Result<QImage>::failure(kNoMemory);
        const Space space = colourSpace();
        std::array<int, 4> s{};
        for (int y = 0; y < height; ++y) {
            uchar* row = out.scanLine(y);
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < count; ++c)
                    s[c] = sample(m_components[c], x, y);
                if (count == 1) {
                    row[x] = uchar(s[0]);
                    continue;
                }
                reinterpret_cast<QRgb*>(row)[x] = colour(space, s);
            }
        }
        if (!m_profile.isEmpty())
            if (const QColorSpace profile = QColorSpace::fromIccProfile(m_profile);
                profile.isValid())
                out.setColorSpace(profile);
        return Result<QImage>::success(std::move(out));
    }

  private:
    enum class Space { Grey, YCbCr, Rgb, Cmyk, Ycck };

    Outcome frame(const QByteArray& body)
    {
        if (body.size() < 6) return Outcome::Refused;
        const int precision = quint8(body[0]);
        m_height = (quint8(body[1]) << 8) | quint8(body[2]);
        m_width = (quint8(body[3]) << 8) | quint8(body[4]);
        const int count = quint8(body[5]);
        if (precision != 8 || (count != 1 && count != 3 && count != 4)) return Outcome::NotOurs;
        // A height given later by a DNL marker is libjpeg's to refuse.
        if (m_width == 0 || m_height == 0) return Outcome::NotOurs;
        if (body.size() < 6 + 3 * count) return Outcome::Refused;
        if (!formats::withinPixelBudget({m_width, m_height})) return Outcome::Refused;
        for (int i = 0; i < count; ++i) {
            Component k;
            k.id = quint8(body[6 + 3 * i]);
            k.h = quint8(body[7 + 3 * i]) >> 4;
            k.v = quint8(body[7 + 3 * i]) & 0x0F;
            k.quantTable = quint8(body[8 + 3 * i]);
            if (k.h < 1 || k.h > 4 || k.v < 1 || k.v > 4 || k.quantTable > 3)
                return Outcome::Refused;
            m_hMost = std::max(m_hMost, k.h);
            m_vMost = std::max(m_vMost, k.v);
            m_components.append(k);
        }
        const int mcusWide = ceilDiv(m_width, 8 * m_hMost);
        const int mcusHigh = ceilDiv(m_height, 8 * m_vMost);
        for (Component& k : m_components) {
            k.wide = ceilDiv(ceilDiv(m_width * k.h, m_hMost), 8);
            k.high = ceilDiv(ceilDiv(m_height * k.v, m_vMost), 8);
            k.stride = mcusWide * k.h;
            k.rows = mcusHigh * k.v;
        }
        m_frame = true;
        return Outcome::Read;
    }

    // libjpeg's choice of the colour space the samples are in.
    Space colourSpace() const
    {
        switch (m_components.size()) {
        case 1:
            return Space::Grey;
        case 3:
            if (m_jfif) return Space::YCbCr;
            if (m_adobe >= 0) return m_adobe == 0 ? Space::Rgb : Space::YCbCr;
            return m_components[0].id == 'R' && m_components[1].id == 'G' &&
                           m_components[2].id == 'B'
                       ? Space::Rgb
                       : Space::YCbCr;
        default:
            return m_adobe > 0 ? Space::Ycck : Space::Cmyk;
        }
    }

    Outcome huffmanTables(const QByteArray& body)
    {
        int at = 0;
        while (at < body.size()) {
            if (body.size() - at < 17) return Outcome::Refused;
            const int kind = quint8(body[at]) >> 4, id = quint8(body[at]) & 0x0F;
            if (kind > 1 || id > 3) return Outcome::Refused;
            Table table;
            int total = 0;
            for (int length = 1; length <= 16; ++length) {
                table.counts[length] = quint8(body[at + length]);
                total += table.counts[length];
            }
            at += 17;
            if (total > 256 || body.size() - at < total) return Outcome::Refused;
            for (int i = 0; i < total; ++i)
                table.values[i] = quint8(body[at + i]);
            at += total;
            // Only the DC tables are read; a broken one fails where a scan uses it.
            if (kind == 0) {
                table.defined = true;
                m_tables[id] = table;
            }
        }
        return Outcome::Read;
    }

    Outcome quantTables(const QByteArray& body)
    {
        int at = 0;
        while (at < body.size()) {
            const bool wide = (quint8(body[at]) >> 4) != 0;
            const int id = quint8(body[at]) & 0x0F;
            const int bytes = 1 + 64 * (wide ? 2 : 1);
            if (id > 3 || body.size() - at < bytes) return Outcome::Refused;
            // The first value in zigzag order is the DC step.
            m_steps[id] =
                wide ? (quint8(body[at + 1]) << 8) | quint8(body[at + 2]) : quint8(body[at + 1]);
            at += bytes;
        }
        return Outcome::Read;
    }

    Outcome scan(const QByteArray& body, bool first, int& pending)
    {
        Scan s;
        if (body.isEmpty()) return Outcome::Refused;
        const int count = quint8(body[0]);
        if (count < 1 || count > 4 || body.size() < 1 + 2 * count + 3) return Outcome::Refused;
        for (int i = 0; i < count; ++i) {
            const int id = quint8(body[1 + 2 * i]);
            int found = -1;
            for (int c = 0; c < m_components.size(); ++c)
                if (m_components[c].id == id) found = c;
            if (found < 0 || s.components.contains(found)) return Outcome::Refused;
            s.components.append(found);
            m_components[found].dcTable = quint8(body[2 + 2 * i]) >> 4;
        }
        s.ss = quint8(body[1 + 2 * count]);
        s.se = quint8(body[2 + 2 * count]);
        s.ah = quint8(body[3 + 2 * count]) >> 4;
        s.al = quint8(body[3 + 2 * count]) & 0x0F;
        // The progressions libjpeg refuses outright.
        const bool dc = s.ss == 0;
        if (s.ss > s.se || s.se > 63 || (dc && s.se != 0) || (!dc && count != 1) || s.ah > 13 ||
            s.al > 13 || (s.ah != 0 && s.al != s.ah - 1))
            return Outcome::Refused;
        for (const int c : std::as_const(s.components)) {
            Component& k = m_components[c];
            if (k.step < 0) {
                if (m_steps[k.quantTable] < 0) return Outcome::Refused;
                k.step = m_steps[k.quantTable];
            }
        }
        // The first scan of a component gives its DC coefficients; one of AC
        // coefficients before them, or a refinement of bits not sent, is no
        // progression: libjpeg warns and reads on, and it is passed over here.
        bool bogus = !dc;
        for (const int c : std::as_const(s.components))
            bogus = bogus || (s.ah != 0 && m_components[c].lowBit != s.ah);
        if (bogus) {
            if (first) return Outcome::Refused;
            pending = m_in.marker(true);
            return Outcome::Read;
        }
        int blocksInMcu = 0;
        for (const int c : std::as_const(s.components)) {
            Component& k = m_components[c];
            if (s.ah == 0 &&
                (k.dcTable > 3 || !m_tables[k.dcTable].defined || !m_tables[k.dcTable].derive()))
                return Outcome::Refused;
            blocksInMcu += k.h * k.v;
        }
        if (count > 1 && blocksInMcu > 10) return Outcome::Refused;
        if (m_keep)
            for (const int c : std::as_const(s.components))
                if (Component& k = m_components[c]; k.dc.empty())
                    k.dc.assign(size_t(k.stride) * size_t(k.rows), 0);
        const bool read = decode(s, pending);
        if (!read) return Outcome::Refused;
        for (const int c : std::as_const(s.components))
            m_components[c].lowBit = s.al;
        return Outcome::Read;
    }

    // False when the data is damaged within the rows that must decode;
    // damage further down ends the scan, as if its data stopped there.
    bool decode(const Scan& s, int& pending)
    {
        const bool interleaved = s.components.size() > 1;
        const Component& only = m_components[s.components[0]];
        const int mcusWide = interleaved ? ceilDiv(m_width, 8 * m_hMost) : only.wide;
        const int mcusHigh = interleaved ? ceilDiv(m_height, 8 * m_vMost) : only.high;
        // The rows of the picture at an eighth above a row of MCUs.
        const auto rowsAbove = [&](int mcuRow) {
            return interleaved ? mcuRow * m_vMost : mcuRow * m_vMost / only.v;
        };
        Bits bits(m_in);
        for (const int c : s.components)
            m_components[c].predicted = 0;
        qint64 mcu = 0;
        int restarts = 0;
        bool damaged = false;
        for (int my = 0; my < mcusHigh && !damaged; ++my) {
            if (!m_keep && rowsAbove(my) >= kCheckedRows) return true;
            for (int mx = 0; mx < mcusWide && !damaged; ++mx, ++mcu) {
                if (m_interval > 0 && mcu > 0 && mcu % m_interval == 0) {
                    if (!restart(bits, restarts, pending)) {
                        damaged = true;
                        break;
                    }
                    for (const int c : s.components)
                        m_components[c].predicted = 0;
                }
                for (const int c : s.components) {
                    Component& k = m_components[c];
                    const int wide = interleaved ? k.h : 1, high = interleaved ? k.v : 1;
                    for (int by = 0; by < high && !damaged; ++by)
                        for (int bx = 0; bx < wide && !damaged; ++bx)
                            damaged = !block(k, s, bits, (interleaved ? mx * k.h : mx) + bx,
                                             (interleaved ? my * k.v : my) + by);
                }
                damaged = damaged || bits.starved();
            }
            if (damaged && rowsAbove(my) < kCheckedRows) return false;
        }
        if (pending < 0) pending = bits.takeMarker();
        // What follows the scan's data, past any that was not read.
        if (pending < 0 || isRestart(pending)) pending = bits.ended() ? -1 : m_in.marker(true);
        return true;
    }

    // One block's DC coefficient, or its next bit; false when the bits are
    // no code.
    bool block(Component& k, const Scan& s, Bits& bits, int x, int y)
    {
        if (s.ah == 0) {
            const int category = m_tables[k.dcTable].decode(bits);
            if (category < 0) return false;
            qint64 difference = 0;
            if (category > 0) {
                const int r = bits.bits(category);
                difference = r < (1 << (category - 1)) ? r - (1 << category) + 1 : r;
            }
            k.predicted += difference;
            if (m_keep && x < k.stride && y < k.rows)
                k.dc[size_t(y) * size_t(k.stride) + size_t(x)] =
                    qint16(quint16(quint64(k.predicted) << s.al));
        } else if (bits.bit() && m_keep && x < k.stride && y < k.rows) {
            k.dc[size_t(y) * size_t(k.stride) + size_t(x)] |= qint16(1 << s.al);
        }
        return true;
    }

    // Past the restart marker that must come next; false when another does.
    bool restart(Bits& bits, int& restarts, int& pending)
    {
        bool skipped = false;
        int marker = bits.takeMarker();
        if (marker < 0) marker = m_in.marker(false, &skipped);
        if (marker != 0xD0 + (restarts & 7) || skipped) {
            if (!isRestart(marker)) pending = marker;
            return false;
        }
        ++restarts;
        bits.restart();
        return true;
    }

    // A sample of the component under the pixel at an eighth: its block's
    // mean, as libjpeg's 1 × 1 inverse transform gives it.
    int sample(const Component& k, int x, int y) const
    {
        if (k.dc.empty() || k.step < 0) return 128;
        const int bx = std::min(x * k.h / m_hMost, k.wide - 1);
        const int by = std::min(y * k.v / m_vMost, k.high - 1);
        const qint64 value = qint64(k.dc[size_t(by) * size_t(k.stride) + size_t(bx)]) * k.step;
        return int(std::clamp<qint64>(((value + 4) >> 3) + 128, 0, 255));
    }

    static QRgb colour(Space space, const std::array<int, 4>& s)
    {
        const auto limit = [](int value) { return std::clamp(value, 0, 255); };
        const auto rgb = [&](int y, int cb, int cr) {
            cb -= 128;
            cr -= 128;
            return std::array<int, 3>{limit(y + ((kCrToR * cr + kHalf) >> 16)),
                                      limit(y + ((-kCbToG * cb - kCrToG * cr + kHalf) >> 16)),
                                      limit(y + ((kCbToB * cb + kHalf) >> 16))};
        };
        switch (space) {
        case Space::Rgb:
            return qRgb(s[0], s[1], s[2]);
        case Space::YCbCr: {
            const std::array<int, 3> c = rgb(s[0], s[1], s[2]);
            return qRgb(c[0], c[1], c[2]);
        }
        case Space::Ycck: {
            // libjpeg gives YCCK as CMYK, the first three inverted.
            const std::array<int, 3> c = rgb(s[0], s[1], s[2]);
            return qRgb(s[3] * (255 - c[0]) / 255, s[3] * (255 - c[1]) / 255,
                        s[3] * (255 - c[2]) / 255);
        }
        case Space::Cmyk:
        default:
            // As Qt's reader turns CMYK into RGB.
            return qRgb(s[3] * s[0] / 255, s[3] * s[1] / 255, s[3] * s[2] / 255);
        }
    }

    Source m_in;
    bool m_keep = false;
    bool m_frame = false;
    int m_width = 0, m_height = 0, m_hMost = 1, m_vMost = 1;
    int m_interval = 0;
    bool m_jfif = false;
    int m_adobe = -1;
    QByteArray m_profile;
    QList<Component> m_components;
    std::array<Table, 4> m_tables{};
    std::array<int, 4> m_steps{-1, -1, -1, -1};
};

} // namespace

std::optional<Result<QImage>> readEighth(const QString& path)
{
    try {
        Reader reader(path, true);
        switch (reader.run()) {
        case Outcome::NotOurs:
            return std::nullopt;
        case Outcome::Refused:
            return Result<QImage>::failure(kUndecodable);
        case Outcome::Read:
            break;
        }
        return reader.picture();
    } catch (const std::bad_alloc&) {
        return Result<QImage>::failure(kNoMemory);
    }
}

QString firstRowsRefusal(const QString& path)
{
    Reader reader(path, false);
    return reader.run() == Outcome::Refused ? kDataUndecodable : QString();
}

} // namespace brevo::photo::jpegdc
