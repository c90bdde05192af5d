/*
 * Stores the splash settings and signals the end of the splash only when that state really
 * changes.
 */
#include "splashcontroller.h"

namespace brevo
{

void SplashController::setSplash(bool enabled, int milliseconds)
{
    m_enabled = enabled;
    m_milliseconds = milliseconds;
}

void SplashController::setSplashFinished(bool finished)
{
    if (finished == m_finished) return;
    m_finished = finished;
    emit splashFinishedChanged();
}

} // namespace brevo
