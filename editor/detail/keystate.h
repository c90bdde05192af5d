#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace brevo
{

// Tells the interface which of Space, Ctrl, Alt and Shift are held in the
// item's window, whichever item has the focus; can take Space away from the
// window so that holding it for a view tool presses no focused button.
class KeyState : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(bool spaceDown READ spaceDown NOTIFY changed)
    Q_PROPERTY(bool commandDown READ commandDown NOTIFY changed)
    Q_PROPERTY(bool optionDown READ optionDown NOTIFY changed)
    Q_PROPERTY(bool shiftDown READ shiftDown NOTIFY changed)
    Q_PROPERTY(bool consumeSpace READ consumeSpace WRITE setConsumeSpace NOTIFY changed)

  public:
    explicit KeyState(QQuickItem* parent = nullptr);
    ~KeyState() override;

    bool spaceDown() const { return m_spaceDown; }
    bool commandDown() const { return m_commandDown; }
    bool optionDown() const { return m_optionDown; }
    bool shiftDown() const { return m_shiftDown; }
    bool consumeSpace() const { return m_consumeSpace; }
    void setConsumeSpace(bool on);

    // Forgets every held key.
    Q_INVOKABLE void reset();
    // A text input or editor of the window holds the keyboard.
    Q_INVOKABLE bool typing() const;
    // Ends the press of whatever item holds the pointer, as a release would
    // (a slider commits); the pointer then moves nothing until pressed again.
    Q_INVOKABLE void releasePointer();

    bool eventFilter(QObject* object, QEvent* event) override;

  signals:
    void changed();

  protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

  private:
    void follow(bool& flag, bool down);

    QPointer<QQuickWindow> m_window;
    bool m_spaceDown = false;
    bool m_commandDown = false;
    bool m_optionDown = false;
    bool m_shiftDown = false;
    bool m_consumeSpace = false;
};

} // namespace brevo
