import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The Color Grading section: the four grade wheels and how the zones blend.
PanelSection {
    id: section

    required property PanelState panel

    objectName: "colorGradingSection"
    title: "Color Grading"
    open: false
    resetGroups: ["colorGrading"]

    Row {
        id: gradeRow

        readonly property real wheelWidth: (width - 12) / 3

        width: parent.width
        spacing: 6

        GradeWheel {
            width: gradeRow.wheelWidth
            zone: "Shadow"
            caption: "Shadows"
        }

        GradeWheel {
            width: gradeRow.wheelWidth
            zone: "Mid"
            caption: "Midtones"
        }

        GradeWheel {
            width: gradeRow.wheelWidth
            zone: "High"
            caption: "Highlights"
        }
    }

    GradeWheel {
        x: (gradeRow.width - width) / 2
        width: gradeRow.wheelWidth
        zone: "Global"
        caption: "Global"
    }

    Group {
    }

    Basic {
        panel: section.panel
        name: "cgBlending"
        title: "Blending"
    }

    Basic {
        panel: section.panel
        name: "cgBalance"
        title: "Balance"
    }
}
