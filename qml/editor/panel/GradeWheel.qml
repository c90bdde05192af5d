import QtQuick
import Brevolinta

// One zone of colour grading on the develop values "cg" + zone + "Hue", "Sat", "Lum".
GradeZone {
    values: app.editor.values ?? ({})
    on: app.editor.hasPhoto === true
}
