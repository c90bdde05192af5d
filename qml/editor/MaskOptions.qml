import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The body of the masking tool's section: the ways to start a mask, the pick
// banner, the people found, one card per mask and the closing chips. Every
// mask lives in the controller, which makes and records each new one.
Column {
    id: options

    required property PanelState panel
    readonly property string busyText: app.editor.busyText ?? ""
    readonly property bool subjectReady: app.editor.subjectAvailable === true && busyText === ""
    readonly property string peopleState: app.editor.peopleState ?? "idle"
    readonly property var people: app.editor.people ?? []

    // The pick is armed only for a mask the controller made: after a refusal
    // the next click would re-colour the active mask's old range.
    function startColorRange() {
        if (app.editor.masking.addMask("color") < 0)
            return;
        panel.pickKind = "color";
        panel.maskPicking = true;
    }

    width: parent ? parent.width : 0
    spacing: 4

    HoverHandler {
        id: optionsHover
    }

    Text {
        objectName: "maskHint"
        width: options.width
        visible: options.panel.maskList.length === 0
        wrapMode: Text.WordWrap
        text: "Choose what to adjust. Then use the sliders to change only that part of the picture."
        color: Theme.edText
        font.pixelSize: Theme.fontSmall
    }

    Grid {
        id: ways

        readonly property real cell: (width - columnSpacing) / 2

        width: options.width
        columns: 2
        columnSpacing: 6
        rowSpacing: 6

        Chip {
            objectName: "subjectChip"
            width: ways.cell
            text: "Subject"
            iconName: "person"
            enabled: options.subjectReady
            onClicked: app.editor.masking.selectSubject(false)
        }

        Chip {
            objectName: "backgroundChip"
            width: ways.cell
            text: "Background"
            iconName: "photo"
            enabled: options.subjectReady
            onClicked: app.editor.masking.selectSubject(true)
        }

        Chip {
            objectName: "brushChip"
            width: ways.cell
            text: "Brush"
            iconName: "maskTool"
            onClicked: app.editor.masking.addMask("brush")
        }

        Chip {
            objectName: "gradientChip"
            width: ways.cell
            text: "Gradient"
            iconName: "sliders"
            menuArrow: true
            onClicked: gradientMenu.open()

            CMenu {
                id: gradientMenu

                objectName: "gradientMenu"
                minimumWidth: 170

                CMenuItem {
                    text: "Linear"
                    onTriggered: app.editor.masking.addMask("linear")
                }

                CMenuItem {
                    text: "Radial"
                    onTriggered: app.editor.masking.addMask("radial")
                }
            }
        }

        Chip {
            objectName: "rangeChip"
            width: ways.cell
            text: "Range"
            iconName: "sun"
            menuArrow: true
            onClicked: rangeMenu.open()

            CMenu {
                id: rangeMenu

                objectName: "rangeMenu"
                minimumWidth: 190

                CMenuItem {
                    text: "Luminance"
                    onTriggered: app.editor.masking.addMask("luma")
                }

                CMenuItem {
                    objectName: "colorRangeEntry"
                    text: "Color…  (then click a color)"
                    onTriggered: options.startColorRange()
                }
            }
        }
    }

    // The busy line, the pick banner and the people found come and go by
    // themselves or by a click on them; their room holds while the pointer is
    // over it or the cards below.
    NoticeRoom {
        objectName: "maskNoticeRoom"
        width: options.width
        blank: Theme.edPanel
        pageHover: optionsHover

        Row {
            objectName: "maskBusy"
            visible: options.busyText !== ""
            spacing: 8

            BusyIndicator {
                width: 16
                height: 16
                running: parent.visible
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: options.busyText
                textFormat: Text.PlainText
                color: Theme.edTextBright
                font.pixelSize: Theme.fontSmall
            }
        }

        Rectangle {
            objectName: "pickBanner"
            width: options.width
            height: 34
            radius: 8
            visible: options.panel.maskPicking
            color: Theme.edAccentSoft
            border.width: 1
            border.color: Theme.edAccentLine

            Text {
                objectName: "pickBannerText"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: options.panel.pickKind === "color" ? "Click a color in the picture"
                    : options.panel.pickOp === "subtract" ? "Click the object to take away" : "Click the object to add"
                color: Theme.edTextBright
                font.pixelSize: Theme.fontSmall
            }

            Pill {
                objectName: "pickCancel"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                onClicked: options.panel.maskPicking = false
            }
        }

        Column {
            objectName: "peopleSection"
            width: options.width
            spacing: 6
            visible: ["finding", "ready", "none"].indexOf(options.peopleState) >= 0

            Group {
                text: "People"
            }

            Row {
                visible: options.peopleState === "finding"
                spacing: 8

                BusyIndicator {
                    width: 16
                    height: 16
                    running: parent.visible && parent.parent.visible
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Looking for people…"
                    color: Theme.edText
                    font.pixelSize: Theme.fontSmall
                }
            }

            Text {
                width: parent.width
                visible: options.peopleState === "none"
                wrapMode: Text.WordWrap
                text: "No people were found in this photograph."
                color: Theme.edText
                font.pixelSize: Theme.fontSmall
            }

            Flow {
                width: parent.width
                spacing: 4
                visible: options.peopleState === "ready"

                PersonButton {
                    objectName: "personAll"
                    caption: "Everyone"
                    onClicked: app.editor.masking.addPeopleMask([], ["person"])
                }

                Repeater {
                    model: options.people.length

                    PersonButton {
                        required property int index
                        readonly property var person: options.people[index] ?? ({})

                        objectName: "person_" + (person.index ?? index)
                        thumb: person.thumb ?? ""
                        caption: String((person.index ?? index) + 1)
                        onClicked: app.editor.masking.addPeopleMask([person.index ?? index], ["person"])
                    }
                }
            }
        }
    }

    // One card per position: a new list on every slider step only refreshes
    // the cards' bindings, so a held slider is never rebuilt.
    Repeater {
        objectName: "maskCards"
        model: options.panel.maskList.length

        MaskCard {
            panel: options.panel
            pageHover: optionsHover
        }
    }

    Row {
        spacing: 6

        Chip {
            objectName: "cutOutChip"
            text: "Cut out subject"
            iconName: "photo"
            enabled: options.subjectReady && options.panel.on
            ToolTip.visible: hovered
            ToolTip.delay: Theme.toolTipDelayButton
            ToolTip.text: "Saves the subject on a transparent background as a new photo in the project, ready for a collage, carousel or album"
            onClicked: app.editor.masking.cutOutSubject()
        }

        Chip {
            objectName: "maskDone"
            text: "Done"
            primary: true
            onClicked: app.editor.tool = "none"
        }
    }
}
