import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The Tone Curve section: the point curves of the RGB, red, green and blue
// channels, the targeted curve, and the four region rows.
PanelSection {
    id: section

    required property PanelState panel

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
            font.pixelSize: Theme.fontSmall
        }

        Pill {
            id: curveReset

            readonly property var points: curveEditor.points

            objectName: "curveReset"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Reset"
            enabled: section.panel.on && (points.length !== 2 || points[0][1] !== 0 || points[1][1] !== 1)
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
            on: section.panel.tat === "curve"
            enabled: section.panel.on
            ToolTip.visible: hovered
            ToolTip.delay: Theme.toolTipDelayIcon
            ToolTip.text: "Drag up or down on the picture: the curve bends where that part of the picture sits on it"
            onClicked: section.panel.toggleTat("curve")
        }
    }

    Group {
        text: "Region"
    }

    Basic {
        panel: section.panel
        name: "paraHighlights"
        title: "Highlights"
    }

    Basic {
        panel: section.panel
        name: "paraLights"
        title: "Lights"
    }

    Basic {
        panel: section.panel
        name: "paraDarks"
        title: "Darks"
    }

    Basic {
        panel: section.panel
        name: "paraShadows"
        title: "Shadows"
    }
}
