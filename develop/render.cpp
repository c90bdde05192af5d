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

// The healed picture the geometry reads: at most twice the output's long
// side, as geometry reduces it further. The fills are made at the
// photograph's own size, by the retouch or here, and reduced with the rest;
// clones and red-eye corrections at the size the geometry reads.
ImageBuffer healedFor(const ImageBuffer& source, const DevelopSettings& settings, int largestSide,
                      const heal::Retouch* retouch)
{
    const bool reduce =
        largestSide > 0 && std::max(source.width, source.height) > 2LL * largestSide;
    if (retouch && retouch->strokes == settings.heal)
        return heal::retouched(reduce ? source.scaledToFit(2 * largestSide) : source, *retouch);
    // Copies are made at the size looked at; only syntheses need its own.
    if (!heal::needsRetouch(settings.heal))
        return heal::apply(reduce ? source.scaledToFit(2 * largestSide) : source, settings.heal);
    ImageBuffer healed = heal::apply(source, settings.heal);
    if (reduce && !healed.pixels.empty()) return healed.scaledToFit(2 * largestSide);
    return healed;
}

ImageBuffer renderStages(const ImageBuffer& source, const DevelopSettings& settings,
                         int largestSide, unsigned hardwareThreads, const heal::Retouch* retouch)
{
    // A stage that runs out of memory gives no picture.
    std::optional<ImageBuffer> healed;
    if (!settings.heal.isEmpty()) {
        healed = healedFor(source, settings, largestSide, retouch);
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
            [&] { out = renderStages(source, settings, largestSide, hardwareThreads, nullptr); }))
        return {};
    return out;
}

ImageBuffer render(const ImageBuffer& source, const DevelopSettings& settings, int largestSide,
                   const heal::Retouch* retouch)
{
    ImageBuffer out;
    if (!finishedInMemory([&] {
            out = renderStages(source, settings, largestSide, std::thread::hardware_concurrency(),
                               retouch);
        }))
        return {};
    return out;
}

} // namespace brevo::develop
