import QtQuick
import Brevolinta

// The "Snapshots" section of the left panel: named states of the current
// photograph's edit, newest first, saved from the name field at the bottom.
// Rows hand the controller the entry's own index, never their position.
Section {
    id: section

    readonly property bool on: !!app.editor.hasPhoto
    readonly property var snapshots: app.editor.snapshots || []

    // The field keeps its text unless the controller took the snapshot.
    function save() {
        if (!section.on || snapName.text.trim() === "")
            return;
        if (app.editor.createSnapshot(snapName.text)) {
            snapName.text = "";
            snapName.focus = false;
        }
    }

    title: "Snapshots"

    Text {
        objectName: "snapshotsEmpty"
        x: 14
        width: section.width - 28
        visible: section.snapshots.length === 0
        wrapMode: Text.Wrap
        text: "Save the edit as it is now under a name, then try something else and come back to it."
        font.pixelSize: Theme.fontSmall
        color: Theme.edText
    }

    Repeater {
        model: section.snapshots

        Rectangle {
            id: row

            required property var modelData
            required property int index
            readonly property bool hovered: rowHover.hovered

            objectName: "snapshotRow" + index
            width: section.width
            height: 26
            color: hovered ? Theme.edChipHover : "transparent"

            HoverHandler {
                id: rowHover

                cursorShape: section.on ? Qt.PointingHandCursor : Qt.ArrowCursor
            }

            TapHandler {
                enabled: section.on
                onTapped: app.editor.applySnapshot(row.modelData.index)
            }

            Text {
                objectName: "snapshotLabel"
                x: 24
                anchors.verticalCenter: parent.verticalCenter
                // Up to the time, which moves left for the delete button.
                width: Math.max(0, snapshotTime.x - x - 8)
                text: row.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSmall
                color: section.on ? Theme.edTextBright : Theme.edText
            }

            Text {
                id: snapshotTime

                objectName: "snapshotTime"
                anchors.right: parent.right
                anchors.rightMargin: row.hovered ? 32 : 10
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.time
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSmall
                color: Theme.edText
            }

            CIconButton {
                objectName: "snapshotDelete"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                visible: row.hovered
                iconName: "close"
                iconColor: Theme.edText
                tip: "Delete this snapshot"
                onClicked: app.editor.deleteSnapshot(row.modelData.index)
            }
        }
    }

    Row {
        x: 14
        width: section.width - 28
        spacing: 6

        CTextField {
            id: snapName

            objectName: "snapshotName"
            width: parent.width - addButton.width - parent.spacing
            height: 24
            enabled: section.on
            placeholderText: "Name a snapshot…"
            onAccepted: section.save()
        }

        CIconButton {
            id: addButton

            objectName: "snapshotAdd"
            width: 24
            height: 24
            enabled: section.on && snapName.text.trim() !== ""
            iconName: "plus"
            iconColor: Theme.edText
            tip: "Save a snapshot of the edit as it is now"
            onClicked: section.save()
        }
    }
}
