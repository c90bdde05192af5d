import QtQuick
import Brevolinta

// The slider row of one develop value; it registers itself with the panel's
// slider keys.
CSlider {
    id: basicRow

    required property PanelState panel
    property string name
    property string title
    property string needs
    readonly property var range: panel.rangeOf(name)
    readonly property bool nudged: panel.nudgeName === name
    readonly property bool idle: needs !== "" && !(Math.abs(panel.v[needs] ?? 0) > 0)

    label: title
    from: range.from
    to: range.to
    width: parent ? parent.width : 0
    editorRow: true
    enabled: panel.on
    signed: true
    accent: Theme.edAccent
    rowLabelColor: nudged ? Theme.edAccent : "transparent"
    opacity: idle && !nudged ? 0.5 : 1
    defaultValue: range.neutral
    value: panel.v[name] ?? defaultValue
    onMoved: next => {
        panel.nudgeName = basicRow.name;
        app.editor.setValue(basicRow.name, next);
    }
    onCommitted: app.editor.commit(basicRow.title)
    Component.onCompleted: panel.sliders[name] = basicRow

    Behavior on opacity {
        NumberAnimation {
            duration: Theme.durationQuick
        }
    }
}
