import QtQuick
import QtQuick.Controls.Basic
import QtTest
import BrevoTest
import Brevolinta

// The library page, its tiles and the photo context menu against a stand-in
// controller. Run twice: at pixel ratio 1 and 2.
Item {
    id: root

    width: 1400
    height: 800

    LibraryStandIn {
        id: app
    }

    Component {
        id: pageComponent

        LibraryPage {
            width: root.width
            height: root.height - 40
            y: 40
            active: true
        }
    }

    CTextField {
        id: field

        width: 100
    }

    // A bin row's stand-in: the drop target of the tiles' drag.
    DropArea {
        id: bin

        property var dropped: []

        x: 200
        width: 200
        height: 40
        z: 10
        keys: ["brevo/photos"]
        onDropped: drop => dropped.push(Array.from(drop.keys))
    }

    SignalSpy {
        id: editSpy

        signalName: "editRequested"
    }

    TestCase {
        id: test

        property var page: null

        name: "Library"
        when: windowShown

        function init() {
            failOnWarning(/./);
            app.reset();
            bin.dropped = [];
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.window.active, Waits.limit);
            page = createTemporaryObject(pageComponent, root);
            editSpy.target = page;
            editSpy.clear();
            page.forceActiveFocus();
            tryVerify(() => child("photoGrid").height > 0, Waits.limit);
        }

        function child(name) {
            return findChild(page, name);
        }

        function rows(n, extra) {
            const list = [];
            for (let i = 0; i < n; ++i)
                list.push(Object.assign({ fileName: "p" + i + ".jpg" }, extra || {}));
            app.fill(list);
        }

        function tile(row) {
            const grid = child("photoGrid");
            tryVerify(() => grid.tileAt(row) !== null, Waits.limit);
            return grid.tileAt(row);
        }

        function menu() {
            return findChild(page, "photoContextMenu");
        }

        function entries() {
            const m = menu();
            const out = [];
            for (let i = 0; i < m.count; ++i) {
                const item = m.itemAt(i);
                if (item.text !== undefined && item.hint !== undefined && item.visible)
                    out.push(item.text + "|" + item.hint + "|" + item.enabled);
            }
            return out;
        }

        // Keys act on the selection while nothing takes text; typed into a
        // field they set nothing.
        function test_keys_data() {
            return [
                { tag: "0", key: Qt.Key_0, call: "setStars(0)" },
                { tag: "3", key: Qt.Key_3, call: "setStars(3)" },
                { tag: "5", key: Qt.Key_5, call: "setStars(5)" },
                { tag: "6", key: Qt.Key_6, call: "setLabel(red)" },
                { tag: "7", key: Qt.Key_7, call: "setLabel(yellow)" },
                { tag: "8", key: Qt.Key_8, call: "setLabel(green)" },
                { tag: "9", key: Qt.Key_9, call: "setLabel(blue)" },
                { tag: "P", key: Qt.Key_P, call: "setFlag(1)" },
                { tag: "X", key: Qt.Key_X, call: "setFlag(-1)" },
                { tag: "U", key: Qt.Key_U, call: "setFlag(0)" },
                { tag: "[", key: Qt.Key_BracketLeft, call: "rotateSelection(-90)" },
                { tag: "]", key: Qt.Key_BracketRight, call: "rotateSelection(90)" },
                { tag: "Left", key: Qt.Key_Left, call: "photos.step(-1)" },
                { tag: "Right", key: Qt.Key_Right, call: "photos.step(1)" },
                { tag: "Delete", key: Qt.Key_Delete, call: "removeSelectedPhotos()" },
                { tag: "Backspace", key: Qt.Key_Backspace, call: "removeSelectedPhotos()" }
            ];
        }

        function test_keys(data) {
            rows(4);
            app.photos.selectRows([1]);
            field.forceActiveFocus();
            keyClick(data.key);
            compare(app.log, []);
            page.forceActiveFocus();
            keyClick(data.key);
            compare(app.log, [data.call]);
        }

        function test_deleteNeedsSelectionAndDNeedsPhotos() {
            keyClick(Qt.Key_D);
            compare(editSpy.count, 0);
            rows(3);
            keyClick(Qt.Key_Delete);
            keyClick(Qt.Key_Backspace);
            compare(app.log, []);
            keyClick(Qt.Key_D);
            compare(editSpy.count, 1);
        }

        function test_spaceMakesRowZeroCurrent() {
            keyClick(Qt.Key_Space);
            verify(!page.loupe);
            compare(app.log, []);
            rows(3);
            keyClick(Qt.Key_Space);
            compare(app.log, ["photos.select(0,false,false)"]);
            verify(page.loupe);
            verify(!child("photoGrid").visible);
            keyClick(Qt.Key_Space);
            verify(!page.loupe);
        }

        function test_escapeClosesPreviewThenClearsEvenWhileTyping() {
            rows(3);
            app.photos.selectRows([2]);
            page.loupe = true;
            field.forceActiveFocus();
            keyClick(Qt.Key_Escape);
            verify(!page.loupe);
            compare(app.photos.selectedCount, 1);
            keyClick(Qt.Key_Escape);
            compare(app.log, ["photos.clearSelection()"]);
            compare(page.info, null);
        }

        function test_countText_data() {
            return [
                { tag: "empty", shown: 0, total: 0, selected: [], text: "0 photos" },
                { tag: "one", shown: 1, total: 1, selected: [], text: "1 photo" },
                { tag: "filtered", shown: 12, total: 40, selected: [0, 1, 2], text: "12 of 40 photos  ·  3 selected" }
            ];
        }

        function test_countText(data) {
            rows(data.shown);
            app.photos.totalCount = data.total;
            app.photos.selectRows(data.selected);
            compare(child("countText").text, data.text);
        }

        function test_compactBelow1180() {
            rows(1);
            for (const width of [1179, 1180]) {
                page.width = width;
                for (const name of ["editButton", "addPhotosButton", "addFolderButton", "removeButton"])
                    compare(child(name).text !== "", width >= 1180, name);
                // Nothing else sets the tile size: the compact toolbar keeps it.
                verify(child("tileSizeControl").visible);
            }
        }

        // The tile-size control stays while the bar has room for it beside
        // its start, the count cut short; it never covers the start.
        function test_tileSizeKeepsItsPlaceWhileThereIsRoom_data() {
            return [
                { tag: "compact", width: 1100, missing: 0, shown: true },
                { tag: "compact, missing photographs", width: 1100, missing: 2, shown: true },
                { tag: "narrow, missing photographs", width: 720, missing: 2, shown: false }
            ];
        }

        function test_tileSizeKeepsItsPlaceWhileThereIsRoom(data) {
            rows(3);
            app.photos.selectRows([0, 1, 2]);
            app.photos.missingCount = data.missing;
            page.width = data.width;
            const control = child("tileSizeControl");
            const start = child("findButton").parent;
            tryVerify(() => !isPolishScheduled(start) && !isPolishScheduled(control.parent), Waits.limit);
            compare(control.visible, data.shown);
            if (control.visible)
                verify(start.mapToItem(page, start.width, 0).x <= control.mapToItem(page, 0, 0).x);
        }

        function test_missingPillFilters() {
            rows(3);
            app.photos.missingCount = 2;
            const pill = child("missingPill");
            verify(pill.visible);
            tryVerify(() => pill.width > 0, Waits.limit);
            // The toolbar's row places the pill in a polish pass.
            tryVerify(() => !isPolishScheduled(pill.parent), Waits.limit);
            compare(child("missingText").text, "2 missing");
            mouseClick(pill);
            verify(app.photos.missingOnly);
            compare(pill.color, Theme.danger);
            mouseClick(pill);
            verify(!app.photos.missingOnly);
            compare(app.log, ["photos.missingOnly=true", "photos.missingOnly=false"]);
        }

        function test_progressBand_data() {
            return [
                { tag: "import", part: "import", running: "importing", done: "importDone", total: "importTotal",
                    searching: "Scanning folders…", counting: "Importing 3 of 10", cancelButton: "cancelImportButton",
                    cancel: "cancelImport()", held: ["addPhotosButton", "addFolderButton"], hidesEmptyState: true },
                { tag: "relink", part: "relink", running: "relinking", done: "relinkDone", total: "relinkTotal",
                    searching: "Searching for the missing photographs…", counting: "Checking 3 of 10 files found",
                    cancelButton: "cancelRelinkButton", cancel: "cancelRelink()", held: ["findButton"], hidesEmptyState: false }
            ];
        }

        function test_progressBand(data) {
            app.photos.missingCount = 2;
            const band = child(data.part + "Band");
            verify(!band.visible);
            for (const name of data.held)
                verify(child(name).enabled, name);
            // The band comes and goes where the pointer is not.
            mouseMove(child("libraryToolbar"), 5, 5);
            app.fileWork[data.running] = true;
            verify(band.visible);
            compare(child("emptyState").visible, !data.hidesEmptyState);
            compare(child(data.part + "Text").text, data.searching);
            compare(child(data.part + "Fill").width, 0);
            for (const name of data.held)
                verify(!child(name).enabled, name);
            app.fileWork[data.total] = 10;
            app.fileWork[data.done] = 3;
            compare(child(data.part + "Text").text, data.counting);
            tryVerify(() => child(data.part + "Fill").width > 0, Waits.limit);
            tryCompare(child("importRoom"), "height", band.height, Waits.limit);
            mouseClick(child(data.cancelButton));
            compare(app.log, [data.cancel]);
        }

        function test_emptyStates_data() {
            return [
                { tag: "empty project", total: 0, bin: "", filters: false, title: "Drop photographs or folders here", clear: false, add: true },
                { tag: "empty bin", total: 5, bin: "b1", filters: false, title: "This bin is empty", clear: false, add: false },
                { tag: "bin with filters", total: 5, bin: "b1", filters: true, title: "No photographs match", clear: true, add: false },
                { tag: "filters", total: 5, bin: "", filters: true, title: "No photographs match", clear: true, add: false }
            ];
        }

        function test_emptyStates(data) {
            app.photos.totalCount = data.total;
            app.photos.binFilter = data.bin;
            app.photos.filtersActive = data.filters;
            verify(child("emptyState").visible);
            compare(child("emptyTitle").text, data.title);
            compare(child("clearFiltersButton").visible, data.clear);
            compare(child("emptyAddPhotos").visible, data.add);
            if (data.clear) {
                mouseClick(child("clearFiltersButton"));
                compare(app.log, ["photos.clearFilters()"]);
            }
        }

        function test_previewEndsOnProjectChangeAndEmptyList() {
            rows(2);
            page.toggleLoupe();
            verify(page.loupe);
            app.projectChanged();
            verify(!page.loupe);
            page.toggleLoupe();
            verify(page.loupe);
            app.photos.clear();
            verify(!page.loupe);
        }

        // 500 px at tile 180: two cells of 250 × 224; the tile asks for its
        // well's size in device pixels.
        function test_gridAndPictureSize_data() {
            return [
                { tag: "ratio 1", ratio: 1, source: Qt.size(240, 195) },
                { tag: "ratio 2", ratio: 2, source: Qt.size(480, 390) }
            ];
        }

        function test_gridAndPictureSize(data) {
            page.binsVisible = false;
            page.inspectorVisible = false;
            page.width = 520;
            rows(3, { thumb: "qrc:/qt/qml/Brevolinta/wedding-l-01.jpg" });
            const grid = child("photoGrid");
            tryCompare(grid, "width", 500, Waits.limit);
            compare(grid.cellWidth, 250);
            compare(grid.cellHeight, 224);
            const t = tile(0);
            compare(t.width, 250);
            compare(findChild(t, "well").width, 240);
            compare(findChild(t, "well").height, 195);
            if (t.pixelRatio !== data.ratio)
                skip("the screen's pixel ratio is " + t.pixelRatio);
            compare(findChild(t, "picture").sourceSize, data.source);
        }

        function test_currentRowIsRevealed() {
            rows(300);
            for (const name of ["libraryToolbar", "pageColumn"])
                waitForItemPolished(child(name), Waits.limit);
            const grid = child("photoGrid");
            const inView = row => {
                const item = grid.itemAtIndex(Math.floor(row / grid.columns));
                // The view scrolls by whole pixels.
                return item !== null && item.y >= grid.contentY - 1 && item.y + grid.cellHeight <= grid.contentY + grid.height + 1;
            };
            app.photos.selectRows([250]);
            tryVerify(() => inView(250), Waits.limit);
            // Marks and filters announce a selection change too.
            grid.contentY = 0;
            verify(!inView(250));
            app.photos.selectionChanged();
            tryVerify(() => inView(250), Waits.limit);
        }

        // A change reaches the tiles in sight at once and those laid out
        // below the view once the frame that shows it is handed over.
        function test_tilesOutOfSightFollowLater() {
            rows(120);
            // The filter row may wait for the pointer to leave, and lay out nothing.
            for (const name of ["libraryToolbar", "pageColumn", "photoGrid"])
                waitForItemPolished(child(name), Waits.limit);
            const grid = child("photoGrid");
            let below = -1;
            for (let line = 0; below < 0 && line * grid.columns < 120; ++line) {
                const item = grid.itemAtIndex(line);
                if (item !== null && item.y >= grid.contentY + grid.height)
                    below = line * grid.columns;
            }
            verify(below > 0, "a row laid out below the view");
            const hidden = grid.tileAt(below);
            app.photos.setProperty(below, "fileName", "later.jpg");
            app.photos.setProperty(0, "fileName", "first.jpg");
            compare(tile(0).fileName, "first.jpg");
            compare(hidden.fileName, "p" + below + ".jpg");
            tryCompare(hidden, "fileName", "later.jpg", Waits.limit);
        }

        // The rows a scroll needs are made while the list rests at its top,
        // so that scrolling down reuses rows and makes none.
        function test_rowsForAScrollAreMadeAtRest() {
            rows(400);
            const grid = child("photoGrid");
            tryVerify(() => grid.rowsAlive >= grid.rowsForScroll && grid.cacheBuffer === grid.buffer, Waits.limit);
            const alive = grid.rowsAlive;
            for (let y = 0; y <= 3 * grid.buffer; y += grid.cellHeight / 2) {
                grid.contentY = y;
                waitForItemPolished(grid, Waits.limit);
                wait(20);
            }
            wait(100);
            compare(grid.rowsAlive, alive);
            verify(grid.itemAtIndex(Math.floor(3 * grid.buffer / grid.cellHeight)) !== null);
        }

        // A tile in sight shows a changed photograph's name at once and asks
        // for its picture after the frame; a photograph without a picture
        // shows so at once.
        function test_pictureFollowsAfterTheFrame() {
            const first = "qrc:/qt/qml/Brevolinta/wedding-l-01.jpg";
            const second = "qrc:/qt/qml/Brevolinta/wedding-l-02.jpg";
            rows(2, { thumb: first });
            const t = tile(0);
            const picture = findChild(t, "picture");
            tryCompare(picture, "status", Image.Ready, Waits.limit);
            app.photos.setProperty(0, "thumb", second);
            app.photos.setProperty(0, "fileName", "next.jpg");
            compare(t.fileName, "next.jpg");
            compare(t.thumb, first);
            verify(!picture.visible);
            verify(!findChild(t, "noPicture").visible);
            tryCompare(t, "thumb", second, Waits.limit);
            verify(picture.visible);
            tryCompare(picture, "status", Image.Ready, Waits.limit);

            app.photos.setProperty(1, "thumb", second);
            compare(tile(1).thumb, first);
            app.photos.setProperty(1, "thumb", "");
            app.photos.setProperty(1, "missing", true);
            const gone = tile(1);
            compare(gone.thumb, "");
            verify(findChild(gone, "noPicture").visible);
            wait(50);
            compare(gone.thumb, "");
            verify(findChild(gone, "noPicture").visible);
        }

        function test_badges_data() {
            return [
                { tag: "raw", row: { isRaw: true, format: "NEF" }, shown: ["formatBadge"] },
                { tag: "raster", row: { format: "JPG" }, shown: [] },
                { tag: "pick", row: { flag: 1 }, shown: ["flagBadge"], flag: TileIcons.pick },
                { tag: "reject", row: { flag: -1 }, shown: ["flagBadge"], flag: TileIcons.reject },
                { tag: "edited flagged", row: { edited: true, flag: 1 }, shown: ["flagBadge", "editedBadge"], editedIn: 30 },
                { tag: "edited", row: { edited: true }, shown: ["editedBadge"], editedIn: 6 },
                { tag: "recipe unread", row: { recipeUnread: true }, shown: ["recipeUnreadMark"], unreadIn: 6 },
                { tag: "recipe unread flagged", row: { recipeUnread: true, flag: -1 }, shown: ["flagBadge", "recipeUnreadMark"], unreadIn: 30 },
                { tag: "3 stars", row: { stars: 3 }, shown: ["ratingPill"], pill: 64 },
                { tag: "purple", row: { colorLabel: "purple" }, shown: ["labelDot"] },
                { tag: "unknown label", row: { colorLabel: "teal" }, shown: [] }
            ];
        }

        function test_badges(data) {
            rows(1, data.row);
            const t = tile(0);
            for (const name of ["formatBadge", "flagBadge", "editedBadge", "recipeUnreadMark", "ratingPill", "labelDot"])
                compare(findChild(t, name).visible, data.shown.includes(name), name);
            const well = findChild(t, "well");
            if (data.row.isRaw)
                compare(findChild(t, "formatBadge").children[0].text, "NEF");
            if (data.flag)
                compare(findChild(t, "flagBadge").source, data.flag);
            if (data.editedIn) {
                const badge = findChild(t, "editedBadge");
                compare(well.width - badge.x - badge.width, data.editedIn);
            }
            if (data.unreadIn) {
                const mark = findChild(t, "recipeUnreadMark");
                compare(well.width - mark.x - mark.width, data.unreadIn);
                const badge = findChild(t, "recipeUnreadBadge");
                compare(badge.source, TileIcons.recipeUnread);
                compare(badge.ToolTip.text, "The stored edit could not be read.");
            }
            if (data.pill) {
                const pill = findChild(t, "ratingPill");
                compare(pill.width, data.pill);
                compare(pill.source, TileIcons.pills[2]);
            }
            for (const name of data.shown)
                if (name !== "formatBadge")
                    tryCompare(findChild(t, name), "status", Image.Ready, Waits.limit);
        }

        function test_rejectDimsOverTime() {
            rows(1, { thumb: "qrc:/qt/qml/Brevolinta/wedding-l-01.jpg" });
            const picture = findChild(tile(0), "picture");
            tryCompare(picture, "opacity", 1, Waits.limit);
            app.photos.setProperty(0, "flag", -1);
            verify(picture.opacity > 0.35);
            tryCompare(picture, "opacity", 0.35, Waits.limit);
        }

        function test_noPicture_data() {
            return [
                { tag: "missing", row: { missing: true, stars: 2 }, text: "File not found", color: Theme.danger },
                { tag: "no address", row: {}, text: "Cannot be decoded", color: Theme.textFaint },
                { tag: "unreadable", row: { thumb: "file:///nowhere/garbage.jpg" }, text: "Cannot be decoded", color: Theme.textFaint }
            ];
        }

        function test_noPicture(data) {
            if (data.row.thumb)
                ignoreWarning(/Cannot open/);
            rows(1, data.row);
            const t = tile(0);
            tryVerify(() => findChild(t, "noPicture").visible, Waits.limit);
            const text = findChild(t, "noPictureText");
            compare(text.text, data.text);
            compare(text.color, data.color);
            compare(findChild(t, "ratingPill").visible, !!data.row.stars);
        }

        function test_rotationTurnsWithinTheArea() {
            rows(1, { userRotation: 90 });
            const picture = findChild(tile(0), "picture");
            // The well less its 4 px margin on each side.
            const well = picture.parent;
            compare(picture.rotation, 90);
            compare(picture.width, well.height - 8);
            compare(picture.height, well.width - 8);
            app.photos.setProperty(0, "userRotation", 180);
            compare(picture.width, well.width - 8);
        }

        function test_htmlNamesArePlainText() {
            rows(1, { fileName: "<b>bold</b>.jpg" });
            compare(findChild(tile(0), "nameLine").textFormat, Text.PlainText);
        }

        function test_plainPressSelectsAtOnce() {
            rows(6);
            const t = tile(2);
            mousePress(t, 20, 20);
            compare(app.log, ["photos.select(2,false,false)"]);
            mouseRelease(t, 20, 20);
            compare(app.log, ["photos.select(2,false,false)"]);
        }

        function test_clickInSelectionLeavesOne() {
            rows(6);
            app.photos.selectRows([0, 1, 2, 3, 4]);
            mouseClick(tile(1), 20, 20);
            compare(app.log, ["photos.select(1,false,false)"]);
            compare(app.photos.selectedCount, 1);
        }

        function dragTile(t, modifiers, button) {
            const to = t.mapFromItem(bin, 100, 20);
            mousePress(t, 20, 20, button || Qt.LeftButton, modifiers);
            mouseMove(t, 20, 26, -1, button || Qt.LeftButton, modifiers);
            for (let i = 1; i <= 10; ++i)
                mouseMove(t, 20 + (to.x - 20) * i / 10, 20 + (to.y - 20) * i / 10, -1, button || Qt.LeftButton, modifiers);
            mouseRelease(t, to.x, to.y, button || Qt.LeftButton, modifiers);
        }

        function test_dragCarriesTheSelection() {
            rows(6);
            app.photos.selectRows([0, 1, 2, 3, 4]);
            dragTile(tile(1));
            compare(bin.dropped.length, 1);
            compare(bin.dropped[0], ["brevo/photos"]);
            compare(app.log, []);
            compare(app.photos.selectedCount, 5);
        }

        function test_doubleClickOpensThePreview() {
            rows(3);
            mouseDoubleClickSequence(tile(1), 20, 20);
            compare(app.log, ["photos.select(1,false,false)", "photos.select(1,false,false)"]);
            verify(page.loupe);
        }

        function test_menuOpensPreviewAndEditor() {
            rows(3);
            openMenuOn(1);
            mouseClick(findChild(page, "largePreviewItem"));
            verify(page.loupe);
            tryCompare(menu(), "visible", false, Waits.limit);
            page.loupe = false;
            openMenuOn(1);
            mouseClick(findChild(page, "openInEditorItem"));
            compare(editSpy.count, 1);
        }

        function test_smallMoveIsAClick() {
            rows(6);
            app.photos.selectRows([0, 1]);
            const t = tile(1);
            mousePress(t, 20, 20);
            mouseMove(t, 28, 28);
            mouseRelease(t, 30, 30);
            compare(app.log, ["photos.select(1,false,false)"]);
            compare(bin.dropped.length, 0);
        }

        function test_ctrlPressTogglesOnRelease_data() {
            return [
                { tag: "ctrl", modifier: Qt.ControlModifier },
                { tag: "meta", modifier: Qt.MetaModifier }
            ];
        }

        function test_ctrlPressTogglesOnRelease(data) {
            rows(6);
            app.photos.selectRows([0]);
            const t = tile(3);
            mousePress(t, 20, 20, Qt.LeftButton, data.modifier);
            compare(app.log, []);
            mouseRelease(t, 20, 20, Qt.LeftButton, data.modifier);
            compare(app.log, ["photos.select(3,true,false)"]);
            compare(app.photos.selectedCount, 2);
            // A drag begun with the key held leaves the selection as it stood.
            app.log = [];
            app.photos.selectRows([0]);
            const t4 = tile(4);
            const carrier = findChild(t4, "dragCarrier");
            mousePress(t4, 20, 20, Qt.LeftButton, data.modifier);
            for (let i = 1; i <= 4; ++i)
                mouseMove(t4, 20 + 8 * i, 20 + 8 * i, -1, Qt.LeftButton, data.modifier);
            verify(carrier.Drag.active);
            compare(carrier.Drag.keys, ["brevo/photos"]);
            mouseRelease(t4, 52, 52, Qt.LeftButton, data.modifier);
            compare(app.log, []);
            compare(app.photos.selectedCount, 1);
        }

        function test_rightPress() {
            rows(6);
            app.photos.selectRows([0, 1, 2]);
            mousePress(tile(1), 20, 20, Qt.RightButton);
            compare(app.log, []);
            tryCompare(menu(), "opened", true, Waits.limit);
            compare(app.photos.selectedCount, 3);
            menu().close();
            tryCompare(menu(), "visible", false, Waits.limit);
            mouseRelease(tile(1), 20, 20, Qt.RightButton);
            mousePress(tile(4), 20, 20, Qt.RightButton);
            compare(app.log, ["photos.select(4,false,false)"]);
            compare(app.photos.selectedCount, 1);
            tryCompare(menu(), "opened", true, Waits.limit);
            menu().close();
            tryCompare(menu(), "visible", false, Waits.limit);
            mouseRelease(tile(4), 20, 20, Qt.RightButton);
            // Moving with the right button held never drags.
            dragTile(tile(4), Qt.NoModifier, Qt.RightButton);
            menu().close();
            compare(bin.dropped.length, 0);
        }

        function openMenuOn(row) {
            mousePress(tile(row), 20, 20, Qt.RightButton);
            mouseRelease(tile(row), 20, 20, Qt.RightButton);
            tryCompare(menu(), "opened", true, Waits.limit);
        }

        function test_menuEntries() {
            rows(4);
            app.photos.selectRows([1]);
            openMenuOn(1);
            compare(entries(), [
                "Open in Editor|D|true", "Large Preview|Space|true", "Copy Edits|Ctrl+Shift+C|true",
                "Paste Edits|Ctrl+Shift+V|false", "Apply Preset…||true", "Select All Photos|Ctrl+A|true",
                "Pick|P|true", "Reject|X|true", "Clear Flag|U|true", "Rotate Left|[|true", "Rotate Right|]|true",
                "Add to Bin…||true", "Show in File Manager||true", "Remove from Project|Delete|true"
            ]);
        }

        function test_menuActs_data() {
            return [
                { tag: "copy", item: "copyEditsItem", call: "editor.copyEditsFrom(id1)" },
                { tag: "paste", item: "pasteEditsItem", call: "editor.pasteSettings()" },
                { tag: "select all", item: "selectAllItem", call: "photos.selectAll()" },
                { tag: "remove", item: "removeItem", call: "removeSelectedPhotos()" },
                { tag: "reveal found file", item: "revealItem", call: "revealInFinder(/found/p1.jpg)", described: { resolvedPath: "/found/p1.jpg" } },
                { tag: "reveal recorded path", item: "revealItem", call: "revealInFinder(/stored/p1.jpg)" }
            ];
        }

        function test_menuActs(data) {
            rows(4);
            app.editor.canPaste = true;
            app.described = data.described || {};
            app.photos.selectRows([1]);
            openMenuOn(1);
            app.log = [];
            mouseClick(findChild(page, data.item));
            compare(app.log, [data.call]);
            tryCompare(menu(), "visible", false, Waits.limit);
        }

        // Every entry is whole at every count: the menu widens to the longest.
        function test_pasteCountsTheSelection_data() {
            return [
                { tag: "one", selected: 1, text: "Paste Edits" },
                { tag: "three", selected: 3, text: "Paste Edits to 3 Photos" },
                { tag: "ten", selected: 10, text: "Paste Edits to 10 Photos" },
                { tag: "a hundred and twenty", selected: 120, text: "Paste Edits to 120 Photos" }
            ];
        }

        function test_pasteCountsTheSelection(data) {
            rows(Math.max(4, data.selected));
            app.photos.selectRows([...Array(data.selected).keys()]);
            openMenuOn(0);
            compare(findChild(page, "pasteEditsItem").text, data.text);
            const m = menu();
            verify(m.width >= 248);
            for (let i = 0; i < m.count; ++i) {
                const entry = m.itemAt(i);
                const label = findChild(entry, "menuLabel");
                if (label && entry.visible)
                    verify(!label.truncated, entry.text);
            }
            compare(findChild(page, "ratingRow").width, m.width - 8);
        }

        function test_markRowsActAndClose() {
            rows(4);
            app.photos.selectRows([1, 2]);
            openMenuOn(1);
            mouseClick(findChild(findChild(page, "menuStars"), "star_3"));
            compare(app.log, ["setStars(4)"]);
            tryCompare(menu(), "visible", false, Waits.limit);
            openMenuOn(1);
            app.log = [];
            mouseClick(findChild(findChild(page, "menuDots"), "dot_purple"));
            compare(app.log, ["setLabel(purple)"]);
            tryCompare(menu(), "visible", false, Waits.limit);
        }

        function test_newBinFromSelection_data() {
            return [
                { tag: "made", created: "bin-1", log: ["createBin(New Bin)", "addSelectionToBin(bin-1)"] },
                { tag: "refused", created: "", log: ["createBin(New Bin)"] }
            ];
        }

        function test_newBinFromSelection(data) {
            rows(3);
            app.bins = [{ id: "b7", name: "Keepers" }];
            app.createdBin = data.created;
            app.photos.selectRows([0]);
            openMenuOn(0);
            mouseClick(findChild(page, "addToBinItem"));
            const bins = findChild(page, "binMenu");
            tryCompare(bins, "opened", true, Waits.limit);
            compare(bins.itemAt(2).text, "Keepers");
            app.log = [];
            mouseClick(findChild(page, "newBinItem"));
            compare(app.log, data.log);
            tryCompare(bins, "visible", false, Waits.limit);
        }

        function test_presetPicker() {
            rows(4);
            app.photos.selectRows([0, 1, 2]);
            openMenuOn(1);
            mouseClick(findChild(page, "applyPresetItem"));
            const picker = findChild(page, "presetPicker");
            tryCompare(picker, "opened", true, Waits.limit);
            compare(findChild(picker.contentItem, "presetTitle").text, "Apply a preset to 3 photographs");
            const search = findChild(picker.contentItem, "presetSearch");
            tryVerify(() => search.activeFocus, Waits.limit);
            compare(findChild(picker.contentItem, "presetCount").text, "4 presets");
            keyClick(Qt.Key_Space);
            keyClick(Qt.Key_Space);
            for (const letter of [Qt.Key_W, Qt.Key_A, Qt.Key_R, Qt.Key_M])
                keyClick(letter);
            keyClick(Qt.Key_Space);
            compare(app.log.filter(e => !e.startsWith("photos.")), []);
            compare(picker.shown.map(p => p.id), ["builtin:warm", "builtin:cool"]);
            compare(findChild(picker.contentItem, "presetCount").text, "2 presets");
            search.text = "zzz";
            compare(findChild(picker.contentItem, "presetCount").text, "0 presets");
            search.text = "mono";
            const list = findChild(picker.contentItem, "presetList");
            tryVerify(() => list.itemAtIndex(0) !== null, Waits.limit);
            mouseClick(list.itemAtIndex(0));
            compare(app.log, ["editor.applyPreset(builtin:mono)"]);
            tryCompare(picker, "visible", false, Waits.limit);
        }

        // Before the editor offers copying and presets, their entries and keys
        // are off and nothing warns.
        function test_editorWithoutClipboard() {
            app.editor = app.bareEditor;
            rows(3);
            app.photos.selectRows([0]);
            keyClick(Qt.Key_C, Qt.ControlModifier | Qt.ShiftModifier);
            keyClick(Qt.Key_V, Qt.ControlModifier | Qt.ShiftModifier);
            compare(app.log, []);
            openMenuOn(0);
            for (const name of ["copyEditsItem", "pasteEditsItem", "applyPresetItem"])
                verify(!findChild(page, name).enabled, name);
        }

        function test_editKeysWithClipboard() {
            rows(3);
            app.photos.selectRows([0]);
            keyClick(Qt.Key_V, Qt.ControlModifier | Qt.ShiftModifier);
            compare(app.log, []);
            keyClick(Qt.Key_C, Qt.ControlModifier | Qt.ShiftModifier);
            app.editor.canPaste = true;
            keyClick(Qt.Key_V, Qt.ControlModifier | Qt.ShiftModifier);
            compare(app.log, ["editor.copyEditsFrom(id0)", "editor.pasteSettings()"]);
        }
    }
}
