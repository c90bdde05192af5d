import QtQuick
import Brevolinta

// The layout-driven album does not move, so the wheel steps from spread to
// spread and round buttons at the area's edges go to the neighbours.
Item {
    id: navigation

    // The pointer is over the canvas area.
    property bool areaHovered: false
    // The y of the middle of the spread on the stage.
    property real spreadMiddle: height / 2

    // Two notches of a standard wheel (120 each) step one spread; touch pad
    // deltas add up the same way, and turning back first cancels the sum.
    function turn(dx: real, dy: real) {
        wheel.travelled += Math.abs(dx) > Math.abs(dy) ? dx : dy;
        if (wheel.travelled <= -240) {
            wheel.travelled = 0;
            app.album.currentSpread = Math.min(app.album.spreadCount - 1, app.album.currentSpread + 1);
        } else if (wheel.travelled >= 240) {
            wheel.travelled = 0;
            app.album.currentSpread = Math.max(0, app.album.currentSpread - 1);
        }
    }

    WheelHandler {
        id: wheel

        // The wheel travel summed since the last step.
        property real travelled: 0

        objectName: "spreadWheel"
        target: null
        // A turn with a modifier held is not a step.
        acceptedModifiers: Qt.NoModifier
        onWheel: event => navigation.turn(event.angleDelta.x, event.angleDelta.y)
    }

    Repeater {
        model: [-1, 1]

        GlassTool {
            required property int modelData
            readonly property int target: app.album.currentSpread + modelData

            objectName: modelData < 0 ? "previousSpread" : "nextSpread"
            x: modelData < 0 ? 14 : navigation.width - width - 14
            y: navigation.spreadMiddle - height / 2
            width: 40
            height: 40
            round: true
            visible: navigation.areaHovered && target >= 0 && target < app.album.spreadCount
            iconName: modelData < 0 ? "left" : "right"
            tip: modelData < 0 ? "Previous spread (Page Up)" : "Next spread (Page Down)"
            onClicked: app.album.currentSpread = target
        }
    }
}
