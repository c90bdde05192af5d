import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The inspector's selection column on the real application controller with a
// temporary project of drawn photographs: each edit is one undo step.
Item {
    id: root

    // The panel finds the controller by this name, as the context property.
    readonly property QtObject app: rig.app

    width: 400
    height: 1400

    LiveAppRig {
        id: rig
    }

    AlbumInspector {
        id: inspector

        anchors.fill: parent
    }

    TestCase {
        name: "InspectorSelectionLive"
        when: windowShown

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
            verify(rig.serveCanvas());
            verify(rig.addPhotos(2));
            app.album.active = true;
            verify(app.album.hasAlbum);
        }

        function typeInto(input, text) {
            input.forceActiveFocus();
            input.selectAll();
            for (const ch of text)
                keyClick(ch);
        }

        function test_1_typedXMovesTheFrame() {
            inspector.locked = false;
            app.album.addFrame();
            app.album.placePhoto(app.photos.describe(0).assetId);
            verify(app.album.layer.hasPhoto);
            const before = rig.steps();
            typeInto(findChild(findChild(inspector, "field_x"), "numberInput"), "12,5");
            keyClick(Qt.Key_Return);
            compare(app.album.layer.x, 12.5);
            compare(rig.steps(), before + 1);
            compare(app.undoText, "Undo Move");
            // Hidden sections take no room: the corners follow the photograph's
            // controls. The columns place them on a later frame; until then the
            // old places would pass whatever the gap.
            const remove = findChild(inspector, "removePhotoButton");
            const corners = findChild(inspector, "cornersSection");
            for (const item of [remove, corners]) {
                for (let up = item.parent; up && up !== inspector; up = up.parent)
                    tryVerify(() => !isPolishScheduled(up), Waits.limit);
            }
            verify(corners.mapToItem(inspector, 0, 0).y - remove.mapToItem(inspector, 0, remove.height).y < 30);
        }

        function test_2_cropDragIsOneStep() {
            inspector.locked = true;
            const drag = findChild(inspector, "cropDrag");
            tryVerify(() => drag.visible && drag.width > 0, Waits.limit);
            const from = app.album.layer.imageOffsetX;
            const before = rig.steps();
            mousePress(drag, drag.width / 2, drag.height / 2);
            for (let i = 1; i <= 5; ++i)
                mouseMove(drag, drag.width / 2 + 4 * i, drag.height / 2);
            mouseRelease(drag, drag.width / 2 + 20, drag.height / 2);
            verify(app.album.layer.imageOffsetX > from);
            compare(rig.steps(), before + 1);
            compare(rig.lastStep(), "Reposition Photograph");
        }

        function test_3_textEditIsOneStep() {
            inspector.locked = false;
            app.album.addText();
            compare(app.album.layer.type, "text");
            const before = rig.steps();
            inspector.editText();
            for (const ch of "Hi")
                keyClick(ch);
            compare(app.album.layer.text, "Hi");
            findChild(findChild(inspector, "field_x"), "numberInput").forceActiveFocus();
            compare(rig.steps(), before + 1);
            compare(rig.lastStep(), "Edit Text");
        }
    }
}
