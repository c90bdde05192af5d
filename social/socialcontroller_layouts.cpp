// Laying out one slide, or two side by side, with the built-in templates.
#include "socialcontroller.h"

#include "builtintemplates.h"
#include "projectsession.h"
#include "slidelayouts.h"

#include <algorithm>

namespace brevo
{

namespace
{

constexpr int kLayoutLimit = 400;

// Copies the box as it stands, without dividing by a page size, so the photo frames and the
// template's own boxes passed here must already share one scale.
QVariantMap boxMap(const QRectF& box, const QString& kind)
{
    return {{QStringLiteral("x"), box.x()},     {QStringLiteral("y"), box.y()},
            {QStringLiteral("w"), box.width()}, {QStringLiteral("h"), box.height()},
            {QStringLiteral("kind"), kind},     {QStringLiteral("rotation"), 0},
            {QStringLiteral("round"), false}};
}

bool isCarousel(const Album& document)
{
    return !document.id.isEmpty() && document.kind == u"carousel";
}

} // namespace

int SocialController::slidePhotos(int slide, int span) const
{
    return int(social::photosOnSlides(active(), slide, span).size());
}

// Lists the layouts that suit a slide, or a pair, for the view to draw. A given photograph count
// overrides the number found on the slides, and an empty slide asks for layouts with one
// photograph.
QVariantList SocialController::slideLayouts(int slide, int span, int photos) const
{
    const Album document = active();
    // Any span of 2 or more means a pair, anything less a single slide. The pair has to fit in the
    // strip: with 5 slides, slide 4 and a span of 2 gives 6, which is over 5, so the list is
    // empty.
    const int covered = span >= 2 ? 2 : 1;
    if (!m_session || !isCarousel(document) || slide < 0 ||
        slide + covered > std::max(1, document.slides))
        return {};
    const QStringList ids = social::photosOnSlides(document, slide, covered);
    const int wanted = photos > 0 ? photos : std::max(1, int(ids.size()));
    // Shape of the area covered: two slides of 108 by 135 give 216 / 135 = 1.6. A page without
    // height gives 0 instead of a division by zero.
    const double aspect =
        document.pageHeightMm > 0 ? document.pageWidthMm * covered / document.pageHeightMm : 0.0;
    const QString remembered = m_slideLayoutMemory.value(memoryKey(document.id, slide));
    QVariantList list;
    for (const social::SlideLayoutCandidate& candidate : social::slideLayouts(
             document, slide, covered, wanted, aspectsOf(ids), layoutOptions(), kLayoutLimit)) {
        const AlbumTemplate& layout = *candidate.layout;
        // The photo frames come from the candidate, worked out for this slide, and the template's
        // text and shape boxes are appended after them.
        QVariantList frames;
        for (const QRectF& rect : candidate.frames)
            frames << boxMap(rect, QStringLiteral("photo"));
        for (const TemplateSlot& slot : layout.slotList)
            frames << boxMap(slot.box, slot.layer.kind == AlbumLayer::Text
                                           ? QStringLiteral("text")
                                           : QStringLiteral("shape"));
        list << QVariantMap{{QStringLiteral("id"), layout.id},
                            {QStringLiteral("name"), layout.name},
                            {QStringLiteral("category"), layout.category},
                            {QStringLiteral("photos"), candidate.photos},
                            {QStringLiteral("crop"), candidate.crop},
                            {QStringLiteral("aspect"), aspect},
                            {QStringLiteral("current"), layout.id == remembered},
                            {QStringLiteral("frames"), frames}};
    }
    return list;
}

// Lays out the slide with a built-in template, commits, and only then remembers the choice and
// reports what was lost.
bool SocialController::applySlideLayout(int slide, int span, const QString& id)
{
    Q_UNUSED(span) // the template decides how many slides it covers
    const Album document = editing();
    if (!m_session || !isCarousel(document)) return fail(QStringLiteral("Open a carousel first."));
    const QList<AlbumTemplate>& builtin = templates::builtin();
    // Searches from the end, so if two templates share an id the later one is used.
    const auto found = std::find_if(builtin.crbegin(), builtin.crend(),
                                    [&](const AlbumTemplate& t) { return t.id == id; });
    if (found == builtin.crend()) return fail(QStringLiteral("That layout is not available."));
    const int covered = found->spread ? 2 : 1;
    const QStringList ids = social::photosOnSlides(document, slide, covered);
    QStringList leftOut;
    int emptied = 0;
    const Result<Album> laid =
        social::withSlideLayout(document, slide, covered, *found, layoutOptions(), aspectsOf(ids),
                                frameLook(), &leftOut, &emptied);
    if (!laid.ok()) return fail(laid.status.message);
    if (!commit(*laid.value, QStringLiteral("Slide Layout"))) return false;
    // Stored only after the commit went through, so the memory that stepSlideLayout continues from
    // names a layout that was really applied.
    m_slideLayoutMemory.insert(memoryKey(document.id, slide), found->id);
    if (!leftOut.isEmpty()) {
        const bool one = leftOut.size() == 1;
        fail(QStringLiteral("%1 photograph%2 had no frame in this layout and %3 taken off the "
                            "slide. Undo brings %4 back.")
                 .arg(QString::number(leftOut.size()), one ? QString() : QStringLiteral("s"),
                      one ? QStringLiteral("was") : QStringLiteral("were"),
                      one ? QStringLiteral("it") : QStringLiteral("them")));
    }
    if (emptied > 0) fail(templates::droppedFramesNotice(emptied));
    return true;
}

// Moves to the neighbouring layout for the photographs now on the slide, single-slide layouts
// only, and applies it through applySlideLayout, which also updates the remembered position.
bool SocialController::stepSlideLayout(int slide, int delta)
{
    const Album document = editing();
    if (!m_session || !isCarousel(document) || slide < 0 || slide >= std::max(1, document.slides))
        return false;
    const QVariantList list = slideLayouts(slide, 1, 0);
    if (list.isEmpty())
        return fail(QStringLiteral("There is no layout for this many photographs."));
    const QString remembered = m_slideLayoutMemory.value(memoryKey(document.id, slide));
    // Stays -1 when nothing is remembered or the remembered layout is no longer in the list, for
    // instance after the number of photographs changed.
    int at = -1;
    for (int i = 0; i < list.size(); ++i)
        if (!remembered.isEmpty() && list.at(i).toMap().value(QStringLiteral("id")) == remembered)
            at = i;
    const int count = int(list.size());
    // Wraps at both ends. With 5 layouts, stepping back from 0 gives (0 - 1 + 5) % 5 = 4, and
    // forward from 4 gives 0; adding the count matters because the remainder of a negative number
    // is negative in C++. With no known position, forward starts at the first layout and back at
    // the last. The size of delta does not matter, only its sign.
    const int next =
        at >= 0 ? (at + (delta < 0 ? -1 : 1) + count) % count : (delta > 0 ? 0 : count - 1);
    return applySlideLayout(slide, 1, list.at(next).toMap().value(QStringLiteral("id")).toString());
}

} // namespace brevo
