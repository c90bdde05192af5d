import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// An icon button of an editor section, lit while `on`.
AbstractButton {
    id: iconButton

    property string iconName
    property bool on: false

    implicitWidth: 28
    implicitHeight: 28
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: iconButton.iconName
            size: 20
            color: iconButton.on ? Theme.edAccent : iconButton.hovered ? Theme.edTextLit : Theme.edTextBright
        }
    }

    background: Rectangle {
        radius: 6
        color: iconButton.on ? Theme.edAccentSoft : "transparent"
    }
}
