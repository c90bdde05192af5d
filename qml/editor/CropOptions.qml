import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The body of the crop tool's section: the frame's shape, the angle, the
// turns and flips, the guide and what an export will measure. The frame
// itself lives in the controller; the shape and the guide are panel state.
Column {
    id: options

    required property PanelState panel
    readonly property var crop: app.editor.crop ?? ({})
    // Print sizes are given in landscape; several entries share a value.
    readonly property var shapes: [
        { label: "Free", value: 0 },
        { label: "Original", value: -1 },
        { label: "1 : 1", value: 1 },
        { label: "4 : 5", value: 4 / 5 },
        { label: "5 : 4", value: 5 / 4 },
        { label: "2 : 3", value: 2 / 3 },
        { label: "3 : 2", value: 3 / 2 },
        { label: "16 : 9", value: 16 / 9 },
        { label: "9 : 16", value: 9 / 16 },
        { label: "4R  (4 × 6)", value: 6 / 4 },
        { label: "5R  (5 × 7)", value: 7 / 5 },
        { label: "8R  (8 × 10)", value: 10 / 8 },
        { label: "10R  (10 × 12)", value: 12 / 10 },
        { label: "12R  (12 × 15)", value: 15 / 12 },
        { label: "16R  (16 × 20)", value: 20 / 16 },
        { label: "20R  (20 × 24)", value: 24 / 20 },
        { label: "24R  (24 × 30)", value: 30 / 24 },
        { label: "A4 / A3", value: 297 / 210 }
    ]

    function chooseShape(index) {
        const a = shapes[index].value;
        panel.cropAspect = a < 0 ? app.editor.frameAspect : a;
        if (a === 0)
            return;
        app.editor.setCropAspect(a);
        app.editor.commit("Crop");
    }

    width: parent ? parent.width : 0
    spacing: 4

    Row {
        width: options.width
        spacing: 6

        CComboBox {
            id: shape

            objectName: "shape"
            width: parent.width - turn.width - parent.spacing
            enabled: options.panel.on
            opacity: enabled ? 1 : 0.4
            model: options.shapes
            // The entry last chosen, not the first entry of its value.
            onActivated: index => options.chooseShape(index)
        }

        CIconButton {
            id: turn

            objectName: "cropTurn"
            iconName: "carousel"
            iconColor: Theme.edText
            tip: "Turn the shape on its side (portrait ↔ landscape)"
            enabled: options.panel.on && options.panel.cropAspect > 0
            onClicked: options.panel.swapCropOrientation()
        }
    }

    CSlider {
        objectName: "cropAngle"
        width: options.width
        editorRow: true
        label: "Angle"
        from: -45
        to: 45
        step: 0.1
        decimals: 1
        accent: Theme.edAccent
        enabled: options.panel.on
        opacity: enabled ? 1 : 0.4
        value: options.crop.straighten ?? 0
        onMoved: next => app.editor.setStraighten(next)
        onCommitted: app.editor.commit("Straighten")
    }

    Flow {
        width: options.width
        spacing: 6

        Pill {
            objectName: "angleToolButton"
            text: "Level"
            enabled: options.panel.on
            on: options.panel.angleTool
            ToolTip.visible: hovered
            ToolTip.delay: Theme.toolTipDelayIcon
            ToolTip.text: "Draw a line along the horizon, or along anything that should be level or upright (A)"
            onClicked: options.panel.angleTool = !options.panel.angleTool
        }

        Pill {
            objectName: "cropRotate"
            text: "Rotate"
            enabled: options.panel.on
            onClicked: app.rotateSelection(90)
        }

        Pill {
            objectName: "cropFlipHorizontal"
            text: "Flip ↔"
            enabled: options.panel.on
            on: options.crop.flipHorizontal === true
            onClicked: app.editor.flip(true)
        }

        Pill {
            objectName: "cropFlipVertical"
            text: "Flip ↕"
            enabled: options.panel.on
            on: options.crop.flipVertical === true
            onClicked: app.editor.flip(false)
        }

        Pill {
            objectName: "cropReset"
            text: "Reset"
            enabled: options.panel.on && options.crop.changed === true
            onClicked: {
                options.panel.cropAspect = 0;
                shape.currentIndex = 0;
                app.editor.resetCrop();
            }
        }
    }

    Group {
        text: "Guide"
    }

    Flow {
        objectName: "cropGuides"
        width: options.width
        spacing: 6

        Repeater {
            model: options.panel.cropGuides

            Pill {
                required property var modelData

                objectName: "cropGuide_" + modelData.id
                text: modelData.label
                on: options.panel.cropGuide === modelData.id
                onClicked: options.panel.cropGuide = modelData.id
            }
        }
    }

    Text {
        objectName: "cropExportSize"
        width: options.width
        visible: (app.editor.outputSize ?? "") !== ""
        text: "Exports at " + app.editor.outputSize
        textFormat: Text.PlainText
        color: Theme.edText
        font.pixelSize: Theme.fontSmall
    }

    Chip {
        objectName: "cropDone"
        text: "Done"
        primary: true
        onClicked: app.editor.tool = "none"
    }
}
