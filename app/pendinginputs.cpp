/*
 * Keeps a list of fields with unapplied text, each paired with the target its typing was for, and
 * empties it by calling a named method on each.
 */
#include "pendinginputs.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace brevo
{

void PendingInputs::hold(QObject* field)
{
    // A field already held keeps its place and its first aim.
    if (!field || std::any_of(m_fields.cbegin(), m_fields.cend(),
                              [field](const Field& held) { return held.field == field; }))
        return;
    m_fields.append({field, target ? target() : Aim()});
    emit countChanged();
}

void PendingInputs::release(QObject* field)
{
    // During a hand-in the list is already empty, so a field releasing itself then signals
    // nothing.
    if (m_fields.removeIf([field](const Field& held) { return held.field == field; }) > 0)
        emit countChanged();
}

void PendingInputs::handIn()
{
    handInAll("handIn");
}

void PendingInputs::leave()
{
    handInAll("leave");
}

void PendingInputs::handInAll(const char* method)
{
    // A field handing in may make another one join or leave; each is asked once.
    const QList<Field> fields = std::exchange(m_fields, {});
    if (!fields.isEmpty()) emit countChanged();
    for (const Field& held : fields) {
        const HandIn call = [field = held.field, method] {
            // An earlier field's hand-in may have destroyed this one; the QPointer is then null.
            if (field) QMetaObject::invokeMethod(field.data(), method);
        };
        if (held.aim)
            held.aim(call);
        else
            call();
    }
}

} // namespace brevo
