/*
 * Assembles HEIF files box by box around HEVC pictures coded by heif-enc, and bends some into
 * files whose declarations disagree with their contents. heicFile runs the encoder, hevcPicture
 * lifts the decoder configuration and coded data out of its output, and heifFile packs such items
 * into a new container, directly or through the grid helpers. When the encoder cannot run,
 * heicFile's empty result is passed on up through gridHeicOf and forgedHeics.
 */
#include "heiffixtures.h"

#include "startsprograms.h"

#include <QColor>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace brevo::test
{

namespace
{

// Big-endian, keeping the low bytes: be(258, 4) is 00 00 01 02. Widths over 8 are padded with
// leading zeros, as the 12 reserved bytes of hdlr need; the min keeps the shift below 64 bits.
QByteArray be(quint64 value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < std::min(bytes, 8); ++i)
        out[bytes - 1 - i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

quint32 readBe32(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The whole box of that type that starts where its name is first found.
QByteArray boxNamed(const QByteArray& file, const char* type)
{
    const qsizetype at = file.indexOf(QByteArray(type, 4));
    // The 32-bit size stands just before the name, so a name found earlier than byte 4, or not at
    // all, has no box.
    if (at < 4) return {};
    return file.mid(at - 4, readBe32(file, at - 4));
}

// Collects bits, the most significant first; bytes() pads the last byte with zeros.
class BitWriter
{
  public:
    void put(quint32 value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back(((value >> i) & 1U) != 0);
    }
    void number(quint32 value)
    {
        // Unsigned Exp-Golomb, as HEVC codes sizes: 5 becomes 6, binary 110, preceded by two
        // zeros, giving 00110. The 64-bit sum keeps the largest value from wrapping to 0.
        const quint64 v = quint64(value) + 1;
        int length = 0;
        while ((v >> (length + 1)) != 0)
            ++length;
        put(0, length);
        put(quint32(v), length + 1);
    }
    QByteArray bytes() const
    {
        QByteArray out((qsizetype(bits.size()) + 7) / 8, '\0');
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i])
                out[qsizetype(i / 8)] = char(uchar(out[qsizetype(i / 8)]) | (0x80 >> (i % 8)));
        return out;
    }
    std::vector<bool> bits;
};

// Holds a reference, so the bytes must outlive it. It has no end check: callers must stay inside
// the data.
struct BitReader {
    const QByteArray& bytes;
    qint64 at = 0;
    bool bit(qint64 i) const { return ((uchar(bytes[qsizetype(i / 8)]) >> (7 - i % 8)) & 1) != 0; }
    quint32 read(int count)
    {
        quint32 v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 1) | (bit(at++) ? 1U : 0U);
        return v;
    }
    quint32 number()
    {
        int zeros = 0;
        while (!bit(at++))
            ++zeros;
        // Reverses BitWriter::number: for 00110 two zeros were counted and the 1 consumed, so 3
        // plus the remaining bits 10 (2) gives 5.
        return (1U << zeros) - 1 + read(zeros);
    }
};

// A picture of a few shapes, as a photograph has.
QImage drawn(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(90, 140, 220));
    sky.setColorAt(1, QColor(230, 200, 150));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(40, 90, 40));
    painter.drawEllipse(
        QRect(size.width() / 4, size.height() / 2, size.width() / 2, size.height() / 3));
    return picture;
}

} // namespace

QByteArray heicFile(const QImage& picture, const QStringList& options)
{
    const QString encoder = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
    if (encoder.isEmpty() || !programsCanStart) return {};
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("in.png"));
    const QString heic = dir.filePath(QStringLiteral("out.heic"));
    if (!picture.save(png)) return {};
    if (QProcess::execute(encoder, QStringList{QStringLiteral("-q"), QStringLiteral("90")}
                                       << options << QStringLiteral("-o") << heic << png) != 0)
        return {};
    QFile file(heic);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

HevcPicture hevcPicture(const QImage& picture, const QStringList& options)
{
    const QByteArray bytes = heicFile(picture, options);
    // heif-enc writes one picture's data, alone, in the file's last box.
    const qsizetype mdat = bytes.lastIndexOf(QByteArrayLiteral("mdat"));
    if (mdat < 4) return {};
    // The box size counts its 8 header bytes, so a box of 108 holds 100 bytes, starting right
    // after the name.
    return {boxNamed(bytes, "hvcC"), bytes.mid(mdat + 4, readBe32(bytes, mdat - 4) - 8)};
}

QByteArray heifBox(const char* type, const QByteArray& body)
{
    return be(quint64(body.size()) + 8, 4) + QByteArray(type, 4) + body;
}

