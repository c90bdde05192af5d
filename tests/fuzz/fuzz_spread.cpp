// An album spread document as stored in a project.
#include "album.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    brevo::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool ok = false;
    const brevo::AlbumSpread spread =
        brevo::AlbumSpread::fromBytes(QStringLiteral("s"), brevo::fuzz::bytes(data, size), &ok);
    if (ok) (void)spread.toBytes();
    return 0;
}
