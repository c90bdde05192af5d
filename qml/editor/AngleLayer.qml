import QtQuick
import Brevolinta

// The levelling line of the crop tool: a line drawn along something in the
// picture turns the picture so that the line becomes level, or upright when
// it is nearer upright. Lies on the picture's rectangle.
MouseArea {
    id: layer

    required property QtObject panel
    property point from
    property point to
    property bool drawing: false
    readonly property real length: Math.hypot(to.x - from.x, to.y - from.y)
    readonly property real degrees: Math.atan2(to.y - from.y, to.x - from.x) * 180 / Math.PI

    // How far the picture must turn clockwise to level a line drawn at
    // `degrees`, whichever way it was drawn.
    function correction(degrees) {
        let a = degrees;
        if (a > 90)
            a -= 180;
        else if (a <= -90)
            a += 180;
        if (a > 45)
            return 90 - a;
        if (a < -45)
            return -90 - a;
        return -a;
    }

    objectName: "angleLayer"
    acceptedButtons: Qt.LeftButton
    cursorShape: Qt.CrossCursor
    onPressed: mouse => {
        from = Qt.point(mouse.x, mouse.y);
        to = from;
        drawing = true;
    }
    onPositionChanged: mouse => to = Qt.point(mouse.x, mouse.y)
    onReleased: mouse => {
        to = Qt.point(mouse.x, mouse.y);
        drawing = false;
        if (length < 30)
            return;
        app.editor.setStraighten(app.editor.crop.straighten + correction(degrees));
        app.editor.commit("Straighten");
        panel.angleTool = false;
    }

    Item {
        visible: layer.drawing && layer.length > 2
        x: layer.from.x
        y: layer.from.y - 1
        width: layer.length
        height: 2
        transformOrigin: Item.Left
        rotation: layer.degrees

        Rectangle {
            x: -1
            y: -1
            width: parent.width + 2
            height: parent.height + 2
            color: "#66000000"
        }

        Rectangle {
            anchors.fill: parent
            color: "#f2ffffff"
        }
    }
}
