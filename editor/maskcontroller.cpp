// Masks: the local adjustments of the current photograph, how the chosen one
// is tinted on the picture, and the masks made from people and the subject.
#include "maskcontroller.h"

#include "editorcontroller.h"

#include "geometry.h"
#include "inrange.h"
#include "people.h"
#include "recipelimits.h"
#include "subject.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>

namespace brevo
{

namespace
{
// These limits are checked before anything is appended. A full list of masks or parts raises one
// of the notices below, except in paintMask, which just drops the stroke.
constexpr qsizetype kMaxMasks = 16;
constexpr qsizetype kMaxParts = 12;
constexpr qsizetype kMaxBrushStrokes = 256;
// The recipe reader keeps this much of a mask's name.
constexpr qsizetype kMaxMaskName = 80;

const QString kFullOfMasks = QStringLiteral("That is as many masks as one photograph can hold.");
const QString kFullOfParts = QStringLiteral("That is as many parts as one mask can hold.");
const QString kNoObject = QStringLiteral("No object was found there.");

// The %1 in maskName is replaced by a number in addMask; partName is used as it stands, since
// parts are not numbered.
struct KindName {
    const char* kind;
    const char* maskName; // with the number of masks of the kind
    const char* partName;
};
// The kinds that addMask accepts. "raster" is not among them, because such a layer needs an area
// made from people or from the subject.
constexpr KindName kDrawnKinds[] = {
    {"brush", "Brush %1", "Brush"},
    {"linear", "Linear Gradient %1", "Linear gradient"},
    {"radial", "Radial Gradient %1", "Radial gradient"},
    {"color", "Color Range %1", "Color range"},
    {"luma", "Luminance Range %1", "Luminance range"},
};

struct PartLabel {
    const char* key;
    const char* label;
};
constexpr PartLabel kPartLabels[] = {
    {"person", "Entire person"}, {"facialSkin", "Facial skin"}, {"eyebrows", "Eyebrows"},
    {"eyeWhites", "Eye whites"}, {"iris", "Iris and pupil"},    {"lips", "Lips"},
    {"teeth", "Teeth"},
};

// Null means that the kind is not in the table. addMask then gives up, while addMaskPart goes on
// to try the subject, the background and an object.
const KindName* drawnKind(const QString& kind)
{
    for (const KindName& row : kDrawnKinds)
        if (kind == QLatin1String(row.kind)) return &row;
    return nullptr;
}

QString partLabel(const QString& key)
{
    for (const PartLabel& row : kPartLabels)
        if (key == QLatin1String(row.key)) return QString::fromLatin1(row.label);
    // A key without a label is shown as it is, so a mask's name never loses a part.
    return key;
}

// The interface's point list without the entries that are not pairs of finite numbers.
QList<QPointF> finitePairs(const QVariantList& points)
{
    QList<QPointF> pairs;
    for (const QVariant& entry : points) {
        const QVariantList pair = entry.toList();
        if (pair.size() != 2) continue;
        bool okX = false, okY = false;
        const double x = pair[0].toDouble(&okX), y = pair[1].toDouble(&okY);
        if (okX && okY && allFinite({x, y})) pairs.append(QPointF(x, y));
    }
    return pairs;
}

// A moving mean over w points on each side; the path keeps its ends.
QList<QPointF> smoothed(const QList<QPointF>& points, double smoothing)
{
    // The strength from 0 to 1 becomes 0 to 8 neighbours on each side, rounded: 0.5 gives 4, and
    // 0.05 gives 0, which leaves the path unchanged.
    const int w = int(std::floor(std::clamp(smoothing, 0.0, 1.0) * 8 + 0.5));
    const qsizetype n = points.size();
    if (w < 1 || n < 3) return points;
    QList<QPointF> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // Near the ends the window gets shorter and the divisor with it. With w = 2, point 1 of a
        // long path is the mean of points 0 to 3, divided by 4.
        const qsizetype from = std::max<qsizetype>(0, i - w);
        const qsizetype to = std::min<qsizetype>(n - 1, i + w);
        QPointF sum;
        for (qsizetype j = from; j <= to; ++j)
            sum += points[j];
        out.append(sum / double(to - from + 1));
    }
    // The mean pulls the ends inwards, so the stroke would start and stop short of where the
    // pointer did.
    out.first() = points.first();
    out.last() = points.last();
    return out;
}

// The layer that the mask's controls edit: the last part, or the mask itself while it has no
// parts. The reference points into the recipe's list, so it must not be kept across a change of
// that list.
MaskLayer& currentLayer(MaskLayer& mask)
{
    return mask.parts.isEmpty() ? mask : mask.parts.last();
}

const MaskLayer& currentLayer(const MaskLayer& mask)
{
    return mask.parts.isEmpty() ? mask : mask.parts.last();
}

// Reads back what peopleDescription wrote. {"k":["lips"],"p":[0]} gives person 0 with the part
// "lips". Unknown part keys are dropped, and text that is no JSON object or names no known part
// gives an invalid variant, as for a mask not made from people.
QVariant peopleEntry(const QString& description)
{
    const QJsonDocument document = QJsonDocument::fromJson(description.toUtf8());
    if (!document.isObject()) return {};
    QVariantList persons;
    for (const QJsonValue& person : document.object().value(QStringLiteral("p")).toArray())
        persons.append(person.toInt());
    QStringList parts;
    for (const QJsonValue& key : document.object().value(QStringLiteral("k")).toArray())
        if (people::isPartKey(key.toString())) parts.append(key.toString());
    if (parts.isEmpty()) return {};
    return QVariantMap{{QStringLiteral("persons"), persons}, {QStringLiteral("parts"), parts}};
}

// The values the interface shows for the layer being edited. The sampled colour goes out as text,
// so 1, 0, 0 becomes "#ff0000".
QVariantMap layerTarget(const MaskLayer& layer)
{
    return {
        {QStringLiteral("kind"), layer.kind},
        {QStringLiteral("soften"), layer.soften},
        {QStringLiteral("edge"), layer.edge},
        {QStringLiteral("lumaLow"), layer.lumaLow},
        {QStringLiteral("lumaHigh"), layer.lumaHigh},
        {QStringLiteral("lumaSmooth"), layer.lumaSmooth},
        {QStringLiteral("sample"),
         QColor::fromRgbF(float(layer.color[0]), float(layer.color[1]), float(layer.color[2]))
             .name()},
        {QStringLiteral("colorRange"), layer.colorRange},
    };
}

// The people mask's name: who, then the parts unless the whole person alone.
QString peopleMaskName(const QList<int>& persons, const QStringList& parts)
{
    // Persons are counted from 0 in the recipe and from 1 in the name: person 0 with the part
    // "lips" is called "Person 1 · Lips". An empty list stands for everybody.
    QString who = persons.isEmpty()     ? QStringLiteral("All people")
                  : persons.size() == 1 ? QStringLiteral("Person %1").arg(persons.first() + 1)
                                        : QStringLiteral("People");
    if (parts == QStringList{QStringLiteral("person")}) return who;
    QStringList labels;
    for (const QString& key : parts)
        labels.append(partLabel(key));
    return who + QStringLiteral(" · ") + labels.join(QStringLiteral(", "));
}

// The choice behind a people mask as compact text, such as {"k":["lips"],"p":[0,2]}. It is stored
// with the mask so that peopleEntry can show the choice again.
QString peopleDescription(const QList<int>& persons, const QStringList& parts)
{
    QJsonArray p;
    for (int person : persons)
        p.append(person);
    // QJsonObject orders its keys, which gives "k" before "p".
    const QJsonObject description{{QStringLiteral("k"), QJsonArray::fromStringList(parts)},
                                  {QStringLiteral("p"), p}};
    return QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
}
// The subject's matte, or with a point the first object lit there; null when
// no object is.
QImage subjectArea(const subject::Result& result, const std::optional<QPointF>& point)
{
    if (!point) return result.mask;
    // The point must already be in source coordinates; the callers convert it with toSource.
    const int index = EditorController::objectIndexAt(result, *point);
    return index < 0 ? QImage() : result.instances.at(index);
}

// Background wins over the point, so a background selection has the same name whether or not a
// spot was given.
QString subjectLayerName(bool background, bool atPoint)
{
    return background ? QStringLiteral("Background")
           : atPoint  ? QStringLiteral("Object")
                      : QStringLiteral("Subject");
}
} // namespace

