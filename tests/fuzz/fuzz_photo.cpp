// A photograph of one format (BREVO_FUZZ_SUFFIX) loaded for the editor and
// read for a thumbnail.
#include "fuzzinput.h"
#include "photoload.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    brevo::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = brevo::fuzz::writeFile(data, size, QStringLiteral(BREVO_FUZZ_SUFFIX));
    (void)brevo::photo::load(path, 256);
    (void)brevo::photo::quickPreview(path, 128);
    return 0;
}
