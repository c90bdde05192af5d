import QtQuick
import Brevolinta

// The lower half of the inspector with nothing selected: a one-step automatic
// build beside the grid of spreads, then the check before export and the
// button that hides the panel.
Column {
    id: root

    // The panel: `social`, `checks`, `autoOptionsRequested()` and `closeRequested()`.
    required property Item inspector
    readonly property bool social: inspector.social

    spacing: 10

    Rectangle {
        width: root.width
        height: 1
        color: Theme.saLine
        visible: !root.social
    }

    InspectorHeading {
        text: "SPREAD GRID"
        visible: !root.social
    }

    Column {
        id: autoGrid

        readonly property var build: app.autoBuild
        readonly property var preview: build.preview || ({})
        readonly property int available: preview.available || 0
        readonly property int used: preview.photos || 0
        readonly property int sheets: preview.spreads || 0

        function hint(): string {
            if (available === 0)
                return "No photographs to use: add some in the Library.";
            let text = used + " of " + available + " photographs  →  " + sheets + (sheets === 1 ? " sheet" : " sheets");
            if (sheets > 0)
                text += ", about " + (used / sheets).toFixed(1) + " photographs on each";
            if (build.spreads === 0)
                text += "  (0 sheets: the style decides)";
            return text;
        }

        // The preview does not follow the Library by itself: count again on
        // every showing, never while hidden.
        function refreshIfShown() {
            if (visible)
                build.refresh();
        }

        objectName: "autoSpreadGrid"
        width: root.width
        spacing: 8
        visible: !root.social
        onVisibleChanged: refreshIfShown()
        Component.onCompleted: refreshIfShown()

        Text {
            width: autoGrid.width
            text: "Auto: choose how many sheets and how many photographs, and the album is made for you."
            wrapMode: Text.WordWrap
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        Row {
            spacing: 10

            CNumberField {
                objectName: "autoGridSheets"
                label: "Sheets"
                decimals: 0
                minimum: 0
                maximum: 500
                value: autoGrid.build.spreads
                onEdited: v => {
                    autoGrid.build.spreads = Math.round(v);
                    autoGrid.build.refresh();
                }
            }

            CNumberField {
                objectName: "autoGridPhotos"
                label: "Photos"
                decimals: 0
                minimum: 0
                maximum: 5000
                value: autoGrid.build.photoCount
                onEdited: v => {
                    autoGrid.build.photoCount = Math.round(v);
                    autoGrid.build.refresh();
                }
            }
        }

        Text {
            objectName: "autoGridHint"
            width: autoGrid.width
            text: autoGrid.hint()
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: autoGrid.available === 0 ? Theme.danger : Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        CSegmented {
            objectName: "autoGridReplace"
            options: [
                { label: "Add after", value: false },
                { label: "Replace", value: true }
            ]
            value: autoGrid.build.replace
            onChosen: v => autoGrid.build.replace = v
        }

        Flow {
            width: autoGrid.width
            spacing: 6

            InspectorTool {
                objectName: "autoGridBuild"
                text: autoGrid.build.running ? "Stop" : "Auto Build"
                primary: !autoGrid.build.running
                enabled: app.album.hasAlbum && (autoGrid.build.running || autoGrid.used > 0)
                tip: "Make the spreads now, from the photographs the Library shows (or the ones selected)"
                onClicked: autoGrid.build.running ? autoGrid.build.cancel() : autoGrid.build.build()
            }

            InspectorTool {
                objectName: "autoGridOptions"
                text: "Options…"
                tip: "Style, grouping, variety and the rest"
                onClicked: root.inspector.autoOptionsRequested()
            }
        }
    }

    Flow {
        objectName: "spreadGrid"
        width: root.width
        spacing: 6
        visible: !root.social

        Repeater {
            model: app.album.spreads

            Rectangle {
                id: cell

                required property var modelData
                readonly property bool current: modelData.index === app.album.currentSpread

                objectName: "spreadCell_" + modelData.index
                width: 58
                height: 40
                radius: 3
                color: Theme.saRaised
                border.width: current ? 2 : 1
                border.color: current ? Theme.selection : Theme.saLine

                Image {
                    anchors.fill: parent
                    anchors.margins: 3
                    source: cell.modelData.thumb || ""
                    sourceSize.width: 120
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }

                TapHandler {
                    onTapped: app.album.currentSpread = cell.modelData.index
                }
            }
        }
    }

    Rectangle {
        width: root.width
        height: 1
        color: Theme.saLine
    }

    InspectorHeading {
        objectName: "checkHeading"
        text: root.social ? "EXPORT CHECK" : "PRINT CHECK"
    }

    Text {
        objectName: "checkAllClear"
        width: root.width
        visible: root.inspector.checks.length === 0
        text: root.social ? "No empty frames, missing photographs or enlarged photographs."
                          : "No empty frames, missing photographs or low-resolution placements."
        wrapMode: Text.WordWrap
        color: Theme.success
        font.pixelSize: Theme.fontSmall
    }

    Repeater {
        model: root.inspector.checks

        Row {
            required property string modelData
            required property int index

            objectName: "checkRow_" + index
            width: root.width
            spacing: 6

            Icon {
                name: "warning"
                size: 12
                color: Theme.warning
            }

            Text {
                objectName: "checkText"
                width: parent.width - 20
                text: parent.modelData
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.text
                font.pixelSize: Theme.fontSmall
            }
        }
    }

    InspectorTool {
        objectName: "hidePanelButton"
        text: "Hide Panel"
        onClicked: root.inspector.closeRequested()
    }
}
