import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 600
    height: 700

    Component {
        id: comboComponent

        CComboBox {}
    }

    Component {
        id: saComboComponent

        SaCombo {}
    }

    SignalSpy {
        id: activatedSpy

        signalName: "activated"
    }

    TestCase {
        name: "ComboBoxes"
        when: windowShown

        readonly property var flags: [
            { label: "All photographs", value: "" },
            { label: "Picks", value: "pick" },
            { label: "Rejects", value: "reject" }
        ]

        function both() {
            return [{ tag: "CComboBox", component: comboComponent }, { tag: "SaCombo", component: saComboComponent }];
        }

        function make(data, props) {
            const combo = createTemporaryObject(data.component, root, Object.assign({ x: 20, y: 20 }, props));
            activatedSpy.target = combo;
            activatedSpy.clear();
            return combo;
        }

        function test_selectedValue_data() {
            return both();
        }

        function test_selectedValue(data) {
            const combo = make(data, { model: flags, selectedValue: "reject" });
            compare(combo.currentIndex, 2);
            compare(combo.displayText, "Rejects");
            combo.selectedValue = "pick";
            compare(combo.currentIndex, 1);
            combo.selectedValue = "sepia";
            compare(combo.currentIndex, 0);
            combo.selectedValue = "";
            compare(combo.currentIndex, 0);
            combo.selectedValue = undefined;
            compare(combo.currentIndex, 0);
            compare(activatedSpy.count, 0);
        }

        function test_neverSet_data() {
            return both();
        }

        function test_neverSet(data) {
            const combo = make(data, { model: [{ label: "Free", value: "free" }, { label: "Square", value: "1:1" }] });
            compare(combo.currentIndex, 0);
            compare(combo.displayText, "Free");
            compare(activatedSpy.count, 0);
        }

        function test_duplicateValuesShowTheFirst_data() {
            return both();
        }

        function test_duplicateValuesShowTheFirst(data) {
            const combo = make(data, { model: [{ label: "A", value: 1 }, { label: "B", value: 2 }, { label: "C", value: 2 }], selectedValue: 2 });
            compare(combo.currentIndex, 1);
        }

        function test_listArrivesLater_data() {
            return both();
        }

        function test_listArrivesLater(data) {
            const combo = make(data, { model: [], selectedValue: "reject" });
            compare(combo.displayText, "");
            combo.model = flags;
            tryCompare(combo, "currentIndex", 2, Waits.limit);
            compare(combo.displayText, "Rejects");
            compare(activatedSpy.count, 0);
        }

        function test_listReplaced_data() {
            return both();
        }

        function test_listReplaced(data) {
            const combo = make(data, { model: flags, selectedValue: "pick" });
            compare(combo.currentIndex, 1);
            combo.model = [{ label: "Rejects", value: "reject" }, { label: "Unflagged", value: "unflagged" }, { label: "Picks", value: "pick" }];
            tryCompare(combo, "currentIndex", 2, Waits.limit);
            compare(combo.displayText, "Picks");
            combo.model = [{ label: "Rejects", value: "reject" }, { label: "Unflagged", value: "unflagged" }];
            tryCompare(combo, "displayText", "Rejects", Waits.limit);
            compare(combo.currentIndex, 0);
            compare(activatedSpy.count, 0);
        }

        function test_valueChangedBeforeList_data() {
            return both();
        }

        function test_valueChangedBeforeList(data) {
            const combo = make(data, { model: flags, selectedValue: "" });
            combo.selectedValue = "b";
            combo.model = [{ label: "A", value: "a" }, { label: "B", value: "b" }];
            tryCompare(combo, "displayText", "B", Waits.limit);
            compare(combo.currentIndex, 1);
        }

        function test_userChoiceIsReported_data() {
            return both();
        }

        function test_userChoiceIsReported(data) {
            const combo = make(data, { model: [], selectedValue: "reject" });
            combo.model = flags;
            // Let the sync that the list change scheduled run first.
            tryCompare(combo, "currentIndex", 2, Waits.limit);
            combo.selectedValue = "";
            combo.forceActiveFocus();
            keyClick(Qt.Key_Down);
            compare(activatedSpy.count, 1);
            compare(activatedSpy.signalArguments[0][0], 1);
            compare(combo.currentValue, "pick");
            // Not written back: the choice stays shown, selectedValue untouched.
            compare(combo.selectedValue, "");
            compare(combo.displayText, "Picks");

            combo.popup.open();
            tryCompare(combo.popup, "opened", true, Waits.limit);
            const list = findChild(combo.popup.contentItem, "comboList") || combo.popup.contentItem;
            tryVerify(() => list.itemAtIndex(1) !== null, Waits.limit);
            mouseClick(list.itemAtIndex(1));
            tryCompare(combo.popup, "visible", false, Waits.limit);
            compare(activatedSpy.count, 2);
            compare(activatedSpy.signalArguments[1][0], 1);
        }

        function test_htmlIsPlainText_data() {
            return both();
        }

        function test_htmlIsPlainText(data) {
            const html = "<b>Bold</b> &amp; <i>tags</i>";
            const combo = make(data, { model: [{ label: html, value: 1 }], selectedValue: 1 });
            const text = findChild(combo, "comboText");
            compare(text.textFormat, Text.PlainText);
            compare(text.text, html);
            combo.popup.open();
            tryCompare(combo.popup, "opened", true, Waits.limit);
            const entry = combo.popup.contentItem.itemAtIndex(0);
            compare(entry.contentItem.textFormat, Text.PlainText);
            compare(entry.contentItem.text, html);
            combo.popup.close();
        }

        // Every entry of the open list draws its label, whatever form the
        // list comes in and however short the entries are.
        function test_entriesShowTheirLabels_data() {
            const shapes = [
                { shape: "written in place", model: () => flags },
                { shape: "one extra entry first", model: () => [{ label: "Custom", value: "" }].concat(flags.slice(1)) },
                { shape: "mapped from a controller's list", model: () => [{ name: "Classic" }, { name: "Modern" }, { name: "Journal" }].map(s => ({ label: s.name, value: s.name })) },
                { shape: "a label longer than the list", model: () => [{ label: "Sort by the time each photograph was taken, newest first", value: 1 }, { label: "B", value: 2 }, { label: "C", value: 3 }] }
            ];
            const rows = [];
            for (const control of both())
                for (const s of shapes)
                    rows.push({ tag: control.tag + ", " + s.shape, component: control.component, model: s.model });
            return rows;
        }

        function test_entriesShowTheirLabels(data) {
            const model = data.model();
            const combo = make(data, { model: model });
            combo.popup.open();
            tryCompare(combo.popup, "opened", true, Waits.limit);
            const list = combo.popup.contentItem;
            tryCompare(list, "count", 3, Waits.limit);
            for (let i = 0; i < list.count; ++i) {
                tryVerify(() => list.itemAtIndex(i) !== null, Waits.limit);
                const label = list.itemAtIndex(i).contentItem;
                compare(label.text, combo.textAt(i));
                verify(label.text !== "");
                compare(label.lineCount, 1, label.text);
                verify(label.contentWidth > 0, label.text);
                verify(label.height >= label.contentHeight, label.text);
            }
            combo.popup.close();
        }

        function test_geometry_data() {
            return [
                { tag: "CComboBox", component: comboComponent, w: 150, h: 30, font: 13, left: 10, right: 26, entry: 28, gap: 4, pad: 4, cap: 320, minWidth: 0 },
                { tag: "SaCombo", component: saComboComponent, w: 120, h: 22, font: 11, left: 8, right: 22, entry: 24, gap: 2, pad: 3, cap: 300, minWidth: 170 }
            ];
        }

        function test_geometry(data) {
            const many = [];
            for (let i = 0; i < 30; ++i)
                many.push({ label: "Entry " + i, value: i });
            const combo = make(data, { model: many, selectedValue: 0 });
            compare(combo.implicitWidth, data.w);
            compare(combo.implicitHeight, data.h);
            compare(combo.font.pixelSize, data.font);
            compare(combo.leftPadding, data.left);
            compare(combo.rightPadding, data.right);
            combo.popup.open();
            tryCompare(combo.popup, "opened", true, Waits.limit);
            const list = combo.popup.contentItem;
            compare(combo.popup.y, combo.height + data.gap);
            compare(combo.popup.width, Math.max(combo.width, data.minWidth));
            compare(combo.popup.padding, data.pad);
            compare(combo.popup.height, data.cap);
            compare(list.itemAtIndex(0).height, data.entry);
            compare(list.itemAtIndex(0).width, combo.popup.width - 2 * data.pad);
            combo.popup.close();
            tryCompare(combo.popup, "visible", false, Waits.limit);
            // The list holds its entries only while it is open.
            compare(list.model, null);
        }

        // A narrow box lists whole names, as wide as the window allows.
        function test_popupFitsItsLongestEntry_data() {
            return both();
        }

        function test_popupFitsItsLongestEntry(data) {
            const combo = make(data, { model: [{ label: "All cameras", value: "" }, { label: "Canon EOS DIGITAL REBEL XTi", value: "c" }], width: 100 });
            combo.popup.open();
            tryCompare(combo.popup, "opened", true, Waits.limit);
            const list = combo.popup.contentItem;
            tryVerify(() => list.itemAtIndex(1) !== null, Waits.limit);
            verify(!list.itemAtIndex(1).contentItem.truncated);
            combo.popup.close();
            tryCompare(combo.popup, "visible", false, Waits.limit);
            combo.model = [{ label: "Canon ".repeat(80), value: "c" }];
            combo.popup.open();
            tryCompare(combo.popup, "opened", true, Waits.limit);
            compare(combo.popup.width, combo.Window.width - 16);
            const left = combo.mapToItem(null, combo.popup.x, 0).x;
            verify(left >= 0 && left + combo.popup.width <= combo.Window.width, "inside the window");
            combo.popup.close();
        }

        function test_saComboOpensWide() {
            const combo = make({ component: saComboComponent }, { model: flags, implicitWidth: 112 });
            combo.popup.open();
            tryCompare(combo.popup, "opened", true, Waits.limit);
            compare(combo.popup.width, 170);
            compare(combo.popup.contentItem.itemAtIndex(0).width, 164);
            compare(combo.popup.height, 3 * 24 + 6);
            combo.popup.close();
        }

        function test_comboBoxColours() {
            const combo = make({ component: comboComponent }, { model: flags });
            tryCompare(combo.background, "color", Theme.raised, Waits.limit);
            compare(combo.background.border.color, Theme.line);
            mouseMove(combo, 10, 10);
            tryCompare(combo.background, "color", Theme.hover, Waits.limit);
            combo.forceActiveFocus();
            tryCompare(combo.background.border, "color", Theme.accent, Waits.limit);
        }
    }
}
