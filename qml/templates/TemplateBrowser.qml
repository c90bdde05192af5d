import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// The template library: categories, a grid of previews and the chosen
// template with its settings and commands. Every list, filter and choice
// lives in app.templates, so two browsers always show the same state; files
// are left to the host through the request signals.
Item {
    id: browser

    readonly property var lib: app.templates
    // Read once per change of the selection; the right column reads only this.
    readonly property var chosen: lib.selected
    readonly property bool hasChoice: chosen.id !== undefined
    property bool renaming: false
    readonly property bool hasProblem: hasChoice && chosen.problem !== undefined && chosen.problem !== ""

    signal importRequested
    signal exportRequested(string templateId)
    signal exportMineRequested
    signal applied

    function applyChosen() {
        if (hasChoice && lib.canApply && lib.apply(chosen.id))
            applied();
    }

    function countLine(): string {
        const shown = lib.items.length;
        const count = shown === lib.total ? String(shown) : shown + " of " + lib.total;
        const many = lib.total !== 1;
        if (lib.canvasKind === "spread")
            return count + (many ? " two-page layouts" : " two-page layout");
        if (lib.canvasKind === "page")
            return count + (many ? " single-page layouts" : " single-page layout");
        return count + (many ? " templates" : " template");
    }

    function emptyText(): string {
        if (lib.category === "mine")
            return "You have no templates of your own yet.\nIn the Album workspace, lay out a spread and choose Save as Template.";
        if (lib.category === "favourites")
            return "No favourites yet. Mark a template with the star.";
        return "No template matches.";
    }

    function facts(t): string {
        const parts = [t.category, t.photos + (t.photos === 1 ? " photograph" : " photographs")];
        if (t.texts > 0)
            parts.push(t.texts + (t.texts === 1 ? " text" : " texts"));
        parts.push(t.spread ? "two-page spread" : "single page");
        if (t.favourite === true)
            parts.push("\u2605 favourite");
        return parts.join("  \u00b7  ");
    }

    function applyNote(): string {
        const photos = lib.spreadPhotos;
        if (photos < 0)
            return "Open a project and its album to use this template.";
        if (!lib.canApply)
            return "This template does not fit this album's pages.";
        return "Replaces the layout of the spread in view. Its " + (photos === 1 ? "photograph moves" : photos + " photographs move")
                + " into the new frames; other layers are removed. Undo restores them.";
    }

    function startRename() {
        nameField.text = chosen.name;
        renaming = true;
        nameField.forceActiveFocus();
    }

    function finishRename() {
        if (lib.rename(chosen.id, nameField.text) && !nameField.handingIn)
            renaming = false;
    }

    component Label: Text {
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    component Rule: Rectangle {
        Layout.fillHeight: true
        implicitWidth: 1
        color: Theme.line
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "categoriesColumn"
            Layout.preferredWidth: 176
            Layout.minimumWidth: 176
            Layout.maximumWidth: 176
            Layout.fillHeight: true
            Layout.margins: Theme.pad
            spacing: 4

            CTextField {
                objectName: "searchField"
                Layout.fillWidth: true
                iconName: "search"
                placeholderText: "Search templates"
                appliesAsTyped: true
                text: browser.lib.search
                onTextEdited: browser.lib.search = text
            }

            Item {
                implicitHeight: 6
            }

            ListView {
                objectName: "categoryList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 60
                clip: true
                spacing: 4
                boundsBehavior: Flickable.StopAtBounds
                model: browser.lib.categories

                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: row

                    required property var modelData
                    readonly property bool current: modelData.value === browser.lib.category

                    objectName: "category_" + modelData.value
                    width: ListView.view.width
                    height: 28
                    radius: Theme.radius
                    color: current || rowArea.containsMouse ? Theme.hover : "transparent"

                    Text {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: count.x - x - 6
                        text: row.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.fontBody
                        font.weight: row.current ? Font.DemiBold : Font.Normal
                        color: row.current ? Theme.text : Theme.textMuted
                    }

                    Text {
                        id: count

                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: String(row.modelData.count)
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.fontSmall
                        color: Theme.textFaint
                    }

                    MouseArea {
                        id: rowArea

                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: browser.lib.category = row.modelData.value
                    }
                }
            }

            CButton {
                objectName: "importButton"
                Layout.fillWidth: true
                text: "Import\u2026"
                iconName: "import"
                tip: "Add templates from a template or pack file"
                onClicked: browser.importRequested()
            }

            CButton {
                objectName: "exportMineButton"
                Layout.fillWidth: true
                text: "Export Mine\u2026"
                tip: "Write all your own templates to one pack file"
                enabled: browser.lib.userCount > 0
                onClicked: browser.exportMineRequested()
            }
        }

        Rule {}

        ColumnLayout {
            objectName: "templatesColumn"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 200
            Layout.margins: Theme.pad
            spacing: 10

            Flow {
                objectName: "filterBar"
                Layout.fillWidth: true
                spacing: 8

                Label {
                    height: segments.height
                    verticalAlignment: Text.AlignVCenter
                    text: "Photos"
                }

                CSegmented {
                    id: segments

                    objectName: "photoSegments"
                    options: [{ label: "Any", value: -1 }, { label: "1", value: 1 }, { label: "2", value: 2 }, { label: "3", value: 3 }, { label: "4", value: 4 }, { label: "5", value: 5 }, { label: "6", value: 6 }, { label: "7", value: 7 }, { label: "8", value: 8 }, { label: "9+", value: 9 }]
                    value: browser.lib.photoFilter
                    onChosen: count => browser.lib.photoFilter = count
                }

                CButton {
                    objectName: "thisSpreadButton"
                    visible: browser.lib.spreadPhotos > 0
                    text: "This spread: " + browser.lib.spreadPhotos
                    tip: "Show templates for as many photographs as the spread in view holds"
                    onClicked: browser.lib.matchSpread()
                }
            }

            Label {
                objectName: "countLine"
                Layout.fillWidth: true
                elide: Text.ElideRight
                maximumLineCount: 1
                text: browser.countLine()
            }

            Rectangle {
                objectName: "well"
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: Theme.radius
                color: Theme.photoWell
                border.width: 1
                border.color: Theme.line
                clip: true

                Text {
                    objectName: "emptyText"
                    anchors.centerIn: parent
                    width: parent.width - 40
                    visible: browser.lib.items.length === 0
                    text: browser.emptyText()
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: Theme.fontBody
                    color: Theme.textMuted
                }

                GridView {
                    id: grid

                    readonly property int columns: Math.max(1, Math.floor(width / 176))

                    objectName: "templateGrid"
                    anchors.fill: parent
                    anchors.margins: 10
                    clip: true
                    cellWidth: Math.floor(width / columns)
                    cellHeight: 148
                    boundsBehavior: Flickable.StopAtBounds
                    model: browser.lib.items

                    ScrollBar.vertical: ScrollBar {}

                    delegate: Item {
                        id: cell

                        required property var modelData
                        readonly property bool current: modelData.id === browser.lib.selectedId

                        objectName: "card_" + modelData.id
                        width: grid.cellWidth
                        height: grid.cellHeight

                        Rectangle {
                            id: card

                            objectName: "cardFrame"
                            anchors.fill: parent
                            anchors.margins: 4
                            radius: Theme.radius
                            color: cell.current ? Theme.hover : cardArea.containsMouse ? Theme.raised : "transparent"
                            border.width: cell.current ? 2 : 0
                            border.color: Theme.accent

                            TemplatePreview {
                                objectName: "cardPreview"
                                anchors.fill: parent
                                anchors.leftMargin: 8
                                anchors.topMargin: 8
                                anchors.rightMargin: 8
                                anchors.bottomMargin: 38
                                key: String(cell.modelData.id)
                                frames: browser.lib.framesOf(cell.modelData.id)
                                aspect: cell.modelData.aspect
                                spread: cell.modelData.spread
                                background: cell.modelData.background
                            }

                            Text {
                                objectName: "cardName"
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.margins: 8
                                text: (cell.modelData.favourite === true ? "\u2605 " : "") + cell.modelData.name
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: Theme.fontSmall
                                color: cell.current ? Theme.text : Theme.textMuted
                            }
                        }

                        MouseArea {
                            id: cardArea

                            anchors.fill: card
                            hoverEnabled: true
                            onClicked: {
                                browser.renaming = false;
                                browser.lib.selectedId = cell.modelData.id;
                            }
                            onDoubleClicked: {
                                browser.lib.selectedId = cell.modelData.id;
                                browser.applyChosen();
                            }
                        }
                    }
                }
            }
        }

        Rule {}

        ColumnLayout {
            objectName: "chosenColumn"
            Layout.preferredWidth: 260
            Layout.minimumWidth: 260
            Layout.maximumWidth: 260
            Layout.fillHeight: true
            Layout.margins: Theme.pad
            spacing: 10

            Flickable {
                objectName: "chosenScroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 80
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: details.implicitHeight

                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: details

                    width: parent.width
                    spacing: 10

                    Text {
                        objectName: "nothingChosen"
                        Layout.fillWidth: true
                        visible: !browser.hasChoice
                        text: "Choose a template to see it at this album's size."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.fontBody
                        color: Theme.textMuted
                    }

                    TemplatePreview {
                        objectName: "chosenPreview"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 150
                        visible: browser.hasChoice
                        key: browser.hasChoice ? String(browser.chosen.id) : ""
                        frames: browser.hasChoice ? browser.chosen.frames : []
                        aspect: browser.hasChoice ? browser.chosen.aspect : 2
                        spread: browser.hasChoice ? browser.chosen.spread : true
                        background: browser.hasChoice ? browser.chosen.background : ""
                    }

                    RowLayout {
                        objectName: "titleRow"
                        Layout.fillWidth: true
                        visible: browser.hasChoice && !browser.renaming

                        Text {
                            objectName: "chosenName"
                            Layout.fillWidth: true
                            text: browser.hasChoice ? browser.chosen.name : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.fontTitle
                            font.weight: Font.DemiBold
                            color: Theme.text
                        }

                        CIconButton {
                            objectName: "starButton"
                            iconName: "star"
                            tip: browser.chosen.favourite === true ? "Remove from favourites" : "Add to favourites"
                            onClicked: browser.lib.toggleFavourite(browser.chosen.id)
                        }
                    }

                    RowLayout {
                        objectName: "renameRow"
                        Layout.fillWidth: true
                        visible: browser.hasChoice && browser.renaming
                        spacing: 6

                        CTextField {
                            id: nameField

                            objectName: "nameField"
                            Layout.fillWidth: true
                            appliesOnReturn: true
                            onAccepted: browser.finishRename()
                        }

                        CButton {
                            objectName: "renameSaveButton"
                            text: "Save"
                            primary: true
                            onClicked: browser.finishRename()
                        }

                        CButton {
                            objectName: "renameCancelButton"
                            text: "Cancel"
                            onClicked: browser.renaming = false
                        }
                    }

                    Label {
                        objectName: "factsLine"
                        Layout.fillWidth: true
                        visible: browser.hasChoice
                        wrapMode: Text.Wrap
                        text: browser.hasChoice ? browser.facts(browser.chosen) : ""
                    }

                    ColumnLayout {
                        objectName: "optionsBlock"
                        Layout.fillWidth: true
                        visible: browser.hasChoice && browser.chosen.parametric === true
                        spacing: 8

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: Theme.line
                        }

                        CNumberField {
                            objectName: "marginField"
                            visible: browser.chosen.toBleed !== true
                            label: "Margin"
                            suffix: "mm"
                            decimals: 1
                            minimum: 0
                            maximum: 200
                            value: browser.lib.margin
                            onEdited: mm => browser.lib.margin = mm
                        }

                        Label {
                            objectName: "bleedNote"
                            visible: browser.chosen.toBleed === true
                            text: "Runs to the bleed edge of the sheet."
                        }

                        // A column gives the room no spacing while it is empty.
                        Column {
                            Layout.fillWidth: true
                            spacing: parent.spacing

                            CNumberField {
                                objectName: "spacingField"
                                label: "Spacing"
                                suffix: "mm"
                                decimals: 1
                                minimum: 0
                                maximum: 100
                                value: browser.lib.spacing
                                onEdited: mm => browser.lib.spacing = mm
                            }

                            // Reset goes on its own click, and a view scrolled
                            // to its end would slide the field above under the
                            // pointer.
                            NoticeRoom {
                                width: parent.width
                                growsAtOnce: true
                                belowHovered: detailsHover.hovered
                                // Grown at once, it never lies over the details:
                                // a place left blank shows what the browser is on.
                                blank: "transparent"

                                CButton {
                                    objectName: "resetButton"
                                    visible: browser.chosen.changed === true
                                    text: "Reset"
                                    tip: "Back to the template's own margin and spacing"
                                    onClicked: browser.lib.resetOptions()
                                }
                            }
                        }
                    }

                    NoticeRoom {
                        objectName: "notesRoom"
                        growsAtOnce: true
                        // A note that went would slide the whole view back,
                        // not only what lies below the room.
                        belowHovered: detailsHover.hovered
                        spacing: details.spacing
                        blank: "transparent"

                        Label {
                            id: savedNote

                            objectName: "savedNote"
                            width: parent.width
                            visible: browser.hasChoice && browser.chosen.parametric === false
                            wrapMode: Text.Wrap
                            text: "Saved from a spread: it keeps its proportions at any page size. Margin and spacing cannot be changed."
                        }

                        Text {
                            objectName: "problemText"
                            width: parent.width
                            visible: browser.hasProblem
                            text: browser.hasProblem ? browser.chosen.problem : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.fontSmall
                            color: Theme.warning
                        }
                    }
                }

                HoverHandler {
                    id: detailsHover
                }
            }

            Flow {
                objectName: "commandRow"
                Layout.fillWidth: true
                visible: browser.hasChoice
                spacing: 6

                CButton {
                    objectName: "exportButton"
                    text: "Export\u2026"
                    tip: "Write this template to a file"
                    onClicked: browser.exportRequested(browser.chosen.id)
                }

                CButton {
                    objectName: "renameButton"
                    visible: browser.chosen.builtin === false
                    text: "Rename"
                    onClicked: browser.startRename()
                }

                CButton {
                    objectName: "deleteButton"
                    visible: browser.chosen.builtin === false
                    text: "Delete"
                    danger: true
                    tip: "Remove this template from your library. Spreads made with it are not affected."
                    onClicked: browser.lib.remove(browser.chosen.id)
                }
            }

            CButton {
                objectName: "shapeToggle"
                visible: browser.hasChoice
                implicitHeight: 26
                font.pixelSize: Theme.fontSmall
                text: "Fit photographs to frames by shape"
                primary: browser.lib.matchShapes
                tip: "Put each of the spread's photographs in the frame that crops it least (up to eight photographs)"
                onClicked: browser.lib.matchShapes = !browser.lib.matchShapes
            }

            Label {
                objectName: "applyNote"
                Layout.preferredWidth: 260
                Layout.maximumWidth: 260
                Layout.preferredHeight: 84
                visible: browser.hasChoice
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignTop
                text: browser.applyNote()
            }

            CButton {
                objectName: "applyButton"
                Layout.fillWidth: true
                visible: browser.hasChoice
                text: "Apply to Spread"
                primary: true
                enabled: browser.lib.canApply && !browser.hasProblem
                onClicked: browser.applyChosen()
            }
        }
    }
}
