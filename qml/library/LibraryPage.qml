import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import QtQuick.Window
import Brevolinta

// The library workspace: toolbar, filter row, import band and a split view of
// bins, the grid or large preview, and details. Every photograph, mark and
// selection lives in `app.photos`; the page forwards pointer and keys.
Item {
    id: page

    property bool active: false
    property int tileSize: 180
    property bool inspectorVisible: true
    property bool binsVisible: true
    property bool loupe: false
    // The page's size as its rows last laid out, taken only while it is shown:
    // a layout resized behind another page keeps its buttons' old widths.
    property size laidOut: Qt.size(0, 0)
    readonly property bool compact: laidOut.width < 1180
    readonly property var info: app.photos.currentIndex >= 0 && app.photos.selectedCount > 0 ? app.photos.describe(app.photos.currentIndex) : null
    readonly property bool typing: Window.activeFocusItem !== null && Window.activeFocusItem.cursorPosition !== undefined
    readonly property bool keys: active && !typing
    // Read defensively: an editor without a clipboard leaves its keys off.
    readonly property bool canPaste: app.editor.canPaste === true
    // The single-key commands: a key, the object called, its method and value.
    readonly property var keyCommands: [
        { key: "0", photos: false, call: "setStars", value: 0 },
        { key: "1", photos: false, call: "setStars", value: 1 },
        { key: "2", photos: false, call: "setStars", value: 2 },
        { key: "3", photos: false, call: "setStars", value: 3 },
        { key: "4", photos: false, call: "setStars", value: 4 },
        { key: "5", photos: false, call: "setStars", value: 5 },
        { key: "6", photos: false, call: "setLabel", value: "red" },
        { key: "7", photos: false, call: "setLabel", value: "yellow" },
        { key: "8", photos: false, call: "setLabel", value: "green" },
        { key: "9", photos: false, call: "setLabel", value: "blue" },
        { key: "P", photos: false, call: "setFlag", value: 1 },
        { key: "X", photos: false, call: "setFlag", value: -1 },
        { key: "U", photos: false, call: "setFlag", value: 0 },
        { key: "[", photos: false, call: "rotateSelection", value: -90 },
        { key: "]", photos: false, call: "rotateSelection", value: 90 },
        { key: "Left", photos: true, call: "step", value: -1 },
        { key: "Right", photos: true, call: "step", value: 1 },
        { key: "Shift+Left", photos: true, call: "extendStep", value: -1 },
        { key: "Shift+Right", photos: true, call: "extendStep", value: 1 }
    ]
    // The grid's vertical keys, each also with Shift to extend the selection:
    // the photo list moves by the rows and columns the grid shows.
    readonly property var gridKeys: [
        { key: "Up", code: Qt.Key_Up, extend: false },
        { key: "Down", code: Qt.Key_Down, extend: false },
        { key: "PgUp", code: Qt.Key_PageUp, extend: false },
        { key: "PgDown", code: Qt.Key_PageDown, extend: false },
        { key: "Home", code: Qt.Key_Home, extend: false },
        { key: "End", code: Qt.Key_End, extend: false },
        { key: "Shift+Up", code: Qt.Key_Up, extend: true },
        { key: "Shift+Down", code: Qt.Key_Down, extend: true },
        { key: "Shift+PgUp", code: Qt.Key_PageUp, extend: true },
        { key: "Shift+PgDown", code: Qt.Key_PageDown, extend: true },
        { key: "Shift+Home", code: Qt.Key_Home, extend: true },
        { key: "Shift+End", code: Qt.Key_End, extend: true }
    ]

    signal importFilesRequested
    signal importFolderRequested
    signal relinkFolderRequested
    signal locateFileRequested(int row)
    signal editRequested

    function fitToSize() {
        if (visible)
            laidOut = Qt.size(width, height);
    }

    // The large preview needs a current photograph: the first one is made
    // current when there is none.
    function toggleLoupe() {
        if (!loupe && app.photos.currentIndex < 0 && app.photos.count > 0)
            app.photos.select(0, false, false);
        loupe = !loupe && app.photos.currentIndex >= 0;
    }

    onWidthChanged: fitToSize()
    onHeightChanged: fitToSize()
    onVisibleChanged: fitToSize()
    Component.onCompleted: fitToSize()

    Connections {
        target: app

        function onProjectChanged() {
            page.loupe = false;
        }
    }

    Connections {
        target: app.photos

        function onCountChanged() {
            if (app.photos.count === 0)
                page.loupe = false;
        }

        // After the list has laid out the change.
        function onSelectionChanged() {
            Qt.callLater(grid.reveal);
        }
    }

    Instantiator {
        model: page.keyCommands

        delegate: Shortcut {
            required property var modelData

            sequence: modelData.key
            context: Qt.WindowShortcut
            enabled: page.keys
            onActivated: (modelData.photos ? app.photos : app)[modelData.call](modelData.value)
        }
    }

    Instantiator {
        model: page.gridKeys

        delegate: Shortcut {
            required property var modelData

            sequence: modelData.key
            context: Qt.WindowShortcut
            enabled: page.keys && !page.loupe
            onActivated: app.photos.stepInGrid(modelData.code, grid.columns, grid.rowsShown, modelData.extend)
        }
    }

    Shortcut {
        sequence: "Escape"
        context: Qt.WindowShortcut
        enabled: page.active
        onActivated: {
            // A field being typed in gives the keyboard back as well.
            if (page.typing)
                centre.forceActiveFocus();
            if (page.loupe)
                page.loupe = false;
            else
                app.photos.clearSelection();
        }
    }

    Shortcut {
        sequences: ["Delete", "Backspace"]
        context: Qt.WindowShortcut
        enabled: page.keys && app.photos.selectedCount > 0
        onActivated: app.removeSelectedPhotos()
    }

    Shortcut {
        sequence: "Space"
        context: Qt.WindowShortcut
        enabled: page.keys
        onActivated: page.toggleLoupe()
    }

    Shortcut {
        sequence: "D"
        context: Qt.WindowShortcut
        enabled: page.keys && app.photos.count > 0
        onActivated: page.editRequested()
    }

    Shortcut {
        sequence: "Ctrl+Shift+C"
        context: Qt.WindowShortcut
        enabled: page.keys && page.info !== null && typeof app.editor.copyEditsFrom === "function"
        onActivated: app.editor.copyEditsFrom(page.info.assetId)
    }

    Shortcut {
        sequence: "Ctrl+Shift+V"
        context: Qt.WindowShortcut
        enabled: page.keys && page.canPaste && app.photos.selectedCount > 0
        onActivated: app.editor.pasteSettings()
    }

    ColumnLayout {
        objectName: "pageColumn"
        width: page.laidOut.width
        height: page.laidOut.height
        spacing: 0

        HoverHandler {
            id: columnHover
        }

        // Rows rather than a layout: a layout keeps its buttons' old widths
        // when their labels change with a size taken behind another page.
        Item {
            id: toolbar

            objectName: "libraryToolbar"
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            Layout.topMargin: 12
            Layout.bottomMargin: 8
            Layout.leftMargin: Theme.pad
            Layout.rightMargin: Theme.pad

            Row {
                id: toolbarStart

                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                CIconButton {
                    id: binsButton

                    objectName: "binsButton"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "bin"
                    active: page.binsVisible
                    tip: page.binsVisible ? "Hide bins" : "Show bins"
                    onClicked: page.binsVisible = !page.binsVisible
                }

                Text {
                    id: titleText

                    anchors.verticalCenter: parent.verticalCenter
                    text: "Library"
                    color: Theme.text
                    font.pixelSize: Theme.fontTitle
                    font.weight: Font.DemiBold
                }

                Text {
                    objectName: "countText"
                    anchors.verticalCenter: parent.verticalCenter
                    // What the other items leave, at least 40 px.
                    width: Math.max(40, Math.min(implicitWidth, toolbar.width - toolbarEnd.width - 16 - binsButton.width - titleText.width - 24 - (missingPill.visible ? missingPill.width + 8 : 0) - (findButton.visible ? findButton.width + 8 : 0)))
                    elide: Text.ElideRight
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontBody
                    text: {
                        const shown = app.photos.count;
                        const total = app.photos.totalCount;
                        let t = shown === total ? (total === 1 ? "1 photo" : total + " photos") : shown + " of " + total + " photos";
                        if (app.photos.selectedCount > 0)
                            t += "  ·  " + app.photos.selectedCount + " selected";
                        return t;
                    }
                }

                Rectangle {
                    id: missingPill

                    objectName: "missingPill"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: app.photos.missingCount > 0
                    height: 22
                    width: pillRow.implicitWidth + 16
                    radius: 11
                    color: app.photos.missingOnly ? Theme.danger : "transparent"
                    border.width: 1
                    border.color: Theme.danger
                    ToolTip.visible: pillHover.hovered
                    ToolTip.text: "These files are not at their saved location (drive unplugged or folder moved). Click to show only these."

                    Row {
                        id: pillRow

                        anchors.centerIn: parent
                        spacing: 5

                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "warning"
                            size: 12
                            color: app.photos.missingOnly ? Theme.panel : Theme.danger
                        }

                        Text {
                            objectName: "missingText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: app.photos.missingCount + " missing"
                            font.pixelSize: Theme.fontSmall
                            color: app.photos.missingOnly ? Theme.panel : Theme.danger
                        }
                    }

                    HoverHandler {
                        id: pillHover
                    }

                    TapHandler {
                        onTapped: app.photos.missingOnly = !app.photos.missingOnly
                    }
                }

                CButton {
                    id: findButton

                    objectName: "findButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: app.photos.missingCount > 0
                    enabled: !app.fileWork.relinking
                    text: "Find…"
                    iconName: "link"
                    tip: "Choose a folder to search for the missing photographs"
                    onClicked: page.relinkFolderRequested()
                }
            }

            Row {
                id: toolbarEnd

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                // Kept in the compact toolbar, as nothing else sets the size,
                // while the start of the bar, its count cut short, leaves room.
                Row {
                    id: tileSizeControl

                    readonly property real startLeast: binsButton.width + titleText.width + 40 + 24 + (missingPill.visible ? missingPill.width + 8 : 0) + (findButton.visible ? findButton.width + 8 : 0)
                    readonly property real endWithout: {
                        let taken = 0;
                        let items = 0;
                        for (let i = 0; i < toolbarEnd.children.length; ++i) {
                            const item = toolbarEnd.children[i];
                            if (item === tileSizeControl || !item.visible)
                                continue;
                            taken += item.width;
                            ++items;
                        }
                        return taken + Math.max(0, items - 1) * toolbarEnd.spacing;
                    }

                    objectName: "tileSizeControl"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !page.loupe && (!page.compact || toolbar.width - 16 - startLeast - endWithout >= implicitWidth + toolbarEnd.spacing)
                    spacing: 8

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "photo"
                        size: 12
                        color: Theme.textFaint
                    }

                    Slider {
                        id: sizeSlider

                        objectName: "tileSizeSlider"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 100
                        from: 110
                        to: 340
                        stepSize: 10
                        value: page.tileSize
                        onMoved: page.tileSize = value
                        ToolTip.visible: hovered
                        ToolTip.delay: Theme.toolTipDelayButton
                        ToolTip.text: "Thumbnail size"

                        background: Rectangle {
                            x: sizeSlider.leftPadding
                            y: sizeSlider.topPadding + (sizeSlider.availableHeight - height) / 2
                            width: sizeSlider.availableWidth
                            height: 2
                            radius: 1
                            color: Theme.lineStrong
                        }

                        handle: Rectangle {
                            x: sizeSlider.leftPadding + sizeSlider.visualPosition * (sizeSlider.availableWidth - width)
                            y: sizeSlider.topPadding + (sizeSlider.availableHeight - height) / 2
                            width: 12
                            height: 12
                            radius: 6
                            color: sizeSlider.pressed ? Theme.accent : Theme.text
                        }
                    }

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "photo"
                        size: 17
                        color: Theme.textFaint
                    }
                }

                CIconButton {
                    objectName: "loupeButton"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: page.loupe ? "library" : "photo"
                    active: page.loupe
                    enabled: app.photos.count > 0
                    tip: page.loupe ? "Back to the grid (Space)" : "Large preview (Space, or double-click a photograph)"
                    onClicked: page.toggleLoupe()
                }

                CButton {
                    objectName: "editButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.compact ? "" : "Edit"
                    iconName: "sliders"
                    enabled: app.photos.count > 0
                    tip: "Open the current photograph in the Photo Editor (D)"
                    onClicked: page.editRequested()
                }

                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 5
                    height: 18

                    Rectangle {
                        x: 2
                        width: 1
                        height: parent.height
                        color: Theme.line
                    }
                }

                CButton {
                    objectName: "addPhotosButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.compact ? "" : "Add Photos…"
                    iconName: "import"
                    enabled: !app.fileWork.importing
                    tip: "Add photographs to this project"
                    onClicked: page.importFilesRequested()
                }

                CButton {
                    objectName: "addFolderButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.compact ? "" : "Add Folder…"
                    iconName: "folder"
                    enabled: !app.fileWork.importing
                    tip: "Import a folder and everything inside it (Ctrl+Shift+I)"
                    onClicked: page.importFolderRequested()
                }

                CButton {
                    objectName: "removeButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.compact ? "" : "Remove"
                    iconName: "trash"
                    danger: true
                    enabled: app.photos.selectedCount > 0
                    tip: "Remove the selection from this project (Delete). Files on disk are never deleted. Can be undone."
                    onClicked: app.removeSelectedPhotos()
                }

                CIconButton {
                    objectName: "infoButton"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "info"
                    active: page.inspectorVisible
                    tip: page.inspectorVisible ? "Hide details" : "Show details"
                    onClicked: page.inspectorVisible = !page.inspectorVisible
                }
            }
        }

        // The row comes with the first photograph and goes with the last;
        // its room holds while the pointer is over it or the panes below.
        NoticeRoom {
            objectName: "filterRoom"
            pageHover: columnHover

            Item {
                width: parent.width
                height: filterRow.height + 10
                visible: app.photos.totalCount > 0

                FilterBar {
                    id: filterRow

                    objectName: "filterRow"
                    x: Theme.pad
                    width: parent.width - 2 * Theme.pad
                }
            }
        }

        // The bands' room holds while the pointer is over it or the panes
        // below, which a band that came or went would move.
        NoticeRoom {
            objectName: "importRoom"
            pageHover: columnHover

            ProgressBand {
                objectName: "importBand"
                part: "import"
                cancelName: "cancelImportButton"
                visible: app.fileWork.importing
                text: app.fileWork.importTotal > 0 ? "Importing " + app.fileWork.importDone + " of " + app.fileWork.importTotal : "Scanning folders…"
                done: app.fileWork.importDone
                total: app.fileWork.importTotal
                onCancelRequested: app.cancelImport()
            }

            ProgressBand {
                objectName: "relinkBand"
                part: "relink"
                cancelName: "cancelRelinkButton"
                visible: app.fileWork.relinking
                text: app.fileWork.relinkTotal > 0 ? "Checking " + app.fileWork.relinkDone + " of " + app.fileWork.relinkTotal + " files found" : "Searching for the missing photographs…"
                done: app.fileWork.relinkDone
                total: app.fileWork.relinkTotal
                onCancelRequested: app.cancelRelink()
            }

            // An export runs on over every page; here it shows where the
            // library started it.
            ProgressBand {
                readonly property QtObject run: app.editor.photoExport ?? null

                objectName: "photoExportBand"
                part: "photoExport"
                cancelName: "cancelPhotoExportButton"
                visible: run?.exporting === true
                text: "Exporting photograph " + Math.min(done + 1, total) + " of " + total
                done: run?.exportDone ?? 0
                total: run?.exportTotal ?? 0
                onCancelRequested: run.cancelExport()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.line
        }

        SplitView {
            id: split

            objectName: "librarySplit"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Horizontal

            handle: Rectangle {
                implicitWidth: 5
                color: T.SplitHandle.pressed ? Theme.accent : T.SplitHandle.hovered ? Theme.lineStrong : Theme.line
            }

            BinsPanel {
                objectName: "binsPane"
                visible: page.binsVisible
                SplitView.preferredWidth: Math.max(176, Math.min(196, 0.25 * split.width))
                SplitView.minimumWidth: 150
                SplitView.maximumWidth: 320
            }

            Item {
                id: centre

                objectName: "centreArea"
                SplitView.fillWidth: true
                SplitView.minimumWidth: 300

                // A press on the grid, a tile or the loupe takes the keyboard
                // back from a text field, so the culling keys reach the photographs.
                TapHandler {
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onPressedChanged: {
                        if (pressed)
                            centre.forceActiveFocus();
                    }
                }

                // Rows of tiles rather than a grid of them: a list hands the
                // rows that scroll out, tiles and all, to the rows that come
                // in, and each tile reads its photograph through a cell, so
                // scrolling and filtering make no new tiles.
                ListView {
                    id: grid

                    readonly property int columns: Math.max(1, Math.floor(width / page.tileSize))
                    readonly property int cellWidth: Math.floor(width / columns)
                    readonly property int cellHeight: Math.floor(width / columns) * 0.8 + 24
                    // The rows a page key moves by: those wholly in view.
                    readonly property int rowsShown: Math.max(1, Math.floor(height / cellHeight))
                    // Halves round upward, so a ratio of 1.5 asks for twice the pixels.
                    readonly property int pixelRatio: Math.floor(Screen.devicePixelRatio + 0.5)

                    // Brings the current row into view with the least scrolling.
                    function reveal() {
                        const row = app.photos.currentIndex;
                        if (visible && width > 0 && height > 0 && row >= 0 && row < app.photos.count)
                            positionViewAtIndex(Math.floor(row / columns), ListView.Contain);
                    }

                    // The tile showing the photograph at a row of the list;
                    // null when that row is not laid out.
                    function tileAt(row) {
                        const line = itemAtIndex(Math.floor(row / columns));
                        return line ? line.tile(row % columns) : null;
                    }

                    objectName: "photoGrid"
                    anchors.fill: parent
                    anchors.margins: 10
                    visible: !page.loupe
                    clip: true
                    model: GridRows {
                        count: Math.ceil(app.photos.count / grid.columns)
                    }
                    // A scroll keeps rows a buffer's length beyond both edges
                    // of the view, but a list at rest at its top has rows only
                    // below it. Until enough rows are alive for a scroll, the
                    // buffer reaches twice as far, so that the rows are made
                    // while nothing moves; when it shrinks back, the extra rows
                    // wait in the list's pool for the scroll to reuse.
                    readonly property int buffer: 600
                    readonly property int rowsForScroll: Math.min(model.count, Math.ceil((height + 2 * buffer) / cellHeight) + 2)
                    property int rowsAlive: 0

                    // Later, not bound: a new buffer makes or sets aside rows
                    // at once, which changes the count it is chosen by.
                    function chooseBuffer() {
                        cacheBuffer = rowsAlive < rowsForScroll ? 2 * buffer + 3 * cellHeight : buffer;
                    }

                    cacheBuffer: buffer
                    onRowsAliveChanged: Qt.callLater(chooseBuffer)
                    onRowsForScrollChanged: Qt.callLater(chooseBuffer)
                    reuseItems: true
                    boundsBehavior: Flickable.StopAtBounds
                    onVisibleChanged: reveal()

                    ScrollBar.vertical: ScrollBar {
                    }

                    delegate: Item {
                        id: line

                        required property int index
                        // Set aside by the list until it takes another row:
                        // its tiles then follow no change of the photographs.
                        property bool pooled: false
                        readonly property bool inView: y + height > grid.contentY && y < grid.contentY + grid.height

                        function tile(column) {
                            return tiles.itemAt(column);
                        }

                        width: grid.width
                        height: grid.cellHeight
                        ListView.onPooled: pooled = true
                        ListView.onReused: pooled = false
                        Component.onCompleted: grid.rowsAlive += 1
                        Component.onDestruction: grid.rowsAlive -= 1

                        Repeater {
                            id: tiles

                            model: grid.columns

                            PhotoTile {
                                required property int modelData

                                x: modelData * grid.cellWidth
                                width: grid.cellWidth
                                height: grid.cellHeight
                                index: line.index * grid.columns + modelData
                                photos: app.photos
                                following: !line.pooled
                                inView: line.inView
                                pixelRatio: grid.pixelRatio
                                onClicked: (index, toggle, extend) => app.photos.select(index, toggle, extend)
                                onOpened: index => {
                                    app.photos.select(index, false, false);
                                    page.loupe = true;
                                }
                                onContextRequested: (index, x, y) => {
                                    app.photos.makeCurrent(index);
                                    const point = mapToItem(centre, x, y);
                                    contextMenu.popup(point.x, point.y);
                                }
                            }
                        }
                    }

                    // The list keeps a press on its empty places from the
                    // area's handler, so it gives the keyboard back itself.
                    TapHandler {
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onPressedChanged: {
                            if (pressed)
                                centre.forceActiveFocus();
                        }
                    }
                }

                // Made only while shown, so that its filmstrip never builds
                // tiles for a hidden view.
                Loader {
                    objectName: "loupeLayer"
                    anchors.fill: parent
                    active: page.loupe

                    sourceComponent: LoupeView {
                        objectName: "loupeView"
                        info: page.info
                        onCloseRequested: page.loupe = false
                    }
                }

                Column {
                    id: emptyState

                    readonly property bool emptyProject: app.photos.totalCount === 0
                    readonly property bool emptyBin: !emptyProject && app.photos.binFilter !== "" && !app.photos.filtersActive

                    objectName: "emptyState"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 40, 420)
                    spacing: 14
                    visible: app.photos.count === 0 && !app.fileWork.importing && !page.loupe

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: emptyState.emptyProject ? "import" : "search"
                        size: 40
                        stroke: 1.1
                        color: Theme.textFaint
                    }

                    Text {
                        objectName: "emptyTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: emptyState.emptyProject ? "Drop photographs or folders here" : emptyState.emptyBin ? "This bin is empty" : "No photographs match"
                        color: Theme.text
                        font.pixelSize: Theme.fontTitle
                    }

                    Text {
                        objectName: "emptyText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontBody
                        text: emptyState.emptyProject ? (app.importMode === "managed" ? "Photographs are copied into the project. Originals are never changed." : "Photographs stay where they are. Originals are never changed.") : emptyState.emptyBin ? "Drag photographs onto the bin, or select them and press + beside its name." : "Nothing in this view fits the current search and filters."
                    }

                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        visible: emptyState.emptyProject

                        CButton {
                            objectName: "emptyAddPhotos"
                            primary: true
                            text: "Add Photos…"
                            iconName: "import"
                            onClicked: page.importFilesRequested()
                        }

                        CButton {
                            objectName: "emptyAddFolder"
                            text: "Add Folder…"
                            iconName: "folder"
                            onClicked: page.importFolderRequested()
                        }
                    }

                    CButton {
                        objectName: "clearFiltersButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: !emptyState.emptyProject && app.photos.filtersActive
                        text: "Clear Filters"
                        onClicked: app.photos.clearFilters()
                    }
                }

                PhotoContextMenu {
                    id: contextMenu

                    onEditRequested: page.editRequested()
                    onPreviewRequested: page.loupe = true
                }
            }

            PhotoInspector {
                objectName: "inspectorPane"
                visible: page.inspectorVisible
                info: page.info
                onLocateRequested: page.locateFileRequested(app.photos.currentIndex)
                onFindInFolderRequested: page.relinkFolderRequested()
                SplitView.preferredWidth: Math.max(230, Math.min(290, 0.26 * split.width))
                SplitView.minimumWidth: 230
                SplitView.maximumWidth: 460
            }
        }
    }
}
