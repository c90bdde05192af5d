import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// The editor's top bar: the way back to the sidebar, the photograph's name,
// the note of a long task, the view tools and zoom, the way to the album and
// the export controls. It reads the page and the editor and keeps no state.
Rectangle {
    id: bar

    required property Item page
    readonly property var editor: app.editor
    readonly property bool hasPhoto: editor.hasPhoto

    signal exportOptionsRequested

    // The percent button's text: one decimal below 10 %.
    function zoomLabel(percent) {
        if (percent > 0 && percent < 10)
            return percent.toFixed(1) + "%  ▾";
        if (percent >= 10)
            return Math.round(percent) + "%  ▾";
        return "Zoom  ▾";
    }

    height: 46
    color: Theme.edBlack

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 12
        spacing: 6

        BarButton {
            objectName: "navigationToggle"
            visible: !bar.page.navigationShown
            iconName: "sidebar"
            tip: "Show the sidebar and header (Ctrl+Alt+N)"
            onClicked: bar.page.navigationRequested()
        }

        Text {
            objectName: "editorTitle"
            Layout.leftMargin: 8
            Layout.maximumWidth: bar.page.narrow ? 130 : 320
            text: bar.hasPhoto ? bar.editor.fileName : "Photo Editor"
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            color: Theme.edTextBright
        }

        Rectangle {
            objectName: "editedBadge"
            visible: bar.editor.edited && !bar.page.narrow
            implicitWidth: editedText.implicitWidth + 14
            implicitHeight: 18
            radius: 9
            color: "transparent"
            border.width: 1
            border.color: Theme.edText

            Text {
                id: editedText

                anchors.centerIn: parent
                text: "Edited"
                font.pixelSize: Theme.fontSmall
                color: Theme.edText
            }
        }

        Item {
            Layout.fillWidth: true
        }

        Row {
            objectName: "busyNote"
            visible: bar.editor.busy && bar.editor.busyText !== ""
            spacing: 8

            BusyIndicator {
                width: 18
                height: 18
                padding: 0
                anchors.verticalCenter: parent.verticalCenter
                running: parent.visible
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: bar.editor.busyText
                textFormat: Text.PlainText
                font.pixelSize: Theme.edFont
                color: Theme.edTextBright
            }
        }

        Item {
            Layout.fillWidth: true
        }

        Row {
            objectName: "zoomCluster"
            spacing: 2

            BarButton {
                objectName: "handTool"
                enabled: bar.hasPhoto
                iconName: "hand"
                on: bar.page.viewTool === "hand"
                tip: "Hand tool: drag to move the picture (H, or hold Space)"
                onClicked: bar.page.setViewTool("hand")
            }

            BarButton {
                objectName: "zoomTool"
                enabled: bar.hasPhoto
                iconName: "search"
                on: bar.page.viewTool === "zoom"
                tip: "Zoom tool: click to zoom in, Alt+click to zoom out, drag a box to zoom to it (Z)"
                onClicked: bar.page.setViewTool("zoom")
            }

            BarButton {
                objectName: "zoomOut"
                enabled: bar.hasPhoto
                text: "−"
                tip: "Zoom out (Ctrl+−)"
                onClicked: bar.editor.view.requestZoom("out")
            }

            BarButton {
                id: percentButton

                objectName: "zoomPercent"
                enabled: bar.hasPhoto
                width: 74
                text: bar.zoomLabel(bar.editor.view.zoomPercent)
                tip: "Zoom to a size"
                onClicked: zoomMenu.open()

                CMenu {
                    id: zoomMenu

                    objectName: "zoomMenu"
                    minimumWidth: 230

                    CMenuItem {
                        objectName: "zoomFitEntry"
                        text: "Fit on Screen        Ctrl+0"
                        onTriggered: bar.editor.view.requestZoom("fit")
                    }

                    CMenuItem {
                        text: "Fill Screen"
                        onTriggered: bar.editor.view.requestZoom("fill")
                    }

                    CMenuSeparator {
                    }

                    Repeater {
                        model: [100, 200, 300, 400]

                        CMenuItem {
                            required property int modelData

                            text: modelData === 100 ? "100%        Ctrl+1" : modelData + "%"
                            onTriggered: bar.editor.view.requestZoom("percent", modelData)
                        }
                    }

                    CMenuSeparator {
                    }

                    CMenuItem {
                        text: "Zoom In        Ctrl++"
                        onTriggered: bar.editor.view.requestZoom("in")
                    }

                    CMenuItem {
                        text: "Zoom Out        Ctrl+−"
                        onTriggered: bar.editor.view.requestZoom("out")
                    }
                }
            }

            BarButton {
                objectName: "zoomIn"
                enabled: bar.hasPhoto
                text: "+"
                tip: "Zoom in (Ctrl++)"
                onClicked: bar.editor.view.requestZoom("in")
            }

            BarButton {
                objectName: "zoomFit"
                visible: !bar.page.narrow
                enabled: bar.hasPhoto
                text: "Fit"
                on: bar.editor.view.zoom === 1
                tip: "Fit the picture in the window (Ctrl+0)"
                onClicked: bar.editor.view.requestZoom("fit")
            }
        }

        Rectangle {
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            implicitWidth: 1
            implicitHeight: 18
            color: Theme.edLineSoft
        }

        BarButton {
            objectName: "albumButton"
            enabled: bar.hasPhoto
            iconName: "album"
            text: bar.page.width < 1180 ? "" : "Use in Album"
            tip: "Go to the album: this photograph is in it with every edit you have made"
            onClicked: bar.page.albumRequested()
        }

        CComboBox {
            id: formatBox

            objectName: "formatBox"
            // As wide as its longest name, so no window cuts "TIFF 16-bit".
            Layout.preferredWidth: Math.ceil(widestFormat.implicitWidth) + leftPadding + rightPadding
            Layout.preferredHeight: 26
            model: [
                { label: "JPEG", value: "jpg" },
                { label: "PNG", value: "png" },
                { label: "TIFF 8-bit", value: "tif" },
                { label: "TIFF 16-bit", value: "tif16" }
            ]
            selectedValue: bar.page.exportFormat
            onActivated: bar.editor.photoExport.exportFormat = currentValue

            Text {
                id: widestFormat

                visible: false
                text: "TIFF 16-bit"
                textFormat: Text.PlainText
                font: formatBox.font
            }
        }

        BarButton {
            objectName: "exportOptionsButton"
            enabled: bar.hasPhoto
            iconName: "settings"
            tip: "Export options: size, quality, sharpening and file names"
            onClicked: bar.exportOptionsRequested()
        }

        BarButton {
            objectName: "exportButton"
            enabled: bar.hasPhoto && !bar.editor.photoExport.exporting
            primary: true
            iconName: "reveal"
            text: app.photos.selectedCount > 1 ? "Export " + app.photos.selectedCount + "…" : "Export…"
            // None while the export runs: it would lie over the export strip's Cancel.
            tip: bar.editor.photoExport.exporting ? "" : "Write new files at full resolution with the edits applied (Ctrl+E). Originals are never changed."
            onClicked: bar.page.exportRequested(bar.page.exportFormat)
        }
    }
}
