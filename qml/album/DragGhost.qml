import QtQuick
import Brevolinta

// What follows the pointer while a photograph or a spread is dragged in the
// designer: a small mounted copy of the photograph, or a pill with the
// spread's name. The drag itself rides on an invisible carrier; the ghost
// follows that carrier and tells the page where the pointer is.
Rectangle {
    id: ghost

    // The page whose coordinates the ghost lives in; it receives dragPointerX.
    property Item page: parent
    // The picture to show; empty for a labelled ghost.
    property string source: ""
    property string label: ""
    // The carrier being followed; the ghost shows exactly while there is one.
    property Item carrier: null

    function begin(from, picture, caption) {
        source = picture;
        label = caption;
        carrier = from;
        follow();
    }

    function follow() {
        if (!carrier)
            return;
        const p = carrier.mapToItem(page, 0, 0);
        x = p.x - width / 2;
        y = p.y - height / 2;
        page.dragPointerX = p.x;
    }

    function end() {
        carrier = null;
        page.dragPointerX = -1;
    }

    visible: carrier !== null
    enabled: false
    z: 1000
    width: source !== "" ? 78 : 96
    height: source !== "" ? 64 : 30
    radius: source !== "" ? 3 : 6
    color: source !== "" ? "white" : Theme.saPill
    border.width: 1
    border.color: source !== "" ? Theme.saLineStrong : Theme.saLine
    opacity: 0.94

    Image {
        objectName: "ghostPicture"
        anchors.fill: parent
        anchors.margins: 3
        visible: ghost.source !== ""
        source: ghost.source
        sourceSize.height: 120
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }

    Text {
        objectName: "ghostLabel"
        anchors.centerIn: parent
        visible: ghost.source === ""
        text: ghost.label
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
    }
}
