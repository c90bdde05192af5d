import QtQuick
import Brevolinta

// The window's brief message: one box near the bottom edge that fades in,
// stays a few seconds (errors longer) and fades out. A new message replaces
// the one on show.
Rectangle {
    id: toast

    property bool isError: false

    function show(message, error) {
        label.text = message;
        toast.isError = error === true;
        toast.opacity = 1;
        hideTimer.interval = toast.isError ? 7000 : 3500;
        hideTimer.restart();
    }

    z: 100
    width: Math.min(label.implicitWidth + 44, parent ? parent.width - 80 : 600)
    height: label.height + 20
    radius: Theme.radius
    color: Theme.raised
    border.width: 1
    border.color: isError ? Theme.danger : Theme.lineStrong
    opacity: 0
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation {
            duration: Theme.durationMedium
            easing.type: Easing.Linear
        }
    }

    Rectangle {
        objectName: "toastDot"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 6
        height: 6
        radius: 3
        color: toast.isError ? Theme.danger : Theme.accent
    }

    Text {
        id: label

        objectName: "toastText"
        x: 26
        anchors.verticalCenter: parent.verticalCenter
        width: toast.width - 40
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.fontBody
        color: Theme.text
    }

    Timer {
        id: hideTimer

        objectName: "toastTimer"
        onTriggered: toast.opacity = 0
    }

    TapHandler {
        onTapped: toast.opacity = 0
    }
}
