#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QStringList>

#include <functional>

// HEIF files assembled box by box around pictures libheif's encoder codes:
// heif-enc writes neither grids nor forged parameter sets.
namespace brevo::test
{

// The picture as heif-enc writes it, with more of its options; empty when
// heif-enc cannot be started.
QByteArray heicFile(const QImage& picture, const QStringList& options = {});

// One picture as heif-enc codes it: its hvcC box, whole, and its coded data.
// Empty when heif-enc cannot be started.
struct HevcPicture {
    QByteArray config;
    QByteArray data;
    bool isEmpty() const { return config.isEmpty() || data.isEmpty(); }
};
HevcPicture hevcPicture(const QImage& picture, const QStringList& options = {});

QByteArray heifBox(const char* type, const QByteArray& body);
QByteArray heifFullBox(const char* type, int version, quint32 flags, const QByteArray& body);
QByteArray ispeBox(QSize size);
// irot: a quarter turn counter-clockwise for each turn.
QByteArray irotBox(int turns);
// imir: mirrored left to right when across, else top to bottom.
QByteArray imirBox(bool across);
// clap: a centred clean aperture of that size.
QByteArray clapBox(QSize kept, QSize of);

struct HeifItem {
    quint32 id = 0;
    QByteArray type;
    QByteArray data;
    // Whole boxes, in the order they apply.
    QList<QByteArray> properties;
    bool hidden = false;
};
// A HEIF still file of the items, the first of them the primary picture,
// each pair naming a derived item and the items it is made of.
QByteArray heifFile(const QList<HeifItem>& items,
                    const QList<QPair<quint32, QList<quint32>>>& derived = {});

// A grid's item data: rows × columns tiles showing size.
QByteArray gridData(int rows, int columns, QSize size);

// A grid of rows × columns tiles of size tile, showing size, whose tile at
// (row, column) is the picture pictureAt names, each picture one item
// however often it is shown; more properties on the grid item.
QByteArray gridHeic(QSize size, QSize tile, int rows, int columns,
                    const QList<HevcPicture>& pictures,
                    const std::function<int(int row, int column)>& pictureAt,
                    const QList<QByteArray>& gridProperties = {});

// The picture cut into tiles of that size, each coded apart, as a grid
// showing the picture's size; empty when heif-enc cannot be started.
QByteArray gridHeicOf(const QImage& picture, QSize tile,
                      const QList<QByteArray>& gridProperties = {});

// The hvcC box with its sequence parameter set's picture size set to size.
QByteArray withCodedSize(const QByteArray& config, QSize size);

// HEICs whose pictures cannot be what their boxes say, by kind: grids whose
// tiles lie or are missing, pictures coded far larger than their data; none
// when heif-enc cannot be started.
QList<QPair<const char*, QByteArray>> forgedHeics();

} // namespace brevo::test