QByteArray heifFullBox(const char* type, int version, quint32 flags, const QByteArray& body)
{
    return heifBox(type, be(quint64(version), 1) + be(flags, 3) + body);
}

QByteArray ispeBox(QSize size)
{
    return heifFullBox("ispe", 0, 0, be(quint64(size.width()), 4) + be(quint64(size.height()), 4));
}

QByteArray irotBox(int turns)
{
    return heifBox("irot", be(quint64(turns & 3), 1));
}

QByteArray imirBox(bool across)
{
    return heifBox("imir", be(across ? 1 : 0, 1));
}

QByteArray clapBox(QSize kept, QSize of)
{
    // The offset of the kept area's centre from the picture's, over 2: cutting 100 to 60 gives
    // -40/2 = -20, so the right and bottom are cut and the top left corner stays. Negative numbers
    // are written in two's complement.
    const auto offset = [](int cut) { return be(quint32(qint32(-cut)), 4) + be(2, 4); };
    return heifBox("clap", be(quint64(kept.width()), 4) + be(1, 4) + be(quint64(kept.height()), 4) +
                               be(1, 4) + offset(of.width() - kept.width()) +
                               offset(of.height() - kept.height()));
}

// The first item becomes the primary one. Ids are stored in two bytes and an item's property count
// in one, so larger values lose their high bits.
QByteArray heifFile(const QList<HeifItem>& items,
                    const QList<QPair<quint32, QList<quint32>>>& derived)
{
    const QByteArray ftyp =
        heifBox("ftyp", QByteArrayLiteral("heic") + be(0, 4) + QByteArrayLiteral("mif1heic"));
    QList<QByteArray> properties;
    QByteArray associations;
    QByteArray entries;
    for (const HeifItem& item : items) {
        entries += heifFullBox("infe", 2, item.hidden ? 1 : 0,
                               be(item.id, 2) + be(0, 2) + item.type.left(4) + QByteArray(1, '\0'));
        QByteArray indexes;
        for (const QByteArray& p : item.properties) {
            // Equal properties are stored once and shared; associations number them from 1, in 16
            // bits because ipma below has flag 1 set.
            qsizetype index = properties.indexOf(p);
            if (index < 0) {
                properties.append(p);
                index = properties.size() - 1;
            }
            indexes += be(quint64(index + 1), 2);
        }
        associations += be(item.id, 2) + be(quint64(item.properties.size()), 1) + indexes;
    }
    const QByteArray hdlr = heifFullBox(
        "hdlr", 0, 0, be(0, 4) + QByteArrayLiteral("pict") + be(0, 12) + QByteArray(1, '\0'));
    const QByteArray pitm =
        heifFullBox("pitm", 0, 0, be(items.isEmpty() ? 0 : items.first().id, 2));
    const QByteArray iinf = heifFullBox("iinf", 0, 0, be(quint64(items.size()), 2) + entries);
    QByteArray references;
    for (const auto& [from, to] : derived) {
        QByteArray ids;
        for (const quint32 id : to)
            ids += be(id, 2);
        references += heifBox("dimg", be(from, 2) + be(quint64(to.size()), 2) + ids);
    }
    const QByteArray iref =
        derived.isEmpty() ? QByteArray() : heifFullBox("iref", 0, 0, references);
    QByteArray ipco;
    for (const QByteArray& p : properties)
        ipco += p;
    const QByteArray iprp =
        heifBox("iprp", heifBox("ipco", ipco) +
                            heifFullBox("ipma", 0, 1, be(quint64(items.size()), 4) + associations));
    const auto ilocFrom = [&items](quint64 base) {
        // 0x44 makes offsets and lengths 4 bytes each; the next byte leaves out base offsets, so
        // each item has one extent counted from the start of the file.
        QByteArray body = be(0x44, 1) + be(0, 1) + be(quint64(items.size()), 2);
        quint64 at = base;
        for (const HeifItem& item : items) {
            body +=
                be(item.id, 2) + be(0, 2) + be(1, 2) + be(at, 4) + be(quint64(item.data.size()), 4);
            // Must follow the same order as the data joined below: items of 8 and 100 bytes at
            // base 500 start at 500 and 508.
            at += quint64(item.data.size());
        }
        return heifFullBox("iloc", 0, 0, body);
    };
    const auto metaFrom = [&](quint64 base) {
        return heifFullBox("meta", 0, 0, hdlr + pitm + ilocFrom(base) + iinf + iref + iprp);
    };
    // The offsets depend on the size of meta, which holds them. As they have a fixed width, a
    // trial meta with base 0 has the final size; 8 is the mdat header.
    const quint64 base = quint64(ftyp.size() + metaFrom(0).size() + 8);
    QByteArray data;
    for (const HeifItem& item : items)
        data += item.data;
    return ftyp + metaFrom(base) + heifBox("mdat", data);
}

