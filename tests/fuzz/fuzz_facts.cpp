// The size and capture facts an import reads of each photograph.
#include "fuzzinput.h"
#include "imagefacts.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    brevo::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)brevo::platform::readImageFacts(
        brevo::fuzz::writeFile(data, size, QStringLiteral("jpg")));
    return 0;
}
