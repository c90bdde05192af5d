// A develop recipe as stored in a project or sent with a preset.
#include "developsettings.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    brevo::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool ok = false;
    const brevo::DevelopSettings settings =
        brevo::DevelopSettings::fromBytes(brevo::fuzz::bytes(data, size), &ok);
    // What was read must write out and read back the same.
    if (ok) {
        bool again = false;
        if (!(brevo::DevelopSettings::fromBytes(settings.toBytes(), &again) == settings) || !again)
            __builtin_trap();
    }
    return 0;
}
