import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The designs gallery against a stand-in social controller that answers
// designs() with the preview maps a test gives it.
Item {
    id: root

    width: 1200
    height: 800

    AppStandIn {
        id: app
    }

    CarouselDesignsPopup {
        id: gallery
    }

    Component {
        id: galleryComponent

        CarouselDesignsPopup {}
    }

    SignalSpy {
        id: fadeSpy

        signalName: "fadeChanged"
    }

    SignalSpy {
        id: appliedSpy

        target: gallery
        signalName: "applied"
    }

    TestCase {
        name: "CarouselDesigns"
        when: windowShown

        // A preview map as the controller builds it: `slides` slides of 0.8.
        function design(id, slides, photos, items) {
            return {
                id: id,
                name: "Design " + id,
                category: "Story",
                slides: slides,
                photos: photos,
                aspect: 0.8 * slides,
                background: "#204060",
                items: items ?? []
            };
        }

        function photo(x, y, w, h, radius) {
            return { kind: "photo", x: x, y: y, w: w, h: h, radius: radius ?? 0, color: "", rotation: 0, round: false };
        }

        function twelve() {
            const list = [];
            for (let i = 0; i < 12; ++i)
                list.push(design("d" + i, 1, 1, [photo(0.1, 0.1, 0.8, 0.8)]));
            return list;
        }

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            failOnWarning(/TypeError|ReferenceError/);
            app.reset();
            gallery.category = "";
            gallery.query = "";
            part("designSearch").text = "";
            appliedSpy.clear();
        }

        function cleanup() {
            gallery.close();
            tryCompare(gallery, "visible", false, Waits.limit);
        }

        function show(designs) {
            app.social.designsResult = designs;
            gallery.open();
            tryCompare(gallery, "opened", true, Waits.limit);
            // Cards are made between frames, their previews drawn away from
            // the interface's thread.
            tryVerify(() => everyCardDrawn(), Waits.limit);
        }

        function everyCardDrawn() {
            return all("cardPlace").every(place => place.item !== null && findChild(place.item, "designThumb").ready);
        }

        function part(name) {
            const item = findChild(gallery.contentItem, name);
            verify(item, name);
            return item;
        }

        // Every item of that objectName under `within`, in tree order.
        function all(name, within) {
            const found = [];
            const visit = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i];
                    if (child.objectName === name)
                        found.push(child);
                    visit(child);
                }
            };
            visit(within ?? gallery.contentItem);
            return found;
        }

        function card(index) {
            const cards = all("designCard", part("designFlow").contentItem);
            cards.sort((a, b) => a.mapToItem(null, 0, 0).y - b.mapToItem(null, 0, 0).y || a.mapToItem(null, 0, 0).x - b.mapToItem(null, 0, 0).x);
            return cards[index];
        }

        function typeSearch(text) {
            mouseClick(part("designSearch"));
            for (const ch of text)
                keyClick(ch);
        }

        function designCalls() {
            return app.log.filter(line => line.startsWith("social.designs("));
        }

        function test_categoryCountsStayUnderAnySearch() {
            show(twelve());
            const rows = all("categoryRow");
            compare(rows.length, 12);
            const counts = () => all("categoryCount").map(t => t.text);
            compare(all("categoryLabel")[0].text, "All");
            compare(counts()[0], "230");
            const before = counts();
            app.social.designsResult = [];
            typeSearch("noir");
            compare(counts(), before);
            compare(part("designHeader").text.indexOf("0 designs  ·  "), 0);
        }

        function test_everyEditAndRowClickLists() {
            show(twelve());
            app.log = [];
            typeSearch("No");
            const travel = all("categoryRow")[2];
            mouseClick(travel);
            mouseClick(travel);
            compare(designCalls(), ["social.designs(,N)", "social.designs(,No)", "social.designs(Travel,No)", "social.designs(Travel,No)"]);
            compare(gallery.category, "Travel");
            compare(gallery.query, "No");
        }

        function test_header_data() {
            return [
                { tag: "canvas photos", photoCount: 5, selected: 3, count: 12, text: "12 designs  ·  the 5 photographs on the canvas flow into the one you choose" },
                { tag: "selected photos", photoCount: 0, selected: 3, count: 12, text: "12 designs  ·  the 3 photographs selected in the strip fill it in order" },
                { tag: "neither", photoCount: 0, selected: 0, count: 1, text: "1 design  ·  frames start empty: drop photographs on them afterwards" }
            ];
        }

        function test_header(data) {
            app.social.current = { slides: 3, photoCount: data.photoCount };
            app.photos.selectedCount = data.selected;
            show(twelve().slice(0, data.count));
            compare(part("designHeader").text, data.text);
        }

        function test_headerFollowsLive() {
            show(twelve());
            app.photos.selectedCount = 2;
            compare(part("designHeader").text, "12 designs  ·  the 2 photographs selected in the strip fill it in order");
        }

        function test_emptyPreviewGetsNoCard() {
            show([design("a", 1, 1), {}]);
            compare(all("designCard", part("designFlow")).length, 1);
            compare(part("designHeader").text.indexOf("1 design  ·  "), 0);
        }

        function test_cardAndThumbSizes_data() {
            return [
                { tag: "one slide", slides: 1, card: 196, thumb: 105.6 },
                { tag: "two slides", slides: 2, card: 227.2, thumb: 211.2 },
                { tag: "five slides", slides: 5, card: 544, thumb: 528 }
            ];
        }

        function test_cardAndThumbSizes(data) {
            show([design("a", data.slides, 1)]);
            const c = card(0);
            fuzzyCompare(c.width, data.card, 1e-6);
            compare(c.height, 180);
            const thumb = findChild(c, "designThumb");
            compare(thumb.x, 8);
            fuzzyCompare(thumb.width, data.thumb, 1e-6);
            compare(thumb.height, 132);
            compare(thumb.design.id, "a");
            compare(thumb.edgeColor, Theme.saLineStrong);
            // The lines between slides, drawn over the sheet: none for one.
            tryCompare(thumb, "fade", 1, Waits.limit);
            const image = grabImage(root);
            const origin = thumb.mapToItem(root, 0, 0);
            const lines = [];
            for (let x = 2; x < Math.floor(thumb.width) - 2; ++x) {
                if (String(image.pixel(Math.round(origin.x) + x, Math.round(origin.y) + 66)) !== "#204060")
                    lines.push(x);
            }
            const expected = [];
            for (let k = 1; k < data.slides; ++k)
                expected.push(Math.floor(k * thumb.width / data.slides + 0.5));
            compare(lines, expected);
        }

        function test_wideDesignIsSqueezed() {
            const shape = { kind: "shape", x: 0.5, y: 0.25, w: 0.1, h: 0.5, radius: 0, color: "#ff0000", rotation: 0, round: false };
            show([design("wide", 20, 0, [shape])]);
            const flow = part("designFlow");
            const c = card(0);
            compare(c.width, flow.width - 12);
            compare(findChild(c, "designThumb").width, c.width - 16);
        }

        // A preview follows its card's size and the look's edge colour:
        // drawn again, and ready once the new picture shows.
        function test_previewRedrawsOnChange() {
            show([design("a", 2, 1, [photo(0.1, 0.1, 0.3, 0.8)])]);
            const thumb = findChild(card(0), "designThumb");
            fadeSpy.target = thumb;
            fadeSpy.clear();
            thumb.edgeColor = "#ff00ff";
            verify(!thumb.ready);
            tryVerify(() => thumb.ready, Waits.limit);
            // A picture that had to be drawn fades in.
            tryCompare(thumb, "fade", 1, Waits.limit);
            verify(fadeSpy.count > 1, fadeSpy.count);
            const image = grabImage(root);
            const at = (x, y) => {
                const p = thumb.mapToItem(root, x, y);
                return image.pixel(Math.round(p.x), Math.round(p.y));
            };
            compare(at(0, thumb.height / 2), Qt.color("#ff00ff"));
            // The frame holds a sample photograph: neither the sheet nor an
            // empty frame's grey.
            const inFrame = String(at(0.25 * thumb.width, thumb.height / 2));
            verify(inFrame !== "#204060" && inFrame !== "#8c9299", inFrame);
            thumb.edgeColor = Theme.saLineStrong;
            tryVerify(() => thumb.ready, Waits.limit);
        }

        function test_counts_data() {
            return [
                { tag: "one", slides: 1, photos: 1, text: "1 slide · 1 photo" },
                { tag: "many", slides: 3, photos: 0, text: "3 slides · 0 photos" }
            ];
        }

        function test_counts(data) {
            show([design("c", data.slides, data.photos)]);
            compare(findChild(card(0), "designCounts").text, data.text);
        }

        function test_clickChoosesDoubleClickApplies() {
            show(twelve());
            mouseClick(card(1));
            compare(gallery.chosen, "d1");
            mouseClick(card(2));
            compare(gallery.chosen, "d2");
            verify(gallery.opened);
            mouseDoubleClickSequence(card(3));
            compare(app.log.filter(line => line.startsWith("social.applyDesign")), ["social.applyDesign(d3)"]);
            tryCompare(gallery, "visible", false, Waits.limit);
            compare(appliedSpy.count, 1);
        }

        function test_reopeningKeepsFilterNotChoice() {
            show(twelve());
            mouseClick(all("categoryRow")[1]);
            typeSearch("noir");
            mouseClick(card(0));
            gallery.close();
            tryCompare(gallery, "visible", false, Waits.limit);
            app.log = [];
            show(twelve());
            compare(gallery.category, "Story");
            compare(part("designSearch").text, "noir");
            compare(gallery.chosen, "");
            verify(!part("applyDesign").enabled);
            compare(designCalls(), ["social.designs(Story,noir)"]);
        }

        function test_hiddenChoiceStillApplies() {
            show(twelve());
            mouseClick(card(4));
            app.social.designsResult = [];
            typeSearch("x");
            compare(all("designCard", part("designFlow")).length, 0);
            verify(part("applyDesign").enabled);
            mouseClick(part("applyDesign"));
            compare(app.log.filter(line => line.startsWith("social.applyDesign")), ["social.applyDesign(d4)"]);
        }

        function test_warning_data() {
            return [
                { tag: "carousel and choice", slides: 3, choose: true, shown: true },
                { tag: "no carousel", slides: 0, choose: true, shown: false },
                { tag: "no choice", slides: 3, choose: false, shown: false }
            ];
        }

        function test_warning(data) {
            app.social.current = data.slides > 0 ? { slides: data.slides, photoCount: 0 } : {};
            show(twelve());
            if (data.choose)
                mouseClick(card(0));
            const warning = part("designWarning");
            compare(warning.visible, data.shown);
            if (data.shown)
                compare(warning.text, "Applying a design replaces what is on the canvas. Undo brings it back.");
        }

        function test_applyResult_data() {
            return [
                { tag: "refused", result: false, open: true, applied: 0 },
                { tag: "applied", result: true, open: false, applied: 1 }
            ];
        }

        function test_applyResult(data) {
            app.social.applyDesignResult = data.result;
            show(twelve());
            mouseClick(card(5));
            let openWhenApplied = null;
            const seen = () => openWhenApplied = gallery.visible;
            gallery.applied.connect(seen);
            mouseClick(part("applyDesign"));
            gallery.applied.disconnect(seen);
            compare(appliedSpy.count, data.applied);
            if (data.applied)
                compare(openWhenApplied, false);
            tryCompare(gallery, "visible", data.open, Waits.limit);
            compare(gallery.chosen, "d5");
        }

        // Previews are drawn a piece at a time away from the interface's
        // thread; listings that change meanwhile, the same designs changed
        // and a gallery going away must leave every card with the picture of
        // its own design.
        function test_relistingWhileCardsAreMade() {
            const changed = twelve().map(d => design(d.id, 2, 3, d.items));
            app.social.designsResult = twelve();
            gallery.open();
            for (const list of [changed.slice(0, 3), [], twelve().slice(4), changed]) {
                wait(1);
                app.social.designsResult = list;
                gallery.refresh();
            }
            const thumbs = () => all("designThumb", part("designFlow"));
            tryVerify(() => all("cardPlace").length === 12 && everyCardDrawn(), Waits.limit);
            for (const thumb of thumbs())
                compare(thumb.design.slides, 2);
            const other = createTemporaryObject(galleryComponent, root);
            other.open();
            tryCompare(other, "opened", true, Waits.limit);
            other.destroy();
            wait(50);
            compare(all("designCard", part("designFlow")).length, 12);
        }

        // A search that changes the number of rows keeps the rows that stay
        // and their cards.
        function test_relistingKeepsRows() {
            show(twelve());
            const first = () => all("designCard").find(card => card.design.id === "d0");
            const made = first();
            const row = made.parent;
            app.social.designsResult = twelve().slice(0, 5);
            gallery.refresh();
            tryVerify(() => all("cardPlace").length === 5 && everyCardDrawn(), Waits.limit);
            compare(first(), made);
            compare(first().parent, row);
        }

        function test_closesOnEscapeOnly() {
            show(twelve());
            mouseClick(root, 5, 5);
            verify(gallery.opened);
            keyClick(Qt.Key_Escape);
            tryCompare(gallery, "visible", false, Waits.limit);
            compare(app.log.filter(line => line.startsWith("social.applyDesign")), []);
        }
    }
}
