#pragma once

#include <QObject>

namespace brevo
{

// The start-up splash behind app.splash: whether one is on screen, its
// shortest time, and whether it is over, so that the window shows itself.
class SplashController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool splashEnabled READ splashEnabled CONSTANT)
    Q_PROPERTY(int splashMilliseconds READ splashMilliseconds CONSTANT)
    Q_PROPERTY(bool splashFinished READ splashFinished NOTIFY splashFinishedChanged)

  public:
    bool splashEnabled() const { return m_enabled; }
    int splashMilliseconds() const { return m_milliseconds; }
    bool splashFinished() const { return m_finished; }

    // Values the program entry sets while it starts.
    void setSplash(bool enabled, int milliseconds);
    void setSplashFinished(bool finished);

  signals:
    void splashFinishedChanged();

  private:
    bool m_enabled = false;
    int m_milliseconds = 700;
    bool m_finished = true;
};

} // namespace brevo