// ---- Display state

MaskController::MaskController(EditorController& editor) : m_editor(editor)
{
    // The masks are part of the working recipe, so any change of the settings may have changed
    // them, an edit made outside this class included.
    connect(&editor, &EditorController::settingsChanged, this, &MaskController::masksChanged);
}

// The live list in the working recipe, not a copy. Writing to it tells nobody, so a change has to
// be followed by maskChanged or liveChanged.
QList<MaskLayer>& MaskController::layers()
{
    return m_editor.m_workingSettings.masks;
}

// A snapshot built anew on each call. "kind" is that of the mask itself, whereas "editKind" and
// "target" describe its current layer, which is the one setMaskTarget changes.
QVariantList MaskController::masks() const
{
    QVariantList list;
    const QList<MaskLayer>& layers = m_editor.workingSettings().masks;
    for (qsizetype i = 0; i < layers.size(); ++i) {
        const MaskLayer& mask = layers[i];
        QVariantMap adjust;
        for (auto it = mask.adjust.cbegin(); it != mask.adjust.cend(); ++it)
            adjust.insert(it.key(), it.value());
        QVariantList parts;
        for (const MaskLayer& part : mask.parts)
            parts.append(
                QVariantMap{{QStringLiteral("name"), part.name}, {QStringLiteral("op"), part.op}});
        list.append(QVariantMap{
            {QStringLiteral("index"), int(i)},
            {QStringLiteral("name"), mask.name},
            {QStringLiteral("kind"), mask.kind},
            {QStringLiteral("invert"), mask.invert},
            {QStringLiteral("amount"), mask.amount},
            {QStringLiteral("adjust"), adjust},
            {QStringLiteral("strokes"), int(mask.strokes.size())},
            {QStringLiteral("parts"), parts},
            {QStringLiteral("editKind"), currentLayer(mask).kind},
            {QStringLiteral("target"), layerTarget(currentLayer(mask))},
            {QStringLiteral("people"), peopleEntry(mask.people)},
        });
    }
    return list;
}

