#include "development.h"

#include "colorstage.h"
#include "effects.h"

#include <thread>

namespace brevo::develop
{

void applyDevelopment(ImageBuffer& picture, const DevelopSettings& recipe, unsigned hardwareThreads)
{
    applyColor(picture, recipe, hardwareThreads);
    applyEffects(picture, recipe, hardwareThreads);
}

void applyDevelopment(ImageBuffer& picture, const DevelopSettings& recipe)
{
    applyDevelopment(picture, recipe, std::thread::hardware_concurrency());
}

} // namespace brevo::develop
