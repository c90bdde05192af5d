#pragma once

#include "album.h"
#include "albumtemplate.h"
#include "foundation.h"

#include <QHash>
#include <QList>
#include <QString>

#include <limits>

namespace brevo
{

// The user's overrides when a template is resolved; not-a-number keeps the
// template's own margin or spacing.
struct TemplateOptions {
    double margin = std::numeric_limits<double>::quiet_NaN();
    double spacing = std::numeric_limits<double>::quiet_NaN();
    bool matchShapes = false;
};

struct AppliedSpread {
    AlbumSpread spread;
    int placed = 0;
    QStringList leftover; // photographs that found no frame, in their old order
};

namespace templates
{

// The 250 mm square album on which templates are previewed and compared.
Album referenceAlbum(bool spread);
// Empty when the template's canvas kind suits the album, else the message.
QString mismatch(const AlbumTemplate& tmpl, const Album& album);
// The template's layers in mm: block frames first, then one layer per slot.
Result<QList<AlbumLayer>> resolve(const AlbumTemplate& tmpl, const Album& album,
                                  const TemplateOptions& options);
// The spread rebuilt from the template with its photographs in the new frames.
// aspects: width ÷ height of each photograph by asset id.
Result<AppliedSpread> apply(const AlbumTemplate& tmpl, const Album& album,
                            const AlbumSpread& spread, const TemplateOptions& options,
                            const QHash<QString, double>& aspects);
// A frame laid out again keeps its own look: the photograph's scale, offset
// and angle, the frame's turn and opacity, and its corner and border when it
// has them (else the layout's stay).
void carryLook(AlbumLayer& to, const AlbumLayer& from);
// By layer of laid: the index in before of the frame holding the same
// photograph, among those replaced when given (else among all frames), or -1.
// Each frame of before stands for one laid frame at most.
QList<int> byPhoto(const QList<AlbumLayer>& before, const QList<AlbumLayer>& laid,
                   const QList<bool>& replaced = {});
// What the notice says when a new layout has no place for count empty frames.
QString droppedFramesNotice(int count);
// The layers of a spread laid out again, bottom to top. before: the spread's
// layers; replaced: by index of before, those the layout takes the place of;
// laid: the layout's layers; from: by index of laid, the index in before of
// the layer it stands for, or -1 when it is new. Whatever stays keeps its
// place in the stack and each laid layer takes the place of the one it stands
// for; new shapes go below the frames, new frames and texts above them.
QList<AlbumLayer> restacked(const QList<AlbumLayer>& before, const QList<bool>& replaced,
                            const QList<AlbumLayer>& laid, const QList<int>& from);
// A user template of the spread's layers, boxed in fractions of the canvas.
Result<AlbumTemplate> fromSpread(const AlbumSpread& spread, const Album& album, const QString& name,
                                 const QString& category);
// Equal for templates that give the same layers on the reference album.
QString geometryKey(const AlbumTemplate& tmpl);

} // namespace templates
} // namespace brevo
