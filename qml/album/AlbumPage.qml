import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// The album and carousel designer. It holds view state only: the document in
// view, the selection and every edit belong to app.album, which edits
// whichever document the window made active. The page stacks its regions in
// one column and asks the window for what lies outside it by its signals.
Item {
    id: page

    property bool active: false
    property string mode: "album"
    readonly property bool social: mode !== "album"
    readonly property bool hasDocument: !social || app.social.kind === "carousel"
    // A text input has the keyboard.
    readonly property bool typing: {
        const focused = page.Window.activeFocusItem;
        return focused !== null && focused !== undefined && focused.cursorPosition !== undefined;
    }
    readonly property bool keys: active && !typing
    readonly property string fieldsFor: app.album.fieldsTarget
    readonly property bool layoutKeys: keys && mode === "album" && app.templates.spreadPhotos > 0 && (locked || app.album.selectionCount === 0 || layoutsOpen)
    readonly property bool slideKeys: keys && mode === "carousel" && hasDocument && app.album.selectionCount === 0 && app.social.slidePhotos(strip.slide, 1) > 0
    // Follows the mode until first given; opening it is always a request, so
    // selecting something never changes the size of the canvas.
    property bool panelOpen: mode === "album"
    property bool freeEdit: false
    readonly property bool locked: mode === "album" && !freeEdit
    property bool handTool: false
    property bool rulersOn: false
    property bool layoutsOpen: false
    property bool browserOpen: true
    property int thumbSize: 92
    property bool draggingInTimeline: false
    property real dragPointerX: -1
    readonly property var checks: social ? app.social.warnings : app.album.warnings
    property bool navigationShown: false

    signal libraryRequested
    signal socialExportRequested(string format, bool archive)
    signal templateImportRequested
    signal templateExportRequested(string templateId)
    signal templateExportMineRequested
    signal navigationRequested
    signal editPhotoRequested(string assetId)
    // Declared for the window's handlers; no control of the page emits them.
    signal exportRequested(string format, bool includeBleed, bool currentOnly)
    signal kindRequested(string kind)

    function openAutoAlbum() {
        quickAlbumDialog.open();
    }

    function openLayoutLibrary() {
        if (mode === "album")
            templatesPopup.open();
    }

    function openSaveLayout() {
        saveTemplateDialog.open();
    }

    function openSizeDialog() {
        sizeDialog.open();
    }

    function openExport(currentOnly: bool) {
        printDialog.openFor(currentOnly);
    }

    function fillFrames() {
        if (app.album.fillEmptyFrames() === 0)
            hintTimer.restart();
    }

    // Entering or leaving free editing always shows the whole spread again.
    onLockedChanged: canvas.resetView()
    // A field whose layer, spread or document went keeps the keyboard no
    // more: the page becomes the focus of its loader's scope and takes the
    // keys at once or, while a menu or window over the page has them, when
    // that closes, as a popup gives them back to that scope. Not forced, so
    // an open popup keeps them meanwhile.
    onFieldsForChanged: {
        page.focus = true;
        if (page.active)
            page.parent.focus = true;
    }

    // A passing hint floats over the top of the canvas, where the menu that
    // asked for it was: it shows at once and takes no room, so nothing moves
    // when it comes or goes.
    Rectangle {
        objectName: "toastHintBox"
        x: Theme.pad
        y: noticeRoom.y + noticeRoom.height + Theme.gap
        z: 10
        width: toastHint.implicitWidth + 2 * Theme.pad
        height: toastHint.implicitHeight + 2 * Theme.gap
        visible: hintTimer.running
        radius: Theme.radius
        color: Theme.saRaised
        border.width: 1
        border.color: Theme.saLineStrong

        Text {
            id: toastHint

            objectName: "toastHint"
            anchors.centerIn: parent
            text: "This spread has no empty frames to fill. Add frames first."
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        Timer {
            id: hintTimer

            objectName: "hintTimer"
            interval: 4000
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        HoverHandler {
            id: columnHover
        }

        AlbumBar {
            id: albumBar

            objectName: "albumBar"
            Layout.fillWidth: true
            visible: page.hasDocument && !page.social
            page: page
        }

        CarouselBar {
            id: carouselBar

            objectName: "carouselBar"
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            Layout.leftMargin: Theme.pad
            Layout.rightMargin: Theme.pad
            visible: page.hasDocument && page.social
            page: page
            canvas: canvas
            slide: strip.slide
        }

        SocialBar {
            id: socialBar

            objectName: "socialBar"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.pad
            Layout.rightMargin: Theme.pad
            Layout.bottomMargin: 10
            visible: page.social && page.hasDocument
            mode: "carousel"
            slide: strip.slide
            onNewRequested: newDocumentDialog.openFor("carousel", false)
            onRenameRequested: newDocumentDialog.openFor("carousel", true)
            onDesignsRequested: designsPopup.open()
            onLayoutsRequested: slideLayoutsPopup.openFor(strip.slide)
            onLookRequested: socialLookPopup.open()
            onExportRequested: (format, archive) => page.socialExportRequested(format, archive)
        }

        CarouselEmptyState {
            objectName: "emptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: page.social && !page.hasDocument
            onNewRequested: newDocumentDialog.openFor("carousel", false)
        }

        // The export bands hold their room while the pointer is over it or the
        // panes below, which a band that came or went would move.
        NoticeRoom {
            id: noticeRoom

            objectName: "albumNoticeRoom"
            pageHover: columnHover

            Rectangle {
                objectName: "albumExportBand"
                width: parent.width
                height: Theme.bandHeight
                visible: app.album.exporting === true && app.print.exporting !== true
                color: Theme.saSurface
            }

            ExportBand {
                objectName: "socialExportBand"
                width: parent.width
                visible: app.social.exporting === true
                noun: "slide"
                done: app.social.exportDone ?? 0
                total: app.social.exportTotal ?? 0
                onCancelRequested: app.social.cancelExport()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.saLine
        }

        SplitView {
            id: mainSplit

            objectName: "mainSplit"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: page.hasDocument
            orientation: Qt.Horizontal

            handle: Rectangle {
                implicitWidth: 1
                color: Theme.saLine
            }

            SplitView {
                id: verticalSplit

                objectName: "verticalSplit"
                SplitView.fillWidth: true
                SplitView.minimumWidth: 480
                orientation: Qt.Vertical

                handle: Rectangle {
                    implicitHeight: 5
                    color: T.SplitHandle.pressed ? Theme.accent : T.SplitHandle.hovered ? Theme.saLineStrong : Theme.saLine
                }

                ColumnLayout {
                    objectName: "designerColumn"
                    SplitView.fillHeight: true
                    SplitView.minimumHeight: 300
                    spacing: 0

                    LayoutsStrip {
                        id: picker

                        objectName: "layoutPicker"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 158
                        Layout.maximumHeight: 158
                        visible: page.layoutsOpen && page.mode === "album" && page.hasDocument
                        onCloseRequested: page.layoutsOpen = false
                        onMoreRequested: {
                            page.layoutsOpen = false;
                            page.openLayoutLibrary();
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        visible: picker.visible
                        color: Theme.saLine
                    }

                    DesignerStage {
                        id: canvasHolder

                        objectName: "canvasHolder"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 200
                        clip: true
                        canvas: canvas
                        locked: page.locked
                        social: page.social
                        rulersOn: page.rulersOn
                        handTool: page.handTool

                        SpreadCanvasItem {
                            id: canvas

                            objectName: "canvas"
                            onTextEditRequested: inspector.editText()
                            onFrameDoubleClicked: frameId => {
                                page.freeEdit = true;
                                app.album.select(frameId, false);
                                page.panelOpen = true;
                            }
                            onContextMenuRequested: (layerId, x, y) => canvasMenu.popup(x, y)
                            onSlidePressed: k => {
                                if (page.mode === "carousel" && page.hasDocument && k !== strip.slide)
                                    strip.slide = k;
                            }

                            CanvasMenu {
                                id: canvasMenu

                                objectName: "canvasMenu"
                                locked: page.locked
                                social: page.social
                                onEditPhotoRequested: assetId => page.editPhotoRequested(assetId)
                                onFillRequested: page.fillFrames()
                                onFreeEditRequested: on => page.freeEdit = on
                            }

                            // The zoom follows the fingers step by step about the point between them.
                            PinchHandler {
                                id: pinch

                                // The pinch scale already applied.
                                property real last: 1

                                function follow(scale: real, x: real, y: real) {
                                    if (last <= 0)
                                        return;
                                    canvas.zoomBy(scale / last, x, y);
                                    last = scale;
                                }

                                objectName: "pinch"
                                target: null
                                enabled: !page.locked
                                acceptedDevices: PointerDevice.TouchPad | PointerDevice.TouchScreen
                                onActiveChanged: last = 1
                                onActiveScaleChanged: {
                                    if (active)
                                        follow(activeScale, centroid.position.x, centroid.position.y);
                                }
                            }
                        }

                        HoverHandler {
                            id: canvasHover
                        }

                        ZoomBar {
                            id: zoomBar

                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 14
                            visible: canvasHolder.zoomBarShown
                            canvas: canvas
                            strip: strip
                            carousel: page.mode === "carousel"
                            areaHovered: canvasHover.hovered
                        }

                        // The wheel handler and the spread buttons exist only in the fixed album.
                        Loader {
                            objectName: "spreadNavigationLoader"
                            anchors.fill: parent
                            active: page.locked
                            sourceComponent: SpreadNavigation {
                                objectName: "spreadNavigation"
                                areaHovered: canvasHover.hovered
                                spreadMiddle: canvasHolder.curY + canvasHolder.spreadH / 2
                            }
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: Theme.saLine
                    }

                    SlideStrip {
                        id: strip

                        objectName: "strip"
                        Layout.fillWidth: true
                        Layout.preferredHeight: page.height < 760 ? 100 : 128
                        Layout.maximumHeight: Layout.preferredHeight
                        visible: page.mode === "carousel" && page.hasDocument
                        onSlideChosen: k => canvas.showSlide(k, 1)
                        // The slide layouts window shows the slide in use, never the one it opened on.
                        onSlideChanged: slideLayoutsPopup.follow(strip.slide)
                    }

                    // New layers land on the chosen slide.
                    Binding {
                        target: app.album
                        property: "chosenSlide"
                        value: strip.slide
                        when: page.mode === "carousel" && page.active
                    }

                    Rectangle {
                        objectName: "timelineBand"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 126
                        Layout.maximumHeight: 126
                        visible: page.mode === "album"
                        color: Theme.saTimeline

                        SpreadTimeline {
                            id: timeline

                            objectName: "spreadTimeline"
                            anchors.fill: parent
                            host: page
                            ghost: dragGhost
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: Theme.saLine
                    }
                }

                ImageBrowser {
                    id: browser

                    objectName: "imageBrowser"
                    // The layouts strip takes its room from the browser, down
                    // to the browser's least height, not from the spread.
                    SplitView.preferredHeight: picker.visible ? SplitView.minimumHeight : 236
                    SplitView.minimumHeight: 120
                    visible: page.browserOpen
                    host: page
                    ghost: dragGhost
                }
            }

            AlbumInspector {
                id: inspector

                objectName: "albumPanel"
                SplitView.preferredWidth: 320
                SplitView.minimumWidth: 270
                SplitView.maximumWidth: 460
                visible: page.panelOpen
                mode: page.mode
                locked: page.locked
                onSizeRequested: sizeDialog.open()
                onCloseRequested: page.panelOpen = false
                onEditPhotoRequested: assetId => page.editPhotoRequested(assetId)
                onAutoOptionsRequested: autoBuildDialog.open()
            }
        }
    }

    DesignerKeys {
        objectName: "designerKeys"
        page: page
        strip: strip
        canvas: canvas
    }

    TemplatesWindow {
        id: templatesPopup

        objectName: "templatesPopup"
        onImportRequested: page.templateImportRequested()
        onExportRequested: templateId => page.templateExportRequested(templateId)
        onExportMineRequested: page.templateExportMineRequested()
    }

    AlbumSizeDialog {
        id: sizeDialog

        objectName: "albumSizeDialog"
    }

    SaveTemplateDialog {
        id: saveTemplateDialog

        objectName: "saveTemplateDialog"
    }

    PrintExportDialog {
        id: printDialog
    }

    NewDocumentDialog {
        id: newDocumentDialog

        objectName: "newDocumentDialog"
        // Only a carousel made to be given a design goes on to the designs.
        onCreated: pickDesign => {
            if (pickDesign)
                designsPopup.open();
        }
    }

    CarouselDesignsPopup {
        id: designsPopup

        objectName: "designsPopup"
    }

    SocialLookPopup {
        id: socialLookPopup

        objectName: "socialLookPopup"
    }

    AutoBuildDialog {
        id: autoBuildDialog

        objectName: "autoBuildDialog"
    }

    // It closes before it hands over, so one dialog shows at a time.
    QuickAlbumDialog {
        id: quickAlbumDialog

        objectName: "quickAlbumDialog"
        onMoreOptions: {
            close();
            autoBuildDialog.open();
        }
        onSizeRequested: {
            close();
            sizeDialog.open();
        }
    }

    SlideLayoutsPopup {
        id: slideLayoutsPopup

        objectName: "slideLayoutsPopup"
    }

    // Only the page in view follows the controller's requests to show a slide.
    Connections {
        target: app.social
        enabled: page.active
        ignoreUnknownSignals: true

        function onSlideRequested(slide, count) {
            canvas.showSlide(slide, count);
        }
    }

    // Undo and Redo show the slide they change.
    Connections {
        target: app.album
        enabled: page.active && page.mode === "carousel"
        ignoreUnknownSignals: true

        function onSlideRequested(slide) {
            strip.slide = slide;
            canvas.showSlide(slide, 1);
        }
    }

    // Follows whatever the timeline or the image browser drags; declared last
    // so that it lies over everything else of the page.
    DragGhost {
        id: dragGhost

        objectName: "dragGhost"
    }
}
