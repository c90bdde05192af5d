/*
 * Makes P-256 keys and signatures for tests with OpenSSL. makeSigningKey yields the public point
 * and the private key as PEM text; signRaw reads that PEM back, signs, and turns OpenSSL's DER
 * signature into fixed-width bytes; signatureText puts a tag before the document and encodes the
 * result. Failures come back as empty bytes, or as a key whose isValid is false.
 */
#include "signing.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>

#include <cstring>
#include <memory>

namespace brevo::test
{

namespace
{
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
} // namespace

SigningKey makeSigningKey()
{
    SigningKey out;
    KeyPtr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    if (!key) return out;
    // An uncompressed point is the byte 4 and two 32-byte coordinates: 1 + 32 + 32 = 65.
    unsigned char point[65];
    size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                        &length) != 1)
        return out;
    out.publicKey = QByteArray(reinterpret_cast<const char*>(point), qsizetype(length));
    BioPtr bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return out;
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The BIO owns the memory behind data, so the text is copied before the BIO is freed.
    out.privatePem = QByteArray(data, size);
    return out;
}

QByteArray signRaw(const SigningKey& key, const QByteArray& message)
{
    BioPtr bio(BIO_new_mem_buf(key.privatePem.constData(), int(key.privatePem.size())), &BIO_free);
    KeyPtr pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!pkey || !md ||
        EVP_DigestSignInit_ex(md.get(), nullptr, "SHA256", nullptr, nullptr, pkey.get(), nullptr) !=
            1)
        return {};
    const auto* in = reinterpret_cast<const unsigned char*>(message.constData());
    size_t length = 0;
    // Without a buffer this call only reports the largest size the signature can have, 72 bytes of
    // DER for P-256.
    if (EVP_DigestSign(md.get(), nullptr, &length, in, size_t(message.size())) != 1) return {};
    QByteArray der(qsizetype(length), '\0');
    auto* derBytes = reinterpret_cast<unsigned char*>(der.data());
    // The second call sets length to the bytes really written, often fewer than der holds, so the
    // parsing below goes by length.
    if (EVP_DigestSign(md.get(), derBytes, &length, in, size_t(message.size())) != 1) return {};
    // d2i_ECDSA_SIG moves the pointer it is given, so it gets a copy.
    const unsigned char* cursor = derBytes;
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(
        d2i_ECDSA_SIG(nullptr, &cursor, long(length)), &ECDSA_SIG_free);
    if (!sig) return {};
    QByteArray raw(64, '\0');
    auto* rawBytes = reinterpret_cast<unsigned char*>(raw.data());
    // DER drops leading zeros, and the padding puts them back: a 31-byte r gets one zero byte in
    // front, so s starts at byte 32 whatever the values.
    BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), rawBytes, 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), rawBytes + 32, 32);
    return raw;
}

QByteArray signatureText(const SigningKey& key, const char* tag, const QByteArray& document)
{
    // The added 1 takes in the tag's NUL, which marks where the tag ends: "ab" with "c" signs
    // other bytes than "a" with "bc".
    const QByteArray message = QByteArray(tag, qsizetype(std::strlen(tag) + 1)) + document;
    return signRaw(key, message).toBase64();
}

bool isP256Point(const QByteArray& point)
{
    std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group(
        EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1), &EC_GROUP_free);
    std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> p(EC_POINT_new(group.get()),
                                                          &EC_POINT_free);
    // The size is tested first, so at(0) is not reached for empty input; a 33-byte compressed
    // point is refused.
    return point.size() == 65 && point.at(0) == '\x04' &&
           EC_POINT_oct2point(group.get(), p.get(),
                              reinterpret_cast<const unsigned char*>(point.constData()),
                              size_t(point.size()), nullptr) == 1 &&
           EC_POINT_is_on_curve(group.get(), p.get(), nullptr) == 1;
}

} // namespace brevo::test
