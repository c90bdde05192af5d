#pragma once

#include <QByteArray>

namespace brevo::test
{

// A throw-away P-256 key pair made for one test run; the private half stays in memory.
struct SigningKey {
    QByteArray publicKey;  // 65-byte uncompressed point
    QByteArray privatePem; // PKCS#8 PEM
    bool isValid() const { return publicKey.size() == 65 && !privatePem.isEmpty(); }
};

SigningKey makeSigningKey();
// The raw 64-byte signature (r then s) of ECDSA with SHA-256 over the message.
QByteArray signRaw(const SigningKey& key, const QByteArray& message);
// The text of a ".sig" file: the base64 form of signRaw over the tag, its NUL and the document.
QByteArray signatureText(const SigningKey& key, const char* tag, const QByteArray& document);
// Whether the bytes are an uncompressed point on the P-256 curve.
bool isP256Point(const QByteArray& point);

} // namespace brevo::test
