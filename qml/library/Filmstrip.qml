import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A strip of small tiles, one per photograph of the library's view. The
// selection and the current photograph belong to `app.photos`; the strip keeps
// only its scroll position and is attached to the list only while `live`.
ListView {
    id: strip

    property bool live: visible

    // Slides the strip by a vertical wheel turn; false (and nothing moved) for
    // a sideways swipe, left to the view's own horizontal scrolling.
    function slide(angleDelta, pixelDelta) {
        if (Math.abs(angleDelta.x) >= Math.abs(angleDelta.y))
            return false;
        const d = pixelDelta.y !== 0 ? pixelDelta.y : angleDelta.y * 1.2;
        const lo = originX - leftMargin;
        const hi = Math.max(lo, originX + contentWidth + rightMargin - width);
        cancelFlick();
        contentX = Math.max(lo, Math.min(hi, contentX - d));
        return true;
    }

    objectName: "filmstrip"
    implicitHeight: 104
    orientation: ListView.Horizontal
    clip: true
    spacing: 4
    leftMargin: 8
    rightMargin: 8
    boundsBehavior: Flickable.StopAtBounds
    highlightMoveDuration: Theme.durationQuick
    keyNavigationEnabled: false
    activeFocusOnTab: false
    model: live ? app.photos : null
    currentIndex: live ? app.photos.currentIndex : -1
    onCurrentIndexChanged: {
        if (currentIndex >= 0 && currentIndex < count)
            positionViewAtIndex(currentIndex, ListView.Contain);
    }

    ScrollBar.horizontal: ScrollBar {
    }

    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: event => event.accepted = strip.slide(event.angleDelta, event.pixelDelta)
    }

    // Made at the first right press: a strip that is never asked for its menu
    // adds no second photograph menu to the window.
    Loader {
        id: menu

        parent: strip.contentItem
        anchors.fill: parent
        active: false

        sourceComponent: PhotoContextMenu {
            editAvailable: false
            previewAvailable: false
        }
    }

    delegate: Item {
        id: tile

        required property int index
        required property string thumb
        required property bool selected
        required property int userRotation
        required property string colorLabel
        required property bool edited
        required property string fileName
        required property bool missing
        readonly property bool current: index === app.photos.currentIndex

        width: 96
        height: strip.height

        Rectangle {
            id: card

            objectName: "card"
            y: 8
            width: parent.width
            height: parent.height - 16
            radius: 3
            color: tile.selected ? Qt.tint(Theme.panel, "#55c8a46c") : Theme.panel
            border.width: tile.current || tile.selected ? 2 : 0
            border.color: tile.current ? Theme.selection : Theme.accentHover

            Item {
                id: pictureArea

                x: 3
                y: 3
                width: parent.width - 6
                height: parent.height - 21

                Image {
                    id: stripPicture

                    readonly property bool sideways: tile.userRotation % 180 !== 0

                    objectName: "stripPicture"
                    anchors.centerIn: parent
                    width: sideways ? parent.height : parent.width
                    height: sideways ? parent.width : parent.height
                    rotation: tile.userRotation
                    visible: tile.thumb !== ""
                    source: tile.thumb
                    sourceSize: Qt.size(320, 320)
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }

                // Also for a file that fails to decode, which would else leave an empty tile.
                Icon {
                    objectName: "stripMark"
                    anchors.centerIn: parent
                    visible: tile.thumb === "" || stripPicture.status === Image.Error
                    name: tile.missing ? "warning" : "photo"
                    size: 18
                    color: tile.missing ? Theme.danger : Theme.textFaint
                }
            }

            Rectangle {
                x: 3
                y: 3
                width: badgeText.implicitWidth + 8
                height: 14
                radius: 3
                color: "#b3000000"

                Text {
                    id: badgeText

                    objectName: "positionText"
                    anchors.centerIn: parent
                    text: tile.index + 1
                    color: "#f2f2f0"
                    font.pixelSize: 9
                    font.weight: Font.Medium
                }
            }

            Text {
                objectName: "stripName"
                x: 4
                width: parent.width - 8
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideMiddle
                text: tile.fileName
                textFormat: Text.PlainText
                font.pixelSize: 9
                color: tile.current ? Theme.text : Theme.textMuted
            }

            Rectangle {
                objectName: "labelBar"
                visible: tile.colorLabel !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 1
                width: parent.width - 12
                height: 3
                radius: 1.5
                color: Theme.labelColor(tile.colorLabel)
            }

            Rectangle {
                objectName: "stripEdited"
                visible: tile.edited
                anchors.right: parent.right
                anchors.rightMargin: 3
                y: 3
                width: 14
                height: 14
                radius: 7
                color: Theme.raised

                Icon {
                    anchors.centerIn: parent
                    name: "sliders"
                    size: 9
                    stroke: 1.8
                    color: Theme.accent
                }
            }
        }

        MouseArea {
            objectName: "stripArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onPressed: mouse => {
                if (mouse.button !== Qt.RightButton)
                    return;
                app.photos.makeCurrent(tile.index);
                const at = mapToItem(menu, mouse.x, mouse.y);
                menu.active = true;
                menu.item.popup(at.x, at.y);
            }
            onClicked: mouse => {
                if (mouse.button !== Qt.LeftButton)
                    return;
                const toggle = (mouse.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0;
                app.photos.select(tile.index, toggle, (mouse.modifiers & Qt.ShiftModifier) !== 0);
            }
        }
    }
}
