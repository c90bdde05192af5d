#pragma once

// Frames with a look of their own, and what a painted spread shows of them,
// for the tests of everything that lays a spread out again.

#include "album.h"
#include "spreadrender.h"

#include <QColor>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <QTest>

namespace brevo::test
{

// The frame with its own photograph placement, turn, corner, border and opacity.
inline AlbumLayer withOwnLook(AlbumLayer frame)
{
    frame.imageScale = 2;
    frame.imageOffset = QPointF(0.25, -0.5);
    frame.imageAngle = 7;
    frame.rotation = 3;
    frame.cornerRadius = 4;
    frame.borderWidth = 1.5;
    frame.borderColor = QStringLiteral("#123456");
    frame.opacity = 0.7;
    return frame;
}

// Fails the running test unless now has the look of was.
inline void compareLook(const AlbumLayer& now, const AlbumLayer& was)
{
    QCOMPARE(now.imageScale, was.imageScale);
    QCOMPARE(now.imageOffset, was.imageOffset);
    QCOMPARE(now.imageAngle, was.imageAngle);
    QCOMPARE(now.rotation, was.rotation);
    QCOMPARE(now.cornerRadius, was.cornerRadius);
    QCOMPARE(now.borderWidth, was.borderWidth);
    QCOMPARE(now.borderColor, was.borderColor);
    QCOMPARE(now.opacity, was.opacity);
}

// Whether every layer has an id of its own.
inline bool idsUnique(const QList<AlbumLayer>& layers)
{
    QSet<QString> ids;
    for (const AlbumLayer& layer : layers) {
        if (layer.id.isEmpty() || ids.contains(layer.id)) return false;
        ids.insert(layer.id);
    }
    return true;
}

// The photographs of the spread that do not show at their frame's centre when
// every photograph is plain green and what covers them is not: red shapes.
inline QStringList coveredPhotographs(const Album& album, int spread)
{
    const QImage painted = spreadrender::render(
        album, spread,
        [](const QString&, int edge) {
            QImage green(edge, edge, QImage::Format_RGB32);
            green.fill(Qt::green);
            return green;
        },
        1.0, false, false);
    QStringList covered;
    for (const AlbumLayer& layer : album.spreads.at(spread).layers) {
        if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty()) continue;
        const QColor seen = painted.pixelColor(layer.rect.center().toPoint());
        if (painted.isNull() || seen.green() <= seen.red()) covered << layer.asset;
    }
    return covered;
}

} // namespace brevo::test
