/*
 * Carries out the interface's commands on the spreads and layers of the open document, and picks
 * which layers are selected. A storing command gets the working copy from m_document.edit(), which
 * first ends any typing under way, changes it in place, sets the spread or selection to show next,
 * and calls store() to commit everything as one undo step. Pointers to spreads are taken after
 * edit(), since ending the typing may itself change the document. Selecting stores nothing, and
 * setLayerValue() changes only the working copy, leaving the commit to the inspector. Words looked
 * up in the tables at the top change nothing when they have no row.
 */
#include "albumcontroller.h"

#include "foundation.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <optional>

namespace brevo
{

namespace
{
// New layers step this far right and down, and come back after six.
constexpr double kNewLayerStepMm = 6;
// The step is the number of layers already there modulo this count: five layers give 30 mm, six
// give 0 again.
constexpr int kNewLayerSteps = 6;
// Duplicated layers land this far right and down of their originals.
constexpr double kDuplicateOffsetMm = 8;

struct AlignWord {
    const char* word;
    albumops::Align how;
};
constexpr AlignWord kAlignWords[] = {
    {"left", albumops::Align::Left},       {"centerH", albumops::Align::CenterH},
    {"right", albumops::Align::Right},     {"top", albumops::Align::Top},
    {"centerV", albumops::Align::CenterV}, {"bottom", albumops::Align::Bottom},
};

struct OrderWord {
    const char* word;
    albumops::Order how;
};
constexpr OrderWord kOrderWords[] = {
    {"front", albumops::Order::Front},
    {"back", albumops::Order::Back},
    {"forward", albumops::Order::Forward},
    {"backward", albumops::Order::Backward},
};

// How one inspector property is written into a layer; v is the value read
// as a number, value the value itself.
using LayerSetter = void (*)(AlbumLayer& layer, double v, const QVariant& value);

// One row for each property the inspector can set; setLayerValue() ignores a name that has no row
// here.
struct LayerProperty {
    const char* word;
    // The undo label of a change left uncommitted when the project is saved.
    const char* step;
    // The value must be a finite number: setLayerValue() refuses NaN and infinity for these rows
    // before set runs. The other rows receive v too but ignore it.
    bool numeric;
    bool geometry; // changes the rectangle, so upright layers are kept inside
    LayerSetter set;
};

// The setters bring numbers into range themselves, so callers pass them as entered. Opacity comes
// in percent: 50 is stored as 0.5 and 150 is held to 1.0. Rotation keeps its sign through fmod, so
// 450 becomes 90 and -450 becomes -90. The limits rely on v being finite, because std::max and
// std::clamp would let a NaN through.
const LayerProperty kLayerProperties[] = {
    {"x", "Move", true, true, [](AlbumLayer& l, double v, const QVariant&) { l.rect.moveLeft(v); }},
    {"y", "Move", true, true, [](AlbumLayer& l, double v, const QVariant&) { l.rect.moveTop(v); }},
    {"width", "Resize", true, true,
     [](AlbumLayer& l, double v, const QVariant&) {
         // The left edge stays and the right edge moves; a smaller width than the minimum becomes
         // kMinSideMm.
         l.rect.setWidth(std::max(v, AlbumLayer::kMinSideMm));
     }},
    {"height", "Resize", true, true,
     [](AlbumLayer& l, double v, const QVariant&) {
         l.rect.setHeight(std::max(v, AlbumLayer::kMinSideMm));
     }},
    {"rotation", "Rotate", true, false,
     [](AlbumLayer& l, double v, const QVariant&) { l.rotation = std::fmod(v, 360.0); }},
    {"opacity", "Opacity", true, false,
     [](AlbumLayer& l, double v, const QVariant&) { l.opacity = std::clamp(v / 100, 0.0, 1.0); }},
    {"imageScale", "Scale Photograph", true, false,
     [](AlbumLayer& l, double v, const QVariant&) { l.imageScale = std::clamp(v, 1.0, 10.0); }},
    {"imageOffsetX", "Reposition Photograph", true, false,
     [](AlbumLayer& l, double v, const QVariant&) {
         l.imageOffset.setX(std::clamp(v, -1.0, 1.0));
     }},
    {"imageOffsetY", "Reposition Photograph", true, false,
     [](AlbumLayer& l, double v, const QVariant&) {
         l.imageOffset.setY(std::clamp(v, -1.0, 1.0));
     }},
    {"imageAngle", "Turn Photograph", true, false,
     [](AlbumLayer& l, double v, const QVariant&) { l.imageAngle = std::clamp(v, -45.0, 45.0); }},
    {"cornerRadius", "Corner Radius", true, false,
     [](AlbumLayer& l, double v, const QVariant&) { l.cornerRadius = std::max(v, 0.0); }},
    {"borderWidth", "Border", true, false,
     [](AlbumLayer& l, double v, const QVariant&) { l.borderWidth = std::max(v, 0.0); }},
    {"borderColor", "Border Colour", false, false,
     [](AlbumLayer& l, double, const QVariant& value) { l.borderColor = value.toString(); }},
    {"text", "Edit Text", false, false,
     [](AlbumLayer& l, double, const QVariant& value) { l.text = value.toString(); }},
    {"fontFamily", "Font", false, false,
     [](AlbumLayer& l, double, const QVariant& value) { l.font = value.toString(); }},
    {"fontSize", "Text Size", true, false,
     [](AlbumLayer& l, double v, const QVariant&) { l.fontSize = std::clamp(v, 1.0, 2000.0); }},
    {"color", "Text Colour", false, false,
     [](AlbumLayer& l, double, const QVariant& value) { l.color = value.toString(); }},
    {"align", "Text Alignment", false, false,
     [](AlbumLayer& l, double, const QVariant& value) { l.align = value.toString(); }},
    {"bold", "Bold", false, false,
     [](AlbumLayer& l, double, const QVariant& value) { l.bold = value.toBool(); }},
    {"italic", "Italic", false, false,
     [](AlbumLayer& l, double, const QVariant& value) { l.italic = value.toBool(); }},
    {"shape", "Shape", false, false,
     [](AlbumLayer& l, double, const QVariant& value) {
         // Any word other than "ellipse" is written as "rect", so this setter stores one of two
         // shapes.
         l.shape = value.toString() == QLatin1String("ellipse") ? QStringLiteral("ellipse")
                                                                : QStringLiteral("rect");
     }},
    {"fillColor", "Fill Colour", false, false,
     [](AlbumLayer& l, double, const QVariant& value) { l.fill = value.toString(); }},
};
// The row of a word table whose word is exactly word; null for any other.
template <typename Row, std::size_t N> const Row* rowFor(const Row (&table)[N], const QString& word)
{
    // The match is exact, case included. The result points into the table, which has static
    // storage, so callers may keep it.
    for (const Row& row : table)
        if (word == QLatin1String(row.word)) return &row;
    return nullptr;
}
} // namespace

// Spreads.

void AlbumController::addSpread()
{
    Album& working = m_document.edit();
    // A working copy without an id counts as no album, the same test hasAlbum() makes.
    if (working.id.isEmpty()) return;
    AlbumSpread added = albumops::makeSpread();
    if (const AlbumSpread* current = spread()) added.background = current->background;
    // Right after the current spread, but never past the end: in an album without spreads, 0 + 1
    // is held to 0 and the insert stays in range.
    const int at = std::min(m_currentSpread + 1, spreadCount());
    working.spreads.insert(at, added);
    m_currentSpread = at;
    // The old selection names layers of the spread just left, so it is emptied before store()
    // makes the change known.
    m_selection.clear();
    store(QStringLiteral("Add Spread"));
}

// The copy is complete before the insert begins, which matters because current points into the
// list that the insert may move in memory. The view goes to the copy with nothing selected.
void AlbumController::duplicateSpread()
{
    Album& working = m_document.edit();
    const AlbumSpread* current = spread();
    if (!current) return;
    working.spreads.insert(m_currentSpread + 1, albumops::duplicated(*current));
    ++m_currentSpread;
    m_selection.clear();
    store(QStringLiteral("Duplicate Spread"));
}

void AlbumController::deleteSpread()
{
    Album& working = m_document.edit();
    if (spreadCount() < 2) {
        emit notify(QStringLiteral("An album keeps at least one spread."), true);
        return;
    }
    if (!spread()) return;
    working.spreads.removeAt(m_currentSpread);
    // The index stays and now names the spread that followed. Only deleting the last one steps
    // back: with four spreads and index 3, three remain and the index becomes 2.
    m_currentSpread = std::min(m_currentSpread, spreadCount() - 1);
    m_selection.clear();
    store(QStringLiteral("Delete Spread"));
}

// A step past either end is dropped by the range test in moveSpreadTo(), so spreads do not wrap
// around.
void AlbumController::moveSpread(int delta)
{
    if (!spread() || delta == 0) return;
    moveSpreadTo(m_currentSpread, m_currentSpread + delta);
}

// The target is the index the spread has after the move: from 0 to 2, A B C D becomes B C A D. The
// moved spread becomes the current one, whichever was shown before. The range is tested before
// edit(), so a refused move leaves typing under way alone.
void AlbumController::moveSpreadTo(int from, int to)
{
    if (from < 0 || from == to || from >= spreadCount() || to < 0 || to >= spreadCount()) return;
    m_document.edit().spreads.move(from, to);
    m_currentSpread = to;
    store(QStringLiteral("Move Spread"));
}

// New layers.

AlbumLayer AlbumController::newLayerRect(double widthFraction, double heightFraction) const
{
    const Album& a = album();
    const double w = a.pageWidthMm * widthFraction;
    const double h = a.pageHeightMm * heightFraction;
    const AlbumSpread* current = spread();
    const double k =
        current ? double(current->layers.size() % kNewLayerSteps) * kNewLayerStepMm : 0.0;
    // A carousel's slides lie side by side; the layer goes onto the chosen one.
    const int page = a.spread ? 0 : std::clamp(m_chosenSlide, 0, albumops::pagesAcross(a) - 1);
    // The page's centre less half the size, plus the step. With a page of 200 x 100 mm, fractions
    // 0.6 and 0.5, page 0 and one layer present, x is 100 - 60 + 6 = 46 and y is 50 - 25 + 6 = 31.
    AlbumLayer layer;
    layer.rect =
        QRectF(a.pageWidthMm * (page + 0.5) - w / 2 + k, a.pageHeightMm / 2 - h / 2 + k, w, h);
    return layer;
}

// Only the rectangle of newLayerRect() is used; makeFrame() supplies the rest, the id included.
// The frame is read back from the end of the list to become the whole selection.
void AlbumController::addFrame()
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current) return;
    current->layers.append(albumops::makeFrame(newLayerRect(0.6, 0.5).rect));
    m_selection = {current->layers.last().id};
    store(QStringLiteral("Add Frame"));
}

