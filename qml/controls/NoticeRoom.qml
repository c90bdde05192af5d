import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Brevolinta

// The room of the notices above a page: its height follows the notices that
// show, but holds while the pointer is over the room or over what lies below
// it, so that no control moves under the pointer when a notice comes or goes
// (a double-click on Dismiss would land on what moved up). Once the pointer
// has left, the room takes the notices' height.
Item {
    id: room

    // The pointer is over what the room's height moves; the host hands it over.
    property bool belowHovered: false
    // Growing moves nothing under the pointer where the room ends what
    // scrolls above it, or opens below what was just clicked: there only
    // shrinking waits (a view slides back to keep its end in place).
    property bool growsAtOnce: false
    default property alias notices: column.data
    readonly property bool held: hover.hovered || belowHovered
    // Summed here rather than read from the column, which lays out only at
    // the next frame.
    readonly property real wanted: {
        let sum = 0;
        for (let i = 0; i < column.children.length; ++i) {
            if (column.children[i].visible)
                sum += column.children[i].height;
        }
        return sum;
    }
    property real given: 0
    // Until the window first shows, nothing is under the pointer to move.
    property bool shown: false

    function follow() {
        if (!held || !shown || (growsAtOnce && wanted > given))
            given = wanted;
    }

    // Where everything moves anyway (another page, chrome shown or hidden).
    function takeNow() {
        given = wanted;
    }

    Layout.fillWidth: true
    // Given outright: a layout takes an item's height for a zero implicit one.
    Layout.preferredHeight: given
    implicitHeight: given
    clip: true
    onWantedChanged: follow()
    onHeldChanged: follow()
    // A page coming into view moves everything anyway.
    onVisibleChanged: takeNow()
    Component.onCompleted: given = wanted

    HoverHandler {
        id: hover
    }

    Connections {
        target: room.Window.window
        enabled: !room.shown

        function onFrameSwapped() {
            room.shown = true;
        }
    }

    Column {
        id: column

        width: room.width
    }
}
