import QtQuick
import Brevolinta

// Stands in for the inspector with nothing selected: holds the document's
// sections as the panel does and keeps its mode, check and requests.
Item {
    id: host

    property string mode: "album"
    readonly property bool social: mode !== "album"
    readonly property var checks: social ? app.social.warnings : app.album.warnings
    // Whether the column for nothing selected shows.
    property bool shown: true
    property alias properties: properties
    property alias grid: grid

    signal sizeRequested
    signal closeRequested
    signal autoOptionsRequested

    width: 320
    height: 1200

    Column {
        width: host.width
        spacing: 10
        visible: host.shown

        DocumentProperties {
            id: properties

            width: parent.width
            inspector: host
        }

        SpreadGridSection {
            id: grid

            width: parent.width
            inspector: host
        }
    }
}
