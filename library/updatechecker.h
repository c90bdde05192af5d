#pragma once

#include "httpfetch.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

class QSettings;
class QTimer;

namespace brevo::online
{

// Fetches the maker's signed update notice and offers a newer release until the user
// dismisses it. Lives on the GUI thread.
class UpdateChecker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY changed)
    Q_PROPERTY(QString released READ released NOTIFY changed)
    Q_PROPERTY(QStringList notes READ notes NOTIFY changed)
    Q_PROPERTY(QString downloadUrl READ downloadUrl NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

  public:
    struct Options {
        QString currentVersion;
        QByteArray publicKey; // empty: productionPublicKey()
        QUrl manifestUrl;     // its signature lies at the same address with ".sig" appended
        FetchFunction fetch;  // empty: httpGet with a 15-second time-out
        QString settingsPath; // empty: the application's settings file (defaultSettingsPath)
        bool automaticChecks = false;
    };

    explicit UpdateChecker(Options options, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // "<config>/Brevolinta/Brevolinta.conf" in the user's configuration folder.
    static QString defaultSettingsPath();
    // Dotted versions compared part by part; a part that is not a number counts 0.
    static bool isNewer(const QString& candidate, const QString& current);
    // Only https addresses on the maker's web host (or its "www." form) are offered or opened.
    static bool isProductAddress(const QUrl& url);

    bool available() const { return m_available; }
    QString currentVersion() const { return m_options.currentVersion; }
    QString latestVersion() const { return m_latestVersion; }
    QString released() const { return m_released; }
    QStringList notes() const { return m_notes; }
    QString downloadUrl() const { return m_downloadUrl; }
    bool checking() const { return m_checking; }
    QString status() const { return m_status; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

    Q_INVOKABLE void checkNow(bool manual);
    Q_INVOKABLE void checkNow() { checkNow(true); }
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void openDownload();

  signals:
    void changed();
    void enabledChanged();
    void updateAvailable(const QString& version, const QStringList& notes);

  private:
    void noticeArrived(const QByteArray& body, const QString& error);
    void signatureArrived(const QByteArray& notice, const QByteArray& signature,
                          const QString& error);
    void handleNotice(const QByteArray& body, const QByteArray& signature);
    void finish(const QString& text);

    Options m_options;
    std::unique_ptr<QSettings> m_settings;
    QTimer* m_timer = nullptr;
    bool m_enabled = true;
    bool m_available = false;
    bool m_checking = false;
    bool m_manual = false;
    QString m_latestVersion;
    QString m_released;
    QString m_downloadUrl;
    QString m_status;
    QString m_dismissedVersion;
    QStringList m_notes;
};

} // namespace brevo::online
