import QtQuick
import QtQuick.Layouts
import Brevolinta

// The strip under the top bar while photographs are written: which one of
// how many, a bar of those done, and a way to stop.
Rectangle {
    id: strip

    readonly property int done: app.editor.photoExport.exportDone
    readonly property int total: app.editor.photoExport.exportTotal

    height: 34
    visible: app.editor.photoExport.exporting
    color: Theme.edPanel

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        Text {
            objectName: "exportCount"
            text: "Exporting " + Math.min(strip.done + 1, strip.total) + " of " + strip.total
            font.pixelSize: Theme.edFont
            color: Theme.edTextBright
        }

        Rectangle {
            id: track

            objectName: "exportTrack"
            Layout.fillWidth: true
            implicitHeight: 4
            radius: 2
            color: Theme.edTrack

            Rectangle {
                objectName: "exportFill"
                height: parent.height
                width: strip.total > 0 ? track.width * strip.done / strip.total : 0
                radius: 2
                color: Theme.edThumb
            }
        }

        BarButton {
            objectName: "exportCancel"
            text: "Cancel"
            onClicked: app.editor.photoExport.cancelExport()
        }
    }
}
