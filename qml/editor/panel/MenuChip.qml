import QtQuick
import Brevolinta

// The current choice of a menu, which opens on a click.
Text {
    id: menuChip

    property string choice

    signal clicked

    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    text: choice + " \u21d5"
    textFormat: Text.PlainText
    color: Theme.edTextBright
    font.pixelSize: Theme.fontSmall
    opacity: app.editor.hasPhoto === true ? 1 : 0.4

    MouseArea {
        anchors.fill: parent
        anchors.margins: -6
        enabled: app.editor.hasPhoto === true
        cursorShape: Qt.PointingHandCursor
        onClicked: menuChip.clicked()
    }
}
