#include "detail/hevcsize.h"

#include <QHash>
#include <QList>

#include <array>
#include <optional>

namespace brevo::hevc
{

namespace
{

// The bytes of a NAL unit read: a picture's sizes come in its first few.
constexpr qint64 kHeadBytes = 512;
// A still picture's item holds a few parameter sets and slices; a stream of
// thousands of units is no photograph and would cost a read each.
constexpr int kMostUnits = 4096;

enum : int {
    kSps = 33,
    kPps = 34,
    kFirstIrap = 16,
    kLastIrap = 23,
};

// A unit's payload with its emulation-prevention bytes removed.
QByteArray payload(const QByteArray& unit)
{
    QByteArray out;
    out.reserve(unit.size());
    int zeros = 0;
    for (const char c : unit) {
        const auto byte = uchar(c);
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.append(c);
    }
    return out;
}

// Bits of a payload, most significant first; reading past the end fails.
class Bits
{
  public:
    explicit Bits(const QByteArray& bytes) : m_bytes(bytes) {}

    bool failed() const { return m_failed; }

    quint32 read(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_at >= qint64(m_bytes.size()) * 8) {
                m_failed = true;
                return 0;
            }
            value = (value << 1) | ((uchar(m_bytes[m_at >> 3]) >> (7 - (m_at & 7))) & 1U);
            ++m_at;
        }
        return value;
    }

    void skip(int count)
    {
        m_at += count;
        if (m_at > qint64(m_bytes.size()) * 8) m_failed = true;
    }

