import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// The carousel workspace's toolbar of a free-form canvas: the tools, Add, the
// panel toggles, what to check before export, the view and More. It keeps no
// state of its own: it reads and writes the designer page's and the canvas's.
RowLayout {
    id: bar

    required property Item page
    required property Item canvas
    property int slide: 0
    readonly property int checkCount: page.checks ? page.checks.length : 0

    // An on/off entry: its tick follows `on`, and choosing it writes the flipped state.
    component OnOffItem: CMenuItem {
        id: entry

        property bool on: false

        signal written(bool value)

        checkable: true
        checked: on
        onTriggered: {
            entry.written(entry.checked);
            entry.checked = Qt.binding(() => entry.on);
        }
    }

    spacing: 8

    CIconButton {
        objectName: "arrowTool"
        iconName: "cursor"
        active: !bar.page.handTool
        tip: "Arrow tool: select and edit"
        onClicked: bar.page.handTool = false
    }

    CIconButton {
        objectName: "handTool"
        Layout.leftMargin: 2 - bar.spacing
        iconName: "hand"
        active: bar.page.handTool
        tip: "Hand tool: drag to move the view"
        onClicked: bar.page.handTool = true
    }

    CButton {
        objectName: "addButton"
        text: "Add"
        iconName: "plus"
        tip: "Add a frame, text or a shape to this " + "canvas"
        onClicked: addMenu.visible ? addMenu.close() : addMenu.open()

        AddLayerMenu {
            id: addMenu

            objectName: "addMenu"
        }
    }

    Item {
        Layout.fillWidth: true
    }

    // The panel lists the checks one by one, so the count shows only while it
    // is closed. It stands next to the spring, which takes its room when it
    // goes: a double-click on it does not land on a toggle that moved over.
    CButton {
        objectName: "checkButton"
        visible: bar.checkCount > 0 && !bar.page.panelOpen
        iconName: "warning"
        text: String(bar.checkCount)
        tip: bar.checkCount + " things to check before exporting" + " — click to see them"
        onClicked: bar.page.panelOpen = true
    }

    CIconButton {
        objectName: "browserToggle"
        iconName: "photo"
        active: bar.page.browserOpen
        tip: bar.page.browserOpen ? "Hide the image browser" : "Show the image browser"
        onClicked: bar.page.browserOpen = !bar.page.browserOpen
    }

    CIconButton {
        objectName: "panelToggle"
        iconName: "sidebar"
        active: bar.page.panelOpen
        tip: bar.page.panelOpen ? "Hide the properties panel" : "Show the properties of the selection, the spread and the print check"
        onClicked: bar.page.panelOpen = !bar.page.panelOpen
    }

    CButton {
        objectName: "viewButton"
        text: "View"
        tip: "What to show on the canvas, and zoom"
        onClicked: viewMenu.visible ? viewMenu.close() : viewMenu.open()

        CMenu {
            id: viewMenu

            objectName: "viewMenu"

            OnOffItem {
                text: "Slide Edges"
                on: app.album.showGutter
                onWritten: value => app.album.showGutter = value
            }

            OnOffItem {
                text: "Grid"
                on: app.album.showGrid
                onWritten: value => app.album.showGrid = value
            }

            OnOffItem {
                text: "Rulers"
                on: bar.page.rulersOn
                onWritten: value => bar.page.rulersOn = value
            }

            OnOffItem {
                text: "Snapping"
                on: app.album.snapping
                onWritten: value => app.album.snapping = value
            }

            CMenuSeparator {
            }

            CMenuItem {
                text: "Zoom In"
                onTriggered: bar.canvas.zoomBy(1.25)
            }

            CMenuItem {
                text: "Zoom Out"
                onTriggered: bar.canvas.zoomBy(0.8)
            }

            CMenuItem {
                text: "Fit Everything  (" + Math.round(bar.canvas.scalePercent) + "%)"
                onTriggered: bar.canvas.resetView()
            }

            CMenuItem {
                text: "Fit Selected Slide"
                onTriggered: bar.canvas.showSlide(bar.slide, 1)
            }

            CMenuItem {
                text: "Actual Pixels (100%)"
                onTriggered: bar.canvas.zoomToPercent(100)
            }
        }
    }

    CButton {
        objectName: "moreButton"
        text: "More"
        onClicked: moreMenu.visible ? moreMenu.close() : moreMenu.open()

        CMenu {
            id: moreMenu

            objectName: "moreMenu"

            CMenuItem {
                text: "Fill Empty Frames"
                enabled: app.photos.selectedCount > 0
                onTriggered: bar.page.fillFrames()
            }
        }
    }
}
