// The adjustment commands and their read-outs: scalar settings, the colour
// mixer, the tone curves, crop, straightening, flips and the lens transform.
// The interface speaks the photograph as displayed; the recipe keeps the file's
// orientation.
#include "editorcontroller.h"

#include "colorstage.h"
#include "geometry.h"
#include "inrange.h"
#include "projectsession.h"
#include "scalartable.h"
#include "seengeometry.h"

#include <algorithm>
#include <cmath>

namespace brevo
{

namespace
{
// Translates between what the interface shows and the working recipe in m_workingSettings. Setters
// check that there is a photograph, bring the input into range, write the recipe and call
// liveChanged; the resets and flip also commit a named step at once, while the value setters leave
// committing to their caller. Geometry passes through quarterTurns(): rectangles are converted
// between display and file frame, and at odd turns the stored flip and perspective axes trade
// places. Getters apply the same mapping the other way, so a value read back matches the one set.
const QString kComponents[] = {QStringLiteral("hue"), QStringLiteral("saturation"),
                               QStringLiteral("luminance")};

// Gives the band field a component name stands for, or null for an unknown name, which
// setMixerValue tests before writing.
double HslBand::*componentMember(const QString& component)
{
    // Paired with kComponents by index, so both lists must keep the same order.
    static constexpr double HslBand::*members[] = {&HslBand::hue, &HslBand::saturation,
                                                   &HslBand::luminance};
    for (int i = 0; i < 3; ++i)
        if (component == kComponents[i]) return members[i];
    return nullptr;
}

bool isUnitRect(const QRectF& rect)
{
    // Exact comparison works because setCropRect and resetCrop store a full frame as exactly 0, 0,
    // 1, 1.
    return rect.x() == 0 && rect.y() == 0 && rect.width() == 1 && rect.height() == 1;
}

// Perspective as displayed after the quarter turns: (vertical, horizontal).
QPointF shownPerspective(const CropSettings& c, int turns)
{
    // Indexed by turns, which must be 0 to 3. With vert 10 and horiz 20, one turn shows vertical
    // 20 and horizontal -10.
    const double vertical[] = {c.vert, c.horiz, -c.vert, -c.horiz};
    const double horizontal[] = {c.horiz, -c.vert, -c.horiz, c.vert};
    return {vertical[turns], horizontal[turns]};
}

// The stored member a displayed perspective slider drives, and the sign it is stored with.
double* perspectiveField(CropSettings& c, bool vertical, int turns, double& value)
{
    // The inverse of shownPerspective: the sign of value is changed in place, and the caller must
    // write value only after this call. At two turns a displayed vertical of 30 is stored as -30
    // in vert; at three turns it goes to horiz as -30.
    const bool odd = turns % 2 == 1;
    if (vertical) {
        if (turns >= 2) value = -value;
        return odd ? &c.horiz : &c.vert;
    }
    if (turns == 1 || turns == 2) value = -value;
    return odd ? &c.vert : &c.horiz;
}

} // namespace

// Re-expresses a crop laid out on one frame so that it looks the same on another, going from the
// stored rectangle to the displayed one, fitting that to the new shape, and turning it back into
// the target's file frame.
CropSettings cropSeenAs(const CropSettings& crop, const ShownFrame& fromFrame,
                        const ShownFrame& toFrame)
{
    // C++ remainders keep the sign, so -1 needs the added 4 to become 3 and serve as an array
    // index.
    const int from = (fromFrame.quarterTurns % 4 + 4) % 4;
    const int to = (toFrame.quarterTurns % 4 + 4) % 4;
    const auto shownSize = [](const ShownFrame& frame) {
        return QSizeF(frame.quarterTurns % 2 == 0 ? frame.size : frame.size.transposed());
    };
    CropSettings out = crop;
    const QRectF seen = geometry::toDisplayFrame(crop.rect, from);
    const QRectF landed = geometry::cropRectOn(seen, shownSize(fromFrame), shownSize(toFrame));
    // Kept to the bit where nothing moves.
    const bool moved = landed.x() != seen.x() || landed.y() != seen.y() ||
                       landed.width() != seen.width() || landed.height() != seen.height();
    // Converting there and back could change the last digits, so an unmoved rectangle at equal
    // turns keeps its stored value.
    if (from != to || moved) out.rect = geometry::toFileFrame(landed, to);
    // With equal turns the stored axes mean the same on both frames, and the copy already holds
    // the right flips and perspective.
    if (from == to) return out;
    // A flip is left–right or top–bottom as displayed; odd turns swap the stored axes.
    const bool shownH = from % 2 == 1 ? crop.flipV : crop.flipH;
    const bool shownV = from % 2 == 1 ? crop.flipH : crop.flipV;
    // The same swap in reverse. A left–right flip stored as flipH at no turns becomes flipV at one
    // turn.
    out.flipH = to % 2 == 1 ? shownV : shownH;
    out.flipV = to % 2 == 1 ? shownH : shownV;
    const QPointF shown = shownPerspective(crop, from);
    double vertical = shown.x();
    double horizontal = shown.y();
    // For a given turn the two calls pick different members, so both perspective fields are
    // rewritten. Going from no turns to one, vert 10 and horiz 20 become horiz 10 and vert -20,
    // which shownPerspective reads back as 10 and 20.
    double* verticalField = perspectiveField(out, true, to, vertical);
    double* horizontalField = perspectiveField(out, false, to, horizontal);
    *verticalField = vertical;
    *horizontalField = horizontal;
    // Straightening, scale and the lens turn with the picture.
    return out;
}

QVariantMap EditorController::values() const
{
    QVariantMap map;
    for (const settings::ScalarRow& row : settings::scalarRows())
        map.insert(QLatin1String(row.name), m_workingSettings.*row.member);
    return map;
}

// Limits and neutral value for each scalar, under the same names values() uses, taken from the
// same table.
QVariantMap EditorController::scalarRanges() const
{
    QVariantMap ranges;
    for (const settings::ScalarRow& row : settings::scalarRows())
        ranges.insert(QString::fromLatin1(row.name),
                      QVariantMap{{QStringLiteral("from"), row.min},
                                  {QStringLiteral("to"), row.max},
                                  {QStringLiteral("neutral"), row.defaultValue}});
    return ranges;
}

QVariantList EditorController::mixer() const
{
    QVariantList list;
    const QStringList names = DevelopSettings::bandNames();
    // The position in the list is the band number setMixerValue expects.
    for (int i = 0; i < names.size(); ++i) {
        const HslBand& band = m_workingSettings.mixer.at(size_t(i));
        list.append(QVariantMap{{QStringLiteral("name"), names.at(i)},
                                {QStringLiteral("hue"), band.hue},
                                {QStringLiteral("saturation"), band.saturation},
                                {QStringLiteral("luminance"), band.luminance}});
    }
    return list;
}

QVariantMap EditorController::crop() const
{
    const CropSettings& c = m_workingSettings.crop;
    const int turns = quarterTurns();
    const bool odd = turns % 2 == 1;
    const QRectF shown = geometry::toDisplayFrame(c.rect, turns);
    const QPointF perspective = shownPerspective(c, turns);
    // The keys transformed and changed test the same fields that resetTransform and resetCrop look
    // at, so each tells whether its reset has anything to do. Zoom is neutral at 100, the other
    // lens values at 0.
    return {
        {QStringLiteral("x"), shown.x()},
        {QStringLiteral("y"), shown.y()},
        {QStringLiteral("width"), shown.width()},
        {QStringLiteral("height"), shown.height()},
        {QStringLiteral("straighten"), c.straighten},
        {QStringLiteral("flipHorizontal"), odd ? c.flipV : c.flipH},
        {QStringLiteral("flipVertical"), odd ? c.flipH : c.flipV},
        {QStringLiteral("cropped"), !isUnitRect(c.rect)},
        {QStringLiteral("vertical"), perspective.x()},
        {QStringLiteral("horizontal"), perspective.y()},
        {QStringLiteral("zoom"), c.zoom},
        {QStringLiteral("distortion"), c.dist},
        {QStringLiteral("caRed"), c.caR},
        {QStringLiteral("caBlue"), c.caB},
        {QStringLiteral("transformed"),
         c.vert != 0 || c.horiz != 0 || c.zoom != 100 || c.dist != 0 || c.caR != 0 || c.caB != 0},
        {QStringLiteral("changed"), c.flipH || c.flipV || c.straighten != 0 || !isUnitRect(c.rect)},
    };
}

double EditorController::frameAspect() const
{
    // Without usable pixels the answer is 1.5, which also keeps the division below from meeting a
    // zero.
    if (!m_sourceBuffer || m_sourceBuffer->width <= 0 || m_sourceBuffer->height <= 0) return 1.5;
    const double aspect = double(m_sourceBuffer->width) / m_sourceBuffer->height;
    // A 6000 by 4000 buffer gives 1.5, or about 0.67 after an odd number of turns.
    return quarterTurns() % 2 == 1 ? 1 / aspect : aspect;
}

QSize EditorController::outputPixels() const
{
    const PhotoAsset* photo = sessionPhoto(m_currentAssetId);
    // An invalid size stands for unknown, and outputSize turns it into an empty text.
    if (!photo || photo->width <= 0) return QSize(-1, -1);
    const QSize size =
        geometry::outputSize(QSize(photo->width, photo->height), m_workingSettings.crop);
    if (!size.isValid()) return QSize(-1, -1);
    // The crop is stored in file orientation, so the size is worked out there first and only then
    // turned.
    return quarterTurns() % 2 == 1 ? size.transposed() : size;
}

QString EditorController::outputSize() const
{
    const QSize size = outputPixels();
    if (!size.isValid()) return {};
    return QStringLiteral("%1 × %2 px").arg(size.width()).arg(size.height());
}

void EditorController::setValue(const QString& name, double value)
{
    if (!hasPhoto()) return;
    // A value that is not a number never equals, and becomes the default.
    if (value == m_workingSettings.value(name)) return;
    // False means the settings did not take the value, so nothing is announced.
    if (!m_workingSettings.setValue(name, value)) return;
    m_masks.hideTintForAdjusting();
    liveChanged(false);
}

void EditorController::setMixerValue(int band, const QString& component, double value)
{
    double HslBand::*member = componentMember(component);
    // The finite test has to come before the clamp: comparisons with a NaN are false, so
    // std::clamp would hand it through.
    if (!hasPhoto() || band < 0 || band > 7 || !member || !std::isfinite(value)) return;
    m_workingSettings.mixer[size_t(band)].*member = std::clamp(value, -100.0, 100.0);
    m_masks.hideTintForAdjusting();
    liveChanged(false);
}

const ToneCurve* EditorController::curveFor(const QString& channel) const
{
    // The cast selects the other overload, which merely picks an address; without it this function
    // would call itself.
    return const_cast<EditorController*>(this)->curveFor(channel);
}

ToneCurve* EditorController::curveFor(const QString& channel)
{
    DevelopSettings& s = m_workingSettings;
    if (channel == QLatin1String("rgb")) return &s.curveRgb;
    if (channel == QLatin1String("red")) return &s.curveRed;
    if (channel == QLatin1String("green")) return &s.curveGreen;
    if (channel == QLatin1String("blue")) return &s.curveBlue;
    // An unknown channel gives null, and the callers here test for it.
    return nullptr;
}

QVariantList EditorController::curvePoints(const QString& channel) const
{
    QVariantList list;
    if (const ToneCurve* curve = curveFor(channel))
        for (const QPointF& p : curve->points)
            list.append(QVariant(QVariantList{p.x(), p.y()}));
    return list;
}

void EditorController::setCurvePoints(const QString& channel, const QVariantList& points)
{
    ToneCurve* curve = curveFor(channel);
    if (!hasPhoto() || !curve) return;
    QList<QPointF> given;
    for (const QVariant& entry : points) {
        const QVariantList pair = entry.toList();
        // Entries that are not a pair are skipped rather than failing the whole list.
        if (pair.size() == 2) given.append(QPointF(pair.at(0).toDouble(), pair.at(1).toDouble()));
    }
    // The curve drops, clamps, sorts and thins the points itself.
    const ToneCurve made(given);
    // Compared after construction, so points that tidy up to the present curve cause no new
    // render.
    if (made.points == curve->points) return;
    *curve = made;
    m_masks.hideTintForAdjusting();
    liveChanged(false);
}

QVariantList EditorController::curveSamples(const QString& channel, int n) const
{
    const ToneCurve* curve = curveFor(channel);
    // Two samples are the least that span the curve, and a single one would divide by zero below.
    if (!curve || n < 2) return {};
    // Caps the work for large requests. With m = 5 the master curve is sampled at 0, 0.25, 0.5,
    // 0.75 and 1.
    const int m = std::min(n, 1024);
    QVariantList samples;
    samples.reserve(m);
    if (channel == QLatin1String("rgb")) {
        // The master curve as the render applies it, parametric regions included.
        for (int i = 0; i < m; ++i)
            samples.append(develop::toneCurveAt(m_workingSettings, double(i) / (m - 1)));
    } else {
        for (float v : curve->table(m))
            samples.append(double(v));
    }
    return samples;
}

void EditorController::setCropRect(double x, double y, double width, double height)
{
    if (!hasPhoto() || !allFinite({x, y, width, height})) return;
    // The rectangle arrives as displayed, so it is turned into the file's frame before being cut
    // to the picture.
    const QRectF rect = geometry::toFileFrame(QRectF(x, y, width, height), quarterTurns())
                            .intersected(QRectF(0, 0, 1, 1));
    // Rectangles under 2 % of a side are refused and the old crop stays; one wholly outside the
    // picture has no width after the cut and ends here too.
    if (rect.width() < 0.02 || rect.height() < 0.02) return;
    // Snaps a nearly full frame to the exact one, since isUnitRect allows no tolerance: a width of
    // 0.9999995 from x = 0 would otherwise still count as cropped.
    if (rect.x() < 0.000001 && rect.y() < 0.000001 && rect.width() > 0.999999 &&
        rect.height() > 0.999999)
        m_workingSettings.crop.rect = QRectF(0, 0, 1, 1);
    else
        m_workingSettings.crop.rect = rect;
    // While cropping the picture shows the whole frame, so a new rectangle
    // changes only the frame drawn over it and the output size: rendering
    // again on every step of a drag would give the same picture.
    if (m_cropMode) {
        emit settingsChanged();
        return;
    }
    liveChanged(false);
}

void EditorController::setStraighten(double degrees)
{
    if (!hasPhoto() || !std::isfinite(degrees)) return;
    degrees = std::clamp(degrees, -45.0, 45.0);
    if (degrees == m_workingSettings.crop.straighten) return;
    m_workingSettings.crop.straighten = degrees;
    liveChanged(false);
}

void EditorController::setTransform(const QString& name, double value)
{
    if (!hasPhoto()) return;
    // Unlike setStraighten, a non-finite value is not refused: it becomes 0, which the clamp below
    // leaves neutral, raising it to 100 for zoom.
    if (!std::isfinite(value)) value = 0;
    value = name == QLatin1String("zoom") ? std::clamp(value, 100.0, 150.0)
                                          : std::clamp(value, -100.0, 100.0);
    CropSettings& c = m_workingSettings.crop;
    const int turns = quarterTurns();
    double* field = nullptr;
    if (name == QLatin1String("distortion")) {
        field = &c.dist;
    } else if (name == QLatin1String("zoom")) {
        field = &c.zoom;
    } else if (name == QLatin1String("caRed")) {
        field = &c.caR;
    } else if (name == QLatin1String("caBlue")) {
        field = &c.caB;
    } else if (name == QLatin1String("vertical") || name == QLatin1String("horizontal")) {
        // May change the sign of value, so the comparison and the store below must follow it. The
        // range is symmetric, so the negated value stays inside it.
        field = perspectiveField(c, name == QLatin1String("vertical"), turns, value);
    } else {
        return;
    }
    // Negating 0 gives -0, which equals 0.
    if (*field == value) return;
    *field = value;
    liveChanged(false);
}

void EditorController::resetTransform()
{
    if (!hasPhoto()) return;
    CropSettings& c = m_workingSettings.crop;
    // Returning when already neutral keeps an empty step from being committed.
    if (c.vert == 0 && c.horiz == 0 && c.dist == 0 && c.caR == 0 && c.caB == 0 && c.zoom == 100)
        return;
    c.vert = c.horiz = c.dist = c.caR = c.caB = 0;
    c.zoom = 100;
    liveChanged(false);
    commit(QStringLiteral("Reset Transform"));
}

void EditorController::flip(bool horizontal)
{
    if (!hasPhoto()) return;
    CropSettings& c = m_workingSettings.crop;
    const bool odd = quarterTurns() % 2 == 1;
    // The stored axis that is left–right as displayed swaps with odd turns.
    if (horizontal != odd) {
        c.flipH = !c.flipH;
        // Mirrors the rectangle so the same part of the picture stays framed: x = 0.1 with width
        // 0.3 moves to x = 0.6.
        c.rect.moveLeft(1 - c.rect.x() - c.rect.width());
        c.horiz = -c.horiz;
    } else {
        c.flipV = !c.flipV;
        c.rect.moveTop(1 - c.rect.y() - c.rect.height());
        c.vert = -c.vert;
    }
    // A mirror image leans the other way, whichever axis was flipped.
    c.straighten = -c.straighten;
    liveChanged(false);
    commit(horizontal ? QStringLiteral("Flip Horizontal") : QStringLiteral("Flip Vertical"));
}

void EditorController::setCropAspect(double aspect)
{
    // An infinite shape would leave an empty crop.
    if (!hasPhoto() || !m_sourceBuffer || !std::isfinite(aspect)) return;
    const QSize size(m_sourceBuffer->width, m_sourceBuffer->height);
    double shape = aspect;
    // A negative aspect asks for the photograph's own shape, already in file orientation and so
    // not inverted. A positive one is meant as displayed: 1.6 at an odd turn becomes 0.625. Zero
    // passes through as it is.
    if (aspect < 0)
        shape = size.height() > 0 ? double(size.width()) / size.height() : 0;
    else if (aspect > 0 && quarterTurns() % 2 == 1)
        shape = 1 / aspect;
    // Tested again because 1 / aspect overflows to infinity for an extremely small aspect.
    if (!std::isfinite(shape)) return;
    m_workingSettings.crop = geometry::centeredCrop(size, m_workingSettings.crop, shape);
    liveChanged(false);
}

void EditorController::resetCrop()
{
    if (!hasPhoto()) return;
    CropSettings& c = m_workingSettings.crop;
    // Perspective, zoom and the other lens values are left out here and below; resetTransform
    // handles those.
    if (!c.flipH && !c.flipV && c.straighten == 0 && isUnitRect(c.rect)) return;
    c.flipH = c.flipV = false;
    c.straighten = 0;
    c.rect = QRectF(0, 0, 1, 1);
    liveChanged(false);
    commit(QStringLiteral("Reset Crop"));
}

} // namespace brevo
