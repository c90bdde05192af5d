import QtQuick
import Brevolinta

// A sample photograph filling a frame. Round corners come from a ring in the
// sheet's colour drawn over the picture, which is cheaper than a mask.
Item {
    id: root

    property string key
    property int slot: 0
    property real radius: 0
    property color surround: "#ffffff"
    readonly property bool wide: width > height * 1.25

    visible: width >= 3 && height >= 3
    clip: true

    Image {
        id: picture

        objectName: "samplePicture"
        anchors.fill: parent
        source: root.visible ? SamplePhotos.url(root.key, root.slot, root.wide) : ""
        fillMode: Image.PreserveAspectCrop
        smooth: true
        asynchronous: true
        opacity: status === Image.Ready ? 1 : 0

        Behavior on opacity {
            NumberAnimation {
                duration: 140
            }
        }
    }

    Rectangle {
        readonly property real ring: root.radius * 0.5 + 1

        objectName: "sampleCornerRing"
        visible: root.radius > 0.5
        x: -ring
        y: -ring
        width: root.width + 2 * ring
        height: root.height + 2 * ring
        radius: root.radius + ring
        color: "transparent"
        border.width: ring
        border.color: root.surround
    }
}
