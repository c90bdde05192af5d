import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The editor's right-hand column: histogram, tool strip, the options of the
// tool in hand and the folding adjustment sections over a footer of
// whole-edit commands. It keeps view state only; every change of the
// photograph goes through the editor controller.
Rectangle {
    id: panel

    // The view state, as the page, its keys and its picture layers reach it.
    property alias picking: panelState.picking
    readonly property alias nudgeOrder: panelState.nudgeOrder
    property alias nudgeName: panelState.nudgeName
    property alias sliders: panelState.sliders
    property alias tat: panelState.tat
    property alias histogramOpen: panelState.histogramOpen
    property alias histogramMode: panelState.histogramMode
    property alias readout: panelState.readout
    property alias panelTitle: panelState.panelTitle
    property alias angleTool: panelState.angleTool
    property alias cropAspect: panelState.cropAspect
    property alias cropGuide: panelState.cropGuide
    property alias cropGuideFlip: panelState.cropGuideFlip
    readonly property alias cropGuides: panelState.cropGuides
    property alias brushSize: panelState.brushSize
    property alias brushFeather: panelState.brushFeather
    property alias maskErase: panelState.maskErase
    property alias removeMode: panelState.removeMode
    property alias cloneSide: panelState.cloneSide
    property alias maskPicking: panelState.maskPicking
    property alias pickOp: panelState.pickOp
    property alias moreMaskSliders: panelState.moreMaskSliders
    readonly property alias brushInHand: panelState.brushInHand
    property alias brushFlow: panelState.brushFlow
    property alias brushDensity: panelState.brushDensity
    property alias brushAuto: panelState.brushAuto
    property alias brushSmooth: panelState.brushSmooth
    property alias pickKind: panelState.pickKind
    readonly property alias v: panelState.v
    readonly property alias on: panelState.on
    readonly property alias tool: panelState.tool
    readonly property alias maskList: panelState.maskList
    readonly property alias activeMaskData: panelState.activeMaskData
    // The adjustment sections open when a tool was taken up, opened again
    // when it is put down; null while no tool is in hand.
    property var openBeforeTool: null

    signal copyRequested
    signal syncRequested

    function swapCropOrientation() {
        panelState.swapCropOrientation();
    }

    function toggleWhiteBalancePicker() {
        panelState.toggleWhiteBalancePicker();
    }

    function nudgeSelect(direction) {
        panelState.nudgeSelect(direction);
    }

    function nudgeValue(direction, big) {
        panelState.nudgeValue(direction, big);
    }

    function toggleTat(target) {
        panelState.toggleTat(target);
    }

    function nextCropGuide() {
        panelState.nextCropGuide();
    }

    function startMask(kind) {
        picking = false;
        app.editor.tool = "mask";
        app.editor.masking.addMask(kind);
        showToolSection();
    }

    // Every folding section of the column, shown or hidden.
    function foldingSections() {
        const found = [];
        for (let i = 0; i < column.children.length; ++i) {
            const item = column.children[i];
            if (item.open !== undefined && item.title !== undefined && item.title !== "")
                found.push(item);
        }
        return found;
    }

    function showToolSection() {
        const section = ({ crop: cropSection, remove: removeSection, mask: maskSection })[tool];
        if (!section)
            return;
        section.open = true;
        scrollTimer.show(section, false);
    }

    // A tool taken up shows its section; put down, it gives back the
    // adjustment sections a solo click or a panel key in it may have folded.
    function followTool() {
        if (tool === "none") {
            for (const section of openBeforeTool ?? [])
                section.open = true;
            openBeforeTool = null;
            return;
        }
        const tools = [cropSection, removeSection, maskSection];
        if (openBeforeTool === null)
            openBeforeTool = foldingSections().filter(s => s.open && !tools.includes(s));
        showToolSection();
    }

    function goToPanel(direction) {
        const shown = foldingSections().filter(s => s.visible);
        const count = shown.length;
        if (count === 0)
            return;
        let position = shown.findIndex(s => s.title === panelTitle);
        if (position < 0)
            position = shown.findIndex(s => s.open);
        const next = position < 0 ? (direction > 0 ? 0 : count - 1) : (position + direction + count) % count;
        for (let i = 0; i < count; ++i)
            shown[i].open = i === next;
        panelTitle = shown[next].title;
        scrollTimer.show(shown[next], true);
    }

    onToolChanged: {
        if (tool !== "none")
            tat = "";
        if (tool !== "crop")
            angleTool = false;
        followTool();
    }

    color: Theme.edPanel

    PanelState {
        id: panelState
    }

    Flickable {
        id: flick

        objectName: "panelScroll"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        contentWidth: width
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: column

            objectName: "panelColumn"
            width: flick.width

            Rectangle {
                objectName: "histogramBar"
                width: column.width
                height: 27
                color: Theme.edHeader

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.edLineSoft
                }

                MouseArea {
                    id: histogramBarArea

                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.histogramOpen = !panel.histogramOpen
                }

                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 26
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Histogram"
                    font.pixelSize: Theme.fontBody
                    color: histogramBarArea.containsMouse ? Theme.edTextLit : Theme.edTextBright
                }

                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 9
                    anchors.verticalCenter: parent.verticalCenter
                    text: "▼"
                    font.pixelSize: 9
                    color: Theme.edText
                    rotation: panel.histogramOpen ? 0 : 90
                    // Turned, which hinted glyphs would draw soft.
                    renderType: Text.QtRendering
                }
            }

            HistogramBox {
                id: histogramBlock

                width: column.width
                panel: panelState
                corners: [
                    ClipTriangle {
                        objectName: "clipShadows"
                        x: 24
                        y: 18
                        name: "Shadow clipping"
                        tint: "#5b8dff"
                        lit: panel.on && (histogramBlock.histogram.clipLow ?? 0) > 0.001
                    },
                    ClipTriangle {
                        objectName: "clipHighlights"
                        x: histogramBlock.width - 38
                        y: 18
                        atRight: true
                        name: "Highlight clipping"
                        tint: "#ff5b5b"
                        lit: panel.on && (histogramBlock.histogram.clipHigh ?? 0) > 0.001
                    }
                ]
            }

            Rectangle {
                objectName: "toolStrip"
                width: column.width
                height: 38
                color: Theme.edStrip

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.edLine
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.edLine
                }

                Row {
                    anchors.centerIn: parent
                    spacing: 12

                    StripButton {
                        objectName: "editTool"
                        iconName: "sliders"
                        on: panel.tool === "none" && !panel.picking
                        enabled: panel.on
                        tip: "Edit: the sliders (back from any tool)"
                        onClicked: {
                            panel.picking = false;
                            app.editor.tool = "none";
                        }
                    }

                    // The white-balance picker stays armed: it works again once the crop is left.
                    StripButton {
                        objectName: "cropToolButton"
                        iconName: "cropTool"
                        on: panel.tool === "crop"
                        enabled: panel.on
                        tip: "Crop and straighten (R)"
                        onClicked: app.editor.tool = panel.tool === "crop" ? "none" : "crop"
                    }

                    StripButton {
                        objectName: "removeToolButton"
                        iconName: "healTool"
                        on: panel.tool === "remove"
                        enabled: panel.on
                        tip: "Remove: paint over what should not be there, copy from beside it, or take out red eye (Q)"
                        onClicked: {
                            panel.picking = false;
                            app.editor.tool = panel.tool === "remove" ? "none" : "remove";
                        }
                    }

                    StripButton {
                        objectName: "maskToolButton"
                        iconName: "maskTool"
                        on: panel.tool === "mask"
                        enabled: panel.on
                        tip: "Masking: adjust only part of the picture (M)"
                        onClicked: {
                            panel.picking = false;
                            app.editor.tool = panel.tool === "mask" ? "none" : "mask";
                        }
                    }
                }
            }

            PanelSection {
                id: cropSection

                objectName: "cropSection"
                title: "Crop & Straighten"
                visible: panel.tool === "crop"

                CropOptions {
                    panel: panelState
                }
            }

            PanelSection {
                id: removeSection

                objectName: "removeSection"
                title: "Remove"
                visible: panel.tool === "remove"

                RemoveOptions {
                    panel: panelState
                }
            }

            PanelSection {
                id: maskSection

                objectName: "maskSection"
                title: "Masking"
                visible: panel.tool === "mask"

                MaskOptions {
                    panel: panelState
                }
            }

            BasicSection {
                panel: panelState
            }

            ToneCurveSection {
                panel: panelState
            }

            ColorMixerSection {
                panel: panelState
            }

            ColorGradingSection {
                panel: panelState
            }

            DetailSection {
                panel: panelState
            }

            LensSection {
                panel: panelState
            }

            TransformSection {
                panel: panelState
            }

            EffectsSection {
                panel: panelState
            }

            CalibrationSection {
                panel: panelState
            }
        }
    }

    // Fires after a fold has finished gliding, so the target's place is final.
    Timer {
        id: scrollTimer

        property Item target: null
        // Puts the target at the top; otherwise scrolls no further than it takes.
        property bool toTop: true
        // The column lays out what the folds changed only when the window next
        // draws: a place is kept once a frame laid out after it was set shows it
        // still holds. The first frame to end may have been laid out before.
        property int framesToWait: 0
        // A place the flickable will not take is given up after as many tries.
        property int tries: 0

        function show(section, top) {
            target = section;
            toTop = top;
            framesToWait = 0;
            tries = 0;
            restart();
        }

        function letGo() {
            target = null;
            framesToWait = 0;
            stop();
        }

        // Scrolls to the target's place; once a frame has been drawn since,
        // only if that place has moved.
        function place(drawn) {
            if (!target)
                return;
            // A busy machine may come here before the folds have ended.
            if (foldingSections().some(s => s.gliding)) {
                restart();
                return;
            }
            const bottom = target.y + Math.min(target.height, flick.height);
            const y = toTop ? target.y : Math.max(Math.min(flick.contentY, target.y), bottom - flick.height);
            const at = Math.max(0, Math.min(y, flick.contentHeight - flick.height));
            if ((drawn && flick.contentY === at) || tries >= 20) {
                target = null;
                return;
            }
            tries += 1;
            flick.contentY = at;
            framesToWait = 2;
            panel.Window.window?.update();
        }

        interval: 200
        onTriggered: place(false)
    }

    Connections {
        target: scrollTimer.framesToWait > 0 ? panel.Window.window : null

        function onFrameSwapped() {
            scrollTimer.framesToWait -= 1;
            if (scrollTimer.framesToWait > 0)
                panel.Window.window.update();
            else
                scrollTimer.place(true);
        }
    }

    // A scroll of the photographer's own ends the going there.
    Connections {
        target: flick

        function onMovementStarted() {
            scrollTimer.letGo();
        }
    }

    Rectangle {
        id: footer

        readonly property bool several: (app.photos?.selectedCount ?? 0) > 1
        readonly property real wideWidth: several ? (footerRow.width - footerRow.spacing * 2 - autoSyncButton.width) / 2 : (footerRow.width - footerRow.spacing) / 2

        objectName: "panelFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 44
        color: Theme.edBar

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.edLine
        }

        Row {
            id: footerRow

            anchors.fill: parent
            anchors.margins: 8
            spacing: 8

            EdButton {
                id: autoSyncButton

                objectName: "autoSyncButton"
                visible: footer.several
                height: parent.height
                text: "Auto"
                on: app.editor.autoSync === true
                enabled: panel.on
                ToolTip.visible: autoSyncButton.hovered
                ToolTip.delay: Theme.toolTipDelayIcon
                ToolTip.text: autoSyncButton.on ? "Auto Sync is on: what you change here is changed on the other selected photographs too"
                                 : "Auto Sync is off. Turn it on to change the other selected photographs along with this one"
                onClicked: app.editor.autoSync = !app.editor.autoSync
            }

            EdWideButton {
                id: previousButton

                readonly property string tip: footer.several ? "Give the other selected photographs settings of this one (Ctrl+Alt+S)"
                                                             : "Use the settings of the photograph before this one (Ctrl+Alt+V)"

                objectName: "previousButton"
                width: footer.wideWidth
                height: parent.height
                text: footer.several ? "Sync…" : "Previous"
                enabled: panel.on && (footer.several || (app.photos?.currentIndex ?? -1) > 0)
                ToolTip.visible: previousButton.hovered
                ToolTip.delay: Theme.toolTipDelayIcon
                ToolTip.text: previousButton.tip
                onClicked: {
                    if (footer.several)
                        panel.syncRequested();
                    else
                        app.editor.pastePrevious();
                }
            }

            EdWideButton {
                objectName: "resetButton"
                width: footer.wideWidth
                height: parent.height
                text: "Reset"
                enabled: app.editor.edited === true
                onClicked: app.editor.resetAll()
            }
        }
    }
}
