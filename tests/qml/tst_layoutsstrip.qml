import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

// The strip of layouts above the album canvas, in the designer page on the
// stand-in controllers.
Item {
    id: root

    width: 900
    height: 800

    AppStandIn {
        id: app
    }

    // The template window sizes itself by the window it lies over.
    Component {
        id: windowComponent

        ApplicationWindow {
            property alias page: windowPage
            property string pageMode: "album"

            width: 900
            height: 800
            visible: true

            AlbumPage {
                id: windowPage

                anchors.fill: parent
                mode: pageMode
                active: true
                panelOpen: false
            }
        }
    }

    TestCase {
        id: test

        property var page: null
        property var strip: null
        property var list: null

        name: "LayoutsStrip"
        when: windowShown

        function init() {
            app.reset();
        }

        function entries(ids, spread, aspect) {
            return ids.map(id => ({
                        id: id,
                        frames: [{ x: 0.05, y: 0.1, w: 0.4, h: 0.8, rotation: 0, kind: "photo", round: false }],
                        aspect: aspect || 2,
                        background: "",
                        spread: spread !== false
                    }));
        }

        function ids(list) {
            return list.map(e => e.id);
        }

        // Opens the strip and waits until it is laid out, which the clicks
        // and the scroll checks need.
        function openStrip(props) {
            const win = createTemporaryObject(windowComponent, root, props || {});
            verify(win);
            tryVerify(() => win.visible, Waits.limit);
            page = win.page;
            strip = findChild(page, "layoutPicker");
            list = findChild(strip, "layoutList");
            page.layoutsOpen = true;
            verify(strip.visible);
            const laidOut = [list, list.parent, findChild(strip, "layoutStatus").parent];
            tryVerify(() => laidOut.every(item => !isPolishScheduled(item)), 20000, "the strip is laid out");
            return win;
        }

        function tile(index) {
            tryVerify(() => list.itemAtIndex(index) !== null, Waits.limit, "cell " + index);
            return list.itemAtIndex(index);
        }

        function status() {
            return findChild(strip, "layoutStatus").text;
        }

        function test_status_data() {
            return [
                { tag: "no spread", photos: -1, count: 0, text: "Put photographs on this spread to choose a layout for them." },
                { tag: "empty spread", photos: 0, count: 0, text: "Put photographs on this spread to choose a layout for them." },
                { tag: "no layout fits", photos: 7, count: 0, text: "No layout holds exactly these 7 photographs." },
                { tag: "one for one", photos: 1, count: 1, text: "1 matching layout for 1 photograph  ·  press ↑ ↓ to try the next layout" },
                { tag: "present layout", photos: 2, count: 3, position: "2 / 3", text: "3 matching layouts for 2 photographs  ·  layout 2 / 3  ·  press ↑ ↓ to try the next layout" },
                { tag: "none present", photos: 2, count: 3, text: "3 matching layouts for 2 photographs  ·  press ↑ ↓ to try the next layout" }
            ];
        }

        function test_status(data) {
            app.templates.spreadPhotos = data.photos;
            app.templates.layoutPosition = data.position || "";
            app.templates.matches = entries(["a", "b", "c"].slice(0, data.count));
            openStrip();
            compare(status(), data.text);
            compare(list.count, data.count);
        }

        // Whatever else changes, the same layouts in the same order keep the
        // list, its cells and its scroll position.
        function test_refresh_data() {
            return [
                { tag: "same layouts, other details", by: "published", next: ["a", "b", "c"], aspect: 3, replaced: false },
                { tag: "another order", by: "published", next: ["a", "c", "b"], replaced: true },
                { tag: "one more", by: "published", next: ["a", "b", "c", "d"], replaced: true },
                { tag: "one fewer", by: "published", next: ["a", "b"], replaced: true },
                { tag: "another spread, same layouts", by: "spread", next: ["a", "b", "c"], aspect: 3, replaced: false },
                { tag: "another spread", by: "spread", next: ["e", "f"], replaced: true }
            ];
        }

        function test_refresh(data) {
            app.templates.matches = entries(["a", "b", "c"]);
            openStrip();
            const first = tile(0);
            app.templates.matches = entries(data.next, true, data.aspect);
            if (data.by === "published")
                app.album.published();
            else
                app.album.currentSpread = 2;
            compare(ids(strip.matches), data.replaced ? data.next : ["a", "b", "c"]);
            if (!data.replaced)
                compare(strip.matches[0].aspect, 2, "the shown entries stay as they were");
            compare(tile(0) === first, !data.replaced);
        }

        function test_hiddenStripFollowsNothing() {
            app.templates.matches = entries(["a"]);
            openStrip();
            page.layoutsOpen = false;
            const reads = app.templates.matchReads;
            app.templates.matches = entries(["a", "b"]);
            app.album.published();
            app.album.currentSpread = 2;
            compare(app.templates.matchReads, reads);
            compare(ids(strip.matches), ["a"]);
            // Opened again, it starts from the spread as it is.
            page.layoutsOpen = true;
            compare(ids(strip.matches), ["a", "b"]);
        }

        // Stepping as the layout keys do: the album publishes and the present
        // layout moves on, round the end back to the first.
        function test_steppingMovesTheHighlightOnly_data() {
            return [
                { tag: "once every cell is made", atOnce: false },
                { tag: "right after opening", atOnce: true }
            ];
        }

        function test_steppingMovesTheHighlightOnly(data) {
            const names = ["l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"];
            app.templates.matches = entries(names);
            openStrip();
            verify(list.width < names.length * 158, "some cells lie beyond the strip's end");
            tryVerify(() => names.every((name, i) => list.itemAtIndex(i) !== null), 20000, "every cell made");
            if (data.atOnce) {
                // As a busy machine has it right after the strip opens: the
                // cells beyond the view are not made yet.
                const buffer = list.cacheBuffer;
                list.cacheBuffer = 0;
                list.cacheBuffer = buffer;
                verify(list.itemAtIndex(names.length - 1) === null, "the last cell waits");
            }
            const cells = [tile(0), tile(1)];
            const entriesShown = strip.matches;
            for (const k of [0, 1, 2, 3, 4, 5, 6, 7, 0]) {
                const before = list.contentX;
                const wasWhole = k * 158 >= before && k * 158 + 150 <= before + list.width;
                app.templates.currentLayoutId = names[k];
                app.album.published();
                const x = k * 158;
                verify(x >= list.contentX - 0.5 && x + 150 <= list.contentX + list.width + 0.5, "cell " + k + " wholly shown");
                if (wasWhole)
                    compare(list.contentX, before, "cell " + k + " was shown: no scrolling");
                else
                    verify(list.contentX !== before, "cell " + k + " was cut off: scrolled");
                for (let i = 0; i < names.length; ++i) {
                    const item = list.itemAtIndex(i);
                    if (item)
                        compare(item.border.width, i === k ? 2 : 1, "border of cell " + i + " at step " + k);
                }
                verify(strip.matches === entriesShown, "the list is kept");
            }
            compare(list.contentX, 0);
            verify(tile(0) === cells[0] && tile(1) === cells[1], "the cells are kept");
            compare(tile(0).border.color, Theme.selection);
        }

        function test_followsTheDeferredRefresh() {
            const names = ["l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"];
            app.templates.matches = entries(names);
            app.templates.currentLayoutId = "l7";
            openStrip();
            tryVerify(() => list.contentX + list.width >= 7 * 158 + 150 - 0.5, Waits.limit, "opens on the present layout");
        }

        function test_clickApplies_data() {
            return [
                { tag: "applied", result: true, open: false },
                { tag: "refused", result: false, open: true }
            ];
        }

        function test_clickApplies(data) {
            app.templates.matches = entries(["a", "b", "c"]);
            app.templates.applyLayoutResult = data.result;
            openStrip();
            app.log = [];
            mouseClick(tile(1));
            compare(app.log, ["templates.applyLayout(b)"]);
            compare(page.layoutsOpen, data.open);
            compare(strip.visible, data.open);
        }

        function test_buttons_data() {
            return [
                { tag: "close", button: "closeLayoutsButton", templates: false },
                { tag: "more layouts", button: "moreLayoutsButton", templates: true }
            ];
        }

        function test_buttons(data) {
            openStrip();
            app.log = [];
            mouseClick(findChild(strip, data.button));
            compare(page.layoutsOpen, false);
            const popup = findChild(page, "templatesPopup");
            if (data.templates)
                tryCompare(popup, "opened", true, Waits.limit);
            else
                verify(!popup.visible);
            compare(app.log, data.templates ? ["templates.matchSpread()"] : []);
        }

        function test_fold_data() {
            return [
                { tag: "album of spreads", spread: true },
                { tag: "single-page album", spread: false }
            ];
        }

        function test_fold(data) {
            app.templates.matches = entries(["a", "b"], data.spread);
            openStrip();
            for (let i = 0; i < 2; ++i)
                compare(findChild(tile(i), "fold").visible, data.spread);
        }

        function test_neverInCarousel() {
            app.social.kind = "carousel";
            app.templates.matches = entries(["a"]);
            const win = createTemporaryObject(windowComponent, root, { pageMode: "carousel" });
            tryVerify(() => win.visible, Waits.limit);
            win.page.layoutsOpen = true;
            verify(findChild(win.page, "mainSplit").visible);
            verify(!findChild(win.page, "layoutPicker").visible);
            app.album.published();
            compare(app.templates.matchReads, 0);
        }
    }
}
