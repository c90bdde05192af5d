import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A folding block of the column. Its reset mark returns its setting
// groups to their defaults; an Alt-click keeps it the only one open.
Column {
    id: section

    property string title
    property bool open: true
    property var resetGroups: []
    readonly property bool changed: {
        app.editor.values;
        return app.editor.hasPhoto === true && resetGroups.length > 0 && app.editor.groupsEdited(resetGroups);
    }
    default property alias content: body.data
    property bool gliding: false
    // Follows `open` only after `gliding` is set, so a fold always glides.
    property bool unfolded: true

    function solo() {
        const siblings = parent ? parent.children : [];
        for (let i = 0; i < siblings.length; ++i) {
            const other = siblings[i];
            if (other !== section && other.open !== undefined && other.title !== undefined)
                other.open = false;
        }
        open = true;
    }

    width: parent ? parent.width : 0
    onOpenChanged: {
        gliding = true;
        glideTimer.restart();
        unfolded = open;
    }
    Component.onCompleted: unfolded = open

    Timer {
        id: glideTimer

        interval: 240
        onTriggered: section.gliding = false
    }

    Rectangle {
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

            objectName: "sectionBar"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: mouse => {
                const mods = mouse.modifiers & (Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier);
                if (mods === Qt.NoModifier)
                    section.open = !section.open;
                else if (mods === Qt.AltModifier)
                    section.solo();
            }
        }

        Text {
            anchors.right: parent.right
            anchors.rightMargin: 26
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontBody
            color: barArea.containsMouse ? Theme.edTextLit : Theme.edTextBright

            Behavior on color {
                ColorAnimation {
                    duration: Theme.durationQuick
                }
            }
        }

        Text {
            anchors.right: parent.right
            anchors.rightMargin: 9
            anchors.verticalCenter: parent.verticalCenter
            text: "▼"
            font.pixelSize: 9
            color: Theme.edText
            rotation: section.open ? 0 : 90
            // Turned, which hinted glyphs would draw soft.
            renderType: Text.QtRendering

            Behavior on rotation {
                NumberAnimation {
                    duration: Theme.durationMedium
                    easing.type: Easing.OutCubic
                }
            }
        }

        // Above the bar's own area, so a click here resets and never folds.
        Item {
            readonly property string tip: "Reset " + section.title

            objectName: "panelReset"
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            visible: section.changed
            ToolTip.visible: resetArea.containsMouse
            ToolTip.delay: Theme.toolTipDelayQuick
            ToolTip.text: tip

            Icon {
                anchors.centerIn: parent
                name: "undo"
                size: 13
                color: resetArea.containsMouse ? Theme.edAccent : Theme.edText
            }

            MouseArea {
                id: resetArea

                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: app.editor.resetGroups(section.resetGroups, "Reset " + section.title)
            }
        }
    }

    Item {
        objectName: "sectionBody"
        width: section.width
        height: section.unfolded ? body.implicitHeight + 8 : 0
        opacity: section.unfolded ? 1 : 0
        clip: true

        // Only a fold glides: a row whose text grows mid-drag must not
        // make the sections below sway.
        Behavior on height {
            enabled: section.gliding

            NumberAnimation {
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

            x: 8
            width: section.width - 16
            spacing: 4
        }
    }
}
