/*
 * Proposes arrangements for a set of photographs and puts a chosen one on a document. suggest asks
 * the planner for candidates under each style and lets merged pick from the ranked lists; applied
 * then swaps the first spread's frames for the chosen rectangles, while restyled changes only the
 * look of frames. Rectangles and photographs are paired by index all the way through, so the order
 * of photographs given to suggest must be kept for applied. Documents are taken by const reference
 * and changed as copies.
 */
#include "collage.h"

#include "albumops.h"
#include "planner.h"
#include "templates.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace brevo::collage
{

namespace
{

// Negative and not-a-number lengths count as 0.
double length(double value)
{
    // The test for not-a-number is needed because std::max would hand such a first argument back
    // unchanged.
    return std::isnan(value) ? 0.0 : std::max(value, 0.0);
}

void setLook(AlbumLayer& frame, double radius, double border, const QString& borderColor)
{
    frame.cornerRadius = length(radius);
    frame.borderWidth = length(border);
    frame.borderColor = borderColor;
}

constexpr int kPerStyle = 4;
constexpr quint32 kSeed = 7;

} // namespace

QStringList styleNames()
{
    return {QStringLiteral("Mosaic"),   QStringLiteral("Grid"),       QStringLiteral("Magazine"),
            QStringLiteral("Classic"),  QStringLiteral("Asymmetric"), QStringLiteral("Documentary"),
            QStringLiteral("Editorial")};
}

QList<LayoutStyle> styles(double margin, double spacing, double pageHeightMm)
{
    // Both margins and the spacing become fractions of the page height, the horizontal margin too:
    // 10 mm on a 200 mm page is 0.05. The lower bound of 1 keeps a zero height out of the
    // divisions.
    const double h = std::max(pageHeightMm, 1.0);
    QList<LayoutStyle> list;
    for (const QString& name : styleNames()) {
        LayoutStyle style = layoutstyles::named(name);
        style.marginX = margin / h;
        style.marginY = margin / h;
        style.spacing = spacing / h;
        style.fullBleed = margin <= 0.0001;
        list.append(style);
    }
    return list;
}

QString fingerprint(const QList<QRectF>& rects)
{
    QString text;
    // Values snap to a grid, so 10.0 and 10.2 both give 20, while 10.2 and 10.3 give 20 and 21.
    // The order of the rectangles counts as well.
    const auto half = [](double v) { return QString::number(std::llround(v * 2)); };
    for (const QRectF& r : rects)
        text += QStringLiteral("%1,%2,%3,%4;")
                    .arg(half(r.x()), half(r.y()), half(r.width()), half(r.height()));
    return text;
}

QList<Suggestion> merged(const QList<QList<Suggestion>>& perStyle, int count)
{
    QList<Suggestion> out;
    if (count <= 0) return out;
    qsizetype ranks = 0;
    for (const QList<Suggestion>& list : perStyle)
        ranks = std::max(ranks, list.size());
    QSet<QString> seen;
    // With lists [a1, a2] and [b1, b2], where b1 looks like a1, the result is a1, a2, b2: a
    // duplicate costs its style that turn, and nothing is moved up to replace it.
    for (qsizetype rank = 0; rank < ranks; ++rank) {
        for (const QList<Suggestion>& list : perStyle) {
            if (rank >= list.size()) continue;
            const QString print = fingerprint(list[rank].rects);
            if (seen.contains(print)) continue;
            seen.insert(print);
            out.append(list[rank]);
            if (out.size() == count) return out;
        }
    }
    return out;
}

QList<Suggestion> suggest(const QList<LayoutPhoto>& photos, const Album& document, double margin,
                          double spacing, int count)
{
    if (photos.isEmpty() || photos.size() > 12 || document.spreads.isEmpty()) return {};
    Album reference = document;
    // Candidates are asked for a single page of one slide, whatever the document has; only this
    // copy is changed.
    reference.spread = false;
    reference.slides = 1;

    QList<QList<Suggestion>> perStyle;
    for (const LayoutStyle& style : styles(margin, spacing, reference.pageHeightMm)) {
        QList<Suggestion> list;
        // The empty history and the fixed seed mean that nothing passed in here varies between two
        // identical requests.
        for (const SpreadCandidate& c :
             planner::candidates(photos, reference, style, PlanHistory(), kSeed, kPerStyle)) {
            // A candidate with more or fewer rectangles could not be paired with the photographs
            // by index.
            if (c.rects.size() != photos.size()) continue;
            list.append({style.name, c.key, c.rects, c.meanCrop, c.score});
        }
        perStyle.append(list);
    }
    return merged(perStyle, count);
}

Album applied(const Album& document, const Suggestion& suggestion, const QStringList& photos,
              double radius, double border, const QString& borderColor, QStringList* leftOut,
              int* droppedFrames)
{
    // Cleared before the early return, so a caller never reads results left from an earlier call.
    if (leftOut) leftOut->clear();
    if (droppedFrames) *droppedFrames = 0;
    Album out = document;
    if (out.spreads.isEmpty()) return out;
    AlbumSpread& spread = out.spreads[0];
    // Kept because spread.layers is overwritten below, while the old looks and the left-out
    // photographs are still read from here.
    const QList<AlbumLayer> before = spread.layers;
    // The canvas's frames make way for the suggestion's; a photograph already
    // on it keeps its frame's look and place in the stack, texts and shapes
    // theirs; a frame left empty stands for one of the canvas's empty frames.
    QList<bool> replaced;
    QList<int> empties;
    for (int j = 0; j < before.size(); ++j) {
        const AlbumLayer& layer = before.at(j);
        replaced.append(layer.kind == AlbumLayer::Frame);
        if (layer.kind == AlbumLayer::Frame && layer.asset.isEmpty()) empties.append(j);
    }
    QList<AlbumLayer> laid;
    for (qsizetype i = 0; i < suggestion.rects.size(); ++i) {
        AlbumLayer frame = albumops::makeFrame(suggestion.rects[i]);
        if (i < photos.size()) frame.asset = photos[i];
        // The given look goes on first; carryLook may then replace it on frames that have a
        // predecessor on the canvas.
        setLook(frame, radius, border, borderColor);
        laid.append(frame);
    }
    // from[k] is the index in before of the layer that new frame k continues, or negative when
    // there is none.
    QList<int> from = templates::byPhoto(before, laid, replaced);
    qsizetype emptyUsed = 0;
    for (int k = 0; k < laid.size(); ++k) {
        // Each empty canvas frame is handed out once, in stack order. With three of them and a
        // suggestion of three frames for one photograph, two are used and droppedFrames becomes 1.
        if (laid.at(k).asset.isEmpty() && emptyUsed < empties.size())
            from[k] = empties.at(emptyUsed++);
        if (from.at(k) >= 0) templates::carryLook(laid[k], before.at(from.at(k)));
    }
    spread.layers = templates::restacked(before, replaced, laid, from);

    if (leftOut) {
        // First the photographs whose old frame no new frame continues.
        for (int j = 0; j < before.size(); ++j)
            if (replaced.at(j) && !from.contains(j) && !before.at(j).asset.isEmpty())
                leftOut->append(before.at(j).asset);
        // Then the photographs past the last rectangle. Those that had a frame on the canvas are
        // skipped, as the loop above deals with them, and so are repeats.
        for (qsizetype i = suggestion.rects.size(); i < photos.size(); ++i)
            if (!leftOut->contains(photos.at(i)) &&
                std::none_of(before.cbegin(), before.cend(), [&](const AlbumLayer& l) {
                    return l.kind == AlbumLayer::Frame && l.asset == photos.at(i);
                }))
                leftOut->append(photos.at(i));
    }
    if (droppedFrames) *droppedFrames = int(empties.size() - emptyUsed);
    return out;
}

// The values pass through setLook, so a negative radius or border ends as 0 here too.
Album restyled(const Album& document, double radius, double border, const QString& borderColor)
{
    Album out = document;
    for (AlbumSpread& spread : out.spreads)
        for (AlbumLayer& layer : spread.layers)
            if (layer.kind == AlbumLayer::Frame) setLook(layer, radius, border, borderColor);
    return out;
}

} // namespace brevo::collage
