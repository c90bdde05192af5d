import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// One cell of the library grid: the thumbnail turned by the user's rotation,
// the marks as badges and the file name. It only reports pointer gestures;
// the host turns them into selection changes, the large preview or the menu.
Item {
    id: tile

    // The photograph's row in the list, and the list.
    property int index: -1
    property QtObject photos: null
    // False while the grid keeps the tile aside for another row.
    property bool following: true
    // False while out of sight: changes of the list may reach it a moment later.
    property bool inView: true
    // Set by the grid, which reads the screen once for every tile.
    property int pixelRatio: 1

    readonly property alias fileName: cell.fileName
    readonly property alias thumb: cell.thumb
    readonly property alias isRaw: cell.isRaw
    readonly property alias missing: cell.missing
    readonly property alias selected: cell.selected
    readonly property alias format: cell.format
    readonly property alias stars: cell.stars
    readonly property alias colorLabel: cell.colorLabel
    readonly property alias flag: cell.flag
    readonly property alias userRotation: cell.userRotation
    readonly property alias edited: cell.edited
    readonly property alias recipeUnread: cell.recipeUnread

    signal clicked(int index, bool toggle, bool extend)
    signal opened(int index)
    signal contextRequested(int index, real x, real y)

    component Badge: Image {
        sourceSize.width: width
        sourceSize.height: height
    }

    PhotoCell {
        id: cell

        model: tile.photos
        index: tile.index
        active: tile.following
        immediate: tile.inView
    }

    visible: cell.valid

    Rectangle {
        id: well

        objectName: "well"
        x: 5
        y: 5
        width: tile.width - 10
        height: tile.height - 29
        radius: 4
        color: Theme.photoWell
        border.width: tile.selected ? 2 : area.containsMouse ? 1 : 0
        border.color: tile.selected ? Theme.selection : Theme.lineStrong

        Image {
            id: picture

            readonly property bool sideways: tile.userRotation % 180 !== 0

            objectName: "picture"
            anchors.centerIn: parent
            // Within the well's 4 px margin, turned by the user's rotation.
            width: (sideways ? well.height : well.width) - 8
            height: (sideways ? well.width : well.height) - 8
            rotation: tile.userRotation
            visible: tile.thumb !== "" && !cell.thumbHeld
            source: tile.thumb
            sourceSize.width: Math.round(well.width * tile.pixelRatio)
            sourceSize.height: Math.round(well.height * tile.pixelRatio)
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: true
            opacity: status !== Image.Ready ? 0 : tile.flag === -1 ? 0.35 : 1

            Behavior on opacity {
                NumberAnimation {
                    duration: Theme.durationQuick
                }
            }
        }

        // Made only for a tile without a picture, so that scrolling and
        // filtering never build it for the others.
        Loader {
            objectName: "noPicture"
            anchors.centerIn: parent
            active: visible
            visible: !cell.thumbHeld && (tile.thumb === "" || picture.status === Image.Error)

            sourceComponent: Column {
                spacing: 6

                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: tile.missing ? "warning" : "photo"
                    size: 26
                    stroke: 1.2
                    color: tile.missing ? Theme.danger : Theme.textFaint
                }

                Text {
                    objectName: "noPictureText"
                    width: well.width - 16
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: tile.missing ? "File not found" : "Cannot be decoded"
                    font.pixelSize: Theme.fontSmall
                    color: tile.missing ? Theme.danger : Theme.textFaint
                }
            }
        }

        Rectangle {
            objectName: "formatBadge"
            x: 6
            y: 6
            width: formatText.implicitWidth + 10
            height: 16
            visible: tile.isRaw
            radius: 3
            color: Theme.raised
            border.width: 1
            border.color: Theme.lineStrong

            Text {
                id: formatText

                anchors.centerIn: parent
                text: tile.format
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
                color: Theme.textMuted
            }
        }

        // Each badge is one picture of its shape and marks, shared by every
        // tile: the badges of all tiles then come from one texture and are
        // drawn together, and a tile given another photograph only points a
        // badge at another shared picture.
        Badge {
            id: flagBadge

            objectName: "flagBadge"
            x: well.width - width - 6
            y: 6
            width: 20
            height: 20
            visible: tile.flag !== 0
            source: tile.flag > 0 ? TileIcons.pick : tile.flag < 0 ? TileIcons.reject : ""
        }

        Badge {
            objectName: "ratingPill"
            x: 6
            y: well.height - height - 6
            // Room for five stars of 10 px, 1 px apart, lit or not.
            width: 5 * 11 - 1 + 10
            height: 18
            visible: tile.stars > 0
            source: tile.stars > 0 ? TileIcons.pills[Math.min(tile.stars, 5) - 1] : ""
        }

        Badge {
            objectName: "editedBadge"
            x: well.width - width - (flagBadge.visible ? 30 : 6)
            y: 6
            width: 20
            height: 20
            visible: tile.edited
            source: tile.edited ? TileIcons.edited : ""
        }

        // In the edited badge's place: the photograph shows unedited, and the
        // editor will not change its recipe. Made only for such a photograph.
        Loader {
            objectName: "recipeUnreadMark"
            x: well.width - width - (flagBadge.visible ? 30 : 6)
            y: 6
            width: 20
            height: 20
            active: tile.recipeUnread
            visible: active

            sourceComponent: Badge {
                objectName: "recipeUnreadBadge"
                source: TileIcons.recipeUnread
                ToolTip.visible: area.containsMouse
                ToolTip.delay: Theme.toolTipDelayIcon
                ToolTip.text: "The stored edit could not be read."
            }
        }

        Badge {
            objectName: "labelDot"
            x: well.width - width - 7
            y: well.height - height - 7
            width: 12
            height: 12
            visible: source != ""
            source: TileIcons.dots[tile.colorLabel] ?? ""
        }
    }

    Text {
        objectName: "nameLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideMiddle
        text: tile.fileName
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontSmall
        color: tile.selected ? Theme.text : Theme.textMuted
    }

    // The drag's source: an invisible point that follows the pointer, so the
    // drop lands where the pointer is.
    Item {
        id: carrier

        objectName: "dragCarrier"
        width: 1
        height: 1
        Drag.active: area.drag.active
        Drag.keys: ["brevo/photos"]
        Drag.hotSpot.x: 0
        Drag.hotSpot.y: 0
    }

    MouseArea {
        id: area

        // Set when the press itself made this photograph the selection, so that
        // a drag from it carries this photograph and its release adds nothing.
        property bool selectedOnPress: false

        objectName: "tileArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        drag.target: pressedButtons & Qt.RightButton ? null : carrier
        drag.threshold: 10
        onPressed: mouse => {
            // The keyboard leaves any text field for the culling keys.
            area.forceActiveFocus();
            selectedOnPress = false;
            if (mouse.button === Qt.RightButton) {
                if (!tile.selected)
                    tile.clicked(tile.index, false, false);
                tile.contextRequested(tile.index, mouse.x, mouse.y);
                return;
            }
            carrier.x = mouse.x;
            carrier.y = mouse.y;
            if (!tile.selected && mouse.modifiers === Qt.NoModifier) {
                tile.clicked(tile.index, false, false);
                selectedOnPress = true;
            }
        }
        // A press that became a drag, or the second release of a double-click,
        // is no click.
        onClicked: mouse => {
            if (mouse.button !== Qt.LeftButton || selectedOnPress)
                return;
            const toggle = (mouse.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0;
            tile.clicked(tile.index, toggle, (mouse.modifiers & Qt.ShiftModifier) !== 0);
        }
        onDoubleClicked: mouse => {
            if (mouse.button === Qt.LeftButton)
                tile.opened(tile.index);
        }
        onReleased: {
            if (drag.active)
                carrier.Drag.drop();
        }
    }
}
