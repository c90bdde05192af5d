import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The designer's property panel: the selected layer, or with nothing selected
// the spread and the document with its check before export. It keeps no data:
// every value is read from the controllers and every change goes back to them.
Rectangle {
    id: panel

    // A section caption, written in capitals by the section.
    component Heading: Text {
        topPadding: 6
        color: Theme.textFaint
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
    }

    component Band: Rectangle {
        id: band

        property string text

        width: parent ? parent.width : 100
        height: 24
        color: Theme.dark ? "#26272a" : "#efefed"

        Text {
            anchors.centerIn: parent
            text: band.text
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
        }
    }

    component InfoRow: Row {
        id: row

        property string label: ""
        property string value: ""

        width: parent ? parent.width : 100
        spacing: 8

        // Both wrap rather than cut: a camera's or an exposure's words are read whole.
        Text {
            width: row.width * 0.42
            text: row.label
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        Text {
            objectName: "infoValue"
            width: row.width * 0.58 - row.spacing
            text: row.value
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Theme.text
            font.pixelSize: Theme.fontSmall
        }
    }

    component Tool: CButton {
        implicitHeight: 26
        leftPadding: 8
        rightPadding: 8
        font.pixelSize: Theme.fontSmall
    }

    property string mode: "album"
    property bool locked: false
    readonly property bool social: mode !== "album"
    readonly property var checks: social ? app.social.warnings : app.album.warnings
    readonly property var l: app.album.layer || ({})
    // From the map itself, not the selection count, so that a section never
    // reads a key of a layer that has just gone.
    readonly property bool has: l.id !== undefined
    readonly property string kind: has && l.type !== undefined ? l.type : ""
    // The text section's box, which the canvas's request to edit a text reaches.
    property Item textBox: null
    readonly property alias documentColumn: documentColumn
    readonly property alias selectionColumn: selectionColumn

    signal sizeRequested
    signal closeRequested
    signal autoOptionsRequested
    signal editPhotoRequested(string assetId)

    // One finished edit: a single undo step when it changed anything.
    function set(name: string, value, label: string) {
        app.album.setLayerValue(name, value);
        app.album.commit(label);
    }

    function editText() {
        if (!textBox)
            return;
        textBox.forceActiveFocus();
        textBox.selectAll();
    }

    color: Theme.saSurface

    Flickable {
        id: scroller

        objectName: "inspectorScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.height + 2 * Theme.pad
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // In the right margin, clear of the controls' right ends.
        ScrollBar.vertical: ScrollBar {
            objectName: "inspectorScrollBar"
        }

        Column {
            id: content

            x: Theme.pad
            y: Theme.pad
            width: scroller.width - 2 * Theme.pad
            spacing: 10

            Column {
                id: documentColumn

                objectName: "documentColumn"
                width: parent.width
                spacing: 10
                visible: !panel.has

                // Loaded by address: the sections are built from this panel's
                // components, which a reference by type from here would make a cycle of.
                Repeater {
                    model: ["DocumentProperties.qml", "SpreadGridSection.qml"]

                    Loader {
                        required property string modelData

                        width: documentColumn.width
                        Component.onCompleted: setSource(Qt.resolvedUrl(modelData), { inspector: panel })
                    }
                }
            }

            Column {
                id: selectionColumn

                objectName: "selectionColumn"
                width: parent.width
                spacing: 10
                visible: panel.has

                // The sections use this panel's components, so they are loaded
                // by name once the panel exists rather than declared as types.
                Repeater {
                    model: ["ArrangeSection.qml", "FrameSection.qml", "TextSection.qml", "ShapeSection.qml"]

                    Loader {
                        required property string modelData

                        width: selectionColumn.width
                        // The section's own height, not the one it had when loaded.
                        height: item ? item.implicitHeight : 0
                        Component.onCompleted: setSource(modelData, { inspector: panel })
                    }
                }
            }
        }
    }
}
