import QtQuick
import Brevolinta
import "iconpaths.js" as IconPaths

// A named line icon drawn from SVG path data on a 24-unit grid. The lines keep
// `stroke` px at any size. It paints on a canvas: Qt 6.4's shape items crash
// the software renderer when a pop-up that holds one is shown again.
Item {
    id: root

    property string name
    property color color: Theme.text
    property real size: 18
    property real stroke: 1.6
    property bool filled: false
    // One table shared by every icon: a tile alone shows eight.
    readonly property var paths: IconPaths.paths
    readonly property string pathData: IconPaths.pathFor(name)
    // Line width in grid units, so that it is `stroke` px after scaling.
    readonly property real strokeUnits: size > 0 ? stroke * 24 / size : 0

    implicitWidth: size
    implicitHeight: size

    Canvas {
        // Everything the drawing depends on: a change repaints.
        readonly property var look: [root.pathData, root.color, root.size, root.strokeUnits, root.filled]

        objectName: "iconCanvas"
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        width: root.size
        height: root.size
        antialiasing: true
        onLookChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            if (root.pathData === "" || root.size <= 0)
                return;
            ctx.scale(width / 24, height / 24);
            ctx.lineWidth = root.strokeUnits;
            ctx.lineCap = "round";
            ctx.lineJoin = "round";
            ctx.strokeStyle = root.color;
            ctx.fillStyle = root.color;
            ctx.fillRule = Qt.OddEvenFill;
            ctx.path = root.pathData;
            if (root.filled)
                ctx.fill();
            ctx.stroke();
        }
    }
}
