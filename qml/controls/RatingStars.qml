import QtQuick
import Brevolinta

// Five stars that show a rating and ask for a new one; choosing the current
// rating again asks for none. The host keeps `value`.
Row {
    id: control

    property int value: 0
    property real size: 16
    property bool interactive: true
    // A name beginning "on" can be taken for a signal handler, so `onColor`
    // is an alias of a plainly named property.
    property color litColor: Theme.accent
    property alias onColor: control.litColor
    property color offColor: Theme.textFaint
    property int hoverIndex: -1
    readonly property int shown: interactive && hoverIndex >= 0 ? hoverIndex + 1 : value

    signal chosen(int stars)

    spacing: 1

    Repeater {
        model: 5

        Item {
            id: cell

            required property int index
            readonly property bool lit: index < control.shown

            objectName: "star_" + index
            width: control.size
            height: control.size

            Icon {
                anchors.centerIn: parent
                name: "star"
                size: control.size
                stroke: 1.3
                filled: cell.lit
                color: cell.lit ? control.litColor : control.offColor
            }

            HoverHandler {
                enabled: control.interactive
                onHoveredChanged: {
                    if (hovered)
                        control.hoverIndex = cell.index;
                    else if (control.hoverIndex === cell.index)
                        control.hoverIndex = -1;
                }
            }

            TapHandler {
                enabled: control.interactive
                onTapped: control.chosen(control.value === cell.index + 1 ? 0 : cell.index + 1)
            }
        }
    }
}
