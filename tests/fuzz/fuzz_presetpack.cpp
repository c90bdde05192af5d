// A preset pack document and the pack index of the maker's web service.
#include "fuzzinput.h"
#include "presetpacks.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    brevo::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = brevo::fuzz::bytes(data, size);
    QString id, name;
    int version = 0;
    QList<brevo::Preset> presets;
    (void)brevo::PresetPacks::parsePack(bytes, id, name, version, presets);
    QList<brevo::PresetPacks::Listed> entries;
    (void)brevo::PresetPacks::parseIndex(bytes, entries);
    return 0;
}