void MaskController::showTint()
{
    if (!m_tintHidden) return;
    m_tintHidden = false;
    emit activeMaskChanged();
}

// Takes the tint away while a slider is moved, so that the effect can be judged in true colours.
// It runs before maskChanged, so the render asked for there already leaves the tint out. showTint
// brings it back on the next edit of the shape.
void MaskController::hideTintForAdjusting()
{
    if (!m_autoHideTint || m_editor.tool() != QLatin1String("mask") || m_activeMask < 0 ||
        m_tintHidden)
        return;
    m_tintHidden = true;
    emit activeMaskChanged();
}

// Expects the editor's tool to be the new one already, as setTool sees to. Leaving the mask tool
// throws away the masks that were added but never given anything to do.
void MaskController::toolSwitched()
{
    m_maskPeek = false;
    showTint();
    if (m_editor.tool() != QLatin1String("mask")) dropPendingMasks();
}

// The index of the mask to tint, or -1 for none. Peeking brings back a tint that was hidden for
// adjusting, but not one the user switched off through m_showMask.
int MaskController::tintedMask() const
{
    const bool tintShown = !m_tintHidden || m_maskPeek;
    if (m_showMask && tintShown && m_editor.tool() == QLatin1String("mask") && !m_editor.cropMode())
        return m_activeMask;
    return -1;
}

void MaskController::setActiveMask(int index)
{
    // An index past the end, for example after masks were removed, means that no mask is chosen.
    if (index >= layers().size()) index = -1;
    if (index == m_activeMask) return;
    // A newly chosen mask shows its tint even if the previous one had it hidden, so that its area
    // can be seen.
    m_tintHidden = false;
    m_activeMask = index;
    emit activeMaskChanged();
    m_editor.requestRender();
}

void MaskController::setShowMask(bool on)
{
    if (on == m_showMask) {
        // Switching on what is already on still has an effect while the tint is hidden for
        // adjusting: it brings the tint back.
        if (!on || !m_tintHidden) return;
        m_tintHidden = false;
    } else {
        m_showMask = on;
        if (on) m_tintHidden = false;
    }
    emit activeMaskChanged();
    m_editor.requestRender();
}

void MaskController::toggleMaskOverlay()
{
    // With the tint hidden, the user sees no overlay, so the toggle has to show it. Simply
    // flipping m_showMask would switch off something already out of sight.
    if (m_tintHidden) {
        m_showMask = true;
        m_tintHidden = false;
    } else {
        m_showMask = !m_showMask;
    }
    emit activeMaskChanged();
    m_editor.requestRender();
}

void MaskController::peekMask(bool on)
{
    m_maskPeek = on;
    // With the tint not hidden, peeking changes nothing in the picture, so the flag is stored
    // without a render.
    if (!m_tintHidden) return;
    emit activeMaskChanged();
    m_editor.requestRender();
}

void MaskController::setAutoHideTint(bool on)
{
    if (on == m_autoHideTint) return;
    m_autoHideTint = on;
    // With the option off nothing may stay hidden on its account, so a tint it took away returns
    // at once.
    if (!on) m_tintHidden = false;
    emit activeMaskChanged();
    m_editor.requestRender();
}

void MaskController::setOverlayMode(const QString& mode)
{
    // Any unknown mode falls back to "color", so m_overlayMode holds one of three values once it
    // has been set here.
    const QString kept = mode == QLatin1String("onBlack") || mode == QLatin1String("onWhite")
                             ? mode
                             : QStringLiteral("color");
    if (kept == m_overlayMode) return;
    m_overlayMode = kept;
    emit activeMaskChanged();
    m_editor.requestRender();
}

