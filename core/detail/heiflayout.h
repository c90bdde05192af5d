#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRect>
#include <QSize>
#include <QTransform>

#include <optional>

class QIODevice;

// What a HEIF file's meta box says its pictures are made of, read by hand:
// libheif 1.15 gives neither the coded size of a picture nor the tiles of a
// grid. Every count and offset is held to the file that holds it.
namespace brevo::heif
{

constexpr quint32 fourcc(const char (&name)[5])
{
    return (quint32(uchar(name[0])) << 24) | (quint32(uchar(name[1])) << 16) |
           (quint32(uchar(name[2])) << 8) | quint32(uchar(name[3]));
}

struct Layout {
    struct Item {
        quint32 type = 0;
        bool hidden = false;
        // Where the byte holding the hidden flag lies in the file.
        qint64 flagsAt = -1;
    };
    struct Extent {
        quint64 offset = 0;
        quint64 length = 0;
    };
    struct Location {
        // 0: in the file, 1: in the meta box's idat.
        int method = 0;
        QList<Extent> extents;
    };
    struct Property {
        quint32 type = 0;
        QByteArray body;
    };

    quint32 primary = 0;
    QHash<quint32, Item> items;
    QHash<quint32, Location> locations;
    // Numbered from 1, as associations name them.
    QList<Property> properties;
    QHash<quint32, QList<int>> associations;
    // The pictures a derived picture (a grid's tiles) is made of.
    QHash<quint32, QList<quint32>> derived;
    QByteArray idat;
    // Where the file began on its device, and its size from there.
    qint64 origin = 0;
    quint64 fileSize = 0;

    // The item's properties in the order they apply.
    QList<const Property*> propertiesOf(quint32 id) const;
    const Property* propertyOf(quint32 id, quint32 type) const;
};

// The layout of the HEIF file that starts at the device's position; none
// when its boxes cannot be walked. Leaves the position anywhere.
std::optional<Layout> readLayout(QIODevice& file);

// Up to size bytes of an item's data from its offset at; fewer at its end.
QByteArray itemData(QIODevice& file, const Layout& layout, quint32 id, quint64 at, qint64 size);

// How an item's picture is cut, turned and mirrored from the picture it is
// decoded from, as libheif applies its properties: the part of that
// picture kept, the turn from it to the picture shown (about the origin)
// and the size shown. None when libheif would refuse the cut.
struct Placement {
    QRect region;
    QTransform turn;
    QSize size;
};
std::optional<Placement> placementOf(const Layout& layout, quint32 id, QSize decoded);

// A grid of tiles, each of one HEVC picture of the tile's size, that covers
// the grid's size with no whole tile outside it.
struct Grid {
    QSize size;
    QSize tile;
    // The largest size a tile is coded at, padded to the coding's blocks.
    QSize codedTile;
    int columns = 0;
    int rows = 0;
    // Row by row.
    QList<quint32> tiles;
};
// The grid a grid item makes; none when it is not such a grid: tiles it does
// not have, tiles of another kind, size or coded size, or a size its tiles
// leave uncovered or overshoot, where libheif would paste uninitialised
// memory or fail.
std::optional<Grid> gridOf(QIODevice& file, const Layout& layout, quint32 id);

// The size an item's picture decodes to, shown as its properties place it:
// the coded size of an HEVC picture, a grid's or overlay's size. Invalid when
// it would not decode; none for kinds of picture not read here. largest
// gets the largest sides of the pictures it is decoded through, HEVC
// pictures at the size they are coded at, before the window cuts them.
std::optional<QSize> decodedSize(QIODevice& file, const Layout& layout, quint32 id,
                                 QSize* largest = nullptr);

} // namespace brevo::heif
