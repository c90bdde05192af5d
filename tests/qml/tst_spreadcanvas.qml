import QtQuick
import QtTest
import Brevolinta
import BrevoTest

// The spread canvas on the real album controller and a temporary project.
Item {
    id: root

    width: 900
    height: 600

    LiveAlbumRig {
        id: rig
    }

    SpreadCanvasItem {
        id: canvas

        anchors.fill: parent
        controller: rig.album
    }

    TestCase {
        name: "SpreadCanvas"
        when: windowShown

        function test_dragMovesAFrameInOneStep() {
            const before = rig.steps();
            const r = rig.layerRect(0);
            const from = canvas.fromSpread(r.x + r.width / 2, r.y + r.height / 2);
            mousePress(canvas, from.x, from.y);
            for (let i = 1; i <= 5; ++i)
                mouseMove(canvas, from.x + i * 8, from.y + i * 6);
            mouseRelease(canvas, from.x + 40, from.y + 30);
            compare(rig.steps(), before + 1);
            compare(rig.lastStep(), "Move");
            verify(rig.layerRect(0).x > r.x);
            verify(rig.layerRect(0).y > r.y);
        }
    }
}
