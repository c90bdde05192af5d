/*
 * Tests the online side of the program in three layers: HTTPS fetches against a local server,
 * signature checks on signed, altered and mismatched data, and an update checker fed by a fake
 * site. One server, one temporary folder and two fresh signing keys are made before the tests and
 * shared by them. Fetch callbacks run on another thread, so the fetch helper posts each result
 * back to the test's thread, and a test must run its event loop to see it. The same executable
 * also serves as a helper program: one test starts it again with an environment variable set, and
 * it then plays out an exit with an unhandled answer instead of running tests.
 */
#include "fakesite.h"
#include "httpfetch.h"
#include "httpsserver.h"
#include "signature.h"
#include "signing.h"
#include "skips.h"
#include "startsprograms.h"
#include "updatechecker.h"
#include "webhost.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QMetaObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <thread>

using namespace brevo;
using namespace brevo::online;
using brevo::test::FakeSite;

namespace
{

// JSON fixtures are written with single quotes to stay readable.
QByteArray j(const QString& text)
{
    // Each single quote is turned into a double one, so a fixture can't hold an apostrophe inside
    // a value.
    return text.toUtf8().replace('\'', '"');
}

// The program's end as an update check's answer arrives: the answer is
// handed to the checker's thread, which quits before it takes it. With
// "outlives" the checker is deleted after the application, whose end then
// drops the answer; else the checker goes first, as the window's does.
int quitAsAnswered(int argc, char* argv[])
{
    // Declared before the application so that it is destroyed after it: locals go in reverse order
    // of declaration. It stays null unless the mode is "outlives".
    std::unique_ptr<UpdateChecker> outliving;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name plus four arguments: manifest address, certificate file, settings file and
    // mode. The parent test expects exit code 0, so a wrong count fails it.
    if (args.size() != 5) return 2;
    FetchOptions fetch;
    fetch.caCertificates = QSslCertificate::fromPath(args.at(2));
    // Lets the main thread sleep until the fetch thread has handed over its answer. No event loop
    // runs here, so the answer stays posted and unhandled while the function returns.
    QSemaphore answered;
    UpdateChecker::Options options;
    options.currentVersion = QStringLiteral("0.2.16");
    options.manifestUrl = QUrl(args.at(1));
    options.settingsPath = args.at(3);
    // The real HTTPS fetch is used, with only the extra certificate added, since the hand-over
    // between two real threads is what matters here.
    options.fetch = [&](const QUrl& url, FetchCallback callback) {
        httpGet(url, fetch,
                [&answered, callback](const QByteArray& body, const QString& error) mutable {
                    callback(body, error);
                    // Only the posted call holds what the answer was handed to now.
                    callback = nullptr;
                    // Released last, after the callback is both called and dropped. Released
                    // earlier, the main thread could begin its teardown while this thread still
                    // held the callback.
                    answered.release();
                });
    };
    // Declared after the application, so unless it is moved out below it is destroyed first, while
    // the application still exists.
    std::unique_ptr<UpdateChecker> checker = std::make_unique<UpdateChecker>(std::move(options));
    checker->checkNow(false);
    answered.acquire();
    // The move leaves the local pointer empty, so the checker's end shifts past the application's
    // destructor.
    if (args.at(4) == QLatin1String("outlives")) outliving = std::move(checker);
    return 0;
}

// What one fetch delivered. All four fields are assigned together, so once done is true the others
// are valid too.
struct Answer {
    bool done = false;
    bool onCallerThread = false;
    QByteArray body;
    QString error;
};

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data fills the
// table for the slot of the same name. Tests share the server, so they compare request counts with
// an earlier count instead of a fixed number. Those that open addresses empty m_opened again,
// because the next one expects to start from an empty list.
class OnlineTest : public QObject
{
    Q_OBJECT

  public slots:
    // Stands in for the browser. It has to be a slot, because QDesktopServices calls its handler
    // by name.
    void openUrl(const QUrl& url) { m_opened.append(url); }

  private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Moves the default configuration folder into the temporary one, so that a test using the
        // default settings path leaves the user's own settings alone.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        m_server.trickleMs = kTimeoutMs;
        QVERIFY(m_server.start());
        m_key = test::makeSigningKey();
        // A second valid key whose signatures are well formed but don't match m_key. It serves the
        // forged notices and the wrong-key row.
        m_otherKey = test::makeSigningKey();
        QVERIFY(m_key.isValid() && m_otherKey.isValid());
        // Both schemes are caught, so even an address wrongly opened over plain http would land in
        // m_opened and not in a real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    }

