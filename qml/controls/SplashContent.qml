import QtQuick
import Brevolinta

// The start-up splash. Shown before the theme and the controller exist, so it
// uses fixed colours and nothing but basic items.
Item {
    id: root

    property string version
    property bool running: true

    implicitWidth: 720
    implicitHeight: 400

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: "#1d1f22"
            }
            GradientStop {
                position: 1
                color: "#101113"
            }
        }
    }

    Image {
        x: 46
        y: 52
        width: 220
        height: 220
        source: "splash-logo.png"
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    Column {
        x: 300
        y: 96
        width: root.width - 340
        spacing: 10

        Text {
            text: "Brevolinta"
            color: "#f4f1ea"
            font.pixelSize: 46
            font.weight: Font.DemiBold
        }

        Text {
            text: "Your Photos. Your Story. Perfectly Designed."
            color: "#c8a46c"
            font.pixelSize: 15
        }

        Item {
            width: 1
            height: 8
        }

        Text {
            objectName: "splashDescription"
            width: parent.width
            text: "Professional photo editing and album design.\nWorks fully offline and never changes your original photographs."
            color: "#8c8f94"
            font.pixelSize: 12
            lineHeight: 1.25
            wrapMode: Text.WordWrap
        }
    }

    Text {
        x: 28
        y: root.height - 38
        text: "Starting…"
        color: "#8c8f94"
        font.pixelSize: 12
    }

    Text {
        objectName: "splashVersion"
        anchors.right: parent.right
        anchors.rightMargin: 28
        y: root.height - 38
        text: "Version " + root.version
        color: "#6a6d72"
        font.pixelSize: 12
        textFormat: Text.PlainText
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 3
        clip: true

        Rectangle {
            id: sweep

            objectName: "splashSweep"
            width: 180
            height: 3
            x: -180
            color: "#c8a46c"

            NumberAnimation on x {
                from: -180
                to: 720
                duration: Theme.durationSweep
                loops: Animation.Infinite
                running: root.running
            }
        }
    }
}
