import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A button of the translucent bars floating over the canvas.
AbstractButton {
    id: glass

    property string iconName
    property bool on: false
    property bool round: false
    property string tip

    implicitWidth: 30
    implicitHeight: 30
    hoverEnabled: true
    opacity: enabled ? 1 : 0.35
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: Theme.toolTipDelayIcon

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: glass.iconName
            size: glass.round ? 20 : 16
            color: "white"
        }
    }

    background: Rectangle {
        radius: glass.round ? width / 2 : 8
        color: glass.round ? Qt.rgba(0.09, 0.09, 0.10, glass.hovered ? 0.8 : 0.55) : glass.on ? Theme.glassOn : glass.hovered ? Theme.glassHover : "transparent"
        border.width: glass.round ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.18)
    }
}
