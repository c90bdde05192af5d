import QtQuick
import Brevolinta

// A hue wheel: the angle clockwise from three o'clock is the hue, the
// distance from the centre the strength. It keeps no value of its own.
Item {
    id: wheel

    property real hue: 0
    property real strength: 0
    readonly property real radius: Math.max(0, Math.min(width, height) / 2 - 3)

    signal moved(real hue, real strength)
    signal committed
    signal reset

    function shade(degrees) {
        return Qt.hsla(degrees / 360, 0.78, 0.55, 1);
    }

    function pick(px, py) {
        const dx = px - width / 2;
        const dy = py - height / 2;
        const distance = Math.min(Math.sqrt(dx * dx + dy * dy), radius);
        let angle = Math.atan2(dy, dx) * 180 / Math.PI;
        if (angle < 0)
            angle += 360;
        // A hair above three o'clock rounds up to a full turn.
        if (angle >= 360)
            angle = 0;
        moved(angle, radius > 0 ? distance / radius * 100 : 0);
    }

    implicitWidth: 92
    implicitHeight: 92
    opacity: enabled ? 1 : 0.4

    Canvas {
        id: disc

        objectName: "wheelDisc"
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            const cx = width / 2;
            const cy = height / 2;
            const r = wheel.radius;
            ctx.reset();
            if (r <= 0)
                return;
            // The conical gradient turns counter-clockwise on the screen, so
            // its stops run through the hues backwards.
            const hues = ctx.createConicalGradient(cx, cy, 0);
            for (let k = 0; k <= 12; ++k)
                hues.addColorStop(k / 12, wheel.shade((360 - 30 * k) % 360));
            ctx.beginPath();
            ctx.arc(cx, cy, r, 0, 2 * Math.PI);
            ctx.fillStyle = hues;
            ctx.fill();

            const fade = ctx.createRadialGradient(cx, cy, 0, cx, cy, r);
            fade.addColorStop(0, Qt.rgba(120 / 255, 122 / 255, 126 / 255, 1));
            fade.addColorStop(0.18, Qt.rgba(120 / 255, 122 / 255, 126 / 255, 0.96));
            fade.addColorStop(1, Qt.rgba(120 / 255, 122 / 255, 126 / 255, 0));
            ctx.fillStyle = fade;
            ctx.fill();

            ctx.lineWidth = 1;
            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.22);
            ctx.beginPath();
            ctx.arc(cx, cy, r - 0.5, 0, 2 * Math.PI);
            ctx.stroke();
        }
    }

    Rectangle {
        id: marker

        readonly property real reach: wheel.strength / 100 * wheel.radius

        objectName: "wheelMarker"
        x: wheel.width / 2 + Math.cos(wheel.hue * Math.PI / 180) * reach - width / 2
        y: wheel.height / 2 + Math.sin(wheel.hue * Math.PI / 180) * reach - height / 2
        width: 14
        height: 14
        radius: 7
        border.width: 2
        border.color: "white"
        color: wheel.strength > 0 ? wheel.shade(wheel.hue) : "transparent"

        // Under the pointer the marker follows at once; other changes glide.
        Behavior on x {
            enabled: !area.pressed

            NumberAnimation {
                duration: Theme.durationShort
                easing.type: Easing.OutCubic
            }
        }

        Behavior on y {
            enabled: !area.pressed

            NumberAnimation {
                duration: Theme.durationShort
                easing.type: Easing.OutCubic
            }
        }
    }

    MouseArea {
        id: area

        anchors.fill: parent
        enabled: wheel.enabled
        // A vertical drag must not scroll the panel instead.
        preventStealing: true
        cursorShape: Qt.CrossCursor
        onPressed: mouse => wheel.pick(mouse.x, mouse.y)
        onPositionChanged: mouse => wheel.pick(mouse.x, mouse.y)
        onReleased: wheel.committed()
        onDoubleClicked: wheel.reset()
    }
}
