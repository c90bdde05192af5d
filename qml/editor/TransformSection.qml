import QtQuick
import Brevolinta

// The Transform section: vertical and horizontal perspective and scale.
PanelSection {
    id: section

    required property PanelState panel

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
            enabled: section.panel.on && app.editor.crop?.transformed === true
            onClicked: app.editor.resetTransform()
        }
    }
}
