#include "pendinginputs.h"

#include <QMetaObject>

#include <utility>

namespace brevo
{

void PendingInputs::hold(QObject* field)
{
    if (!field || m_fields.contains(field)) return;
    m_fields << field;
    emit countChanged();
}

void PendingInputs::release(QObject* field)
{
    if (m_fields.removeAll(field) > 0) emit countChanged();
}

void PendingInputs::handIn()
{
    // A field handing in may make another one join or leave; each is asked once.
    const QList<QPointer<QObject>> fields = std::exchange(m_fields, {});
    if (!fields.isEmpty()) emit countChanged();
    for (const QPointer<QObject>& field : fields)
        if (field) QMetaObject::invokeMethod(field.data(), "handIn");
}

} // namespace brevo
