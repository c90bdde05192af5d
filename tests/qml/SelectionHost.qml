import QtQuick
import Brevolinta

// Stands in for the inspector with a selection: holds the selection column's
// sections as the panel does, with its layer, lock, one-step edit and requests.
Item {
    id: host

    property bool locked: false
    readonly property var l: app.album.layer || ({})
    readonly property bool has: l.id !== undefined
    readonly property string kind: has && l.type !== undefined ? l.type : ""
    property Item textBox: null
    property alias arrange: arrange
    property alias frame: frame
    property alias text: text
    property alias shape: shape

    signal editPhotoRequested(string assetId)

    function set(name: string, value, label: string) {
        app.album.setLayerValue(name, value);
        app.album.commit(label);
    }

    function editText() {
        textBox.forceActiveFocus();
        textBox.selectAll();
    }

    width: 320
    height: 1400

    Column {
        width: host.width
        spacing: 10
        visible: host.has

        ArrangeSection {
            id: arrange

            width: parent.width
            inspector: host
        }

        FrameSection {
            id: frame

            width: parent.width
            inspector: host
        }

        TextSection {
            id: text

            width: parent.width
            inspector: host
            families: ["DejaVu Sans", ".Hidden UI", "Noto Serif"]
        }

        ShapeSection {
            id: shape

            width: parent.width
            inspector: host
        }
    }
}
