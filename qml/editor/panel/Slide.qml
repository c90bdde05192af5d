import QtQuick
import Brevolinta

// The slider row of a lens or transform value, kept with the crop.
CSlider {
    id: slideRow

    property string name
    property string title
    property string commitLabel

    label: title
    width: parent ? parent.width : 0
    editorRow: true
    enabled: app.editor.hasPhoto === true
    accent: Theme.edAccent
    value: (app.editor.crop ?? {})[name] ?? defaultValue
    onMoved: next => app.editor.setTransform(slideRow.name, next)
    onCommitted: app.editor.commit(slideRow.commitLabel)
}
