import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The Lens Corrections section: distortion, defringing and colour fringes.
PanelSection {
    id: section

    required property PanelState panel

    objectName: "lensSection"
    title: "Lens Corrections"
    open: false
    resetGroups: ["lensCorrections"]

    Group {
        text: "Distortion"
    }

    Slide {
        name: "distortion"
        title: "Distortion"
        commitLabel: "Lens Corrections"
        trackColors: ["#6a7380", "#9fb3cc"]
    }

    Group {
        text: "Defringe"
    }

    Basic {
        panel: section.panel
        name: "defringePurple"
        title: "Purple Amount"
        signed: false
        trackColors: ["#6a7380", "#9a5fd0"]
    }

    Basic {
        panel: section.panel
        name: "defringeGreen"
        title: "Green Amount"
        signed: false
        trackColors: ["#6a7380", "#5aad6a"]
    }

    Group {
        text: "Color fringes"
    }

    Slide {
        name: "caRed"
        title: "Red / Cyan"
        commitLabel: "Lens Corrections"
        trackColors: ["#3ab5b5", "#d8574f"]
    }

    Slide {
        name: "caBlue"
        title: "Blue / Yellow"
        commitLabel: "Lens Corrections"
        trackColors: ["#dfc13a", "#4c7fe0"]
    }
}
