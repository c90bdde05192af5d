import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A square button with one icon; `active` lights the icon for a tool or panel
// that is on. It leaves the keyboard focus where it is.
AbstractButton {
    id: control

    property string iconName
    property string tip
    property color iconColor: Theme.textMuted
    property bool active: false
    property color activeColor: Theme.accent
    // Changes only when the tip comes or goes: every time the tip's
    // visibility is set it shows again, with the text it holds then.
    readonly property bool tipShown: tip !== "" && hovered

    implicitWidth: 30
    implicitHeight: 30
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    opacity: enabled ? 1 : 0.35
    ToolTip.visible: tipShown
    ToolTip.delay: Theme.toolTipDelayIcon
    ToolTip.text: tip
    // The shared tip takes a new text only while it shows; one still waiting
    // out its delay, as after a click that changes the tip, would come up
    // with the old text.
    onTipChanged: {
        if (tipShown)
            ToolTip.show(tip);
    }

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: control.iconName
            size: 17
            color: control.active ? control.activeColor : control.hovered ? Theme.text : control.iconColor
        }
    }

    background: Rectangle {
        radius: Theme.radius
        color: control.down ? Theme.pressed : control.hovered ? Theme.hover : "transparent"
        border.width: control.visualFocus ? 1 : 0
        border.color: Theme.accent

        Behavior on color {
            ColorAnimation {
                duration: Theme.durationIconButton
            }
        }
    }
}
