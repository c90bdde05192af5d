#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace brevo::online
{

// Called exactly once: the body and an empty error, or an empty body and an error text.
using FetchCallback = std::function<void(const QByteArray& body, const QString& error)>;
using FetchFunction = std::function<void(const QUrl& url, FetchCallback callback)>;

// Longest answer handed on unless a fetch asks for another; a body of exactly this size is
// accepted.
inline constexpr qsizetype kMaxAnswerBytes = 262144;

struct FetchOptions {
    // Longest pause between data.
    int timeoutMs = 15000;
    // Longest whole transfer, so that a slow trickle ends too; 0 is twice timeoutMs.
    int wholeTransferMs = 0;
    // Longest body handed on; a longer one, announced or received, ends the transfer.
    qsizetype maxBytes = kMaxAnswerBytes;
    // Trusted in place of the system's certificates (a test server's own certificate).
    QList<QSslCertificate> caCertificates;
};

// One HTTPS GET of a small document. Address errors are answered at once on the calling
// thread; every other answer comes on the network thread, never on the caller's.
void httpGet(const QUrl& url, int timeoutSeconds, FetchCallback callback);
void httpGet(const QUrl& url, const FetchOptions& options, FetchCallback callback);

// Wraps a handler so that it runs on the receiver's thread, once, and not at all once the
// receiver has been destroyed. Called on the receiver's thread.
FetchCallback deliverTo(QObject* receiver, FetchCallback handler);

} // namespace brevo::online
