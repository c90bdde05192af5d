#include "editoritems.h"

#include "keystate.h"
#include "previewitem.h"

#include <QQmlEngine>

namespace brevo
{

void registerEditorItems()
{
    qmlRegisterType<PreviewItem>("Brevolinta", 1, 0, "PreviewItem");
    qmlRegisterType<KeyState>("Brevolinta", 1, 0, "KeyState");
}

} // namespace brevo
