// The look notation of built-in looks and packs.
#include "fuzzinput.h"
#include "looks.h"

// Starts the application once, then parses each input as UTF-8 text into a recipe and settings,
// and makes a slug from the same text.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    brevo::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(brevo::fuzz::bytes(data, size));
    (void)brevo::settingsFromRecipe(brevo::parseLookRecipe(text));
    (void)brevo::lookSlug(text);
    return 0;
}
