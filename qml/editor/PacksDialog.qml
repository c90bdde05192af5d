import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// The "Online presets" popup: the signed preset packs the maker's server
// lists beside those installed, each to install, update or remove. The pack
// manager does the work and reports every outcome in its status line; this
// only shows it and keeps the buttons off while a run is busy.
CentredPopup {
    id: dialog

    readonly property QtObject packs: app.presetPacks || null
    readonly property bool busy: !!(packs && packs.busy)

    objectName: "packsDialog"
    width: parent ? Math.min(520, parent.width - 40) : 480
    modal: true
    focus: true
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Every opening lists again; while a run is busy the manager ignores it.
    onOpened: {
        if (packs)
            packs.refresh();
    }

    T.Overlay.modal: Rectangle {
        color: Theme.edDim
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: Theme.durationSheetIn
            }

            NumberAnimation {
                property: "scale"
                from: 0.97
                to: 1
                duration: Theme.durationSheetGrow
                easing.type: Easing.OutCubic
            }
        }
    }

    exit: Transition {
        NumberAnimation {
            property: "opacity"
            to: 0
            duration: Theme.durationSheetOut
        }
    }

    background: Rectangle {
        radius: 14
        color: Theme.edPanel
        border.width: 1
        border.color: Theme.edLine
    }

    contentItem: Column {
        spacing: 12

        HoverHandler {
            id: contentHover
        }

        Text {
            text: "Online presets"
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
            color: Theme.edTextBright
        }

        Text {
            objectName: "packsNote"
            width: parent.width
            wrapMode: Text.Wrap
            text: "Extra preset packs from " + app.webHost + ". The 1,100 presets built into Brevolinta work without a connection; a pack you install stays on this computer and works offline too. Packs are signed, and only looks (slider values and curves) are taken from them."
            textFormat: Text.PlainText
            font.pixelSize: Theme.edFont
            color: Theme.edText
        }

        // Each outcome's status takes a line more or less than the last, and
        // the busy mark beside it is taller than a line: the cards below hold
        // their place while the pointer is on them.
        NoticeRoom {
            width: parent.width
            pageHover: contentHover
            blank: Theme.edPanel

            Row {
                width: parent.width
                spacing: 8

                BusyIndicator {
                    objectName: "packsBusy"
                    width: 16
                    height: 16
                    padding: 0
                    visible: dialog.busy
                    running: dialog.busy
                }

                Text {
                    objectName: "packsStatus"
                    width: parent.width - (dialog.busy ? 16 + parent.spacing : 0)
                    wrapMode: Text.Wrap
                    text: dialog.packs ? dialog.packs.status : ""
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.edFont
                    color: Theme.edTextBright
                }
            }
        }

        Repeater {
            model: dialog.packs ? dialog.packs.packs : []

            Rectangle {
                id: card

                required property var modelData
                readonly property string packState: modelData.state

                objectName: "pack_" + modelData.id
                width: parent.width
                height: cardRow.implicitHeight + 20
                radius: 10
                color: Theme.edChip

                RowLayout {
                    id: cardRow

                    x: 10
                    y: 10
                    width: card.width - 20
                    spacing: 12

                    Column {
                        // Takes what the buttons leave, never its texts' width.
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 2

                        Text {
                            objectName: "packName"
                            width: parent.width
                            text: card.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.DemiBold
                            color: Theme.edTextBright
                        }

                        Text {
                            objectName: "packDescription"
                            width: parent.width
                            visible: text !== ""
                            wrapMode: Text.Wrap
                            text: card.modelData.description || ""
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.fontSmall
                            color: Theme.edText
                        }

                        Text {
                            objectName: "packCount"
                            width: parent.width
                            text: card.modelData.count + " presets" + (card.packState === "installed" ? "  ·  installed" : card.packState === "update" ? "  ·  update available" : "")
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.fontSmall
                            color: card.packState === "available" ? Theme.edText : Theme.edAccent
                        }
                    }

                    CButton {
                        objectName: "packInstall_" + card.modelData.id
                        primary: true
                        visible: card.packState !== "installed"
                        enabled: !dialog.busy
                        text: card.packState === "update" ? "Update" : "Install"
                        onClicked: dialog.packs.install(card.modelData.id)
                    }

                    CButton {
                        objectName: "packRemove_" + card.modelData.id
                        visible: card.modelData.installedVersion > 0
                        enabled: !dialog.busy
                        text: "Remove"
                        onClicked: dialog.packs.remove(card.modelData.id)
                    }
                }
            }
        }

        RowLayout {
            width: parent.width
            spacing: 8

            Item {
                Layout.fillWidth: true
            }

            CButton {
                objectName: "packsRefresh"
                enabled: !dialog.busy
                text: "Check again"
                onClicked: dialog.packs.refresh()
            }

            CButton {
                objectName: "packsDone"
                primary: true
                text: "Done"
                onClicked: dialog.close()
            }
        }
    }
}
