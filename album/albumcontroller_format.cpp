#include "albumcontroller.h"

#include "foundation.h"
#include "projectsession.h"

#include <QColor>

#include <cmath>

namespace brevo
{

namespace
{
// A canvas whose aspect moves less than this keeps its layouts; only scaled.
constexpr double kShapeTolerance = 0.005;

double canvasAspect(const Album& album)
{
    return albumops::pagesAcross(album) * album.pageWidthMm / album.pageHeightMm;
}

QString unlaidNotice(int count)
{
    const bool one = count == 1;
    return QStringLiteral("%1 spread%2 had no layout for its photographs at this size and %3 only "
                          "scaled. Choose a layout for %4 from the layouts bar.")
        .arg(count)
        .arg(one ? QString() : QStringLiteral("s"))
        .arg(one ? QStringLiteral("was") : QStringLiteral("were"))
        .arg(one ? QStringLiteral("it") : QStringLiteral("them"));
}
} // namespace

bool AlbumController::setSpec(double width, double height, const QString& unit, int dpi,
                              bool spread, double bleedMm, double safeMm, double gutterMm)
{
    if (!m_project || album().id.isEmpty()) return false;
    const Unit u = unitFromString(unit);
    const double widthMm = toMillimeters(width, u, dpi);
    const double heightMm = toMillimeters(height, u, dpi);
    // Infinite sizes or margins pass "above zero" yet would scale every layer
    // to infinity and lose their places in the saved album.
    const bool finite = std::isfinite(widthMm) && std::isfinite(heightMm) &&
                        std::isfinite(bleedMm) && std::isfinite(safeMm) && std::isfinite(gutterMm);
    if (!finite || !(bleedMm >= 0) || !(safeMm >= 0) || !(gutterMm >= 0) || dpi < 30 ||
        dpi > 2400 || !(widthMm > 0) || !(heightMm > 0)) {
        emit notify(QStringLiteral("Enter a page size above zero, a resolution between 30 and "
                                   "2400 dpi, and margins of zero or more."),
                    true);
        return false;
    }
    if (!AlbumSpec::pageSideFits(widthMm) || !AlbumSpec::pageSideFits(heightMm)) {
        emit notify(AlbumSpec::pageLimitsRefusal(), true);
        return false;
    }

    // The size applies to the document as typed and slid so far.
    m_document.storeWhatWaits();
    // Everything that could refuse the change is asked before anything
    // changes: a refused change leaves the unit and the layouts as they were.
    Album resized = albumops::resizedAlbum(album(), widthMm, heightMm, spread);
    resized.dpi = dpi;
    resized.bleedMm = bleedMm;
    resized.safeMm = safeMm;
    resized.gutterMm = gutterMm;
    QString refusal = albumops::resizeProblem(album(), widthMm, heightMm, spread);
    if (refusal.isEmpty()) refusal = checkDocument(resized).message;
    if (!refusal.isEmpty()) {
        emit notify(refusal, true);
        return false;
    }

    const bool reshaped =
        resized.spread != album().spread ||
        std::abs(canvasAspect(resized) / canvasAspect(album()) - 1) > kShapeTolerance;
    int unlaid = 0;
    if (reshaped && relayout && resized.kind == QLatin1String("album"))
        resized = relaidLayouts(resized, &unlaid);

    m_document.edit() = resized;
    store(QStringLiteral("Album Size"));
    // A store the project refused has said why and put its album back.
    if (!(album() == resized)) return false;
    if (m_project->spec().unit != unitToString(u)) {
        AlbumSpec spec = m_project->spec();
        spec.unit = unitToString(u);
        m_project->setAlbumSpec(spec);
    }
    emit changed();
    if (unlaid > 0) emit notify(unlaidNotice(unlaid), false);
    return true;
}

Album AlbumController::relaidLayouts(const Album& resized, int* unlaid) const
{
    if (!followsLayout) return relayout(resized, unlaid);
    // A freely edited spread keeps each layer in its relative place; only
    // those laid out from a layout are laid out again.
    Album laid = resized;
    laid.spreads.clear();
    QList<int> at;
    for (int i = 0; i < resized.spreads.size(); ++i)
        if (followsLayout(album(), album().spreads.at(i))) {
            laid.spreads.append(resized.spreads.at(i));
            at.append(i);
        }
    if (at.isEmpty()) return resized;
    laid = relayout(laid, unlaid);
    Album out = resized;
    for (int k = 0; k < at.size() && k < laid.spreads.size(); ++k)
        out.spreads[at.at(k)] = laid.spreads.at(k);
    return out;
}

void AlbumController::setLook(double gapMm, double borderMm, const QString& borderColor,
                              const QString& layoutFilter)
{
    if (!m_project) return;
    AlbumSpec spec = m_project->spec();
    spec.gapMm = gapMm;
    spec.borderMm = borderMm > 0 ? borderMm : 0.0;
    if (QColor::isValidColor(borderColor)) spec.borderColor = borderColor;
    spec.layoutFilter =
        layoutFilter == QLatin1String("no-square") || layoutFilter == QLatin1String("ratio-3-2")
            ? layoutFilter
            : QStringLiteral("all");
    m_project->setAlbumSpec(spec);
    emit changed();
}

QStringList AlbumController::warnings() const
{
    return m_warnings;
}

} // namespace brevo
