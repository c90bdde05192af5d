import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A round portrait of a person found in the picture, with an optional caption.
AbstractButton {
    id: person

    property string thumb
    property string caption
    property bool selected: false
    property int edge: 44

    implicitWidth: Math.max(edge + 8, captionText.implicitWidth + 4)
    implicitHeight: caption !== "" ? edge + 20 : edge + 4
    hoverEnabled: true

    contentItem: Item {
        Rectangle {
            id: ring

            objectName: "personRing"
            x: (person.width - width) / 2
            width: person.edge + 4
            height: width
            radius: width / 2
            color: person.thumb === "" ? Theme.edChip : "transparent"
            border.width: person.selected ? 2 : 1
            border.color: person.selected ? Theme.edAccent : person.hovered ? Theme.edTextBright : Theme.edLineSoft

            Behavior on border.color {
                ColorAnimation {
                    duration: Theme.durationQuick
                }
            }

            Image {
                anchors.centerIn: parent
                width: person.edge - 2
                height: width
                visible: person.thumb !== ""
                source: person.thumb
                sourceSize: Qt.size(2 * width, 2 * height)
                smooth: true
                opacity: person.selected || person.hovered ? 1 : 0.88
            }

            Icon {
                anchors.centerIn: parent
                visible: person.thumb === ""
                name: "person"
                size: person.edge * 0.42
                color: person.selected ? Theme.edAccent : Theme.edText
            }
        }

        Text {
            id: captionText

            anchors.horizontalCenter: parent.horizontalCenter
            y: person.edge + 7
            visible: person.caption !== ""
            text: person.caption
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: person.selected ? Theme.edAccent : Theme.edText
        }
    }

    background: null
}
