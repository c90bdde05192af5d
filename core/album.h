#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace brevo {

// One photo frame, text or shape on a spread; lengths in mm, angles in degrees.
struct AlbumLayer {
    enum Kind : int { Frame = 0, Text = 1, Shape = 2 };

    QString id;
    Kind kind = Frame;
    QRectF rect{0, 0, 0, 0};
    double rotation = 0;
    double opacity = 1;
    QString asset;
    double imageScale = 1;
    QPointF imageOffset{0, 0};
    double imageAngle = 0;
    double cornerRadius = 0;
    double borderWidth = 0;
    QString borderColor = QStringLiteral("#ffffff");
    QString text;
    QString font;
    double fontSize = 18;
    QString color = QStringLiteral("#222222");
    QString align = QStringLiteral("left");
    bool bold = false;
    bool italic = false;
    QString shape = QStringLiteral("rect");
    QString fill = QStringLiteral("#d8d4cc");

    // The smallest side a layer has, when it is made and when it is read
    // back, so that a saved layer reopens as it was.
    static constexpr double kMinSideMm = 1.0;
    // The text sizes a layer may have, in points.
    static constexpr double kMinFontSize = 1.0;
    static constexpr double kMaxFontSize = 2000.0;

    QJsonObject toJson() const;
    static AlbumLayer fromJson(const QJsonObject& o);
    bool operator==(const AlbumLayer& other) const;
};

// What a change of the page shape needs to be taken back exactly: the layout
// a spread had at each page shape, and where a relayout put its texts and
// shapes beside photographs. Kept with the spread, so that it holds after the
// project is closed; places are fractions of the canvas.
struct LayoutMemory {
    struct Layout {
        bool facing = false;
        double aspect = 0; // canvas width ÷ height
        QString templateId;
        QList<std::pair<QString, QRectF>> frames; // photograph (empty for an empty frame), place
    };
    struct Beside {
        QString layerId;
        bool known = false; // whether asset, side, gap and along name a photograph it sits beside
        QString asset;
        int side = 0;
        double gap = 0;
        double along = 0;
        QRectF origin; // where it lay before
        QRectF placed; // where it was put
    };
    QList<Layout> layouts;
    QList<Beside> besides;

    bool isEmpty() const { return layouts.isEmpty() && besides.isEmpty(); }
    QJsonObject toJson() const;
    // Entries that do not read whole are left out.
    static LayoutMemory fromJson(const QJsonObject& o);
    bool operator==(const LayoutMemory& other) const;
};

struct AlbumSpread {
    QString id;
    QString background = QStringLiteral("#ffffff");
    QList<AlbumLayer> layers;
    LayoutMemory layoutMemory;

    int indexOf(const QString& layerId) const;
    QByteArray toBytes() const;
    static AlbumSpread fromBytes(const QString& id, const QByteArray& bytes, bool* ok = nullptr);
    bool operator==(const AlbumSpread& other) const;
};

// One album, collage or carousel document.
struct Album {
    QString id;
    QString name = QStringLiteral("Album");
    double pageWidthMm = 254;
    double pageHeightMm = 254;
    int dpi = 300;
    bool spread = true;
    double bleedMm = 3;
    double safeMm = 6;
    double gutterMm = 10;
    QList<AlbumSpread> spreads;
    QString kind = QStringLiteral("album");
    int slides = 1;

    QSet<QString> usedAssetIds() const;
    bool operator==(const Album& other) const;
};

// The project-wide album settings, stored as project settings rows.
struct AlbumSpec {
    double widthMm = 254;
    double heightMm = 254;
    QString unit = QStringLiteral("in");
    int dpi = 300;
    bool spread = true;
    double gapMm = -1;
    double borderMm = 0;
    QString borderColor = QStringLiteral("#ffffff");
    QString layoutFilter = QStringLiteral("all");
    QString background = QStringLiteral("#ffffff");

    static constexpr int kMinDpi = 30;
    static constexpr int kMaxDpi = 2400;
    // The page sides the album size dialog accepts, those of a print sheet.
    static constexpr double kMinPageMm = 20;
    static constexpr double kMaxPageMm = 3000;

    bool isValid() const;
    // Whether a page side lies within the album size dialog's limits.
    static bool pageSideFits(double side) { return side >= kMinPageMm && side <= kMaxPageMm; }
    // The refusal of a page side outside them.
    static QString pageLimitsRefusal();
    // What a page size read out of range was replaced by: this one.
    QString pageReplacement() const;
    // The ten (key, text) settings in their stored order.
    QList<std::pair<QString, QString>> toSettings() const;
    // Reads the settings; absent keys take their defaults, and so do values
    // outside the album size dialog's limits, each of which adds a phrase
    // saying what was replaced to replaced.
    static AlbumSpec fromSettings(const QHash<QString, QString>& settings,
                                  QStringList* replaced = nullptr);
};

} // namespace brevo
