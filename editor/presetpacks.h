#pragma once

#include "httpfetch.h"
#include "preset.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <optional>

namespace brevo
{

// The signed look-preset packs of the maker's web service behind
// app.presetPacks: listed, installed into a folder of their own and removed.
// Nothing is fetched until refresh or install is called, and nothing is
// installed or loaded that its signature does not vouch for.
class PresetPacks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList packs READ packs NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(int installedCount READ installedCount NOTIFY changed)

  public:
    // Fetches one address and answers once, on any thread, maybe before it returns: the
    // body and an empty error, or an empty body and an error. A body longer than maxBytes
    // must end in an error.
    using FetchFunction =
        std::function<void(const QUrl& url, qsizetype maxBytes, online::FetchCallback callback)>;

    struct Options {
        QString installFolder;
        QUrl serverUrl;
        QByteArray publicKey;        // empty: the built-in key
        FetchFunction fetchFunction; // empty: an HTTPS GET
    };

    // One pack of the server's index.
    struct Listed {
        QString id;
        QString name;
        QString description;
        QString sha256; // lower case
        int version = 0;
        int count = 0; // as announced, 0 … 600
    };

    // One pack that verified and parsed in the install folder.
    struct Installed {
        QString id;
        QString name;
        int version = 0;
        QList<Preset> presets;
    };

    static constexpr int kFetchTimeoutSeconds = 30;
    static constexpr qsizetype kMaxPackBytes = 4194304;
    // The index and every signature file.
    static constexpr qsizetype kMaxListBytes = online::kMaxAnswerBytes;
    static constexpr int kMaxPresets = 600;

    explicit PresetPacks(Options options, QObject* parent = nullptr);

    const Options& options() const { return m_options; }

    // One to forty lower-case letters, digits and hyphens; every file name built from an id
    // passes this first.
    static bool validId(const QString& id);
    // Reads at most limit bytes; a longer file, or one that is not a plain
    // file, gives nothing, and nothing of it is read.
    static std::optional<QByteArray> readSmallFile(const QString& path, qsizetype limit);
    // The entries of an index document, those breaking a rule left out; false when the
    // document as a whole is refused.
    static bool parseIndex(const QByteArray& bytes, QList<Listed>& entries);
    // A pack document's id, name, version and looks; false when it is refused.
    static bool parsePack(const QByteArray& bytes, QString& id, QString& name, int& version,
                          QList<Preset>& presets);
    QString fileFor(const QString& id, const QString& suffix) const;

    const QList<Preset>& installedPresets() const;
    int installedCount() const;
    QVariantList packs() const;
    bool busy() const { return m_busy; }
    QString status() const { return m_status; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void install(const QString& packId);
    Q_INVOKABLE void remove(const QString& packId);

  signals:
    // busy, status, packs or installedCount may have changed.
    void changed();
    // A pack was installed or removed.
    void installedChanged();

  private:
    using SignedDone = std::function<void(const QByteArray& data, const QByteArray& signature,
                                          const QString& error)>;

    void fetchSigned(const QUrl& address, qsizetype maxBytes, SignedDone done);
    void handleIndex(const QByteArray& data);
    void download(const Listed& entry);
    void downloaded(const Listed& entry, const QByteArray& data, const QByteArray& signature,
                    const QString& error);
    void finish(const QString& text);
    void load() const;

    Options m_options;
    bool m_busy = false;
    QString m_status;
    QList<Listed> m_listed;
    QString m_pendingInstall;
    // Read from the install folder on first use and again after an install or a removal.
    mutable bool m_loaded = false;
    mutable QList<Installed> m_installed;
    mutable QList<Preset> m_installedPresets;
};

} // namespace brevo
