import QtQuick
import QtQuick.Layouts
import Brevolinta

// A band across the page for work that runs on: what it does, how far it
// came, and its Cancel.
Rectangle {
    id: band

    // Names the text and the fill for tests: "<part>Text", "<part>Fill".
    property string part
    property string cancelName
    property string text
    property int done: 0
    property int total: 0

    signal cancelRequested

    width: parent ? parent.width : 0
    height: Theme.bandHeight
    color: Theme.panel

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.pad
        anchors.rightMargin: Theme.pad
        spacing: Theme.bandSpacing

        Text {
            objectName: band.part + "Text"
            color: Theme.text
            font.pixelSize: Theme.fontBody
            text: band.text
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.trackHeight
            radius: Theme.trackHeight / 2
            color: Theme.line

            Rectangle {
                objectName: band.part + "Fill"
                width: band.total > 0 ? parent.width * band.done / band.total : 0
                height: parent.height
                radius: Theme.trackHeight / 2
                color: Theme.accent
            }
        }

        CButton {
            objectName: band.cancelName
            text: "Cancel"
            onClicked: band.cancelRequested()
        }
    }
}
