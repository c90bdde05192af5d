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
        from: 0
        to: 150
    }

    Basic {
        panel: section.panel
        name: "sharpenRadius"
        title: "Radius"
        needs: "sharpening"
        from: 0.5
        to: 3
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
        from: 0
    }

    Basic {
        panel: section.panel
        name: "noiseColor"
        title: "Color"
        needs: "noiseLuminance"
        from: 0
    }
}
