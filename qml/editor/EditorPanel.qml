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
        app.editor.addMask(kind);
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
                    font.pixelSize: 13
                    color: histogramBarArea.containsMouse ? "white" : Theme.edTextBright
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

            PanelSection {
                objectName: "basicSection"
                title: "Basic"
                resetGroups: ["whiteBalance", "tone", "presence", "profile"]

                Item {
                    width: parent.width
                    height: 31

                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8

                        EdButton {
                            readonly property string tip: "Set exposure, contrast, highlights, shadows, whites and blacks from the picture (Ctrl+U)"

                            objectName: "autoToneButton"
                            text: "Auto"
                            enabled: panel.on
                            ToolTip.visible: hovered
                            ToolTip.delay: 500
                            ToolTip.text: tip
                            onClicked: app.editor.autoTone()
                        }

                        EdButton {
                            readonly property bool grey: panel.v.blackWhite !== undefined && panel.v.blackWhite >= 0.5
                            readonly property int value: grey ? 1 : 0

                            objectName: "treatment"
                            text: "B&W"
                            on: grey
                            enabled: panel.on
                            ToolTip.visible: hovered
                            ToolTip.delay: 500
                            ToolTip.text: "Black and white, or colour (V)"
                            onClicked: {
                                app.editor.setValue("blackWhite", grey ? 0 : 1);
                                app.editor.commit("Treatment");
                            }
                        }
                    }
                }

                Item {
                    width: parent.width
                    height: 33

                    Text {
                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Profile :"
                        color: Theme.edText
                        font.pixelSize: 11
                    }

                    MenuChip {
                        id: profileChip

                        objectName: "profileChip"
                        x: 54
                        choice: {
                            const id = app.editor.profile ?? "";
                            return id === "" ? "Standard" : id[0].toUpperCase() + id.slice(1);
                        }
                        onClicked: profileMenu.popup(profileChip, 0, profileChip.height + 6)

                        CMenu {
                            id: profileMenu

                            objectName: "profileMenu"
                            width: 180

                            Repeater {
                                model: [{ id: "", label: "Standard" }, { id: "vivid", label: "Vivid" }, { id: "portrait", label: "Portrait" },
                                    { id: "landscape", label: "Landscape" }, { id: "neutral", label: "Neutral" }, { id: "flat", label: "Flat" }]

                                CMenuItem {
                                    required property var modelData

                                    text: modelData.label
                                    checkable: true
                                    checked: (app.editor.profile ?? "") === modelData.id
                                    onTriggered: app.editor.setProfile(modelData.id)
                                }
                            }
                        }
                    }
                }

                Group {
                }

                Item {
                    width: parent.width
                    height: 22

                    EdIconButton {
                        objectName: "wbDropper"
                        x: 4
                        y: 2
                        iconName: "dropper"
                        on: panel.picking
                        enabled: panel.on
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: "Click the picture on something that should be neutral grey (W)"
                        onClicked: panel.toggleWhiteBalancePicker()
                    }

                    Text {
                        x: 0.29 * parent.width
                        anchors.verticalCenter: parent.verticalCenter
                        text: "WB :"
                        color: Theme.edText
                        font.pixelSize: 11
                    }

                    MenuChip {
                        id: wbChip

                        objectName: "wbChip"
                        x: 0.885 * parent.width - width
                        choice: (panel.v.temperature ?? 0) === 0 && (panel.v.tint ?? 0) === 0 ? "As Shot" : "Custom"
                        onClicked: wbMenu.popup(wbChip, -120, wbChip.height + 6)

                        CMenu {
                            id: wbMenu

                            // Read once, as the menu is built.
                            readonly property var sources: app.editor.lightSources()

                            objectName: "wbMenu"
                            width: 190

                            CMenuItem {
                                text: "As Shot"
                                onTriggered: app.editor.setWhiteBalance("asShot")
                            }

                            CMenuItem {
                                text: "Auto"
                                onTriggered: app.editor.setWhiteBalance("auto")
                            }

                            CMenuSeparator {
                            }

                            Repeater {
                                model: wbMenu.sources

                                CMenuItem {
                                    required property var modelData

                                    text: modelData.label + "   " + modelData.kelvin + " K"
                                    onTriggered: app.editor.setWhiteBalance(modelData.id)
                                }
                            }
                        }
                    }
                }

                Basic {
                    readonly property bool raw: app.editor.rawInfo?.isRaw === true

                    panel: panelState
                    name: "temperature"
                    title: raw ? "Temp (K)" : "Temp"
                    trackColors: ["#3e6fcf", "#e0b43a"]
                    // Tens of kelvin, halves upward.
                    valueText: raw ? Math.floor((app.editor.kelvin ?? 0) / 10 + 0.5) * 10 + " K" : ""
                }

                Basic {
                    panel: panelState
                    name: "tint"
                    title: "Tint"
                    trackColors: ["#4aa860", "#c050b0"]
                }

                Group {
                    text: "Tone"
                }

                Basic {
                    panel: panelState
                    name: "exposure"
                    title: "Exposure"
                    from: -5
                    to: 5
                    step: 0.05
                    decimals: 2
                }

                Basic {
                    panel: panelState
                    name: "contrast"
                    title: "Contrast"
                }

                Basic {
                    panel: panelState
                    name: "highlights"
                    title: "Highlights"
                }

                Basic {
                    panel: panelState
                    name: "shadows"
                    title: "Shadows"
                }

                Basic {
                    panel: panelState
                    name: "whites"
                    title: "Whites"
                }

                Basic {
                    panel: panelState
                    name: "blacks"
                    title: "Blacks"
                }

                Group {
                    text: "Presence"
                }

                Basic {
                    panel: panelState
                    name: "texture"
                    title: "Texture"
                }

                Basic {
                    panel: panelState
                    name: "clarity"
                    title: "Clarity"
                }

                Basic {
                    panel: panelState
                    name: "dehaze"
                    title: "Dehaze"
                }

                Basic {
                    panel: panelState
                    name: "vibrance"
                    title: "Vibrance"
                }

                Basic {
                    panel: panelState
                    name: "saturation"
                    title: "Saturation"
                }
            }

            PanelSection {
                objectName: "toneCurveSection"
                title: "Tone Curve"
                open: false
                resetGroups: ["toneCurve"]

                EdTabs {
                    id: curveTabs

                    value: "rgb"
                    options: [{ label: "RGB", value: "rgb" }, { label: "Red", value: "red" }, { label: "Green", value: "green" }, { label: "Blue", value: "blue" }]
                    onChosen: next => curveTabs.value = next
                }

                CurveEditor {
                    id: curveEditor

                    width: parent.width
                    channel: curveTabs.value
                }

                Item {
                    width: parent.width
                    height: Math.max(curveHint.implicitHeight, curveReset.height)

                    Text {
                        id: curveHint

                        width: parent.width - curveReset.width - 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Click to add a point, drag to shape, double-click a point to remove it."
                        wrapMode: Text.Wrap
                        color: Theme.edText
                        font.pixelSize: 11
                    }

                    Pill {
                        id: curveReset

                        readonly property var points: curveEditor.points

                        objectName: "curveReset"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Reset"
                        enabled: panel.on && (points.length !== 2 || points[0][1] !== 0 || points[1][1] !== 1)
                        onClicked: {
                            app.editor.setCurvePoints(curveTabs.value, [[0, 0], [1, 1]]);
                            app.editor.commit("Reset Curve");
                        }
                    }
                }

                Row {
                    spacing: 6

                    EdButton {
                        objectName: "curveTarget"
                        text: "Target"
                        on: panel.tat === "curve"
                        enabled: panel.on
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: "Drag up or down on the picture: the curve bends where that part of the picture sits on it"
                        onClicked: panel.toggleTat("curve")
                    }
                }

                Group {
                    text: "Region"
                }

                Basic {
                    panel: panelState
                    name: "paraHighlights"
                    title: "Highlights"
                }

                Basic {
                    panel: panelState
                    name: "paraLights"
                    title: "Lights"
                }

                Basic {
                    panel: panelState
                    name: "paraDarks"
                    title: "Darks"
                }

                Basic {
                    panel: panelState
                    name: "paraShadows"
                    title: "Shadows"
                }
            }

            PanelSection {
                objectName: "colorMixerSection"
                title: "Color Mixer"
                open: false
                resetGroups: ["colorMixer"]

                // A black-and-white photograph mixes luminance only.
                EdTabs {
                    id: mixerTabs

                    readonly property bool grey: (panel.v.blackWhite ?? 0) >= 0.5

                    function show(next) {
                        value = next;
                        if (panel.tat !== "" && panel.tat !== "curve")
                            panel.tat = next;
                    }

                    value: "saturation"
                    options: grey ? [{ label: "Black & White mix", value: "luminance" }] : [{ label: "Hue", value: "hue" }, { label: "Saturation", value: "saturation" }, { label: "Luminance", value: "luminance" }]
                    onChosen: next => show(next)
                    onGreyChanged: if (grey) show("luminance")
                    Component.onCompleted: if (grey) value = "luminance"
                }

                Row {
                    spacing: 6

                    EdButton {
                        objectName: "mixerTarget"
                        text: "Target"
                        on: panel.tat !== "" && panel.tat !== "curve"
                        enabled: panel.on
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: "Drag up or down on a colour in the picture to change that colour's hue, saturation or luminance"
                        onClicked: panel.toggleTat(mixerTabs.value)
                    }
                }

                MixerRows {
                    current: mixerTabs.value
                    bands: app.editor.mixer ?? []
                    on: panel.on
                }
            }

            PanelSection {
                objectName: "colorGradingSection"
                title: "Color Grading"
                open: false
                resetGroups: ["colorGrading"]

                Row {
                    id: gradeRow

                    readonly property real wheelWidth: (width - 12) / 3

                    width: parent.width
                    spacing: 6

                    GradeWheel {
                        width: gradeRow.wheelWidth
                        zone: "Shadow"
                        caption: "Shadows"
                    }

                    GradeWheel {
                        width: gradeRow.wheelWidth
                        zone: "Mid"
                        caption: "Midtones"
                    }

                    GradeWheel {
                        width: gradeRow.wheelWidth
                        zone: "High"
                        caption: "Highlights"
                    }
                }

                GradeWheel {
                    x: (gradeRow.width - width) / 2
                    width: gradeRow.wheelWidth
                    zone: "Global"
                    caption: "Global"
                }

                Group {
                }

                Basic {
                    panel: panelState
                    name: "cgBlending"
                    title: "Blending"
                    from: 0
                }

                Basic {
                    panel: panelState
                    name: "cgBalance"
                    title: "Balance"
                }
            }

            PanelSection {
                objectName: "detailSection"
                title: "Detail"
                open: false
                resetGroups: ["detail"]

                Group {
                    text: "Sharpening"
                }

                Basic {
                    panel: panelState
                    name: "sharpening"
                    title: "Amount"
                    from: 0
                    to: 150
                }

                Basic {
                    panel: panelState
                    name: "sharpenRadius"
                    title: "Radius"
                    needs: "sharpening"
                    from: 0.5
                    to: 3
                    step: 0.1
                    decimals: 1
                }

                Group {
                    text: "Noise reduction"
                }

                Basic {
                    panel: panelState
                    name: "noiseLuminance"
                    title: "Luminance"
                    from: 0
                }

                Basic {
                    panel: panelState
                    name: "noiseColor"
                    title: "Color"
                    needs: "noiseLuminance"
                    from: 0
                }
            }

            PanelSection {
                objectName: "lensSection"
                title: "Lens Corrections"
                open: false
                resetGroups: ["lensCorrections"]

                Group {
                    text: "Distortion"
                }

                Slide {
                    name: "distortion"
                    title: "Distortion"
                    commitLabel: "Lens Corrections"
                    trackColors: ["#6a7380", "#9fb3cc"]
                }

                Group {
                    text: "Defringe"
                }

                Basic {
                    panel: panelState
                    name: "defringePurple"
                    title: "Purple Amount"
                    from: 0
                    signed: false
                    trackColors: ["#6a7380", "#9a5fd0"]
                }

                Basic {
                    panel: panelState
                    name: "defringeGreen"
                    title: "Green Amount"
                    from: 0
                    signed: false
                    trackColors: ["#6a7380", "#5aad6a"]
                }

                Group {
                    text: "Color fringes"
                }

                Slide {
                    name: "caRed"
                    title: "Red / Cyan"
                    commitLabel: "Lens Corrections"
                    trackColors: ["#3ab5b5", "#d8574f"]
                }

                Slide {
                    name: "caBlue"
                    title: "Blue / Yellow"
                    commitLabel: "Lens Corrections"
                    trackColors: ["#dfc13a", "#4c7fe0"]
                }
            }

            PanelSection {
                objectName: "transformSection"
                title: "Transform"
                open: false
                resetGroups: ["transform"]

                Slide {
                    name: "vertical"
                    title: "Vertical"
                    commitLabel: "Transform"
                }

                Slide {
                    name: "horizontal"
                    title: "Horizontal"
                    commitLabel: "Transform"
                }

                Slide {
                    name: "zoom"
                    title: "Scale"
                    commitLabel: "Transform"
                    from: 100
                    to: 150
                    defaultValue: 100
                    signed: false
                    suffix: " %"
                }

                Row {
                    spacing: 6

                    Pill {
                        objectName: "transformReset"
                        text: "Reset"
                        enabled: panel.on && app.editor.crop?.transformed === true
                        onClicked: app.editor.resetTransform()
                    }
                }
            }

            PanelSection {
                objectName: "effectsSection"
                title: "Effects"
                open: false
                resetGroups: ["effects"]

                Group {
                    text: "Vignette"
                }

                Basic {
                    panel: panelState
                    name: "vignette"
                    title: "Amount"
                }

                Basic {
                    panel: panelState
                    name: "vignetteMidpoint"
                    title: "Midpoint"
                    needs: "vignette"
                    from: 0
                }

                Basic {
                    panel: panelState
                    name: "vignetteFeather"
                    title: "Feather"
                    needs: "vignette"
                    from: 0
                }

                Group {
                    text: "Grain"
                }

                Basic {
                    panel: panelState
                    name: "grain"
                    title: "Amount"
                    from: 0
                }

                Basic {
                    panel: panelState
                    name: "grainSize"
                    title: "Size"
                    needs: "grain"
                    from: 0
                }

                Basic {
                    panel: panelState
                    name: "grainRoughness"
                    title: "Roughness"
                    needs: "grain"
                    from: 0
                }
            }

            PanelSection {
                objectName: "calibrationSection"
                title: "Calibration"
                open: false
                resetGroups: ["calibration"]

                Group {
                    text: "Shadows"
                }

                Basic {
                    panel: panelState
                    name: "calShadowTint"
                    title: "Tint"
                    trackColors: ["#4aa860", "#c050b0"]
                }

                // How each primary colour is read: its hue, then its saturation.
                Repeater {
                    model: [{ primary: "Red", hue: ["#d0407a", "#e8903a"], saturation: ["#7a7a7a", "#e0453b"] },
                        { primary: "Green", hue: ["#c9c13a", "#3ab5a6"], saturation: ["#7a7a7a", "#46b45a"] },
                        { primary: "Blue", hue: ["#3ab5a6", "#9a4fd0"], saturation: ["#7a7a7a", "#4c7fe0"] }]

                    Column {
                        required property var modelData

                        width: parent ? parent.width : 0
                        spacing: 4

                        Group {
                            text: parent.modelData.primary + " primary"
                        }

                        Basic {
                            panel: panelState
                            name: "cal" + parent.modelData.primary + "Hue"
                            title: "Hue"
                            trackColors: parent.modelData.hue
                        }

                        Basic {
                            panel: panelState
                            name: "cal" + parent.modelData.primary + "Sat"
                            title: "Saturation"
                            trackColors: parent.modelData.saturation
                        }
                    }
                }
            }
        }
    }

    // Fires after a fold has finished gliding, so the target's place is final.
    Timer {
        id: scrollTimer

        property Item target: null
        // Puts the target at the top; otherwise scrolls no further than it takes.
        property bool toTop: true

        function show(section, top) {
            target = section;
            toTop = top;
            restart();
        }

        interval: 200
        onTriggered: {
            if (!target)
                return;
            const bottom = target.y + Math.min(target.height, flick.height);
            const y = toTop ? target.y : Math.max(Math.min(flick.contentY, target.y), bottom - flick.height);
            flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height));
        }
    }

    Rectangle {
        id: footer

        readonly property bool several: (app.photos?.selectedCount ?? 0) > 1
        readonly property real wideWidth: several ? (footerRow.width - 8 * 2 - 46) / 2 : (footerRow.width - 8) / 2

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
                ToolTip.delay: 500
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
                ToolTip.delay: 500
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
