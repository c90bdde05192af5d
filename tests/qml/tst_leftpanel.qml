import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "laidout.js" as LaidOut

// The left panel's snapshots, history, copy and paste footer and online preset
// packs dialog against stand-ins that record the calls they receive.
Item {
    id: root

    width: 500
    height: 900

    QtObject {
        id: app

        property var log: []
        property string webHost: "presets.example.org"
        property QtObject photos: QtObject {
            property int selectedCount: 1
        }
        property QtObject presetPacks: QtObject {
            property var packs: []
            property bool busy: false
            property string status: ""
            property int installedCount: 0

            function refresh() {
                app.log.push("refresh()");
            }

            function install(id) {
                app.log.push("install(" + id + ")");
            }

            function remove(id) {
                app.log.push("remove(" + id + ")");
            }
        }
        property QtObject editor: QtObject {
            property bool hasPhoto: true
            property bool canPaste: false
            property var presets: []
            property real presetAmount: -1
            property string presetName: ""
            property var snapshots: []
            property var history: []
            property bool snapshotResult: true

            function createSnapshot(name) {
                app.log.push("createSnapshot(" + name + ")");
                return snapshotResult;
            }

            function applySnapshot(index) {
                app.log.push("applySnapshot(" + index + ")");
            }

            function deleteSnapshot(index) {
                app.log.push("deleteSnapshot(" + index + ")");
            }

            function applyHistory(index) {
                app.log.push("applyHistory(" + index + ")");
            }

            function pasteSettings() {
                app.log.push("pasteSettings()");
            }

            function hoverPreset(id) {
            }

            property QtObject view: QtObject {
                function requestZoom(action, value) {
                }
            }
        }
    }

    Component {
        id: panelComponent

        EditorLeftPanel {
            width: 300
            height: root.height
        }
    }

    SignalSpy {
        id: copySpy

        signalName: "copyRequested"
    }

    TestCase {
        id: test

        property var panel: null
        readonly property string markup: "<img src=\"https://example.org/x.png\"><b>bold</b>"

        name: "LeftPanel"
        when: windowShown

        // Pointer events reach the window only once it is active.
        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            app.log = [];
            app.editor.hasPhoto = true;
            app.editor.canPaste = false;
            app.editor.snapshotResult = true;
            app.editor.snapshots = [{ index: 7, name: "Warm", time: "5 Mar, 14:07" }, { index: 3, name: "Cool", time: "5 Mar, 14:01" }];
            app.editor.history = [{ index: 9, label: "Exposure", time: "5 Mar, 14:09", current: true }, { index: 4, label: "Contrast", time: "5 Mar, 14:02", current: false }];
            app.presetPacks.packs = [];
            app.presetPacks.busy = false;
            app.presetPacks.status = "";
            panel = createTemporaryObject(panelComponent, root);
            copySpy.target = panel;
            copySpy.clear();
            // Section bodies grow to their rows with an animation.
            for (const name of ["presetsSection", "snapshotsSection", "historySection"]) {
                const body = findChild(child(name), "sectionBody");
                tryVerify(() => !isPolishScheduled(body.children[0]), Waits.limit, name);
                tryVerify(() => body.height === body.children[0].implicitHeight + 12, Waits.limit, name);
            }
        }

        function cleanup() {
            const dialog = child("packsDialog");
            if (dialog && dialog.visible) {
                dialog.close();
                tryCompare(dialog, "visible", false, Waits.limit);
            }
        }

        // The dialog's items live in the window's overlay, not under the panel.
        function child(name) {
            return findChild(panel, name) || findChild(findChild(panel, "packsDialog").contentItem, name);
        }

        function rowChild(row, name) {
            return findChild(child(row), name);
        }

        function openDialog() {
            const dialog = child("packsDialog");
            dialog.open();
            tryCompare(dialog, "opened", true, Waits.limit);
            return dialog;
        }

        function test_snapshotTapPassesTheEntryIndex() {
            mouseClick(child("snapshotRow1"));
            compare(app.log, ["applySnapshot(3)"]);
        }

        function test_snapshotHoverShowsDelete() {
            const row = child("snapshotRow0");
            const time = rowChild("snapshotRow0", "snapshotTime");
            const button = rowChild("snapshotRow0", "snapshotDelete");
            const restingX = time.x;
            verify(!button.visible);
            mouseMove(row, 10, 13);
            tryCompare(button, "visible", true, Waits.limit);
            compare(button.tip, "Delete this snapshot");
            compare(time.x, restingX - 22);
            mouseClick(button);
            compare(app.log, ["deleteSnapshot(7)"]);
            mouseMove(panel, 150, panel.height - 5);
            tryCompare(button, "visible", false, Waits.limit);
            compare(time.x, restingX);
        }

        // A long name is cut short before the time beside it, also while the
        // delete button pushes the time of a snapshot to the left.
        function test_longNameStopsBeforeTheTime_data() {
            return [
                { tag: "snapshot", row: "snapshotRow0", label: "snapshotLabel", time: "snapshotTime", hover: false },
                { tag: "snapshot under the pointer", row: "snapshotRow0", label: "snapshotLabel", time: "snapshotTime", hover: true },
                { tag: "history", row: "historyRow0", label: "historyLabel", time: "historyTime", hover: false }
            ];
        }

        function test_longNameStopsBeforeTheTime(data) {
            const name = "The whole wedding in warm light, with the sky taken down and the faces lifted";
            app.editor.snapshots = [{ index: 0, name: name, time: "19 Dec, 13:57" }];
            app.editor.history = [{ index: 1, label: name, time: "19 Dec, 13:57", current: true }];
            const row = child(data.row);
            const label = rowChild(data.row, data.label);
            const time = rowChild(data.row, data.time);
            if (data.hover) {
                mouseMove(row, 10, 13);
                tryCompare(rowChild(data.row, "snapshotDelete"), "visible", true, Waits.limit);
            }
            tryVerify(() => label.truncated, Waits.limit);
            const end = label.x + label.width;
            const start = time.x;
            // The pointer leaves before the check, which would else leave the next test hovering.
            mouseMove(panel, 150, panel.height - 5);
            verify(end <= start, end + " > " + start);
        }

        function test_blankNameDoesNothing_data() {
            return [{ tag: "return", key: true }, { tag: "plus", key: false }];
        }

        function test_blankNameDoesNothing(data) {
            const field = child("snapshotName");
            field.forceActiveFocus();
            field.text = "   ";
            verify(!child("snapshotAdd").enabled);
            if (data.key)
                keyClick(Qt.Key_Return);
            else
                mouseClick(child("snapshotAdd"));
            compare(app.log, []);
            compare(field.text, "   ");
            verify(field.activeFocus);
        }

        function test_saveSnapshot_data() {
            return [
                { tag: "return, saved", key: true, result: true },
                { tag: "return, refused", key: true, result: false },
                { tag: "plus, saved", key: false, result: true },
                { tag: "plus, refused", key: false, result: false }
            ];
        }

        function test_saveSnapshot(data) {
            app.editor.snapshotResult = data.result;
            const field = child("snapshotName");
            field.forceActiveFocus();
            field.text = " Sky ";
            // The button is clicked where it stands once laid out.
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
            if (data.key)
                keyClick(Qt.Key_Return);
            else
                mouseClick(child("snapshotAdd"));
            compare(app.log, ["createSnapshot( Sky )"]);
            compare(field.text, data.result ? "" : " Sky ");
            compare(field.activeFocus, !data.result);
        }

        function test_withoutPhotograph() {
            app.editor.hasPhoto = false;
            app.editor.snapshots = [];
            app.editor.history = [];
            child("snapshotName").text = "Name";
            verify(!child("snapshotName").enabled);
            verify(!child("snapshotAdd").enabled);
            verify(child("snapshotsEmpty").visible);
            verify(child("historyEmpty").visible);
            const link = child("onlinePresets");
            mouseClick(link, link.width / 2, link.height / 2);
            tryCompare(child("packsDialog"), "opened", true, Waits.limit);
        }

        function test_emptyNotesHideWithRows() {
            verify(!child("snapshotsEmpty").visible);
            verify(!child("historyEmpty").visible);
        }

        function test_history() {
            const top = child("historyRow0");
            compare(top.color, Theme.edActive);
            compare(rowChild("historyRow0", "historyLabel").color, Qt.color("white"));
            compare(rowChild("historyRow1", "historyLabel").color, Theme.edText);
            mouseClick(top, 10, 12);
            compare(app.log, []);
            mouseClick(child("historyRow1"), 10, 12);
            compare(app.log, ["applyHistory(4)"]);
        }

        function test_copy_data() {
            return [{ tag: "photo", photo: true }, { tag: "no photo", photo: false }];
        }

        function test_copy(data) {
            app.editor.hasPhoto = data.photo;
            const button = child("copyButton");
            compare(button.enabled, data.photo);
            compare(button.opacity, data.photo ? 1 : 0.45);
            mouseClick(button);
            compare(copySpy.count, data.photo ? 1 : 0);
        }

        function test_paste_data() {
            return [
                { tag: "copied, photo", photo: true, canPaste: true },
                { tag: "copied, no photo", photo: false, canPaste: true },
                { tag: "nothing copied, photo", photo: true, canPaste: false },
                { tag: "nothing copied, no photo", photo: false, canPaste: false }
            ];
        }

        function test_paste(data) {
            app.editor.hasPhoto = data.photo;
            app.editor.canPaste = data.canPaste;
            const button = child("pasteButton");
            compare(button.enabled, data.canPaste);
            compare(button.opacity, data.canPaste ? 1 : 0.45);
            mouseClick(button);
            compare(app.log, data.canPaste ? ["pasteSettings()"] : []);
        }

        function test_footerHalves() {
            const copy = child("copyButton");
            const paste = child("pasteButton");
            const footer = child("leftFooter");
            compare(copy.width, paste.width);
            compare(copy.width + paste.width + 8, footer.width - 16);
            compare(copy.height, 28);
        }

        function test_dialogWidth() {
            compare(openDialog().width, 460);
        }

        function test_refreshAfterEveryOpening() {
            const dialog = child("packsDialog");
            for (let time = 1; time <= 2; ++time) {
                dialog.open();
                compare(app.log.length, time - 1);
                tryCompare(dialog, "opened", true, Waits.limit);
                compare(app.log.length, time);
                dialog.close();
                tryCompare(dialog, "visible", false, Waits.limit);
            }
            compare(app.log, ["refresh()", "refresh()"]);
        }

        function test_dialogCloses_data() {
            return [{ tag: "escape" }, { tag: "outside" }, { tag: "done" }];
        }

        function test_dialogCloses(data) {
            const dialog = openDialog();
            app.presetPacks.busy = true;
            if (data.tag === "escape")
                keyClick(Qt.Key_Escape);
            else if (data.tag === "outside")
                mouseClick(root, 5, 5);
            else
                mouseClick(child("packsDone"));
            tryCompare(dialog, "visible", false, Waits.limit);
        }

        function test_cards_data() {
            return [
                { tag: "available", installed: 0, install: "Install", remove: false, line: "12 presets", accent: false },
                { tag: "update", installed: 1, install: "Update", remove: true, line: "12 presets  ·  update available", accent: true },
                { tag: "installed", installed: 2, install: "", remove: true, line: "12 presets  ·  installed", accent: true }
            ];
        }

        function test_cards(data) {
            app.presetPacks.packs = [{ id: "film", name: "Film", description: "", count: 12, version: 2, installedVersion: data.installed, state: data.tag }];
            openDialog();
            const install = child("packInstall_film");
            compare(install.visible, data.install !== "");
            if (data.install !== "")
                compare(install.text, data.install);
            compare(child("packRemove_film").visible, data.remove);
            const line = rowChild("pack_film", "packCount");
            compare(line.text, data.line);
            compare(line.color, data.accent ? Theme.edAccent : Theme.edText);
            verify(!rowChild("pack_film", "packDescription").visible);
            mouseClick(data.install !== "" ? install : child("packRemove_film"));
            compare(app.log[1], data.install !== "" ? "install(film)" : "remove(film)");
        }

        function test_countOfOne() {
            app.presetPacks.packs = [{ id: "one", name: "One", description: "", count: 1, version: 1, installedVersion: 0, state: "available" }];
            openDialog();
            compare(rowChild("pack_one", "packCount").text, "1 presets");
        }

        function test_busyDisablesButtons() {
            app.presetPacks.packs = [{ id: "film", name: "Film", description: "", count: 3, version: 2, installedVersion: 1, state: "update" }];
            openDialog();
            app.presetPacks.busy = true;
            for (const name of ["packInstall_film", "packRemove_film", "packsRefresh"])
                verify(!child(name).enabled, name);
            verify(child("packsDone").enabled);
            verify(child("packsBusy").visible);
            app.presetPacks.busy = false;
            for (const name of ["packInstall_film", "packRemove_film", "packsRefresh"])
                verify(child(name).enabled, name);
        }

        function test_plainText_data() {
            return [
                { tag: "snapshot", row: "snapshotRow0", text: "snapshotLabel" },
                { tag: "history", row: "historyRow0", text: "historyLabel" },
                { tag: "pack name", row: "pack_x", text: "packName" },
                { tag: "description", row: "pack_x", text: "packDescription" },
                { tag: "status", row: "", text: "packsStatus" }
            ];
        }

        function test_plainText(data) {
            app.editor.snapshots = [{ index: 0, name: markup, time: "" }];
            app.editor.history = [{ index: 1, label: markup, time: "", current: true }];
            app.presetPacks.packs = [{ id: "x", name: markup, description: markup, count: 1, version: 1, installedVersion: 0, state: "available" }];
            app.presetPacks.status = markup;
            openDialog();
            const item = data.row !== "" ? rowChild(data.row, data.text) : child(data.text);
            compare(item.textFormat, Text.PlainText);
            compare(item.text, markup);
        }
    }
}
