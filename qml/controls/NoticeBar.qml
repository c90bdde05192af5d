import QtQuick
import QtQuick.Layouts
import Brevolinta

// A strip under the top bar: a message at the left and the host's action
// buttons at the right, on a faint tint of the accent (or danger) colour.
Rectangle {
    id: bar

    property string text
    property bool warning: false
    default property alias actions: actionRow.data
    readonly property color tint: warning ? Theme.danger : Theme.accent

    Layout.fillWidth: true
    implicitHeight: 38
    color: Qt.rgba(tint.r, tint.g, tint.b, warning ? (Theme.dark ? 0.18 : 0.10) : (Theme.dark ? 0.16 : 0.10))

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.padLarge
        anchors.rightMargin: Theme.padLarge
        spacing: 12

        Text {
            objectName: "noticeText"
            Layout.fillWidth: true
            text: bar.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.fontSmall
            color: Theme.text
        }

        Row {
            id: actionRow

            objectName: "noticeActions"
            spacing: 8
        }
    }

    Rectangle {
        objectName: "noticeRule"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.line
    }
}
