/*
 * Develops a picture in place, through the colour stage alone or, when an effects setting differs
 * from its default, through colour and effects in one call. Running out of memory comes back as
 * false instead of an exception.
 */
#include "development.h"

#include "colorstage.h"
#include "detail/outofmemory.h"
#include "effects.h"
#include "inrange.h"
#include "scalartable.h"

#include <thread>

namespace brevo::develop
{

bool applyDevelopment(ImageBuffer& picture, const DevelopSettings& recipe, unsigned hardwareThreads)
{
    const bool finished = finishedInMemory([&] {
        if (recipe.effectsAreDefault()) {
            applyColor(picture, recipe, hardwareThreads);
            return;
        }
        applyColorAndEffects(picture, recipe, hardwareThreads);
    });
    // A stage that stopped halfway may have left the picture partly changed, so it is emptied
    // rather than handed back.
    if (!finished) picture = ImageBuffer();
    return finished;
}

bool applyDevelopment(ImageBuffer& picture, const DevelopSettings& recipe)
{
    return applyDevelopment(picture, recipe, std::thread::hardware_concurrency());
}

DevelopSettings withSettingsInRange(const DevelopSettings& recipe)
{
    DevelopSettings out = recipe;
    for (const settings::ScalarRow& row : settings::scalarRows()) {
        double& v = out.*row.member;
        // An empty range is never met halfway: out is a copy, so the caller's recipe keeps its own
        // values.
        v = inRange(v, row.min, row.max, row.defaultValue);
    }
    for (HslBand& band : out.mixer)
        for (double* v : {&band.hue, &band.saturation, &band.luminance})
            *v = inRange(*v, -100.0, 100.0, 0.0);
    return out;
}

} // namespace brevo::develop
