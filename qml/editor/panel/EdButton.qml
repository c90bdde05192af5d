import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A small rounded button of an editor section, lit while `on`.
AbstractButton {
    id: edButton

    property bool on: false

    implicitHeight: 21
    implicitWidth: Math.max(46, edButtonText.implicitWidth + 28)
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        id: edButtonText

        text: edButton.text
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontSmall
        color: edButton.on ? Theme.edTextLit : Theme.edTextBright
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: height / 2
        border.width: 1
        border.color: "#6e6e6e"
        color: edButton.on ? "#7a7a7a" : edButton.down ? "#4c4c4c" : edButton.hovered ? "#686868" : "#5c5c5c"
    }
}
