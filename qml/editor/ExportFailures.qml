import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The last photo export that failed on some photographs: its counts and each
// failed photograph with the reason, held until the photographer dismisses
// them; a transient message alone would be gone in seconds.
Rectangle {
    id: report

    readonly property QtObject photoExport: app.editor?.photoExport ?? null
    readonly property string summary: photoExport?.exportReport ?? ""
    readonly property var failures: photoExport?.exportFailures ?? []
    readonly property real lineHeight: 20

    visible: summary !== ""
    implicitHeight: column.height
    color: Theme.panel

    Column {
        id: column

        width: report.width

        NoticeBar {
            objectName: "exportReportBar"
            width: column.width
            warning: true
            text: report.summary

            CButton {
                objectName: "exportReportDismiss"
                text: "Dismiss"
                onClicked: report.photoExport.dismissExportReport()
            }
        }

        ListView {
            objectName: "exportFailureList"
            width: column.width
            // A few lines in view; a longer list scrolls.
            height: Math.min(contentHeight, report.lineHeight * 5) + (count > 0 ? 8 : 0)
            topMargin: 4
            bottomMargin: 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: report.failures

            ScrollBar.vertical: ScrollBar {
            }

            delegate: Text {
                required property string modelData

                x: Theme.padLarge
                width: ListView.view.width - 2 * Theme.padLarge
                topPadding: 2
                bottomPadding: 2
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontSmall
                color: Theme.text
            }
        }

        Rectangle {
            width: column.width
            height: 1
            color: Theme.line
        }
    }
}
