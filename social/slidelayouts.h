#pragma once

#include "album.h"
#include "albumtemplate.h"
#include "foundation.h"
#include "templates.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// Laying out one carousel slide, or two side by side, with a template of the
// built-in library. Only the first spread, the canvas, is read and written.
namespace brevo::social
{

// The look a chosen layout gives its photo frames; lengths in mm.
struct FrameLook {
    double cornerRadius = 0;
    double borderWidth = 0;
    QString borderColor = QStringLiteral("#ffffff");
};

struct SlideLayoutCandidate {
    const AlbumTemplate* layout = nullptr; // into the built-in list, which lives for the run
    double crop = 0;                       // mean share of the photographs cut away
    int photos = 0;
    QList<QRectF> frames; // the photo frames as fractions of the span
    double cover = 0;     // the share of the span those frames cover
};

// A stand-alone album of one page (span 1) or two facing pages, each a slide.
Album slideCanvas(const Album& album, int span);
// The photographs of the frames centred on the slides, in stacking order.
QStringList photosOnSlides(const Album& album, int first, int count);
// The built-in layouts of `photos` photographs that fit the span, the slide's
// own photographs cropped least first; at most `limit` (0 or less: all).
// aspects: width ÷ height by asset id; a missing one counts as a fit.
QList<SlideLayoutCandidate> slideLayouts(const Album& album, int slide, int span, int photos,
                                         const QHash<QString, double>& aspects,
                                         const TemplateOptions& options, int limit);
// The span rebuilt with the template around its photographs: each frame keeps
// its own look (look only where it has no corner or border of its own) and
// texts and shapes their places in the stack. leftOver gets the photographs
// that found no frame, droppedFrames the count of empty frames that found
// none. The rest of the canvas and its background stay.
Result<Album> withSlideLayout(const Album& album, int slide, int span, const AlbumTemplate& layout,
                              const TemplateOptions& options, const QHash<QString, double>& aspects,
                              const FrameLook& look, QStringList* leftOver = nullptr,
                              int* droppedFrames = nullptr);

} // namespace brevo::social
