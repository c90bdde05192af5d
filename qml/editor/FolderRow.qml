import QtQuick
import Brevolinta

// One folder line of the preset tree: a fold sign, the name and a count; a
// tap anywhere reports `toggled`.
Item {
    id: row

    property string label
    property int count: 0
    property bool open: false
    property int indent: 10
    property string emptyNote

    signal toggled

    objectName: "folder_" + label
    width: parent ? parent.width : 0
    height: 22

    Text {
        x: row.indent
        anchors.verticalCenter: parent.verticalCenter
        text: "▶"
        font.pixelSize: 8
        color: Theme.edText
        rotation: row.open ? 90 : 0
        // Turned, which hinted glyphs would draw soft.
        renderType: Text.QtRendering
    }

    Text {
        objectName: "folderLabel"
        x: row.indent + 16
        width: row.width - x - 40
        anchors.verticalCenter: parent.verticalCenter
        text: row.count === 0 ? row.label + row.emptyNote : row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.fontSmall
        color: Theme.edTextBright
    }

    Text {
        objectName: "folderCount"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: row.count > 0
        text: row.count
        font.pixelSize: 10
        color: Theme.edText
    }

    TapHandler {
        onTapped: row.toggled()
    }
}
