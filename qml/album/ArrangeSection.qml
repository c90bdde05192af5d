import QtQuick
import Brevolinta

// The top of the inspector's selection column: what is selected, then the
// commands that arrange the selected layers and their position, size, turn
// and opacity. Every edit goes to all selected layers through the controller.
Column {
    id: root

    // The panel: `has`, `kind`, `locked`, `l` and `set(name, value, label)`.
    required property Item inspector
    readonly property var l: inspector.l
    readonly property int count: app.album.selectionCount

    function value(key: string, fallback: real): real {
        return root.l[key] !== undefined ? Number(root.l[key]) : fallback;
    }

    spacing: 10

    InspectorHeading {
        objectName: "selectionHeading"
        visible: !(root.inspector.locked && root.inspector.kind === "frame")
        text: root.count > 1 ? root.count + " LAYERS" : root.inspector.kind === "text" ? "TEXT" : root.inspector.kind === "shape" ? "SHAPE" : "FRAME"
    }

    Column {
        objectName: "arrangeColumn"
        width: root.width
        spacing: 10
        visible: !root.inspector.locked

        Text {
            text: "Align"
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        Flow {
            width: parent.width
            spacing: 4

            Repeater {
                model: [{ label: "Left", how: "left" }, { label: "Centre", how: "centerH" }, { label: "Right", how: "right" }, { label: "Top", how: "top" }, { label: "Middle", how: "centerV" }, { label: "Bottom", how: "bottom" }]

                InspectorTool {
                    required property var modelData

                    objectName: "align_" + modelData.how
                    text: modelData.label
                    onClicked: app.album.align(modelData.how)
                }
            }
        }

        Text {
            objectName: "alignHint"
            width: parent.width
            wrapMode: Text.WordWrap
            text: root.count > 1 ? "Aligns the layers to each other." : "Aligns the layer to the spread."
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
        }

        Flow {
            width: parent.width
            spacing: 4

            InspectorTool {
                objectName: "spaceHorizontal"
                text: "Space ↔"
                tip: "Equal gaps left to right (three or more layers)"
                enabled: root.count >= 3
                onClicked: app.album.distribute("horizontal")
            }

            InspectorTool {
                objectName: "spaceVertical"
                text: "Space ↕"
                tip: "Equal gaps top to bottom (three or more layers)"
                enabled: root.count >= 3
                onClicked: app.album.distribute("vertical")
            }
        }

        Text {
            text: "Order"
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        Flow {
            width: parent.width
            spacing: 4

            Repeater {
                model: [{ label: "To Front", how: "front", tip: "" }, { label: "Forward", how: "forward", tip: "Ctrl+]" }, { label: "Backward", how: "backward", tip: "Ctrl+[" }, { label: "To Back", how: "back", tip: "" }]

                InspectorTool {
                    required property var modelData

                    objectName: "order_" + modelData.how
                    text: modelData.label
                    tip: modelData.tip
                    onClicked: app.album.order(modelData.how)
                }
            }
        }

        Flow {
            width: parent.width
            spacing: 4

            InspectorTool {
                objectName: "duplicateButton"
                text: "Duplicate"
                iconName: "copy"
                tip: "Ctrl+D"
                onClicked: app.album.duplicateSelection()
            }

            InspectorTool {
                objectName: "deleteButton"
                text: "Delete"
                iconName: "trash"
                danger: true
                onClicked: app.album.deleteSelection()
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.saLine
        }

        InspectorHeading {
            text: "POSITION (MM)"
        }

        Grid {
            columns: 2
            columnSpacing: 14
            rowSpacing: 6

            Repeater {
                model: [{ label: "X", key: "x", step: "Move", min: -100000 }, { label: "Y", key: "y", step: "Move", min: -100000 }, { label: "W", key: "width", step: "Resize", min: 1 }, { label: "H", key: "height", step: "Resize", min: 1 }]

                CNumberField {
                    required property var modelData

                    objectName: "field_" + modelData.key
                    label: modelData.label
                    minimum: modelData.min
                    value: root.value(modelData.key, 0)
                    onEdited: v => root.inspector.set(modelData.key, v, modelData.step)
                }
            }
        }

        CNumberField {
            objectName: "field_rotation"
            label: "Rotation"
            suffix: "°"
            minimum: -360
            maximum: 360
            value: root.value("rotation", 0)
            onEdited: v => root.inspector.set("rotation", v, "Rotate")
        }

        CSlider {
            objectName: "opacitySlider"
            width: parent.width
            label: "Opacity"
            from: 0
            to: 100
            defaultValue: 100
            value: root.value("opacity", 100)
            onMoved: v => app.album.setLayerValue("opacity", v)
            onCommitted: app.album.commit("Opacity")
        }
    }
}
