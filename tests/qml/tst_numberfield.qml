import QtQuick
import QtTest
import Brevolinta

Item {
    id: root

    width: 400
    height: 200

    // A host that stores what the field reports, unless told to ignore it.
    Component {
        id: hostComponent

        CNumberField {
            property real model: 0
            property bool takes: true
            property var reports: []

            x: 10
            y: 10
            value: model
            onEdited: v => {
                reports.push(v);
                if (takes)
                    model = v;
            }
        }
    }

    Rectangle {
        id: elsewhere

        x: 300
        width: 10
        height: 10
    }

    TestCase {
        name: "CNumberField"
        when: windowShown

        function host(props) {
            return createTemporaryObject(hostComponent, root, props);
        }

        function type(field, text, finish) {
            const input = findChild(field, "numberInput");
            input.forceActiveFocus();
            input.selectAll();
            if (text === "")
                keyClick(Qt.Key_Delete);
            else
                for (const ch of text)
                    keyClick(ch);
            if (finish === "focus")
                elsewhere.forceActiveFocus();
            else
                keyClick(Qt.Key_Return);
            return input;
        }

        function test_finish_data() {
            return [
                { tag: "comma decimal", props: { model: 4 }, typed: "12,5", reports: [12.5], shown: "12.5" },
                { tag: "grouping refused", props: { model: 4 }, typed: "1,000.5", reports: [], shown: "4.0" },
                { tag: "unit refused", props: { model: 4 }, typed: "12mm", reports: [], shown: "4.0" },
                { tag: "second comma stays", props: { model: 4 }, typed: "1,5,5", reports: [], shown: "4.0" },
                { tag: "empty reads as zero", props: { model: 4, minimum: 1 }, typed: "", reports: [1], shown: "1.0" },
                { tag: "blanks ignored", props: { model: 4 }, typed: " 7 ", reports: [7], shown: "7.0" },
                { tag: "exponent", props: { model: 4, decimals: 0 }, typed: "1e3", reports: [1000], shown: "1000" },
                { tag: "clamped down", props: { model: 4, maximum: 100 }, typed: "150", reports: [100], shown: "100.0" },
                { tag: "clamped up", props: { model: 4, minimum: 0 }, typed: "-5", reports: [0], shown: "0.0" },
                { tag: "clamped to the current value", props: { model: 0, minimum: 0 }, typed: "-5", reports: [], shown: "0.0" },
                { tag: "same value in another form", props: { model: 5 }, typed: "5", reports: [], shown: "5.0" },
                { tag: "reported unrounded", props: { model: 1 }, typed: "2.345", reports: [2.345], shown: "2.3" },
                { tag: "ignored by the host", props: { model: 3, takes: false }, typed: "9", reports: [9], shown: "3.0" },
                { tag: "finished by losing focus", props: { model: 3 }, typed: "8,25", finish: "focus", reports: [8.25], shown: "8.3" }
            ];
        }

        function test_finish(data) {
            const field = host(data.props);
            const input = type(field, data.typed, data.finish);
            compare(field.reports, data.reports);
            compare(input.text, data.shown);
            // The field follows the value again after the edit.
            field.model = 6;
            compare(input.text, field.decimals === 0 ? "6" : "6.0");
        }

        function test_shows_data() {
            return [
                { tag: "one decimal", model: 2.25, decimals: 1, text: "2.3" },
                { tag: "none", model: 2.5, decimals: 0, text: "3" },
                { tag: "negative half", model: -2.5, decimals: 0, text: "-3" },
                { tag: "no grouping", model: 12345.678, decimals: 2, text: "12345.68" }
            ];
        }

        function test_shows(data) {
            const field = host({ model: data.model, decimals: data.decimals });
            compare(findChild(field, "numberInput").text, data.text);
        }

        function test_layout_data() {
            return [
                { tag: "field alone", label: "", suffix: "", width: 64 },
                { tag: "caption and unit", label: "Gap", suffix: "mm", width: -1 }
            ];
        }

        function test_layout(data) {
            const field = host({ label: data.label, suffix: data.suffix });
            const input = findChild(field, "numberInput");
            const caption = findChild(field, "numberLabel");
            const unit = findChild(field, "numberSuffix");
            compare(input.width, 64);
            compare(input.height, 26);
            compare(input.horizontalAlignment, TextInput.AlignRight);
            if (data.width > 0) {
                compare(field.width, data.width);
                compare(input.x, 0);
                return;
            }
            compare(caption.height, 26);
            compare(unit.height, 26);
            compare(caption.color, Theme.textMuted);
            compare(unit.color, Theme.textFaint);
            compare(input.x, caption.width + 6);
            compare(unit.x, input.x + 64 + 6);
        }
    }
}
