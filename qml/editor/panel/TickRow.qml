import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A tick box with its label.
AbstractButton {
    id: tick

    property bool on: false

    implicitHeight: 24
    implicitWidth: tickRow.implicitWidth
    hoverEnabled: true
    opacity: enabled ? 1 : 0.4

    contentItem: Item {
        Row {
            id: tickRow

            anchors.verticalCenter: parent.verticalCenter
            spacing: 9

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 15
                height: 15
                radius: 4
                border.width: 1.5
                border.color: tick.on ? Theme.edAccent : tick.hovered ? Theme.edTextBright : Theme.edText
                color: tick.on ? Theme.edAccent : "transparent"

                Icon {
                    anchors.centerIn: parent
                    visible: tick.on
                    name: "check"
                    size: 10
                    color: Theme.edOnAccent
                }
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: tick.text
                textFormat: Text.PlainText
                font.pixelSize: Theme.edFont
                color: tick.on ? Theme.edTextBright : Theme.edText
            }
        }
    }

    background: null
}
