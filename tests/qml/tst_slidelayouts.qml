import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The slide layouts pop-up against the stand-in controllers, which record
// every read of the list and every layout applied.
Item {
    id: root

    width: 1200
    height: 800

    AppStandIn {
        id: app
    }

    SlideLayoutsPopup {
        id: popup
    }

    TestCase {
        name: "SlideLayouts"
        when: windowShown

        function layouts(n) {
            const list = [];
            for (let i = 0; i < n; ++i)
                list.push({
                    id: "layout-" + i,
                    name: "Layout " + i,
                    aspect: 0.8,
                    frames: [{ x: 0.1, y: 0.1, w: 0.8, h: 0.8, kind: "photo" }]
                });
            return list;
        }

        function reads() {
            return app.social.layoutReads;
        }

        function title() {
            return findChild(popup.contentItem, "slideLayoutsTitle").text;
        }

        function summary() {
            return findChild(popup.contentItem, "slideLayoutsSummary").text;
        }

        function chooseSpan(label) {
            mouseClick(findChild(popup.contentItem, "segment_" + label));
        }

        function typePhotos(text) {
            const input = findChild(findChild(popup.contentItem, "photosField"), "numberInput");
            input.forceActiveFocus();
            input.selectAll();
            for (const ch of text)
                keyClick(ch);
            keyClick(Qt.Key_Return);
        }

        function gridCell(i) {
            const grid = findChild(popup.contentItem, "slideLayoutGrid");
            let found = null;
            tryVerify(() => (found = findChild(grid, "layoutCell" + i)) !== null, Waits.limit);
            return found;
        }

        function init() {
            app.reset();
            app.social.current = { slides: 5, widthPx: 1080, heightPx: 1350 };
            app.social.layouts = layouts(12);
            app.social.photosOnSlides = 3;
        }

        function cleanup() {
            popup.close();
            tryCompare(popup, "visible", false, Waits.limit);
        }

        function test_openingStartsAfresh() {
            popup.openFor(1);
            chooseSpan("Across two");
            popup.photos = 2;
            popup.currentId = "layout-1";
            app.social.layoutReads = [];
            popup.openFor(4);
            tryCompare(popup, "opened", true, Waits.limit);
            compare(title(), "Slide 5");
            compare(popup.span, 1);
            compare(findChild(popup.contentItem, "spanChoice").value, 1);
            compare(findChild(findChild(popup.contentItem, "photosField"), "numberInput").text, "0");
            compare(popup.currentId, "");
            compare(reads(), ["4,1,0"]);
        }

        function test_closedWindowFollowsNothing() {
            const before = popup.slide;
            popup.follow(before + 1);
            compare(popup.slide, before);
            compare(reads(), []);
        }

        function test_followClampsToTheLastSlide() {
            popup.openFor(1);
            popup.follow(9);
            compare(popup.slide, 4);
            compare(title(), "Slide 5");
        }

        function test_acrossTwoFollowsTheChosenSlide_data() {
            return [
                { tag: "fourth", slide: 3, title: "Slide 4 and 5", span: 2 },
                { tag: "last", slide: 4, title: "Slide 5", span: 1 }
            ];
        }

        function test_acrossTwoFollowsTheChosenSlide(data) {
            popup.openFor(2);
            chooseSpan("Across two");
            compare(title(), "Slide 3 and 4");
            popup.currentId = "layout-0";
            app.social.layoutReads = [];
            popup.follow(data.slide);
            compare(title(), data.title);
            compare(popup.span, data.span);
            compare(popup.currentId, "");
            compare(reads(), [data.slide + "," + data.span + ",0"]);
        }

        function test_acrossTwoFromTheLastSlideListsNothing_data() {
            return [
                { tag: "last of five", slides: 5, slide: 4 },
                { tag: "only slide", slides: 1, slide: 0 }
            ];
        }

        function test_acrossTwoFromTheLastSlideListsNothing(data) {
            app.social.current = { slides: data.slides, widthPx: 1080, heightPx: 1350 };
            popup.openFor(data.slide);
            chooseSpan("Across two");
            compare(popup.items.length, 0);
            compare(summary(), "No layout holds this many photographs here. Change the number of photos.");
        }

        function test_photosField_data() {
            return [
                { tag: "rounded", typed: "3.6", photos: 4 },
                { tag: "capped", typed: "20", photos: 12 },
                { tag: "back to the slide", typed: "0", photos: 0 }
            ];
        }

        function test_photosField(data) {
            popup.openFor(0);
            popup.photos = 2;
            app.social.layoutReads = [];
            typePhotos(data.typed);
            compare(popup.photos, data.photos);
            compare(reads(), ["0,1," + data.photos]);
        }

        function test_summary_data() {
            return [
                { tag: "ranked", layouts: 12, onSlides: 3, photos: 0, text: "12 layouts for 3 photographs, the least cropped first." },
                { tag: "one photograph", layouts: 5, onSlides: 1, photos: 0, text: "5 layouts for 1 photograph, the least cropped first." },
                { tag: "asked for", layouts: 7, onSlides: 3, photos: 2, text: "7 layouts for 2 photographs, the least cropped first." },
                { tag: "empty slide", layouts: 9, onSlides: 0, photos: 0, text: "9 layouts for 1 photograph. Add photographs to the slide to rank them by crop." }
            ];
        }

        function test_summary(data) {
            app.social.layouts = layouts(data.layouts);
            app.social.photosOnSlides = data.onSlides;
            popup.openFor(0);
            popup.photos = data.photos;
            compare(summary(), data.text);
        }

        function test_cellSize_data() {
            return [
                { tag: "one slide", current: { slides: 5, widthPx: 1080, heightPx: 1350 }, span: 1, height: 212 },
                { tag: "across two", current: { slides: 5, widthPx: 1080, heightPx: 1350 }, span: 2, height: 127 },
                { tag: "no size", current: { slides: 5 }, span: 1, height: 212 }
            ];
        }

        function test_cellSize(data) {
            app.social.current = data.current;
            popup.openFor(0);
            popup.span = data.span;
            tryCompare(popup, "opened", true, Waits.limit);
            const grid = findChild(popup.contentItem, "slideLayoutGrid");
            compare(grid.cellWidth, 136);
            compare(grid.cellHeight, data.height);
            compare(gridCell(0).height, data.height);
        }

        function test_clickApplies_data() {
            return [
                { tag: "accepted", result: true, marked: "layout-2" },
                { tag: "refused", result: false, marked: "layout-1" }
            ];
        }

        function test_clickApplies(data) {
            popup.openFor(1);
            tryCompare(popup, "opened", true, Waits.limit);
            popup.currentId = "layout-1";
            app.social.applyResult = data.result;
            app.log = [];
            app.social.layoutReads = [];
            mouseClick(gridCell(2));
            compare(app.log, ["social.applySlideLayout(1,1,layout-2)"]);
            compare(reads(), []);
            compare(popup.currentId, data.marked);
        }

        function test_pressOutsideKeepsItOpen() {
            popup.openFor(0);
            tryCompare(popup, "opened", true, Waits.limit);
            mouseClick(root, 40, 400);
            verify(popup.visible);
            keyClick(Qt.Key_Escape);
            tryCompare(popup, "visible", false, Waits.limit);
        }
    }
}
