// The canvas commands: slide size, number and order of slides, and one
// selected photograph per free slide.
#include "socialcontroller.h"

#include "albumops.h"
#include "detail/canvaspresets.h"
#include "detail/slides.h"
#include "photolistmodel.h"
#include "projectsession.h"
#include "slidegeometry.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{

// Both bounds are inclusive and hold for setSize alone; setPreset takes its sizes from the preset
// lists.
constexpr int kMinSide = 64;
constexpr int kMaxSide = 8000;

// A carousel or collage with an id: the only documents the size commands change.
bool sizable(const Album& document)
{
    return !document.id.isEmpty() && document.kind != u"album";
}

// The document at a new slide size; refused when a layer could not come back
// from it at the old size.
Result<Album> atSlideSize(const Album& document, int widthPx, int heightPx)
{
    // The resized copy is made first because resizeProblem weighs the old document against the
    // page size and spread that come out of it.
    const Album resized = social::withSlideSize(document, widthPx, heightPx);
    const QString problem = albumops::resizeProblem(document, resized.pageWidthMm,
                                                    resized.pageHeightMm, resized.spread);
    if (!problem.isEmpty()) return Result<Album>::failure(problem);
    return Result<Album>::success(resized);
}

} // namespace

// Walks the model's rows and not the set, because a QSet has no dependable order and placeOnSlides
// hands out slides in the order returned here. A selected id that no row holds is left out, and
// without a model the list is empty.
QStringList SocialController::selectedInLibraryOrder() const
{
    QStringList ids;
    if (!m_photos) return ids;
    const QSet<QString>& selected = m_photos->selectedIds();
    if (selected.isEmpty()) return ids;
    for (int row = 0; row < m_photos->count(); ++row) {
        const QString& id = m_photos->assetAt(row).id;
        if (selected.contains(id)) ids << id;
    }
    return ids;
}

bool SocialController::setPreset(const QString& presetId)
{
    Album document = editing();
    if (!m_session || !sizable(document)) return false;
    QList<social::CanvasPreset> presets = social::carouselPresets();
    // A collage may take a size from either list. The carousel sizes come first, so find_if would
    // pick theirs if both lists held the same value.
    if (document.kind != u"carousel") presets += social::collagePresets();
    const auto found =
        std::find_if(presets.cbegin(), presets.cend(),
                     [&](const social::CanvasPreset& p) { return p.value == presetId; });
    if (found == presets.cend()) return fail(QStringLiteral("Unknown size."));
    // Changed on the local copy before resizing, so atSlideSize works from the preset's
    // resolution; a refusal leaves the edited document as it was.
    document.dpi = found->dpi;
    const Result<Album> resized = atSlideSize(document, found->width, found->height);
    if (!resized.ok()) return fail(resized.status.message);
    return commit(*resized.value, QStringLiteral("Canvas Size"));
}

bool SocialController::setSize(int widthPx, int heightPx)
{
    const Album document = editing();
    // A document that cannot be resized gives false without a message, while a size out of range
    // is reported through fail.
    if (!m_session || !sizable(document)) return false;
    const auto outside = [](int side) { return side < kMinSide || side > kMaxSide; };
    if (outside(widthPx) || outside(heightPx))
        return fail(QStringLiteral("A size must be between 64 and 8000 pixels."));
    const Result<Album> resized = atSlideSize(document, widthPx, heightPx);
    if (!resized.ok()) return fail(resized.status.message);
    return commit(*resized.value, QStringLiteral("Canvas Size"));
}

bool SocialController::setSlides(int slides)
{
    const Album document = editing();
    int removed = 0;
    const Result<Album> result = social::withSlides(document, slides, &removed);
    if (!result.ok()) return fail(result.status.message);
    // Asking for what is already there succeeds without a commit and without a slideRequested.
    if (*result.value == document) return true;
    if (!commit(*result.value, QStringLiteral("Number of Slides"))) return false;
    emit slideRequested(0, slides);
    // The change is committed by now, so fail only delivers a notice and its result is dropped.
    // For removed = 1 it reads "1 layer beyond the new last slide was removed. Undo brings it
    // back."
    if (removed > 0) {
        const bool one = removed == 1;
        fail(QStringLiteral("%1 layer%2 beyond the new last slide %3 removed. Undo brings %4 back.")
                 .arg(QString::number(removed), one ? QString() : QStringLiteral("s"),
                      one ? QStringLiteral("was") : QStringLiteral("were"),
                      one ? QStringLiteral("it") : QStringLiteral("them")));
    }
    return true;
}

