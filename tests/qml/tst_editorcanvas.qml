import QtQuick
import QtQuick.Controls.Basic
import QtTest
import BrevoTest
import Brevolinta
import "scalarranges.js" as ScalarRanges

// The editor's top bar, canvas and picture tools against stand-in
// controllers; calls and writes land in `app.log`, in order.
Item {
    id: root

    width: 1400
    height: 900

    QtObject {
        id: app

        property var log: []
        property QtObject presetPacks: null

        property ListModel photos: ListModel {
            property int currentIndex: -1
            property int selectedCount: 1
            property int currentStars: 0
            property int currentFlag: 0
            property string currentLabel: ""

            function step(delta) {
                app.log.push("photos.step(" + delta + ")");
            }
        }

        property QtObject editor: QtObject {
            property bool hasPhoto: true
            property string fileName: "shore.jpg"
            property bool loading: false
            property string error: ""
            property bool edited: false
            property bool busy: false
            property string busyText: ""
            property QtObject view: QtObject {
                property real zoom: 1
                property real zoomPercent: 0

                function requestZoom(action, value) { app.editor.call("requestZoom", arguments); }
            }
            property QtObject photoExport: QtObject {
                property string exportFormat: "jpg"
                property bool exporting: false
                property int exportDone: 0
                property int exportTotal: 0
                property string exportReport: ""
                property var exportFailures: []

                    function cancelExport() { app.editor.call("cancelExport", arguments); }
                    function dismissExportReport() { app.editor.call("dismissExportReport", arguments); }
            }
            property string tool: "none"
            readonly property bool cropMode: tool === "crop"
            property string compareMode: "after"
            property bool canPaste: false
            property string referenceName: "<b>ref</b>.jpg"
            property size outputPixels: Qt.size(6000, 4000)
            property var history: []
            property QtObject masking: QtObject {
                property var masks: []
                property int activeMask: -1

                function addMask(kind) { app.editor.call("addMask", arguments); }
                function paintMask(points, radius, feather, erase, flow, density, auto, smooth) { app.editor.call("paintMask", arguments); }
                function setMaskLine(x0, y0, x1, y1) { app.editor.call("setMaskLine", arguments); }
                function setMaskEllipse(cx, cy, rx, ry, feather) { app.editor.call("setMaskEllipse", arguments); }
                function pickMaskColor(x, y) { app.editor.call("pickMaskColor", arguments); }
                function addMaskPart(kind, op, x, y) { app.editor.call("addMaskPart", arguments); }
            }
            property var crop: ({ straighten: 10 })
            property bool tatResult: true

            function scalarRanges() {
                return ScalarRanges.table();
            }

            function call(name, args) {
                app.log.push(name + "(" + Array.prototype.slice.call(args).map(a => JSON.stringify(a)).join(",") + ")");
            }

            function toggleReference() { call("toggleReference", arguments); }
            function matchExposures() { call("matchExposures", arguments); }
            function pasteSettings() { call("pasteSettings", arguments); }
            function resetAll() { call("resetAll", arguments); }
            function setStraighten(degrees) { call("setStraighten", arguments); }
            function commit(label) { call("commit", arguments); }
            function pickWhiteBalance(x, y) { call("pickWhiteBalance", arguments); }
            function fixRedEye(x, y, size) { call("fixRedEye", arguments); }
            function addCloneStroke(points, radius, side) { call("addCloneStroke", arguments); }
            function addSmartHealStroke(points, radius) { call("addSmartHealStroke", arguments); }
            function addHealStroke(points, radius) { call("addHealStroke", arguments); }
            function removeObjectAt(x, y) { call("removeObjectAt", arguments); }
            function tatDrag(lift) { call("tatDrag", arguments); }
            function tatEnd() { call("tatEnd", arguments); }

            function tatStart(x, y, target) {
                call("tatStart", arguments);
                return tatResult;
            }

            // As the controller: nothing beside the picture.
            function sampleAt(x, y) {
                call("sampleAt", arguments);
                return x >= 0 && x < 1 && y >= 0 && y < 1 ? { r: 50, g: 40, b: 30 } : {};
            }
        }

        function setStars(n) { log.push("setStars(" + n + ")"); }
        function setFlag(n) { log.push("setFlag(" + n + ")"); }
        function setLabel(s) { log.push("setLabel(" + JSON.stringify(s) + ")"); }
        function rotateSelection(d) { log.push("rotateSelection(" + d + ")"); }

        function reset() {
            log = [];
            Object.assign(editor, { hasPhoto: true, fileName: "shore.jpg", loading: false, error: "", edited: false, busy: false, busyText: "", tool: "none", compareMode: "after", canPaste: false, history: [], tatResult: true });
            Object.assign(editor.view, { zoom: 1, zoomPercent: 0 });
            Object.assign(editor.masking, { masks: [], activeMask: -1 });
            editor.crop = { straighten: 10 };
            Object.assign(editor.photoExport, { exportFormat: "jpg", exporting: false, exportDone: 0, exportTotal: 0, exportReport: "", exportFailures: [] });
            Object.assign(photos, { selectedCount: 1, currentStars: 0, currentFlag: 0, currentLabel: "" });
        }
    }

    Component {
        id: pageComponent

        EditorPage {
            width: root.width
            height: root.height
            active: true
        }
    }

    // What the layers read of the right panel.
    QtObject {
        id: stubPanel

        function reset() {
            Object.assign(stubPanel, { tat: "", picking: true, maskPicking: false, pickKind: "object", pickOp: "add", angleTool: true, brushSize: 0.05, brushFeather: 0.5, brushFlow: 1, brushDensity: 1, brushSmooth: 0.2, brushAuto: false, maskErase: false, removeMode: "brush", cloneSide: "right" });
            readout = { r: 1 };
        }

        property string tat: ""
        property bool picking: true
        property bool maskPicking: false
        property string pickKind: "object"
        property string pickOp: "add"
        property bool angleTool: true
        property real brushSize: 0.05
        property real brushFeather: 0.5
        property real brushFlow: 1
        property real brushDensity: 1
        property real brushSmooth: 0.2
        property bool brushAuto: false
        property bool maskErase: false
        property string removeMode: "brush"
        property string cloneSide: "right"
        property var readout: ({ r: 1 })
    }

    // A preview that logs the view calls it is asked for.
    Item {
        id: stubPreview

        property bool hasImage: true
        property rect imageRect: Qt.rect(100, 50, 400, 200)

        function zoomBy(f, x, y) { app.log.push("zoomBy(" + f.toFixed(4) + "," + x + "," + y + ")"); }
        function zoomIn(x, y) { app.log.push("zoomIn(" + x + "," + y + ")"); }
        function zoomOut(x, y) { app.log.push("zoomOut(" + x + "," + y + ")"); }
        function zoomToRect(r) { app.log.push("zoomToRect(" + [r.x, r.y, r.width, r.height] + ")"); }
        function panBy(dx, dy) { app.log.push("panBy(" + dx + "," + dy + ")"); }
    }

    QtObject {
        id: stubPage

        property string effectiveViewTool: "hand"
        readonly property bool viewing: effectiveViewTool !== "none"
    }

    Component { id: angleComponent; AngleLayer { width: 400; height: 300 } }
    Component { id: pickerComponent; WhiteBalanceLayer { width: 200; height: 100 } }
    Component { id: paintComponent; PaintLayer { x: 100; y: 100; width: 400; height: 200 } }
    Component { id: viewComponent; ViewLayer { width: 600; height: 400 } }
    Component { id: handlersComponent; PreviewHandlers { width: 600; height: 400 } }

    TestCase {
        id: bar

        property var page: null

        name: "EditorTopBar"
        when: windowShown

        function init() {
            app.reset();
            page = createTemporaryObject(pageComponent, root);
            waitForItemPolished(child("editorSplit"), Waits.limit);
        }

        function child(name) {
            return findChild(page, name);
        }

        function test_withoutAPhotograph() {
            app.editor.hasPhoto = false;
            app.editor.edited = true;
            compare(child("editorTitle").text, "Photo Editor");
            for (const name of ["handTool", "zoomTool", "zoomOut", "zoomPercent", "zoomIn", "zoomFit", "albumButton", "exportOptionsButton", "exportButton"])
                verify(!child(name).enabled, name);
            const box = child("formatBox");
            verify(box.enabled);
            mouseClick(box);
            tryVerify(() => box.popup.opened, Waits.limit);
            const entry = box.popup.contentItem.itemAtIndex(3);
            mouseClick(entry);
            compare(app.editor.photoExport.exportFormat, "tif16");
            compare(box.displayText, "TIFF 16-bit");
        }

        function test_zoomLabel_data() {
            return [
                { tag: "none yet", percent: 0, text: "Zoom  ▾" },
                { tag: "6.25", percent: 6.25, text: "6.3%  ▾" },
                { tag: "9.96", percent: 9.96, text: "10.0%  ▾" },
                { tag: "66.67", percent: 66.67, text: "67%  ▾" },
                { tag: "100", percent: 100, text: "100%  ▾" }
            ];
        }

        function test_zoomLabel(data) {
            app.editor.view.zoomPercent = data.percent;
            compare(child("zoomPercent").text, data.text);
        }

        function test_exportLabel_data() {
            return [
                { tag: "none", selected: 0, text: "Export…" },
                { tag: "one", selected: 1, text: "Export…" },
                { tag: "two", selected: 2, text: "Export 2…" }
            ];
        }

        function test_exportLabel(data) {
            app.photos.selectedCount = data.selected;
            compare(child("exportButton").text, data.text);
        }

        function test_narrow_data() {
            return [
                { tag: "1179 px", width: 1179, wide: false },
                { tag: "1180 px", width: 1180, wide: true }
            ];
        }

        function test_narrow(data) {
            app.editor.edited = true;
            page.width = data.width;
            compare(child("editedBadge").visible, data.wide);
            compare(child("zoomFit").visible, data.wide);
            compare(child("albumButton").text, data.wide ? "Use in Album" : "");
            // The format box holds its longest entry whole at every width.
            const box = child("formatBox");
            const widest = createTemporaryQmlObject("import QtQuick; TextMetrics { text: \"TIFF 16-bit\" }", root);
            widest.font = box.font;
            tryVerify(() => box.width >= Math.ceil(widest.advanceWidth) + box.leftPadding + box.rightPadding, Waits.limit);
        }

        function test_fitLitAtFit_data() {
            return [
                { tag: "fitted", zoom: 1, on: true },
                { tag: "just past", zoom: 1.0001, on: false },
                { tag: "smaller", zoom: 0.5, on: false }
            ];
        }

        function test_fitLitAtFit(data) {
            app.editor.view.zoom = data.zoom;
            compare(child("zoomFit").on, data.on);
        }

        function test_busyNote_data() {
            return [
                { tag: "no text", busy: true, text: "", shown: false },
                { tag: "removing", busy: true, text: "Removing…", shown: true },
                { tag: "idle", busy: false, text: "Removing…", shown: false }
            ];
        }

        function test_busyNote(data) {
            app.editor.busy = data.busy;
            app.editor.busyText = data.text;
            compare(child("busyNote").visible, data.shown);
        }

        function test_exportProgress() {
            const strip = child("exportProgress");
            verify(!strip.visible);
            // The strip comes where the pointer is not.
            mouseMove(child("topBar"), 5, 5);
            app.editor.photoExport.exportTotal = 3;
            app.editor.photoExport.exporting = true;
            verify(strip.visible);
            tryCompare(child("exportRoom"), "height", strip.height, Waits.limit);
            page.lightsOut = 2;
            compare(strip.opacity, 1);
            const count = child("exportCount");
            const fill = child("exportFill");
            const track = child("exportTrack");
            tryVerify(() => track.width > 0, Waits.limit);
            const steps = [[0, "Exporting 1 of 3", 0], [1, "Exporting 2 of 3", 1 / 3], [2, "Exporting 3 of 3", 2 / 3], [3, "Exporting 3 of 3", 1]];
            for (const s of steps) {
                app.editor.photoExport.exportDone = s[0];
                compare(count.text, s[1]);
                fuzzyCompare(fill.width, track.width * s[2], 0.01);
            }
            verify(!child("exportButton").enabled);
            mouseClick(child("exportCancel"));
            compare(app.log, ["cancelExport()"]);
            app.editor.photoExport.exporting = false;
            verify(!strip.visible);
        }

        // A run's failures stay over the picture, each photograph named with
        // its reason, until dismissed; the picture's area makes room for them.
        function test_exportFailuresStayUntilDismissed() {
            const report = child("exportFailures");
            const split = child("editorSplit");
            verify(!report.visible);
            const tall = split.height;
            mouseMove(child("topBar"), 5, 5);
            const failures = ["<b>IMG_2</b>: the file is missing.", "IMG_7: not a picture"];
            Object.assign(app.editor.photoExport, { exportReport: "38 photographs exported · 2 failed", exportFailures: failures });
            verify(report.visible);
            compare(findChild(report, "noticeText").text, "38 photographs exported · 2 failed");
            const list = findChild(report, "exportFailureList");
            tryCompare(list, "count", 2, Waits.limit);
            for (let i = 0; i < failures.length; ++i) {
                list.currentIndex = i;
                tryVerify(() => list.currentItem !== null, Waits.limit);
                compare(list.currentItem.text, failures[i]);
                compare(list.currentItem.textFormat, Text.PlainText);
                verify(list.currentItem.lineCount >= 1);
            }
            tryCompare(child("exportRoom"), "height", report.height, Waits.limit);
            compare(split.height, tall - report.height);
            // Laid out under the top bar, the list in view.
            tryVerify(() => report.mapToItem(page, 0, 0).y >= child("topBar").height && list.height >= 2 * 16, Waits.limit);
            mouseClick(findChild(report, "exportReportDismiss"));
            compare(app.log, ["dismissExportReport()"]);
            app.editor.photoExport.exportReport = "";
            verify(!report.visible);
            // The room stays while the pointer is on it, and goes once it has left.
            compare(split.height, tall - child("exportRoom").height);
            verify(child("exportRoom").height > 0);
            mouseMove(child("topBar"), 5, 5);
            tryCompare(split, "height", tall, Waits.limit);
        }

        function test_exportOptionsOpens() {
            mouseClick(child("exportOptionsButton"));
            tryVerify(() => child("exportOptions").opened, Waits.limit);
            child("exportOptions").close();
            tryVerify(() => !child("exportOptions").visible, Waits.limit);
        }

        function test_exportRequested() {
            app.editor.photoExport.exportFormat = "png";
            const spy = createTemporaryObject(spyComponent, root, { target: page, signalName: "exportRequested" });
            mouseClick(child("exportButton"));
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], "png");
        }

        function test_zoomMenu_data() {
            return [
                { tag: "fit", text: "Fit on Screen        Ctrl+0", call: 'requestZoom("fit")' },
                { tag: "fill", text: "Fill Screen", call: 'requestZoom("fill")' },
                { tag: "100", text: "100%        Ctrl+1", call: 'requestZoom("percent",100)' },
                { tag: "300", text: "300%", call: 'requestZoom("percent",300)' },
                { tag: "in", text: "Zoom In        Ctrl++", call: 'requestZoom("in")' },
                { tag: "out", text: "Zoom Out        Ctrl+−", call: 'requestZoom("out")' }
            ];
        }

        function test_zoomMenu(data) {
            mouseClick(child("zoomPercent"));
            const menu = child("zoomMenu");
            tryVerify(() => menu.opened, Waits.limit);
            let entry = null;
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).text === data.text)
                    entry = menu.itemAt(i);
            verify(entry, data.text);
            mouseClick(entry);
            compare(app.log, [data.call]);
            tryVerify(() => !menu.visible, Waits.limit);
        }

        function test_viewToolButtons() {
            mouseClick(child("handTool"));
            compare(page.viewTool, "hand");
            verify(child("handTool").on);
            mouseClick(child("zoomTool"));
            compare(page.viewTool, "zoom");
            verify(!child("handTool").on);
            mouseClick(child("zoomTool"));
            compare(page.viewTool, "none");
        }
    }

    Component {
        id: spyComponent

        SignalSpy {
        }
    }

    TestCase {
        id: canvasCase

        property var page: null

        name: "EditorCanvas"
        when: windowShown

        function init() {
            app.reset();
            page = createTemporaryObject(pageComponent, root);
            waitForItemPolished(child("editorSplit"), Waits.limit);
        }

        function child(name) {
            return findChild(page, name);
        }

        function infoLines() {
            const overlay = child("infoOverlay");
            if (!overlay.visible)
                return [];
            return ["infoName", "infoSize", "infoZoom", "infoSteps", "infoMasks"].filter(n => child(n).visible).map(n => child(n).text);
        }

        function test_infoOverlay_data() {
            return [
                { tag: "off", level: 0, want: [] },
                { tag: "level 1", level: 1, want: ["shore.jpg", "6000 × 4000 px"] },
                { tag: "level 2", level: 2, want: ["shore.jpg", "6000 × 4000 px", "67 % view", "Not edited"] },
                { tag: "one step", level: 2, edited: true, history: 1, want: ["shore.jpg", "6000 × 4000 px", "67 % view", "Edited · 1 step"] },
                { tag: "four steps, one mask", level: 2, edited: true, history: 4, masks: 1, want: ["shore.jpg", "6000 × 4000 px", "67 % view", "Edited · 4 steps", "1 mask"] },
                { tag: "three masks", level: 2, masks: 3, want: ["shore.jpg", "6000 × 4000 px", "67 % view", "Not edited", "3 masks"] },
                { tag: "size not read", level: 1, pixels: Qt.size(-1, -1), want: ["shore.jpg"] },
                { tag: "no photograph", level: 2, photo: false, want: [] }
            ];
        }

        function test_infoOverlay(data) {
            app.editor.view.zoomPercent = 66.7;
            app.editor.edited = !!data.edited;
            app.editor.history = new Array(data.history || 0).fill({});
            app.editor.masking.masks = new Array(data.masks || 0).fill({});
            if (data.pixels)
                app.editor.outputPixels = data.pixels;
            app.editor.hasPhoto = data.photo !== false;
            page.infoLevel = data.level;
            compare(infoLines(), data.want);
            app.editor.outputPixels = Qt.size(6000, 4000);
        }

        function test_fileNamesArePlainText() {
            app.editor.fileName = "<b>bold</b>.jpg";
            page.infoLevel = 1;
            compare(child("infoName").textFormat, Text.PlainText);
            compare(child("editorTitle").textFormat, Text.PlainText);
            app.editor.error = "<i>broken</i>";
            compare(child("emptyDetail").textFormat, Text.PlainText);
            compare(child("emptyTitle").textFormat, Text.PlainText);
        }

        function test_compareSegments_data() {
            return [
                { tag: "wide", width: 1400, tool: "none", mode: "after", texts: ["After", "Before", "Split", "Top / bottom", "Side by side"], enabled: [1, 1, 1, 1, 1], lit: "after" },
                { tag: "narrow", width: 700, tool: "none", mode: "side", texts: ["After", "Before", "Split", "Stack", "Side"], enabled: [1, 1, 1, 1, 1], lit: "side" },
                { tag: "crop", width: 1400, tool: "crop", mode: "after", texts: ["After", "Before", "Split", "Top / bottom", "Side by side"], enabled: [1, 0, 0, 0, 0], lit: "after" },
                { tag: "reference", width: 1400, tool: "none", mode: "reference", texts: ["After", "Before", "Split", "Top / bottom", "Side by side"], enabled: [1, 1, 1, 1, 1], lit: "" }
            ];
        }

        function test_compareSegments(data) {
            page.width = data.width;
            waitForItemPolished(child("editorSplit"), Waits.limit);
            app.editor.tool = data.tool;
            app.editor.compareMode = data.mode;
            const values = ["after", "before", "split", "stack", "side"];
            for (let i = 0; i < values.length; ++i) {
                const seg = child("compare_" + values[i]);
                compare(seg.text, data.texts[i]);
                compare(seg.enabled, !!data.enabled[i], values[i]);
                compare(seg.on, values[i] === data.lit, values[i]);
            }
            mouseClick(child("compare_before"));
            compare(app.editor.compareMode, data.tool === "none" ? "before" : data.mode);
            mouseClick(child("compare_after"));
            compare(app.editor.compareMode, "after");
        }

        function test_marks_data() {
            return [
                { tag: "current star clears", stars: 3, click: "star_2", call: "setStars(0)" },
                { tag: "fifth star", stars: 3, click: "star_4", call: "setStars(5)" },
                { tag: "pick clears", flag: 1, click: "flag_Pick", call: "setFlag(0)" },
                { tag: "reject over pick", flag: 1, click: "flag_Reject", call: "setFlag(-1)" },
                { tag: "blue clears", label: "blue", click: "label_blue", call: 'setLabel("")' },
                { tag: "red over blue", label: "blue", click: "label_red", call: 'setLabel("red")' }
            ];
        }

        function test_marks(data) {
            app.photos.currentStars = data.stars || 0;
            app.photos.currentFlag = data.flag || 0;
            app.photos.currentLabel = data.label || "";
            mouseClick(child(data.click));
            compare(app.log, [data.call]);
        }

        function test_flagLook() {
            app.photos.currentFlag = 1;
            compare(child("flag_Pick").font.weight, Font.DemiBold);
            verify(Qt.colorEqual(child("flag_Pick").color, "#6fd08c"));
            compare(child("flag_Reject").font.weight, Font.Normal);
        }

        function test_labelDots_data() {
            return [
                { tag: "blue", label: "blue", lit: "blue" },
                { tag: "purple has no dot", label: "purple", lit: "" }
            ];
        }

        function test_labelDots(data) {
            app.photos.currentLabel = data.label;
            for (const name of ["red", "yellow", "green", "blue"]) {
                const dot = child("label_" + name);
                tryCompare(dot, "opacity", name === data.lit ? 1 : 0.38, Waits.limit);
                compare(dot.border.width, name === data.lit ? 2 : 0);
            }
        }

        function test_marksOnlyWithAPhotograph() {
            verify(child("marks").visible);
            app.editor.hasPhoto = false;
            verify(!child("marks").visible);
        }

        function menuRows() {
            const menu = child("pictureMenu");
            const rows = [];
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i);
                if (item.text !== undefined && item.hint !== undefined)
                    rows.push(item);
            }
            return rows;
        }

        function test_pictureMenuRows() {
            const rows = menuRows();
            compare(rows.map(r => r.text), ["Show Original", "Reference View", "Use This Photograph as the Reference", "Split View", "Crop & Straighten", "Remove Objects", "Masking", "Copy Settings…", "Match Total Exposures", "Sync Settings…", "Paste Settings", "Reset All Adjustments", "Rotate Left", "Rotate Right", "Previous Photo", "Next Photo", "Use in Album", "Export…"]);
            compare(rows.map(r => r.hint), ["\\", "Shift+R", "", "", "R", "Q", "M", "Ctrl+Shift+C", "Ctrl+Alt+Shift+M", "Ctrl+Alt+S", "Ctrl+Shift+V", "", "[", "]", "←", "→", "", "Ctrl+E"]);
            // A photograph alone, unedited, nothing to paste.
            compare(rows.map(r => r.enabled ? 1 : 0), [1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1]);
            app.editor.tool = "mask";
            app.editor.compareMode = "split";
            app.photos.selectedCount = 2;
            app.editor.canPaste = true;
            app.editor.edited = true;
            app.editor.photoExport.exporting = true;
            compare(rows.map(r => r.enabled ? 1 : 0), [0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0]);
            verify(rows[3].checked);
            app.editor.busy = true;
            verify(!rows[8].enabled);
            app.editor.compareMode = "before";
            compare(rows[0].text, "Show Edited");
            app.editor.compareMode = "reference";
            compare(rows[1].text, "Leave Reference View");
            verify(!rows[3].checked);
        }

        function test_pictureMenuOpens_data() {
            return [
                { tag: "with a photograph", photo: true },
                { tag: "without", photo: false }
            ];
        }

        function test_pictureMenuOpens(data) {
            app.editor.hasPhoto = data.photo;
            const canvas = child("editorCanvas");
            const menu = child("pictureMenu");
            mousePress(canvas, 200, 200, Qt.RightButton);
            mouseRelease(canvas, 200, 200, Qt.RightButton);
            if (!data.photo) {
                wait(0);
                verify(!menu.visible);
                return;
            }
            tryVerify(() => menu.opened, Waits.limit);
            const rows = menuRows();
            // Split on, then off again through the tick.
            mouseClick(rows[3]);
            compare(app.editor.compareMode, "split");
            tryVerify(() => !menu.visible, Waits.limit);
            mousePress(canvas, 200, 200, Qt.RightButton);
            mouseRelease(canvas, 200, 200, Qt.RightButton);
            tryVerify(() => menu.opened, Waits.limit);
            verify(rows[3].checked);
            mouseClick(rows[3]);
            compare(app.editor.compareMode, "after");
            tryVerify(() => !menu.visible, Waits.limit);
        }

        function test_pictureMenuActions_data() {
            return [
                { tag: "reference", row: 2, log: ["toggleReference(true)"] },
                { tag: "rotate left", row: 12, log: ["rotateSelection(-90)"] },
                { tag: "next", row: 15, log: ["photos.step(1)"] },
                { tag: "crop", row: 4, tool: "crop", log: [] }
            ];
        }

        function test_pictureMenuActions(data) {
            const menu = child("pictureMenu");
            menu.popup(child("editorCanvas"), 100, 100);
            tryVerify(() => menu.opened, Waits.limit);
            mouseClick(menuRows()[data.row]);
            compare(app.log.filter(l => !l.startsWith("requestZoom")), data.log);
            if (data.tool)
                compare(app.editor.tool, data.tool);
            tryVerify(() => !menu.visible, Waits.limit);
        }

        function test_emptyState_data() {
            return [
                { tag: "error", error: "Unknown file type", photo: true, title: "This photograph cannot be opened", detail: "Unknown file type", button: false, icon: "warning" },
                { tag: "loading", loading: true, photo: true, title: "Opening shore.jpg…", detail: "", button: false, icon: "sliders" },
                { tag: "preparing", photo: true, title: "Preparing preview…", detail: "", button: false, icon: "sliders" },
                { tag: "none", photo: false, title: "No photograph selected", detail: "Choose one in the filmstrip below or in the Library.", button: true, icon: "sliders" }
            ];
        }

        function test_emptyState(data) {
            app.editor.hasPhoto = data.photo;
            app.editor.loading = !!data.loading;
            app.editor.error = data.error || "";
            verify(child("emptyState").visible);
            compare(child("emptyTitle").text, data.title);
            compare(child("emptyDetail").visible, data.detail !== "");
            compare(child("emptyDetail").text, data.detail);
            const button = child("openLibraryButton");
            compare(button.visible, data.button);
            if (!data.button)
                return;
            compare(button.text, "Open Library");
            const spy = createTemporaryObject(spyComponent, root, { target: page, signalName: "libraryRequested" });
            mouseClick(button);
            compare(spy.count, 1);
        }

        // WCAG's relative luminance and contrast ratio of two opaque colours.
        function luminance(c) {
            const lin = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
            return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
        }

        function contrast(a, b) {
            const la = luminance(a), lb = luminance(b);
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
        }

        // What a text is drawn on: the nearest item behind it with an opaque colour.
        function groundOf(item) {
            for (let p = item.parent; p; p = p.parent)
                if (p.color !== undefined && p.color.a === 1)
                    return p.color;
            return null;
        }

        function test_emptyStateIsLegible_data() {
            const rows = [];
            for (const dark of [true, false]) {
                const theme = dark ? "dark" : "light";
                rows.push({ tag: "error, " + theme, dark: dark, error: "The image could not be decoded.", photo: true });
                rows.push({ tag: "loading, " + theme, dark: dark, loading: true, photo: true });
                rows.push({ tag: "none, " + theme, dark: dark, photo: false });
            }
            return rows;
        }

        function test_emptyStateIsLegible(data) {
            const wasDark = Theme.dark;
            Theme.dark = data.dark;
            app.editor.hasPhoto = data.photo;
            app.editor.loading = !!data.loading;
            app.editor.error = data.error || "";
            try {
                for (const name of ["emptyTitle", "emptyDetail"]) {
                    const text = child(name);
                    if (!text.visible)
                        continue;
                    const ground = groundOf(text);
                    verify(ground !== null, name);
                    const ratio = contrast(text.color, ground);
                    verify(ratio >= 4.5, name + ": " + text.color + " on " + ground + " is " + ratio.toFixed(2) + ":1");
                }
            } finally {
                Theme.dark = wasDark;
            }
        }

        function test_compareLabels_data() {
            return [
                { tag: "after", mode: "after", first: null, second: null },
                { tag: "before", mode: "before", first: null, second: "BEFORE", right: true },
                { tag: "split", mode: "split", first: "BEFORE", second: "AFTER", right: true },
                { tag: "side", mode: "side", first: "BEFORE", second: "AFTER", right: true },
                { tag: "stack", mode: "stack", first: "BEFORE", second: "AFTER", right: false },
                { tag: "reference", mode: "reference", first: "REFERENCE  ·  <b>ref</b>.jpg", second: "THIS PHOTOGRAPH", right: true }
            ];
        }

        // The stand-in shows no picture: texts and places here, the labels
        // over a picture in the real window.
        function test_compareLabels(data) {
            app.editor.compareMode = data.mode;
            const canvas = child("editorCanvas");
            const first = child("compareLabelFirst");
            const second = child("compareLabelSecond");
            verify(!first.visible && !second.visible, "no labels without a picture");
            if (data.first !== null) {
                compare(first.text, data.first);
                compare(first.textFormat, Text.PlainText);
                compare(first.x, 26);
                compare(first.y, 24);
            }
            if (data.second !== null) {
                compare(second.text, data.second);
                if (data.right) {
                    compare(second.y, 24);
                    compare(second.x + second.width, canvas.width - 26);
                } else {
                    compare(second.x, 26);
                    compare(second.y, canvas.height / 2 + 24);
                }
            }
        }

        function test_filmstripFollowsActive() {
            const strip = child("filmstrip");
            verify(strip.live);
            page.active = false;
            verify(!strip.live);
        }

        function test_rightPane() {
            const panel = child("editorPanel");
            compare(panel.SplitView.preferredWidth, 320);
            compare(panel.SplitView.minimumWidth, 270);
            compare(panel.SplitView.maximumWidth, 460);
            panel.syncRequested();
            const dialog = child("copyDialog");
            tryVerify(() => dialog.opened, Waits.limit);
            compare(dialog.mode, "sync");
            dialog.close();
            tryVerify(() => !dialog.visible, Waits.limit);
        }
    }
    TestCase {
        id: layers

        name: "PictureLayers"
        when: windowShown

        property var panel: null

        // Counts the gradient guide's paints from the next pointer move on.
        SignalSpy {
            id: guidePainted

            function watch(layer) {
                target = layers.findChild(layer, "gradientGuide");
                clear();
            }

            signalName: "painted"
        }

        function init() {
            app.reset();
            stubPanel.reset();
            stubPreview.imageRect = Qt.rect(100, 50, 400, 200);
            panel = stubPanel;
        }

        function test_levellingCorrection_data() {
            return [
                { tag: "3", degrees: 3, c: -3 },
                { tag: "-177", degrees: -177, c: -3 },
                { tag: "44", degrees: 44, c: -44 },
                { tag: "46", degrees: 46, c: 44 },
                { tag: "45", degrees: 45, c: -45 },
                { tag: "-45", degrees: -45, c: 45 },
                { tag: "-46", degrees: -46, c: -44 },
                { tag: "90", degrees: 90, c: 0 },
                { tag: "-90", degrees: -90, c: 0 }
            ];
        }

        function test_levellingCorrection(data) {
            const layer = createTemporaryObject(angleComponent, root, { panel: panel });
            fuzzyCompare(layer.correction(data.degrees), data.c, 1e-9);
        }

        function test_levellingLine_data() {
            return [
                { tag: "29 px", dx: 29, dy: 0, log: [], armed: true },
                { tag: "30 px", dx: 30, dy: 0, log: ["setStraighten(10)", 'commit("Straighten")'], armed: false },
                { tag: "45° drawn backwards", dx: -100, dy: -100, log: ["setStraighten(-35)", 'commit("Straighten")'], armed: false },
                { tag: "upright", dx: 0, dy: 120, log: ["setStraighten(10)", 'commit("Straighten")'], armed: false }
            ];
        }

        function test_levellingLine(data) {
            const layer = createTemporaryObject(angleComponent, root, { panel: panel });
            mousePress(layer, 200, 150);
            mouseMove(layer, 200 + data.dx / 2, 150 + data.dy / 2);
            mouseMove(layer, 200 + data.dx, 150 + data.dy);
            verify(layer.drawing);
            mouseRelease(layer, 200 + data.dx, 150 + data.dy);
            verify(!layer.drawing);
            compare(app.log, data.log);
            compare(panel.angleTool, data.armed);
        }

        function test_whiteBalancePick() {
            const layer = createTemporaryObject(pickerComponent, root, { panel: panel, x: 50, y: 50 });
            mouseClick(layer, 0, 0);
            compare(app.log, ["pickWhiteBalance(0,0)"]);
            verify(!panel.picking);
        }

        function test_readout_data() {
            return [
                { tag: "top-left of the picture", x: 100, y: 50, rect: Qt.rect(100, 50, 400, 200), empty: false },
                { tag: "beside it", x: 80, y: 100, rect: Qt.rect(100, 50, 400, 200), empty: true },
                { tag: "no picture yet", x: 200, y: 100, rect: Qt.rect(0, 0, 0, 0), empty: true }
            ];
        }

        function test_readout(data) {
            const preview = stubPreview;
            preview.imageRect = data.rect;
            const handlers = createTemporaryObject(handlersComponent, root, { preview: preview, panel: panel });
            mouseMove(handlers, data.x, data.y);
            tryVerify(() => app.log.length > 0 || data.rect.width === 0, Waits.limit);
            compare(Object.keys(panel.readout).length === 0, data.empty);
            if (!data.empty)
                compare(app.log[app.log.length - 1], "sampleAt(0,0)");
            mouseMove(root, 1000, 700);
            tryCompare(panel, "readout", ({}), Waits.limit);
        }

        function test_wheel_data() {
            return [
                { tag: "ctrl notch in", angle: 120, mods: Qt.ControlModifier, want: "zoomBy(" + Math.exp(0.25).toFixed(4) + ",300,200)" },
                { tag: "alt notch out", angle: -120, mods: Qt.AltModifier, want: "zoomBy(" + Math.exp(-0.25).toFixed(4) + ",300,200)" },
                { tag: "plain notch pans", angle: -120, mods: Qt.NoModifier, want: "panBy(0,-30)" },
                { tag: "shift goes sideways", angle: -120, mods: Qt.ShiftModifier, want: "panBy(-30,0)" }
            ];
        }

        function test_wheel(data) {
            const preview = stubPreview;
            const handlers = createTemporaryObject(handlersComponent, root, { preview: preview, panel: panel });
            mouseWheel(handlers, 300, 200, 0, data.angle, Qt.NoButton, data.mods);
            compare(app.log.filter(l => !l.startsWith("sampleAt")), [data.want]);
        }

        function test_wheelPixelDeltas_data() {
            return [
                { tag: "30 px with ctrl is a notch", angle: Qt.point(0, 0), pixel: Qt.point(0, 30), mods: Qt.ControlModifier, want: "zoomBy(" + Math.exp(0.25).toFixed(4) + ",5,6)" },
                { tag: "pixels pan as they are", angle: Qt.point(0, 120), pixel: Qt.point(3, 7), mods: Qt.NoModifier, want: "panBy(3,7)" },
                { tag: "shift keeps a sideways swipe", angle: Qt.point(0, 0), pixel: Qt.point(4, 9), mods: Qt.ShiftModifier, want: "panBy(4,9)" }
            ];
        }

        function test_wheelPixelDeltas(data) {
            const preview = stubPreview;
            const handlers = createTemporaryObject(handlersComponent, root, { preview: preview, panel: panel });
            handlers.wheelStep(data.angle, data.pixel, data.mods, 5, 6);
            compare(app.log, [data.want]);
        }

        function test_pinchFollowsTheFingers() {
            const preview = stubPreview;
            const handlers = createTemporaryObject(handlersComponent, root, { preview: preview, panel: panel });
            handlers.pinchStep(1.5, 10, 20);
            handlers.pinchStep(1.8, 10, 20);
            handlers.pinchStep(0.9, 12, 20);
            compare(app.log, ["zoomBy(1.5000,10,20)", "zoomBy(1.2000,10,20)", "zoomBy(0.5000,12,20)"]);
        }

        function viewLayer(tool) {
            stubPage.effectiveViewTool = tool;
            return createTemporaryObject(viewComponent, root, { page: stubPage, preview: stubPreview });
        }

        function test_viewTools_data() {
            return [
                { tag: "zoom click", tool: "zoomIn", to: [103, 104], log: ["zoomIn(103,104)"], box: false },
                { tag: "zoom 6 px is a click", tool: "zoomIn", to: [106, 100], log: ["zoomIn(106,100)"], box: false },
                { tag: "zoom box", tool: "zoomIn", to: [60, 170], log: ["zoomToRect(60,100,40,70)"], box: true },
                { tag: "zoom out draws no box", tool: "zoomOut", to: [200, 170], log: ["zoomOut(200,170)"], box: false },
                { tag: "hand", tool: "hand", to: [130, 90], log: ["panBy(15,-5)", "panBy(15,-5)"], box: false }
            ];
        }

        function test_viewTools(data) {
            const layer = viewLayer(data.tool);
            verify(layer.visible);
            mousePress(layer, 100, 100);
            const mid = [(100 + data.to[0]) / 2, (100 + data.to[1]) / 2];
            mouseMove(layer, mid[0], mid[1]);
            mouseMove(layer, data.to[0], data.to[1]);
            compare(findChild(layer, "zoomBox").visible, data.box);
            mouseRelease(layer, data.to[0], data.to[1]);
            compare(app.log, data.log);
            verify(!layer.dragged);
            compare(findChild(layer, "zoomBox").visible, false);
        }

        function test_handDoubleClickFits() {
            const layer = viewLayer("hand");
            mouseDoubleClickSequence(layer, 50, 50);
            compare(app.log, ['requestZoom("fit")']);
        }

        function test_magnifier_data() {
            return [
                { tag: "in", tool: "zoomIn", shown: true, plus: true },
                { tag: "out", tool: "zoomOut", shown: true, plus: false },
                { tag: "hand", tool: "hand", shown: false, plus: false }
            ];
        }

        function test_magnifier(data) {
            const layer = viewLayer(data.tool);
            mouseMove(layer, 40, 60);
            const cursor = findChild(layer, "zoomCursor");
            tryCompare(cursor, "visible", data.shown, Waits.limit);
            compare(findChild(layer, "zoomCursorPlus").visible, data.plus && data.shown);
            if (data.shown) {
                compare(cursor.x, 40);
                compare(cursor.y, 60);
            }
        }

        function paintLayer(setup) {
            Object.assign(app.editor, setup.editor || {});
            Object.assign(app.editor.masking, setup.masking || {});
            Object.assign(panel, setup.panel || {});
            panel.picking = false;
            return createTemporaryObject(paintComponent, root, { panel: panel });
        }

        // The brush's ring shows where the pointer is as soon as the brush
        // comes up under it, before the pointer moves.
        function test_brushRingUnderAStillPointer_data() {
            const brushMask = { masks: [{ editKind: "brush" }], activeMask: 0 };
            return [
                { tag: "heal brush taken", editor: { tool: "remove" }, panel: { removeMode: "brush" } },
                { tag: "clone taken", editor: { tool: "remove" }, panel: { removeMode: "clone" } },
                { tag: "mask brush taken", editor: { tool: "mask" }, masking: brushMask },
                { tag: "after a move elsewhere", editor: { tool: "remove" }, panel: { removeMode: "brush" }, before: [40, 60] }
            ];
        }

        function test_brushRingUnderAStillPointer(data) {
            const layer = paintLayer({ editor: data.editor, masking: data.masking, panel: data.panel });
            const ring = findChild(layer, "brushCursor");
            if (data.before) {
                mouseMove(layer, data.before[0], data.before[1]);
                tryVerify(() => ring.visible, Waits.limit);
            }
            app.editor.tool = "none";
            verify(!layer.visible);
            mouseMove(root, 300, 220);
            Object.assign(app.editor, data.editor);
            verify(layer.visible);
            tryVerify(() => ring.visible, Waits.limit);
            compare(ring.x, 200);
            compare(ring.y, 120);
        }

        function test_paintKind_data() {
            const brushMask = [{ editKind: "brush" }];
            return [
                { tag: "nothing", editor: { tool: "none" }, kind: "" },
                { tag: "tat over removal", editor: { tool: "remove" }, panel: { tat: "curve" }, kind: "tat" },
                { tag: "object removal", editor: { tool: "remove" }, panel: { removeMode: "object" }, kind: "pick" },
                { tag: "clone", editor: { tool: "remove" }, panel: { removeMode: "clone" }, kind: "brush" },
                { tag: "mask pick", editor: { tool: "mask" }, masking: { masks: brushMask, activeMask: 0 }, panel: { maskPicking: true }, kind: "pick" },
                { tag: "mask brush", editor: { tool: "mask" }, masking: { masks: brushMask, activeMask: 0 }, kind: "brush" },
                { tag: "radial", editor: { tool: "mask" }, masking: { masks: [{ editKind: "radial" }], activeMask: 0 }, kind: "radial" },
                { tag: "raster", editor: { tool: "mask" }, masking: { masks: [{ editKind: "raster" }], activeMask: 0 }, kind: "raster" },
                { tag: "mask index past the list", editor: { tool: "mask" }, masking: { masks: brushMask, activeMask: 1 }, kind: "" }
            ];
        }

        function test_paintKind(data) {
            const layer = paintLayer(data);
            compare(layer.kind, data.kind);
            compare(layer.visible, data.kind !== "" && data.kind !== "raster");
            layer.allowed = false;
            verify(!layer.visible);
        }

        function test_brushStrokes_data() {
            const mask = { tool: "mask" };
            const brush = { masks: [{ editKind: "brush" }], activeMask: 0 };
            const path = [[100, 100], [150, 120], [200, 100]];
            const pts = "[[0.25,0.5],[0.375,0.6],[0.5,0.5]]";
            return [
                { tag: "heal", editor: { tool: "remove" }, panel: { removeMode: "brush" }, path: path, want: "addHealStroke(" + pts + ",0.05)" },
                { tag: "smart", editor: { tool: "remove" }, panel: { removeMode: "ai" }, path: path, want: "addSmartHealStroke(" + pts + ",0.05)" },
                { tag: "clone", editor: { tool: "remove" }, panel: { removeMode: "clone", cloneSide: "left" }, path: path, want: "addCloneStroke(" + pts + ",0.05,\"left\")" },
                { tag: "red eye takes the press", editor: { tool: "remove" }, panel: { removeMode: "redeye" }, path: path, drawn: 1, want: "fixRedEye(0.25,0.5,0.05)" },
                { tag: "mask", editor: mask, masking: brush, panel: { maskErase: true }, path: path, want: "paintMask(" + pts + ",0.05,0.5,true,1,1,false,0.2)" },
                { tag: "click is one point", editor: mask, masking: brush, path: [[100, 100]], want: "paintMask([[0.25,0.5]],0.05,0.5,false,1,1,false,0.2)" },
                { tag: "pinned to the edges", editor: mask, masking: brush, path: [[100, 100], [-30, 260], [450, -20]], want: "paintMask([[0.25,0.5],[0,1],[1,0]],0.05,0.5,false,1,1,false,0.2)" }
            ];
        }

        function test_brushStrokes(data) {
            // The stroke preview draws while the stroke goes on.
            failOnWarning(/TypeError/);
            const layer = paintLayer(data);
            const live = findChild(layer, "strokePreview");
            const p = data.path;
            mousePress(layer, p[0][0], p[0][1]);
            for (let i = 1; i < p.length; ++i) {
                if (i === p.length - 1)
                    guidePainted.watch(layer);
                mouseMove(layer, p[i][0], p[i][1]);
            }
            const drawn = data.drawn === undefined ? p.length : data.drawn;
            tryVerify(() => live.pointCount === drawn && !isPolishScheduled(live), Waits.limit);
            if (p.length > 1)
                tryVerify(() => guidePainted.count > 0, Waits.limit);
            mouseRelease(layer, p[p.length - 1][0], p[p.length - 1][1]);
            compare(app.log, [data.want]);
            compare(layer.points.length, 0);
        }

        function test_gradients_data() {
            return [
                { tag: "linear", kind: "linear", moves: ['setMaskLine(0.25,0.5,0.5,0.75)', 'setMaskLine(0.25,0.5,0.625,1)'] },
                { tag: "radial", kind: "radial", moves: ['setMaskEllipse(0.25,0.5,0.25,0.25,0.5)', 'setMaskEllipse(0.25,0.5,0.375,0.75,0.5)'] }
            ];
        }

        function test_gradients(data) {
            // The guide draws while the gradient is dragged.
            failOnWarning(/TypeError/);
            const layer = paintLayer({ editor: { tool: "mask" }, masking: { masks: [{ editKind: data.kind }], activeMask: 0 } });
            mousePress(layer, 100, 100);
            mouseMove(layer, 200, 150);
            guidePainted.watch(layer);
            mouseMove(layer, 250, 250);
            tryVerify(() => guidePainted.count > 0, Waits.limit);
            mouseRelease(layer, 250, 250);
            compare(app.log, data.moves.concat(['commit("Adjust Mask")']));
        }

        function test_picks_data() {
            return [
                { tag: "remove", editor: { tool: "remove" }, panel: { removeMode: "object" }, want: "removeObjectAt(0.5,0.5)" },
                { tag: "colour", editor: { tool: "mask" }, panel: { maskPicking: true, pickKind: "color" }, want: "pickMaskColor(0.5,0.5)" },
                { tag: "object", editor: { tool: "mask" }, panel: { maskPicking: true, pickOp: "subtract" }, want: 'addMaskPart("object","subtract",0.5,0.5)' }
            ];
        }

        function test_picks(data) {
            const layer = paintLayer(data);
            panel.maskPicking = true;
            mouseClick(layer, 200, 100);
            compare(app.log, [data.want]);
            verify(!panel.maskPicking);
        }

        function test_targetedAdjustment_data() {
            return [
                { tag: "accepted", ok: true, want: ['tatStart(0.25,0.5,"curve")', "tatDrag(0.25)", "tatEnd()"] },
                { tag: "refused", ok: false, want: ['tatStart(0.25,0.5,"curve")'] }
            ];
        }

        function test_targetedAdjustment(data) {
            app.editor.tatResult = data.ok;
            const layer = paintLayer({ editor: { tool: "mask" }, panel: { tat: "curve" } });
            mousePress(layer, 100, 100);
            mouseMove(layer, 100, 50);
            mouseRelease(layer, 100, 50);
            compare(app.log, data.want);
        }
    }
}
