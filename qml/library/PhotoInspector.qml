import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The details of the current photograph: preview, marks, tags, bins, capture
// and file facts, and the repair of a missing file. It shows the current
// photograph's description (`info`); every change goes to `app`, which applies
// it to the whole selection.
Rectangle {
    id: inspector

    property var info: null
    readonly property bool has: info !== null && info !== undefined
    readonly property var tags: has && info.tags ? Array.from(info.tags) : []
    // The project's tags that the current photograph lacks, the first ten.
    readonly property var suggestions: has ? Array.from(app.allTags).filter(t => !tags.includes(t)).slice(0, 10) : []

    signal locateRequested
    signal findInFolderRequested

    // A long name breaks after its separators, never inside its extension;
    // zero-width spaces mark where it may. The extension stays with a short
    // last part ("0001.jpg") and goes alone after a long one, which may itself
    // have to break anywhere.
    function breakable(name) {
        const dot = name.lastIndexOf(".");
        const stem = dot > 0 ? name.slice(0, dot) : name;
        const tail = stem.split(/[_\-. ]/).pop();
        const before = dot > 0 && tail.length > 12 ? "\u200b" : "";
        return stem.replace(/[_\-. ]/g, "$&\u200b") + (dot > 0 ? before + name.slice(dot) : "");
    }

    component Heading: Text {
        topPadding: 6
        color: Theme.textFaint
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
    }

    component Field: Column {
        property string label
        property string value
        property color valueColor: Theme.text

        width: parent ? parent.width : 0
        spacing: 2
        visible: value !== ""

        Text {
            width: parent.width
            text: parent.label
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
        }

        Text {
            objectName: "fieldValue"
            width: parent.width
            text: parent.value
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: parent.valueColor
            font.pixelSize: Theme.fontBody
        }
    }

    color: Theme.panel

    Flickable {
        id: scroller

        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: content.implicitHeight + 2 * Theme.pad

        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: content

            x: Theme.pad
            y: Theme.pad
            width: scroller.width - 2 * Theme.pad
            spacing: 12

            Text {
                objectName: "inspectorEmptyText"
                width: parent.width
                visible: !inspector.has
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
                text: app.photos.totalCount === 0 ? "Import photographs to see their details here." : "Select a photograph to see its details.\n\nCtrl-click adds to the selection, Shift-click selects a range, Ctrl+A selects everything.\n\n0–5 rate · 6–9 colour label · P pick · X reject · U unflag · [ ] rotate · Space large preview"
            }

            Rectangle {
                objectName: "previewBox"
                visible: inspector.has
                width: parent.width
                height: width * 0.72
                radius: 4
                color: Theme.photoWell

                Item {
                    id: previewArea

                    anchors.fill: parent
                    anchors.margins: 6

                    Image {
                        readonly property int turn: inspector.has ? inspector.info.userRotation || 0 : 0
                        readonly property bool sideways: turn % 180 !== 0

                        objectName: "preview"
                        anchors.centerIn: parent
                        width: sideways ? parent.height : parent.width
                        height: sideways ? parent.width : parent.height
                        rotation: turn
                        visible: inspector.has && !!inspector.info.thumb
                        source: inspector.has ? inspector.info.thumb || "" : ""
                        sourceSize: Qt.size(640, 640)
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }

                    Icon {
                        objectName: "previewIcon"
                        anchors.centerIn: parent
                        visible: inspector.has && !inspector.info.thumb
                        size: 30
                        stroke: 1.2
                        name: inspector.has && inspector.info.missing ? "warning" : "photo"
                        color: inspector.has && inspector.info.missing ? Theme.danger : Theme.textFaint
                    }
                }
            }

            Text {
                objectName: "fileNameText"
                visible: inspector.has
                width: parent.width
                text: inspector.has ? inspector.breakable(inspector.info.fileName || "") : ""
                textFormat: Text.PlainText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: Theme.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }

            Column {
                id: batchColumn

                visible: inspector.has
                width: parent.width
                spacing: 10

                HoverHandler {
                    id: notesHover
                }

                // The notes come and go with the selection, often made by the
                // keys, and with a drive plugged in or out; their room holds
                // while the pointer is over it or the controls below.
                NoticeRoom {
                    objectName: "inspectorNoticeRoom"
                    width: parent.width
                    pageHover: notesHover
                    spacing: batchColumn.spacing

                    Column {
                        objectName: "missingBlock"
                        visible: inspector.has && inspector.info.missing === true
                        width: parent.width
                        spacing: 8
                        // Clear of what follows by the inspector's spacing, the room's own in it.
                        bottomPadding: content.spacing - batchColumn.spacing

                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: "This file is not at its saved location. If the drive is unplugged, reconnect it. If the file was moved, point Brevolinta at it."
                            color: Theme.danger
                            font.pixelSize: Theme.fontSmall
                        }

                        Flow {
                            width: parent.width
                            spacing: 6

                            CButton {
                                objectName: "locateButton"
                                text: "Locate File…"
                                iconName: "link"
                                onClicked: inspector.locateRequested()
                            }

                            CButton {
                                objectName: "searchFolderButton"
                                text: "Search a Folder…"
                                iconName: "folder"
                                tip: "Look for every missing photograph inside a folder"
                                onClicked: inspector.findInFolderRequested()
                            }
                        }
                    }

                    Text {
                        id: batchNote

                        objectName: "batchNote"
                        visible: app.photos.selectedCount > 1
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "Changes apply to all " + app.photos.selectedCount + " selected photographs."
                        color: Theme.accent
                        font.pixelSize: Theme.fontSmall
                    }
                }

                Item {
                    width: parent.width
                    height: Math.max(stars.height, 30)

                    RatingStars {
                        id: stars

                        objectName: "inspectorStars"
                        anchors.verticalCenter: parent.verticalCenter
                        size: 18
                        value: inspector.has ? inspector.info.stars || 0 : 0
                        onChosen: n => app.setStars(n)
                    }

                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10

                        CIconButton {
                            objectName: "rotateLeftButton"
                            iconName: "rotateLeft"
                            tip: "Rotate left ( [ )"
                            onClicked: app.rotateSelection(-90)
                        }

                        CIconButton {
                            objectName: "rotateRightButton"
                            iconName: "rotateRight"
                            tip: "Rotate right ( ] )"
                            onClicked: app.rotateSelection(90)
                        }
                    }
                }

                LabelDots {
                    objectName: "inspectorDots"
                    value: inspector.has ? inspector.info.colorLabel || "" : ""
                    onChosen: label => app.setLabel(label)
                }

                Row {
                    spacing: 8

                    CButton {
                        objectName: "pickButton"
                        text: "Pick"
                        iconName: "flag"
                        tip: "Flag as a pick (P)"
                        primary: inspector.has && inspector.info.flag === 1
                        onClicked: app.setFlag(inspector.info.flag === 1 ? 0 : 1)
                    }

                    CButton {
                        id: reject

                        readonly property bool on: inspector.has && inspector.info.flag === -1

                        objectName: "rejectButton"
                        text: "Reject"
                        tip: "Flag as rejected (X)"
                        danger: true
                        onClicked: app.setFlag(on ? 0 : -1)

                        background: Rectangle {
                            radius: Theme.radius
                            color: reject.on ? Theme.pressed : reject.hovered ? Theme.hover : "transparent"
                            border.width: 1
                            border.color: reject.on ? Theme.danger : Theme.lineStrong
                        }
                    }
                }
            }

            Column {
                visible: inspector.has
                width: parent.width
                spacing: 6

                Heading {
                    text: "TAGS"
                }

                Flow {
                    objectName: "tagChips"
                    visible: inspector.tags.length > 0
                    width: parent.width
                    spacing: 5

                    Repeater {
                        model: inspector.tags

                        Rectangle {
                            required property string modelData

                            objectName: "tagChip"
                            // A long tag is cut short rather than run past the panel and hide its remove button.
                            width: Math.min(chipText.implicitWidth + 30, parent.width)
                            height: 22
                            radius: 11
                            color: Theme.raised
                            border.width: 1
                            border.color: Theme.lineStrong

                            Text {
                                id: chipText

                                objectName: "chipText"
                                x: 9
                                width: parent.width - 30
                                anchors.verticalCenter: parent.verticalCenter
                                text: parent.modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                                font.pixelSize: Theme.fontSmall
                            }

                            CIconButton {
                                objectName: "removeTagButton"
                                anchors.right: parent.right
                                anchors.rightMargin: 2
                                anchors.verticalCenter: parent.verticalCenter
                                implicitWidth: 18
                                implicitHeight: 18
                                iconName: "close"
                                tip: "Remove this tag from the selection"
                                onClicked: app.removeTag(parent.modelData)
                            }
                        }
                    }
                }

                CTextField {
                    objectName: "tagField"
                    width: parent.width
                    iconName: "tag"
                    placeholderText: "Add a tag"
                    onAccepted: {
                        if (text.trim() !== "")
                            app.addTag(text);
                        text = "";
                    }
                }

                Flow {
                    objectName: "suggestions"
                    width: parent.width
                    spacing: 5

                    Repeater {
                        model: inspector.suggestions

                        Rectangle {
                            required property string modelData

                            objectName: "suggestion"
                            width: Math.min(suggestionText.implicitWidth + 16, parent.width)
                            height: 20
                            radius: 10
                            color: suggestionHover.hovered ? Theme.hover : "transparent"

                            Text {
                                id: suggestionText

                                anchors.centerIn: parent
                                width: Math.min(implicitWidth, parent.width - 16)
                                text: "+ " + parent.modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: suggestionHover.hovered ? Theme.text : Theme.textFaint
                                font.pixelSize: Theme.fontSmall
                            }

                            HoverHandler {
                                id: suggestionHover
                            }

                            TapHandler {
                                onTapped: app.addTag(parent.modelData)
                            }
                        }
                    }
                }
            }

            Field {
                objectName: "binsField"
                label: "In bins"
                value: inspector.has && inspector.info.bins ? Array.from(inspector.info.bins).join(", ") : ""
            }

            Column {
                visible: inspector.has
                width: parent.width
                spacing: 8

                Heading {
                    text: "CAPTURE"
                }

                Text {
                    objectName: "captureNote"
                    width: parent.width
                    visible: inspector.has && !inspector.info.camera && !inspector.info.exposure && !inspector.info.captured
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                    text: !inspector.has ? "" : !inspector.info.metadataPending ? "This file carries no capture details." : inspector.info.missing ? "Capture details are read when the file is available again." : "Reading capture details…"
                }

                Field {
                    objectName: "capturedField"
                    label: "Captured"
                    value: inspector.has ? inspector.info.captured || "" : ""
                }

                Field {
                    objectName: "cameraField"
                    label: "Camera"
                    value: inspector.has ? inspector.info.camera || "" : ""
                }

                Field {
                    objectName: "lensField"
                    label: "Lens"
                    value: inspector.has ? inspector.info.lens || "" : ""
                }

                Field {
                    objectName: "exposureField"
                    label: "Exposure"
                    value: inspector.has ? inspector.info.exposure || "" : ""
                }
            }

            Column {
                visible: inspector.has
                width: parent.width
                spacing: 8

                Heading {
                    text: "FILE"
                }

                Field {
                    objectName: "dimensionsField"
                    label: "Dimensions"
                    value: !inspector.has ? "" : inspector.info.dimensions ? inspector.info.dimensions + "  (" + inspector.info.megapixels + ")" : "Not recorded in this file"
                }

                Field {
                    objectName: "formatField"
                    label: "Format"
                    value: inspector.has && inspector.info.format ? inspector.info.format + (inspector.info.isRaw ? " (camera RAW)" : "") : ""
                }

                Field {
                    label: "File size"
                    value: inspector.has ? inspector.info.fileSize || "" : ""
                }

                Field {
                    label: "File modified"
                    value: inspector.has ? inspector.info.modified || "" : ""
                }

                Field {
                    label: "Imported"
                    value: inspector.has ? inspector.info.imported || "" : ""
                }

                Field {
                    label: "Storage"
                    value: inspector.has ? inspector.info.storage || "" : ""
                }

                Column {
                    width: parent.width
                    spacing: 6

                    Text {
                        text: "Location"
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall
                    }

                    Text {
                        objectName: "locationText"
                        width: parent.width
                        text: inspector.has ? inspector.info.path || "" : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSmall
                    }

                    // A photograph found beside its moved project is shown
                    // where it is now, not where it was recorded.
                    CButton {
                        objectName: "revealButton"
                        text: "Show in File Manager"
                        iconName: "reveal"
                        enabled: inspector.has && !inspector.info.missing
                        onClicked: app.revealInFinder(inspector.info.resolvedPath || inspector.info.path)
                    }
                }
            }
        }
    }
}
