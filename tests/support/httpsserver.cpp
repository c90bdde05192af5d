/*
 * Answers HTTPS requests on the loopback address with canned replies chosen by path. start makes a
 * key and certificate, puts them in the TLS configuration and then listens; the URLs carry the
 * listening port, so they are of use only after it. accept gathers a connection's bytes until a
 * blank line ends the headers, and answer then records that header block and picks the reply. Most
 * routes close the connection after the body, while a few hold it open on purpose.
 */
#include "httpsserver.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>

namespace brevo::test
{

namespace
{

// The size the routes are built around: "/exact" sends this many bytes, "/over" one more, and
// "/endless" eight times as many, 2097152.
constexpr qsizetype kCap = 262144;

// The BIO keeps ownership of its memory, so the text is copied and outlives it.
QByteArray memText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

// The certificate stands as both issuer and subject, since it signs itself. X509_add_ext stores a
// copy, so the extension is freed here whether or not it was added; freeing null does nothing.
bool addExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    const bool ok = ext && X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for 127.0.0.1 signed by its own key, valid for a day.
bool makeSelfSigned(QSslCertificate* certificate, QSslKey* key)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    if (!pkey || !cert) return false;
    // X.509 counts versions from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting an hour in the past keeps the certificate valid for a clock that runs slightly
    // behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), pkey.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // The signature covers the extensions, so they must be in place before X509_sign, which
    // returns 0 on failure.
    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1") ||
        X509_sign(cert.get(), pkey.get(), EVP_sha256()) == 0)
        return false;

    // PEM text carries both objects from OpenSSL to Qt. The key is written without a cipher, so
    // QSslKey needs no passphrase.
    std::unique_ptr<BIO, decltype(&BIO_free)> certPem(BIO_new(BIO_s_mem()), &BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyPem(BIO_new(BIO_s_mem()), &BIO_free);
    if (PEM_write_bio_X509(certPem.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyPem.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
            1)
        return false;
    *certificate = QSslCertificate(memText(certPem.get()), QSsl::Pem);
    *key = QSslKey(memText(keyPem.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    // Qt reports PEM it cannot read by a null object, not by an error.
    return !certificate->isNull() && !key->isNull();
}

// The headers must be empty or end in a line break, because Content-Length follows them directly.
QByteArray response(const QByteArray& status, const QByteArray& headers, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

} // namespace

HttpsServer::HttpsServer(QObject* parent) : QObject(parent)
{
    // This signal comes once a connection is in the queue, whereas newConnection can come while
    // the TLS handshake is still running.
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &HttpsServer::accept);
}

// False when the certificate cannot be made or the port cannot be opened. Naming no port lets the
// system pick a free one.
bool HttpsServer::start()
{
    QSslKey key;
    if (!makeSelfSigned(&m_certificate, &key)) return false;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_certificate);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    return m_server.listen(QHostAddress::LocalHost);
}

// The path needs its leading slash. It is filled in last, so percent escapes in it are not taken
// for placeholders.
QUrl HttpsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

QUrl HttpsServer::plainUrl(const QString& path) const
{
    // The port is the same one, where the server expects a TLS handshake.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

QByteArray HttpsServer::header(const QByteArray& request, const QByteArray& name)
{
    for (const QByteArray& line : request.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

void HttpsServer::accept()
{
    while (m_server.hasPendingConnections()) {
        auto* socket = static_cast<QSslSocket*>(m_server.nextPendingConnection());
        // Shared because the lambda is copied into the connection: both copies must add to one
        // buffer.
        auto buffer = std::make_shared<QByteArray>();
        auto read = [this, socket, buffer] {
            // Once the headers are complete, further bytes are ignored, so a connection is
            // answered at most once.
            if (buffer->contains("\r\n\r\n")) return;
            *buffer += socket->readAll();
            if (buffer->contains("\r\n\r\n"))
                answer(socket, buffer->left(buffer->indexOf("\r\n\r\n")));
        };
        connect(socket, &QIODevice::readyRead, socket, read);
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came before readyRead was connected would raise no new signal, so they are
        // read now.
        read();
    }
}

void HttpsServer::answer(QSslSocket* socket, const QByteArray& request)
{
    m_requests.append(request);
    // "GET /notice HTTP/1.1" gives "/notice". A query string stays part of the path and must match
    // too.
    const QByteArray path = request.left(request.indexOf('\n')).split(' ').value(1);
    const auto send = [socket](const QByteArray& bytes) {
        socket->write(bytes);
        // Closes only after the pending bytes are written; the disconnected signal then deletes
        // the socket.
        socket->disconnectFromHost();
    };
    // Checked first, so an entry in files replaces a built-in route of the same path.
    if (files.contains(path)) {
        send(response("200 OK", {}, files.value(path)));
    } else if (path == "/notice") {
        send(response("200 OK", {}, "hello"));
    } else if (path == "/empty") {
        send(response("200 OK", {}, {}));
    } else if (path == "/exact") {
        send(response("200 OK", {}, QByteArray(kCap, 'a')));
    } else if (path == "/over") {
        send(response("200 OK", {}, QByteArray(kCap + 1, 'a')));
    } else if (path == "/missing") {
        send(response("404 Not Found", {}, "Not here"));
    } else if (path == "/cookie") {
        // Counted before replying, so the first body is "1". A reply taken from a client's cache
        // leaves the count as it was.
        ++m_cookieHits;
        send(response("200 OK",
                      "Set-Cookie: session=secret; Path=/\r\nCache-Control: max-age=3600\r\n",
                      QByteArray::number(m_cookieHits)));
    } else if (path == "/to-http") {
        send(response("302 Found", "Location: " + plainUrl("/notice").toEncoded() + "\r\n", {}));
    } else if (path == "/endless") {
        // Far more than the cap, its length unannounced, and never finished.
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        socket->write(QByteArray(8 * kCap, 'e'));
    } else if (path == "/trickle") {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
        // The timer belongs to the socket and ends with it. With trickleMs at 400 a byte goes out
        // every 100 ms, so the announced 100000 bytes would take 10000 seconds.
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write("t"); });
        drip->start(trickleMs / 4);
    }
    // "/stall" and unknown paths get no answer at all.
}

} // namespace brevo::test
