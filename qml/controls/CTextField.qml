import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The one-line text entry, with an optional icon at its left end.
TextField {
    id: control

    property string iconName

    implicitHeight: 30
    leftPadding: iconName !== "" ? 30 : 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: Theme.fontBody
    color: Theme.text
    placeholderTextColor: Theme.textFaint
    selectionColor: Theme.accent
    selectedTextColor: Theme.onAccent
    selectByMouse: true

    background: Rectangle {
        radius: Theme.radius
        color: Theme.raised
        border.width: 1
        border.color: control.activeFocus ? Theme.accent : Theme.line

        Icon {
            objectName: "fieldIcon"
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            size: 14
            color: Theme.textFaint
        }
    }
}
