import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The inspector with nothing selected, on the stand-in controllers: the
// album's facts and look, the automatic build beside the spread grid and the
// check before export.
Item {
    id: root

    width: 400
    height: 1300

    AppStandIn {
        id: app
    }

    Component {
        id: hostComponent

        DocumentHost {}
    }

    Component {
        id: inspectorComponent

        AlbumInspector {
            width: 320
            height: 1200
        }
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        name: "InspectorDocument"
        when: windowShown

        function init() {
            app.reset();
            spy.clear();
            spy.target = null;
        }

        function host(props) {
            const h = createTemporaryObject(hostComponent, root, props || {});
            verify(h);
            return h;
        }

        function type(field, text) {
            const input = findChild(field, "numberInput");
            input.forceActiveFocus();
            input.selectAll();
            for (const ch of text)
                keyClick(ch);
            keyClick(Qt.Key_Return);
        }

        function typeColor(field, text) {
            const input = findChild(field, "colorInput");
            input.forceActiveFocus();
            input.selectAll();
            for (const ch of text)
                keyClick(ch);
            keyClick(Qt.Key_Return);
        }

        // Clicks where the item is once the columns around it are laid out.
        function click(item) {
            verify(item && item.visible);
            for (let up = item.parent; up; up = up.parent)
                tryVerify(() => !isPolishScheduled(up), Waits.limit);
            mouseClick(item);
        }

        function segment(control, label) {
            return findChild(control, "segment_" + label);
        }

        // The texts of the visible items under `item`, depth first.
        function shownTexts(item, out) {
            out = out || [];
            if (!item.visible)
                return out;
            // A control with a text counts once, whatever draws it inside.
            if (typeof item.text === "string") {
                if (item.text !== "" && item.objectName !== "colorInput")
                    out.push(item.text);
                return out;
            }
            for (let i = 0; i < item.children.length; ++i)
                shownTexts(item.children[i], out);
            return out;
        }

        function test_pageSize_data() {
            return [
                { tag: "inches", spec: { width: 10, height: 10, unit: "in" }, text: "10 × 10 in" },
                { tag: "cm to 0.1 mm", spec: { width: 25.4, height: 8.268, unit: "cm" }, text: "25.4 × 8.27 cm" },
                { tag: "in to 0.01 in", spec: { width: 7.874, height: 11.811, unit: "in" }, text: "7.87 × 11.81 in" },
                { tag: "mm to 0.1 mm", spec: { width: 203.2, height: 254.04, unit: "mm" }, text: "203.2 × 254 mm" },
                { tag: "whole pixels", spec: { width: 2400.4, height: 3000, unit: "px" }, text: "2400 × 3000 px" }
            ];
        }

        function test_pageSize(data) {
            app.album.spec = data.spec;
            const h = host();
            compare(findChild(h, "albumPageSize").text, data.text);
        }

        function test_facts_data() {
            return [
                { tag: "spreads", spread: true, width: 508, height: 254, across: "2 (double page)", cmW: "50.8 cm", cmH: "25.4 cm" },
                { tag: "single pages", spread: false, width: 210, height: 297, across: "1 (single page)", cmW: "21.0 cm", cmH: "29.7 cm" }
            ];
        }

        function test_facts(data) {
            app.album.spec = { width: 1, height: 1, unit: "mm", spread: data.spread, canvasWidthMm: data.width,
                canvasHeightMm: data.height, dpi: 300, bleed: 3, safe: 5, gutter: 12.5 };
            const h = host();
            const expected = {
                "Pages across a spread": data.across,
                "Spread width": data.cmW,
                "Spread height": data.cmH,
                "Resolution": "300 dpi",
                "Bleed": "3 mm",
                "Safe area": "5 mm",
                "Gutter": "12.5 mm"
            };
            for (const label in expected)
                compare(findChild(h, "fact_" + label).value, expected[label], label);
        }

        function test_heading_data() {
            return [
                { tag: "album", mode: "album", text: "SPREAD 2 OF 5" },
                { tag: "carousel", mode: "carousel", text: "CANVAS · 3 SLIDES" },
                { tag: "other social", mode: "story", text: "CANVAS" }
            ];
        }

        function test_heading(data) {
            app.album.currentSpread = 1;
            app.album.spreadCount = 5;
            app.social.current = { slides: 3 };
            const h = host({ mode: data.mode });
            compare(findChild(h, "documentHeading").text, data.text);
        }

        function test_background() {
            app.album.background = "#abcdef";
            const h = host();
            const field = findChild(h, "backgroundField");
            compare(field.value, "#abcdef");
            app.log = [];
            click(findChild(field, "swatch_#000000"));
            typeColor(field, "#123456");
            click(findChild(h, "backgroundEverywhere"));
            compare(app.log, ["album.setBackground(#000000,false)", "album.setBackground(#123456,false)",
                              "album.setBackground(#abcdef,true)"]);
        }

        function test_albumSize() {
            const h = host();
            spy.target = h;
            spy.signalName = "sizeRequested";
            click(findChild(h, "albumSizeButton"));
            compare(spy.count, 1);
        }

        function test_stats_data() {
            return [
                { tag: "one spread", stats: { spreads: 1, pages: 2, uniqueLayouts: 1, photos: 1, horizontal: 1, vertical: 0, square: 0, used: 1 },
                  text: "1 spread (2 pages), 1 unique layout.\n1 photographs: 1 horizontal, 0 vertical, 0 square. 1 used." },
                { tag: "many", stats: { spreads: 4, pages: 8, uniqueLayouts: 3, photos: 40, horizontal: 25, vertical: 12, square: 3, used: 31 },
                  text: "4 spreads (8 pages), 3 unique layouts.\n40 photographs: 25 horizontal, 12 vertical, 3 square. 31 used." }
            ];
        }

        function test_stats(data) {
            app.album.stats = data.stats;
            const h = host();
            compare(findChild(h, "albumStats").text, data.text);
        }

        function test_noAlbum() {
            app.album.hasAlbum = false;
            const h = host();
            verify(!findChild(h, "albumTitleRow").visible);
            verify(!findChild(h, "albumFacts").visible);
            compare(findChild(h, "albumPageSize").text, "");
            const texts = shownTexts(h.properties);
            for (const shown of ["Album Info", "SPREAD 2 OF 3", "Background", "Album Size…", "LAYOUT LOOK"])
                verify(texts.indexOf(shown) >= 0, shown);
            verify(findChild(h, "albumStats").visible);
        }

        function test_carousel() {
            app.social.current = { slides: 3 };
            app.social.warnings = ["Slide 2 has an empty frame."];
            const h = host({ mode: "carousel" });
            compare(shownTexts(h.properties), ["CANVAS · 3 SLIDES", "Background", "Use on every spread"]);
            verify(findChild(h, "backgroundField").visible);
            compare(shownTexts(h.grid), ["EXPORT CHECK", "Slide 2 has an empty frame.", "Hide Panel"]);
        }

        function lookHost() {
            app.album.spec = { gap: 5, border: 1, borderColor: "#000000", layoutFilter: "all" };
            const h = host();
            app.log = [];
            return h;
        }

        function test_look_data() {
            return [
                { tag: "filter", act: h => click(segment(findChild(h, "lookFilter"), "No squares")), call: "5,1,#000000,no-square" },
                { tag: "same again", act: h => click(segment(findChild(h, "lookGapMode"), "Same")), call: "2,1,#000000,all" },
                { tag: "layout's own", act: h => click(segment(findChild(h, "lookGapMode"), "Layout's own")), call: "-1,1,#000000,all" },
                { tag: "gap", act: h => type(findChild(h, "lookGap"), "7,5"), call: "7.5,1,#000000,all" },
                { tag: "gap too wide", act: h => type(findChild(h, "lookGap"), "150"), call: "100,1,#000000,all" },
                { tag: "border too wide", act: h => type(findChild(h, "lookBorder"), "80"), call: "5,50,#000000,all" },
                { tag: "border colour", act: h => click(findChild(findChild(h, "lookBorderColor"), "swatch_#ffffff")), call: "5,1,#ffffff,all" }
            ];
        }

        function test_look(data) {
            const h = lookHost();
            data.act(h);
            compare(app.log, ["album.setLook(" + data.call + ")"]);
        }

        function test_lookShows_data() {
            return [
                { tag: "layout's own gap", gap: -1, border: 0, gapShown: false, colorShown: false },
                { tag: "no gap", gap: 0, border: 0, gapShown: true, colorShown: false },
                { tag: "thin border", gap: 3, border: 0.5, gapShown: true, colorShown: true }
            ];
        }

        function test_lookShows(data) {
            app.album.spec = { gap: data.gap, border: data.border, borderColor: "#ffffff", layoutFilter: "all" };
            const h = host();
            compare(findChild(h, "lookGap").visible, data.gapShown);
            compare(findChild(h, "lookBorderColor").visible, data.colorShown);
            compare(segment(findChild(h, "lookGapMode"), "Same").current, data.gap >= 0);
        }

        function test_buildNumbers_data() {
            return [
                { tag: "sheets rounded", field: "autoGridSheets", text: "2.6", log: ["autoBuild.spreads=3", "autoBuild.refresh()"] },
                { tag: "sheets limited", field: "autoGridSheets", text: "600", log: ["autoBuild.spreads=500", "autoBuild.refresh()"] },
                { tag: "same sheets counts again", field: "autoGridSheets", text: "0.4", log: ["autoBuild.refresh()"] },
                { tag: "photos", field: "autoGridPhotos", text: "12.4", log: ["autoBuild.photoCount=12", "autoBuild.refresh()"] }
            ];
        }

        function test_buildNumbers(data) {
            const h = host();
            app.log = [];
            type(findChild(h, data.field), data.text);
            compare(app.log, data.log);
        }

        function test_hint_data() {
            return [
                { tag: "style decides", preview: { available: 40, photos: 37, spreads: 12 }, spreads: 0,
                  text: "37 of 40 photographs  →  12 sheets, about 3.1 photographs on each  (0 sheets: the style decides)" },
                { tag: "sheets chosen", preview: { available: 40, photos: 37, spreads: 12 }, spreads: 12,
                  text: "37 of 40 photographs  →  12 sheets, about 3.1 photographs on each" },
                { tag: "one sheet", preview: { available: 4, photos: 4, spreads: 1 }, spreads: 1,
                  text: "4 of 4 photographs  →  1 sheet, about 4.0 photographs on each" },
                { tag: "no sheets", preview: { available: 4, photos: 0, spreads: 0 }, spreads: 0,
                  text: "0 of 4 photographs  →  0 sheets  (0 sheets: the style decides)" },
                { tag: "nothing to use", preview: {}, spreads: 0, text: "No photographs to use: add some in the Library." }
            ];
        }

        function test_hint(data) {
            app.autoBuild.preview = data.preview;
            app.autoBuild.spreads = data.spreads;
            const h = host();
            const hint = findChild(h, "autoGridHint");
            compare(hint.text, data.text);
            compare(Qt.colorEqual(hint.color, Theme.danger), data.preview.available === undefined);
        }

        function test_buildButton_data() {
            return [
                { tag: "ready", running: false, used: 5, album: true, text: "Auto Build", enabled: true, call: "autoBuild.build()" },
                { tag: "nothing placed", running: false, used: 0, album: true, text: "Auto Build", enabled: false },
                { tag: "no album", running: false, used: 5, album: false, text: "Auto Build", enabled: false },
                { tag: "running", running: true, used: 0, album: true, text: "Stop", enabled: true, call: "autoBuild.cancel()" }
            ];
        }

        function test_buildButton(data) {
            app.autoBuild.preview = { available: 10, photos: data.used, spreads: 2 };
            app.autoBuild.running = data.running;
            app.album.hasAlbum = data.album;
            const h = host();
            const button = findChild(h, "autoGridBuild");
            compare(button.text, data.text);
            compare(button.enabled, data.enabled);
            compare(button.primary, !data.running);
            if (!data.enabled)
                return;
            app.log = [];
            click(button);
            compare(app.log, [data.call]);
        }

        function test_replace() {
            const h = host();
            app.log = [];
            click(segment(findChild(h, "autoGridReplace"), "Replace"));
            compare(app.log, ["autoBuild.replace=true"]);
        }

        function test_options() {
            const h = host();
            spy.target = h;
            spy.signalName = "autoOptionsRequested";
            click(findChild(h, "autoGridOptions"));
            compare(spy.count, 1);
        }

        function refreshes() {
            return app.log.filter(entry => entry === "autoBuild.refresh()").length;
        }

        function test_refreshWhenShown() {
            host();
            compare(refreshes(), 1);
            app.log = [];
            const h = host({ shown: false });
            compare(refreshes(), 0);
            h.shown = true;
            compare(refreshes(), 1);
            h.shown = false;
            compare(refreshes(), 1);
            h.shown = true;
            compare(refreshes(), 2);
            h.mode = "carousel";
            h.mode = "album";
            compare(refreshes(), 3);
        }

        function test_spreadCell() {
            app.album.spreads = [{ index: 0, thumb: "" }, { index: 1, thumb: "" }, { index: 2, thumb: "" }];
            app.album.currentSpread = 0;
            const h = host();
            const cell = findChild(h, "spreadCell_2");
            compare(cell.border.width, 1);
            click(cell);
            compare(app.album.currentSpread, 2);
            compare(cell.border.width, 2);
            compare(findChild(h, "spreadCell_0").border.width, 1);
        }

        function test_check_data() {
            return [
                { tag: "album clear", mode: "album", checks: [], heading: "PRINT CHECK",
                  clear: "No empty frames, missing photographs or low-resolution placements." },
                { tag: "carousel clear", mode: "carousel", checks: [], heading: "EXPORT CHECK",
                  clear: "No empty frames, missing photographs or enlarged photographs." },
                { tag: "album findings", mode: "album", checks: ["Spread 1: 2 empty frames.", "Spread 3: a photograph prints at 90 dpi."],
                  heading: "PRINT CHECK", clear: "" },
                { tag: "carousel findings", mode: "carousel", checks: ["Slide 1 has an empty frame."], heading: "EXPORT CHECK", clear: "" }
            ];
        }

        function test_check(data) {
            // Each mode reads its own list: the other holds a finding that must not show.
            if (data.mode === "album") {
                app.album.warnings = data.checks;
                app.social.warnings = ["not this one"];
            } else {
                app.social.warnings = data.checks;
                app.album.warnings = ["not this one"];
            }
            const h = host({ mode: data.mode });
            compare(findChild(h, "checkHeading").text, data.heading);
            const clear = findChild(h, "checkAllClear");
            compare(clear.visible, data.clear !== "");
            if (data.clear !== "")
                compare(clear.text, data.clear);
            for (let i = 0; i < data.checks.length; ++i) {
                const row = findChild(h, "checkRow_" + i);
                compare(findChild(row, "checkText").text, data.checks[i]);
                compare(row.width, h.width);
            }
            verify(!findChild(h, "checkRow_" + data.checks.length));
        }

        function test_longFindingWraps() {
            app.album.warnings = ["Spread 12: " + "a very long finding ".repeat(20)];
            const h = host();
            const text = findChild(findChild(h, "checkRow_0"), "checkText");
            compare(text.width, h.width - 20);
            verify(text.lineCount > 1);
        }

        // The panel's own column holds the sections, answering through the panel.
        function test_inInspector_data() {
            return [
                { tag: "album size", button: "albumSizeButton", signal: "sizeRequested" },
                { tag: "options", button: "autoGridOptions", signal: "autoOptionsRequested" },
                { tag: "hide", button: "hidePanelButton", signal: "closeRequested" }
            ];
        }

        function test_inInspector(data) {
            app.album.warnings = ["Spread 2: 1 empty frame."];
            const panel = createTemporaryObject(inspectorComponent, root);
            verify(panel);
            compare(findChild(panel, "checkText").text, "Spread 2: 1 empty frame.");
            spy.target = panel;
            spy.signalName = data.signal;
            click(findChild(panel, data.button));
            compare(spy.count, 1);
            app.album.layer = { id: "t1", type: "text" };
            verify(!findChild(panel, "autoSpreadGrid").visible);
        }

        function test_hidePanel() {
            const h = host({ mode: "carousel" });
            spy.target = h;
            spy.signalName = "closeRequested";
            click(findChild(h, "hidePanelButton"));
            compare(spy.count, 1);
        }
    }
}
