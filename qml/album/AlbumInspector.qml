import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The designer's property panel: the selected layer, or with nothing selected
// the spread and the document with its check before export. It keeps no data:
// every value is read from the controllers and every change goes back to them.
Rectangle {
    id: panel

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

                DocumentProperties {
                    width: documentColumn.width
                    inspector: panel
                }

                SpreadGridSection {
                    width: documentColumn.width
                    inspector: panel
                }
            }

            Column {
                id: selectionColumn

                objectName: "selectionColumn"
                width: parent.width
                spacing: 10
                visible: panel.has

                ArrangeSection {
                    width: selectionColumn.width
                    inspector: panel
                }

                FrameSection {
                    width: selectionColumn.width
                    inspector: panel
                }

                TextSection {
                    width: selectionColumn.width
                    inspector: panel
                }

                ShapeSection {
                    width: selectionColumn.width
                    inspector: panel
                }
            }
        }
    }
}
