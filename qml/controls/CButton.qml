import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The push button: outlined, primary (accent fill) or danger (danger text).
Button {
    id: control

    property bool primary: false
    property bool danger: false
    property string iconName
    property string tip
    readonly property color foreground: primary ? Theme.onAccent : danger ? Theme.danger : Theme.text

    implicitHeight: 30
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    font.pixelSize: Theme.fontBody
    hoverEnabled: true
    // Clicks take no focus of their own; the press rule below takes it only
    // from a text entry, so that its editing finishes before `clicked`.
    focusPolicy: Qt.TabFocus
    opacity: enabled ? 1 : 0.4
    ToolTip.visible: tip !== "" && hovered
    ToolTip.delay: Theme.toolTipDelayButton
    ToolTip.text: tip
    onPressed: {
        const focused = control.Window.activeFocusItem;
        if (focused && focused !== control && focused.cursorPosition !== undefined)
            control.forceActiveFocus(Qt.MouseFocusReason);
    }

    contentItem: Row {
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            size: 15
            color: control.foreground
        }

        Text {
            objectName: "buttonText"
            anchors.verticalCenter: parent.verticalCenter
            visible: control.text !== ""
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.foreground
        }
    }

    background: Rectangle {
        objectName: "buttonBackground"
        radius: Theme.radius
        color: control.primary ? (control.down ? Qt.darker(Theme.accent, 1.15) : control.hovered ? Theme.accentHover : Theme.accent)
                               : (control.down ? Theme.pressed : control.hovered ? Theme.hover : "transparent")
        border.width: control.primary ? 0 : 1
        border.color: control.visualFocus ? Theme.accent : Theme.lineStrong

        Behavior on color {
            ColorAnimation {
                duration: Theme.durationControl
            }
        }

        Behavior on border.color {
            ColorAnimation {
                duration: Theme.durationControl
            }
        }
    }
}
