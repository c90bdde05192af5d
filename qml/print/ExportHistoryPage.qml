import QtQuick
import Brevolinta

// The export history workspace. A stand-in until the page is built: it shows
// only its name.
Item {
    id: page

    Text {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: "Export History"
        font.pixelSize: Theme.fontTitle
        color: Theme.textMuted
    }
}
