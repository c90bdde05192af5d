import QtQuick
import Brevolinta

// The area around the designer's canvas. The layout-driven album shows its
// spread as a fixed picture, centred between room for the floating controls
// above and below, with a soft shadow and a notch pointing at its group in
// the timeline; free editing and the carousel give the canvas the whole area.
Item {
    id: stage

    // The spread canvas this area places and drives.
    property Item canvas: null
    property bool locked: false
    property bool social: false
    property bool rulersOn: false
    property bool handTool: false

    readonly property var spec: app.album.hasAlbum ? app.album.spec : ({})
    readonly property real canvasMm: spec.canvasWidthMm > 0 ? spec.canvasWidthMm : 500
    readonly property real canvasHeightMm: spec.canvasHeightMm > 0 ? spec.canvasHeightMm : 250
    readonly property real aspect: canvasMm / canvasHeightMm
    readonly property real topPad: 66
    readonly property real bottomPad: 30
    readonly property real availH: Math.max(60, height - topPad - bottomPad)
    readonly property real spreadW: Math.max(80, Math.min(width * 0.86, availH * aspect))
    readonly property real spreadH: spreadW / aspect
    readonly property real curX: (width - spreadW) / 2
    readonly property real curY: topPad + (availH - spreadH) / 2
    readonly property real pxPerMm: spreadW / canvasMm
    readonly property real bleedPx: app.album.hasAlbum && spec.bleed > 0 ? spec.bleed * pxPerMm : 0
    // The floating zoom bar lies in a strip under the canvas, never over the picture.
    readonly property bool zoomBarShown: !locked && app.album.hasAlbum
    readonly property real canvasMargin: locked ? 6 : 36

    // Takes a photograph dropped at (x, y) of the canvas: on the paper of an
    // album spread the selection it belongs to joins the spread, anywhere else
    // the photograph alone goes where it was dropped.
    function dropPhoto(assetId, x, y) {
        const p = canvas.toSpread(x, y);
        if (!social && !app.album.frameAt(p.x, p.y))
            app.templates.addPhotosToSpread(app.album.photosToDrag(assetId));
        else
            app.album.dropPhoto(assetId, p.x, p.y);
    }

    Binding {
        target: stage.canvas
        property: "x"
        value: stage.locked ? stage.curX - stage.bleedPx - stage.canvasMargin : 0
    }

    Binding {
        target: stage.canvas
        property: "y"
        value: stage.locked ? stage.curY - stage.bleedPx - stage.canvasMargin : 0
    }

    Binding {
        target: stage.canvas
        property: "width"
        value: stage.locked ? stage.spreadW + 2 * (stage.bleedPx + stage.canvasMargin) : stage.width
    }

    Binding {
        target: stage.canvas
        property: "height"
        value: stage.locked ? stage.spreadH + 2 * (stage.bleedPx + stage.canvasMargin) : stage.height - (stage.zoomBarShown ? 56 : 0)
    }

    Binding {
        target: stage.canvas
        property: "margin"
        value: stage.canvasMargin
    }

    Binding {
        target: stage.canvas
        property: "freeEdit"
        value: !stage.locked
    }

    Binding {
        target: stage.canvas
        property: "showRulers"
        value: stage.rulersOn && !stage.locked
    }

    Binding {
        target: stage.canvas
        property: "workspaceColor"
        value: stage.locked ? "transparent" : Theme.saWorkspaceTop
    }

    Binding {
        target: stage.canvas
        property: "photoDrop"
        value: stage.social
    }

    Binding {
        target: stage.canvas
        property: "handTool"
        value: stage.handTool
    }

    Binding {
        target: stage.canvas
        property: "controller"
        value: app.album
    }

    Binding {
        target: stage.canvas
        property: "accentColor"
        value: Theme.accent
    }

    Binding {
        target: stage.canvas
        property: "rulerColor"
        value: Theme.textMuted
    }

    Rectangle {
        objectName: "workspace"
        anchors.fill: parent
        z: -2
        color: Theme.photoWell
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Theme.saWorkspaceTop
            }

            GradientStop {
                position: 0.55
                color: Theme.saWorkspaceTop
            }

            GradientStop {
                position: 1
                color: Theme.saWorkspaceBottom
            }
        }
    }

    // Five widening layers make a shadow strongest just under the spread.
    Repeater {
        model: stage.locked ? 5 : 0

        Rectangle {
            required property int index

            objectName: "shadow" + index
            z: -1
            x: stage.curX - 2.5 * index
            y: stage.curY + 3 + 3 * index
            width: stage.spreadW + 5 * index
            height: stage.spreadH + 1.5 * index
            radius: 2 + index
            color: Qt.rgba(0, 0, 0, Theme.dark ? 0.35 : 0.055)
        }
    }

    Canvas {
        id: notch

        objectName: "notch"
        z: 1
        x: stage.curX + stage.spreadW / 2 - 9
        y: stage.height - 9
        width: 18
        height: 9
        visible: stage.locked
        onVisibleChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.fillStyle = Theme.saGroup;
            ctx.beginPath();
            ctx.moveTo(0, 0);
            ctx.lineTo(18, 0);
            ctx.lineTo(9, 9);
            ctx.closePath();
            ctx.fill();
        }

        Connections {
            target: Theme

            function onSaGroupChanged() {
                notch.requestPaint();
            }
        }
    }

    // Photographs dragged from the timeline or the image browser.
    DropArea {
        objectName: "photoDropArea"
        x: stage.canvas ? stage.canvas.x : 0
        y: stage.canvas ? stage.canvas.y : 0
        width: stage.canvas ? stage.canvas.width : 0
        height: stage.canvas ? stage.canvas.height : 0
        keys: ["brevo/photo"]

        onDropped: drop => {
            const source = drop.source;
            if (!source || typeof source.assetId !== "string" || source.assetId === "")
                return;
            stage.dropPhoto(source.assetId, drop.x, drop.y);
            drop.accept(Qt.CopyAction);
        }
    }
}
