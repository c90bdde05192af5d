import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brevolinta

// The editor's left column: a scrolling column of foldable blocks over a
// fixed footer, and the popup of online preset packs.
Rectangle {
    id: panel

    // A photograph is loaded: the blocks enable their photograph actions by it.
    readonly property bool on: !!app.editor.hasPhoto

    signal copyRequested
    signal exportPresetRequested(string presetId)
    signal importPresetRequested

    color: Theme.edPanel

    Flickable {
        id: scroller

        objectName: "leftScroller"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: leftFooter.top
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column

            objectName: "leftColumn"
            width: scroller.width

            Navigator {
                objectName: "navigatorSection"
                on: panel.on
            }

            // Stand-ins for the Snapshots and History panels.
            Section {
                objectName: "snapshotsSection"
                title: "Snapshots"
                enabled: panel.on
            }

            Section {
                objectName: "historySection"
                title: "History"
            }
        }
    }

    // Stand-in for the Copy and Paste footer.
    Rectangle {
        id: leftFooter

        objectName: "leftFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 44
        color: Theme.edBar

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.edLine
        }

        Row {
            anchors.centerIn: parent
            spacing: 8

            BarButton {
                objectName: "copyButton"
                text: "Copy…"
                enabled: panel.on
                tip: "Choose which settings to copy (Ctrl+Shift+C)"
                onClicked: panel.copyRequested()
            }

            BarButton {
                objectName: "pasteButton"
                text: "Paste"
                enabled: !!app.editor.canPaste
                onClicked: app.editor.pasteSettings()
            }
        }
    }

    // Stand-in for the popup of online preset packs.
    Popup {
        id: packsDialog

        objectName: "packsDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 22
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onAboutToShow: {
            if (app.presetPacks)
                app.presetPacks.refresh();
        }

        background: Rectangle {
            radius: 14
            color: Theme.edPanel
            border.width: 1
            border.color: Theme.edLine
        }

        Column {
            spacing: 14

            Text {
                text: "Online presets"
                font.pixelSize: 15
                color: Theme.edTextBright
            }

            BarButton {
                text: "Done"
                onClicked: packsDialog.close()
            }
        }
    }
}
