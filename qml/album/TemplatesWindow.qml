import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// The template library over the designer, so that a layout can be applied to
// the spread in view. It opens on the templates that fit the spread and
// closes once one is applied; files are left to the window through the page.
Popup {
    id: window

    signal importRequested
    signal exportRequested(string templateId)
    signal exportMineRequested

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(1180, parent.width - 60) : 1180
    height: parent ? Math.min(720, parent.height - 60) : 720
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onAboutToShow: app.templates.matchSpread()

    T.Overlay.modal: Rectangle {
        color: Theme.dim
    }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.saSurface
        border.width: 1
        border.color: Theme.saLineStrong
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.pad

            Text {
                Layout.fillWidth: true
                text: "Templates"
                color: Theme.text
                font.pixelSize: Theme.fontHeading
                font.weight: Font.DemiBold
            }

            CButton {
                objectName: "templatesCloseButton"
                text: "Close"
                onClicked: window.close()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.saLine
        }

        TemplateBrowser {
            objectName: "templatesWindowBrowser"
            Layout.fillWidth: true
            Layout.fillHeight: true
            onApplied: window.close()
            onImportRequested: window.importRequested()
            onExportRequested: templateId => window.exportRequested(templateId)
            onExportMineRequested: window.exportMineRequested()
        }
    }
}
