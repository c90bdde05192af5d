#include "httpfetch.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <memory>

namespace brevo::online
{

namespace
{

const QByteArray kUserAgent = QByteArrayLiteral("Brevolinta-update-check");

QString tooLargeText()
{
    return QStringLiteral("The answer was too large.");
}

QString timedOutText()
{
    return QStringLiteral("The request timed out.");
}

QString serverAnsweredText(int status)
{
    return QStringLiteral("The server answered %1.").arg(status);
}

// Neither keeps cookies from answers nor sends any.
class NoCookieJar : public QNetworkCookieJar
{
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// One request with a manager of its own, so that nothing survives from one request to the next.
class Transfer : public QObject
{
  public:
    Transfer(const QUrl& url, const FetchOptions& options, FetchCallback callback, QObject* parent)
        : QObject(parent), m_url(url), m_options(options), m_callback(std::move(callback))
    {
    }

    void start()
    {
        auto* manager = new QNetworkAccessManager(this);
        manager->setCookieJar(new NoCookieJar(manager));
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

        QNetworkRequest request(m_url);
        request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setTransferTimeout(m_options.timeoutMs);
        if (!m_options.caCertificates.isEmpty()) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.setCaCertificates(m_options.caCertificates);
            request.setSslConfiguration(ssl);
        }

        m_reply = manager->get(request);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Transfer::checkAnnouncedLength);
        connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::take);
        connect(m_reply, &QNetworkReply::finished, this, &Transfer::complete);

        // The transfer time-out bounds a stall; this bounds a slow trickle.
        auto* deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this] { end({}, timedOutText()); });
        const int whole = m_options.wholeTransferMs;
        deadline->start(whole > 0 ? whole : 2 * m_options.timeoutMs);
    }

  private:
    int status() const
    {
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Refuse an oversized answer before its body arrives.
    void checkAnnouncedLength()
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (status() == 200 && length.isValid() && length.toLongLong() > m_options.maxBytes)
            end({}, tooLargeText());
    }

    // Only the body of a 200 answer is kept, and never more than the cap plus one read.
    void take()
    {
        const QByteArray chunk = m_reply->readAll();
        const int code = status();
        if (code != 200) {
            m_discarded += chunk.size();
            if (m_discarded > m_options.maxBytes) end({}, serverAnsweredText(code));
            return;
        }
        m_body += chunk;
        if (m_body.size() > m_options.maxBytes) end({}, tooLargeText());
    }

    void complete()
    {
        if (m_done) return;
        // A reply that Qt aborted itself (its transfer time-out) is closed already.
        if (m_reply->isOpen()) take();
        if (m_done) return;
        const QNetworkReply::NetworkError error = m_reply->error();
        const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Qt reports 4xx and 5xx answers as errors; they are answers all the same.
        const bool answered = code.isValid() && (error == QNetworkReply::NoError ||
                                                 (error >= QNetworkReply::ContentAccessDenied &&
                                                  error < QNetworkReply::ProtocolUnknownError) ||
                                                 (error >= QNetworkReply::InternalServerError &&
                                                  error <= QNetworkReply::UnknownServerError));
        if (!answered) {
            const bool timedOut = error == QNetworkReply::TimeoutError ||
                                  error == QNetworkReply::OperationCanceledError;
            end({}, timedOut ? timedOutText() : m_reply->errorString());
        } else if (code.toInt() != 200) {
            end({}, serverAnsweredText(code.toInt()));
        } else {
            end(m_body, {});
        }
    }

    void end(QByteArray body, const QString& error)
    {
        if (m_done) return;
        m_done = true;
        m_reply->disconnect(this);
        if (m_reply->isRunning()) m_reply->abort();
        m_body.clear();
        deleteLater();
        m_callback(body, error);
    }

    QUrl m_url;
    FetchOptions m_options;
    FetchCallback m_callback;
    QNetworkReply* m_reply = nullptr;
    QByteArray m_body;
    qsizetype m_discarded = 0;
    bool m_done = false;
};

// The thread on which every transfer runs and answers. It is stopped when the application
// object goes away; transfers still running then never answer.
QMutex networkMutex;
QThread* networkThread = nullptr;
QObject* networkHome = nullptr;

void stopNetworkThread()
{
    QThread* thread = nullptr;
    {
        QMutexLocker lock(&networkMutex);
        thread = std::exchange(networkThread, nullptr);
        networkHome = nullptr;
    }
    if (!thread) return;
    thread->quit();
    thread->wait();
    delete thread;
}

QObject* startedNetworkHome()
{
    QMutexLocker lock(&networkMutex);
    if (!networkThread) {
        networkThread = new QThread;
        networkThread->setObjectName(QStringLiteral("brevo-https"));
        networkHome = new QObject;
        networkHome->moveToThread(networkThread);
        QObject::connect(networkThread, &QThread::finished, networkHome, &QObject::deleteLater);
        networkThread->start();
        qAddPostRoutine(stopNetworkThread);
    }
    return networkHome;
}

} // namespace

void httpGet(const QUrl& url, int timeoutSeconds, FetchCallback callback)
{
    FetchOptions options;
    options.timeoutMs = timeoutSeconds * 1000;
    httpGet(url, options, std::move(callback));
}

void httpGet(const QUrl& url, const FetchOptions& options, FetchCallback callback)
{
    if (url.scheme() != QLatin1String("https")) {
        callback({}, QStringLiteral("Only https addresses are used."));
        return;
    }
    if (!url.isValid() || url.host().isEmpty()) {
        callback({}, QStringLiteral("Invalid address."));
        return;
    }
    QObject* home = startedNetworkHome();
    QMetaObject::invokeMethod(
        home,
        [home, url, options, callback = std::move(callback)] {
            (new Transfer(url, options, callback, home))->start();
        },
        Qt::QueuedConnection);
}

namespace
{
// Where an answer goes, known to the answering thread until the receiver is
// gone. It is no QObject: its release, on whichever thread and at whatever
// moment (the program's end, as Qt drops the posted calls), posts nothing.
struct Mailbox {
    QMutex mutex;
    QObject* receiver = nullptr;
    QMetaObject::Connection watch;
};
} // namespace

FetchCallback deliverTo(QObject* receiver, FetchCallback handler)
{
    auto box = std::make_shared<Mailbox>();
    box->receiver = receiver;
    // Runs in the receiver's destructor, before Qt drops the calls posted to
    // it: a call is posted while the receiver is known, or not at all.
    box->watch =
        QObject::connect(receiver, &QObject::destroyed, [weak = std::weak_ptr<Mailbox>(box)] {
            if (const auto box = weak.lock()) {
                QMutexLocker lock(&box->mutex);
                box->receiver = nullptr;
            }
        });
    return [box, handler = std::move(handler)](const QByteArray& body, const QString& error) {
        // Runs on the receiver's thread, the receiver alive, at most once.
        const auto deliver = [box, handler, body, error] {
            {
                QMutexLocker lock(&box->mutex);
                if (!box->receiver) return;
                box->receiver = nullptr;
            }
            QObject::disconnect(box->watch);
            handler(body, error);
        };
        QMutexLocker lock(&box->mutex);
        QObject* target = box->receiver;
        if (!target) return;
        if (target->thread() == QThread::currentThread()) {
            lock.unlock();
            deliver();
            return;
        }
        // The call holds the mailbox and the handler, neither of which posts
        // anything when it goes.
        QMetaObject::invokeMethod(target, deliver, Qt::QueuedConnection);
    };
}

} // namespace brevo::online
