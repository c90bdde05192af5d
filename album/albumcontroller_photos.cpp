/*
 * Places, swaps and removes photographs in the frames of the current spread. The edits take the
 * working album from m_document.edit(), change its layers and hand the result to store with a
 * label; when a precondition fails they return before storing. placePhoto falls back on dropPhoto
 * when no frame is selected to receive the photograph. Positions and sizes are in millimetres.
 */
#include "albumcontroller.h"

#include "photolistmodel.h"
#include "projectsession.h"

namespace brevo
{

namespace
{
// A photograph of unknown size is given a frame of the common 3:2 shape.
constexpr double kDefaultAspect = 1.5;
} // namespace

// Scale and offset were chosen for the previous photograph, so they go back to their starting
// values with the new one. Storing is left to the caller.
void AlbumController::putPhoto(AlbumLayer& frame, const QString& assetId)
{
    frame.asset = assetId;
    frame.imageScale = 1;
    frame.imageOffset = QPointF(0, 0);
}

bool AlbumController::inProject(const QString& assetId) const
{
    // The -1 default matters: a plain lookup would give 0 for an unknown id, which would pass as a
    // valid position.
    return m_project && m_project->index().value(assetId, -1) >= 0;
}

// Makes the same test as dropPhoto, so it tells beforehand whether a drop here fills an existing
// frame or adds a new one.
bool AlbumController::frameAt(double xMm, double yMm) const
{
    const AlbumSpread* current = spread();
    if (!current) return false;
    const int hit = albumops::hitTest(current->layers, QPointF(xMm, yMm));
    return hit >= 0 && current->layers.at(hit).kind == AlbumLayer::Frame;
}

void AlbumController::dropPhoto(const QString& assetId, double xMm, double yMm)
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current || !inProject(assetId)) return;
    const int hit = albumops::hitTest(current->layers, QPointF(xMm, yMm));
    // A hit on another kind of layer, such as text, counts as a miss and goes on to make a new
    // frame.
    if (hit >= 0 && current->layers.at(hit).kind == AlbumLayer::Frame) {
        putPhoto(current->layers[hit], assetId);
        m_selection = {current->layers.at(hit).id};
        store(QStringLiteral("Place Photograph"));
        return;
    }

    // Half a page high, unless that would be wider than 90 % of a page.
    const QSize size = developedSize(assetId);
    // The cast prevents integer division, which would turn a 4:3 photograph into a square.
    const double a = size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height()
                                                           : kDefaultAspect;
    // On a 300 x 200 page an aspect of 1.5 gives a frame of 150 x 100. On a 200 x 300 page an
    // aspect of 3 would need a width of 450, over the limit of 180, so the frame becomes 180 x 60.
    const double w = working.pageWidthMm;
    const double h = working.pageHeightMm;
    // A side below the floor of every layer grows to it here, so the frame
    // stays centred on the drop.
    const QSizeF box =
        (a * 0.5 * h > 0.9 * w ? QSizeF(0.9 * w, 0.9 * w / a) : QSizeF(a * 0.5 * h, 0.5 * h))
            .expandedTo(QSizeF(AlbumLayer::kMinSideMm, AlbumLayer::kMinSideMm));
    const QRectF rect(xMm - box.width() / 2, yMm - box.height() / 2, box.width(), box.height());
    AlbumLayer frame = albumops::makeFrame(albumops::keptInside(rect, canvasBounds()));
    putPhoto(frame, assetId);
    current->layers.append(frame);
    m_selection = {frame.id};
    store(QStringLiteral("Place Photograph"));
}

void AlbumController::placePhoto(const QString& assetId)
{
    Album& working = m_document.edit();
    if (!spread() || !inProject(assetId)) return;
    if (AlbumLayer* target = primaryIn(working); target && target->kind == AlbumLayer::Frame) {
        putPhoto(*target, assetId);
        store(QStringLiteral("Place Photograph"));
        return;
    }
    // This is the centre of one page, so on a canvas two pages wide it lies in the middle of the
    // first. dropPhoto still fills a frame it finds there.
    dropPhoto(assetId, working.pageWidthMm / 2, working.pageHeightMm / 2);
}

QStringList AlbumController::photosToDrag(const QString& assetId) const
{
    if (!m_project || !m_photos) return {assetId};
    const QSet<QString>& selected = m_photos->selectedIds();
    // Dragging a photograph outside the selection takes that one alone and ignores the selection.
    if (selected.size() < 2 || !selected.contains(assetId)) return {assetId};
    QStringList ids;
    // Walking the project's assets gives the ids in project order, since a QSet has no order of
    // its own.
    for (const PhotoAsset& photo : m_project->assets())
        if (selected.contains(photo.id)) ids << photo.id;
    return ids;
}

int AlbumController::fillEmptyFrames()
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current || !m_project || !m_photos) return 0;
    const QSet<QString>& selected = m_photos->selectedIds();
    QStringList candidates;
    for (const PhotoAsset& photo : m_project->assets())
        if (selected.contains(photo.id)) candidates << photo.id;
    int filled = 0;
    for (AlbumLayer& layer : current->layers) {
        // Must come before candidates.at, which needs a valid index. With three photographs and
        // two empty frames, two are placed and the third is left over.
        if (filled == candidates.size()) break;
        if (layer.kind != AlbumLayer::Frame || !layer.asset.isEmpty()) continue;
        layer.asset = candidates.at(filled++);
    }
    if (filled > 0) store(QStringLiteral("Fill Frames"));
    return filled;
}

void AlbumController::swapPhotos(const QString& frameA, const QString& frameB)
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current || frameA == frameB) return;
    const int a = current->indexOf(frameA);
    const int b = current->indexOf(frameB);
    if (a < 0 || b < 0) return;
    AlbumLayer& first = current->layers[a];
    AlbumLayer& second = current->layers[b];
    if (first.kind != AlbumLayer::Frame || second.kind != AlbumLayer::Frame) return;
    // Copied because the first putPhoto overwrites it. If one frame is empty, the swap simply
    // moves the photograph across.
    const QString moved = first.asset;
    putPhoto(first, second.asset);
    putPhoto(second, moved);
    // The selection follows the photograph that came from frameA.
    m_selection = {frameB};
    store(QStringLiteral("Swap Photographs"));
}

void AlbumController::clearPhoto()
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current) return;
    // Only the asset is cleared: the frame stays on the spread, where fillEmptyFrames can use it
    // again.
    for (AlbumLayer& layer : current->layers)
        if (layer.kind == AlbumLayer::Frame && m_selection.contains(layer.id)) layer.asset.clear();
    store(QStringLiteral("Remove Photograph"));
}

} // namespace brevo
