import QtQuick
import Brevolinta

// A row of text tabs of an editor section, the chosen one lit.
Item {
    id: tabs

    property var options: []
    property var value

    signal chosen(var v)

    width: parent ? parent.width : 0
    height: 26

    Row {
        anchors.centerIn: parent

        Repeater {
            model: tabs.options

            Row {
                id: entry

                required property var modelData
                required property int index

                height: 26

                Text {
                    visible: entry.index > 0
                    leftPadding: 7
                    rightPadding: 7
                    anchors.verticalCenter: parent.verticalCenter
                    text: "|"
                    color: Theme.edLineSoft
                    font.pixelSize: Theme.edFont
                }

                Text {
                    objectName: "tab_" + entry.modelData.value
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSmall
                    color: tabs.value === entry.modelData.value ? Theme.edTextLit : tabArea.containsMouse ? Theme.edTextBright : Theme.edText

                    MouseArea {
                        id: tabArea

                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tabs.chosen(entry.modelData.value)
                    }
                }
            }
        }
    }
}
