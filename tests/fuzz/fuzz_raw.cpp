// A camera RAW file through LibRaw: its facts, then a half-size decode.
#include "fuzzinput.h"
#include "rawfile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    brevo::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = brevo::fuzz::writeFile(data, size, QStringLiteral("dng"));
    if (brevo::raw::inspect(path).isRaw) (void)brevo::raw::decode(path, true);
    return 0;
}
