import QtQuick
import Brevolinta

// The crop frame over the picture while the crop tool is in hand. It draws
// the controller's crop and sends every change of a gesture back to it; the
// controller's answer is what the frame shows. All arithmetic is in
// fractions of the picture, which this item covers exactly.
Item {
    id: overlay

    property real lockedAspect: 0
    property string guide: "thirds"
    property int guideFlip: 0

    readonly property var crop: {
        const c = app.editor.crop ?? {};
        return {
            x: c.x ?? 0,
            y: c.y ?? 0,
            width: c.width ?? 1,
            height: c.height ?? 1
        };
    }
    readonly property real cx: crop.x * width
    readonly property real cy: crop.y * height
    readonly property real cw: crop.width * width
    readonly property real ch: crop.height * height
    readonly property real minimum: 0.04
    // The crop when the gesture began; every step of a gesture works from it.
    property var start: null

    readonly property var handles: [
        { hx: -1, hy: -1, cursor: Qt.SizeFDiagCursor },
        { hx: 0, hy: -1, cursor: Qt.SizeVerCursor },
        { hx: 1, hy: -1, cursor: Qt.SizeBDiagCursor },
        { hx: -1, hy: 0, cursor: Qt.SizeHorCursor },
        { hx: 1, hy: 0, cursor: Qt.SizeHorCursor },
        { hx: -1, hy: 1, cursor: Qt.SizeBDiagCursor },
        { hx: 0, hy: 1, cursor: Qt.SizeVerCursor },
        { hx: 1, hy: 1, cursor: Qt.SizeFDiagCursor }
    ]

    function begin() {
        start = { x: crop.x, y: crop.y, width: crop.width, height: crop.height };
    }

    function finish() {
        if (start === null)
            return;
        start = null;
        app.editor.commit("Crop");
    }

    function clamp(v, lo, hi) {
        return Math.max(lo, Math.min(hi, v));
    }

    function resize(hx, hy, nx, ny) {
        if (start === null)
            return;
        let l = start.x;
        let t = start.y;
        let r = start.x + start.width;
        let b = start.y + start.height;
        if (hx < 0)
            l = clamp(nx, 0, r - minimum);
        else if (hx > 0)
            r = clamp(nx, l + minimum, 1);
        if (hy < 0)
            t = clamp(ny, 0, b - minimum);
        else if (hy > 0)
            b = clamp(ny, t + minimum, 1);
        if (lockedAspect > 0 && height > 0) {
            // The width-to-height ratio of fractions that looks lockedAspect in pixels.
            const ratio = lockedAspect / (width / height);
            let w = r - l;
            let h = b - t;
            if (hx !== 0)
                h = w / ratio;
            else
                w = h * ratio;
            if (hy < 0) {
                t = b - h;
            } else if (hy > 0) {
                b = t + h;
            } else {
                const middle = start.y + start.height / 2;
                t = middle - h / 2;
                b = middle + h / 2;
            }
            if (hx === 0) {
                const centre = start.x + start.width / 2;
                l = centre - w / 2;
                r = centre + w / 2;
            }
            const slack = 1e-9;
            if (l < -slack || t < -slack || r > 1 + slack || b > 1 + slack || w < minimum || h < minimum)
                return;
        }
        app.editor.setCropRect(l, t, r - l, b - t);
    }

    function move(dx, dy) {
        if (start === null)
            return;
        app.editor.setCropRect(clamp(start.x + dx, 0, 1 - start.width), clamp(start.y + dy, 0, 1 - start.height), start.width, start.height);
    }

    // The canvas guides of a w × h frame as polylines ([[x, y], …] each),
    // already faced the way guideFlip asks.
    function guidePaths(kind, w, h, flip) {
        const paths = [];
        if (kind === "grid") {
            const step = Math.max(8, Math.min(w, h) / 6);
            for (let x = step; x < w - 1; x += step)
                paths.push([[x, 0], [x, h]]);
            for (let y = step; y < h - 1; y += step)
                paths.push([[0, y], [w, y]]);
        } else if (kind === "diagonal") {
            paths.push([[0, 0], [w, h]], [[0, h], [w, 0]]);
        } else if (kind === "triangle" || kind === "spiral") {
            const d2 = w * w + h * h;
            const t = w * w / d2;
            const fx = t * w;
            const fy = t * h;
            if (kind === "triangle") {
                const t2 = h * h / d2;
                paths.push([[0, 0], [w, h]], [[w, 0], [fx, fy]], [[0, h], [t2 * w, t2 * h]]);
            } else {
                const growth = Math.log(1.6180339887) / (Math.PI / 2);
                const far = Math.hypot(w - fx, fy);
                const a0 = Math.atan2(-fy, w - fx);
                const last = 4.2 * 2 * Math.PI;
                const points = [];
                for (let i = 0; i * 0.05 <= last + 1e-9; ++i) {
                    const a = i * 0.05;
                    const radius = far * Math.exp(-growth * a);
                    points.push([fx + radius * Math.cos(a0 + a), fy + radius * Math.sin(a0 + a)]);
                }
                paths.push(points);
            }
        }
        const mirrorX = (flip & 1) !== 0;
        const mirrorY = (flip & 2) !== 0;
        return paths.map(path => path.map(p => [mirrorX ? w - p[0] : p[0], mirrorY ? h - p[1] : p[1]]));
    }

    // The shade outside the frame.
    Rectangle {
        width: overlay.width
        height: overlay.cy
        color: "#b0000000"
    }

    Rectangle {
        y: overlay.cy + overlay.ch
        width: overlay.width
        height: Math.max(0, overlay.height - y)
        color: "#b0000000"
    }

    Rectangle {
        y: overlay.cy
        width: overlay.cx
        height: overlay.ch
        color: "#b0000000"
    }

    Rectangle {
        x: overlay.cx + overlay.cw
        y: overlay.cy
        width: Math.max(0, overlay.width - x)
        height: overlay.ch
        color: "#b0000000"
    }

    Rectangle {
        id: frame

        objectName: "cropFrame"
        x: overlay.cx
        y: overlay.cy
        width: overlay.cw
        height: overlay.ch
        color: "transparent"
        border.width: 1
        border.color: "#f0ffffff"

        Repeater {
            objectName: "cropStraightGuides"
            model: overlay.guide === "thirds" ? [1 / 3, 2 / 3] : overlay.guide === "golden" ? [0.382, 0.618] : overlay.guide === "centre" ? [0.5] : []

            Item {
                required property real modelData

                anchors.fill: parent

                Rectangle {
                    x: frame.width * parent.modelData
                    width: 1
                    height: frame.height
                    color: "#70ffffff"
                }

                Rectangle {
                    y: frame.height * parent.modelData
                    width: frame.width
                    height: 1
                    color: "#70ffffff"
                }
            }
        }

        Canvas {
            id: guideCanvas

            readonly property bool drawn: ["grid", "diagonal", "triangle", "spiral"].indexOf(overlay.guide) >= 0

            objectName: "cropGuideCanvas"
            anchors.fill: parent
            visible: drawn
            onVisibleChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                if (!visible)
                    return;
                const spiral = overlay.guide === "spiral";
                ctx.strokeStyle = spiral ? "rgba(255,255,255,0.6)" : "rgba(255,255,255,0.45)";
                ctx.lineWidth = spiral ? 1.2 : 1;
                for (const path of overlay.guidePaths(overlay.guide, width, height, overlay.guideFlip)) {
                    ctx.beginPath();
                    ctx.moveTo(path[0][0], path[0][1]);
                    for (let i = 1; i < path.length; ++i)
                        ctx.lineTo(path[i][0], path[i][1]);
                    ctx.stroke();
                }
            }

            Connections {
                target: overlay

                function onGuideChanged() {
                    guideCanvas.requestPaint();
                }

                function onGuideFlipChanged() {
                    guideCanvas.requestPaint();
                }
            }
        }

        MouseArea {
            property point origin

            objectName: "cropMoveArea"
            anchors.fill: parent
            anchors.margins: 10
            cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
            onPressed: mouse => {
                origin = mapToItem(overlay, mouse.x, mouse.y);
                overlay.begin();
            }
            onPositionChanged: mouse => {
                const p = mapToItem(overlay, mouse.x, mouse.y);
                overlay.move((p.x - origin.x) / overlay.width, (p.y - origin.y) / overlay.height);
            }
            onReleased: overlay.finish()
            onCanceled: overlay.finish()
        }
    }

    Repeater {
        model: overlay.handles

        MouseArea {
            id: handle

            required property var modelData
            required property int index
            readonly property bool corner: modelData.hx !== 0 && modelData.hy !== 0

            objectName: "cropHandle_" + modelData.hx + "_" + modelData.hy
            x: overlay.cx + overlay.cw * (modelData.hx + 1) / 2 - 13
            y: overlay.cy + overlay.ch * (modelData.hy + 1) / 2 - 13
            width: 26
            height: 26
            cursorShape: modelData.cursor
            onPressed: overlay.begin()
            onPositionChanged: mouse => {
                const p = mapToItem(overlay, mouse.x, mouse.y);
                overlay.resize(modelData.hx, modelData.hy, p.x / overlay.width, p.y / overlay.height);
            }
            onReleased: overlay.finish()
            onCanceled: overlay.finish()

            Rectangle {
                anchors.centerIn: parent
                width: handle.corner ? 10 : handle.modelData.hx === 0 ? 16 : 4
                height: handle.corner ? 10 : handle.modelData.hx === 0 ? 4 : 16
                radius: 2
                color: "white"
            }
        }
    }
}
