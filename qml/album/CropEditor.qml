import QtQuick
import Brevolinta

// The whole photograph of a frame with the part the frame shows outlined:
// dragging the outline moves the photograph in its frame, Ctrl+wheel zooms it.
// The window follows the rules the canvas paints and exports by, so the
// outline shows exactly what will print. The host decides what the requests do.
Item {
    id: editor

    component Shade: Rectangle {
        objectName: "cropShade"
        color: Theme.saCropShade
    }

    property var l: ({})
    readonly property real pw: value("pixelWidth", 0)
    readonly property real ph: value("pixelHeight", 0)
    readonly property real turn: Math.abs(value("imageAngle", 0)) * Math.PI / 180
    readonly property real boxW: hasLayer ? value("width", 0) * Math.cos(turn) + value("height", 0) * Math.sin(turn) : 1
    readonly property real boxH: hasLayer ? value("width", 0) * Math.sin(turn) + value("height", 0) * Math.cos(turn) : 1
    readonly property real zoom: Math.max(1, value("imageScale", 1))
    readonly property real ia: ph > 0 ? pw / ph : 1
    readonly property real fa: boxH > 0 ? boxW / boxH : 1
    readonly property real winW: (ia > fa ? ph * fa : pw) / zoom
    readonly property real winH: (ia > fa ? ph : pw / fa) / zoom
    readonly property real slackX: pw - winW
    readonly property real slackY: ph - winH
    readonly property real winX: slackX / 2 * (1 + value("imageOffsetX", 0))
    readonly property real winY: slackY / 2 * (1 + value("imageOffsetY", 0))
    readonly property real fit: pw > 0 && ph > 0 ? Math.min(width / pw, height / ph) : 1
    readonly property real dW: pw * fit
    readonly property real dH: ph * fit
    readonly property real dX: (width - dW) / 2
    readonly property real dY: (height - dH) / 2
    readonly property bool hasLayer: l !== null && l !== undefined && l.width !== undefined

    signal offsetRequested(string name, real value)
    signal scaleRequested(real value)
    signal committed
    // A turn of Ctrl+wheel ends: its notches are one change.
    signal scaleCommitted

    // A key the map lacks reads as the fallback.
    function value(key: string, fallback: real): real {
        if (!l || l[key] === undefined || l[key] === null)
            return fallback;
        const v = Number(l[key]);
        return isNaN(v) ? fallback : v;
    }

    clip: true

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.saCropGround
    }

    Image {
        objectName: "cropPhoto"
        x: editor.dX
        y: editor.dY
        width: editor.dW
        height: editor.dH
        source: editor.l && editor.l.thumb !== undefined ? editor.l.thumb : ""
        sourceSize: Qt.size(640, 640)
        asynchronous: true
        fillMode: Image.Stretch
    }

    // The parts of the drawn photograph the frame does not show: above and
    // below the window across the whole width, then beside it.
    Shade {
        x: editor.dX
        y: editor.dY
        width: editor.dW
        height: editor.winY * editor.fit
    }

    Shade {
        x: editor.dX
        y: editor.dY + (editor.winY + editor.winH) * editor.fit
        width: editor.dW
        height: editor.dH - (editor.winY + editor.winH) * editor.fit
    }

    Shade {
        x: editor.dX
        y: outline.y
        width: editor.winX * editor.fit
        height: outline.height
    }

    Shade {
        x: outline.x + outline.width
        y: outline.y
        width: editor.dW - (editor.winX + editor.winW) * editor.fit
        height: outline.height
    }

    Rectangle {
        id: outline

        objectName: "cropWindow"
        x: editor.dX + editor.winX * editor.fit
        y: editor.dY + editor.winY * editor.fit
        width: editor.winW * editor.fit
        height: editor.winH * editor.fit
        color: "transparent"
        border.width: 2
        border.color: Theme.saYellow

        Repeater {
            model: [1 / 3, 2 / 3]

            Rectangle {
                required property real modelData

                x: outline.width * modelData
                width: 1
                height: outline.height
                color: Theme.saCropThirds
            }
        }

        Repeater {
            model: [1 / 3, 2 / 3]

            Rectangle {
                required property real modelData

                y: outline.height * modelData
                width: outline.width
                height: 1
                color: Theme.saCropThirds
            }
        }

        MouseArea {
            // Offsets come from the press values and the whole distance, so
            // rounding never adds up over a long drag.
            property point from
            property real fromX: 0
            property real fromY: 0

            function offset(start: real, distance: real, slack: real): real {
                return Math.max(-1, Math.min(1, start + 2 * distance / editor.fit / slack));
            }

            objectName: "cropDrag"
            anchors.fill: parent
            cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
            onPressed: mouse => {
                from = mapToItem(editor, mouse.x, mouse.y);
                fromX = editor.value("imageOffsetX", 0);
                fromY = editor.value("imageOffsetY", 0);
            }
            onPositionChanged: mouse => {
                const p = mapToItem(editor, mouse.x, mouse.y);
                if (editor.slackX > 1e-6)
                    editor.offsetRequested("imageOffsetX", offset(fromX, p.x - from.x, editor.slackX));
                if (editor.slackY > 1e-6)
                    editor.offsetRequested("imageOffsetY", offset(fromY, p.y - from.y, editor.slackY));
            }
            onReleased: editor.committed()
        }
    }

    onVisibleChanged: {
        if (!visible && turnRest.running) {
            turnRest.stop();
            editor.scaleCommitted();
        }
    }

    PanelWheel {
        objectName: "cropWheel"
        onWheel: event => {
            editor.scaleRequested(Math.max(1, Math.min(4, editor.zoom * Math.pow(1.0015, event.angleDelta.y))));
            turnRest.restart();
        }
    }

    Timer {
        id: turnRest

        objectName: "cropTurnRest"
        interval: Theme.wheelTurnRest
        onTriggered: editor.scaleCommitted()
    }
}
