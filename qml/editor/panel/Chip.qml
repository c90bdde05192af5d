import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A chip of the tool sections: a choice, lit while `on`, or the section's
// one main action when `primary`.
AbstractButton {
    id: chip

    property bool on: false
    property bool primary: false
    property string iconName
    property bool menuArrow: false

    implicitHeight: 30
    leftPadding: 10
    rightPadding: 10
    implicitWidth: chipRow.implicitWidth + 20
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4

    contentItem: Item {
        Row {
            id: chipRow

            anchors.centerIn: parent
            spacing: 6

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.iconName !== ""
                name: chip.iconName
                size: 14
                color: chip.primary ? Theme.edOnAccent : chip.on ? Theme.edAccent : Theme.edText
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.text
                textFormat: Text.PlainText
                font.pixelSize: Theme.edFont
                font.weight: chip.primary ? Font.DemiBold : Font.Normal
                color: chip.primary ? Theme.edOnAccent : chip.on ? Theme.edAccent : Theme.edTextBright
            }

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.menuArrow
                name: "sortDesc"
                size: 10
                color: Theme.edText
            }
        }
    }

    background: Rectangle {
        radius: 8
        border.width: chip.on && !chip.primary ? 1 : 0
        border.color: Theme.edAccentLine
        color: chip.primary ? (chip.hovered ? Theme.edAccentHover : Theme.edAccent)
             : chip.on ? (chip.hovered ? Theme.edAccentSoftHover : Theme.edAccentSoft)
             : chip.down ? Theme.edLineSoft : chip.hovered ? Theme.edChipHover : Theme.edChip

        Behavior on color {
            ColorAnimation {
                duration: Theme.durationQuick
            }
        }
    }
}
