import QtQuick
import Brevolinta

// The failures of the last photo export over the foot of a page. They come
// when an export ends, wherever the pointer is, so they take no room: nothing
// on the page moves and its toolbar stays in reach. Dismissed under the
// pointer, their place stays blank, taking clicks, until the pointer leaves it,
// so that a double-click on Dismiss lands on nothing.
Item {
    id: host

    property bool shown: true
    // The height of the place left blank while the pointer is on it.
    property real kept: 0

    height: report.visible ? report.height : kept
    z: 3

    HoverHandler {
        id: placeHover

        onHoveredChanged: {
            if (!hovered)
                host.kept = 0;
        }
    }

    ExportFailures {
        id: report

        objectName: "exportFailuresBar"
        width: host.width
        visible: host.shown && summary !== ""
        onVisibleChanged: host.kept = !visible && placeHover.hovered ? implicitHeight : 0
    }

    Rectangle {
        objectName: "exportFailuresLeftPlace"
        width: host.width
        height: host.kept
        visible: !report.visible && height > 0
        color: Theme.panel

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
    }

    // A line parts them from the page above.
    Rectangle {
        width: host.width
        height: 1
        visible: host.height > 0
        color: Theme.line
    }
}
