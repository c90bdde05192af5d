import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// The layouts that hold exactly the photographs of the spread in view, best
// fitting first, as small previews above the canvas. The list stays as it is
// while the same layouts are listed, so that stepping through them with the
// keys only moves the highlight.
Rectangle {
    id: strip

    // The entries of app.templates.spreadMatches() last taken over.
    property var matches: []
    readonly property int spreadInView: app.album.currentSpread
    readonly property real cellWidth: 150
    // Read once for every cell: the controller works it out from the spread.
    readonly property string currentLayout: app.templates.currentLayoutId

    signal closeRequested
    signal moreRequested

    // Takes a fresh list only when other layouts, or the same in another
    // order, are listed; then shows the present layout once the list view has
    // the new model.
    function refresh() {
        const next = app.templates.spreadMatches();
        let changed = next.length !== matches.length;
        for (let i = 0; !changed && i < next.length; ++i)
            changed = String(next[i].id) !== String(matches[i].id);
        if (changed)
            matches = next;
        Qt.callLater(followCurrent);
    }

    // Scrolls the least distance that shows the present layout's cell whole.
    // The cell's place comes from its index: asking the list to show a cell
    // it has not made yet would make all its cells anew.
    function followCurrent() {
        const current = app.templates.currentLayoutId;
        const index = matches.findIndex(entry => String(entry.id) === current);
        if (index < 0)
            return;
        const left = layoutList.originX + index * (cellWidth + layoutList.spacing);
        const right = left + cellWidth;
        const first = layoutList.originX;
        const last = Math.max(first, first + layoutList.contentWidth - layoutList.width);
        let x = layoutList.contentX;
        if (left < x)
            x = left;
        else if (right > x + layoutList.width)
            x = right - layoutList.width;
        layoutList.contentX = Math.max(first, Math.min(x, last));
    }

    function statusText(photos, count, position) {
        if (photos <= 0)
            return "Put photographs on this spread to choose a layout for them.";
        if (count === 0)
            return photos === 1 ? "No layout holds exactly this photograph." : "No layout holds exactly these " + photos + " photographs.";
        let text = count + (count === 1 ? " matching layout" : " matching layouts") + " for " + photos + (photos === 1 ? " photograph" : " photographs");
        if (position)
            text += "  ·  layout " + position;
        return text + "  ·  press ↑ ↓ to try the next layout";
    }

    color: Theme.saSurface
    onVisibleChanged: {
        if (visible)
            refresh();
    }
    onSpreadInViewChanged: {
        if (visible)
            refresh();
    }

    Connections {
        target: app.album
        enabled: strip.visible
        ignoreUnknownSignals: true

        function onPublished() {
            strip.refresh();
        }
    }

    Connections {
        target: app.templates
        enabled: strip.visible
        ignoreUnknownSignals: true

        function onSelectionChanged() {
            strip.followCurrent();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                objectName: "layoutStatus"
                Layout.fillWidth: true
                text: strip.statusText(app.templates.spreadPhotos, strip.matches.length, app.templates.layoutPosition)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
            }

            CButton {
                objectName: "moreLayoutsButton"
                text: "More Layouts…"
                onClicked: strip.moreRequested()
            }

            CButton {
                objectName: "closeLayoutsButton"
                text: "Close"
                onClicked: strip.closeRequested()
            }
        }

        ListView {
            id: layoutList

            objectName: "layoutList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: strip.matches
            ScrollBar.horizontal: ScrollBar {}

            delegate: Rectangle {
                id: tile

                required property var modelData
                readonly property string layoutId: String(modelData.id)
                readonly property bool current: layoutId === strip.currentLayout

                objectName: "layoutTile"
                width: strip.cellWidth
                height: Math.max(0, layoutList.height - 12)
                radius: 4
                color: Theme.saRaised
                border.width: current ? 2 : 1
                border.color: current ? Theme.selection : tap.pressed || hover.hovered ? Theme.saLineStrong : Theme.saLine

                TemplatePreview {
                    anchors.fill: parent
                    anchors.margins: 6
                    key: tile.layoutId
                    frames: tile.modelData.frames || []
                    aspect: tile.modelData.aspect || 2
                    background: tile.modelData.background || ""
                    spread: tile.modelData.spread === true
                }

                HoverHandler {
                    id: hover
                }

                // A refused layout leaves the strip open; the controller says why.
                TapHandler {
                    id: tap

                    onTapped: {
                        if (app.templates.applyLayout(tile.layoutId))
                            strip.closeRequested();
                    }
                }
            }
        }
    }
}
