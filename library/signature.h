#pragma once

#include <QByteArray>

namespace brevo::online
{

// Put in front of each signed document, NUL included, so that a signature made for one kind
// of document never passes for another. They must equal the signing side's tags.
inline constexpr char kUpdateDomainTag[] = "brevolinta-update-1";
inline constexpr char kPresetDomainTag[] = "brevolinta-presets-1";

// The maker's verification key: an uncompressed P-256 point of 65 bytes.
QByteArray productionPublicKey();

// Whether a document and the text of its ".sig" file (base64 of a raw 64-byte signature)
// fit together under the key, as an update notice or as a preset file.
bool checkManifest(const QByteArray& document, const QByteArray& signatureText,
                   const QByteArray& publicKey);
bool checkPresetFile(const QByteArray& document, const QByteArray& signatureText,
                     const QByteArray& publicKey);

// ECDSA P-256 with SHA-256 over the message; the signature is r followed by s, 32 bytes each.
bool verifyEcdsa(const QByteArray& publicKey, const QByteArray& message,
                 const QByteArray& rawSignature);

// The DER form (SEQUENCE of two INTEGERs) of a raw 64-byte signature.
QByteArray derSignature(const QByteArray& rawSignature);

} // namespace brevo::online
