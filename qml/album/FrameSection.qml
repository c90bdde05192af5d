import QtQuick
import Brevolinta

// A selected frame's photograph. In free editing: its name, its print
// resolution and sliders that place it in the frame. In a layout-driven album
// the frame stays put, so this stands in for the arrangement controls: the
// crop editor, the design sliders and the photograph's facts.
Column {
    id: root

    // The panel: `kind`, `locked`, `l`, `set(name, value, label)` and
    // `editPhotoRequested(assetId)`.
    required property Item inspector
    readonly property var l: inspector.l
    readonly property bool frame: inspector.kind === "frame"
    readonly property bool hasPhoto: l.hasPhoto === true
    readonly property bool hasDpi: l.dpi !== undefined
    readonly property string missingText: "The file is missing; this frame will print empty until it is found."
    // The export check's words for a file that is there but cannot be read.
    readonly property string unreadableText: "The file cannot be read; its frame will print empty."

    function value(key: string, fallback: real): real {
        return root.l[key] !== undefined ? Number(root.l[key]) : fallback;
    }

    function dpiText(): string {
        const l = root.l;
        const words = l.dpiQuality === "good" ? "good" : l.dpiQuality === "fair" ? "acceptable, slightly soft up close"
            : "low: the photograph is enlarged to " + l.enlargement + "% of what the album's resolution asks for";
        return "Prints at " + l.dpi + " dpi — " + words;
    }

    // The frame's size in centimetres, as the facts show it.
    function frameSize(): string {
        return (root.value("width", 0) / 10).toFixed(2) + " × " + (root.value("height", 0) / 10).toFixed(2) + " cm";
    }

    spacing: 10

    Column {
        objectName: "photographSection"
        width: root.width
        spacing: 8
        visible: root.frame && !root.inspector.locked

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.saLine
        }

        InspectorHeading {
            text: "PHOTOGRAPH"
        }

        Text {
            objectName: "photographLine"
            width: parent.width
            wrapMode: Text.WrapAnywhere
            textFormat: Text.PlainText
            text: root.hasPhoto ? (root.l.fileName !== undefined ? root.l.fileName : "Photograph")
                                : "Empty frame. Drag a photograph onto it, or select the frame and double-click a photograph below."
            color: root.hasPhoto ? Theme.text : Theme.textMuted
            font.pixelSize: Theme.fontBody
        }

        Text {
            objectName: "missingLine"
            width: parent.width
            visible: root.l.missing === true
            wrapMode: Text.WordWrap
            text: root.missingText
            color: Theme.danger
            font.pixelSize: Theme.fontSmall
        }

        Text {
            objectName: "unreadableLine"
            width: parent.width
            visible: root.l.unreadable === true
            wrapMode: Text.WordWrap
            text: root.unreadableText
            color: Theme.danger
            font.pixelSize: Theme.fontSmall
        }

        Rectangle {
            objectName: "dpiBox"
            width: parent.width
            height: dpiLine.height + 12
            visible: root.hasDpi
            radius: Theme.radius
            color: "transparent"
            border.width: 1
            border.color: root.l.dpiQuality === "good" ? Theme.success : root.l.dpiQuality === "fair" ? Theme.warning : Theme.danger

            Text {
                id: dpiLine

                objectName: "dpiText"
                x: 8
                y: 6
                width: parent.width - 16
                wrapMode: Text.WordWrap
                text: root.hasDpi ? root.dpiText() : ""
                color: Theme.text
                font.pixelSize: Theme.fontSmall
            }
        }

        Repeater {
            model: [{ label: "Zoom", key: "imageScale", from: 1, to: 4, base: 1, step: "Zoom Photograph" }, { label: "Slide ↔", key: "imageOffsetX", from: -1, to: 1, base: 0, step: "Reposition Photograph" }, { label: "Slide ↕", key: "imageOffsetY", from: -1, to: 1, base: 0, step: "Reposition Photograph" }]

            CSlider {
                required property var modelData

                objectName: "slider_" + modelData.key
                width: root.width
                visible: root.hasPhoto
                label: modelData.label
                from: modelData.from
                to: modelData.to
                step: 0.01
                decimals: 2
                defaultValue: modelData.base
                value: root.value(modelData.key, modelData.base)
                onMoved: v => app.album.setLayerValue(modelData.key, v)
                onCommitted: app.album.commit(modelData.step)
            }
        }

        InspectorTool {
            objectName: "removePhotoButton"
            visible: root.hasPhoto
            text: "Remove Photograph"
            tip: "Empties the frame; the photograph stays in the project"
            onClicked: app.album.clearPhoto()
        }
    }

    Column {
        objectName: "designView"
        width: root.width
        spacing: 10
        visible: root.frame && root.inspector.locked

        Text {
            objectName: "frameTitle"
            width: parent.width
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            textFormat: Text.PlainText
            text: root.hasPhoto && root.l.fileName !== undefined ? root.l.fileName : "Empty frame"
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }

        InspectorBand {
            text: "Design"
        }

        CropEditor {
            objectName: "cropEditor"
            width: parent.width
            height: Math.min(300, 1.1 * width)
            visible: root.hasPhoto
            l: root.l
            onOffsetRequested: (name, value) => app.album.setLayerValue(name, value)
            onCommitted: app.album.commit("Reposition Photograph")
            onScaleRequested: value => app.album.setLayerValue("imageScale", value)
            onScaleCommitted: app.album.commit("Scale Photograph")
        }

        Text {
            objectName: "dropHint"
            width: parent.width
            visible: root.inspector.has && !root.hasPhoto
            wrapMode: Text.WordWrap
            text: "Drag a photograph from the browser onto this frame."
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        Column {
            width: parent.width
            spacing: 4
            visible: root.hasPhoto

            Repeater {
                // `toSlider` turns the stored value into the slider's, `fromSlider` back.
                model: [
                    { label: "Scale", key: "imageScale", suffix: "%", from: 100, to: 400, base: 100, step: "Scale Photograph", unit: 100, fallback: 1 },
                    { label: "Angle", key: "imageAngle", suffix: "°", from: -45, to: 45, base: 0, step: "Turn Photograph", unit: 1, fallback: 0 },
                    { label: "Opacity", key: "opacity", suffix: "%", from: 0, to: 100, base: 100, step: "Opacity", unit: 1, fallback: 100 },
                    { label: "Border", key: "borderWidth", suffix: " pt", from: 0, to: 30, base: 0, step: "Border", unit: 72 / 25.4, fallback: 0 }
                ]

                CSlider {
                    required property var modelData

                    objectName: "design_" + modelData.key
                    width: root.width
                    label: modelData.label
                    suffix: modelData.suffix
                    signed: false
                    from: modelData.from
                    to: modelData.to
                    defaultValue: modelData.base
                    value: Math.round(root.value(modelData.key, modelData.fallback) * modelData.unit)
                    onMoved: v => app.album.setLayerValue(modelData.key, v / modelData.unit)
                    onCommitted: app.album.commit(modelData.step)
                }
            }

            CColorField {
                objectName: "designBorderColor"
                width: parent.width
                visible: root.value("borderWidth", 0) > 0
                value: root.l.borderColor !== undefined ? root.l.borderColor : "#ffffff"
                onChosen: c => root.inspector.set("borderColor", c, "Border Colour")
            }

            Text {
                width: parent.width
                visible: root.l.missing === true
                wrapMode: Text.WordWrap
                text: root.missingText
                color: Theme.danger
                font.pixelSize: Theme.fontSmall
            }

            Text {
                objectName: "designUnreadableLine"
                width: parent.width
                visible: root.l.unreadable === true
                wrapMode: Text.WordWrap
                text: root.unreadableText
                color: Theme.danger
                font.pixelSize: Theme.fontSmall
            }

            Flow {
                width: parent.width
                spacing: 6

                InspectorTool {
                    objectName: "editPhotoButton"
                    text: "Edit Photo…"
                    iconName: "sliders"
                    tip: "Open this photograph in the Photo Editor: remove objects, mask, adjust. The album follows every edit."
                    onClicked: root.inspector.editPhotoRequested(root.l.assetId)
                }

                InspectorTool {
                    text: "Remove Photograph"
                    tip: "Empties the frame; the photograph stays in the project"
                    onClicked: app.album.clearPhoto()
                }
            }
        }

        InspectorBand {
            visible: root.hasPhoto
            text: "Image Information"
        }

        Column {
            objectName: "imageFacts"
            width: parent.width
            spacing: 5
            visible: root.hasPhoto

            Repeater {
                model: [
                    { label: "Frame W × H", shown: true, value: root.frameSize() },
                    { label: "Effective PPI", shown: root.hasDpi, value: root.l.dpi + "  ·  " + root.l.dpiQuality },
                    { label: "Dimensions (W × H)", shown: root.l.pixelWidth !== undefined, value: root.l.pixelWidth + " × " + root.l.pixelHeight + " px" },
                    { label: "Format", shown: root.l.format !== undefined, value: String(root.l.format) },
                    { label: "Camera", shown: !!root.l.camera, value: String(root.l.camera) },
                    { label: "Exposure", shown: !!root.l.exposure, value: String(root.l.exposure) },
                    { label: "Taken", shown: root.l.capturedAt !== undefined, value: String(root.l.capturedAt) }
                ]

                InspectorInfoRow {
                    required property var modelData

                    objectName: "imageFact_" + modelData.label
                    visible: modelData.shown
                    label: modelData.label
                    value: modelData.value
                }
            }
        }
    }
}
