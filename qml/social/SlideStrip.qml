import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The band of slides under the carousel canvas, in the order a viewer swipes
// through them, with the commands that add, move and delete slides. It owns
// the designer's chosen slide. Every cell shows its slice of one picture of
// the whole canvas, so no slide is rendered on its own.
Item {
    id: strip

    // The chosen slide, counted from 0.
    property int slide: 0
    // The open document, converted from the controller's map once per change.
    readonly property var current: app.social.current
    readonly property int count: current.slides !== undefined ? current.slides : 0
    readonly property real cellW: 150
    readonly property real cellH: current.widthPx ? cellW * current.heightPx / current.widthPx : cellW
    readonly property string source: {
        const spreads = app.album.spreads;
        return spreads && spreads.length > 0 ? String(spreads[0].thumb) : "";
    }

    signal slideChosen(int slide)

    function choose(i) {
        slide = i;
        slideChosen(i);
    }

    function move(i, delta) {
        app.social.moveSlide(i, delta);
        slide = i + delta;
    }

    // Losing slides never leaves the choice past the end; gaining never moves it.
    onCountChanged: slide = Math.floor(Math.min(slide, Math.max(0, count - 1)))

    Rectangle {
        z: -1
        anchors.fill: parent
        color: Theme.saTimeline
    }

    ListView {
        id: list

        objectName: "slideStrip"
        anchors.left: parent.left
        anchors.right: divider.left
        height: parent.height
        orientation: ListView.Horizontal
        clip: true
        spacing: 6
        leftMargin: 10
        rightMargin: 10
        boundsBehavior: Flickable.StopAtBounds
        model: strip.count
        ScrollBar.horizontal: ScrollBar {}

        delegate: Item {
            id: cell

            required property int index
            readonly property bool chosen: index === strip.slide
            readonly property real thumbH: Math.min(list.height - 30, 92)
            readonly property real thumbW: thumbH * strip.cellW / strip.cellH

            objectName: "slideCell" + index
            width: thumbW + 4
            height: list.height

            Rectangle {
                id: frame

                objectName: "slideFrame"
                x: 2
                y: 8
                width: cell.thumbW
                height: cell.thumbH
                radius: 4
                color: Theme.saSurface
                border.width: cell.chosen ? 2 : 1
                border.color: cell.chosen ? Theme.selection : hover.hovered ? Theme.saLineStrong : Theme.saLine

                Behavior on border.color {
                    ColorAnimation {
                        duration: Theme.durationQuick
                    }
                }

                HoverHandler {
                    id: hover
                }

                Item {
                    x: 2
                    y: 2
                    width: cell.thumbW - 4
                    height: cell.thumbH - 4
                    clip: true

                    Image {
                        objectName: "slidePicture"
                        width: (cell.thumbW - 4) * Math.max(1, strip.count)
                        height: cell.thumbH - 4
                        x: -cell.index * (width / Math.max(1, strip.count))
                        source: strip.source
                        sourceSize.width: Math.min(4096, Math.round(2 * width))
                        fillMode: Image.Stretch
                        asynchronous: true
                    }
                }
            }

            Text {
                objectName: "slideNumber"
                anchors.top: frame.bottom
                anchors.topMargin: 5
                anchors.horizontalCenter: frame.horizontalCenter
                text: cell.index + 1
                font.pixelSize: Theme.fontSmall
                font.weight: cell.chosen ? Font.DemiBold : Font.Normal
                color: cell.chosen ? Theme.text : Theme.textFaint
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    strip.choose(cell.index);
                    // At the click, not at wherever the system pointer was last seen.
                    if (mouse.button === Qt.RightButton)
                        menu.popup(mouse.x, mouse.y);
                }
            }

            CMenu {
                id: menu

                objectName: "slideMenu"
                minimumWidth: 230

                CMenuItem {
                    objectName: "addSlideAfter"
                    text: "Add Slide After"
                    enabled: strip.count < app.social.maxSlides
                    onTriggered: app.social.insertSlide(cell.index)
                }

                CMenuSeparator {}

                CMenuItem {
                    objectName: "moveEarlier"
                    text: "Move Earlier"
                    enabled: cell.index > 0
                    onTriggered: strip.move(cell.index, -1)
                }

                CMenuItem {
                    objectName: "moveLater"
                    text: "Move Later"
                    enabled: cell.index < strip.count - 1
                    onTriggered: strip.move(cell.index, 1)
                }

                CMenuSeparator {}

                CMenuItem {
                    objectName: "deleteSlide"
                    text: "Delete Slide"
                    enabled: strip.count > 1
                    onTriggered: app.social.deleteSlide(cell.index)
                }
            }
        }
    }

    Rectangle {
        id: divider

        anchors.right: commands.left
        anchors.rightMargin: 8
        width: 1
        height: parent.height
        color: Theme.saLine
    }

    Grid {
        id: commands

        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.top: parent.top
        anchors.topMargin: 8
        columns: 3
        spacing: 4

        CIconButton {
            objectName: "addSlideButton"
            iconName: "plus"
            tip: "Add an empty slide after this one"
            enabled: strip.count < app.social.maxSlides
            onClicked: app.social.insertSlide(strip.slide)
        }

        CIconButton {
            objectName: "earlierButton"
            iconName: "left"
            tip: "Move this slide earlier"
            enabled: strip.slide > 0
            onClicked: strip.move(strip.slide, -1)
        }

        CIconButton {
            objectName: "laterButton"
            iconName: "right"
            tip: "Move this slide later"
            enabled: strip.slide < strip.count - 1
            onClicked: strip.move(strip.slide, 1)
        }

        CIconButton {
            objectName: "deleteSlideButton"
            iconName: "trash"
            tip: "Delete this slide and what is on it"
            enabled: strip.count > 1
            onClicked: app.social.deleteSlide(strip.slide)
        }
    }
}
