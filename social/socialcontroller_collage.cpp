// Collage suggestions and the frame look shared by collages and carousels.
#include "socialcontroller.h"

#include "albumcontroller.h"
#include "collage.h"
#include "projectsession.h"
#include "templates.h"

#include <algorithm>

namespace brevo
{

namespace
{

// Width over height taken for a photograph with no usable developed size, so it is laid out as a
// 3:2 landscape instead of being left out.
constexpr double kUnknownAspect = 1.5;

// Turns a rectangle in page units into fractions of the whole strip, so the view can draw it at
// whatever size it likes: x 100 in a strip 400 wide becomes 0.25. Both width and height must be
// non-zero.
QVariantMap frameMap(const QRectF& rect, double width, double height)
{
    return {{QStringLiteral("x"), rect.x() / width},
            {QStringLiteral("y"), rect.y() / height},
            {QStringLiteral("w"), rect.width() / width},
            {QStringLiteral("h"), rect.height() / height},
            {QStringLiteral("kind"), QStringLiteral("photo")},
            {QStringLiteral("rotation"), 0},
            {QStringLiteral("round"), false}};
}

} // namespace

// Empties the stored layouts, their photograph ids, the document id and the list for the view
// together, because applySuggestion pairs an index with all of them. It sends no signal; the
// caller has to emit suggestionsChanged.
bool SocialController::dropSuggestions()
{
    // Read before the clearing below. The photograph count is tested as well because a collage can
    // have photographs and still get no layout.
    const bool shown = !m_suggestions.isEmpty() || m_suggestionPhotos != 0;
    m_storedSuggestions.clear();
    m_suggestionIds.clear();
    m_suggestionDocument.clear();
    m_suggestions.clear();
    m_suggestionPhotos = 0;
    return shown;
}

// Takes the photographs already framed on the first spread, in layer order, and falls back to the
// library selection only when no frame is filled. The ids written out match the returned list
// position by position, which is what lets a suggestion be applied later from the ids alone.
QList<LayoutPhoto> SocialController::photosForCollage(QStringList* ids) const
{
    const Album document = active();
    QStringList wanted;
    if (!document.id.isEmpty() && !document.spreads.isEmpty())
        for (const AlbumLayer& layer : document.spreads.constFirst().layers)
            if (layer.kind == AlbumLayer::Frame && !layer.asset.isEmpty()) wanted << layer.asset;
    if (wanted.isEmpty()) wanted = selectedInLibraryOrder();
    // Cleared before the session check, so a caller never keeps old ids beside an empty list.
    if (ids) ids->clear();
    QList<LayoutPhoto> photos;
    if (!m_session) return photos;
    for (const QString& id : std::as_const(wanted)) {
        // An id the session does not know gives -1 and is skipped in both lists, which keeps them
        // in step.
        const int position = m_session->index().value(id, -1);
        if (position < 0 || position >= m_session->assets().size()) continue;
        const PhotoAsset& asset = m_session->assets().at(position);
        LayoutPhoto photo;
        photo.id = id;
        const QSize size = m_albums ? m_albums->developedSize(id) : QSize();
        photo.aspect = size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height()
                                                             : kUnknownAspect;
        photo.rating = asset.marks.stars;
        photo.flag = asset.marks.flag;
        photos << photo;
        if (ids) *ids << id;
    }
    return photos;
}

// Drops the old suggestions first and signals last on every path, so a call with no collage open
// still empties the view's list.
void SocialController::suggest()
{
    dropSuggestions();
    const Album document = active();
    if (m_session && !document.id.isEmpty() && document.kind == u"collage") {
        // Fills m_suggestionIds from the same pass that produces the photographs, so the stored
        // layouts and ids describe one moment.
        const QList<LayoutPhoto> photos = photosForCollage(&m_suggestionIds);
        m_suggestionPhotos = int(photos.size());
        // Too many photographs get no suggestion at all; say why.
        if (m_suggestionPhotos > kMaxCollagePhotos)
            fail(QStringLiteral("A suggested layout holds up to %1 photographs; there are %2.")
                     .arg(kMaxCollagePhotos)
                     .arg(m_suggestionPhotos));
        // Remembered so that applySuggestion can refuse these layouts once another document is
        // being edited.
        m_suggestionDocument = document.id;
        m_storedSuggestions =
            collage::suggest(photos, document, mm(m_marginPx), mm(m_spacingPx), kMaxCollagePhotos);
        // Width of everything laid side by side: two pages for a spread, otherwise one page for
        // each slide. A slide count of 0 counts as 1, so the width used as a divisor does not
        // become zero through it.
        const double width =
            document.pageWidthMm * (document.spread ? 2 : std::max(1, document.slides));
        const double height = document.pageHeightMm;
        for (int i = 0; i < m_storedSuggestions.size(); ++i) {
            // The index put in the map is the position in m_storedSuggestions, and it comes back
            // unchanged as the argument of applySuggestion. The two lists must therefore keep the
            // same order.
            const collage::Suggestion& suggestion = m_storedSuggestions.at(i);
            QVariantList frames;
            for (const QRectF& rect : suggestion.rects)
                frames << frameMap(rect, width, height);
            m_suggestions << QVariantMap{{QStringLiteral("index"), i},
                                         {QStringLiteral("style"), suggestion.style},
                                         {QStringLiteral("crop"), suggestion.crop},
                                         {QStringLiteral("frames"), frames},
                                         {QStringLiteral("aspect"), width / height}};
        }
    }
    emit suggestionsChanged();
}

// Lays the document out from the stored suggestion, in millimetres, and not from the fractions
// handed to the view. The radius, border and colour are those set at the time of applying, while
// the ids are those collected by suggest.
bool SocialController::applySuggestion(int index)
{
    const Album document = editing();
    // Suggestions belong to the document they were made for: another one's
    // frames would carry photographs it never had.
    if (index < 0 || index >= m_storedSuggestions.size() || document.id.isEmpty() ||
        document.id != m_suggestionDocument)
        return fail(QStringLiteral("Choose one of the suggested layouts first."));
    QStringList leftOut;
    int emptied = 0;
    const collage::Suggestion& suggestion = m_storedSuggestions.at(index);
    const Album laid = collage::applied(document, suggestion, m_suggestionIds, mm(m_radiusPx),
                                        mm(m_borderPx), m_borderColor, &leftOut, &emptied);
    // The notices below speak of photographs taken off and of undo, so they are given only once
    // the change is committed.
    if (!commit(laid, QStringLiteral("Collage Layout"))) return false;
    if (const int r = int(leftOut.size()); r > 0) {
        // Photographs that found a frame: the smaller of the two counts. With 4 frames, 6 ids and
        // 2 left out, the message reads 4 of 6.
        const int placed = int(std::min(suggestion.rects.size(), m_suggestionIds.size()));
        fail(QStringLiteral("This layout has room for %1 of the collage's %2 photographs; %3 "
                            "taken off the collage. Undo brings %4 back.")
                 .arg(QString::number(placed), QString::number(placed + r),
                      r == 1 ? QStringLiteral("one was") : QStringLiteral("%1 were").arg(r),
                      r == 1 ? QStringLiteral("it") : QStringLiteral("them")));
    }
    if (emptied > 0) fail(templates::droppedFramesNotice(emptied));
    return true;
}

// Gives the frames of the open collage or carousel the current radius and border without choosing
// a new layout. Albums are refused because this look belongs to the social documents only.
bool SocialController::restyle()
{
    const Album document = editing();
    if (!m_session || document.id.isEmpty() || document.kind == u"album") return false;
    return commit(collage::restyled(document, mm(m_radiusPx), mm(m_borderPx), m_borderColor),
                  QStringLiteral("Frame Style"));
}

} // namespace brevo
