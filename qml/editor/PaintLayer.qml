import QtQuick
import Brevolinta

// Painting on the picture: removal and mask brushes, red eye, object and
// colour picks, linear and radial gradients and the targeted adjustment.
// Lies on the picture's rectangle; hands each gesture to the editor in
// picture fractions and leaves spacing and thinning of strokes to it.
MouseArea {
    // Not "paint": inside a Canvas that name is the canvas's own paint signal.
    id: paintArea

    required property QtObject panel
    // The canvas's own conditions: a picture, no crop, no picker, no view tool.
    property bool allowed: true
    readonly property var editor: app.editor
    readonly property bool removing: editor.tool === "remove"
    readonly property var maskData: {
        const masks = editor.masking.masks;
        const i = editor.masking.activeMask;
        return masks && i >= 0 && i < masks.length ? masks[i] : null;
    }
    readonly property string kind: {
        if (panel.tat !== "")
            return "tat";
        if (removing)
            return panel.removeMode === "object" ? "pick" : "brush";
        if (editor.tool === "mask") {
            if (panel.maskPicking)
                return "pick";
            if (maskData)
                return maskData.editKind;
        }
        return "";
    }
    property bool tatOk: false
    readonly property bool redEye: removing && panel.removeMode === "redeye"
    readonly property bool brushVisible: kind === "brush" && (containsMouse || pressed)
    // The stroke in progress, [x, y] picture fractions; appended in place, so
    // a long stroke is never copied.
    property var points: []
    property point origin
    property point hover
    readonly property real longSide: Math.max(width, height)
    readonly property real diameter: panel.brushSize * longSide * 2

    function fraction(x, y) {
        return [Math.min(1, Math.max(0, x / width)), Math.min(1, Math.max(0, y / height))];
    }

    function finishStroke() {
        const size = panel.brushSize;
        if (redEye)
            editor.fixRedEye(points[0][0], points[0][1], size);
        else if (removing && panel.removeMode === "clone")
            editor.addCloneStroke(points, size, panel.cloneSide);
        else if (removing && panel.removeMode === "ai")
            editor.addSmartHealStroke(points, size);
        else if (removing)
            editor.addHealStroke(points, size);
        else
            editor.masking.paintMask(points, size, panel.brushFeather, panel.maskErase, panel.brushFlow, panel.brushDensity, panel.brushAuto, panel.brushSmooth);
        points = [];
        // A removal's trail stays until the canvas shows its fill.
        if (!removing || !editor.fillPending)
            live.clear();
    }

    objectName: "paintLayer"
    visible: allowed && kind !== "" && kind !== "raster"
    hoverEnabled: true
    acceptedButtons: Qt.LeftButton
    cursorShape: kind === "brush" ? Qt.BlankCursor : kind === "pick" ? Qt.PointingHandCursor : kind === "tat" ? Qt.SizeVerCursor : Qt.CrossCursor

    onPressed: mouse => {
        origin = Qt.point(mouse.x, mouse.y);
        hover = origin;
        const f = fraction(mouse.x, mouse.y);
        if (kind === "brush") {
            points = [f];
            if (removing && editor.fillPending)
                live.breakPath();
            else
                live.clear();
            live.addPoint(f[0], f[1]);
        } else if (kind === "tat") {
            tatOk = editor.tatStart(f[0], f[1], panel.tat);
        }
    }
    onPositionChanged: mouse => {
        hover = Qt.point(mouse.x, mouse.y);
        if (!pressed)
            return;
        if (kind === "brush" && !redEye && points.length > 0) {
            const f = fraction(mouse.x, mouse.y);
            points.push(f);
            live.addPoint(f[0], f[1]);
        } else if (kind === "tat") {
            if (tatOk)
                editor.tatDrag((origin.y - hover.y) / height);
        } else if (kind === "linear") {
            const a = fraction(origin.x, origin.y);
            const b = fraction(mouse.x, mouse.y);
            editor.masking.setMaskLine(a[0], a[1], b[0], b[1]);
        } else if (kind === "radial") {
            const c = fraction(origin.x, origin.y);
            editor.masking.setMaskEllipse(c[0], c[1], Math.abs(hover.x - origin.x) / width, Math.abs(hover.y - origin.y) / height, 0.5);
        }
        cursor.requestPaint();
    }
    onReleased: {
        if (kind === "tat") {
            if (tatOk)
                editor.tatEnd();
            tatOk = false;
        } else if (kind === "brush" && points.length > 0) {
            finishStroke();
        } else if (kind === "linear" || kind === "radial") {
            editor.commit("Adjust Mask");
        }
        cursor.requestPaint();
    }
    onClicked: mouse => {
        if (kind !== "pick")
            return;
        const f = fraction(mouse.x, mouse.y);
        if (removing)
            editor.removeObjectAt(f[0], f[1]);
        else if (panel.pickKind === "color")
            editor.masking.pickMaskColor(f[0], f[1]);
        else
            editor.masking.addMaskPart("object", panel.pickOp, f[0], f[1]);
        panel.maskPicking = false;
    }
    onExited: cursor.requestPaint()

    Connections {
        function onFillPendingChanged() {
            if (!paintArea.editor.fillPending && !paintArea.pressed)
                live.clear();
        }
        function onPhotoChanged() {
            if (!paintArea.pressed)
                live.clear();
        }

        target: paintArea.editor
    }

    // The stroke preview: each pass painted opaque and shown at its own
    // opacity, so the stroke looks as one path stroked at that opacity.
    StrokePreview {
        id: live

        readonly property var passes: [[1.0, 0, 0.16], [1.0, 0.5, 0.20], [1.0, 0.95, 0.26]]

        objectName: "strokePreview"
        anchors.fill: parent
        color: paintArea.removing ? "#ffffff" : "#e63232"
        widths: passes.map(p => Math.max(2, paintArea.diameter * (p[0] - p[1] * paintArea.panel.brushFeather)))
        opacities: passes.map(p => p[2])
    }

    Canvas {
        id: cursor

        objectName: "gradientGuide"
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            if (!paintArea.pressed)
                return;
            const o = paintArea.origin;
            const p = paintArea.hover;
            ctx.strokeStyle = "rgba(255,255,255,0.9)";
            ctx.lineWidth = 1.5;
            ctx.beginPath();
            if (paintArea.kind === "linear") {
                ctx.moveTo(o.x, o.y);
                ctx.lineTo(p.x, p.y);
            } else if (paintArea.kind === "radial") {
                const rx = Math.abs(p.x - o.x);
                const ry = Math.abs(p.y - o.y);
                ctx.ellipse(o.x - rx, o.y - ry, rx * 2, ry * 2);
            } else {
                return;
            }
            ctx.stroke();
        }
    }

    Item {
        id: ring

        readonly property real r: Math.max(2, paintArea.diameter / 2)
        readonly property real ri: r * (1 - paintArea.panel.brushFeather * 0.95)

        objectName: "brushCursor"
        visible: paintArea.brushVisible
        // Where the pointer is, also when the layer comes up under a pointer
        // that has not moved yet: hover is only known after a move or press.
        x: paintArea.mouseX
        y: paintArea.mouseY

        Rectangle {
            x: -width / 2
            y: -height / 2
            width: (ring.r + 1) * 2
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 1
            border.color: "#99000000"
        }

        Rectangle {
            x: -width / 2
            y: -height / 2
            width: ring.r * 2
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 1.5
            border.color: "#f2ffffff"
        }

        Rectangle {
            visible: paintArea.panel.brushFeather > 0.04 && ring.ri > 3
            x: -width / 2
            y: -height / 2
            width: ring.ri * 2
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 1
            border.color: "#aaffffff"
        }

        Rectangle {
            x: -1.5
            y: -1.5
            width: 3
            height: 3
            radius: 1.5
            color: "#f2ffffff"
            border.width: 1
            border.color: "#99000000"
        }
    }
}
