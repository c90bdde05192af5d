import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// One place of the sidebar. A place that cannot be opened now is dimmed, takes
// no taps and says why in its tool tip.
Item {
    id: root

    property string iconName
    property string label
    property bool selected: false
    property bool collapsed: false
    property bool available: true
    property string unavailableReason

    signal triggered

    implicitWidth: collapsed ? 40 : 196
    implicitHeight: 34
    ToolTip.visible: hover.hovered && (collapsed || !available)
    ToolTip.delay: Theme.toolTipDelayQuick
    ToolTip.text: available ? label : label + " — " + unavailableReason

    Rectangle {
        objectName: "navBackground"
        anchors.fill: parent
        radius: 9
        color: root.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.14 : 0.12)
             : hover.hovered && root.available ? Theme.hover : "transparent"
        border.width: root.selected ? 1 : 0
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.28)

        Behavior on color {
            ColorAnimation {
                duration: Theme.durationShort
            }
        }
    }

    Row {
        objectName: "navContent"
        x: root.collapsed ? (root.width - 18) / 2 : 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        opacity: root.available ? 1 : 0.38

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.iconName
            size: 18
            color: root.selected ? Theme.accent : Theme.textMuted
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.collapsed
            text: root.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontBody
            color: root.selected ? Theme.text : Theme.textMuted
        }
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        enabled: root.available
        onTapped: root.triggered()
    }
}
