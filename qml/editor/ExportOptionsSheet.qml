import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// What the next photo export does besides the folder and the format. It holds
// no option of its own: every control shows an editor property and writes it
// back at once; closing only closes.
EditorSheet {
    id: sheet

    property var presetList: []
    readonly property bool jpeg: app.editor.photoExport.exportFormat === "jpg"
    readonly property bool marked: app.editor.photoExport.exportWatermark !== ""

    function reloadPresets() {
        presetList = app.editor.photoExport.exportPresets();
    }

    function savePreset() {
        if (presetName.text.trim() === "")
            return;
        if (app.editor.photoExport.saveExportPreset(presetName.text)) {
            presetName.text = "";
            presetName.focus = false;
            body.forceActiveFocus();
        }
    }

    implicitWidth: 440
    height: Math.min(implicitHeight, (page ? page.height : parent.height) - 40)
    Component.onCompleted: reloadPresets()
    onAboutToShow: reloadPresets()

    contentItem: Flickable {
        id: scroll

        objectName: "exportScroll"
        implicitHeight: body.implicitHeight
        contentWidth: width
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body

            width: scroll.width - 10
            spacing: 12
            focus: true
            Keys.onReturnPressed: sheet.close()
            Keys.onEnterPressed: sheet.close()

            Text {
                text: "Export options"
                color: Theme.edTextBright
                font.pixelSize: Theme.fontTitle
                font.weight: Font.DemiBold
            }

            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "These apply to the next export, whatever the format. A photograph is never enlarged."
                color: Theme.edText
                font.pixelSize: Theme.edFont
            }

            SheetCaption {
                text: "SETUPS"
            }

            Flow {
                objectName: "exportPresets"
                width: parent.width
                spacing: 6

                Repeater {
                    model: sheet.presetList

                    Rectangle {
                        id: chip

                        required property var modelData

                        objectName: "exportPreset_" + modelData.name
                        width: chipRow.implicitWidth + 20
                        height: 26
                        radius: 7
                        color: chipArea.containsMouse ? Theme.edChipHover : Theme.edChip

                        // Its own tip, so a typed suffix in the summary shows as typed.
                        ToolTip {
                            id: presetTip

                            objectName: "exportPresetTip"
                            visible: chipArea.containsMouse && chip.modelData.summary !== ""
                            delay: Theme.toolTipDelayQuick
                            text: chip.modelData.summary

                            contentItem: Text {
                                text: presetTip.text
                                textFormat: Text.PlainText
                                color: Theme.edTextBright
                                font.pixelSize: Theme.fontSmall
                            }
                        }

                        MouseArea {
                            id: chipArea

                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: app.editor.photoExport.applyExportPreset(chip.modelData.name)
                        }

                        Row {
                            id: chipRow

                            anchors.centerIn: parent
                            spacing: 6

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.name
                                textFormat: Text.PlainText
                                color: Theme.edTextBright
                                font.pixelSize: Theme.fontSmall
                            }

                            Item {
                                objectName: "exportPresetDelete"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 12
                                height: 12
                                visible: !chip.modelData.builtin

                                Icon {
                                    anchors.centerIn: parent
                                    name: "close"
                                    size: 9
                                    color: deleteArea.containsMouse ? "#e86a62" : Theme.edText
                                }

                                MouseArea {
                                    id: deleteArea

                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: app.editor.photoExport.deleteExportPreset(chip.modelData.name)
                                }
                            }
                        }
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 6

                CTextField {
                    id: presetName

                    objectName: "exportPresetName"
                    width: parent.width - saveButton.width - parent.spacing
                    placeholderText: "Keep these choices as…"
                    // Taken here, so that Return saves and never reaches the sheet's closing.
                    Keys.onReturnPressed: sheet.savePreset()
                    Keys.onEnterPressed: sheet.savePreset()
                }

                CButton {
                    id: saveButton

                    objectName: "exportPresetSave"
                    text: "Save"
                    enabled: presetName.text.trim() !== ""
                    onClicked: sheet.savePreset()
                }
            }

            SheetCaption {
                text: "SIZE"
            }

            Row {
                spacing: 6

                Repeater {
                    model: [
                        { label: "Original", value: 0 },
                        { label: "4096", value: 4096 },
                        { label: "2560", value: 2560 },
                        { label: "2048", value: 2048 },
                        { label: "1600", value: 1600 },
                        { label: "1080", value: 1080 }
                    ]

                    AbstractButton {
                        id: sizeChip

                        required property var modelData
                        readonly property bool lit: app.editor.photoExport.exportMaxEdge === modelData.value

                        objectName: "exportSize_" + modelData.value
                        implicitHeight: 26
                        leftPadding: 10
                        rightPadding: 10
                        implicitWidth: sizeLabel.implicitWidth + leftPadding + rightPadding
                        hoverEnabled: true
                        focusPolicy: Qt.NoFocus
                        onClicked: app.editor.photoExport.exportMaxEdge = modelData.value

                        contentItem: Text {
                            id: sizeLabel

                            text: sizeChip.modelData.label
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: sizeChip.lit ? Theme.edAccent : Theme.edTextBright
                            font.pixelSize: Theme.fontSmall
                        }

                        background: Rectangle {
                            radius: 7
                            color: sizeChip.lit ? Theme.edAccentSoft : sizeChip.hovered ? Theme.edChipHover : Theme.edChip
                            border.width: sizeChip.lit ? 1 : 0
                            border.color: Theme.edAccentLine
                        }
                    }
                }
            }

            CNumberField {
                objectName: "exportMaxEdge"
                label: "Longest side (px), 0 = as it is"
                decimals: 0
                minimum: 0
                maximum: 30000
                fieldWidth: 70
                value: app.editor.photoExport.exportMaxEdge
                onEdited: typed => app.editor.photoExport.exportMaxEdge = Math.round(typed)
            }

            SheetCaption {
                text: "JPEG QUALITY"
            }

            CSlider {
                objectName: "exportQuality"
                width: parent.width
                label: sheet.jpeg ? "Quality" : "Quality (JPEG only)"
                enabled: sheet.jpeg
                accent: Theme.edAccent
                signed: false
                from: 50
                to: 100
                step: 1
                defaultValue: 92
                value: app.editor.photoExport.exportQuality
                onMoved: v => app.editor.photoExport.exportQuality = Math.round(v)
            }

            SheetCaption {
                text: "SHARPEN FOR THE SIZE"
            }

            CSegmented {
                objectName: "exportSharpen"
                accent: Theme.edActive
                textOnAccent: Theme.edTextBright
                trackColor: Theme.edBar
                options: [
                    { label: "None", value: "none" },
                    { label: "Low", value: "low" },
                    { label: "Standard", value: "standard" },
                    { label: "High", value: "high" }
                ]
                value: app.editor.photoExport.exportSharpen
                onChosen: v => app.editor.photoExport.exportSharpen = v
            }

            SheetCaption {
                text: "FILE NAMES"
            }

            Row {
                width: parent.width
                spacing: 8

                Text {
                    id: suffixWords

                    anchors.verticalCenter: parent.verticalCenter
                    text: "Add to each name"
                    color: Theme.edText
                    font.pixelSize: Theme.edFont
                }

                CTextField {
                    objectName: "exportSuffix"
                    width: parent.width - suffixWords.width - parent.spacing
                    placeholderText: "-web"
                    text: app.editor.photoExport.exportSuffix
                    onTextEdited: app.editor.photoExport.exportSuffix = text
                }
            }

            SheetCaption {
                text: "WATERMARK"
            }

            Row {
                width: parent.width
                spacing: 8

                Text {
                    id: markWords

                    anchors.verticalCenter: parent.verticalCenter
                    text: "Text"
                    color: Theme.edText
                    font.pixelSize: Theme.edFont
                }

                CTextField {
                    objectName: "exportWatermark"
                    width: parent.width - markWords.width - parent.spacing
                    placeholderText: "Your name or studio (empty: none)"
                    text: app.editor.photoExport.exportWatermark
                    onTextEdited: app.editor.photoExport.exportWatermark = text
                }
            }

            CSegmented {
                objectName: "exportWatermarkPosition"
                enabled: sheet.marked
                opacity: enabled ? 1 : 0.4
                accent: Theme.edActive
                textOnAccent: Theme.edTextBright
                trackColor: Theme.edBar
                options: [
                    { label: "↖", value: "topLeft" },
                    { label: "↗", value: "topRight" },
                    { label: "Centre", value: "centre" },
                    { label: "↙", value: "bottomLeft" },
                    { label: "↘", value: "bottomRight" }
                ]
                value: app.editor.photoExport.exportWatermarkPosition
                onChosen: v => app.editor.photoExport.exportWatermarkPosition = v
            }

            CSlider {
                objectName: "exportWatermarkSize"
                width: parent.width
                enabled: sheet.marked
                label: "Size (% of the long side)"
                accent: Theme.edAccent
                signed: false
                from: 1
                to: 20
                step: 1
                defaultValue: 4
                value: app.editor.photoExport.exportWatermarkSize
                onMoved: v => app.editor.photoExport.exportWatermarkSize = Math.round(v)
            }

            CSlider {
                objectName: "exportWatermarkOpacity"
                width: parent.width
                enabled: sheet.marked
                label: "Opacity"
                suffix: " %"
                accent: Theme.edAccent
                signed: false
                from: 5
                to: 100
                step: 1
                defaultValue: 60
                value: app.editor.photoExport.exportWatermarkOpacity
                onMoved: v => app.editor.photoExport.exportWatermarkOpacity = Math.round(v)
            }

            Row {
                width: parent.width

                Item {
                    width: parent.width - done.width
                    height: 1
                }

                CButton {
                    id: done

                    objectName: "exportDone"
                    primary: true
                    text: "Done"
                    onClicked: sheet.close()
                }
            }
        }
    }

    Connections {
        target: app.editor.photoExport
        ignoreUnknownSignals: true

        function onExportPresetsChanged() {
            sheet.reloadPresets();
        }
    }
}
