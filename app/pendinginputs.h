#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace brevo
{

// The fields of the window that hold typed text they have not applied yet.
// A field joins when it is typed into and leaves when it applies; every save,
// close, quit and switch of workspace or project first asks each to hand its
// text in, as leaving the field would, so what is written is what is shown.
class PendingInputs : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    using QObject::QObject;

    int count() const { return int(m_fields.size()); }
    // The field has a `handIn()` method that applies its text.
    Q_INVOKABLE void hold(QObject* field);
    Q_INVOKABLE void release(QObject* field);
    // Asks every held field, in the order they joined, to apply its text.
    Q_INVOKABLE void handIn();

  signals:
    void countChanged();

  private:
    QList<QPointer<QObject>> m_fields;
};

} // namespace brevo
