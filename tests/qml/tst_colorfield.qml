import QtQuick
import QtTest
import Brevolinta

Item {
    id: root

    width: 400
    height: 200

    Component {
        id: hostComponent

        CColorField {
            property string model: "#ffffff"
            property var reports: []

            x: 10
            y: 10
            width: 320
            value: model
            onChosen: c => {
                reports.push(c);
                model = c;
            }
        }
    }

    TestCase {
        name: "CColorField"
        when: windowShown

        function host(props) {
            return createTemporaryObject(hostComponent, root, props || {});
        }

        function test_typed_data() {
            return [
                { tag: "blanks and upper case", model: "#ffffff", typed: " #ABCDEF ", reports: ["#abcdef"], shown: "#abcdef" },
                { tag: "three digits", model: "#ffffff", typed: "#abc", reports: [], shown: "#ffffff" },
                { tag: "no hash", model: "#ffffff", typed: "abcdef", reports: [], shown: "#ffffff" },
                { tag: "colour name", model: "#ffffff", typed: "red", reports: [], shown: "#ffffff" },
                { tag: "with alpha", model: "#ffffff", typed: "#ffabcdef", reports: [], shown: "#ffffff" },
                { tag: "same colour", model: "#ffffff", typed: "#FFFFFF", reports: [], shown: "#ffffff" },
                { tag: "same colour, upper-case value", model: "#C8A46C", typed: "#c8a46c", reports: [], shown: "#C8A46C" }
            ];
        }

        function test_typed(data) {
            const field = host({ model: data.model });
            const input = findChild(field, "colorInput");
            input.forceActiveFocus();
            input.selectAll();
            for (const ch of data.typed)
                keyClick(ch);
            keyClick(Qt.Key_Return);
            compare(field.reports, data.reports);
            compare(input.text, data.shown);
            field.model = "#000000";
            compare(input.text, "#000000");
        }

        function test_swatches() {
            const field = host();
            compare(field.swatches.length, 12);
            for (const colour of field.swatches) {
                const swatch = findChild(field, "swatch_" + colour);
                compare(swatch.width, 20);
                compare(swatch.radius, 4);
                compare(swatch.color, Qt.color(colour));
            }
            mouseClick(findChild(field, "swatch_#2a3d5a"));
            compare(field.reports, ["#2a3d5a"]);
            mouseClick(findChild(field, "swatch_#2a3d5a"));
            compare(field.reports, ["#2a3d5a", "#2a3d5a"]);
        }

        function test_currentSwatch_data() {
            return [
                { tag: "upper case", model: "#C8A46C", current: "#c8a46c" },
                { tag: "not offered", model: "#123456", current: "" }
            ];
        }

        function test_currentSwatch(data) {
            const field = host({ model: data.model });
            for (const colour of field.swatches) {
                const swatch = findChild(field, "swatch_" + colour);
                compare(swatch.border.width, colour === data.current ? 2 : 1);
                compare(swatch.border.color, colour === data.current ? Theme.accent : Theme.lineStrong);
            }
            compare(findChild(field, "colorSample").color, Qt.color(data.model));
        }

        function test_swatchesWrap() {
            const field = host({ width: 100 });
            const first = findChild(field, "swatch_#ffffff");
            const fifth = findChild(field, "swatch_#4a4a4a");
            compare(fifth.y, first.y + 25);
            compare(fifth.x, 0);
            const sample = findChild(field, "colorSample");
            compare(sample.mapToItem(field, 0, 0).y, 3 * 25 - 5 + 6);
        }
    }
}
