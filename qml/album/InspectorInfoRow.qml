import QtQuick
import Brevolinta

// A label and its value in the designer's property panel.
Row {
    id: row

    property string label: ""
    property string value: ""

    width: parent ? parent.width : 100
    spacing: 8

    // Both wrap rather than cut: a camera's or an exposure's words are read whole.
    Text {
        width: row.width * 0.42
        text: row.label
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    Text {
        objectName: "infoValue"
        width: row.width * 0.58 - row.spacing
        text: row.value
        textFormat: Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        color: Theme.text
        font.pixelSize: Theme.fontSmall
    }
}
