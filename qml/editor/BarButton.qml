import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A button of the editor's dark bars: an optional icon and text; `on` lights a
// tool or view that is switched on, `primary` marks the bar's one main action.
Button {
    id: control

    property string iconName
    property bool on: false
    property bool primary: false
    property string tip
    readonly property color ink: primary ? Theme.edOnAccent : on ? Theme.edAccent : Theme.edTextBright

    leftInset: 0
    rightInset: 0
    leftPadding: 12
    rightPadding: 12
    implicitHeight: 28
    implicitWidth: text === "" ? 30 : implicitContentWidth + leftPadding + rightPadding
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.4
    ToolTip.visible: tip !== "" && hovered
    ToolTip.delay: Theme.toolTipDelayIcon
    ToolTip.text: tip

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row

            anchors.centerIn: parent
            spacing: 6

            Icon {
                objectName: "barButtonIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName !== ""
                name: control.iconName
                size: 16
                color: control.primary ? Theme.edOnAccent : control.on ? Theme.edAccent : Theme.edText
            }

            Text {
                objectName: "barButtonText"
                anchors.verticalCenter: parent.verticalCenter
                visible: control.text !== ""
                text: control.text
                color: control.ink
                font.pixelSize: Theme.edFont
                font.weight: control.primary ? Font.DemiBold : Font.Normal
            }
        }
    }

    background: Rectangle {
        objectName: "barButtonBackground"
        radius: 7
        color: control.primary ? (control.hovered ? Theme.edAccentHover : Theme.edAccent)
             : control.on ? (control.hovered ? Theme.edAccentSoftHover : Theme.edAccentSoft)
             : control.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
        border.width: control.on && !control.primary ? 1 : 0
        border.color: Theme.edAccentLine

        Behavior on color {
            ColorAnimation {
                duration: Theme.durationQuick
            }
        }
    }
}
