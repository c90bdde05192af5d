// Render scheduling: one render in flight, reused healing and geometry stages,
// quick renders while a change settles, the histogram and the overlays.
#include "editorcontroller.h"

#include "backgroundrun.h"
#include "development.h"
#include "geometry.h"
#include "heal.h"
#include "masks.h"
#include "parallel.h"
#include "retouches.h"

#include <QColorSpace>
#include <QSize>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <new>

namespace brevo
{

namespace
{
// The masked area over the picture, drawn as the overlay mode asks: black or
// white where the mask is empty, or a red tint where it selects.
QImage maskOverlay(const std::vector<float>& alpha, int width, int height, const QString& mode)
{
    QImage overlay(width, height, QImage::Format_ARGB32_Premultiplied);
    if (overlay.isNull()) return overlay;
    const bool onBlack = mode == QLatin1String("onBlack");
    const bool onWhite = mode == QLatin1String("onWhite");
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Written so that a value that is not a number counts as 0.
            const float a = alpha[size_t(y) * width + x];
            const float clamped = a > 1 ? 1.0f : a > 0 ? a : 0.0f;
            const int v = int(std::floor((1 - clamped) * 255 + 0.5f));
            const int e = int(std::floor(150 * clamped));
            line[x] = onBlack   ? qRgba(0, 0, 0, v)
                      : onWhite ? qRgba(v, v, v, v)
                                : qRgba(220 * e / 255, 40 * e / 255, 40 * e / 255, e);
        }
    }
    return overlay;
}

// Highlights that clip in red, shadows in blue; red wins where both clip.
QImage clippingOverlay(const QImage& picture)
{
    QImage overlay(picture.size(), QImage::Format_ARGB32_Premultiplied);
    if (overlay.isNull()) return overlay;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int r = qRed(in[x]), g = qGreen(in[x]), b = qBlue(in[x]);
            if (std::max({r, g, b}) > 253)
                out[x] = 0xFFE61E1E;
            else if (std::min({r, g, b}) < 2)
                out[x] = 0xFF1E3CE6;
            else
                out[x] = 0;
        }
    }
    return overlay;
}

// The stage copied into the working picture, whose memory, when fresh, is
// asked for on huge pages: a picture's worth costs a page fault per 4 KB
// otherwise, as much as developing it on a photograph's first render.
void copyStage(const ImageBuffer& stage, ImageBuffer& working)
{
    if (working.pixels.capacity() < stage.pixels.size()) {
        working.pixels = std::vector<float>();
        working.pixels.reserve(stage.pixels.size());
        memory::adviseHugePages(working.pixels.data(), stage.pixels.size() * sizeof(float));
    }
    // Assigning keeps the memory when it is large enough.
    working = stage;
}

// The developed picture as the canvas draws it. Converted on every processor:
// called on a pool thread, Qt's own conversion runs on that one alone.
QImage canvasPicture(const QImage& rgb)
{
    if (rgb.format() != QImage::Format_RGB888) return rgb.convertToFormat(QImage::Format_RGB32);
    QImage out(rgb.size(), QImage::Format_RGB32);
    if (out.isNull()) return out;
    out.setColorSpace(rgb.colorSpace());
    uchar* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const int width = rgb.width();
    parallelRows(rgb.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uchar* in = rgb.constScanLine(y);
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
            for (int x = 0; x < width; ++x)
                line[x] = qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
        }
    });
    return out;
}

QVariantList countsOf(const std::array<int, 256>& bins)
{
    QVariantList list;
    list.reserve(256);
    for (int count : bins)
        list.append(count);
    return list;
}

// The largest count over bins 3 to 252, at least 1: the clipped ends would
// flatten the rest of the curve.
int peakOf(const std::array<int, 256>& bins)
{
    return std::max(1, *std::max_element(bins.begin() + 3, bins.begin() + 253));
}
} // namespace

// Clockwise on screen, as the photograph stands after its user rotation.
QImage EditorController::turned(const QImage& picture, int quarterTurns)
{
    if (quarterTurns == 0 || picture.isNull()) return picture;
    return picture.transformed(QTransform().rotate(90.0 * quarterTurns), Qt::FastTransformation);
}

