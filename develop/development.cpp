#include "development.h"

#include "colorstage.h"
#include "effects.h"
#include "inrange.h"
#include "scalartable.h"

#include <thread>

namespace brevo::develop
{

void applyDevelopment(ImageBuffer& picture, const DevelopSettings& recipe, unsigned hardwareThreads)
{
    if (recipe.effectsAreDefault()) {
        applyColor(picture, recipe, hardwareThreads);
        return;
    }
    // The effects stage works on encoded values: the colour stage leaves them
    // so rather than decoding each value only for it to be encoded again.
    applyColorEncoded(picture, recipe, hardwareThreads);
    applyEffectsToEncoded(picture, recipe, hardwareThreads);
}

void applyDevelopment(ImageBuffer& picture, const DevelopSettings& recipe)
{
    applyDevelopment(picture, recipe, std::thread::hardware_concurrency());
}

DevelopSettings withSettingsInRange(const DevelopSettings& recipe)
{
    DevelopSettings out = recipe;
    for (const settings::ScalarRow& row : settings::scalarRows()) {
        double& v = out.*row.member;
        v = inRange(v, row.min, row.max, row.defaultValue);
    }
    for (HslBand& band : out.mixer)
        for (double* v : {&band.hue, &band.saturation, &band.luminance})
            *v = inRange(*v, -100.0, 100.0, 0.0);
    return out;
}

} // namespace brevo::develop