QByteArray gridData(int rows, int columns, QSize size)
{
    // Flag 1 selects 32-bit sides. Rows and columns are stored less one, so each must be 1 to 256.
    return be(0, 1) + be(1, 1) + be(quint64(rows - 1), 1) + be(quint64(columns - 1), 1) +
           be(quint64(size.width()), 4) + be(quint64(size.height()), 4);
}

// The grid is item 1 and picture i is item i + 2. Cells are listed row by row, and several may
// name the same picture, so one coded tile can fill a large grid.
QByteArray gridHeic(QSize size, QSize tile, int rows, int columns,
                    const QList<HevcPicture>& pictures,
                    const std::function<int(int, int)>& pictureAt,
                    const QList<QByteArray>& gridProperties)
{
    QList<HeifItem> items{{1, "grid", gridData(rows, columns, size),
                           QList<QByteArray>{ispeBox(size)} + gridProperties, false}};
    for (qsizetype i = 0; i < pictures.size(); ++i)
        items.append({quint32(i + 2),
                      "hvc1",
                      pictures.at(i).data,
                      {pictures.at(i).config, ispeBox(tile)},
                      true});
    QList<quint32> tiles;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            tiles.append(quint32(pictureAt(r, c) + 2));
    return heifFile(items, {{1, tiles}});
}

QByteArray gridHeicOf(const QImage& picture, QSize tile, const QList<QByteArray>& gridProperties)
{
    // Rounds up: 100 pixels in tiles of 64 take (100 + 63) / 64 = 2 columns.
    const int columns = (picture.width() + tile.width() - 1) / tile.width();
    const int rows = (picture.height() + tile.height() - 1) / tile.height();
    QList<HevcPicture> pictures;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Tiles past the picture's edges are filled out with its last pixels' grey.
            QImage part(tile, QImage::Format_RGB32);
            part.fill(Qt::gray);
            for (int y = 0; y < tile.height() && r * tile.height() + y < picture.height(); ++y)
                for (int x = 0; x < tile.width() && c * tile.width() + x < picture.width(); ++x)
                    part.setPixel(x, y, picture.pixel(c * tile.width() + x, r * tile.height() + y));
            const HevcPicture coded = hevcPicture(part);
            if (coded.isEmpty()) return {};
            pictures.append(coded);
        }
    return gridHeic(
        picture.size(), tile, rows, columns, pictures,
        [columns](int r, int c) { return r * columns + c; }, gridProperties);
}

// Replaces the picture size in the first sequence parameter set of an hvcC box. The new codes may
// differ in length, 13 bits for 64 but 27 for 16000, so the set is rebuilt bit by bit. Empty when
// the box is too short or holds no such set; the lengths inside it are taken as they stand.
QByteArray withCodedSize(const QByteArray& config, QSize size)
{
    QByteArray box = config;
    if (box.size() < 8 + 23) return {};
    // 8 bytes of box header and 23 of fixed fields precede the arrays; the last of these fields
    // counts them.
    qsizetype at = 8 + 23;
    const int arrays = uchar(box[8 + 22]);
    for (int a = 0; a < arrays; ++a) {
        const int type = uchar(box[at]) & 0x3F;
        const int units = (uchar(box[at + 1]) << 8) | uchar(box[at + 2]);
        at += 3;
        for (int u = 0; u < units; ++u) {
            const qsizetype length = (uchar(box[at]) << 8) | uchar(box[at + 1]);
            // Type 33 is the sequence parameter set.
            if (type != 33) {
                at += 2 + length;
                continue;
            }
            const QByteArray unit = box.mid(at + 2, length);
            QByteArray rbsp;
            int zeros = 0;
            // Starts past the two-byte unit header and drops the 3 that follows two zero bytes, an
            // escape that is not part of the bit fields.
            for (qsizetype i = 2; i < unit.size(); ++i) {
                if (zeros >= 2 && uchar(unit[i]) == 3) {
                    zeros = 0;
                    continue;
                }
                zeros = unit[i] == 0 ? zeros + 1 : 0;
                rbsp.append(unit[i]);
            }
            BitReader in{rbsp};
            in.read(4);
            const quint32 subLayers = in.read(3);
            in.read(1);
            // The general profile (88 bits) and level (8 bits).
            in.at += 96;
            bool profiles[8] = {};
            bool levels[8] = {};
            for (quint32 i = 0; i < subLayers; ++i) {
                profiles[i] = in.read(1) != 0;
                levels[i] = in.read(1) != 0;
            }
            // The flag pairs are padded out to 8 layers when there is at least one: with 2 read,
            // 12 bits.
            if (subLayers > 0) in.at += 2 * (8 - subLayers);
            for (quint32 i = 0; i < subLayers; ++i)
                in.at += (profiles[i] ? 88 : 0) + (levels[i] ? 8 : 0);
            in.number();
            // Chroma format 3 (4:4:4) carries one more flag ahead of the size.
            if (in.number() == 3) in.read(1);
            const qint64 sizeAt = in.at;
            in.number();
            in.number();
            const qint64 afterSize = in.at;
            // The last 1 bit ends the payload. It is left out of the copy and written afresh, so
            // that the padding fits the new length.
            qint64 stop = qint64(rbsp.size()) * 8 - 1;
            while (stop > afterSize && !in.bit(stop))
                --stop;
            BitWriter out;
            for (qint64 i = 0; i < sizeAt; ++i)
                out.put(in.bit(i) ? 1 : 0, 1);
            out.number(quint32(size.width()));
            out.number(quint32(size.height()));
            for (qint64 i = afterSize; i < stop; ++i)
                out.put(in.bit(i) ? 1 : 0, 1);
            out.put(1, 1);
            while (out.bits.size() % 8 != 0)
                out.put(0, 1);
            QByteArray escaped = unit.left(2);
            zeros = 0;
            for (const char c : out.bytes()) {
                // Puts the escapes back, since the changed bits may form new runs: 00 00 01
                // becomes 00 00 03 01.
                if (zeros >= 2 && uchar(c) <= 3) {
                    escaped.append('\3');
                    zeros = 0;
                }
                zeros = c == 0 ? zeros + 1 : 0;
                escaped.append(c);
            }
            box.replace(at, 2 + length, be(quint64(escaped.size()), 2) + escaped);
            // The set's length may have changed, so the box's own size is updated too.
            qToBigEndian<quint32>(quint32(box.size()), box.data());
            return box;
        }
    }
    return {};
}

