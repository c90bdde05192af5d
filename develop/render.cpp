// The render pipeline. Healing and mask rasterising work in the source's frame;
// geometry makes the output-sized picture that every later stage touches.
#include "render.h"

#include "detail/maskwork.h"
#include "detail/outofmemory.h"
#include "development.h"
#include "geometry.h"
#include "heal.h"
#include "masks.h"

#include <QSize>

#include <algorithm>
#include <optional>
#include <thread>

namespace brevo::develop
{

ImageBuffer render(const ImageBuffer& source, const DevelopSettings& settings, int largestSide)
{
    return render(source, settings, largestSide, std::thread::hardware_concurrency());
}

namespace
{

// The share of the picture's size at which the framed output shows it. A
// perspective, zoom or lens correction enlarges parts of it more: all of it
// counts as seen whole.
double seenShare(const ImageBuffer& picture, const DevelopSettings& settings, int largestSide)
{
    const CropSettings& crop = settings.crop;
    if (largestSide < 1 || crop.vert != 0 || crop.horiz != 0 || crop.dist != 0 || crop.zoom != 100)
        return 1;
    const double shown = geometry::croppedSpanOfSource(QSize(picture.width, picture.height), crop) *
                         std::max(picture.width, picture.height);
    return shown > largestSide ? largestSide / shown : 1.0;
}

ImageBuffer renderStages(const ImageBuffer& source, const DevelopSettings& settings,
                         int largestSide, unsigned hardwareThreads)
{
    // Healing, the costliest stage, runs at no more than twice the output's
    // long side; geometry reduces its result further.
    // A stage that runs out of memory gives no picture.
    std::optional<ImageBuffer> healed;
    if (!settings.heal.isEmpty()) {
        const bool reduce =
            largestSide > 0 && std::max(source.width, source.height) > 2LL * largestSide;
        // Without a reduction the source itself goes in: a conditional
        // expression would copy it first.
        if (reduce) {
            const ImageBuffer working = source.scaledToFit(2 * largestSide);
            healed = heal::apply(working, settings.heal, seenShare(working, settings, largestSide));
        } else {
            healed = heal::apply(source, settings.heal, seenShare(source, settings, largestSide));
        }
        if (healed->pixels.empty()) return {};
    }
    const ImageBuffer& framed = healed ? *healed : source;
    const QSize framedSize(framed.width, framed.height);
    // A healed picture that the geometry would only copy becomes the output
    // itself where no layer reads it as its guide: a copy of the photograph's
    // size fewer held at once.
    const bool asItIs = healed && geometry::onlyCopies(framedSize, settings.crop, largestSide) &&
                        !masks::readsTheGuide(settings);
    ImageBuffer out = asItIs ? std::move(*healed)
                             : geometry::apply(framed, settings.crop, largestSide, hardwareThreads);
    if (out.pixels.empty() || !applyDevelopment(out, settings, hardwareThreads) ||
        !masks::apply(out, settings, framedSize, settings.crop, asItIs ? nullptr : &framed,
                      hardwareThreads))
        return {};
    return out;
}

} // namespace

ImageBuffer render(const ImageBuffer& source, const DevelopSettings& settings, int largestSide,
                   unsigned hardwareThreads)
{
    ImageBuffer out;
    if (!finishedInMemory(
            [&] { out = renderStages(source, settings, largestSide, hardwareThreads); }))
        return {};
    return out;
}

} // namespace brevo::develop
