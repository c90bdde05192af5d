import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// The full automatic build: the options on the left, the photographs in their
// groups on the right, the run underneath. Every option lives in the auto-build
// controller, which recounts and regroups after each change.
Popup {
    id: dialog

    readonly property var build: app.autoBuild
    readonly property var preview: build.preview || ({})
    readonly property var styleInfo: {
        const found = (build.styles || []).find(s => s.name === build.style);
        return found ? found : { description: "" };
    }

    function plural(n, word): string {
        return n + (n === 1 ? " " + word : " " + word + "s");
    }

    function summary(): string {
        const photos = preview.photos || 0;
        const chosen = preview.chosen || 0;
        let text = (chosen > photos ? photos + " of " + chosen : String(photos)) + (photos === 1 ? " photograph" : " photographs");
        text += "  ·  " + plural(preview.groups || 0, "group");
        text += "  ·  " + (preview.needsAnalysis ? "about " : "") + plural(preview.spreads || 0, "spread");
        if ((preview.rejected || 0) > 0)
            text += "  ·  " + preview.rejected + " rejected left out";
        if ((preview.duplicates || 0) > 0)
            text += "  ·  " + preview.duplicates + " near-duplicates left out";
        return text;
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(1040, parent.width - 60) : 1040
    height: parent ? Math.min(700, parent.height - 60) : 700
    padding: 24
    modal: true
    focus: true
    closePolicy: build.running ? Popup.NoAutoClose : Popup.CloseOnEscape
    onAboutToShow: build.refresh()

    Connections {
        target: app.autoBuild

        function onBuilt() {
            dialog.close();
        }
    }

    T.Overlay.modal: Rectangle {
        color: Theme.dim
    }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.saSurface
        border.width: 1
        border.color: Theme.saLineStrong
    }

    component Label: Text {
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    // An on/off switch: it shows the controller's value and writes the opposite.
    component Check: CButton {
        property bool on: false

        implicitHeight: 26
        leftPadding: 8
        rightPadding: 8
        font.pixelSize: Theme.fontSmall
        primary: on
    }

    component Group: Column {
        width: options.width - 8
        spacing: 5
    }

    contentItem: ColumnLayout {
        spacing: 14

        Text {
            text: "Auto Build"
            font.pixelSize: Theme.fontHeading
            font.weight: Font.DemiBold
            color: Theme.text
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 22

            Flickable {
                id: options

                objectName: "autoBuildOptions"
                Layout.preferredWidth: 330
                Layout.maximumWidth: 330
                Layout.fillHeight: true
                clip: true
                contentWidth: width
                contentHeight: optionColumn.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Column {
                    id: optionColumn

                    width: options.width - 8
                    spacing: 12

                    Group {
                        Label {
                            text: "Photographs"
                        }

                        CSegmented {
                            objectName: "sourceChoice"
                            options: [
                                { label: "Shown in Library", value: "view" },
                                { label: "Selected only", value: "selection" }
                            ]
                            value: dialog.build.source
                            onChosen: v => dialog.build.source = v
                        }
                    }

                    Group {
                        Label {
                            text: "Style"
                        }

                        CComboBox {
                            objectName: "styleList"
                            width: parent.width
                            model: (dialog.build.styles || []).map(s => ({ label: s.name, value: s.name }))
                            selectedValue: dialog.build.style
                            onActivated: index => dialog.build.style = valueAt(index)
                        }

                        Text {
                            objectName: "styleDescription"
                            width: parent.width
                            text: dialog.styleInfo.description || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            color: Theme.textFaint
                            font.pixelSize: Theme.fontSmall
                        }
                    }

                    Row {
                        spacing: 10

                        CNumberField {
                            objectName: "spreadsField"
                            label: "Spreads"
                            decimals: 0
                            minimum: 0
                            maximum: 500
                            value: dialog.build.spreads
                            onEdited: v => dialog.build.spreads = Math.round(v)
                        }

                        Label {
                            objectName: "spreadsCaption"
                            height: 26
                            verticalAlignment: Text.AlignVCenter
                            text: dialog.build.spreads === 0 ? "0 = let the style decide" : "wanted"
                        }
                    }

                    Group {
                        Label {
                            text: "Start a new group"
                        }

                        CComboBox {
                            objectName: "groupingList"
                            width: parent.width
                            model: [
                                { label: "After a pause in shooting", value: "time" },
                                { label: "Each day", value: "day" },
                                { label: "When the camera changes", value: "camera" },
                                { label: "Only where I cut", value: "none" }
                            ]
                            selectedValue: dialog.build.grouping
                            onActivated: index => dialog.build.grouping = valueAt(index)
                        }

                        CNumberField {
                            objectName: "pauseField"
                            visible: dialog.build.grouping === "time"
                            label: "Pause of at least"
                            suffix: "min"
                            decimals: 0
                            minimum: 1
                            maximum: 1440
                            value: dialog.build.gapMinutes
                            onEdited: v => dialog.build.gapMinutes = Math.round(v)
                        }
                    }

                    Group {
                        Label {
                            text: "Variety between spreads"
                        }

                        CSegmented {
                            objectName: "varietyChoice"
                            options: [
                                { label: "Low", value: "low" },
                                { label: "Balanced", value: "balanced" },
                                { label: "High", value: "high" }
                            ]
                            value: dialog.build.diversity
                            onChosen: v => dialog.build.diversity = v
                        }
                    }

                    Flow {
                        width: parent.width
                        spacing: 6

                        Check {
                            objectName: "skipRejectedCheck"
                            text: "Leave out rejected"
                            on: dialog.build.skipRejected
                            onClicked: dialog.build.skipRejected = !dialog.build.skipRejected
                        }

                        Check {
                            objectName: "skipDuplicatesCheck"
                            text: "Leave out near-duplicates"
                            tip: "Of pictures that look alike and were taken within seconds, keep the best rated, then the sharpest"
                            on: dialog.build.skipDuplicates
                            onClicked: dialog.build.skipDuplicates = !dialog.build.skipDuplicates
                        }

                        Check {
                            objectName: "splitMonochromeCheck"
                            text: "Keep black-and-white apart"
                            tip: "Start a new group where the pictures change between colour and black-and-white"
                            on: dialog.build.splitMonochrome
                            onClicked: dialog.build.splitMonochrome = !dialog.build.splitMonochrome
                        }
                    }

                    Group {
                        Label {
                            text: "Spreads already in the album"
                        }

                        CSegmented {
                            objectName: "replaceChoice"
                            options: [
                                { label: "Replace", value: true },
                                { label: "Keep, add after", value: false }
                            ]
                            value: dialog.build.replace
                            onChosen: v => dialog.build.replace = v
                        }
                    }

                    Text {
                        width: parent.width
                        text: "Looks at: " + dialog.build.considers + ".\nDoes not look at: " + dialog.build.ignores + "."
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }

            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: Theme.saLine
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    // As high without Reset Cuts as with it: it goes on its own
                    // click, and the timeline below would move up under the
                    // pointer.
                    Layout.minimumHeight: resetCuts.implicitHeight

                    Text {
                        objectName: "autoBuildSummary"
                        Layout.fillWidth: true
                        text: dialog.summary()
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                    }

                    CButton {
                        id: resetCuts

                        objectName: "resetCutsButton"
                        text: "Reset Cuts"
                        tip: "Forget the cuts made by hand"
                        visible: (dialog.preview.userCuts || 0) > 0
                        onClicked: dialog.build.clearCuts()
                    }
                }

                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: (dialog.preview.needsAnalysis ? "The pictures are looked at when you build, so the counts above may change. " : "") + "Click a photograph to start a new group there; click the first of a group to join it to the one before."
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    radius: Theme.radius
                    color: Theme.photoWell
                    border.width: 1
                    border.color: Theme.saLine
                    clip: true

                    Text {
                        objectName: "timelineEmpty"
                        anchors.centerIn: parent
                        visible: dialog.visible && (dialog.build.timeline || []).length === 0
                        text: dialog.build.source === "selection" ? "No photographs are selected in the Library." : "There are no photographs to lay out."
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontBody
                    }

                    ListView {
                        id: timeline

                        objectName: "autoBuildTimeline"
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 12
                        clip: true
                        // Bound only while shown: a closed dialog asks for no thumbnails.
                        model: dialog.visible ? dialog.build.timeline : []
                        ScrollBar.vertical: ScrollBar {}

                        delegate: Column {
                            id: group

                            required property var modelData

                            width: timeline.width - 12
                            spacing: 5

                            Label {
                                text: group.modelData.title + "  ·  " + group.modelData.count + (group.modelData.count === 1 ? " photograph" : " photographs")
                            }

                            Flow {
                                width: group.width
                                spacing: 4

                                Repeater {
                                    model: group.modelData.photos

                                    Rectangle {
                                        id: cell

                                        required property var modelData

                                        objectName: "timelinePhoto"
                                        width: 58
                                        height: 58
                                        radius: 3
                                        color: Theme.saRaised
                                        border.width: modelData.first ? 2 : hover.containsMouse ? 1 : 0
                                        border.color: modelData.first ? Theme.accent : Theme.saLineStrong

                                        Image {
                                            anchors.fill: parent
                                            anchors.margins: 2
                                            source: cell.modelData.thumb || ""
                                            sourceSize: Qt.size(128, 128)
                                            fillMode: Image.PreserveAspectCrop
                                            asynchronous: true
                                            clip: true
                                        }

                                        MouseArea {
                                            id: hover

                                            anchors.fill: parent
                                            hoverEnabled: true
                                            cursorShape: Qt.PointingHandCursor
                                            onClicked: dialog.build.toggleCut(cell.modelData.id)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ProgressBar {
                id: bar

                objectName: "autoBuildProgress"
                Layout.preferredWidth: 220
                visible: dialog.build.running
                from: 0
                to: Math.max(1, dialog.build.progressTotal)
                // Read after `to`: a value written before a larger `to` stays clamped.
                value: Math.min(dialog.build.progressDone, to)

                background: Rectangle {
                    implicitHeight: 6
                    radius: 3
                    color: Theme.saHover
                }

                contentItem: Item {
                    implicitHeight: 6

                    Rectangle {
                        width: bar.visualPosition * parent.width
                        height: parent.height
                        radius: 3
                        color: Theme.accent
                    }
                }
            }

            Label {
                objectName: "phaseCaption"
                visible: dialog.build.running
                text: dialog.build.phase === "laying out" ? "Laying out the album…" : "Looking at photographs  " + dialog.build.progressDone + " / " + dialog.build.progressTotal
            }

            Label {
                objectName: "consequenceCaption"
                visible: !dialog.build.running
                text: dialog.build.replace ? "Replaces every spread in the album. Undo brings them back." : "Adds spreads after the ones already there. Undo removes them."
            }

            Item {
                Layout.fillWidth: true
            }

            CButton {
                objectName: "autoBuildCancel"
                text: dialog.build.running ? "Stop" : "Cancel"
                onClicked: {
                    if (dialog.build.running)
                        dialog.build.cancel();
                    else
                        dialog.close();
                }
            }

            CButton {
                objectName: "buildAlbumButton"
                text: "Build Album"
                primary: true
                enabled: !dialog.build.running && (dialog.preview.photos || 0) > 0
                onClicked: dialog.build.build()
            }
        }
    }
}
