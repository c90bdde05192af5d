import QtQuick
import Brevolinta

// The settings workspace. A stand-in until the page is built: it declares
// what the window connects to and shows only its name.
Item {
    id: page

    signal chooseProjectsDirRequested

    Text {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: "Settings"
        font.pixelSize: Theme.fontTitle
        color: Theme.textMuted
    }
}
