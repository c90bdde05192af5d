import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The image browser on a stand-in page and photo list: its bar writes the
// list's choices, its cells draw and select photographs, and its drags reach
// the drop areas of the page, however the list changes meanwhile.
Item {
    id: root

    width: 1000
    height: 420

    AppStandIn {
        id: app

        property var bins: [{ id: "b1", name: "Family" }, { id: "b2", name: "Trips" }]

        photos: ListModel {
            id: photoList

            property int totalCount: count
            property bool unusedOnly: false
            property int usedCount: 0
            property string binFilter: ""
            property string sortKey: "manual"

            function select(row, toggle, extend) {
                app.record("photos.select(" + [row, toggle, extend].join(",") + ")");
            }

            onUnusedOnlyChanged: app.record("photos.unusedOnly=" + unusedOnly)
            onBinFilterChanged: app.record("photos.binFilter=" + binFilter)
            onSortKeyChanged: app.record("photos.sortKey=" + sortKey)
        }
    }

    // What the designer page gives the browser.
    Item {
        id: pageStandIn

        property bool active: true
        property int thumbSize: 92
        property bool draggingInTimeline: false
        property real dragPointerX: -1

        signal libraryRequested

        anchors.fill: parent

        // Stands in for a spread of the timeline: what it is given on a drop.
        DropArea {
            id: target

            property var received: null

            x: 700
            y: 40
            width: 200
            height: 120
            keys: ["brevo/photo"]
            onDropped: drop => received = {
                assetId: drop.source.assetId,
                fromSpread: drop.source.fromSpread
            }
        }

        DragGhost {
            id: ghostItem
        }
    }

    Component {
        id: browserComponent

        ImageBrowser {
            width: 600
            height: 400
            host: pageStandIn
            ghost: ghostItem
        }
    }

    // A photograph card of the timeline, and two carriers that only look like one.
    Component {
        id: cardComponent

        Item {
            property string assetId: "p4"
            property int fromSpread: 3

            width: 1
            height: 1
            Drag.keys: ["brevo/photo"]
        }
    }

    Component {
        id: looseCardComponent

        Item {
            property string assetId: "p4"

            width: 1
            height: 1
            Drag.keys: ["brevo/photo"]
        }
    }

    Component {
        id: blankCardComponent

        Item {
            property int fromSpread: 2

            width: 1
            height: 1
            Drag.keys: ["brevo/photo"]
        }
    }

    SignalSpy {
        id: librarySpy

        target: pageStandIn
        signalName: "libraryRequested"
    }

    TestCase {
        id: test

        property var browser: null

        name: "ImageBrowser"
        when: windowShown

        function photos(n) {
            photoList.clear();
            for (let i = 0; i < n; ++i)
                photoList.append({
                    assetId: "p" + i,
                    thumb: "",
                    selected: false,
                    used: false,
                    userRotation: 0
                });
        }

        function grid() {
            return findChild(browser, "photoGrid");
        }

        function cell(row) {
            let found = null;
            tryVerify(() => (found = grid().itemAtIndex(row)) !== null, Waits.limit);
            return found;
        }

        function init() {
            app.log = [];
            photoList.unusedOnly = false;
            photoList.usedCount = 0;
            photoList.binFilter = "";
            photoList.sortKey = "manual";
            photos(6);
            photoList.totalCount = Qt.binding(() => photoList.count);
            pageStandIn.active = true;
            pageStandIn.thumbSize = 92;
            target.received = null;
            librarySpy.clear();
            browser = createTemporaryObject(browserComponent, pageStandIn);
            app.log = [];
        }

        function buttonNamed(text) {
            const row = findChild(browser, "browserBar");
            const stack = [row];
            while (stack.length > 0) {
                const item = stack.pop();
                if (item.text === text && item.clicked !== undefined)
                    return item;
                for (let i = 0; i < item.children.length; ++i)
                    stack.push(item.children[i]);
            }
            return null;
        }

        function test_bar_data() {
            return [
                { tag: "unused images", combo: "usedChoice", key: Qt.Key_Down, expect: ["photos.unusedOnly=true"] },
                { tag: "all images", unusedOnly: true, combo: "usedChoice", key: Qt.Key_Up, expect: ["photos.unusedOnly=false"] },
                { tag: "sort by camera", combo: "orderChoice", key: Qt.Key_End, expect: ["photos.sortKey=camera"] },
                { tag: "a bin", button: "Trips", expect: ["photos.binFilter=b2"] },
                { tag: "all bins", bin: "b2", button: "All", expect: ["photos.binFilter="] },
                { tag: "import", button: "Import Images", expect: [], library: 1 }
            ];
        }

        function test_bar(data) {
            photoList.unusedOnly = data.unusedOnly ?? false;
            photoList.binFilter = data.bin ?? "";
            app.log = [];
            compare(findChild(browser, "usedChoice").displayText, photoList.unusedOnly ? "Unused images" : "All images");
            compare(buttonNamed("All").on, photoList.binFilter === "");
            compare(buttonNamed("Trips").on, photoList.binFilter === "b2");
            if (data.combo) {
                const combo = findChild(browser, data.combo);
                combo.forceActiveFocus();
                keyClick(data.key);
            } else {
                mouseClick(buttonNamed(data.button));
            }
            compare(app.log, data.expect);
            compare(librarySpy.count, data.library ?? 0);
        }

        // A bin's name shows as typed, markup and entities included.
        function test_binNameIsShownAsTyped() {
            const bins = app.bins;
            const name = "<b>Family</b> &amp; friends";
            app.bins = [{ id: "b3", name: name }];
            const button = buttonNamed(name);
            verify(button);
            compare(button.contentItem.textFormat, Text.PlainText);
            compare(button.contentItem.text, name);
            app.bins = bins;
        }

        // A long bin name is cut short: the bar still holds the size slider.
        function test_longBinNameLeavesTheSlider() {
            const bins = app.bins;
            const name = "The whole wedding weekend at the lake with every friend from school";
            app.bins = [{ id: "b3", name: name }];
            browser.width = 760;
            const button = buttonNamed(name);
            verify(button);
            const bar = findChild(browser, "browserBar");
            const slider = findChild(browser, "sizeSlider");
            tryVerify(() => button.width > 0 && !isPolishScheduled(slider.parent), Waits.limit);
            const right = slider.mapToItem(bar, slider.width, 0).x;
            const truncated = button.contentItem.truncated;
            app.bins = bins;
            verify(right <= bar.width, right + " > " + bar.width);
            verify(truncated);
        }

        // The slider's ends, and a value between whole numbers rounded.
        function test_size_data() {
            return [
                { tag: "smallest", to: -50, size: 56, cell: [66, 70] },
                { tag: "largest", to: 200, size: 200, cell: [210, 214] }
            ];
        }

        function test_size(data) {
            const slider = findChild(browser, "sizeSlider");
            const handle = slider.handle;
            mousePress(handle, handle.width / 2, handle.height / 2);
            mouseMove(slider, slider.width / 2, slider.height / 2, -1, Qt.LeftButton);
            mouseMove(slider, data.to, slider.height / 2, -1, Qt.LeftButton);
            mouseRelease(slider, data.to, slider.height / 2);
            compare(pageStandIn.thumbSize, data.size);
            const first = cell(0);
            compare([first.width, first.height], data.cell);
            // Both ends fit the cache's 320 px pictures at one pixel per point.
            compare(findChild(first, "photoPicture").sourceSize, Qt.size(320, 320));
        }

        // Past 320 pixels a cell asks the cache's larger pictures.
        function test_largeCellsAskLargerPictures() {
            pageStandIn.thumbSize = 330;
            compare(findChild(cell(0), "photoPicture").sourceSize, Qt.size(640, 640));
        }

        function test_sizeRounds() {
            const slider = findChild(browser, "sizeSlider");
            slider.forceActiveFocus();
            // Each step adds a tenth; six of them pass the half.
            for (let i = 0; i < 6; ++i)
                keyClick(Qt.Key_Right);
            compare(pageStandIn.thumbSize, 93);
        }

        function test_picture_data() {
            return [
                { tag: "upright", rotation: 0, used: false, swapped: false },
                { tag: "quarter turn, placed", rotation: 90, used: true, swapped: true },
                { tag: "half turn", rotation: 180, used: false, swapped: false },
                { tag: "three quarters", rotation: 270, used: false, swapped: true }
            ];
        }

        function test_picture(data) {
            pageStandIn.thumbSize = 120;
            photoList.setProperty(1, "thumb", "image://spread/0/1");
            photoList.setProperty(1, "userRotation", data.rotation);
            photoList.setProperty(1, "used", data.used);
            const picture = findChild(cell(1), "photoPicture");
            const area = picture.parent;
            verify(area.width !== area.height);
            verify(picture.visible);
            compare(picture.rotation, data.rotation);
            compare([picture.width, picture.height], data.swapped ? [area.height, area.width] : [area.width, area.height]);
            compare(picture.opacity, data.used ? 0.4 : 1);
            // A photograph whose file is missing keeps a bare tile.
            verify(!findChild(cell(2), "photoPicture").visible);
        }

        function test_clicks_data() {
            return [
                { tag: "plain", modifiers: Qt.NoModifier, expect: ["photos.select(2,false,false)"] },
                { tag: "toggle", modifiers: Qt.ControlModifier, expect: ["photos.select(2,true,false)"] },
                { tag: "run", modifiers: Qt.ShiftModifier, expect: ["photos.select(2,false,true)"] },
                { tag: "run added", modifiers: Qt.ControlModifier | Qt.ShiftModifier, expect: ["photos.select(2,true,true)"] },
                { tag: "double", double: true, expect: ["photos.select(2,false,false)", "album.placePhoto(p2)"] }
            ];
        }

        function test_clicks(data) {
            const c = cell(2);
            if (data.double)
                mouseDoubleClickSequence(c, c.width / 2, c.height / 2);
            else
                mouseClick(c, c.width / 2, c.height / 2, Qt.LeftButton, data.modifiers);
            compare(app.log, data.expect);
        }

        // A move under the threshold is a click; past it, a drag that selects
        // nothing, carries the photograph from outside the album and, even
        // when the photo list is remade meanwhile, is dropped where released.
        function test_drag_data() {
            return [
                { tag: "under the threshold", move: 6, expect: ["photos.select(1,false,false)"], received: null },
                { tag: "onto a spread", move: 60, expect: [], received: { assetId: "p1", fromSpread: -1 } },
                { tag: "list remade meanwhile", move: 60, remake: true, expect: [], received: { assetId: "p1", fromSpread: -1 } }
            ];
        }

        function test_drag(data) {
            photoList.setProperty(1, "thumb", "image://spread/0/2");
            const c = cell(1);
            mousePress(c, 20, 20);
            mouseMove(c, 20 + data.move / 2, 20, -1, Qt.LeftButton);
            mouseMove(c, 20 + data.move, 20, -1, Qt.LeftButton);
            if (data.move > 8) {
                verify(pageStandIn.draggingInTimeline);
                verify(ghostItem.visible);
                compare(ghostItem.source, "image://spread/0/2");
                if (data.remake)
                    photos(3);
                mouseMove(target, 50, 50, -1, Qt.LeftButton);
                compare(pageStandIn.dragPointerX, target.x + 50);
                mouseRelease(target, 50, 50);
            } else {
                mouseRelease(c, 20 + data.move, 20);
            }
            compare(app.log, data.expect);
            compare(target.received, data.received);
            verify(!pageStandIn.draggingInTimeline);
            compare(pageStandIn.dragPointerX, -1);
            verify(!ghostItem.visible);
        }

        // A browser that goes during its drag leaves no drag state behind.
        function test_dragOutlivedByPage() {
            const c = cell(0);
            mousePress(c, 20, 20);
            mouseMove(c, 50, 20, -1, Qt.LeftButton);
            mouseMove(c, 80, 20, -1, Qt.LeftButton);
            verify(pageStandIn.draggingInTimeline);
            browser.destroy();
            tryVerify(() => !pageStandIn.draggingInTimeline, Waits.limit);
            compare(pageStandIn.dragPointerX, -1);
            verify(!ghostItem.visible);
            mouseRelease(root, 80, 20);
        }

        // Only a timeline photograph is taken off its spread, on the bar as on the grid.
        function test_dropHere_data() {
            return [
                { tag: "timeline photo on the grid", on: "photoGrid", card: cardComponent, from: 3, expect: ["templates.movePhotos(p4,3,-1,false)"] },
                { tag: "timeline photo on the bar", on: "browserBar", card: cardComponent, from: 0, expect: ["templates.movePhotos(p4,0,-1,false)"] },
                { tag: "browser photo", on: "photoGrid", card: cardComponent, from: -1, expect: [] },
                { tag: "without a spread", on: "photoGrid", card: looseCardComponent, expect: [] },
                { tag: "without a photograph", on: "photoGrid", card: blankCardComponent, expect: [] }
            ];
        }

        function test_dropHere(data) {
            const area = findChild(browser, data.on);
            const point = area.mapToItem(root, area.width / 2, area.height / 2);
            const card = createTemporaryObject(data.card, root, { x: point.x, y: point.y });
            if (data.from !== undefined)
                card.fromSpread = data.from;
            card.Drag.active = true;
            card.Drag.drop();
            card.Drag.active = false;
            compare(app.log, data.expect);
        }

        function test_empty_data() {
            return [
                { tag: "no photographs", rows: 0, total: 0, text: "Import photographs in the Library to place them here." },
                { tag: "all filtered out", rows: 0, total: 5, text: "No photographs match the Library's current filters." },
                { tag: "every one placed, unused chosen", rows: 0, total: 5, used: 5, unused: true, text: "Every photograph is placed. Choose \"All images\" to see them." },
                { tag: "unused ones filtered out", rows: 0, total: 5, used: 2, unused: true, text: "No unused photographs match the Library's current filters." },
                { tag: "every one placed, all chosen", rows: 0, total: 5, used: 5, text: "No photographs match the Library's current filters." },
                { tag: "photographs", rows: 2, total: 5, text: "" }
            ];
        }

        function test_empty(data) {
            photos(data.rows);
            photoList.totalCount = data.total;
            photoList.usedCount = data.used ?? 0;
            if (data.unused) {
                // Chosen in the browser's own drop-down, as the user does.
                findChild(browser, "usedChoice").forceActiveFocus();
                keyClick(Qt.Key_Down);
                compare(photoList.unusedOnly, true);
            }
            const empty = findChild(browser, "emptyText");
            compare(empty.visible, data.text !== "");
            if (data.text !== "")
                compare(empty.text, data.text);
        }

        function test_inactivePageHoldsNoCells() {
            tryCompare(grid(), "count", 6, Waits.limit);
            pageStandIn.active = false;
            compare(grid().count, 0);
            photos(4);
            compare(grid().count, 0);
            pageStandIn.active = true;
            tryCompare(grid(), "count", 4, Waits.limit);
        }
    }
}