void AlbumController::addText()
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current) return;
    AlbumLayer text = albumops::makeText(newLayerRect(0.7, 0.12).rect, QStringLiteral("Your text"));
    // An eighth of the page height's number in millimetres, held between 8 and 96: a height of 200
    // gives 25, and from 768 up it stays 96.
    text.fontSize = std::clamp(working.pageHeightMm * 0.125, 8.0, 96.0);
    text.align = QStringLiteral("center");
    current->layers.append(text);
    m_selection = {text.id};
    store(QStringLiteral("Add Text"));
}

void AlbumController::addShape(const QString& shape)
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current) return;
    current->layers.append(albumops::makeShape(newLayerRect(0.4, 0.4).rect, shape));
    m_selection = {current->layers.last().id};
    store(QStringLiteral("Add Shape"));
}

// Selection.

void AlbumController::select(const QString& layerId, bool toggle)
{
    // An id that is not on the current spread leaves the selection as it is.
    const AlbumSpread* current = spread();
    if (!current || current->indexOf(layerId) < 0) return;
    QStringList picked = m_selection;
    if (toggle) {
        // An id that was not there to remove is added last, so the primary layer stays first.
        // Toggling the primary one off hands its role to the next id.
        if (!picked.removeOne(layerId)) picked.append(layerId);
    } else {
        picked = {layerId};
    }
    // A click on what is selected ends the typing too: the canvas has the keyboard.
    aimAt(m_currentSpread, picked, m_chosenSlide);
}

