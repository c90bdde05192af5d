import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// The progress of an export that writes one picture after another, with its Cancel.
Rectangle {
    id: band

    // What one picture is called in the text: "slide", "spread".
    property string noun: "slide"
    property int done: 0
    property int total: 0
    // The picture being written, never beyond the total.
    readonly property int current: Math.min(done + 1, total)
    readonly property real fraction: total > 0 ? Math.min(1, done / total) : 0

    signal cancelRequested

    implicitHeight: Theme.bandHeight
    color: Theme.saSurface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.pad
        anchors.rightMargin: Theme.pad
        spacing: 12

        Text {
            objectName: "exportText"
            text: "Exporting " + band.noun + " " + band.current + " of " + band.total
            color: Theme.text
            font.pixelSize: Theme.fontBody
        }

        Rectangle {
            id: track

            objectName: "exportTrack"
            Layout.fillWidth: true
            implicitHeight: 4
            radius: 2
            color: Theme.saLine

            Rectangle {
                objectName: "exportFill"
                width: track.width * band.fraction
                height: track.height
                radius: 2
                color: Theme.accent
            }
        }

        CButton {
            objectName: "cancelExportButton"
            text: "Cancel"
            onClicked: band.cancelRequested()
        }
    }
}
