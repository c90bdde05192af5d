/*
 * Gives a QML engine a controller that builds asynchronous objects in slices of 4 ms, each started
 * by a single-shot timer so that the event loop runs in between. The timer rests when nothing is
 * left to build and is started again when the engine reports new objects.
 */
#include "incubation.h"

#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QTimer>

namespace brevo
{

namespace
{

constexpr int kSliceMs = 4;

class ShortSlices : public QObject, public QQmlIncubationController
{
  public:
    explicit ShortSlices(QObject* parent) : QObject(parent)
    {
        m_next.setSingleShot(true);
        // An interval of 0 fires on the next turn of the event loop.
        m_next.setInterval(0);
        connect(&m_next, &QTimer::timeout, this, [this] {
            incubateFor(kSliceMs);
            if (incubatingObjectCount() > 0) m_next.start();
        });
    }

  protected:
    void incubatingObjectCountChanged(int count) override
    {
        if (count > 0 && !m_next.isActive()) m_next.start();
    }

  private:
    QTimer m_next;
};

} // namespace

void makeObjectsInShortSlices(QQmlEngine* engine)
{
    if (engine->incubationController()) return;
    // The engine's child, so that it goes with the engine.
    engine->setIncubationController(new ShortSlices(engine));
}

} // namespace brevo
