import QtQuick
import Brevolinta

// A foldable block of the editor's left panel: a title bar that folds the
// body on a tap, with room for a few controls at its right end.
Column {
    id: section

    property string title
    property bool open: true
    default property alias content: body.data
    property alias headerExtra: extra.data
    // While the body folds or unfolds, the sections below it are still moving.
    readonly property bool gliding: fold.running

    width: parent ? parent.width : 0

    Rectangle {
        id: bar

        objectName: "sectionBar"
        width: section.width
        height: 27
        color: Theme.edHeader

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.edLine
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.edLineSoft
        }

        MouseArea {
            id: barArea

            objectName: "sectionToggle"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: section.open = !section.open
        }

        Text {
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            text: "▼"
            font.pixelSize: 9
            color: Theme.edText
            rotation: section.open ? 0 : -90
            // Turned, which hinted glyphs would draw soft.
            renderType: Text.QtRendering

            Behavior on rotation {
                NumberAnimation {
                    duration: Theme.durationMedium
                    easing.type: Easing.OutCubic
                }
            }
        }

        Text {
            objectName: "sectionTitle"
            x: 26
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            font.pixelSize: Theme.fontBody
            color: barArea.containsMouse ? Theme.edTextLit : Theme.edTextBright

            Behavior on color {
                ColorAnimation {
                    duration: Theme.durationQuick
                }
            }
        }

        Row {
            id: extra

            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
        }
    }

    Item {
        objectName: "sectionBody"
        width: section.width
        height: section.open ? body.implicitHeight + 12 : 0
        opacity: section.open ? 1 : 0
        clip: true

        Behavior on height {
            NumberAnimation {
                id: fold

                duration: Theme.durationFold
                easing.type: Easing.OutCubic
            }
        }

        Behavior on opacity {
            NumberAnimation {
                duration: Theme.durationShort
            }
        }

        Column {
            id: body

            y: 4
            width: parent.width
            spacing: 1
        }
    }
}
