import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// One icon of the tool strip, lit while its tool is in hand.
AbstractButton {
    id: toolButton

    property string iconName
    property bool on: false
    property string tip

    implicitWidth: 34
    implicitHeight: 36
    hoverEnabled: true
    opacity: enabled ? 1 : 0.35
    ToolTip.visible: hovered && tip !== ""
    ToolTip.delay: Theme.toolTipDelayIcon
    ToolTip.text: tip

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: toolButton.iconName
            size: 20
            color: toolButton.on ? Theme.edTextLit : toolButton.hovered ? Theme.edTextBright : Theme.edText
        }

        Rectangle {
            objectName: "toolDot"
            visible: toolButton.on
            x: (parent.width - width) / 2
            y: parent.height - 5
            width: 3
            height: 3
            radius: 1.5
            color: Theme.edTextLit
        }
    }

    background: Item {
    }
}
