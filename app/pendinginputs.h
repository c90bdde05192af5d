#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace brevo
{

// The fields of the window that hold typed text they have not applied yet.
// A field joins when it is typed into and names then what its typing is for;
// it leaves when it applies. Every save, close, quit and switch of workspace
// or project first asks each to hand its text in, as leaving the field would,
// and it is handed in to what it was typed for, whatever is shown by then; a
// change of that target (another spread, slide, layer or document, Undo,
// Redo) ends the typing, and the field gives the keyboard back to the page.
class PendingInputs : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    using QObject::QObject;
    using HandIn = std::function<void()>;
    // Runs a hand-in on the target the typing was for.
    using Aim = std::function<void(const HandIn&)>;

    int count() const { return int(m_fields.size()); }
    // The field has a `handIn()` method that applies its text and a `leave()`
    // method that applies it and lets go of the keyboard.
    Q_INVOKABLE void hold(QObject* field);
    Q_INVOKABLE void release(QObject* field);
    // Asks every held field, in the order they joined, to apply its text.
    Q_INVOKABLE void handIn();
    // The same, each field then letting go of the keyboard: the typing ends.
    Q_INVOKABLE void leave();

    // Asked when a field joins: where its typing goes. Empty: to what is shown.
    std::function<Aim()> target;

  signals:
    void countChanged();

  private:
    struct Field {
        QPointer<QObject> field;
        Aim aim;
    };
    void handInAll(const char* method);

    QList<Field> m_fields;
};

} // namespace brevo