// ---- Shared steps

bool MaskController::activeMaskValid() const
{
    return m_activeMask >= 0 && m_activeMask < m_editor.workingSettings().masks.size();
}

// Searches from the newest part to the oldest and then the mask itself. In a linear mask with a
// radial part, "linear" finds the mask and "radial" the part. Null means no layer of that kind.
// activeMaskValid must hold, since the index is used unchecked.
MaskLayer* MaskController::activeLayerOfKind(const QString& kind)
{
    if (!activeMaskValid()) return nullptr;
    MaskLayer& mask = layers()[m_activeMask];
    for (qsizetype i = mask.parts.size() - 1; i >= 0; --i)
        if (mask.parts[i].kind == kind) return &mask.parts[i];
    return mask.kind == kind ? &mask : nullptr;
}

// The index is checked here and not just by the caller, because the subject search may call back
// after masks have been deleted. False means that nothing was added.
bool MaskController::appendMaskPart(int mask, const MaskLayer& part)
{
    if (mask < 0 || mask >= layers().size()) return false;
    QList<MaskLayer>& parts = layers()[mask].parts;
    if (parts.size() >= kMaxParts) {
        emit m_editor.notify(kFullOfParts, true);
        return false;
    }
    parts.append(part);
    return true;
}

// Appends a mask made from an area, chooses it and switches to the mask tool. On true the caller
// still has to emit activeMaskChanged and call maskChanged.
bool MaskController::appendRasterMask(MaskLayer layer, const QImage& area)
{
    if (layers().size() >= kMaxMasks) {
        emit m_editor.notify(kFullOfMasks, true);
        return false;
    }
    layer.kind = QStringLiteral("raster");
    layer.raster = EditorController::storedMask(area);
    layers().append(layer);
    m_activeMask = int(layers().size() - 1);
    // The tool is set directly and not through setTool, so toolSwitched does not run and no render
    // is requested here; the caller's maskChanged follows with the live update.
    if (m_editor.m_tool != QLatin1String("mask")) {
        m_editor.m_tool = QStringLiteral("mask");
        emit m_editor.toolChanged();
    }
    return true;
}

// An empty label updates the picture without committing, for changes that arrive many times during
// a drag. A label commits the change under that name.
void MaskController::maskChanged(const QString& label)
{
    m_editor.liveChanged(false);
    if (!label.isEmpty()) m_editor.commit(label);
}

// ---- Masks and their shapes

MaskLayer MaskController::drawnLayer(const QString& kind) const
{
    // Positions are chosen in the shown picture and stored in source coordinates, so the shape
    // stays on the same spot of the photograph when the crop changes. Kinds without a branch here
    // keep the layer's defaults.
    MaskLayer layer;
    layer.kind = kind;
    if (kind == QLatin1String("linear")) {
        // Down the middle of the shown picture, from 20 % to 60 % of its height.
        layer.start = m_editor.toSource(QPointF(0.5, 0.2));
        layer.end = m_editor.toSource(QPointF(0.5, 0.6));
    } else if (kind == QLatin1String("radial")) {
        layer.centre = m_editor.toSource(QPointF(0.5, 0.5));
    } else if (kind == QLatin1String("luma")) {
        // The brightest tones.
        layer.lumaLow = 0.6;
    }
    return layer;
}

int MaskController::addMask(const QString& kind)
{
    showTint();
    if (!m_editor.hasPhoto() || m_editor.cropMode()) return -1;
    QList<MaskLayer>& masks = layers();
    if (masks.size() >= kMaxMasks) {
        emit m_editor.notify(kFullOfMasks, true);
        return -1;
    }
    // An unknown kind is refused before the list changes.
    const KindName* row = drawnKind(kind);
    if (!row) return -1;

    MaskLayer layer = drawnLayer(kind);
    // The number is that of the masks of this kind plus one: with two brush masks present, the
    // next is "Brush 3". Masks of other kinds and parts inside masks do not count.
    const auto sameKind = std::count_if(masks.cbegin(), masks.cend(),
                                        [&](const MaskLayer& m) { return m.kind == kind; });
    layer.name = QString::fromLatin1(row->maskName).arg(sameKind + 1);
    masks.append(layer);
    // Pending masks are known by their number alone and are taken to be the last ones in the list,
    // which is why new masks go to the end.
    ++m_pendingMasks;
    m_activeMask = int(masks.size() - 1);
    emit activeMaskChanged();
    // Shown at once, stored by the first change that gives it something to hold.
    maskChanged({});
    return m_activeMask;
}

