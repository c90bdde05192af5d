import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The new-project pop-up. A stand-in until the dialog is built: it declares
// what the window and the File menu use.
Popup {
    id: dialog

    property string folder

    signal chooseFolderRequested
    signal created

    anchors.centerIn: parent
    width: 420
    height: 240
    modal: true
    padding: Theme.pad

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.raised
        border.width: 1
        border.color: Theme.lineStrong
    }

    Text {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: "New Project"
        font.pixelSize: Theme.fontTitle
        color: Theme.textMuted
    }
}