void AlbumController::selectAll()
{
    const AlbumSpread* current = spread();
    if (!current) return;
    QStringList picked;
    for (const AlbumLayer& layer : current->layers)
        picked << layer.id;
    aimAt(m_currentSpread, picked, m_chosenSlide);
}

void AlbumController::selectInRect(double x, double y, double width, double height, bool add)
{
    const AlbumSpread* current = spread();
    if (!current) return;
    // A rectangle drawn up or to the left has negative sides: 100, 100, -40, -30 becomes 60, 70,
    // 40, 30.
    const QRectF area = QRectF(x, y, width, height).normalized();
    QStringList picked = add ? m_selection : QStringList();
    // Overlapping the area is enough, a layer need not lie inside it. A rectangle without area
    // catches nothing, so it empties the selection unless add is set.
    if (area.width() > 0 && area.height() > 0)
        for (const AlbumLayer& layer : current->layers)
            if (layer.rect.intersects(area) && !picked.contains(layer.id)) picked << layer.id;
    setSelection(picked);
}

void AlbumController::clearSelection()
{
    // With nothing selected this returns before aimAt(), which would end the typing.
    if (m_selection.isEmpty()) return;
    aimAt(m_currentSpread, {}, m_chosenSlide);
}

// Deleting, duplicating and arranging the selection.

