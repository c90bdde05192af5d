import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A tool button of the designer's toolbar: a line icon on a darker square when chosen.
AbstractButton {
    id: tool

    property string iconName
    property bool on: false
    property string tip

    implicitWidth: 30
    implicitHeight: 26
    hoverEnabled: true
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: Theme.toolTipDelayButton

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: tool.iconName
            size: 16
            color: Theme.text
        }
    }

    background: Rectangle {
        radius: 4
        color: tool.on ? Theme.saToolSelected : tool.hovered ? Theme.saHover : "transparent"
    }
}
