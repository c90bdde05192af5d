#include "editoritems.h"

#include "detail/keystate.h"
#include "detail/previewitem.h"
#include "detail/strokepreview.h"

#include <QQmlEngine>

namespace brevo
{

void registerEditorItems()
{
    // Once per process: the module refuses new types after its first import.
    static const bool registered = [] {
        qmlRegisterType<PreviewItem>("Brevolinta", 1, 0, "PreviewItem");
        qmlRegisterType<KeyState>("Brevolinta", 1, 0, "KeyState");
        qmlRegisterType<StrokePreview>("Brevolinta", 1, 0, "StrokePreview");
        return true;
    }();
    (void)registered;
}

} // namespace brevo
