#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QStringList>

#include <memory>

class QQuickView;

// The small decisions of the program's start, kept apart from main() so they
// can be tested.
namespace brevo::startup
{

constexpr int kDefaultSplashMs = 700;
constexpr int kShortestSplashMs = 300;

// The minimum splash time from the value of BREVO_SPLASH_MS; an absent
// variable reads as empty, which gives the default like any other non-number.
int splashMilliseconds(const QByteArray& value);

// The project named on the command line: the first argument after the
// program's name, unless it starts with "-".
QString projectArgument(const QStringList& arguments);

// A window that says the program could not start, and why, and closes on
// its Quit; not yet shown. Null when its content cannot be loaded.
std::unique_ptr<QQuickView> failureWindow(const QString& message);

// "[start-up] %6lld ms  %s" lines on standard error, each label at most once.
class Timing
{
  public:
    explicit Timing(bool enabled) : m_enabled(enabled) { m_clock.start(); }
    bool enabled() const { return m_enabled; }
    void line(const char* label);

  private:
    bool m_enabled;
    QElapsedTimer m_clock;
    QList<QByteArray> m_written;
};

} // namespace brevo::startup
