import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The Detail section: sharpening and noise reduction.
PanelSection {
    id: section

    required property PanelState panel

    objectName: "detailSection"
    title: "Detail"
    open: false
    resetGroups: ["detail"]

    Group {
        text: "Sharpening"
    }

    Basic {
        panel: section.panel
        name: "sharpening"
        title: "Amount"
    }

    Basic {
        panel: section.panel
        name: "sharpenRadius"
        title: "Radius"
        needs: "sharpening"
        step: 0.1
        decimals: 1
    }

    Group {
        text: "Noise reduction"
    }

    Basic {
        panel: section.panel
        name: "noiseLuminance"
        title: "Luminance"
    }

    Basic {
        panel: section.panel
        name: "noiseColor"
        title: "Color"
        needs: "noiseLuminance"
    }
}
