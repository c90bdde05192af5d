import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The editor's keyboard commands against stand-ins for the page, the right
// panel, the sheets and the application controller.
Item {
    id: root

    width: 800
    height: 600

    QtObject {
        id: app

        property var log: []
        property QtObject photos: QtObject {
            property int selectedCount: 1

            function step(d) {
                app.log.push("step(" + d + ")");
            }

            function extendStep(d) {
                app.log.push("extendStep(" + d + ")");
            }
        }
        property QtObject editor: QtObject {
            property bool hasPhoto: true
            property string tool: "none"
            property string compareMode: "after"
            property bool showClipping: false
            property bool busy: false
            property var values: ({ blackWhite: 0 })
            property QtObject view: QtObject {
                function requestZoom(action, value) {
                    app.log.push("requestZoom(" + action + ")");
                }
            }
            property QtObject masking: QtObject {
                function toggleMaskOverlay() {
                    app.log.push("toggleMaskOverlay()");
                }
            }

            function toggleReference() {
                app.log.push("toggleReference()");
            }

            function pasteSettings() {
                app.log.push("pasteSettings()");
            }

            function matchExposures() {
                app.log.push("matchExposures()");
            }

            function setValue(name, v) {
                app.log.push("setValue(" + name + "," + v + ")");
            }

            function commit(label) {
                app.log.push("commit(" + label + ")");
            }
        }

        function setFlag(f) {
            log.push("setFlag(" + f + ")");
        }

        function rotateSelection(d) {
            log.push("rotateSelection(" + d + ")");
        }
    }

    Item {
        id: page

        property bool active: true
        property bool keys: true
        readonly property bool brushActive: panel.brushInHand
        property int infoLevel: 0
        property bool panelsHidden: false
        property bool chromeHidden: false
        property int lightsOut: 0

        signal libraryRequested
    }

    Item {
        id: panel

        property bool brushInHand: false
        property real brushSize: 0.05
        property real brushFeather: 0.5
        property bool picking: false
        property bool maskPicking: false
        property string tat: ""
        property string cropGuide: "thirds"
        property int cropGuideFlip: 0

        function nextCropGuide() {
            app.log.push("nextCropGuide()");
        }

        function startMask(kind) {
            app.log.push("startMask(" + kind + ")");
        }

        function swapCropOrientation() {
            app.log.push("swapCropOrientation()");
        }
    }

    component SheetStandIn: QtObject {
        property bool opened: false

        function open() {
            opened = true;
        }

        function close() {
            opened = false;
        }

        function openFor(mode) {
            app.log.push("openFor(" + mode + ")");
            opened = true;
        }
    }

    SheetStandIn {
        id: keysSheet
    }

    SheetStandIn {
        id: copyDialog
    }

    SheetStandIn {
        id: exportOptions
    }

    EditorKeys {
        page: page
        panel: panel
        copyDialog: copyDialog
        exportOptions: exportOptions
        keysSheet: keysSheet
    }

    TestCase {
        name: "EditorKeys"
        when: windowShown

        function init() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.window.active, Waits.limit);
            app.log = [];
            app.photos.selectedCount = 1;
            app.editor.hasPhoto = true;
            app.editor.tool = "none";
            app.editor.busy = false;
            page.keys = true;
            page.panelsHidden = false;
            page.chromeHidden = false;
            panel.brushInHand = false;
            panel.picking = false;
            panel.maskPicking = false;
            panel.tat = "";
            keysSheet.opened = false;
            copyDialog.opened = false;
            exportOptions.opened = false;
        }

        function test_brushSize_data() {
            return [
                { tag: "[ small", key: Qt.Key_BracketLeft, from: 0.01, to: 0.008 },
                { tag: "] small", key: Qt.Key_BracketRight, from: 0.01, to: 0.012 },
                { tag: "[ large", key: Qt.Key_BracketLeft, from: 0.1, to: 0.088 },
                { tag: "] large", key: Qt.Key_BracketRight, from: 0.1, to: 0.112 },
                { tag: "] at the top", key: Qt.Key_BracketRight, from: 0.19, to: 0.2 },
                { tag: "[ at the bottom", key: Qt.Key_BracketLeft, from: 0.005, to: 0.004 }
            ];
        }

        function test_brushSize(data) {
            panel.brushInHand = true;
            panel.brushSize = data.from;
            keyClick(data.key);
            fuzzyCompare(panel.brushSize, data.to, 1e-9);
            compare(app.log, []);
        }

        function test_feather_data() {
            return [
                { tag: "softer", key: Qt.Key_BracketLeft, from: 0.5, steps: [0.75, 1, 1] },
                { tag: "harder", key: Qt.Key_BracketRight, from: 0.25, steps: [0, 0] }
            ];
        }

        function test_feather(data) {
            panel.brushInHand = true;
            panel.brushFeather = data.from;
            for (const step of data.steps) {
                keyClick(data.key, Qt.ShiftModifier);
                fuzzyCompare(panel.brushFeather, step, 1e-9);
            }
        }

        function test_rotateWithoutBrush() {
            panel.brushSize = 0.05;
            keyClick(Qt.Key_BracketLeft);
            keyClick(Qt.Key_BracketRight);
            compare(app.log, ["rotateSelection(-90)", "rotateSelection(90)"]);
            compare(panel.brushSize, 0.05);
        }

        // One key, two commands whose conditions exclude each other.
        function test_toolKeys_data() {
            return [
                { tag: "X in crop", tool: "crop", key: Qt.Key_X, mods: Qt.NoModifier, log: ["swapCropOrientation()"] },
                { tag: "X elsewhere", tool: "mask", key: Qt.Key_X, mods: Qt.NoModifier, log: ["setFlag(-1)"] },
                { tag: "O in crop", tool: "crop", key: Qt.Key_O, mods: Qt.NoModifier, log: ["nextCropGuide()"] },
                { tag: "O in mask", tool: "mask", key: Qt.Key_O, mods: Qt.NoModifier, log: ["toggleMaskOverlay()"] },
                { tag: "O without tool", tool: "none", key: Qt.Key_O, mods: Qt.NoModifier, log: [] },
                { tag: "Shift+O in crop", tool: "crop", key: Qt.Key_O, mods: Qt.ShiftModifier, log: [] },
                { tag: "Shift+O elsewhere", tool: "remove", key: Qt.Key_O, mods: Qt.ShiftModifier, log: ["startMask(radial)"] },
                { tag: "Shift+R in a tool", tool: "remove", key: Qt.Key_R, mods: Qt.ShiftModifier, log: [] },
                { tag: "Shift+R without", tool: "none", key: Qt.Key_R, mods: Qt.ShiftModifier, log: ["toggleReference()"] }
            ];
        }

        function test_toolKeys(data) {
            app.editor.tool = data.tool;
            keyClick(data.key, data.mods);
            compare(app.log, data.log);
        }

        function test_shiftOTurnsGuideInCrop() {
            app.editor.tool = "crop";
            panel.cropGuideFlip = 3;
            keyClick(Qt.Key_O, Qt.ShiftModifier);
            compare(panel.cropGuideFlip, 0);
        }

        function test_compareDeadInTool_data() {
            return [
                { tag: "Y", mods: Qt.NoModifier, tool: "none", mode: "side" },
                { tag: "Shift+Y", mods: Qt.ShiftModifier, tool: "none", mode: "stack" },
                { tag: "Y in crop", mods: Qt.NoModifier, tool: "crop", mode: "after" },
                { tag: "Shift+Y in mask", mods: Qt.ShiftModifier, tool: "mask", mode: "after" }
            ];
        }

        function test_compareDeadInTool(data) {
            app.editor.compareMode = "after";
            app.editor.tool = data.tool;
            keyClick(Qt.Key_Y, data.mods);
            compare(app.editor.compareMode, data.mode);
        }

        function test_matchExposures_data() {
            return [
                { tag: "one selected", selected: 1, busy: false, fires: false },
                { tag: "busy", selected: 2, busy: true, fires: false },
                { tag: "two selected", selected: 2, busy: false, fires: true }
            ];
        }

        function test_matchExposures(data) {
            app.photos.selectedCount = data.selected;
            app.editor.busy = data.busy;
            keyClick(Qt.Key_M, Qt.ControlModifier | Qt.AltModifier | Qt.ShiftModifier);
            compare(app.log, data.fires ? ["matchExposures()"] : []);
        }

        function test_escapeSteps() {
            panel.picking = true;
            panel.maskPicking = true;
            panel.tat = "tone";
            app.editor.tool = "mask";
            const states = [];
            for (let i = 0; i < 5; ++i) {
                keyClick(Qt.Key_Escape);
                states.push([panel.picking, panel.maskPicking, panel.tat, app.editor.tool].join(" "));
            }
            compare(states, ["false true tone mask", "false false tone mask", "false false  mask", "false false  none", "false false  none"]);
        }

        function test_escapeNeverPassesSheet_data() {
            return [{ tag: "keys", sheet: keysSheet }, { tag: "copy", sheet: copyDialog }, { tag: "export", sheet: exportOptions }];
        }

        function test_escapeNeverPassesSheet(data) {
            panel.picking = true;
            app.editor.tool = "crop";
            data.sheet.opened = true;
            keyClick(Qt.Key_Escape);
            verify(panel.picking);
            compare(app.editor.tool, "crop");
            compare(keysSheet.opened, false);
        }

        // Without the key gate only the commands that need the page alone act.
        function test_typing() {
            page.keys = false;
            keyClick(Qt.Key_X);
            keyClick(Qt.Key_1);
            keyClick(Qt.Key_Question);
            keyClick(Qt.Key_V, Qt.ControlModifier | Qt.ShiftModifier);
            compare(app.log, ["pasteSettings()"]);
            verify(!keysSheet.opened);
        }

        // X11 reports Shift+Tab as Backtab.
        function test_panelsBackWithBarsHidden() {
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier);
            verify(page.chromeHidden);
            verify(page.panelsHidden);
            keyClick(Qt.Key_Tab);
            verify(page.chromeHidden);
            verify(!page.panelsHidden);
        }

        function test_keySheetToggles() {
            keyClick(Qt.Key_Slash, Qt.ControlModifier);
            verify(keysSheet.opened);
            keyClick(Qt.Key_Slash, Qt.ControlModifier);
            verify(!keysSheet.opened);
        }

        function test_copyOpensOnce() {
            keyClick(Qt.Key_C, Qt.ControlModifier | Qt.ShiftModifier);
            keyClick(Qt.Key_C, Qt.ControlModifier | Qt.ShiftModifier);
            keyClick(Qt.Key_S, Qt.ControlModifier | Qt.AltModifier);
            compare(app.log, ["openFor(copy)"]);
        }
    }
}
