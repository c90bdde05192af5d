/*
 * Parses the box structure of a HEIF file by hand and works out, without decoding pixels, how
 * large its pictures come out. readLayout walks the top-level boxes to the meta box and fills a
 * Layout with items, locations, references and properties; the other public functions take that
 * Layout, so it has to be read first and used with the same device. Sizes come from sizeOf, which
 * picks a way by item type and then applies the item's turns, mirrorings and cuts through
 * placementOf. File positions in a Layout count from where the device stood when readLayout began.
 * Functions that read item data seek the device and do not put it back.
 */
#include "detail/heiflayout.h"

#include "detail/hevcsize.h"

#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <limits>

namespace brevo::heif
{

namespace
{

// A camera's meta box holds a few kilobytes, one of a thousand tiles some
// tens: more is no photograph's.
constexpr qint64 kMostMetaBytes = qint64(16) << 20;
// readLayout gives up when this many top-level boxes have gone by without a meta box.
constexpr int kMostTopBoxes = 64;
// Derived pictures nest no deeper in any file a camera writes.
constexpr int kMostDepth = 8;

// Big-endian numbers from a span of bytes; reading past its end fails.
class Cursor
{
  public:
    // Only a reference to the bytes is kept, so the array must outlive the cursor, and to must not
    // exceed its size. A from beyond to is allowed: the first read then fails.
    Cursor(const QByteArray& bytes, qint64 from, qint64 to) : m_bytes(bytes), m_at(from), m_end(to)
    {
    }

    // Failure sticks: the position jumps to the end and later reads give 0. Callers can therefore
    // read a run of fields and check once, but must check before relying on a value.
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_at >= m_end; }
    qint64 at() const { return m_at; }