QVariantMap EditorController::histogramOf(const QImage& picture)
{
    QImage counted = picture.convertToFormat(QImage::Format_RGB32);
    if (counted.width() >= 641) counted = counted.scaledToWidth(640, Qt::FastTransformation);
    std::array<int, 256> r{}, g{}, b{}, l{};
    qint64 high = 0, low = 0;
    for (int y = 0; y < counted.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(counted.constScanLine(y));
        for (int x = 0; x < counted.width(); ++x) {
            const int red = qRed(line[x]), green = qGreen(line[x]), blue = qBlue(line[x]);
            ++r[red];
            ++g[green];
            ++b[blue];
            const double luma = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
            ++l[std::clamp(int(std::round(luma)), 0, 255)];
            high += std::max({red, green, blue}) > 253;
            low += std::min({red, green, blue}) < 2;
        }
    }
    const qint64 pixels = qint64(counted.width()) * counted.height();
    const int rgbPeak = std::max({peakOf(r), peakOf(g), peakOf(b)});
    return {
        {QStringLiteral("r"), countsOf(r)},
        {QStringLiteral("g"), countsOf(g)},
        {QStringLiteral("b"), countsOf(b)},
        {QStringLiteral("l"), countsOf(l)},
        {QStringLiteral("max"), rgbPeak},
        {QStringLiteral("lMax"), peakOf(l)},
        {QStringLiteral("clipHigh"), pixels > 0 ? double(high) / double(pixels) : 0.0},
        {QStringLiteral("clipLow"), pixels > 0 ? double(low) / double(pixels) : 0.0},
    };
}

EditorController::RenderResult EditorController::renderPreview(const RenderRequest& request)
{
    RenderResult result;
    result.geometry = request.geometryCache;
    result.geometryKey = request.geometryKey;
    result.geometryStrokes = request.recipe.heal;
    result.generation = request.generation;
    try {
        const QList<HealStroke>& strokes = request.recipe.heal;
        SharedBuffer healed = request.source;
        bool healedAgain = false;
        if (strokes.isEmpty()) {
            result.healedFresh = true;
        } else if (request.healed && request.healedStrokes == strokes) {
            healed = request.healed;
        } else {
            // The fills are made at the photograph's own size, as the exports
            // and thumbnails show them; a file that cannot be read whole is
            // healed at the size worked on.
            SharedBuffer own = request.ownSize;
            // Copies alone are made at the size worked on.
            if (!own && request.ownSizeComing.valid() && heal::needsRetouch(strokes))
                own = request.ownSizeComing.get();
            const std::shared_ptr<const heal::Retouch> retouch =
                request.path.isEmpty() ? nullptr : heal::sharedRetouch(request.path, strokes, &own);
            result.path = request.path;
            result.ownSize = own;
            healed = std::make_shared<const ImageBuffer>(
                retouch ? heal::retouched(*request.source, *retouch)
                        : heal::apply(*request.source, strokes));
            if (healed->pixels.empty()) throw std::bad_alloc();
            result.healed = healed;
            result.healedStrokes = strokes;
            result.healedFresh = true;
            healedAgain = true;
        }

        if (!result.geometry || healedAgain) {
            // A key that frames nothing shows the healed picture itself.
            const bool asItIs =
                geometry::onlyCopies(QSize(healed->width, healed->height), request.geometryKey, 0);
            result.geometry = asItIs ? healed
                                     : std::make_shared<const ImageBuffer>(
                                           geometry::apply(*healed, request.geometryKey, 0));
            if (result.geometry->pixels.empty()) throw std::bad_alloc();
            const QImage before =
                strokes.isEmpty() ? result.geometry->toImage(false)
                : asItIs          ? request.source->toImage(false)
                         : geometry::apply(*request.source, request.geometryKey, 0).toImage(false);
            result.before = turned(before, request.quarterTurns);
            result.hasBefore = true;
        }

        const ImageBuffer& stage = *result.geometry;
        ImageBuffer working;
        result.spare = request.spare;
        if (request.quick && std::max(stage.width, stage.height) > kQuickAbove) {
            working = stage.scaledToFit(kQuickSide);
        } else {
            if (request.spare) working = std::move(*request.spare);
            copyStage(stage, working);
            result.spare.reset();
        }
        // A stage that runs out of memory leaves no picture, which would show as blank.
        if (!develop::applyDevelopment(working, request.recipe)) throw std::bad_alloc();
        const QSize healedSize(healed->width, healed->height);
        if (!masks::apply(working, request.recipe, healedSize, request.geometryKey, healed.get()))
            throw std::bad_alloc();
        // Converted here, off the interface's thread, once for the histogram,
        // the clipping overlay and every paint of the canvas, which draws
        // RGB32 without converting it again.
        result.image = turned(canvasPicture(working.toImage(false)), request.quarterTurns);
        const QImage& counted = result.image;
        result.histogram = histogramOf(counted);

        if (request.maskIndex >= 0 && request.maskIndex < request.recipe.masks.size()) {
            const std::vector<float> alpha =
                masks::alphaFor(request.recipe.masks.at(request.maskIndex), healedSize,
                                request.geometryKey, working.width, working.height, healed.get());
            result.overlay =
                turned(maskOverlay(alpha, working.width, working.height, request.overlayMode),
                       request.quarterTurns);
        } else if (request.showClipping) {
            result.overlay = clippingOverlay(counted);
        }
        if (!result.spare) result.spare = std::make_shared<ImageBuffer>(std::move(working));
    } catch (const std::exception&) {
        // Out of memory in a stage: keep what is shown and let the next change try again.
        result = RenderResult();
        result.generation = request.generation;
        result.failed = true;
    }
    return result;
}

