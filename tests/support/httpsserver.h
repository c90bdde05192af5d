#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslServer>
#include <QUrl>

namespace brevo::test
{

// A loopback HTTPS server with a self-signed certificate made at run time. Routes:
// /notice, /empty, /exact (262144 bytes), /over (262145 bytes), /endless (a long body that never
// ends, its length unannounced), /missing (404), /stall (no answer), /trickle (one byte per
// quarter of trickleMs), /cookie (sets a cookie and allows caching; the body counts the
// requests), /to-http (redirect to plain http); and each path of `files` with its body.
class HttpsServer : public QObject
{
  public:
    explicit HttpsServer(QObject* parent = nullptr);

    bool start();
    QUrl url(const QString& path) const;
    QUrl plainUrl(const QString& path) const;
    QSslCertificate certificate() const { return m_certificate; }

    // The header block of every request received, in order.
    const QList<QByteArray>& requests() const { return m_requests; }
    static QByteArray header(const QByteArray& request, const QByteArray& name);

    int trickleMs = 400;
    QHash<QByteArray, QByteArray> files;

  private:
    void accept();
    void answer(QSslSocket* socket, const QByteArray& request);

    QSslServer m_server;
    QSslCertificate m_certificate;
    QList<QByteArray> m_requests;
    int m_cookieHits = 0;
};

} // namespace brevo::test
