import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The Calibration section: the shadow tint and how each primary colour is read.
PanelSection {
    id: section

    required property PanelState panel

    objectName: "calibrationSection"
    title: "Calibration"
    open: false
    resetGroups: ["calibration"]

    Group {
        text: "Shadows"
    }

    Basic {
        panel: section.panel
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
                panel: section.panel
                name: "cal" + parent.modelData.primary + "Hue"
                title: "Hue"
                trackColors: parent.modelData.hue
            }

            Basic {
                panel: section.panel
                name: "cal" + parent.modelData.primary + "Sat"
                title: "Saturation"
                trackColors: parent.modelData.saturation
            }
        }
    }
}
