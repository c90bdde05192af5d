import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brevolinta

// The photo editor workspace: the page-wide state every region binds to (key
// gating, the view tools with their held-key overrides, hidden panels and
// bars, lights out), the frame of its regions and its modal sheets.
Item {
    id: page

    property bool active: false
    property bool navigationShown: false

    // A text input holds the keyboard.
    readonly property bool typing: {
        const focused = page.Window.activeFocusItem;
        return !!focused && focused.cursorPosition !== undefined;
    }
    // The gate of the single-key commands.
    readonly property bool keys: active && !typing
    readonly property string exportFormat: app.editor.photoExport.exportFormat
    readonly property bool narrow: width < 1180
    property string viewTool: "none"
    readonly property string effectiveViewTool: {
        if (keyState.spaceDown) {
            if (keyState.commandDown)
                return keyState.optionDown ? "zoomOut" : "zoomIn";
            return "hand";
        }
        if (viewTool === "zoom")
            return keyState.optionDown ? "zoomOut" : "zoomIn";
        return viewTool === "hand" ? "hand" : "none";
    }
    readonly property bool viewing: effectiveViewTool !== "none" && !app.editor.cropMode
    readonly property bool brushActive: panel.brushInHand
    property int infoLevel: 0
    property bool panelsHidden: false
    property bool chromeHidden: false
    property int lightsOut: 0
    readonly property real chromeOpacity: lightsOut === 0 ? 1 : lightsOut === 1 ? 0.12 : 0

    signal navigationRequested
    signal albumRequested
    signal libraryRequested
    signal exportRequested(string format)
    signal exportPresetRequested(string presetId)
    signal importPresetRequested

    // Switches a view tool on, or off when it is already chosen; choosing one
    // leaves the editor's own tools and disarms the panel's pickers.
    function setViewTool(tool) {
        viewTool = viewTool === tool ? "none" : tool;
        if (viewTool !== "none") {
            app.editor.tool = "none";
            panel.picking = false;
            panel.maskPicking = false;
        }
    }

    onActiveChanged: {
        if (active)
            return;
        panel.tat = "";
        panel.picking = false;
        panel.maskPicking = false;
        viewTool = "none";
    }

    Connections {
        target: app.editor
        ignoreUnknownSignals: true

        // A drag belongs to the photograph it began on: it ends at a switch.
        function onPhotoChanged() {
            keyState.releasePointer();
        }

        function onToolChanged() {
            const tool = app.editor.tool;
            // A brush that paints on the picture needs the developed picture alone.
            if (tool === "remove" || tool === "mask")
                app.editor.compareMode = "after";
            if (tool !== "none")
                page.viewTool = "none";
            // The crop frame is drawn on the whole picture.
            if (tool === "crop")
                app.editor.view.requestZoom("fit", 0);
        }
    }

    KeyState {
        id: keyState

        objectName: "keyState"
        consumeSpace: page.active
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.edBlack
    }

    Column {
        anchors.fill: parent

        HoverHandler {
            id: columnHover
        }

        EditorTopBar {
            id: topBar

            objectName: "topBar"
            width: parent.width
            visible: !page.chromeHidden
            opacity: page.chromeOpacity
            enabled: page.lightsOut < 2
            page: page
            onExportOptionsRequested: exportOptions.open()

            Behavior on opacity {
                NumberAnimation {
                    duration: Theme.durationSlow
                    easing.type: Easing.OutCubic
                }
            }
        }

        // The strips' room holds while the pointer is over it or the panes
        // below, which a strip that came or went would move.
        NoticeRoom {
            id: exportRoom

            objectName: "exportRoom"
            width: parent.width
            blank: Theme.edBlack
            pageHover: columnHover

            ExportProgress {
                objectName: "exportProgress"
                width: parent.width
            }

            ExportFailures {
                objectName: "exportFailures"
                width: parent.width
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.edLine
        }

        SplitView {
            id: split

            objectName: "editorSplit"
            width: parent.width
            height: page.height - (page.chromeHidden ? 0 : topBar.height + filmstrip.height) - exportRoom.height - 2
            orientation: Qt.Horizontal

            handle: Rectangle {
                implicitWidth: 1
                color: T.SplitHandle.pressed ? Theme.edThumb : Theme.edLine
            }

            EditorLeftPanel {
                id: leftPanel

                objectName: "editorLeftPanel"
                SplitView.preferredWidth: 290
                SplitView.minimumWidth: 220
                SplitView.maximumWidth: 400
                visible: !page.panelsHidden
                opacity: page.chromeOpacity
                enabled: page.lightsOut < 2
                onCopyRequested: copyDialog.openFor("copy")
                onExportPresetRequested: presetId => page.exportPresetRequested(presetId)
                onImportPresetRequested: page.importPresetRequested()

                Behavior on opacity {
                    NumberAnimation {
                        duration: Theme.durationSlow
                        easing.type: Easing.OutCubic
                    }
                }
            }

            EditorCanvas {
                id: canvas

                objectName: "editorCanvas"
                SplitView.fillWidth: true
                SplitView.minimumWidth: 320
                page: page
                panel: panel
                copyDialog: copyDialog
            }

            EditorPanel {
                id: panel

                objectName: "editorPanel"
                SplitView.preferredWidth: 320
                SplitView.minimumWidth: 270
                SplitView.maximumWidth: 460
                visible: !page.panelsHidden
                opacity: page.chromeOpacity
                // Its controls would change a recipe that must stay as stored.
                enabled: page.lightsOut < 2 && !app.editor.recipeLocked
                onSyncRequested: copyDialog.openFor("sync")

                Behavior on opacity {
                    NumberAnimation {
                        duration: Theme.durationSlow
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.edLine
        }

        Rectangle {
            id: filmstrip

            objectName: "filmstripBand"
            width: parent.width
            height: 104
            visible: !page.chromeHidden
            opacity: page.chromeOpacity
            color: Theme.edCanvas

            Behavior on opacity {
                NumberAnimation {
                    duration: Theme.durationSlow
                    easing.type: Easing.OutCubic
                }
            }

            Filmstrip {
                anchors.fill: parent
                live: page.active
            }
        }
    }

    EditorKeys {
        page: page
        panel: panel
        copyDialog: copyDialog
        exportOptions: exportOptions
        keysSheet: keysSheet
    }

    ExportOptionsSheet {
        id: exportOptions

        objectName: "exportOptions"
        page: page
    }

    CopySheet {
        id: copyDialog

        objectName: "copyDialog"
        page: page
    }

    KeysSheet {
        id: keysSheet

        objectName: "keysSheet"
        page: page
    }
}
