import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "scalarranges.js" as ScalarRanges
import "laidout.js" as LaidOut

// The histogram block, the Basic section and the sections from Detail to
// Calibration against a stand-in editor controller that keeps values,
// stores an undo step only for a real change and logs calls.
Item {
    id: root

    width: 400
    height: 1500

    QtObject {
        id: app

        property var log: []
        property QtObject photos: QtObject {
            property int selectedCount: 1
            property int currentIndex: 0
        }
        property QtObject editor: QtObject {
            property bool hasPhoto: true
            property string tool: "none"
            property var values: ({})
            property var stored: ({})
            property var steps: []
            property var crop: ({})
            property var mixer: []
            property QtObject masking: QtObject {
                property var masks: []
                property int activeMask: -1
            }
            property var rawInfo: ({ isRaw: false, summary: "" })
            property real kelvin: 0
            property string profile: ""
            property var histogram: ({})
            property bool showClipping: false
            property var shotInfo: ({})
            property string compareMode: "after"
            property bool edited: false
            property bool autoSync: false

            signal previewChanged
            signal settingsChanged

            function scalarRanges() {
                return ScalarRanges.table();
            }

            function same(a, b) {
                const keys = Object.keys(a).concat(Object.keys(b));
                return keys.every(k => (a[k] ?? 0) === (b[k] ?? 0));
            }

            function setValue(name, value) {
                app.log.push("setValue(" + name + "," + value + ")");
                const next = Object.assign({}, values);
                next[name] = value;
                values = next;
            }

            function commit(label) {
                app.log.push("commit(" + label + ")");
                if (same(values, stored))
                    return;
                steps = steps.concat([label]);
                stored = Object.assign({}, values);
            }

            function setTransform(name, value) {
                app.log.push("setTransform(" + name + "," + value + ")");
            }

            function resetTransform() {
                app.log.push("resetTransform()");
                crop = {};
                steps = steps.concat(["Reset Transform"]);
            }

            function autoTone() {
                app.log.push("autoTone()");
            }

            function setProfile(id) {
                app.log.push("setProfile(" + id + ")");
            }

            function setWhiteBalance(name) {
                app.log.push("setWhiteBalance(" + name + ")");
            }

            function lightSources() {
                return [{ id: "daylight", label: "Daylight", kelvin: 5500 }, { id: "cloudy", label: "Cloudy", kelvin: 6500 },
                    { id: "shade", label: "Shade", kelvin: 7500 }, { id: "tungsten", label: "Tungsten", kelvin: 2850 },
                    { id: "fluorescent", label: "Fluorescent", kelvin: 3800 }, { id: "flash", label: "Flash", kelvin: 5500 }];
            }

            function groupsEdited(groups) {
                return false;
            }

            function curvePoints(channel) {
                return [[0, 0], [1, 1]];
            }

            function curveSamples(channel, n) {
                return [];
            }
        }

        function reset() {
            log = [];
            editor.hasPhoto = true;
            editor.tool = "none";
            editor.values = {};
            editor.stored = {};
            editor.steps = [];
            editor.crop = {};
            editor.rawInfo = { isRaw: false, summary: "" };
            editor.kelvin = 0;
            editor.profile = "";
            editor.histogram = {};
            editor.showClipping = false;
            editor.shotInfo = {};
            editor.compareMode = "after";
        }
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

        name: "EditorSections"
        when: windowShown

        function find(item, test) {
            if (!item)
                return null;
            if (test(item))
                return item;
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], test);
                if (found)
                    return found;
            }
            return null;
        }

        function findAll(item, test, into) {
            const found = into ?? [];
            if (!item)
                return found;
            if (test(item))
                found.push(item);
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], test, found);
            return found;
        }

        function named(name, within) {
            return find(within ?? panel, i => i.objectName === name);
        }

        function rowsOf(section) {
            return findAll(named(section), i => i.editorRow !== undefined && i.name !== undefined);
        }

        function rowNamed(section, name) {
            return rowsOf(section).find(r => r.name === name) ?? null;
        }

        function open(section) {
            const item = named(section);
            item.open = true;
            tryVerify(() => !item.gliding, Waits.limit);
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
        }

        function menuLabels(menu) {
            const labels = [];
            for (let i = 0; i < menu.count; ++i) {
                const entry = menu.itemAt(i);
                labels.push(entry.text ?? "");
            }
            return labels;
        }

        // Counts of 256 levels: `base` everywhere, with the given levels set.
        function levels(base, set) {
            const list = new Array(256).fill(base);
            for (const level in set)
                list[level] = set[level];
            return list;
        }

        function init() {
            failOnWarning(/TypeError/);
            app.reset();
            panel = createTemporaryObject(panelComponent, root);
            verify(panel);
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
        }

        // Basic

        function test_basicRows_data() {
            const plain = [];
            return [
                { tag: "temperature", name: "temperature", title: "Temp", from: -100, to: 100, step: 1, decimals: 0, colors: ["#3e6fcf", "#e0b43a"] },
                { tag: "tint", name: "tint", title: "Tint", from: -100, to: 100, step: 1, decimals: 0, colors: ["#4aa860", "#c050b0"] },
                { tag: "exposure", name: "exposure", title: "Exposure", from: -5, to: 5, step: 0.05, decimals: 2, colors: plain },
                { tag: "contrast", name: "contrast", title: "Contrast", from: -100, to: 100, step: 1, decimals: 0, colors: plain },
                { tag: "highlights", name: "highlights", title: "Highlights", from: -100, to: 100, step: 1, decimals: 0, colors: plain },
                { tag: "shadows", name: "shadows", title: "Shadows", from: -100, to: 100, step: 1, decimals: 0, colors: plain },
                { tag: "whites", name: "whites", title: "Whites", from: -100, to: 100, step: 1, decimals: 0, colors: plain },
                { tag: "blacks", name: "blacks", title: "Blacks", from: -100, to: 100, step: 1, decimals: 0, colors: plain },
                { tag: "texture", name: "texture", title: "Texture", from: -100, to: 100, step: 1, decimals: 0, colors: plain },
                { tag: "clarity", name: "clarity", title: "Clarity", from: -100, to: 100, step: 1, decimals: 0, colors: plain },
                { tag: "dehaze", name: "dehaze", title: "Dehaze", from: -100, to: 100, step: 1, decimals: 0, colors: plain },
                { tag: "vibrance", name: "vibrance", title: "Vibrance", from: -100, to: 100, step: 1, decimals: 0, colors: plain },
                { tag: "saturation", name: "saturation", title: "Saturation", from: -100, to: 100, step: 1, decimals: 0, colors: plain }
            ];
        }

        function test_basicRows(data) {
            // The slider keys walk exactly the rows of the section, in order.
            compare(rowsOf("basicSection").map(r => r.name), panel.nudgeOrder);
            const row = rowNamed("basicSection", data.name);
            compare(row.title, data.title);
            compare([row.from, row.to, row.step, row.decimals, row.defaultValue], [data.from, data.to, data.step, data.decimals, 0]);
            compare(row.trackColors.map(c => String(c)), data.colors);
            verify(row.signed);
            compare(panel.sliders[data.name], row);
            row.moved(data.step);
            row.committed();
            compare(app.log, ["setValue(" + data.name + "," + data.step + ")", "commit(" + data.title + ")"]);
        }

        function test_temperatureRow_data() {
            return [
                { tag: "raster", raw: false, value: -20, kelvin: 0, title: "Temp", text: "\u2013 20" },
                { tag: "raw", raw: true, value: 1, kelvin: 5559.9, title: "Temp (K)", text: "5560 K" },
                { tag: "raw, half rounds up", raw: true, value: -3, kelvin: 5435, title: "Temp (K)", text: "5440 K" },
                { tag: "raw, just below half", raw: true, value: -3, kelvin: 5434.9, title: "Temp (K)", text: "5430 K" }
            ];
        }

        function test_temperatureRow(data) {
            app.editor.rawInfo = { isRaw: data.raw, summary: "" };
            app.editor.kelvin = data.kelvin;
            app.editor.values = { temperature: data.value };
            const row = rowNamed("basicSection", "temperature");
            compare(row.label, data.title);
            compare(named("sliderValue", row).text, data.text);
            row.committed();
            compare(app.editor.steps, [data.title]);
        }

        function test_treatment_data() {
            return [
                { tag: "colour", blackWhite: undefined, lit: false, next: 1 },
                { tag: "just below half", blackWhite: 0.49, lit: false, next: 1 },
                { tag: "half counts as grey", blackWhite: 0.5, lit: true, next: 0 },
                { tag: "grey", blackWhite: 1, lit: true, next: 0 }
            ];
        }

        function test_treatment(data) {
            if (data.blackWhite !== undefined)
                app.editor.values = { blackWhite: data.blackWhite };
            app.editor.stored = app.editor.values;
            const button = named("treatment");
            compare(button.on, data.lit);
            compare(button.value, data.lit ? 1 : 0);
            mouseClick(button);
            compare(app.log, ["setValue(blackWhite," + data.next + ")", "commit(Treatment)"]);
            compare(app.editor.steps, ["Treatment"]);
            compare(button.on, !data.lit);
        }

        function test_autoAndDropper() {
            const auto = named("autoToneButton");
            verify(auto.tip.endsWith("(Ctrl+U)"));
            mouseClick(auto);
            compare(app.log, ["autoTone()"]);
            const dropper = named("wbDropper");
            app.editor.tool = "crop";
            mouseClick(dropper);
            verify(panel.picking && dropper.on);
            compare(app.editor.tool, "none");
            mouseClick(dropper);
            verify(!panel.picking && !dropper.on);
        }

        function test_profileChip_data() {
            return [
                { tag: "standard", profile: "", text: "Standard \u21d5", ticked: 0, choose: 1, call: "setProfile(vivid)" },
                { tag: "vivid", profile: "vivid", text: "Vivid \u21d5", ticked: 1, choose: 0, call: "setProfile()" },
                { tag: "flat", profile: "flat", text: "Flat \u21d5", ticked: 5, choose: 3, call: "setProfile(landscape)" }
            ];
        }

        function test_profileChip(data) {
            app.editor.profile = data.profile;
            const chip = named("profileChip");
            compare(chip.text, data.text);
            const menu = findChild(chip, "profileMenu");
            mouseClick(chip);
            tryVerify(() => menu.opened, Waits.limit);
            compare(menuLabels(menu), ["Standard", "Vivid", "Portrait", "Landscape", "Neutral", "Flat"]);
            for (let i = 0; i < menu.count; ++i)
                compare(menu.itemAt(i).checked, i === data.ticked, menu.itemAt(i).text);
            mouseClick(menu.itemAt(data.choose));
            compare(app.log, [data.call]);
            tryVerify(() => !menu.visible, Waits.limit);
        }

        function test_whiteBalanceMenu() {
            const chip = named("wbChip");
            const menu = findChild(chip, "wbMenu");
            mouseClick(chip);
            tryVerify(() => menu.opened, Waits.limit);
            compare(menuLabels(menu), ["As Shot", "Auto", "", "Daylight   5500 K", "Cloudy   6500 K", "Shade   7500 K",
                "Tungsten   2850 K", "Fluorescent   3800 K", "Flash   5500 K"]);
            compare(menu.itemAt(2).text, undefined);
            mouseClick(menu.itemAt(6));
            compare(app.log, ["setWhiteBalance(tungsten)"]);
            tryVerify(() => !menu.visible, Waits.limit);
            mouseClick(chip);
            tryVerify(() => menu.opened, Waits.limit);
            mouseClick(menu.itemAt(0));
            compare(app.log, ["setWhiteBalance(tungsten)", "setWhiteBalance(asShot)"]);
        }

        function test_whiteBalanceChip_data() {
            return [
                { tag: "untouched", values: {}, text: "As Shot \u21d5" },
                { tag: "both zero", values: { temperature: 0, tint: 0 }, text: "As Shot \u21d5" },
                { tag: "tint only", values: { temperature: 0, tint: 3 }, text: "Custom \u21d5" },
                { tag: "tungsten", values: { temperature: -86.25, tint: 0 }, text: "Custom \u21d5" },
                { tag: "a hair off", values: { temperature: 0.001 }, text: "Custom \u21d5" }
            ];
        }

        function test_whiteBalanceChip(data) {
            app.editor.values = data.values;
            compare(named("wbChip").text, data.text);
        }

        function test_basicWithoutPhotograph() {
            app.editor.hasPhoto = false;
            for (const name of ["autoToneButton", "treatment", "wbDropper"]) {
                verify(!named(name).enabled, name);
                compare(named(name).opacity, 0.45);
            }
            const chip = named("wbChip");
            compare(chip.opacity, 0.4);
            compare(named("profileChip").opacity, 0.4);
            mouseClick(chip);
            mouseClick(named("treatment"));
            verify(!findChild(chip, "wbMenu").visible);
            compare(app.log, []);
        }

        // Histogram

        function test_chosenTop_data() {
            // Levels 0-2 and 253-255 lie outside the scale's reach.
            const map = {
                r: levels(1, { 0: 900, 100: 40, 255: 800 }),
                g: levels(2, { 3: 70 }),
                b: levels(0, { 252: 12 }),
                l: levels(0, {}),
                max: 70,
                lMax: 9
            };
            return [
                { tag: "rgb", map: map, mode: "rgb", top: 70 },
                { tag: "luma", map: map, mode: "luma", top: 9 },
                { tag: "red", map: map, mode: "red", top: 40 },
                { tag: "green", map: map, mode: "green", top: 70 },
                { tag: "blue", map: map, mode: "blue", top: 12 },
                { tag: "empty channel", map: { r: levels(0, { 0: 5 }), max: 1 }, mode: "red", top: 1 },
                { tag: "unknown mode", map: map, mode: "bogus", top: 70 }
            ];
        }

        function test_chosenTop(data) {
            compare(named("histogramCanvas").chosenTop(data.map, data.mode), data.top);
        }

        function test_clipTriangles_data() {
            return [
                { tag: "pure white", low: 0, high: 1, shadows: false, highlights: true },
                { tag: "at the threshold", low: 0.001, high: 0.001, shadows: false, highlights: false },
                { tag: "just over", low: 0.0011, high: 0, shadows: true, highlights: false }
            ];
        }

        function test_clipTriangles(data) {
            const shadows = named("clipShadows");
            const highlights = named("clipHighlights");
            verify(!shadows.lit && !highlights.lit);
            app.editor.histogram = { r: levels(0, {}), clipLow: data.low, clipHigh: data.high };
            compare(shadows.lit, data.shadows);
            compare(highlights.lit, data.highlights);
            const lit = highlights.lit ? highlights : shadows.lit ? shadows : null;
            for (const triangle of [shadows, highlights]) {
                // Drawn in its tint while lit, else in grey.
                const inside = triangle.mapToItem(panel, triangle.atRight ? 11 : 2, 1);
                tryVerify(() => Qt.colorEqual(grabImage(panel).pixel(inside.x, inside.y), triangle.lit ? triangle.tint : "#555a63"), Waits.limit);
            }
            app.editor.hasPhoto = false;
            verify(!shadows.lit && !highlights.lit);
        }

        function test_pureWhiteDrawsOnlyTheRightEdge() {
            const canvas = named("histogramCanvas");
            const white = levels(0, { 255: 5000 });
            app.editor.histogram = { r: white, g: white, b: white, l: white, max: 1, lMax: 1, clipHigh: 1, clipLow: 0 };
            app.editor.previewChanged();
            // A thin wedge at the right: the rest shows the well behind.
            const bare = (image, x) => Qt.colorEqual(image.pixel(x, image.height - 1), Theme.edWell);
            let image = null;
            tryVerify(() => {
                image = grabImage(canvas);
                return !bare(image, image.width - 1);
            }, Waits.limit);
            verify(bare(image, Math.floor(image.width / 2)));
            verify(bare(image, 0));
            // Without a photograph the canvas draws nothing.
            app.editor.hasPhoto = false;
            tryVerify(() => bare(grabImage(canvas), canvas.width - 1), Waits.limit);
            verify(Array.from(named("histogramBox").children).some(c => c.text === "Histogram" && c.visible));
        }

        function test_zoneAt_data() {
            return [
                { tag: "left edge", at: 0, zone: 0 },
                { tag: "two fifths", at: 0.4, zone: 2 },
                { tag: "just before", at: 0.399, zone: 1 },
                { tag: "right edge", at: 1, zone: 4 },
                { tag: "outside", at: 1.2, zone: 4 },
                { tag: "before it", at: -0.1, zone: 0 }
            ];
        }

        function test_zoneAt(data) {
            const zones = named("histogramZones");
            compare(zones.zoneAt(data.at * zones.width), data.zone);
        }

        function test_zoneDrag_data() {
            return [
                { tag: "exposure half a width, clamped", zone: 2, start: 3, dx: 0.5, name: "exposure", value: 5, label: "Exposure" },
                { tag: "exposure a tenth", zone: 2, start: 0, dx: 0.1, name: "exposure", value: 1, label: "Exposure" },
                { tag: "blacks a quarter left", zone: 0, start: 0, dx: -0.25, name: "blacks", value: -50, label: "Blacks" },
                { tag: "whites past the end", zone: 4, start: -90, dx: -0.5, name: "whites", value: -100, label: "Whites" }
            ];
        }

        function test_zoneDrag(data) {
            app.editor.values = { [data.name]: data.start };
            app.editor.stored = app.editor.values;
            const zones = named("histogramZones");
            const area = named("histogramDrag");
            const w = zones.width;
            const x = Math.round((data.zone + 0.5) * w / 5);
            const y = Math.round(zones.height / 2);
            // Pointer events land on whole pixels: a tenth of the width is one
            // value step within a pixel's worth.
            const dx = Math.round(data.dx * w);
            mousePress(area, x, y);
            compare(zones.dragging, data.zone);
            mouseMove(area, x + Math.round(dx / 2), y);
            // The pressed zone stays the dragged one across the strips.
            mouseMove(area, x + dx, y);
            compare(zones.dragging, data.zone);
            const range = data.name === "exposure" ? 5 : 100;
            fuzzyCompare(app.editor.values[data.name], data.value, range / (w / 2));
            mouseRelease(area, x + dx, y);
            compare(app.log.filter(l => l.startsWith("commit")), ["commit(" + data.label + ")"]);
            compare(app.editor.steps, [data.label]);
            compare(zones.dragging, -1);
            compare(zones.hover, data.zone);
        }

        function test_zonePressWithoutMove() {
            app.editor.values = { shadows: 10 };
            app.editor.stored = app.editor.values;
            mouseClick(named("histogramDrag"), 60, 20);
            compare(app.editor.steps, []);
        }

        function test_zoneDoubleClick_data() {
            return [
                { tag: "whites set", start: 40, steps: ["Whites"] },
                { tag: "whites at zero", start: 0, steps: [] }
            ];
        }

        function test_zoneDoubleClick(data) {
            app.editor.values = { whites: data.start };
            app.editor.stored = app.editor.values;
            const zones = named("histogramZones");
            mouseDoubleClickSequence(named("histogramDrag"), zones.width - 2, zones.height / 2);
            compare(app.editor.values.whites, 0);
            compare(app.editor.steps, data.steps);
            verify(app.log.indexOf("setValue(whites,0)") >= 0);
        }

        function test_zoneLabel_data() {
            return [
                { tag: "exposure", values: { exposure: 0.3 }, zone: 2, text: "Exposure 0.30" },
                { tag: "shadows", values: { shadows: -12.6 }, zone: 1, text: "Shadows -13" },
                { tag: "absent", values: {}, zone: 3, text: "Highlights " }
            ];
        }

        function test_zoneLabel(data) {
            app.editor.values = data.values;
            const zones = named("histogramZones");
            const area = named("histogramDrag");
            const label = named("zoneLabel");
            mouseMove(area, (data.zone + 0.5) * zones.width / 5, 10);
            compare(zones.hover, data.zone);
            verify(label.visible);
            compare(label.text, data.text);
            verify(label.x >= 0 && label.x + label.width <= zones.width);
            mouseMove(panel, 5, panel.height - 60);
            compare(zones.hover, -1);
            verify(!label.visible);
        }

        function test_clipTriangleClick_data() {
            return [
                { tag: "shadows", name: "clipShadows", tip: "Shadow clipping" },
                { tag: "highlights", name: "clipHighlights", tip: "Highlight clipping" }
            ];
        }

        function test_clipTriangleClick(data) {
            const triangle = named(data.name);
            compare(triangle.tip, data.tip + ": click to show on the picture (J)");
            mouseClick(triangle);
            verify(app.editor.showClipping);
            compare(triangle.tip, data.tip + ": showing on the picture (J)");
            mouseClick(triangle);
            verify(!app.editor.showClipping);
        }

        function test_originalPhoto() {
            const box = named("originalPhoto");
            app.editor.compareMode = "split";
            mouseClick(box);
            compare(app.editor.compareMode, "before");
            mouseClick(box);
            compare(app.editor.compareMode, "after");
            app.editor.hasPhoto = false;
            compare(box.opacity, 0.45);
            mouseClick(box);
            compare(app.editor.compareMode, "after");
        }

        function test_histogramMenu_data() {
            return [
                { tag: "with a photograph", photo: true },
                { tag: "without", photo: false }
            ];
        }

        function test_histogramMenu(data) {
            app.editor.hasPhoto = data.photo;
            const box = named("histogramBox");
            const menu = findChild(box, "histogramMenu");
            mouseClick(box, 100, 50, Qt.RightButton);
            tryVerify(() => menu.opened, Waits.limit);
            compare(menuLabels(menu), ["RGB", "Luminosity", "Red", "Green", "Blue"]);
            verify(menu.itemAt(0).checked);
            mouseClick(menu.itemAt(1));
            compare(panel.histogramMode, "luma");
            verify(menu.itemAt(1).checked && !menu.itemAt(0).checked);
        }

        function test_readoutAndShotRow() {
            const readout = named("colorReadout");
            verify(!readout.visible);
            panel.readout = { r: 12.34, g: 50, b: 99.95 };
            verify(readout.visible);
            compare(Array.from(readout.children).filter(c => c.text !== undefined).map(c => c.text), ["R 12.3", "G 50.0", "B 100.0", "%"]);
            app.editor.hasPhoto = false;
            verify(!readout.visible);
            app.editor.shotInfo = { iso: "ISO 400", focal: "50 mm", aperture: "f / 2.8", shutter: "1/250 sec" };
            compare(["iso", "focal", "aperture", "shutter"].map(k => named("shot_" + k).text), ["ISO 400", "50 mm", "f / 2.8", "1/250 sec"]);
            app.editor.shotInfo = {};
            compare(named("shot_iso").text, "");
        }

        function test_rawSummary() {
            const summary = named("rawSummary");
            app.editor.rawInfo = { isRaw: true, summary: "ISO 400  \u00b7  50 mm" };
            verify(summary.visible);
            compare(summary.text, "ISO 400  \u00b7  50 mm");
            app.editor.hasPhoto = false;
            verify(!summary.visible);
        }

        function test_folding() {
            mouseClick(named("histogramBar"));
            verify(!panel.histogramOpen);
            compare(named("histogramBox").height, 0);
            compare(named("shotInfoRow").height, 0);
            verify(!named("histogramBox").visible);
        }

        // Detail to Calibration

        function test_sectionRows_data() {
            const rows = [];
            const add = (section, name, title, kind, from, to, extra) => rows.push(Object.assign({
                tag: section + " " + name, section: section, name: name, title: title, kind: kind, from: from, to: to,
                step: 1, decimals: 0, defaultValue: 0, needs: "", signed: true, colors: [], suffix: "", label: title
            }, extra ?? {}));
            add("detailSection", "sharpening", "Amount", "value", 0, 150);
            add("detailSection", "sharpenRadius", "Radius", "value", 0.5, 3, { step: 0.1, decimals: 1, defaultValue: 1, needs: "sharpening" });
            add("detailSection", "noiseLuminance", "Luminance", "value", 0, 100);
            add("detailSection", "noiseColor", "Color", "value", 0, 100, { needs: "noiseLuminance" });
            const lens = { label: "Lens Corrections" };
            add("lensSection", "distortion", "Distortion", "geometry", -100, 100, Object.assign({ colors: ["#6a7380", "#9fb3cc"] }, lens));
            add("lensSection", "defringePurple", "Purple Amount", "value", 0, 100, { signed: false, colors: ["#6a7380", "#9a5fd0"] });
            add("lensSection", "defringeGreen", "Green Amount", "value", 0, 100, { signed: false, colors: ["#6a7380", "#5aad6a"] });
            add("lensSection", "caRed", "Red / Cyan", "geometry", -100, 100, Object.assign({ colors: ["#3ab5b5", "#d8574f"] }, lens));
            add("lensSection", "caBlue", "Blue / Yellow", "geometry", -100, 100, Object.assign({ colors: ["#dfc13a", "#4c7fe0"] }, lens));
            add("transformSection", "vertical", "Vertical", "geometry", -100, 100, { label: "Transform" });
            add("transformSection", "horizontal", "Horizontal", "geometry", -100, 100, { label: "Transform" });
            add("transformSection", "zoom", "Scale", "geometry", 100, 150, { label: "Transform", defaultValue: 100, signed: false, suffix: " %" });
            add("effectsSection", "vignette", "Amount", "value", -100, 100);
            add("effectsSection", "vignetteMidpoint", "Midpoint", "value", 0, 100, { defaultValue: 50, needs: "vignette" });
            add("effectsSection", "vignetteFeather", "Feather", "value", 0, 100, { defaultValue: 50, needs: "vignette" });
            add("effectsSection", "grain", "Amount", "value", 0, 100);
            add("effectsSection", "grainSize", "Size", "value", 0, 100, { defaultValue: 25, needs: "grain" });
            add("effectsSection", "grainRoughness", "Roughness", "value", 0, 100, { defaultValue: 50, needs: "grain" });
            add("calibrationSection", "calShadowTint", "Tint", "value", -100, 100, { colors: ["#4aa860", "#c050b0"] });
            add("calibrationSection", "calRedHue", "Hue", "value", -100, 100, { colors: ["#d0407a", "#e8903a"] });
            add("calibrationSection", "calRedSat", "Saturation", "value", -100, 100, { colors: ["#7a7a7a", "#e0453b"] });
            add("calibrationSection", "calGreenHue", "Hue", "value", -100, 100, { colors: ["#c9c13a", "#3ab5a6"] });
            add("calibrationSection", "calGreenSat", "Saturation", "value", -100, 100, { colors: ["#7a7a7a", "#46b45a"] });
            add("calibrationSection", "calBlueHue", "Hue", "value", -100, 100, { colors: ["#3ab5a6", "#9a4fd0"] });
            add("calibrationSection", "calBlueSat", "Saturation", "value", -100, 100, { colors: ["#7a7a7a", "#4c7fe0"] });
            return rows;
        }

        function test_sectionRows(data) {
            // The section holds the table's rows in the table's order.
            const table = test_sectionRows_data().filter(r => r.section === data.section).map(r => r.name);
            compare(rowsOf(data.section).map(r => r.name), table);
            const row = rowNamed(data.section, data.name);
            compare(row.label, data.title);
            compare([row.from, row.to, row.step, row.decimals, row.defaultValue], [data.from, data.to, data.step, data.decimals, data.defaultValue]);
            compare(row.signed, data.signed);
            compare(row.suffix, data.suffix);
            compare(row.trackColors.map(c => String(c)), data.colors);
            compare(row.needs ?? "", data.needs);
            // Value rows answer the slider keys; geometry rows do not.
            compare(panel.sliders[data.name] === row, data.kind === "value");
            row.moved(data.from);
            row.committed();
            const call = data.kind === "value" ? "setValue" : "setTransform";
            compare(app.log, [call + "(" + data.name + "," + data.from + ")", "commit(" + data.label + ")"]);
        }

        function test_newPhotograph_data() {
            return [
                { tag: "radius", section: "detailSection", name: "sharpenRadius", text: "+ 1.0", opacity: 0.5 },
                { tag: "midpoint", section: "effectsSection", name: "vignetteMidpoint", text: "+ 50", opacity: 0.5 },
                { tag: "feather", section: "effectsSection", name: "vignetteFeather", text: "+ 50", opacity: 0.5 },
                { tag: "grain size", section: "effectsSection", name: "grainSize", text: "+ 25", opacity: 0.5 },
                { tag: "roughness", section: "effectsSection", name: "grainRoughness", text: "+ 50", opacity: 0.5 },
                { tag: "noise colour", section: "detailSection", name: "noiseColor", text: "0", opacity: 0.5 },
                { tag: "scale", section: "transformSection", name: "zoom", text: "100 %", opacity: 1 },
                { tag: "amount", section: "detailSection", name: "sharpening", text: "0", opacity: 1 }
            ];
        }

        function test_newPhotograph(data) {
            const row = rowNamed(data.section, data.name);
            compare(named("sliderValue", row).text, data.text);
            compare(row.opacity, data.opacity);
            verify(!named("transformReset").enabled);
        }

        function test_rowNumbers_data() {
            return [
                { tag: "purple amount", section: "lensSection", name: "defringePurple", values: { defringePurple: 40 }, crop: {}, text: "40" },
                { tag: "distortion", section: "lensSection", name: "distortion", values: {}, crop: { distortion: -12 }, text: "\u2013 12" },
                { tag: "radius brightened", section: "detailSection", name: "sharpenRadius", values: { sharpening: 1, sharpenRadius: 1.5 }, crop: {}, text: "+ 1.5" },
                { tag: "calibration", section: "calibrationSection", name: "calGreenSat", values: { calGreenSat: -7 }, crop: {}, text: "\u2013 7" }
            ];
        }

        function test_rowNumbers(data) {
            app.editor.values = data.values;
            app.editor.crop = data.crop;
            const row = rowNamed(data.section, data.name);
            compare(named("sliderValue", row).text, data.text);
            tryCompare(row, "opacity", 1, Waits.limit);
        }

        function test_transformReset() {
            open("transformSection");
            const reset = named("transformReset");
            app.editor.crop = { caRed: 10, transformed: true };
            verify(reset.enabled);
            mouseClick(reset);
            compare(app.log, ["resetTransform()"]);
            compare(app.editor.steps, ["Reset Transform"]);
            verify(!reset.enabled);
            app.editor.crop = { caRed: 10, transformed: true };
            app.editor.hasPhoto = false;
            verify(!reset.enabled);
        }
    }
}