// A copy of the recipe without the masks still waiting for content: with five masks and two
// pending, the first three remain. The lower bound of 0 covers a list that has become shorter than
// the pending count.
DevelopSettings MaskController::withoutPendingMasks() const
{
    DevelopSettings recipe = m_editor.workingSettings();
    recipe.masks.resize(std::max<qsizetype>(0, recipe.masks.size() - m_pendingMasks));
    return recipe;
}

void MaskController::dropPendingMasks()
{
    if (m_pendingMasks == 0) return;
    QList<MaskLayer>& masks = layers();
    const qsizetype kept = std::max<qsizetype>(0, masks.size() - m_pendingMasks);
    // Cleared before liveChanged runs, so that nothing called from there takes off the same number
    // of masks again.
    m_pendingMasks = 0;
    if (kept == masks.size()) return;
    masks.resize(kept);
    // The choice is given up only if it pointed at a dropped mask; an index below kept still means
    // the same mask.
    if (m_activeMask >= kept) {
        m_activeMask = -1;
        emit activeMaskChanged();
    }
    m_editor.liveChanged(false);
}

// Stores one brush stroke in the chosen mask. The path is cleaned, smoothed and thinned in
// coordinates of the shown picture, and only the points that are kept are converted to the source.
// The stroke is committed at once, so one call makes one step.
void MaskController::paintMask(const QVariantList& points, double radius, double feather,
                               bool erase, double flow, double density, bool autoMask,
                               double smoothing)
{
    showTint();
    if (!activeMaskValid() || !m_editor.sourceBuffer() || m_editor.cropMode() || points.isEmpty())
        return;
    if (!allFinite({radius, feather, flow, density, smoothing})) return;
    // Smoothing reads neighbours, so entries that are no point go first.
    const QList<QPointF> path = smoothed(finitePairs(points), smoothing);
    if (path.isEmpty()) return;

    MaskStroke stroke;
    // The radius arrives relative to the shown crop but is stored relative to the source. With a
    // span of 0.5, a radius of 0.1 is kept as 0.05, so the brush covers the same spot at any crop.
    const double span = geometry::croppedSpanOfSource(
        QSize(m_editor.sourceBuffer()->width, m_editor.sourceBuffer()->height),
        m_editor.workingSettings().crop);
    stroke.radius = std::clamp(radius * span, 0.002, 0.3);
    stroke.feather = std::clamp(feather, 0.0, 1.0);
    stroke.flow = std::clamp(flow, 0.02, 1.0);
    stroke.density = std::clamp(density, 0.02, 1.0);
    stroke.erase = erase;
    stroke.autoMask = autoMask;
    QPointF last(-9, -9);
    for (const QPointF& point : path) {
        // Points closer than a fifth of the radius to the last one are left out, as they add next
        // to nothing to the stroke: with a radius of 0.1, that is less than 0.02. Both values are
        // in the shown picture, hence the unconverted radius.
        if (!stroke.points.isEmpty() &&
            std::hypot(point.x() - last.x(), point.y() - last.y()) < 0.2 * radius)
            continue;
        last = point;
        // A path over the limit keeps its beginning, and further points are dropped.
        if (stroke.points.size() < recipe::kMaxPathPoints)
            stroke.points.append(m_editor.toSource(point));
    }

    MaskLayer& mask = layers()[m_activeMask];
    MaskLayer* layer = nullptr;
    // A stroke joins the mask itself only if that is a brush without parts, and otherwise the last
    // part if that is a brush and not inverted. Anything else gets a new brush part: the first
    // stroke on a radial mask adds one, and the next strokes join it.
    if (mask.kind == QLatin1String("brush") && mask.parts.isEmpty()) {
        layer = &mask;
    } else if (!mask.parts.isEmpty() && mask.parts.last().kind == QLatin1String("brush") &&
               !mask.parts.last().invert) {
        layer = &mask.parts.last();
    } else if (mask.parts.size() >= kMaxParts) {
        return;
    }
    // A layer that is full takes no more strokes, and no new part is opened for them.
    if (layer && layer->strokes.size() >= kMaxBrushStrokes) return;
    if (!layer) {
        MaskLayer part;
        part.name = QStringLiteral("Brush");
        mask.parts.append(part);
        // Taken after the append, because the list holds its own copy of the part and the stroke
        // must go into that one.
        layer = &mask.parts.last();
    }
    layer->strokes.append(stroke);
    maskChanged(erase ? QStringLiteral("Erase Mask") : QStringLiteral("Paint Mask"));
}

