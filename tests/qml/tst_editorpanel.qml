import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "scalarranges.js" as ScalarRanges
import "laidout.js" as LaidOut

// The editor's right-hand panel against a stand-in editor controller that
// keeps values, stores an undo step only for a real change and logs calls.
Item {
    id: root

    width: 400
    height: 1500

    QtObject {
        id: app

        property var log: []
        property QtObject photos: QtObject {
            property int selectedCount: 1
            property int currentIndex: 1
        }
        property QtObject editor: QtObject {
            property bool hasPhoto: true
            property string tool: "none"
            property var values: ({})
            property var stored: ({})
            property var steps: []
            property var crop: ({})
            property QtObject masking: QtObject {
                property var masks: []
                property int activeMask: -1

                function addMask(kind) {
                    app.log.push("addMask(" + kind + ")");
                }
            }
            property var rawInfo: ({ isRaw: false })
            property bool edited: false
            property bool autoSync: false
            property var editedGroups: []
            property string nudgeAtSet: ""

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

            signal previewChanged

            function same(a, b) {
                const keys = Object.keys(a).concat(Object.keys(b));
                return keys.every(k => (a[k] ?? 0) === (b[k] ?? 0));
            }

            function setValue(name, value) {
                app.log.push("setValue(" + name + "," + value + ")");
                // What the slider keys had chosen when the first value came in.
                if (nudgeAtSet === "")
                    nudgeAtSet = test.panel.nudgeName || "none";
                if (values[name] === value)
                    return;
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

            function setCropAspect(aspect) {
                app.log.push("setCropAspect(" + aspect.toFixed(4) + ")");
            }

            function groupsEdited(groups) {
                return groups.some(g => editedGroups.indexOf(g) >= 0);
            }

            function resetGroups(groups, label) {
                app.log.push("resetGroups(" + groups.join("+") + "," + label + ")");
            }

            function pastePrevious() {
                app.log.push("pastePrevious()");
            }

            function resetAll() {
                app.log.push("resetAll()");
            }

            function lightSources() {
                return [];
            }
        }

        function reset() {
            log = [];
            photos.selectedCount = 1;
            photos.currentIndex = 1;
            editor.hasPhoto = true;
            editor.tool = "none";
            editor.values = {};
            editor.stored = {};
            editor.steps = [];
            editor.crop = {};
            editor.masking.masks = [];
            editor.masking.activeMask = -1;
            editor.edited = false;
            editor.autoSync = false;
            editor.editedGroups = [];
            editor.nudgeAtSet = "";
        }
    }

    Component {
        id: panelComponent

        EditorPanel {
            width: 320
            height: root.height
        }
    }

    Component {
        id: chipComponent

        Chip {
        }
    }

    Component {
        id: pillComponent

        Pill {
        }
    }

    Component {
        id: personComponent

        PersonButton {
        }
    }

    Component {
        id: tickComponent

        TickRow {
        }
    }

    Component {
        id: growingComponent

        Rectangle {
            width: 10
            height: 20
        }
    }

    TestCase {
        id: test

        property var panel: null

        name: "EditorPanel"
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

        function named(name, within) {
            return find(within ?? panel, i => i.objectName === name);
        }

        function row(sectionName, title) {
            return find(named(sectionName), i => i.editorRow !== undefined && i.label === title);
        }

        function settle(section) {
            section.open = true;
            tryVerify(() => !section.gliding, Waits.limit);
        }

        function dragRow(slider, dx) {
            const track = named("sliderTrack", slider);
            const handle = named("sliderHandle", slider);
            const x = handle.x + handle.width / 2;
            mousePress(track, x, track.height / 2);
            mouseMove(track, x + dx / 2, track.height / 2);
            mouseMove(track, x + dx, track.height / 2);
            mouseRelease(track, x + dx, track.height / 2);
        }

        function init() {
            failOnWarning(/TypeError/);
            app.reset();
            panel = createTemporaryObject(panelComponent, root);
            verify(panel);
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
        }

        function test_nudgeSelect_data() {
            return [
                { tag: "next with none", from: "", direction: 1, expected: "temperature" },
                { tag: "previous with none", from: "", direction: -1, expected: "saturation" },
                { tag: "wraps forward", from: "saturation", direction: 1, expected: "temperature" },
                { tag: "wraps back", from: "temperature", direction: -1, expected: "saturation" },
                { tag: "from outside the order", from: "vignette", direction: 1, expected: "temperature" }
            ];
        }

        function test_nudgeSelect(data) {
            panel.nudgeName = data.from;
            panel.nudgeSelect(data.direction);
            compare(panel.nudgeName, data.expected);
            app.editor.hasPhoto = false;
            panel.nudgeSelect(data.direction);
            compare(panel.nudgeName, data.expected);
        }

        function test_nudgeValue_data() {
            return [
                { tag: "big step", name: "exposure", start: 0.35, direction: 1, big: true, value: 0.6, steps: ["Exposure"] },
                { tag: "clamped", name: "exposure", start: 4.98, direction: 1, big: false, value: 5, steps: ["Exposure"] },
                { tag: "at the end", name: "exposure", start: 5, direction: 1, big: false, value: 5, steps: [] },
                { tag: "down", name: "contrast", start: 0, direction: -1, big: true, value: -5, steps: ["Contrast"] },
                { tag: "nothing chosen", name: "", start: 0, direction: 1, big: false, value: 1, steps: ["Temp"] }
            ];
        }

        function test_nudgeValue(data) {
            const name = data.name || "temperature";
            app.editor.values = { [name]: data.start };
            app.editor.stored = app.editor.values;
            panel.nudgeName = data.name;
            panel.nudgeValue(data.direction, data.big);
            compare(panel.nudgeName, name);
            compare(app.editor.values[name], data.value);
            compare(app.editor.steps, data.steps);
        }

        function test_nudgeValueWithoutPhotograph() {
            app.editor.hasPhoto = false;
            panel.nudgeValue(1, false);
            panel.swapCropOrientation();
            compare(app.log, []);
        }

        function test_nudgeFollowsTheLastDraggedRow() {
            const effects = named("effectsSection");
            settle(effects);
            dragRow(row("effectsSection", "Amount"), 20);
            compare(panel.nudgeName, "vignette");
            const dragged = app.editor.values.vignette;
            verify(dragged > 0);
            // Folded again, the row still answers the slider keys.
            effects.open = false;
            panel.nudgeValue(1, false);
            compare(app.editor.values.vignette, dragged + 1);
            panel.nudgeSelect(1);
            compare(panel.nudgeName, "temperature");
        }

        function test_swapCropOrientation_data() {
            return [
                { tag: "free", aspect: 0, expected: 0, log: [] },
                { tag: "landscape", aspect: 1.5, expected: 1 / 1.5, log: ["setCropAspect(0.6667)", "commit(Crop)"] }
            ];
        }

        function test_swapCropOrientation(data) {
            panel.cropAspect = data.aspect;
            panel.swapCropOrientation();
            compare(panel.cropAspect, data.expected);
            compare(app.log, data.log);
        }

        function test_nextCropGuide_data() {
            return [
                { tag: "first", from: "thirds", expected: "grid" },
                { tag: "last wraps", from: "none", expected: "thirds" },
                { tag: "unknown", from: "bogus", expected: "thirds" }
            ];
        }

        function test_nextCropGuide(data) {
            panel.cropGuide = data.from;
            panel.nextCropGuide();
            compare(panel.cropGuide, data.expected);
        }

        function test_toggleTat() {
            app.editor.tool = "mask";
            panel.picking = true;
            panel.maskPicking = true;
            panel.toggleTat("curve");
            compare(panel.tat, "curve");
            compare(app.editor.tool, "none");
            verify(!panel.picking && !panel.maskPicking);
            panel.toggleTat("hue");
            compare(panel.tat, "hue");
            panel.toggleTat("hue");
            compare(panel.tat, "");
            compare(app.editor.tool, "none");
        }

        function test_toolChangeEndsTatAndAngleTool() {
            panel.tat = "curve";
            app.editor.tool = "crop";
            compare(panel.tat, "");
            panel.angleTool = true;
            app.editor.tool = "none";
            verify(!panel.angleTool);
        }

        function test_brushInHand_data() {
            const brush = [{ editKind: "brush" }];
            return [
                { tag: "remove", tool: "remove", picking: false, masks: [], active: -1, expected: true },
                { tag: "remove while picking", tool: "remove", picking: true, masks: [], active: -1, expected: false },
                { tag: "brush mask", tool: "mask", picking: false, masks: brush, active: 0, expected: true },
                { tag: "no active mask", tool: "mask", picking: false, masks: brush, active: -1, expected: false },
                { tag: "active past the end", tool: "mask", picking: false, masks: brush, active: 1, expected: false },
                { tag: "gradient mask", tool: "mask", picking: false, masks: [{ editKind: "linear" }], active: 0, expected: false },
                { tag: "crop", tool: "crop", picking: false, masks: brush, active: 0, expected: false }
            ];
        }

        function test_brushInHand(data) {
            app.editor.masking.masks = data.masks;
            app.editor.masking.activeMask = data.active;
            app.editor.tool = data.tool;
            panel.maskPicking = data.picking;
            compare(panel.brushInHand, data.expected);
        }

        function test_goToPanel() {
            panel.height = 500;
            app.editor.tool = "crop";
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
            const flick = named("panelScroll");
            // Wherever the crop section's own scroll has got to by now.
            const resting = flick.contentY;
            panel.goToPanel(1);
            const basic = named("basicSection");
            verify(basic.open);
            verify(!named("cropSection").open);
            compare(panel.panelTitle, "Basic");
            compare(flick.contentY, resting);
            // The panel glides there; a slow machine catches it on the way.
            tryVerify(() => flick.contentY === Math.min(basic.y, flick.contentHeight - flick.height),
                      60000, "glided to Basic");

            // The crop section is hidden now: the first open section stands in.
            app.editor.tool = "none";
            panel.panelTitle = "Crop & Straighten";
            panel.goToPanel(1);
            compare(panel.panelTitle, "Tone Curve");
            verify(named("toneCurveSection").open && !basic.open);
            panel.goToPanel(-1);
            panel.goToPanel(-1);
            compare(panel.panelTitle, "Calibration");
        }

        function test_goToPanelHoldsThroughALateLayout() {
            panel.height = 500;
            app.editor.tool = "crop";
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
            const flick = named("panelScroll");
            const basic = named("basicSection");
            const crop = named("cropSection");
            // The moment the panel has got there, the column changes above
            // Basic; it lays that out only when it next draws.
            let moved = -1;
            const change = () => {
                if (moved >= 0)
                    return;
                moved = basic.y - crop.height;
                crop.visible = false;
            };
            flick.contentYChanged.connect(change);
            panel.goToPanel(1);
            tryVerify(() => moved >= 0, 60000, "got there");
            tryVerify(() => basic.y === moved && flick.contentY === Math.min(basic.y, flick.contentHeight - flick.height),
                      60000, "held at Basic");
            flick.contentYChanged.disconnect(change);
        }

        function test_resetMark() {
            const mark = named("panelReset", named("basicSection"));
            verify(!mark.visible);
            app.editor.editedGroups = ["tone"];
            app.editor.values = { exposure: 1 };
            verify(mark.visible);
            compare(mark.tip, "Reset Basic");
            mouseClick(mark);
            compare(app.log, ["resetGroups(whiteBalance+tone+presence+profile,Reset Basic)"]);
            verify(named("basicSection").open);
            // A tool section has no groups, so never a mark.
            app.editor.tool = "crop";
            verify(!named("panelReset", named("cropSection")).visible);
            app.editor.hasPhoto = false;
            verify(!mark.visible);
        }

        function test_altClickSolos() {
            panel.histogramOpen = false;
            named("effectsSection").open = true;
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
            const detail = named("detailSection");
            mouseClick(named("sectionBar", detail), 100, 10, Qt.LeftButton, Qt.AltModifier);
            const names = ["cropSection", "removeSection", "maskSection", "basicSection", "toneCurveSection", "colorMixerSection",
                "colorGradingSection", "lensSection", "transformSection", "effectsSection", "calibrationSection"];
            for (const name of names)
                verify(!named(name).open, name);
            verify(detail.open);
            verify(!panel.histogramOpen);
            mouseClick(named("sectionBar", detail), 100, 10, Qt.LeftButton, Qt.ControlModifier);
            verify(detail.open);
            mouseClick(named("sectionBar", detail), 100, 10);
            verify(!detail.open);
        }

        function test_heightGlidesOnlyOnFold() {
            const basic = named("basicSection");
            const body = named("sectionBody", basic);
            const full = body.height;
            basic.open = false;
            verify(body.height > 0);
            tryCompare(body, "height", 0, Waits.limit);
            basic.open = true;
            tryVerify(() => !basic.gliding, Waits.limit);
            compare(body.height, full);
            // Once the column has laid out, the body already has its new height.
            const column = body.children[0];
            const extra = createTemporaryObject(growingComponent, column);
            tryCompare(column, "implicitHeight", full - 8 + 4 + 20, Waits.limit);
            compare(body.height, full + 4 + 20);
            extra.height = 60;
            tryCompare(column, "implicitHeight", full - 8 + 4 + 60, Waits.limit);
            compare(body.height, full + 4 + 60);
        }

        function test_footer_data() {
            return [
                { tag: "first row", selected: 1, current: 0, text: "Previous", enabled: false, auto: false },
                { tag: "second row", selected: 1, current: 1, text: "Previous", enabled: true, auto: false },
                { tag: "two selected", selected: 2, current: 0, text: "Sync…", enabled: true, auto: true }
            ];
        }

        function test_footer(data) {
            app.photos.selectedCount = data.selected;
            app.photos.currentIndex = data.current;
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
            const previous = named("previousButton");
            const auto = named("autoSyncButton");
            compare(previous.text, data.text);
            compare(previous.enabled, data.enabled);
            compare(auto.visible, data.auto);
            // The two wide buttons share what Auto leaves of the row, and Reset ends at its edge.
            const reset = named("resetButton");
            const row = reset.parent;
            compare(previous.width, reset.width);
            verify(previous.width > 100);
            fuzzyCompare(reset.x + reset.width, row.width, 0.5);
            verify(previous.tip.endsWith(data.auto ? "(Ctrl+Alt+S)" : "(Ctrl+Alt+V)"));
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'syncRequested' }", test);
            spy.target = panel;
            mouseClick(previous);
            compare(spy.count, data.auto && data.enabled ? 1 : 0);
            compare(app.log, !data.auto && data.enabled ? ["pastePrevious()"] : []);
            if (data.auto) {
                verify(!auto.on);
                mouseClick(auto);
                verify(app.editor.autoSync && auto.on);
            }
        }

        function test_footerReset() {
            const reset = named("resetButton");
            verify(!reset.enabled);
            app.editor.edited = true;
            verify(reset.enabled);
            mouseClick(reset);
            compare(app.log, ["resetAll()"]);
            app.editor.hasPhoto = false;
            verify(!named("previousButton").enabled);
        }

        function test_rowDragStoresOneStep() {
            const exposure = row("basicSection", "Exposure");
            dragRow(exposure, 30);
            compare(app.editor.nudgeAtSet, "exposure");
            verify(app.editor.values.exposure > 0);
            // Drags snap to the row's step.
            compare(Math.round(app.editor.values.exposure / 0.05) * 0.05, app.editor.values.exposure);
            compare(app.log[app.log.length - 1], "commit(Exposure)");
            compare(app.editor.steps, ["Exposure"]);
            // A release without a move stores nothing.
            tryCompare(named("sliderHandle", exposure), "width", 9, Waits.limit);
            dragRow(exposure, 0);
            compare(app.editor.steps, ["Exposure"]);
        }

        function test_doubleClickResets_data() {
            return [
                { tag: "at default", start: 0, log: [] },
                { tag: "changed", start: 20, log: ["setValue(contrast,0)", "commit(Contrast)"] }
            ];
        }

        function test_doubleClickResets(data) {
            app.editor.values = { contrast: data.start };
            mouseDoubleClickSequence(named("sliderLabel", row("basicSection", "Contrast")));
            compare(app.log, data.log);
        }

        function test_dimming_data() {
            return [
                { tag: "needed value zero", grain: 0, nudge: "", opacity: 0.5 },
                { tag: "needed value set", grain: 10, nudge: "", opacity: 1 },
                { tag: "negative counts", grain: -10, nudge: "", opacity: 1 },
                { tag: "nudged", grain: 0, nudge: "grainSize", opacity: 1 }
            ];
        }

        function test_dimming(data) {
            app.editor.values = { grain: data.grain };
            panel.nudgeName = data.nudge;
            const size = row("effectsSection", "Size");
            tryCompare(size, "opacity", data.opacity, Waits.limit);
            compare(row("effectsSection", "Amount").opacity, 1);
            compare(named("sliderLabel", size).color, data.nudge !== "" ? Theme.edAccent : Theme.edText);
        }

        function test_rowNumbers() {
            app.editor.values = { exposure: -0.004 };
            compare(named("sliderValue", row("basicSection", "Exposure")).text, "\u2013 0.00");
            const scale = row("transformSection", "Scale");
            const number = named("sliderValue", scale);
            compare(number.text, "100 %");
            compare(number.color, Theme.edText);
            settle(named("transformSection"));
            app.editor.crop = { zoom: 112 };
            compare(number.text, "112 %");
            mouseDoubleClickSequence(named("sliderLabel", scale));
            compare(app.log, ["setTransform(zoom,100)", "commit(Transform)"]);
        }

        function test_heldHandleDoesNotJump() {
            const exposure = row("basicSection", "Exposure");
            const track = named("sliderTrack", exposure);
            const handle = named("sliderHandle", exposure);
            const x = handle.x + handle.width / 2;
            mousePress(track, x, track.height / 2);
            mouseMove(track, x + 20, track.height / 2);
            const held = handle.x;
            app.editor.values = { exposure: -4 };
            compare(handle.x, held);
            mouseRelease(track, x + 20, track.height / 2);
            app.editor.values = { exposure: -4 };
            tryVerify(() => handle.x < held, Waits.limit);
        }

        function test_toolStripLights_data() {
            return [
                { tag: "none", tool: "none", picking: false, lit: [true, false, false, false] },
                { tag: "picker armed", tool: "none", picking: true, lit: [false, false, false, false] },
                { tag: "crop", tool: "crop", picking: false, lit: [false, true, false, false] },
                { tag: "remove", tool: "remove", picking: false, lit: [false, false, true, false] },
                { tag: "mask", tool: "mask", picking: true, lit: [false, false, false, true] }
            ];
        }

        function test_toolStripLights(data) {
            app.editor.tool = data.tool;
            panel.picking = data.picking;
            const buttons = ["editTool", "cropToolButton", "removeToolButton", "maskToolButton"];
            compare(buttons.map(b => named(b).on), data.lit);
            compare(buttons.map(b => named("toolDot", named(b)).visible), data.lit);
        }

        function test_toolStripClicks_data() {
            return [
                { tag: "crop keeps the picker", button: "cropToolButton", tool: "none", tool2: "crop", picking: true },
                { tag: "crop again", button: "cropToolButton", tool: "crop", tool2: "none", picking: true },
                { tag: "remove disarms", button: "removeToolButton", tool: "crop", tool2: "remove", picking: false },
                { tag: "mask again", button: "maskToolButton", tool: "mask", tool2: "none", picking: false },
                { tag: "edit disarms", button: "editTool", tool: "remove", tool2: "none", picking: false }
            ];
        }

        function test_toolStripClicks(data) {
            app.editor.tool = data.tool;
            panel.picking = true;
            // A tool section just shown takes its place in the column first.
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
            mouseClick(named(data.button));
            compare(app.editor.tool, data.tool2);
            compare(panel.picking, data.picking);
        }

        function test_toolStripWithoutPhotograph() {
            app.editor.hasPhoto = false;
            const edit = named("editTool");
            compare(edit.opacity, 0.35);
            verify(edit.on);
            mouseClick(named("cropToolButton"));
            compare(app.editor.tool, "none");
        }

        function test_chipWidths_data() {
            return [
                { tag: "plain", icon: "", arrow: false, extra: 20 },
                { tag: "icon", icon: "check", arrow: false, extra: 40 },
                { tag: "arrow", icon: "", arrow: true, extra: 36 }
            ];
        }

        function test_chipWidths(data) {
            const chip = createTemporaryObject(chipComponent, root, { text: "Range", iconName: data.icon, menuArrow: data.arrow });
            const label = find(chip.contentItem, i => i.text === "Range");
            tryCompare(chip, "implicitWidth", label.implicitWidth + data.extra, Waits.limit);
            chip.width = chip.implicitWidth + 60;
            const content = label.parent;
            tryCompare(content, "x", (chip.width - 20 - content.width) / 2, Waits.limit);
        }

        function test_chipLooks_data() {
            return [
                { tag: "primary and on", on: true, primary: true, fill: Theme.edAccent, text: Theme.edOnAccent, border: 0, bold: true },
                { tag: "on", on: true, primary: false, fill: Theme.edAccentSoft, text: Theme.edAccent, border: 1, bold: false },
                { tag: "plain", on: false, primary: false, fill: Theme.edChip, text: Theme.edTextBright, border: 0, bold: false }
            ];
        }

        function test_chipLooks(data) {
            const chip = createTemporaryObject(chipComponent, root, { text: "Done", on: data.on, primary: data.primary, x: 300 });
            const label = find(chip.contentItem, i => i.text === "Done");
            compare(chip.background.color, data.fill);
            compare(chip.background.border.width, data.border);
            compare(label.color, data.text);
            compare(label.font.weight === Font.DemiBold, data.bold);
            chip.enabled = false;
            compare(chip.opacity, 0.4);
        }

        function test_pill() {
            const pill = createTemporaryObject(pillComponent, root, { text: "Level", x: 300 });
            compare(pill.implicitWidth, pill.contentItem.implicitWidth + 20);
            compare(pill.implicitHeight, 26);
            compare(pill.background.color, Theme.edChip);
            pill.on = true;
            compare(pill.background.border.width, 1);
            compare(pill.contentItem.color, Theme.edAccent);
        }

        function test_personButton_data() {
            return [
                { tag: "no caption", caption: "", edge: 44, height: 48 },
                { tag: "caption", caption: "2", edge: 36, height: 56 },
                { tag: "wide caption", caption: "Everyone in the photograph", edge: 32, height: 52 }
            ];
        }

        function test_personButton(data) {
            const person = createTemporaryObject(personComponent, root, { caption: data.caption, edge: data.edge });
            compare(person.implicitHeight, data.height);
            const caption = find(person.contentItem, i => i.text === data.caption && i.font !== undefined);
            const captionWidth = data.caption !== "" ? caption.implicitWidth : 0;
            compare(person.implicitWidth, Math.max(data.edge + 8, captionWidth + 4));
            const ring = named("personRing", person);
            compare(ring.x + ring.width / 2, person.width / 2);
            compare(ring.color, Theme.edChip);
            person.thumb = "file:///nowhere/face.png";
            compare(ring.color, Qt.rgba(0, 0, 0, 0));
        }

        function test_tickRow() {
            const tick = createTemporaryObject(tickComponent, root, { text: "Face skin" });
            compare(tick.implicitHeight, 24);
            const box = tick.contentItem.children[0].children[0];
            compare(box.color, Qt.rgba(0, 0, 0, 0));
            tick.on = true;
            compare(box.color, Theme.edAccent);
            verify(box.children[0].visible);
        }
    }
}
