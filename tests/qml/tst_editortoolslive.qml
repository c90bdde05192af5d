import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The crop frame and the crop, remove and masking sections on the real
// editor controller, a temporary project and a fake people detector.
Item {
    id: root

    width: 800
    height: 1400

    LiveEditorRig {
        id: editorRig
    }

    QtObject {
        id: app

        property QtObject photos: QtObject {
            property int selectedCount: 1
            property int currentIndex: 0
        }
        property QtObject editor: editorRig.editor
    }

    Component {
        id: panelComponent

        EditorPanel {
            width: 320
            height: root.height
        }
    }

    Component {
        id: overlayComponent

        CropOverlay {
            x: 400
            y: 100
            width: 300
            height: 200
        }
    }

    TestCase {
        id: test

        property var panel: null

        name: "EditorToolsLive"
        when: windowShown

        function named(name, within) {
            return findChild(within ?? panel, name);
        }

        function labels() {
            return app.editor.history.map(entry => entry.label);
        }

        function init() {
            failOnWarning(/TypeError/);
            app.editor.tool = "none";
            panel = createTemporaryObject(panelComponent, root);
            verify(panel);
        }

        function chooseShape(index) {
            const shape = named("shape");
            shape.currentIndex = index - 1;
            shape.forceActiveFocus();
            keyClick(Qt.Key_Down);
        }

        function near(actual, expected) {
            verify(Math.abs(actual - expected) < 1e-4, actual + " is not " + expected);
        }

        function test_cropShapes() {
            verify(editorRig.addPlainPhoto(600, 400));
            app.editor.tool = "crop";
            tryVerify(() => app.editor.cropMode, Waits.limit);
            chooseShape(2);
            near(app.editor.crop.x, 1 / 6);
            near(app.editor.crop.width, 2 / 3);
            near(app.editor.crop.height, 1);
            compare(labels()[0], "Crop");
            chooseShape(7);
            near(app.editor.crop.y, 0.078125);
            near(app.editor.crop.height, 0.84375);
            mouseClick(named("cropReset"));
            compare(labels()[0], "Reset Crop");
            compare(named("shape").displayText, "Free");
            near(app.editor.crop.height, 1);
            chooseShape(1);
            compare(panel.cropAspect, 1.5);
            near(app.editor.crop.width, 1);
        }

        function test_frameDragStoresCrop() {
            verify(editorRig.addPlainPhoto(600, 400));
            app.editor.tool = "crop";
            tryVerify(() => app.editor.cropMode, Waits.limit);
            const overlay = createTemporaryObject(overlayComponent, root);
            const before = labels().length;
            const handle = findChild(overlay, "cropHandle_1_1");
            mousePress(handle, 13, 13);
            mouseMove(overlay, 250, 150);
            mouseMove(overlay, 225, 140);
            mouseRelease(overlay, 225, 140);
            near(app.editor.crop.width, 0.75);
            near(app.editor.crop.height, 0.7);
            compare(labels().length, before + 1);
            compare(labels()[0], "Crop");
            // A press and release without a move stores nothing.
            mousePress(handle, 13, 13);
            mouseRelease(handle, 13, 13);
            compare(labels().length, before + 1);
        }

        function test_personOutThenLimits() {
            editorRig.seeOnePerson();
            verify(editorRig.addPhoto());
            app.editor.tool = "remove";
            tryCompare(app.editor, "peopleState", "ready", 60000);
            const person = named("removePerson_0");
            verify(person);
            editorRig.fillRemovals(127);
            mouseClick(person);
            tryCompare(app.editor, "healCount", 128, 60000);
            compare(labels()[0], "Remove Person");
            compare(named("clearHeals").text, "Restore all (128)");
            mouseClick(person);
            tryVerify(() => editorRig.lastMessage() === "That is as many removals as one photograph can hold.", 60000);
            app.editor.addCloneStroke([[0.3, 0.3]], 0.02, "left");
            tryVerify(() => editorRig.lastMessage() === "That is as many corrections as one photograph can hold.", 60000);
            compare(app.editor.healCount, 128);
        }

        function test_colorRangeRefusedAtSixteenMasks() {
            verify(editorRig.addPhoto());
            app.editor.tool = "mask";
            for (let i = 0; i < 16; ++i)
                verify(app.editor.masking.addMask("color") >= 0);
            const before = JSON.stringify(app.editor.masking.masks);
            const menu = named("rangeMenu");
            menu.open();
            tryCompare(menu, "opened", true, Waits.limit);
            mouseClick(menu.itemAt(1));
            compare(editorRig.lastMessage(), "That is as many masks as one photograph can hold.");
            verify(!panel.maskPicking);
            verify(!named("pickBanner").visible);
            compare(JSON.stringify(app.editor.masking.masks), before);
        }
    }
}