// Called while the gradient's handles are dragged or set, so it updates without a commit; the
// caller commits. Without a linear layer in the chosen mask nothing happens.
void MaskController::setMaskLine(double x0, double y0, double x1, double y1)
{
    showTint();
    if (!allFinite({x0, y0, x1, y1}) || !activeMaskValid() || m_editor.cropMode()) return;
    MaskLayer* layer = activeLayerOfKind(QStringLiteral("linear"));
    if (!layer) return;
    layer->start = m_editor.toSource(QPointF(x0, y0));
    layer->end = m_editor.toSource(QPointF(x1, y1));
    maskChanged({});
}

void MaskController::setMaskEllipse(double cx, double cy, double rx, double ry, double feather)
{
    showTint();
    if (!allFinite({cx, cy, rx, ry, feather}) || !activeMaskValid() || !m_editor.sourceBuffer() ||
        m_editor.cropMode())
        return;
    MaskLayer* layer = activeLayerOfKind(QStringLiteral("radial"));
    if (!layer) return;
    layer->centre = m_editor.toSource(QPointF(cx, cy));
    // Shown sideways, the picture's width is the source's height.
    if (m_editor.quarterTurns() % 2 == 1) std::swap(rx, ry);
    const CropSettings& crop = m_editor.workingSettings().crop;
    // The radii go from fractions of the shown crop to fractions of the source. With no
    // straightening scale (s = 1) and a crop 0.4 wide, an rx of 0.5 becomes 0.2. The upper limit
    // of 1.5 lets an ellipse reach beyond the picture.
    const double s = geometry::straightenScale(m_editor.sourceBuffer()->width,
                                               m_editor.sourceBuffer()->height, crop.straighten);
    layer->radiusX = std::clamp(rx * s * crop.rect.width(), 0.01, 1.5);
    layer->radiusY = std::clamp(ry * s * crop.rect.height(), 0.01, 1.5);
    layer->feather = std::clamp(feather, 0.0, 1.0);
    maskChanged({});
}

void MaskController::setMaskAdjust(int index, const QString& name, double value)
{
    if (index < 0 || index >= layers().size()) return;
    if (!DevelopSettings::basicNames().contains(name)) return;
    // A fresh recipe serves as the measure: it gives the neutral value first and then what
    // setValue makes of the new one. The mask's value thus follows the same rules as the slider
    // for the whole picture.
    DevelopSettings held;
    const double neutral = held.value(name);
    held.setValue(name, value);
    const double v = held.value(name);
    QMap<QString, double>& adjust = layers()[index].adjust;
    // A neutral value is removed rather than stored, so adjust lists only the values that differ
    // from neutral.
    if (v != neutral)
        adjust.insert(name, v);
    else
        adjust.remove(name);
    hideTintForAdjusting();
    maskChanged({});
}

// Works on any mask by its index, not just on the chosen one. Like setMaskAdjust it leaves the
// commit to the caller.
void MaskController::setMaskAmount(int index, double amount)
{
    if (index < 0 || index >= layers().size() || !std::isfinite(amount)) return;
    layers()[index].amount = std::clamp(amount, 0.0, 1.0);
    hideTintForAdjusting();
    maskChanged({});
}

void MaskController::setMaskTarget(int index, const QString& name, double value)
{
    showTint();
    if (index < 0 || index >= layers().size() || !std::isfinite(value)) return;
    // The targets belong to the current layer, so in a mask with parts the last part changes and
    // the base stays.
    MaskLayer& layer = currentLayer(layers()[index]);
    // The two ends of the luminance range limit each other, so they cannot cross: with lumaHigh at
    // 0.7, a lumaLow of 0.9 becomes 0.7. An unknown name returns without an update.
    if (name == QLatin1String("soften"))
        layer.soften = std::clamp(value, 0.0, 1.0);
    else if (name == QLatin1String("edge"))
        layer.edge = std::clamp(value, -1.0, 1.0);
    else if (name == QLatin1String("lumaLow"))
        layer.lumaLow = value < 0 ? 0 : std::min(value, layer.lumaHigh);
    else if (name == QLatin1String("lumaHigh"))
        layer.lumaHigh = value < layer.lumaLow ? layer.lumaLow : std::min(value, 1.0);
    else if (name == QLatin1String("lumaSmooth"))
        layer.lumaSmooth = std::clamp(value, 0.0, 1.0);
    else if (name == QLatin1String("colorRange"))
        layer.colorRange = value < 0.02 ? 0.02 : std::min(value, 1.0);
    else
        return;
    maskChanged({});
}

