import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

// The designer's toolbars, the carousel's empty state and its export band on
// the stand-in controllers.
Item {
    id: root

    width: 1400
    height: 900

    AppStandIn {
        id: app
    }

    Component {
        id: pageComponent

        AlbumPage {
            anchors.fill: parent
        }
    }

    // A canvas that records the view commands it is given.
    Item {
        id: fakeCanvas

        property real scalePercent: 42.4
        property var calls: []

        function zoomBy(factor) {
            calls.push("zoomBy(" + factor + ")");
        }

        function resetView() {
            calls.push("resetView()");
        }

        function showSlide(slide, count) {
            calls.push("showSlide(" + slide + "," + count + ")");
        }

        function zoomToPercent(percent) {
            calls.push("zoomToPercent(" + percent + ")");
        }
    }

    // The page state the album toolbar reads, without the inspector that reads statistics of its own.
    Item {
        id: fakePage

        property bool active: false
        property bool navigationShown: false
        property bool handTool: false
        property bool freeEdit: false
        readonly property bool locked: !freeEdit
        property bool browserOpen: true
        property bool panelOpen: true
    }

    Component {
        id: albumBarComponent

        AlbumBar {
            width: 1000
            page: fakePage
        }
    }

    Component {
        id: carouselBarComponent

        CarouselBar {
            width: 1000
            canvas: fakeCanvas
            slide: 2
        }
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        id: test

        property var page: null

        name: "DesignerBars"
        when: windowShown

        function init() {
            app.reset();
            app.album.hasAlbum = true;
            fakeCanvas.calls = [];
            fakeCanvas.scalePercent = 42.4;
        }

        function makePage(props) {
            page = createTemporaryObject(pageComponent, root, props);
            verify(page);
            return page;
        }

        function part(name, within) {
            const item = findChild(within || page, name);
            verify(item, name);
            return item;
        }

        function entry(menu, text) {
            for (let i = 0; i < menu.count; ++i) {
                if (menu.itemAt(i) && menu.itemAt(i).text === text)
                    return menu.itemAt(i);
            }
            fail("no entry " + text);
        }

        // Opens the menu by its button and clicks the entry.
        function choose(button, menu, text) {
            mouseClick(button);
            tryCompare(menu, "opened", true, Waits.limit);
            mouseClick(entry(menu, text));
            tryCompare(menu, "visible", false, Waits.limit);
        }

        function test_albumToolTipsFollowTheLock_data() {
            return [
                { tag: "layout-driven", freeEdit: false, arrow: "Arrow tool: select a frame; drag a photograph onto another frame to swap them", hand: "Hand tool: drag a photograph to move it inside its frame" },
                { tag: "free editing", freeEdit: true, arrow: "Arrow tool: select and edit", hand: "Hand tool: drag to move the view" }
            ];
        }

        function test_albumToolTipsFollowTheLock(data) {
            makePage({ active: true, freeEdit: data.freeEdit });
            const bar = part("albumBar");
            compare(part("arrowTool", bar).tip, data.arrow);
            compare(part("handTool", bar).tip, data.hand);
            mouseClick(part("handTool", bar));
            verify(page.handTool);
            verify(part("handTool", bar).on && !part("arrowTool", bar).on);
            mouseClick(part("arrowTool", bar));
            verify(!page.handTool);
        }

        function test_albumAddMenu_data() {
            return [
                { tag: "frame", text: "Photo Frame", call: "album.addFrame()" },
                { tag: "text", text: "Text", call: "album.addText()" },
                { tag: "rectangle", text: "Rectangle", call: "album.addShape(rect)" },
                { tag: "ellipse", text: "Ellipse", call: "album.addShape(ellipse)" }
            ];
        }

        function test_albumAddMenu(data) {
            makePage({ active: true, freeEdit: true });
            const bar = part("albumBar");
            app.log = [];
            choose(part("addButton", bar), part("freeAddMenu", bar), data.text);
            compare(app.log, [data.call]);
        }

        function test_doneEndsFreeEditingAndClearsTheSelection() {
            makePage({ active: true });
            const bar = part("albumBar");
            verify(!part("addButton", bar).visible);
            verify(!part("doneButton", bar).visible);
            page.freeEdit = true;
            verify(part("addButton", bar).visible);
            verify(part("doneButton", bar).on);
            app.log = [];
            mouseClick(part("doneButton", bar));
            verify(!page.freeEdit);
            verify(page.locked);
            compare(app.log, ["album.clearSelection()"]);
            verify(!part("doneButton", bar).visible);
        }

        function test_statusPill_data() {
            return [
                { tag: "many", spreads: 12, used: 48, photos: 120, text: "12 spreads. 48/120 images used." },
                { tag: "one spread", spreads: 1, used: 3, photos: 3, text: "1 spread. 3/3 images used." },
                { tag: "no spread", spreads: 0, used: 0, photos: 7, text: "0 spreads. 0/7 images used." }
            ];
        }

        function test_statusPill(data) {
            app.album.stats = { spreads: data.spreads, used: data.used, photos: data.photos };
            makePage({ active: true });
            const pill = part("statusPill", part("albumBar"));
            verify(pill.visible);
            compare(pill.children[0].text, data.text);
            compare(pill.implicitWidth, pill.children[0].implicitWidth + 40);
        }

        function test_statusPillFollowsTheStatistics() {
            app.album.stats = { spreads: 2, used: 1, photos: 5 };
            makePage({ active: true });
            const pill = part("statusPill", part("albumBar"));
            app.album.stats = { spreads: 3, used: 4, photos: 5 };
            compare(pill.children[0].text, "3 spreads. 4/5 images used.");
        }

        function test_statusPillReadsNothingWhileInactive() {
            app.album.stats = app.album.countedStats({ spreads: 4, used: 2, photos: 9 });
            fakePage.active = false;
            const bar = createTemporaryObject(albumBarComponent, root);
            verify(bar);
            const pill = part("statusPill", bar);
            compare(pill.children[0].text, "");
            compare(pill.implicitWidth, 40);
            compare(app.album.statsCounter.reads, 0);
            fakePage.active = true;
            compare(pill.children[0].text, "4 spreads. 2/9 images used.");
            verify(app.album.statsCounter.reads > 0);
            fakePage.active = false;
            compare(pill.children[0].text, "");
        }

        function test_export_data() {
            return [
                { tag: "ready", album: true, printing: false, enabled: true },
                { tag: "no album", album: false, printing: false, enabled: false },
                { tag: "print export running", album: true, printing: true, enabled: false }
            ];
        }

        function test_export(data) {
            app.album.hasAlbum = data.album;
            app.print.exporting = data.printing;
            makePage({ active: true });
            const bar = part("albumBar");
            const button = part("exportButton", bar);
            compare(button.enabled, data.enabled);
            compare(button.background.opacity, data.enabled ? 1 : 0.5);
            compare(part("statusPill", bar).visible, data.album);
            const dialog = part("printExportDialog");
            // Export is always for every spread, whatever the dialog last showed.
            dialog.currentOnly = true;
            mouseClick(button);
            if (data.enabled) {
                tryCompare(dialog, "opened", true, Waits.limit);
                compare(dialog.currentOnly, false);
                dialog.close();
                tryCompare(dialog, "visible", false, Waits.limit);
            } else {
                verify(!dialog.visible);
            }
        }

        // Export's tip goes while a print export runs, whether it started
        // under the pointer or the pointer comes onto the button meanwhile.
        function test_exportTipGoesWhileThePrintRuns_data() {
            return [
                { tag: "print starts under the pointer", before: true },
                { tag: "pointer comes during the print", before: false }
            ];
        }

        function test_exportTipGoesWhileThePrintRuns(data) {
            app.album.hasAlbum = true;
            app.print.exporting = false;
            makePage({ active: true });
            const button = part("exportButton", part("albumBar"));
            mouseMove(button.parent, 1, 1);
            if (data.before) {
                mouseMove(button, button.width / 2, button.height / 2);
                tryVerify(() => button.ToolTip.toolTip.visible, Waits.limit);
            }
            app.print.exporting = true;
            mouseMove(button, button.width / 2 + 1, button.height / 2);
            tryVerify(() => button.hovered, Waits.limit);
            tryVerify(() => !button.ToolTip.toolTip.visible, Waits.limit);
            verify(!button.ToolTip.visible);
            app.print.exporting = false;
            tryVerify(() => button.ToolTip.visible, Waits.limit);
        }

        function test_albumPanelToggles_data() {
            return [
                { tag: "image browser", name: "browserToggle", property: "browserOpen", openTip: "Hide the image browser", closedTip: "Show the image browser" },
                { tag: "inspector", name: "panelToggle", property: "panelOpen", openTip: "Hide the inspector", closedTip: "Show the inspector" },
                { tag: "navigation", name: "navigationButton", property: "navigationShown", openTip: "Hide the sidebar and header", closedTip: "Show the sidebar and header" }
            ];
        }

        function test_albumPanelToggles(data) {
            makePage({ active: true, navigationShown: true });
            const button = part(data.name, part("albumBar"));
            verify(page[data.property]);
            verify(button.on);
            compare(button.tip, data.openTip);
            page[data.property] = false;
            verify(!button.on);
            compare(button.tip, data.closedTip);
        }

        function test_toggleButtonsWrite_data() {
            return [
                { tag: "album browser", mode: "album", bar: "albumBar", name: "browserToggle", property: "browserOpen" },
                { tag: "album inspector", mode: "album", bar: "albumBar", name: "panelToggle", property: "panelOpen" },
                { tag: "carousel browser", mode: "carousel", bar: "carouselBar", name: "browserToggle", property: "browserOpen" },
                { tag: "carousel panel", mode: "carousel", bar: "carouselBar", name: "panelToggle", property: "panelOpen" }
            ];
        }

        function test_toggleButtonsWrite(data) {
            app.social.kind = "carousel";
            makePage({ active: true, mode: data.mode });
            const button = part(data.name, part(data.bar));
            const before = page[data.property];
            mouseClick(button);
            compare(page[data.property], !before);
            mouseClick(button);
            compare(page[data.property], before);
        }

        function test_navigationButtonAsksTheWindow() {
            makePage({ active: true });
            spy.clear();
            spy.target = page;
            spy.signalName = "navigationRequested";
            mouseClick(part("navigationButton", part("albumBar")));
            compare(spy.count, 1);
        }

        function test_checkButton_data() {
            const three = ["Low resolution", "Empty frame", "Text near the edge"];
            return [
                { tag: "checks, panel closed", checks: three, panel: false, shown: true },
                { tag: "no checks", checks: [], panel: false, shown: false },
                { tag: "checks, panel open", checks: three, panel: true, shown: false }
            ];
        }

        function test_checkButton(data) {
            app.social.kind = "carousel";
            app.social.warnings = data.checks;
            makePage({ active: true, mode: "carousel", panelOpen: data.panel });
            const button = part("checkButton", part("carouselBar"));
            compare(button.visible, data.shown);
            if (!data.shown)
                return;
            compare(button.text, "3");
            compare(button.tip, "3 things to check before exporting — click to see them");
            mouseClick(button);
            verify(page.panelOpen);
            verify(!button.visible);
        }

        function test_carouselToolsAndTips() {
            app.social.kind = "carousel";
            makePage({ active: true, mode: "carousel" });
            const bar = part("carouselBar");
            compare(part("addButton", bar).tip, "Add a frame, text or a shape to this canvas");
            compare(part("viewButton", bar).tip, "What to show on the canvas, and zoom");
            compare(part("panelToggle", bar).tip, "Show the properties of the selection, the spread and the print check");
            page.panelOpen = true;
            compare(part("panelToggle", bar).tip, "Hide the properties panel");
            mouseClick(part("handTool", bar));
            verify(page.handTool && part("handTool", bar).active && !part("arrowTool", bar).active);
            mouseClick(part("arrowTool", bar));
            verify(!page.handTool);
            // The hand tool sits 2 px after the arrow tool.
            compare(part("handTool", bar).x - part("arrowTool", bar).x - part("arrowTool", bar).width, 2);
        }

        function test_carouselAddMenu_data() {
            return test_albumAddMenu_data();
        }

        function test_carouselAddMenu(data) {
            app.social.kind = "carousel";
            makePage({ active: true, mode: "carousel" });
            const bar = part("carouselBar");
            app.log = [];
            choose(part("addButton", bar), part("addMenu", bar), data.text);
            compare(app.log, [data.call]);
        }

        function test_viewSwitches_data() {
            return [
                { tag: "slide edges", text: "Slide Edges", owner: "album", property: "showGutter" },
                { tag: "grid", text: "Grid", owner: "album", property: "showGrid" },
                { tag: "rulers", text: "Rulers", owner: "page", property: "rulersOn" },
                { tag: "snapping", text: "Snapping", owner: "album", property: "snapping" }
            ];
        }

        function test_viewSwitches(data) {
            app.social.kind = "carousel";
            makePage({ active: true, mode: "carousel" });
            const owner = data.owner === "page" ? page : app.album;
            owner[data.property] = false;
            const bar = part("carouselBar");
            const menu = part("viewMenu", bar);
            const item = entry(menu, data.text);
            verify(!item.checked);
            choose(part("viewButton", bar), menu, data.text);
            compare(owner[data.property], true);
            verify(item.checked);
            choose(part("viewButton", bar), menu, data.text);
            compare(owner[data.property], false);
            verify(!item.checked);
            // The switches are shared with the album workspace: the tick follows them after a choice.
            owner[data.property] = true;
            verify(item.checked);
        }

        function test_viewCommands_data() {
            return [
                { tag: "zoom in", text: "Zoom In", call: "zoomBy(1.25)" },
                { tag: "zoom out", text: "Zoom Out", call: "zoomBy(0.8)" },
                { tag: "fit everything", text: "Fit Everything  (42%)", call: "resetView()" },
                { tag: "fit slide", text: "Fit Selected Slide", call: "showSlide(2,1)" },
                { tag: "actual pixels", text: "Actual Pixels (100%)", call: "zoomToPercent(100)" }
            ];
        }

        function test_viewCommands(data) {
            app.social.kind = "carousel";
            makePage({ active: true, mode: "carousel" });
            const bar = createTemporaryObject(carouselBarComponent, page, { page: page });
            verify(bar);
            choose(part("viewButton", bar), part("viewMenu", bar), data.text);
            compare(fakeCanvas.calls, [data.call]);
        }

        function test_fitLabelFollowsTheScale() {
            app.social.kind = "carousel";
            makePage({ active: true, mode: "carousel" });
            const bar = createTemporaryObject(carouselBarComponent, page, { page: page });
            const menu = part("viewMenu", bar);
            mouseClick(part("viewButton", bar));
            tryCompare(menu, "opened", true, Waits.limit);
            verify(entry(menu, "Fit Everything  (42%)"));
            fakeCanvas.scalePercent = 157.5;
            verify(entry(menu, "Fit Everything  (158%)"));
            menu.close();
        }

        function test_fillEmptyFrames_data() {
            return [
                { tag: "nothing picked", picked: 0, filled: 0, enabled: false, hint: false },
                { tag: "nothing to fill", picked: 2, filled: 0, enabled: true, hint: true },
                { tag: "filled", picked: 2, filled: 2, enabled: true, hint: false }
            ];
        }

        function test_fillEmptyFrames(data) {
            app.social.kind = "carousel";
            app.photos.selectedCount = data.picked;
            app.album.filled = data.filled;
            makePage({ active: true, mode: "carousel" });
            const bar = part("carouselBar");
            const menu = part("moreMenu", bar);
            const item = entry(menu, "Fill Empty Frames");
            compare(item.enabled, data.enabled);
            if (!data.enabled)
                return;
            app.log = [];
            choose(part("moreButton", bar), menu, "Fill Empty Frames");
            compare(app.log, ["album.fillEmptyFrames()"]);
            compare(part("toastHint").visible, data.hint);
        }

        function test_socialBarRequests_data() {
            return [
                { tag: "designs", signal: "designsRequested", opens: "designsPopup" },
                { tag: "look", signal: "lookRequested", opens: "socialLookPopup" },
                { tag: "layouts", signal: "layoutsRequested", opens: "slideLayoutsPopup" },
                { tag: "new", signal: "newRequested", opens: "newDocumentDialog", renaming: false },
                { tag: "rename", signal: "renameRequested", opens: "newDocumentDialog", renaming: true }
            ];
        }

        function test_socialBarRequests(data) {
            app.social.kind = "carousel";
            app.social.current = { id: "c1", name: "Summer", slides: 3 };
            makePage({ active: true, mode: "carousel" });
            const popup = part(data.opens);
            part("socialBar")[data.signal]();
            tryCompare(popup, "opened", true, Waits.limit);
            if (data.renaming !== undefined)
                compare(popup.renaming, data.renaming);
            popup.close();
            tryCompare(popup, "visible", false, Waits.limit);
        }

        function test_socialBarExportReachesTheWindow() {
            app.social.kind = "carousel";
            makePage({ active: true, mode: "carousel" });
            spy.clear();
            spy.target = page;
            spy.signalName = "socialExportRequested";
            part("socialBar").exportRequested("png", false);
            compare(spy.count, 1);
            compare(Array.from(spy.signalArguments[0]), ["png", false]);
        }

        function test_emptyState_data() {
            return [
                { tag: "wide", width: 1400, column: 460 },
                { tag: "narrow", width: 300, column: 260 }
            ];
        }

        function test_emptyState(data) {
            makePage({ active: true, mode: "carousel" });
            page.anchors.fill = undefined;
            page.width = data.width;
            page.height = 700;
            const empty = part("emptyState");
            verify(empty.visible);
            const button = part("newCarouselButton", empty);
            compare(button.text, "New Carousel…");
            compare(button.parent.width, data.column);
            compare(button.parent.children[0].text, "Carousel");
            const dialog = part("newDocumentDialog");
            mouseClick(button);
            tryCompare(dialog, "opened", true, Waits.limit);
            verify(!dialog.renaming);
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
        }

        function test_exportBand_data() {
            return [
                { tag: "start", done: 0, total: 5, text: "Exporting slide 1 of 5", fill: 0 },
                { tag: "under way", done: 2, total: 5, text: "Exporting slide 3 of 5", fill: 0.4 },
                { tag: "last written", done: 5, total: 5, text: "Exporting slide 5 of 5", fill: 1 },
                { tag: "nothing to write", done: 0, total: 0, text: "Exporting slide 0 of 0", fill: 0 }
            ];
        }

        function test_exportBand(data) {
            app.social.kind = "carousel";
            app.social.exporting = true;
            app.social.exportDone = data.done;
            app.social.exportTotal = data.total;
            makePage({ active: true, mode: "carousel" });
            const band = part("socialExportBand");
            verify(band.visible);
            compare(part("exportText", band).text, data.text);
            const track = part("exportTrack", band);
            verify(track.width > 0);
            compare(part("exportFill", band).width, track.width * data.fill);
            app.log = [];
            mouseClick(part("cancelExportButton", band));
            compare(app.log, ["social.cancelExport()"]);
            // Cancel only asks: the band stays until the export ends.
            verify(band.visible);
            app.social.exporting = false;
            verify(!band.visible);
        }
    }
}
