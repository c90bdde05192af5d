import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

// The album's timeline under the canvas on the stand-in controllers: its
// tiles, cards and menu, keeping the spread in view, scrolling at the ends
// while dragging, every drop, and the ghost that follows a drag.
Item {
    id: root

    width: 1600
    height: 900

    AppStandIn {
        id: app
    }

    Component {
        id: pageComponent

        AlbumPage {
            anchors.fill: parent
            active: true
            panelOpen: false
        }
    }

    // Stands in for a cell of the image browser: a photograph carrier moved
    // by a pointer area, with whatever payload a row gives it.
    Component {
        id: cellComponent

        Rectangle {
            id: cell

            property var payload: ({})

            x: root.width - 60
            y: 10
            z: 2000
            width: 40
            height: 40
            color: "gray"

            Item {
                id: carrier

                width: 1
                height: 1
                Drag.keys: [cell.payload.key || "brevo/photo"]
                Drag.active: area.drag.active
                Component.onCompleted: {
                    for (const name of ["assetId", "fromSpread", "spreadIndex"]) {
                        if (cell.payload[name] !== undefined)
                            carrier[name] = cell.payload[name];
                    }
                }

                property var assetId
                property var fromSpread
                property var spreadIndex
            }

            MouseArea {
                id: area

                anchors.fill: parent
                drag.target: carrier
                drag.smoothed: false
                onPressed: mouse => {
                    carrier.x = mouse.x;
                    carrier.y = mouse.y;
                }
                onReleased: if (drag.active) carrier.Drag.drop()
            }
        }
    }

    TestCase {
        id: test

        name: "SpreadTimeline"
        when: windowShown

        property var page: null
        property Item list: null

        // A small grey picture of the given size, as a data address.
        function picture(width, height) {
            return "data:image/x-portable-graymap," + encodeURIComponent(["P2", width, height, 255].concat(Array(width * height).fill(128)).join(" "));
        }

        // Spreads with the given photographs: a list of assetId lists.
        function spreadsOf(photos, thumb) {
            return photos.map((ids, i) => ({
                        index: i,
                        id: "s" + i,
                        thumb: "",
                        photos: ids.map(id => ({ assetId: id, thumb: thumb || "" }))
                    }));
        }

        function open(photos, current, thumb) {
            app.reset();
            app.album.spreads = spreadsOf(photos, thumb);
            app.album.spreadCount = photos.length;
            app.album.currentSpread = current;
            page = createTemporaryObject(pageComponent, root);
            list = findChild(page, "timeline");
            // The page's split views lay the band out after the first polish.
            tryCompare(list, "width", root.width, Waits.limit);
            tryCompare(list, "count", photos.length, Waits.limit);
            return page;
        }

        function tile(i) {
            const t = findChild(list, "tile" + i);
            verify(t, "tile " + i);
            tryCompare(t, "shift", 0, Waits.limit);
            return t;
        }

        function slot() {
            return findChild(list, "newSlotDrop");
        }

        // Presses at a point of one item, moves in steps to a point of
        // another, runs `during` over the target and releases there.
        function dragTo(from, fx, fy, to, tx, ty, during) {
            const a = from.mapToItem(root, fx, fy);
            const b = to.mapToItem(root, tx, ty);
            mousePress(root, a.x, a.y);
            for (let i = 1; i <= 8; ++i)
                mouseMove(root, a.x + (b.x - a.x) * i / 8, a.y + (b.y - a.y) * i / 8, -1, Qt.LeftButton);
            if (during)
                during();
            mouseRelease(root, b.x, b.y);
        }

        function test_tilesOnlyWhileActive() {
            open([["a"], [], ["b", "c"]], 0);
            compare(list.count, 3);
            page.active = false;
            compare(list.count, 0);
            page.active = true;
            compare(list.count, 3);
        }

        function test_tileWidth_data() {
            return [
                { tag: "empty spread", photos: [], thumb: "", card: 0, width: 110, empty: true, atLeast: true },
                { tag: "picture not loaded", photos: ["a"], thumb: "", card: 88, width: 124 },
                { tag: "unreadable picture", photos: ["a"], thumb: "file:///nowhere/missing.jpg", card: 88, width: 124 },
                { tag: "landscape", photos: ["a"], shot: "wide", card: 128, width: 164 },
                { tag: "portrait", photos: ["a"], shot: "tall", card: 61, width: 110 },
                { tag: "two landscapes", photos: ["a", "b"], shot: "wide", card: 128, width: 128 * 2 + 10 + 36 }
            ];
        }

        function test_tileWidth(data) {
            const thumb = data.shot === "wide" ? picture(3, 2) : data.shot === "tall" ? picture(2, 3) : data.thumb;
            open([data.photos], 0, thumb);
            const t = tile(0);
            const card = findChild(t, "card");
            if (data.card > 0) {
                const pic = findChild(card, "pic");
                if (thumb !== "")
                    tryVerify(() => pic.status === Image.Ready || pic.status === Image.Error, Waits.limit);
                compare(card.width, data.card);
            }
            if (data.atLeast)
                verify(t.width >= data.width);
            else
                compare(t.width, data.width);
            const text = findChild(t, "group").children[0];
            compare(text.visible, data.empty === true);
        }

        function test_makesSpreadCurrent_data() {
            return [
                { tag: "tap beside the cards", part: "tile", x: 6, y: 60, button: Qt.LeftButton },
                { tag: "click on a card", part: "card", x: 40, y: 40, button: Qt.LeftButton },
                { tag: "press on the grip", part: "grip", x: 30, y: 8, button: Qt.LeftButton, pressOnly: true },
                { tag: "right tap on a card", part: "card", x: 40, y: 40, button: Qt.RightButton, menu: true },
                { tag: "right tap on the grip", part: "grip", x: 30, y: 8, button: Qt.RightButton, menu: true }
            ];
        }

        function test_makesSpreadCurrent(data) {
            open([["a"], ["b"], ["c"]], 0);
            const t = tile(2);
            const target = data.part === "tile" ? t : findChild(t, data.part);
            const menu = findChild(page, "spreadTileMenu");
            mousePress(target, data.x, data.y, data.button);
            if (data.pressOnly)
                compare(app.album.currentSpread, 2);
            mouseRelease(target, data.x, data.y, data.button);
            compare(app.album.currentSpread, 2);
            compare(app.log, []);
            if (data.menu) {
                tryCompare(menu, "opened", true, Waits.limit);
                menu.close();
                tryCompare(menu, "visible", false, Waits.limit);
            } else {
                compare(menu.visible, false);
            }
        }

        function test_spreadMenu_data() {
            return [
                { tag: "one spread", count: 1, on: 0, earlier: false, later: false, remove: false },
                { tag: "first of three", count: 3, on: 0, earlier: false, later: true, remove: true },
                { tag: "last of three", count: 3, on: 2, earlier: true, later: false, remove: true }
            ];
        }

        function test_spreadMenu(data) {
            open(Array(data.count).fill([]), data.count - 1 - data.on);
            mouseClick(tile(data.on), 6, 60, Qt.RightButton);
            compare(app.album.currentSpread, data.on);
            const menu = findChild(page, "spreadTileMenu");
            tryCompare(menu, "opened", true, Waits.limit);
            compare(findChild(menu, "moveEarlier").enabled, data.earlier);
            compare(findChild(menu, "moveLater").enabled, data.later);
            compare(findChild(menu, "addSpread").enabled, true);
            compare(findChild(menu, "duplicateSpread").enabled, true);
            compare(findChild(menu, "deleteSpread").enabled, data.remove);
            findChild(menu, "duplicateSpread").triggered();
            compare(app.log, ["album.duplicateSpread()"]);
            menu.close();
            tryCompare(menu, "visible", false, Waits.limit);
        }

        function visibleWhole(i) {
            const t = findChild(list, "tile" + i);
            return t !== null && t.x >= list.contentX && t.x + t.width <= list.contentX + list.width;
        }

        function test_keepsCurrentInView_data() {
            return [
                { tag: "changed", how: "changed", shown: true },
                { tag: "changed while dragging", how: "changed", dragging: true, shown: false },
                { tag: "rebuilt", how: "rebuild", shown: true }
            ];
        }

        function test_keepsCurrentInView(data) {
            open(Array(40).fill(["a"]), 0);
            const start = list.contentX;
            app.album.currentSpread = 30;
            verify(!visibleWhole(30));
            page.draggingInTimeline = data.dragging === true;
            if (data.how === "changed")
                app.album.changed();
            else
                app.album.spreads = spreadsOf(Array(40).fill(["a"]));
            compare(visibleWhole(30), data.shown);
            if (!data.shown)
                compare(list.contentX, start);
            // A tile already in view does not move the list.
            const now = list.contentX;
            app.album.currentSpread = 29;
            app.album.changed();
            compare(list.contentX, now);
            page.draggingInTimeline = false;
        }

        // Tiles of many widths, their pictures arriving after the jump: the
        // list cannot know where a tile it has not made yet will be.
        function test_jumpShowsTheSpread_data() {
            return [
                { tag: "far ahead", to: 18 },
                { tag: "the last", to: 39 },
                { tag: "back to the first", from: 30, to: 0 }
            ];
        }

        function test_jumpShowsTheSpread(data) {
            const counts = Array.from({ length: 40 }, (_, i) => Array(1 + i % 4).fill("a"));
            open(counts, data.from ?? 0, picture(3, 2));
            app.album.currentSpread = data.to;
            app.album.changed();
            tryVerify(() => visibleWhole(data.to), Waits.limit);
            // It stays in view once every picture in sight has come.
            tryVerify(() => {
                const t = findChild(list, "tile" + data.to);
                const pics = t ? findChild(t, "card") : null;
                return pics && findChild(pics, "pic").status === Image.Ready;
            }, Waits.limit);
            tryVerify(() => visibleWhole(data.to), Waits.limit);
        }

        function test_verticalWheelScrollsSideways_data() {
            return [
                { tag: "down goes on", dy: -120, dx: 0, on: true },
                { tag: "up goes back", start: 400, dy: 120, dx: 0, on: false },
                { tag: "sideways stays sideways", dy: 0, dx: -120, on: true }
            ];
        }

        function test_verticalWheelScrollsSideways(data) {
            open(Array(40).fill(["a"]), 0);
            list.contentX = data.start ?? list.contentX;
            const before = list.contentX;
            mouseWheel(list, list.width / 2, list.height / 2, data.dx, data.dy);
            tryVerify(() => data.on ? list.contentX > before : list.contentX < before, Waits.limit);
            compare(list.contentY, 0);
        }

        function test_scrollAtTheEnds_data() {
            return [
                { tag: "10 px inside the left edge", x: 10, start: 100, end: 80 },
                { tag: "left edge near the start", x: 10, start: 5, end: -8 },
                { tag: "10 px inside the right edge", x: -10, start: 100, end: 120 },
                { tag: "right edge near the end", x: -10, start: "end-5", end: "end" },
                { tag: "between the zones", x: 400, start: 100, end: 100 },
                { tag: "no pointer", x: null, start: 100, end: 100, still: true }
            ];
        }

        function test_scrollAtTheEnds(data) {
            // Tiles of one width, so that the list knows its length before making them all.
            open(Array(40).fill(["a"]), 0);
            const timeline = findChild(page, "spreadTimeline");
            const timer = findChild(timeline, "edgeScroll");
            const last = list.contentWidth - list.width + list.rightMargin;
            const at = v => v === "end" ? last : v === "end-5" ? last - 5 : v;
            page.draggingInTimeline = true;
            page.dragPointerX = data.x === null ? -1 : list.mapToItem(page, data.x < 0 ? list.width + data.x : data.x, 0).x;
            compare(timer.running, !data.still);
            list.contentX = at(data.start);
            if (timer.running)
                timer.triggered();
            fuzzyCompare(list.contentX, at(data.end), 0.001);
            page.draggingInTimeline = false;
            page.dragPointerX = -1;
            verify(!timer.running);
        }

        function browserCell(payload) {
            return createTemporaryObject(cellComponent, root, { payload: payload });
        }

        function test_drops_data() {
            const browser = { assetId: "x1", fromSpread: -1 };
            return [
                { tag: "photo on its own spread", from: "card", of: 1, to: 1, log: [] },
                { tag: "timeline photo on another tile", from: "card", of: 1, to: 3, selection: ["p1", "x2", "x3"], log: ["templates.movePhotos(p1,1,3,false)"] },
                { tag: "browser photo in a selection of 3", cell: browser, to: 3, selection: ["x1", "x2", "x3"], log: ["templates.movePhotos(x1|x2|x3,-1,3,false)"] },
                { tag: "browser photo outside the selection", cell: browser, to: 3, selection: ["x2", "x3"], log: ["templates.movePhotos(x1,-1,3,false)"] },
                { tag: "photo without a spread of origin", cell: { assetId: "x1" }, to: 2, log: ["templates.movePhotos(x1,-1,2,false)"] },
                { tag: "timeline photo on the slot", from: "card", of: 1, to: "slot", log: ["templates.movePhotos(p1,1,6,true)"] },
                { tag: "browser selection of 3 on the slot", cell: browser, to: "slot", selection: ["x1", "x2", "x3"], log: ["templates.createSpread(x1|x2|x3)"] },
                { tag: "spread 4 over tile 1", from: "grip", of: 4, to: 1, bar: "left", log: ["album.moveSpreadTo(4,1)"] },
                { tag: "spread 1 over tile 4", from: "grip", of: 1, to: 4, bar: "right", log: ["album.moveSpreadTo(1,4)"] },
                { tag: "spread on its own tile", from: "grip", of: 2, to: 2, bar: "none", log: [] },
                { tag: "spread on the slot", from: "grip", of: 2, to: "slot", log: [] },
                { tag: "spread on the canvas", from: "grip", of: 2, to: "canvas", log: [] },
                { tag: "spread on the image browser", from: "grip", of: 2, to: "imageBrowser", log: [] },
                { tag: "photo carrier without a photograph", cell: { fromSpread: 1 }, to: 3, log: [] },
                { tag: "photo carrier without a photograph on the slot", cell: { fromSpread: -1 }, to: "slot", log: [] },
                { tag: "spread carrier without a spread", cell: { key: "brevo/spread" }, to: 3, bar: "none", log: [] }
            ];
        }

        function test_drops(data) {
            open([["p0"], ["p1"], ["p2"], ["p3"], ["p4"], ["p5"]], 0);
            app.album.browserSelection = data.selection || [];
            const source = data.cell ? browserCell(data.cell) : findChild(tile(data.of), data.from);
            const target = data.to === "slot" ? slot() : typeof data.to === "string" ? findChild(page, data.to) : tile(data.to);
            dragTo(source, 5, 5, target, target.width / 2, target.height / 2, () => {
                verify(page.draggingInTimeline === !data.cell);
                if (data.bar) {
                    // Drag moves reach the drop areas through the event loop.
                    tryVerify(() => findChild(target, "dropSpread").containsDrag, Waits.limit);
                    const bar = findChild(target, "insertionBar");
                    compare(bar.visible, data.bar !== "none");
                    if (bar.visible)
                        compare(bar.x, data.bar === "left" ? 0 : target.width - 5);
                }
            });
            compare(app.log, data.log);
            compare(page.draggingInTimeline, false);
            compare(page.dragPointerX, -1);
        }

        function test_pressUnderTheThresholdIsAClick_data() {
            return [
                { tag: "grip moved 6 px", part: "grip", move: 6, drags: false },
                { tag: "grip moved 10 px", part: "grip", move: 10, drags: true },
                { tag: "card moved 8 px", part: "card", move: 8, drags: false },
                { tag: "card moved 12 px", part: "card", move: 12, drags: true }
            ];
        }

        function test_pressUnderTheThresholdIsAClick(data) {
            open([["a"], ["b"], ["c"]], 0);
            const part = findChild(tile(1), data.part);
            const y = data.part === "grip" ? 8 : 40;
            mousePress(part, 30, y);
            for (let dx = 1; dx <= data.move; ++dx)
                mouseMove(part, 30 + dx, y, -1, Qt.LeftButton);
            compare(page.draggingInTimeline, data.drags);
            mouseRelease(part, 30 + data.move, y);
            compare(app.album.currentSpread, data.part === "card" && data.drags ? 0 : 1);
            compare(page.draggingInTimeline, false);
            compare(app.log, []);
        }

        function test_ghost_data() {
            return [
                { tag: "photograph", part: "card", of: 1, width: 78, height: 64, picture: true },
                { tag: "spread", part: "grip", of: 4, width: 96, height: 30, label: "Spread 5" }
            ];
        }

        function test_ghost(data) {
            open([[], ["p1"], [], [], []], 0, picture(3, 2));
            const ghost = findChild(page, "dragGhost");
            const part = findChild(tile(data.of), data.part);
            compare(ghost.visible, false);
            dragTo(part, 10, 8, tile(2), 40, 40, () => {
                compare(ghost.visible, true);
                compare(ghost.z, 1000);
                compare(ghost.parent, page);
                compare(ghost.width, data.width);
                compare(ghost.height, data.height);
                const carrier = ghost.carrier;
                const p = carrier.mapToItem(page, 0, 0);
                compare(ghost.x + ghost.width / 2, p.x);
                compare(ghost.y + ghost.height / 2, p.y);
                compare(page.dragPointerX, p.x);
                const shown = findChild(ghost, "ghostPicture");
                const label = findChild(ghost, "ghostLabel");
                compare(shown.visible, data.picture === true);
                compare(label.visible, data.picture !== true);
                if (data.picture) {
                    compare(ghost.source, picture(3, 2));
                    verify(Qt.colorEqual(ghost.color, "white"));
                    compare([shown.x, shown.y, shown.width, shown.height], [3, 3, 72, 58]);
                } else {
                    compare(label.text, data.label);
                    verify(Qt.colorEqual(ghost.color, Theme.saPill));
                }
            });
            compare(ghost.visible, false);
            compare(page.dragPointerX, -1);
            // Without a carrier, following changes nothing.
            const x = ghost.x;
            ghost.follow();
            compare(ghost.x, x);
            compare(page.dragPointerX, -1);
        }

        // The tiles that show the photograph drop highlight.
        function litTiles() {
            const lit = [];
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const t = list.contentItem.children[i];
                const highlight = findChild(t, "photoHighlight");
                if (highlight && highlight.visible)
                    lit.push(t.objectName);
            }
            return lit;
        }

        // The spreads change mid-drag: the dragged card stays, the drop lands,
        // and the newest spreads show once the drag is over.
        function test_publishDuringADrag() {
            open([["p0"], ["p1"], ["p2"], ["p3"]], 0);
            const card = findChild(tile(1), "card");
            const carrier = findChild(card, "photoCarrier");
            const target = tile(3);
            dragTo(card, 5, 5, target, 30, 30, () => {
                app.album.spreads = spreadsOf([["p0"], ["p1"], ["p2"], ["p3"], [], []]);
                compare(list.count, 4);
                verify(carrier.Drag.active);
                tryVerify(() => litTiles().join(",") === "tile3", Waits.limit);
            });
            compare(app.log, ["templates.movePhotos(p1,1,3,false)"]);
            compare(page.draggingInTimeline, false);
            compare(page.dragPointerX, -1);
            compare(litTiles(), []);
            tryCompare(list, "count", 6, Waits.limit);
            verify(!findChild(page, "edgeScroll").running);
        }

        // The dragged card's tile scrolls out and is destroyed: the drag ends
        // with nothing lit and nothing scrolling on.
        function test_carrierDestroyedMidDrag() {
            // Tile 0 is the list's current item, which it always keeps.
            open([[], ["p1"]].concat(Array(38).fill([])), 0);
            list.cacheBuffer = 0;
            const card = findChild(tile(1), "card");
            const target = tile(4);
            const a = card.mapToItem(root, 5, 5);
            const b = target.mapToItem(root, 30, 30);
            mousePress(root, a.x, a.y);
            for (let i = 1; i <= 8; ++i)
                mouseMove(root, a.x + (b.x - a.x) * i / 8, a.y + (b.y - a.y) * i / 8, -1, Qt.LeftButton);
            verify(page.draggingInTimeline);
            tryVerify(() => litTiles().join(",") === "tile4", Waits.limit);
            list.contentX = 300;
            tryCompare(page, "draggingInTimeline", false, Waits.limit);
            compare(page.dragPointerX, -1);
            verify(!findChild(page, "dragGhost").visible);
            verify(!findChild(page, "edgeScroll").running);
            compare(litTiles(), []);
            mouseRelease(root, b.x, b.y);
            compare(app.log, []);
            compare(list.contentX, 300);
        }
    }
}
