import QtQuick
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 200
    height: 200

    Rectangle {
        id: sheet

        anchors.fill: parent
        color: "#ffffff"
    }

    Component {
        id: iconComponent

        Icon {
            color: "#000000"
        }
    }

    Component {
        id: themedIconComponent

        Icon {
            name: "plus"
            size: 24
            stroke: 3
        }
    }

    TestCase {
        name: "Icon"
        when: windowShown

        function cleanup() {
            Theme.dark = true;
        }

        // The picture is loaded when the look changes; wait for it before reading pixels.
        function painted(icon) {
            if (icon.pathData !== "")
                tryCompare(findChild(icon, "iconImage"), "status", Image.Ready, Waits.limit);
        }

        // How much ink a row of the icon holds, in px: black on white.
        function inkAcrossRow(icon, y) {
            const picture = grabImage(root);
            const origin = icon.mapToItem(root, 0, 0);
            let ink = 0;
            for (let x = 0; x < icon.width; ++x)
                ink += 1 - picture.red(origin.x + x, origin.y + y) / 255;
            return ink;
        }

        function inkAt(icon, x, y) {
            const origin = icon.mapToItem(root, 0, 0);
            return 1 - grabImage(root).red(origin.x + x, origin.y + y) / 255;
        }

        function test_table() {
            const names = ["home", "library", "folder", "album", "sliders", "collage", "carousel", "template", "history", "settings",
                           "sun", "moon", "plus", "import", "check", "search", "trash", "copy", "sidebar", "warning",
                           "close", "reveal", "shield", "photo", "info", "star", "flag", "rotateRight", "rotateLeft", "undo",
                           "redo", "tag", "bin", "left", "right", "sortAsc", "sortDesc", "link", "cropTool", "healTool",
                           "maskTool", "dropper", "sparkle", "person", "beforeAfter", "more", "panelBottom", "panelRight", "cursor", "hand"];
            const icon = createTemporaryObject(iconComponent, root, { size: 24 });
            painted(icon);
            compare(Object.keys(icon.paths), names);
            for (const name of names) {
                verify(/^M[MLHVCAZ0-9. -]+$/.test(icon.paths[name]), name);
                icon.name = name;
                painted(icon);
                let ink = 0;
                for (let y = 0; y < 24; ++y)
                    ink += inkAcrossRow(icon, y);
                verify(ink > 2, name + " draws lines");
            }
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
            const icon = createTemporaryObject(iconComponent, root, { name: data.tag });
            painted(icon);
            compare(icon.pathData, data.path);
        }

        // A vertical line of "plus" runs through the middle at every size.
        function test_lineWidthInPixels_data() {
            return [
                { tag: "12 px", size: 12, stroke: 1.6, units: 3.2 },
                { tag: "24 px", size: 24, stroke: 1.6, units: 1.6 },
                { tag: "48 px", size: 48, stroke: 1.6, units: 0.8 },
                { tag: "menu tick", size: 13, stroke: 2, units: 2 * 24 / 13 }
            ];
        }

        function test_lineWidthInPixels(data) {
            const icon = createTemporaryObject(iconComponent, root, { name: "plus", size: data.size, stroke: data.stroke, x: 20, y: 20 });
            painted(icon);
            compare(icon.implicitWidth, data.size);
            compare(icon.implicitHeight, data.size);
            fuzzyCompare(icon.strokeUnits, data.units, 1e-9);
            // A row a quarter of the way down crosses only the vertical line.
            fuzzyCompare(inkAcrossRow(icon, Math.floor(data.size * 0.3)), data.stroke, 0.3);
        }

        function test_defaultSize() {
            const icon = createTemporaryObject(iconComponent, root, { name: "home" });
            painted(icon);
            compare(icon.size, 18);
            compare(icon.stroke, 1.6);
            compare(icon.implicitWidth, 18);
        }

        function test_centredWhenStretched() {
            const icon = createTemporaryObject(iconComponent, root, { name: "plus", size: 24, width: 60, height: 40, x: 10, y: 10 });
            painted(icon);
            const picture = findChild(icon, "iconImage");
            compare(picture.x, 18);
            compare(picture.y, 8);
            compare(picture.width, 24);
            // The horizontal line of "plus" runs from x 5 to 19 of the 24 px picture.
            // It is 1.6 px thick, centred between rows 19 and 20.
            verify(inkAt(icon, 18 + 3, 19) + inkAt(icon, 18 + 3, 20) < 0.05);
            fuzzyCompare(inkAt(icon, 18 + 6, 19) + inkAt(icon, 18 + 6, 20), 1.6, 0.1);
        }

        function test_unknownNameDrawsNothing_data() {
            return [{ tag: "empty", name: "" }, { tag: "unknown", name: "nope" }, { tag: "object member", name: "toString" }];
        }

        function test_unknownNameDrawsNothing(data) {
            const icon = createTemporaryObject(iconComponent, root, { name: data.name, size: 20, x: 30, y: 30 });
            painted(icon);
            compare(icon.pathData, "");
            compare(icon.implicitWidth, 20);
            compare(icon.implicitHeight, 20);
            let ink = 0;
            for (let y = 0; y < 20; ++y)
                ink += inkAcrossRow(icon, y);
            compare(ink, 0);
        }

        function test_filledStar() {
            const icon = createTemporaryObject(iconComponent, root, { name: "star", size: 48, x: 10, y: 10 });
            painted(icon);
            verify(inkAt(icon, 24, 26) < 0.1);
            icon.filled = true;
            painted(icon);
            verify(inkAt(icon, 24, 26) > 0.9);
        }

        function test_dotsAreRound() {
            const icon = createTemporaryObject(iconComponent, root, { name: "more", size: 48, stroke: 4, x: 10, y: 10 });
            painted(icon);
            // The middle dot: a disc about 4 px across at (24, 24).
            verify(inkAt(icon, 24, 24) > 0.8);
            verify(inkAt(icon, 24, 21) < 0.5);
            verify(inkAt(icon, 27, 24) < 0.5);
        }

        function test_colourFollowsTheme() {
            const icon = createTemporaryObject(themedIconComponent, root, {});
            painted(icon);
            const origin = icon.mapToItem(root, 0, 0);
            compare(icon.color, Theme.text);
            fuzzyCompare(grabImage(root).red(origin.x + 12, origin.y + 8), 0xe9, 2);
            Theme.dark = false;
            painted(icon);
            compare(icon.color, Qt.color("#1b1c1e"));
            fuzzyCompare(grabImage(root).red(origin.x + 12, origin.y + 8), 0x1b, 2);
        }
    }
}
