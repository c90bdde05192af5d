import QtQuick
import Brevolinta

// The "Presets" section of the left panel: a filter, the built-in and pack
// looks as categories holding groups, the user's own presets, saving the
// current look, importing and the way to the online packs. The folding and
// filter state lives on the panel (`browser`).
Section {
    id: section

    required property Item browser
    readonly property bool on: !!app.editor.hasPhoto
    readonly property bool filtering: browser.presetFilter !== ""

    signal packsRequested

    title: "Presets"

    headerExtra: Text {
        objectName: "addPreset"
        text: "+"
        font.pixelSize: 16
        color: plusArea.containsMouse ? Theme.edTextLit : Theme.edText
        opacity: section.on ? 1 : 0.4

        MouseArea {
            id: plusArea

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (section.on)
                    saveField.forceActiveFocus();
            }
        }
    }

    HoverHandler {
        id: sectionHover
    }

    CTextField {
        objectName: "presetFilter"
        x: 10
        width: section.width - 20
        height: 24
        placeholderText: "Filter Presets"
        appliesAsTyped: true
        onTextChanged: section.browser.presetFilter = text
    }

    Repeater {
        model: section.browser.tree.categories

        Column {
            id: category

            required property var modelData
            readonly property bool open: section.browser.folderOpen(modelData.name)
            // A lone group named as its category shows its looks directly.
            readonly property bool flat: modelData.groups.length === 1 && modelData.groups[0].name === modelData.name

            width: section.width

            FolderRow {
                label: category.modelData.name
                count: section.filtering ? category.modelData.count : (section.browser.categoryTotals[category.modelData.name] || category.modelData.count)
                open: category.open
                onToggled: section.browser.toggleFolder(category.modelData.name)
            }

            Repeater {
                model: category.open && category.flat ? category.modelData.groups[0].items : []

                PresetRow {
                    indent: 40
                    onExportRequested: presetId => section.browser.exportPresetRequested(presetId)
                }
            }

            Repeater {
                model: category.open && !category.flat ? category.modelData.groups : []

                Column {
                    id: group

                    required property var modelData
                    readonly property string key: category.modelData.name + "/" + modelData.name
                    readonly property bool open: section.browser.folderOpen(key)

                    width: section.width

                    FolderRow {
                        label: group.modelData.name
                        count: group.modelData.items.length
                        indent: 26
                        open: group.open
                        onToggled: section.browser.toggleFolder(group.key)
                    }

                    Repeater {
                        model: group.open ? group.modelData.items : []

                        PresetRow {
                            indent: 54
                            onExportRequested: presetId => section.browser.exportPresetRequested(presetId)
                        }
                    }
                }
            }
        }
    }

    Text {
        objectName: "presetOverflow"
        x: 14
        width: section.width - 28
        visible: section.browser.tree.extra > 0
        wrapMode: Text.Wrap
        text: section.browser.tree.extra + " more match. Type more to narrow the list."
        font.pixelSize: Theme.fontSmall
        color: Theme.edText
    }

    Column {
        width: section.width
        visible: section.browser.tree.user.length > 0 || !section.filtering

        FolderRow {
            label: "User Presets"
            count: section.browser.tree.user.length
            emptyNote: "  (none yet)"
            open: section.browser.folderOpen("user")
            onToggled: section.browser.toggleFolder("user")
        }

        Repeater {
            model: section.browser.folderOpen("user") ? section.browser.tree.user : []

            PresetRow {
                indent: 40
                onExportRequested: presetId => section.browser.exportPresetRequested(presetId)
            }
        }
    }

    // The note comes and goes with the selection, often made by the keys;
    // its room holds while the pointer is over it or the controls below.
    NoticeRoom {
        width: section.width
        blank: Theme.edPanel
        pageHover: sectionHover

        Text {
            objectName: "presetSelectionNote"
            x: 14
            width: parent.width - 28
            visible: app.photos.selectedCount > 1
            wrapMode: Text.Wrap
            text: "A preset is applied to all " + app.photos.selectedCount + " selected photographs. Each keeps its own crop."
            font.pixelSize: Theme.fontSmall
            color: Theme.accent
        }
    }

    Row {
        x: 14
        width: section.width - 28
        spacing: 6

        CTextField {
            id: saveField

            objectName: "presetSave"
            width: parent.width - importButton.width - parent.spacing
            enabled: section.on
            placeholderText: "Save current look as…"
            onAccepted: {
                if (text.trim() !== "" && app.editor.savePreset(text)) {
                    text = "";
                    focus = false;
                }
            }
        }

        CIconButton {
            id: importButton

            objectName: "presetImport"
            iconName: "import"
            iconColor: Theme.edText
            tip: "Add a preset from a .brevopreset file"
            onClicked: section.browser.importPresetRequested()
        }
    }

    Item {
        x: 14
        width: section.width - 28
        height: 24

        Text {
            objectName: "onlinePresets"
            anchors.verticalCenter: parent.verticalCenter
            text: "Online presets…"
            font.pixelSize: Theme.fontSmall
            color: linkArea.containsMouse ? Theme.edAccentHover : Theme.edAccent

            MouseArea {
                id: linkArea

                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: section.packsRequested()
            }
        }

        Text {
            objectName: "packsInstalled"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            readonly property int installed: app.presetPacks ? app.presetPacks.installedCount : 0
            visible: installed > 0
            text: installed + (installed === 1 ? " pack installed" : " packs installed")
            font.pixelSize: 10
            color: Theme.edText
        }
    }
}
