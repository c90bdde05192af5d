import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The Effects section: vignette and grain.
PanelSection {
    id: section

    required property PanelState panel

    objectName: "effectsSection"
    title: "Effects"
    open: false
    resetGroups: ["effects"]

    Group {
        text: "Vignette"
    }

    Basic {
        panel: section.panel
        name: "vignette"
        title: "Amount"
    }

    Basic {
        panel: section.panel
        name: "vignetteMidpoint"
        title: "Midpoint"
        needs: "vignette"
    }

    Basic {
        panel: section.panel
        name: "vignetteFeather"
        title: "Feather"
        needs: "vignette"
    }

    Group {
        text: "Grain"
    }

    Basic {
        panel: section.panel
        name: "grain"
        title: "Amount"
    }

    Basic {
        panel: section.panel
        name: "grainSize"
        title: "Size"
        needs: "grain"
    }

    Basic {
        panel: section.panel
        name: "grainRoughness"
        title: "Roughness"
        needs: "grain"
    }
}