void AlbumController::deleteSelection()
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current || m_selection.isEmpty()) return;
    current->layers.removeIf(
        [this](const AlbumLayer& layer) { return m_selection.contains(layer.id); });
    // Emptied only now, because the test that removes the layers reads it.
    m_selection.clear();
    store(QStringLiteral("Delete"));
}

void AlbumController::duplicateSelection()
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current || m_selection.isEmpty()) return;
    QStringList copies;
    // The loop runs over a copy of the list, since appending to current->layers while iterating it
    // would invalidate the iterators and visit the new layers as well.
    const QList<AlbumLayer> before = current->layers;
    for (const AlbumLayer& layer : before) {
        if (!m_selection.contains(layer.id)) continue;
        AlbumLayer copy = layer;
        // Selection and lookup go by id, so a copy that kept the original's would be selected and
        // changed together with it.
        copy.id = newId();
        copy.rect.translate(kDuplicateOffsetMm, kDuplicateOffsetMm);
        current->layers.append(copy);
        copies << copy.id;
    }
    // The copies are listed in layer order, so the first of them becomes primary, whichever
    // original was.
    m_selection = copies;
    store(QStringLiteral("Duplicate"));
}

void AlbumController::align(const QString& how)
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current || m_selection.isEmpty()) return;
    const AlignWord* word = rowFor(kAlignWords, how);
    if (!word) return;
    // The pages alone, without the bleed that canvasBounds() adds: two pages of 200 mm make it 400
    // mm wide.
    const QRectF canvas(0, 0, working.pageWidthMm * albumops::pagesAcross(working),
                        working.pageHeightMm);
    albumops::align(current->layers, m_selection, word->how, canvas);
    store(QStringLiteral("Align"));
}

// Any direction other than "vertical" counts as horizontal.
void AlbumController::distribute(const QString& direction)
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current) return;
    albumops::distribute(current->layers, m_selection,
                         direction == QLatin1String("vertical") ? Qt::Vertical : Qt::Horizontal);
    store(QStringLiteral("Distribute"));
}

