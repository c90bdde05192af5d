import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The strip under the picture: the compare views at the left, the current
// photograph's rating, flag and colour label at the right.
Rectangle {
    id: toolbar

    required property Item page
    readonly property var editor: app.editor
    readonly property var modes: [
        { text: "After", narrowText: "After", value: "after" },
        { text: "Before", narrowText: "Before", value: "before" },
        { text: "Split", narrowText: "Split", value: "split" },
        { text: "Top / bottom", narrowText: "Stack", value: "stack" },
        { text: "Side by side", narrowText: "Side", value: "side" }
    ]
    // What a narrow strip gives up so that nothing runs under anything else:
    // first the long words of the views, then the colour labels, then the
    // flags, and last the stars.
    readonly property real room: width - 8 - 12 - 16
    readonly property real starsNeed: starsMark.width
    readonly property real flagsNeed: starsNeed + marks.spacing + flagsPart.implicitWidth
    readonly property real labelsNeed: flagsNeed + marks.spacing + labelsPart.implicitWidth
    readonly property bool longWords: viewsWidth(false) + labelsNeed <= room
    readonly property real viewsNeed: viewsWidth(!longWords)

    // The track of views with the long or the short words.
    function viewsWidth(brief: bool): real {
        let total = 6 + 2 * (modes.length - 1);
        for (const mode of modes)
            total += Math.ceil(viewMetrics.advanceWidth(brief ? mode.narrowText : mode.text)) + 22;
        return total;
    }

    objectName: "photoToolbar"
    height: 34
    color: Theme.edToolbar

    FontMetrics {
        id: viewMetrics

        font.pixelSize: Theme.edFont
    }

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.edLine
    }

    Rectangle {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: segs.width + 6
        height: 26
        radius: 10
        color: "#464646"

        Row {
            id: segs

            anchors.centerIn: parent
            spacing: 2

            Repeater {
                model: toolbar.modes

                Seg {
                    required property var modelData

                    objectName: "compare_" + modelData.value
                    text: toolbar.longWords ? modelData.text : modelData.narrowText
                    on: toolbar.editor.compareMode === modelData.value
                    enabled: toolbar.editor.hasPhoto && (modelData.value === "after" || toolbar.editor.tool === "none")
                    onClicked: toolbar.editor.compareMode = modelData.value
                }
            }
        }
    }

    Row {
        id: marks

        objectName: "marks"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14
        visible: toolbar.editor.hasPhoto && toolbar.viewsNeed + toolbar.starsNeed <= toolbar.room

        RatingStars {
            id: starsMark

            objectName: "toolbarStars"
            anchors.verticalCenter: parent.verticalCenter
            size: 15
            value: app.photos.currentStars
            litColor: Theme.edAccent
            offColor: Theme.edText
            onChosen: stars => app.setStars(stars)
        }

        Row {
            id: flagsPart

            objectName: "flagMarks"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            visible: toolbar.viewsNeed + toolbar.flagsNeed <= toolbar.room

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 16
                color: Theme.edLine
            }

            Repeater {
                model: [
                    { text: "Pick", flag: 1, colour: "#6fd08c", tip: "Pick (P)" },
                    { text: "Reject", flag: -1, colour: "#e86a62", tip: "Reject (X)" }
                ]

                Text {
                    id: flagWord

                    required property var modelData
                    readonly property bool current: app.photos.currentFlag === modelData.flag

                    objectName: "flag_" + modelData.text
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.text
                    font.pixelSize: Theme.edFont
                    font.weight: current ? Font.DemiBold : Font.Normal
                    color: current ? modelData.colour : flagHover.hovered ? Theme.edTextBright : Theme.edText
                    ToolTip.visible: flagHover.hovered
                    ToolTip.delay: Theme.toolTipDelayIcon
                    ToolTip.text: modelData.tip

                    HoverHandler {
                        id: flagHover

                        cursorShape: Qt.PointingHandCursor
                    }

                    TapHandler {
                        onTapped: app.setFlag(flagWord.current ? 0 : flagWord.modelData.flag)
                    }
                }
            }

        }

        Row {
            id: labelsPart

            objectName: "labelMarks"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            visible: toolbar.viewsNeed + toolbar.labelsNeed <= toolbar.room

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 16
                color: Theme.edLine
            }

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7

                Repeater {
                    model: [
                        { name: "red", colour: "#d8574f" },
                        { name: "yellow", colour: "#dfb83a" },
                        { name: "green", colour: "#5aad6a" },
                        { name: "blue", colour: "#4c8cd8" }
                    ]

                    Rectangle {
                        id: dot

                        required property var modelData
                        readonly property bool current: app.photos.currentLabel === modelData.name

                        objectName: "label_" + modelData.name
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        radius: 7
                        color: modelData.colour
                        opacity: current ? 1 : 0.38
                        scale: dotHover.hovered ? 1.15 : 1
                        border.width: current ? 2 : 0
                        border.color: "white"

                        Behavior on opacity {
                            NumberAnimation {
                                duration: Theme.durationQuick
                            }
                        }

                        Behavior on scale {
                            NumberAnimation {
                                duration: Theme.durationQuick
                            }
                        }

                        HoverHandler {
                            id: dotHover

                            cursorShape: Qt.PointingHandCursor
                        }

                        TapHandler {
                            onTapped: app.setLabel(dot.current ? "" : dot.modelData.name)
                        }
                    }
                }
            }
        }
    }
}
