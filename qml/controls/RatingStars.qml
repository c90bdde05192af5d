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

    // The star under a point of the row, or -1 over a gap between stars.
    function starAt(x) {
        const star = Math.floor(x / (size + spacing));
        return star >= 0 && star < 5 && x - star * (size + spacing) < size ? star : -1;
    }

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
        }
    }

    // One pair of handlers for the row rather than one per star.
    HoverHandler {
        enabled: control.interactive
        onHoveredChanged: {
            if (!hovered)
                control.hoverIndex = -1;
        }
        onPointChanged: {
            if (hovered)
                control.hoverIndex = control.starAt(point.position.x);
        }
    }

    TapHandler {
        enabled: control.interactive
        onTapped: eventPoint => {
            const star = control.starAt(eventPoint.position.x);
            if (star < 0)
                return;
            control.chosen(control.value === star + 1 ? 0 : star + 1);
        }
    }
}
