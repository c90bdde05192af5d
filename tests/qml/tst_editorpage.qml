import QtQuick
import QtQuick.Controls.Basic
import QtTest
import BrevoTest
import Brevolinta
import "scalarranges.js" as ScalarRanges

// The editor page's state, its bar components, the left panel with the
// navigator and the sheet frame, against a stand-in editor controller.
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
        }
        property QtObject editor: QtObject {
            property bool hasPhoto: true
            property string fileName: "shore.jpg"
            property QtObject photoExport: QtObject {
                property string exportFormat: "jpg"
                property bool exporting: false
                property int exportDone: 0
                property int exportTotal: 0

                function exportPresets() {
                    return [];
                }
            }
            property bool loading: false
            property string error: ""
            property bool edited: false
            property bool busy: false
            property string busyText: ""
            property QtObject view: QtObject {
                property real zoom: 1
                property real zoomPercent: 0

                function requestZoom(action, value) {
                    app.log.push("requestZoom(" + action + "," + value + ")");
                }
            }
            property string referenceName: ""
            property size outputPixels: Qt.size(-1, -1)
            property var history: []
            property QtObject masking: QtObject {
                property var masks: []
                property int activeMask: -1

                function addMask(kind) {
                    app.log.push("addMask(" + kind + ")");
                }
            }
            property string tool: "none"
            readonly property bool cropMode: tool === "crop"
            property string compareMode: "after"
            property bool canPaste: false

            signal settingsChanged

            function scalarRanges() {
                return ScalarRanges.table();
            }

            function curvePoints(channel) {
                return [[0, 0], [1, 1]];
            }

            function curveSamples(channel, n) {
                return [];
            }

            function pasteSettings() {
                app.log.push("pasteSettings()");
            }

            function groupsEdited(groups) {
                return false;
            }

            function defaultCopyGroups() {
                return [];
            }
        }

        function reset() {
            log = [];
            editor.hasPhoto = true;
            editor.tool = "none";
            editor.compareMode = "after";
        }
    }

    // A press here means a press went through to what lies beneath.
    MouseArea {
        id: beneath

        property int presses: 0

        anchors.fill: parent
        onPressed: presses++
    }

    CTextField {
        id: field

        y: root.height - 30
        width: 100
        z: 5
    }

    Component {
        id: pageComponent

        EditorPage {
            width: root.width
            height: root.height - 40
            active: true
        }
    }

    Component {
        id: barButtonComponent

        BarButton {
        }
    }

    Component {
        id: segComponent

        Seg {
        }
    }

    TestCase {
        id: test

        property var page: null

        name: "EditorPage"
        when: windowShown

        function init() {
            app.reset();
            beneath.presses = 0;
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.window.active, Waits.limit);
            page = createTemporaryObject(pageComponent, root);
            page.forceActiveFocus();
        }

        function cleanup() {
            keyRelease(Qt.Key_Space);
            keyRelease(Qt.Key_Control);
            keyRelease(Qt.Key_Alt);
        }

        function child(name) {
            return findChild(page, name);
        }

        function test_effectiveViewTool_data() {
            const rows = [];
            for (const tool of ["none", "zoom", "hand"]) {
                rows.push({ tag: "space ctrl alt " + tool, space: true, ctrl: true, alt: true, tool: tool, want: "zoomOut" });
                rows.push({ tag: "space ctrl " + tool, space: true, ctrl: true, alt: false, tool: tool, want: "zoomIn" });
                rows.push({ tag: "space " + tool, space: true, ctrl: false, alt: false, tool: tool, want: "hand" });
                rows.push({ tag: "space alt " + tool, space: true, ctrl: false, alt: true, tool: tool, want: "hand" });
            }
            for (const ctrl of [false, true]) {
                const c = ctrl ? "ctrl " : "";
                rows.push({ tag: c + "alt zoom", space: false, ctrl: ctrl, alt: true, tool: "zoom", want: "zoomOut" });
                rows.push({ tag: c + "zoom", space: false, ctrl: ctrl, alt: false, tool: "zoom", want: "zoomIn" });
                rows.push({ tag: c + "alt hand", space: false, ctrl: ctrl, alt: true, tool: "hand", want: "hand" });
                rows.push({ tag: c + "hand", space: false, ctrl: ctrl, alt: false, tool: "hand", want: "hand" });
                rows.push({ tag: c + "alt none", space: false, ctrl: ctrl, alt: true, tool: "none", want: "none" });
                rows.push({ tag: c + "none", space: false, ctrl: ctrl, alt: false, tool: "none", want: "none" });
            }
            return rows;
        }

        function test_effectiveViewTool(data) {
            page.viewTool = data.tool;
            if (data.ctrl)
                keyPress(Qt.Key_Control);
            if (data.alt)
                keyPress(Qt.Key_Alt);
            if (data.space)
                keyPress(Qt.Key_Space);
            compare(page.effectiveViewTool, data.want);
            compare(page.viewing, data.want !== "none");
            // In crop mode no view tool acts on the canvas.
            app.editor.tool = "crop";
            page.viewTool = data.tool;
            verify(!page.viewing);
        }

        function test_narrow_data() {
            return [
                { tag: "1179 px", width: 1179, narrow: true },
                { tag: "1180 px", width: 1180, narrow: false }
            ];
        }

        function test_narrow(data) {
            page.width = data.width;
            compare(page.narrow, data.narrow);
        }

        function test_setViewTool_data() {
            return [
                { tag: "zoom", calls: ["zoom"], want: "zoom" },
                { tag: "zoom twice", calls: ["zoom", "zoom"], want: "none" },
                { tag: "zoom then hand", calls: ["zoom", "hand"], want: "hand" },
                { tag: "hand twice", calls: ["hand", "hand"], want: "none" }
            ];
        }

        function test_setViewTool(data) {
            const panel = child("editorPanel");
            app.editor.tool = "crop";
            panel.picking = true;
            panel.maskPicking = true;
            for (const tool of data.calls)
                page.setViewTool(tool);
            compare(page.viewTool, data.want);
            compare(app.editor.tool, "none");
            verify(!panel.picking);
            verify(!panel.maskPicking);
        }

        function test_toolChanged_data() {
            return [
                { tag: "remove", tool: "remove", compareMode: "after", fits: false },
                { tag: "mask", tool: "mask", compareMode: "after", fits: false },
                { tag: "crop", tool: "crop", compareMode: "split", fits: true }
            ];
        }

        function test_toolChanged(data) {
            app.editor.compareMode = "split";
            page.setViewTool("hand");
            app.log = [];
            app.editor.tool = data.tool;
            compare(app.editor.compareMode, data.compareMode);
            compare(page.viewTool, "none");
            compare(app.log, data.fits ? ["requestZoom(fit,0)"] : []);
        }

        function test_toolBackToNoneKeepsTheViewTool() {
            app.editor.tool = "crop";
            page.viewTool = "zoom";
            app.editor.tool = "none";
            compare(page.viewTool, "zoom");
        }

        function test_leavingResetsOnlyPickersAndViewTool() {
            const panel = child("editorPanel");
            panel.tat = "curve";
            panel.picking = true;
            panel.maskPicking = true;
            page.viewTool = "hand";
            page.infoLevel = 2;
            page.panelsHidden = true;
            page.chromeHidden = true;
            page.lightsOut = 1;
            app.editor.compareMode = "side";
            page.active = false;
            compare(panel.tat, "");
            verify(!panel.picking);
            verify(!panel.maskPicking);
            compare(page.viewTool, "none");
            compare(page.infoLevel, 2);
            verify(page.panelsHidden);
            verify(page.chromeHidden);
            compare(page.lightsOut, 1);
            compare(app.editor.compareMode, "side");
        }

        function test_keysOffWhileTyping() {
            verify(page.keys);
            field.forceActiveFocus();
            verify(page.typing);
            verify(!page.keys);
            page.forceActiveFocus();
            verify(page.keys);
            page.active = false;
            verify(!page.keys);
        }

        function test_spaceTakenOnlyWhileActive() {
            const keyState = child("keyState");
            verify(keyState.consumeSpace);
            page.active = false;
            verify(!keyState.consumeSpace);
        }

        function test_lights_data() {
            return [
                { tag: "on", level: 0, opacity: 1, input: true },
                { tag: "dimmed", level: 1, opacity: 0.12, input: true },
                { tag: "out", level: 2, opacity: 0, input: false }
            ];
        }

        function test_lights(data) {
            page.lightsOut = data.level;
            compare(page.chromeOpacity, data.opacity);
            for (const name of ["topBar", "editorLeftPanel", "editorPanel"]) {
                tryCompare(child(name), "opacity", data.opacity, Waits.limit);
                compare(child(name).enabled, data.input, name);
            }
            tryCompare(child("filmstripBand"), "opacity", data.opacity, Waits.limit);
            verify(child("filmstripBand").enabled);
        }

        function test_hiding_data() {
            return [
                { tag: "panels", property: "panelsHidden", hidden: ["editorLeftPanel", "editorPanel"], shown: ["topBar", "filmstripBand"] },
                { tag: "chrome", property: "chromeHidden", hidden: ["topBar", "filmstripBand"], shown: ["editorLeftPanel", "editorPanel"] }
            ];
        }

        function test_hiding(data) {
            page[data.property] = true;
            for (const name of data.hidden)
                verify(!child(name).visible, name);
            for (const name of data.shown)
                verify(child(name).visible, name);
        }

        function test_pictureMargins_data() {
            return [
                { tag: "with the photo toolbar", chromeHidden: false, bottom: 52 },
                { tag: "without it", chromeHidden: true, bottom: 18 }
            ];
        }

        function test_pictureMargins(data) {
            page.chromeHidden = data.chromeHidden;
            const preview = child("editorPreview");
            const canvas = child("editorCanvas");
            compare(preview.x, 18);
            compare(preview.y, 18);
            compare(canvas.height - preview.y - preview.height, data.bottom);
        }

        function test_barButton_data() {
            return [
                { tag: "plain", props: {}, ink: Theme.edTextBright, background: Qt.rgba(0, 0, 0, 0), border: 0, weight: Font.Normal },
                { tag: "on", props: { on: true }, ink: Theme.edAccent, background: Theme.edAccentSoft, border: 1, weight: Font.Normal },
                { tag: "primary", props: { primary: true }, ink: Theme.edOnAccent, background: Theme.edAccent, border: 0, weight: Font.DemiBold },
                { tag: "primary and on", props: { primary: true, on: true }, ink: Theme.edOnAccent, background: Theme.edAccent, border: 0, weight: Font.DemiBold }
            ];
        }

        function test_barButton(data) {
            const props = Object.assign({ text: "Export" }, data.props);
            const button = createTemporaryObject(barButtonComponent, root, props);
            verify(Qt.colorEqual(button.ink, data.ink));
            const background = findChild(button, "barButtonBackground");
            tryVerify(() => Qt.colorEqual(background.color, data.background), Waits.limit);
            compare(background.border.width, data.border);
            compare(background.radius, 7);
            compare(findChild(button, "barButtonText").font.weight, data.weight);
            compare(button.implicitHeight, 28);
            compare(button.implicitWidth, findChild(button, "barButtonText").implicitWidth + 24);
            button.enabled = false;
            compare(button.opacity, 0.4);
        }

        // The Export button's tip lies where the export strip's Cancel comes:
        // there is none while the export runs, whether it started under the
        // pointer or the pointer comes onto the button meanwhile.
        function test_exportTipGivesWayToTheStrip_data() {
            return [
                { tag: "export starts under the pointer", before: true },
                { tag: "pointer comes during the export", before: false }
            ];
        }

        function test_exportTipGivesWayToTheStrip(data) {
            const exported = app.editor.photoExport;
            exported.exporting = false;
            exported.exportTotal = 3;
            const button = child("exportButton");
            // Laid out, so that the pointer's moves meet it.
            tryVerify(() => button.visible && button.width > 0 && button.height > 0, Waits.limit);
            mouseMove(page, 1, page.height - 1);
            if (data.before) {
                mouseMove(button, button.width / 2, button.height / 2);
                tryVerify(() => button.ToolTip.toolTip.visible, Waits.limit);
            }
            exported.exporting = true;
            tryVerify(() => child("exportCancel").visible, Waits.limit);
            mouseMove(button, button.width / 2 + 1, button.height / 2);
            tryVerify(() => button.hovered, Waits.limit);
            tryVerify(() => !button.ToolTip.toolTip.visible, Waits.limit);
            // Nor is one asked for while the pointer rests there.
            verify(!button.ToolTip.visible);
            exported.exporting = false;
            // Back once the export has ended.
            tryVerify(() => button.ToolTip.visible, Waits.limit);
        }

        function test_barButtonWithoutText() {
            const button = createTemporaryObject(barButtonComponent, root, { iconName: "sidebar" });
            compare(button.implicitWidth, 30);
            verify(!findChild(button, "barButtonText").visible);
            verify(findChild(button, "barButtonIcon").visible);
        }

        function test_seg_data() {
            return [
                { tag: "on", on: true, ink: "#ffffff", background: Theme.edActive },
                { tag: "off", on: false, ink: Theme.edText, background: Qt.rgba(0, 0, 0, 0) }
            ];
        }

        function test_seg(data) {
            const seg = createTemporaryObject(segComponent, root, { text: "Split", on: data.on });
            verify(Qt.colorEqual(findChild(seg, "segText").color, data.ink));
            tryVerify(() => Qt.colorEqual(findChild(seg, "segBackground").color, data.background), Waits.limit);
            compare(seg.implicitHeight, 24);
            compare(seg.implicitWidth, findChild(seg, "segText").implicitWidth + 22);
            seg.enabled = false;
            compare(seg.opacity, 0.4);
        }
    }

    TestCase {
        name: "EditorLeftPanel"
        when: windowShown

        property var page: null

        function init() {
            app.reset();
            beneath.presses = 0;
            page = createTemporaryObject(pageComponent, root);
            // The panes and columns are laid out on the next polish.
            tryCompare(findChild(child("navigatorSection"), "sectionBody"), "height", 170 + 12, Waits.limit);
        }

        function child(name) {
            return findChild(page, name);
        }

        function test_sectionFolds() {
            const section = child("snapshotsSection");
            const body = findChild(section, "sectionBody");
            const above = section.height;
            mouseClick(findChild(section, "sectionToggle"));
            verify(!section.open);
            tryCompare(body, "height", 0, Waits.limit);
            tryCompare(body, "opacity", 0, Waits.limit);
            verify(section.height < above);
            mouseClick(findChild(section, "sectionToggle"));
            tryCompare(body, "opacity", 1, Waits.limit);
        }

        function test_navigatorChoices_data() {
            const rows = [];
            const choices = [["FIT", "fit", 0], ["FILL", "fill", 0], ["100%", "percent", 100], ["300%", "percent", 300]];
            for (const folded of [false, true])
                for (const c of choices)
                    rows.push({ tag: c[0] + (folded ? " folded" : ""), label: c[0], call: "requestZoom(" + c[1] + "," + c[2] + ")", folded: folded });
            return rows;
        }

        function test_navigatorChoices(data) {
            const navigator = child("navigatorSection");
            navigator.open = !data.folded;
            const choice = findChild(navigator, "zoom_" + data.label);
            compare(choice.opacity, 1);
            mouseClick(choice);
            compare(app.log, [data.call]);
            verify(navigator.open === !data.folded, "a choice does not fold the section");
        }

        function test_navigatorChoicesInertWithoutAPhotograph() {
            app.editor.hasPhoto = false;
            const navigator = child("navigatorSection");
            for (const label of ["FIT", "FILL", "100%", "300%"]) {
                const choice = findChild(navigator, "zoom_" + label);
                compare(choice.opacity, 0.4);
                mouseClick(choice);
            }
            compare(app.log, []);
            verify(!child("copyButton").enabled);
        }

        function test_navigatorPreview() {
            const preview = child("navigatorPreview");
            verify(preview.alwaysAfter);
            compare(preview.height, 170 - 28);
            verify(!child("editorPreview").alwaysAfter);
        }

        function test_columnScrollsWithoutOvershoot() {
            page.height = 320;
            const scroller = child("leftScroller");
            const footer = child("leftFooter");
            compare(footer.height, 44);
            tryCompare(scroller, "height", 320 - 46 - 104 - 2 - 44, Waits.limit);
            compare(scroller.y + scroller.height, footer.y);
            verify(scroller.contentHeight > scroller.height);
            compare(scroller.boundsBehavior, Flickable.StopAtBounds);
            // A drag past either end stops at it.
            // (Along the left margin, beside the navigator's picture, which
            // keeps its own drags.)
            mouseDrag(scroller, 5, 60, 0, 200);
            tryVerify(() => !scroller.moving, Waits.limit);
            compare(scroller.contentY, 0);
            for (let i = 0; i < 3; ++i) {
                mouseDrag(scroller, 5, 110, 0, -100);
                tryVerify(() => !scroller.moving, Waits.limit);
            }
            compare(scroller.contentY, scroller.contentHeight - scroller.height);
        }

        function test_sheetWidth_data() {
            return [
                { tag: "own width", content: 300, pageWidth: 1400, width: 344 },
                { tag: "narrow page", content: 2000, pageWidth: 800, width: 760 }
            ];
        }

        function test_sheetWidth(data) {
            page.width = data.pageWidth;
            const sheet = createTemporaryQmlObject("import Brevolinta; EditorSheet {}", page);
            sheet.page = page;
            const content = Qt.createQmlObject("import QtQuick; Item { implicitWidth: " + data.content + "; implicitHeight: 100 }", sheet.contentItem);
            sheet.open();
            tryVerify(() => sheet.opened, Waits.limit);
            compare(sheet.width, data.width);
            sheet.close();
            tryVerify(() => !sheet.visible, Waits.limit);
            content.destroy();
        }

        function test_sheetCloses_data() {
            return [
                { tag: "exportOptions Escape", sheet: "exportOptions", escape: true },
                { tag: "exportOptions outside", sheet: "exportOptions", escape: false },
                { tag: "copyDialog Escape", sheet: "copyDialog", escape: true },
                { tag: "copyDialog outside", sheet: "copyDialog", escape: false },
                { tag: "keysSheet Escape", sheet: "keysSheet", escape: true },
                { tag: "keysSheet outside", sheet: "keysSheet", escape: false }
            ];
        }

        function test_sheetCloses(data) {
            const sheet = child(data.sheet);
            sheet.open();
            tryVerify(() => sheet.opened, Waits.limit);
            const copy = child("copyButton");
            if (data.escape)
                keyClick(Qt.Key_Escape);
            else
                mouseClick(copy);
            tryVerify(() => !sheet.visible, Waits.limit);
            compare(beneath.presses, 0);
            compare(app.log, [], "nothing beneath acted");
            verify(!child("copyDialog").opened);
        }

        function test_copyOpensTheCopyDialog() {
            mouseClick(child("copyButton"));
            const dialog = child("copyDialog");
            tryVerify(() => dialog.opened, Waits.limit);
            compare(dialog.mode, "copy");
            dialog.close();
            tryVerify(() => !dialog.visible, Waits.limit);
        }
    }
}