bool EditorController::geometryCacheFits(const CropSettings& key) const
{
    return m_geometryCache && m_geometryKey == key && m_geometryStrokes == m_workingSettings.heal;
}

EditorController::RenderRequest EditorController::renderRequest() const
{
    RenderRequest request;
    request.generation = m_generation;
    request.geometryKey = m_workingSettings.crop;
    if (m_cropMode) request.geometryKey.rect = QRectF(0, 0, 1, 1);
    if (geometryCacheFits(request.geometryKey)) request.geometryCache = m_geometryCache;
    request.recipe = m_hoverRecipe ? *m_hoverRecipe : m_workingSettings;
    request.source = m_sourceBuffer;
    request.healed = m_healedCache;
    request.healedStrokes = m_healedStrokes;
    request.path = m_sourcePath;
    request.ownSize = m_ownSizeSource;
    request.ownSizeComing = m_ownSizeComing;
    request.quarterTurns = quarterTurns();
    request.quick = m_settling && !m_cropMode && m_view.zoom() <= 1.0001;
    request.maskIndex = m_masks.tintedMask();
    request.overlayMode = m_masks.overlayMode();
    request.showClipping = m_showClipping;
    return request;
}

void EditorController::requestRender()
{
    if (!m_sourceBuffer) return;
    if (m_renderInFlight) {
        m_rerun = true;
        return;
    }
    m_renderInFlight = true;
    RenderRequest request = renderRequest();
    request.spare = std::move(m_spareBuffer);
    emit busyChanged();
    runInBackground<RenderResult>(
        this,
        [render = m_workers.render, request = std::move(request)]() { return render(request); },
        [this](const RenderResult& result) { finishRender(result); });
}

void EditorController::finishRender(const RenderResult& result)
{
    m_renderInFlight = false;
    emit busyChanged();
    const bool current = result.generation == m_generation;
    if (result.ownSize && !result.path.isEmpty() && result.path == m_sourcePath)
        m_ownSizeSource = result.ownSize;
    // A render of the photograph shown before hands its memory on as well.
    if (current || (!m_spareBuffer && !m_currentAssetId.isEmpty())) m_spareBuffer = result.spare;
    if (current && !result.failed) {
        if (result.healedFresh) {
            m_healedCache = result.healed;
            m_healedStrokes = result.healedStrokes;
        }
        m_geometryCache = result.geometry;
        m_geometryKey = result.geometryKey;
        m_geometryStrokes = result.geometryStrokes;
        m_histogram = result.histogram;
        m_overlayImage = result.overlay;
        if (result.hasBefore) m_beforeImage = result.before;
        m_previewImage = result.image;
        m_shownStrokes = result.geometryStrokes;
        emit previewChanged();
    }
    if (!m_rerun && current) return;
    m_rerun = false;
    requestRender();
}

void EditorController::liveChanged(bool live)
{
    Q_UNUSED(live)
    // The controls cannot change a recipe that does not read.
    if (dropLockedChange(true)) return;
    emit settingsChanged();
    m_settling = true;
    m_settleTimer.start();
    requestRender();
}

void EditorController::renderAtFullQualityNow()
{
    m_settleTimer.stop();
    m_settling = false;
    requestRender();
}

} // namespace brevo
