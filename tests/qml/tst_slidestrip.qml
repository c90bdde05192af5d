import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The slide strip against the stand-in controllers, which record the slide
// commands it sends.
Item {
    id: root

    width: 1200
    height: 400

    AppStandIn {
        id: app
    }

    SlideStrip {
        id: strip

        width: root.width
        height: 128
    }

    SignalSpy {
        id: chosenSpy

        target: strip
        signalName: "slideChosen"
    }

    TestCase {
        name: "SlideStrip"
        when: windowShown

        function carousel(slides, widthPx, heightPx) {
            app.social.current = {
                slides: slides,
                widthPx: widthPx,
                heightPx: heightPx
            };
        }

        function cell(i) {
            const list = findChild(strip, "slideStrip");
            list.positionViewAtIndex(i, ListView.Contain);
            let found = null;
            tryVerify(() => (found = findChild(list, "slideCell" + i)) !== null, Waits.limit);
            return found;
        }

        function menuOf(i) {
            return findChild(cell(i), "slideMenu");
        }

        function init() {
            app.reset();
            strip.height = 128;
            strip.slide = 0;
            carousel(5, 1080, 1350);
            chosenSpy.clear();
        }

        function cleanup() {
            for (let i = 0; i < strip.count; ++i) {
                const c = findChild(strip, "slideCell" + i);
                const menu = c ? findChild(c, "slideMenu") : null;
                if (menu && menu.visible)
                    menu.close();
            }
        }

        function test_cellGeometry_data() {
            return [
                { tag: "portrait at 128", slides: 5, w: 1080, h: 1350, stripH: 128, thumbH: 92, thumbW: 73.6, picture: 348, asked: 696 },
                { tag: "portrait at 100", slides: 5, w: 1080, h: 1350, stripH: 100, thumbH: 70, thumbW: 56, picture: 260, asked: 520 },
                { tag: "ten portrait", slides: 10, w: 1080, h: 1350, stripH: 128, thumbH: 92, thumbW: 73.6, picture: 696, asked: 1392 },
                { tag: "twenty wide, capped", slides: 20, w: 1080, h: 566, stripH: 128, thumbH: 92, thumbW: 92 * 1080 / 566, picture: 3430.95, asked: 4096 }
            ];
        }

        function test_cellGeometry(data) {
            carousel(data.slides, data.w, data.h);
            strip.height = data.stripH;
            const last = data.slides - 1;
            const frame = findChild(cell(last), "slideFrame");
            const picture = findChild(cell(last), "slidePicture");
            fuzzyCompare(frame.height, data.thumbH, 1e-6);
            fuzzyCompare(frame.width, data.thumbW, 1e-6);
            fuzzyCompare(cell(last).width, data.thumbW + 4, 1e-6);
            fuzzyCompare(picture.width, data.picture, 0.005);
            compare(picture.sourceSize.width, data.asked);
            // The last cell shows the last slice of the canvas.
            fuzzyCompare(picture.x, -last * picture.width / data.slides, 1e-6);
            fuzzyCompare(findChild(cell(0), "slidePicture").x, 0, 1e-9);
        }

        function test_sourceIsTheCanvasThumbnail() {
            compare(strip.source, "");
            app.album.spreads = [{ thumb: "image://spread/0/7" }];
            compare(strip.source, "image://spread/0/7");
            compare(String(findChild(cell(2), "slidePicture").source), "image://spread/0/7");
            app.album.spreads = [];
            compare(strip.source, "");
        }

        function test_shapeOfCells_data() {
            return [
                { tag: "no document", current: {}, count: 0 },
                { tag: "no slide size", current: { slides: 3 }, count: 3 }
            ];
        }

        function test_shapeOfCells(data) {
            app.social.current = data.current;
            compare(strip.count, data.count);
            compare(findChild(strip, "slideStrip").count, data.count);
            compare(strip.cellH, strip.cellW);
        }

        function test_clickChoosesBeforeTheMenuOpens_data() {
            return [
                { tag: "left", button: Qt.LeftButton, menu: false },
                { tag: "right", button: Qt.RightButton, menu: true }
            ];
        }

        function test_clickChoosesBeforeTheMenuOpens(data) {
            const menu = menuOf(3);
            let openAtSignal = null;
            const seen = () => openAtSignal = menu.visible;
            strip.slideChosen.connect(seen);
            mouseClick(cell(3), 10, 20, data.button);
            strip.slideChosen.disconnect(seen);
            compare(strip.slide, 3);
            compare(chosenSpy.count, 1);
            compare(chosenSpy.signalArguments[0][0], 3);
            compare(openAtSignal, false);
            compare(menu.visible, data.menu);
            if (data.menu) {
                compare(menu.x, 10);
                compare(menu.y, 20);
            }
        }

        function test_menuActsOnTheCellClicked() {
            strip.slide = 0;
            mouseClick(cell(3), 10, 20, Qt.RightButton);
            const menu = menuOf(3);
            tryCompare(menu, "opened", true, Waits.limit);
            findChild(menu, "moveLater").triggered();
            compare(app.log, ["social.moveSlide(3,1)"]);
            compare(strip.slide, 4);
        }

        function test_enabling_data() {
            return [
                { tag: "one slide", slides: 1, slide: 0, add: true, earlier: false, later: false, remove: false },
                { tag: "twenty slides", slides: 20, slide: 10, add: false, earlier: true, later: true, remove: true },
                { tag: "first", slides: 5, slide: 0, add: true, earlier: false, later: true, remove: true },
                { tag: "last", slides: 5, slide: 4, add: true, earlier: true, later: false, remove: true }
            ];
        }

        function test_enabling(data) {
            carousel(data.slides, 1080, 1350);
            strip.slide = data.slide;
            const menu = menuOf(data.slide);
            compare(findChild(strip, "addSlideButton").enabled, data.add);
            compare(findChild(menu, "addSlideAfter").enabled, data.add);
            compare(findChild(strip, "earlierButton").enabled, data.earlier);
            compare(findChild(menu, "moveEarlier").enabled, data.earlier);
            compare(findChild(strip, "laterButton").enabled, data.later);
            compare(findChild(menu, "moveLater").enabled, data.later);
            compare(findChild(strip, "deleteSlideButton").enabled, data.remove);
            compare(findChild(menu, "deleteSlide").enabled, data.remove);
        }

        function test_moveKeepsTheSlideChosen_data() {
            return [
                { tag: "earlier", button: "earlierButton", call: "social.moveSlide(2,-1)", slide: 1 },
                { tag: "later", button: "laterButton", call: "social.moveSlide(2,1)", slide: 3 }
            ];
        }

        function test_moveKeepsTheSlideChosen(data) {
            strip.slide = 2;
            mouseClick(findChild(strip, data.button));
            compare(app.log, [data.call]);
            compare(strip.slide, data.slide);
        }

        function test_deletingTheChosenLastSlide() {
            strip.slide = 4;
            mouseClick(findChild(strip, "deleteSlideButton"));
            compare(app.log, ["social.deleteSlide(4)"]);
            compare(strip.slide, 4);
            carousel(4, 1080, 1350);
            compare(strip.slide, 3);
        }

        function test_addedSlidesKeepTheChoice() {
            strip.slide = 2;
            mouseClick(findChild(strip, "addSlideButton"));
            compare(app.log, ["social.insertSlide(2)"]);
            carousel(6, 1080, 1350);
            compare(strip.slide, 2);
        }
    }
}
