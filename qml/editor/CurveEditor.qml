import QtQuick
import Brevolinta

// The square point-curve editor of one channel. It keeps a copy of the
// controller's points, re-read after every change, and sends every edit back
// at once so the picture follows the pointer; a finished gesture is one step.
Item {
    id: editor

    property string channel: "rgb"
    readonly property color tint: channel === "red" ? "#d8574f"
                                : channel === "green" ? "#5aad6a"
                                : channel === "blue" ? "#4c8cd8" : Theme.text
    property var points: []
    property int dragging: -1
    readonly property color gridColor: "#4c4c4c"

    function reload() {
        points = app.editor.curvePoints(channel);
        surface.requestPaint();
    }

    // The index of the point nearest to (nx, ny) within `reach` pixels, or -1.
    function nearest(nx, ny, reach) {
        let found = -1;
        let best = reach;
        for (let i = 0; i < points.length; ++i) {
            const distance = Math.hypot((points[i][0] - nx) * width, (points[i][1] - ny) * height);
            if (distance < best) {
                found = i;
                best = distance;
            }
        }
        return found;
    }

    function copyOfPoints() {
        return points.map(p => [p[0], p[1]]);
    }

    function moveDragged(nx, ny) {
        if (dragging < 0 || dragging >= points.length)
            return;
        const next = copyOfPoints();
        const last = next.length - 1;
        let x = next[dragging][0];
        // End points slide only up and down; inner ones keep clear of their neighbours.
        if (dragging > 0 && dragging < last)
            x = Math.max(next[dragging - 1][0] + 0.02, Math.min(next[dragging + 1][0] - 0.02, nx));
        next[dragging] = [x, ny];
        app.editor.setCurvePoints(channel, next);
    }

    implicitWidth: 240
    implicitHeight: width
    onChannelChanged: reload()
    onTintChanged: surface.requestPaint()
    Component.onCompleted: reload()

    Connections {
        target: app.editor

        function onSettingsChanged() {
            editor.reload();
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: Theme.edWell
        border.width: 1
        border.color: Theme.edBlack
    }

    Canvas {
        id: surface

        objectName: "curveSurface"
        x: 1
        y: 1
        width: Math.max(0, editor.width - 2)
        height: Math.max(0, editor.height - 2)
        onWidthChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            const w = width;
            const h = height;
            ctx.reset();
            ctx.lineWidth = 1;
            ctx.strokeStyle = editor.gridColor;
            ctx.beginPath();
            for (let i = 1; i < 4; ++i) {
                // Half-pixel offsets keep the 1 px lines sharp.
                const gx = Math.round(w * i / 4) + 0.5;
                const gy = Math.round(h * i / 4) + 0.5;
                ctx.moveTo(gx, 0);
                ctx.lineTo(gx, h);
                ctx.moveTo(0, gy);
                ctx.lineTo(w, gy);
            }
            ctx.moveTo(0, h);
            ctx.lineTo(w, 0);
            ctx.stroke();

            const samples = app.editor.curveSamples(editor.channel, 65) ?? [];
            const n = samples.length;
            if (n > 1) {
                ctx.lineWidth = 1.6;
                ctx.strokeStyle = editor.tint;
                ctx.beginPath();
                for (let i = 0; i < n; ++i) {
                    const px = w * i / (n - 1);
                    const py = h * (1 - samples[i]);
                    if (i === 0)
                        ctx.moveTo(px, py);
                    else
                        ctx.lineTo(px, py);
                }
                ctx.stroke();
            }

            ctx.fillStyle = editor.tint;
            for (const p of editor.points) {
                ctx.beginPath();
                ctx.arc(w * p[0], h * (1 - p[1]), 3.5, 0, 2 * Math.PI);
                ctx.fill();
            }
        }
    }

    MouseArea {
        id: area

        function spot(mouse) {
            return {
                x: Math.max(0, Math.min(1, mouse.x / editor.width)),
                y: Math.max(0, Math.min(1, 1 - mouse.y / editor.height))
            };
        }

        anchors.fill: parent
        enabled: app.editor.hasPhoto === true
        // A vertical drag must not scroll the panel instead.
        preventStealing: true
        onPressed: mouse => {
            const at = spot(mouse);
            editor.dragging = editor.nearest(at.x, at.y, 12);
            if (editor.dragging >= 0)
                return;
            // The controller sorts the new point into place and the reload
            // follows at once; the drag then takes up the point found there.
            app.editor.setCurvePoints(editor.channel, editor.copyOfPoints().concat([[at.x, at.y]]));
            editor.dragging = editor.nearest(at.x, at.y, 20);
        }
        onPositionChanged: mouse => {
            const at = spot(mouse);
            editor.moveDragged(at.x, at.y);
        }
        onReleased: {
            editor.dragging = -1;
            app.editor.commit("Tone Curve");
        }
        onDoubleClicked: mouse => {
            const at = spot(mouse);
            const index = editor.nearest(at.x, at.y, 12);
            editor.dragging = -1;
            if (index <= 0 || index >= editor.points.length - 1)
                return;
            const next = editor.copyOfPoints();
            next.splice(index, 1);
            app.editor.setCurvePoints(editor.channel, next);
            app.editor.commit("Tone Curve");
        }
    }
}
