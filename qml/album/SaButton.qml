import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A small text button; it keeps its look when disabled.
AbstractButton {
    id: small

    property bool on: false

    implicitHeight: 22
    leftPadding: 10
    rightPadding: 10
    hoverEnabled: true

    contentItem: Text {
        text: small.text
        // Also a bin's name, which the user typed.
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
        font.pixelSize: Theme.fontSmall
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 4
        color: small.on || small.pressed ? Theme.saControlOn : small.hovered ? Theme.saHover : Theme.saControl
        border.width: 1
        border.color: Theme.saLineStrong
    }
}
