import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 400
    height: 200

    Component {
        id: starsComponent

        RatingStars {
            property var reports: []

            x: 10
            y: 10
            onChosen: s => reports.push(s)
        }
    }

    Component {
        id: dotsComponent

        LabelDots {
            property var reports: []

            x: 10
            y: 100
            onChosen: l => reports.push(l)
        }
    }

    RatingStars {
        id: boundStars

        y: 150
        value: 2
        onColor: "#00ff00"
    }

    TestCase {
        name: "Marks"
        when: windowShown

        function star(stars, i) {
            return findChild(stars, "star_" + i);
        }

        function litStars(stars) {
            let lit = [];
            for (let i = 0; i < 5; ++i) {
                const icon = star(stars, i).children[0];
                if (icon.filled)
                    lit.push(i);
            }
            return lit;
        }

        function test_starClicks_data() {
            return [
                { tag: "current rating clears", value: 3, star: 2, chosen: 0 },
                { tag: "higher", value: 3, star: 4, chosen: 5 },
                { tag: "lower", value: 3, star: 0, chosen: 1 },
                { tag: "first from none", value: 0, star: 0, chosen: 1 },
                { tag: "out of range value", value: 9, star: 4, chosen: 5 }
            ];
        }

        function test_starClicks(data) {
            const stars = createTemporaryObject(starsComponent, root, { value: data.value });
            mouseClick(star(stars, data.star));
            compare(stars.reports, [data.chosen]);
            compare(stars.value, data.value);
        }

        function test_starLook() {
            const stars = createTemporaryObject(starsComponent, root, { value: 5 });
            stars.onColor = "#ff0000";
            stars.offColor = "#0000ff";
            compare(litStars(stars), [0, 1, 2, 3, 4]);
            mouseMove(star(stars, 1));
            tryCompare(stars, "hoverIndex", 1, Waits.limit);
            compare(stars.shown, 2);
            compare(litStars(stars), [0, 1]);
            compare(star(stars, 1).children[0].color, Qt.color("#ff0000"));
            compare(star(stars, 2).children[0].color, Qt.color("#0000ff"));
            compare(star(stars, 2).children[0].stroke, 1.3);
            mouseMove(star(stars, 3));
            tryCompare(stars, "hoverIndex", 3, Waits.limit);
            mouseMove(root, 390, 190);
            tryCompare(stars, "hoverIndex", -1, Waits.limit);
            compare(litStars(stars), [0, 1, 2, 3, 4]);
        }

        function test_starGaps_data() {
            return [
                { tag: "after the first", x: 16 },
                { tag: "after the fourth", x: 67 }
            ];
        }

        function test_starGaps(data) {
            const stars = createTemporaryObject(starsComponent, root, { value: 3, size: 16 });
            mouseMove(star(stars, 4));
            tryCompare(stars, "hoverIndex", 4, Waits.limit);
            mouseMove(stars, data.x, 8);
            tryCompare(stars, "hoverIndex", -1, Waits.limit);
            compare(stars.shown, 3);
            compare(litStars(stars), [0, 1, 2]);
            mouseClick(stars, data.x, 8);
            compare(stars.reports, []);
        }

        function test_colourBoundByHost() {
            compare(star(boundStars, 1).children[0].color, Qt.color("#00ff00"));
            compare(star(boundStars, 2).children[0].color, Theme.textFaint);
        }

        function test_readOnlyStars() {
            const stars = createTemporaryObject(starsComponent, root, { value: 2, interactive: false });
            mouseMove(star(stars, 4));
            mouseClick(star(stars, 4));
            compare(stars.shown, 2);
            compare(stars.reports, []);
        }

        function test_starValues_data() {
            return [{ tag: "above five", value: 7, lit: [0, 1, 2, 3, 4] }, { tag: "negative", value: -1, lit: [] }];
        }

        function test_starValues(data) {
            const stars = createTemporaryObject(starsComponent, root, { value: data.value });
            compare(litStars(stars), data.lit);
        }

        function test_starSizes_data() {
            return [{ tag: "tile", size: 10, width: 54 }, { tag: "menu", size: 16, width: 84 }];
        }

        function test_starSizes(data) {
            const stars = createTemporaryObject(starsComponent, root, { size: data.size });
            compare(stars.width, data.width);
            compare(stars.height, data.size);
            compare(star(stars, 0).children[0].size, data.size);
        }

        function test_dotClicks_data() {
            return [
                { tag: "current clears", value: "green", dot: "green", chosen: "" },
                { tag: "another", value: "green", dot: "red", chosen: "red" },
                { tag: "none set", value: "", dot: "purple", chosen: "purple" },
                { tag: "unknown value", value: "orange", dot: "blue", chosen: "blue" }
            ];
        }

        function test_dotClicks(data) {
            const dots = createTemporaryObject(dotsComponent, root, { value: data.value });
            mouseClick(findChild(dots, "dot_" + data.dot));
            compare(dots.reports, [data.chosen]);
            compare(dots.value, data.value);
        }

        function test_dotLook_data() {
            return [
                { tag: "green", value: "green", ringed: "green" },
                { tag: "none", value: "", ringed: "" },
                { tag: "unknown", value: "orange", ringed: "" }
            ];
        }

        function test_dotLook(data) {
            const dots = createTemporaryObject(dotsComponent, root, { value: data.value });
            compare(dots.width, 114);
            compare(dots.height, 18);
            for (const name of dots.names) {
                const cell = findChild(dots, "dot_" + name);
                const ring = findChild(cell, "ring");
                const dot = findChild(cell, "dot");
                const current = name === data.ringed;
                compare(ring.width, 18);
                compare(ring.border.width, current ? 1.5 : 0);
                compare(dot.width, current ? 11 : 12);
                compare(dot.color, Qt.color(Theme.labelColor(name)));
                compare(dot.opacity, current ? 1 : 0.7);
            }
        }

        function test_dotHover() {
            const dots = createTemporaryObject(dotsComponent, root, { size: 12 });
            compare(dots.width, 104);
            const cell = findChild(dots, "dot_yellow");
            mouseMove(cell);
            tryCompare(findChild(cell, "dot"), "opacity", 1, Waits.limit);
            tryVerify(() => cell.ToolTip.visible, Waits.limit);
            compare(cell.ToolTip.text, "Yellow");
            compare(cell.ToolTip.delay, 600);
            mouseMove(root, 390, 10);
            tryCompare(findChild(cell, "dot"), "opacity", 0.7, Waits.limit);
            tryVerify(() => !cell.ToolTip.visible, Waits.limit);
        }
    }
}
