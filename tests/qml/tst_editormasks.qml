import QtQuick
import QtTest
import BrevoTest
import Brevolinta
import "scalarranges.js" as ScalarRanges
import "laidout.js" as LaidOut

// The remove and masking sections of the editor's panel against a stand-in
// editor controller that keeps masks as the real one publishes them (a new
// list on every change), refuses past its limits and logs calls.
Item {
    id: root

    width: 420
    height: 1600

    QtObject {
        id: app

        property var log: []
        property QtObject photos: QtObject {
            property int selectedCount: 1
            property int currentIndex: 0
        }
        property QtObject editor: QtObject {
            property bool hasPhoto: true
            property string tool: "mask"
            property var values: ({})
            property var crop: ({})
            property bool edited: false
            property string busyText: ""
            property bool subjectAvailable: true
            property string peopleState: "idle"
            property var people: []
            property int healCount: 0
            property QtObject masking: QtObject {
                property var masks: []
                property int activeMask: -1
                property string overlayMode: "color"
                property bool autoHideTint: true
                property bool overlayVisible: true
                property bool tintHidden: false
                property bool showMask: true

                // Publishes a new list, as the controller does on every change.
                function publish(list) {
                    masks = list.map((m, i) => Object.assign({}, m, { index: i }));
                }

                function changed(index, change) {
                    publish(masks.map((m, i) => i === index ? Object.assign({}, m, change(m)) : m));
                }

                function addMask(kind) {
                    app.log.push("addMask(" + kind + ")");
                    if (masks.length >= 16)
                        return -1;
                    publish(masks.concat([test.mask(kind + " " + (masks.length + 1), kind)]));
                    activeMask = masks.length - 1;
                    return activeMask;
                }

                function addMaskPart(kind, op) {
                    app.log.push("addMaskPart(" + kind + "," + op + ")");
                    const mask = masks[activeMask];
                    if (!mask || mask.parts.length >= 12)
                        return;
                    changed(activeMask, m => ({ parts: m.parts.concat([{ name: kind, op: op }]), editKind: kind }));
                }

                function setMaskAdjust(index, name, value) {
                    app.log.push("setMaskAdjust");
                    changed(index, m => ({ adjust: Object.assign({}, m.adjust, { [name]: value }) }));
                }

                function setMaskTarget(index, name, value) {
                    app.log.push("setMaskTarget(" + name + ")");
                    changed(index, m => {
                        const t = Object.assign({}, m.target);
                        t[name] = name === "lumaLow" ? Math.min(value, t.lumaHigh) : value;
                        return { target: t };
                    });
                }

                function removeMask(index) {
                    app.log.push("removeMask(" + index + ")");
                    publish(masks.filter((m, i) => i !== index));
                    activeMask = index === activeMask ? -1 : index < activeMask ? activeMask - 1 : activeMask;
                }

                function addPeopleMask(persons, parts) {
                    app.log.push("addPeopleMask(" + JSON.stringify(persons) + "," + JSON.stringify(parts) + ")");
                }

                function peekMask(on) {
                }
            }

            function scalarRanges() {
                return ScalarRanges.table();
            }

            function commit(label) {
                app.log.push("commit(" + label + ")");
            }

            function removePeople(persons) {
                app.log.push("removePeople(" + JSON.stringify(persons) + ")");
            }

            function clearHeals() {
                app.log.push("clearHeals()");
            }

            function undoHeal() {
                app.log.push("undoHeal()");
            }

            function groupsEdited(groups) {
                return false;
            }

            // What the other sections of the panel read.
            signal settingsChanged
            signal previewChanged

            function curvePoints(channel) {
                return [[0, 0], [1, 1]];
            }

            function curveSamples(channel, n) {
                return [];
            }

            function lightSources() {
                return [];
            }
        }

        function reset() {
            log = [];
            editor.tool = "mask";
            editor.masking.masks = [];
            editor.masking.activeMask = -1;
            editor.busyText = "";
            editor.subjectAvailable = true;
            editor.peopleState = "idle";
            editor.people = [];
            editor.healCount = 0;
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

        name: "EditorMasks"
        when: windowShown

        function mask(name, kind) {
            return {
                name: name,
                kind: kind,
                editKind: kind,
                invert: false,
                amount: 1,
                adjust: {},
                parts: [],
                target: { lumaLow: 0.6, lumaHigh: 1, lumaSmooth: 0.2, soften: 0, edge: 0, colorRange: 0.3, sample: "#808080" }
            };
        }

        function masks(count, kind) {
            const list = [];
            for (let i = 0; i < count; ++i)
                list.push(Object.assign(mask("Mask " + (i + 1), kind ?? "brush"), { index: i }));
            return list;
        }

        function init() {
            failOnWarning(/TypeError/);
            app.reset();
            panel = createTemporaryObject(panelComponent, root);
            verify(panel);
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
        }

        function named(name, within) {
            return findChild(within ?? panel, name);
        }

        // Lets the columns and flows place what a change has shown.
        function settle() {
            tryVerify(() => LaidOut.whole(isPolishScheduled, panel), 20000, "laid out");
        }

        function drag(slider, dx) {
            settle();
            const track = named("sliderTrack", slider);
            const handle = named("sliderHandle", slider);
            const x = handle.x + handle.width / 2;
            mousePress(track, x, track.height / 2);
            mouseMove(track, x + dx / 2, track.height / 2);
            mouseMove(track, x + dx, track.height / 2);
            mouseRelease(track, x + dx, track.height / 2);
        }

        function choose(menuName, entry, within) {
            settle();
            const menu = named(menuName, within);
            verify(menu);
            menu.open();
            tryCompare(menu, "opened", true, Waits.limit);
            const item = menu.itemAt(entry);
            mouseClick(item);
            tryCompare(menu, "visible", false, Waits.limit);
            return item;
        }

        // Remove.

        function test_removeSize_data() {
            return [
                { tag: "largest", dx: 150, size: 0.2 },
                { tag: "smallest", dx: -60, size: 0.004 }
            ];
        }

        function test_removeSize(data) {
            app.editor.tool = "remove";
            const size = named("removeSize");
            drag(size, data.dx);
            compare(panel.brushSize, data.size);
            // The bracket keys write the size; the row follows.
            panel.brushSize = 0.07;
            compare(named("sliderValue", size).text, "35");
        }

        function test_removeRows_data() {
            return [
                { tag: "clone", mode: "clone", state: "ready", clone: true, people: false },
                { tag: "ai finding", mode: "ai", state: "finding", clone: false, people: true },
                { tag: "ai ready", mode: "ai", state: "ready", clone: false, people: true },
                { tag: "ai nobody", mode: "ai", state: "none", clone: false, people: false },
                { tag: "ai idle", mode: "ai", state: "idle", clone: false, people: false },
                { tag: "brush ready", mode: "brush", state: "ready", clone: false, people: false },
                { tag: "red eye", mode: "redeye", state: "ready", clone: false, people: false }
            ];
        }

        function test_removeRows(data) {
            app.editor.tool = "remove";
            app.editor.peopleState = data.state;
            settle();
            mouseClick(named("segment_" + ({ ai: "AI Remove", brush: "Brush", clone: "Clone", redeye: "Red eye" })[data.mode]));
            compare(panel.removeMode, data.mode);
            const sides = named("cloneSides");
            compare(sides.opacity, data.clone ? 1 : 0);
            compare(sides.enabled, data.clone);
            compare(named("removePeople").visible, data.people);
        }

        // The buttons under the ways stay where they were whatever the way,
        // busy or not, and every clone side lies inside the section.
        function test_removeButtonsStayPut() {
            app.editor.tool = "remove";
            app.editor.peopleState = "none";
            settle();
            const body = named("removeDone").parent;
            // Each change laid out before it is measured.
            const place = name => {
                verify(waitForItemPolished(body, Waits.limit));
                return named(name).mapToItem(panel, 0, 0).y;
            };
            mouseClick(named("segment_Brush"));
            const done = place("removeDone");
            const undo = place("undoHeal");
            for (const way of ["Clone", "Red eye", "AI Remove", "Brush"]) {
                mouseClick(named("segment_" + way));
                app.editor.busyText = way === "Red eye" ? "Removing…" : "";
                compare(place("removeDone"), done, way);
                compare(place("undoHeal"), undo, way);
            }
            mouseClick(named("segment_Clone"));
            verify(waitForItemPolished(named("cloneSides"), Waits.limit));
            const right = body.mapToItem(panel, body.width, 0).x;
            for (const side of ["left", "right", "up", "down"]) {
                const pill = named("cloneSide_" + side);
                verify(pill.mapToItem(panel, pill.width, 0).x <= right + 0.5, side);
            }
        }

        function test_removePeople() {
            app.editor.tool = "remove";
            app.editor.peopleState = "finding";
            const block = named("removePeople");
            verify(block.visible);
            verify(!named("removePerson_0"));
            app.editor.people = [{ index: 0, thumb: "" }, { index: 1, thumb: "" }, { index: 2, thumb: "" }];
            app.editor.peopleState = "ready";
            settle();
            const second = named("removePerson_1");
            verify(second && named("removePerson_2"));
            compare(second.edge, 36);
            compare(second.caption, "2");
            mouseClick(second);
            compare(app.log, ["removePeople([1])"]);
        }

        function test_restoreAll_data() {
            return [
                { tag: "none", heals: 0, text: "Restore all", enabled: false, log: [] },
                { tag: "three", heals: 3, text: "Restore all (3)", enabled: true, log: ["undoHeal()", "clearHeals()"] }
            ];
        }

        function test_restoreAll(data) {
            app.editor.tool = "remove";
            app.editor.healCount = data.heals;
            settle();
            const restore = named("clearHeals");
            compare(restore.text, data.text);
            compare(restore.enabled, data.enabled);
            compare(named("undoHeal").enabled, data.enabled);
            mouseClick(named("undoHeal"));
            mouseClick(restore);
            compare(app.log, data.log);
        }

        // Masking head.

        function test_subjectChips_data() {
            return [
                { tag: "ready", available: true, busy: "", enabled: true },
                { tag: "unavailable", available: false, busy: "", enabled: false },
                { tag: "busy", available: true, busy: "Removing…", enabled: false }
            ];
        }

        function test_subjectChips(data) {
            app.editor.subjectAvailable = data.available;
            app.editor.busyText = data.busy;
            compare(named("subjectChip").enabled, data.enabled);
            compare(named("backgroundChip").enabled, data.enabled);
            compare(named("cutOutChip").enabled, data.enabled);
            verify(named("brushChip").enabled && named("gradientChip").enabled && named("rangeChip").enabled);
            compare(named("maskBusy").visible, data.busy !== "");
        }

        function test_people() {
            app.editor.peopleState = "none";
            verify(named("peopleSection").visible);
            app.editor.people = [{ index: 0, thumb: "" }, { index: 1, thumb: "" }];
            app.editor.peopleState = "ready";
            settle();
            mouseClick(named("personAll"));
            mouseClick(named("person_1"));
            compare(app.log, ["addPeopleMask([],[\"person\"])", "addPeopleMask([1],[\"person\"])"]);
            app.editor.peopleState = "unavailable";
            verify(!named("peopleSection").visible);
        }

        function test_hintAndBanner() {
            const hint = named("maskHint");
            verify(hint.visible);
            settle();
            mouseClick(named("brushChip"));
            verify(!hint.visible);
            const banner = named("pickBanner");
            verify(!banner.visible);
            panel.pickOp = "subtract";
            panel.maskPicking = true;
            verify(banner.visible);
            settle();
            compare(named("pickBannerText").text, "Click the object to take away");
            mouseClick(named("pickCancel"));
            verify(!panel.maskPicking);
        }

        // Choosing "Color…" arms the pick only for a mask the controller made.
        function test_colorRangeArmsOnlyWhenMade_data() {
            return [
                { tag: "made", masks: 2, armed: true },
                { tag: "refused at 16", masks: 16, armed: false }
            ];
        }

        function test_colorRangeArmsOnlyWhenMade(data) {
            app.editor.masking.masks = masks(data.masks, "color");
            app.editor.masking.activeMask = 0;
            choose("rangeMenu", 1);
            compare(app.log, ["addMask(color)"]);
            compare(panel.maskPicking, data.armed);
            compare(named("pickBanner").visible, data.armed);
            if (data.armed)
                compare(panel.pickKind, "color");
        }

        function test_colorPartArmsOnlyWhenAdded_data() {
            return [
                { tag: "added", parts: 3, armed: true },
                { tag: "refused at 12", parts: 12, armed: false }
            ];
        }

        function test_colorPartArmsOnlyWhenAdded(data) {
            const list = masks(1, "color");
            for (let i = 0; i < data.parts; ++i)
                list[0].parts.push({ name: "Brush", op: "add" });
            app.editor.masking.masks = list;
            app.editor.masking.activeMask = 0;
            choose("maskAddMenu", 9, named("maskAdd"));
            compare(app.log, ["addMaskPart(color,add)"]);
            compare(panel.maskPicking, data.armed);
        }

        function test_brushPartSetsErase_data() {
            return [
                { tag: "add", menu: "maskAddMenu", op: "add", erase: false },
                { tag: "subtract", menu: "maskSubtractMenu", op: "subtract", erase: true }
            ];
        }

        function test_brushPartSetsErase(data) {
            app.editor.masking.masks = masks(1, "linear");
            app.editor.masking.activeMask = 0;
            panel.maskErase = !data.erase;
            settle();
            const chip = named(data.op === "add" ? "maskAdd" : "maskSubtract");
            mouseClick(chip);
            const menu = named(data.menu, chip);
            tryCompare(menu, "opened", true, Waits.limit);
            mouseClick(menu.itemAt(4));
            compare(app.log, ["addMaskPart(brush," + data.op + ")"]);
            compare(panel.maskErase, data.erase);
            // The new brush part is the one edited now.
            tryVerify(() => named("brushControls").visible, Waits.limit);
            compare(named("segment_Erase").current, data.erase);
        }

        // Cards.

        function test_localSliderSurvivesNewLists() {
            app.editor.masking.masks = masks(2, "linear");
            app.editor.masking.activeMask = 1;
            settle();
            const card = named("maskCard_1");
            const row = named("local_contrast", card);
            const track = named("sliderTrack", row);
            const handle = named("sliderHandle", row);
            const x = handle.x + handle.width / 2;
            mousePress(track, x, track.height / 2);
            for (let dx = 5; dx <= 30; dx += 5) {
                mouseMove(track, x + dx, track.height / 2);
                compare(named("maskCard_1"), card);
                compare(named("local_contrast", card), row);
                verify(track.pressed);
            }
            mouseRelease(track, x + 30, track.height / 2);
            verify(app.editor.masking.masks[1].adjust.contrast > 0);
            compare(app.log[app.log.length - 1], "commit(Adjust Mask)");
            verify(handle.x > x);
        }

        function test_deleteBeforeTheActiveMask() {
            app.editor.masking.masks = masks(3, "linear");
            app.editor.masking.activeMask = 2;
            settle();
            const second = named("maskCard_1");
            mouseClick(named("maskDeleteButton", second));
            compare(app.log, ["removeMask(1)"]);
            compare(named("maskCards").count, 2);
            const now = named("maskCard_1");
            compare(named("maskName", now).text, "Mask 3");
            verify(now.current);
            verify(named("maskContent", now));
            verify(!named("maskContent", named("maskCard_0")));
        }

        function test_fromSnapsBackOnRelease() {
            app.editor.masking.masks = [Object.assign(mask("Luminance Range 1", "luma"), { index: 0, target: { lumaLow: 0.2, lumaHigh: 0.5, lumaSmooth: 0.2 } })];
            app.editor.masking.activeMask = 0;
            const from = named("lumaFrom");
            const track = named("sliderTrack", from);
            drag(from, 150);
            compare(app.editor.masking.masks[0].target.lumaLow, 0.5);
            compare(app.log[app.log.length - 1], "commit(Luminance Range)");
            compare(track.value, 50);
            compare(named("sliderValue", from).text, "50");
        }

        function test_fewerAdjustmentsKeepValues() {
            app.editor.masking.masks = [Object.assign(mask("Brush 1", "brush"), { index: 0, adjust: { clarity: 20 } })];
            app.editor.masking.activeMask = 0;
            settle();
            verify(!named("local_clarity"));
            const more = named("moreMaskSliders");
            compare(more.text, "More adjustments");
            mouseClick(more);
            compare(named("local_clarity").value, 20);
            settle();
            compare(more.text, "Fewer adjustments");
            mouseClick(more);
            tryVerify(() => !named("local_clarity"), Waits.limit);
            verify(named("local_saturation"));
            compare(app.editor.masking.masks[0].adjust.clarity, 20);
            compare(app.log, []);
        }

        function test_namesArePlainText() {
            const list = masks(1, "brush");
            list[0].name = "<b>Bold</b> 2";
            list[0].parts = [{ name: "<i>Area</i>", op: "subtract" }];
            app.editor.masking.masks = list;
            app.editor.masking.activeMask = 0;
            const name = named("maskName");
            compare(name.text, "<b>Bold</b> 2");
            compare(name.textFormat, Text.PlainText);
            const base = named("maskBaseChip");
            compare(base.text, "<b>Bold</b>");
            compare(base.textFormat, Text.PlainText);
            const part = named("maskPartName");
            compare(part.text, "− <i>Area</i>");
            compare(part.textFormat, Text.PlainText);
        }
    }
}
