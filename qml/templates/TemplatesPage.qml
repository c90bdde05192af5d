import QtQuick
import QtQuick.Layouts
import Brevolinta

// The templates workspace: a header saying at which page size the templates
// are shown, and the template browser, whose requests go on to the window.
Item {
    id: page

    signal importRequested
    signal exportRequested(string templateId)
    signal exportMineRequested
    signal applied

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.pad
            spacing: 12

            Text {
                objectName: "pageTitle"
                text: "Templates"
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontTitle
                font.weight: Font.DemiBold
                color: Theme.text
            }

            Text {
                objectName: "pageSubtitle"
                Layout.fillWidth: true
                text: app.hasProject ? "Shown at this album's page size. Applying a template relays the spread open in the Album workspace."
                                     : "Shown at a square reference page. Open a project to use them."
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.fontSmall
                color: Theme.textMuted
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.line
        }

        TemplateBrowser {
            objectName: "templateBrowser"
            Layout.fillWidth: true
            Layout.fillHeight: true
            onImportRequested: page.importRequested()
            onExportRequested: templateId => page.exportRequested(templateId)
            onExportMineRequested: page.exportMineRequested()
            onApplied: page.applied()
        }
    }
}
