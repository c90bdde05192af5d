import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The lower half of the open mask card: the settings of the part being
// edited, how the mask shows on the picture, its strength and its local
// adjustments. Brush settings are the panel's and reach the next strokes;
// everything else previews on each move and stores one step on release.
Column {
    id: settings

    property PanelState panel
    property var md: ({})
    readonly property var target: md.target ? md.target : ({})
    readonly property string editKind: md.editKind ?? ""
    readonly property var localRows: [
        { name: "exposure", title: "Exposure", from: -5, to: 5, step: 0.05, decimals: 2 },
        { name: "contrast", title: "Contrast", from: -100, to: 100, step: 1, decimals: 0 },
        { name: "highlights", title: "Highlights", from: -100, to: 100, step: 1, decimals: 0 },
        { name: "shadows", title: "Shadows", from: -100, to: 100, step: 1, decimals: 0 },
        { name: "temperature", title: "Temperature", from: -100, to: 100, step: 1, decimals: 0 },
        { name: "saturation", title: "Saturation", from: -100, to: 100, step: 1, decimals: 0 }
    ]
    readonly property var moreRows: [
        { name: "tint", title: "Tint", from: -100, to: 100, step: 1, decimals: 0 },
        { name: "texture", title: "Texture", from: -100, to: 100, step: 1, decimals: 0 },
        { name: "clarity", title: "Clarity", from: -100, to: 100, step: 1, decimals: 0 },
        { name: "dehaze", title: "Dehaze", from: -100, to: 100, step: 1, decimals: 0 },
        { name: "sharpening", title: "Sharpness", from: 0, to: 150, step: 1, decimals: 0 },
        { name: "noiseLuminance", title: "Noise", from: 0, to: 100, step: 1, decimals: 0 }
    ]

    // An unsigned whole-number row of the card; values are shown rounded.
    component CardRow: CSlider {
        width: parent ? parent.width : 0
        editorRow: true
        accent: Theme.edAccent
        signed: false
        from: 0
        to: 100
        step: 1
    }

    // A brush setting of the panel, shown in hundredths.
    component BrushRow: CardRow {
        property string key
        property real scale: 100

        value: Math.round(settings.panel[key] * scale)
        onMoved: next => settings.panel[key] = next / scale
    }

    // A setting of the part being edited, stored in hundredths.
    component TargetRow: CardRow {
        property string key
        property string commitLabel

        value: Math.round((settings.target[key] ?? defaultValue / 100) * 100)
        onMoved: next => app.editor.masking.setMaskTarget(settings.md.index, key, next / 100)
        onCommitted: app.editor.commit(commitLabel)
    }

    // A local adjustment of the mask; a name missing from the mask reads 0.
    component LocalRow: CardRow {
        required property var modelData

        objectName: "local_" + modelData.name
        label: modelData.title
        signed: true
        from: modelData.from
        to: modelData.to
        step: modelData.step
        decimals: modelData.decimals
        value: (settings.md.adjust ?? {})[modelData.name] ?? 0
        onMoved: next => app.editor.masking.setMaskAdjust(app.editor.masking.activeMask, modelData.name, next)
        onCommitted: app.editor.commit("Adjust Mask")
    }

    width: parent ? parent.width : 0
    spacing: 8

    Column {
        objectName: "brushControls"
        width: settings.width
        spacing: 4
        visible: settings.editKind === "brush"

        CSegmented {
            objectName: "brushErase"
            options: [{ label: "Paint", value: false }, { label: "Erase", value: true }]
            value: settings.panel.maskErase
            accent: Theme.edActive
            textOnAccent: Theme.edTextBright
            trackColor: Theme.edBar
            onChosen: next => settings.panel.maskErase = next
        }

        BrushRow {
            label: "Size"
            key: "brushSize"
            scale: 500
            from: 2
            defaultValue: 25
        }

        BrushRow {
            label: "Feather"
            key: "brushFeather"
            defaultValue: 50
        }

        BrushRow {
            label: "Flow"
            key: "brushFlow"
            from: 2
            defaultValue: 100
        }

        BrushRow {
            label: "Density"
            key: "brushDensity"
            from: 2
            defaultValue: 100
        }

        BrushRow {
            label: "Smoothing"
            key: "brushSmooth"
            defaultValue: 20
        }

        Chip {
            objectName: "autoMaskChip"
            text: "Auto Mask"
            on: settings.panel.brushAuto
            iconName: settings.panel.brushAuto ? "check" : ""
            ToolTip.visible: hovered
            ToolTip.delay: Theme.toolTipDelayIcon
            ToolTip.text: "Stay on the area whose color is like the color where the stroke starts"
            onClicked: settings.panel.brushAuto = !settings.panel.brushAuto
        }
    }

    Column {
        objectName: "lumaControls"
        width: settings.width
        spacing: 4
        visible: settings.editKind === "luma"

        TargetRow {
            objectName: "lumaFrom"
            label: "From"
            key: "lumaLow"
            commitLabel: "Luminance Range"
        }

        TargetRow {
            objectName: "lumaTo"
            label: "To"
            key: "lumaHigh"
            defaultValue: 100
            commitLabel: "Luminance Range"
        }

        TargetRow {
            label: "Smoothness"
            key: "lumaSmooth"
            defaultValue: 20
            commitLabel: "Luminance Range"
        }
    }

    Column {
        objectName: "colorControls"
        width: settings.width
        spacing: 4
        visible: settings.editKind === "color"

        Item {
            width: settings.width
            height: pickRow.implicitHeight

            Row {
                id: pickRow

                spacing: 8

                Rectangle {
                    objectName: "colorSwatch"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    radius: 13
                    color: settings.target.sample ?? "transparent"
                    border.width: 1
                    border.color: Theme.edLineSoft
                }

                Chip {
                    objectName: "pickColorChip"
                    text: "Pick color"
                    iconName: "dropper"
                    onClicked: {
                        settings.panel.pickKind = "color";
                        settings.panel.maskPicking = true;
                    }
                }
            }
        }

        TargetRow {
            label: "Range"
            key: "colorRange"
            from: 2
            defaultValue: 30
            commitLabel: "Color Range"
        }
    }

    Column {
        objectName: "edgeControls"
        width: settings.width
        spacing: 4
        visible: ["raster", "luma", "color"].indexOf(settings.editKind) >= 0

        TargetRow {
            label: "Feather"
            key: "soften"
            commitLabel: "Mask Feather"
        }

        TargetRow {
            label: "Edge"
            key: "edge"
            signed: true
            from: -100
            commitLabel: "Mask Edge"
        }
    }

    Column {
        objectName: "overlayControls"
        spacing: 4

        Group {
            width: overlayChoice.width
            text: "Overlay"
        }

        CSegmented {
            id: overlayChoice

            objectName: "overlayMode"
            options: [{ label: "Color", value: "color" }, { label: "On black", value: "onBlack" }, { label: "On white", value: "onWhite" }]
            value: app.editor.masking.overlayMode ?? "color"
            accent: Theme.edActive
            textOnAccent: Theme.edTextBright
            trackColor: Theme.edBar
            labelPadding: 18
            fontSize: 11
            onChosen: next => app.editor.masking.overlayMode = next
        }

        Pill {
            objectName: "autoHideTint"
            text: "Auto Show Overlay"
            on: app.editor.masking.autoHideTint === true
            ToolTip.visible: hovered
            ToolTip.delay: Theme.toolTipDelayIcon
            ToolTip.text: on ? "On: the tint hides while you move an adjustment slider and comes back when you change or choose the mask"
                             : "Off: the tint stays on the picture the whole time the mask tool is open"
            onClicked: app.editor.masking.autoHideTint = !app.editor.masking.autoHideTint
        }
    }

    Rectangle {
        width: settings.width
        height: 1
        color: Theme.edLineSoft
    }

    CardRow {
        objectName: "maskAmount"
        label: "Amount"
        defaultValue: 100
        value: Math.round((settings.md.amount ?? 1) * 100)
        onMoved: next => app.editor.masking.setMaskAmount(settings.md.index, next / 100)
        onCommitted: app.editor.commit("Mask Amount")
    }

    Repeater {
        model: settings.localRows

        LocalRow {
        }
    }

    Pill {
        objectName: "moreMaskSliders"
        text: settings.panel.moreMaskSliders ? "Fewer adjustments" : "More adjustments"
        onClicked: settings.panel.moreMaskSliders = !settings.panel.moreMaskSliders
    }

    // Made when shown and dropped when hidden; the values stay in the mask.
    Repeater {
        model: settings.panel.moreMaskSliders ? settings.moreRows : []

        LocalRow {
        }
    }
}
