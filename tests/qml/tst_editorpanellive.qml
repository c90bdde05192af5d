import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "laidout.js" as LaidOut

// The right-hand panel driving the real editor controller on a temporary
// project with a drawn photograph.
Item {
    id: root

    width: 400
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

    TestCase {
        id: test

        property var panel: null

        name: "EditorPanelLive"
        when: windowShown

        function named(name, within) {
            return findChild(within ?? panel, name);
        }

        function labels() {
            return app.editor.history.map(entry => entry.label);
        }

        function exposureRow() {
            const rows = named("basicSection").children[1].children[0].children;
            for (let i = 0; i < rows.length; ++i) {
                if (rows[i].label === "Exposure")
                    return rows[i];
            }
            return null;
        }

        function drag(slider, dx) {
            const track = named("sliderTrack", slider);
            const handle = named("sliderHandle", slider);
            tryCompare(handle, "width", 9, Waits.limit);
            const x = handle.x + handle.width / 2;
            mousePress(track, x, track.height / 2);
            if (dx !== 0) {
                mouseMove(track, x + dx / 2, track.height / 2);
                mouseMove(track, x + dx, track.height / 2);
            }
            mouseRelease(track, x + dx, track.height / 2);
        }

        function initTestCase() {
            verify(editorRig.addPhoto());
        }

        function init() {
            failOnWarning(/TypeError/);
            panel = createTemporaryObject(panelComponent, root);
            verify(panel);
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
        }

        function test_exposureDragStoresOneStep() {
            const exposure = exposureRow();
            verify(exposure);
            const before = labels().length;
            drag(exposure, 30);
            verify(app.editor.values.exposure > 0);
            compare(labels().length, before + 1);
            compare(labels()[0], "Exposure");
            drag(exposure, 0);
            compare(labels().length, before + 1);
        }

        function test_basicResetStoresResetBasic() {
            drag(exposureRow(), -30);
            const mark = named("panelReset", named("basicSection"));
            tryVerify(() => mark.visible, Waits.limit);
            mouseClick(mark);
            compare(labels()[0], "Reset Basic");
            compare(app.editor.values.exposure, 0);
            verify(!mark.visible);
        }

        function test_cropButtonSetsCropMode() {
            const crop = named("cropToolButton");
            mouseClick(crop);
            verify(app.editor.cropMode);
            verify(named("cropSection").visible);
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
            mouseClick(crop);
            verify(!app.editor.cropMode);
        }
    }
}
