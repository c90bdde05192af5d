// The maker's update notice: a document whose signature holds, so that the
// part after the check (its JSON) meets the input.
#include "fuzzinput.h"
#include "signature.h"
#include "signing.h"
#include "updatechecker.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace
{
// Signs each input with a key made once per process and hands it to an update checker through a
// fetch that never touches the network. The signature is computed from the input's own bytes, so a
// changed input still carries a matching one.
const brevo::test::SigningKey& key()
{
    static const brevo::test::SigningKey made = brevo::test::makeSigningKey();
    return made;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    brevo::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QByteArray notice(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray signature =
        brevo::test::signatureText(key(), brevo::online::kUpdateDomainTag, notice);
    brevo::online::UpdateChecker::Options options;
    options.currentVersion = QStringLiteral("1.0");
    options.publicKey = key().publicKey;
    options.manifestUrl = QUrl(QStringLiteral("https://example.invalid/update.json"));
    options.settingsPath = folder.filePath(QStringLiteral("settings.conf"));
    // Answers at once: the signature for a path ending in .sig, the notice for any other. Both are
    // captured by reference and must outlive the check, which the loop below waits for.
    options.fetch = [&](const QUrl& url, brevo::online::FetchCallback callback) {
        callback(url.path().endsWith(QLatin1String(".sig")) ? signature : notice, QString());
    };
    brevo::online::UpdateChecker checker(options);
    checker.checkNow(true);
    while (checker.checking())
        QCoreApplication::processEvents();
    return 0;
}
