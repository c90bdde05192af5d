import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The library's bins: which bin is in view (`app.photos.binFilter`), and
// adding photographs to bins and taking them out. Every change goes through
// `app` as an undoable step; the only state here is a row's open rename.
Rectangle {
    id: panel

    component BinRow: Rectangle {
        id: row

        property string binId
        property string label
        property int count: 0
        property bool current: false
        property bool editable: true
        property bool renaming: false
        readonly property bool hovered: hover.hovered
        readonly property bool dragOver: drop.containsDrag

        signal chosen

        width: parent ? parent.width : 0
        height: 30
        radius: Theme.radius
        color: dragOver ? Theme.pressed : current || hovered ? Theme.hover : "transparent"
        border.width: dragOver ? 1 : 0
        border.color: Theme.accent

        HoverHandler {
            id: hover
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton)
                    menu.popup(mouse.x, mouse.y);
                else
                    row.chosen();
            }
            onDoubleClicked: mouse => {
                if (mouse.button === Qt.LeftButton && row.editable)
                    row.renaming = true;
            }
        }

        DropArea {
            id: drop

            objectName: "binDrop"
            anchors.fill: parent
            enabled: row.editable
            keys: ["brevo/photos"]
            onDropped: app.addSelectionToBin(row.binId)
        }

        Rectangle {
            visible: row.current
            width: 3
            height: 14
            radius: 1.5
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.accent
        }

        Icon {
            id: icon

            x: 10
            anchors.verticalCenter: parent.verticalCenter
            size: 15
            name: row.editable ? "bin" : "library"
            color: row.current ? Theme.accent : Theme.textMuted
        }

        Text {
            objectName: "binLabel"
            anchors.left: icon.right
            anchors.leftMargin: 8
            anchors.right: trailing.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: !row.renaming
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.fontBody
            color: row.current ? Theme.text : Theme.textMuted
        }

        CTextField {
            objectName: "renameField"
            anchors.left: icon.right
            anchors.leftMargin: 4
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: 24
            visible: row.renaming
            onVisibleChanged: {
                if (visible) {
                    text = row.label;
                    selectAll();
                    forceActiveFocus();
                }
            }
            // Escape ends the rename only; the page's own Escape must not see it.
            Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
            Keys.onEscapePressed: row.renaming = false
            onEditingFinished: {
                if (!row.renaming)
                    return;
                if (!handingIn)
                    row.renaming = false;
                if (text.trim() !== "" && text.trim() !== row.label)
                    app.renameBin(row.binId, text);
            }
        }

        Row {
            id: trailing

            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: !row.renaming

            CIconButton {
                objectName: "binAddButton"
                implicitWidth: 22
                implicitHeight: 22
                visible: row.editable && row.hovered && app.photos.selectedCount > 0
                iconName: "plus"
                tip: "Add the selected photographs to this bin"
                onClicked: app.addSelectionToBin(row.binId)
            }

            CIconButton {
                objectName: "binDeleteButton"
                implicitWidth: 22
                implicitHeight: 22
                visible: row.editable && row.hovered
                iconName: "close"
                tip: "Delete this bin. The photographs stay in the project."
                onClicked: app.deleteBin(row.binId)
            }

            Text {
                objectName: "binCount"
                anchors.verticalCenter: parent.verticalCenter
                visible: !(row.editable && row.hovered)
                text: row.count
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
        }

        CMenu {
            id: menu

            objectName: "binRowMenu"
            minimumWidth: 240

            CMenuItem {
                objectName: "binShowItem"
                text: row.editable ? "Show This Bin" : "Show All Photographs"
                onTriggered: row.chosen()
            }

            CMenuItem {
                objectName: "binAddItem"
                text: "Add Selected Photographs"
                visible: row.editable
                height: visible ? implicitHeight : 0
                enabled: app.photos.selectedCount > 0
                onTriggered: app.addSelectionToBin(row.binId)
            }

            CMenuItem {
                objectName: "binRemoveItem"
                text: "Remove Selected from This Bin"
                visible: row.editable
                height: visible ? implicitHeight : 0
                enabled: app.photos.selectedCount > 0
                onTriggered: app.removeSelectionFromBin(row.binId)
            }

            CMenuSeparator {
                visible: row.editable
                height: visible ? implicitHeight : 0
            }

            CMenuItem {
                objectName: "binRenameItem"
                text: "Rename"
                visible: row.editable
                height: visible ? implicitHeight : 0
                onTriggered: row.renaming = true
            }

            CMenuItem {
                objectName: "binDeleteItem"
                text: "Delete Bin"
                visible: row.editable
                height: visible ? implicitHeight : 0
                onTriggered: app.deleteBin(row.binId)
            }
        }
    }

    color: Theme.panel

    Column {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        Text {
            id: title

            leftPadding: 6
            topPadding: 6
            text: "BINS"
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
            font.letterSpacing: 1.2
        }

        Flickable {
            id: binList

            objectName: "binList"
            width: parent.width
            height: parent.height - title.height - (removeButton.visible ? removeButton.height + parent.spacing : 0) - newBin.height - 2 * parent.spacing
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentHeight: rows.implicitHeight

            Column {
                id: rows

                width: binList.width
                spacing: 2

                BinRow {
                    objectName: "allPhotosRow"
                    label: "All Photographs"
                    count: app.photos.totalCount
                    current: app.photos.binFilter === ""
                    editable: false
                    onChosen: app.photos.binFilter = ""
                }

                Repeater {
                    model: app.bins

                    BinRow {
                        required property var modelData

                        objectName: "binRow_" + modelData.id
                        binId: modelData.id
                        label: modelData.name
                        count: modelData.count || 0
                        current: app.photos.binFilter === modelData.id
                        onChosen: app.photos.binFilter = modelData.id
                    }
                }

                Text {
                    objectName: "binsHint"
                    visible: app.bins.length === 0
                    x: 6
                    width: parent.width - 12
                    topPadding: 8
                    wrapMode: Text.Wrap
                    text: "Group photographs any way you like — by scene, by family, by album chapter. A photograph can be in several bins."
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                }
            }
        }

        CButton {
            id: removeButton

            objectName: "removeFromBinButton"
            width: parent.width
            visible: app.photos.binFilter !== "" && app.photos.selectedCount > 0
            text: "Remove from Bin"
            tip: "Take the selected photographs out of this bin. They stay in the project."
            onClicked: app.removeSelectionFromBin(app.photos.binFilter)
        }

        CTextField {
            id: newBin

            objectName: "newBinField"
            width: parent.width
            iconName: "plus"
            placeholderText: "New bin"
            ToolTip.visible: newBinHover.hovered && !activeFocus
            ToolTip.delay: Theme.toolTipDelayField
            ToolTip.text: "Type a name and press Return. Selected photographs are added to the new bin."
            onAccepted: {
                if (text.trim() === "")
                    return;
                const id = app.createBin(text);
                if (id === "")
                    return;
                if (app.photos.selectedCount > 0)
                    app.addSelectionToBin(id);
                text = "";
                focus = false;
            }

            HoverHandler {
                id: newBinHover
            }
        }
    }
}
