import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// Everything exported from the open project, newest first, one card per
// export. The history lives in the project; the page reads it from app.print
// and asks for reveals, reports and removals by the entry's id.
Item {
    id: page

    objectName: "exportHistoryPage"

    // The list the cards show. Replaced only by a list that differs, so that
    // an equal read keeps the cards and their open details.
    QtObject {
        id: shown

        property var entries: []

        function reload() {
            const next = app.hasProject && app.print ? Array.from(app.print.history || []) : [];
            if (JSON.stringify(next) !== JSON.stringify(entries))
                entries = next;
        }
    }

    function summary(e): string {
        const album = e.kind === "album";
        let text = String(e.format).toUpperCase();
        text += " · " + e.items + (e.items === 1 ? " item" : " items");
        text += " · " + e.fileCount + (e.fileCount === 1 ? " file" : " files");
        if (e.pixels !== "")
            text += " · " + e.pixels;
        if (album && e.dpi > 0)
            text += " at " + e.dpi + " dpi";
        if (album) {
            text += e.bleed ? " · with bleed" : " · trimmed";
            if (e.marks)
                text += " · trim marks";
        }
        return text + " · " + Number(e.seconds).toFixed(1) + " s";
    }

    function megabytes(bytes: real): string {
        return (bytes / 1048576).toFixed(bytes > 1048576 ? 1 : 2);
    }

    Component.onCompleted: shown.reload()

    Connections {
        target: app

        function onProjectChanged() {
            shown.reload();
        }
    }

    Connections {
        target: app.print

        function onHistoryChanged() {
            shown.reload();
        }
    }

    RowLayout {
        id: header

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.pad
        spacing: 12

        Text {
            text: "Export History"
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
        }

        Text {
            Layout.fillWidth: true
            text: "Kept in the project file. Files may have been moved or deleted since; the history only records what was written."
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
    }

    Rectangle {
        id: rule

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: Theme.pad
        height: 1
        color: Theme.line
    }

    Item {
        id: body

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: rule.bottom
        anchors.bottom: parent.bottom

        Text {
            objectName: "emptyText"
            anchors.centerIn: parent
            visible: shown.entries.length === 0
            horizontalAlignment: Text.AlignHCenter
            text: app.hasProject ? "Nothing has been exported from this project yet.\nExport from the Album workspace."
                                 : "Open a project to see its export history."
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
        }

        Flickable {
            id: list

            objectName: "exportHistoryList"
            anchors.fill: parent
            anchors.margins: Theme.pad
            clip: true
            contentWidth: width
            contentHeight: cards.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: cards

                width: list.width
                spacing: 10

                Repeater {
                    model: shown.entries

                    delegate: Rectangle {
                        id: card

                        required property var modelData
                        property bool open: false
                        readonly property var entry: modelData

                        objectName: "historyCard"
                        width: cards.width - 12
                        height: content.implicitHeight + 24
                        radius: Theme.radius
                        color: Theme.panel
                        border.width: 1
                        border.color: Theme.line

                        ColumnLayout {
                            id: content

                            x: 12
                            y: 12
                            width: card.width - 24
                            spacing: 6

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 10

                                Text {
                                    objectName: "documentText"
                                    text: card.entry.document
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    font.pixelSize: Theme.fontBody
                                    font.weight: Font.DemiBold
                                }

                                Text {
                                    text: card.entry.kind
                                    textFormat: Text.PlainText
                                    color: Theme.textFaint
                                    font.pixelSize: Theme.fontSmall
                                }

                                Text {
                                    objectName: "statusText"
                                    text: card.entry.status === "ok" ? "Done" : card.entry.status === "failed" ? "Failed" : "Cancelled"
                                    color: card.entry.status === "ok" ? Theme.success : card.entry.status === "failed" ? Theme.danger : Theme.warning
                                    font.pixelSize: Theme.fontSmall
                                }

                                Item {
                                    Layout.fillWidth: true
                                }

                                Text {
                                    text: card.entry.when
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pixelSize: Theme.fontSmall
                                }
                            }

                            Text {
                                objectName: "summaryText"
                                Layout.fillWidth: true
                                text: page.summary(card.entry)
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSmall
                            }

                            Text {
                                objectName: "failureText"
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: card.entry.message || ""
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.danger
                                font.pixelSize: Theme.fontSmall
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 12

                                Text {
                                    objectName: "checkText"
                                    readonly property int errors: card.entry.errors
                                    readonly property int warnings: card.entry.warnings

                                    text: errors > 0 || warnings > 0 ? "Check: " + errors + " errors, " + warnings + " warnings" : "Check: nothing found"
                                    color: errors > 0 ? Theme.danger : warnings > 0 ? Theme.warning : Theme.success
                                    font.pixelSize: Theme.fontSmall
                                }

                                Text {
                                    objectName: "missingText"
                                    visible: card.entry.missing === true
                                    text: "Some files are no longer where they were written"
                                    color: Theme.warning
                                    font.pixelSize: Theme.fontSmall
                                }

                                Item {
                                    Layout.fillWidth: true
                                }

                                CButton {
                                    objectName: "detailsButton"
                                    text: card.open ? "Hide Details" : "Details"
                                    onClicked: card.open = !card.open
                                }

                                CButton {
                                    objectName: "revealButton"
                                    text: "Show in File Manager"
                                    enabled: card.entry.fileCount > 0 || card.entry.folder !== ""
                                    onClicked: app.print.reveal(card.entry.id)
                                }

                                CButton {
                                    objectName: "reportButton"
                                    visible: card.entry.hasReport === true
                                    text: "Open Report"
                                    onClicked: app.print.openReport(card.entry.id)
                                }

                                CButton {
                                    objectName: "removeButton"
                                    danger: true
                                    text: "Remove"
                                    tip: "Forget this entry. The files themselves are not touched."
                                    onClicked: app.print.removeRecord(card.entry.id)
                                }
                            }

                            ColumnLayout {
                                objectName: "details"
                                Layout.fillWidth: true
                                visible: card.open
                                spacing: 4

                                Rectangle {
                                    Layout.fillWidth: true
                                    implicitHeight: 1
                                    color: Theme.line
                                }

                                Text {
                                    Layout.fillWidth: true
                                    text: card.entry.folder
                                    textFormat: Text.PlainText
                                    elide: Text.ElideMiddle
                                    color: Theme.textFaint
                                    font.pixelSize: Theme.fontSmall
                                }

                                Repeater {
                                    model: card.entry.files

                                    Text {
                                        required property var modelData

                                        objectName: "fileLine"
                                        Layout.fillWidth: true
                                        text: modelData.name + "  ·  " + page.megabytes(modelData.bytes) + " MB" + (modelData.exists ? "" : "  ·  not found")
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: modelData.exists ? Theme.text : Theme.textFaint
                                        font.pixelSize: Theme.fontSmall
                                    }
                                }

                                Repeater {
                                    model: card.entry.issues

                                    Text {
                                        required property var modelData

                                        objectName: "issueLine"
                                        Layout.fillWidth: true
                                        text: "• " + modelData.message
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        color: Theme.severityColor(modelData.severity)
                                        font.pixelSize: Theme.fontSmall
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