    // A size of 0 gives 0 and moves nothing, which readLocations needs for fields the file
    // declares as absent. Two bytes 0x01 0x02 read as 0x0102, that is 258.
    quint64 read(int size)
    {
        if (size < 0 || size > 8 || m_end - m_at < size) {
            m_failed = true;
            m_at = m_end;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | uchar(m_bytes[m_at + i]);
        m_at += size;
        return value;
    }

  private:
    const QByteArray& m_bytes;
    qint64 m_at;
    qint64 m_end;
    bool m_failed = false;
};

// Offsets into the byte array the box was found in, not into the file. The header fills [start,
// body) and the content [body, end).
struct Box {
    quint32 type = 0;
    qint64 start = 0;
    qint64 body = 0;
    qint64 end = 0;
};

// The boxes that fill [from, to) of bytes; none when one does not fit.
std::optional<QList<Box>> boxesIn(const QByteArray& bytes, qint64 from, qint64 to)
{
    QList<Box> boxes;
    qint64 at = from;
    while (at < to) {
        // The stored size counts the header too. A size of 1 means the real one follows the type
        // in 8 bytes, and 0 means the box runs to the end of the range. At 0, a plain size of 24
        // gives body 8 and end 24.
        Cursor c(bytes, at, to);
        const quint64 size32 = c.read(4);
        Box box;
        box.type = quint32(c.read(4));
        box.start = at;
        quint64 size = size32;
        if (size32 == 1)
            size = c.read(8);
        else if (size32 == 0)
            size = quint64(to - at);
        box.body = c.at();
        // Requiring the size to cover at least its own header makes each turn advance, so the loop
        // ends; the upper bound keeps the box inside its parent and the cast below in range.
        if (c.failed() || size < quint64(box.body - at) || size > quint64(to - at))
            return std::nullopt;
        box.end = at + qint64(size);
        boxes.append(box);
        at = box.end;
    }
    return boxes;
}

// The pointer goes into the caller's list, which must stay alive and unchanged while it is used.
// With several boxes of the type, the first one wins.
const Box* firstOf(const QList<Box>& boxes, quint32 type)
{
    const auto found =
        std::find_if(boxes.cbegin(), boxes.cend(), [type](const Box& b) { return b.type == type; });
    return found == boxes.cend() ? nullptr : &*found;
}

bool readItems(const QByteArray& bytes, const Box& iinf, qint64 fileAt, Layout& layout)
{
    Cursor c(bytes, iinf.body, iinf.end);
    const int version = int(c.read(1));
    c.read(3);
    // The entry count is 2 bytes in version 0 and 4 later. It is read only to get past it: the
    // boxes actually present decide how many entries there are.
    c.read(version == 0 ? 2 : 4);
    if (c.failed()) return false;
    const std::optional<QList<Box>> entries = boxesIn(bytes, c.at(), iinf.end);
    if (!entries) return false;
    for (const Box& infe : *entries) {
        if (infe.type != fourcc("infe")) continue;
        Cursor e(bytes, infe.body, infe.end);
        const int v = int(e.read(1));
        e.read(2);
        // One version byte and the two upper flag bytes are behind the cursor, so this is the
        // lowest flag byte, whose bit 0 hides the item. Its place is stored relative to the
        // layout's origin, since heifreader.cpp clears that bit as libheif reads it: a meta box at
        // 24 with the flag byte at 100 inside it gives 124.
        const qint64 flagsAt = e.at();
        const bool hidden = (e.read(1) & 1) != 0;
        // Versions before 2 name no item type: no picture is one of them.
        if (v < 2) continue;
        const auto id = quint32(e.read(v == 2 ? 2 : 4));
        // Skips the item's protection index, which stands between the id and the type.
        e.read(2);
        const auto type = quint32(e.read(4));
        if (e.failed()) return false;
        // libheif keeps the first entry of an id.
        if (!layout.items.contains(id)) layout.items.insert(id, {type, hidden, fileAt + flagsAt});
    }
    return true;
}

bool readLocations(const QByteArray& bytes, const Box& iloc, Layout& layout)
{
    Cursor c(bytes, iloc.body, iloc.end);
    const int version = int(c.read(1));
    c.read(3);
    const int sizes = int(c.read(1));
    const int more = int(c.read(1));
    // Each half byte gives the width of a field in bytes: 0x44 means 4-byte offsets and 4-byte
    // lengths. A width of 0 leaves the field out, and it then reads as 0.
    const int offsetSize = sizes >> 4;
    const int lengthSize = sizes & 15;
    const int baseSize = more >> 4;
    const int indexSize = version == 1 || version == 2 ? more & 15 : 0;
    for (const int size : {offsetSize, lengthSize, baseSize, indexSize})
        if (size != 0 && size != 4 && size != 8) return false;
    if (version > 2) return false;
    const quint64 count = c.read(version < 2 ? 2 : 4);
    // The loop also stops at the first failed read, so a count larger than the box can hold ends
    // there and the function returns false.
    for (quint64 i = 0; i < count && !c.failed(); ++i) {
        const auto id = quint32(c.read(version < 2 ? 2 : 4));
        Layout::Location location;
        // Method 0 counts extents from the start of the file, 1 from the content of the idat box.
        // Version 0 has no such field and keeps the default. itemSize turns down higher methods.
        if (version == 1 || version == 2) location.method = int(c.read(2) & 15);
        c.read(2); // data reference
        const quint64 base = c.read(baseSize);
        const quint64 extents = c.read(2);
        for (quint64 e = 0; e < extents && !c.failed(); ++e) {
            c.read(indexSize);
            const quint64 offset = c.read(offsetSize);
            const quint64 length = c.read(lengthSize);
            // Checked before adding, because a sum that wrapped round would look like a small,
            // valid offset.
            if (offset > std::numeric_limits<quint64>::max() - base) return false;
            location.extents.append({base + offset, length});
        }
        if (!layout.locations.contains(id)) layout.locations.insert(id, location);
    }
    return !c.failed();
}

// Each child box is one reference: the item it comes from, a count, then the items it points to.
// Their order is kept, since a grid's tiles are listed row by row. References of other kinds are
// not stored, but a truncated one still fails the whole read.
bool readReferences(const QByteArray& bytes, const Box& iref, Layout& layout)
{
    Cursor c(bytes, iref.body, iref.end);
    const int version = int(c.read(1));
    c.read(3);
    if (c.failed()) return false;
    const std::optional<QList<Box>> references = boxesIn(bytes, c.at(), iref.end);
    if (!references) return false;
    const int idSize = version == 0 ? 2 : 4;
    for (const Box& reference : *references) {
        Cursor r(bytes, reference.body, reference.end);
        const auto from = quint32(r.read(idSize));
        const quint64 count = r.read(2);
        QList<quint32> to;
        for (quint64 i = 0; i < count && !r.failed(); ++i)
            to.append(quint32(r.read(idSize)));
        if (r.failed()) return false;
        // libheif takes the first reference of a kind from an item.
        if (reference.type == fourcc("dimg") && !layout.derived.contains(from))
            layout.derived.insert(from, to);
    }
    return true;
}

bool readProperties(const QByteArray& bytes, const Box& iprp, Layout& layout)
{
    const std::optional<QList<Box>> parts = boxesIn(bytes, iprp.body, iprp.end);
    if (!parts) return false;
    const Box* ipco = firstOf(*parts, fourcc("ipco"));
    const Box* ipma = firstOf(*parts, fourcc("ipma"));
    if (!ipco || !ipma) return false;
    const std::optional<QList<Box>> properties = boxesIn(bytes, ipco->body, ipco->end);
    if (!properties) return false;
    // Properties of unknown type are stored too: associations name a property by its position in
    // this list, so leaving one out would shift those after it.
    for (const Box& p : *properties)
        layout.properties.append({p.type, bytes.mid(p.body, p.end - p.body)});
    Cursor c(bytes, ipma->body, ipma->end);
    const int version = int(c.read(1));
    const bool wide = (c.read(3) & 1) != 0;
    const quint64 entries = c.read(4);
    for (quint64 i = 0; i < entries && !c.failed(); ++i) {
        const auto id = quint32(c.read(version < 1 ? 2 : 4));
        const quint64 count = c.read(1);
        QList<int> indexes;
        for (quint64 k = 0; k < count && !c.failed(); ++k) {
            // The top bit marks a property as essential and is masked off: 0x83 in the narrow form
            // and 0x8003 in the wide one both name property 3.
            const int index = int(c.read(wide ? 2 : 1) & (wide ? 0x7FFF : 0x7F));
            // libheif refuses a file that names a property it lacks.
            if (index > layout.properties.size()) return false;
            // Indexes count from 1, and 0 stands for no property. With this test and the one
            // above, propertiesOf can subtract 1 without leaving the list.
            if (index > 0) indexes.append(index);
        }
        if (!layout.associations.contains(id)) layout.associations.insert(id, indexes);
    }
    return !c.failed();
}

// The meta box read whole; fileAt is where it lies in the file.
bool readMeta(const QByteArray& bytes, qint64 body, qint64 fileAt, Layout& layout)
{
    // The array begins with the meta box's own header, and 4 bytes of version and flags come
    // before its children. A box too short for them yields no children and fails on the missing
    // parts below.
    const std::optional<QList<Box>> parts = boxesIn(bytes, body + 4, bytes.size());
    if (!parts) return false;
    const Box* pitm = firstOf(*parts, fourcc("pitm"));
    const Box* iinf = firstOf(*parts, fourcc("iinf"));
    const Box* iloc = firstOf(*parts, fourcc("iloc"));
    const Box* iprp = firstOf(*parts, fourcc("iprp"));
    if (!pitm || !iinf || !iloc || !iprp) return false;
    Cursor p(bytes, pitm->body, pitm->end);
    const int version = int(p.read(1));
    p.read(3);
    layout.primary = quint32(p.read(version == 0 ? 2 : 4));
    if (p.failed()) return false;
    if (!readItems(bytes, *iinf, fileAt, layout) || !readLocations(bytes, *iloc, layout) ||
        !readProperties(bytes, *iprp, layout))
        return false;
    // References and idat may be missing. Without references no item has sources, so gridOf and
    // the iden case of sizeOf find nothing to build on.
    if (const Box* iref = firstOf(*parts, fourcc("iref"));
        iref && !readReferences(bytes, *iref, layout))
        return false;
    if (const Box* idat = firstOf(*parts, fourcc("idat")))
        layout.idat = bytes.mid(idat->body, idat->end - idat->body);
    return true;
}

// The size of an item's data; none when a piece of it lies outside the file
// or is kept in a way libheif does not read.
std::optional<quint64> itemSize(const Layout& layout, quint32 id)
{
    const auto found = layout.locations.constFind(id);
    if (found == layout.locations.cend() || found->method > 1) return std::nullopt;
    const quint64 held = found->method == 0 ? layout.fileSize : quint64(layout.idat.size());
    quint64 total = 0;
    for (const Layout::Extent& e : found->extents) {
        // The offset is tested first so that the subtraction cannot wrap. Comparing offset plus
        // length with held could overflow instead.
        if (e.offset > held || e.length > held - e.offset) return std::nullopt;
        total += e.length;
    }
    return total;
}

// The size an HEVC item decodes to; padded gets the size it is coded at.
QSize codedSize(QIODevice& file, const Layout& layout, quint32 id, QSize* padded = nullptr)
{
    // An invalid size is returned when the item has no decoder configuration or its data cannot be
    // reached. The item's bytes are passed as a callback, which reads a stretch of them through
    // itemData on request.
    const Layout::Property* config = layout.propertyOf(id, fourcc("hvcC"));
    const std::optional<quint64> size = itemSize(layout, id);
    if (!config || !size) return {};
    return hevc::pictureSize(
        config->body,
        [&](quint64 at, qint64 count) { return itemData(file, layout, id, at, count); }, *size,
        padded);
}

// A fraction as libheif's clean-aperture arithmetic keeps it: reduced to
// 16 bits of denominator, dividing as C++ does.
struct Fraction {
    qint64 num = 0;
    qint64 den = 1;

