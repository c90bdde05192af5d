import QtQuick
import Brevolinta

// The "History" section of the left panel: every committed change of the
// current photograph, newest first. The top row is the state the photograph
// is in; a tap on any other returns to it as a new change.
Section {
    id: section

    readonly property var steps: app.editor.history || []

    title: "History"

    Text {
        objectName: "historyEmpty"
        x: 14
        width: section.width - 28
        visible: section.steps.length === 0
        wrapMode: Text.Wrap
        text: "Every change to this photograph is listed here. Click a step to return to it."
        font.pixelSize: Theme.fontSmall
        color: Theme.edText
    }

    Repeater {
        model: section.steps

        Rectangle {
            id: row

            required property var modelData
            required property int index
            readonly property bool current: !!modelData.current

            objectName: "historyRow" + index
            width: section.width
            height: 24
            color: rowHover.hovered ? Theme.edChipHover : current ? Theme.edActive : "transparent"

            HoverHandler {
                id: rowHover

                cursorShape: row.current ? Qt.ArrowCursor : Qt.PointingHandCursor
            }

            TapHandler {
                enabled: !row.current
                onTapped: app.editor.applyHistory(row.modelData.index)
            }

            Text {
                objectName: "historyLabel"
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, historyTime.x - x - 8)
                text: row.modelData.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSmall
                color: row.current ? Theme.edTextLit : Theme.edText
            }

            Text {
                id: historyTime

                objectName: "historyTime"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.time
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSmall
                color: Theme.edText
            }
        }
    }
}
