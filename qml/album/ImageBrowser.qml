import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// The designer's source of photographs: a bar of the photo list's choices over
// a grid of the project's photographs, faded once placed. A double-click
// places a photograph, a drag carries it (or the selection it belongs to) to
// the canvas or the timeline, and a timeline photograph dropped here leaves
// its spread.
Rectangle {
    id: browser

    // The designer page: its size, active flag, drag state and signals.
    required property Item host
    // The page's drag ghost, which follows this browser's drags.
    required property Item ghost

    color: Theme.saBrowser

    // Takes a timeline photograph off its spread; the photograph alone, never
    // the selection. A source that is gone or carries no photograph is ignored.
    DropArea {
        objectName: "browserDrop"
        anchors.fill: parent
        keys: ["brevo/photo"]
        onDropped: drop => {
            const source = drop.source;
            if (!source || typeof source.assetId !== "string" || source.assetId === "")
                return;
            const from = typeof source.fromSpread === "number" ? source.fromSpread : -1;
            if (from >= 0)
                app.templates.movePhotos([source.assetId], from, -1, false);
        }
    }

    Rectangle {
        id: bar

        objectName: "browserBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 32
        color: Theme.saBrowserBar

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.saBrowserLine
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 10
            spacing: 8

            SaButton {
                objectName: "importButton"
                text: "Import Images"
                onClicked: browser.host.libraryRequested()
            }

            SaCombo {
                objectName: "usedChoice"
                // Wide enough for its longest entry.
                Layout.preferredWidth: entriesWidth - 2 * (entryPadding + popupPadding) + leftPadding + rightPadding
                model: [
                    {
                        label: "All images",
                        value: "all"
                    },
                    {
                        label: "Unused images",
                        value: "unused"
                    }
                ]
                selectedValue: app.photos.unusedOnly ? "unused" : "all"
                onActivated: {
                    app.photos.unusedOnly = currentValue === "unused";
                    sync();
                }
            }

            Text {
                text: "Bins:"
                color: Theme.text
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
            }

            Row {
                spacing: 4

                SaButton {
                    objectName: "allBinsButton"
                    text: "All"
                    on: app.photos.binFilter === ""
                    onClicked: app.photos.binFilter = ""
                }

                Repeater {
                    model: app.bins

                    SaButton {
                        required property var modelData

                        objectName: "binButton"
                        // A long name is cut short, so that the bar keeps its filter and size slider in view.
                        width: Math.min(implicitWidth, 160)
                        text: modelData.name
                        on: app.photos.binFilter === modelData.id
                        onClicked: app.photos.binFilter = modelData.id
                    }
                }
            }

            Item {
                Layout.fillWidth: true
            }

            Text {
                text: "Filter:"
                color: Theme.text
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
            }

            SaCombo {
                objectName: "orderChoice"
                Layout.preferredWidth: 150
                model: [
                    {
                        label: "Sort by import order",
                        value: "manual"
                    },
                    {
                        label: "Sort by file name",
                        value: "name"
                    },
                    {
                        label: "Sort by time taken",
                        value: "captured"
                    },
                    {
                        label: "Sort by rating",
                        value: "rating"
                    },
                    {
                        label: "Sort by colour label",
                        value: "label"
                    },
                    {
                        label: "Sort by camera",
                        value: "camera"
                    }
                ]
                selectedValue: app.photos.sortKey
                onActivated: {
                    app.photos.sortKey = currentValue;
                    sync();
                }
            }

            Slider {
                id: sizeSlider

                objectName: "sizeSlider"
                Layout.preferredWidth: 100
                from: 56
                to: 200
                value: browser.host.thumbSize
                onMoved: browser.host.thumbSize = Math.round(value)

                background: Rectangle {
                    x: sizeSlider.leftPadding
                    y: sizeSlider.topPadding + (sizeSlider.availableHeight - height) / 2
                    width: sizeSlider.availableWidth
                    height: 3
                    radius: 2
                    color: Theme.saLineStrong
                }

                handle: Rectangle {
                    x: sizeSlider.leftPadding + sizeSlider.visualPosition * (sizeSlider.availableWidth - width)
                    y: sizeSlider.topPadding + (sizeSlider.availableHeight - height) / 2
                    width: 12
                    height: 12
                    radius: 6
                    color: Theme.accent
                    border.width: 1
                    border.color: Theme.accentHover
                }
            }
        }
    }

    GridView {
        id: photoStrip

        objectName: "photoGrid"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        topMargin: 8
        leftMargin: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: browser.host.thumbSize + 10
        cellHeight: browser.host.thumbSize + 14
        // The thumbnail cache keeps 320 and 640 px pictures (ThumbnailProvider::edgeFor): a cell takes the
        // smaller one while it covers the cell's pixels, since a larger picture
        // costs memory and drawing time and only loses detail when shrunk.
        readonly property int pictureEdge: browser.host.thumbSize * Screen.devicePixelRatio <= 320 ? 320 : 640
        // A page that is not shown holds no cells.
        model: browser.host.active ? app.photos : null

        ScrollBar.vertical: ScrollBar {
            id: scrollBar
        }

        delegate: Item {
            id: photo

            required property int index
            required property string assetId
            required property string thumb
            required property bool selected
            required property bool used
            required property int userRotation
            // The album found the file unreadable, or its picture could not be
            // made (a missing file has no picture address at all).
            readonly property bool unreadable: app.album.unreadablePhotos.indexOf(assetId) >= 0 || pictureFailed
            property bool pictureFailed: false

            width: photoStrip.cellWidth
            height: photoStrip.cellHeight

            Rectangle {
                objectName: "photoTile"
                anchors.fill: parent
                anchors.margins: 5
                color: Theme.saThumb
                border.width: photo.selected ? 3 : 0
                border.color: Theme.saYellow

                Item {
                    id: pictureArea

                    anchors.fill: parent
                    anchors.margins: 4

                    // A quarter turn swaps the box so the turned picture fits the area.
                    Image {
                        readonly property bool quarter: photo.userRotation % 180 !== 0

                        objectName: "photoPicture"
                        onStatusChanged: photo.pictureFailed = status === Image.Error
                        anchors.centerIn: parent
                        width: quarter ? pictureArea.height : pictureArea.width
                        height: quarter ? pictureArea.width : pictureArea.height
                        visible: photo.thumb !== ""
                        source: photo.thumb
                        asynchronous: true
                        sourceSize.width: photoStrip.pictureEdge
                        sourceSize.height: photoStrip.pictureEdge
                        fillMode: Image.PreserveAspectFit
                        rotation: photo.userRotation
                        opacity: photo.used ? 0.4 : 1
                    }
                }

                // Its frames print empty; the export check says so in these words.
                Rectangle {
                    objectName: "unreadableMark"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: unreadableWords.implicitHeight + 6
                    visible: photo.unreadable
                    color: Theme.danger

                    Text {
                        id: unreadableWords

                        anchors.fill: parent
                        anchors.margins: 3
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.WordWrap
                        text: "Cannot be read"
                        color: Theme.onAccent
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }
        }
    }

    Text {
        objectName: "emptyText"
        anchors.centerIn: photoStrip
        visible: app.photos.count === 0
        // Says whose filter leaves nothing: this browser's "Unused images" or the Library's.
        text: app.photos.totalCount === 0 ? "Import photographs in the Library to place them here." : !app.photos.unusedOnly ? "No photographs match the Library's current filters." : app.photos.usedCount >= app.photos.totalCount ? "Every photograph is placed. Choose \"All images\" to see them." : "No unused photographs match the Library's current filters."
        color: Theme.text
        font.pixelSize: Theme.fontBody
    }

    // One pointer area over the grid and one carrier outside the cells: a
    // photo list that changes during a drag remakes the cells but neither
    // ends the drag nor loses its drop.
    MouseArea {
        id: pointer

        // The row pressed, -1 for a press between cells.
        property int row: -1

        objectName: "photoPointer"
        anchors.fill: photoStrip
        anchors.rightMargin: scrollBar.width
        drag.target: row >= 0 ? carrier : null
        drag.threshold: 8
        // The carrier stays under the pointer, where the drop lands.
        drag.smoothed: false
        onPressed: mouse => {
            const point = mapToItem(photoStrip.contentItem, mouse.x, mouse.y);
            row = photoStrip.indexAt(point.x, point.y);
            const cell = row >= 0 ? photoStrip.itemAtIndex(row) : null;
            if (!cell) {
                row = -1;
                return;
            }
            carrier.assetId = cell.assetId;
            carrier.picture = cell.thumb;
            carrier.x = mouse.x;
            carrier.y = mouse.y;
        }
        onClicked: mouse => {
            if (row < 0)
                return;
            const toggle = (mouse.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0;
            app.photos.select(row, toggle, (mouse.modifiers & Qt.ShiftModifier) !== 0);
        }
        onDoubleClicked: {
            if (row >= 0)
                app.album.placePhoto(carrier.assetId);
        }
        onReleased: {
            if (drag.active)
                carrier.Drag.drop();
        }

        // The drag's source: an invisible point under the pointer.
        Item {
            id: carrier

            property string assetId
            readonly property int fromSpread: -1
            property string picture

            // Ends what the drag started, also when the carrier goes first.
            function finish() {
                if (browser.host)
                    browser.host.draggingInTimeline = false;
                if (browser.ghost)
                    browser.ghost.end();
            }

            objectName: "browserCarrier"
            width: 1
            height: 1
            Drag.active: pointer.drag.active
            Drag.keys: ["brevo/photo"]
            Drag.hotSpot.x: 0
            Drag.hotSpot.y: 0
            Drag.onActiveChanged: {
                if (!Drag.active) {
                    finish();
                    return;
                }
                browser.host.draggingInTimeline = true;
                browser.ghost.begin(carrier, picture, "");
            }
            onXChanged: {
                if (Drag.active)
                    browser.ghost.follow();
            }
            onYChanged: {
                if (Drag.active)
                    browser.ghost.follow();
            }
            Component.onDestruction: {
                if (browser.ghost && browser.ghost.carrier === carrier)
                    finish();
            }
        }
    }
}
