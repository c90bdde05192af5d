// One-step carousels from the library, panoramas across slides, and the inputs
// every slide layout is made from.
#include "socialcontroller.h"

#include "albumcontroller.h"
#include "albumops.h"
#include "detail/slides.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "slidegeometry.h"
#include "slidelayouts.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brevo
{

namespace
{

constexpr int kMaxPerSlide = 4;
// Layouts this close to the least cropping one are as good a choice.
constexpr double kCropTolerance = 0.06;
// The choice is widened to this many layouts, where there are that many, even if the extra ones
// crop more than the tolerance allows.
constexpr int kMinPool = 4;
// A layout whose frames cover less than this share of what the fullest one
// covers leaves part of the slide blank.
constexpr double kFullCover = 0.9;
constexpr double kPlaceholderInsetPx = 24;
constexpr double kPanoramaCropWarning = 0.3;

// Rounds up for a positive divisor: 7 photographs at 3 a slide give (7 + 2) / 3 = 3 slides.
int ceilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

// Photographs per slide (g) and slides (S) for K photographs; 0 or less asks
// the controller to choose.
std::pair<int, int> budget(int count, int slides, int perSlide, int maxSlides)
{
    // A wish for photographs per slide is capped and then decides the rest: 10 photographs at 3 a
    // slide make 4 slides if no slide count was given.
    if (perSlide > 0) {
        const int g = std::min(perSlide, kMaxPerSlide);
        const int s =
            slides > 0 ? std::min(slides, maxSlides) : std::clamp(ceilDiv(count, g), 1, maxSlides);
        return {g, s};
    }
    // With only the slides given the photographs are spread over them: 10 on 4 slides means 3 a
    // slide, up to the cap.
    if (slides > 0) {
        const int s = std::min(slides, maxSlides);
        return {std::clamp(ceilDiv(count, s), 1, kMaxPerSlide), s};
    }
    // With a free choice, up to 10 photographs get a slide each and more go in pairs. If 20 slides
    // were the limit, 45 photographs would need 23 in pairs, so they go in threes on 15. Past the
    // cap the budget may hold fewer than there are.
    int g = count < 11 ? 1 : 2;
    while (ceilDiv(count, g) > maxSlides && g < kMaxPerSlide)
        ++g;
    return {g, std::clamp(ceilDiv(count, g), 1, maxSlides)};
}

} // namespace

QString SocialController::memoryKey(const QString& documentId, int slide) const
{
    // The slide is its position counted from 0, so an entry belongs to a place in the document and
    // not to the photographs there.
    return documentId + QLatin1Char(':') + QString::number(slide);
}

QHash<QString, double> SocialController::aspectsOf(const QStringList& ids) const
{
    QHash<QString, double> aspects;
    if (!m_albums) return aspects;
    for (const QString& id : ids) {
        const QSize size = m_albums->developedSize(id);
        // A photograph without a usable size is left out, which also avoids dividing by zero. The
        // cast keeps the fraction: 3000 × 2000 gives 1.5, not 1.
        if (size.width() > 0 && size.height() > 0)
            aspects.insert(id, double(size.width()) / size.height());
    }
    return aspects;
}

TemplateOptions SocialController::layoutOptions() const
{
    TemplateOptions options;
    // mm() goes by the active document's resolution, so the document to be laid out must be active
    // before this is called.
    options.margin = mm(m_marginPx);
    options.spacing = mm(m_spacingPx);
    options.matchShapes = true;
    return options;
}

social::FrameLook SocialController::frameLook() const
{
    return {mm(m_radiusPx), mm(m_borderPx), m_borderColor};
}

int SocialController::autoBuild(const QString& presetId, int slides, int perSlide)
{
    if (!m_session) return 0;
    QStringList ids = selectedInLibraryOrder();
    // With nothing selected the whole library list is used, in its own order.
    if (ids.isEmpty() && m_photos)
        for (int row = 0; row < m_photos->count(); ++row)
            ids << m_photos->assetAt(row).id;
    if (ids.isEmpty()) {
        fail(QStringLiteral("There are no photographs to lay out: add some in the Library."));
        return 0;
    }
    const int count = int(ids.size());
    const auto [perSlideUsed, budgetSlides] = budget(count, slides, perSlide, kMaxSlides);
    // 10 photographs at 3 a slide with 5 slides asked for: room for 15, 10 placed, and 4 slides
    // made, so none stays empty. With 2 slides asked for, 6 are placed and 4 are reported at the
    // end.
    const int capacity = perSlideUsed * budgetSlides;
    const int placed = std::min(count, capacity);
    const int made = std::min(ceilDiv(placed, perSlideUsed), budgetSlides);

    if (create(QStringLiteral("carousel"), QString(), presetId, made).isEmpty()) return 0;
    // create() has switched documents, so the copy to build on is taken only now.
    Album document = editing();
    if (document.id.isEmpty() || document.kind != u"carousel" || document.spreads.isEmpty())
        return 0;

    // At most a quarter of the page width on either side, so a placeholder keeps at least half of
    // it.
    const double inset =
        std::max(0.0, std::min(document.pageWidthMm * 0.25, mm(kPlaceholderInsetPx)));
    for (int i = 0; i < made; ++i) {
        // The placeholders of a slide lie on top of each other. They need only be centred on it,
        // because that is how photosOnSlides() finds the photographs to lay out.
        const QRectF rect = social::slideRect(document, i).adjusted(inset, inset, -inset, -inset);
        for (int p = i * perSlideUsed; p < std::min(i * perSlideUsed + perSlideUsed, placed); ++p) {
            AlbumLayer frame = albumops::makeFrame(rect);
            frame.asset = ids.at(p);
            document.spreads.first().layers.append(frame);
        }
    }

    const TemplateOptions options = layoutOptions();
    const social::FrameLook look = frameLook();
    QString previous;
    QHash<QString, int> uses;
    for (int i = 0; i < made; ++i) {
        const QStringList onSlide = social::photosOnSlides(document, i, 1);
        if (onSlide.isEmpty()) continue;
        const QHash<QString, double> aspects = aspectsOf(onSlide);
        QList<social::SlideLayoutCandidate> candidates =
            social::slideLayouts(document, i, 1, int(onSlide.size()), aspects, options, 0);
        // The slide then keeps its placeholders, so its photographs are still in the document.
        if (candidates.isEmpty()) continue;
        // Layouts that leave part of the slide blank (a band, an inset) are
        // for a slide the user designs; filled slide by slide, each one uses
        // its space as its neighbours do.
        double fullest = 0;
        for (const social::SlideLayoutCandidate& candidate : candidates)
            fullest = std::max(fullest, candidate.cover);
        // If the fullest layout covers 0.95 of the slide, those under 0.855 go. The fullest one
        // itself stays, so the list cannot run empty here.
        candidates.removeIf([&](const social::SlideLayoutCandidate& candidate) {
            return candidate.cover < fullest * kFullCover;
        });
        QList<const AlbumTemplate*> pool;
        // Removing entries keeps the order, so the first is still the one that crops least. At
        // 0.10, layouts up to 0.16 join the pool.
        const double best = candidates.constFirst().crop;
        for (const social::SlideLayoutCandidate& candidate : candidates)
            if (candidate.crop <= best + kCropTolerance || pool.size() < kMinPool)
                pool << candidate.layout;
        if (pool.size() > 1) {
            // Avoids the same layout on two slides in a row, unless the pool holds nothing else.
            QList<const AlbumTemplate*> fresh = pool;
            fresh.removeIf([&](const AlbumTemplate* t) { return t->id == previous; });
            if (!fresh.isEmpty()) pool = fresh;
        }
        int fewest = std::numeric_limits<int>::max();
        for (const AlbumTemplate* t : std::as_const(pool))
            fewest = std::min(fewest, uses.value(t->id));
        // Of layouts used 2, 1 and 1 times, the two used once remain. The minimum comes from the
        // pool itself, so at least one is left for the random pick.
        pool.removeIf([&](const AlbumTemplate* t) { return uses.value(t->id) != fewest; });
        const AlbumTemplate* chosen =
            pool.at(int(QRandomGenerator::global()->bounded(qint64(pool.size()))));
        const Result<Album> laid =
            social::withSlideLayout(document, i, 1, *chosen, options, aspects, look);
        // A layout that could not be applied is neither counted nor remembered, and the slide
        // keeps its placeholders.
        if (!laid.ok()) continue;
        document = *laid.value;
        m_slideLayoutMemory.insert(memoryKey(document.id, i), chosen->id);
        ++uses[chosen->id];
        previous = chosen->id;
    }
    commit(document, QStringLiteral("Auto Build Carousel"));
    // A notice, not a failure: what was placed stays, and its count is returned.
    if (capacity < count)
        fail(QStringLiteral("%1 of %2 photographs were placed; the other %3 did not fit in %4.")
                 .arg(placed)
                 .arg(count)
                 .arg(count - placed)
                 .arg(made == 1 ? QStringLiteral("1 slide") : QStringLiteral("%1 slides").arg(made)));
    return placed;
}

bool SocialController::addPanorama(int first, int count)
{
    Album document = editing();
    if (!m_session || document.id.isEmpty() || document.kind != u"carousel" ||
        document.spreads.isEmpty())
        return fail(QStringLiteral("Open a carousel first."));
    const QStringList selected = selectedInLibraryOrder();
    if (selected.isEmpty())
        return fail(QStringLiteral("Select the photograph for the panorama in the Library first."));
    // Only the first selected photograph is used, in library order.
    const QString id = selected.constFirst();
    const Result<AlbumLayer> frame = social::panoramaFrame(document, id, first, count);
    if (!frame.ok()) return fail(frame.status.message);
    document.spreads.first().layers.append(*frame.value);
    if (!commit(document, QStringLiteral("Add Panorama"))) return false;
    // Sent once the change is stored, so the slides asked for already show the panorama.
    emit slideRequested(first, count);

    const QSize size = m_albums ? m_albums->developedSize(id) : QSize();
    const QRectF rect = frame.value->rect;
    // Without a known size there is nothing to compare, and the heights are divisors below.
    if (size.width() > 0 && size.height() > 0 && rect.height() > 0) {
        const double frameAspect = rect.width() / rect.height();
        const double share = social::cropShare(double(size.width()) / size.height(), frameAspect);
        if (share > kPanoramaCropWarning) {
            // Two slides of 1080 × 1350 px have an aspect of 1.6. A 3000 × 2000 photograph would
            // need a width of 3200 to fill that, so it counts as too tall.
            const bool tall = size.height() * frameAspect > size.width();
            // Advice only: the panorama is already stored and the command still succeeds. The
            // share is rounded to whole percent, 0.346 to 35.
            fail(QStringLiteral("The photograph is %1 shaped for %2 slides: about %3% of it is "
                                "cropped. Slide it in its frame, or choose a wider photograph.")
                     .arg(tall ? QStringLiteral("too tall") : QStringLiteral("too wide"))
                     .arg(count)
                     .arg(qint64(std::floor(share * 100 + 0.5))));
        }
    }
    return true;
}

} // namespace brevo
