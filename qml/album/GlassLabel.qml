import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A text button of the floating zoom bar.
AbstractButton {
    id: label

    property bool on: false
    property string tip

    implicitWidth: Math.max(30, caption.implicitWidth + 18)
    implicitHeight: 30
    hoverEnabled: true
    opacity: enabled ? 1 : 0.35
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: Theme.toolTipDelayIcon

    contentItem: Text {
        id: caption

        text: label.text
        color: "white"
        font.pixelSize: 12
        font.weight: Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 8
        color: label.on ? Theme.glassOn : label.hovered ? Theme.glassHover : "transparent"
    }
}
