// Local adjustments: each mask layer develops a copy of the picture with its
// own settings, relative to neutral, and mixes it in where its alpha selects.
#include "development.h"
#include "masks.h"
#include "parallel.h"

#include <algorithm>
#include <thread>

namespace brevo::masks
{

void apply(ImageBuffer& picture, const DevelopSettings& recipe, QSize source,
           const CropSettings& crop, const ImageBuffer* guide)
{
    apply(picture, recipe, source, crop, guide, std::thread::hardware_concurrency());
}

void apply(ImageBuffer& picture, const DevelopSettings& recipe, QSize source,
           const CropSettings& crop, const ImageBuffer* guide, unsigned hardwareThreads)
{
    if (picture.width < 1 || picture.height < 1) return;
    for (const MaskLayer& layer : recipe.masks) {
        if (layer.adjust.isEmpty()) continue;
        DevelopSettings settings;
        for (auto it = layer.adjust.constBegin(); it != layer.adjust.constEnd(); ++it)
            settings.setValue(it.key(), it.value());
        // Neutral settings would develop an identical copy: skip the plane too.
        if (settings.colorIsDefault() && settings.effectsAreDefault()) continue;

        const std::vector<float> alpha =
            alphaFor(layer, source, crop, picture.width, picture.height, guide, hardwareThreads);
        const float amount = static_cast<float>(std::clamp(layer.amount, 0.0, 1.0));
        ImageBuffer developed = picture;
        develop::applyDevelopment(developed, settings, hardwareThreads);

        const int w = picture.width;
        parallelRows(
            picture.height,
            [&](int first, int end) {
                for (size_t i = static_cast<size_t>(first) * w; i < static_cast<size_t>(end) * w;
                     ++i) {
                    const float e = alpha[i] * amount;
                    if (!(e > 0.0f)) continue;
                    float* p = picture.pixels.data() + i * 3;
                    const float* d = developed.pixels.data() + i * 3;
                    for (int c = 0; c < 3; ++c)
                        p[c] += (d[c] - p[c]) * e;
                }
            },
            hardwareThreads);
    }
}

} // namespace brevo::masks