void MaskController::pickMaskColor(double x, double y)
{
    showTint();
    if (!allFinite({x, y}) || !activeMaskValid() || !m_editor.sourceBuffer() || m_editor.cropMode())
        return;
    MaskLayer* layer = activeLayerOfKind(QStringLiteral("color"));
    if (!layer) return;
    // The colour is read from the source buffer and not from the developed picture, so the sample
    // does not shift with the sliders.
    const QPointF at = m_editor.toSource(QPointF(x, y));
    const ImageBuffer& source = *m_editor.sourceBuffer();
    const int w = source.width, h = source.height;
    const int column = std::clamp(int(std::trunc(w * at.x())), 0, w - 1);
    const int row = std::clamp(int(std::trunc(h * at.y())), 0, h - 1);
    // Near a border the edge pixels count more than once.
    double sums[3] = {0, 0, 0};
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = std::clamp(column + dx, 0, w - 1);
            const int py = std::clamp(row + dy, 0, h - 1);
            const float* pixel = &source.pixels[(size_t(py) * w + px) * 3];
            // Values are limited to 0 to 1, since a negative one has no such power, and then
            // raised to 1/2.2: 0.2 becomes about 0.48. The mean is therefore formed from the
            // brightened values.
            for (int c = 0; c < 3; ++c)
                sums[c] += std::pow(std::clamp(pixel[c], 0.0f, 1.0f), 0.45454544f);
        }
    }
    // Clamping repeats edge pixels instead of skipping them, so there are 25 samples wherever the
    // point lies.
    for (int c = 0; c < 3; ++c)
        layer->color[size_t(c)] = sums[c] / 25;
    maskChanged(QStringLiteral("Pick Color"));
}

void MaskController::addMaskPart(const QString& kind, const QString& op, double x, double y)
{
    showTint();
    if (!m_editor.hasPhoto() || m_editor.cropMode() || !activeMaskValid() || !allFinite({x, y}))
        return;
    // The index is kept for the callback below, because another mask may be chosen before the
    // subject is found.
    const int mask = m_activeMask;
    const bool subtract = op == QLatin1String("subtract");
    MaskLayer part;
    part.op = subtract ? QStringLiteral("subtract") : QStringLiteral("add");
    const QString label =
        subtract ? QStringLiteral("Subtract from Mask") : QStringLiteral("Add to Mask");

    if (const KindName* row = drawnKind(kind)) {
        MaskLayer drawn = drawnLayer(kind);
        // drawnLayer starts from a fresh layer, so the operation has to be carried over before
        // part is replaced.
        drawn.op = part.op;
        drawn.name = QString::fromLatin1(row->partName);
        part = drawn;
        if (!appendMaskPart(mask, part)) return;
        emit activeMaskChanged();
        maskChanged(label);
        return;
    }

    const bool object = kind == QLatin1String("object");
    if (!object && kind != QLatin1String("subject") && kind != QLatin1String("background")) return;
    // An object needs a spot to look at, and a negative coordinate means that none was given.
    if (object && (x < 0 || y < 0)) return;
    std::optional<QPointF> point;
    if (object) point = m_editor.toSource(QPointF(x, y));
    part.kind = QStringLiteral("raster");
    // The background has no matte of its own: it is the subject's matte, inverted.
    part.invert = kind == QLatin1String("background");
    part.name = subjectLayerName(part.invert, object);
    // The part is captured by value and completed in the callback, hence the mutable lambda. A
    // null area leaves the mask as it was, with a notice.
    m_editor.ensureSubject(
        [this, part, point, mask, label](const subject::Result& result) mutable {
            const QImage area = subjectArea(result, point);
            if (area.isNull()) {
                emit m_editor.notify(kNoObject, true);
                return;
            }
            part.raster = EditorController::storedMask(area);
            if (!appendMaskPart(mask, part)) return;
            emit activeMaskChanged();
            maskChanged(label);
        },
        {});
}

// Removes one added part. The base layer is not in this list and goes only with the whole mask,
// through removeMask. The current layer may be another one afterwards, hence the signal.
void MaskController::removeMaskPart(int mask, int part)
{
    showTint();
    if (mask < 0 || part < 0 || mask >= layers().size()) return;
    QList<MaskLayer>& parts = layers()[mask].parts;
    if (part >= parts.size()) return;
    parts.removeAt(part);
    emit activeMaskChanged();
    maskChanged(QStringLiteral("Remove Mask Part"));
}

void MaskController::invertMask(int index)
{
    showTint();
    if (index < 0 || index >= layers().size()) return;
    MaskLayer& mask = layers()[index];
    // Flips the mask's own flag; the invert flags of its parts stay as they are.
    mask.invert = !mask.invert;
    maskChanged(QStringLiteral("Invert Mask"));
}

