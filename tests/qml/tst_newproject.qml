import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 900
    height: 1000

    ControllerStandIn {
        id: app

        property string projectsDir: "/home/user/Projects"
        property var problems: ({})
        property var checked: []
        property var created: []
        property bool createResult: true

        function folderProblem(folder) {
            checked = checked.concat([folder]);
            return problems[folder] || "";
        }

        // The summary shows whatever the controller says; the arguments tell what it was asked.
        function describeSize(width, height, unit, dpi, spread) {
            if (!(width > 0) || !(height > 0) || dpi <= 0)
                return "";
            return [width, height, unit, dpi, spread].join(" ");
        }

        function newProject(...args) {
            created = created.concat([args]);
            return createResult;
        }

        print: PrintSizesStandIn {}
    }

    NewProjectDialog {
        id: dialog
    }

    SignalSpy {
        id: createdSpy

        target: dialog
        signalName: "created"
    }

    TestCase {
        name: "NewProject"
        when: windowShown

        readonly property string badSize: "Enter a width and height above zero and a resolution between 30 and 2400 dpi."

        function initTestCase() {
            app.print.addSaved("u-pano", "Panorama", 100, 300);
        }

        function init() {
            app.problems = {};
            app.checked = [];
            app.created = [];
            app.createResult = true;
            createdSpy.clear();
            openDialog();
        }

        function cleanup() {
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
            // So that the next opening is seen to select and focus the name itself.
            part("nameField").deselect();
            root.forceActiveFocus();
        }

        function openDialog() {
            dialog.open();
            tryCompare(dialog, "opened", true, Waits.limit);
            // The name is selected and focused once the event loop is back.
            const name = part("nameField");
            tryVerify(() => name.activeFocus && name.selectedText === "Untitled Album", Waits.limit);
        }

        function part(name) {
            const found = findChild(dialog.contentItem, name);
            verify(found, name);
            return found;
        }

        function text(name) {
            return part(name).text;
        }

        function sizeRow(id) {
            const list = part("sizeList");
            if (id === "custom") {
                // The footer comes after the last row; the list learns its
                // full height only while rows are made, so scroll until it stays.
                let end = NaN;
                while (end !== list.originY + list.contentHeight - list.height) {
                    end = list.originY + list.contentHeight - list.height;
                    list.contentY = end;
                }
            } else {
                const index = dialog.entries.findIndex(entry => entry.id === id);
                verify(index >= 0, id);
                list.positionViewAtIndex(index, ListView.Center);
            }
            return part("size_" + id);
        }

        function pick(id) {
            const row = sizeRow(id);
            mouseClick(row);
        }

        // The label of the picked segment, or null while the control is hidden.
        function segmentShown(name) {
            const control = part(name);
            if (!control.visible)
                return null;
            for (const option of control.options) {
                if (option.value === control.value)
                    return option.label;
            }
            return "";
        }

        function choose(comboName, value) {
            const combo = part(comboName);
            const index = combo.indexOfValue(value);
            verify(index >= 0, value);
            combo.currentIndex = index;
            combo.activated(index);
        }

        function type(fieldName, value) {
            const field = part(fieldName);
            field.forceActiveFocus();
            field.selectAll();
            keyClick(Qt.Key_Delete);
            for (const character of value)
                keyClick(character);
            compare(field.text, value);
        }

        function clickSegment(controlName, label) {
            mouseClick(findChild(part(controlName), "segment_" + label));
        }

        function submitted() {
            compare(app.created.length, 1);
            const args = app.created[0];
            return { name: args[0], folder: args[1], width: args[2], height: args[3], unit: args[4], dpi: args[5],
                     spread: args[6], gap: args[7], border: args[8], borderColor: args[9], filter: args[10],
                     background: args[11] };
        }

        function checkOpening() {
            compare(dialog.step, 1);
            verify(part("stepOne").visible);
            compare(text("nameField"), "Untitled Album");
            compare(part("nameField").selectedText, "Untitled Album");
            verify(part("nameField").activeFocus);
            compare(dialog.folder, app.projectsDir);
            compare(text("folderText"), app.projectsDir);
            compare(dialog.choice, "album-10x10");
            const list = part("sizeList");
            const row = findChild(list, "size_album-10x10");
            verify(row && row.picked);
            const middle = row.mapToItem(list, 0, row.height / 2).y;
            verify(Math.abs(middle - list.height / 2) <= 1, "row centre at " + middle + " of " + list.height);
            compare(segmentShown("orientationChoice"), null);
            compare(part("dpiChoice").displayText, "300 dpi — print (recommended)");
            verify(!part("dpiField").visible);
            compare(segmentShown("pagesChoice"), "Open book (2 pages)");
            compare(text("sizeSummary"), "10 10 in 300 true");
            verify(part("nextButton").enabled);
            verify(!part("customSize").visible);
        }

        function test_opening_data() {
            return [
                { tag: "first", setup: () => {} },
                { tag: "after earlier use", setup: () => {
                    pick("album-30x20");
                    pick("ig-landscape");
                    dialog.folder = "/elsewhere";
                    dialog.borderValue = 3;
                    dialog.gapCustom = true;
                    type("nameField", "Trip");
                    pick("custom");
                    mouseClick(part("nextButton"));
                    compare(dialog.step, 2);
                } }
            ];
        }

        function test_opening(data) {
            data.setup();
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
            openDialog();
            checkOpening();
            compare(dialog.borderValue, 0);
            compare(dialog.gapCustom, false);
            compare(dialog.filterValue, "all");
        }

        function test_sections() {
            const list = part("sizeList");
            const groups = [];
            for (const entry of dialog.entries) {
                if (groups.indexOf(entry.group) < 0)
                    groups.push(entry.group);
            }
            compare(groups, ["Photo prints (R sizes)", "Instagram (pixels)", "Album pages", "Paper (A series)", "My sizes"]);
            compare(dialog.entries.length, app.print.sizes.length + 4);
            // Each section shows its name in capitals.
            for (const group of groups) {
                const first = dialog.entries.find(entry => entry.group === group);
                list.positionViewAtIndex(dialog.entries.indexOf(first), ListView.Center);
                const header = findChild(list, "section_" + group);
                verify(header, group);
                compare(header.text, group.toUpperCase());
            }
            const custom = sizeRow("custom");
            compare(custom.text, "Custom");
            compare(custom.detail, "any width and height");
            verify(custom.mapToItem(list, 0, 0).y >= sizeRow("u-pano").mapToItem(list, 0, 0).y);
        }

        function test_rows_data() {
            return [
                { tag: "4R", id: "r4", name: "4R", detail: "4 × 6 in · 10.2 × 15.2 cm", w: 4, h: 6, u: "in", wide: false },
                { tag: "2R", id: "r2", name: "2R", detail: "2.5 × 3.5 in · 6.4 × 8.9 cm", w: 2.5, h: 3.5, u: "in", wide: false },
                { tag: "20R", id: "r20", name: "20R", detail: "20 × 24 in · 50.8 × 61 cm", w: 20, h: 24, u: "in", wide: false },
                { tag: "30x20", id: "album-30x20", name: "30 × 20 cm", detail: "landscape", w: 20, h: 30, u: "cm", wide: true },
                { tag: "10x10", id: "album-10x10", name: "10 × 10 in", detail: "square", w: 10, h: 10, u: "in", wide: false },
                { tag: "8x10", id: "album-8x10", name: "8 × 10 in", detail: "portrait", w: 8, h: 10, u: "in", wide: false },
                { tag: "A4", id: "a4", name: "A4", detail: "210 × 297 mm", w: 210, h: 297, u: "mm", wide: false },
                { tag: "post", id: "ig-landscape", name: "Post, landscape 1.91:1", detail: "1080 × 566 px", w: 1080, h: 566, u: "px", wide: true },
                { tag: "Panorama", id: "u-pano", name: "Panorama", detail: "100 × 300 mm", w: 100, h: 300, u: "mm", wide: false }
            ];
        }

        function test_rows(data) {
            const entry = dialog.entries.find(e => e.id === data.id);
            verify(entry, data.id);
            compare(entry.name, data.name);
            compare(entry.detail, data.detail);
            fuzzyCompare(entry.w, data.w, 1e-9);
            fuzzyCompare(entry.h, data.h, 1e-9);
            compare(entry.u, data.u);
            compare(entry.wide, data.wide);
            const row = sizeRow(data.id);
            compare(row.text, data.name);
            compare(row.detail, data.detail);
        }

        function test_sizeSavedWhileOpen() {
            const before = dialog.entries.length;
            app.print.addSaved("u-later", "Later", 70, 70);
            compare(dialog.entries.length, before + 1);
            compare(sizeRow("u-later").detail, "70 × 70 mm");
        }

        // Each step picks a size or turns it; after it the fields and controls read as given.
        function test_picking_data() {
            const print = { dpi: "300 dpi — print (recommended)", dpiText: "300", pages: "Open book (2 pages)" };
            return [
                { tag: "wide album size, then portrait", steps: [
                    { pick: "album-30x20", w: "30", h: "20", u: "cm", orient: "Landscape" },
                    { pick: "album-8x10", w: "8", h: "10", u: "in", orient: "Portrait" }] },
                { tag: "square after wide, then portrait", steps: [
                    { pick: "album-30x20", orient: "Landscape" },
                    { pick: "album-8x8", w: "8", h: "8", u: "in", orient: null },
                    { pick: "r4", w: "4", h: "6", orient: "Portrait" }] },
                { tag: "turned R size stays turned", steps: [
                    { pick: "r4", w: "4", h: "6", orient: "Portrait" },
                    { turn: "Landscape", w: "6", h: "4", orient: "Landscape" },
                    { pick: "r5", w: "7", h: "5", u: "in", orient: "Landscape" }] },
                { tag: "social size, then paper", steps: [
                    { pick: "ig-landscape", w: "1080", h: "566", u: "px", orient: "Landscape",
                      dpi: "Custom…  (Instagram sizes use 72)", dpiText: "72", pages: "One page" },
                    { pick: "a4", w: "210", h: "297", u: "mm", orient: "Portrait", dpi: print.dpi, dpiText: "300", pages: print.pages }] },
                { tag: "turning a social size writes 72 again", steps: [
                    { pick: "ig-portrait", w: "1080", h: "1350", dpiText: "72" },
                    { type: "150", dpiText: "150" },
                    { turn: "Landscape", w: "1350", h: "1080", dpiText: "72", pages: "One page" }] },
                { tag: "print sizes keep the chosen resolution", steps: [
                    { dpiPick: "240", dpi: "240 dpi — good", dpiText: "240" },
                    { pick: "r4", dpi: "240 dpi — good", dpiText: "240", pages: print.pages }] }
            ];
        }

        function test_picking(data) {
            for (const step of data.steps) {
                if (step.pick)
                    pick(step.pick);
                if (step.turn)
                    clickSegment("orientationChoice", step.turn);
                if (step.type)
                    type("dpiField", step.type);
                if (step.dpiPick)
                    choose("dpiChoice", step.dpiPick);
                const where = JSON.stringify(step);
                if (step.w !== undefined)
                    compare(text("widthField"), step.w, where);
                if (step.h !== undefined)
                    compare(text("heightField"), step.h, where);
                if (step.u !== undefined)
                    compare(dialog.unit, step.u, where);
                if (step.orient !== undefined)
                    compare(segmentShown("orientationChoice"), step.orient, where);
                if (step.dpi !== undefined)
                    compare(part("dpiChoice").displayText, step.dpi, where);
                if (step.dpiText !== undefined)
                    compare(text("dpiField"), step.dpiText, where);
                if (step.pages !== undefined)
                    compare(segmentShown("pagesChoice"), step.pages, where);
            }
        }

        function test_units_data() {
            return [
                { tag: "in to cm, px and back", from: "album-10x10", units: [["cm", "25.4", "25.4"], ["px", "3000", "3000"], ["in", "10", "10"]] },
                { tag: "px at 300 dpi to mm", from: "album-10x10", units: [["px", "3000", "3000"], ["mm", "254", "254"]] },
                { tag: "px at 72 dpi to in", from: "ig-landscape", units: [["in", "15", "7.861"]] }
            ];
        }

        function test_units(data) {
            pick(data.from);
            pick("custom");
            verify(part("customSize").visible);
            compare(segmentShown("orientationChoice"), null);
            for (const [unit, width, height] of data.units) {
                choose("unitChoice", unit);
                compare(dialog.unit, unit);
                compare(text("widthField"), width, unit);
                compare(text("heightField"), height, unit);
            }
        }

        function test_sameUnitChangesNothing() {
            pick("custom");
            type("widthField", "12,5");
            choose("unitChoice", "in");
            compare(text("widthField"), "12,5");
            compare(dialog.widthValue, 12.5);
        }

        function test_parseNumber_data() {
            return [
                { tag: "comma", text: "12,5", value: 12.5 },
                { tag: "point", text: "7.861", value: 7.861 },
                { tag: "spaces", text: " 3 ", value: 3 },
                { tag: "empty", text: "", value: 0 },
                { tag: "word", text: "wide", value: 0 },
                { tag: "two commas", text: "1,5,3", value: 0 }
            ];
        }

        function test_parseNumber(data) {
            compare(dialog.parseNumber(data.text), data.value);
        }

        function test_validity_data() {
            return [
                { tag: "width 0", name: "Trip", field: "widthField", value: "0", sentence: true, danger: true },
                { tag: "empty width", name: "Trip", field: "widthField", value: "", sentence: true, danger: true },
                { tag: "dpi 29", name: "Trip", field: "dpiField", value: "29", sentence: true, danger: true },
                { tag: "dpi 2401", name: "Trip", field: "dpiField", value: "2401", sentence: true, danger: true },
                { tag: "blank name", name: "   ", field: "", value: "", sentence: false, danger: false },
                { tag: "blank name and width 0", name: "", field: "widthField", value: "0", sentence: true, danger: false },
                { tag: "all good", name: "Trip", field: "dpiField", value: "30", sentence: false, danger: false, valid: true }
            ];
        }

        function test_validity(data) {
            pick("custom");
            choose("dpiChoice", "custom");
            if (data.field === "dpiField") {
                // The validator refuses out-of-range text as typed; the field may still hold it.
                part("dpiField").text = data.value;
            } else if (data.field !== "") {
                type(data.field, data.value);
            }
            if (data.name === "")
                part("nameField").clear();
            else
                type("nameField", data.name);
            compare(part("nextButton").enabled, !!data.valid);
            compare(part("createButton").enabled, !!data.valid);
            compare(text("sizeSummary") === badSize, data.sentence);
            compare(Qt.colorEqual(part("sizeSummary").color, Theme.danger), data.danger);
            if (!data.valid) {
                part("nameField").forceActiveFocus();
                keyClick(Qt.Key_Return);
                compare(dialog.step, 1);
                dialog.submit();
                compare(app.created.length, 0);
            }
        }

        function test_gap_data() {
            return [
                { tag: "each layout's own", choice: "Each layout's own", typed: "", gap: -1 },
                { tag: "same for all", choice: "Same for all", typed: "5", gap: 5 }
            ];
        }

        function test_gap(data) {
            mouseClick(part("nextButton"));
            compare(dialog.step, 2);
            clickSegment("gapChoice", data.choice);
            compare(part("gapField").visible, data.choice === "Same for all");
            if (data.typed !== "") {
                const input = findChild(part("gapField"), "numberInput");
                input.forceActiveFocus();
                input.selectAll();
                keyClick(Qt.Key_Delete);
                for (const character of data.typed)
                    keyClick(character);
                keyClick(Qt.Key_Return);
            }
            mouseClick(part("createButton"));
            compare(submitted().gap, data.gap);
        }

        function test_borderAndLook() {
            mouseClick(part("nextButton"));
            verify(!part("borderColorField").visible);
            const input = findChild(part("borderField"), "numberInput");
            input.forceActiveFocus();
            input.selectAll();
            for (const character of "2.5")
                keyClick(character);
            keyClick(Qt.Key_Return);
            compare(dialog.borderValue, 2.5);
            verify(part("borderColorField").visible);
            part("borderColorField").chosen("#000000");
            part("backgroundField").chosen("#1c1c1c");
            clickSegment("filterChoice", "Only 3:2 frames");
            mouseClick(part("createButton"));
            const args = submitted();
            compare([args.border, args.borderColor, args.background, args.filter], [2.5, "#000000", "#1c1c1c", "ratio-3-2"]);
        }

        function test_returnCreatesAtOnce_data() {
            return [
                { tag: "width", field: "widthField", typed: "12", expect: [12, 10, 300] },
                { tag: "height", field: "heightField", typed: "12,5", expect: [10, 12.5, 300] },
                { tag: "dpi", field: "dpiField", typed: "200", expect: [10, 10, 200] }
            ];
        }

        function test_returnCreatesAtOnce(data) {
            pick("custom");
            choose("dpiChoice", "custom");
            type(data.field, data.typed);
            keyClick(Qt.Key_Return);
            const args = submitted();
            compare([args.name, args.folder, args.spread, args.gap, args.border, args.borderColor, args.filter, args.background],
                    ["Untitled Album", app.projectsDir, true, -1, 0, "#ffffff", "all", "#ffffff"]);
            compare(args.unit, "in");
            compare([args.width, args.height, args.dpi], data.expect);
        }

        function test_nameReturnGoesToStepTwo() {
            keyClick(Qt.Key_Return);
            compare(dialog.step, 2);
            mouseClick(part("backButton"));
            compare(dialog.step, 1);
            compare(text("nameField"), "Untitled Album");
        }

        function test_creating_data() {
            return [
                { tag: "refused", result: false },
                { tag: "made", result: true }
            ];
        }

        function test_creating(data) {
            app.createResult = data.result;
            type("nameField", "Wedding");
            pick("r8");
            mouseClick(part("nextButton"));
            clickSegment("filterChoice", "No square frames");
            mouseClick(part("createButton"));
            const args = submitted();
            compare([args.name, args.width, args.height, args.unit, args.dpi, args.spread, args.filter],
                    ["Wedding", 8, 10, "in", 300, true, "no-square"]);
            compare(createdSpy.count, data.result ? 1 : 0);
            tryCompare(dialog, "visible", !data.result, Waits.limit);
            if (!data.result) {
                compare(dialog.step, 2);
                compare(dialog.filterValue, "no-square");
                compare(text("nameField"), "Wedding");
                compare(dialog.choice, "r8");
                compare(text("widthField"), "8");
            }
        }

        function test_escapeCloses() {
            mouseClick(part("nextButton"));
            keyClick(Qt.Key_Escape);
            tryCompare(dialog, "visible", false, Waits.limit);
            compare(createdSpy.count, 0);
        }

        function test_folderCheck() {
            app.problems = { "/locked": "Brevolinta cannot save a project in “/locked”." };
            app.checked = [];
            dialog.folder = "/locked";
            compare(app.checked, ["/locked"]);
            const issue = part("folderIssue");
            verify(issue.visible);
            compare(issue.text, "Brevolinta cannot save a project in “/locked”.");
            verify(Qt.colorEqual(issue.color, Theme.danger));
            verify(part("nextButton").enabled);
            dialog.folder = "/locked";
            compare(app.checked, ["/locked"]);
            dialog.folder = "";
            compare(dialog.folderIssue, "");
            verify(!issue.visible);
            compare(app.checked, ["/locked"]);
        }
    }
}