    void cleanupTestCase()
    {
        // The handlers point at this object, so they are removed before it is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // --- HTTPS fetch ---

    // The limits of the time-out rows are set so that only the one a row is
    // about can end it while the test waits.
    void fetchAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("wholeMs");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QString tooLarge = QStringLiteral("The answer was too large.");
        const QString timedOut = QStringLiteral("The request timed out.");
        // 100 * 120000 is 12000000 ms, over three hours and still within an int. The test stops
        // waiting after kWaitMs, so a limit set to this can't be what ended the request.
        const int never = 100 * kWaitMs;
        QTest::newRow("ok") << "/notice" << kWaitMs << 0 << QByteArray("hello") << QString();
        QTest::newRow("empty") << "/empty" << kWaitMs << 0 << QByteArray() << QString();
        // The cap itself is allowed: kMaxAnswerBytes bytes pass, and one byte more gives an error.
        // Failing rows expect an empty body, so a part already received is not handed on.
        QTest::newRow("exactly the cap")
            << "/exact" << kWaitMs << 0 << QByteArray(kMaxAnswerBytes, 'a') << QString();
        QTest::newRow("one byte over") << "/over" << kWaitMs << 0 << QByteArray() << tooLarge;
        QTest::newRow("endless body") << "/endless" << kWaitMs << 0 << QByteArray() << tooLarge;
        QTest::newRow("not found") << "/missing" << kWaitMs << 0 << QByteArray()
                                   << QStringLiteral("The server answered 404.");
        // The server stays silent, so the 1000 ms pause limit must end this request; the
        // whole-transfer limit is out of reach.
        QTest::newRow("stall ended by the pause limit")
            << "/stall" << kTimeoutMs << never << QByteArray() << timedOut;
        // A trickle never pauses for long: only the whole-transfer limit ends it.
        QTest::newRow("trickle ended by the whole-transfer limit")
            << "/trickle" << never << kTimeoutMs << QByteArray() << timedOut;
        // The whole-transfer limit is left at 0 here, and the trickle is still expected to time
        // out. Zero must therefore not come to mean endless.
        QTest::newRow("trickle under the default limits")
            << "/trickle" << kTimeoutMs << 0 << QByteArray() << timedOut;
    }

    void fetchAnswers()
    {
        QFETCH(QString, path);
        QFETCH(int, pauseMs);
        QFETCH(int, wholeMs);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const auto answer = fetch(m_server.url(path), true, pauseMs, kMaxAnswerBytes, wholeMs);
        // The wait runs the event loop, which is what lets the posted result arrive and set done.
        QTRY_VERIFY_WITH_TIMEOUT(answer->done, kWaitMs);
        QCOMPARE(answer->error, error);
        // Comparing sizes first makes a wrong length show up as two plain numbers before the
        // contents are compared.
        QCOMPARE(answer->body.size(), body.size());
        QCOMPARE(answer->body, body);
        QVERIFY(!answer->onCallerThread);
    }

    // A fetch may ask for a larger cap than the default one.
    void fetchHonoursAskedCap_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<qsizetype>("maxBytes");
        QTest::addColumn<QString>("error");
        // 4 * 1024 * 1024 bytes. The last row shows that this size is above the default cap, so
        // the first row passes only if the asked cap is really used.
        const qsizetype fourMiB = 4194304;
        const QString tooLarge = QStringLiteral("The answer was too large.");
        QTest::newRow("exactly the asked cap") << QByteArray("/4mib") << fourMiB << QString();
        QTest::newRow("one byte over the asked cap")
            << QByteArray("/4mib-and-one") << fourMiB << tooLarge;
        QTest::newRow("the default cap") << QByteArray("/4mib") << kMaxAnswerBytes << tooLarge;
    }

    void fetchHonoursAskedCap()
    {
        QFETCH(QByteArray, path);
        QFETCH(qsizetype, maxBytes);
        QFETCH(QString, error);
        m_server.files.insert("/4mib", QByteArray(4194304, 'b'));
        m_server.files.insert("/4mib-and-one", QByteArray(4194305, 'b'));
        // The fetch may pause for 30 seconds and the test waits 70, so a stalled transfer reports
        // its own error before the test gives up.
        const auto answer =
            fetch(m_server.url(QString::fromLatin1(path)), true, 30 * kTimeoutMs, maxBytes);
        QVERIFY(QTest::qWaitFor([&] { return answer->done; }, 70 * kTimeoutMs));
        QCOMPARE(answer->error, error);
        // The expected size comes from the served file on success and is 0 on an error, as a
        // refused answer carries no body.
        QCOMPARE(answer->body.size(), error.isEmpty() ? m_server.files.value(path).size() : 0);
    }

