import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The body of the remove tool's section: how strokes take things out, the
// brush, the clone's side, the people to take out with one click, and taking
// removals back. The strokes themselves are made on the picture.
Column {
    id: options

    required property PanelState panel
    readonly property int heals: app.editor.healCount ?? 0
    readonly property string peopleState: app.editor.peopleState ?? "idle"
    readonly property var people: app.editor.people ?? []
    readonly property var modes: [
        {
            label: "AI Remove",
            value: "ai",
            help: "Paint roughly over something, or click it. A person or an object is found, outlined whole and taken out with its edge; anything else is filled in from around it, like the brush."
        },
        {
            label: "Brush",
            value: "brush",
            help: "Paint over what should not be there. It is filled in from the picture around it when you let go."
        },
        {
            label: "Clone",
            value: "clone",
            help: "Paint over something with a copy of what is beside it. Choose which side to copy from."
        },
        {
            label: "Red eye",
            value: "redeye",
            help: "Click an eye. The circle only has to cover the pupil; the red inside it is taken out and the rest is left alone."
        }
    ]
    readonly property var sides: [
        { id: "left", label: "← Left" },
        { id: "right", label: "Right →" },
        { id: "up", label: "↑ Above" },
        { id: "down", label: "↓ Below" }
    ]

    width: parent ? parent.width : 0
    spacing: 4

    HoverHandler {
        id: optionsHover
    }

    CSegmented {
        objectName: "removeMode"
        options: options.modes
        value: options.panel.removeMode
        accent: Theme.edActive
        textOnAccent: Theme.edTextBright
        trackColor: Theme.edBar
        onChosen: next => options.panel.removeMode = next
    }

    // Every way's help takes the room of the longest, and the clone's row
    // below keeps its room in every way, so that the buttons under them stay
    // put when the way changes: a click where "Done" was never lands on
    // "Undo last".
    Item {
        width: options.width
        height: Math.max(help.implicitHeight, ...longest.heights)

        Text {
            id: help

            objectName: "removeHelp"
            width: parent.width
            wrapMode: Text.WordWrap
            text: options.modes.find(m => m.value === options.panel.removeMode)?.help ?? ""
            textFormat: Text.PlainText
            color: Theme.edText
            font.pixelSize: Theme.fontSmall
        }

        Repeater {
            id: longest

            readonly property var heights: {
                const out = [];
                for (let i = 0; i < count; ++i)
                    out.push(itemAt(i)?.implicitHeight ?? 0);
                return out;
            }

            model: options.modes

            Text {
                required property var modelData

                visible: false
                width: help.width
                wrapMode: Text.WordWrap
                text: modelData.help
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSmall
            }
        }
    }

    CSlider {
        objectName: "removeSize"
        width: options.width
        editorRow: true
        label: "Size"
        from: 2
        to: 100
        step: 1
        defaultValue: 25
        signed: false
        accent: Theme.edAccent
        value: Math.round(options.panel.brushSize * 500)
        onMoved: next => options.panel.brushSize = next / 500
    }

    // Wraps where the panel is too narrow for the four sides in one row.
    Flow {
        readonly property bool shown: options.panel.removeMode === "clone"

        objectName: "cloneSides"
        width: options.width
        spacing: 6
        opacity: shown ? 1 : 0
        enabled: shown

        Text {
            height: 26
            verticalAlignment: Text.AlignVCenter
            text: "Copy from"
            color: Theme.edText
            font.pixelSize: Theme.fontSmall
        }

        Repeater {
            model: options.sides

            Pill {
                required property var modelData

                objectName: "cloneSide_" + modelData.id
                text: modelData.label
                on: options.panel.cloneSide === modelData.id
                onClicked: options.panel.cloneSide = modelData.id
            }
        }
    }

    // The people found come after the tool opens, by themselves; their room
    // holds while the pointer is over it or the buttons below.
    NoticeRoom {
        objectName: "peopleRoom"
        width: options.width
        blank: Theme.edPanel
        pageHover: optionsHover

        Column {
            objectName: "removePeople"
            width: options.width
            spacing: 6
            visible: options.panel.removeMode === "ai" && (options.peopleState === "finding" || options.peopleState === "ready")

            Text {
                text: "Take a person out"
                color: Theme.edText
                font.pixelSize: Theme.fontSmall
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

            Flow {
                width: parent.width
                spacing: 2
                visible: options.peopleState === "ready"

                // Built from the count; each button reads its entry.
                Repeater {
                    model: options.people.length

                    PersonButton {
                        required property int index
                        readonly property var person: options.people[index] ?? ({})

                        objectName: "removePerson_" + (person.index ?? index)
                        edge: 36
                        thumb: person.thumb ?? ""
                        caption: String((person.index ?? index) + 1)
                        onClicked: app.editor.removePeople([person.index ?? index])
                    }
                }
            }
        }
    }

    Row {
        spacing: 6

        Pill {
            objectName: "undoHeal"
            text: "Undo last"
            enabled: options.heals > 0
            onClicked: app.editor.undoHeal()
        }

        Pill {
            objectName: "clearHeals"
            text: options.heals > 0 ? "Restore all (" + options.heals + ")" : "Restore all"
            enabled: options.heals > 0
            onClicked: app.editor.clearHeals()
        }
    }

    // Keeps its line while idle, so that "Done" does not move at each stroke.
    Text {
        objectName: "removeBusy"
        width: options.width
        height: Math.max(implicitHeight, Theme.fontSmall + 4)
        text: app.editor.busyText ?? ""
        textFormat: Text.PlainText
        color: Theme.edTextBright
        font.pixelSize: Theme.fontSmall
    }

    Chip {
        objectName: "removeDone"
        text: "Done"
        primary: true
        onClicked: app.editor.tool = "none"
    }
}
