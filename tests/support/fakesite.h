/*
 * Answers fetches from a table of published bodies, in the mode set at the time of the call. Each
 * fetch is recorded first, so held and refused ones count too; a repeated address keeps only its
 * latest cap. The callable from function is bound to this object, which must outlive it.
 */
#pragma once

#include "httpfetch.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <utility>

namespace brevo::test
{

// Stands in for the network: answers by address, now, later or from another thread, refuses
// bodies over the asked cap as the real fetch does, and keeps every address asked for with
// its cap.
struct FakeSite {
    enum class Mode { Now, Hold, OtherThread };
    Mode mode = Mode::Now;
    QHash<QString, std::pair<QByteArray, QString>> answers;
    QStringList requested;
    QHash<QString, qsizetype> caps;
    // The test runs these callbacks itself; no answer or cap check has been applied to them.
    QList<std::pair<QUrl, online::FetchCallback>> held;
    QList<QThread*> threads;

    FakeSite() = default;
    FakeSite(const FakeSite&) = delete;
    FakeSite& operator=(const FakeSite&) = delete;

    ~FakeSite()
    {
        // Destroying a running QThread aborts the program, so each is waited for first.
        for (QThread* t : std::as_const(threads)) {
            t->wait();
            delete t;
        }
    }

    void publish(const QString& url, const QByteArray& body) { answers[url] = {body, QString()}; }

    void fetch(const QUrl& url, qsizetype maxBytes, const online::FetchCallback& callback)
    {
        requested.append(url.toString());
        caps[url.toString()] = maxBytes;
        if (mode == Mode::Hold) {
            held.append({url, callback});
            return;
        }
        auto answer = answers.value(url.toString(),
                                    {QByteArray(), QStringLiteral("The server answered 404.")});
        // A body of exactly maxBytes still passes.
        if (answer.first.size() > maxBytes)
            answer = {QByteArray(), QStringLiteral("The answer was too large.")};
        if (mode == Mode::Now) {
            callback(answer.first, answer.second);
            return;
        }
        // Captured by value, since fetch may return before the thread uses them.
        QThread* t = QThread::create([callback, answer] { callback(answer.first, answer.second); });
        threads.append(t);
        t->start();
    }

    online::FetchFunction function()
    {
        return [this](const QUrl& url, online::FetchCallback callback) {
            fetch(url, online::kMaxAnswerBytes, callback);
        };
    }
};

} // namespace brevo::test
