import QtQuick
import Brevolinta

// A selected shape's kind and fill, then the corners and border that shapes
// and the frames of free editing share (a layout-driven album's frame sets its
// border with its design slider instead).
Column {
    id: root

    // The panel: `kind`, `locked`, `l` and `set(name, value, label)`.
    required property Item inspector
    readonly property var l: inspector.l
    readonly property bool shape: inspector.kind === "shape"
    readonly property real border: l.borderWidth !== undefined ? Number(l.borderWidth) : 0

    spacing: 10

    Column {
        objectName: "shapeSection"
        width: root.width
        spacing: 8
        visible: root.shape

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.saLine
        }

        InspectorHeading {
            text: "SHAPE"
        }

        CSegmented {
            objectName: "shapeChoice"
            options: [{ label: "Rectangle", value: "rect" }, { label: "Ellipse", value: "ellipse" }]
            value: root.shape && root.l.shape !== undefined ? root.l.shape : "rect"
            onChosen: v => root.inspector.set("shape", v, "Shape")
        }

        Text {
            text: "Fill"
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        CColorField {
            objectName: "fillColor"
            width: parent.width
            value: root.shape && root.l.fillColor !== undefined ? root.l.fillColor : "#d8d4cc"
            onChosen: c => root.inspector.set("fillColor", c, "Fill Colour")
        }
    }

    Column {
        objectName: "cornersSection"
        width: root.width
        spacing: 8
        visible: root.shape || (root.inspector.kind === "frame" && !root.inspector.locked)

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.saLine
        }

        InspectorHeading {
            text: "CORNERS AND BORDER"
        }

        Row {
            spacing: 14

            CNumberField {
                objectName: "radiusField"
                label: "Radius"
                suffix: "mm"
                minimum: 0
                value: root.l.cornerRadius !== undefined ? root.l.cornerRadius : 0
                onEdited: v => root.inspector.set("cornerRadius", v, "Corner Radius")
            }

            CNumberField {
                objectName: "borderField"
                label: "Border"
                suffix: "mm"
                minimum: 0
                value: root.border
                onEdited: v => root.inspector.set("borderWidth", v, "Border")
            }
        }

        CColorField {
            objectName: "borderColor"
            width: parent.width
            visible: root.border > 0
            value: root.l.borderColor !== undefined ? root.l.borderColor : "#ffffff"
            onChosen: c => root.inspector.set("borderColor", c, "Border Colour")
        }
    }
}