// HEICs whose pictures cannot be what their boxes say, by kind; none when
// heif-enc cannot be started.
QList<QPair<const char*, QByteArray>> forgedHeics()
{
    const HevcPicture tile = hevcPicture(drawn({64, 64}));
    const HevcPicture small = hevcPicture(drawn({64, 48}));
    if (tile.isEmpty() || small.isEmpty()) return {};
    // Each reference names the one coded tile, item 2. The number of references and the tile's
    // declared size are set apart from the grid's own layout.
    const auto grid = [&tile](QSize size, QSize declared, int rows, int columns, int tiles) {
        QList<HeifItem> items{{1, "grid", gridData(rows, columns, size), {ispeBox(size)}, false},
                              {2, "hvc1", tile.data, {tile.config, ispeBox(declared)}, true}};
        return heifFile(items, {{1, QList<quint32>(tiles, 2)}});
    };
    QList<HeifItem> outside{{1, "grid", gridData(2, 2, {128, 128}), {ispeBox({128, 128})}, false},
                            {2, "hvc1", tile.data, {tile.config, ispeBox({64, 64})}, true}};
    const QByteArray pointingOutside = heifFile(outside, {{1, {2, 2, 99, 2}}});
    QList<HeifItem> itself{{1, "grid", gridData(1, 2, {128, 64}), {ispeBox({128, 64})}, false},
                           {2, "hvc1", tile.data, {tile.config, ispeBox({64, 64})}, true}};
    // Item 1 is the grid itself.
    const QByteArray pointingAtItself = heifFile(itself, {{1, {2, 1}}});
    // Only the configuration is rewritten; the coded data stays that of the small picture.
    const auto coded = [&small](QSize declared, QSize codedSize) {
        return heifFile({{1,
                          "hvc1",
                          small.data,
                          {withCodedSize(small.config, codedSize), ispeBox(declared)},
                          false}});
    };
    return {
        {"HEIC grid of fewer tiles than it declares", grid({128, 128}, {64, 64}, 2, 2, 3)},
        {"HEIC grid whose tiles hold less than their size box says",
         grid({8192, 8192}, {4096, 4096}, 2, 2, 4)},
        {"HEIC grid larger than its tiles cover", grid({16000, 16000}, {64, 64}, 2, 2, 4)},
        {"HEIC grid naming a tile it lacks", pointingOutside},
        {"HEIC grid naming itself as a tile", pointingAtItself},
        {"HEIC coded at 16000 x 16000 in a few KB", coded({64, 48}, {16000, 16000})},
        {"HEIC of a few KB declaring and coded at 16000 x 16000",
         coded({16000, 16000}, {16000, 16000})},
    };
}

} // namespace brevo::test
