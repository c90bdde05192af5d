import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// One of a row of exclusive views inside a track.
Button {
    id: control

    property bool on: false

    padding: 0
    implicitHeight: 24
    implicitWidth: label.implicitWidth + 22
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1 : 0.4

    contentItem: Text {
        id: label

        objectName: "segText"
        text: control.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.edFont
        color: control.on ? Theme.edTextLit : control.hovered ? Theme.edTextBright : Theme.edText
    }

    background: Rectangle {
        objectName: "segBackground"
        radius: 7
        color: control.on ? Theme.edActive : "transparent"

        Behavior on color {
            ColorAnimation {
                duration: Theme.durationQuick
            }
        }
    }
}
