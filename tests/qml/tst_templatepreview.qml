import QtQuick
import QtTest
import Brevolinta

// The layout preview: the sheet fitted to the item, each layer's box, the
// sample photographs, the text rules and the fold.
Item {
    id: root

    width: 400
    height: 300

    Component {
        id: previewComponent

        TemplatePreview {
            width: 300
            height: 100
        }
    }

    TestCase {
        name: "TemplatePreview"
        when: windowShown

        function init() {
            failOnWarning(/TypeError/);
        }

        function make(properties) {
            const preview = createTemporaryObject(previewComponent, root, properties);
            verify(preview);
            return preview;
        }

        function layerBox(preview, i) {
            const box = findChild(preview, "layer" + i);
            verify(box, "layer " + i);
            return box;
        }

        function photo(x, y, w, h) {
            return { x: x, y: y, w: w, h: h, rotation: 0, round: false, kind: "photo" };
        }

        function test_sheetFitsAndCentres_data() {
            return [
                { tag: "aspect 2", aspect: 2, x: 50, y: 0, w: 200, h: 100 },
                { tag: "aspect 1", aspect: 1, x: 100, y: 0, w: 100, h: 100 },
                { tag: "aspect 4", aspect: 4, x: 0, y: 12.5, w: 300, h: 75 }
            ];
        }

        function test_sheetFitsAndCentres(data) {
            const sheet = findChild(make({ aspect: data.aspect }), "sheet");
            compare(Qt.rect(sheet.x, sheet.y, sheet.width, sheet.height), Qt.rect(data.x, data.y, data.w, data.h));
        }

        function test_boxesSitInsideTheirPlace_data() {
            return [
                { tag: "frame", frame: photo(0.1, 0.2, 0.5, 0.5), rect: Qt.rect(20.6, 20.6, 98.8, 48.8) },
                { tag: "no width", frame: photo(0.5, 0, 0, 0.5), rect: Qt.rect(100.6, 0.6, 1, 48.8) }
            ];
        }

        function test_boxesSitInsideTheirPlace(data) {
            const box = layerBox(make({ aspect: 2, frames: [data.frame] }), 0);
            fuzzyCompare(box.x, data.rect.x, 1e-9);
            fuzzyCompare(box.y, data.rect.y, 1e-9);
            fuzzyCompare(box.width, data.rect.width, 1e-9);
            fuzzyCompare(box.height, data.rect.height, 1e-9);
        }

        function test_smallPhotoBoxStaysGrey() {
            // 0.016 × 200 − 1.2 = 2 px wide.
            const box = layerBox(make({ aspect: 2, frames: [photo(0, 0, 0.016, 0.5)] }), 0);
            fuzzyCompare(box.width, 2, 1e-9);
            compare(String(box.color), "#8c9299");
            const sample = findChild(box, "samplePhoto");
            verify(!sample.visible);
            compare(String(findChild(sample, "samplePicture").source), "");
        }

        function test_roundBoxIsACapsule() {
            const frame = photo(0, 0, 0.206, 0.212);
            frame.round = true;
            const box = layerBox(make({ aspect: 2, frames: [frame] }), 0);
            fuzzyCompare(box.width, 40, 1e-9);
            fuzzyCompare(box.height, 20, 1e-9);
            fuzzyCompare(box.radius, 10, 1e-9);
            fuzzyCompare(findChild(box, "samplePhoto").radius, 10, 1e-9);
        }

        function test_textRuleHeight_data() {
            return [
                { tag: "box 20", box: 20, line: 3 },
                { tag: "box 5", box: 5, line: 1.5 },
                { tag: "box 2", box: 2, line: 1 }
            ];
        }

        function test_textRuleHeight(data) {
            const frame = { x: 0, y: 0, w: 0.5, h: (data.box + 1.2) / 100, rotation: 0, round: false, kind: "text" };
            const box = layerBox(make({ aspect: 2, frames: [frame] }), 0);
            fuzzyCompare(box.height, data.box, 1e-9);
            compare(String(box.color), "#00000000");
            const line = findChild(box, "textLine");
            verify(line.visible);
            fuzzyCompare(line.height, data.line, 1e-9);
            fuzzyCompare(line.width, box.width * 0.7, 1e-9);
            verify(!findChild(box, "samplePhoto").visible);
        }

        function test_fold_data() {
            return [
                { tag: "spread", spread: true },
                { tag: "single page", spread: false }
            ];
        }

        function test_fold(data) {
            const preview = createTemporaryObject(previewComponent, root, { width: 201, height: 100, aspect: 2.02, spread: data.spread });
            const sheet = findChild(preview, "sheet");
            compare(sheet.width, 201);
            const fold = findChild(preview, "fold");
            compare(fold.visible, data.spread);
            compare(fold.x, 101);
            compare(fold.height, sheet.height);
        }

        function test_backgroundColoursSheetAndRings_data() {
            return [
                { tag: "dark", background: "#222222", colour: "#222222" },
                { tag: "none", background: "", colour: "#ffffff" }
            ];
        }

        function test_backgroundColoursSheetAndRings(data) {
            const frame = photo(0.1, 0.1, 0.3, 0.6);
            frame.round = true;
            const preview = make({ aspect: 2, background: data.background, frames: [frame] });
            compare(String(findChild(preview, "sheet").color), data.colour);
            const ring = findChild(findChild(layerBox(preview, 0), "samplePhoto"), "sampleCornerRing");
            verify(ring.visible);
            compare(String(ring.border.color), data.colour);
        }

        function test_shapeShowsItsOwnColour_data() {
            return [
                { tag: "red", fill: "#ff0000", colour: "#ff0000" },
                { tag: "none given", fill: "", colour: "#c9c2b4" }
            ];
        }

        function test_shapeShowsItsOwnColour(data) {
            const shape = { x: 0, y: 0, w: 1, h: 1, rotation: 0, round: false, kind: "shape", fill: data.fill };
            compare(String(layerBox(make({ frames: [shape] }), 0).color), data.colour);
        }

        function sources(preview, count) {
            const list = [];
            for (let i = 0; i < count; ++i)
                list.push(String(findChild(layerBox(preview, i), "samplePicture").source));
            return list;
        }

        function test_keyPicksTheSamePhotographsSlotBySlot() {
            const frames = [photo(0, 0, 0.5, 1), photo(0.5, 0, 0.25, 1), photo(0.75, 0, 0.25, 0.5)];
            const first = sources(make({ key: "layout-7", frames: frames }), 3);
            compare(sources(make({ key: "layout-7", frames: frames }), 3), first);
            for (let i = 0; i < 3; ++i)
                verify(first[i] !== "");
            // Another key, other photographs.
            verify(sources(make({ key: "layout-8", frames: frames }), 3).join() !== first.join());
        }

        function test_unknownKindIsInvisibleButKeepsItsSlot() {
            const odd = { x: 0, y: 0, w: 0.5, h: 1, rotation: 0, round: false, kind: "sticker" };
            const picture = photo(0.5, 0, 0.5, 1);
            const alone = make({ key: "k", frames: [photo(0, 0, 0.5, 1), picture] });
            const after = make({ key: "k", frames: [odd, picture] });
            const box = layerBox(after, 0);
            compare(String(box.color), "#00000000");
            verify(!findChild(box, "samplePhoto").visible);
            verify(!findChild(box, "textLine").visible);
            compare(sources(after, 2)[1], sources(alone, 2)[1]);
        }
    }
}
