import QtQuick
import QtQuick.Shapes
import QtTest
import Brevolinta

TestCase {
    id: testCase

    name: "Icon"

    Component {
        id: iconComponent

        Icon {}
    }

    function pathOf(icon) {
        const shape = findChild(icon, "iconShape");
        return shape.data[0];
    }

    function cleanup() {
        Theme.dark = true;
    }

    function test_table() {
        const names = ["home", "library", "folder", "album", "sliders", "collage", "carousel", "template", "history", "settings",
                       "sun", "moon", "plus", "import", "check", "search", "trash", "copy", "sidebar", "warning",
                       "close", "reveal", "shield", "photo", "info", "star", "flag", "rotateRight", "rotateLeft", "undo",
                       "redo", "tag", "bin", "left", "right", "sortAsc", "sortDesc", "link", "cropTool", "healTool",
                       "maskTool", "dropper", "sparkle", "person", "beforeAfter", "more", "panelBottom", "panelRight", "cursor", "hand"];
        const icon = createTemporaryObject(iconComponent, testCase);
        compare(Object.keys(icon.paths), names);
        for (const name of names)
            verify(/^[MLHVCAZ0-9. -]+$/.test(icon.paths[name]) && icon.paths[name].startsWith("M"), name);
    }

    function test_givenPaths_data() {
        return [
            { tag: "home", path: "M4 11 L12 4 L20 11 M6 10 V20 H18 V10" },
            { tag: "check", path: "M5 12 L10 17 L19 7" },
            { tag: "warning", path: "M12 4 L21 20 H3 Z M12 10 V14 M12 17 V17.4" },
            { tag: "more", path: "M5 12 H5.01 M12 12 H12.01 M19 12 H19.01" },
            { tag: "star", path: "M12 3.5 L14.6 9 L20.5 9.7 L16.2 13.8 L17.3 19.7 L12 16.8 L6.7 19.7 L7.8 13.8 L3.5 9.7 L9.4 9 Z" },
            { tag: "settings", path: "M12 3 L19.8 7.5 V16.5 L12 21 L4.2 16.5 V7.5 Z M12 9 A3 3 0 1 0 12 15 A3 3 0 1 0 12 9" }
        ];
    }

    function test_givenPaths(data) {
        const icon = createTemporaryObject(iconComponent, testCase, { name: data.tag });
        compare(pathOf(icon).pathElements[0].path, data.path);
    }

    function test_sizing_data() {
        return [
            { tag: "default", props: {}, size: 18, units: 1.6 * 24 / 18 },
            { tag: "12 px", props: { size: 12 }, size: 12, units: 3.2 },
            { tag: "24 px", props: { size: 24 }, size: 24, units: 1.6 },
            { tag: "menu tick", props: { size: 13, stroke: 2 }, size: 13, units: 2 * 24 / 13 }
        ];
    }

    function test_sizing(data) {
        const props = Object.assign({ name: "home" }, data.props);
        const icon = createTemporaryObject(iconComponent, testCase, props);
        compare(icon.implicitWidth, data.size);
        compare(icon.implicitHeight, data.size);
        const shape = findChild(icon, "iconShape");
        fuzzyCompare(shape.scale, data.size / 24, 1e-9);
        fuzzyCompare(pathOf(icon).strokeWidth, data.units, 1e-6);
        // Centred in the item: the 24-unit grid scales about the item's middle.
        compare(shape.x + shape.width / 2, icon.width / 2);
    }

    function test_unknownName_data() {
        return [{ tag: "empty", name: "" }, { tag: "unknown", name: "nope" }, { tag: "object member", name: "toString" }];
    }

    function test_unknownName(data) {
        const icon = createTemporaryObject(iconComponent, testCase, { name: data.name, size: 20 });
        compare(pathOf(icon).pathElements[0].path, "");
        compare(icon.implicitWidth, 20);
        compare(icon.implicitHeight, 20);
    }

    function test_fillAndColour() {
        const icon = createTemporaryObject(iconComponent, testCase, { name: "star" });
        const path = pathOf(icon);
        compare(path.strokeColor, Theme.text);
        compare(path.fillColor, Qt.rgba(0, 0, 0, 0));
        compare(path.capStyle, ShapePath.RoundCap);
        compare(path.joinStyle, ShapePath.RoundJoin);
        compare(path.fillRule, ShapePath.OddEvenFill);
        icon.filled = true;
        compare(path.fillColor, Theme.text);
        Theme.dark = false;
        compare(path.strokeColor, Qt.color("#1b1c1e"));
        compare(path.fillColor, Qt.color("#1b1c1e"));
        icon.color = "#ff0000";
        compare(path.fillColor, Qt.color("#ff0000"));
        icon.name = "check";
        compare(path.pathElements[0].path, "M5 12 L10 17 L19 7");
    }
}
