import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// Lists the editor's keyboard commands in four groups over two columns. It
// only shows; the page's keys open and close it.
EditorSheet {
    id: sheet

    readonly property var groups: [
        {
            title: "View",
            rows: [
                ["Z", "Zoom tool"],
                ["H  or  Space", "Hand tool"],
                ["Ctrl++  Ctrl+−", "Zoom in, out"],
                ["Ctrl+0  /  Ctrl+1", "Fit  /  100 %"],
                ["\\", "Show the original"],
                ["Y  /  Shift+Y", "Before/after: side, top"],
                ["Shift+R", "Reference view: compare with another photo"],
                ["J", "Show clipping"],
                ["I", "Information over the picture"],
                ["Tab", "Hide the side panels"],
                ["Shift+Tab", "Hide every bar"],
                ["L", "Dim, black out, lights on"],
                ["F", "Full screen"]
            ]
        },
        {
            title: "Tools",
            rows: [
                ["R", "Crop and straighten"],
                ["X", "Turn the crop frame on its side"],
                ["A", "Angle tool: draw a line to level"],
                ["O  /  Shift+O", "Crop guide: next, turn"],
                ["Q", "Remove"],
                ["W", "White balance picker"],
                ["M", "Masking"],
                ["O", "Show or hide the mask overlay"],
                ["K", "Brush mask"],
                ["Shift+M", "Linear (graduated) mask"],
                ["Shift+O", "Radial mask"],
                ["[  ]", "Brush size (rotate when no brush)"],
                ["Shift+[  Shift+]", "Brush feather"],
                ["Return", "Close the tool"]
            ]
        },
        {
            title: "Settings",
            rows: [
                ["Ctrl+U", "Auto tone"],
                ["Ctrl+Shift+U", "Auto white balance"],
                ["V", "Black and white / color"],
                ["Ctrl+Shift+R", "Reset all settings"],
                ["Ctrl+Shift+C  /  Ctrl+Shift+V", "Copy (choose), paste"],
                ["Alt+click a panel title", "Solo: open it, fold the others"],
                ["Ctrl+Alt+↑  Ctrl+Alt+↓", "Previous, next panel"],
                [",  .", "Previous, next slider"],
                ["-  =", "Lower, raise (Shift more)"]
            ]
        },
        {
            title: "Photographs",
            rows: [
                ["←  →", "Previous, next photograph"],
                ["Shift+←  Shift+→", "Add the neighbour to the selection"],
                ["Shift+click", "Select every photograph in between"],
                ["0 – 5", "Star rating"],
                ["6 7 8 9", "Red, yellow, green, blue label"],
                ["P  U  X", "Pick, unflag, reject"],
                ["Ctrl+Alt+S", "Sync to the selected"],
                ["Ctrl+Alt+V", "Paste previous look"],
                ["Ctrl+Alt+Shift+M", "Match total exposures"],
                ["G  E", "Back to the Library"],
                ["Ctrl+/  or  ?", "This sheet"]
            ]
        }
    ]

    // Every chip takes the width of the widest key text when 118 px is too narrow.
    readonly property real chipWidth: {
        let widest = 0;
        for (const group of groups) {
            for (const row of group.rows)
                widest = Math.max(widest, Math.ceil(chipMetrics.advanceWidth(row[0])) + 12);
        }
        return Math.max(118, widest);
    }

    // The widest description, so that none is cut where the page has room.
    readonly property real textWidth: {
        let widest = 0;
        for (const group of groups) {
            for (const row of group.rows)
                widest = Math.max(widest, Math.ceil(textMetrics.advanceWidth(row[1])) + 2);
        }
        return widest;
    }

    // Two columns of chip and description, the column gap and the scroll bar's room.
    implicitWidth: leftPadding + rightPadding + 2 * (chipWidth + 10 + textWidth) + 36 + 12
    implicitHeight: title.implicitHeight + 10 + grid.implicitHeight + topPadding + bottomPadding
    height: Math.min(implicitHeight, (page ? page.height : parent.height) - 40)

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
        spacing: 10

        // The page's keys rest while a sheet is open; these close it again.
        Shortcut {
            sequences: ["Ctrl+/", "?"]
            enabled: sheet.opened
            onActivated: sheet.close()
        }

        Text {
            id: title

            objectName: "keysTitle"
            text: "Keyboard shortcuts"
            color: Theme.edTextBright
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
        }

        Flickable {
            id: scroll

            objectName: "keysScroll"
            width: parent.width
            height: sheet.availableHeight - y
            contentWidth: width
            contentHeight: grid.implicitHeight
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Grid {
                id: grid

                width: scroll.width - 12
                columns: 2
                columnSpacing: 36
                rowSpacing: 10

                Repeater {
                    model: sheet.groups

                    Column {
                        id: group

                        required property var modelData

                        width: (grid.width - grid.columnSpacing) / 2
                        spacing: 3

                        Text {
                            text: group.modelData.title.toUpperCase()
                            color: Theme.edText
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.9
                        }

                        Repeater {
                            model: group.modelData.rows

                            Row {
                                id: line

                                required property var modelData

                                objectName: "keysRow_" + modelData[0]
                                width: group.width
                                spacing: 10

                                Rectangle {
                                    objectName: "keysChip"
                                    width: sheet.chipWidth
                                    height: 20
                                    radius: 6
                                    color: Theme.edChip

                                    Text {
                                        anchors.centerIn: parent
                                        text: line.modelData[0]
                                        textFormat: Text.PlainText
                                        color: Theme.edTextBright
                                        font.pixelSize: Theme.fontSmall
                                        font.weight: Font.Medium
                                    }
                                }

                                Text {
                                    objectName: "keysText"
                                    width: line.width - sheet.chipWidth - line.spacing
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: line.modelData[1]
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.edText
                                    font.pixelSize: Theme.edFont
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    FontMetrics {
        id: chipMetrics

        font.pixelSize: Theme.fontSmall
        font.weight: Font.Medium
    }

    FontMetrics {
        id: textMetrics

        font.pixelSize: Theme.edFont
    }
}
