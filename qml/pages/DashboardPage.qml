import QtQuick
import Brevolinta

// The home page. A stand-in until the page is built: it declares what the
// window connects to and shows only its name.
Item {
    id: page

    signal newProjectRequested
    signal openRequested
    signal importRequested
    signal projectOpened

    Text {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: "Home"
        font.pixelSize: Theme.fontTitle
        color: Theme.textMuted
    }
}
