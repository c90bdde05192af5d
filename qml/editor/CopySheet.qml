import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// Picks which groups of the current photograph's settings to keep for a
// paste ("copy") or to give the other selected photographs now ("sync").
// It remembers nothing: every opening starts from the editor's last
// confirmed choice.
EditorSheet {
    id: sheet

    // A new map on every change, so everything bound to it follows.
    property var ticked: ({})
    property string mode: "copy"
    readonly property var groups: [
        { id: "whiteBalance", label: "White Balance" },
        { id: "tone", label: "Basic Tone" },
        { id: "presence", label: "Presence" },
        { id: "toneCurve", label: "Tone Curve" },
        { id: "colorMixer", label: "Color Mixer" },
        { id: "colorGrading", label: "Color Grading" },
        { id: "detail", label: "Detail" },
        { id: "effects", label: "Effects" },
        { id: "calibration", label: "Calibration" },
        { id: "profile", label: "Profile" },
        { id: "lensCorrections", label: "Lens Corrections" },
        { id: "transform", label: "Transform" },
        { id: "crop", label: "Crop and Straighten" },
        { id: "spotRemoval", label: "Spot Removal" },
        { id: "masking", label: "Masking" }
    ]
    readonly property var chosen: groups.filter(group => ticked[group.id] === true).map(group => group.id)

    function openFor(m) {
        mode = m;
        open();
    }

    function tickOnly(ids) {
        const map = {};
        for (const id of ids)
            map[id] = true;
        ticked = map;
    }

    function setAll(on) {
        const map = {};
        for (const group of groups)
            map[group.id] = on;
        ticked = map;
    }

    function flip(id) {
        const map = Object.assign({}, ticked);
        map[id] = ticked[id] !== true;
        ticked = map;
    }

    function copy() {
        if (chosen.length === 0)
            return;
        if (mode === "sync")
            app.editor.syncSettings(chosen);
        else
            app.editor.copySettingsOnly(chosen);
        close();
    }

    implicitWidth: 560
    onAboutToShow: tickOnly(app.editor.defaultCopyGroups())

    enter: Transition {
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

    contentItem: Column {
        spacing: 12
        focus: true
        Keys.onReturnPressed: sheet.copy()
        Keys.onEnterPressed: sheet.copy()

        Text {
            objectName: "copyTitle"
            text: sheet.mode === "sync" ? "Synchronize Settings" : "Copy Settings"
            color: Theme.edTextBright
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "copyText"
            width: parent.width
            wrapMode: Text.Wrap
            text: sheet.mode === "sync"
                ? "Choose what to share. The other selected photographs take these groups from this one now, and keep the rest of their own settings."
                : "Choose what to copy. Pasting changes only these groups on the other photographs and leaves the rest of each as it is."
            color: Theme.edText
            font.pixelSize: Theme.edFont
        }

        Grid {
            id: grid

            width: parent.width
            columns: 2
            columnSpacing: 20
            rowSpacing: 4

            Repeater {
                model: sheet.groups

                Rectangle {
                    id: check

                    required property var modelData
                    readonly property bool on: sheet.ticked[modelData.id] === true

                    objectName: "copyGroup_" + modelData.id
                    width: (grid.width - grid.columnSpacing) / 2
                    height: 28
                    radius: 6
                    color: checkArea.containsMouse ? Theme.edChip : "transparent"

                    MouseArea {
                        id: checkArea

                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: sheet.flip(check.modelData.id)
                    }

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 6
                        spacing: 9

                        Rectangle {
                            width: 16
                            height: 16
                            radius: 4
                            anchors.verticalCenter: parent.verticalCenter
                            color: check.on ? Theme.edAccent : "transparent"
                            border.width: 1.5
                            border.color: check.on ? Theme.edAccent : checkArea.containsMouse ? Theme.edTextBright : Theme.edText

                            Icon {
                                anchors.centerIn: parent
                                visible: check.on
                                name: "check"
                                size: 11
                                color: Theme.edOnAccent
                            }
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: check.modelData.label
                            color: check.on ? Theme.edTextBright : Theme.edText
                            font.pixelSize: Theme.edFont
                        }
                    }
                }
            }
        }

        Row {
            width: parent.width
            spacing: 8

            CButton {
                id: checkAll

                objectName: "copyAll"
                text: "Check All"
                onClicked: sheet.setAll(true)
            }

            CButton {
                id: checkNone

                objectName: "copyNone"
                text: "Check None"
                onClicked: sheet.setAll(false)
            }

            CButton {
                id: looks

                objectName: "copyLooks"
                text: "Looks"
                tip: "Tick the groups that make up a look, and leave out lens corrections, transform, crop, removals and masks"
                onClicked: sheet.tickOnly(app.editor.lookCopyGroups())
            }

            Item {
                width: parent.width - checkAll.width - checkNone.width - looks.width - cancel.width - confirm.width - 5 * parent.spacing
                height: 1
            }

            CButton {
                id: cancel

                objectName: "copyCancel"
                text: "Cancel"
                onClicked: sheet.close()
            }

            CButton {
                id: confirm

                objectName: "copyConfirm"
                primary: true
                text: sheet.mode === "sync" ? "Synchronize" : "Copy"
                enabled: sheet.chosen.length > 0
                onClicked: sheet.copy()
            }
        }
    }
}
