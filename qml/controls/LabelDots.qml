import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// Five colour-label dots that show a photograph's label and ask for a new one;
// choosing the current label again asks for none. The host keeps `value`.
Row {
    id: control

    property string value
    property real size: 14
    readonly property var names: ["red", "yellow", "green", "blue", "purple"]

    signal chosen(string label)

    spacing: 6

    Repeater {
        model: control.names

        Item {
            id: cell

            required property string modelData
            readonly property bool current: modelData === control.value

            objectName: "dot_" + modelData
            width: control.size + 4
            height: control.size + 4
            ToolTip.visible: hover.hovered
            ToolTip.delay: Theme.toolTipDelayButton
            ToolTip.text: modelData.charAt(0).toUpperCase() + modelData.slice(1)

            Rectangle {
                objectName: "ring"
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: cell.current ? 1.5 : 0
                border.color: Theme.text
            }

            Rectangle {
                objectName: "dot"
                anchors.centerIn: parent
                width: cell.current ? control.size - 3 : control.size - 2
                height: width
                radius: width / 2
                color: Theme.labelColor(cell.modelData)
                opacity: cell.current || hover.hovered ? 1 : 0.7
            }

            HoverHandler {
                id: hover
            }

            TapHandler {
                onTapped: control.chosen(cell.current ? "" : cell.modelData)
            }
        }
    }
}
