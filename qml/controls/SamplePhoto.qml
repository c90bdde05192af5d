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
    // The size the picture is decoded at: the frame's device pixels, each
    // side rounded up to a step so that resizing reloads only now and then.
    // Past the last step, which is under every sample's short side, the whole
    // picture is used, as a larger request would be decoded enlarged.
    readonly property size pictureSize: Qt.size(SamplePhotos.step(width * Screen.devicePixelRatio),
                                                SamplePhotos.step(height * Screen.devicePixelRatio))

    visible: width >= 3 && height >= 3
    clip: true

    Image {
        id: picture

        // Only a picture that had to be read fades in; one the cache holds is
        // ready with its frame, and animating it would only cost frames.
        property bool fades: false

        objectName: "samplePicture"
        anchors.fill: parent
        // In this order the size to decode at is in place before the source
        // when a frame appears, so its picture is read once, not twice.
        source: root.visible ? SamplePhotos.url(root.key, root.slot, root.wide) : ""
        sourceSize: root.pictureSize.width > 0 && root.pictureSize.height > 0 ? root.pictureSize : undefined
        fillMode: Image.PreserveAspectCrop
        smooth: true
        asynchronous: true
        opacity: status === Image.Ready ? 1 : 0
        onStatusChanged: if (status === Image.Loading) fades = true

        Behavior on opacity {
            enabled: picture.fades

            NumberAnimation {
                duration: Theme.durationShort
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
