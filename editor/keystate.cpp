/*
 * An invisible item that follows the space, shift, control and alt keys of the window it sits in.
 * It installs itself as an event filter on that window, moves the filter along when the item
 * changes scene, and takes it off on destruction. Key events pass through eventFilter to follow,
 * which signals only real changes. Losing the focus or the window clears the flags, because the
 * releases may then go elsewhere.
 */
#include "detail/keystate.h"

#include <QKeyEvent>

namespace brevo
{

KeyState::KeyState(QQuickItem* parent) : QQuickItem(parent)
{
    setVisible(false);
}

KeyState::~KeyState()
{
    if (m_window) m_window->removeEventFilter(this);
}

void KeyState::setConsumeSpace(bool on)
{
    if (on == m_consumeSpace) return;
    m_consumeSpace = on;
    emit changed();
}

void KeyState::reset()
{
    if (!m_spaceDown && !m_commandDown && !m_optionDown && !m_shiftDown) return;
    m_spaceDown = m_commandDown = m_optionDown = m_shiftDown = false;
    emit changed();
}

bool KeyState::typing() const
{
    if (!m_window) return false;
    const QQuickItem* focused = m_window->activeFocusItem();
    // A focused item that has a cursorPosition property, as QML's text inputs do, counts as a text
    // field.
    return focused && focused->metaObject()->indexOfProperty("cursorPosition") >= 0;
}

void KeyState::follow(bool& flag, bool down)
{
    if (flag == down) return;
    flag = down;
    emit changed();
}

bool KeyState::eventFilter(QObject* object, QEvent* event)
{
    if (object != m_window) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool down = event->type() == QEvent::KeyPress;
        switch (key->key()) {
        case Qt::Key_Space:
            if (typing()) {
                // A release still ends a hand borrowed before the focus moved
                // into a field; the field gets the key either way.
                if (!down && !key->isAutoRepeat()) follow(m_spaceDown, false);
                return false;
            }
            // Repeats of a held key do not touch the flag, but they are still swallowed while the
            // space bar is being consumed.
            if (!key->isAutoRepeat()) follow(m_spaceDown, down);
            return m_consumeSpace;
        case Qt::Key_Shift:
            follow(m_shiftDown, down);
            return false;
        // On macOS Qt reports the Command key as Key_Control by default.
        case Qt::Key_Control:
            follow(m_commandDown, down);
            return false;
        case Qt::Key_Alt:
            follow(m_optionDown, down);
            return false;
        default:
            return false;
        }
    }
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        reset();
        return false;
    default:
        return false;
    }
}

void KeyState::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange) return;
    if (m_window) m_window->removeEventFilter(this);
    m_window = data.window;
    if (m_window) m_window->installEventFilter(this);
    // Keys held in the old window will not be released in the new one, so the flags start again
    // from up.
    reset();
}

void KeyState::releasePointer()
{
    if (!m_window) return;
    if (QQuickItem* holder = m_window->mouseGrabberItem()) holder->ungrabMouse();
}

} // namespace brevo
