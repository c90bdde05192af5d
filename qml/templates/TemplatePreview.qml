import QtQuick
import Brevolinta

// One layout drawn to scale as a small picture: the sheet, every layer in its
// place with a sample photograph in each photo frame, and the fold of facing
// pages. A pure view: plain rectangles only, since many show at once.
Item {
    id: preview

    // Layers in drawing order; places are fractions of the canvas.
    property var frames: []
    // Canvas width ÷ height.
    property real aspect: 2
    property bool spread: true
    property string background
    // The same key always shows the same photographs.
    property string key

    Rectangle {
        id: sheet

        readonly property real ratio: preview.aspect > 0 ? preview.aspect : 1

        objectName: "sheet"
        width: Math.min(preview.width, preview.height * ratio)
        height: width / ratio
        x: (preview.width - width) / 2
        y: (preview.height - height) / 2
        color: preview.background !== "" ? preview.background : "#ffffff"
        border.width: 1
        border.color: Theme.lineStrong
        clip: true

        Repeater {
            objectName: "layers"
            model: preview.frames

            // Each box sits 0.6 px inside its place, so that the gaps between
            // neighbouring frames stay visible at thumbnail size.
            Rectangle {
                id: box

                required property var modelData
                required property int index
                readonly property string kind: String(modelData.kind)

                objectName: "layer" + index
                x: modelData.x * sheet.width + 0.6
                y: modelData.y * sheet.height + 0.6
                width: Math.max(1, modelData.w * sheet.width - 1.2)
                height: Math.max(1, modelData.h * sheet.height - 1.2)
                rotation: modelData.rotation || 0
                radius: modelData.round === true ? Math.min(width, height) / 2 : 0
                color: kind === "photo" ? "#8c9299" : kind === "shape" ? (modelData.fill || "#c9c2b4") : "transparent"

                SamplePhoto {
                    objectName: "samplePhoto"
                    anchors.fill: parent
                    visible: box.kind === "photo" && width >= 3 && height >= 3
                    key: preview.key
                    slot: box.index
                    radius: box.radius
                    surround: sheet.color
                }

                Rectangle {
                    objectName: "textLine"
                    anchors.centerIn: parent
                    visible: box.kind === "text"
                    width: box.width * 0.7
                    height: Math.max(1, Math.min(3, box.height * 0.3))
                    radius: height / 2
                    color: "#55585c"
                }
            }
        }

        Rectangle {
            objectName: "fold"
            visible: preview.spread
            x: Math.round(sheet.width / 2)
            width: 1
            height: sheet.height
            color: "#40000000"
        }
    }
}
