import QtQuick
import Brevolinta

// The handlers that serve the whole preview whatever tool is in hand: the
// wheel and the pinch zoom and move the picture, and hovering hands the
// colour under the pointer to the panel's readout.
Item {
    id: handlers

    required property Item preview
    required property QtObject panel
    // Reading the colour under the pointer; not in crop mode.
    property bool sampling: true

    // A wheel turn: with Alt or Ctrl a zoom about the pointer, one notch
    // (120) by e^0.25; otherwise a move, one notch by 30 px.
    function wheelStep(angleDelta, pixelDelta, modifiers, x, y) {
        if (modifiers & (Qt.AltModifier | Qt.ControlModifier)) {
            const d = angleDelta.y !== 0 ? angleDelta.y : pixelDelta.y * 4;
            if (d !== 0)
                preview.zoomBy(Math.exp(d / 480), x, y);
            return;
        }
        let dx = pixelDelta.x !== 0 ? pixelDelta.x : angleDelta.x / 4;
        let dy = pixelDelta.y !== 0 ? pixelDelta.y : angleDelta.y / 4;
        if ((modifiers & Qt.ShiftModifier) && dx === 0) {
            dx = dy;
            dy = 0;
        }
        preview.panBy(dx, dy);
    }

    // One step of a pinch: the zoom follows the fingers about their centre.
    function pinchStep(scale, x, y) {
        if (pinch.last <= 0)
            return;
        preview.zoomBy(scale / pinch.last, x, y);
        pinch.last = scale;
    }

    function sample(x, y) {
        const r = preview.imageRect;
        if (r.width > 0 && r.height > 0)
            panel.readout = app.editor.sampleAt((x - r.x) / r.width, (y - r.y) / r.height);
        else
            panel.readout = ({});
    }

    WheelHandler {
        objectName: "viewWheel"
        target: null
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: event => handlers.wheelStep(event.angleDelta, event.pixelDelta, event.modifiers, event.x, event.y)
    }

    PinchHandler {
        id: pinch

        // The pinch scale already applied.
        property real last: 1

        objectName: "viewPinch"
        target: null
        onActiveChanged: last = 1
        onActiveScaleChanged: {
            if (active)
                handlers.pinchStep(activeScale, centroid.position.x, centroid.position.y);
        }
    }

    HoverHandler {
        objectName: "pictureSampler"
        enabled: handlers.sampling
        onPointChanged: {
            if (hovered)
                handlers.sample(point.position.x, point.position.y);
        }
        onHoveredChanged: {
            if (!hovered)
                handlers.panel.readout = ({});
        }
        onEnabledChanged: handlers.panel.readout = ({})
    }
}
