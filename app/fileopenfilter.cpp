#include "fileopenfilter.h"

#include "appcontroller.h"

#include <QFileOpenEvent>

namespace brevo
{

bool FileOpenFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FileOpen) return QObject::eventFilter(watched, event);
    const auto* open = static_cast<QFileOpenEvent*>(event);
    // A file: address is handed on as it came; openProject reads both forms.
    const QString file = open->file().isEmpty() ? open->url().toString() : open->file();
    m_app->openProject(file);
    return true;
}

} // namespace brevo