void MaskController::removeMask(int index)
{
    if (index < 0 || index >= layers().size()) return;
    // Pending masks sit at the end: with five masks and two pending, those are 3 and 4. This has
    // to come before the removal, which changes the size that it compares with.
    if (index >= layers().size() - m_pendingMasks) --m_pendingMasks;
    layers().removeAt(index);
    // The choice follows its mask: deleting mask 1 while 3 is active makes 2 active, which is
    // still the same mask.
    if (m_activeMask == index)
        m_activeMask = -1;
    else if (m_activeMask > index)
        --m_activeMask;
    emit activeMaskChanged();
    maskChanged(QStringLiteral("Delete Mask"));
}

// ---- People masks and subject selections

void MaskController::addPeopleMask(const QVariantList& persons, const QStringList& parts)
{
    showTint();
    if (!m_editor.hasPhoto() || m_editor.cropMode()) return;
    QList<int> chosen;
    for (const QVariant& person : persons)
        chosen.append(person.toInt());
    // The index -1 asks applyPeopleMask for a new mask.
    m_editor.ensurePeople([this, chosen, parts]() { applyPeopleMask(-1, chosen, parts); });
}

void MaskController::setPeopleMask(int index, const QVariantList& persons, const QStringList& parts)
{
    showTint();
    if (!m_editor.hasPhoto() || index < 0 || m_editor.cropMode() || index >= layers().size())
        return;
    QList<int> chosen;
    for (const QVariant& person : persons)
        chosen.append(person.toInt());
    m_editor.ensurePeople([this, index, chosen, parts]() {
        // The mask may have been deleted while the people were being found.
        if (index < layers().size()) applyPeopleMask(index, chosen, parts);
    });
}

// Makes a people mask, or renews the one at index, from the people already found. All checks and
// the composing come before the first write, so a failed choice leaves the masks untouched.
void MaskController::applyPeopleMask(int index, const QList<int>& persons, const QStringList& parts)
{
    if (!m_editor.m_people) return;
    // Persons that do not exist and repeats are dropped, then the rest is sorted: with three
    // people found, 2, 0, 2, 9 becomes 0, 2. The same choice thus gives the same name and
    // description in whatever order it was made.
    QList<int> who;
    for (int person : persons)
        if (person >= 0 && person < m_editor.m_people->people.size() && !who.contains(person))
            who.append(person);
    std::sort(who.begin(), who.end());
    // An empty list means everybody, so a list in which no person was valid must stop here rather
    // than select them all.
    if (!persons.isEmpty() && who.isEmpty()) return;
    // Walking through the known keys puts the parts in a fixed order and drops unknown ones. If
    // none is left, the whole person is taken.
    QStringList keys;
    for (const QString& key : people::partKeys())
        if (parts.contains(key)) keys.append(key);
    if (keys.isEmpty()) keys = {QStringLiteral("person")};

    const QImage area = people::compose(*m_editor.m_people, who, keys);
    if (area.isNull()) {
        emit m_editor.notify(
            QStringLiteral("Nothing of that kind was found for the chosen people."), true);
        return;
    }
    // A longer name would come back shorter once the project is opened again.
    const QString name = peopleMaskName(who, keys).left(kMaxMaskName);
    const QString description = peopleDescription(who, keys);
    if (index < 0) {
        MaskLayer layer;
        layer.name = name;
        layer.people = description;
        if (!appendRasterMask(layer, area)) return;
    } else {
        if (index >= layers().size()) return;
        // The mask is changed in place, so its adjustments, amount, inversion and added parts
        // survive a new choice of people.
        MaskLayer& mask = layers()[index];
        mask.name = name;
        mask.raster = EditorController::storedMask(area);
        mask.people = description;
        m_activeMask = index;
    }
    emit activeMaskChanged();
    maskChanged(index < 0 ? QStringLiteral("Select People") : QStringLiteral("Change People Mask"));
}

void MaskController::selectSubject(bool background, double x, double y)
{
    showTint();
    if (!m_editor.hasPhoto() || m_editor.cropMode() || !allFinite({x, y})) return;
    std::optional<QPointF> point;
    // Without a point, which a negative coordinate stands for, the whole subject is selected
    // instead of one object.
    if (x >= 0 && y >= 0) point = m_editor.toSource(QPointF(x, y));
    m_editor.ensureSubject(
        [this, background, point](const subject::Result& result) {
            const QImage area = subjectArea(result, point);
            if (area.isNull()) {
                emit m_editor.notify(kNoObject, true);
                return;
            }
            MaskLayer layer;
            // A background selection stores the same area as the subject and differs by this flag
            // alone.
            layer.invert = background;
            layer.name = subjectLayerName(background, point.has_value());
            if (!appendRasterMask(layer, area)) return;
            emit activeMaskChanged();
            maskChanged(background ? QStringLiteral("Select Background")
                                   : QStringLiteral("Select Subject"));
        },
        {});
}

} // namespace brevo
