// A template file or template pack opened from disk.
#include "fuzzinput.h"
#include "templatefiles.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    brevo::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)brevo::templates::readFile(brevo::fuzz::writeFile(data, size, QStringLiteral("json")));
    return 0;
}
