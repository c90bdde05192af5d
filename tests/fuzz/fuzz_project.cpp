// A project file: an SQLite database written by this or another copy of the
// program, opened and read the way opening a project does.
#include "fuzzinput.h"
#include "projectsession.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    brevo::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = brevo::fuzz::writeFile(data, size, QStringLiteral("brevobook"));
    auto session = brevo::ProjectSession::open(path);
    // What a file held reaches the writes too: a save after a change.
    if (session.ok()) {
        (*session.value)->setName(QStringLiteral("Fuzzed"));
        (*session.value)->save();
    }
    return 0;
}
