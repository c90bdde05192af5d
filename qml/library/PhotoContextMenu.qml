import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brevolinta

// The right-click menu of a photograph. Batch entries act on the selection,
// which the host has made to include the photograph under the pointer; the
// shown marks, the copied edits and the revealed file are the current one's.
Item {
    id: root

    property bool previewAvailable: true
    property bool editAvailable: true
    readonly property var info: app.photos.currentIndex >= 0 && app.photos.selectedCount > 0 ? app.photos.describe(app.photos.currentIndex) : null
    readonly property bool has: info !== null && info !== undefined
    readonly property bool anySelected: app.photos.selectedCount > 0
    readonly property bool opened: mainMenu.opened || binMenu.opened
    // The editor's clipboard and presets may be absent from the controller;
    // their entries are then off.
    readonly property bool canPaste: app.editor.canPaste === true
    readonly property bool canCopy: typeof app.editor.copyEditsFrom === "function"
    readonly property bool canApplyPresets: typeof app.editor.applyPreset === "function"
    readonly property string revealPath: has ? (info.resolvedPath || info.path || "") : ""

    signal editRequested
    signal previewRequested

    // The menu closes first: a bin that gains photographs makes its entries
    // again, and the chosen one would go before the menu could close on it.
    function addToBin(binId) {
        binMenu.close();
        const id = binId !== "" ? binId : app.createBin("New Bin");
        if (id)
            app.addSelectionToBin(id);
    }

    function popup(x, y) {
        mainMenu.x = x;
        mainMenu.y = y;
        mainMenu.open();
    }

    anchors.fill: parent

    CMenu {
        id: mainMenu

        objectName: "photoContextMenu"
        minimumWidth: 248

        CMenuItem {
            objectName: "openInEditorItem"
            text: "Open in Editor"
            hint: "D"
            visible: root.editAvailable
            height: visible ? implicitHeight : 0
            enabled: root.has
            onTriggered: root.editRequested()
        }

        CMenuItem {
            objectName: "largePreviewItem"
            text: "Large Preview"
            hint: "Space"
            visible: root.previewAvailable
            height: visible ? implicitHeight : 0
            enabled: root.has
            onTriggered: root.previewRequested()
        }

        CMenuSeparator {
            visible: root.editAvailable || root.previewAvailable
            height: visible ? implicitHeight : 0
        }

        CMenuItem {
            objectName: "copyEditsItem"
            text: "Copy Edits"
            hint: "Ctrl+Shift+C"
            enabled: root.has && root.canCopy
            onTriggered: app.editor.copyEditsFrom(root.info.assetId)
        }

        CMenuItem {
            objectName: "pasteEditsItem"
            text: app.photos.selectedCount > 1 ? "Paste Edits to " + app.photos.selectedCount + " Photos" : "Paste Edits"
            hint: "Ctrl+Shift+V"
            enabled: root.anySelected && root.canPaste
            onTriggered: app.editor.pasteSettings()
        }

        CMenuItem {
            objectName: "applyPresetItem"
            text: "Apply Preset…"
            enabled: root.anySelected && root.canApplyPresets
            onTriggered: presetPicker.open()
        }

        CMenuItem {
            objectName: "selectAllItem"
            text: "Select All Photos"
            hint: "Ctrl+A"
            onTriggered: app.photos.selectAll()
        }

        CMenuSeparator {
        }

        Item {
            objectName: "ratingRow"
            width: mainMenu.availableWidth
            height: 34

            Text {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                text: "Rating"
                font.pixelSize: Theme.fontBody
                color: Theme.textMuted
            }

            RatingStars {
                objectName: "menuStars"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                size: 16
                value: root.has ? root.info.stars : 0
                onChosen: stars => {
                    app.setStars(stars);
                    mainMenu.close();
                }
            }
        }

        Item {
            objectName: "labelRow"
            width: mainMenu.availableWidth
            height: 34

            Text {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                text: "Label"
                font.pixelSize: Theme.fontBody
                color: Theme.textMuted
            }

            LabelDots {
                objectName: "menuDots"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                value: root.has ? root.info.colorLabel : ""
                onChosen: label => {
                    app.setLabel(label);
                    mainMenu.close();
                }
            }
        }

        CMenuSeparator {
        }

        CMenuItem {
            text: "Pick"
            hint: "P"
            onTriggered: app.setFlag(1)
        }

        CMenuItem {
            text: "Reject"
            hint: "X"
            onTriggered: app.setFlag(-1)
        }

        CMenuItem {
            text: "Clear Flag"
            hint: "U"
            onTriggered: app.setFlag(0)
        }

        CMenuSeparator {
        }

        CMenuItem {
            text: "Rotate Left"
            hint: "["
            onTriggered: app.rotateSelection(-90)
        }

        CMenuItem {
            text: "Rotate Right"
            hint: "]"
            onTriggered: app.rotateSelection(90)
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "addToBinItem"
            text: "Add to Bin…"
            enabled: root.anySelected
            onTriggered: {
                binMenu.x = mainMenu.x;
                binMenu.y = mainMenu.y;
                binMenu.open();
            }
        }

        // The file beside a moved project is the one to show, not the
        // recorded path.
        CMenuItem {
            objectName: "revealItem"
            text: "Show in File Manager"
            enabled: root.revealPath !== ""
            onTriggered: app.revealInFinder(root.revealPath)
        }

        CMenuSeparator {
        }

        CMenuItem {
            objectName: "removeItem"
            text: "Remove from Project"
            hint: "Delete"
            enabled: root.anySelected
            onTriggered: app.removeSelectedPhotos()
        }
    }

    CMenu {
        id: binMenu

        // The entries standing before the bins.
        readonly property int fixed: 2

        objectName: "binMenu"
        minimumWidth: 220

        CMenuItem {
            objectName: "newBinItem"
            text: "New Bin from Selection"
            onTriggered: root.addToBin("")
        }

        CMenuSeparator {
        }
    }

    Instantiator {
        model: app.bins

        delegate: CMenuItem {
            required property var modelData

            text: modelData.name
            onTriggered: root.addToBin(modelData.id)
        }

        onObjectAdded: (i, entry) => binMenu.insertItem(binMenu.fixed + i, entry)
        onObjectRemoved: (i, entry) => binMenu.removeItem(entry)
    }

    Popup {
        id: presetPicker

        property var all: []
        property string query: ""
        readonly property var shown: {
            const q = query.trim().toLowerCase();
            if (q === "")
                return all;
            return all.filter(p => (p.name + " " + (p.category || "") + " " + (p.group || "")).toLowerCase().includes(q));
        }

        objectName: "presetPicker"
        parent: T.Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        width: 440
        height: parent ? Math.min(600, parent.height - 80) : 600
        padding: 16
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onAboutToShow: {
            all = Array.from(app.editor.presets || []);
            query = "";
            search.text = "";
        }
        onOpened: search.forceActiveFocus()

        T.Overlay.modal: Rectangle {
            color: "#99000000"
        }

        background: Rectangle {
            radius: Theme.radiusLarge
            color: Theme.panel
            border.width: 1
            border.color: Theme.lineStrong
        }

        contentItem: Column {
            spacing: 10

            Text {
                objectName: "presetTitle"
                width: parent.width
                text: app.photos.selectedCount > 1 ? "Apply a preset to " + app.photos.selectedCount + " photographs" : "Apply a preset"
                font.pixelSize: Theme.fontTitle
                font.weight: Font.DemiBold
                color: Theme.text
            }

            CTextField {
                id: search

                objectName: "presetSearch"
                width: parent.width
                placeholderText: "Search presets"
                appliesAsTyped: true
                onTextChanged: presetPicker.query = text
            }

            Text {
                objectName: "presetCount"
                width: parent.width
                text: presetPicker.shown.length + " presets"
                font.pixelSize: Theme.fontSmall
                color: Theme.textMuted
            }

            ListView {
                objectName: "presetList"
                width: parent.width
                height: parent.height - y
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: presetPicker.shown

                ScrollBar.vertical: ScrollBar {
                }

                delegate: Rectangle {
                    required property var modelData

                    width: ListView.view.width
                    height: 36
                    radius: Theme.radius
                    color: rowHover.hovered ? Theme.hover : "transparent"

                    Text {
                        x: 10
                        width: parent.width - 20
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: modelData.category ? modelData.name + "   ·   " + modelData.category : modelData.name
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.fontBody
                        color: Theme.text
                    }

                    HoverHandler {
                        id: rowHover
                    }

                    TapHandler {
                        onTapped: {
                            app.editor.applyPreset(modelData.id);
                            presetPicker.close();
                        }
                    }
                }
            }
        }
    }
}
