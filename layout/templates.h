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
// A user template of the spread's layers, boxed in fractions of the canvas.
Result<AlbumTemplate> fromSpread(const AlbumSpread& spread, const Album& album, const QString& name,
                                 const QString& category);
// Equal for templates that give the same layers on the reference album.
QString geometryKey(const AlbumTemplate& tmpl);

} // namespace templates
} // namespace brevo
