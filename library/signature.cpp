/*
 * Verifies ECDSA signatures on the P-256 curve with SHA-256, through OpenSSL. The checks for
 * manifests and preset files differ only in the tag put before the document; both decode the
 * base64 signature and end in verifyEcdsa. There the raw signature is rewritten as DER and the
 * public point becomes an OpenSSL key. Every failure on the way, from a wrong length to a
 * mismatch, gives the same plain false.
 */
#include "signature.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <memory>

namespace brevo::online
{

namespace
{

// An uncompressed point: the byte 0x04, then x and y of 32 bytes each, 1 + 2 * 32 = 65.
constexpr qsizetype kKeyBytes = 65;
constexpr qsizetype kHalfBytes = 32;

const char kProductionKeyHex[] = "04044fc884a47d9eccadf70ccde70fbb96c0813d9ef9b461e6b5263896c808"
                                 "43eec79df56080c06f3105dbc6fd058bd6100e423a623af10d6beff80e9aa1"
                                 "47e156";

// DER wants the shortest signed form: 00 00 7f becomes 02 01 7f, and a lone 80 becomes 02 02 00
// 80, as its top bit would otherwise make it negative. The loop leaves the last byte, so zero is
// still one byte long. The input must not be empty.
QByteArray derInteger(QByteArray bytes)
{
    qsizetype zeros = 0;
    while (zeros < bytes.size() - 1 && bytes.at(zeros) == '\0')
        ++zeros;
    bytes.remove(0, zeros);
    if (static_cast<unsigned char>(bytes.at(0)) & 0x80) bytes.prepend('\0');
    return QByteArray(1, '\x02') + char(bytes.size()) + bytes;
}

bool checkSigned(const char* tag, qsizetype tagBytes, const QByteArray& document,
                 const QByteArray& signatureText, const QByteArray& publicKey)
{
    const QByteArray raw = QByteArray::fromBase64(signatureText.trimmed());
    // The tag is part of the signed message, so the signer must have signed the same tag bytes
    // followed by the document.
    return verifyEcdsa(publicKey, QByteArray(tag, tagBytes) + document, raw);
}

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Gives a null pointer when any OpenSSL step fails; the caller must test for it.
KeyPtr publicKeyFromPoint(const QByteArray& point)
{
    KeyPtr key(nullptr, &EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return key;
    char group[] = "prime256v1";
    QByteArray bytes = point;
    // The parameters only point at group and bytes, so both must live until EVP_PKEY_fromdata
    // returns. The size 0 has OpenSSL measure the group name itself.
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
                           OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, bytes.data(),
                                                             static_cast<size_t>(bytes.size())),
                           OSSL_PARAM_construct_end()};
    EVP_PKEY* made = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &made, EVP_PKEY_PUBLIC_KEY, params) == 1) key.reset(made);
    return key;
}

} // namespace

QByteArray productionPublicKey()
{
    static const QByteArray key = QByteArray::fromHex(kProductionKeyHex);
    return key;
}

bool checkManifest(const QByteArray& document, const QByteArray& signatureText,
                   const QByteArray& publicKey)
{
    return checkSigned(kUpdateDomainTag, sizeof kUpdateDomainTag, document, signatureText,
                       publicKey);
}

bool checkPresetFile(const QByteArray& document, const QByteArray& signatureText,
                     const QByteArray& publicKey)
{
    return checkSigned(kPresetDomainTag, sizeof kPresetDomainTag, document, signatureText,
                       publicKey);
}

QByteArray derSignature(const QByteArray& rawSignature)
{
    if (rawSignature.size() != 2 * kHalfBytes) return {};
    const QByteArray both =
        derInteger(rawSignature.left(kHalfBytes)) + derInteger(rawSignature.right(kHalfBytes));
    // One length byte is enough: each integer takes at most 2 + 33 bytes, so both take at most 70,
    // below the 128 where DER needs a longer form.
    return QByteArray(1, '\x30') + char(both.size()) + both;
}

bool verifyEcdsa(const QByteArray& publicKey, const QByteArray& message,
                 const QByteArray& rawSignature)
{
    // The length is tested first, so at(0) is never reached on an empty key.
    if (publicKey.size() != kKeyBytes || publicKey.at(0) != '\x04' ||
        rawSignature.size() != 2 * kHalfBytes)
        return false;
    const QByteArray der = derSignature(rawSignature);
    bool ok = false;
    if (KeyPtr key = publicKeyFromPoint(publicKey)) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(),
                                                                   &EVP_MD_CTX_free);
        // Compared with 1 because OpenSSL reports some errors as negative numbers, which would
        // count as true in a plain test.
        ok = md &&
             EVP_DigestVerifyInit_ex(md.get(), nullptr, "SHA256", nullptr, nullptr, key.get(),
                                     nullptr) == 1 &&
             EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(der.constData()),
                              static_cast<size_t>(der.size()),
                              reinterpret_cast<const unsigned char*>(message.constData()),
                              static_cast<size_t>(message.size())) == 1;
    }
    // The error queue is per thread and shared with Qt's TLS code: leave nothing in it.
    ERR_clear_error();
    return ok;
}

} // namespace brevo::online
