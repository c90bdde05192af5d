import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The album's spreads under the canvas, left to right, each as a block of its
// photographs, with a slot at the end for a new spread. Spreads move by their
// grip, photographs by their cards; both are carried by invisible 1 × 1 px
// items whose properties are what the drop areas read.
Item {
    id: timeline

    // The designer page: its active, draggingInTimeline and dragPointerX.
    required property Item host
    // The page's drag ghost.
    required property Item ghost

    readonly property bool dragging: host.draggingInTimeline
    readonly property var spreads: host.active ? app.album.spreads : []
    // The spreads changed while a drag ran; they are taken when it ends.
    property bool stale: false
    // The strip brings the current spread into view only when it changes, so
    // the wheel and the scroll bar are never undone: the spread it last
    // brought, and whether it still follows that spread's tile as tiles are
    // made and grow (until the user scrolls).
    property int followed: -1
    property bool following: false
    // The tiles rise in when the strip first shows; tiles made later, as it
    // scrolls or is rebuilt, stand there at once.
    property bool risen: false

    // A rebuild during a drag would destroy the carrier under the pointer and
    // lose the drop, so the list keeps its tiles until the drag is over. The
    // new tiles stand where the old ones stood.
    function rebuild() {
        if (dragging) {
            stale = true;
            return;
        }
        stale = false;
        const first = spreadStrip.indexAt(spreadStrip.contentX + spreadStrip.leftMargin, spreadStrip.height / 2);
        const tile = first >= 0 ? spreadStrip.itemAtIndex(first) : null;
        const offset = tile ? spreadStrip.contentX - tile.x : 0;
        spreadStrip.model = spreads;
        if (follow())
            return;
        if (tile && first < spreadStrip.count) {
            spreadStrip.positionViewAtIndex(first, ListView.Beginning);
            const made = spreadStrip.itemAtIndex(first);
            if (made)
                scrollTo(made.x + offset);
        } else {
            showCurrent();
        }
    }

    // Brings a current spread other than the one followed into view; false
    // when there is none.
    function follow(): bool {
        const current = app.album.currentSpread;
        if (dragging || current === followed || current < 0 || current >= spreadStrip.count)
            return false;
        followed = current;
        following = true;
        showCurrent();
        return true;
    }

    // The user scrolls: the strip stays where they take it.
    function release() {
        following = false;
    }

    // Scrolls by the least amount that shows the spread in view whole. The
    // list only guesses where a tile it has not made yet lies, so once the
    // tile is made (and whenever it moves or grows) it is looked at again
    // while the strip follows it.
    function showCurrent() {
        const current = app.album.currentSpread;
        if (dragging || current < 0 || current >= spreadStrip.count)
            return;
        const tile = spreadStrip.itemAtIndex(current);
        if (!tile || tile.x < spreadStrip.contentX || tile.x + tile.width > spreadStrip.contentX + spreadStrip.width)
            spreadStrip.positionViewAtIndex(current, ListView.Contain);
    }

    // A tile of the current spread was made, moved or widened.
    function tileMoved() {
        if (following)
            Qt.callLater(showCurrent);
    }

    // Moves the list to x, kept between its two ends.
    function scrollTo(x) {
        // The list moves its origin as it measures tiles it had only guessed.
        const start = spreadStrip.originX - spreadStrip.leftMargin;
        const end = Math.max(start, spreadStrip.originX + spreadStrip.contentWidth - spreadStrip.width + spreadStrip.rightMargin);
        spreadStrip.contentX = Math.min(end, Math.max(start, x));
    }

    // One step of the scrolling while a drag is near either end of the list.
    function scrollStep() {
        const zone = 70;
        const x = host.mapToItem(spreadStrip, host.dragPointerX, 0).x;
        if (x < zone)
            scrollTo(spreadStrip.contentX - (zone - x) / 3);
        else if (x > spreadStrip.width - zone)
            scrollTo(spreadStrip.contentX + (x - (spreadStrip.width - zone)) / 3);
    }

    // Called by a carrier when its drag starts or stops.
    function carry(carrier, on, picture, caption) {
        if (on) {
            host.draggingInTimeline = true;
            ghost.begin(carrier, picture, caption);
        } else {
            host.draggingInTimeline = false;
            ghost.end();
        }
    }

    // A carrier going away mid-drag (its tile was made anew) ends its drag:
    // the drop areas lose it and nothing keeps scrolling.
    function abandon(carrier) {
        carrier.Drag.cancel();
        carry(carrier, false);
    }

    // What a photograph carrier brings: its spread (-1 from outside the
    // album) and the ids it moves; null for a source that is gone or carries
    // no photograph.
    function photoOf(source) {
        if (!source || source.assetId === undefined)
            return null;
        const from = source.fromSpread === undefined ? -1 : source.fromSpread;
        return {
            from: from,
            ids: from >= 0 ? [source.assetId] : app.album.photosToDrag(source.assetId)
        };
    }

    function openMenu(tile, x, y) {
        spreadMenu.spread = tile.spread;
        const p = tile.mapToItem(timeline, x, y);
        spreadMenu.popup(timeline, p.x, p.y);
    }

    onSpreadsChanged: rebuild()
    // The tiles are made anew after the carrier's own handlers have returned.
    onDraggingChanged: {
        if (!dragging && stale)
            Qt.callLater(rebuild);
    }
    Component.onCompleted: rebuild()

    Connections {
        target: app.album
        ignoreUnknownSignals: true

        function onChanged() {
            timeline.follow();
        }
    }

    Timer {
        id: edgeScroll

        objectName: "edgeScroll"
        interval: 16
        repeat: true
        running: timeline.dragging && timeline.host.dragPointerX >= 0
        onTriggered: timeline.scrollStep()
    }

    ListView {
        id: spreadStrip

        objectName: "timeline"
        anchors.fill: parent
        orientation: ListView.Horizontal
        clip: true
        spacing: 6
        leftMargin: 8
        rightMargin: 8
        boundsBehavior: Flickable.StopAtBounds
        onMovementStarted: timeline.release()
        ScrollBar.horizontal: ScrollBar {
            objectName: "timelineScrollBar"
            onPressedChanged: if (pressed)
                timeline.release()
        }

        // A mouse wheel turns only up and down; over this list it runs along it.
        WheelHandler {
            objectName: "timelineWheel"
            orientation: Qt.Vertical
            onWheel: event => {
                timeline.release();
                const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2;
                timeline.scrollTo(spreadStrip.contentX - step);
            }
        }

        delegate: Item {
            id: tile

            required property var modelData
            readonly property int spread: modelData.index
            readonly property bool current: spread === app.album.currentSpread
            property real shift: 18

            objectName: "tile" + spread
            width: Math.max(110, group.width + 36)
            // Made, moved or widened by pictures arriving before it, the
            // spread in view is looked at again.
            Component.onCompleted: {
                if (timeline.risen) {
                    opacity = 1;
                    shift = 0;
                } else {
                    rise.start();
                }
                if (current)
                    timeline.tileMoved();
            }
            onXChanged: if (current) timeline.tileMoved()
            onWidthChanged: if (current) timeline.tileMoved()
            height: ListView.view.height
            opacity: 0
            transform: Translate {
                y: tile.shift
            }

            // Rises in once, one tile after another.
            SequentialAnimation {
                id: rise

                onFinished: timeline.risen = true

                PauseAnimation {
                    duration: Math.min(tile.spread, 10) * Theme.durationRiseStagger
                }

                ParallelAnimation {
                    NumberAnimation {
                        target: tile
                        property: "opacity"
                        to: 1
                        duration: Theme.durationRiseFade
                        easing.type: Easing.OutCubic
                    }

                    NumberAnimation {
                        target: tile
                        property: "shift"
                        to: 0
                        duration: Theme.durationRise
                        easing.type: Easing.OutBack
                        easing.overshoot: 1.12
                    }
                }
            }

            Rectangle {
                anchors.fill: parent
                color: tile.current ? Theme.saGroup : "transparent"

                Behavior on color {
                    ColorAnimation {
                        duration: Theme.durationSlow
                        easing.type: Easing.OutCubic
                    }
                }
            }

            Rectangle {
                objectName: "currentBar"
                width: 4
                height: parent.height
                visible: tile.current
                color: Theme.saSeparator
            }

            Rectangle {
                x: tile.width - 4
                width: 4
                height: parent.height
                visible: tile.current
                color: Theme.saSeparator
            }

            TapHandler {
                acceptedButtons: Qt.LeftButton
                onTapped: app.album.currentSpread = tile.spread
            }

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: point => {
                    app.album.currentSpread = tile.spread;
                    timeline.openMenu(tile, point.position.x, point.position.y);
                }
            }

            Rectangle {
                objectName: "photoHighlight"
                anchors.fill: parent
                visible: dropHere.containsDrag
                color: "transparent"
                border.width: 3
                border.color: Theme.saYellow
            }

            Rectangle {
                objectName: "insertionBar"
                readonly property var from: dropSpread.containsDrag && dropSpread.drag.source ? dropSpread.drag.source.spreadIndex : undefined

                x: from > tile.spread ? 0 : tile.width - 5
                width: 5
                height: parent.height
                visible: from !== undefined && from !== tile.spread
                color: Theme.saYellow
            }

            Item {
                id: grip

                objectName: "grip"
                width: parent.width
                height: 16

                Row {
                    anchors.centerIn: parent
                    spacing: 3

                    Repeater {
                        model: 5

                        Rectangle {
                            width: 4
                            height: 4
                            radius: 2
                            color: gripArea.containsMouse || gripArea.drag.active ? "#444444" : "#8c8c8c"
                        }
                    }
                }

                Item {
                    id: spreadCarrier

                    readonly property int spreadIndex: tile.spread

                    objectName: "spreadCarrier"
                    width: 1
                    height: 1
                    Drag.keys: ["brevo/spread"]
                    Drag.active: gripArea.drag.active
                    Drag.onActiveChanged: timeline.carry(spreadCarrier, Drag.active, "", "Spread " + (tile.spread + 1))
                    onXChanged: if (Drag.active) timeline.ghost.follow()
                    onYChanged: if (Drag.active) timeline.ghost.follow()
                    Component.onDestruction: if (timeline.ghost.carrier === spreadCarrier) timeline.abandon(spreadCarrier)
                }

                MouseArea {
                    id: gripArea

                    objectName: "gripArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: drag.active ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    drag.target: spreadCarrier
                    drag.threshold: 6
                    // The carrier stays under the pointer, where the ghost and the drop are.
                    drag.smoothed: false
                    ToolTip.visible: containsMouse && !timeline.dragging
                    ToolTip.delay: Theme.toolTipDelayButton
                    ToolTip.text: "Drag to move this spread to another place in the album"
                    onPressed: mouse => {
                        spreadCarrier.x = mouse.x;
                        spreadCarrier.y = mouse.y;
                        app.album.currentSpread = tile.spread;
                    }
                    onReleased: if (drag.active) spreadCarrier.Drag.drop()
                }
            }

            Row {
                id: group

                objectName: "group"
                anchors.centerIn: parent
                anchors.verticalCenterOffset: 6
                spacing: 10

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tile.modelData.photos.length === 0
                    text: "Empty spread"
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                }

                Repeater {
                    model: tile.modelData.photos

                    Rectangle {
                        id: card

                        required property var modelData
                        // As on the canvas: the album found the file unreadable, or
                        // its picture could not be made.
                        readonly property bool unreadable: app.album.unreadablePhotos.indexOf(modelData.assetId) >= 0 || pic.status === Image.Error

                        objectName: "card"
                        width: pic.status === Image.Ready && pic.implicitHeight > 0 ? Math.round(80 * pic.implicitWidth / pic.implicitHeight) + 8 : 88
                        height: 92
                        color: "white"
                        border.width: 1
                        border.color: cardArea.containsMouse ? Theme.saYellow : Theme.saLineStrong
                        z: cardArea.containsMouse ? 2 : 0
                        scale: cardArea.containsMouse && !cardArea.drag.active ? 1.045 : 1

                        Behavior on scale {
                            NumberAnimation {
                                duration: Theme.durationLift
                                easing.type: Easing.OutCubic
                            }
                        }

                        Image {
                            id: pic

                            objectName: "pic"
                            anchors.fill: parent
                            anchors.margins: 4
                            visible: !card.unreadable
                            source: card.modelData.thumb
                            sourceSize.height: 200
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }

                        // Its frame prints empty; the canvas says so in these words.
                        Rectangle {
                            objectName: "cardUnreadable"
                            anchors.fill: parent
                            anchors.margins: 4
                            visible: card.unreadable
                            color: Theme.danger

                            Text {
                                anchors.fill: parent
                                anchors.margins: 3
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                wrapMode: Text.WordWrap
                                text: "Cannot be read: prints empty"
                                color: Theme.onAccent
                                font.pixelSize: Theme.fontSmall
                            }
                        }

                        Item {
                            id: photoCarrier

                            readonly property string assetId: card.modelData.assetId
                            readonly property int fromSpread: tile.spread

                            objectName: "photoCarrier"
                            width: 1
                            height: 1
                            Drag.keys: ["brevo/photo"]
                            Drag.active: cardArea.drag.active
                            Drag.onActiveChanged: timeline.carry(photoCarrier, Drag.active, String(card.modelData.thumb), "")
                            onXChanged: if (Drag.active) timeline.ghost.follow()
                            onYChanged: if (Drag.active) timeline.ghost.follow()
                            Component.onDestruction: if (timeline.ghost.carrier === photoCarrier) timeline.abandon(photoCarrier)
                        }

                        MouseArea {
                            id: cardArea

                            objectName: "cardArea"
                            anchors.fill: parent
                            hoverEnabled: true
                            acceptedButtons: Qt.LeftButton
                            cursorShape: drag.active ? Qt.ClosedHandCursor : Qt.PointingHandCursor
                            drag.target: photoCarrier
                            drag.threshold: 8
                            // The carrier stays under the pointer, where the ghost and the drop are.
                            drag.smoothed: false
                            onPressed: mouse => {
                                photoCarrier.x = mouse.x;
                                photoCarrier.y = mouse.y;
                            }
                            onClicked: app.album.currentSpread = tile.spread
                            onReleased: if (drag.active) photoCarrier.Drag.drop()
                        }
                    }
                }
            }

            DropArea {
                id: dropHere

                objectName: "dropHere"
                anchors.fill: parent
                keys: ["brevo/photo"]
                onDropped: drop => {
                    const photo = timeline.photoOf(drop.source);
                    if (photo && photo.from !== tile.spread)
                        app.templates.movePhotos(photo.ids, photo.from, tile.spread, false);
                }
            }

            DropArea {
                id: dropSpread

                objectName: "dropSpread"
                anchors.fill: parent
                keys: ["brevo/spread"]
                onDropped: drop => {
                    const source = drop.source;
                    if (source && source.spreadIndex !== undefined && source.spreadIndex !== tile.spread)
                        app.album.moveSpreadTo(source.spreadIndex, tile.spread);
                }
            }
        }

        footer: Item {
            width: 150
            height: ListView.view.height

            Rectangle {
                objectName: "newSlot"
                anchors.fill: parent
                anchors.topMargin: 14
                anchors.rightMargin: 14
                anchors.bottomMargin: 14
                anchors.leftMargin: 10
                radius: 8
                color: Qt.rgba(1, 1, 1, newSlotDrop.containsDrag ? 0.10 : 0.04)
                border.width: 1
                border.color: newSlotDrop.containsDrag ? Theme.saYellow : Theme.saLineStrong

                Column {
                    anchors.centerIn: parent
                    spacing: 6

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "plus"
                        size: 20
                        color: Theme.textMuted
                    }

                    Text {
                        width: 104
                        text: "Drop photos for a new spread"
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }

            DropArea {
                id: newSlotDrop

                objectName: "newSlotDrop"
                anchors.fill: parent
                keys: ["brevo/photo"]
                onDropped: drop => {
                    const photo = timeline.photoOf(drop.source);
                    if (!photo)
                        return;
                    if (photo.from >= 0)
                        app.templates.movePhotos(photo.ids, photo.from, app.album.spreadCount, true);
                    else
                        app.templates.createSpread(photo.ids);
                }
            }
        }
    }

    CMenu {
        id: spreadMenu

        // The tile the menu was opened on; its spread is the one in view.
        property int spread: 0

        objectName: "spreadTileMenu"

        CMenuItem {
            objectName: "moveEarlier"
            text: "Move Earlier"
            enabled: spreadMenu.spread > 0
            onTriggered: app.album.moveSpread(-1)
        }

        CMenuItem {
            objectName: "moveLater"
            text: "Move Later"
            enabled: spreadMenu.spread < app.album.spreadCount - 1
            onTriggered: app.album.moveSpread(1)
        }

        CMenuSeparator {}

        CMenuItem {
            objectName: "addSpread"
            text: "Add Spread"
            onTriggered: app.album.addSpread()
        }

        CMenuItem {
            objectName: "duplicateSpread"
            text: "Duplicate Spread"
            onTriggered: app.album.duplicateSpread()
        }

        CMenuSeparator {}

        CMenuItem {
            objectName: "deleteSpread"
            text: "Delete Spread"
            enabled: app.album.spreadCount > 1
            onTriggered: app.album.deleteSpread()
        }
    }
}