bool SocialController::insertSlide(int after)
{
    const Result<Album> result = social::insertedSlide(editing(), after);
    if (!result.ok()) return fail(result.status.message);
    if (!commit(*result.value, QStringLiteral("Add Slide"))) return false;
    emit slideRequested(after + 1, 1);
    return true;
}

bool SocialController::deleteSlide(int slide)
{
    const Result<Album> result = social::deletedSlide(editing(), slide);
    if (!result.ok()) return fail(result.status.message);
    if (!commit(*result.value, QStringLiteral("Delete Slide"))) return false;
    // The slide that followed takes over the index, except when the last one goes: deleting index
    // 3 of 4 leaves 3 slides, and min(3, 2) requests slide 2.
    emit slideRequested(std::min(slide, result.value->slides - 1), 1);
    return true;
}

bool SocialController::moveSlide(int slide, int delta)
{
    // Only the sign of delta picks the target. It is not range-checked here, but it is emitted
    // only after movedSlide has accepted the move and the commit has gone through.
    const int target = delta < 0 ? slide - 1 : slide + 1;
    int crossing = 0;
    const Result<Album> result = social::movedSlide(editing(), slide, delta, &crossing);
    if (!result.ok()) return fail(result.status.message);
    if (!commit(*result.value, QStringLiteral("Move Slide"))) return false;
    emit slideRequested(target, 1);
    if (crossing > 0) {
        const bool one = crossing == 1;
        fail(QStringLiteral("%1 layer%2 crossing a slide edge moved with the slide that holds %3 "
                            "centre, so a panorama may now be split.")
                 .arg(QString::number(crossing), one ? QString() : QStringLiteral("s"),
                      one ? QStringLiteral("its") : QStringLiteral("their")));
    }
    return true;
}

// Hands the selected photographs, in library order, to the free slides from left to right and
// returns how many were placed. With 4 slides, slide 1 occupied and 4 photographs selected, they
// go to slides 0, 2 and 3; the result is 3 and the message says that 1 did not fit.
int SocialController::placeOnSlides(double marginPx)
{
    Album document = editing();
    if (!m_session || document.id.isEmpty() || document.kind != u"carousel" ||
        document.spreads.isEmpty()) {
        fail(QStringLiteral("Open a carousel first."));
        return 0;
    }
    const QStringList ids = selectedInLibraryOrder();
    if (ids.isEmpty()) {
        fail(
            QStringLiteral("Select photographs in the Library first; each goes on its own slide."));
        return 0;
    }
    const int slides = std::max(1, document.slides);
    QList<bool> occupied(slides, false);
    QList<AlbumLayer>& layers = document.spreads.first().layers;
    for (const AlbumLayer& layer : std::as_const(layers)) {
        // Only a frame with a photograph takes up a slide. A slide with nothing but an empty frame
        // counts as free, and its photograph arrives in a new frame of its own.
        if (layer.kind != AlbumLayer::Frame || layer.asset.isEmpty()) continue;
        // A frame reaching over several slides blocks each of them. The span is cut to existing
        // indexes, so one from -1 to 1 marks slides 0 and 1.
        const auto [first, last] = social::slidesTouched(document, layer);
        for (int s = std::max(first, 0); s <= last && s < slides; ++s)
            occupied[s] = true;
    }
    const double width = document.pageWidthMm;
    // A margin that is not a number insets nothing rather than breaking the frames.
    const double margin = mm(marginPx);
    // The cap of a quarter of the width on each side leaves at least half of it for the
    // photograph: on a page 100 mm wide the inset stops at 25. A negative margin becomes 0.
    const double inset = std::isnan(margin) ? 0.0 : std::clamp(margin, 0.0, width / 4);
    int t = 0;
    int placed = 0;
    for (const QString& id : ids) {
        while (t < slides && occupied.at(t))
            ++t;
        if (t >= slides) {
            // No slide was free at all. Returning before the commit leaves the document untouched,
            // whereas running out later keeps what has been placed so far.
            if (placed == 0) {
                fail(QStringLiteral("Every slide already has a photograph. Add slides first."));
                return 0;
            }
            break;
        }
        AlbumLayer frame = albumops::makeFrame(
            social::slideRect(document, t).adjusted(inset, inset, -inset, -inset));
        frame.asset = id;
        layers.append(frame);
        occupied[t] = true;
        ++placed;
    }
    commit(document, QStringLiteral("Place Photographs"));
    if (placed < ids.size())
        fail(QStringLiteral("%1 of %2 photographs placed; the other %3 did not fit. Add slides (up "
                            "to %4).")
                 .arg(placed)
                 .arg(ids.size())
                 .arg(ids.size() - placed)
                 .arg(kMaxSlides));
    return placed;
}

} // namespace brevo
