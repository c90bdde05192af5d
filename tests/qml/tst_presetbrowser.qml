import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "laidout.js" as LaidOut

// The left panel's preset strip and preset tree against a stand-in editor
// controller that records the calls it receives.
Item {
    id: root

    width: 400
    height: 900

    QtObject {
        id: app

        property var log: []
        property QtObject photos: QtObject {
            property int selectedCount: 1
        }
        property QtObject presetPacks: QtObject {
            property int installedCount: 0
        }
        property QtObject editor: QtObject {
            property bool hasPhoto: true
            property bool canPaste: false
            property var presets: []
            property real presetAmount: -1
            property string presetName: ""

            function hoverPreset(id) {
                app.log.push("hoverPreset(" + id + ")");
            }

            function applyPreset(id) {
                app.log.push("applyPreset(" + id + ")");
            }

            function setPresetAmount(v) {
                app.log.push("setPresetAmount");
            }

            function commitPresetAmount() {
                app.log.push("commitPresetAmount()");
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

    TestCase {
        id: test

        property var panel: null

        name: "PresetBrowser"
        when: windowShown

        function look(n, category, group) {
            return { id: "builtin:" + category + n, name: category + " " + n, builtin: true, category: category, group: group };
        }

        function mine(name) {
            return { id: "user" + name, name: name, builtin: false, category: "", group: "" };
        }

        function looks(count, category, group) {
            const list = [];
            for (let i = 0; i < count; ++i)
                list.push(look(i, category, group));
            return list;
        }

        function init() {
            app.log = [];
            app.editor.hasPhoto = true;
            app.editor.presetAmount = -1;
            app.editor.presets = looks(3, "Essentials", "Essentials").concat(looks(2, "Wedding", "Warm"));
            app.presetPacks.installedCount = 0;
            panel = createTemporaryObject(panelComponent, root);
            // The section's body grows to its rows with an animation.
            const body = findChild(child("presetsSection"), "sectionBody");
            tryVerify(() => body.height === body.children[0].implicitHeight + 12, Waits.limit);
        }

        function child(name) {
            return findChild(panel, name);
        }

        // Every row of the tree that exists, in order.
        function rows(prefix) {
            const found = [];
            const visit = item => {
                if (item.objectName && item.objectName.startsWith(prefix) && item.visible)
                    found.push(item);
                for (let i = 0; i < item.children.length; ++i)
                    visit(item.children[i]);
            };
            visit(panel);
            return found;
        }

        function test_filterCap() {
            app.editor.presets = looks(130, "Film", "Film").concat(looks(5, "Other", "Other"), [mine("Film mine"), mine("Portrait")]);
            panel.presetFilter = "film";
            compare(panel.tree.extra, 10);
            const listed = rows("preset_");
            compare(listed.length, 121);
            compare(listed[119].modelData.id, "builtin:Film119");
            compare(listed[120].modelData.id, "userFilm mine");
            compare(child("presetOverflow").text, "10 more match. Type more to narrow the list.");
        }

        function test_counts_data() {
            return [
                { tag: "no filter", filter: "", count: 5 },
                { tag: "filter", filter: "wedding 1", count: 1 }
            ];
        }

        function test_counts(data) {
            app.editor.presets = looks(5, "Wedding", "Wedding");
            panel.presetFilter = data.filter;
            compare(findChild(child("folder_Wedding"), "folderCount").text, String(data.count));
        }

        function test_indents_data() {
            return [
                { tag: "lone group named as its category", group: "Solo", rows: [["preset_builtin:Solo0", 40]] },
                { tag: "other group", group: "Moody", rows: [["folder_Moody", 26], ["preset_builtin:Solo0", 54]] }
            ];
        }

        function test_indents(data) {
            app.editor.presets = [look(0, "Solo", data.group)];
            panel.openFolders = { "Solo": true, "Solo/Moody": true };
            for (const [name, indent] of data.rows)
                compare(child(name).indent, indent, name);
        }

        function test_startFolders() {
            app.editor.presets = looks(1, "Essentials", "Basics").concat(looks(1, "Wedding", "Wedding"), looks(1, "Travel", "Travel"));
            compare(rows("preset_").map(row => row.modelData.id), ["builtin:Wedding0"]);
            compare(rows("folder_").map(row => row.objectName + " " + row.open), ["folder_Essentials true", "folder_Basics false", "folder_Wedding true", "folder_Travel false", "folder_User Presets true"]);
            compare(findChild(child("folder_User Presets"), "folderLabel").text, "User Presets  (none yet)");
            verify(!findChild(child("folder_User Presets"), "folderCount").visible);
        }

        function test_closedFoldersMakeNoRows() {
            let all = [];
            for (let i = 0; i < 13; ++i)
                all = all.concat(looks(85, "Category" + i, "Group"));
            compare(all.length, 1105);
            app.editor.presets = all;
            compare(rows("preset_").length, 0);
        }

        function test_userFolderHiddenByFilter() {
            panel.presetFilter = "nothing here";
            verify(!child("folder_User Presets").visible);
        }

        function test_hoverAndTap_data() {
            return [
                { tag: "photo", photo: true, log: ["hoverPreset(builtin:Essentials0)", "applyPreset(builtin:Essentials0)", "hoverPreset()", "hoverPreset()"] },
                { tag: "no photo", photo: false, log: ["hoverPreset()", "hoverPreset()"] }
            ];
        }

        function test_hoverAndTap(data) {
            app.editor.hasPhoto = data.photo;
            const row = child("preset_builtin:Essentials0");
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
            mouseMove(row, 60, 10);
            mouseClick(row, 60, 10);
            mouseMove(panel, 150, panel.height - 5);
            compare(app.log, data.log);
        }

        function test_stripWithoutPreset() {
            compare(child("presetStripName").text, "Preset : None");
            const amount = child("presetAmount");
            verify(!amount.enabled);
            compare(amount.value, 100);
        }

        function test_amountDrag() {
            app.editor.presetAmount = 100;
            app.editor.presetName = "Essentials 1";
            compare(child("presetStripName").text, "Preset : Essentials 1");
            const track = findChild(child("presetAmount"), "sliderTrack");
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
            mousePress(track, track.width / 2, track.height / 2);
            mouseMove(track, track.width * 0.8, track.height / 2);
            mouseRelease(track, track.width * 0.8, track.height / 2);
            verify(app.log.includes("setPresetAmount"));
            compare(app.log[app.log.length - 1], "commitPresetAmount()");
        }

        function test_packsInstalled_data() {
            return [
                { tag: "none", count: 0, text: "" },
                { tag: "one", count: 1, text: "1 pack installed" },
                { tag: "two", count: 2, text: "2 packs installed" }
            ];
        }

        function test_packsInstalled(data) {
            app.presetPacks.installedCount = data.count;
            const note = child("packsInstalled");
            compare(note.visible, data.count > 0);
            if (data.count > 0)
                compare(note.text, data.text);
        }

        function test_namesArePlainText() {
            app.editor.presets = [{ id: "u1", name: "<b>Bold</b>", builtin: false, category: "", group: "" }];
            const name = findChild(child("preset_u1"), "presetName");
            compare(name.textFormat, Text.PlainText);
        }
    }
}
