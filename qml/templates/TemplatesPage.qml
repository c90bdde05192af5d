import QtQuick
import Brevolinta

// The templates workspace. A stand-in until the page is built: it declares
// what the window connects to and shows only its name.
Item {
    id: page

    signal importRequested
    signal exportRequested(string templateId)
    signal exportMineRequested
    signal applied

    Text {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: "Templates"
        font.pixelSize: Theme.fontTitle
        color: Theme.textMuted
    }
}