    // An unsigned exp-Golomb number; one of more than 31 leading zeros fails.
    quint32 number()
    {
        int zeros = 0;
        while (read(1) == 0) {
            if (m_failed || ++zeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return zeros == 0 ? 0 : ((1U << zeros) - 1) + read(zeros);
    }

  private:
    const QByteArray& m_bytes;
    qint64 m_at = 0;
    bool m_failed = false;
};

struct Sps {
    quint32 id = 0;
    QSize size;
    QSize coded;
};

// A sequence parameter set's id and picture size, as far as its conformance window.
std::optional<Sps> readSps(const QByteArray& rbsp)
{
    Bits bits(rbsp);
    bits.skip(4); // video parameter set
    const quint32 subLayers = bits.read(3);
    bits.skip(1);
    if (subLayers > 6) return std::nullopt;
    // profile_tier_level: the general profile and level, then each sub-layer's.
    bits.skip(88 + 8);
    std::array<bool, 8> profiles{};
    std::array<bool, 8> levels{};
    for (quint32 i = 0; i < subLayers; ++i) {
        profiles[i] = bits.read(1) != 0;
        levels[i] = bits.read(1) != 0;
    }
    if (subLayers > 0) bits.skip(2 * int(8 - subLayers));
    for (quint32 i = 0; i < subLayers; ++i)
        bits.skip((profiles[i] ? 88 : 0) + (levels[i] ? 8 : 0));
    Sps sps;
    sps.id = bits.number();
    const quint32 chroma = bits.number();
    const bool separatePlanes = chroma == 3 && bits.read(1) != 0;
    const quint64 width = bits.number();
    const quint64 height = bits.number();
    quint64 left = 0, right = 0, top = 0, bottom = 0;
    if (bits.read(1) != 0) {
        left = bits.number();
        right = bits.number();
        top = bits.number();
        bottom = bits.number();
    }
    if (bits.failed() || sps.id > 15 || chroma > 3 || width == 0 || height == 0 || width > 65536 ||
        height > 65536)
        return std::nullopt;
    // The window counts in chroma samples.
    const quint64 across = !separatePlanes && (chroma == 1 || chroma == 2) ? 2 : 1;
    const quint64 down = !separatePlanes && chroma == 1 ? 2 : 1;
    if (across * (left + right) >= width || down * (top + bottom) >= height) return std::nullopt;
    sps.size = QSize(int(width - across * (left + right)), int(height - down * (top + bottom)));
    sps.coded = QSize(int(width), int(height));
    return sps;
}

// The decoder's state as units arrive: parameter sets by id, and the size of
// every picture a slice starts.
struct Stream {
    QHash<quint32, Sps> sequences;
    QHash<quint32, quint32> pictureSets;
    QSize size;
    QSize coded;
    bool pictures = false;
    bool broken = false;

    void take(const QByteArray& unit)
    {
        if (unit.size() < 2) return;
        const int type = (uchar(unit[0]) >> 1) & 0x3F;
        const int layer = ((uchar(unit[0]) & 1) << 5) | (uchar(unit[1]) >> 3);
        // The decoder reads the base layer alone.
        if (layer != 0) return;
        const QByteArray rbsp = payload(unit.mid(2));
        if (type == kSps) {
            if (const std::optional<Sps> sps = readSps(rbsp)) sequences.insert(sps->id, *sps);
            return;
        }
        Bits bits(rbsp);
        if (type == kPps) {
            const quint32 id = bits.number();
            const quint32 sequence = bits.number();
            if (!bits.failed() && id <= 63 && sequence <= 15) pictureSets.insert(id, sequence);
            return;
        }
        const bool slice = type <= 9 || (type >= kFirstIrap && type <= 21);
        if (!slice) return;
        if (bits.read(1) == 0) return; // not the first slice of a picture
        if (type >= kFirstIrap && type <= kLastIrap) bits.skip(1);
        const quint32 set = bits.number();
        const auto found = pictureSets.constFind(set);
        const Sps sequence =
            found == pictureSets.cend() || bits.failed() ? Sps() : sequences.value(*found);
        const QSize shown = sequence.size;
        // A picture whose parameter sets are missing does not decode, and
        // pictures of two sizes are no still photograph.
        if (!shown.isValid() || (pictures && shown != size)) broken = true;
        size = shown;
        coded = coded.expandedTo(sequence.coded);
        pictures = true;
    }
};

} // namespace

std::optional<QList<QByteArray>> configUnits(const QByteArray& config)
{
    // 22 bytes of profile and format, then arrays of units.
    if (config.size() < 23) return std::nullopt;
    const auto byte = [&config](qsizetype at) { return uchar(config[at]); };
    QList<QByteArray> units;
    qsizetype at = 23;
    const int arrays = byte(22);
    for (int a = 0; a < arrays; ++a) {
        if (at + 3 > config.size()) return std::nullopt;
        const int count = (byte(at + 1) << 8) | byte(at + 2);
        at += 3;
        for (int u = 0; u < count; ++u) {
            if (at + 2 > config.size()) return std::nullopt;
            const qsizetype length = (byte(at) << 8) | byte(at + 1);
            at += 2;
            if (length > config.size() - at) return std::nullopt;
            units.append(config.mid(at, length));
            at += length;
        }
    }
    return units;
}

QSize pictureSize(const QByteArray& config, const DataReader& data, quint64 dataSize, QSize* coded)
{
    Stream stream;
    const std::optional<QList<QByteArray>> sets = configUnits(config);
    if (!sets) return {};
    for (const QByteArray& unit : *sets)
        stream.take(unit.left(kHeadBytes));
    quint64 offset = 0;
    for (int count = 0; offset < dataSize; ++count) {
        if (count >= kMostUnits || dataSize - offset < 4) return {};
        const QByteArray prefix = data(offset, 4);
        if (prefix.size() != 4) return {};
        const quint64 length = (quint64(uchar(prefix[0])) << 24) |
                               (quint64(uchar(prefix[1])) << 16) |
                               (quint64(uchar(prefix[2])) << 8) | quint64(uchar(prefix[3]));
        offset += 4;
        if (length > dataSize - offset) return {};
        const qint64 head = qint64(std::min<quint64>(length, kHeadBytes));
        const QByteArray unit = data(offset, head);
        if (unit.size() != head) return {};
        stream.take(unit);
        offset += length;
    }
    if (stream.broken || !stream.pictures) return {};
    if (coded) *coded = stream.coded;
    return stream.size;
}

} // namespace brevo::hevc
