// Local adjustments: each mask layer develops a copy of the picture with its
// own settings, relative to neutral, and mixes it in where its alpha selects.
#include "colorstage.h"
#include "detail/maskwork.h"
#include "detail/outofmemory.h"
#include "development.h"
#include "inrange.h"
#include "masks.h"
#include "parallel.h"
#include "recipelimits.h"

#include <algorithm>
#include <new>
#include <thread>

namespace brevo::masks
{

namespace
{

// Rows a colour-only layer develops at a time.
constexpr int kBandRows = 64;

void blend(float* picture, const float* developed, const float* alpha, size_t count, float amount)
{
    for (size_t i = 0; i < count; ++i) {
        const float e = alpha[i] * amount;
        // Written as a negated comparison so that a NaN weight is skipped as well and the pixel
        // keeps its exact value.
        if (!(e > 0.0f)) continue;
        float* p = picture + i * 3;
        const float* d = developed + i * 3;
        for (int c = 0; c < 3; ++c)
            p[c] += (d[c] - p[c]) * e;
    }
}

// The colour stage works pixel by pixel, so a layer without effects develops
// only the pixels its alpha selects, gathered a band of rows at a time:
// neither a full copy nor a full alpha plane is made, and the result is the same.
void applyColourLayer(ImageBuffer& picture, const MaskLayer& layer, const DevelopSettings& settings,
                      QSize source, const CropSettings& crop, const ImageBuffer* guide,
                      float amount, unsigned threads, LayerBounds bounds)
{
    const int w = picture.width;
    const AlphaPlane plane = rasterize(layer, source, lookupSide(source, crop, w, picture.height),
                                       guide, threads, bounds);
    // A plane that selects nothing develops nothing: its rows are not looked up.
    if (std::all_of(plane.values.begin(), plane.values.end(), [](float a) { return a <= 0.0f; }))
        return;
    const geometry::Mapping mapping(source, crop);
    parallelRows(
        picture.height,
        [&](int first, int end) {
            // These buffers belong to one worker's run of rows and are reused from band to band; a
            // shorter last band fills only the front of alpha.
            std::vector<float> alpha(static_cast<size_t>(w) * kBandRows);
            std::vector<size_t> selected;
            ImageBuffer band;
            for (int top = first; top < end; top += kBandRows) {
                const int rows = std::min(kBandRows, end - top);
                const size_t count = static_cast<size_t>(w) * rows;
                // The row top lands at alpha[0], so one index i serves both alpha and pixels,
                // which also starts at that row.
                lookUpRows(plane, mapping, w, picture.height, top, top + rows, alpha.data());
                selected.clear();
                // The same product as blend tests, so no pixel that blend would change is left
                // out.
                for (size_t i = 0; i < count; ++i)
                    if (alpha[i] * amount > 0.0f) selected.push_back(i);
                if (selected.empty()) continue;

                float* pixels = picture.pixels.data() + static_cast<size_t>(top) * w * 3;
                // The gathered pixels pose as a picture one row high: 3 selected pixels make a 3
                // by 1 band of 9 floats. Their places are kept only in selected, which the mixing
                // loop needs to put them back.
                band.width = static_cast<int>(selected.size());
                band.height = 1;
                band.pixels.resize(selected.size() * 3);
                for (size_t k = 0; k < selected.size(); ++k)
                    std::copy_n(pixels + selected[k] * 3, 3, band.pixels.data() + k * 3);
                // One thread, because this already runs inside a worker of parallelRows.
                develop::applyColor(band, settings, 1);
                for (size_t k = 0; k < selected.size(); ++k) {
                    const size_t i = selected[k];
                    blend(pixels + i * 3, band.pixels.data() + k * 3, &alpha[i], 1, amount);
                }
            }
        },
        threads);
}

// Layers are mixed in list order, each one developing the picture as the layers before it left it,
// so their order matters.
void developLayers(ImageBuffer& picture, const DevelopSettings& recipe, QSize source,
                   const CropSettings& crop, const ImageBuffer* guide, unsigned hardwareThreads,
                   qint64* combined)
{
    // applyColourLayer has no such check of its own, and lookUpRows divides by the width and the
    // height.
    if (picture.width < 1 || picture.height < 1) return;
    // The layers that develop anything, with their settings and amounts,
    // first: the planes of all of them share one bound.
    QList<MaskLayer> layers;
    // Both vectors run parallel to layers: all three are appended to together, after the last
    // continue, and are read by one index below.
    std::vector<DevelopSettings> settingsOf;
    std::vector<float> amounts;
    for (const MaskLayer& layer :
         recipe.masks.first(std::min(recipe.masks.size(), recipe::kMaxMasks))) {
        if (layer.adjust.isEmpty()) continue;
        // Starts from the defaults, so only what the layer adjusts differs from neutral; the
        // recipe's global settings are not applied a second time.
        DevelopSettings settings;
        for (auto it = layer.adjust.constBegin(); it != layer.adjust.constEnd(); ++it)
            settings.setValue(it.key(), it.value());
        // Neutral settings would develop an identical copy: skip the plane too.
        if (settings.colorIsDefault() && settings.effectsAreDefault()) continue;
        const float amount = static_cast<float>(inRange(layer.amount, 0.0, 1.0, 1.0));
        if (!(amount > 0.0f)) continue;
        layers.append(layer);
        settingsOf.push_back(std::move(settings));
        amounts.push_back(amount);
    }
    // Built from all the recipe's masks rather than the filtered list, so layers skipped above
    // still count towards the decoding limit. It must outlive the loop, as LayerBounds refers to
    // it and sampled pictures are kept between layers.
    RasterPictures pictures(recipe.masks);
    // If the planes together exceed their bound, every side shrinks by one share: at four times
    // the bound the share starts at 0.5, so a side of 1000 becomes 500 or slightly less.
    const std::vector<int> sides =
        planeSides(layers, source, lookupSide(source, crop, picture.width, picture.height),
                   hardwareThreads, pictures);
    for (qsizetype i = 0; i < layers.size(); ++i) {
        const MaskLayer& layer = layers[i];
        const DevelopSettings& settings = settingsOf[static_cast<size_t>(i)];
        const float amount = amounts[static_cast<size_t>(i)];
        const LayerBounds bounds{pictures, sides[static_cast<size_t>(i)], combined};
        if (settings.effectsAreDefault()) {
            applyColourLayer(picture, layer, settings, source, crop, guide, amount, hardwareThreads,
                             bounds);
            continue;
        }

        const std::vector<float> alpha = alphaFor(layer, source, crop, picture.width,
                                                  picture.height, guide, hardwareThreads, bounds);
        if (std::all_of(alpha.begin(), alpha.end(), [](float a) { return a <= 0.0f; })) continue;
        // The copy is needed because blend reads the undeveloped values from picture while taking
        // the developed ones from here.
        ImageBuffer developed = picture;
        if (!develop::applyDevelopment(developed, settings, hardwareThreads))
            throw std::bad_alloc();
        const int w = picture.width;
        parallelRows(
            picture.height,
            [&](int first, int end) {
                // Workers get separate row ranges, so their writes never overlap. With w = 100 and
                // first = 10, from is 1000: alpha starts at float 1000 and both pictures at float
                // 3000.
                const size_t from = static_cast<size_t>(first) * w;
                blend(picture.pixels.data() + from * 3, developed.pixels.data() + from * 3,
                      alpha.data() + from, static_cast<size_t>(end - first) * w, amount);
            },
            hardwareThreads);
    }
}

} // namespace

bool apply(ImageBuffer& picture, const DevelopSettings& recipe, QSize source,
           const CropSettings& crop, const ImageBuffer* guide)
{
    return apply(picture, recipe, source, crop, guide, std::thread::hardware_concurrency());
}

bool apply(ImageBuffer& picture, const DevelopSettings& recipe, QSize source,
           const CropSettings& crop, const ImageBuffer* guide, unsigned hardwareThreads)
{
    return apply(picture, recipe, source, crop, guide, hardwareThreads, nullptr);
}

// A null combined turns the counting off; otherwise the pixels of each plane made are added to it,
// so the caller sets its starting value.
bool apply(ImageBuffer& picture, const DevelopSettings& recipe, QSize source,
           const CropSettings& crop, const ImageBuffer* guide, unsigned hardwareThreads,
           qint64* combined)
{
    const bool finished = develop::finishedInMemory(
        [&] { developLayers(picture, recipe, source, crop, guide, hardwareThreads, combined); });
    // Some layers may already be mixed in when the work stops, so the picture is emptied rather
    // than left half adjusted; a caller that needs the original must keep its own copy.
    if (!finished) picture = ImageBuffer();
    return finished;
}

} // namespace brevo::masks
