#pragma once

#include "httpfetch.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

namespace brevo
{

// The signed look-preset packs of the maker's web service behind
// app.presetPacks: listed, installed into a folder of their own and removed.
class PresetPacks : public QObject
{
    Q_OBJECT

  public:
    struct Options {
        QString installFolder;
        QUrl serverUrl;
        QByteArray publicKey;                // empty: the built-in key
        online::FetchFunction fetchFunction; // empty: an HTTPS GET
    };

    static constexpr int kFetchTimeoutSeconds = 30;

    explicit PresetPacks(Options options, QObject* parent = nullptr);

    const Options& options() const { return m_options; }

  private:
    Options m_options;
};

} // namespace brevo
