#pragma once

#include "album.h"
#include "foundation.h"
#include "templatenode.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>

namespace brevo
{

// Limits every stored template keeps.
namespace templatelimits
{
inline constexpr int kName = 120;
inline constexpr int kCategory = 60;
inline constexpr double kMinBox = 0.002;  // of the canvas
inline constexpr double kBoxReach = 0.25; // a slot may reach this far beyond each edge
} // namespace templatelimits

// An area of the canvas divided into photo cells by a layout.
struct TemplateBlock {
    QString area; // "page"; or "spread", "left", "right"
    TemplateNode layout;
};

// A free layer placed by a box in fractions of the canvas.
struct TemplateSlot {
    QRectF box;
    double fontScale = 0; // text slots: font size ÷ page height
    AlbumLayer layer;
};

// A reusable design for a spread of facing pages or for one page.
struct AlbumTemplate {
    QString id;
    QString name;
    QString category;
    QString author;
    bool spread = true;
    QString background;
    double margin = 12;
    bool marginIsBleed = false;
    double spacing = 4;
    bool clearGutter = true;
    QList<TemplateBlock> blocks;
    QList<TemplateSlot> slotList; // "slots" in JSON; Qt reserves the word
    bool builtin = false;

    int photoCount() const;
    int textCount() const;
    QJsonObject toJson() const;
    // Indented JSON, the form the catalog and template files keep.
    QByteArray toBytes() const;
    static Result<AlbumTemplate> fromJson(const QJsonObject& object);
    static Result<AlbumTemplate> fromBytes(const QByteArray& bytes);
};

} // namespace brevo
