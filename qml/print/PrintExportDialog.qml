import QtCore
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// Exports the album for print: what to write, the lab profile the check uses
// and the folder, beside what the check found. The dialog keeps only the
// user's choices; profiles, the check and the export belong to app.print.
Popup {
    id: dialog

    property string format: "jpg"
    property bool currentOnly: false
    property bool bleed: true
    property bool marks: false
    property bool report: true
    // The folder as the chooser gave it (a "file:" URL text) or as typed (a path).
    property string folder

    readonly property var formats: [
        { label: "JPEG", value: "jpg", note: "One JPEG per spread, quality 95." },
        { label: "TIFF (lossless)", value: "tiff", note: "One lossless TIFF per spread (LZW compressed)." },
        { label: "PNG (lossless)", value: "png", note: "One lossless PNG per spread." },
        { label: "PDF, vector pages", value: "pdf", note: "One PDF with a vector page per spread: photographs and text stay sharp at any size." },
        { label: "PDF for print (pictures, with boxes)", value: "pdf-print", note: "One PDF of full-resolution pictures with TrimBox and BleedBox set. Plain RGB: not PDF/X." }
    ]
    readonly property bool exporting: app.print.exporting

    function openFor(current: bool) {
        currentOnly = current;
        // Opening runs the check as the dialog is about to show.
        if (visible)
            app.print.refreshIssues();
        open();
    }

    function describeFormat(f): string {
        const found = formats.find(entry => entry.value === f);
        return (found || formats[formats.length - 1]).note;
    }

    function counted(n, word) {
        return n + " " + word + (Number(n) === 1 ? "" : "s");
    }

    function profileLine(profiles, id): string {
        const p = Array.from(profiles || []).find(entry => entry.id === id);
        if (!p)
            return "";
        return p.dpi + " dpi · bleed " + p.bleed + " mm · safe area " + p.safe + " mm · gutter " + p.gutter
                + " mm · warns below " + p.warnDpi + " dpi, errors below " + p.minDpi + " dpi";
    }

    function startExport() {
        app.print.exportAlbum({
            format: format,
            folder: folder,
            bleed: bleed,
            marks: marks,
            report: report,
            spreads: currentOnly ? "current" : "all"
        });
    }

    objectName: "printExportDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(1040, parent.width - 60) : 1040
    height: parent ? Math.min(700, parent.height - 60) : 700
    padding: 24
    modal: true
    focus: true
    closePolicy: exporting ? Popup.NoAutoClose : Popup.CloseOnEscape
    onAboutToShow: app.print.refreshIssues()

    T.Overlay.modal: Rectangle {
        color: Theme.dim
    }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.panel
        border.width: 1
        border.color: Theme.lineStrong
    }

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    component Rule: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.line
    }

    // An on/off choice: filled while on.
    component OnOff: CButton {
        property bool on

        primary: on
        implicitHeight: 26
        leftPadding: 8
        rightPadding: 8
        font.pixelSize: Theme.fontSmall
    }

    CFolderDialog {
        id: chooser

        objectName: "exportToChooser"
        title: "Export To"
        onAccepted: dialog.folder = selectedFolder.toString()
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            text: "Export for Print"
            color: Theme.text
            font.pixelSize: Theme.fontHeading
            font.weight: Font.DemiBold
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 22

            ColumnLayout {
                Layout.preferredWidth: 340
                Layout.maximumWidth: 340
                Layout.fillHeight: true
                Layout.alignment: Qt.AlignTop
                spacing: 10

                Caption {
                    text: "Format"
                }

                CComboBox {
                    objectName: "formatList"
                    Layout.fillWidth: true
                    model: dialog.formats
                    selectedValue: dialog.format
                    onActivated: dialog.format = currentValue
                }

                Text {
                    objectName: "formatNote"
                    Layout.fillWidth: true
                    text: dialog.describeFormat(dialog.format)
                    wrapMode: Text.Wrap
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                }

                Caption {
                    text: "Spreads"
                }

                CSegmented {
                    objectName: "spreadChoice"
                    options: [{ label: "All " + app.album.spreadCount, value: false }, { label: "This spread", value: true }]
                    value: dialog.currentOnly
                    onChosen: chosen => dialog.currentOnly = chosen
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 6

                    OnOff {
                        objectName: "bleedSwitch"
                        text: "Include bleed"
                        tip: "The sheet extends past the trim by the bleed, background and photographs running into it"
                        on: dialog.bleed
                        onClicked: dialog.bleed = !dialog.bleed
                    }

                    OnOff {
                        objectName: "marksSwitch"
                        text: "Trim marks"
                        tip: "Corner marks outside the bleed show where to cut"
                        on: dialog.marks
                        onClicked: dialog.marks = !dialog.marks
                    }

                    OnOff {
                        objectName: "reportSwitch"
                        text: "Write report"
                        tip: "A text file beside the pictures: settings, files with their SHA-256, and the check's findings"
                        on: dialog.report
                        onClicked: dialog.report = !dialog.report
                    }
                }

                Rule {}

                Caption {
                    text: "Lab profile (the numbers the check uses)"
                }

                CComboBox {
                    objectName: "profileList"
                    Layout.fillWidth: true
                    model: app.print.profiles
                    selectedValue: app.print.profileId
                    onActivated: {
                        app.print.profileId = currentValue;
                        app.print.refreshIssues();
                    }
                }

                Text {
                    objectName: "profileLine"
                    Layout.fillWidth: true
                    text: dialog.profileLine(app.print.profiles, app.print.profileId)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                }

                CButton {
                    objectName: "applyProfileButton"
                    text: "Give the Album These Numbers"
                    tip: "Set the album's resolution, bleed, safe area and gutter to the profile's (undoable)"
                    onClicked: {
                        app.print.applyProfile(app.print.profileId);
                        app.print.refreshIssues();
                    }
                }

                Rule {}

                Caption {
                    text: "Export to"
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    // A path typed is the folder as it is typed: it is the
                    // dialog's choice, no change to the project.
                    CTextField {
                        objectName: "folderField"
                        Layout.fillWidth: true
                        appliesAsTyped: true
                        placeholderText: "Choose a folder"
                        text: dialog.folder !== "" ? app.toLocalPath(dialog.folder) : ""
                        onTextEdited: dialog.folder = text
                    }

                    CButton {
                        objectName: "chooseFolderButton"
                        text: "Choose…"
                        onClicked: {
                            // The chooser starts in the folder chosen last, else in Pictures.
                            chooser.currentFolder = dialog.folder !== "" ? app.toFileUrl(dialog.folder) : StandardPaths.writableLocation(StandardPaths.PicturesLocation);
                            chooser.open();
                        }
                    }
                }

                Item {
                    Layout.fillHeight: true
                }
            }

            Rectangle {
                Layout.fillHeight: true
                implicitWidth: 1
                color: Theme.line
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14

                    Text {
                        text: "Check"
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                    }

                    Text {
                        objectName: "errorCount"
                        text: dialog.counted(app.print.errorCount, "error")
                        color: Theme.danger
                        font.pixelSize: Theme.fontBody
                    }

                    Text {
                        objectName: "warningCount"
                        text: dialog.counted(app.print.warningCount, "warning")
                        color: Theme.warning
                        font.pixelSize: Theme.fontBody
                    }

                    Text {
                        objectName: "noteCount"
                        text: dialog.counted(app.print.noteCount, "note")
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontBody
                    }

                    Text {
                        objectName: "checkingFiles"
                        visible: app.print.checkingFiles > 0
                        text: "Checking…"
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontBody
                    }

                    Item {
                        Layout.fillWidth: true
                    }

                    CButton {
                        objectName: "checkAgainButton"
                        text: "Check Again"
                        onClicked: app.print.refreshIssues()
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    radius: Theme.radius
                    color: Theme.photoWell
                    border.width: 1
                    border.color: Theme.line
                    clip: true

                    ListView {
                        id: findings

                        objectName: "preflightList"
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 8
                        clip: true
                        model: app.print.issues
                        ScrollBar.vertical: ScrollBar {}

                        delegate: Row {
                            id: finding

                            required property var modelData

                            width: ListView.view.width - 12
                            spacing: 8

                            Icon {
                                objectName: "findingIcon"
                                size: 13
                                name: finding.modelData.severity === "info" ? "info" : "warning"
                                color: Theme.severityColor(finding.modelData.severity)
                            }

                            Text {
                                objectName: "findingText"
                                width: finding.width - 21
                                text: finding.modelData.message
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.text
                                font.pixelSize: Theme.fontSmall
                            }
                        }
                    }

                    Text {
                        objectName: "nothingFound"
                        anchors.centerIn: parent
                        visible: findings.count === 0 && app.print.checkingFiles === 0
                        horizontalAlignment: Text.AlignHCenter
                        text: "Nothing found.\nThe check reads the layout and the photographs' pixel sizes;\nit does not judge colour, focus or content."
                        color: Theme.success
                        font.pixelSize: Theme.fontBody
                    }
                }

                Text {
                    objectName: "errorNote"
                    Layout.fillWidth: true
                    visible: app.print.errorCount > 0
                    text: "Errors will print badly. You can still export; the findings are kept in the export history."
                    wrapMode: Text.Wrap
                    color: Theme.danger
                    font.pixelSize: Theme.fontSmall
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Rectangle {
                objectName: "progressTrack"
                visible: dialog.exporting
                implicitWidth: 220
                implicitHeight: 4
                radius: 2
                color: Theme.line

                Rectangle {
                    objectName: "progressFill"
                    height: parent.height
                    radius: 2
                    color: Theme.accent
                    width: app.print.exportTotal > 0 ? parent.width * app.print.exportDone / app.print.exportTotal : 0
                }
            }

            Text {
                objectName: "progressText"
                visible: dialog.exporting
                text: "Writing spread " + Math.min(app.print.exportDone + 1, app.print.exportTotal) + " of " + app.print.exportTotal
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
            }

            Item {
                Layout.fillWidth: true
            }

            CButton {
                objectName: "closeButton"
                text: dialog.exporting ? "Stop" : "Close"
                onClicked: {
                    if (dialog.exporting)
                        app.print.cancelExport();
                    else
                        dialog.close();
                }
            }

            CButton {
                objectName: "exportButton"
                primary: true
                text: "Export"
                enabled: !dialog.exporting && dialog.folder !== ""
                onClicked: dialog.startExport()
            }
        }
    }
}