    Fraction(qint64 n, qint64 d) : num(n), den(d)
    {
        // Halving goes on until the denominator is within 65536 either way, then until the
        // numerator is too or the denominator has reached 1: 300000/4 becomes 150000/2, then
        // 75000/1 and stops. A nonzero denominator never becomes zero here, and bounded
        // denominators keep the products in the operators within 64 bits.
        constexpr qint64 kMost = 0x10000;
        while (den > kMost || den < -kMost) {
            num /= 2;
            den /= 2;
        }
        while (den > 1 && (num > kMost || num < -kMost)) {
            num /= 2;
            den /= 2;
        }
    }
    Fraction operator+(const Fraction& b) const
    {
        return den == b.den ? Fraction(num + b.num, den)
                            : Fraction(num * b.den + b.num * den, den * b.den);
    }
    Fraction operator-(const Fraction& b) const
    {
        return den == b.den ? Fraction(num - b.num, den)
                            : Fraction(num * b.den - b.num * den, den * b.den);
    }
    Fraction operator+(qint64 v) const { return {num + v * den, den}; }
    Fraction operator-(qint64 v) const { return {num - v * den, den}; }
    Fraction operator/(qint64 v) const { return {num, den * v}; }
    // Division truncates toward zero, so this rounds down only for values that are not negative.
    qint64 roundDown() const { return num / den; }
    qint64 rounded() const { return (num + den / 2) / den; }
};

// The clean aperture of a picture of that size, as libheif cuts it.
std::optional<QRect> cleanAperture(const QByteArray& body, QSize size)
{
    Cursor c(body, 0, body.size());
    quint64 v[8];
    // Four fractions, numerator first: width, height, and the horizontal and vertical offset of
    // the aperture's centre from the picture's.
    for (quint64& value : v)
        value = c.read(4);
    // The offset numerators, v[4] and v[6], are left out of the test because they are signed: they
    // are reinterpreted as qint32 below, so 0xFFFFFFFF means -1.
    constexpr quint64 kMost = quint64(std::numeric_limits<qint32>::max());
    if (c.failed() || v[0] > kMost || v[1] > kMost || v[2] > kMost || v[3] > kMost ||
        v[5] > kMost || v[7] > kMost)
        return std::nullopt;
    const Fraction width{qint64(v[0]), qint64(v[1])};
    const Fraction height{qint64(v[2]), qint64(v[3])};
    const Fraction across{qint32(quint32(v[4])), qint64(v[5])};
    const Fraction down{qint32(quint32(v[6])), qint64(v[7])};
    if (width.den == 0 || height.den == 0 || across.den == 0 || down.den == 0) return std::nullopt;
    const qint64 w = size.width();
    const qint64 h = size.height();
    // For a picture 100 wide, an aperture of 60/1 and no offset, left is 99/2 - 59/2 = 40/2 = 20
    // and right is 59 + 20 = 79, which keeps 60 columns. The two axes round differently, and must
    // to match libheif: a start of 20.5 gives column 20 but row 21.
    qint64 left = (across + Fraction(w - 1, 2) - (width - 1) / 2).roundDown();
    qint64 right = (width - 1 + left).rounded();
    qint64 top = (down + Fraction(h - 1, 2) - (height - 1) / 2).rounded();
    qint64 bottom = (height - 1 + top).rounded();
    // An aperture that reaches outside is trimmed to the picture; one that lies wholly outside
    // leaves nothing, and the picture then counts as not decodable.
    left = std::max<qint64>(left, 0);
    top = std::max<qint64>(top, 0);
    right = std::min(right, w - 1);
    bottom = std::min(bottom, h - 1);
    if (left > right || top > bottom) return std::nullopt;
    return QRect(int(left), int(top), int(right - left + 1), int(bottom - top + 1));
}

// An overlay's canvas, which libheif fills whatever its pictures cover.
QSize canvasOf(QIODevice& file, const Layout& layout, quint32 id)
{
    const std::optional<quint64> size = itemSize(layout, id);
    if (!size) return {};
    // Reads the longest header there can be: version, flags, 8 bytes of fill colour and two 4-byte
    // sides. With 2-byte sides 14 bytes are enough, so a shorter result is fine as long as the
    // cursor does not fail.
    const QByteArray data = itemData(file, layout, id, 0, 2 + 8 + 8);
    Cursor c(data, 0, data.size());
    const quint64 version = c.read(1);
    const int field = (c.read(1) & 1) != 0 ? 4 : 2;
    c.read(8);
    const quint64 width = c.read(field);
    const quint64 height = c.read(field);
    // After the header comes a pair of offsets for each picture, and the item must have room for
    // them all: two pictures with 2-byte fields need 10 + 4 + 8 = 22 bytes.
    const quint64 pictures = quint64(layout.derived.value(id).size());
    if (c.failed() || version != 0 || width == 0 || height == 0 || width > 1 << 24 ||
        height > 1 << 24 || 10 + 2 * field + pictures * 2 * field > *size)
        return {};
    return QSize(int(width), int(height));
}

// Has three outcomes: no value for an item type not handled here, so the caller can ask libheif
// instead; an invalid size for a picture that would not decode; otherwise the size after the
// item's own transformations. Meanwhile largest grows, side by side, to cover each picture met on
// the way.
std::optional<QSize> sizeOf(QIODevice& file, const Layout& layout, quint32 id, int depth,
                            QSize& largest)
{
    const auto item = layout.items.constFind(id);
    // The depth limit also ends a chain of iden items that leads back to itself.
    if (depth > kMostDepth || item == layout.items.cend()) return QSize();
    QSize made;
    switch (item->type) {
    case fourcc("hvc1"): {
        QSize padded;
        made = codedSize(file, layout, id, &padded);
        largest = largest.expandedTo(padded);
        break;
    }
    case fourcc("grid"):
        if (const std::optional<Grid> grid = gridOf(file, layout, id)) {
            made = grid->size;
            largest = largest.expandedTo(grid->codedTile);
        }
        break;
    case fourcc("iden"): {
        const QList<quint32> from = layout.derived.value(id);
        if (from.size() != 1) return QSize();
        // The source's size already has the source's transformations applied; those of the iden
        // item itself follow below. A source of unknown type makes the whole answer unknown.
        const std::optional<QSize> source = sizeOf(file, layout, from.first(), depth + 1, largest);
        if (!source) return std::nullopt;
        made = *source;
        break;
    }
    case fourcc("iovl"):
        made = canvasOf(file, layout, id);
        break;
    default:
        return std::nullopt;
    }
    // A grid or canvas that could not be read arrives here with an invalid size.
    if (!made.isValid() || made.isEmpty()) return QSize();
    // Recorded before the item's cut is applied, since the picture is decoded whole and cut
    // afterwards.
    largest = largest.expandedTo(made);
    const std::optional<Placement> placed = placementOf(layout, id, made);
    return placed ? placed->size : QSize();
}

} // namespace

// Keeps the order in which the file associates the properties, which placementOf relies on. The
// pointers go into the layout's own list, so the layout must outlive them and stay unchanged.
QList<const Layout::Property*> Layout::propertiesOf(quint32 id) const
{
    QList<const Property*> found;
    for (const int index : associations.value(id))
        found.append(&properties.at(index - 1));
    return found;
}

const Layout::Property* Layout::propertyOf(quint32 id, quint32 type) const
{
    for (const Property* p : propertiesOf(id))
        if (p->type == type) return p;
    return nullptr;
}

// Steps from box to box by their sizes, reading only headers until the meta box. The first meta
// box decides: if it cannot be read, no later one is tried. The device is left wherever the last
// read ended, so callers that go on reading must seek back.
std::optional<Layout> readLayout(QIODevice& file)
{
    if (file.isSequential()) return std::nullopt;
    Layout layout;
    layout.origin = file.pos();
    if (file.size() <= layout.origin) return std::nullopt;
    layout.fileSize = quint64(file.size() - layout.origin);
    quint64 at = 0;
    // The size check below keeps at from passing fileSize, so the subtraction cannot wrap.
    for (int count = 0; count < kMostTopBoxes && layout.fileSize - at >= 8; ++count) {
        if (!file.seek(layout.origin + qint64(at))) return std::nullopt;
        // Enough for the longest header: size, type and an 8-byte size. Near the end of the file
        // fewer bytes may come, and the cursor fails only if a needed one is missing.
        const QByteArray header = file.read(16);
        Cursor c(header, 0, header.size());
        const quint64 size32 = c.read(4);
        const auto type = quint32(c.read(4));
        quint64 size = size32;
        if (size32 == 1)
            size = c.read(8);
        else if (size32 == 0)
            size = layout.fileSize - at;
        if (c.failed() || size < quint64(c.at()) || size > layout.fileSize - at)
            return std::nullopt;
        if (type == fourcc("meta")) {
            // Seeks back to the start of the box so that the array includes its header; c.at(), 8
            // or 16, is then where its body begins in the array.
            if (size > quint64(kMostMetaBytes) || !file.seek(layout.origin + qint64(at)))
                return std::nullopt;
            const QByteArray bytes = file.read(qint64(size));
            if (bytes.size() != qsizetype(size) || !readMeta(bytes, c.at(), qint64(at), layout))
                return std::nullopt;
            return layout;
        }
        at += size;
    }
    return std::nullopt;
}

// Treats the extents as one run of bytes and returns up to size of them from at, fewer when the
// item ends or the device falls short, so callers must check the length. With extents of 10 and 20
// bytes, at 8 and size 5, the first gives its last 2 bytes and the second its first 3.
QByteArray itemData(QIODevice& file, const Layout& layout, quint32 id, quint64 at, qint64 size)
{
    const auto found = layout.locations.constFind(id);
    if (found == layout.locations.cend() || !itemSize(layout, id) || size <= 0) return {};
    QByteArray out;
    quint64 start = 0;
    for (const Layout::Extent& e : found->extents) {
        if (out.size() >= size) break;
        const quint64 end = start + e.length;
        if (const quint64 wanted = at + quint64(out.size()); wanted < end) {
            const quint64 from = wanted - start;
            const qint64 count =
                qint64(std::min<quint64>(e.length - from, quint64(size - out.size())));
            if (found->method == 1) {
                out += layout.idat.mid(qsizetype(e.offset + from), count);
            } else {
                if (!file.seek(layout.origin + qint64(e.offset + from))) return out;
                const QByteArray piece = file.read(count);
                out += piece;
                if (piece.size() != count) return out;
            }
        }
        start = end;
    }
    return out;
}

// Applies the properties in file order, each to the result of the one before, while size follows
// along. The order matters: a cut after a quarter turn is measured on the turned picture. No value
// comes back when a property is malformed or a cut leaves nothing.
std::optional<Placement> placementOf(const Layout& layout, quint32 id, QSize decoded)
{
    // Continuous coordinates: pixel x covers [x, x + 1).
    QTransform toShown;
    QSize size = decoded;
    for (const Layout::Property* p : layout.propertiesOf(id)) {
        const qreal w = size.width();
        const qreal h = size.height();
        if (p->type == fourcc("irot")) {
            if (p->body.isEmpty()) return std::nullopt;
            switch (uchar(p->body[0]) & 3) {
            // A quarter turn anticlockwise: (x, y) goes to (y, w - x), so the top right corner of
            // a 4 × 3 picture lands at the origin and the size becomes 3 × 4. Here w is still the
            // width before the turn.
            case 1:
                toShown *= QTransform(0, -1, 1, 0, 0, w);
                size.transpose();
                break;
            case 2:
                toShown *= QTransform(-1, 0, 0, -1, w, h);
                break;
            case 3:
                toShown *= QTransform(0, 1, -1, 0, h, 0);
                size.transpose();
                break;
            default:
                break;
            }
        } else if (p->type == fourcc("imir")) {
            if (p->body.isEmpty()) return std::nullopt;
            // Bit set swaps left and right, bit clear swaps top and bottom.
            toShown *= (uchar(p->body[0]) & 1) != 0 ? QTransform(-1, 0, 0, 1, w, 0)
                                                    : QTransform(1, 0, 0, -1, 0, h);
        } else if (p->type == fourcc("clap")) {
            const std::optional<QRect> kept = cleanAperture(p->body, size);
            if (!kept) return std::nullopt;
            toShown *= QTransform::fromTranslate(-kept->x(), -kept->y());
            size = kept->size();
        }
    }
    Placement placed;
    placed.size = size;
    // Maps the shown rectangle back to find which decoded pixels it needs. A 100 × 80 picture cut
    // to 60 × 60 at (20, 10) and then turned has the region (20, 10) 60 × 60.
    placed.region = toShown.inverted()
                        .mapRect(QRectF(0, 0, size.width(), size.height()))
                        .toAlignedRect()
                        .intersected(QRect(QPoint(0, 0), decoded));
    // The shift is dropped because the turn is applied to a picture already reduced from region
    // alone.
    placed.turn = QTransform(toShown.m11(), toShown.m12(), toShown.m21(), toShown.m22(), 0, 0);
    return placed;
}

// Accepts only a grid whose tiles are untransformed hvc1 items of one size that just cover it;
// anything else gives no value. The tile-by-tile decoding in heifreader.cpp depends on these
// checks.
std::optional<Grid> gridOf(QIODevice& file, const Layout& layout, quint32 id)
{
    const auto item = layout.items.constFind(id);
    if (item == layout.items.cend() || item->type != fourcc("grid") || !itemSize(layout, id))
        return std::nullopt;
    const QByteArray data = itemData(file, layout, id, 0, 12);
    Cursor c(data, 0, data.size());
    c.read(1);
    const int field = (c.read(1) & 1) != 0 ? 4 : 2;
    Grid grid;
    // Stored as one less than the count, so each lies in 1 to 256 and their product fits an int.
    grid.rows = int(c.read(1)) + 1;
    grid.columns = int(c.read(1)) + 1;
    const quint64 width = c.read(field);
    const quint64 height = c.read(field);
    if (c.failed() || width == 0 || height == 0 || width > 1 << 24 || height > 1 << 24)
        return std::nullopt;
    grid.size = QSize(int(width), int(height));
    grid.tiles = layout.derived.value(id);
    if (grid.tiles.size() != grid.rows * grid.columns) return std::nullopt;
    // A grid may name the same item many times; checking it once avoids reading its data again for
    // each use.
    QSet<quint32> checked;
    for (const quint32 tile : grid.tiles) {
        if (checked.contains(tile)) continue;
        const auto t = layout.items.constFind(tile);
        if (t == layout.items.cend() || t->type != fourcc("hvc1")) return std::nullopt;
        // libheif places a tile by its size box and pastes what it decodes.
        for (const Layout::Property* p : layout.propertiesOf(tile))
            if (p->type == fourcc("irot") || p->type == fourcc("imir") || p->type == fourcc("clap"))
                return std::nullopt;
        const Layout::Property* ispe = layout.propertyOf(tile, fourcc("ispe"));
        if (!ispe) return std::nullopt;
        // Skips version and flags. A body shorter than 4 bytes starts the cursor past its end, and
        // the reads fail.
        Cursor s(ispe->body, 4, ispe->body.size());
        const quint64 w = s.read(4);
        const quint64 h = s.read(4);
        if (s.failed() || w == 0 || h == 0 || w > 65536 || h > 65536) return std::nullopt;
        const QSize declared{int(w), int(h)};
        if (grid.tile.isValid() && declared != grid.tile) return std::nullopt;
        grid.tile = declared;
        QSize padded;
        // The declared size places the tiles, so a tile that would decode to another size would
        // leave gaps or overlap its neighbours.
        if (codedSize(file, layout, tile, &padded) != declared) return std::nullopt;
        grid.codedTile = grid.codedTile.expandedTo(padded);
        checked.insert(tile);
    }
    // The tiles must reach the far edge, and the last one must still hold part of the picture.
    // With tiles of 512 and a side of 4032, 8 fit: 4096 reaches it and 3584 does not. Seven fall
    // short, and a ninth would lie wholly outside.
    const auto covers = [](quint64 count, int tile, quint64 side) {
        return count * quint64(tile) >= side && (count - 1) * quint64(tile) < side;
    };
    if (!covers(quint64(grid.columns), grid.tile.width(), width) ||
        !covers(quint64(grid.rows), grid.tile.height(), height))
        return std::nullopt;
    return grid;
}

std::optional<QSize> decodedSize(QIODevice& file, const Layout& layout, quint32 id, QSize* largest)
{
    // Starts at 0 × 0 rather than invalid so that it can only grow. The caller's largest is
    // written even when no size is found.
    QSize made(0, 0);
    const std::optional<QSize> size = sizeOf(file, layout, id, 0, made);
    if (largest) *largest = made;
    return size;
}

} // namespace brevo::heif
