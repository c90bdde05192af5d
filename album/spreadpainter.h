#pragma once

#include "album.h"
#include "albumops.h"
#include "spreadrender.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <array>
#include <memory>

class QPainter;

namespace brevo
{

// What the canvas paints and its pointer finds again.
namespace spreadcanvas
{
constexpr double kRulerPx = 18;
constexpr double kHandlePx = 9;
constexpr double kRotationStemPx = 26;
inline const QColor kSnapColor(230, 60, 160);
inline const QColor kUnreadableColor(200, 40, 40);

inline bool hasPhoto(const AlbumLayer& layer)
{
    return layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty();
}

// Corners and edge midpoints in the handle order: top row, middle row
// without its centre, bottom row.
inline std::array<QPointF, 8> handlePoints(const QRectF& r)
{
    const double xs[3] = {r.left(), r.center().x(), r.right()};
    const double ys[3] = {r.top(), r.center().y(), r.bottom()};
    return {QPointF(xs[0], ys[0]), QPointF(xs[1], ys[0]), QPointF(xs[2], ys[0]),
            QPointF(xs[0], ys[1]), QPointF(xs[2], ys[1]), QPointF(xs[0], ys[2]),
            QPointF(xs[1], ys[2]), QPointF(xs[2], ys[2])};
}
} // namespace spreadcanvas

// Where the spread lies in the item: pixels per mm, the item position
// of the spread's (0, 0), and the canvas size in mm.
struct SpreadView {
    double fit = 1;
    double ppm = 1;
    QPointF origin;
    double ruler = 0;
    int across = 1;
    double width = 0;
    double height = 0;
    double bleed = 0;
    bool operator==(const SpreadView&) const = default;
};

struct SpreadStill;
struct SpreadSurface;

// Everything one paint shows, copied on the GUI thread, so that painting reads
// one consistent state of the album and view.
struct SpreadScene {
    QSizeF size;
    bool hasAlbum = false;
    SpreadView view;
    Album album;
    int spread = -1;
    SpreadGuides guides;
    albumops::SnapLines snapLines;
    QStringList selection;
    bool gesture = false;
    // The pictures of the photographs on the spreads shown; null while loading.
    QHash<QString, QImage> images;
    // Photographs whose file is there but cannot be read; their frames say so.
    QSet<QString> unreadable;
    QColor workspace;
    QColor accent;
    QColor ruler;
    bool rulers = true;
    bool freeEdit = true;
    QString dropTarget;
    QRectF marquee;
    double transition = 1;
    int glideFrom = -1;
    int glideDirection = 1;
    int shown = -1;

    bool carousel() const { return album.kind == QLatin1String("carousel"); }
    bool glides() const { return transition < 1 && glideFrom >= 0 && !carousel(); }
    // Whether a still picture can stand for what stays in place: a spread on
    // an opaque workspace, no glide running.
    bool keepsStill() const
    {
        return hasAlbum && !glides() && workspace.alpha() == 255 && spread >= 0 &&
               spread < album.spreads.size();
    }
    bool moves(const AlbumLayer& layer) const { return gesture && selection.contains(layer.id); }
    spreadrender::ImageSource source() const
    {
        return [this](const QString& id, int) { return images.value(id); };
    }
    QTransform spreadTo(const QTransform& toDevice) const
    {
        return QTransform::fromScale(view.ppm, view.ppm) *
               QTransform::fromTranslate(view.origin.x(), view.origin.y()) * toDevice;
    }

  private:
    friend class SpreadPainter;

    // Device pixels a turned rectangle of the spread may touch, its edges'
    // smoothing and reachPx item pixels around it included.
    QRectF deviceBounds(const QRectF& rect, double rotation, const QTransform& spreadToDevice,
                        double reachPx = 0) const;

    // Everything at once, from the still picture where one is given and the
    // painter's device allows it.
    void paintWhole(QPainter& p, SpreadStill* still) const;
    // Workspace, carousel shadow, the spread and its guides.
    void paintSpread(QPainter& p, const Album& shown, int index) const;
    void paintGlide(QPainter& p) const;
    // Marks the frames whose photograph cannot be read, over the spread.
    void paintUnreadable(QPainter& p, const Album& shown, int index) const;
    // Snap lines, what paintPointed paints, and slide numbers.
    void paintMarks(QPainter& p) const;
    void paintSnapLines(QPainter& p) const;
    // Selection, drop target and marquee.
    void paintPointed(QPainter& p) const;
    void paintSelection(QPainter& p) const;
    void paintSlideNumbers(QPainter& p) const;
    void paintRulers(QPainter& p) const;
    // Paints from the still picture; false when the painter's device does not
    // allow it.
    bool paintFromStill(QPainter& p, SpreadStill& still) const;
    // Makes the still picture anew when what it shows changed.
    void renewStill(SpreadStill& still, const SpreadSurface& surface) const;
    // Device pixels around the layers the gesture moves, within area.
    QRect liveRect(const QTransform& toDevice, const QRect& area) const;
    // The spread with the layers that reach into live alone; the caller keeps
    // the paint inside live.
    void paintLive(QPainter& p, const QRect& live, const QTransform& toDevice) const;
    // Device pixels the selection, drop target and marquee may touch.
    QRect pointedRect(const QTransform& toDevice) const;
};

// The window shows the canvas in pieces, bottom to top: the bare workspace
// around the rest, the still picture (or everything, while no still picture
// serves), the spread around the moving layers, the snap lines, the selection
// and marquee, the slide numbers and the rulers. Only the pieces that change
// are uploaded again, and only the still picture's part that is not bare
// workspace is drawn, flat colour being cheaper to draw.
struct SpreadPieces {
    // A picture, the part of it shown (all when null) and where, in item
    // coordinates; none when null.
    struct Picture {
        QImage image;
        QRectF rect;
        QRect part;
    };
    enum Slot { Workspace, Base, Live, Lines, Marks, Slides, RulerLeft, RulerTop, Slots };
    std::array<Picture, Slots> pictures;
    QList<QRectF> bare;
    QColor bareColor;
    QList<QRectF> lines;
};

// Paints the spread canvas from a copy of what it shows, without a window:
// everything at once, for pictures of it, or in the pieces the window shows,
// so that a gesture step paints again only what moves.
class SpreadPainter
{
  public:
    SpreadPainter();
    ~SpreadPainter();
    SpreadPainter(const SpreadPainter&) = delete;
    SpreadPainter& operator=(const SpreadPainter&) = delete;

    // What the next paint shows.
    SpreadScene& scene() { return m_scene; }
    // Everything at once, from the picture of what stays in place where the
    // painter's device allows it.
    void paint(QPainter& painter);
    // The pieces for a window of devicePixelRatio.
    void paintPieces(double devicePixelRatio);
    const SpreadPieces& pieces() const { return m_pieces; }

  private:
    // The pictures kept between paints.
    struct Kept;

    SpreadScene m_scene;
    SpreadPieces m_pieces;
    std::unique_ptr<Kept> m_kept;
};

} // namespace brevo
