import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// The album workspace's toolbar: navigation, the two tools, free editing's Add
// and Done, how far the album is, the panel toggles and Export. It keeps no
// state of its own: it reads and writes the designer page's.
Rectangle {
    id: bar

    required property Item page
    // The controller works the statistics out afresh at every read, so a page
    // out of view never reads them.
    readonly property string status: page.active ? describe(app.album.stats) : ""

    function describe(stats: var): string {
        const spreads = stats.spreads ?? 0;
        return spreads + (spreads === 1 ? " spread. " : " spreads. ") + (stats.used ?? 0) + "/" + (stats.photos ?? 0) + " images used.";
    }

    implicitHeight: 42
    color: Theme.saToolbar

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 4

        // Focus mode hides the window's chrome; this brings it back.
        SaTool {
            objectName: "navigationButton"
            iconName: "sidebar"
            on: bar.page.navigationShown
            tip: bar.page.navigationShown ? "Hide the sidebar and header" : "Show the sidebar and header"
            onClicked: bar.page.navigationRequested()
        }

        Item {
            Layout.preferredWidth: 10
        }

        SaTool {
            objectName: "arrowTool"
            iconName: "cursor"
            on: !bar.page.handTool
            tip: bar.page.locked ? "Arrow tool: select a frame; drag a photograph onto another frame to swap them" : "Arrow tool: select and edit"
            onClicked: bar.page.handTool = false
        }

        SaTool {
            objectName: "handTool"
            iconName: "hand"
            on: bar.page.handTool
            tip: bar.page.locked ? "Hand tool: drag a photograph to move it inside its frame" : "Hand tool: drag to move the view"
            onClicked: bar.page.handTool = true
        }

        SaButton {
            objectName: "addButton"
            visible: bar.page.freeEdit
            text: "Add"
            onClicked: freeAddMenu.visible ? freeAddMenu.close() : freeAddMenu.open()

            AddLayerMenu {
                id: freeAddMenu

                objectName: "freeAddMenu"
            }
        }

        SaButton {
            objectName: "doneButton"
            visible: bar.page.freeEdit
            text: "Done"
            on: true
            onClicked: {
                bar.page.freeEdit = false;
                app.album.clearSelection();
            }
        }

        Item {
            Layout.fillWidth: true
        }

        Rectangle {
            objectName: "statusPill"
            visible: app.album.hasAlbum
            implicitWidth: pillText.implicitWidth + 40
            implicitHeight: 26
            radius: 5
            color: Theme.saPill

            Text {
                id: pillText

                anchors.centerIn: parent
                text: bar.status
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
            }
        }

        Item {
            Layout.fillWidth: true
        }

        SaTool {
            objectName: "browserToggle"
            iconName: "panelBottom"
            on: bar.page.browserOpen
            tip: bar.page.browserOpen ? "Hide the image browser" : "Show the image browser"
            onClicked: bar.page.browserOpen = !bar.page.browserOpen
        }

        SaTool {
            objectName: "panelToggle"
            iconName: "panelRight"
            on: bar.page.panelOpen
            tip: bar.page.panelOpen ? "Hide the inspector" : "Show the inspector"
            onClicked: bar.page.panelOpen = !bar.page.panelOpen
        }

        AbstractButton {
            id: exportButton

            objectName: "exportButton"
            implicitWidth: 56
            implicitHeight: 26
            hoverEnabled: true
            enabled: app.album.hasAlbum && app.print.exporting !== true
            // None while the print export runs, whose progress it would cover.
            ToolTip.visible: hovered && app.print.exporting !== true
            ToolTip.delay: Theme.toolTipDelayButton
            ToolTip.text: "Export: check the album against your lab's numbers and write every spread at print resolution"
            onClicked: bar.page.openExport(false)

            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: "reveal"
                    size: 16
                    color: Theme.onAccent
                }
            }

            background: Rectangle {
                radius: 4
                opacity: exportButton.enabled ? 1 : 0.5
                color: exportButton.pressed ? Qt.darker(Theme.accent, 1.15) : exportButton.hovered ? Theme.accentHover : Theme.saButton
            }
        }
    }
}
