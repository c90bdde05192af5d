import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A small rounded text button of the tool sections, lit while `on`.
AbstractButton {
    id: pill

    property bool on: false

    implicitHeight: 26
    leftPadding: 10
    rightPadding: 10
    implicitWidth: implicitContentWidth + 20
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4

    contentItem: Text {
        text: pill.text
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontSmall
        wrapMode: Text.NoWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: pill.on ? Theme.edAccent : Theme.edTextBright
    }

    background: Rectangle {
        radius: 7
        border.width: pill.on ? 1 : 0
        border.color: Theme.edAccentLine
        color: pill.on ? (pill.hovered ? Theme.edAccentSoftHover : Theme.edAccentSoft)
                       : (pill.hovered ? Theme.edChipHover : Theme.edChip)

        Behavior on color {
            ColorAnimation {
                duration: Theme.durationQuick
            }
        }
    }
}
