import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// What the carousel workspace shows while the project has no carousel open.
Item {
    id: empty

    signal newRequested

    Column {
        anchors.centerIn: parent
        width: Math.min(460, empty.width - 40)
        spacing: 12

        Text {
            width: parent.width
            text: "Carousel"
            horizontalAlignment: Text.AlignHCenter
            color: Theme.text
            font.pixelSize: Theme.fontHeading
            font.weight: Font.DemiBold
        }

        Text {
            width: parent.width
            text: "A swipeable post of 1 to 20 slides (one slide is a single post, like a collage). Start from a ready-made design, or lay out each slide with any of over a thousand layouts. A photograph can run across slides, and every slide is exported at its exact pixel size, in one ZIP."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
        }

        CButton {
            objectName: "newCarouselButton"
            anchors.horizontalCenter: parent.horizontalCenter
            primary: true
            text: "New Carousel…"
            onClicked: empty.newRequested()
        }
    }
}
