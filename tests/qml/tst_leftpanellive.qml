import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "laidout.js" as LaidOut

// The left panel's snapshots, history and preset packs dialog driving the
// real editor controller on a temporary project and the real pack manager
// on a fake site.
Item {
    id: root

    width: 700
    height: 1000

    LiveEditorRig {
        id: editorRig
    }

    LivePacksRig {
        id: packsRig
    }

    QtObject {
        id: app

        property string webHost: "presets.example.org"
        property QtObject photos: QtObject {
            property int selectedCount: 1
        }
        property QtObject editor: editorRig.editor
        property QtObject presetPacks: packsRig.packs
    }

    Component {
        id: panelComponent

        EditorLeftPanel {
            width: 300
            height: root.height
        }
    }

    TestCase {
        id: test

        property var panel: null

        name: "LeftPanelLive"
        when: windowShown

        function initTestCase() {
            verify(editorRig.addPhoto());
            packsRig.offer("film", "Film", 3);
            packsRig.offer("forged", "Forged", 2, "signature");
            packsRig.offer("swapped", "Swapped", 2, "digest");
        }

        function init() {
            panel = createTemporaryObject(panelComponent, root);
            // The real preset tree is long: folded, the lists below stay in view.
            child("presetsSection").open = false;
            const presets = findChild(child("presetsSection"), "sectionBody");
            tryVerify(() => presets.height === 0, Waits.limit);
            settle(panel);
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
        }

        function cleanup() {
            const dialog = child("packsDialog");
            if (dialog.visible) {
                dialog.close();
                tryCompare(dialog, "visible", false, Waits.limit);
            }
        }

        // The dialog's items live in the window's overlay, not under the panel.
        function child(name) {
            return findChild(panel, name) || findChild(findChild(panel, "packsDialog").contentItem, name);
        }

        // Rows and cards move as the lists change: a click waits until every
        // layout above the target is done and the sections have stopped growing.
        function settle(item) {
            for (const name of ["snapshotsSection", "historySection"]) {
                const body = findChild(child(name), "sectionBody");
                tryVerify(() => !isPolishScheduled(body.children[0]) && body.height === body.children[0].implicitHeight + 12, Waits.limit, name);
            }
            for (let up = item; up; up = up.parent)
                tryVerify(() => !isPolishScheduled(up), Waits.limit);
        }

        function click(name) {
            const item = child(name);
            settle(item);
            mouseClick(item);
        }

        function text(row, name) {
            return findChild(child(row), name).text;
        }

        function commit(exposure, label) {
            app.editor.setValue("exposure", exposure);
            app.editor.commit(label);
        }

        function type(field, value) {
            field.forceActiveFocus();
            field.text = value;
            keyClick(Qt.Key_Return);
        }

        function test_1_longNameIsCut() {
            commit(0.5, "Exposure");
            const name = "n".repeat(81);
            type(child("snapshotName"), name);
            compare(text("snapshotRow0", "snapshotLabel"), name.slice(0, 80));
            compare(editorRig.lastMessage(), "Snapshot \u201c" + name.slice(0, 80) + "\u201d saved");
            compare(child("snapshotName").text, "");
        }

        function test_2_returnToAStepAndUndo() {
            commit(1, "Contrast");
            compare(text("historyRow0", "historyLabel"), "Contrast");
            const below = text("historyRow1", "historyLabel");
            click("historyRow1");
            compare(text("historyRow0", "historyLabel"), "Return to: " + below);
            verify(child("historyRow0").current);
            verify(!child("historyRow1").current);
            const steps = app.editor.history.length;
            // The state now equals the step below: returning there adds nothing.
            click("historyRow2");
            compare(app.editor.history.length, steps);
            editorRig.undo();
            compare(text("historyRow0", "historyLabel"), "Contrast");
            verify(child("historyRow0").current);
        }

        function test_3_undoneDeletionKeepsItsPlace() {
            type(child("snapshotName"), "Second");
            type(child("snapshotName"), "Third");
            const names = () => app.editor.snapshots.map(s => s.name);
            const before = names();
            compare(before.length, 3);
            const row = child("snapshotRow1");
            settle(row);
            mouseMove(row, 20, 13);
            const button = findChild(row, "snapshotDelete");
            tryCompare(button, "visible", true, Waits.limit);
            settle(button);
            mouseClick(button);
            compare(names(), [before[0], before[2]]);
            editorRig.undo();
            compare(names(), before);
            compare(text("snapshotRow1", "snapshotLabel"), before[1]);
        }

        function test_4_hundredStepsKeepSnapshots() {
            for (let i = 1; i <= 101; ++i)
                commit(i % 2 ? 2 : 1.5, "Step " + i);
            compare(app.editor.history.length + app.editor.snapshots.length, 100);
            compare(app.editor.snapshots.length, 3);
            verify(child("historyRow" + (app.editor.history.length - 1)) !== null);
            verify(child("snapshotRow2") !== null);
        }

        function test_5_listAndInstall() {
            const dialog = child("packsDialog");
            dialog.open();
            tryCompare(child("packsStatus"), "text", "3 preset packs are available.", Waits.limit);
            click("packInstall_film");
            tryCompare(child("packsStatus"), "text", "Film is installed: 3 presets.", Waits.limit);
            compare(findChild(child("pack_film"), "packCount").text, "3 presets  ·  installed");
            verify(!child("packInstall_film").visible);
            compare(child("packsInstalled").text, "1 pack installed");
        }

        function test_6_refusedPacks_data() {
            return [
                { tag: "signature", id: "forged", status: "Forged could not be verified, so it was not installed." },
                { tag: "digest", id: "swapped", status: "Swapped does not match the list, so it was not installed." }
            ];
        }

        function test_6_refusedPacks(data) {
            child("packsDialog").open();
            tryCompare(child("packsStatus"), "text", "3 preset packs are available.", Waits.limit);
            click("packInstall_" + data.id);
            tryCompare(child("packsStatus"), "text", data.status, Waits.limit);
            compare(findChild(child("pack_" + data.id), "packCount").text, "2 presets");
            verify(child("packInstall_" + data.id).enabled);
            verify(child("packsRefresh").enabled);
            compare(packsRig.packs.installedCount, 1);
        }

        function test_7_removal() {
            child("packsDialog").open();
            tryCompare(child("packsStatus"), "text", "3 preset packs are available.", Waits.limit);
            click("packRemove_film");
            compare(child("packsStatus").text, "The pack was removed.");
            compare(findChild(child("pack_film"), "packCount").text, "3 presets");
            verify(child("packInstall_film").visible);
            verify(!child("packsInstalled").visible);

            click("packInstall_film");
            tryCompare(child("packsStatus"), "text", "Film is installed: 3 presets.", Waits.limit);
            packsRig.withdraw("film");
            click("packsRefresh");
            tryCompare(child("packsStatus"), "text", "2 preset packs are available.", Waits.limit);
            compare(findChild(child("pack_film"), "packCount").text, "3 presets  ·  installed");
            click("packRemove_film");
            tryVerify(() => child("pack_film") === null, Waits.limit);
        }

        function test_8_reopeningDuringARun() {
            const dialog = child("packsDialog");
            packsRig.hold();
            dialog.open();
            tryCompare(child("packsStatus"), "text", "Looking for preset packs…", Waits.limit);
            const asked = packsRig.requestCount();
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
            dialog.open();
            tryCompare(dialog, "opened", true, Waits.limit);
            compare(packsRig.requestCount(), asked);
            compare(child("packsStatus").text, "Looking for preset packs…");
            packsRig.release();
            tryCompare(child("packsStatus"), "text", "2 preset packs are available.", Waits.limit);
        }
    }
}
