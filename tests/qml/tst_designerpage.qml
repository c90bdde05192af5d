import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

// The designer page on the stand-in controllers: its state, its regions and
// split views, its wiring, its buttons and the template window.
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

    // The template window sizes itself by the window it lies over.
    Component {
        id: windowComponent

        ApplicationWindow {
            property alias page: windowPage

            visible: true

            AlbumPage {
                id: windowPage

                anchors.fill: parent
                active: true
            }
        }
    }

    Component {
        id: inputComponent

        TextInput {
            text: "Caption"
        }
    }

    Component {
        id: saToolComponent

        SaTool {
            tip: "Arrow"
            iconName: "cursor"
        }
    }

    Component {
        id: glassToolComponent

        GlassTool {
            tip: "Next spread"
            iconName: "chevronRight"
        }
    }

    Component {
        id: glassLabelComponent

        GlassLabel {
            tip: "Zoom out"
            text: "-"
        }
    }

    Component {
        id: saButtonComponent

        SaButton {
            text: "Add"
        }
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        id: test

        property var page: null

        name: "DesignerPage"
        when: windowShown

        function init() {
            app.reset();
        }

        function makePage(props) {
            page = createTemporaryObject(pageComponent, root, props);
            verify(page);
            return page;
        }

        function part(name) {
            return findChild(page, name);
        }

        // Shown on screen: itself and every parent visible.
        function shown(name) {
            const item = part(name);
            verify(item, name);
            return item.visible;
        }

        function test_startingState_data() {
            return [
                { tag: "album", mode: "album", kind: "", panel: true, locked: true, social: false, document: true, checks: "album" },
                { tag: "carousel without one", mode: "carousel", kind: "", panel: false, locked: false, social: true, document: false, checks: "social" },
                { tag: "carousel", mode: "carousel", kind: "carousel", panel: false, locked: false, social: true, document: true, checks: "social" },
                { tag: "carousel on a collage", mode: "carousel", kind: "collage", panel: false, locked: false, social: true, document: false, checks: "social" }
            ];
        }

        function test_startingState(data) {
            app.social.kind = data.kind;
            app.album.warnings = ["album finding"];
            app.social.warnings = ["carousel finding"];
            makePage({ mode: data.mode });
            compare(page.panelOpen, data.panel);
            compare(page.browserOpen, true);
            compare(page.locked, data.locked);
            compare(page.social, data.social);
            compare(page.hasDocument, data.document);
            compare(page.checks, [data.checks === "album" ? "album finding" : "carousel finding"]);
            compare(page.dragPointerX, -1);
            compare(page.thumbSize, 92);
            // The first assignment replaces the mode's choice, and it stays.
            page.panelOpen = !data.panel;
            compare(page.panelOpen, !data.panel);
            page.panelOpen = data.panel;
            compare(page.panelOpen, data.panel);
        }

        function test_keys_data() {
            return [
                { tag: "inactive", active: false, photos: 2, expect: { keys: false, layoutKeys: false } },
                { tag: "typing", active: true, typing: true, photos: 2, expect: { keys: false, layoutKeys: false } },
                { tag: "locked with a selection", active: true, photos: 2, selected: 1, expect: { keys: true, layoutKeys: true } },
                { tag: "locked, no photographs", active: true, photos: 0, expect: { keys: true, layoutKeys: false } },
                { tag: "free, nothing selected", active: true, free: true, photos: 2, expect: { keys: true, layoutKeys: true } },
                { tag: "free with a selection", active: true, free: true, photos: 2, selected: 1, expect: { keys: true, layoutKeys: false } },
                { tag: "free with a selection, layouts open", active: true, free: true, photos: 2, selected: 1, layouts: true, expect: { keys: true, layoutKeys: true } },
                { tag: "carousel slide", mode: "carousel", kind: "carousel", active: true, slidePhotos: 2, expect: { keys: true, layoutKeys: false, slideKeys: true } },
                { tag: "carousel empty slide", mode: "carousel", kind: "carousel", active: true, slidePhotos: 0, expect: { keys: true, slideKeys: false } },
                { tag: "carousel with a selection", mode: "carousel", kind: "carousel", active: true, slidePhotos: 2, selected: 1, expect: { slideKeys: false } },
                { tag: "carousel page without one", mode: "carousel", active: true, slidePhotos: 2, expect: { slideKeys: false } }
            ];
        }

        function test_keys(data) {
            app.social.kind = data.kind || "";
            app.templates.spreadPhotos = data.photos === undefined ? -1 : data.photos;
            app.album.selectionCount = data.selected || 0;
            app.social.photosOnSlides = data.slidePhotos || 0;
            makePage({ mode: data.mode || "album", active: data.active, freeEdit: data.free === true, layoutsOpen: data.layouts === true });
            if (data.typing) {
                const input = createTemporaryObject(inputComponent, page);
                input.forceActiveFocus();
                verify(input.activeFocus);
            }
            for (const name in data.expect)
                compare(page[name], data.expect[name], name);
        }

        function test_lockChangeShowsTheWholeSpread_data() {
            return [
                { tag: "into free editing", from: false },
                { tag: "back to the layout", from: true }
            ];
        }

        function test_lockChangeShowsTheWholeSpread(data) {
            makePage({ freeEdit: data.from });
            const canvas = part("canvas");
            canvas.zoom = 3;
            compare(canvas.zoom, 3);
            spy.clear();
            spy.target = canvas;
            spy.signalName = "viewChanged";
            page.freeEdit = !data.from;
            compare(canvas.zoom, 1);
            // Once each for the canvas's editing mode, margin and workspace
            // colour, once for the one reset.
            compare(spy.count, 4);
        }

        function test_regions_data() {
            const album = ["albumBar", "mainSplit", "timelineBand", "imageBrowser", "albumPanel"];
            const carousel = ["carouselBar", "socialBar", "mainSplit", "strip", "imageBrowser"];
            return [
                { tag: "album", mode: "album", shows: album },
                { tag: "album, layouts open", mode: "album", layouts: true, shows: album.concat(["layoutPicker"]) },
                { tag: "album, panels closed", mode: "album", browser: false, panel: false, shows: ["albumBar", "mainSplit", "timelineBand"] },
                { tag: "album exporting", mode: "album", albumExport: true, shows: album.concat(["albumExportBand"]) },
                { tag: "album and print exporting", mode: "album", albumExport: true, printExport: true, shows: album },
                { tag: "carousel", mode: "carousel", kind: "carousel", layouts: true, shows: carousel },
                { tag: "carousel with inspector", mode: "carousel", kind: "carousel", panel: true, shows: carousel.concat(["albumPanel"]) },
                { tag: "carousel exporting", mode: "carousel", kind: "carousel", socialExport: true, shows: carousel.concat(["socialExportBand"]) },
                { tag: "no carousel", mode: "carousel", layouts: true, panel: true, shows: ["emptyState"] },
                { tag: "no carousel, exporting", mode: "carousel", socialExport: true, shows: ["emptyState", "socialExportBand"] }
            ];
        }

        function test_regions(data) {
            app.social.kind = data.kind || "";
            app.album.exporting = data.albumExport === true;
            app.print.exporting = data.printExport === true;
            app.social.exporting = data.socialExport === true;
            const props = { mode: data.mode, layoutsOpen: data.layouts === true, browserOpen: data.browser !== false };
            if (data.panel !== undefined)
                props.panelOpen = data.panel;
            makePage(props);
            const all = ["albumBar", "carouselBar", "socialBar", "emptyState", "toastHint", "albumExportBand", "socialExportBand", "mainSplit", "layoutPicker", "canvasHolder", "strip", "timelineBand", "imageBrowser", "albumPanel"];
            for (const name of all)
                compare(shown(name), data.shows.includes(name) || (name === "canvasHolder" && data.shows.includes("mainSplit")), name);
            // The bars take their own height; the canvas takes what is left.
            if (data.shows.includes("mainSplit"))
                tryVerify(() => part("canvasHolder").height > 300, Waits.limit, "the canvas takes the free height");
        }

        function test_stripHeight_data() {
            return [
                { tag: "low page", height: 759, strip: 100 },
                { tag: "tall page", height: 760, strip: 128 }
            ];
        }

        function test_stripHeight(data) {
            app.social.kind = "carousel";
            makePage({ mode: "carousel" });
            page.anchors.fill = undefined;
            page.width = 1200;
            page.height = data.height;
            tryCompare(part("strip"), "height", data.strip, Waits.limit);
        }

        // Drags a split handle from where it lies by (dx, dy).
        function dragHandle(split, x, y, dx, dy) {
            mousePress(split, x, y);
            for (let i = 1; i <= 4; ++i)
                mouseMove(split, x + dx * i / 4, y + dy * i / 4);
            mouseRelease(split, x + dx, y + dy);
        }

        function test_splitLimits_data() {
            return [
                { tag: "inspector widened", width: 1400, dx: -1200, panel: 460 },
                { tag: "inspector narrowed", width: 1400, dx: 1200, panel: 270 },
                { tag: "narrow page, inspector widened", width: 900, dx: -1200, canvasSide: 480 }
            ];
        }

        function test_splitLimits(data) {
            makePage({});
            page.anchors.fill = undefined;
            page.width = data.width;
            page.height = 900;
            const split = part("mainSplit");
            const left = part("verticalSplit");
            const panel = part("albumPanel");
            tryVerify(() => left.width > 0 && panel.width > 0, Waits.limit);
            dragHandle(split, left.width, split.height / 2, data.dx, 0);
            if (data.panel !== undefined)
                compare(panel.width, data.panel);
            if (data.canvasSide !== undefined)
                compare(left.width, data.canvasSide);
            verify(panel.width >= 270 && panel.width <= 460, panel.width);
            verify(left.width >= 480, left.width);
        }

        function test_verticalSplitLimits_data() {
            return [
                { tag: "browser widened", dy: -1200 },
                { tag: "browser narrowed", dy: 1200 }
            ];
        }

        function test_verticalSplitLimits(data) {
            makePage({});
            const split = part("verticalSplit");
            const column = part("designerColumn");
            const browser = part("imageBrowser");
            tryVerify(() => column.height > 0 && browser.height > 0, Waits.limit);
            dragHandle(split, split.width / 2, column.height + 2, 0, data.dy);
            verify(column.height >= 300, column.height);
            verify(browser.height >= 120, browser.height);
            verify(data.dy < 0 ? column.height === 300 : browser.height === 120);
        }

        function test_inspectorRequests_data() {
            return [
                { tag: "size", signal: "sizeRequested", args: [], dialog: "albumSizeDialog" },
                { tag: "close", signal: "closeRequested", args: [], panelOpen: false },
                { tag: "edit photo", signal: "editPhotoRequested", args: ["a7"], pageSignal: "editPhotoRequested" }
            ];
        }

        function test_inspectorRequests(data) {
            makePage({ active: true });
            const inspector = part("albumPanel");
            if (data.pageSignal) {
                spy.clear();
                spy.target = page;
                spy.signalName = data.pageSignal;
            }
            inspector[data.signal](...data.args);
            if (data.dialog)
                tryCompare(part(data.dialog), "opened", true, Waits.limit);
            if (data.panelOpen !== undefined)
                compare(page.panelOpen, data.panelOpen);
            if (data.pageSignal) {
                compare(spy.count, 1);
                compare(Array.from(spy.signalArguments[0]), data.args);
            }
        }

        function test_canvasTextRequestReachesTheTextBox() {
            makePage({ active: true });
            const inspector = part("albumPanel");
            const box = createTemporaryObject(inputComponent, inspector);
            inspector.textBox = box;
            part("canvas").textEditRequested();
            verify(box.activeFocus);
            compare(box.selectedText, "Caption");
        }

        function test_declaredSignalsKeepTheirArguments_data() {
            return [
                { tag: "export", signal: "exportRequested", args: ["pdf", true, false] },
                { tag: "kind", signal: "kindRequested", args: ["collage"] }
            ];
        }

        function test_declaredSignalsKeepTheirArguments(data) {
            makePage({ mode: "carousel" });
            spy.clear();
            spy.target = page;
            spy.signalName = data.signal;
            page[data.signal](...data.args);
            compare(spy.count, 1);
            compare(Array.from(spy.signalArguments[0]), data.args);
        }

        function test_fillFramesHintsWhenNothingWasPlaced_data() {
            return [
                { tag: "none placed", filled: 0, hint: true },
                { tag: "two placed", filled: 2, hint: false }
            ];
        }

        function test_fillFramesHintsWhenNothingWasPlaced(data) {
            app.album.filled = data.filled;
            makePage({});
            // Showing the inspector's document column counts the automatic build again.
            app.log = [];
            page.fillFrames();
            compare(app.log, ["album.fillEmptyFrames()"]);
            compare(shown("toastHint"), data.hint);
        }

        function test_buttons_data() {
            return [
                { tag: "SaTool", component: saToolComponent, width: 30, height: 26, delay: 600, dimmed: 1, on: Theme.saToolSelected, off: "#00000000" },
                { tag: "GlassTool", component: glassToolComponent, width: 30, height: 30, delay: 500, dimmed: 0.35, on: Qt.rgba(1, 1, 1, 0.22), off: "#00000000" },
                { tag: "GlassLabel", component: glassLabelComponent, width: 30, height: 30, delay: 500, dimmed: 0.35, on: Qt.rgba(1, 1, 1, 0.22), off: "#00000000" },
                { tag: "SaButton", component: saButtonComponent, height: 22, dimmed: 1, on: Theme.saControlOn, off: Theme.saControl }
            ];
        }

        function test_buttons(data) {
            const button = createTemporaryObject(data.component, root);
            verify(button);
            if (data.width !== undefined)
                compare(button.implicitWidth, data.width);
            compare(button.implicitHeight, data.height);
            if (data.delay !== undefined)
                compare(button.ToolTip.delay, data.delay);
            compare(Qt.colorEqual(button.background.color, data.off), true, "plain");
            button.on = true;
            compare(Qt.colorEqual(button.background.color, data.on), true, "chosen");
            button.enabled = false;
            compare(button.opacity, data.dimmed);
        }

        function test_glassToolRound() {
            const button = createTemporaryObject(glassToolComponent, root, { round: true });
            compare(button.background.radius, 15);
            compare(button.background.border.width, 1);
            compare(Qt.colorEqual(button.background.color, Qt.rgba(0.09, 0.09, 0.10, 0.55)), true);
        }

        function test_textButtonsFollowTheirLabel_data() {
            return [
                { tag: "SaButton", component: saButtonComponent, room: 20 },
                { tag: "GlassLabel", component: glassLabelComponent, room: 18 }
            ];
        }

        function test_textButtonsFollowTheirLabel(data) {
            const button = createTemporaryObject(data.component, root, { text: "Fit to the whole spread" });
            compare(button.implicitWidth, button.contentItem.implicitWidth + data.room);
        }

        function makeWindow(width, height) {
            const win = createTemporaryObject(windowComponent, root, { width: width, height: height });
            verify(win);
            tryVerify(() => win.visible && win.active || win.visible, Waits.limit);
            page = win.page;
            return win;
        }

        function openTemplates() {
            app.log = [];
            page.openLayoutLibrary();
            const popup = findChild(page, "templatesPopup");
            tryCompare(popup, "opened", true, Waits.limit);
            return popup;
        }

        function test_templateWindowSize_data() {
            return [
                { tag: "small window", width: 1000, height: 600, popup: [940, 540] },
                { tag: "large window", width: 1400, height: 900, popup: [1180, 720] }
            ];
        }

        function test_templateWindowSize(data) {
            const win = makeWindow(data.width, data.height);
            const popup = openTemplates();
            compare([popup.width, popup.height], data.popup);
            verify(popup.modal);
            compare(app.log[0], "templates.matchSpread()");
        }

        function test_templateWindowCloses_data() {
            return [
                { tag: "outside click", act: (win, popup) => mouseClick(win, 5, 5), open: true },
                { tag: "escape", act: (win, popup) => keyClick(Qt.Key_Escape), open: false },
                { tag: "close button", act: (win, popup) => mouseClick(findChild(popup.contentItem, "templatesCloseButton")), open: false },
                { tag: "applied", act: (win, popup) => findChild(popup.contentItem, "templatesWindowBrowser").applied(), open: false },
                { tag: "import", act: (win, popup) => findChild(popup.contentItem, "templatesWindowBrowser").importRequested(), open: true, signal: "templateImportRequested", args: [] },
                { tag: "export one", act: (win, popup) => findChild(popup.contentItem, "templatesWindowBrowser").exportRequested("t4"), open: true, signal: "templateExportRequested", args: ["t4"] },
                { tag: "export mine", act: (win, popup) => findChild(popup.contentItem, "templatesWindowBrowser").exportMineRequested(), open: true, signal: "templateExportMineRequested", args: [] }
            ];
        }

        function test_templateWindowCloses(data) {
            makePage({ active: true });
            const popup = openTemplates();
            if (data.signal) {
                spy.clear();
                spy.target = page;
                spy.signalName = data.signal;
            }
            data.act(root, popup);
            if (data.open)
                verify(popup.opened);
            else
                tryCompare(popup, "visible", false, Waits.limit);
            if (data.signal) {
                compare(spy.count, 1);
                compare(Array.from(spy.signalArguments[0]), data.args);
            }
        }

        function test_templateWindowMatchesOnEveryOpening() {
            makePage({ active: true });
            const popup = openTemplates();
            popup.close();
            tryCompare(popup, "visible", false, Waits.limit);
            openTemplates();
            compare(app.log, ["templates.matchSpread()"]);
        }

        function test_carouselHasNoTemplateWindow() {
            const win = makeWindow(1000, 600);
            const carousel = createTemporaryObject(pageComponent, win.contentItem, { mode: "carousel" });
            carousel.openLayoutLibrary();
            verify(!findChild(carousel, "templatesPopup").visible);
        }
    }
}
