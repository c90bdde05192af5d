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
    readonly property bool wide: shape(width, height) === "wide"

    function step(pixels: real): int {
        for (const s of [16, 24, 32, 48, 64, 96, 128, 192])
            if (pixels <= s)
                return s;
        return 0;
    }

    // The size the picture is decoded at: the frame's device pixels, each
    // side rounded up to a step so that resizing reloads only now and then.
    // Past the last step, which is under every sample's short side, the whole
    // picture is used (0 × 0), as a larger request would be decoded enlarged.
    function decodeSize(w: real, h: real): size {
        const sw = step(w * Screen.devicePixelRatio);
        const sh = step(h * Screen.devicePixelRatio);
        return sw > 0 && sh > 0 ? Qt.size(sw, sh) : Qt.size(0, 0);
    }

    // "", "wide" or "tall": nothing is shown in a frame under 3 px.
    function shape(w: real, h: real): string {
        return w < 3 || h < 3 ? "" : w > h * 1.25 ? "wide" : "tall";
    }

    // Set here rather than bound: the size to decode at has to be in place
    // before the source, or a frame that appears reads its picture twice.
    function show() {
        const kind = shape(width, height);
        const size = decodeSize(width, height);
        if (picture.sourceSize.width !== size.width || picture.sourceSize.height !== size.height) {
            picture.source = "";
            picture.sourceSize = size;
        }
        picture.source = kind === "" ? "" : SamplePhotos.url(key, slot, kind === "wide");
    }

    visible: shape(width, height) !== ""
    clip: true
    onWidthChanged: show()
    onHeightChanged: show()
    onKeyChanged: show()
    onSlotChanged: show()
    Screen.onDevicePixelRatioChanged: show()
    Component.onCompleted: show()

    Image {
        id: picture

        // Only a picture that had to be read fades in; one the cache holds is
        // ready with its frame, and animating it would only cost frames.
        property bool fades: false

        objectName: "samplePicture"
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        smooth: true
        asynchronous: true
        opacity: status === Image.Ready ? 1 : 0
        onStatusChanged: if (status === Image.Loading) fades = true

        Behavior on opacity {
            enabled: picture.fades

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
