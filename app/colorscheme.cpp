/*
 * Tells whether the desktop wants a light interface, from one stored preference that starts as
 * none. The constructor subscribes to the settings portal's change signal on the session bus and
 * then asks once for the current value. Both answers are unwrapped to a number and pass through
 * setPreference, which announces only real changes. While no preference is held, the palette's
 * window colour decides, and palette changes are announced instead.
 */
#include "colorscheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace brevo
{

namespace
{
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal's values: 0 no preference, 1 dark, 2 light.
enum Preference : uint { NoPreference = 0, PreferDark = 1, PreferLight = 2 };

// Read answers a variant inside a variant; later portals answer one level.
uint preferenceOf(QVariant value)
{
    // Each pass takes off one layer, so a number wrapped twice, once or not at all comes out the
    // same. What does not convert to a number counts as no preference.
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint preference = value.toUInt(&ok);
    return ok ? preference : NoPreference;
}

class DesktopColorScheme final : public ColorScheme
{
    Q_OBJECT

  public:
    DesktopColorScheme()
    {
        // Installed before the bus is tested, so palette changes are followed even without a
        // session bus.
        if (qApp) qApp->installEventFilter(this);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        // Subscribed before the Read is sent, so a change made between the two is not missed.
        bus.connect(kPortalService, kPortalPath, kSettingsInterface,
                    QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
        QDBusMessage read = QDBusMessage::createMethodCall(
            kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
        read << kAppearance << kColorScheme;
        // Asked without waiting, so a slow bus never holds up start-up.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* call) {
                    const QDBusPendingReply<QVariant> reply = *call;
                    // An error, such as no portal answering, leaves the preference as it was.
                    if (!reply.isError()) setPreference(preferenceOf(reply.value()));
                    call->deleteLater();
                });
    }

    bool isLight() const override
    {
        if (m_preference == PreferLight) return true;
        if (m_preference == PreferDark) return false;
        // Lightness runs from 0 to 255, so 128 is the middle.
        return QGuiApplication::palette().color(QPalette::Window).lightness() >= 128;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange &&
            m_preference == NoPreference)
            emit changed();
        // The event is only observed; false lets it go on to its receiver.
        return false;
    }

  private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
    {
        // The signal covers the portal's other settings too, so both names must match.
        if (group == kAppearance && key == kColorScheme)
            setPreference(preferenceOf(QVariant::fromValue(value)));
    }

  private:
    void setPreference(uint preference)
    {
        if (preference == m_preference) return;
        m_preference = preference;
        emit changed();
    }

    uint m_preference = NoPreference;
};
} // namespace

std::unique_ptr<ColorScheme> desktopColorScheme()
{
    return std::make_unique<DesktopColorScheme>();
}

} // namespace brevo

#include "colorscheme.moc"
