import QtQuick
import Brevolinta

// The hand and zoom tools over the whole preview: the hand drags the picture
// and fits it on a double click; the zoom tools zoom about a click or to a
// dragged box, with a magnifier in place of the pointer.
MouseArea {
    id: layer

    required property QtObject page
    required property Item preview
    property point pressAt
    property point last
    property point hoverPoint
    property bool dragged: false
    readonly property string tool: page.effectiveViewTool
    readonly property bool zooming: tool === "zoomIn" || tool === "zoomOut"

    objectName: "viewLayer"
    visible: page.viewing && preview.hasImage
    hoverEnabled: true
    acceptedButtons: Qt.LeftButton
    cursorShape: zooming ? Qt.BlankCursor : pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
    onEntered: hoverPoint = Qt.point(mouseX, mouseY)
    onPressed: mouse => {
        pressAt = Qt.point(mouse.x, mouse.y);
        last = pressAt;
        hoverPoint = pressAt;
        dragged = false;
    }
    onPositionChanged: mouse => {
        hoverPoint = Qt.point(mouse.x, mouse.y);
        if (!pressed)
            return;
        if (tool === "hand") {
            preview.panBy(mouse.x - last.x, mouse.y - last.y);
            last = hoverPoint;
            dragged = true;
        } else if (tool === "zoomIn" && Math.hypot(mouse.x - pressAt.x, mouse.y - pressAt.y) > 6) {
            dragged = true;
        }
    }
    onReleased: mouse => {
        if (tool === "zoomIn" && dragged)
            preview.zoomToRect(Qt.rect(Math.min(pressAt.x, mouse.x), Math.min(pressAt.y, mouse.y), Math.abs(mouse.x - pressAt.x), Math.abs(mouse.y - pressAt.y)));
        else if (tool === "zoomIn")
            preview.zoomIn(mouse.x, mouse.y);
        else if (tool === "zoomOut")
            preview.zoomOut(mouse.x, mouse.y);
        dragged = false;
    }
    onDoubleClicked: {
        if (tool === "hand")
            app.editor.view.requestZoom("fit");
    }

    Rectangle {
        objectName: "zoomBox"
        visible: layer.pressed && layer.dragged && layer.tool === "zoomIn"
        x: Math.min(layer.pressAt.x, layer.hoverPoint.x)
        y: Math.min(layer.pressAt.y, layer.hoverPoint.y)
        width: Math.abs(layer.hoverPoint.x - layer.pressAt.x)
        height: Math.abs(layer.hoverPoint.y - layer.pressAt.y)
        color: "#22ffffff"
        border.width: 1
        border.color: "#ccffffff"
    }

    Item {
        objectName: "zoomCursor"
        visible: layer.zooming && layer.containsMouse
        x: layer.hoverPoint.x
        y: layer.hoverPoint.y

        Rectangle {
            x: -9
            y: -9
            width: 18
            height: 18
            radius: 9
            color: "#33000000"
            border.width: 2
            border.color: "#f2ffffff"
        }

        Rectangle {
            x: 5
            y: 6
            width: 8
            height: 2.5
            radius: 1
            color: "#f2ffffff"
            transformOrigin: Item.TopLeft
            rotation: 45
        }

        Rectangle {
            x: -5
            y: -0.75
            width: 10
            height: 1.5
            color: "#f2ffffff"
        }

        Rectangle {
            objectName: "zoomCursorPlus"
            visible: layer.tool === "zoomIn"
            x: -0.75
            y: -5
            width: 1.5
            height: 10
            color: "#f2ffffff"
        }
    }
}
