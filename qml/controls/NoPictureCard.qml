import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// Why there is no picture, on a card of the window's own colours: a photo
// well's mid-grey leaves no colour enough contrast. A failed photograph is
// one that cannot be opened, the detail saying why; children go below the
// detail.
Rectangle {
    id: card

    property bool failed: false
    property string title: ""
    property string detail: ""
    property string iconName: failed ? "warning" : "sliders"
    default property alias content: emptyState.data

    width: emptyState.width + 2 * Theme.padLarge
    height: emptyState.height + 2 * Theme.padLarge
    radius: Theme.radiusLarge
    color: Theme.panel
    border.width: 1
    border.color: Theme.line

    Column {
        id: emptyState

        objectName: "emptyState"
        anchors.centerIn: parent
        spacing: 12

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: card.iconName
            size: 40
            stroke: 1.1
            color: card.failed ? Theme.danger : Theme.textMuted
        }

        Text {
            objectName: "emptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: card.failed ? "This photograph cannot be opened" : card.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontTitle
            color: card.failed ? Theme.danger : Theme.text
        }

        Text {
            objectName: "emptyDetail"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            text: card.detail
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontBody
            color: Theme.text
        }
    }
}
