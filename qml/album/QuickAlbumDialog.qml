import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// The whole album with one button: how many sheets, how many photographs and
// a style. It drives the same auto-build controller as the full dialog and
// keeps nothing of its own.
CentredPopup {
    id: dialog

    readonly property var build: app.autoBuild
    readonly property var preview: build.preview || ({})
    readonly property bool fromSelection: app.photos.selectedCount > 1
    readonly property int photoCount: preview.photos || 0
    readonly property int sheetCount: preview.spreads || 0
    // Read as the dialog opens: the album's statistics go through every
    // photograph, and the album publishes at every edit.
    property bool albumHasPhotos: false

    signal moreOptions
    signal sizeRequested

    function photographsText(): string {
        if (photoCount === 0)
            return fromSelection ? "None selected" : "None in the Library: add some first";
        let text = photoCount + (fromSelection ? " selected in the Library" : " in the Library view");
        if (sheetCount > 0)
            text += "  →  about " + sheetCount + (sheetCount === 1 ? " spread" : " spreads");
        return text;
    }

    function sheetsHint(): string {
        if (build.spreads > 0 && photoCount > 0) {
            let text = "about " + (photoCount / build.spreads).toFixed(1) + " photographs on each sheet";
            if (build.photoCount > 0)
                text += ", the best " + build.photoCount + " used";
            return text;
        }
        if (build.photoCount > 0)
            return "the best " + build.photoCount + " photographs, laid out as the style decides";
        return "0 lets the style decide; 0 photos uses all of them";
    }

    function setSpreads(value) {
        build.spreads = Math.round(value);
        build.refresh();
    }

    objectName: "quickAlbumDialog"
    holdsBottom: true
    width: parent ? Math.min(480, parent.width - 40) : 480
    padding: 24
    modal: true
    focus: true
    closePolicy: build.running ? Popup.NoAutoClose : Popup.CloseOnEscape
    // A single picked photograph does not restrict the album; an album
    // without photographs has nothing to keep.
    onAboutToShow: {
        albumHasPhotos = ((app.album.stats || {}).used || 0) > 0;
        build.source = fromSelection ? "selection" : "view";
        if (!albumHasPhotos)
            build.replace = true;
        build.refresh();
    }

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

    contentItem: ColumnLayout {
        spacing: 16

        Text {
            text: "Auto Album"
            font.pixelSize: Theme.fontHeading
            font.weight: Font.DemiBold
            color: Theme.text
        }

        Text {
            Layout.fillWidth: true
            text: "Makes the whole album for you, laid out and ready. Afterwards click any photograph to adjust it, drag photographs and spreads where you want them, or switch a spread to free editing."
            wrapMode: Text.WordWrap
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: facts.implicitHeight + 24
            radius: Theme.radius
            color: Theme.saRaised
            border.width: 1
            border.color: Theme.saLine

            ColumnLayout {
                id: facts

                anchors.fill: parent
                anchors.margins: 12
                spacing: 6

                RowLayout {
                    Label {
                        Layout.preferredWidth: 90
                        text: "Photographs"
                    }

                    Text {
                        objectName: "photographsLine"
                        Layout.fillWidth: true
                        text: dialog.photographsText()
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: dialog.photoCount > 0 ? Theme.text : Theme.danger
                        font.pixelSize: Theme.fontBody
                    }
                }

                RowLayout {
                    Label {
                        Layout.preferredWidth: 90
                        text: "Sheet size"
                    }

                    Text {
                        objectName: "sheetSizeLine"
                        Layout.fillWidth: true
                        text: app.album.hasAlbum && app.album.spec && app.album.spec.summary ? app.album.spec.summary : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                    }

                    CButton {
                        objectName: "changeSizeButton"
                        text: "Change…"
                        implicitHeight: 24
                        font.pixelSize: Theme.fontSmall
                        onClicked: dialog.sizeRequested()
                    }
                }
            }
        }

        ColumnLayout {
            spacing: 6

            Label {
                text: "How many sheets (spreads)"
            }

            CSegmented {
                objectName: "sheetsChoice"
                options: [
                    { label: "Auto", value: 0 },
                    { label: "10", value: 10 },
                    { label: "15", value: 15 },
                    { label: "20", value: 20 },
                    { label: "30", value: 30 },
                    { label: "40", value: 40 }
                ]
                value: dialog.build.spreads
                onChosen: v => dialog.setSpreads(v)
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                CNumberField {
                    objectName: "customSheets"
                    label: "Or exactly"
                    suffix: "sheets"
                    decimals: 0
                    minimum: 0
                    maximum: 500
                    value: dialog.build.spreads
                    onEdited: v => dialog.setSpreads(v)
                }

                CNumberField {
                    objectName: "customPhotos"
                    Layout.leftMargin: 6
                    label: "Use"
                    suffix: "photos"
                    decimals: 0
                    minimum: 0
                    maximum: 5000
                    value: dialog.build.photoCount
                    onEdited: v => {
                        dialog.build.photoCount = Math.round(v);
                        dialog.build.refresh();
                    }
                }

                Label {
                    objectName: "sheetsHint"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: dialog.sheetsHint()
                }
            }

            Label {
                objectName: "sheetsCaption"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: dialog.build.spreads === 0 ? "Auto lets the style decide from how many photographs there are." : "Photographs are spread as evenly as the layouts allow."
            }
        }

        ColumnLayout {
            spacing: 6

            Label {
                text: "Style"
            }

            CComboBox {
                objectName: "quickStyleList"
                Layout.fillWidth: true
                model: (dialog.build.styles || []).map(s => ({ label: s.name, value: s.name }))
                selectedValue: dialog.build.style
                onActivated: index => {
                    dialog.build.style = valueAt(index);
                    dialog.build.refresh();
                }
            }
        }

        ColumnLayout {
            objectName: "replaceGroup"
            visible: dialog.albumHasPhotos
            spacing: 6

            Label {
                text: "Spreads already in the album"
            }

            CSegmented {
                objectName: "quickReplaceChoice"
                options: [
                    { label: "Add after them", value: false },
                    { label: "Replace them", value: true }
                ]
                value: dialog.build.replace
                onChosen: v => dialog.build.replace = v
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: dialog.build.running
            spacing: 10

            ProgressBar {
                objectName: "quickProgress"
                Layout.fillWidth: true
                from: 0
                to: Math.max(1, dialog.build.progressTotal)
                // Read after `to`: a value written before a larger `to` stays clamped.
                value: Math.min(dialog.build.progressDone, to)
            }

            Label {
                objectName: "quickPhaseCaption"
                text: dialog.build.phase === "laying out" ? "Laying out the album…" : "Looking at photographs  " + dialog.build.progressDone + " / " + dialog.build.progressTotal
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            CButton {
                objectName: "moreOptionsButton"
                text: "More Options…"
                tip: "Choose the groups by hand, leave out duplicates, and every other option"
                enabled: !dialog.build.running
                onClicked: dialog.moreOptions()
            }

            Item {
                Layout.fillWidth: true
            }

            CButton {
                objectName: "quickCancel"
                text: dialog.build.running ? "Stop" : "Cancel"
                onClicked: {
                    if (dialog.build.running)
                        dialog.build.cancel();
                    else
                        dialog.close();
                }
            }

            CButton {
                objectName: "createAlbumButton"
                text: "Create Album"
                iconName: "template"
                primary: true
                enabled: !dialog.build.running && dialog.photoCount > 0
                onClicked: dialog.build.build()
            }
        }
    }
}
