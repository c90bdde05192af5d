import QtQuick
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 600
    height: 200

    Component {
        id: segmentedComponent

        CSegmented {}
    }

    SignalSpy {
        id: spy

        signalName: "chosen"
    }

    TestCase {
        name: "CSegmented"
        when: windowShown

        function lit(control) {
            const result = [];
            for (const option of control.options)
                result.push(findChild(control, "segment_" + option.label).current);
            return result;
        }

        function test_exactMatch_data() {
            const bools = [{ label: "Off", value: false }, { label: "On", value: true }];
            const texts = [{ label: "Dark", value: "dark" }, { label: "Light", value: "light" }, { label: "System", value: "system" }];
            const numbers = [{ label: "One", value: 1 }, { label: "Two", value: 2 }];
            return [
                { tag: "bool false", options: bools, value: false, lit: [true, false] },
                { tag: "bool true", options: bools, value: true, lit: [false, true] },
                { tag: "text false", options: bools, value: "false", lit: [false, false] },
                { tag: "text true", options: bools, value: "true", lit: [false, false] },
                { tag: "undefined", options: texts, value: undefined, lit: [false, false, false] },
                { tag: "missing", options: texts, value: "sepia", lit: [false, false, false] },
                { tag: "text", options: texts, value: "light", lit: [false, true, false] },
                { tag: "number", options: numbers, value: 2, lit: [false, true] },
                { tag: "number as text", options: numbers, value: "2", lit: [false, false] },
                { tag: "duplicates", options: [{ label: "A", value: 1 }, { label: "B", value: 1 }], value: 1, lit: [true, true] }
            ];
        }

        function test_exactMatch(data) {
            const control = createTemporaryObject(segmentedComponent, root, { options: data.options, value: data.value });
            compare(lit(control), data.lit);
        }

        function test_clickReportsAndLeavesValue() {
            const control = createTemporaryObject(segmentedComponent, root, {
                options: [{ label: "Dark", value: "dark" }, { label: "Light", value: "light" }],
                value: "dark"
            });
            spy.target = control;
            spy.clear();
            mouseClick(findChild(control, "segment_Light"));
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], "light");
            compare(control.value, "dark");
            compare(lit(control), [true, false]);
            mouseClick(findChild(control, "segment_Dark"));
            compare(spy.count, 2);
            compare(spy.signalArguments[1][0], "dark");
            control.value = "light";
            compare(lit(control), [false, true]);
            control.enabled = false;
            mouseClick(findChild(control, "segment_Dark"));
            compare(spy.count, 2);
        }

        function test_geometry() {
            const empty = createTemporaryObject(segmentedComponent, root, {});
            compare(empty.implicitWidth, 4);
            compare(empty.implicitHeight, 30);

            const control = createTemporaryObject(segmentedComponent, root, {
                options: [{ label: "Open book", value: true }, { label: "One page", value: false }],
                labelPadding: 18,
                fontSize: 11
            });
            const first = findChild(control, "segment_Open book");
            const second = findChild(control, "segment_One page");
            compare(first.implicitHeight, 26);
            compare(first.implicitWidth, first.contentItem.implicitWidth + 18);
            compare(first.contentItem.font.pixelSize, 11);
            compare(control.implicitWidth, first.implicitWidth + second.implicitWidth + 4);
            compare(control.radius, Theme.radius);
            compare(first.background.radius, Theme.radius - 2);

            control.width = control.implicitWidth + 100;
            compare(first.mapToItem(control, 0, 0).x, 52);
            compare(first.mapToItem(control, 0, 0).y, 2);
        }

        function test_colours() {
            const control = createTemporaryObject(segmentedComponent, root, {
                options: [{ label: "Paint", value: "paint" }, { label: "Erase", value: "erase" }],
                value: "paint",
                accent: Theme.edActive,
                textOnAccent: Theme.edTextBright,
                trackColor: Theme.edBar
            });
            const paint = findChild(control, "segment_Paint");
            const erase = findChild(control, "segment_Erase");
            compare(control.color, Theme.edBar);
            compare(control.border.color, Theme.line);
            tryCompare(paint.background, "color", Theme.edActive, Waits.limit);
            compare(paint.contentItem.color, Theme.edTextBright);
            compare(erase.contentItem.color, Theme.textMuted);
            mouseMove(erase, 5, 5);
            tryCompare(erase.contentItem, "color", Theme.text, Waits.limit);
            compare(paint.contentItem.textFormat, Text.PlainText);
        }
    }
}
