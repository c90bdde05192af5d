import QtQuick
import QtQuick.Controls.Basic
import QtTest
import BrevoTest
import Brevolinta

// The Auto Build dialog against a stand-in auto-build controller that records
// what the dialog writes and calls.
Item {
    id: root

    width: 1100
    height: 900

    AppStandIn {
        id: app
    }

    Component {
        id: controllerComponent

        AutoBuildStandIn {}
    }

    Component {
        id: dialogComponent

        AutoBuildDialog {}
    }

    // A window part only 600 px high to hold the dialog.
    Item {
        id: shortOverlay

        width: 1100
        height: 600
    }

    TestCase {
        name: "AutoBuildDialog"
        when: windowShown

        property var build

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            build = controllerComponent.createObject(root);
            app.autoBuild = build;
        }

        function opened(props) {
            const dialog = createTemporaryObject(dialogComponent, root, props || {});
            verify(dialog);
            dialog.open();
            tryVerify(() => dialog.opened, Waits.limit);
            return dialog;
        }

        // Scrolls the options so that `item` is in view, then clicks it.
        function click(dialog, item) {
            const options = findChild(dialog.contentItem, "autoBuildOptions");
            const y = item.mapToItem(options.contentItem, 0, 0).y;
            options.contentY = Math.max(0, Math.min(y, options.contentHeight - options.height));
            verify(item.visible);
            mouseClick(item);
        }

        function type(dialog, field, text) {
            click(dialog, findChild(field, "numberInput"));
            const input = findChild(field, "numberInput");
            input.selectAll();
            for (const ch of text)
                keyClick(ch);
            keyClick(Qt.Key_Return);
        }

        function test_shortOverlayScrollsTheOptions() {
            const dialog = opened({ parent: shortOverlay });
            compare(dialog.height, 540);
            const options = findChild(dialog.contentItem, "autoBuildOptions");
            verify(options.contentHeight > options.height);
            for (const name of ["buildAlbumButton", "autoBuildSummary"]) {
                const item = findChild(dialog.contentItem, name);
                const bottom = item.mapToItem(dialog.contentItem, 0, item.height).y;
                verify(bottom <= dialog.contentItem.height, name);
            }
        }

        function test_refreshesOnOpening() {
            opened();
            verify(build.log.indexOf("refresh()") >= 0);
        }

        function test_numberFields_data() {
            return [
                { tag: "comma rounds up", field: "spreadsField", text: "12,6", property: "spreads", value: 13 },
                { tag: "spreads clamp", field: "spreadsField", text: "800", property: "spreads", value: 500 },
                { tag: "pause clamps high", field: "pauseField", text: "2000", property: "gapMinutes", value: 1440 },
                { tag: "pause clamps low", field: "pauseField", text: "0", property: "gapMinutes", value: 1 }
            ];
        }

        function test_numberFields(data) {
            const dialog = opened();
            type(dialog, findChild(dialog.contentItem, data.field), data.text);
            compare(build[data.property], data.value);
        }

        function test_spreadsCaption_data() {
            return [
                { tag: "style decides", spreads: 0, text: "0 = let the style decide" },
                { tag: "wanted", spreads: 12, text: "wanted" }
            ];
        }

        function test_spreadsCaption(data) {
            build.spreads = data.spreads;
            const dialog = opened();
            compare(findChild(dialog.contentItem, "spreadsCaption").text, data.text);
        }

        function test_onlyWhereICutHidesThePause() {
            build.gapMinutes = 45;
            const dialog = opened();
            const combo = findChild(dialog.contentItem, "groupingList");
            const pause = findChild(dialog.contentItem, "pauseField");
            combo.activated(combo.indexOfValue("none"));
            compare(build.grouping, "none");
            verify(!pause.visible);
            combo.activated(combo.indexOfValue("time"));
            verify(pause.visible);
            compare(findChild(pause, "numberInput").text, "45");
        }

        function test_checks_data() {
            return [
                { tag: "rejected", name: "skipRejectedCheck", property: "skipRejected" },
                { tag: "duplicates", name: "skipDuplicatesCheck", property: "skipDuplicates" },
                { tag: "monochrome", name: "splitMonochromeCheck", property: "splitMonochrome" }
            ];
        }

        function test_checks(data) {
            build[data.property] = true;
            const dialog = opened();
            const check = findChild(dialog.contentItem, data.name);
            verify(check.primary);
            click(dialog, check);
            compare(build[data.property], false);
            verify(!check.primary);
        }

        function test_summary_data() {
            return [
                { tag: "chosen above used", preview: { chosen: 120, photos: 96, groups: 8, spreads: 10, rejected: 3 },
                    text: "96 of 120 photographs  ·  8 groups  ·  10 spreads  ·  3 rejected left out" },
                { tag: "singular", preview: { chosen: 1, photos: 1, groups: 1, spreads: 1 },
                    text: "1 photograph  ·  1 group  ·  1 spread" },
                { tag: "nothing", preview: {}, text: "0 photographs  ·  0 groups  ·  0 spreads" },
                { tag: "provisional", preview: { chosen: 40, photos: 40, groups: 3, spreads: 5, duplicates: 2, needsAnalysis: true },
                    text: "40 photographs  ·  3 groups  ·  about 5 spreads  ·  2 near-duplicates left out" }
            ];
        }

        function test_summary(data) {
            build.preview = data.preview;
            const dialog = opened();
            compare(findChild(dialog.contentItem, "autoBuildSummary").text, data.text);
            compare(findChild(dialog.contentItem, "buildAlbumButton").enabled, (data.preview.photos || 0) > 0);
        }

        function test_clickOnAPhotographTogglesACut() {
            build.preview = { photos: 3, chosen: 3, groups: 2, spreads: 1 };
            build.timeline = [
                { title: "Group 1", count: 2, photos: [{ id: "a", thumb: "", first: false }, { id: "b", thumb: "", first: false }] },
                { title: "Group 2", count: 1, photos: [{ id: "c", thumb: "", first: true }] }
            ];
            const dialog = opened();
            const list = findChild(dialog.contentItem, "autoBuildTimeline");
            tryCompare(list, "count", 2, Waits.limit);
            verify(!findChild(dialog.contentItem, "timelineEmpty").visible);
            const cells = [];
            for (const id of ["a", "b", "c"]) {
                const cell = findCell(list, id);
                verify(cell, id);
                cells.push(cell);
            }
            compare(cells[2].border.color, Theme.accent);
            mouseClick(cells[1]);
            compare(build.log[build.log.length - 1], "toggleCut(b)");
        }

        function findCell(item, id) {
            if (item.objectName === "timelinePhoto" && item.modelData.id === id)
                return item;
            for (let i = 0; i < item.children.length; ++i) {
                const found = findCell(item.children[i], id);
                if (found)
                    return found;
            }
            return null;
        }

        function test_emptyNote_data() {
            return [
                { tag: "selection", source: "selection", text: "No photographs are selected in the Library." },
                { tag: "view", source: "view", text: "There are no photographs to lay out." }
            ];
        }

        function test_emptyNote(data) {
            build.source = data.source;
            const dialog = opened();
            const note = findChild(dialog.contentItem, "timelineEmpty");
            verify(note.visible);
            compare(note.text, data.text);
        }

        function test_resetCuts_data() {
            return [
                { tag: "no cuts", cuts: 0 },
                { tag: "cuts", cuts: 2 }
            ];
        }

        function test_resetCuts(data) {
            build.preview = { photos: 5, userCuts: data.cuts };
            const dialog = opened();
            const reset = findChild(dialog.contentItem, "resetCutsButton");
            compare(reset.visible, data.cuts > 0);
            if (!reset.visible)
                return;
            mouseClick(reset);
            compare(build.log[build.log.length - 1], "clearCuts()");
        }

        function test_run_data() {
            return [
                { tag: "looking", phase: "looking", done: 3, total: 40, text: "Looking at photographs  3 / 40" },
                { tag: "laying out", phase: "laying out", done: 0, total: 0, text: "Laying out the album…" }
            ];
        }

        // A stopped run leaves the dialog open and idle.
        function test_run(data) {
            build.preview = { photos: 40, chosen: 40 };
            const dialog = opened();
            const left = findChild(dialog.contentItem, "autoBuildCancel");
            const buildButton = findChild(dialog.contentItem, "buildAlbumButton");
            mouseClick(buildButton);
            compare(build.log[build.log.length - 1], "build()");
            build.phase = data.phase;
            build.progressDone = data.done;
            build.progressTotal = data.total;
            build.running = true;
            compare(findChild(dialog.contentItem, "phaseCaption").text, data.text);
            compare(findChild(dialog.contentItem, "autoBuildProgress").value, data.done);
            verify(!findChild(dialog.contentItem, "consequenceCaption").visible);
            verify(!buildButton.enabled);
            compare(left.text, "Stop");
            keyClick(Qt.Key_Escape);
            verify(dialog.opened);
            mouseClick(left);
            compare(build.log[build.log.length - 1], "cancel()");
            build.running = false;
            verify(dialog.opened);
            compare(left.text, "Cancel");
            verify(buildButton.enabled);
            keyClick(Qt.Key_Escape);
            tryVerify(() => !dialog.visible, Waits.limit);
        }

        function test_closesWhenBuilt() {
            const dialog = opened();
            build.built(4);
            tryVerify(() => !dialog.visible, Waits.limit);
        }
    }
}
