import QtQuick
import Brevolinta

// A rule across an editor section, with the name of the rows below it.
Item {
    property string text

    width: parent ? parent.width : 0
    height: text !== "" ? 27 : 8

    Rectangle {
        y: 2
        width: parent.width
        height: 1
        color: Theme.edLine
    }

    Rectangle {
        y: 3
        width: parent.width
        height: 1
        color: Theme.edLineSoft
    }

    Text {
        x: 0.29 * parent.width
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 3
        text: parent.text
        textFormat: Text.PlainText
        color: Theme.edText
        font.pixelSize: Theme.fontSmall
    }
}