void AlbumController::order(const QString& how)
{
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (!current || m_selection.isEmpty()) return;
    const OrderWord* word = rowFor(kOrderWords, how);
    // Returning before store() keeps an unknown word from making an undo step.
    if (!word) return;
    albumops::reorder(current->layers, m_selection, word->how);
    store(QStringLiteral("Arrange"));
}

// Also true without a spread or a selection. The test is for exactly 0, which a full turn meets
// when set through setLayerValue(), as fmod turns 360 into 0.
bool AlbumController::selectionIsUpright() const
{
    const AlbumSpread* current = spread();
    if (!current) return true;
    return std::none_of(current->layers.cbegin(), current->layers.cend(),
                        [this](const AlbumLayer& layer) {
                            return layer.rotation != 0 && m_selection.contains(layer.id);
                        });
}

// The origin is the first page's top left corner, so the bleed lies at negative coordinates: two
// pages of 200 x 150 mm with 3 mm bleed give -3, -3, 406, 156.
QRectF AlbumController::canvasBounds() const
{
    const Album& a = album();
    const double b = a.kind == QLatin1String("album") ? a.bleedMm : 0.0;
    return QRectF(-b, -b, albumops::pagesAcross(a) * a.pageWidthMm + 2 * b, a.pageHeightMm + 2 * b);
}

void AlbumController::nudge(double dxMm, double dyMm)
{
    AlbumSpread* current = currentIn(m_document.edit());
    if (!current || m_selection.isEmpty()) return;
    // A non-finite step would carry into every selected rectangle and the saved album.
    if (!std::isfinite(dxMm) || !std::isfinite(dyMm)) return;
    // One offset serves the whole selection, so its layers keep their distances. When they are all
    // upright, their common bounds are tested where the step would put them, and the correction is
    // added to the step before any layer moves. A single turned layer among them leaves the step
    // uncorrected.
    QPointF d(dxMm, dyMm);
    if (selectionIsUpright())
        d += albumops::offsetInside(albumops::boundsOf(current->layers, m_selection).translated(d),
                                    canvasBounds());
    for (AlbumLayer& layer : current->layers)
        if (m_selection.contains(layer.id)) layer.rect.translate(d);
    store(QStringLiteral("Nudge"));
}

// Does not go through edit(), which would end the very typing this value belongs to. The row's
// step label goes along, so that commitPending() can store the change under the name the inspector
// would have used.
void AlbumController::setLayerValue(const QString& name, const QVariant& value)
{
    if (!spread() || m_selection.isEmpty()) return;
    const LayerProperty* property = rowFor(kLayerProperties, name);
    if (!property) return;
    const double v = value.toDouble();
    if (property->numeric && !std::isfinite(v)) return;
    // The setter captures value by reference, so it must not be kept beyond this call. Only
    // geometry rows pass the canvas bounds; the others pass none.
    m_document.type(
        m_currentSpread, m_selection, QString::fromLatin1(property->step), name,
        [property, v, &value](AlbumLayer& layer) { property->set(layer, v, value); },
        property->geometry ? std::optional<QRectF>(canvasBounds()) : std::nullopt);
    // Nothing is stored yet, so the change of the working copy is announced here.
    emit changed();
}

// An invalid colour is refused before edit(), so it neither ends typing nor makes an undo step.
// With everySpread, one undo step covers the change on all the spreads.
void AlbumController::setBackground(const QString& color, bool everySpread)
{
    if (!spread() || !QColor::isValidColor(color)) return;
    Album& working = m_document.edit();
    AlbumSpread* current = currentIn(working);
    if (everySpread) {
        for (AlbumSpread& s : working.spreads)
            s.background = color;
    } else {
        current->background = color;
    }
    store(QStringLiteral("Background"));
}

} // namespace brevo