    void fetchRefusesPlainHttpWithoutConnecting()
    {
        const qsizetype before = m_server.requests().size();
        Answer answer;
        // The refusal must come before httpGet returns: done is checked right after the call, with
        // no event loop run. That is also why this callback can write straight to a local by
        // reference.
        httpGet(m_server.plainUrl(QStringLiteral("/notice")), 5,
                [&](const QByteArray& body, const QString& error) {
                    answer = {true, true, body, error};
                });
        QVERIFY(answer.done);
        QCOMPARE(answer.error, QStringLiteral("Only https addresses are used."));
        QVERIFY(answer.body.isEmpty());
        Answer invalid;
        // The scheme is https but there is no host, so this address passes the scheme rule and
        // must be refused as invalid.
        httpGet(QUrl(QStringLiteral("https://")), 5,
                [&](const QByteArray& body, const QString& error) {
                    invalid = {true, true, body, error};
                });
        QCOMPARE(invalid.error, QStringLiteral("Invalid address."));
        // Gives pending events a chance to run before the count is compared, so a request started
        // by mistake has an opening to show up.
        QTest::qWait(0);
        QCOMPARE(m_server.requests().size(), before);
    }

    void fetchSendsNoCookiesAndUsesNoCache()
    {
        const auto first = fetch(m_server.url(QStringLiteral("/cookie")));
        QTRY_VERIFY_WITH_TIMEOUT(first->done, kWaitMs);
        // The first answer has arrived by now, so a cookie or a cached copy from it would already
        // be there for this request to use.
        const auto second = fetch(m_server.url(QStringLiteral("/cookie")));
        QTRY_VERIFY_WITH_TIMEOUT(second->done, kWaitMs);
        QCOMPARE(second->error, QString());
        // A cached answer would repeat the first count.
        QCOMPARE(second->body.toInt(), first->body.toInt() + 1);
        const QByteArray request = m_server.requests().constLast();
        QVERIFY(test::HttpsServer::header(request, "Cookie").isEmpty());
        QCOMPARE(test::HttpsServer::header(request, "User-Agent"),
                 QByteArray("Brevolinta-update-check"));
    }

    void fetchRefusesRedirectToHttp()
    {
        const auto answer = fetch(m_server.url(QStringLiteral("/to-http")));
        QTRY_VERIFY_WITH_TIMEOUT(answer->done, kWaitMs);
        QVERIFY(!answer->error.isEmpty());
        QVERIFY(answer->body.isEmpty());
        // An error alone would not show where the fetch stopped. The last request the server saw
        // must not be the redirect's target.
        QVERIFY(!m_server.requests().constLast().startsWith("GET /notice"));
    }

    void fetchRefusesUntrustedCertificate()
    {
        // With trusted false the server's certificate is not added to the fetch options, so the
        // TLS handshake has nothing to accept it by.
        const auto answer = fetch(m_server.url(QStringLiteral("/notice")), false);
        QTRY_VERIFY_WITH_TIMEOUT(answer->done, kWaitMs);
        QVERIFY(!answer->error.isEmpty());
        QVERIFY(answer->body.isEmpty());
    }

    // --- Signatures ---

    void domainTagsAndKey()
    {
        // The tag goes into what is signed, so its exact length matters: a change in size would
        // make signatures made with the old tag fail.
        QCOMPARE(sizeof kUpdateDomainTag, size_t(20));
        QCOMPARE(sizeof kPresetDomainTag, size_t(21));
        // A public key with a mistyped byte would almost surely not be a point on the curve, which
        // this catches without needing the private key.
        QVERIFY(test::isP256Point(productionPublicKey()));
    }

    void signatures_data()
    {
        QTest::addColumn<bool>("preset");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("valid");

        const QByteArray doc = j(QStringLiteral("{'schema':1,'version':'0.2.17'}"));
        const QByteArray sig = test::signatureText(m_key, kUpdateDomainTag, doc);
        const QByteArray raw = QByteArray::fromBase64(sig);
        QByteArray flippedDoc = doc;
        // Byte 5 is the first e of "schema", and flipping its lowest bit gives d. The document is
        // still valid JSON, so only the signature can give the change away.
        flippedDoc[5] = char(flippedDoc[5] ^ 0x01);
        QByteArray flippedSig = raw;
        // The raw signature is 64 bytes, r and then s of 32 bytes each, so byte 40 lies in s.
        flippedSig[40] = char(flippedSig[40] ^ 0x01);
        QByteArray offCurve = m_key.publicKey;
        // An uncompressed P-256 point is 65 bytes: a marker, x and y. Index 64 is the last byte of
        // y, so y changes by one while x stays, and the pair no longer fits the curve.
        offCurve[64] = char(offCurve[64] ^ 0x01);
        const QByteArray presetSig = test::signatureText(m_key, kPresetDomainTag, doc);

        QTest::newRow("valid") << false << doc << sig << m_key.publicKey << true;
        // A signature file may end in a line break, and publish() writes its signatures that way.
        QTest::newRow("valid, final line break") << false << doc << sig + "\n"
                                                 << m_key.publicKey << true;
        QTest::newRow("valid preset") << true << doc << presetSig << m_key.publicKey << true;
        QTest::newRow("document byte flipped")
            << false << flippedDoc << sig << m_key.publicKey << false;
        QTest::newRow("signature byte flipped")
            << false << doc << flippedSig.toBase64() << m_key.publicKey << false;
        // The same document and key, signed under the other tag. This row and the next keep a
        // signature made for one purpose from counting for the other.
        QTest::newRow("preset tag as notice")
            << false << doc << presetSig << m_key.publicKey << false;
        QTest::newRow("notice tag as preset") << true << doc << sig << m_key.publicKey << false;
        QTest::newRow("wrong key") << false << doc << sig << m_otherKey.publicKey << false;
        // One byte short of r and s. Together with the 65-byte row it fixes the decoded length at
        // exactly 64.
        QTest::newRow("63 bytes") << false << doc << raw.left(63).toBase64() << m_key.publicKey
                                  << false;
        QTest::newRow("65 bytes") << false << doc << (raw + 'x').toBase64() << m_key.publicKey
                                  << false;
        QTest::newRow("not base64")
            << false << doc << QByteArray("not a signature at all!") << m_key.publicKey << false;
        QTest::newRow("empty") << false << doc << QByteArray() << m_key.publicKey << false;
        QTest::newRow("key of 64 bytes")
            << false << doc << sig << m_key.publicKey.left(64) << false;
        QTest::newRow("key off the curve") << false << doc << sig << offCurve << false;
    }

