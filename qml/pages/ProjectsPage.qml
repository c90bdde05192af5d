import QtQuick
import Brevolinta

// The projects workspace. A stand-in until the page is built: it declares
// what the window connects to and shows only its name.
Item {
    id: page

    signal newProjectRequested
    signal openRequested
    signal saveAsRequested
    signal projectOpened

    Text {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: "Projects"
        font.pixelSize: Theme.fontTitle
        color: Theme.textMuted
    }
}
