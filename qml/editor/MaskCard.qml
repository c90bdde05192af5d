import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// One mask of the photograph: its title row, and on the active mask what it
// is made of and its settings. It reads its mask by position, so a new list
// from the controller re-reads it without rebuilding the card.
Rectangle {
    id: card

    required property int index
    property PanelState panel
    readonly property var md: panel.maskList[index] ?? {
        index: index,
        invert: false,
        adjust: ({}),
        parts: [],
        amount: 1,
        kind: "",
        name: "",
        editKind: "",
        target: ""
    }
    readonly property bool current: app.editor.masking.activeMask === md.index
    // The cards' hover handler: a folded card's room holds while the pointer
    // is over the cards below.
    property HoverHandler pageHover: null
    readonly property var parts: md.parts ?? []

    objectName: "maskCard_" + index
    width: parent ? parent.width : 0
    height: inner.implicitHeight + 16
    radius: 12
    border.width: 1
    border.color: current ? Theme.edLineSoft : Theme.edLine
    color: current ? Theme.edChip : "transparent"

    Behavior on color {
        ColorAnimation {
            duration: Theme.durationShort
        }
    }

    Column {
        id: inner

        x: 10
        y: 8
        width: card.width - 20
        spacing: 8

        Item {
            objectName: "maskTitle"
            width: parent.width
            height: 26

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onContainsMouseChanged: app.editor.masking.peekMask(containsMouse && card.current)
                onClicked: app.editor.masking.activeMask = card.md.index
            }

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: card.md.kind === "raster" ? "person" : "maskTool"
                size: 15
                color: card.current ? Theme.edAccent : Theme.edText
            }

            Text {
                objectName: "maskName"
                x: 24
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24 - (card.current ? 108 : 28)
                text: card.md.name + (card.md.invert ? "  · inverted" : "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.edFont
                font.weight: Font.Medium
                color: Theme.edTextBright
            }

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter

                CIconButton {
                    objectName: "maskOverlayButton"
                    width: 26
                    height: 26
                    visible: card.current
                    iconName: "sun"
                    iconColor: Theme.edText
                    active: app.editor.masking.overlayVisible === true
                    activeColor: Theme.edAccent
                    tip: app.editor.masking.tintHidden ? "The tint steps aside while you adjust. Click to show it (O)"
                       : app.editor.masking.showMask ? "Hide the red tint (O)" : "Show the mask as a red tint (O)"
                    onClicked: app.editor.masking.toggleMaskOverlay()
                }

                CIconButton {
                    objectName: "maskInvertButton"
                    width: 26
                    height: 26
                    visible: card.current
                    iconName: "rotateRight"
                    iconColor: Theme.edText
                    tip: "Invert: adjust everything else"
                    onClicked: app.editor.masking.invertMask(card.md.index)
                }

                CIconButton {
                    objectName: "maskDeleteButton"
                    width: 26
                    height: 26
                    iconName: "trash"
                    iconColor: Theme.edText
                    tip: "Delete this mask"
                    onClicked: app.editor.masking.removeMask(card.md.index)
                }
            }
        }

        // Only the active mask's card builds its content. Another mask made
        // active folds it, but its room holds while the pointer is over it or
        // the cards below, so that the title just clicked stays under the
        // pointer (a double-click would land on the card after it).
        NoticeRoom {
            width: parent.width
            growsAtOnce: true
            // The card's own colour, or the panel's where a folded card draws none.
            blank: card.current ? Theme.edChip : Theme.edPanel
            pageHover: card.pageHover

            Loader {
                objectName: "maskContentLoader"
                width: parent.width
                active: card.current
                visible: active
                sourceComponent: content
            }
        }
    }

    Component {
        id: content

        Column {
            objectName: "maskContent"
            spacing: 8

            MaskPeople {
                visible: card.md.people !== undefined && card.md.people !== null
                md: card.md
            }

            Flow {
                objectName: "maskParts"
                width: parent.width
                spacing: 4

                Rectangle {
                    visible: card.parts.length > 0
                    width: baseText.implicitWidth + 16
                    height: 22
                    radius: 11
                    color: Theme.edBar

                    Text {
                        id: baseText

                        objectName: "maskBaseChip"
                        anchors.centerIn: parent
                        // "Brush 2" reads "Brush"; a name without a number stays whole.
                        text: (card.md.name ?? "").replace(/\s+\d+$/, "")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.fontSmall
                        color: Theme.edText
                    }
                }

                Repeater {
                    model: card.parts.length

                    Rectangle {
                        id: tag

                        required property int index
                        readonly property var part: card.parts[index] ?? { name: "", op: "add" }

                        objectName: "maskPart_" + index
                        width: tagRow.implicitWidth + 14
                        height: 22
                        radius: 11
                        color: part.op === "subtract" ? "#4a2a2d" : "#2a3b52"

                        Row {
                            id: tagRow

                            anchors.centerIn: parent
                            spacing: 4

                            Text {
                                objectName: "maskPartName"
                                anchors.verticalCenter: parent.verticalCenter
                                text: (tag.part.op === "subtract" ? "− " : "+ ") + (tag.part.name || "Area")
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.fontSmall
                                color: Theme.edTextBright
                            }

                            Text {
                                objectName: "maskPartRemove"
                                anchors.verticalCenter: parent.verticalCenter
                                text: "✕"
                                font.pixelSize: 10
                                color: Theme.edText

                                MouseArea {
                                    anchors.fill: parent
                                    anchors.margins: -3
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: app.editor.masking.removeMaskPart(card.md.index, tag.index)
                                }
                            }
                        }
                    }
                }
            }

            Row {
                spacing: 6

                Chip {
                    objectName: "maskAdd"
                    text: "+ Add"
                    menuArrow: true
                    onClicked: {
                        addMenu.op = "add";
                        addMenu.open();
                    }

                    PartMenu {
                        id: addMenu

                        objectName: "maskAddMenu"
                        panel: card.panel
                    }
                }

                Chip {
                    objectName: "maskSubtract"
                    text: "− Subtract"
                    menuArrow: true
                    onClicked: {
                        subtractMenu.op = "subtract";
                        subtractMenu.open();
                    }

                    PartMenu {
                        id: subtractMenu

                        objectName: "maskSubtractMenu"
                        panel: card.panel
                    }
                }
            }

            MaskSettings {
                width: parent.width
                panel: card.panel
                md: card.md
            }
        }
    }
}