    void signatures()
    {
        QFETCH(bool, preset);
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, signature);
        QFETCH(QByteArray, key);
        QFETCH(bool, valid);
        QCOMPARE(preset ? checkPresetFile(document, signature, key)
                        : checkManifest(document, signature, key),
                 valid);
    }

    // Each row gives r as 32 bytes and the DER integer it should become: type 02, a length, then
    // the shortest form that still reads as positive. The literals are given with their lengths
    // because they hold null bytes, where a plain string would end.
    void derForm_data()
    {
        QTest::addColumn<QByteArray>("r");
        QTest::addColumn<QByteArray>("integer");
        const QByteArray tail(30, '\x11');
        // The leading 00 is dropped, leaving 31 bytes, 0x1f. The next byte, 7f, has its top bit
        // clear, so no padding is needed.
        QTest::newRow("leading zero")
            << QByteArray("\x00\x7f", 2) + tail << QByteArray("\x02\x1f\x7f", 3) + tail;
        // A first byte of 80 would read as negative, so a 00 goes in front and the length becomes
        // 33, 0x21.
        QTest::newRow("top bit set")
            << QByteArray("\x80\x01", 2) + tail << QByteArray("\x02\x21\x00\x80\x01", 5) + tail;
        // Stripping zeros must stop at the last byte: zero is written as one 00 byte, not as an
        // empty integer.
        QTest::newRow("zero") << QByteArray(32, '\0') << QByteArray("\x02\x01\x00", 3);
    }

    void derForm()
    {
        QFETCH(QByteArray, r);
        QFETCH(QByteArray, integer);
        // Starts with 22, so s needs neither stripping nor padding and always takes 2 + 32 = 34
        // bytes. Only r varies between the rows.
        const QByteArray s(32, '\x22');
        const QByteArray sInteger = QByteArray("\x02\x20", 2) + s;
        const QByteArray body = integer + sInteger;
        // One length byte is enough: the longest body here is 35 + 34 = 69 bytes, below the 128 at
        // which DER needs a longer length form.
        QCOMPARE(derSignature(r + s), QByteArray("\x30", 1) + char(body.size()) + body);
    }

    void derFormOfTwoHighHalves()
    {
        // Both halves need padding, the longest case: each integer takes 2 + 33 = 35 bytes, the
        // body 70 (0x46) and the whole 72. The second integer then starts at 2 + 35 = 37.
        const QByteArray der = derSignature(QByteArray(64, '\xff'));
        QCOMPARE(der.size(), 72);
        QCOMPARE(der.left(5), QByteArray("\x30\x46\x02\x21\x00", 5));
        QCOMPARE(der.mid(37, 3), QByteArray("\x02\x21\x00", 3));
    }

    // --- Update checker ---

    void isNewer_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("patch") << "0.2.17"
                               << "0.2.16" << true;
        // Parts are compared from the left, so 3 against 2 decides and the missing third part
        // doesn't matter.
        QTest::newRow("shorter") << "0.3"
                                 << "0.2.16" << true;
        // Parts are compared as numbers: 10 is above 9, although as text "0.10" sorts before
        // "0.9".
        QTest::newRow("two digits") << "0.10"
                                    << "0.9" << true;
        QTest::newRow("extra zero") << "0.2.16.0"
                                    << "0.2.16" << false;
        QTest::newRow("extra part") << "0.2.16.1"
                                    << "0.2.16" << true;
        QTest::newRow("letters count 0") << "1.0-beta"
                                         << "1.0" << false;
        QTest::newRow("same") << "0.2.16"
                              << "0.2.16" << false;
        QTest::newRow("older") << "0.2.9"
                               << "0.2.16" << false;
        QTest::newRow("empty") << ""
                               << "0" << false;
    }

    void isNewer()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(UpdateChecker::isNewer(candidate, current), newer);
    }

    void offersNewerSignedNoticeOnce()
    {
        FakeSite site;
        publish(site, notice(QStringLiteral("0.2.17")));
        UpdateChecker checker(options(site));
        QSignalSpy offers(&checker, &UpdateChecker::updateAvailable);
        checker.checkNow(false);
        // The fake site answers within the call unless its mode says otherwise, so the offer can
        // be checked without waiting.
        QCOMPARE(offers.size(), 1);
        QCOMPARE(offers.at(0).at(0).toString(), QStringLiteral("0.2.17"));
        // The second note in the fixture is the number 3. It becomes an empty string and keeps its
        // place, and the rest of the notice still counts.
        QCOMPARE(offers.at(0).at(1).toStringList(), QStringList({"Faster import", "", "Fixes"}));
        QVERIFY(checker.available());
        QVERIFY(!checker.checking());
        QCOMPARE(checker.latestVersion(), QStringLiteral("0.2.17"));
        QCOMPARE(checker.released(), QStringLiteral("2024-05-01"));
        QCOMPARE(checker.downloadUrl(), webAddress(QStringLiteral("/get/0.2.17")).toString());
        QCOMPARE(checker.status(), QStringLiteral("Version 0.2.17 is available."));
        // The notice is fetched first, then its signature from the same address with .sig added.
        QCOMPARE(site.requested,
                 QStringList({manifestUrl().toString(), manifestUrl().toString() + ".sig"}));
        // The version has already been offered by this checker, so finding it again must not send
        // the signal a second time.
        checker.checkNow(false);
        QCOMPARE(offers.size(), 1);

        checker.openDownload();
        QCOMPARE(m_opened, QList<QUrl>({webAddress(QStringLiteral("/get/0.2.17"))}));
        m_opened.clear();
    }

    void refusesBadNotices_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("noticeError");
        QTest::addColumn<QString>("signatureError");
        QTest::addColumn<bool>("forge");
        QTest::addColumn<QString>("status");
        const QString unreachable = QStringLiteral("Could not reach the update server.");
        const QString unverified =
            QStringLiteral("The update information could not be verified, so it was ignored.");
        const QString notUnderstood = QStringLiteral("The update information was not understood.");
        const QByteArray good = notice(QStringLiteral("0.2.17"));
        // The notice itself is good, and only the key behind the signature is wrong. The other
        // rows are signed with m_key, so they fail for their content or their transport.
        QTest::newRow("bad signature") << good << QString() << QString() << true << unverified;
        QTest::newRow("schema 2") << notice(QStringLiteral("0.2.17"), 2) << QString() << QString()
                                  << false << notUnderstood;
        QTest::newRow("schema as text") << j(QStringLiteral("{'schema':'1','version':'0.2.17'}"))
                                        << QString() << QString() << false << notUnderstood;
        QTest::newRow("no version") << j(QStringLiteral("{'schema':1}")) << QString() << QString()
                                    << false << notUnderstood;
        QTest::newRow("not JSON") << QByteArray("version 0.2.17") << QString() << QString() << false
                                  << notUnderstood;
        QTest::newRow("notice unreachable")
            << good << QStringLiteral("offline") << QString() << false << unreachable;
        QTest::newRow("signature unreachable")
            << good << QString() << QStringLiteral("offline") << false << unreachable;
    }

    void refusesBadNotices()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, noticeError);
        QFETCH(QString, signatureError);
        QFETCH(bool, forge);
        QFETCH(QString, status);
        FakeSite site;
        publish(site, body, forge ? m_otherKey : m_key);
        // Replaces one published answer with an error, so it must come after publish(). The other
        // answer stays in place, which tells the two unreachable rows apart.
        if (!noticeError.isEmpty()) site.answers[manifestUrl().toString()] = {{}, noticeError};
        if (!signatureError.isEmpty())
            site.answers[manifestUrl().toString() + ".sig"] = {{}, signatureError};

        // An automatic check that fails shows nothing.
        UpdateChecker quiet(options(site));
        quiet.checkNow(false);
        QCOMPARE(quiet.status(), QString());

        UpdateChecker checker(options(site));
        QSignalSpy offers(&checker, &UpdateChecker::updateAvailable);
        // A check without the false argument reports its failure in status(), unlike the quiet one
        // above. A separate checker keeps the two results apart.
        checker.checkNow();
        QCOMPARE(checker.status(), status);
        QVERIFY(!checker.available());
        QVERIFY(!checker.checking());
        QCOMPARE(checker.latestVersion(), QString());
        QCOMPARE(offers.size(), 0);
    }

    void reportsUpToDate()
    {
        FakeSite site;
        // The same version as the one options() sets as current, so the notice is valid but not
        // newer.
        publish(site, notice(QStringLiteral("0.2.16")));
        UpdateChecker checker(options(site));
        checker.checkNow();
        QCOMPARE(checker.status(), QStringLiteral("Brevolinta is up to date (0.2.16)."));
        QVERIFY(!checker.available());
    }

    void laterPersistsAcrossCheckers()
    {
        FakeSite site;
        publish(site, notice(QStringLiteral("0.2.17")));
        // Both checkers are given this one file. The first is gone before the second is made, so
        // the dismissal can only reach the second through the file.
        const QString settings = m_dir.filePath(QStringLiteral("later.conf"));
        {
            UpdateChecker checker(options(site, settings));
            checker.checkNow(false);
            QVERIFY(checker.available());
            checker.dismiss();
            QVERIFY(!checker.available());
        }
        QCOMPARE(QSettings(settings, QSettings::IniFormat).value("updates/dismissed").toString(),
                 QStringLiteral("0.2.17"));

        UpdateChecker again(options(site, settings));
        QSignalSpy offers(&again, &UpdateChecker::updateAvailable);
        // A dismissed version is still named in the status when the user asks, but it is neither
        // offered nor marked as available.
        again.checkNow();
        QVERIFY(!again.available());
        QCOMPARE(offers.size(), 0);
        QCOMPARE(again.status(), QStringLiteral("Version 0.2.17 is available."));

        // The dismissal holds for 0.2.17 alone, so a later version is offered again, even by an
        // automatic check.
        publish(site, notice(QStringLiteral("0.2.18")));
        again.checkNow(false);
        QVERIFY(again.available());
        QCOMPARE(offers.size(), 1);
    }

    void defaultSettingsFileLiesInConfigFolder()
    {
        // The path starts at the XDG_CONFIG_HOME set in initTestCase(), so that variable must be
        // set before this runs.
        const QString expected =
            m_dir.filePath(QStringLiteral("config/Brevolinta/Brevolinta.conf"));
        QCOMPARE(UpdateChecker::defaultSettingsPath(), expected);
        FakeSite site;
        UpdateChecker::Options o = options(site);
        o.settingsPath.clear();
        UpdateChecker checker(std::move(o));
        checker.setEnabled(false);
        QCOMPARE(QSettings(expected, QSettings::IniFormat).value("updates/check").toBool(), false);
    }

    void downloadAddressMustBeOnMakersHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("kept");
        const QString host = webHost();
        QTest::newRow("maker's host") << "https://" + host + "/get" << true;
        QTest::newRow("www") << "https://www." + host + "/get" << true;
        QTest::newRow("plain http") << "http://" + host + "/get" << false;
        QTest::newRow("other host") << QStringLiteral("https://example.org/get") << false;
        // The maker's host is only the beginning of this host name, so comparing prefixes would
        // wrongly accept it.
        QTest::newRow("look-alike") << "https://" + host + ".example.org/get" << false;
        // notice() leaves the url field out when the text is empty, so this row covers a notice
        // without an address.
        QTest::newRow("missing") << QString() << false;
    }

    void downloadAddressMustBeOnMakersHost()
    {
        QFETCH(QString, url);
        QFETCH(bool, kept);
        FakeSite site;
        publish(site, notice(QStringLiteral("0.2.17"), 1, url));
        UpdateChecker checker(options(site));
        checker.checkNow();
        const QString fallback = webAddress(QStringLiteral("/download/")).toString();
        // A refused address doesn't void the notice: the checker falls back to the general
        // download page on the maker's host.
        QCOMPARE(checker.downloadUrl(), kept ? url : fallback);
        checker.openDownload();
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(UpdateChecker::isProductAddress(m_opened.constFirst()));
        m_opened.clear();
    }

    void enabledSwitch()
    {
        FakeSite site;
        publish(site, notice(QStringLiteral("0.2.16")));
        const QString settings = m_dir.filePath(QStringLiteral("switch.conf"));
        UpdateChecker checker(options(site, settings));
        QVERIFY(checker.enabled());
        QSignalSpy switched(&checker, &UpdateChecker::enabledChanged);
        checker.setEnabled(false);
        QCOMPARE(switched.size(), 1);
        QVERIFY(site.requested.isEmpty());
        // An automatic check does nothing while the switch is off, not even a request.
        checker.checkNow(false);
        QVERIFY(site.requested.isEmpty());
        // A second checker on the same settings file sees the switch off, so the choice was stored
        // and not just kept in memory.
        QCOMPARE(UpdateChecker(options(site, settings)).enabled(), false);

        checker.setEnabled(true);
        QCOMPARE(switched.size(), 2);
        // Switching on starts a check at once, without a call to checkNow(): one request for the
        // notice and one for its signature.
        QCOMPARE(site.requested.size(), 2);
    }

    void oneCheckAtATime()
    {
        FakeSite site;
        site.mode = FakeSite::Mode::Hold;
        UpdateChecker checker(options(site));
        checker.checkNow(false);
        QVERIFY(checker.checking());
        // Even a check the user asks for is ignored while another is under way. The held answer
        // never comes, so the first check stays open and the request count stays at 1.
        checker.checkNow(true);
        QCOMPARE(site.requested.size(), 1);
        QCOMPARE(checker.status(), QString());
    }

    // An answer handed over from another thread, which then lets go of its callback, reaches
    // its receiver also where deletions are carried out before other posted events, as Qt
    // Test's waits and nested loops do.
    void anAnswerIsNotOvertakenByTheEndOfItsCallback()
    {
        QObject receiver;
        bool handled = false;
        // Held by pointer so that the other thread can both call the callback and destroy it
        // there.
        auto callback = std::make_unique<FetchCallback>(
            deliverTo(&receiver, [&](const QByteArray&, const QString&) { handled = true; }));
        std::thread([&callback] {
            (*callback)(QByteArrayLiteral("answer"), QString());
            callback.reset();
        }).join();
        // Handles only pending deletions and leaves other events queued. join() has returned, so
        // the answer and whatever the callback's end posted are both waiting, and the deletions
        // get their turn first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY_WITH_TIMEOUT(handled, kWaitMs);
    }

    // An answer handed over as the program ends lets it end.
    void quittingAsAnAnswerArrivesEnds_data()
    {
        QTest::addColumn<QString>("checker");
        QTest::addRow("checker deleted before the application") << QStringLiteral("deleted");
        QTest::addRow("checker outlives the application") << QStringLiteral("outlives");
    }
    void quittingAsAnAnswerArrivesEnds()
    {
        REQUIRE_STARTING_PROGRAMS();
        QFETCH(QString, checker);
        // The helper program can't share this process's memory, so the server's certificate is
        // passed to it as a file for it to trust.
        const QString certificate = m_dir.filePath(QStringLiteral("server.pem"));
        QFile pem(certificate);
        QVERIFY(pem.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(pem.write(m_server.certificate().toPem()) > 0);
        pem.close();
        const qsizetype asked = m_server.requests().size();

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BREVO_QUIT_AS_ANSWERED"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        // A failed check returns from the test early. The guard then ends a helper that is still
        // running, and being declared after program, it acts before program is destroyed.
        const auto stop = qScopeGuard([&program] {
            if (program.state() == QProcess::NotRunning) return;
            program.kill();
            program.waitForFinished();
        });
        // Starts this same test executable; the variable set above sends it to quitAsAnswered(),
        // which reads these arguments in this order.
        program.start(QCoreApplication::applicationFilePath(),
                      {m_server.url(QStringLiteral("/notice")).toString(), certificate,
                       m_dir.filePath(QStringLiteral("quit-%1.conf").arg(++m_settingsCount)),
                       checker});
        QVERIFY(program.waitForStarted());
        // A start and an end take a second; a hang never ends.
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, kQuitWaitMs);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Exactly one more request: the signature would be asked for only after the notice had
        // been handled, and the helper ends before that.
        QCOMPARE(m_server.requests().size(), asked + 1);
    }

    void answersFromAnotherThread()
    {
        FakeSite site;
        site.mode = FakeSite::Mode::OtherThread;
        publish(site, notice(QStringLiteral("0.2.17")));
        UpdateChecker checker(options(site));
        QSignalSpy offers(&checker, &UpdateChecker::updateAvailable);
        QThread* handledOn = nullptr;
        connect(&checker, &UpdateChecker::updateAvailable, this,
                [&] { handledOn = QThread::currentThread(); });
        checker.checkNow();
        // The answer comes from another thread, so unlike in the direct mode the offer needs the
        // event loop to run.
        QTRY_COMPARE_WITH_TIMEOUT(offers.size(), 1, 60000);
        QCOMPARE(handledOn, QThread::currentThread());

        // An answer for a checker that is gone is dropped.
        FakeSite late;
        late.mode = FakeSite::Mode::Hold;
        auto gone = std::make_unique<UpdateChecker>(options(late));
        gone->checkNow();
        QCOMPARE(late.held.size(), 1);
        gone.reset();
        // Copied out of the held list, so the callback is still there to be called after its
        // checker has been destroyed.
        FetchCallback callback = late.held.constFirst().second;
        QThread* t = QThread::create([callback] { callback("x", QString()); });
        t->start();
        QVERIFY(t->wait(60000));
        delete t;
        // Runs whatever the late call may have posted. If that touched the destroyed checker, it
        // would happen here, while the test is watching.
        QTest::qWait(0);
        QCOMPARE(late.requested.size(), 1);
    }

    void automaticChecksScheduleTimers()
    {
        FakeSite site;
        UpdateChecker::Options o = options(site);
        o.automaticChecks = true;
        UpdateChecker automatic(std::move(o));
        const QTimer* timer = automatic.findChild<QTimer*>();
        QVERIFY(timer && timer->isActive());
        // Six hours in milliseconds, 21600000. The timer is found as a child of the checker, so it
        // ends with it.
        QCOMPARE(timer->interval(), 6 * 60 * 60 * 1000);

        // options() doesn't set automaticChecks, so this also shows that the default is to have no
        // timer.
        UpdateChecker manual(options(site));
        QVERIFY(!manual.findChild<QTimer*>());
    }

  private:
    // Used both as the short limit in the time-out rows and as the unit for some longer waits, so
    // changing it shifts those too.
    static constexpr int kTimeoutMs = 1000;
    // How long a test waits for an answer: far longer than a busy machine needs.
    static constexpr int kWaitMs = 120000;
    static constexpr int kQuitWaitMs = 60000;

    // Starts a fetch and returns at once; the caller waits for done. The result is shared with the
    // callback, so it stays alive even if a test fails and returns before the answer comes.
    std::shared_ptr<Answer> fetch(const QUrl& url, bool trusted = true, int timeoutMs = kWaitMs,
                                  qsizetype maxBytes = kMaxAnswerBytes, int wholeTransferMs = 0)
    {
        auto answer = std::make_shared<Answer>();
        FetchOptions o;
        o.timeoutMs = timeoutMs;
        o.wholeTransferMs = wholeTransferMs;
        o.maxBytes = maxBytes;
        if (trusted) o.caCertificates = {m_server.certificate()};
        QThread* caller = QThread::currentThread();
        httpGet(url, o, [this, answer, caller](const QByteArray& body, const QString& error) {
            // Read here, in the callback itself, because the posted function below always runs on
            // this object's thread.
            const bool onCaller = QThread::currentThread() == caller;
            // Posting the result means the answer is written and read on the test's thread only,
            // so it needs no lock.
            QMetaObject::invokeMethod(
                this,
                [answer, onCaller, body, error] {
                    *answer = {true, onCaller, body, error};
                },
                Qt::QueuedConnection);
        });
        return answer;
    }

    static QUrl manifestUrl() { return webAddress(QStringLiteral("/updates/latest.json")); }

    // Builds a notice whose url is the version's own page by default, the given text, or left out
    // for an empty text. The 3 among the notes is there on purpose, as an entry that isn't text.
    static QByteArray notice(const QString& version, int schema = 1,
                             const QString& url = QStringLiteral("default"))
    {
        const QString link = url == QLatin1String("default")
                                 ? webAddress(QStringLiteral("/get/") + version).toString()
                                 : url;
        // The schema is filled in first, then version and link in one call, so a percent sign in
        // the link is not taken for a placeholder. j() comes last and turns the quotes of the
        // whole text, the link's included.
        return j(QStringLiteral("{'schema':%1,'version':'%2','notes':['Faster import',3,'Fixes'],"
                                "'released':'2024-05-01'%3}")
                     .arg(schema)
                     .arg(version, link.isEmpty() ? QString() : ",'url':'" + link + "'"));
    }

    // A separate overload, because a default argument can't refer to the member m_key.
    void publish(FakeSite& site, const QByteArray& body) { publish(site, body, m_key); }

    // Signs the body exactly as given, so even a malformed notice gets a valid signature and is
    // refused for its content alone. Publishing again replaces both answers.
    void publish(FakeSite& site, const QByteArray& body, const test::SigningKey& key)
    {
        site.answers[manifestUrl().toString()] = {body, QString()};
        site.answers[manifestUrl().toString() + ".sig"] = {
            test::signatureText(key, kUpdateDomainTag, body) + "\n", QString()};
    }

    // Settings for a checker at version 0.2.16 that trusts m_key and fetches from the fake site.
    // Without a settings path each call names a new file, s1.conf, then s2.conf, so no switch or
    // dismissal carries over from another test.
    UpdateChecker::Options options(FakeSite& site, const QString& settings = {})
    {
        UpdateChecker::Options o;
        o.currentVersion = QStringLiteral("0.2.16");
        o.publicKey = m_key.publicKey;
        o.manifestUrl = manifestUrl();
        o.fetch = site.function();
        o.settingsPath = settings.isEmpty()
                             ? m_dir.filePath(QStringLiteral("s%1.conf").arg(++m_settingsCount))
                             : settings;
        return o;
    }

    QTemporaryDir m_dir;
    test::HttpsServer m_server;
    test::SigningKey m_key;
    test::SigningKey m_otherKey;
    // Addresses handed to openUrl(), oldest first.
    QList<QUrl> m_opened;
    // Raised before each use and shared with the helper program's settings files, so that no
    // number is used twice.
    int m_settingsCount = 0;
};

// The variable is checked before QTEST_MAIN_SETUP(), because quitAsAnswered() creates an
// application object of its own and returns its result as the exit code.
BREVO_TEST_MAIN_WITH(
    OnlineTest,
    if (qEnvironmentVariableIsSet("BREVO_QUIT_AS_ANSWERED")) return quitAsAnswered(argc, argv);
    QTEST_MAIN_SETUP())
#include "tst_online.moc"
